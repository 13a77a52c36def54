#pragma once
// The kit's wheel shapes: ray-cast wheels on a dynamic actor. A wheel adds
// no mass and takes no part in contacts; each step it casts a ray down its
// suspension travel and pushes its actor with the suspension and tyre forces.
//
// The shape's local pose is the wheel centre at the top of the travel; the
// pose's -y is the suspension's direction, +z the rolling direction before
// steering (a turn about the pose's y) and +x the axle.
//
// - Suspension: with c the compression (travel less the wheel centre's
//   distance below the top), the actor is pushed up along the travel by
//   spring x (c - targetValue x travel) + damper x the compression's rate,
//   never pulled; the reaction goes to a dynamic ground.
// - Tyres (wheel flags 6): the contact patch's slip velocities along the
//   rolling and lateral directions go through the two tyre functions (a
//   cubic rise from 0 to the extremum, then to the asymptote, then flat),
//   scaled by the stiffness factor; no step's impulse more than cancels the
//   slip it answers. The slips are those the step ends with (gravity's share
//   of the step included), so a gripping car stands across a slope.
// - The axle turns at the axle speed, which the motor torque, the brake
//   torque (that stops the wheel, never turns it back) and the road's torque
//   change over the inertia mass x radius^2 / 2 (mass: 1 / inverse mass).
#include <cstdint>

#include "Platform/Physics/PhysicsJoints.h"
#include "Platform/Physics/PhysicsScene.h"

const NxShapeType NX_SHAPE_WHEEL = static_cast<NxShapeType>(4);

enum NxWheelShapeFlags
{
    NX_WF_WHEEL_AXIS_CONTACT_NORMAL = 1,
    NX_WF_INPUT_LAT_SLIPVELOCITY = 2,
    NX_WF_INPUT_LNG_SLIPVELOCITY = 4,
};

struct NxTireFunctionDesc
{
    float extremumSlip = 1.0f;
    float extremumValue = 0.02f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 0.01f;
    float stiffnessFactor = 1000000.0f;

    // Finite, the slips above 0 and rising, the values at or above 0.
    bool isValid() const;
    // The force for a slip (its sign is the slip's).
    float hermiteEval(float slip) const;
};

struct NxWheelShapeDesc : NxShapeDesc
{
    float radius = 1.0f;
    float suspensionTravel = 1.0f;
    NxSpringDesc suspension;
    NxTireFunctionDesc longitudalTireForceFunction;
    NxTireFunctionDesc lateralTireForceFunction;
    float inverseWheelMass = 1.0f;
    uint32_t wheelFlags = 0;
    float motorTorque = 0.0f;
    float brakeTorque = 0.0f;
    float steerAngle = 0.0f;

    NxWheelShapeDesc() : NxShapeDesc(NX_SHAPE_WHEEL) {}
    // Also: positive finite radius, travel and inverse mass, a non-negative
    // suspension, valid tyre functions.
    bool isValid() const override;
};

struct NxWheelContactData
{
    NxVec3 contactPoint;
    NxVec3 contactNormal;
    NxVec3 longitudalDirection;
    NxVec3 lateralDirection;
    // The suspension's force.
    float contactForce = 0.0f;
    float longitudalSlip = 0.0f;
    float lateralSlip = 0.0f;
    float longitudalImpulse = 0.0f;
    float lateralImpulse = 0.0f;
    uint32_t otherShapeMaterialIndex = 0;
    // From the top of the travel to the contact.
    float contactPosition = 0.0f;
};

class NxWheelShape : public NxShape
{
public:
    virtual void setSuspensionTravel(float travel) = 0;
    virtual float getSuspensionTravel() const = 0;
    virtual void setSuspension(const NxSpringDesc& spring) = 0;
    virtual NxSpringDesc getSuspension() const = 0;
    virtual void setLongitudalTireForceFunction(const NxTireFunctionDesc& function) = 0;
    virtual NxTireFunctionDesc getLongitudalTireForceFunction() const = 0;
    virtual void setLateralTireForceFunction(const NxTireFunctionDesc& function) = 0;
    virtual NxTireFunctionDesc getLateralTireForceFunction() const = 0;
    virtual void setInverseWheelMass(float inverseMass) = 0;
    virtual float getInverseWheelMass() const = 0;
    virtual void setWheelFlags(uint32_t flags) = 0;
    virtual uint32_t getWheelFlags() const = 0;
    virtual void setMotorTorque(float torque) = 0;
    virtual float getMotorTorque() const = 0;
    virtual void setBrakeTorque(float torque) = 0;
    virtual float getBrakeTorque() const = 0;
    // Radians.
    virtual void setSteerAngle(float angle) = 0;
    virtual float getSteerAngle() const = 0;
    // Radians per second.
    virtual void setAxleSpeed(float speed) = 0;
    virtual float getAxleSpeed() const = 0;
    // The touched shape (null in the air) and the last step's contact.
    virtual NxShape* getContact(NxWheelContactData& data) const = 0;
};

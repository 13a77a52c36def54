#pragma once
// The kit's joints: descriptors the engine fills and the joints a scene
// makes from them (NxScene::createJoint). A joint ties actor[0] to actor[1]
// (null: the world) at frames given in each actor's own frame: the anchor,
// the axis (the frame's x) and the normal (its y).
//
// Choices of this kit the engine does not rely on:
// - Hardness values of limits are kept and read back; limits are always hard.
// - A six-axis joint's limited linear axes each stay within +-linearLimit
//   along their own axis (a box, not a sphere).
// - The swing limits form an elliptical cone over the swing part of the
//   relative rotation (its twist about the axis taken out first); a zero
//   swing limit holds that swing at zero.
// - Projection moves actor[0]'s body back (actor[1]'s when actor[0] is not
//   simulated) and removes the relative velocity along the error.
// - A break's impulse is the force (or torque) over the step times the step.
#include <cstdint>

#include "Platform/Physics/PhysicsScene.h"

// The largest finite float, the kit's stand-in for "unbreakable".
const float NX_MAX_REAL = 3.40282347e38f;

enum NxJointType
{
    NX_JOINT_REVOLUTE = 1,
    NX_JOINT_D6 = 9,
    NX_JOINT_DISTANCE = 6,
};

enum NxJointState
{
    NX_JS_UNBOUND = 0,
    NX_JS_SIMULATING = 1,
    NX_JS_BROKEN = 2,
};

enum NxJointFlag
{
    // The two actors' shapes collide with each other.
    NX_JF_COLLISION_ENABLED = 1,
    NX_JF_VISUALIZATION = 2,
};

enum NxJointProjectionMode
{
    NX_JPM_NONE = 0,
    NX_JPM_POINT_MINDIST = 1,
    NX_JPM_LINEAR_MINDIST = 2,
};

enum NxRevoluteJointFlag
{
    NX_RJF_LIMIT_ENABLED = 1,
    NX_RJF_MOTOR_ENABLED = 2,
    NX_RJF_SPRING_ENABLED = 4,
};

enum NxDistanceJointFlag
{
    NX_DJF_MAX_DISTANCE_ENABLED = 1,
    NX_DJF_MIN_DISTANCE_ENABLED = 2,
    NX_DJF_SPRING_ENABLED = 4,
};

enum NxD6JointMotion
{
    NX_D6JOINT_MOTION_LOCKED = 0,
    NX_D6JOINT_MOTION_LIMITED = 1,
    NX_D6JOINT_MOTION_FREE = 2,
};

enum NxD6JointDriveType
{
    NX_D6JOINT_DRIVE_POSITION = 1,
    NX_D6JOINT_DRIVE_VELOCITY = 2,
};

enum NxD6JointFlag
{
    NX_D6JOINT_SLERP_DRIVE = 1,
    NX_D6JOINT_GEAR_ENABLED = 2,
};

struct NxJointLimitDesc
{
    float value = 0.0f;
    float restitution = 0.0f;
    float hardness = 1.0f;
};

struct NxJointLimitPairDesc
{
    NxJointLimitDesc low, high;
};

struct NxMotorDesc
{
    // Radians per second; the default never stops accelerating.
    float velTarget = NX_MAX_REAL;
    float maxForce = 0.0f;
    // The motor drives but never brakes a joint turning faster than the target.
    bool freeSpin = false;
};

struct NxSpringDesc
{
    float spring = 0.0f;
    float damper = 0.0f;
    float targetValue = 0.0f;
};

// A limit that may give: with a spring it pulls back instead of stopping.
struct NxJointLimitSoftDesc
{
    float value = 0.0f;
    float restitution = 0.0f;
    float spring = 0.0f;
    float damping = 0.0f;
};

struct NxJointLimitSoftPairDesc
{
    NxJointLimitSoftDesc low, high;
};

struct NxJointDriveDesc
{
    // Bits of NxD6JointDriveType; 0 drives nothing.
    uint32_t driveType = 0;
    float spring = 0.0f;
    float damping = 0.0f;
    float forceLimit = NX_MAX_REAL;
};

struct NxJointDesc
{
    NxJointType type;
    NxActor* actor[2] = { nullptr, nullptr };
    NxVec3 localNormal[2] = { NxVec3(1, 0, 0), NxVec3(1, 0, 0) };
    NxVec3 localAxis[2] = { NxVec3(0, 0, 1), NxVec3(0, 0, 1) };
    NxVec3 localAnchor[2];
    float maxForce = NX_MAX_REAL;
    float maxTorque = NX_MAX_REAL;
    void* userData = nullptr;
    const char* name = nullptr;
    uint32_t jointFlags = 0;

    virtual ~NxJointDesc() {}
    // An actor in at least one slot, not the same in both, finite frames
    // with non-zero axes and normals, and break values above zero.
    virtual bool isValid() const;

protected:
    explicit NxJointDesc(NxJointType t) : type(t) {}
};

struct NxRevoluteJointDesc : NxJointDesc
{
    NxJointLimitPairDesc limit;
    NxMotorDesc motor;
    NxSpringDesc spring;
    float projectionDistance = 1.0f;
    float projectionAngle = 0.0872f;
    uint32_t flags = 0;
    uint32_t projectionMode = NX_JPM_NONE;

    NxRevoluteJointDesc() : NxJointDesc(NX_JOINT_REVOLUTE) {}
    void setToDefault() { *this = NxRevoluteJointDesc(); }
    // Also: limit restitutions in 0..1, a non-negative motor force and
    // spring, a known projection mode.
    bool isValid() const override;
};

struct NxD6JointDesc : NxJointDesc
{
    uint32_t xMotion = NX_D6JOINT_MOTION_FREE, yMotion = NX_D6JOINT_MOTION_FREE, zMotion = NX_D6JOINT_MOTION_FREE;
    uint32_t swing1Motion = NX_D6JOINT_MOTION_FREE, swing2Motion = NX_D6JOINT_MOTION_FREE,
             twistMotion = NX_D6JOINT_MOTION_FREE;
    NxJointLimitSoftDesc linearLimit;
    NxJointLimitSoftDesc swing1Limit;
    NxJointLimitSoftDesc swing2Limit;
    NxJointLimitSoftPairDesc twistLimit;
    NxJointDriveDesc xDrive, yDrive, zDrive;
    NxJointDriveDesc swingDrive, twistDrive;
    NxJointDriveDesc slerpDrive;
    // Targets in actor[1]'s joint frame.
    NxVec3 drivePosition;
    NxQuat driveOrientation;
    NxVec3 driveLinearVelocity;
    NxVec3 driveAngularVelocity;
    uint32_t projectionMode = NX_JPM_NONE;
    float projectionDistance = 0.1f;
    float projectionAngle = 0.0872f;
    float gearRatio = 1.0f;
    uint32_t flags = 0;

    NxD6JointDesc() : NxJointDesc(NX_JOINT_D6) {}
    void setToDefault() { *this = NxD6JointDesc(); }
    // Also: motions, drive types and the projection mode among their
    // values; non-negative springs, dampers and force limits; restitutions
    // in 0..1; with the slerp drive no locked angular motion; a limited
    // swing within 0..pi (within pi/2 when the other swing is free); a
    // limited twist with -pi <= low <= high <= pi.
    bool isValid() const override;
};

struct NxDistanceJointDesc : NxJointDesc
{
    float maxDistance = 0.0f;
    float minDistance = 0.0f;
    NxSpringDesc spring;
    uint32_t flags = 0;

    NxDistanceJointDesc() : NxJointDesc(NX_JOINT_DISTANCE) {}
    void setToDefault() { *this = NxDistanceJointDesc(); }
    // Also: non-negative distances and spring values.
    bool isValid() const override;
};

class NxRevoluteJoint;
class NxD6Joint;
class NxDistanceJoint;

class NxJoint
{
public:
    void* userData = nullptr;
    virtual ~NxJoint() {}
    virtual NxJointType getType() const = 0;
    virtual NxJointState getState() const = 0;
    virtual NxScene& getScene() const = 0;
    virtual void getActors(NxActor** actor1, NxActor** actor2) const = 0;
    // Refused (an error report) when either is not above zero or NaN.
    virtual void setBreakable(float maxForce, float maxTorque) = 0;
    virtual void getBreakable(float& maxForce, float& maxTorque) const = 0;

    virtual NxRevoluteJoint* isRevoluteJoint() { return nullptr; }
    virtual NxD6Joint* isD6Joint() { return nullptr; }
    virtual NxDistanceJoint* isDistanceJoint() { return nullptr; }
};

// loadFromDesc keeps the joint as it is, with an error report, for an
// invalid descriptor; a valid one on an unbound joint binds it again.
class NxRevoluteJoint : public virtual NxJoint
{
public:
    virtual void loadFromDesc(const NxRevoluteJointDesc& desc) = 0;
    virtual void saveToDesc(NxRevoluteJointDesc& desc) = 0;
    virtual void setLimits(const NxJointLimitPairDesc& limits) = 0;
    virtual bool getLimits(NxJointLimitPairDesc& limits) = 0;
    virtual void setMotor(const NxMotorDesc& motor) = 0;
    virtual bool getMotor(NxMotorDesc& motor) = 0;
    virtual void setSpring(const NxSpringDesc& spring) = 0;
    virtual bool getSpring(NxSpringDesc& spring) = 0;
    virtual void setFlags(uint32_t flags) = 0;
    virtual uint32_t getFlags() = 0;
    // actor[0]'s frame turned against actor[1]'s about the axis, radians;
    // and its rate.
    virtual float getAngle() = 0;
    virtual float getVelocity() = 0;
};

class NxD6Joint : public virtual NxJoint
{
public:
    virtual void loadFromDesc(const NxD6JointDesc& desc) = 0;
    virtual void saveToDesc(NxD6JointDesc& desc) = 0;
    virtual void setDrivePosition(const NxVec3& position) = 0;
    virtual void setDriveOrientation(const NxQuat& orientation) = 0;
    virtual void setDriveLinearVelocity(const NxVec3& velocity) = 0;
    virtual void setDriveAngularVelocity(const NxVec3& velocity) = 0;
};

class NxDistanceJoint : public virtual NxJoint
{
public:
    virtual void loadFromDesc(const NxDistanceJointDesc& desc) = 0;
    virtual void saveToDesc(NxDistanceJointDesc& desc) = 0;
};

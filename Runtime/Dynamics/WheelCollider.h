#pragma once
// A vehicle wheel: the kit's ray-cast wheel shape on the actor of the body
// that carries it, with a sprung suspension, two tyre curves, and the motor
// and brake torques and steer angle that scripts set (those live only in
// the kit shape).
#include "Platform/Physics/PhysicsWheels.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Joint.h"

struct WheelFrictionCurve
{
    float extremumSlip = 1.0f;
    float extremumValue = 20000.0f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 10000.0f;
    float stiffnessFactor = 1.0f;

    bool operator==(const WheelFrictionCurve& o) const
    {
        return extremumSlip == o.extremumSlip && extremumValue == o.extremumValue &&
               asymptoteSlip == o.asymptoteSlip && asymptoteValue == o.asymptoteValue &&
               stiffnessFactor == o.stiffnessFactor;
    }
    static const char* GetTypeString() { return "WheelFrictionCurve"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(extremumSlip, "extremumSlip", 0x800);
        transfer.Transfer(extremumValue, "extremumValue", 0x800);
        transfer.Transfer(asymptoteSlip, "asymptoteSlip", 0x800);
        transfer.Transfer(asymptoteValue, "asymptoteValue", 0x800);
        transfer.Transfer(stiffnessFactor, "stiffnessFactor", 0x800);
    }
};
template<> struct SerializeTraits<WheelFrictionCurve> : ValueSerializeTraits<WheelFrictionCurve> {};

// The ground contact: the script side's record has the same fields, its
// collider a managed reference.
struct WheelHit
{
    Vector3f point;
    Vector3f normal;
    Vector3f forwardDir;
    Vector3f sidewaysDir;
    float force;
    float forwardSlip;
    float sidewaysSlip;
    Collider* collider;
};

class WheelCollider : public Collider
{
    DECLARE_OBJECT_CLASS(WheelCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    WheelCollider(BaseAllocator* allocator, int mode);

    void Reset() override;
    void ResetToContentDefaults() override;
    void PostLoad(int mode) override;

    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    // A wheel carries no mass: its body's mass is left as it is.
    void Cleanup() override;
    void TransformChanged(int flags) override;
    bool GetRelativePose(const Transform& own, const Transform& body, Matrix4x4f& pose) override;
    void UpdateStaticPose() override;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    void SetSuspensionDistance(float distance);
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    void SetSuspensionSpring(const JointSpring& spring);
    float GetMass() const { return m_Mass; }
    // Below 1e-5 (or NaN) the mass is 1e-5.
    void SetMass(float mass);
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    void SetForwardFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }
    void SetSidewaysFriction(const WheelFrictionCurve& curve);
    // The kit shape's values; 0 (and no change) without a shape.
    float GetMotorTorque() const;
    void SetMotorTorque(float torque);
    float GetBrakeTorque() const;
    void SetBrakeTorque(float torque);
    float GetSteerAngle() const;
    void SetSteerAngle(float degrees);
    bool IsGrounded() const;
    float GetRpm() const;
    bool GetGroundHit(WheelHit& hit) const;
    NxWheelShape* GetWheelShape() const { return static_cast<NxWheelShape*>(m_Shape); }
    // The kit's sizes for the present scale: only its y counts.
    float GetKitRadius() const;
    float GetKitSuspensionTravel() const;

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The collider's own fields are not part of this class's stored form.
        Component::Transfer(transfer);
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Radius, "m_Radius", 0x800);
        transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance", 0x800);
        transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring", 0x800);
        transfer.Transfer(m_Mass, "m_Mass", 0x800);
        transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
        transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
    }

private:
    void Wake() const;
    static NxTireFunctionDesc KitCurve(const WheelFrictionCurve& curve);

    Vector3f m_Center;
    JointSpring m_SuspensionSpring;
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;
    float m_Radius;
    float m_SuspensionDistance;
    float m_Mass;
};

#pragma once
// Joints: components that tie their game object's body to a second body
// (or to the world) through a kit joint, made from the component's settings
// and kept in step as they change. A joint that breaks is reported as
// "OnJointBreak" and destroyed by the physics manager.
#include <cstdint>

#include "Platform/Physics/PhysicsJoints.h"
#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Rigidbody;
class Transform;

// Degrees to the kit's radians and back, as the engine has always rounded them.
inline float JointDegToRad(float degrees)
{
    return degrees / 360.0f * 2.0f * 3.1415927f;
}
inline float JointRadToDeg(float radians)
{
    return radians * 0.5f / 3.1415927f * 360.0f;
}
// An infinite break value goes to the kit as the largest finite float.
float KitBreakValue(float value);

struct JointSpring
{
    float spring = 0.0f;
    float damper = 0.0f;
    // Degrees for a hinge.
    float targetPosition = 0.0f;

    static const char* GetTypeString() { return "JointSpring"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring", 0x800);
        transfer.Transfer(damper, "damper", 0x800);
        transfer.Transfer(targetPosition, "targetPosition", 0x800);
    }
};

struct JointMotor
{
    // Degrees per second.
    float targetVelocity = 0.0f;
    float force = 0.0f;
    int32_t freeSpin = 0;

    static const char* GetTypeString() { return "JointMotor"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetVelocity, "targetVelocity", 0x800);
        transfer.Transfer(force, "force");
        transfer.Transfer(freeSpin, "freeSpin", 0x100);
    }
};

// Memory holds each end's hardness after its bounce; the stream holds neither.
struct JointLimits
{
    float min = 0.0f;
    float minBounce = 0.0f;
    float minHardness = 0.0f;
    float max = 0.0f;
    float maxBounce = 0.0f;
    float maxHardness = 0.0f;

    static const char* GetTypeString() { return "JointLimits"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(min, "min", 0x800);
        transfer.Transfer(max, "max", 0x800);
        transfer.Transfer(minBounce, "minBounce", 0x800);
        transfer.Transfer(maxBounce, "maxBounce", 0x800);
    }
};

struct SoftJointLimit
{
    // Degrees for angular limits, a distance for a linear one.
    float limit = 0.0f;
    float bounciness = 0.0f;
    float spring = 0.0f;
    float damper = 0.0f;

    static const char* GetTypeString() { return "SoftJointLimit"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit", 0x800);
        transfer.Transfer(bounciness, "bounciness", 0x800);
        transfer.Transfer(spring, "spring", 0x800);
        transfer.Transfer(damper, "damper", 0x800);
    }
};

struct JointDrive
{
    // The kit's drive-type bits: position 1, velocity 2.
    int32_t mode = 0;
    float positionSpring = 0.0f;
    float positionDamper = 0.0f;
    float maximumForce = 0.0f;

    static const char* GetTypeString() { return "JointDrive"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(mode, "mode", 0x800);
        transfer.Transfer(positionSpring, "positionSpring", 0x800);
        transfer.Transfer(positionDamper, "positionDamper", 0x800);
        transfer.Transfer(maximumForce, "maximumForce", 0x800);
    }
};

template<> struct SerializeTraits<JointSpring> : ValueSerializeTraits<JointSpring> {};
template<> struct SerializeTraits<JointMotor> : ValueSerializeTraits<JointMotor> {};
// Its stream leaves out the hardness values: written field by field.
template<> struct SerializeTraits<JointLimits> : ValueSerializeTraits<JointLimits, 1, 0, false> {};
template<> struct SerializeTraits<SoftJointLimit> : ValueSerializeTraits<SoftJointLimit> {};
template<> struct SerializeTraits<JointDrive> : ValueSerializeTraits<JointDrive, 2> {};

// The kit's forms of the value types.
NxJointLimitPairDesc ConvertLimits(const JointLimits& limits);
NxMotorDesc ConvertMotor(const JointMotor& motor);
NxSpringDesc ConvertSpring(const JointSpring& spring);
// Angular limits in degrees become radians; a linear one stays.
NxJointLimitSoftDesc ConvertSoftLimit(const SoftJointLimit& limit, bool angular);
// Low and high exchanged whole when low ends above high.
NxJointLimitSoftPairDesc ConvertTwistLimits(const SoftJointLimit& low, const SoftJointLimit& high);
NxJointDriveDesc ConvertDrive(const JointDrive& drive);

namespace Zorva
{
class Joint : public Component
{
    DECLARE_OBJECT_CLASS(Joint, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum { kSetupAxes = 1, kSetupAnchors = 2 };

    Joint(BaseAllocator* allocator, int mode);
    ~Joint() override;

    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int mode) override;

    // Virtual operations of the joints.
    virtual void SetAxis(const Vector3f& axis);
    virtual void SetAnchor(const Vector3f& anchor);
    virtual void CalculateGlobalFrame(Vector3f& worldAnchor, Vector3f& worldAxis, Vector3f& worldNormal);
    virtual void Create() = 0;

    Rigidbody* GetConnectedBody() const;
    // By instance ID: whatever it names is kept, a wrong class reads as none.
    void SetConnectedBody(int instanceID);
    int GetConnectedBodyID() const { return m_ConnectedBody.GetInstanceID(); }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    const Vector3f& GetAxis() const { return m_Axis; }
    float GetBreakForce() const { return m_BreakForce; }
    void SetBreakForce(float force);
    float GetBreakTorque() const { return m_BreakTorque; }
    void SetBreakTorque(float torque);
    bool GetAxesSetUp() const { return m_AxesSetUp; }

    NxJoint* GetKitJoint() const { return m_Joint; }
    // The kit broke and will release its joint.
    void ForgetBrokenKitJoint() { m_Joint = nullptr; }
    void Cleanup();

    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

protected:
    // The joint's own body, or null (a file may hold a joint without one).
    Rigidbody* OwnBody() const;
    // Break values, actors and frames into the descriptor; false without an
    // own body with a kit actor (no kit joint is then made).
    bool FinalizeCreate(NxJointDesc& desc);
    // Hands the descriptor to the kit joint, or makes one from it.
    void LoadOrCreate(const NxJointDesc& desc);
    void SetupAxes(NxJointDesc& desc, int which);
    // A fresh descriptor of the kit joint's kind, filled from it, the frames
    // named by which recomputed, and loaded back.
    void ReloadFrames(int which);
    // A chance to touch a six-axis descriptor before its frames are reloaded.
    virtual void PrepareFrameReload(NxD6JointDesc& desc) { (void)desc; }

    template<class TransferFunction> void TransferHead(TransferFunction& transfer, bool anchor, bool axis)
    {
        transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", 0x800);
        if (anchor)
            transfer.Transfer(m_Anchor, "m_Anchor", 0x800);
        if (axis)
            transfer.Transfer(m_Axis, "m_Axis", 0x800);
    }
    template<class TransferFunction> void TransferTail(TransferFunction& transfer)
    {
        transfer.Transfer(m_BreakForce, "m_BreakForce");
        transfer.Transfer(m_BreakTorque, "m_BreakTorque");
    }

    NxJoint* m_Joint;
    Vector3f m_Anchor;
    Vector3f m_Axis;
    bool m_AxesSetUp;
    float m_BreakForce;
    float m_BreakTorque;
    PPtr<Rigidbody> m_ConnectedBody;
};

class HingeJoint : public Joint
{
    DECLARE_OBJECT_CLASS(HingeJoint, Joint)
    DECLARE_OBJECT_SERIALIZE()
public:
    HingeJoint(BaseAllocator* allocator, int mode);

    void Create() override;

    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseLimits(bool use);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);
    bool GetUseSpring() const { return m_UseSpring; }
    void SetUseSpring(bool use);
    const JointLimits& GetLimits() const { return m_Limits; }
    void SetLimits(const JointLimits& limits);
    const JointMotor& GetMotor() const { return m_Motor; }
    void SetMotor(const JointMotor& motor);
    const JointSpring& GetSpring() const { return m_Spring; }
    void SetSpring(const JointSpring& spring);
    // Degrees and degrees per second; 0 without a kit joint.
    float GetAngle() const;
    float GetVelocity() const;

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        TransferHead(transfer, true, true);
        transfer.Transfer(m_UseSpring, "m_UseSpring");
        transfer.Align();
        transfer.Transfer(m_Spring, "m_Spring");
        transfer.Transfer(m_UseMotor, "m_UseMotor");
        transfer.Align();
        transfer.Transfer(m_Motor, "m_Motor");
        transfer.Transfer(m_UseLimits, "m_UseLimits");
        transfer.Align();
        transfer.Transfer(m_Limits, "m_Limits");
        TransferTail(transfer);
    }

private:
    void SetFlag(uint32_t bit, bool on);

    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    bool m_UseLimits;
    bool m_UseMotor;
    bool m_UseSpring;
};

class FixedJoint : public Joint
{
    DECLARE_OBJECT_CLASS(FixedJoint, Joint)
    DECLARE_OBJECT_SERIALIZE()
public:
    FixedJoint(BaseAllocator* allocator, int mode);

    void Create() override;

    // Anchor and axis stay in memory only.
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        TransferHead(transfer, false, false);
        TransferTail(transfer);
    }
};

class SpringJoint : public Joint
{
    DECLARE_OBJECT_CLASS(SpringJoint, Joint)
    DECLARE_OBJECT_SERIALIZE()
public:
    SpringJoint(BaseAllocator* allocator, int mode);

    void Reset() override;
    void Create() override;

    float GetSpring() const { return m_Spring; }
    void SetSpring(float spring);
    float GetDamper() const { return m_Damper; }
    void SetDamper(float damper);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        TransferHead(transfer, true, false);
        transfer.Transfer(m_Spring, "m_Spring", 0x800);
        transfer.Transfer(m_Damper, "m_Damper", 0x800);
        transfer.Transfer(m_MinDistance, "m_MinDistance", 0x800);
        transfer.Transfer(m_MaxDistance, "m_MaxDistance", 0x800);
        TransferTail(transfer);
    }

private:
    // The two distances as the kit takes them, given the descriptor's present minimum.
    void AssignDistances(NxDistanceJointDesc& desc) const;
    // saveToDesc, change, loadFromDesc.
    template<class Change> void Update(Change change);

    float m_MinDistance;
    float m_MaxDistance;
    float m_Spring;
    float m_Damper;
};
}

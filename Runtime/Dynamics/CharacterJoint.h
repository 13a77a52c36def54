/*
 * Declares two joint components that drive the kit's six-axis joint: one with a fixed choice of
 * motions, the other with every motion open to the user. The fields hold the settings, and the
 * getters answer from them without asking the kit. Setters write a field and pass the change on
 * when a kit joint exists. Create and CalculateGlobalFrame override Joint to build the kit joint
 * and its frame, and each Transfer hands stored fields by name to the transfer object it is given.
 */
#pragma once
// A ball-and-socket joint for limbs: translation locked, rotation limited by
// a twist range about the axis and two swing limits, with a rotation drive
// towards a target.
#include "Runtime/Dynamics/Joint.h"

namespace Zorva
{
// The three rotations are set to limited in each descriptor this class fills, so their freedom is
// tuned through the limit values alone.
class CharacterJoint : public Joint
{
    DECLARE_OBJECT_CLASS(CharacterJoint, Joint)
    DECLARE_OBJECT_SERIALIZE()
public:
    CharacterJoint(BaseAllocator* allocator, int mode);

    void Reset() override;
    void CheckConsistency() override;
    void CalculateGlobalFrame(Vector3f& worldAnchor, Vector3f& worldAxis, Vector3f& worldNormal) override;
    void Create() override;
    // Reaches the kit at once, through ReloadFrames, when the component is active and has a kit
    // joint. The axis need not be perpendicular to m_Axis, since CalculateGlobalFrame
    // orthonormalises the pair.
    virtual void SetSwingAxis(const Vector3f& axis);

    const Vector3f& GetSwingAxis() const { return m_SwingAxis; }
    const SoftJointLimit& GetLowTwistLimit() const { return m_LowTwistLimit; }
    // The limit setters replace the whole struct. To change one member, copy the getter's result,
    // edit the copy and pass it back.
    void SetLowTwistLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetHighTwistLimit() const { return m_HighTwistLimit; }
    void SetHighTwistLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetSwing1Limit() const { return m_Swing1Limit; }
    void SetSwing1Limit(const SoftJointLimit& limit);
    const SoftJointLimit& GetSwing2Limit() const { return m_Swing2Limit; }
    void SetSwing2Limit(const SoftJointLimit& limit);
    const JointDrive& GetRotationDrive() const { return m_RotationDrive; }
    // One drive is used for swing, twist and slerp together.
    void SetRotationDrive(const JointDrive& drive);
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    void SetTargetAngularVelocity(const Vector3f& velocity);
    // Gives the normalised rotation last accepted by SetTargetRotation, which Create also calls
    // with the transform's rotation.
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    // With a kit joint only; a rotation that cannot be normalised (zero or
    // not finite) changes nothing.
    void SetTargetRotation(const Quaternionf& rotation);
    const Quaternionf& GetFrameRotation() const { return m_FrameRotation; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // The drive, the targets and the frame rotation are not named among the transfers below;
        // just the swing axis and the limits are.
        TransferHead(transfer, true, true);
        transfer.Transfer(m_SwingAxis, "m_SwingAxis");
        transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit");
        transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit");
        transfer.Transfer(m_Swing1Limit, "m_Swing1Limit");
        transfer.Transfer(m_Swing2Limit, "m_Swing2Limit");
        TransferTail(transfer);
    }

protected:
    void PrepareFrameReload(NxD6JointDesc& desc) override;

private:
    void ApplyTargetRotation();
    // The limits and drives of the stored fields into the descriptor.
    void FillLimitsAndDrives(NxD6JointDesc& desc) const;
    // saveToDesc, the rotations limited, the stored parts in, loadFromDesc.
    void UpdateKitJoint();

    // Copied to the kit drive's driveType in place of any mode held in m_RotationDrive.
    uint8_t m_DriveType;
    Quaternionf m_TargetRotation;
    Vector3f m_TargetAngularVelocity;
    // Derived, not a setting: the identity until CalculateGlobalFrame first runs, then the turn
    // from the transform's rotation to the joint frame.
    Quaternionf m_FrameRotation;
    Vector3f m_SwingAxis;
    JointDrive m_RotationDrive;
    // Signed, from -180 to 180 after CheckConsistency, while the swing limits below are held to 0
    // to 180.
    SoftJointLimit m_LowTwistLimit;
    SoftJointLimit m_HighTwistLimit;
    SoftJointLimit m_Swing1Limit;
    SoftJointLimit m_Swing2Limit;
};

// Every motion, limit, drive and target of the kit's six-axis joint, with
// its frame in the transform's space or in the world's.
class ConfigurableJoint : public Joint
{
    DECLARE_OBJECT_CLASS(ConfigurableJoint, Joint)
    DECLARE_OBJECT_SERIALIZE()
public:
    ConfigurableJoint(BaseAllocator* allocator, int mode);

    void Reset() override;
    void CalculateGlobalFrame(Vector3f& worldAnchor, Vector3f& worldAxis, Vector3f& worldNormal) override;
    void Create() override;
    // Like the swing axis of CharacterJoint, it reloads the frames when the component is active
    // with a kit joint and otherwise just stores the axis.
    virtual void SetSecondaryAxis(const Vector3f& axis);

// Generates a getter and a setter around an existing field: (int, XMotion) gives GetXMotion and
// SetXMotion over m_XMotion. Each setter ends in UpdateKitJoint, so setting five fields on a live
// joint makes five descriptor round trips.
#define ZORVA_CONFIGURABLE_FIELD(Type, Name) \
    const Type& Get##Name() const { return m_##Name; } \
    void Set##Name(const Type& value) \
    { \
        m_##Name = value; \
        UpdateKitJoint(); \
    }
    ZORVA_CONFIGURABLE_FIELD(int, XMotion)
    ZORVA_CONFIGURABLE_FIELD(int, YMotion)
    ZORVA_CONFIGURABLE_FIELD(int, ZMotion)
    ZORVA_CONFIGURABLE_FIELD(int, AngularXMotion)
    ZORVA_CONFIGURABLE_FIELD(int, AngularYMotion)
    ZORVA_CONFIGURABLE_FIELD(int, AngularZMotion)
    ZORVA_CONFIGURABLE_FIELD(SoftJointLimit, LinearLimit)
    ZORVA_CONFIGURABLE_FIELD(SoftJointLimit, LowAngularXLimit)
    ZORVA_CONFIGURABLE_FIELD(SoftJointLimit, HighAngularXLimit)
    ZORVA_CONFIGURABLE_FIELD(SoftJointLimit, AngularYLimit)
    ZORVA_CONFIGURABLE_FIELD(SoftJointLimit, AngularZLimit)
    ZORVA_CONFIGURABLE_FIELD(JointDrive, XDrive)
    ZORVA_CONFIGURABLE_FIELD(JointDrive, YDrive)
    ZORVA_CONFIGURABLE_FIELD(JointDrive, ZDrive)
    ZORVA_CONFIGURABLE_FIELD(JointDrive, AngularXDrive)
    ZORVA_CONFIGURABLE_FIELD(JointDrive, AngularYZDrive)
    ZORVA_CONFIGURABLE_FIELD(JointDrive, SlerpDrive)
    ZORVA_CONFIGURABLE_FIELD(int, RotationDriveMode)
    ZORVA_CONFIGURABLE_FIELD(int, ProjectionMode)
    ZORVA_CONFIGURABLE_FIELD(float, ProjectionDistance)
    ZORVA_CONFIGURABLE_FIELD(float, ProjectionAngle)
#undef ZORVA_CONFIGURABLE_FIELD

    const Vector3f& GetTargetPosition() const { return m_TargetPosition; }
    // The targets stay out of the macro because their setters use the kit's direct drive setters
    // instead of reloading a descriptor.
    void SetTargetPosition(const Vector3f& position);
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    void SetTargetRotation(const Quaternionf& rotation);
    const Vector3f& GetTargetVelocity() const { return m_TargetVelocity; }
    void SetTargetVelocity(const Vector3f& velocity);
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    void SetTargetAngularVelocity(const Vector3f& velocity);
    bool GetConfiguredInWorldSpace() const { return m_ConfiguredInWorldSpace; }
    // Rebuilds the kit joint even when the value is unchanged, so avoid calling it needlessly.
    void SetConfiguredInWorldSpace(bool world);
    const Vector3f& GetSecondaryAxis() const { return m_SecondaryAxis; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        TransferHead(transfer, true, true);
        // The transfer order is not the declaration order: m_SecondaryAxis goes first here but is
        // declared last. A sequential stream depends on this order, so do not sort it to match the
        // fields.
        transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
        transfer.Transfer(m_XMotion, "m_XMotion");
        transfer.Transfer(m_YMotion, "m_YMotion");
        transfer.Transfer(m_ZMotion, "m_ZMotion");
        transfer.Transfer(m_AngularXMotion, "m_AngularXMotion");
        transfer.Transfer(m_AngularYMotion, "m_AngularYMotion");
        transfer.Transfer(m_AngularZMotion, "m_AngularZMotion");
        transfer.Transfer(m_LinearLimit, "m_LinearLimit");
        transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
        transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
        transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
        transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
        transfer.Transfer(m_TargetPosition, "m_TargetPosition");
        transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
        transfer.Transfer(m_XDrive, "m_XDrive");
        transfer.Transfer(m_YDrive, "m_YDrive");
        transfer.Transfer(m_ZDrive, "m_ZDrive");
        transfer.Transfer(m_TargetRotation, "m_TargetRotation");
        transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
        transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
        transfer.Transfer(m_AngularXDrive, "m_AngularXDrive");
        transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive");
        transfer.Transfer(m_SlerpDrive, "m_SlerpDrive");
        transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
        transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
        transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
        transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
        // Comes straight after the bool, before the tail, so that a lone small field does not
        // leave what follows unaligned.
        transfer.Align();
        TransferTail(transfer);
    }

private:
    void FillDescriptor(NxD6JointDesc& desc) const;
    // The stored settings into a live (simulating or unbound) kit joint.
    void UpdateKitJoint();
    // Runs Cleanup, then Create if the component is active.
    void Recreate();

    // Cast to uint32_t unchanged for the descriptor, so these must hold the kit's own motion
    // values.
    int m_XMotion, m_YMotion, m_ZMotion;
    int m_AngularXMotion, m_AngularYMotion, m_AngularZMotion;
    SoftJointLimit m_LinearLimit;
    SoftJointLimit m_LowAngularXLimit, m_HighAngularXLimit;
    SoftJointLimit m_AngularYLimit, m_AngularZLimit;
    JointDrive m_XDrive, m_YDrive, m_ZDrive;
    // The first two go to the kit's swing and twist drives, the third to its slerp drive;
    // m_RotationDriveMode decides whether the slerp flag is set.
    JointDrive m_AngularYZDrive, m_AngularXDrive, m_SlerpDrive;
    int m_ProjectionMode;
    float m_ProjectionDistance;
    // Passes through JointDegToRad on its way to the kit, unlike the distance, which is copied as
    // it is.
    float m_ProjectionAngle;
    int m_RotationDriveMode;
    // Affects the axes alone; the anchor is transformed from local space either way.
    bool m_ConfiguredInWorldSpace;
    Vector3f m_TargetPosition;
    Quaternionf m_TargetRotation;
    Vector3f m_TargetVelocity;
    Vector3f m_TargetAngularVelocity;
    Vector3f m_SecondaryAxis;
};
}

/*
 * Turns the stored settings of two joint components into descriptors for the physics kit's
 * six-axis (D6) joint. Both follow one path: the fields are copied into an NxD6JointDesc, which is
 * then loaded into the existing kit joint or used to make a new one. CalculateGlobalFrame supplies
 * the world anchor and axes, and in CharacterJoint also the m_FrameRotation that
 * ApplyTargetRotation needs later. A null m_Joint means that no kit joint exists; limit and drive
 * setters then just store their value for the next Create.
 */
#include "Runtime/Dynamics/CharacterJoint.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix3x3.h"

namespace Zorva
{
IMPLEMENT_CLASS(CharacterJoint, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(CharacterJoint)
IMPLEMENT_CLASS(ConfigurableJoint, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(ConfigurableJoint)

namespace
{
// The largest finite float; ConfigurableJoint's default drives carry it in their last field.
const float kLargest = 3.40282347e38f;

// Needs low <= high. A NaN comes out as high, because std::min(high, v) returns its first argument
// when the comparison fails: Clamp(NaN, 0, 180) is 180.
float Clamp(float v, float low, float high)
{
    return std::max(low, std::min(high, v));
}

// Set only when a kit joint exists and is simulating.
template<class Desc> void SaveIfSimulating(NxJoint* joint, Desc& desc)
{
    // Saving first keeps the kit settings that the caller does not overwrite afterwards. In any
    // other state desc keeps the values it was constructed with.
    if (joint != nullptr && joint->getState() == NX_JS_SIMULATING)
        joint->isD6Joint()->saveToDesc(desc);
}
}

// ------------------------------------------------------------ character joint

CharacterJoint::CharacterJoint(BaseAllocator* allocator, int mode)
    : Joint(allocator, mode)
    , m_DriveType(0)
    , m_TargetRotation(0, 0, 0, 1)
    , m_TargetAngularVelocity(0, 0, 0)
    , m_FrameRotation(0, 0, 0, 1)
    , m_SwingAxis(0, 1, 0)
{
    // Reset repeats these five values, so change both places together. The twist range runs from
    // -20 to 70, a span of 90.
    m_RotationDrive = JointDrive{ 0, 50, 5, 20 };
    m_LowTwistLimit = SoftJointLimit{ -20, 0, 0, 0 };
    m_HighTwistLimit = SoftJointLimit{ 70, 0, 0, 0 };
    m_Swing1Limit = SoftJointLimit{ 40, 0, 0, 0 };
    m_Swing2Limit = SoftJointLimit{ 0, 0, 0, 0 };
}

void CharacterJoint::Reset()
{
    Super::Reset();
    m_RotationDrive = JointDrive{ 0, 50, 5, 20 };
    m_LowTwistLimit = SoftJointLimit{ -20, 0, 0, 0 };
    m_HighTwistLimit = SoftJointLimit{ 70, 0, 0, 0 };
    m_Swing1Limit = SoftJointLimit{ 40, 0, 0, 0 };
    m_Swing2Limit = SoftJointLimit{ 0, 0, 0, 0 };
}

// Twist limits are signed and swing limits are not: a twist of 200 becomes 180, a swing of -30
// becomes 0.
void CharacterJoint::CheckConsistency()
{
    Super::CheckConsistency();
    m_LowTwistLimit.limit = Clamp(m_LowTwistLimit.limit, -180, 180);
    m_HighTwistLimit.limit = Clamp(m_HighTwistLimit.limit, -180, 180);
    m_Swing1Limit.limit = Clamp(m_Swing1Limit.limit, 0, 180);
    m_Swing2Limit.limit = Clamp(m_Swing2Limit.limit, 0, 180);
}

// Builds the joint's world frame from the local axis and swing axis, then records how that frame
// is turned against the transform. The rotation drive depends on this side effect.
void CharacterJoint::CalculateGlobalFrame(Vector3f& worldAnchor, Vector3f& worldAxis, Vector3f& worldNormal)
{
    Vector3f axis = m_Axis;
    // A near-zero axis has no usable direction, so the X axis replaces it. The test is on the
    // squared length: (0.003, 0, 0) gives 0.000009 and is replaced, (0.004, 0, 0) gives 0.000016
    // and is kept.
    if (SqrMagnitude(axis) < 1e-5f)
        axis = Vector3f(1, 0, 0);
    Vector3f swing = m_SwingAxis;
    // Works on local copies, so m_Axis and m_SwingAxis stay as they were set.
    OrthoNormalizeVectors(axis, swing);
    Transform& transform = *QueryComponent<Transform>();
    worldAnchor = transform.TransformPoint(m_Anchor);
    const Quaternionf rotation = transform.GetRotation();
    worldAxis = RotateVectorByQuat(rotation, axis);
    worldNormal = RotateVectorByQuat(rotation, swing);
    Matrix3x3f frame;
    frame.SetColumns(worldAxis, worldNormal, Cross(worldAxis, worldNormal));
    // Multiplying by the conjugate takes out the transform's own rotation, leaving F with F *
    // rotation = frame. With axis (1, 0, 0) and swing (0, 1, 0) the frame's columns are the
    // rotated X, Y and Z axes, so F is the identity.
    m_FrameRotation = MatrixToQuaternion(frame) * QuaternionConjugate(rotation);
}

// Shared by Create and UpdateKitJoint, so a new and an updated kit joint get the same limits and
// drive. The motions are the callers' part.
void CharacterJoint::FillLimitsAndDrives(NxD6JointDesc& desc) const
{
    desc.twistLimit = ConvertTwistLimits(m_LowTwistLimit, m_HighTwistLimit);
    desc.swing1Limit = ConvertSoftLimit(m_Swing1Limit, true);
    desc.swing2Limit = ConvertSoftLimit(m_Swing2Limit, true);
    // The drive type is the joint's own field; the drive's mode is kept only.
    NxJointDriveDesc drive;
    drive.driveType = m_DriveType;
    drive.spring = m_RotationDrive.positionSpring;
    drive.damping = m_RotationDrive.positionDamper;
    drive.forceLimit = m_RotationDrive.maximumForce;
    desc.swingDrive = desc.twistDrive = desc.slerpDrive = drive;
}

// The order matters: the live joint's state is saved first, and the motions, limits and drive are
// written over it, so the component's fields win over the kit's old values.
void CharacterJoint::Create()
{
    NxD6JointDesc desc;
    SaveIfSimulating(m_Joint, desc);
    desc.xMotion = desc.yMotion = desc.zMotion = NX_D6JOINT_MOTION_LOCKED;
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = NX_D6JOINT_MOTION_LIMITED;
    FillLimitsAndDrives(desc);
    desc.driveAngularVelocity = ToNx(m_TargetAngularVelocity);
    desc.flags = NX_D6JOINT_SLERP_DRIVE;
    if (!FinalizeCreate(desc))
        return;
    LoadOrCreate(desc);
    // The pose at creation becomes the drive's target.
    if (m_Joint != nullptr)
        SetTargetRotation(QueryComponent<Transform>()->GetRotation());
}

// Gives a frame reload the same limited rotations as Create and UpdateKitJoint; a change to these
// motions belongs in all three.
void CharacterJoint::PrepareFrameReload(NxD6JointDesc& desc)
{
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = NX_D6JOINT_MOTION_LIMITED;
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    m_SwingAxis = axis;
    if (IsActive() && m_Joint != nullptr)
        ReloadFrames(kSetupAxes);
}

// Reading the live joint first keeps whatever FillLimitsAndDrives does not write, such as the
// drive targets.
void CharacterJoint::UpdateKitJoint()
{
    if (m_Joint == nullptr)
        return;
    NxD6Joint& joint = *m_Joint->isD6Joint();
    NxD6JointDesc desc;
    joint.saveToDesc(desc);
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = NX_D6JOINT_MOTION_LIMITED;
    FillLimitsAndDrives(desc);
    joint.loadFromDesc(desc);
}

// Stores before updating, since UpdateKitJoint reads the field and not the argument. The other
// limit setters and SetRotationDrive keep the same order.
void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit)
{
    m_LowTwistLimit = limit;
    UpdateKitJoint();
}

void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit)
{
    m_HighTwistLimit = limit;
    UpdateKitJoint();
}

void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit)
{
    m_Swing1Limit = limit;
    UpdateKitJoint();
}

void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit)
{
    m_Swing2Limit = limit;
    UpdateKitJoint();
}

void CharacterJoint::SetRotationDrive(const JointDrive& drive)
{
    m_RotationDrive = drive;
    UpdateKitJoint();
}

// Goes straight to the kit without a descriptor round trip. With no kit joint the stored value
// waits for Create, which copies it into the descriptor.
void CharacterJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    m_TargetAngularVelocity = velocity;
    if (m_Joint != nullptr)
        m_Joint->isD6Joint()->setDriveAngularVelocity(ToNx(velocity));
}

void CharacterJoint::SetTargetRotation(const Quaternionf& rotation)
{
    // Unlike the angular velocity, a target given without a kit joint is dropped, not stored.
    if (m_Joint == nullptr)
        return;
    // Normalising a zero or non-finite rotation would hand the drive NaN.
    const float length = Magnitude(rotation);
    if (!std::isfinite(length) || length < 1e-12f)
        return;
    // The length need not be 1: (0, 0, 0, 2) has length 2 and is stored as (0, 0, 0, 1).
    m_TargetRotation = QuaternionDivideByScalar(rotation, length);
    ApplyTargetRotation();
}

void CharacterJoint::ApplyTargetRotation()
{
    if (m_Joint == nullptr)
        return;
    const Quaternionf f = m_FrameRotation;
    // Multiplying by f and its conjugate moves the rotation into the joint's frame, and the target
    // itself enters inverted. With an identity f, a target of 30 degrees about X is sent as -30
    // degrees about X.
    const Quaternionf drive = f * QuaternionConjugate(m_TargetRotation) * QuaternionConjugate(f);
    m_Joint->isD6Joint()->setDriveOrientation(ToNx(drive));
}

// ------------------------------------------------------------ configurable joint

ConfigurableJoint::ConfigurableJoint(BaseAllocator* allocator, int mode)
    : Joint(allocator, mode)
    , m_XMotion(2), m_YMotion(2), m_ZMotion(2)
    , m_AngularXMotion(2), m_AngularYMotion(2), m_AngularZMotion(2)
    , m_ProjectionMode(0)
    , m_ProjectionDistance(0.1f)
    , m_ProjectionAngle(5.0f)
    , m_RotationDriveMode(0)
    , m_ConfiguredInWorldSpace(false)
    , m_TargetPosition(0, 0, 0)
    , m_TargetRotation(0, 0, 0, 1)
    , m_TargetVelocity(0, 0, 0)
    , m_TargetAngularVelocity(0, 0, 0)
    , m_SecondaryAxis(0, 1, 0)
{
    m_XDrive = m_YDrive = m_ZDrive = JointDrive{ 0, 0, 0, kLargest };
    m_AngularYZDrive = m_AngularXDrive = m_SlerpDrive = JointDrive{ 0, 0, 0, kLargest };
}

// Restores the constructor's values field by field, so a new field needs its default in both
// places.
void ConfigurableJoint::Reset()
{
    Super::Reset();
    m_XMotion = m_YMotion = m_ZMotion = 2;
    m_AngularXMotion = m_AngularYMotion = m_AngularZMotion = 2;
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = SoftJointLimit();
    m_AngularYLimit = m_AngularZLimit = SoftJointLimit();
    m_XDrive = m_YDrive = m_ZDrive = JointDrive{ 0, 0, 0, kLargest };
    m_AngularYZDrive = m_AngularXDrive = m_SlerpDrive = JointDrive{ 0, 0, 0, kLargest };
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 5.0f;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_TargetPosition = Vector3f(0, 0, 0);
    m_TargetRotation = Quaternionf(0, 0, 0, 1);
    m_TargetVelocity = Vector3f(0, 0, 0);
    m_TargetAngularVelocity = Vector3f(0, 0, 0);
    m_SecondaryAxis = Vector3f(0, 1, 0);
}

// Unlike CharacterJoint's version it keeps no frame rotation, because the targets here go to the
// kit without a change of basis.
void ConfigurableJoint::CalculateGlobalFrame(Vector3f& worldAnchor, Vector3f& worldAxis, Vector3f& worldNormal)
{
    Vector3f axis = m_Axis;
    if (SqrMagnitude(axis) < 1e-5f)
        axis = Vector3f(1, 0, 0);
    Vector3f secondary = m_SecondaryAxis;
    OrthoNormalizeVectors(axis, secondary);
    Transform& transform = *QueryComponent<Transform>();
    worldAnchor = transform.TransformPoint(m_Anchor);
    // In world mode the axes ignore the transform's rotation, while the anchor is still a local
    // point. With the transform turned 90 degrees about Z, axis (1, 0, 0) stays (1, 0, 0) in this
    // branch and becomes (0, 1, 0) in the other.
    if (m_ConfiguredInWorldSpace)
    {
        worldAxis = axis;
        worldNormal = secondary;
    }
    else
    {
        const Quaternionf rotation = transform.GetRotation();
        worldAxis = RotateVectorByQuat(rotation, axis);
        worldNormal = RotateVectorByQuat(rotation, secondary);
    }
}

void ConfigurableJoint::FillDescriptor(NxD6JointDesc& desc) const
{
    desc.xMotion = static_cast<uint32_t>(m_XMotion);
    desc.yMotion = static_cast<uint32_t>(m_YMotion);
    desc.zMotion = static_cast<uint32_t>(m_ZMotion);
    // Angular X maps to the kit's twist, Y to swing1 and Z to swing2; the limits below follow the
    // same pairing.
    desc.twistMotion = static_cast<uint32_t>(m_AngularXMotion);
    desc.swing1Motion = static_cast<uint32_t>(m_AngularYMotion);
    desc.swing2Motion = static_cast<uint32_t>(m_AngularZMotion);
    desc.linearLimit = ConvertSoftLimit(m_LinearLimit, false);
    desc.swing1Limit = ConvertSoftLimit(m_AngularYLimit, true);
    desc.swing2Limit = ConvertSoftLimit(m_AngularZLimit, true);
    desc.twistLimit = ConvertTwistLimits(m_LowAngularXLimit, m_HighAngularXLimit);
    desc.xDrive = ConvertDrive(m_XDrive);
    desc.yDrive = ConvertDrive(m_YDrive);
    desc.zDrive = ConvertDrive(m_ZDrive);
    desc.swingDrive = ConvertDrive(m_AngularYZDrive);
    desc.twistDrive = ConvertDrive(m_AngularXDrive);
    desc.slerpDrive = ConvertDrive(m_SlerpDrive);
    desc.projectionMode = static_cast<uint32_t>(m_ProjectionMode);
    desc.projectionDistance = m_ProjectionDistance;
    desc.projectionAngle = JointDegToRad(m_ProjectionAngle);
    // Assigned, not or-ed, so flags saved from a live joint are replaced.
    desc.flags = m_RotationDriveMode != 0 ? NX_D6JOINT_SLERP_DRIVE : 0;
    desc.drivePosition = ToNx(m_TargetPosition);
    desc.driveOrientation = ToNx(m_TargetRotation);
    desc.driveLinearVelocity = ToNx(m_TargetVelocity);
    desc.driveAngularVelocity = ToNx(m_TargetAngularVelocity);
}

void ConfigurableJoint::Create()
{
    NxD6JointDesc desc;
    SaveIfSimulating(m_Joint, desc);
    FillDescriptor(desc);
    if (!FinalizeCreate(desc))
        return;
    if (m_Joint != nullptr)
    {
        m_Joint->isD6Joint()->loadFromDesc(desc);
        // A joint that is broken after the load is not kept: Cleanup runs and a fresh one is made
        // from the same descriptor.
        if (m_Joint->getState() != NX_JS_BROKEN)
            return;
        Cleanup();
    }
    if (NxScene* scene = GetPhysicsScene())
        m_Joint = scene->createJoint(desc);
}

void ConfigurableJoint::UpdateKitJoint()
{
    if (m_Joint == nullptr)
        return;
    const NxJointState state = m_Joint->getState();
    // In any other state the kit joint is left untouched; the new value is already in its field
    // for a later Create.
    if (state != NX_JS_SIMULATING && state != NX_JS_UNBOUND)
        return;
    NxD6Joint& joint = *m_Joint->isD6Joint();
    NxD6JointDesc desc;
    joint.saveToDesc(desc);
    FillDescriptor(desc);
    joint.loadFromDesc(desc);
}

void ConfigurableJoint::Recreate()
{
    Cleanup();
    // An inactive joint is made when it is activated.
    if (IsActive())
        Create();
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    m_SecondaryAxis = axis;
    if (IsActive() && m_Joint != nullptr)
        ReloadFrames(kSetupAxes);
}

void ConfigurableJoint::SetTargetPosition(const Vector3f& position)
{
    // The four target setters store first and then call the one matching kit setter.
    // FillDescriptor carries the stored values when the joint is made later.
    m_TargetPosition = position;
    if (m_Joint != nullptr)
        m_Joint->isD6Joint()->setDrivePosition(ToNx(position));
}

void ConfigurableJoint::SetTargetRotation(const Quaternionf& rotation)
{
    // Stored and sent as given, with no normalising, so pass a unit quaternion.
    m_TargetRotation = rotation;
    if (m_Joint != nullptr)
        m_Joint->isD6Joint()->setDriveOrientation(ToNx(rotation));
}

void ConfigurableJoint::SetTargetVelocity(const Vector3f& velocity)
{
    m_TargetVelocity = velocity;
    if (m_Joint != nullptr)
        m_Joint->isD6Joint()->setDriveLinearVelocity(ToNx(velocity));
}

void ConfigurableJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    m_TargetAngularVelocity = velocity;
    if (m_Joint != nullptr)
        m_Joint->isD6Joint()->setDriveAngularVelocity(ToNx(velocity));
}

void ConfigurableJoint::SetConfiguredInWorldSpace(bool world)
{
    m_ConfiguredInWorldSpace = world;
    // The flag changes how the axes are read, which FillDescriptor does not cover, so
    // UpdateKitJoint would not be enough.
    Recreate();
}
}

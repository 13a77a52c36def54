/*
 * Turns the settings of joint components into kit joints and keeps the two in step. Each Create
 * fills a descriptor of its kind, starting from the kit joint's own state if that is simulating,
 * and passes it to FinalizeCreate, which adds break values, actors and frames and releases the kit
 * joint when an actor changed. LoadOrCreate then loads the descriptor into the kit joint that
 * remains, or makes a new one. Setters store their value before they touch the kit, so a value set
 * while no kit joint exists is picked up by the next Create.
 */
#include "Runtime/Dynamics/Joint.h"

#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/ShapeColliders.h"
#include "Runtime/Graphics/Transform.h"

// Only positive infinity, the constructor's default for both break values, is replaced; every
// other value passes unchanged.
float KitBreakValue(float value)
{
    return value == std::numeric_limits<float>::infinity() ? NX_MAX_REAL : value;
}

NxJointLimitPairDesc ConvertLimits(const JointLimits& limits)
{
    NxJointLimitPairDesc kit;
    kit.low.value = JointDegToRad(limits.min);
    kit.low.restitution = limits.minBounce;
    kit.low.hardness = limits.minHardness;
    kit.high.value = JointDegToRad(limits.max);
    kit.high.restitution = limits.maxBounce;
    kit.high.hardness = limits.maxHardness;
    // The ends are exchanged whole, so bounce and hardness stay with their angle: min 90 and max 0
    // become low 0 and high about 1.571 radians, each with its own bounce.
    if (kit.low.value > kit.high.value)
        std::swap(kit.low, kit.high);
    return kit;
}

NxMotorDesc ConvertMotor(const JointMotor& motor)
{
    NxMotorDesc kit;
    kit.velTarget = JointDegToRad(motor.targetVelocity);
    kit.maxForce = motor.force;
    kit.freeSpin = motor.freeSpin != 0;
    return kit;
}

NxSpringDesc ConvertSpring(const JointSpring& spring)
{
    NxSpringDesc kit;
    kit.spring = spring.spring;
    kit.damper = spring.damper;
    kit.targetValue = JointDegToRad(spring.targetPosition);
    return kit;
}

NxJointLimitSoftDesc ConvertSoftLimit(const SoftJointLimit& limit, bool angular)
{
    NxJointLimitSoftDesc kit;
    kit.value = angular ? JointDegToRad(limit.limit) : limit.limit;
    kit.restitution = limit.bounciness;
    kit.spring = limit.spring;
    kit.damping = limit.damper;
    return kit;
}

NxJointLimitSoftPairDesc ConvertTwistLimits(const SoftJointLimit& low, const SoftJointLimit& high)
{
    NxJointLimitSoftPairDesc kit;
    kit.low = ConvertSoftLimit(low, true);
    kit.high = ConvertSoftLimit(high, true);
    // Compared after the conversion, and exchanged with spring and damping included, as in
    // ConvertLimits.
    if (kit.low.value > kit.high.value)
        std::swap(kit.low, kit.high);
    return kit;
}

NxJointDriveDesc ConvertDrive(const JointDrive& drive)
{
    NxJointDriveDesc kit;
    kit.driveType = static_cast<uint32_t>(drive.mode);
    kit.spring = drive.positionSpring;
    kit.damping = drive.positionDamper;
    kit.forceLimit = drive.maximumForce;
    return kit;
}

namespace
{
// The descriptor's type picks the cast, so it must name the class the descriptor really has. The
// kit joint is asked for its kind as well; on a mismatch, or for a type not listed, nothing is
// loaded.
void LoadDesc(NxJoint& joint, const NxJointDesc& desc)
{
    switch (desc.type)
    {
    case NX_JOINT_REVOLUTE:
        if (NxRevoluteJoint* j = joint.isRevoluteJoint())
            j->loadFromDesc(static_cast<const NxRevoluteJointDesc&>(desc));
        break;
    case NX_JOINT_D6:
        if (NxD6Joint* j = joint.isD6Joint())
            j->loadFromDesc(static_cast<const NxD6JointDesc&>(desc));
        break;
    case NX_JOINT_DISTANCE:
        if (NxDistanceJoint* j = joint.isDistanceJoint())
            j->loadFromDesc(static_cast<const NxDistanceJointDesc&>(desc));
        break;
    }
}

// The conjugate undoes a rotation only when the quaternion has unit length.
Vector3f InverseRotate(const Quaternionf& rotation, const Vector3f& v)
{
    return RotateVectorByQuat(QuaternionConjugate(rotation), v);
}
}

namespace Zorva
{
IMPLEMENT_CLASS(Joint, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Joint)
IMPLEMENT_CLASS(HingeJoint, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(HingeJoint)
IMPLEMENT_CLASS(FixedJoint, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(FixedJoint)
IMPLEMENT_CLASS(SpringJoint, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(SpringJoint)

// ------------------------------------------------------------ the base

Joint::Joint(BaseAllocator* allocator, int mode)
    : Component(allocator, mode)
    , m_Joint(nullptr)
    , m_Anchor(0, 0, 0)
    , m_Axis(1, 0, 0)
    , m_AxesSetUp(false)
    , m_BreakForce(std::numeric_limits<float>::infinity())
    , m_BreakTorque(std::numeric_limits<float>::infinity())
{
}

// Covers a component destroyed without Deactivate; after one, Cleanup finds no kit joint and
// returns.
Joint::~Joint()
{
    Cleanup();
}

// Can run again on a component that already has a kit joint: Create then updates or replaces it,
// and an inactive component gives it up.
void Joint::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (IsActive())
        Create();
    else
        Cleanup();
}

void Joint::Deactivate(int mode)
{
    Cleanup();
    Super::Deactivate(mode);
}

void Joint::Cleanup()
{
    if (m_Joint == nullptr)
        return;
    // The member is cleared before the release, so the component no longer holds the pointer while
    // the scene frees the joint.
    NxJoint* joint = m_Joint;
    m_Joint = nullptr;
    joint->getScene().releaseJoint(*joint);
}

// A joint cannot tie a body to itself, so a reference to the own body is dropped and the joint
// then holds to the world. Instance IDs are compared, which needs no lookup of the connected body.
void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    Rigidbody* own = OwnBody();
    if (own != nullptr && m_ConnectedBody.GetInstanceID() == own->GetInstanceID())
        m_ConnectedBody = PPtr<Rigidbody>();
}

void Joint::Reset()
{
    Super::Reset();
    AABB bounds;
    // The default anchor is the top of the collider bounds on the y axis: centre y 0.5 and extent
    // y 1 give (0, 1.5, 0). The x and z of the bounds are not used.
    if (GetGameObjectPtr() != nullptr && GetColliderFitBounds(GetGameObject(), bounds))
        m_Anchor = Vector3f(0, bounds.GetCenter().y + bounds.GetExtent().y, 0);
    else
        m_Anchor = Vector3f(0, 0, 0);
    m_Axis = Vector3f(1, 0, 0);
}

Rigidbody* Joint::OwnBody() const
{
    return QueryComponent<Rigidbody>();
}

Rigidbody* Joint::GetConnectedBody() const
{
    return m_ConnectedBody.Dereference();
}

// Create runs even when a kit joint exists: FinalizeCreate sees that the second actor differs and
// has the joint rebuilt. An inactive component only stores the reference.
void Joint::SetConnectedBody(int instanceID)
{
    m_ConnectedBody = PPtr<Rigidbody>::FromInstanceID(instanceID);
    if (IsActive())
        Create();
}

void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    // Only the axis and normal are recomputed; the anchors stay as the kit joint has them.
    if (IsActive() && m_Joint != nullptr)
        ReloadFrames(kSetupAxes);
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    if (IsActive() && m_Joint != nullptr)
        ReloadFrames(kSetupAnchors);
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    // The kit takes both limits in one call, so the unchanged one is sent along.
    if (m_Joint != nullptr)
        m_Joint->setBreakable(KitBreakValue(m_BreakForce), KitBreakValue(m_BreakTorque));
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (m_Joint != nullptr)
        m_Joint->setBreakable(KitBreakValue(m_BreakForce), KitBreakValue(m_BreakTorque));
}

// Gives the anchor, axis and normal in world space, from the transform's pose at the time of the
// call. SetupAxes turns them into each body's own space.
void Joint::CalculateGlobalFrame(Vector3f& worldAnchor, Vector3f& worldAxis, Vector3f& worldNormal)
{
    // A zero, NaN or infinite axis cannot frame a joint; such an axis falls back to x.
    Vector3f axis = m_Axis;
    const float axisLength = SqrMagnitude(axis);
    // The test is negated because NaN fails every comparison and so takes the fallback too. The
    // bound is on the squared length, so an axis shorter than about 0.0032 counts as zero.
    if (!(axisLength >= 1e-5f) || !std::isfinite(axisLength))
        axis = Vector3f(1, 0, 0);
    Transform& transform = *QueryComponent<Transform>();
    worldAnchor = transform.TransformPoint(m_Anchor);
    // The normal is built from the anchor's offset: anchor (0, 1, 0) with axis (1, 0, 0) gives (0,
    // 0, 1). An anchor at the origin or along the axis gives a zero vector here, and the next call
    // has to supply a direction.
    Vector3f normal = Cross(-m_Anchor, axis);
    OrthoNormalizeVectors(axis, normal);
    const Quaternionf rotation = transform.GetRotation();
    worldAxis = RotateVectorByQuat(rotation, axis);
    worldNormal = RotateVectorByQuat(rotation, normal);
}

// Writes the same world frame into the descriptor twice, once as seen from each end. Since both
// come from the present poses, recomputing a frame makes the bodies' current placement the new
// reference.
void Joint::SetupAxes(NxJointDesc& desc, int which)
{
    Vector3f worldAnchor, worldAxis, worldNormal;
    CalculateGlobalFrame(worldAnchor, worldAxis, worldNormal);
    const Transform& own = *QueryComponent<Transform>();
    Rigidbody* connected = GetConnectedBody();
    const Transform* other = connected != nullptr ? connected->QueryComponent<Transform>() : nullptr;
    const Quaternionf ownRotation = own.GetRotation();
    if (which & kSetupAnchors)
    {
        // With the own body at (5, 0, 0), the other at (8, 0, 0), no rotation and a world anchor
        // of (5, 1, 0), the local anchors are (0, 1, 0) and (-3, 1, 0). Only position and rotation
        // are undone, so any scale that TransformPoint applied stays in.
        desc.localAnchor[0] = ToNx(InverseRotate(ownRotation, worldAnchor - own.GetPosition()));
        desc.localAnchor[1] = other != nullptr ? ToNx(InverseRotate(other->GetRotation(), worldAnchor - other->GetPosition()))
                                               : ToNx(worldAnchor);
    }
    if (which & kSetupAxes)
    {
        desc.localNormal[0] = ToNx(InverseRotate(ownRotation, worldNormal));
        desc.localAxis[0] = ToNx(InverseRotate(ownRotation, worldAxis));
        if (other != nullptr)
        {
            desc.localAxis[1] = ToNx(InverseRotate(other->GetRotation(), worldAxis));
            desc.localNormal[1] = ToNx(InverseRotate(other->GetRotation(), worldNormal));
        }
        else
        {
            // With no connected body the second end is the world itself, whose local space is
            // world space.
            desc.localAxis[1] = ToNx(worldAxis);
            desc.localNormal[1] = ToNx(worldNormal);
        }
    }
}

// Must run after the caller has filled the descriptor, because the actors saved in it are compared
// with the present ones. A difference releases the kit joint, so that LoadOrCreate makes a new
// one; equal actors keep it for an update in place.
bool Joint::FinalizeCreate(NxJointDesc& desc)
{
    desc.maxForce = KitBreakValue(m_BreakForce);
    desc.maxTorque = KitBreakValue(m_BreakTorque);
    // Lets code that holds only the kit joint find its component.
    desc.userData = this;

    Rigidbody* own = OwnBody();
    // The kit joint needs an actor, so a body that has none yet is made to create it now.
    if (own != nullptr && own->GetActor() == nullptr)
        own->Create(own->IsActive());
    NxActor* ownActor = own != nullptr ? own->GetActor() : nullptr;
    if (ownActor == nullptr)
    {
        // No body of its own: nothing to tie, and no kit joint.
        Cleanup();
        return false;
    }
    const bool ownChanged = desc.actor[0] != ownActor;
    desc.actor[0] = ownActor;

    Rigidbody* connected = GetConnectedBody();
    NxActor* otherActor = nullptr;
    // An inactive connected body supplies no actor, so the second slot ends up null.
    if (connected != nullptr && connected->IsActive())
    {
        if (connected->GetActor() == nullptr)
            connected->Create(true);
        otherActor = connected->GetActor();
    }
    if (otherActor != nullptr)
    {
        const bool otherChanged = desc.actor[1] != otherActor;
        desc.actor[1] = otherActor;
        if (otherChanged || ownChanged)
            Cleanup();
    }
    else if (desc.actor[1] != nullptr)
    {
        // The saved joint was tied to a second actor that no longer counts, so it is released and
        // made anew against the world.
        desc.actor[1] = nullptr;
        Cleanup();
    }
    else if (ownChanged)
        Cleanup();

    // Tested after the Cleanup calls above, so a rebuilt joint gets new frames. A joint that is
    // kept retains its saved frames, and a mere change of settings does not shift its reference
    // pose.
    if (!m_AxesSetUp || m_Joint == nullptr)
    {
        SetupAxes(desc, kSetupAxes | kSetupAnchors);
        m_AxesSetUp = true;
    }
    return true;
}

void Joint::LoadOrCreate(const NxJointDesc& desc)
{
    if (m_Joint != nullptr)
    {
        LoadDesc(*m_Joint, desc);
        return;
    }
    // Without a physics scene m_Joint stays null, and a later Create tries again.
    if (NxScene* scene = GetPhysicsScene())
        m_Joint = scene->createJoint(desc);
}

// Needs a kit joint: m_Joint is used unchecked, and the callers test it first. Saving the
// descriptor before SetupAxes keeps the settings and the frames that which does not name.
void Joint::ReloadFrames(int which)
{
    if (NxRevoluteJoint* revolute = m_Joint->isRevoluteJoint())
    {
        NxRevoluteJointDesc desc;
        revolute->saveToDesc(desc);
        SetupAxes(desc, which);
        revolute->loadFromDesc(desc);
    }
    else if (NxD6Joint* d6 = m_Joint->isD6Joint())
    {
        NxD6JointDesc desc;
        d6->saveToDesc(desc);
        // Runs between the save and the new frames, so an override sees the saved values and
        // SetupAxes still has the last word on the frames.
        PrepareFrameReload(desc);
        SetupAxes(desc, which);
        d6->loadFromDesc(desc);
    }
    else if (NxDistanceJoint* distance = m_Joint->isDistanceJoint())
    {
        NxDistanceJointDesc desc;
        distance->saveToDesc(desc);
        SetupAxes(desc, which);
        distance->loadFromDesc(desc);
    }
}

// ------------------------------------------------------------ hinge

HingeJoint::HingeJoint(BaseAllocator* allocator, int mode)
    : Joint(allocator, mode), m_UseLimits(false), m_UseMotor(false), m_UseSpring(false)
{
}

void HingeJoint::Create()
{
    NxRevoluteJointDesc desc;
    // A kit joint in another state is not read. The descriptor then keeps its null actors,
    // FinalizeCreate finds the own actor changed, and the joint is replaced.
    if (m_Joint != nullptr && m_Joint->getState() == NX_JS_SIMULATING)
        m_Joint->isRevoluteJoint()->saveToDesc(desc);
    // Set after the save, which would otherwise overwrite the component's values with the kit's
    // old ones.
    desc.limit = ConvertLimits(m_Limits);
    desc.motor = ConvertMotor(m_Motor);
    desc.spring = ConvertSpring(m_Spring);
    desc.flags = (m_UseMotor ? NX_RJF_MOTOR_ENABLED : 0) | (m_UseLimits ? NX_RJF_LIMIT_ENABLED : 0) |
                 (m_UseSpring ? NX_RJF_SPRING_ENABLED : 0);
    if (FinalizeCreate(desc))
        LoadOrCreate(desc);
}

void HingeJoint::SetFlag(uint32_t bit, bool on)
{
    if (m_Joint == nullptr)
        return;
    // The cast needs no check, since this class makes its kit joint from a revolute descriptor
    // only.
    NxRevoluteJoint& joint = *m_Joint->isRevoluteJoint();
    // The present flags are read first so that only the given bit changes and the other two
    // switches keep their state.
    const uint32_t flags = joint.getFlags();
    joint.setFlags(on ? flags | bit : flags & ~bit);
}

void HingeJoint::SetUseLimits(bool use)
{
    m_UseLimits = use;
    SetFlag(NX_RJF_LIMIT_ENABLED, use);
}

void HingeJoint::SetUseMotor(bool use)
{
    m_UseMotor = use;
    SetFlag(NX_RJF_MOTOR_ENABLED, use);
}

void HingeJoint::SetUseSpring(bool use)
{
    m_UseSpring = use;
    SetFlag(NX_RJF_SPRING_ENABLED, use);
}

void HingeJoint::SetLimits(const JointLimits& limits)
{
    m_Limits = limits;
    if (m_Joint == nullptr)
        return;
    NxRevoluteJoint& joint = *m_Joint->isRevoluteJoint();
    joint.setLimits(ConvertLimits(m_Limits));
    joint.setMotor(ConvertMotor(m_Motor));
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    m_Motor = motor;
    if (m_Joint != nullptr)
        m_Joint->isRevoluteJoint()->setMotor(ConvertMotor(m_Motor));
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    m_Spring = spring;
    if (m_Joint != nullptr)
        m_Joint->isRevoluteJoint()->setSpring(ConvertSpring(m_Spring));
}

float HingeJoint::GetAngle() const
{
    return m_Joint != nullptr ? JointRadToDeg(m_Joint->isRevoluteJoint()->getAngle()) : 0.0f;
}

float HingeJoint::GetVelocity() const
{
    return m_Joint != nullptr ? JointRadToDeg(m_Joint->isRevoluteJoint()->getVelocity()) : 0.0f;
}

// ------------------------------------------------------------ fixed

FixedJoint::FixedJoint(BaseAllocator* allocator, int mode) : Joint(allocator, mode) {}

void FixedJoint::Create()
{
    NxD6JointDesc desc;
    // These locks serve a new joint. When the save below replaces them, it brings back the same
    // ones, as the kit joint was made from them.
    desc.xMotion = desc.yMotion = desc.zMotion = NX_D6JOINT_MOTION_LOCKED;
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = NX_D6JOINT_MOTION_LOCKED;
    if (m_Joint != nullptr && m_Joint->getState() == NX_JS_SIMULATING)
        m_Joint->isD6Joint()->saveToDesc(desc);
    if (FinalizeCreate(desc))
        LoadOrCreate(desc);
}

// ------------------------------------------------------------ spring

SpringJoint::SpringJoint(BaseAllocator* allocator, int mode)
    : Joint(allocator, mode), m_MinDistance(0.0f), m_MaxDistance(0.5f), m_Spring(2.0f), m_Damper(0.2f)
{
}

void SpringJoint::Reset()
{
    Super::Reset();
    m_MinDistance = 0.0f;
    m_MaxDistance = 0.5f;
    m_Spring = 2.0f;
    m_Damper = 0.2f;
}

void SpringJoint::AssignDistances(NxDistanceJointDesc& desc) const
{
    if (desc.minDistance < m_MaxDistance)
    {
        desc.maxDistance = m_MaxDistance;
        desc.minDistance = m_MinDistance;
    }
    else
    {
        desc.maxDistance = m_MinDistance;
        desc.minDistance = m_MaxDistance;
    }
}

void SpringJoint::Create()
{
    NxDistanceJointDesc desc;
    if (m_Joint != nullptr && m_Joint->getState() == NX_JS_SIMULATING)
        m_Joint->isDistanceJoint()->saveToDesc(desc);
    desc.spring.spring = m_Spring;
    desc.spring.damper = m_Damper;
    AssignDistances(desc);
    // The bits are added to the saved flags, so others the kit joint carries survive; the hinge
    // sets its flags outright.
    desc.flags |= NX_DJF_MAX_DISTANCE_ENABLED | NX_DJF_MIN_DISTANCE_ENABLED | NX_DJF_SPRING_ENABLED;
    if (FinalizeCreate(desc))
        LoadOrCreate(desc);
}

// The save and load around the change keep the actors, the frames and the other settings. Setters
// store their member first, so the change reads the new value, and without a kit joint the stored
// member waits for Create.
template<class Change> void SpringJoint::Update(Change change)
{
    if (m_Joint == nullptr)
        return;
    NxDistanceJoint& joint = *m_Joint->isDistanceJoint();
    NxDistanceJointDesc desc;
    joint.saveToDesc(desc);
    change(desc);
    joint.loadFromDesc(desc);
}

void SpringJoint::SetSpring(float spring)
{
    m_Spring = spring;
    Update([&](NxDistanceJointDesc& desc) { desc.spring.spring = m_Spring; });
}

void SpringJoint::SetDamper(float damper)
{
    m_Damper = damper;
    Update([&](NxDistanceJointDesc& desc) { desc.spring.damper = m_Damper; });
}

void SpringJoint::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    Update([&](NxDistanceJointDesc& desc) { AssignDistances(desc); });
}

void SpringJoint::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    Update([&](NxDistanceJointDesc& desc) { AssignDistances(desc); });
}
}

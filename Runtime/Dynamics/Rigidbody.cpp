/*
 * Ties a game object's body component to a kit actor that lives in either the active or the
 * inactive scene. Create builds the actor or moves it between the scenes, and ReleaseActor takes
 * it down together with its colliders' shapes. While an actor exists the getters of its state ask
 * it; the stored fields are what a new actor is built from. Transform moves reach the actor
 * through TransformChanged, which filters out the manager's own write-back. Kinematic bodies are
 * steered by move targets and ignore the force methods, while dynamic bodies are placed directly.
 */
#include "Runtime/Dynamics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Rigidbody, &Rigidbody::InitializeClass, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

namespace
{
// Handed to the kit's wakeUp by both WakeUp and SetUseGravity, so a body woken either way stays
// awake equally long before it may sleep again.
const float kWakeCounter = 0.4f;
// The sum of the single bits 2, 4, 8, 16, 32 and 64, the same range the loops in GetConstraints
// and SetConstraints walk. The two must change together.
const int kConstraintBits = 0x7E;

void OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<Rigidbody*>(receiver)->TransformChanged(data.GetInt());
}

bool Finite(float v)
{
    return std::isfinite(v);
}

NxMat34 PoseOf(const Vector3f& position, const Quaternionf& rotation)
{
    NxMat34 pose;
    pose.M = NxMat33FromQuat(ToNx(rotation));
    pose.t = ToNx(position);
    return pose;
}
} // namespace

// The lowest bit wins: masks 1 and 3 give group 2, mask 2 gives group 1 and mask 0 gives group 0.
// OnSupportedMessagesChanged puts the actor in that group.
int ActorGroupForSupportedMessages(int mask)
{
    if (mask & 1)
        return 2;
    if (mask & 2)
        return 1;
    return 0;
}

void Rigidbody::InitializeClass()
{
    RegisterMessageCallback(ClassID(Rigidbody), kOnTransformChanged, &OnTransformChangedMessage,
                            MessageIdentifier::kIntParameter);
}

Rigidbody::Rigidbody(BaseAllocator* allocator, int mode)
    : Component(allocator, mode)
    , m_DepthListNode(this)
    , m_Actor(nullptr)
    , m_Mass(1.0f)
    , m_Drag(0.0f)
    , m_AngularDrag(0.05f)
    , m_InActiveScene(false)
    , m_AutomaticMassDistribution(true)
    , m_UseGravity(true)
    , m_IsKinematic(false)
    , m_Constraints(0)
    , m_CollisionDetection(0)
    , m_AppliedCollisionDetection(0)
    , m_Interpolate(kInterpolateNone)
    , m_FollowTransform(false)
    , m_InterpolationNode(nullptr)
{
}

Rigidbody::~Rigidbody()
{
    // The colliders are not built again, since the body they would be built around is going away.
    ReleaseActor(false);
}

// Works on the fields alone and touches no actor, so it helps only before Create or the setters
// hand the values on. Zero is refused for the mass but valid for both drags; infinite and NaN
// values are replaced in all three.
void Rigidbody::RepairReadValues()
{
    // Values a file can hold that the kit cannot take are repaired with a line each.
    if (!(Finite(m_Mass) && m_Mass > 0))
    {
        ErrorStringObject(FormatString("The mass of a rigidbody must be positive and finite; %g becomes 1.", m_Mass), this);
        m_Mass = 1.0f;
    }
    if (!(Finite(m_Drag) && m_Drag >= 0))
    {
        ErrorStringObject("The drag of a rigidbody must be finite and not negative; it becomes 0.", this);
        m_Drag = 0.0f;
    }
    if (!(Finite(m_AngularDrag) && m_AngularDrag >= 0))
    {
        ErrorStringObject("The angular drag of a rigidbody must be finite and not negative; it becomes 0.05.", this);
        m_AngularDrag = 0.05f;
    }
    if (m_Interpolate > kExtrapolate)
    {
        ErrorStringObject(FormatString("Unknown rigidbody interpolation %d; none is used.", (int)m_Interpolate), this);
        m_Interpolate = kInterpolateNone;
    }
    if (m_CollisionDetection < 0 || m_CollisionDetection > 2)
    {
        ErrorStringObject(FormatString("Unknown collision detection mode %d; discrete is used.", m_CollisionDetection),
                          this);
        m_CollisionDetection = 0;
    }
}

// Brings the body into the wanted scene. A body already there returns at once, so PostLoad and
// Deactivate can call this without checking first; without a kit or scene nothing changes.
void Rigidbody::Create(bool inActiveScene)
{
    NxPhysicsSDK* sdk = GetPhysicsSDKIfKit();
    NxScene* scene = inActiveScene ? GetPhysicsScene() : GetInactivePhysicsScene();
    if (sdk == nullptr || scene == nullptr)
        return;
    if (m_Actor != nullptr && m_InActiveScene == inActiveScene)
        return;
    NxBodyDesc body;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        body.solverIterationCount = manager->GetSolverIterationCount();
    else
        body.solverIterationCount = 6;
    NxMat34 pose = PoseOf(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1));
    if (m_Actor != nullptr)
    {
        // Moving between scenes: the body's state goes along.
        m_Actor->saveBodyToDesc(body);
        // Asked for before ReleaseActor, after which there is no old actor left to answer.
        pose = m_Actor->getGlobalPose();
        ReleaseActor(true);
    }
    else
    {
        // The actor is created without shapes, from which no inertia could be worked out, so a
        // unit one is given. UpdateMassDistribution replaces it once there are solid shapes.
        body.massSpaceInertia = NxVec3(1, 1, 1);
        body.mass = m_Mass;
        body.linearDamping = m_Drag;
        body.angularDamping = m_AngularDrag;
        // The constraint bits go in unchanged because they have the same values as the kit's body
        // flags; the mask keeps other bits from switching on unrelated flags.
        body.flags = (m_UseGravity ? 0 : NX_BF_DISABLE_GRAVITY) | (m_IsKinematic ? NX_BF_KINEMATIC : 0) |
                     (m_Constraints & kConstraintBits);
        if (Transform* transform = QueryComponent<Transform>())
            pose = PoseOf(transform->GetPosition(), transform->GetRotation());
    }
    NxActorDesc actor;
    // The descriptor holds only a pointer, so body has to stay alive until createActor returns.
    actor.body = &body;
    actor.userData = this;
    actor.globalPose = pose;
    // The actor starts without shapes: the colliders give it theirs.
    m_Actor = scene->createActor(actor);
    if (m_Actor == nullptr)
        return;
    // Set only after the new actor exists and before UpdateInterpolationNode, which reads it to
    // decide whether the body may have a node.
    m_InActiveScene = inActiveScene;
    if (inActiveScene)
        OnSupportedMessagesChanged(GetGameObjectPtr() != nullptr ? GetGameObject().GetSupportedMessages() : 0);
    UpdateInterpolationNode();
}

// Destroys the actor after its colliders have let go of their shapes. With recreateColliders the
// colliders are built again without this body, as Create needs when it changes scenes.
void Rigidbody::ReleaseActor(bool recreateColliders)
{
    if (m_Actor != nullptr)
    {
        // The owners are gathered before the first Cleanup, so that the second loop does not walk
        // the actor's shape array while shapes are being removed from it.
        std::vector<Collider*> colliders;
        const uint32_t count = m_Actor->getNbShapes();
        colliders.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            if (Collider* c = static_cast<Collider*>(m_Actor->getShapes()[i]->userData))
                colliders.push_back(c);
        for (Collider* c : colliders)
            c->Cleanup();
        // The member is cleared before the release, so anything reached from here on, such as the
        // colliders' Create, finds a body without an actor rather than a dead pointer.
        NxActor* actor = m_Actor;
        m_Actor = nullptr;
        actor->getScene().releaseActor(*actor);
        if (recreateColliders)
            for (Collider* c : colliders)
                if (c->IsActive() && c->GetEnabled())
                    c->Create(this);
        delete m_InterpolationNode;
        m_InterpolationNode = nullptr;
        m_AppliedCollisionDetection = m_CollisionDetection;
    }
    // Done even when there was no actor, so that a destroyed body is never left linked in the
    // manager's depth lists.
    m_DepthListNode.RemoveFromList();
}

// Runs after values were read, possibly on a body that already has an actor. Create then returns
// early and builds nothing, which is why the fields are pushed through the setters as well.
void Rigidbody::PostLoad(int mode)
{
    Super::PostLoad(mode);
    Create(IsActive());
    if ((mode & 1) == 0)
    {
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        // Hands over the stored field itself. It still has an effect because the setter compares
        // with the applied mode: a new body has applied 0, so a stored 2 makes its colliders be
        // built again.
        SetCollisionDetectionMode(m_CollisionDetection);
        SetConstraints(m_Constraints);
    }
    UpdateInterpolationNode();
    if (IsActive())
        SetActorPoseFromTransform();
    // SetActorPoseFromTransform raises the flag for kinematic bodies; a dynamic body must not keep
    // one from earlier.
    if (!m_IsKinematic)
        m_FollowTransform = false;
    if (mode & 8)
    {
        if (Transform* transform = QueryComponent<Transform>())
        {
            MessageData data;
            transform->SendMessageToHierarchy(kForceRecreateCollider, data);
        }
    }
    // Unlinked first and then inserted at the current depth, so a repeated call moves the node
    // instead of linking it twice. Only bodies with an actor in the active scene are listed.
    m_DepthListNode.RemoveFromList();
    if (m_InActiveScene && m_Actor != nullptr)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            if (Transform* transform = QueryComponent<Transform>())
                manager->InsertRigidbodyByDepth(transform->GetDepth(), m_DepthListNode);
}

void Rigidbody::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // The actor is kept but moves to the inactive scene, so its velocity and pose are still there
    // when the body becomes active again. In mode 3 it stays where it is.
    if (mode != 3)
        Create(false);
    // Needed for the cases where Create did not release an actor and so did not unlink the node.
    m_DepthListNode.RemoveFromList();
}

void Rigidbody::Reset()
{
    Super::Reset();
    // With an actor the setters change both the kit and the fields. Without one SetDrag and
    // SetAngularDrag return before storing anything, so the fields are written directly.
    if (m_Actor != nullptr)
    {
        SetMass(1.0f);
        SetAngularDrag(0.05f);
        SetDrag(0.0f);
        SetConstraints(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    else
    {
        m_Mass = 1.0f;
        m_AngularDrag = 0.05f;
        m_Drag = 0.0f;
        m_Constraints = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_CollisionDetection = 0;
        m_AppliedCollisionDetection = 0;
    }
    SetInterpolation(kInterpolateNone);
}

void Rigidbody::OnSupportedMessagesChanged(int mask)
{
    if (m_Actor != nullptr)
        m_Actor->setGroup(static_cast<NxActorGroup>(ActorGroupForSupportedMessages(mask)));
}

// Keeps one rule: a node exists only while interpolation is chosen, the actor is in the active
// scene and there is a manager. It can be called at any time; a node that may stay keeps its
// stored pose, and a new one starts by skipping interpolation.
void Rigidbody::UpdateInterpolationNode()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (m_Interpolate != kInterpolateNone && m_Actor != nullptr && m_InActiveScene && manager != nullptr)
    {
        if (m_InterpolationNode == nullptr)
        {
            m_InterpolationNode = new InterpolationNode(this);
            manager->GetInterpolationList().PushBack(*m_InterpolationNode);
        }
        return;
    }
    delete m_InterpolationNode;
    m_InterpolationNode = nullptr;
}

void Rigidbody::SetInterpolation(int mode)
{
    // The range is checked on the int, before narrowing: 257 becomes kInterpolateNone here, where
    // a bare cast to uint8_t would make it 1.
    m_Interpolate = static_cast<uint8_t>(mode >= kInterpolateNone && mode <= kExtrapolate ? mode : kInterpolateNone);
    UpdateInterpolationNode();
}

// Spreads m_Mass over the body's shapes. It does nothing once a centre of mass or inertia has been
// set by hand, because those setters turn the automatic distribution off.
void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr || !m_AutomaticMassDistribution)
        return;
    bool solid = false;
    for (uint32_t i = 0; i < m_Actor->getNbShapes(); ++i)
    {
        NxShape* shape = m_Actor->getShapes()[i];
        const Collider* collider = static_cast<Collider*>(shape->userData);
        // Ray colliders and wheels carry no mass.
        const bool raycastOnly = collider != nullptr && (collider->GetClassID() == ClassID(RaycastCollider) ||
                                                         collider->GetClassID() == ClassID(WheelCollider));
        if (!shape->getFlag(NX_TRIGGER_ENABLE) && !raycastOnly)
            solid = true;
    }
    if (solid)
    {
        // The kit takes either a density or a total mass: density 0 makes it scale the shapes'
        // result to m_Mass. SetDensity uses the same call the other way round.
        m_Actor->updateMassFromShapes(0.0f, m_Mass);
        return;
    }
    // With only triggers, probes or wheels there is no volume to work from, so the mass sits at
    // the actor's origin with unit inertia.
    m_Actor->setMass(m_Mass);
    m_Actor->setCMassOffsetLocalPosition(NxVec3(0, 0, 0));
    m_Actor->setMassSpaceInertiaTensor(NxVec3(1, 1, 1));
}

// ------------------------------------------------------------ accessors

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getLinearVelocity()) : Vector3f(0, 0, 0);
}

// False leaves *velocity untouched. A body without an actor still answers true, with a zero
// velocity.
bool GetGameObjectRigidbodyVelocity(GameObject& gameObject, Vector3f* velocity)
{
    Rigidbody* body = gameObject.QueryComponent<Rigidbody>();
    if (body == nullptr)
        return false;
    *velocity = body->GetVelocity();
    return true;
}

void Rigidbody::SetVelocity(const Vector3f& v)
{
    if (m_Actor != nullptr)
        m_Actor->setLinearVelocity(ToNx(v));
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getAngularVelocity()) : Vector3f(0, 0, 0);
}

void Rigidbody::SetAngularVelocity(const Vector3f& v)
{
    if (m_Actor != nullptr)
        m_Actor->setAngularVelocity(ToNx(v));
}

float Rigidbody::GetDrag() const
{
    return m_Actor != nullptr ? m_Actor->getLinearDamping() : m_Drag;
}

void Rigidbody::SetDrag(float drag)
{
    if (m_Actor == nullptr)
        return;
    m_Actor->setLinearDamping(drag);
    // Read back rather than copied from the argument, so the field holds what the kit actually
    // took. Without an actor the new value is dropped.
    m_Drag = m_Actor->getLinearDamping();
}

float Rigidbody::GetAngularDrag() const
{
    return m_Actor != nullptr ? m_Actor->getAngularDamping() : m_AngularDrag;
}

void Rigidbody::SetAngularDrag(float drag)
{
    if (m_Actor == nullptr)
        return;
    m_Actor->setAngularDamping(drag);
    m_AngularDrag = m_Actor->getAngularDamping();
}

float Rigidbody::GetMass() const
{
    return m_Actor != nullptr ? m_Actor->getMass() : m_Mass;
}

void Rigidbody::SetMass(float mass)
{
    if (!(Finite(mass) && mass > 0))
    {
        // The kit refuses it with its report; the stored mass stays.
        if (m_Actor != nullptr)
            m_Actor->setMass(mass);
        return;
    }
    // Stored before the distribution is updated, because UpdateMassDistribution reads m_Mass and
    // not an argument. It is kept without an actor too, and Create then uses it.
    m_Mass = mass;
    if (m_Actor == nullptr)
        return;
    if (m_AutomaticMassDistribution)
        UpdateMassDistribution();
    else
        m_Actor->setMass(mass);
}

float Rigidbody::GetMaxAngularVelocity() const
{
    // The fallback is the same number as PhysicsDefaults::kMaxAngularVelocity.
    return m_Actor != nullptr ? m_Actor->getMaxAngularVelocity() : 7.0f;
}

void Rigidbody::SetMaxAngularVelocity(float v)
{
    if (m_Actor != nullptr)
        m_Actor->setMaxAngularVelocity(v);
}

int Rigidbody::GetSolverIterationCount() const
{
    return m_Actor != nullptr ? (int)m_Actor->getSolverIterationCount() : 0;
}

void Rigidbody::SetSolverIterationCount(int count)
{
    // Clamped before the cast to unsigned: -1 and 0 become 1, and 1000 becomes 255. Without the
    // lower bound -1 would turn into a huge count.
    if (m_Actor != nullptr)
        m_Actor->setSolverIterationCount(static_cast<uint32_t>(std::max(1, std::min(count, 255))));
}

float Rigidbody::GetSleepVelocity() const
{
    return m_Actor != nullptr ? m_Actor->getSleepLinearVelocity() : 0.0f;
}

void Rigidbody::SetSleepVelocity(float v)
{
    if (m_Actor != nullptr)
        m_Actor->setSleepLinearVelocity(v);
}

float Rigidbody::GetSleepAngularVelocity() const
{
    return m_Actor != nullptr ? m_Actor->getSleepAngularVelocity() : 0.0f;
}

void Rigidbody::SetSleepAngularVelocity(float v)
{
    if (m_Actor != nullptr)
        m_Actor->setSleepAngularVelocity(v);
}

Vector3f Rigidbody::GetPosition() const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getGlobalPosition()) : Vector3f(0, 0, 0);
}

Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getGlobalOrientationQuat()) : Quaternionf(0, 0, 0, 1);
}

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getCMassGlobalPosition()) : Vector3f(0, 0, 0);
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getCMassLocalPosition()) : Vector3f(0, 0, 0);
}

void Rigidbody::SetCenterOfMass(const Vector3f& centre)
{
    if (m_Actor == nullptr)
        return;
    m_Actor->setCMassOffsetLocalPosition(ToNx(centre));
    // From now on SetMass changes the mass alone, and later shape changes do not overwrite the
    // chosen centre.
    m_AutomaticMassDistribution = false;
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getMassSpaceInertiaTensor()) : Vector3f(0, 0, 0);
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    if (m_Actor == nullptr)
        return;
    m_Actor->setMassSpaceInertiaTensor(ToNx(tensor));
    m_AutomaticMassDistribution = false;
}

Quaternionf Rigidbody::GetInertiaTensorRotation() const
{
    return m_Actor != nullptr ? FromNx(NxQuatFromMat33(m_Actor->getCMassLocalOrientation())) : Quaternionf(0, 0, 0, 1);
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    m_Actor->setCMassOffsetLocalOrientation(NxMat33FromQuat(ToNx(rotation)));
    m_AutomaticMassDistribution = false;
}

Vector3f Rigidbody::GetPointVelocity(const Vector3f& worldPoint) const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getPointVelocity(ToNx(worldPoint))) : Vector3f(0, 0, 0);
}

Vector3f Rigidbody::GetRelativePointVelocity(const Vector3f& localPoint) const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getLocalPointVelocity(ToNx(localPoint))) : Vector3f(0, 0, 0);
}

bool Rigidbody::IsSleeping() const
{
    return m_Actor != nullptr && m_Actor->isSleeping();
}

void Rigidbody::Sleep()
{
    if (m_Actor != nullptr)
        m_Actor->putToSleep();
}

void Rigidbody::WakeUp()
{
    if (m_Actor != nullptr)
        m_Actor->wakeUp(kWakeCounter);
}

void Rigidbody::SetDensity(float density)
{
    // Total mass 0 lets the density decide. m_Mass is not written; GetMass shows the result
    // because it asks the actor.
    if (m_Actor != nullptr)
        m_Actor->updateMassFromShapes(density, 0.0f);
}

bool Rigidbody::GetIsKinematic() const
{
    return m_Actor != nullptr ? m_Actor->readBodyFlag(NX_BF_KINEMATIC) : m_IsKinematic;
}

// Also settles what depends on the kind of body: the interpolation node is checked again, and the
// follow flag is cleared until a transform move raises it anew.
void Rigidbody::SetIsKinematic(bool kinematic)
{
    if (m_Actor != nullptr)
    {
        if (kinematic)
            m_Actor->raiseBodyFlag(NX_BF_KINEMATIC);
        else
            m_Actor->clearBodyFlag(NX_BF_KINEMATIC);
    }
    m_IsKinematic = kinematic;
    UpdateInterpolationNode();
    m_FollowTransform = false;
}

bool Rigidbody::GetUseGravity() const
{
    return m_Actor != nullptr ? !m_Actor->readBodyFlag(NX_BF_DISABLE_GRAVITY) : m_UseGravity;
}

void Rigidbody::SetUseGravity(bool use)
{
    if (m_Actor != nullptr)
    {
        if (use)
        {
            m_Actor->clearBodyFlag(NX_BF_DISABLE_GRAVITY);
            // A sleeping body is not simulated, so it would hang in the air after gravity came
            // back if it were not woken.
            m_Actor->wakeUp(kWakeCounter);
        }
        else
            m_Actor->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    }
    m_UseGravity = use;
}

int Rigidbody::GetConstraints() const
{
    if (m_Actor == nullptr)
        return m_Constraints;
    int constraints = 0;
    // Walks the six flags from 2 to 64 and collects the raised ones; a body with flags 2 and 16
    // answers 18.
    for (int bit = 2; bit <= 64; bit <<= 1)
        if (m_Actor->readBodyFlag(static_cast<NxBodyFlag>(bit)))
            constraints |= bit;
    return constraints;
}

void Rigidbody::SetConstraints(int constraints)
{
    if (m_Actor != nullptr)
    {
        // All six are cleared first, so that constraints missing from the new value do not survive
        // from the old one.
        for (int bit = 2; bit <= 64; bit <<= 1)
            m_Actor->clearBodyFlag(static_cast<NxBodyFlag>(bit));
        for (int bit = 2; bit <= 64; bit <<= 1)
            if (constraints & bit)
                m_Actor->raiseBodyFlag(static_cast<NxBodyFlag>(bit));
    }
    m_Constraints = constraints & kConstraintBits;
}

bool Rigidbody::GetFreezeRotation() const
{
    // All three bits 16, 32 and 64 must be set; a body with only one or two of them frozen answers
    // false.
    return (GetConstraints() & 0x70) == 0x70;
}

void Rigidbody::SetFreezeRotation(bool freeze)
{
    // Only the rotation bits change: constraints 0x02 become 0x72 when frozen and 0x02 again when
    // released. Single rotation bits that were set before freezing are not remembered.
    SetConstraints(freeze ? (GetConstraints() | 0x70) : (GetConstraints() & ~0x70));
}

bool Rigidbody::GetDetectCollisions() const
{
    // Without an actor the answer is true, matching a new actor, which is created without the
    // disabling flag.
    return m_Actor == nullptr || !m_Actor->readActorFlag(NX_AF_DISABLE_COLLISION);
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (m_Actor == nullptr)
        return;
    if (detect)
        m_Actor->clearActorFlag(NX_AF_DISABLE_COLLISION);
    else
        m_Actor->raiseActorFlag(NX_AF_DISABLE_COLLISION);
}

bool Rigidbody::GetUseConeFriction() const
{
    return m_Actor == nullptr || !m_Actor->readActorFlag(NX_AF_FORCE_CONE_FRICTION);
}

void Rigidbody::SetUseConeFriction(bool use)
{
    if (m_Actor == nullptr)
        return;
    if (use)
        m_Actor->clearActorFlag(NX_AF_FORCE_CONE_FRICTION);
    else
        m_Actor->raiseActorFlag(NX_AF_FORCE_CONE_FRICTION);
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    // Compared with the applied mode, not the stored one, because PostLoad passes
    // m_CollisionDetection itself and that comparison would never see a change.
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = mode;
    m_AppliedCollisionDetection = mode;
    if (m_Actor == nullptr)
        return;
    // Gathered first, since ReCreate may replace the very shapes the actor's array lists.
    std::vector<Collider*> colliders;
    for (uint32_t i = 0; i < m_Actor->getNbShapes(); ++i)
        if (Collider* c = static_cast<Collider*>(m_Actor->getShapes()[i]->userData))
            colliders.push_back(c);
    for (Collider* c : colliders)
        c->ReCreate();
}

// ------------------------------------------------------------ moves

void Rigidbody::SetPosition(const Vector3f& p)
{
    if (m_Actor == nullptr)
        return;
    if (!m_Actor->readBodyFlag(NX_BF_KINEMATIC))
    {
        // The jump must not be smoothed, or the body would be drawn sliding from its old place to
        // the new one.
        if (m_InterpolationNode != nullptr)
            m_InterpolationNode->skipInterpolation = true;
        m_Actor->setGlobalPosition(ToNx(p));
        return;
    }
    // Placed at once and also given the same spot as its move target, so that an earlier target
    // cannot pull it away in the next step.
    m_Actor->setGlobalPosition(ToNx(p));
    m_Actor->moveGlobalPosition(ToNx(p));
    m_FollowTransform = false;
}

void Rigidbody::SetRotation(const Quaternionf& q)
{
    if (m_Actor == nullptr)
        return;
    if (!m_Actor->readBodyFlag(NX_BF_KINEMATIC))
    {
        if (m_InterpolationNode != nullptr)
            m_InterpolationNode->skipInterpolation = true;
        m_Actor->setGlobalOrientationQuat(ToNx(q));
        return;
    }
    m_Actor->setGlobalOrientationQuat(ToNx(q));
    m_Actor->moveGlobalOrientationQuat(ToNx(q));
    m_FollowTransform = false;
}

void Rigidbody::MovePosition(const Vector3f& p)
{
    if (m_Actor == nullptr)
        return;
    if (m_Actor->readBodyFlag(NX_BF_KINEMATIC))
    {
        // Only the target is set: the kit carries the body there during the next step, so it
        // pushes what it meets. SetPosition jumps instead.
        m_Actor->moveGlobalPosition(ToNx(p));
        m_FollowTransform = false;
    }
    else
        m_Actor->setGlobalPosition(ToNx(p));
}

void Rigidbody::MoveRotation(const Quaternionf& q)
{
    if (m_Actor == nullptr)
        return;
    // Both branches use the matrix form, so the quaternion is converted once.
    const NxMat33 m = NxMat33FromQuat(ToNx(q));
    if (m_Actor->readBodyFlag(NX_BF_KINEMATIC))
    {
        m_Actor->moveGlobalOrientation(m);
        m_FollowTransform = false;
    }
    else
        m_Actor->setGlobalOrientation(m);
}

// Copies the whole transform pose to the actor, as PostLoad needs for an active body. A kinematic
// one gets it as position and target alike and is marked as following its transform.
void Rigidbody::SetActorPoseFromTransform()
{
    Transform* transform = QueryComponent<Transform>();
    if (m_Actor == nullptr || transform == nullptr)
        return;
    const NxMat34 pose = PoseOf(transform->GetPosition(), transform->GetRotation());
    if (m_Actor->readBodyFlag(NX_BF_KINEMATIC))
    {
        m_Actor->setGlobalPose(pose);
        m_Actor->moveGlobalPose(pose);
        m_FollowTransform = true;
    }
    else
        m_Actor->setGlobalPose(pose);
}

// Carries a transform change into the actor, choosing the narrowest kit call that covers the
// flags. Kinematic bodies always get a new target here; dynamic bodies are placed directly.
void Rigidbody::TransformChanged(int flags)
{
    if (m_Actor == nullptr)
        return;
    Transform* transform = QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    const bool kinematic = m_Actor->readBodyFlag(NX_BF_KINEMATIC);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // The manager's own write-back moves awake dynamic bodies: nothing to follow.
    if (manager != nullptr && !manager->GetColliderNotificationsEnabled() && !kinematic && !m_Actor->isSleeping())
        return;
    const bool animated = (flags & 16) != 0;
    // Both low bits together, or any scale change, write the full pose. A lone rotation or
    // position change leaves the other half as the actor has it.
    if ((flags & 3) == 3 || (flags & Transform::kScaleChanged))
    {
        const NxMat34 pose = PoseOf(transform->GetPosition(), transform->GetRotation());
        if (kinematic)
        {
            // An animated move sets the target only, so the body travels there within the step and
            // acts on contacts with a real velocity. Other moves jump first.
            if (!animated)
                m_Actor->setGlobalPose(pose);
            m_Actor->moveGlobalPose(pose);
            m_FollowTransform = true;
        }
        else
            m_Actor->setGlobalPose(pose);
    }
    else if (flags & Transform::kRotationChanged)
    {
        const NxQuat q = ToNx(transform->GetRotation());
        if (kinematic)
        {
            if (!animated)
                m_Actor->setGlobalOrientationQuat(q);
            m_Actor->moveGlobalOrientationQuat(q);
            m_FollowTransform = true;
        }
        else
            m_Actor->setGlobalOrientationQuat(q);
    }
    else if (flags & Transform::kPositionChanged)
    {
        const NxVec3 p = ToNx(transform->GetPosition());
        if (kinematic)
        {
            if (!animated)
                m_Actor->setGlobalPosition(p);
            m_Actor->moveGlobalPosition(p);
            m_FollowTransform = true;
        }
        else
            m_Actor->setGlobalPosition(p);
    }
    else
        return;
    // A dynamic body that was just placed by its transform starts interpolating afresh, as in
    // SetPosition.
    if (!kinematic && m_InterpolationNode != nullptr)
        m_InterpolationNode->skipInterpolation = true;
}

// ------------------------------------------------------------ forces

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    // Kinematic bodies are skipped because forces do not move them. The mode is cast straight to
    // the kit's enum, so callers' numbers have to match it; the last argument wakes a sleeping
    // body.
    if (m_Actor != nullptr && !m_Actor->readBodyFlag(NX_BF_KINEMATIC))
        m_Actor->addForce(ToNx(force), static_cast<NxForceMode>(mode), true);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    if (m_Actor != nullptr && !m_Actor->readBodyFlag(NX_BF_KINEMATIC))
        m_Actor->addLocalForce(ToNx(force), static_cast<NxForceMode>(mode), true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    if (m_Actor != nullptr && !m_Actor->readBodyFlag(NX_BF_KINEMATIC))
        m_Actor->addTorque(ToNx(torque), static_cast<NxForceMode>(mode), true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    if (m_Actor != nullptr && !m_Actor->readBodyFlag(NX_BF_KINEMATIC))
        m_Actor->addLocalTorque(ToNx(torque), static_cast<NxForceMode>(mode), true);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode)
{
    if (m_Actor != nullptr && !m_Actor->readBodyFlag(NX_BF_KINEMATIC))
        m_Actor->addForceAtPos(ToNx(force), ToNx(position), static_cast<NxForceMode>(mode), true);
}

// Gives the nearest point on the shapes' world-aligned boxes, not on the shapes themselves, and
// its squared distance. squaredDistance must not be null. Without an actor the point itself comes
// back with distance 0.
Vector3f Rigidbody::ClosestPointOnBounds(const Vector3f& p, float* squaredDistance) const
{
    if (m_Actor == nullptr)
    {
        *squaredDistance = 0.0f;
        return p;
    }
    // With no boxes to measure, the centre of mass stands for the body.
    if (m_Actor->getNbShapes() == 0)
    {
        const Vector3f centre = FromNx(m_Actor->getCMassGlobalPosition());
        *squaredDistance = SqrMagnitude(centre - p);
        return centre;
    }
    float best = INFINITY;
    Vector3f closest = p;
    for (uint32_t i = 0; i < m_Actor->getNbShapes(); ++i)
    {
        NxBounds3 bounds;
        m_Actor->getShapes()[i]->getWorldBounds(bounds);
        // Clamping each axis gives the nearest point of a box: for x from 0 to 2, p.x 5 becomes 2
        // and p.x 1 stays 1. A point inside is its own answer, at distance 0.
        const Vector3f c(std::max(bounds.min.x, std::min(p.x, bounds.max.x)),
                         std::max(bounds.min.y, std::min(p.y, bounds.max.y)),
                         std::max(bounds.min.z, std::min(p.z, bounds.max.z)));
        const float d = SqrMagnitude(c - p);
        if (d < best)
        {
            best = d;
            closest = c;
        }
    }
    *squaredDistance = best;
    return closest;
}

// Pushes the body away from the blast at the point of its bounds nearest to it. Kinematic bodies
// get through the sums but are turned away by AddForceAtPosition.
void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier,
                                  int mode)
{
    if (m_Actor == nullptr)
        return;
    // A modifier of 2 puts the apparent origin 2 units lower, which tilts the push upwards. The
    // distance for the falloff is still measured from the real position, so d2 is not replaced
    // below.
    const Vector3f lowered = position - Vector3f(0, upwardsModifier, 0);
    float d2 = 0.0f;
    Vector3f closest = ClosestPointOnBounds(position, &d2);
    if (upwardsModifier != 0.0f)
    {
        float ignored = 0.0f;
        closest = ClosestPointOnBounds(lowered, &ignored);
    }
    // Linear from 1 at the centre to 0 at the radius: radius 10 and distance 4 give 0.6, so force
    // 100 acts as 60. Beyond the radius it stays 0, and a radius near 0 means full force at any
    // distance.
    const float falloff = radius > 1e-5f ? 1.0f - std::max(0.0f, std::min(1.0f, std::sqrt(d2) / radius)) : 1.0f;
    Vector3f direction = closest - lowered;
    const float length = Magnitude(direction);
    // When the origin lies inside the bounds the two points coincide and there is no direction to
    // normalise, so the push goes straight up.
    direction = length > 1e-5f ? direction / length : Vector3f(0, 1, 0);
    AddForceAtPosition(direction * force * falloff, closest, mode);
}

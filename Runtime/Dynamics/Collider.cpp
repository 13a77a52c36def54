/*
 * Ties a collider component to a shape in the physics kit. FinalizeCreate takes a shape
 * descriptor, looks for the nearest active Rigidbody on the object or its parents, and puts the
 * shape on that body's dynamic actor or, with no body, on a static actor of its own. That choice
 * later decides how GetRigidbody, UpdateShapePose, OnSupportedMessagesChanged and Cleanup treat
 * the shape. A null m_Shape means that no kit shape exists; setters then change just the fields,
 * which the next creation reads. Messages registered in InitializeClass bring in transform, layer
 * and recreate events.
 */
#include "Runtime/Dynamics/Collider.h"

#include <cmath>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Collider, &Collider::InitializeClass, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Collider)

namespace
{
void OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<Collider*>(receiver)->TransformChanged(data.GetInt());
}

void OnLayersChangedMessage(Object* receiver, int, MessageData&)
{
    static_cast<Collider*>(receiver)->SetLayerGroup();
}

void OnForceRecreateMessage(Object* receiver, int, MessageData&)
{
    static_cast<Collider*>(receiver)->Create(nullptr);
}

// Returns null for a missing, ignored or inactive body alike, so the parent walk simply goes on
// past it.
Rigidbody* ActiveBodyOf(GameObject& go, const Rigidbody* ignore)
{
    Rigidbody* body = go.QueryComponent<Rigidbody>();
    return body != nullptr && body != ignore && body->IsActive() ? body : nullptr;
}
} // namespace

// Copies the upper 3x3 part unchanged, so any scale in m would end up in the pose. The callers
// here pass matrices made from rotation and translation.
NxMat34 ToNxPose(const Matrix4x4f& m)
{
    NxMat34 pose;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            pose.M.m[r][c] = m.Get(r, c);
    pose.t = ToNx(m.GetPosition());
    return pose;
}

void Collider::InitializeClass()
{
    // The first message carries the transform's change flags as an int, which its handler reads
    // with GetInt; the other two take no parameter.
    RegisterMessageCallback(ClassID(Collider), kOnTransformChanged, &OnTransformChangedMessage,
                            MessageIdentifier::kIntParameter);
    RegisterMessageCallback(ClassID(Collider), kOnLayersChanged, &OnLayersChangedMessage, 0);
    RegisterMessageCallback(ClassID(Collider), kForceRecreateCollider, &OnForceRecreateMessage, 0);
}

Collider::Collider(BaseAllocator* allocator, int mode)
    : Component(allocator, mode), m_Shape(nullptr), m_IsTrigger(false), m_Enabled(true)
{
}

Collider::~Collider()
{
    // Inside a destructor a virtual call resolves to this class's own Cleanup, so a derived class
    // has to release its own kit objects in its own destructor.
    Cleanup();
}

PhysicMaterial* Collider::GetMaterial() const
{
    return m_Material;
}

void Collider::SetMaterial(PhysicMaterial* material)
{
    m_Material = material;
    if (m_Shape == nullptr)
        return;
    PhysicMaterial* resolved = m_Material;
    // Index 0 stands in for no material and for a material whose index is negative, the same rule
    // as in FinalizeCreate.
    m_Shape->setMaterial(resolved != nullptr && resolved->GetMaterialIndex() >= 0
                             ? static_cast<NxMaterialIndex>(resolved->GetMaterialIndex())
                             : 0);
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape != nullptr)
    {
        const PhysicsManager* manager = GetPhysicsManagerPtr();
        // Without a manager, triggers count as hit by rays. Raycasting is disabled just for a
        // trigger while the manager's setting is off; turning the trigger off clears both flags.
        const bool raysHitTriggers = manager == nullptr || manager->GetRaycastsHitTriggers();
        m_Shape->setFlag(NX_TRIGGER_ENABLE, trigger);
        m_Shape->setFlag(NX_SF_DISABLE_RAYCASTING, trigger && !raysHitTriggers);
    }
    UpdateAttachedRigidbodyMass();
}

Rigidbody* Collider::GetRigidbody() const
{
    // The check guards the cast below: a dynamic actor's userData is read as a Rigidbody, but
    // FinalizeCreate stores the Collider itself in a static actor's userData.
    if (m_Shape == nullptr || !m_Shape->getActor().isDynamic())
        return nullptr;
    return static_cast<Rigidbody*>(m_Shape->getActor().userData);
}

// Searches the object itself first and then each parent upwards, so the nearest active body wins.
// Null means that the collider belongs on a static actor.
Rigidbody* Collider::FindNewAttachedRigidbody(const Rigidbody* ignore)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    if (Rigidbody* own = ActiveBodyOf(*go, ignore))
        return own;
    Transform* transform = QueryComponent<Transform>();
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
        if (GameObject* up = parent->GetGameObjectPtr())
            if (Rigidbody* body = ActiveBodyOf(*up, ignore))
                return body;
    return nullptr;
}

void Collider::UpdateAttachedRigidbodyMass()
{
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassDistribution();
}

void Collider::SetLayerGroup()
{
    // The mask keeps the group in 0 to 31; layer 33 would give group 1.
    if (m_Shape != nullptr && GetGameObjectPtr() != nullptr)
        m_Shape->setGroup(static_cast<NxCollisionGroup>(GetGameObject().GetLayer() & 31));
}

bool Collider::GetCenteredRelativePose(const Transform& own, const Transform& body, const Vector3f& centre,
                                       Matrix4x4f& pose)
{
    Matrix4x4f shape;
    // Takes position and rotation without a scale, since a kit pose cannot carry one.
    shape.SetTR(own.TransformPoint(centre), own.GetRotation());
    return PoseInBody(body, shape, pose);
}

// Expresses a world pose in the body's space. With an unrotated body at (10, 0, 0), a shape at
// (12, 1, 0) gets the local position (2, 1, 0). On false, pose already holds the bad values and
// must not be used.
bool Collider::PoseInBody(const Transform& body, const Matrix4x4f& world, Matrix4x4f& pose)
{
    const Matrix4x4f toBody = body.GetWorldToLocalTRMatrix();
    MultiplyMatrices4x4(&toBody, &world, &pose);
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(pose[i]))
        {
            ErrorStringObject("Invalid parameter because it was infinity or nan.", this);
            return false;
        }
    return true;
}

bool Collider::GetRelativePose(const Transform& own, const Transform& body, Matrix4x4f& pose)
{
    // A collider on the body's own object needs no arithmetic, which keeps its pose exactly the
    // identity.
    if (&own == &body)
    {
        pose.SetIdentity();
        return true;
    }
    return GetCenteredRelativePose(own, body, Vector3f(0, 0, 0), pose);
}

NxMat34 Collider::StaticPose(const Vector3f& centre) const
{
    const Transform& transform = *QueryComponent<Transform>();
    Matrix4x4f m;
    m.SetTR(transform.TransformPoint(centre), transform.GetRotation());
    return ToNxPose(m);
}

// Expects a descriptor already filled with the shape's geometry. On an early exit m_Shape is left
// as it was, so callers must check it and not assume success.
void Collider::FinalizeCreate(NxShapeDesc& desc, bool setMaterial, const Rigidbody* ignore)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    NxScene* scene = GetPhysicsScene();
    if (GetPhysicsSDKIfKit() == nullptr || scene == nullptr || GetGameObjectPtr() == nullptr)
        return;
    if (m_IsTrigger)
    {
        // The same flag rule as in SetIsTrigger, written to the descriptor because there is no
        // shape to set flags on yet.
        desc.shapeFlags |= NX_TRIGGER_ENABLE;
        if (manager != nullptr && !manager->GetRaycastsHitTriggers())
            desc.shapeFlags |= NX_SF_DISABLE_RAYCASTING;
    }
    Rigidbody* body = FindNewAttachedRigidbody(ignore);
    // Lets code that holds just the kit shape find its way back to this collider.
    desc.userData = this;
    if (setMaterial)
    {
        PhysicMaterial* material = m_Material;
        desc.materialIndex = material != nullptr && material->GetMaterialIndex() >= 0
                                 ? static_cast<NxMaterialIndex>(material->GetMaterialIndex())
                                 : 0;
    }
    desc.group = static_cast<NxCollisionGroup>(GetGameObject().GetLayer() & 31);
    if (!desc.isValid())
    {
        ErrorStringObject(
            "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.", this);
        return;
    }
    if (body != nullptr)
    {
        NxCCDSkeleton* skeleton = nullptr;
        // Mode 0 does without a skeleton, any other mode gets one, and mode 2 also sets the
        // dynamic-against-dynamic flag.
        if (body->GetCollisionDetectionMode() != 0)
        {
            skeleton = CreateCCDSkeleton(0.5f);
            desc.ccdSkeleton = skeleton;
            if (body->GetCollisionDetectionMode() == 2)
                desc.shapeFlags |= NX_SF_DYNAMIC_DYNAMIC_CCD;
        }
        // The shape needs an actor to live on, so the body is asked to create its own before
        // GetActor is read.
        body->Create(true);
        if (body->GetActor() == nullptr)
        {
            // No shape has taken the skeleton yet, so this exit has to release it.
            if (skeleton != nullptr)
                GetPhysicsSDKIfKit()->releaseCCDSkeleton(*skeleton);
            ErrorStringObject("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?", this);
            return;
        }
        Matrix4x4f pose;
        if (!GetRelativePose(*QueryComponent<Transform>(), *body->QueryComponent<Transform>(), pose))
        {
            if (skeleton != nullptr)
                GetPhysicsSDKIfKit()->releaseCCDSkeleton(*skeleton);
            return;
        }
        desc.localPose = ToNxPose(pose);
        m_Shape = body->GetActor()->createShape(desc);
        if (m_Shape == nullptr)
            return;
        // Triggers, ray colliders and wheels carry no mass.
        if (m_IsTrigger || GetClassID() == ClassID(RaycastCollider) || GetClassID() == ClassID(WheelCollider))
            return;
        // A density of 0 together with the present mass keeps the total mass and recomputes its
        // distribution over the shapes.
        if (body->GetAutomaticMassDistribution())
            body->GetActor()->updateMassFromShapes(0.0f, body->GetActor()->getMass());
        return;
    }
    NxActorDesc actor;
    // The actor has no body descriptor, which makes it static in the kit.
    actor.shapes.push_back(&desc);
    actor.userData = this;
    actor.globalPose = StaticPose(Vector3f(0, 0, 0));
    // The shape's own pose is the static actor's: its local pose stays the identity.
    desc.localPose = NxMat34();
    NxActor* created = scene->createActor(actor);
    if (created == nullptr)
    {
        ErrorStringObject("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?", this);
        return;
    }
    // One descriptor was pushed above, so the new actor's only shape is at index 0.
    m_Shape = created->getShapes()[0];
    UpdateStaticPose();
    // Has to follow the assignment of m_Shape, because the call does nothing while that is null.
    OnSupportedMessagesChanged(GetGameObject().GetSupportedMessages());
}

void Collider::UpdateShapePose(int flags, bool shapeHasMass)
{
    if (m_Shape == nullptr)
        return;
    if (Rigidbody* body = GetRigidbody())
    {
        Matrix4x4f pose;
        if (GetRelativePose(*QueryComponent<Transform>(), *body->QueryComponent<Transform>(), pose))
        {
            m_Shape->setLocalPose(ToNxPose(pose));
            // A body on the same object keeps the shape's relative pose when the two move
            // together, so its mass is recomputed just for a changed centre or scale. For a body
            // on another object the offset may have changed, so it is recomputed for any flags.
            if (shapeHasMass && (body->GetGameObjectPtr() != GetGameObjectPtr() || (flags & kCenterChanged) ||
                                 (flags & Transform::kScaleChanged)))
                body->UpdateMassDistribution();
        }
    }
    else
        UpdateStaticPose();
    if (flags & Transform::kScaleChanged)
        ScaleChanged();
}

void Collider::UpdateStaticPose()
{
    if (m_Shape != nullptr)
        m_Shape->setGlobalPose(StaticPose(Vector3f(0, 0, 0)));
}

// Releases the shape from a body's shared actor, or the whole static actor when the collider owns
// it. Safe to call twice, since the second call finds m_Shape null.
void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    NxShape* shape = m_Shape;
    // Cleared before the releases, so that anything reached through UpdateMassDistribution no
    // longer finds a shape here.
    m_Shape = nullptr;
    // Read now because the shape is gone after the release. The skeleton itself is released last,
    // when no shape uses it.
    NxCCDSkeleton* skeleton = shape->getCCDSkeleton();
    NxActor& actor = shape->getActor();
    if (actor.isDynamic())
    {
        actor.releaseShape(*shape);
        if (Rigidbody* body = static_cast<Rigidbody*>(actor.userData))
            body->UpdateMassDistribution();
    }
    else
        actor.getScene().releaseActor(actor);
    if (skeleton != nullptr && GetPhysicsSDKIfKit() != nullptr)
        GetPhysicsSDKIfKit()->releaseCCDSkeleton(*skeleton);
}

void Collider::ReCreate()
{
    // A collider without a shape stays without one; CreateIfNeeded is the call that makes a first
    // shape.
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

void Collider::CreateIfNeeded()
{
    if (m_Shape == nullptr && IsActive() && m_Enabled)
        Create(nullptr);
}

void Collider::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (!IsActive() || !m_Enabled)
    {
        Cleanup();
        return;
    }
    if (m_Shape != nullptr)
    {
        // Passing the fields through their own setters pushes the loaded values to a shape that
        // already exists. CreateIfNeeded then has work to do just when there is none.
        SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    CreateIfNeeded();
}

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    // Set before CreateIfNeeded, which reads it: enabling builds a shape if the object is active,
    // disabling stops after the Cleanup.
    m_Enabled = enabled;
    Cleanup();
    CreateIfNeeded();
}

void Collider::Deactivate(int mode)
{
    Super::Deactivate(mode);
    Cleanup();
}

void Collider::OnSupportedMessagesChanged(int mask)
{
    // Limited to static actors, which belong to this collider alone; a dynamic actor is shared
    // with its body and perhaps other colliders.
    if (m_Shape != nullptr && !m_Shape->getActor().isDynamic())
        m_Shape->getActor().setGroup(static_cast<NxActorGroup>(ActorGroupForSupportedMessages(mask)));
}

void Collider::TransformChanged(int flags)
{
    // Plain movement is ignored here and just parenting changes matter. If the object moves from
    // under body A to under body B, the shape still reports A while the search finds B, so it is
    // rebuilt.
    if (m_Shape == nullptr || (flags & Transform::kParentingChanged) == 0)
        return;
    // A new parent may bring another body.
    if (GetRigidbody() != FindNewAttachedRigidbody(nullptr))
        ReCreate();
}

AABB Collider::GetBounds()
{
    if (m_Shape != nullptr)
    {
        NxBounds3 b;
        m_Shape->getWorldBounds(b);
        const Vector3f low = FromNx(b.min), high = FromNx(b.max);
        // AABB takes a centre and half sizes: a box from (1, 0, 0) to (3, 4, 2) gives centre (2,
        // 2, 1) and half size (1, 2, 1).
        return AABB((low + high) * 0.5f, (high - low) * 0.5f);
    }
    const Transform* transform = QueryComponent<Transform>();
    // Without a shape the result is a zero-size box at the transform's position, or at the origin
    // if there is no transform.
    return AABB(transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

// Writes squaredDistance on both paths, so the pointer must not be null.
Vector3f Collider::ClosestPointOnBounds(const Vector3f& p, float* squaredDistance)
{
    if (m_Shape == nullptr)
    {
        const Transform* transform = QueryComponent<Transform>();
        const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
        *squaredDistance = SqrMagnitude(position - p);
        return position;
    }
    const AABB bounds = GetBounds();
    const Vector3f low = bounds.GetMin(), high = bounds.GetMax();
    // Clamps each axis separately, so a point inside the box returns itself with distance 0. For a
    // box from (0, 0, 0) to (2, 2, 2), p = (5, 1, 1) gives (2, 1, 1) and a squared distance of 9.
    const Vector3f c(std::max(low.x, std::min(p.x, high.x)), std::max(low.y, std::min(p.y, high.y)),
                     std::max(low.z, std::min(p.z, high.z)));
    *squaredDistance = SqrMagnitude(c - p);
    return c;
}

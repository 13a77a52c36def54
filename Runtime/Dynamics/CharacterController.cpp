/*
 * Drives a kit capsule controller for each live component and keeps it and the component's
 * Transform in step. A shared manager must be made first; Create then builds the kit controller,
 * links it into a global list and takes over its shape. Move sweeps the capsule, gathers hits in a
 * per-depth list through one shared hit report, delivers them as messages once the sweep is over,
 * then writes the position back. SimpleMove adds gravity on top of Move, and UpdateControllers
 * copies the kit's filtered positions to the transforms of the listed components.
 */
#include "Runtime/Dynamics/CharacterController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/ShapeColliders.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"

IMPLEMENT_CLASS(CharacterController, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(CharacterController)

namespace
{
// Floor for the capsule's radius and cylinder height, so that the kit is handed sizes above zero
// even for a zero scale or a NaN setting.
const float kMinSize = 1e-5f;

float DegToRad(float degrees)
{
    return degrees / 360.0f * 2.0f * 3.1415927f;
}

// The kit manager's allocations go to the C library.
class ControllerManagerAllocator final : public NxUserAllocator
{
public:
    void* mallocDEBUG(size_t size, const char*, int) override { return std::malloc(size); }
    void* mallocDEBUG(size_t size, const char*, int, const char*, int) override { return std::malloc(size); }
    void* malloc(size_t size) override { return std::malloc(size); }
    void* malloc(size_t size, int) override { return std::malloc(size); }
    void* realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void free(void* memory) override { std::free(memory); }
};

// The manager is given the address of this allocator, so both live in one heap object and the
// allocator goes only after the manager has been released.
struct ControllerManagerHolder
{
    ControllerManagerAllocator allocator;
    NxControllerManager* manager = nullptr;
};

// Null until CreateControllerManager and again after DestroyControllerManager; Create builds
// nothing while it is null.
ControllerManagerHolder* gHolder = nullptr;
// Holds the components that have a kit controller: Create links the node and Cleanup unlinks it.
IntrusiveList gControllers;

// Each move fills a list of its own: a move from a hit handler must not
// touch the list being delivered. The lists are kept for reuse; a deque
// keeps the outer lists in place while a nested move adds its own.
std::deque<std::vector<ControllerHitRecord>> gHitLists;
// Number of Move calls now on the stack. The innermost one owns gHitLists[gMoveDepth - 1]: an
// outer move fills list 0 at depth 1, and a move made from its hit handler fills list 1 at depth
// 2.
size_t gMoveDepth = 0;

// One instance serves every controller; the component is found through the userData that Create
// sets. It only records, since the kit is still in the middle of its sweep here, and Move sends
// the messages afterwards.
class ControllerHitReport final : public NxUserControllerHitReport
{
public:
    NxControllerAction onShapeHit(const NxControllerShapeHit& hit) override
    {
        CharacterController* controller = static_cast<CharacterController*>(hit.controller->userData);
        GameObject* go = controller != nullptr ? controller->GetGameObjectPtr() : nullptr;
        if (go == nullptr || gMoveDepth == 0)
            return NX_ACTION_NONE;
        // Objects that would not handle the message cost no record and no argument object later.
        if (!go->WillHandleMessage(kOnControllerColliderHit))
            return NX_ACTION_NONE;
        ControllerHitRecord record;
        record.collider = hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr;
        record.point = Vector3f(static_cast<float>(hit.worldPos.x), static_cast<float>(hit.worldPos.y),
                                static_cast<float>(hit.worldPos.z));
        record.normal = FromNx(hit.worldNormal);
        record.moveDirection = FromNx(hit.dir);
        record.moveLength = hit.length;
        gHitLists[gMoveDepth - 1].push_back(record);
        return NX_ACTION_NONE;
    }
    NxControllerAction onControllerHit(const NxControllersHit&) override { return NX_ACTION_NONE; }
};

ControllerHitReport gHitReport;

NxExtendedVec3 Widen(const Vector3f& v)
{
    return NxExtendedVec3(v.x, v.y, v.z);
}

// A value for the kit that is finite and not below zero.
float KitNonNegative(float v)
{
    return std::isfinite(v) && v > 0 ? v : 0.0f;
}
}

CharacterController::CharacterController(BaseAllocator* allocator, int mode)
    : Collider(allocator, mode)
    , m_Controller(nullptr)
    , m_MinMoveDistance(0.0f)
    , m_SkinWidth(0.08f)
    , m_SlopeLimit(45.0f)
    , m_StepOffset(0.3f)
    , m_Height(2.0f)
    , m_Radius(0.3f)
    , m_Center(0, 0, 0)
    , m_DetectCollisions(true)
    , m_VerticalSpeed(0.0f)
    , m_Velocity(0, 0, 0)
    , m_LastGroundSpeed(0, 0, 0)
    , m_CollisionFlags(0)
    , m_ListNode(this)
{
}

CharacterController::~CharacterController()
{
    Cleanup();
}

// Restores the same setting values as the constructor. Run-time state such as the vertical speed,
// the velocity and the collision flags is left alone.
void CharacterController::Reset()
{
    Super::Reset();
    m_MinMoveDistance = 0.0f;
    m_SkinWidth = 0.08f;
    m_SlopeLimit = 45.0f;
    m_StepOffset = 0.3f;
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_Center = Vector3f(0, 0, 0);
}

void CharacterController::ResetToContentDefaults()
{
    Super::ResetToContentDefaults();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && GetColliderFitBounds(GetGameObject(), bounds))
    {
        const Vector3f& c = bounds.GetCenter();
        // Both sizes are measured from the local origin to the far side of the bounds, not from
        // the bounds' own centre. Bounds with centre (0, 0.5, 0) and extent (0.5, 1, 0.5) give
        // radius 0.5 and height (0.5 + 1) * 2 = 3.
        const Vector3f& e = bounds.GetExtent();
        SetRadius(std::max(c.x + e.x, c.z + e.z));
        SetHeight((c.y + e.y) * 2.0f);
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(2.0f);
    }
}

// The component's height spans the whole capsule, while the kit wants only the cylinder between
// the two caps. Defaults at scale 1 give radius 0.3 and height 2 - 0.6 = 1.4; a scale of (2, 1, 1)
// gives radius 0.6 and height 0.8. When the caps use up the full height, as with radius 1.5 and
// height 2, the cylinder falls to kMinSize.
void CharacterController::GetKitCapsuleSize(float& radius, float& height) const
{
    const Transform* transform = QueryComponent<Transform>();
    const Vector3f s = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    const float r = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    // NaN goes to the smallest size too.
    radius = r > kMinSize ? r : kMinSize;
    const float h = std::fabs(m_Height * s.y);
    const float full = h > kMinSize ? h : kMinSize;
    const float cylinder = full - 2.0f * r;
    height = cylinder > kMinSize ? cylinder : kMinSize;
}

// Needs a Transform on the object; unlike GetKitCapsuleSize it has no fallback.
Vector3f CharacterController::WorldCenter() const
{
    return QueryComponent<Transform>()->TransformPoint(m_Center);
}

// Also serves as the rebuild: an existing kit controller is released first and the new one starts
// from the current settings. If the kit returns none, the component stays without a controller,
// and the other methods treat that as nothing to do.
void CharacterController::Create(const Rigidbody*)
{
    if (gHolder == nullptr || GetPhysicsScene() == nullptr)
        return;
    NxCapsuleControllerDesc desc;
    // The kit takes the limit as a cosine: 45 degrees becomes about 0.707 and 60 becomes 0.5.
    // Angles between 90 and 180 have a negative cosine and go to 0, as does NaN, which fails the
    // comparison.
    const float cosine = std::cos(DegToRad(m_SlopeLimit));
    desc.slopeLimit = cosine > 0 ? cosine : 0.0f;
    desc.skinWidth = KitNonNegative(m_SkinWidth);
    desc.stepOffset = KitNonNegative(m_StepOffset);
    GetKitCapsuleSize(desc.radius, desc.height);
    desc.callback = &gHitReport;
    desc.interactionFlag = NXIF_INTERACTION_USE_FILTER;
    desc.userData = this;
    desc.position = Widen(WorldCenter());
    if (m_Controller != nullptr)
        Cleanup();
    m_Controller = static_cast<NxCapsuleController*>(gHolder->manager->createController(GetPhysicsScene(), desc));
    if (m_Controller == nullptr)
        return;
    NxActor* actor = m_Controller->getActor();
    m_Shape = actor->getShapes()[0];
    m_Shape->userData = this;
    // The layer doubles as the collision group, which is what the mask passed by Move is tested
    // against.
    m_Shape->setGroup(static_cast<NxCollisionGroup>(GetGameObject().GetLayer()));
    // A new kit controller knows nothing of an earlier SetDetectCollisions, so the flag is applied
    // again after each rebuild.
    m_Controller->setCollision(m_DetectCollisions);
    gControllers.PushBack(m_ListNode);
}

// Safe to call repeatedly, since a null m_Controller returns at once. The fields and the list node
// are cleared before the release, so the component no longer refers to the kit controller or its
// shape while these are being destroyed.
void CharacterController::Cleanup()
{
    if (m_Controller == nullptr)
        return;
    NxCapsuleController* controller = m_Controller;
    m_Controller = nullptr;
    m_ListNode.RemoveFromList();
    m_Shape = nullptr;
    if (gHolder != nullptr)
        gHolder->manager->releaseController(*controller);
}

void CharacterController::PostLoad(int mode)
{
    if (IsActive())
        Create(nullptr);
    Super::PostLoad(mode);
}

void CharacterController::ScaleChanged()
{
    if (m_Controller == nullptr)
        return;
    float radius, height;
    GetKitCapsuleSize(radius, height);
    m_Controller->setRadius(radius);
    m_Controller->setHeight(height);
}

void CharacterController::TransformChanged(int flags)
{
    Super::TransformChanged(flags);
    if (m_Controller == nullptr)
        return;
    if (flags & Transform::kScaleChanged)
        ScaleChanged();
    if (flags & Transform::kPositionChanged)
    {
        // A position set from outside is a teleport: the capsule jumps without a sweep, and the
        // fall speed gathered so far is dropped. Move and UpdateControllers avoid this path when
        // they write the position themselves.
        m_Controller->setPosition(Widen(WorldCenter()));
        m_VerticalSpeed = 0.0f;
    }
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    ScaleChanged();
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    ScaleChanged();
}

// The limit reaches the kit through the descriptor, so a live controller is rebuilt; a component
// without one just keeps the value for its next Create.
void CharacterController::SetSlopeLimit(float degrees)
{
    m_SlopeLimit = degrees;
    if (m_Controller != nullptr)
        Create(nullptr);
}

void CharacterController::SetStepOffset(float offset)
{
    m_StepOffset = offset;
    if (m_Controller != nullptr)
        m_Controller->setStepOffset(KitNonNegative(offset));
}

void CharacterController::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // Rebuilding places the capsule at the new WorldCenter.
    if (m_Controller != nullptr)
        Create(nullptr);
}

void CharacterController::SetDetectCollisions(bool detect)
{
    m_DetectCollisions = detect;
    if (m_Controller != nullptr)
        m_Controller->setCollision(detect);
}

// Inverse of WorldCenter. With centre (0, 1, 0), no rotation and scale 1, a kit position of (5, 1,
// 0) puts the transform at (5, 0, 0).
void CharacterController::PlaceTransformAt(const NxExtendedVec3& position, bool notify)
{
    Transform& transform = *QueryComponent<Transform>();
    const Vector3f at(static_cast<float>(position.x), static_cast<float>(position.y), static_cast<float>(position.z));
    // The capsule's centre lands on the kit position; the centre offset keeps its world offset.
    const Vector3f world = at - (transform.TransformPoint(m_Center) - transform.GetPosition());
    if (notify)
        transform.SetPosition(world);
    else
        transform.SetPositionWithoutNotification(world);
}

// Returns the kit's collision flags, or 0 without a kit controller. Hit handlers run inside this
// call and may move, rebuild or release this controller, so m_Controller has to be read again
// after the delivery loop.
int CharacterController::Move(const Vector3f& displacement)
{
    if (m_Controller == nullptr)
        return 0;
    const NxExtendedVec3 before = m_Controller->getDebugPosition();
    m_Controller->reportSceneChanged();
    // One bit per collision group. A layer beyond the matrix, or a missing physics manager, leaves
    // all bits set and so collides with every group.
    uint32_t mask = 0xFFFFFFFFu;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
    {
        const std::vector<uint32_t>& matrix = manager->GetLayerCollisionMatrix();
        const unsigned layer = GetGameObject().GetLayer();
        if (layer < matrix.size())
            mask = matrix[layer];
    }
    // This move's own list, from the pool.
    if (gHitLists.size() <= gMoveDepth)
        gHitLists.resize(gMoveDepth + 1);
    // This reference stays valid when a nested move grows the deque, because adding at the end of
    // a deque does not move its existing elements.
    std::vector<ControllerHitRecord>& hits = gHitLists[gMoveDepth];
    hits.clear();
    ++gMoveDepth;
    uint32_t flags = 0;
    m_Controller->move(ToNx(displacement), mask, m_MinMoveDistance, flags, 1.0f);

    // Hits are delivered while immediate destruction is refused; the state
    // the caller had (a trigger or collision dispatch) comes back after.
    const bool forbidden = Object::IsDestroyImmediateForbidden();
    Object::SetDestroyImmediateForbidden(true);
    const int selfID = GetInstanceID();
    for (size_t i = 0; i < hits.size(); ++i)
    {
        const ControllerHitRecord record = hits[i];
        if (Object::FindInstanceInMemory(selfID) == nullptr)
            break;
        void* argument = MakeControllerColliderHit(*this, record);
        if (argument == nullptr)
            continue;
        MessageData data;
        data.SetPointer(argument, MessageIdentifier::kControllerColliderHitParameter);
        SendMessageToGameObject(kOnControllerColliderHit, data);
    }
    hits.clear();
    --gMoveDepth;
    Object::SetDestroyImmediateForbidden(forbidden);

    m_CollisionFlags = static_cast<int>(flags);
    // Landing ends the fall; otherwise SimpleMove would keep adding gravity while the character
    // stands. An upward speed is kept.
    if ((flags & kCollidedBelow) && m_VerticalSpeed < 0)
        m_VerticalSpeed = 0;
    // A handler may have released the kit controller: then the flags are all.
    if (m_Controller == nullptr)
        return m_CollisionFlags;
    const NxExtendedVec3 after = m_Controller->getDebugPosition();
    const float inverse = GetTimeManager().GetInvDeltaTime();
    // The subtraction is done in the kit's wider type before narrowing, so small steps far from
    // the origin are not rounded away. Moves made by hit handlers count too, as the end position
    // is read after them.
    m_Velocity = Vector3f(static_cast<float>(after.x - before.x), static_cast<float>(after.y - before.y),
                          static_cast<float>(after.z - before.z)) *
                 inverse;
    // Written without notification, since TransformChanged would push the position back into the
    // kit and clear the vertical speed.
    PlaceTransformAt(after, false);
    return m_CollisionFlags;
}

bool CharacterController::SimpleMove(const Vector3f& speed)
{
    const float dt = GetTimeManager().GetDeltaTime();
    const Vector3f gravity = GetPhysicsManagerPtr() != nullptr ? GetPhysicsManager().GetGravity() : Vector3f(0, 0, 0);
    m_VerticalSpeed += dt * gravity.y;
    Vector3f motion;
    if (IsGrounded())
    {
        motion = Vector3f(speed.x, m_VerticalSpeed, speed.z);
        m_LastGroundSpeed = motion;
    }
    else
        motion = Vector3f(m_LastGroundSpeed.x, m_VerticalSpeed, m_LastGroundSpeed.z);
    Move(motion * dt);
    return IsGrounded();
}

void CharacterController::CreateControllerManager()
{
    if (gHolder != nullptr)
        return;
    gHolder = new ControllerManagerHolder;
    gHolder->manager = NxCreateControllerManager(&gHolder->allocator);
}

void CharacterController::DestroyControllerManager()
{
    if (gHolder == nullptr)
        return;
    // Controllers still alive forget their kit controllers first.
    while (!gControllers.empty())
        static_cast<ListNode<CharacterController>*>(gControllers.First())->GetData()->Cleanup();
    NxReleaseControllerManager(gHolder->manager);
    delete gHolder;
    gHolder = nullptr;
    std::deque<std::vector<ControllerHitRecord>>().swap(gHitLists);
}

NxControllerManager* CharacterController::GetControllerManager()
{
    return gHolder != nullptr ? gHolder->manager : nullptr;
}

size_t CharacterController::GetControllerCount()
{
    size_t count = 0;
    for (IntrusiveListNode* n = gControllers.First(); n != gControllers.End(); n = n->GetNext())
        ++count;
    return count;
}

void CharacterController::UpdateControllers()
{
    if (gHolder == nullptr)
        return;
    MessageHandler& handler = GetMessageHandler();
    // The SetPosition calls below do notify, so other components follow, but controllers must not
    // hear it: TransformChanged would feed the filtered position back to the kit and reset the
    // vertical speed. The switch covers the whole class and has to be turned on again at the end.
    handler.SetClassReceivesMessage(ClassID(CharacterController), kOnTransformChanged.messageID, false);
    gHolder->manager->updateControllers();
    for (IntrusiveListNode* n = gControllers.First(); n != gControllers.End(); n = n->GetNext())
    {
        CharacterController* controller = static_cast<ListNode<CharacterController>*>(n)->GetData();
        controller->PlaceTransformAt(controller->m_Controller->getFilteredPosition(), true);
    }
    handler.SetClassReceivesMessage(ClassID(CharacterController), kOnTransformChanged.messageID, true);
}

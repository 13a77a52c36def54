// The kit's capsule controllers over Bullet's convex sweeps: positions kept
// in doubles, every sweep against the scene's world from the capsule's
// present place, the three passes of PhysicsControllers.h.
#include "Platform/Physics/BulletKitParts.h"
#include "Platform/Physics/PhysicsControllers.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
// Sweeps of the side and down passes before what is left is dropped.
const int kSideSweeps = 4;
// Each sweep starts this far back along its motion, so that a capsule
// resting on a surface meets it at once.
const float kBackOff = 1e-3f;

bool Finite(double v)
{
    return std::isfinite(v);
}

// Narrows to the floats used here for Bullet; the doubles in m_Position remain the reference that
// Advance() adds to.
btVector3 Bt(const NxExtendedVec3& v)
{
    return btVector3(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

class KitControllerManager;

// The closest shape a capsule sweep meets that the move may touch.
struct ControllerSweep final : btCollisionWorld::ConvexResultCallback
{
    // The controller's own body, left out so that the capsule is not stopped by the actor it
    // moves.
    const btCollisionObject* self = nullptr;
    // Bit g admits shapes of group g: 0x5 lets the sweep meet groups 0 and 2 only.
    uint32_t activeGroups = 0;
    btVector3 motion;
    btVector3 normal;
    btVector3 point;
    NxShape* shape = nullptr;

    // Takes the place of Bullet's own group and mask test, so those filters play no part; shapes
    // are chosen in addSingleResult().
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return static_cast<const btCollisionObject*>(proxy->m_clientObject) != self;
    }

    // A rejected hit leaves m_closestHitFraction as it is, so a trigger or an inactive group does
    // not hide a solid shape farther along.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        NxActor* actor = kitparts::ActorOfObject(*result.m_hitCollisionObject);
        if (actor == nullptr || actor->readActorFlag(NX_AF_DISABLE_COLLISION))
            return 1.0f;
        // For a body of several shapes the child's index comes in m_triangleIndex; without shape
        // info the first shape is meant.
        const int index = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : 0;
        NxShape* hit = kitparts::ChildShape(*actor, index);
        if (hit == nullptr)
            return 1.0f;
        // The group is tested against 32 before the shift, which is undefined for 32 or more on a
        // 32-bit value.
        if ((hit->getFlags() & NX_TRIGGER_ENABLE) != 0 || hit->getGroup() >= 32 ||
            ((activeGroups >> hit->getGroup()) & 1u) == 0)
            return 1.0f;
        btVector3 n = normalInWorldSpace ? result.m_hitNormalLocal
                                         : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                               result.m_hitNormalLocal;
        // A normal of almost no length has no usable direction and cannot be normalized.
        if (n.length2() < 1e-12f)
            return 1.0f;
        n.normalize();
        // Towards the capsule: the side the motion comes from.
        if (n.dot(motion) > 0)
            n = -n;
        // Touching a surface the motion runs along or leaves: no hit.
        if (n.dot(motion) > -1e-6f * motion.length())
            return 1.0f;
        // Hits need not arrive in order of distance, so only a nearer one replaces what is kept.
        if (result.m_hitFraction < m_closestHitFraction)
        {
            m_closestHitFraction = result.m_hitFraction;
            normal = n;
            // For convex sweeps Bullet gives this point in world space despite the field's name.
            point = result.m_hitPointLocal;
            shape = hit;
        }
        return result.m_hitFraction;
    }
};

// A capsule moved by sweeps instead of forces. move() runs the passes, which shift m_Position;
// m_Filtered then follows it by the sharpness, and the actor is sent to m_Filtered. The controller
// owns its swept shape and releases its actor when destroyed.
class KitCapsuleController final : public NxCapsuleController
{
public:
    KitCapsuleController(KitControllerManager& manager, NxScene& scene, const NxCapsuleControllerDesc& desc,
                         NxActor& actor);
    ~KitCapsuleController() override;

    void move(const NxVec3& displacement, uint32_t activeGroups, float minDistance, uint32_t& collisionFlags,
              float sharpness) override;
    bool setPosition(const NxExtendedVec3& position) override;
    // The smoothed place, the one the actor is sent to; getDebugPosition() gives the place the
    // sweeps have reached.
    const NxExtendedVec3& getPosition() const override { return m_Filtered; }
    const NxExtendedVec3& getFilteredPosition() const override { return m_Filtered; }
    const NxExtendedVec3& getDebugPosition() const override { return m_Position; }
    NxActor* getActor() const override { return &m_Actor; }
    void setStepOffset(float offset) override
    {
        if (std::isfinite(offset) && offset >= 0)
            m_StepOffset = offset;
    }
    float getStepOffset() const override { return m_StepOffset; }
    void setCollision(bool enabled) override;
    void setInteraction(NxCCTInteractionFlag flag) override { m_Interaction = flag; }
    NxCCTInteractionFlag getInteraction() const override { return m_Interaction; }
    NxControllerType getType() const override { return NX_CONTROLLER_CAPSULE; }
    void reportSceneChanged() override {}
    uint32_t getSweepCount() const override { return m_SweepCount; }
    bool setRadius(float radius) override;
    float getRadius() const override { return m_Radius; }
    bool setHeight(float height) override;
    float getHeight() const override { return m_Height; }
    void setClimbingMode(NxCapsuleClimbingMode mode) override { m_Climbing = mode; }

    void MoveActor();
    NxScene& m_Scene;

private:
    struct Hit
    {
        NxShape* shape;
        btVector3 point;
        btVector3 normal;
    };
    // The capsule's sweep from its present place along motion; the fraction
    // it may travel (1: free) and what stopped it.
    bool Sweep(const btVector3& motion, float& fraction, Hit& hit);
    void Advance(const btVector3& motion, float fraction);
    // The three passes; true when something was touched. tooHigh: the down
    // pass met an edge higher than the step offset above the feet.
    bool RunPasses(const NxVec3& d, float minimum, float stepOffset, uint32_t& flags, bool& tooHigh);
    void Record(const Hit& hit);
    // Whether just past a contact, away from the capsule, lies ground flat
    // enough to stand on (the top of a step, not more of a steep slope).
    bool WalkableBeyond(const Hit& hit) const;
    void RebuildShape();

    KitControllerManager& m_Manager;
    NxActor& m_Actor;
    // The capsule's centre as the sweeps leave it. The next sweep starts here, never from the
    // smoothed place.
    NxExtendedVec3 m_Position;
    NxExtendedVec3 m_Filtered;
    float m_Radius;
    float m_Height;
    // Compared with the y of a unit normal, so it is the cosine of the steepest slope that can be
    // stood on: 0.707 allows about 45 degrees.
    float m_SlopeLimit;
    float m_SkinWidth;
    float m_StepOffset;
    bool m_Collision = true;
    NxCCTInteractionFlag m_Interaction;
    NxCapsuleClimbingMode m_Climbing;
    NxUserControllerHitReport* m_Callback;
    // Set by move() before its passes and read by Sweep().
    uint32_t m_ActiveGroups = 0xFFFFFFFFu;
    // Sweeps since the last move() began, those of a discarded first try included.
    uint32_t m_SweepCount = 0;
    // Owned here and used only for sweeps; the actor has its own shape, which must be resized
    // along with it.
    btCapsuleShape* m_Shape = nullptr;
    // This move's touched shapes in order of first contact; kept for reuse.
    std::vector<Hit> m_Hits;
};

// Creates and owns the controllers. Their memory comes from the user's allocator, or malloc
// without one, and goes back the same way in Destroy().
class KitControllerManager final : public NxControllerManager
{
public:
    explicit KitControllerManager(NxUserAllocator* allocator) : m_Allocator(allocator) {}
    ~KitControllerManager() override { purgeControllers(); }

    NxController* createController(NxScene* scene, const NxControllerDesc& desc) override;
    void releaseController(NxController& controller) override
    {
        // A controller that is not in this manager's list is left alone, so it is never destroyed
        // through the wrong allocator.
        auto it = std::find(m_Controllers.begin(), m_Controllers.end(), &controller);
        if (it == m_Controllers.end())
            return;
        KitCapsuleController* c = *it;
        m_Controllers.erase(it);
        Destroy(c);
    }
    uint32_t getNbControllers() const override { return static_cast<uint32_t>(m_Controllers.size()); }
    NxController* getController(uint32_t index) override
    {
        return index < m_Controllers.size() ? m_Controllers[index] : nullptr;
    }
    void purgeControllers() override
    {
        while (!m_Controllers.empty())
        {
            KitCapsuleController* c = m_Controllers.back();
            // Taken off the list before it is destroyed, so the list never holds a dead
            // controller.
            m_Controllers.pop_back();
            Destroy(c);
        }
    }
    // Sends each actor to its controller's smoothed place again; nothing is swept.
    void updateControllers() override
    {
        for (KitCapsuleController* c : m_Controllers)
            c->MoveActor();
    }

    void* Allocate(size_t size) { return m_Allocator != nullptr ? m_Allocator->malloc(size) : std::malloc(size); }
    void Free(void* memory)
    {
        if (m_Allocator != nullptr)
            m_Allocator->free(memory);
        else
            std::free(memory);
    }
    // Must outlive the manager and its controllers. NxReleaseControllerManager() reads it to free
    // the manager's own memory.
    NxUserAllocator* m_Allocator;

private:
    void Destroy(KitCapsuleController* c)
    {
        // The object was built by placement new in allocated memory, so it is destroyed by hand
        // and the memory freed apart; delete would use the wrong heap.
        c->~KitCapsuleController();
        Free(c);
    }
    std::vector<KitCapsuleController*> m_Controllers;
};

KitCapsuleController::KitCapsuleController(KitControllerManager& manager, NxScene& scene,
                                           const NxCapsuleControllerDesc& desc, NxActor& actor)
    : m_Scene(scene)
    , m_Manager(manager)
    , m_Actor(actor)
    , m_Position(desc.position)
    , m_Filtered(desc.position)
    , m_Radius(desc.radius)
    , m_Height(desc.height)
    , m_SlopeLimit(desc.slopeLimit)
    , m_SkinWidth(desc.skinWidth)
    , m_StepOffset(desc.stepOffset)
    , m_Interaction(static_cast<NxCCTInteractionFlag>(desc.interactionFlag))
    , m_Climbing(desc.climbingMode)
    , m_Callback(desc.callback)
{
    userData = desc.userData;
    m_Hits.reserve(8);
    RebuildShape();
}

// Releases the actor through the scene, so the scene must still exist when a controller or its
// manager goes.
KitCapsuleController::~KitCapsuleController()
{
    delete m_Shape;
    m_Scene.releaseActor(m_Actor);
}

// Must follow each change of radius or height. The first call deletes a null pointer, which does
// nothing. A radius of 0.4 with a skin of 0.1 sweeps as 0.5, and the height is the distance
// between the centres of the two end spheres.
void KitCapsuleController::RebuildShape()
{
    delete m_Shape;
    // Swept a skin width larger: it stops a skin width off what it meets.
    m_Shape = new btCapsuleShape(m_Radius + m_SkinWidth, m_Height);
}

// Changes the swept shape and the actor's shape together, without testing whether the larger
// capsule overlaps something.
bool KitCapsuleController::setRadius(float radius)
{
    if (!std::isfinite(radius) || radius <= 0)
        return false;
    m_Radius = radius;
    RebuildShape();
    m_Actor.getShapes()[0]->setRadius(radius);
    return true;
}

// The centre stays where it is, so growing from 1.0 to 1.4 puts the feet 0.2 lower unless
// setPosition() raises the capsule.
bool KitCapsuleController::setHeight(float height)
{
    if (!std::isfinite(height) || height <= 0)
        return false;
    m_Height = height;
    RebuildShape();
    m_Actor.getShapes()[0]->setHeight(height);
    return true;
}

// Works both ways: move() skips its passes, and the actor flag makes other controllers' sweeps and
// rays ignore this capsule.
void KitCapsuleController::setCollision(bool enabled)
{
    m_Collision = enabled;
    if (enabled)
        m_Actor.clearActorFlag(NX_AF_DISABLE_COLLISION);
    else
        m_Actor.raiseActorFlag(NX_AF_DISABLE_COLLISION);
}

// A jump without sweeps. Both places are set, or the smoothed one would drift over from the old
// spot during later moves.
bool KitCapsuleController::setPosition(const NxExtendedVec3& position)
{
    if (!Finite(position.x) || !Finite(position.y) || !Finite(position.z))
        return false;
    m_Position = m_Filtered = position;
    m_Actor.setGlobalPosition(NxVec3(Bt(position).x(), Bt(position).y(), Bt(position).z()));
    return true;
}

void KitCapsuleController::MoveActor()
{
    const btVector3 p = Bt(m_Filtered);
    m_Actor.moveGlobalPosition(NxVec3(p.x(), p.y(), p.z()));
}

// The motion must not be zero, since its length divides here; the loops and tests in RunPasses()
// see to that. The hit is filled in only when this returns true.
bool KitCapsuleController::Sweep(const btVector3& motion, float& fraction, Hit& hit)
{
    ++m_SweepCount;
    ControllerSweep sweep;
    sweep.self = &kitparts::ActorBody(m_Actor);
    sweep.activeGroups = m_ActiveGroups;
    sweep.motion = motion;
    const float length = motion.length();
    const btVector3 back = motion * (kBackOff / length);
    const btVector3 from = Bt(m_Position) - back;
    const btTransform a(btQuaternion::getIdentity(), from);
    // Ends at the present place plus the motion, so the cast is longer than the motion by the
    // back-off alone.
    const btTransform b(btQuaternion::getIdentity(), from + motion + back);
    kitparts::SceneWorld(m_Scene).convexSweepTest(m_Shape, a, b, sweep);
    if (sweep.shape == nullptr)
    {
        fraction = 1.0f;
        return false;
    }
    // Takes the back-off out again. For a motion of 1, a hit at 0.5 of the 1.001 cast gives
    // 0.4995; a hit inside the back-off comes out negative and is clamped to 0.
    const float travelled = sweep.m_closestHitFraction * (length + kBackOff) - kBackOff;
    fraction = std::max(0.0f, std::min(1.0f, travelled / length));
    hit.shape = sweep.shape;
    hit.point = sweep.point;
    hit.normal = sweep.normal;
    return true;
}

// The first solid, non-trigger shape a ray meets, the controller's own actor left out.
struct ControllerRay final : btCollisionWorld::ClosestRayResultCallback
{
    ControllerRay(const btVector3& from, const btVector3& to, const btCollisionObject* self)
        : btCollisionWorld::ClosestRayResultCallback(from, to), m_Self(self)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return static_cast<const btCollisionObject*>(proxy->m_clientObject) != m_Self;
    }
    // Rejected shapes return 1 and leave the ray's state alone; accepted ones go to Bullet's
    // closest-hit bookkeeping, which hasHit() and the normal rely on.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        NxActor* actor = kitparts::ActorOfObject(*result.m_collisionObject);
        if (actor == nullptr || actor->readActorFlag(NX_AF_DISABLE_COLLISION))
            return 1.0f;
        const int index = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : 0;
        NxShape* shape = kitparts::ChildShape(*actor, index);
        if (shape == nullptr || (shape->getFlags() & NX_TRIGGER_ENABLE) != 0)
            return 1.0f;
        return btCollisionWorld::ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }
    const btCollisionObject* m_Self;
};

bool KitCapsuleController::WalkableBeyond(const Hit& hit) const
{
    // Against the normal, flattened: the horizontal way into the obstacle. A contact straight
    // above or below has no such way and passes without a ray.
    btVector3 into(-hit.normal.x(), 0, -hit.normal.z());
    if (into.length2() < 1e-12f)
        return true;
    into.normalize();
    // Starts 0.05 past the contact and 0.1 above it, and goes down 0.2: a contact at height 0.30
    // is probed from 0.40 to 0.20. Finding nothing there counts as not walkable.
    const btVector3 from = hit.point + into * 0.05f + btVector3(0, 0.1f, 0);
    const btVector3 to = from - btVector3(0, 0.2f, 0);
    ControllerRay ray(from, to, &kitparts::ActorBody(m_Actor));
    kitparts::SceneWorld(m_Scene).rayTest(from, to, ray);
    return ray.hasHit() && ray.m_hitNormalWorld.normalized().y() >= m_SlopeLimit;
}

// Adds in doubles, so small steps survive far from the origin: near 100000 a float steps by about
// 0.008 and would lose a move of 0.001.
void KitCapsuleController::Advance(const btVector3& motion, float fraction)
{
    m_Position.x += static_cast<double>(motion.x()) * fraction;
    m_Position.y += static_cast<double>(motion.y()) * fraction;
    m_Position.z += static_cast<double>(motion.z()) * fraction;
}

// The passes may meet one shape in several sweeps; only its first contact is kept, so the callback
// hears of it once per move.
void KitCapsuleController::Record(const Hit& hit)
{
    for (const Hit& h : m_Hits)
        if (h.shape == hit.shape)
            return;
    m_Hits.push_back(hit);
}

// Lifts the capsule by the step offset, carries it sideways at that height and lowers it again,
// which takes it over low steps. With an offset of 0.3 and d.y of 0.1 it goes up 0.4 and down 0.3;
// with d.y of -0.2, up 0.3 and down 0.5.
bool KitCapsuleController::RunPasses(const NxVec3& d, float minimum, float stepOffset, uint32_t& flags, bool& tooHigh)
{
    bool touched = false;
    tooHigh = false;
    // Taken before the lift, so step heights are measured from where the move began. A centre at
    // 2.0 with height 1.0 and radius 0.4 has its feet at 1.1.
    const float feet = Bt(m_Position).y() - 0.5f * m_Height - m_Radius;
    Hit hit;
    float fraction;
    // Up: the step offset and the rise.
    const float up = stepOffset + std::max(0.0f, d.y);
    if (up > minimum)
    {
        const btVector3 motion(0, up, 0);
        if (Sweep(motion, fraction, hit))
        {
            touched = true;
            Record(hit);
            // A ceiling met by the step lift alone is recorded as a hit but not reported as an
            // upward collision.
            if (d.y > 0)
                flags |= NXCC_COLLISION_UP;
        }
        Advance(motion, fraction);
    }
    // Sideways, sliding along what is hit.
    btVector3 rest(d.x, 0, d.z);
    // Each turn sweeps what the last contact left over, bent along the surface; a rest no longer
    // than the minimum is dropped.
    for (int i = 0; i < kSideSweeps && rest.length() > minimum && rest.length2() > 0; ++i)
    {
        if (!Sweep(rest, fraction, hit))
        {
            Advance(rest, 1.0f);
            break;
        }
        touched = true;
        Record(hit);
        Advance(rest, fraction);
        btVector3 left = rest * (1.0f - fraction);
        const btVector3& n = hit.normal;
        // On walkable ground the part into the surface is removed and the climb kept, so the
        // capsule goes up a ramp.
        if (n.y() >= m_SlopeLimit)
            left -= n * left.dot(n);
        else
        {
            // A wall (or a slope too steep): slide along it without climbing.
            flags |= NXCC_COLLISION_SIDES;
            // Only the horizontal part of the normal is used, so the slide gains no height. A rest
            // of (1, 0, 1) stopped at 0.25 by a wall with normal (-1, 0, 0) goes on as (0, 0,
            // 0.75).
            btVector3 across(n.x(), 0, n.z());
            if (across.length2() > 1e-12f)
            {
                across.normalize();
                left -= across * left.dot(across);
            }
            else
                left = btVector3(0, 0, 0);
            // Drops a climb left from a ramp met earlier in this loop; a downward part is kept.
            left.setY(std::min(0.0f, left.y()));
        }
        rest = left;
    }
    // Down: the step offset and the fall; a surface too steep to stand
    // on lets the capsule slide down it.
    const float down = stepOffset + std::max(0.0f, -d.y);
    btVector3 fall(0, -down, 0);
    for (int i = 0; i < kSideSweeps && fall.length() > minimum && fall.length2() > 0; ++i)
    {
        if (!Sweep(fall, fraction, hit))
        {
            Advance(fall, 1.0f);
            break;
        }
        touched = true;
        Record(hit);
        Advance(fall, fraction);
        // Ground flat enough ends the fall; the remainder is dropped, so standing on a slope does
        // not creep downhill.
        if (hit.normal.y() >= m_SlopeLimit)
        {
            flags |= NXCC_COLLISION_DOWN;
            break;
        }
        // Too steep to stand on: the edge of a step no higher than the step
        // offset (walkable ground just beyond the contact) is stood on;
        // anything else is not climbed (the move goes again without its
        // step up).
        if (stepOffset > 0)
        {
            // With feet at 1.1 and an offset of 0.3, contacts up to 1.401 qualify, the last 0.001
            // being slack for rounding. The ray is cast only when the height passes.
            if (hit.point.y() <= feet + stepOffset + 1e-3f && WalkableBeyond(hit))
            {
                flags |= NXCC_COLLISION_DOWN;
                break;
            }
            // The pass runs on, but move() throws its result away and goes again with an offset of
            // 0. This block is then skipped, so there is at most one second try.
            tooHigh = true;
        }
        flags |= NXCC_COLLISION_SIDES;
        btVector3 left = fall * (1.0f - fraction);
        // Keeps the part of the fall along the slope, sideways shift included: a remaining (0, -1,
        // 0) on a normal of (0.8, 0.6, 0) becomes (0.48, -0.64, 0).
        left -= hit.normal * left.dot(hit.normal);
        fall = left;
    }
    return touched;
}

// Runs the passes, smooths the result, moves the actor and then reports the touched shapes. The
// flags are cleared first, so a displacement that is not finite leaves the capsule in place with
// no flags set.
void KitCapsuleController::move(const NxVec3& d, uint32_t activeGroups, float minDistance, uint32_t& flags,
                                float sharpness)
{
    flags = 0;
    m_SweepCount = 0;
    m_Hits.clear();
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z))
        return;
    m_ActiveGroups = activeGroups;
    const NxExtendedVec3 start = m_Position;
    // A negative or non-finite minimum becomes 0, which keeps the length tests in the passes
    // meaningful.
    const float minimum = std::isfinite(minDistance) ? std::max(0.0f, minDistance) : 0.0f;
    bool touched = false;
    // With collision off nothing can be touched, so the whole displacement is applied below.
    if (m_Collision)
    {
        bool tooHigh = false;
        touched = RunPasses(d, minimum, m_StepOffset, flags, tooHigh);
        // Landed on an edge above the step offset: that step is not climbed.
        if (tooHigh)
        {
            // Place, hits and flags all go back to the start, or the failed climb would show in
            // the second try's results.
            m_Position = start;
            m_Hits.clear();
            flags = 0;
            touched = RunPasses(d, minimum, 0.0f, flags, tooHigh);
        }
    }
    // A path that met nothing moves by the displacement exactly.
    if (!touched)
        m_Position = NxExtendedVec3(start.x + d.x, start.y + d.y, start.z + d.z);
    // The share of the remaining gap closed by this move: at 0.25 a gap of 2 shrinks by 0.5. A
    // sharpness that is not finite means no smoothing.
    const double s = std::isfinite(sharpness) ? std::max(0.0f, std::min(1.0f, sharpness)) : 1.0;
    m_Filtered.x += (m_Position.x - m_Filtered.x) * s;
    m_Filtered.y += (m_Position.y - m_Filtered.y) * s;
    m_Filtered.z += (m_Position.z - m_Filtered.z) * s;
    // Copied outright, since adding a rounded difference can miss m_Position by a last digit.
    if (s == 1.0)
        m_Filtered = m_Position;
    MoveActor();
    if (m_Callback == nullptr)
        return;
    // Length and direction describe the displacement asked for, not the path travelled after
    // sliding.
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    NxControllerShapeHit report;
    report.controller = this;
    report.length = length;
    report.dir = length > 0 ? NxVec3(d.x / length, d.y / length, d.z / length) : NxVec3(0, 0, 0);
    // The callback runs while m_Hits is being walked, after the actor was sent on its way. It must
    // not move or release this controller, as either would change the list under the loop.
    for (const Hit& h : m_Hits)
    {
        report.shape = h.shape;
        report.worldPos = NxExtendedVec3(h.point.x(), h.point.y(), h.point.z());
        report.worldNormal = NxVec3(h.normal.x(), h.normal.y(), h.normal.z());
        m_Callback->onShapeHit(report);
    }
}

NxController* KitControllerManager::createController(NxScene* scene, const NxControllerDesc& desc)
{
    if (scene == nullptr || desc.type != NX_CONTROLLER_CAPSULE || !desc.isValid())
        return nullptr;
    // Rests on the type test above: a description marked as a capsule must really be an
    // NxCapsuleControllerDesc.
    const NxCapsuleControllerDesc& capsule = static_cast<const NxCapsuleControllerDesc&>(desc);
    NxCapsuleShapeDesc shape;
    // The actor's capsule has the bare radius; only the swept shape adds the skin width.
    shape.radius = capsule.radius;
    shape.height = capsule.height;
    NxBodyDesc body;
    body.mass = 1.0f;
    body.massSpaceInertia = NxVec3(1, 1, 1);
    // Kinematic, so forces and contacts do not push the actor; its place comes from the
    // controller.
    body.flags = NX_BF_KINEMATIC;
    NxActorDesc actor;
    actor.shapes.push_back(&shape);
    actor.body = &body;
    actor.globalPose.t = NxVec3(Bt(desc.position).x(), Bt(desc.position).y(), Bt(desc.position).z());
    NxActor* made = scene->createActor(actor);
    if (made == nullptr)
        return nullptr;
    void* memory = Allocate(sizeof(KitCapsuleController));
    // From here the controller is responsible for the actor and releases it in its destructor.
    KitCapsuleController* controller = new (memory) KitCapsuleController(*this, *scene, capsule, *made);
    m_Controllers.push_back(controller);
    return controller;
}
}

// Only y may be up, since the passes and slope tests use the y axis directly. The slope limit is a
// cosine, hence the range 0 to 1; a step offset of 0 is valid and means no steps are climbed.
bool NxControllerDesc::isValid() const
{
    return Finite(position.x) && Finite(position.y) && Finite(position.z) && upDirection == NX_Y &&
           std::isfinite(slopeLimit) && slopeLimit >= 0 && slopeLimit <= 1 && std::isfinite(skinWidth) &&
           skinWidth >= 0 && std::isfinite(stepOffset) && stepOffset >= 0;
}

bool NxCapsuleControllerDesc::isValid() const
{
    return NxControllerDesc::isValid() && std::isfinite(radius) && radius > 0 && std::isfinite(height) && height > 0;
}

NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator)
{
    void* memory = allocator != nullptr ? allocator->malloc(sizeof(KitControllerManager)) : std::malloc(sizeof(KitControllerManager));
    return new (memory) KitControllerManager(allocator);
}

// Takes only managers from NxCreateControllerManager(), as the cast assumes. Controllers still
// alive are destroyed with it, so release the manager before the scenes that hold their actors.
void NxReleaseControllerManager(NxControllerManager* manager)
{
    if (manager == nullptr)
        return;
    KitControllerManager* kit = static_cast<KitControllerManager*>(manager);
    // Read before the destructor runs, because the member may not be used afterwards.
    NxUserAllocator* allocator = kit->m_Allocator;
    kit->~KitControllerManager();
    if (allocator != nullptr)
        allocator->free(kit);
    else
        std::free(kit);
}

// 100 character controllers, each making one Move per frame through walls,
// steps and slopes (no hit receivers), against the same capsule sweeps
// issued directly with Bullet's convexSweepTest on the kit's own world, as
// many per move as the controller's passes made. Counters "vs_bullet"
// (goal 1.5) and "allocations_per_move" (goal 0 once warm).
//
// Then a 20-link chain of character joints hanging from a static anchor:
// one PhysicsManager::FixedStep against a Bullet world of the same 21
// bodies and 20 six-axis spring constraints with the same limits, stepped
// directly with the same step and solver iterations. Counter "vs_bullet"
// (goal 1.3).
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/AllocationCounter.h"
#include "Benchmarks/SideBySide.h"
#include "Platform/Physics/BulletKitParts.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/ShapeColliders.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
// The engine's fixed delta time and Bullet's stepSimulation both take this value, so the two
// chains advance by equal amounts per step.
const float kStep = 0.02f;
const int kControllers = 100;
const int kLinks = 20;

// Built once, on the first call, and kept for the life of the process, so both benchmarks share
// one physics scene and each has to empty it before it returns. The time manager must be in the
// context before GetTimeManager is called on it, and PostLoad runs last, once the physics manager
// itself is registered.
PhysicsManager& Engine()
{
    static PhysicsManager* manager = [] {
        StartClassRegistryForTests();
        RegisterDefaultTagsAndLayers();
        SetManagerInContext(ManagerContext::kNotificationManager, Object::Produce<NotificationManager>());
        SetManagerInContext(ManagerContext::kTimeManager, Object::Produce<TimeManager>());
        GetTimeManager().SetFixedDeltaTime(kStep);
        PhysicsManager* physics = Object::Produce<PhysicsManager>();
        physics->Reset();
        SetManagerInContext(ManagerContext::kPhysicsManager, physics);
        physics->PostLoad(0);
        return physics;
    }();
    return *manager;
}

// The block gets a collider but no Rigidbody, so it stays where it is placed. It is also appended
// to made, which is the list the caller destroys at the end.
GameObject& Box(std::vector<GameObject*>& made, const Vector3f& at, const Vector3f& size,
                const Quaternionf& rotation = Quaternionf(0, 0, 0, 1))
{
    GameObject& go = CreateGameObject("Block", "Transform", "BoxCollider", nullptr);
    go.QueryComponent<Transform>()->SetPosition(at);
    go.QueryComponent<Transform>()->SetRotation(rotation);
    go.QueryComponent<BoxCollider>()->SetSize(size);
    made.push_back(&go);
    return go;
}

// Closest-hit callback that skips one object by comparing addresses. The override does not call
// the base version, so Bullet's group and mask filter is not applied and every other object
// counts. Without the skip, each sweep would start inside the controller's own body.
struct SweepWithout final : btCollisionWorld::ClosestConvexResultCallback
{
    SweepWithout(const btVector3& from, const btVector3& to, const btCollisionObject* self)
        : btCollisionWorld::ClosestConvexResultCallback(from, to), m_Self(self)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return static_cast<const btCollisionObject*>(proxy->m_clientObject) != m_Self;
    }
    const btCollisionObject* m_Self;
};

// Each controller walks in its own lane: a step it climbs, a wall it slides
// along, a slope; walking back and forth so that every frame touches something.
void BM_ControllerMoves(benchmark::State& state)
{
    Engine();
    std::vector<GameObject*> made;
    // Centred at -0.5 with height 1, so the ground's top lies at y = 0.
    Box(made, Vector3f(0, -0.5f, 0), Vector3f(400, 1, 400));
    std::vector<CharacterController*> controllers;
    for (int i = 0; i < kControllers; ++i)
    {
        // Lanes are 3 apart: controller 0 walks at z = -150 and controller 99 at z = 147.
        const float z = (i - kControllers / 2) * 3.0f;
        // The step spans x from 1.5 to 2.5 and its top is at y = 0.2.
        Box(made, Vector3f(2, 0.1f, z), Vector3f(1, 0.2f, 2));
        Box(made, Vector3f(0, 1, z + 1.2f), Vector3f(8, 2, 0.2f));
        // The quaternion is (sin 15°, cos 15°) about z, which tilts the slab by 30 degrees.
        Box(made, Vector3f(-3, 0, z), Vector3f(2, 0.2f, 2), Quaternionf(0, 0, 0.2588f, 0.9659f));
        GameObject& go = CreateGameObject("Walker", "Transform", nullptr);
        go.QueryComponent<Transform>()->SetPosition(Vector3f(0, 1.1f, z));
        std::string error;
        controllers.push_back(static_cast<CharacterController*>(AddComponentByName(go, "CharacterController", &error)));
        controllers.back()->SetRadius(0.4f);
        made.push_back(&go);
    }
    int frame = 0;
    auto moveAll = [&] {
        // Frames 0 to 59 walk towards +x and frames 60 to 119 walk back. Unobstructed, 60 moves of
        // 0.06 cover 3.6, enough to cross the step. The -0.1 in y keeps the capsule pressed to the
        // ground. The 0.02 in z pushes it against the wall, whose face is 1.1 from the lane's
        // centre: with radius 0.4 it gets there within 35 moves.
        const float x = (frame / 60) % 2 == 0 ? 0.06f : -0.06f;
        for (CharacterController* c : controllers)
            c->Move(Vector3f(x, -0.1f, 0.02f));
        ++frame;
    };
    // Warm-up, so that buffers which grow during the first moves do not count as allocations per
    // move. It also brings every controller to its wall, and the measured frames begin with the
    // walk back.
    for (int i = 0; i < 60; ++i)
        moveAll();

    // The reference: the same number of sweeps of the same capsule from each
    // controller's place, over the kit's own world, its own actor left out
    // as the kit leaves it out.
    btDiscreteDynamicsWorld& world = kitparts::SceneWorld(*GetPhysicsScene());
    // Bullet takes the radius and the distance between the cap centres, not the full height. A
    // capsule 2 high with radius 0.4 has 2.0 - 0.8 = 1.2 between them; the extra 0.08 of radius
    // then grows it equally on all sides.
    btCapsuleShape capsule(0.4f + 0.08f, 2.0f - 0.8f);
    // selves, sweeps and places share the index of controllers. They are sized before the
    // measurement, so filling them in it allocates nothing.
    std::vector<const btCollisionObject*> selves;
    for (CharacterController* c : controllers)
        selves.push_back(&kitparts::ActorBody(*c->GetKitController()->getActor()));
    std::vector<uint32_t> sweeps(controllers.size());
    std::vector<btVector3> places(controllers.size());
    long allocations = 0;
    long moves = 0;
    sidebyside::Compare(
        state, "vs_bullet", sidebyside::kMeasuredOverReference,
        [&] {
            // Only moveAll lies between the two readings, so the bookkeeping below is left out of
            // the allocation count.
            const long before = AllocationCount();
            moveAll();
            allocations += AllocationCount() - before;
            moves += controllers.size();
            for (size_t i = 0; i < controllers.size(); ++i)
            {
                // The reference replays what is recorded here, so it depends on a measured frame
                // having run before it; until then the counts are zero and it would sweep nothing.
                sweeps[i] = controllers[i]->GetKitController()->getSweepCount();
                const NxExtendedVec3 p = controllers[i]->GetKitController()->getDebugPosition();
                places[i] = btVector3(float(p.x), float(p.y), float(p.z));
            }
        },
        [&] {
            for (size_t i = 0; i < controllers.size(); ++i)
                for (uint32_t s = 0; s < sweeps[i]; ++s)
                {
                    // One sweep in three goes sideways and the others go down: with five sweeps,
                    // numbers 1 and 4 are sideways and 0, 2 and 3 are down.
                    const btVector3 motion = s % 3 == 1 ? btVector3(0.06f, 0, 0.02f) : btVector3(0, -0.3f, 0);
                    SweepWithout result(places[i], places[i] + motion, selves[i]);
                    world.convexSweepTest(&capsule, btTransform(btQuaternion::getIdentity(), places[i]),
                                          btTransform(btQuaternion::getIdentity(), places[i] + motion), result);
                    benchmark::DoNotOptimize(result.m_closestHitFraction);
                }
        });
    // These are the counts of the last measured frame, averaged over the controllers, not a mean
    // over the whole run.
    long total = 0;
    for (uint32_t s : sweeps)
        total += s;
    state.counters["sweeps_per_move"] = double(total) / double(controllers.size());
    state.counters["allocations_per_move"] = moves > 0 ? double(allocations) / double(moves) : 0.0;
    for (GameObject* go : made)
        DestroyGameObjectHierarchy(*go);
    Engine().WorldCleared();
}
BENCHMARK(BM_ControllerMoves)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

// Member order matters. The world keeps pointers to the dispatcher, broadphase, solver and
// configuration, so they are declared before it and destroyed after it. The joints come last and
// so are freed before the bodies they refer to.
struct BulletChain
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{ &configuration };
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{ &dispatcher, &broadphase, &solver, &configuration };
    // Bullet takes half extents, so this equals the engine link's size of 0.2 x 0.5 x 0.2.
    btBoxShape linkShape{ btVector3(0.1f, 0.25f, 0.1f) };
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btGeneric6DofSpring2Constraint>> joints;

    BulletChain(int iterations)
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = iterations;
        // Mass 0 makes the body static. With no motion state, the pose comes from
        // m_startWorldTransform.
        btRigidBody::btRigidBodyConstructionInfo anchorInfo(0, nullptr, &linkShape);
        anchorInfo.m_startWorldTransform.setOrigin(btVector3(0, 12, 0));
        bodies.push_back(std::make_unique<btRigidBody>(anchorInfo));
        world.addRigidBody(bodies.back().get());
        btVector3 inertia;
        linkShape.calculateLocalInertia(1.0f, inertia);
        for (int i = 1; i <= kLinks; ++i)
        {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &linkShape, inertia);
            // The spacing equals a link's length, so the links touch end to end; link 20 is
            // centred at y = 2.
            info.m_startWorldTransform.setOrigin(btVector3(0, 12 - 0.5f * i, 0));
            // Neither chain ever sleeps: both keep swinging.
            info.m_linearSleepingThreshold = 0;
            info.m_angularSleepingThreshold = 0;
            bodies.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(bodies.back().get());
            // Anchored at the link's top, limited like the character joints.
            btTransform inA(btQuaternion::getIdentity(), btVector3(0, -0.25f, 0));
            // Both pivots start at the same point, so the chain begins without joint error: for
            // link 1, 12 - 0.25 and 11.5 + 0.25 are both 11.75.
            btTransform inB(btQuaternion::getIdentity(), btVector3(0, 0.25f, 0));
            joints.push_back(std::make_unique<btGeneric6DofSpring2Constraint>(*bodies[i - 1], *bodies[i], inA, inB));
            btGeneric6DofSpring2Constraint& c = *joints.back();
            // Axes 0 to 2 are the linear ones, and equal lower and upper limits lock an axis.
            for (int a = 0; a < 3; ++a)
                c.setLimit(a, 0, 0);
            // Axes 3 to 5 are angular, in radians: about -20 to 70 degrees, then 40 degrees either
            // way, then locked.
            c.setLimit(3, -0.349f, 1.222f);
            c.setLimit(4, -0.698f, 0.698f);
            c.setLimit(5, 0, 0);
            // The flag turns off collision between the two joined bodies, which touch from the
            // start.
            world.addConstraint(&c, true);
        }
        // The anchor is body 0, so index kLinks is the lowest link. At mass 1 the impulse gives it
        // a speed of 2 along x.
        bodies[kLinks]->applyCentralImpulse(btVector3(2, 0, 0));
    }
    // Constraints leave the world before the bodies they join, and both leave while the world
    // still exists.
    ~BulletChain()
    {
        for (auto& j : joints)
            world.removeConstraint(j.get());
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
    }
};

// Both chains are built once and carry their state from call to call, so the timing follows one
// continuing swing instead of repeating a single step.
void BM_CharacterChain(benchmark::State& state)
{
    Engine();
    std::vector<GameObject*> made;
    GameObject& anchor = CreateGameObject("Anchor", "Transform", "BoxCollider", nullptr);
    anchor.QueryComponent<Transform>()->SetPosition(Vector3f(0, 12, 0));
    made.push_back(&anchor);
    Rigidbody* previous = nullptr;
    for (int i = 1; i <= kLinks; ++i)
    {
        GameObject& link = CreateGameObject("Link", "Transform", nullptr);
        link.QueryComponent<Transform>()->SetPosition(Vector3f(0, 12 - 0.5f * i, 0));
        std::string error;
        AddComponentByName(link, "BoxCollider", &error);
        link.QueryComponent<BoxCollider>()->SetSize(Vector3f(0.2f, 0.5f, 0.2f));
        Zorva::CharacterJoint* joint =
            static_cast<Zorva::CharacterJoint*>(AddComponentByName(link, "CharacterJoint", &error));
        joint->SetAnchor(Vector3f(0, 0.25f, 0));
        joint->SetAxis(Vector3f(1, 0, 0));
        // The first link names no connected body, because the anchor has no Rigidbody to name.
        if (previous != nullptr)
            joint->SetConnectedBody(previous->GetInstanceID());
        // No line here adds a Rigidbody by name; it arrives with the CharacterJoint, so this must
        // come after the joint is added.
        previous = link.QueryComponent<Rigidbody>();
        previous->SetSleepVelocity(0);
        previous->SetSleepAngularVelocity(0);
        made.push_back(&link);
    }
    // After the loop, previous is the lowest link, the one that is also pushed in the Bullet
    // chain.
    previous->AddForce(Vector3f(2, 0, 0), 1);
    // Taking the iteration count from the engine keeps the solver work equal if that setting
    // changes.
    BulletChain bullet(GetPhysicsManager().GetSolverIterationCount());
    // With zero substeps allowed, Bullet makes exactly one step of the given length and carries no
    // leftover time over, which matches one FixedStep.
    sidebyside::Compare(
        state, "vs_bullet", sidebyside::kMeasuredOverReference, [&] { Engine().FixedStep(); },
        [&] { bullet.world.stepSimulation(kStep, 0, kStep); });
    state.counters["joints"] = GetPhysicsScene()->getNbJoints();
    state.counters["iterations"] = GetPhysicsManager().GetSolverIterationCount();
    int awake = 0;
    for (auto& body : bullet.bodies)
        awake += body->isActive() ? 1 : 0;
    state.counters["bullet_awake"] = awake;
    // This is 1 or 0 for the lowest link alone, whereas bullet_awake counts bodies, so the two are
    // not meant to be equal.
    state.counters["engine_awake"] = previous->IsSleeping() ? 0 : 1;
    // Going backwards destroys each link, with its joint, before the link it hangs from.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DestroyGameObjectHierarchy(**it);
    Engine().WorldCleared();
}
BENCHMARK(BM_CharacterChain)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
} // namespace

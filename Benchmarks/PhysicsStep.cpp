// One physics fixed step of 1,000 boxes on a floor (the kit's step, the
// write-back into 1,000 transforms, the queues) against the same boxes in a
// Bullet world stepped directly with the same step and solver iterations,
// each body's transform read; over the steps in which they settle and over
// steps once they rest. Counter "vs_bullet": engine time / Bullet time
// (goal 1.3); "allocations_per_step": the engine's allocations per step.
//
// Then 200 boxes resting on the floor whose game objects handle
// "OnCollisionStay" natively: a fixed step with their records built and
// dispatched against the same step with no receiver asking for reports.
// Counter "dispatch_share": (with - without) / without (goal 0.25).
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/AllocationCounter.h"
#include "Benchmarks/SideBySide.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/ShapeColliders.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
// Given to the engine's time manager and to Bullet, so both advance by the same 0.02 s.
const float kStep = 0.02f;
const int kSettlingSteps = 100;
const int kRestingWarmUp = 500;
const int kBoxCount = 1000;
const int kReceiverCount = 200;

// Raised by every delivered stay and never reset.
int gStays = 0;

// A component whose wish for messages can be switched at run time. Changing the flag has no effect
// on its own: the game object's message mask must be refreshed afterwards, as
// EngineScene::Interested does.
class StayReceiver : public Component
{
public:
    enum { kClassID = 199 };
    StayReceiver(BaseAllocator* allocator, int mode) : Component(allocator, mode) {}
    int GetClassID() const override { return kClassID; }
    int GetSupportedMessages() override { return interested ? 1 : 0; }
    bool interested = true;
    static void RegisterClass()
    {
        Object::RegisterClass(kClassID, ClassID(Component), "StayReceiver", sizeof(StayReceiver),
                              &ProduceClassInstance<StayReceiver>, false);
    }
    // Does nearly nothing, so that the time measured is that of building and delivering the
    // records and not of handling them.
    static void OnStay(Object*, int, MessageData&) { ++gStays; }
    static void InitializeClass()
    {
        // Declares that the message carries a collision.
        RegisterMessageCallback(kClassID, kOnCollisionStay, &OnStay, MessageIdentifier::kCollisionParameter);
    }
};

// Only hands over the callbacks. It is passed to the registry's start-up in Engine(), so the class
// is known before any scene produces a receiver.
void RegisterBenchClasses()
{
    Object::RegisterClassCallbacks(StayReceiver::kClassID, &StayReceiver::RegisterClass, &StayReceiver::InitializeClass,
                                   nullptr);
}

// Runs its set-up once. The class registry must start first, because the managers are themselves
// produced as registered objects, and the fixed step is set before the physics manager exists.
PhysicsManager& Engine()
{
    static PhysicsManager* manager = [] {
        StartClassRegistryForTests(&RegisterBenchClasses);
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

// Where box i starts: a 10 x 10 grid of columns of 10, each a little apart.
btVector3 StartOf(int i)
{
    // Box 437 starts at x = 7 * 1.2 - 6 = 2.4, y = 0.55 + 4 * 1.05 = 4.75, z = 3 * 1.2 - 6 = -2.4.
    // Unit boxes are thus 0.2 apart sideways and 0.05 vertically. A count of 200 fills the lowest
    // two layers.
    return btVector3((i % 10) * 1.2f - 6.0f, 0.55f + (i / 100) * 1.05f, ((i / 10) % 10) * 1.2f - 6.0f);
}

struct EngineScene
{
    // The floor is element 0, so loops over the boxes start at 1.
    std::vector<GameObject*> objects;
    std::vector<StayReceiver*> receivers;

    void Build(int count, bool receivers)
    {
        Engine();
        GameObject& floor = CreateGameObject("Floor", "Transform", "BoxCollider", nullptr);
        floor.QueryComponent<Transform>()->SetPosition(Vector3f(0, -0.5f, 0));
        // Full size here; the Bullet floor has the same dimensions given as half extents.
        floor.QueryComponent<BoxCollider>()->SetSize(Vector3f(40, 1, 40));
        objects.push_back(&floor);
        for (int i = 0; i < count; ++i)
        {
            GameObject& box = CreateGameObject("Box", "Transform", nullptr);
            const btVector3 p = StartOf(i);
            box.QueryComponent<Transform>()->SetPosition(Vector3f(p.x(), p.y(), p.z()));
            std::string error;
            AddComponentByName(box, "Rigidbody", &error);
            AddComponentByName(box, "BoxCollider", &error);
            if (receivers)
            {
                auto* receiver = static_cast<StayReceiver*>(ProduceAndAddComponent(box, StayReceiver::kClassID, nullptr, &error));
                // The receiver was added after the game object was created, so the mask is
                // recomputed to include its interest.
                box.UpdateMessageMask();
                this->receivers.push_back(receiver);
            }
            objects.push_back(&box);
        }
    }
    // Sets each flag first and refreshes the mask second, since the refresh is what asks the
    // component again.
    void Interested(bool interested)
    {
        for (StayReceiver* r : receivers)
        {
            r->interested = interested;
            r->GetGameObject().UpdateMessageMask();
        }
    }
    // Leaves an empty world for the next benchmark, which shares the same physics manager.
    ~EngineScene()
    {
        for (GameObject* go : objects)
            DestroyGameObjectHierarchy(*go);
        Engine().WorldCleared();
    }
};

// The order of the members matters: the world is built from the four objects declared above it and
// is destroyed before them. The bodies are owned here, while the world holds plain pointers to
// them.
struct BulletScene
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{ &configuration };
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{ &dispatcher, &broadphase, &solver, &configuration };
    btBoxShape floorShape{ btVector3(20, 0.5f, 20) };
    btBoxShape boxShape{ btVector3(0.5f, 0.5f, 0.5f) };
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btTransform> read;

    explicit BulletScene(int count)
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getDispatchInfo().m_deterministicOverlappingPairs = true;
        // Replaces Bullet's default of 10 iterations.
        world.getSolverInfo().m_numIterations = 6;
        // Zero mass makes the floor a static body in Bullet.
        btRigidBody::btRigidBodyConstructionInfo floorInfo(0, nullptr, &floorShape);
        floorInfo.m_friction = 0.6f;
        floorInfo.m_startWorldTransform.setOrigin(btVector3(0, -0.5f, 0));
        bodies.push_back(std::make_unique<btRigidBody>(floorInfo));
        world.addRigidBody(bodies.back().get());
        btVector3 inertia;
        // A dynamic body needs its inertia to turn under contacts. For a unit cube of mass 1 it is
        // 1/6 about each axis.
        boxShape.calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < count; ++i)
        {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &boxShape, inertia);
            info.m_startWorldTransform.setOrigin(StartOf(i));
            // The engine's default sleep speeds and friction.
            info.m_linearSleepingThreshold = 0.15f;
            info.m_angularSleepingThreshold = 0.14f;
            info.m_friction = 0.6f;
            info.m_angularDamping = 0.05f;
            bodies.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(bodies.back().get());
        }
        read.resize(bodies.size());
    }
    // Bodies must leave the world before the vector deletes them, or the world would be left with
    // dangling pointers.
    ~BulletScene()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }
    void Step()
    {
        // With zero substeps Bullet takes exactly one step of the given length, without
        // accumulating or interpolating time. One call therefore matches one FixedStep.
        world.stepSimulation(kStep, 0, kStep);
        // The counterpart of the engine's write-back into transforms: 1,001 copies per step, floor
        // included.
        for (size_t i = 0; i < bodies.size(); ++i)
            read[i] = bodies[i]->getWorldTransform();
        benchmark::DoNotOptimize(read.data());
    }
};

// Builds both scenes, advances them together by the warm-up, records how many bodies sleep at that
// point, and then times single steps of each side by side.
void CompareSteps(benchmark::State& state, int warmUp)
{
    EngineScene engine;
    engine.Build(kBoxCount, false);
    BulletScene bullet(kBoxCount);
    for (int i = 0; i < warmUp; ++i)
    {
        Engine().FixedStep();
        bullet.Step();
    }
    int sleeping = 0;
    for (size_t i = 1; i < engine.objects.size(); ++i)
        sleeping += engine.objects[i]->QueryComponent<Rigidbody>()->IsSleeping() ? 1 : 0;
    int bulletSleeping = 0;
    for (auto& body : bullet.bodies)
        bulletSleeping += body->getActivationState() == ISLAND_SLEEPING ? 1 : 0;
    state.counters["asleep"] = sleeping;
    state.counters["bullet_asleep"] = bulletSleeping;
    long allocations = 0;
    long steps = 0;
    sidebyside::Compare(
        state, "vs_bullet", sidebyside::kMeasuredOverReference,
        [&] {
            // Read directly around the step, so allocations by Bullet and by the comparison itself
            // are left out. Steps are counted here because the comparison may run this side more
            // often than the timed iterations.
            const long before = AllocationCount();
            Engine().FixedStep();
            allocations += AllocationCount() - before;
            ++steps;
        },
        [&] { bullet.Step(); });
    state.counters["allocations_per_step"] = steps > 0 ? double(allocations) / double(steps) : 0.0;
}

void BM_FixedStepWhileSettling(benchmark::State& state)
{
    // No warm-up, so the 100 iterations are the first 2 simulated seconds of the fall. The
    // iteration count is fixed because a longer run would mix in steps at rest.
    CompareSteps(state, 0);
}
BENCHMARK(BM_FixedStepWhileSettling)->UseManualTime()->Iterations(kSettlingSteps)->Unit(benchmark::kMillisecond);

void BM_FixedStepAtRest(benchmark::State& state)
{
    // 500 steps are 10 simulated seconds before timing starts.
    CompareSteps(state, kRestingWarmUp);
}
BENCHMARK(BM_FixedStepAtRest)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

// Times the same scene with the receivers switched on and off in turn, so that the simulation is
// common to both sides.
void BM_StayDispatch(benchmark::State& state)
{
    EngineScene engine;
    engine.Build(kReceiverCount, true);
    // Settled, and kept awake so that every step reports every pair.
    for (int i = 0; i < 200; ++i)
        Engine().FixedStep();
    // Collected once, so that waking the bodies costs no component lookups inside the timed steps.
    std::vector<Rigidbody*> bodies;
    for (size_t i = 1; i < engine.objects.size(); ++i)
        bodies.push_back(engine.objects[i]->QueryComponent<Rigidbody>());
    // These boxes keep their default sleep speeds, so they are woken before every step. Both sides
    // do it, as both also refresh the masks, so this work is not counted as dispatch.
    auto wake = [&] {
        for (Rigidbody* body : bodies)
            body->WakeUp();
    };
    // The comparison stores a ratio: a step of 120 us with receivers against 100 us without gives
    // 1.2, which becomes a share of 0.2 below.
    sidebyside::Compare(
        state, "dispatch_share", sidebyside::kMeasuredOverReference,
        [&] {
            engine.Interested(true);
            wake();
            Engine().FixedStep();
        },
        [&] {
            engine.Interested(false);
            wake();
            Engine().FixedStep();
        });
    // The counter is with / without; the share is what the records add.
    state.counters["dispatch_share"] = state.counters["dispatch_share"] - 1.0;
    state.counters["stays_per_step"] = double(gStays) / double(2 * state.iterations() + 2);
}
BENCHMARK(BM_StayDispatch)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
} // namespace

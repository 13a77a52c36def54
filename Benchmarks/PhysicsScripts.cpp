// Scripts' physics on the embedded runtime.
//
// BM_RaycastAllRow: Physics.RaycastAll (Ray, float) with an unlimited reach
// in a managed loop, 10^5 rays through a row of 8 boxes, against
// PhysicsManager::RaycastAll from C++ with the same rays on the same world;
// the rounds span several script-heap collections. Counter "vs_native"
// (goal at most 2) and "collections".
//
// BM_CollisionStayDelivery: 200 boxes resting on a floor, each pair told
// "OnCollisionStay (Collision)" on both sides (about four points each). One step's
// dispatch per pair (a fixed step with the scripts minus the same step of
// the same scene without them) against two invokes of the same handler
// through the runtime with a prebuilt Collision. Counter "vs_invoke" (goal
// at most 3). "bare_delivery_ns_per_pair": the same delivery to handlers
// without a parameter, which get no Collision.
#include "Benchmarks/ScriptHost.h"

#include <mono/metadata/mono-gc.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/ShapeColliders.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoUtility.h"

namespace
{
// Rays cast per benchmark iteration on each side, so three iterations time 300,000 managed and
// 300,000 native calls.
const int kRays = 100000;
const int kRowBoxes = 8;
const int kPairs = 200;
// Untimed steps after a scene is built. At 0.02 s each, 150 steps let the boxes settle for 3
// simulated seconds.
const int kSettleSteps = 150;
const int kTimedSteps = 50;
const float kSceneZ = 100.0f;

// Built on the first call and shared by both benchmarks, so the runtime and its script assembly
// are loaded once per process.
BenchmarkScriptHost& GetHost()
{
    static BenchmarkScriptHost host(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "PhysicsScripts.dll"), "PhysicsScriptBench");
    return host;
}

// Creates the managers on the first call and then returns the same physics manager. The host comes
// first, so that its own start-up has run before anything is added to the manager context.
PhysicsManager& Engine()
{
    GetHost();
    static PhysicsManager* manager = [] {
        // A time manager already in the context is kept; only its fixed step is changed.
        if (GetManagerPtrFromContext(ManagerContext::kTimeManager) == nullptr)
            SetManagerInContext(ManagerContext::kTimeManager, Object::Produce<TimeManager>());
        GetTimeManager().SetFixedDeltaTime(0.02f);
        PhysicsManager* physics = Object::Produce<PhysicsManager>();
        physics->Reset();
        SetManagerInContext(ManagerContext::kPhysicsManager, physics);
        physics->PostLoad(0);
        return physics;
    }();
    return *manager;
}

// The row is never destroyed, so it must be built only once. A second set of boxes would double
// the hits and fail the count check in BM_RaycastAllRow.
void MakeRow()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    Engine();
    for (int k = 0; k < kRowBoxes; ++k)
    {
        GameObject& box = CreateGameObject("Row", "Transform", "BoxCollider", nullptr);
        // Centres lie on the x axis at 3, 5, ... 17, ahead of rays that start at x = 0 and point
        // along +x.
        box.QueryComponent<Transform>()->SetPosition(Vector3f(3.0f + 2.0f * k, 0, 0));
    }
}

// Kept out of line so that the loop stays a real call. The hit total is returned so that the
// results of the casts are used.
__attribute__((noinline)) int NativeRow(int n)
{
    PhysicsManager& manager = GetPhysicsManager();
    int hits = 0;
    for (int i = 0; i < n; ++i)
    {
        // Sixteen heights repeat: i = 0 gives -7.5 * 0.04 = -0.3 and i = 15 gives 0.3. Any 16
        // consecutive rays therefore cover each height once.
        const Ray ray(Vector3f(0, ((i % 16) - 7.5f) * 0.04f, 0), Vector3f(1, 0, 0));
        hits += (int)manager.RaycastAll(ray, INFINITY, -5).size();
    }
    return hits;
}

void BM_RaycastAllRow(benchmark::State& state)
{
    BenchmarkScriptHost& host = GetHost();
    MakeRow();
    // One round of the 16 heights must hit all 8 boxes, 128 hits, from the script and from C++.
    // Otherwise the two sides would be timed on different work.
    if (host.Call("RaycastAllRow", 16) != 16 * kRowBoxes || NativeRow(16) != 16 * kRowBoxes)
    {
        state.SkipWithError("the rays do not meet every box of the row");
        return;
    }
    // Runs before the collection count is read, so collections during the warm-up stay out of the
    // counter.
    WarmUpScriptHeap([&] { host.Call("RaycastAllRow", 1000); });
    const int collections = mono_gc_collection_count(0);
    double managed = 0.0, native = 0.0;
    for (auto _ : state)
    {
        managed += host.TimeLoop("RaycastAllRow", kRays);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(NativeRow(kRays));
        native += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Times are summed in seconds over all iterations. A total of 0.3 s over 300,000 calls reads
    // as 1000 ns per ray.
    const double calls = double(state.iterations()) * kRays;
    state.counters["managed_ns_per_ray"] = managed / calls * 1e9;
    state.counters["native_ns_per_ray"] = native / calls * 1e9;
    state.counters["vs_native"] = managed / native;
    state.counters["collections"] = mono_gc_collection_count(0) - collections;
}
BENCHMARK(BM_RaycastAllRow)->Iterations(3)->Unit(benchmark::kMillisecond);

// 200 boxes on a floor, kept awake so that every step reports them; with
// the script on every box and on the floor, or with none.
struct RestingScene
{
    // The floor is element 0 and the boxes follow. When there are scripts, scripts[k] sits on
    // objects[k].
    std::vector<GameObject*> objects;
    std::vector<MonoBehaviour*> scripts;

    // Scripts are attached before the settling steps, so the first contacts fall in untimed steps
    // and the timed ones see pairs already touching.
    void Build(const char* scriptClass)
    {
        Engine();
        GameObject& floor = CreateGameObject("Floor", "Transform", "BoxCollider", nullptr);
        // Away from the row of the ray benchmark.
        floor.QueryComponent<Transform>()->SetPosition(Vector3f(0, -0.5f, kSceneZ));
        // One unit thick and centred at y = -0.5, so its top is at y = 0. It covers x from -30 to
        // 30 and z from 70 to 130.
        floor.QueryComponent<BoxCollider>()->SetSize(Vector3f(60, 1, 60));
        objects.push_back(&floor);
        for (int i = 0; i < kPairs; ++i)
        {
            GameObject& box = CreateGameObject("Box", "Transform", nullptr);
            // Ten rows of 20, two units apart, so that a box touches the floor and not its
            // neighbours: one pair per box. Box 37 goes to x = 17 * 2 - 20 = 14 and z = 100 + 2 -
            // 10 = 92.
            box.QueryComponent<Transform>()->SetPosition(Vector3f((i % 20) * 2.0f - 20.0f, 0.5f, kSceneZ + (i / 20) * 2.0f - 10.0f));
            std::string error;
            AddComponentByName(box, "BoxCollider", &error);
            Rigidbody* body = static_cast<Rigidbody*>(AddComponentByName(box, "Rigidbody", &error));
            body->SetSleepVelocity(0.0f);
            body->SetSleepAngularVelocity(0.0f);
            objects.push_back(&box);
        }
        if (scriptClass != nullptr)
            for (GameObject* go : objects)
            {
                MonoBehaviour* script = GetHostBehaviour(scriptClass);
                go->AddComponentInternal(script);
                scripts.push_back(script);
            }
        for (int s = 0; s < kSettleSteps; ++s)
            GetPhysicsManager().FixedStep();
    }

    static MonoBehaviour* GetHostBehaviour(const char* className);

    // Wall time in seconds of whole fixed steps, simulation included. The cost of the messages
    // only appears once the time of a scene without scripts is subtracted.
    double TimeSteps(int steps)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int s = 0; s < steps; ++s)
            GetPhysicsManager().FixedStep();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Must be called before the next scene is built, since every scene uses the same positions.
    // Boxes go before the floor, and the last step runs with the objects already gone.
    void Destroy()
    {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyGameObjectHierarchy(**it);
        objects.clear();
        scripts.clear();
        GetPhysicsManager().FixedStep();
    }
};

// Reuses the MonoScript of the class if there is one, so later scenes do not create another. An
// unknown class name yields a behaviour with a null script.
MonoBehaviour* RestingScene::GetHostBehaviour(const char* className)
{
    MonoClass* klass = GetMonoManager().FindClassInAssemblies("", className);
    MonoScript* script = klass ? FindMonoScriptByClass(klass) : nullptr;
    if (klass != nullptr && script == nullptr)
        script = CreateMonoScriptForClass(klass);
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    behaviour->Reset();
    behaviour->SetScript(PPtr<MonoScript>(script));
    return behaviour;
}

// The runtime writes the field's value straight into a C++ int, so the name must be that of a
// static 32-bit integer field.
int StaticInt(MonoClass* klass, const char* name)
{
    int value = 0;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), mono_class_get_field_from_name(klass, name),
                                &value);
    return value;
}

// Each iteration builds, settles, times and destroys three scenes in turn: with the Collision
// handlers, with the bare ones, and with none. The last is the baseline subtracted from the other
// two.
void BM_CollisionStayDelivery(benchmark::State& state)
{
    GetHost();
    MonoClass* klass = GetMonoManager().FindClassInAssemblies("", "PhysicsScriptBench");
    double delivered = 0.0, invoked = 0.0;
    int steps = 0;
    double points = 0.0;
    double unconverted = 0.0;
    for (auto _ : state)
    {
        RestingScene with;
        with.Build("PhysicsScriptBench");
        // Read after Build, because the settling steps have already raised these static counters.
        const int staysBefore = StaticInt(klass, "s_Stays");
        const int pointsBefore = StaticInt(klass, "s_Points");
        const double withTime = with.TimeSteps(kTimedSteps);
        const int stays = StaticInt(klass, "s_Stays") - staysBefore;
        points += StaticInt(klass, "s_Points") - pointsBefore;
        // Each step told both sides of every pair.
        if (stays != kTimedSteps * kPairs * 2)
        {
            state.SkipWithError(("the resting pairs were not all told: " + std::to_string(stays)).c_str());
            return;
        }
        // Borrows a Collision that the script left in a static field, so the invokes below do not
        // pay for making one.
        MonoObject* collision = nullptr;
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass),
                                    mono_class_get_field_from_name(klass, "s_Last"), &collision);
        // The args array holds a raw pointer to the object, so the handle must last until the
        // final invoke.
        const uint32_t pin = NewScriptingGCHandle(collision, true);
        MonoObject* instance = with.scripts[1]->GetInstance();
        MonoMethod* handler = mono_class_get_method_from_name(klass, "OnCollisionStay", 1);
        void* args[] = { collision };
        MonoObject* exception = nullptr;
        const auto start = std::chrono::steady_clock::now();
        // 50 * 200 * 2 = 20,000 invokes, the same number as the stays checked above, so both
        // totals can be divided by the same pair count.
        for (int s = 0; s < kTimedSteps; ++s)
            for (int p = 0; p < kPairs; ++p)
            {
                mono_runtime_invoke(handler, instance, args, &exception);
                mono_runtime_invoke(handler, instance, args, &exception);
            }
        invoked += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        FreeScriptingGCHandle(pin);
        with.Destroy();

        RestingScene bare;
        bare.Build("PhysicsScriptBareBench");
        MonoClass* bareClass = GetMonoManager().FindClassInAssemblies("", "PhysicsScriptBareBench");
        const int bareBefore = StaticInt(bareClass, "s_Stays");
        const double bareTime = bare.TimeSteps(kTimedSteps);
        const int bareStays = StaticInt(bareClass, "s_Stays") - bareBefore;
        bare.Destroy();
        if (bareStays != kTimedSteps * kPairs * 2)
        {
            state.SkipWithError(("the bare handlers were not all told: " + std::to_string(bareStays)).c_str());
            return;
        }

        RestingScene without;
        without.Build(nullptr);
        const double withoutTime = without.TimeSteps(kTimedSteps);
        delivered += withTime - withoutTime;
        unconverted += bareTime - withoutTime;
        without.Destroy();
        steps += kTimedSteps;
    }
    // Three full iterations give 150 steps and 30,000 pair steps. Points are summed over both
    // sides of a pair, hence the further division by 2 below.
    const double pairSteps = double(steps) * kPairs;
    state.counters["delivery_ns_per_pair"] = delivered / pairSteps * 1e9;
    state.counters["two_invokes_ns"] = invoked / pairSteps * 1e9;
    state.counters["vs_invoke"] = delivered / invoked;
    // The same delivery to handlers without a parameter: no Collision made.
    state.counters["bare_delivery_ns_per_pair"] = unconverted / pairSteps * 1e9;
    state.counters["points_per_handler"] = points / (pairSteps * 2);
}
// The time the library itself reports includes building and settling the scenes; the measured
// results are in the counters.
BENCHMARK(BM_CollisionStayDelivery)->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace

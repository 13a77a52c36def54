// The game's quad batches and explosions on the embedded runtime
// (Benchmarks/QuadBatchScripts.cs):
// - BM_TrackingBatch: a tracking batch of 1,000 quads whose clients all
//   move each frame (4,000 corners placed, one vertex upload) against a
//   plain loop writing the same corners from each client's matrix and
//   setting them on a mesh once. Counters "tracking_us_per_frame",
//   "loop_us_per_frame" and "vs_loop" (goal at most 2), and
//   "tenth_moving_us_per_frame", the base batch with a tenth of its
//   clients moving and placed (one vertex upload a frame).
// - BM_SortDrawOrder: the draw-order sort of 1,000 quads of mixed layers
//   against a sort of the same layers with a comparer and a loop writing
//   the six indices per quad. Counters "sort_us", "plain_us", "vs_plain"
//   (goal at most 1.5) and "one_at_a_time_ms", giving the 1,000 quads their
//   layers one by one (each sorts).
// - BM_ExplosionFiring: a default explosion's firing (its six particle
//   kinds, the flash and the blast) against the same seven-value emit calls made
//   directly. Counters "firing_us", "direct_us" and "vs_direct" (goal at
//   most 1.5).
#include "Benchmarks/ScriptHost.h"

#include <sstream>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"

namespace
{
std::vector<std::string> Assemblies()
{
    std::vector<std::string> paths;
    std::istringstream game(ZORVA_GAME_ASSEMBLIES);
    for (std::string path; std::getline(game, path, '|');)
        paths.push_back(path);
    paths.push_back(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "QuadBatchScripts.dll"));
    return paths;
}

BenchmarkScriptHost& GetHost()
{
    static BenchmarkScriptHost host(Assemblies(), "QuadBench");
    static bool scripts = [] {
        // The explosion adds its kinds by class name, which finds script assets.
        for (const char* name : { "Explosion", "ParticleBurst", "Fireball", "SmokeCloud", "ShockRing", "GlowFlash", "LightFlash",
                                  "HeatHaze", "Sparks", "BlastForce", "QuadBatch", "TrackingQuadBatch" })
            if (MonoClass* klass = GetMonoManager().FindClassInAssemblies("", name))
                if (FindMonoScriptByClass(klass) == nullptr)
                    CreateMonoScriptForClass(klass);
        // The main camera the explosion's smoke turns to: the host has no
        // tag names, so it is tagged natively.
        // The explosion's three shaders by name: what they draw does not
        // matter here, only that its materials can be made.
        ScriptMapper* mapper = Object::Produce<ScriptMapper>();
        SetManagerInContext(ManagerContext::kScriptMapper, mapper);
        for (const char* name : { "Zorva/Effects/Glow", "Zorva/Effects/Smoke", "Zorva/Effects/Shimmer" })
            mapper->AddShader(Object::Produce<Shader>(), name);
        // And the managers an explosion's start and frame timing use.
        SetManagerInContext(ManagerContext::kRenderManager, Object::Produce<RenderManager>());
        if (GetManagerPtrFromContext(ManagerContext::kTimeManager) == nullptr)
            SetManagerInContext(ManagerContext::kTimeManager, Object::Produce<TimeManager>());
        if (GetManagerPtrFromContext(ManagerContext::kDelayedCallManager) == nullptr)
            SetManagerInContext(ManagerContext::kDelayedCallManager, Object::Produce<DelayedCallManager>());
        // The sparks read the scene's gravity; the blast finds no bodies.
        if (GetPhysicsManagerPtr() == nullptr)
        {
            PhysicsManager* physics = Object::Produce<PhysicsManager>();
            physics->Reset();
            SetManagerInContext(ManagerContext::kPhysicsManager, physics);
            physics->PostLoad(0);
        }
        GameObject& camera = CreateGameObject("Main Camera", "Transform", "Camera", nullptr);
        camera.SetTag(kMainCameraTag);
        camera.QueryComponent<Transform>()->SetPosition(Vector3f(0, 5, -20));
        return true;
    }();
    (void)scripts;
    return host;
}

void BM_TrackingBatch(benchmark::State& state)
{
    BenchmarkScriptHost& host = GetHost();
    const int frames = 50;
    WarmUpScriptHeap([&] { host.TimeLoop("TrackingFrames", frames); });
    WarmUpScriptHeap([&] { host.TimeLoop("LoopFrames", frames); });
    WarmUpScriptHeap([&] { host.TimeLoop("TenthMovingFrames", frames); });
    double tracking = 0, loop = 0, tenth = 0;
    for (auto _ : state)
    {
        tracking += host.TimeLoop("TrackingFrames", frames);
        loop += host.TimeLoop("LoopFrames", frames);
        tenth += host.TimeLoop("TenthMovingFrames", frames);
    }
    const double n = (double)state.iterations() * frames;
    state.counters["tracking_us_per_frame"] = tracking / n * 1e6;
    state.counters["loop_us_per_frame"] = loop / n * 1e6;
    state.counters["vs_loop"] = tracking / loop;
    state.counters["tenth_moving_us_per_frame"] = tenth / n * 1e6;
}
BENCHMARK(BM_TrackingBatch)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_SortDrawOrder(benchmark::State& state)
{
    BenchmarkScriptHost& host = GetHost();
    const int sorts = 200;
    WarmUpScriptHeap([&] { host.TimeLoop("Sorts", sorts); });
    WarmUpScriptHeap([&] { host.TimeLoop("PlainSorts", sorts); });
    host.TimeLoop("LayersOneAtATime", 1);
    double sort = 0, plain = 0, oneByOne = 0;
    for (auto _ : state)
    {
        sort += host.TimeLoop("Sorts", sorts);
        plain += host.TimeLoop("PlainSorts", sorts);
        oneByOne += host.TimeLoop("LayersOneAtATime", 1);
    }
    const double n = (double)state.iterations() * sorts;
    state.counters["sort_us"] = sort / n * 1e6;
    state.counters["plain_us"] = plain / n * 1e6;
    state.counters["vs_plain"] = sort / plain;
    state.counters["one_at_a_time_ms"] = oneByOne / state.iterations() * 1e3;
}
BENCHMARK(BM_SortDrawOrder)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ExplosionFiring(benchmark::State& state)
{
    BenchmarkScriptHost& host = GetHost();
    const int firings = 200;
    WarmUpScriptHeap([&] { host.TimeLoop("Firings", firings); });
    WarmUpScriptHeap([&] { host.TimeLoop("DirectEmits", firings); });
    double firing = 0, direct = 0;
    for (auto _ : state)
    {
        firing += host.TimeLoop("Firings", firings);
        direct += host.TimeLoop("DirectEmits", firings);
    }
    const double n = (double)state.iterations() * firings;
    state.counters["firing_us"] = firing / n * 1e6;
    state.counters["direct_us"] = direct / n * 1e6;
    state.counters["vs_direct"] = firing / direct;
}
BENCHMARK(BM_ExplosionFiring)->Iterations(5)->Unit(benchmark::kMillisecond);
} // namespace

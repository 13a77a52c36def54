// Scripts reaching scene objects on the embedded runtime, each managed loop
// side by side with its yardstick in the same iteration (Benchmarks/SideBySide.h):
// - BM_TransformPositionGetSet: transform.position read and written on the
//   fourth transform of a chain, against the same get/set loop on the same
//   native Transform in C++; "vs_native" (managed / native; the goal is at
//   most 3);
// - BM_GameObjectTransform (component.gameObject.transform: two calls),
//   BM_ObjectTruth (if (obj)), BM_ComponentGameObject and
//   BM_ComponentTransform (each accessor alone), BM_GetEngineComponent and
//   BM_GetScriptComponent (GetComponent<T>() on a game object of five
//   components: its first and its last), each against a bare instance
//   internal call (Behaviour.enabled); "vs_bare" (the goal is at most 2 for
//   the first two; the others are reported).
// Every benchmark also counts what the collector saw over a million more
// calls once each component had been handed to scripts: "gc_collections"
// and "heap_used_growth_bytes" (the goal: no collection and no more than
// one heap block, 4096 bytes, for the run's one boxed result).
#include "Benchmarks/ScriptHost.h"
#include "Benchmarks/SideBySide.h"

#include <mono/metadata/mono-gc.h>

#include "Runtime/Graphics/Transform.h"

namespace
{
const int kCallsPerLoop = 100000;

BenchmarkScriptHost& GetHost()
{
    static BenchmarkScriptHost host(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "SceneObjects.dll"), "SceneBench");
    static bool built = false;
    if (!built)
    {
        host.TimeLoop("Setup", 0);
        built = true;
    }
    return host;
}

__attribute__((noinline)) int NativePositionGetSet(Transform& t, int n)
{
    Vector3f p = t.GetPosition();
    for (int i = 0; i < n; ++i)
    {
        p = t.GetPosition();
        p.x += 0.0001f;
        t.SetPosition(p);
    }
    return (int)p.x;
}

// What the collector sees over one untimed run of a million calls of the
// loop: a collection, or heap growth above the one boxed result of the
// run, means the calls allocate.
void ReportAllocation(benchmark::State& state, BenchmarkScriptHost& host, const char* loop)
{
    const int calls = 1000000;
    const int collections = mono_gc_collection_count(0);
    const int64_t used = mono_gc_get_used_size();
    host.TimeLoop(loop, calls);
    state.counters["gc_collections"] = mono_gc_collection_count(0) - collections;
    state.counters["heap_used_growth_bytes"] = (double)(mono_gc_get_used_size() - used);
}

void BM_TransformPositionGetSet(benchmark::State& state)
{
    BenchmarkScriptHost& host = GetHost();
    Transform* deep = FindActiveTransformByPath("Level0/Level1/Level2/Level3");
    if (deep == nullptr)
    {
        state.SkipWithError("no chain");
        return;
    }
    host.TimeLoop("PositionGetSet", kCallsPerLoop);
    sidebyside::Compare(state, "vs_native", sidebyside::kMeasuredOverReference,
                        [&host] { host.TimeLoop("PositionGetSet", kCallsPerLoop); },
                        [deep] { benchmark::DoNotOptimize(NativePositionGetSet(*deep, kCallsPerLoop)); });
    ReportAllocation(state, host, "PositionGetSet");
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}
BENCHMARK(BM_TransformPositionGetSet)->UseManualTime();

void AgainstBareCall(benchmark::State& state, const char* loop)
{
    BenchmarkScriptHost& host = GetHost();
    // The first calls hand every component to scripts and compile the loops.
    host.TimeLoop(loop, kCallsPerLoop);
    host.TimeLoop("BareCalls", kCallsPerLoop);
    sidebyside::Compare(state, "vs_bare", sidebyside::kMeasuredOverReference, [&host, loop] { host.TimeLoop(loop, kCallsPerLoop); },
                        [&host] { host.TimeLoop("BareCalls", kCallsPerLoop); });
    ReportAllocation(state, host, loop);
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void BM_GameObjectTransform(benchmark::State& state)
{
    AgainstBareCall(state, "GameObjectTransform");
}
BENCHMARK(BM_GameObjectTransform)->UseManualTime();

void BM_ObjectTruth(benchmark::State& state)
{
    AgainstBareCall(state, "Truth");
}
BENCHMARK(BM_ObjectTruth)->UseManualTime();

void BM_ComponentGameObject(benchmark::State& state)
{
    AgainstBareCall(state, "ComponentGameObject");
}
BENCHMARK(BM_ComponentGameObject)->UseManualTime();

void BM_ComponentTransform(benchmark::State& state)
{
    AgainstBareCall(state, "ComponentTransform");
}
BENCHMARK(BM_ComponentTransform)->UseManualTime();

void BM_GetEngineComponent(benchmark::State& state)
{
    AgainstBareCall(state, "GetEngineComponent");
}
BENCHMARK(BM_GetEngineComponent)->UseManualTime();

void BM_GetScriptComponent(benchmark::State& state)
{
    AgainstBareCall(state, "GetScriptComponent");
}
BENCHMARK(BM_GetScriptComponent)->UseManualTime();
}

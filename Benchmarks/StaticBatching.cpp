// The script-side static batcher on the embedded runtime:
// BM_StaticBatchCombine times StaticMeshBatcher.Combine of 500 cubes (24
// vertices each) under a root, beside the engine's Mesh.CombineMeshes of the
// same meshes and placements, both called from a script on a fresh grid.
// "ms_per_combine" and "engine_ms_per_combine" are median times;
// "vs_engine_combine" is the batcher's median over the engine's, goal at
// most 5; "vs_engine_combine_fastest" compares the fastest rounds. The
// rounds are timed once the script heap has been collected twice.
#include "Benchmarks/ScriptHost.h"
#include "Benchmarks/SideBySide.h"

#include <mono/metadata/mono-gc.h>

#include <algorithm>
#include <vector>

namespace
{
BenchmarkScriptHost& GetHost()
{
    static BenchmarkScriptHost host(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "StaticBatching.dll"), "StaticBatchingBench");
    return host;
}

// Each round makes a fresh grid, then times the engine's combine and the
// batcher's on it; the medians are compared, so that a loaded machine
// (whose time slices are longer than one combine) favours neither.
void BM_StaticBatchCombine(benchmark::State& state)
{
    BenchmarkScriptHost& host = GetHost();
    // Untimed rounds until the script heap has been collected twice (the
    // engine's combine reuses what its last mesh freed; the batcher's arrays
    // would otherwise land in memory the heap never used).
    const int warmUpRounds = WarmUpScriptHeap([&] {
        host.TimeLoop("MakeGrid", 0);
        host.TimeLoop("CombineMeshes", 0);
        host.TimeLoop("Combine", 0);
    });
    std::vector<double> batcher, engine;
    const int collections = mono_gc_collection_count(0);
    for (auto _ : state)
    {
        host.TimeLoop("MakeGrid", 0);
        engine.push_back(host.TimeLoop("CombineMeshes", 0));
        batcher.push_back(host.TimeLoop("Combine", 0));
        state.SetIterationTime(batcher.back());
    }
    const double medianBatcher = sidebyside::Median(batcher);
    const double medianEngine = sidebyside::Median(engine);
    state.counters["ms_per_combine"] = medianBatcher * 1e3;
    state.counters["engine_ms_per_combine"] = medianEngine * 1e3;
    sidebyside::SetRatio(state, "vs_engine_combine", sidebyside::kMeasuredOverReference, medianBatcher, medianEngine);
    // A combine of a few milliseconds is often cut by another process's time
    // slice on a loaded machine, the engine's shorter one seldom: the
    // fastest rounds of each show the two without such waits.
    const double fastestBatcher = *std::min_element(batcher.begin(), batcher.end());
    const double fastestEngine = *std::min_element(engine.begin(), engine.end());
    state.counters["fastest_ms_per_combine"] = fastestBatcher * 1e3;
    state.counters["engine_fastest_ms_per_combine"] = fastestEngine * 1e3;
    sidebyside::SetRatio(state, "vs_engine_combine_fastest", sidebyside::kMeasuredOverReference, fastestBatcher,
                         fastestEngine);
    state.counters["collections_per_round"] =
        double(mono_gc_collection_count(0) - collections) / double(state.iterations());
    state.counters["warm_up_rounds"] = warmUpRounds;
}
BENCHMARK(BM_StaticBatchCombine)->Iterations(30)->Unit(benchmark::kMillisecond)->UseManualTime();
}

// The script-side static batcher on the embedded runtime:
// BM_StaticBatchCombine times StaticMeshBatcher.Combine of 500 cubes (24
// vertices each) under a root, beside the engine's Mesh.CombineMeshes of the
// same meshes and placements, both called from a script on a fresh grid.
// "ms_per_combine" and "engine_ms_per_combine"; "vs_engine_combine" is the
// batcher's time over the engine's, goal at most 5.
#include "Benchmarks/ScriptHost.h"

namespace
{
BenchmarkScriptHost& GetHost()
{
    static BenchmarkScriptHost host(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "StaticBatching.dll"), "StaticBatchingBench");
    return host;
}

void BM_StaticBatchCombine(benchmark::State& state)
{
    BenchmarkScriptHost& host = GetHost();
    host.TimeLoop("MakeGrid", 0);
    host.TimeLoop("CombineMeshes", 0);
    host.TimeLoop("Combine", 0);
    double batcher = 0.0, engine = 0.0;
    for (auto _ : state)
    {
        host.TimeLoop("MakeGrid", 0);
        engine += host.TimeLoop("CombineMeshes", 0);
        batcher += host.TimeLoop("Combine", 0);
    }
    const double calls = double(state.iterations());
    state.counters["ms_per_combine"] = batcher / calls * 1e3;
    state.counters["engine_ms_per_combine"] = engine / calls * 1e3;
    state.counters["vs_engine_combine"] = batcher / engine;
}
BENCHMARK(BM_StaticBatchCombine)->Iterations(10)->Unit(benchmark::kMillisecond);
}

// The full collection the level controller forces at the end of every wave
// (OnWaveFinished), on a script heap laid out as a play scene's: the
// controller and its hub with a listener per unit, the saved progress with
// its positions and journal, the 18 unit prefabs and 120 placed clones of
// them with their catalogue records, the two wave tables' 160 waves and the
// 17 level materials. Counter "ms_per_collection" (the pause; the goal is
// under 10 ms).
#include "Benchmarks/ScriptHost.h"

#include <sstream>
#include <vector>

namespace
{
const int kPlacedUnits = 120;

std::vector<std::string> Assemblies()
{
    std::vector<std::string> paths;
    std::istringstream game(ZORVA_GAME_ASSEMBLIES);
    for (std::string path; std::getline(game, path, '|');)
        paths.push_back(path);
    paths.push_back(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "WaveCollectionScripts.dll"));
    return paths;
}

BenchmarkScriptHost& GetHost()
{
    static BenchmarkScriptHost host(Assemblies(), "WaveCollectionBench");
    static const bool prepared = host.TimeLoop("Prepare", kPlacedUnits) >= 0.0;
    (void)prepared;
    return host;
}

void BM_FullCollectionAtAWavesEnd(benchmark::State& state)
{
    BenchmarkScriptHost& host = GetHost();
    double total = 0.0;
    int collections = 0;
    for (auto _ : state)
    {
        const double seconds = host.TimeLoop("Collect", 1);
        state.SetIterationTime(seconds);
        total += seconds;
        ++collections;
    }
    state.counters["ms_per_collection"] = total / collections * 1e3;
}
BENCHMARK(BM_FullCollectionAtAWavesEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
}

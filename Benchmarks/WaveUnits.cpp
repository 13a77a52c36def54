// The board's moving parts in the embedded runtime, each against the same
// work done the plainest way in the same runtime:
// - BM_RerouteRound: 100 ground units on level 8's route hear a board change
//   and re-route (WaveUnit.OnGameEvent, WaveUnit.Repath), against the grid's
//   100 searches from the same cells called directly (MapGrid.FindPathFrom).
//   Counters "units_us_per_round", "direct_us_per_round", "vs_direct" (goal:
//   at most 1.5).
// - BM_WalkFrame: one walking frame of the 100 units (WaveUnit.PathStep,
//   WaveUnit.CheckExit): "us_per_frame" and "bytes_per_frame" (goal: 0).
// - BM_TargetingStays: 30 placed units' ranges with 20 enemies inside each,
//   600 stay messages per fixed step through the engine's message delivery
//   (UnitTargeting's handler: aim, then the interval test), against the
//   same pairs given to empty handlers. "targeting_us_per_step",
//   "empty_us_per_step", "vs_empty" (goal: at most 1.5).
// - BM_ProjectileFrame: 500 projectiles in flight, their per-frame messages
//   called as delegates, five retired and fired again from the pool each
//   frame, against a plain loop making the same transform calls for 500
//   objects. "projectiles_us_per_frame", "plain_us_per_frame", "vs_plain"
//   (goal: at most 1.5) and "objects_made_after_warm_up" (goal: 0).
#include "Benchmarks/ScriptHost.h"

#include <sstream>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/TimeManager.h"

namespace
{
BenchmarkScriptHost& GetHost()
{
    std::vector<std::string> assemblies;
    std::istringstream game(ZORVA_GAME_ASSEMBLIES);
    for (std::string path; std::getline(game, path, '|');)
        assemblies.push_back(path);
    assemblies.push_back(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "WaveUnitsScripts.dll"));
    static BenchmarkScriptHost host(assemblies, "WaveUnitsBench");
    // The host's clock, from which the game's behaviours read the frame
    // time, started.
    static bool managers = false;
    if (!managers)
    {
        GetTimeManager().ResetTime();
        GetTimeManager().Update();
        managers = true;
    }
    return host;
}

// Times two managed loops of n rounds each, both warmed up first, and
// reports the two per round and their ratio under the given names.
void Compare(benchmark::State& state, const char* loop, const char* reference, int n, const char* loopName,
             const char* referenceName, const char* ratioName)
{
    BenchmarkScriptHost& host = GetHost();
    WarmUpScriptHeap([&] {
        host.TimeLoop(loop, n);
        host.TimeLoop(reference, n);
    });
    double managed = 0, plain = 0;
    for (auto _ : state)
    {
        managed += host.TimeLoop(loop, n);
        plain += host.TimeLoop(reference, n);
    }
    const double rounds = (double)state.iterations() * n;
    state.counters[loopName] = managed / rounds * 1e6;
    state.counters[referenceName] = plain / rounds * 1e6;
    state.counters[ratioName] = managed / plain;
}
}

static void BM_RerouteRound(benchmark::State& state)
{
    Compare(state, "Reroute", "DirectSearches", 20, "units_us_per_round", "direct_us_per_round", "vs_direct");
}
BENCHMARK(BM_RerouteRound)->Iterations(20)->Unit(benchmark::kMillisecond);

static void BM_WalkFrame(benchmark::State& state)
{
    BenchmarkScriptHost& host = GetHost();
    WarmUpScriptHeap([&] { host.TimeLoop("Walk", 200); });
    double seconds = 0;
    for (auto _ : state)
        seconds += host.TimeLoop("Walk", 200);
    state.counters["us_per_frame"] = seconds / ((double)state.iterations() * 200) * 1e6;
    state.counters["bytes_per_frame"] = host.Call("BytesPerWalkFrame", 0);
}
BENCHMARK(BM_WalkFrame)->Iterations(20)->Unit(benchmark::kMillisecond);

static void BM_TargetingStays(benchmark::State& state)
{
    Compare(state, "Stays", "EmptyStays", 10, "targeting_us_per_step", "empty_us_per_step", "vs_empty");
}
BENCHMARK(BM_TargetingStays)->Iterations(20)->Unit(benchmark::kMillisecond);

static void BM_ProjectileFrame(benchmark::State& state)
{
    BenchmarkScriptHost& host = GetHost();
    // Every projectile made and fired, and the loops compiled.
    host.TimeLoop("Flights", 200);
    const int before = host.Call("ProjectileObjects", 0);
    Compare(state, "Flights", "PlainFlights", 50, "projectiles_us_per_frame", "plain_us_per_frame", "vs_plain");
    state.counters["objects_made_after_warm_up"] = host.Call("ProjectileObjects", 0) - before;
}
BENCHMARK(BM_ProjectileFrame)->Iterations(20)->Unit(benchmark::kMillisecond);

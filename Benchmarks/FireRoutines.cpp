// Forty placed units of kinds 11 to 15 shooting at their 0.4 s interval for
// 1,000 frames of 1/30 s (about three shots a frame), in the embedded
// runtime: each shot as the game's fire routine, made and stepped as the
// engine steps a coroutine, against a plain loop making the same transform
// reads and writes, flash instantiations and pool calls
// (Benchmarks/FireRoutineScripts.cs). Both loops hand back their flashes
// and projectiles at each frame's end alike; that clean-up is timed apart
// and left out of both figures.
// - BM_FireRoutines: counters "routine_ms", "plain_ms", "shots" and
//   "vs_plain" (goal: at most 1.3).
#include "Benchmarks/ScriptHost.h"

#include <sstream>
#include <vector>

namespace
{
const int kFrames = 1000;

BenchmarkScriptHost& GetHost()
{
    std::vector<std::string> assemblies;
    std::istringstream game(ZORVA_GAME_ASSEMBLIES);
    for (std::string path; std::getline(game, path, '|');)
        assemblies.push_back(path);
    assemblies.push_back(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "FireRoutineScripts.dll"));
    static BenchmarkScriptHost host(assemblies, "FireRoutineBench");
    return host;
}
}

static void BM_FireRoutines(benchmark::State& state)
{
    BenchmarkScriptHost& host = GetHost();
    // Compiled and warmed before timing.
    host.TimeLoop("Routines", 30);
    host.TimeLoop("Plain", 30);
    double routines = 0, plain = 0;
    for (auto _ : state)
    {
        routines += host.TimeLoop("Routines", kFrames) - host.Call("CleanUpMicroseconds", 0) * 1e-6;
        plain += host.TimeLoop("Plain", kFrames) - host.Call("CleanUpMicroseconds", 0) * 1e-6;
    }
    const double runs = (double)state.iterations();
    state.counters["routine_ms"] = routines / runs * 1e3;
    state.counters["plain_ms"] = plain / runs * 1e3;
    state.counters["shots"] = host.Call("Routines", kFrames);
    state.counters["vs_plain"] = routines / plain;
}
BENCHMARK(BM_FireRoutines)->Iterations(10)->Unit(benchmark::kMillisecond);

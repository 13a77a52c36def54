// The wave spawner's spawn of one unit in the embedded runtime (its clone,
// the component lookup, the five fields, the listener registration;
// WaveSpawner.SpawnUnit) against the engine's own instantiation of the same
// prefab called natively (InstantiateObject), and the full collection a
// wave's start forces:
// - BM_SpawnUnit: counters "managed_us_per_unit", "native_us_per_unit" and
//   "vs_native" (goal: at most 1.5).
// - BM_WaveStartCollection: "pause_ms", one full collection of the script
//   heap with the two wave tables and 26 units alive (the benchmark's heap,
//   not a whole play scene's).
#include "Benchmarks/ScriptHost.h"

#include <sstream>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace
{
const int kUnits = 200;

BenchmarkScriptHost& GetHost()
{
    std::vector<std::string> assemblies;
    std::istringstream game(ZORVA_GAME_ASSEMBLIES);
    for (std::string path; std::getline(game, path, '|');)
        assemblies.push_back(path);
    assemblies.push_back(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "SpawningScripts.dll"));
    static BenchmarkScriptHost host(assemblies, "SpawningBench");
    return host;
}

double NativeSpawns(Object& prefab, std::vector<Object*>& clones)
{
    const Vector3f position(-13.2f, 1.25f, 0.0f);
    const Quaternionf rotation = Quaternionf::identity;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kUnits; ++i)
        clones.push_back(InstantiateObject(prefab, position, rotation));
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

void DestroyClones(std::vector<Object*>& clones)
{
    for (Object* clone : clones)
        DestroyObjectImmediateChecked(clone, true);
    clones.clear();
}
}

static void BM_SpawnUnit(benchmark::State& state)
{
    BenchmarkScriptHost& host = GetHost();
    Object* prefab = Object::FindInstanceInMemory(host.Call("PrefabID", 0));
    if (prefab == nullptr)
    {
        state.SkipWithError("no prefab");
        return;
    }
    std::vector<Object*> clones;
    // Compiled and warmed before timing.
    host.TimeLoop("SpawnUnits", kUnits);
    host.Call("Clear", 0);
    NativeSpawns(*prefab, clones);
    DestroyClones(clones);
    double managed = 0, native = 0;
    for (auto _ : state)
    {
        managed += host.TimeLoop("SpawnUnits", kUnits);
        host.Call("Clear", 0);
        native += NativeSpawns(*prefab, clones);
        DestroyClones(clones);
    }
    const double units = (double)state.iterations() * kUnits;
    state.counters["managed_us_per_unit"] = managed / units * 1e6;
    state.counters["native_us_per_unit"] = native / units * 1e6;
    state.counters["vs_native"] = managed / native;
}
BENCHMARK(BM_SpawnUnit)->Iterations(10)->Unit(benchmark::kMillisecond);

static void BM_WaveStartCollection(benchmark::State& state)
{
    BenchmarkScriptHost& host = GetHost();
    host.TimeLoop("FullCollection", 1);
    double seconds = 0;
    for (auto _ : state)
        seconds += host.TimeLoop("FullCollection", 1);
    state.counters["pause_ms"] = seconds / (double)state.iterations() * 1e3;
}
BENCHMARK(BM_WaveStartCollection)->Iterations(10)->Unit(benchmark::kMillisecond);

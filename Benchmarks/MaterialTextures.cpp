// Scripts' material setters and pixel copies on the embedded runtime, each
// beside its native reference:
// - BM_MaterialSetColorByName / BM_MaterialSetFloatByName: 10^6 calls of
//   Material.SetColor / SetFloat with an ASCII name from a script, against
//   the same internal call taking the property ID (registered here);
//   "vs_by_id" (goal at most 2) and "heap_growth_bytes" (goal 0: the name
//   is looked up from the stack);
// - BM_SetPixels32 / BM_GetPixels32: rounds of 120 whole-level copies of a
//   256 x 256 texture from a script, each beside 120 memcpy of the same
//   bytes into one buffer of the same size, and 120 into fresh memory (where
//   a new array of each read lands); "vs_memcpy" (goal at most 3) and
//   "vs_memcpy_into_fresh_memory" are ratios of the median rounds. The
//   script heap is collected about once in 29 reads, so that a round of
//   reads spans about four collections.
#include "Benchmarks/ScriptHost.h"
#include "Benchmarks/MemcpyReferences.h"

#include <mono/metadata/mono-gc.h>

#include <cstring>
#include <vector>

#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"

namespace
{
const int kSetterCalls = 1000000;
const int kPixelCopies = 120;

BenchmarkScriptHost& GetHost()
{
    static BenchmarkScriptHost host(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "MaterialTextures.dll"),
                                    "MaterialTextureBench");
    return host;
}

void SetColorByID(MonoObject* material, int nameID, ColorRGBAf* color)
{
    ScriptingWrapperToReceiver<Zorva::Material>(material).SetColor(nameID, *color);
}

void SetFloatByID(MonoObject* material, int nameID, float value)
{
    ScriptingWrapperToReceiver<Zorva::Material>(material).SetFloat(nameID, value);
}

BenchmarkScriptHost& GetHostWithByIDCalls()
{
    // The runtime starts with the host; the calls are added before the
    // loops that use them are compiled.
    BenchmarkScriptHost& host = GetHost();
    static bool registered = false;
    if (!registered)
    {
        AddInternalCall("MaterialTextureBench::SetColorByID", reinterpret_cast<const void*>(&SetColorByID));
        AddInternalCall("MaterialTextureBench::SetFloatByID", reinterpret_cast<const void*>(&SetFloatByID));
        registered = true;
    }
    return host;
}

// The script's copies beside the memcpy references of a level's bytes.
void RunBesideMemcpy(benchmark::State& state, const char* managedLoop, int n)
{
    BenchmarkScriptHost& host = GetHost();
    static MemcpyReferences references(256 * 256 * 4);
    RunBesideMemcpyReferences(state, references, n, [&] { return host.TimeLoop(managedLoop, n); });
}

// Both loops in managed code, in turn in every iteration.
void RunByNameAndByID(benchmark::State& state, const char* byName, const char* byID)
{
    BenchmarkScriptHost& host = GetHostWithByIDCalls();
    host.TimeLoop(byName, kSetterCalls);
    host.TimeLoop(byID, kSetterCalls);
    const int64_t heapBefore = mono_gc_get_heap_size();
    double name = 0.0, id = 0.0;
    for (auto _ : state)
    {
        name += host.TimeLoop(byName, kSetterCalls);
        id += host.TimeLoop(byID, kSetterCalls);
    }
    const int64_t heapAfter = mono_gc_get_heap_size();
    const double calls = double(state.iterations()) * kSetterCalls;
    state.counters["by_name_ns_per_call"] = name / calls * 1e9;
    state.counters["by_id_ns_per_call"] = id / calls * 1e9;
    state.counters["vs_by_id"] = name / id;
    state.counters["heap_growth_bytes"] = double(heapAfter - heapBefore);
}

void BM_MaterialSetColorByName(benchmark::State& state)
{
    RunByNameAndByID(state, "SetColorByName", "SetColorByIDLoop");
}
BENCHMARK(BM_MaterialSetColorByName)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_MaterialSetFloatByName(benchmark::State& state)
{
    RunByNameAndByID(state, "SetFloatByName", "SetFloatByIDLoop");
}
BENCHMARK(BM_MaterialSetFloatByName)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SetPixels32(benchmark::State& state)
{
    RunBesideMemcpy(state, "SetPixels32", kPixelCopies);
}
BENCHMARK(BM_SetPixels32)->Iterations(60)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_GetPixels32(benchmark::State& state)
{
    RunBesideMemcpy(state, "GetPixels32", kPixelCopies);
}
BENCHMARK(BM_GetPixels32)->Iterations(60)->Unit(benchmark::kMicrosecond)->UseManualTime();
}

// Scripts' material setters and pixel copies on the embedded runtime, each
// beside its native reference:
// - BM_MaterialSetColorByName / BM_MaterialSetFloatByName: 10^6 calls of
//   Material.SetColor / SetFloat with an ASCII name from a script, against
//   the same internal call taking the property ID (registered here);
//   "vs_by_id" (goal at most 2) and "heap_growth_bytes" (goal 0: the name
//   is looked up from the stack);
// - BM_SetPixels32 / BM_GetPixels32: rounds of 20 whole-level copies of a
//   256 x 256 texture from a script, each beside 20 memcpy of the same bytes
//   into one buffer of the same size, and 20 into fresh memory (where a new
//   array of each read lands); "vs_memcpy" (goal at most 3) and
//   "vs_memcpy_into_fresh_memory" are ratios of the median rounds.
#include "Benchmarks/ScriptHost.h"
#include "Benchmarks/SideBySide.h"

#include <mono/metadata/mono-gc.h>

#include <cstring>
#include <vector>

#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"

namespace
{
const int kSetterCalls = 1000000;
const int kPixelCopies = 20;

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

const size_t kLevelBytes = 256 * 256 * 4;

__attribute__((noinline)) int Memcpy(int n)
{
    static std::vector<uint8_t> source(kLevelBytes, 7), destination(kLevelBytes);
    for (int i = 0; i < n; ++i)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    return destination[n & 0xFF];
}

// The same copies, each into the next of as many level-sized buffers as fill
// the script heap's reservation at start-up: a script's new array is written
// where the one the same number of reads ago was, so both destinations are
// equally far from the cache.
__attribute__((noinline)) int MemcpyIntoFreshMemory(int n)
{
    static std::vector<uint8_t> source(kLevelBytes, 7), destinations((16u << 20) + kLevelBytes, 1);
    static size_t next = 0;
    const size_t buffers = destinations.size() / kLevelBytes;
    for (int i = 0; i < n; ++i)
    {
        std::memcpy(destinations.data() + next * kLevelBytes, source.data(), source.size());
        benchmark::ClobberMemory();
        next = (next + 1) % buffers;
    }
    return destinations[n & 0xFF];
}

double TimeNative(int (*loop)(int), int n)
{
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(loop(n));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The script's copies, memcpy into one buffer and memcpy into fresh memory in
// turn in every round (the first of them changing), the medians compared, so
// that a loaded machine favours none; "vs_memcpy" against the one buffer,
// "vs_memcpy_into_fresh_memory" against the fresh memory. The collections
// the script's copies caused are counted per copy.
void RunBesideMemcpy(benchmark::State& state, const char* managedLoop, int n)
{
    BenchmarkScriptHost& host = GetHost();
    auto timeManaged = [&] { return host.TimeLoop(managedLoop, n); };
    auto timeWarm = [n] { return TimeNative(&Memcpy, n); };
    auto timeFresh = [n] { return TimeNative(&MemcpyIntoFreshMemory, n); };
    timeManaged();
    timeWarm();
    // Every fresh buffer written once before the timed rounds.
    TimeNative(&MemcpyIntoFreshMemory, 80);
    const int collections = mono_gc_collection_count(0);
    std::vector<double> managed, warm, fresh;
    int round = 0;
    for (auto _ : state)
    {
        double m = 0.0, w = 0.0, f = 0.0;
        switch (round++ % 3)
        {
        case 0: m = timeManaged(); w = timeWarm(); f = timeFresh(); break;
        case 1: w = timeWarm(); f = timeFresh(); m = timeManaged(); break;
        default: f = timeFresh(); m = timeManaged(); w = timeWarm(); break;
        }
        state.SetIterationTime(m);
        managed.push_back(m);
        warm.push_back(w);
        fresh.push_back(f);
    }
    const double medianManaged = sidebyside::Median(managed);
    const double medianWarm = sidebyside::Median(warm);
    const double medianFresh = sidebyside::Median(fresh);
    state.counters["managed_us_per_copy"] = medianManaged / n * 1e6;
    state.counters["memcpy_us_per_copy"] = medianWarm / n * 1e6;
    state.counters["memcpy_into_fresh_memory_us_per_copy"] = medianFresh / n * 1e6;
    sidebyside::SetRatio(state, "vs_memcpy", sidebyside::kMeasuredOverReference, medianManaged, medianWarm);
    sidebyside::SetRatio(state, "vs_memcpy_into_fresh_memory", sidebyside::kMeasuredOverReference, medianManaged,
                         medianFresh);
    state.counters["collections_per_copy"] =
        double(mono_gc_collection_count(0) - collections) / (double(state.iterations()) * n);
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

// Scripts' TerrainData.GetHeights and SetHeightsDelayLOD of a whole 513 x 513
// map of the benchmarks' wave heights on the embedded runtime, beside the
// engine's Heightmap::GetHeights and SetHeights (delayed LOD) of the same
// values called natively: BM_ScriptGetHeights and BM_ScriptSetHeightsDelayLOD,
// counter "vs_native" (goal: within 1.5). A script's GetHeights makes a new
// array each call, which the native call (into one kept buffer) does not.
#include "Benchmarks/ScriptHost.h"
#include "Benchmarks/WaveHeights.h"

#include <vector>

#include "Runtime/Graphics/Heightmap/Heightmap.h"

namespace
{
const int kSide = 513;
const int kCalls = 20;

BenchmarkScriptHost& GetHost()
{
    static BenchmarkScriptHost host(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "TerrainScripts.dll"), "TerrainScriptBench");
    return host;
}

struct NativeMap
{
    Heightmap map{ nullptr };
    std::vector<float> values = WaveHeights(kSide);
    std::vector<float> read = std::vector<float>(size_t(kSide) * kSide);

    NativeMap()
    {
        map.SetResolution(kSide);
        map.SetSize(Vector3f(500.0f, 50.0f, 500.0f));
        map.SetHeights(0, 0, kSide, kSide, values.data(), false);
    }
};

NativeMap& Native()
{
    static NativeMap native;
    return native;
}

template <class Body> double Seconds(Body body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double NativeGet(int n)
{
    NativeMap& native = Native();
    return Seconds([&] {
        float sum = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            native.map.GetHeights(0, 0, kSide, kSide, native.read.data());
            sum += native.read[size_t(kSide / 2) * kSide + kSide / 3];
        }
        benchmark::DoNotOptimize(sum);
    });
}

double NativeSetDelayed(int n)
{
    NativeMap& native = Native();
    return Seconds([&] {
        for (int i = 0; i < n; ++i)
            native.map.SetHeights(0, 0, kSide, kSide, native.values.data(), true);
    });
}

void SideBySide(benchmark::State& state, const char* method, double (*native)(int))
{
    BenchmarkScriptHost& host = GetHost();
    // The first round makes the data and compiles the loop; the heap's
    // memory goes round once before anything is timed.
    WarmUpScriptHeap([&] { host.TimeLoop(method, 1); });
    native(1);
    double managed = 0.0, nativeSeconds = 0.0;
    for (auto _ : state)
    {
        managed += host.TimeLoop(method, kCalls);
        nativeSeconds += native(kCalls);
    }
    const double calls = double(state.iterations()) * kCalls;
    state.counters["managed_us_per_call"] = managed / calls * 1e6;
    state.counters["native_us_per_call"] = nativeSeconds / calls * 1e6;
    state.counters["vs_native"] = managed / nativeSeconds;
}

void BM_ScriptGetHeights(benchmark::State& state) { SideBySide(state, "GetHeights", NativeGet); }
void BM_ScriptSetHeightsDelayLOD(benchmark::State& state) { SideBySide(state, "SetHeightsDelayLOD", NativeSetDelayed); }
BENCHMARK(BM_ScriptGetHeights)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptSetHeightsDelayLOD)->Iterations(5)->Unit(benchmark::kMillisecond);
} // namespace

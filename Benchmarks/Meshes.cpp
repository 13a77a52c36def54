// Scripts' mesh channels and renderer materials on the embedded runtime,
// each beside its reference:
// - BM_MeshVerticesSetGet / BM_MeshUvSetGet: rounds of 50 sets and gets of
//   a whole 65,000-vertex channel from a script, each beside 50 memcpy of
//   the same bytes there and back between two buffers of the same size;
//   "vs_memcpy" is the ratio of the median rounds (goal at most 2: one block
//   copy each way plus the mesh's checks; the reference's two buffers are
//   64-byte aligned). Each get is a new array: the
//   script heap is collected about once in 8 (vertices) or 13 (uv) gets, so
//   that a round spans several collections, and the rounds start once the
//   heap has gone round ("warm_up_rounds");
// - BM_RendererSharedMaterial / BM_RendererMaterial: 10^6 reads of
//   renderer.sharedMaterial and of renderer.material (after its first
//   instancing), against component.transform in the same run;
//   "vs_transform" (goal at most 2) and "heap_growth_bytes" (goal 0).
#include "Benchmarks/ScriptHost.h"
#include "Benchmarks/SideBySide.h"

#include <mono/metadata/mono-gc.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

namespace
{
const int kVertices = 65000;
const int kChannelCopies = 50;
const int kReads = 1000000;

BenchmarkScriptHost& GetHost()
{
    static BenchmarkScriptHost host(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "Meshes.dll"), "MeshBench");
    return host;
}

// Both buffers start on a 64-byte line, so that the reference is not
// slowed by how its two ends lie against each other (the C library's copy
// is, at some offsets, a tenth of its speed).
template<size_t kBytes> __attribute__((noinline)) int CopyBothWays(int n)
{
    static uint8_t* script = static_cast<uint8_t*>(std::aligned_alloc(64, (kBytes + 63) / 64 * 64));
    static uint8_t* engine = static_cast<uint8_t*>(std::aligned_alloc(64, (kBytes + 63) / 64 * 64));
    static const bool filled = (std::memset(script, 7, kBytes), std::memset(engine, 0, kBytes), true);
    (void)filled;
    for (int i = 0; i < n; ++i)
    {
        std::memcpy(engine, script, kBytes);
        benchmark::ClobberMemory();
        std::memcpy(script, engine, kBytes);
        benchmark::ClobberMemory();
    }
    return script[n & 0xFF];
}

double TimeNative(int (*loop)(int), int n)
{
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(loop(n));
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

// Both bodies in turn in every round, the medians compared, so that a
// loaded machine favours neither.
void RunBesideMemcpy(benchmark::State& state, const char* managedLoop, int (*nativeLoop)(int))
{
    BenchmarkScriptHost& host = GetHost();
    const int warmUpRounds = WarmUpScriptHeap([&] { host.TimeLoop(managedLoop, kChannelCopies); });
    std::vector<double> managed, native;
    sidebyside::Compare(state, "vs_memcpy", sidebyside::kMeasuredOverReference,
                        [&] { managed.push_back(host.TimeLoop(managedLoop, kChannelCopies)); },
                        [&] { native.push_back(TimeNative(nativeLoop, kChannelCopies)); });
    state.counters["managed_us_per_set_and_get"] = sidebyside::Median(managed) / kChannelCopies * 1e6;
    state.counters["memcpy_us_per_two_copies"] = sidebyside::Median(native) / kChannelCopies * 1e6;
    state.counters["warm_up_rounds"] = warmUpRounds;
}

// Both loops in managed code, in turn in every iteration.
void RunBesideTransform(benchmark::State& state, const char* loop)
{
    BenchmarkScriptHost& host = GetHost();
    host.TimeLoop(loop, kReads);
    host.TimeLoop("ComponentTransform", kReads);
    const int64_t heapBefore = mono_gc_get_heap_size();
    double measured = 0.0, transform = 0.0;
    for (auto _ : state)
    {
        measured += host.TimeLoop(loop, kReads);
        transform += host.TimeLoop("ComponentTransform", kReads);
    }
    const int64_t heapAfter = mono_gc_get_heap_size();
    const double reads = double(state.iterations()) * kReads;
    state.counters["ns_per_read"] = measured / reads * 1e9;
    state.counters["transform_ns_per_read"] = transform / reads * 1e9;
    state.counters["vs_transform"] = measured / transform;
    state.counters["heap_growth_bytes"] = double(heapAfter - heapBefore);
}

void BM_MeshVerticesSetGet(benchmark::State& state)
{
    RunBesideMemcpy(state, "Vertices", &CopyBothWays<kVertices * sizeof(Vector3f)>);
}
BENCHMARK(BM_MeshVerticesSetGet)->Iterations(40)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_MeshUvSetGet(benchmark::State& state)
{
    RunBesideMemcpy(state, "Uv", &CopyBothWays<kVertices * sizeof(Vector2f)>);
}
BENCHMARK(BM_MeshUvSetGet)->Iterations(40)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_RendererSharedMaterial(benchmark::State& state)
{
    RunBesideTransform(state, "SharedMaterial");
}
BENCHMARK(BM_RendererSharedMaterial)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_RendererMaterial(benchmark::State& state)
{
    RunBesideTransform(state, "OwnMaterial");
}
BENCHMARK(BM_RendererMaterial)->Iterations(3)->Unit(benchmark::kMillisecond);
}

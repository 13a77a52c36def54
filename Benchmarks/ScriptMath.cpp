// Script arithmetic on the embedded runtime, each loop of 10^7 iterations in
// managed code (every formula in double, rounded to float at each step)
// beside the same loop in C++ on the engine's float types:
// - BM_VectorAndMathfLoop: a Vector3 addition, a scaling, a normalisation,
//   a Mathf.Lerp and a Mathf.Clamp;
// - BM_RotationAndMatrixLoop: a quaternion product, a vector rotation, a
//   matrix product and a MultiplyPoint.
// Counters of each: "managed_ns_per_iteration", "native_ns_per_iteration",
// "vs_native" (managed / native; the goal is at most 4) and
// "heap_growth_bytes", what the collector's heap grew by over the managed
// loops (the goal is 0: the value types allocate nothing).
#include "Benchmarks/ScriptHost.h"

#include <mono/metadata/mono-gc.h>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

namespace
{
const int kIterations = 10000000;

BenchmarkScriptHost& GetHost()
{
    static BenchmarkScriptHost host(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "ScriptMath.dll"), "MathBench");
    return host;
}

float Clamp(float value, float lo, float hi)
{
    return value < lo ? lo : (value > hi ? hi : value);
}

__attribute__((noinline)) int NativeLoop(int n)
{
    Vector3f position(1.0f, 2.0f, 3.0f);
    const Vector3f step(0.001f, -0.002f, 0.003f);
    float f = 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        position = position + step;
        position = position * 0.9999f;
        const Vector3f direction = NormalizeSafe(position);
        f = f + (direction.x - f) * Clamp(0.25f, 0.0f, 1.0f);
        f = Clamp(f, -0.5f, 0.5f);
        sum += direction.y;
    }
    return (int)(sum + f * 1000.0f);
}

__attribute__((noinline)) int NativeRotationLoop(int n)
{
    Quaternionf q(0.0f, 0.0f, 0.0f, 1.0f);
    const Quaternionf step(0.01f, 0.02f, 0.005f, 0.9997f);
    Vector3f v(1.0f, 0.0f, 0.0f);
    Matrix4x4f m = IdentityMatrix4x4;
    Matrix4x4f turn;
    turn.SetTRS(Vector3f(0.001f, 0.0f, 0.0f), step, Vector3f(1.0f, 1.0f, 1.0f));
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        q = q * step;
        v = RotateVectorByQuat(q, v);
        MultiplyMatrices4x4(&m, &turn, &m);
        Vector3f p;
        m.ProjectPoint3(v, p);
        sum += p.x;
    }
    return (int)(sum + q.w + v.y + m[0]);
}

double TimeNative(int (*loop)(int), int n)
{
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(loop(n));
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

void RunLoops(benchmark::State& state, const char* managedLoop, int (*nativeLoop)(int))
{
    BenchmarkScriptHost& host = GetHost();
    // Compiled, and whatever the first run allocates allocated, before timing.
    host.TimeLoop(managedLoop, kIterations);
    const int64_t heapBefore = mono_gc_get_heap_size();
    double managed = 0.0, native = 0.0;
    for (auto _ : state)
    {
        managed += host.TimeLoop(managedLoop, kIterations);
        native += TimeNative(nativeLoop, kIterations);
    }
    const int64_t heapAfter = mono_gc_get_heap_size();
    const double iterations = (double)state.iterations() * kIterations;
    state.counters["managed_ns_per_iteration"] = managed / iterations * 1e9;
    state.counters["native_ns_per_iteration"] = native / iterations * 1e9;
    state.counters["vs_native"] = managed / native;
    state.counters["heap_growth_bytes"] = (double)(heapAfter - heapBefore);
    state.SetItemsProcessed((int64_t)iterations);
}

void BM_VectorAndMathfLoop(benchmark::State& state)
{
    RunLoops(state, "VectorLoop", &NativeLoop);
}
BENCHMARK(BM_VectorAndMathfLoop)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_RotationAndMatrixLoop(benchmark::State& state)
{
    RunLoops(state, "RotationLoop", &NativeRotationLoop);
}
BENCHMARK(BM_RotationAndMatrixLoop)->Iterations(3)->Unit(benchmark::kMillisecond);
}

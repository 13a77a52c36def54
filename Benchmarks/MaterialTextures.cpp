// Scripts' material setters and pixel copies on the embedded runtime, each
// beside its native reference:
// - BM_MaterialSetColorByName / BM_MaterialSetFloatByName: 10^6 calls of
//   Material.SetColor / SetFloat with an ASCII name from a script, against
//   the engine's setter by property ID; "vs_native" (goal at most 2) and
//   "heap_growth_bytes" (goal 0: the name is looked up from the stack);
// - BM_SetPixels32 / BM_GetPixels32: 200 whole-level copies of a 256 x 256
//   texture from a script, against memcpy of the same bytes; "vs_memcpy"
//   (goal at most 3).
#include "Benchmarks/ScriptHost.h"

#include <mono/metadata/mono-gc.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Shaders/Material.h"

namespace
{
const int kSetterCalls = 1000000;
const int kPixelCopies = 200;

BenchmarkScriptHost& GetHost()
{
    static BenchmarkScriptHost host(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "MaterialTextures.dll"),
                                    "MaterialTextureBench");
    return host;
}

Zorva::Material& NativeMaterial()
{
    static Zorva::Material* material = Zorva::Material::NewMaterial();
    return *material;
}

__attribute__((noinline)) int NativeSetColor(int n)
{
    Zorva::Material& material = NativeMaterial();
    const int id = GetShaderPropertyID("_Color");
    for (int i = 0; i < n; ++i)
        material.SetColor(id, ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f));
    return n;
}

__attribute__((noinline)) int NativeSetFloat(int n)
{
    Zorva::Material& material = NativeMaterial();
    const int id = GetShaderPropertyID("_Gloss");
    for (int i = 0; i < n; ++i)
        material.SetFloat(id, float(i));
    return n;
}

__attribute__((noinline)) int Memcpy(int n)
{
    static std::vector<uint8_t> source(256 * 256 * 4, 7), destination(256 * 256 * 4);
    for (int i = 0; i < n; ++i)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    return destination[n & 0xFF];
}

double TimeNative(int (*loop)(int), int n)
{
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(loop(n));
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

void RunSideBySide(benchmark::State& state, const char* managedLoop, int (*nativeLoop)(int), int n,
                   const char* ratioName)
{
    BenchmarkScriptHost& host = GetHost();
    host.TimeLoop(managedLoop, n);
    TimeNative(nativeLoop, n);
    const int64_t heapBefore = mono_gc_get_heap_size();
    double managed = 0.0, native = 0.0;
    for (auto _ : state)
    {
        managed += host.TimeLoop(managedLoop, n);
        native += TimeNative(nativeLoop, n);
    }
    const int64_t heapAfter = mono_gc_get_heap_size();
    const double calls = double(state.iterations()) * n;
    state.counters["managed_ns_per_call"] = managed / calls * 1e9;
    state.counters["native_ns_per_call"] = native / calls * 1e9;
    state.counters[ratioName] = managed / native;
    state.counters["heap_growth_bytes"] = double(heapAfter - heapBefore);
}

void BM_MaterialSetColorByName(benchmark::State& state)
{
    RunSideBySide(state, "SetColorByName", &NativeSetColor, kSetterCalls, "vs_native");
}
BENCHMARK(BM_MaterialSetColorByName)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_MaterialSetFloatByName(benchmark::State& state)
{
    RunSideBySide(state, "SetFloatByName", &NativeSetFloat, kSetterCalls, "vs_native");
}
BENCHMARK(BM_MaterialSetFloatByName)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SetPixels32(benchmark::State& state)
{
    RunSideBySide(state, "SetPixels32", &Memcpy, kPixelCopies, "vs_memcpy");
}
BENCHMARK(BM_SetPixels32)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_GetPixels32(benchmark::State& state)
{
    RunSideBySide(state, "GetPixels32", &Memcpy, kPixelCopies, "vs_memcpy");
}
BENCHMARK(BM_GetPixels32)->Iterations(3)->Unit(benchmark::kMillisecond);
}

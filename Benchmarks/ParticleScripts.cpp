// Scripts' particle lists on the embedded runtime, each beside memcpy of the
// same bytes (16250 particles of 60 bytes):
// - BM_ParticlesSetFromScript: 100 assignments of the whole list from a
//   script (angles to radians, colours to bytes, dead particles dropped);
// - BM_ParticlesGetFromScript: 100 reads of the whole list into new arrays.
// "vs_memcpy" is the script's time over the copy's; goal at most 4.
#include "Benchmarks/ScriptHost.h"

#include <cstring>
#include <vector>

#include "Runtime/Filters/Particles/ParticleStruct.h"

namespace
{
const int kCopies = 100;
const size_t kBytes = size_t(kMaxParticleCount) * sizeof(ScriptParticle);

BenchmarkScriptHost& GetHost()
{
    static BenchmarkScriptHost host(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "ParticleScripts.dll"), "ParticleScriptBench");
    return host;
}

__attribute__((noinline)) int Memcpy(int n)
{
    static std::vector<uint8_t> source(kBytes, 7), destination(kBytes);
    for (int i = 0; i < n; ++i)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    return destination[size_t(n) % kBytes];
}

double TimeNative(int n)
{
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(Memcpy(n));
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

void RunBesideMemcpy(benchmark::State& state, const char* managedLoop)
{
    BenchmarkScriptHost& host = GetHost();
    host.TimeLoop(managedLoop, kCopies);
    TimeNative(kCopies);
    double managed = 0.0, native = 0.0;
    for (auto _ : state)
    {
        managed += host.TimeLoop(managedLoop, kCopies);
        native += TimeNative(kCopies);
    }
    const double copies = double(state.iterations()) * kCopies;
    state.counters["script_us_per_list"] = managed / copies * 1e6;
    state.counters["memcpy_us_per_list"] = native / copies * 1e6;
    state.counters["vs_memcpy"] = managed / native;
}

void BM_ParticlesSetFromScript(benchmark::State& state)
{
    RunBesideMemcpy(state, "SetParticles");
}
BENCHMARK(BM_ParticlesSetFromScript)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ParticlesGetFromScript(benchmark::State& state)
{
    RunBesideMemcpy(state, "GetParticles");
}
BENCHMARK(BM_ParticlesGetFromScript)->Iterations(5)->Unit(benchmark::kMillisecond);
}

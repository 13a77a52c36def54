// Scripts' particle lists on the embedded runtime, each beside memcpy of the
// same bytes (16250 particles of 60 bytes):
// - BM_ParticlesSetFromScript: rounds of 10 assignments of the whole list
//   from a script (angles to radians, colours to bytes, dead particles
//   dropped);
// - BM_ParticlesGetFromScript: rounds of 10 reads of the whole list into new
//   arrays.
// Each round runs beside 10 memcpy of the same bytes into one buffer of the
// same size; "vs_memcpy" is the ratio of the median rounds, goal at most 4.
#include "Benchmarks/ScriptHost.h"
#include "Benchmarks/SideBySide.h"

#include <cstring>
#include <vector>

#include "Runtime/Filters/Particles/ParticleStruct.h"

namespace
{
const int kCopies = 10;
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

// Both bodies in turn in every round, the medians compared, so that a
// loaded machine favours neither.
void RunBesideMemcpy(benchmark::State& state, const char* managedLoop)
{
    BenchmarkScriptHost& host = GetHost();
    std::vector<double> managed, native;
    sidebyside::Compare(state, "vs_memcpy", sidebyside::kMeasuredOverReference,
                        [&] { managed.push_back(host.TimeLoop(managedLoop, kCopies)); },
                        [&] { native.push_back(TimeNative(kCopies)); });
    state.counters["script_us_per_list"] = sidebyside::Median(managed) / kCopies * 1e6;
    state.counters["memcpy_us_per_list"] = sidebyside::Median(native) / kCopies * 1e6;
}

void BM_ParticlesSetFromScript(benchmark::State& state)
{
    RunBesideMemcpy(state, "SetParticles");
}
BENCHMARK(BM_ParticlesSetFromScript)->Iterations(40)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_ParticlesGetFromScript(benchmark::State& state)
{
    RunBesideMemcpy(state, "GetParticles");
}
BENCHMARK(BM_ParticlesGetFromScript)->Iterations(40)->Unit(benchmark::kMicrosecond)->UseManualTime();
}

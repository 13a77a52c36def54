// Scripts' particle lists on the embedded runtime, each beside memcpy of the
// same bytes (16250 particles of 60 bytes):
// - BM_ParticlesSetFromScript: rounds of 30 assignments of the whole list
//   from a script (angles to radians, colours to bytes, dead particles
//   dropped);
// - BM_ParticlesGetFromScript: rounds of 30 reads of the whole list into new
//   arrays (the script heap is collected about once in 6, so that a round
//   spans about five collections).
// Each round runs beside 30 memcpy of the same bytes into one buffer of the
// same size and 30 into fresh memory (where a new array of each read lands);
// "vs_memcpy" (goal at most 4) and "vs_memcpy_into_fresh_memory" are ratios
// of the median rounds.
#include "Benchmarks/ScriptHost.h"
#include "Benchmarks/MemcpyReferences.h"

#include <cstring>
#include <vector>

#include "Runtime/Filters/Particles/ParticleStruct.h"

namespace
{
const int kCopies = 30;
const size_t kBytes = size_t(kMaxParticleCount) * sizeof(ScriptParticle);

BenchmarkScriptHost& GetHost()
{
    static BenchmarkScriptHost host(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "ParticleScripts.dll"), "ParticleScriptBench");
    return host;
}

// The script's copies beside the memcpy references of a list's bytes.
void RunBesideMemcpy(benchmark::State& state, const char* managedLoop)
{
    BenchmarkScriptHost& host = GetHost();
    static MemcpyReferences references(kBytes);
    RunBesideMemcpyReferences(state, references, kCopies, [&] { return host.TimeLoop(managedLoop, kCopies); });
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

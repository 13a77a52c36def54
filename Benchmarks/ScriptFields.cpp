// Reading script fields, against memcpy of the same bytes:
// - 10,000 behaviours of twenty value fields each, read on the main thread
//   into their bound instances, and the same through the loading thread's
//   path (the fields copied with the class's type tree, then put into the
//   instance when it binds). Counters: "ns_per_field" (the read, less the
//   memcpy, per field), "vs_memcpy".
// - one behaviour holding an array of 1,000,000 floats: the array is read
//   with one block copy into a new managed array (which the runtime clears
//   when it makes it). Counter "vs_memcpy", the goal at most 2; the
//   collections that the arrays left behind call for run outside the timing.
// Every iteration times the read and the memcpy of the same bytes once each.
// make bench runs it; the machine's load shows in the wall-clock times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "Benchmarks/ScriptBenchHost.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace
{
const int kBehaviourCount = 10000;
const int kFieldsPerBehaviour = 20;
const int kArrayLength = 1000000;

ScriptBenchHost& GetHost()
{
    static ScriptBenchHost host(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "ScriptFields.dll"));
    return host;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reads a behaviour's whole bytes into it, with the reader's options.
void Read(MonoBehaviour& behaviour, std::vector<uint8_t>& bytes, int options)
{
    MemoryCacher cache(bytes);
    BinaryStreamReader reader(options);
    reader.Init(cache, 0, bytes.size());
    behaviour.TransferRead(reader);
    reader.End();
}

struct Behaviours
{
    Behaviours()
    {
        for (int i = 0; i < kBehaviourCount; ++i)
            behaviours.push_back(GetHost().NewBehaviour("BenchTwentyFields"));
        WriteObjectToVector(*behaviours[0], bytes);
        copy.resize(bytes.size() * kBehaviourCount);
    }
    std::vector<MonoBehaviour*> behaviours;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> copy;
};

Behaviours& GetBehaviours()
{
    static Behaviours behaviours;
    return behaviours;
}

double MemcpyBehaviourBytes(Behaviours& all)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBehaviourCount; ++i)
        std::memcpy(all.copy.data() + i * all.bytes.size(), all.bytes.data(), all.bytes.size());
    benchmark::DoNotOptimize(all.copy.data());
    return Seconds(start);
}

void ReportFields(benchmark::State& state, double seconds, double memcpySeconds)
{
    const double fields = (double)state.iterations() * kBehaviourCount * kFieldsPerBehaviour;
    state.counters["ns_per_field"] = (seconds - memcpySeconds) / fields * 1e9;
    state.counters["vs_memcpy"] = seconds / memcpySeconds;
    state.SetItemsProcessed((int64_t)(state.iterations() * kBehaviourCount));
}

void BM_ReadTwentyFieldBehaviours(benchmark::State& state)
{
    Behaviours& all = GetBehaviours();
    double seconds = 0.0, memcpySeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (MonoBehaviour* behaviour : all.behaviours)
            Read(*behaviour, all.bytes, 0);
        seconds += Seconds(start);
        memcpySeconds += MemcpyBehaviourBytes(all);
    }
    ReportFields(state, seconds, memcpySeconds);
}
BENCHMARK(BM_ReadTwentyFieldBehaviours)->Unit(benchmark::kMillisecond);

void BM_ReadTwentyFieldBehavioursThroughTheLoadingThreadsPath(benchmark::State& state)
{
    Behaviours& all = GetBehaviours();
    double seconds = 0.0, memcpySeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (MonoBehaviour* behaviour : all.behaviours)
        {
            Read(*behaviour, all.bytes, kThreadedSerialization);
            behaviour->BindLoadedScript();
        }
        seconds += Seconds(start);
        memcpySeconds += MemcpyBehaviourBytes(all);
    }
    ReportFields(state, seconds, memcpySeconds);
}
BENCHMARK(BM_ReadTwentyFieldBehavioursThroughTheLoadingThreadsPath)->Unit(benchmark::kMillisecond);

void BM_ReadMillionFloatArray(benchmark::State& state)
{
    MonoBehaviour* behaviour = GetHost().NewBehaviour("BenchFloatArray");
    int length = kArrayLength;
    void* args[] = { &length };
    MonoObject* exception = nullptr;
    mono_runtime_invoke(behaviour->FindMethod("Fill"), behaviour->GetInstance(), args, &exception);
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*behaviour, bytes);
    std::vector<uint8_t> copy(bytes.size());
    double seconds = 0.0, memcpySeconds = 0.0;
    for (auto _ : state)
    {
        // Collections (each read leaves a 4 MB array behind) run between the timed parts.
        CollectScriptingGarbage();
        auto start = std::chrono::steady_clock::now();
        Read(*behaviour, bytes, 0);
        seconds += Seconds(start);
        start = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        memcpySeconds += Seconds(start);
    }
    state.counters["vs_memcpy"] = seconds / memcpySeconds;
    state.SetBytesProcessed((int64_t)(state.iterations() * bytes.size()));
    DestroySingleObject(behaviour);
}
BENCHMARK(BM_ReadMillionFloatArray)->Unit(benchmark::kMillisecond);
}

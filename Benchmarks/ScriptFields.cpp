// Reading script fields, side by side with memcpy of the same bytes:
// - 10,000 behaviours of twenty value fields each, read on the main thread
//   into their bound instances, and the same through the loading thread's
//   path (the fields copied along the class's type tree, then put into the
//   instance when it binds). Counters "vs_memcpy" (read time / memcpy time)
//   and "ns_per_field" (the read's median time per field).
// - one behaviour holding an array of 1,000,000 floats: the array is read
//   with one block copy into a new managed array (which the runtime clears
//   when it makes it). Counter "vs_memcpy", the goal at most 2; once with the
//   collections the arrays left behind call for run between the iterations,
//   once with them where they fall.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Benchmarks/SideBySide.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Support/ScriptRuntimeHost.h"

namespace
{
const int kBehaviourCount = 10000;
const int kFieldsPerBehaviour = 20;
const int kArrayLength = 1000000;

ScriptRuntimeHost& GetHost()
{
    static ScriptRuntimeHost host(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "ScriptFields.dll"));
    return host;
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

// The read of every behaviour against copying its bytes as often.
template<class ReadOne>
void CompareBehaviours(benchmark::State& state, ReadOne readOne)
{
    Behaviours& all = GetBehaviours();
    sidebyside::Compare(state, "vs_memcpy", sidebyside::kMeasuredOverReference,
                        [&] {
                            for (MonoBehaviour* behaviour : all.behaviours)
                                readOne(*behaviour, all.bytes);
                        },
                        [&] {
                            for (int i = 0; i < kBehaviourCount; ++i)
                                std::memcpy(all.copy.data() + i * all.bytes.size(), all.bytes.data(), all.bytes.size());
                            benchmark::DoNotOptimize(all.copy.data());
                        });
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}

void SetTimePerField(benchmark::State& state)
{
    // The reported time is the read's; per field of one behaviour.
    state.counters["ns_per_field"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBehaviourCount * kFieldsPerBehaviour,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReadTwentyFieldBehaviours(benchmark::State& state)
{
    CompareBehaviours(state, [](MonoBehaviour& behaviour, std::vector<uint8_t>& bytes) { Read(behaviour, bytes, 0); });
    SetTimePerField(state);
}
BENCHMARK(BM_ReadTwentyFieldBehaviours)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadTwentyFieldBehavioursThroughTheLoadingThreadsPath(benchmark::State& state)
{
    CompareBehaviours(state, [](MonoBehaviour& behaviour, std::vector<uint8_t>& bytes) {
        Read(behaviour, bytes, kThreadedSerialization);
        behaviour.BindLoadedScript();
    });
    SetTimePerField(state);
}
BENCHMARK(BM_ReadTwentyFieldBehavioursThroughTheLoadingThreadsPath)->UseManualTime()->Unit(benchmark::kMillisecond);

// One behaviour holding the floats, its bytes and a buffer for the memcpy.
struct FloatArray
{
    FloatArray() : behaviour(GetHost().NewBehaviour("BenchFloatArray"))
    {
        int length = kArrayLength;
        void* args[] = { &length };
        MonoObject* exception = nullptr;
        mono_runtime_invoke(behaviour->FindMethod("Fill"), behaviour->GetInstance(), args, &exception);
        WriteObjectToVector(*behaviour, bytes);
        copy.resize(bytes.size());
    }
    ~FloatArray() { DestroySingleObject(behaviour); }
    void Read() { ::Read(*behaviour, bytes, 0); }
    void Copy()
    {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
    }
    MonoBehaviour* behaviour;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> copy;
};

// The collections the 4 MB arrays left behind call for run between the
// iterations, untimed: the read is the new array and the block copy.
void BM_ReadMillionFloatArray(benchmark::State& state)
{
    FloatArray array;
    array.Read();
    array.Copy();
    std::vector<double> readSeconds, copySeconds;
    for (auto _ : state)
    {
        CollectScriptingGarbage();
        auto read = [&] { array.Read(); };
        auto copy = [&] { array.Copy(); };
        readSeconds.push_back(sidebyside::SecondsOf(read));
        copySeconds.push_back(sidebyside::SecondsOf(copy));
        state.SetIterationTime(readSeconds.back());
    }
    sidebyside::SetRatio(state, "vs_memcpy", sidebyside::kMeasuredOverReference, sidebyside::Median(readSeconds),
                         sidebyside::Median(copySeconds));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * array.bytes.size()));
}
BENCHMARK(BM_ReadMillionFloatArray)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same with the runtime's collections where they fall.
void BM_ReadMillionFloatArrayWithItsCollections(benchmark::State& state)
{
    FloatArray array;
    sidebyside::Compare(state, "vs_memcpy", sidebyside::kMeasuredOverReference, [&] { array.Read(); }, [&] { array.Copy(); });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * array.bytes.size()));
}
BENCHMARK(BM_ReadMillionFloatArrayWithItsCollections)->UseManualTime()->Unit(benchmark::kMillisecond);
}

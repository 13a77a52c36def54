// The value packer over a million transform states (position, rotation and
// scale: ten floats each). Delta mode: a pass writes every state against
// the last pass's, a third of the transforms changed, and reads the bits
// back into the receiver's copy; against memcpy of the same state bytes
// both ways. Counters: "packed_MB_per_s" (bits written per second of the
// whole pass), "vs_memcpy" (packer time / memcpy time). Plain mode: the
// same bytes as byte-aligned runs, written and read, against memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Benchmarks/SideBySide.h"
#include "Runtime/Network/ValuePacker.h"

namespace
{
const size_t kTransforms = 1000000;
const size_t kFloats = 10;

struct Transforms
{
    Transforms() : values(kTransforms * kFloats), received(kTransforms * kFloats)
    {
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = (float)(i % 977) * 0.25f;
    }
    // A third of the transforms move, a different third each pass.
    void Move(size_t pass)
    {
        for (size_t t = pass % 3; t < kTransforms; t += 3)
            for (size_t f = 0; f < kFloats; ++f)
                values[t * kFloats + f] += 0.5f;
    }
    std::vector<float> values;
    std::vector<float> received;
};

void SerializeAll(ValuePacker& packer, float* values)
{
    for (size_t t = 0; t < kTransforms; ++t)
    {
        float* v = values + t * kFloats;
        for (size_t f = 0; f < kFloats; ++f)
            packer.SerializeFloat(v[f], 0.01f);
    }
}

void BM_ValuePackerDelta(benchmark::State& state)
{
    Transforms transforms;
    RakNet::BitStream stream;
    PackedState senderState, senderPrevious, receiverState, receiverPrevious;
    std::vector<float> copy(transforms.values.size()), copyBack(transforms.values.size());
    size_t pass = 0;
    double packedBytes = 0.0;
    sidebyside::Compare(
        state, "vs_memcpy", sidebyside::kMeasuredOverReference,
        [&] {
            transforms.Move(pass++);
            stream.Reset();
            senderState.clear();
            ValuePacker writer(stream, &senderState, senderPrevious.data(), senderPrevious.size(), false);
            SerializeAll(writer, transforms.values.data());
            receiverState.clear();
            ValuePacker reader(stream, &receiverState, receiverPrevious.data(), receiverPrevious.size(), true);
            SerializeAll(reader, transforms.received.data());
            packedBytes = stream.GetNumberOfBytesUsed();
            senderPrevious.swap(senderState);
            receiverPrevious.swap(receiverState);
            benchmark::DoNotOptimize(transforms.received.data());
        },
        [&] {
            std::memcpy(copy.data(), transforms.values.data(), copy.size() * sizeof(float));
            std::memcpy(copyBack.data(), copy.data(), copy.size() * sizeof(float));
            benchmark::DoNotOptimize(copyBack.data());
        });
    state.counters["packed_MB_per_s"] =
        benchmark::Counter(packedBytes * (double)state.iterations() / 1e6, benchmark::Counter::kIsRate);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(transforms.values.size() * sizeof(float)));
}
BENCHMARK(BM_ValuePackerDelta)->Unit(benchmark::kMillisecond)->UseManualTime();

// Byte-aligned runs of 1 KB through the plain packer, written then read.
void BM_ValuePackerPlainBytes(benchmark::State& state)
{
    const size_t total = kTransforms * kFloats * sizeof(float);
    const int run = 1024;
    std::vector<char> source(total), target(total), copy(total);
    for (size_t i = 0; i < total; ++i)
        source[i] = (char)(i * 31);
    RakNet::BitStream stream;
    sidebyside::Compare(
        state, "vs_memcpy", sidebyside::kMeasuredOverReference,
        [&] {
            stream.Reset();
            ValuePacker writer(stream, false);
            for (size_t at = 0; at < total; at += run)
                writer.SerializeBytes(source.data() + at, run);
            ValuePacker reader(stream, true);
            for (size_t at = 0; at < total; at += run)
                reader.SerializeBytes(target.data() + at, run);
            benchmark::DoNotOptimize(target.data());
        },
        [&] {
            std::memcpy(copy.data(), source.data(), total);
            std::memcpy(target.data(), copy.data(), total);
            benchmark::DoNotOptimize(target.data());
        });
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)total);
}
BENCHMARK(BM_ValuePackerPlainBytes)->Unit(benchmark::kMillisecond)->UseManualTime();
} // namespace

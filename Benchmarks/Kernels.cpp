// Skinning and strided vertex transforms over a million vertices, against
// memcpy of the same bytes. Counters: "vertices/s", and "memcpy_fraction"
// (memcpy time of the stream / kernel time; 1.0 means as fast as copying).
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Math/Random/Random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace
{
const int kVertexCount = 1 << 20;
const int kBoneCount = 32;

// 32-byte aligned storage, as the engine's callers give it.
struct AlignedBuffer
{
    explicit AlignedBuffer(size_t size) : bytes(size + 32)
    {
        uintptr_t p = reinterpret_cast<uintptr_t>(bytes.data());
        data = bytes.data() + ((32 - (p & 31)) & 31);
    }
    std::vector<unsigned char> bytes;
    unsigned char* data;
};

void FillFloats(unsigned char* p, size_t bytes, XorshiftRandom& random)
{
    for (size_t i = 0; i + 4 <= bytes; i += 4)
    {
        float f = random.Range(-1.0f, 1.0f);
        std::memcpy(p + i, &f, 4);
    }
}

// Best of a few runs, so the reference is the machine's copy speed and not
// a cold first touch.
double MemcpySeconds(unsigned char* dst, const unsigned char* src, size_t bytes)
{
    double best = 1e9;
    for (int run = 0; run < 5; ++run)
    {
        auto start = std::chrono::steady_clock::now();
        std::memcpy(dst, src, bytes);
        benchmark::ClobberMemory();
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

void SetCounters(benchmark::State& state, double memcpySeconds, double kernelSeconds)
{
    const double iterations = static_cast<double>(state.iterations());
    state.counters["vertices/s"] = kVertexCount * iterations / kernelSeconds;
    state.counters["memcpy_fraction"] = memcpySeconds * iterations / kernelSeconds;
}

void BenchmarkSkin(benchmark::State& state, SkinVerticesKernel kernel, int bones, int recordSize)
{
    XorshiftRandom random(1);
    const size_t bytes = static_cast<size_t>(recordSize) * kVertexCount;
    const int influenceSize = bones == 1 ? 4 : bones * 8;
    AlignedBuffer palette(64 * kBoneCount), source(bytes), destination(bytes),
        influences(static_cast<size_t>(influenceSize) * kVertexCount);
    FillFloats(palette.data, 64 * kBoneCount, random);
    FillFloats(source.data, bytes, random);
    for (int i = 0; i < kVertexCount; ++i)
    {
        unsigned char* r = influences.data + static_cast<size_t>(i) * influenceSize;
        int weights = bones == 1 ? 0 : bones;
        for (int k = 0; k < weights; ++k)
        {
            float w = 1.0f / bones;
            std::memcpy(r + k * 4, &w, 4);
        }
        for (int k = 0; k < bones; ++k)
        {
            int32_t index = static_cast<int32_t>(random.Next() % kBoneCount);
            std::memcpy(r + weights * 4 + k * 4, &index, 4);
        }
    }

    const double memcpySeconds = MemcpySeconds(destination.data, source.data, bytes);
    const Matrix4x4f* bonesPtr = reinterpret_cast<const Matrix4x4f*>(palette.data);
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        kernel(bonesPtr, source.data, source.data + bytes, influences.data, destination.data);
        benchmark::ClobberMemory();
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    SetCounters(state, memcpySeconds, elapsed.count());
}

void BenchmarkStrided(benchmark::State& state, TransformVerticesStridedKernel kernel,
                      TransformVerticesStridedTangentsKernel tangentsKernel, int stride, int wordsOffset,
                      int tangentOffset)
{
    XorshiftRandom random(2);
    // The stream is packed, so the kernel writes as many bytes as it reads.
    const size_t bytes = static_cast<size_t>(stride) * kVertexCount;
    AlignedBuffer matrix(64), source(bytes), destination(bytes);
    FillFloats(matrix.data, 64, random);
    FillFloats(source.data, bytes, random);

    const double memcpySeconds = MemcpySeconds(destination.data, source.data, bytes);
    const Matrix4x4f* m = reinterpret_cast<const Matrix4x4f*>(matrix.data);
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        if (tangentsKernel)
            tangentsKernel(source.data, source.data + bytes, source.data + wordsOffset, m, destination.data, stride,
                           source.data + tangentOffset);
        else
            kernel(source.data, source.data + bytes, source.data + wordsOffset, m, destination.data, stride);
        benchmark::ClobberMemory();
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    SetCounters(state, memcpySeconds, elapsed.count());
}

void BM_SkinVertices1Bone(benchmark::State& state)
{
    BenchmarkSkin(state, &s_SkinVertices_NEON, 1, 32);
}
void BM_SkinVertices2Bones(benchmark::State& state)
{
    BenchmarkSkin(state, &s_SkinVertices2Bones_NEON, 2, 32);
}
void BM_SkinVertices4Bones(benchmark::State& state)
{
    BenchmarkSkin(state, &s_SkinVertices4Bones_NEON, 4, 32);
}
void BM_SkinVertices4Bones_Tangents(benchmark::State& state)
{
    BenchmarkSkin(state, &s_SkinVertices4Bones_Tangents_NEON, 4, 48);
}
void BM_SkinVertices1Bone_NoNormals(benchmark::State& state)
{
    BenchmarkSkin(state, &s_SkinVertices_NoNormals_NEON, 1, 20);
}

// Positions only, packed.
void BM_TransformStrided_XYZ_0(benchmark::State& state)
{
    BenchmarkStrided(state, &s_TransformVertices_Strided_XYZ_0_NEON, nullptr, 12, 12, 0);
}
// Position, normal, first texture coordinate.
void BM_TransformStrided_XYZN_2(benchmark::State& state)
{
    BenchmarkStrided(state, &s_TransformVertices_Strided_XYZN_2_NEON, nullptr, 32, 24, 0);
}
// Position, normal, colour, both texture coordinates, tangent.
void BM_TransformStrided_XYZNT_5(benchmark::State& state)
{
    BenchmarkStrided(state, nullptr, &s_TransformVertices_Strided_XYZNT_5_NEON, 60, 24, 44);
}
} // namespace

BENCHMARK(BM_SkinVertices1Bone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SkinVertices2Bones)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SkinVertices4Bones)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SkinVertices4Bones_Tangents)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SkinVertices1Bone_NoNormals)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransformStrided_XYZ_0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransformStrided_XYZN_2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransformStrided_XYZNT_5)->Unit(benchmark::kMillisecond)->UseRealTime();

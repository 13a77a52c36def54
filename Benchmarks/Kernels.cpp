// Skinning and strided vertex transforms over a million vertices, side by
// side with memcpy of the same bytes from the kernel's source to its
// destination. Counter "memcpy_fraction": memcpy time / kernel time (1.0 is
// as fast as copying; the goal is at least 0.5).
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Math/Random/Random.h"
#include "Benchmarks/SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{
// This makes 1,048,576 vertices, so a 32-byte record gives streams of 32 MiB each for source and
// destination.
const int kVertexCount = 1 << 20;
const int kBoneCount = 32;

// 32-byte aligned storage, as the engine's callers give it.
struct AlignedBuffer
{
    // The 32 spare bytes leave room to move the start forward by up to 31 bytes and still hold
    // size bytes after it.
    explicit AlignedBuffer(size_t size) : bytes(size + 32)
    {
        uintptr_t p = reinterpret_cast<uintptr_t>(bytes.data());
        // Rounds up to the next multiple of 32. An address with remainder 8 moves by 24, and the
        // outer mask turns the 32 for an aligned address into 0.
        data = bytes.data() + ((32 - (p & 31)) & 31);
    }
    std::vector<unsigned char> bytes;
    // Points into bytes, so a copied AlignedBuffer would still point into the storage of the one
    // it was copied from.
    unsigned char* data;
};

// Writes whole floats only; a tail shorter than 4 bytes keeps the vector's zeros. The callers seed
// the generator with constants, so the data does not depend on the run.
void FillFloats(unsigned char* p, size_t bytes, XorshiftRandom& random)
{
    for (size_t i = 0; i + 4 <= bytes; i += 4)
    {
        float f = random.Range(-1.0f, 1.0f);
        std::memcpy(p + i, &f, 4);
    }
}

// The copy writes the kernel's destination bytes from its source, so both
// bodies touch the same memory.
void CompareWithMemcpy(benchmark::State& state, unsigned char* destination, const unsigned char* source,
                       size_t bytes, const std::function<void()>& kernel)
{
    sidebyside::Compare(state, "memcpy_fraction", sidebyside::kReferenceOverMeasured,
                        [&] {
                            kernel();
                            benchmark::DoNotOptimize(destination);
                        },
                        [&] {
                            std::memcpy(destination, source, bytes);
                            benchmark::DoNotOptimize(destination);
                        });
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

// The kernel is given no record size, so recordSize must match the vertex layout it is written
// for; it also sets the number of bytes the memcpy side copies.
void BenchmarkSkin(benchmark::State& state, SkinVerticesKernel kernel, int bones, int recordSize)
{
    XorshiftRandom random(1);
    const size_t bytes = static_cast<size_t>(recordSize) * kVertexCount;
    // With one bone a record is just a 4-byte index. Otherwise it holds a float weight and an
    // int32 index per bone: 16 bytes for two bones, 32 for four.
    const int influenceSize = bones == 1 ? 4 : bones * 8;
    AlignedBuffer palette(64 * kBoneCount), source(bytes), destination(bytes),
        influences(static_cast<size_t>(influenceSize) * kVertexCount);
    FillFloats(palette.data, 64 * kBoneCount, random);
    FillFloats(source.data, bytes, random);
    for (int i = 0; i < kVertexCount; ++i)
    {
        unsigned char* r = influences.data + static_cast<size_t>(i) * influenceSize;
        // A single bone stores no weight, which puts its index at offset 0 of the record.
        int weights = bones == 1 ? 0 : bones;
        for (int k = 0; k < weights; ++k)
        {
            // Equal shares that sum to 1: 0.5 each for two bones, 0.25 each for four.
            float w = 1.0f / bones;
            std::memcpy(r + k * 4, &w, 4);
        }
        for (int k = 0; k < bones; ++k)
        {
            int32_t index = static_cast<int32_t>(random.Next() % kBoneCount);
            // All weights come before the indices: with four bones the indices start at byte 16,
            // so the third one lies at byte 24.
            std::memcpy(r + weights * 4 + k * 4, &index, 4);
        }
    }

    const Matrix4x4f* bonesPtr = reinterpret_cast<const Matrix4x4f*>(palette.data);
    CompareWithMemcpy(state, destination.data, source.data, bytes, [&] {
        // The vertex count is passed only as the end pointer of the source.
        kernel(bonesPtr, source.data, source.data + bytes, influences.data, destination.data);
    });
}

// Exactly one of the two kernels is expected: tangentsKernel wins when it is set, and kernel may
// be null only then. tangentOffset is read only for tangentsKernel.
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

    const Matrix4x4f* m = reinterpret_cast<const Matrix4x4f*>(matrix.data);
    CompareWithMemcpy(state, destination.data, source.data, bytes, [&] {
        if (tangentsKernel)
            tangentsKernel(source.data, source.data + bytes, source.data + wordsOffset, m, destination.data, stride,
                           source.data + tangentOffset);
        else
            kernel(source.data, source.data + bytes, source.data + wordsOffset, m, destination.data, stride);
    });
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
    // The words offset equals the stride because nothing follows the 12-byte position.
    BenchmarkStrided(state, &s_TransformVertices_Strided_XYZ_0_NEON, nullptr, 12, 12, 0);
}
// Position, normal, first texture coordinate.
void BM_TransformStrided_XYZN_2(benchmark::State& state)
{
    // Position and normal take 12 bytes each, so the two texture coordinate floats start at 24 and
    // end the record at 32.
    BenchmarkStrided(state, &s_TransformVertices_Strided_XYZN_2_NEON, nullptr, 32, 24, 0);
}
// Position, normal, colour, both texture coordinates, tangent.
void BM_TransformStrided_XYZNT_5(benchmark::State& state)
{
    // The tangent follows 12 + 12 + 4 + 16 = 44 bytes of other channels, and its own 16 bytes
    // complete the stride of 60.
    BenchmarkStrided(state, nullptr, &s_TransformVertices_Strided_XYZNT_5_NEON, 60, 24, 44);
}
} // namespace

// With manual time the library reports what is passed to SetIterationTime instead of its own
// clock's reading of the whole loop body.
BENCHMARK(BM_SkinVertices1Bone)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SkinVertices2Bones)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SkinVertices4Bones)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SkinVertices4Bones_Tangents)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SkinVertices1Bone_NoNormals)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TransformStrided_XYZ_0)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TransformStrided_XYZN_2)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_TransformStrided_XYZNT_5)->Unit(benchmark::kMillisecond)->UseManualTime();

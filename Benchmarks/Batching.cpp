// The CPU side of dynamic batching: 200 objects of 100 vertices (position,
// normal, uv1 interleaved, as a mesh's buffer holds them) moved into world
// space by their own matrices, by the strided vector kernel side by side
// with the portable loop. Counter "vs_portable": kernel time / portable
// time (below 1 the kernel is faster); items are vertices. The draw calls
// saved are in the tests: 200 such objects make one call instead of 200.
#include "Runtime/GfxDevice/TransformVertices.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Math/Random/Random.h"
#include "Benchmarks/SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
const int kObjects = 200;
const int kVertices = 100;
const int kStride = 32;

void BM_DynamicBatchTransform(benchmark::State& state)
{
    XorshiftRandom random(3);
    std::vector<uint8_t> source(size_t(kVertices) * kStride);
    for (size_t i = 0; i + 4 <= source.size(); i += 4)
    {
        const float f = random.Range(-1.0f, 1.0f);
        std::memcpy(&source[i], &f, 4);
    }
    std::vector<Matrix4x4f> matrices(kObjects);
    for (int i = 0; i < kObjects; ++i)
        matrices[i].SetTranslate(Vector3f(float(i), random.Range(-5.0f, 5.0f), 2.0f));
    std::vector<uint8_t> output(size_t(kObjects) * kVertices * kStride);
    const uint8_t* p = source.data();
    const auto run = [&](bool portable) {
        for (int i = 0; i < kObjects; ++i)
        {
            uint8_t* out = output.data() + size_t(i) * kVertices * kStride;
            if (portable)
                TransformVerticesStridedPortable(p, p + 12, nullptr, p + 24, nullptr, nullptr, out, matrices[i],
                                                 kVertices, kStride);
            else
                TransformVerticesStrided(p, p + 12, nullptr, p + 24, nullptr, nullptr, out, matrices[i], kVertices,
                                         kStride);
        }
        benchmark::DoNotOptimize(output.data());
    };
    sidebyside::Compare(state, "vs_portable", sidebyside::kMeasuredOverReference, [&] { run(false); },
                        [&] { run(true); });
    state.SetItemsProcessed(state.iterations() * kObjects * kVertices);
}
BENCHMARK(BM_DynamicBatchTransform)->UseManualTime();
} // namespace

// World-matrix queries over 10,000 transforms in hierarchies 8 deep, after
// one root changed since the previous round: the cache recomputes only that
// root's hierarchy. Compared with walking the father chain for every query.
#include "Runtime/Graphics/Transform.h"
#include "Benchmarks/SideBySide.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
const int kDepth = 8;
const int kTransformCount = 10000;

struct Forest
{
    Forest()
    {
        // Each hierarchy: a root and a chain below it, 8 transforms in all.
        for (int i = 0; i < kTransformCount; ++i)
        {
            transforms.emplace_back(new Transform(&GetDefaultAllocator(), 0));
            Transform& t = *transforms.back();
            t.Reset();
            if (i % kDepth == 0)
                roots.push_back(&t);
            else
                t.SetParent(transforms[i - 1].get(), false);
            t.SetLocalTRS(Vector3f(0.1f * (i % 7), 1.0f, 0.0f), AxisAngleToQuaternion(Vector3f::yAxis, 0.01f * (i % 13)),
                          i % 3 == 0 ? Vector3f(1.0f, 1.0f, 1.0f) : Vector3f(1.5f, 1.5f, 1.5f));
        }
    }
    std::vector<std::unique_ptr<Transform> > transforms;
    std::vector<Transform*> roots;
};

Forest& GetForest()
{
    static Forest* forest = new Forest();
    return *forest;
}

// Counter "vs_chain_walk": cached query time / chain walk time.
void BM_CachedWorldMatricesAfterOneRootChange(benchmark::State& state)
{
    Forest& forest = GetForest();
    size_t round = 0;
    Matrix4x4f matrix;
    float uniformScale;
    sidebyside::Compare(
        state, "vs_chain_walk", sidebyside::kMeasuredOverReference,
        [&] {
            Transform& root = *forest.roots[round++ % forest.roots.size()];
            root.SetLocalPosition(Vector3f((float)(round % 5), 0.0f, 0.0f));
            for (const std::unique_ptr<Transform>& t : forest.transforms)
            {
                t->CalculateLocalToWorldMatrix(matrix);
                benchmark::DoNotOptimize(matrix);
            }
        },
        [&] {
            for (const std::unique_ptr<Transform>& t : forest.transforms)
            {
                t->GetMatrixAndScaleKind(matrix, uniformScale);
                benchmark::DoNotOptimize(matrix);
            }
        });
    state.SetItemsProcessed(state.iterations() * kTransformCount);
}
BENCHMARK(BM_CachedWorldMatricesAfterOneRootChange)->UseManualTime();
}

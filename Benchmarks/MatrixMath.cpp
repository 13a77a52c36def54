// The engine's 4x4 product and general inverse against Eigen's fixed-size 4x4
// on the same random, well-conditioned matrices.
#include "Runtime/Math/Matrix4x4.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
const int kCount = 1024;

struct Inputs
{
    std::vector<Matrix4x4f> engine;
    std::vector<Eigen::Matrix4f> eigen;
};

const Inputs& GetInputs()
{
    static const Inputs inputs = [] {
        Inputs result;
        std::mt19937 engine(1234);
        std::uniform_real_distribution<float> range(-2.0f, 2.0f);
        while (static_cast<int>(result.engine.size()) < kCount)
        {
            Matrix4x4f m;
            Eigen::Matrix4f e;
            for (int r = 0; r < 4; r++)
                for (int c = 0; c < 4; c++)
                    e(r, c) = m.Get(r, c) = range(engine);
            if (std::abs(e.determinant()) < 0.05f)
                continue;
            result.engine.push_back(m);
            result.eigen.push_back(e);
        }
        return result;
    }();
    return inputs;
}

void BM_MultiplyMatrices4x4(benchmark::State& state)
{
    const std::vector<Matrix4x4f>& in = GetInputs().engine;
    std::vector<Matrix4x4f> out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; i++)
            MultiplyMatrices4x4(&in[i], &in[(i + 1) & (kCount - 1)], &out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MultiplyMatrices4x4);

void BM_EigenMultiply4x4(benchmark::State& state)
{
    const std::vector<Eigen::Matrix4f>& in = GetInputs().eigen;
    std::vector<Eigen::Matrix4f> out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; i++)
            out[i].noalias() = in[i] * in[(i + 1) & (kCount - 1)];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_EigenMultiply4x4);

void BM_InvertMatrix4x4(benchmark::State& state)
{
    const std::vector<Matrix4x4f>& in = GetInputs().engine;
    std::vector<Matrix4x4f> out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; i++)
            benchmark::DoNotOptimize(InvertMatrix4x4(in[i], out[i]));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_InvertMatrix4x4);

void BM_EigenInverse4x4(benchmark::State& state)
{
    const std::vector<Eigen::Matrix4f>& in = GetInputs().eigen;
    std::vector<Eigen::Matrix4f> out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; i++)
            out[i] = in[i].inverse();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_EigenInverse4x4);

void BM_InvertAffineMatrix(benchmark::State& state)
{
    const std::vector<Matrix4x4f>& in = GetInputs().engine;
    std::vector<Matrix4x4f> out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; i++)
            benchmark::DoNotOptimize(InvertAffineMatrix(in[i], out[i]));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_InvertAffineMatrix);
} // namespace

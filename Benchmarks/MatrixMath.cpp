// The engine's matrix and quaternion arithmetic against Eigen's fixed-size
// types on the same random inputs, side by side in each benchmark. Counter
// "vs_eigen": engine time / Eigen time (the goal is at most 1.5).
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Benchmarks/SideBySide.h"

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
// Must stay a power of two: the benchmarks wrap indices with & (kCount - 1), so the neighbour of
// element 1023 is 1024 & 1023 = 0.
const int kCount = 1024;

// Parallel arrays of kCount entries. Index i holds the same numbers in the engine's type and in
// Eigen's, so both sides of a comparison work on equal data.
struct Inputs
{
    std::vector<Matrix4x4f> engine;
    std::vector<Eigen::Matrix4f> eigen;
    std::vector<Quaternionf> quaternions;
    std::vector<Eigen::Quaternionf> eigenQuaternions;
    std::vector<Vector3f> vectors;
    std::vector<Eigen::Vector3f> eigenVectors;
};

const Inputs& GetInputs()
{
    // Built on the first call and shared by the benchmarks afterwards, which must therefore treat
    // it as read-only. The fixed seed makes a given build draw the same inputs in each run.
    static const Inputs inputs = [] {
        Inputs result;
        std::mt19937 engine(1234);
        std::uniform_real_distribution<float> range(-2.0f, 2.0f);
        while (static_cast<int>(result.engine.size()) < kCount)
        {
            Matrix4x4f m;
            Eigen::Matrix4f e;
            // A single draw is stored through both references, so the two matrices agree element
            // by element whatever layout either library uses in memory.
            for (int r = 0; r < 4; r++)
                for (int c = 0; c < 4; c++)
                    e(r, c) = m.Get(r, c) = range(engine);
            // Nearly singular matrices are thrown away and drawn again, which is why the loop runs
            // on the size reached and not on a count of attempts. Both pushes come after this
            // test, keeping the two arrays in step.
            if (std::abs(e.determinant()) < 0.05f)
                continue;
            result.engine.push_back(m);
            result.eigen.push_back(e);
        }
        for (int i = 0; i < kCount; i++)
        {
            // Normalised because these quaternions also serve as rotations. The order in which the
            // four arguments are drawn is up to the compiler, so the Eigen value is copied from q
            // and not drawn separately.
            Quaternionf q = QuaternionNormalize(Quaternionf(range(engine), range(engine), range(engine), range(engine)));
            result.quaternions.push_back(q);
            // Eigen's constructor takes w first, although its coefficients are stored as x, y, z,
            // w.
            result.eigenQuaternions.push_back(Eigen::Quaternionf(q.w, q.x, q.y, q.z));
            Vector3f v(range(engine), range(engine), range(engine));
            result.vectors.push_back(v);
            result.eigenVectors.push_back(Eigen::Vector3f(v.x, v.y, v.z));
        }
        return result;
    }();
    return inputs;
}

// An affine matrix: the random matrix with its bottom row set to (0, 0, 0, 1).
Matrix4x4f AffineOf(const Matrix4x4f& m)
{
    Matrix4x4f a = m;
    a.Get(3, 0) = a.Get(3, 1) = a.Get(3, 2) = 0.0f;
    a.Get(3, 3) = 1.0f;
    return a;
}

// engine(i) and eigen(i) for every i < count, side by side; the outputs
// are kept alive through the two pointers.
template <class EngineStep, class EigenStep>
void CompareWithEigen(benchmark::State& state, int count, EngineStep engine, const void* engineOut,
                      EigenStep eigen, const void* eigenOut)
{
    // The steps are template parameters, so the compiler can inline them into these loops with no
    // indirect call per element. The output pointer is handed to DoNotOptimize once per pass: that
    // makes the buffer's contents observable, so the writes can't be dropped, without putting a
    // barrier after each element.
    sidebyside::Compare(
        state, "vs_eigen", sidebyside::kMeasuredOverReference,
        [&] {
            for (int i = 0; i < count; i++)
                engine(i);
            benchmark::DoNotOptimize(engineOut);
        },
        [&] {
            for (int i = 0; i < count; i++)
                eigen(i);
            benchmark::DoNotOptimize(eigenOut);
        });
    // One iteration covers count elements, so the item rate is per operation, not per pass over
    // the array.
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_MultiplyMatrices4x4(benchmark::State& state)
{
    const Inputs& in = GetInputs();
    std::vector<Matrix4x4f> out(kCount);
    std::vector<Eigen::Matrix4f> eigenOut(kCount);
    // Multiplies each matrix by its successor, the last by the first. noalias() lets Eigen write
    // the product straight into the destination without a temporary, which is valid only because
    // eigenOut is separate from the inputs.
    CompareWithEigen(
        state, kCount, [&](int i) { MultiplyMatrices4x4(&in.engine[i], &in.engine[(i + 1) & (kCount - 1)], &out[i]); },
        out.data(), [&](int i) { eigenOut[i].noalias() = in.eigen[i] * in.eigen[(i + 1) & (kCount - 1)]; },
        eigenOut.data());
}
BENCHMARK(BM_MultiplyMatrices4x4)->UseManualTime();

void BM_InvertMatrix4x4(benchmark::State& state)
{
    const Inputs& in = GetInputs();
    std::vector<Matrix4x4f> out(kCount);
    std::vector<Eigen::Matrix4f> eigenOut(kCount);
    // The engine's return value goes through DoNotOptimize as well, so the work of producing it
    // stays in the measurement along with the matrix.
    CompareWithEigen(
        state, kCount, [&](int i) { benchmark::DoNotOptimize(InvertMatrix4x4(in.engine[i], out[i])); }, out.data(),
        [&](int i) { eigenOut[i] = in.eigen[i].inverse(); }, eigenOut.data());
}
BENCHMARK(BM_InvertMatrix4x4)->UseManualTime();

void BM_InvertAffineMatrix(benchmark::State& state)
{
    const Inputs& in = GetInputs();
    std::vector<Matrix4x4f> affine;
    std::vector<Eigen::Affine3f> eigenAffine;
    for (const Matrix4x4f& m : in.engine)
    {
        affine.push_back(AffineOf(m));
        Eigen::Affine3f e;
        // matrix() exposes the whole 4x4 storage, so the bottom row that AffineOf set is copied
        // too, not just the upper three rows.
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                e.matrix()(r, c) = affine.back().Get(r, c);
        eigenAffine.push_back(e);
    }
    std::vector<Matrix4x4f> out(kCount);
    std::vector<Eigen::Affine3f> eigenOut(kCount);
    // The Eigen::Affine hint promises a bottom row of (0, 0, 0, 1) but not a pure rotation, so
    // Eigen still inverts the 3x3 part in general form. The random matrices need that.
    CompareWithEigen(
        state, kCount, [&](int i) { benchmark::DoNotOptimize(InvertAffineMatrix(affine[i], out[i])); }, out.data(),
        [&](int i) { eigenOut[i] = eigenAffine[i].inverse(Eigen::Affine); }, eigenOut.data());
}
BENCHMARK(BM_InvertAffineMatrix)->UseManualTime();

void BM_QuaternionMultiply(benchmark::State& state)
{
    const Inputs& in = GetInputs();
    std::vector<Quaternionf> out(kCount);
    std::vector<Eigen::Quaternionf> eigenOut(kCount);
    // The product does not commute, so both sides take element i on the left and its successor on
    // the right.
    CompareWithEigen(
        state, kCount, [&](int i) { out[i] = QuaternionMultiply(in.quaternions[i], in.quaternions[(i + 1) & (kCount - 1)]); }, out.data(),
        [&](int i) { eigenOut[i] = in.eigenQuaternions[i] * in.eigenQuaternions[(i + 1) & (kCount - 1)]; }, eigenOut.data());
}
BENCHMARK(BM_QuaternionMultiply)->UseManualTime();

void BM_RotateVectorByQuat(benchmark::State& state)
{
    const Inputs& in = GetInputs();
    std::vector<Vector3f> out(kCount);
    std::vector<Eigen::Vector3f> eigenOut(kCount);
    // Eigen's quaternion-times-vector formula assumes a unit quaternion, which the normalisation
    // in GetInputs provides.
    CompareWithEigen(
        state, kCount, [&](int i) { out[i] = RotateVectorByQuat(in.quaternions[i], in.vectors[i]); }, out.data(),
        [&](int i) { eigenOut[i] = in.eigenQuaternions[i] * in.eigenVectors[i]; }, eigenOut.data());
}
BENCHMARK(BM_RotateVectorByQuat)->UseManualTime();

// Packed points through one affine matrix; the argument is the point count.
void BM_TransformPointArray(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const Inputs& in = GetInputs();
    const Matrix4x4f m = AffineOf(in.engine[0]);
    Eigen::Affine3f e;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            e.matrix()(r, c) = m.Get(r, c);
    std::vector<Vector3f> points(count), out(count);
    std::vector<Eigen::Vector3f> eigenPoints(count), eigenOut(count);
    for (int i = 0; i < count; i++)
    {
        // Counts above kCount repeat the shared vectors: with 65,536 points each one appears 64
        // times. The copies still occupy their own memory, so the larger run does read and write a
        // larger array.
        points[i] = in.vectors[i & (kCount - 1)];
        eigenPoints[i] = in.eigenVectors[i & (kCount - 1)];
    }
    // Calls Compare directly because the engine transforms the whole array in one call, while
    // CompareWithEigen expects a step per element.
    sidebyside::Compare(
        state, "vs_eigen", sidebyside::kMeasuredOverReference,
        [&] {
            m.TransformPointArray(points.data(), out.data(), count);
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            // An Affine3f times a 3-vector treats it as a point, so the translation is added after
            // the linear part.
            for (int i = 0; i < count; i++)
                eigenOut[i] = e * eigenPoints[i];
            benchmark::DoNotOptimize(eigenOut.data());
        });
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TransformPointArray)->Arg(1024)->Arg(1 << 16)->UseManualTime();
} // namespace

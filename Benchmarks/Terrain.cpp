// The heightmap's queries and writes on a 513 x 513 map of the "waves"
// heights, each beside a plain loop doing the same work (counter
// "vs_plain": engine time / plain time):
// - GetInterpolatedHeight at 10^6 pseudo-random points, against a loop of
//   the same clamped lookups and triangle interpolation over the same
//   SInt16 array (goal: within 1.3);
// - GetInterpolatedNormal at the same points, against a loop of the four
//   Sobel normals and their bilinear mix (goal: within 1.5);
// - SetHeights of the whole map with its error and height-range tables
//   recomputed, against the tests' brute-force patch tables over the same
//   samples (Tests/Runtime/Terrain/PatchReference.h): every full-resolution
//   sample of every patch at every level against the coarse grid's
//   bilinear value (goal: within 1.2);
// - SetHeights of the whole map with delayed LOD (reported only).
// "engine_sum" and "plain_sum", the sums of what each wrote, show that both
// did the same work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "Benchmarks/SideBySide.h"
#include "Benchmarks/WaveHeights.h"
#include "Runtime/Graphics/Heightmap/Heightmap.h"
#include "Tests/Runtime/Terrain/PatchReference.h"

namespace
{
const int kSide = 513;
const int kPoints = 1000000;
const float kMaxHeight = 32766.0f;

Heightmap& Map()
{
    static Heightmap* map = [] {
        Heightmap* made = new Heightmap(nullptr);
        made->SetResolution(kSide);
        made->SetSize(Vector3f(1000.0f, 200.0f, 800.0f));
        const std::vector<float> values = WaveHeights(kSide);
        made->SetHeights(0, 0, kSide, kSide, values.data(), false);
        return made;
    }();
    return *map;
}

struct Point
{
    float u, v;
};

const std::vector<Point>& Points()
{
    static const std::vector<Point> points = [] {
        std::vector<Point> made(kPoints);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
        for (Point& p : made)
            p = { fraction(random), fraction(random) };
        return made;
    }();
    return points;
}

// The samples as the heightmap keeps them: column x holds rows y.
struct Samples
{
    const int16_t* h;
    int width, height;
    int At(int x, int y) const
    {
        x = std::max(0, std::min(x, width - 1));
        y = std::max(0, std::min(y, height - 1));
        return h[size_t(x) * height + y];
    }
};

Samples SamplesOf(const Heightmap& map)
{
    return { map.GetRawHeights().data(), map.GetWidth(), map.GetHeight() };
}

float PlainHeight(const Samples& s, float heightScale, float u, float v)
{
    const float x = u * float(s.width - 1), y = v * float(s.height - 1);
    const int x0 = int(x), y0 = int(y);
    const float fx = x - float(x0), fy = y - float(y0);
    const float h00 = float(s.At(x0, y0)), h10 = float(s.At(x0 + 1, y0));
    const float h01 = float(s.At(x0, y0 + 1)), h11 = float(s.At(x0 + 1, y0 + 1));
    const float raw = fx > fy ? h00 + fx * (h10 - h00) + fy * (h11 - h10) : h00 + fx * (h11 - h01) + fy * (h01 - h00);
    return raw * heightScale / kMaxHeight;
}

Vector3f PlainSobel(const Samples& s, const Vector3f& scale, int x, int y)
{
    const int dx = (s.At(x + 1, y - 1) + 2 * s.At(x + 1, y) + s.At(x + 1, y + 1)) -
                   (s.At(x - 1, y - 1) + 2 * s.At(x - 1, y) + s.At(x - 1, y + 1));
    const int dz = (s.At(x - 1, y + 1) + 2 * s.At(x, y + 1) + s.At(x + 1, y + 1)) -
                   (s.At(x - 1, y - 1) + 2 * s.At(x, y - 1) + s.At(x + 1, y - 1));
    const float toWorld = scale.y / kMaxHeight;
    const Vector3f n(-float(dx) * toWorld / scale.x, 5.0f, -float(dz) * toWorld / scale.z);
    return n / std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
}

Vector3f PlainNormal(const Samples& s, const Vector3f& scale, float u, float v)
{
    const float x = u * float(s.width - 1), y = v * float(s.height - 1);
    const int x0 = int(x), y0 = int(y);
    const float fx = x - float(x0), fy = y - float(y0);
    const Vector3f n = (PlainSobel(s, scale, x0, y0) * (1 - fx) + PlainSobel(s, scale, x0 + 1, y0) * fx) * (1 - fy) +
                       (PlainSobel(s, scale, x0, y0 + 1) * (1 - fx) + PlainSobel(s, scale, x0 + 1, y0 + 1) * fx) * fy;
    return n / std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
}

double SumOf(const std::vector<float>& values)
{
    double sum = 0.0;
    for (float value : values)
        sum += value;
    return sum;
}

void BM_InterpolatedHeight(benchmark::State& state)
{
    const Heightmap& map = Map();
    const std::vector<Point>& points = Points();
    const Samples samples = SamplesOf(map);
    const float heightScale = map.GetScale().y;
    std::vector<float> engine(kPoints), plain(kPoints);
    sidebyside::Compare(
        state, "vs_plain", sidebyside::kMeasuredOverReference,
        [&] {
            for (int i = 0; i < kPoints; ++i)
                engine[i] = map.GetInterpolatedHeight(points[i].u, points[i].v);
        },
        [&] {
            for (int i = 0; i < kPoints; ++i)
                plain[i] = PlainHeight(samples, heightScale, points[i].u, points[i].v);
        });
    state.counters["engine_sum"] = SumOf(engine);
    state.counters["plain_sum"] = SumOf(plain);
}
BENCHMARK(BM_InterpolatedHeight)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_InterpolatedNormal(benchmark::State& state)
{
    const Heightmap& map = Map();
    const std::vector<Point>& points = Points();
    const Samples samples = SamplesOf(map);
    const Vector3f scale = map.GetScale();
    std::vector<float> engine(kPoints), plain(kPoints);
    sidebyside::Compare(
        state, "vs_plain", sidebyside::kMeasuredOverReference,
        [&] {
            for (int i = 0; i < kPoints; ++i)
            {
                const Vector3f n = map.GetInterpolatedNormal(points[i].u, points[i].v);
                engine[i] = n.x + n.y + n.z;
            }
        },
        [&] {
            for (int i = 0; i < kPoints; ++i)
            {
                const Vector3f n = PlainNormal(samples, scale, points[i].u, points[i].v);
                plain[i] = n.x + n.y + n.z;
            }
        });
    state.counters["engine_sum"] = SumOf(engine);
    state.counters["plain_sum"] = SumOf(plain);
}
BENCHMARK(BM_InterpolatedNormal)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SetHeights(benchmark::State& state)
{
    Heightmap& map = Map();
    const std::vector<float> values = WaveHeights(kSide);
    std::vector<PatchReference> reference;
    sidebyside::Compare(
        state, "vs_plain", sidebyside::kMeasuredOverReference,
        [&] { map.SetHeights(0, 0, kSide, kSide, values.data(), false); },
        [&] { reference = BruteForcePatches(map); });
    double engine = 0.0, plain = 0.0;
    for (float error : map.GetPrecomputedErrors())
        engine += error;
    for (const PatchReference& patch : reference)
        plain += patch.error;
    state.counters["engine_sum"] = engine;
    state.counters["plain_sum"] = plain;
}
BENCHMARK(BM_SetHeights)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SetHeightsDelayedLod(benchmark::State& state)
{
    Heightmap& map = Map();
    const std::vector<float> values = WaveHeights(kSide);
    for (auto _ : state)
    {
        map.SetHeights(0, 0, kSide, kSide, values.data(), true);
        benchmark::ClobberMemory();
    }
    std::vector<int> invalid;
    map.RecomputeInvalidPatches(invalid);
    state.counters["patches_marked"] = double(invalid.size());
}
BENCHMARK(BM_SetHeightsDelayedLod)->Unit(benchmark::kMillisecond);
} // namespace

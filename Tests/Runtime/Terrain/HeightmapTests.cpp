// The heightmap's queries against values worked out here in double
// precision, its patch tables, error table and height ranges against a
// brute-force reference, and its quantisation and rectangle checks.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Graphics/Heightmap/Heightmap.h"
#include "Tests/Runtime/Terrain/PatchReference.h"
#include "Tests/Runtime/Terrain/TerrainTestSupport.h"

namespace
{
const double kPi = 3.14159265358979323846;

// The samples as stored, read back through the heightmap's own order.
struct SampleGrid
{
    // World height of a full-scale sample: a stored 32766 reads back as exactly scaleY.
    int width, height;
    double scaleY;
    std::vector<int> samples;
    double H(int x, int y) const
    {
        // Clamping the indices repeats the border outwards, so the reference functions may ask for
        // neighbours such as x0 + 1 or x - 1 without checking the edge themselves.
        x = std::max(0, std::min(x, width - 1));
        y = std::max(0, std::min(y, height - 1));
        // Samples sharing an x are contiguous and y runs fastest, the transpose of the row-major
        // blocks that SetHeights takes.
        return samples[static_cast<size_t>(x) * height + y] * scaleY / 32766.0;
    }
};

// Takes a copy, so the grid describes the map only as it was at the call; take it after the
// heights and the size are set.
SampleGrid GridOf(const Heightmap& map)
{
    SampleGrid grid{ map.GetWidth(), map.GetHeight(), map.GetScale().y, {} };
    for (int16_t h : map.GetRawHeights())
        grid.samples.push_back(h);
    return grid;
}

// Takes u and v as fractions of the whole terrain and does not clamp them; only the sample reads
// are clamped. Truncation is towards zero, so x = -0.5 gives cell 0 with fx = -0.5 and extends
// that cell's slope, while x = -1.5 gives samples -1 and 0, which both clamp to column 0 and leave
// x without effect.
double ReferenceHeight(const SampleGrid& g, float u, float v)
{
    const double x = double(u) * (g.width - 1), y = double(v) * (g.height - 1);
    const int x0 = int(x), y0 = int(y);
    const double fx = x - x0, fy = y - y0;
    const double h00 = g.H(x0, y0), h10 = g.H(x0 + 1, y0), h01 = g.H(x0, y0 + 1), h11 = g.H(x0 + 1, y0 + 1);
    // The cell is split along the diagonal from h00 to h11. At (10.75, 20.25) fx = 0.75 exceeds fy
    // = 0.25, and the result is 0.25 h00 + 0.5 h10 + 0.25 h11, without h01. On the diagonal both
    // formulas agree, so it does not matter which one takes the tie.
    if (fx > fy)
        return h00 + fx * (h10 - h00) + fy * (h11 - h10);
    return h00 + fx * (h11 - h01) + fy * (h01 - h00);
}

struct Normal
{
    double x, y, z;
};

Normal Normalized(Normal n)
{
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return { n.x / length, n.y / length, n.z / length };
}

// The 1-2-1 weights sum to 4 and the difference spans two cells, so inside the map each component
// is minus eight times the slope. A ramp rising one unit per unit along x gives (-8, 5, 0) before
// normalising; the fixed 5 thus sets how strongly slopes tilt the normal.
Normal ReferenceSobel(const SampleGrid& g, int x, int y, double scaleX, double scaleZ)
{
    const double nx = -((g.H(x + 1, y - 1) + 2 * g.H(x + 1, y) + g.H(x + 1, y + 1)) -
                        (g.H(x - 1, y - 1) + 2 * g.H(x - 1, y) + g.H(x - 1, y + 1))) /
                      scaleX;
    const double nz = -((g.H(x - 1, y + 1) + 2 * g.H(x, y + 1) + g.H(x + 1, y + 1)) -
                        (g.H(x - 1, y - 1) + 2 * g.H(x, y - 1) + g.H(x + 1, y - 1))) /
                      scaleZ;
    return Normalized({ nx, 5.0, nz });
}

// Blends the unit normals of the four cell corners bilinearly, not per triangle as the height is.
// The cell is found by the same truncation as in ReferenceHeight, so just below zero the weights
// extrapolate: fx = -0.5 weighs the corners 1.5 and -0.5.
Normal ReferenceNormal(const SampleGrid& g, float u, float v, double scaleX, double scaleZ)
{
    const double x = double(u) * (g.width - 1), y = double(v) * (g.height - 1);
    const int x0 = int(x), y0 = int(y);
    const double fx = x - x0, fy = y - y0;
    const Normal n00 = ReferenceSobel(g, x0, y0, scaleX, scaleZ), n10 = ReferenceSobel(g, x0 + 1, y0, scaleX, scaleZ);
    const Normal n01 = ReferenceSobel(g, x0, y0 + 1, scaleX, scaleZ), n11 = ReferenceSobel(g, x0 + 1, y0 + 1, scaleX, scaleZ);
    const auto mix = [&](double a, double b, double c, double d) {
        return (1 - fy) * ((1 - fx) * a + fx * b) + fy * ((1 - fx) * c + fx * d);
    };
    // A blend of differing unit vectors is shorter than one, so it is normalised again; the
    // steepness check takes the arc cosine of y and needs unit length.
    return Normalized({ mix(n00.x, n10.x, n01.x, n11.x), mix(n00.y, n10.y, n01.y, n11.y), mix(n00.z, n10.z, n01.z, n11.z) });
}

// The tolerance is relative for large values and absolute below one: 8e-4 at a height of 80, but
// 1e-5 for a normal component near zero, where a purely relative bound would shrink to nothing.
void ExpectRelative(double expected, double actual, const std::string& what)
{
    EXPECT_NEAR(expected, actual, 1e-5 * std::max(1.0, std::fabs(expected))) << what;
}

class WavesHeightmap : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The resolution comes first because changing it keeps the scale, not the size. Setting
        // the size over 256 cells then gives a scale of 2 along x and 3 along z, different so that
        // swapped axes show up.
        map.SetResolution(257);
        map.SetSize(Vector3f(512.0f, 80.0f, 768.0f));
        SetWaves(map, 0.5f, 0.3f, 2.0f, 3.0f);
        // Must follow SetWaves, or the references would work from the samples held before it.
        grid = GridOf(map);
    }
    Heightmap map{ nullptr };
    SampleGrid grid;
};
} // namespace

TEST_F(WavesHeightmap, SamplesAreTheFunctionQuantised)
{
    ASSERT_EQ(257, map.GetWidth());
    for (int x = 0; x < 257; x += 7)
        for (int y = 0; y < 257; y += 5)
        {
            // The same wave in double precision: base 0.5, amplitude 0.3, two periods along x and
            // three along y over 256 cells.
            const double f = 0.5 + 0.3 * std::sin(2 * kPi * 2 * x / 256.0) * std::cos(2 * kPi * 3 * y / 256.0);
            // Adding a half and taking the floor rounds to the nearest step; a value of 0.5 gives
            // 16383.5 and is stored as 16383.
            const double q = f * 32766 + 0.5;
            const int expected = std::max(0, std::min(32766, int(std::floor(q))));
            // The function is evaluated in single precision: only a value on
            // a rounding edge may land one step away.
            const bool onEdge = std::fabs(q - std::round(q)) < 1e-2;
            EXPECT_NEAR(expected, map.GetRawHeight(x, y), onEdge ? 1 : 0) << x << ", " << y;
        }
}

TEST_F(WavesHeightmap, QueriesEqualTheDoublePrecisionReferences)
{
    // Points in sample units: both triangles of sloped cells, cell edges and
    // the diagonal, the border, corners and points outside the terrain.
    const struct
    {
        float x, y;
    } points[] = { { 10.25f, 20.75f }, { 10.75f, 20.25f }, { 100.5f, 100.5f }, { 37.0f, 41.5f }, { 37.5f, 41.0f },
                   { 0.0f, 0.0f },     { 256.0f, 256.0f }, { 256.0f, 13.25f }, { 13.25f, 256.0f }, { 0.0f, 128.5f },
                   { 255.5f, 255.25f }, { -64.0f, 30.5f }, { 300.0f, 30.5f }, { 30.5f, -10.0f }, { 400.0f, -400.0f },
                   { -0.5f, 60.25f }, { -1.5f, 60.25f }, { -2.5f, 70.75f }, { 256.5f, 80.5f }, { 257.25f, 90.5f },
                   { 128.0f, 128.0f } };
    const double scaleX = map.GetScale().x, scaleZ = map.GetScale().z;
    for (const auto& p : points)
    {
        // Dividing by 256, a power of two, is exact in float, so multiplying back by 256 restores
        // the listed point and its cell and fractions precisely.
        const float u = p.x / 256.0f, v = p.y / 256.0f;
        const std::string where = std::to_string(p.x) + ", " + std::to_string(p.y);
        ExpectRelative(ReferenceHeight(grid, u, v), map.GetInterpolatedHeight(u, v), "height at " + where);
        const Normal n = ReferenceNormal(grid, u, v, scaleX, scaleZ);
        const Vector3f normal = map.GetInterpolatedNormal(u, v);
        ExpectRelative(n.x, normal.x, "normal x at " + where);
        ExpectRelative(n.y, normal.y, "normal y at " + where);
        ExpectRelative(n.z, normal.z, "normal z at " + where);
        ExpectRelative(std::acos(n.y) * 180.0 / kPi, map.GetSteepness(u, v), "steepness at " + where);
        // Truncation picks a whole sample, possibly outside the map: 300 stays 300 and tests that
        // GetHeight clamps just as the grid does.
        const int x = int(p.x), y = int(p.y);
        ExpectRelative(grid.H(x, y), map.GetHeight(x, y), "sample at " + where);
    }
}

TEST_F(WavesHeightmap, ClampedReadsRepeatTheBorder)
{
    // Each coordinate clamps separately: -5 becomes 0 and 1000000 becomes 256.
    EXPECT_EQ(map.GetHeight(0, 256), map.GetHeight(-5, 1000000));
    EXPECT_FLOAT_EQ(map.GetHeight(256, 256), map.GetInterpolatedHeight(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(map.GetHeight(0, 0), map.GetInterpolatedHeight(-3.0f, -7.0f));
}

// Sizes are one more than a power of two, held between 33 and 4097. The pair 50 and 51 pins where
// rounding switches from 33 to 65, and the INT_MIN and INT_MAX requests must reach the limits
// without wrapping.
TEST(HeightmapPatches, AdjustedSizesAndResolutions)
{
    const struct
    {
        int request, size;
    } cases[] = { { 513, 513 },  { 500, 513 },  { 257, 257 },   { 33, 33 },     { 0, 33 },      { 1, 33 },
                  { 50, 33 },    { 51, 65 },    { 65, 65 },     { 129, 129 },   { 1025, 1025 }, { 2049, 2049 },
                  { 4097, 4097 }, { 5000, 4097 }, { 8193, 4097 }, { INT_MAX, 4097 }, { -1, 33 }, { -17, 33 },
                  { -100000, 33 }, { INT_MIN, 33 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.size, Heightmap::GetAdjustedSize(c.request)) << c.request;
        Heightmap map(nullptr);
        map.SetSize(Vector3f(1, 1, 1));
        // Read before the resolution changes, so the comparison below can be exact: the scale must
        // be left alone, not derived again from the size.
        const Vector3f scale = map.GetScale();
        map.SetResolution(c.request);
        EXPECT_EQ(c.size, map.GetWidth()) << c.request;
        EXPECT_EQ(c.size, map.GetHeight()) << c.request;
        EXPECT_EQ(size_t(c.size) * c.size, map.GetRawHeights().size());
        EXPECT_EQ(scale.x, map.GetScale().x) << "the scale is kept";
        // 16 x 2^levels cells a side.
        EXPECT_EQ(c.size - 1, 16 << map.GetLevels());
    }
}

TEST(HeightmapPatches, IndicesRunLevelByLevelRowByRow)
{
    const struct
    {
        // Entries add up the patches of all levels, each with a quarter of those in the level
        // below: 513 samples give 32 x 32 patches at level 0, so 1024 + 256 + 64 + 16 + 4 + 1 =
        // 1365.
        int resolution, levels, entries;
    } cases[] = { { 0, 1, 5 }, { 65, 2, 21 }, { 513, 5, 1365 } };
    for (const auto& c : cases)
    {
        Heightmap map(nullptr);
        map.SetResolution(c.resolution);
        ASSERT_EQ(c.levels, map.GetLevels());
        EXPECT_EQ(c.entries, map.GetTotalPatchCount());
        EXPECT_EQ(size_t(c.entries), map.GetPrecomputedErrors().size());
        // Two values for each patch, the minimum followed by the maximum.
        EXPECT_EQ(size_t(2 * c.entries), map.GetMinMaxPatchHeights().size());
        int next = 0;
        for (int level = 0; level <= c.levels; ++level)
        {
            const int side = 1 << (c.levels - level);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    ASSERT_EQ(next++, map.GetPatchIndex(x, y, level)) << x << ", " << y << " at level " << level;
        }
        // Together with the running count this shows that the indices fill the tables with no gap
        // or overlap.
        EXPECT_EQ(c.entries, next);
    }
}

TEST(HeightmapPatches, ErrorsAndRangesEqualTheBruteForceReference)
{
    Heightmap map(nullptr);
    map.SetResolution(65);
    // Over 64 cells this gives scales of 1.5, 40 and 0.5, all different, so a mixed-up axis cannot
    // pass.
    map.SetSize(Vector3f(64.0f * 1.5f, 40.0f, 64.0f * 0.5f));
    // A fixed seed keeps the engine's sequence repeatable. The expected values are computed from
    // the map itself, so the test does not depend on which floats the distribution makes of it.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
    std::vector<float> values(65 * 65);
    for (float& value : values)
        value = fraction(random);
    ASSERT_TRUE(map.SetHeights(0, 0, 65, 65, values.data(), false));
    const std::vector<PatchReference> reference = BruteForcePatches(map);
    ASSERT_EQ(size_t(map.GetTotalPatchCount()), reference.size());

    for (int level = 0; level <= map.GetLevels(); ++level)
    {
        const int s = 1 << level, side = 1 << (map.GetLevels() - level);
        for (int py = 0; py < side; ++py)
            for (int px = 0; px < side; ++px)
            {
                const int index = map.GetPatchIndex(px, py, level);
                const double largest = reference[size_t(index)].error;
                const double lowest = reference[size_t(index)].lowest, highest = reference[size_t(index)].highest;
                if (level == 0)
                {
                    // Exact, unlike the check below, which would let a small non-zero error
                    // through at the finest level.
                    EXPECT_EQ(0.0f, map.GetMaximumHeightError(px, py, level));
                }
                EXPECT_NEAR(largest, map.GetMaximumHeightError(px, py, level), 1e-4)
                    << px << ", " << py << " at level " << level;
                // The reference holds world heights while the table holds fractions of the full
                // height, hence the division by the vertical scale of 40.
                EXPECT_NEAR(lowest / 40.0, map.GetMinMaxPatchHeights()[2 * index], 1e-6);
                EXPECT_NEAR(highest / 40.0, map.GetMinMaxPatchHeights()[2 * index + 1], 1e-6);
                const AABB bounds = map.GetPatchBounds(px, py, level);
                // A patch spans 16 * s cells, and half of that is added to reach its centre. For
                // px = 1 at level 1, s is 2 and the centre lies at 48 + 24 = 72.
                EXPECT_NEAR(px * 16 * s * 1.5 + 8 * s * 1.5, bounds.GetCenter().x, 1e-3);
                EXPECT_NEAR((lowest + highest) / 2, bounds.GetCenter().y, 1e-3);
                // The extent is half the size: at level 1 a patch is 32 cells deep, 16 units at
                // this scale, so 8 is expected.
                EXPECT_NEAR(8 * s * 0.5, bounds.GetExtent().z, 1e-3);
            }
    }
}

TEST(HeightmapChanges, SetHeightsQuantisesInFloatingPoint)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float value;
        int stored;
    } cases[] = { { 1.0f, 32766 },  { -0.2f, 0 },      { 0.5f, 16383 },       { 0.0f, 0 },   { 2.0f, 32766 },
                  { 1e30f, 32766 }, { -1e30f, 0 },     { nan, 0 },            { inf, 32766 }, { -inf, 0 },
                  { 0.999f, 32733 }, { 1.0f / 32766.0f, 1 }, { 0.4f / 32766.0f, 0 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.stored, Heightmap::QuantizeHeight(c.value)) << c.value;
        Heightmap map(nullptr);
        map.SetResolution(0);
        // Stores the same value through a one-sample block, so SetHeights has to agree with
        // QuantizeHeight.
        ASSERT_TRUE(map.SetHeights(3, 4, 1, 1, &c.value, false));
        EXPECT_EQ(c.stored, map.GetRawHeight(3, 4)) << c.value;
    }
}

TEST(HeightmapChanges, BlocksAreRowMajorAndRectanglesOutsideAreRefused)
{
    Heightmap map(nullptr);
    map.SetResolution(0);
    // Two rows of three: values[j * width + i] is sample (2 + i, 5 + j).
    const float block[6] = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f };
    ASSERT_TRUE(map.SetHeights(2, 5, 3, 2, block, false));
    // Index 2 is the end of the first row, i = 2 and j = 0, and index 3 starts the second. A
    // transposed read of the block would fail here.
    EXPECT_EQ(Heightmap::QuantizeHeight(0.3f), map.GetRawHeight(4, 5));
    EXPECT_EQ(Heightmap::QuantizeHeight(0.4f), map.GetRawHeight(2, 6));
    float read[6] = {};
    ASSERT_TRUE(map.GetHeights(2, 5, 3, 2, read));
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(block[i], read[i], 1.0 / 32766);

    const std::vector<int16_t> before = map.GetRawHeights();
    const struct
    {
        // The map is 33 samples a side, so 31 + 3 and 32 + 2 overrun by one. With INT_MAX the sum
        // of start and width overflows an int, so a plain test of that sum against the size could
        // let the rectangle in.
        int x, y, width, height;
    } outside[] = { { -1, 0, 1, 1 }, { 0, -1, 1, 1 }, { 0, 0, -1, 1 },  { 0, 0, 1, -1 },  { 31, 0, 3, 1 },
                    { 0, 32, 1, 2 }, { 1, 0, INT_MAX, 1 }, { 0, 1, 1, INT_MAX }, { INT_MAX, 0, 1, 1 },
                    { INT_MIN, 0, INT_MAX, 1 } };
    // Far smaller than the INT_MAX rectangles claim, so a refusal has to come before any element
    // is touched.
    std::vector<float> big(64, 0.9f);
    for (const auto& r : outside)
    {
        EXPECT_FALSE(map.SetHeights(r.x, r.y, r.width, r.height, big.data(), false)) << r.x << ", " << r.y;
        EXPECT_FALSE(map.GetHeights(r.x, r.y, r.width, r.height, big.data())) << r.x << ", " << r.y;
    }
    EXPECT_EQ(before, map.GetRawHeights());
    EXPECT_TRUE(map.SetHeights(33, 33, 0, 0, big.data(), false)) << "an empty rectangle at the far corner is inside";
}

TEST(HeightmapChanges, DelayedLodMarksExactlyTheAffectedPatches)
{
    // A 65 x 65 map: 4 x 4 patches at level 0, 2 x 2 at level 1, one at 2.
    const struct
    {
        int x, y, width, height;
        // Expected indices in ascending order, compared as a whole with the list from
        // RecomputeInvalidPatches. Level 0 holds 0 to 15, level 1 holds 16 to 19 and level 2 is
        // 20. Neighbouring patches share their border samples, so sample (16, 16) belongs to
        // patches 0, 1, 4 and 5.
        std::vector<int> patches;
    } cases[] = {
        // Sample 33 lies one step past patch 1's last sample (32): patches 1
        // and 2 along x, the first row, and their coarser parents.
        { 33, 0, 1, 1, { 1, 2, 16, 17, 20 } },
        { 5, 5, 3, 2, { 0, 16, 20 } },
        // A sample on the border of four patches.
        { 16, 16, 1, 1, { 0, 1, 4, 5, 16, 20 } },
        { 64, 64, 1, 1, { 15, 19, 20 } },
        { 0, 0, 65, 65, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 } },
    };
    for (const auto& c : cases)
    {
        // Both maps start out identical and get the same edit; direct serves as the expected
        // result for what delayed catches up on later.
        Heightmap delayed(nullptr), direct(nullptr);
        for (Heightmap* map : { &delayed, &direct })
        {
            map->SetResolution(65);
            map->SetSize(Vector3f(64, 10, 64));
            SetWaves(*map, 0.4f, 0.2f, 1.0f, 2.0f);
        }
        std::vector<float> values(size_t(c.width) * c.height, 0.95f);
        ASSERT_TRUE(delayed.SetHeights(c.x, c.y, c.width, c.height, values.data(), true));
        ASSERT_TRUE(direct.SetHeights(c.x, c.y, c.width, c.height, values.data(), false));
        // Copied before the recompute, which replaces the marks.
        const std::vector<float> errors = delayed.GetPrecomputedErrors();
        for (size_t i = 0; i < errors.size(); ++i)
        {
            // An infinite error is the mark of a stale patch. Comparing the two flags catches
            // unaffected patches that were marked as well as affected ones that were missed.
            const bool marked = std::find(c.patches.begin(), c.patches.end(), int(i)) != c.patches.end();
            EXPECT_EQ(marked, std::isinf(errors[i])) << "patch " << i << " after " << c.x << ", " << c.y;
        }
        // 99 is no patch index on this map; it must be gone afterwards, which shows that the list
        // is replaced and not appended to.
        std::vector<int> recomputed = { 99 };
        delayed.RecomputeInvalidPatches(recomputed);
        EXPECT_EQ(c.patches, recomputed);
        // Exact equality: a delayed update has to give the same floats as an immediate one, also
        // in the patches it left alone.
        EXPECT_EQ(direct.GetPrecomputedErrors(), delayed.GetPrecomputedErrors());
        EXPECT_EQ(direct.GetMinMaxPatchHeights(), delayed.GetMinMaxPatchHeights());
        // The first call cleared the marks, so a second finds nothing to do and empties the list.
        delayed.RecomputeInvalidPatches(recomputed);
        EXPECT_TRUE(recomputed.empty());
    }
}

TEST(HeightmapChanges, SetSizeSetsTheScaleAndRecomputesErrors)
{
    Heightmap map(nullptr);
    map.SetResolution(129);
    map.SetSize(Vector3f(256, 10, 64));
    SetWaves(map, 0.5f, 0.4f, 3.0f, 1.0f);
    // 128 cells make 8 x 8 patches at level 0, so level 3 is the single patch over the whole map.
    const float error = map.GetMaximumHeightError(0, 0, 3);
    // With a zero error the final comparison would hold whatever SetSize did.
    ASSERT_GT(error, 0.0f);
    map.SetSize(Vector3f(128, 30, 384));
    EXPECT_EQ(Vector3f(1, 30, 3), map.GetScale());
    EXPECT_EQ(Vector3f(128, 30, 384), map.GetSize());
    // The error is a vertical distance: the height goes from 10 to 30 and triples it, while the
    // new x and z scales have no effect.
    EXPECT_NEAR(3 * error, map.GetMaximumHeightError(0, 0, 3), 1e-4 * error) << "errors follow the height scale";
}

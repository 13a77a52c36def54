/*
 * Checks ImprovedNoise, PerlinNoise2D and PerlinNoiseNormalized against a second implementation of
 * the noise, computed in double precision. Reference() builds that implementation once and shares
 * it read-only between the tests, and ScriptNoise turns its result into the normalised form. Some
 * checks allow a small error against the reference; others compare float bits between two calls
 * that have to agree exactly, such as a coordinate and its negative.
 */
#include "Runtime/Math/PerlinNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The published improved noise written out once more for the test, with
// the gradients as a table rather than selected bit by bit.
class ReferenceNoise
{
public:
    // The table is stored twice so that nested lookups need no wrapping. A permutation value of at
    // most 255 plus a cell index of at most 255 is 510, and the neighbour at +1 is 511, the last
    // element.
    ReferenceNoise()
    {
        static const int kPublished[256] = {
            151, 160, 137,  91,  90,  15, 131,  13, 201,  95,  96,  53, 194, 233,   7, 225,
            140,  36, 103,  30,  69, 142,   8,  99,  37, 240,  21,  10,  23, 190,   6, 148,
            247, 120, 234,  75,   0,  26, 197,  62,  94, 252, 219, 203, 117,  35,  11,  32,
             57, 177,  33,  88, 237, 149,  56,  87, 174,  20, 125, 136, 171, 168,  68, 175,
             74, 165,  71, 134, 139,  48,  27, 166,  77, 146, 158, 231,  83, 111, 229, 122,
             60, 211, 133, 230, 220, 105,  92,  41,  55,  46, 245,  40, 244, 102, 143,  54,
             65,  25,  63, 161,   1, 216,  80,  73, 209,  76, 132, 187, 208,  89,  18, 169,
            200, 196, 135, 130, 116, 188, 159,  86, 164, 100, 109, 198, 173, 186,   3,  64,
             52, 217, 226, 250, 124, 123,   5, 202,  38, 147, 118, 126, 255,  82,  85, 212,
            207, 206,  59, 227,  47,  16,  58,  17, 182, 189,  28,  42, 223, 183, 170, 213,
            119, 248, 152,   2,  44, 154, 163,  70, 221, 153, 101, 155, 167,  43, 172,   9,
            129,  22,  39, 253,  19,  98, 108, 110,  79, 113, 224, 232, 178, 185, 112, 104,
            218, 246,  97, 228, 251,  34, 242, 193, 238, 210, 144,  12, 191, 179, 162, 241,
             81,  51, 145, 235, 249,  14, 239, 107,  49, 192, 214,  31, 181, 199, 106, 157,
            184,  84, 204, 176, 115, 121,  50,  45, 127,   4, 150, 254, 138, 236, 205,  93,
            222, 114,  67,  29,  24,  72, 243, 141, 128, 195,  78,  66, 215,  61, 156, 180,
        };
        for (int i = 0; i < 512; i++)
            m_P[i] = kPublished[i % 256];
    }

    double Noise(double x, double y, double z) const
    {
        // The mask wraps the cell index at 256, for negative cells too: x = -0.25 has floor -1,
        // which becomes 255, and the fraction below is 0.75. The indices must be taken before x, y
        // and z are reduced to fractions.
        const int X = (int)std::floor(x) & 255, Y = (int)std::floor(y) & 255, Z = (int)std::floor(z) & 255;
        x -= std::floor(x);
        y -= std::floor(y);
        z -= std::floor(z);
        const double u = Fade(x), v = Fade(y), w = Fade(z);
        // A and B belong to the two x sides of the cell. The second letter picks the y side, and
        // adding 1 in a later lookup picks the far z side.
        const int A = m_P[X] + Y, AA = m_P[A] + Z, AB = m_P[A + 1] + Z;
        const int B = m_P[X + 1] + Y, BA = m_P[B] + Z, BB = m_P[B + 1] + Z;
        // Each corner's gradient is applied to the offset from that corner, hence x - 1 on the far
        // x side. Four blends along x are followed by two along y and one along z.
        const double x1 = Mix(u, Grad(m_P[AA], x, y, z), Grad(m_P[BA], x - 1, y, z));
        const double x2 = Mix(u, Grad(m_P[AB], x, y - 1, z), Grad(m_P[BB], x - 1, y - 1, z));
        const double x3 = Mix(u, Grad(m_P[AA + 1], x, y, z - 1), Grad(m_P[BA + 1], x - 1, y, z - 1));
        const double x4 = Mix(u, Grad(m_P[AB + 1], x, y - 1, z - 1), Grad(m_P[BB + 1], x - 1, y - 1, z - 1));
        return Mix(w, Mix(v, x1, x2), Mix(v, x3, x4));
    }

    int Permutation(int i) const { return m_P[i]; }

private:
    // Runs from 0 to 1 with zero slope at both ends, so neighbouring cells join smoothly. At 0.5
    // it gives 0.125 * (0.5 * -12 + 10) = 0.5.
    static double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
    static double Mix(double t, double a, double b) { return a + t * (b - a); }
    static double Grad(int hash, double x, double y, double z)
    {
        // The twelve edge midpoints of a cube, four of them twice.
        static const int kGradients[16][3] = {
            { 1, 1, 0 }, { -1, 1, 0 }, { 1, -1, 0 }, { -1, -1, 0 }, { 1, 0, 1 }, { -1, 0, 1 }, { 1, 0, -1 }, { -1, 0, -1 },
            { 0, 1, 1 }, { 0, -1, 1 }, { 0, 1, -1 }, { 0, -1, -1 }, { 1, 1, 0 }, { 0, -1, 1 }, { -1, 1, 0 }, { 0, -1, -1 },
        };
        // The low four bits choose the gradient, and the result is its dot product with the
        // offset: hash 0 gives x + y.
        const int* g = kGradients[hash & 15];
        return g[0] * x + g[1] * y + g[2] * z;
    }

    int m_P[512];
};

// The static is built on first use, and callers receive a reference to that one object.
const ReferenceNoise& Reference()
{
    static ReferenceNoise reference;
    return reference;
}

// Stays in double until the final cast. Noise from -0.69 to 0.793 maps onto 0 to 1, and zero noise
// gives about 0.4653.
float ScriptNoise(double x, double y)
{
    return (float)((Reference().Noise(std::fabs(x), std::fabs(y), 0.0) + 0.69) / 1.483);
}

// Comparing bits is stricter than comparing floats, since it tells 0 from -0. The memcpy reads the
// representation without breaking the aliasing rules.
uint32_t Bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

TEST(PerlinNoise, TheReferenceTableIsAPermutation)
{
    bool seen[256] = {};
    for (int i = 0; i < 256; i++)
    {
        // Used as an index into seen, so it has to be 0 to 255. With 256 entries and no repeats,
        // each value then occurs exactly once.
        const int p = Reference().Permutation(i);
        ASSERT_FALSE(seen[p]) << p << " twice";
        seen[p] = true;
    }
}

TEST(PerlinNoise, MatchesThePublishedNoiseAtItsExampleAndAcrossAGrid)
{
    // The value the published noise gives at its own example point.
    EXPECT_DOUBLE_EQ(0.13691995878400012, ImprovedNoise(3.14, 42, 7));
    EXPECT_DOUBLE_EQ(Reference().Noise(3.14, 42, 7), ImprovedNoise(3.14, 42, 7));
    // The x range crosses both 0 and the wrap at 256, and the uneven steps land at varying places
    // inside the cells.
    for (double x = -3.0; x <= 300.0; x += 0.7531)
        for (double y = -2.0; y <= 5.0; y += 0.4113)
            for (double z = 0.0; z <= 2.0; z += 0.617)
                ASSERT_NEAR(Reference().Noise(x, y, z), ImprovedNoise(x, y, z), 1e-12) << x << "," << y << "," << z;
}

TEST(PerlinNoise, ScriptNoiseMapsTheNoiseAtTheMagnitudesIntoAboutZeroToOne)
{
    const struct
    {
        float x, y;
    } points[] = {
        { 0.0f, 0.0f }, { 1.5f, 2.0f }, { -1.5f, 2.0f }, { 1.5f, -2.0f }, { 0.25f, 0.75f }, { 17.3f, 0.1f },
        { 255.5f, 3.25f }, { 256.5f, 3.25f }, { 1000.125f, 77.5f }, { 12345.678f, -0.001f },
    };
    for (const auto& p : points)
    {
        SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
        EXPECT_NEAR(ScriptNoise(p.x, p.y), PerlinNoiseNormalized(p.x, p.y), 1e-6f);
        // The raw noise is the improved noise at the magnitudes, and the
        // normalised one is made from it.
        const float raw = PerlinNoise2D(p.x, p.y);
        // The float inputs are widened before the reference sees them, so both sides work on the
        // same coordinates.
        EXPECT_NEAR(Reference().Noise(std::fabs(double(p.x)), std::fabs(double(p.y)), 0.0), raw, 1e-6);
        EXPECT_EQ(Bits(raw), Bits(PerlinNoise2D(-p.x, -p.y)));
        // Raw noise is widened to double by the constants and narrowed once at the end; doing the
        // sum in float could change the last bit.
        EXPECT_EQ(Bits(float((raw + 0.69) / 1.483)), Bits(PerlinNoiseNormalized(p.x, p.y)));
        // The same for x and -x, y and -y, bit for bit.
        EXPECT_EQ(Bits(PerlinNoiseNormalized(p.x, p.y)), Bits(PerlinNoiseNormalized(-p.x, p.y)));
        EXPECT_EQ(Bits(PerlinNoiseNormalized(p.x, p.y)), Bits(PerlinNoiseNormalized(p.x, -p.y)));
        EXPECT_GE(PerlinNoiseNormalized(p.x, p.y), 0.0f);
        EXPECT_LE(PerlinNoiseNormalized(p.x, p.y), 1.0f);
    }
}

// At whole coordinates the fractions and blend weights are 0, so just the cell's own corner
// counts. Its offset is zero, and so is its gradient product.
TEST(PerlinNoise, LatticePointsGiveTheOffsetAlone)
{
    const float expected = (float)(0.69 / 1.483);
    const float lattice[][2] = { { 0, 0 }, { 1, 0 }, { 0, 7 }, { -3, 5 }, { 255, 255 }, { 256, -1 }, { 4096, 12 } };
    for (const auto& p : lattice)
        EXPECT_EQ(Bits(expected), Bits(PerlinNoiseNormalized(p[0], p[1]))) << p[0] << "," << p[1];
}

TEST(PerlinNoise, CoordinatesBeyondTheIntegerRangeAndNonFiniteOnesStayDefined)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Every float from 2^31 up is a multiple of 256, so it lies on the lattice
    // line of 0 (2^31 - 128 on that of 128); a non-finite coordinate counts as 0.
    const struct
    {
        float x, y;
        // The in-range pair that has to give the same bits as x, y. For example 3.0e9 is 256 *
        // 11718750 and so behaves as 0.
        float sameAsX, sameAsY;
    } cases[] = {
        { 3.0e9f, 0.3f, 0.0f, 0.3f },   { -1e30f, 0.3f, 0.0f, 0.3f }, { 0.3f, 4294967296.0f, 0.3f, 0.0f },
        { nan, 0.3f, 0.0f, 0.3f },      { 0.3f, -inf, 0.3f, 0.0f },   { inf, nan, 0.0f, 0.0f },
        { 2147483520.0f, 1.7f, 128.0f, 1.7f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(Bits(PerlinNoiseNormalized(c.sameAsX, c.sameAsY)), Bits(PerlinNoiseNormalized(c.x, c.y)));
    }
    // Reduction modulo 256 changes nothing that was defined before.
    EXPECT_EQ(Bits(PerlinNoiseNormalized(0.75f, 1.25f)), Bits(PerlinNoiseNormalized(256.0f * 1000.0f + 0.75f, 1.25f)));
    // Below 2^23 floats are still spaced 0.5 apart, so this large coordinate keeps its half.
    EXPECT_NEAR(ScriptNoise(8388000.5, 2.5), PerlinNoiseNormalized(8388000.5f, 2.5f), 1e-6f);
}
}

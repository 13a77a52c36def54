/*
 * Checks script-side vectors, colours, rectangles, bounds, rays, planes and their text forms
 * against values worked out in C++. Numeric tests flatten their inputs into one list of doubles,
 * hand it to a ShapeProbe method through CallProbe and read a flat list back, comparing it at
 * fixed offsets with oracle functions or native intersection code. The order of that list is a
 * contract between a test and its probe method: a value added or moved on one side shifts the
 * later offsets on the other. Several tests end with hand-worked numbers, which do not depend on
 * the oracle. Messages and formatted text arrive separately, through TakeTrace.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Math/Intersection.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Mono/ScriptMathOracle.h"

namespace
{
// The initialiser is here for its call, which runs during static initialisation, ahead of the
// tests.
const bool gEnvironment = AddMonoTestEnvironment();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

using oracle::V3;
using oracle::V4;

class ShapeScriptTest : public ::testing::Test
{
protected:
    // Drops text left over from earlier tests. The named-colour and text-form tests compare the
    // whole trace, so a leftover message would fail them.
    void SetUp() override { TakeTrace(); }
};

// Compares a run of results that starts at offset "at". The probe's doubles are narrowed to float
// first, since the expectations are floats. Some cases expect NaN, which a plain EXPECT_EQ could
// never accept because NaN differs from itself.
void ExpectSameAt(const std::vector<float>& expected, const std::vector<double>& r, size_t at, const char* what)
{
    // A failed ASSERT leaves this helper only, not the test that called it. Tests that index the
    // results directly therefore need their own size check first.
    ASSERT_LE(at + expected.size(), r.size());
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_TRUE(oracle::Same(expected[k], (float)r[at + k]))
            << what << " [" << k << "]: " << r[at + k] << ", expected " << expected[k];
}

std::vector<float> F(const V3& v) { return { v[0], v[1], v[2] }; }

TEST_F(ShapeScriptTest, Vector4ResultsEqualTheDoubleEvaluationBitForBit)
{
    // Nine numbers a case: vector a, vector b, then the scalar s that serves as factor, divisor,
    // lerp parameter and step length.
    std::vector<std::vector<float>> cases = {
        { 0, 3, 0, 4, 1, 2, 3, 4, 0.5f },          { 1e-6f, 0, 0, 0, 0, 0, 0, 0, 2.0f }, // normalises to zero; projects to NaN
        { kNaN, 1, 2, 3, kNaN, 1, 2, 3, 1.0f },    { 1, 2, 3, 4, 1, 2, 3, 4, -1.0f },    // a step of no distance
        { 0.1f, 0.2f, 0.3f, 0.4f, 13.3f, -0.7f, 0.11f, 9, 0.123f }, { -0.0f, 0, 0, 0, 0, 0, 0, 0, 0 },
    };
    // The fixed seed repeats the same twenty cases from run to run. Another standard library may
    // draw other numbers from it, which does no harm, as the expectations are computed from the
    // same inputs.
    std::mt19937 engine(404);
    std::uniform_real_distribution<float> range(-20.0f, 20.0f);
    for (int i = 0; i < 20; ++i)
    {
        std::vector<float> c;
        for (int k = 0; k < 9; ++k)
            c.push_back(range(engine));
        cases.push_back(c);
    }
    std::vector<double> arguments;
    for (const auto& c : cases)
        arguments.insert(arguments.end(), c.begin(), c.end());
    // One call carries all the cases, so case i owns the results from i * perCase up to (i + 1) *
    // perCase.
    const std::vector<double> r = CallProbe("ShapeProbe", "Vector4Ops", arguments);
    // The sum follows the order of the results and comes to 70. Offsets used by the hand checks:
    // Normalize at 32, Lerp at 36, StepTowards at 40, Project at 44, the three equality flags at
    // 57 to 59, the hash at 60.
    const size_t perCase = 4 * 7 + 1 + 3 + 4 * 4 + 1 + 8 + 4 + 4 + 3 + 2;
    ASSERT_EQ(cases.size() * perCase, r.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        using namespace oracle;
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        const V4 a = { { c[0], c[1], c[2], c[3] } }, b = { { c[4], c[5], c[6], c[7] } };
        const float s = c[8];
        std::vector<float> e;
        // The order of this list, and of the inserts below, must match the order in which the
        // probe writes its results.
        for (const V4& v : { a + b, a - b, -a, a * s, s * a, a / s, ScaleComponents(a, b) })
            e.insert(e.end(), { v[0], v[1], v[2], v[3] });
        e.insert(e.end(), { Dot(a, b), Dot(a, a), Dot(a, a), Length(a) });
        for (const V4& v : { Normalize(a), Lerp(a, b, s), StepTowards(a, b, s), Project(a, b) })
            e.insert(e.end(), { v[0], v[1], v[2], v[3] });
        e.push_back(Length(a - b));
        for (const V4& v : { Min(a, b), Max(a, b) })
            e.insert(e.end(), { v[0], v[1], v[2], v[3] });
        // The hash is narrowed to float here because ExpectSameAt narrows the probe's value in the
        // same way.
        e.insert(e.end(), { ApproximatelyEqual(a, b) ? 1.0f : 0.0f, NotApproximatelyEqual(a, b) ? 1.0f : 0.0f,
                            Equals(a, b) ? 1.0f : 0.0f, (float)Hash(a) });
        const V4 scaled = ScaleComponents(a, b);
        e.insert(e.end(), { scaled[0], scaled[1], scaled[2], scaled[3], a[0], a[1], a[2], a[0], a[1] });
        // Guards the test's own bookkeeping: if the expectations and perCase drift apart, this
        // stops the test before offsets of the next case are compared by mistake.
        ASSERT_EQ(perCase, e.size());
        ExpectSameAt(e, r, i * perCase, "Vector4");
    }
    // (0, 3, 0, 4) normalises to (0, 0.6, 0, 0.8); onto zero every component is NaN.
    EXPECT_NEAR(0.6, r[33], 1e-7);
    // Components 1 and 3 of Normalize in case 0: the length is 5, so 3 / 5 and 4 / 5.
    EXPECT_NEAR(0.8, r[35], 1e-7);
    // The vector (1e-6, 0, 0, 0) is too short to normalise and yields zero rather than (1, 0, 0,
    // 0).
    EXPECT_EQ(0.0, r[perCase + 32]);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(std::isnan(r[perCase + 44 + k]));
    // NaN vectors: neither equal nor unequal, yet Equals.
    EXPECT_EQ(0.0, r[2 * perCase + 57]);
    // Offsets 57, 58 and 59 of case 2. Both tolerance operators answer false at once, so one must
    // not be written as the negation of the other.
    EXPECT_EQ(0.0, r[2 * perCase + 58]);
    EXPECT_EQ(1.0, r[2 * perCase + 59]);
    // A step of no distance gives the target, even a negative one.
    EXPECT_EQ(std::vector<double>({ 1, 2, 3, 4 }), std::vector<double>(r.begin() + 3 * perCase + 40, r.begin() + 3 * perCase + 44));
}

TEST_F(ShapeScriptTest, ColoursAndTheirByteConversions)
{
    const std::vector<std::vector<float>> cases = {
        { 0.5f, 1.0f, 0.999f, 2.0f, 0, 0, 0, 0, 0.5f },      // truncation and clamping before scaling
        { -0.5f, kNaN, 0.25f, 1.0f, 1, 1, 1, 1.000001f, 2.0f }, // a negative and a NaN channel give 0
        { 1, 1, 1, 1, 1, 1, 1, 1.000001f, -1.0f },           // equal within the tolerance, not Equals
        { 0.784313738f, 0.1f, 0.2f, 0.3f, 0.392156869f, 0.9f, 0.8f, 0.7f, 0.5f }, // 200 and 100 as bytes
        { 1, 1, 1, 1, 2, 2, 2, 2, 1.5f },
    };
    std::vector<double> arguments;
    for (const auto& c : cases)
        arguments.insert(arguments.end(), c.begin(), c.end());
    const std::vector<double> r = CallProbe("ShapeProbe", "ColorOps", arguments);
    // Comes to 49 per case. Offsets: Lerp at 0, a * s at 16, the weighted sum at 28, the equality
    // flags at 29 to 31, the hash at 32, packed bytes at 33, bytes turned back into floats at 37,
    // the byte lerp at 41, a itself at 45.
    const size_t perCase = 4 * 7 + 1 + 4 + 4 + 4 + 4 + 4;
    ASSERT_EQ(cases.size() * perCase, r.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        using namespace oracle;
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        const V4 a = { { c[0], c[1], c[2], c[3] } }, b = { { c[4], c[5], c[6], c[7] } };
        const float s = c[8];
        std::vector<float> e;
        for (const V4& v : { Lerp(a, b, s), a + b, a - b, ScaleComponents(a, b), a * s, s * a, a / s })
            e.insert(e.end(), { v[0], v[1], v[2], v[3] });
        // The weights are float constants widened to double, and red and green are added before
        // blue. Using 0.299 as a double, or another order of adding, could change the last bit of
        // the result. Alpha takes no part.
        e.push_back(R(((double)0.299f * a[0] + (double)0.587f * a[1]) + (double)0.114f * a[2]));
        e.insert(e.end(), { ApproximatelyEqual(a, b) ? 1.0f : 0.0f, NotApproximatelyEqual(a, b) ? 1.0f : 0.0f,
                            Equals(a, b) ? 1.0f : 0.0f, (float)Hash(a) });
        float packed[4], other[4];
        for (int k = 0; k < 4; ++k)
        {
            // Clamping comes before scaling and the fraction is cut off: 0.999 * 255 = 254.745
            // gives 254, and 2.0 is clamped to 1 and gives 255.
            packed[k] = ColorByte(a[k]);
            other[k] = ColorByte(b[k]);
        }
        e.insert(e.end(), packed, packed + 4);
        // Going back to floats starts from the packed byte, so the round trip loses precision: 0.5
        // packs to 127 and returns as 127 / 255, about 0.498.
        for (int k = 0; k < 4; ++k)
            e.push_back(R(packed[k] / 255.0));
        // The byte lerp mixes the packed values, not the original float channels.
        for (int k = 0; k < 4; ++k)
            e.push_back(Color32LerpChannel(packed[k], other[k], s));
        e.insert(e.end(), { a[0], a[1], a[2], a[3] });
        ExpectSameAt(e, r, i * perCase, "Color");
    }
    // (0.5, 1, 0.999, 2) packs to (127, 255, 254, 255); (-0.5, NaN, ...) to 0 and 0.
    const size_t packedAt = 4 * 7 + 1 + 4;
    // Also pins the rounding: 0.5 * 255 = 127.5 must give 127, where rounding to nearest would
    // give 128.
    EXPECT_EQ(std::vector<double>({ 127, 255, 254, 255 }), std::vector<double>(r.begin() + packedAt, r.begin() + packedAt + 4));
    EXPECT_EQ(0.0, r[perCase + packedAt]);
    EXPECT_EQ(0.0, r[perCase + packedAt + 1]);
    // Lerp of bytes, truncated: 255 to 0 at 0.5 is 127; 200 to 100 at 0.5 is 150.
    const size_t lerpAt = packedAt + 8;
    // Channel 1 of case 0 goes from 1.0 to 0, and 255 * 0.5 = 127.5 is cut to 127.
    EXPECT_EQ(127.0, r[lerpAt + 1]);
    EXPECT_EQ(150.0, r[3 * perCase + lerpAt]);
    // Within the tolerance but not Equals; alpha is scaled and nothing clamped.
    EXPECT_EQ(1.0, r[2 * perCase + 29]);
    EXPECT_EQ(0.0, r[2 * perCase + 31]);
    // Offset 16 starts a * s, so this is its alpha: 1 * 1.5, left above 1.
    EXPECT_EQ(1.5, r[4 * perCase + 16 + 3]);
    // Colour lerp at 1.5 is b.
    EXPECT_EQ(2.0, r[4 * perCase]);
}

TEST_F(ShapeScriptTest, NamedColoursAndTheIndexer)
{
    const std::vector<double> r = CallProbe("ShapeProbe", "NamedColors", {});
    // Read in groups of four channels up to the last three single values. The sixth group is not
    // pure (1, 1, 0): its green and blue are 235 / 255 and 4 / 255.
    const std::vector<float> expected = {
        1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0.921568632f, 0.0156862754f, 1, 0, 1, 1, 1, 1, 0, 1, 1,
        0.5f, 0.5f, 0.5f, 1, 0.5f, 0.5f, 0.5f, 1, 0, 0, 0, 0, 0.1f, 0.2f, 0.3f, 1, 1, 30, 4,
    };
    ExpectSameAt(expected, r, 0, "named");
    // ExpectSameAt looks only at as many values as are expected, so surplus results would pass
    // unseen without this check.
    EXPECT_EQ(expected.size(), r.size());
    // The indices -1 and 4 lie just outside the four components on either side, and each leaves
    // one message.
    EXPECT_EQ("Color[-1]: Invalid component index.|Color[4]: Invalid component index.", TakeTrace());
}

TEST_F(ShapeScriptTest, RectanglesContainTheirLeftAndTopEdgesOnly)
{
    // The rule is x <= px < x + width, and the same for y. Zero or negative sizes therefore
    // contain nothing, not even their own corner, and a NaN in any field makes a comparison false.
    // At 1e8 neighbouring floats are 8 apart, so 1e8 + 1 rounds back to 1e8 and the range is
    // empty.
    const struct
    {
        float x, y, width, height, px, py;
        bool inside;
    } cases[] = {
        { 0, 0, 10, 10, 0, 0, true },       { 0, 0, 10, 10, 9.99f, 9.99f, true }, { 0, 0, 10, 10, 10, 5, false },
        { 0, 0, 10, 10, 5, 10, false },     { 0, 0, 10, 10, -0.001f, 5, false },  { 0, 0, 10, 10, 5, -0.001f, false },
        { 0, 0, 0, 10, 0, 5, false },       { 0, 0, -5, 10, -2, 5, false },       { 0, 0, 10, 0, 5, 0, false },
        { kNaN, 0, 10, 10, 5, 5, false },   { 0, 0, 10, 10, kNaN, 5, false },     { 0, 0, kNaN, 10, 5, 5, false },
        { 1e8f, 0, 1, 10, 1e8f, 5, false }, // the right edge rounds onto the left
        { -3, -3, 6, 6, -3, 2.999f, true },
    };
    std::vector<double> arguments;
    for (const auto& c : cases)
        arguments.insert(arguments.end(), { c.x, c.y, c.width, c.height, c.px, c.py });
    const std::vector<double> r = CallProbe("ShapeProbe", "RectContains", arguments);
    // Two answers come back for each case, and the loop below holds both to the same expectation.
    ASSERT_EQ(std::size(cases) * 2, r.size());
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].inside ? 1.0 : 0.0, r[2 * i]);
        EXPECT_EQ(cases[i].inside ? 1.0 : 0.0, r[2 * i + 1]);
    }
}

TEST_F(ShapeScriptTest, RectangleEdgeSettersKeepTheOppositeEdge)
{
    const struct
    {
        float x, y, width, height, value;
    } cases[] = { { 1, 2, 10, 20, 4 }, { 1, 2, 10, 20, 15 }, { 0.1f, 0.2f, 0.7f, 0.3f, 0.35f }, { 5, 5, -2, 0, kNaN } };
    for (const auto& c : cases)
    {
        using oracle::R;
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << "," << c.width << "," << c.height << " <- " << c.value);
        const std::vector<double> r = CallProbe("ShapeProbe", "RectMembers", { c.x, c.y, c.width, c.height, c.value });
        // Eight readings, then four fields after each of the four edge setters, four for
        // FromMinMax, and five for comparisons and the hash: 33 in all.
        ASSERT_EQ(8u + 16 + 4 + 5, r.size());
        // The edges are held as floats before the setters' sums use them. For 0.1 + 0.7 the kept
        // edge is thus the rounded one, and working from the unrounded sum could give another
        // width.
        const float right = R((double)c.x + c.width), bottom = R((double)c.y + c.height);
        const std::vector<float> expected = {
            c.x, right, c.y, bottom, c.x, c.y, R((double)c.width + c.x), R((double)c.height + c.y),
            c.value, c.y, R((double)right - c.value), c.height,   // minX: the right edge stays
            c.x, c.value, c.width, R((double)bottom - c.value),   // minY: the bottom edge stays
            c.x, c.y, R((double)c.value - c.x), c.height,         // maxX
            c.x, c.y, c.width, R((double)c.value - c.y),          // maxY
            c.x, c.y, R((double)c.value - c.x), R((double)c.value - c.y), // FromMinMax
        };
        ExpectSameAt(expected, r, 0, "Rect");
        const bool nanField = std::isnan(c.x) || std::isnan(c.width);
        EXPECT_EQ(nanField ? 0.0 : 1.0, r[28]); // ==
        EXPECT_EQ(nanField ? 1.0 : 0.0, r[29]); // !=
        // These last results concern the unedited rectangle, so the NaN that one case passes as
        // the new edge value leaves them alone.
        EXPECT_EQ(1.0, r[30]);                  // Equals
        EXPECT_EQ(0.0, r[31]);                  // never equal to a Vector4
        // The left shift goes through uint32_t because shifting a negative or overflowing signed
        // value was undefined before C++20. The right shifts stay signed so that they copy the
        // sign bit. The fields enter in the order x, width, y, height, and a double holds the
        // 32-bit result exactly.
        EXPECT_EQ((double)(oracle::SignedBits(c.x) ^ (int32_t)((uint32_t)oracle::SignedBits(c.width) << 2) ^
                           (oracle::SignedBits(c.y) >> 2) ^ (oracle::SignedBits(c.height) >> 1)),
                  r[32]);
    }
    // A left edge moved past the right edge leaves a negative width.
    const std::vector<double> past = CallProbe("ShapeProbe", "RectMembers", { 1, 2, 10, 20, 15 });
    // The right edge is 1 + 10 = 11, so a left edge of 15 gives a width of 11 - 15 = -4. Left plus
    // width still gives 11.
    EXPECT_EQ(-4.0, past[10]);
    EXPECT_EQ(11.0, past[8] + past[10]);
}

TEST_F(ShapeScriptTest, RectanglesWithNaNAreUnequalByOperatorYetEqualByEquals)
{
    // The operators compare as floats do, where NaN differs from itself, while Equals accepts a
    // NaN matched with a NaN.
    const std::vector<double> r = CallProbe("ShapeProbe", "RectMembers", { kNaN, 0, 1, 1, 0 });
    EXPECT_EQ(0.0, r[28]);
    EXPECT_EQ(1.0, r[29]);
    EXPECT_EQ(1.0, r[30]);
}

struct BoundsCase
{
    const char* what;
    // Sizes are full widths, halved into extents by the test, and the direction need not have unit
    // length. The point has several uses: the point to include, the growth vector, the new
    // minimum, the new maximum and the new size.
    Vector3f center, size, point, otherCenter, otherSize, origin, direction;
    float amount;
};

TEST_F(ShapeScriptTest, BoundsGrowOverlapAndMeetRaysAsTheyShould)
{
    const BoundsCase cases[] = {
        { "touching boxes, a point beyond x", Vector3f(0, 0, 0), Vector3f(2, 4, 6), Vector3f(5, 0, 0), Vector3f(2, 0, 0),
          Vector3f(2, 2, 2), Vector3f(0, 0, 0), Vector3f(0, 0, 1), 2.0f },
        { "apart on one axis, a ray missing", Vector3f(0.5f, 0.5f, 0.5f), Vector3f(1, 1, 1), Vector3f(0.5f, 0.5f, 0.5f),
          Vector3f(1.5001f, 0.5f, 0.5f), Vector3f(1, 1, 1), Vector3f(5, 5, 5), Vector3f(1, 0, 0), -1.0f },
        { "a point box, a ray from outside", Vector3f(1, 2, 3), Vector3f(0, 0, 0), Vector3f(4, 6, 3), Vector3f(1, 2, 3),
          Vector3f(0, 0, 0), Vector3f(1, 2, -5), Vector3f(0, 0, 3), 0.5f },
        { "min above max", Vector3f(0, 0, 0), Vector3f(2, 2, 2), Vector3f(3, 3, 3), Vector3f(-10, 0, 0), Vector3f(1, 1, 1),
          Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0.0f },
    };
    for (const BoundsCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<double> r = CallProbe(
            "ShapeProbe", "BoundsOps",
            { c.center.x, c.center.y, c.center.z, c.size.x, c.size.y, c.size.z, c.point.x, c.point.y, c.point.z, c.otherCenter.x,
              c.otherCenter.y, c.otherCenter.z, c.otherSize.x, c.otherSize.y, c.otherSize.z, c.origin.x, c.origin.y, c.origin.z,
              c.direction.x, c.direction.y, c.direction.z, c.amount });
        // The terms follow the groups of results in order and come to 58. Offset 16 is the squared
        // distance, 17 the overlap, 18 to 20 the ray, 21 to 32 the two GrowToInclude forms, 33 to
        // 38 the two Grow forms, 39 to 53 the setters and 54 to 57 equality and hash.
        ASSERT_EQ(15u + 2 + 1 + 3 + 6 + 6 + 3 + 3 + 6 + 6 + 3 + 4, r.size());
        using namespace oracle;
        const V3 center = { { c.center.x, c.center.y, c.center.z } };
        const V3 extents = V3{ { c.size.x, c.size.y, c.size.z } } * 0.5f;
        const V3 point = { { c.point.x, c.point.y, c.point.z } };
        const V3 lo = center - extents, hi = center + extents;
        ExpectSameAt(F(center), r, 0, "center");
        ExpectSameAt(F(extents), r, 3, "extents");
        ExpectSameAt(F(extents * 2.0f), r, 6, "size");
        ExpectSameAt(F(lo), r, 9, "min");
        ExpectSameAt(F(hi), r, 12, "max");
        // Contains and the distance are the engine's; checked on their own in the binding tests.
        const AABB box(Vector3f(center[0], center[1], center[2]), Vector3f(extents[0], extents[1], extents[2]));
        EXPECT_EQ(SqrDistancePointAABB(c.point, box), (float)r[16]);
        const V3 otherExtents = V3{ { c.otherSize.x, c.otherSize.y, c.otherSize.z } } * 0.5f;
        const V3 otherCenter = { { c.otherCenter.x, c.otherCenter.y, c.otherCenter.z } };
        const V3 olo = otherCenter - otherExtents, ohi = otherCenter + otherExtents;
        // Closed intervals on all three axes: a shared face counts as overlap, and a gap on a
        // single axis is enough to rule it out.
        const bool overlaps = lo[0] <= ohi[0] && hi[0] >= olo[0] && lo[1] <= ohi[1] && hi[1] >= olo[1] && lo[2] <= ohi[2] &&
                              hi[2] >= olo[2];
        EXPECT_EQ(overlaps ? 1.0 : 0.0, r[17]);
        // Normalising first makes the entry a distance. In the point-box case the direction (0, 0,
        // 3) becomes (0, 0, 1), so the box at z = 3 is 8 away from the origin at z = -5, not 8 /
        // 3.
        const V3 direction = Normalize(V3{ { c.direction.x, c.direction.y, c.direction.z } });
        // A marker value: after a miss both sides must still hold 12345, which shows that the
        // entry was not written.
        float entry = 12345.0f;
        const bool hit = IntersectRayAABB(Ray(c.origin, Vector3f(direction[0], direction[1], direction[2])), box, &entry);
        EXPECT_EQ(hit ? 1.0 : 0.0, r[18]);
        EXPECT_EQ(entry, (float)r[19]); // untouched on a miss
        EXPECT_EQ(r[18], r[20]);
        // The centre is the minimum plus the rounded extents, not half the sum of the corners. The
        // two can differ in the last bit, and the comparisons below would notice.
        auto fromMinMax = [](const V3& mn, const V3& mx, V3& outCenter, V3& outExtents) {
            outExtents = (mx - mn) * 0.5f;
            outCenter = mn + outExtents;
        };
        V3 gc, ge;
        fromMinMax(Min(lo, point), Max(hi, point), gc, ge);
        ExpectSameAt(F(gc), r, 21, "GrowToInclude point: center");
        ExpectSameAt(F(ge), r, 24, "GrowToInclude point: extents");
        V3 bc, be;
        // Including a box means including its two corners one after the other, with a rebuild of
        // centre and extents in between. Merging all corners in one step would round differently.
        // In the first case x runs from -1 to 1, stays so after the corner at 1, then reaches 3
        // with the second corner.
        fromMinMax(Min(lo, olo), Max(hi, olo), bc, be);
        fromMinMax(Min(bc - be, ohi), Max(bc + be, ohi), bc, be);
        ExpectSameAt(F(bc - be), r, 27, "GrowToInclude box: min");
        ExpectSameAt(F(bc + be), r, 30, "GrowToInclude box: max");
        // The amount is added to the full size, so each extent gets half of it. The amount -1
        // shrinks the unit box's extents from 0.5 to 0.
        const float h = R((double)c.amount * 0.5);
        ExpectSameAt(F(extents + V3{ { h, h, h } }), r, 33, "Grow amount");
        ExpectSameAt(F(extents + point * 0.5f), r, 36, "Grow vector");
        V3 mc, me;
        // Nothing sorts the corners. In the "min above max" case the minimum 3 meets the kept
        // maximum 1: the extents become (1 - 3) / 2 = -1 and the centre 3 - 1 = 2.
        fromMinMax(point, hi, mc, me);
        ExpectSameAt(F(mc), r, 39, "set min: center");
        ExpectSameAt(F(me), r, 42, "set min: extents");
        // Starts again from the original minimum, not from the box that the previous setter left
        // behind.
        fromMinMax(lo, point, mc, me);
        ExpectSameAt(F(mc), r, 45, "set max: center");
        ExpectSameAt(F(me), r, 48, "set max: extents");
        ExpectSameAt(F(point * 0.5f), r, 51, "set size");
        const bool approximately = ApproximatelyEqual(center, otherCenter) && ApproximatelyEqual(extents, otherExtents);
        EXPECT_EQ(approximately ? 1.0 : 0.0, r[54]);
        EXPECT_EQ(approximately ? 0.0 : 1.0, r[55]);
        EXPECT_EQ(Equals(center, otherCenter) && Equals(extents, otherExtents) ? 1.0 : 0.0, r[56]);
        EXPECT_EQ((double)(Hash(center) ^ (int32_t)((uint32_t)Hash(extents) << 2)), r[57]);
    }
    const double touching = CallProbe("ShapeProbe", "BoundsOps",
                                      { 0, 0, 0, 2, 4, 6, 5, 0, 0, 2, 0, 0, 2, 2, 2, 0, 0, 0, 0, 0, 1, 2 })[17];
    EXPECT_EQ(1.0, touching); // boxes that only touch overlap
    // These are the numbers of the first case again, now held against results worked out by hand
    // instead of the oracle.
    const std::vector<double> first = CallProbe("ShapeProbe", "BoundsOps",
                                                { 0, 0, 0, 2, 4, 6, 5, 0, 0, 2, 0, 0, 2, 2, 2, 0, 0, 0, 0, 0, 1, 2 });
    EXPECT_EQ(16.0, first[16]);               // (5, 0, 0) is 4 beyond the face at x = 1
    EXPECT_EQ(1.0, first[18]);                // a ray from inside hits...
    // The z faces lie at -3 and 3, so a ray from the centre along +z entered 3 units behind its
    // origin.
    EXPECT_EQ(-3.0, first[19]);               // ...with a negative entry
    // Centre minus and plus extents give back the corners. Including x = 5 stretches -1..1 to
    // -1..5, that is centre 2 and extent 3, while y and z keep their ranges.
    EXPECT_EQ(std::vector<double>({ -1, -2, -3, 5, 2, 3 }),
              std::vector<double>({ first[21] - first[24], first[22] - first[25], first[23] - first[26], first[21] + first[24],
                                    first[22] + first[25], first[23] + first[26] }));
    EXPECT_EQ(2.0, first[33]);                // Grow (2) adds 1 to every extent
    const std::vector<double> miss = CallProbe("ShapeProbe", "BoundsOps",
                                               { 0.5, 0.5, 0.5, 1, 1, 1, 0.5, 0.5, 0.5, 1.5001, 0.5, 0.5, 1, 1, 1, 5, 5, 5, 1, 0, 0, -1 });
    // The second box begins at 1.5001 - 0.5 = 1.0001, just past the face at x = 1.
    EXPECT_EQ(0.0, miss[17]);
    EXPECT_EQ(0.0, miss[18]);
    EXPECT_EQ(12345.0, miss[19]);
}

// The 22 arguments are the ray's origin (0 to 2) and direction (3 to 5), a distance (6), a normal
// (7 to 9), a point on the plane (10 to 12) and three points that span a plane (13 to 21).
TEST_F(ShapeScriptTest, RaysAndPlanes)
{
    const struct
    {
        const char* what;
        std::vector<double> args;
    } cases[] = {
        { "normal from a point, ray hitting", { 0, 0, 0, 0, 0, 10, 4, 0, 2, 0, 0, 5, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0 } },
        { "ray parallel to the planes", { 0, 1, 0, 1, 0, 0, -2, 0, 1, 0, 0, 5, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0 } },
        { "planes behind the ray", { 0, 10, 0, 0, 1, 0, 3, 0, 1, 0, 0, 5, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0 } },
        { "collinear points, a zero direction", { 1, 2, 3, 0, 0, 0, 2.5, 0, 1, 0, 7, 8, 9, 0, 0, 0, 1, 1, 1, 2, 2, 2 } },
        { "an oblique plane", { 0.3, -0.2, 0.5, 0.1, 0.7, -0.4, 1.7, 1, 2, 3, -1, 0.5, 2, 0.2, 0, 0, 1, 1, 0, 0.5, 3, -1 } },
    };
    for (const auto& c : cases)
    {
        using namespace oracle;
        SCOPED_TRACE(c.what);
        const std::vector<double> r = CallProbe("ShapeProbe", "RayAndPlane", c.args);
        ASSERT_EQ(15u + 3 * 9 + 2 + 4, r.size());
        // The casts let the expectations start from float inputs: 0.3 as a double is not the value
        // of 0.3f.
        auto v = [&](int i) { return V3{ { (float)c.args[i], (float)c.args[i + 1], (float)c.args[i + 2] } }; };
        const V3 origin = v(0), direction = Normalize(v(3));
        const float distance = (float)c.args[6];
        ExpectSameAt(F(origin), r, 0, "origin");
        ExpectSameAt(F(direction), r, 3, "direction");
        ExpectSameAt(F(origin + direction * distance), r, 6, "PointAt");
        // The setters take each other's arguments: the origin's numbers become a direction and are
        // normalised, the direction's numbers become an origin and stay as they are.
        ExpectSameAt(F(Normalize(v(0))), r, 9, "set direction");
        ExpectSameAt(F(v(3)), r, 12, "set origin");
        struct P
        {
            V3 normal;
            float distance;
        };
        // The order of the points fixes which way the normal faces: (0, 0, 0), (1, 0, 0), (0, 1,
        // 0) gives +z, and swapping the last two would give -z.
        const V3 cross = Cross(v(16) - v(13), v(19) - v(13));
        const V3 threePointNormal = Normalize(cross);
        // Three ways to build a plane. The first takes its distance from the normal as given,
        // before normalising, while the third uses the normalised one.
        const P planes[] = {
            { Normalize(v(7)), -Dot(v(7), v(10)) },
            { Normalize(v(7)), distance },
            { threePointNormal, -Dot(threePointNormal, v(13)) },
        };
        for (int p = 0; p < 3; ++p)
        {
            SCOPED_TRACE(p);
            // Each plane has nine results after the fifteen for the ray, so the planes start at
            // 15, 24 and 33.
            const size_t o = 15 + 9 * p;
            ExpectSameAt(F(planes[p].normal), r, o, "normal");
            ExpectSameAt({ planes[p].distance }, r, o + 3, "distance");
            const float signedDistance = R((double)Dot(planes[p].normal, origin) + planes[p].distance);
            ExpectSameAt({ signedDistance }, r, o + 4, "SignedDistance");
            EXPECT_EQ((double)Dot(planes[p].normal, origin) + planes[p].distance > 0.0 ? 1.0 : 0.0, r[o + 5]);
            const float other = R((double)Dot(planes[p].normal, v(10)) + planes[p].distance);
            // Same side needs both distances strictly positive or both strictly negative, so a
            // point lying on the plane shares a side with nothing.
            EXPECT_EQ((signedDistance > 0 && other > 0) || (signedDistance < 0 && other < 0) ? 1.0 : 0.0, r[o + 6]);
            const float along = Dot(direction, planes[p].normal);
            const float offset = R(-(double)Dot(origin, planes[p].normal) - planes[p].distance);
            // Solves origin + direction * enter for the plane. A direction nearly parallel to it
            // would divide by almost nothing, so enter is set to 0 instead.
            const float enter = NearlyEqual(along, 0.0f) ? 0.0f : R((double)offset / along);
            // Only a crossing strictly ahead counts. A ray that starts on the plane has enter 0
            // and reports no hit, as does one with the plane behind it.
            EXPECT_EQ(!NearlyEqual(along, 0.0f) && enter > 0.0f ? 1.0 : 0.0, r[o + 7]);
            ExpectSameAt({ enter }, r, o + 8, "enter");
        }
        EXPECT_EQ(1.0, r[42]);
        EXPECT_EQ(1.0, r[43]);
        ExpectSameAt(F(v(7)), r, 44, "normal set as given");
        ExpectSameAt({ distance }, r, 47, "distance set");
    }
    // Hand values: a normal of length 2 through (0, 5, 0) gives distance -10.
    const std::vector<double> scaled = CallProbe("ShapeProbe", "RayAndPlane", { 7, 8, 9, 0, 0, 1, 0, 0, 2, 0, 0, 5, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0 });
    EXPECT_EQ(-10.0, scaled[15 + 3]);
    // The origin (7, 8, 9) along the unit normal (0, 1, 0) gives 8, and 8 - 10 = -2.
    EXPECT_EQ(-2.0, scaled[15 + 4]);
    // Parallel: false with enter 0; behind and pointing away: false with a negative enter.
    const std::vector<double> parallel = CallProbe("ShapeProbe", "RayAndPlane", cases[1].args);
    EXPECT_EQ(0.0, parallel[15 + 7]);
    EXPECT_EQ(0.0, parallel[15 + 8]);
    const std::vector<double> behind = CallProbe("ShapeProbe", "RayAndPlane", cases[2].args);
    EXPECT_EQ(0.0, behind[15 + 7]);
    // The ray starts at y = 10 and climbs while the plane has distance -5, so enter is (-10 + 5) /
    // 1 = -5: no hit, yet the value is still reported.
    EXPECT_LT(behind[15 + 8], 0.0);
    // Collinear points: the zero normal; a zero direction: PointAt is the origin.
    const std::vector<double> collinear = CallProbe("ShapeProbe", "RayAndPlane", cases[3].args);
    EXPECT_EQ(std::vector<double>({ 0, 0, 0 }), std::vector<double>(collinear.begin() + 33, collinear.begin() + 36));
    // A zero direction stays zero when normalised, so moving 2.5 along it goes nowhere.
    EXPECT_EQ(std::vector<double>({ 1, 2, 3 }), std::vector<double>(collinear.begin() + 6, collinear.begin() + 9));
}

TEST_F(ShapeScriptTest, TextFormsUnderTheInvariantCultureAndADecimalComma)
{
    // The returned numbers are not needed here, as the texts are read from the trace below.
    CallProbe("ShapeProbe", "TextForms", {});
    // The same matrix twice, first with five decimals, then with one. Cells are parted by tabs and
    // each row ends in a newline, the last one too.
    const std::string matrixInvariant =
        "2.00000\t0.00000\t0.00000\t1.50000\n0.00000\t0.50000\t0.00000\t2.00000\n0.00000\t0.00000\t1.00000\t3.00000\n"
        "0.00000\t0.00000\t0.00000\t1.00000\n"
        "2.0\t0.0\t0.0\t1.5\n0.0\t0.5\t0.0\t2.0\n0.0\t0.0\t1.0\t3.0\n0.0\t0.0\t0.0\t1.0\n";
    // The dots in this text are all decimal points and the cells are parted by tabs, so swapping
    // the character is enough to get the decimal-comma form.
    std::string matrixComma = matrixInvariant;
    for (char& ch : matrixComma)
        if (ch == '.')
            ch = ',';
    // Four parts joined by "|": the short texts and the matrix, then both again with a decimal
    // comma. The commas between components stay in both, and byte colours read the same as they
    // have no decimals. Halves round away from zero: -0.25 with one decimal is -0.3 and -2.25 is
    // -2.3.
    EXPECT_EQ("(0.5, -0.3, 1.5, 2.0) (0.50, -0.25, 1.50, 2.00) (1.5, -2.0, 0.3, 1000.5) (1.50, -2.00, 0.25, 1000.50) "
              "RGBA(0.250, 0.500, 1.000, 0.125) RGBA(0.3, 0.5, 1.0, 0.1) RGBA(1, 20, 200, 255) RGBA(01, 14, C8, FF) "
              "(x:1.50, y:-2.25, width:10.00, height:0.50) (x:1.5, y:-2.3, width:10.0, height:0.5) "
              "Center: (1.5, 0.0, -1.0), Extents: (1.0, 1.5, 2.0) Center: (1.5, 0.0, -1.0), Extents: (1.0, 1.5, 2.0) "
              "Origin: (0.5, 1.0, 1.5), Dir: (0.0, 0.0, 1.0) Origin: (0.50, 1.00, 1.50), Dir: (0.00, 0.00, 1.00)|" +
                  matrixInvariant +
                  "|(0,5, -0,3, 1,5, 2,0) (0,50, -0,25, 1,50, 2,00) (1,5, -2,0, 0,3, 1000,5) (1,50, -2,00, 0,25, 1000,50) "
                  "RGBA(0,250, 0,500, 1,000, 0,125) RGBA(0,3, 0,5, 1,0, 0,1) RGBA(1, 20, 200, 255) RGBA(01, 14, C8, FF) "
                  "(x:1,50, y:-2,25, width:10,00, height:0,50) (x:1,5, y:-2,3, width:10,0, height:0,5) "
                  "Center: (1,5, 0,0, -1,0), Extents: (1,0, 1,5, 2,0) Center: (1,5, 0,0, -1,0), Extents: (1,0, 1,5, 2,0) "
                  "Origin: (0,5, 1,0, 1,5), Dir: (0,0, 0,0, 1,0) Origin: (0,50, 1,00, 1,50), Dir: (0,00, 0,00, 1,00)|" +
                  matrixComma,
              TakeTrace());
}
}

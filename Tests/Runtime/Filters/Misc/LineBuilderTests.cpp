// The camera-facing strip builder and its colour blends, with the points
// given straight in camera space (the camera looks down -z) unless a test
// moves them with the transform.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Filters/Misc/LineBuilder.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Runs the strip builder on short point lists and checks the positions, texture coordinates,
// colours and bounds it writes, then checks the blend and offset helpers by themselves. The
// fixture's Build gives the builder an output buffer with marked spare vertices and leaves the box
// in a member, where a test can read it until the next Build. The point at index i owns vertices
// 2i and 2i + 1, which is how the tests index the result. The colour-swap flag is shared state
// outside the fixture, so it is cleared around every fixture test. The LineColours tests need no
// fixture and pin the helpers to literal numbers.
class LineBuilderTest : public ::testing::Test
{
protected:
    // Cleared before as well as after, so a value left by other tests cannot exchange red and blue
    // in the colours expected here.
    void SetUp() override { GetGraphicsCaps().needsVertexColorSwap = false; }
    void TearDown() override { GetGraphicsCaps().needsVertexColorSwap = false; }

    // Builds the strip; the vertices past 2 x count keep a marker, so a write beyond shows.
    std::vector<LineStripVertex> Build(LineStripParams params, const std::vector<Vector3f>& points)
    {
        // Two vertices more than the strip needs: for two points that is six, with indices 4 and 5
        // as the guard.
        std::vector<LineStripVertex> out(2 * points.size() + 2);
        for (LineStripVertex& v : out)
            v.position = Vector3f(99.0f, 99.0f, 99.0f);
        // Starts from an empty box on each call, since a test may build twice and the first
        // strip's points must not linger.
        bounds = MinMaxBoxInit();
        params.output = out.data();
        params.bounds = &bounds;
        BuildLineStrip(params, points.data(), (int)points.size());
        EXPECT_EQ(Vector3f(99.0f, 99.0f, 99.0f), out[out.size() - 1].position);
        EXPECT_EQ(Vector3f(99.0f, 99.0f, 99.0f), out[out.size() - 2].position);
        // Drops the guard pair, so callers see just the two vertices of each point.
        out.resize(2 * points.size());
        return out;
    }

    static void ExpectNear(const Vector3f& want, const Vector3f& got)
    {
        EXPECT_NEAR(want.x, got.x, 1e-5f);
        EXPECT_NEAR(want.y, got.y, 1e-5f);
        EXPECT_NEAR(want.z, got.z, 1e-5f);
    }

    MinMaxAABB bounds;
};

TEST_F(LineBuilderTest, WidthGoesFromStartToEndAcrossTheLineWithUAlongAndVAcross)
{
    // A horizontal line ten ahead: across it on screen is the y axis.
    LineStripParams params;
    // Full widths: each vertex sits half of that from its point, 0.5 at the start and 1.5 at the
    // end.
    params.startWidth = 1.0f;
    params.endWidth = 3.0f;
    const std::vector<LineStripVertex> v = Build(params, { Vector3f(-2, 0, -10), Vector3f(2, 0, -10) });
    ASSERT_EQ(4u, v.size());
    struct Want
    {
        Vector3f position;
        float u, v;
    } want[] = {
        { Vector3f(-2, -0.5f, -10), 0, 1 },
        { Vector3f(-2, 0.5f, -10), 0, 0 },
        { Vector3f(2, -1.5f, -10), 1, 1 },
        { Vector3f(2, 1.5f, -10), 1, 0 },
    };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        ExpectNear(want[i].position, v[i].position);
        EXPECT_EQ(want[i].u, v[i].u);
        EXPECT_EQ(want[i].v, v[i].v);
    }
}

TEST_F(LineBuilderTest, TheLastPointKeepsTheDirectionOfTheOneBefore)
{
    // A bend: the middle point faces across its outgoing segment (vertical,
    // so the offset is along x), the last point across the same segment.
    const std::vector<LineStripVertex> v =
        Build(LineStripParams(), { Vector3f(-2, 0, -10), Vector3f(0, 0, -10), Vector3f(0, 2, -10) });
    ASSERT_EQ(6u, v.size());
    ExpectNear(Vector3f(-2, -0.5f, -10), v[0].position);
    // The first vertex of a pair lies to the right of the direction of travel: below a segment
    // going right, at +x for one going up.
    ExpectNear(Vector3f(0.5f, 0, -10), v[2].position);
    ExpectNear(Vector3f(-0.5f, 0, -10), v[3].position);
    ExpectNear(Vector3f(0.5f, 2, -10), v[4].position);
    ExpectNear(Vector3f(-0.5f, 2, -10), v[5].position);
}

TEST_F(LineBuilderTest, APointOnTheLineOfSightGetsNoWidth)
{
    const std::vector<LineStripVertex> v = Build(LineStripParams(), { Vector3f(0, 0, -5), Vector3f(0, 0, -10) });
    // Both vertices fall on the point itself. The comparison is exact, so a NaN from normalising a
    // zero-length offset would fail it.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(i < 2 ? Vector3f(0, 0, -5) : Vector3f(0, 0, -10), v[i].position) << i;
}

TEST_F(LineBuilderTest, TheTransformMovesThePointsAndTheBoundsKeepThemUntransformed)
{
    LineStripParams params;
    params.transform.SetTranslate(Vector3f(0, 0, -10));
    const std::vector<LineStripVertex> v = Build(params, { Vector3f(-2, 0, 0), Vector3f(2, 1, 0) });
    // The pair lies evenly on both sides of its point, so the average cancels the width and leaves
    // the moved point.
    ExpectNear(Vector3f(-2, 0, -10), (v[0].position + v[1].position) * 0.5f);
    ExpectNear(Vector3f(2, 1, -10), (v[2].position + v[3].position) * 0.5f);
    // The box holds the bare input points: neither the translation to -10 nor the line's width
    // enters it.
    EXPECT_EQ(Vector3f(-2, 0, 0), bounds.m_Min);
    EXPECT_EQ(Vector3f(2, 1, 0), bounds.m_Max);
}

TEST_F(LineBuilderTest, FewerThanTwoPointsWriteNothing)
{
    for (size_t count : { 0u, 1u })
    {
        // Calls the builder directly, because Build's markers lie past 2 x count, while here the
        // two vertices a single point would fill must stay untouched.
        std::vector<LineStripVertex> out(2);
        out[0].position = out[1].position = Vector3f(99, 99, 99);
        const Vector3f point(1, 2, 3);
        MinMaxAABB box = MinMaxBoxInit();
        LineStripParams params;
        params.output = out.data();
        params.bounds = &box;
        BuildLineStrip(params, &point, (int)count);
        EXPECT_EQ(Vector3f(99, 99, 99), out[0].position) << count;
        EXPECT_EQ(Vector3f(99, 99, 99), out[1].position) << count;
        // The box is still as MinMaxBoxInit left it, which does not count as valid, so not even a
        // single point was added.
        EXPECT_FALSE(MinMaxBoxIsValid(box)) << count;
    }
}

TEST_F(LineBuilderTest, TwoColoursBlendInFloatsAlongThePoints)
{
    LineStripParams params;
    params.startColor = ColorRGBA32(255, 255, 255, 255);
    params.endColor = ColorRGBA32(0, 0, 0, 0);
    const std::vector<LineStripVertex> v =
        Build(params, { Vector3f(-2, 0, -10), Vector3f(0, 0, -10), Vector3f(2, 0, -10) });
    // Halfway is 127.5, stored as 128. The integer blend at weight 128 would give 127, so this
    // tells the two apart.
    const ColorRGBA32 want[3] = { ColorRGBA32(255, 255, 255, 255), ColorRGBA32(128, 128, 128, 128), ColorRGBA32(0, 0, 0, 0) };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(want[i], v[2 * i].color) << i;
        EXPECT_EQ(want[i], v[2 * i + 1].color) << i;
    }

    // The device that takes blue first gets red and blue exchanged.
    GetGraphicsCaps().needsVertexColorSwap = true;
    // Equal ends make the blend a no-op, leaving the exchange as the only change.
    params.startColor = ColorRGBA32(10, 20, 30, 40);
    params.endColor = ColorRGBA32(10, 20, 30, 40);
    EXPECT_EQ(ColorRGBA32(30, 20, 10, 40), Build(params, { Vector3f(-2, 0, -10), Vector3f(2, 0, -10) })[0].color);
}

TEST_F(LineBuilderTest, AGradientSpansItsFiveKeysAndEndsOneStepShortOfTheLast)
{
    const ColorRGBA32 keys[5] = { ColorRGBA32(0, 0, 0, 0), ColorRGBA32(64, 0, 0, 0), ColorRGBA32(128, 0, 0, 0),
                                  ColorRGBA32(192, 0, 0, 0), ColorRGBA32(0, 255, 0, 255) };
    LineStripParams params;
    params.gradient = keys;
    const std::vector<LineStripVertex> v =
        Build(params, { Vector3f(-2, 0, -10), Vector3f(0, 0, -10), Vector3f(2, 0, -10) });
    EXPECT_EQ(keys[0], v[0].color);
    // t = 0.5: position 131071, key 1 towards key 2 at weight 255.
    EXPECT_EQ(LerpColorRGBA32(keys[1], keys[2], 255), v[2].color);
    // 64 + 64 x 255 / 256 is 127.75, rounded down.
    EXPECT_EQ(ColorRGBA32(127, 0, 0, 0), v[2].color);
    // t = 1: key 3 towards key 4 at weight 255.
    EXPECT_EQ(LerpColorRGBA32(keys[3], keys[4], 255), v[4].color);
    // Red falls by 191.25, rounded down to -192, and reaches 0; green and alpha rise by 254.004,
    // cut to 254.
    EXPECT_EQ(ColorRGBA32(0, 254, 0, 254), v[4].color);
}

TEST(LineColours, IntegerBlendRoundsDownBothWays)
{
    struct Case
    {
        ColorRGBA32 a, b;
        // Counts in 256ths, from 0 to 255: the result is a + floor((b - a) x weight / 256). From
        // 200 to 255 at 128 the step is 27.5, giving 227; from 255 to 0 it is -127.5, floored to
        // -128, giving 127.
        int weight;
        ColorRGBA32 want;
    } cases[] = {
        { ColorRGBA32(0, 0, 0, 0), ColorRGBA32(255, 255, 255, 255), 0, ColorRGBA32(0, 0, 0, 0) },
        { ColorRGBA32(0, 0, 0, 0), ColorRGBA32(255, 255, 255, 255), 255, ColorRGBA32(254, 254, 254, 254) },
        { ColorRGBA32(0, 100, 200, 255), ColorRGBA32(100, 0, 255, 0), 128, ColorRGBA32(50, 50, 227, 127) },
        // Falling channels round down too: a fade to zero reaches zero at weight 255.
        { ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 0), 255, ColorRGBA32(255, 255, 255, 0) },
        { ColorRGBA32(10, 10, 10, 10), ColorRGBA32(9, 9, 9, 9), 1, ColorRGBA32(9, 9, 9, 9) },
        // Each byte on its own: no borrow from a neighbour.
        { ColorRGBA32(5, 7, 5, 7), ColorRGBA32(0, 7, 0, 7), 255, ColorRGBA32(0, 7, 0, 7) },
    };
    for (const Case& c : cases)
    {
        const ColorRGBA32 got = LerpColorRGBA32(c.a, c.b, c.weight);
        // The channels are cast to int because a stream would print bytes as characters.
        EXPECT_EQ(c.want, got) << int(got.r) << " " << int(got.g) << " " << int(got.b) << " " << int(got.a);
    }
}

TEST(LineColours, GradientPositionIsSixteenDotSixteen)
{
    const ColorRGBA32 keys[5] = { ColorRGBA32(0, 0, 0, 0), ColorRGBA32(255, 0, 0, 0), ColorRGBA32(0, 255, 0, 0),
                                  ColorRGBA32(0, 0, 255, 0), ColorRGBA32(0, 0, 0, 255) };
    struct Case
    {
        // The high 16 bits pick the key and the top 8 bits of the fraction are the weight: 0x18000
        // is key 1 at 0x80, or 128. 0x3FFFF is the last position whose two keys, 3 and 4, both lie
        // within the five.
        uint32_t position;
        ColorRGBA32 want;
    } cases[] = {
        { 0, keys[0] },
        { 0x10000, keys[1] },
        { 0x18000, LerpColorRGBA32(keys[1], keys[2], 128) },
        { 0x30000, keys[3] },
        { 0x3FFFF, LerpColorRGBA32(keys[3], keys[4], 255) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, SampleColorGradient5(keys, c.position)) << c.position;
}

TEST(LineColours, FloatBlendAndFacingOffset)
{
    EXPECT_EQ(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f),
              LerpColorRGBAf(ColorRGBAf(0, 0, 1, 1), ColorRGBAf(1, 2, 0, 1), 0.25f));
    // Unit length in x and y whatever the depth, scaled by the half width.
    const Vector3f e = LineFacingOffset(Vector3f(0, 0, -10), Vector3f(3, 4, 0), 2.0f);
    // (3, 4) turned a quarter clockwise is (4, -3), of length 5; at half width 2 that gives 8 / 5
    // and -6 / 5.
    EXPECT_NEAR(1.6f, e.x, 1e-5f);
    EXPECT_NEAR(-1.2f, e.y, 1e-5f);
    EXPECT_EQ(0.0f, e.z);
    // A direction along the line of sight has no across, so the offset is exactly zero.
    EXPECT_EQ(Vector3f(0, 0, 0), LineFacingOffset(Vector3f(0, 0, -10), Vector3f(0, 0, 1), 2.0f));
}
} // namespace

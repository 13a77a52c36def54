/*
 * Checks the arithmetic of vectors, colours, rectangles and bounding boxes, with most of the
 * weight on edge cases: zero and nearly zero lengths, parallel inputs, NaN, infinities and
 * out-of-range parameters. Most tests run a table of inputs and expected results through one
 * function, and some add pseudo-random inputs to check a general property. Exact comparison is
 * used where the result must match to the bit, a tolerance where rounding is expected.
 */
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Tests/Runtime/Math/MathTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(MathConstants, HaveTheirValuesDuringStaticInitialization)
{
    // Constant-initialized: the values are in place before any dynamic initializer runs.
    static_assert(kEpsilon == 0.00001f, "epsilon");
    EXPECT_EQ(Vector3f(0, 0, 0), Vector3f::zero);
    EXPECT_EQ(Vector3f(1, 1, 1), Vector3f::one);
    EXPECT_EQ(Vector3f(1, 0, 0), Vector3f::xAxis);
    EXPECT_EQ(Vector3f(0, 1, 0), Vector3f::yAxis);
    EXPECT_EQ(Vector3f(0, 0, 1), Vector3f::zAxis);
    // std::isinf accepts both signs, so the comparison with 0 is what rules out minus infinity.
    EXPECT_TRUE(std::isinf(Vector3f::infinityVec.x) && Vector3f::infinityVec.x > 0);
    EXPECT_EQ(Vector2f(1, 0), Vector2f::xAxis);
    EXPECT_EQ(Vector2f(0, 1), Vector2f::yAxis);
    EXPECT_TRUE(std::isinf(Vector2f::infinityVec.y) && Vector2f::infinityVec.y > 0);
}

TEST(Vector3, BasicOperators)
{
    // Small integers and halves are exact in float, which is why these results can be compared
    // without a tolerance. The dot product is 4 + 10 + 18 = 32, and the x of the cross product is
    // 2 * 6 - 3 * 5 = -3.
    Vector3f a(1, 2, 3), b(4, 5, 6);
    EXPECT_EQ(Vector3f(5, 7, 9), a + b);
    EXPECT_EQ(Vector3f(-3, -3, -3), a - b);
    EXPECT_EQ(Vector3f(-1, -2, -3), -a);
    EXPECT_EQ(Vector3f(2, 4, 6), a * 2.0f);
    EXPECT_EQ(Vector3f(0.5f, 1, 1.5f), a / 2.0f);
    EXPECT_EQ(32.0f, Dot(a, b));
    EXPECT_EQ(Vector3f(-3, 6, -3), Cross(a, b));
    EXPECT_EQ(Vector3f(0, 0, 1), Cross(Vector3f::xAxis, Vector3f::yAxis));
    EXPECT_FLOAT_EQ(std::sqrt(14.0f), Magnitude(a));
    // lerp is b*t + a*(1 - t) and t is not clamped.
    EXPECT_EQ(Vector3f(7, 8, 9), Lerp(a, b, 2.0f));
    // Here b weighs -1 and a weighs 2, so x is -4 + 2 = -2, which lies before a.
    EXPECT_EQ(Vector3f(-2, -1, 0), Lerp(a, b, -1.0f));
}

TEST(Vector3, NormalizeVariants)
{
    struct Case
    {
        Vector3f in;
        Vector3f safe;
    };
    // The first two lengths bracket kEpsilon (0.00001): 0.000005 is too short and gives zero,
    // 0.00002 is long enough and gives a unit vector. Moving the threshold past either value fails
    // the test.
    const Case cases[] = {
        {Vector3f(0.000005f, 0, 0), Vector3f(0, 0, 0)},
        {Vector3f(0.00002f, 0, 0), Vector3f(1, 0, 0)},
        {Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
        {Vector3f(3, 0, 4), Vector3f(0.6f, 0, 0.8f)},
    };
    for (const Case& c : cases)
        EXPECT_VECTOR3_NEAR(c.safe, NormalizeSafe(c.in), 1e-6f);

    // The plain version does not guard against a zero length, and 0 / 0 yields NaN in each
    // component. Callers that may hold a zero vector need one of the guarded variants.
    Vector3f nan = NormalizeVector3(Vector3f::zero);
    EXPECT_TRUE(std::isnan(nan.x) && std::isnan(nan.y) && std::isnan(nan.z));

    // Returning 0 instead of infinity lets a zero vector stay zero when it is scaled by the
    // result; infinity times 0 would be NaN.
    EXPECT_EQ(0.0f, InvSqrtOrZero(0.0f));
    EXPECT_EQ(0.5f, InvSqrtOrZero(4.0f));
    EXPECT_EQ(Vector3f::zero, NormalizeVector3ByInvSqrt(Vector3f::zero));
    EXPECT_VECTOR3_NEAR(Vector3f(0, 0.6f, 0.8f), NormalizeVector3ByInvSqrt(Vector3f(0, 3, 4)), 1e-6f);
}

TEST(Vector3, OrthoNormalVectorIsPerpendicularUnit)
{
    // Many vectors are perpendicular to a given one. These exact results fix which one is chosen,
    // and the fallbacks of the orthonormalization tests below depend on that choice.
    EXPECT_EQ(Vector3f(0, -1, 0), OrthoNormalVector(Vector3f(0, 0, 1)));
    EXPECT_EQ(Vector3f(0, 1, 0), OrthoNormalVector(Vector3f(1, 0, 0)));

    MathRandom random(11);
    for (int i = 0; i < 200; i++)
    {
        Vector3f v = random.UnitVector();
        Vector3f o = OrthoNormalVector(v);
        EXPECT_NEAR(0.0f, Dot(v, o), 1e-5f);
        EXPECT_NEAR(1.0f, Magnitude(o), 1e-5f);
    }
}

// Both arguments are changed in place: u is normalized, then the part of v along u is removed and
// the rest normalized. For u = (2, 0, 0) and v = (1, 1, 0), u becomes (1, 0, 0) and v loses its x
// to become (0, 1, 0).
TEST(Vector3, OrthoNormalizeVectorsFallbacks)
{
    struct Case
    {
        Vector3f u, v;
        Vector3f expectedU, expectedV;
    };
    const Case cases[] = {
        // A zero u becomes the x axis.
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        // v parallel to u becomes the perpendicular of u.
        {Vector3f(0, 0, 2), Vector3f(0, 0, 5), Vector3f(0, 0, 1), OrthoNormalVector(Vector3f(0, 0, 1))},
        {Vector3f(2, 0, 0), Vector3f(1, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        // A remainder of v just above epsilon is normalized, one below it replaced.
        {Vector3f(0, 0, 1), Vector3f(0, 0.00002f, 1), Vector3f(0, 0, 1), Vector3f(0, 1, 0)},
        {Vector3f(0, 0, 1), Vector3f(0, 0.000005f, 1), Vector3f(0, 0, 1), Vector3f(0, -1, 0)},
    };
    for (const Case& c : cases)
    {
        // Work on copies, because the function overwrites its arguments and the table is const.
        Vector3f u = c.u, v = c.v;
        OrthoNormalizeVectors(u, v);
        EXPECT_VECTOR3_NEAR(c.expectedU, u, 1e-6f);
        EXPECT_VECTOR3_NEAR(c.expectedV, v, 1e-6f);
    }
}

TEST(Vector3, OrthoNormalizeThreeVectorsGivesOrthonormalBasis)
{
    MathRandom random(12);
    for (int i = 0; i < 200; i++)
    {
        Vector3f u = random.Vector(), v = random.Vector(), w = random.Vector();
        // Kept because the call overwrites u. The first vector must hold its direction; the later
        // ones give way to it.
        Vector3f originalU = u;
        OrthoNormalizeThreeVectors(u, v, w);
        EXPECT_VECTOR3_NEAR(NormalizeVector3(originalU), u, 1e-5f);
        EXPECT_NEAR(0.0f, Dot(u, v), 1e-4f);
        EXPECT_NEAR(0.0f, Dot(u, w), 1e-4f);
        EXPECT_NEAR(0.0f, Dot(v, w), 1e-4f);
        EXPECT_NEAR(1.0f, Magnitude(w), 1e-5f);
    }

    // Remainders of v just above and below epsilon.
    struct Case
    {
        Vector3f v, expectedV;
    };
    const Case cases[] = {
        {Vector3f(0, 0.00002f, 1), Vector3f(0, 1, 0)},
        {Vector3f(0, 0.000005f, 1), Vector3f(0, -1, 0)},
    };
    for (const Case& c : cases)
    {
        // cw is already perpendicular to cu and to either expected cv, so only the treatment of cv
        // is in play here.
        Vector3f cu(0, 0, 1), cv = c.v, cw(1, 0, 0);
        OrthoNormalizeThreeVectors(cu, cv, cw);
        EXPECT_VECTOR3_NEAR(c.expectedV, cv, 1e-6f);
    }

    // w inside the plane of u and v falls back to u x v.
    Vector3f u(1, 0, 0), v(0, 1, 0), w(3, 4, 0);
    // Removing 3 along u and 4 along v leaves nothing of w to normalize, hence the cross product.
    OrthoNormalizeThreeVectors(u, v, w);
    EXPECT_EQ(Vector3f(0, 0, 1), w);
}

TEST(Vector3, MoveTowards)
{
    struct Case
    {
        Vector3f current, target;
        float maxDistance;
        Vector3f expected;
    };
    // The first target is about 0.77 away, within the limit of 1, so it is reached. In the third
    // case the distance is 4 and the step 0.5, which moves z from 1 to 1.5.
    const Case cases[] = {
        {Vector3f(0, 0, 0), Vector3f(0.3f, 0.1f, 0.7f), 1.0f, Vector3f(0.3f, 0.1f, 0.7f)},
        {Vector3f(0, 0, 0), Vector3f(10, 0, 0), 3.0f, Vector3f(3, 0, 0)},
        {Vector3f(1, 1, 1), Vector3f(1, 1, 5), 0.5f, Vector3f(1, 1, 1.5f)},
        // Negative distance moves away from the target.
        {Vector3f(0, 0, 0), Vector3f(0, 2, 0), -1.0f, Vector3f(0, -1, 0)},
    };
    for (const Case& c : cases)
        EXPECT_VECTOR3_EQ(c.expected, MoveTowardsVector3(c.current, c.target, c.maxDistance));

    // A target closer than maxDistance comes back bit for bit.
    Vector3f target(0.1f, 0.2f, 0.3f);
    // Adding the difference back to the start could miss the target by a rounding error, so the
    // target itself has to be returned. Code that waits for equality with the target depends on
    // this.
    Vector3f moved = MoveTowardsVector3(Vector3f(0.11f, 0.19f, 0.31f), target, 1.0f);
    EXPECT_EQ(target, moved);
}

TEST(ScalarHelpers, MoveTowardsFloatSmoothStepAndDegrees)
{
    struct MoveCase
    {
        float current, target, maxDelta, expected;
    };
    // Covers a step up, a step down, already being there, a target nearer than the step, and a
    // negative step, which moves away from the target.
    const MoveCase moves[] = {
        {0, 10, 3, 3}, {0, -10, 3, -3}, {5, 5, 3, 5}, {0, 2, 3, 2}, {0, 10, -1, -1},
    };
    for (const MoveCase& c : moves)
        EXPECT_EQ(c.expected, MoveTowardsFloat(c.current, c.target, c.maxDelta));

    struct SmoothCase
    {
        float from, to, t, expected;
    };
    // t is clamped to 0..1 and then eased with t * t * (3 - 2 * t). For t = 0.25 that is 0.0625 *
    // 2.5 = 0.15625, and 2 + 2 * 0.15625 = 2.3125.
    const SmoothCase smooth[] = {
        {0, 10, 0.5f, 5}, {0, 10, -1, 0}, {0, 10, 2, 10}, {0, 10, 0, 0}, {0, 10, 1, 10}, {2, 4, 0.25f, 2.3125f},
    };
    for (const SmoothCase& c : smooth)
        EXPECT_FLOAT_EQ(c.expected, SmoothStepInterpolate(c.from, c.to, c.t));

    // degrees / 360 * 2 * pi, in that order.
    const float degrees[] = {0.0f, 30.0f, 45.0f, 90.0f, 180.0f, -37.5f, 1234.5f};
    // The comparison is exact, so folding the factors into one constant could change the last bit
    // and fail.
    for (float d : degrees)
    {
        float expected = d / 360.0f;
        expected *= 2.0f;
        expected *= 3.1415927f;
        EXPECT_EQ(expected, Deg2Rad(d));
    }
}

TEST(Color, ConversionsRoundAndClamp)
{
    // Values are clamped, scaled by 255 and rounded to nearest: 0.5 gives 127.5 and so 128, 0.003
    // gives 0.765 and so 1, 0.997 gives 254.235 and so 254.
    EXPECT_EQ(ColorRGBA32(0, 128, 255, 255), ColorRGBAfToRGBA32(ColorRGBAf(-0.5f, 0.5f, 1.5f, 1.0f)));
    EXPECT_EQ(ColorRGBA32(0, 1, 254, 0), ColorRGBAfToRGBA32(ColorRGBAf(0.001f, 0.003f, 0.997f, 0.0f)));
    // NaN takes the lower clamp rather than an undefined conversion.
    EXPECT_EQ(0, ColorRGBAfToRGBA32(ColorRGBAf(kNaN, 0, 0, 0)).r);

    ColorRGBAf f = ColorRGBA32ToRGBAf(ColorRGBA32(255, 0, 128, 255));
    EXPECT_EQ(1.0f, f.r);
    EXPECT_EQ(0.0f, f.g);
    EXPECT_EQ(128.0f / 255.0f, f.b);
    EXPECT_FLOAT_EQ(0.5019608f, f.b);
    EXPECT_EQ(1.0f, f.a);

    // Every byte survives the round trip.
    for (int i = 0; i < 256; i++)
    {
        // Division by 255 is inexact, so scaling back may land slightly below the byte. Rounding
        // restores it, where truncation could lose one.
        uint8_t b = static_cast<uint8_t>(i);
        EXPECT_EQ(ColorRGBA32(b, b, b, b), ColorRGBAfToRGBA32(ColorRGBA32ToRGBAf(ColorRGBA32(b, b, b, b))));
    }
}

TEST(Rect, Intersect)
{
    struct Case
    {
        Rectf r, o, expected;
    };
    // The result runs from the larger start to the smaller end, and a negative size becomes 0. In
    // the last case x runs from 0 to min(10, 15) = 10 and y from 8 to min(10, 9) = 9. The disjoint
    // pair keeps the start (20, 20) with no size.
    const Case cases[] = {
        {Rectf(0, 0, 10, 10), Rectf(5, 5, 10, 10), Rectf(5, 5, 5, 5)},
        {Rectf(0, 0, 10, 10), Rectf(20, 20, 1, 1), Rectf(20, 20, 0, 0)},
        {Rectf(0, 0, 10, 10), Rectf(2, 3, 4, 5), Rectf(2, 3, 4, 5)},
        {Rectf(2, 3, 4, 5), Rectf(0, 0, 10, 10), Rectf(2, 3, 4, 5)},
        {Rectf(0, 0, 10, 10), Rectf(-5, 8, 20, 1), Rectf(0, 8, 10, 1)},
    };
    for (const Case& c : cases)
    {
        Rectf r = c.r;
        r.Intersect(c.o);
        EXPECT_EQ(c.expected, r);
    }
}

TEST(ZeroFloat4, ZeroesRectsAndColours)
{
    Rectf r(1, 2, 3, 4);
    ZeroFloat4(r);
    EXPECT_EQ(Rectf(0, 0, 0, 0), r);
    ColorRGBAf c(1, 2, 3, 4);
    ZeroFloat4(c);
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 0), c);
}

TEST(MinMaxAABB, GrowsFromEmpty)
{
    // An empty box has its maximum at minus infinity, so the first point replaces it whatever its
    // coordinates are.
    MinMaxAABB box = MinMaxBoxInit();
    EXPECT_FALSE(MinMaxBoxIsValid(box));
    EXPECT_EQ(-Vector3f::infinityVec, box.GetMax());

    MinMaxBoxEncapsulatePoint(box, Vector3f(1, 2, 3));
    EXPECT_TRUE(MinMaxBoxIsValid(box));
    // A single point gives a box with that point as its centre and a zero extent, which is still
    // valid.
    AABB aabb = MinMaxBoxToAABB(box);
    EXPECT_EQ(Vector3f(1, 2, 3), aabb.GetCenter());
    EXPECT_EQ(Vector3f(0, 0, 0), aabb.GetExtent());

    // A NaN component leaves that axis unchanged; the others still grow.
    MinMaxBoxEncapsulatePoint(box, Vector3f(kNaN, 5, -1));
    EXPECT_EQ(Vector3f(1, 2, -1), box.GetMin());
    EXPECT_EQ(Vector3f(1, 5, 3), box.GetMax());

    // The added box spans (-2, -1, -1) to (2, 1, 1). It widens x on both sides and lowers the
    // minimum of y, while the maxima 5 and 3 of y and z are already larger and stay.
    MinMaxBoxEncapsulateAABB(box, AABB(Vector3f(0, 0, 0), Vector3f(2, 1, 1)));
    EXPECT_EQ(Vector3f(-2, -1, -1), box.GetMin());
    EXPECT_EQ(Vector3f(2, 5, 3), box.GetMax());
    // Centre and extent are half the sum and half the difference of the corners: for y, (-1 + 5) /
    // 2 = 2 and (5 + 1) / 2 = 3.
    aabb = MinMaxBoxToAABB(box);
    EXPECT_EQ(Vector3f(0, 2, 1), aabb.GetCenter());
    EXPECT_EQ(Vector3f(2, 3, 2), aabb.GetExtent());
}

TEST(MinMaxAABB, ValidityComparesEachCornerExactly)
{
    const float inf = kInfinity;
    struct Case
    {
        Vector3f min, max;
        bool valid;
    };
    // A box is invalid when its whole minimum is plus infinity or its whole maximum is minus
    // infinity; either one is enough. A single finite component in each corner makes it valid, as
    // the third case shows.
    const Case cases[] = {
        {Vector3f(inf, inf, inf), Vector3f(5, 5, 5), false},
        {Vector3f(-5, -5, -5), Vector3f(-inf, -inf, -inf), false},
        {Vector3f(inf, inf, 0), Vector3f(-inf, -inf, 0), true},
        // Inverted but finite corners still count as valid.
        {Vector3f(1, 1, 1), Vector3f(0, 0, 0), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.valid, MinMaxBoxIsValid(MinMaxAABB(c.min, c.max)));
}
} // namespace

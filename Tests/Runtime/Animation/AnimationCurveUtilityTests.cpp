// Curve building: interpolated keys, merges into compound curves, cuts to
// frame ranges, loop keys and rotation continuity.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Animation/AnimationCurveUtility.h"

namespace
{
// Checks the curve-editing functions on small hand-written curves whose results can be worked out
// on paper. The helpers here build a curve from a list of keys and read its key times back, so a
// whole key layout is compared in one assertion. The functions that merge, cut, loop or fix signs
// change the curve they are given, so a test copies it first when it needs the source again. Times
// are in seconds, and calls that work in frames also take the frame rate. No test shares mutable
// state with another, so they can run in any order.
const float kInf = std::numeric_limits<float>::infinity();
typedef AnimationCurveVec3::Keyframe VectorKey;
typedef AnimationCurveQuat::Keyframe RotationKey;

// Keys are pushed in the order listed, and every list in this file is written in ascending time.
AnimationCurve Curve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    for (const Keyframe& key : keys)
        curve.PushKey(key);
    return curve;
}

// Callers compare the result with ==, so expected times must be the very same floats, not merely
// close ones.
template<class T>
std::vector<float> Times(const AnimationCurveTpl<T>& curve)
{
    std::vector<float> times;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        times.push_back(curve.GetKey(i).time);
    return times;
}

// Keys lie at 0, step, 2 * step and so on. With the default step of 1 s, the secant between
// neighbours is simply the difference of their values.
AnimationCurveQuat Rotations(std::initializer_list<Quaternionf> values, float step = 1.0f)
{
    AnimationCurveQuat curve;
    float t = 0;
    for (const Quaternionf& q : values)
    {
        curve.PushKey(RotationKey(t, q));
        t += step;
    }
    return curve;
}
} // namespace

TEST(InterpolateKey, ThresholdsAroundTheSegment)
{
    // Time, value, in slope, out slope. The segment lasts 1 s and leaves k0 with slope 3 and
    // reaches k1 with slope -1. At 2.4 the cubic gives 0.648 * 1 + 0.144 * 3 + 0.352 * 5 + 0.096 =
    // 2.936.
    const Keyframe k0(2, 1, 0, 3), k1(3, 5, -1, 0);
    struct Case
    {
        const char* what;
        float t;
        bool interpolated;
        // Read only when interpolated is false; the interpolated cases put 0 here as filler.
        float heldValue;
    };
    const Case cases[] = {
        { "just before the segment, within its tolerance", 2 - 0.000005f, true, 0 },
        { "before the tolerance: a copy of k0", 2 - 0.0001f, false, 1 },
        { "just after, within", 3 + 0.000005f, true, 0 },
        { "after: a copy of k1", 3 + 0.0001f, false, 5 },
        { "inside", 2.4f, true, 0 },
    };
    AnimationCurve curve = Curve({ k0, k1 });
    for (const Case& test : cases)
    {
        const Keyframe key = InterpolateKey(k0, k1, test.t);
        // The key carries the time asked for, even when its value is copied from an end of the
        // segment.
        EXPECT_EQ(test.t, key.time) << test.what;
        if (!test.interpolated)
        {
            EXPECT_EQ(test.heldValue, key.value) << test.what;
            EXPECT_EQ(0.0f, key.inSlope) << test.what;
            EXPECT_EQ(0.0f, key.outSlope) << test.what;
            continue;
        }
        // The curve's own value, and its derivative as both slopes.
        const float t = std::min(std::max(test.t, 2.0f), 3.0f);
        EXPECT_NEAR(curve.EvaluateClamp(t), key.value, 1e-4f) << test.what;
        // Central difference inside the segment. At an end, the clamping makes it one-sided, and
        // the divisor shrinks with it from 2h to h.
        const float h = 1e-3f;
        const float derivative = (curve.EvaluateClamp(std::min(t + h, 3.0f)) - curve.EvaluateClamp(std::max(t - h, 2.0f))) /
                                 (std::min(t + h, 3.0f) - std::max(t - h, 2.0f));
        // The one-sided estimate is off by about h / 2 times the second derivative. That is 14 at
        // the start and -22 at the end, so errors of 0.007 and 0.011 must fit in the tolerance.
        EXPECT_NEAR(derivative, key.inSlope, 0.02f) << test.what;
        EXPECT_EQ(key.inSlope, key.outSlope) << test.what;
    }
}

TEST(InterpolateKey, DegenerateAndSteppedSegments)
{
    // Two keys at one time: a copy of the first at t with slopes 0.
    const Keyframe same = InterpolateKey(Keyframe(1, 4, 2, 2), Keyframe(1, 9, 3, 3), 1.0f);
    EXPECT_EQ(4.0f, same.value);
    EXPECT_EQ(0.0f, same.inSlope);
    EXPECT_EQ(0.0f, same.outSlope);
    EXPECT_EQ(1.0f, same.time);
    // Shorter than 1.7453293e-7 s: the fixed slope.
    const Keyframe shortSegment = InterpolateKey(Keyframe(1, 0), Keyframe(1 + 1.2e-7f, 1), 1 + 0.6e-7f);
    // The next float after 1 is about 1 + 1.19e-7, and both sums round to it. The segment is thus
    // one float step long, and the time asked for is its end.
    EXPECT_EQ(5729578.0f, shortSegment.inSlope);
    EXPECT_TRUE(std::isfinite(shortSegment.value));

    const Keyframe stepped = InterpolateKey(Keyframe(0, 2, 0, kInf), Keyframe(1, 6), 0.5f);
    // An infinite out slope on the left key holds its value, 2, up to the next key. The new key
    // reports the infinity as its slope instead of 0.
    EXPECT_EQ(2.0f, stepped.value);
    EXPECT_EQ(kInf, stepped.inSlope);

    // A vector steps per component, a rotation's value as a whole.
    const VectorKey v = InterpolateKey(VectorKey(0, Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, kInf, 0)),
                                       VectorKey(1, Vector3f(1, 1, 1)), 0.5f);
    // x eases from 0 to 1 with flat ends, so halfway it is 0.5 with slope 1.5. Only y has the
    // infinite slope, so only y stays at its left value.
    EXPECT_FLOAT_EQ(0.5f, v.value.x);
    EXPECT_EQ(0.0f, v.value.y);
    EXPECT_EQ(kInf, v.inSlope.y);
    EXPECT_FLOAT_EQ(1.5f, v.inSlope.x);
    const RotationKey q = InterpolateKey(RotationKey(0, Quaternionf(0, 0, 0, 1), Quaternionf(), Quaternionf(0, 0, kInf, 0)),
                                         RotationKey(1, Quaternionf(1, 1, 1, 0)), 0.5f);
    // One infinite component, z, is enough to hold all four values at the left key. The slopes are
    // still worked out separately: z is infinite while x gets the 1.5 of an ordinary ease.
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), q.value);
    EXPECT_EQ(kInf, q.inSlope.z);
    EXPECT_FLOAT_EQ(1.5f, q.inSlope.x);
}

TEST(CurveFrames, FindKeysByFrame)
{
    // Frames 0, 10, 20 at 10 frames a second, and a key at frame 25.
    const AnimationCurve curve = Curve({ Keyframe(0, 0), Keyframe(1, 0), Keyframe(2, 0), Keyframe(2.5f, 0) });
    struct Case
    {
        // Both searches return a key index, or -1 when no key lies on that side. On a key's own
        // frame they agree; at frame 24 they give the keys at frames 20 and 25.
        int frame;
        int atOrBefore;
        int atOrAfter;
    };
    const Case cases[] = { { -5, -1, 0 }, { 0, 0, 0 }, { 5, 0, 1 }, { 10, 1, 1 }, { 24, 2, 3 }, { 25, 3, 3 }, { 40, 3, -1 } };
    for (const Case& test : cases)
    {
        EXPECT_EQ(test.atOrBefore, FindKeyAtOrBeforeFrame(curve, test.frame, 10)) << test.frame;
        EXPECT_EQ(test.atOrAfter, FindKeyAtOrAfterFrame(curve, test.frame, 10)) << test.frame;
    }
    EXPECT_EQ(-1, FindKeyAtOrBeforeFrame(AnimationCurve(), 3, 10));
    EXPECT_EQ(3, FrameOfTime(0.1f, 30));
    // 0.05 s at 30 frames a second is frame 1.5, which rounds to 2 where truncation would give 1.
    EXPECT_EQ(2, FrameOfTime(0.05f, 30));
    // Converting NaN or an out-of-range float to int is undefined in C++, so these inputs need
    // defined results of their own: 0 for NaN and the largest int for a huge time.
    EXPECT_EQ(0, FrameOfTime(std::nanf(""), 30));
    EXPECT_EQ(std::numeric_limits<int>::max(), FrameOfTime(1e30f, 30));
}

TEST(SetCompoundCurveComponent, MergesFloatCurvesIntoComponents)
{
    // x (keys at 0 and 1) then y (0.5 and 1) into an empty position curve.
    const AnimationCurve x = Curve({ Keyframe(0, 0, 0, 2), Keyframe(1, 2, 2, 0) });
    AnimationCurve y = Curve({ Keyframe(0.5f, 5, 1, 1), Keyframe(1, 7, 3, 3) });
    // Differs from the wrap code expected at the end, so a merge of component 1 that copied it
    // would be noticed.
    y.m_PreInfinity = AnimationCurve::kInternalRepeat;
    AnimationCurveVec3 position;
    // Component 0 goes first, into a curve without keys, and creates the keys at 0 and 1. The
    // merge of y then has to add a key at 0.5 and share the one at 1.
    SetCompoundCurveComponent(x, 0, position);
    SetCompoundCurveComponent(y, 1, position);
    EXPECT_EQ((std::vector<float>{ 0, 0.5f, 1 }), Times(position));
    // The key added for y needs an x as well, taken from the curve as it stood. With both slopes
    // 2, x is a straight line from 0 to 2, so this is 1.
    EXPECT_NEAR(x.EvaluateClamp(0.5f), position.GetKey(1).value.x, 1e-5f);
    EXPECT_EQ(2.0f, position.GetKey(2).value.x);
    EXPECT_EQ(5.0f, position.GetKey(1).value.y);
    EXPECT_EQ(1.0f, position.GetKey(1).inSlope.y);
    // Before y's first key: its end value with slopes 0.
    EXPECT_EQ(5.0f, position.GetKey(0).value.y);
    EXPECT_EQ(0.0f, position.GetKey(0).outSlope.y);
    EXPECT_EQ(0.0f, position.GetKey(1).value.z);
    // Only component 0 sets the wrap codes.
    EXPECT_EQ(AnimationCurve::kInternalClamp, position.m_PreInfinity);

    struct Case
    {
        const char* what;
        AnimationCurve merged;
        std::vector<float> times;
        float valueAtFirst;
        float slopeAtFirst;
    };
    // Each curve is merged into z of a rotation with keys at 0 and 1. A float key at 0.5 or 3e-6
    // therefore adds a time, while one at 1 falls on an existing key.
    const Case cases[] = {
        { "a key 1e-6 s from a compound key is that key", Curve({ Keyframe(0.000001f, 9, 4, 4), Keyframe(1, 3, 0, 0) }), { 0, 1 }, 9, 4 },
        // The compound key at 0 then lies 3e-6 s before the float's segment:
        // still within its tolerance, so interpolated.
        { "3e-6 s away it is a key of its own", Curve({ Keyframe(0.000003f, 9, 4, 4), Keyframe(1, 3, 0, 0) }),
          { 0, 0.000003f, 1 }, 9, 4 },
        { "one key: its value, slopes 0", Curve({ Keyframe(0.5f, 6, 8, 8) }), { 0, 0.5f, 1 }, 6, 0 },
        { "no keys: 0", AnimationCurve(), { 0, 1 }, 0, 0 },
    };
    for (const Case& test : cases)
    {
        AnimationCurveQuat rotation;
        // Slopes start at 1 in every component. An expected z slope of 0 therefore shows that the
        // merge overwrote it, even for a curve with no keys.
        rotation.PushKey(RotationKey(0, Quaternionf(0, 0, 0, 1), Quaternionf(1, 1, 1, 1), Quaternionf(1, 1, 1, 1)));
        rotation.PushKey(RotationKey(1, Quaternionf(0, 1, 0, 0)));
        SetCompoundCurveComponent(test.merged, 2, rotation);
        EXPECT_EQ(test.times, Times(rotation)) << test.what;
        EXPECT_NEAR(test.valueAtFirst, rotation.GetKey(0).value.z, 1e-4f) << test.what;
        EXPECT_NEAR(test.slopeAtFirst, rotation.GetKey(0).inSlope.z, 1e-3f) << test.what;
        // z can become 9 here while w is still 1, so merging one component does not normalise the
        // quaternion.
        EXPECT_EQ(1.0f, rotation.GetKey(0).value.w) << test.what << ": the other components stay";
        EXPECT_EQ(1.0f, rotation.GetKey(0).inSlope.x) << test.what;
    }

    // Into a compound curve of one key: copies of it at the float's times.
    AnimationCurveVec3 single;
    single.PushKey(VectorKey(0.5f, Vector3f(1, 2, 3)));
    SetCompoundCurveComponent(Curve({ Keyframe(0, 4), Keyframe(0.5f, 5), Keyframe(2, 6) }), 2, single);
    EXPECT_EQ((std::vector<float>{ 0, 0.5f, 2 }), Times(single));
    // x and y come from the single key, and z from the float key at time 2.
    EXPECT_EQ(Vector3f(1, 2, 6), single.GetKey(2).value);
    EXPECT_EQ(Vector3f(1, 2, 5), single.GetKey(1).value);

    // A component the curve does not have changes nothing.
    AnimationCurveVec3 untouched = single;
    // x has a key at 1, a time this curve lacks, so a merge that went ahead would show up as an
    // extra time.
    SetCompoundCurveComponent(x, 3, untouched);
    EXPECT_EQ(Times(single), Times(untouched));
}

TEST(CutCurveToFrames, KeepsTheFrameRangeShiftedToItsStart)
{
    struct Case
    {
        const char* what;
        // Both ends are inclusive. Frames 5 to 15 are 0.5 s to 1.5 s, so after the shift the ends
        // lie at 0 and 1 and the key from 1 s lies at 0.5.
        int first, last;
        bool kept;
        std::vector<float> times;
    };
    // Keys at frames 0, 10 and 20 at 10 frames a second.
    const Case cases[] = {
        { "inside: interpolated ends around the middle key", 5, 15, true, { 0, 0.5f, 1 } },
        { "on keys: the keys themselves", 0, 10, true, { 0, 1 } },
        { "beyond the last key: up to it", 10, 40, true, { 0, 1 } },
        { "starting before the keys: shifted by the frame asked for", -10, 10, true, { 1, 2 } },
        { "entirely before the keys", -20, -5, false, {} },
        { "entirely after the keys", 25, 30, false, {} },
    };
    for (const Case& test : cases)
    {
        AnimationCurve curve = Curve({ Keyframe(0, 0, 1, 1), Keyframe(1, 2, 0, 0), Keyframe(2, 0, -1, -1) });
        AnimationCurve source = curve;
        // When nothing is kept, the result is false and the curve is left without keys, as the
        // empty time lists check.
        EXPECT_EQ(test.kept, CutCurveToFrames(curve, test.first, test.last, 10)) << test.what;
        EXPECT_EQ(test.times, Times(curve)) << test.what;
        // The cut curve is the source from the first frame on.
        for (int i = 0; i < curve.GetKeyCount(); ++i)
            EXPECT_NEAR(source.EvaluateClamp(curve.GetKey(i).time + test.first / 10.0f), curve.GetKey(i).value, 1e-5f)
                << test.what;
    }
    AnimationCurve one = Curve({ Keyframe(0, 1) });
    // A single key does not survive a cut, even though its frame 0 is inside the range.
    EXPECT_FALSE(CutCurveToFrames(one, 0, 10, 10));
    EXPECT_EQ(0, one.GetKeyCount());
}

TEST(LoopFrames, ClosingKeyAndLoopTangents)
{
    // A wave over a second: 0, 1, 0, -1, with the closing key to add.
    const AnimationCurve wave = Curve({ Keyframe(0, 0), Keyframe(0.25f, 1), Keyframe(0.5f, 0), Keyframe(0.75f, -1) });
    AnimationCurve curve = wave;
    // Frame 30 at 30 frames a second puts the closing key at 1 s, with the first key's value.
    AddLoopFrame(curve, 30, 30);
    EXPECT_EQ((std::vector<float>{ 0, 0.25f, 0.5f, 0.75f, 1 }), Times(curve));
    EXPECT_EQ(0.0f, curve.GetKey(4).value);
    // Across the seam the secants are 4 and 4: the wave rises through it.
    EXPECT_FLOAT_EQ(4.0f, curve.GetKey(0).inSlope);
    EXPECT_FLOAT_EQ(4.0f, curve.GetKey(0).outSlope);
    EXPECT_FLOAT_EQ(4.0f, curve.GetKey(4).inSlope);

    // A key already at the loop time: nothing added, the tangents still made.
    AnimationCurve closed = Curve({ Keyframe(0, 0), Keyframe(0.5f, 1), Keyframe(1, 0, 9, 9) });
    AddLoopFrame(closed, 30, 30);
    EXPECT_EQ(3, closed.GetKeyCount());
    EXPECT_FLOAT_EQ(0.0f, closed.GetKey(2).inSlope) << "secants -2 in and 2 out";

    // Bias picks one side.
    AnimationCurve biased = curve;
    RecalculateLoopTangent(biased, 2, 1);
    // Around key 2 the wave falls from 1 to 0 to -1 in steps of 0.25 s, so both secants are -4.
    EXPECT_FLOAT_EQ(-4.0f, biased.GetKey(2).inSlope);
    RecalculateLoopTangent(biased, 2, -1);
    EXPECT_FLOAT_EQ(-4.0f, biased.GetKey(2).outSlope);
    // Key 1 is the peak, where the sides differ: secant 4 before it and -4 after it. Bias 1 takes
    // the one before; an even mix would give 0.
    RecalculateLoopTangent(biased, 1, 1);
    EXPECT_FLOAT_EQ(4.0f, biased.GetKey(1).inSlope);

    // Vector curves take the same rule per component.
    AnimationCurveVec3 vectors;
    vectors.PushKey(VectorKey(0, Vector3f(0, 1, 0)));
    vectors.PushKey(VectorKey(0.5f, Vector3f(1, 1, 2)));
    AddLoopFrame(vectors, 1, 1);
    EXPECT_EQ(3, vectors.GetKeyCount());
    // The closing key at 1 s repeats (0, 1, 0). In x the secants at the seam are -2 in and 2 out,
    // which average to 0; y is constant.
    EXPECT_FLOAT_EQ(0.0f, vectors.GetKey(0).inSlope.x);
    EXPECT_FLOAT_EQ(0.0f, vectors.GetKey(0).inSlope.y);
}

TEST(RotationContinuity, SignsAgreeAlongTheCurve)
{
    // q and -q are the same rotation, but interpolating components from one to the other passes
    // through zero, so neighbouring keys need matching signs.
    const Quaternionf q(0, 0.6f, 0, 0.8f), minus(0, -0.6f, 0, -0.8f);
    struct Case
    {
        const char* what;
        AnimationCurveQuat curve;
        // Expected sign of w for each key. A curve that is negative throughout stays so: signs
        // have to agree, not be positive.
        std::vector<float> wSigns;
    };
    const Case cases[] = {
        { "q, -q, q: the middle one flips", Rotations({ q, minus, q }), { 1, 1, 1 } },
        { "-q, q, q: the first agrees with the last", Rotations({ minus, q, q }), { 1, 1, 1 } },
        { "-q, -q, -q: nothing changes", Rotations({ minus, minus, minus }), { -1, -1, -1 } },
    };
    for (const Case& test : cases)
    {
        AnimationCurveQuat curve = test.curve;
        EnsureRotationContinuity(curve);
        for (int i = 0; i < curve.GetKeyCount(); ++i)
        {
            EXPECT_EQ(test.wSigns[i] * 0.8f, curve.GetKey(i).value.w) << test.what << ", key " << i;
            EXPECT_EQ(0.0f, curve.GetKey(i).inSlope.y) << test.what << ": all keys agree, so no slope";
        }
    }

    // Tangents from the neighbours: secants 0.2 and 0.4 around key 1.
    AnimationCurveQuat ramp = Rotations({ Quaternionf(0, 0, 0, 1), Quaternionf(0.2f, 0, 0, 1), Quaternionf(0.6f, 0, 0, 1) });
    // Bias 0 averages the two secants, (0.2 + 0.4) / 2 = 0.3. The first and last keys have one
    // neighbour and take that single secant.
    RecalculateRotationTangent(ramp, 1, 0);
    EXPECT_FLOAT_EQ(0.3f, ramp.GetKey(1).inSlope.x);
    RecalculateRotationTangent(ramp, 0, 0);
    EXPECT_FLOAT_EQ(0.2f, ramp.GetKey(0).outSlope.x);
    RecalculateRotationTangent(ramp, 2, 0);
    EXPECT_FLOAT_EQ(0.4f, ramp.GetKey(2).outSlope.x);

    // The loop's last key against the one before it.
    AnimationCurveQuat loop = Rotations({ q, q, minus });
    // Only the last key may flip, and only its predecessor decides. In the second curve the first
    // key stays -q, where EnsureRotationContinuity would turn it to match the last.
    FixLoopRotationSign(loop);
    EXPECT_EQ(q, loop.GetKey(2).value);
    AnimationCurveQuat kept = Rotations({ minus, q, q });
    FixLoopRotationSign(kept);
    EXPECT_EQ(minus, kept.GetKey(0).value);
    EXPECT_EQ(q, kept.GetKey(2).value);
}

// Curves of the three key kinds: evaluation against an evaluation written
// here in double precision, the two caches measured through the search
// counters, the key edits and wrap modes, and keys the evaluation must
// survive however they are laid out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Tests/Support/TypeTreeWalk.h"

namespace
{
// Plays three parts in these tests: the slope that marks a step, the end of a cached range without
// limit, and the start time of an invalidated cache.
const float kInf = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------- the reference

struct RefKey
{
    // Widened from the key's float without rounding, so the reference starts from exactly the
    // numbers the curve holds.
    double time;
    // Room for the largest kind, a rotation. Floats use slot 0 and vectors slots 0 to 2; the rest
    // stay zero because RefKeys value-initialises each key.
    double value[4], in[4], out[4];
};

// Copies the keys in stored order without sorting or checking them. RefEvaluate and NearKey take
// the front and back of the result as the range, so they need at least one key and times that do
// not decrease.
template<class T>
std::vector<RefKey> RefKeys(const AnimationCurveTpl<T>& curve)
{
    std::vector<RefKey> keys;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        const auto& k = curve.GetKey(i);
        RefKey r{};
        r.time = k.time;
        for (int c = 0; c < CurveValueTraits<T>::kComponents; ++c)
        {
            r.value[c] = CurveValueTraits<T>::At(k.value, c);
            r.in[c] = CurveValueTraits<T>::At(k.inSlope, c);
            r.out[c] = CurveValueTraits<T>::At(k.outSlope, c);
        }
        keys.push_back(r);
    }
    return keys;
}

double RefRepeat(double t, double length)
{
    return t - std::floor(t / length) * length;
}

// Folds over twice the length and mirrors the second half. With length 2, t = 3 stays 3 in the
// repeat over 4 and gives 2 - |3 - 2| = 1; t = -0.5 becomes 3.5 and gives 0.5.
double RefPingPong(double t, double length)
{
    return length - std::fabs(RefRepeat(t, 2 * length) - length);
}

// The direct Hermite form over the segment's two keys; +inf slopes hold the
// left value (all four components of a rotation when any is stepped).
void RefSegment(const RefKey& l, const RefKey& r, double t, int components, double* out)
{
    const double dt = r.time - l.time;
    // Gathered over all components before any is written, because a step in w must also hold an x
    // that is computed earlier.
    bool anyStep = false;
    for (int c = 0; c < components; ++c)
        anyStep = anyStep || l.out[c] == kInf || r.in[c] == kInf;
    for (int c = 0; c < components; ++c)
    {
        const bool step = l.out[c] == kInf || r.in[c] == kInf || (components == 4 && anyStep);
        // A zero dt occurs when RefEvaluate passes the last key as both ends. Holding the left
        // value then gives that key's value and avoids dividing by zero below.
        if (dt == 0 || step)
        {
            out[c] = l.value[c];
            continue;
        }
        const double s = (t - l.time) / dt;
        // Slopes are per second while s runs from 0 to 1, hence the factor dt on both slope terms.
        // At s = 0.5 the four weights are 0.5, 0.125, -0.125 and 0.5; at s = 0 just the left value
        // remains, at s = 1 just the right one.
        out[c] = l.value[c] * (2 * s * s * s - 3 * s * s + 1) + dt * l.out[c] * (s * s * s - 2 * s * s + s) +
                 dt * r.in[c] * (s * s * s - s * s) + r.value[c] * (3 * s * s - 2 * s * s * s);
    }
}

// The curve's value at t for the given internal wrap codes (2 and 2 is the
// clamped evaluation).
void RefEvaluate(const std::vector<RefKey>& keys, int pre, int post, double t, int components, double* out)
{
    const double first = keys.front().time, last = keys.back().time, length = last - first;
    double w = t;
    // The range is half open: the last key's own time already follows the post mode. Under repeat,
    // t = last therefore wraps to the first key, while under clamp it gives the last value.
    if (t >= last || t < first)
    {
        const int mode = t >= last ? post : pre;
        if (mode == 2)
            w = t >= last ? last : first;
        else if (mode == 1)
            w = first + RefRepeat(t - first, length);
        else
            w = first + RefPingPong(t - first, length);
    }
    size_t i = 0;
    // Stops at the last key whose time is not after w, so a time equal to a key's belongs to the
    // segment that key starts. The linear scan keeps the reference independent of the curve's
    // hinted and binary searches.
    while (i + 1 < keys.size() && keys[i + 1].time <= w)
        ++i;
    // At w = last, i is already the last index and the min pairs that key with itself, which
    // RefSegment answers with its value.
    RefSegment(keys[i], keys[std::min(i + 1, keys.size() - 1)], w, components, out);
}

// Whether t lies (or wraps to) within 1e-4 s of a key, where a step jumps
// and the curve's single precision may take the other side of it. Clamped
// times are none of them: they take the end value whatever the precision.
bool NearKey(const std::vector<RefKey>& keys, int pre, int post, double t)
{
    // Folds t the same way as RefEvaluate. The two must agree on codes and on the half-open range,
    // or samples would be skipped around the wrong times.
    const double first = keys.front().time, last = keys.back().time, length = last - first;
    double w = t;
    if (t >= last || t < first)
    {
        const int mode = t >= last ? post : pre;
        if (mode == 2)
            return false;
        w = mode == 1 ? first + RefRepeat(t - first, length) : first + RefPingPong(t - first, length);
    }
    // Compares the folded time, so a sample several repetitions away is still caught when it lands
    // next to a key.
    for (const RefKey& k : keys)
        if (std::fabs(k.time - w) < 1e-4)
            return true;
    return false;
}

// Times over three repetitions before and after the keys, increasing, then
// the same times shuffled.
std::vector<float> SampleTimes(float first, float last, uint32_t seed)
{
    const float length = last - first;
    // The seed fixes the sequence: a call with the same ends and seed gives the same times, which
    // the comparisons of two runs depend on.
    std::mt19937 random(seed);
    // Three lengths on either side plus the keys make seven lengths, so about one sample in seven
    // falls between the keys and the others exercise the wrap modes.
    std::uniform_real_distribution<float> where(first - 3 * length, last + 3 * length);
    std::vector<float> times(10000);
    for (float& t : times)
        t = where(random);
    // Sorts just the first 5000 draws; the remaining 5000 are separate draws left in random order.
    // The evaluation thus meets small forward steps, which suit its cache, and then jumps.
    std::sort(times.begin(), times.begin() + 5000);
    return times;
}

// Turns vectors and rotations into plain floats, so two runs can be compared with EXPECT_EQ,
// component by component and without a tolerance.
template<class T>
std::vector<float> Flatten(const std::vector<T>& values)
{
    std::vector<float> flat;
    for (const T& v : values)
        for (int c = 0; c < CurveValueTraits<T>::kComponents; ++c)
            flat.push_back(CurveValueTraits<T>::At(v, c));
    return flat;
}

// Every sample within 1e-5 of the reference (relative above 1, absolute
// below); returns the samples, for the bit-identical second run.
template<class T>
std::vector<T> CheckAgainstReference(const AnimationCurveTpl<T>& curve, bool wrapped, const char* what)
{
    const std::vector<RefKey> keys = RefKeys(curve);
    const int n = CurveValueTraits<T>::kComponents;
    // EvaluateClamp is held to the clamped result whatever codes the curve stores, so the
    // reference gets 2 and 2 instead of the stored pair.
    const int pre = wrapped ? curve.m_PreInfinity : 2, post = wrapped ? curve.m_PostInfinity : 2;
    std::vector<T> samples;
    int compared = 0;
    int mismatches = 0;
    // Tests that repeat the run call SampleTimes themselves with the curve's first and last time
    // and seed 7; changing the seed here means changing it there.
    for (float t : SampleTimes(keys.front().time, keys.back().time, 7))
    {
        const T value = wrapped ? curve.Evaluate(t) : curve.EvaluateClamp(t);
        // Stored before the skip below, so the returned samples keep all 10000 entries in order
        // and the second run is compared near the keys too.
        samples.push_back(value);
        if (NearKey(keys, pre, post, t))
            continue;
        double expected[4];
        RefEvaluate(keys, pre, post, t, n, expected);
        for (int c = 0; c < n; ++c)
        {
            const double got = CurveValueTraits<T>::At(value, c);
            // An expected 3 allows an error of 3e-5, an expected 0.2 allows 1e-5.
            const double tolerance = 1e-5 * std::max(1.0, std::fabs(expected[c]));
            // The count goes up only when the tolerance is exceeded, and it limits the messages to
            // the first three while the total still reaches the check after the loop.
            if (std::fabs(got - expected[c]) > tolerance && ++mismatches <= 3)
                ADD_FAILURE() << what << " at t = " << t << ", component " << c << ", wrap codes " << pre << " " << post
                              << ": " << got << " against " << expected[c];
        }
        ++compared;
    }
    // Guards against a check that passes because nearly everything was skipped: fewer than 1000 of
    // the 10000 samples may lie near a key.
    EXPECT_GT(compared, 9000) << what;
    EXPECT_EQ(0, mismatches) << what;
    return samples;
}

// Uneven spacing, mixed slopes, a segment stepped by its right key's
// in-slope and one by its left key's out-slope.
AnimationCurve MixedFloatCurve()
{
    AnimationCurve curve;
    curve.PushKey(Keyframe(0.25f, 1.0f, 0.0f, 1.5f));
    curve.PushKey(Keyframe(0.4f, -0.5f, -2.0f, -2.0f));
    // The infinite in-slope steps the segment before this key: the curve holds -0.5 from 0.4 up to
    // 1.1 and then jumps to 2.
    curve.PushKey(Keyframe(1.1f, 2.0f, kInf, 0.5f));
    // The infinite out-slope steps the segment after this key: 2.2 is held from 1.15 up to 2.6,
    // while the short segment before it stays smooth.
    curve.PushKey(Keyframe(1.15f, 2.2f, 0.8f, kInf));
    curve.PushKey(Keyframe(2.6f, 0.3f, 3.0f, 0.0f));
    curve.PushKey(Keyframe(3.0f, 1.2f, -0.7f, 0.4f));
    return curve;
}

AnimationCurveVec3 MixedVectorCurve()
{
    // The first and last times, 0.1 and 3.2, are repeated in the clamped test, which samples a
    // second curve over the same range; both places must change together.
    AnimationCurveVec3 curve;
    typedef AnimationCurveVec3::Keyframe Key;
    curve.PushKey(Key(0.1f, Vector3f(0, 1, -1), Vector3f(0, 0, 0), Vector3f(1, -2, 0.5f)));
    // Only y of the second segment steps.
    curve.PushKey(Key(0.45f, Vector3f(1, 2, 0), Vector3f(0.3f, 1, 0), Vector3f(0.3f, kInf, -1)));
    curve.PushKey(Key(1.5f, Vector3f(-1, 0.5f, 2), Vector3f(2, 0, 1), Vector3f(2, 0, 1)));
    curve.PushKey(Key(1.6f, Vector3f(-0.8f, 0.4f, 2.5f), Vector3f(0, -1, 0), Vector3f(0.5f, 0.2f, -0.3f)));
    curve.PushKey(Key(3.2f, Vector3f(0.5f, -1, 1), Vector3f(-1, 0, 2), Vector3f(0, 0, 0)));
    return curve;
}

AnimationCurveQuat MixedRotationCurve()
{
    // The range from 0 to 2.75 is also written out in the clamped test. The key at 1.3 makes all
    // four components hold the values of the key at 1.2, even those whose slopes are finite.
    AnimationCurveQuat curve;
    typedef AnimationCurveQuat::Keyframe Key;
    curve.PushKey(Key(0.0f, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 0), Quaternionf(0.5f, 0, -0.2f, 0)));
    curve.PushKey(Key(0.3f, Quaternionf(0.2f, 0.1f, 0, 0.97f), Quaternionf(0.4f, 0.1f, 0, -0.1f), Quaternionf(0.4f, 0.1f, 0, -0.1f)));
    curve.PushKey(Key(1.2f, Quaternionf(0.5f, -0.3f, 0.3f, 0.75f), Quaternionf(0, -0.5f, 0.3f, -0.2f), Quaternionf(0.1f, 0.2f, 0.3f, -0.2f)));
    // Its z in-slope alone steps the whole third segment.
    curve.PushKey(Key(1.3f, Quaternionf(0.6f, -0.2f, 0.4f, 0.7f), Quaternionf(0, 0, kInf, 0), Quaternionf(-0.3f, 0.1f, 0, 0.2f)));
    curve.PushKey(Key(2.75f, Quaternionf(0, 0.7f, 0, 0.7f), Quaternionf(-0.2f, 0.3f, 0, 0), Quaternionf(0, 0, 0, 0)));
    return curve;
}

// Compares every byte, so a change in any part of the cache counts, not just another segment or
// range. A NaN with the same bits compares equal here, which it would not with ==.
template<class T>
bool SameCache(const AnimationCurveCache<T>& a, const AnimationCurveCache<T>& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// A cached range that starts at +inf lies after every finite time, so the next evaluation cannot
// mistake it for a hit.
template<class T>
bool IsInvalidated(const AnimationCurveCache<T>& cache)
{
    return cache.index == 0 && cache.time == kInf;
}

// The counters are global and shared by all curves, and nothing here resets them. Tests note the
// sum beforehand and compare with it later instead of expecting absolute numbers.
uint64_t Searches()
{
    return gAnimationCurveSearchCounts.hinted + gAnimationCurveSearchCounts.binary;
}

// Uses PushKey, which keeps the keys in the order given even when times coincide. AddKey refuses
// an existing time, so it could not build the curves with several keys at one time.
AnimationCurve Curve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    for (const Keyframe& key : keys)
        curve.PushKey(key);
    return curve;
}

std::vector<float> Times(const AnimationCurve& curve)
{
    std::vector<float> times;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        times.push_back(curve.GetKey(i).time);
    return times;
}
} // namespace

// ---------------------------------------------------------------- golden samples

TEST(AnimationCurveEvaluation, FloatCurvesMatchTheReferenceForEveryPairOfWrapModes)
{
    // Codes are 0 for ping-pong, 1 for repeat and 2 for clamp. Running all nine pairs shows that
    // each side follows its own code.
    for (int pre = 0; pre <= 2; ++pre)
        for (int post = 0; post <= 2; ++post)
        {
            AnimationCurve curve = MixedFloatCurve();
            curve.m_PreInfinity = pre;
            curve.m_PostInfinity = post;
            const std::vector<float> first = CheckAgainstReference(curve, true, "float curve");
            // A new curve, because evaluating fills the caches: the second run has to start from
            // the same empty caches as the first to be the same run.
            AnimationCurve again = MixedFloatCurve();
            again.m_PreInfinity = pre;
            again.m_PostInfinity = post;
            std::vector<float> second;
            // The ends must equal the first and last key times of MixedFloatCurve, or the two runs
            // would be sampled at different times.
            for (float t : SampleTimes(0.25f, 3.0f, 7))
                second.push_back(again.Evaluate(t));
            // Compares bits, so even 0 against -0 would count as a difference, unlike a comparison
            // with ==.
            ASSERT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(float)))
                << "two runs give the same bits, wrap codes " << pre << " " << post;
        }
}

TEST(AnimationCurveEvaluation, ClampedEvaluationOfEveryKindMatchesTheReference)
{
    // Each kind is first held to the reference within the tolerance; its samples are kept for the
    // exact comparison at the end, except for the floats, whose repeat run is in the test above.
    const std::vector<float> floats = CheckAgainstReference(MixedFloatCurve(), false, "float curve");
    const std::vector<Vector3f> vectors = CheckAgainstReference(MixedVectorCurve(), false, "vector curve");
    const std::vector<Quaternionf> rotations = CheckAgainstReference(MixedRotationCurve(), false, "rotation curve");

    AnimationCurveVec3 vectorCurve = MixedVectorCurve();
    AnimationCurveQuat rotationCurve = MixedRotationCurve();
    std::vector<Vector3f> vectorsAgain;
    for (float t : SampleTimes(0.1f, 3.2f, 7))
        vectorsAgain.push_back(vectorCurve.EvaluateClamp(t));
    std::vector<Quaternionf> rotationsAgain;
    for (float t : SampleTimes(0.0f, 2.75f, 7))
        rotationsAgain.push_back(rotationCurve.EvaluateClamp(t));
    EXPECT_EQ(Flatten(vectors), Flatten(vectorsAgain));
    EXPECT_EQ(Flatten(rotations), Flatten(rotationsAgain));
}

TEST(AnimationCurveEvaluation, StepsHoldTheLeftValue)
{
    // +inf out-slope: held up to the right key; -inf is no step.
    AnimationCurve stepped = Curve({ Keyframe(0, 1, 0, kInf), Keyframe(1, 3, 0, 0) });
    // Just before the right key, where a smooth curve would already be close to 3, the value is
    // still exactly 1.
    EXPECT_EQ(1.0f, stepped.Evaluate(0.99f));
    EXPECT_EQ(1.0f, stepped.EvaluateClamp(0.5f));
    // Asks only that the left value is not held. The infinite slope still enters the polynomial,
    // so no particular result is expected.
    AnimationCurve falling = Curve({ Keyframe(0, 1, 0, -kInf), Keyframe(1, 3, 0, 0) });
    EXPECT_NE(1.0f, falling.Evaluate(0.5f));

    // A rotation steps all of its components, a vector only the stepped one.
    typedef AnimationCurveQuat::Keyframe QKey;
    AnimationCurveQuat rotation;
    rotation.PushKey(QKey(0, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 0), Quaternionf(0, kInf, 0, 0)));
    // This key's magnitude is the square root of 3, about 1.73. That is 0.73 away from 1, so the
    // last check of this test would fail if the result were normalised.
    rotation.PushKey(QKey(1, Quaternionf(1, 1, 1, 0), Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0)));
    const Quaternionf q = rotation.EvaluateClamp(0.5f);
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), q);

    typedef AnimationCurveVec3::Keyframe VKey;
    AnimationCurveVec3 vector;
    vector.PushKey(VKey(0, Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, kInf, 0)));
    vector.PushKey(VKey(1, Vector3f(1, 1, 1), Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    const Vector3f v = vector.EvaluateClamp(0.5f);
    // With zero slopes the midpoint weights both values by 0.5, so 0 and 1 give 0.5 in x and z,
    // while y keeps its 0.
    EXPECT_FLOAT_EQ(0.5f, v.x);
    EXPECT_EQ(0.0f, v.y);
    EXPECT_FLOAT_EQ(0.5f, v.z);

    // Rotations come back as evaluated, not normalised.
    EXPECT_GT(std::fabs(Magnitude(rotation.EvaluateClamp(1.0f)) - 1.0f), 0.5f);
}

TEST(AnimationCurveEvaluation, FewKeysAndTheEndsOfTheRange)
{
    AnimationCurve empty;
    EXPECT_EQ(0.0f, empty.Evaluate(-3.0f));
    EXPECT_EQ(0.0f, empty.Evaluate(7.0f));
    EXPECT_EQ(0.0f, empty.EvaluateClamp(1.0f));
    for (int code = 0; code <= 2; ++code)
    {
        // One key leaves a range of length 0, over which repeat and ping-pong cannot fold. Each
        // code has to return the key's value, and the slopes of 9 must not show at any distance.
        AnimationCurve one = Curve({ Keyframe(1, 4, 9, 9) });
        one.m_PreInfinity = one.m_PostInfinity = code;
        EXPECT_EQ(4.0f, one.Evaluate(-10.0f));
        EXPECT_EQ(4.0f, one.Evaluate(1.0f));
        EXPECT_EQ(4.0f, one.Evaluate(30.0f));
    }

    // Clamp after the end: the last key's time is the last value and caches [last, +inf).
    AnimationCurve curve = Curve({ Keyframe(0, 0, 1, 1), Keyframe(2, 5, 1, 1) });
    // Relies on new curves having code 2 on both sides. The time 2 is already outside the
    // half-open range, so it fills the cache with a constant and not with the segment from 0 to 2.
    EXPECT_EQ(5.0f, curve.Evaluate(2.0f));
    EXPECT_EQ(2.0f, curve.m_Cache.time);
    EXPECT_EQ(kInf, curve.m_Cache.timeEnd);
    EXPECT_EQ(5.0f, curve.EvaluateClamp(2.0f));
    // Before the start the cached constant reaches 1000 s back.
    const uint64_t before = Searches();
    EXPECT_EQ(0.0f, curve.Evaluate(-1.0f));
    EXPECT_EQ(0.0f, curve.Evaluate(-900.0f));
    // The first call cached from -1 - 1000 = -1001. The start still stands after -900, so that
    // call was a hit; filling again would have moved it to -1900.
    EXPECT_EQ(-1001.0f, curve.m_Cache.time);
    // The count was taken before both calls, so filling the cache with the constant needs no
    // search either.
    EXPECT_EQ(before, Searches());

    // Repeat over 1 .. 3: 4.5 is 2.5, and 4.6 then hits the cache of 4.5.
    AnimationCurve loop = Curve({ Keyframe(1, 0, 0, 2), Keyframe(2, 1, 0.5f, 0.5f), Keyframe(3, 0, -1, 0) });
    loop.m_PreInfinity = loop.m_PostInfinity = AnimationCurve::kInternalRepeat;
    // The copy has caches of its own, so evaluating it for comparison does not disturb those of
    // the looping curve.
    AnimationCurve plain = loop;
    // 4.5 is 3.5 after the start; taking off one length of 2 leaves 1.5, which is time 2.5 on the
    // curve.
    EXPECT_NEAR(plain.Evaluate(2.5f), loop.Evaluate(4.5f), 1e-6f);
    // Taken after both curves have found the segment from 2 to 3, one at its own time and one a
    // repetition later.
    const uint64_t repeats = Searches();
    EXPECT_NEAR(plain.Evaluate(2.6f), loop.Evaluate(4.6f), 1e-6f);
    EXPECT_EQ(repeats, Searches()) << "both hit their caches";

    // Ping-pong over 0 .. 2: 3 is 1 and 4 is 0.
    AnimationCurve bounce = Curve({ Keyframe(0, 1, 0, 0), Keyframe(0.7f, 3, 1, -1), Keyframe(2, 2, 0, 0) });
    bounce.m_PreInfinity = bounce.m_PostInfinity = AnimationCurve::kInternalPingPong;
    AnimationCurve reference = bounce;
    EXPECT_NEAR(reference.Evaluate(1.0f), bounce.Evaluate(3.0f), 1e-5f);
    EXPECT_NEAR(reference.Evaluate(0.0f), bounce.Evaluate(4.0f), 1e-5f);
    // Before the start the curve is mirrored about the first key, so -0.5 reads the value at 0.5.
    EXPECT_NEAR(reference.Evaluate(0.5f), bounce.Evaluate(-0.5f), 1e-5f);
}

// ---------------------------------------------------------------- the caches

TEST(AnimationCurveCaches, SearchesHappenOnlyWhenTheCacheMisses)
{
    AnimationCurve curve;
    for (int i = 0; i < 10; ++i)
        curve.PushKey(Keyframe(float(i), float(i % 3), 0.5f, 0.5f));

    // A second evaluation in the same segment searches nothing.
    curve.Evaluate(2.2f);
    uint64_t searches = Searches();
    curve.Evaluate(2.7f);
    // The segment's own start time is still part of its cached range, and going backwards within
    // it is a hit as well.
    curve.Evaluate(2.0f);
    EXPECT_EQ(searches, Searches());

    // Segments up to three keys on, or two back, come from the hint.
    const uint64_t binary = gAnimationCurveSearchCounts.binary;
    const uint64_t hinted = gAnimationCurveSearchCounts.hinted;
    // The jumps go from segment 2 to 4, back to 2 and back to 0. Each is within reach of the hint,
    // which makes three hinted searches and no binary one.
    curve.Evaluate(4.5f);
    curve.Evaluate(2.5f);
    curve.Evaluate(0.5f);
    EXPECT_EQ(binary, gAnimationCurveSearchCounts.binary);
    EXPECT_EQ(hinted + 3, gAnimationCurveSearchCounts.hinted);
    // Farther ones are searched for.
    curve.Evaluate(8.5f);
    // From segment 0 to 8 is beyond the three keys the hint looks ahead, so exactly one binary
    // search is added.
    EXPECT_EQ(binary + 1, gAnimationCurveSearchCounts.binary);

    // The clamp cache is the sampling's own: alternating evaluations in two
    // segments search once each.
    curve.Evaluate(1.5f);
    curve.EvaluateClamp(6.5f);
    searches = Searches();
    for (int i = 0; i < 20; ++i)
    {
        // The times stay within 1.5 to 1.69 and 6.5 to 6.69, so neither call leaves its segment.
        // With one cache for both, each of the 40 calls would push out the segment the next one
        // needs.
        curve.Evaluate(1.5f + 0.01f * i);
        curve.EvaluateClamp(6.5f + 0.01f * i);
    }
    EXPECT_EQ(searches, Searches());
}

TEST(AnimationCurveCaches, ALoopingCurveSearchesOncePerSegmentAndRepetition)
{
    AnimationCurve curve = Curve({ Keyframe(0, 0, 1, 1), Keyframe(0.4f, 1, 0, 0), Keyframe(1, 0, -1, -1) });
    curve.m_PostInfinity = AnimationCurve::kInternalRepeat;
    const uint64_t before = Searches();
    // Eleven repetitions of two segments, at times that fall on no key.
    for (int frame = 0; frame < 2000; ++frame)
        curve.Evaluate(frame / 197.0f);
    // The last time is 1999 / 197, about 10.15, so the eleventh repetition reaches only its first
    // segment. One search a segment comes to 21, against a bound of 22; searching every frame
    // would come near 2000.
    EXPECT_LE(Searches() - before, 2u * 11);
}

TEST(AnimationCurveCaches, PingPongLeavesTheCacheAsItWas)
{
    AnimationCurve curve = Curve({ Keyframe(0, 0, 1, 1), Keyframe(1, 1, 0, 0), Keyframe(2, 0, -1, -1) });
    curve.m_PreInfinity = curve.m_PostInfinity = AnimationCurve::kInternalPingPong;
    // Lies between the keys, so it fills the cache in the ordinary way with the segment from 1 to
    // 2.
    curve.Evaluate(1.5f);
    const AnimationCurve::Cache cached = curve.m_Cache;
    // These fold to 1.5, 0.5, 0.7 and 1.25, so both segments are read, on both sides of the range.
    // None of them may replace the cached segment.
    for (float t : { 2.5f, 3.5f, -0.7f, 17.25f })
        curve.Evaluate(t);
    EXPECT_TRUE(SameCache(cached, curve.m_Cache));
}

TEST(AnimationCurveCaches, EveryKeyEditAndWrapChangeInvalidatesBoth)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*edit)(AnimationCurve&);
    };
    // The refused AddKey is listed as well: callers may count on dropped caches even when the edit
    // returned -1 and changed no key. A new edit method belongs in this table.
    const Case cases[] = {
        { "AddKey", [](AnimationCurve& c) { c.AddKey(Keyframe(0.5f, 1)); } },
        { "AddKey of an existing time", [](AnimationCurve& c) { c.AddKey(Keyframe(1, 1)); } },
        { "AddKeySmoothed", [](AnimationCurve& c) { c.AddKeySmoothed(1.5f, 2); } },
        { "RemoveKey", [](AnimationCurve& c) { c.RemoveKey(1); } },
        { "MoveKey", [](AnimationCurve& c) { c.MoveKey(1, Keyframe(1.2f, 3)); } },
        { "SmoothTangents", [](AnimationCurve& c) { c.SmoothTangents(1, 0.5f); } },
        { "SetPreInfinity", [](AnimationCurve& c) { c.SetPreInfinity(2); } },
        { "SetPostInfinity", [](AnimationCurve& c) { c.SetPostInfinity(4); } },
        { "Assign", [](AnimationCurve& c) { Keyframe k(0, 0); c.Assign(&k, &k + 1); } },
    };
    for (const Case& test : cases)
    {
        AnimationCurve curve = Curve({ Keyframe(0, 0, 1, 1), Keyframe(1, 1, 0, 0), Keyframe(2, 0, -1, -1) });
        // Both caches must be filled before the edit. A new curve starts with invalidated caches,
        // so without these two calls the checks would pass whatever the edit did.
        curve.Evaluate(0.5f);
        curve.EvaluateClamp(1.5f);
        test.edit(curve);
        EXPECT_TRUE(IsInvalidated(curve.m_Cache)) << test.what;
        EXPECT_TRUE(IsInvalidated(curve.m_ClampCache)) << test.what;
    }
}

// ---------------------------------------------------------------- key edits

TEST(AnimationCurveKeyEdits, AddAndRemove)
{
    AnimationCurve curve = Curve({ Keyframe(0, 0), Keyframe(1, 1) });
    // The result is the index where the key landed: 0.5 goes between 0 and 1 as index 1, 2 goes to
    // the end as 3, and -1 goes to the front and moves the others up by one.
    EXPECT_EQ(1, curve.AddKey(Keyframe(0.5f, 4)));
    EXPECT_EQ(3, curve.AddKey(Keyframe(2, 4)));
    EXPECT_EQ(0, curve.AddKey(Keyframe(-1, 4)));
    EXPECT_EQ(-1, curve.AddKey(Keyframe(0.5f, 9)));
    EXPECT_EQ((std::vector<float>{ -1, 0, 0.5f, 1, 2 }), Times(curve));
    // Index 2 is the key at 0.5. It keeps the 4 from its first insertion; the 9 was dropped with
    // the refused call.
    EXPECT_EQ(4.0f, curve.GetKey(2).value) << "the refused duplicate left the key";
    curve.RemoveKey(2);
    EXPECT_EQ((std::vector<float>{ -1, 0, 1, 2 }), Times(curve));
    // Appending doubles the array.
    AnimationCurve grown;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 5; ++i)
    {
        grown.AddKey(Keyframe(float(i), 0));
        capacities.push_back(grown.m_Curve.capacity());
    }
    EXPECT_EQ((std::vector<uint32_t>{ 1, 2, 4, 4, 8 }), capacities);
}

TEST(AnimationCurveKeyEdits, SmoothedInsertionAndSmoothTangents)
{
    // Into one key: both keys take the slope between them.
    AnimationCurve one = Curve({ Keyframe(0, 1) });
    // The slope is (5 - 1) / (2 - 0) = 2, and the key that was already there has its slopes
    // overwritten as well.
    EXPECT_EQ(1, one.AddKeySmoothed(2, 5));
    EXPECT_EQ(2.0f, one.GetKey(0).inSlope);
    EXPECT_EQ(2.0f, one.GetKey(0).outSlope);
    EXPECT_EQ(2.0f, one.GetKey(1).inSlope);
    EXPECT_EQ(2.0f, one.GetKey(1).outSlope);
    EXPECT_EQ(-1, one.AddKeySmoothed(2, 7));

    // Secants in 1, out -2 around the middle key.
    struct Case
    {
        // Chooses between the two secants: 1 takes the incoming one, -1 the outgoing one, and 0
        // their mean.
        float weight;
        float slope;
    };
    // The incoming secant is (1 - 0) / 1 = 1 and the outgoing one (-1 - 1) / 1 = -2, so weight 0
    // gives (1 - 2) / 2 = -0.5.
    const Case cases[] = { { 1, 1 }, { 0, -0.5f }, { -1, -2 } };
    for (const Case& test : cases)
    {
        AnimationCurve curve = Curve({ Keyframe(0, 0), Keyframe(1, 1), Keyframe(2, -1) });
        curve.SmoothTangents(1, test.weight);
        EXPECT_FLOAT_EQ(test.slope, curve.GetKey(1).inSlope) << "weight " << test.weight;
        EXPECT_FLOAT_EQ(test.slope, curve.GetKey(1).outSlope) << "weight " << test.weight;
    }
    // Keys at one time have no secant, at the ends too.
    AnimationCurve close = Curve({ Keyframe(0, 0), Keyframe(0, 3), Keyframe(0.000005f, 1) });
    // Keys 5 microseconds apart count as being at one time. Dividing there would give (1 - 3) /
    // 0.000005, a slope of -400000, where 0 is wanted.
    close.SmoothTangents(0, 0);
    close.SmoothTangents(1, 0);
    close.SmoothTangents(2, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0.0f, close.GetKey(i).outSlope) << i;
    // Fewer than two keys: nothing.
    AnimationCurve single = Curve({ Keyframe(0, 0, 3, 3) });
    single.SmoothTangents(0, 0);
    // The slope of 3 set at the start must survive, since a single key has no neighbour to take a
    // secant from.
    EXPECT_EQ(3.0f, single.GetKey(0).inSlope);
}

TEST(AnimationCurveKeyEdits, MoveKey)
{
    struct Case
    {
        const char* what;
        int index;
        Keyframe key;
        // The key's index after the move, or -1 when the move was refused.
        int result;
        // All key times expected afterwards; for a refused move they are the original ones.
        std::vector<float> times;
    };
    // Indices count the keys after the moved one is taken out: without the key at 1, time 2.5
    // follows 0 and 2 and lands at index 2. Times that nearly meet a neighbour and times that
    // match one exactly end differently: the first keeps the key in place, the second returns -1.
    const Case cases[] = {
        { "into another segment", 1, Keyframe(2.5f, 7), 2, { 0, 2, 2.5f, 3 } },
        { "within 0.00001 of a neighbour keeps its old time", 1, Keyframe(2.000005f, 7), 1, { 0, 1, 2, 3 } },
        { "just beyond the tolerance moves", 1, Keyframe(2.0001f, 7), 2, { 0, 2, 2.0001f, 3 } },
        { "beyond the last key", 1, Keyframe(5, 7), 3, { 0, 2, 3, 5 } },
        { "onto the first key's time goes back", 1, Keyframe(0, 7), -1, { 0, 1, 2, 3 } },
        { "onto the last key's time goes back", 2, Keyframe(3, 7), -1, { 0, 1, 2, 3 } },
        { "an index outside the keys", 4, Keyframe(1.5f, 7), -1, { 0, 1, 2, 3 } },
    };
    for (const Case& test : cases)
    {
        // Values are 10 plus the index, so a value tells which original key is being looked at.
        AnimationCurve curve = Curve({ Keyframe(0, 10), Keyframe(1, 11), Keyframe(2, 12), Keyframe(3, 13) });
        EXPECT_EQ(test.result, curve.MoveKey(test.index, test.key)) << test.what;
        EXPECT_EQ(test.times, Times(curve)) << test.what;
        if (test.result >= 0)
        {
            // Holds for the move that keeps its old time too: the time stays at 1 but the new
            // value 7 is taken.
            EXPECT_EQ(7.0f, curve.GetKey(test.result).value) << test.what;
        }
        else if (test.index < 4)
        {
            EXPECT_EQ(10.0f + test.index, curve.GetKey(test.index).value) << test.what << ": the key is back";
        }
    }
}

TEST(AnimationCurveKeyEdits, FindIndexAndRange)
{
    const AnimationCurve curve = Curve({ Keyframe(0, 0), Keyframe(1, 0), Keyframe(2, 0), Keyframe(4, 0) });
    struct Case
    {
        float time;
        int index;
    };
    // A time equal to an inner key's belongs to the segment ending there, so 1 gives index 0;
    // evaluation puts it in the segment that starts there. Both outer key times, 0 and 4, already
    // count as outside.
    const Case cases[] = { { -1, -1 }, { 0, -1 }, { 0.5f, 0 }, { 1, 0 }, { 1.5f, 1 }, { 3.9f, 2 }, { 4, -1 }, { 9, -1 } };
    for (const Case& test : cases)
        EXPECT_EQ(test.index, curve.FindIndex(test.time)) << test.time;
    // A NaN compares false with everything, so it needs its own check that it does not slip
    // through as an index.
    EXPECT_EQ(-1, curve.FindIndex(std::nanf("")));
    EXPECT_EQ(std::make_pair(0.0f, 4.0f), curve.GetRange());
    // Without keys the range is inverted, its start above its end, which no curve with finite keys
    // in order gives.
    EXPECT_EQ(std::make_pair(kInf, -kInf), AnimationCurve().GetRange());
}

TEST(AnimationCurveKeyEdits, WrapModesMapToTheInternalCodes)
{
    struct Case
    {
        int wrapMode;
        int internal;
        // Differs from the mode that was set where several modes share a code: 0, 1 and 8 all
        // become clamp and read back as 8, and so does the unlisted 3.
        int readBack;
    };
    // 0 default, 1 once, 2 loop, 4 ping-pong, 8 clamp forever.
    const Case cases[] = { { 0, 2, 8 }, { 1, 2, 8 }, { 2, 1, 2 }, { 4, 0, 4 }, { 8, 2, 8 }, { 3, 2, 8 } };
    for (const Case& test : cases)
    {
        AnimationCurve curve;
        curve.SetPreInfinity(test.wrapMode);
        curve.SetPostInfinity(test.wrapMode);
        EXPECT_EQ(test.internal, curve.m_PreInfinity) << test.wrapMode;
        EXPECT_EQ(test.internal, curve.m_PostInfinity) << test.wrapMode;
        EXPECT_EQ(test.readBack, curve.GetPreInfinity()) << test.wrapMode;
        EXPECT_EQ(test.readBack, curve.GetPostInfinity()) << test.wrapMode;
    }
    // A stored code outside 0-2 wraps as a repeat, and says so.
    AnimationCurve stored = Curve({ Keyframe(0, 0, 1, 1), Keyframe(1, 1, 0, 0), Keyframe(2, 0, -1, -1) });
    AnimationCurve repeat = stored;
    // Written to the field directly, because the setter would have mapped 7 to one of the codes 0
    // to 2.
    stored.m_PostInfinity = 7;
    repeat.m_PostInfinity = AnimationCurve::kInternalRepeat;
    EXPECT_EQ(2, stored.GetPostInfinity());
    // Taken before any evaluation, so it is the cache of a curve that has not been used yet.
    const AnimationCurve::Cache cached = stored.m_Cache;
    // Over a length of 2 these wrap to 0.25, 1.5 and 1.75. Mirroring would give 1.75, 0.5 and
    // 1.75, so the first two tell a repeat from a ping-pong.
    for (float t : { 2.25f, 3.5f, 5.75f })
        EXPECT_NEAR(repeat.Evaluate(t), stored.Evaluate(t), 1e-5f) << t;
    EXPECT_TRUE(SameCache(cached, stored.m_Cache)) << "evaluated on the ping-pong path";
}

// ---------------------------------------------------------------- keys taken as given

TEST(AnimationCurveKeysAsGiven, KeysAtOneTimeWrapAsClamp)
{
    // Goes past 2 on purpose, so codes without a name also meet a range of length 0, where folding
    // would divide by zero.
    for (int code = 0; code <= 7; ++code)
    {
        AnimationCurve curve = Curve({ Keyframe(1, 2, 1, 1), Keyframe(1, 5, 1, 1), Keyframe(1, 3, 1, 1) });
        curve.m_PreInfinity = curve.m_PostInfinity = code;
        // Before the shared time the first key's value counts, from that time on the last key's.
        // The middle key's 5 appears in neither.
        EXPECT_EQ(2.0f, curve.Evaluate(0.5f)) << code;
        EXPECT_EQ(3.0f, curve.Evaluate(1.0f)) << code;
        EXPECT_EQ(3.0f, curve.Evaluate(4.0f)) << code;
        const float atKeys = curve.EvaluateClamp(1.0f);
        // Which of the three keys answers at their common time is left open; a blend of them would
        // fail.
        EXPECT_TRUE(atKeys == 2.0f || atKeys == 5.0f || atKeys == 3.0f) << code;
        EXPECT_EQ(3.0f, curve.EvaluateClamp(1.5f)) << code;
    }
}

TEST(AnimationCurveKeysAsGiven, UnsortedRepeatedAndNonFiniteKeysStayInsideTheKeys)
{
    const float nan = std::nanf("");
    // In turn: two inner keys swapped, times descending so that the length is negative, three keys
    // at one time, and two layouts with NaN or infinite times, values and slopes.
    const std::vector<std::vector<Keyframe> > layouts = {
        { Keyframe(0, 1, 1, 1), Keyframe(2, 0, 0, 0), Keyframe(1, 3, 2, 2), Keyframe(3, 1, 0, 0) },
        { Keyframe(3, 1, 1, 1), Keyframe(2, 0, 0, 0), Keyframe(1, 3, 2, 2), Keyframe(0, 1, 0, 0) },
        { Keyframe(0, 1, 1, 1), Keyframe(1, 2, 0, 0), Keyframe(1, 3, 2, 2), Keyframe(1, 4, 0, 0), Keyframe(2, 0, 1, 1) },
        { Keyframe(nan, 1, 1, 1), Keyframe(1, 2, nan, 0), Keyframe(kInf, 3, 2, kInf), Keyframe(-kInf, 4, 0, 0) },
        { Keyframe(0, kInf, 1, 1), Keyframe(nan, nan, nan, nan), Keyframe(2, 1, -kInf, 0) },
    };
    const float times[] = { -5, -0.5f, 0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 40, nan, kInf, -kInf };
    for (size_t layout = 0; layout < layouts.size(); ++layout)
        for (int code = 0; code <= 3; ++code)
        {
            AnimationCurve curve;
            // Assign takes the keys in the order given, so the disorder reaches the evaluation
            // unchanged.
            curve.Assign(layouts[layout].data(), layouts[layout].data() + layouts[layout].size());
            curve.m_PreInfinity = curve.m_PostInfinity = code;
            // The second pass starts with whatever the NaN and infinite times at the end of the
            // first one left in the caches.
            for (int pass = 0; pass < 2; ++pass)
                for (float t : times)
                {
                    const float a = curve.Evaluate(t);
                    const float b = curve.EvaluateClamp(t);
                    // Finite keys at finite times give finite values: no length of 0 was divided by.
                    if (layout < 3 && std::isfinite(t))
                    {
                        EXPECT_TRUE(std::isfinite(a)) << "layout " << layout << ", code " << code << ", t " << t;
                        EXPECT_TRUE(std::isfinite(b)) << "layout " << layout << ", code " << code << ", t " << t;
                    }
                }
            // Applies to all five layouts. For those with non-finite keys this and surviving the
            // calls is what is checked, since no value can be expected of them.
            EXPECT_LT(curve.m_Cache.index, int(layouts[layout].size()));
            EXPECT_GE(curve.m_Cache.index, 0);
        }
}

TEST(AnimationCurveKeys, FloatKeysKeepTheScriptLayout)
{
    EXPECT_EQ(0u, offsetof(Keyframe, time));
    EXPECT_EQ(4u, offsetof(Keyframe, value));
    EXPECT_EQ(8u, offsetof(Keyframe, inSlope));
    EXPECT_EQ(12u, offsetof(Keyframe, outSlope));
    // The rotation follows the time at once, without padding for alignment; 4 + 16 + 16 then puts
    // the out-slope at 36.
    EXPECT_EQ(4u, offsetof(AnimationCurveQuat::Keyframe, value));
    EXPECT_EQ(36u, offsetof(AnimationCurveQuat::Keyframe, outSlope));
    const AnimationCurve fresh;
    EXPECT_TRUE(IsInvalidated(fresh.m_Cache));
    EXPECT_TRUE(IsInvalidated(fresh.m_ClampCache));
    // Many tests above set no code and depend on clamp being the default on both sides.
    EXPECT_EQ(2, fresh.m_PreInfinity);
    EXPECT_EQ(2, fresh.m_PostInfinity);
}

// ---------------------------------------------------------------- serialized form

namespace
{
// The curve is wrapped in a Base node because the dump lists a root's children; Base itself does
// not show in the text. In these three helpers Curve is the type parameter and hides the function
// of that name.
template<class Curve>
std::string CurveTreeDump(Curve& curve)
{
    TypeTree root;
    TypeTreeBuilder builder(root, 0);
    builder.BeginNode("Base", "Holder", nullptr, 0);
    builder.Transfer(curve, "curve");
    builder.EndNode();
    return DumpTypeTreeChildren(root);
}

template<class Curve>
std::vector<uint8_t> WriteCurve(Curve& curve)
{
    std::vector<uint8_t> bytes;
    MemoryCacher cache(bytes);
    BinaryStreamWriter writer(0);
    writer.Init(cache);
    writer.Transfer(curve, "curve");
    // Has to come before the bytes are returned: they are collected through the cacher, and this
    // call ends the writing.
    writer.CompleteWriting();
    return bytes;
}

// Takes the bytes by value, because the cacher is built on a modifiable vector and the callers'
// copies are const. The result is compared with the number of bytes to show that all were
// consumed.
template<class Curve>
uint64_t ReadCurve(Curve& curve, std::vector<uint8_t> bytes)
{
    MemoryCacher cache(bytes);
    BinaryStreamReader reader(0);
    reader.Init(cache, 0, bytes.size());
    reader.Transfer(curve, "curve");
    return reader.End();
}

// Holds the lines all three kinds share. The caller supplies the data node and its children,
// already indented and each ending in a newline, since the text is joined as it is.
std::string KeyTree(const char* valueNodes)
{
    return std::string("curve AnimationCurve -1 0x0 v2\n"
                       "  m_Curve vector -1 0x1\n"
                       "    Array Array -1 0x1\n"
                       "      size SInt32 4 0x1\n") +
           valueNodes +
           "  m_PreInfinity int 4 0x1\n"
           "  m_PostInfinity int 4 0x1\n";
}
} // namespace

TEST(AnimationCurveSerialization, OneLayoutForEveryKeyKind)
{
    AnimationCurve floats = Curve({ Keyframe(0.5f, 2, 0, kInf) });
    // Makes the two codes differ, 0 before and 2 after, so swapping them in the stream would be
    // noticed.
    floats.m_PreInfinity = 0;
    EXPECT_EQ(KeyTree("      data Keyframe 16 0x1\n"
                      "        time float 4 0x1\n"
                      "        value float 4 0x1\n"
                      "        inSlope float 4 0x1\n"
                      "        outSlope float 4 0x1\n"),
              CurveTreeDump(floats));
    AnimationCurveVec3 vectors;
    vectors.PushKey(AnimationCurveVec3::Keyframe(1, Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9)));
    // The component lines are the same for value and both slopes, and the rotation reuses them
    // with a w line added.
    const std::string vectorNodes = "          x float 4 0x2001\n          y float 4 0x2001\n          z float 4 0x2001\n";
    EXPECT_EQ(KeyTree(("      data Keyframe 40 0x1\n"
                       "        time float 4 0x1\n"
                       "        value Vector3f 12 0x2001\n" + vectorNodes +
                       "        inSlope Vector3f 12 0x2001\n" + vectorNodes +
                       "        outSlope Vector3f 12 0x2001\n" + vectorNodes).c_str()),
              CurveTreeDump(vectors));
    AnimationCurveQuat rotations;
    rotations.PushKey(AnimationCurveQuat::Keyframe(2, Quaternionf(0, 0, 0, 1), Quaternionf(1, 2, 3, 4), Quaternionf(5, 6, 7, 8)));
    rotations.PushKey(AnimationCurveQuat::Keyframe(3, Quaternionf(0, 1, 0, 0), Quaternionf(), Quaternionf()));
    const std::string quatNodes = vectorNodes + "          w float 4 0x2001\n";
    // A key takes 4 + 3 * 16 = 52 bytes, against 4 + 3 * 12 = 40 for a vector and 16 for a float.
    EXPECT_EQ(KeyTree(("      data Keyframe 52 0x1\n"
                       "        time float 4 0x1\n"
                       "        value Quaternionf 16 0x2001\n" + quatNodes +
                       "        inSlope Quaternionf 16 0x2001\n" + quatNodes +
                       "        outSlope Quaternionf 16 0x2001\n" + quatNodes).c_str()),
              CurveTreeDump(rotations));

    // A count, the keys as they lie in memory, the two codes; nothing else.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t keyBytes;
    };
    const Case cases[] = { { "float", WriteCurve(floats), 16 }, { "vector", WriteCurve(vectors), 40 },
                           { "rotation", WriteCurve(rotations), 2 * 52 } };
    for (const Case& test : cases)
    {
        // Four bytes of count, the keys, and two codes of four bytes each. Any stored cache or
        // padding would make the sizes differ.
        ASSERT_EQ(4 + test.keyBytes + 8, test.bytes.size()) << test.what;
        EXPECT_EQ(test.keyBytes == 104 ? 2u : 1u, ReadWord(test.bytes, 0)) << test.what;
    }
    // The one float key ends at 4 + 16 = 20, so the code for before the keys is at 20 and the one
    // for after them at 24.
    EXPECT_EQ(0u, ReadWord(cases[0].bytes, 20));
    EXPECT_EQ(2u, ReadWord(cases[0].bytes, 24));
    EXPECT_EQ(0, std::memcmp(cases[2].bytes.data() + 4, rotations.m_Curve.data(), 104));

    // Read back: keys as given, caches dropped.
    AnimationCurveQuat read;
    read.EvaluateClamp(0.5f);
    EXPECT_EQ(cases[2].bytes.size(), ReadCurve(read, cases[2].bytes));
    // Stops the test here if the count is wrong, because the next check reads key 1.
    ASSERT_EQ(2, read.GetKeyCount());
    EXPECT_EQ(rotations.GetKey(1), read.GetKey(1));
    EXPECT_TRUE(IsInvalidated(read.m_ClampCache));
    AnimationCurve readFloats;
    ReadCurve(readFloats, cases[0].bytes);
    // The step marker has to survive the round trip exactly, or a stepped segment would come back
    // smooth.
    EXPECT_EQ(kInf, readFloats.GetKey(0).outSlope);
    // A new curve has code 2 here, so the 0 can only have come from the stream.
    EXPECT_EQ(AnimationCurve::kInternalPingPong, readFloats.m_PreInfinity);
}

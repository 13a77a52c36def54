/*
 * Builds, cuts and smooths curves key by key, on top of the key operations of the curve class.
 * Float curves are merged one component at a time into a vector or rotation curve, which gains
 * interpolated keys wherever the float curve has a key it lacks. Cutting maps key times to frames,
 * finds the keys inside the range, interpolates missing ends and replaces the keys in one step.
 * The slope functions read neighbouring times and values, so they have to run after those are
 * final.
 */
#include "Runtime/Animation/AnimationCurveUtility.h"

#include <climits>
#include <cmath>

namespace
{
// Keys within this time of each other are one key when curves are merged.
const float kMergeTolerance = 2e-6f;
// Secants over shorter time differences count as 0.
const float kSecantTolerance = 0.00001f;
// How far outside its segment InterpolateKey still interpolates, as a
// fraction of the segment.
const float kSegmentTolerance = 0.00001f;
// Segments shorter than this get the fixed slope instead of a division.
const float kShortestSlopeSegment = 1.7453293e-7f;
const float kShortSegmentSlope = 5729578.0f;

template<class T> float& At(T& value, int c) { return CurveValueTraits<T>::At(value, c); }
template<class T> float At(const T& value, int c) { return CurveValueTraits<T>::At(value, c); }

// The key's own slopes are dropped; both become 0.
template<class T>
KeyframeTpl<T> HeldKey(const KeyframeTpl<T>& key, float t)
{
    return KeyframeTpl<T>(t, key.value);
}

// The index i of the segment i .. i + 1 that holds t, from the hint on;
// times outside the keys fall into the first or last segment. Needs two keys.
template<class Key>
int SegmentOf(const Key* keys, int count, float t, int hint)
{
    int i = std::min(std::max(hint, 0), count - 2);
    while (i + 1 < count - 1 && keys[i + 1].time <= t)
        ++i;
    while (i > 0 && keys[i].time > t)
        --i;
    return i;
}

// (v_to - v_from) / (t_to - t_from) per component, 0 over a time difference
// too short to divide by.
template<class T>
T Secant(const T& from, const T& to, float dt)
{
    T result = T();
    if (std::fabs(dt) <= kSecantTolerance)
        return result;
    for (int c = 0; c < CurveValueTraits<T>::kComponents; ++c)
        At(result, c) = (At(to, c) - At(from, c)) / dt;
    return result;
}

template<class T>
T Blend(const T& in, const T& out, float bias)
{
    T result = T();
    for (int c = 0; c < CurveValueTraits<T>::kComponents; ++c)
        At(result, c) = At(in, c) * (1.0f + bias) * 0.5f + At(out, c) * (1.0f - bias) * 0.5f;
    return result;
}

// GetKey hands out the key without touching the caches, so they are invalidated here for the slope
// functions that end in this call.
template<class T>
void SetBothSlopes(AnimationCurveTpl<T>& curve, int index, const T& slope)
{
    KeyframeTpl<T>& key = curve.GetKey(index);
    key.inSlope = slope;
    key.outSlope = slope;
    curve.InvalidateCache();
}
} // namespace

int FrameOfTime(float time, float sampleRate)
{
    // Rounds to the nearest frame, halves upward: at 30 frames per second 0.25 s is 7.5 and gives
    // 8, while -0.25 s gives -7.
    const float frame = std::floor(sampleRate * time + 0.5f);
    if (!(frame == frame))
        return 0;
    if (frame <= float(INT_MIN))
        return INT_MIN;
    // INT_MAX rounds up to 2^31 as a float, hence >=. Converting a float beyond the int range is
    // undefined, so both limits are handled before the cast.
    if (frame >= float(INT_MAX))
        return INT_MAX;
    return static_cast<int>(frame);
}

template<class T>
KeyframeTpl<T> InterpolateKey(const KeyframeTpl<T>& k0, const KeyframeTpl<T>& k1, float t)
{
    const float dt = k1.time - k0.time;
    // Two keys at one time have no segment between them.
    if (dt == 0.0f)
        return HeldKey(k0, t);
    // The tolerance lets a time that rounding pushed just past a key still be interpolated;
    // further out the nearer key is held with slopes 0.
    const float s = (t - k0.time) / dt;
    if (s < -kSegmentTolerance)
        return HeldKey(k0, t);
    if (s > 1.0f + kSegmentTolerance)
        return HeldKey(k1, t);

    // Gathered over the components before the main loop, because a step in the last one must also
    // hold the first.
    const float inf = std::numeric_limits<float>::infinity();
    const int components = CurveValueTraits<T>::kComponents;
    bool anyStepped = false;
    for (int c = 0; c < components; ++c)
        anyStepped = anyStepped || At(k0.outSlope, c) == inf || At(k1.inSlope, c) == inf;

    const float s2 = s * s, s3 = s2 * s;
    KeyframeTpl<T> key;
    key.time = t;
    for (int c = 0; c < components; ++c)
    {
        const float p = At(k0.value, c), q = At(k1.value, c);
        const float m0 = At(k0.outSlope, c), m1 = At(k1.inSlope, c);
        float value, slope;
        if (m0 == inf || m1 == inf)
        {
            // The infinite slope goes to both sides of the new key, so both halves of a split
            // segment stay stepped.
            value = p;
            slope = inf;
        }
        else
        {
            // The slope is the derivative by s, divided by dt to be per second. From 0 to 4 over 2
            // s with zero slopes, s = 0.5 gives value 2 and slope 4 * 1.5 / 2 = 3. Using that
            // slope on both sides lets a key inserted here keep the curve's shape.
            value = p * (2 * s3 - 3 * s2 + 1) + dt * m0 * (s3 - 2 * s2 + s) + dt * m1 * (s3 - s2) + q * (3 * s2 - 2 * s3);
            if (dt > kShortestSlopeSegment)
                slope = (p * (6 * s2 - 6 * s) + dt * m0 * (3 * s2 - 4 * s + 1) + dt * m1 * (3 * s2 - 2 * s) +
                         q * (6 * s - 6 * s2)) /
                        dt;
            else
                slope = kShortSegmentSlope;
        }
        // A rotation holds all of its components when any steps.
        if (components == 4 && anyStepped)
            value = p;
        At(key.value, c) = value;
        At(key.inSlope, c) = slope;
        At(key.outSlope, c) = slope;
    }
    return key;
}

template<class T>
KeyframeTpl<T> InterpolateKeyAtTime(const AnimationCurveTpl<T>& curve, float t)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return KeyframeTpl<T>(t, T());
    if (n == 1)
        return HeldKey(curve.GetKey(0), t);
    // FindIndex gives -1 at and beyond the end keys. The first or last segment is then used, and
    // InterpolateKey decides between interpolating and holding.
    int i = curve.FindIndex(t);
    if (i < 0)
        i = t <= curve.GetKey(0).time || t != t ? 0 : n - 2;
    return InterpolateKey(curve.GetKey(i), curve.GetKey(i + 1), t);
}

namespace
{
// The first key whose time is >= the frame's time, then the frame test on it
// and on the key before it.
template<class T, class FrameTest>
int FindKeyNearFrame(const AnimationCurveTpl<T>& curve, int frame, float sampleRate, FrameTest passes)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return -1;
    const float time = float(frame) / sampleRate;
    const KeyframeTpl<T>* keys = curve.m_Curve.data();
    const int p = static_cast<int>(
        std::lower_bound(keys, keys + n, time, [](const KeyframeTpl<T>& key, float t) { return key.time < t; }) - keys);
    if (p == n)
        return passes(FrameOfTime(keys[n - 1].time, sampleRate)) ? n - 1 : -1;
    // At 30 frames per second, take keys at 0.33 s and 0.4 s and ask for a key at or before frame
    // 10. The search stops at 0.4 s, which is frame 12 and fails; the key before it rounds to
    // frame 10 and is returned.
    if (passes(FrameOfTime(keys[p].time, sampleRate)))
        return p;
    const int before = std::max(p - 1, 0);
    return passes(FrameOfTime(keys[before].time, sampleRate)) ? before : -1;
}
} // namespace

template<class T>
int FindKeyAtOrBeforeFrame(const AnimationCurveTpl<T>& curve, int frame, float sampleRate)
{
    return FindKeyNearFrame(curve, frame, sampleRate, [frame](int keyFrame) { return keyFrame <= frame; });
}

template<class T>
int FindKeyAtOrAfterFrame(const AnimationCurveTpl<T>& curve, int frame, float sampleRate)
{
    return FindKeyNearFrame(curve, frame, sampleRate, [frame](int keyFrame) { return keyFrame >= frame; });
}

template<class T>
void SetCompoundCurveComponent(const AnimationCurve& curve, int component, AnimationCurveTpl<T>& compound)
{
    if (component < 0 || component >= CurveValueTraits<T>::kComponents)
        return;
    typedef KeyframeTpl<T> Key;
    // The wrap modes come from component 0 alone; the other components leave them as they are.
    if (component == 0)
    {
        compound.SetPreInfinity(curve.GetPreInfinity());
        compound.SetPostInfinity(curve.GetPostInfinity());
    }
    const int floatCount = curve.GetKeyCount();

    if (compound.GetKeyCount() == 0)
    {
        for (int i = 0; i < floatCount; ++i)
        {
            const Keyframe& from = curve.GetKey(i);
            Key key(from.time, T());
            At(key.value, component) = from.value;
            At(key.inSlope, component) = from.inSlope;
            At(key.outSlope, component) = from.outSlope;
            compound.PushKey(key);
        }
        compound.InvalidateCache();
        return;
    }

    // A compound key at every key time of the float curve.
    if (compound.GetKeyCount() == 1)
    {
        // A copy, since AddKey can move the array. The one key stands for a constant, so it is
        // repeated at each new time.
        const Key only = compound.GetKey(0);
        for (int i = 0; i < floatCount; ++i)
        {
            Key copy = only;
            copy.time = curve.GetKey(i).time;
            compound.AddKey(copy);
        }
    }
    else
    {
        int segment = 0;
        for (int i = 0; i < floatCount; ++i)
        {
            const float t = curve.GetKey(i).time;
            segment = SegmentOf(compound.m_Curve.data(), compound.GetKeyCount(), t, segment);
            const Key& left = compound.GetKey(segment);
            const Key& right = compound.GetKey(segment + 1);
            if (std::fabs(left.time - t) <= kMergeTolerance || std::fabs(right.time - t) <= kMergeTolerance)
                continue;
            // The new key is complete before AddKey moves the storage that left and right refer
            // to; neither is used afterwards. Keys added earlier are seen by the next SegmentOf
            // call, which reads the array and count afresh.
            compound.AddKey(InterpolateKey(left, right, t));
        }
    }

    // The component of every compound key from the float curve.
    int segment = 0;
    for (int i = 0; i < compound.GetKeyCount(); ++i)
    {
        Key& key = compound.GetKey(i);
        // Stays at value 0 and slopes 0 when the float curve has no keys.
        Keyframe from(key.time, 0.0f);
        if (floatCount >= 2)
        {
            segment = SegmentOf(curve.m_Curve.data(), floatCount, key.time, segment);
            const Keyframe& left = curve.GetKey(segment);
            const Keyframe& right = curve.GetKey(segment + 1);
            // A matching float key is copied whole, because its slopes in and out may differ,
            // whereas InterpolateKey returns one slope for both sides.
            if (std::fabs(left.time - key.time) <= kMergeTolerance)
                from = left;
            else if (std::fabs(right.time - key.time) <= kMergeTolerance)
                from = right;
            else
                from = InterpolateKey(left, right, key.time);
        }
        else if (floatCount == 1)
        {
            from = Keyframe(key.time, curve.GetKey(0).value);
        }
        At(key.value, component) = from.value;
        At(key.inSlope, component) = from.inSlope;
        At(key.outSlope, component) = from.outSlope;
    }
    compound.InvalidateCache();
}

template<class T>
bool CutCurveToFrames(AnimationCurveTpl<T>& curve, int firstFrame, int lastFrame, float sampleRate)
{
    typedef KeyframeTpl<T> Key;
    const int n = curve.GetKeyCount();
    if (n < 2)
    {
        curve.Assign(nullptr, nullptr);
        return false;
    }
    const int firstKeyFrame = FrameOfTime(curve.GetKey(0).time, sampleRate);
    const int lastKeyFrame = FrameOfTime(curve.GetKey(n - 1).time, sampleRate);
    // Both ends are clamped to the frames the keys cover: keys over frames 0 to 30 and a request
    // for 20 to 40 give 20 to 30. A request wholly outside collapses to one frame and empties the
    // curve.
    const int start = firstFrame < firstKeyFrame ? firstKeyFrame : std::min(firstFrame, lastKeyFrame);
    const int end = lastFrame < firstKeyFrame ? firstKeyFrame : std::min(lastFrame, lastKeyFrame);
    if (start == end)
    {
        curve.Assign(nullptr, nullptr);
        return false;
    }

    const int l = FindKeyAtOrAfterFrame(curve, start, sampleRate);
    const int m = FindKeyAtOrBeforeFrame(curve, end, sampleRate);
    // Over unsorted keys either search may find nothing: the range's ends
    // are then interpolated.
    AnimationCurveTpl<T> cut;
    cut.m_Curve.reserve(static_cast<uint32_t>(std::max(m - l, 0) + 3));
    // Keys at frames 0 and 30 cut to 10 .. 20 give l = 1 and m = 0: the copying loop does not run,
    // and the result is two interpolated keys.
    if (l < 0 || FrameOfTime(curve.GetKey(l).time, sampleRate) != start)
        cut.PushKey(InterpolateKeyAtTime(curve, float(start) / sampleRate));
    if (l >= 0 && m >= 0)
        for (int i = l; i <= m; ++i)
            cut.PushKey(curve.GetKey(i));
    if (m < 0 || FrameOfTime(curve.GetKey(m).time, sampleRate) != end)
        cut.PushKey(InterpolateKeyAtTime(curve, float(end) / sampleRate));

    // The shift uses the requested first frame, not the clamped one. If keys begin at frame 10 and
    // the cut at 5, the first key lands on frame 5 and keeps its delay.
    const float shift = float(firstFrame) / sampleRate;
    for (Key& key : cut.m_Curve)
        key.time -= shift;
    // Up to here the source keys had to stay intact for the interpolation. Assign replaces them
    // and leaves the wrap modes.
    curve.Assign(cut.m_Curve.begin(), cut.m_Curve.end());
    return true;
}

template<class T>
void AddLoopFrame(AnimationCurveTpl<T>& curve, int frameCount, float sampleRate)
{
    if (curve.GetKeyCount() < 2)
        return;
    const KeyframeTpl<T>& first = curve.GetKey(0);
    // Repeats the first value at the loop's end. The slopes passed are provisional: the calls
    // below replace them, once the new key is in and the loop length includes it.
    curve.AddKey(KeyframeTpl<T>(float(frameCount) / sampleRate, first.value, first.outSlope, first.outSlope));
    RecalculateLoopTangent(curve, 0, 0.0f);
    RecalculateLoopTangent(curve, curve.GetKeyCount() - 1, 0.0f);
}

template<class T>
void RecalculateLoopTangent(AnimationCurveTpl<T>& curve, int index, float bias)
{
    const int n = curve.GetKeyCount();
    if (n < 2 || index < 0 || index >= n)
        return;
    const float loopLength = curve.GetKey(n - 1).time - curve.GetKey(0).time;
    // Across the seam the neighbour lies a loop's length away, on the side
    // of the key it is the neighbour of.
    const int previous = index == 0 ? n - 2 : index - 1;
    // The first and last key are the same point of the loop, so the neighbour across the seam is
    // key 1 or n - 2, not the other end.
    const int next = index == n - 1 ? 1 : index + 1;
    const float previousTime = curve.GetKey(previous).time - (index == 0 ? loopLength : 0.0f);
    const float nextTime = curve.GetKey(next).time + (index == n - 1 ? loopLength : 0.0f);
    const KeyframeTpl<T>& key = curve.GetKey(index);
    // Times 0, 1, 3 with values 0, 2, 0 and index 0: the previous key moves to 1 - 3 = -2, so in
    // is -2 / 2 = -1, out is 2, and bias 0 gives 0.5. Index 2 gives the same, which joins the loop
    // smoothly.
    const T in = Secant(curve.GetKey(previous).value, key.value, key.time - previousTime);
    const T out = Secant(key.value, curve.GetKey(next).value, nextTime - key.time);
    SetBothSlopes(curve, index, Blend(in, out, bias));
}

void FixLoopRotationSign(AnimationCurveQuat& curve)
{
    const int n = curve.GetKeyCount();
    if (n < 2)
        return;
    Quaternionf& last = curve.GetKey(n - 1).value;
    // q and -q are the same rotation, but blending components between opposite signs takes the
    // long way round. The flip comes before the slope is calculated, because the slope depends on
    // the sign.
    if (Dot(last, curve.GetKey(n - 2).value) < 0.0f)
        last = -last;
    RecalculateLoopTangent(curve, n - 1, 0.0f);
}

void EnsureRotationContinuity(AnimationCurveQuat& curve)
{
    const int n = curve.GetKeyCount();
    if (n < 2)
        return;
    // Starting from the last key aligns the first with it across the seam. After that each key is
    // compared with its predecessor as already flipped, so a sign change carries on down the
    // curve.
    Quaternionf previous = curve.GetKey(n - 1).value;
    for (int i = 0; i < n; ++i)
    {
        Quaternionf& value = curve.GetKey(i).value;
        if (Dot(previous, value) < 0.0f)
            value = -value;
        previous = value;
    }
    // A second pass, because a key's slope also reads the next key, whose sign has to be settled
    // first.
    for (int i = 0; i < n; ++i)
        RecalculateRotationTangent(curve, i, 0.0f);
    curve.InvalidateCache();
}

void RecalculateRotationTangent(AnimationCurveQuat& curve, int index, float bias)
{
    const int n = curve.GetKeyCount();
    if (n < 2 || index < 0 || index >= n)
        return;
    const AnimationCurveQuat::Keyframe* keys = curve.m_Curve.data();
    // Unlike the loop version, the end keys take the secant of their one neighbour and ignore the
    // bias; nothing is read across the seam.
    Quaternionf slope;
    // Keys at one time have no secant: it counts as 0, at the ends too.
    if (index == 0)
        slope = Secant(keys[0].value, keys[1].value, keys[1].time - keys[0].time);
    else if (index == n - 1)
        slope = Secant(keys[n - 2].value, keys[n - 1].value, keys[n - 1].time - keys[n - 2].time);
    else
        slope = Blend(Secant(keys[index - 1].value, keys[index].value, keys[index].time - keys[index - 1].time),
                      Secant(keys[index].value, keys[index + 1].value, keys[index + 1].time - keys[index].time), bias);
    SetBothSlopes(curve, index, slope);
}

// The templates are defined in this source file, so callers elsewhere can link just the types
// instantiated here. A new value type needs its own line below.
#define ZORVA_CURVE_UTILITIES(T) \
    template KeyframeTpl<T> InterpolateKey(const KeyframeTpl<T>&, const KeyframeTpl<T>&, float); \
    template KeyframeTpl<T> InterpolateKeyAtTime(const AnimationCurveTpl<T>&, float); \
    template int FindKeyAtOrBeforeFrame(const AnimationCurveTpl<T>&, int, float); \
    template int FindKeyAtOrAfterFrame(const AnimationCurveTpl<T>&, int, float); \
    template bool CutCurveToFrames(AnimationCurveTpl<T>&, int, int, float); \
    template void AddLoopFrame(AnimationCurveTpl<T>&, int, float); \
    template void RecalculateLoopTangent(AnimationCurveTpl<T>&, int, float);
ZORVA_CURVE_UTILITIES(float)
ZORVA_CURVE_UTILITIES(Vector3f)
ZORVA_CURVE_UTILITIES(Quaternionf)
#undef ZORVA_CURVE_UTILITIES

template void SetCompoundCurveComponent(const AnimationCurve&, int, AnimationCurveVec3&);
template void SetCompoundCurveComponent(const AnimationCurve&, int, AnimationCurveQuat&);

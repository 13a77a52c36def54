/*
 * Evaluates keyframed curves through cached cubic segments and edits their keys. A time outside
 * the cached segment reaches EvaluateMiss or EvaluateClampMiss, which store a constant segment
 * beyond the keys, or search for the two surrounding keys and turn them into coefficients;
 * ping-pong is computed from the keys without storing anything. A cache hit does not look at the
 * keys, so a change of keys or wrap modes must invalidate the caches before the next evaluation.
 * InsertKey and EraseKey leave that to their callers. Searches and insertions rely on ascending
 * key times.
 */
#include "Runtime/Animation/AnimationCurve.h"

#include <cmath>
#include <cstring>

AnimationCurveSearchCounts gAnimationCurveSearchCounts;

namespace
{
// Keys closer than this count as one time when keys are moved and smoothed.
const float kKeyTimeTolerance = 0.00001f;

// The secant between two keys; 0 over a time difference too short to divide by.
float Secant(const Keyframe& from, const Keyframe& to)
{
    const float dt = to.time - from.time;
    return std::fabs(dt) <= kKeyTimeTolerance ? 0.0f : (to.value - from.value) / dt;
}
} // namespace

// ---------------------------------------------------------------- cache misses

template<class T>
bool AnimationCurveTpl<T>::IsStepped(const T& outSlope, const T& inSlope)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (int c = 0; c < kComponents; ++c)
        if (CurveValueTraits<T>::At(outSlope, c) == inf || CurveValueTraits<T>::At(inSlope, c) == inf)
            return true;
    return false;
}

template<class T>
void AnimationCurveTpl<T>::SetConstantCache(Cache& cache, int index, float start, float end, const T& value)
{
    // The start must be finite for the cubic to reduce to the value; the end may be +inf, since it
    // serves just the hit test. The index remains a hint for the next search.
    cache.index = index;
    cache.time = start;
    cache.timeEnd = end;
    cache.coeff[0] = T();
    cache.coeff[1] = T();
    cache.coeff[2] = T();
    cache.coeff[3] = value;
}

// Tries the keys around the hint first and falls back to a binary search. In both, a time equal to
// a key's picks the segment that starts at that key.
template<class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float curveT, int& lhs, int& rhs) const
{
    const int n = GetKeyCount();
    const Keyframe* keys = m_Curve.data();
    const int hint = cache.index;
    // The hint comes from this curve's keys; one left from before a change
    // of the array that skipped InvalidateCache is not trusted.
    if (hint != -1 && hint < n && hint >= 0)
    {
        if (keys[hint].time < curveT)
        {
            // With hint 4 and a time between keys 5 and 6, j = 1 fails and j = 2 gives the segment
            // 5 to 6. Times further on fall through to the binary search.
            for (int j = 1; j <= 3 && hint + j < n; ++j)
                if (curveT < keys[hint + j].time)
                {
                    lhs = hint + j - 1;
                    rhs = hint + j;
                    ++gAnimationCurveSearchCounts.hinted;
                    return;
                }
        }
        else
        {
            for (int k = hint; k >= hint - 2 && k >= 0; --k)
                if (curveT >= keys[k].time)
                {
                    lhs = k;
                    rhs = std::min(k + 1, n - 1);
                    ++gAnimationCurveSearchCounts.hinted;
                    return;
                }
        }
    }
    // The first key later than the time (upper bound), halving without
    // branches on the key times: random times mispredict nothing. Over
    // unsorted keys this may be the first key: the segment then starts there.
    const Keyframe* base = keys;
    // Key times 0, 1, 2, 3 and a search for 1.5: half 2 keeps base at key 0, half 1 moves it to
    // key 1, upper is 2 and the segment 1 to 2. A NaN fails each comparison, so base ends on the
    // last key and the indices stay in range.
    int length = n;
    while (length > 1)
    {
        const int half = length / 2;
        base = curveT < base[half].time ? base : base + half;
        length -= half;
    }
    const int upper = static_cast<int>(base - keys) + (curveT < base->time ? 0 : 1);
    ++gAnimationCurveSearchCounts.binary;
    // At or after the last key upper is n, and both indices become n - 1; before the first it is
    // 0, and the segment is 0 to 1.
    lhs = std::max(upper - 1, 0);
    rhs = std::min(lhs + 1, n - 1);
}

// Turns two keys into the cubic that EvaluateCache runs. The offset moves the segment from the
// keys' own times to the evaluation axis, so later times in the same repetition hit without being
// wrapped.
template<class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    const Keyframe& l = m_Curve[static_cast<uint32_t>(lhs)];
    const Keyframe& r = m_Curve[static_cast<uint32_t>(rhs)];
    cache.index = lhs;
    cache.time = l.time + timeOffset;
    cache.timeEnd = r.time + timeOffset;

    float dx = r.time - l.time;
    // Short, repeated and out-of-order keys give no division by zero.
    if (!(dx >= 0.0001f))
        dx = 0.0001f;
    const float length2 = dx * dx;
    const float length3 = length2 * dx;
    const float inf = std::numeric_limits<float>::infinity();
    // A rotation steps all four components or none.
    const bool allStepped = kComponents == 4 && IsStepped(l.outSlope, r.inSlope);
    for (int c = 0; c < kComponents; ++c)
    {
        const float m0 = CurveValueTraits<T>::At(l.outSlope, c);
        const float m1 = CurveValueTraits<T>::At(r.inSlope, c);
        const float p0 = CurveValueTraits<T>::At(l.value, c);
        const float dy = CurveValueTraits<T>::At(r.value, c) - p0;
        float c0, c1, c2;
        if (allStepped || m0 == inf || m1 == inf)
        {
            // Holds the left value up to the next key. An infinite slope must not reach the
            // formulas below, which would yield infinities or NaN.
            c0 = 0.0f;
            c1 = 0.0f;
            c2 = 0.0f;
        }
        else
        {
            // Keys 2 s apart with a rise of 4 and zero slopes give c0 = -8 / 8 = -1, c1 = 12 / 4 =
            // 3 and c2 = 0. That adds 2 to the left value at u = 1 and the full 4 at u = 2.
            c0 = (dx * m0 + dx * m1 - 2.0f * dy) / length3;
            c1 = (3.0f * dy - 2.0f * dx * m0 - dx * m1) / length2;
            c2 = m0;
        }
        CurveValueTraits<T>::At(cache.coeff[0], c) = c0;
        CurveValueTraits<T>::At(cache.coeff[1], c) = c1;
        CurveValueTraits<T>::At(cache.coeff[2], c) = c2;
        CurveValueTraits<T>::At(cache.coeff[3], c) = p0;
    }
}

template<class T>
T AnimationCurveTpl<T>::HermiteInterpolate(float curveT, const Keyframe& lhs, const Keyframe& rhs)
{
    const float dx = rhs.time - lhs.time;
    // A segment of no length is its left key; so is a stepped rotation.
    if (dx == 0.0f || (kComponents == 4 && IsStepped(lhs.outSlope, rhs.inSlope)))
        return lhs.value;
    const float s = (curveT - lhs.time) / dx;
    const float s2 = s * s;
    const float s3 = s2 * s;
    // Weights of the two values and two slopes. Slopes are scaled by dx below because s runs from
    // 0 to 1, not in seconds. At s = 0.5 the weights are 0.5, 0.125, 0.5 and -0.125, so equal
    // slopes cancel.
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = 3.0f * s2 - 2.0f * s3;
    const float h11 = s3 - s2;
    const float inf = std::numeric_limits<float>::infinity();
    T result;
    for (int c = 0; c < kComponents; ++c)
    {
        const float m0 = CurveValueTraits<T>::At(lhs.outSlope, c);
        const float m1 = CurveValueTraits<T>::At(rhs.inSlope, c);
        const float p0 = CurveValueTraits<T>::At(lhs.value, c);
        const float p1 = CurveValueTraits<T>::At(rhs.value, c);
        CurveValueTraits<T>::At(result, c) =
            (m0 == inf || m1 == inf) ? p0 : p0 * h00 + dx * m0 * h10 + dx * m1 * h11 + p1 * h01;
    }
    return result;
}

template<class T>
float AnimationCurveTpl<T>::WrapTime(float curveT) const
{
    const float begin = m_Curve[0].time;
    const float end = m_Curve[m_Curve.size() - 1].time;
    int mode;
    if (curveT < begin)
        mode = m_PreInfinity;
    else if (curveT > end)
        mode = m_PostInfinity;
    else
        return curveT;
    const float length = end - begin;
    if (mode == kInternalClamp || !IsWrappableLength(length))
        return curveT < begin ? begin : end;
    // With keys from 0 to 2 s, time 2.5 becomes 1.5 by ping-pong and 0.5 by repeat.
    if (mode == kInternalPingPong)
        return begin + PingPongTime(curveT - begin, length);
    return begin + RepeatTime(curveT - begin, length);
}

template<class T>
T AnimationCurveTpl<T>::EvaluateMiss(float curveT) const
{
    const int n = GetKeyCount();
    if (n < 2)
        return ValueOfFewKeys();
    const float begin = m_Curve[0].time;
    const float end = m_Curve[static_cast<uint32_t>(n - 1)].time;
    float wrapped = curveT;
    float offset = 0.0f;
    // The last key's own time counts as after the keys: under clamp it opens the constant segment,
    // under repeat it wraps to the first key.
    if (curveT >= end || curveT < begin)
    {
        const bool after = curveT >= end;
        const int mode = after ? m_PostInfinity : m_PreInfinity;
        const float length = end - begin;
        if (mode == kInternalClamp || !IsWrappableLength(length))
        {
            // The next 1000 s of earlier times hit the segment before the keys too.
            if (after)
                SetConstantCache(m_Cache, n - 1, end, std::numeric_limits<float>::infinity(), m_Curve[n - 1].value);
            else
                SetConstantCache(m_Cache, 0, SegmentBeforeKeysStart(curveT), begin, m_Curve[0].value);
            // Returned without running the cubic, where an infinite time would multiply zero by
            // infinity and give NaN.
            return m_Cache.coeff[3];
        }
        if (mode != kInternalRepeat)
        {
            // Ping-pong (and unknown codes, wrapped as repeat) is evaluated
            // directly: the cache keeps what it holds.
            const float t = WrapTime(curveT);
            int lhs, rhs;
            FindIndexForSampling(m_Cache, t, lhs, rhs);
            return HermiteInterpolate(t, m_Curve[static_cast<uint32_t>(lhs)], m_Curve[static_cast<uint32_t>(rhs)]);
        }
        // Keys from 0 to 2 s and time 5: wrapped is 1 and offset 4, so a segment from 0 to 2 is
        // cached as 4 to 6, and the original time gives u = 1.
        wrapped = begin + RepeatTime(curveT - begin, length);
        offset = curveT - wrapped;
    }
    int lhs, rhs;
    FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
    CalculateCacheData(m_Cache, lhs, rhs, offset);
    return EvaluateCache(m_Cache, curveT);
}

// Ignores the wrap modes and fills its own cache. Here a time equal to the last key's goes through
// the search, which names that key as both ends; u is 0 and the result is the key's value. The
// range cached for it is empty, so the same time misses again.
template<class T>
T AnimationCurveTpl<T>::EvaluateClampMiss(float curveT) const
{
    const int n = GetKeyCount();
    if (n < 2)
        return ValueOfFewKeys();
    const float begin = m_Curve[0].time;
    const float end = m_Curve[static_cast<uint32_t>(n - 1)].time;
    if (curveT > end)
    {
        SetConstantCache(m_ClampCache, n - 1, end, std::numeric_limits<float>::infinity(), m_Curve[n - 1].value);
        return m_ClampCache.coeff[3];
    }
    if (curveT < begin)
    {
        SetConstantCache(m_ClampCache, 0, SegmentBeforeKeysStart(curveT), begin, m_Curve[0].value);
        return m_ClampCache.coeff[3];
    }
    int lhs, rhs;
    FindIndexForSampling(m_ClampCache, curveT, lhs, rhs);
    CalculateCacheData(m_ClampCache, lhs, rhs, 0.0f);
    return EvaluateCache(m_ClampCache, curveT);
}

// ---------------------------------------------------------------- keys

template<class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    if (m_Curve.empty())
        return std::make_pair(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
    return std::make_pair(m_Curve[0].time, m_Curve[m_Curve.size() - 1].time);
}

template<class T>
int AnimationCurveTpl<T>::FindIndex(float time) const
{
    const int n = GetKeyCount();
    // Also -1 for a NaN time.
    if (n == 0 || !(time > m_Curve[0].time && time < m_Curve[static_cast<uint32_t>(n - 1)].time))
        return -1;
    // Steps back one from the first key at or after the time. For keys 0, 1, 2 and time 1 the
    // result is 0, where the sampling search gives 1. The clamp keeps index + 1 valid over
    // unsorted keys too.
    const Keyframe* keys = m_Curve.data();
    const Keyframe* lower =
        std::lower_bound(keys, keys + n, time, [](const Keyframe& key, float t) { return key.time < t; });
    return std::min(std::max(static_cast<int>(lower - keys) - 1, 0), n - 2);
}

// An index outside 0 .. count is clamped. The key passed in must not be an element of this array,
// because growing and shifting happen before it is read.
template<class T>
void AnimationCurveTpl<T>::InsertKey(int index, const Keyframe& key)
{
    const uint32_t count = m_Curve.size();
    const uint32_t at = static_cast<uint32_t>(std::min(std::max(index, 0), static_cast<int>(count)));
    // Doubling, from 1; keys held in memory the array does not own move out first.
    if (count == m_Curve.capacity() || !m_Curve.OwnsData())
        m_Curve.reserve(std::max(1u, count * 2));
    m_Curve.resize_uninitialized(count + 1);
    Keyframe* keys = m_Curve.data();
    std::memmove(keys + at + 1, keys + at, (count - at) * sizeof(Keyframe));
    keys[at] = key;
}

template<class T>
void AnimationCurveTpl<T>::EraseKey(int index)
{
    const uint32_t count = m_Curve.size();
    if (index < 0 || static_cast<uint32_t>(index) >= count)
        return;
    // Keys in memory the array does not own are moved out first, so that the shift below does not
    // overwrite them there.
    if (!m_Curve.OwnsData())
        m_Curve.reserve(count + 1);
    Keyframe* keys = m_Curve.data();
    std::memmove(keys + index, keys + index + 1, (count - index - 1) * sizeof(Keyframe));
    m_Curve.resize_uninitialized(count - 1);
}

template<class T>
void AnimationCurveTpl<T>::Assign(const Keyframe* first, const Keyframe* last)
{
    m_Curve.Assign(first, last);
    InvalidateCache();
}

// Refuses just an exactly equal time; keys a rounding step apart can both exist. The search needs
// the present keys in time order.
template<class T>
int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    InvalidateCache();
    const Keyframe* keys = m_Curve.data();
    const Keyframe* lower = std::lower_bound(keys, keys + m_Curve.size(), key.time,
                                             [](const Keyframe& k, float t) { return k.time < t; });
    if (lower != keys + m_Curve.size() && lower->time == key.time)
        return -1;
    const int index = static_cast<int>(lower - keys);
    InsertKey(index, key);
    return index;
}

template<class T>
void AnimationCurveTpl<T>::RemoveKey(int index)
{
    InvalidateCache();
    EraseKey(index);
}

template<class T>
int AnimationCurveTpl<T>::InternalOfWrapMode(int wrapMode)
{
    if (wrapMode == kWrapPingPong)
        return kInternalPingPong;
    if (wrapMode == kWrapLoop)
        return kInternalRepeat;
    return kInternalClamp;
}

template<class T>
int AnimationCurveTpl<T>::WrapModeOfInternal(int internal)
{
    // A stored code outside 0-2 is evaluated as a repeat.
    if (internal == kInternalPingPong)
        return kWrapPingPong;
    if (internal == kInternalClamp)
        return kWrapClampForever;
    return kWrapLoop;
}

// The cached segment may lie beyond the keys, where it was built under the old mode, so it has to
// go.
template<class T>
void AnimationCurveTpl<T>::SetPreInfinity(int wrapMode)
{
    m_PreInfinity = InternalOfWrapMode(wrapMode);
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::SetPostInfinity(int wrapMode)
{
    m_PostInfinity = InternalOfWrapMode(wrapMode);
    InvalidateCache();
}

// ---------------------------------------------------------------- float curves

template<>
void AnimationCurveTpl<float>::SmoothTangents(int index, float weight)
{
    const int n = GetKeyCount();
    if (n < 2 || index < 0 || index >= n)
        return;
    InvalidateCache();
    const Keyframe* keys = m_Curve.data();
    // Weight 0 averages the secants: 2 in and 4 out give 3. Weight 0.5 leans to the incoming one:
    // 2 * 0.75 + 4 * 0.25 = 2.5. The end keys have one secant and ignore the weight.
    float slope;
    // Keys at one time have no secant: each counts as 0, the end keys' too.
    if (index == 0)
        slope = Secant(keys[0], keys[1]);
    else if (index == n - 1)
        slope = Secant(keys[n - 2], keys[n - 1]);
    else
        slope = Secant(keys[index - 1], keys[index]) * (1.0f + weight) * 0.5f +
                Secant(keys[index], keys[index + 1]) * (1.0f - weight) * 0.5f;
    Keyframe& key = m_Curve[static_cast<uint32_t>(index)];
    key.inSlope = slope;
    key.outSlope = slope;
}

// The key goes in first so that its neighbours' secants see it. Secants read times and values, not
// slopes, so the three smoothing calls do not affect one another.
template<>
int AnimationCurveTpl<float>::AddKeySmoothed(float time, const float& value)
{
    const int index = AddKey(Keyframe(time, value));
    if (index == -1)
        return -1;
    if (index > 0)
        SmoothTangents(index - 1, 0.0f);
    SmoothTangents(index, 0.0f);
    if (index + 1 < GetKeyCount())
        SmoothTangents(index + 1, 0.0f);
    return index;
}

template<>
int AnimationCurveTpl<float>::MoveKey(int index, const Keyframe& key)
{
    if (index < 0 || index >= GetKeyCount())
        return -1;
    const Keyframe removed = m_Curve[static_cast<uint32_t>(index)];
    RemoveKey(index);

    Keyframe moved = key;
    const int n = GetKeyCount();
    // Searched after the removal, so that the key cannot collide with itself. A time at or beyond
    // the remaining ends gives -1 and skips the tolerance test.
    const int b = FindIndex(moved.time);
    if (b >= 0)
    {
        // With keys at 0, 1 and 2, moving the middle one to 1.999995 comes within the tolerance of
        // the last: it stays at time 1 but takes the new value and slopes.
        auto near = [&](int i) { return std::fabs(m_Curve[static_cast<uint32_t>(i)].time - moved.time) <= kKeyTimeTolerance; };
        const bool collides = (b > 0 && near(std::min(b - 1, n - 1))) || near(std::min(b, n - 1)) ||
                              (b + 1 < n && near(std::min(b + 1, n - 1))) || near(n - 1);
        if (collides)
            moved.time = removed.time;
    }
    const int result = AddKey(moved);
    // Onto the time of a key that stays (the first or the last): the moved
    // key goes back where it was rather than being lost.
    if (result == -1)
        InsertKey(index, removed);
    return result;
}

// The vector and rotation curves get no AddKeySmoothed, MoveKey or SmoothTangents: an explicit
// instantiation covers just the members that have a definition, and these have one for float
// alone.
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;

#pragma once
// Keyframed curves: keys in time order, each with a value and the slopes
// into and out of it, evaluated as cubic Hermite segments. One design over
// three value types: float keys (clips' float properties, audio distance
// curves, script curves and script fields), Vector3f keys (position and
// scale curves of clips) and Quaternionf keys (rotation curves of clips).
//
// Each curve keeps two one-segment caches of cubic coefficients: one for
// Evaluate, one for EvaluateClamp, so that sampling and script evaluation of
// the same curve do not evict each other. Keys from files and scripts are
// taken as given (no sorting, no duplicate check): evaluation stays inside
// the key array and divides by no length that can be 0 whatever they hold.
// Main thread only: evaluation writes the caches.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/GrowableArray.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/FieldFamilyTransfers.h"

// The number of floats of a curve value and access to each.
template<class T> struct CurveValueTraits;
template<> struct CurveValueTraits<float>
{
    enum { kComponents = 1 };
    static float& At(float& v, int) { return v; }
    static float At(const float& v, int) { return v; }
};
template<> struct CurveValueTraits<Vector3f>
{
    enum { kComponents = 3 };
    static float& At(Vector3f& v, int i) { return v[i]; }
    static float At(const Vector3f& v, int i) { return v[i]; }
};
template<> struct CurveValueTraits<Quaternionf>
{
    enum { kComponents = 4 };
    static float& At(Quaternionf& v, int i) { return v[i]; }
    static float At(const Quaternionf& v, int i) { return v[i]; }
};

// Time, value and the slopes into and out of the key (value units per
// second). An infinite slope (+inf only) marks a stepped segment. The float
// key is also the managed Keyframe's layout.
template<class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl() : time(0.0f), value(), inSlope(), outSlope() {}
    // Both slopes 0.
    KeyframeTpl(float t, const T& v) : time(t), value(v), inSlope(), outSlope() {}
    KeyframeTpl(float t, const T& v, const T& in, const T& out) : time(t), value(v), inSlope(in), outSlope(out) {}

    bool operator==(const KeyframeTpl& o) const
    {
        return time == o.time && value == o.value && inSlope == o.inSlope && outSlope == o.outSlope;
    }

    static const char* GetTypeString() { return "Keyframe"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { TransferKeyframe(*this, transfer); }
};

typedef KeyframeTpl<float> Keyframe;

template<class T> struct IsPlainSerializedRecord<KeyframeTpl<T> > : std::true_type {};
static_assert(sizeof(KeyframeTpl<float>) == 16 && sizeof(KeyframeTpl<Vector3f>) == 40 &&
                  sizeof(KeyframeTpl<Quaternionf>) == 52,
              "keys are their stream bytes: arrays of them are read in one piece");
static_assert(std::is_trivially_copyable<Keyframe>::value, "keys are copied as bytes");

// One cached segment: the value at x inside [time, timeEnd) is
// ((coeff[0] u + coeff[1]) u + coeff[2]) u + coeff[3], u = x - time. The
// times lie on the evaluation axis (for a repeating curve they carry the
// offset of the current repetition).
template<class T>
struct AnimationCurveCache
{
    int index;
    float time;
    float timeEnd;
    T coeff[4];

    AnimationCurveCache() : index(0), time(std::numeric_limits<float>::infinity()), timeEnd(0.0f), coeff() {}
    void Invalidate()
    {
        index = 0;
        time = std::numeric_limits<float>::infinity();
    }
};

// How often evaluation had to look for a segment (every cache miss that
// reaches the keys), for the tests and benchmarks that measure the caches.
struct AnimationCurveSearchCounts
{
    uint64_t hinted = 0;  // found within three keys of the cached one
    uint64_t binary = 0;  // found by binary search
};
extern AnimationCurveSearchCounts gAnimationCurveSearchCounts;

// Below this length a curve's keys count as lying at one time: repeat and
// ping-pong then hold the end keys as clamp does.
const float kAnimationCurveMinWrapLength = 1e-6f;

template<class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Keyframe;
    typedef AnimationCurveCache<T> Cache;

    // The internal wrap codes, as stored in files.
    enum InternalWrapMode
    {
        kInternalPingPong = 0,
        kInternalRepeat = 1,
        kInternalClamp = 2,
    };
    // The script-visible WrapMode numbers the setters and getters speak.
    enum WrapMode
    {
        kWrapDefault = 0,
        kWrapOnce = 1,
        kWrapLoop = 2,
        kWrapPingPong = 4,
        kWrapClampForever = 8,
    };

    mutable Cache m_Cache;
    mutable Cache m_ClampCache;
    GrowableArray<Keyframe> m_Curve;
    int32_t m_PreInfinity = kInternalClamp;
    int32_t m_PostInfinity = kInternalClamp;

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const Keyframe& GetKey(int index) const { return m_Curve[static_cast<uint32_t>(index)]; }
    // Edits of the key itself leave the caches to the caller (InvalidateCache).
    Keyframe& GetKey(int index) { return m_Curve[static_cast<uint32_t>(index)]; }

    // Wrap-aware value. Float curves are evaluated this way; the vector and
    // rotation curves of clips only clamped.
    T Evaluate(float curveT) const;
    // The value with the end keys held outside them; every kind. Sampling
    // calls it on curves of at least two keys (fewer give 0 or the one key).
    T EvaluateClamp(float curveT) const;

    // (first key time, last key time); (+inf, -inf) without keys.
    std::pair<float, float> GetRange() const;
    // -1 when time <= the first key's time or >= the last's, else the index
    // of the last key before it, within 0 .. count - 2.
    int FindIndex(float time) const;

    // Inserts in time order and returns the index; -1, with nothing
    // inserted, when a key of exactly that time exists.
    int AddKey(const Keyframe& key);
    // Float curves: a key of slopes 0, then it and its neighbours smoothed.
    int AddKeySmoothed(float time, const T& value);
    void RemoveKey(int index);
    // Float curves: replaces the key, keeping keys 0.00001 s apart; -1,
    // with the curve as it was, when the key cannot go in.
    int MoveKey(int index, const Keyframe& key);
    // Float curves: both slopes of the key from its neighbours' secants,
    // weight -1 the outgoing one only, 1 the incoming one only.
    void SmoothTangents(int index, float weight);
    // Replaces every key (taken as given).
    void Assign(const Keyframe* first, const Keyframe* last);
    // Inserts without the duplicate test; the array grows by doubling.
    void InsertKey(int index, const Keyframe& key);
    void PushKey(const Keyframe& key) { InsertKey(GetKeyCount(), key); }

    // WrapMode numbers in and out: 4 ping-pong, 2 loop, anything else clamp
    // (read back as 8).
    void SetPreInfinity(int wrapMode);
    void SetPostInfinity(int wrapMode);
    int GetPreInfinity() const { return WrapModeOfInternal(m_PreInfinity); }
    int GetPostInfinity() const { return WrapModeOfInternal(m_PostInfinity); }
    static int InternalOfWrapMode(int wrapMode);
    static int WrapModeOfInternal(int internal);

    void InvalidateCache()
    {
        m_Cache.Invalidate();
        m_ClampCache.Invalidate();
    }

    static const char* GetTypeString() { return "AnimationCurve"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { TransferAnimationCurve(*this, transfer); }

private:
    enum { kComponents = CurveValueTraits<T>::kComponents };

    // The cubic of a cached segment.
    static T EvaluateCache(const Cache& cache, float curveT)
    {
        const float u = curveT - cache.time;
        return ((cache.coeff[0] * u + cache.coeff[1]) * u + cache.coeff[2]) * u + cache.coeff[3];
    }
    __attribute__((cold)) T EvaluateMiss(float curveT) const;
    // 0 without keys, the one key's value (its slopes unused) with one.
    T ValueOfFewKeys() const { return m_Curve.empty() ? T() : m_Curve[0].value; }
    // Keys that span less (or no finite length) are held as by clamp.
    static bool IsWrappableLength(float length)
    {
        return length >= kAnimationCurveMinWrapLength && length <= std::numeric_limits<float>::max();
    }
    __attribute__((cold)) T EvaluateClampMiss(float curveT) const;
    // The time inside the key range a wrap of x reaches.
    float WrapTime(float curveT) const;
    // The segment (lhs, rhs) holding the time; the cache's index is the hint.
    void FindIndexForSampling(const Cache& cache, float curveT, int& lhs, int& rhs) const;
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;
    static void SetConstantCache(Cache& cache, int index, float start, float end, const T& value);
    // The constant segment before the keys covers the next 1000 s of earlier
    // times; it starts at a finite time, so that its cubic never multiplies
    // an infinite u by its zero coefficients.
    static float SegmentBeforeKeysStart(float curveT)
    {
        return std::max(curveT - 1000.0f, -std::numeric_limits<float>::max());
    }
    // The Hermite value of a segment at a time, computed from its two keys.
    static T HermiteInterpolate(float curveT, const Keyframe& lhs, const Keyframe& rhs);
    static bool IsStepped(const T& outSlope, const T& inSlope);
    void EraseKey(int index);
};

// The key edits scripts reach exist for float curves only.
template<> int AnimationCurveTpl<float>::AddKeySmoothed(float time, const float& value);
template<> int AnimationCurveTpl<float>::MoveKey(int index, const Keyframe& key);
template<> void AnimationCurveTpl<float>::SmoothTangents(int index, float weight);

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

// Curves hold no references: the remapping pass need not walk their keys.
template<class T> struct SerializeTraits<AnimationCurveTpl<T> > : ValueSerializeTraits<AnimationCurveTpl<T>, 1, 0, false> {};

// Repeat(t, length) = t - floor(t / length) length; PingPong(t, length) =
// length - |Repeat(t, 2 length) - length|. The length must not be 0.
inline float RepeatTime(float t, float length)
{
    return t - std::floor(t / length) * length;
}
inline float PingPongTime(float t, float length)
{
    return length - std::fabs(RepeatTime(t, 2.0f * length) - length);
}

// ---------------------------------------------------------------- evaluation

// The cache hit is the whole of most evaluations: it is inlined into the
// caller's loop, the miss is a call.
template<class T>
__attribute__((always_inline)) inline T AnimationCurveTpl<T>::Evaluate(float curveT) const
{
    if (__builtin_expect(m_Cache.time <= curveT && curveT < m_Cache.timeEnd, 1))
        return EvaluateCache(m_Cache, curveT);
    return EvaluateMiss(curveT);
}

template<class T>
__attribute__((always_inline)) inline T AnimationCurveTpl<T>::EvaluateClamp(float curveT) const
{
    if (__builtin_expect(m_ClampCache.time <= curveT && curveT < m_ClampCache.timeEnd, 1))
        return EvaluateCache(m_ClampCache, curveT);
    return EvaluateClampMiss(curveT);
}


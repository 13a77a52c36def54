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
    const Keyframe* keys = m_Curve.data();
    const Keyframe* lower =
        std::lower_bound(keys, keys + n, time, [](const Keyframe& key, float t) { return key.time < t; });
    return std::min(std::max(static_cast<int>(lower - keys) - 1, 0), n - 2);
}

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
    const int b = FindIndex(moved.time);
    if (b >= 0)
    {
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

template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;

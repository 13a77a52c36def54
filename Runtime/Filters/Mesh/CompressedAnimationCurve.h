#pragma once
// A rotation curve of an animation clip stored compressed: key times as
// steps of hundredths of a second, key values as packed quaternions, the
// slopes as 6-bit quantised floats. The curve is any type with the
// serialization layer's rotation keys (m_Curve of keys with time, value,
// inSlope and outSlope, the values and slopes Quaternionf), m_PreInfinity,
// m_PostInfinity and InvalidateCache().
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/PackedBitVector.h"

// Key times as unsigned steps of 0.01 s from min(0, earliest time), each the
// difference to the previous key's.
void PackKeyTimes(const float* times, uint32_t count, PackedBitVectorInt& packed);
// The running sums of the steps, times 0.01; false, with nothing written,
// for an unreadable record.
bool UnpackKeyTimes(const PackedBitVectorInt& packed, float* times);

struct CompressedAnimationCurve
{
    std::string m_Path;
    PackedBitVectorInt m_Times;
    PackedBitVectorQuat m_Values;
    PackedBitVectorFloat m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { TransferCompressedAnimationCurve(*this, transfer); }

    // The clip's calls on one of its rotation curve records (a path and a
    // rotation curve): the record filled from it, and it rebuilt from the
    // record (false, with the record left as it was, for a record refused).
    template<class RotationCurveRecord> void CompressQuaternionCurve(const RotationCurveRecord& record)
    {
        Pack(record.curve, record.path);
    }
    template<class RotationCurveRecord> bool DecompressQuaternionCurve(RotationCurveRecord& record) const
    {
        return Unpack(record.curve, record.path);
    }

    // Fills this fresh record from the curve and the path it animates.
    template<class RotationCurve> void Pack(const RotationCurve& curve, const std::string& path);
    // The curve's keys, wrap modes and the path from the record. A record
    // whose times, values and slopes do not fit together is refused with
    // an error and the curve left as it was.
    template<class RotationCurve> bool Unpack(RotationCurve& curve, std::string& path) const;

private:
    // Whether the counts and bytes fit: as many times as values, 4 or 8
    // slope items a value.
    bool IsUnpackable() const;
};

// Slopes the quantisation cannot hold (the +inf of a stepped key, NaN) take
// no part in the range: infinities become its nearer end, NaN its start,
// and with no finite slope at all every slope is 0. So decoding gives
// finite slopes only.
void ReplaceNonFiniteSlopes(float* slopes, size_t count);

// Slopes stored a key: in-slopes only when every out-slope equals its in-slope.
enum
{
    kSlopeBits = 6,
};

template<class RotationCurve>
void CompressedAnimationCurve::Pack(const RotationCurve& curve, const std::string& path)
{
    const uint32_t count = (uint32_t)curve.m_Curve.size();
    std::vector<float> times(count);
    std::vector<Quaternionf> values(count);
    std::vector<float> slopes(size_t(count) * 8);
    bool sameSlopes = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto& key = curve.m_Curve[i];
        times[i] = key.time;
        values[i] = key.value;
        const float in[4] = { key.inSlope.x, key.inSlope.y, key.inSlope.z, key.inSlope.w };
        const float out[4] = { key.outSlope.x, key.outSlope.y, key.outSlope.z, key.outSlope.w };
        for (int c = 0; c < 4; ++c)
        {
            slopes[size_t(i) * 4 + c] = in[c];
            slopes[(size_t(count) + i) * 4 + c] = out[c];
            sameSlopes = sameSlopes && in[c] == out[c];
        }
    }
    PackKeyTimes(times.data(), count, m_Times);
    m_Values.Pack(values.data(), count);
    const uint32_t slopeCount = sameSlopes ? count * 4 : count * 8;
    ReplaceNonFiniteSlopes(slopes.data(), slopeCount);
    m_Slopes.Pack(slopes.data(), slopeCount, kSlopeBits, false);
    m_PreInfinity = curve.m_PreInfinity;
    m_PostInfinity = curve.m_PostInfinity;
    m_Path = path;
}

// Room for the decoded times, values and slopes of one curve, kept per
// thread from one curve to the next (clips are read on the loading thread
// too), so that decoding a clip allocates only its keys.
struct CompressedCurveScratch
{
    std::vector<float> times;
    std::vector<Quaternionf> values;
    std::vector<float> slopes;
};
CompressedCurveScratch& GetCompressedCurveScratch(uint32_t keyCount);

template<class RotationCurve>
bool CompressedAnimationCurve::Unpack(RotationCurve& curve, std::string& path) const
{
    if (!IsUnpackable())
        return false;
    const uint32_t count = m_Values.m_NumItems;
    CompressedCurveScratch& scratch = GetCompressedCurveScratch(count);
    std::vector<float>& times = scratch.times;
    std::vector<Quaternionf>& values = scratch.values;
    std::vector<float>& slopes = scratch.slopes;
    UnpackKeyTimes(m_Times, times.data());
    m_Values.Unpack(values.data());
    m_Slopes.Unpack(slopes.data());
    const bool separateOutSlopes = m_Slopes.m_NumItems == count * 8;
    curve.m_Curve.resize(count);
    for (uint32_t j = 0; j < count; ++j)
    {
        auto& key = curve.m_Curve[j];
        key.time = times[j];
        key.value = values[j];
        const float* in = &slopes[size_t(j) * 4];
        const float* out = separateOutSlopes ? &slopes[(size_t(count) + j) * 4] : in;
        std::memcpy(&key.inSlope, in, sizeof(key.inSlope));
        std::memcpy(&key.outSlope, out, sizeof(key.outSlope));
    }
    curve.m_PreInfinity = m_PreInfinity;
    curve.InvalidateCache();
    curve.m_PostInfinity = m_PostInfinity;
    curve.InvalidateCache();
    path = m_Path;
    return true;
}

/*
 * Turns key times into integer steps and back, makes slopes finite before they are quantised, and
 * decides whether a loaded curve record is consistent enough to decode. The curve templates in the
 * header call these helpers: packing runs the time and slope steps, and unpacking first asks for
 * the consistency check, then decodes into the per-thread scratch buffers.
 */
#include "Runtime/Filters/Mesh/CompressedAnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Curves have far fewer keys; the bound keeps a damaged count from asking
// for gigabytes of keys that take no bytes.
const uint32_t kMaxKeyCount = 1u << 20;

// The unsigned integer part, held within 0 .. 2^32 - 1 (NaN as 0): keys
// read from files may lie at any time.
uint32_t HundredthsOf(float scaled)
{
    // The negated test also catches NaN, for which every comparison is false; converting NaN or an
    // out-of-range float to an integer is undefined.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return (uint32_t)scaled;
}
} // namespace

CompressedCurveScratch& GetCompressedCurveScratch(uint32_t keyCount)
{
    thread_local CompressedCurveScratch scratch;
    // The three buffers grow together, so one size stands for all. They do not shrink, and may be
    // longer than keyCount with old values past it.
    if (scratch.values.size() < keyCount)
    {
        scratch.times.resize(keyCount);
        scratch.values.resize(keyCount);
        scratch.slopes.resize(size_t(keyCount) * 8);
    }
    return scratch;
}

void ReplaceNonFiniteSlopes(float* slopes, size_t count)
{
    // The range starts inverted, so lowest <= highest holds only once a finite slope was seen.
    // Slopes 1, +inf, -2, NaN become 1, 1, -2, -2.
    float lowest = std::numeric_limits<float>::infinity();
    float highest = -std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < count; ++i)
        if (std::isfinite(slopes[i]))
        {
            lowest = std::min(lowest, slopes[i]);
            highest = std::max(highest, slopes[i]);
        }
    const bool anyFinite = lowest <= highest;
    for (size_t i = 0; i < count; ++i)
    {
        if (std::isfinite(slopes[i]))
            continue;
        if (!anyFinite)
            slopes[i] = 0.0f;
        else
            slopes[i] = slopes[i] > 0.0f ? highest : lowest;
    }
}

void PackKeyTimes(const float* times, uint32_t count, PackedBitVectorInt& packed)
{
    float lowest = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
        if (times[i] < lowest)
            lowest = times[i];
    std::vector<uint32_t> steps(count);
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t hundredths = HundredthsOf((times[i] - lowest) * 100.0f);
        // Times 0.5, 0.75 and 1.25 give hundredths 50, 75 and 125, stored as 50, 25 and 50. Should
        // a key lie before its predecessor, the difference wraps modulo 2^32, and the unsigned sum
        // in UnpackKeyTimes wraps back.
        steps[i] = hundredths - previous;
        previous = hundredths;
    }
    packed.Pack(steps.data(), count);
}

bool UnpackKeyTimes(const PackedBitVectorInt& packed, float* times)
{
    std::vector<uint32_t> steps(packed.IsReadable() ? packed.m_NumItems : 0);
    if (!packed.Unpack(steps.data()))
        return false;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < packed.m_NumItems; ++i)
    {
        sum += steps[i];
        times[i] = (float)(sum * 0.01);
    }
    return true;
}

bool CompressedAnimationCurve::IsUnpackable() const
{
    const uint32_t count = m_Values.m_NumItems;
    // The key limit is tested first, which keeps count * 8 within 32 bits.
    const bool fits = count <= kMaxKeyCount && m_Times.m_NumItems == count && m_Times.IsReadable() &&
                      m_Values.IsReadable() && m_Slopes.IsReadable() &&
                      (m_Slopes.m_NumItems == count * 4 || m_Slopes.m_NumItems == count * 8);
    if (!fits)
        ErrorString(FormatString("The compressed rotation curve '%s' holds %u times, %u values and %u slopes that do not "
                                 "fit together; it is dropped.",
                                 m_Path.c_str(), m_Times.m_NumItems, count, m_Slopes.m_NumItems));
    return fits;
}

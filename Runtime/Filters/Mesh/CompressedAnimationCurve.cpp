#include "Runtime/Filters/Mesh/CompressedAnimationCurve.h"

#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Curves have far fewer keys; the bound keeps a damaged count from asking
// for gigabytes of keys that take no bytes.
const uint32_t kMaxKeyCount = 1u << 20;
} // namespace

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
        const uint32_t hundredths = (uint32_t)((times[i] - lowest) * 100.0f);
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
    const bool fits = count <= kMaxKeyCount && m_Times.m_NumItems == count && m_Times.IsReadable() &&
                      m_Values.IsReadable() && m_Slopes.IsReadable() &&
                      (m_Slopes.m_NumItems == count * 4 || m_Slopes.m_NumItems == count * 8);
    if (!fits)
        ErrorString(FormatString("The compressed rotation curve '%s' holds %u times, %u values and %u slopes that do not "
                                 "fit together; it is dropped.",
                                 m_Path.c_str(), m_Times.m_NumItems, count, m_Slopes.m_NumItems));
    return fits;
}

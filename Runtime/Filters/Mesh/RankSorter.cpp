#include "Runtime/Filters/Mesh/RankSorter.h"

#include <cstring>

namespace
{
inline uint32_t KeyAt(const uint8_t* keys, uint32_t index, size_t stride)
{
    uint32_t key;
    std::memcpy(&key, keys + size_t(index) * stride, sizeof(key));
    return key;
}
} // namespace

RankSorter::RankSorter()
    : m_RankedCount(0)
{
    std::memset(m_Histogram, 0, sizeof(m_Histogram));
    std::memset(m_Offset, 0, sizeof(m_Offset));
}

bool RankSorter::AlreadySorted(const uint8_t* keys, uint32_t count, bool signedKeys, size_t keyStride)
{
    // One pass in memory order counts the four bytes of every key and, at
    // the same time, tests the keys in the current rank order.
    std::memset(m_Histogram, 0, sizeof(m_Histogram));
    uint32_t* h0 = m_Histogram;
    uint32_t* h1 = m_Histogram + 256;
    uint32_t* h2 = m_Histogram + 512;
    uint32_t* h3 = m_Histogram + 768;
    const uint32_t* ranks = m_Ranks.data();
    bool sorted = true;
    uint32_t previous = KeyAt(keys, ranks[0], keyStride);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t key = KeyAt(keys, i, keyStride);
        h0[key & 0xFF]++;
        h1[(key >> 8) & 0xFF]++;
        h2[(key >> 16) & 0xFF]++;
        h3[key >> 24]++;
        if (sorted)
        {
            const uint32_t ranked = KeyAt(keys, ranks[i], keyStride);
            if (signedKeys ? static_cast<int32_t>(ranked) < static_cast<int32_t>(previous) : ranked < previous)
                sorted = false;
            previous = ranked;
        }
    }
    return sorted;
}

bool RankSorter::Sort(const uint32_t* keyArray, uint32_t count, bool signedKeys, size_t keyStride)
{
    if (count > m_Ranks.size())
    {
        if (!m_Ranks.Allocate(count) || !m_Scratch.Allocate(count))
            return false;
        m_RankedCount = 0;
    }
    // Ranks kept from a sort over another number of keys would name
    // positions outside these keys: start again from the input order.
    if (count != m_RankedCount)
    {
        for (uint32_t i = 0; i < count; ++i)
            m_Ranks[i] = i;
        m_RankedCount = count;
    }
    const uint8_t* keys = reinterpret_cast<const uint8_t*>(keyArray);
    if (count == 0 || AlreadySorted(keys, count, signedKeys, keyStride))
        return true;

    for (uint32_t pass = 0; pass < 4; ++pass)
    {
        const uint32_t* counters = m_Histogram + pass * 256;
        const uint32_t shift = pass * 8;
        // Every key has the same byte here: the pass would change nothing.
        if (counters[(KeyAt(keys, 0, keyStride) >> shift) & 0xFF] == count)
            continue;

        if (signedKeys && pass == 3)
        {
            // Negative keys (top bytes 128-255) come first.
            uint32_t negatives = 0;
            for (int i = 128; i < 256; ++i)
                negatives += counters[i];
            m_Offset[0] = negatives;
            for (int i = 1; i < 128; ++i)
                m_Offset[i] = m_Offset[i - 1] + counters[i - 1];
            m_Offset[128] = 0;
            for (int i = 129; i < 256; ++i)
                m_Offset[i] = m_Offset[i - 1] + counters[i - 1];
        }
        else
        {
            m_Offset[0] = 0;
            for (int i = 1; i < 256; ++i)
                m_Offset[i] = m_Offset[i - 1] + counters[i - 1];
        }

        const uint32_t* ranks = m_Ranks.data();
        uint32_t* scratch = m_Scratch.data();
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t rank = ranks[i];
            scratch[m_Offset[(KeyAt(keys, rank, keyStride) >> shift) & 0xFF]++] = rank;
        }
        m_Ranks.Swap(m_Scratch);
    }
    return true;
}

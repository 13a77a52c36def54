#include "Runtime/Utilities/DynamicBitset.h"

void DynamicBitset::resize(uint32_t numBits, bool fillValue)
{
    if (numBits == 0)
    {
        m_NumBits = 0;
        std::vector<uint32_t>().swap(m_Words);
        return;
    }

    const uint32_t oldBits = m_NumBits;
    const uint32_t numWords = (uint32_t)(((uint64_t)numBits + 31) / 32);
    m_Words.resize(numWords, fillValue ? 0xFFFFFFFFu : 0u);

    // The old last word's unused bits are clear; when growing with ones they
    // belong to the new range and take the fill value too.
    if (fillValue && numBits > oldBits && (oldBits & 31) != 0)
        m_Words[oldBits >> 5] |= ~0u << (oldBits & 31);

    m_NumBits = numBits;
    ClearUnusedHighBits();
}

void DynamicBitset::ClearUnusedHighBits()
{
    const uint32_t used = m_NumBits & 31;
    if (used != 0)
        m_Words.back() &= (1u << used) - 1u;
}

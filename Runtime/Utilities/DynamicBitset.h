#pragma once
#include <cstdint>
#include <vector>

// A run-time sized bit set over 32-bit words: bit i is bit (i mod 32) of
// word (i / 32). The class-derivation matrix and the message-handler matrix
// are two of them; their hot tests read the words directly.
class DynamicBitset
{
public:
    DynamicBitset() {}

    uint32_t size() const { return m_NumBits; }
    uint32_t num_words() const { return (uint32_t)m_Words.size(); }
    const uint32_t* words() const { return m_Words.empty() ? nullptr : m_Words.data(); }

    // Keeps the bits below the new size; new bits take the fill value; the
    // unused high bits of the last word are always clear. Size 0 frees the words.
    void resize(uint32_t numBits, bool fillValue = false);

    bool test(uint32_t index) const { return (m_Words[index >> 5] >> (index & 31)) & 1u; }
    void set(uint32_t index, bool value = true)
    {
        if (value)
            m_Words[index >> 5] |= 1u << (index & 31);
        else
            m_Words[index >> 5] &= ~(1u << (index & 31));
    }
    void reset(uint32_t index) { set(index, false); }

private:
    void ClearUnusedHighBits();

    uint32_t m_NumBits = 0;
    std::vector<uint32_t> m_Words;
};

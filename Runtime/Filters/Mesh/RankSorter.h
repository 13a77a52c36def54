#pragma once
// Least-significant-byte-first radix sort of 32-bit keys that returns ranks
// instead of moving the keys: rank k is the input position of the k-th
// smallest key. The ranks of one sort are the starting order of the next, so
// sorting by several keys in turn orders by all of them, the last sort giving
// the main key. Equal keys keep their order.
#include <cstddef>
#include <cstdint>

#include "Runtime/Filters/Mesh/ScratchArray.h"

class RankSorter
{
public:
    RankSorter();
    RankSorter(const RankSorter&) = delete;
    RankSorter& operator=(const RankSorter&) = delete;

    // Keys compared as signed or unsigned 32-bit integers, keyStride bytes
    // apart (a field of an array of records). False when the rank arrays
    // cannot grow.
    bool Sort(const uint32_t* keys, uint32_t count, bool signedKeys, size_t keyStride = sizeof(uint32_t));
    // The ranks of the last sort: as many as it had keys.
    const uint32_t* GetRanks() const { return m_Ranks.data(); }

private:
    bool AlreadySorted(const uint8_t* keys, uint32_t count, bool signedKeys, size_t keyStride);

    uint32_t m_Histogram[4 * 256];
    uint32_t m_Offset[256];
    ScratchArray<uint32_t> m_Ranks;
    ScratchArray<uint32_t> m_Scratch;
    // The key count the ranks were made for.
    uint32_t m_RankedCount;
};

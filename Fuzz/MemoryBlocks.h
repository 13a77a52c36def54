#pragma once
// Fuzz input cut into the table of fixed-size blocks a downloaded stream
// is kept in.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Serialize/CacheWrap.h"

class FuzzMemoryBlocks
{
public:
    FuzzMemoryBlocks(const std::uint8_t* data, size_t size)
    {
        const size_t blockSize = MemoryCacherReadBlocks::kBlockSize;
        for (size_t i = 0; i < size; i += blockSize)
            m_Blocks.emplace_back(data + i, data + std::min(size, i + blockSize));
        for (std::vector<std::uint8_t>& block : m_Blocks)
            m_Table.push_back(block.data());
    }
    // Null for empty input.
    std::uint8_t** Table() { return m_Table.empty() ? nullptr : m_Table.data(); }

private:
    std::vector<std::vector<std::uint8_t> > m_Blocks;
    std::vector<std::uint8_t*> m_Table;
};

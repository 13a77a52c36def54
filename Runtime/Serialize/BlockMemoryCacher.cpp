/*
 * Stores a byte stream in separately allocated 256-byte blocks reached through a pointer table.
 * Writers lock blocks, which grows the table, and then set the length; until that call the readers
 * still see the old length. Reads stop at the stored length, and DirectRead fills the rest with
 * zeros.
 */
#include "Runtime/Serialize/BlockMemoryCacher.h"

#include <algorithm>
#include <cstring>

namespace
{
// Blocks past the end point here: a valid address that is never read or written.
std::uint8_t gNoBlock[1];
}

BlockMemoryCacher::BlockMemoryCacher(BaseAllocator* allocator)
    : m_Length(0)
    , m_LockCount(0)
    , m_Allocator(allocator)
    , m_Blocks(BaseAllocatorAdapter<std::uint8_t*>(allocator))
{
    m_Blocks.reserve(256);
}

BlockMemoryCacher::~BlockMemoryCacher()
{
    ResizeBlocks(0);
}

void BlockMemoryCacher::ResizeBlocks(size_t count)
{
    // Shrinking frees from the back, in the reverse order of allocation.
    while (m_Blocks.size() > count)
    {
        m_Allocator->Deallocate(m_Blocks.back());
        m_Blocks.pop_back();
    }
    // Room in the table is made first, so that push_back cannot fail and lose a block just
    // allocated.
    if (m_Blocks.capacity() < count)
        m_Blocks.reserve(std::max(count, m_Blocks.capacity() * 2));
    while (m_Blocks.size() < count)
    {
        std::uint8_t* block = static_cast<std::uint8_t*>(m_Allocator->Allocate(kBlockSize));
        if (block == nullptr)
            throw std::bad_alloc();
        m_Blocks.push_back(block);
    }
}

void BlockMemoryCacher::LockCacheBlock(size_t block, std::uint8_t** begin, std::uint8_t** end)
{
    // Counted even for a block past the end, because the caller unlocks that one too.
    ++m_LockCount;
    const std::uint64_t blockStart = static_cast<std::uint64_t>(block) * kBlockSize;
    if (block >= m_Blocks.size() || blockStart >= m_Length)
    {
        *begin = *end = gNoBlock;
        return;
    }
    *begin = m_Blocks[block];
    *end = *begin + std::min<std::uint64_t>(kBlockSize, m_Length - blockStart);
}

void BlockMemoryCacher::LockCacheBlockForWrite(size_t block, std::uint8_t** begin, std::uint8_t** end)
{
    // The test keeps ResizeBlocks from shrinking the store when an earlier block is locked.
    // Growing moves the table only, so block addresses handed out before stay valid.
    if (block + 1 >= m_Blocks.size())
        ResizeBlocks(block + 1);
    *begin = m_Blocks[block];
    *end = *begin + kBlockSize;
    ++m_LockCount;
}

void BlockMemoryCacher::UnlockCacheBlock(size_t)
{
    --m_LockCount;
}

bool BlockMemoryCacher::SetFileLength(std::uint64_t length)
{
    m_Length = static_cast<std::uint32_t>(length);
    // One block more than the full ones: 600 bytes keep 3 blocks, and 512 also keep 3, the last
    // one empty.
    ResizeBlocks(static_cast<size_t>(length / kBlockSize + 1));
    return true;
}

void BlockMemoryCacher::DirectRead(void* destination, std::uint64_t position, size_t length)
{
    std::uint8_t* output = static_cast<std::uint8_t*>(destination);
    while (length > 0)
    {
        const size_t block = static_cast<size_t>(position / kBlockSize);
        const size_t offset = static_cast<size_t>(position % kBlockSize);
        // A piece ends at the block boundary: 20 bytes from position 250 are read as 6 from block
        // 0 and 14 from block 1.
        const size_t piece = std::min(length, static_cast<size_t>(kBlockSize) - offset);
        // Bytes past the stored length read as zeros.
        const size_t stored = block < m_Blocks.size() && position < m_Length
                                  ? static_cast<size_t>(std::min<std::uint64_t>(piece, m_Length - position))
                                  : 0;
        if (stored > 0)
            std::memcpy(output, m_Blocks[block] + offset, stored);
        std::memset(output + stored, 0, piece - stored);
        output += piece;
        position += piece;
        length -= piece;
    }
}

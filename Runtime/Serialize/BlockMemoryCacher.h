#pragma once
// A growable in-memory store of 256-byte blocks taken from an allocator,
// so that copying objects through serialization needs no general-heap
// memory (cloning puts it on the frame arena).
#include <vector>

#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Utilities/BaseAllocator.h"

class BlockMemoryCacher : public CacheBase
{
public:
    enum { kBlockSize = 256 };

    explicit BlockMemoryCacher(BaseAllocator* allocator);
    ~BlockMemoryCacher() override;
    BlockMemoryCacher(const BlockMemoryCacher&) = delete;
    BlockMemoryCacher& operator=(const BlockMemoryCacher&) = delete;

    void LockCacheBlock(size_t block, std::uint8_t** begin, std::uint8_t** end) override;
    void LockCacheBlockForWrite(size_t block, std::uint8_t** begin, std::uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override;
    bool SetFileLength(std::uint64_t length) override;
    std::uint64_t GetFileLength() const override { return m_Length; }
    void DirectRead(void* destination, std::uint64_t position, size_t length) override;
    size_t GetCacheBlockSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }

    size_t GetBlockCount() const { return m_Blocks.size(); }
    int GetLockCount() const { return m_LockCount; }

private:
    void ResizeBlocks(size_t count);

    std::uint32_t m_Length;
    int m_LockCount;
    BaseAllocator* m_Allocator;
    std::vector<std::uint8_t*, BaseAllocatorAdapter<std::uint8_t*> > m_Blocks;
};

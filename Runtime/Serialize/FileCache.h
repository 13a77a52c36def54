#pragma once
// A file on disk read through a small least-recently-used block cache.
// All file caches share a pool of at most 5 open files.
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Utilities/File.h"

#include <memory>
#include <vector>

class FileCacherRead : public CacheBase
{
public:
    // The file's length is taken now (0 when it cannot be opened); the file
    // itself is opened only when a block is first read. At most
    // maxCachedBlocks unlocked blocks stay cached.
    FileCacherRead(const std::string& path, size_t blockSize, size_t maxCachedBlocks);
    ~FileCacherRead() override;

    void LockCacheBlock(size_t block, std::uint8_t** begin, std::uint8_t** end) override;
    void LockCacheBlockForWrite(size_t block, std::uint8_t** begin, std::uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override;
    bool SetFileLength(std::uint64_t length) override;
    std::uint64_t GetFileLength() const override { return m_FileLength; }
    void DirectRead(void* destination, std::uint64_t position, size_t length) override;
    size_t GetCacheBlockSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return m_Path; }

    size_t GetCachedBlockCount() const;
    bool IsBlockCached(size_t block) const { return FindSlot(block) != kNoSlot; }
    bool IsFileOpen() const { return m_File.IsOpen(); }

private:
    static const size_t kNoBlock = static_cast<size_t>(-1);
    static const size_t kNoSlot = static_cast<size_t>(-1);

    // A slot keeps its buffer when its block is evicted, for the next block
    // to be read into: a cache allocates only as many buffers as it ever
    // holds blocks at once.
    struct CacheBlock
    {
        std::unique_ptr<std::uint8_t[]> bytes;
        size_t block = kNoBlock;
        int lockCount = 0;
        std::uint64_t lastUse = 0;
    };

    size_t BlockLength(size_t block) const;
    size_t FindSlot(size_t block) const;
    size_t LoadBlock(size_t block);
    void EvictOneBlock();

    std::vector<CacheBlock> m_Slots;
    // Where the last lookup found its block: reads mostly stay in one block.
    size_t m_LastSlot;
    size_t m_CachedBlocks;
    size_t m_BlockSize;
    size_t m_MaxCachedBlocks;
    std::uint64_t m_FileLength;
    std::uint64_t m_UseCounter;
    std::string m_Path;
    File m_File;
};

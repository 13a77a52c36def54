#pragma once
// A file on disk read through a small least-recently-used block cache.
// All file caches share a pool of at most 5 open files.
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Utilities/File.h"

#include <map>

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

    size_t GetCachedBlockCount() const { return m_Blocks.size(); }
    bool IsBlockCached(size_t block) const { return m_Blocks.count(block) != 0; }
    bool IsFileOpen() const { return m_File.IsOpen(); }

private:
    struct CacheBlock
    {
        std::vector<std::uint8_t> bytes;
        size_t block;
        int lockCount;
        std::uint64_t lastUse;
    };

    size_t BlockLength(size_t block) const;
    void EvictOneBlock();

    std::map<size_t, CacheBlock> m_Blocks;
    size_t m_BlockSize;
    size_t m_MaxCachedBlocks;
    std::uint64_t m_FileLength;
    std::uint64_t m_UseCounter;
    std::string m_Path;
    File m_File;
};

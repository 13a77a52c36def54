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

    // Reading on from the block after the last one read from the file fills
    // a window of kWindowBlocks blocks with one read, and those blocks are
    // cached as views into it: a file read from start to end costs one
    // system call per window instead of one per block. A window is filled
    // again only when no cached block shows it.
    enum { kWindowBlocks = 16, kWindowCount = 2 };
    struct ReadWindow
    {
        std::unique_ptr<std::uint8_t[]> bytes;
        size_t firstBlock = kNoBlock;
        size_t blockCount = 0;
        int views = 0;
    };

    // A slot keeps its own buffer when its block is evicted, for the next
    // block read alone: a cache allocates only as many buffers as it ever
    // holds such blocks at once.
    struct CacheBlock
    {
        std::unique_ptr<std::uint8_t[]> bytes;
        // The block's bytes: the slot's own buffer or a window's.
        std::uint8_t* view = nullptr;
        int window = -1;
        size_t block = kNoBlock;
        int lockCount = 0;
        std::uint64_t lastUse = 0;
    };

    size_t BlockLength(size_t block) const;
    size_t FindSlot(size_t block) const;
    size_t LoadBlock(size_t block);
    // The window showing the block, filled now when the block is read on
    // from the last one; -1 when the block is to be read alone.
    int WindowFor(size_t block);
    // Reads [position, position + length) into the destination and zeroes
    // the rest of capacity, so that bytes the file no longer has never show
    // earlier memory.
    void ReadZeroFilled(std::uint8_t* destination, std::uint64_t position, size_t length, size_t capacity);
    void EvictOneBlock();

    std::vector<CacheBlock> m_Slots;
    ReadWindow m_Windows[kWindowCount];
    // The block after the last one read from the file.
    size_t m_NextBlock;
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

#pragma once
// Serialized bytes are read and written through a CacheBase: a byte store
// cut into fixed-size blocks that are locked one at a time. The stream
// cursors CachedBlockReader and CachedBlockWriter copy inline while a field
// lies in the current block and take a slow path across blocks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class CacheBase
{
public:
    virtual ~CacheBase() {}
    // Makes a block readable; *end - *begin is the block size, less for the
    // last block and nothing for blocks past the end.
    virtual void LockCacheBlock(size_t block, std::uint8_t** begin, std::uint8_t** end) = 0;
    // Makes a block writable; read-only caches leave begin and end alone.
    virtual void LockCacheBlockForWrite(size_t block, std::uint8_t** begin, std::uint8_t** end) = 0;
    virtual void UnlockCacheBlock(size_t block) = 0;
    // Ends writing at a length; read-only caches return false.
    virtual bool SetFileLength(std::uint64_t length) = 0;
    virtual std::uint64_t GetFileLength() const = 0;
    // Copies bytes without going through the caller's block locks.
    virtual void DirectRead(void* destination, std::uint64_t position, size_t length) = 0;
    virtual size_t GetCacheBlockSize() const = 0;
    // The name used in messages.
    virtual std::string GetPathName() const = 0;
};

// What blocks past the end of a cache point at: never read, never written,
// but a valid address for zero-length copies.
inline std::uint8_t gEmptyCacheBlock[1];

// Copies any byte range out of any cache, block by block. Bytes the cache
// does not have are zeroed.
void ReadFileCache(CacheBase& cache, void* destination, std::uint64_t position, size_t length);

// The error that names a damaged file (by its path as the engine opened it).
std::string CorruptedFileMessage(const std::string& path);

// A downloaded stream kept as a table of 102400-byte blocks; the table and
// the blocks belong to the caller.
class MemoryCacherReadBlocks : public CacheBase
{
public:
    enum { kBlockSize = 102400 };

    MemoryCacherReadBlocks(std::uint8_t** blocks, std::uint64_t length);

    void LockCacheBlock(size_t block, std::uint8_t** begin, std::uint8_t** end) override;
    void LockCacheBlockForWrite(size_t block, std::uint8_t** begin, std::uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override;
    bool SetFileLength(std::uint64_t length) override;
    std::uint64_t GetFileLength() const override { return m_Length; }
    void DirectRead(void* destination, std::uint64_t position, size_t length) override;
    size_t GetCacheBlockSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "none"; }

private:
    std::uint8_t** m_Blocks;
    std::uint64_t m_Length;
};

// A growable byte vector for in-memory copies; the vector belongs to the caller.
class MemoryCacher : public CacheBase
{
public:
    enum { kBlockSize = 256 };

    explicit MemoryCacher(std::vector<std::uint8_t>& data);

    void LockCacheBlock(size_t block, std::uint8_t** begin, std::uint8_t** end) override;
    // Grows the vector to cover the block; blocks locked earlier move with it.
    void LockCacheBlockForWrite(size_t block, std::uint8_t** begin, std::uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override;
    bool SetFileLength(std::uint64_t length) override;
    std::uint64_t GetFileLength() const override { return m_Length; }
    void DirectRead(void* destination, std::uint64_t position, size_t length) override;
    size_t GetCacheBlockSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }

    int GetLockCount() const { return m_LockCount; }

private:
    std::vector<std::uint8_t>& m_Data;
    std::uint64_t m_Length;
    int m_LockCount;
};

// Reads a byte range [position, position + size) of a cache. The first read
// or seek outside the range or the cache logs that the file is corrupted;
// from then on reads yield zeros and seeks do nothing, and End() shows how
// far the cursor really got. End() must be called before the cache goes.
//
// A reader can go on to another range of the same cache (Suspend, then
// Continue): the block the last range ended in stays locked in between, so
// that a range starting inside it (a small object after the one before it)
// is set up without a trip through the cache.
class CachedBlockReader
{
public:
    CachedBlockReader()
        : m_Position(gEmptyCacheBlock)
        , m_BlockBegin(gEmptyCacheBlock)
        , m_BlockEnd(gEmptyCacheBlock)
        , m_Cache(NULL)
        , m_Block(kNoBlock)
        , m_BlockStart(0)
        , m_LockedEnd(gEmptyCacheBlock)
        , m_BlockSize(1)
        , m_BlockShift(0)
        , m_RangeStart(0)
        , m_RangeEnd(0)
        , m_CheckedEnd(0)
        , m_OutOfRange(false)
    {
    }

    void Init(CacheBase& cache, std::uint64_t position, std::uint64_t size);

    // Ends the range like End() but keeps its block locked; Continue or End follows.
    std::uint64_t Suspend()
    {
        const std::uint64_t position = GetPosition();
        if (!m_OutOfRange && (position < m_RangeStart || position > m_CheckedEnd))
            CheckRangeSlow(position, 0);
        return position;
    }

    // Starts another range of the cache, after Suspend() (or on a reader never
    // started, or started on another cache, as Init does). A cache read this
    // way must not change its length or its blocks' bytes in between.
    void Continue(CacheBase& cache, std::uint64_t position, std::uint64_t size)
    {
        const std::uint64_t offset = position - m_BlockStart;
        const std::uint64_t locked = static_cast<std::uint64_t>(m_LockedEnd - m_BlockBegin);
        // Inside the locked block means inside the cache: nothing to check.
        if (m_Cache == &cache && m_Block != kNoBlock && position >= m_BlockStart && offset < locked && size <= locked - offset)
        {
            m_RangeStart = position;
            m_RangeEnd = position + size;
            m_CheckedEnd = m_RangeEnd;
            m_OutOfRange = false;
            m_Position = m_BlockBegin + offset;
            m_BlockEnd = m_Position + size;
            return;
        }
        ContinueSlow(cache, position, size);
    }

    void Read(void* destination, size_t n)
    {
        if (n <= static_cast<size_t>(m_BlockEnd - m_Position))
        {
            std::memcpy(destination, m_Position, n);
            m_Position += n;
        }
        else
        {
            ReadSlow(destination, n);
        }
    }

    void Skip(size_t n)
    {
        if (n <= static_cast<size_t>(m_BlockEnd - m_Position))
            m_Position += n;
        else
            Seek(GetPosition() + n);
    }

    void Seek(std::uint64_t position);
    std::uint64_t End();

    std::uint64_t GetPosition() const { return m_BlockStart + static_cast<std::uint64_t>(m_Position - m_BlockBegin); }
    bool IsOutOfRange() const { return m_OutOfRange; }

private:
    static const size_t kNoBlock = static_cast<size_t>(-1);

    void ReadSlow(void* destination, size_t n);
    void ReadPiece(std::uint8_t* destination, std::uint64_t position, size_t n);
    bool CheckRange(std::uint64_t position, std::uint64_t length)
    {
        // Inside the range and the cache as they were at Init: nothing to report.
        if (!m_OutOfRange && position >= m_RangeStart && position <= m_CheckedEnd && length <= m_CheckedEnd - position)
            return true;
        return CheckRangeSlow(position, length);
    }
    bool CheckRangeSlow(std::uint64_t position, std::uint64_t length);
    void ContinueSlow(CacheBase& cache, std::uint64_t position, std::uint64_t size);
    void LockBlock(size_t block);
    // A shift for the usual power-of-two block sizes, which spares a division
    // in every object's set-up.
    size_t BlockOf(std::uint64_t position) const
    {
        return static_cast<size_t>(m_BlockShift >= 0 ? position >> m_BlockShift : position / m_BlockSize);
    }

    std::uint8_t* m_Position;
    std::uint8_t* m_BlockBegin;
    std::uint8_t* m_BlockEnd;
    CacheBase* m_Cache;
    size_t m_Block;
    // Where the current block starts in the cache.
    std::uint64_t m_BlockStart;
    // The current block's end as the cache gave it (m_BlockEnd stops at the range).
    std::uint8_t* m_LockedEnd;
    size_t m_BlockSize;
    int m_BlockShift;
    std::uint64_t m_RangeStart;
    std::uint64_t m_RangeEnd;
    // The range end or the cache's length at Init, whichever is smaller.
    std::uint64_t m_CheckedEnd;
    bool m_OutOfRange;
};

// Writes a stream from position 0 into a writable cache.
// CompleteWriting() must be called before the cache goes.
class CachedBlockWriter
{
public:
    CachedBlockWriter();

    void Init(CacheBase& cache);

    void Write(const void* source, size_t n)
    {
        if (n < static_cast<size_t>(m_BlockEnd - m_Position))
        {
            std::memcpy(m_Position, source, n);
            m_Position += n;
        }
        else
        {
            WriteSlow(source, n);
        }
    }

    std::uint64_t GetPosition() const
    {
        return static_cast<std::uint64_t>(m_Block) * m_Cache->GetCacheBlockSize() + static_cast<std::uint64_t>(m_Position - m_BlockBegin);
    }

    // Ends writing at the current position: the result of the cache's
    // SetFileLength, and the final position when finalPosition is given.
    bool CompleteWriting(std::uint64_t* finalPosition = NULL);

private:
    void WriteSlow(const void* source, size_t n);
    void LockBlockForWrite(size_t block);

    std::uint8_t* m_Position;
    std::uint8_t* m_BlockBegin;
    std::uint8_t* m_BlockEnd;
    size_t m_Block;
    CacheBase* m_Cache;
};

// Bulk data kept beside a serialized file. A streaming image keeps only its
// path; the others hold the whole file in memory.
class ResourceImage
{
public:
    ResourceImage(const std::string& path, bool streaming);

    const std::uint8_t* GetData() const { return m_Data.get(); }
    std::uint64_t GetSize() const { return m_Size; }
    const std::string& GetPath() const { return m_Path; }

private:
    std::unique_ptr<std::uint8_t[]> m_Data;
    std::uint64_t m_Size;
    std::string m_Path;
};

// Companion files of a serialized file at path P are P + "." + these names,
// in slot order; the last one is streamed.
enum { kResourceImageCount = 3 };
extern const char* const kResourceImageExtensions[];

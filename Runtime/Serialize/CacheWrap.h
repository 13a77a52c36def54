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

// A block lock kept from one reader to the next, for a read-only cache whose
// length and blocks do not change: a serialized file keeps the block its last
// object ended in, and the next object starting there is read without a trip
// through the cache. Release() before the cache goes.
class HeldCacheBlock
{
public:
    HeldCacheBlock() {}
    HeldCacheBlock(const HeldCacheBlock&) = delete;
    HeldCacheBlock& operator=(const HeldCacheBlock&) = delete;

    // Unlocks the block and lets go of the cache.
    void Release();
    bool IsHolding() const { return m_Block != kNoBlock; }

private:
    friend class CachedBlockReader;
    static const size_t kNoBlock = static_cast<size_t>(-1);

    // Binds to a cache, releasing what another cache's block held.
    void Bind(CacheBase& cache);
    void Unlock();
    // Keeps a lock the caller took, in place of the one held so far.
    void TakeOver(size_t block, std::uint64_t start, std::uint8_t* begin, std::uint8_t* end);
    // The whole range starts in and lies in the held block of this cache (so
    // inside the cache too).
    bool Covers(const CacheBase& cache, std::uint64_t position, std::uint64_t size) const
    {
        const std::uint64_t length = static_cast<std::uint64_t>(m_End - m_Begin);
        return m_Block != kNoBlock && m_Cache == &cache && position >= m_Start && position - m_Start < length &&
               size <= length - (position - m_Start);
    }

    CacheBase* m_Cache = nullptr;
    size_t m_Block = kNoBlock;
    // Where the block starts in the cache, and its bytes.
    std::uint64_t m_Start = 0;
    std::uint8_t* m_Begin = nullptr;
    std::uint8_t* m_End = nullptr;
    // The bound cache's, taken once.
    size_t m_BlockSize = 1;
    int m_BlockShift = 0;
    std::uint64_t m_FileLength = 0;
};

// Reads a byte range [position, position + size) of a cache. The first read
// or seek outside the range or the cache logs that the file is corrupted;
// from then on reads yield zeros and seeks do nothing, and End() shows how
// far the cursor really got. End() must be called before the cache goes.
class CachedBlockReader
{
public:
    CachedBlockReader()
        : m_Position(gEmptyCacheBlock)
        , m_BlockBegin(gEmptyCacheBlock)
        , m_BlockEnd(gEmptyCacheBlock)
        , m_Cache(NULL)
        , m_Held(NULL)
        , m_Block(kNoBlock)
        , m_BlockStart(0)
        , m_LockedEnd(gEmptyCacheBlock)
        , m_OwnsLock(false)
        , m_BlockSize(1)
        , m_BlockShift(0)
        , m_RangeStart(0)
        , m_RangeEnd(0)
        , m_CheckedEnd(0)
        , m_OutOfRange(false)
    {
    }

    // With a held block, a block it holds is read without locking it again,
    // and the block the range ends in is left to it at End(). A range inside
    // the held block (a small object after the one before it) is set up here
    // without a call.
    void Init(CacheBase& cache, std::uint64_t position, std::uint64_t size, HeldCacheBlock* held = nullptr)
    {
        if (held != NULL && held->Covers(cache, position, size))
        {
            m_Cache = &cache;
            m_Held = held;
            m_Block = held->m_Block;
            m_BlockStart = held->m_Start;
            m_LockedEnd = held->m_End;
            m_OwnsLock = false;
            m_BlockSize = held->m_BlockSize;
            m_BlockShift = held->m_BlockShift;
            // Inside the block means inside the cache: nothing to check.
            m_RangeStart = position;
            m_RangeEnd = position + size;
            m_CheckedEnd = m_RangeEnd;
            m_OutOfRange = false;
            m_BlockBegin = held->m_Begin;
            m_Position = m_BlockBegin + (position - m_BlockStart);
            m_BlockEnd = m_Position + size;
            return;
        }
        InitSlow(cache, position, size, held);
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
    // Ends reading: returns the position reached and gives the block up (to
    // the held block when there is one).
    std::uint64_t End()
    {
        const std::uint64_t position = GetPosition();
        // A borrowed block needs no unlocking; a cursor inside the range, no report.
        if (m_OwnsLock || (!m_OutOfRange && (position < m_RangeStart || position > m_CheckedEnd)))
            return EndSlow();
        m_Held = NULL;
        m_Block = kNoBlock;
        m_Position = m_BlockBegin = m_BlockEnd = gEmptyCacheBlock;
        return position;
    }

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
    void InitSlow(CacheBase& cache, std::uint64_t position, std::uint64_t size, HeldCacheBlock* held);
    std::uint64_t EndSlow();
    void LockBlock(size_t block);
    void UnlockBlock();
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
    HeldCacheBlock* m_Held;
    size_t m_Block;
    // Where the current block starts in the cache.
    std::uint64_t m_BlockStart;
    // The current block's end as the cache gave it (m_BlockEnd stops at the range).
    std::uint8_t* m_LockedEnd;
    // The current block was locked by this reader, not borrowed from the held block.
    bool m_OwnsLock;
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
extern const char* const kResourceImageExtensions[kResourceImageCount];

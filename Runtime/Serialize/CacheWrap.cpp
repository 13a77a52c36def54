/*
 * Moves bytes between callers and block caches. The reader and the writer each hold one locked
 * block and keep a cursor in it; when a request does not fit, the slow paths here split it at
 * block boundaries, swap the lock and place the cursor again. The reader checks positions against
 * its range and the cache length, and its first failure turns later reads into zeros. The writer
 * starts with Init and must finish with CompleteWriting, which gives the cache its length. Two
 * caches, over a block table and over a byte vector, and the loading of resource images are here
 * as well.
 */
#include "Runtime/Serialize/CacheWrap.h"

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <iterator>
#include <limits>

const char* const kResourceImageExtensions[] = {
    "gpuResourceImage",
    "resourceImage",
    "streamingResourceImage",
};
static_assert(std::size(kResourceImageExtensions) == kResourceImageCount, "one extension per resource image kind");

static std::uint8_t* const gEmptyBlock = gEmptyCacheBlock;

// True when [position, position + length) reaches beyond limit.
static inline bool EndsBeyond(std::uint64_t position, std::uint64_t length, std::uint64_t limit)
{
    // Compared by subtraction, since position + length could wrap around and seem to lie inside
    // the limit.
    return position > limit || length > limit - position;
}

static inline std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b)
{
    // Stops at the maximum instead of wrapping: 100 plus the largest value would otherwise become
    // 99 and put the end before the start.
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

void ReadFileCache(CacheBase& cache, void* destination, std::uint64_t position, size_t length)
{
    // Needed for the loop bound below: with position 0 and length 0, end - 1 would wrap around.
    if (length == 0)
        return;
    std::uint8_t* output = static_cast<std::uint8_t*>(destination);
    const std::uint64_t blockSize = cache.GetCacheBlockSize();
    const std::uint64_t cacheLength = cache.GetFileLength();
    const std::uint64_t end = SaturatingAdd(position, length);

    // The last block is taken from end - 1, so a range ending on a boundary does not touch the
    // block after it. With 256-byte blocks, 20 bytes from 250 end at 270 and visit blocks 0 and 1.
    for (std::uint64_t block = position / blockSize; block <= (end - 1) / blockSize; ++block)
    {
        std::uint64_t blockStart = block * blockSize;
        std::uint64_t from = std::max(position, blockStart);
        std::uint64_t nominalTo = std::min(end, blockStart + blockSize);
        if (blockStart >= cacheLength)
        {
            // No later block has data either, so everything left is zeroed at once.
            std::memset(output + (from - position), 0, end - from);
            break;
        }

        std::uint8_t* begin = gEmptyBlock;
        std::uint8_t* blockEnd = gEmptyBlock;
        cache.LockCacheBlock(block, &begin, &blockEnd);
        // The cache may end inside this block, even before the range starts. With 260 bytes cached
        // and a read from 265, to becomes 260; it is then raised to 265 so that the whole piece is
        // zeroed.
        std::uint64_t to = std::min(nominalTo, blockStart + static_cast<std::uint64_t>(blockEnd - begin));
        if (to > from)
            std::memcpy(output + (from - position), begin + (from - blockStart), to - from);
        else
            to = from;
        std::memset(output + (to - position), 0, nominalTo - to);
        cache.UnlockCacheBlock(block);
    }
}

MemoryCacherReadBlocks::MemoryCacherReadBlocks(std::uint8_t** blocks, std::uint64_t length)
    : m_Blocks(blocks)
    , m_Length(length)
{
}

void MemoryCacherReadBlocks::LockCacheBlock(size_t block, std::uint8_t** begin, std::uint8_t** end)
{
    std::uint64_t blockStart = static_cast<std::uint64_t>(block) * kBlockSize;
    if (blockStart >= m_Length)
    {
        *begin = *end = gEmptyBlock;
        return;
    }
    *begin = m_Blocks[block];
    *end = *begin + std::min<std::uint64_t>(kBlockSize, m_Length - blockStart);
}

void MemoryCacherReadBlocks::LockCacheBlockForWrite(size_t, std::uint8_t**, std::uint8_t**)
{
}

void MemoryCacherReadBlocks::UnlockCacheBlock(size_t)
{
}

bool MemoryCacherReadBlocks::SetFileLength(std::uint64_t)
{
    return false;
}

void MemoryCacherReadBlocks::DirectRead(void* destination, std::uint64_t position, size_t length)
{
    ReadFileCache(*this, destination, position, length);
}

MemoryCacher::MemoryCacher(std::vector<std::uint8_t>& data)
    : m_Data(data)
    , m_Length(data.size())
    , m_LockCount(0)
{
}

void MemoryCacher::LockCacheBlock(size_t block, std::uint8_t** begin, std::uint8_t** end)
{
    ++m_LockCount;
    // Writing grows the vector ahead of m_Length, and the vector's owner can resize it too, so the
    // smaller of the two bounds what is readable.
    std::uint64_t available = std::min<std::uint64_t>(m_Length, m_Data.size());
    std::uint64_t blockStart = static_cast<std::uint64_t>(block) * kBlockSize;
    if (blockStart >= available)
    {
        *begin = *end = gEmptyBlock;
        return;
    }
    *begin = m_Data.data() + blockStart;
    *end = *begin + std::min<std::uint64_t>(kBlockSize, available - blockStart);
}

void MemoryCacher::LockCacheBlockForWrite(size_t block, std::uint8_t** begin, std::uint8_t** end)
{
    size_t needed = (block + 1) * kBlockSize;
    if (m_Data.size() < needed)
        m_Data.resize(needed);
    *begin = m_Data.data() + block * kBlockSize;
    *end = *begin + kBlockSize;
    ++m_LockCount;
}

void MemoryCacher::UnlockCacheBlock(size_t)
{
    --m_LockCount;
}

bool MemoryCacher::SetFileLength(std::uint64_t length)
{
    m_Length = length;
    // Cuts off the unused part of the last written block: after 300 bytes the vector holds 512 and
    // is trimmed to 300.
    m_Data.resize(length);
    return true;
}

void MemoryCacher::DirectRead(void* destination, std::uint64_t position, size_t length)
{
    std::uint8_t* output = static_cast<std::uint8_t*>(destination);
    std::uint64_t available = std::min<std::uint64_t>(m_Length, m_Data.size());
    size_t copied = 0;
    if (position < available)
        copied = static_cast<size_t>(std::min<std::uint64_t>(length, available - position));
    if (copied > 0)
        std::memcpy(output, m_Data.data() + position, copied);
    std::memset(output + copied, 0, length - copied);
}

// A shift for the usual power-of-two block sizes, -1 for the others.
static int BlockShiftOf(size_t blockSize)
{
    // 256 gives 8, while 102400 is no power of two and gives -1, which makes BlockOf divide. Zero
    // is excluded because its trailing zero count is undefined.
    return blockSize != 0 && (blockSize & (blockSize - 1)) == 0 ? __builtin_ctzll(blockSize) : -1;
}

void CachedBlockReader::LockBlock(size_t block)
{
    std::uint8_t* begin = NULL;
    std::uint8_t* end = NULL;
    m_Cache->LockCacheBlock(block, &begin, &end);
    if (begin == NULL || end < begin)
        begin = end = gEmptyBlock;
    m_Block = block;
    // Saved before the end is cut to the range, so that Continue can open a following range in the
    // rest of this block.
    m_LockedEnd = end;

    // Every block ends at the range end at the latest, so that the inline
    // path can never read past the range.
    const std::uint64_t blockStart = static_cast<std::uint64_t>(block) * m_BlockSize;
    // With 256-byte blocks and a range ending at 300, block 1 starts at 256 and is cut to 44
    // bytes.
    if (m_RangeEnd <= blockStart)
        end = begin;
    else if (m_RangeEnd - blockStart < static_cast<std::uint64_t>(end - begin))
        end = begin + (m_RangeEnd - blockStart);
    m_BlockStart = blockStart;
    m_BlockBegin = begin;
    m_BlockEnd = end;
}

void CachedBlockReader::Init(CacheBase& cache, std::uint64_t position, std::uint64_t size)
{
    m_Cache = &cache;
    m_BlockSize = cache.GetCacheBlockSize();
    m_BlockShift = BlockShiftOf(m_BlockSize);
    m_RangeStart = position;
    m_RangeEnd = SaturatingAdd(position, size);
    // These limits and the block size must be set before LockBlock and CheckRange, which use them.
    m_CheckedEnd = std::min(m_RangeEnd, cache.GetFileLength());
    m_OutOfRange = false;
    const size_t block = BlockOf(position);
    LockBlock(block);
    // A valid cursor is needed before the check, because a failing check sets m_BlockEnd to it.
    // The real offset is added only once the position is known to be inside.
    m_Position = m_BlockBegin;
    if (CheckRange(position, 0))
        m_Position = m_BlockBegin + (position - m_BlockStart);
}

void CachedBlockReader::ContinueSlow(CacheBase& cache, std::uint64_t position, std::uint64_t size)
{
    // The old block goes back to the cache it came from, before Init replaces m_Cache.
    if (m_Cache != NULL && m_Block != kNoBlock)
        m_Cache->UnlockCacheBlock(m_Block);
    m_Block = kNoBlock;
    Init(cache, position, size);
}

std::string CorruptedFileMessage(const std::string& path)
{
    return "The file '" + path + "' is corrupted! Remove it and launch zorva again!";
}

bool CachedBlockReader::CheckRangeSlow(std::uint64_t position, std::uint64_t length)
{
    // Failure is sticky until the next range is set up, so only the first bad access is logged,
    // with one message for each limit it breaks.
    if (m_OutOfRange)
        return false;

    static const int kLines[] = { 263, 269, 275 };
    // The cache is asked for its current length here, so a position that fails the inline check
    // can still pass if the cache has grown since Init.
    bool failed[] = {
        EndsBeyond(position, length, m_Cache->GetFileLength()),
        EndsBeyond(position, length, m_RangeEnd),
        position < m_RangeStart,
    };
    static_assert(std::size(kLines) == std::size(failed), "one log line per range check");
    for (size_t i = 0; i < std::size(failed); ++i)
    {
        if (!failed[i])
            continue;
        const std::string message = CorruptedFileMessage(m_Cache->GetPathName()) + "\n[Position out of bounds!]";
        LogMessageString(message, 0, ZORVA_SOURCE_FILE, kLines[i], kLogModeFatal, 0, 0);
        m_OutOfRange = true;
    }
    if (m_OutOfRange)
    {
        // From here on every read takes the slow path, which yields zeros.
        m_BlockEnd = m_Position;
        return false;
    }
    return true;
}

void CachedBlockReader::Seek(std::uint64_t position)
{
    // A refused seek leaves the cursor and the locked block where they were.
    if (!CheckRange(position, 0))
        return;
    size_t block = BlockOf(position);
    if (block != m_Block)
    {
        if (m_Block != kNoBlock)
            m_Cache->UnlockCacheBlock(m_Block);
        LockBlock(block);
    }
    m_Position = m_BlockBegin + (position - m_BlockStart);
}

void CachedBlockReader::ReadSlow(void* destination, size_t n)
{
    std::uint8_t* output = static_cast<std::uint8_t*>(destination);
    std::uint64_t position = GetPosition();
    // The request is checked as a whole: if its last byte lies outside, all of it is zeroed and
    // the cursor stays put.
    if (!CheckRange(position, n))
    {
        std::memset(output, 0, n);
        return;
    }
    const std::uint64_t end = position + n;

    // Up to the next block boundary.
    std::uint64_t offsetInBlock = position % m_BlockSize;
    if (offsetInBlock != 0)
    {
        size_t head = static_cast<size_t>(std::min<std::uint64_t>(n, m_BlockSize - offsetInBlock));
        ReadPiece(output, position, head);
        output += head;
        position += head;
    }

    // Whole blocks bypass the block locks.
    std::uint64_t wholeBlocks = (std::min(end, m_Cache->GetFileLength()) - position) / m_BlockSize;
    if (wholeBlocks > 0)
    {
        size_t bytes = static_cast<size_t>(wholeBlocks * m_BlockSize);
        m_Cache->DirectRead(output, position, bytes);
        output += bytes;
        position += bytes;
    }

    while (position < end)
    {
        size_t piece = static_cast<size_t>(std::min<std::uint64_t>(end - position, m_BlockSize));
        ReadPiece(output, position, piece);
        output += piece;
        position += piece;
    }

    // DirectRead does not move the cursor, so a read that ends with whole blocks still has to
    // place it.
    if (!m_OutOfRange && GetPosition() != end)
        Seek(end);
}

void CachedBlockReader::ReadPiece(std::uint8_t* destination, std::uint64_t position, size_t n)
{
    if (!CheckRange(position, n))
    {
        std::memset(destination, 0, n);
        return;
    }
    Seek(position);
    size_t inBlock = std::min(n, static_cast<size_t>(m_BlockEnd - m_Position));
    std::memcpy(destination, m_Position, inBlock);
    m_Position += inBlock;
    if (inBlock == n)
        return;

    // The remainder starts the next block.
    Seek(position + n);
    size_t rest = n - inBlock;
    size_t available = static_cast<size_t>(m_Position - m_BlockBegin);
    if (rest <= available)
        std::memcpy(destination + inBlock, m_BlockBegin, rest);
    else
        std::memset(destination + inBlock, 0, rest);
}

std::uint64_t CachedBlockReader::End()
{
    CheckRange(GetPosition(), 0);
    // Taken before the pointers are reset, as the position is computed from them. Clearing m_Block
    // keeps a second End() from unlocking again.
    std::uint64_t position = GetPosition();
    if (m_Block != kNoBlock)
        m_Cache->UnlockCacheBlock(m_Block);
    m_Block = kNoBlock;
    m_Position = m_BlockBegin = m_BlockEnd = m_LockedEnd = gEmptyBlock;
    return position;
}

CachedBlockWriter::CachedBlockWriter()
    : m_Position(gEmptyBlock)
    , m_BlockBegin(gEmptyBlock)
    , m_BlockEnd(gEmptyBlock)
    , m_Block(0)
    , m_Cache(NULL)
{
}

void CachedBlockWriter::LockBlockForWrite(size_t block)
{
    std::uint8_t* begin = NULL;
    std::uint8_t* end = NULL;
    m_Cache->LockCacheBlockForWrite(block, &begin, &end);
    // A read-only cache gives no block: what would go there is dropped.
    if (begin == NULL || end < begin)
        begin = end = gEmptyBlock;
    m_Block = block;
    m_BlockBegin = begin;
    m_BlockEnd = end;
}

void CachedBlockWriter::Init(CacheBase& cache)
{
    m_Cache = &cache;
    // Block 0 is locked even if nothing is ever written, so CompleteWriting has a block to unlock.
    LockBlockForWrite(0);
    m_Position = m_BlockBegin;
}

void CachedBlockWriter::WriteSlow(const void* source, size_t n)
{
    const std::uint8_t* input = static_cast<const std::uint8_t*>(source);
    const size_t blockSize = m_Cache->GetCacheBlockSize();
    while (n > 0)
    {
        // A piece no longer than a block crosses at most one boundary. At 250 with 256-byte
        // blocks, 20 bytes end at 270: 6 fit, block 1 is locked, and the other 14 go to its start.
        size_t piece = std::min(n, blockSize);
        std::uint64_t pieceEnd = GetPosition() + piece;
        size_t fits = std::min(piece, static_cast<size_t>(m_BlockEnd - m_Position));
        std::memcpy(m_Position, input, fits);
        m_Position += fits;

        // A piece that exactly fills the block moves on to the next one with nothing left to copy,
        // so the cursor does not rest on a block's end.
        size_t block = static_cast<size_t>(pieceEnd / blockSize);
        if (block != m_Block)
        {
            m_Cache->UnlockCacheBlock(m_Block);
            LockBlockForWrite(block);
        }
        size_t rest = piece - fits;
        size_t offset = static_cast<size_t>(pieceEnd - static_cast<std::uint64_t>(block) * blockSize);
        // Also true when the cache gave no block. The rest of the input is then dropped, and
        // offset - rest below cannot go negative.
        if (offset > static_cast<size_t>(m_BlockEnd - m_BlockBegin) || rest > offset)
        {
            m_Position = m_BlockBegin;
            return;
        }
        std::memcpy(m_BlockBegin + offset - rest, input + fits, rest);
        m_Position = m_BlockBegin + offset;
        input += piece;
        n -= piece;
    }
}

bool CachedBlockWriter::CompleteWriting(std::uint64_t* finalPosition)
{
    std::uint64_t position = GetPosition();
    // Unlocked before the length is set, because SetFileLength may free or move the blocks.
    // Another Init is needed before writing again.
    m_Cache->UnlockCacheBlock(m_Block);
    bool result = m_Cache->SetFileLength(position);
    if (finalPosition != NULL)
        *finalPosition = position;
    return result;
}

ResourceImage::ResourceImage(const std::string& path, bool streaming)
    : m_Size(0)
    , m_Path(path)
{
    if (streaming)
        return;
    // A negative length counts as an empty file.
    m_Size = static_cast<std::uint64_t>(std::max<std::int64_t>(GetFileLength(path), 0));
    m_Data.reset(new std::uint8_t[m_Size]);
    if (!ReadFileToBuffer(path, m_Data.get(), m_Size))
    {
        // After a failed read the image keeps its size but holds only zeros, so no partly read
        // data is exposed.
        std::memset(m_Data.get(), 0, m_Size);
        LogMessageString("Resource image couldn't be loaded completely", 0, ZORVA_SOURCE_FILE, 98, kLogModeError, 0, 0);
    }
}

/*
 * Hands out fixed-size blocks of a file from memory and reads them from disk on demand.
 * LockCacheBlock looks for the block among the slots; on a miss LoadBlock evicts if needed and
 * shows the block from a read-ahead window or from the slot's own buffer. Both are filled by
 * ReadZeroFilled, which first gets the file open through a pool kept in static arrays. A locked
 * block keeps its bytes in place until UnlockCacheBlock brings its count back to zero, so locks
 * and unlocks must pair up.
 */
#include "Runtime/Serialize/FileCache.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

// The pool of open files shared by every file cache: the least recently
// used file is closed when a sixth one is needed.
enum { kOpenFilePoolSize = 5 };
// Free entries hold null with a last use of 0, and used ones at least 1, because the counter is
// raised before it is stored. The search for the smallest last use therefore takes a free entry
// first: with 7, 3, 9, 0, 5 it picks index 3.
static File* gPoolFiles[kOpenFilePoolSize];
static std::uint64_t gPoolLastUse[kOpenFilePoolSize];
static std::uint64_t gPoolUseCounter;

static void OpenFileForCacheRead(File& file, const std::string& path)
{
    if (!file.Open(path, kReadPermission, kSilentReturnOnOpenFail))
        LogMessageString(FormatString("Could not open file %s for read", path.c_str()), 0, ZORVA_SOURCE_FILE, 73, kLogModeError, 0, 0);
}

static void OpenThroughPool(File& file, const std::string& path)
{
    ++gPoolUseCounter;
    for (int i = 0; i < kOpenFilePoolSize; ++i)
    {
        if (gPoolFiles[i] == &file)
        {
            gPoolLastUse[i] = gPoolUseCounter;
            // A file that failed to open is tried again.
            if (!file.IsOpen())
                OpenFileForCacheRead(file, path);
            return;
        }
    }

    int slot = 0;
    for (int i = 1; i < kOpenFilePoolSize; ++i)
    {
        if (gPoolLastUse[i] < gPoolLastUse[slot])
            slot = i;
    }
    // The displaced File still belongs to its cache. It is merely closed, and that cache's next
    // read finds it absent from the pool and opens it again.
    if (gPoolFiles[slot] != NULL)
        gPoolFiles[slot]->Close();
    gPoolLastUse[slot] = gPoolUseCounter;
    gPoolFiles[slot] = &file;
    OpenFileForCacheRead(file, path);
}

static void RemoveFromPool(File& file)
{
    for (int i = 0; i < kOpenFilePoolSize; ++i)
    {
        if (gPoolFiles[i] == &file)
        {
            file.Close();
            gPoolFiles[i] = NULL;
            gPoolLastUse[i] = 0;
        }
    }
}

FileCacherRead::FileCacherRead(const std::string& path, size_t blockSize, size_t maxCachedBlocks)
    : m_NextBlock(kNoBlock)
    , m_LastSlot(0)
    , m_CachedBlocks(0)
    , m_BlockSize(blockSize > 0 ? blockSize : 1)
    , m_MaxCachedBlocks(maxCachedBlocks)
    , m_FileLength(0)
    , m_UseCounter(0)
    , m_Path(MakeAbsolutePath(path))
{
    m_FileLength = static_cast<std::uint64_t>(std::max<std::int64_t>(::GetFileLength(m_Path), 0));
}

FileCacherRead::~FileCacherRead()
{
    m_Slots.clear();
    // The pool holds a raw pointer to m_File, which must be gone before the member is destroyed.
    RemoveFromPool(m_File);
}

size_t FileCacherRead::BlockLength(size_t block) const
{
    // With blocks of 16384 bytes and a file of 40000, block 1 has 16384 bytes, block 2 has 40000 -
    // 32768 = 7232, and block 3 starts past the end and has 0.
    std::uint64_t blockStart = static_cast<std::uint64_t>(block) * m_BlockSize;
    if (blockStart >= m_FileLength)
        return 0;
    return static_cast<size_t>(std::min<std::uint64_t>(m_BlockSize, m_FileLength - blockStart));
}

size_t FileCacherRead::GetCachedBlockCount() const
{
    return m_CachedBlocks;
}

size_t FileCacherRead::FindSlot(size_t block) const
{
    if (m_LastSlot < m_Slots.size() && m_Slots[m_LastSlot].block == block)
        return m_LastSlot;
    for (size_t i = 0; i < m_Slots.size(); ++i)
        if (m_Slots[i].block == block)
            return i;
    return kNoSlot;
}

void FileCacherRead::ReadZeroFilled(std::uint8_t* destination, std::uint64_t position, size_t length, size_t capacity)
{
    size_t count = 0;
    if (length > 0)
    {
        OpenThroughPool(m_File, m_Path);
        if (m_File.IsOpen())
            count = m_File.ReadAt(static_cast<std::int64_t>(position), destination, length);
    }
    std::memset(destination + count, 0, capacity - count);
}

int FileCacherRead::WindowFor(size_t block)
{
    for (int w = 0; w < kWindowCount; ++w)
    {
        const ReadWindow& window = m_Windows[w];
        if (window.firstBlock != kNoBlock && block >= window.firstBlock && block - window.firstBlock < window.blockCount)
            return w;
    }
    // Initially m_NextBlock is kNoBlock, so a first read of block 0 goes alone and sets it to 1.
    // In a long file, reading block 1 then fills a window with blocks 1 to 16, and block 17 is the
    // next to fill one.
    if (block != m_NextBlock || BlockLength(block) == 0)
        return -1;
    // Blocks of a file that is not open are read alone: opening is tried
    // again for each of them.
    if (!m_File.IsOpen())
        return -1;
    for (int w = 0; w < kWindowCount; ++w)
    {
        ReadWindow& window = m_Windows[w];
        // Cached blocks still point into this window, so refilling it would change bytes under
        // them. If both windows are in use, the block is read alone.
        if (window.views != 0)
            continue;
        if (!window.bytes)
            window.bytes.reset(new std::uint8_t[kWindowBlocks * m_BlockSize]);
        const std::uint64_t start = static_cast<std::uint64_t>(block) * m_BlockSize;
        const size_t length = static_cast<size_t>(std::min<std::uint64_t>(kWindowBlocks * m_BlockSize, m_FileLength - start));
        window.firstBlock = block;
        // Rounds up so that a partial last block counts: 23616 bytes left in blocks of 16384 give
        // 2 blocks, and the remainder of the second is zeroed.
        window.blockCount = (length + m_BlockSize - 1) / m_BlockSize;
        ReadZeroFilled(window.bytes.get(), start, length, window.blockCount * m_BlockSize);
        m_NextBlock = block + window.blockCount;
        return w;
    }
    return -1;
}

// Puts the block into a free slot, evicting first when the cache is full.
size_t FileCacherRead::LoadBlock(size_t block)
{
    // When all cached blocks are locked, nothing is evicted and the cache grows past its limit;
    // UnlockCacheBlock shrinks it later.
    if (m_CachedBlocks >= m_MaxCachedBlocks)
        EvictOneBlock();
    size_t slot = 0;
    while (slot < m_Slots.size() && m_Slots[slot].block != kNoBlock)
        ++slot;
    // Growing the vector moves the slots but not the heap buffers they own, so pointers handed out
    // by earlier locks stay valid.
    if (slot == m_Slots.size())
        m_Slots.emplace_back();
    CacheBlock& entry = m_Slots[slot];
    entry.block = block;
    entry.lockCount = 0;
    entry.lastUse = 0;
    ++m_CachedBlocks;

    entry.window = WindowFor(block);
    if (entry.window >= 0)
    {
        ReadWindow& window = m_Windows[entry.window];
        ++window.views;
        entry.view = window.bytes.get() + (block - window.firstBlock) * m_BlockSize;
        return slot;
    }
    if (!entry.bytes)
        entry.bytes.reset(new std::uint8_t[m_BlockSize]);
    entry.view = entry.bytes.get();
    ReadZeroFilled(entry.view, static_cast<std::uint64_t>(block) * m_BlockSize, BlockLength(block), m_BlockSize);
    m_NextBlock = block + 1;
    return slot;
}

void FileCacherRead::LockCacheBlock(size_t block, std::uint8_t** begin, std::uint8_t** end)
{
    size_t slot = FindSlot(block);
    if (slot == kNoSlot)
        slot = LoadBlock(block);
    m_LastSlot = slot;

    CacheBlock& entry = m_Slots[slot];
    entry.lastUse = ++m_UseCounter;
    ++entry.lockCount;
    *begin = entry.view;
    *end = *begin + BlockLength(block);
}

void FileCacherRead::LockCacheBlockForWrite(size_t, std::uint8_t**, std::uint8_t**)
{
}

void FileCacherRead::UnlockCacheBlock(size_t block)
{
    size_t slot = FindSlot(block);
    if (slot == kNoSlot)
        return;
    CacheBlock& entry = m_Slots[slot];
    --entry.lockCount;
    if (entry.lockCount == 0 && m_CachedBlocks > m_MaxCachedBlocks)
        EvictOneBlock();
}

// The least recently used unlocked block goes; locked blocks always stay.
void FileCacherRead::EvictOneBlock()
{
    CacheBlock* oldest = nullptr;
    for (CacheBlock& entry : m_Slots)
    {
        if (entry.block != kNoBlock && entry.lockCount == 0 && (oldest == nullptr || entry.lastUse < oldest->lastUse))
            oldest = &entry;
    }
    if (oldest != nullptr)
    {
        // The window keeps its bytes until it is refilled, so until then the block can be cached
        // again without a read.
        if (oldest->window >= 0)
            --m_Windows[oldest->window].views;
        oldest->window = -1;
        oldest->block = kNoBlock;
        --m_CachedBlocks;
    }
}

bool FileCacherRead::SetFileLength(std::uint64_t)
{
    return false;
}

void FileCacherRead::DirectRead(void* destination, std::uint64_t position, size_t length)
{
    // Testing position first keeps the unsigned subtraction from wrapping.
    if (position > m_FileLength || m_FileLength - position < length)
        LogMessage("m_FileSize - position < size", 0, ZORVA_SOURCE_FILE, 181, kLogModeFatal, 0, 0);

    // What a window already holds of the start is not read again.
    std::uint8_t* output = static_cast<std::uint8_t*>(destination);
    for (const ReadWindow& window : m_Windows)
    {
        if (window.firstBlock == kNoBlock)
            continue;
        const std::uint64_t windowStart = static_cast<std::uint64_t>(window.firstBlock) * m_BlockSize;
        const std::uint64_t windowEnd = std::min<std::uint64_t>(windowStart + window.blockCount * m_BlockSize, m_FileLength);
        if (position < windowStart || position >= windowEnd)
            continue;
        const size_t held = static_cast<size_t>(std::min<std::uint64_t>(length, windowEnd - position));
        std::memcpy(output, window.bytes.get() + (position - windowStart), held);
        output += held;
        position += held;
        length -= held;
        break;
    }
    // When the window held everything, length is 0 here and the file is not touched.
    ReadZeroFilled(output, position, length, length);
}

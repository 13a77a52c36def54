#include "Runtime/Serialize/FileCache.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

// The pool of open files shared by every file cache: the least recently
// used file is closed when a sixth one is needed.
enum { kOpenFilePoolSize = 5 };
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
    : m_BlockSize(blockSize > 0 ? blockSize : 1)
    , m_MaxCachedBlocks(maxCachedBlocks)
    , m_FileLength(0)
    , m_UseCounter(0)
    , m_Path(MakeAbsolutePath(path))
{
    m_FileLength = static_cast<std::uint64_t>(std::max<std::int64_t>(::GetFileLength(m_Path), 0));
}

FileCacherRead::~FileCacherRead()
{
    m_Blocks.clear();
    RemoveFromPool(m_File);
}

size_t FileCacherRead::BlockLength(size_t block) const
{
    std::uint64_t blockStart = static_cast<std::uint64_t>(block) * m_BlockSize;
    if (blockStart >= m_FileLength)
        return 0;
    return static_cast<size_t>(std::min<std::uint64_t>(m_BlockSize, m_FileLength - blockStart));
}

void FileCacherRead::LockCacheBlock(size_t block, std::uint8_t** begin, std::uint8_t** end)
{
    std::map<size_t, CacheBlock>::iterator it = m_Blocks.find(block);
    if (it == m_Blocks.end())
    {
        if (m_Blocks.size() >= m_MaxCachedBlocks)
            EvictOneBlock();
        CacheBlock& entry = m_Blocks[block];
        // Zeroed, so that bytes the file no longer has never show old memory.
        entry.bytes.assign(m_BlockSize, 0);
        entry.block = block;
        entry.lockCount = 0;
        entry.lastUse = 0;
        size_t length = BlockLength(block);
        if (length > 0)
        {
            OpenThroughPool(m_File, m_Path);
            if (m_File.IsOpen())
                m_File.Read(static_cast<std::int64_t>(block) * static_cast<std::int64_t>(m_BlockSize), entry.bytes.data(), length);
        }
        it = m_Blocks.find(block);
    }

    CacheBlock& entry = it->second;
    entry.lastUse = ++m_UseCounter;
    ++entry.lockCount;
    *begin = entry.bytes.data();
    *end = *begin + BlockLength(block);
}

void FileCacherRead::LockCacheBlockForWrite(size_t, std::uint8_t**, std::uint8_t**)
{
}

void FileCacherRead::UnlockCacheBlock(size_t block)
{
    std::map<size_t, CacheBlock>::iterator it = m_Blocks.find(block);
    if (it == m_Blocks.end())
        return;
    --it->second.lockCount;
    if (it->second.lockCount == 0 && m_Blocks.size() > m_MaxCachedBlocks)
        EvictOneBlock();
}

// The least recently used unlocked block goes; locked blocks always stay.
void FileCacherRead::EvictOneBlock()
{
    std::map<size_t, CacheBlock>::iterator oldest = m_Blocks.end();
    for (std::map<size_t, CacheBlock>::iterator it = m_Blocks.begin(); it != m_Blocks.end(); ++it)
    {
        if (it->second.lockCount == 0 && (oldest == m_Blocks.end() || it->second.lastUse < oldest->second.lastUse))
            oldest = it;
    }
    if (oldest != m_Blocks.end())
        m_Blocks.erase(oldest);
}

bool FileCacherRead::SetFileLength(std::uint64_t)
{
    return false;
}

void FileCacherRead::DirectRead(void* destination, std::uint64_t position, size_t length)
{
    if (position > m_FileLength || m_FileLength - position < length)
        LogMessage("m_FileSize - position < size", 0, ZORVA_SOURCE_FILE, 181, kLogModeFatal, 0, 0);

    OpenThroughPool(m_File, m_Path);
    size_t count = 0;
    if (m_File.IsOpen())
        count = m_File.Read(static_cast<std::int64_t>(position), destination, length);
    std::memset(static_cast<std::uint8_t*>(destination) + count, 0, length - count);
}

/*
 * Writes the files of a decompressed download into a temporary cache folder and moves that folder
 * into place once the download is complete. ProcessOutput collects output until the directory can
 * be read, then hands it and each later output to WriteOutput, which cuts the data into files by
 * their offsets. Finish must come last: it adds the empty files and the info file, replaces an
 * older copy and renames the folder. The destructor removes a temporary folder that was not moved.
 */
#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamDiskCache.h"

#include "PlatformDependent/CommonWebPlugin/CacheInfoFiles.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>

static const char* const kNoSpaceError = "Not enough space in cache to write file.";
static const char* const kWriteError = "Couldn't write to cache file!";
static const char* const kHeaderFileError = "Couldn't write cache header file.";
static const char* const kRemoveError = "Couldn't remove existing cached file.";
static const char* const kMoveError = "Couldn't move cache data into place.";
static const char* const kDirectoryError = "Invalid Zorva Web File (Can't read Directory).";
static const char* const kLockFileName = "__lock";

static std::atomic<const DownloadCacheAccess*> gAccess(nullptr);

void SetDownloadCacheAccess(const DownloadCacheAccess* access)
{
    gAccess.store(access);
}

const DownloadCacheAccess* GetDownloadCacheAccess()
{
    return gAccess.load();
}

CompressedFileStreamDiskCache::CompressedFileStreamDiskCache(const std::string& url, int version)
    : m_OpenEntry(-1)
    , m_URL(url)
    , m_Version(version)
    , m_TotalBytesWritten(0)
    , m_Access(GetDownloadCacheAccess())
    , m_DirectoryParsed(false)
{
    if (m_Access == nullptr)
    {
        SetError(kWriteError);
        return;
    }
    // A fresh GUID gives each object its own folder, so two downloads of the same URL do not write
    // into each other's files.
    GUID guid;
    guid.Init();
    m_TemporaryFolder = m_Access->getCachePath(AppendPathName("Temp", GUIDToString(guid)), true);
    // The lock is held while the folder is written: eviction and cleaning
    // (in this process or another) see the folder in use.
    if (m_TemporaryFolder.empty() || !m_Lock.Open(AppendPathName(m_TemporaryFolder, kLockFileName), kWritePermission)
        || !m_Lock.Lock(kFileLockExclusive, false))
        SetError(kWriteError);
}

CompressedFileStreamDiskCache::~CompressedFileStreamDiskCache()
{
    CloseAndRemoveTemporaryFolder();
}

void CompressedFileStreamDiskCache::CloseAndRemoveTemporaryFolder()
{
    // After a successful Finish the folder has been renamed, so nothing is left to remove under
    // this name.
    if (m_TemporaryFolder.empty() || !DirectoryExists(m_TemporaryFolder))
        return;
    m_File.Close();
    m_Lock.Close();
    DeleteFileOrDirectory(m_TemporaryFolder);
}

void CompressedFileStreamDiskCache::AddEntry(const std::string& name, std::uint32_t start, std::uint32_t end)
{
    m_Entries.push_back(Entry{ name, start, end });
}

bool CompressedFileStreamDiskCache::ProcessOutput(size_t count)
{
    // GetBytesDecompressed still gives the count before this output, so it is the position of
    // m_Output's first byte in the decompressed data.
    const std::uint64_t position = GetBytesDecompressed();
    if (position == 0)
    {
        const std::uint64_t size = GetUncompressedSize();
        // Space for the whole uncompressed size is settled once, before anything is written;
        // eviction is tried only when the free space falls short.
        if (m_Access->freeSpace() < size && !m_Access->ensureSpace(size))
        {
            SetError(kNoSpaceError);
            return false;
        }
    }
    if (m_DirectoryParsed)
        return WriteOutput(m_Output, position, count);

    // The directory is read from the first bytes; they are kept until it
    // reads (a first output cut short by the chunk it came from may hold
    // only part of it), up to one output buffer's worth.
    m_Prefix.insert(m_Prefix.end(), m_Output, m_Output + count);
    if (!ReadDirectory(m_Prefix.data(), m_Prefix.size()))
    {
        // Without a directory, give up once 262144 bytes are held or the data has ended; otherwise
        // return true and try again with the next output added.
        if (m_Prefix.size() >= zorvaweb::kOutputBufferSize || position + count >= GetUncompressedSize())
        {
            SetError(kDirectoryError);
            return false;
        }
        return true;
    }
    m_DirectoryParsed = true;
    // The names come from the download and are joined to the folder's path, so all of them are
    // checked before the first file is opened.
    for (const Entry& entry : m_Entries)
    {
        if (!IsSafeCacheFileName(entry.name))
        {
            SetError(kWriteError);
            return false;
        }
    }
    // m_Written runs parallel to m_Entries. Only indices are sorted, so the entries keep the
    // directory's order for the list that Finish stores.
    m_Written.assign(m_Entries.size(), 0);
    m_WriteOrder.clear();
    for (size_t i = 0; i < m_Entries.size(); ++i)
        m_WriteOrder.push_back(i);
    std::stable_sort(m_WriteOrder.begin(), m_WriteOrder.end(),
                     [this](size_t a, size_t b) { return m_Entries[a].offset < m_Entries[b].offset; });
    // The prefix holds all output since position 0, this one included, so it is written from 0.
    // The swap leaves m_Prefix empty and frees the memory on return.
    std::vector<std::uint8_t> prefix;
    prefix.swap(m_Prefix);
    return WriteOutput(prefix.data(), 0, prefix.size());
}

bool CompressedFileStreamDiskCache::WriteOutput(const std::uint8_t* data, std::uint64_t position, size_t count)
{
    const std::uint64_t outputEnd = position + count;
    // One file is open at a time; an entry waits while another's file is
    // open, and the pass (in the order of the files' offsets) is repeated
    // until no entry can take more.
    bool progress = true;
    while (progress)
    {
        progress = false;
        for (size_t i : m_WriteOrder)
        {
            const Entry& entry = m_Entries[i];
            // For a file at 100 to 300 with 156 bytes written and output covering 256 to 512, from
            // is 256 and to is 300: 44 bytes go to file position 156.
            const std::uint64_t from = std::max<std::uint64_t>(entry.offset + std::uint64_t(m_Written[i]), position);
            const std::uint64_t to = std::min<std::uint64_t>(entry.end, outputEnd);
            if (from >= to || entry.offset + std::uint64_t(m_Written[i]) >= entry.end)
                continue;
            if (m_OpenEntry != -1 && m_OpenEntry != int(i))
                continue;
            // Bytes of this file that went by while another was open are
            // gone from the output: the file could only be written with a hole.
            if (from != entry.offset + std::uint64_t(m_Written[i]))
            {
                // With files at 100 to 300 and 200 to 400, an output ending at 250 leaves the
                // first one open. The next output starts at 250 while the second file still needs
                // byte 200, so this fails; one output covering both would work.
                SetError(kWriteError);
                return false;
            }
            if (m_OpenEntry == -1)
            {
                if (!m_File.Open(AppendPathName(m_TemporaryFolder, entry.name), kWritePermission))
                {
                    SetError(kWriteError);
                    return false;
                }
                m_OpenEntry = int(i);
            }
            if (!m_File.Write(std::int64_t(from - entry.offset), data + (from - position), size_t(to - from)))
            {
                SetError(kWriteError);
                return false;
            }
            m_Written[i] += std::uint32_t(to - from);
            m_TotalBytesWritten += to - from;
            progress = true;
            if (entry.offset + std::uint64_t(m_Written[i]) == entry.end)
            {
                // A failed close can mean that buffered data did not reach the disk, so it counts
                // as a write error.
                const bool closed = m_File.Close();
                m_OpenEntry = -1;
                if (!closed)
                {
                    SetError(kWriteError);
                    return false;
                }
            }
        }
    }
    return true;
}

void CompressedFileStreamDiskCache::Finish()
{
    if (GetError() != nullptr)
        return;
    if (!m_DirectoryParsed)
    {
        SetError(kDirectoryError);
        return;
    }
    // Files of no bytes were never opened by the output.
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].offset == m_Entries[i].end
            && !WriteBytesToFile("", 0, AppendPathName(m_TemporaryFolder, m_Entries[i].name)))
        {
            SetError(kWriteError);
            return;
        }
    }

    const std::string finalFolder = m_Access->getDownloadFolder(m_URL, m_Version);
    // Only the parent is created, since the rename turns the temporary folder itself into the
    // final one.
    if (finalFolder.empty() || !CreateDirectoryRecursive(PathDirectoryPart(finalFolder)))
    {
        SetError(kMoveError);
        return;
    }
    DownloadInfo info;
    info.lastUsed = int(std::time(nullptr));
    for (const Entry& entry : m_Entries)
        info.files.push_back(entry.name);
    std::uint64_t infoSize = 0;
    if (!WriteDownloadInfo(m_TemporaryFolder, info, &infoSize))
    {
        SetError(kHeaderFileError);
        return;
    }
    m_TotalBytesWritten += infoSize;
    // The older copy goes only after the new folder is fully written; renaming onto a folder that
    // still holds files would fail.
    if ((DirectoryExists(finalFolder) || FileExists(finalFolder)) && !DeleteFileOrDirectory(finalFolder))
    {
        SetError(kRemoveError);
        return;
    }
    // The lock file is closed and deleted before the rename: an open file can block the move on
    // Windows, and the landed folder would otherwise carry the lock along.
    m_Lock.Close();
    DeleteFileOrDirectory(AppendPathName(m_TemporaryFolder, kLockFileName));
    if (std::rename(MakeAbsolutePath(m_TemporaryFolder).c_str(), MakeAbsolutePath(finalFolder).c_str()) != 0)
    {
        SetError(kMoveError);
        return;
    }
    m_FinalFolder = finalFolder;
    ConsolePrintf("%s cached to %s\n", m_URL.c_str(), finalFolder.c_str());
    // Accounted only after the rename, so a failed move does not add to the cache's size.
    m_Access->registerDownload(finalFolder, m_TotalBytesWritten);
    FreeDecoder();
}

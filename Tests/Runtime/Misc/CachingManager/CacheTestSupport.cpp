/*
 * Gives cache tests an isolated device home, hand-made download folders and a second process that
 * holds a file lock. The home destroys the caching manager on entry and exit, so a manager never
 * outlives the folder it was made in. The child process reports through one pipe and waits on
 * another.
 */
#include "Tests/Runtime/Misc/CachingManager/CacheTestSupport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "PlatformDependent/CommonWebPlugin/CacheInfoFiles.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

// The previous home is saved before it is replaced, and the old manager goes first so that the
// next use makes one under the new home.
TemporaryDeviceHome::TemporaryDeviceHome() : m_Previous(GetDeviceHomeFolder())
{
    DestroyCachingManager();
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/zorva-cache-home-XXXXXX";
    // mkdtemp writes the chosen name into the buffer, so the string must be writable.
    if (mkdtemp(&pattern[0]) != nullptr)
        m_Path = pattern;
    SetDeviceHomeFolder(m_Path);
}

TemporaryDeviceHome::~TemporaryDeviceHome()
{
    DestroyCachingManager();
    SetDeviceHomeFolder(m_Previous);
    if (!m_Path.empty())
        DeleteFileOrDirectory(m_Path);
}

std::string MakeDownloadFolder(const std::string& cacheFolder, const std::string& name, int lastUsed)
{
    const std::string folder = AppendPathName(cacheFolder, name);
    CreateDirectoryRecursive(folder);
    const std::vector<char> data(100, 'd');
    WriteBytesToFile(data.data(), data.size(), AppendPathName(folder, "data"));
    DownloadInfo info;
    info.lastUsed = lastUsed;
    info.files = { "data" };
    WriteDownloadInfo(folder, info);
    return folder;
}

std::int64_t FolderBytes(const std::string& folder)
{
    std::set<std::string> paths;
    ListDirectoryContents(folder, paths);
    std::int64_t total = 0;
    for (const std::string& path : paths)
        total += DirectoryExists(path) ? FolderBytes(path) : GetFileLength(path);
    return total;
}

LockingChildProcess::LockingChildProcess(const std::string& path) : m_Child(-1), m_Release(-1), m_Holding(false)
{
    int ready[2], release[2];
    if (pipe(ready) != 0)
        return;
    if (pipe(release) != 0)
    {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    // Built before the fork, because allocating memory in the child could deadlock.
    const std::string absolute = MakeAbsolutePath(path);
    m_Child = fork();
    if (m_Child == 0)
    {
        // Only calls that are safe after fork in a threaded program.
        close(ready[0]);
        // If the child kept this end open, its read below would never see the end of the pipe.
        close(release[1]);
        const int file = open(absolute.c_str(), O_CREAT | O_RDWR, 0644);
        const char held = file >= 0 && flock(file, LOCK_EX) == 0 ? 'y' : 'n';
        if (write(ready[1], &held, 1) != 1)
            _exit(1);
        char done;
        while (read(release[0], &done, 1) > 0)
        {
        }
        // Skips the exit handlers and buffered output inherited from the parent; the lock goes
        // with the process.
        _exit(0);
    }
    // Lets the read below return if the child dies without reporting.
    close(ready[1]);
    close(release[0]);
    m_Release = release[1];
    char held = 'n';
    if (m_Child > 0 && read(ready[0], &held, 1) == 1)
        m_Holding = held == 'y';
    close(ready[0]);
}

LockingChildProcess::~LockingChildProcess()
{
    // Closing the pipe ends the child's read, so it must precede waitpid, which would otherwise
    // wait forever.
    if (m_Release >= 0)
        close(m_Release);
    if (m_Child > 0)
        waitpid(m_Child, nullptr, 0);
}

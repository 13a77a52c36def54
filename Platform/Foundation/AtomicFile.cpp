#include "Platform/Foundation/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static AtomicWriteHook gAtomicWriteHook = NULL;

void SetAtomicWriteHookForTests(AtomicWriteHook hook)
{
    gAtomicWriteHook = hook;
}

static std::string Failure(const char* what, const std::string& path, int errorNumber)
{
    return std::string(what) + " " + path + ": " + std::strerror(errorNumber);
}

static std::string ParentFolder(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

static bool CreateFolders(const std::string& folder, std::string* error)
{
    struct stat info;
    if (stat(folder.c_str(), &info) == 0)
    {
        if (S_ISDIR(info.st_mode))
            return true;
        *error = Failure("cannot create folder", folder, ENOTDIR);
        return false;
    }
    std::string parent = ParentFolder(folder);
    if (parent != folder && !CreateFolders(parent, error))
        return false;
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
    {
        *error = Failure("cannot create folder", folder, errno);
        return false;
    }
    return true;
}

static bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

// The rename is only durable once the folder's entry is on disk.
static bool SyncFolder(const std::string& folder, std::string* error)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
    {
        *error = Failure("cannot open folder", folder, errno);
        return false;
    }
    bool ok = fsync(fd) == 0;
    if (!ok)
        *error = Failure("cannot flush folder", folder, errno);
    close(fd);
    return ok;
}

static std::string LastComponent(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

static const char kTemporaryMarker[] = ".tmp-";
static const size_t kTemporaryRandomLength = 6;

// Removes the temporary files that writers which died mid-write left beside
// path. A writer holds a lock on its temporary file for as long as it
// exists, and the lock goes with the writer's process: a file that can be
// locked has no writer any more.
static void RemoveAbandonedTemporaries(const std::string& folder, const std::string& path)
{
    const std::string prefix = LastComponent(path) + kTemporaryMarker;
    DIR* dir = opendir(folder.c_str());
    if (dir == NULL)
        return;
    while (struct dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kTemporaryRandomLength || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string temporary = folder + "/" + name;
        int fd = open(temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat info;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(temporary.c_str());
        close(fd);
    }
    closedir(dir);
}

// A new temporary file beside path, opened for writing and locked; -1 with
// error on failure.
static int CreateLockedTemporary(const std::string& path, std::string* temporary, std::string* error)
{
    for (;;)
    {
        std::string name = path + kTemporaryMarker + std::string(kTemporaryRandomLength, 'X');
        // mkstemp makes the file with mode 0600 and never through a link.
        int fd = mkostemp(&name[0], O_CLOEXEC);
        if (fd < 0)
        {
            *error = Failure("cannot create", name, errno);
            return -1;
        }
        if (flock(fd, LOCK_EX) != 0)
        {
            *error = Failure("cannot lock", name, errno);
            close(fd);
            unlink(name.c_str());
            return -1;
        }
        struct stat info;
        if (fstat(fd, &info) != 0)
        {
            *error = Failure("cannot read", name, errno);
            close(fd);
            unlink(name.c_str());
            return -1;
        }
        if (info.st_nlink > 0)
        {
            *temporary = name;
            return fd;
        }
        // Another writer's clean-up took the file before it was locked: it
        // is gone, and a new one is made.
        close(fd);
    }
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error)
{
    std::string ignored;
    if (error == NULL)
        error = &ignored;

    std::string folder = ParentFolder(path);
    if (!CreateFolders(folder, error))
        return false;
    RemoveAbandonedTemporaries(folder, path);

    std::string temporary;
    int fd = CreateLockedTemporary(path, &temporary, error);
    if (fd < 0)
        return false;
    bool written = false;
    if (!WriteAll(fd, bytes))
        *error = Failure("cannot write", temporary, errno);
    else if (fsync(fd) != 0)
        *error = Failure("cannot flush", temporary, errno);
    else
        written = true;

    if (written && gAtomicWriteHook != NULL)
        gAtomicWriteHook();

    // Renamed while still locked and open, so no clean-up takes it first.
    if (written && rename(temporary.c_str(), path.c_str()) != 0)
    {
        *error = Failure("cannot replace", path, errno);
        written = false;
    }
    if (!written)
        unlink(temporary.c_str());
    // The bytes were flushed before the rename: closing cannot lose them.
    close(fd);
    return written && SyncFolder(folder, error);
}

ReadFileResult ReadWholeFile(const std::string& path, std::string* bytes, std::string* error)
{
    std::string ignored;
    if (error == NULL)
        error = &ignored;

    // Non-blocking, so a pipe left at the path cannot hang the open.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        // A file where a folder should be means there is no store either.
        if (errno == ENOENT || errno == ENOTDIR)
            return kReadFileMissing;
        *error = Failure("cannot open", path, errno);
        return kReadFileFailed;
    }
    struct stat info;
    if (fstat(fd, &info) != 0)
    {
        *error = Failure("cannot read", path, errno);
        close(fd);
        return kReadFileFailed;
    }
    if (!S_ISREG(info.st_mode))
    {
        *error = Failure("cannot read", path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        close(fd);
        return kReadFileFailed;
    }

    // Read to the end rather than trusting the size: the file may change.
    std::string contents;
    char buffer[65536];
    for (;;)
    {
        ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            *error = Failure("cannot read", path, errno);
            close(fd);
            return kReadFileFailed;
        }
        if (got == 0)
            break;
        contents.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    bytes->swap(contents);
    return kReadFileOK;
}

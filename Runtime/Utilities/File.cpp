/*
 * Wraps a stdio stream in a class that tracks its position, and adds whole-file, folder and path
 * helpers over POSIX calls. Relative paths are joined to a current directory string held here;
 * changing it does not move the process's working folder. The class remembers the stream's offset
 * so that sequential access can skip the seek, and marks it as -1 after a failure so that the next
 * positioned access seeks again. The directory string and the retry sleep function are plain
 * globals without a lock.
 */
#include "Runtime/Utilities/File.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cerrno>
#include <dirent.h>
#include <iterator>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

static_assert(kFileLockShared == LOCK_SH && kFileLockExclusive == LOCK_EX && kFileLockUnlock == LOCK_UN,
              "lock operations are passed to flock as they are");

static std::string gCurrentDirectory;

// Log lines of this file carry fixed line numbers: they are part of the
// console output that people search for.
static void LogFileError(const std::string& message, int line)
{
    LogMessageString(message, 0, ZORVA_SOURCE_FILE, line, kLogModeError, 0, 0);
}

static void DefaultRetrySleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

static FileRetrySleepFunction gRetrySleep = DefaultRetrySleep;

void SetFileRetrySleepForTests(FileRetrySleepFunction sleep)
{
    // Null puts the real sleep back.
    gRetrySleep = sleep ? sleep : DefaultRetrySleep;
}

File::File()
    : m_Position(0)
    , m_File(NULL)
{
}

File::~File()
{
    if (m_File != NULL)
        Close();
}

// Tries fopen once, or up to five times with kRetryOnOpenFail. The pause comes before each retry,
// not after the last try, so a file that never opens costs four pauses of 0.2 seconds, 0.8 in all.
// A mode outside the table skips fopen and ends in the same failure path.
bool File::Open(const std::string& path, FilePermission mode, int flags)
{
    static const char* const kModeStrings[] = { "rb", "wb", "r+b", "ab" };
    static_assert(std::size(kModeStrings) == kAppendPermission + 1, "one mode string per permission");
    const int kAttemptsWithRetry = 5;
    const double kRetryPause = 0.2;

    // Must come before m_Path is assigned: Close names the old path in its error message and then
    // clears it.
    Close();
    m_Path = path;

    bool validMode = mode >= kReadPermission && mode <= kAppendPermission;
    if (validMode)
    {
        std::string absolutePath = MakeAbsolutePath(path);
        int attempts = (flags & kRetryOnOpenFail) ? kAttemptsWithRetry : 1;
        for (int attempt = 0; attempt < attempts && m_File == NULL; ++attempt)
        {
            if (attempt > 0)
                gRetrySleep(kRetryPause);
            m_File = fopen(absolutePath.c_str(), kModeStrings[mode]);
        }
    }

    if (m_File != NULL)
    {
        m_Position = 0;
        // Existing content may precede the first append, so the position is asked of the stream
        // instead of assumed to be 0.
        if (mode == kAppendPermission)
            m_Position = ftello(m_File);
    }
    else if (!(flags & kSilentReturnOnOpenFail))
    {
        LogFileError("Failed to open file at path: " + path, 281);
    }
    return m_File != NULL;
}

// Needs an open stream, which Read and Write check first. While m_Position is -1, no offset from 0
// upwards matches it, so a real seek takes place.
bool File::SeekTo(std::int64_t offset)
{
    if (offset == m_Position)
        return true;
    if (fseeko(m_File, offset, SEEK_SET) != 0)
    {
        m_Position = -1;
        return false;
    }
    m_Position = offset;
    return true;
}

// A short count without an error means the end of the file: asking for 100 bytes at offset 50 of
// an 80-byte file returns 30 and leaves the position at 80. A failed seek or read returns 0, so
// the count alone does not tell an error from the end.
size_t File::Read(std::int64_t offset, void* buffer, size_t length)
{
    if (m_File == NULL)
    {
        LogFileError("Reading failed because the file was not opened", 376);
        return 0;
    }
    if (!SeekTo(offset))
        return 0;

    size_t count = fread(buffer, 1, length, m_File);
    if (count < length && ferror(m_File))
    {
        // The error indicator would otherwise turn every later short read
        // at the end of the file into a failure too.
        clearerr(m_File);
        m_Position = -1;
        return 0;
    }
    m_Position += static_cast<std::int64_t>(count);
    return count;
}

// Reads through pread, which takes its own offset and does not move the descriptor's, so
// m_Position stays as it was. The loop is needed because pread may deliver less than asked. An
// interrupted call is repeated and the end of the file returns what has arrived so far, but
// another error returns 0 even after part of the data was read.
size_t File::ReadAt(std::int64_t offset, void* buffer, size_t length)
{
    if (m_File == NULL)
    {
        LogFileError("Reading failed because the file was not opened", 376);
        return 0;
    }
    const int descriptor = fileno(m_File);
    std::uint8_t* output = static_cast<std::uint8_t*>(buffer);
    size_t count = 0;
    while (count < length)
    {
        const ssize_t got = pread(descriptor, output + count, length - count, static_cast<off_t>(offset) + static_cast<off_t>(count));
        if (got > 0)
            count += static_cast<size_t>(got);
        else if (got == 0)
            break;
        else if (errno != EINTR)
            return 0;
    }
    return count;
}

// Success means the stream has accepted all the bytes; they may stay in its buffer until it is
// flushed or closed.
bool File::Write(std::int64_t offset, const void* data, size_t length)
{
    if (m_File == NULL)
    {
        LogFileError("Writing failed because the file was not opened", 449);
        return false;
    }
    if (!SeekTo(offset))
        return false;
    if (fwrite(data, 1, length, m_File) != length)
    {
        clearerr(m_File);
        m_Position = -1;
        return false;
    }
    m_Position += static_cast<std::int64_t>(length);
    return true;
}

bool File::Write(const void* data, size_t length)
{
    if (m_File == NULL)
    {
        LogFileError("Writing failed because the file was not opened", 407);
        return false;
    }
    if (fwrite(data, 1, length, m_File) != length)
    {
        // Part of the data may have gone out: the stream is no longer where
        // the position says, so the next positioned access must seek.
        clearerr(m_File);
        m_Position = -1;
        return false;
    }
    // An unknown position has to stay unknown. Adding 10 to -1 would give 9, and a later access at
    // offset 9 would then skip the seek it needs.
    if (m_Position >= 0)
        m_Position += static_cast<std::int64_t>(length);
    return true;
}

// Succeeds when nothing is open, so Open can call it unconditionally. Buffered data is flushed by
// fclose, which is why its failure is reported to the caller.
bool File::Close()
{
    bool closed = true;
    if (m_File != NULL)
    {
        if (fclose(m_File) != 0)
        {
            LogFileError("Closing file " + m_Path, 298);
            closed = false;
        }
        // Dropped after a failed fclose as well, since the stream may not be used again in either
        // case.
        m_File = NULL;
    }
    m_Path.clear();
    return closed;
}

// With block false, a conflicting lock held elsewhere makes flock fail at once, and the result is
// false instead of a wait.
bool File::Lock(FileLockOperation operation, bool block)
{
    if (m_File == NULL)
        return false;
    int op = operation;
    if (!block)
        op |= LOCK_NB;
    return flock(fileno(m_File), op) == 0;
}

// Opens path for the whole-file helpers; only regular files qualify (a
// folder opens for reading too, but its "length" is meaningless).
static FILE* OpenRegularFileForReading(const std::string& path)
{
    FILE* file = fopen(MakeAbsolutePath(path).c_str(), "rb");
    if (file == NULL)
        return NULL;
    struct stat status;
    // The opened stream is checked, not the path, so the answer holds for the very file that will
    // be read.
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode))
    {
        fclose(file);
        return NULL;
    }
    return file;
}

// Leaves the stream at its end, so a caller that goes on to read must seek back to the start.
// Returns -1 on failure.
static std::int64_t StreamLength(FILE* file)
{
    if (fseeko(file, 0, SEEK_END) != 0)
        return -1;
    return ftello(file);
}

// A path that cannot be opened or is no regular file gives 0, just like an empty file; -1 means
// the file opened but could not be measured.
std::int64_t GetFileLength(const std::string& path)
{
    FILE* file = OpenRegularFileForReading(path);
    if (file == NULL)
        return 0;
    std::int64_t length = StreamLength(file);
    fclose(file);
    return length;
}

// The output keeps its old content when the file cannot be opened or measured, and is cleared when
// the read falls short. An empty file succeeds with an empty string.
bool ReadFileToString(std::string& output, const std::string& path)
{
    FILE* file = OpenRegularFileForReading(path);
    if (file == NULL)
        return false;
    std::int64_t length = StreamLength(file);
    if (length < 0)
    {
        fclose(file);
        return false;
    }
    output.resize(static_cast<size_t>(length));
    bool complete = fseeko(file, 0, SEEK_SET) == 0 &&
                    fread(&output[0], 1, output.size(), file) == output.size();
    fclose(file);
    if (!complete)
        output.clear();
    return complete;
}

bool ReadFileToBuffer(const std::string& path, void* buffer, size_t length)
{
    FILE* file = OpenRegularFileForReading(path);
    if (file == NULL)
        return false;
    std::int64_t fileLength = StreamLength(file);
    // The sign test must come first, as -1 cast to unsigned would pass the size test. With length
    // 16, a 20-byte file fills the buffer from its first 16 bytes, while a 10-byte file fails
    // before the buffer is touched.
    bool complete = fileLength >= 0 && static_cast<std::uint64_t>(fileLength) >= length &&
                    fseeko(file, 0, SEEK_SET) == 0 && fread(buffer, 1, length, file) == length;
    fclose(file);
    return complete;
}

// Opening for writing empties an existing file, so its old content is gone even when the write
// then fails.
bool WriteBytesToFile(const void* data, size_t length, const std::string& path)
{
    File file;
    if (!file.Open(path, kWritePermission, kNormalBehavior))
        return false;
    bool written = file.Write(data, length);
    // The bytes reach the file only when the stream is flushed on closing.
    bool closed = file.Close();
    return written && closed;
}

bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

std::string MakeAbsolutePath(const std::string& path)
{
    if (IsAbsolutePath(path))
        return path;
    return AppendPathName(gCurrentDirectory, path);
}

// Tests by opening, so a folder the process may not read counts as missing.
bool DirectoryExists(const std::string& path)
{
    DIR* dir = opendir(MakeAbsolutePath(path).c_str());
    if (dir == NULL)
        return false;
    closedir(dir);
    return true;
}

// Only regular files count, and stat follows links, so a link to a regular file counts too.
bool FileExists(const std::string& path)
{
    struct stat status;
    return stat(MakeAbsolutePath(path).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Makes a single level: mkdir fails when the parent is missing. A folder that already exists is a
// success, a file of that name a failure.
bool CreateDirectory(const std::string& path)
{
    if (FileExists(path))
        return false;
    if (DirectoryExists(path))
        return true;
    return mkdir(MakeAbsolutePath(path).c_str(), 0755) == 0;
}

// Climbs until a parent exists, then creates downwards as the calls return. With only "/a"
// present, "/a/b/c" first recurses to make "/a/b" and then makes "c" in it. Levels already made
// remain when a later one fails.
bool CreateDirectoryRecursive(const std::string& path)
{
    if (DirectoryExists(PathDirectoryPart(path)))
    {
        if (DirectoryExists(path))
            return true;
        if (FileExists(path))
            return false;
        return CreateDirectory(path);
    }

    std::string::size_type slash = path.rfind('/');
    // Nothing is left to cut off, so there is no parent to create and the climb ends here.
    if (slash == std::string::npos)
        return false;
    if (!CreateDirectoryRecursive(path.substr(0, slash)))
        return false;
    return CreateDirectory(path);
}

static bool EndsWithIgnoringCase(const std::string& name, const char* suffix, size_t suffixLength)
{
    // Keeps tail from pointing before the start of a name shorter than the suffix.
    if (name.size() < suffixLength)
        return false;
    const char* tail = name.c_str() + name.size() - suffixLength;
    return strncasecmp(tail, suffix, suffixLength) == 0;
}

// Names a listing leaves out: hidden and version-control entries, editor
// backups and temporary files.
static bool IsFilteredDirectoryEntry(const std::string& name)
{
    if (name.empty() || name[0] == '.')
        return true;
    if (strcasecmp(name.c_str(), "cvs") == 0)
        return true;
    if (name[name.size() - 1] == '~')
        return true;
    // The last argument must match the suffix's length. Case is ignored, so "Scene.TMP" is left
    // out as well.
    return EndsWithIgnoringCase(name, ".tmp", 4);
}

// Entry names of a folder except "." and ".."; false when it cannot be opened.
static bool ReadDirectoryEntries(const std::string& absoluteFolder, std::vector<std::string>& names)
{
    DIR* dir = opendir(absoluteFolder.c_str());
    if (dir == NULL)
        return false;
    while (struct dirent* entry = readdir(dir))
    {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    return true;
}

// Lists one level and adds to paths without clearing it. The results are built on folder as given,
// so a relative folder yields relative paths.
bool ListDirectoryContents(const std::string& folder, std::set<std::string>& paths)
{
    std::vector<std::string> names;
    if (!ReadDirectoryEntries(MakeAbsolutePath(folder), names))
        return false;
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (!IsFilteredDirectoryEntry(names[i]))
            paths.insert(AppendPathName(folder, names[i]));
    }
    return true;
}

bool DeleteFileOrDirectory(const std::string& path)
{
    std::string absolutePath = MakeAbsolutePath(path);
    struct stat status;
    // lstat does not follow links, so a link to a folder is itself unlinked and the folder's
    // content is left alone. A missing path also comes here, and unlink's failure returns false.
    if (lstat(absolutePath.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return unlink(absolutePath.c_str()) == 0;

    // Names are collected first: removing entries while reading the folder
    // leaves it open whether removed entries are still returned.
    std::vector<std::string> names;
    // Uses the unfiltered names: rmdir needs an empty folder, and hidden or temporary entries
    // would keep it from being one.
    if (!ReadDirectoryEntries(absolutePath, names))
        return false;
    for (size_t i = 0; i < names.size(); ++i)
    {
        // Stops at the first failure; entries deleted before it are not restored.
        if (!DeleteFileOrDirectory(AppendPathName(absolutePath, names[i])))
            return false;
    }
    return rmdir(absolutePath.c_str()) == 0;
}

// A folder is in use when an entry its listing returns is, at any depth; filtered names are not
// probed. A missing path is not in use, while a file that exists but cannot be opened counts as in
// use.
bool IsFileOrFolderInUse(const std::string& path)
{
    if (DirectoryExists(path))
    {
        std::set<std::string> paths;
        ListDirectoryContents(path, paths);
        for (std::set<std::string>::const_iterator it = paths.begin(); it != paths.end(); ++it)
        {
            if (IsFileOrFolderInUse(*it))
                return true;
        }
        return false;
    }
    if (!FileExists(path))
        return false;

    File file;
    if (!file.Open(path, kReadPermission, kNormalBehavior))
        return true;
    // The probe takes the lock without waiting. Locks made by flock are advisory, so this finds
    // holders that lock the file the same way, not a process that merely has it open.
    bool inUse = !file.Lock(kFileLockExclusive, false);
    if (!inUse)
        file.Lock(kFileLockUnlock, false);
    file.Close();
    return inUse;
}

void SetCurrentDirectory(const std::string& folder)
{
    // Stored as given: a relative folder is neither resolved nor checked for existence.
    gCurrentDirectory = folder;
}

const std::string& GetCurrentDirectory()
{
    return gCurrentDirectory;
}

#pragma once
// File access of the engine: a stdio stream with a remembered position and
// logged failures, whole-file helpers and directory operations. Relative
// paths are resolved against one process-wide base folder (SetCurrentDirectory),
// which start-up sets to the application's data folder.
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

enum FilePermission : int
{
    kReadPermission = 0,      // "rb"
    kWritePermission = 1,     // "wb": truncates or creates
    kReadWritePermission = 2, // "r+b"
    kAppendPermission = 3,    // "ab": the position starts at the current end
};

enum FileOpenFlags
{
    kNormalBehavior = 0,
    kSilentReturnOnOpenFail = 1 << 0, // a failed open is not logged
    kRetryOnOpenFail = 1 << 1,        // up to 5 attempts, 0.2 s apart
};

// flock operations.
enum FileLockOperation
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockUnlock = 8,
};

class File
{
public:
    File();
    // Closes a stream that is still open, so that buffered writes reach the
    // file and the descriptor is not leaked.
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Closes any open stream first. flags: FileOpenFlags bits.
    bool Open(const std::string& path, FilePermission mode, int flags = kNormalBehavior);
    // Returns the bytes read; a short read at the end of the file is not an error.
    size_t Read(std::int64_t offset, void* buffer, size_t length);
    // The same through positioned reads of the descriptor, for readers that
    // jump about: no seek and no stream buffer, and the position is left alone.
    size_t ReadAt(std::int64_t offset, void* buffer, size_t length);
    bool Write(std::int64_t offset, const void* data, size_t length);
    // Writes at the current position.
    bool Write(const void* data, size_t length);
    // False when flushing the stream failed (the data did not reach the file).
    bool Close();
    bool Lock(FileLockOperation operation, bool block);

    bool IsOpen() const { return m_File != NULL; }
    const std::string& GetPath() const { return m_Path; }
    // -1 after a failed seek, read or write: the next positioned access seeks again.
    std::int64_t GetPosition() const { return m_Position; }

private:
    // Seeks only when the offset differs from the remembered position.
    bool SeekTo(std::int64_t offset);

    std::int64_t m_Position;
    std::string m_Path;
    FILE* m_File;
};

// Tests replace the pause between retried opens; null restores Thread::Sleep.
typedef void (*FileRetrySleepFunction)(double seconds);
void SetFileRetrySleepForTests(FileRetrySleepFunction sleep);

// Whole-file helpers. They read regular files only: anything else counts as
// a file that cannot be opened.
std::int64_t GetFileLength(const std::string& path);
bool ReadFileToString(std::string& output, const std::string& path);
bool ReadFileToBuffer(const std::string& path, void* buffer, size_t length);
bool WriteBytesToFile(const void* data, size_t length, const std::string& path);

// Directory operations.
bool IsAbsolutePath(const std::string& path);
std::string MakeAbsolutePath(const std::string& path);
bool DirectoryExists(const std::string& path);
bool FileExists(const std::string& path);
bool CreateDirectory(const std::string& path);
bool CreateDirectoryRecursive(const std::string& path);
// Adds folder/name for every entry except ".", ".." and the names the listing
// filter rejects: empty names, names beginning with ".", "cvs" in any case,
// names ending with "~" and names ending with ".tmp" in any case.
bool ListDirectoryContents(const std::string& folder, std::set<std::string>& paths);
// Removes a file, a link (not what it points to) or a whole folder tree.
bool DeleteFileOrDirectory(const std::string& path);
// True when a file (or any listed file below a folder) cannot be opened or
// is held under an advisory lock by anyone.
bool IsFileOrFolderInUse(const std::string& path);

// The base folder of relative paths; empty at start (the process's working folder).
void SetCurrentDirectory(const std::string& folder);
const std::string& GetCurrentDirectory();

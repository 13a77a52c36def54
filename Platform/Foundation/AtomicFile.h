#pragma once
// Whole-file reads and crash-safe whole-file writes.
#include <string>

// Writes the bytes to path so that path always holds either its old or its
// new contents, whatever happens during the write, even with other
// processes writing it at the same time: the bytes go to a temporary file of
// this write alone, "<path>.tmp-XXXXXX" (created with mode 0600, never
// through a symbolic link), which is flushed to disk and then renamed over
// path; the folder is then flushed too. Temporary files that writers which
// died left behind are removed. Missing parent folders are created. On
// failure the old file is untouched, the temporary file removed, and error
// says what failed.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error);

enum ReadFileResult
{
    kReadFileOK,
    kReadFileMissing,
    kReadFileFailed,
};

// Reads the whole regular file. kReadFileMissing when nothing is at path;
// kReadFileFailed (with error) when it cannot be read or is not a file.
ReadFileResult ReadWholeFile(const std::string& path, std::string* bytes, std::string* error);

// Test-only: called after the temporary file is written and flushed and
// before it is renamed over the destination (null removes it).
typedef void (*AtomicWriteHook)();
void SetAtomicWriteHookForTests(AtomicWriteHook hook);

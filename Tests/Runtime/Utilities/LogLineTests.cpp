// Where the messages of the memory pools and files come from: each one
// provoked for real, then its file and line checked.
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Tests/Support/LogLineCases.h"

namespace
{
// Makes the pool's first bubble fail the way a device out of memory does:
// the address space is capped just above what the process uses.
void MakePoolWithoutMemory()
{
    rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_AS, &saved));
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    ASSERT_GT(pages, 0);
    rlimit capped = saved;
    capped.rlim_cur = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + (rlim_t(64) << 20);
    ASSERT_EQ(0, setrlimit(RLIMIT_AS, &capped));
    {
        MemoryPool pool(false, "starved", 16, 1u << 30);
        EXPECT_EQ(0u, pool.GetBubbleCount());
    }
    ASSERT_EQ(0, setrlimit(RLIMIT_AS, &saved));
}

TEST(LogLines, PoolAndFileMessagesNameTheirSourceAndLine)
{
    const char* const pool = "Runtime/Utilities/MemoryPool";
    const char* const file = "Runtime/Utilities/File";
    ExpectLogLines({
        { "requested larger amount than block size!", pool, 121, kLogModeError,
          [] {
              MemoryPool small(false, "small", 16, 256);
              EXPECT_EQ(nullptr, small.Allocate(17));
          } },
        { "out of memory!", pool, 102, kLogModeError, MakePoolWithoutMemory },
        { "Failed to open file at path: ", file, 281, kLogModeError,
          [] { File f; EXPECT_FALSE(f.Open("/nonexistent-folder/none", kReadPermission)); } },
        { "Reading failed because the file was not opened", file, 376, kLogModeError,
          [] { File f; char byte; EXPECT_EQ(0u, f.Read(0, &byte, 1)); } },
        { "Writing failed because the file was not opened", file, 449, kLogModeError,
          [] { File f; EXPECT_FALSE(f.Write(0, "x", 1)); } },
        { "Writing failed because the file was not opened", file, 407, kLogModeError,
          [] { File f; EXPECT_FALSE(f.Write("x", 1)); } },
        { "Closing file /dev/full", file, 298, kLogModeError,
          [] {
              File f;
              ASSERT_TRUE(f.Open("/dev/full", kWritePermission));
              EXPECT_TRUE(f.Write("abc", 3));  // buffered: the flush at close fails
              EXPECT_FALSE(f.Close());
          } },
    });
}
}

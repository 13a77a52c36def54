/*
 * Checks that the clock and processor queries are answered by the host until a table of function
 * pointers is installed, and by the host again once null is installed. The installed table is
 * state shared between tests, so the test that swaps it also puts the host back.
 */
#include "Runtime/Utilities/PlatformInfo.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
double FixedSeconds()
{
    return 42.5;
}

int FixedProcessors()
{
    return 3;
}

const PlatformInfo kFixedInfo = { &FixedSeconds, &FixedProcessors };

// Runs on scope exit, so the host is back however the test body ends.
struct RestoreHostInfo
{
    ~RestoreHostInfo() { SetPlatformInfo(nullptr); }
};

TEST(PlatformInfo, TheHostAnswersUntilAPlatformIsInstalled)
{
    EXPECT_EQ(std::max(1, static_cast<int>(std::thread::hardware_concurrency())), GetProcessorCount());
    double previous = GetMonotonicSeconds();
    EXPECT_GE(previous, 0.0);
    for (int i = 0; i < 1000; ++i)
    {
        const double now = GetMonotonicSeconds();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(PlatformInfo, TheInstalledPlatformAnswersAndNullRestoresTheHost)
{
    RestoreHostInfo restore;
    const PlatformInfo& host = GetPlatformInfo();
    SetPlatformInfo(&kFixedInfo);
    EXPECT_EQ(&kFixedInfo, &GetPlatformInfo());
    EXPECT_EQ(42.5, GetMonotonicSeconds());
    EXPECT_EQ(3, GetProcessorCount());

    SetPlatformInfo(nullptr);
    EXPECT_EQ(&host, &GetPlatformInfo());
    EXPECT_NE(42.5, GetMonotonicSeconds());
}
}

/*
 * Checks what the engine is told about the device, from clock and hardware generation to language,
 * version, identity, network, folders, idle timer and processors. A typical test sets a property
 * on the shared SimulatedDevice, asks the query and compares the answer with a table or a fixed
 * string. Some queries keep their first answer for the rest of the process, so those tests run in
 * RunInChildProcess and bring the result back as one string. The version and reachability tests
 * change the device in the test process itself and set it again at the end.
 */
#include "Platform/Foundation/Reachability.h"
#include "Platform/Foundation/SimulatedDevice.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "Tests/Support/SimulatedDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <time.h>

namespace
{
// Reads CLOCK_MONOTONIC directly as an independent reference for the device's clock; 3 s and
// 500000000 ns give 3.5.
double RawMonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
}

TEST(DeviceQueries, MonotonicSecondsFollowTheMonotonicClock)
{
    // The raw readings enclose both device readings, so their difference is an upper bound for the
    // device's.
    double rawBefore = RawMonotonicSeconds();
    double first = GetDeviceMonotonicSeconds();
    // 20 * 1000 * 1000 ns is 20 ms, the 0.02 s expected below as the least difference.
    timespec pause = { 0, 20 * 1000 * 1000 };
    nanosleep(&pause, NULL);
    double second = GetDeviceMonotonicSeconds();
    double rawAfter = RawMonotonicSeconds();

    // Counted from an origin inside this run, so never more than the clock.
    EXPECT_GE(first, 0.0);
    EXPECT_LE(second, rawAfter);
    EXPECT_GE(second - first, 0.02);
    EXPECT_LE(second - first, rawAfter - rawBefore);

    double previous = GetDeviceMonotonicSeconds();
    for (int i = 0; i < 1000; ++i)
    {
        double now = GetDeviceMonotonicSeconds();
        // Equal readings pass, since back-to-back calls may fall on the same tick; the first step
        // backwards ends the test.
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(DeviceQueries, GenerationFromTheMachineName)
{
    struct Case
    {
        const char* machine;
        int generation;
    };
    // The whole name must match, case included: a trailing space or a small "p" gives 0. Variants
    // can share a number, as "iPad2,1" to "iPad2,3" share 10, but a variant outside the list,
    // "iPad2,4", gives 0 and not its family's number.
    const Case cases[] = {
        { "iPhone1,1", 1 }, { "iPhone1,2", 2 }, { "iPhone2,1", 3 }, { "iPod1,1", 4 },
        { "iPod2,1", 5 }, { "iPod3,1", 6 }, { "iPad1,1", 7 }, { "iPhone3,1", 8 },
        { "iPhone3,2", 8 }, { "iPod4,1", 9 }, { "iPad2,1", 10 }, { "iPad2,2", 10 },
        { "iPad2,3", 10 }, { "iPad2,4", 0 }, { "iPad3,1", 0 }, { "iphone3,1", 0 },
        { "iPhone3,1 ", 0 }, { "", 0 }, { "x86_64", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.generation, DeviceGenerationFromMachine(c.machine)) << c.machine;

    // Decided once per run, from the device's machine name.
    std::string child = RunInChildProcess([]() {
        SimulatedDevice::Get().SetMachine("iPad2,2");
        int first = GetDeviceGeneration();
        // This name alone would give 1, so a second 10 shows that the machine name is not read
        // again.
        SimulatedDevice::Get().SetMachine("iPhone1,1");
        return std::to_string(first) + " " + std::to_string(GetDeviceGeneration());
    });
    EXPECT_EQ("10 10", child);
}

TEST(DeviceQueries, LanguageFromThePreferredLanguage)
{
    struct Case
    {
        const char* entry;
        int language;
    };
    // Two-letter codes match in either case, and some share a number: "he" and "iw" give 17, "hr"
    // and "sr" give 31. Everything else falls to 40; a region is not cut off, so "pt-PT" gives 40
    // and not the 28 of "pt".
    const Case cases[] = {
        { "af", 0 }, { "ar", 1 }, { "eu", 2 }, { "be", 3 }, { "bg", 4 }, { "ca", 5 },
        { "zh", 6 }, { "hr", 31 }, { "cs", 7 }, { "da", 8 }, { "nl", 9 }, { "en", 10 },
        { "et", 11 }, { "fo", 12 }, { "fi", 13 }, { "fr", 14 }, { "de", 15 }, { "el", 16 },
        { "he", 17 }, { "iw", 17 }, { "hu", 18 }, { "is", 19 }, { "id", 20 }, { "in", 20 },
        { "it", 21 }, { "ja", 22 }, { "ko", 23 }, { "lv", 24 }, { "lt", 25 }, { "no", 26 },
        { "pl", 27 }, { "pt", 28 }, { "ro", 29 }, { "ru", 30 }, { "sr", 31 }, { "sk", 32 },
        { "sl", 33 }, { "es", 34 }, { "sv", 35 }, { "th", 36 }, { "tr", 37 }, { "uk", 38 },
        { "vi", 39 },
        { "PT", 28 }, { "En", 10 }, { "pt-PT", 40 }, { "zh-Hans", 40 }, { "en_US", 40 },
        { "xx", 40 }, { "e", 40 }, { "", 40 }, { "eng", 40 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.language, SystemLanguageFromPreferredLanguage(c.entry)) << c.entry;

    struct Run
    {
        const char* setting;
        const char* answer;
    };
    // The fallback 40 is kept like any other answer, even when it came from an empty setting; a
    // fresh decision would give 10 for "en".
    const Run runs[] = { { "pt-PT", "40 40" }, { "de", "15 15" }, { "", "40 40" } };
    for (const Run& run : runs)
    {
        std::string child = RunInChildProcess([&]() {
            SimulatedDevice::Get().SetLanguage(run.setting);
            int first = GetSystemLanguage();
            // Decided on the first call only.
            SimulatedDevice::Get().SetLanguage("en");
            // The second question goes through systeminfo, which must give the same kept answer.
            return std::to_string(first) + " " + std::to_string(systeminfo::GetSystemLanguage());
        });
        EXPECT_EQ(run.answer, child) << run.setting;
    }
}

TEST(DeviceQueries, SystemVersionRange)
{
    SimulatedDevice& device = SimulatedDevice::Get();
    // The device is shared by the whole process, so its version is put back after the loop.
    std::string previous = device.GetSystemVersion();
    struct Case
    {
        const char* version;
        bool inRange;
    };
    // The lower bound belongs to the range and the upper does not. Parts compare as numbers:
    // "4.10" is inside because 10 is above 3, though as text it would sort before "4.3". An empty
    // version is outside.
    const Case cases[] = {
        { "4.3", true }, { "4.3.5", true }, { "4.9", true }, { "5.0", false },
        { "4.2.1", false }, { "4.10", true }, { "10.0", false }, { "", false },
    };
    for (const Case& c : cases)
    {
        device.SetSystemVersion(c.version);
        EXPECT_EQ(c.inRange, IsSystemVersionInRange("4.3", "5.0")) << c.version;
    }
    device.SetSystemVersion(previous);
}

TEST(DeviceQueries, IdentityIsKeptAfterTheFirstNonEmptyAnswer)
{
    std::string child = RunInChildProcess([]() {
        SimulatedDevice& device = SimulatedDevice::Get();
        // An empty name is returned but not kept, so the name set next is still picked up.
        device.SetSystemName("");
        std::string before = GetSystemName();
        device.SetSystemName("iPhone OS");
        device.SetSystemVersion("4.3.5");
        device.SetModel("iPod touch");
        device.SetDeviceName("Ada's iPod");
        device.SetUniqueIdentifier("abc123");
        // These are the first non-empty answers and the ones that stay. GetOperatingSystem joins
        // name and version with a space, "iPhone OS 4.3.5".
        std::string first = GetSystemName() + "|" + GetSystemVersion() + "|" + GetDeviceModel() + "|" +
                            GetDeviceName() + "|" + GetDeviceUniqueIdentifier() + "|" + systeminfo::GetOperatingSystem();
        device.SetSystemName("Other");
        device.SetSystemVersion("9.9");
        device.SetModel("Other");
        device.SetDeviceName("Other");
        device.SetUniqueIdentifier("Other");
        std::string second = GetSystemName() + "|" + GetSystemVersion() + "|" + GetDeviceModel() + "|" +
                             GetDeviceName() + "|" + GetDeviceUniqueIdentifier() + "|" + systeminfo::GetOperatingSystem();
        return "[" + before + "] " + first + " / " + second;
    });
    EXPECT_EQ("[] iPhone OS|4.3.5|iPod touch|Ada's iPod|abc123|iPhone OS 4.3.5 / "
              "iPhone OS|4.3.5|iPod touch|Ada's iPod|abc123|iPhone OS 4.3.5",
              child);
}

TEST(DeviceQueries, ReachabilityFromTheDeviceNetwork)
{
    struct Case
    {
        bool answers;
        uint32_t flags;
        int reachability;
    };
    const uint32_t reachable = kNetworkReachabilityFlagsReachable;
    const uint32_t required = kNetworkReachabilityFlagsConnectionRequired;
    const uint32_t carrier = kNetworkReachabilityFlagsIsWWAN;
    // Without the reachable flag the answer is 0, even with the carrier flag. With it, the carrier
    // flag gives 1 and its absence 2. A required connection lowers 2 to 0 but leaves the carrier's
    // 1 alone.
    const Case cases[] = {
        { true, reachable, 2 },
        { true, reachable | carrier, 1 },
        { true, reachable | required, 0 },
        { true, reachable | required | carrier, 1 },
        { true, reachable | kNetworkReachabilityFlagsTransientConnection, 2 },
        { true, 0, 0 },
        { true, carrier, 0 },
        { false, reachable, 0 },
    };
    SimulatedDevice& device = SimulatedDevice::Get();
    for (const Case& c : cases)
    {
        device.SetReachabilityAnswers(c.answers);
        device.SetReachabilityFlags(c.flags);
        EXPECT_EQ(c.reachability, GetInternetReachability()) << c.answers << " " << c.flags;
        // When the device does not answer, its flags do not count: the last row expects 0 although
        // reachable alone maps to 2, so the direct mapping is not compared there.
        if (c.answers)
        {
            EXPECT_EQ(c.reachability, InternetReachabilityFromFlags(c.flags));
        }
    }
    device.SetReachabilityAnswers(true);
    device.SetReachabilityFlags(reachable);
}

TEST(DeviceQueries, UserFoldersFollowTheDeviceHome)
{
    ScopedDeviceHome home;
    EXPECT_EQ(home.Path() + "/Documents", GetDocumentsPath());
    EXPECT_EQ(home.Path() + "/Library/Caches", GetCachesPath());
    EXPECT_EQ(GetDocumentsPath(), systeminfo::GetDocumentsFolder());
    EXPECT_EQ(GetCachesPath(), systeminfo::GetCachesFolder());
    // Without a home the paths are empty, not "/Documents" at the root.
    SimulatedDevice::Get().SetHomeFolder("");
    EXPECT_EQ("", GetDocumentsPath());
    EXPECT_EQ("", GetCachesPath());
}

TEST(DeviceQueries, ScreenCanDarkenIsTheIdleTimer)
{
    // Needs the idle timer untouched by earlier tests in this process; the last step leaves it on
    // again.
    EXPECT_TRUE(GetScreenCanDarken()) << "the idle timer runs at start";
    SetScreenCanDarken(false);
    EXPECT_FALSE(GetScreenCanDarken());
    SetScreenCanDarken(true);
    EXPECT_TRUE(GetScreenCanDarken());
}

TEST(DeviceInfo, ProcessorsMemoryAndSystem)
{
    EXPECT_GE(GetDeviceProcessorCount(), 1);
    EXPECT_EQ(static_cast<int>(std::thread::hardware_concurrency()), GetDeviceProcessorCount());
    EXPECT_EQ(GetDeviceProcessorCount(), systeminfo::GetProcessorCount());
    EXPECT_EQ("ARMv7", systeminfo::GetProcessorType());
    EXPECT_EQ(90, systeminfo::GetSystemMemorySize());

    // Name and version stay fixed after their first non-empty answer, so a child is used to keep
    // this process's own answers out of the result.
    std::string child = RunInChildProcess([]() {
        SimulatedDevice::Get().SetSystemName("iPhone OS");
        SimulatedDevice::Get().SetSystemVersion("4.2.1");
        return systeminfo::GetOperatingSystem();
    });
    EXPECT_EQ("iPhone OS 4.2.1", child);
}

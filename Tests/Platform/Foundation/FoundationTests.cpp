/*
 * Checks URL parsing, numeric string comparison, folder lookup, the bundle path, reachability and
 * system queries against fixed expectations. The device tests steer the outcome through the one
 * SimulatedDevice that Get() returns, then read it back through the calls under test. That object
 * outlives a test, so tests that change its bundle folder, machine name or reachability set a
 * value again before they end. The checks in between are EXPECTs, which let the body run on to
 * that last step after a mismatch.
 */
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Reachability.h"
#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/Foundation/StringCompare.h"
#include "Platform/Foundation/SystemControl.h"
#include "Platform/Foundation/URL.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Tests/Support/SimulatedDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <netinet/in.h>
#include <unistd.h>

// Text is taken unchanged or refused, never repaired: a space, a raw UTF-8 byte or a cut escape
// such as "%2" makes FromString return false. Text without a scheme is still a URL, with an empty
// scheme, and the colon in "/absolute?x=1:2" does not start one because it comes after the path
// and query have begun.
TEST(URL, MadeOnlyFromWellFormedText)
{
    struct Case
    {
        const char* text;
        bool valid;
        const char* scheme;
    };
    const Case cases[] = {
        { "http://example.com/game?level=3&mode=hard#top", true, "http" },
        { "mailto:someone@example.com", true, "mailto" },
        { "itms-apps://example.com/app", true, "itms-apps" },
        { "https://example.com/a%20b", true, "https" },
        { "relative/path.html", true, "" },
        { "/absolute?x=1:2", true, "" },
        { "", false, "" },
        { "http://example.com/a b", false, "" },
        { "http://example.com/%2", false, "" },
        { "http://example.com/%zz", false, "" },
        { "http://example.com/%", false, "" },
        { "http://example.com/#a#b", false, "" },
        { "http://example.com/\"quoted\"", false, "" },
        { "http://example.com/<tag>", false, "" },
        { "http://example.com/a|b", false, "" },
        { "http://ex\xC3\xA4mple.com/", false, "" },
        { "http://example.com/\n", false, "" },
        { "3http://example.com/", false, "" },
        { ":nothing", false, "" },
        { "ht_tp://example.com/", false, "" },
        { "sh -c 'rm -rf ~'", false, "" },
        { "javascript:alert(1);`x`", false, "" },
    };
    for (const Case& c : cases)
    {
        URL url;
        EXPECT_EQ(c.valid, URL::FromString(c.text, &url)) << c.text;
        if (c.valid)
        {
            EXPECT_EQ(c.text, url.GetAbsoluteString());
            EXPECT_EQ(c.scheme, url.GetScheme()) << c.text;
        }
    }
    URL url;
    EXPECT_FALSE(URL::FromString(std::string("http://a\0b", 10), &url)) << "embedded nul";
}

TEST(URL, FileURLsEncodeWhatAURLCannotHoldAndGiveThePathBack)
{
    const struct
    {
        const char* path;
        const char* text;
    } cases[] = {
        { "/bundle/Data/Raw/intro.mov", "file:///bundle/Data/Raw/intro.mov" },
        { "/a b/100%?#x", "file:///a%20b/100%25%3F%23x" },
        { "/caf\xC3\xA9\n", "file:///caf%C3%A9%0A" },
        { "relative.mov", "file://relative.mov" },
    };
    for (const auto& c : cases)
    {
        // The path is plain text here, so "%", "?" and "#" are escaped like the space: "100%?#x"
        // becomes "100%25%3F%23x". Left as they are, they would be read back as an escape, a query
        // and a fragment.
        const URL url = URL::FileURLWithPath(c.path);
        EXPECT_EQ(c.text, url.GetAbsoluteString());
        EXPECT_TRUE(url.IsFileURL());
        EXPECT_EQ(c.path, url.GetFilePath());
        // The text is a URL the reader takes, with the same path.
        URL read;
        ASSERT_TRUE(URL::FromString(url.GetAbsoluteString(), &read)) << c.text;
        EXPECT_EQ(c.path, read.GetFilePath());
    }
    const struct
    {
        const char* text;
        bool isFile;
        const char* path;
    } others[] = {
        { "FILE:///x%41", true, "/xA" },
        { "http://example.com/movie.mp4", false, "" },
        { "file:relative", true, "" },
        { "files:///x", false, "" },
    };
    // The scheme is matched whole and without regard to case, so "FILE" counts and "files" does
    // not. "%41" is decoded to "A". "file:relative" is a file URL that still gives no path.
    for (const auto& c : others)
    {
        URL url;
        ASSERT_TRUE(URL::FromString(c.text, &url)) << c.text;
        EXPECT_EQ(c.isFile, url.IsFileURL()) << c.text;
        EXPECT_EQ(c.path, url.GetFilePath()) << c.text;
    }
}

TEST(StringCompare, NumericSearchOrdersVersions)
{
    struct Case
    {
        const char* a;
        const char* b;
        // The sign of the comparison, exactly -1, 0 or 1. Runs of digits count as numbers, so
        // "4.10" follows "4.9" and "4.03" equals "4.3"; the 30-digit pair shows that a run may be
        // longer than a 64-bit integer holds. Other characters go by their codes: "a" (97) follows
        // "B" (66).
        int expected;
    };
    const Case cases[] = {
        { "4.3", "4.3", 0 },
        { "4.3", "4.3.5", -1 },
        { "4.3.5", "5.0", -1 },
        { "4.2.1", "4.3", -1 },
        { "5.0", "4.3", 1 },
        { "4.10", "4.9", 1 },
        { "4.03", "4.3", 0 },
        { "10.0", "9.9", 1 },
        { "4.3", "4.3.0", -1 },
        { "", "", 0 },
        { "", "1", -1 },
        { "4.3b", "4.3a", 1 },
        { "123456789012345678901234567890", "123456789012345678901234567891", -1 },
        { "a", "B", 1 },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, CompareStringsNumerically(c.a, c.b)) << c.a << " vs " << c.b;
        // Swapping the operands must flip the sign, which catches a rule that looks at one side
        // only, such as the one for a string that ends first.
        EXPECT_EQ(-c.expected, CompareStringsNumerically(c.b, c.a)) << c.b << " vs " << c.a;
    }
}

TEST(SearchPaths, UserFoldersLieUnderTheDeviceHome)
{
    ScopedDeviceHome home;
    EXPECT_EQ(std::vector<std::string>{ home.Path() + "/Documents" },
              SearchPathForDirectoriesInDomains(kDocumentDirectory, kUserDomainMask, true));
    EXPECT_EQ(std::vector<std::string>{ home.Path() + "/Library/Caches" },
              SearchPathForDirectoriesInDomains(kCachesDirectory, kUserDomainMask, true));
    // Without tilde expansion the answer keeps "~" in place of the home folder.
    EXPECT_EQ(std::vector<std::string>{ "~/Documents" },
              SearchPathForDirectoriesInDomains(kDocumentDirectory, kUserDomainMask, false));
    EXPECT_TRUE(SearchPathForDirectoriesInDomains(1, kUserDomainMask, true).empty()) << "a kind the device lacks";
    EXPECT_TRUE(SearchPathForDirectoriesInDomains(kDocumentDirectory, 2, true).empty()) << "a domain the device lacks";

    // A slash at the end of the home folder must not turn up doubled in the result.
    SimulatedDevice::Get().SetHomeFolder(home.Path() + "/");
    EXPECT_EQ(home.Path() + "/Documents", SearchPathForDirectoriesInDomains(kDocumentDirectory, kUserDomainMask, true)[0]);

    SimulatedDevice::Get().SetHomeFolder("");
    EXPECT_TRUE(SearchPathForDirectoriesInDomains(kDocumentDirectory, kUserDomainMask, true).empty());
    // Having no home empties the unexpanded form as well, though that text would not contain the
    // home folder.
    EXPECT_TRUE(SearchPathForDirectoriesInDomains(kCachesDirectory, kUserDomainMask, false).empty());
}

TEST(SimulatedDevice, FoldersAreTheEngineDeviceFolders)
{
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
    ScopedDeviceHome home;
    SimulatedDevice& device = SimulatedDevice::Get();
    device.SetHomeFolder("device/home");
    EXPECT_EQ(std::string(cwd) + "/device/home", device.GetHomeFolder()) << "relative to the working folder";
    EXPECT_EQ(device.GetHomeFolder(), GetDeviceHomeFolder()) << "one setting for the device and the engine";

    // Kept so that the shared device gets its own bundle folder back after the check.
    std::string previousBundle = device.GetBundleFolder();
    device.SetBundleFolder("/games/bundle");
    EXPECT_EQ("/games/bundle", GetApplicationBundleFolder());
    device.SetBundleFolder(previousBundle);
}

TEST(Bundle, MainBundleIsTheDeviceBundleFolder)
{
    SimulatedDevice& device = SimulatedDevice::Get();
    std::string previous = device.GetBundleFolder();
    device.SetBundleFolder("/games/Tower.app");
    EXPECT_EQ("/games/Tower.app", MainBundlePath());
    device.SetBundleFolder(previous);
}

TEST(Reachability, AnswersTheDeviceFlagsForWholeAddresses)
{
    SimulatedDevice& device = SimulatedDevice::Get();
    sockaddr_in zero;
    std::memset(&zero, 0, sizeof(zero));
    zero.sin_family = AF_INET;
    // Points at the local structure instead of copying it, so the later changes of sin_family are
    // what the next queries see.
    const sockaddr* address = reinterpret_cast<const sockaddr*>(&zero);

    device.SetReachabilityFlags(kNetworkReachabilityFlagsReachable | kNetworkReachabilityFlagsIsWWAN);
    uint32_t flags = 0;
    EXPECT_TRUE(NetworkReachability(address, sizeof(zero)).GetFlags(&flags));
    EXPECT_EQ(static_cast<uint32_t>(kNetworkReachabilityFlagsReachable | kNetworkReachabilityFlagsIsWWAN), flags);

    // A marker no query would produce. The four failing queries below must each leave it in place,
    // which the comparison with 77 checks once at the end.
    flags = 77;
    EXPECT_FALSE(NetworkReachability(address, sizeof(zero) - 1).GetFlags(&flags)) << "short address";
    EXPECT_FALSE(NetworkReachability(NULL, 0).GetFlags(&flags));
    zero.sin_family = AF_UNIX;
    EXPECT_FALSE(NetworkReachability(address, sizeof(zero)).GetFlags(&flags)) << "not an internet address";
    zero.sin_family = AF_INET;

    device.SetReachabilityAnswers(false);
    EXPECT_FALSE(NetworkReachability(address, sizeof(zero)).GetFlags(&flags));
    EXPECT_EQ(77u, flags) << "a failed query leaves the flags alone";
    // Later tests use the same device, so it is left answering and plainly reachable.
    device.SetReachabilityAnswers(true);
    device.SetReachabilityFlags(kNetworkReachabilityFlagsReachable);
}

TEST(SystemControl, KnowsOnlyTheMachineName)
{
    SimulatedDevice& device = SimulatedDevice::Get();
    std::string previous = device.GetMachine();
    device.SetMachine("iPad2,1");
    std::string value = "unchanged";
    EXPECT_TRUE(SystemControlByName("hw.machine", &value));
    EXPECT_EQ("iPad2,1", value);
    // Set again because the successful query has overwritten it; the two refused names must leave
    // it as it is.
    value = "unchanged";
    EXPECT_FALSE(SystemControlByName("hw.model", &value));
    EXPECT_FALSE(SystemControlByName("", &value));
    EXPECT_EQ("unchanged", value);
    device.SetMachine(previous);
}

/*
 * Checks the services the engine asks of the device: vibration, opening URLs, the copy buffer and
 * the bundle path. Sounds and URLs are observed through recorded lists, cleared before and after
 * use so that entries do not leak between tests.
 */
#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/Shell/SharedApplication.h"
#include "Platform/Shell/SystemSound.h"
#include "PlatformDependent/iPhonePlayer/DeviceServices.h"
#include "Tests/Support/SimulatedDeviceTestSupport.h"

#include <gtest/gtest.h>

TEST(DeviceServices, VibrateAsksForTheVibrateSound)
{
    ClearPlayedSystemSounds();
    Vibrate();
    Vibrate();
    // Two calls leave two entries; repeats are not merged.
    EXPECT_EQ((std::vector<SystemSoundID>{ 4095, 4095 }), GetPlayedSystemSounds());
    ClearPlayedSystemSounds();
}

TEST(DeviceServices, OpenURLHandsOnlyURLsToTheSystem)
{
    SharedApplication& application = SharedApplication::Get();
    application.ClearOpenedURLs();
    OpenURL("http://example.com/scores?game=tower");
    OpenURL("not a url");
    OpenURL("");
    OpenURL("mailto:support@example.com");
    OpenURL("http://example.com/; rm -rf /");
    EXPECT_EQ((std::vector<std::string>{ "http://example.com/scores?game=tower", "mailto:support@example.com" }),
              application.GetOpenedURLs());
    application.ClearOpenedURLs();
}

TEST(DeviceServices, CopyBufferKeepsText)
{
    EXPECT_EQ("", RunInChildProcess([]() { return GetCopyBuffer(); })) << "empty at start";
    // The line break and the three-byte UTF-8 character must come back unchanged.
    SetCopyBuffer("first line\nsecond \xE2\x9C\x93");
    EXPECT_EQ("first line\nsecond \xE2\x9C\x93", GetCopyBuffer());
    SetCopyBuffer("");
    EXPECT_EQ("", GetCopyBuffer());
}

TEST(DeviceServices, BundlePathIsAskedOnceUnlessEmpty)
{
    std::string child = RunInChildProcess([]() {
        SimulatedDevice& device = SimulatedDevice::Get();
        // An empty path is not kept, but the first non-empty one is, so "Other.app" never shows.
        device.SetBundleFolder("");
        std::string empty = GetBundlePath();
        device.SetBundleFolder("/games/Tower.app");
        std::string first = GetBundlePath();
        device.SetBundleFolder("/games/Other.app");
        return "[" + empty + "] " + first + " " + GetBundlePath();
    });
    EXPECT_EQ("[] /games/Tower.app /games/Tower.app", child);
}

/*
 * Checks how the screen manager turns resolution, full-screen and orientation requests into a
 * screen size, a window rectangle and three saved preferences. A hook records the rectangles as
 * text in a shared list, and the tests compare that list and the preferences with what should have
 * been applied. Requests made through the Request methods take effect in ApplyPendingRequests,
 * while SetResolutionImmediate and SetScreenOrientation act at once. Further tests cover the idle
 * timer, the autorotation mask, the cursor state and the life of the global instance.
 */
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

#include "Platform/Shell/SharedApplication.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "Tests/Support/SimulatedDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The window rectangles the render area was told, as "WxH".
std::vector<std::string>& WindowRects()
{
    // The list outlives a single test, so it must be cleared before a test counts its entries.
    static std::vector<std::string> rects;
    return rects;
}

void RecordWindowRect(const Rectf& r)
{
    // The rectangle must start at the origin. The recorded text leaves x and y out, so they are
    // checked here.
    EXPECT_EQ(0.0f, r.x);
    EXPECT_EQ(0.0f, r.y);
    WindowRects().push_back(std::to_string((int)r.width) + "x" + std::to_string((int)r.height));
}

// The three preferences of the last resolution change, "W H F"; empty when none was written.
std::string ResolutionPreferences()
{
    // The width key stands for all three. If the width were present without the others, they would
    // show as 0, the getter's default.
    if (!PlayerPrefs::HasKey(kScreenResolutionWidthKey))
        return std::string();
    return std::to_string(PlayerPrefs::GetInt(kScreenResolutionWidthKey)) + " " +
           std::to_string(PlayerPrefs::GetInt(kScreenResolutionHeightKey)) + " " +
           std::to_string(PlayerPrefs::GetInt(kScreenIsFullscreenKey));
}

// Gives a test its own device home, a recording hook and a 320 x 480 portrait screen. The home is
// declared before the screen, so it is built first and destroyed last.
class ScreenManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WindowRects().clear();
        ScreenManagerIPhoneHooks hooks;
        hooks.setWindowRect = &RecordWindowRect;
        SetScreenManagerIPhoneHooks(hooks);
        // Setting the size directly tells no rectangle and writes no preference, which is why
        // tests can expect both to be empty at their start.
        m_Screen.SetSize(320, 480);
    }

    // The hook is global, so it is removed here to keep later tests from recording into the list.
    void TearDown() override { SetScreenManagerIPhoneHooks(ScreenManagerIPhoneHooks{ nullptr }); }

    ScopedDeviceHome m_Home;
    ScreenManagerIPhone m_Screen;
};
}

TEST(ScreenManager, StartsWithNoRequestsInPortrait)
{
    ScreenManagerIPhone screen;
    EXPECT_EQ(0, screen.GetWidth());
    EXPECT_EQ(0, screen.GetHeight());
    EXPECT_EQ(kPortrait, screen.GetScreenOrientation());
    EXPECT_EQ(0, screen.GetRequestedOrientation());
    EXPECT_EQ(0, screen.GetAllowedAutorotationMask());
    EXPECT_FALSE(screen.IsFullScreen());
    EXPECT_TRUE(screen.GetAllowCursorLock());
    EXPECT_FALSE(screen.GetCursorFocus());
    EXPECT_TRUE(screen.GetShowCursor());
    EXPECT_FALSE(screen.GetLockCursor());
    EXPECT_TRUE(screen.GetResolutions().empty());
    // The refresh rate is 60 even before a size is known, while width and height are still 0.
    const Resolution current = screen.GetCurrentResolution();
    EXPECT_EQ(0, current.width);
    EXPECT_EQ(0, current.height);
    EXPECT_EQ(60, current.refreshRate);
}

TEST(ScreenManager, TheBaseChangesNothingOnTheDisplay)
{
    ScreenManager base;
    base.SetSize(100, 50);
    // The base class refuses the change: it returns false and the size stays 100 x 50, not 10 x
    // 20.
    EXPECT_FALSE(base.SetResolutionImmediate(10, 20, true, 60));
    EXPECT_EQ(100, base.GetWidth());
    EXPECT_EQ(0, base.GetCurrentResolution().refreshRate);
    EXPECT_EQ(0.0f, base.GetSleepTimeout());
    // It stores any orientation as it is.
    base.SetScreenOrientation(9);
    EXPECT_EQ(9, base.GetScreenOrientation());
    EXPECT_EQ(100, base.GetWidth());
    EXPECT_EQ(50, base.GetHeight());
}

// The orientation decides which side is the width, whatever order the caller used. Upside-down
// portrait with 1024 x 768 gives 768 x 1024, and landscape right with 768 x 1024 gives 1024 x 768.
TEST_F(ScreenManagerTest, ResolutionFollowsTheOrientation)
{
    const struct
    {
        int orientation;
        int width;
        int height;
        int expectedWidth;
        int expectedHeight;
    } cases[] = {
        { kPortrait, 480, 320, 320, 480 },
        { kPortrait, 320, 480, 320, 480 },
        { kPortraitUpsideDown, 1024, 768, 768, 1024 },
        { kLandscapeLeft, 320, 480, 480, 320 },
        { kLandscapeRight, 480, 320, 480, 320 },
        { kLandscapeRight, 768, 1024, 1024, 768 },
        // Automatic rotation has no shape of its own: the size stays 320 x 480.
        { kAutoRotation, 1024, 768, 320, 480 },
    };
    for (const auto& c : cases)
    {
        ScreenManagerIPhone screen;
        screen.SetSize(320, 480);
        screen.SetScreenOrientation(c.orientation);
        // Setting the orientation may already have told a rectangle, as landscape left does.
        // Clearing here leaves just the one from the resolution call.
        WindowRects().clear();
        EXPECT_TRUE(screen.SetResolutionImmediate(c.width, c.height, true, 30));
        EXPECT_EQ(c.expectedWidth, screen.GetWidth()) << c.orientation << " " << c.width << "x" << c.height;
        EXPECT_EQ(c.expectedHeight, screen.GetHeight()) << c.orientation << " " << c.width << "x" << c.height;
        const std::string size = std::to_string(c.expectedWidth) + "x" + std::to_string(c.expectedHeight);
        EXPECT_EQ(std::vector<std::string>{ size }, WindowRects());
        // The full-screen argument is not the screen's state.
        EXPECT_EQ(std::to_string(c.expectedWidth) + " " + std::to_string(c.expectedHeight) + " 0", ResolutionPreferences());
    }
}

TEST_F(ScreenManagerTest, ResolutionRequestsWaitForTheFrameEndAndTheLastOneWins)
{
    m_Screen.RequestResolution(100, 200, false, 60);
    m_Screen.RequestResolution(300, 600, true, 30);
    // Until the requests are applied, the size, the rectangle and the preferences all keep their
    // old state.
    EXPECT_EQ(320, m_Screen.GetWidth());
    EXPECT_TRUE(WindowRects().empty());
    EXPECT_EQ("", ResolutionPreferences());

    m_Screen.ApplyPendingRequests();
    EXPECT_EQ(300, m_Screen.GetWidth());
    EXPECT_EQ(600, m_Screen.GetHeight());
    // A single entry shows that the first request, 100 x 200, was replaced and not applied before
    // the second.
    EXPECT_EQ(std::vector<std::string>{ "300x600" }, WindowRects());
    EXPECT_EQ("300 600 0", ResolutionPreferences());

    // Applied once.
    m_Screen.ApplyPendingRequests();
    EXPECT_EQ(1u, WindowRects().size());
}

TEST_F(ScreenManagerTest, FullScreenRequestsSetTheDisplayUpOnlyWhenTheyDiffer)
{
    // The device is never in the full-screen state: asking for it is a change.
    m_Screen.RequestFullScreen(false);
    m_Screen.ApplyPendingRequests();
    EXPECT_TRUE(WindowRects().empty());

    m_Screen.RequestFullScreen(true);
    m_Screen.ApplyPendingRequests();
    // The size has not changed, yet the display is set up again and the same 320x480 is told once
    // more.
    EXPECT_EQ(std::vector<std::string>{ "320x480" }, WindowRects());
    // The request must be used up when applied. The screen still does not report full screen, so a
    // request that stayed pending would differ again and set the display up at each call.
    m_Screen.ApplyPendingRequests();
    EXPECT_EQ(1u, WindowRects().size());
}

TEST_F(ScreenManagerTest, SetScreenOrientationSwapsTheSizeOnlyForANewValidOrientation)
{
    // The current orientation and values above 5 change nothing, not even the preferences.
    m_Screen.SetScreenOrientation(kPortrait);
    m_Screen.SetScreenOrientation(6);
    m_Screen.SetScreenOrientation(100);
    EXPECT_EQ(kPortrait, m_Screen.GetScreenOrientation());
    EXPECT_TRUE(WindowRects().empty());
    EXPECT_EQ("", ResolutionPreferences());

    m_Screen.SetScreenOrientation(kLandscapeLeft);
    EXPECT_EQ(kLandscapeLeft, m_Screen.GetScreenOrientation());
    EXPECT_EQ(480, m_Screen.GetWidth());
    EXPECT_EQ(320, m_Screen.GetHeight());
    EXPECT_EQ("480 320 0", ResolutionPreferences());

    // Going from one landscape to the other keeps 480 x 320, so the sides are not blindly
    // exchanged on a change.
    m_Screen.SetScreenOrientation(kLandscapeRight);
    EXPECT_EQ(480, m_Screen.GetWidth());

    m_Screen.SetScreenOrientation(kAutoRotation);
    EXPECT_EQ(kAutoRotation, m_Screen.GetScreenOrientation());
    EXPECT_EQ(480, m_Screen.GetWidth());
    EXPECT_EQ(320, m_Screen.GetHeight());

    // Automatic rotation left the landscape size in place, so this change has to turn 480 x 320
    // into 320 x 480.
    m_Screen.SetScreenOrientation(kPortraitUpsideDown);
    EXPECT_EQ(320, m_Screen.GetWidth());
    EXPECT_EQ(480, m_Screen.GetHeight());
    // One entry for each of the four accepted changes, including the two that kept the size. The
    // three ignored calls at the start added none.
    const std::vector<std::string> told = { "480x320", "480x320", "480x320", "320x480" };
    EXPECT_EQ(told, WindowRects());
}

TEST_F(ScreenManagerTest, SleepTimeoutIsTheIdleTimer)
{
    // A timeout of 0 means never sleep and disables the idle timer. The getter answers from that
    // state.
    m_Screen.SetSleepTimeout(0.0f);
    EXPECT_TRUE(SharedApplication::Get().IsIdleTimerDisabled());
    EXPECT_EQ(0.0f, m_Screen.GetSleepTimeout());
    m_Screen.SetSleepTimeout(30.0f);
    EXPECT_FALSE(SharedApplication::Get().IsIdleTimerDisabled());
    // The 30 is not remembered: with the idle timer enabled, the getter gives 15.
    EXPECT_EQ(15.0f, m_Screen.GetSleepTimeout());
    // A negative timeout does not disable the timer, so the answer is still 15.
    m_Screen.SetSleepTimeout(-1.0f);
    EXPECT_EQ(15.0f, m_Screen.GetSleepTimeout());
}

TEST_F(ScreenManagerTest, AutorotationBitsAreSetAndClearedOneAtATime)
{
    m_Screen.SetAutorotationAllowed(kAutorotateToLandscapeLeft, true);
    // Allowing the same direction twice must leave the mask at 4; adding instead of setting the
    // bit would give 8.
    m_Screen.SetAutorotationAllowed(kAutorotateToLandscapeLeft, true);
    EXPECT_EQ(4, m_Screen.GetAllowedAutorotationMask());
    m_Screen.SetAutorotationAllowed(kAutorotateToPortrait, true);
    m_Screen.SetAutorotationAllowed(kAutorotateToLandscapeRight, true);
    // The two new bits add 9 to the 4 already there.
    EXPECT_EQ(13, m_Screen.GetAllowedAutorotationMask());
    m_Screen.SetAutorotationAllowed(kAutorotateToLandscapeLeft, false);
    EXPECT_EQ(9, m_Screen.GetAllowedAutorotationMask());
    // This bit was not set, so clearing it must leave 9. Subtracting or toggling it would change
    // the mask.
    m_Screen.SetAutorotationAllowed(kAutorotateToPortraitUpsideDown, false);
    EXPECT_EQ(9, m_Screen.GetAllowedAutorotationMask());

    const struct
    {
        int bit;
        bool allowed;
    } bits[] = { { kAutorotateToPortrait, true }, { kAutorotateToPortraitUpsideDown, false },
                 { kAutorotateToLandscapeLeft, false }, { kAutorotateToLandscapeRight, true } };
    for (const auto& b : bits)
        EXPECT_EQ(b.allowed, m_Screen.GetAutorotationAllowed(b.bit)) << b.bit;
}

TEST_F(ScreenManagerTest, RequestedOrientationAndCursorState)
{
    m_Screen.SetRequestedOrientation(kAutoRotation);
    EXPECT_EQ(kAutoRotation, m_Screen.GetRequestedOrientation());
    // Asking is not rotating.
    EXPECT_EQ(kPortrait, m_Screen.GetScreenOrientation());

    m_Screen.SetCursorFocus(true);
    EXPECT_TRUE(m_Screen.GetCursorFocus());
    m_Screen.SetAllowCursorLock(false);
    EXPECT_FALSE(m_Screen.GetAllowCursorLock());
}

TEST_F(ScreenManagerTest, TheOneInstanceLivesFromCreationToDestruction)
{
    // The fixture's own m_Screen already exists, so building a manager directly does not make it
    // the global instance.
    ASSERT_EQ(nullptr, GetScreenManagerPtr());
    InstallDevicePlatform();
    CreateScreenManager();
    // The cast gives null both for a missing instance and for one of another class, so this one
    // check covers both.
    ASSERT_NE(nullptr, dynamic_cast<ScreenManagerIPhone*>(GetScreenManagerPtr()));
    SetScreenSize(640, 960);
    EXPECT_EQ(640, GetScreenManager().GetWidth());
    EXPECT_EQ(960, GetScreenManager().GetHeight());
    // The device's class: its current resolution has the display's rate.
    EXPECT_EQ(60, GetScreenManager().GetCurrentResolution().refreshRate);
    DestroyScreenManager();
    // The pointer must be reset on destruction, or later callers would reach a deleted object.
    EXPECT_EQ(nullptr, GetScreenManagerPtr());
}

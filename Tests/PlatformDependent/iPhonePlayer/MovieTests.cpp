/*
 * Plays full-screen movies over a simulated window and checks which file is chosen, what ends
 * playback and what is left behind. A virtual device clock and a set movie length of one second
 * let tests step to exact moments by running the main loop. The simulated system version selects
 * one of two paths: newer systems present a view controller, while 3.1 uses an older player with
 * its own layer and a separate cancel view. Playback, clock, bundle folder and system version are
 * global, so the fixture sets them up and puts them back around each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/Shell/DeviceClock.h"
#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/TextInput.h"
#include "Platform/Shell/TouchScreen.h"
#include "Platform/Shell/View.h"
#include "Platform/Shell/ViewController.h"
#include "PlatformDependent/iPhonePlayer/Keyboard.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/iPhoneVideo.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunLoopTestSupport.h"
#include "Tests/Support/SimulatedDeviceTestSupport.h"

namespace
{
// Counts the fingers that lift on it.
class CountingView : public View
{
public:
    // Has a drawable layer like the engine's own view, so it can stand as the main view while it
    // counts touches.
    explicit CountingView(const ViewRect& frame) : View(frame, kViewLayerDrawable) {}
    void TouchesEnded(const TouchSet& touches, const Event&) override { ended += (int)touches.size(); }
    int ended = 0;
};

// Global because the hook is a plain function pointer and cannot capture the fixture. SetUp zeroes
// it for each test.
int gForcedOrientationChanges = 0;
void CountForcedOrientationChange(bool forced)
{
    gForcedOrientationChanges += forced ? 1 : 0;
}

const ColorRGBA32 kBlack(0, 0, 0, 255);

// A bundle with Data/Raw/intro.mov, and the key window whose GL view belongs
// to the main view controller.
class MovieTest : public ::testing::Test
{
protected:
    // The clock turns virtual before anything else, so no step is timed by real time. The Data
    // folder is made before Data/Raw because mkdir does not create missing parents. One movie goes
    // into Data/Raw and one into the bundle's root, which lets tests tell a path that is looked up
    // in the raw folder from one used unchanged.
    void SetUp() override
    {
        DeviceClock::Get().SetMode(kDeviceClockVirtual);
        CreateScreenManager();
        previousBundle = SimulatedDevice::Get().GetBundleFolder();
        SimulatedDevice::Get().SetBundleFolder(home.Path());
        SimulatedDevice::Get().SetMovieLength(1.0);
        mkdir((home.Path() + "/Data").c_str(), 0755);
        mkdir((home.Path() + "/Data/Raw").c_str(), 0755);
        WriteFile(home.Path() + "/Data/Raw/intro.mov");
        WriteFile(home.Path() + "/outside.mov");

        window = std::make_shared<Window>(MakeViewRect(0, 0, 320, 480));
        view = std::make_shared<CountingView>(MakeViewRect(0, 0, 320, 480));
        controller.SetView(view);
        window->AddSubview(view);
        window->MakeKeyAndVisible();
        SetMainWindow(window.get());
        SetMovieOrientationChangeHook(&CountForcedOrientationChange);
        gForcedOrientationChanges = 0;
    }

    // Playback ends first, while the window and views it shows in still exist. The timers are
    // cancelled so that a delayed start or a movie's end cannot fire in a later test, and the
    // clock is reset last.
    void TearDown() override
    {
        ResetMoviePlayback();
        SetMovieOrientationChangeHook(nullptr);
        ResetKeyboard();
        SystemKeyboard::Shared().Reset();
        SetMainWindow(nullptr);
        RunLoop::Main().RunInMode(kRunLoopDefaultMode, 0, false);
        RunLoop::Main().CancelAllTimers();
        SimulatedDevice::Get().SetSystemVersion("4.3");
        SimulatedDevice::Get().SetMovieLength(2.0);
        SimulatedDevice::Get().SetBundleFolder(previousBundle);
        DestroyScreenManager();
        DeviceClock::Get().Reset();
    }

    // Does nothing if the file cannot be opened; the tests that expect the movie to play would
    // then fail. The content is a placeholder, as only the file's presence matters here.
    static void WriteFile(const std::string& path)
    {
        if (FILE* file = std::fopen(path.c_str(), "wb"))
        {
            std::fputs("frames", file);
            std::fclose(file);
        }
    }

    // The view the movie shows in: the presented controller's on newer
    // systems, the player's own layer on older ones; null when none is up.
    View* MovieView() const
    {
        // The engine's view was added first and holds index 0, so a second subview can only be the
        // movie's. The pointer is not owning and holds good only while the movie is up.
        const std::vector<std::shared_ptr<View>>& subviews = window->GetSubviews();
        return subviews.size() > 1 ? subviews[1].get() : nullptr;
    }

    // Moves the clock to the given time first, then puts finger 0 down and lifts it at the same
    // moment. Times must not run backwards within a test unless the clock is reset.
    void Tap(double time)
    {
        RunMainLoopUntil(time);
        screen.Report({ FingerChange{ 0, kTouchPhaseBegan, MakeViewPoint(100, 100), 1 } }, time);
        screen.Report({ FingerChange{ 0, kTouchPhaseEnded, MakeViewPoint(100, 100), 1 } }, time);
    }

    ScopedDeviceHome home;
    std::string previousBundle;
    std::shared_ptr<Window> window;
    std::shared_ptr<CountingView> view;
    ViewController controller;
    TouchScreen screen;
};

// The forced orientation change is counted once, at the start. The second request names a file
// that exists, so it is turned down because a movie is playing and not because of its path.
// Playback still runs at 0.9 s and is over at 1.0 s, the set length.
TEST_F(MovieTest, AMovieFromTheRawFolderPlaysOverTheEngineForItsLengthAndASecondRequestIsIgnored)
{
    PlayFullScreenMovie("intro.mov", kBlack, 0, 1, false);
    EXPECT_TRUE(IsMoviePlaying());
    ASSERT_NE(nullptr, controller.GetModalViewController());
    View* shown = MovieView();
    ASSERT_NE(nullptr, shown);
    EXPECT_EQ(controller.GetModalViewController()->GetView(), shown);
    EXPECT_EQ(1, gForcedOrientationChanges);

    PlayFullScreenMovie("outside.mov", kBlack, 0, 1, false);
    EXPECT_EQ(shown, MovieView()) << "one movie at a time";

    RunMainLoopUntil(0.9);
    EXPECT_TRUE(IsMoviePlaying());
    RunMainLoopUntil(1.0);
    EXPECT_FALSE(IsMoviePlaying());
    EXPECT_EQ(nullptr, MovieView());
    EXPECT_EQ(nullptr, controller.GetModalViewController());
}

// Only a relative path is looked up in Data/Raw. An absolute one is used as given, so "/intro.mov"
// is not found although the raw folder has a file of that name. The last row fails because of the
// space, which makes the string no valid URL.
TEST_F(MovieTest, WhichFileARequestPlaysAndWhatEndsItAtOnce)
{
    const std::string outside = home.Path() + "/outside.mov";
    const struct
    {
        const char* what;
        std::string path;
        bool isURL;
        bool plays;
    } cases[] = {
        { "relative: in Data/Raw", "intro.mov", false, true },
        { "relative, not in Data/Raw", "outside.mov", false, false },
        { "absolute: unchanged", outside, false, true },
        { "absolute, in Data/Raw only", "/intro.mov", false, false },
        { "empty", "", false, false },
        { "a URL", "http://example.com/intro.mov", true, true },
        { "no URL", "http://example.com/a movie.mov", true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlayFullScreenMovie(c.path, kBlack, 0, 1, c.isURL);
        // A file that cannot be loaded ends the movie before the next frame.
        RunLoop::Main().RunInMode(kRunLoopDefaultMode, 0, false);
        EXPECT_EQ(c.plays, IsMoviePlaying());
        // Without this, a movie still playing would cause the next row's request to be ignored.
        ResetMoviePlayback();
    }
}

// Of the four control modes only 2 lets a touch end the movie. Its tap at 0.3 s comes too early
// and is ignored, while the one at 0.6 s ends it.
TEST_F(MovieTest, ATouchEndsAMovieThatSaysSoOnlyAfterHalfASecond)
{
    const struct
    {
        int controlMode;
        bool cancels;
    } cases[] = { { 0, false }, { 1, false }, { 2, true }, { 3, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.controlMode);
        // Puts the time back to zero, since the row before ran on to 1.6 s and the taps are given
        // as absolute times.
        DeviceClock::Get().Reset();
        view->ended = 0;
        PlayFullScreenMovie("intro.mov", kBlack, c.controlMode, 1, false);
        Tap(0.3);
        EXPECT_TRUE(IsMoviePlaying());
        Tap(0.6);
        EXPECT_EQ(!c.cancels, IsMoviePlaying());
        // Lies beyond the one second length, so movies that no touch ended have finished by
        // themselves.
        RunMainLoopUntil(1.5);
        EXPECT_FALSE(IsMoviePlaying());
        EXPECT_EQ(1u, window->GetSubviews().size()) << "nothing is left over the engine";
        // Drops what was counted during playback, so the 1 below comes from the tap at 1.6 s
        // alone.
        view->ended = 0;
        Tap(1.6);
        EXPECT_EQ(1, view->ended) << "the engine's view has its touches again";
        ResetMoviePlayback();
    }
}

// Valid modes run from 0 to 3, so the values tried lie just above, just below and far outside.
// TapDoneButton() returns true only when it finds a button, which shows that the controls are
// there.
TEST_F(MovieTest, AControlModeOutsideTheTableShowsTheFullControls)
{
    for (int mode : { 4, -1, 1000 })
    {
        SCOPED_TRACE(mode);
        PlayFullScreenMovie("intro.mov", kBlack, mode, 1, false);
        ASSERT_TRUE(IsMoviePlaying());
        EXPECT_TRUE(TapDoneButton(*window)) << "the full controls' Done button";
        RunLoop::Main().RunInMode(kRunLoopDefaultMode, 0, false);
        EXPECT_FALSE(IsMoviePlaying());
        ResetMoviePlayback();
    }
}

// On this path the movie's view appears a refresh after the request, although IsMoviePlaying() is
// true at once. Control mode 2 adds a cancel view as a child of the engine's view, and it must go
// even when no touch ended the movie. The forced orientation change never happens here.
TEST_F(MovieTest, TheOlderControllerStartsNoSoonerThanAfterAGapAndLeavesNoCancelViewBehind)
{
    SimulatedDevice::Get().SetSystemVersion("3.1");
    PlayFullScreenMovie("intro.mov", kBlack, 2, 1, false);
    EXPECT_TRUE(IsMoviePlaying());
    RunMainLoopUntil(1.0 / 60);
    ASSERT_NE(nullptr, MovieView()) << "loaded, it plays on top of the key window";
    EXPECT_FALSE(MovieView()->IsUserInteractionEnabled()) << "without controls, touches pass to the cancel view";
    EXPECT_EQ(1u, view->GetSubviews().size()) << "the cancel view lies over the engine's view";
    // Loaded and started at the first refresh, it ends one second later.
    RunMainLoopUntil(1.0);
    EXPECT_TRUE(IsMoviePlaying());
    RunMainLoopUntil(1.0 + 1.0 / 60);
    EXPECT_FALSE(IsMoviePlaying());
    EXPECT_EQ(nullptr, MovieView());
    EXPECT_TRUE(view->GetSubviews().empty()) << "the movie that ended by itself took its cancel view along";
    // Measured from the clock, since the gap counts from the end of the last movie and not from
    // the next request. The end came at about 1.017 s, so the request falls at about 1.217 s and
    // its start at about 1.867 s.
    const double finished = DeviceClock::Get().Now();

    // Asked for 0.2 s after the first finished, the second waits until
    // 0.85 s after it.
    RunMainLoopUntil(finished + 0.2);
    PlayFullScreenMovie("intro.mov", kBlack, 0, 1, false);
    EXPECT_TRUE(IsMoviePlaying()) << "the request holds the player at once";
    RunMainLoopUntil(finished + 0.84);
    EXPECT_EQ(nullptr, MovieView());
    // Started at 0.85 s, loaded at the refresh after.
    RunMainLoopUntil(finished + 0.85 + 1.0 / 60);
    EXPECT_NE(nullptr, MovieView());
    EXPECT_EQ(0, gForcedOrientationChanges);
}

// The error is logged during the run loop pass and not by the request itself. The reported file
// and line are compared as well, so changing what the log call passes means changing these values.
TEST_F(MovieTest, TheOlderControllerLogsALoadErrorAndFinishesAtOnce)
{
    SimulatedDevice::Get().SetSystemVersion("3.1");
    LogCapture log;
    PlayFullScreenMovie("missing.mov", kBlack, 0, 1, false);
    RunLoop::Main().RunInMode(kRunLoopDefaultMode, 0, false);
    EXPECT_FALSE(IsMoviePlaying());
    const std::vector<CapturedLogEntry> entries = log.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("The movie file could not be found.", entries[0].message);
    EXPECT_EQ("PlatformDependent/iPhonePlayer/iPhoneVideo", entries[0].file);
    EXPECT_EQ(219, entries[0].line);
    EXPECT_EQ(kLogModeError, entries[0].mode);
}

// The request closes an open keyboard before the movie takes the screen. In the second half the
// controller has no view to present over, and the request must end at once: if it still counted as
// playing, later requests would be ignored.
TEST_F(MovieTest, AMovieClosesTheKeyboardAndAPlayerWithNothingToShowOverIsNotLeftPaused)
{
    OpenKeyboard(0, true, false, false, false, "");
    PlayFullScreenMovie("intro.mov", kBlack, 0, 1, false);
    EXPECT_TRUE(IsKeyboardDone());
    ResetMoviePlayback();

    // The first movie was reset above, so this request is not turned down as a second one.
    controller.SetView(nullptr);
    PlayFullScreenMovie("intro.mov", kBlack, 0, 1, false);
    EXPECT_FALSE(IsMoviePlaying());
}

// The answers stand for orientations 1 to 4 in order. A fixed request allows just its own
// orientation whatever the mask says, as the first two rows show with the same mask of 15. Only
// kAutoRotation consults the mask: portrait and landscape right give true for 1 and 4.
TEST_F(MovieTest, ThePresentedMovieTurnsAsTheScreenSettingsAllow)
{
    const struct
    {
        int requested;
        int allowedMask;
        std::vector<bool> answers;
    } cases[] = {
        { kPortrait, 15, { true, false, false, false } },
        { kLandscapeLeft, 15, { false, false, true, false } },
        { kAutoRotation, kAutorotateToPortrait | kAutorotateToLandscapeRight, { true, false, false, true } },
    };
    // One controller serves all rows, so its answers have to follow the settings at the time of
    // the call and not those at its creation.
    MPMoviePlayerViewControllerAutorotate movie(URL::FileURLWithPath(home.Path() + "/outside.mov"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.requested);
        // Hides the fixture's touch screen of the same name within the loop.
        ScreenManager& screen = GetScreenManager();
        screen.SetRequestedOrientation(c.requested);
        // Sets every flag, allowed or not, so that no permission from the row before stays on.
        for (int bit : { kAutorotateToPortrait, kAutorotateToPortraitUpsideDown, kAutorotateToLandscapeLeft,
                         kAutorotateToLandscapeRight })
            screen.SetAutorotationAllowed(bit, (c.allowedMask & bit) != 0);
        for (int orientation = 1; orientation <= 4; ++orientation)
            EXPECT_EQ(c.answers[orientation - 1], movie.ShouldAutorotateToInterfaceOrientation(orientation)) << orientation;
    }
}
}

/*
 * Drives the movie player controllers on a simulated device and a simulated clock, so that each
 * notification can be checked with the exact time it arrives. Observe turns every notification
 * into a line of text in the fixture's trace, and most tests compare that trace with the expected
 * lines. Time moves on when a test runs the main loop up to a given second. A run of zero length
 * delivers what is already due without waiting. The system version chosen before a controller is
 * made decides whether it acts as the older or the newer kind.
 */
#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/Media/MoviePlayer.h"
#include "Platform/Shell/DeviceClock.h"
#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/TextInput.h"
#include "Platform/Shell/View.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Platform/Shell/ShellTestSupport.h"
#include "Tests/Support/RunLoopTestSupport.h"
#include "Tests/Support/SimulatedDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Indexed by the notification's kind and reason, so the order here has to match the values of
// those enumerators.
const char* const kNames[] = {"preload", "finish", "exit"};
const char* const kReasons[] = {"ended", "error", "user"};

class MoviePlayerTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        window = std::make_shared<Window>(MakeViewRect(0, 0, 320, 480));
        // A view already fills the window, so finding the player's view last among the subviews
        // shows that it went on top. The presentation test also uses this view as its presenter's.
        window->AddSubview(std::make_shared<View>(MakeViewRect(0, 0, 320, 480)));
        window->MakeKeyAndVisible();
        movie = home.Path() + "/intro.mov";
        // The file only has to exist. The playing time comes from the simulated device, not from
        // these bytes.
        if (FILE* file = std::fopen(movie.c_str(), "wb"))
        {
            std::fputs("not decoded", file);
            std::fclose(file);
        }
        SimulatedDevice::Get().SetMovieLength(0.5);
    }
    void TearDown() override
    {
        // The simulated device is shared by all tests, so a version or length left behind would
        // reach the next one.
        SimulatedDevice::Get().SetSystemVersion("4.3");
        SimulatedDevice::Get().SetMovieLength(2.0);
        ShellTest::TearDown();
    }

    // "<time> <notification> [<reason>] [<error>]" for each notification heard.
    void Observe(MoviePlayerController& player)
    {
        player.AddObserver([this](const MovieNotification& n) {
            std::string line = FormatString("%.4g %s", DeviceClock::Get().Now(), kNames[n.kind]);
            // The reason is read for a finish only; a preload or exit line carries none.
            if (n.kind == kMoviePlaybackDidFinish)
                line += std::string(" ") + kReasons[n.reason];
            if (!n.error.empty())
                line += " '" + n.error + "'";
            trace.push_back(line);
        });
    }

    ScopedDeviceHome home;
    std::shared_ptr<Window> window;
    std::string movie;
    std::vector<std::string> trace;
};

TEST_F(MoviePlayerTest, AMoviePlaysForTheDevicesMovieLengthAndAPauseHoldsItsTime)
{
    MoviePlayerController player(URL::FileURLWithPath(movie));
    Observe(player);
    EXPECT_FALSE(player.IsPlaying());
    player.Play();
    // A second Play while playing must not lead to a second finish: the trace below holds a single
    // line.
    player.Play();
    EXPECT_TRUE(player.IsPlaying());
    RunMainLoopUntil(0.25);
    player.Pause();
    EXPECT_FALSE(player.IsPlaying());
    // Well past 0.5, when the movie would have ended without the pause.
    RunMainLoopUntil(1.0);
    EXPECT_TRUE(trace.empty()) << "paused, the movie does not end";
    player.Play();
    RunMainLoopUntil(2.0);
    // 0.25 s played before the pause, the other 0.25 s after 1.0.
    EXPECT_EQ((std::vector<std::string>{"1.25 finish ended"}), trace);
    EXPECT_FALSE(player.IsPlaying());

    // Played again, it starts from the beginning.
    player.Play();
    // Started at 2.0 with the full 0.5 s ahead, it ends at 2.5; resuming at its old end would
    // finish it at once.
    RunMainLoopUntil(3.0);
    EXPECT_EQ("2.5 finish ended", trace.back());
}

TEST_F(MoviePlayerTest, WhatLoadsAndWhatEachSystemTellsOfAMovieThatDoesNot)
{
    const std::string missing = "'The movie file could not be found.'";
    const struct
    {
        const char* system;
        std::string url;
        std::vector<std::string> trace;
    } cases[] = {
        { "4.3", "file://" + movie, { "0.5 finish ended" } },
        { "4.3", "file:///no/such/intro.mov", { "0 finish error " + missing } },
        // A folder is no movie.
        { "4.3", "file://" + home.Path(), { "0 finish error " + missing } },
        { "4.3", "http://example.com/intro.mov", { "0.5 finish ended" } },
        // The older controller loads when it is made.
        { "3.1", "file://" + movie, { "0 preload", "0.5 finish ended" } },
        { "3.1", "file:///no/such/intro.mov", { "0 preload " + missing, "0 finish error " + missing } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.system) + " " + c.url);
        trace.clear();
        // Expected times count from 0 in every case, so the clock goes back before the controller
        // is made.
        DeviceClock::Get().Reset();
        SimulatedDevice::Get().SetSystemVersion(c.system);
        URL url;
        ASSERT_TRUE(URL::FromString(c.url, &url));
        MoviePlayerController player(url);
        Observe(player);
        // Delivers the older controller's preload before Play. The observer is added after
        // construction and still hears it.
        RunLoop::Main().RunInMode(kRunLoopDefaultMode, 0, false);
        player.Play();
        // A failed load reports here, while the clock still reads 0.
        RunLoop::Main().RunInMode(kRunLoopDefaultMode, 0, false);
        RunMainLoopUntil(1.0);
        EXPECT_EQ(c.trace, trace);
    }
}

TEST_F(MoviePlayerTest, TheControlsShowADoneButtonAndTakeTouchesAsTheModeOrStyleSays)
{
    const struct
    {
        const char* system;
        // A control mode for 3.1 and a control style for 4.3; the loop picks the setter to match.
        int mode;
        bool touches;
        bool done;
    } cases[] = {
        { "3.1", kMovieControlModeDefault, true, true },
        { "3.1", kMovieControlModeVolumeOnly, true, false },
        { "3.1", kMovieControlModeHidden, false, false },
        { "4.3", kMovieControlStyleNone, false, false },
        { "4.3", kMovieControlStyleEmbedded, true, false },
        { "4.3", kMovieControlStyleFullscreen, true, true },
        { "4.3", kMovieControlStyleDefault, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.system) + " mode " + std::to_string(c.mode));
        SimulatedDevice::Get().SetSystemVersion(c.system);
        MoviePlayerController player(URL::FileURLWithPath(movie));
        if (MoviePlayerController::HasNewerInterface())
            player.SetControlStyle(c.mode);
        else
            player.SetControlMode(c.mode);
        EXPECT_EQ(c.touches, player.GetView()->IsUserInteractionEnabled());
        Window shown(MakeViewRect(0, 0, 320, 480));
        shown.AddSubview(player.GetViewHandle());
        shown.MakeKeyAndVisible();
        EXPECT_EQ(c.done, TapDoneButton(shown));
        // The fixture's window becomes key again before the local one is destroyed at the end of
        // the pass.
        window->MakeKeyAndVisible();
    }
}

TEST_F(MoviePlayerTest, TheOlderControllerPlaysOnTopOfTheKeyWindowUntilItEnds)
{
    SimulatedDevice::Get().SetSystemVersion("3.1");
    MoviePlayerController player(URL::FileURLWithPath(movie));
    Observe(player);
    player.SetControlMode(kMovieControlModeDefault);
    RunLoop::Main().RunInMode(kRunLoopDefaultMode, 0, false);
    EXPECT_EQ(nullptr, player.GetView()->GetSuperview());
    player.Play();
    EXPECT_EQ(window.get(), player.GetView()->GetSuperview());
    EXPECT_EQ(player.GetView(), window->GetSubviews().back().get());
    EXPECT_EQ(MakeViewRect(0, 0, 320, 480), player.GetView()->GetFrame());

    // The user's Done ends it as a stop does.
    RunMainLoopUntil(0.1);
    EXPECT_TRUE(TapDoneButton(*window));
    // The view leaves the window within the tap itself, before the loop runs again.
    EXPECT_EQ(nullptr, player.GetView()->GetSuperview());
    RunLoop::Main().RunInMode(kRunLoopDefaultMode, 0, false);
    // Running past 0.5 shows that a movie ended by the user does not report "ended" as well.
    RunMainLoopUntil(1.0);
    EXPECT_EQ((std::vector<std::string>{"0 preload", "0.1 finish user"}), trace);
}

TEST_F(MoviePlayerTest, ThePresentedNewerControllerTellsTheExitFromFullScreenBeforeTheFinishOfItsDone)
{
    ViewController presenter;
    presenter.SetView(window->GetSubviews().front());
    auto controller = std::make_shared<MoviePlayerViewController>(URL::FileURLWithPath(movie));
    // A reference into the controller, which has to stay alive as long as the player is used.
    MoviePlayerController& player = controller->GetMoviePlayer();
    Observe(player);
    player.SetControlStyle(kMovieControlStyleFullscreen);
    presenter.PresentModalViewController(controller);
    EXPECT_TRUE(player.IsPlaying()) << "presented, it plays";
    EXPECT_EQ(player.GetView(), window->GetSubviews().back().get());
    RunMainLoopUntil(0.2);
    EXPECT_TRUE(TapDoneButton(*window));
    // Stopping after Done adds nothing: one finish is heard, and its reason stays "user".
    player.Stop();
    RunLoop::Main().RunInMode(kRunLoopDefaultMode, 0, false);
    RunMainLoopUntil(1.0);
    EXPECT_EQ((std::vector<std::string>{"0.2 exit", "0.2 finish user"}), trace);
    presenter.DismissModalViewController();
}

TEST_F(MoviePlayerTest, NothingIsToldOfAControllerThatIsGone)
{
    {
        MoviePlayerController player(URL::FileURLWithPath(movie));
        Observe(player);
        player.Play();
        // The player is destroyed before the loop runs again, so a finish still waiting from this
        // stop must be dropped with it.
        player.Stop();
    }
    EXPECT_EQ(0u, RunLoop::Main().GetScheduledTimerCount());
    // Long enough for a leftover end of the 0.5 s movie to show up in the trace.
    RunMainLoopUntil(1.0);
    EXPECT_TRUE(trace.empty());
}
}

/*
 * Drives AppController through launch, repaints, lifecycle calls and accelerometer samples, and
 * checks what reaches the engine, the log and the shell state. The engine is gFakeEngine, whose
 * trace lists its calls in order, so most tests clear or read that trace around one action. Frames
 * come either from direct Repaint calls or from the main run loop, fed by a display link or a
 * fallback thread. The accelerometer, run loop, simulated device and shell state are shared
 * objects, so the order of set-up steps matters.
 */
#include "Classes/AppController.h"
#include "Classes/MainWindow.h"
#include "Classes/ZorvaViewController.h"
#include "PlatformDependent/iPhonePlayer/Keyboard.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/iPhoneVideo.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/Sensors/Accelerometer.h"
#include "Platform/Shell/Device.h"
#include "Platform/Shell/DeviceClock.h"
#include "Platform/Shell/DisplayLink.h"
#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/SharedApplication.h"
#include "Tests/Classes/ShellTestFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunLoopTestSupport.h"
#include "Tests/Support/SimulatedDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Must match the controller's log line exactly, since the launch test compares whole lines with
// it.
const char* const kForceLine = "-> force accelerometer registration";

class AppControllerTest : public ShellFixture
{
protected:
    // Repaints that registered the accelerometer again (it takes the
    // controller's update interval anew over a marker value, which is taken
    // back when a repaint did not), counted from 1; `lines` counts the
    // watchdog's lines they printed.
    std::vector<int> RepaintsThatRegistered(AppController& controller, int repaints, int firstNumber = 1,
                                            int* lines = nullptr)
    {
        // Any value works that differs from the 1/60 the controller sets; a changed interval after
        // Repaint then proves a registration.
        const double kMarker = 0.5;
        std::vector<int> numbers;
        for (int i = 0; i < repaints; ++i)
        {
            // Kept so that a repaint without registration leaves the interval as it was, and
            // callers can still check the real one afterwards.
            const double before = Accelerometer::Shared().GetUpdateInterval();
            Accelerometer::Shared().SetUpdateInterval(kMarker);
            // A new capture for each repaint, so a line printed earlier is not counted again.
            LogCapture capture;
            controller.Repaint();
            if (Accelerometer::Shared().GetUpdateInterval() != kMarker)
                numbers.push_back(firstNumber + i);
            else
                Accelerometer::Shared().SetUpdateInterval(before);
            if (lines != nullptr && capture.ConsoleText().find(kForceLine) != std::string::npos)
                ++*lines;
        }
        return numbers;
    }

    ScopedDeviceHome home;
};

// Goes to whichever delegate is set at the moment, so the controller sees the sample only after it
// has registered.
void DeliverSample(double timestamp)
{
    Accelerometer::Shared().Deliver(Acceleration{0.0, -1.0, 0.0, timestamp});
}
} // namespace

TEST_F(AppControllerTest, WatchdogRegistersAtOnceAndThenEveryNinetyRepaintsWhileNoSampleComesSayingSoOnce)
{
    AppController controller;
    int lines = 0;
    // Registrations fall 90 repaints apart, so 200 repaints hold three of them: 1, 91 and 181.
    EXPECT_EQ((std::vector<int>{1, 91, 181}), RepaintsThatRegistered(controller, 200, 1, &lines));
    // Said at the first registration only.
    EXPECT_EQ(1, lines);
    EXPECT_EQ(&controller, Accelerometer::Shared().GetDelegate());
    EXPECT_DOUBLE_EQ(1.0 / 60.0, Accelerometer::Shared().GetUpdateInterval());
    // Each repaint ran the input step, then the frame step.
    ASSERT_EQ(400u, gFakeEngine.trace.size());
    EXPECT_EQ("input", gFakeEngine.trace[0]);
    EXPECT_EQ("frame", gFakeEngine.trace[1]);
}

TEST_F(AppControllerTest, WatchdogRestsWhileSamplesComeAndResumesItsCountdownWhenTheDelegateIsLost)
{
    AppController controller;
    EXPECT_EQ((std::vector<int>{1}), RepaintsThatRegistered(controller, 10));
    // Registration 91 is still 81 repaints away after the tenth: 80 that count down and one that
    // registers.
    EXPECT_EQ(80, controller.GetAccelerometerCountdown());

    DeliverSample(0.5);
    EXPECT_TRUE(controller.HasSeenAccelerometerSample());
    // 300 repaints would span more than three full countdowns, so an empty list shows that the
    // watchdog really rests.
    EXPECT_TRUE(RepaintsThatRegistered(controller, 300).empty());
    // The countdown is frozen while samples come, neither running on nor reset to its start.
    EXPECT_EQ(80, controller.GetAccelerometerCountdown());

    // Someone else took the accelerometer: the countdown goes on from 80.
    Accelerometer::Shared().SetDelegate(nullptr);
    // 80 repaints use up the countdown and the 81st registers. The sample seen earlier does not
    // prevent this, because the controller is no longer the delegate.
    EXPECT_EQ((std::vector<int>{81}), RepaintsThatRegistered(controller, 100));
    EXPECT_EQ(&controller, Accelerometer::Shared().GetDelegate());
}

TEST_F(AppControllerTest, LifecycleSelectorsPrintTheirLinesAndPauseResumeAndQuitThePlayer)
{
    SharedApplication& application = SharedApplication::Get();
    // Each row holds an action, the log lines it must print and the engine calls it must cause. An
    // empty engine list means that the selector only logs; activation without an earlier pause is
    // such a case.
    const struct
    {
        std::function<void(AppController&)> action;
        std::vector<std::string> lines;
        std::vector<std::string> engine;
    } rows[] = {
        {[&](AppController& c) { c.ApplicationWillResignActive(application); },
         {"-> applicationDidResignActive()"}, {"pause 1"}},
        {[&](AppController& c) { c.ApplicationDidBecomeActive(application); },
         {"-> applicationDidBecomeActive()"}, {}},
        {[&](AppController& c) {
             // One pause followed by two activations: both activations print their line, but only
             // the first finds something to resume, so "pause 0" appears once.
             c.ApplicationWillResignActive(application);
             c.ApplicationDidBecomeActive(application);
             c.ApplicationDidBecomeActive(application);
         },
         {"-> applicationDidResignActive()", "-> applicationDidBecomeActive()", "-> applicationDidBecomeActive()"},
         {"pause 1", "pause 0"}},
        {[&](AppController& c) { c.ApplicationDidEnterBackground(application); },
         {"-> applicationDidEnterBackground()"}, {}},
        {[&](AppController& c) { c.ApplicationWillEnterForeground(application); },
         {"-> applicationWillEnterForeground()"}, {}},
        {[&](AppController& c) { c.ApplicationDidReceiveMemoryWarning(application); },
         {"WARNING -> applicationDidReceiveMemoryWarning()"}, {}},
        {[&](AppController& c) { c.ApplicationWillTerminate(application); },
         {"-> applicationWillTerminate()"}, {"quit"}},
    };
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i)
    {
        // A new controller for each row keeps the rows independent: the first row ends paused, yet
        // the next expects activation to resume nothing.
        AppController controller;
        gFakeEngine.trace.clear();
        LogCapture capture;
        rows[i].action(controller);
        EXPECT_EQ(rows[i].lines, ShellLines(capture.ConsoleText())) << "row " << i;
        EXPECT_EQ(rows[i].engine, gFakeEngine.trace) << "row " << i;
    }
}

TEST_F(AppControllerTest, NoFrameRunsAfterTermination)
{
    AppController controller;
    controller.Repaint();
    controller.ApplicationWillTerminate(SharedApplication::Get());
    // Termination itself records "quit", so the trace is emptied first; whatever appears in it
    // later can only come from the repaint.
    gFakeEngine.trace.clear();
    LogCapture capture;
    controller.Repaint();
    EXPECT_TRUE(gFakeEngine.trace.empty());
    EXPECT_TRUE(ShellLines(capture.ConsoleText()).empty());
}

TEST_F(AppControllerTest, LaunchStartsTheEngineOnTheBundleAndDrivesFramesFromADisplayLinkEverySecondRefresh)
{
    // Set before launch, because the engine is expected to be started with this folder, as the
    // "start" entry below shows.
    SimulatedDevice::Get().SetBundleFolder(home.Path());
    gFakeEngine.windowCreatedAtStart = true;
    AppController controller;
    LogCapture capture;
    controller.ApplicationDidFinishLaunching(SharedApplication::Get());

    // The second line comes from the start-up repaints, the first of which makes the watchdog
    // register at once.
    EXPECT_EQ((std::vector<std::string>{"-> applicationDidFinishLaunching()", kForceLine}),
              ShellLines(capture.ConsoleText()));
    EXPECT_TRUE(Device::Current().IsGeneratingOrientationNotifications());
    // Start-up, then two repaints.
    EXPECT_EQ((std::vector<std::string>{"start " + home.Path(), "input", "frame", "input", "frame"}), gFakeEngine.trace);
    EXPECT_TRUE(GetShellState().osAtLeast30);
    EXPECT_TRUE(GetShellState().osAtLeast31);
    ASSERT_NE(controller.GetDisplayLink(), nullptr);
    EXPECT_EQ(2, controller.GetDisplayLink()->GetFrameInterval());
    EXPECT_FALSE(controller.HasFallbackFrameThread());
    EXPECT_EQ(&controller, Accelerometer::Shared().GetDelegate());

    // Ten display-link frames in twenty refreshes; what is pending at a tick
    // is handled before its frame.
    gFakeEngine.trace.clear();
    gFakeEngine.frameSteps = 0;
    // The half-refresh margins pick out the refresh at 6/60 without comparing floating-point times
    // for equality. With a frame every second refresh, that is the third frame.
    const int observer = RunLoop::Main().AddRefreshObserver([](double time) {
        if (time > 5.5 / 60 && time < 6.5 / 60)
        {
            RunLoop::Main().Perform(kRunLoopDefaultMode, [] {
                gFakeEngine.trace.push_back("source");
                // A source queued by a source is drained too.
                RunLoop::Main().Perform(kRunLoopDefaultMode, [] { gFakeEngine.trace.push_back("source 2"); });
            });
        }
    });
    RunMainLoopUntil(20.0 / 60);
    RunLoop::Main().RemoveRefreshObserver(observer);
    EXPECT_EQ(10, gFakeEngine.frameSteps);
    std::vector<std::string> expected;
    for (int tick = 1; tick <= 10; ++tick)
    {
        // The sources were queued at refresh 6, the tick of frame 3, and must both run before its
        // input step.
        if (tick == 3)
        {
            expected.push_back("source");
            expected.push_back("source 2");
        }
        expected.push_back("input");
        expected.push_back("frame");
    }
    EXPECT_EQ(expected, gFakeEngine.trace);
    EXPECT_FALSE(controller.GetDisplayLink()->IsPaused());
    // The twentieth refresh also carries the tenth frame, so the link's last timestamp is the end
    // of the run.
    EXPECT_DOUBLE_EQ(20.0 / 60, controller.GetDisplayLink()->GetTimestamp());
}

TEST_F(AppControllerTest, SystemVersionChoosesTheFrameDriverAndTheFullScreenLayout)
{
    // "10.0" would sort before "3.0" as text, so that row demands a numeric comparison. "3.1.3"
    // and "2.2.1" cover a third component, and "3.0" separates the two thresholds: full-screen
    // layout, but no display link.
    const struct
    {
        const char* version;
        bool atLeast30;
        bool displayLink;
    } rows[] = {
        {"4.3", true, true}, {"3.1", true, true}, {"3.1.3", true, true}, {"10.0", true, true},
        {"3.0", true, false}, {"2.2.1", false, false},
    };
    for (const auto& row : rows)
    {
        // Has to come before StartZorva, after which the version flags and the chosen frame driver
        // are checked.
        SimulatedDevice::Get().SetSystemVersion(row.version);
        gFakeEngine.windowCreatedAtStart = true;
        {
            // The inner block destroys the controller before the queue is drained, so leftover
            // frame requests are used up here and cannot run in the next row.
            AppController controller;
            controller.StartZorva(SharedApplication::Get());
            EXPECT_EQ(row.atLeast30, GetShellState().osAtLeast30) << row.version;
            EXPECT_EQ(row.displayLink, GetShellState().osAtLeast31) << row.version;
            EXPECT_EQ(row.displayLink, controller.GetDisplayLink() != nullptr) << row.version;
            EXPECT_EQ(!row.displayLink, controller.HasFallbackFrameThread()) << row.version;
            EXPECT_EQ(row.atLeast30, GetMainViewController()->GetWantsFullScreenLayout()) << row.version;
        }
        // What a frame thread queued meanwhile finds its controller gone.
        while (RunLoop::Main().GetPendingSourceCount(kRunLoopDefaultMode) > 0)
            RunLoop::Main().RunInMode(kRunLoopDefaultMode, 0, false);
    }
}

TEST_F(AppControllerTest, StartUpCreatesTheKeyboardForLevelLoadsAndLetsAMovieForceTheNextRotation)
{
    gFakeEngine.windowCreatedAtStart = true;
    // Checked before the start, so that the delegate found afterwards is known to come from
    // StartZorva.
    EXPECT_EQ(nullptr, GetKeyboardDelegate());
    AppController controller;
    controller.StartZorva(SharedApplication::Get());
    EXPECT_NE(nullptr, GetKeyboardDelegate());
    EXPECT_EQ(&DismissKeyboard, GetEngineLoadingHooks().dismissKeyboard);

    // The engine hands the window to its input layer, where movies find it.
    SetMainWindow(GetShellState().mainWindow.get());
    // Still false after start-up, which pins the later change on the movie.
    EXPECT_FALSE(GetShellState().orientationChangeForced);
    PlayFullScreenMovie("http://example.com/intro.mov", ColorRGBA32(0, 0, 0, 255), 0, 1, true);
    EXPECT_TRUE(IsMoviePlaying());
    EXPECT_TRUE(GetShellState().orientationChangeForced);
}

TEST_F(AppControllerTest, BeforeSystemThreeOneAThreadAsksTheMainThreadForEachFrame)
{
    // A version below 3.1 gets no display link, so frames have to come from the fallback thread.
    SimulatedDevice::Get().SetSystemVersion("3.0");
    // The thread paces itself on the wall clock, so the main loop waits for
    // it there rather than spinning; the test counts frames, never time.
    DeviceClock::Get().SetMode(kDeviceClockRealtime);
    gFakeEngine.windowCreatedAtStart = true;
    // StartZorva repaints twice before it returns; these frames are kept apart from the ones the
    // thread asks for.
    const int kStartupRepaints = 2;
    const int kThreadFrames = 4;
    {
        AppController controller;
        controller.StartZorva(SharedApplication::Get());
        ASSERT_EQ(nullptr, controller.GetDisplayLink());
        EXPECT_EQ(kStartupRepaints, gFakeEngine.frameSteps);
        RunLoop& loop = RunLoop::Main();
        // Looks at the frame count on each refresh and ends Run once 2 + 4 = 6 frames are reached.
        // Without it the loop would have no stop condition in this test.
        const int observer = loop.AddRefreshObserver([&loop](double) {
            if (gFakeEngine.frameSteps >= kStartupRepaints + kThreadFrames)
                loop.Stop();
        });
        loop.Run();
        loop.RemoveRefreshObserver(observer);
    }
    // The controller is gone by now; requests its thread had already queued are run off so that
    // they do not reach a later test.
    while (RunLoop::Main().GetPendingSourceCount(kRunLoopDefaultMode) > 0)
        RunLoop::Main().RunInMode(kRunLoopDefaultMode, 0, false);
    // The two start-up repaints, then the thread's; all of them on the main
    // thread, one after the other.
    EXPECT_GE(gFakeEngine.frameSteps, kStartupRepaints + kThreadFrames);
    const std::thread::id main = std::this_thread::get_id();
    EXPECT_TRUE(std::all_of(gFakeEngine.frameThreads.begin(), gFakeEngine.frameThreads.end(),
                            [main](std::thread::id id) { return id == main; }));
    ASSERT_FALSE(gFakeEngine.trace.empty());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(0u, gFakeEngine.trace[0].rfind("start ", 0));
    // Entry 0 is the start call, so pairs begin at 1. Strict alternation shows that no frame began
    // inside another.
    for (size_t i = 1; i + 1 < gFakeEngine.trace.size(); i += 2)
    {
        EXPECT_EQ("input", gFakeEngine.trace[i]) << i;
        EXPECT_EQ("frame", gFakeEngine.trace[i + 1]) << i;
    }
}

TEST_F(AppControllerTest, AccelerometerSamplesReachTheInputLayerAsFloats)
{
    AppController controller;
    // Registers directly instead of through a repaint, so the sample has a delegate and no frame
    // is involved.
    controller.RegisterAccelerometer();
    // The event list outlives a single test, so it is emptied before the count is checked and
    // again at the end.
    ClearAccelerationEvents();
    EXPECT_FALSE(controller.HasSeenAccelerometerSample());
    Accelerometer::Shared().Deliver(Acceleration{0.1, -0.98, 0.3, 1.25});
    EXPECT_TRUE(controller.HasSeenAccelerometerSample());
    ASSERT_EQ(1, GetAccelerationEventCount());
    const Vector3f last = GetLastAcceleration();
    // Exact comparison is intended: the double 0.1 narrowed to float is the same value as 0.1f.
    // Distinct values on the three axes also reveal a swapped axis or a changed sign.
    EXPECT_EQ(0.1f, last.x);
    EXPECT_EQ(-0.98f, last.y);
    EXPECT_EQ(0.3f, last.z);
    ClearAccelerationEvents();
}

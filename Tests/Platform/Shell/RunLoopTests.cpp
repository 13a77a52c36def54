/*
 * Checks how the run loop, display links and device clock work together, mostly in virtual time so
 * that expected times can be compared exactly. Sources queue per mode and are handled by
 * RunInMode, while Run goes from refresh to refresh, moving the clock and serving observers,
 * timers and links. Each test gets its own loop and trace from the fixture, but the clock and the
 * main loop are shared by the process and are reset by ShellTest around each test.
 */
#include "Platform/Shell/DeviceClock.h"
#include "Platform/Shell/DisplayLink.h"
#include "Platform/Shell/RunLoop.h"
#include "Tests/Platform/Shell/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace
{
class RunLoopTest : public ShellTest
{
protected:
    RunLoop loop;
    std::vector<std::string> trace;

    void Note(const std::string& text) { trace.push_back(text); }
    std::function<void()> Noting(const std::string& text)
    {
        // The text is captured by copy because the callback runs after the argument has gone. The
        // fixture is captured by pointer, which holds because it outlives the run.
        return [this, text]() { Note(text); };
    }
};

TEST_F(RunLoopTest, SourcesRunOnceInOrderAndOnlyInTheirMode)
{
    loop.Perform(kRunLoopDefaultMode, Noting("a"));
    loop.Perform("other", Noting("other"));
    loop.Perform(kRunLoopDefaultMode, Noting("b"));
    EXPECT_EQ(2u, loop.GetPendingSourceCount(kRunLoopDefaultMode));

    // With the last argument false the run handles everything pending and goes on until its time
    // is up, hence "timed out" although two sources ran. With true, as below, it returns after one
    // source and says so.
    EXPECT_EQ(kRunLoopRunTimedOut, loop.RunInMode(kRunLoopDefaultMode, 0.001, false));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), trace);
    EXPECT_EQ(1u, loop.GetPendingSourceCount("other"));

    EXPECT_EQ(kRunLoopRunHandledSource, loop.RunInMode("other", 0.001, true));
    // Once emptied, this mode reports that it is finished, whereas the default mode in the next
    // test times out after its last source.
    EXPECT_EQ(kRunLoopRunFinished, loop.RunInMode("other", 0, true));
    EXPECT_EQ(3u, trace.size());
}

// The shell's drain: one source per pass, again while a source was handled.
TEST_F(RunLoopTest, DrainingOneSourcePerPassHandlesEveryPendingSource)
{
    for (int i = 0; i < 3; ++i)
        loop.Perform(kRunLoopDefaultMode, Noting(std::to_string(i)));
    int passes = 0;
    RunLoopRunResult result;
    do
    {
        result = loop.RunInMode(kRunLoopDefaultMode, 0.001, true);
        ++passes;
    } while (result == kRunLoopRunHandledSource);
    EXPECT_EQ(kRunLoopRunTimedOut, result);
    // Three passes handle one source each, and the fourth finds none and times out, which ends the
    // loop.
    EXPECT_EQ(4, passes);
    EXPECT_EQ((std::vector<std::string>{"0", "1", "2"}), trace);
    EXPECT_EQ(0.0, DeviceClock::Get().Now()) << "no virtual time passes inside a run";
}

TEST_F(RunLoopTest, ASourcePerformedByASourceWaitsForTheNextRun)
{
    // A run takes only the sources that were pending when it began. Otherwise a source that keeps
    // posting another could hold a run forever.
    loop.Perform(kRunLoopDefaultMode, [this]() {
        Note("first");
        loop.Perform(kRunLoopDefaultMode, Noting("second"));
    });
    loop.RunInMode(kRunLoopDefaultMode, 0.001, false);
    EXPECT_EQ((std::vector<std::string>{"first"}), trace);
    loop.RunInMode(kRunLoopDefaultMode, 0.001, false);
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), trace);
}

TEST_F(RunLoopTest, PerformAndWaitRunsOnTheLoopsThread)
{
    RunLoop& main = RunLoop::Main();
    std::thread::id ranOn;
    bool finished = false;
    std::thread worker([&]() {
        // The worker has a different current loop, so PerformAndWait must queue the work and block
        // until the main loop has run it.
        EXPECT_NE(&main, &RunLoop::Current());
        main.PerformAndWait([&]() { ranOn = std::this_thread::get_id(); });
        finished = true;
    });
    // Waits until the worker has queued its work. The run below lasts zero seconds and would not
    // wait for it, and join would then block forever on a worker that is still waiting.
    while (main.GetPendingSourceCount(kRunLoopDefaultMode) == 0)
        std::this_thread::yield();
    main.RunInMode(kRunLoopDefaultMode, 0, false);
    worker.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(std::this_thread::get_id(), ranOn);

    // On the loop's own thread the work runs at once.
    bool ranAtOnce = false;
    // Queueing here would deadlock, since the waiting thread is the one that has to run the work.
    main.PerformAndWait([&]() { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);
}

TEST_F(RunLoopTest, StopDuringASourceEndsTheRunAndTheLoop)
{
    loop.Perform(kRunLoopDefaultMode, [this]() { loop.Stop(); });
    loop.Perform(kRunLoopDefaultMode, Noting("after stop"));
    // The stop takes precedence over "handled source", so a drain that repeats while sources are
    // handled also ends here.
    EXPECT_EQ(kRunLoopRunStopped, loop.RunInMode(kRunLoopDefaultMode, 0.001, true));
    EXPECT_TRUE(trace.empty());
}

class DisplayLinkTest : public RunLoopTest
{
protected:
    // Runs the loop until `seconds` of device time, counting the link's calls.
    void RunFor(double seconds)
    {
        // The limit is an absolute device time, not a duration: RunFor(1.0) followed by
        // RunFor(2.0) runs one more second. Stopping lets the current refresh finish, so a link
        // due at the end time still ticks.
        const int observer = loop.AddRefreshObserver([this, seconds](double time) {
            refreshTimes.push_back(time);
            if (time >= seconds)
                loop.Stop();
        });
        loop.Run();
        // Left in place, this observer would stop the next, longer run at its first refresh.
        loop.RemoveRefreshObserver(observer);
    }

    std::vector<double> refreshTimes;
    std::vector<double> tickTimes;
};

TEST_F(DisplayLinkTest, FrameIntervalTwoTicksThirtyTimesASecondOfDeviceTime)
{
    DisplayLink link([this](DisplayLink& fired) {
        tickTimes.push_back(fired.GetTimestamp());
        EXPECT_EQ(fired.GetTimestamp(), DeviceClock::Get().Now());
    });
    link.SetFrameInterval(2);
    link.AddToRunLoop(loop, kRunLoopDefaultMode);
    RunFor(1.0);

    EXPECT_EQ(60u, refreshTimes.size());
    ASSERT_EQ(30u, tickTimes.size());
    // Ticks fall on refreshes 2, 4, ... 60, so tick 0 is at 2/60 and tick 29 at 1.0. The
    // comparison is exact, which needs times computed as k / 60; adding up 1/60 steps would gather
    // rounding errors.
    for (size_t i = 0; i < tickTimes.size(); ++i)
        EXPECT_EQ((i + 1) * 2 / 60.0, tickTimes[i]) << "tick " << i;
    EXPECT_EQ(1.0, DeviceClock::Get().Now());
    // The duration is that of one refresh, not the two refreshes between ticks.
    EXPECT_EQ(1.0 / 60, link.GetDuration());

    // The clock goes on from where it stopped.
    RunFor(2.0);
    EXPECT_EQ(60u, tickTimes.size());
    EXPECT_EQ(2.0, tickTimes.back());
}

TEST_F(DisplayLinkTest, IntervalsBelowOneAreIgnoredAndPausedRefreshesDoNotCount)
{
    DisplayLink link([this](DisplayLink& fired) { tickTimes.push_back(fired.GetTimestamp()); });
    link.SetFrameInterval(0);
    EXPECT_EQ(1, link.GetFrameInterval());
    link.SetFrameInterval(3);
    link.AddToRunLoop(loop, kRunLoopDefaultMode);
    // Adding the link to the same mode twice must not make it tick or count twice.
    link.AddToRunLoop(loop, kRunLoopDefaultMode);
    // Observers run before links within a refresh, so the pause already holds for refresh 4.
    // Counting in threes gives a tick at 3, skips 4 and 5, then counts 6, 7, 8 and 9, 10, 11.
    const int pauser = loop.AddRefreshObserver([&link](double time) { link.SetPaused(time > 0.05 && time < 0.1); });
    RunFor(0.2);
    loop.RemoveRefreshObserver(pauser);
    // Refreshes 1-12; 4, 5 (t 4/60, 5/60) ... paused while 0.05 < t < 0.1: 4 and 5 paused.
    EXPECT_EQ((std::vector<double>{3 / 60.0, 8 / 60.0, 11 / 60.0}), tickTimes);
}

TEST_F(DisplayLinkTest, TheTargetDrainsTheSourcesTheRefreshObserversPosted)
{
    DisplayLink link([this](DisplayLink& fired) {
        // The link pauses itself while it drains the loop it is attached to, and resumes before
        // repainting.
        fired.SetPaused(true);
        while (loop.RunInMode(kRunLoopDefaultMode, 0.001, true) == kRunLoopRunHandledSource)
        {
        }
        fired.SetPaused(false);
        Note("repaint");
    });
    link.SetFrameInterval(2);
    link.AddToRunLoop(loop, kRunLoopDefaultMode);
    const int poster = loop.AddRefreshObserver([this](double time) {
        loop.Perform(kRunLoopDefaultMode, Noting(time == 1 / 60.0 ? "event at 1" : "event at 2"));
    });
    RunFor(2 / 60.0);
    loop.RemoveRefreshObserver(poster);
    // The odd refresh has no tick: its source is handled at the end of it.
    EXPECT_EQ((std::vector<std::string>{"event at 1", "event at 2", "repaint"}), trace);
}

TEST_F(DisplayLinkTest, TimersFireAtTheFirstRefreshAtOrAfterTheirTimeInTimeThenSchedulingOrder)
{
    // Refresh k is at k / 60 s: 0.05 is refresh 3, 0.051 comes at refresh 4.
    loop.ScheduleTimer(0.051, [this]() { Note("0.051 at " + std::to_string(DeviceClock::Get().Now() * 60)); });
    loop.ScheduleTimer(0.05, Noting("0.05 first"));
    const int cancelled = loop.ScheduleTimer(0.02, Noting("cancelled"));
    loop.ScheduleTimer(0.05, Noting("0.05 second"));
    // A time already reached is not lost: it fires at the first refresh.
    loop.ScheduleTimer(0.0, Noting("past"));
    loop.CancelTimer(cancelled);
    // Five timers were scheduled and one was cancelled.
    EXPECT_EQ(4u, loop.GetScheduledTimerCount());
    RunFor(1 / 60.0);
    EXPECT_EQ((std::vector<std::string>{"past"}), trace);
    RunFor(0.1);
    EXPECT_EQ((std::vector<std::string>{"past", "0.05 first", "0.05 second", "0.051 at 4.000000"}), trace);
    EXPECT_EQ(0u, loop.GetScheduledTimerCount());
    // Cancelling an identifier that is no longer scheduled must do nothing.
    loop.CancelTimer(cancelled);
}

TEST_F(DisplayLinkTest, ATimerScheduledByATimerForTheSameTimeWaitsForTheNextRefresh)
{
    // The inner timer is already due when it is scheduled at refresh 3, yet it fires at refresh 4.
    // Timers that reschedule themselves therefore cannot keep one refresh going forever.
    loop.ScheduleTimer(0.05, [this]() {
        Note("outer at " + std::to_string(DeviceClock::Get().Now() * 60));
        loop.ScheduleTimer(0.05, [this]() { Note("inner at " + std::to_string(DeviceClock::Get().Now() * 60)); });
    });
    RunFor(0.1);
    EXPECT_EQ((std::vector<std::string>{"outer at 3.000000", "inner at 4.000000"}), trace);
}

TEST_F(DisplayLinkTest, InvalidatingInsideTheTargetStopsTheLinkAtOnce)
{
    int calls = 0;
    DisplayLink link([&calls](DisplayLink& fired) {
        ++calls;
        fired.Invalidate();
    });
    DisplayLink other([this](DisplayLink&) { Note("other"); });
    link.AddToRunLoop(loop, kRunLoopDefaultMode);
    other.AddToRunLoop(loop, "some other mode");
    RunFor(0.1);
    EXPECT_EQ(1, calls);
    EXPECT_TRUE(trace.empty()) << "only the default mode's links run";
    // Invalidation is final: adding the link again has no effect, and the count stays at 1 up to
    // 0.2 s.
    link.AddToRunLoop(loop, kRunLoopDefaultMode);
    RunFor(0.2);
    EXPECT_EQ(1, calls);
}

TEST_F(DisplayLinkTest, ALinkGoneBeforeItsLoopIsForgotten)
{
    {
        // The link is destroyed while the loop still exists, so it must have been taken off the
        // loop or the run below would call a dead object.
        DisplayLink link([this](DisplayLink&) { Note("tick"); });
        link.AddToRunLoop(loop, kRunLoopDefaultMode);
    }
    RunFor(0.05);
    EXPECT_TRUE(trace.empty());
}

TEST_F(DisplayLinkTest, RealtimeTicksFollowTheWallClock)
{
    // This changes the shared clock; TearDown puts it back to virtual for later tests.
    DeviceClock::Get().SetMode(kDeviceClockRealtime);
    DisplayLink link([this](DisplayLink& fired) { tickTimes.push_back(fired.GetTimestamp()); });
    link.AddToRunLoop(loop, kRunLoopDefaultMode);
    RunFor(3 / 60.0);
    // A busy machine may miss a refresh, as a real display does: ticks fall
    // on whole refreshes, in order, up to the one of the end time.
    ASSERT_FALSE(tickTimes.empty());
    EXPECT_LE(tickTimes.size(), 3u);
    double previous = 0.0;
    for (double time : tickTimes)
    {
        EXPECT_GT(time, previous);
        // Rounds to the nearest refresh number and allows only floating-point error, so a tick
        // between refreshes fails.
        EXPECT_NEAR(std::floor(time * 60 + 0.5), time * 60, 1e-9);
        previous = time;
    }
    EXPECT_GE(tickTimes.back(), 3 / 60.0);
    EXPECT_GE(DeviceClock::Get().Now(), tickTimes.back());
}

TEST(DeviceClock, VirtualTimeOnlyMovesForwardAndOnlyWhenMoved)
{
    DeviceClock clock;
    EXPECT_EQ(kDeviceClockVirtual, clock.GetMode());
    EXPECT_EQ(0.0, clock.Now());
    clock.AdvanceTo(0.5);
    EXPECT_EQ(0.5, clock.Now());
    clock.AdvanceTo(0.25);
    EXPECT_EQ(0.5, clock.Now());
    clock.Reset();
    EXPECT_EQ(0.0, clock.Now());

    clock.SetMode(kDeviceClockRealtime);
    const double start = clock.Now();
    // In realtime the clock cannot be set ahead, so this has to wait until the wall clock gets
    // there.
    clock.AdvanceTo(start + 0.01);
    EXPECT_GE(clock.Now(), start + 0.01);
}

TEST(DeviceClock, AVirtualRunsDateIsItsFixedStartPlusItsClockAndARealtimeRunsTheWallClocksDate)
{
    DeviceClock clock;
    // 1 January 2026 is 9131 days after 1 January 2001.
    EXPECT_EQ(9131 * 86400.0, clock.CalendarNow());
    clock.AdvanceTo(90.5);
    EXPECT_EQ(9131 * 86400.0 + 90.5, clock.CalendarNow());
    clock.Reset();
    EXPECT_EQ(9131 * 86400.0, clock.CalendarNow());

    clock.SetMode(kDeviceClockRealtime);
    // Converts from the 1970 epoch to 2001, which is 11323 days or 978307200 seconds later. The
    // tolerance covers time() cutting off fractions and the gap between the two readings.
    const double wall = (double)std::time(nullptr) - 978307200.0;
    EXPECT_NEAR(wall, clock.CalendarNow(), 2.0);
}
}

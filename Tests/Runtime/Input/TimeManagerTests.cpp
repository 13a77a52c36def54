/*
 * Drives a TimeManager with a virtual clock, so that frame steps, fixed steps, pauses and
 * frame-rate waits can be checked against exact times without real waiting. A test moves the
 * clock, calls Update through Frame, and then reads the game time and the deltas. The clock is
 * shared global state: SetUp installs and resets it, and TearDown takes it out again. Other tests
 * cover the limits of the settings, how they are serialized, and the error logged for a refused
 * time scale.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/LogLineCases.h"

namespace
{
// A time manager on the virtual clock, past its first two frames: from then
// on every frame follows the clock.
class TimeManagerTest : public ::testing::Test
{
protected:
    // Leaves the manager at frame 0, so a test that needs regular frames calls SkipFirstFrames
    // itself. Tests that loop over cases also call this directly, to give each case a fresh clock
    // and manager.
    void SetUp() override
    {
        // The clock is installed and set back before the manager is built, so that no time left
        // over from an earlier test can reach its start values.
        InstallVirtualClock();
        GetVirtualClock() = VirtualClock();
        m_Time.reset(new TimeManager(&GetDefaultAllocator(), 0));
    }
    void TearDown() override { SetTimeManagerClock(nullptr); }

    TimeManager& Time() { return *m_Time; }
    VirtualClock& Clock() { return GetVirtualClock(); }

    // One frame that took the given real time.
    void Frame(double seconds)
    {
        // The clock moves before Update, which makes the given time the length of the frame now
        // being processed.
        Clock().now += seconds;
        Time().Update();
    }
    // Uses up the two special frames after a reset: the first leaves game time at 0, the second
    // adds the default step of 0.02. Neither moves the clock, so real time is still 0 afterwards
    // while game time is 0.02.
    void SkipFirstFrames()
    {
        Frame(0.0);
        Frame(0.0);
    }

    std::unique_ptr<TimeManager> m_Time;
};

TEST_F(TimeManagerTest, SerializesItsThreeSettingsInOrder)
{
    const std::vector<SerializedField> fields = SerializedFields(Time());
    ASSERT_EQ(3u, fields.size());
    const char* const names[] = { "Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale" };
    for (size_t i = 0; i < fields.size(); ++i)
    {
        EXPECT_EQ(names[i], fields[i].name);
        EXPECT_EQ("float", fields[i].type);
        EXPECT_EQ(2048u, fields[i].metaFlags);
    }

    Time().SetFixedDeltaTime(0.05f);
    Time().SetMaximumDeltaTime(0.5f);
    Time().SetTimeScale(2.0f);
    // The second manager starts with the defaults, all different from the values written, so a
    // setting that was not read back would show.
    TimeManager read(&GetDefaultAllocator(), 0);
    ASSERT_TRUE(ReadObject(read, WriteObject(Time())));
    EXPECT_EQ(0.05f, read.GetFixedDeltaTime());
    EXPECT_EQ(0.5f, read.GetMaximumDeltaTime());
    EXPECT_EQ(2.0f, read.GetTimeScale());
}

// The inverse delta belongs to the default step: 1 / 0.02 = 50. The smoothed delta stays 0 until a
// first frame seeds it.
TEST_F(TimeManagerTest, StartsResetWithTheDefaults)
{
    EXPECT_EQ(0.0, Time().GetCurTime());
    EXPECT_FLOAT_EQ(0.02f, Time().GetDeltaTime());
    EXPECT_FLOAT_EQ(50.0f, Time().GetInvDeltaTime());
    EXPECT_EQ(0.0f, Time().GetSmoothDeltaTime());
    EXPECT_FLOAT_EQ(0.02f, Time().GetFixedDeltaTime());
    EXPECT_FLOAT_EQ(0.33333334f, Time().GetMaximumDeltaTime());
    EXPECT_EQ(1.0f, Time().GetTimeScale());
    EXPECT_EQ(0, Time().GetFrameCount());
    EXPECT_EQ(0, Time().GetSceneFrameCount());
}

TEST_F(TimeManagerTest, TheFirstFramesAfterAResetKeepThenTakeOneDefaultStep)
{
    // The scale of 3 shows which frame advances: the first adds nothing, the second adds 3 * 0.02
    // = 0.06. The 5 real seconds of either frame are ignored, though both frames are counted.
    Time().SetTimeScale(3.0f);
    Frame(5.0);
    EXPECT_EQ(0.0, Time().GetCurTime());
    EXPECT_FLOAT_EQ(0.02f, Time().GetDeltaTime());
    EXPECT_EQ(1, Time().GetFrameCount());
    EXPECT_EQ(1, Time().GetRenderFrameCount());
    Frame(5.0);
    EXPECT_NEAR(0.06, Time().GetCurTime(), 1e-6);
    EXPECT_EQ(2, Time().GetFrameCount());
}

TEST_F(TimeManagerTest, FrameStepsFollowTheClockWithinTheirLimits)
{
    struct Case
    {
        double realStep;
        float timeScale;
        double advance;
    };
    // The unscaled step is limited first and scaled afterwards, so 2 s at scale 2 gives 1/3 * 2 =
    // 2/3. The tolerance of 1e-6 is fine enough to tell the minimum step of 0.00001 from the
    // scaled real step of 0.000015.
    const Case cases[] = {
        { 2.0, 1.0f, 1.0 / 3.0 },       // clamped to the maximum step
        { 2.0, 2.0f, 2.0 / 3.0 },       // the clamped step is scaled
        { 0.05, 1.0f, 0.05 },
        { 0.05, 0.5f, 0.025 },
        { 0.000005, 3.0f, 0.00001 },    // below 10 us: the unscaled minimum step
        { 0.0, 1.0f, 0.00001 },
        { 0.05, 0.0f, 0.0 },            // a time scale of 0 stops the clock
        { 0.05, -1.0f, 0.05 },          // a negative scale is refused: time runs on, forwards
    };
    for (const Case& c : cases)
    {
        SetUp();
        SkipFirstFrames();
        // Takes up the error that the refused scale of -1 logs.
        LogCapture log;
        Time().SetTimeScale(c.timeScale);
        // Two frames: after a clamped or scaled frame real and game time stay in step.
        for (int frame = 0; frame < 2; ++frame)
        {
            const double before = Time().GetCurTime();
            Frame(c.realStep);
            EXPECT_NEAR(c.advance, Time().GetCurTime() - before, 1e-6) << c.realStep << " x" << c.timeScale;
            EXPECT_NEAR(c.advance, Time().GetDeltaTime(), 1e-6);
        }
    }
}

TEST_F(TimeManagerTest, DeltaIsSmoothedAndInverted)
{
    SkipFirstFrames();
    // The first frame after the reset seeded the smoothed delta with 0.02.
    EXPECT_FLOAT_EQ(0.02f, Time().GetSmoothDeltaTime());
    Frame(0.1);
    // The new delta weighs one fifth and the old smoothed value four fifths: 0.02 + 0.016 = 0.036.
    EXPECT_FLOAT_EQ(0.2f * 0.1f + 0.8f * 0.02f, Time().GetSmoothDeltaTime());
    EXPECT_FLOAT_EQ(10.0f, Time().GetInvDeltaTime());
    // A stopped clock has no inverse delta to speak of.
    Time().SetTimeScale(0.0f);
    Frame(0.1);
    EXPECT_EQ(0.0f, Time().GetDeltaTime());
    // With a delta of 0 the inverse is set to 1, as 1 / 0 would be infinite.
    EXPECT_EQ(1.0f, Time().GetInvDeltaTime());
}

// While a capture rate is set, the step is 1 / 25 * 2 = 0.08 whatever the clock says. The real
// steps include 0 and 3 s, which would otherwise run into the minimum and maximum step.
TEST_F(TimeManagerTest, CaptureFramerateAdvancesByExactlyOneScaledFrame)
{
    SkipFirstFrames();
    Time().SetCaptureFramerate(25);
    Time().SetTimeScale(2.0f);
    for (double realStep : { 0.0, 3.0, 0.01 })
    {
        const double before = Time().GetCurTime();
        Frame(realStep);
        EXPECT_NEAR(0.08, Time().GetCurTime() - before, 1e-6);
    }
}

TEST_F(TimeManagerTest, TheFirstFrameAfterAPauseTakesOneDefaultStep)
{
    SkipFirstFrames();
    Time().SetTimeScale(0.5f);
    Time().SetPause();
    const double before = Time().GetCurTime();
    Frame(180.0);
    // One default step at half speed: 0.02 * 0.5 = 0.01. The 180 s on the clock do not count, not
    // even as a step clamped to the maximum.
    EXPECT_NEAR(0.01, Time().GetCurTime() - before, 1e-9);
    // The pause is not made up for afterwards.
    Frame(0.1);
    // The next frame is a regular one and adds 0.1 * 0.5 = 0.05 to the 0.01.
    EXPECT_NEAR(0.06, Time().GetCurTime() - before, 1e-6);
}

// A negative scale would run game time and the fixed clock backwards: it is
// refused like one that is too large, and the old scale stays.
TEST_F(TimeManagerTest, TimeScaleBelowZeroOrOfOneHundredOrMoreIsRefused)
{
    struct Case
    {
        float scale;
        bool stored;
    };
    // Accepted are values from 0 up to, but not including, 100. Negative zero compares equal to 0
    // and passes, while NaN has to be refused although it is neither below 0 nor above 100.
    const Case cases[] = {
        { 99.9f, true }, { 0.0f, true }, { -0.0f, true }, { 1e-30f, true }, { 100.0f, false },
        { 1000.0f, false }, { std::numeric_limits<float>::infinity(), false }, { -2.0f, false },
        { -1e-30f, false }, { -std::numeric_limits<float>::infinity(), false },
        { std::numeric_limits<float>::quiet_NaN(), false },
    };
    for (const Case& c : cases)
    {
        // A known scale is set before the capture starts. No case uses 1.5, so finding it
        // afterwards proves that the refused value was dropped.
        Time().SetTimeScale(1.5f);
        LogCapture log;
        Time().SetTimeScale(c.scale);
        EXPECT_EQ(c.stored ? c.scale : 1.5f, Time().GetTimeScale());
        if (c.stored)
        {
            EXPECT_EQ(0u, log.Count());
            continue;
        }
        const std::vector<CapturedLogEntry> entries = log.Entries();
        ASSERT_EQ(1u, entries.size());
        EXPECT_EQ("Time.timeScale is out of range. Needs to be between 0.01 and 100.", entries[0].message);
        EXPECT_EQ("Runtime/Input/TimeManager", entries[0].file);
        EXPECT_EQ(340, entries[0].line);
        EXPECT_EQ(kLogModeError, entries[0].mode);
    }
}

TEST_F(TimeManagerTest, FixedAndMaximumStepsStayWithinTheirBounds)
{
    struct Case
    {
        float fixedStep;
        float storedFixed;
        float maximumAfter;
    };
    // The fixed step is held between 0.0001 and 10, with NaN ending at the lower bound. The
    // maximum step may never be smaller than the fixed step, so a fixed step of 0.5 lifts it from
    // 1/3 to 0.5, while 0.01 leaves it alone.
    const Case cases[] = {
        { 0.0f, 0.0001f, 0.33333334f },
        { -1.0f, 0.0001f, 0.33333334f },
        { 20.0f, 10.0f, 10.0f },        // the maximum step is raised to the fixed step
        { 0.5f, 0.5f, 0.5f },
        { 0.01f, 0.01f, 0.33333334f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0001f, 0.33333334f },
    };
    for (const Case& c : cases)
    {
        SetUp();
        Time().SetFixedDeltaTime(c.fixedStep);
        EXPECT_EQ(c.storedFixed, Time().GetFixedDeltaTime()) << c.fixedStep;
        // The fixed clock is not smoothed over several steps: its smoothed delta and its inverse
        // follow the new step at once.
        EXPECT_EQ(c.storedFixed, Time().GetFixedTimeHolder().smoothDeltaTime);
        EXPECT_FLOAT_EQ(1.0f / c.storedFixed, Time().GetFixedTimeHolder().invDeltaTime);
        EXPECT_EQ(c.maximumAfter, Time().GetMaximumDeltaTime()) << c.fixedStep;
    }

    SetUp();
    Time().SetFixedDeltaTime(0.1f);
    Time().SetMaximumDeltaTime(0.05f);
    // The rule holds from the other side too: a maximum of 0.05 under a fixed step of 0.1 becomes
    // 0.1.
    EXPECT_EQ(0.1f, Time().GetMaximumDeltaTime());
    Time().SetMaximumDeltaTime(0.25f);
    EXPECT_EQ(0.25f, Time().GetMaximumDeltaTime());
}

TEST_F(TimeManagerTest, LoadedSettingsAreCheckedAndTheFixedStepSmoothed)
{
    // Plays the part of a reading transfer object and hands out raw values by field name, which
    // bypasses the checks in the setters.
    struct ReadSettings
    {
        float fixed;
        float maximum;
        float scale;
        bool IsReading() const { return true; }
        void Transfer(float& value, const char* name, int)
        {
            const std::string field = name;
            value = field == "Fixed Timestep" ? fixed : field == "Maximum Allowed Timestep" ? maximum : scale;
        }
    };
    ReadSettings read = { 30.0f, 0.1f, 0.5f };
    Time().Transfer(read);
    // Afterwards the fixed step of 30 is cut to 10, and the maximum of 0.1 is raised to match it.
    // The smoothed and inverse deltas must follow the corrected step, hence 10 and 1 / 10.
    Time().CheckConsistency();
    Time().PostLoad(0);
    EXPECT_EQ(10.0f, Time().GetFixedDeltaTime());
    EXPECT_EQ(10.0f, Time().GetMaximumDeltaTime());
    EXPECT_EQ(0.5f, Time().GetTimeScale());
    EXPECT_EQ(10.0f, Time().GetFixedTimeHolder().smoothDeltaTime);
    EXPECT_FLOAT_EQ(0.1f, Time().GetFixedTimeHolder().invDeltaTime);
}

TEST_F(TimeManagerTest, FixedStepsCatchUpWithTheFrameButNeverRunAhead)
{
    Time().SetFixedDeltaTime(0.02f);
    SkipFirstFrames();  // game time 0.02
    // The first fixed step after the reset runs at fixed time 0.
    ASSERT_TRUE(Time().StepFixedTime());
    EXPECT_TRUE(Time().IsInFixedStep());
    EXPECT_EQ(0.0, Time().GetCurTime());
    EXPECT_FLOAT_EQ(0.02f, Time().GetDeltaTime());
    ASSERT_TRUE(Time().StepFixedTime());
    EXPECT_NEAR(0.02, Time().GetCurTime(), 1e-9);
    // Fixed time is at 0.02 and another step would pass the frame's 0.02, so the call returns
    // false. It also puts the frame's own time back as the current time, which is why callers must
    // step until false.
    EXPECT_FALSE(Time().StepFixedTime());
    EXPECT_FALSE(Time().IsInFixedStep());
    EXPECT_NEAR(0.02, Time().GetCurTime(), 1e-9);

    struct Case
    {
        double frame;
        int steps;
    };
    // Remainders carry over to later frames.
    const Case cases[] = { { 0.05, 2 }, { 0.05, 3 }, { 0.005, 0 }, { 0.015, 1 }, { 2.0, 16 } };
    for (const Case& c : cases)
    {
        Frame(c.frame);
        int steps = 0;
        while (Time().StepFixedTime())
        {
            ++steps;
            EXPECT_LE(Time().GetFixedTime(), Time().GetDynamicTime().curFrameTime + 1e-9);
        }
        EXPECT_EQ(c.steps, steps) << c.frame;
        // Less than one whole fixed step may be left over once the loop ends.
        EXPECT_GT(Time().GetFixedTime() + Time().GetFixedDeltaTime(), Time().GetDynamicTime().curFrameTime);
        EXPECT_EQ(Time().GetDynamicTime().curFrameTime, Time().GetCurTime());
    }
}

TEST_F(TimeManagerTest, SyncSleepsThenSpinsToASteadyCadence)
{
    const double period = 1.0 / 30 - 0.0001;
    // The first sync starts the cadence at the current time.
    Time().Sync(30);
    EXPECT_EQ(0, Clock().sleeps);
    const double start = Clock().now;

    // Finished after 10 ms: sleep for the rest of the period; the sleep wakes
    // 1 ms early and the spin makes up the rest.
    Clock().now += 0.010;
    Clock().sleepAdvances = false;
    // Each read now moves the clock by 10 us, so the spin can reach its end time and overshoots by
    // less than the 0.1 ms allowed below.
    Clock().advancePerRead = 0.00001;
    Time().Sync(30);
    EXPECT_EQ(1, Clock().sleeps);
    EXPECT_NEAR(period - 0.010, Clock().slept, 1e-9);
    EXPECT_GE(Clock().now, start + period);
    EXPECT_LT(Clock().now, start + period + 0.0001);

    // The next period starts where this one was due to end, not where the spin stopped.
    Clock().now = start + period + 0.005;
    Clock().slept = 0.0;
    Time().Sync(30);
    // The due time is start + 2 * period, which leaves period - 0.005, about 0.0282 s. Counting
    // from the end of the spin would miss this by more than the tolerance.
    EXPECT_NEAR(2 * period - (period + 0.005), Clock().slept, 1e-9);

    // A frame longer than the period neither sleeps nor keeps the cadence.
    Clock().sleeps = 0;
    Clock().now += 0.1;
    Time().Sync(30);
    EXPECT_EQ(0, Clock().sleeps);
    // After the overlong frame the cadence starts anew from about here, so a frame of 20 ms leaves
    // about 0.0132 s to sleep. Clock reads inside Sync move the time a little, hence the wider
    // tolerances.
    const double restart = Clock().now;
    Clock().now += 0.020;
    Clock().slept = 0.0;
    Time().Sync(30);
    EXPECT_NEAR(period - 0.020, Clock().slept, 1e-3);
    EXPECT_GE(Clock().now, restart + period - 1e-4);

    // No target rate: no wait.
    Clock().sleeps = 0;
    Time().Sync(0);
    Time().Sync(-1);
    EXPECT_EQ(0, Clock().sleeps);
}

TEST_F(TimeManagerTest, SyncStopsSpinningWhenTheClockStandsStill)
{
    Time().Sync(30);
    Clock().now += 0.010;
    Clock().sleepAdvances = false;
    Clock().advancePerRead = 0.0;
    Clock().reads = 0;
    Time().Sync(30);
    EXPECT_EQ(1, Clock().sleeps);
    // The spin gives up after about 1000 reads without progress; otherwise a stopped clock would
    // hang the caller. The upper bound leaves room for reads outside the spin.
    EXPECT_GE(Clock().reads, 1000);
    EXPECT_LE(Clock().reads, 1002);
}

TEST_F(TimeManagerTest, RealTimeAndLevelLoadTime)
{
    SkipFirstFrames();
    Frame(0.25);
    // Real time counts only the 0.25 s, since the two skipped frames took none. Level time
    // restarts at DidLoadLevel, and ResetTime clears both along with the frame count.
    EXPECT_NEAR(0.25, Time().GetRealtimeSinceStartup(), 1e-9);
    Time().DidLoadLevel();
    EXPECT_NEAR(0.0, Time().GetTimeSinceLevelLoad(), 1e-9);
    Frame(0.1);
    EXPECT_NEAR(0.1, Time().GetTimeSinceLevelLoad(), 1e-6);
    Time().ResetTime();
    EXPECT_EQ(0.0, Time().GetTimeSinceLevelLoad());
    EXPECT_EQ(0, Time().GetFrameCount());
    EXPECT_NEAR(0.0, Time().GetRealtimeSinceStartup(), 1e-9);
}
}

// A scale of 100 is the lowest round value that is refused, so it is enough to trigger the
// message.
TEST_F(TimeManagerTest, TheTimeScaleMessageNamesItsSourceAndLine)
{
    ExpectLogLines({
        { "Time.timeScale is out of range. Needs to be between 0.01 and 100.", "Runtime/Input/TimeManager", 340,
          kLogModeError, [this] { Time().SetTimeScale(100.0f); } },
    });
}

// The level start and the goal alarm on the game clock, frame by frame, from
// the probe of Tests/Managed/Game/LevelStartProbe.cs: the set-up steps in
// order, the countdown's numbers and ticks, pauses, the sound source's
// settings, the wave tables at the end; the alarm on a unit.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const bool gEnvironment = AddGameScriptTestEnvironment();

const char* const kSetUp = "AnnounceLevelStart started False|LinkWaveSpawner ready False started False|"
                           "ReadLevelChoice ready True started True|PublishLevelChoice|ApplyLevelLook|ApplyWaveCount|"
                           "SetUpEntryAndExit factor 0.3|BuildLevelMap|RestoreSavedBoard|FetchOwnComponents|"
                           "ComputeSpawnPath running False";

class LevelStartTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetScriptTime(); }
    void TearDown() override
    {
        CallGameScript("LevelStartProbe", "Clear");
        TakeGameTrace();
    }

    // Commands after the frame of their time; what the countdown shows is
    // noted after every frame.
    static std::string Run(const char* source, const std::vector<std::pair<double, const char*>>& commands, double until)
    {
        ResetScriptTime();
        EXPECT_EQ("", CallGameScript("LevelStartProbe", "Build", source));
        size_t next = 0;
        double t = 0;
        while (true)
        {
            while (next < commands.size() && commands[next].first <= t + 1e-9)
                EXPECT_EQ("", CallGameScript("LevelStartProbe", "Do", commands[next++].second));
            CallGameScript("LevelStartProbe", "Frame");
            if (t >= until)
                break;
            RunFrame();
            t += kFrameStep;
        }
        return TakeGameTrace();
    }

    static std::string Tick(int number, const std::string& at)
    {
        return "|play tick at " + at + "|show " + std::to_string(number) + " at " + at;
    }
};

TEST_F(LevelStartTest, TheSetUpRunsInOrderThenFifteenDownToOneASecondApartWithATickEachAndTheTablesAtFifteenSeconds)
{
    std::string expected = kSetUp;
    for (int n = 15; n >= 1; --n)
        expected += Tick(n, std::to_string(15 - n));
    expected += "|hide at 15|tables at 15";
    EXPECT_EQ(expected, Run("true 0.35", { { 0, "begin 15" } }, 16));
    EXPECT_EQ("playOnAwake True volume 0.35 clip tick plays 15 stops 0 ready True started True running True level 8",
              CallGameScript("LevelStartProbe", "State"));
}

TEST_F(LevelStartTest, DuringTheCountdownTheSourcePlaysAtFullVolumeWithoutPlayOnAwakeAndGetsItsOwnSettingsBack)
{
    std::string trace = Run("false 0.8", { { 0, "begin 2" }, { 0.5, "state" } }, 3);
    EXPECT_NE(std::string::npos, trace.find("playOnAwake False volume 1 clip tick plays 1 stops 0 ready True started True running True"))
        << trace;
    EXPECT_EQ("playOnAwake False volume 0.8 clip tick plays 2 stops 0 ready True started True running True level 8",
              CallGameScript("LevelStartProbe", "State"));
    Run("true 0", { { 0, "begin 1" } }, 2);
    EXPECT_EQ("playOnAwake True volume 0 clip tick plays 1 stops 0 ready True started True running True level 8",
              CallGameScript("LevelStartProbe", "State"));
}

TEST_F(LevelStartTest, APauseDuringATickIsSeenAfterItHidesTheNumberAndBringsTheSameNumberBackWithANewTick)
{
    // Paused at 0.5 during the tick of 3: seen at 1, hidden 0.1 s later (the
    // next frame at or past it), polled every 0.1 s; resumed at 1.75, the
    // poll at 1.875 shows 2 again.
    EXPECT_EQ(std::string(kSetUp) + Tick(3, "0") + "|hide at 1.125" + Tick(2, "1.875") + Tick(1, "2.875") + "|hide at 3.875|tables at 3.875",
              Run("true 0.35", { { 0, "begin 3" }, { 0.5, "pause on" }, { 1.75, "pause off" } }, 5));
    // Paused before the start: the set-up runs, the count waits.
    EXPECT_EQ(std::string(kSetUp) + "|show  at 0|hide at 0.125" + Tick(2, "0.625") + Tick(1, "1.625") + "|hide at 2.625|tables at 2.625",
              Run("true 0.35", { { 0, "pause on" }, { 0, "begin 2" }, { 0.5, "pause off" } }, 4));
}

TEST_F(LevelStartTest, ACountOfZeroOrLessRunsTheSetUpAndLoadsTheTablesAtOnce)
{
    for (const char* begin : { "begin 0", "begin -3" })
    {
        SCOPED_TRACE(begin);
        EXPECT_EQ(std::string(kSetUp) + "|tables at 0", Run("true 0.35", { { 0, begin } }, 1));
        EXPECT_EQ("playOnAwake True volume 0.35 clip tick plays 0 stops 0 ready True started True running True level 8",
                  CallGameScript("LevelStartProbe", "State"));
    }
}

TEST_F(LevelStartTest, TheGoalAlarmSetsItsClipPlaysOnlyASilentSourceAndStopsItTwoSecondsLaterWhileStillResumed)
{
    EXPECT_EQ("play alarm at 0|clip alarm|stop at 2", Run("false 1", { { 0, "alarm" } }, 3));
    EXPECT_EQ("clip alarm|stop at 2", Run("false 1", { { 0, "play" }, { 0, "alarm" } }, 3));
    EXPECT_EQ("play alarm at 0|clip alarm|clip alarm|stop at 2|stop at 3", Run("false 1", { { 0, "alarm" }, { 1, "alarm" } }, 4));
    // The unit goes in the step that started the alarm: nothing resumes it.
    EXPECT_EQ("play alarm at 0|clip alarm", Run("false 1", { { 0, "alarm and go" } }, 3));
}
}

namespace
{
TEST(LevelStartSceneTest, AResumedBoardThatWouldCloseTheRouteLeavesThatUnitOutAndTheLevelStartsWithAStoredRoute)
{
    EXPECT_EQ("", CallGameScript("LevelStartSceneTests", "AResumedBoardThatWouldCloseTheRouteStillStartsWithAStoredRoute"));
}
}

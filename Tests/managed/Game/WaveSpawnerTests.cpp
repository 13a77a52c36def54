// The wave spawner on the game clock, frame by frame, from the probe of
// Tests/Managed/Game/SpawnerProbe.cs: timelines of spawns and wave ends
// against the rests, air pauses, pause polls and fast play they follow.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const bool gEnvironment = AddGameScriptTestEnvironment();

struct Timeline
{
    const char* name;
    // Waves and options of SpawnerProbe.Build.
    const char* waves;
    // Commands of SpawnerProbe.Do, each given after the frame of its time.
    std::vector<std::pair<double, const char*>> commands;
    double until;
    // What the probe traced, "|"-joined.
    const char* expected;
};

class WaveSpawnerTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetScriptTime(); }
    void TearDown() override
    {
        CallGameScript("SpawnerProbe", "Clear");
        TakeGameTrace();
        // Each wave start collects the script heap, so the handles of the
        // coroutines before it wait for the runtime's finalizer thread,
        // and only then their native records are freed. Waiting for it
        // here keeps the records from outliving the program on a loaded
        // machine, where the leak checker, which cannot see the script
        // heap, would report them.
        CollectGarbageAndRunReleases();
    }

    // Runs the timeline from the build to its end and gives the trace.
    static std::string Run(const Timeline& timeline)
    {
        ResetScriptTime();
        EXPECT_EQ("", CallGameScript("SpawnerProbe", "Build", timeline.waves));
        size_t next = 0;
        double t = 0;
        while (true)
        {
            while (next < timeline.commands.size() && timeline.commands[next].first <= t + 1e-9)
                EXPECT_EQ("", CallGameScript("SpawnerProbe", "Do", timeline.commands[next++].second));
            if (t >= timeline.until)
                break;
            RunFrame();
            t += kFrameStep;
        }
        return TakeGameTrace();
    }

    static void Check(const std::vector<Timeline>& timelines)
    {
        for (const Timeline& timeline : timelines)
        {
            SCOPED_TRACE(timeline.name);
            EXPECT_EQ(timeline.expected, Run(timeline));
        }
    }
};

TEST_F(WaveSpawnerTest, TheFirstWaveSpawnsInItsStartCallAndLaterWavesRestFourSecondsOrTwoInFastPlay)
{
    Check({
        { "a scene's first wave", "6x2@0.5", { { 0, "start 0" } }, 2, "spawn 6 at 0|spawn 6 at 0.5" },
        { "a later wave", "6x2@0.5", { { 0, "rest" }, { 0, "start 0" } }, 6, "spawn 6 at 4|spawn 6 at 4.5" },
        { "a later wave in fast play", "6x2@0.5", { { 0, "rest" }, { 0, "fast on" }, { 0, "start 0" } }, 6,
          "spawn 6 at 2|spawn 6 at 2.25" },
        { "entries one after the other", "1x2@0.25,7x1@1,4x2@0.125", { { 0, "start 5" } }, 3,
          "spawn 1 at 0|spawn 1 at 0.25|spawn 7 at 0.5|spawn 4 at 1.5|spawn 4 at 1.625" },
    });
}

TEST_F(WaveSpawnerTest, AWaveRestsOnceBeforeItsFirstAirEntryForAsLongAsItsIndexSays)
{
    const char* wave = "6x1@0.5,9x2@0.25,10x1@0.25,11x1@0.25";
    Check({
        { "index 20", wave, { { 0, "start 20" } }, 10, "spawn 6 at 0|spawn 9 at 7.5|spawn 9 at 7.75|spawn 10 at 8|spawn 11 at 8.25" },
        { "index 39", wave, { { 0, "start 39" } }, 10, "spawn 6 at 0|spawn 9 at 7.5|spawn 9 at 7.75|spawn 10 at 8|spawn 11 at 8.25" },
        { "index 40 keeps 7 s", wave, { { 0, "start 40" } }, 10,
          "spawn 6 at 0|spawn 9 at 7.5|spawn 9 at 7.75|spawn 10 at 8|spawn 11 at 8.25" },
        { "index 41", wave, { { 0, "start 41" } }, 14, "spawn 6 at 0|spawn 9 at 11.5|spawn 9 at 11.75|spawn 10 at 12|spawn 11 at 12.25" },
        { "index 49", wave, { { 0, "start 49" } }, 14, "spawn 6 at 0|spawn 9 at 11.5|spawn 9 at 11.75|spawn 10 at 12|spawn 11 at 12.25" },
        { "index 50 keeps 7 s", wave, { { 0, "start 50" } }, 10,
          "spawn 6 at 0|spawn 9 at 7.5|spawn 9 at 7.75|spawn 10 at 8|spawn 11 at 8.25" },
        { "index 51", wave, { { 0, "start 51" } }, 18, "spawn 6 at 0|spawn 9 at 15.5|spawn 9 at 15.75|spawn 10 at 16|spawn 11 at 16.25" },
        { "index 41 in fast play", wave, { { 0, "fast on" }, { 0, "start 41" } }, 8,
          "spawn 6 at 0|spawn 9 at 5.75|spawn 9 at 5.875|spawn 10 at 6|spawn 11 at 6.125" },
        { "air first", "9x1@0.5,6x1@0.5", { { 0, "start 20" } }, 9, "spawn 9 at 7|spawn 6 at 7.5" },
        { "no air, no pause", "6x1@0.5,1x1@0.5", { { 0, "start 14" } }, 2, "spawn 6 at 0|spawn 1 at 0.5" },
    });
}

TEST_F(WaveSpawnerTest, WhilePausedTheDueUnitWaitsWholeUnscaledSecondsAndFastPlayChangesOnlyLaterWaits)
{
    Check({
        { "one poll", "6x3@0.5", { { 0, "start 0" }, { 0.25, "pause on" }, { 1.25, "pause off" } }, 3,
          "spawn 6 at 0|spawn 6 at 1.5|spawn 6 at 2" },
        { "two polls", "6x3@0.5", { { 0, "start 0" }, { 0.25, "pause on" }, { 2, "pause off" } }, 4,
          "spawn 6 at 0|spawn 6 at 2.5|spawn 6 at 3" },
        { "polls in fast play stay one second", "6x2@0.5", { { 0, "fast on" }, { 0, "start 0" }, { 0.125, "pause on" }, { 0.5, "pause off" } },
          3, "spawn 6 at 0|spawn 6 at 1.25" },
        { "paused before the wave", "6x2@0.5", { { 0, "pause on" }, { 0, "start 0" }, { 0.5, "pause off" } }, 3,
          "spawn 6 at 1|spawn 6 at 1.5" },
        { "fast play during an interval", "6x3@1", { { 0, "start 0" }, { 0.5, "fast on" } }, 3, "spawn 6 at 0|spawn 6 at 1|spawn 6 at 1.5" },
        { "fast play during the rest", "6x3@1", { { 0, "rest" }, { 0, "start 0" }, { 1, "fast on" } }, 6,
          "spawn 6 at 4|spawn 6 at 4.5|spawn 6 at 5" },
        { "normal play again", "6x3@1", { { 0, "fast on" }, { 0, "start 0" }, { 0.25, "fast off" } }, 3,
          "spawn 6 at 0|spawn 6 at 0.5|spawn 6 at 1.5" },
    });
}

TEST_F(WaveSpawnerTest, AWaveEndsAtItsLastReportEvenWhileItsCoroutineStillWaitsAndExtraReportsAreLeftOut)
{
    Check({
        { "ends during the last interval", "6x1@2", { { 0, "start 0" }, { 0.5, "done 1" }, { 0.75, "start 1" } }, 6,
          "spawn 6 at 0|finished 1 at 0.5|units done 0 of 1|spawn 6 at 4.75" },
        { "one finish per wave", "6x2@0.5", { { 0, "start 0" }, { 1, "done 1" }, { 1.25, "done 1" }, { 1.5, "done 1" } }, 2,
          "spawn 6 at 0|spawn 6 at 0.5|units done 1 of 2|finished 1 at 1.25|units done 0 of 2|units done 0 of 2" },
        { "reports past the count end the wave", "6x2@0.5", { { 0, "start 0" }, { 0.75, "done 3" } }, 1,
          "spawn 6 at 0|spawn 6 at 0.5|finished 1 at 0.75|units done 0 of 2" },
        { "no report before a wave is counted", "6x1@0.5", { { 0, "done 1" }, { 0, "rest" }, { 0, "start 0" }, { 1, "done 1" }, { 4.5, "done 1" } },
          5, "units done 0 of 0|units done 0 of 0|spawn 6 at 4|finished 1 at 4.5|units done 0 of 1" },
    });
    EXPECT_EQ("units 1 done 0 finished 1 done at finish 1", CallGameScript("SpawnerProbe", "State"));
}

TEST_F(WaveSpawnerTest, AUnitThatCannotBeSpawnedIsLoggedAndCountedSoTheWaveStillEnds)
{
    Check({
        { "no prefab", "3x1@0.5,6x1@0.5;missing 3", { { 0, "start 0" }, { 1, "done 1" } }, 2, "spawn 6 at 0.5|finished 1 at 1|units done 0 of 2" },
        { "no walking unit on the clone", "3x2@0.5,6x1@0.5;bare 3", { { 0, "start 0" }, { 1.5, "done 1" } }, 2,
          "spawn 6 at 1|finished 1 at 1.5|units done 0 of 3" },
        { "a wave of nothing spawnable", "3x2@0.5;missing 3", { { 0, "start 0" } }, 2, "finished 1 at 0.5" },
    });
}
}

namespace
{
// The spawned units alive: clones of the build's prefabs.
int LiveClones()
{
    std::vector<int> ids;
    Object::FindAllDerivedObjectIDs(ClassID(GameObject), &ids, false);
    int clones = 0;
    const std::string suffix = "(Clone)";
    for (int id : ids)
    {
        const GameObject* go = dynamic_cast<GameObject*>(Object::FindInstanceInMemory(id));
        const std::string name = go != nullptr ? go->GetName() : "";
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            ++clones;
    }
    return clones;
}

// A timeline depends on the clock alone: the units of the one before, still
// walking and flying (the slowest take longer than any timeline to leave),
// go with its build instead of running on through the next.
TEST_F(WaveSpawnerTest, TheUnitsOfATimelineGoWithItsBuild)
{
    const Timeline timelines[] = {
        { "ground and air", "6x1@0.5,9x2@0.25", { { 0, "start 20" } }, 9, "spawn 6 at 0|spawn 9 at 7.5|spawn 9 at 7.75" },
        { "the next", "6x1@0.5", { { 0, "start 0" } }, 1, "spawn 6 at 0" },
    };
    for (const Timeline& timeline : timelines)
    {
        SCOPED_TRACE(timeline.name);
        EXPECT_EQ(timeline.expected, Run(timeline));
        EXPECT_GT(LiveClones(), 0);
        EXPECT_EQ("", CallGameScript("SpawnerProbe", "Clear"));
        EXPECT_EQ(LiveClones(), 0);
    }
}

TEST_F(WaveSpawnerTest, EachUnitGetsItsSpawnerStatisticsAtItsSpawnTypeAndGridAndHearsTheControllersHub)
{
    Timeline timeline{ "ground and air", "6x2@0.5,1x1@0.5,9x1@0.5", { { 0, "start 0" }, { 0.25, "stats" } }, 9, "" };
    EXPECT_EQ("spawn 6 at 0|spawn 6 at 0.5|spawn 1 at 1|spawn 9 at 8.5", Run(timeline));
    // Rows: kind 6 row 0, kind 1 row 1, kind 9 row 4; health 100 + 10 x row,
    // 1000 more after the change; speed 1 + row / 4. Each unit hears a board
    // change on the controller's hub.
    EXPECT_EQ(std::string("6 (-13.2, 1.25, 0) health 100 speed 1 spawner grid repath\n") +
                  "6 (-13.2, 1.25, 0) health 1100 speed 1 spawner grid repath\n" +
                  "1 (-13.2, 1.25, 0) health 1110 speed 1.25 spawner grid repath\n" +
                  "9 (-13.2, 1.727, 2.8) health 1140 speed 2 spawner grid repath",
              CallGameScript("SpawnerProbe", "Units"));
}

TEST(WaveSpawnerRulesTest, TheDrawsParityPicksTableAOrBAndTheSameSeedGivesTheSameWaves)
{
    EXPECT_EQ("", CallGameScript("WaveSpawnerTests", "TheDrawsParityChoosesTheTable"));
}

TEST(WaveSpawnerRulesTest, AWaveMayStartOnlyWithBothTablesLoadedAndTheWaveIndexBelowTheWaveCount)
{
    EXPECT_EQ("", CallGameScript("WaveSpawnerTests", "AWaveMayStartWithBothTablesBelowTheWaveCount"));
}

TEST(WaveSpawnerRulesTest, TheAirPauseComesOncePerWaveListBeforeItsFirstAirEntry)
{
    EXPECT_EQ("", CallGameScript("WaveSpawnerTests", "TheAirPauseComesOncePerWaveBeforeItsFirstAirEntry"));
}

TEST(WaveSpawnerRulesTest, EachKindHasItsPrefabItsStatisticsRowAndItsSpawnPointAndOtherKindsNone)
{
    EXPECT_EQ("", CallGameScript("WaveSpawnerTests", "EachKindHasItsPrefabStatisticsAndSpawnPoint"));
}

TEST(WaveSpawnerRulesTest, TheWaveCoroutineIsBoundToItsSpawnerAndCannotBeReset)
{
    EXPECT_EQ("", CallGameScript("WaveSpawnerTests", "TheWaveCoroutineIsBoundAndCannotBeReset"));
}
}

// The results screen and its medals, from the C# tests of
// Tests/Managed/Game/ResultsTests.cs, and the store file a won level leaves.
#include <gtest/gtest.h>

#include "Platform/Foundation/UserDefaults.h"
#include "Tests/Support/SimulatedDeviceTestSupport.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
// The C# side does the checking here: the test bodies name a method of ResultsTests and compare
// the text it returns, and one test also reads the store file back natively. This initialiser runs
// before main, so the environment call is made before the first test starts.
const bool gEnvironment = AddGameScriptTestEnvironment();

// Callers compare the returned text with EXPECT_EQ or ASSERT_EQ, so gtest prints what the script
// reported when it differs.
std::string ResultsTest(const char* test)
{
    return CallGameScript("ResultsTests", test);
}

TEST(ScoreRulesTest, OverOutcomesStartingLivesMedalBoundariesAndScoresAroundTheCountUpThreshold)
{
    EXPECT_EQ("", ResultsTest("TheScoringRulesOverOutcomesStartingLivesAndMedalBoundaries"));
}

TEST(LevelResultsScreenTest, EachRunCountsItsLinesInTurnRecordsItsBestAndMedalsAndShowsTheBadgeLast)
{
    EXPECT_EQ("", ResultsTest("EachRunCountsItsLinesInTurnRecordsItsBestAndMedalsAndShowsTheBadgeLast"));
}

TEST(LevelResultsScreenTest, CountsUpAsTheExamplesSayAndATickEndsAfterOnePass)
{
    EXPECT_EQ("", ResultsTest("TheCountUpExamplesAndTheTicksEnds"));
}

TEST(LevelResultsScreenTest, MedalsAccumulateOverTwoWins)
{
    EXPECT_EQ("", ResultsTest("MedalsAccumulateOverTwoWins"));
}

TEST(LevelResultsScreenTest, AWonLevelLeavesItsBestAndMedalsInTheStoreFile)
{
    // Declared before the store path is asked for, and in scope until the file has been read back.
    ScopedDeviceHome home;
    const std::string store = UserDefaults::Standard().GetStorePath();
    ASSERT_EQ("", ResultsTest("WinLevelThreeAndSave"));
    std::map<std::string, StoredValue> values;
    std::string error;
    ASSERT_TRUE(ReadStoreFile(store, values, error)) << error;
    // Levels that were not played must have a record entry too, holding 0 rather than being
    // absent.
    for (int level = 1; level <= 9; ++level)
    {
        // Score 3000 gives 150, 13 lives left 13 x 15: 345, and three medals.
        ASSERT_EQ(1u, values.count("progress.record" + std::to_string(level)));
        // Level 3 expects 150 + 195 = 345; operator[] would insert a missing key, hence the count
        // check first.
        EXPECT_EQ(level == 3 ? 345 : 0, values["progress.record" + std::to_string(level)].integer) << level;
        EXPECT_EQ(level == 3 ? 3 : 0, values["progress.medals" + std::to_string(level)].integer) << level;
    }
}

TEST(ResultMedalTest, FliesInNineteenFramesSoundsInTheNinthAndUnearnedOnesStayDone)
{
    EXPECT_EQ("", ResultsTest("MedalsFlyInNineteenFramesSoundInTheNinthAndUnearnedOnesStayDone"));
}

TEST(ResultMedalTest, EachMedalStartsOnlyWhenThePreviousOneIsDone)
{
    EXPECT_EQ("", ResultsTest("EachMedalStartsOnlyWhenThePreviousOneIsDone"));
}
}

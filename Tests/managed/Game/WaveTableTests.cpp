// The wave tables, from the C# tests of Tests/Managed/Game/WaveTableTests.cs,
// on the telling rows of Tests/Fixtures/Game/WaveTableRows.txt.
#include <gtest/gtest.h>

#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
// Called for its effect: the initialiser runs at static initialisation, before a test body starts.
const bool gEnvironment = AddGameScriptTestEnvironment();

// Hands back the script's text unchanged; the tests compare it with an empty string, so whatever
// the script reports shows up in the failed expectation.
std::string TableTest(const char* test)
{
    return CallGameScript("WaveTableTests", test);
}

TEST(WaveTablesTest, TheTellingRowsOfBothTablesAreTheFixturesRows)
{
    std::string rows;
    // ASSERT rather than EXPECT: an unreadable fixture ends the test here instead of passing
    // incomplete rows to the script.
    ASSERT_TRUE(ReadWholeFile(AppendPathName(ZORVA_FIXTURES_DIR, "Game/WaveTableRows.txt"), rows));
    // Bypasses TableTest, which has no parameter for the rows.
    EXPECT_EQ("", CallGameScript("WaveTableTests", "TheTellingRowsAreTheFixturesRows", rows));
}

TEST(WaveTablesTest, EveryWaveListsItsKindsOnceInEntryOrderWithTheirIntervalsInAFullArray)
{
    EXPECT_EQ("", TableTest("EveryWaveListsItsKindsInEntryOrderWithTheirIntervals"));
}

TEST(WaveTablesTest, TotalsAirWavesAndEachColumnsLargestCountFirstWaveAndWavesHoldTheTablesFigures)
{
    EXPECT_EQ("", TableTest("TheTablesFiguresHold"));
}

TEST(WaveTablesTest, LoadsBuildFreshEqualTablesAndAnUnknownTableNumberAnEmptyOne)
{
    EXPECT_EQ("", TableTest("LoadsAreFreshAndEqualAndUnknownTablesEmpty"));
}

TEST(WaveTableWriterTest, RowsBecomeEntriesOfPositiveCountsInEntryOrderAndAFillWritesEightyRows)
{
    EXPECT_EQ("", TableTest("TheWriterTurnsRowsIntoEntriesAndTheFillsWriteEightyRows"));
}
}

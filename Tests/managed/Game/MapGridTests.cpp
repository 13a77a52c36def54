// The board's grid, route search and level layouts, from the C# tests of
// Tests/Managed/Game/MapGridTests.cs and PathSearchTests.cs, on the level
// drawings of Tests/Fixtures/Game/LevelLayouts.txt.
#include <gtest/gtest.h>

#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
// Checks the board grid and the route search by running managed test methods in the script host.
// Each test names one method; a small helper picks its class, MapGridTests or PathSearchTests, and
// some calls also pass the level drawings as a string argument. The answer comes back as text: an
// empty string is a pass, and anything else fails the comparison, which prints it. This constant
// is initialised before main, so the script environment is added before the tests run.
const bool gEnvironment = AddGameScriptTestEnvironment();

// Reads the drawings afresh on each call, so no test depends on another having loaded them. A
// failed read is recorded as a failure, but the text is still returned and the managed method
// still runs.
std::string Layouts()
{
    std::string text;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot stand
    // in a function that returns a string.
    EXPECT_TRUE(ReadWholeFile(AppendPathName(ZORVA_FIXTURES_DIR, "Game/LevelLayouts.txt"), text));
    return text;
}

std::string GridTest(const char* test)
{
    return CallGameScript("MapGridTests", test);
}

std::string GridTestOnLayouts(const char* test)
{
    return CallGameScript("MapGridTests", test, Layouts());
}

std::string SearchTest(const char* test)
{
    return CallGameScript("PathSearchTests", test);
}

TEST(LevelMapsTest, EachLayoutBlocksExactlyItsDrawnWallsLeavesOnlyEntryAndExitOnTheBorderAndRepeatsIdempotently)
{
    EXPECT_EQ("", GridTestOnLayouts("LayoutsBlockExactlyTheDrawnWalls"));
}

TEST(LevelMapsTest, TheContentsLayoutTextIsTheGamesMapsWithTheirEntriesAndExits)
{
    std::string content;
    // Fatal here, so an unreadable content file ends the test before the managed comparison
    // starts.
    ASSERT_TRUE(ReadWholeFile(AppendPathName(ZORVA_CONTENT_DIR, "Levels/Layouts.txt"), content));
    // Both texts travel in one argument, the content first and the fixture after the ==== line.
    // The leading newline keeps that separator on its own line even when the content file does not
    // end with one.
    EXPECT_EQ("", CallGameScript("MapGridTests", "ContentLayoutsAreTheGamesMaps", content + "\n====\n" + Layouts()));
}

TEST(MapGridTest, EachLevelsStoredFirstRouteIsAShortestSideStepWalkFromTheEntryCentreToTheExitCentre)
{
    EXPECT_EQ("", GridTestOnLayouts("EachLevelsFirstRouteIsAShortestWalkOverFreeCells"));
}

TEST(MapGridTest, AThousandSeededWalledBoardsFindARouteExactlyWhenTheCellsConnectAndAsShort)
{
    EXPECT_EQ("", GridTest("RandomLayoutsFindARouteExactlyWhenTheCellsConnect"));
}

TEST(MapGridTest, WouldBlockPathOnEveryFreeCellOfEveryLevelAnswersWhetherTheCellDisconnectsTheBoard)
{
    EXPECT_EQ("", GridTestOnLayouts("WouldBlockPathAnswersWhetherTheCellDisconnectsTheBoard"));
}

TEST(MapGridTest, WorldToCellAndCellToWorldRoundBitForBitAsDoubleThenFloat)
{
    EXPECT_EQ("", GridTest("CellArithmeticRoundsAsTheDoubleThenFloatFormula"));
}
}

namespace
{
TEST(PathFinderTest, NodesLinkToTheirSideNeighboursRightDownUpLeftAndStartFree)
{
    EXPECT_EQ("", SearchTest("NodesAreLinkedToTheirSideNeighboursRightDownUpLeft"));
}

TEST(PathFinderTest, TargetsComeFromTheRebuildAndStoredSearchesAndTrialSearchesStoreAndMarkNothing)
{
    EXPECT_EQ("", SearchTest("TargetsComeFromTheRebuildAndStoredSearchesOnly"));
}

TEST(PathFinderTest, OpenRowsCostTenAStepABlockedStartIsSearchedFromAndABlockedGoalGivesNone)
{
    EXPECT_EQ("", SearchTest("RoutesOnTheOpenBoardAndAtBlockedEnds"));
}

TEST(PathFinderTest, ARunThatEndsOnATargetOtherThanItsGoalGivesNoRoute)
{
    EXPECT_EQ("", SearchTest("ARunEndingOnAnotherTargetGivesNoRoute"));
}

TEST(PathSearchTest, AnOpenNodeReachedAgainAtAnEqualCostTakesTheNewerParentAndKeepsACheaperOne)
{
    EXPECT_EQ("", SearchTest("AnOpenNodeReachedAgainAtAnEqualCostTakesTheNewerParent"));
}

TEST(PathSearchTest, TheEstimateIsTenTimesTheSignedColumnDifference)
{
    EXPECT_EQ("", SearchTest("TheEstimateCountsSignedColumnsOnly"));
}

TEST(PathSearchTest, ADiagonalStepPastABlockedCellTouchingBothEndsIsRefused)
{
    EXPECT_EQ("", SearchTest("ADiagonalStepPastABlockedCornerIsRefused"));
}

TEST(PathNodeTest, NodesCompareByTotalCostAndAnythingElseRaisesTheInvalidCast)
{
    EXPECT_EQ("", SearchTest("NodesCompareByTotalCostAndOnlyWithNodes"));
}

// This test and the two after it belong to the MapGridTest suite, but their managed methods are in
// PathSearchTests, hence SearchTest and not GridTest.
TEST(MapGridTest, PlacementsAndRemovalsOnTheHubBlockAndFreeTheirCellsAndOtherEventsChangeNothing)
{
    EXPECT_EQ("", SearchTest("CellEventsOnTheHubBlockAndFreeCells"));
}

TEST(MapGridTest, CellsOffTheBoardOnEverySideAreOutsideRefusedAndLeftAloneWithOneErrorLine)
{
    EXPECT_EQ("", SearchTest("CellsOffTheBoardAreOutsideAndLeftAlone"));
}

TEST(MapGridTest, StoredAndTrialQueriesKeepOrClearTheStoredPathAndTheRemainingRouteIsComparedPointByPoint)
{
    EXPECT_EQ("", SearchTest("StoredAndTrialQueriesAndTheRouteComparison"));
}
}

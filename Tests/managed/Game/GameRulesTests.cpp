// The game's rules in the script host: prices, bounties, the wave units'
// health, the game state, the difficulty rules, the shared constants and
// the unit kinds, from the C# tests of Tests/Managed/Game/GameRulesTests.cs
// and UnitKindTests.cs.
#include <gtest/gtest.h>

#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
// Runs while the program's statics initialise, before main, so the environment is registered with
// gtest before any test starts. Its value is not read here; the call is what counts.
const bool gEnvironment = AddGameScriptTestEnvironment();

// The answer is empty when the C# test's expectations all held, so each test compares with "" and
// gtest prints the failures' text otherwise. A name missing on the C# side gives "no method
// GameRulesTests.<name>", so renaming a C# test without its string here fails instead of passing
// unnoticed.
std::string Rules(const char* test)
{
    return CallGameScript("GameRulesTests", test);
}

// Same contract as Rules, for the second C# class; a method asked of the wrong class is answered
// with "no method", not looked up in the other.
std::string Kinds(const char* test)
{
    return CallGameScript("UnitKindTests", test);
}

// The listener resets the game's class variables before each test, so values that one C# test
// leaves in them do not reach the next.
TEST(PriceTableTest, CostsAndSellValuesOfEveryKindAndOfCodesOutsideTheTables)
{
    EXPECT_EQ("", Rules("PricesCostsAndSellValuesFollowTheTables"));
}

TEST(PriceTableTest, AffordableAtTheSumNotOneBelowAndPayAndRefundMoveOnlyTheWavesMoney)
{
    EXPECT_EQ("", Rules("AffordingPayingAndRefundingUseTheWavesMoneyOnly"));
}

TEST(PriceTableTest, EveryKillCountsAndOnlyWaveUnitTypesPayTheirBounty)
{
    EXPECT_EQ("", Rules("KillsCountAndPayTheirBounty"));
}

TEST(WaveUnitStatsTest, HealthOfEveryRowOverTheFactorsAndTheEdgeFactors)
{
    EXPECT_EQ("", Rules("WaveUnitHealthFollowsTheChallengeFactor"));
}

TEST(WaveUnitStatsTest, TheRowOfEachTypeIsItsWaveTableColumn)
{
    EXPECT_EQ("", Rules("EachWaveUnitTypeReadsTheRowOfItsTableColumn"));
}

TEST(GameStateTest, EachSetterPublishesItsOneFieldAndTheWavesAmountsNothing)
{
    EXPECT_EQ("", Rules("EverySetterPublishesItsOneField"));
}

TEST(GameStateTest, NoEventReachesAMissingOrDestroyedController)
{
    EXPECT_EQ("", Rules("NothingIsPublishedWithoutALiveController"));
}

TEST(GameStateTest, ANewGameForEachDifficultyAndAnUnknownOne)
{
    EXPECT_EQ("", Rules("ANewGameStartsTheRecordForTheDifficulty"));
}

TEST(DifficultyRulesTest, TheDifficultySetsTheStartingLivesAndRestartsTheChallengeFactor)
{
    EXPECT_EQ("", Rules("TheDifficultySetsTheLivesAndStartsTheFactorAgain"));
}

TEST(GameConstantsTest, BuildItemLookupsTintsCodesAndNames)
{
    EXPECT_EQ("", Rules("ConstantsAndNameLookups"));
}

TEST(GameConstantsTest, ChildSearchesFindDirectChildrenOnly)
{
    EXPECT_EQ("", Rules("ChildSearchesLookAtDirectChildrenOnly"));
}

TEST(UnitKindsTest, TheCatalogueOverCodesMinusOneToThirty)
{
    EXPECT_EQ("", Kinds("TheCatalogueHoldsEveryKindsRecordAndNothingForOtherCodes"));
}

TEST(UnitKindsTest, AttackClassesAndKindNamesOverCodesMinusOneToThirty)
{
    EXPECT_EQ("", Kinds("AttackClassesAndKindNames"));
}

TEST(UnitKindsTest, UpgradeOffersAndLastStages)
{
    EXPECT_EQ("", Kinds("OffersAndLastStagesOfEveryKind"));
}

TEST(UnitKindsTest, AUnitKeepsTheCatalogueRecordOfItsFirstKind)
{
    EXPECT_EQ("", Kinds("AUnitKeepsTheRecordOfItsFirstKind"));
}

TEST(UnitKindsTest, ShotValuesOfEveryKind)
{
    EXPECT_EQ("", Kinds("TheShotValuesOfEveryKind"));
}
}

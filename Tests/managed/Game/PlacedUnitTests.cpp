// The placed unit's aiming and one shot of its fire routine, from the C#
// tests of Tests/Managed/Game/PlacedUnitTests.cs.
#include <gtest/gtest.h>

#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
// Kept at namespace scope for its call, which runs during static initialization like the TEST
// registrations below, so before a test body starts.
const bool gEnvironment = AddGameScriptTestEnvironment();

TEST(PlacedUnitTest, AimResetsTheTurretInTheBandAroundMinusXTurnsItOtherwiseAndMendsAHalfTurnAboutY)
{
    // Class and method go over as plain strings, so the compiler won't notice a rename on the C#
    // side. Text that differs from the expected literal is printed by gtest as the failure.
    EXPECT_EQ("", CallGameScript("PlacedUnitTests", "AimResetsInTheBandTurnsOtherwiseAndNeverLeavesAHalfTurnAboutY"));
}

// Belongs to the FireRoutineTest suite although its script class is PlacedUnitTests, so the filter
// PlacedUnitTest.* leaves it out.
TEST(FireRoutineTest, OneShotLaunchesFromTheMuzzleSetsTheKindsIntervalInBothModesAndKinds19And20NeverTurn)
{
    EXPECT_EQ("", CallGameScript("PlacedUnitTests", "OneShotLaunchesFromTheMuzzleAndSetsTheNextInterval"));
}
}

namespace
{
TEST(FireRoutineTest, EveryCodeFrom10To29ShootsWaitsAndEndsInBothSpeeds)
{
    // All twenty codes share one call, so gtest counts them as a single test.
    EXPECT_EQ("", CallGameScript("FireRoutineTests", "EveryCodeFrom10To29ShootsWaitsAndEndsInBothSpeeds"));
}

TEST(FireRoutineTest, TheAimTurnsFromFiveDegreesResetsInTheMinusXBandAndMendsAHalfTurnAboutY)
{
    EXPECT_EQ("", CallGameScript("FireRoutineTests", "TheAimTurnsFromFiveDegreesResetsInTheBandAndMendsAHalfTurnAboutY"));
}

TEST(FireRoutineTest, KindsWithRecoilJumpBackStepHomeAndKeepTheirFirstRestPosition)
{
    EXPECT_EQ("", CallGameScript("FireRoutineTests", "KindsWithRecoilJumpBackStepHomeAndKeepTheirFirstRestPosition"));
}

TEST(FireRoutineTest, ARecoilKeepsItsSetWhenTheKindChangesMidway)
{
    EXPECT_EQ("", CallGameScript("FireRoutineTests", "ARecoilKeepsItsSetWhenTheKindChangesMidway"));
}

TEST(FireRoutineTest, TheFlashIsNotKeptAMissingMuzzleStopsBeforeTheLaunchAndResetRaises)
{
    EXPECT_EQ("", CallGameScript("FireRoutineTests", "TheFlashTheMissingMuzzleAndTheEnumeratorsEnds"));
}
}

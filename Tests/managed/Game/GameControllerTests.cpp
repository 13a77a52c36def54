// The level controller in the script host, with stand-ins of the board's
// scripts: the set-up steps, the restore of a saved board and its checks of
// damaged records, the per-frame step, the banking of a wave, the challenge
// factor's rule, the level's end and the HUD (the C# tests of
// Tests/Managed/Game/GameControllerTests.cs), and the grid lines read from
// the engine's line renderers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
// The initialiser runs during static initialisation, ahead of RUN_ALL_TESTS; the constant exists
// only to force that call, and no test reads it.
const bool gEnvironment = AddGameScriptTestEnvironment();

// Fixes the script class so that each case passes just a method name. That name is a plain string,
// so the compiler won't notice when a script method is renamed; both sides must change together.
std::string ControllerTest(const char* test)
{
    return CallGameScript("GameControllerTests", test);
}

// In this case and the others that only call ControllerTest, the comparison is against the text
// the script hands back, so a mismatch prints that text. The title here is just a label; the
// string argument picks the script method.
TEST(GameControllerTest, TheWaveCountOfEachDifficultyAndOthersLeaveItAsItWas)
{
    EXPECT_EQ("", ControllerTest("TheWaveCountFollowsTheDifficulty"));
}

TEST(GameControllerTest, EntryExitSpawnPositionAndLayoutOfLevelsZeroToTen)
{
    EXPECT_EQ("", ControllerTest("EntryExitAndLayoutOfEveryLevel"));
}

TEST(GameControllerTest, TheGroundOverlayAndHiddenLookOfLevelsZeroToTen)
{
    EXPECT_EQ("", ControllerTest("TheLookOfEveryLevel"));
}

TEST(GameControllerTest, TheHudShowsLivesLessTheWavesLossesTheWaveOfTheCountAndMoneyWithTheWaves)
{
    EXPECT_EQ("", ControllerTest("TheHudShowsLivesWaveAndMoneyWithTheWavesAmounts"));
}

TEST(GameControllerTest, TheChallengeFactorAgainstAModelOverLivesWavesAndTheThreeDifficulties)
{
    EXPECT_EQ("", ControllerTest("TheChallengeFactorRuleOverLivesWavesAndDifficulties"));
}

TEST(GameControllerTest, BankingAWavePublishesLivesMoneyAndTheScaledScoreInOrder)
{
    EXPECT_EQ("", ControllerTest("BankingAWaveFoldsItsAmountsInOrder"));
}

TEST(GameControllerTest, TheLevelEndsLostAtOnceAndWonOnlyAtTheEndOfTheLastWave)
{
    EXPECT_EQ("", ControllerTest("TheLevelEndsLostAtOnceAndWonOnlyWhenAsked"));
}

TEST(GameControllerTest, WavesStartOnlyWhenReadyUnpausedAndWithTheTablesLoaded)
{
    EXPECT_EQ("", ControllerTest("WavesStartOnlyWhenReadyUnpausedAndLoaded"));
}

TEST(GameControllerTest, TheFinalWaveWinsWithoutAdvancingAndItsLastLifeLosesAtTheNextFrame)
{
    EXPECT_EQ("", ControllerTest("TheLastWaveEndsTheLevelWonWithoutAdvancing"));
}

TEST(GameControllerTest, ASavedBoardStandsTurnedAtItsCellsWithItsMarkersHidden)
{
    EXPECT_EQ("", ControllerTest("ASavedBoardIsRestoredTurnedWithItsMarkersHidden"));
}

TEST(GameControllerTest, DamagedSavedRecordsStartFreshOrAreClampedAndBadPositionsLeftOut)
{
    EXPECT_EQ("", ControllerTest("DamagedSavedRecordsStillGiveALevelThatCanEnd"));
}

TEST(GameControllerTest, StoresAPlayerCouldNotHaveSavedStillSetUpALevelThatCanEnd)
{
    EXPECT_EQ("", ControllerTest("BadStoresStillSetUpALevelThatCanEnd"));
}

TEST(GameControllerTest, RestoresOneAfterAnotherOnOneControllerLeaveOnlyTheLastGridOnItsHub)
{
    EXPECT_EQ("", ControllerTest("RestoresOneAfterAnotherLeaveOneGridOnTheHub"));
}

TEST(GameControllerTest, AFreshStartResetsTheBoardAndTheCounters)
{
    EXPECT_EQ("", ControllerTest("AFreshStartResetsTheBoard"));
}

TEST(GameControllerTest, TheSetUpStepsTheHelperLinkAndTheCachedEffectPool)
{
    EXPECT_EQ("", ControllerTest("SetUpStepsOnTheirObjects"));
}

TEST(GameControllerTest, FortyTwoGridLinesAtTheControllersPositionWithTheirWidthsAndEndPoints)
{
    // An assertion that stops the case, since everything below reads the line renderers this
    // script call leaves behind.
    ASSERT_EQ("", ControllerTest("DrawLines"));
    std::vector<LineRenderer*> renderers;
    Object::FindObjectsOfType(renderers);
    std::vector<std::string> lines;
    for (LineRenderer* line : renderers)
    {
        GameObject& owner = line->GetGameObject();
        // The search above is by type alone, so renderers on other objects are passed over by
        // name. "(Clone)" is the suffix the engine gives an instantiated copy. Building a
        // std::string compares the characters, never two pointers.
        if (owner.GetName() != std::string("GridLine(Clone)"))
            continue;
        const Vector3f at = owner.QueryComponent<Transform>()->GetPosition();
        // The end points checked below stay within -10 to 10 although the owner stands at (1, 2,
        // 3), so they must not be shifted by its position.
        EXPECT_EQ(Vector3f(1, 2, 3), at) << "at the controller's position";
        EXPECT_EQ(0.025f, line->GetParameters().startWidth);
        EXPECT_EQ(0.025f, line->GetParameters().endWidth);
        // Must stop here on a mismatch, because the next line indexes positions 0 and 1.
        ASSERT_EQ(2, line->GetVertexCount());
        const Vector3f a = line->GetPositions()[0], b = line->GetPositions()[1];
        // Each line becomes a text key, start point first, such as "-10,-10,-1>-10,10,-1", so a
        // line drawn from the opposite end would not match.
        lines.push_back(std::to_string((int)a.x) + "," + std::to_string((int)a.y) + "," + std::to_string((int)a.z) + ">"
                        + std::to_string((int)b.x) + "," + std::to_string((int)b.y) + "," + std::to_string((int)b.z));
        // The casts in the key drop fractions, so 9.7 would read as 9; this keeps such an x or y
        // from passing.
        EXPECT_TRUE(a.x == (int)a.x && a.y == (int)a.y && b.x == (int)b.x && b.y == (int)b.y);
    }
    std::vector<std::string> expected;
    // 21 upright lines, x from -10 to 10 inclusive; the loop after it adds 21 level ones, 42 in
    // all.
    for (int i = -10; i <= 10; ++i)
        expected.push_back(std::to_string(i) + ",-10,-1>" + std::to_string(i) + ",10,-1");
    for (int j = -10; j <= 10; ++j)
        expected.push_back("-10," + std::to_string(j) + ",-1>10," + std::to_string(j) + ",-1");
    // Sorting both lists makes the order in which the engine finds the renderers irrelevant.
    // Comparing whole vectors then catches a missing, extra or doubled line.
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, lines);
}
}

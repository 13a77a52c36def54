// The board's toggles and small buttons in the script host, their actions
// called directly (Tests/Managed/Game/BoardToggleTests.cs): the pause flag
// and looks, fast mode's factors and every way back, the blink, the
// next-wave button and the price overlays.
#include <gtest/gtest.h>

#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const bool gEnvironment = AddGameScriptTestEnvironment();

std::string Toggles(const char* test)
{
    return CallGameScript("BoardToggleTests", test);
}

TEST(PauseToggleTest, TouchesFlipTheFlagAndLookAndANewGameRestoresTheRunningLookOnTheToggleFrame)
{
    EXPECT_EQ("", Toggles("PauseFlipsTheFlagAndTheLookAndAResumeRestoresItNextFrame"));
}

TEST(SpeedToggleTest, FastModeSetsFourFactorsAndATouchAResetOrANewGameRestoresAllOfThem)
{
    EXPECT_EQ("", Toggles("FastModeSwitchesFourFactorsAndEveryWayBackRestoresAll"));
}

TEST(SpeedToggleTest, TheBlinkInvertsEveryThreeTenthsWhileFastAndStaysShownWhenNormal)
{
    EXPECT_EQ("", Toggles("TheBlinkInvertsEveryThreeTenthsWhileFastAndStaysShownWhenNormal"));
}

TEST(NextWaveButtonTest, CallsTheWaveOnlyWhileShownFindsTheRouteAndHidesItself)
{
    EXPECT_EQ("", Toggles("NextWaveButtonCallsTheWaveOnlyWhileShownAndHidesItself"));
}

TEST(NextWaveButtonTest, LinksItselfToTheRunningControllerOnItsFirstCall)
{
    EXPECT_EQ("", Toggles("NextWaveButtonLinksItselfToTheRunningControllerOnItsFirstCall"));
}

TEST(PriceOverlayTest, CoversEachItemOneBelowItsPriceAndNotAtIt)
{
    EXPECT_EQ("", Toggles("PriceOverlaysCoverItemsOneBelowTheirPriceOnly"));
}

TEST(PriceOverlayTest, MaterialForAnswersEachItemsPairMember)
{
    EXPECT_EQ("", Toggles("MaterialForAnswersEachItemsPairMember"));
}
}

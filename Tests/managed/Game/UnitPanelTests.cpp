// The unit panel in the script host: its three modes, every kind's record,
// the markers following the money, the upgrade and the sale with a real
// grid on the controller's hub (Tests/Managed/Game/UnitPanelTests.cs); the
// objects they destroy are checked after a frame.
#include <gtest/gtest.h>

#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const bool gEnvironment = AddGameScriptTestEnvironment();

std::string Panel(const char* test)
{
    return CallGameScript("UnitPanelTests", test);
}

TEST(UnitPanelTest, ThreeModesFillEmptyAndHideTheirLinesButtonsAndMarkers)
{
    EXPECT_EQ("", Panel("ThreeModesFillEmptyAndHideTheirParts"));
}

TEST(UnitPanelTest, EveryKindsRecordReadsInBothColumnsInTheShortestInvariantForm)
{
    EXPECT_EQ("", Panel("EveryKindsRecordReadsInBothColumns"));
}

TEST(UnitPanelTest, MarkersAndAffordabilityFollowTheMoneyFromFrameToFrame)
{
    EXPECT_EQ("", Panel("MarkersFollowTheMoneyFromFrameToFrame"));
}

TEST(UnitPanelTest, UpgradeBuildsThePaidOfferInPlaceAnnouncesBothKindsAndRemovesTheOldUnit)
{
    ResetScriptTime();
    ASSERT_EQ("", Panel("UpgradeBuildsTheOfferInPlace"));
    RunFrame();
    EXPECT_EQ("", Panel("UpgradeLeftTheOldUnitGone"));
}

TEST(UnitPanelTest, UpgradeHidesTheRangeAndButtonsOnAPlateBelowTheOfferAndFailsWithoutThem)
{
    EXPECT_EQ("", Panel("UpgradeHidesThePartsOfAPlateBelowTheOffer"));
}

TEST(UnitPanelTest, UpgradeRefusesAnOfferOneBelowItsPrice)
{
    EXPECT_EQ("", Panel("UpgradeRefusesAnOfferBeyondTheMoney"));
}

TEST(UnitSaleTest, RefundRemovalNewRouteThenBoardChangeAndTheUnitGone)
{
    ResetScriptTime();
    ASSERT_EQ("", Panel("SaleRefundsAndAnnouncesAroundTheNewRoute"));
    RunFrame();
    EXPECT_EQ("", Panel("SaleLeftTheUnitGone"));
}
}

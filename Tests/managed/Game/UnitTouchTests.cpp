// A placed unit's touch, its buttons, the shared selection and the panel
// opened in each mode, their actions called directly
// (Tests/Managed/Game/UnitTouchTests.cs).
#include <gtest/gtest.h>

#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
// The initializer runs during static initialization, before any test body; nothing here reads the
// constant afterwards.
const bool gEnvironment = AddGameScriptTestEnvironment();

// The name must match a method of the script class exactly, since it is looked up as text. An
// empty result is a pass; any other text fails the comparison and is printed by it.
std::string Unit(const char* test)
{
    return CallGameScript("UnitTouchTests", test);
}

TEST(UnitTouchTest, ShowHideAndATouchElsewhereWithTheRangeTinted)
{
    EXPECT_EQ("", Unit("ShowHideAndATouchElsewhere"));
}

TEST(UnitTouchTest, LastStagesShowOnlyTheirFirstButtonOthersTheirOffersTooTheSecondWhenPresent)
{
    EXPECT_EQ("", Unit("WhichButtonsEachKindShows"));
}

TEST(UnitTouchTest, APlateBelowTheUnitShowsTheButtonsOfTheUnitsKind)
{
    EXPECT_EQ("", Unit("APlateBelowTheUnitShowsTheUnitsButtons"));
}

TEST(UnitTouchTest, EachUpgradeStepsButtonLookAtItsPriceAndOneBelow)
{
    EXPECT_EQ("", Unit("OfferLooksAtEveryStepsPrice"));
}

// This suite and the next call the same script class as UnitTouchTest, so a filter on one suite
// name runs only part of its checks.
TEST(SelectionMarkerTest, OneMarkerAndOnePairShownAtATimeAndDestroyedOnesCountAsNone)
{
    EXPECT_EQ("", Unit("OneMarkerAndOnePairShownAtATime"));
}

TEST(PanelOpenButtonTest, ThePanelOpensInFrontOfTheCameraInEachModeAndStaysEmptyInOthers)
{
    EXPECT_EQ("", Unit("ThePanelOpensInEachModeAndStaysEmptyInOthers"));
}
}

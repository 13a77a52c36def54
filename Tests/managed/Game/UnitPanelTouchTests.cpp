// The unit panel on the simulated device: a release on its left or right
// buy button buys the offer or sells the unit when it may and closes the
// panel, refuses silently when the money is short, and a release on a
// hidden button or on empty space closes it
// (Tests/Managed/Game/BoardTapScene.cs).
#include <string>
#include <vector>

#include "Tests/managed/Game/BoardTapTest.h"

namespace
{
using namespace boardtap;

const bool gEnvironment = AddGameScriptTestEnvironment();

class UnitPanelTouchTest : public BoardTapTest
{
protected:
    FrameTouches DownAt(const char* world)
    {
        const std::vector<float> p = ProbeFloats(CallGameScript("BoardTapScene", "ScreenOfWorld", world));
        EXPECT_EQ(2u, p.size());
        return { Finger(0, kTouchPhaseBegan, p[0], p[1]) };
    }
};

struct PanelCase
{
    const char* what;
    const char* panel;
    int funds;
    const char* at;
    const char* timeline;
};

TEST_F(UnitPanelTouchTest, ButtonsActWhenTheyMayAndAnythingButAButtonClosesThePanel)
{
    const std::vector<PanelCase> cases = {
        { "sale, left button", "sell 13", 0, "-2 0 0", "2:closed money 1500 units  events 3 13 0|4 0 0" },
        { "sale, the hidden right button", "sell 13", 0, "2 0 0", "2:closed money 0 units 13 events " },
        { "sale, empty space", "sell 13", 0, "0 3 0", "2:closed money 0 units 13 events " },
        { "one offer at its price", "one 11", 500, "-2 0 0",
          "2:closed money -500 units 12 events 2 11 12" },
        { "one offer one below its price", "one 11", 499, "-2 0 0", "" },
        { "one offer, the hidden right button", "one 11", 500, "2 0 0", "2:closed money 0 units 11 events " },
        { "two offers, the right one at its price", "two 11", 15000, "2 0 0",
          "2:closed money -15000 units 14 events 2 11 14" },
        { "two offers, the right one one below", "two 11", 14999, "2 0 0", "" },
        { "two offers, empty space", "two 11", 15000, "0 -3 0", "2:closed money 0 units 11 events " },
    };
    for (const PanelCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Build(std::string("camera; panel ") + c.panel);
        ASSERT_EQ("", CallGameScript("BoardTapScene", "SetFunds", std::to_string(c.funds)));
        // A quiet frame first: the panel's texts and markers follow the money.
        Timeline({ {} }, "none");
        EXPECT_EQ(c.timeline, Timeline(Frames({ DownAt(c.at), Up() }, 4), "panel"));
        EXPECT_EQ("", CallGameScript("BoardTapScene", "Clear"));
        Settle();
    }
}

TEST_F(UnitPanelTouchTest, TheMarkersFollowTheMoneyOnTheNextFrameAndTheOfferActsOnceItIsPaid)
{
    Build("camera; panel two 11");
    // The panel finds its parts when it starts, before its first frame.
    Timeline({ {} }, "none");
    ASSERT_EQ("", CallGameScript("BoardTapScene", "SetFunds", "400"));
    EXPECT_EQ("1:open markers 11 money 0 units 11 events ", Timeline({ {} }, "panel"));
    ASSERT_EQ("", CallGameScript("BoardTapScene", "SetFunds", "500"));
    EXPECT_EQ("1:open markers 01 money 0 units 11 events ", Timeline({ {} }, "panel"));
    EXPECT_EQ("", Timeline(Frames({ DownAt("2 0 0"), Up() }, 3), "panel")) << "the right offer is refused";
    EXPECT_EQ("2:closed money -500 units 12 events 2 11 12",
              Timeline(Frames({ DownAt("-2 0 0"), Up() }, 4), "panel"));
}

// The panel button opens on the touch-down frame; while its panel is open
// a further press opens none, and that press's release, which hits no
// panel button, closes the panel; the next press opens a new one.
TEST_F(UnitPanelTouchTest, OnePanelAtATimeAndANewOneOnceTheOpenOneIsGone)
{
    const struct
    {
        int mode;
        const char* opened;
    } cases[] = { { 1, "1 open single-offer-mode" }, { 2, "1 open paired-offers-mode" }, { 3, "1 open sale-screen" }, { 7, "1 open empty" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        Build("camera; opener " + std::to_string(c.mode));
        const std::string o = c.opened;
        EXPECT_EQ("1:" + o + " 5:0 open 7:" + o, Timeline(Frames({ Down(), Up(), {}, Down(), Up(), {}, Down(), Up() }, 9), "panels"));
        EXPECT_EQ("", CallGameScript("BoardTapScene", "Clear"));
        Settle();
    }
}

// A ray through both buy buttons: the first of them in the order the
// physics query gave the panel decides, and the panel acts once. (The
// kit's order is the same in every run, not in every query.)
TEST_F(UnitPanelTouchTest, ARayThroughBothBuyButtonsBuysTheFirstOfThemInTheQuerysOrder)
{
    Build("camera; panel two 11 overlapping");
    ASSERT_EQ("", CallGameScript("BoardTapScene", "SetFunds", "20000"));
    Timeline({ {} }, "none");
    ASSERT_EQ("", CallGameScript("BoardTapScene", "KeepPanel", ""));
    const std::string timeline = Timeline(Frames({ DownAt("-2 0 0"), Up() }, 4), "panel");
    const std::string hits = CallGameScript("BoardTapScene", "PanelHits", "");
    ASSERT_TRUE(hits == "BuyBtLf BuyBtRt" || hits == "BuyBtRt BuyBtLf") << hits;
    EXPECT_EQ(hits == "BuyBtLf BuyBtRt" ? "2:closed money -500 units 12 events 2 11 12" : "2:closed money -15000 units 14 events 2 11 14",
              timeline)
        << hits;
}
}

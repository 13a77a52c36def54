// The scroll list window's GUI passes on the game skin in the script host
// (Tests/Managed/Game/ScrollListSpawnerTests.cs holds its probe): the
// window where the margins put it, the rows laid out for the visible band
// only (counted from what the repaint draws), and the row under a point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Tests/Runtime/ExportGenerated/GUI/GUIScriptTestSupport.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/GUIDrawRecording.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const bool gEnvironment = AddGameScriptTestEnvironment();

class ScrollListWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OpenGameSkinForScripts(); }
    void SetUp() override
    {
        ResetScriptTime();
        m_Host.Start();
        m_Screen.Start(480, 320);
    }
    void TearDown() override
    {
        DestroyTestGameObject(m_Window);
        RunFrame();
        m_Screen.Stop();
        m_Host.Stop();
        TakeGameTrace();
    }
    void NewWindow(int rows, float rowHeight, float marginX, float marginY, float insetX, float insetY, float scroll)
    {
        DestroyTestGameObject(m_Window);
        m_Window = NewActiveGameObject("List");
        AddTestScript(*m_Window, "ScrollListWindow");
        m_Probe = AddTestScript(*m_Window, "ScrollListProbe");
        CallScriptProbe(*m_Probe, "Configure", { (double)rows, 200, rowHeight, marginX, marginY, insetX, insetY, scroll });
    }
    std::vector<DrawnQuad> Repaint()
    {
        const size_t before = Quads(m_Screen.Recording()).size();
        GetGUIManager().Repaint();
        std::vector<DrawnQuad> quads = Quads(m_Screen.Recording());
        quads.erase(quads.begin(), quads.begin() + before);
        return quads;
    }
    std::vector<double> State() { return CallScriptProbe(*m_Probe, "State", {}); }

    GUIScriptHost m_Host;
    GUIScriptScreen m_Screen;
    GameObject* m_Window = nullptr;
    MonoBehaviour* m_Probe = nullptr;
};

TEST_F(ScrollListWindowTest, TheWindowFillsTheScreenLessTheMargins)
{
    const struct
    {
        float x, y;
    } margins[] = { { 10, 20 }, { 0, 0 }, { 100, 60 } };
    for (const auto& m : margins)
    {
        SCOPED_TRACE(std::to_string(m.x) + ", " + std::to_string(m.y));
        NewWindow(3, 20, m.x, m.y, 5, 5, 0);
        const std::vector<DrawnQuad> quads = Repaint();
        ASSERT_FALSE(quads.empty());
        const std::vector<double> state = State();
        EXPECT_EQ(std::vector<double>({ m.x, m.y, 480 - 2.0 * m.x, 320 - 2.0 * m.y }), std::vector<double>(state.begin() + 2, state.end()));
        // The window's frame is drawn first, in screen space.
        EXPECT_EQ(Rectf(m.x, m.y, 480 - 2 * m.x, 320 - 2 * m.y), quads[0].rect);
    }
}

// A repaint draws the window's frame, the scroll bar's trough and thumb when
// the rows are higher than the view, and three boxes for every laid-out
// row (the texts are not drawn as rectangles).
TEST_F(ScrollListWindowTest, OnlyTheRowsMeetingTheVisibleBandAreLaidOut)
{
    // The window is 120 high and its view 100: rows of 20 scrolled by 50
    // meet the band from row 2 (40 + 20 >= 50) to row 7 (140 <= 150).
    const struct
    {
        const char* what;
        int rows;
        float scroll;
        size_t laidOut;
    } cases[] = {
        { "no rows", 0, 0, 0 },
        { "the scrolled band", 20, 50, 6 },
        { "from the top", 20, 0, 6 },
        { "a row touching the band's top edge", 20, 40, 7 },
        { "fewer rows than the band", 3, 0, 3 },
        { "a long list scrolled far", 100000, 1000010, 6 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        NewWindow(c.rows, 20, 10, 100, 5, 10, c.scroll);
        const std::vector<DrawnQuad> quads = Repaint();
        ASSERT_FALSE(quads.empty());
        EXPECT_EQ(Rectf(10, 100, 460, 120), quads[0].rect) << "the window first";
        const size_t scrollBar = c.rows * 20 > 100 ? 2 : 0;
        ASSERT_GE(quads.size(), 1 + scrollBar);
        const size_t boxes = quads.size() - 1 - scrollBar;
        EXPECT_EQ(0u, boxes % 3);
        EXPECT_EQ(c.laidOut, boxes / 3) << "rows laid out";
        EXPECT_EQ(c.scroll, State()[1]) << "the scroll position kept";
    }
}

TEST_F(ScrollListWindowTest, TheRowUnderAPointCountsDownFromTheScrolledTopUpToTheRowCount)
{
    // 10 rows of 20; margin 15 and inset 5 above the first; the screen 320 high.
    NewWindow(10, 20, 10, 15, 4, 5, 0);
    const struct
    {
        float y, scroll;
        double row;
    } cases[] = {
        { 300, 0, 0 }, { 280, 0, 1 }, { 280.1f, 0, 0 }, { 300, 50, 2 }, { 250, 50, 5 }, { 0, 0, 10 }, { -1000, 500, 10 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.row, CallScriptProbe(*m_Probe, "RowAt", { c.y, c.scroll })[0]) << "y " << c.y << " scroll " << c.scroll;
}
} // namespace

// The scrolling list's GUI passes in the script host on a recording device
// (its probe is in Tests/Managed/Game/MenuScriptTests.cs): the scroll area
// over the whole screen with a view four screens tall, the 40 rows of
// three boxes in one vertical group, moved by the scroll position, and the
// debug line of every GUI event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GUI/GUIManager.h"
#include "Tests/Runtime/ExportGenerated/GUI/GUIScriptTestSupport.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/GUIDrawRecording.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const bool gEnvironment = AddGameScriptTestEnvironment();

class ScrollListScreenTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OpenGameSkinForScripts(); }
    void SetUp() override
    {
        ResetScriptTime();
        m_Host.Start();
        m_Screen.Start(320, 480);
    }
    void TearDown() override
    {
        DestroyTestGameObject(m_List);
        RunFrame();
        m_Screen.Stop();
        m_Host.Stop();
        TakeGameTrace();
    }
    void NewList(float scroll)
    {
        DestroyTestGameObject(m_List);
        m_List = NewActiveGameObject("List");
        AddTestScript(*m_List, "ScrollListScreen");
        m_Probe = AddTestScript(*m_List, "ScrollListScreenProbe");
        CallScriptProbe(*m_Probe, "Configure", { scroll });
    }
    std::vector<DrawnQuad> Repaint()
    {
        const size_t before = Quads(m_Screen.Recording()).size();
        GetGUIManager().Repaint();
        std::vector<DrawnQuad> quads = Quads(m_Screen.Recording());
        quads.erase(quads.begin(), quads.begin() + before);
        return quads;
    }

    GUIScriptHost m_Host;
    GUIScriptScreen m_Screen;
    GameObject* m_List = nullptr;
    MonoBehaviour* m_Probe = nullptr;
};

// With the probe's box sizes (first text 60 x 30 over second text 40 x 20,
// beside a picture box of 100 x 50 holding the 8 x 8 picture) a row is 50
// high. The repaint draws the scroll area's two bars (each a trough and a
// thumb: the view is taller than the screen, and narrower once the
// vertical bar takes its room), then every row's four rectangles in the
// view's own coordinates; the scroll moves the view, not the rectangles.
TEST_F(ScrollListScreenTest, ARepaintDrawsTheFortyRowsOfThreeBoxesInTheScrolledViewAndLogsEveryGUIEvent)
{
    float lastThumb = -1;
    for (float scroll : { 0.0f, 100.0f, 200.0f })
    {
        SCOPED_TRACE(scroll);
        NewList(scroll);
        LogCapture log;
        const std::vector<DrawnQuad> quads = Repaint();
        ASSERT_EQ(4u + 40u * 4u, quads.size());
        EXPECT_EQ(Rectf(306, 0, 14, 465), quads[2].rect) << "the vertical trough down the right edge";
        EXPECT_LT(lastThumb, quads[3].rect.y) << "the thumb follows the scroll";
        lastThumb = quads[3].rect.y;
        for (int row = 0; row < 40; ++row)
        {
            SCOPED_TRACE(row + 1);
            const float top = 50.0f * row;
            const DrawnQuad* q = &quads[4 + 4 * row];
            EXPECT_EQ(Rectf(0, top, 60, 30), q[0].rect) << "first text";
            EXPECT_EQ(Rectf(0, top + 30, 40, 20), q[1].rect) << "second text below it";
            EXPECT_EQ(Rectf(60, top, 100, 50), q[2].rect) << "the picture box beside them";
            EXPECT_EQ(Rectf(60, top, 8, 8), q[3].rect) << "its picture";
        }
        EXPECT_EQ(std::vector<double>({ 0, scroll }), CallScriptProbe(*m_Probe, "State", {})) << "the scroll kept";
        const std::string line = "Scroll list at [0.0; " + std::to_string((int)scroll) + ".0]";
        EXPECT_EQ(2u, log.CountContaining(line)) << "one line for the layout event and one for the repaint";
        EXPECT_EQ(2u, log.Count()) << "and nothing else: no layout error";
    }
}
} // namespace

// Scroll views, groups and windows on the script host, run by the engine's
// GUI manager: each table row picks a scenario of
// Tests/Managed/GUIWindowsScripts.cs, sends its events through the manager
// (each queued event with its layout pass, then a repaint) and reads the
// trace the scripts left.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/GUI/GUIClipState.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Runtime/ExportGenerated/GUI/GUIScriptTestSupport.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Tests/Support/GUIDrawRecording.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

class GUIWindowsScriptTest : public ::testing::Test
{
protected:
    // The game skin comes from the default game's built-in resources,
    // which stay open for the program.
    static void SetUpTestSuite()
    {
        OpenGameSkinForScripts();
    }
    void SetUp() override
    {
        m_Host.Start();
        m_Screen.Start(480, 320);
        m_GameObject = NewActiveGameObject("Windows");
        AddTestScript(*m_GameObject, "GUIWindowsScenario");
        TakeTrace();
    }
    void TearDown() override
    {
        CallProbe("GUIWindowsScenarios", "UseNothing", {});
        DestroyTestGameObject(m_GameObject);
        m_Screen.Stop();
        m_Host.Stop();
        TakeTrace();
    }

    // Events, one a word group: "down x y", "up x y", "drag x y", "wheel x y
    // dx dy", "key", each sent as the manager sends a queued event, and
    // "paint", a repaint from the last event. Returns the trace.
    std::string Send(const std::string& events)
    {
        std::istringstream words(events);
        std::string verb;
        while (words >> verb)
        {
            if (verb == "paint")
            {
                GetGUIManager().Repaint();
                continue;
            }
            InputEvent e;
            if (verb == "key")
            {
                e.type = InputEvent::kKeyDown;
                e.character = 'a';
            }
            else
            {
                e.type = verb == "down" ? InputEvent::kMouseDown
                         : verb == "up" ? InputEvent::kMouseUp
                         : verb == "drag" ? InputEvent::kMouseDrag
                                          : InputEvent::kScrollWheel;
                words >> e.mousePosition.x >> e.mousePosition.y;
                if (verb == "wheel")
                    words >> e.delta.x >> e.delta.y;
            }
            e.clickCount = 1;
            e.pressure = 1;
            GetGUIManager().QueueEvent(e);
            GetGUIManager().SendQueuedEvents();
        }
        return TakeTrace();
    }

    std::string Use(const char* scenario, const std::vector<double>& arguments = {})
    {
        CallProbe("GUIWindowsScenarios", scenario, arguments);
        return TakeTrace();
    }

    GUIScriptHost m_Host;
    GameObject* m_GameObject = nullptr;
    GUIScriptScreen m_Screen;
};

// ---------------------------------------------------------------- scroll views

// Which bars a 100 x 100 view shows (horizontal 10 high with a margin of 2,
// vertical 8 wide with a margin of 3): the clip loses their room, the
// scroll position is forced to 0 on an axis without a bar and clamped on
// one with a bar, the clip's offset is rounded with halves to even, and the
// layout event returns what the script passed untouched.
TEST_F(GUIWindowsScriptTest, BarsAppearWhereTheContentDoesNotFitOrWhereAlwaysShown)
{
    struct Row
    {
        const char* what;
        double width, height, alwaysHorizontal, alwaysVertical;
        const char* repaint;
    };
    const Row rows[] = {
        { "content fits", 50, 50, 0, 0, "clip 10 20 100 100 offset 0 0 scroll 0 0" },
        { "too wide", 200, 50, 0, 0, "clip 10 20 100 88 offset -2 0 scroll 2.5 0" },
        { "too tall", 50, 200, 0, 0, "clip 10 20 89 100 offset 0 -4 scroll 0 3.5" },
        { "too tall, then too wide beside the vertical bar", 95, 200, 0, 0, "clip 10 20 89 88 offset -2 -4 scroll 2.5 3.5" },
        { "too wide and too tall", 300, 300, 0, 0, "clip 10 20 89 88 offset -2 -4 scroll 2.5 3.5" },
        { "horizontal always shown", 100, 50, 1, 0, "clip 10 20 100 88 offset 0 0 scroll 0 0" },
        { "vertical always shown", 50, 100, 0, 1, "clip 10 20 89 100 offset 0 0 scroll 0 0" },
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Use("UseScrollBars", { row.width, row.height, row.alwaysHorizontal, row.alwaysVertical });
        EXPECT_EQ(std::string("Layout: clip 10 20 100 100 offset -2 -4 scroll 2.5 3.5|Repaint: ") + row.repaint,
                  Send("paint"));
    }
}

// The layout event takes as many control IDs as the others whatever bars
// the view shows, so the controls after it keep their IDs.
TEST_F(GUIWindowsScriptTest, ControlsAfterAScrollViewKeepTheirIDsInEveryEvent)
{
    const double views[][2] = { { 50, 50 }, { 200, 50 }, { 50, 200 }, { 200, 200 } };
    for (const auto& view : views)
    {
        SCOPED_TRACE(view[0]);
        Use("UseScrollIDs", { view[0], view[1] });
        EXPECT_EQ("MouseDown in step|Repaint in step|MouseUp in step|Repaint in step", Send("down 5 5 paint up 5 5 paint"));
    }
}

// A wheel turn over the view moves it by 20 a step and uses the event; the
// next open (the next event's layout) returns the moved position, unclamped
// there, clamped by the bar in the events after (to 400 less the 85 units
// the game skin's two bars leave of the view). A turn outside the view does
// nothing.
TEST_F(GUIWindowsScriptTest, TheWheelOverAViewMovesItFromItsNextOpen)
{
    Use("UseScrollWheel");
    EXPECT_EQ("Layout: 0 0|ScrollWheel: 0 0|Layout: 0 0|Repaint: 0 0", Send("wheel 300 200 0 3 paint"));
    EXPECT_EQ("Layout: 0 0|ScrollWheel: 0 0 used|Layout: 0 60|Repaint: 0 60", Send("wheel 50 50 0 3 paint"));
    EXPECT_EQ("Layout: 0 60|ScrollWheel: 0 60 used|Layout: 0 460|Repaint: 0 315", Send("wheel 50 50 0 20 paint"));
}

// ScrollTo from inside a view brings the rectangle in at the next open.
TEST_F(GUIWindowsScriptTest, AScrollToRequestMovesTheViewAtItsNextOpen)
{
    Use("UseScrollTo", { 20, 150, 10, 30 });
    EXPECT_EQ("0 0|0 90", Send("paint paint")) << "the rectangle's bottom at the bottom of the 90 units above the bar";
}

// Keyboard navigation to a control recorded inside a view brings its
// rectangle into the view (the 90 units above the bar) at the next open.
TEST_F(GUIWindowsScriptTest, MovingTheKeyboardFocusScrollsTheViewToTheFocusedControl)
{
    Use("UseFocusScroll");
    EXPECT_EQ("0 0|focus on the second|0 180", Send("paint key paint"));
}

// The state's own scroll-to over a 100 x 100 area at (0, 0).
TEST(GUIScrollViewStateTest, ScrollToMovesTheLeastThatShowsTheRectangleLeftAndTopEdgesFirst)
{
    struct Row
    {
        const char* what;
        double x, y, width, height, scrollX, scrollY;
        std::vector<double> moved;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        { "already shown", 10, 10, 20, 20, 0, 0, { 0, 0, 1 } },
        { "past the right and bottom edges", 90, 95, 20, 10, 0, 0, { 10, 5, 1 } },
        { "before the left and top edges", 5, 8, 10, 10, 20, 30, { 5, 8, 1 } },
        { "larger than the area", -10, -20, 300, 300, 0, 0, { -10, -20, 1 } },
        { "not a number", nan, nan, nan, nan, 7, 9, { 7, 9, 1 } },
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.moved,
                  CallProbe("GUIWindowsScenarios", "StateScrollTo", { row.x, row.y, row.width, row.height, row.scrollX, row.scrollY }));
    }
}

TEST_F(GUIWindowsScriptTest, ClosingOrScrollingWithNoViewOpenRaisesNamingTheCall)
{
    Use("UseScrollCallerErrors");
    EXPECT_EQ("close: InvalidOperationException(GUI.CloseScrollArea: no scroll view is open)|"
              "scroll to: InvalidOperationException(GUI.ScrollTo: no scroll view is open)|top: True",
              Send("paint"));
}

// A pass that ends in an exception inside a view leaves it open no longer
// than that pass.
TEST_F(GUIWindowsScriptTest, AViewLeftOpenByAThrowingPassIsGoneInTheNext)
{
    Use("UseThrowInsideAView");
    LogCapture log;
    EXPECT_EQ("scroll to: InvalidOperationException(GUI.ScrollTo: no scroll view is open)", Send("paint paint"));
}

// ---------------------------------------------------------------- groups

TEST_F(GUIWindowsScriptTest, AGroupMovesTheOriginAndTheMouseOfWhatIsInsideIt)
{
    Use("UseGroups");
    EXPECT_EQ("MouseDown outer: 30 40 50 60 mouse 5 6|inner: 35 46 mouse 0 0|after: mouse 35 46|"
              "Repaint outer: 30 40 50 60 mouse 5 6|inner: 35 46 mouse 0 0|after: mouse 35 46",
              Send("down 35 46 paint"));
}

// ---------------------------------------------------------------- windows

// Two windows registered: depths by creation, layers to renumber; the
// record takes the registration's values; the repaint runs the functions
// back to front.
TEST_F(GUIWindowsScriptTest, RegistrationMakesRecordsDrawnBackToFront)
{
    Use("UseTwoWindows", { 1, 1 });
    EXPECT_EQ("Repaint:w2|Repaint:w1", Send("paint"));
    EXPECT_EQ("1:0 2:1 focus -1 changed True", Use("WindowState"));
    EXPECT_EQ("id 1 used True force True opacity 1 title '' hint True", Use("WindowRecord"));
}

// The repaint draws a window's frame only when it has a style: with the
// skin's window style on one window, on both, or on none.
TEST_F(GUIWindowsScriptTest, OnlyAWindowWithAStyleGetsAFrame)
{
    struct Row
    {
        double first, second;
        const char* what;
    };
    const Row rows[] = { { 1, 0, "the first" }, { 0, 1, "the second" }, { 1, 1, "both" }, { 0, 0, "neither" } };
    std::vector<std::vector<Rectf>> drawn;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Use("UseFramedWindows", { row.first, row.second });
        Send("paint");
        const size_t before = Quads(m_Screen.Recording()).size();
        Send("paint");
        std::vector<Rectf> rects;
        const std::vector<DrawnQuad> quads = Quads(m_Screen.Recording());
        for (size_t i = before; i < quads.size(); ++i)
            rects.push_back(quads[i].rect);
        drawn.push_back(rects);
    }
    ASSERT_FALSE(drawn[0].empty());
    for (const Rectf& r : drawn[0])
        EXPECT_TRUE(r.x >= 10 && r.x + r.width <= 110) << "inside the first window";
    for (const Rectf& r : drawn[1])
        EXPECT_TRUE(r.x >= 200 && r.x + r.width <= 300) << "inside the second window";
    EXPECT_EQ(drawn[0].size(), drawn[1].size());
    EXPECT_EQ(drawn[0].size() + drawn[1].size(), drawn[2].size());
    EXPECT_TRUE(drawn[3].empty());
}

// Every window call forces the window's layout to its rectangle: content
// that stretches takes the window's width, whatever it asks for.
TEST_F(GUIWindowsScriptTest, TheLayoutSizesAWindowToItsRectangle)
{
    const double sizes[][2] = { { 100, 100 }, { 150, 60 } };
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(size[0]);
        Use("UseLaidOutWindow", { size[0], size[1] });
        EXPECT_EQ("content 0 0 " + std::to_string(int(size[0])) + " " + std::to_string(int(size[1])), Send("paint"));
    }
}

TEST_F(GUIWindowsScriptTest, AWindowFunctionRunsWithTheStateInForceAtItsRegistration)
{
    Use("UseRegisteredState");
    EXPECT_EQ("color 1 0 0 enabled False scale 2", Send("paint"));
}

// The repaint marks the mouse used where it lies over a window, so the
// scene's own hit tests skip it.
TEST_F(GUIWindowsScriptTest, AWindowUnderTheMouseInTheRepaintMarksTheMouseUsed)
{
    Use("UseTwoWindows", { 1, 1 });
    Send("paint");
    const struct
    {
        const char* events;
        bool used;
    } rows[] = { { "up 50 50 paint", true }, { "up 400 300 paint", false }, { "up 150 150 paint", true } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.events);
        Send(row.events);
        EXPECT_EQ(row.used, GetGUIManager().GetMouseUsed());
    }
}

// A window function that throws ends that pass (the exception is the
// script's, logged) with the clips it opened closed; the next pass draws
// both windows as before.
TEST_F(GUIWindowsScriptTest, AWindowFunctionThatThrowsLeavesTheNextPassesAsBefore)
{
    Use("UseThrowingWindow");
    LogCapture log;
    EXPECT_EQ("w2 clip 60 60 100 100|w1", Send("paint")) << "window 2 is drawn first, then window 1 throws";
    EXPECT_EQ(1u, log.CountContaining("window 1 fails"));
    EXPECT_EQ("w2 clip 60 60 100 100|w1", Send("paint"));
    EXPECT_EQ(0u, log.CountContaining("GUIClip")) << "no unbalanced clip reported";
}

// Which window a press focuses and raises (the front one where they
// overlap), with the depths renumbered from 0; a press outside every
// window takes focus away and key events then reach none.
TEST_F(GUIWindowsScriptTest, APressFocusesAndRaisesTheFrontWindowUnderIt)
{
    struct Row
    {
        const char* events;
        const char* trace;
        const char* state;
    };
    const Row rows[] = {
        { "down 80 90 up 80 90 paint", "MouseDown:w1|MouseUp:w1|Repaint:w2|Repaint:w1", "1:0 2:1 focus 1 changed False" },
        { "down 150 150 up 150 150 paint", "MouseDown:w2|MouseUp:w2|Repaint:w1|Repaint:w2", "1:1 2:0 focus 2 changed False" },
        { "key key", "KeyDown:w2|KeyDown:w2", "1:1 2:0 focus 2 changed False" },
        { "down 80 90", "MouseDown:w2", "1:1 2:0 focus 2 changed False" },
        { "down 30 30 key", "MouseDown:w1|KeyDown:w1", "1:0 2:1 focus 1 changed False" },
        { "down 400 300 key paint", "Repaint:w2|Repaint:w1", "1:0 2:1 focus -1 changed False" },
    };
    Use("UseTwoWindows", { 1, 1 });
    Send("paint");
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.events);
        EXPECT_EQ(row.trace, Send(row.events));
        EXPECT_EQ(row.state, Use("WindowState"));
    }
}

// A drag by window 2's handle: the press makes the handle hot, the drags go
// to the focused window even over the other one, the window follows the
// mouse with the size it had at the press, and the registration returns
// the dragged rectangle. Without a hot control a drag goes to the window
// under the mouse.
TEST_F(GUIWindowsScriptTest, DraggingAHandleMovesItsWindowAndRoutesTheDragsToIt)
{
    Use("UseTwoWindows", { 1, 1 });
    Send("paint");
    EXPECT_EQ("MouseDown:w2|MouseDrag:w2|Layout w2 at -40 25 100 100|Repaint w2 at -40 25 100 100|Repaint:w1|Repaint:w2",
              Send("down 150 65 drag 50 30 paint"));
    EXPECT_EQ("Layout w2 at -40 25 100 100|MouseUp:w2|Layout w2 at -40 25 100 100|Repaint w2 at -40 25 100 100|Repaint:w1|"
              "Repaint:w2",
              Send("up 50 30 paint"));
    EXPECT_EQ("Layout w2 at -40 25 100 100|MouseDrag:w1", Send("drag 100 100")) << "no hot control: the window under the mouse";
}

// A script that passes its own rectangle gets the dragged one back once.
TEST_F(GUIWindowsScriptTest, TheDraggedRectangleIsReturnedOnce)
{
    Use("UseTwoWindows", { 0, 1 });
    Send("paint");
    EXPECT_EQ("MouseDown:w2|MouseDrag:w2|Layout w2 at 0 95 100 100|Repaint:w1|Repaint:w2", Send("down 150 65 drag 90 100 paint"));
    EXPECT_EQ("MouseUp:w2|Repaint:w1|Repaint:w2", Send("up 90 100 paint"));
}

// Under a GUI matrix scaled by 2 the drag works on screen positions through
// the window's matrix and keeps the window's size.
TEST_F(GUIWindowsScriptTest, ADragUnderAScaledMatrixKeepsTheSizeTakenAtThePress)
{
    Use("UseTwoWindows", { 1, 2 });
    Send("paint");
    EXPECT_EQ("MouseDown:w2|MouseDrag:w2|Layout w2 at 10 95 100 100|Repaint w2 at 10 95 100 100|Repaint:w1|Repaint:w2",
              Send("down 300 130 drag 200 200 paint"));
}

// Focus, unfocus, bringing to the front and to the back, from a script (in
// the repaint, before the windows are drawn).
TEST_F(GUIWindowsScriptTest, ScriptsFocusUnfocusAndRestackWindows)
{
    Use("UseTwoWindows", { 1, 1 });
    Send("paint");
    struct Row
    {
        double call, id;
        const char* events;
        const char* trace;
        const char* state;
    };
    const Row rows[] = {
        { 0, 2, "paint key", "Repaint:w2|Repaint:w1|KeyDown:w2", "1:0 2:1 focus 2 changed True" },
        { 1, 0, "paint key", "Repaint:w2|Repaint:w1", "1:0 2:1 focus -1 changed True" },
        { 3, 1, "paint paint", "Repaint:w1|Repaint:w2|Repaint:w1|Repaint:w2", "1:2 2:1 focus -1 changed True" },
        { 2, 1, "paint paint", "Repaint:w2|Repaint:w1|Repaint:w2|Repaint:w1", "1:-1 2:1 focus -1 changed True" },
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.events);
        Use("CallOnce", { row.call, row.id });
        EXPECT_EQ(row.trace, Send(row.events));
        EXPECT_EQ(row.state, Use("WindowState"));
    }
    EXPECT_EQ("1:0 2:1 focus -1 changed False", (Send("down 400 300"), Use("WindowState")))
        << "a press outside every window renumbers changed layers";
}

TEST_F(GUIWindowsScriptTest, AMissingWindowOrADragOutsideAWindowFunctionLogsAnErrorAndDoesNothing)
{
    Use("UseTwoWindows", { 1, 1 });
    Send("paint");
    LogCapture log;
    Use("CallOnce", { 2, 99 });
    Send("paint");
    EXPECT_EQ(1u, log.CountContaining("GUI: no window with ID 99 is registered this frame"));
    Use("CallOnce", { 4, 0 });
    Send("paint");
    EXPECT_EQ(1u, log.CountContaining("GUI.DragWindow can only be called from inside a window function"));
    EXPECT_EQ("1:0 2:1 focus -1 changed True", Use("WindowState"));
    EXPECT_EQ("focus: ArgumentException(GUI functions can only be called from inside OnGUI.)|"
              "drag: ArgumentException(GUI functions can only be called from inside OnGUI.)",
              Use("OutsideAPass"));
}

// A window not registered in a frame is gone at the next layout event; back,
// it is a new window at the end of the stack.
TEST_F(GUIWindowsScriptTest, AWindowNotRegisteredIsDroppedAtTheNextLayout)
{
    Use("UseTwoWindows", { 1, 1 });
    Send("down 80 90 paint");
    CallProbe("GUIWindowsScenarios", "Unregister", { 1, 0 });
    EXPECT_EQ("Repaint:w2", Send("paint"));
    EXPECT_EQ("2:1 focus 1 changed False", Use("WindowState"));
    CallProbe("GUIWindowsScenarios", "Unregister", { 1, 1 });
    EXPECT_EQ("Repaint:w1|Repaint:w2", Send("paint")) << "equal depths keep the list's order";
    EXPECT_EQ("2:1 1:1 focus 1 changed True", Use("WindowState"));
}

// The drag's record is kept apart from the controls' state objects: one
// stored under the handle's ID + 100 stays, and the drag still moves the
// window from where it was pressed.
TEST_F(GUIWindowsScriptTest, ADragKeepsItsStartBesideAStateObjectUnderTheHandlesIDPlus100)
{
    Use("UseStateBesideTheHandle");
    EXPECT_EQ("10 10 100 100", Send("paint"));
    EXPECT_EQ("30 40 100 100|50 70 100 100", Send("down 20 15 drag 40 45 paint drag 60 75 up 60 75 paint"));
}
} // namespace

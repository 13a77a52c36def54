// GUI passes of OnGUI scripts (Tests/Managed/GUIPassScripts.cs) run by the
// engine's GUI manager on the script host: what each pass starts from, the
// ways out of a pass, control IDs across the events of a frame, named
// controls, state objects, the Tab search and focus moves driven by queued
// key-down events, a destroyed behaviour's list, the order of two scripts
// by depth and a matrix the clip stack refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GUI/GUIClipState.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Runtime/ExportGenerated/GUI/GUIScriptTestSupport.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

InputEvent TabKey(bool shift)
{
    InputEvent event;
    event.type = InputEvent::kKeyDown;
    event.character = 9;
    event.keyCode = 9;
    event.modifiers = shift ? InputEvent::kShift : 0;
    return event;
}

class GUIPassScriptTest : public ::testing::Test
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
        m_Device = new ScopedGfxDevice(m_Recording);
        CreateScreenManager();
        GetScreenManager().SetSize(320, 480);
        TakeTrace();
    }
    void TearDown() override
    {
        for (GameObject*& object : m_Objects)
            DestroyTestGameObject(object);
        CallProbe("GUIPassProbeCalls", "Release", {});
        CallProbe("GUIPassProbeCalls", "SetKeyboardControl", { 0 });
        DestroyScreenManager();
        delete m_Device;
        m_Host.Stop();
        TakeTrace();
    }
    MonoBehaviour* AddProbe(const char* mode, const char* label = "")
    {
        m_Objects.push_back(NewActiveGameObject(label));
        MonoBehaviour* probe = AddTestScript(*m_Objects.back(), "GUIPassProbe");
        CallScript(*probe, "SetMode", BoxString(mode));
        CallScript(*probe, "SetLabel", BoxString(label));
        return probe;
    }
    // One frame of the player: this frame's events, then the repaint.
    std::string Frame(const std::vector<InputEvent>& events = {})
    {
        Events(events);
        GetGUIManager().Repaint();
        return TakeTrace();
    }
    // The events alone: the next layout event starts the focusable
    // controls afresh.
    void Events(const std::vector<InputEvent>& events)
    {
        for (const InputEvent& event : events)
            GetGUIManager().QueueEvent(event);
        GetGUIManager().SendQueuedEvents();
    }
    std::vector<double> State()
    {
        return CallProbe("GUIPassProbeCalls", "State", {});
    }

    GUIScriptHost m_Host;
    RecordingGfxDevice m_Recording;
    ScopedGfxDevice* m_Device = nullptr;
    std::vector<GameObject*> m_Objects;
};
} // namespace

// ---------------------------------------------------------------- framing

TEST_F(GUIPassScriptTest, EveryPassStartsFromTheGameSkinWhiteColoursEnabledUnchangedAndNoTooltip)
{
    AddProbe("framing");
    const std::string start = "skin GameSkin, colours 1,1,1,1 1,1,1,1 1,1,1,1, enabled True, changed False, tooltip '', "
                              "active True, script True";
    const std::string set = "set: skin Other, tooltip 'tip'|destroyed: skin GameSkin";
    // What the layout pass changed is gone in the repaint pass after it.
    EXPECT_EQ("Layout: " + start + "|" + set + "|Repaint: " + start + "|" + set, Frame());
    EXPECT_EQ((std::vector<double>{ 0, 0, 0, 1, 1 }), State()) << "no pass, event or list after the frame";
    // The native colours and enabled flag follow the managed ones: the last
    // pass changed them, and the in-game windows' end step after it reset
    // them again.
    EXPECT_TRUE(GetGUIEnabled());
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), GetGUIColor());
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), GetGUIBackgroundColor());
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), GetGUIContentColor());
}

TEST_F(GUIPassScriptTest, TheTooltipSlotsOutliveAResetButNotANewPassAndTheHintsAreDistinct)
{
    CallProbe("GUIPassProbeCalls", "TooltipsAndHints", {});
    EXPECT_EQ("set: assigned|after a reset: assigned|label: under the mouse under the mouse 1,4|"
              "reset: under the mouse, mouse ''|new pass: ''|hints 8",
              TakeTrace());
}

TEST_F(GUIPassScriptTest, OnlyModeZeroHasABuiltInSkin)
{
    CallProbe("GUIPassProbeCalls", "SkinsByMode", {});
    EXPECT_EQ("0: GameSkin|1: none|2: none|-1: none", TakeTrace());
}

TEST_F(GUIPassScriptTest, GUICallsOutsideAPassRaiseAndChangeNothing)
{
    AddProbe("trace", "before");
    EXPECT_EQ("before Layout|before Repaint", Frame());
    CallProbe("GUIPassProbeCalls", "OutsideAPass", {});
    const std::string raised = "ArgumentException(GUI functions can only be called from inside OnGUI.)";
    EXPECT_EQ("get skin: " + raised + "|set skin: " + raised + "|focus window: " + raised, TakeTrace());
}

// ---------------------------------------------------------------- ways out

TEST_F(GUIPassScriptTest, OnlyTheExitExceptionItselfOrWrappedEndsAPassQuietly)
{
    struct Case
    {
        const char* mode;
        bool logged;
    };
    const Case cases[] = {
        { "exit", false },
        { "wrapped exit", false },
        // The class must match exactly.
        { "derived exit", true },
        { "other", true },
    };
    for (const Case& c : cases)
    {
        MonoBehaviour* probe = AddProbe(c.mode);
        LogCapture log;
        Frame();
        EXPECT_EQ(c.logged ? 2u : 0u, log.Count()) << c.mode << ": one report per pass (layout, repaint)";
        const std::vector<double> state = State();
        ASSERT_EQ(5u, state.size());
        // A quiet exit ends the pass; a logged one leaves the state as the
        // handler left it, for the next pass to set afresh.
        EXPECT_EQ(c.logged ? 1 : 0, state[0]) << c.mode << ": pass still marked active";
        EXPECT_EQ(c.logged ? 0 : 1, state[4]) << c.mode << ": current list cleared";
        GameObject* object = m_Objects.back();
        m_Objects.pop_back();
        DestroyTestGameObject(object);
        (void)probe;
    }
}

// ---------------------------------------------------------------- control IDs

TEST_F(GUIPassScriptTest, ControlIDsAreEqualAcrossTheEventsOfAFrameAndMinusOneOnceTheEventIsUsed)
{
    AddProbe("ids");
    const std::string trace = Frame({ MouseEvent(InputEvent::kMouseDown, 5, 5) });
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= trace.size())
    {
        size_t end = trace.find('|', start);
        if (end == std::string::npos)
            end = trace.size();
        lines.push_back(trace.substr(start, end - start));
        start = end + 1;
    }
    // Layout, mouse down, after use, layout, repaint.
    ASSERT_EQ(5u, lines.size()) << trace;
    const std::string ids = lines[0].substr(lines[0].find(':'));
    EXPECT_EQ("Layout", lines[0].substr(0, lines[0].find(':')));
    EXPECT_EQ("MouseDown" + ids, lines[1]);
    EXPECT_EQ("after use: -1 -1", lines[2]);
    EXPECT_EQ("Layout" + ids, lines[3]);
    EXPECT_EQ("Repaint" + ids, lines[4]);
    // Six distinct IDs, none 0.
    EXPECT_EQ(std::string::npos, ids.find(" 0 "));
}

// ---------------------------------------------------------------- named controls and state objects

TEST_F(GUIPassScriptTest, NamedControlsTakeTheFocusByNameAndALateNameWaitsForTheNextEvent)
{
    AddProbe("names");
    EXPECT_EQ("Layout: focused '' on 0|Repaint: focused '' on 0", Frame());
    struct Case
    {
        double name;
        const char* expected;
    };
    const Case cases[] = {
        { 1, "Layout: focused 'second' on b|Repaint: focused 'second' on b" },
        // A name given to two controls names the later one.
        { 2, "Layout: focused 'twice' on d|Repaint: focused 'twice' on d" },
        // An unknown name leaves the focus where it was.
        { 3, "Layout: focused 'twice' on d|Repaint: focused 'twice' on d" },
    };
    for (const Case& c : cases)
    {
        CallProbe("GUIPassProbeCalls", "FocusName", { c.name });
        EXPECT_EQ(c.expected, Frame()) << c.name;
    }
    CallProbe("GUIPassProbeCalls", "FocusName", { 0 });
    CallProbe("GUIPassProbeCalls", "SetKeyboardControl", { -1 });
    EXPECT_EQ("Layout: focused '' on -1|Repaint: focused '' on -1", Frame()) << "no name for a negative focus";
    EXPECT_EQ("Layout: focused '' on -1|MouseDown: focused '' on -1|late pending True|"
              "late registered True|Layout: focused '' on -1|Repaint: focused '' on -1",
              Frame({ MouseEvent(InputEvent::kMouseDown, 5, 5) }));
}

TEST_F(GUIPassScriptTest, StateObjectsAreKeptByExactTypeAndFoundByInstanceOf)
{
    EXPECT_EQ((std::vector<double>{ 1, 1, 1, 1, 1, 1, 1, 1 }), CallProbe("GUIPassProbeCalls", "StateObjects", { 4242 }));
}

// ---------------------------------------------------------------- Tab search and focus moves

TEST_F(GUIPassScriptTest, TabKeyDownsMoveTheFocusAmongTheFocusableControlsWrappingAtTheEnds)
{
    AddProbe("focus");
    Frame();
    const std::vector<double> ids = CallProbe("GUIPassProbeCalls", "FocusIDs", {});
    ASSERT_EQ(4u, ids.size());
    struct Case
    {
        int focused; // index into A..D, -1 for none
        bool shift;
        int expected; // -1 for none (0)
    };
    const Case cases[] = {
        { 1, false, 2 }, { 1, true, 0 },
        // Past the last control to the first, before the first to the last.
        { 3, false, 0 }, { 0, true, 3 },
        // Nothing focused: Tab takes the first; shift-Tab finds no last one.
        { -1, false, 0 }, { -1, true, -1 },
    };
    for (const Case& c : cases)
    {
        CallProbe("GUIPassProbeCalls", "SetKeyboardControl", { c.focused >= 0 ? ids[c.focused] : 0 });
        TakeTrace();
        const std::string trace = Frame({ TabKey(c.shift) });
        EXPECT_EQ(c.expected >= 0 ? ids[c.expected] : 0, State()[1]) << "from " << c.focused << " shift " << c.shift;
        EXPECT_EQ("", trace) << "the search writes the focus without telling the controls";
    }
}

// Results are control indices: A 0, B 1, C 2, D 3, the native control 4,
// the passive one 5; -1 is none. -100 separates the parts.
TEST_F(GUIPassScriptTest, KeyDownPassesRecordTheFocusableControlsTheirRectanglesAndTheTabSearch)
{
    AddProbe("search");
    const double x = -100;
    struct Case
    {
        int count;
        bool disabled;
        int focused;
        std::vector<double> expected; // state, first, previous, next, last | focusable | rectangles | scroll view, keyboard after
    };
    const Case cases[] = {
        { 4, false, 1, { 3, 0, 0, 2, 3, x, 0, 1, 2, 3, x, 0, 2, 3, 4, x, 0, 0, 0, 2 } },
        { 2, false, 0, { 3, 0, -1, 1, -1, x, 0, 1, x, 0, 4, x, 0, 0, 0, 1 } },
        { 2, false, 1, { 2, 0, 0, -1, -1, x, 0, 1, x, 0, 4, x, 0, 0, 0, 0 } },
        { 3, false, -1, { 1, 0, 2, -1, -1, x, 0, 1, 2, x, 0, 2, 4, x, 0, 0, 0, 0 } },
        // With the GUI disabled a key-down pass records nothing.
        { 4, true, 1, { 1, -1, -1, -1, -1, x, x, x, 0, 0, 0, -1 } },
    };
    for (const Case& c : cases)
    {
        CallProbe("GUIPassProbeCalls", "SearchSetUp", { double(c.count), double(c.disabled), 0 });
        Frame();
        CallProbe("GUIPassProbeCalls", "SearchKeyboardControl", { double(c.focused) });
        Events({ TabKey(false) });
        EXPECT_EQ(c.expected, CallProbe("GUIPassProbeCalls", "SearchResult", {}))
            << c.count << " controls, focus on " << c.focused << (c.disabled ? ", disabled" : "");
    }
}

TEST_F(GUIPassScriptTest, AFocusMoveScrollsTheNewControlIntoTheScrollViewItWasSeenIn)
{
    AddProbe("search");
    const double x = -100;
    CallProbe("GUIPassProbeCalls", "SearchSetUp", { 4, 0, 1 });
    Frame();
    CallProbe("GUIPassProbeCalls", "SearchKeyboardControl", { 2 });
    InputEvent letter;
    letter.type = InputEvent::kKeyDown;
    letter.character = 'x';
    letter.keyCode = 'x';
    Events({ letter });
    // C, focused, was seen in the view; the move to D (at 200..220 under a
    // view 100 high) scrolls by 120. (No Tab search ran: its part is not read.)
    const std::vector<double> result = CallProbe("GUIPassProbeCalls", "SearchResult", {});
    ASSERT_LT(5u, result.size());
    EXPECT_EQ((std::vector<double>{ x, 0, 1, 2, 3, x, 0, 2, 3, 4, x, 1, 120, 1, 3 }),
              std::vector<double>(result.begin() + 5, result.end()));
}

TEST_F(GUIPassScriptTest, FocusMovesTellTheControlsAndHandTheFocusOverPastTheLastControl)
{
    AddProbe("focus");
    Frame();
    const std::vector<double> ids = CallProbe("GUIPassProbeCalls", "FocusIDs", {});
    ASSERT_EQ(4u, ids.size());
    InputEvent letter;
    letter.type = InputEvent::kKeyDown;
    letter.character = 'x';
    letter.keyCode = 'x';

    // The script handles Tab itself: the controls hear of it, and the
    // search that ends afterwards agrees.
    CallProbe("GUIPassProbeCalls", "FocusAction", { 1 });
    CallProbe("GUIPassProbeCalls", "SetKeyboardControl", { ids[1] });
    EXPECT_EQ("gained B", TakeTrace()) << "a script's focus change is heard too";
    EXPECT_EQ("lost B|gained C", Frame({ TabKey(false) }));
    EXPECT_EQ(ids[2], State()[1]);

    // Forward from the last control with hand-over: the next script is to
    // take the focus, this one keeps it.
    CallProbe("GUIPassProbeCalls", "FocusAction", { 2 });
    CallProbe("GUIPassProbeCalls", "SetKeyboardControl", { ids[3] });
    TakeTrace();
    GetGUIManager().SetKeyboardDirection(0);
    EXPECT_EQ("", Frame({ letter }));
    EXPECT_EQ(ids[3], State()[1]);
    EXPECT_EQ(1, GetGUIManager().GetKeyboardDirection());
    // Inside the list it moves on without handing over.
    GetGUIManager().SetKeyboardDirection(0);
    CallProbe("GUIPassProbeCalls", "SetKeyboardControl", { ids[0] });
    TakeTrace();
    EXPECT_EQ("lost A|gained B", Frame({ letter }));
    EXPECT_EQ(0, GetGUIManager().GetKeyboardDirection());
    // A click that no control uses takes the focus away, without telling
    // the controls.
    EXPECT_EQ("", Frame({ MouseEvent(InputEvent::kMouseDown, 5, 5) }));
    EXPECT_EQ(0, State()[1]);
}

// ---------------------------------------------------------------- lists

TEST_F(GUIPassScriptTest, ADestroyedBehavioursListIsRefusedAndTheBehaviourGetsNoMorePasses)
{
    AddProbe("keep list", "kept");
    AddProbe("trace", "other");
    const std::string first = Frame();
    ASSERT_EQ(0u, first.find("kept Layout ")) << first;
    GameObject* kept = m_Objects.front();
    m_Objects.erase(m_Objects.begin());
    DestroyTestGameObject(kept);
    EXPECT_EQ("other Layout|other Repaint", Frame());
    LogCapture log;
    CallProbe("GUIPassProbeCalls", "KeptList", {});
    EXPECT_EQ("native zero|reset: NullReferenceException(ResetIDx accessing GUI state from destroyed monobehaviour)|"
              "skip: NullReferenceException(SkipToControlID accessing GUI state from destroyed monobehaviour)",
              TakeTrace());
    EXPECT_EQ(1u, log.CountContaining("missing its native list"));
}

TEST_F(GUIPassScriptTest, AListLetGoIsReportedOnceAndRemadeOverTheSameNativeList)
{
    AddProbe("keep list", "probe");
    const std::string first = Frame();
    CallProbe("GUIPassProbeCalls", "DropKeptList", {});
    LogCapture log;
    EXPECT_EQ(first, Frame()) << "the same IDs from the same native list";
    EXPECT_EQ(1u, log.CountContaining("GUI ID List is invalid. Recreating GUI ID List: probe class: GUIPassProbe"));
    EXPECT_EQ(first, Frame());
    EXPECT_EQ(1u, log.Count());
}

TEST_F(GUIPassScriptTest, TheInGameWindowsListWrapsTheGlobalWindowListAndIsRemadeOnEachLoad)
{
    const std::vector<double> before = CallProbe("GUIPassProbeCalls", "WindowList", {});
    EXPECT_EQ((std::vector<double>{ 1, double(reinterpret_cast<uintptr_t>(&GetGlobalGUIState().inGameWindowList)) }), before);
    CallProbe("GUIPassProbeCalls", "KeepWindowList", {});
    EXPECT_EQ((std::vector<double>{ 1 }), CallProbe("GUIPassProbeCalls", "SameWindowList", {}));
    RenewInGameWindowsIDList();
    EXPECT_EQ((std::vector<double>{ 0 }), CallProbe("GUIPassProbeCalls", "SameWindowList", {})) << "a new list";
    EXPECT_EQ(before, CallProbe("GUIPassProbeCalls", "WindowList", {}));
}

// ---------------------------------------------------------------- order, matrix, coordinates

TEST_F(GUIPassScriptTest, TwoScriptsTakeEventsFrontToBackAndDrawBackToFrontByTheirDepth)
{
    MonoBehaviour* back = AddProbe("depth", "back");
    MonoBehaviour* front = AddProbe("depth", "front");
    CallScript(*back, "SetDepth", BoxInt(5));
    CallScript(*front, "SetDepth", BoxInt(2));
    // The front script uses the mouse down: the back one never sees it.
    EXPECT_EQ("back Layout|front Layout|front MouseDown|back Layout|front Layout|back Repaint|front Repaint",
              Frame({ MouseEvent(InputEvent::kMouseDown, 5, 5) }));
    // Depths swapped: the order follows.
    CallScript(*back, "SetDepth", BoxInt(-1));
    EXPECT_EQ("back Layout|front Layout|front Repaint|back Repaint", Frame());
}

TEST_F(GUIPassScriptTest, AMatrixThatCannotBeInvertedIsRefusedWithALogLine)
{
    AddProbe("matrix");
    LogCapture log;
    EXPECT_EQ("valid 2 10 20, after the invalid one 2 10 20", Frame());
    EXPECT_EQ(1u, log.CountContaining("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. "
                                      "Did you scale by 0 on Z-axis?"));
}

TEST_F(GUIPassScriptTest, PointsCrossTheClipAndTheScreenOffsetAndTheMatrixTurnsAndScalesAboutAPivot)
{
    AddProbe("coordinates");
    EXPECT_EQ("screen 1011 2022, back 1 2|scaled 2 3 -10 -20|turned 0 -1 1 20 0", Frame());
}

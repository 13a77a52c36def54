// Sliders, scrollbars, toolbars and selection grids run by the script host's
// tables (Tests/Managed/GUIValuesScripts.cs) on the time manager's virtual
// clock, which the tables step: each table traces only the values that
// differ from the hand-worked ones, then its row count.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderLibrary.h"

#include "Runtime/GUI/GUIClipState.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Tests/Runtime/ExportGenerated/GUI/GUIScriptTestSupport.h"
#include "Tests/Runtime/ExportGenerated/GUI/GUITestResources.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/GUIDrawRecording.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Registered while the program's statics are initialized, so the environment is in place before
// gtest runs a test; the constant exists to make the call happen.
const bool gEnvironment = AddMonoTestEnvironment();

// Takes milliseconds while the clock counts seconds, so 250 adds 0.25. The script tables reach it
// as an internal call and the tests below call it directly, both moving the same clock.
void StepClock(double milliseconds)
{
    GetVirtualClock().now += milliseconds / 1000.0;
}

class GUIValuesScriptTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The cast drops the function's type, so the script's declaration has to match by hand:
        // one double in, nothing back. Bound once for the suite, before a table can call it.
        AddInternalCall("GUIValuesTables::StepClock", reinterpret_cast<const void*>(&StepClock));
        InitializeShaderLibrary();
        InitializeBuiltinTextures();
        // The game skin, from the default game's built-in resources.
        OpenDefaultBuiltinResources();
    }

    // The fixture's members are built before this runs, so the recording device exists by the time
    // the host and the screen manager start.
    void SetUp() override
    {
        m_Host.Start();
        CreateScreenManager();
        GetScreenManager().SetSize(320, 480);
        m_PreviousLookup = SetGUIShaderLookup(&ShaderFromContent);
        SetGUIEnabled(true);
        // Throws away whatever starting up has traced, so that a test reads only its own trace.
        TakeTrace();
    }

    // The object goes and its garbage is collected while the script host still runs; the host is
    // stopped last. Only the random test sets m_Object, so after the others the first call gets
    // null.
    void TearDown() override
    {
        DestroyTestGameObject(m_Object);
        CollectGarbageAndRunReleases();
        SetGUIShaderLookup(m_PreviousLookup);
        DestroyScreenManager();
        // The text meshes the styles drew hold buffers of this device.
        TextMeshGenerator2::FlushCache();
        m_Host.Stop();
    }

    // The result holds each differing value before the row count, so comparing it with the count
    // alone fails both on a wrong value and on a table with rows added or lost.
    std::string Table(const char* name) { return RunScriptTable("GUIValuesTables", name); }

    GUIScriptHost m_Host;
    GameObject* m_Object = nullptr;
    // Declared before m_Scoped, which refers to it: members are built in this order and destroyed
    // in reverse, so the device outlives the scope.
    RecordingGfxDevice m_Device;
    ScopedGfxDevice m_Scoped{ m_Device };
    GUIShaderLookup m_PreviousLookup = nullptr;
};

TEST_F(GUIValuesScriptTest, TheLocalTimeMovesWithTheTimeManagersClockAndNeverBack)
{
    // NowStep gives the milliseconds since its previous call. This first result is dropped because
    // it only sets the starting point for the next one.
    CallProbe("GUIValuesTables", "NowStep", {});
    EXPECT_EQ(std::vector<double>{ 0 }, CallProbe("GUIValuesTables", "NowStep", {})) << "the clock stood still";
    StepClock(250);
    EXPECT_EQ(std::vector<double>{ 250 }, CallProbe("GUIValuesTables", "NowStep", {}));
    StepClock(30);
    EXPECT_EQ(std::vector<double>{ 30 }, CallProbe("GUIValuesTables", "NowStep", {}));
    // A pause starts the time manager's real time again at 0.
    StepClock(5000);
    // The 5000 ms stepped just before the reset must not show up: the next step reads 0, neither
    // 5000 nor a negative jump, and the one after counts 30 as usual.
    GetTimeManager().ResetTime();
    EXPECT_EQ(std::vector<double>{ 0 }, CallProbe("GUIValuesTables", "NowStep", {})) << "not back to the start";
    StepClock(30);
    EXPECT_EQ(std::vector<double>{ 30 }, CallProbe("GUIValuesTables", "NowStep", {}));
}

TEST_F(GUIValuesScriptTest, ThumbRectanglesFollowBothAxesAndBothRangeDirections)
{
    EXPECT_EQ("ThumbRectangles: 11 rows", Table("ThumbRectangles"));
}

TEST_F(GUIValuesScriptTest, PressesJumpOrGrabTheThumbAndDragsMoveFromTheValueAtThePress)
{
    EXPECT_EQ("PressesAndDrags: 49 rows", Table("PressesAndDrags"));
}

TEST_F(GUIValuesScriptTest, TroughPagingStepsAtThePressThenAfter250MsThenEvery30MsUntilTheThumbReachesTheMouse)
{
    EXPECT_EQ("TroughPaging: 32 rows", Table("TroughPaging"));
}

TEST_F(GUIValuesScriptTest, GridCellsAreLaidOutWithTheirMarginsAndRoundedEdgesAndTheNearestCellCounts)
{
    EXPECT_EQ("GridGeometry: 24 rows", Table("GridGeometry"));
}

TEST_F(GUIValuesScriptTest, AGridPressedAnywhereInsideSelectsOnReleaseTheCellNearestToIt)
{
    EXPECT_EQ("GridEvents: 16 rows", Table("GridEvents"));
}

TEST_F(GUIValuesScriptTest, AGridWithoutCellsPerRowTakesItsIDKeepsItsSelectionAndSaysWhy)
{
    LogCapture log;
    EXPECT_EQ("GridWithoutColumns: 18 rows", Table("GridWithoutColumns"));
    // Six messages are expected in all, three of them naming -3, so the other three come from
    // another count of cells per row.
    EXPECT_EQ(6u, log.CountContaining("A selection grid needs at least one cell per row, not "));
    EXPECT_EQ(3u, log.CountContaining("not -3; it draws nothing and keeps its selection"));
}

TEST_F(GUIValuesScriptTest, ToolbarCellStylesAreTheGameSkinsNamedStylesWithTheMiddleOrBaseStandingIn)
{
    EXPECT_EQ("ToolbarStyles: 13 rows", Table("ToolbarStyles"));
}

// Styles by bit: 1 base, 2 first, 4 middle, 8 last.
struct GridDrawCase
{
    const char* what;
    int count;
    // Masks of the styles that have a background in the off and the on state. A style outside the
    // mask leaves no quad, which shows the style a cell took: with 4 alone, only the middle cell
    // of three appears.
    int offBackgrounds;
    int onBackgrounds;
    // Index of the selected cell; -1 selects none, and 5 among three cells is out of range.
    int selected;
    // The expected quads in the order they are drawn, since the vectors are compared element by
    // element.
    std::vector<Rectf> quads;
};

TEST_F(GUIValuesScriptTest, TheSelectedCellIsDrawnLastAndOnAndEachCellWithTheStyleOfItsPlace)
{
    // The cells are drawn inside the grid's clip, from its top left.
    const Rectf first(0, 0, 30, 10), middle(30, 0, 30, 10), last(60, 0, 30, 10);
    // The grid is 90 wide and 10 high, so three cells are 30 wide each and two are 45. With two
    // cells, mask 10 (2 + 8) draws both, while mask 5 (1 + 4) draws neither.
    const GridDrawCase cases[] = {
        { "every style drawn: the selected one last", 3, 15, 15, 1, { first, last, middle } },
        { "only the on state drawn: the selected cell", 3, 0, 15, 1, { middle } },
        { "a selection out of range draws no cell on", 3, 0, 15, 5, {} },
        { "no selection", 3, 0, 15, -1, {} },
        { "the middle style only in the middle", 3, 4, 0, -1, { middle } },
        { "one cell: the base style", 1, 1, 0, -1, { Rectf(0, 0, 90, 10) } },
        { "one cell never takes the cell styles", 1, 14, 14, 0, {} },
        { "two cells: the first and the last style", 2, 10, 0, -1, { Rectf(0, 0, 45, 10), Rectf(45, 0, 45, 10) } },
        { "two cells never take the middle style", 2, 5, 0, -1, {} },
    };
    for (const GridDrawCase& c : cases)
    {
        // The device keeps recording from case to case, so only the quads past this count belong
        // to the current one.
        const size_t before = Quads(m_Device).size();
        CallProbe("GUIValuesTables", "DrawGrid",
                  { double(c.count), double(c.offBackgrounds), double(c.onBackgrounds), double(c.selected), -50, -50 });
        std::vector<Rectf> drawn;
        const std::vector<DrawnQuad> quads = Quads(m_Device);
        for (size_t i = before; i < quads.size(); ++i)
            drawn.push_back(quads[i].rect);
        EXPECT_EQ(c.quads, drawn) << c.what;
    }
    // Same arguments as the first case above, which draws three quads, plus the cells per row;
    // drawing nothing here can therefore only come from that last value.
    for (double columns : { 0.0, -1.0 })
    {
        LogCapture log;
        const size_t before = Quads(m_Device).size();
        CallProbe("GUIValuesTables", "DrawGrid", { 3, 15, 15, 1, -50, -50, columns });
        EXPECT_EQ(before, Quads(m_Device).size()) << columns << " per row draws nothing";
        EXPECT_EQ(1u, log.CountContaining("A selection grid needs at least one cell per row")) << columns;
    }
}

TEST_F(GUIValuesScriptTest, AScrollbarGivenAStyleTakesItsThumbAndArrowsFromTheSkinByName)
{
    for (double horizontal : { 1.0, 0.0 })
    {
        SCOPED_TRACE(horizontal != 0 ? "horizontal" : "vertical");
        LogCapture found;
        CallProbe("GUIValuesTables", "ScrollbarNamedParts", { 0, horizontal });
        EXPECT_EQ(0u, found.CountContaining("has no style")) << "the game skin has every part";
        LogCapture missing;
        CallProbe("GUIValuesTables", "ScrollbarNamedParts", { 1, horizontal });
        // Three in total and one for each name checked below, so no other part is reported. The
        // arrow names depend on the axis: left and right, or up and down.
        EXPECT_EQ(3u, missing.CountContaining("has no style")) << missing.ConsoleText();
        EXPECT_EQ(1u, missing.CountContaining("has no style 'zorvabarthumb'"));
        EXPECT_EQ(1u, missing.CountContaining(horizontal != 0 ? "has no style 'zorvabarleftbutton'"
                                                              : "has no style 'zorvabarupbutton'"));
        EXPECT_EQ(1u, missing.CountContaining(horizontal != 0 ? "has no style 'zorvabarrightbutton'"
                                                              : "has no style 'zorvabardownbutton'"));
    }
}

TEST_F(GUIValuesScriptTest, EveryValueControlOutsideAPassRaisesAndTakesNothing)
{
    CallProbe("GUIValuesTables", "OutsideAPass", {});
    const std::string raised = "ArgumentException(GUI functions can only be called from inside OnGUI.)";
    // Each of the nine calls must raise for itself, and the closing hot: 0 shows that none of them
    // took the mouse before raising.
    EXPECT_EQ("horizontal slider: " + raised + "|horizontal slider with styles: " + raised + "|vertical slider: " +
                  raised + "|vertical slider with styles: " + raised + "|horizontal scrollbar: " + raised +
                  "|vertical scrollbar: " + raised + "|scroller: " + raised + "|toolbar: " + raised +
                  "|selection grid with a style: " + raised + "|hot: 0",
              TakeTrace());
}

TEST_F(GUIValuesScriptTest, ScrollbarArrowsStepAtThePressThenAfter250MsThenEvery30MsWithinTheClamp)
{
    EXPECT_EQ("ScrollbarArrows: 31 rows", Table("ScrollbarArrows"));
    EXPECT_EQ("TwoScrollbars: 4 rows", Table("TwoScrollbars"));
}

TEST_F(GUIValuesScriptTest, AScrollbarIsItsTroughBetweenTwoArrowsOfTheirStylesLength)
{
    struct Case
    {
        bool horizontal;
        // Worked along the horizontal bar: the first arrow covers 10 to 30, the trough 30 to 130
        // and the second arrow 130 to 150. The thumb is 10 / 100 of the trough, 10 long, at its
        // start. The vertical bar is the same from y 20.
        std::vector<Rectf> parts;
    };
    // The trough, the thumb (10 of 100 on a trough 100 long), the arrows.
    const Case cases[] = {
        { true, { Rectf(30, 20, 100, 20), Rectf(30, 20, 10, 20), Rectf(10, 20, 20, 20), Rectf(130, 20, 20, 20) } },
        { false, { Rectf(10, 40, 20, 100), Rectf(10, 40, 20, 10), Rectf(10, 20, 20, 20), Rectf(10, 140, 20, 20) } },
    };
    for (const Case& c : cases)
    {
        const size_t before = Quads(m_Device).size();
        CallProbe("GUIValuesTables", "DrawScrollbar", { c.horizontal ? 1.0 : 0.0 });
        std::vector<Rectf> drawn;
        const std::vector<DrawnQuad> quads = Quads(m_Device);
        for (size_t i = before; i < quads.size(); ++i)
            drawn.push_back(quads[i].rect);
        EXPECT_EQ(c.parts, drawn) << (c.horizontal ? "horizontal" : "vertical");
    }
}

// A seeded, bounded sequence of presses, drags, releases and wheel turns
// over every value control, a frame of the GUI manager after each few
// events on a clock that moves on by a frame: no pass throws, every clip
// pushed is popped, every value stays within its range, and the last
// release leaves no control hot.
TEST_F(GUIValuesScriptTest, RandomPressesDragsReleasesAndWheelTurnsLeaveNothingHotAndNothingOutOfRange)
{
    LogCapture log;
    // Kept in the fixture's member so that TearDown destroys it even when an assertion ends the
    // test early.
    m_Object = NewActiveGameObject("Showcase");
    AddTestScript(*m_Object, "GUIValuesShowcase");
    // The seed repeats the run, but the standard leaves the distributions' algorithms to the
    // library, so another library may give other events. The checks at the end therefore use
    // bounds where the count depends on the draw.
    std::mt19937 random(5302);
    std::uniform_real_distribution<float> x(0, 320), y(0, 400), wheel(-3, 3);
    std::uniform_int_distribution<int> kind(0, 9), perFrame(1, 4);
    bool down = false;
    int presses = 0;
    for (int frame = 0; frame < 400; ++frame)
    {
        for (int n = perFrame(random); n > 0; --n)
        {
            // Out of ten: 0 and 1 press, 2 to 4 press while up but drag while down, 5 and 6 drag,
            // 7 and 8 release, 9 turns the wheel. A press can thus also follow a press without a
            // release between.
            const int k = kind(random);
            InputEvent event;
            // Mostly what a finger does (a press, drags, a release), now
            // and then a release or a drag without a press, or a wheel turn.
            if (k < 2 || (!down && k < 5))
                event = MouseEvent(InputEvent::kMouseDown, x(random), y(random)), down = true, ++presses;
            else if (k < 7)
                event = MouseEvent(InputEvent::kMouseDrag, x(random), y(random));
            else if (k < 9)
                event = MouseEvent(InputEvent::kMouseUp, x(random), y(random)), down = false;
            else
            {
                event = MouseEvent(InputEvent::kScrollWheel, x(random), y(random));
                event.delta = Vector2f(wheel(random), wheel(random));
            }
            GetGUIManager().QueueEvent(event);
        }
        GetGUIManager().SendQueuedEvents();
        GetGUIManager().Repaint();
        // A frame is about 33.3 ms, longer than the 30 ms between repeated steps, so an arrow or
        // trough held over several frames gets to its repeats. The 400 frames cover about 13.3
        // seconds.
        StepClock(1000.0 / 30.0);
    }
    // Sent whether or not the button is down, so the sequence always ends on a release before the
    // hot control is read.
    GetGUIManager().QueueEvent(MouseEvent(InputEvent::kMouseUp, x(random), y(random)));
    GetGUIManager().SendQueuedEvents();
    GetGUIManager().Repaint();

    // Guards against a sequence that passes because it hardly pressed anything.
    EXPECT_GT(presses, 100);
    EXPECT_EQ("", TakeTrace()) << "a value left its range";
    const std::vector<double> summary = CallProbe("GUIValuesShowcase", "Summary", {});
    // Stops the test here if the summary is short, as the lines below index all three values.
    ASSERT_EQ(3u, summary.size());
    EXPECT_EQ(0, summary[0]) << "the control still hot";
    // One repaint for each of the 400 frames and one after the last release.
    EXPECT_EQ(401, summary[1]) << "repaints";
    EXPECT_GT(summary[2], 50) << "passes with a change";
    EXPECT_EQ(0u, log.CountContaining("Exception")) << log.ConsoleText();
    EXPECT_EQ(0u, log.CountContaining("GUIClip")) << log.ConsoleText();
    EXPECT_EQ(0u, log.CountContaining("GUI Error")) << log.ConsoleText();
}
}

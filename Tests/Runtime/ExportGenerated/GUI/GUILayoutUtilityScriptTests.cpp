// The layout utility and its sizers run by the script host's tables
// (Tests/Managed/GUILayoutUtilityScripts.cs) through the pass framing, on a
// 320 x 480 screen with the pixel font: each table traces only the values that differ from the
// hand-worked ones, then its row count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GUI/GUIClipState.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Tests/Runtime/ExportGenerated/GUI/GUIScriptTestSupport.h"
#include "Tests/Runtime/ExportGenerated/GUI/GUITestResources.h"
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/GUIDrawRecording.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Runs script tables that send layout and repaint events through the layout utility, and compares
// their traces, returned numbers and recorded drawing with fixed values. The fixture sets up a
// screen, a script host, a recording device and a font for each test and takes them down in nearly
// the reverse order. Later tests go beyond the tables: they run each control family in its layout
// and its fixed form and compare the two, check the quad a styled group draws, and let a window
// script live through several frames.
const bool gEnvironment = AddMonoTestEnvironment();

// A global because the internal call below is a plain function without access to the fixture. It
// is set in SetUp and cleared in TearDown.
Font* gFont = nullptr;

MonoObject* TestFont()
{
    return ObjectToScriptingWrapper(gFont);
}

class GUILayoutUtilityScriptTest : public ::testing::Test
{
protected:
    // Every pass starts with the game skin, from the default game's
    // built-in resources, which stay open for the program.
    static void SetUpTestSuite()
    {
        // Once for the whole suite, before any test starts the host.
        OpenDefaultBuiltinResources();
        // Scripts make skins by class: the engine's skin class needs its script asset.
        static MonoScript* skinScript = nullptr;
        // The static pointer keeps a suite set up again in the same process from making a second
        // script asset.
        if (skinScript == nullptr)
            skinScript = CreateMonoScriptForClass(GetMonoManager().FindClassInAssemblies("ZorvaEngine", "GUISkin"));
    }
    void SetUp() override
    {
        // Internal calls last for the process while SetUp runs before each test, so the
        // registration happens once.
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            AddInternalCall("GUILayoutUtilityTables::TestFont", reinterpret_cast<const void*>(&TestFont));
        }
        if (GetScreenManagerPtr() == nullptr)
        {
            CreateScreenManager();
            // Remembered so that TearDown destroys only a screen manager made here and leaves one
            // that already existed alone.
            m_OwnScreen = true;
        }
        // Set before the host starts. The expected rectangles depend on it, since a script's tree
        // may not grow larger than the screen.
        SetScreenSize(320, 480);
        m_Host.Start();
        m_Device = new ScopedGfxDevice(m_Recording);
        gFont = NewPixelFont();
        // Empties the shared trace, so that a table's text holds nothing from an earlier test.
        TakeTrace();
    }
    void TearDown() override
    {
        // Script objects are released first, while the font and the device they may still use
        // exist.
        CollectGarbageAndRunReleases();
        // The default font is cleared before the font is destroyed, so that no style falls back to
        // a dead one.
        GUIStyle::SetDefaultFont(nullptr);
        DestroyTestFont(gFont);
        gFont = nullptr;
        // The text meshes the styles drew hold buffers of this device.
        TextMeshGenerator2::FlushCache();
        delete m_Device;
        // The host was started before the device was made, so it stops after the device is gone.
        m_Host.Stop();
        if (m_OwnScreen)
            DestroyScreenManager();
    }
    // For tables outside GUILayoutUtilityTables, the class that Table takes for granted.
    std::string CallTable(const char* className, const char* name) { return RunScriptTable(className, name); }
    std::string Table(const char* name) { return RunScriptTable("GUILayoutUtilityTables", name); }

    bool m_OwnScreen = false;
    GUIScriptHost m_Host;
    RecordingGfxDevice m_Recording;
    ScopedGfxDevice* m_Device = nullptr;
};
} // namespace

TEST_F(GUILayoutUtilityScriptTest, EachScriptAndWindowKeepsItsOwnTree)
{
    EXPECT_EQ("CachesPerInstance: 19 rows", Table("CachesPerInstance"));
}

TEST_F(GUILayoutUtilityScriptTest, TheNextEventGetsTheLayoutsRectanglesWhateverItAsksFor)
{
    EXPECT_EQ("RectanglesOfTheLayoutPass: 104 rows", Table("RectanglesOfTheLayoutPass"));
}

TEST_F(GUILayoutUtilityScriptTest, ContentIsMeasuredWithItsStyleAndOnlyInsideAPass)
{
    // The exceptions follow the row count because these two calls are made after the pass has
    // ended.
    EXPECT_EQ("RectanglesByContent: 8 rows|"
              "outside a pass: ArgumentException(GUI functions can only be called from inside OnGUI.)|"
              "outside a pass by size: ArgumentException(GUI functions can only be called from inside OnGUI.)",
              Table("RectanglesByContent"));
}

TEST_F(GUILayoutUtilityScriptTest, UsedEventsBuildGroupsThatAreNeverRead)
{
    EXPECT_EQ("UsedEventsBuildThrowAwayGroups: 23 rows", Table("UsedEventsBuildThrowAwayGroups"));
}

TEST_F(GUILayoutUtilityScriptTest, MismatchedCallsFailAndTheNextFrameLaysOutCleanly)
{
    // Four failures in turn: a group where a control was laid out, one control too many, an
    // exception of the script's own, and an end without a begin. The row count before them covers
    // the checks on the frames, so a failure that spoiled a later frame would show up there.
    EXPECT_EQ("MismatchesFailAndTheNextFrameIsClean: 36 rows|"
              "ArgumentException(The layout groups are mismatched in a Repaint event: the script opened a group "
              "where the layout event had a control, or a control where it had a group)|"
              "ArgumentException(The layout asked for control 2 of a group that holds only 2 controls, during a "
              "Repaint event: the script placed more controls than during the layout event)|"
              "InvalidOperationException(thrown by the script)|"
              "InvalidOperationException(Stack empty.)",
              Table("MismatchesFailAndTheNextFrameIsClean"));
}

TEST_F(GUILayoutUtilityScriptTest, AScriptsTreeIsAsWideAsItsContentAndNoLargerThanTheScreen)
{
    EXPECT_EQ("TopLevelLimitedToTheScreen: 24 rows", Table("TopLevelLimitedToTheScreen"));
    EXPECT_EQ("FullScreenAndGivenWidth: 13 rows", Table("FullScreenAndGivenWidth"));
}

TEST_F(GUILayoutUtilityScriptTest, AreasAreLaidOutOnTheirOwnAndGroupKindsMustBeGroups)
{
    // The kind given for a group must derive from GUILayoutGroup. GUILayoutEntry does not, so it
    // is refused by name, while the free entry fails at the cast instead.
    EXPECT_EQ("AreasAndGroupKinds: 15 rows|"
              "entry kind: ArgumentException(A layout group's kind must derive from GUILayoutGroup, and "
              "GUILayoutEntry does not)|"
              "free entry: InvalidCastException(Specified cast is not valid.)",
              Table("AreasAndGroupKinds"));
}

TEST_F(GUILayoutUtilityScriptTest, AWindowsTreeTakesItsRecordsRectangleAndGivesBackWhatItChanged)
{
    EXPECT_EQ("WindowGroups: 18 rows", Table("WindowGroups"));
}

TEST_F(GUILayoutUtilityScriptTest, TheLastRectangleIsThePlaceholderUntilAControlWasHandedOut)
{
    // Made before the table runs, so that the placeholder's message is counted.
    LogCapture log;
    EXPECT_EQ("LastRectangle: 12 rows", Table("LastRectangle"));
    EXPECT_EQ(1u, log.CountContaining("No control has been laid out in this group yet"));
}

TEST_F(GUILayoutUtilityScriptTest, WrappedTextIsMeasuredForHeightAtTheWidthItWasGiven)
{
    // The height of wrapped text depends on its width, so it can be measured only once the widths
    // are settled.
    EXPECT_EQ("WordWrapAtTheFinalWidth: 18 rows", Table("WordWrapAtTheFinalWidth"));
}

TEST_F(GUILayoutUtilityScriptTest, SizersMeasureAspectsGridsAndScrolledContent)
{
    EXPECT_EQ("AspectSizes: 8 rows", Table("AspectSizes"));
    EXPECT_EQ("GridSizes: 45 rows", Table("GridSizes"));
    EXPECT_EQ("ScrollGroupSizes: 24 rows", Table("ScrollGroupSizes"));
}

// ---------------------------------------------------------------- layout controls

namespace
{
// What one run of a control family leaves behind: the traced answers, the control's rectangle as
// four numbers, and the quads and drawing calls recorded during that run alone.
struct FamilyRun
{
    std::string results;
    std::vector<double> rect;
    std::vector<DrawnQuad> quads;
    std::vector<std::string> calls;
};

// The calls that say what is drawn where, not the caches' first uploads.
bool IsDrawing(const std::string& call)
{
    // A search from the end limited to position 0 matches only at the start, so this asks whether
    // the call begins with the prefix. The arguments after the name stay in the string and are
    // compared later.
    for (const char* prefix : { "VBO.DrawVBO", "DynamicVBO.DrawChunk", "SetViewMatrix", "SetWorldMatrix", "SetColor" })
        if (call.rfind(prefix, 0) == 0)
            return true;
    return false;
}

bool SameQuads(const std::vector<DrawnQuad>& a, const std::vector<DrawnQuad>& b)
{
    // Checked first, so that the loop can index both lists with the same counter.
    if (a.size() != b.size())
        return false;
    // Order counts: quad i is compared with quad i by rectangle, colour and number of vertices.
    // The call lists are compared separately.
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i].rect == b[i].rect) || !(a[i].color == b[i].color) ||
            a[i].vertexCount != b[i].vertexCount)
            return false;
    return true;
}
} // namespace

// Each family in its layout form and then as its fixed control at the
// rectangle the layout handed out, through the same events: the same
// answers in every event and the same drawing.
TEST_F(GUILayoutUtilityScriptTest, EachLayoutFamilyActsAsItsFixedControlAtTheLaidOutRectangle)
{
    // The position in this list is the family number sent to the probe, so its order must match
    // the script's. The array of presses and the loop's 14 go by the same positions and must
    // change along with it.
    const char* names[] = { "Label", "Box", "Button", "RepeatButton", "Toggle", "TextField", "PasswordField",
                            "TextArea", "Toolbar", "SelectionGrid", "HorizontalSlider", "VerticalSlider",
                            "HorizontalScrollbar", "VerticalScrollbar" };
    // Text fields only repaint: a press would open the device's keyboard.
    const bool pressed[] = { true, true, true, true, true, false, false, false, true, true, true, true, true, true };
    for (int family = 0; family < 14; ++family)
    {
        // Adds the family's name to any failure inside this round of the loop.
        SCOPED_TRACE(names[family]);
        FamilyRun runs[2];
        for (int useFixed = 0; useFixed < 2; ++useFixed)
        {
            // The recording grows through the whole test, so the counts taken before a run mark
            // where its own quads and calls begin.
            const size_t before = Quads(m_Recording).size();
            const size_t callsBefore = m_Recording.Calls().size();
            // The three numbers are the family, 0 for the layout form or 1 for the fixed one, and
            // whether the events include a press.
            runs[useFixed].rect =
                CallProbe("GUILayoutControlTables", "RunFamily", { double(family), double(useFixed), pressed[family] ? 1.0 : 0.0 });
            // Taking the trace also empties it, so the second run's answers do not pile up on the
            // first's.
            runs[useFixed].results = TakeTrace();
            // Held in a local because both iterators given to assign must come from the same
            // vector.
            const std::vector<DrawnQuad> all = Quads(m_Recording);
            runs[useFixed].quads.assign(all.begin() + long(before), all.end());
            for (size_t c = callsBefore; c < m_Recording.Calls().size(); ++c)
                if (IsDrawing(m_Recording.Calls()[c]))
                    runs[useFixed].calls.push_back(m_Recording.Calls()[c]);
        }
        ASSERT_EQ(4u, runs[0].rect.size());
        // The placeholder handed out during the layout event is 1 by 1, so larger sides show that
        // a real rectangle came back.
        EXPECT_GT(runs[0].rect[2], 1.0) << "a laid-out width";
        EXPECT_GT(runs[0].rect[3], 1.0) << "a laid-out height";
        EXPECT_EQ(runs[0].results, runs[1].results);
        // Two empty lists would compare equal, so the comparison below means something only if the
        // first run drew.
        EXPECT_FALSE(runs[0].calls.empty()) << "the repaints draw";
        EXPECT_TRUE(SameQuads(runs[0].quads, runs[1].quads));
        EXPECT_EQ(runs[0].calls, runs[1].calls);
    }
    // The answers themselves: a press and release clicks the button once,
    // turns the toggle on, and moves the slider's value to the press.
    CallProbe("GUILayoutControlTables", "RunFamily", { 2, 0, 1 });
    EXPECT_EQ("False False True False", TakeTrace());
    // Family 4 is the toggle. Unlike the button it stays True in the event after the click,
    // because its value has changed.
    CallProbe("GUILayoutControlTables", "RunFamily", { 4, 0, 1 });
    EXPECT_EQ("False False True True", TakeTrace());
}

TEST_F(GUILayoutUtilityScriptTest, DuringTheLayoutEventAControlGetsThePlaceholderAndAButtonIsNotClicked)
{
    // The first 0 is the button's answer, not clicked; the other four are the placeholder
    // rectangle at the origin, 1 wide and 1 high.
    EXPECT_EQ((std::vector<double>{ 0, 0, 0, 1, 1 }), CallProbe("GUILayoutControlTables", "DuringLayout", {}));
}

TEST_F(GUILayoutUtilityScriptTest, SpacesTakeNoMarginsAndFlexibleSpacesShareTheSpareRoom)
{
    // The message appears twice below because two different calls are made outside a pass, and
    // both must refuse.
    const std::string outside = "ArgumentException(GUI functions can only be called from inside OnGUI.)";
    EXPECT_EQ("Spaces: 20 rows|outside a pass: " + outside + " " + outside, CallTable("GUILayoutPlacementTables", "Spaces"));
}

TEST_F(GUILayoutUtilityScriptTest, AGroupWithAStyleDrawsItBehindItsContent)
{
    size_t before = Quads(m_Recording).size();
    const std::vector<double> plain = CallProbe("GUILayoutPlacementTables", "StyledGroup", { 0 });
    EXPECT_EQ(before, Quads(m_Recording).size()) << "no style, nothing drawn";
    // Counted afresh, so that the one quad expected below belongs to the styled group alone.
    before = Quads(m_Recording).size();
    const std::vector<double> styled = CallProbe("GUILayoutPlacementTables", "StyledGroup", { 1 });
    ASSERT_EQ(4u, styled.size());
    const std::vector<DrawnQuad> quads = Quads(m_Recording);
    ASSERT_EQ(before + 1, quads.size());
    // The recorded quad must lie exactly on the rectangle the script was given: here 100 wide and
    // 30 high, the same size the group has without a style.
    EXPECT_EQ(Rectf(float(styled[0]), float(styled[1]), float(styled[2]), float(styled[3])), quads.back().rect);
    EXPECT_EQ(100.0, styled[2]);
    EXPECT_EQ(30.0, styled[3]);
    EXPECT_EQ((std::vector<double>{ 0, 0, 100, 30 }), plain);
}

TEST_F(GUILayoutUtilityScriptTest, AnAreaLaysItsContentOutAtItsRectangleFromItsOrigin)
{
    // Must be in place before the table runs, since the check below counts messages logged during
    // it.
    LogCapture log;
    const std::string outside = "ArgumentException(GUI functions can only be called from inside OnGUI.)";
    EXPECT_EQ("Areas: 14 rows|outside a pass: " + outside + " " + outside, CallTable("GUILayoutPlacementTables", "Areas"));
    EXPECT_EQ(0u, log.CountContaining("GUIClip")) << "the used event's open area is no clip error";
}

TEST_F(GUILayoutUtilityScriptTest, TheOptionFunctionsMakeTheirOptions)
{
    EXPECT_EQ("Options: 10 rows", CallTable("GUILayoutPlacementTables", "Options"));
}

TEST_F(GUILayoutUtilityScriptTest, ToolbarsAndPasswordFieldsAreMeasuredTheirOwnWay)
{
    EXPECT_EQ("MeasuringQuirks: 4 rows", CallTable("GUILayoutPlacementTables", "MeasuringQuirks"));
    EXPECT_EQ("ToolbarCellStyles: 2 rows", CallTable("GUILayoutPlacementTables", "ToolbarCellStyles"));
}

TEST_F(GUILayoutUtilityScriptTest, MismatchedLayoutGroupsFailAndTheNextFrameIsClean)
{
    // The exceptions stand before the row count here: the table traces them as they happen and
    // goes on to check the next frame.
    EXPECT_EQ("ArgumentException(The layout groups are mismatched in a Repaint event: the script opened a group "
              "where the layout event had a control, or a control where it had a group)|"
              "InvalidOperationException(Stack empty.)|MismatchedGroups: 8 rows",
              CallTable("GUILayoutPlacementTables", "MismatchedGroups"));
}

TEST_F(GUILayoutUtilityScriptTest, ALayoutScrollViewScrollsItsContentAtItsOwnSize)
{
    EXPECT_EQ("ScrollViews: 13 rows|outside a pass: ArgumentException(GUI functions can only be called from inside OnGUI.)",
              CallTable("GUILayoutPlacementTables", "ScrollViews"));
}

// A layout window sizes itself to its content: its tree is marked as the
// window's, laid out at the window's place with the content inside the
// window style's padding, and the next registration returns the rectangle.
TEST_F(GUILayoutUtilityScriptTest, ALayoutWindowTakesTheSizeOfItsContent)
{
    GameObject* object = NewActiveGameObject("Window");
    AddTestScript(*object, "GUILayoutWindowProbe");
    // More than one frame is needed, because the size found in one pass reaches the script only
    // when it registers the window again.
    for (int frame = 0; frame < 3; ++frame)
    {
        // Queued events go out before the repaint, so that the frame is drawn with their results.
        GetGUIManager().SendQueuedEvents();
        GetGUIManager().Repaint();
    }
    // Called after the frames, as it judges what the probe saw while they ran.
    EXPECT_EQ("LayoutWindow: 14 rows", CallTable("GUILayoutWindowProbe", "Check"));
    // A failed expectation above does not leave the test, so the window's object is always removed
    // and its script takes no part in later passes.
    DestroyTestGameObject(object);
}

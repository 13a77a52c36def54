// The layout utility and its sizers run by the script host's tables
// (Tests/Managed/GUILayoutUtilityScripts.cs) through the pass framing, on a
// 320 x 480 screen with the pixel font: each table traces only the values that differ from the
// hand-worked ones, then its row count.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/GUI/GUIClipState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Runtime/ExportGenerated/GUI/GUITestResources.h"
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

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
    static void SetUpTestSuite() { OpenDefaultBuiltinResources(); }
    void SetUp() override
    {
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            AddInternalCall("GUILayoutUtilityTables::TestFont", reinterpret_cast<const void*>(&TestFont));
        }
        if (GetScreenManagerPtr() == nullptr)
        {
            CreateScreenManager();
            m_OwnScreen = true;
        }
        SetScreenSize(320, 480);
        CreateGUIClipState();
        m_Device = new ScopedGfxDevice(m_Recording);
        gFont = NewPixelFont();
        TakeTrace();
    }
    void TearDown() override
    {
        CollectGarbageAndRunReleases();
        GUIStyle::SetDefaultFont(nullptr);
        DestroyTestFont(gFont);
        gFont = nullptr;
        delete m_Device;
        DestroyGUIClipState();
        if (m_OwnScreen)
            DestroyScreenManager();
    }
    std::string Table(const char* name)
    {
        CallProbe("GUILayoutUtilityTables", name, {});
        return TakeTrace();
    }

    bool m_OwnScreen = false;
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
    LogCapture log;
    EXPECT_EQ("LastRectangle: 12 rows", Table("LastRectangle"));
    EXPECT_EQ(1u, log.CountContaining("No control has been laid out in this group yet"));
}

TEST_F(GUILayoutUtilityScriptTest, WrappedTextIsMeasuredForHeightAtTheWidthItWasGiven)
{
    EXPECT_EQ("WordWrapAtTheFinalWidth: 18 rows", Table("WordWrapAtTheFinalWidth"));
}

TEST_F(GUILayoutUtilityScriptTest, SizersMeasureAspectsGridsAndScrolledContent)
{
    EXPECT_EQ("AspectSizes: 8 rows", Table("AspectSizes"));
    EXPECT_EQ("GridSizes: 45 rows", Table("GridSizes"));
    EXPECT_EQ("ScrollGroupSizes: 24 rows", Table("ScrollGroupSizes"));
}

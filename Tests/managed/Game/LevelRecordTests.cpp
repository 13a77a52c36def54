// The per-level records and their display, from the C# tests of
// Tests/Managed/Game/LevelRecordTests.cs; the display's texts read natively.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GUI/GUIText.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
// Initialised before main runs, so the call is made ahead of every test; the bool only gives it a
// place at namespace scope.
const bool gEnvironment = AddGameScriptTestEnvironment();

TEST(LevelRecordTest, LevelsOneToNineAreGotAndSetAndEveryOtherLevelReadsMinusOneAndChangesNothing)
{
    // An empty string is the pass value; any other text the script returns appears in the failure
    // message.
    EXPECT_EQ("", CallGameScript("LevelRecordTests", "BothRecordsGetAndSetLevelsOneToNineOnly"));
}

TEST(LevelRecordTest, AChangedCopyOfTheKeepersMedalsLeavesTheKeepersOwn)
{
    EXPECT_EQ("", CallGameScript("LevelRecordTests", "AMedalsCopyIsAValueAndTheRecordIsShared"));
}

// The text a GUI text component of the named object holds, read natively.
std::string NativeText(const char* objectName)
{
    // A failed lookup comes back as words, not a null, so the caller's comparison prints which
    // step failed.
    Transform* transform = FindActiveTransformByPath(objectName);
    if (transform == nullptr)
        return "no object";
    GUIText* text = transform->GetGameObject().QueryComponent<GUIText>();
    return text ? text->GetText() : "no text";
}

TEST(LevelRecordDisplayTest, ShowsTheKeepersRecordAndMedalsForItsLevelOnceAtStart)
{
    struct Row
    {
        const char* setUp;
        const char* record;
        const char* medals;
    };
    // Each set-up string holds level, record and medals: "3 700 2" shows 700 and 2. Levels 0 and
    // 10 fall outside one to nine and show -1 for both, while level 1's -8 is a stored value shown
    // unchanged.
    const Row rows[] = {
        { "3 700 2", "700", "2" },
        { "9 12345 41", "12345", "41" },
        { "1 -8 0", "-8", "0" },
        { "0 700 2", "-1", "-1" },
        { "10 700 2", "-1", "-1" },
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.setUp);
        ResetScriptTime();
        ASSERT_EQ("", CallGameScript("LevelRecordTests", "SetUpDisplay", row.setUp));
        EXPECT_EQ("unset", NativeText("LevelRecordText")) << "nothing is shown before the first frame";
        RunFrame();
        EXPECT_EQ(row.record, NativeText("LevelRecordText"));
        EXPECT_EQ(row.medals, NativeText("LevelMedalsText"));
        // Written once: later changes of the keeper do not show.
        ASSERT_EQ("", CallGameScript("LevelRecordTests", "ChangeKeeper"));
        // Several frames give a display that rereads the keeper the chance to show the change.
        RunFrames(3);
        // Both texts come joined by a space, "700 2" for the first row.
        EXPECT_EQ(std::string(row.record) + " " + row.medals, CallGameScript("LevelRecordTests", "DisplayedTexts"));
        ASSERT_EQ("", CallGameScript("LevelRecordTests", "TearDownDisplay"));
    }
}
}

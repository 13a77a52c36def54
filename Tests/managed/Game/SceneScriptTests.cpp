// The settings kept across scenes and the small scene scripts in the script
// host: the settings' awake branches, unlocked count and announcements
// (Tests/Managed/Game/PersistentSettingsTests.cs), and, frame by frame on
// the game clock with the input axes set here, the camera's pan and zoom,
// the rising text and the scene title (SceneScriptProbe.cs).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const bool gEnvironment = AddGameScriptTestEnvironment();

std::string Probe(const char* method, const std::string& argument = std::string())
{
    return CallGameScript("SceneScriptProbe", method, argument);
}

std::string Settings(const char* test)
{
    return CallGameScript("PersistentSettingsTests", test);
}


// Every axis of that name holds the value (the axis is added when the
// input manager has none).
void SetAxis(const char* name, float value)
{
    bool found = false;
    for (InputAxis& axis : GetInputManager().GetAxes())
    {
        if (axis.m_Name == name)
        {
            axis.m_Value = value;
            found = true;
        }
    }
    if (!found)
    {
        InputAxis axis(name);
        axis.m_Value = value;
        GetInputManager().GetAxes().push_back(axis);
    }
}

std::vector<float> Floats(const std::string& text)
{
    std::vector<float> values;
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        values.push_back(std::stof(text.substr(at, end - at)));
        at = end + 1;
    }
    return values;
}

TEST(PersistentSettingsTest, TheUnlockedCountFromTheStoreWithinOneToNineTheSharedRecordAndTheCopiedMedals)
{
    EXPECT_EQ("", Settings("TheUnlockedCountAndRecordsComeFromTheStore"));
}

TEST(PersistentSettingsTest, ASecondSettingsObjectDestroysItselfAndTheFirstKeepsItsValues)
{
    ResetScriptTime();
    ASSERT_EQ("", Settings("MakeTwo"));
    RunFrame();
    EXPECT_EQ("", Settings("CheckTwo"));
}

TEST(PersistentSettingsTest, UnlockingBelowAtAndPastTheHighestLevelAndTheLevelStart)
{
    EXPECT_EQ("", Settings("UnlockingAndTheLevelStartAreAnnounced"));
}

TEST(ClickSoundTest, TheLastWokenCopyIsSharedAndAMissingOrSilentOneRaisesNothing)
{
    EXPECT_EQ("", CallGameScript("SceneScriptProbe", "ClickSoundIsTheLastWokenCopyAndAMissingOneIsSilent", ""));
}

TEST(CameraPanZoomTest, ZoomStepsInsideTheRangeAreTakenAndOthersRefusedWholeAndThePanFollowsTheObjectsAxes)
{
    // The axes the script reads are the input manager's.
    InputManager* input = Object::Produce<InputManager>();
    SetManagerInContext(ManagerContext::kInputManager, input);
    // Size, zoom axis: the step is taken only when both sizes lie in [2, 10].
    const struct
    {
        float size, zoom;
        bool taken;
    } rows[] = {
        { 2.1f, 0.1f, false }, { 2.5f, 0.25f, true }, { 9.5f, -0.25f, true }, { 9.9f, -0.1f, false },
        { 1.9f, -0.5f, false }, { 10.5f, 0.5f, false }, { 5.0f, 0.0f, true }, { 6.0f, 1.5f, true }, { 6.0f, 2.5f, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE("size " + std::to_string(row.size) + " zoom " + std::to_string(row.zoom));
        ResetScriptTime();
        char size[32];
        std::snprintf(size, sizeof size, "%.9g", row.size);
        ASSERT_EQ("", Probe("MakeCamera", size));
        SetAxis("Horizontal", 0.5f);
        SetAxis("Vertical", -1.0f);
        SetAxis("Zoom", row.zoom);
        RunFrame();
        const std::vector<float> state = Floats(Probe("CameraState"));
        ASSERT_EQ(4u, state.size());
        const float next = (float)((double)row.size - (double)row.zoom * 2.0);
        EXPECT_EQ(row.taken ? next : row.size, state[0]);
        // (0.1, -0.2) in axes turned 90 degrees about z: (0.2, 0.1) in the world.
        EXPECT_NEAR(0.2f, state[1], 1e-6f);
        EXPECT_NEAR(0.1f, state[2], 1e-6f);
        EXPECT_EQ(0.0f, state[3]);
        Probe("TearDown");
    }
    SetManagerInContext(ManagerContext::kInputManager, nullptr);
    DestroySingleObject(input);
}

TEST(RisingTextTest, RisesOneUnitASecondAndIsGoneInTheFirstFramePastTwoSeconds)
{
    ResetScriptTime();
    ASSERT_EQ("", Probe("MakeRising"));
    int updates = 0;
    bool gone = false;
    for (int frame = 1; frame <= 80 && !gone; ++frame)
    {
        RunFrame();
        const std::string state = Probe("RisingState");
        if (state == "gone")
        {
            gone = true;
            break;
        }
        const std::vector<float> values = Floats(state);
        ASSERT_EQ(2u, values.size());
        if (values[1] == 0)
            continue;
        ++updates;
        // Each frame is 1/32 s, exact in floats.
        EXPECT_EQ(updates * (float)kFrameStep, values[1]) << "frame " << frame;
        EXPECT_EQ(updates * (float)kFrameStep, values[0]) << "one unit a second, frame " << frame;
    }
    EXPECT_TRUE(gone);
    // Ages 1/32 to 64/32 are shown; the update at 65/32 (past 2.0) removes it.
    EXPECT_EQ(64, updates);
    Probe("TearDown");
}

TEST(SceneTitleLabelTest, AnotherScenesTitleStaysAndTheLabelRisesOneUnitASecond)
{
    ResetScriptTime();
    ASSERT_EQ("", Probe("MakeTitle"));
    RunFrames(33);
    const std::string state = Probe("TitleState");
    const size_t space = state.rfind(' ');
    ASSERT_NE(std::string::npos, space);
    EXPECT_EQ("unset", state.substr(0, space));
    const float y = std::stof(state.substr(space + 1));
    EXPECT_TRUE(y == 32 * (float)kFrameStep || y == 33 * (float)kFrameStep) << y;
    Probe("TearDown");
}
}

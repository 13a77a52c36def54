// The showcase panel in the script host (Tests/Managed/Game/ShowcaseProbe.cs
// sets it up and reads it): the start-up choice, the entry cycle, the
// re-creation and its whole-second stamp, the panel's passes on the game
// skin with presses on its buttons, the time-scale slider and the guard of
// its first half second, and the failures of an empty entry list and an
// empty prefab.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Runtime/ExportGenerated/GUI/GUIScriptTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/GUIDrawRecording.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const bool gEnvironment = AddGameScriptTestEnvironment();

// What State() gives, by position.
enum
{
    kIndex,
    kCurrent,
    kStamp,
    kTimeScaleSetting,
    kSecondSetting,
    kShowcased,
    kPosition,
    kRotation = kPosition + 3,
    kArea = kRotation + 4,
    kStateSize = kArea + 4,
};

class ShowcasePanelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OpenGameSkinForScripts(); }
    void SetUp() override
    {
        ResetScriptTime();
        m_Host.Start();
        m_Screen.Start(480, 320);
        m_Manager = Object::Produce<RenderManager>();
        SetManagerInContext(ManagerContext::kRenderManager, m_Manager);
        m_Camera = NewActiveGameObject("Main Camera");
        m_Camera->SetTag(kMainCameraTag);
        Camera* camera = Object::Produce<Camera>();
        camera->Reset();
        m_Camera->AddComponentInternal(camera);
        TakeGameTrace();
    }
    void TearDown() override
    {
        GetTimeManager().SetTimeScale(1.0f);
        if (m_ProbeID != 0 && Object::FindInstanceInMemory(m_ProbeID) != nullptr)
            CallScriptProbe(*m_Probe, "Cleanup", {});
        DestroyTestGameObject(m_Panel);
        DestroyTestGameObject(m_Camera);
        RunFrame();
        SetManagerInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(m_Manager);
        CollectGarbageAndRunReleases();
        m_Screen.Stop();
        m_Host.Stop();
        TakeGameTrace();
    }

    // The panel with its probe, configured before its start-up.
    void NewPanel(int entries, int preset, int prefab)
    {
        m_Panel = NewActiveGameObject("Panel");
        AddTestScript(*m_Panel, "ShowcasePanel");
        m_Probe = AddTestScript(*m_Panel, "ShowcaseProbe");
        m_ProbeID = m_Probe->GetInstanceID();
        CallScriptProbe(*m_Probe, "Configure", { (double)entries, (double)preset, (double)prefab });
    }
    // A press and release at (x, y), GUI coordinates.
    void Click(float x, float y)
    {
        GetGUIManager().QueueEvent(MouseEvent(InputEvent::kMouseDown, x, y));
        GetGUIManager().QueueEvent(MouseEvent(InputEvent::kMouseUp, x, y));
        GetGUIManager().SendQueuedEvents();
    }
    // The middle of the k-th of the panel's four buttons, on this skin: 21
    // high with 4 between, the width of the panel, from its top left.
    void ClickButton(int k) { Click(7.0f + 125.0f, GetScreenManager().GetHeight() - 180.0f + 25.0f * k + 10.0f); }
    std::vector<double> State()
    {
        std::vector<double> state = CallScriptProbe(*m_Probe, "State", {});
        state.resize(kStateSize);
        return state;
    }
    // A repaint of the frame; the textured rectangles it drew.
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
    RenderManager* m_Manager = nullptr;
    GameObject* m_Camera = nullptr;
    GameObject* m_Panel = nullptr;
    MonoBehaviour* m_Probe = nullptr;
    int m_ProbeID = 0;
};

TEST_F(ShowcasePanelTest, StartUpMakesOneInstanceAtTheSpotAndSelectsTheFirstEntry)
{
    NewPanel(3, -1, 1);
    const std::vector<double> before = State();
    EXPECT_EQ(std::vector<double>({ -1, -1, -1000, 1, 1, 0 }), std::vector<double>(before.begin(), before.begin() + 6))
        << "the construction values";
    RunFrame();
    const std::vector<double> s = State();
    EXPECT_EQ(0, s[kIndex]);
    EXPECT_EQ(0, s[kCurrent]);
    EXPECT_EQ(0, s[kStamp]) << "game time " << GetTimeManager().GetCurTime();
    ASSERT_NE(0, s[kShowcased]);
    EXPECT_EQ(std::vector<double>({ -7, -12, 48, 0, 0, 0, 1 }), std::vector<double>(s.begin() + kPosition, s.begin() + kArea));
    // The cycle: 1, 2, 0, 1.
    std::vector<double> cycle;
    for (int press = 0; press < 4; ++press)
    {
        CallScriptProbe(*m_Probe, "Next", {});
        const std::vector<double> after = State();
        EXPECT_EQ(after[kIndex], after[kCurrent]);
        cycle.push_back(after[kIndex]);
    }
    EXPECT_EQ(std::vector<double>({ 1, 2, 0, 1 }), cycle);
}

TEST_F(ShowcasePanelTest, APresetEntryIsKeptAtIndex0AndTheFirstPressSelectsEntry1)
{
    NewPanel(3, 2, 1);
    RunFrame();
    std::vector<double> s = State();
    EXPECT_EQ(0, s[kIndex]);
    EXPECT_EQ(2, s[kCurrent]) << "the preset entry and its label stay";
    CallScriptProbe(*m_Probe, "Next", {});
    s = State();
    EXPECT_EQ(1, s[kIndex]);
    EXPECT_EQ(1, s[kCurrent]);
}

TEST_F(ShowcasePanelTest, ARecreationDestroysThePreviousInstanceAtTheEndOfTheFrameAndStampsTheWholeSecond)
{
    NewPanel(2, -1, 1);
    RunFrame();
    const int first = (int)State()[kShowcased];
    // On to 2.75 s of game time.
    while (GetTimeManager().GetCurTime() < 2.75)
        RunFrame();
    TakeGameTrace();
    CallScriptProbe(*m_Probe, "Respawn", {});
    EXPECT_EQ("respawn: none", TakeGameTrace());
    const std::vector<double> s = State();
    EXPECT_EQ(2, s[kStamp]);
    ASSERT_NE(first, (int)s[kShowcased]);
    EXPECT_NE(nullptr, Object::FindInstanceInMemory(first)) << "destroyed at the end of the frame";
    EXPECT_EQ(std::vector<double>({ -7, -12, 48, 0, 0, 0, 1 }), std::vector<double>(s.begin() + kPosition, s.begin() + kArea));
    RunFrame();
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(first));
    EXPECT_NE(nullptr, Object::FindInstanceInMemory((int)s[kShowcased]));
}

TEST_F(ShowcasePanelTest, ThePanelOpensAtTheLowerLeftAndItsButtonsStepMoveAndRecreate)
{
    for (int height : { 320, 480, 200 })
    {
        SCOPED_TRACE("screen height " + std::to_string(height));
        GetScreenManager().SetSize(480, height);
        NewPanel(3, -1, 1);
        RunFrame();
        const std::vector<DrawnQuad> quads = Repaint();
        const std::vector<double> s = State();
        EXPECT_EQ(std::vector<double>({ 7, height - 180.0, 250, 200 }), std::vector<double>(s.begin() + kArea, s.end()));
        // Four buttons, then two sliders of trough and thumb, all within the
        // area (the drawing is relative to it) and above the screen's
        // bottom, 180 pixels below the area's top.
        ASSERT_EQ(8u, quads.size());
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(Rectf(0, 25.0f * k, 250, 21), quads[k].rect) << k;
        for (const DrawnQuad& quad : quads)
        {
            EXPECT_GE(quad.rect.x, 0);
            EXPECT_GE(quad.rect.y, 0);
            EXPECT_LE(quad.rect.x + quad.rect.width, 251);
            EXPECT_LE(quad.rect.y + quad.rect.height, 180);
        }

        // The first button steps, the second re-creates, the third and
        // fourth move the main camera.
        ClickButton(0);
        EXPECT_EQ(1, State()[kIndex]);
        const double shown = State()[kShowcased];
        ClickButton(1);
        EXPECT_NE(shown, State()[kShowcased]);
        ClickButton(2);
        std::vector<double> pose = CallScriptProbe(*m_Probe, "CameraPose", {});
        EXPECT_EQ(std::vector<double>({ 0, 0, -7 }), std::vector<double>(pose.begin(), pose.begin() + 3));
        EXPECT_NEAR(13.5, pose[3], 1e-4);
        EXPECT_NEAR(0, pose[4], 1e-4);
        EXPECT_NEAR(0, pose[5], 1e-4);
        ClickButton(3);
        pose = CallScriptProbe(*m_Probe, "CameraPose", {});
        EXPECT_EQ(std::vector<double>({ 0, -8.664466f, 31.38269f }), std::vector<double>(pose.begin(), pose.begin() + 3));
        EXPECT_NEAR(1.213462, pose[3], 1e-4);
        EXPECT_NEAR(0, pose[4], 1e-4);
        EXPECT_NEAR(0, pose[5], 1e-4);
        EXPECT_EQ(1, State()[kIndex]) << "each press did its own button's work only";

        CallScriptProbe(*m_Probe, "Cleanup", {});
        DestroyTestGameObject(m_Panel);
        RunFrame();
    }
}

TEST_F(ShowcasePanelTest, TheSliderReachesTheTimeScaleOnTheNextFrameAfterTheFirstHalfSecond)
{
    NewPanel(1, -1, 1);
    RunFrame();
    TimeManager& time = GetTimeManager();
    // Held in the first half second: the stamp is 0, so the copy waits for
    // a frame whose game time is past 0.5.
    CallScriptProbe(*m_Probe, "SetSliders", { 0, 0.5 });
    do
    {
        RunFrame();
        EXPECT_EQ(time.GetCurTime() > 0.5 ? 0.0f : 1.0f, time.GetTimeScale()) << time.GetCurTime();
    } while (time.GetCurTime() <= 0.5);
    const double stopped = time.GetCurTime();
    RunFrames(3);
    EXPECT_EQ(stopped, time.GetCurTime()) << "game time stands still";

    // A re-creation while time stands still, then the slider up: on again
    // in the next frame.
    CallScriptProbe(*m_Probe, "Respawn", {});
    RunFrame();
    CallScriptProbe(*m_Probe, "SetSliders", { 0.25, 0.5 });
    RunFrame();
    EXPECT_EQ(0.25f, time.GetTimeScale());
    EXPECT_EQ(stopped, time.GetCurTime()) << "the frame that set it had no time";
    RunFrame();
    EXPECT_GT(time.GetCurTime(), stopped);
    EXPECT_EQ(0.5, State()[kSecondSetting]) << "the second slider's value reaches nothing else";
}

TEST_F(ShowcasePanelTest, AnEmptyEntryListFailsItsStartUpSelectionAndThePanelDrawsNoControl)
{
    NewPanel(0, -1, 1);
    LogCapture log;
    RunFrame();
    EXPECT_EQ(1u, log.CountContaining("IndexOutOfRangeException"));
    std::vector<double> s = State();
    EXPECT_EQ(0, s[kIndex]);
    EXPECT_EQ(-1, s[kCurrent]);
    EXPECT_EQ(0, s[kStamp]) << "the re-creation came before the selection";
    EXPECT_NE(0, s[kShowcased]);
    EXPECT_TRUE(Repaint().empty());
    EXPECT_GE(log.CountContaining("NullReferenceException"), 1u) << "the first button reads the empty entry's name";
    EXPECT_EQ(7, State()[kArea]) << "the area was computed before";
}

TEST_F(ShowcasePanelTest, AnEmptyPrefabFailsTheRecreationAfterTheDestructionAndKeepsTheStamp)
{
    // At start-up: nothing made, no entry selected, no control drawn.
    NewPanel(2, -1, 0);
    LogCapture log;
    RunFrame();
    EXPECT_EQ(1u, log.CountContaining("ArgumentException"));
    std::vector<double> s = State();
    EXPECT_EQ(std::vector<double>({ -1, -1, -1000, 1, 1, 0 }), std::vector<double>(s.begin(), s.begin() + 6));
    EXPECT_TRUE(Repaint().empty());
    CallScriptProbe(*m_Probe, "Cleanup", {});
    DestroyTestGameObject(m_Panel);

    // Later: the previous instance still goes, the stamp stays.
    NewPanel(2, -1, 1);
    RunFrame();
    const int shown = (int)State()[kShowcased];
    while (GetTimeManager().GetCurTime() < 1.5)
        RunFrame();
    CallScriptProbe(*m_Probe, "SetPrefab", { 0 });
    TakeGameTrace();
    CallScriptProbe(*m_Probe, "Respawn", {});
    EXPECT_EQ("respawn: ArgumentException(The prefab you want to instantiate is null.)", TakeGameTrace());
    EXPECT_EQ(0, State()[kStamp]);
    RunFrame();
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(shown));

    // A clone that is not a game object is refused by its cast.
    CallScriptProbe(*m_Probe, "SetPrefab", { 2 });
    TakeGameTrace();
    CallScriptProbe(*m_Probe, "Respawn", {});
    EXPECT_EQ("respawn: InvalidCastException(Specified cast is not valid.)", TakeGameTrace());
}
} // namespace

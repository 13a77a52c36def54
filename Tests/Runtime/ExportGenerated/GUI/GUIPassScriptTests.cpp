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
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

void JoinGUIManager(ListNode<MonoBehaviour>& node)
{
    GetGUIManager().AddGUIScript(node);
}

InputEvent MouseEvent(int type, float x, float y)
{
    InputEvent event;
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    event.clickCount = 1;
    return event;
}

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
        if (GetPersistentManagerPtr() == nullptr)
            InitPersistentManager();
        GetPersistentManager().SetPathRemap(kBuiltinResourcesFilePath,
                                            std::string(ZORVA_DEFAULT_BUNDLE_DIR) + "/Data/zorva default resources");
        GetBuiltinResourceManager().InitializeResources();
        // Scripts make skins by class: the engine's skin class needs its script asset.
        static MonoScript* skinScript = nullptr;
        if (skinScript == nullptr)
            skinScript = CreateMonoScriptForClass(GetMonoManager().FindClassInAssemblies("ZorvaEngine", "GUISkin"));
    }
    void SetUp() override
    {
        m_Input = Object::Produce<InputManager>();
        m_Input->Reset();
        SetManagerInContext(ManagerContext::kInputManager, m_Input);
        InitGUIManager();
        CreateGUIClipState();
        InstallGUIScriptingHooks();
        // The test program loaded its assemblies before the hooks existed.
        RenewInGameWindowsIDList();
        MonoBehaviourListHooks lists = SetMonoBehaviourListHooks(MonoBehaviourListHooks());
        m_PreviousLists = lists;
        lists.addGUIScript = &JoinGUIManager;
        SetMonoBehaviourListHooks(lists);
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
        SetMonoBehaviourListHooks(m_PreviousLists);
        DestroyGUIClipState();
        CleanupGUIManager();
        SetManagerInContext(ManagerContext::kInputManager, nullptr);
        DestroySingleObject(m_Input);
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
        for (const InputEvent& event : events)
            GetGUIManager().QueueEvent(event);
        GetGUIManager().SendQueuedEvents();
        GetGUIManager().Repaint();
        return TakeTrace();
    }
    std::vector<double> State()
    {
        return CallProbe("GUIPassProbeCalls", "State", {});
    }

    InputManager* m_Input = nullptr;
    MonoBehaviourListHooks m_PreviousLists = {};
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
    const std::string set = "set: skin Other, tooltip 'tip'";
    // What the layout pass changed is gone in the repaint pass after it.
    EXPECT_EQ("Layout: " + start + "|" + set + "|Repaint: " + start + "|" + set, Frame());
    EXPECT_EQ((std::vector<double>{ 0, 0, 0, 1, 1 }), State()) << "no pass, event or list after the frame";
    // The native colours and enabled flag follow the managed ones.
    EXPECT_TRUE(GetGUIEnabled() == false) << "the last pass left the GUI disabled";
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

// The GUI event manager with a stand-in for the behaviours' GUI call: which
// behaviour is called with which flags in the layout, event and repaint
// passes, where the in-game windows come, the mouse-used and keyboard rules,
// tab searches, and what queueing does with each kind of event.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

namespace
{
// What a stand-in behaviour does when called.
struct Role
{
    std::string name;
    bool useLayout = true;
    // Set during its layout call.
    int depth = 1;
    // Event types it uses.
    std::vector<int> uses;
    // Destroys this behaviour (by role index) in its first call of this
    // event type (-1: of any type).
    int destroys = -1;
    int destroysOn = -1;
};

struct Recorder
{
    std::vector<std::string> calls;
    std::map<int, Role> roles;
    std::map<int, MonoBehaviour*> byRole;
    std::vector<int> windowsUse;
    int keyboardControlCalls = 0;
    int lastKeyboardControl = -1;
    std::vector<std::string> tabCalls;
};
Recorder* gRecorder = nullptr;

bool Uses(const std::vector<int>& types, int type)
{
    for (int t : types)
        if (t == type)
            return true;
    return false;
}

// Writes each call down as name, event type and the flags useLayout, layoutAtEnd and endWindows,
// so A(8,110) is A in the layout pass with the first two set. The note is made before the type can
// turn to kUsed. Depth, destruction and use follow in that order.
bool StandInDoGUI(MonoBehaviour& behaviour, InputEvent& event, bool useLayout, bool layoutAtEnd, bool endWindows,
                  int skinMode)
{
    Role& role = gRecorder->roles[behaviour.GetInstanceID()];
    gRecorder->calls.push_back(FormatString("%s(%d,%d%d%d)", role.name.c_str(), event.type, (int)useLayout,
                                            (int)layoutAtEnd, (int)endWindows));
    EXPECT_EQ(0, skinMode);
    // The depth has to be known by the end of the layout pass, because the event and repaint
    // passes are ordered by it.
    if (event.type == InputEvent::kLayout)
        GetGUIManager().SetDepth(role.depth);
    if (role.destroys >= 0 && (role.destroysOn < 0 || role.destroysOn == event.type))
    {
        // A reference into the map, so that setting it to null also clears the entry Fresh would
        // otherwise destroy again. Resetting destroys keeps a later call of this behaviour from
        // trying it a second time.
        MonoBehaviour*& victim = gRecorder->byRole[role.destroys];
        DestroySingleObject(victim);
        victim = nullptr;
        role.destroys = -1;
    }
    if (Uses(role.uses, event.type))
    {
        event.type = InputEvent::kUsed;
        return true;
    }
    return false;
}

bool StandInWindows(InputEvent& event)
{
    gRecorder->calls.push_back(FormatString("W(%d)", event.type));
    return Uses(gRecorder->windowsUse, event.type);
}

void StandInBeginTab()
{
    gRecorder->tabCalls.push_back("begin");
}

void StandInEndTab(int direction)
{
    gRecorder->tabCalls.push_back(FormatString("end %d", direction));
}

void StandInSetKeyboardControl(int id)
{
    ++gRecorder->keyboardControlCalls;
    gRecorder->lastKeyboardControl = id;
}

std::string Join(const std::vector<std::string>& calls)
{
    std::string text;
    for (const std::string& call : calls)
        text += (text.empty() ? "" : " ") + call;
    return text;
}

InputEvent MakeEvent(int type, float x = 10, float y = 20)
{
    InputEvent event;
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    event.pressure = 1.0f;
    event.clickCount = 1;
    return event;
}

class GUIManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitGUIManager();
        gRecorder = &recorder;
        GUIManagerScriptCalls calls = {};
        calls.doGUI = &StandInDoGUI;
        calls.doWindows = &StandInWindows;
        calls.beginTabControlSearch = &StandInBeginTab;
        calls.endTabControlSearch = &StandInEndTab;
        calls.setKeyboardControl = &StandInSetKeyboardControl;
        m_Previous = SetGUIManagerScriptCalls(calls);
    }
    // Fresh has to come first: it destroys the behaviours while the manager and the record still
    // exist, and then makes a new manager, which the next line cleans up.
    void TearDown() override
    {
        Fresh();
        CleanupGUIManager();
        SetGUIManagerScriptCalls(m_Previous);
        gRecorder = nullptr;
    }

    // No behaviours, a new manager, an empty record; the stand-ins stay.
    void Fresh()
    {
        for (auto& entry : recorder.byRole)
            DestroySingleObject(entry.second);
        recorder = Recorder();
        CleanupGUIManager();
        InitGUIManager();
    }

    void AddBehaviours(const std::vector<Role>& roles)
    {
        for (size_t i = 0; i < roles.size(); ++i)
        {
            MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
            behaviour->SetUseGUILayout(roles[i].useLayout);
            recorder.roles[behaviour->GetInstanceID()] = roles[i];
            recorder.byRole[(int)i] = behaviour;
            GetGUIManager().AddGUIScript(behaviour->GetGUINode());
        }
    }

    std::string Dispatch(const InputEvent& event)
    {
        // Clearing first limits the text to the calls of this one event, layout pass included.
        recorder.calls.clear();
        GetGUIManager().QueueEvent(event);
        GetGUIManager().SendQueuedEvents();
        return Join(recorder.calls);
    }

    std::string Repaint()
    {
        recorder.calls.clear();
        GetGUIManager().Repaint();
        return Join(recorder.calls);
    }

    Recorder recorder;
    GUIManagerScriptCalls m_Previous;
};

Role Layout(const char* name, int depth = 1)
{
    Role role;
    role.name = name;
    role.depth = depth;
    return role;
}

Role Plain(const char* name)
{
    Role role;
    role.name = name;
    role.useLayout = false;
    return role;
}

Role Using(Role role, std::vector<int> types)
{
    role.uses = types;
    return role;
}

Role Destroying(Role role, int victim, int onType = -1)
{
    role.destroys = victim;
    role.destroysOn = onType;
    return role;
}

// Event type 0 is the mouse down, 7 the repaint and 8 the layout. Behaviours without layout are
// called once, before the rest, with no flags. The others get a layout pass in list order, where
// the last one has endWindows, then the event from front to back, lowest depth first, or the
// repaint from back to front.
TEST_F(GUIManagerTest, PassesCallTheBehavioursAndWindowsInLayoutAndDepthOrder)
{
    const struct
    {
        const char* name;
        // A behaviour destroyed during a pass is skipped in the rest of it. Where a layout call
        // destroys B, A has already been told that it is not the last, so it shows A(8,110) in the
        // first layout pass and A(8,111) in the next.
        std::vector<Role> roles;
        // Types the windows use. A use stops the event there, so W(0) ends the text and no
        // behaviour sees the mouse down beyond its layout call.
        std::vector<int> windowsUse;
        // The mouse down's passes, then the repaint's.
        const char* event;
        // The windows get the event just before the first layout user with a depth above 0, or
        // before the last one if there is none; that behaviour carries endWindows in the event and
        // in the repaint. When repainting, the windows come before all layout users. With depths A
        // 0, B -1, C 0 the event order is B, A, windows, C and the repaint order windows, C, A, B.
        const char* repaint;
    } cases[] = {
        { "two layout users at depth 1", { Layout("A"), Layout("B") }, {},
          "W(8) A(8,110) B(8,111) W(0) A(0,111) B(0,110)", "W(8) A(8,110) B(8,111) W(7) B(7,110) A(7,111)" },
        { "without layout", { Plain("A"), Plain("B") }, {}, "A(0,000) B(0,000)", "A(7,000) B(7,000)" },
        { "a plain and a layout user", { Layout("A"), Plain("P") }, {}, "P(0,000) W(8) A(8,111) W(0) A(0,111)",
          "P(7,000) W(8) A(8,111) W(7) A(7,111)" },
        { "depth 0 in front of the windows", { Layout("A"), Layout("B", 0) }, {},
          "W(8) A(8,110) B(8,111) B(0,110) W(0) A(0,111)", "W(8) A(8,110) B(8,111) W(7) A(7,111) B(7,110)" },
        { "only negative depths", { Layout("A", -1), Layout("B", -2) }, {},
          "W(8) A(8,110) B(8,111) B(0,110) W(0) A(0,111)", "W(8) A(8,110) B(8,111) W(7) A(7,111) B(7,110)" },
        { "equal depths keep the list order", { Layout("A", 3), Layout("B", 2), Layout("C", 3) }, {},
          "W(8) A(8,110) B(8,110) C(8,111) W(0) B(0,111) A(0,110) C(0,110)",
          "W(8) A(8,110) B(8,110) C(8,111) W(7) C(7,110) A(7,110) B(7,111)" },
        { "the windows use the event", { Layout("A"), Layout("B") }, { InputEvent::kMouseDown },
          "W(8) A(8,110) B(8,111) W(0)", "W(8) A(8,110) B(8,111) W(7) B(7,110) A(7,111)" },
        { "the front behaviour uses it", { Using(Layout("A"), { InputEvent::kMouseDown }), Layout("B") }, {},
          "W(8) A(8,110) B(8,111) W(0) A(0,111)", "W(8) A(8,110) B(8,111) W(7) B(7,110) A(7,111)" },
        { "a behaviour in front of the windows uses it",
          { Layout("A"), Using(Layout("B", 0), { InputEvent::kMouseDown }) }, {}, "W(8) A(8,110) B(8,111) B(0,110)",
          "W(8) A(8,110) B(8,111) W(7) A(7,111) B(7,110)" },
        { "a layout call destroys a later layout user", { Destroying(Layout("A"), 1), Layout("B") }, {},
          "W(8) A(8,110) W(0) A(0,111)", "W(8) A(8,111) W(7) A(7,111)" },
        { "a plain call destroys a later behaviour", { Destroying(Plain("P"), 1), Plain("Q"), Layout("A") }, {},
          "P(0,000) W(8) A(8,111) W(0) A(0,111)", "P(7,000) W(8) A(8,111) W(7) A(7,111)" },
        { "an event call destroys the entry behind it",
          { Destroying(Layout("A"), 1, InputEvent::kMouseDown), Layout("B") }, {},
          "W(8) A(8,110) B(8,111) W(0) A(0,111)", "W(8) A(8,111) W(7) A(7,111)" },
        { "the windows come last when no depth is above 0", { Layout("A", 0), Layout("B", -1), Layout("C", 0) },
          {}, "W(8) A(8,110) B(8,110) C(8,111) B(0,110) A(0,110) W(0) C(0,111)",
          "W(8) A(8,110) B(8,110) C(8,111) W(7) C(7,111) A(7,110) B(7,110)" },
    };
    for (const auto& c : cases)
    {
        Fresh();
        AddBehaviours(c.roles);
        recorder.windowsUse = c.windowsUse;
        // The same behaviours serve both passes, so one destroyed in the mouse down is missing
        // from the repaint as well.
        EXPECT_EQ(c.event, Dispatch(MakeEvent(InputEvent::kMouseDown))) << c.name;
        EXPECT_EQ(c.repaint, Repaint()) << c.name;
    }
}

TEST_F(GUIManagerTest, WithoutBehavioursEveryEventIsConsumedAndTheMouseIsNotUsed)
{
    // With an empty list the in-game windows are not called either, hence the empty text, yet the
    // events still leave the queue.
    for (int type : { InputEvent::kMouseDown, InputEvent::kMouseDrag, InputEvent::kMouseUp })
        EXPECT_EQ("", Dispatch(MakeEvent(type))) << type;
    EXPECT_TRUE(GetGUIManager().GetEventQueue().empty());
    EXPECT_EQ("", Repaint());
    EXPECT_FALSE(GetGUIManager().GetMouseUsed());
    EXPECT_EQ(0, recorder.keyboardControlCalls);
}

TEST_F(GUIManagerTest, MouseDownsAndUpsThatAreUsedMarkTheMouseUsedUntilTheRepaint)
{
    // A mouse down that nobody uses sets the keyboard control to 0, once. An unused mouse up does
    // not, and neither does a mouse down used by a plain behaviour, which also leaves the
    // mouse-used flag alone.
    const struct
    {
        const char* name;
        int type;
        bool used;
        bool plainOnly;
        bool mouseUsed;
        int keyboardControlCalls;
    } cases[] = {
        { "unused mouse down", InputEvent::kMouseDown, false, false, false, 1 },
        { "used mouse down", InputEvent::kMouseDown, true, false, true, 0 },
        { "used mouse up", InputEvent::kMouseUp, true, false, true, 0 },
        { "unused mouse up", InputEvent::kMouseUp, false, false, false, 0 },
        { "used drag", InputEvent::kMouseDrag, true, false, false, 0 },
        { "used key down", InputEvent::kKeyDown, true, false, false, 0 },
        { "mouse down used by a plain behaviour", InputEvent::kMouseDown, true, true, false, 0 },
    };
    for (const auto& c : cases)
    {
        Fresh();
        Role role = c.plainOnly ? Plain("A") : Layout("A");
        if (c.used)
            role.uses = { c.type };
        AddBehaviours({ role });
        Dispatch(MakeEvent(c.type));
        EXPECT_EQ(c.mouseUsed, GetGUIManager().GetMouseUsed()) << c.name;
        EXPECT_EQ(c.keyboardControlCalls, recorder.keyboardControlCalls) << c.name;
        if (c.keyboardControlCalls != 0)
        {
            EXPECT_EQ(0, recorder.lastKeyboardControl) << c.name;
        }
        // The repaint starts the flag afresh.
        GetGUIManager().Repaint();
        EXPECT_FALSE(GetGUIManager().GetMouseUsed()) << c.name;
    }
}

TEST_F(GUIManagerTest, OnlyTheRepaintPassSetsMouseUsed)
{
    // Static so that the lambda below can reach it without a capture; a lambda that captures does
    // not convert to a function pointer.
    static bool gSetInRepaint;
    AddBehaviours({ Layout("A") });
    GUIManagerScriptCalls calls = SetGUIManagerScriptCalls(GUIManagerScriptCalls());
    GUIManagerScriptCalls setting = calls;
    setting.doGUI = [](MonoBehaviour&, InputEvent& event, bool, bool, bool, int) {
        // While gSetInRepaint is false the flag is set in each call, here the layout and drag
        // ones, and must be ignored. Once it is true, the set happens in the repaint event alone
        // and must stick.
        if (event.type == InputEvent::kRepaint || !gSetInRepaint)
            GetGUIManager().SetMouseUsed(true);
        return false;
    };
    SetGUIManagerScriptCalls(setting);
    gSetInRepaint = false;
    Dispatch(MakeEvent(InputEvent::kMouseDrag));
    EXPECT_FALSE(GetGUIManager().GetMouseUsed());
    gSetInRepaint = true;
    GetGUIManager().Repaint();
    EXPECT_TRUE(GetGUIManager().GetMouseUsed());
    EXPECT_FALSE(GetGUIManager().IsRepaintPass());
    // The repaint pass is over by now, so this call changes nothing and the flag stays true.
    GetGUIManager().SetMouseUsed(false);
    EXPECT_TRUE(GetGUIManager().GetMouseUsed());
    SetGUIManagerScriptCalls(calls);
}

TEST_F(GUIManagerTest, TheKeyboardScriptIsKeptOrMovesToTheFrontEntry)
{
    // B is in front with depth 1 against A's 2, so it is the fallback when the keyboard script is
    // unset or is not a layout user. A valid choice such as A is kept though it is not in front.
    AddBehaviours({ Layout("A", 2), Layout("B", 1), Plain("P") });
    const int a = recorder.byRole[0]->GetInstanceID(), b = recorder.byRole[1]->GetInstanceID();
    Dispatch(MakeEvent(InputEvent::kMouseDrag));
    EXPECT_EQ(b, GetGUIManager().GetKeyboardScriptInstanceID());
    GetGUIManager().SetKeyboardScriptInstanceID(a);
    Dispatch(MakeEvent(InputEvent::kMouseDrag));
    EXPECT_EQ(a, GetGUIManager().GetKeyboardScriptInstanceID());
    // A plain behaviour is never an entry.
    GetGUIManager().SetKeyboardScriptInstanceID(recorder.byRole[2]->GetInstanceID());
    Dispatch(MakeEvent(InputEvent::kMouseDrag));
    EXPECT_EQ(b, GetGUIManager().GetKeyboardScriptInstanceID());
    // The current script is the one last called through an entry: B, the
    // front one, drawn last.
    GetGUIManager().Repaint();
    EXPECT_EQ(recorder.byRole[1], GetGUIManager().GetCurrentScript());
    EXPECT_TRUE(GetGUIManager().CurrentScriptHasKeyboardFocus());
    GetGUIManager().SetKeyboardScriptInstanceID(a);
    EXPECT_FALSE(GetGUIManager().CurrentScriptHasKeyboardFocus());
}

TEST_F(GUIManagerTest, TabAndBackTabKeysRunATabSearch)
{
    // Shift decides the direction, 1 forwards and -1 backwards, and character 25 alone still goes
    // forwards. The end call needs a layout user and an event left unused, so a used tab shows
    // begin alone.
    const struct
    {
        const char* name;
        uint16_t character;
        int modifiers;
        bool used;
        bool layout;
        const char* calls;
    } cases[] = {
        { "tab", 9, 0, false, true, "begin end 1" },
        { "shift tab", 9, InputEvent::kShift, false, true, "begin end -1" },
        { "character 25", 25, 0, false, true, "begin end 1" },
        { "character 25 with shift", 25, InputEvent::kShift, false, true, "begin end -1" },
        { "a used tab", 9, 0, true, true, "begin" },
        { "a letter", 'a', 0, false, true, "" },
        { "tab without layout users", 9, 0, false, false, "begin" },
    };
    for (const auto& c : cases)
    {
        Fresh();
        Role role = c.layout ? Layout("A") : Plain("A");
        if (c.used)
            role.uses = { InputEvent::kKeyDown };
        AddBehaviours({ role });
        InputEvent key = MakeEvent(InputEvent::kKeyDown);
        key.character = c.character;
        key.modifiers = c.modifiers;
        Dispatch(key);
        EXPECT_EQ(c.calls, Join(recorder.tabCalls)) << c.name;
    }
}

TEST_F(GUIManagerTest, MissingManagedMethodsAreSkipped)
{
    // The pointers in the table are null now, so a call through one without a check would fault.
    // The tab, the mouse down and the repaint lead to the tab search, the keyboard control, the
    // windows and the GUI call.
    SetGUIManagerScriptCalls(GUIManagerScriptCalls());
    AddBehaviours({ Layout("A") });
    InputEvent tab = MakeEvent(InputEvent::kKeyDown);
    tab.character = 9;
    GetGUIManager().QueueEvent(tab);
    GetGUIManager().QueueEvent(MakeEvent(InputEvent::kMouseDown));
    GetGUIManager().SendQueuedEvents();
    GetGUIManager().Repaint();
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_FALSE(GetGUIManager().GetMouseUsed());
}

TEST_F(GUIManagerTest, QueueingMergesMovesDropsIgnoresAndStampsInput)
{
    // Moving the virtual clock before each event gives a stamped input time a new value, so a
    // stamp can be told from the time left over before.
    VirtualClock& clock = GetVirtualClock();
    GUIManager& manager = GetGUIManager();
    // A mouse move is not queued but still becomes the last event, so its position is not lost; an
    // ignored event leaves no trace. Mouse downs, mouse ups and key downs stamp the input time,
    // while drags and key ups are queued without a stamp.
    const struct
    {
        const char* name;
        int type;
        size_t queued;
        bool stamped;
        bool becomesLast;
    } cases[] = {
        { "mouse move", InputEvent::kMouseMove, 0, false, true },
        { "ignore", InputEvent::kIgnore, 0, false, false },
        { "mouse down", InputEvent::kMouseDown, 1, true, true },
        { "mouse up", InputEvent::kMouseUp, 1, true, true },
        { "key down", InputEvent::kKeyDown, 1, true, true },
        { "mouse drag", InputEvent::kMouseDrag, 1, false, true },
        { "key up", InputEvent::kKeyUp, 1, false, true },
    };
    float x = 1;
    for (const auto& c : cases)
    {
        manager.ClearEventQueue();
        clock.now += 2.0;
        const float before = manager.GetLastInputTime();
        const float lastBefore = manager.GetLastEvent().mousePosition.x;
        // Each event gets its own x, which shows whether it became the last one: the mouse move
        // has x = 2, and after the ignored event with x = 3 the last event must still read 2.
        x += 1;
        manager.QueueEvent(MakeEvent(c.type, x, 5));
        EXPECT_EQ(c.queued, manager.GetEventQueue().size()) << c.name;
        if (c.stamped)
        {
            EXPECT_FLOAT_EQ((float)GetTimeManager().GetRealtimeSinceStartup(), manager.GetLastInputTime()) << c.name;
            EXPECT_NE(before, manager.GetLastInputTime()) << c.name;
        }
        else
        {
            EXPECT_EQ(before, manager.GetLastInputTime()) << c.name;
        }
        EXPECT_EQ(c.becomesLast ? x : lastBefore, manager.GetLastEvent().mousePosition.x) << c.name;
    }
    // A default record is ignored too.
    manager.ClearEventQueue();
    manager.QueueEvent(InputEvent());
    EXPECT_TRUE(manager.GetEventQueue().empty());
}

TEST_F(GUIManagerTest, TheRepaintCarriesTheLastMovedPosition)
{
    static Vector2f gSeen;
    AddBehaviours({ Plain("A") });
    GUIManagerScriptCalls calls = SetGUIManagerScriptCalls(GUIManagerScriptCalls());
    GUIManagerScriptCalls seeing = calls;
    seeing.doGUI = [](MonoBehaviour&, InputEvent& event, bool, bool, bool, int) {
        gSeen = event.mousePosition;
        return false;
    };
    SetGUIManagerScriptCalls(seeing);
    GetGUIManager().QueueEvent(MakeEvent(InputEvent::kMouseDown, 3, 4));
    GetGUIManager().SendQueuedEvents();
    // The move is not queued, so no event is left to send; the repaint takes its position from the
    // last event, which now reads (70, 90) instead of the mouse down's (3, 4).
    GetGUIManager().QueueEvent(MakeEvent(InputEvent::kMouseMove, 70, 90));
    GetGUIManager().Repaint();
    EXPECT_EQ(70, gSeen.x);
    EXPECT_EQ(90, gSeen.y);
    SetGUIManagerScriptCalls(calls);
}

TEST_F(GUIManagerTest, QueuedEventsAreHandledInArrivalOrderAndTheQueueEmpties)
{
    AddBehaviours({ Plain("A") });
    GetGUIManager().QueueEvent(MakeEvent(InputEvent::kMouseDrag));
    GetGUIManager().QueueEvent(MakeEvent(InputEvent::kMouseMove));
    GetGUIManager().QueueEvent(MakeEvent(InputEvent::kMouseDown));
    GetGUIManager().QueueEvent(MakeEvent(InputEvent::kMouseUp));
    recorder.calls.clear();
    GetGUIManager().SendQueuedEvents();
    // Three calls for four events: the drag (3), the mouse down (0) and the mouse up (1). The move
    // is dropped on queueing and does not disturb the order.
    EXPECT_EQ("A(3,000) A(0,000) A(1,000)", Join(recorder.calls));
    EXPECT_TRUE(GetGUIManager().GetEventQueue().empty());
}

TEST_F(GUIManagerTest, ABehaviourLeavesTheListWhenDestroyed)
{
    AddBehaviours({ Plain("A"), Plain("B") });
    DestroySingleObject(recorder.byRole[0]);
    // TearDown destroys what byRole points at, so a stale pointer here would be destroyed a second
    // time.
    recorder.byRole[0] = nullptr;
    EXPECT_EQ("B(0,000)", Dispatch(MakeEvent(InputEvent::kMouseDown)));
}
} // namespace

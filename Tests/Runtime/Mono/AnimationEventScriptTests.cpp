// Animation events delivered to C# behaviours: the events a step crosses in
// each wrap mode, in order; the handler shapes taken and refused; handlers
// that throw, run as coroutines, set the time, turn the speed round, destroy
// or strip their component; and a script field driven by a curve.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/FreedMemoryGuard.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Initialised before main runs, so the Mono environment is registered by the time the tests start.
const bool gEnvironment = AddMonoTestEnvironment();

// What a handler's log line asks the host to do, once.
std::function<void(const std::string&)> gOnSignal;

// Log observer for the whole fixture. It passes on the message of each entry it is given, so an
// action has to compare the text and ignore what it did not ask for.
void RunSignal(void*, const LogEntryInfo& entry)
{
    if (gOnSignal)
    {
        // The copy keeps the callable alive for the length of the call, even if the action
        // replaces or clears gOnSignal.
        std::function<void(const std::string&)> action = gOnSignal;
        action(entry.message);
    }
}

struct EventSpec
{
    float time;
    const char* function;
    const char* data = "";
    int intParameter = 0;
    float floatParameter = 0.0f;
};

class AnimationEventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetScriptTime();
        // Clips report their changes to the animation states through this hook; MakeClip relies on
        // it when it calls NotifyModified.
        AnimationClip::SetModifiedHook(&AnimationState::OnClipChanged);
        m_Observer = { &RunSignal, nullptr };
        m_PreviousObserver = SetLogObserverForTests(&m_Observer);
        m_Host = NewHost("Host");
        m_Receiver = AddTestScript(*m_Host, "AnimationEventReceiver");
        // Drops whatever the set-up traced, so each test starts from an empty trace.
        TakeTrace();
    }
    void TearDown() override
    {
        // The actions capture locals of the test body by reference, and those are gone by now.
        // Clearing comes first so that a line logged during the clean-up below cannot run one.
        gOnSignal = nullptr;
        SetLogObserverForTests(m_PreviousObserver);
        // The host goes before the clips, because its Animation may still refer to them.
        DestroyTestGameObject(m_Host);
        for (AnimationClip* clip : m_Clips)
            DestroySingleObject(clip);
        TakeTrace();
    }

    // A game object with a transform and an Animation whose memory becomes
    // unreadable once freed.
    GameObject* NewHost(const char* name)
    {
        GameObject* go = NewActiveGameObject(name);
        // Only the Animation is produced through the guard, which is what lets a test notice a
        // read of the component after its destruction.
        Animation* animation = Object::Produce<Animation>(0, &m_Guard);
        animation->Reset();
        go->AddComponentInternal(animation);
        animation->PostLoad(4);
        return go;
    }
    Animation* AnimationOf(GameObject* go) const { return go->QueryComponent<Animation>(); }

    // A clip of the wrap mode over [0, length] (one float curve sets the
    // range) with the events.
    AnimationClip& MakeClip(const char* name, float length, int wrapMode, const std::vector<EventSpec>& events)
    {
        AnimationClip* clip = Object::Produce<AnimationClip>();
        clip->Reset();
        clip->SetName(name);
        clip->SetWrapMode(wrapMode);
        FloatCurve record;
        record.classID = ClassID(MonoBehaviour);
        record.attribute = "driven";
        record.script = MonoScriptPPtr::FromInstanceID(GetTestScript("AnimationEventReceiver")->GetInstanceID());
        // Both keys have value equal to time and slope 1, so the curve is a straight line and the
        // driven field reads as the clip's time: 1.5 at 1.5 seconds.
        record.curve.PushKey(Keyframe(0.0f, 0.0f, 1.0f, 1.0f));
        record.curve.PushKey(Keyframe(length, length, 1.0f, 1.0f));
        clip->GetFloatCurves().push_back(record);
        // Events are appended in the order given and are not sorted here, so callers list them by
        // time or sort them first.
        for (const EventSpec& spec : events)
        {
            AnimationEvent event;
            event.time = spec.time;
            event.functionName = spec.function;
            event.data = spec.data;
            event.intParameter = spec.intParameter;
            event.floatParameter = spec.floatParameter;
            clip->GetEvents().push_back(event);
        }
        // The curves and events were changed directly through their getters, so the clip has to be
        // told by hand.
        clip->NotifyModified();
        // The fixture keeps the clip until TearDown, even when a test removes it from the
        // Animation.
        m_Clips.push_back(clip);
        return *clip;
    }

    // Plays the clip on the host from its start (or the given time).
    AnimationState& Play(AnimationClip& clip, float from = 0.0f)
    {
        Animation& animation = *AnimationOf(m_Host);
        animation.AddClip(clip);
        animation.Play(clip.GetName(), 0);
        AnimationState& state = *animation.GetState(clip.GetName());
        if (from != 0.0f)
            state.SetTime(from);
        // Step counts from this moment on its own clock, without moving the time manager. After
        // Play, steps of 0.75 and 0.5 update the animation at base + 0.75 and base + 1.25.
        m_Base = GetTimeManager().GetCurTime();
        m_Stepped = 0.0;
        return state;
    }
    // Steps the host's animation by d seconds of game time, marking the step.
    void Step(double d, const char* mark = nullptr)
    {
        // The mark is written before the update, so the events of a step follow its mark in the
        // trace.
        if (mark != nullptr)
            AddTraceMark(mark);
        m_Stepped += d;
        // A handler may have destroyed the component in an earlier step; the host itself must
        // still exist.
        if (Animation* animation = AnimationOf(m_Host))
            animation->UpdateAnimation(m_Base + m_Stepped);
    }

    FreedMemoryGuard m_Guard;
    GameObject* m_Host = nullptr;
    MonoBehaviour* m_Receiver = nullptr;
    std::vector<AnimationClip*> m_Clips;
    LogObserver m_Observer;
    const LogObserver* m_PreviousObserver = nullptr;
    double m_Base = 0.0;
    double m_Stepped = 0.0;
};

// One clip of length 1, started at a given time and moved by the listed steps, with the trace this
// must leave.
struct WindowCase
{
    const char* what;
    int wrapMode;
    std::vector<EventSpec> events;
    float from;
    std::vector<double> steps;
    const char* trace;
};

TEST_F(AnimationEventTest, AStepFiresTheEventsItCrossesInTheOrderOfTravel)
{
    // The first loop goes from 0.9 to 1.6 and meets 0.5 in the pass it enters. Going to 3.6 also
    // passes 1.5 and 2.5, but only the event of the last pass, at 3.5, fires; going to 3.2 ends
    // before that one, so nothing does. The ping-pong clip reaches 0.75, then 1.25, which turns at
    // the end and fires Hit once, then 1.75, which meets 0.5 on the way back, then 2.25, which
    // turns at the start and meets nothing.
    const WindowCase cases[] = {
        { "a loop crossing its wrap", 2, { { 0.5f, "Hit" } }, 0.9f, { 0.7 }, "A.Hit" },
        { "a loop over more than a pass fires the pass it enters", 2, { { 0.5f, "Hit" } }, 0.9f, { 2.7 }, "A.Hit" },
        { "passes skipped in one step fire nothing", 2, { { 0.5f, "Hit" } }, 0.9f, { 2.3 }, "" },
        { "a loop fires each pass", 2, { { 0.25f, "HitInt", "", 1 }, { 0.75f, "HitInt", "", 2 } }, 0.0f,
          { 0.5, 0.5, 0.5 }, "#1|A.HitInt:1|#2|A.HitInt:2|#3|A.HitInt:1" },
        { "a once clip stepped past its end", 1, { { 0.2f, "HitInt", "", 1 }, { 0.8f, "HitInt", "", 2 } }, 0.0f, { 5.0 },
          "A.HitInt:1|A.HitInt:2" },
        { "an event at a ping-pong clip's end fires once per turn", 4, { { 1.0f, "Hit" }, { 0.5f, "HitInt", "", 5 } },
          0.0f, { 0.75, 0.5, 0.5, 0.5 }, "#1|A.HitInt:5|#2|A.Hit|#3|A.HitInt:5|#4" },
        { "a clamp-forever clip fires up to its end once", 8, { { 0.9f, "Hit" } }, 0.0f, { 0.5, 0.5, 0.5 }, "#1|#2|A.Hit|#3" },
    };
    for (const WindowCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<EventSpec> events = c.events;
        // The ping-pong case lists its end event first, and MakeClip keeps the order it is given.
        std::sort(events.begin(), events.end(), [](const EventSpec& a, const EventSpec& b) { return a.time < b.time; });
        AnimationClip& clip = MakeClip(c.what, 1.0f, c.wrapMode, events);
        Play(clip, c.from);
        // Marks appear only where there are several steps to tell apart, which is why the
        // single-step traces have none.
        const bool marked = c.steps.size() > 1;
        int n = 0;
        for (double d : c.steps)
        {
            const std::string mark = "#" + std::to_string(++n);
            Step(d, marked ? mark.c_str() : nullptr);
        }
        EXPECT_EQ(c.trace, TakeTrace());
        // The host is shared by the cases, so the clip is taken off before the next one plays.
        AnimationOf(m_Host)->RemoveClip(clip);
    }
}

TEST_F(AnimationEventTest, HandlersTakeNoArgumentOrOneOfTheAcceptedTypes)
{
    // A second receiver, labelled B.
    MonoBehaviour* second = AddTestScript(*m_Host, "AnimationEventReceiver");
    // The label is written straight into the managed field so that the trace tells the two
    // receivers apart. Mono takes the object pointer itself as the value of a reference field.
    mono_field_set_value(second->GetInstance(), mono_class_get_field_from_name(second->GetClass(), "label"),
                         CreateScriptingString("B"));

    // One step of 1.5 crosses all of these. The handlers up to HitObject are called, the next four
    // are refused with an error, and Missing leaves neither a call nor an error.
    AnimationClip& clip = MakeClip("Shapes", 2.0f, 1,
                                   { { 0.1f, "Hit" }, { 0.2f, "HitInt", "", 7 }, { 0.3f, "HitFloat", "", 0, 2.5f },
                                     { 0.4f, "HitString", "go" }, { 0.5f, "HitEnum", "", 4 }, { 0.6f, "HitObject" },
                                     { 0.7f, "HitBool" }, { 0.8f, "HitDouble" }, { 0.9f, "HitGeneral" }, { 1.0f, "HitTwo" },
                                     { 1.1f, "Missing" } });
    // Index 5 is HitObject. EventSpec has no object reference, so it is set on the finished clip.
    clip.GetEvents()[5].objectReferenceParameter = PPtr<Object>(m_Host);
    Play(clip);
    LogCapture log;
    Step(1.5);
    EXPECT_EQ("A.Hit|B.Hit|A.HitInt:7|B.HitInt:7|A.HitFloat:2.5|B.HitFloat:2.5|A.HitString:go|B.HitString:go|"
              "A.HitEnum:High|B.HitEnum:High|A.HitObject:Host|B.HitObject:Host",
              TakeTrace());
    const std::vector<CapturedLogEntry> entries = log.Entries();
    std::vector<std::string> refused;
    for (const CapturedLogEntry& entry : entries)
    {
        EXPECT_EQ("Runtime/Animation/AnimationEvent", entry.file);
        EXPECT_EQ(117, entry.line);
        EXPECT_EQ(kLogModeError, entry.mode);
        // Keeps the first line of the message and adds the receiver, recognised by instance ID.
        // Each captured entry lands in this list, so an unexpected one fails the comparison below.
        refused.push_back(entry.message.substr(0, entry.message.find('\n')) + "@" +
                          (entry.instanceID == m_Receiver->GetInstanceID() ? "A" : "B"));
    }
    EXPECT_EQ((std::vector<std::string>{
                  "Failed to call AnimationEvent HitBool of class AnimationEventReceiver.@A",
                  "Failed to call AnimationEvent HitBool of class AnimationEventReceiver.@B",
                  "Failed to call AnimationEvent HitDouble of class AnimationEventReceiver.@A",
                  "Failed to call AnimationEvent HitDouble of class AnimationEventReceiver.@B",
                  "Failed to call AnimationEvent HitGeneral of class AnimationEventReceiver.@A",
                  "Failed to call AnimationEvent HitGeneral of class AnimationEventReceiver.@B",
                  "Failed to call AnimationEvent HitTwo of class AnimationEventReceiver.@A",
                  "Failed to call AnimationEvent HitTwo of class AnimationEventReceiver.@B",
              }),
              refused);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ("Failed to call AnimationEvent HitBool of class AnimationEventReceiver.\nThe function must have either 0 "
              "or 1 parameters and the parameter can only be: string, float, int, enum, Object and AnimationEvent.",
              entries[0].message);
}

TEST_F(AnimationEventTest, AThrowingHandlerIsLoggedAndTheNextBehaviourStillCalled)
{
    MonoBehaviour* second = AddTestScript(*m_Host, "AnimationEventReceiver");
    mono_field_set_value(second->GetInstance(), mono_class_get_field_from_name(second->GetClass(), "label"),
                         CreateScriptingString("B"));
    Play(MakeClip("Throwing", 1.0f, 1, { { 0.5f, "Throws" }, { 0.6f, "Hit" } }));
    LogCapture log;
    Step(1.0);
    // Both behaviours hear one event before the next event fires, and an exception stops neither
    // the second behaviour nor the later event.
    EXPECT_EQ("A.Throws|B.Throws|A.Hit|B.Hit", TakeTrace());
    EXPECT_EQ(2u, log.CountContaining("the handler failed"));
}

TEST_F(AnimationEventTest, AHandlerReturningAnEnumeratorRunsAsACoroutine)
{
    Play(MakeClip("Coroutine", 1.0f, 1, { { 0.5f, "Runs" } }));
    // The step runs the handler only as far as its first yield; the rest waits for the frame run
    // below.
    Step(0.75);
    EXPECT_EQ("A.Runs:start", TakeTrace());
    RunFrame();
    EXPECT_EQ("#1|A.Runs:resumed|eof", TakeTrace());
}

TEST_F(AnimationEventTest, AnInactiveGameObjectHearsNothingAndADisabledBehaviourIsStillCalled)
{
    AnimationClip& clip = MakeClip("Activity", 10.0f, 2, { { 0.5f, "Hit" }, { 1.5f, "Hit" } });
    AnimationState& state = Play(clip);
    m_Receiver->SetEnabled(false);
    // Goes from 0 to 1.0, so only the event at 0.5 is crossed, and the disabled receiver still
    // hears it.
    Step(1.0);
    EXPECT_EQ("A.Hit", TakeTrace());
    m_Receiver->SetEnabled(true);
    // A copy of the event is fired directly, without a step, so that the return value can be
    // checked. The receiver is enabled again by then, which leaves the host's activity as the only
    // difference between the two calls.
    AnimationEvent event = clip.GetEvents()[0];
    m_Host->Deactivate(0);
    EXPECT_FALSE(FireAnimationEvent(event, state, *AnimationOf(m_Host)));
    EXPECT_EQ("", TakeTrace());
    m_Host->Activate();
    EXPECT_TRUE(FireAnimationEvent(event, state, *AnimationOf(m_Host)));
    EXPECT_EQ("A.Hit", TakeTrace());
}

TEST_F(AnimationEventTest, AHandlerThatSetsTheTimeEndsTheStepsFiringAndTheNextStepFindsItsPlace)
{
    AnimationState& state =
        Play(MakeClip("SetTime", 1.0f, 2, { { 0.3f, "Signal", "settime" }, { 0.6f, "Hit" }, { 0.9f, "HitInt", "", 9 } }));
    bool done = false;
    gOnSignal = [&](const std::string& what) {
        if (what == "settime" && !done)
        {
            done = true;
            state.SetTime(0.5f);
        }
    };
    // Without the handler this step would end at 0.7 and also fire Hit at 0.6. The time set at 0.3
    // ends the firing and stands at 0.5; the next steps go to 0.7, past Hit, and to 0.9, onto
    // HitInt.
    Step(0.7, "#1");
    EXPECT_EQ(0.5f, state.GetWrappedTime());
    Step(0.2, "#2");
    Step(0.2, "#3");
    EXPECT_EQ("#1|A.Signal:settime|#2|A.Hit|#3|A.HitInt:9", TakeTrace());
}

TEST_F(AnimationEventTest, AHandlerThatTurnsTheSpeedRoundGoesBackFromItsEvent)
{
    AnimationState& state =
        Play(MakeClip("Reverse", 1.0f, 2, { { 0.2f, "Hit" }, { 0.5f, "Signal", "reverse" }, { 0.8f, "HitInt", "", 8 } }));
    bool done = false;
    gOnSignal = [&](const std::string& what) {
        if (what == "reverse" && !done)
        {
            done = true;
            state.SetSpeed(-1.0f);
        }
    };
    // The step stops at 0.5, where the speed changed, and drops the rest of its way, so 0.8 is
    // never met. Going back, the second step reaches 0.3 without firing the signal event again,
    // and the third reaches 0.1 and crosses Hit at 0.2.
    Step(0.9, "#1");
    EXPECT_EQ(0.5f, state.GetWrappedTime());
    EXPECT_NEAR(0.5, state.GetTime(), 1e-6);
    Step(0.2, "#2");
    Step(0.2, "#3");
    EXPECT_NEAR(0.1f, state.GetWrappedTime(), 1e-5);
    EXPECT_EQ("#1|A.Hit|A.Signal:reverse|#2|#3|A.Hit", TakeTrace());
}

TEST_F(AnimationEventTest, AHandlerThatStopsTheSpeedParksAtItsEventAndGoesOnFromThere)
{
    AnimationState& state =
        Play(MakeClip("Park", 1.0f, 2, { { 0.2f, "Hit" }, { 0.5f, "Signal", "park" }, { 0.8f, "HitInt", "", 8 } }));
    gOnSignal = [&](const std::string& what) {
        if (what == "park")
            state.SetSpeed(0.0f);
    };
    Step(0.9, "#1");
    // The cursor holds the parked value while the state stands on an event that has already fired.
    EXPECT_EQ(AnimationState::kEventIndexParked, state.GetEventCursor());
    EXPECT_EQ(0.5f, state.GetWrappedTime());
    // With speed 0 a whole second moves nothing and does not repeat the signal.
    Step(1.0, "#2");
    gOnSignal = nullptr;
    state.SetSpeed(1.0f);
    // Goes on from 0.5 to 0.9, so HitInt at 0.8 fires and the parked event does not fire a second
    // time.
    Step(0.4, "#3");
    EXPECT_EQ("#1|A.Hit|A.Signal:park|#2|#3|A.HitInt:8", TakeTrace());
}

// Each handler changes what the step is walking; the component's memory
// faults when read after it is freed.
TEST_F(AnimationEventTest, HandlersMayDestroyOrStripTheirComponentDuringItsStep)
{
    struct Case
    {
        const char* what;
        std::function<void(Animation&, AnimationClip&)> action;
        const char* trace;
    };
    // The handler runs at 0.4 in a step to 0.45, and the second step to 0.55 would cross Hit at
    // 0.5. Hit stays silent once the component, clip, state or events are gone. It still fires
    // after disabling, because Step calls UpdateAnimation directly.
    const Case cases[] = {
        { "destroying the component", [](Animation& a, AnimationClip&) { DestroyObjectImmediateChecked(&a); },
          "#1|A.Signal:act|#2" },
        { "removing the clip", [](Animation& a, AnimationClip& c) { a.RemoveClip(c); }, "#1|A.Signal:act|#2" },
        { "stopping every state", [](Animation& a, AnimationClip&) { a.Stop(); }, "#1|A.Signal:act|#2" },
        { "disabling the component", [](Animation& a, AnimationClip&) { a.SetEnabled(false); },
          "#1|A.Signal:act|#2|A.Hit" },
        { "adding events to the clip", [](Animation&, AnimationClip& c) {
              AnimationEvent more;
              more.time = 0.42f;
              more.functionName = "HitInt";
              more.intParameter = 4;
              // Fifty events make the list grow while the step is walking it. They lie at 0.42,
              // inside the current step, yet the expected trace has none of them.
              for (int i = 0; i < 50; ++i)
                  c.AddEvent(more);
          },
          "#1|A.Signal:act|#2|A.Hit" },
        { "clearing the clip's events", [](Animation&, AnimationClip& c) {
              // The list is emptied through its getter, so the change has to be announced by hand.
              c.GetEvents().clear();
              c.NotifyModified();
          },
          "#1|A.Signal:act|#2" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // An earlier case may have destroyed or altered the component, so each one gets a new host
        // and receiver.
        DestroyTestGameObject(m_Host);
        m_Host = NewHost("Host");
        m_Receiver = AddTestScript(*m_Host, "AnimationEventReceiver");
        AnimationClip& clip = MakeClip(c.what, 1.0f, 2, { { 0.4f, "Signal", "act" }, { 0.5f, "Hit" } });
        Play(clip);
        Animation* animation = AnimationOf(m_Host);
        bool done = false;
        // The flag limits the action to one run, so the component pointer is not used again after
        // the case that destroys it.
        gOnSignal = [&](const std::string& what) {
            if (what == "act" && !done)
            {
                done = true;
                c.action(*animation, clip);
            }
        };
        TakeTrace();
        Step(0.45, "#1");
        Step(0.1, "#2");
        EXPECT_EQ(c.trace, TakeTrace());
        // The action refers to locals of this iteration and must not outlive them.
        gOnSignal = nullptr;
    }
}

// A state shown to scripts keeps one managed object through its first word;
// when the state goes, that object no longer points at it and the handle
// is freed, so a script that kept it sees a dead state.
TEST_F(AnimationEventTest, ADestroyedStateLetsGoOfItsManagedObject)
{
    // The curve's class is borrowed here; the test needs a managed class whose first field can
    // hold the state's pointer.
    MonoClass* klass = GetMonoManager().GetCommonClasses().animationCurve;
    ASSERT_NE(nullptr, klass);
    // Other handles may already exist, so the later counts are compared with this one.
    const int handles = GetScriptingGCHandleCount();
    AnimationState* state = new AnimationState();
    MonoObject* shown = GetOrCreateTrackedScriptingObject(state, klass);
    ASSERT_NE(nullptr, shown);
    EXPECT_EQ(static_cast<void*>(state), ScriptingObjectFirstField(shown));
    // Asking again returns the same object and, as the count below shows, takes no second handle.
    EXPECT_EQ(shown, GetOrCreateTrackedScriptingObject(state, klass));
    EXPECT_EQ(handles + 1, GetScriptingGCHandleCount());
    // Keeps the managed object alive after the state is deleted, so its first field can still be
    // read.
    const uint32_t keep = NewScriptingGCHandle(shown, true);
    delete state;
    EXPECT_EQ(nullptr, ScriptingObjectFirstField(shown));
    // The state's own handle is gone and the one in keep remains, which makes one above the start.
    EXPECT_EQ(handles + 1, GetScriptingGCHandleCount());
    FreeScriptingGCHandle(keep);
    EXPECT_EQ(handles, GetScriptingGCHandleCount());
}

// The binding writes the behaviour's field through its address in the
// managed instance, which the collector never moves.
TEST_F(AnimationEventTest, ACSharpFloatFieldFollowsItsCurveAcrossCollections)
{
    const size_t cachedTrees = GetAnimationBinder().GetCachedTypeTreeCount();
    AnimationState& state = Play(MakeClip("Driven", 4.0f, 2, {}));
    ASSERT_NE(nullptr, &state);
    Step(1.5);
    // A script's fields depend on its script: its tree is never kept.
    EXPECT_EQ(cachedTrees, GetAnimationBinder().GetCachedTypeTreeCount());
    CallScript(*m_Receiver, "ReportDriven");
    EXPECT_EQ("driven:1.5", TakeTrace());
    // Garbage and collections between two writes would show a field address that had gone stale:
    // the next step must still reach the same field and bring it to 2.5.
    for (int i = 0; i < 3; ++i)
    {
        CallScript(*m_Receiver, "MakeGarbage");
        CollectGarbageAndRunReleases();
    }
    Step(1.0);
    CallScript(*m_Receiver, "ReportDriven");
    EXPECT_EQ("driven:2.5", TakeTrace());
    // The clip's single float curve gives exactly one binding, of the float kind.
    ASSERT_EQ(1u, AnimationOf(m_Host)->GetBindings().size());
    EXPECT_EQ(kBindFloat, BindingKindOf(AnimationOf(m_Host)->GetBindings()[0].kindWord));
}
} // namespace

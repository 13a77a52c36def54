/*
 * Sends messages to game objects and reads from the trace which scripts received them, in what
 * order and with which argument. Engine messages go out by identifier with a MessageData. Script
 * messages go by method name with a boxed argument, to one object, up to its ancestors or down to
 * its descendants, and return whether a receiver was found. The log is captured where a failed
 * call must be reported, or where a successful one must stay silent.
 */
#include <gtest/gtest.h>
#include <cstring>

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The initialiser makes the call before gtest runs the first test.
const bool gEnvironment = AddMonoTestEnvironment();

class MessageTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetScriptTime(); }
    void TearDown() override
    {
        // Taken by reference, so that the helper gets the slot in the vector and not a copy of the
        // pointer.
        for (GameObject*& go : m_Objects)
            DestroyTestGameObject(go);
        TakeTrace();
    }
    GameObject* NewObject(const char* name)
    {
        m_Objects.push_back(NewActiveGameObject(name));
        return m_Objects.back();
    }
    // Every object made by NewObject, kept so that TearDown can destroy it; the tests don't
    // destroy them.
    std::vector<GameObject*> m_Objects;
};

TEST_F(MessageTest, EngineMessagesReachScriptsWithTheirArgumentAndOptions)
{
    GameObject* go = NewObject("Board");
    MonoBehaviour* behaviour = AddTestScript(*go, "GoodMessages");
    MessageData data;
    data.SetBool(true);
    go->SendMessageToComponents(kOnApplicationPause, data);
    // One MessageData serves all the messages; each Set call puts the next argument in place of
    // the last.
    data.SetInt(3);
    go->SendMessageToComponents(kOnLevelWasLoaded, data);
    go->SendMessageToComponents(kOnApplicationQuit);
    // A Transform is sent under the class ID of a collider, so the board needs no physics
    // component. What the script traces is the name of the game object.
    data.SetObject(go->QueryComponent<Transform>(), ClassID(Collider));
    go->SendMessageToComponents(kOnTriggerEnter, data);
    go->SendMessageToComponents(kOnWillRenderObject);
    EXPECT_EQ("Pause:True|Level:3|Quit|Trigger:Board|WillRender", TakeTrace());

    // A disabled script still gets messages of option 1, not those of option 4.
    behaviour->SetEnabled(false);
    // data still holds the trigger argument set above.
    go->SendMessageToComponents(kOnTriggerEnter, data);
    go->SendMessageToComponents(kOnWillRenderObject);
    EXPECT_EQ("Trigger:Board", TakeTrace());
}

TEST_F(MessageTest, SendMessageCallsEveryScriptWithTheMethodInComponentOrder)
{
    GameObject* go = NewObject("Target");
    AddTestScript(*go, "Receiver");
    AddTestScript(*go, "SecondReceiver");
    AddTestScript(*go, "Counter");
    // Counter has no Ping and is passed over without a report. The result is true because at least
    // one script was called, and false below, where no script has the method.
    EXPECT_TRUE(SendScriptMessage(*go, "Ping", nullptr));
    EXPECT_EQ("R.Ping|S.Ping", TakeTrace());
    EXPECT_FALSE(SendScriptMessage(*go, "NoSuchMethod", nullptr));

    go->Deactivate(0);
    // Both receivers are still attached, but scripts on an inactive game object aren't called and
    // don't count as found.
    EXPECT_FALSE(SendScriptMessage(*go, "Ping", nullptr));
    EXPECT_EQ("", TakeTrace());
}

TEST_F(MessageTest, ArgumentsAreConvertedToTheParameter)
{
    GameObject* go = NewObject("Target");
    AddTestScript(*go, "Receiver");
    struct Case
    {
        const char* method;
        MonoObject* argument;
        const char* trace;
    };
    // Numbers going to an int lose their fraction towards zero: 2.9 gives 2 and -2.9 gives -2,
    // where rounding down would give -3.
    const Case cases[] = {
        { "PingInt", BoxInt(7), "R.PingInt:7" },
        { "PingInt", BoxDouble(2.9), "R.PingInt:2" },
        { "PingInt", BoxDouble(-2.9), "R.PingInt:-2" },
        { "PingInt", BoxFloat(4.5f), "R.PingInt:4" },
        { "PingFloat", BoxInt(3), "R.PingFloat:3" },
        { "PingFloat", BoxDouble(0.5), "R.PingFloat:0.5" },
        { "PingDouble", BoxFloat(0.25f), "R.PingDouble:0.25" },
        { "PingString", BoxString("text"), "R.PingString:text" },
        // Nothing fits directly: the managed binder widens it.
        { "PingLong", BoxInt(5), "R.PingLong:5" },
        // A method without parameters ignores the argument.
        { "Ping", BoxInt(1), "R.Ping" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        LogCapture log;
        EXPECT_TRUE(SendScriptMessage(*go, c.method, c.argument));
        EXPECT_EQ(c.trace, TakeTrace());
        // A conversion must not leave a message behind. If one does, its text is shown; the count
        // is tested first because an empty list has no entry 0.
        EXPECT_EQ(0u, log.Count()) << (log.Count() ? log.Entries()[0].message : "");
    }
}

TEST_F(MessageTest, AMissingOrSurplusArgumentIsReportedAndCallsNothing)
{
    GameObject* go = NewObject("Target");
    MonoBehaviour* receiver = AddTestScript(*go, "Receiver");
    struct Case
    {
        const char* method;
        MonoObject* argument;
        const char* message;
    };
    // PingInt gets nothing where it needs one argument, and PingTwo gets one where it needs two. A
    // message can carry one argument at most.
    const Case cases[] = {
        { "PingInt", nullptr,
          "Failed to call function PingInt of class Receiver\nCalling function PingInt with no parameters but the function requires 1." },
        { "PingTwo", BoxInt(1),
          "Failed to call function PingTwo of class Receiver\nCalling function PingTwo with 1 parameter but the function requires 2." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        LogCapture log;
        // Still true: the method was found, even though the call was refused. That nothing ran is
        // shown by the empty trace below.
        EXPECT_TRUE(SendScriptMessage(*go, c.method, c.argument));
        std::vector<CapturedLogEntry> entries = log.Entries();
        ASSERT_EQ(1u, entries.size());
        EXPECT_EQ(c.message, entries[0].message);
        EXPECT_EQ(kLogModeError, entries[0].mode);
        EXPECT_EQ(receiver->GetInstanceID(), entries[0].instanceID);
        EXPECT_EQ("", TakeTrace());
    }
}

TEST_F(MessageTest, UpwardsReachesAncestorsAndBroadcastReachesDescendantsDepthFirst)
{
    GameObject* root = NewObject("Root");
    GameObject* child = NewObject("Child");
    GameObject* grandChild = NewObject("GrandChild");
    GameObject* sibling = NewObject("Sibling");
    // Root has the children Child and Sibling, in that order, and GrandChild lies under Child.
    // Depth first therefore means GrandChild before Sibling.
    child->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>());
    grandChild->QueryComponent<Transform>()->SetParent(child->QueryComponent<Transform>());
    sibling->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>());
    for (GameObject* go : { root, child, grandChild, sibling })
    {
        MonoBehaviour* receiver = AddTestScript(*go, "Receiver");
        void* args[] = { CreateScriptingString(go->GetName()) };
        // For a field of reference type, mono_field_set_value takes the object pointer itself, not
        // the address of a variable holding it. The label then stands in front of ".Ping", which
        // tells the four receivers apart in the trace.
        mono_field_set_value(receiver->GetInstance(), mono_class_get_field_from_name(receiver->GetClass(), "label"), args[0]);
    }

    EXPECT_TRUE(SendScriptMessageUpwards(*grandChild, "Ping", nullptr));
    EXPECT_EQ("GrandChild.Ping|Child.Ping|Root.Ping", TakeTrace());
    EXPECT_TRUE(BroadcastScriptMessage(*root, "Ping", nullptr));
    EXPECT_EQ("Root.Ping|Child.Ping|GrandChild.Ping|Sibling.Ping", TakeTrace());

    // An inactive game object in the chain is skipped, the rest still hear it.
    child->Deactivate(0);
    EXPECT_TRUE(BroadcastScriptMessage(*root, "Ping", nullptr));
    EXPECT_EQ("Root.Ping|GrandChild.Ping|Sibling.Ping", TakeTrace());
}

// A receiver that destroys a later receiver while it is called: the later
// one is found gone and skipped.
GameObject* gVictimObject = nullptr;
// Global because the log observer is a plain function. Null means there is nothing to destroy, or
// that it has been done.
MonoBehaviour* gVictim = nullptr;

// Runs inside the logging call of a script that is handling Ping, so the victim goes while the
// message is still being delivered.
void DestroyVictimOnLog(void*, const LogEntryInfo& entry)
{
    if (gVictim == nullptr || strcmp(entry.message, "change the scene") != 0)
        return;
    // Taken off the game object before it is destroyed, or the component list would keep a pointer
    // to a dead object.
    gVictimObject->RemoveComponentAtIndex(gVictimObject->GetComponentIndex(gVictim));
    DestroySingleObject(gVictim);
    // Keeps a repeated log line from destroying it twice, and tells the test that the observer did
    // its work.
    gVictim = nullptr;
}

TEST_F(MessageTest, ReceiversDestroyedDuringTheMessageAreSkipped)
{
    GameObject* go = NewObject("Target");
    AddTestScript(*go, "RemovesOthers");
    gVictim = AddTestScript(*go, "Receiver");
    gVictimObject = go;
    // Stands after the victim, so its Ping shows that delivery goes on past the gap.
    AddTestScript(*go, "SecondReceiver");
    const LogObserver observer = { &DestroyVictimOnLog, nullptr };
    LogCapture quiet;
    const LogObserver* previous = SetLogObserverForTests(&observer);
    EXPECT_TRUE(SendScriptMessage(*go, "Ping", nullptr));
    // The observer is a local variable, so its address must not stay installed once the test
    // returns.
    SetLogObserverForTests(previous);
    EXPECT_EQ(nullptr, gVictim);
    EXPECT_EQ("Remover.Ping|S.Ping", TakeTrace());
}
}

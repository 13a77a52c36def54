/*
 * Queues messages addressed to game objects by name, delivers them as a frame would, and compares
 * what the scripts wrote to a shared trace and what went to the console. Helper functions build
 * tagged arguments, and the fixture empties the global queue around each test and destroys the
 * objects it handed out. Other tests convert arguments to Mono objects directly, down to the
 * nesting limit. The last test uses the same trace to follow pausing and resuming, including the
 * saving of preferences. TakeTrace empties the trace as it returns it, so the order of the checks
 * matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "Platform/Foundation/UserDefaults.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/QueuedScriptMessages.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SimulatedDeviceTestSupport.h"

namespace
{
// The constant exists for its initializer, which runs during static initialization and so adds the
// Mono environment before the tests start.
const bool gEnvironment = AddMonoTestEnvironment();

ScriptMessageArgument IntArgument(int value)
{
    ScriptMessageArgument argument;
    argument.type = kScriptMessageArgumentInt;
    argument.intValue = value;
    return argument;
}

ScriptMessageArgument StringArgument(const char* text)
{
    ScriptMessageArgument argument;
    argument.type = kScriptMessageArgumentString;
    argument.stringValue = text;
    return argument;
}

// The count and the elements are separate fields of the record. This helper makes them agree;
// ArgumentsBecomeManagedValues changes the count afterwards to see what a mismatch does.
ScriptMessageArgument ArrayArgument(const std::vector<ScriptMessageArgument>& elements)
{
    ScriptMessageArgument argument;
    argument.type = kScriptMessageArgumentArray;
    argument.elementCount = (int)elements.size();
    argument.elements = elements;
    return argument;
}

// An array nesting `depth` levels down to an int at the bottom.
ScriptMessageArgument Nested(int depth)
{
    // Depth counts the int itself: Nested(1) is the bare 7, Nested(3) is an array holding an array
    // holding 7. The depth must be at least 1, since the recursion ends at exactly 1.
    return depth == 1 ? IntArgument(7) : ArrayArgument({ Nested(depth - 1) });
}

// What the conversion made of the bottom of Nested(depth): the int, or null.
MonoObject* Bottom(MonoObject* value, int depth)
{
    // Takes one array off per step, so Nested(depth) needs depth - 1 steps. The null test ends the
    // walk early where the conversion cut off a whole array and not just the int.
    for (int level = 1; level < depth && value != nullptr; ++level)
    {
        MonoArray* array = (MonoArray*)value;
        EXPECT_EQ(1u, (unsigned)mono_array_length(array));
        value = mono_array_get(array, MonoObject*, 0);
    }
    return value;
}

class QueuedScriptMessageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetScriptTime();
        // The queue is global and outlives a test, so messages another test left behind would
        // otherwise be delivered here.
        GetScriptMessageQueue().messages.clear();
    }
    void TearDown() override
    {
        for (GameObject*& go : m_Objects)
            DestroyTestGameObject(go);
        GetScriptMessageQueue().messages.clear();
        // The result is dropped on purpose: taking the trace empties it, so lines written while
        // the objects went away do not reach the next test.
        TakeTrace();
    }
    GameObject* NewObject(const char* name)
    {
        // The fixture keeps the pointer and destroys the object in TearDown; tests must not
        // destroy it themselves.
        m_Objects.push_back(NewActiveGameObject(name));
        return m_Objects.back();
    }
    static void Queue(const char* object, const char* method, const ScriptMessageArgument& argument = {})
    {
        QueueScriptMessage(GetScriptMessageQueue(), object, method, argument);
    }
    std::vector<GameObject*> m_Objects;
};

TEST_F(QueuedScriptMessageTest, MessagesAreDeliveredInOrderAndTheMissingOnesReported)
{
    GameObject* target = NewObject("Target");
    AddTestScript(*target, "Receiver");
    GameObject* hidden = NewObject("Hidden");
    AddTestScript(*hidden, "Receiver");
    // The object does have a receiver, so being inactive is what makes its message fail.
    hidden->Deactivate(0);

    ScriptMessageArgument half;
    half.type = kScriptMessageArgumentFloat;
    half.floatValue = 0.5f;
    // Three undeliverable messages sit between four good ones, which shows that a failure neither
    // stops the queue nor changes the order of the rest.
    Queue("Target", "PingInt", IntArgument(3));
    Queue("Nobody", "Ping");
    Queue("Target", "PingString", StringArgument("hello"));
    Queue("Hidden", "Ping");
    Queue("Target", "NoSuchMethod");
    Queue("Target", "PingFloat", half);
    Queue("Target", "PingInt", IntArgument(4));

    LogCapture log;
    DeliverQueuedScriptMessages(GetScriptMessageQueue());
    EXPECT_EQ("R.PingInt:3|R.PingString:hello|R.PingFloat:0.5|R.PingInt:4", TakeTrace());
    // Only active game objects are searched.
    EXPECT_EQ("SendMessage: object Nobody not found!\n"
              "SendMessage: object Hidden not found!\n"
              "SendMessage: object Target does not have receiver for function NoSuchMethod!\n",
              log.ConsoleText());
    EXPECT_TRUE(GetScriptMessageQueue().messages.empty());

    // Delivered once: the next frame has nothing to do.
    DeliverQueuedScriptMessages(GetScriptMessageQueue());
    EXPECT_EQ("", TakeTrace());
}

TEST_F(QueuedScriptMessageTest, APathFindsAChildOfAnActiveRoot)
{
    GameObject* child = NewObject("Child");
    AddTestScript(*child, "Receiver");
    GameObject* root = NewObject("Root");
    // With a parent, Child is no longer a root. "Root/Child" walks down to it, while "/Child" asks
    // for a root of that name and finds none.
    child->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>());
    Queue("Root/Child", "Ping");
    Queue("/Child", "Ping");
    LogCapture log;
    DeliverQueuedScriptMessages(GetScriptMessageQueue());
    EXPECT_EQ("R.Ping", TakeTrace());
    EXPECT_EQ("SendMessage: object /Child not found!\n", log.ConsoleText());
}

TEST_F(QueuedScriptMessageTest, ArgumentsBecomeManagedValues)
{
    MonoObject* number = ConvertMessageArgument(IntArgument(-12));
    ASSERT_NE(nullptr, number);
    // Numbers arrive boxed, so the class is checked before the unboxed memory is read as an int.
    EXPECT_EQ(mono_get_int32_class(), mono_object_get_class(number));
    EXPECT_EQ(-12, *(int*)mono_object_unbox(number));

    ScriptMessageArgument real;
    real.type = kScriptMessageArgumentFloat;
    real.floatValue = 2.25f;
    MonoObject* single = ConvertMessageArgument(real);
    ASSERT_NE(nullptr, single);
    EXPECT_EQ(mono_get_single_class(), mono_object_get_class(single));
    EXPECT_EQ(2.25f, *(float*)mono_object_unbox(single));

    EXPECT_EQ("text", ScriptingStringToStdString((MonoString*)ConvertMessageArgument(StringArgument("text"))));
    // The type says string but no text was ever set; the result must still read back as empty
    // text.
    ScriptMessageArgument noBuffer;
    noBuffer.type = kScriptMessageArgumentString;
    EXPECT_EQ("", ScriptingStringToStdString((MonoString*)ConvertMessageArgument(noBuffer)));

    for (int unknownType : { 0, 1, 6, -3 })
    {
        ScriptMessageArgument unknown;
        unknown.type = unknownType;
        // The record carries a usable int, so a null result shows that the type alone decides.
        unknown.intValue = 5;
        EXPECT_EQ(nullptr, ConvertMessageArgument(unknown)) << unknownType;
    }

    // An object array; elements the count names but the record lacks are null.
    ScriptMessageArgument array = ArrayArgument({ IntArgument(1), StringArgument("two") });
    // Two elements, but a count of 3: the managed array gets length 3 and its last slot stays
    // null.
    array.elementCount = 3;
    MonoArray* converted = (MonoArray*)ConvertMessageArgument(array);
    ASSERT_NE(nullptr, converted);
    EXPECT_EQ(mono_array_class_get(mono_get_object_class(), 1), mono_object_get_class((MonoObject*)converted));
    ASSERT_EQ(3u, (unsigned)mono_array_length(converted));
    EXPECT_EQ(1, *(int*)mono_object_unbox(mono_array_get(converted, MonoObject*, 0)));
    EXPECT_EQ("two", ScriptingStringToStdString((MonoString*)mono_array_get(converted, MonoObject*, 1)));
    EXPECT_EQ(nullptr, mono_array_get(converted, MonoObject*, 2));

    ScriptMessageArgument negative = ArrayArgument({});
    // A negative count must give an array of length 0, not a null and not a huge length.
    negative.elementCount = -4;
    MonoArray* empty = (MonoArray*)ConvertMessageArgument(negative);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0u, (unsigned)mono_array_length(empty));
}

TEST_F(QueuedScriptMessageTest, ValuesBelowDepthTenArriveAsNull)
{
    struct Case
    {
        int depth;
        bool arrives;
    };
    // At depth 10 the int is the tenth value and still arrives. At 11 the int itself becomes null;
    // at 12 the array around it does, and Bottom stops there.
    for (const Case& c : { Case{ 1, true }, Case{ 10, true }, Case{ 11, false }, Case{ 12, false } })
    {
        MonoObject* bottom = Bottom(ConvertMessageArgument(Nested(c.depth)), c.depth);
        EXPECT_EQ(c.arrives, bottom != nullptr) << c.depth;
        if (bottom != nullptr)
        {
            EXPECT_EQ(7, *(int*)mono_object_unbox(bottom));
        }
    }
    // The counter went back down: a shallow value converts again.
    EXPECT_NE(nullptr, ConvertMessageArgument(IntArgument(1)));
}

// Log observer that queues a further message when one exact text is logged. Because it runs inside
// the log call, the message is added while delivery is still under way.
void QueueOnLog(void*, const LogEntryInfo& entry)
{
    if (std::strcmp(entry.message, "change the scene") == 0)
        QueueScriptMessage(GetScriptMessageQueue(), "Target", "PingInt", IntArgument(9));
}

TEST_F(QueuedScriptMessageTest, AMessageQueuedDuringDeliveryWaitsForTheNextFrame)
{
    GameObject* target = NewObject("Target");
    // The order of adding matters: the one Ping reaches both scripts, and the expected trace has
    // the remover before the receiver.
    AddTestScript(*target, "RemovesOthers");
    AddTestScript(*target, "Receiver");
    Queue("Target", "Ping");
    LogCapture quiet;
    const LogObserver observer = { &QueueOnLog, nullptr };
    // The observer is a local variable, so the previous one has to be put back before this test
    // returns.
    const LogObserver* previous = SetLogObserverForTests(&observer);
    DeliverQueuedScriptMessages(GetScriptMessageQueue());
    SetLogObserverForTests(previous);
    EXPECT_EQ("Remover.Ping|R.Ping", TakeTrace());
    // Still waiting after the first delivery: a pass handles what was queued when it began, so a
    // script that keeps queueing cannot hold up the frame.
    ASSERT_EQ(1u, GetScriptMessageQueue().messages.size());
    DeliverQueuedScriptMessages(GetScriptMessageQueue());
    EXPECT_EQ("R.PingInt:9", TakeTrace());
}

TEST_F(QueuedScriptMessageTest, ProducersOnOtherThreadsKeepTheirOrder)
{
    GameObject* target = NewObject("Target");
    AddTestScript(*target, "Receiver");
    std::thread producer([] {
        for (int i = 0; i < 50; ++i)
            QueueScriptMessage(GetScriptMessageQueue(), "Target", "PingInt", IntArgument(i));
    });
    // Joining first means that all 50 messages are queued before delivery starts; the test is
    // about their order, not about queueing during delivery.
    producer.join();
    DeliverQueuedScriptMessages(GetScriptMessageQueue());
    std::string expected;
    // Builds "R.PingInt:0|R.PingInt:1|..." with the separator before all entries but the first.
    for (int i = 0; i < 50; ++i)
        expected += (i ? "|R.PingInt:" : "R.PingInt:") + std::to_string(i);
    EXPECT_EQ(expected, TakeTrace());
}

// Losing focus tells the scripts and saves the preferences; regaining it tells them again.
TEST_F(QueuedScriptMessageTest, ResigningAndBecomingActivePauseAndResumeTheScripts)
{
    ScopedDeviceHome home;
    // Stays null when build settings already exist; the end of the test then leaves the existing
    // ones alone.
    BuildSettings* ownSettings = nullptr;
    if (GetBuildSettingsPtr() == nullptr)
    {
        ownSettings = Object::Produce<BuildSettings>();
        SetManagerInContext(ManagerContext::kBuildSettings, ownSettings);
    }
    ResetPlayerStateForTests();
    GameObject* go = NewObject("Board");
    AddTestScript(*go, "GoodMessages");
    const std::string store = UserDefaults::Standard().GetStorePath();
    // Set but not saved here, so the file found further down must come from the pause.
    PlayerPrefs::SetInt("level", 4);

    SetApplicationPaused(true);
    EXPECT_EQ(kPlayerPausedFocusLost, GetPlayerPause());
    EXPECT_EQ("Pause:True", TakeTrace());
    EXPECT_TRUE(std::ifstream(store).good());
    // Starts the defaults afresh, so the 4 read next has to come from the stored file and not from
    // memory.
    ResetStandardUserDefaultsForTests();
    EXPECT_EQ(4, PlayerPrefs::GetInt("level"));

    // A quiet pause does not replace the focus loss.
    SetPlayerPause(kPlayerPausedWithoutNotice);
    EXPECT_EQ(kPlayerPausedFocusLost, GetPlayerPause());
    EXPECT_EQ("", TakeTrace());

    SetApplicationPaused(false);
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_EQ("Pause:False", TakeTrace());

    // Without notice: nothing is sent going in, the resume is told.
    SetPlayerPause(kPlayerPausedWithoutNotice);
    EXPECT_EQ("", TakeTrace());
    SetPlayerPause(kPlayerRunning);
    EXPECT_EQ("Pause:False", TakeTrace());

    if (ownSettings != nullptr)
    {
        // The slot is emptied before the object is destroyed, so the context never holds a pointer
        // to a dead manager.
        SetManagerInContext(ManagerContext::kBuildSettings, nullptr);
        DestroySingleObject(ownSettings);
    }
}
}

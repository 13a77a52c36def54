/*
 * Checks how messages get their indices, how handler tables are built from per-class
 * registrations, and how a GameObject delivers a message to its components. A MessageHandler first
 * numbers the message definitions, then takes callbacks for classes, and BuildHandlerTables
 * resolves them along the class hierarchy. The table tests use MessageHandler objects of their
 * own, while the dispatch tests go through GameObject and the callbacks registered at start-up.
 * Both record their calls in the one list behind HandledMessages(), so the fixtures clear it
 * before each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Tests/Runtime/BaseClasses/ObjectModelTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// One row of what the registry must contain. The rows are matched to the real definitions by name,
// so their order in the table doesn't matter to the tests.
struct ExpectedMessage
{
    // Position after sorting by name, or -1 for a message the handler doesn't number.
    int index;
    const char* name;
    // Bit flags. Bit 1 decides whether a generic script handler takes the message: 5 & 1 is 1 for
    // OnPreCull, so it does, while 0 for OnLayersChanged and 2 for OnDestroyedComponent leave it
    // out.
    int options;
    // 0 when the message carries nothing, otherwise a class ID or one of the MessageIdentifier
    // parameter constants; 100000 is kIntParameter, as the mismatch report further down shows.
    int parameterType;
    const char* scriptParameterName;
};

// The built-in messages with their indices (byte-wise name order); -1: the notification message.
const ExpectedMessage kExpectedMessages[] = {
    { 0, "ForceRecreateCollider", 0, 0, nullptr }, { 1, "OnApplicationFocus", 1, 100001, nullptr },
    { 2, "OnApplicationPause", 1, 100001, nullptr }, { 3, "OnApplicationQuit", 1, 0, nullptr },
    { 4, "OnBecameInvisible", 1, 0, nullptr }, { 5, "OnBecameVisible", 1, 0, nullptr },
    { 6, "OnCollisionEnter", 1, 100004, nullptr }, { 7, "OnCollisionExit", 1, 100004, nullptr },
    { 8, "OnCollisionStay", 1, 100004, nullptr }, { 9, "OnConnectedToServer", 1, 0, nullptr },
    { 10, "OnControllerColliderHit", 1, 100003, nullptr }, { 11, "OnDidAddComponent", 0, 2, nullptr },
    { 12, "OnDidModifyMesh", 0, 0, nullptr }, { 13, "OnDidModifyMeshBounds", 0, 0, nullptr },
    { 14, "OnDidModifyMeshDelete", 0, 0, nullptr }, { 15, "OnDidModifyMeshValidity", 0, 0, nullptr },
    { 16, "OnDisconnectedFromMasterServer", 1, 100000, "NetworkDisconnection" },
    { 17, "OnDisconnectedFromServer", 1, 100000, "NetworkDisconnection" },
    { 18, "OnFailedToConnect", 1, 100000, "NetworkConnectionError" },
    { 19, "OnFailedToConnectToMasterServer", 1, 100000, "NetworkConnectionError" },
    { 20, "OnJointBreak", 1, 100002, nullptr }, { 21, "OnLayersChanged", 0, 0, nullptr },
    { 22, "OnLevelWasLoaded", 1, 100000, nullptr }, { 23, "OnMasterServerEvent", 1, 100000, "MasterServerEvent" },
    { 24, "OnParticleCollision", 1, 1, nullptr }, { 25, "OnPlayerConnected", 1, 100000, "NetworkPlayer" },
    { 26, "OnPlayerDisconnected", 1, 100000, "NetworkPlayer" }, { 27, "OnPostRender", 5, 0, nullptr },
    { 28, "OnPreCull", 5, 0, nullptr }, { 29, "OnPreRender", 5, 0, nullptr },
    { 30, "OnServerInitialized", 1, 100000, "NetworkPlayer" }, { 31, "OnTerrainChanged", 1, 100000, "TerrainChangedFlags" },
    { 32, "OnTransformChanged", 0, 100000, nullptr }, { 33, "OnTriggerEnter", 1, 56, nullptr },
    { 34, "OnTriggerExit", 1, 56, nullptr }, { 35, "OnTriggerStay", 1, 56, nullptr },
    { 36, "OnWillRenderObject", 5, 0, nullptr }, { 37, "SetLightmapIndex", 1, 100000, nullptr },
    { 38, "ShiftLightmapIndex", 1, 100000, nullptr }, { -1, "OnDestroyedComponent", 2, 0, nullptr },
};

// The order in which the registered list must yield the messages. It differs from the index order:
// OnTriggerEnter comes first here but has index 33.
const char* const kDeclarationOrder[] = {
    "OnTriggerEnter", "OnTriggerExit", "OnTriggerStay", "OnCollisionEnter", "OnCollisionExit", "OnCollisionStay",
    "OnJointBreak", "OnTransformChanged", "OnParticleCollision", "OnDidModifyMeshValidity", "OnDidModifyMeshDelete",
    "OnDidModifyMeshBounds", "OnDidModifyMesh", "OnLayersChanged", "OnDestroyedComponent", "OnDidAddComponent",
    "OnBecameVisible", "OnBecameInvisible", "OnWillRenderObject", "OnPreCull", "OnPostRender", "OnPreRender",
    "OnControllerColliderHit", "ForceRecreateCollider", "ShiftLightmapIndex", "OnServerInitialized",
    "OnPlayerConnected", "OnConnectedToServer", "OnPlayerDisconnected", "OnDisconnectedFromServer",
    "OnFailedToConnect", "OnFailedToConnectToMasterServer", "OnDisconnectedFromMasterServer", "OnMasterServerEvent",
    "OnLevelWasLoaded", "OnApplicationPause", "OnApplicationFocus", "OnApplicationQuit", "OnTerrainChanged",
    "SetLightmapIndex",
};

// Null equals only null. The test for null has to come first because strcmp may not be given a
// null pointer.
bool SameText(const char* a, const char* b)
{
    return (a == nullptr || b == nullptr) ? a == b : std::strcmp(a, b) == 0;
}

// Accepts a null receiver and records it as instance ID 0, because the table tests dispatch by
// class ID without creating an object.
void Record(const char* handler, Object* receiver, int messageIndex, MessageData& data)
{
    HandledMessages().push_back({ handler, receiver ? receiver->GetInstanceID() : 0, messageIndex, data.data });
}
void BaseHandler(Object* r, int i, MessageData& d) { Record("base", r, i, d); }
void DerivedHandler(Object* r, int i, MessageData& d) { Record("derived", r, i, d); }
void GenericHandler(Object* r, int i, MessageData& d) { Record("generic", r, i, d); }
// Lets the generic handler claim whatever it is asked about, so the result depends on the message
// options alone.
bool AlwaysCanHandle(Object*, int, MessageData&) { return true; }
} // namespace

// Walks the registry in its own order and keeps the definitions whose name is in the expected
// table, so messages registered by others don't disturb the test. A built-in name defined twice
// would be kept twice and break the count of 40.
TEST(MessageIdentifiers, TheFortyBuiltInMessagesInDeclarationOrder)
{
    std::vector<const MessageIdentifier*> builtIn;
    for (const MessageIdentifier* m : MessageIdentifier::GetRegisteredMessages())
        for (const ExpectedMessage& e : kExpectedMessages)
            if (std::strcmp(m->messageName, e.name) == 0)
            {
                builtIn.push_back(m);
                EXPECT_EQ(e.options, m->options) << e.name;
                EXPECT_EQ(e.parameterType, m->parameterType) << e.name;
                EXPECT_TRUE(SameText(e.scriptParameterName, m->scriptParameterName)) << e.name;
            }
    // Has to stop the test on failure, since the loop below uses the same index for
    // kDeclarationOrder, which has 40 entries.
    ASSERT_EQ(40u, builtIn.size());
    for (size_t i = 0; i < builtIn.size(); ++i)
        EXPECT_STREQ(kDeclarationOrder[i], builtIn[i]->messageName);
}

TEST(MessageIdentifiers, IndicesFollowByteWiseNameOrder)
{
    const MessageHandler& handler = GetMessageHandler();
    // One less than the 40 definitions, because OnDestroyedComponent goes to the notification
    // manager and gets no index here.
    ASSERT_EQ(39, handler.GetMessageCount());
    for (const ExpectedMessage& e : kExpectedMessages)
    {
        SCOPED_TRACE(e.name);
        // A name without an index is looked up as -1, which is what the last row expects.
        EXPECT_EQ(e.index, handler.MessageNameToIndex(e.name));
        if (e.index < 0)
            continue;
        EXPECT_STREQ(e.name, handler.GetMessage(e.index).messageName);
        EXPECT_EQ(e.index, handler.GetMessage(e.index).messageID);
    }
    // The index is stored in the global message objects too, which is what lets callers pass them
    // instead of a number; first, last and one in between are checked.
    EXPECT_EQ(0, kForceRecreateCollider.messageID);
    EXPECT_EQ(38, kShiftLightmapIndex.messageID);
    EXPECT_EQ(33, kOnTriggerEnter.messageID);
}

// Uses a private list of two messages. The notification message keeps messageID -1 and takes up no
// number, so the other one gets 0 rather than 1.
TEST(MessageIdentifiers, TheNotificationMessageGetsNoIndex)
{
    LocalIdentifiers local;
    MessageIdentifier& notification = local.Add("OnSomethingGone", MessageIdentifier::kUseNotificationManager);
    MessageIdentifier& indexed = local.Add("OnSomething", 1);
    MessageHandler handler;
    handler.InitializeMessageIdentifiers(local.list);
    EXPECT_EQ(1, handler.GetMessageCount());
    EXPECT_EQ(-1, notification.messageID);
    EXPECT_EQ(0, indexed.messageID);
}

// Each of the three later definitions of OnShared differs from the first in just one field:
// parameter type, script parameter name, then options. That gives one report each, in the order of
// the list.
TEST(MessageIdentifiers, ConflictingDefinitionsAreReportedAndTheFirstWins)
{
    LocalIdentifiers local;
    MessageIdentifier& first = local.Add("OnShared", 1, 0);
    MessageIdentifier& otherType = local.Add("OnShared", 1, MessageIdentifier::kIntParameter);
    local.Add("OnShared", 1, 0, "NetworkPlayer");
    local.Add("OnShared", 0, 0);
    local.Add("Another", 0, 0);

    MessageHandler handler;
    // Must exist before the initialization below, which is what writes the reports.
    LogCapture capture;
    handler.InitializeMessageIdentifiers(local.list);

    const std::string conflict = "There are conflicting definitions of the message: OnShared. The parameter of one message has to be the same across all definitions of that message.";
    // The numbers are the source lines the entries must carry, so they change whenever the
    // reporting lines in that file move.
    ExpectLogEntries(capture, "Runtime/BaseClasses/MessageIdentifier", kLogModeError, {
        { conflict, 55 }, { conflict, 63 }, { "There are conflicting options of the message: OnShared", 70 },
    });

    // The four definitions of OnShared merge into one message. Another sorts before OnShared and
    // takes index 0, which leaves index 1 for the merged one.
    ASSERT_EQ(2, handler.GetMessageCount());
    EXPECT_EQ(0, handler.GetMessage(1).parameterType);
    // Definitions that lost still get the shared index, so sending through either object reaches
    // the same handlers.
    EXPECT_EQ(1, first.messageID);
    EXPECT_EQ(1, otherType.messageID);
}

namespace
{
// A handler over the real classes and messages, registered by each test itself.
class HandlerTablesTest : public ::testing::Test
{
protected:
    // Numbers the messages but registers no callbacks. A test must register its callbacks and call
    // BuildHandlerTables before it asks the handler anything, since the tables are filled from the
    // registrations.
    void SetUp() override
    {
        HandledMessages().clear();
        handler.InitializeMessageIdentifiers();
    }
    MessageHandler handler;
};
}

// Registers on the parent class only and expects the subclass to answer, while Component, the
// parent's own base, must not. A second handler then adds a callback for one message on the
// subclass and checks that it replaces the inherited one for that message alone.
TEST_F(HandlerTablesTest, SubclassesInheritAndOverridePerMessage)
{
    handler.RegisterMessageCallback(kTestComponentClassID, kOnTransformChanged, &BaseHandler, MessageIdentifier::kIntParameter);
    handler.RegisterMessageCallback(kTestComponentClassID, kOnLayersChanged, &BaseHandler, 0);
    handler.BuildHandlerTables();
    EXPECT_TRUE(handler.HasMessageCallback(kTestDerivedComponentClassID, kOnTransformChanged.messageID));
    EXPECT_FALSE(handler.HasMessageCallback(ClassID(Component), kOnTransformChanged.messageID));

    // A separate handler, because the fixture's tables are already built without the override.
    MessageHandler overriding;
    overriding.InitializeMessageIdentifiers();
    overriding.RegisterMessageCallback(kTestComponentClassID, kOnTransformChanged, &BaseHandler, MessageIdentifier::kIntParameter);
    overriding.RegisterMessageCallback(kTestComponentClassID, kOnLayersChanged, &BaseHandler, 0);
    overriding.RegisterMessageCallback(kTestDerivedComponentClassID, kOnTransformChanged, &DerivedHandler, MessageIdentifier::kIntParameter);
    overriding.BuildHandlerTables();

    MessageData data;
    data.SetInt(7);
    // The class ID alone selects the callback, so no receiver is needed. The expected sequence is
    // the override, the inherited callback for the other message, and the parent's unchanged
    // callback.
    overriding.HandleMessage(nullptr, kTestDerivedComponentClassID, kOnTransformChanged.messageID, data);
    overriding.HandleMessage(nullptr, kTestDerivedComponentClassID, kOnLayersChanged.messageID, data);
    overriding.HandleMessage(nullptr, kTestComponentClassID, kOnTransformChanged.messageID, data);
    ASSERT_EQ(3u, HandledMessages().size());
    EXPECT_EQ("derived", HandledMessages()[0].handler);
    EXPECT_EQ(7, HandledMessages()[0].payload);
    EXPECT_EQ("base", HandledMessages()[1].handler);
    EXPECT_EQ("base", HandledMessages()[2].handler);
}

// Compares the table against bit 1 of the options for each numbered message; OnDestroyedComponent
// is skipped because it has no index to ask for.
TEST_F(HandlerTablesTest, AGenericHandlerTakesEveryScriptMessageAndNoOther)
{
    handler.RegisterAllMessagesHandler(kTestScriptComponentClassID, &GenericHandler, &AlwaysCanHandle);
    handler.BuildHandlerTables();
    for (const ExpectedMessage& e : kExpectedMessages)
    {
        if (e.index < 0)
            continue;
        EXPECT_EQ((e.options & 1) != 0, handler.HasMessageCallback(kTestScriptComponentClassID, e.index)) << e.name;
    }
    EXPECT_FALSE(handler.HasMessageCallback(kTestScriptComponentClassID, kOnLayersChanged.messageID));
}

// OnTriggerEnter carries type 56. A callback declared with kIntParameter, 100000, is refused; one
// declared with 0 is accepted although the message has a parameter, and so is one declared with
// the Collider class.
TEST_F(HandlerTablesTest, AMismatchingParameterTypeIsReportedAndNotDelivered)
{
    struct Case { int parameterType; bool accepted; };
    const Case cases[] = { { MessageIdentifier::kIntParameter, false }, { 0, true }, { ClassID(Collider), true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.parameterType);
        // A new handler for each case keeps a callback accepted in one case from answering in the
        // next.
        MessageHandler local;
        local.InitializeMessageIdentifiers();
        local.RegisterMessageCallback(kTestComponentClassID, kOnTriggerEnter, &BaseHandler, c.parameterType);
        // Started after the registration, so the entries it holds come from BuildHandlerTables,
        // where the types are compared.
        LogCapture capture;
        local.BuildHandlerTables();
        EXPECT_EQ(c.accepted, local.HasMessageCallback(kTestComponentClassID, kOnTriggerEnter.messageID));
        if (c.accepted)
        {
            EXPECT_EQ(0u, capture.Count());
            continue;
        }
        // Reported for the class and for its subclass, which inherits the handler.
        ExpectLogEntries(capture, "Runtime/BaseClasses/MessageHandler", kLogModeError, {
            { "The message: OnTriggerEnter in the class with classID: 196 uses a parameter type that is different from the message's parameter type: 100000 != 56.", 153 },
            { "The message: OnTriggerEnter in the class with classID: 197 uses a parameter type that is different from the message's parameter type: 100000 != 56.", 153 },
        });
    }
}

// The valid message indices are 0 to 38, so 39 is the first one past the end; together with -1 and
// a huge class ID it probes both ends of both ranges. A lookup outside them must answer false
// rather than read beyond the tables.
TEST_F(HandlerTablesTest, IDsOutsideTheTablesHandleNothing)
{
    handler.RegisterMessageCallback(kTestComponentClassID, kOnLayersChanged, &BaseHandler, 0);
    handler.BuildHandlerTables();
    // Up to the highest producible class: the test manager at 199.
    EXPECT_EQ(200, handler.GetClassCount());
    EXPECT_FALSE(handler.HasMessageCallback(-1, kOnLayersChanged.messageID));
    EXPECT_FALSE(handler.HasMessageCallback(100000, kOnLayersChanged.messageID));
    EXPECT_FALSE(handler.HasMessageCallback(kTestComponentClassID, -1));
    EXPECT_FALSE(handler.HasMessageCallback(kTestComponentClassID, 39));
}

namespace
{
// Gives each test an empty GameObject. Components added to it are destroyed with it in TearDown,
// so a test has to destroy only the ones it left detached.
class DispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HandledMessages().clear();
        go = NewGameObject();
    }
    void TearDown() override
    {
        // Cleared before the destruction and even after a failed assertion, so that a hook set by
        // one test can't act in the next.
        gOnDidAddComponentHook = nullptr;
        DestroyGameObjectAndComponents(go);
    }
    GameObject* go = nullptr;
};

// Reduces the records to handler names, so one comparison covers which handlers ran, how often and
// in what order.
std::vector<std::string> Handlers()
{
    std::vector<std::string> names;
    for (const HandledMessage& m : HandledMessages())
        names.push_back(m.handler);
    return names;
}
}

TEST_F(DispatchTest, SendMessageToComponentsReachesEveryHandlingComponentInOrder)
{
    TestComponent* a = AddNew<TestComponent>(*go);
    AddNew<TestScriptComponent>(*go);
    TestDerivedComponent* b = AddNew<TestDerivedComponent>(*go);
    // Drops whatever was recorded while the components were being added.
    HandledMessages().clear();

    MessageData data;
    // The result is 3 although only two components handle the message: the script component in the
    // middle is counted too, so it must not be read as a number of handlers called.
    EXPECT_EQ(3, go->SendMessageToComponents(kOnLayersChanged, data));
    EXPECT_EQ(std::vector<std::string>({ "TestComponent.OnLayersChanged", "TestDerivedComponent.OnLayersChanged" }), Handlers());
    EXPECT_EQ(a->GetInstanceID(), HandledMessages()[0].receiver);
    EXPECT_EQ(b->GetInstanceID(), HandledMessages()[1].receiver);

    HandledMessages().clear();
    // Only the generic script handler takes this message; the bool arrives as payload 1.
    data.SetBool(true);
    go->SendMessageToComponents(kOnApplicationPause, data);
    ASSERT_EQ(std::vector<std::string>({ "Script" }), Handlers());
    EXPECT_EQ(kOnApplicationPause.messageID, HandledMessages()[0].messageIndex);
    EXPECT_EQ(1, HandledMessages()[0].payload);
}

TEST_F(DispatchTest, ComponentsAddedByAHandlerAreReached)
{
    AddNew<TestComponent>(*go);
    // Static because the hook is a plain function pointer, and a lambda converts to one only if it
    // captures nothing. Both values are therefore set again at the start of the test.
    static GameObject* target;
    static int added;
    target = go;
    added = 0;
    gOnDidAddComponentHook = [](Object*) {
        // The added component inherits the handler that calls this hook, so without the counter it
        // would add another component each time.
        if (added++ == 0)
            AddNew<TestDerivedComponent>(*target);
    };
    HandledMessages().clear();

    // Never attached to the GameObject; it serves only as the payload and is destroyed at the end
    // of the test.
    TestScriptComponent* script = NewComponent<TestScriptComponent>();
    MessageData data;
    data.SetObject(script, ClassID(Component));
    go->SendMessageToComponents(kOnDidAddComponent, data);
    ASSERT_EQ(2, go->GetComponentCount());
    // The first component's handler added the derived one, which is reached in the same send.
    const std::vector<HandledMessage>& messages = HandledMessages();
    // Only a lower bound, so records made while the component is being added don't matter. The
    // last one must come from the outer send, which the payload proves: it is the detached script,
    // not the new component.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(go->GetComponentPtrAtIndex(1)->GetInstanceID(), messages.back().receiver);
    EXPECT_EQ(reinterpret_cast<intptr_t>(script), messages.back().payload);
    DestroySingleObject(script);
}

// A plain callback is enough for a yes, but a class with a generic handler is asked as well. Once
// the script stops answering, the message has no taker left, because TestComponent doesn't handle
// OnApplicationQuit.
TEST_F(DispatchTest, WillHandleMessageAsksTheScriptsWhetherTheyAnswer)
{
    AddNew<TestComponent>(*go);
    EXPECT_TRUE(go->WillHandleMessage(kOnLayersChanged));
    EXPECT_FALSE(go->WillHandleMessage(kOnApplicationQuit));

    TestScriptComponent* script = AddNew<TestScriptComponent>(*go);
    EXPECT_TRUE(go->WillHandleMessage(kOnApplicationQuit));
    script->answers = false;
    EXPECT_FALSE(go->WillHandleMessage(kOnApplicationQuit));
}

TEST_F(DispatchTest, OneComponentAndFromAComponent)
{
    TestComponent* a = AddNew<TestComponent>(*go);
    TestDerivedComponent* b = AddNew<TestDerivedComponent>(*go);
    HandledMessages().clear();

    MessageData data;
    data.SetInt(3);
    // The subclass has no callback of its own for this message, so the parent's runs, with the
    // subclass object as receiver.
    SendMessageToComponentIfHandled(*b, kOnTransformChanged, data);
    ASSERT_EQ(std::vector<std::string>({ "TestComponent.OnTransformChanged" }), Handlers());
    EXPECT_EQ(b->GetInstanceID(), HandledMessages()[0].receiver);
    EXPECT_EQ(3, HandledMessages()[0].payload);

    HandledMessages().clear();
    // Sending from a component goes to the whole GameObject, the sender included, hence two
    // records.
    a->SendMessageToGameObject(kOnTransformChanged, data);
    EXPECT_EQ(2u, HandledMessages().size());

    HandledMessages().clear();
    TestComponent* detached = NewComponent<TestComponent>();
    // Without a GameObject the send must do nothing.
    detached->SendMessageToGameObject(kOnTransformChanged, data);
    EXPECT_TRUE(HandledMessages().empty());
    DestroySingleObject(detached);
}

TEST(MessageData, PayloadsRoundTrip)
{
    MessageData data;
    EXPECT_EQ(0, data.type);
    EXPECT_EQ(0, data.data);
    data.SetFloat(2.5f);
    EXPECT_EQ(MessageIdentifier::kFloatParameter, data.type);
    // Exact comparison is fine because 2.5 has an exact binary representation.
    EXPECT_EQ(2.5f, data.GetFloat());
    data.SetInt(-4);
    EXPECT_EQ(-4, data.GetInt());
    data.SetBool(true);
    EXPECT_TRUE(data.GetBool());
    int local = 0;
    data.SetPointer(&local, MessageIdentifier::kCollisionParameter);
    EXPECT_EQ(&local, data.GetPointer());
    // SetPointer stores an address in this integer, so a narrower type would cut it off on 64-bit
    // platforms.
    static_assert(sizeof(data.data) == sizeof(void*), "a payload holds a pointer");
}

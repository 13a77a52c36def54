/*
 * Tests game objects and the components attached to them: attaching and removing, activation, tags
 * and layers, the message mask, repair after loading, and the serialized fields. The test
 * components write what happens to them into two shared logs, one of events and one of handled
 * messages, and the tests compare those logs entry by entry, so the order of calls is checked as
 * well. Tests clear a log just before the step they look at, so that entries from setting up do
 * not count. Game objects made through the fixture are destroyed with their components after each
 * test; a component that has left its game object must be destroyed by the test itself.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Tests/Runtime/BaseClasses/ObjectModelTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class GameObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both logs outlive a single test, so entries from the one before would otherwise be
        // counted.
        ComponentEvents().clear();
        HandledMessages().clear();
    }
    void TearDown() override
    {
        for (GameObject* go : m_GameObjects)
            DestroyGameObjectAndComponents(go);
    }
    // The fixture owns the result and destroys it in TearDown, together with the components still
    // attached to it then.
    GameObject* Make(const char* name = "Test")
    {
        m_GameObjects.push_back(NewGameObject(name));
        return m_GameObjects.back();
    }
    // The events of one object, without their IDs.
    static std::vector<std::pair<std::string, int> > EventsOf(const Object* o)
    {
        std::vector<std::pair<std::string, int> > events;
        // Keeps the order of the log while leaving out the events of other objects.
        for (const ComponentEvent& e : ComponentEvents())
            if (e.instanceID == o->GetInstanceID())
                events.push_back(std::make_pair(e.what, e.argument));
        return events;
    }
    static std::vector<GameObject*> ListContents(IntrusiveList& list)
    {
        std::vector<GameObject*> contents;
        // End() is the list's own end node and not null, so the walk has to compare with it. The
        // result keeps the list's order, which lets tests check who was linked last.
        for (IntrusiveListNode* n = list.First(); n != list.End(); n = n->GetNext())
            contents.push_back(GameObject::GetGameObjectOfNode(n));
        return contents;
    }
    static bool InList(IntrusiveList& list, GameObject* go)
    {
        std::vector<GameObject*> contents = ListContents(list);
        return std::find(contents.begin(), contents.end(), go) != contents.end();
    }

    std::vector<GameObject*> m_GameObjects;
};

typedef std::vector<std::pair<std::string, int> > Events;
} // namespace

TEST_F(GameObjectTest, NewGameObjectStartsInactiveUntaggedAndEmpty)
{
    GameObject* go = Make();
    EXPECT_FALSE(go->IsActive());
    EXPECT_FALSE(go->IsDestroying());
    EXPECT_EQ(0u, go->GetTag());
    EXPECT_EQ(0u, go->GetLayer());
    EXPECT_EQ(0, go->GetComponentCount());
    EXPECT_EQ(0, go->GetSupportedMessages());
    EXPECT_FALSE(go->GetIsStatic());
    // Only active game objects are linked into the lists, so a new one is in neither.
    EXPECT_FALSE(InList(GameObject::GetActiveUntaggedGameObjects(), go));
}

TEST_F(GameObjectTest, AddComponentInternalAppendsAndAttaches)
{
    GameObject* go = Make();
    go->SetHideFlags(3);
    // Added while the game object is inactive, and the second one while it is active, so the two
    // see different PostLoad events below.
    TestComponent* first = AddNew<TestComponent>(*go);
    go->Activate();
    TestDerivedComponent* second = AddNew<TestDerivedComponent>(*go);

    ASSERT_EQ(2, go->GetComponentCount());
    EXPECT_EQ(first, go->GetComponentPtrAtIndex(0));
    EXPECT_EQ(second, go->GetComponentPtrAtIndex(1));
    EXPECT_EQ(kTestComponentClassID, go->GetComponentClassIDAtIndex(0));
    EXPECT_EQ(kTestDerivedComponentClassID, go->GetComponentClassIDAtIndex(1));
    EXPECT_EQ(go, first->GetGameObjectPtr());
    // Hide flags set before a component is added are handed on to it.
    EXPECT_EQ(3, first->GetHideFlags());
    EXPECT_EQ(3, second->GetHideFlags());
    EXPECT_EQ(1, go->GetComponentIndex(second));
    EXPECT_EQ(-1, go->GetComponentIndex(nullptr));

    // PostLoad 0 while inactive, 8 when active; activation gives the first one its 8.
    // The mask left at -1 while inactive becomes 0, and both hear of it.
    EXPECT_EQ(Events({ { "PostLoad", 0 }, { "PostLoad", 8 }, { "OnSupportedMessagesChanged", 0 } }), EventsOf(first));
    EXPECT_EQ(Events({ { "PostLoad", 8 }, { "OnSupportedMessagesChanged", 0 } }), EventsOf(second));

    // "OnDidAddComponent" carries the new component to every component that handles it.
    ASSERT_EQ(3u, HandledMessages().size());
    // Adding the first component gives one message, to itself. Adding the second gives two, to the
    // older component and then to the new one, which makes three in all.
    EXPECT_EQ("TestComponent.OnDidAddComponent", HandledMessages()[0].handler);
    EXPECT_EQ(reinterpret_cast<intptr_t>(first), HandledMessages()[0].payload);
    EXPECT_EQ(reinterpret_cast<intptr_t>(second), HandledMessages()[1].payload);
    EXPECT_EQ(second->GetInstanceID(), HandledMessages()[2].receiver);
}

TEST_F(GameObjectTest, ActivationAndDeactivationRunInListOrder)
{
    GameObject* go = Make();
    TestComponent* a = AddNew<TestComponent>(*go);
    TestComponent* b = AddNew<TestComponent>(*go);
    ComponentEvents().clear();

    go->Activate();
    // The second call finds the object already active and does nothing: there are still only two
    // events below, one for each component.
    go->Activate();
    EXPECT_TRUE(go->IsActive());
    EXPECT_TRUE(a->IsActive());
    ASSERT_EQ(2u, ComponentEvents().size());
    EXPECT_EQ((ComponentEvent{ a->GetInstanceID(), "PostLoad", 8 }), ComponentEvents()[0]);
    EXPECT_EQ((ComponentEvent{ b->GetInstanceID(), "PostLoad", 8 }), ComponentEvents()[1]);
    // Activation links the game object at the end of the untagged list.
    EXPECT_EQ(go, ListContents(GameObject::GetActiveUntaggedGameObjects()).back());

    ComponentEvents().clear();
    go->Deactivate(2);
    // The number given to Deactivate reaches each component as the event's argument, and repeating
    // the call adds no further events.
    go->Deactivate(2);
    EXPECT_FALSE(go->IsActive());
    EXPECT_FALSE(a->IsActive());
    ASSERT_EQ(2u, ComponentEvents().size());
    EXPECT_EQ((ComponentEvent{ a->GetInstanceID(), "Deactivate", 2 }), ComponentEvents()[0]);
    EXPECT_EQ((ComponentEvent{ b->GetInstanceID(), "Deactivate", 2 }), ComponentEvents()[1]);
    EXPECT_FALSE(InList(GameObject::GetActiveUntaggedGameObjects(), go));
}

TEST_F(GameObjectTest, WillDestroyGameObjectDeactivatesThenTellsEveryComponent)
{
    GameObject* go = Make();
    TestComponent* a = AddNew<TestComponent>(*go);
    TestComponent* b = AddNew<TestComponent>(*go);
    go->Activate();
    ComponentEvents().clear();

    go->WillDestroyGameObject();
    EXPECT_TRUE(go->IsDestroying());
    EXPECT_FALSE(go->IsActive());
    // The whole pass of deactivation comes before the first component is told of the destruction,
    // so no component hears WillDestroyComponent while another is still active.
    const std::vector<ComponentEvent> expected = {
        { a->GetInstanceID(), "Deactivate", 3 }, { b->GetInstanceID(), "Deactivate", 3 },
        { a->GetInstanceID(), "WillDestroyComponent", 0 }, { b->GetInstanceID(), "WillDestroyComponent", 0 },
    };
    EXPECT_EQ(expected, ComponentEvents());
    // A game object being destroyed keeps its mask at -1: the next reader recomputes.
    go->UpdateMessageMask();
    // Changed after the update, so the 2 read below can only come from a mask worked out at the
    // time of reading.
    a->supportedMessages = 2;
    EXPECT_EQ(2, go->GetSupportedMessages());
}

TEST_F(GameObjectTest, TagsMoveActiveGameObjectsBetweenTheTwoLists)
{
    // An active object with the same tag is already in the tagged list, so finding the other one
    // at the back shows that it was appended after it.
    GameObject* other = Make();
    other->SetTag(5);
    other->Activate();
    GameObject* go = Make();
    AddNew<TestComponent>(*go);
    go->Activate();
    EXPECT_TRUE(InList(GameObject::GetActiveUntaggedGameObjects(), go));

    HandledMessages().clear();
    // Setting a tag on an active object takes it out of the untagged list, puts it into the tagged
    // one, and sends its components the same message as a change of layer.
    go->SetTag(5);
    EXPECT_EQ(5u, go->GetTag());
    EXPECT_FALSE(InList(GameObject::GetActiveUntaggedGameObjects(), go));
    EXPECT_EQ(go, ListContents(GameObject::GetActiveTaggedGameObjects()).back());
    ASSERT_EQ(1u, HandledMessages().size());
    EXPECT_EQ("TestComponent.OnLayersChanged", HandledMessages()[0].handler);

    GameObject* inactive = Make();
    // An inactive object only stores its tag and joins no list.
    inactive->SetTag(5);
    EXPECT_FALSE(InList(GameObject::GetActiveTaggedGameObjects(), inactive));
    EXPECT_FALSE(InList(GameObject::GetActiveUntaggedGameObjects(), inactive));
}

TEST_F(GameObjectTest, LayerMustBeBelow32)
{
    GameObject* go = Make();
    AddNew<TestComponent>(*go);
    HandledMessages().clear();

    go->SetLayer(31);
    EXPECT_EQ(31u, go->GetLayer());
    // A change of layer sends one message to the component.
    EXPECT_EQ(1u, HandledMessages().size());

    LogCapture capture;
    // The first value out of range: the layer stays at 31, an error is logged, and the message
    // count below stays at 1 because nothing changed.
    go->SetLayer(32);
    EXPECT_EQ(31u, go->GetLayer());
    ExpectLogEntries(capture, "Runtime/BaseClasses/GameObject", kLogModeError,
                     { { "A game object can only be in one layer. The layer needs to be in the range [0...31]", 412 } });
    EXPECT_EQ(1u, HandledMessages().size());
}

TEST_F(GameObjectTest, MessageMaskIsMinusOneWhileInactiveAndNotifiesOnChange)
{
    GameObject* go = Make();
    TestComponent* a = AddNew<TestComponent>(*go);
    TestComponent* b = AddNew<TestComponent>(*go);
    // The mask is the OR of what the components support: 1 | 16 = 17.
    a->supportedMessages = 1;
    b->supportedMessages = 16;

    // Inactive: the mask is left at -1 and the components are not told.
    ComponentEvents().clear();
    go->UpdateMessageMask();
    EXPECT_TRUE(ComponentEvents().empty());
    // A reader that finds -1 recomputes.
    a->supportedMessages = 3;
    // 3 | 16 = 19, so the reader sees the value set just above and not an older mask.
    EXPECT_EQ(19, go->GetSupportedMessages());
    a->supportedMessages = 1;

    // Active: the OR, and the components hear of it when it changed.
    go->Activate();
    go->UpdateMessageMask();
    EXPECT_EQ(17, go->GetSupportedMessages());
    ComponentEvents().clear();
    // The mask comes out as 17 again, and an unchanged mask is not announced.
    go->UpdateMessageMask();
    EXPECT_TRUE(ComponentEvents().empty());

    b->supportedMessages = 8;
    go->UpdateMessageMask();
    // 1 | 8 = 9. Bit 16 is gone, so the mask is rebuilt from the components and not added to the
    // old one.
    EXPECT_EQ(9, go->GetSupportedMessages());
    const std::vector<ComponentEvent> expected = {
        { a->GetInstanceID(), "OnSupportedMessagesChanged", 9 }, { b->GetInstanceID(), "OnSupportedMessagesChanged", 9 },
    };
    EXPECT_EQ(expected, ComponentEvents());
}

TEST_F(GameObjectTest, RemoveComponentAtIndexDetaches)
{
    GameObject* go = Make();
    TestComponent* a = AddNew<TestComponent>(*go);
    TestDerivedComponent* b = AddNew<TestDerivedComponent>(*go);
    // Removing closes the gap, so the second component moves to index 0. The removed one is only
    // detached and stays alive, which is why the test destroys it at the end.
    go->RemoveComponentAtIndex(0);
    EXPECT_EQ(1, go->GetComponentCount());
    EXPECT_EQ(b, go->GetComponentPtrAtIndex(0));
    EXPECT_EQ(nullptr, a->GetGameObjectPtr());
    EXPECT_FALSE(a->IsActive());
    // Without a game object to ask, a component goes by the name of its class, and the SetName
    // below has nothing to rename.
    EXPECT_STREQ("TestComponent", a->GetName());
    a->SetName("ignored");
    // An index past the end is ignored and the list stays as it is.
    go->RemoveComponentAtIndex(5);
    EXPECT_EQ(1, go->GetComponentCount());
    DestroySingleObject(a);
}

TEST_F(GameObjectTest, QueriesFollowTheDerivationMatrix)
{
    GameObject* go = Make();
    AddNew<TestScriptComponent>(*go);
    TestDerivedComponent* derived = AddNew<TestDerivedComponent>(*go);
    TestComponent* base = AddNew<TestComponent>(*go);
    // The query returns the first component in list order whose class is the one asked for or
    // derived from it. The derived component stands at index 1 and the plain one at index 2, so
    // the derived one wins.
    EXPECT_EQ(derived, go->QueryComponentByClassID(kTestComponentClassID));
    EXPECT_EQ(derived, go->QueryComponent<TestComponent>());
    // The derived and the plain component count; the script component is a Component but not a
    // TestComponent, so only the next line reaches 3.
    EXPECT_EQ(2, go->CountDerivedComponents(kTestComponentClassID));
    EXPECT_EQ(3, go->CountDerivedComponents(ClassID(Component)));
    EXPECT_EQ(nullptr, go->QueryComponentByClassID(ClassID(Transform)));
    // A component's query searches the components of its game object, here finding one added
    // before it.
    EXPECT_EQ(derived, base->QueryComponent<TestDerivedComponent>());
}

TEST_F(GameObjectTest, NamesHideFlagsAndReload)
{
    GameObject* go = Make("Player One");
    TestComponent* c = AddNew<TestComponent>(*go);
    // A component has no name of its own: it reads its game object's, and setting it renames the
    // game object.
    EXPECT_STREQ("Player One", c->GetName());
    c->SetName("Renamed");
    EXPECT_STREQ("Renamed", go->GetName());

    go->SetHideFlags(0x15);
    // Bit 0x10 is dropped, so 0x15 is kept as 5, and the component attached earlier gets the
    // reduced value too.
    EXPECT_EQ(5, go->GetHideFlags());
    EXPECT_EQ(5, c->GetHideFlags());

    // Empties the list without destroying the components. The component drops its own link only
    // when it is cleared itself, and as the fixture can no longer reach it, the test destroys it.
    go->ClearForReload();
    EXPECT_EQ(0, go->GetHideFlags());
    EXPECT_EQ(0, go->GetComponentCount());
    c->ClearForReload();
    EXPECT_EQ(nullptr, c->GetGameObjectPtr());
    DestroySingleObject(c);
}

TEST_F(GameObjectTest, PostLoadRelinksByTheActiveFlag)
{
    GameObject* go = Make();
    RecordingTransfer read(RecordingTransfer::kReading);
    go->Transfer(read);  // no input: inactive, empty
    // PostLoad goes by the active flag that was just read: a game object read as inactive must not
    // be linked into a list.
    go->PostLoad(0);
    EXPECT_FALSE(InList(GameObject::GetActiveUntaggedGameObjects(), go));
}

TEST_F(GameObjectTest, CheckConsistencyRepairsTheComponentList)
{
    RecordingPersistentManager persistent;
    // 5030 is in a file but cannot be read.
    persistent.loadable[5030] = 7;
    // Declared after the manager it installs, so it goes out of scope first and the manager is
    // still alive at that moment.
    ScopedPersistentManager installed(&persistent);

    GameObject* elsewhere = Make("Elsewhere");
    GameObject* go = Make("Loaded");
    // Made without being added, so its link to the game object comes only from the reference read
    // below, as it would from a file.
    TestComponent* kept = NewComponent<TestComponent>();
    TestComponent* foreign = AddNew<TestComponent>(*elsewhere);
    Component* transform = AddNew<TestTransform>(*go);
    // The kept component belongs here once the file says so.
    ReadGameObjectReference(*kept, go);

    // Five entries, of which only the transform and the kept component both exist and name this
    // game object as theirs. The other three must go, with one error each.
    ReadComponents(*go, {
        { ClassID(Transform), transform->GetInstanceID() },
        { kTestComponentClassID, -999990 },               // gone
        { kTestComponentClassID, kept->GetInstanceID() },
        { kTestComponentClassID, foreign->GetInstanceID() },  // belongs to another game object
        { kTestDerivedComponentClassID, 5030 },           // known to the file, unreadable
    });

    LogCapture capture;
    go->CheckConsistency();
    ExpectLogEntries(capture, "Runtime/BaseClasses/GameObject", kLogModeError, {
        { "Component TestComponent could not be loaded when loading game object. Cleaning up!", 343 },
        { "Failed to load component (TestComponent)! Removing it!", 374 },
        { "Failed to load component (TestDerivedComponent)! Removing it!", 379 },
    });
    // Each error carries the game object's instance ID, although it was a component that failed.
    for (const CapturedLogEntry& e : capture.Entries())
        EXPECT_EQ(go->GetInstanceID(), e.instanceID);

    ASSERT_EQ(2, go->GetComponentCount());
    EXPECT_EQ(transform, go->GetComponentPtrAtIndex(0));
    EXPECT_EQ(kept, go->GetComponentPtrAtIndex(1));
    // The foreign component is taken off this list and marked with hide flags, but it is not
    // destroyed and still belongs to its own game object.
    EXPECT_EQ(13, foreign->GetHideFlags());
    EXPECT_EQ(elsewhere, foreign->GetGameObjectPtr());
}

TEST_F(GameObjectTest, CheckConsistencyAddsAMissingTransform)
{
    GameObject* go = Make();
    Component* c = NewComponent<TestComponent>();
    ReadGameObjectReference(*c, go);
    // The list read here holds one valid component and no transform, so the missing transform is
    // the only thing to repair.
    ReadComponents(*go, { { kTestComponentClassID, c->GetInstanceID() } });
    ComponentEvents().clear();

    LogCapture capture;
    go->CheckConsistency();
    ExpectLogEntries(capture, "Runtime/BaseClasses/GameObject", kLogModeError,
                     { { "Transform component could not be found on game object. Adding one!", 396 } });
    EXPECT_EQ(go->GetInstanceID(), capture.Entries()[0].instanceID);

    ASSERT_EQ(2, go->GetComponentCount());
    // The new transform goes to the end of the list, so the component that was loaded keeps index
    // 0.
    Component* transform = go->GetComponentPtrAtIndex(1);
    EXPECT_EQ(ClassID(Transform), transform->GetClassID());
    EXPECT_EQ(go, transform->GetGameObjectPtr());
    // Added as every component is: attached with PostLoad 0, then PostLoad 4.
    EXPECT_EQ(Events({ { "Transform PostLoad", 0 }, { "Transform PostLoad", 4 } }), EventsOf(transform));
}

TEST_F(GameObjectTest, CheckConsistencyTakesTheClassIDFromTheComponent)
{
    // A file's component list may name the wrong class, or one beyond the class count.
    GameObject* go = Make();
    Component* transform = AddNew<TestTransform>(*go);
    Component* a = NewComponent<TestComponent>();
    Component* b = NewComponent<TestComponent>();
    ReadGameObjectReference(*a, go);
    ReadGameObjectReference(*b, go);
    ReadComponents(*go, {
        { ClassID(Transform), transform->GetInstanceID() },
        { kTestDerivedComponentClassID, a->GetInstanceID() },
        { 100000, b->GetInstanceID() },
    }, true);

    go->CheckConsistency();
    // The stored IDs now match the components' real class, both for the wrong class and for
    // 100000, which no class has.
    EXPECT_EQ(kTestComponentClassID, go->GetComponentClassIDAtIndex(1));
    EXPECT_EQ(kTestComponentClassID, go->GetComponentClassIDAtIndex(2));

    // Dispatch now reaches the components' own handler.
    HandledMessages().clear();
    go->SendMessageToComponents(kOnLayersChanged);
    ASSERT_EQ(2u, HandledMessages().size());
    EXPECT_EQ("TestComponent.OnLayersChanged", HandledMessages()[0].handler);
    EXPECT_EQ("TestComponent.OnLayersChanged", HandledMessages()[1].handler);
}

TEST_F(GameObjectTest, TransferVisitsTheSerializedFieldsInOrder)
{
    GameObject* go = Make("Hero");
    AddNew<TestComponent>(*go);
    go->SetLayer(4);
    go->SetTag(7);
    go->Activate();

    RecordingTransfer write(RecordingTransfer::kWriting);
    go->Transfer(write);
    ASSERT_EQ(5u, write.fields.size());
    // The three arrays belong together by position: the entry at i gives the name, type and flags
    // of the field visited at that place, so swapping two fields in Transfer fails here.
    const char* names[] = { "m_Component", "m_Layer", "m_Name", "m_Tag", "m_IsActive" };
    const char* types[] = { "vector<pair<SInt32,PPtr<Component>>>", "UInt32", "string", "UInt16", "UInt8" };
    const int flags[] = { 0x10061, 0, 0, 0, 1 };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(names[i], write.fields[i].name);
        EXPECT_EQ(types[i], write.fields[i].type);
        EXPECT_EQ(flags[i], write.fields[i].metaFlags);
    }
    EXPECT_EQ(3, write.version);
    // The only alignment comes after all five fields, behind the one-byte m_IsActive.
    EXPECT_EQ(std::vector<size_t>({ 5 }), write.alignAfter);
    EXPECT_EQ("Hero", write.writtenStrings["m_Name"]);
}

TEST_F(GameObjectTest, ReadingAndRemappingStoreTaggedIDs)
{
    GameObject* go = Make();
    TestComponent* c = NewComponent<TestComponent>();
    RecordingTransfer read(RecordingTransfer::kReading);
    // The list holds instance IDs and not pointers. The component was never added, yet it is found
    // at index 0 because its ID is looked up.
    read.inputComponents["m_Component"] = { { kTestComponentClassID, c->GetInstanceID() } };
    read.inputStrings["m_Name"] = "From file";
    go->Transfer(read);
    EXPECT_STREQ("From file", go->GetName());
    ASSERT_EQ(1, go->GetComponentCount());
    EXPECT_EQ(c, go->GetComponentPtrAtIndex(0));

    TestComponent* replacement = NewComponent<TestComponent>();
    RecordingTransfer remap(RecordingTransfer::kRemapping);
    // Maps the old component's ID to the new one's. The list entry is rewritten in place, so index
    // 0 then gives the replacement.
    remap.remap[c->GetInstanceID()] = replacement->GetInstanceID();
    go->Transfer(remap);
    EXPECT_EQ(replacement, go->GetComponentPtrAtIndex(0));

    // A component's game-object reference is read the same way.
    RecordingTransfer readComponent(RecordingTransfer::kReading);
    c->Transfer(readComponent);
    ASSERT_EQ(1u, readComponent.fields.size());
    EXPECT_EQ("m_GameObject", readComponent.fields[0].name);
    EXPECT_EQ(0x10061, readComponent.fields[0].metaFlags);
    // After the remapping only the replacement is in the list and goes with the game object, so
    // the first component is destroyed here.
    DestroySingleObject(c);
}

namespace
{
// The registry refuses to produce a NamedObject, so a small subclass gives the test one to work
// with.
class TestNamedObject : public NamedObject
{
public:
    TestNamedObject() : NamedObject(&GetDefaultAllocator(), 0) {}
};
}

TEST_F(GameObjectTest, NamedObjectNameAndTransfer)
{
    TestNamedObject named;
    EXPECT_STREQ("", named.GetName());
    named.SetName("Asset");
    EXPECT_STREQ("Asset", named.GetName());
    // A null name clears the stored one, and GetName gives an empty string and never null here.
    named.SetName(nullptr);
    EXPECT_STREQ("", named.GetName());

    RecordingTransfer write(RecordingTransfer::kWriting);
    named.SetName("Asset");
    named.Transfer(write);
    ASSERT_EQ(1u, write.fields.size());
    EXPECT_EQ("m_Name", write.fields[0].name);
    // The name carries flag 1 here, while the same field of a game object is written with 0.
    EXPECT_EQ(1, write.fields[0].metaFlags);
    EXPECT_FALSE(named.IsPrefab());
}

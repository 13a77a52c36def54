/*
 * Checks how behaviours register with the managers that update them, and in which order a pass
 * calls them. Test behaviours leave labelled events such as "A.Update" in the log behind
 * BehaviourEvents, and the tests compare that log with an exact list. The fixture builds the game
 * objects, runs single passes and destroys what is left, emptying the log around these steps
 * because the tests share it. Several cases change the registered set from an onUpdate callback,
 * while a manager is in the middle of its pass; others use managers and list nodes of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Tests/Runtime/GameCode/GameCodeTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

namespace
{
typedef std::vector<std::string> Events;

class BehaviourTest : public ::testing::Test
{
protected:
    void SetUp() override { BehaviourEvents().clear(); }
    void TearDown() override
    {
        // The lookup goes by the saved instance ID, so a game object that is already gone is
        // skipped without its pointer being followed.
        for (GameObject* go : m_GameObjects)
            if (Object::FindInstanceInMemory(m_IDs[go]) != nullptr)
                DestroyGameObjectAndComponents(go);
        BehaviourEvents().clear();
    }

    // An active game object with one test behaviour per label.
    std::vector<TestBehaviour*> MakeBehaviours(const std::vector<std::string>& labels, const std::vector<int>& orders = {},
                                               bool active = true)
    {
        GameObject* go = NewGameObject("Holder");
        m_GameObjects.push_back(go);
        // Saved while the object is certainly alive; TearDown could not ask a destroyed object for
        // its ID.
        m_IDs[go] = go->GetInstanceID();
        std::vector<TestBehaviour*> behaviours;
        for (size_t i = 0; i < labels.size(); ++i)
        {
            TestBehaviour* behaviour = Object::Produce<TestBehaviour>();
            behaviour->label = labels[i];
            // Labels beyond the end of orders get 0, so an empty list puts all the behaviours in
            // the same order.
            behaviour->executionOrder = i < orders.size() ? orders[i] : 0;
            go->AddComponentInternal(behaviour);
            behaviours.push_back(behaviour);
        }
        // Activation registers the behaviours, so it waits until their labels and orders are set
        // and they are all attached.
        if (active)
            go->Activate();
        // Drops the AddToManager events of the activation; a test's expected list then starts with
        // its own actions.
        BehaviourEvents().clear();
        return behaviours;
    }

    // The events of one pass of the manager.
    static Events Pass(BaseBehaviourManager* manager)
    {
        // Emptied before the pass so that earlier events don't count, and again after the copy so
        // that the caller's next check starts clean.
        BehaviourEvents().clear();
        manager->Update();
        Events events = BehaviourEvents();
        BehaviourEvents().clear();
        return events;
    }

    std::vector<GameObject*> m_GameObjects;
    std::map<GameObject*, int> m_IDs;
};

TEST_F(BehaviourTest, SerializesEnabledAfterTheGameObjectAsAnAlignedByte)
{
    // Stands alone without a game object: enabled from the start, yet registered nowhere.
    TestBehaviour behaviour(&GetDefaultAllocator(), 0);
    EXPECT_TRUE(behaviour.GetEnabled());
    EXPECT_FALSE(behaviour.IsAddedToManager());
    const std::vector<SerializedField> fields = SerializedFields(behaviour);
    ASSERT_EQ(2u, fields.size());
    EXPECT_EQ("m_GameObject", fields[0].name);
    EXPECT_EQ("PPtr<GameObject>", fields[0].type);
    EXPECT_EQ("m_Enabled", fields[1].name);
    EXPECT_EQ("bool", fields[1].type);
    EXPECT_EQ(0x101u, fields[1].metaFlags);
    EXPECT_TRUE(fields[1].alignedAfter);

    // A reference is two words; the byte is padded to four.
    behaviour.SetEnabled(false);
    const std::vector<uint8_t> bytes = WriteObject(behaviour);
    // 8 bytes of reference, 1 for the flag and 3 of padding make 12, which puts the flag at index
    // 8.
    ASSERT_EQ(12u, bytes.size());
    EXPECT_EQ(0, bytes[8]);
    // A new behaviour starts enabled, so the false found below can only come from the bytes read.
    TestBehaviour read(&GetDefaultAllocator(), 0);
    ASSERT_TRUE(ReadObject(read, bytes));
    EXPECT_FALSE(read.GetEnabled());
}

// Registration follows "active and enabled", calling the class only on a change.
TEST_F(BehaviourTest, RegistrationFollowsActiveAndEnabled)
{
    struct Step
    {
        const char* action;
        Events expected;
        bool added;
    };
    // The rows build on each other: each starts from the state the one before left, so their order
    // matters.
    const Step steps[] = {
        { "enable", {}, false },                             // already enabled, object inactive
        { "disable", {}, false },                            // flag only while inactive
        { "disable", {}, false },                            // already disabled
        { "enable", {}, false },                             // the object stays inactive
        { "activate", { "A.AddToManager" }, true },          // activation registers
        { "enable", {}, true },                              // already enabled: nothing
        { "disable", { "A.RemoveFromManager" }, false },
        { "enable", { "A.AddToManager" }, true },
        { "deactivate", { "A.RemoveFromManager" }, false },  // deactivation unregisters
        { "activate", { "A.AddToManager" }, true },
    };
    // Left inactive, so that the first four rows show SetEnabled changing the flag without
    // registering anything.
    TestBehaviour* a = MakeBehaviours({ "A" }, {}, false)[0];
    GameObject& go = a->GetGameObject();
    for (const Step& step : steps)
    {
        // Cleared per step, because expected holds only what this one action logs.
        BehaviourEvents().clear();
        const std::string action = step.action;
        if (action == "enable")
            a->SetEnabled(true);
        else if (action == "disable")
            a->SetEnabled(false);
        else if (action == "activate")
            go.Activate();
        else
            go.Deactivate(0);
        EXPECT_EQ(step.expected, BehaviourEvents()) << action;
        EXPECT_EQ(step.added, a->IsAddedToManager()) << action;
    }
}

TEST_F(BehaviourTest, PassRunsAscendingExecutionOrderThenAdditionOrder)
{
    // Labels are given out of order on purpose: -1 must come first, the two zeros keep the order
    // they were added in, and 5 goes last.
    MakeBehaviours({ "five", "minus", "zeroA", "zeroB" }, { 5, -1, 0, 0 });
    const Events expected = { "minus.Update", "zeroA.Update", "zeroB.Update", "five.Update" };
    EXPECT_EQ(expected, Pass(GetBehaviourManager()));
    // A pass keeps the order for the next one.
    EXPECT_EQ(expected, Pass(GetBehaviourManager()));
}

TEST_F(BehaviourTest, EachManagerCallsItsOwnPhase)
{
    MakeBehaviours({ "A" });
    EXPECT_EQ(Events{ "A.FixedUpdate" }, Pass(GetFixedBehaviourManager()));
    EXPECT_EQ(Events{ "A.LateUpdate" }, Pass(GetLateBehaviourManager()));
    EXPECT_EQ(Events{ "A.Update" }, Pass(GetBehaviourManager()));
    // Nothing registers with the second Update list here; its pass runs all the same.
    EXPECT_EQ(Events{}, Pass(GetUpdateManager()));
}

TEST_F(BehaviourTest, ABehaviourEnabledDuringAPassFirstRunsInTheNextPass)
{
    // Same order, a later order with an entry, and an order that has no entry yet.
    for (int laterOrder : { 0, 7, 12345 })
    {
        std::vector<TestBehaviour*> b = MakeBehaviours({ "first", "existing" }, { 0, 7 });
        TestBehaviour* late = MakeBehaviours({ "late" }, { laterOrder })[0];
        // Late starts out registered by MakeBehaviours; it is taken off here so that the
        // callback's SetEnabled(true) is a real change.
        late->SetEnabled(false);
        b[0]->onUpdate = [late](TestBehaviour&) { late->SetEnabled(true); };
        BehaviourEvents().clear();

        // Late's place would come after "first" for each of the three orders, yet no late.Update
        // may appear in this pass.
        EXPECT_EQ((Events{ "first.Update", "late.AddToManager", "existing.Update" }), Pass(GetBehaviourManager())) << laterOrder;
        b[0]->onUpdate = nullptr;
        const Events next = Pass(GetBehaviourManager());
        // Only presence is checked, since late's position in the pass depends on laterOrder.
        EXPECT_NE(next.end(), std::find(next.begin(), next.end(), "late.Update")) << laterOrder;
        // Run by hand to remove this round's behaviours; left registered, they would add events to
        // the next round's exact list.
        TearDown();
        m_GameObjects.clear();
    }
}

TEST_F(BehaviourTest, DisablingALaterBehaviourSkipsItAnEarlierOneIsUnaffected)
{
    std::vector<TestBehaviour*> b = MakeBehaviours({ "A", "B", "C" });
    // B runs second: A has had its update and keeps that event, while C is taken off before its
    // turn and gets none.
    b[1]->onUpdate = [&b](TestBehaviour&) {
        b[0]->SetEnabled(false);
        b[2]->SetEnabled(false);
    };
    EXPECT_EQ((Events{ "A.Update", "B.Update", "A.RemoveFromManager", "C.RemoveFromManager" }), Pass(GetBehaviourManager()));
    b[1]->onUpdate = nullptr;
    EXPECT_EQ(Events{ "B.Update" }, Pass(GetBehaviourManager()));
}

TEST_F(BehaviourTest, RemovingAndReAddingDuringAPassDefersToTheEndOfTheNextPass)
{
    std::vector<TestBehaviour*> b = MakeBehaviours({ "A", "B", "C" });
    b[0]->onUpdate = [&b](TestBehaviour&) {
        b[1]->SetEnabled(false);
        b[1]->SetEnabled(true);
    };
    EXPECT_EQ((Events{ "A.Update", "B.RemoveFromManager", "B.AddToManager", "C.Update" }), Pass(GetBehaviourManager()));
    b[0]->onUpdate = nullptr;
    // B counts as newly added, so it has lost its place between A and C although all three share
    // order 0.
    EXPECT_EQ((Events{ "A.Update", "C.Update", "B.Update" }), Pass(GetBehaviourManager()));
}

TEST_F(BehaviourTest, ABehaviourRemovingItselfKeepsItsPlaceOutOfTheList)
{
    std::vector<TestBehaviour*> b = MakeBehaviours({ "A", "B" });
    // The behaviour leaves the list while the pass is standing on it; B must still be reached.
    b[0]->onUpdate = [](TestBehaviour& self) { self.SetEnabled(false); };
    EXPECT_EQ((Events{ "A.Update", "A.RemoveFromManager", "B.Update" }), Pass(GetBehaviourManager()));
    EXPECT_EQ(Events{ "B.Update" }, Pass(GetBehaviourManager()));
}

TEST_F(BehaviourTest, ABehaviourDestroyedInItsOwnUpdateDoesNotBreakThePass)
{
    std::vector<TestBehaviour*> b = MakeBehaviours({ "A", "B", "C" });
    b[1]->onUpdate = [](TestBehaviour& self) {
        // The game object is fetched first and gives up the component before it is destroyed, so
        // it holds no pointer to a dead one. Nothing may use self after the last call.
        GameObject& go = self.GetGameObject();
        go.RemoveComponentAtIndex(go.GetComponentIndex(&self));
        DestroySingleObject(&self);
    };
    // Unlike disabling, this way out logs no B.RemoveFromManager.
    EXPECT_EQ((Events{ "A.Update", "B.Update", "C.Update" }), Pass(GetBehaviourManager()));
    EXPECT_EQ((Events{ "A.Update", "C.Update" }), Pass(GetBehaviourManager()));
}

TEST_F(BehaviourTest, ABehaviourDestroyedBeforeItsTurnIsSkipped)
{
    std::vector<TestBehaviour*> b = MakeBehaviours({ "A", "B" });
    // b[1] dangles once this callback has run, so the test makes one pass and doesn't touch it
    // again.
    b[0]->onUpdate = [&b](TestBehaviour&) {
        GameObject& go = b[1]->GetGameObject();
        go.RemoveComponentAtIndex(go.GetComponentIndex(b[1]));
        DestroySingleObject(b[1]);
    };
    EXPECT_EQ(Events{ "A.Update" }, Pass(GetBehaviourManager()));
}

TEST_F(BehaviourTest, AnEmptyManagerPassDoesNothing)
{
    BehaviourManager manager;
    manager.Update();
    EXPECT_TRUE(BehaviourEvents().empty());
}

TEST_F(BehaviourTest, AddBehaviourMovesANodeFromAnyListAndRemoveLeavesUnlinkedNodesAlone)
{
    TestBehaviour owner(&GetDefaultAllocator(), 0);
    owner.label = "N";
    // A node made by hand links the owner to a manager without a game object or SetEnabled.
    BehaviourListNode node(&owner);
    BehaviourManager first;
    BehaviourManager second;
    first.RemoveBehaviour(node);
    EXPECT_FALSE(node.IsInList());

    first.AddBehaviour(node, 3);
    // Adding to the second manager takes the node out of the first, which is why first.Update()
    // logs nothing.
    second.AddBehaviour(node, 3);
    first.Update();
    EXPECT_TRUE(BehaviourEvents().empty());
    second.Update();
    EXPECT_EQ(Events{ "N.Update" }, BehaviourEvents());
    second.RemoveBehaviour(node);
    EXPECT_FALSE(node.IsInList());
}

TEST_F(BehaviourTest, DeletingAManagerUnlinksTheNodesItHeld)
{
    TestBehaviour owner(&GetDefaultAllocator(), 0);
    BehaviourListNode pending(&owner);
    BehaviourListNode active(&owner);
    {
        // The inner scope ends the manager before the nodes, so they can be asked afterwards
        // whether they are still linked.
        FixedBehaviourManager manager;
        manager.AddBehaviour(active, 0);
        manager.Update();
        // Added after the pass, so the manager dies holding one node that has been through a pass
        // and one that hasn't.
        manager.AddBehaviour(pending, 1);
    }
    EXPECT_FALSE(pending.IsInList());
    EXPECT_FALSE(active.IsInList());
}

TEST_F(BehaviourTest, ManagersExistBetweenTheClassCallbacks)
{
    ASSERT_NE(nullptr, GetBehaviourManager());
    DestroyBehaviourManagers();
    EXPECT_EQ(nullptr, GetBehaviourManager());
    EXPECT_EQ(nullptr, GetFixedBehaviourManager());
    EXPECT_EQ(nullptr, GetLateBehaviourManager());
    EXPECT_EQ(nullptr, GetUpdateManager());
    // The managers are global and the fixture doesn't make them, so they must be back before
    // another test asks for one.
    CreateBehaviourManagers();
    // The cast gives null for a missing manager and for one of the wrong class, so one check
    // covers both.
    EXPECT_NE(nullptr, dynamic_cast<BehaviourManager*>(GetBehaviourManager()));
    EXPECT_NE(nullptr, dynamic_cast<FixedBehaviourManager*>(GetFixedBehaviourManager()));
    EXPECT_NE(nullptr, dynamic_cast<LateBehaviourManager*>(GetLateBehaviourManager()));
    EXPECT_NE(nullptr, dynamic_cast<UpdateManager*>(GetUpdateManager()));
}
}

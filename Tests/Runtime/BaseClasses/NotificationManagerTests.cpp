/*
 * Tests registering, posting and removing receivers of the OnDestroyedComponent notification. A
 * receiver is registered as a callback, an opaque pointer and the object it watches; destroying
 * that object or posting by hand then runs the callbacks, which append to gCalls. The notification
 * manager is shared by the whole program, so the fixture removes its receivers after each test and
 * empties gCalls before the next.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Tests/Runtime/BaseClasses/ObjectModelTestSupport.h"

namespace
{
struct Call
{
    int target;
    void* receiver;
    bool operator==(const Call& o) const { return target == o.target && receiver == o.receiver; }
};
std::vector<Call> gCalls;

// Keeps the instance ID, not the pointer, because the target may be gone by the time the test
// compares.
void Remember(Object* target, void* receiver)
{
    gCalls.push_back({ target->GetInstanceID(), receiver });
}

// Changes the manager's registrations from inside the post that is calling it.
void RememberAndLeave(Object* target, void* receiver)
{
    Remember(target, receiver);
    GetNotificationManager().RemoveReceiver(kOnDestroyedComponent, receiver);
}

class NotificationTest : public ::testing::Test
{
protected:
    void SetUp() override { gCalls.clear(); }
    // The receivers are members of the fixture, so a registration left behind would hold an
    // address that dies with the test. Removing one that isn't registered just returns false.
    void TearDown() override
    {
        for (void* r : { (void*)&receiverA, (void*)&receiverB })
            GetNotificationManager().RemoveReceiver(kOnDestroyedComponent, r);
    }
    // Only the addresses matter, as identities for the two receivers.
    int receiverA = 0;
    int receiverB = 0;
};
}

TEST_F(NotificationTest, TheNotificationMessageHasItsOwnIndex)
{
    ASSERT_NE(nullptr, GetNotificationManagerPtr());
    // Notification messages are numbered separately, so this is 0 even though the message handler
    // reports -1 for the name.
    EXPECT_EQ(0, kOnDestroyedComponent.messageID);
}

TEST_F(NotificationTest, ReceiversOfADestroyedComponentAreCalledInRegistrationOrder)
{
    NotificationManager& manager = GetNotificationManager();
    TestComponent* watched = NewComponent<TestComponent>();
    TestComponent* other = NewComponent<TestComponent>();
    // Read now, since the object can't be asked after it is destroyed.
    const int watchedID = watched->GetInstanceID();
    manager.AddReceiver(kOnDestroyedComponent, &Remember, &receiverA, watched);
    manager.AddReceiver(kOnDestroyedComponent, &Remember, &receiverB, other);
    manager.AddReceiver(kOnDestroyedComponent, &Remember, &receiverB, watched);

    DestroySingleObject(watched);
    EXPECT_EQ(std::vector<Call>({ { watchedID, &receiverA }, { watchedID, &receiverB } }), gCalls);

    // Posting again reaches them again: receivers remove themselves.
    gCalls.clear();
    manager.PostNotification(kOnDestroyedComponent, other);
    EXPECT_EQ(std::vector<Call>({ { other->GetInstanceID(), &receiverB } }), gCalls);
    DestroySingleObject(other);
}

// One removal drops receiverA for both a and b, and a second finds nothing. Destroying a then
// calls nobody, and destroying b calls only receiverB.
TEST_F(NotificationTest, RemoveReceiverDropsEveryRegistrationOfTheReceiver)
{
    NotificationManager& manager = GetNotificationManager();
    TestComponent* a = NewComponent<TestComponent>();
    TestComponent* b = NewComponent<TestComponent>();
    manager.AddReceiver(kOnDestroyedComponent, &Remember, &receiverA, a);
    manager.AddReceiver(kOnDestroyedComponent, &Remember, &receiverA, b);
    manager.AddReceiver(kOnDestroyedComponent, &Remember, &receiverB, b);

    EXPECT_TRUE(manager.RemoveReceiver(kOnDestroyedComponent, &receiverA));
    EXPECT_FALSE(manager.RemoveReceiver(kOnDestroyedComponent, &receiverA));
    DestroySingleObject(a);
    DestroySingleObject(b);
    ASSERT_EQ(1u, gCalls.size());
    EXPECT_EQ(&receiverB, gCalls[0].receiver);
}

TEST_F(NotificationTest, ACallbackMayRemoveRegistrationsWhileThePostRuns)
{
    NotificationManager& manager = GetNotificationManager();
    TestComponent* watched = NewComponent<TestComponent>();
    manager.AddReceiver(kOnDestroyedComponent, &RememberAndLeave, &receiverA, watched);
    manager.AddReceiver(kOnDestroyedComponent, &RememberAndLeave, &receiverB, watched);
    manager.PostNotification(kOnDestroyedComponent, watched);
    // Removing receiverA during the post must not make it skip receiverB or call either one twice.
    EXPECT_EQ(2u, gCalls.size());
    EXPECT_FALSE(manager.RemoveReceiver(kOnDestroyedComponent, &receiverA));
    EXPECT_FALSE(manager.RemoveReceiver(kOnDestroyedComponent, &receiverB));
    DestroySingleObject(watched);
    EXPECT_EQ(2u, gCalls.size());
}

TEST_F(NotificationTest, MessagesWithoutTheNotificationOptionAreIgnored)
{
    NotificationManager& manager = GetNotificationManager();
    TestComponent* watched = NewComponent<TestComponent>();
    // Registering is ignored too, not just posting: the removal below finds nothing to remove.
    manager.AddReceiver(kOnLayersChanged, &Remember, &receiverA, watched);
    manager.PostNotification(kOnLayersChanged, watched);
    EXPECT_FALSE(manager.RemoveReceiver(kOnLayersChanged, &receiverA));
    DestroySingleObject(watched);
    EXPECT_TRUE(gCalls.empty());
}

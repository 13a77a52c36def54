// Trigger and collision messages: who hears them, in which order, with what
// record, and what destruction inside a handler does.
#include <gtest/gtest.h>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Returns the messages one receiver got, in delivery order, so that comparing vectors also checks
// order and count. compare(0, n, prefix) == 0 is a starts-with test: the default "On" takes each
// callback, "OnCollisionStay" just that one.
std::vector<std::string> Heard(const std::string& receiver, const std::string& prefix = "On")
{
    std::vector<std::string> out;
    for (const HeardMessage& h : HeardMessages())
        if (h.receiver == receiver && h.message.compare(0, prefix.size(), prefix) == 0)
            out.push_back(h.message);
    return out;
}


class CollisionMessageTest : public PhysicsWorldTest
{
protected:
    // The slab is 1 high and centred at y = -0.5, so its top lies at y = 0. The interest goes to
    // the probe: with 1 a handler asks for OnCollisionStay, with 0 and 2 it does not. Trigger
    // messages arrive with 0 as well.
    GameObject& Floor(int interest)
    {
        GameObject& floor = Make("Floor", Vector3f(0, -0.5f, 0), { "BoxCollider" });
        Get<BoxCollider>(floor).SetSize(Vector3f(20, 1, 20));
        Probe(floor, interest);
        return floor;
    }
    GameObject& Box(const char* name, const Vector3f& at, int interest)
    {
        GameObject& box = Make(name, at, { "Rigidbody", "BoxCollider" });
        Probe(box, interest);
        return box;
    }
};

TEST_F(CollisionMessageTest, ALandingIsEnteredOnceBothSidesToldAndLiftOffExits)
{
    GameObject& floor = Floor(2);
    // Interest 2 on both sides keeps stay messages out, so forty steps of rest still leave one
    // entry for each receiver.
    GameObject& box = Box("Box", Vector3f(0, 0.7f, 0), 2);
    Step(40);
    EXPECT_EQ((std::vector<std::string>{ "OnCollisionEnter" }), Heard("Box"));
    EXPECT_EQ((std::vector<std::string>{ "OnCollisionEnter" }), Heard("Floor"));
    // The floor was made first: it is side A, told before the box.
    ASSERT_EQ(2u, HeardMessages().size());
    EXPECT_EQ("Floor", HeardMessages()[0].receiver);
    EXPECT_EQ(0, HeardMessages()[0].record.receivingSide);
    EXPECT_EQ(1, HeardMessages()[1].record.receivingSide);
    // This reference points into the message list, so it has to be read before the clear() below
    // empties that list.
    const Collision& record = HeardMessages()[0].record;
    EXPECT_EQ(&Get<BoxCollider>(floor), record.colliderA);
    EXPECT_EQ(&Get<BoxCollider>(box), record.colliderB);
    // The floor has a collider but no Rigidbody, so its body slot in the record is null.
    EXPECT_EQ(nullptr, record.rigidbodyA);
    EXPECT_EQ(&Get<Rigidbody>(box), record.rigidbodyB);
    ASSERT_FALSE(record.contacts.empty());
    EXPECT_EQ(&Get<BoxCollider>(box), record.contacts[0].colliderB);
    EXPECT_LT(record.relativeVelocity.y, 0.0f + 1e-3f);

    HeardMessages().clear();
    // Setting the position lifts the box clear of the floor at once, so a single step is enough to
    // find the contact gone.
    Get<Rigidbody>(box).SetPosition(Vector3f(0, 5, 0));
    Step(1);
    EXPECT_EQ((std::vector<std::string>{ "OnCollisionExit" }), Heard("Box"));
    EXPECT_EQ((std::vector<std::string>{ "OnCollisionExit" }), Heard("Floor"));
}

TEST_F(CollisionMessageTest, StayIsSentOnlyWhereAHandlerAsksForIt)
{
    struct Case
    {
        int floorInterest;
        int boxInterest;
        bool stays;
    };
    // One side asking is enough for the pair: in { 1, 0 } only the floor wants stay messages, yet
    // the box, which is the one checked, hears them too.
    for (const Case c : { Case{ 0, 0, false }, Case{ 2, 2, false }, Case{ 1, 0, true }, Case{ 0, 1, true } })
    {
        SCOPED_TRACE(c.floorInterest * 10 + c.boxInterest);
        HeardMessages().clear();
        // The record counter runs on across cases, so each case compares with its own starting
        // value.
        const uint64_t records = PhysicsManager::GetCollisionRecordCount();
        GameObject& floor = Floor(c.floorInterest);
        GameObject& box = Box("Box", Vector3f(0, 0.5f, 0), c.boxInterest);
        Step(5);
        EXPECT_EQ(c.stays, !Heard("Box", "OnCollisionStay").empty());
        // A pair without handlers makes no record at all.
        if (c.floorInterest == 0 && c.boxInterest == 0)
            EXPECT_EQ(records, PhysicsManager::GetCollisionRecordCount());
        else
            EXPECT_LT(records, PhysicsManager::GetCollisionRecordCount());
        // Both objects go, and a step runs without them, before the next case puts new ones with
        // the same names in the same place.
        Destroy(box);
        Destroy(floor);
        Step(1);
    }
}

TEST_F(CollisionMessageTest, TriggersComeBeforeCollisionsInAStepAndTellBothSides)
{
    GameObject& floor = Floor(2);
    GameObject& volume = Make("Volume", Vector3f(0, 0.5f, 0), { "BoxCollider" });
    Get<BoxCollider>(volume).SetIsTrigger(true);
    Get<BoxCollider>(volume).SetSize(Vector3f(4, 1, 4));
    // Interest 0 is enough here, since trigger messages do not depend on it.
    Probe(volume, 0);
    GameObject& box = Box("Box", Vector3f(0, 0.5f, 0), 2);
    Step(1);
    std::vector<std::string> order;
    for (const HeardMessage& h : HeardMessages())
        order.push_back(h.receiver + " " + h.message);
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ("Volume OnTriggerEnter", order[0]);
    EXPECT_EQ("Box OnTriggerEnter", order[1]);
    EXPECT_EQ("Floor OnCollisionEnter", order[2]);
    EXPECT_EQ("Box OnCollisionEnter", order[3]);
    // Each side is given the collider of the opposite side: the volume hears of the box, and the
    // box of the volume.
    EXPECT_EQ(&Get<BoxCollider>(box), HeardMessages()[0].other);
    EXPECT_EQ(&Get<BoxCollider>(volume), HeardMessages()[1].other);
    // One enter from the first step plus one stay for each of these two steps makes the three
    // messages expected.
    Step(2);
    EXPECT_EQ((std::vector<std::string>{ "OnTriggerEnter", "OnTriggerStay", "OnTriggerStay" }), Heard("Volume"));
    (void)floor;
}

TEST_F(CollisionMessageTest, ATriggerOnAChildOfABodyTellsTheBodysGameObjectOnlyThroughTheOtherSide)
{
    GameObject& wall = Make("Wall", Vector3f(0, 0, 0), { "BoxCollider" });
    Probe(wall, 0);
    GameObject& body = Box("Body", Vector3f(0, 3, 0), 0);
    Get<Rigidbody>(body).SetUseGravity(false);
    GameObject& sensor = Make("Sensor", Vector3f(0, 3, 0), { "SphereCollider" });
    Get<SphereCollider>(sensor).SetIsTrigger(true);
    Probe(sensor, 0);
    Get<Transform>(sensor).SetParent(&Get<Transform>(body));
    // The sensor was made without a body above it. Rebuilding the collider after parenting
    // attaches it to the parent's Rigidbody, which the assert confirms before the body is moved.
    Get<SphereCollider>(sensor).ReCreate();
    ASSERT_EQ(&Get<Rigidbody>(body), Get<SphereCollider>(sensor).GetRigidbody());
    Get<Rigidbody>(body).SetPosition(Vector3f(0, 0.2f, 0));
    Step(1);
    EXPECT_EQ((std::vector<std::string>{ "OnTriggerEnter" }), Heard("Sensor"));
    EXPECT_EQ((std::vector<std::string>{ "OnTriggerEnter" }), Heard("Wall"));
    // The body's own box overlaps the wall too and may report a collision, so the prefix narrows
    // the check to trigger messages.
    EXPECT_TRUE(Heard("Body", "OnTrigger").empty());
}

TEST_F(CollisionMessageTest, ImmediateDestructionIsRefusedInsideAHandlerAndADeferredOneLetsTheRestThrough)
{
    GameObject& floor = Floor(2);
    GameObject& first = Box("First", Vector3f(-3, 0.5f, 0), 2);
    GameObject& second = Box("Second", Vector3f(3, 0.5f, 0), 2);
    LogCapture log;
    bool refused = false;
    Get<PhysicsMessageProbe>(first).action = [&](const std::string& message) {
        if (message != "OnCollisionEnter")
            return;
        // The refusal shows as a false return, and the second box's collider stays, so its own
        // enter message can still arrive.
        refused = !DestroyObjectImmediateChecked(&Get<BoxCollider>(second));
        DestroyObjectDelayed(&first);
    };
    Step(1);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(log.Contains("Destroying object immediately is not permitted during physics trigger and contact callbacks. You must use Destroy instead."));
    EXPECT_EQ((std::vector<std::string>{ "OnCollisionEnter" }), Heard("Second"));
    // One enter for each box: the deferred destruction of the first takes neither message from the
    // floor.
    EXPECT_EQ(2u, Heard("Floor").size());
    (void)floor;
}

TEST_F(CollisionMessageTest, AReportFoundWhileTimeStandsStillIsToldAtTheNextFixedStep)
{
    GameObject& floor = Floor(2);
    // No fall can bring the box down while time stands still, so it starts 0.01 lower than the 0.5
    // used above.
    Box("Box", Vector3f(0, 0.49f, 0), 2);
    manager().UpdateWhileTimeStopped();
    EXPECT_TRUE(HeardMessages().empty());
    EXPECT_EQ(1u, manager().GetContactQueue().size());
    Step(1);
    EXPECT_EQ((std::vector<std::string>{ "OnCollisionEnter" }), Heard("Box"));
    (void)floor;
}

TEST_F(CollisionMessageTest, AColliderDestroyedBetweenTheStillStepAndTheFixedStepIsSkipped)
{
    GameObject& floor = Floor(2);
    GameObject& box = Box("Box", Vector3f(0, 0.49f, 0), 2);
    GameObject& volume = Make("Volume", Vector3f(0, 0.5f, 0), { "BoxCollider" });
    Get<BoxCollider>(volume).SetIsTrigger(true);
    Probe(volume, 0);
    manager().UpdateWhileTimeStopped();
    // Each queue holds one entry, and the box is part of both. The floor and the volume have no
    // body and make no entry between them.
    ASSERT_EQ(1u, manager().GetContactQueue().size());
    ASSERT_EQ(1u, manager().GetTriggerQueue().size());
    // A script or a level load destroys the box immediately in between.
    Destroy(box);
    Step(1);
    // The survivors hear neither an enter nor an exit, because the queued entries name a collider
    // that is gone.
    EXPECT_TRUE(Heard("Floor").empty());
    EXPECT_TRUE(Heard("Volume").empty());
    (void)floor;
}
} // namespace

// View IDs, slots, networked instantiation, the RPC buffer and state
// synchronisation, on managers whose peer is a fake: the allocator's
// numbers, what goes out to which player and what comes back in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkMessages.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkViewIDAllocator.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Network/FakePeer.h"
#include "Tests/Runtime/Network/NetworkTestSupport.h"
#include "Tests/Runtime/Network/ReferenceBits.h"
#include "Tests/Runtime/Network/ViewTestIDs.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The client tests connect to this address, so a packet or RPC from it passes as the server's; the
// same bytes from another address are expected to be refused.
const SystemAddress kServerAddress("127.0.0.5", 25000);

// Runs one NetworkUpdate straight after handing over the packet, so a test can check the manager's
// reaction as soon as the call returns.
void Deliver(FakePeer& fake, NetworkManager& manager, const std::vector<unsigned char>& bytes, const SystemAddress& from)
{
    fake.Deliver(bytes, from);
    manager.NetworkUpdate();
}

// A player's init reaching the server (protocol 1).
void Join(FakePeer& fake, NetworkManager& server, const SystemAddress& player)
{
    // Player numbers follow the order of these calls and are not reused: after players 1 to 3 have
    // joined and 2 has left, the next to join is player 4.
    Deliver(fake, server, ReferenceBits().Byte(MsgClientInit).Number(1, 32).Packed(), player);
}

// A game object with a view observing its transform.
NetworkView& MakeView(const std::string& name, const NetworkViewID& id, int synchronization)
{
    // The new object is not recorded for TearDown. A test that calls this directly must leave the
    // destroying to the code under test; View() is the variant that registers the object with the
    // fixture.
    GameObject& object = CreateGameObject(name, "Transform", "NetworkView", nullptr);
    NetworkView& view = *object.QueryComponent<NetworkView>();
    view.SetObserved(object.QueryComponent<Transform>());
    view.SetStateSynchronization(synchronization);
    view.SetViewID(id);
    return view;
}

// The engine messages sent to the address, by the ID after their timestamp.
std::vector<int> StateMessagesTo(const FakePeer& fake, const SystemAddress& to, size_t from = 0)
{
    // Tests pass as from the size of fake.sent noted before an action, which limits the result to
    // what that action sent. The size check comes before the two index reads, so a short packet is
    // skipped and not read past its end.
    std::vector<int> ids;
    for (size_t i = from; i < fake.sent.size(); ++i)
        if (fake.sent[i].to == to && fake.sent[i].rpcName.empty() && fake.sent[i].data.size() > kTimestampedIDOffset &&
            fake.sent[i].data[0] == ID_TIMESTAMP)
            ids.push_back(fake.sent[i].data[kTimestampedIDOffset]);
    return ids;
}

// The results point into fake.sent and are not copies, so they hold only as long as its elements
// stay where they are.
std::vector<const FakeSend*> CallsNamed(const FakePeer& fake, const std::string& name)
{
    std::vector<const FakeSend*> calls;
    for (const FakeSend& send : fake.sent)
        if (send.rpcName == name)
            calls.push_back(&send);
    return calls;
}

// The tests' clone: the same hierarchy of transforms and views, placed
// where asked (the player's cloning is tested with the player).
GameObject& CopyHierarchy(GameObject& source)
{
    // Only the name and the kinds of component are taken over. View IDs, observed components and
    // synchronisation modes are not copied, so the IDs a test later finds on a clone were put
    // there by the manager.
    GameObject& copy = source.QueryComponent<NetworkView>() != nullptr
                           ? CreateGameObject(source.GetName(), "Transform", "NetworkView", nullptr)
                           : CreateGameObject(source.GetName(), "Transform", nullptr);
    Transform& from = *source.QueryComponent<Transform>();
    // Children are copied depth first and attached in the source's order. The instantiate test
    // relies on this order, since it expects the IDs to run root, first child, second child.
    for (int i = 0; i < from.GetChildrenCount(); ++i)
        CopyHierarchy(*from.GetChild(i)->GetGameObjectPtr())
            .QueryComponent<Transform>()
            ->SetParent(copy.QueryComponent<Transform>());
    return copy;
}

// Stands in for the player's clone hook. Only the root is placed at the position and rotation
// asked for; the children's own transforms are not carried over from the source.
Object* CloneForTests(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    GameObject* gameObject = dynamic_cast<GameObject*>(&source);
    // The hook takes a plain Object, so something that is not a game object yields null and no
    // clone.
    if (gameObject == nullptr)
        return nullptr;
    GameObject& copy = CopyHierarchy(*gameObject);
    copy.QueryComponent<Transform>()->SetPositionAndRotation(position, rotation);
    return &copy;
}

// Gives each test its own clone and destroy hooks and cleans up the objects registered in
// m_Objects. The hooks are global state, so they are saved before the test and put back
// afterwards, or later tests would run with these.
class NetworkViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The event list is shared between tests, so entries left by an earlier one are dropped
        // first.
        NetworkEvents().clear();
        m_SavedHooks = GetNetworkViewPlayerHooks();
        SetNetworkViewPlayerHooks(NetworkViewPlayerHooks{ &CloneForTests, &DestroyObjectHighLevel });
    }
    // Runs after the test body has returned, when the fake and the manager declared there are
    // already gone, and also after a failed ASSERT has ended the body early. The hooks are
    // therefore restored even for a failing test.
    void TearDown() override
    {
        for (GameObject* object : m_Objects)
            DestroyObjectHighLevel(*object);
        SetNetworkViewPlayerHooks(m_SavedHooks);
    }
    static void DestroyObjectHighLevel(Object& object)
    {
        // An Object of another type is left alone.
        if (GameObject* gameObject = dynamic_cast<GameObject*>(&object))
            DestroyGameObjectAndComponents(gameObject);
    }
    // Use this for a view that is still alive when the test ends. One that the test itself gets
    // destroyed must come from MakeView, because TearDown would otherwise destroy it a second
    // time.
    NetworkView& View(const std::string& name, const NetworkViewID& id, int synchronization = NetworkView::kReliableDeltaCompressed)
    {
        NetworkView& view = MakeView(name, id, synchronization);
        m_Objects.push_back(view.GetGameObjectPtr());
        return view;
    }

    NetworkViewPlayerHooks m_SavedHooks;
    std::vector<GameObject*> m_Objects;
};
} // namespace

TEST(ViewIDAllocator, FirstIDsRequestThresholdsAndOwnersOnBothSides)
{
    // A server feeds itself batch 0 without its ID 0; a client starts at its first batch.
    NetworkViewIDAllocator server;
    // Batches hold 50 IDs here, 100 is the stock of IDs to keep at hand, and the last argument is
    // the allocator's own player number, 0 for the server and 7 for the client below.
    server.Clear(50, 100, 0, 0);
    server.FeedAvailableBatchOnServer(server.AllocateBatch(0));
    EXPECT_EQ(Allocated(1), server.AllocateViewID());
    NetworkViewIDAllocator client;
    client.Clear(50, 100, 0, 7);
    client.FeedAvailableBatchOnClient(3);
    client.FeedAvailableBatchOnClient(4);
    // Batch n covers the IDs from 50n to 50n + 49 and the batch fed first is used first, so the
    // client starts at 3 * 50 = 150.
    EXPECT_EQ(Allocated(150), client.AllocateViewID());

    struct ThresholdCase
    {
        std::vector<int> batches;
        int allocated;
        int inFlight;
        int requests;
    };
    // The answer is the number of batches that lifts the free IDs, plus 50 for each request in
    // flight, back to at least 100. With one ID taken from two batches 99 are left, so one is
    // needed, or none if one is in flight (149). With 49 taken from a single batch 1 is left, 99
    // are missing, and that takes two.
    const ThresholdCase thresholds[] = {
        { { 3, 4 }, 0, 0, 0 }, { { 3, 4 }, 1, 0, 1 }, { { 3, 4 }, 1, 1, 0 },
        { {}, 0, 0, 2 },       { {}, 0, 1, 1 },       { { 3 }, 49, 0, 2 },
    };
    for (const ThresholdCase& c : thresholds)
    {
        // A fresh allocator for each row keeps the batches and requests of one case out of the
        // next.
        NetworkViewIDAllocator allocator;
        allocator.Clear(50, 100, 0, 7);
        for (int batch : c.batches)
            allocator.FeedAvailableBatchOnClient(batch);
        for (int i = 0; i < c.allocated; ++i)
            allocator.AllocateViewID();
        allocator.AddRequestsInFlight(c.inFlight);
        EXPECT_EQ(c.requests, allocator.ShouldRequestMoreBatches())
            << c.batches.size() << " batches, " << c.allocated << " taken, " << c.inFlight << " in flight";
    }

    // Owners: the server knows every batch it handed out; a client knows its own
    // and takes the rest for the server's.
    NetworkViewIDAllocator owners;
    owners.Clear(50, 100, 0, 0);
    // Batches are numbered in the order of the calls: 0 goes to the server, 1 and 2 to player 1,
    // and 3 to player 2.
    for (int player : { 0, 1, 1, 2 })
        owners.AllocateBatch(player);
    struct OwnerCase
    {
        const NetworkViewIDAllocator* side;
        NetworkViewID id;
        int owner;
    };
    // On the server 160 / 50 gives batch 3, so player 2, while 250 falls in batch 5, which was not
    // handed out, so -1. The client holds batches 3 and 4, so 150 to 249 are its own. Scene IDs
    // count as the server's on both sides.
    const OwnerCase cases[] = {
        { &owners, Allocated(10), 0 },  { &owners, Allocated(60), 1 }, { &owners, Allocated(149), 1 },
        { &owners, Allocated(160), 2 }, { &owners, Allocated(250), -1 }, { &owners, Scene(3), 0 },
        { &client, Allocated(160), 7 }, { &client, Allocated(249), 7 }, { &client, Allocated(10), 0 },
        { &client, Scene(3), 0 },
    };
    for (const OwnerCase& c : cases)
        EXPECT_EQ(c.owner, c.side->FindOwner(c.id)) << (c.side == &client ? "client " : "server ") << c.id.ToString();
}

TEST(ViewIDAllocator, BatchesStopAtTheCompactRangeAndUnusedOnesAreCountedPerPlayer)
{
    // With 0x10000000 IDs a batch, batch 0 ends at 0x0FFFFFFF and batch 1 at 0x1FFFFFFF, the
    // highest ID that can be written. Batch 2 would start at 0x20000000, so it is refused with -1.
    NetworkViewIDAllocator large;
    large.Clear(0x10000000, 100, 0, 0);
    EXPECT_EQ(0, large.AllocateBatch(1));
    EXPECT_EQ(1, large.AllocateBatch(1));
    EXPECT_EQ(-1, large.AllocateBatch(1)) << "IDs above 0x1FFFFFFF cannot be written";

    NetworkViewIDAllocator allocator;
    allocator.Clear(50, 100, 0, 0);
    // Player 1 gets batches 1, 3 and 4, and player 2 gets batch 2.
    for (int player : { 0, 1, 2, 1, 1 })
        allocator.AllocateBatch(player);
    EXPECT_EQ(3, allocator.MaximumOutstandingBatches());
    EXPECT_EQ(3, allocator.OutstandingBatches(1));
    EXPECT_EQ(1, allocator.OutstandingBatches(2));
    // ID 160 lies in batch 3, so player 1's batches 1 and 3 count as spent and only batch 4 stays
    // outstanding. Batch 2 has a lower number too, but it is player 2's and keeps its count.
    allocator.NoteUse(Allocated(160));
    EXPECT_EQ(1, allocator.OutstandingBatches(1)) << "batches up to the highest one used are spent";
    EXPECT_EQ(1, allocator.OutstandingBatches(2));
    // 199 is the last ID of batch 3 and 100 the first of player 2's batch 2. Scene ID 60 has a
    // number inside batch 1 but is not an allocated ID, and 5000 would be in batch 100, which
    // nobody was given.
    EXPECT_TRUE(allocator.IsInBatchOf(Allocated(199), 1));
    EXPECT_FALSE(allocator.IsInBatchOf(Allocated(100), 1));
    EXPECT_FALSE(allocator.IsInBatchOf(Scene(60), 1));
    EXPECT_FALSE(allocator.IsInBatchOf(Allocated(5000), 1));
}

TEST_F(NetworkViewTest, AClientRequestsBatchesCountingTheOnesInFlight)
{
    FakePeer fake;
    TestNetworkManager client(&fake);
    ASSERT_EQ(0, client->Connect(kServerAddress.ToString(false), kServerAddress.port, 0, ""));
    Deliver(fake, *client, { ID_CONNECTION_REQUEST_ACCEPTED }, kServerAddress);
    // After two leading numbers come the player number 7, the batch size 50, and a count of 2
    // followed by that many batch numbers, 3 and 4. The client is connected only once this has
    // arrived.
    Deliver(fake, *client,
            ReferenceBits().Byte(MsgSetPlayerID).Number(1, 32).Number(0, 32).Number(7, 32).Number(50, 32).Number(2, 32)
                .Number(3, 32).Number(4, 32).Packed(),
            kServerAddress);
    ASSERT_TRUE(client->IsClient());

    // The count is taken before each ID: the second allocation sees 99 left.
    EXPECT_EQ(Allocated(150), client->AllocateViewID());
    EXPECT_TRUE(CallsNamed(fake, "__RPCRequestViewIDBatch").empty());
    EXPECT_EQ(Allocated(151), client->AllocateViewID());
    EXPECT_EQ(1u, CallsNamed(fake, "__RPCRequestViewIDBatch").size()) << "99 left: one batch asked for";
    // These bring the total to 42 taken and 58 left. Together with the 50 IDs of the batch in
    // flight that is still above 100, so no second request goes out.
    for (int i = 0; i < 40; ++i)
        client->AllocateViewID();
    EXPECT_EQ(1u, CallsNamed(fake, "__RPCRequestViewIDBatch").size()) << "the batch in flight counts";
    ASSERT_EQ(kServerAddress, CallsNamed(fake, "__RPCRequestViewIDBatch")[0]->to);

    // The server's answer, then the client's IDs run on into the new batch.
    RakNet::BitStream batch;
    batch.Write((int32_t)9);
    RPCParameters answer;
    // The parameters point at the buffer of batch and do not own it, so batch has to outlive both
    // calls below that pass them to the handler.
    answer.input = batch.GetData();
    answer.numberOfBitsOfData = batch.GetNumberOfBitsUsed();
    answer.sender = kServerAddress;
    answer.functionName = "__RPCReceiveViewIDBatch";
    // The handler the manager registered is called directly, as the peer would on an incoming RPC.
    // Handling the answer also takes the request off the count in flight.
    fake.rpcs["__RPCReceiveViewIDBatch"](&answer);
    EXPECT_EQ(0, client->GetViewIDAllocator().GetRequestsInFlight());
    // Uses up the last 58 of the 100 IDs in batches 3 and 4. The next ID must then come from batch
    // 9, which starts at 9 * 50 = 450.
    for (int i = 0; i < 58; ++i)
        client->AllocateViewID();
    EXPECT_EQ(Allocated(450), client->AllocateViewID());
    EXPECT_EQ(7, client->GetViewIDAllocator().FindOwner(Allocated(499)));

    // An answer from anyone but the server is refused.
    LogCapture log;
    // Only the sender changes and the batch number is still 9, so accepting the call would show up
    // as a second 9 in the list of received batches.
    answer.sender = SystemAddress("127.0.0.99", 1234);
    fake.rpcs["__RPCReceiveViewIDBatch"](&answer);
    EXPECT_TRUE(log.Contains("is not a connected player"));
    EXPECT_EQ(std::vector<int>({ 3, 4, 9 }), client->GetViewIDAllocator().GetReceivedBatches());
}

TEST_F(NetworkViewTest, SceneViewIDsOfZeroOrOfAnotherViewAreReplacedByTheHighestPlusOne)
{
    FakePeer fake;
    TestNetworkManager server(&fake);
    NetworkView& first = View("first", Scene(4));
    NetworkView& second = View("second", Scene(9));
    NetworkView& third = View("third", Scene(2));
    struct SceneCase
    {
        NetworkView* view;
        NetworkViewID asked;
        NetworkViewID given;
    };
    // The IDs in use are 4, 9 and 2, so the replacement is 9 + 1 = 10. A view may keep an ID it
    // already holds; 4 is refused to the third view because the first has it, yet accepted for the
    // first. An allocated ID is no valid scene ID and is replaced as well.
    const SceneCase cases[] = {
        { &third, Scene(2), Scene(2) },
        { &third, Scene(4), Scene(10) },
        { &third, Scene(0), Scene(10) },
        { &third, Allocated(3), Scene(10) },
        { &first, Scene(4), Scene(4) },
    };
    for (const SceneCase& c : cases)
    {
        LogCapture log;
        // The call only returns an ID and does not give it to the view, which is why several rows
        // in turn, and the check after the loop, all get 10.
        EXPECT_EQ(c.given, server->ValidateSceneViewID(c.view, c.asked)) << c.asked.ToString();
        EXPECT_EQ(c.given != c.asked, log.Contains("Fixing invalid scene view ID")) << c.asked.ToString();
    }
    EXPECT_EQ(Scene(10), server->GetNextSceneViewID());
    EXPECT_EQ(Scene(9), second.GetViewID());
}

TEST_F(NetworkViewTest, ANewPlayerTakesTheFirstFreeSlotWithItsInitialStateClearedAndInScope)
{
    FakePeer fake;
    TestNetworkManager server(&fake);
    ASSERT_EQ(0, server->InitializeServer(8, 25000, false));
    // With a rate of 0 the NetworkUpdate inside Join and Deliver sends no state by itself. State
    // goes out only where the test calls SendStateToAllButOwner, so the messages can be counted
    // tick by tick.
    server->SetSendRate(0.0f);
    NetworkView& view = View("view", Scene(1));
    for (int n : { 1, 2, 3 })
        Join(fake, *server, Player(n));
    view.SendStateToAllButOwner();
    for (int slot : { 0, 1, 2 })
        EXPECT_TRUE(view.HasSentInitialState(slot)) << slot;
    // SetScope takes the player number, while HasSentInitialState and IsInScope take the slot.
    // Player 2 sits in slot 1, so this leaves an out-of-scope mark there that the slot's next
    // owner must not inherit.
    ASSERT_TRUE(view.SetScope(2, false));

    // Player 2 leaves; the next player takes slot 1, in scope and without its initial state.
    Deliver(fake, *server, { ID_DISCONNECTION_NOTIFICATION }, Player(2));
    Join(fake, *server, Player(4));
    Join(fake, *server, Player(5));
    struct SlotCase
    {
        int player;
        int slot;
        bool initialSent;
    };
    // Players 1, 2 and 3 held slots 0, 1 and 2. Player 2's leaving frees slot 1, which player 4
    // takes; player 5 finds 0 to 2 occupied and gets slot 3. Players 1 and 3 keep both their slots
    // and their record of a sent initial state.
    for (const SlotCase& c : { SlotCase{ 1, 0, true }, SlotCase{ 3, 2, true }, SlotCase{ 4, 1, false },
                               SlotCase{ 5, 3, false } })
    {
        const PlayerTable* entry = server->GetPlayerEntry(c.player);
        ASSERT_NE(nullptr, entry) << c.player;
        EXPECT_EQ(c.slot, entry->initIndex) << c.player;
        EXPECT_EQ(c.initialSent, view.HasSentInitialState(c.slot)) << c.player;
        EXPECT_TRUE(view.IsInScope(c.slot)) << c.player;
    }
    const size_t before = fake.sent.size();
    view.SendStateToAllButOwner();
    EXPECT_EQ(std::vector<int>{ MsgInitialState }, StateMessagesTo(fake, Player(4), before));
    EXPECT_EQ(std::vector<int>{ MsgInitialState }, StateMessagesTo(fake, Player(5), before));
    EXPECT_TRUE(StateMessagesTo(fake, Player(1), before).empty()) << "a view that does not move sends no updates";
}

TEST_F(NetworkViewTest, AnInstantiateCarriesItsParametersAndAReceiverKeepsAMismatchedClone)
{
    FakePeer fake;
    TestNetworkManager server(&fake);
    ASSERT_EQ(0, server->InitializeServer(8, 25000, false));
    server->SetSendRate(0.0f);
    Join(fake, *server, Player(1));
    GameObject& prefab = CreateGameObject("ship", "Transform", "NetworkView", nullptr);
    for (const char* part : { "left", "right" })
    {
        GameObject& child = CreateGameObject(part, "Transform", "NetworkView", nullptr);
        child.QueryComponent<Transform>()->SetParent(prefab.QueryComponent<Transform>());
    }
    m_Objects.push_back(&prefab);
    const GUID guid(0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u);
    // The message names the prefab by its GUID, so this table has to be in place before
    // Instantiate is called, and again when the parameters are read back.
    std::map<GUID, PPtr<GameObject>, GUIDLess> prefabs;
    prefabs[guid] = &prefab;
    server->SetAssetToPrefab(prefabs);
    server->PostLoad(0);

    const size_t before = fake.sent.size();
    Object* clone = server->Instantiate(prefab, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), 5);
    ASSERT_NE(nullptr, clone);
    m_Objects.push_back(dynamic_cast<GameObject*>(clone));
    std::vector<const FakeSend*> calls = CallsNamed(fake, "__RPCNetworkInstantiate");
    ASSERT_EQ(1u, calls.size());
    ASSERT_EQ(Player(1), calls[0]->to);
    ASSERT_LT(before, fake.sent.size());
    // Group, GUID, whole object (255), position, rotation, three compact view IDs (1, 2, 3).
    ReferenceBits expected;
    // The fields appear in the order in which they are written, starting with the group 5 passed
    // to Instantiate. The rotation has its w last, and the final 3 is the number of view IDs that
    // follow.
    expected.Number(5, 32).Number(0x11111111u, 32).Number(0x22222222u, 32).Number(0x33333333u, 32).Number(0x44444444u, 32)
        .Byte(255).Float(1).Float(2).Float(3).Float(0).Float(0).Float(0).Float(1).Number(3, 32);
    // Each of these IDs takes 16 bits: the two bits 01 and then the number in 14 bits.
    for (uint32_t id : { 1u, 2u, 3u })
        expected.Bits("01").RightAligned(id, 14);
    EXPECT_EQ(expected.Packed(), calls[0]->data);
    EXPECT_EQ(expected.Size(), calls[0]->rpcBits);
    ASSERT_EQ(1u, server->GetRPCBuffer().size()) << "instantiates are buffered";
    // The buffered call is filed under the ID of the clone's root, the first of the three.
    EXPECT_EQ(Allocated(1), server->GetRPCBuffer().front().viewID);

    // The same parameters with one view fewer in the receiver's prefab.
    GameObject* right = prefab.QueryComponent<Transform>()->GetChild(1)->GetGameObjectPtr();
    // The child leaves its parent as it goes.
    DestroyGameObjectHierarchy(*right);
    // The last argument makes the stream copy the bytes, so the recorded call stays untouched
    // although its const is cast away.
    RakNet::BitStream parameters(const_cast<unsigned char*>(calls[0]->data.data()), (unsigned)calls[0]->data.size(), true);
    LogCapture log;
    // Three IDs arrive for a prefab that now has two views. The mismatch is logged, but the clone
    // is kept: the root takes ID 1, the remaining child takes ID 2, and ID 3 is left over.
    Object* received = server->InstantiateFromParameters(parameters, Player(1), 2500);
    ASSERT_NE(nullptr, received);
    m_Objects.push_back(dynamic_cast<GameObject*>(received));
    EXPECT_TRUE(log.Contains("Network.Instantiate received non-matching number of view id's as contained in prefab"));
    std::vector<NetworkViewID> ids;
    GameObject& receivedObject = *dynamic_cast<GameObject*>(received);
    ids.push_back(receivedObject.QueryComponent<NetworkView>()->GetViewID());
    ids.push_back(receivedObject.QueryComponent<Transform>()->GetChild(0)->GetGameObjectPtr()->QueryComponent<NetworkView>()->GetViewID());
    EXPECT_EQ((std::vector<NetworkViewID>{ Allocated(1), Allocated(2) }), ids);
}

TEST_F(NetworkViewTest, ALateJoinerGetsTheBufferedCallsInTheirOrderWithOneTimestamp)
{
    FakePeer fake;
    TestNetworkManager server(&fake);
    ASSERT_EQ(0, server->InitializeServer(8, 25000, false));
    server->SetSendRate(0.0f);
    for (const char* name : { "first", "second", "third" })
    {
        RakNet::BitStream parameters;
        // Each call carries the first letter of its own name as a 32-bit number. The three letters
        // differ, so the check below can tell whether parameters and names still belong together
        // after the replay.
        parameters.Write((int32_t)name[0]);
        server->AddRPCToBuffer(name, 0, Allocated(1), 0, parameters);
    }
    // Nobody was connected while the calls were buffered, so what player 1 receives now can only
    // come from the buffer.
    Join(fake, *server, Player(1));
    std::vector<std::string> names;
    std::vector<RakNetTime> times;
    for (const FakeSend& send : fake.sent)
        if (send.to == Player(1) && !send.rpcName.empty())
        {
            names.push_back(send.rpcName);
            times.push_back(send.rpcTime);
            EXPECT_EQ(ReferenceBits().Number((uint32_t)send.rpcName[0], 32).Packed(), send.data) << send.rpcName;
        }
    EXPECT_EQ((std::vector<std::string>{ "first", "second", "third" }), names);
    ASSERT_EQ(3u, times.size());
    // The shared time must also be a real one: three zeros would be equal too.
    EXPECT_NE(0u, times[0]);
    EXPECT_TRUE(times[0] == times[1] && times[1] == times[2]);
}

TEST_F(NetworkViewTest, APlayersObjectsAreDestroyedOnceEachWithTheViewsOfTheirChildren)
{
    FakePeer fake;
    TestNetworkManager server(&fake);
    ASSERT_EQ(0, server->InitializeServer(8, 25000, false));
    server->SetSendRate(0.0f);
    Join(fake, *server, Player(1));
    Join(fake, *server, Player(2));
    uint32_t first = 1;
    // Searches for the start of player 1's batch instead of assuming the server's batch size. The
    // loop ends because joining has given player 1 a batch.
    while (server->GetViewIDAllocator().FindOwner(Allocated(first)) != 1)
        ++first;
    // A ship of three views and a lone view of player 1; a view of the server's.
    NetworkView& ship = MakeView("ship", Allocated(first), NetworkView::kReliableDeltaCompressed);
    for (uint32_t child : { first + 1, first + 2 })
        MakeView("part", Allocated(child), NetworkView::kNoStateSynchronization)
            .GetGameObjectPtr()
            ->QueryComponent<Transform>()
            ->SetParent(ship.GetGameObjectPtr()->QueryComponent<Transform>());
    MakeView("lone", Allocated(first + 3), NetworkView::kUnreliable);
    View("server's", Scene(1));
    // Destroyed with its children, as the player destroys it.
    SetNetworkViewPlayerHooks(NetworkViewPlayerHooks{ &CloneForTests, [](Object& object) {
        DestroyGameObjectHierarchy(dynamic_cast<GameObject&>(object));
    } });
    const size_t before = fake.sent.size();
    LogCapture log;
    server->DestroyPlayerObjects(1);
    // The parts belong to player 1 as well but are gone once the ship is destroyed. Looking each
    // of them up afterwards would log that it was not found.
    EXPECT_EQ(0u, log.CountContaining("not found")) << log.ConsoleText();
    std::vector<std::string> destroys;
    for (size_t i = before; i < fake.sent.size(); ++i)
        if (fake.sent[i].rpcName == "__RPCNetworkDestroy")
        {
            RakNet::BitStream id(fake.sent[i].data.data(), (unsigned)fake.sent[i].data.size(), false);
            NetworkViewID viewID;
            ASSERT_TRUE(NetworkViewID::Read(id, viewID));
            // The address is reduced to its port, 31001 for player 1 and 31002 for player 2, so
            // one string tells both who was told and which view was meant.
            destroys.push_back(std::to_string(fake.sent[i].to.port) + " " + viewID.ToString());
        }
    const std::string root = Allocated(first).ToString(), lone = Allocated(first + 3).ToString();
    // Sorting leaves the sending order out of the comparison. What counts is one destroy for each
    // root object and player, 2 * 2 = 4, with none for the parts.
    std::sort(destroys.begin(), destroys.end());
    EXPECT_EQ((std::vector<std::string>{ "31001 " + root, "31001 " + lone, "31002 " + root, "31002 " + lone }), destroys);
    EXPECT_NE(nullptr, server->ViewIDLookup(Scene(1)));
    // Covers the ship, its two parts and the lone view: the parts are gone too, although no
    // message named them.
    for (uint32_t id = first; id < first + 4; ++id)
        EXPECT_EQ(nullptr, server->ViewIDLookup(Allocated(id)));
}

TEST_F(NetworkViewTest, AStillTransformInModeOneSendsItsInitialStateOncePerPlayerAndUpdatesOnlyForDrift)
{
    FakePeer fake;
    TestNetworkManager server(&fake);
    ASSERT_EQ(0, server->InitializeServer(8, 25000, false));
    server->SetSendRate(0.0f);
    NetworkView& view = View("mover", Scene(1), NetworkView::kReliableDeltaCompressed);
    Transform& transform = *view.GetGameObjectPtr()->QueryComponent<Transform>();
    Join(fake, *server, Player(1));

    // Tick 0 is the initial state; each later tick drifts 4e-6 along x.
    std::vector<std::vector<int> > ticks;
    for (int tick = 0; tick <= 4; ++tick)
    {
        if (tick > 0)
            transform.SetLocalPosition(Vector3f(4e-6f * tick, 0, 0));
        const size_t before = fake.sent.size();
        view.SendStateToAllButOwner();
        ticks.push_back(StateMessagesTo(fake, Player(1), before));
    }
    const std::vector<std::vector<int> > expected = { { MsgInitialState }, {}, {}, { MsgStateUpdate }, {} };
    EXPECT_EQ(expected, ticks) << "the drift from the last value sent reaches 1.2e-5 on the third tick";

    // A second player gets its own initial state once; the first hears nothing new.
    Join(fake, *server, Player(2));
    const size_t before = fake.sent.size();
    view.SendStateToAllButOwner();
    // The second call shows that the initial state goes out once. The position has not changed
    // since tick 4, so neither player is due an update.
    view.SendStateToAllButOwner();
    EXPECT_EQ(std::vector<int>{ MsgInitialState }, StateMessagesTo(fake, Player(2), before));
    EXPECT_TRUE(StateMessagesTo(fake, Player(1), before).empty());
}

TEST_F(NetworkViewTest, ModeTwoSendsEveryTickAndScopeStopsAndResumesAPlayersUpdates)
{
    FakePeer fake;
    TestNetworkManager server(&fake);
    ASSERT_EQ(0, server->InitializeServer(8, 25000, false));
    server->SetSendRate(0.0f);
    NetworkView& view = View("still", Scene(1), NetworkView::kUnreliable);
    Join(fake, *server, Player(1));
    Join(fake, *server, Player(2));
    struct TickCase
    {
        int scopeChange;  // 0 none, -1 player 1 out, +1 player 1 back in
        std::vector<int> toFirst;
        std::vector<int> toSecond;
    };
    // A scope change lasts until the next one, so player 1 still gets nothing in the fourth row.
    // Back in scope it receives an update and not a second initial state, because leaving the
    // scope does not clear the record that the initial state was sent. Player 2 is unaffected
    // throughout.
    const TickCase ticks[] = {
        { 0, { MsgInitialState }, { MsgInitialState } },
        { 0, { MsgStateUpdate }, { MsgStateUpdate } },
        { -1, {}, { MsgStateUpdate } },
        { 0, {}, { MsgStateUpdate } },
        { +1, { MsgStateUpdate }, { MsgStateUpdate } },
    };
    int tick = 0;
    for (const TickCase& c : ticks)
    {
        if (c.scopeChange != 0)
        {
            ASSERT_TRUE(view.SetScope(1, c.scopeChange > 0));
        }
        const size_t before = fake.sent.size();
        view.SendStateToAllButOwner();
        EXPECT_EQ(c.toFirst, StateMessagesTo(fake, Player(1), before)) << "tick " << tick;
        EXPECT_EQ(c.toSecond, StateMessagesTo(fake, Player(2), before)) << "tick " << tick;
        ++tick;
    }
    for (const FakeSend& send : fake.sent)
        if (send.to == Player(1) && send.data.size() > kTimestampedIDOffset && send.data[kTimestampedIDOffset] == MsgStateUpdate)
        {
            EXPECT_EQ(UNRELIABLE_SEQUENCED, send.reliability);
        }
    LogCapture log;
    // No player 9 has joined, so the call returns false and logs the number.
    EXPECT_FALSE(view.SetScope(9, false));
    EXPECT_TRUE(log.Contains("Player index 9 not found when setting scope in network view"));
}

TEST_F(NetworkViewTest, AnUnsupportedObservedKindSendsOnlyTheInitialHeaderAndLogsEveryPack)
{
    FakePeer fake;
    TestNetworkManager server(&fake);
    ASSERT_EQ(0, server->InitializeServer(8, 25000, false));
    server->SetSendRate(0.0f);
    GameObject& object = CreateGameObject("probe", "Transform", "NetworkView", "NetworkEventProbe", nullptr);
    m_Objects.push_back(&object);
    NetworkView& view = *object.QueryComponent<NetworkView>();
    // Component 0 is the transform, 1 the view and 2 the probe, a kind that the view cannot pack.
    view.SetObserved(object.GetComponentPtrAtIndex(2));
    view.SetViewID(Scene(3));
    Join(fake, *server, Player(1));
    LogCapture log;
    const size_t before = fake.sent.size();
    for (int tick = 0; tick < 3; ++tick)
        view.SendStateToAllButOwner();
    // The initial message goes out even though nothing could be packed into it, and it counts as
    // sent, so the two later ticks send nothing. Each of the three attempts still logs its error.
    EXPECT_EQ(std::vector<int>{ MsgInitialState }, StateMessagesTo(fake, Player(1), before));
    EXPECT_EQ(3u, log.CountContaining("is not supported. Pack the state manually from a script."));
    const FakeSend* initial = nullptr;
    for (size_t i = before; i < fake.sent.size(); ++i)
        if (fake.sent[i].to == Player(1))
            initial = &fake.sent[i];
    ASSERT_NE(nullptr, initial);
    // The timestamp prefix, 128 and the 16-bit scene ID 3: nothing else.
    EXPECT_EQ(kTimestampedIDOffset + 1 + 2, initial->data.size());
    // The scene ID takes 2 + 4 + 10 = 16 bits, which are the last two bytes of the packet.
    EXPECT_EQ(ReferenceBits().Bits("00").RightAligned(0, 4).RightAligned(3, 10).Packed(),
              std::vector<unsigned char>(initial->data.end() - 2, initial->data.end()));
}

TEST_F(NetworkViewTest, ArrivingStateIsAppliedByModeAndRefusedForAClientsOwnViews)
{
    FakePeer fake;
    TestNetworkManager client(&fake);
    ASSERT_EQ(0, client->Connect(kServerAddress.ToString(false), kServerAddress.port, 0, ""));
    Deliver(fake, *client, { ID_CONNECTION_REQUEST_ACCEPTED }, kServerAddress);
    Deliver(fake, *client,
            ReferenceBits().Byte(MsgSetPlayerID).Number(1, 32).Number(0, 32).Number(7, 32).Number(50, 32).Number(1, 32)
                .Number(3, 32).Packed(),
            kServerAddress);
    ASSERT_TRUE(client->IsClient());
    NetworkView& reliable = View("reliable", Scene(1), NetworkView::kReliableDeltaCompressed);
    NetworkView& unreliable = View("unreliable", Scene(2), NetworkView::kUnreliable);
    // The client was given batch 3 of 50 IDs, so 150 is the first ID of its own.
    NetworkView& own = View("own", Allocated(150), NetworkView::kUnreliable);

    // The state a server would send: position (5, 6, 7), identity rotation, unit scale.
    const auto state = [](int id, const NetworkViewID& view, bool delta) {
        RakNet::BitStream stream;
        stream.Write((unsigned char)ID_TIMESTAMP);
        stream.Write((uint64_t)1500);
        stream.Write((unsigned char)id);
        NetworkViewID::Write(view, stream);
        PackedState recorded;
        // Only a delta compressed view's state is packed with a record. The flag has to match the
        // mode of the receiving view, which is why the loop below derives it from that view.
        ValuePacker packer(stream, delta ? &recorded : nullptr, nullptr, 0, false);
        Vector3f position(5, 6, 7), scale(1, 1, 1);
        Quaternionf rotation(0, 0, 0, 1);
        packer.SerializeVector3(position);
        packer.SerializeQuaternion(rotation);
        packer.SerializeVector3(scale);
        return std::vector<unsigned char>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    };
    struct ArrivalCase
    {
        NetworkView* view;
        int id;
        bool applied;
        const char* error;
    };
    // The order matters for the reliable view: its update is refused first, before the second row
    // delivers the initial state. The unreliable view accepts an update without one. The client's
    // own view refuses the update although it comes from the server.
    const ArrivalCase cases[] = {
        { &reliable, MsgStateUpdate, false, "but no initial state has ever been sent" },
        { &reliable, MsgInitialState, true, nullptr },
        { &unreliable, MsgStateUpdate, true, nullptr },
        { &own, MsgStateUpdate, false, "State update for an object this players owns has been received" },
    };
    for (const ArrivalCase& c : cases)
    {
        Transform& transform = *c.view->GetGameObjectPtr()->QueryComponent<Transform>();
        // Back to the origin before each packet, so that (5, 6, 7) can only come from this row's
        // state.
        transform.SetLocalPosition(Vector3f(0, 0, 0));
        LogCapture log;
        Deliver(fake, *client,
                state(c.id, c.view->GetViewID(), c.view->GetStateSynchronization() == NetworkView::kReliableDeltaCompressed),
                kServerAddress);
        EXPECT_EQ(c.applied ? Vector3f(5, 6, 7) : Vector3f(0, 0, 0), transform.GetLocalPosition())
            << c.view->GetGameObjectPtr()->GetName() << " " << c.id;
        if (c.error != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.error)) << c.error;
        }
    }
    // State from anyone but the server changes nothing.
    Transform& transform = *unreliable.GetGameObjectPtr()->QueryComponent<Transform>();
    transform.SetLocalPosition(Vector3f(0, 0, 0));
    LogCapture log;
    // The same state was applied to this view when it came from the server, so only the sender can
    // be the reason for refusing it here.
    Deliver(fake, *client, state(MsgStateUpdate, unreliable.GetViewID(), false), Player(3));
    EXPECT_EQ(Vector3f(0, 0, 0), transform.GetLocalPosition());
    EXPECT_TRUE(log.Contains("State update was received from someone else than the server")) << log.ConsoleText();
}

TEST_F(NetworkViewTest, GroupsOutsideZeroToThirtyOneAreRefusedAndTheOldGroupKept)
{
    NetworkView& view = View("grouped", Scene(1));
    view.SetGroup(4);
    // The nearest values outside the allowed range on either side.
    for (int group : { 32, -1 })
    {
        // A new capture for each value, so the message logged for 32 cannot satisfy the check for
        // -1.
        LogCapture log;
        view.SetGroup(group);
        EXPECT_TRUE(log.Contains("Groups must be between 0 and 31.")) << group;
        EXPECT_EQ(4, view.GetGroup()) << group;
    }
}

TEST_F(NetworkViewTest, ALevelPrefixOutsideFifteenBitsIsRefusedAndTheOldPrefixKept)
{
    TestNetworkManager manager;
    // 0x7FFF is the largest value that fits 15 bits and must be accepted; 0x8000 below is the
    // first that does not.
    manager->SetLevelPrefix(0x7FFF);
    EXPECT_EQ(0x7FFF, manager->GetLevelPrefix());
    manager->SetLevelPrefix(12);
    for (int prefix : { -1, 0x8000, 0x7FFFFFFF })
    {
        LogCapture log;
        manager->SetLevelPrefix(prefix);
        EXPECT_TRUE(log.Contains("does not fit the 15 bits of scene view IDs")) << prefix;
        EXPECT_EQ(12, manager->GetLevelPrefix()) << prefix;
    }
    // A scene view read from a file now carries the prefix kept.
    NetworkView& view = View("loaded", Scene(3));
    // PostLoad gives the scene view the manager's current prefix, so this also shows that the
    // refused values left 12 in force.
    view.PostLoad(1);
    EXPECT_EQ(12u, view.GetViewID().levelPrefix);
}

TEST_F(NetworkViewTest, ADisconnectClearsEveryViewsConnectionStateSoTheNextSessionStartsAfresh)
{
    FakePeer fake;
    TestNetworkManager server(&fake);
    ASSERT_EQ(0, server->InitializeServer(8, 25000, false));
    server->SetSendRate(0.0f);
    // The view outlives the first session on purpose: the test is about what the same view still
    // remembers when the second one begins.
    NetworkView& view = View("kept", Scene(1), NetworkView::kReliableDeltaCompressed);
    Join(fake, *server, Player(1));
    view.SendStateToAllButOwner();
    ASSERT_TRUE(view.HasSentInitialState(0));

    server->Disconnect(0, false);
    EXPECT_FALSE(view.HasSentInitialState(0));
    EXPECT_EQ(UNASSIGNED_SYSTEM_ADDRESS, view.GetOwnerAddress());

    // The next session's first player takes slot 0 again and gets the initial state, not an update.
    ASSERT_EQ(0, server->InitializeServer(8, 25000, false));
    Join(fake, *server, Player(2));
    const size_t before = fake.sent.size();
    // Had the mark for slot 0 survived the disconnect, player 2 would count as having its initial
    // state, and this still view would send it nothing at all.
    view.SendStateToAllButOwner();
    EXPECT_EQ(std::vector<int>{ MsgInitialState }, StateMessagesTo(fake, Player(2), before));
}

// A server against players built on the kit alone that send the engine's
// messages and calls with fields of their choosing: state for views they do
// not own, destroys and instantiates with others' view IDs, removals of
// others' buffered calls, endless batch requests and buffered calls, counts
// no message can hold, and calls from an address that is no player. Each is
// refused with a log, and the server's views, buffer and players, and what
// the honest player hears, stay as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkMessages.h"
#include "Runtime/Network/NetworkView.h"
#include "Tests/Platform/Network/KitTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Network/NetworkTestSupport.h"
#include "Tests/Runtime/Network/ViewTestIDs.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// These names go out on the wire, and the log text expected for the stranger's call quotes the
// first one, so it has to stay as the server registers it.
const char kDestroy[] = "__RPCNetworkDestroy";
const char kInstantiate[] = "__RPCNetworkInstantiate";
const char kRequestBatch[] = "__RPCRequestViewIDBatch";

// A player made of a kit peer: it joins with a client init of its own and
// then sends whatever a test writes.
class KitPlayer
{
public:
    // Connects; with join, sends the client init and waits for the player ID.
    bool Join(NetworkManager& server, bool join)
    {
        // The server listens on a port it was given at start, so the port is read back here. The
        // address is kept because Call and Send aim at it later.
        m_Server = SystemAddress("127.0.0.1", (uint16_t)server.GetLocalPort());
        if (!m_Peer->Connect("127.0.0.1", m_Server.port, nullptr, 0))
            return false;
        // Server and peer share this thread, so the accept can only arrive while AwaitPacket runs
        // the server's frames.
        if (!AwaitPacket(server, [](const ReceivedPacket& p) { return p.Id() == ID_CONNECTION_REQUEST_ACCEPTED; }))
            return false;
        // Without the client init the peer is connected to the transport but never becomes a
        // player, and m_PlayerID stays -1. The fixture's stranger is made this way.
        if (!join)
            return true;
        RakNet::BitStream init;
        init.Write((unsigned char)MsgClientInit);
        init.Write((int32_t)kNetworkProtocolVersion);
        m_Peer->Send(&init, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_Server, false);
        ReceivedPacket reply;
        if (!AwaitPacket(server, [](const ReceivedPacket& p) { return p.Id() == MsgSetPlayerID; }, &reply))
            return false;
        // The stream reads the reply's bytes in place (the false means no copy), so reply has to
        // outlive it.
        RakNet::BitStream in(reply.data.data(), (unsigned)reply.data.size(), false);
        int32_t version = 0, serverPlayer = 0;
        in.IgnoreBytes(1);
        // After the ID byte come the version, the server's player ID and this peer's own. The
        // reads stop at the first that fails, so a reply cut short makes the join fail.
        return in.Read(version) && in.Read(serverPlayer) && in.Read(m_PlayerID);
    }

    // Frames of the server until this peer receives a packet the predicate takes.
    bool AwaitPacket(NetworkManager& server, const std::function<bool(const ReceivedPacket&)>& wanted,
                     ReceivedPacket* found = nullptr)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (std::chrono::steady_clock::now() < end)
        {
            // Nothing else drives the server, so without this call it would neither take in what
            // the peer sent nor answer, and the wait would run out its eight seconds.
            server.NetworkUpdate();
            while (Packet* packet = m_Peer->Receive())
            {
                ReceivedPacket received;
                // The bytes are copied before DeallocatePacket gives the packet back, after which
                // its data may no longer be read.
                received.data.assign(packet->data, packet->data + packet->length);
                received.sender = packet->systemAddress;
                m_Peer->DeallocatePacket(packet);
                // Packets the predicate does not want are kept too, so that a later TakeHeardIDs
                // reports them instead of losing them.
                m_Heard.push_back(received);
                if (wanted(received))
                {
                    if (found != nullptr)
                        *found = received;
                    // Returns at the first match. Packets behind it stay queued in the peer for
                    // the next AwaitPacket or TakeHeardIDs.
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // The length goes to the kit in bits, not bytes. Calls and messages both use reliable ordered
    // delivery on channel 0, so they reach the server in the order the test wrote them.
    void Call(const char* name, const RakNet::BitStream& parameters)
    {
        RakNetTime now = RakNet::GetTime();
        m_Peer->RPC(name, reinterpret_cast<const char*>(parameters.GetData()), parameters.GetNumberOfBitsUsed(),
                    HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_Server, false, &now);
    }

    void Send(const RakNet::BitStream& message)
    {
        m_Peer->Send(&message, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_Server, false);
    }

    // An update of the view's transform state: position, rotation, scale.
    void SendState(const NetworkViewID& view, const Vector3f& position)
    {
        RakNet::BitStream message;
        // A timestamped packet starts with ID_TIMESTAMP and an eight-byte time, and only then
        // carries its real message ID. TakeHeardIDs looks past the same prefix when it reads
        // packets.
        message.Write((unsigned char)ID_TIMESTAMP);
        message.Write((uint64_t)RakNet::GetTime());
        message.Write((unsigned char)MsgStateUpdate);
        NetworkViewID::Write(view, message);
        PackedState recorded;
        ValuePacker packer(message, &recorded, nullptr, 0, false);
        Vector3f where = position, scale(1, 1, 1);
        Quaternionf rotation(0, 0, 0, 1);
        packer.SerializeVector3(where);
        packer.SerializeQuaternion(rotation);
        packer.SerializeVector3(scale);
        Send(message);
    }

    // Whatever engine call or state reached this peer since the last look.
    std::vector<unsigned char> TakeHeardIDs()
    {
        // This does not run the server: it drains what has already arrived and adds it to what
        // AwaitPacket kept. A test has to pump frames first if it wants an answer to something it
        // just sent.
        std::vector<unsigned char> ids;
        while (Packet* packet = m_Peer->Receive())
        {
            m_Heard.push_back(ReceivedPacket{ std::vector<unsigned char>(packet->data, packet->data + packet->length),
                                              packet->systemAddress, RakNetGUID() });
            m_Peer->DeallocatePacket(packet);
        }
        for (const ReceivedPacket& packet : m_Heard)
        {
            unsigned char id = packet.Id();
            // For a timestamped packet the ID behind the time says what it is. The size check
            // keeps a packet too short to hold one from being read past its end; it is reported as
            // ID_TIMESTAMP.
            if (id == ID_TIMESTAMP && packet.data.size() > kTimestampedIDOffset)
                id = packet.data[kTimestampedIDOffset];
            ids.push_back(id);
        }
        // Clearing makes each call report only what came since the previous one, which lets the
        // test loop judge its cases one by one.
        m_Heard.clear();
        return ids;
    }

    int PlayerID() const { return m_PlayerID; }
    // This is the peer as the server sees it, loopback and the peer's own port. The log lines
    // about non-players name the sender by it.
    SystemAddress Address() { return SystemAddress("127.0.0.1", m_Peer.Port()); }

private:
    StartedPeer m_Peer;
    SystemAddress m_Server;
    int32_t m_PlayerID = -1;
    std::vector<ReceivedPacket> m_Heard;
};

// The parameters of an instantiate call: group 0, an unknown prefab, the
// whole object at the origin, then the view-ID count and the IDs.
RakNet::BitStream* InstantiateParameters(int count, const std::vector<NetworkViewID>& ids)
{
    // The caller owns the stream; the tests put it in a unique_ptr at once.
    RakNet::BitStream* stream = new RakNet::BitStream();
    ValuePacker packer(*stream, false);
    int word = 0;
    packer.SerializeInt(word);
    for (int i = 0; i < 4; ++i)
    {
        int guid = 0x5EED0000 + i;
        packer.SerializeInt(guid);
    }
    char index = (char)255;
    packer.SerializeChar(index);
    Vector3f position(0, 0, 0);
    Quaternionf rotation(0, 0, 0, 1);
    packer.SerializeVector3(position);
    packer.SerializeQuaternion(rotation);
    // The count is written as given and is not checked against ids, so a test can announce -1 IDs
    // with none behind it, or 0x7FFFFFFF with just one.
    packer.SerializeInt(count);
    for (NetworkViewID id : ids)
        packer.SerializeViewID(id);
    return stream;
}

// What no hostile message may change.
struct ServerShape
{
    size_t views = 0;
    size_t buffered = 0;
    std::vector<int> players;
    size_t batches = 0;
    Vector3f serverViewPosition;
    Vector3f playerViewPosition;

    // Positions are compared exactly, which works because an untouched transform keeps the very
    // values MakeView set.
    bool operator==(const ServerShape& other) const
    {
        return views == other.views && buffered == other.buffered && players == other.players &&
               batches == other.batches && serverViewPosition == other.serverViewPosition &&
               playerViewPosition == other.playerViewPosition;
    }
};

// Every test starts with a running server, an honest player 1, a hostile player 2 and a stranger
// who is connected but has no player ID, plus one view for the server and one for player 1.
class HostilePeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Server.reset(new TestNetworkManager());
        // The first star goes through the unique_ptr, the second through the test wrapper to the
        // manager itself.
        NetworkManager& server = **m_Server;
        // The first test expects the honest player to hear nothing at all, and any state the
        // server sent at a rate of its own would count as heard.
        server.SetSendRate(0.0f);
        ASSERT_EQ(0, server.InitializeServer(4, 0, false));
        // The order of the joins decides the player IDs: the first gets 1 and the second 2. The
        // expected log texts and the owners of the allocated view IDs below rely on that.
        ASSERT_TRUE(m_Honest.Join(server, true));
        ASSERT_TRUE(m_Hostile.Join(server, true));
        ASSERT_TRUE(m_Stranger.Join(server, false));
        ASSERT_EQ(1, m_Honest.PlayerID());
        ASSERT_EQ(2, m_Hostile.PlayerID());
        m_ServerView = &MakeView("server object", NetworkViewID(0, 1, NetworkViewID::kSceneID));
        // An object the honest player instantiated: an ID of its first batch.
        m_PlayerView = &MakeView("player object", Allocated(50));
        // This puts an entry of player 1 into the RPC buffer, so that the hostile removal request
        // has something it could take away.
        RakNet::BitStream call;
        call.Write((int32_t)7);
        server.AddRPCToBuffer("HonestCall", 1, Allocated(50), 0, call);
        // Drops what the honest player heard while joining; otherwise the first case would find
        // those packets and fail.
        m_Honest.TakeHeardIDs();
    }
    void TearDown() override
    {
        // The objects go first, while the server their views belong to still exists.
        for (GameObject* object : m_Objects)
            DestroyGameObjectAndComponents(object);
        m_Server.reset();
    }

    NetworkView& MakeView(const std::string& name, const NetworkViewID& id)
    {
        GameObject& object = CreateGameObject(name, "Transform", "NetworkView", nullptr);
        // Recorded here so that TearDown destroys it. A test that lets the network destroy the
        // object has to take it out of the list again.
        m_Objects.push_back(&object);
        NetworkView& view = *object.QueryComponent<NetworkView>();
        view.SetObserved(object.QueryComponent<Transform>());
        view.SetViewID(id);
        // Any position other than the (9, 9, 9) of the hostile updates would do; an accepted
        // update then shows up as a difference in ServerShape.
        object.QueryComponent<Transform>()->SetLocalPosition(Vector3f(1, 2, 3));
        return view;
    }

    ServerShape Shape()
    {
        NetworkManager& server = **m_Server;
        ServerShape shape;
        // The views sit in an intrusive list, so they are counted by walking it up to its end
        // node.
        for (IntrusiveListNode* node = server.GetAllViews().First(); node != server.GetAllViews().End();
             node = node->GetNext())
            ++shape.views;
        shape.buffered = server.GetRPCBuffer().size();
        shape.players = server.GetConnectedPlayers();
        shape.batches = server.GetViewIDAllocator().GetBatchOwners().size();
        shape.serverViewPosition = m_ServerView->GetGameObjectPtr()->QueryComponent<Transform>()->GetLocalPosition();
        shape.playerViewPosition = m_PlayerView->GetGameObjectPtr()->QueryComponent<Transform>()->GetLocalPosition();
        return shape;
    }

    // Frames until the log holds the text as many times, or the time passes.
    bool PumpUntilLogged(LogCapture& log, const std::string& text, size_t times = 1)
    {
        // Counts from the creation of the given capture, so the capture has to exist before the
        // message is sent. False means the text did not appear often enough in time.
        return PumpUntil(**m_Server, [&] { return log.CountContaining(text) >= times; });
    }

    std::unique_ptr<TestNetworkManager> m_Server;
    KitPlayer m_Honest;
    KitPlayer m_Hostile;
    KitPlayer m_Stranger;
    // These two do not own their views; the objects behind them are held in m_Objects.
    NetworkView* m_ServerView = nullptr;
    NetworkView* m_PlayerView = nullptr;
    std::vector<GameObject*> m_Objects;
};
} // namespace

TEST_F(HostilePeerTest, EachHostileMessageIsRefusedWithALogAndChangesNothing)
{
    struct HostileCase
    {
        const char* what;
        std::function<void()> send;
        std::string logged;
        size_t times;
    };
    // All cases run in turn on the same server. The texts with the stranger's port are put
    // together here, after SetUp has started the peers.
    const std::vector<HostileCase> cases = {
        { "state for a view of the server's", [&] { m_Hostile.SendState(m_ServerView->GetViewID(), Vector3f(9, 9, 9)); },
          "Dropped a state update for view SceneID: 1 Level Prefix: 0 from player 2, who does not own it.", 1 },
        { "state for another player's view", [&] { m_Hostile.SendState(Allocated(50), Vector3f(9, 9, 9)); },
          "Dropped a state update for view AllocatedID: 50 from player 2, who does not own it.", 1 },
        { "a destroy of a view it does not own",
          [&] {
              RakNet::BitStream id;
              NetworkViewID::Write(Allocated(50), id);
              m_Hostile.Call(kDestroy, id);
          },
          "Network.Destroy from player 2 was refused: view ID AllocatedID: 50 is not its own.", 1 },
        { "an instantiate with another player's view ID",
          [&] {
              // No object has ID 60, but it comes from player 1's batch. The refusal therefore
              // rests on who owns the ID, not on a view being there.
              std::unique_ptr<RakNet::BitStream> parameters(InstantiateParameters(1, { Allocated(60) }));
              m_Hostile.Call(kInstantiate, *parameters);
          },
          "Network.Instantiate from player 2 was refused: view ID AllocatedID: 60 is not one of its own.", 1 },
        { "a negative view-ID count",
          [&] {
              std::unique_ptr<RakNet::BitStream> parameters(InstantiateParameters(-1, {}));
              m_Hostile.Call(kInstantiate, *parameters);
          },
          "its parameters are cut short or name more view IDs than they hold", 1 },
        { "a view-ID count beyond the message",
          [&] {
              // The single ID that follows is player 2's own, so ownership gives no reason to
              // refuse: only the count of 2147483647 does.
              std::unique_ptr<RakNet::BitStream> parameters(InstantiateParameters(0x7FFFFFFF, { Allocated(150) }));
              m_Hostile.Call(kInstantiate, *parameters);
          },
          "its parameters are cut short or name more view IDs than they hold", 1 },
        { "a removal of another player's buffered calls",
          [&] {
              RakNet::BitStream request;
              request.Write((unsigned char)MsgRemoveRPCs);
              // The request names player 1 although player 2 sends it, and the entry SetUp
              // buffered for player 1 has to survive.
              request.Write((int32_t)1);
              NetworkViewID::Write(NetworkViewID(), request);
              request.Write(0xFFFFFFFFu);
              m_Hostile.Send(request);
          },
          "Refused to remove the buffered RPCs of player 1", 1 },
        { "a call from an address that is no player",
          [&] {
              // The stranger has no player ID, so the log has to name it by address and port.
              RakNet::BitStream id;
              NetworkViewID::Write(m_ServerView->GetViewID(), id);
              m_Stranger.Call(kDestroy, id);
          },
          "Dropped the call __RPCNetworkDestroy from 127.0.0.1:" + std::to_string(m_Stranger.Address().port) +
              ", which is not a connected player.",
          1 },
        { "state from an address that is no player", [&] { m_Stranger.SendState(m_ServerView->GetViewID(), Vector3f(9, 9, 9)); },
          "Dropped a state update from 127.0.0.1:" + std::to_string(m_Stranger.Address().port) +
              ", which is not a connected player.",
          1 },
    };
    for (const HostileCase& c : cases)
    {
        // Taken anew for each case, so a change made by one case is blamed on that case alone.
        const ServerShape before = Shape();
        // The two cases with a wrong count expect the same text. A capture shared between them
        // would let the first one's line satisfy the second.
        LogCapture log;
        c.send();
        EXPECT_TRUE(PumpUntilLogged(log, c.logged, c.times)) << c.what << ": " << log.ConsoleText();
        // Anything the message could still cause has had its frames.
        PumpFor(**m_Server, 50);
        EXPECT_TRUE(before == Shape()) << c.what;
        // An empty list means that the server did not pass the refused message on to the honest
        // player in any form.
        EXPECT_EQ(std::vector<unsigned char>{}, m_Honest.TakeHeardIDs()) << c.what;
    }
}

TEST_F(HostilePeerTest, EndlessBatchRequestsAndBufferedCallsStopAtTheirCaps)
{
    NetworkManager& server = **m_Server;
    // Two batches came with the player ID; one more may be outstanding.
    const size_t batches = server.GetViewIDAllocator().GetBatchOwners().size();
    // The numbers below follow from this cap, so the test stops here if it differs.
    ASSERT_EQ(3, server.GetViewIDAllocator().MaximumOutstandingBatches());
    LogCapture log;
    RakNet::BitStream none;
    // Player 2 already holds two batches, so the first request brings it to the cap of three and
    // the other five are refused.
    for (int i = 0; i < 6; ++i)
        m_Hostile.Call(kRequestBatch, none);
    EXPECT_TRUE(PumpUntilLogged(log, "Refused a view ID batch to player 2, who holds 3 batches it has not used.", 5));
    EXPECT_EQ(batches + 1, server.GetViewIDAllocator().GetBatchOwners().size());
    // The batch added last belongs to player 2, so the one new batch is the one it asked for.
    EXPECT_EQ(2, server.GetViewIDAllocator().GetBatchOwners().back());

    // Instantiates of an unknown prefab without views are buffered until the cap.
    server.SetMaximumBufferedRPCsPerPlayer(3);
    // The buffer already holds player 1's entry. The cap counts per player, so that entry uses up
    // none of player 2's three.
    const size_t buffered = server.GetRPCBuffer().size();
    // Of the five calls three are buffered and two refused, which is why the log is awaited twice
    // and the buffer grows by three.
    for (int i = 0; i < 5; ++i)
    {
        std::unique_ptr<RakNet::BitStream> parameters(InstantiateParameters(0, {}));
        m_Hostile.Call(kInstantiate, *parameters);
    }
    EXPECT_TRUE(PumpUntilLogged(log, "Refused a buffered RPC of player 2, who has 3 calls in the buffer already.", 2));
    PumpFor(server, 50);
    EXPECT_EQ(buffered + 3, server.GetRPCBuffer().size());
    int fromHostile = 0;
    for (const RPCMsg& call : server.GetRPCBuffer())
        fromHostile += call.sender == 2 ? 1 : 0;
    EXPECT_EQ(3, fromHostile);

    // The player's own destroy of its own view goes through and reaches the others.
    NetworkView& own = MakeView("hostile's own", Allocated(150));
    const GameObject* ownObject = own.GetGameObjectPtr();
    // The hooks are global, so the old ones are kept to be put back at the end. The checks from
    // here on are EXPECTs, which do not leave the test early and skip that.
    const NetworkViewPlayerHooks hooks = GetNetworkViewPlayerHooks();
    // The instantiate hook is carried over, and only the destroy hook is replaced, so that the
    // accepted call really deletes the object.
    SetNetworkViewPlayerHooks(NetworkViewPlayerHooks{ hooks.instantiateObject, [](Object& object) {
        DestroyGameObjectAndComponents(dynamic_cast<GameObject*>(&object));
    } });
    // The network call will delete the object, so TearDown must not find it in the list and
    // destroy it a second time.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), ownObject));
    RakNet::BitStream id;
    NetworkViewID::Write(Allocated(150), id);
    // Lets anything the earlier calls still send to the honest player arrive and be dropped, so
    // that the count below covers the destroy alone.
    PumpFor(server, 50);
    m_Honest.TakeHeardIDs();
    m_Hostile.Call(kDestroy, id);
    EXPECT_TRUE(PumpUntil(server, [&] { return server.ViewIDLookup(Allocated(150)) == nullptr; }));
    PumpFor(server, 50);
    const std::vector<unsigned char> heard = m_Honest.TakeHeardIDs();
    // Exactly one call: the destroy is passed on, and not twice.
    EXPECT_EQ(1, std::count(heard.begin(), heard.end(), (unsigned char)ID_RPC));
    SetNetworkViewPlayerHooks(hooks);
}

// The engine's messages and the dispatcher, on a manager whose peer is a
// fake: what it sends compared with bytes laid out here, what it does with
// what it is handed from the server, the proxy, a facilitator and strangers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkMessages.h"
#include "Tests/Runtime/Network/FakePeer.h"
#include "Tests/Runtime/Network/NetworkTestSupport.h"
#include "Tests/Runtime/Network/ReferenceBits.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// No socket is opened for these addresses; they only label who a packet is from or to. They all
// differ because the manager decides by the sender whether it accepts a message.
const SystemAddress kServer("127.0.0.5", 25000);
const SystemAddress kProxy("127.0.0.8", 10746);
const SystemAddress kFacilitator("127.0.0.9", 50005);
const SystemAddress kTester("127.0.0.10", 10737);

SystemAddress Client(int n)
{
    return SystemAddress(("127.0.1." + std::to_string(n)).c_str(), (uint16_t)(30000 + n));
}

// The bytes of a 129 with the given fields.
std::vector<unsigned char> PlayerIDMessage(int server, int player, int batchSize, int count,
                                           std::vector<int> batches)
{
    ReferenceBits bits;
    // The ID byte and five 32-bit fields make a header of 21 bytes, and each batch adds 4. The
    // count is passed apart from the batches, so a test can announce 3 and supply only 2.
    bits.Byte(MsgSetPlayerID).Number(1, 32).Number((uint32_t)server, 32).Number((uint32_t)player, 32)
        .Number((uint32_t)batchSize, 32).Number((uint32_t)count, 32);
    for (int batch : batches)
        bits.Number((uint32_t)batch, 32);
    return bits.Packed();
}

// Five bytes: the ID and the protocol number. Protocol 1 is the one the server takes; passing 2
// gives an init it refuses.
std::vector<unsigned char> ClientInit(int protocol = 1)
{
    return ReferenceBits().Byte(MsgClientInit).Number((uint32_t)protocol, 32).Packed();
}

// One byte of ID and eight of time come first, so the real message ID sits at offset 9. With an
// empty message only those 9 bytes are left.
std::vector<unsigned char> Timestamped(const std::vector<unsigned char>& message)
{
    std::vector<unsigned char> bytes = ReferenceBits().Byte(ID_TIMESTAMP).Number(0x1122334455667788ull, 64).Packed();
    bytes.insert(bytes.end(), message.begin(), message.end());
    return bytes;
}

// 135 from the proxy: the peer's address, then the inner message.
std::vector<unsigned char> Relayed(const SystemAddress& peer, const std::vector<unsigned char>& inner)
{
    // The ID takes 1 byte and the address 6, so the header ends on a whole byte and the inner
    // message can be appended at offset 7.
    RakNet::BitStream header;
    header.Write((unsigned char)MsgProxyRelayed);
    header.Write(peer);
    std::vector<unsigned char> bytes(header.GetData(), header.GetData() + header.GetNumberOfBytesUsed());
    bytes.insert(bytes.end(), inner.begin(), inner.end());
    return bytes;
}

// Searches from the newest send backwards, and gives null when nothing went to that address. The
// pointer leads into fake.sent, so the tests read it before they deliver anything more.
const FakeSend* LastSentTo(const FakePeer& fake, const SystemAddress& to)
{
    for (auto it = fake.sent.rbegin(); it != fake.sent.rend(); ++it)
        if (it->to == to)
            return &*it;
    return nullptr;
}

// Queues one packet and runs one update, so its effects can be checked as soon as this returns,
// without waiting.
void Deliver(FakePeer& fake, NetworkManager& manager, const std::vector<unsigned char>& bytes,
             const SystemAddress& from)
{
    fake.Deliver(bytes, from);
    manager.NetworkUpdate();
}

// Fixture for tests in which a FakePeer takes the kit's place: a test hands in packets with a
// chosen sender and reads what the manager sent, connected to or closed from the fake's records.
class NetworkMessageTest : public ::testing::Test
{
protected:
    void SetUp() override { NetworkEvents().clear(); }

    // A client that reached the server and received player ID 7.
    void JoinAsClient(FakePeer& fake, NetworkManager& manager)
    {
        // The order is that of a real join: the connect names the server, the acceptance makes the
        // manager send its init, and only then is a player ID welcome. ToString(false) leaves the
        // port out of the host text.
        ASSERT_EQ(0, manager.Connect(kServer.ToString(false), kServer.port, 0, ""));
        Deliver(fake, manager, { ID_CONNECTION_REQUEST_ACCEPTED }, kServer);
        Deliver(fake, manager, PlayerIDMessage(0, 7, 50, 2, { 3, 4 }), kServer);
        ASSERT_TRUE(manager.IsClient());
    }
};
} // namespace

// Walks through the client's side of the handshake and shows at each step what does not yet, or no
// longer, count.
TEST_F(NetworkMessageTest, AClientSendsItsInitOnAcceptanceAndBecomesAClientOnlyWithItsPlayerID)
{
    FakePeer fake;
    TestNetworkManager manager(&fake);
    ASSERT_EQ(0, manager->Connect(kServer.ToString(false), kServer.port, 0, ""));
    EXPECT_EQ(2, fake.startedPeers);
    Deliver(fake, *manager, { ID_CONNECTION_REQUEST_ACCEPTED }, kServer);
    const FakeSend* init = LastSentTo(fake, kServer);
    ASSERT_NE(nullptr, init);
    EXPECT_EQ(ClientInit(), init->data);
    EXPECT_EQ(RELIABLE_ORDERED, init->reliability);
    EXPECT_EQ(NetworkManager::kDisconnected, manager->GetPeerType()) << "a client is one only once it has its ID";

    {
        LogCapture log;
        // A player ID from anywhere but the server is not taken.
        Deliver(fake, *manager, PlayerIDMessage(0, 9, 50, 2, { 1, 2 }), Client(1));
        // The dropped message was well formed, so its sender was the only reason to refuse it.
        EXPECT_EQ(NetworkManager::kDisconnected, manager->GetPeerType());
        EXPECT_TRUE(log.Contains("Dropped a player ID from 127.0.1.1:30001"));
    }
    Deliver(fake, *manager, PlayerIDMessage(0, 7, 50, 2, { 3, 4 }), kServer);
    EXPECT_EQ(NetworkManager::kClient, manager->GetPeerType());
    EXPECT_EQ(7, manager->GetPlayerID());
    EXPECT_EQ(std::vector<std::string>{ "OnConnectedToServer" }, NetworkEvents());
    // The batches come straight from the message. The refused message carried 1 and 2, and neither
    // is here.
    EXPECT_EQ((std::vector<int>{ 3, 4 }), manager->GetViewIDAllocator().GetReceivedBatches());
    EXPECT_EQ(std::vector<int>{ 0 }, manager->GetConnectedPlayers()) << "the server's record";
    EXPECT_EQ(kServer.ToString(false), manager->GetIPAddress(0));
    // A new client may send in all 32 groups.
    EXPECT_EQ(0xFFFFFFFFu, manager->GetSendingGroupMask());

    // Only once.
    LogCapture log;
    // The second ID comes from the right sender and is well formed, yet player 8 and batch 5 are
    // ignored, and there is neither a new event nor a second record of the server.
    Deliver(fake, *manager, PlayerIDMessage(0, 8, 50, 1, { 5 }), kServer);
    EXPECT_EQ(7, manager->GetPlayerID());
    EXPECT_EQ(1u, NetworkEvents().size());
    EXPECT_EQ(1u, manager->GetConnectedPlayers().size());
}

// A count from the network must be checked against the bytes that are really there before it is
// used to read or reserve anything.
TEST_F(NetworkMessageTest, ThePlayerIDMessageRefusesCountsItCannotHoldBeforeTakingAny)
{
    FakePeer fake;
    TestNetworkManager manager(&fake);
    ASSERT_EQ(0, manager->Connect(kServer.ToString(false), kServer.port, 0, ""));
    Deliver(fake, *manager, { ID_CONNECTION_REQUEST_ACCEPTED }, kServer);
    struct CountCase
    {
        const char* name;
        std::vector<unsigned char> message;
    };
    // The first count would need 0x7FFFFFFF * 4 = 0x1FFFFFFFC bytes, which no longer fits in 32
    // bits. The second goes out as 0xFFFFFFFF. The third needs 12 bytes of batches and has 8. The
    // fourth is complete and wrong only in its size. The last has 7 of the header's 21 bytes.
    const CountCase cases[] = {
        { "a huge count", PlayerIDMessage(0, 7, 50, 0x7FFFFFFF, { 1, 2 }) },
        { "a negative count", PlayerIDMessage(0, 7, 50, -1, { 1 }) },
        { "three batches announced, two there", PlayerIDMessage(0, 7, 50, 3, { 1, 2 }) },
        { "a batch size of 0", PlayerIDMessage(0, 7, 0, 1, { 1 }) },
        { "cut in its header", std::vector<unsigned char>{ MsgSetPlayerID, 0, 0, 0, 1, 0, 0 } },
    };
    // All cases go to the same waiting manager, so anything one of them left behind would show in
    // the next.
    for (const CountCase& c : cases)
    {
        LogCapture log;
        Deliver(fake, *manager, c.message, kServer);
        EXPECT_EQ(NetworkManager::kDisconnected, manager->GetPeerType()) << c.name;
        // This matters most for the case with two of three batches: the two that could be read
        // must not be kept either.
        EXPECT_TRUE(manager->GetViewIDAllocator().GetReceivedBatches().empty()) << c.name;
        EXPECT_EQ(1u, log.Count()) << c.name;
    }
    Deliver(fake, *manager, PlayerIDMessage(0, 7, 50, 2, { 1, 2 }), kServer);
    EXPECT_TRUE(manager->IsClient()) << "a refused message does not use up the one the server sends";
}

// The server's side of the handshake: the first answer, the refusals, and how player numbers and
// slots are given out once somebody leaves.
TEST_F(NetworkMessageTest, AServerAnswersAClientInitWithThePlayerIDAndItsBatches)
{
    FakePeer fake;
    TestNetworkManager manager(&fake, 2);
    ASSERT_EQ(0, manager->InitializeServer(8, 25000, false));
    // 8 players + 2 = 10 places are started in the kit, but only 8 incoming connections are let
    // in.
    EXPECT_EQ(10, fake.startedPeers);
    EXPECT_EQ(8, fake.maxIncoming);
    LogCapture log;
    Deliver(fake, *manager, ClientInit(), Client(1));
    const FakeSend* reply = LastSentTo(fake, Client(1));
    ASSERT_NE(nullptr, reply);
    // Batch 0 is the server's own; the default 100 IDs take two batches of 50.
    EXPECT_EQ(PlayerIDMessage(0, 1, 50, 2, { 1, 2 }), reply->data);
    EXPECT_TRUE(log.Contains("Network protocol version 1 connected"));
    EXPECT_TRUE(log.Contains("Allocated 2 batches of size 50 for player 1"));
    EXPECT_TRUE(log.Contains("Sent initalization to player 1"));
    EXPECT_EQ((std::vector<std::string>{ "OnServerInitialized 0", "OnPlayerConnected 1" }), NetworkEvents());
    const PlayerTable* first = manager->GetPlayerEntry(1);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(Client(1), first->playerAddress);
    EXPECT_FALSE(first->relayed);
    EXPECT_EQ(0, first->initIndex);

    // A second init from the same address, and another protocol, are refused.
    const size_t sends = fake.sent.size();
    Deliver(fake, *manager, ClientInit(), Client(1));
    Deliver(fake, *manager, ClientInit(2), Client(2));
    EXPECT_EQ(sends, fake.sent.size());
    EXPECT_EQ(std::vector<int>{ 1 }, manager->GetConnectedPlayers());
    // Only the client with the other protocol is closed. The repeated init is ignored and player 1
    // stays connected.
    EXPECT_EQ(std::vector<SystemAddress>{ Client(2) }, fake.closed);

    // Freed IDs are not given again; freed slots are.
    Deliver(fake, *manager, ClientInit(), Client(3));
    // Client(3) is player 2 in slot 1. Player 1 leaves and frees slot 0, so Client(4) becomes
    // player 3, a new number, but sits in slot 0.
    Deliver(fake, *manager, { ID_DISCONNECTION_NOTIFICATION }, Client(1));
    Deliver(fake, *manager, Timestamped(ClientInit()), Client(4));
    EXPECT_EQ((std::vector<std::string>{ "OnServerInitialized 0", "OnPlayerConnected 1", "OnPlayerConnected 2",
                                         "OnPlayerDisconnected 1", "OnPlayerConnected 3" }),
              NetworkEvents());
    ASSERT_NE(nullptr, manager->GetPlayerEntry(3)) << "a timestamped init is dispatched by its byte 9";
    EXPECT_EQ(0, manager->GetPlayerEntry(3)->initIndex);
    EXPECT_EQ(1, manager->GetPlayerEntry(2)->initIndex);
}

TEST_F(NetworkMessageTest, RemoveRPCsGoesToTheServerWithTheCompactViewIDAndTheServerRemovesByItsRules)
{
    // Declared outside the block so that the fake outlives the manager that uses it.
    FakePeer clientPeer;
    {
        TestNetworkManager client(&clientPeer);
        JoinAsClient(clientPeer, *client);
        // Mask 0x6 means groups 1 and 2, bits 1 and 2.
        client->RemoveRPCs(3, NetworkViewID(0, 5, NetworkViewID::kAllocatedID), 0x6);
        const FakeSend* sent = LastSentTo(clientPeer, kServer);
        ASSERT_NE(nullptr, sent);
        // The view ID takes 16 bits, the two bits "01" and 14 bits for the number 5, so the
        // message has 1 + 4 + 2 + 4 = 11 bytes.
        EXPECT_EQ(ReferenceBits().Byte(MsgRemoveRPCs).Number(3, 32).Bits("01").RightAligned(5, 14).Number(6, 32).Packed(),
                  sent->data);
        const size_t sends = clientPeer.sent.size();
        LogCapture log;
        // 0x20000000 is 2^29 and needs 30 bits. The call gives up with one log line instead of
        // sending part of a message.
        client->RemoveRPCs(-1, NetworkViewID(0, 0x20000000, NetworkViewID::kAllocatedID), 1);
        EXPECT_EQ(sends, clientPeer.sent.size()) << "no message whose view ID could not be written";
        EXPECT_EQ(1u, log.Count());
    }

    // The server's own removal filters by player, view and group; a
    // client's request (from player 1 here) removes only calls player 1 made.
    struct RemoveCase
    {
        // Who asks changes the meaning of the other fields: player -1 is everybody when the server
        // removes, but only the sender itself when a client does.
        bool byClient;
        int player;
        NetworkViewID view;
        uint32_t mask;
        std::vector<std::string> left;
    };
    const NetworkViewID view5(0, 5, NetworkViewID::kAllocatedID);
    // A default view matches every view, and the mask has one bit for each group. Player 1 made a
    // (group 0) and c (group 3) on view 5; player 2 made b (group 1) and d (group 3) on view 6. So
    // the server's player 1, view 5 and bit 3 take away c alone, and a client's -1 with bit 3 does
    // the same: d is in group 3 too, but belongs to player 2.
    const RemoveCase cases[] = {
        { false, -1, NetworkViewID(), 1u << 0, { "b", "c", "d" } },
        { false, -1, NetworkViewID(), 0, { "a", "b", "c", "d" } },
        { false, 2, NetworkViewID(), 0xFFFFFFFFu, { "a", "c" } },
        { false, -1, view5, 0xFFFFFFFFu, { "b", "d" } },
        { false, 1, view5, 1u << 3, { "a", "b", "d" } },
        { true, -1, NetworkViewID(), 0xFFFFFFFFu, { "b", "d" } },
        { true, -1, NetworkViewID(), 1u << 3, { "a", "b", "d" } },
        { true, 1, view5, 1u << 0, { "b", "c", "d" } },
        { true, 2, NetworkViewID(), 0xFFFFFFFFu, { "a", "b", "c", "d" } },
    };
    // Each case needs a fresh server, since a removal changes the buffer.
    for (const RemoveCase& c : cases)
    {
        FakePeer serverPeer;
        TestNetworkManager server(&serverPeer);
        ASSERT_EQ(0, server->InitializeServer(4, 25000, false));
        Deliver(serverPeer, *server, ClientInit(), Client(1));
        // Makes sure that the sender of the request below really is the player 1 the cases speak
        // of.
        ASSERT_EQ(1, server->GetIndexFromSystemAddress(Client(1)));
        struct Buffered
        {
            const char* name;
            int sender;
            NetworkViewID view;
            int group;
        };
        // The calls are put into the buffer directly. Player 2 never connects, which does not
        // matter here: removal goes by the sender number stored in the call.
        const Buffered calls[] = { { "a", 1, view5, 0 }, { "b", 2, NetworkViewID(0, 6, 0), 1 },
                                   { "c", 1, view5, 3 }, { "d", 2, NetworkViewID(0, 6, 0), 3 } };
        for (const Buffered& call : calls)
        {
            RPCMsg message;
            message.name = call.name;
            message.sender = call.sender;
            message.viewID = call.view;
            message.group = call.group;
            server->GetRPCBuffer().push_back(std::move(message));
        }
        LogCapture log;
        if (c.byClient)
        {
            // Written with the kit's stream, in the order in which the client sends it: player,
            // view ID, mask. The exact bytes were compared above.
            RakNet::BitStream request;
            request.Write((unsigned char)MsgRemoveRPCs);
            request.Write((int32_t)c.player);
            NetworkViewID::Write(c.view, request);
            request.Write(c.mask);
            serverPeer.Deliver(request, Client(1));
            server->NetworkUpdate();
        }
        else
            server->RemoveRPCs(c.player, c.view, c.mask);
        std::vector<std::string> left;
        // The names are compared in buffer order, so a removal must also leave the remaining calls
        // in the order they were made.
        for (const RPCMsg& message : server->GetRPCBuffer())
            left.push_back(message.name);
        EXPECT_EQ(c.left, left) << (c.byClient ? "client" : "server") << ", player " << c.player << ", "
                                << c.view.ToString() << ", mask " << c.mask;
        // Only a client naming another player is refused aloud. A client's -1 is no refusal; it is
        // narrowed to that client's own calls.
        EXPECT_EQ(c.byClient && c.player == 2, log.Contains("Refused to remove the buffered RPCs of player 2"));
    }

    // A stranger's request removes nothing.
    FakePeer serverPeer;
    TestNetworkManager server(&serverPeer);
    ASSERT_EQ(0, server->InitializeServer(4, 25000, false));
    RPCMsg message;
    message.name = "a";
    message.sender = 0;
    server->GetRPCBuffer().push_back(std::move(message));
    LogCapture log;
    // 0xFFFFFFFF is player -1 and, as the mask, every group: the widest request there is. From
    // player 1 the same -1 was accepted, but Client(3) never sent an init and is no player.
    Deliver(serverPeer, *server, ReferenceBits().Byte(MsgRemoveRPCs).Number(0xFFFFFFFFu, 32).Bits("01").RightAligned(0, 14)
                                     .Number(0xFFFFFFFFu, 32).Packed(),
            Client(3));
    EXPECT_EQ(1u, server->GetRPCBuffer().size());
    EXPECT_TRUE(log.Contains("Refused to remove the buffered RPCs of player -1"));
}

// With a proxy two passwords are in play: the proxy's opens the connection, and the server's
// travels inside the first message to the proxy.
TEST_F(NetworkMessageTest, AProxiedClientTellsTheProxyItsServerAndPassword)
{
    for (const char* text : { "", "secret" })
    {
        const std::string password = text;
        FakePeer fake;
        TestNetworkManager manager(&fake);
        manager->SetUseProxy(true);
        manager->SetProxyAddress(kProxy.ToString(false), kProxy.port);
        manager->SetProxyPassword("proxy word");
        // The call names the server, but the connection the kit is asked for goes to the proxy, as
        // the checks below show.
        ASSERT_EQ(0, manager->Connect("127.0.0.5", 25000, 0, password));
        ASSERT_FALSE(fake.connects.empty());
        EXPECT_EQ(kProxy.ToString(false), fake.connects.back().host);
        EXPECT_EQ(kProxy.port, fake.connects.back().port);
        EXPECT_EQ("proxy word", fake.connects.back().password);

        Deliver(fake, *manager, { ID_CONNECTION_REQUEST_ACCEPTED }, kProxy);
        ReferenceBits expected;
        // The server's address is followed by one bit that says whether a password comes. For
        // "secret" it is 1, then the length 6 and the text. For an empty password it is 0 and
        // neither follows: 8 + 32 + 48 + 1 + 1 + 32 = 122 bits, so everything after that bit lies
        // off the byte boundaries.
        expected.Byte(MsgProxyClientInit).Number(1, 32).Address(127, 0, 0, 5, 25000).Bit(!password.empty());
        if (!password.empty())
            expected.Number((uint32_t)password.size(), 32).Text(password);
        expected.Bit(false).Number(1, 32);
        const FakeSend* sent = LastSentTo(fake, kProxy);
        ASSERT_NE(nullptr, sent);
        EXPECT_EQ(expected.Packed(), sent->data) << "password '" << password << "'";

        // The server's player ID comes back through the proxy, which then stands for the server.
        Deliver(fake, *manager, PlayerIDMessage(0, 4, 50, 1, { 2 }), kProxy);
        // A player ID is taken only from the address that stands for the server. With a proxy in
        // use that is the proxy's, and record 0 holds the proxy's address as well.
        EXPECT_TRUE(manager->IsClient());
        EXPECT_EQ(kProxy.ToString(false), manager->GetIPAddress(0));
    }
}

// Takes a proxied server through the kinds of relayed packet one after another. Client(1) has to
// be registered first, and its departure has to come last, because the messages between are sent
// in its name.
TEST_F(NetworkMessageTest, RelayedMessagesComeOnlyFromTheProxyAndAreUnwrappedAtOffsetsSevenAndSixteen)
{
    FakePeer fake;
    TestNetworkManager manager(&fake, 2);
    manager->SetUseProxy(true);
    manager->SetProxyAddress(kProxy.ToString(false), kProxy.port);
    ASSERT_EQ(0, manager->InitializeServer(4, 25000, false));
    ASSERT_FALSE(fake.connects.empty());
    EXPECT_EQ(kProxy.port, fake.connects.back().port);
    EXPECT_TRUE(NetworkEvents().empty()) << "a proxied server waits for the proxy's reply";
    Deliver(fake, *manager, { ID_CONNECTION_REQUEST_ACCEPTED }, kProxy);
    ASSERT_NE(nullptr, LastSentTo(fake, kProxy));
    // The number 1 goes out with its highest byte first.
    EXPECT_EQ((std::vector<unsigned char>{ MsgProxyServerInit, 0, 0, 0, 1 }), LastSentTo(fake, kProxy)->data);

    // A relayed init is 4 bytes longer than a direct one: it carries two numbers, and the server
    // logs a proxy version besides.
    const std::vector<unsigned char> relayedInit =
        Relayed(Client(1), ReferenceBits().Byte(MsgClientInit).Number(1, 32).Number(1, 32).Packed());
    {
        LogCapture log;
        // The very bytes that are accepted from the proxy below come from a stranger first, so the
        // sender alone decides.
        Deliver(fake, *manager, relayedInit, Client(2));
        EXPECT_TRUE(manager->GetConnectedPlayers().empty()) << "a stranger cannot register players";
        EXPECT_TRUE(log.Contains("Dropped a relayed message from 127.0.1.2:30002"));
    }
    LogCapture log;
    Deliver(fake, *manager, relayedInit, kProxy);
    const PlayerTable* relayed = manager->GetPlayerEntry(1);
    ASSERT_NE(nullptr, relayed);
    // The record keeps the client's own address, not the proxy's, and the flag tells the two kinds
    // of player apart.
    EXPECT_TRUE(relayed->relayed);
    EXPECT_EQ(Client(1), relayed->playerAddress);
    EXPECT_TRUE(log.Contains("Proxy version 1"));
    EXPECT_TRUE(log.Contains("Registering new proxied client 127.0.1.1:30001"));
    const FakeSend* reply = LastSentTo(fake, kProxy);
    ASSERT_NE(nullptr, reply);
    // The reply goes to the proxy and is wrapped: 7 bytes with the ID and the client's address,
    // then the same player ID message a direct client would get.
    std::vector<unsigned char> expected = ReferenceBits().Byte(MsgProxyToClient).Address(127, 0, 1, 1, 30001).Packed();
    const std::vector<unsigned char> playerID = PlayerIDMessage(0, 1, 50, 2, { 1, 2 });
    expected.insert(expected.end(), playerID.begin(), playerID.end());
    EXPECT_EQ(expected, reply->data);

    // Inner 127 after a timestamp: the ID at offset 16 is dispatched.
    std::vector<unsigned char> state = Timestamped(ReferenceBits().Byte(MsgStateUpdate).Bits("01").RightAligned(5, 14).Packed());
    // 7 bytes of relay header and 9 of timestamp put the inner ID at 16. The log names view 5, so
    // the rest of the message was read from the right place too.
    Deliver(fake, *manager, Relayed(Client(1), state), kProxy);
    EXPECT_TRUE(log.Contains("State update from client 127.0.1.1:30001, through proxy"));
    EXPECT_TRUE(log.Contains("Received state update for view id' AllocatedID: 5' but the NetworkView doesn't exist"));

    // Inner 11: the kit gets the RPC from offset 7 on.
    const std::vector<unsigned char> rpc = { ID_RPC, 1, 2, 3 };
    Deliver(fake, *manager, Relayed(Client(1), rpc), kProxy);
    ASSERT_EQ(1u, fake.rpcPackets.size());
    // The kit must see the RPC as if it had come directly, beginning with its own ID byte and
    // without the relay header.
    EXPECT_EQ(rpc, fake.rpcPackets[0]);
    // Makes the fake report an error for the next RPC, which the manager has to log.
    fake.rpcError = "no such function";
    Deliver(fake, *manager, Relayed(Client(1), rpc), kProxy);
    EXPECT_TRUE(log.Contains("Error receiving proxy RPC: no such function"));

    // Unwrapping goes one level deep. A 135 inside a 135 is reported as unhandled under the inner
    // sender's name, so Client(3) cannot be registered this way.
    Deliver(fake, *manager, Relayed(Client(1), Relayed(Client(3), ClientInit())), kProxy);
    EXPECT_TRUE(log.Contains("Unhandled relayed message 135 from 127.0.1.1:30001"));
    // Just the 7 bytes of header, with no inner ID to read. The proxy is named in the log, since
    // it sent the short packet.
    Deliver(fake, *manager, Relayed(Client(1), {}), kProxy);
    EXPECT_TRUE(log.Contains("Relayed message from 127.0.0.8:10746 is cut short."));

    // Inner 19: the proxied client left.
    Deliver(fake, *manager, Relayed(Client(1), { ID_DISCONNECTION_NOTIFICATION }), kProxy);
    EXPECT_TRUE(log.Contains("A proxied client has disconnected from this server. Player ID 1, IP 127.0.1.1:30001"));
    // There is no OnServerInitialized in the list because this test never delivers the proxy's own
    // reply to the server's init.
    EXPECT_EQ((std::vector<std::string>{ "OnPlayerConnected 1", "OnPlayerDisconnected 1" }), NetworkEvents());
    EXPECT_TRUE(manager->GetConnectedPlayers().empty());
}

// The port in the proxy's reply decides the event: 10747 gives -2, and 0, no relay port, gives -1.
TEST_F(NetworkMessageTest, TheProxysReplyGivesTheRelayPortAndServerInitialized)
{
    struct ReplyCase
    {
        uint16_t port;
        std::string event;
    };
    for (const ReplyCase& c : { ReplyCase{ 10747, "OnServerInitialized -2" }, ReplyCase{ 0, "OnServerInitialized -1" } })
    {
        NetworkEvents().clear();
        FakePeer fake;
        TestNetworkManager manager(&fake);
        manager->SetUseProxy(true);
        manager->SetProxyAddress(kProxy.ToString(false), kProxy.port);
        ASSERT_EQ(0, manager->InitializeServer(4, 25000, false));
        // The reply uses the same ID as the server's request, followed by a 32-bit number and the
        // port in 16 bits.
        const std::vector<unsigned char> reply =
            ReferenceBits().Byte(MsgProxyServerInit).Number(1, 32).Number(c.port, 16).Packed();
        // The same bytes from another sender must not start the server, or anyone could choose its
        // relay port.
        Deliver(fake, *manager, reply, Client(1));
        EXPECT_TRUE(NetworkEvents().empty()) << "only the proxy's reply counts";
        Deliver(fake, *manager, reply, kProxy);
        EXPECT_EQ(std::vector<std::string>{ c.event }, NetworkEvents());
        if (c.port != 0)
        {
            // The port is the relay port from the reply, 10747, and not the 10746 on which the
            // proxy itself is reached; the host and the GUID are the proxy's own.
            EXPECT_EQ(c.port, manager->GetPort(NetworkManager::kProxyPlayer));
            EXPECT_EQ(kProxy.ToString(false), manager->GetIPAddress(NetworkManager::kProxyPlayer));
            EXPECT_EQ(fake.GetGuidFromSystemAddress(kProxy).ToString(), manager->GetGUID(NetworkManager::kProxyPlayer));
        }
    }
}

// Goes through all 256 values of the ID byte, so an ID newly handled by the manager must be added
// to the list here as well.
TEST_F(NetworkMessageTest, EveryIDOutsideTheTableAndAShortTimestampPacketAreUnhandled)
{
    FakePeer fake;
    TestNetworkManager manager(&fake);
    ASSERT_EQ(0, manager->InitializeServer(4, 25000, false));
    // Drops the event of the server start, so that the last check can ask for an empty list.
    NetworkEvents().clear();
    // 27, the timestamp, is left out on purpose: the packets below have 5 bytes, too few to reach
    // an inner ID at offset 9, so it counts as unhandled.
    const std::vector<int> handled = { 1,  11, 14, 15, 16, 17, 18,  19,  20,  21,  22,  23,  26,  28,
                                       69, 71, 73, 74, 127, 128, 129, 130, 131, 135, 136 };
    for (int id = 0; id < 256; ++id)
    {
        if (std::find(handled.begin(), handled.end(), id) != handled.end())
            continue;
        LogCapture log;
        Deliver(fake, *manager, { (unsigned char)id, 0, 0, 0, 0 }, Client(1));
        // Exactly one line for each ID, naming both the ID and the sender.
        EXPECT_EQ(1u, log.CountContaining("Unhandled message " + std::to_string(id) + " from 127.0.1.1:30001")) << id;
    }
    LogCapture log;
    Deliver(fake, *manager, Timestamped({}), Client(1));
    EXPECT_TRUE(log.Contains("Unhandled message 27 from 127.0.1.1:30001")) << "9 bytes: dispatched as 27";
    // Ten bytes, so the inner ID 200 is found and is unknown. The log still says 27, which makes
    // this the second such line.
    Deliver(fake, *manager, Timestamped({ 200 }), Client(1));
    EXPECT_EQ(2u, log.CountContaining("Unhandled message 27 from")) << "the packet's first byte is reported";
    EXPECT_TRUE(NetworkEvents().empty());
}

// Each refusal gives one log text and one event with the kit's number. The first two texts also
// name the target of the connect.
TEST_F(NetworkMessageTest, RefusalsOfTheKitBecomeFailedToConnectWithTheirID)
{
    struct RefusalCase
    {
        unsigned char id;
        const char* text;
        bool fromProxy;
    };
    // 23 appears twice because its text depends on who refused: the server, or the proxy in front
    // of it. The event is the same for both.
    const RefusalCase cases[] = {
        { 15, "The connection request to 127.0.0.5:25000 failed. Are you sure the server can be connected to?", false },
        { 16, "Failed to connect to 127.0.0.5:25000 because this system is already connected.", false },
        { 18, "The system we attempted to connect to is not accepting new connections.", false },
        { 21, "We preset an RSA public key which does not match what the system we connected to is using.", false },
        { 22, "We are banned from the system we attempted to connect to.", false },
        { 23, "The remote system is using a password and has refused our connection because we did not set the correct password.", false },
        { 23, "The proxy server is using a password and has refused our connection because we did not set it correctly.", true },
    };
    for (const RefusalCase& c : cases)
    {
        NetworkEvents().clear();
        FakePeer fake;
        TestNetworkManager manager(&fake);
        // Only the last case goes through the proxy. The others know its address but do not use
        // it.
        manager->SetUseProxy(c.fromProxy);
        manager->SetProxyAddress(kProxy.ToString(false), kProxy.port);
        ASSERT_EQ(0, manager->Connect(kServer.ToString(false), kServer.port, 0, ""));
        LogCapture log;
        Deliver(fake, *manager, { c.id }, c.fromProxy ? kProxy : kServer);
        EXPECT_TRUE(log.Contains(c.text)) << (int)c.id;
        EXPECT_EQ(std::vector<std::string>{ "OnFailedToConnect " + std::to_string(c.id) }, NetworkEvents()) << (int)c.id;
    }
    NetworkEvents().clear();
    FakePeer fake;
    TestNetworkManager manager(&fake);
    LogCapture log;
    // This manager was never started. A changed packet is only logged, and an incoming connection
    // is closed because there is no server to take it; neither gives scripts an event.
    Deliver(fake, *manager, { ID_MODIFIED_PACKET }, kServer);
    EXPECT_TRUE(log.Contains("A packet has been tampered with in transit."));
    Deliver(fake, *manager, { ID_NEW_INCOMING_CONNECTION }, kServer);
    EXPECT_TRUE(log.Contains("New incoming connection but not a server."));
    EXPECT_EQ(std::vector<SystemAddress>{ kServer }, fake.closed);
    EXPECT_TRUE(NetworkEvents().empty());
}

// With several hosts the manager first pings them all and connects to the one that answers. A pong
// counts only if both host and port were pinged.
TEST_F(NetworkMessageTest, AMultiAddressConnectFollowsOnlyThePongOfAPingedPair)
{
    FakePeer fake;
    TestNetworkManager manager(&fake);
    // The empty name is skipped, so three hosts give two pings.
    ASSERT_EQ(0, manager->ConnectToIPs({ "127.0.0.2", "", "127.0.0.3" }, 7000, 0, "pw"));
    EXPECT_EQ((std::vector<SystemAddress>{ SystemAddress("127.0.0.2", 7000), SystemAddress("127.0.0.3", 7000) }),
              fake.pings);
    LogCapture log;
    // The first pong has a pinged port but a strange host, the second a pinged host but another
    // port.
    Deliver(fake, *manager, { ID_PONG }, SystemAddress("127.0.0.9", 7000));
    Deliver(fake, *manager, { ID_PONG }, SystemAddress("127.0.0.3", 7001));
    EXPECT_TRUE(fake.connects.empty()) << "a pong from a pair that was not pinged";
    Deliver(fake, *manager, { ID_PONG }, SystemAddress("127.0.0.3", 7000));
    ASSERT_EQ(1u, fake.connects.size());
    EXPECT_EQ("127.0.0.3", fake.connects[0].host);
    EXPECT_EQ(7000, fake.connects[0].port);
    EXPECT_EQ("pw", fake.connects[0].password);
    // This pair was pinged as well, but the choice has been made and the first connection stands.
    Deliver(fake, *manager, { ID_PONG }, SystemAddress("127.0.0.2", 7000));
    EXPECT_EQ(1u, fake.connects.size()) << "a second pong only logs";
    // All four are logged, the two strangers included: 2 + 1 + 1.
    EXPECT_EQ(4u, log.CountContaining("Received pong from"));
}

// A single host is connected to directly, so the caller gets the result of the connect at once.
// With two hosts the call only starts the peer and pings, so a failed start is the error to be
// seen here.
TEST_F(NetworkMessageTest, ConnectToIPsWithOneHostGivesConnectsCode)
{
    struct CodeCase
    {
        std::vector<std::string> hosts;
        bool starts;
        bool connects;
        int code;
    };
    // The two flags set what the fake answers to a start and to a connect. The empty list gives
    // its own code although both would have succeeded.
    const CodeCase cases[] = {
        { { "127.0.0.5" }, true, true, 0 },
        { { "127.0.0.5" }, false, true, NetworkManager::kPeerStartFailed },
        { { "127.0.0.5" }, true, false, NetworkManager::kConnectRefused },
        { {}, true, true, NetworkManager::kEmptyHostList },
        { { "127.0.0.5", "127.0.0.6" }, false, true, NetworkManager::kPeerStartFailed },
    };
    for (const CodeCase& c : cases)
    {
        FakePeer fake;
        fake.startResult = c.starts;
        fake.connectResult = c.connects;
        TestNetworkManager manager(&fake);
        LogCapture log;
        EXPECT_EQ(c.code, manager->ConnectToIPs(c.hosts, 25000, 0, "")) << c.hosts.size() << " hosts";
    }
}

// A connect by GUID takes two connections in turn: one to the facilitator, which opens the way,
// and one to the server at the address found by it.
TEST_F(NetworkMessageTest, AGuidConnectPunchesThroughTheFacilitatorAndConnectsWithItsPassword)
{
    FakePeer fake;
    TestNetworkManager manager(&fake, 1);
    manager->SetFacilitatorAddress(kFacilitator.ToString(false), kFacilitator.port);
    ASSERT_EQ(0, manager->ConnectToGuid("12345", 0, "pw"));
    ASSERT_EQ(1u, fake.connects.size());
    EXPECT_EQ(kFacilitator.port, fake.connects[0].port);
    EXPECT_EQ("", fake.connects[0].password) << "the facilitator takes no password";
    EXPECT_EQ(1, fake.plugins) << "the punch-through plug-in";

    fake.connected.insert(kFacilitator);
    LogCapture log;
    Deliver(fake, *manager, { ID_CONNECTION_REQUEST_ACCEPTED }, kFacilitator);
    EXPECT_TRUE(log.Contains("Doing NAT punch through to 12345 using 127.0.0.9:50005"));
    const FakeSend* request = LastSentTo(fake, kFacilitator);
    ASSERT_NE(nullptr, request);
    // The GUID was given as text and goes out as a 64-bit number behind the ID.
    EXPECT_EQ(ReferenceBits().Byte(ID_NAT_PUNCHTHROUGH_REQUEST).Number(12345, 64).Packed(), request->data);

    // The success message comes from the punched address itself, and its sender is where the
    // manager connects next.
    Deliver(fake, *manager, ReferenceBits().Byte(ID_NAT_PUNCHTHROUGH_SUCCEEDED).Byte(1).Number(777, 64).Packed(), kServer);
    EXPECT_TRUE(log.Contains("Successfully performed NAT punchthrough to 127.0.0.5:25000"));
    ASSERT_EQ(2u, fake.connects.size());
    EXPECT_EQ(kServer.ToString(false), fake.connects[1].host);
    EXPECT_EQ("pw", fake.connects[1].password) << "the GUID connect keeps its password";
    // From here on it is an ordinary join: the server's acceptance is answered with the init.
    Deliver(fake, *manager, { ID_CONNECTION_REQUEST_ACCEPTED }, kServer);
    ASSERT_NE(nullptr, LastSentTo(fake, kServer));
    EXPECT_EQ(ClientInit(), LastSentTo(fake, kServer)->data);
    // The facilitator's goodbye is no news from the server.
    Deliver(fake, *manager, { ID_DISCONNECTION_NOTIFICATION }, kFacilitator);
    // The list is still empty because no player ID was delivered, and losing the facilitator after
    // the punch-through is no failure for scripts.
    EXPECT_TRUE(NetworkEvents().empty());
}

TEST_F(NetworkMessageTest, PunchThroughFailuresReachScriptsWithTheKitsID)
{
    struct FailureCase
    {
        std::vector<unsigned char> message;
        const char* text;
        std::vector<std::string> events;
    };
    // In the two messages with 73, one bit says which side began the attempt, and seven zero bits
    // fill its byte. Only the initiating side reports a failure to scripts; the receiving side
    // made no connect call that could fail and just logs.
    const FailureCase cases[] = {
        { ReferenceBits().Byte(ID_NAT_TARGET_NOT_CONNECTED).Number(12345, 64).Packed(),
          "NAT target 12345 not connected to NAT facilitator 127.0.0.9:50005", { "OnFailedToConnect 69" } },
        { ReferenceBits().Byte(ID_NAT_CONNECTION_TO_TARGET_LOST).Number(12345, 64).Packed(),
          "Connection to target 12345 lost", { "OnFailedToConnect 71" } },
        { ReferenceBits().Byte(ID_NAT_PUNCHTHROUGH_FAILED).Bit(true).Number(0, 7).Number(99, 64).Packed(),
          "Initiating NAT punchthrough attempt to target", { "OnFailedToConnect 73" } },
        { ReferenceBits().Byte(ID_NAT_PUNCHTHROUGH_FAILED).Bit(false).Number(0, 7).Number(99, 64).Packed(),
          "Receiving NAT punchthrough attempt from target", {} },
    };
    for (const FailureCase& c : cases)
    {
        NetworkEvents().clear();
        // A new manager for every case, each with a GUID connect under way.
        FakePeer fake;
        TestNetworkManager manager(&fake);
        manager->SetFacilitatorAddress(kFacilitator.ToString(false), kFacilitator.port);
        ASSERT_EQ(0, manager->ConnectToGuid("12345", 0, ""));
        LogCapture log;
        Deliver(fake, *manager, c.message, kFacilitator);
        EXPECT_TRUE(log.Contains(c.text)) << c.text;
        EXPECT_EQ(c.events, NetworkEvents()) << c.text;
    }
}

// Services the manager has finished with may still say goodbye later. Such a notice must not be
// taken for a player's departure or for the loss of the facilitator in use.
TEST_F(NetworkMessageTest, DepartureNoticesOfPastServicesAndTheTesterChangeNothing)
{
    FakePeer fake;
    TestNetworkManager manager(&fake);
    const SystemAddress oldFacilitator("127.0.0.11", 50005), master("127.0.0.12", 23466);
    manager->SetFacilitatorAddress(oldFacilitator.ToString(false), oldFacilitator.port);
    ASSERT_EQ(0, manager->InitializeServer(4, 25000, true));
    manager->ChangeFacilitator(kFacilitator);
    manager->SetPreviousMasterServerAddress(master);
    manager->SetConnectionTesterAddress(kTester.ToString(false), kTester.port);
    Deliver(fake, *manager, ClientInit(), Client(1));
    NetworkEvents().clear();
    // Taken after the start and the change of facilitator, which may have connected already, so
    // that only later connects are counted.
    const size_t connects = fake.connects.size();
    {
        LogCapture log;
        // Three senders with two IDs each make six notices, and none may log, raise an event,
        // reconnect or remove player 1.
        for (const SystemAddress& from : { oldFacilitator, master, kTester })
            for (unsigned char id : { ID_DISCONNECTION_NOTIFICATION, ID_CONNECTION_LOST })
                Deliver(fake, *manager, { id }, from);
        EXPECT_EQ(0u, log.Count());
        EXPECT_TRUE(NetworkEvents().empty());
        EXPECT_EQ(connects, fake.connects.size());
        EXPECT_EQ(std::vector<int>{ 1 }, manager->GetConnectedPlayers());
    }
    // The current facilitator's loss is mended at once.
    LogCapture log;
    Deliver(fake, *manager, { ID_CONNECTION_LOST }, kFacilitator);
    // One update is enough for the new attempt, and it goes to the current facilitator, not to the
    // one it replaced.
    ASSERT_EQ(connects + 1, fake.connects.size());
    EXPECT_EQ(kFacilitator.ToString(false), fake.connects.back().host);
    EXPECT_TRUE(log.Contains("Connection lost to NAT facilitator, reconnecting."));
    EXPECT_TRUE(NetworkEvents().empty());
}

// Both addresses are set, but this server uses neither service. Their acceptance is logged, and
// none of the messages that would begin a punch-through or a relay goes out.
TEST_F(NetworkMessageTest, AcceptanceByAFacilitatorOrProxyTheServerDoesNotUseSendsNothing)
{
    FakePeer fake;
    TestNetworkManager manager(&fake, 1);
    manager->SetFacilitatorAddress(kFacilitator.ToString(false), kFacilitator.port);
    manager->SetProxyAddress(kProxy.ToString(false), kProxy.port);
    ASSERT_EQ(0, manager->InitializeServer(4, 25000, false));
    LogCapture log;
    Deliver(fake, *manager, { ID_CONNECTION_REQUEST_ACCEPTED }, kFacilitator);
    Deliver(fake, *manager, { ID_CONNECTION_REQUEST_ACCEPTED }, kProxy);
    EXPECT_TRUE(fake.sent.empty());
    EXPECT_TRUE(log.Contains("Connected to facilitator at 127.0.0.9:50005"));
    EXPECT_TRUE(log.Contains("Connected to proxy server but proxy support not enabled."));
}

// Two peers of the kit on 127.0.0.1: the handshake and its refusals,
// reliabilities under simulated loss, departures, unconnected ping, RPCs
// by name and sealed connections, watched on the wire where it matters.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/Network/NetworkKit.h"
#include "Tests/Platform/Network/KitTestSupport.h"

namespace
{
// Builds a message that can be checked from its number alone: the id, the number in four bytes
// with the highest first, and a filler byte repeated to the end. Number 300 gives 00 00 01 2C and
// the filler 300 * 7 = 2100, cut to 0x34. A fragment from another message would nearly always show
// as a wrong filler. The size must be at least 5.
std::vector<unsigned char> Message(unsigned char id, uint32_t number, size_t size)
{
    std::vector<unsigned char> bytes(size, (unsigned char)(number * 7));
    bytes[0] = id;
    for (int i = 0; i < 4; ++i)
        bytes[1 + i] = (unsigned char)(number >> (24 - 8 * i));
    return bytes;
}

// The reverse of Message. The packet must hold at least five bytes, so callers check the id first.
uint32_t NumberOf(const ReceivedPacket& packet)
{
    uint32_t number = 0;
    for (int i = 0; i < 4; ++i)
        number = (number << 8) | packet.data[1 + i];
    return number;
}

bool SendBytes(RakPeerInterface& peer, const std::vector<unsigned char>& bytes, PacketReliability reliability,
               int channel, const SystemAddress& to)
{
    // The closing false means no broadcast: the message goes to the given address alone. The
    // result is false when there is no connection to it.
    return peer.Send(reinterpret_cast<const char*>(bytes.data()), (int)bytes.size(), HIGH_PRIORITY, reliability,
                     (char)channel, to, false);
}

// A socket on 127.0.0.1 that takes datagrams and never answers.
struct SilentSocket
{
    // Holding the port open matters: datagrams sent to it vanish quietly, whereas a closed port
    // could make the system report it unreachable.
    SilentSocket() { fd = BoundLoopbackSocket(&port); }
    ~SilentSocket() { close(fd); }
    int fd;
    unsigned short port;
};

// Lies above the ids the kit keeps for itself. The next value up is used as a second kind of
// message.
const unsigned char kTestMessage = ID_USER_PACKET_ENUM + 10;
} // namespace

TEST(NetworkPeer, ConnectingExchangesGuidsAddressesAndAPing)
{
    StartedPeer server, client;
    ASSERT_TRUE(server.started && client.started);
    EXPECT_TRUE(server->IsActive());
    EXPECT_EQ(4, server->GetMaximumNumberOfPeers());
    // Connect only starts the attempt. Its outcome arrives later as a message.
    ASSERT_TRUE(client->Connect("127.0.0.1", server.Port(), nullptr, 0));
    EXPECT_FALSE(client->Connect("127.0.0.1", server.Port(), nullptr, 0)) << "a connection under way";
    // The second argument also counts attempts under way, so this is true while the plain question
    // below is still answered with false.
    EXPECT_TRUE(client->IsConnected(server.Address(), true));
    EXPECT_FALSE(client->IsConnected(server.Address()));

    ReceivedPacket accepted, incoming;
    ASSERT_TRUE(WaitForMessage(*client, ID_CONNECTION_REQUEST_ACCEPTED, 5000, &accepted));
    ASSERT_TRUE(WaitForMessage(*server, ID_NEW_INCOMING_CONNECTION, 5000, &incoming));
    EXPECT_EQ(server.Address(), accepted.sender);
    // The unassigned address stands for the peer itself, so this compares the GUID in the message
    // with the server's own.
    EXPECT_EQ(server->GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS), accepted.guid);
    EXPECT_EQ(client.Address(), incoming.sender);
    EXPECT_EQ(client->GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS), incoming.guid);
    EXPECT_NE(accepted.guid, incoming.guid);

    EXPECT_EQ(incoming.guid, server->GetGuidFromSystemAddress(client.Address()));
    EXPECT_EQ(client.Address(), server->GetSystemAddressFromGuid(incoming.guid));
    // The external id is the client's address as the server sees it. On loopback nothing
    // translates it, so it equals the client's own.
    EXPECT_EQ(client.Address(), client->GetExternalID(server.Address()));
    EXPECT_EQ(server.Address(), server->GetInternalID());
    EXPECT_TRUE(client->IsConnected(server.Address()));
    EXPECT_EQ(1, client->NumberOfConnections());
    EXPECT_EQ(1, server->NumberOfConnections());
    // Zero is a fair average on loopback. Minus one is kept for an address without a connection,
    // as the next check shows.
    EXPECT_GE(client->GetAveragePing(server.Address()), 0);
    EXPECT_EQ(-1, client->GetAveragePing(SystemAddress("127.0.0.1", 9)));
    EXPECT_EQ(UNASSIGNED_RAKNET_GUID, client->GetGuidFromSystemAddress(SystemAddress("127.0.0.1", 9)));

    // Sending to an address without a connection fails at the call itself, with nothing queued.
    EXPECT_FALSE(SendBytes(*client, Message(kTestMessage, 1, 8), RELIABLE_ORDERED, 0, SystemAddress("127.0.0.1", 9)));
    ASSERT_TRUE(SendBytes(*client, Message(kTestMessage, 1, 8), RELIABLE_ORDERED, 0, server.Address()));
    ReceivedPacket got;
    ASSERT_TRUE(WaitForMessage(*server, kTestMessage, 5000, &got));
    EXPECT_EQ(Message(kTestMessage, 1, 8), got.data);
    EXPECT_EQ(client.Address(), got.sender);
}

TEST(NetworkPeer, StartingFailsOnABusyPortAndWhenAlreadyActive)
{
    StartedPeer first;
    ASSERT_TRUE(first.started);
    // Made directly and not as a StartedPeer, because that would already start it in its
    // constructor.
    RakPeerInterface* second = RakNetworkFactory::GetRakPeerInterface();
    SocketDescriptor same(first.Port(), "127.0.0.1");
    // The first peer holds this port, so the start fails and must leave the second peer inactive
    // but still able to start later.
    EXPECT_FALSE(second->Startup(2, 1, &same, 1));
    EXPECT_FALSE(second->IsActive());
    EXPECT_FALSE(second->Connect("127.0.0.1", first.Port(), nullptr, 0)) << "inactive";
    SocketDescriptor any(0, "127.0.0.1");
    EXPECT_TRUE(second->Startup(2, 1, &any, 1));
    // A start while active is refused, even though port 0 could have given a free port.
    EXPECT_FALSE(second->Startup(2, 1, &any, 1));
    // The .invalid ending is reserved and never resolves, so the name lookup is what fails here.
    EXPECT_FALSE(second->Connect("no.such.host.invalid", 1, nullptr, 0));
    second->Shutdown(0);
    EXPECT_FALSE(second->IsActive());
    // Once shut down, the peer has no address of its own any more.
    EXPECT_EQ(UNASSIGNED_SYSTEM_ADDRESS, second->GetInternalID());
    RakNetworkFactory::DestroyRakPeerInterface(second);
}

TEST(NetworkPeer, ReliableMessagesArriveCompleteAndInOrderUnderLossDuplicatesAndReordering)
{
    StartedPeer server, client;
    ASSERT_TRUE(ConnectPeers(client, server));
    // Switched on after connecting, so the handshake runs undisturbed. Both sides simulate, so
    // traffic suffers in both directions.
    server->ApplyNetworkSimulator(0.2, 0.1, 0.1, 11);
    client->ApplyNetworkSimulator(0.2, 0.1, 0.1, 12);

    const uint32_t kCount = 400;
    std::vector<ReceivedPacket> seen;
    for (uint32_t i = 0; i < kCount; ++i)
    {
        // Some of them longer than a datagram, so fragments are lost too.
        const size_t size = i % 25 == 0 ? 3000 : 40 + i % 300;
        // Two streams are mixed on purpose: ordered messages on channel 3 and merely reliable ones
        // with the next id. Sixteen of the ordered ones have 3000 bytes, the others 40 to 339.
        ASSERT_TRUE(SendBytes(*client, Message(kTestMessage, i, size), RELIABLE_ORDERED, 3, server.Address()));
        ASSERT_TRUE(SendBytes(*client, Message(kTestMessage + 1, i, 20), RELIABLE, 0, server.Address()));
        // A pause now and then, so the messages spread over many datagrams.
        if (i % 10 == 9)
        {
            // What is drained here has left the peer's queue, so it is kept for the checks at the
            // end.
            std::vector<ReceivedPacket> more = DrainFor(*server, 2);
            seen.insert(seen.end(), more.begin(), more.end());
        }
    }
    // First counts what the sending loop already collected, as the predicate below is shown only
    // packets received from then on.
    uint32_t ordered = 0, unordered = 0;
    for (const ReceivedPacket& p : seen)
    {
        ordered += p.Id() == kTestMessage;
        unordered += p.Id() == kTestMessage + 1;
    }
    WaitForPacket(*server,
                  [&](const ReceivedPacket& p) {
                      ordered += p.Id() == kTestMessage;
                      unordered += p.Id() == kTestMessage + 1;
                      // Both kinds must be complete, since either may finish last.
                      return ordered >= kCount && unordered >= kCount;
                  },
                  30000, nullptr, &seen);
    std::vector<uint32_t> orderedNumbers, unorderedNumbers;
    for (const ReceivedPacket& p : seen)
    {
        if (p.Id() == kTestMessage)
        {
            const uint32_t n = NumberOf(p);
            // Rebuilds the whole message from its number with the same size rule as the sender:
            // 310 gives 40 + 10 = 50 bytes, 325 gives 3000.
            EXPECT_EQ(Message(kTestMessage, n, n % 25 == 0 ? 3000 : 40 + n % 300), p.data) << n;
            orderedNumbers.push_back(n);
        }
        if (p.Id() == kTestMessage + 1)
            unorderedNumbers.push_back(NumberOf(p));
    }
    // The count is checked first, and fatally, because the loop after it indexes by position. A
    // duplicate would make it too large.
    ASSERT_EQ(kCount, orderedNumbers.size());
    for (uint32_t i = 0; i < kCount; ++i)
        EXPECT_EQ(i, orderedNumbers[i]);
    // RELIABLE promises arrival but no order. Once sorted, position i must hold number i, which
    // rules out both gaps and repeats.
    std::sort(unorderedNumbers.begin(), unorderedNumbers.end());
    ASSERT_EQ(kCount, unorderedNumbers.size()) << "each reliable message exactly once";
    for (uint32_t i = 0; i < kCount; ++i)
        EXPECT_EQ(i, unorderedNumbers[i]);
    // The loss must not have cost the connection either.
    EXPECT_TRUE(client->IsConnected(server.Address()));
}

TEST(NetworkPeer, OneMessageToEachOfSeveralTargetsReachesTheConnectedOnesInOrderWithTheirOtherMessages)
{
    StartedPeer server, first, second, third;
    ASSERT_TRUE(ConnectPeers(first, server));
    ASSERT_TRUE(ConnectPeers(second, server));
    ASSERT_TRUE(ConnectPeers(third, server));
    SilentSocket stranger;
    // One target has no connection and the second peer is connected but not listed, so both kinds
    // of omission are covered.
    const SystemAddress targets[] = { first.Address(), SystemAddress("127.0.0.1", stranger.port), third.Address() };

    const std::vector<unsigned char> before = Message(kTestMessage, 1, 30), after = Message(kTestMessage, 3, 30);
    // An earlier message on the same channel to the first peer only, so the shared message finds
    // the peers at different points of their order.
    ASSERT_TRUE(SendBytes(*server, before, RELIABLE_ORDERED, 2, first.Address()));
    RakNet::BitStream shared;
    const std::vector<unsigned char> sharedBytes = Message(kTestMessage, 2, 600);
    shared.Write(reinterpret_cast<const char*>(sharedBytes.data()), (unsigned)sharedBytes.size());
    // The result counts the connected targets: two of the three.
    EXPECT_EQ(2, server->SendToEach(&shared, HIGH_PRIORITY, RELIABLE_ORDERED, 2, targets, 3));
    ASSERT_TRUE(SendBytes(*server, after, RELIABLE_ORDERED, 2, first.Address()));
    ASSERT_TRUE(SendBytes(*server, after, RELIABLE_ORDERED, 2, second.Address()));
    ASSERT_TRUE(SendBytes(*server, after, RELIABLE_ORDERED, 2, third.Address()));

    struct Case { StartedPeer* peer; std::vector<uint32_t> expected; };
    // The second peer must get 3 without having been sent 2. If the shared message advanced the
    // order of a peer outside the list, that peer would wait for a message that never comes.
    const Case cases[] = { { &first, { 1, 2, 3 } }, { &second, { 3 } }, { &third, { 2, 3 } } };
    for (const Case& c : cases)
    {
        std::vector<ReceivedPacket> seen;
        // Number 3 is the last one sent to each peer on an ordered channel, so everything before
        // it has arrived when it does.
        WaitForPacket(**c.peer, [](const ReceivedPacket& p) { return p.Id() == kTestMessage && NumberOf(p) == 3; },
                      8000, nullptr, &seen);
        std::vector<uint32_t> numbers;
        for (const ReceivedPacket& packet : seen)
            if (packet.Id() == kTestMessage)
            {
                numbers.push_back(NumberOf(packet));
                if (NumberOf(packet) == 2)
                {
                    EXPECT_EQ(sharedBytes, packet.data);
                }
            }
        EXPECT_EQ(c.expected, numbers) << c.peer->Port();
    }
    // Nobody connected among the targets: nothing is queued.
    const SystemAddress nobody[] = { SystemAddress("127.0.0.1", stranger.port) };
    // Without a single connected target the result is 0.
    EXPECT_EQ(0, server->SendToEach(&shared, HIGH_PRIORITY, RELIABLE_ORDERED, 2, nobody, 1));
}

TEST(NetworkPeer, UnreliableSequencedNeverHandsOverAnOlderMessageAfterANewerOne)
{
    StartedPeer server, client;
    ASSERT_TRUE(ConnectPeers(client, server));
    server->ApplyNetworkSimulator(0.1, 0.3, 0.1, 5);
    std::vector<ReceivedPacket> seen;
    for (uint32_t i = 0; i < 400; ++i)
    {
        // Sequenced and unreliable: a lost message is not sent again, and one that comes after a
        // newer one is thrown away.
        ASSERT_TRUE(SendBytes(*client, Message(kTestMessage, i, 30), UNRELIABLE_SEQUENCED, 1, server.Address()));
        if (i % 20 == 19)
        {
            // Datagrams of their own, so some arrive out of order.
            std::vector<ReceivedPacket> more = DrainFor(*server, 2);
            seen.insert(seen.end(), more.begin(), more.end());
        }
    }
    // Nobody can say how many messages will arrive, so the test waits a fixed time instead of for
    // a count.
    std::vector<ReceivedPacket> rest = DrainFor(*server, 300);
    seen.insert(seen.end(), rest.begin(), rest.end());
    std::vector<uint32_t> numbers;
    for (const ReceivedPacket& p : seen)
        if (p.Id() == kTestMessage)
            numbers.push_back(NumberOf(p));
    // Without a lower bound the order check would pass with almost nothing received. The upper
    // bound shows that the simulated loss really took effect.
    ASSERT_GT(numbers.size(), 50u);
    EXPECT_LT(numbers.size(), 400u) << "some are dropped or overtaken";
    // Strictly rising numbers exclude repeats as well as older messages.
    for (size_t i = 1; i < numbers.size(); ++i)
        EXPECT_LT(numbers[i - 1], numbers[i]) << "at " << i;
}

TEST(NetworkPeer, APasswordIsProvedWithoutEverBeingSent)
{
    const std::string password = "open sesame 42";
    const std::string wrong = "open sesame 43";
    StartedPeer server, client;
    server->SetIncomingPassword(password.data(), (int)password.size());
    int length = 0;
    // Without a buffer the call gives only the length.
    server->GetIncomingPassword(nullptr, &length);
    EXPECT_EQ((int)password.size(), length);
    // The client connects to the forwarder's port, so the complete exchange is recorded on the
    // way.
    DatagramForwarder wire(server.Port());

    // Connect succeeds even with a wrong password, because the server's refusal comes later as a
    // message.
    ASSERT_TRUE(client->Connect("127.0.0.1", wire.Port(), wrong.data(), (int)wrong.size()));
    ReceivedPacket refused;
    // Passes over any ID_MODIFIED_PACKET, so the first other message has to be the refusal.
    ASSERT_TRUE(WaitForPacket(*client, [](const ReceivedPacket& p) { return p.Id() != ID_MODIFIED_PACKET; }, 5000, &refused));
    EXPECT_EQ(ID_INVALID_PASSWORD, refused.Id());
    // Attempts under way are counted too, so the refused one must be gone entirely.
    EXPECT_FALSE(client->IsConnected(SystemAddress("127.0.0.1", wire.Port()), true));
    EXPECT_EQ(0, server->NumberOfConnections());

    // The same client tries again through the same forwarder, so a refusal does not bar a later
    // attempt.
    ASSERT_TRUE(ConnectPeers(client, server, password, wire.Port()));
    const std::vector<std::vector<unsigned char> > captured = wire.Captured();
    // Makes sure there is something to search, since the checks below would pass on an empty
    // record.
    EXPECT_GT(captured.size(), 4u);
    EXPECT_FALSE(AnyHolds(captured, password));
    EXPECT_FALSE(AnyHolds(captured, wrong));
    // A word both passwords share, which would also reveal one that was sent in part.
    EXPECT_FALSE(AnyHolds(captured, "sesame"));

    // No password given to a server that has one.
    StartedPeer third;
    ASSERT_TRUE(third->Connect("127.0.0.1", server.Port(), nullptr, 0));
    EXPECT_TRUE(WaitForMessage(*third, ID_INVALID_PASSWORD, 5000));
}

TEST(NetworkPeer, RefusalsForAFullServerAndAnAlreadyConnectedSystem)
{
    // One place in all, which the first client takes.
    StartedPeer server(1), first, second;
    ASSERT_TRUE(ConnectPeers(first, server));
    ASSERT_TRUE(second->Connect("127.0.0.1", server.Port(), nullptr, 0));
    ReceivedPacket refused;
    // Any packet ends the wait, so the refusal must be the first thing the second client hears.
    ASSERT_TRUE(WaitForPacket(*second, [](const ReceivedPacket&) { return true; }, 5000, &refused));
    EXPECT_EQ(ID_NO_FREE_INCOMING_CONNECTIONS, refused.Id());
    EXPECT_EQ(server.Address(), refused.sender);
    EXPECT_EQ(1, server->NumberOfConnections());

    // The first drops its side without a word: the server still has it.
    first->CloseConnection(server.Address(), false);
    // Lets the closing finish and clears the queue, so the next packet from this peer is the
    // answer to the new attempt.
    DrainFor(*first, 50);
    // The two flags also count connections being made and being closed, so nothing at all may
    // remain on this side.
    EXPECT_FALSE(first->IsConnected(server.Address(), true, true));
    ASSERT_TRUE(first->Connect("127.0.0.1", server.Port(), nullptr, 0));
    ASSERT_TRUE(WaitForPacket(*first, [](const ReceivedPacket&) { return true; }, 5000, &refused));
    // The server is still full at this point, so this answer shows that a known address is
    // recognised before the free places are counted.
    EXPECT_EQ(ID_ALREADY_CONNECTED, refused.Id());

    // A client peer takes no connections at all.
    StartedPeer noRoom(2);
    // The peer may hold two connections of its own making, but with no incoming ones allowed it
    // refuses every caller.
    noRoom->SetMaximumIncomingConnections(0);
    ASSERT_TRUE(second->Connect("127.0.0.1", noRoom.Port(), nullptr, 0));
    EXPECT_TRUE(WaitForMessage(*second, ID_NO_FREE_INCOMING_CONNECTIONS, 5000));
}

TEST(NetworkPeer, ASilentAddressFailsAfterTheAttempts)
{
    SilentSocket silent;
    StartedPeer client;
    // The last two arguments ask for four attempts, 100 ms apart.
    ASSERT_TRUE(client->Connect("127.0.0.1", silent.port, nullptr, 0, 0, 4, 100));
    ReceivedPacket failed;
    const RakNetTime start = RakNet::GetTime();
    ASSERT_TRUE(WaitForPacket(*client, [](const ReceivedPacket&) { return true; }, 5000, &failed));
    EXPECT_EQ(ID_CONNECTION_ATTEMPT_FAILED, failed.Id());
    EXPECT_EQ(SystemAddress("127.0.0.1", silent.port), failed.sender);
    // Four attempts have three gaps between them, hence at least 300 ms before the failure is
    // told.
    EXPECT_GE(RakNet::GetTime() - start, 300u);
    EXPECT_FALSE(client->IsConnected(failed.sender, true));
}

TEST(NetworkPeer, DeparturesAreToldWhenNotifiedAndLostOtherwise)
{
    StartedPeer server, client;
    ASSERT_TRUE(ConnectPeers(client, server));
    // With true the other side is sent a notice, so it learns of the departure without waiting for
    // a time-out.
    client->CloseConnection(server.Address(), true);
    ReceivedPacket told;
    ASSERT_TRUE(WaitForMessage(*server, ID_DISCONNECTION_NOTIFICATION, 5000, &told));
    EXPECT_EQ(client.Address(), told.sender);
    EXPECT_EQ(0, server->NumberOfConnections());
    EXPECT_TRUE(DrainFor(*client, 100).empty()) << "the closing side hears nothing";

    ASSERT_TRUE(ConnectPeers(client, server));
    // Shutting down also tells the connected peers. The 100 ms give the notice time to go out.
    client->Shutdown(100);
    ASSERT_TRUE(WaitForMessage(*server, ID_DISCONNECTION_NOTIFICATION, 5000));

    SocketDescriptor again(client.Port(), "127.0.0.1");
    // A peer that was shut down can be used again, but has to be started first.
    ASSERT_TRUE(client->Startup(4, 1, &again, 1));
    ASSERT_TRUE(ConnectPeers(client, server));
    // Set on the server, the side that has to notice the silence. The unassigned address applies
    // it to all connections.
    server->SetTimeoutTime(800, UNASSIGNED_SYSTEM_ADDRESS);
    // With false nothing is sent, so the server can find out only through its time-out.
    client->CloseConnection(server.Address(), false);
    ReceivedPacket lost;
    const RakNetTime start = RakNet::GetTime();
    ASSERT_TRUE(WaitForMessage(*server, ID_CONNECTION_LOST, 10000, &lost));
    EXPECT_EQ(client.Address(), lost.sender);
    // The upper bound leaves ample room above the 800 ms for a busy machine.
    EXPECT_LT(RakNet::GetTime() - start, 5000u);
}

TEST(NetworkPeer, AKilledPeerProcessIsLostWithinTheTimeOut)
{
    // One pipe brings the server's port to the child, the other brings back a byte once the child
    // is connected.
    int toChild[2], toParent[2];
    ASSERT_EQ(0, pipe(toChild));
    ASSERT_EQ(0, pipe(toParent));
    // Output still in the buffers would be copied by fork and could be printed twice.
    fflush(nullptr);
    // fork carries over only the calling thread, so both peers are made after it, each in its own
    // process, and the port has to go through the pipe.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The alarm ends the child after 20 seconds should the parent fail before killing it.
    if (child == 0)
    {
        // The client, until it is killed.
        alarm(20);
        unsigned short port = 0;
        // Blocks until the parent has started its server. _exit leaves without running the exit
        // handlers inherited from the test program.
        if (read(toChild[0], &port, sizeof(port)) != sizeof(port))
            _exit(1);
        RakPeerInterface* peer = RakNetworkFactory::GetRakPeerInterface();
        SocketDescriptor descriptor(0, "127.0.0.1");
        peer->Startup(2, 1, &descriptor, 1);
        peer->Connect("127.0.0.1", port, nullptr, 0);
        if (!WaitForMessage(*peer, ID_CONNECTION_REQUEST_ACCEPTED, 5000))
            _exit(2);
        const char ready = 'r';
        if (write(toParent[1], &ready, 1) != 1)
            _exit(3);
        // Stays alive with its connection open. There is no orderly end, so the server can never
        // receive a farewell.
        for (;;)
            pause();
    }
    StartedPeer server;
    // Set before the child learns the port, so it is in place when the connection is made.
    server->SetTimeoutTime(1000, UNASSIGNED_SYSTEM_ADDRESS);
    const unsigned short port = server.Port();
    ASSERT_EQ((ssize_t)sizeof(port), write(toChild[1], &port, sizeof(port)));
    char ready = 0;
    ASSERT_EQ(1, read(toParent[0], &ready, 1));
    ReceivedPacket incoming;
    ASSERT_TRUE(WaitForMessage(*server, ID_NEW_INCOMING_CONNECTION, 5000, &incoming));
    kill(child, SIGKILL);
    int status = 0;
    // Collects the child, so it is certainly dead before the time is taken below.
    waitpid(child, &status, 0);
    const RakNetTime killed = RakNet::GetTime();
    ReceivedPacket lost;
    ASSERT_TRUE(WaitForMessage(*server, ID_CONNECTION_LOST, 8000, &lost));
    EXPECT_EQ(incoming.sender, lost.sender);
    // The silence is allowed to last 1000 ms. The rest is slack for a slow machine.
    EXPECT_LT(RakNet::GetTime() - killed, 4000u);
    for (int fd : { toChild[0], toChild[1], toParent[0], toParent[1] })
        close(fd);
}

TEST(NetworkPeer, AnUnconnectedPingIsAnsweredFromThePingedSocket)
{
    StartedPeer pinger, pinged;
    const RakNetTime before = RakNet::GetTime();
    // The last argument false asks for an answer whether or not the other peer takes connections.
    pinger->Ping("127.0.0.1", pinged.Port(), false);
    ReceivedPacket pong;
    ASSERT_TRUE(WaitForMessage(*pinger, ID_PONG, 5000, &pong));
    EXPECT_EQ(pinged.Address(), pong.sender);
    EXPECT_EQ(pinged->GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS), pong.guid);
    // One byte of id and eight bytes of time.
    ASSERT_EQ(9u, pong.data.size());
    RakNet::BitStream in(pong.data.data(), (unsigned)pong.data.size(), false);
    in.IgnoreBytes(1);
    uint64_t sent = 0;
    ASSERT_TRUE(in.Read(sent));
    // The time in the answer must lie between the moment before the ping and now.
    EXPECT_GE(sent, before);
    EXPECT_LE(sent, RakNet::GetTime());
    // A ping alone must leave no connection behind.
    EXPECT_EQ(0, pinger->NumberOfConnections());
    EXPECT_TRUE(DrainFor(*pinged, 20).empty()) << "the pinged peer's user sees nothing";

    // Only while taking connections, when asked so.
    pinged->SetMaximumIncomingConnections(0);
    pinger->Ping("127.0.0.1", pinged.Port(), true);
    // Silence cannot be waited for, so 300 ms without a pong count as no answer.
    EXPECT_FALSE(WaitForMessage(*pinger, ID_PONG, 300));
}

namespace
{
// What one call handed to the callback, copied so that the test can examine it after the call has
// returned.
struct HeardCall
{
    std::string name;
    std::vector<unsigned char> payload;
    unsigned bits = 0;
    SystemAddress sender;
    RakNetTime time = 0;
};
// Global because the callback is a plain function and has no other way to reach the test. The test
// clears it at its start.
std::vector<HeardCall> gCalls;
void RecordCall(RPCParameters* parameters)
{
    HeardCall call;
    call.name = parameters->functionName;
    call.bits = parameters->numberOfBitsOfData;
    // Bits are rounded up to whole bytes: 13 bits give (13 + 7) / 8 = 2. A call without input
    // leaves the payload empty.
    if (parameters->input != nullptr)
        call.payload.assign(parameters->input, parameters->input + (call.bits + 7) / 8);
    call.sender = parameters->sender;
    call.time = parameters->remoteTimestamp;
    gCalls.push_back(call);
}
} // namespace

TEST(NetworkPeer, RemoteProcedureCallsByNameCarryPayloadBitsSenderAndTime)
{
    gCalls.clear();
    StartedPeer server, client;
    ASSERT_TRUE(ConnectPeers(client, server));
    server->RegisterAsRemoteProcedureCall("SpinTurret", &RecordCall);

    const unsigned char payload[2] = { 0xA5, 0xF0 };
    RakNetTime when = RakNet::GetTime();
    // 13 bits are all of 0xA5 and the top five of 0xF0, 11110. The three bits left out are zero in
    // 0xF0, so the received bytes can be compared with the original ones.
    ASSERT_TRUE(client->RPC("SpinTurret", reinterpret_cast<const char*>(payload), 13, HIGH_PRIORITY, RELIABLE_ORDERED,
                            0, server.Address(), false, &when));
    ASSERT_TRUE(client->RPC("SpinTurret", nullptr, 0, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server.Address(), false,
                            nullptr));
    ReceivedPacket timed, plain;
    // A call with a time arrives under the id ID_TIMESTAMP, and one without arrives as ID_RPC, so
    // the two can be told apart.
    ASSERT_TRUE(WaitForMessage(*server, ID_TIMESTAMP, 5000, &timed));
    ASSERT_TRUE(WaitForMessage(*server, ID_RPC, 5000, &plain));
    // The RPC id comes after one byte of id and eight of time.
    EXPECT_EQ(ID_RPC, timed.data[9]);
    // Receiving a packet does not run the call. HandleRPCPacket does so, and returns an error text
    // that is empty on success.
    EXPECT_EQ("", server->HandleRPCPacket(reinterpret_cast<const char*>(timed.data.data()), (int)timed.data.size(),
                                          timed.sender));
    EXPECT_EQ("", server->HandleRPCPacket(reinterpret_cast<const char*>(plain.data.data()), (int)plain.data.size(),
                                          plain.sender));
    ASSERT_EQ(2u, gCalls.size());
    EXPECT_EQ("SpinTurret", gCalls[0].name);
    EXPECT_EQ(13u, gCalls[0].bits);
    EXPECT_EQ((std::vector<unsigned char>{ 0xA5, 0xF0 }), gCalls[0].payload);
    EXPECT_EQ(client.Address(), gCalls[0].sender);
    // One machine's clock on both sides: the shift is the measured offset, a few ms at most.
    EXPECT_LE(gCalls[0].time > when ? gCalls[0].time - when : when - gCalls[0].time, 20u);
    EXPECT_EQ(0u, gCalls[1].bits);
    EXPECT_TRUE(gCalls[1].payload.empty());
    // Without a timestamp the callback gets 0.
    EXPECT_EQ(0u, gCalls[1].time);

    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* error;
    };
    // A real call without payload, so dropping its last byte cuts into what follows the name.
    std::vector<unsigned char> cut = plain.data;
    cut.pop_back();
    // Built like a real call: the id, a two-byte name length of 4, the name, and four zero bytes
    // for an empty payload.
    std::vector<unsigned char> unknown = { ID_RPC, 0, 4, 'N', 'o', 'n', 'e', 0, 0, 0, 0 };
    const Case cases[] = {
        { "not an RPC", { kTestMessage, 1 }, "Packet is not an RPC" },
        { "timestamp cut short", { ID_TIMESTAMP, 1, 2 }, "RPC packet is cut short in its timestamp" },
        { "no name", { ID_RPC, 0, 9, 'x' }, "RPC packet has no readable function name" },
        { "bit count beyond the packet", cut, "RPC packet for SpinTurret is cut short" },
        { "unknown function", unknown, "RPC function None is not registered" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.error, server->HandleRPCPacket(reinterpret_cast<const char*>(c.bytes.data()), (int)c.bytes.size(),
                                                   client.Address()));
    }
    // None of the bad packets may have reached the callback.
    EXPECT_EQ(2u, gCalls.size());

    // The relayed form: the header comes first, the call after it.
    RakNet::BitStream header;
    // With this header the server sees message 133, and the call itself starts at the second byte.
    header.Write((unsigned char)133);
    ASSERT_TRUE(client->RPC("SpinTurret", reinterpret_cast<const char*>(payload), 8, HIGH_PRIORITY, RELIABLE_ORDERED,
                            0, server.Address(), false, &when, &header));
    ReceivedPacket relayed;
    ASSERT_TRUE(WaitForMessage(*server, 133, 5000, &relayed));
    EXPECT_EQ(ID_TIMESTAMP, relayed.data[1]);
    // The receiver steps over the header's one byte, in the pointer and in the length alike,
    // because HandleRPCPacket expects the call to come first.
    EXPECT_EQ("", server->HandleRPCPacket(reinterpret_cast<const char*>(relayed.data.data()) + 1,
                                          (int)relayed.data.size() - 1, relayed.sender));
    ASSERT_EQ(3u, gCalls.size());
    EXPECT_EQ(8u, gCalls[2].bits);
}

TEST(NetworkPeer, ASecuredConnectionSealsEveryPacketAndReportsTampering)
{
    const std::string marker = "plain words of the game";
    StartedPeer server, client;
    // Only the server is set up for security. The client does nothing special and its traffic must
    // still end up sealed.
    ASSERT_TRUE(server->InitializeSecurity(nullptr, nullptr, nullptr, nullptr));
    const std::string password = "guarded";
    server->SetIncomingPassword(password.data(), (int)password.size());
    DatagramForwarder wire(server.Port());
    ASSERT_TRUE(ConnectPeers(client, server, password, wire.Port()));
    // The client knows the server only by the forwarder's address, so its messages have to be sent
    // there.
    const SystemAddress serverSeen("127.0.0.1", wire.Port());

    std::vector<unsigned char> message(marker.begin(), marker.end());
    // The id goes in front, so the marker's 23 characters make a message of 24 bytes.
    message.insert(message.begin(), kTestMessage);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(SendBytes(*client, message, RELIABLE_ORDERED, 0, serverSeen));
    std::vector<ReceivedPacket> seen;
    int heard = 0;
    // Counts inside the condition and stops at the fifth test message. Other packets add nothing.
    ASSERT_TRUE(WaitForPacket(*server, [&](const ReceivedPacket& p) { return (heard += p.Id() == kTestMessage) == 5; },
                              5000, nullptr, &seen));
    for (const ReceivedPacket& p : seen)
    {
        if (p.Id() == kTestMessage)
        {
            EXPECT_EQ(message, p.data);
        }
    }
    // The reply goes to the sender the server saw, which is the forwarder's second socket and not
    // the client's own address.
    ASSERT_TRUE(SendBytes(*server, message, RELIABLE_ORDERED, 0, seen[0].sender));
    ASSERT_TRUE(WaitForMessage(*client, kTestMessage, 5000));
    // Searched after messages went both ways, so the record covers both directions.
    EXPECT_FALSE(AnyHolds(wire.Captured(), marker));
    EXPECT_FALSE(AnyHolds(wire.Captured(), "plain words"));
    EXPECT_FALSE(AnyHolds(wire.Captured(), password));

    // One changed byte: the packet does not open and is reported, not delivered.
    wire.TamperNextToServer(message.size());
    // The forwarder is armed with the plain message's 24 bytes, so shorter datagrams pass and the
    // next longer one is changed.
    ASSERT_TRUE(SendBytes(*client, message, RELIABLE_ORDERED, 0, serverSeen));
    seen.clear();
    // Collects everything up to the report, so the loop below can show that the altered message
    // was not handed over before it.
    ASSERT_TRUE(WaitForMessage(*server, ID_MODIFIED_PACKET, 5000, nullptr, &seen));
    EXPECT_TRUE(wire.Tampered());
    for (const ReceivedPacket& p : seen)
    {
        EXPECT_NE(kTestMessage, p.Id());
    }
    // The wait stops at the report, which is therefore the last packet seen. One bad datagram must
    // not end the connection.
    EXPECT_TRUE(server->IsConnected(seen.back().sender));

    // A peer that secures itself refuses a plain server.
    StartedPeer plainServer, securedClient;
    ASSERT_TRUE(securedClient->InitializeSecurity(nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(securedClient->Connect("127.0.0.1", plainServer.Port(), nullptr, 0));
    // The refusal comes from the client's side: it asked for security and the server offers none.
    EXPECT_TRUE(WaitForMessage(*securedClient, ID_RSA_PUBLIC_KEY_MISMATCH, 5000));
    // The same two peers connect once security is off, so nothing else stood in the way.
    securedClient->DisableSecurity();
    EXPECT_TRUE(ConnectPeers(securedClient, plainServer));
}

// The network manager over the kit on 127.0.0.1, server and client in two
// processes: starting, the handshake and its events, departures, refusals,
// the multi-address connect, the stopped message queue and the calls that
// change a running server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Network/NetworkManager.h"
#include "Tests/Runtime/Network/NetworkTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Wall clock in seconds for the manager's hook. It moves only when a test assigns to it, so a wait
// of seconds can be tested without sleeping.
time_t gWallClock = 0;
time_t FakeWallClock()
{
    return gWallClock;
}

// Fixture for tests in which at least one peer runs in another process. What the local manager
// raises is read from NetworkEvents(), which is shared and so cleared before each test; what the
// other process raises arrives as "event ..." lines through Await.
class NetworkManagerProcessTest : public ::testing::Test
{
protected:
    void SetUp() override { NetworkEvents().clear(); }

    // Asks the process to serve and gives its port (0 on failure).
    int StartServer(PeerProcess& process, int players, const std::string& password = std::string())
    {
        // A good answer has two words, the start code "0" and the port, so { "0", "25001" } gives
        // 25001. Without a password the command just ends in a space.
        const std::vector<std::string> answer = process.Ask("server " + std::to_string(players) + " " + password);
        if (answer.size() != 2 || answer[0] != "0")
        {
            ADD_FAILURE() << "the server did not start";
            // ADD_FAILURE does not stop the test, so callers have to check for 0 before they use
            // the port.
            return 0;
        }
        return std::stoi(answer[1]);
    }

    // The process connects to the port and says when it is player.
    bool JoinProcess(PeerProcess& process, int port, NetworkManager& server)
    {
        const std::vector<std::string> answer = process.Ask("connect " + std::to_string(port), &server);
        // The "0" only says that the connect call began. The process counts as joined when its own
        // event arrives, and a failed call skips that wait.
        return answer == std::vector<std::string>{ "0" } &&
               process.Await("event OnConnectedToServer", nullptr, &server);
    }
};
} // namespace

// Follows one client through its whole stay, watched from both ends: acceptance by the kit, the
// player ID, then the departure.
TEST_F(NetworkManagerProcessTest, AClientIsPlayerOneOnlyOnceThePlayerIDArrives)
{
    PeerProcess server;
    ASSERT_TRUE(server.Started());
    TestNetworkManager client(nullptr, 1);
    const int port = StartServer(server, 4);
    ASSERT_NE(0, port);
    EXPECT_TRUE(server.Await("event OnServerInitialized 0"));

    LogCapture log;
    ASSERT_EQ(0, client->Connect("127.0.0.1", port, 0, ""));
    // Latched inside the pump below: once the acceptance has been logged while the client still
    // counts as disconnected, it stays true, even though later passes look again.
    bool acceptedWhileUnset = false;
    ASSERT_TRUE(PumpUntil(*client, [&] {
        // Has to return before the checks, because the peer type is already kClient when the event
        // is there.
        if (CountEvents("OnConnectedToServer") == 1)
            return true;
        EXPECT_EQ(NetworkManager::kDisconnected, client->GetPeerType());
        acceptedWhileUnset = acceptedWhileUnset || log.Contains("Connected to 127.0.0.1:");
        return false;
    }));
    EXPECT_TRUE(acceptedWhileUnset) << "the kit's acceptance comes before the player ID";
    EXPECT_EQ(NetworkManager::kClient, client->GetPeerType());
    EXPECT_EQ(1, client->GetPlayerID());
    EXPECT_TRUE(log.Contains("Set player ID to 1"));
    EXPECT_TRUE(server.Await("event OnPlayerConnected 1", nullptr, &*client));
    // The last word of the state is the one to watch: it is 1 while the client is in and 0 after
    // it has left, while the first two stay "1" and "0".
    EXPECT_EQ((std::vector<std::string>{ "1", "0", "1" }), server.Ask("state", &*client));
    EXPECT_EQ(std::to_string(port), std::to_string(client->GetPort(0)));

    // The client leaves: both sides hear of it.
    client->Disconnect(200, true);
    // Read without another pump, so Disconnect itself must have raised the local event by the time
    // it returns.
    EXPECT_EQ((std::vector<std::string>{ "OnConnectedToServer", "OnDisconnectedFromServer 19" }), NetworkEvents());
    EXPECT_TRUE(server.Await("event OnPlayerDisconnected 1"));
    EXPECT_EQ((std::vector<std::string>{ "1", "0", "0" }), server.Ask("state"));
}

TEST_F(NetworkManagerProcessTest, TheServersDepartureAndLossReachTheClientAs19And20)
{
    // One round for an orderly goodbye, which gives 19, and one for a killed process, which gives
    // 20.
    for (const bool killed : { false, true })
    {
        // SetUp runs once for both rounds, so the second has to drop the first one's events
        // itself.
        NetworkEvents().clear();
        PeerProcess server;
        ASSERT_TRUE(server.Started());
        TestNetworkManager client;
        const int port = StartServer(server, 4);
        ASSERT_NE(0, port);
        ASSERT_EQ(0, client->Connect("127.0.0.1", port, 0, ""));
        ASSERT_TRUE(PumpUntilEvent(*client, "OnConnectedToServer"));
        // A killed process sends no goodbye and is noticed only by silence. One second of timeout,
        // set for all systems, fits well inside the 5000 ms pump below.
        client->GetPeer()->SetTimeoutTime(1000, UNASSIGNED_SYSTEM_ADDRESS);
        LogCapture log;
        if (killed)
            server.Kill();
        else
            server.Ask("disconnect 200", &*client);
        const std::string expected = killed ? "OnDisconnectedFromServer 20" : "OnDisconnectedFromServer 19";
        EXPECT_TRUE(PumpUntilEvent(*client, expected, 5000)) << expected;
        // The text is the same in both rounds; only the number in the event tells them apart.
        EXPECT_TRUE(log.Contains("The server has disconnected from the client. Most likely the server has shut down."));
        EXPECT_EQ(NetworkManager::kDisconnected, client->GetPeerType());
        EXPECT_TRUE(client->GetConnectedPlayers().empty());
    }
}

TEST_F(NetworkManagerProcessTest, RefusedConnectsReachScriptsWithTheKitsID)
{
    PeerProcess guarded, full, member;
    ASSERT_TRUE(guarded.Started() && full.Started() && member.Started());
    TestNetworkManager client;
    const int guardedPort = StartServer(guarded, 4, "sesame");
    const int fullPort = StartServer(full, 1);
    ASSERT_TRUE(guardedPort != 0 && fullPort != 0);
    // The full server has one place, and the member must hold it before the cases run, or the
    // third case would be let in instead of refused with 18.
    ASSERT_EQ((std::vector<std::string>{ "0" }), member.Ask("connect " + std::to_string(fullPort)));
    ASSERT_TRUE(member.Await("event OnConnectedToServer"));

    struct RefusalCase
    {
        int port;
        std::string password;
        std::string event;
    };
    const RefusalCase cases[] = {
        { guardedPort, "wrong", "OnFailedToConnect 23" },
        { guardedPort, "", "OnFailedToConnect 23" },
        { fullPort, "", "OnFailedToConnect 18" },
    };
    // The same manager makes every attempt, so each round also shows that a refusal leaves it able
    // to connect again.
    for (const RefusalCase& c : cases)
    {
        NetworkEvents().clear();
        LogCapture log;
        ASSERT_EQ(0, client->Connect("127.0.0.1", c.port, 0, c.password));
        EXPECT_TRUE(PumpUntilEvent(*client, c.event)) << c.event;
        EXPECT_EQ(NetworkManager::kDisconnected, client->GetPeerType());
    }
    // After three refusals the right password still gets the same manager in.
    NetworkEvents().clear();
    ASSERT_EQ(0, client->Connect("127.0.0.1", guardedPort, 0, "sesame"));
    EXPECT_TRUE(PumpUntilEvent(*client, "OnConnectedToServer"));
}

TEST_F(NetworkManagerProcessTest, AServerStartsOnAFreePortOnly)
{
    PeerProcess other;
    ASSERT_TRUE(other.Started());
    TestNetworkManager server(nullptr, 1);
    const int busy = StartServer(other, 2);
    // The port is held by another process, so the local start below meets a real conflict.
    ASSERT_NE(0, busy);
    {
        LogCapture log;
        EXPECT_EQ(NetworkManager::kPeerStartFailed, server->InitializeServer(4, busy, false));
        EXPECT_TRUE(log.Contains("Failed to initialize network interface. Is the listen port already in use?"));
        EXPECT_EQ(NetworkManager::kDisconnected, server->GetPeerType());
    }
    LogCapture log;
    EXPECT_EQ(0, server->InitializeServer(4, 0, false));
    EXPECT_TRUE(log.Contains("Running as server. Player ID is 0."));
    // The list holds exactly one entry, so the failed start above raised no event.
    EXPECT_EQ(std::vector<std::string>{ "OnServerInitialized 0" }, NetworkEvents());
    EXPECT_EQ(0, server->GetPlayerID());
    EXPECT_TRUE(server->IsServer());
    EXPECT_EQ(4, server->GetMaxConnections());
    // 4 players + 2 = 6 places in the kit, while GetMaxConnections still reports the 4 that were
    // asked for.
    EXPECT_EQ(6, server->GetPeer()->GetMaximumNumberOfPeers()) << "two more for the facilitator and the proxy";
}

// The steps build on each other: group switches need player 1 connected, the limit of -1 counts
// that player, and the restart needs the second process in its place.
TEST_F(NetworkManagerProcessTest, ARunningServerSwitchesGroupsClosesConnectionsAndLimitsPlayers)
{
    PeerProcess first, second;
    ASSERT_TRUE(first.Started() && second.Started());
    TestNetworkManager server;
    ASSERT_EQ(0, server->InitializeServer(4, 0, false));
    // The server was started with port 0, so the port it really got has to be asked for.
    const int port = server->GetLocalPort();
    ASSERT_TRUE(JoinProcess(first, port, *server));
    ASSERT_TRUE(PumpUntilEvent(*server, "OnPlayerConnected 1"));
    const SystemAddress firstAddress = server->GetSystemAddressFromIndex(1);
    ASSERT_NE(UNASSIGNED_SYSTEM_ADDRESS, firstAddress);

    // Sending and receiving are separate switches for each player and group. Group 3 is closed for
    // sending only and group 4 for receiving only, and the checks cross the two to show that
    // neither affects the other.
    server->SetSendingEnabled(1, 3, false);
    server->SetReceivingEnabled(1, 4, false);
    server->SetSendingGlobal(5, false);
    EXPECT_FALSE(server->MaySendToPlayer(firstAddress, 3));
    EXPECT_TRUE(server->MaySendToPlayer(firstAddress, 4));
    EXPECT_FALSE(server->MayReceiveFromPlayer(firstAddress, 4));
    EXPECT_TRUE(server->MayReceiveFromPlayer(firstAddress, 3));
    // Only the global switch shows here: the mask is 0xFFFFFFDF, with bit 5 clear and bit 3 still
    // set, although group 3 is closed for player 1.
    EXPECT_EQ(~(1u << 5), server->GetSendingGroupMask());
    server->SetSendingEnabled(1, 3, true);
    EXPECT_TRUE(server->MaySendToPlayer(firstAddress, 3));
    {
        LogCapture log;
        // There is no player 9. Each of the three calls logs its own message and changes nothing
        // for player 1.
        server->SetSendingEnabled(9, 1, false);
        server->SetReceivingEnabled(9, 1, false);
        server->CloseConnection(9, true);
        EXPECT_TRUE(log.Contains("SetSendingEnabled failed because the player is not connected."));
        EXPECT_TRUE(log.Contains("SetReceivingEnabled failed because the player is not connected."));
        EXPECT_TRUE(log.Contains("Couldn't close connection because the player is not connected."));
        EXPECT_EQ(-1, server->InitializeSecurity());
        EXPECT_TRUE(log.Contains("You may not be connected when initializing security layer."));
    }

    // -1 takes the players there are: the next one is refused.
    server->SetMaxConnections(-1);
    // One player is connected, so -1 becomes a limit of 1.
    EXPECT_EQ(1, server->GetMaxConnections());
    // The connect call still answers "0", since it only starts the attempt; the refusal comes
    // later as the event with 18.
    EXPECT_EQ((std::vector<std::string>{ "0" }), second.Ask("connect " + std::to_string(port), &*server));
    EXPECT_TRUE(second.Await("event OnFailedToConnect 18", nullptr, &*server));

    server->CloseConnection(1, true);
    EXPECT_TRUE(first.Await("event OnDisconnectedFromServer 19", nullptr, &*server));

    // A second start while players are connected: they are dropped first.
    server->SetMaxConnections(4);
    ASSERT_TRUE(JoinProcess(second, port, *server));
    // Cleared so that the comparison below sees the restart's events alone.
    NetworkEvents().clear();
    EXPECT_EQ(0, server->InitializeServer(4, 0, false));
    // The order counts: the old session ends with 19 before the new one is announced. The dropped
    // player gets no OnPlayerDisconnected of its own.
    EXPECT_EQ((std::vector<std::string>{ "OnDisconnectedFromServer 19", "OnServerInitialized 0" }), NetworkEvents());
    EXPECT_TRUE(server->GetConnectedPlayers().empty());
    EXPECT_TRUE(second.Await("event OnDisconnectedFromServer", nullptr, &*server));
}

TEST_F(NetworkManagerProcessTest, AStoppedMessageQueueKeepsThePacketsForLater)
{
    PeerProcess server;
    ASSERT_TRUE(server.Started());
    TestNetworkManager client;
    const int port = StartServer(server, 4);
    ASSERT_NE(0, port);
    ASSERT_EQ(0, client->Connect("127.0.0.1", port, 0, ""));
    // Stopped before the first pump, so the acceptance cannot have been handled already.
    client->SetMessageQueueRunning(false);
    PumpFor(*client, 500);
    EXPECT_TRUE(client->GetPeer()->IsConnected(SystemAddress("127.0.0.1", (uint16_t)port))) << "the kit works below";
    EXPECT_TRUE(NetworkEvents().empty());
    EXPECT_EQ(NetworkManager::kDisconnected, client->GetPeerType());
    // The client sends its init only when it handles the acceptance, so until then the server has
    // no player to announce.
    EXPECT_FALSE(server.Heard("event OnPlayerConnected")) << "the acceptance waits in the queue";
    client->SetMessageQueueRunning(true);
    // The kept acceptance is handled now and the rest of the handshake follows without a second
    // Connect.
    EXPECT_TRUE(PumpUntilEvent(*client, "OnConnectedToServer"));
    EXPECT_TRUE(server.Await("event OnPlayerConnected 1", nullptr, &*client));
}

TEST_F(NetworkManagerProcessTest, AMultiAddressConnectTakesTheAddressThatAnswers)
{
    PeerProcess server;
    ASSERT_TRUE(server.Started());
    TestNetworkManager client;
    const int port = StartServer(server, 4);
    ASSERT_NE(0, port);
    // The server listens on 127.0.0.1 only: 127.0.0.2 stays silent.
    ASSERT_EQ(0, client->ConnectToIPs({ "127.0.0.2", "127.0.0.1" }, port, 0, ""));
    EXPECT_TRUE(PumpUntilEvent(*client, "OnConnectedToServer"));
    EXPECT_TRUE(server.Await("event OnPlayerConnected 1", nullptr, &*client));
    // On a client player 0 is the server, so its address shows which of the two hosts was taken.
    EXPECT_EQ("127.0.0.1", client->GetIPAddress(0));
}

TEST_F(NetworkManagerProcessTest, AMultiAddressConnectToSilentAddressesFailsAfterFiveSeconds)
{
    NetworkManagerHooks hooks = GetNetworkManagerHooks();
    // The hooks are shared by all managers, so the old set is kept and put back at the end.
    const NetworkManagerHooks saved = hooks;
    hooks.wallClockSeconds = &FakeWallClock;
    SetNetworkManagerHooks(hooks);
    // Set before the connect, so that the wait is counted from 1000.
    gWallClock = 1000;
    {
        // The inner block ends the manager before the real hooks return, so it never sees the
        // clock change under it.
        TestNetworkManager client;
        ASSERT_EQ(0, client->ConnectToIPs({ "127.0.0.2", "127.0.0.3" }, 25999, 0, ""));
        // Real time passes here, but the wall clock stands still, so the limit does not come
        // nearer.
        PumpFor(*client, 200);
        gWallClock += 5;
        PumpFor(*client, 50);
        // At 1005 exactly five seconds have gone by, which is not enough; the failure comes at
        // 1006.
        EXPECT_TRUE(NetworkEvents().empty()) << "five seconds are not over yet";
        gWallClock += 1;
        LogCapture log;
        EXPECT_TRUE(PumpUntilEvent(*client, "OnFailedToConnect -5", 1000));
        EXPECT_TRUE(log.Contains("Unable to connect internally to NAT target(s), no response."));
        PumpFor(*client, 50);
        // The extra pump shows that the failure ends the attempt: it is reported once and not on
        // each later update.
        EXPECT_EQ(1, CountEvents("OnFailedToConnect -5"));
    }
    SetNetworkManagerHooks(saved);
}

// Security has to be set up while the server is still stopped. The first call succeeds, the start
// keeps its result, and the same call on the running server gives -1.
TEST_F(NetworkManagerProcessTest, ASecuredServerIsSetUpBeforeItStartsAndItsClientsFollowIt)
{
    PeerProcess client;
    ASSERT_TRUE(client.Started());
    TestNetworkManager server;
    EXPECT_EQ(0, server->InitializeSecurity());
    ASSERT_EQ(0, server->InitializeServer(4, 0, false)) << "a server start keeps the security set up";
    EXPECT_EQ(-1, server->InitializeSecurity());
    EXPECT_TRUE(JoinProcess(client, server->GetLocalPort(), *server));
    EXPECT_TRUE(PumpUntilEvent(*server, "OnPlayerConnected 1"));
}

// The manager's flows through the outside services, against our own NAT
// facilitator, relay proxy and connection tester on 127.0.0.1: a GUID
// connect, the punch-through failures, proxied servers and clients, and
// every status of the connection test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NetworkManager.h"
#include "Tests/Platform/Network/KitTestSupport.h"
#include "Tests/Runtime/Network/NetworkTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// A global, because the hook takes a plain function with no room for state. Tests move it by hand,
// so a ten-second timeout costs no real waiting.
time_t gWallClock = 0;
time_t FakeWallClock()
{
    return gWallClock;
}

// The wall clock the manager and the tester read, while it lives.
class ScopedWallClock
{
public:
    // Copies the whole set of hooks and changes only the clock. The hook that delivers messages to
    // the event probe has to survive, or no event would be recorded.
    ScopedWallClock() : m_Saved(GetNetworkManagerHooks())
    {
        // Reset for each scope, so seconds added by an earlier test do not carry over.
        gWallClock = 5000;
        NetworkManagerHooks hooks = m_Saved;
        hooks.wallClockSeconds = &FakeWallClock;
        SetNetworkManagerHooks(hooks);
    }
    ~ScopedWallClock() { SetNetworkManagerHooks(m_Saved); }

private:
    NetworkManagerHooks m_Saved;
};

// Runs frames until the connection test has a result other than -1.
int AwaitTestResult(NetworkManager& manager, int timeoutMilliseconds = 8000)
{
    // If the pump times out this is still -1, which matches no final status, so the caller's
    // comparison fails.
    int status = -1;
    // The second flag stays false while polling: true would force a new test instead of reading
    // the result of the running one.
    PumpUntil(manager, [&] { return (status = manager.TestConnection(false, false)) != -1; }, timeoutMilliseconds);
    return status;
}

class ServiceFlowTest : public ::testing::Test
{
protected:
    // The event list is shared by the whole process. A leftover event would end a wait for "not
    // empty" at once.
    void SetUp() override { NetworkEvents().clear(); }
};
} // namespace

TEST_F(ServiceFlowTest, AGuidConnectThroughTheFacilitatorReachesAPasswordProtectedServer)
{
    // Forked before the facilitator and the client exist, so the child inherits nothing of either.
    PeerProcess server;
    ASSERT_TRUE(server.Started());
    NetService facilitator(ZORVA_NETSERVICES_PROGRAM, { "facilitator" });
    ASSERT_TRUE(facilitator.Ready());
    TestNetworkManager client(nullptr, 1);
    const std::string facilitatorPort = std::to_string(facilitator.Port());
    ASSERT_EQ(std::vector<std::string>{}, server.Ask("facilitator " + facilitatorPort));
    // Starts a server for 4 players with the password "sesame". With the verb stripped, the answer
    // is the result code, the local port and the GUID.
    const std::vector<std::string> started = server.Ask("natserver 4 sesame");
    ASSERT_EQ(3u, started.size());
    ASSERT_EQ("0", started[0]);
    const std::string guid = started[2];
    // The server's connection to the facilitator completes in the child's own frames, some time
    // after the answer. The client's request needs the facilitator to know the GUID, so the child
    // is asked again until it reports the connection.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    bool registered = false;
    while (!registered && std::chrono::steady_clock::now() < end)
        registered = server.Ask("connectedto " + facilitatorPort) == std::vector<std::string>{ "1" };
    ASSERT_TRUE(registered);

    client->SetFacilitatorAddress("127.0.0.1", facilitator.Port());
    // The wrong password goes first, which also shows that the same client can connect after a
    // refusal. The punch-through succeeds in both rounds, since the password matters only once the
    // server is reached.
    for (const char* password : { "wrong", "sesame" })
    {
        NetworkEvents().clear();
        // A new capture for each round, so the first round's lines cannot satisfy the second
        // round's checks.
        LogCapture log;
        ASSERT_EQ(0, client->ConnectToGuid(guid, 0, password));
        const std::string expected = std::string(password) == "sesame" ? "OnConnectedToServer" : "OnFailedToConnect 23";
        EXPECT_TRUE(PumpUntil(*client, [&] { return !NetworkEvents().empty(); })) << password;
        EXPECT_EQ(std::vector<std::string>{ expected }, NetworkEvents()) << password;
        EXPECT_TRUE(log.Contains("Doing NAT punch through to " + guid)) << password;
        EXPECT_TRUE(log.Contains("Successfully performed NAT punchthrough to 127.0.0.1:" + started[1])) << password;
    }
    // The client is passed along so that its frames go on while the child's line is awaited.
    EXPECT_TRUE(server.Await("event OnPlayerConnected 1", nullptr, &*client));
    EXPECT_EQ(1, client->GetPlayerID());
}

TEST_F(ServiceFlowTest, PunchThroughFailuresReachTheClient)
{
    struct FailureCase
    {
        std::vector<std::string> arguments;
        bool registeredTarget;
        std::string event;
    };
    // The first case asks for a GUID that was not registered and expects 69. The other two have a
    // real target connected, so the failure comes from the number given to --fail, and that same
    // number must arrive in the event.
    const FailureCase cases[] = {
        { { "facilitator" }, false, "OnFailedToConnect 69" },
        { { "facilitator", "--fail", "71" }, true, "OnFailedToConnect 71" },
        { { "facilitator", "--fail", "73" }, true, "OnFailedToConnect 73" },
    };
    for (const FailureCase& c : cases)
    {
        NetworkEvents().clear();
        NetService facilitator(ZORVA_NETSERVICES_PROGRAM, c.arguments);
        ASSERT_TRUE(facilitator.Ready());
        // Declared outside the branch so that the target stays connected to the facilitator until
        // the case ends.
        StartedPeer target;
        std::string guid = "4242";
        if (c.registeredTarget)
        {
            ASSERT_TRUE(target->Connect("127.0.0.1", facilitator.Port(), nullptr, 0));
            // Connect only starts the attempt. The GUID is of use to the facilitator once the
            // connection has been accepted.
            ASSERT_TRUE(WaitForMessage(*target, ID_CONNECTION_REQUEST_ACCEPTED, 5000));
            // For the unassigned address the peer returns its own GUID.
            guid = target->GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS).ToString();
        }
        TestNetworkManager client;
        client->SetFacilitatorAddress("127.0.0.1", facilitator.Port());
        LogCapture log;
        ASSERT_EQ(0, client->ConnectToGuid(guid, 0, ""));
        EXPECT_TRUE(PumpUntil(*client, [&] { return !NetworkEvents().empty(); }, 12000)) << c.event;
        EXPECT_EQ(std::vector<std::string>{ c.event }, NetworkEvents());
    }
}

TEST_F(ServiceFlowTest, AProxiedServerIsInitializedOnlyByTheProxysReply)
{
    struct ReplyCase
    {
        const char* relayPorts;
        std::string event;
    };
    // The event's number tells the two replies apart: -2 when the proxy grants a relay port, -1
    // when it has none to give.
    for (const ReplyCase& c : { ReplyCase{ "1", "OnServerInitialized -2" }, ReplyCase{ "0", "OnServerInitialized -1" } })
    {
        NetworkEvents().clear();
        NetService proxy(ZORVA_NETSERVICES_PROGRAM, { "proxy", "--relay-ports", c.relayPorts });
        ASSERT_TRUE(proxy.Ready());
        TestNetworkManager server(nullptr, 2);
        server->SetUseProxy(true);
        server->SetProxyAddress("127.0.0.1", proxy.Port());
        LogCapture log;
        ASSERT_EQ(0, server->InitializeServer(4, 0, false));
        // InitializeServer returned 0, but no frame has run since, so the proxy's reply cannot
        // have been handled. An event here would mean the server announced itself too early.
        EXPECT_TRUE(NetworkEvents().empty());
        EXPECT_TRUE(PumpUntil(*server, [&] { return !NetworkEvents().empty(); })) << c.event;
        EXPECT_EQ(std::vector<std::string>{ c.event }, NetworkEvents());
        EXPECT_TRUE(log.Contains("Sending init req. to proxy server at 127.0.0.1:" + std::to_string(proxy.Port())));
        if (c.event == "OnServerInitialized -2")
        {
            // The relay port is expected right above the proxy's own: a proxy on 40000 must give
            // 40001. Without a relay there is no such port to compare.
            EXPECT_EQ(proxy.Port() + 1, server->GetPort(NetworkManager::kProxyPlayer));
        }
    }
}

TEST_F(ServiceFlowTest, AClientThroughTheProxyIsARelayedPlayerUntilItLeaves)
{
    PeerProcess client;
    ASSERT_TRUE(client.Started());
    NetService proxy(ZORVA_NETSERVICES_PROGRAM, { "proxy", "--password", "relay" });
    ASSERT_TRUE(proxy.Ready());
    TestNetworkManager server;
    server->SetUseProxy(true);
    server->SetProxyAddress("127.0.0.1", proxy.Port());
    server->SetProxyPassword("relay");
    ASSERT_EQ(0, server->InitializeServer(4, 0, false));
    // Clients can be relayed only after the proxy has answered, so nothing connects before this
    // event.
    ASSERT_TRUE(PumpUntilEvent(*server, "OnServerInitialized -2"));
    const std::string serverPort = std::to_string(server->GetLocalPort());
    const std::string proxyPort = std::to_string(proxy.Port());

    // The proxy's own password is checked at its door.
    client.Ask("proxy " + proxyPort + " wrong", &*server);
    // The 0 only says that the attempt began. The refusal follows as an event, and the server is
    // pumped meanwhile because both managers need frames.
    EXPECT_EQ(std::vector<std::string>{ "0" }, client.Ask("connect " + serverPort, &*server));
    EXPECT_TRUE(client.Await("event OnFailedToConnect 23", nullptr, &*server));

    // The same child tries again, and the new command replaces the password it kept.
    client.Ask("proxy " + proxyPort + " relay", &*server);
    EXPECT_EQ(std::vector<std::string>{ "0" }, client.Ask("connect " + serverPort, &*server));
    EXPECT_TRUE(client.Await("event OnConnectedToServer", nullptr, &*server)) << "its player ID came through 134";
    ASSERT_TRUE(PumpUntilEvent(*server, "OnPlayerConnected 1"));
    const PlayerTable* player = server->GetPlayerEntry(1);
    ASSERT_NE(nullptr, player);
    EXPECT_TRUE(player->relayed);
    EXPECT_EQ("127.0.0.1", server->GetIPAddress(1));
    EXPECT_NE(proxy.Port(), server->GetPort(1)) << "the client's own address, not the proxy's";
    // Peer type 2, player ID 1 and one connected player, in the order in which the child's "state"
    // reply lists them.
    EXPECT_EQ((std::vector<std::string>{ "2", "1", "1" }), client.Ask("state", &*server));

    client.Ask("disconnect 200", &*server);
    EXPECT_TRUE(PumpUntilEvent(*server, "OnPlayerDisconnected 1"));
    EXPECT_TRUE(server->GetConnectedPlayers().empty());
}

TEST_F(ServiceFlowTest, TheNATTestMapsTheTestersTypeAndBacksOffAfterAFailure)
{
    ScopedWallClock clock;
    // With a private address alone, a test that does not insist on NAT still chooses the NAT test.
    ScopedInterfaceList privateOnly(std::vector<FakeInterface>{ { "eth0", "192.168.3.3" } });
    struct TypeCase
    {
        const char* natType;
        int status;
    };
    // Types 1 to 4 map to 7, 8, 5 and 6, which is not in numeric order. The values 0 and 9 lie
    // just outside and well outside that range, and both must give -2.
    const TypeCase cases[] = { { "1", 7 }, { "2", 8 }, { "3", 5 }, { "4", 6 }, { "0", -2 }, { "9", -2 } };
    for (const TypeCase& c : cases)
    {
        NetService tester(ZORVA_NETSERVICES_PROGRAM, { "tester", "--nat-type", c.natType });
        ASSERT_TRUE(tester.Ready());
        TestNetworkManager manager;
        manager->SetConnectionTesterAddress("127.0.0.1", tester.Port());
        LogCapture log;
        EXPECT_EQ(-1, manager->TestConnection(false, true)) << "no public address: the NAT test";
        EXPECT_EQ(c.status, AwaitTestResult(*manager)) << "NAT type " << c.natType;
        EXPECT_EQ(c.status == -2, log.Contains("Connection Tester returned invalid NAT type.")) << c.natType;
        EXPECT_EQ(c.status, manager->TestConnection(false, false)) << "kept until a new test is forced";
        if (c.status != -2)
            continue;
        // A forced test within 11 seconds of the failure does not reach the tester.
        gWallClock += 10;
        // If the failure came at 5000, this is 5010: the old -2 is returned at once, and the
        // inactive peer shows that no test was started.
        EXPECT_EQ(-2, manager->TestConnection(true, true));
        EXPECT_FALSE(manager->GetConnectionTester()->GetPeer()->IsActive());
        // One second more makes it 5011, eleven seconds after the failure, and the forced test
        // starts again.
        gWallClock += 1;
        EXPECT_EQ(-1, manager->TestConnection(true, true));
        EXPECT_TRUE(manager->GetConnectionTester()->GetPeer()->IsActive());
        EXPECT_EQ(-2, AwaitTestResult(*manager));
    }
}

TEST_F(ServiceFlowTest, ATestThatHearsNothingTimesOutAfterTenSeconds)
{
    ScopedWallClock clock;
    unsigned short port = 0;
    // This socket is bound but never read or answered. It is held open until the end so that the
    // port stays taken and the tester's address remains silent.
    const int silent = BoundLoopbackSocket(&port);
    ASSERT_GE(silent, 0);
    TestNetworkManager manager;
    manager->SetConnectionTesterAddress("127.0.0.1", port);
    EXPECT_EQ(-1, manager->TestConnection(true, true));
    // The clock stands still at 5000 here, so these frames send requests without using up the time
    // limit.
    PumpFor(*manager, 100);
    // At 5010 exactly ten seconds have passed and the test must still be running. The limit is
    // crossed only at 5011, on the single frame run below.
    gWallClock += 10;
    PumpFor(*manager, 20);
    EXPECT_EQ(-1, manager->TestConnection(false, false));
    gWallClock += 1;
    LogCapture log;
    manager->NetworkUpdate();
    EXPECT_EQ(-2, manager->TestConnection(false, false));
    EXPECT_TRUE(log.Contains("Timeout during connection test"));
    close(silent);
}

TEST_F(ServiceFlowTest, ThePublicAddressTestReachesTheServersPortOrNot)
{
    // The second entry is a public address, so TestConnection(false, true) chooses the port test
    // rather than the NAT test.
    ScopedInterfaceList publicAddress(std::vector<FakeInterface>{ { "lo", "127.0.0.1" }, { "eth0", "203.0.113.7" } });
    {
        // Not a server: nothing to test, on the next frame.
        NetService tester(ZORVA_NETSERVICES_PROGRAM, { "tester" });
        ASSERT_TRUE(tester.Ready());
        TestNetworkManager manager;
        manager->SetConnectionTesterAddress("127.0.0.1", tester.Port());
        // The answer is -1 even though there is no server: the verdict 4 is reached in the update,
        // not in the call that starts the test.
        EXPECT_EQ(-1, manager->TestConnection(false, true));
        manager->NetworkUpdate();
        EXPECT_EQ(4, manager->TestConnection(false, false));
    }
    struct ReachCase
    {
        std::vector<std::string> arguments;
        int status;
    };
    // The tester's attempt to reach the server's port decides the result: 2 if it gets through, 3
    // if it is told to treat the port as blocked.
    const ReachCase cases[] = { { { "tester" }, 2 }, { { "tester", "--port-blocked" }, 3 } };
    for (const ReachCase& c : cases)
    {
        NetworkEvents().clear();
        NetService tester(ZORVA_NETSERVICES_PROGRAM, c.arguments);
        ASSERT_TRUE(tester.Ready());
        TestNetworkManager server;
        ASSERT_EQ(0, server->InitializeServer(4, 0, false));
        // Drops what starting the server recorded, so the later check for no events sees only what
        // the tester's visit causes.
        NetworkEvents().clear();
        server->SetConnectionTesterAddress("127.0.0.1", tester.Port());
        EXPECT_EQ(-1, server->TestConnection(false, true));
        EXPECT_EQ(c.status, AwaitTestResult(*server)) << c.status;
        // The tester leaves the port it reached again: that changes nothing.
        PumpFor(*server, 500);
        // The tester connects to the game port like a player would, yet it must raise no player
        // event and leave no entry in the player list.
        EXPECT_TRUE(NetworkEvents().empty()) << c.status;
        EXPECT_TRUE(server->GetConnectedPlayers().empty());
        EXPECT_EQ(c.status, server->TestConnection(false, false));
    }
}

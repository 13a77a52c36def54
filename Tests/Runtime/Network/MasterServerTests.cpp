// The master-server client against our master server on 127.0.0.1: the
// registration with its refusals and events, host lists with their cells,
// malformed rows, periodic updates and their debounce, redirects, messages,
// the query peer's idle shutdown and a lost registration connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Tests/Platform/Network/KitTestSupport.h"
#include "Tests/Runtime/Network/NetworkTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The hook is given a plain function, so the time it returns lives in this variable. Tests move it
// by hand to let seconds pass without waiting for them.
time_t gWallClock = 0;
time_t FakeWallClock()
{
    return gWallClock;
}

// The master-server client in its context slot, reading the test's wall
// clock, and pointed at the master server on the loopback port given.
class TestMasterServer
{
public:
    // The hooks in force are saved before anything is changed. Only the wall clock is replaced in
    // the copy; the other hooks stay as they were.
    explicit TestMasterServer(unsigned short port) : m_Saved(GetNetworkManagerHooks())
    {
        // Each new client starts at the same time, however far an earlier case moved the clock.
        gWallClock = 5000;
        NetworkManagerHooks hooks = m_Saved;
        hooks.wallClockSeconds = &FakeWallClock;
        SetNetworkManagerHooks(hooks);
        m_Master = Object::Produce<MasterServerInterface>();
        // The client goes into the context slot as well, so code that looks the manager up there
        // finds this one.
        SetManagerInContext(ManagerContext::kMasterServerInterface, m_Master);
        m_Master->SetIPAddress("127.0.0.1");
        m_Master->SetPort(port);
    }
    ~TestMasterServer()
    {
        // The client is shut down while still in its slot, then the slot is emptied, and only then
        // is the object destroyed, so the slot never points to a deleted manager.
        m_Master->OnQuit();
        SetManagerInContext(ManagerContext::kMasterServerInterface, nullptr);
        DestroySingleObject(m_Master);
        // The current hooks are read again and only the clock is put back. Writing m_Saved back
        // whole would undo changes made to other hooks in the meantime.
        NetworkManagerHooks hooks = GetNetworkManagerHooks();
        hooks.wallClockSeconds = m_Saved.wallClockSeconds;
        SetNetworkManagerHooks(hooks);
    }
    MasterServerInterface* operator->() { return m_Master; }
    MasterServerInterface& operator*() { return *m_Master; }

private:
    NetworkManagerHooks m_Saved;
    // Made in the constructor and destroyed in the destructor; the operators only lend it out.
    MasterServerInterface* m_Master;
};

// Frames of both managers until the condition holds or the time passes.
bool Pump(NetworkManager& manager, MasterServerInterface& master, const std::function<bool()>& condition,
          int timeoutMilliseconds = 8000)
{
    // The deadline runs on the real steady clock, not on gWallClock, so tests that move the fake
    // clock do not shorten or lengthen the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;)
    {
        // Both managers need their frames: registration traffic runs over the network manager's
        // peer, host list queries over the client's own query peer.
        manager.NetworkUpdate();
        master.NetworkUpdate();
        // The condition is tested after a frame and before the deadline, so at least one frame
        // always runs and success in the last frame still counts.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void PumpFor(NetworkManager& manager, MasterServerInterface& master, int milliseconds)
{
    // The condition is never met, so Pump runs for the full time, and its false result means
    // nothing here.
    Pump(manager, master, [] { return false; }, milliseconds);
}

// Asks for the game type's list and waits for the answer (a reply, which
// the log shows from network log level 1, an unknown table or a wrong
// password).
bool QueryAndWait(NetworkManager& manager, MasterServerInterface& master, LogCapture& log, const std::string& type)
{
    // Any of the three texts ends the wait, so a refused query returns as quickly as an answered
    // one. They are matched letter by letter and have to stay spelled as the client logs them.
    const auto answers = [&] {
        return log.CountContaining("Incoming host list query response") + log.CountContaining("Unkown game type") +
               log.CountContaining("Incorrect master server password");
    };
    // The capture may already hold answers to earlier queries, so the wait is for one more than
    // before, not for the first.
    const size_t before = answers();
    master.QueryHostList(type);
    return Pump(manager, master, [&] { return answers() > before; });
}

// Registers and waits for the identifier's event.
bool RegisterAndWait(NetworkManager& manager, MasterServerInterface& master, const std::string& type,
                     const std::string& name, const std::string& comment)
{
    // Event 3 may be in the list from an earlier registration, so here too the wait is for a new
    // one.
    const int before = CountEvents("OnMasterServerEvent 3");
    master.RegisterHost(type, name, comment);
    return Pump(manager, master, [&] { return CountEvents("OnMasterServerEvent 3") > before; });
}

int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    // The search goes on one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class MasterServerTest : public ::testing::Test
{
protected:
    // The event list is shared by all tests, so each starts by emptying it.
    void SetUp() override { NetworkEvents().clear(); }
};
} // namespace

TEST_F(MasterServerTest, RegistrationIsRefusedWithoutAGameTypeAGameNameOrARunningPeer)
{
    NetService service(ZORVA_NETSERVICES_PROGRAM, { "master" });
    ASSERT_TRUE(service.Ready());
    struct RefusalCase
    {
        std::string type, name;
        bool running;
        std::string event, error;
    };
    // Each row lacks just one thing, the game type, the game name or the running server, and each
    // of the three has an event number of its own.
    const RefusalCase cases[] = {
        { "", "Fields", true, "OnMasterServerEvent 0", "Empty game type given during host registration, aborting" },
        { "zorva-test", "", true, "OnMasterServerEvent 1", "Empty game name given during host registration, aborting" },
        { "zorva-test", "Fields", false, "OnMasterServerEvent 2", "It's not possible to register a host until it is running." },
    };
    for (const RefusalCase& c : cases)
    {
        NetworkEvents().clear();
        TestNetworkManager manager;
        TestMasterServer master(service.Port());
        if (c.running)
        {
            ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
        }
        // Starting the server may leave events of its own. They are dropped here because the check
        // below compares the whole list with a single event.
        NetworkEvents().clear();
        LogCapture log;
        master->RegisterHost(c.type, c.name, "comment");
        PumpFor(*manager, *master, 300);
        EXPECT_EQ(std::vector<std::string>{ c.event }, NetworkEvents()) << c.error;
        EXPECT_TRUE(log.Contains(c.error)) << c.error;
        EXPECT_FALSE(master->IsRegistered() || master->IsConnecting()) << c.error;
        // A refused registration must not even open a connection to the master server.
        EXPECT_FALSE(manager->GetPeer()->IsConnected(service.Address(), true)) << c.error;
    }
    // One service runs through all three cases, so this single look at its output covers them all.
    EXPECT_EQ(0, Count(service.Output(), "update "));
}

TEST_F(MasterServerTest, ARegisteredHostIsListedWithItsEightCells)
{
    NetService service(ZORVA_NETSERVICES_PROGRAM, { "master" });
    ASSERT_TRUE(service.Ready());
    // The client sees these interfaces instead of the machine's own. The loopback one is left out
    // of the listed addresses, so two of the three are expected in the host's row.
    ScopedInterfaceList interfaces({ { "lo", "127.0.0.1" }, { "eth0", "10.1.2.3" }, { "wlan0", "192.168.7.9" } });
    struct HostCase
    {
        bool dedicated;
        int players, limit;
    };
    // The server is started for 5 connections. A playing host counts itself, which gives 1 player
    // of 6; a dedicated one does not, which gives 0 of 5.
    for (const HostCase& c : { HostCase{ false, 1, 6 }, HostCase{ true, 0, 5 } })
    {
        NetworkEvents().clear();
        TestNetworkManager manager(nullptr, 2);
        TestMasterServer master(service.Port());
        master->SetDedicatedServer(c.dedicated);
        // The password itself is not looked for anywhere; the log and the row only have to say
        // that there is one.
        manager->SetIncomingPassword("sesame");
        ASSERT_EQ(0, manager->InitializeServer(5, 0, false));
        LogCapture log;
        ASSERT_TRUE(RegisterAndWait(*manager, *master, "zorva-test", "Fields", "two teams")) << c.dedicated;
        EXPECT_TRUE(log.Contains("Sent host registration to master server, registering a non-NAT assisted game as\n"
                                 " \"Fields\", \"two teams\", " +
                                 std::to_string(c.players) + ", " + std::to_string(c.limit) + ", password protected"));
        // The identifier comes from the service with event 3. It is at least 1 while registered
        // and goes back to -1 on unregistering.
        EXPECT_GE(master->GetRowIdentifier(), 1);
        EXPECT_TRUE(master->IsRegistered());

        ASSERT_TRUE(QueryAndWait(*manager, *master, log, "zorva-test"));
        ASSERT_EQ(1u, master->PollHostList().size());
        const HostData& host = master->PollHostList()[0];
        EXPECT_EQ(0, host.useNat);
        EXPECT_EQ("zorva-test", host.gameType);
        EXPECT_EQ("Fields", host.gameName);
        EXPECT_EQ(c.players, host.connectedPlayers);
        EXPECT_EQ(c.limit, host.playerLimit);
        EXPECT_EQ((std::vector<std::string>{ "10.1.2.3", "192.168.7.9" }), host.IP);
        EXPECT_EQ(manager->GetLocalPort(), host.port);
        EXPECT_TRUE(host.passwordProtected);
        EXPECT_EQ("two teams", host.comment);
        EXPECT_EQ(manager->GetLocalGUID(), host.guid);
        // Each listed host brings one event 4, and this query listed one.
        EXPECT_EQ(1, CountEvents("OnMasterServerEvent 4"));

        // Unregistering removes the row.
        master->UnregisterHost();
        // The identifier is gone at once, before the service has confirmed anything.
        EXPECT_EQ(-1, master->GetRowIdentifier());
        // Both passes share the service and its output keeps the first pass's line, so the second
        // pass has to wait for two. Querying before the removal is printed could still find the
        // row.
        ASSERT_TRUE(service.AwaitOutput("remove zorva-test", 5000, c.dedicated ? 2 : 1));
        ASSERT_TRUE(QueryAndWait(*manager, *master, log, "zorva-test"));
        EXPECT_TRUE(master->PollHostList().empty());
    }
}

TEST_F(MasterServerTest, RegistrationsCloserThanTwoSecondsAreSentOnce)
{
    NetService service(ZORVA_NETSERVICES_PROGRAM, { "master" });
    ASSERT_TRUE(service.Ready());
    TestNetworkManager manager(nullptr, 2);
    TestMasterServer master(service.Port());
    ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
    ASSERT_TRUE(RegisterAndWait(*manager, *master, "zorva-test", "Fields", ""));
    // The count in the loop starts from this first update, so it has to be in the output before
    // the loop begins.
    ASSERT_TRUE(service.AwaitOutput("update zorva-test", 5000));

    struct StepCase
    {
        int seconds;
        int updates;
    };
    // Seconds after the first registration, and the updates the service has by then.
    for (const StepCase& c : { StepCase{ 0, 1 }, StepCase{ 1, 1 }, StepCase{ 2, 2 }, StepCase{ 3, 2 } })
    {
        gWallClock = 5000 + c.seconds;
        master->RegisterHost("zorva-test", "Fields", "");
        // Real time for an update to travel to the service and be printed; the fake clock stands
        // still meanwhile.
        PumpFor(*manager, *master, 300);
        EXPECT_EQ(c.updates, Count(service.Output(), "update zorva-test")) << c.seconds;
    }
}

TEST_F(MasterServerTest, PeriodicUpdatesFollowChangesOnlyAtAPositiveRateAndForLongerNames)
{
    struct PeriodicCase
    {
        int rate;
        std::string name;
        bool updated;
    };
    // Each of the last two rows differs from the first in one value: a rate of 0, or a name of one
    // letter, turns the periodic updates off.
    const PeriodicCase cases[] = { { 10, "Fields", true }, { 0, "Fields", false }, { 10, "F", false } };
    for (const PeriodicCase& c : cases)
    {
        NetworkEvents().clear();
        PeerProcess player;
        ASSERT_TRUE(player.Started());
        NetService service(ZORVA_NETSERVICES_PROGRAM, { "master" });
        ASSERT_TRUE(service.Ready());
        TestNetworkManager manager(nullptr, 1);
        TestMasterServer master(service.Port());
        master->SetUpdateRate(c.rate);
        ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
        ASSERT_TRUE(RegisterAndWait(*manager, *master, "zorva-test", c.name, "")) << c.name;
        ASSERT_TRUE(service.AwaitOutput("update zorva-test", 5000));

        // A period passes with nothing changed: no update.
        gWallClock += 11;
        PumpFor(*manager, *master, 300);
        EXPECT_EQ(1, Count(service.Output(), "update zorva-test")) << c.rate << " " << c.name;

        // A player joins; the next period sends the new count, when updates run.
        player.Send("connect " + std::to_string(manager->GetLocalPort()));
        // Only the network manager is pumped here, so the client first learns of the new player in
        // the frames after the clock has moved on.
        ASSERT_TRUE(PumpUntilEvent(*manager, "OnPlayerConnected 1"));
        gWallClock += 11;
        PumpFor(*manager, *master, 500);
        // The registration printed the first line, so 2 means exactly one periodic update and 1
        // means none.
        EXPECT_EQ(c.updated ? 2 : 1, Count(service.Output(), "update zorva-test")) << c.rate << " " << c.name;
        if (c.updated)
        {
            LogCapture log;
            ASSERT_TRUE(QueryAndWait(*manager, *master, log, "zorva-test"));
            ASSERT_EQ(1u, master->PollHostList().size());
            // The server's own player and the one who joined.
            EXPECT_EQ(2, master->PollHostList()[0].connectedPlayers);
        }
    }
}

TEST_F(MasterServerTest, MalformedRowsAreSkippedAndBadAddressCellsListedWithoutAddresses)
{
    struct RowCase
    {
        std::string kind;
        bool listed;
        std::vector<std::string> addresses;
    };
    // For the ip176 row: at 16 bytes an address, 176 bytes hold eleven. Sizes 15 and 40 do not
    // divide by 16, and those rows are listed without addresses.
    std::vector<std::string> elevenAddresses;
    for (int i = 1; i <= 11; ++i)
        elevenAddresses.push_back("127.0.0." + std::to_string(i));
    const RowCase cases[] = {
        { "valid", true, { "127.0.0.1" } },
        { "ip0", false, {} },
        { "ip15", true, {} },
        { "ip40", true, {} },
        { "ip176", true, elevenAddresses },
        { "unterminated", true, { "127.000.000.0001" } },
        { "port0", false, {} },
        { "no-guid", false, {} },
        { "no-name", false, {} },
    };
    std::vector<std::string> arguments = { "master" };
    // The service gets every kind at once, so a bad row also has to leave the good ones around it
    // intact.
    for (const RowCase& c : cases)
    {
        arguments.push_back("--extra-row");
        arguments.push_back(c.kind);
    }
    NetService service(ZORVA_NETSERVICES_PROGRAM, arguments);
    ASSERT_TRUE(service.Ready());
    // No server is started: asking for a host list does not need one.
    TestNetworkManager manager(nullptr, 1);
    TestMasterServer master(service.Port());
    LogCapture log;
    ASSERT_TRUE(QueryAndWait(*manager, *master, log, "zorva-test"));

    const std::vector<HostData>& hosts = master->PollHostList();
    size_t listed = 0;
    for (const RowCase& c : cases)
    {
        // The service puts the kind into the row's comment, which is how a listed host is matched
        // to its case.
        const HostData* found = nullptr;
        for (const HostData& host : hosts)
            if (host.comment == c.kind)
                found = &host;
        EXPECT_EQ(c.listed, found != nullptr) << c.kind;
        if (found == nullptr)
            continue;
        ++listed;
        EXPECT_EQ(c.addresses, found->IP) << c.kind;
        EXPECT_EQ(40000, found->port) << c.kind;
        EXPECT_EQ("zorva-test", found->gameType) << c.kind;
    }
    // Together with the loop this shows that the list holds nothing beyond the rows of the table.
    EXPECT_EQ(listed, hosts.size());
    EXPECT_EQ((int)listed, CountEvents("OnMasterServerEvent 4"));
    // One line for each row that was dropped: ip0, port0, no-guid and no-name. The rows with bad
    // address sizes are logged with the text below instead.
    EXPECT_EQ(4u, log.CountContaining("Received malformed data in the host list from the master server"));
    EXPECT_TRUE(log.Contains("Malformed data inside IP information packet. Size was 15"));
    EXPECT_TRUE(log.Contains("Malformed data inside IP information packet. Size was 40"));
}

TEST_F(MasterServerTest, UnknownGameTypesAndWrongPasswordsAreReported)
{
    struct AnswerCase
    {
        std::vector<std::string> arguments;
        std::string error;
        std::string printed;
    };
    // The second service expects a password that the client does not send, so it refuses before
    // the game type matters.
    const AnswerCase cases[] = {
        { { "master" }, "Unkown game type", "query nobody-plays-this" },
        { { "master", "--database-password", "sesame" }, "Incorrect master server password", "refused password" },
    };
    for (const AnswerCase& c : cases)
    {
        NetworkEvents().clear();
        NetService service(ZORVA_NETSERVICES_PROGRAM, c.arguments);
        ASSERT_TRUE(service.Ready());
        TestNetworkManager manager;
        TestMasterServer master(service.Port());
        LogCapture log;
        ASSERT_TRUE(QueryAndWait(*manager, *master, log, "nobody-plays-this")) << c.error;
        EXPECT_TRUE(log.Contains(c.error));
        EXPECT_TRUE(master->PollHostList().empty());
        // Both failures show only in the log; neither raises an event for scripts.
        EXPECT_TRUE(NetworkEvents().empty());
        // The service's own output shows that the query reached it and which answer it chose.
        EXPECT_NE(std::string::npos, service.Output().find(c.printed)) << c.error;
    }
}

TEST_F(MasterServerTest, ARedirectMovesTheMasterServerAndTheFacilitatorForServersAndClients)
{
    for (bool asServer : { true, false })
    {
        NetworkEvents().clear();
        // The target has a row of its own, so the client pass has a host to find without anyone
        // registering.
        NetService target(ZORVA_NETSERVICES_PROGRAM, { "master", "--extra-row", "valid" });
        NetService facilitator(ZORVA_NETSERVICES_PROGRAM, { "facilitator" });
        ASSERT_TRUE(target.Ready() && facilitator.Ready());
        // The redirector is told the ports of the other two, so both have to be ready before it
        // starts.
        NetService redirector(ZORVA_NETSERVICES_PROGRAM,
                              { "master", "--redirect",
                                std::to_string(target.Port()) + "," + std::to_string(facilitator.Port()) });
        ASSERT_TRUE(redirector.Ready());
        TestNetworkManager manager(nullptr, 1);
        // The client knows only the redirector; it can learn the other two ports from the answer
        // alone.
        TestMasterServer master(redirector.Port());
        LogCapture log;
        if (asServer)
        {
            ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
            ASSERT_TRUE(RegisterAndWait(*manager, *master, "zorva-test", "Fields", ""));
            EXPECT_TRUE(log.Contains("Redirecting master server host updates to 127.0.0.1:" +
                                     std::to_string(target.Port())));
            // The update has to arrive at the target, not just be logged as redirected.
            EXPECT_TRUE(target.AwaitOutput("update zorva-test", 5000));
        }
        else
        {
            ASSERT_TRUE(QueryAndWait(*manager, *master, log, "zorva-test"));
            EXPECT_TRUE(log.Contains("Redirecting master server host list queries to 127.0.0.1:" +
                                     std::to_string(target.Port())));
            ASSERT_EQ(1u, master->PollHostList().size());
            EXPECT_EQ("valid", master->PollHostList()[0].comment);
        }
        EXPECT_TRUE(log.Contains("Changing facilitator location to 127.0.0.1:" + std::to_string(facilitator.Port())));
        EXPECT_EQ(target.Port(), master->GetPort()) << asServer;
        EXPECT_EQ("127.0.0.1", master->GetIPAddress());
        EXPECT_EQ(facilitator.Port(), manager->GetFacilitatorPort()) << asServer;
        // Exactly one redirect: after it the client talks to the target and does not come back
        // here.
        EXPECT_EQ(1, Count(redirector.Output(), "redirected")) << asServer;
    }
}

TEST_F(MasterServerTest, AMessageIsLoggedOnlyWhenItsLengthFitsThePacket)
{
    struct MessageCase
    {
        std::vector<std::string> arguments;
        std::string logged;
    };
    // The text has 12 bytes. An announced length of 0 logs nothing, and 4000000000, which would be
    // negative as a signed 32-bit number, is reported with both figures.
    const MessageCase cases[] = {
        { { "--message", "welcome back" }, "Message from master server: welcome back" },
        { { "--message", "welcome back", "--message-length", "0" }, "" },
        { { "--message", "welcome back", "--message-length", "4000000000" },
          "Received a malformed message from the master server: 4000000000 bytes announced, 12 there" },
    };
    for (const MessageCase& c : cases)
    {
        std::vector<std::string> arguments = { "master" };
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        NetService service(ZORVA_NETSERVICES_PROGRAM, arguments);
        ASSERT_TRUE(service.Ready());
        TestNetworkManager manager;
        TestMasterServer master(service.Port());
        LogCapture log;
        // The query makes the client connect, and the service sends its message on that
        // connection. Once the answer is in, the message has been handled too.
        ASSERT_TRUE(QueryAndWait(*manager, *master, log, "zorva-test")) << c.logged;
        // When nothing should be logged, the search is for "master server:", which occurs in the
        // message line as well as in the malformed one, so neither may appear.
        EXPECT_EQ(c.logged.empty() ? 0u : 1u, log.CountContaining(c.logged.empty() ? "master server:" : c.logged))
            << c.logged;
        if (!c.logged.empty() && c.logged.find("malformed") != std::string::npos)
        {
            EXPECT_FALSE(log.Contains("Message from master server"));
        }
    }
}

TEST_F(MasterServerTest, AnIdleQueryPeerShutsDownAfterTwentySecondsUnlessAHostIsRegistered)
{
    NetService service(ZORVA_NETSERVICES_PROGRAM, { "master" });
    ASSERT_TRUE(service.Ready());
    struct IdleCase
    {
        bool registered;
        int seconds;
        bool active;
    };
    // The first two rows mark the limit: 20 idle seconds still keep the peer, 21 do not. The third
    // repeats 21 with a registered host, which keeps it active.
    const IdleCase cases[] = { { false, 20, true }, { false, 21, false }, { true, 21, true } };
    for (const IdleCase& c : cases)
    {
        TestNetworkManager manager(nullptr, 1);
        TestMasterServer master(service.Port());
        if (c.registered)
        {
            ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
            ASSERT_TRUE(RegisterAndWait(*manager, *master, "zorva-test", "Fields", ""));
        }
        LogCapture log;
        ASSERT_TRUE(QueryAndWait(*manager, *master, log, "zorva-test"));
        ASSERT_TRUE(master->GetQueryPeer()->IsActive());
        // The fake clock stood still during the query, so the idle time is exactly c.seconds.
        gWallClock += c.seconds;
        PumpFor(*manager, *master, 100);
        EXPECT_EQ(c.active, master->GetQueryPeer()->IsActive()) << c.registered << " " << c.seconds;
        // A query after the shutdown starts the peer again.
        ASSERT_TRUE(QueryAndWait(*manager, *master, log, "zorva-test"));
        EXPECT_TRUE(master->GetQueryPeer()->IsActive());
    }
}

TEST_F(MasterServerTest, ALostRegistrationConnectionIsRepairedByRegisteringAgain)
{
    std::unique_ptr<NetService> service(new NetService(ZORVA_NETSERVICES_PROGRAM, { "master" }));
    ASSERT_TRUE(service->Ready());
    // Kept because the replacement has to listen on the same port: the client reconnects to the
    // address it already has.
    const unsigned short port = service->Port();
    TestNetworkManager manager(nullptr, 1);
    TestMasterServer master(port);
    ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
    ASSERT_TRUE(RegisterAndWait(*manager, *master, "zorva-test", "Fields", "again"));
    // The service will vanish without a word, so the loss is noticed only by timeout. One second
    // brings it well within Pump's eight. The call comes after the registration because it applies
    // to that connection.
    manager->GetPeer()->SetTimeoutTime(1000, service->Address());

    LogCapture log;
    service->Kill();
    ASSERT_TRUE(Pump(*manager, *master,
                     [&] { return log.Contains("Lost connection to master server, reconnecting and resending host info"); }));
    // Checked before a new service exists, so the client is still trying and cannot have succeeded
    // yet.
    EXPECT_TRUE(master->IsConnecting());
    // The new service is built before reset lets go of the old one, so the port is free only
    // because Kill has already ended that process.
    service.reset(new NetService(ZORVA_NETSERVICES_PROGRAM, { "master", "--port", std::to_string(port) }));
    ASSERT_TRUE(service->Ready());
    // The first event 3 came from the original registration; the second shows that the client
    // registered again by itself, with no new RegisterHost call.
    ASSERT_TRUE(Pump(*manager, *master, [] { return CountEvents("OnMasterServerEvent 3") >= 2; }));
    EXPECT_TRUE(service->AwaitOutput("update zorva-test", 5000));
    ASSERT_TRUE(QueryAndWait(*manager, *master, log, "zorva-test"));
    ASSERT_EQ(1u, master->PollHostList().size());
    // The new service started with no rows, so this comment can only come from the host info the
    // client sent again.
    EXPECT_EQ("again", master->PollHostList()[0].comment);
    // Losing the master server must not be reported to scripts as a disconnect.
    EXPECT_TRUE(NetworkEvents().end() ==
                std::find(NetworkEvents().begin(), NetworkEvents().end(), "OnDisconnectedFromMasterServer 20"));
}

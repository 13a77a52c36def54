// Three players on the wall clock over 127.0.0.1 (NetworkScene with
// NetworkServer or NetworkClient): a server registered with our master
// server, a client that finds it there and one that joins later through the
// relay proxy. The server conducts the run with calls; each peer logs what
// it receives and quits by itself, and the test compares the three logs:
// networked instances with equal view IDs, the buffer of a late joiner,
// calls of every mode and to single players, group switches, state of every
// observed kind, and destruction everywhere.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Platform/Network/KitTestSupport.h"

namespace
{
const char kPrefix[] = "PlayerNetwork: ";

// A port of 127.0.0.1 nobody holds now.
unsigned short FreeLoopbackPort()
{
    unsigned short port = 0;
    close(BoundLoopbackSocket(&port));
    return port;
}

// A copy of the driver's description with the run's ports.
std::string DriverDescription(const PlayerTestFolder& folder, const std::string& role, int port, int masterPort,
                              int proxyPort)
{
    std::string text;
    EXPECT_TRUE(ReadWholeFile(PlayerFixturePath(role), text));
    auto replace = [&](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        ASSERT_NE(std::string::npos, at) << from;
        text.replace(at, from.size(), to);
    };
    replace("port = 25000", "port = " + std::to_string(port));
    replace("masterPort = 0", "masterPort = " + std::to_string(masterPort));
    replace("proxyPort = 0", "proxyPort = " + std::to_string(proxyPort));
    const std::string path = folder.Sub(role + "." + std::to_string(masterPort) + "." + std::to_string(proxyPort));
    FILE* file = std::fopen(path.c_str(), "w");
    EXPECT_NE(nullptr, file);
    if (file != nullptr)
    {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    return path;
}

// One player process of the run.
struct Peer
{
    std::string name;
    std::unique_ptr<ChildProcess> process;
    PlayerRun run;
    std::vector<std::string> logged;

    bool Has(const std::string& line) const { return std::find(logged.begin(), logged.end(), line) != logged.end(); }
    int Index(const std::string& line) const
    {
        const auto found = std::find(logged.begin(), logged.end(), line);
        return found == logged.end() ? -1 : (int)(found - logged.begin());
    }
    // The lines that begin with the text.
    std::vector<std::string> Starting(const std::string& text) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : logged)
            if (line.compare(0, text.size(), text) == 0)
                lines.push_back(line);
        return lines;
    }
    std::string All() const
    {
        std::string text;
        for (const std::string& line : logged)
            text += "  " + line + "\n";
        return name + ":\n" + text;
    }
};

class PlayerNetworkTest : public ::testing::Test
{
protected:
    void Start(Peer& peer, const std::string& name, const std::string& role, int masterPort, int proxyPort)
    {
        peer.name = name;
        const std::string bundle = m_Folder.Sub(name);
        ASSERT_EQ("", BuildPlayerBundle({ "PortraitPlayer.bundle.txt", "SettingsManagers.bundle.txt", "Managers.bundle.txt",
                                          "NetworkScene.bundle.txt",
                                          DriverDescription(m_Folder, role, m_Port, masterPort, proxyPort) },
                                        bundle));
        peer.process.reset(new ChildProcess(PlayerProgramPath(),
                                            { "--bundle", bundle, "--home", m_Folder.Sub(name + "-home"), "--realtime",
                                              "--seconds", "120", "--network-address", "127.0.0.1" },
                                            {}, kPlayerRunTimeLimitMilliseconds));
        ASSERT_TRUE(peer.process->Started());
    }
    void Await(Peer& peer, const std::string& line)
    {
        ASSERT_TRUE(peer.process != nullptr);
        EXPECT_TRUE(peer.process->WaitForOutput(kPrefix + line, 90000))
            << "no '" << line << "' from the " << peer.name << "\n" << peer.process->OutputSoFar();
    }
    void Finish(Peer& peer)
    {
        ASSERT_TRUE(peer.process != nullptr);
        peer.run = PlayerRunOf(peer.process->Finish());
        peer.logged = LoggedAfterPrefix(peer.run, kPrefix);
        EXPECT_TRUE(peer.run.exited) << peer.run.Describe();
        EXPECT_EQ(0, peer.run.exitCode) << peer.run.Describe();
    }

    PlayerTestFolder m_Folder;
    unsigned short m_Port = FreeLoopbackPort();
};
} // namespace

TEST_F(PlayerNetworkTest, ThreePeersInstantiateCallSynchroniseAndLeaveByThemselves)
{
    ASSERT_FALSE(PlayerProgramPath().empty());
    NetService master(ZORVA_NETSERVICES_PROGRAM, { "master", "--loopback-hosts" }, 150.0);
    NetService proxy(ZORVA_NETSERVICES_PROGRAM, { "proxy" }, 150.0);
    ASSERT_TRUE(master.Ready());
    ASSERT_TRUE(proxy.Ready());

    Peer server, first, second;
    Start(server, "server", "NetworkServer.bundle.txt", master.Port(), proxy.Port());
    ASSERT_FALSE(HasFatalFailure());
    Await(server, "ready for players");
    Await(server, "master server RegistrationSucceeded");
    // The first client finds the server on the master server and instantiates its own ship.
    Start(first, "first", "NetworkClient.bundle.txt", master.Port(), 0);
    ASSERT_FALSE(HasFatalFailure());
    Await(server, "joined 1");
    ASSERT_TRUE(server.process->WaitForOutput("from 1 at", 90000)) << server.process->OutputSoFar();
    // The second joins later, through the proxy, and finds everything in the buffer.
    Start(second, "second", "NetworkClient.bundle.txt", 0, proxy.Port());
    ASSERT_FALSE(HasFatalFailure());
    for (Peer* peer : { &server, &first, &second })
        Finish(*peer);
    const std::string logs = server.All() + first.All() + second.All();

    for (Peer* peer : { &server, &first, &second })
    {
        for (const std::string& line : peer->logged)
        {
            EXPECT_EQ(std::string::npos, line.find("gave up")) << logs;
            EXPECT_EQ(std::string::npos, line.find("failed")) << logs;
        }
        EXPECT_EQ(std::string::npos, peer->run.out.find("Dropped")) << peer->name << ": " << peer->run.out;
        EXPECT_EQ(std::string::npos, peer->run.out.find("does not own")) << peer->name;
    }

    // The master server served the host with its own cells at 127.0.0.1.
    EXPECT_TRUE(first.Has("hosts 1: network run three peers 127.0.0.1:" + std::to_string(m_Port) + " players 1/5 nat False"))
        << logs;
    EXPECT_TRUE(first.Has("connected as player 1")) << logs;
    EXPECT_TRUE(second.Has("connected as player 2")) << logs;

    // Networked instances: the same three view IDs everywhere.
    const std::string serverShip = "AllocatedID: 1, AllocatedID: 2, AllocatedID: 3";
    EXPECT_TRUE(server.Has("instantiated " + serverShip + " owner 0")) << logs;
    const std::vector<std::string> own = first.Starting("instantiated ");
    ASSERT_EQ(1u, own.size()) << logs;
    const std::string firstShip = own[0].substr(13, own[0].find(" owner") - 13);
    EXPECT_EQ("instantiated " + firstShip + " owner 1", own[0]);
    EXPECT_NE(serverShip, firstShip);
    EXPECT_EQ(1u, server.Starting("ship " + firstShip + " from 1 at ").size()) << logs;
    EXPECT_EQ(1u, first.Starting("ship " + serverShip + " from 0 at ").size()) << logs;
    EXPECT_EQ(1u, first.Starting("ship " + firstShip + " from -1 at ").size()) << logs;

    // The late joiner: the two instances and the buffered note in their order, with one time stamp.
    const std::vector<std::string> buffered = second.Starting("ship ");
    const std::vector<std::string> notes = second.Starting("note ");
    ASSERT_EQ(1u, notes.size()) << logs;
    ASSERT_LE(2u, buffered.size()) << logs;
    const std::string stamp = notes[0].substr(notes[0].find(" at ") + 4);
    EXPECT_EQ("note buffered one from 0 at " + stamp, notes[0]);
    EXPECT_EQ("ship " + serverShip + " from 0 at " + stamp + " view none", buffered[0]);
    EXPECT_EQ("ship " + firstShip + " from 0 at " + stamp + " view none", buffered[1]);
    EXPECT_LT(second.Index(buffered[0]), second.Index(notes[0]));
    EXPECT_LT(second.Index(notes[0]), second.Index(buffered[1]));
    EXPECT_EQ(1u, first.Starting("note buffered one from 0 at ").size()) << logs;
    EXPECT_FALSE(first.Has("note not buffered")) << "sent before anyone joined";

    // Calls of each mode reach exactly the peers the mode names; to all runs on the sender first.
    const struct
    {
        Peer* peer;
        std::vector<std::string> routes;
    } routes[] = {
        { &server,
          { "server to all from -1", "p1 to server from 1", "p1 to others from 1", "p1 to all from 1", "p2 to server from 2",
            "p2 to others from 2", "p2 to all from 2" } },
        { &first,
          { "server to others from 0", "server to all from 0", "server to player 1 from 0", "p1 to all from -1",
            "p2 to others from 0", "p2 to all from 0", "p2 to p1 from 0" } },
        { &second,
          { "server to others from 0", "server to all from 0", "p1 to others from 0", "p1 to all from 0", "p1 to p2 from 0",
            "p2 to all from -1" } },
    };
    for (const auto& expected : routes)
    {
        std::vector<std::string> got;
        for (const std::string& line : expected.peer->Starting("route "))
            got.push_back(line.substr(6, line.find(" view ") - 6));
        std::vector<std::string> sortedGot = got, sortedExpected = expected.routes;
        std::sort(sortedGot.begin(), sortedGot.end());
        std::sort(sortedExpected.begin(), sortedExpected.end());
        EXPECT_EQ(sortedExpected, sortedGot) << expected.peer->name << "\n" << logs;
        for (const std::string& line : expected.peer->Starting("route "))
            EXPECT_NE(std::string::npos, line.find(" view Driver timed")) << line;
    }
    EXPECT_LT(server.Index("route server to all from -1 view Driver timed"), server.Index("sent server to all"));
    EXPECT_LT(first.Index("route p1 to all from -1 view Driver timed"), first.Index("sent p1 to all"));

    // Group 1's call made while its sending was off never went out.
    for (Peer* peer : { &first, &second })
    {
        EXPECT_TRUE(peer->Has("grouped while on from 0")) << logs;
        EXPECT_FALSE(peer->Has("grouped while off from 0")) << logs;
    }

    // Every observed kind follows its owner: the server's scene views and the first client's ship.
    for (Peer* peer : { &first, &second })
    {
        EXPECT_TRUE(peer->Has("mover at (1 2 3)")) << logs;
        EXPECT_TRUE(peer->Has("body velocity (1 0 0) angular (0 0.5 0)")) << logs;
        EXPECT_TRUE(peer->Has("spinner enabled True weight 1 time 0.5")) << logs;
        EXPECT_TRUE(peer->Has("state True -42 2.5 (7 8 9) (0 0.6 0 0.8) written by the server AllocatedID: 1")) << logs;
        EXPECT_TRUE(peer->Has("ship " + firstShip.substr(0, firstShip.find(',')) + " at (5 1 0)")) << logs;
    }
    EXPECT_TRUE(server.Has("seen by 1") && server.Has("seen by 2")) << logs;

    // Both instances end everywhere: the server's by Network.Destroy, the first client's with its player's objects.
    for (Peer* peer : { &server, &first, &second })
    {
        EXPECT_TRUE(peer->Has("ship AllocatedID: 1 destroyed")) << peer->name << "\n" << logs;
        EXPECT_TRUE(peer->Has("ship " + firstShip.substr(0, firstShip.find(',')) + " destroyed")) << peer->name << "\n"
                                                                                                   << logs;
    }
    for (Peer* peer : { &first, &second })
        EXPECT_TRUE(peer->Has("disconnected Disconnected")) << logs;
    EXPECT_TRUE(server.Has("player left 1") && server.Has("player left 2") && server.Has("done")) << logs;
}

// The address utilities: which addresses are public, the interface list
// and its last-address rule, the local address and its fallbacks, and the
// broadcasts of network events.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Network/NetworkTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
uint32_t Address(const char* text)
{
    in_addr address;
    EXPECT_EQ(1, inet_pton(AF_INET, text, &address)) << text;
    return address.s_addr;
}

std::vector<std::string> ListedAddresses()
{
    char addresses[kMaxInterfaceAddresses][kInterfaceAddressLength];
    const int count = GetNetworkInterfaceAddresses(addresses);
    // Each character row turns into a string up to its terminator. Only the first count rows are
    // converted, since the array is not cleared beforehand.
    return std::vector<std::string>(addresses, addresses + count);
}
} // namespace

TEST(NetworkAddresses, PrivateRangesLoopbackAndTheirEdges)
{
    struct PublicCase
    {
        const char* address;
        bool isPublic;
    };
    const PublicCase cases[] = {
        { "10.0.0.0", true },        { "10.0.0.1", false },       { "10.255.255.254", false },
        { "10.255.255.255", true },  { "169.254.0.1", false },    { "169.254.255.254", false },
        { "169.254.255.255", true }, { "172.15.255.254", true },  { "172.16.0.1", false },
        { "172.31.255.254", false }, { "172.32.0.1", true },      { "192.168.0.0", true },
        { "192.168.0.1", false },    { "192.168.255.254", false }, { "127.0.0.1", false },
        { "127.0.0.2", true },       { "203.0.113.7", true },     { "0.0.0.0", true },
    };
    for (const PublicCase& c : cases)
        EXPECT_EQ(c.isPublic, IsPublicAddress(Address(c.address))) << c.address;
}

TEST(NetworkAddresses, TheInterfaceListKeepsUpIPv4AddressesButLoopbackTenAtMost)
{
    {
        // One entry for each reason to be left out: loopback, down, IPv6 and no address. The two
        // that remain keep their order.
        ScopedInterfaceList list(std::vector<FakeInterface>{ { "lo", "127.0.0.1" },
                                                             { "eth0", "192.168.1.5" },
                                                             { "eth1", "10.0.0.5", false },
                                                             { "eth2", "v6" },
                                                             { "tun0", "" },
                                                             { "eth3", "203.0.113.9" } });
        EXPECT_EQ((std::vector<std::string>{ "192.168.1.5", "203.0.113.9" }), ListedAddresses());
    }
    std::vector<FakeInterface> many;
    // Two entries more than the limit of ten. The last one listed must be number 10, which shows
    // that the surplus is dropped from the end.
    for (int i = 1; i <= 12; ++i)
        many.push_back({ "eth" + std::to_string(i), "198.51.100." + std::to_string(i) });
    {
        ScopedInterfaceList list(many);
        const std::vector<std::string> listed = ListedAddresses();
        ASSERT_EQ(10u, listed.size());
        EXPECT_EQ("198.51.100.10", listed.back());
    }
    // The earlier lists ended with their blocks, so this one alone is in place when the listing
    // fails. A failure gives an empty result and a console line, and the capture has to exist
    // before the call to see that line.
    ScopedInterfaceList failing(std::vector<FakeInterface>{}, true);
    LogCapture log;
    EXPECT_TRUE(ListedAddresses().empty());
    EXPECT_NE(std::string::npos, log.ConsoleText().find("Error getting interface addresses"));
}

TEST(NetworkAddresses, ThereIsAPublicAddressWhenTheLastListedOneIsPublic)
{
    struct LastCase
    {
        std::vector<FakeInterface> interfaces;
        bool expected;
    };
    // Only the last listed address decides. Public then private gives false, private then public
    // gives true. In the last row loopback never enters the list, so eth0 is the last one and the
    // answer is true.
    const LastCase cases[] = {
        { {}, false },
        { { { "lo", "127.0.0.1" } }, false },
        { { { "eth0", "192.168.1.5" } }, false },
        { { { "eth0", "10.0.0.2" }, { "eth1", "172.16.0.3" } }, false },
        { { { "eth0", "203.0.113.4" }, { "eth1", "192.168.1.5" } }, false },
        { { { "eth0", "192.168.1.5" }, { "eth1", "203.0.113.4" } }, true },
        { { { "eth0", "203.0.113.4" }, { "lo", "127.0.0.1" } }, true },
    };
    for (const LastCase& c : cases)
    {
        ScopedInterfaceList list(c.interfaces);
        EXPECT_EQ(c.expected, HavePublicAddress()) << c.interfaces.size() << " interfaces";
    }
}

namespace
{
// The replacement calls below keep the signatures of the real ones and have no room for a test's
// choice, so the choice reaches them through these globals.
bool gSocketFails = false, gConnectFails = false, gNameFails = false;

int LocalSocket(int domain, int type, int protocol)
{
    // Failure is shown as 0 here, and the test expects GetLocalIP to report that value as a socket
    // error.
    return gSocketFails ? 0 : ::socket(domain, type, protocol);
}
int LocalConnect(int fd, const sockaddr* address, socklen_t length)
{
    if (gConnectFails)
    {
        errno = ENETUNREACH;
        return -1;
    }
    return ::connect(fd, address, length);
}
int LocalName(int fd, sockaddr* address, socklen_t* length)
{
    if (gNameFails)
    {
        errno = EBADF;
        return -1;
    }
    return ::getsockname(fd, address, length);
}
} // namespace

TEST(NetworkAddresses, TheLocalAddressFallsBackToTheFirstInterfaceAndThenToZeros)
{
    // The probe address outlives the test, so the old one is kept and put back at the end.
    const std::string probe = GetLocalIPProbeAddress();
    // The route toward the probe is only looked up: a datagram connect sends nothing.
    SetLocalIPProbeAddress("127.0.0.1");
    struct FallbackCase
    {
        bool socketFails, connectFails, nameFails;
        std::vector<FakeInterface> interfaces;
        std::string expected;
        const char* console;
    };
    const std::vector<FakeInterface> two = { { "eth0", "192.168.7.7" }, { "eth1", "10.1.1.1" } };
    const FallbackCase cases[] = {
        { false, false, false, two, "127.0.0.1", "" },
        { true, false, false, two, "0.0.0.0", "GetLocalIP: Error setting socket" },
        { false, true, false, two, "192.168.7.7", "GetLocalIP: Error during connect: " },
        { false, false, true, two, "192.168.7.7", "GetLocalIP: Error using getsockname: " },
        { false, true, false, {}, "0.0.0.0", "GetLocalIP: Error during connect: " },
    };
    for (const FallbackCase& c : cases)
    {
        ScopedInterfaceList list(c.interfaces);
        // Starting from the calls in use keeps those that are not replaced here working.
        NetworkSocketCalls calls = GetNetworkSocketCalls();
        calls.socket = &LocalSocket;
        calls.connect = &LocalConnect;
        calls.getsockname = &LocalName;
        // The calls that were in place come back from the setter and are restored at the end of
        // each round, so no row inherits another's replacements.
        const NetworkSocketCalls saved = SetNetworkSocketCallsForTests(&calls);
        gSocketFails = c.socketFails;
        gConnectFails = c.connectFails;
        gNameFails = c.nameFails;
        LogCapture log;
        EXPECT_EQ(c.expected, GetLocalIP()) << c.console;
        // The first row's console text is empty and is found in any output, so that row checks the
        // address alone.
        EXPECT_NE(std::string::npos, log.ConsoleText().find(c.console)) << c.console;
        SetNetworkSocketCallsForTests(&saved);
    }
    gSocketFails = gConnectFails = gNameFails = false;
    SetLocalIPProbeAddress(probe);
}

TEST(NetworkBroadcasts, EventsReachEveryActiveGameObjectWithTheIntTagOrNone)
{
    // The event list is shared by the whole process, so what earlier tests left in it has to go
    // first.
    NetworkEvents().clear();
    TestNetworkManager manager;
    // This object carries the same probe as the manager's own. If a broadcast reached it while
    // inactive, each event would be listed twice and the comparison below would fail.
    GameObject& inactive = CreateGameObject("asleep", "Transform", "NetworkEventProbe", nullptr);
    inactive.Deactivate(2);
    BroadcastMessageWithInt(kOnPlayerConnected, 4);
    BroadcastMessage(kOnConnectedToServer);
    EXPECT_EQ((std::vector<std::string>{ "OnPlayerConnected 4", "OnConnectedToServer" }), NetworkEvents());
    DestroyGameObjectAndComponents(&inactive);

    // Without the player's hook nothing is sent anywhere.
    NetworkManagerHooks hooks = GetNetworkManagerHooks();
    // Only one hook is taken out, and the full set is put back before the check, so later tests
    // still have their broadcasts.
    const NetworkManagerHooks saved = hooks;
    hooks.sendMessageToAll = nullptr;
    SetNetworkManagerHooks(hooks);
    BroadcastMessage(kOnConnectedToServer);
    SetNetworkManagerHooks(saved);
    // The count is still the two events from above, so the broadcast without the hook added none.
    EXPECT_EQ(2u, NetworkEvents().size());
}

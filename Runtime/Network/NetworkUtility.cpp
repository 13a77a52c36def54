#include "Runtime/Network/NetworkUtility.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
ssize_t SystemSend(int fd, const void* data, size_t length, int flags)
{
    return ::send(fd, data, length, flags);
}

ssize_t SystemRecv(int fd, void* data, size_t length, int flags)
{
    return ::recv(fd, data, length, flags);
}

constexpr NetworkSocketCalls kSystemCalls = {
    ::socket, ::setsockopt, ::connect, SystemSend, SystemRecv, ::getsockname, ::close, ::getifaddrs, ::freeifaddrs,
};
NetworkSocketCalls gCalls = kSystemCalls;

// A documentation address: the route to it is the default route, and a
// datagram connect sends nothing. Made on first use, so a setting made
// while statics start is kept.
std::string& ProbeAddress()
{
    static std::string address = "192.0.2.1";
    return address;
}

// Reads errno before anything else, since later library calls may overwrite it. Callers must
// therefore call this straight after the failure, before closing a descriptor.
void SystemError(const char* text)
{
    const int error = errno;
    ConsolePrintf("%s: %s\n", text, std::strerror(error));
}

template<class T> void Fill(T*& field, T* system)
{
    if (field == nullptr)
        field = system;
}
} // namespace

// Null restores the system table, and a table with null members gets the system call for each of
// those, so a test need only supply the calls it fakes. The returned table can be passed back to
// undo the change.
NetworkSocketCalls SetNetworkSocketCallsForTests(const NetworkSocketCalls* calls)
{
    const NetworkSocketCalls previous = gCalls;
    gCalls = calls != nullptr ? *calls : kSystemCalls;
    Fill(gCalls.socket, kSystemCalls.socket);
    Fill(gCalls.setsockopt, kSystemCalls.setsockopt);
    Fill(gCalls.connect, kSystemCalls.connect);
    Fill(gCalls.send, kSystemCalls.send);
    Fill(gCalls.recv, kSystemCalls.recv);
    Fill(gCalls.getsockname, kSystemCalls.getsockname);
    Fill(gCalls.close, kSystemCalls.close);
    Fill(gCalls.getifaddrs, kSystemCalls.getifaddrs);
    Fill(gCalls.freeifaddrs, kSystemCalls.freeifaddrs);
    return previous;
}

const NetworkSocketCalls& GetNetworkSocketCalls()
{
    return gCalls;
}

int GetNetworkInterfaceAddresses(char (&addresses)[kMaxInterfaceAddresses][kInterfaceAddressLength])
{
    std::memset(addresses, 0, sizeof(addresses));
    ifaddrs* list = nullptr;
    if (gCalls.getifaddrs(&list) != 0)
    {
        SystemError("Error getting interface addresses");
        return 0;
    }
    int count = 0;
    for (ifaddrs* entry = list; entry != nullptr && count < kMaxInterfaceAddresses; entry = entry->ifa_next)
    {
        // The null test must come first, because an interface may be listed without an address and
        // the family is read through that pointer.
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0 || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const sockaddr_in* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, addresses[count], kInterfaceAddressLength) == nullptr)
        {
            ConsolePrintf("%s: inet_ntop failed!\n", entry->ifa_name != nullptr ? entry->ifa_name : "");
            std::memset(addresses[count], 0, kInterfaceAddressLength);
            continue;
        }
        if (std::strcmp(addresses[count], "127.0.0.1") == 0)
        {
            // The count does not advance, so the next entry reuses this row; clearing it keeps the
            // row empty if no other entry follows.
            std::memset(addresses[count], 0, kInterfaceAddressLength);
            continue;
        }
        ++count;
    }
    if (list != nullptr)
        gCalls.freeifaddrs(list);
    return count;
}

bool IsPublicAddress(uint32_t address)
{
    const uint32_t h = ntohl(address);
    struct Range
    {
        uint32_t first, last;
    };
    static const Range kPrivate[] = {
        { 0x0A000001u, 0x0AFFFFFEu }, // 10.0.0.1 - 10.255.255.254
        { 0xA9FE0001u, 0xA9FEFFFEu }, // 169.254.0.1 - 169.254.255.254
        { 0xAC100001u, 0xAC1FFFFEu }, // 172.16.0.1 - 172.31.255.254
        { 0xC0A80001u, 0xC0A8FFFEu }, // 192.168.0.1 - 192.168.255.254
    };
    for (const Range& range : kPrivate)
        if (h >= range.first && h <= range.last)
            return false;
    return h != 0x7F000001u;
}

bool HavePublicAddress()
{
    char addresses[kMaxInterfaceAddresses][kInterfaceAddressLength];
    const int count = GetNetworkInterfaceAddresses(addresses);
    // Without this return, the index count - 1 below would be -1.
    if (count == 0)
        return false;
    in_addr last;
    if (inet_pton(AF_INET, addresses[count - 1], &last) != 1)
        return false;
    return IsPublicAddress(last.s_addr);
}

// The text is not checked here; if it is not a dotted IPv4 address, GetLocalIP logs an error and
// falls back to the interface list.
void SetLocalIPProbeAddress(const std::string& address)
{
    ProbeAddress() = address;
}

std::string GetLocalIPProbeAddress()
{
    return ProbeAddress();
}

std::string GetLocalIP()
{
    const int fd = gCalls.socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd <= 0)
    {
        SystemError("GetLocalIP: Error setting socket");
        return "0.0.0.0";
    }
    sockaddr_in probe;
    std::memset(&probe, 0, sizeof(probe));
    probe.sin_family = AF_INET;
    probe.sin_port = htons(80);
    if (inet_pton(AF_INET, ProbeAddress().c_str(), &probe.sin_addr) != 1)
    {
        // inet_pton does not set errno for malformed text, so it is set here to give the log a
        // meaningful reason.
        errno = EINVAL;
        SystemError("GetLocalIP: Error during connect");
    }
    else if (gCalls.connect(fd, reinterpret_cast<const sockaddr*>(&probe), sizeof(probe)) != 0)
        SystemError("GetLocalIP: Error during connect");
    else
    {
        sockaddr_in own;
        socklen_t length = sizeof(own);
        std::memset(&own, 0, sizeof(own));
        // Connecting a datagram socket makes the system choose a route and bind a local address,
        // which getsockname then reads back.
        if (gCalls.getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length) == 0)
        {
            gCalls.close(fd);
            char text[INET_ADDRSTRLEN] = { 0 };
            inet_ntop(AF_INET, &own.sin_addr, text, sizeof(text));
            return text;
        }
        SystemError("GetLocalIP: Error using getsockname");
    }
    // The failure paths meet here with the socket still open; the successful path has already
    // closed it and returned.
    gCalls.close(fd);
    char addresses[kMaxInterfaceAddresses][kInterfaceAddressLength];
    if (GetNetworkInterfaceAddresses(addresses) > 0)
        return addresses[0];
    return "0.0.0.0";
}

void BroadcastMessageWithInt(const MessageIdentifier& message, int value)
{
    MessageData data;
    data.SetInt(value);
    // With no hook installed the message is silently dropped.
    if (GetNetworkManagerHooks().sendMessageToAll != nullptr)
        GetNetworkManagerHooks().sendMessageToAll(message, data);
}

void BroadcastMessage(const MessageIdentifier& message)
{
    MessageData data;
    if (GetNetworkManagerHooks().sendMessageToAll != nullptr)
        GetNetworkManagerHooks().sendMessageToAll(message, data);
}

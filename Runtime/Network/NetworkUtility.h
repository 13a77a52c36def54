#pragma once
// Addresses of this machine and the broadcasts of network events: the
// IPv4 interface addresses, whether one is public, the local address the
// routing table picks, and the messages to every active game object.
#include <cstdint>
#include <string>

#include <sys/socket.h>

class MessageIdentifier;
struct ifaddrs;

// The system calls the ping and the local-address probe make, replaceable
// by tests (null fields keep the system's).
struct NetworkSocketCalls
{
    int (*socket)(int domain, int type, int protocol);
    int (*setsockopt)(int fd, int level, int name, const void* value, socklen_t length);
    int (*connect)(int fd, const sockaddr* address, socklen_t length);
    ssize_t (*send)(int fd, const void* data, size_t length, int flags);
    ssize_t (*recv)(int fd, void* data, size_t length, int flags);
    int (*getsockname)(int fd, sockaddr* address, socklen_t* length);
    int (*close)(int fd);
    // The interface list and its release.
    int (*getifaddrs)(ifaddrs** list);
    void (*freeifaddrs)(ifaddrs* list);
};
// Installs the calls (null restores the system's); returns the previous ones.
NetworkSocketCalls SetNetworkSocketCallsForTests(const NetworkSocketCalls* calls);
const NetworkSocketCalls& GetNetworkSocketCalls();

enum
{
    kMaxInterfaceAddresses = 10,
    kInterfaceAddressLength = 16,
};
// The up IPv4 interfaces' addresses but 127.0.0.1, at most 10.
int GetNetworkInterfaceAddresses(char (&addresses)[kMaxInterfaceAddresses][kInterfaceAddressLength]);
// The address in network byte order.
bool IsPublicAddress(uint32_t address);
// Whether the last listed interface address is public.
bool HavePublicAddress();

// The address a datagram connect to the probe address would leave from, or
// the first interface address, or "0.0.0.0". The probe sends nothing.
std::string GetLocalIP();
// The probe's dotted address (port 80); a setting.
void SetLocalIPProbeAddress(const std::string& address);
std::string GetLocalIPProbeAddress();

// A network event to every active game object, with an int argument or none.
void BroadcastMessageWithInt(const MessageIdentifier& message, int value);
void BroadcastMessage(const MessageIdentifier& message);

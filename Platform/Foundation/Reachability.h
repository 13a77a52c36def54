#pragma once
// Network reachability as the device reports it. A reachability reference
// is made for a socket address; asking for its flags either fails or gives
// the simulated device's current flags (SimulatedDevice).
#include <cstdint>
#include <sys/socket.h>

enum
{
    kNetworkReachabilityFlagsTransientConnection = 1 << 0,
    kNetworkReachabilityFlagsReachable = 1 << 1,
    kNetworkReachabilityFlagsConnectionRequired = 1 << 2,
    kNetworkReachabilityFlagsIsWWAN = 1 << 18,
};

class NetworkReachability
{
public:
    // The address must be a whole IPv4 or IPv6 socket address; anything
    // else makes a reference whose queries fail.
    NetworkReachability(const sockaddr* address, socklen_t length);

    // False when the device cannot tell (flags are left alone).
    bool GetFlags(uint32_t* flags) const;

private:
    bool m_Valid;
};

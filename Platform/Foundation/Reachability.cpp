/*
 * Judges a socket address once, by family and exact length, then answers flag queries from the
 * simulated device; the address is not kept, so it has no influence on which flags come back.
 */
#include "Platform/Foundation/Reachability.h"

#include "Platform/Foundation/SimulatedDevice.h"

#include <netinet/in.h>

NetworkReachability::NetworkReachability(const sockaddr* address, socklen_t length)
    : m_Valid(false)
{
    if (address == NULL)
        return;
    if (address->sa_family == AF_INET && length == sizeof(sockaddr_in))
        m_Valid = true;
    else if (address->sa_family == AF_INET6 && length == sizeof(sockaddr_in6))
        m_Valid = true;
}

bool NetworkReachability::GetFlags(uint32_t* flags) const
{
    SimulatedDevice& device = SimulatedDevice::Get();
    if (!m_Valid || flags == NULL || !device.GetReachabilityAnswers())
        return false;
    *flags = device.GetReachabilityFlags();
    return true;
}

/*
 * Converts addresses and GUIDs to and from text. The parsers work out the whole value before
 * storing it, so a failed parse leaves the object as it was.
 */
#include "Platform/Network/KitTypes.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Network/NetworkKit.h"

const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;
const RakNetGUID UNASSIGNED_RAKNET_GUID;

SystemAddress::SystemAddress(const char* host, uint16_t portNumber) : port(portNumber)
{
    if (host != nullptr)
        SetBinaryAddress(host);
}

std::string SystemAddress::ToString(bool writePort) const
{
    char text[32];
    // The address is in network order, so its bytes in memory are already a, b, c, d on any host.
    const unsigned char* octets = reinterpret_cast<const unsigned char*>(&binaryAddress);
    if (writePort)
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", octets[0], octets[1], octets[2], octets[3], port);
    else
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u", octets[0], octets[1], octets[2], octets[3]);
    return text;
}

bool SystemAddress::SetBinaryAddress(const char* text)
{
    if (text == nullptr || *text == 0)
        return false;
    in_addr parsed;
    if (inet_pton(AF_INET, text, &parsed) == 1)
    {
        binaryAddress = parsed.s_addr;
        return true;
    }
    // Only text that isn't dotted IPv4 costs a host name look-up.
    const std::string resolved = ResolveHostName(text);
    if (resolved.empty() || inet_pton(AF_INET, resolved.c_str(), &parsed) != 1)
        return false;
    binaryAddress = parsed.s_addr;
    return true;
}

std::string RakNetGUID::ToString() const
{
    char text[24];
    std::snprintf(text, sizeof(text), "%llu", (unsigned long long)g);
    return text;
}

bool RakNetGUID::FromString(const char* text)
{
    // strtoull would accept leading spaces and a sign, and turn -1 into the largest value, so the
    // first character must be a digit.
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // Rejects trailing text such as 12x, and 18446744073709551616, which is one too large and sets
    // errno.
    if (errno != 0 || end == text || *end != 0)
        return false;
    g = value;
    return true;
}

SocketDescriptor::SocketDescriptor(unsigned short portNumber, const char* host) : port(portNumber)
{
    if (host != nullptr)
        std::snprintf(hostAddress, sizeof(hostAddress), "%s", host);
}

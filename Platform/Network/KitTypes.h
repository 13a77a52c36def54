#pragma once
// The network kit's value types as the engine calls them: system addresses
// (IPv4 and port), GUIDs, received packets, socket descriptors, send
// priorities and reliabilities, and the parameters a remote procedure call
// hands its handler.
#include <cstdint>
#include <string>

namespace RakNet
{
class BitStream;
}
class RakPeerInterface;

// Milliseconds of the kit's monotonic clock.
typedef uint64_t RakNetTime;

// An IPv4 address (network byte order) and a port (host order).
struct SystemAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;

    SystemAddress() {}
    SystemAddress(uint32_t address, uint16_t portNumber) : binaryAddress(address), port(portNumber) {}
    // Dotted text or a host name; an address that does not resolve leaves it unassigned.
    SystemAddress(const char* host, uint16_t portNumber);

    // "a.b.c.d:port", or only the address.
    std::string ToString(bool writePort = true) const;
    // Dotted IPv4 text, or a host name resolved on the spot; false (and the
    // address unchanged) when neither works.
    bool SetBinaryAddress(const char* text);

    bool operator==(const SystemAddress& other) const
    {
        return binaryAddress == other.binaryAddress && port == other.port;
    }
    bool operator!=(const SystemAddress& other) const { return !(*this == other); }
    bool operator<(const SystemAddress& other) const
    {
        return binaryAddress < other.binaryAddress || (binaryAddress == other.binaryAddress && port < other.port);
    }
};

// A peer's 64-bit identity, random at the peer's creation; the system index
// is the kit's slot for it (0xFFFF for a GUID that names no local slot).
struct RakNetGUID
{
    uint64_t g = ~uint64_t(0);
    uint16_t systemIndex = 0xFFFF;

    RakNetGUID() {}
    explicit RakNetGUID(uint64_t value) : g(value) {}

    // The 64-bit number as decimal text.
    std::string ToString() const;
    // Decimal text of an unsigned 64-bit number; false (unchanged) otherwise.
    bool FromString(const char* text);

    bool operator==(const RakNetGUID& other) const { return g == other.g; }
    bool operator!=(const RakNetGUID& other) const { return g != other.g; }
    bool operator<(const RakNetGUID& other) const { return g < other.g; }
};

extern const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;
extern const RakNetGUID UNASSIGNED_RAKNET_GUID;

// One received message: its bytes, who sent it and the sender's GUID.
struct Packet
{
    SystemAddress systemAddress;
    RakNetGUID guid;
    unsigned int length = 0;
    unsigned int bitSize = 0;
    unsigned char* data = nullptr;
};

// Where a peer's socket binds: a port (0 for any) and an address (empty for
// the kit's bind-address setting).
struct SocketDescriptor
{
    unsigned short port = 0;
    char hostAddress[32] = { 0 };

    SocketDescriptor() {}
    SocketDescriptor(unsigned short portNumber, const char* host);
};

enum PacketPriority
{
    SYSTEM_PRIORITY,
    HIGH_PRIORITY,
    MEDIUM_PRIORITY,
    LOW_PRIORITY,
    NUMBER_OF_PRIORITIES
};

enum PacketReliability
{
    UNRELIABLE,
    UNRELIABLE_SEQUENCED,
    RELIABLE,
    RELIABLE_ORDERED,
    RELIABLE_SEQUENCED
};

// The ordering channels of each reliability.
const int kNumberOfOrderedStreams = 32;

// What a remote procedure call's handler is given.
struct RPCParameters
{
    // The payload's bytes (the last one partly used when the bit count is
    // not a multiple of 8), or null for none.
    const unsigned char* input = nullptr;
    unsigned int numberOfBitsOfData = 0;
    SystemAddress sender;
    RakPeerInterface* recipient = nullptr;
    // The call's time in the receiver's clock, or 0 without a timestamp.
    RakNetTime remoteTimestamp = 0;
    const char* functionName = nullptr;
};

typedef void (*RPCFunction)(RPCParameters* parameters);

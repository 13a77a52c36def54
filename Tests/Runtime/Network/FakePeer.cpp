/*
 * Replaces the network peer with one that records outgoing calls and plays back packets queued by
 * a test. ArmNext parks a peer, the factory's maker callback hands it out once, and from then on
 * the manager's calls land in its public records while Receive drains what Deliver queued. Results
 * come from flags the test sets beforehand, so failures can be staged without a network. One mutex
 * guards the armed pointer and the set of live fakes, which all peers share.
 */
#include "Tests/Runtime/Network/FakePeer.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace
{
std::mutex gFakesMutex;
// Not owned: the test that armed the peer keeps it.
FakePeer* gArmed = nullptr;
// Addresses of the fakes now alive, entered by the constructor and erased by the destructor.
std::set<RakPeerInterface*> gFakes;

// Clears the slot as it hands the peer over, so a second request gets null until ArmNext is called
// again.
RakPeerInterface* MakeArmed()
{
    std::lock_guard<std::mutex> lock(gFakesMutex);
    FakePeer* peer = gArmed;
    gArmed = nullptr;
    return peer;
}

// Removes nothing, whatever the name suggests: it answers whether the peer is a fake, and the
// entry stays until the destructor runs.
bool ForgetFake(RakPeerInterface* peer)
{
    std::lock_guard<std::mutex> lock(gFakesMutex);
    return gFakes.count(peer) != 0;
}
} // namespace

FakePeer::FakePeer() : own("127.0.0.1", 40000), guid(0xF00Du)
{
    std::lock_guard<std::mutex> lock(gFakesMutex);
    gFakes.insert(this);
}

FakePeer::~FakePeer()
{
    // Only packets never received are still queued; those handed out by Receive are the caller's
    // to return through DeallocatePacket.
    for (Packet* packet : m_Incoming)
        DeallocatePacket(packet);
    std::lock_guard<std::mutex> lock(gFakesMutex);
    gFakes.erase(this);
    // A peer destroyed before being taken must not be handed out later as a dangling pointer.
    if (gArmed == this)
        gArmed = nullptr;
}

void FakePeer::ArmNext(FakePeer* peer)
{
    {
        std::lock_guard<std::mutex> lock(gFakesMutex);
        gArmed = peer;
    }
    // Called after the lock is released, since both callbacks take the same non-recursive mutex.
    RakNetworkFactory::SetPeerMaker(&MakeArmed, &ForgetFake);
}

void FakePeer::Disarm()
{
    {
        std::lock_guard<std::mutex> lock(gFakesMutex);
        gArmed = nullptr;
    }
    // Fakes stay the test's to destroy.
    RakNetworkFactory::SetPeerMaker(nullptr, &ForgetFake);
}

void FakePeer::Deliver(const std::vector<unsigned char>& bytes, const SystemAddress& from, uint64_t fromGuid)
{
    Packet* packet = new Packet();
    packet->systemAddress = from;
    // A sender GUID of 0 means "derive it": the address shifted up 16 bits with the port below, so
    // address 1 and port 40000 give 65536 + 40000 = 105536. The widening cast comes first to keep
    // the address's high bits. GetGuidFromSystemAddress uses the same formula, and the two must
    // stay in step.
    packet->guid = RakNetGUID(fromGuid != 0 ? fromGuid : ((uint64_t)from.binaryAddress << 16 | from.port));
    packet->length = (unsigned)bytes.size();
    packet->bitSize = packet->length * 8;
    // An empty packet still gets a one-byte buffer, with length 0.
    packet->data = new unsigned char[std::max<size_t>(bytes.size(), 1)];
    if (!bytes.empty())
        std::memcpy(packet->data, bytes.data(), bytes.size());
    m_Incoming.push_back(packet);
}

// Delivers whole bytes, so a stream of 9 bits arrives as 2 bytes with a bitSize of 16.
void FakePeer::Deliver(const RakNet::BitStream& stream, const SystemAddress& from, uint64_t fromGuid)
{
    const unsigned char* data = stream.GetData();
    Deliver(std::vector<unsigned char>(data, data + stream.GetNumberOfBytesUsed()), from, fromGuid);
}

bool FakePeer::Startup(unsigned short maxConnections, int, SocketDescriptor* descriptors, unsigned count, int)
{
    if (!startResult)
        return false;
    active = true;
    startedPeers = maxConnections;
    // Without a descriptor, or with port 0, the peer keeps the port it had, 40000 at first.
    startedPort = count > 0 && descriptors != nullptr ? descriptors[0].port : 0;
    if (startedPort != 0)
        own.port = startedPort;
    return true;
}

// The sent and connects records and any queued packets survive, so a test can still inspect them
// afterwards.
void FakePeer::Shutdown(unsigned int, unsigned char, PacketPriority)
{
    active = false;
    connected.clear();
}

bool FakePeer::Connect(const char* host, unsigned short remotePort, const char* passwordData, int passwordDataLength,
                       unsigned, unsigned, unsigned, RakNetTime)
{
    // The attempt is recorded even when the call is going to fail. The password is copied by
    // length, which keeps embedded zero bytes.
    FakeConnect connect;
    connect.host = host != nullptr ? host : "";
    connect.port = remotePort;
    if (passwordData != nullptr && passwordDataLength > 0)
        connect.password.assign(passwordData, (size_t)passwordDataLength);
    connects.push_back(connect);
    return active && connectResult;
}

void FakePeer::CloseConnection(const SystemAddress target, bool, unsigned char, PacketPriority)
{
    closed.push_back(target);
    connected.erase(target);
}

// Records the message whatever sendResult says; a negative length is kept as an empty one.
bool FakePeer::Send(const char* data, int length, PacketPriority, PacketReliability reliability, char orderingChannel,
                    SystemAddress target, bool broadcast)
{
    FakeSend send;
    send.data.assign(data, data + std::max(length, 0));
    send.to = target;
    send.reliability = reliability;
    send.channel = orderingChannel;
    send.broadcast = broadcast;
    sent.push_back(send);
    return sendResult;
}

bool FakePeer::Send(const RakNet::BitStream* bitStream, PacketPriority priority, PacketReliability reliability,
                    char orderingChannel, SystemAddress target, bool broadcast)
{
    return Send(reinterpret_cast<const char*>(bitStream->GetData()), (int)bitStream->GetNumberOfBytesUsed(), priority,
                reliability, orderingChannel, target, broadcast);
}

Packet* FakePeer::Receive()
{
    if (m_Incoming.empty())
        return nullptr;
    Packet* packet = m_Incoming.front();
    m_Incoming.pop_front();
    return packet;
}

void FakePeer::DeallocatePacket(Packet* packet)
{
    if (packet == nullptr)
        return;
    delete[] packet->data;
    delete packet;
}

bool FakePeer::RPC(const char* uniqueID, const char* data, unsigned int bitLength, PacketPriority,
                   PacketReliability reliability, char orderingChannel, SystemAddress target, bool broadcast,
                   RakNetTime* includedTimestamp, const RakNet::BitStream* relayHeader)
{
    // The relay header's bytes go first and the payload follows, rounded up to whole bytes: 9 bits
    // take (9 + 7) / 8 = 2. rpcBits counts the payload alone, which lets a test find where the
    // header ends.
    FakeSend send;
    if (relayHeader != nullptr)
        send.data.assign(relayHeader->GetData(), relayHeader->GetData() + relayHeader->GetNumberOfBytesUsed());
    if (data != nullptr)
        send.data.insert(send.data.end(), data, data + (bitLength + 7) / 8);
    send.to = target;
    send.reliability = reliability;
    send.channel = orderingChannel;
    send.broadcast = broadcast;
    send.rpcName = uniqueID != nullptr ? uniqueID : "";
    send.rpcBits = bitLength;
    send.rpcTime = includedTimestamp != nullptr ? *includedTimestamp : 0;
    sent.push_back(send);
    return sendResult;
}

// Keeps the packet and returns the preset error; functions registered in rpcs are not called.
std::string FakePeer::HandleRPCPacket(const char* data, int length, SystemAddress)
{
    rpcPackets.emplace_back(data, data + std::max(length, 0));
    return rpcError;
}

void FakePeer::Ping(const char* host, unsigned short remotePort, bool, unsigned)
{
    pings.push_back(SystemAddress(host, remotePort));
}

// Connect does not add to this set, so a test inserts the addresses it wants seen as connected.
bool FakePeer::IsConnected(const SystemAddress systemAddress, bool, bool)
{
    return connected.count(systemAddress) != 0;
}

// A null pointer or a length of 0 or less clears the password.
void FakePeer::SetIncomingPassword(const char* passwordData, int passwordDataLength)
{
    incomingPassword.assign(passwordData != nullptr && passwordDataLength > 0 ? passwordData : "",
                            passwordData != nullptr && passwordDataLength > 0 ? (size_t)passwordDataLength : 0);
}

// The length is the buffer's capacity going in and the password's full size coming out: a 6-byte
// password read into 4 bytes copies 4 and reports 6. A null buffer just asks for the size.
void FakePeer::GetIncomingPassword(char* passwordData, int* passwordDataLength)
{
    if (passwordData != nullptr && passwordDataLength != nullptr)
        std::memcpy(passwordData, incomingPassword.data(),
                    std::min((size_t)std::max(*passwordDataLength, 0), incomingPassword.size()));
    if (passwordDataLength != nullptr)
        *passwordDataLength = (int)incomingPassword.size();
}

bool FakePeer::InitializeSecurity(const char*, const char*, const char*, const char*)
{
    // Security has to be set up before Startup; on an active peer the call is refused and nothing
    // changes.
    if (active)
        return false;
    secure = true;
    return true;
}

SystemAddress FakePeer::GetInternalID(const SystemAddress) const
{
    return active ? own : UNASSIGNED_SYSTEM_ADDRESS;
}

RakNetGUID FakePeer::GetGuidFromSystemAddress(const SystemAddress systemAddress) const
{
    // The unassigned address asks for this peer's own GUID.
    if (systemAddress == UNASSIGNED_SYSTEM_ADDRESS)
        return guid;
    return RakNetGUID((uint64_t)systemAddress.binaryAddress << 16 | systemAddress.port);
}

void FakePeer::AttachPlugin(PluginInterface* plugin)
{
    // Attaching twice is ignored, so a plugin gets a single OnAttach.
    if (std::find(m_Plugins.begin(), m_Plugins.end(), plugin) != m_Plugins.end())
        return;
    m_Plugins.push_back(plugin);
    plugin->OnAttach(this);
    plugins = (int)m_Plugins.size();
}

void FakePeer::DetachPlugin(PluginInterface* plugin)
{
    std::vector<PluginInterface*>::iterator found = std::find(m_Plugins.begin(), m_Plugins.end(), plugin);
    if (found == m_Plugins.end())
        return;
    // Taken off the list before OnDetach, while the public count is updated only after the
    // callback returns.
    m_Plugins.erase(found);
    plugin->OnDetach(this);
    plugins = (int)m_Plugins.size();
}

#pragma once
// A peer of the kit's interface that sends nothing anywhere: it keeps what
// the manager sends and connects to, and hands over the packets a test
// delivers, as if from the given sender. Installed through the kit's peer
// maker, so a manager made while one is armed takes it.
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Platform/Network/NetworkKit.h"

struct FakeSend
{
    std::vector<unsigned char> data;
    SystemAddress to;
    PacketReliability reliability = RELIABLE_ORDERED;
    int channel = 0;
    bool broadcast = false;
    // For RPC calls: the name, the payload bits, and the relay header's bytes.
    std::string rpcName;
    unsigned rpcBits = 0;
    // The time an RPC was given to carry (0 for none).
    RakNetTime rpcTime = 0;
};

struct FakeConnect
{
    std::string host;
    int port = 0;
    std::string password;
};

class FakePeer : public RakPeerInterface
{
public:
    FakePeer();
    ~FakePeer() override;

    // The next manager (or tester) made takes this peer; the caller keeps
    // ownership and must outlive the user.
    static void ArmNext(FakePeer* peer);
    // Back to the kit's own peers.
    static void Disarm();

    // A packet from the sender (the GUID by default a number of its address).
    void Deliver(const std::vector<unsigned char>& bytes, const SystemAddress& from, uint64_t guid = 0);
    void Deliver(const RakNet::BitStream& stream, const SystemAddress& from, uint64_t guid = 0);

    std::vector<FakeSend> sent;
    std::vector<FakeConnect> connects;
    std::vector<SystemAddress> pings;
    std::vector<SystemAddress> closed;
    std::vector<std::vector<unsigned char> > rpcPackets;
    bool startResult = true;
    bool connectResult = true;
    bool sendResult = true;
    std::string rpcError;
    SystemAddress own;
    RakNetGUID guid;
    std::set<SystemAddress> connected;
    unsigned short startedPeers = 0;
    unsigned short startedPort = 0;
    unsigned short maxIncoming = 0;
    int plugins = 0;

    // ---- the interface
    bool Startup(unsigned short maxConnections, int threadSleepTimer, SocketDescriptor* socketDescriptors,
                 unsigned socketDescriptorCount, int threadPriority) override;
    void Shutdown(unsigned int blockDuration, unsigned char orderingChannel, PacketPriority priority) override;
    bool Connect(const char* host, unsigned short remotePort, const char* passwordData, int passwordDataLength,
                 unsigned connectionSocketIndex, unsigned attempts, unsigned interval, RakNetTime timeout) override;
    void CloseConnection(const SystemAddress target, bool notify, unsigned char channel,
                         PacketPriority priority) override;
    void SetMaximumIncomingConnections(unsigned short numberAllowed) override { maxIncoming = numberAllowed; }
    unsigned short GetMaximumIncomingConnections() const override { return maxIncoming; }
    bool Send(const char* data, int length, PacketPriority priority, PacketReliability reliability,
              char orderingChannel, SystemAddress target, bool broadcast) override;
    bool Send(const RakNet::BitStream* bitStream, PacketPriority priority, PacketReliability reliability,
              char orderingChannel, SystemAddress target, bool broadcast) override;
    Packet* Receive() override;
    void DeallocatePacket(Packet* packet) override;
    void RegisterAsRemoteProcedureCall(const char* uniqueID, RPCFunction function) override { rpcs[uniqueID] = function; }
    void UnregisterAsRemoteProcedureCall(const char* uniqueID) override { rpcs.erase(uniqueID); }
    bool RPC(const char* uniqueID, const char* data, unsigned int bitLength, PacketPriority priority,
             PacketReliability reliability, char orderingChannel, SystemAddress target, bool broadcast,
             RakNetTime* includedTimestamp, const RakNet::BitStream* relayHeader) override;
    std::string HandleRPCPacket(const char* data, int length, SystemAddress sender) override;
    void Ping(const char* host, unsigned short remotePort, bool onlyReplyOnAcceptingConnections,
              unsigned connectionSocketIndex) override;
    void SetOccasionalPing(bool) override {}
    int GetAveragePing(const SystemAddress) override { return 12; }
    bool IsActive() const override { return active; }
    bool IsConnected(const SystemAddress systemAddress, bool includeInProgress, bool includeDisconnecting) override;
    unsigned short NumberOfConnections() const override { return (unsigned short)connected.size(); }
    unsigned short GetMaximumNumberOfPeers() const override { return startedPeers; }
    void SetIncomingPassword(const char* passwordData, int passwordDataLength) override;
    void GetIncomingPassword(char* passwordData, int* passwordDataLength) override;
    bool InitializeSecurity(const char*, const char*, const char*, const char*) override;
    void DisableSecurity() override { secure = false; }
    SystemAddress GetInternalID(const SystemAddress systemAddress) const override;
    SystemAddress GetExternalID(const SystemAddress) const override { return own; }
    RakNetGUID GetGuidFromSystemAddress(const SystemAddress systemAddress) const override;
    SystemAddress GetSystemAddressFromGuid(const RakNetGUID) const override { return UNASSIGNED_SYSTEM_ADDRESS; }
    void AttachPlugin(PluginInterface* plugin) override;
    void DetachPlugin(PluginInterface* plugin) override;
    void SetTimeoutTime(RakNetTime, const SystemAddress) override {}
    void ApplyNetworkSimulator(double, double, double, unsigned) override {}
    void PunchToward(const SystemAddress&, const RakNetGUID&, bool) override {}

    bool active = false;
    bool secure = false;
    std::string incomingPassword;
    std::map<std::string, RPCFunction> rpcs;

private:
    std::deque<Packet*> m_Incoming;
    std::vector<PluginInterface*> m_Plugins;
};

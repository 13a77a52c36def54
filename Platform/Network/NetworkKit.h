#pragma once
// The network kit as the engine calls it: a peer (connections, messages in
// reliabilities and ordering channels, remote procedure calls by name,
// unconnected ping, passwords, security, plug-ins), its factory, the kit's
// clock and its sleep. Each started peer runs one service thread of its
// own; every call below is made from one thread (the peer's user), and the
// peer hands packets between the two through locked queues.
#include <cstdint>
#include <string>

#include "Platform/Network/BitStream.h"
#include "Platform/Network/KitMessages.h"
#include "Platform/Network/KitTypes.h"

namespace RakNet
{
// Milliseconds of a monotonic clock.
RakNetTime GetTime();
} // namespace RakNet
// Gives the processor away for at least the milliseconds (0: once).
void RakSleep(unsigned int milliseconds);

enum PluginReceiveResult
{
    // The packet was the plug-in's own: it is freed and not handed on.
    RR_STOP_PROCESSING_AND_DEALLOCATE,
    RR_CONTINUE_PROCESSING,
};

// A plug-in sees every packet before the peer's user does, on the user's
// thread, inside Receive; Update runs at every Receive as well.
class PluginInterface
{
public:
    virtual ~PluginInterface() {}
    virtual void OnAttach(RakPeerInterface* peer) { m_Peer = peer; }
    virtual void OnDetach(RakPeerInterface*) { m_Peer = nullptr; }
    virtual void Update() {}
    virtual PluginReceiveResult OnReceive(Packet*) { return RR_CONTINUE_PROCESSING; }

protected:
    RakPeerInterface* m_Peer = nullptr;
};

class RakPeerInterface
{
public:
    virtual ~RakPeerInterface() {}

    // Binds one socket (the first descriptor: its port, 0 for any, and its
    // address, empty for the kit's bind-address setting) for that many
    // connections and starts the service thread, which waits up to
    // threadSleepTimer milliseconds for traffic between its rounds. False
    // when already active or the socket cannot be bound.
    virtual bool Startup(unsigned short maxConnections, int threadSleepTimer, SocketDescriptor* socketDescriptors,
                         unsigned socketDescriptorCount, int threadPriority = -99999) = 0;
    // Tells every connected system, waits up to blockDuration ms for the
    // notices to leave, then closes the socket; queued packets are dropped.
    virtual void Shutdown(unsigned int blockDuration, unsigned char orderingChannel = 0,
                          PacketPriority disconnectionNotificationPriority = LOW_PRIORITY) = 0;
    // Starts a connection: the remote answers ID_CONNECTION_REQUEST_ACCEPTED
    // or one of the failures (15, 16, 18, 21, 23). The attempts end after
    // count x interval ms. False (nothing started) when inactive, when the
    // host does not resolve, or when this peer already has that address.
    virtual bool Connect(const char* host, unsigned short remotePort, const char* passwordData,
                         int passwordDataLength, unsigned connectionSocketIndex = 0,
                         unsigned sendConnectionAttemptCount = 12, unsigned timeBetweenSendConnectionAttemptsMS = 500,
                         RakNetTime timeoutTime = 0) = 0;
    // The remote gets ID_DISCONNECTION_NOTIFICATION when notified, else
    // loses the connection after its time-out.
    virtual void CloseConnection(const SystemAddress target, bool sendDisconnectionNotification,
                                 unsigned char orderingChannel = 0, PacketPriority notificationPriority = LOW_PRIORITY) = 0;
    virtual void SetMaximumIncomingConnections(unsigned short numberAllowed) = 0;
    virtual unsigned short GetMaximumIncomingConnections() const = 0;

    // One message to the target, or with broadcast to every connected
    // system but the target. False when inactive or nobody is reached.
    virtual bool Send(const char* data, int length, PacketPriority priority, PacketReliability reliability,
                      char orderingChannel, SystemAddress target, bool broadcast) = 0;
    virtual bool Send(const RakNet::BitStream* bitStream, PacketPriority priority, PacketReliability reliability,
                      char orderingChannel, SystemAddress target, bool broadcast) = 0;
    // The message to each connected system among the targets; the number
    // reached. A peer may queue it once for all of them.
    virtual int SendToEach(const RakNet::BitStream* bitStream, PacketPriority priority, PacketReliability reliability,
                           char orderingChannel, const SystemAddress* targets, int count)
    {
        int reached = 0;
        for (int i = 0; i < count; ++i)
            if (Send(bitStream, priority, reliability, orderingChannel, targets[i], false))
                ++reached;
        return reached;
    }
    // The next packet, or null. RPC packets (ID_RPC, also after a
    // timestamp) are left to the caller, who passes them to HandleRPCPacket.
    // A timestamp prefix from a connected system arrives in this peer's clock.
    virtual Packet* Receive() = 0;
    virtual void DeallocatePacket(Packet* packet) = 0;

    virtual void RegisterAsRemoteProcedureCall(const char* uniqueID, RPCFunction functionPointer) = 0;
    virtual void UnregisterAsRemoteProcedureCall(const char* uniqueID) = 0;
    // Calls the named function on the target (or all but it): ID_RPC, the
    // name, the payload's bit count and bits, after the timestamp prefix
    // when a time is given, and after the relay header when one is given.
    virtual bool RPC(const char* uniqueID, const char* data, unsigned int bitLength, PacketPriority priority,
                     PacketReliability reliability, char orderingChannel, SystemAddress target, bool broadcast,
                     RakNetTime* includedTimestamp, const RakNet::BitStream* relayHeader = nullptr) = 0;
    // Runs the handler of an RPC packet (timestamp prefix optional). The
    // empty text on success, else what went wrong.
    virtual std::string HandleRPCPacket(const char* data, int length, SystemAddress sender) = 0;

    // An unconnected ping from this peer's own socket: the pinged peer
    // answers ID_PONG (then the ping's 64-bit time) from its socket, when it
    // takes connections or onlyReplyOnAcceptingConnections is false.
    virtual void Ping(const char* host, unsigned short remotePort, bool onlyReplyOnAcceptingConnections,
                      unsigned connectionSocketIndex = 0) = 0;
    // Pings every connection now and then, which keeps the average ping and
    // the clock offset of timestamps current.
    virtual void SetOccasionalPing(bool doPing) = 0;
    // Milliseconds, -1 when unknown.
    virtual int GetAveragePing(const SystemAddress systemAddress) = 0;

    virtual bool IsActive() const = 0;
    virtual bool IsConnected(const SystemAddress systemAddress, bool includeInProgress = false,
                             bool includeDisconnecting = false) = 0;
    virtual unsigned short NumberOfConnections() const = 0;
    virtual unsigned short GetMaximumNumberOfPeers() const = 0;

    // The password incoming connections must prove; empty for none.
    virtual void SetIncomingPassword(const char* passwordData, int passwordDataLength) = 0;
    // With a null buffer only the length; else the bytes (at most *length) and the length.
    virtual void GetIncomingPassword(char* passwordData, int* passwordDataLength) = 0;
    // Key agreement and authenticated encryption of every packet after the
    // handshake, on every connection made from now on; the keys are made by
    // the kit (the arguments stay null). A secured peer refuses a plain one.
    virtual bool InitializeSecurity(const char* publicKeyE, const char* publicKeyN, const char* privateKeyP,
                                    const char* privateKeyQ) = 0;
    virtual void DisableSecurity() = 0;

    // The bound address (of this peer when unassigned).
    virtual SystemAddress GetInternalID(const SystemAddress systemAddress = UNASSIGNED_SYSTEM_ADDRESS) const = 0;
    // This peer's address as the target sees it (any connection's when unassigned).
    virtual SystemAddress GetExternalID(const SystemAddress target) const = 0;
    // This peer's GUID for the unassigned address; unassigned when not connected.
    virtual RakNetGUID GetGuidFromSystemAddress(const SystemAddress systemAddress) const = 0;
    virtual SystemAddress GetSystemAddressFromGuid(const RakNetGUID guid) const = 0;

    virtual void AttachPlugin(PluginInterface* plugin) = 0;
    virtual void DetachPlugin(PluginInterface* plugin) = 0;

    // How long an unanswered connection lives (default 10,000 ms), for the
    // target or, unassigned, for every connection now and later.
    virtual void SetTimeoutTime(RakNetTime timeMS, const SystemAddress target) = 0;
    // For tests: a seeded share of the datagrams arriving at this peer is
    // dropped, held back behind later ones, or handed on twice.
    virtual void ApplyNetworkSimulator(double dropShare, double reorderShare, double duplicateShare,
                                       unsigned seed) = 0;

    // For the kit's NAT plug-in: punches toward the address from this
    // peer's socket; the end arrives as ID_NAT_PUNCH_ATTEMPT_ENDED.
    virtual void PunchToward(const SystemAddress& address, const RakNetGUID& remote, bool initiator) = 0;
};

class RakNetworkFactory
{
public:
    static RakPeerInterface* GetRakPeerInterface();
    static void DestroyRakPeerInterface(RakPeerInterface* peer);

    // What GetRakPeerInterface and DestroyRakPeerInterface use, for tests
    // that hand the engine peers of their own; null for the kit's. A maker
    // that gives null, and a destroyer that answers false, leave the peer
    // to the kit.
    typedef RakPeerInterface* (*MakePeer)();
    typedef bool (*DestroyPeer)(RakPeerInterface*);
    static void SetPeerMaker(MakePeer make, DestroyPeer destroy);
};

// The address sockets bind to when their descriptor names none: empty for
// every interface; tests and the outside services set "127.0.0.1".
void SetNetworkKitBindAddress(const std::string& address);
std::string GetNetworkKitBindAddress();

// Host name to dotted IPv4 text, empty when it does not resolve (the kit
// socket layer's look-up).
std::string ResolveHostName(const std::string& host);

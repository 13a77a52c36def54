// The peer over ENet. ENet carries the datagrams, retransmits, orders per
// channel and notices lost connections; the rest is the kit's own: the
// handshake that follows ENet's connect (GUIDs, the password proved by an
// HMAC over a challenge, the connection limit, "already connected", key
// agreement), the mapping of reliabilities and ordering channels onto ENet
// channels, sealing of packets, timestamps in the receiver's clock, RPC
// framing, and the unconnected datagrams (ping, pong, NAT punches) that the
// host's intercept callback takes before ENet sees them.
//
// Every ENet call happens on the peer's service thread. The user's thread
// hands it commands through a locked queue and takes packets from another;
// the table of connections is guarded by one mutex that both threads take.
#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netdb.h>

#include "Platform/Network/KitSecurity.h"
#include "Platform/Network/NetworkKit.h"
#include "Platform/Network/StringCompressor.h"

namespace RakNet
{
// The steady clock never steps back when the wall clock is set. Its zero point means nothing to
// another machine, which is why each connection keeps a clockOffset to translate remote times.
RakNetTime GetTime()
{
    return (RakNetTime)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace RakNet

void RakSleep(unsigned int milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace
{
// Guards the bind address and the two peer hooks below. It isn't recursive and is held while the
// hooks run, so a hook must not call back into the factory or the bind address functions.
std::mutex gSettingsMutex;
// Made on first use, so settings made while other files' statics start
// land in a constructed string.
std::string& BindAddress()
{
    static std::string address;
    return address;
}
// Null means the kit's own RakPeer is made, and peers are freed with a plain delete.
RakNetworkFactory::MakePeer gMakePeer = nullptr;
RakNetworkFactory::DestroyPeer gDestroyPeer = nullptr;

// Unconnected datagrams start with this, which no ENet datagram of ours does.
const unsigned char kRawMagic[6] = { 0xFF, 0xFF, 'z', 'k', 'i', 't' };
// The byte after the magic, which Intercept switches on. The bodies have fixed layouts: a ping
// carries its time and a flag (9 bytes), a pong the echoed time and the sender's GUID (16), a
// punch and its ack the sender's GUID (8), a tick nothing.
enum RawType : unsigned char
{
    kRawPing = 1,
    kRawPong = 2,
    kRawPunch = 3,
    kRawPunchAck = 4,
    // Sent by a peer to its own socket: a turn for the test option's held datagrams.
    kRawTick = 5,
};

// The first byte of every ENet packet the kit sends.
enum FrameType : unsigned char
{
    kFrameData = 0,
    kFrameChallenge = 1,
    kFrameHello = 2,
    kFrameAccept = 3,
    kFramePing = 4,
    kFramePong = 5,
    // Counter, then the sealed inner frame with its tag.
    kFrameSealed = 7,
};

// Sent in the challenge; HandleChallenge gives up on any other value. A change to the layout of
// the handshake frames needs a new number here, or peers of both kinds would misread each other's
// fields.
const unsigned char kHandshakeVersion = 1;

// ENet channels: 0 the kit's own traffic and unreliable messages, then the
// ordering channels of reliable ordered and of unreliable sequenced
// messages, then one channel for reliable messages without order.
const enet_uint8 kControlChannel = 0;
// The ranges are derived from the number of streams. With 4 streams, say, ordered channels would
// be 1 to 4, sequenced 5 to 8, the reliable channel 9 and the count 10. Sequenced messages have a
// range apart from ordered ones because ENet makes an unreliable packet wait for earlier reliable
// ones on its channel.
const enet_uint8 kFirstOrderedChannel = 1;
const enet_uint8 kFirstSequencedChannel = kFirstOrderedChannel + kNumberOfOrderedStreams;
const enet_uint8 kReliableChannel = kFirstSequencedChannel + kNumberOfOrderedStreams;
const size_t kChannelCount = kReliableChannel + 1;

// Peers beyond the user's count, so a full peer can still refuse politely.
const size_t kSparePeers = 4;
const RakNetTime kDefaultTimeout = 10000;
const RakNetTime kOccasionalPingInterval = 2000;
// Samples kept per connection for the average; the oldest goes when a ninth arrives.
const size_t kPingSamples = 8;
const RakNetTime kPunchInterval = 200;
const int kPunchAttempts = 10;

// Writes the highest byte first whatever the machine's byte order, so both ends read the same
// number: 0x0102 becomes six zero bytes, then 1, then 2. The caller provides eight bytes of room.
void PutUint64(unsigned char* out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out[i] = (unsigned char)(value >> (56 - 8 * i));
}

// The inverse of PutUint64; the caller must have checked that eight bytes are there.
uint64_t GetUint64(const unsigned char* in)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | in[i];
    return value;
}

// The host is copied as it stands in both directions, so binaryAddress holds ENet's network byte
// order, while the port is in the machine's own order.
SystemAddress FromENet(const ENetAddress& address)
{
    return SystemAddress(address.host, address.port);
}

ENetAddress ToENet(const SystemAddress& address)
{
    ENetAddress out;
    out.host = address.binaryAddress;
    out.port = address.port;
    return out;
}

// ENet's global setup has to run once per process however many peers start, and be undone once at
// exit; the once_flag covers peers started from several threads.
void InitializeENetOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        enet_initialize();
        std::atexit(enet_deinitialize);
    });
}

// A little writer and reader over byte vectors for the kit's frames.
struct FrameWriter
{
    std::vector<unsigned char> bytes;
    void Byte(unsigned char b) { bytes.push_back(b); }
    void U64(uint64_t v)
    {
        unsigned char b[8];
        PutUint64(b, v);
        bytes.insert(bytes.end(), b, b + 8);
    }
    void Bytes(const void* data, size_t size)
    {
        const unsigned char* b = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), b, b + size);
    }
    // The four host bytes are already in network order and are copied raw. The port is split by
    // hand, high byte first: 8080 (0x1F90) goes out as 0x1F, 0x90, and FrameReader::Address joins
    // it again.
    void Address(const SystemAddress& a)
    {
        Bytes(&a.binaryAddress, 4);
        Byte((unsigned char)(a.port >> 8));
        Byte((unsigned char)a.port);
    }
};

// Reads a frame front to back without copying it, so the buffer must outlive the reader. A short
// read makes ok false for good, which lets a handler read all its fields and test ok once before
// it uses them.
struct FrameReader
{
    const unsigned char* at;
    size_t left;
    bool ok = true;
    FrameReader(const unsigned char* data, size_t size) : at(data), left(size) {}
    // On failure out keeps what it held and nothing is consumed; every later Take fails too, even
    // one that would fit. Byte and U64 start from zero, so a failed read yields 0.
    bool Take(void* out, size_t size)
    {
        if (!ok || left < size)
            return ok = false;
        std::memcpy(out, at, size);
        at += size;
        left -= size;
        return true;
    }
    unsigned char Byte()
    {
        unsigned char b = 0;
        Take(&b, 1);
        return b;
    }
    uint64_t U64()
    {
        unsigned char b[8] = { 0 };
        Take(b, 8);
        return GetUint64(b);
    }
    SystemAddress Address()
    {
        SystemAddress a;
        unsigned char port[2] = { 0, 0 };
        Take(&a.binaryAddress, 4);
        Take(port, 2);
        a.port = (uint16_t)((port[0] << 8) | port[1]);
        return a;
    }
};

// One request from the user's thread, with fields shared between kinds. flag means "notify the
// remote" for kClose, "answer only if accepting" for kPing and "initiator" for kPunch; time is the
// whole connect period for kConnect and the time-out for kTimeout. For a broadcast kSend, target
// is the one address left out.
struct Command
{
    enum Kind
    {
        kConnect,
        kSend,
        kClose,
        kPing,
        kPunch,
        kTimeout,
        kSimulator,
    } kind;
    SystemAddress target;
    bool broadcast = false;
    // A send to each of these instead of the target.
    std::vector<SystemAddress> targets;
    std::vector<unsigned char> bytes;
    PacketReliability reliability = RELIABLE_ORDERED;
    int channel = 0;
    bool flag = false;
    RakNetGUID guid;
    RakNetTime time = 0;
    // Drop, reorder and duplicate shares, in that order.
    double shares[3] = { 0, 0, 0 };
    unsigned seed = 0;
};

// One entry of the table. An outgoing one starts as a placeholder made by Connect with no ENet
// peer; an incoming one is made when ENet reports a connect. Once a peer is attached, peer->data
// points back here, so whoever erases an entry while its host goes on must clear that pointer as
// well.
struct Connection
{
    enum State
    {
        // ENet's own connect is under way.
        kConnecting,
        // The kit's handshake is under way.
        kHandshaking,
        kConnected,
        // Disconnecting: frames that still arrive are dropped, and the entry waits for ENet's
        // disconnect event to remove it. A new connection to the same address may already stand
        // beside it.
        kClosing,
    };

    ENetPeer* peer = nullptr;
    SystemAddress address;
    RakNetGUID guid;
    bool outgoing = false;
    State state = kConnecting;
    // The end of the connect attempts or of the handshake.
    RakNetTime deadline = 0;
    std::string password;
    // Random bytes chosen by the accepting side and copied by the connecting side. Both feed them
    // into the password proof and the key derivation, so each attempt gives different results.
    unsigned char challenge[KitSecurity::kChallengeSize];
    // Whether SendFrame seals and HandleFrame insists on sealed frames. The accepting side sets it
    // before the challenge, the connecting side only after its hello has gone out.
    bool secure = false;
    // Made by the connecting side for this one connection; the accepting side uses the peer's
    // m_Keys instead.
    KitSecurity::KeyPair ephemeral;
    unsigned char sendKey[KitSecurity::kKeySize];
    unsigned char receiveKey[KitSecurity::kKeySize];
    // Numbers the packets sealed with sendKey. It goes up by one per packet and travels in clear
    // ahead of the sealed bytes, since the receiver needs it to open them.
    uint64_t sendCounter = 0;
    // This peer's clock minus the remote's.
    int64_t clockOffset = 0;
    std::deque<int> pings;
    // This peer's own address as the remote saw it, told during the handshake. Behind a NAT it
    // differs from the bound address.
    SystemAddress externalAddress;
    RakNetTime lastPing = 0;
    // Data that overtook the accept, handed on once it arrives.
    std::vector<std::vector<unsigned char> > early;
};

// One hole punch under way. next starts at 0, so the first datagram leaves at the next
// Housekeeping.
struct Punch
{
    SystemAddress address;
    RakNetGUID remote;
    bool initiator = false;
    int attemptsLeft = kPunchAttempts;
    RakNetTime next = 0;
};

// A received datagram kept back by the test option, with its sender, to be fed to ENet later as if
// it had just come in.
struct HeldDatagram
{
    ENetAddress address;
    std::vector<unsigned char> bytes;
};

class RakPeer;
// The peer whose service thread runs this code (ENet's callbacks carry none).
thread_local RakPeer* tServicePeer = nullptr;

// Locks nest one way: code that holds m_StateMutex may take m_IncomingMutex through QueuePacket,
// and m_CommandMutex is let go before another lock is taken. m_StateMutex isn't recursive, so the
// service side must not call public queries such as IsConnected while it holds it.
// enet_host_service has to run without it too, because Intercept may take it from inside that
// call.
class RakPeer : public RakPeerInterface
{
public:
    // The GUID is drawn once per object, so it stays the same across Shutdown and a new Startup.
    RakPeer() { KitSecurity::RandomBytes(&m_Guid.g, sizeof(m_Guid.g)); }
    ~RakPeer() override { Shutdown(0, 0, LOW_PRIORITY); }

    bool Startup(unsigned short maxConnections, int threadSleepTimer, SocketDescriptor* socketDescriptors,
                 unsigned socketDescriptorCount, int) override;
    void Shutdown(unsigned int blockDuration, unsigned char, PacketPriority) override;
    bool Connect(const char* host, unsigned short remotePort, const char* passwordData, int passwordDataLength,
                 unsigned, unsigned sendConnectionAttemptCount, unsigned timeBetweenSendConnectionAttemptsMS,
                 RakNetTime) override;
    void CloseConnection(const SystemAddress target, bool sendDisconnectionNotification, unsigned char,
                         PacketPriority) override;
    // Takes effect at the next hello or ping; connections already accepted stay, even above a
    // lowered limit.
    void SetMaximumIncomingConnections(unsigned short numberAllowed) override { m_MaxIncoming = numberAllowed; }
    unsigned short GetMaximumIncomingConnections() const override { return m_MaxIncoming; }
    bool Send(const char* data, int length, PacketPriority, PacketReliability reliability, char orderingChannel,
              SystemAddress target, bool broadcast) override;
    bool Send(const RakNet::BitStream* bitStream, PacketPriority priority, PacketReliability reliability,
              char orderingChannel, SystemAddress target, bool broadcast) override
    {
        return Send(reinterpret_cast<const char*>(bitStream->GetData()), (int)bitStream->GetNumberOfBytesUsed(),
                    priority, reliability, orderingChannel, target, broadcast);
    }
    int SendToEach(const RakNet::BitStream* bitStream, PacketPriority priority, PacketReliability reliability,
                   char orderingChannel, const SystemAddress* targets, int count) override;
    Packet* Receive() override;
    void DeallocatePacket(Packet* packet) override;
    // Registering a name again replaces its function. The table has no lock, so this, the removal
    // and HandleRPCPacket belong on one thread.
    void RegisterAsRemoteProcedureCall(const char* uniqueID, RPCFunction functionPointer) override
    {
        if (uniqueID != nullptr)
            m_RPCs[uniqueID] = functionPointer;
    }
    void UnregisterAsRemoteProcedureCall(const char* uniqueID) override
    {
        if (uniqueID != nullptr)
            m_RPCs.erase(uniqueID);
    }
    bool RPC(const char* uniqueID, const char* data, unsigned int bitLength, PacketPriority priority,
             PacketReliability reliability, char orderingChannel, SystemAddress target, bool broadcast,
             RakNetTime* includedTimestamp, const RakNet::BitStream* relayHeader) override;
    std::string HandleRPCPacket(const char* data, int length, SystemAddress sender) override;
    void Ping(const char* host, unsigned short remotePort, bool onlyReplyOnAcceptingConnections, unsigned) override;
    void SetOccasionalPing(bool doPing) override { m_OccasionalPing = doPing; }
    int GetAveragePing(const SystemAddress systemAddress) override;
    bool IsActive() const override { return m_Active; }
    bool IsConnected(const SystemAddress systemAddress, bool includeInProgress, bool includeDisconnecting) override;
    unsigned short NumberOfConnections() const override;
    unsigned short GetMaximumNumberOfPeers() const override { return m_MaxPeers; }
    void SetIncomingPassword(const char* passwordData, int passwordDataLength) override
    {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        m_IncomingPassword.assign(passwordData != nullptr && passwordDataLength > 0 ? passwordData : "",
                                  passwordData != nullptr && passwordDataLength > 0 ? (size_t)passwordDataLength : 0);
    }
    // The length is the buffer's size on the way in and the password's full length on the way out.
    // With room for 4 and a password of 6, four bytes are copied and 6 is reported. No terminating
    // zero is added.
    void GetIncomingPassword(char* passwordData, int* passwordDataLength) override
    {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        if (passwordData != nullptr && passwordDataLength != nullptr)
            std::memcpy(passwordData, m_IncomingPassword.data(),
                        std::min((size_t)std::max(*passwordDataLength, 0), m_IncomingPassword.size()));
        if (passwordDataLength != nullptr)
            *passwordDataLength = (int)m_IncomingPassword.size();
    }
    bool InitializeSecurity(const char*, const char*, const char*, const char*) override;
    // Connections copy the setting when they start, so those already open or in handshake keep
    // theirs.
    void DisableSecurity() override
    {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        m_Secure = false;
    }
    SystemAddress GetInternalID(const SystemAddress systemAddress) const override;
    SystemAddress GetExternalID(const SystemAddress target) const override;
    RakNetGUID GetGuidFromSystemAddress(const SystemAddress systemAddress) const override;
    SystemAddress GetSystemAddressFromGuid(const RakNetGUID guid) const override;
    void AttachPlugin(PluginInterface* plugin) override;
    void DetachPlugin(PluginInterface* plugin) override;
    void SetTimeoutTime(RakNetTime timeMS, const SystemAddress target) override;
    void ApplyNetworkSimulator(double dropShare, double reorderShare, double duplicateShare, unsigned seed) override;
    void PunchToward(const SystemAddress& address, const RakNetGUID& remote, bool initiator) override;

    // ---- the service thread
    int Intercept(ENetHost* host);

private:
    // Queues the command and wakes the service thread from its wait on the
    // socket, once until it next takes the queue.
    void Push(Command command)
    {
        {
            std::lock_guard<std::mutex> lock(m_CommandMutex);
            m_Commands.push_back(std::move(command));
        }
        // The exchange lets one tick through until ExecuteCommands clears the flag, so a burst of
        // sends costs one extra datagram, not one each. Before Startup there is no wake socket and
        // the command simply waits in the queue.
        if (m_WakeSocket != ENET_SOCKET_NULL && !m_WakeSent.exchange(true))
        {
            unsigned char tick[sizeof(kRawMagic) + 1];
            std::memcpy(tick, kRawMagic, sizeof(kRawMagic));
            tick[sizeof(kRawMagic)] = kRawTick;
            ENetBuffer buffer;
            buffer.data = tick;
            buffer.dataLength = sizeof(tick);
            enet_socket_send(m_WakeSocket, &m_TickAddress, &buffer, 1);
        }
    }
    void QueuePacket(const SystemAddress& from, const RakNetGUID& guid, const unsigned char* data, size_t size);
    void QueueMessage(const SystemAddress& from, const RakNetGUID& guid, unsigned char id)
    {
        QueuePacket(from, guid, &id, 1);
    }
    void Run();
    void ExecuteCommands();
    void Housekeeping(RakNetTime now);
    void HandleEvent(const ENetEvent& event);
    void HandleFrame(Connection& connection, const unsigned char* data, size_t size, bool sealed);
    void HandleChallenge(Connection& connection, FrameReader& reader);
    void HandleHello(Connection& connection, FrameReader& reader);
    void HandleAccept(Connection& connection, FrameReader& reader);
    void Deliver(Connection& connection, const unsigned char* data, size_t size);
    void Refuse(Connection& connection, unsigned char reason);
    void Abandon(Connection& connection, unsigned char reason);
    void Forget(ENetPeer* peer);
    void SendFrame(Connection& connection, const std::vector<unsigned char>& frame, enet_uint8 channel,
                   enet_uint32 flags);
    void SendUserData(Connection& connection, const Command& command);
    void SendRaw(const ENetAddress& to, RawType type, const std::vector<unsigned char>& body);
    void AddPingSample(Connection& connection, int milliseconds);
    void EndPunch(const Punch& punch, bool succeeded);
    std::vector<unsigned char> ProofMessage(const Connection& connection, const RakNetGUID& client,
                                            const RakNetGUID& server, const unsigned char* clientKey,
                                            const unsigned char* serverKey) const;
    // Both forms need m_StateMutex held by the caller, and the pointer is good only while it stays
    // held: the service thread may erase the entry after that.
    Connection* Find(const SystemAddress& address);
    const Connection* Find(const SystemAddress& address) const;

    // Set on the user's thread while no service thread runs.
    RakNetGUID m_Guid;
    std::atomic<bool> m_Active{ false };
    // Starts at 0, so every hello is refused until the user sets a limit. Atomic because the
    // service thread reads it while the user may change it.
    std::atomic<unsigned short> m_MaxIncoming{ 0 };
    std::atomic<bool> m_OccasionalPing{ false };
    unsigned short m_MaxPeers = 0;
    int m_SleepMilliseconds = 1;
    ENetHost* m_Host = nullptr;
    SystemAddress m_BoundAddress;
    // Where the test option's turns are sent: the bound address, loopback for any.
    ENetAddress m_TickAddress;
    // The user's thread sends its wake-up turns from this socket.
    ENetSocket m_WakeSocket = ENET_SOCKET_NULL;
    std::atomic<bool> m_WakeSent{ false };
    std::thread m_Thread;
    std::atomic<bool> m_Stop{ false };
    // How long Run may spend saying goodbye, in milliseconds. Written and read under
    // m_CommandMutex.
    unsigned int m_StopBlock = 0;

    std::mutex m_CommandMutex;
    std::deque<Command> m_Commands;
    std::mutex m_IncomingMutex;
    // Owns its packets until Receive passes one to the caller or Shutdown frees the rest.
    std::deque<Packet*> m_Incoming;

    // Guards the connection table, the password, the security keys and the time-out.
    mutable std::mutex m_StateMutex;
    // Held by pointer because ENet peers keep raw pointers to the entries, which must not move
    // when the vector grows or closes a gap.
    std::vector<std::unique_ptr<Connection> > m_Connections;
    std::string m_IncomingPassword;
    bool m_Secure = false;
    KitSecurity::KeyPair m_Keys;
    RakNetTime m_Timeout = kDefaultTimeout;

    // The service thread's own.
    std::vector<Punch> m_Punches;
    std::mt19937 m_Random;
    double m_Drop = 0, m_Reorder = 0, m_Duplicate = 0;
    std::deque<HeldDatagram> m_Held;

    // The user's thread's own.
    std::map<std::string, RPCFunction> m_RPCs;
    std::vector<PluginInterface*> m_Plugins;
};

// ENet calls this for each datagram before parsing it. 1 means taken, so ENet skips it; 0 lets
// ENet go on.
int ENET_CALLBACK InterceptCallback(ENetHost* host, ENetEvent*)
{
    return tServicePeer != nullptr ? tServicePeer->Intercept(host) : 0;
}

// ------------------------------------------------------------ the user's side

bool RakPeer::Startup(unsigned short maxConnections, int threadSleepTimer, SocketDescriptor* socketDescriptors,
                      unsigned socketDescriptorCount, int)
{
    // A peer that is already running must be shut down first. With no room for connections there
    // is nothing to start.
    if (m_Active || maxConnections == 0)
        return false;
    InitializeENetOnce();
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = socketDescriptorCount > 0 && socketDescriptors != nullptr ? socketDescriptors[0].port : 0;
    std::string bindTo = socketDescriptorCount > 0 && socketDescriptors != nullptr ? socketDescriptors[0].hostAddress : "";
    // A socket descriptor's own address wins; the process-wide setting fills in only when it is
    // empty. If both are empty the socket listens on all interfaces.
    if (bindTo.empty())
        bindTo = GetNetworkKitBindAddress();
    if (!bindTo.empty() && enet_address_set_host_ip(&address, bindTo.c_str()) != 0)
        return false;
    // For 32 connections ENet gets 36 peers. ENet turns a connect away without a kit reason when
    // no peer is free, so the spare ones let a late client get as far as the hello and be told why
    // it is refused.
    m_Host = enet_host_create(&address, maxConnections + kSparePeers, kChannelCount, 0, 0);
    if (m_Host == nullptr)
        return false;
    m_Host->intercept = &InterceptCallback;
    ENetAddress bound;
    // With port 0 the system picks one, so the real port is asked back; GetInternalID and the
    // ticks need it.
    if (enet_socket_get_address(m_Host->socket, &bound) == 0)
        address.port = bound.port;
    m_BoundAddress = FromENet(address);
    m_TickAddress = address;
    // "Any" is an address to listen on, not one to send to, so ticks go to loopback, which such a
    // socket also hears.
    if (m_TickAddress.host == ENET_HOST_ANY)
        m_TickAddress.host = htonl(INADDR_LOOPBACK);
    m_MaxPeers = maxConnections;
    m_SleepMilliseconds = threadSleepTimer > 0 ? threadSleepTimer : 1;
    m_Stop = false;
    m_WakeSocket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    m_WakeSent = false;
    // Everything Run uses is set before the thread starts; starting it makes those plain fields
    // visible there without a lock.
    m_Active = true;
    m_Thread = std::thread([this] { Run(); });
    return true;
}

void RakPeer::Shutdown(unsigned int blockDuration, unsigned char, PacketPriority)
{
    // Makes a second call, or one on a peer that never started, do nothing. The destructor relies
    // on that.
    if (!m_Thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_CommandMutex);
        m_StopBlock = blockDuration;
    }
    // Run looks at this once per turn, so join may wait out one socket wait and then up to
    // blockDuration for the goodbyes.
    m_Stop = true;
    m_Thread.join();
    m_Active = false;
    if (m_WakeSocket != ENET_SOCKET_NULL)
        enet_socket_destroy(m_WakeSocket);
    m_WakeSocket = ENET_SOCKET_NULL;
    {
        // Commands queued after the last turn are dropped unexecuted: a Send made just before
        // Shutdown may never leave. Clearing also keeps them from running after a later Startup.
        std::lock_guard<std::mutex> lock(m_CommandMutex);
        m_Commands.clear();
    }
    std::deque<Packet*> dropped;
    {
        std::lock_guard<std::mutex> lock(m_IncomingMutex);
        dropped.swap(m_Incoming);
    }
    for (Packet* packet : dropped)
        DeallocatePacket(packet);
    // Run has already destroyed the host, so no ENet peer points at these entries any more.
    std::lock_guard<std::mutex> lock(m_StateMutex);
    m_Connections.clear();
}

bool RakPeer::Connect(const char* host, unsigned short remotePort, const char* passwordData, int passwordDataLength,
                      unsigned, unsigned sendConnectionAttemptCount, unsigned timeBetweenSendConnectionAttemptsMS,
                      RakNetTime)
{
    if (!m_Active || host == nullptr)
        return false;
    // A name that doesn't yield an address, or port 0, ends the call here, before anything enters
    // the table.
    SystemAddress target(host, remotePort);
    if (target.binaryAddress == UNASSIGNED_SYSTEM_ADDRESS.binaryAddress || remotePort == 0)
        return false;
    // Asks for every state, so a connection still closing also blocks a new one to its address
    // until it is gone.
    if (IsConnected(target, true, true))
        return false;
    Command command;
    command.kind = Command::kConnect;
    command.target = target;
    if (passwordData != nullptr && passwordDataLength > 0)
        command.bytes.assign(passwordData, passwordData + passwordDataLength);
    // Attempts times interval gives one overall period: 12 attempts 500 ms apart make 6000 ms.
    // Taking at least 1 of each keeps the period from being zero.
    command.time = (RakNetTime)std::max(1u, sendConnectionAttemptCount) * std::max(1u, timeBetweenSendConnectionAttemptsMS);
    {
        // Counted as in progress at once, so a second call is refused.
        std::lock_guard<std::mutex> lock(m_StateMutex);
        std::unique_ptr<Connection> pending(new Connection());
        pending->address = target;
        pending->outgoing = true;
        pending->state = Connection::kConnecting;
        m_Connections.push_back(std::move(pending));
    }
    Push(std::move(command));
    return true;
}

void RakPeer::CloseConnection(const SystemAddress target, bool sendDisconnectionNotification, unsigned char,
                              PacketPriority)
{
    if (!m_Active)
        return;
    Command command;
    command.kind = Command::kClose;
    command.target = target;
    command.flag = sendDisconnectionNotification;
    Push(std::move(command));
}

bool RakPeer::Send(const char* data, int length, PacketPriority, PacketReliability reliability, char orderingChannel,
                   SystemAddress target, bool broadcast)
{
    if (!m_Active || data == nullptr || length <= 0)
        return false;
    // A true result means the target was connected at this moment and the message was queued, not
    // that it arrived; the service thread looks again when it sends.
    if (!broadcast && !IsConnected(target, false, false))
        return false;
    if (broadcast && NumberOfConnections() == 0)
        return false;
    Command command;
    command.kind = Command::kSend;
    command.target = target;
    command.broadcast = broadcast;
    command.bytes.assign(data, data + length);
    command.reliability = reliability;
    // The cast comes first because char may be signed: -1 becomes 255 and the remainder stays
    // within the streams, where a negative one would pick a wrong ENet channel.
    command.channel = (unsigned char)orderingChannel % kNumberOfOrderedStreams;
    Push(std::move(command));
    return true;
}

int RakPeer::SendToEach(const RakNet::BitStream* bitStream, PacketPriority, PacketReliability reliability,
                        char orderingChannel, const SystemAddress* targets, int count)
{
    const char* data = reinterpret_cast<const char*>(bitStream->GetData());
    const int length = (int)bitStream->GetNumberOfBytesUsed();
    if (!m_Active || data == nullptr || length <= 0 || count <= 0)
        return 0;
    Command command;
    command.kind = Command::kSend;
    {
        // Targets that aren't connected are left out here under one lock, and the payload is
        // queued once for all the others.
        std::lock_guard<std::mutex> lock(m_StateMutex);
        for (int i = 0; i < count; ++i)
        {
            const Connection* connection = Find(targets[i]);
            if (connection != nullptr && connection->state == Connection::kConnected)
                command.targets.push_back(targets[i]);
        }
    }
    const int reached = (int)command.targets.size();
    if (reached == 0)
        return 0;
    command.bytes.assign(data, data + length);
    command.reliability = reliability;
    command.channel = (unsigned char)orderingChannel % kNumberOfOrderedStreams;
    Push(std::move(command));
    return reached;
}

Packet* RakPeer::Receive()
{
    // Plugins get their turn on the user's thread, so their timers advance only as often as
    // Receive is called.
    for (PluginInterface* plugin : m_Plugins)
        plugin->Update();
    for (;;)
    {
        Packet* packet = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_IncomingMutex);
            if (m_Incoming.empty())
                return nullptr;
            packet = m_Incoming.front();
            m_Incoming.pop_front();
        }
        bool taken = false;
        // Plugins see a packet in the order they were attached. The first to claim it ends the
        // round; the packet is freed and the next one tried. The queue's lock is already released,
        // so a plugin may call back into the peer.
        for (PluginInterface* plugin : m_Plugins)
            if (plugin->OnReceive(packet) == RR_STOP_PROCESSING_AND_DEALLOCATE)
            {
                taken = true;
                break;
            }
        if (!taken)
            return packet;
        DeallocatePacket(packet);
    }
}

// Matches the two allocations in QueuePacket, so a packet must come back here and not be freed
// another way. Null is accepted.
void RakPeer::DeallocatePacket(Packet* packet)
{
    if (packet == nullptr)
        return;
    delete[] packet->data;
    delete packet;
}

bool RakPeer::RPC(const char* uniqueID, const char* data, unsigned int bitLength, PacketPriority priority,
                  PacketReliability reliability, char orderingChannel, SystemAddress target, bool broadcast,
                  RakNetTime* includedTimestamp, const RakNet::BitStream* relayHeader)
{
    if (uniqueID == nullptr || (bitLength > 0 && data == nullptr))
        return false;
    RakNet::BitStream out;
    if (relayHeader != nullptr)
    {
        // Wraps the header's bytes without copying them, and reading the wrapper leaves the
        // caller's stream as it was. The wrapper first counts whole bytes, so the write offset
        // cuts it back: a 13-bit header sits in 2 bytes, and only 13 of the 16 bits may go out.
        RakNet::BitStream copy(relayHeader->GetData(), relayHeader->GetNumberOfBytesUsed(), false);
        copy.SetWriteOffset(relayHeader->GetNumberOfBitsUsed());
        out.Write(copy);
    }
    if (includedTimestamp != nullptr)
    {
        out.Write((unsigned char)ID_TIMESTAMP);
        out.Write((uint64_t)*includedTimestamp);
    }
    // From here the layout must match HandleRPCPacket: the ID, the name encoded with a limit of
    // 256, the payload's length in bits, then the bits themselves.
    out.Write((unsigned char)ID_RPC);
    RakNet::StringCompressor::Instance()->EncodeString(uniqueID, 256, &out);
    out.Write((uint32_t)bitLength);
    if (bitLength > 0)
        out.WriteBits(reinterpret_cast<const unsigned char*>(data), bitLength, false);
    return Send(&out, priority, reliability, orderingChannel, target, broadcast);
}

std::string RakPeer::HandleRPCPacket(const char* data, int length, SystemAddress sender)
{
    if (data == nullptr || length <= 0)
        return "RPC packet is empty";
    RakNet::BitStream in(reinterpret_cast<unsigned char*>(const_cast<char*>(data)), (unsigned)length, false);
    unsigned char id = 0;
    in.Read(id);
    uint64_t timestamp = 0;
    // The optional prefix comes before the ID, so the ID is read again after it. Without a prefix
    // the function gets remoteTimestamp 0.
    if (id == ID_TIMESTAMP)
    {
        if (!in.Read(timestamp) || !in.Read(id))
            return "RPC packet is cut short in its timestamp";
    }
    if (id != ID_RPC)
        return "Packet is not an RPC";
    char name[256];
    if (!RakNet::StringCompressor::Instance()->DecodeString(name, sizeof(name), &in))
        return "RPC packet has no readable function name";
    uint32_t bits = 0;
    // Checked before the payload buffer is sized, so a length larger than the packet can't ask for
    // a huge allocation or read past the end.
    if (!in.Read(bits) || bits > in.GetNumberOfUnreadBits())
        return std::string("RPC packet for ") + name + " is cut short";
    std::map<std::string, RPCFunction>::const_iterator found = m_RPCs.find(name);
    if (found == m_RPCs.end() || found->second == nullptr)
        return std::string("RPC function ") + name + " is not registered";
    // Rounds up to whole bytes: 13 bits need 2. The bits are read without right alignment, just as
    // RPC wrote them.
    std::vector<unsigned char> payload((bits + 7) / 8);
    if (bits > 0)
        in.ReadBits(payload.data(), bits, false);
    // The input and the name point into local storage, so the called function must copy whatever
    // it wants to keep.
    RPCParameters parameters;
    parameters.input = payload.empty() ? nullptr : payload.data();
    parameters.numberOfBitsOfData = bits;
    parameters.sender = sender;
    parameters.recipient = this;
    parameters.remoteTimestamp = timestamp;
    parameters.functionName = name;
    // Runs on the caller's thread with none of the peer's locks held, so the function may use the
    // peer freely. An empty string returned below means success.
    found->second(&parameters);
    return std::string();
}

void RakPeer::Ping(const char* host, unsigned short remotePort, bool onlyReplyOnAcceptingConnections, unsigned)
{
    if (!m_Active || host == nullptr)
        return;
    SystemAddress target(host, remotePort);
    if (target.binaryAddress == UNASSIGNED_SYSTEM_ADDRESS.binaryAddress)
        return;
    Command command;
    command.kind = Command::kPing;
    command.target = target;
    command.flag = onlyReplyOnAcceptingConnections;
    Push(std::move(command));
}

// The mean of the last samples, in whole milliseconds: 40, 50 and 46 give 136 / 3 = 45. With no
// connection or no sample yet the answer is -1.
int RakPeer::GetAveragePing(const SystemAddress systemAddress)
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    const Connection* connection = Find(systemAddress);
    if (connection == nullptr || connection->pings.empty())
        return -1;
    long total = 0;
    for (int ping : connection->pings)
        total += ping;
    return (int)(total / (long)connection->pings.size());
}

// An established connection counts in any case; the flags add those still being set up and those
// on their way out.
bool RakPeer::IsConnected(const SystemAddress systemAddress, bool includeInProgress, bool includeDisconnecting)
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    const Connection* connection = Find(systemAddress);
    if (connection == nullptr)
        return false;
    switch (connection->state)
    {
    case Connection::kConnected:
        return true;
    case Connection::kClosing:
        return includeDisconnecting;
    default:
        return includeInProgress;
    }
}

unsigned short RakPeer::NumberOfConnections() const
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    unsigned short count = 0;
    for (const auto& entry : m_Connections)
        if (entry->state == Connection::kConnected)
            ++count;
    return count;
}

// The four key arguments are ignored: a fresh pair is made on each call. Connections that start
// later use it, and as a client this peer then turns down servers that don't offer sealing.
bool RakPeer::InitializeSecurity(const char*, const char*, const char*, const char*)
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    if (!KitSecurity::GenerateKeyPair(&m_Keys))
        return false;
    m_Secure = true;
    return true;
}

SystemAddress RakPeer::GetInternalID(const SystemAddress) const
{
    return m_Active ? m_BoundAddress : UNASSIGNED_SYSTEM_ADDRESS;
}

// An unassigned target means any connection and takes the first established one in the table.
SystemAddress RakPeer::GetExternalID(const SystemAddress target) const
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    for (const auto& entry : m_Connections)
    {
        const Connection& connection = *entry;
        if (connection.state != Connection::kConnected)
            continue;
        if (target == UNASSIGNED_SYSTEM_ADDRESS || connection.address == target)
            return connection.externalAddress;
    }
    return UNASSIGNED_SYSTEM_ADDRESS;
}

// The unassigned address stands for this peer itself. A connection still in handshake gives the
// unassigned GUID, since the remote hasn't been accepted yet.
RakNetGUID RakPeer::GetGuidFromSystemAddress(const SystemAddress systemAddress) const
{
    if (systemAddress == UNASSIGNED_SYSTEM_ADDRESS)
        return m_Guid;
    std::lock_guard<std::mutex> lock(m_StateMutex);
    const Connection* connection = Find(systemAddress);
    return connection != nullptr && connection->state == Connection::kConnected ? connection->guid
                                                                                : UNASSIGNED_RAKNET_GUID;
}

SystemAddress RakPeer::GetSystemAddressFromGuid(const RakNetGUID guid) const
{
    if (guid == m_Guid)
        return GetInternalID(UNASSIGNED_SYSTEM_ADDRESS);
    std::lock_guard<std::mutex> lock(m_StateMutex);
    for (const auto& entry : m_Connections)
        if (entry->state == Connection::kConnected && entry->guid == guid)
            return entry->address;
    return UNASSIGNED_SYSTEM_ADDRESS;
}

// A plugin already attached is ignored, so it never gets two turns per packet. It is in the list
// before OnAttach runs.
void RakPeer::AttachPlugin(PluginInterface* plugin)
{
    if (plugin == nullptr || std::find(m_Plugins.begin(), m_Plugins.end(), plugin) != m_Plugins.end())
        return;
    m_Plugins.push_back(plugin);
    plugin->OnAttach(this);
}

void RakPeer::DetachPlugin(PluginInterface* plugin)
{
    std::vector<PluginInterface*>::iterator found = std::find(m_Plugins.begin(), m_Plugins.end(), plugin);
    if (found == m_Plugins.end())
        return;
    m_Plugins.erase(found);
    plugin->OnDetach(this);
}

// With the unassigned address the value also becomes the default for connections yet to be made,
// and may be set before Startup. With a real target only that open connection changes.
void RakPeer::SetTimeoutTime(RakNetTime timeMS, const SystemAddress target)
{
    if (target == UNASSIGNED_SYSTEM_ADDRESS)
    {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        m_Timeout = timeMS;
    }
    if (!m_Active)
        return;
    Command command;
    command.kind = Command::kTimeout;
    command.target = target;
    command.time = timeMS;
    Push(std::move(command));
}

// Not tied to a running peer: a command queued before Startup runs in the service thread's first
// turn, so the handshake can be tested under loss as well.
void RakPeer::ApplyNetworkSimulator(double dropShare, double reorderShare, double duplicateShare, unsigned seed)
{
    Command command;
    command.kind = Command::kSimulator;
    command.shares[0] = dropShare;
    command.shares[1] = reorderShare;
    command.shares[2] = duplicateShare;
    command.seed = seed;
    Push(std::move(command));
}

// The outcome arrives as an ID_NAT_PUNCH_ATTEMPT_ENDED packet, and the initiator flag comes back
// in it unchanged.
void RakPeer::PunchToward(const SystemAddress& address, const RakNetGUID& remote, bool initiator)
{
    if (!m_Active)
        return;
    Command command;
    command.kind = Command::kPunch;
    command.target = address;
    command.guid = remote;
    command.flag = initiator;
    Push(std::move(command));
}

// A closing connection only when no other one has the address.
Connection* RakPeer::Find(const SystemAddress& address)
{
    Connection* closing = nullptr;
    for (auto& entry : m_Connections)
        if (entry->address == address)
        {
            // Lets a fresh connection win over an old one to the same address that is still saying
            // goodbye.
            if (entry->state != Connection::kClosing)
                return entry.get();
            closing = entry.get();
        }
    return closing;
}

const Connection* RakPeer::Find(const SystemAddress& address) const
{
    return const_cast<RakPeer*>(this)->Find(address);
}

// ------------------------------------------------------------ the service thread

void RakPeer::QueuePacket(const SystemAddress& from, const RakNetGUID& guid, const unsigned char* data, size_t size)
{
    Packet* packet = new Packet();
    packet->systemAddress = from;
    packet->guid = guid;
    packet->length = (unsigned)size;
    packet->bitSize = (unsigned)size * 8u;
    // Always at least one byte, so data is never a null or empty array even for an empty message.
    packet->data = new unsigned char[size > 0 ? size : 1];
    if (size > 0)
        std::memcpy(packet->data, data, size);
    std::lock_guard<std::mutex> lock(m_IncomingMutex);
    m_Incoming.push_back(packet);
}

void RakPeer::Run()
{
    // ENet's callback gets no pointer of ours, so it finds the peer through this; it has to be set
    // before the first enet_host_service.
    tServicePeer = this;
    while (!m_Stop)
    {
        ExecuteCommands();
        // One turn per held datagram of the test option.
        for (size_t i = 0; i < std::min<size_t>(m_Held.size(), 8); ++i)
            SendRaw(m_TickAddress, kRawTick, std::vector<unsigned char>());
        ENetEvent event;
        // While datagrams are held, the wait is zero so that the ticks just sent are picked up
        // quickly. Otherwise the thread sleeps on the socket for at most the sleep time.
        // enet_host_check_events then drains what has already been read, without touching the
        // socket.
        int result = enet_host_service(m_Host, &event, m_Held.empty() ? (enet_uint32)m_SleepMilliseconds : 0);
        while (result > 0)
        {
            HandleEvent(event);
            result = enet_host_check_events(m_Host, &event);
        }
        Housekeeping(RakNet::GetTime());
    }

    // Every connection is told, then the notices get the block's time to leave.
    unsigned int block;
    {
        std::lock_guard<std::mutex> lock(m_CommandMutex);
        block = m_StopBlock;
    }
    {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        for (auto& entry : m_Connections)
        {
            Connection& connection = *entry;
            if (connection.peer == nullptr || connection.state == Connection::kClosing)
                continue;
            // Without block time the notice is one unacknowledged datagram sent at once. With it,
            // messages already queued go out first and the notice follows them.
            if (block == 0)
                enet_peer_disconnect_now(connection.peer, ID_DISCONNECTION_NOTIFICATION);
            else
                enet_peer_disconnect_later(connection.peer, ID_DISCONNECTION_NOTIFICATION);
            connection.state = Connection::kClosing;
        }
    }
    const RakNetTime until = RakNet::GetTime() + block;
    // Ends early once every ENet peer is free. Events go unhandled here; a received packet still
    // belongs to the caller and is destroyed.
    while (block > 0 && RakNet::GetTime() < until)
    {
        bool anyLeft = false;
        for (size_t i = 0; i < m_Host->peerCount; ++i)
            if (m_Host->peers[i].state != ENET_PEER_STATE_DISCONNECTED)
                anyLeft = true;
        if (!anyLeft)
            break;
        ENetEvent event;
        if (enet_host_service(m_Host, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
    }
    enet_host_flush(m_Host);
    enet_host_destroy(m_Host);
    m_Host = nullptr;
    m_Punches.clear();
    m_Held.clear();
    tServicePeer = nullptr;
}

void RakPeer::ExecuteCommands()
{
    std::deque<Command> commands;
    {
        std::lock_guard<std::mutex> lock(m_CommandMutex);
        commands.swap(m_Commands);
        // Cleared under the same lock as the swap: a command pushed after it finds the flag down
        // and sends its own tick, so none is left waiting without one. A command pushed earlier
        // may cause one tick too many, which does no harm.
        m_WakeSent = false;
    }
    for (Command& command : commands)
    {
        // Taken anew for each command, so the user's thread can get in between two of them.
        std::lock_guard<std::mutex> lock(m_StateMutex);
        switch (command.kind)
        {
        case Command::kConnect:
        {
            // The placeholder made by Connect takes the ENet peer.
            std::vector<std::unique_ptr<Connection> >::iterator found = m_Connections.begin();
            // Address alone isn't enough: an entry that has a peer already, or an incoming one
            // from the same address, must not be taken over. If the user closed the placeholder
            // meanwhile, none matches and no connect is made.
            while (found != m_Connections.end() &&
                   ((*found)->address != command.target || (*found)->peer != nullptr || !(*found)->outgoing))
                ++found;
            if (found == m_Connections.end())
                break;
            Connection& connection = **found;
            ENetAddress address = ToENet(command.target);
            ENetPeer* peer = enet_host_connect(m_Host, &address, kChannelCount, 0);
            if (peer == nullptr)
            {
                QueueMessage(command.target, UNASSIGNED_RAKNET_GUID, ID_CONNECTION_ATTEMPT_FAILED);
                m_Connections.erase(found);
                break;
            }
            // Minimum and maximum are equal, so ENet gives up after exactly this period, however
            // many resends it has made; the 0 keeps its default resend limit.
            enet_peer_timeout(peer, 0, (enet_uint32)command.time, (enet_uint32)command.time);
            connection.peer = peer;
            connection.password.assign(command.bytes.begin(), command.bytes.end());
            // Covers ENet's connect and the kit's handshake together; passing from one to the
            // other doesn't extend it.
            connection.deadline = RakNet::GetTime() + command.time;
            peer->data = &connection;
            break;
        }
        case Command::kSend:
            for (auto& entry : m_Connections)
            {
                Connection& connection = *entry;
                if (connection.state != Connection::kConnected)
                    continue;
                // A list takes precedence over target and broadcast. The walk is over connections,
                // so an address listed twice still gets one copy.
                if (!command.targets.empty())
                {
                    if (std::find(command.targets.begin(), command.targets.end(), connection.address) !=
                        command.targets.end())
                        SendUserData(connection, command);
                    continue;
                }
                const bool match = connection.address == command.target;
                // For a broadcast the target is the one to skip, which is how a message is relayed
                // to everyone but its sender. With the unassigned address nobody is skipped.
                if (command.broadcast ? match : !match)
                    continue;
                SendUserData(connection, command);
            }
            break;
        case Command::kClose:
            for (auto it = m_Connections.begin(); it != m_Connections.end(); ++it)
            {
                Connection& connection = **it;
                if (connection.address != command.target || connection.state == Connection::kClosing)
                    continue;
                if (connection.peer == nullptr)
                {
                    m_Connections.erase(it);
                    break;
                }
                // A polite close sends what is queued, then the notice, and leaves the entry to
                // the disconnect event. In the other branch ENet drops the peer silently, so the
                // remote notices only by its time-out, and as no event will follow the entry is
                // erased here.
                if (command.flag && connection.state == Connection::kConnected)
                {
                    enet_peer_disconnect_later(connection.peer, ID_DISCONNECTION_NOTIFICATION);
                    connection.state = Connection::kClosing;
                }
                else
                {
                    connection.peer->data = nullptr;
                    enet_peer_reset(connection.peer);
                    m_Connections.erase(it);
                }
                break;
            }
            break;
        case Command::kPing:
        {
            // The time comes back in the pong and is handed to the user, who can work out the
            // round trip without anything being stored here.
            std::vector<unsigned char> body(9);
            PutUint64(body.data(), RakNet::GetTime());
            body[8] = command.flag ? 1 : 0;
            SendRaw(ToENet(command.target), kRawPing, body);
            break;
        }
        case Command::kPunch:
        {
            Punch punch;
            punch.address = command.target;
            punch.remote = command.guid;
            punch.initiator = command.flag;
            m_Punches.push_back(punch);
            break;
        }
        case Command::kTimeout:
            for (auto& entry : m_Connections)
            {
                Connection& connection = *entry;
                // Connections in handshake are passed over: they run on their connect period and
                // take up m_Timeout once established.
                if (connection.peer != nullptr && connection.state == Connection::kConnected &&
                    (command.target == UNASSIGNED_SYSTEM_ADDRESS || connection.address == command.target))
                    enet_peer_timeout(connection.peer, 0, (enet_uint32)command.time, (enet_uint32)command.time);
            }
            break;
        case Command::kSimulator:
            m_Drop = command.shares[0];
            m_Reorder = command.shares[1];
            m_Duplicate = command.shares[2];
            // The same seed and the same traffic give the same losses, so a test run can be
            // repeated.
            m_Random.seed(command.seed);
            break;
        }
    }
}

void RakPeer::Housekeeping(RakNetTime now)
{
    {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        for (auto it = m_Connections.begin(); it != m_Connections.end();)
        {
            Connection& connection = **it;
            const bool pending = connection.state == Connection::kConnecting || connection.state == Connection::kHandshaking;
            // Catches what ENet's time-out doesn't: a remote that keeps the ENet connection alive
            // but never finishes the handshake. Placeholders without a peer have no deadline yet
            // and are skipped.
            if (pending && connection.peer != nullptr && now > connection.deadline)
            {
                if (connection.outgoing)
                    QueueMessage(connection.address, UNASSIGNED_RAKNET_GUID, ID_CONNECTION_ATTEMPT_FAILED);
                // ENet reuses its peers and a reset leaves data alone. A pointer left here would
                // make HandleEvent take the next incoming connect on this peer for one of our own.
                connection.peer->data = nullptr;
                enet_peer_reset(connection.peer);
                it = m_Connections.erase(it);
                continue;
            }
            // lastPing is set when the connection is established, so the first ping leaves 2000 ms
            // later. It is sent unreliably: a resent ping would measure the resend, and a lost one
            // just yields no sample.
            if (m_OccasionalPing && connection.state == Connection::kConnected &&
                now - connection.lastPing >= kOccasionalPingInterval)
            {
                connection.lastPing = now;
                std::vector<unsigned char> frame(1 + 8);
                frame[0] = kFramePing;
                PutUint64(&frame[1], now);
                SendFrame(connection, frame, kControlChannel, ENET_PACKET_FLAG_UNSEQUENCED);
            }
            ++it;
        }
    }
    for (size_t i = 0; i < m_Punches.size();)
    {
        Punch& punch = m_Punches[i];
        if (now < punch.next)
        {
            ++i;
            continue;
        }
        // Ten datagrams go out 200 ms apart, at 0, 200 and so on up to 1800 ms. The turn at 2000
        // ms finds the count at 0 and reports failure.
        if (punch.attemptsLeft-- <= 0)
        {
            // Copied first, because the reference points into the vector the next line erases
            // from. The index stays where it is, as the following punch moves into this place.
            const Punch ended = punch;
            m_Punches.erase(m_Punches.begin() + (long)i);
            EndPunch(ended, false);
            continue;
        }
        punch.next = now + kPunchInterval;
        std::vector<unsigned char> body(8);
        PutUint64(body.data(), m_Guid.g);
        SendRaw(ToENet(punch.address), kRawPunch, body);
        ++i;
    }
}

// The report is the ID, the success flag, the initiator flag and the remote's GUID. The packet's
// own address is the one to connect to, which after a success is where the remote's datagram
// really came from.
void RakPeer::EndPunch(const Punch& punch, bool succeeded)
{
    unsigned char body[1 + 1 + 1 + 8];
    body[0] = ID_NAT_PUNCH_ATTEMPT_ENDED;
    body[1] = succeeded ? 1 : 0;
    body[2] = punch.initiator ? 1 : 0;
    PutUint64(body + 3, punch.remote.g);
    QueuePacket(punch.address, punch.remote, body, sizeof(body));
}

// Goes straight out on the host's socket, so there is no resend, order or sealing, and the
// receiver needs no connection. Sharing ENet's socket matters for punching: the NAT mapping it
// opens is the one ENet will use.
void RakPeer::SendRaw(const ENetAddress& to, RawType type, const std::vector<unsigned char>& body)
{
    std::vector<unsigned char> datagram(kRawMagic, kRawMagic + sizeof(kRawMagic));
    datagram.push_back(type);
    datagram.insert(datagram.end(), body.begin(), body.end());
    ENetBuffer buffer;
    buffer.data = datagram.data();
    buffer.dataLength = datagram.size();
    enet_socket_send(m_Host->socket, &to, &buffer, 1);
}

void RakPeer::SendFrame(Connection& connection, const std::vector<unsigned char>& frame, enet_uint8 channel,
                        enet_uint32 flags)
{
    if (connection.peer == nullptr)
        return;
    ENetPacket* packet;
    // Challenge and hello must go plain because the remote has no keys yet. The accepting side is
    // already marked secure when it sends its challenge, so the flag alone wouldn't do. The frame
    // must not be empty.
    if (connection.secure && frame[0] != kFrameChallenge && frame[0] != kFrameHello)
    {
        std::vector<unsigned char> sealed(1 + 8 + frame.size() + KitSecurity::kTagSize);
        sealed[0] = kFrameSealed;
        // Used up even if sealing fails, so no number ever serves twice under one key. The result
        // is the type byte, eight bytes of counter, then the sealed frame and its tag, starting at
        // index 9.
        const uint64_t counter = connection.sendCounter++;
        PutUint64(&sealed[1], counter);
        if (!KitSecurity::Seal(connection.sendKey, counter, frame.data(), frame.size(), &sealed[9]))
            return;
        packet = enet_packet_create(sealed.data(), sealed.size(), flags);
    }
    else
        packet = enet_packet_create(frame.data(), frame.size(), flags);
    // ENet takes over the packet only when the send succeeds; otherwise it has to be destroyed
    // here.
    if (packet != nullptr && enet_peer_send(connection.peer, channel, packet) != 0)
        enet_packet_destroy(packet);
}

void RakPeer::SendUserData(Connection& connection, const Command& command)
{
    std::vector<unsigned char> frame(command.bytes.size() + 1);
    frame[0] = kFrameData;
    std::copy(command.bytes.begin(), command.bytes.end(), frame.begin() + 1);
    // Unsequenced packets may arrive in any order. Flag 0 is ENet's unreliable but sequenced
    // delivery, where late packets are discarded. RELIABLE messages share one channel and so wait
    // for each other, but not for the ordered streams. RELIABLE_SEQUENCED is sent as ordered, so
    // older messages are delivered and not skipped.
    switch (command.reliability)
    {
    case UNRELIABLE:
        SendFrame(connection, frame, kControlChannel, ENET_PACKET_FLAG_UNSEQUENCED);
        break;
    case UNRELIABLE_SEQUENCED:
        SendFrame(connection, frame, (enet_uint8)(kFirstSequencedChannel + command.channel), 0);
        break;
    case RELIABLE:
        SendFrame(connection, frame, kReliableChannel, ENET_PACKET_FLAG_RELIABLE);
        break;
    case RELIABLE_ORDERED:
    case RELIABLE_SEQUENCED:
        SendFrame(connection, frame, (enet_uint8)(kFirstOrderedChannel + command.channel), ENET_PACKET_FLAG_RELIABLE);
        break;
    }
}

// Undoes the link on both sides: the pointer in ENet's peer and the table entry. References to
// that connection are dead afterwards.
void RakPeer::Forget(ENetPeer* peer)
{
    peer->data = nullptr;
    for (auto it = m_Connections.begin(); it != m_Connections.end(); ++it)
        if ((*it)->peer == peer)
        {
            m_Connections.erase(it);
            return;
        }
}

// This side gives up: the remote is told at once and the connection is gone.
void RakPeer::Abandon(Connection& connection, unsigned char reason)
{
    // Kept aside, as Forget destroys the connection. An immediate disconnect raises no event on
    // this side, so the entry must be removed by hand, and callers must queue their message first
    // and return at once.
    ENetPeer* peer = connection.peer;
    enet_peer_disconnect_now(peer, reason);
    Forget(peer);
}

// The remote is refused: told, and forgotten once its side has heard.
void RakPeer::Refuse(Connection& connection, unsigned char reason)
{
    // Unlike Abandon this waits for the remote's answer, so the reason has a good chance to
    // arrive. The entry stays as closing until the disconnect event, which then reports nothing to
    // the user.
    enet_peer_disconnect(connection.peer, reason);
    connection.state = Connection::kClosing;
}

void RakPeer::HandleEvent(const ENetEvent& event)
{
    // Held for the whole event, so the handlers below and the helpers they call must not lock it
    // again.
    std::lock_guard<std::mutex> lock(m_StateMutex);
    ENetPeer* peer = event.peer;
    switch (event.type)
    {
    case ENET_EVENT_TYPE_CONNECT:
    {
        Connection* connection = static_cast<Connection*>(peer->data);
        const RakNetTime now = RakNet::GetTime();
        // Only connects made by this peer have data set beforehand; an empty pointer means a
        // remote has connected.
        if (connection != nullptr)
        {
            // Ours: the remote's challenge comes next.
            connection->state = Connection::kHandshaking;
            break;
        }
        std::unique_ptr<Connection> incoming(new Connection());
        incoming->peer = peer;
        incoming->address = FromENet(peer->address);
        incoming->state = Connection::kHandshaking;
        incoming->deadline = now + kDefaultTimeout;
        KitSecurity::RandomBytes(incoming->challenge, sizeof(incoming->challenge));
        // A copy, so changing the setting during a handshake can't make the two sides disagree on
        // whether frames are sealed.
        incoming->secure = m_Secure;
        peer->data = incoming.get();
        FrameWriter challenge;
        challenge.Byte(kFrameChallenge);
        challenge.Byte(kHandshakeVersion);
        challenge.U64(m_Guid.g);
        challenge.Bytes(incoming->challenge, sizeof(incoming->challenge));
        challenge.U64(now);
        challenge.Address(incoming->address);
        challenge.Byte(incoming->secure ? 1 : 0);
        if (incoming->secure)
            challenge.Bytes(m_Keys.publicKey, sizeof(m_Keys.publicKey));
        // Taken before the move, which leaves the unique_ptr empty; the object itself doesn't
        // move.
        Connection& stored = *incoming;
        m_Connections.push_back(std::move(incoming));
        SendFrame(stored, challenge.bytes, kControlChannel, ENET_PACKET_FLAG_RELIABLE);
        break;
    }
    case ENET_EVENT_TYPE_RECEIVE:
    {
        Connection* connection = static_cast<Connection*>(peer->data);
        if (connection != nullptr && event.packet->dataLength > 0 && connection->state != Connection::kClosing)
            HandleFrame(*connection, event.packet->data, event.packet->dataLength, false);
        // A received packet belongs to the caller whatever became of its frame. The connection may
        // have been abandoned by now, so nothing here may use it again.
        enet_packet_destroy(event.packet);
        break;
    }
    case ENET_EVENT_TYPE_DISCONNECT:
    {
        Connection* connection = static_cast<Connection*>(peer->data);
        if (connection == nullptr)
            break;
        if (connection->state == Connection::kConnected)
        {
            // Only the kit's own notice counts as a deliberate goodbye; any other value, such as
            // the 0 of an ENet time-out, is reported as a lost connection.
            QueueMessage(connection->address, connection->guid,
                         event.data == ID_DISCONNECTION_NOTIFICATION ? ID_DISCONNECTION_NOTIFICATION
                                                                     : ID_CONNECTION_LOST);
        }
        else if (connection->outgoing && connection->state != Connection::kClosing)
        {
            // Refuse sends its message ID as ENet's disconnect data, and here it becomes the
            // user's message. Values not in the list turn into the general failure. Incoming
            // connections that end before they are accepted are forgotten without a message.
            const enet_uint32 reason = event.data;
            const bool refused = reason == ID_ALREADY_CONNECTED || reason == ID_NO_FREE_INCOMING_CONNECTIONS ||
                                 reason == ID_INVALID_PASSWORD || reason == ID_RSA_PUBLIC_KEY_MISMATCH ||
                                 reason == ID_CONNECTION_BANNED;
            QueueMessage(connection->address, UNASSIGNED_RAKNET_GUID,
                         refused ? (unsigned char)reason : (unsigned char)ID_CONNECTION_ATTEMPT_FAILED);
        }
        Forget(peer);
        break;
    }
    default:
        break;
    }
}

void RakPeer::HandleFrame(Connection& connection, const unsigned char* data, size_t size, bool sealed)
{
    const unsigned char type = data[0];
    if (type == kFrameSealed)
    {
        // A sealed frame inside another, one on a plain connection, or one too short to hold a
        // byte of content is reported to the user, and the connection stays open. The last + 1
        // guarantees the inner frame has a type byte for the recursive call to read.
        if (sealed || !connection.secure || size < 1 + 8 + KitSecurity::kTagSize + 1)
        {
            QueueMessage(connection.address, connection.guid, ID_MODIFIED_PACKET);
            return;
        }
        const uint64_t counter = GetUint64(data + 1);
        std::vector<unsigned char> inner(size - 9 - KitSecurity::kTagSize);
        if (!KitSecurity::Open(connection.receiveKey, counter, data + 9, size - 9, inner.data()))
        {
            QueueMessage(connection.address, connection.guid, ID_MODIFIED_PACKET);
            return;
        }
        // The inner frame goes through the same switch, marked as unsealed already so that the
        // check below lets it pass.
        HandleFrame(connection, inner.data(), inner.size(), true);
        return;
    }
    FrameReader reader(data + 1, size - 1);
    // After the plain handshake a secured connection takes sealed frames only.
    if (connection.secure && !sealed && type != kFrameChallenge && type != kFrameHello)
    {
        QueueMessage(connection.address, connection.guid, ID_MODIFIED_PACKET);
        return;
    }
    switch (type)
    {
    case kFrameChallenge:
        if (connection.outgoing && connection.state == Connection::kHandshaking)
            HandleChallenge(connection, reader);
        break;
    case kFrameHello:
        if (!connection.outgoing && connection.state == Connection::kHandshaking)
            HandleHello(connection, reader);
        break;
    case kFrameAccept:
        if (connection.outgoing && connection.state == Connection::kHandshaking)
            HandleAccept(connection, reader);
        break;
    case kFramePing:
        if (connection.state == Connection::kConnected)
        {
            const uint64_t sent = reader.U64();
            if (!reader.ok)
                break;
            FrameWriter pong;
            pong.Byte(kFramePong);
            pong.U64(sent);
            pong.U64(RakNet::GetTime());
            SendFrame(connection, pong.bytes, kControlChannel, ENET_PACKET_FLAG_UNSEQUENCED);
        }
        break;
    case kFramePong:
    {
        const uint64_t sent = reader.U64();
        const uint64_t remote = reader.U64();
        const RakNetTime now = RakNet::GetTime();
        // A time later than now can't be an echo of our own clock and would make the subtraction
        // wrap round, so it is ignored.
        if (reader.ok && sent <= now && connection.state == Connection::kConnected)
        {
            const int roundTrip = (int)(now - sent);
            AddPingSample(connection, roundTrip);
            // Assumes both directions take equally long, so the remote read its clock halfway.
            // Sent at 10000, back at 10040 with a remote time of 3020: the round trip is 40, the
            // midpoint 10020 and the offset 7000.
            connection.clockOffset = (int64_t)(now - (RakNetTime)roundTrip / 2) - (int64_t)remote;
        }
        break;
    }
    case kFrameData:
        if (connection.state == Connection::kConnected)
            Deliver(connection, data + 1, size - 1);
        else if (connection.outgoing && connection.state == Connection::kHandshaking)
            connection.early.emplace_back(data, data + size);
        break;
    default:
        break;
    }
}

// Builds the bytes the password proof is computed over. Both ends must produce them identically,
// so order and sizes are part of the protocol. Including both GUIDs and, when sealing, both public
// keys ties a proof to this one exchange. Keys are left out, not zeroed, on a plain connection.
std::vector<unsigned char> RakPeer::ProofMessage(const Connection& connection, const RakNetGUID& client,
                                                 const RakNetGUID& server, const unsigned char* clientKey,
                                                 const unsigned char* serverKey) const
{
    FrameWriter message;
    message.Bytes("zkit-password", 13);
    message.Bytes(connection.challenge, sizeof(connection.challenge));
    message.U64(client.g);
    message.U64(server.g);
    if (clientKey != nullptr)
        message.Bytes(clientKey, KitSecurity::kPublicKeySize);
    if (serverKey != nullptr)
        message.Bytes(serverKey, KitSecurity::kPublicKeySize);
    return message.bytes;
}

void RakPeer::HandleChallenge(Connection& connection, FrameReader& reader)
{
    const unsigned char version = reader.Byte();
    connection.guid.g = reader.U64();
    reader.Take(connection.challenge, sizeof(connection.challenge));
    const uint64_t serverTime = reader.U64();
    connection.externalAddress = reader.Address();
    const bool secure = reader.Byte() != 0;
    unsigned char serverKey[KitSecurity::kPublicKeySize];
    if (secure)
        reader.Take(serverKey, sizeof(serverKey));
    // Everything is read before anything is judged, so one test covers a frame cut short anywhere.
    // The user's message comes before Abandon, which destroys the connection whose address it
    // uses.
    if (!reader.ok || version != kHandshakeVersion)
    {
        QueueMessage(connection.address, UNASSIGNED_RAKNET_GUID, ID_CONNECTION_ATTEMPT_FAILED);
        Abandon(connection, ID_CONNECTION_ATTEMPT_FAILED);
        return;
    }
    // A peer that secures its own connections refuses a plain server.
    if (m_Secure && !secure)
    {
        QueueMessage(connection.address, UNASSIGNED_RAKNET_GUID, ID_RSA_PUBLIC_KEY_MISMATCH);
        Abandon(connection, ID_RSA_PUBLIC_KEY_MISMATCH);
        return;
    }
    FrameWriter hello;
    hello.Byte(kFrameHello);
    hello.U64(m_Guid.g);
    hello.U64(RakNet::GetTime());
    hello.U64(serverTime);
    hello.Address(connection.address);
    hello.Byte(secure ? 1 : 0);
    if (secure)
    {
        // The flag passed as true here is false in HandleHello. It tells the two roles apart,
        // since what one side seals with its send key the other must open with its receive key.
        if (!KitSecurity::GenerateKeyPair(&connection.ephemeral) ||
            !KitSecurity::DeriveSessionKeys(connection.ephemeral, serverKey, connection.challenge,
                                            sizeof(connection.challenge), true, connection.sendKey,
                                            connection.receiveKey))
        {
            QueueMessage(connection.address, UNASSIGNED_RAKNET_GUID, ID_CONNECTION_ATTEMPT_FAILED);
            Abandon(connection, ID_CONNECTION_ATTEMPT_FAILED);
            return;
        }
        hello.Bytes(connection.ephemeral.publicKey, sizeof(connection.ephemeral.publicKey));
    }
    // Computed even when the password is empty: the other side always expects a proof and compares
    // it with that of its own, perhaps empty, password.
    const std::vector<unsigned char> message = ProofMessage(connection, m_Guid, connection.guid,
                                                            secure ? connection.ephemeral.publicKey : nullptr,
                                                            secure ? serverKey : nullptr);
    unsigned char proof[KitSecurity::kProofSize];
    KitSecurity::PasswordProof(connection.password.data(), connection.password.size(), message.data(), message.size(),
                               proof);
    hello.Bytes(proof, sizeof(proof));
    // The hello goes out plain; everything after it is sealed.
    SendFrame(connection, hello.bytes, kControlChannel, ENET_PACKET_FLAG_RELIABLE);
    connection.secure = secure;
}

void RakPeer::HandleHello(Connection& connection, FrameReader& reader)
{
    RakNetGUID client;
    client.g = reader.U64();
    const uint64_t clientTime = reader.U64();
    const uint64_t echoedTime = reader.U64();
    connection.externalAddress = reader.Address();
    const bool secure = reader.Byte() != 0;
    unsigned char clientKey[KitSecurity::kPublicKeySize];
    if (secure)
        reader.Take(clientKey, sizeof(clientKey));
    unsigned char proof[KitSecurity::kProofSize];
    reader.Take(proof, sizeof(proof));
    // The client must echo the secure setting of the challenge; a different value would leave one
    // side sealing and the other not.
    if (!reader.ok || secure != connection.secure)
    {
        Refuse(connection, ID_CONNECTION_ATTEMPT_FAILED);
        return;
    }
    // Refusals in this order: a system already here, a wrong password, no room.
    for (const auto& entry : m_Connections)
    {
        const Connection& other = *entry;
        // Only established connections count, so a second attempt still in handshake doesn't block
        // the first. The GUID catches a system that comes back from another address.
        if (&other != &connection && other.state == Connection::kConnected &&
            (other.address == connection.address || other.guid == client))
        {
            Refuse(connection, ID_ALREADY_CONNECTED);
            return;
        }
    }
    const std::vector<unsigned char> message = ProofMessage(connection, client, m_Guid, secure ? clientKey : nullptr,
                                                            secure ? m_Keys.publicKey : nullptr);
    unsigned char expected[KitSecurity::kProofSize];
    KitSecurity::PasswordProof(m_IncomingPassword.data(), m_IncomingPassword.size(), message.data(), message.size(),
                               expected);
    if (!KitSecurity::SameProof(proof, expected))
    {
        Refuse(connection, ID_INVALID_PASSWORD);
        return;
    }
    // Outgoing connections don't use up the limit, and this one isn't counted because it is still
    // in handshake. With a limit of 2 and two accepted, the third is refused.
    unsigned accepted = 0;
    for (const auto& entry : m_Connections)
        if (!entry->outgoing && entry->state == Connection::kConnected)
            ++accepted;
    if (accepted >= m_MaxIncoming)
    {
        Refuse(connection, ID_NO_FREE_INCOMING_CONNECTIONS);
        return;
    }
    if (secure && !KitSecurity::DeriveSessionKeys(m_Keys, clientKey, connection.challenge,
                                                  sizeof(connection.challenge), false, connection.sendKey,
                                                  connection.receiveKey))
    {
        Refuse(connection, ID_CONNECTION_ATTEMPT_FAILED);
        return;
    }
    const RakNetTime now = RakNet::GetTime();
    // The challenge's time, echoed by the client, gives a first sample and clock offset, so
    // timestamps can be shifted from the very first message.
    if (echoedTime <= now)
    {
        const int roundTrip = (int)(now - echoedTime);
        AddPingSample(connection, roundTrip);
        connection.clockOffset = (int64_t)(now - (RakNetTime)roundTrip / 2) - (int64_t)clientTime;
    }
    connection.guid = client;
    // Set before the accept is sent, so the user's data may follow at once. It travels on other
    // ENet channels and can overtake the accept, which is why the client keeps early data.
    connection.state = Connection::kConnected;
    connection.lastPing = now;
    enet_peer_timeout(connection.peer, 0, (enet_uint32)m_Timeout, (enet_uint32)m_Timeout);
    FrameWriter accept;
    accept.Byte(kFrameAccept);
    accept.U64(now);
    accept.U64(clientTime);
    SendFrame(connection, accept.bytes, kControlChannel, ENET_PACKET_FLAG_RELIABLE);
    QueueMessage(connection.address, connection.guid, ID_NEW_INCOMING_CONNECTION);
}

void RakPeer::HandleAccept(Connection& connection, FrameReader& reader)
{
    const uint64_t serverTime = reader.U64();
    const uint64_t echoedTime = reader.U64();
    if (!reader.ok)
        return;
    const RakNetTime now = RakNet::GetTime();
    if (echoedTime <= now)
    {
        const int roundTrip = (int)(now - echoedTime);
        AddPingSample(connection, roundTrip);
        connection.clockOffset = (int64_t)(now - (RakNetTime)roundTrip / 2) - (int64_t)serverTime;
    }
    connection.state = Connection::kConnected;
    connection.lastPing = now;
    // Needed only for the proof in the hello, so it isn't kept for the life of the connection.
    connection.password.clear();
    enet_peer_timeout(connection.peer, 0, (enet_uint32)m_Timeout, (enet_uint32)m_Timeout);
    // Queued before the early data, so the user learns of the connection before its first message.
    QueueMessage(connection.address, connection.guid, ID_CONNECTION_REQUEST_ACCEPTED);
    std::vector<std::vector<unsigned char> > early;
    early.swap(connection.early);
    for (const std::vector<unsigned char>& frame : early)
        Deliver(connection, frame.data() + 1, frame.size() - 1);
}

void RakPeer::Deliver(Connection& connection, const unsigned char* data, size_t size)
{
    if (size == 0)
        return;
    // A timestamp prefix moves into this peer's clock.
    if (data[0] == ID_TIMESTAMP && size >= 9)
    {
        // A copy, because the frame's bytes are const. With an offset of 7000 a remote time of
        // 5100 becomes 12100. A negative offset works as well: the unsigned sum wraps round to the
        // right value. Only a timestamp in the very first byte is handled, so one further inside a
        // message stays as sent.
        std::vector<unsigned char> shifted(data, data + size);
        PutUint64(&shifted[1], GetUint64(&shifted[1]) + (uint64_t)connection.clockOffset);
        QueuePacket(connection.address, connection.guid, shifted.data(), shifted.size());
        return;
    }
    QueuePacket(connection.address, connection.guid, data, size);
}

void RakPeer::AddPingSample(Connection& connection, int milliseconds)
{
    connection.pings.push_back(milliseconds);
    if (connection.pings.size() > kPingSamples)
        connection.pings.pop_front();
}

// Called from inside enet_host_service on the service thread, so it may use m_Punches and m_Held
// without a lock. It consumes the kit's raw datagrams, and the test option may then hold back or
// drop ENet's own.
int RakPeer::Intercept(ENetHost* host)
{
    const unsigned char* data = host->receivedData;
    const size_t size = host->receivedDataLength;
    const SystemAddress from = FromENet(host->receivedAddress);
    if (size >= sizeof(kRawMagic) + 1 && std::memcmp(data, kRawMagic, sizeof(kRawMagic)) == 0)
    {
        const unsigned char type = data[sizeof(kRawMagic)];
        FrameReader reader(data + sizeof(kRawMagic) + 1, size - sizeof(kRawMagic) - 1);
        switch (type)
        {
        case kRawPing:
        {
            const uint64_t sent = reader.U64();
            const bool onlyWhenAccepting = reader.Byte() != 0;
            if (!reader.ok)
                break;
            // A full peer stays silent when the sender asked only for servers with room. The count
            // is the same as in HandleHello, so an answer means a hello would pass that check at
            // this moment.
            if (onlyWhenAccepting)
            {
                std::lock_guard<std::mutex> lock(m_StateMutex);
                unsigned accepted = 0;
                for (const auto& entry : m_Connections)
                    if (!entry->outgoing && entry->state == Connection::kConnected)
                        ++accepted;
                if (accepted >= m_MaxIncoming)
                    break;
            }
            std::vector<unsigned char> body(16);
            PutUint64(&body[0], sent);
            PutUint64(&body[8], m_Guid.g);
            SendRaw(host->receivedAddress, kRawPong, body);
            break;
        }
        case kRawPong:
        {
            const uint64_t sent = reader.U64();
            RakNetGUID guid;
            guid.g = reader.U64();
            if (!reader.ok)
                break;
            // The user gets the ID and the echoed time; the remote's GUID travels in the packet's
            // guid field.
            unsigned char pong[9];
            pong[0] = ID_PONG;
            PutUint64(pong + 1, sent);
            QueuePacket(from, guid, pong, sizeof(pong));
            break;
        }
        case kRawPunch:
        case kRawPunchAck:
        {
            RakNetGUID guid;
            guid.g = reader.U64();
            if (!reader.ok)
                break;
            // Only a punch is answered, never an ack, or two peers would go on answering each
            // other.
            if (type == kRawPunch)
            {
                std::vector<unsigned char> body(8);
                PutUint64(body.data(), m_Guid.g);
                SendRaw(host->receivedAddress, kRawPunchAck, body);
            }
            // Either kind of datagram proves that the way in is open. The GUID counts as well as
            // the address, because a NAT may send from another port than the one announced.
            for (size_t i = 0; i < m_Punches.size(); ++i)
                if (m_Punches[i].address == from || m_Punches[i].remote == guid)
                {
                    Punch done = m_Punches[i];
                    // The address that really got through replaces the announced one; it is the
                    // one the user has to connect to.
                    done.address = from;
                    m_Punches.erase(m_Punches.begin() + (long)i);
                    EndPunch(done, true);
                    break;
                }
            break;
        }
        // With nothing held, the tick is only a wake-up and is swallowed like the other raw
        // datagrams.
        case kRawTick:
            if (!m_Held.empty())
            {
                // The held datagram takes the tick's place in ENet's receive.
                HeldDatagram held = std::move(m_Held.front());
                m_Held.pop_front();
                // Fits because only datagrams up to this buffer's size are ever held. Returning 0
                // hands it to ENet directly, without another draw, so a held datagram isn't
                // dropped or held again.
                std::memcpy(host->packetData[0], held.bytes.data(), held.bytes.size());
                host->receivedData = host->packetData[0];
                host->receivedDataLength = held.bytes.size();
                host->receivedAddress = held.address;
                return 0;
            }
            break;
        default:
            break;
        }
        return 1;
    }
    if (m_Drop + m_Reorder + m_Duplicate > 0.0 && size <= sizeof(host->packetData[0]))
    {
        // One draw decides among all outcomes by dividing the range. With shares 0.1, 0.2 and 0.1,
        // a draw below 0.1 drops the datagram, below 0.3 holds it, below 0.4 holds a copy and lets
        // it through too, and the rest pass untouched.
        const double draw = std::uniform_real_distribution<double>(0.0, 1.0)(m_Random);
        if (draw < m_Drop)
            return 1;
        if (draw < m_Drop + m_Reorder + m_Duplicate)
        {
            HeldDatagram held;
            held.address = host->receivedAddress;
            held.bytes.assign(data, data + size);
            m_Held.push_back(std::move(held));
            // Reordered: only later; duplicated: now and again later.
            return draw < m_Drop + m_Reorder ? 1 : 0;
        }
    }
    return 0;
}
} // namespace

// ------------------------------------------------------------ factory and settings

RakPeerInterface* RakNetworkFactory::GetRakPeerInterface()
{
    {
        std::lock_guard<std::mutex> lock(gSettingsMutex);
        if (gMakePeer != nullptr)
            if (RakPeerInterface* peer = gMakePeer())
                return peer;
    }
    return new RakPeer();
}

// The hook returns true for peers it has disposed of; everything else is deleted here. RakPeer's
// destructor then shuts the peer down and waits for its thread.
void RakNetworkFactory::DestroyRakPeerInterface(RakPeerInterface* peer)
{
    {
        std::lock_guard<std::mutex> lock(gSettingsMutex);
        if (gDestroyPeer != nullptr && gDestroyPeer(peer))
            return;
    }
    delete peer;
}

// Best set before the first peer is made: a peer from one maker is offered to whichever destroy
// hook is set when it is released.
void RakNetworkFactory::SetPeerMaker(MakePeer make, DestroyPeer destroy)
{
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    gMakePeer = make;
    gDestroyPeer = destroy;
}

// Read at Startup, so a change doesn't touch peers already running.
void SetNetworkKitBindAddress(const std::string& address)
{
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    BindAddress() = address;
}

std::string GetNetworkKitBindAddress()
{
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    return BindAddress();
}

// Turns a name into dotted IPv4 text, or an empty string if that fails. It asks the system's
// resolver and may block for as long as that takes, so it doesn't belong on the service thread.
std::string ResolveHostName(const std::string& host)
{
    if (host.empty())
        return std::string();
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from listing each address once per type; only the
    // first result is used.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::string();
    char text[INET_ADDRSTRLEN] = { 0 };
    const sockaddr_in* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text));
    freeaddrinfo(found);
    return text;
}

#pragma once
// The network manager: the process's one network-kit peer and what a
// networked game needs around it: starting a server, connecting a client
// (by address, by a list of addresses, by GUID through the NAT facilitator,
// or through the relay proxy), the table of connected players, the frame
// update that dispatches every received packet, the periodic state send,
// the RPC buffer, the network view lists and the view-ID batches, the
// connection tester and the ping thread.
#include <cstdint>
#include <ctime>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Network/NatPlugins.h"
#include "Platform/Network/NetworkKit.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/NetworkViewIDAllocator.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/DynamicBitset.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/IntrusiveList.h"

class ConnectionTester;
class GameObject;
class NetworkView;
class Object;
class PingTime;

// Asset GUIDs as serialized keys: the four words "data[0]".."data[3]".
template<> struct SerializeTraits<GUID>
{
    static const char* GetTypeString() { return "GUID"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainReferences = false;
    static constexpr bool kIsPlainRecord = true;
    static constexpr int kVersion = 1;
    static constexpr int kNodeFlags = 0;
    template<class TransferFunction> static void Transfer(GUID& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.data[0], "data[0]");
        transfer.Transfer(data.data[1], "data[1]");
        transfer.Transfer(data.data[2], "data[2]");
        transfer.Transfer(data.data[3], "data[3]");
    }
};

struct GUIDLess
{
    bool operator()(const GUID& a, const GUID& b) const
    {
        for (int i = 0; i < 4; ++i)
            if (a.data[i] != b.data[i])
                return a.data[i] < b.data[i];
        return false;
    }
};

// One connected player.
struct PlayerTable
{
    int playerIndex = -1;
    // The player's bit in every view's per-player sets.
    int initIndex = 0;
    // For a relayed player, its own address as the proxy reported it.
    SystemAddress playerAddress;
    uint32_t mayReceiveGroups = 0xFFFFFFFFu;
    uint32_t maySendGroups = 0xFFFFFFFFu;
    bool isDisconnected = false;
    bool relayed = false;
    std::string guid;
};

// What RPC methods and state serialisation are told of a message.
struct NetworkMessageInfo
{
    double timestamp = -1.0;
    int sender = -1;
    NetworkViewID viewID;
};

// One call kept in the server's RPC buffer.
struct RPCMsg
{
    std::string name;
    NetworkViewID viewID;
    int sender = -1;
    int group = 0;
    std::unique_ptr<RakNet::BitStream> parameters;
};

// What the manager asks of the areas above it, installed by them.
struct NetworkManagerHooks
{
    // A message to every active game object (the player's broadcast).
    void (*sendMessageToAll)(const MessageIdentifier& message, MessageData& data);
    // The master-server client: whether a packet is its own, the packet
    // itself, and its part of a disconnect (unregister, shut down).
    bool (*isMasterServerPacket)(const Packet& packet);
    void (*handleMasterServerPacket)(Packet& packet);
    void (*disconnectMasterServer)();
    // The wall clock's whole seconds; null for the system's.
    time_t (*wallClockSeconds)();
};
void SetNetworkManagerHooks(const NetworkManagerHooks& hooks);
const NetworkManagerHooks& GetNetworkManagerHooks();

// What the manager asks of the network views, installed by the view
// component: each view's ID, group and owner, the state it receives and
// sends, and its per-player bits.
struct NetworkViewHooks
{
    NetworkViewID (*getViewID)(NetworkView& view);
    int (*getGroup)(NetworkView& view);
    // Unassigned for views this peer does not own.
    SystemAddress (*getOwnerAddress)(NetworkView& view);
    void (*receiveState)(NetworkView& view, RakNet::BitStream& stream, const NetworkMessageInfo& info, int messageID);
    // The periodic send: a server to everyone but the owner, a client to the server.
    void (*sendState)(NetworkView& view, bool toAll);
    // Forgets the per-player bit sets and the owner address.
    void (*clearConnectionState)(NetworkView& view);
    // A slot taken by a new player: its initial-state bit cleared, its scope set.
    void (*resetSlot)(NetworkView& view, int slot);
};
void SetNetworkViewHooks(const NetworkViewHooks& hooks);
const NetworkViewHooks& GetNetworkViewHooks();

// The wall clock's whole seconds, for the multi-address and tester time-outs.
time_t NetworkWallClockSeconds();

class NetworkManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum PeerType
    {
        kDisconnected = 0,
        kServer = 1,
        kClient = 2,
    };
    enum
    {
        kDefaultFacilitatorPort = 50005,
        kDefaultConnectionTesterPort = 10737,
        kDefaultProxyPort = 10746,
        kDefaultMinimumViewIDs = 100,
        kViewIDBatchSize = 50,
        kDefaultMaximumBufferedRPCs = 1000,
        // The special player of the proxy connection on a proxied server.
        kProxyPlayer = -2,
    };
    // Connect and start results.
    enum
    {
        kConnectOK = 0,
        kPeerStartFailed = -2,
        kConnectRefused = -3,
        kEmptyHostList = -4,
    };

    NetworkManager(BaseAllocator* allocator, int mode);
    ~NetworkManager() override;

    void PostLoad(int mode) override;
    void NetworkUpdate() override;
    // The state pass of a send tick: every synchronised view of this peer's
    // sends its state to the players (the frame update runs it at the send rate).
    void SendStateUpdates();
    void OnQuit() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_DebugLevel, "m_DebugLevel");
        transfer.Transfer(m_Sendrate, "m_Sendrate");
        transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab");
    }

    // ---- connection calls
    int InitializeServer(int connections, int listenPort, bool useNat);
    int Connect(const std::string& host, int remotePort, int localPort, const std::string& password);
    int ConnectToIPs(const std::vector<std::string>& hosts, int remotePort, int localPort, const std::string& password);
    // The GUID as decimal text of an unsigned 64-bit number.
    int ConnectToGuid(const std::string& guid, int localPort, const std::string& password);
    void Disconnect(int blockMilliseconds, bool resetParameters);
    void CloseConnection(int player, bool sendNotification);
    // Refused while the peer is active; 0 on success, else -1.
    int InitializeSecurity();

    // ---- settings
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    int GetMaxConnections() const { return m_MaxConnections; }
    // -1 takes the current number of players.
    void SetMaxConnections(int connections);
    void SetIncomingPassword(const std::string& password);
    std::string GetIncomingPassword() const;
    bool GetUseNat() const { return m_UseNat; }
    void SetUseNat(bool on);
    bool GetUseProxy() const { return m_UseProxy; }
    void SetUseProxy(bool on) { m_UseProxy = on; }
    // Address text is parsed by the kit (dotted IPv4 or a host name).
    void SetProxyAddress(const std::string& ip, int port);
    std::string GetProxyIP() const { return m_ProxyIP; }
    int GetProxyPort() const { return m_ProxyAddress.port; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    const std::string& GetProxyPassword() const { return m_ProxyPassword; }
    void SetFacilitatorAddress(const std::string& ip, int port);
    // Resolves the built-in host name first when none is set.
    std::string GetFacilitatorIP();
    int GetFacilitatorPort();
    void SetConnectionTesterAddress(const std::string& ip, int port);
    std::string GetConnectionTesterIP() const { return m_ConnTesterIP; }
    int GetConnectionTesterPort() const { return m_ConnTesterAddress.port; }
    int GetMinimumAllocatableViewIDs() const { return m_MinimumViewIDs; }
    void SetMinimumAllocatableViewIDs(int count) { m_MinimumViewIDs = count; }
    int GetLevelPrefix() const { return m_LevelPrefix; }
    // Scene view IDs carry the prefix in 15 bits: a prefix outside 0 to
    // 32767 is refused with an error and the old one kept.
    void SetLevelPrefix(int prefix);

    // The built-in host names the defaults resolve from: empty (none) unless
    // set, so no look-up leaves the machine by default.
    static void SetBuiltinHostNames(const std::string& facilitator, const std::string& proxy, const std::string& tester);

    // ---- players
    std::vector<int> GetConnectedPlayers() const;
    int GetPlayerID() const { return m_PlayerID; }
    int GetPeerType() const { return m_PeerType; }
    bool IsServer() const { return m_PeerType == kServer; }
    bool IsClient() const { return m_PeerType == kClient; }
    int GetAveragePing(int player);
    int GetLastPing(int player) { return GetAveragePing(player); }
    std::string GetIPAddress(int player) const;
    int GetPort(int player) const;
    std::string GetGUID(int player) const;
    std::string GetExternalIP() const;
    int GetExternalPort() const;
    int GetLocalPort() const;
    std::string GetLocalGUID() const;
    // Kit time in seconds.
    double GetTime() const;

    // ---- groups
    void SetSendingEnabled(int player, int group, bool enabled);
    void SetReceivingEnabled(int player, int group, bool enabled);
    void SetSendingGlobal(int group, bool enabled);
    bool MaySendToPlayer(const SystemAddress& address, int group) const;
    bool MayReceiveFromPlayer(const SystemAddress& address, int group) const;
    uint32_t GetSendingGroupMask() const { return m_SendingEnabled; }

    // ---- player table look-ups
    int GetIndexFromSystemAddress(const SystemAddress& address) const;
    SystemAddress GetSystemAddressFromIndex(int player) const;
    PlayerTable* GetPlayerEntry(int player);
    PlayerTable* GetPlayerEntryByAddress(const SystemAddress& address);
    const std::vector<PlayerTable>& GetPlayerTable() const { return m_Players; }

    // ---- dispatch and handshake
    void ProcessPacket(unsigned char messageID);
    void ClientConnected(const SystemAddress& relayedAddress);
    void ReceivePlayerID();
    void ClientDisconnected(const SystemAddress& address);
    void ServerDisconnected(int reason);
    void ReceiveStateUpdate(const SystemAddress& sender);

    // ---- facilitator, proxy and tester
    SystemAddress GetFacilitatorAddress(bool resolve);
    SystemAddress GetProxyAddress();
    SystemAddress GetConnectionTesterAddress();
    void ChangeFacilitator(const SystemAddress& address);
    void SetPreviousMasterServerAddress(const SystemAddress& address) { m_OldMasterServerAddress = address; }
    int TestConnection(bool forceNATTest, bool forceNewTest);
    int GetRelayPort() const { return m_RelayPort; }
    // Null until the first test or tester address.
    ConnectionTester* GetConnectionTester() { return m_ConnTester.get(); }

    // ---- views, slots, the RPC buffer
    IntrusiveList& GetStateSyncViews() { return m_Sources; }
    IntrusiveList& GetNonSyncViews() { return m_NonSyncSources; }
    IntrusiveList& GetAllViews() { return m_AllSources; }
    NetworkView* ViewIDLookup(const NetworkViewID& viewID);
    int AllocateSlotIndex();
    NetworkViewIDAllocator& GetViewIDAllocator() { return m_NetworkViewIDAllocator; }
    std::list<RPCMsg>& GetRPCBuffer() { return m_RPCBuffer; }
    void SendRPCBuffer(PlayerTable& player);

    // ---- ping
    void PingWrapper(PingTime* ping);
    bool IsPingThreadRunning() const { return m_PingThread.IsRunning(); }
    size_t GetQueuedPingCount() const { return m_PingQueue.size(); }

    RakPeerInterface* GetPeer() { return m_Peer; }
    const std::map<GUID, PPtr<GameObject>, GUIDLess>& GetAssetToPrefab() const { return m_AssetToPrefab; }
    void SetAssetToPrefab(const std::map<GUID, PPtr<GameObject>, GUIDLess>& prefabs) { m_AssetToPrefab = prefabs; }
    const std::map<int, GUID>& GetPrefabToAsset() const { return m_PrefabToAsset; }

    // The server's buffer: calls matching the player (-1 any), the view
    // (unassigned any) and the group mask are removed.
    void RemoveRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask);

    // ---- view IDs, instantiation and RPC routing (NetworkInstantiate.cpp)
    NetworkViewID AllocateViewID();
    NetworkViewID GetNextSceneViewID();
    NetworkViewID ValidateSceneViewID(NetworkView* view, const NetworkViewID& viewID);
    // The prefab's clone on every peer, or null with an error.
    Object* Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int group);
    // The clone described by the parameters of an instantiate call (its
    // reading starts at their first bit), sent by the caller at the kit time.
    Object* InstantiateFromParameters(RakNet::BitStream& parameters, const SystemAddress& caller, RakNetTime time);
    void Destroy(const NetworkViewID& viewID);
    void DestroyPlayerObjects(int player);
    void SendRPC(const char* name, int modeFlags, const RakNet::BitStream& parameters, const NetworkViewID& viewID,
                 int group);
    void SendRPCToPlayer(const char* name, const PlayerTable& player, const RakNet::BitStream& parameters, int group);
    // To every player but the excluded address; the number of players.
    int BroadcastRPC(const char* name, const RakNet::BitStream* parameters, PacketPriority priority,
                     const SystemAddress& excluded, RakNetTime* timestamp, int group);
    // A server's share of a client's call: forwarded and buffered as its
    // mode says. False, with an error, when the caller may buffer no more.
    bool RelayReceivedRPC(const char* name, int modeFlags, const NetworkViewID& viewID, int group,
                          const SystemAddress& caller, const RakNet::BitStream& parameters, RakNetTime callTime);
    void RelayRPCToPlayer(const char* name, const RakNet::BitStream& parameters, int player);
    void AddRPCToBuffer(const char* name, int player, const NetworkViewID& viewID, int group,
                        const RakNet::BitStream& parameters);
    // Whether a call from the address may reach this peer's views: a
    // server hears its players, a client its server (or the proxy).
    bool IsFromConnectedPlayer(const SystemAddress& sender) const;
    // Whether the player may buffer one more call; an error when not.
    bool MayBufferAnotherRPC(int player) const;
    // The most calls one client may keep in the buffer.
    int GetMaximumBufferedRPCsPerPlayer() const { return m_MaximumBufferedRPCs; }
    void SetMaximumBufferedRPCsPerPlayer(int count) { m_MaximumBufferedRPCs = count; }
    SystemAddress GetServerAddress() const { return m_ServerAddress; }
    uint32_t GetSlotCount() const { return m_UsedInitIndices.size(); }

private:
    int NetworkLogLevel() const { return m_DebugLevel; }
    // The engine's four RPCs with the kit.
    void RegisterEngineRPCs();
    // The current packet into the scratch stream, read from its start.
    void LoadScratch();
    // The same, read from the message's body: after its ID, and after the
    // timestamp prefix when it has one.
    bool LoadScratchBody();
    int ConnectToHost(const std::string& host, int port, const std::string& password);
    bool StartPeer(int peers, int port);
    void SendToAll(const MessageIdentifier& message, int value, bool withValue);
    bool SendScratch(const SystemAddress& to, PacketReliability reliability = RELIABLE_ORDERED);
    void ConnectionAccepted(const SystemAddress& sender);
    void Departure(unsigned char messageID, const SystemAddress& sender);
    void ProxyRelayed();
    void ProxyServerInitReply();
    void NatResult(unsigned char messageID);
    void FailToConnect(int error);
    bool IsConnectedTo(const SystemAddress& address) const;
    void StartQueuedPing();
    void StopPingThread();
    bool IsFromProxy(const SystemAddress& sender) const;
    void ReceiveRemoveRPCs();

    // Serialized.
    int m_DebugLevel;
    float m_Sendrate;
    std::map<GUID, PPtr<GameObject>, GUIDLess> m_AssetToPrefab;
    std::map<int, GUID> m_PrefabToAsset;

    RakPeerInterface* m_Peer;
    Packet* m_Packet;
    bool m_MessageQueueRunning;
    float m_LastSendTime;
    int m_PeerType;
    int m_PlayerID;
    int m_HighestPlayerID;
    int m_MinimumViewIDs;
    int m_LevelPrefix;
    RakNet::BitStream m_BitStream;
    SystemAddress m_ServerAddress;
    // The address this client's init went to; a player ID comes from there only, once.
    SystemAddress m_InitSentTo;
    bool m_PlayerIDReceived;
    std::string m_ServerPassword;
    RakNetGUID m_ServerGUID;
    std::list<RPCMsg> m_RPCBuffer;
    IntrusiveList m_Sources;
    IntrusiveList m_NonSyncSources;
    IntrusiveList m_AllSources;
    std::vector<PlayerTable> m_Players;
    uint32_t m_SendingEnabled;
    bool m_UseNat;
    bool m_UseProxy;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort;
    SystemAddress m_FacilitatorAddress;
    SystemAddress m_OldFacilitatorAddress;
    SystemAddress m_OldMasterServerAddress;
    SystemAddress m_ConnTesterAddress;
    SystemAddress m_ProxyAddress;
    // The texts the addresses were set from ("" for none set).
    std::string m_FacilitatorIP;
    std::string m_ConnTesterIP;
    std::string m_ProxyIP;
    bool m_WaitingForPong;
    time_t m_PongWaitStart;
    // The host and port pairs a multi-address connect pinged.
    std::vector<SystemAddress> m_PingedHosts;
    DynamicBitset m_UsedInitIndices;
    std::unique_ptr<ConnectionTester> m_ConnTester;
    int m_ConnStatus;
    int m_MaxConnections;
    NetworkViewIDAllocator m_NetworkViewIDAllocator;
    int m_MaximumBufferedRPCs;
    Thread m_PingThread;
    std::deque<PingTime*> m_PingQueue;
    NatPunchthroughClient m_NatPunchthrough;
};

NetworkManager& GetNetworkManager();
NetworkManager* GetNetworkManagerPtr();
// The player loop's network step: the frame update of the manager in the context.
void NetworkManagerFrameUpdate();

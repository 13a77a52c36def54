/*
 * Runs one network session on top of a RakNet peer: starts it as server or client, keeps the
 * player table, filters traffic by group and sends view state at a fixed rate. The connect calls
 * first bring the peer up and return quickly; the outcome arrives later as packets that
 * NetworkUpdate drains once a frame and hands to ProcessPacket or the master server hooks.
 * Disconnect returns the session state to its start values, and the constructor, the restarts and
 * OnQuit all go through it. Views and the master server are reached through hook tables, so other
 * modules plug in without being called directly.
 */
#include "Runtime/Network/NetworkManager.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkMessages.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/PingTime.h"

IMPLEMENT_CLASS(NetworkManager, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(NetworkManager)

namespace
{
// Zeroed at start, so a hook nobody has set is null. Every use tests its pointer first, and a new
// use must do the same.
NetworkManagerHooks gHooks = {};
NetworkViewHooks gViewHooks = {};

// The built-in host names of the outside services: none unless set. Made
// on first use, so a setting made while statics start is kept.
struct BuiltinHosts
{
    std::string facilitator, proxy, tester;
};
BuiltinHosts& Hosts()
{
    static BuiltinHosts hosts;
    return hosts;
}

const int kThreadSleepMilliseconds = 1;
// How long Shutdown may block, in milliseconds, when a running session is replaced by a new one.
// Quitting uses the shorter value below.
const int kInternalRestartBlock = 200;
const int kQuitBlock = 100;
// Compared against whole seconds with a strict greater-than, so a wait that starts at second 100
// still holds at 105 and ends at 106.
const int kMultiAddressTimeoutSeconds = 5;

// Resolves the host name into the address (keeping its port); false when
// there is none or it does not resolve.
bool ResolveInto(const std::string& host, SystemAddress* address, std::string* ip)
{
    // Both outputs are written only after every check has passed. A failed lookup therefore leaves
    // the caller's IP string empty, and the address getters try again on their next call.
    if (host.empty())
        return false;
    const std::string resolved = ResolveHostName(host);
    if (resolved.empty())
        return false;
    // The port comes from the address being replaced, which is why the constructor fills in
    // default ports before anything is resolved.
    SystemAddress parsed(resolved.c_str(), address->port);
    if (parsed.binaryAddress == UNASSIGNED_SYSTEM_ADDRESS.binaryAddress)
        return false;
    *address = parsed;
    *ip = resolved;
    return true;
}

// The view of a node in one of the manager's lists.
NetworkView* ViewOf(IntrusiveListNode* node)
{
    // Valid only for nodes that belong to a list of NetworkView. The list's end node is not one,
    // so loops must test for End() before calling this.
    return static_cast<ListNode<NetworkView>*>(node)->GetData();
}
} // namespace

void NetworkLogFormatted(bool enabled, int mode, const char* file, int line, const char* format, ...)
{
    // The test sits inside the function, so a disabled message skips the formatting, but the
    // macro's arguments have already been evaluated. Avoid costly expressions or side effects in
    // log calls.
    if (!enabled)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    LogMessageString(text, 0, file, line, mode, 0, 0);
}

int NetworkLogLevel()
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetDebugLevel() : 0;
}

void SetNetworkManagerHooks(const NetworkManagerHooks& hooks)
{
    // Replaces the whole table. To change a single hook, copy the current table from the getter,
    // edit the copy and pass it back, or the other hooks are lost.
    gHooks = hooks;
}

const NetworkManagerHooks& GetNetworkManagerHooks()
{
    return gHooks;
}

void SetNetworkViewHooks(const NetworkViewHooks& hooks)
{
    gViewHooks = hooks;
}

const NetworkViewHooks& GetNetworkViewHooks()
{
    return gViewHooks;
}

time_t NetworkWallClockSeconds()
{
    // The hook lets the clock be replaced. The wait for ping answers in ConnectToIPs and
    // NetworkUpdate reads time through here, so both sides of that comparison use the same source.
    return gHooks.wallClockSeconds != nullptr ? gHooks.wallClockSeconds() : std::time(nullptr);
}

NetworkManager& GetNetworkManager()
{
    return static_cast<NetworkManager&>(GetManagerFromContext(ManagerContext::kNetworkManager));
}

NetworkManager* GetNetworkManagerPtr()
{
    // The pointer form is for callers that can run without a manager, such as the logging level
    // and the frame update, which both test it for null.
    return static_cast<NetworkManager*>(GetManagerPtrFromContext(ManagerContext::kNetworkManager));
}

void NetworkManagerFrameUpdate()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->NetworkUpdate();
}

void NetworkManager::SetBuiltinHostNames(const std::string& facilitator, const std::string& proxy,
                                         const std::string& tester)
{
    // Changes only later lookups. An address that has already been resolved or set by hand has a
    // non-empty IP string, and the getters do not look at the built-in name again until that
    // string is emptied.
    Hosts().facilitator = facilitator;
    Hosts().proxy = proxy;
    Hosts().tester = tester;
}

// ------------------------------------------------------------ construction

NetworkManager::NetworkManager(BaseAllocator* allocator, int mode)
    : GlobalGameManager(allocator, mode)
    , m_DebugLevel(0)
    , m_Sendrate(15.0f)
    , m_Peer(RakNetworkFactory::GetRakPeerInterface())
    , m_Packet(nullptr)
    , m_MessageQueueRunning(true)
    , m_LastSendTime(-1.0f)
    , m_PeerType(kDisconnected)
    , m_PlayerID(-1)
    , m_HighestPlayerID(0)
    , m_MinimumViewIDs(kDefaultMinimumViewIDs)
    , m_LevelPrefix(0)
    , m_PlayerIDReceived(false)
    , m_SendingEnabled(0)
    , m_UseNat(false)
    , m_UseProxy(false)
    , m_RelayPort(0)
    , m_WaitingForPong(false)
    , m_PongWaitStart(0)
    , m_ConnStatus(-1)
    , m_MaxConnections(0)
    , m_MaximumBufferedRPCs(kDefaultMaximumBufferedRPCs)
{
    RegisterEngineRPCs();
    m_Peer->SetOccasionalPing(true);
    // Puts the session fields and the peer into the same state as after any disconnect. No script
    // message goes out, because the peer type is still kDisconnected here.
    Disconnect(0, true);
    // Only the ports are set; the IP strings stay empty, which tells the getters to resolve the
    // built-in names on first use and keep these ports.
    m_FacilitatorAddress.port = kDefaultFacilitatorPort;
    m_ConnTesterAddress.port = kDefaultConnectionTesterPort;
    m_ProxyAddress.port = kDefaultProxyPort;
}

NetworkManager::~NetworkManager()
{
    // The thread is waited for before the queue is emptied. Each queued ping still holds the
    // reference taken in PingWrapper, which is released here because it will not run.
    StopPingThread();
    for (PingTime* ping : m_PingQueue)
        ping->Release();
    m_PingQueue.clear();
    // The tester was built with a reference to this manager, so it is destroyed while the peer
    // still exists.
    m_ConnTester.reset();
    if (m_UseNat)
        m_Peer->DetachPlugin(&m_NatPunchthrough);
    RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
}

void NetworkManager::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // The reverse map is derived data, rebuilt from the loaded asset map. If two assets name the
    // same prefab, the one visited last wins.
    m_PrefabToAsset.clear();
    for (const auto& entry : m_AssetToPrefab)
        m_PrefabToAsset[entry.second.GetInstanceID()] = entry.first;
}

// ------------------------------------------------------------ messages to scripts

void NetworkManager::SendToAll(const MessageIdentifier& message, int value, bool withValue)
{
    // The value is ignored when withValue is false; the message then goes out without an argument.
    if (withValue)
        BroadcastMessageWithInt(message, value);
    else
        BroadcastMessage(message);
}

void NetworkManager::FailToConnect(int error)
{
    SendToAll(kOnFailedToConnect, error, true);
}

// ------------------------------------------------------------ connection calls

bool NetworkManager::StartPeer(int peers, int port)
{
    // The ranges are checked before the casts to unsigned short, since 65536 peers would otherwise
    // wrap to 0. Port 0 is accepted.
    if (peers <= 0 || peers > 0xFFFF || port < 0 || port > 0xFFFF)
        return false;
    SocketDescriptor descriptor((unsigned short)port, nullptr);
    return m_Peer->Startup((unsigned short)peers, kThreadSleepMilliseconds, &descriptor, 1);
}

int NetworkManager::InitializeServer(int connections, int listenPort, bool useNat)
{
    // Parameters are kept on this restart, so an incoming password or security layer set up before
    // the call still applies to the new server.
    Disconnect(kInternalRestartBlock, false);
    m_MaxConnections = connections;
    SetUseNat(useNat);
    // The peer gets two slots more than the players need, matching the two outgoing connections
    // opened below, to the facilitator and to the proxy. With 32 connections it starts with 34
    // slots but accepts 32 incoming. The largest count that passes StartPeer's check is 65533.
    if (connections < 0 || !StartPeer(connections + 2, listenPort))
    {
        NetworkError("Failed to initialize network interface. Is the listen port already in use?");
        return kPeerStartFailed;
    }
    m_Peer->SetMaximumIncomingConnections((unsigned short)connections);
    // The server is player 0 and starts with all 32 group bits on. Role and ID are in place before
    // the initialized message, so script handlers see a running server.
    m_PlayerID = 0;
    m_SendingEnabled = 0xFFFFFFFFu;
    m_HighestPlayerID = 0;
    m_PeerType = kServer;
    // Clear must come first, since it resets the allocator. The server then allocates a batch for
    // player 0 and feeds it to itself, as it has no one to ask for IDs.
    m_NetworkViewIDAllocator.Clear(kViewIDBatchSize, m_MinimumViewIDs, 0, 0);
    m_NetworkViewIDAllocator.FeedAvailableBatchOnServer(m_NetworkViewIDAllocator.AllocateBatch(0));
    NetworkDebugLog("Running as server. Player ID is 0.");

    // An existing facilitator connection is reused. Failing to reach the facilitator is only
    // logged; the server keeps running and the call still succeeds.
    if (m_UseNat && !m_Peer->IsConnected(m_FacilitatorAddress, true))
    {
        const SystemAddress facilitator = GetFacilitatorAddress(true);
        if (!m_Peer->Connect(facilitator.ToString(false).c_str(), facilitator.port, nullptr, 0))
            NetworkError("Failed to connect to NAT facilitator\n");
    }

    // Without a proxy the server is ready now and scripts are told at once. With a proxy this
    // method only requests the connection and sends no initialized message itself, and a failed
    // request is logged without changing the result.
    if (!m_UseProxy)
    {
        SendToAll(kOnServerInitialized, m_PlayerID, true);
        return kConnectOK;
    }
    const SystemAddress proxy = GetProxyAddress();
    if (!m_Peer->Connect(proxy.ToString(false).c_str(), proxy.port, m_ProxyPassword.c_str(),
                         (int)m_ProxyPassword.size()))
        NetworkError("Failed to connect to proxy server at %s.", proxy.ToString().c_str());
    return kConnectOK;
}

int NetworkManager::Connect(const std::string& host, int remotePort, int localPort, const std::string& password)
{
    // Must precede ConnectToHost: the reset clears the stored server address and password, which
    // the proxy path of that method then fills in.
    Disconnect(kInternalRestartBlock, true);
    if (!StartPeer(2, localPort))
    {
        NetworkError("Failed to initialize network connection before connecting.");
        return kPeerStartFailed;
    }
    return ConnectToHost(host, remotePort, password);
}

int NetworkManager::ConnectToHost(const std::string& host, int port, const std::string& password)
{
    // A direct or proxied connection does not use punch-through, so the plugin is detached if an
    // earlier call left it attached.
    SetUseNat(false);
    if (m_UseProxy)
    {
        const SystemAddress proxy = GetProxyAddress();
        if (!m_Peer->Connect(proxy.ToString(false).c_str(), proxy.port, m_ProxyPassword.c_str(),
                             (int)m_ProxyPassword.size()))
        {
            NetworkError("Failed to connect to proxy server at %s\n", proxy.ToString().c_str());
            return kPeerStartFailed;
        }
        NetworkDebugLog("Sent connect request to proxy at %s\n", proxy.ToString().c_str());
        // The connection goes to the proxy first, so the real target and its password are stored
        // for later. On the direct path below the password is passed straight to the peer instead.
        m_ServerAddress = SystemAddress(host.c_str(), (uint16_t)port);
        if (!password.empty())
            m_ServerPassword = password;
    }
    else if (port <= 0 || port > 0xFFFF ||
             !m_Peer->Connect(host.c_str(), (unsigned short)port, password.c_str(), (int)password.size()))
    {
        // Also reached for a port outside 1 to 65535; the range test comes first, so such a port
        // is never cast or tried. kConnectOK from this method means only that the request was
        // sent.
        NetworkError("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return kConnectRefused;
    }
    NetworkDebugLog("Running as client. No player ID set yet.");
    return kConnectOK;
}

int NetworkManager::ConnectToIPs(const std::vector<std::string>& hosts, int remotePort, int localPort,
                                 const std::string& password)
{
    // One host is the plain connect, with its result.
    if (hosts.size() == 1)
        return Connect(hosts[0], remotePort, localPort, password);
    // Checked after the single-host case, so the pinging below always starts from two or more
    // entries.
    if (hosts.empty())
    {
        NetworkError("Empty host IP list given in Connect\n");
        return kEmptyHostList;
    }
    if (!password.empty())
        m_ServerPassword = password;
    for (const std::string& host : hosts)
    {
        if (host.empty())
            continue;
        // The first non-empty host starts the peer and later ones find it active, so all the pings
        // leave from one socket.
        if (!m_Peer->IsActive() && !StartPeer(2, localPort))
        {
            NetworkError("Failed to initialize network connection before connecting.");
            return kPeerStartFailed;
        }
        // Only a ping is sent here, to find out which of the addresses can be reached. The
        // connection itself has to wait for an answer.
        m_Peer->Ping(host.c_str(), (unsigned short)remotePort, false);
        // Only the pinged pairs may answer.
        const SystemAddress pinged(host.c_str(), (uint16_t)remotePort);
        if (pinged.binaryAddress != UNASSIGNED_SYSTEM_ADDRESS.binaryAddress)
            m_PingedHosts.push_back(pinged);
        m_WaitingForPong = true;
        // Restarted for each host, so the timeout in NetworkUpdate counts from the last ping sent.
        m_PongWaitStart = NetworkWallClockSeconds();
    }
    return kConnectOK;
}

int NetworkManager::ConnectToGuid(const std::string& guid, int localPort, const std::string& password)
{
    SetUseNat(true);
    // Clears m_ServerPassword, so the new password may be stored only after this call. The NAT
    // setting is not touched by it.
    Disconnect(kInternalRestartBlock, true);
    // Kept for the connect that follows the punch-through.
    m_ServerPassword = password;
    if (!StartPeer(2, localPort))
    {
        NetworkError("Failed to initialize network connection before connecting.");
        return kPeerStartFailed;
    }
    // Asked for without resolving, because the lookup is done here with an error text of its own.
    // The member is read again afterwards, since ResolveInto writes there and not into this copy.
    SystemAddress facilitator = GetFacilitatorAddress(false);
    if (facilitator.binaryAddress == UNASSIGNED_SYSTEM_ADDRESS.binaryAddress &&
        !ResolveInto(Hosts().facilitator, &m_FacilitatorAddress, &m_FacilitatorIP))
        NetworkError("Cannot resolve facilitator address, make sure you are connected to the internet before connecting to a server with NAT punchthrough enabled");
    facilitator = m_FacilitatorAddress;
    if (!m_Peer->Connect(facilitator.ToString(false).c_str(), facilitator.port, nullptr, 0))
    {
        NetworkError("Failed to connect to NAT facilitator at %s\n", facilitator.ToString().c_str());
        return kPeerStartFailed;
    }
    NetworkDebugLog("Sent connect request to facilitator at %s\n", facilitator.ToString().c_str());
    RakNetGUID target;
    if (!target.FromString(guid.c_str()))
        target.g = 0;
    target.systemIndex = 0xFFFF;
    // No connection to the server is requested yet, only one to the facilitator. The target's GUID
    // and password wait in the members until punch-through can begin.
    m_ServerGUID = target;
    return kConnectOK;
}

void NetworkManager::Disconnect(int blockMilliseconds, bool resetParameters)
{
    if (gHooks.disconnectMasterServer != nullptr)
        gHooks.disconnectMasterServer();
    // Negative times are raised to 0 before the cast, as -1 would turn into a block of over four
    // billion milliseconds.
    m_Peer->Shutdown((unsigned)std::max(0, blockMilliseconds));
    // Sent before the fields below are reset, so handlers can still see the old role, player ID
    // and player table. Nothing is sent if no session was running.
    if (m_PeerType == kServer || m_PeerType == kClient)
        SendToAll(kOnDisconnectedFromServer, ID_DISCONNECTION_NOTIFICATION, true);
    // Security and the incoming password are settings rather than session state, so a server
    // restart can ask to keep them.
    if (resetParameters)
    {
        m_Peer->DisableSecurity();
        m_Peer->SetIncomingPassword(nullptr, 0);
    }
    m_Players.clear();
    m_PeerType = kDisconnected;
    // Back on even if scripts had paused it; otherwise NetworkUpdate would receive nothing in the
    // next session.
    m_MessageQueueRunning = true;
    m_SendingEnabled = 0;
    m_LevelPrefix = 0;
    m_RPCBuffer.clear();
    m_ServerAddress = UNASSIGNED_SYSTEM_ADDRESS;
    m_InitSentTo = UNASSIGNED_SYSTEM_ADDRESS;
    m_PlayerIDReceived = false;
    m_ServerPassword.clear();
    m_PlayerID = -1;
    m_HighestPlayerID = 0;
    m_WaitingForPong = false;
    m_PingedHosts.clear();
    // Before any possible time, so the first update with players is not held back: at 15 sends a
    // second, 0.067 - 1 is below 0.
    m_LastSendTime = -1.0f;
    // Dropping all slots makes the next session number them from 0 again. The hook below clears
    // the per-connection state that the views hold.
    m_UsedInitIndices.resize(0);
    if (gViewHooks.clearConnectionState != nullptr)
        for (IntrusiveListNode* node = m_AllSources.First(); node != m_AllSources.End(); node = node->GetNext())
            gViewHooks.clearConnectionState(*ViewOf(node));
}

void NetworkManager::CloseConnection(int player, bool sendNotification)
{
    const SystemAddress address = GetSystemAddressFromIndex(player);
    if (address == UNASSIGNED_SYSTEM_ADDRESS)
    {
        NetworkError("Couldn't close connection because the player is not connected.");
        return;
    }
    // Only the peer is asked to close; the player's entry in m_Players is not removed here.
    m_Peer->CloseConnection(address, sendNotification, 0, LOW_PRIORITY);
}

int NetworkManager::InitializeSecurity()
{
    // The security layer must be set up before the peer starts, so this belongs ahead of
    // InitializeServer, whose restart keeps it.
    if (m_Peer->IsActive())
    {
        NetworkError("You may not be connected when initializing security layer.");
        return -1;
    }
    return m_Peer->InitializeSecurity(nullptr, nullptr, nullptr, nullptr) ? 0 : -1;
}

// ------------------------------------------------------------ settings

void NetworkManager::SetMaxConnections(int connections)
{
    // -1 means the number of players now connected, which closes the session to further ones while
    // keeping those present.
    if (connections == -1)
        connections = (int)m_Players.size();
    m_MaxConnections = connections;
    // The stored value is not clamped, only what the peer receives: 70000 is stored as given but
    // limits the peer to 65535, and -5 limits it to 0.
    m_Peer->SetMaximumIncomingConnections((unsigned short)std::max(0, std::min(connections, 0xFFFF)));
}

void NetworkManager::SetIncomingPassword(const std::string& password)
{
    // An empty string is passed as null, which removes the password. The length goes along, so the
    // bytes need not end in a zero.
    m_Peer->SetIncomingPassword(password.empty() ? nullptr : password.data(), (int)password.size());
}

std::string NetworkManager::GetIncomingPassword() const
{
    int length = 0;
    // The first call has no buffer and only reports the length; the second fills a string of that
    // size.
    m_Peer->GetIncomingPassword(nullptr, &length);
    std::string password((size_t)std::max(0, length), '\0');
    if (length > 0)
        m_Peer->GetIncomingPassword(&password[0], &length);
    return password;
}

void NetworkManager::SetUseNat(bool on)
{
    // m_UseNat mirrors whether the plugin is attached. Returning early keeps it from being
    // attached twice, and the destructor relies on the flag to know whether to detach.
    if (on == m_UseNat)
        return;
    m_UseNat = on;
    if (on)
        m_Peer->AttachPlugin(&m_NatPunchthrough);
    else
        m_Peer->DetachPlugin(&m_NatPunchthrough);
}

void NetworkManager::SetProxyAddress(const std::string& ip, int port)
{
    // An empty IP means not set: GetProxyAddress will then resolve the built-in host name. The
    // facilitator setter works the same way.
    m_ProxyIP = ip;
    m_ProxyAddress = SystemAddress(ip.c_str(), (uint16_t)port);
}

void NetworkManager::SetFacilitatorAddress(const std::string& ip, int port)
{
    m_FacilitatorIP = ip;
    m_FacilitatorAddress = SystemAddress(ip.c_str(), (uint16_t)port);
}

std::string NetworkManager::GetFacilitatorIP()
{
    // Called for its side effect of filling m_FacilitatorIP. If the lookup fails, the error is
    // logged and the result is empty.
    GetFacilitatorAddress(true);
    return m_FacilitatorIP;
}

int NetworkManager::GetFacilitatorPort()
{
    return GetFacilitatorAddress(true).port;
}

void NetworkManager::SetConnectionTesterAddress(const std::string& ip, int port)
{
    m_ConnTesterIP = ip;
    m_ConnTesterAddress = SystemAddress(ip.c_str(), (uint16_t)port);
    if (!m_ConnTester)
        m_ConnTester.reset(new ConnectionTester(*this, m_ConnTesterAddress));
    // The tester is created once and kept, so a later call only gives it the new address. The old
    // test result is dropped, and NetworkUpdate overwrites it from the tester each frame.
    m_ConnTester->SetAddress(m_ConnTesterAddress);
    m_ConnStatus = -1;
}

SystemAddress NetworkManager::GetFacilitatorAddress(bool resolve)
{
    // The name is looked up only while the IP string is empty, so one success is kept for later
    // calls. After a failure the stored address is returned as it is, and the next resolving call
    // tries again and may log again.
    if (m_FacilitatorIP.empty() && resolve && !ResolveInto(Hosts().facilitator, &m_FacilitatorAddress, &m_FacilitatorIP))
        NetworkError("Cannot resolve facilitator address, make sure you are connected to the internet before attempting operations which require access to the facilitator (like connection testing) or set the address to something accessible to you.");
    return m_FacilitatorAddress;
}

SystemAddress NetworkManager::GetProxyAddress()
{
    if (m_ProxyIP.empty() && !ResolveInto(Hosts().proxy, &m_ProxyAddress, &m_ProxyIP))
        NetworkError("Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server.");
    return m_ProxyAddress;
}

SystemAddress NetworkManager::GetConnectionTesterAddress()
{
    if (m_ConnTesterIP.empty() && !ResolveInto(Hosts().tester, &m_ConnTesterAddress, &m_ConnTesterIP))
        NetworkError("Cannot resolve connection tester address, you must be connected to the internet before performing this or set the address to something accessible to you.");
    return m_ConnTesterAddress;
}

// ------------------------------------------------------------ players

std::vector<int> NetworkManager::GetConnectedPlayers() const
{
    std::vector<int> players;
    for (const PlayerTable& player : m_Players)
        players.push_back(player.playerIndex);
    return players;
}

int NetworkManager::GetAveragePing(int player)
{
    const SystemAddress address = GetSystemAddressFromIndex(player);
    if (address == UNASSIGNED_SYSTEM_ADDRESS)
        return -1;
    return m_Peer->GetAveragePing(address);
}

std::string NetworkManager::GetIPAddress(int player) const
{
    // A server behind a proxy is reached at the proxy's address, so that is what the special
    // player index yields.
    if (player == kProxyPlayer && m_UseProxy && IsServer())
        return m_ProxyAddress.ToString(false);
    // The local player ID is -1 until one is assigned. Without the second test, asking for player
    // -1 at that time would return the local address.
    if (player == m_PlayerID && player != -1)
        return m_Peer->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS).ToString(false);
    const SystemAddress address = GetSystemAddressFromIndex(player);
    return address == UNASSIGNED_SYSTEM_ADDRESS ? std::string() : address.ToString(false);
}

int NetworkManager::GetPort(int player) const
{
    if (player == kProxyPlayer && m_UseProxy && IsServer())
        return m_RelayPort;
    if (player == m_PlayerID && player != -1)
        return GetLocalPort();
    const SystemAddress address = GetSystemAddressFromIndex(player);
    return address == UNASSIGNED_SYSTEM_ADDRESS ? 0 : address.port;
}

std::string NetworkManager::GetGUID(int player) const
{
    if (player == kProxyPlayer && m_UseProxy && IsServer())
        return m_Peer->GetGuidFromSystemAddress(m_ProxyAddress).ToString();
    if (player == m_PlayerID && player != -1)
        return GetLocalGUID();
    for (const PlayerTable& entry : m_Players)
        if (entry.playerIndex == player)
            return entry.guid;
    return std::string();
}

std::string NetworkManager::GetExternalIP() const
{
    return m_Peer->GetExternalID(UNASSIGNED_SYSTEM_ADDRESS).ToString(false);
}

int NetworkManager::GetExternalPort() const
{
    return m_Peer->GetExternalID(UNASSIGNED_SYSTEM_ADDRESS).port;
}

int NetworkManager::GetLocalPort() const
{
    // Returns 0 while the peer is not running, as there is no bound port to report.
    return m_Peer->IsActive() ? m_Peer->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS).port : 0;
}

std::string NetworkManager::GetLocalGUID() const
{
    return m_Peer->GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS).ToString();
}

double NetworkManager::GetTime() const
{
    // RakNet counts in milliseconds; dividing by a double keeps the fraction, so 1500 gives 1.5
    // seconds.
    return (double)RakNet::GetTime() / 1000.0;
}

// ------------------------------------------------------------ groups

namespace
{
// Sets or clears the group's bit of the mask.
void SetGroupBit(uint32_t& mask, int group, bool enabled)
{
    // The group must be 0 to 31, since a wider shift is undefined; the callers check this first.
    // Group 3 sets or clears the value 8, and the unsigned 1 makes group 31 valid too.
    if (enabled)
        mask |= 1u << group;
    else
        mask &= ~(1u << group);
}
} // namespace

void NetworkManager::SetSendingEnabled(int player, int group, bool enabled)
{
    PlayerTable* entry = GetPlayerEntry(player);
    if (entry == nullptr)
    {
        NetworkError("SetSendingEnabled failed because the player is not connected.");
        return;
    }
    // An unknown player is reported, but a group out of range is ignored without a message.
    if (group < 0 || group > 31)
        return;
    NetworkDebugLog("%s sending group %d for player %d", enabled ? "Enabling" : "Disabling", group, player);
    SetGroupBit(entry->maySendGroups, group, enabled);
}

void NetworkManager::SetReceivingEnabled(int player, int group, bool enabled)
{
    PlayerTable* entry = GetPlayerEntry(player);
    if (entry == nullptr)
    {
        NetworkError("SetReceivingEnabled failed because the player is not connected.");
        return;
    }
    if (group >= 0 && group <= 31)
        SetGroupBit(entry->mayReceiveGroups, group, enabled);
}

void NetworkManager::SetSendingGlobal(int group, bool enabled)
{
    // This mask is separate from the per-player ones. SendStateUpdates tests it before a view is
    // sent at all, while MaySendToPlayer looks only at the player's own mask.
    if (group >= 0 && group <= 31)
        SetGroupBit(m_SendingEnabled, group, enabled);
}

bool NetworkManager::MaySendToPlayer(const SystemAddress& address, int group) const
{
    // The lookup has no const form, so constness is cast away; the entry is only read.
    const PlayerTable* entry = const_cast<NetworkManager*>(this)->GetPlayerEntryByAddress(address);
    if (entry == nullptr)
    {
        NetworkDebugLog("NetworkPlayer instance not found for address %s, probably not connected",
                        address.ToString().c_str());
        return false;
    }
    return group >= 0 && group <= 31 && (entry->maySendGroups & (1u << group)) != 0;
}

bool NetworkManager::MayReceiveFromPlayer(const SystemAddress& address, int group) const
{
    const PlayerTable* entry = const_cast<NetworkManager*>(this)->GetPlayerEntryByAddress(address);
    // An unknown address or a group outside 0 to 31 counts as not allowed, and the range test
    // protects the shift after it.
    return entry != nullptr && group >= 0 && group <= 31 && (entry->mayReceiveGroups & (1u << group)) != 0;
}

// ------------------------------------------------------------ the player table

int NetworkManager::GetIndexFromSystemAddress(const SystemAddress& address) const
{
    for (const PlayerTable& player : m_Players)
        if (player.playerAddress == address)
            return player.playerIndex;
    // -1 is also the local ID before one is assigned, so callers must not take it for a player.
    return -1;
}

SystemAddress NetworkManager::GetSystemAddressFromIndex(int player) const
{
    for (const PlayerTable& entry : m_Players)
        if (entry.playerIndex == player)
            return entry.playerAddress;
    return UNASSIGNED_SYSTEM_ADDRESS;
}

PlayerTable* NetworkManager::GetPlayerEntry(int player)
{
    // The pointer leads into m_Players and must not be kept past a change to the table;
    // Disconnect, for one, empties it.
    for (PlayerTable& entry : m_Players)
        if (entry.playerIndex == player)
            return &entry;
    return nullptr;
}

PlayerTable* NetworkManager::GetPlayerEntryByAddress(const SystemAddress& address)
{
    for (PlayerTable& entry : m_Players)
        if (entry.playerAddress == address)
            return &entry;
    return nullptr;
}

// ------------------------------------------------------------ views and slots

NetworkView* NetworkManager::ViewIDLookup(const NetworkViewID& viewID)
{
    // Searches the synchronised views first, then the others, and returns the first match. Without
    // the getViewID hook nothing can match, so every lookup logs the error and returns null.
    if (gViewHooks.getViewID != nullptr)
        for (IntrusiveList* list : { &m_Sources, &m_NonSyncSources })
            for (IntrusiveListNode* node = list->First(); node != list->End(); node = node->GetNext())
                if (gViewHooks.getViewID(*ViewOf(node)) == viewID)
                    return ViewOf(node);
    NetworkError("View ID %s not found during lookup. Strange behaviour may occur", viewID.ToString().c_str());
    return nullptr;
}

int NetworkManager::AllocateSlotIndex()
{
    // Takes the lowest free slot, so the indices stay small. With slots 0 and 2 in use this
    // returns 1; with 0 and 1 in use the loop finds nothing and the set grows to give 2.
    for (uint32_t i = 0; i < m_UsedInitIndices.size(); ++i)
    {
        if (m_UsedInitIndices.test(i))
            continue;
        m_UsedInitIndices.set(i);
        // Every view is told to reset this slot, so a player who takes over a freed index does not
        // inherit state recorded for the previous holder.
        if (gViewHooks.resetSlot != nullptr)
            for (IntrusiveListNode* node = m_AllSources.First(); node != m_AllSources.End(); node = node->GetNext())
                gViewHooks.resetSlot(*ViewOf(node), (int)i);
        return (int)i;
    }
    const uint32_t index = m_UsedInitIndices.size();
    // The new bit is created already set, which marks the slot as taken in one step.
    m_UsedInitIndices.resize(index + 1, true);
    if (gViewHooks.resetSlot != nullptr)
        for (IntrusiveListNode* node = m_AllSources.First(); node != m_AllSources.End(); node = node->GetNext())
            gViewHooks.resetSlot(*ViewOf(node), (int)index);
    return (int)index;
}

void NetworkManager::SendRPCBuffer(PlayerTable& player)
{
    // One time for the whole buffer.
    RakNetTime now = RakNet::GetTime();
    // Calls go out in the order they were buffered, and reliable ordered delivery on a single
    // channel keeps that order at the receiver. A call that fails is logged and the rest are still
    // sent.
    for (RPCMsg& call : m_RPCBuffer)
    {
        // A call without parameters has no stream and is sent as null data with 0 bits.
        const char* data = reinterpret_cast<const char*>(call.parameters ? call.parameters->GetData() : nullptr);
        const unsigned bits = call.parameters ? call.parameters->GetNumberOfBitsUsed() : 0;
        if (player.relayed)
        {
            // A relayed player cannot be addressed directly, so the call goes to the proxy behind
            // a header with the message type and then the player's address. The order of the two
            // writes is part of the format.
            RakNet::BitStream header;
            header.Write((unsigned char)MsgProxyToClient);
            header.Write(player.playerAddress);
            if (!m_Peer->RPC(call.name.c_str(), data, bits, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ProxyAddress, false,
                             &now, &header))
                NetworkError("Couldn't send buffered RPCs to proxied client");
        }
        else if (!m_Peer->RPC(call.name.c_str(), data, bits, HIGH_PRIORITY, RELIABLE_ORDERED, 0, player.playerAddress,
                              false, &now))
            NetworkError("Couldn't send buffered RPCs to client");
    }
}

// ------------------------------------------------------------ the frame

void NetworkManager::NetworkUpdate()
{
    // Scripts loaded since the last frame may have brought RPC names.
    RegisterNewScriptRPCNames(*m_Peer);
    // Left null while the message queue is paused, which skips the packet loop below but not the
    // timeouts, the tester or the pings.
    m_Packet = nullptr;
    if (m_MessageQueueRunning)
        m_Packet = m_Peer->Receive();

    if (m_WaitingForPong && NetworkWallClockSeconds() - m_PongWaitStart > kMultiAddressTimeoutSeconds)
    {
        // Cleared before the failure message, so the timeout is reported once and not again each
        // frame.
        m_WaitingForPong = false;
        m_PingedHosts.clear();
        NetworkError("Unable to connect internally to NAT target(s), no response.");
        FailToConnect(-5);
    }

    if (m_ConnTester)
        m_ConnStatus = m_ConnTester->Update();

    // Pings run one at a time. Those queued behind a running thread are started from here, at most
    // one per frame.
    if (!m_PingQueue.empty() && !m_PingThread.IsRunning())
        StartQueuedPing();

    while (m_Packet != nullptr)
    {
        // An empty packet gets ID 0 instead of reading past its data. A timestamped packet carries
        // its real ID behind the time, and the length is checked before that byte is read.
        unsigned char id = m_Packet->length > 0 ? m_Packet->data[0] : 0;
        if (id == ID_TIMESTAMP && m_Packet->length > kTimestampedIDOffset)
            id = m_Packet->data[kTimestampedIDOffset];
        // Master server packets are kept away from ProcessPacket even when there is no handler, in
        // which case they are dropped.
        if (gHooks.isMasterServerPacket != nullptr && gHooks.isMasterServerPacket(*m_Packet))
        {
            if (gHooks.handleMasterServerPacket != nullptr)
                gHooks.handleMasterServerPacket(*m_Packet);
        }
        else
            ProcessPacket(id);
        m_Peer->DeallocatePacket(m_Packet);
        // The flag is read again after each packet, so a handler that pauses the queue stops the
        // loop at once and the remaining packets are not received this frame.
        m_Packet = m_MessageQueueRunning ? m_Peer->Receive() : nullptr;
    }

    if (!m_Peer->IsActive())
        return;

    TimeManager* time = GetTimeManagerPtr();
    const double now = time != nullptr ? time->GetRealtimeSinceStartup() : 0.0;
    // The rate is tested first because a rate of 0 turns updates off and must not reach the
    // division. At 15 per second, a send at 10.0 allows the next one just after 10.067.
    if (m_Sendrate > 0.0f && 1.0 / m_Sendrate + m_LastSendTime < now && !m_Players.empty())
    {
        SendStateUpdates();
        // Counts from the actual send, so after a slow frame the missed updates are not made up in
        // a burst.
        m_LastSendTime = (float)now;
    }
    RakSleep(0);
}

void NetworkManager::SendStateUpdates()
{
    const SystemAddress own = m_Peer->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS);
    if (gViewHooks.sendState != nullptr)
        for (IntrusiveListNode* node = m_Sources.First(); node != m_Sources.End();)
        {
            NetworkView& view = *ViewOf(node);
            // The loop steps forward before the hooks run, so it does not touch this view's node
            // again after it is sent.
            node = node->GetNext();
            const int group = gViewHooks.getGroup != nullptr ? gViewHooks.getGroup(view) : 0;
            // The range test comes before the shift. After a Disconnect the mask is 0, so no view
            // is sent until groups are enabled again.
            if (group < 0 || group > 31 || (m_SendingEnabled & (1u << group)) == 0)
                continue;
            // The server sends every view that passed the group test, while a client sends only
            // views whose owner address is its own.
            if (IsServer())
                gViewHooks.sendState(view, true);
            else if (gViewHooks.getOwnerAddress != nullptr && gViewHooks.getOwnerAddress(view) == own)
                gViewHooks.sendState(view, false);
        }
}

void NetworkManager::OnQuit()
{
    // The session ends first, while the settings it was started with are still in place; they go
    // back to their defaults afterwards.
    Disconnect(kQuitBlock, true);
    m_MinimumViewIDs = kDefaultMinimumViewIDs;
    SetUseNat(false);
    SetFacilitatorAddress("", kDefaultFacilitatorPort);
    // Cleared by hand and not through SetConnectionTesterAddress, because that would create a
    // tester when none exists.
    m_ConnTesterIP.clear();
    m_ConnTesterAddress = SystemAddress();
    m_ConnTesterAddress.port = kDefaultConnectionTesterPort;
    m_ConnTester.reset();
    m_ConnStatus = -1;
    m_MaxConnections = 0;
    StopPingThread();
    SetProxyAddress("", kDefaultProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

// ------------------------------------------------------------ ping

void NetworkManager::PingWrapper(PingTime* ping)
{
    // This reference keeps the ping alive while it waits in the queue and is handed on to the
    // thread when it runs.
    ping->Retain();
    if (m_PingThread.IsRunning())
    {
        m_PingQueue.push_back(ping);
        return;
    }
    // With the thread idle, the new ping goes to the front because StartQueuedPing takes from
    // there. If A and B were still waiting, C would run before them.
    m_PingQueue.push_front(ping);
    StartQueuedPing();
}

void NetworkManager::StartQueuedPing()
{
    // The queue must not be empty: NetworkUpdate checks this and PingWrapper has just added an
    // entry.
    PingTime* ping = m_PingQueue.front();
    m_PingQueue.pop_front();
    // The last run has ended; its thread is joined before the next starts.
    m_PingThread.WaitForExit(false);
    if (!m_PingThread.Run(&PingThreadProc, ping, 0, -1))
    {
        // If the thread cannot start, the ping is finished here with a time of -1, so code polling
        // it does not wait forever. The reference from PingWrapper is then given back, as no
        // thread will use it.
        ping->SetTime(-1);
        ping->SetIsDone(true);
        ping->Release();
    }
}

void NetworkManager::StopPingThread()
{
    // Callers rely on the thread having ended on return: the destructor goes on to tear down the
    // queue and the peer.
    m_PingThread.WaitForExit(true);
}

/*
 * Keeps this host's row on a master server current and fetches lists of other hosts from it.
 * Registration travels over the network manager's peer, queries over a peer owned here, and both
 * share one master server address that a redirect can replace. Connecting is asynchronous:
 * m_Connecting and m_QueryPending remember what is waiting, and HandlePacket sends it once the
 * connection is accepted. Packets reach HandlePacket from the query peer through NetworkUpdate, or
 * through the hooks set in InitializeClass. NetworkUpdate also resends the row when its values
 * change and closes an idle query peer.
 */
#include "Runtime/Network/MasterServerInterface.h"

#include <climits>
#include <cstring>

#include "Platform/Network/BitStream.h"
#include "Platform/Network/KitMessages.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"

IMPLEMENT_CLASS(MasterServerInterface, &MasterServerInterface::InitializeClass, &MasterServerInterface::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(MasterServerInterface)

namespace
{
std::string gBuiltinHost;

const char* const kCellNames[MasterServerInterface::kCellCount] = {
    "NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment",
};
const DataStructures::Table::ColumnType kCellTypes[MasterServerInterface::kCellCount] = {
    DataStructures::Table::NUMERIC, DataStructures::Table::STRING, DataStructures::Table::NUMERIC,
    DataStructures::Table::NUMERIC, DataStructures::Table::NUMERIC, DataStructures::Table::BINARY,
    DataStructures::Table::NUMERIC, DataStructures::Table::STRING,
};
// These positions index kCellNames, kCellTypes and m_Cells alike, so a column added or moved here
// has to be added or moved in both tables too, with kCellCount to match.
enum
{
    kCellNat,
    kCellGameName,
    kCellPlayers,
    kCellLimit,
    kCellPassword,
    kCellIP,
    kCellPort,
    kCellComment,
};

// A numeric cell as an int; values no int holds (and NaN) read as 0.
int CellInt(const DataStructures::Table::Cell& cell)
{
    // The range is tested before the cast because converting a double that int cannot hold is
    // undefined. The test is written as a negation so that NaN, which fails both comparisons,
    // lands here too: 3e9 gives 0, while 2.9 passes and is cut to 2.
    if (cell.isEmpty || !(cell.i >= (double)INT_MIN && cell.i <= (double)INT_MAX))
        return 0;
    return (int)cell.i;
}

bool HasText(const DataStructures::Table::Cell& cell)
{
    return !cell.isEmpty && !cell.c.empty();
}

bool HookIsMasterServerPacket(const Packet& packet)
{
    // The hooks use the pointer accessor because they are plain functions that can be called while
    // no instance exists; then no packet counts as the master server's.
    const MasterServerInterface* master = GetMasterServerInterfacePtr();
    return master != nullptr && master->IsMasterServerPacket(packet);
}

void HookHandleMasterServerPacket(Packet& packet)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->HandlePacket(packet);
}

void HookDisconnectMasterServer()
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->OnNetworkDisconnect();
}
} // namespace

MasterServerInterface& GetMasterServerInterface()
{
    return static_cast<MasterServerInterface&>(GetManagerFromContext(ManagerContext::kMasterServerInterface));
}

MasterServerInterface* GetMasterServerInterfacePtr()
{
    return static_cast<MasterServerInterface*>(GetManagerPtrFromContext(ManagerContext::kMasterServerInterface));
}

void MasterServerInterfaceFrameUpdate()
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->NetworkUpdate();
}

void MasterServerInterface::InitializeClass()
{
    // The current hooks are read first and written back whole, so the entries that belong to
    // others survive. CleanupClass clears its three the same way.
    NetworkManagerHooks hooks = GetNetworkManagerHooks();
    hooks.isMasterServerPacket = &HookIsMasterServerPacket;
    hooks.handleMasterServerPacket = &HookHandleMasterServerPacket;
    hooks.disconnectMasterServer = &HookDisconnectMasterServer;
    SetNetworkManagerHooks(hooks);
}

void MasterServerInterface::CleanupClass()
{
    NetworkManagerHooks hooks = GetNetworkManagerHooks();
    hooks.isMasterServerPacket = nullptr;
    hooks.handleMasterServerPacket = nullptr;
    hooks.disconnectMasterServer = nullptr;
    SetNetworkManagerHooks(hooks);
}

void MasterServerInterface::SetBuiltinHostName(const std::string& host)
{
    // Only stored here; ResolveAddress looks the name up when an address is needed and none has
    // been set.
    gBuiltinHost = host;
}

// The query plugin is not attached yet; ConnectForQuery does that on first use. m_LastUpdateTime
// starts at 0 so that the first RegisterHost is not held back by the debounce, and m_LastQueryTime
// starts at the present so that the idle time counts from here.
MasterServerInterface::MasterServerInterface(BaseAllocator* allocator, int mode)
    : GlobalGameManager(allocator, mode)
    , m_QueryPeer(RakNetworkFactory::GetRakPeerInterface())
    , m_RegistrationPeer(nullptr)
    , m_QueryClientAttached(false)
    , m_Connecting(false)
    , m_QueryPending(false)
    , m_Registered(false)
    , m_HaveRowID(false)
    , m_RowID(0)
    , m_LastUpdateTime(0)
    , m_Version{ 2, 0, 0 }
    , m_UpdateRate(kDefaultUpdateRate)
    , m_DedicatedServer(false)
    , m_LastQueryTime(NetworkWallClockSeconds())
{
    m_MasterServerAddress.port = kDefaultPort;
    for (int i = 0; i < kCellCount; ++i)
    {
        m_Cells[i].columnName = kCellNames[i];
        m_Cells[i].columnType = kCellTypes[i];
    }
}

MasterServerInterface::~MasterServerInterface()
{
    // Both plugins are members, so each leaves its peer before it is destroyed. Only the query
    // peer is destroyed here; the registration peer belongs to the network manager.
    DetachRegistrationClient();
    if (m_QueryClientAttached)
        m_QueryPeer->DetachPlugin(&m_QueryClient);
    RakNetworkFactory::DestroyRakPeerInterface(m_QueryPeer);
}

// ------------------------------------------------------------ settings

void MasterServerInterface::SetIPAddress(const std::string& address)
{
    // An empty m_MasterServerIP means "no address yet" throughout this class. Clearing it first
    // means that an empty or unusable address leaves that state behind, and the next
    // ResolveAddress falls back to the built-in host. Only the binary part of the address is
    // reset, so the port stays.
    m_MasterServerIP.clear();
    m_MasterServerAddress.binaryAddress = UNASSIGNED_SYSTEM_ADDRESS.binaryAddress;
    if (address.empty())
        return;
    SystemAddress parsed = m_MasterServerAddress;
    if (!parsed.SetBinaryAddress(address.c_str()))
    {
        NetworkError("Cannot resolve master server address %s", address.c_str());
        return;
    }
    m_MasterServerAddress = parsed;
    m_MasterServerIP = address;
}

// Looks the built-in host up at most until it succeeds; the result is then kept in
// m_MasterServerIP and reused. On failure it still returns an address, one that leads nowhere, so
// callers have to check m_MasterServerIP before using it.
SystemAddress MasterServerInterface::ResolveAddress()
{
    if (m_MasterServerIP.empty())
    {
        SystemAddress resolved = m_MasterServerAddress;
        const std::string ip = gBuiltinHost.empty() ? std::string() : ResolveHostName(gBuiltinHost);
        if (!ip.empty() && resolved.SetBinaryAddress(ip.c_str()))
        {
            m_MasterServerAddress = resolved;
            m_MasterServerIP = ip;
        }
        else
            NetworkError("Cannot resolve master server address, you must be connected to the internet before using it or set the address to something accessible to you.");
    }
    return m_MasterServerAddress;
}

bool MasterServerInterface::IsMasterServerPacket(const Packet& packet) const
{
    // Without the first test, packets could be compared with an address that was never resolved.
    return !m_MasterServerIP.empty() && packet.systemAddress == m_MasterServerAddress;
}

// ------------------------------------------------------------ registration

void MasterServerInterface::AttachRegistrationClient()
{
    RakPeerInterface* peer = GetNetworkManager().GetPeer();
    // Calling this again for the same peer does nothing. If the manager has a different peer now,
    // the plugin leaves the old one first, so it is attached to one peer at a time.
    if (m_RegistrationPeer == peer)
        return;
    DetachRegistrationClient();
    peer->AttachPlugin(&m_RegistrationClient);
    m_RegistrationPeer = peer;
}

void MasterServerInterface::DetachRegistrationClient()
{
    if (m_RegistrationPeer == nullptr)
        return;
    m_RegistrationPeer->DetachPlugin(&m_RegistrationClient);
    m_RegistrationPeer = nullptr;
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    // A call that comes too early is dropped, not queued. SendRegistration has no such limit,
    // which lets HandlePacket call it as soon as the connection stands.
    if (m_Connecting || NetworkWallClockSeconds() - m_LastUpdateTime < kRegistrationDebounceSeconds)
        return;
    SendRegistration(gameType, gameName, comment);
}

// Works in one or two passes. With a connection the row goes out at once; without one the names
// are kept, EnsureRegistrationConnection starts connecting, and ID_CONNECTION_REQUEST_ACCEPTED
// brings HandlePacket back here with the stored names. The checks come before the names are
// stored, so a refused call leaves the earlier registration's names alone.
void MasterServerInterface::SendRegistration(const std::string& gameType, const std::string& gameName,
                                             const std::string& comment)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (gameType.empty())
    {
        NetworkError("Empty game type given during host registration, aborting");
        BroadcastMessageWithInt(kOnMasterServerEvent, kEventEmptyGameType);
        return;
    }
    if (gameName.empty())
    {
        NetworkError("Empty game name given during host registration, aborting");
        BroadcastMessageWithInt(kOnMasterServerEvent, kEventEmptyGameName);
        return;
    }
    if (manager == nullptr || manager->GetLocalPort() == 0)
    {
        NetworkError("It's not possible to register a host until it is running.");
        BroadcastMessageWithInt(kOnMasterServerEvent, kEventNotRunning);
        return;
    }
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    AttachRegistrationClient();
    if (!EnsureRegistrationConnection())
        return;

    // The result is ignored on purpose of a registration: the row is sent even when no value has
    // changed, for the master server may not have it yet.
    BuildHostCells();
    m_LastUpdateTime = NetworkWallClockSeconds();
    m_RegistrationClient.UpdateRow(m_Version, m_GameType.c_str(), nullptr, LightweightDatabaseClient::kUpdateOrAdd,
                                   false, 0, m_Cells, kCellCount, m_MasterServerAddress, false);
    NetworkLog("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s",
               manager->GetUseNat() ? "" : "non-",
               (m_GameName + "\", \"" + m_Comment).c_str(), CellInt(m_Cells[kCellPlayers].cellValue),
               CellInt(m_Cells[kCellLimit].cellValue),
               m_Cells[kCellPassword].cellValue.i != 0 ? "password protected" : "not password protected");
    // From here on NetworkUpdate may send updates; it is set only once a row has really been
    // handed over.
    m_Registered = true;
}

// True means that a row can be sent now. False covers both a failed attempt and one just begun;
// only the latter sets m_Connecting, and its outcome arrives in HandlePacket.
bool MasterServerInterface::EnsureRegistrationConnection()
{
    RakPeerInterface* peer = GetNetworkManager().GetPeer();
    const SystemAddress address = ResolveAddress();
    if (!m_MasterServerIP.empty() && peer->IsConnected(address))
        return true;
    NetworkDebugLog("Attempting to connect to master server at %s:%d", m_MasterServerIP.c_str(), (int)address.port);
    if (m_MasterServerIP.empty() ||
        !peer->Connect(address.ToString(false).c_str(), address.port, nullptr, 0, 0, 12, 500, 0))
    {
        NetworkError("Internal error while attempting to connect to master server\n");
        BroadcastMessageWithInt(kOnFailedToConnectToMasterServer, -5);
        return false;
    }
    m_Connecting = true;
    return false;
}

// Fills m_Cells from the manager's present state and returns whether anything differs from what
// they held. The cells thus double as the record of the last row built, which is how
// SendHostUpdate avoids sending the same row twice.
bool MasterServerInterface::BuildHostCells()
{
    NetworkManager& manager = GetNetworkManager();
    // A server that is not dedicated has a player of its own, counted in both numbers: 3 connected
    // players with a maximum of 8 connections are listed as 4 of 9, on a dedicated server as 3 of
    // 8.
    const int extra = m_DedicatedServer ? 0 : 1;
    const double nat = manager.GetUseNat() ? 1.0 : 0.0;
    const double players = (double)(manager.GetConnectedPlayers().size() + extra);
    const double limit = (double)(manager.GetMaxConnections() + extra);
    const double password = manager.GetIncomingPassword().empty() ? 0.0 : 1.0;
    const double port = (double)manager.GetLocalPort();

    char addresses[kMaxInterfaceAddresses][kInterfaceAddressLength];
    // Cleared so that the bytes behind each address are zero. They become part of the IP cell,
    // where leftovers would make equal addresses look changed in the comparison below, and
    // ReadHostList takes a zero as the end of an address.
    std::memset(addresses, 0, sizeof(addresses));
    const int count = GetNetworkInterfaceAddresses(addresses);
    std::string ip;
    if (count < 0)
        NetworkError("Could not retreive internal IP address. Host registration failed.");
    else
        ip.assign(&addresses[0][0], (size_t)count * kAddressSlotLength);

    const DataStructures::Table::Cell* cells[kCellCount];
    for (int i = 0; i < kCellCount; ++i)
        cells[i] = &m_Cells[i].cellValue;
    // A text cell that is still empty counts as a change, so the first build returns true whatever
    // the values are.
    const bool filled = !cells[kCellGameName]->isEmpty && !cells[kCellIP]->isEmpty && !cells[kCellComment]->isEmpty;
    if (filled && cells[kCellNat]->i == nat && cells[kCellGameName]->c == m_GameName && cells[kCellPlayers]->i == players &&
        cells[kCellLimit]->i == limit && cells[kCellPassword]->i == password && cells[kCellIP]->c == ip &&
        cells[kCellPort]->i == port && cells[kCellComment]->c == m_Comment)
        return false;

    m_Cells[kCellNat].cellValue.Set(nat);
    m_Cells[kCellGameName].cellValue.Set(m_GameName);
    m_Cells[kCellPlayers].cellValue.Set(players);
    m_Cells[kCellLimit].cellValue.Set(limit);
    m_Cells[kCellPassword].cellValue.Set(password);
    m_Cells[kCellIP].cellValue.Set(ip);
    m_Cells[kCellPort].cellValue.Set(port);
    m_Cells[kCellComment].cellValue.Set(m_Comment);
    return true;
}

void MasterServerInterface::SendHostUpdate()
{
    // The order matters: BuildHostCells overwrites the record it compares with. Run without a
    // connection, it would store new values that were never sent, and the next call would find
    // nothing changed. When nothing has changed m_LastUpdateTime stays as it is, so NetworkUpdate
    // asks again on its next call and a later change goes out without another full wait.
    if (!EnsureRegistrationConnection() || !BuildHostCells())
        return;
    m_LastUpdateTime = NetworkWallClockSeconds();
    // Until the master server has sent an identifier the row goes out without one; afterwards the
    // identifier names the row to be changed.
    if (!m_HaveRowID)
    {
        m_RegistrationClient.UpdateRow(m_Version, m_GameType.c_str(), nullptr, LightweightDatabaseClient::kUpdateOrAdd,
                                       false, 0, m_Cells, kCellCount, m_MasterServerAddress, false);
        NetworkDebugLog("Sent new host update to master server");
    }
    else
    {
        m_RegistrationClient.UpdateRow(m_Version, m_GameType.c_str(), nullptr, LightweightDatabaseClient::kUpdateOrAdd,
                                       true, m_RowID, m_Cells, kCellCount, m_MasterServerAddress, false);
        NetworkDebugLog("Sent host update to master server with identifier %u", m_RowID);
    }
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        RakPeerInterface* peer = manager->GetPeer();
        // The row can be removed only by its identifier and over a live connection; otherwise just
        // the local state is forgotten. This has to come before the detaching below, since the
        // request goes through that same plugin.
        if (m_HaveRowID && !m_MasterServerIP.empty() && peer->IsConnected(m_MasterServerAddress))
            m_RegistrationClient.RemoveRow(m_GameType.c_str(), nullptr, m_RowID, m_MasterServerAddress, false);
        if (manager->IsServer())
            DetachRegistrationClient();
    }
    m_HaveRowID = false;
    m_RowID = 0;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

void MasterServerInterface::OnNetworkDisconnect()
{
    // Comes first because removing the row needs the stored identifier and a peer that is still
    // connected.
    UnregisterHost();
    // The manager's peer goes down with its connection to the master server.
    m_Connecting = false;
    for (DatabaseCellUpdate& cell : m_Cells)
        cell.cellValue.Clear();
}

// ------------------------------------------------------------ host lists

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Noted before any early return, so even a call that is dropped keeps NetworkUpdate from
    // closing the query peer as idle. While a query waits for its connection, further calls are
    // ignored, also those for another game type.
    m_LastQueryTime = NetworkWallClockSeconds();
    if (m_QueryPending)
        return;
    if (gameType.empty())
    {
        NetworkError("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_QueryGameType = gameType;
    const SystemAddress address = ResolveAddress();
    // An open connection is reused and the query leaves at once, without m_QueryPending; that flag
    // is only for queries that must wait for a connection.
    if (m_QueryPeer->IsActive() && !m_MasterServerIP.empty() && m_QueryPeer->IsConnected(address))
    {
        SendQuery();
        return;
    }
    ConnectForQuery();
}

void MasterServerInterface::SendQuery()
{
    m_QueryClient.QueryTable(m_Version, m_QueryGameType.c_str(), nullptr, nullptr, 0, nullptr, 0, m_MasterServerAddress,
                             false);
}

void MasterServerInterface::ConnectForQuery()
{
    if (!m_QueryPeer->IsActive())
    {
        SocketDescriptor descriptor(0, nullptr);
        if (!m_QueryPeer->Startup(1, 30, &descriptor, 1, -99999))
        {
            NetworkError("Failed to start the master server query connection.");
            BroadcastMessageWithInt(kOnFailedToConnectToMasterServer, -2);
            return;
        }
    }
    // The plugin may be missing even on a peer used before, because ShutdownQueryPeer detaches it.
    // The flag keeps it from being attached twice.
    if (!m_QueryClientAttached)
    {
        m_QueryPeer->AttachPlugin(&m_QueryClient);
        m_QueryClientAttached = true;
    }
    const SystemAddress address = m_MasterServerAddress;
    if (m_MasterServerIP.empty() ||
        !m_QueryPeer->Connect(address.ToString(false).c_str(), address.port, nullptr, 0, 0, 12, 500, 0))
    {
        if (m_QueryPeer->NumberOfConnections() >= m_QueryPeer->GetMaximumNumberOfPeers())
            NetworkError("Internal error while connecting to master server. Too many connected peers.");
        else
        {
            NetworkError("Internal error while attempting to connect to master server.");
            BroadcastMessageWithInt(kOnFailedToConnectToMasterServer, -3);
        }
        return;
    }
    // Set only when the attempt has really begun, since an answer from the peer is what clears it;
    // set after a failure, it would make QueryHostList drop each later call.
    m_QueryPending = true;
}

void MasterServerInterface::ShutdownQueryPeer(unsigned milliseconds)
{
    if (m_QueryPeer->IsActive())
        m_QueryPeer->Shutdown(milliseconds, 0, LOW_PRIORITY);
    if (m_QueryClientAttached)
    {
        m_QueryPeer->DetachPlugin(&m_QueryClient);
        m_QueryClientAttached = false;
    }
    // A query waiting for this connection waits no more.
    m_QueryPending = false;
}

void MasterServerInterface::ReadHostList(RakNet::BitStream& stream)
{
    DataStructures::Table table;
    // The old list goes before the new one is read, so a reply that cannot be decoded leaves an
    // empty list, not an outdated one.
    m_HostList.clear();
    if (!TableSerializer::DeserializeTable(stream, table))
        return;
    for (const DataStructures::Table::Row& row : table.GetRows())
    {
        const std::vector<DataStructures::Table::Cell>& cells = row.cells;
        // The size test has to stay first, as it guards the cell reads after it. CellInt turns an
        // unusable port into 0, which the range 1 to 65535 then rejects, so a port of 70000 and a
        // missing one both drop the row. Other rows are still read.
        const bool valid = cells.size() > kRowGUID && HasText(cells[kRowGameName]) && HasText(cells[kRowIP]) &&
                           CellInt(cells[kRowPort]) > 0 && CellInt(cells[kRowPort]) <= 0xFFFF &&
                           HasText(cells[kRowGUID]);
        if (!valid)
        {
            NetworkError("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        host.useNat = CellInt(cells[kRowNat]);
        host.gameType = m_QueryGameType;
        host.gameName = cells[kRowGameName].c;
        host.connectedPlayers = CellInt(cells[kRowConnectedPlayers]);
        host.playerLimit = CellInt(cells[kRowPlayerLimit]);
        host.passwordProtected = CellInt(cells[kRowPasswordProtected]) != 0;
        // The cell holds fixed slots of kAddressSlotLength bytes, the form BuildHostCells writes.
        // A size that is no multiple of it leaves the host listed without addresses. Reading stops
        // at the first slot that begins with a zero, and strnlen keeps an address that fills its
        // slot from running into the next.
        const std::string& ip = cells[kRowIP].c;
        if (ip.size() % kAddressSlotLength != 0)
            NetworkError("Malformed data inside IP information packet. Size was %d", (int)ip.size());
        else
            for (size_t slot = 0; slot < ip.size() && ip[slot] != 0; slot += kAddressSlotLength)
                host.IP.push_back(std::string(ip.data() + slot, strnlen(ip.data() + slot, kAddressSlotLength)));
        host.port = CellInt(cells[kRowPort]);
        host.comment = cells[kRowComment].isEmpty ? std::string() : cells[kRowComment].c;
        host.guid = cells[kRowGUID].c;
        m_HostList.push_back(host);
        BroadcastMessageWithInt(kOnMasterServerEvent, kEventHostListReceived);
    }
}

// ------------------------------------------------------------ frame update and packets

void MasterServerInterface::NetworkUpdate()
{
    const time_t now = NetworkWallClockSeconds();
    // An update rate of 0 turns the periodic updates off. While a connection is being made nothing
    // is sent from here, because the acceptance triggers a full registration anyway.
    if (m_UpdateRate > 0 && m_Registered && now - m_LastUpdateTime > m_UpdateRate && m_GameName.size() > 1 &&
        !m_Connecting)
        SendHostUpdate();

    if (!m_QueryPeer->IsActive())
        return;
    // The query peer is closed only when no query has been asked for some time and no registration
    // is active or connecting. QueryHostList starts it again when needed.
    if (!m_Registered && !m_Connecting && now - m_LastQueryTime > kQueryIdleSeconds)
    {
        ShutdownQueryPeer(50);
        return;
    }
    while (Packet* packet = m_QueryPeer->Receive())
    {
        HandlePacket(*packet, true);
        m_QueryPeer->DeallocatePacket(packet);
        // HandlePacket can shut this peer down, as a redirect does, so its state is checked again
        // before the next Receive. The packet is given back first in either case.
        if (!m_QueryPeer->IsActive())
            break;
    }
}

void MasterServerInterface::HandlePacket(const Packet& packet, bool fromQueryPeer)
{
    if (packet.length == 0 || packet.data == nullptr)
        return;
    const std::string sender = packet.systemAddress.ToString();
    // The stream reads the packet's own bytes without copying them, so it must not outlive this
    // call. The first byte is the message id and is skipped; the cases below read what follows it.
    RakNet::BitStream in(packet.data, packet.length, false);
    in.IgnoreBytes(1);
    NetworkManager* manager = GetNetworkManagerPtr();
    switch (packet.data[0])
    {
    case ID_CONNECTION_REQUEST_ACCEPTED:
        NetworkDebugLog("Connected to master server at %s", sender.c_str());
        if (fromQueryPeer)
        {
            if (m_QueryPending)
            {
                // Cleared before sending, so that the next QueryHostList is not taken for a repeat
                // of a waiting one.
                m_QueryPending = false;
                SendQuery();
            }
        }
        else if (m_Connecting)
        {
            m_Connecting = false;
            // SendRegistration takes references and assigns to these same members, so it gets
            // copies that its own writes cannot touch.
            const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
            SendRegistration(type, name, comment);
        }
        break;
    case ID_CONNECTION_ATTEMPT_FAILED:
        NetworkError("Failed to connect to master server at %s", sender.c_str());
        BroadcastMessageWithInt(kOnFailedToConnectToMasterServer, ID_CONNECTION_ATTEMPT_FAILED);
        if (fromQueryPeer)
            m_QueryPending = false;
        else
        {
            // With both flags down NetworkUpdate sends no more updates, and the host stays
            // unlisted until RegisterHost is called again.
            m_Connecting = false;
            m_Registered = false;
        }
        break;
    case ID_ALREADY_CONNECTED:
        NetworkError("Already connected to the master server, the server probably hasn't cleaned up because of an abrupt disconnection.");
        BroadcastMessageWithInt(kOnFailedToConnectToMasterServer, ID_ALREADY_CONNECTED);
        m_QueryPending = false;
        break;
    case ID_DISCONNECTION_NOTIFICATION:
        NetworkDebugLog("Disconnected from master server");
        BroadcastMessageWithInt(kOnDisconnectedFromMasterServer, ID_DISCONNECTION_NOTIFICATION);
        m_QueryPending = false;
        break;
    case ID_CONNECTION_LOST:
        // A server that loses its registration connection restores it unasked: SendHostUpdate
        // finds no connection and starts one, and the acceptance sends the stored names again. In
        // the other cases the loss is only announced.
        if (!fromQueryPeer && manager != nullptr && manager->IsServer())
        {
            NetworkDebugLog("Lost connection to master server, reconnecting and resending host info");
            m_Connecting = false;
            m_Registered = false;
            SendHostUpdate();
        }
        else
        {
            NetworkError("Connection with master server lost");
            BroadcastMessageWithInt(kOnDisconnectedFromMasterServer, ID_CONNECTION_LOST);
            m_QueryPending = false;
        }
        break;
    case ID_CONNECTION_BANNED:
        NetworkError("Temporarily banned from the master server");
        BroadcastMessageWithInt(kOnFailedToConnectToMasterServer, ID_CONNECTION_BANNED);
        break;
    case ID_DATABASE_QUERY_REPLY:
        NetworkDebugLog("Incoming host list query response from master server.");
        ReadHostList(in);
        break;
    case ID_DATABASE_UNKNOWN_TABLE:
        NetworkError("Unkown game type");
        break;
    case ID_DATABASE_INCORRECT_PASSWORD:
        NetworkError("Incorrect master server password");
        break;
    case kMsgRowIdentifier:
    {
        uint32_t identifier = 0;
        if (!in.Read(identifier))
        {
            NetworkError("Received a malformed identifier from the master server");
            break;
        }
        NetworkDebugLog("Received identifier %u from master server", identifier);
        BroadcastMessageWithInt(kOnMasterServerEvent, kEventRegistrationSucceeded);
        // Later updates and the removal in UnregisterHost refer to the row by this number. A
        // packet too short to hold it changes nothing.
        m_RowID = identifier;
        m_HaveRowID = true;
        break;
    }
    case kMsgRedirect:
    {
        SystemAddress masterServer, facilitator;
        // Both addresses must be readable before anything is changed, so a cut-off redirect leaves
        // the present master server and facilitator in use.
        if (!in.Read(masterServer) || !in.Read(facilitator))
        {
            NetworkError("Received a malformed redirect from the master server");
            break;
        }
        // Kept because the member is about to be overwritten, while the manager and
        // CloseConnection below still need the old address.
        const SystemAddress previous = m_MasterServerAddress;
        if (manager != nullptr)
        {
            manager->ChangeFacilitator(facilitator);
            manager->SetPreviousMasterServerAddress(previous);
        }
        m_MasterServerAddress = masterServer;
        // The text is set along with the address; if it were left empty, ResolveAddress would put
        // the built-in host back in place of the new server.
        m_MasterServerIP = masterServer.ToString(false);
        m_Connecting = false;
        m_Registered = false;
        if (!fromQueryPeer && manager != nullptr && manager->IsServer())
        {
            manager->GetPeer()->CloseConnection(previous, true, 0, LOW_PRIORITY);
            NetworkDebugLog("Redirecting master server host updates to %s", masterServer.ToString().c_str());
            NetworkDebugLog("Changing facilitator location to %s", facilitator.ToString().c_str());
            SendHostUpdate();
        }
        else
        {
            NetworkDebugLog("Redirecting master server host list queries to %s", masterServer.ToString().c_str());
            NetworkDebugLog("Changing facilitator location to %s", facilitator.ToString().c_str());
            // This also clears m_QueryPending. Otherwise QueryHostList would ignore the repeated
            // query when the redirect arrived while one was still waiting.
            ShutdownQueryPeer(200);
            if (!m_QueryGameType.empty())
                QueryHostList(m_QueryGameType);
        }
        break;
    }
    case kMsgMessage:
    {
        uint32_t length = 0;
        if (!in.Read(length))
        {
            NetworkError("Received a malformed message from the master server");
            break;
        }
        if (length == 0)
            break;
        // The length is checked against what the packet holds before any room is made.
        if (length > in.GetNumberOfUnreadBits() / 8)
        {
            NetworkError("Received a malformed message from the master server: %u bytes announced, %u there", length,
                         in.GetNumberOfUnreadBits() / 8);
            break;
        }
        std::string text(length, '\0');
        in.Read(&text[0], length);
        NetworkPlainLog("Message from master server: %s", text.c_str());
        break;
    }
    default:
        NetworkError("Unknown message from master server (%s) %d", sender.c_str(), (int)packet.data[0]);
        break;
    }
}

// Puts the settings and state back to their starting values so that the object can be used again.
// The query peer is shut down but not destroyed, which is left to the destructor. The port has to
// be set again because a fresh SystemAddress replaces the whole address, and m_LastUpdateTime
// returns to 0 so that a new RegisterHost is not debounced.
void MasterServerInterface::OnQuit()
{
    ShutdownQueryPeer(100);
    DetachRegistrationClient();
    m_HostList.clear();
    m_MasterServerIP.clear();
    m_MasterServerAddress = SystemAddress();
    m_MasterServerAddress.port = kDefaultPort;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_QueryGameType.clear();
    m_HaveRowID = false;
    m_RowID = 0;
    m_Connecting = false;
    m_QueryPending = false;
    m_Registered = false;
    m_UpdateRate = kDefaultUpdateRate;
    m_DedicatedServer = false;
    m_LastUpdateTime = 0;
    for (DatabaseCellUpdate& cell : m_Cells)
        cell.cellValue.Clear();
}

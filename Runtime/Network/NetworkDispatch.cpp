// The packet dispatcher of the network manager and the connection
// handshake it carries out: client init and player ID, departures, the
// relayed messages of the proxy and the receive side of state updates.
#include <cstring>

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkMessages.h"

namespace
{
// A group mask has one bit per group, 0 to 31, so this value has all 32 set. New table rows start
// with it in both directions.
const uint32_t kAllGroups = 0xFFFFFFFFu;

// The address text of a packet's sender, for the log.
std::string AddressText(const SystemAddress& address)
{
    return address.ToString();
}
} // namespace

// Copies the current packet into the shared stream and rewinds it for reading from the message ID.
// The same stream also builds outgoing messages, so whatever it held is lost. With a null or empty
// packet it stays empty and the first read fails.
void NetworkManager::LoadScratch()
{
    m_BitStream.Reset();
    if (m_Packet != nullptr && m_Packet->length > 0)
        m_BitStream.Write(m_Packet->data, m_Packet->length);
    m_BitStream.ResetReadPointer();
}

// Loads the packet and moves the read pointer past its header, so that a handler starts at the
// first body field whether or not the message is timestamped. Returns false when the packet has no
// ID byte or ends inside a timestamp header.
bool NetworkManager::LoadScratchBody()
{
    LoadScratch();
    unsigned char id = 0;
    if (!m_BitStream.Read(id))
        return false;
    // A timestamped message is the timestamp ID, a 64-bit time, then the real ID byte. The first
    // byte is already read, so 64 + 8 bits are left to skip.
    if (id == ID_TIMESTAMP)
        return m_BitStream.IgnoreBits(64) && m_BitStream.IgnoreBits(8);
    return true;
}

// The address alone does not decide: with the proxy switched off nothing counts as relayed, even
// from that address.
bool NetworkManager::IsFromProxy(const SystemAddress& sender) const
{
    return m_UseProxy && sender == m_ProxyAddress;
}

bool NetworkManager::IsConnectedTo(const SystemAddress& address) const
{
    for (const PlayerTable& player : m_Players)
        if (player.playerAddress == address)
            return true;
    return false;
}

// Sends what the shared stream holds to one address, without broadcast, on ordering channel 0. The
// caller must have reset and filled the stream just before, since loading a packet uses it too.
bool NetworkManager::SendScratch(const SystemAddress& to, PacketReliability reliability)
{
    return m_Peer->Send(&m_BitStream, HIGH_PRIORITY, reliability, 0, to, false);
}

// Routes one received packet by message ID. Server-only and proxy-only messages are checked for
// role and sender here, before their handlers run; the handlers take the body from m_Packet or the
// shared stream.
void NetworkManager::ProcessPacket(unsigned char messageID)
{
    if (m_Packet == nullptr)
        return;
    const SystemAddress sender = m_Packet->systemAddress;
    switch (messageID)
    {
        case ID_INTERNAL_PING:
            break;
        case ID_RPC:
        {
            const std::string error = m_Peer->HandleRPCPacket(reinterpret_cast<const char*>(m_Packet->data),
                                                              (int)m_Packet->length, sender);
            // The error text goes in as an argument, not as the format, because a percent sign in
            // it would otherwise be read as a conversion.
            if (!error.empty())
                NetworkError("%s", error.c_str());
            break;
        }
        case ID_CONNECTION_REQUEST_ACCEPTED:
            ConnectionAccepted(sender);
            break;
        case ID_CONNECTION_ATTEMPT_FAILED:
            NetworkError("The connection request to %s failed. Are you sure the server can be connected to?",
                         AddressText(sender).c_str());
            FailToConnect(ID_CONNECTION_ATTEMPT_FAILED);
            break;
        case ID_ALREADY_CONNECTED:
            NetworkError("Failed to connect to %s because this system is already connected. This can occur when the network connection is disconnected too quickly for the remote system to receive the disconnect notification, for example when using Network.Disconnect(0).",
                         AddressText(sender).c_str());
            FailToConnect(ID_ALREADY_CONNECTED);
            break;
        case ID_NEW_INCOMING_CONNECTION:
            // This comes before the server check because the tester connects back to servers and
            // non-servers alike. Its arrival proves that the public address can be reached, and
            // the status stored here is what TestConnection returns until a new test is forced.
            if (m_ConnTester && sender == m_ConnTesterAddress)
            {
                m_ConnTester->ReportPublicAddressReached();
                m_ConnStatus = 2;
            }
            else if (IsServer())
                NetworkDebugLog("New connection established (%s)", AddressText(sender).c_str());
            else
            {
                // Only a server takes incoming connections. The true argument sends the other side
                // a disconnect notification, so it need not wait for a timeout.
                m_Peer->CloseConnection(sender, true, 0, LOW_PRIORITY);
                NetworkError("New incoming connection but not a server.");
            }
            break;
        case ID_NO_FREE_INCOMING_CONNECTIONS:
            NetworkError("The system we attempted to connect to is not accepting new connections.");
            FailToConnect(ID_NO_FREE_INCOMING_CONNECTIONS);
            break;
        case ID_DISCONNECTION_NOTIFICATION:
        case ID_CONNECTION_LOST:
            Departure(messageID, sender);
            break;
        case ID_RSA_PUBLIC_KEY_MISMATCH:
            NetworkError("We preset an RSA public key which does not match what the system we connected to is using.");
            FailToConnect(ID_RSA_PUBLIC_KEY_MISMATCH);
            break;
        case ID_CONNECTION_BANNED:
            NetworkError("We are banned from the system we attempted to connect to.");
            FailToConnect(ID_CONNECTION_BANNED);
            break;
        case ID_INVALID_PASSWORD:
            if (sender == m_ProxyAddress && m_UseProxy)
                NetworkError("The proxy server is using a password and has refused our connection because we did not set it correctly.");
            else
                NetworkError("The remote system is using a password and has refused our connection because we did not set the correct password.");
            FailToConnect(ID_INVALID_PASSWORD);
            break;
        case ID_MODIFIED_PACKET:
            NetworkError("A packet has been tampered with in transit.");
            break;
        case ID_PONG:
        {
            NetworkPlainLog("Received pong from %s", AddressText(sender).c_str());
            // Pongs matter only while a connect by ping is under way; later ones are logged and
            // dropped.
            if (!m_WaitingForPong)
                break;
            bool pinged = false;
            // The answer must come from an address that was pinged, or a stray pong could choose
            // the host to join.
            for (const SystemAddress& address : m_PingedHosts)
                pinged = pinged || address == sender;
            if (!pinged)
                break;
            // The first pinged host to answer wins. The flag and list are cleared before
            // connecting, so a second host's pong cannot start another attempt.
            m_WaitingForPong = false;
            m_PingedHosts.clear();
            ConnectToHost(sender.ToString(false), sender.port, m_ServerPassword);
            break;
        }
        case ID_NAT_TARGET_NOT_CONNECTED:
        case ID_NAT_CONNECTION_TO_TARGET_LOST:
        case ID_NAT_PUNCHTHROUGH_FAILED:
        case ID_NAT_PUNCHTHROUGH_SUCCEEDED:
            NatResult(messageID);
            break;
        case MsgStateUpdate:
        case MsgInitialState:
            // The whole packet is loaded with its header, because ReceiveStateUpdate reads the ID
            // and the optional timestamp itself.
            LoadScratch();
            ReceiveStateUpdate(sender);
            break;
        case MsgSetPlayerID:
            ReceivePlayerID();
            break;
        case MsgRemoveRPCs:
            if (IsServer())
                ReceiveRemoveRPCs();
            else
                NetworkError("Unhandled message %d from %s", m_Packet->data[0], AddressText(sender).c_str());
            break;
        case MsgClientInit:
            // The unassigned address tells ClientConnected that this client is connected directly.
            // Relayed clients reach the same method from ProxyRelayed with their own address.
            if (IsServer())
                ClientConnected(UNASSIGNED_SYSTEM_ADDRESS);
            else
                NetworkError("Unhandled message %d from %s", m_Packet->data[0], AddressText(sender).c_str());
            break;
        case MsgProxyRelayed:
            // A relayed message names the peer it speaks for, and the handlers act on that name.
            // Accepting one from another sender would let it speak as any player.
            if (IsFromProxy(sender))
                ProxyRelayed();
            else
                NetworkError("Dropped a relayed message from %s, which is not the proxy in use.",
                             AddressText(sender).c_str());
            break;
        case MsgProxyServerInit:
            if (IsFromProxy(sender) && IsServer())
                ProxyServerInitReply();
            else
                NetworkError("Dropped a proxy reply from %s, which is not the proxy in use.",
                             AddressText(sender).c_str());
            break;
        default:
            // An empty packet has no first byte to read, so 0 is logged for it.
            NetworkError("Unhandled message %d from %s", m_Packet->length > 0 ? m_Packet->data[0] : 0,
                         AddressText(sender).c_str());
            break;
    }
}

// ------------------------------------------------------------ connection accepted

void NetworkManager::ConnectionAccepted(const SystemAddress& sender)
{
    if (sender == m_FacilitatorAddress)
    {
        if (!m_UseNat && IsServer())
        {
            NetworkDebugLog("Connected to facilitator at %s\n", AddressText(sender).c_str());
            return;
        }
        if (m_UseNat)
        {
            NetworkDebugLog("Connected to facilitator at %s\n", AddressText(sender).c_str());
            if (!IsServer())
            {
                NetworkDebugLog("Doing NAT punch through to %s using %s\n", m_ServerGUID.ToString().c_str(),
                                AddressText(m_FacilitatorAddress).c_str());
                // The outcome arrives later as one of the NAT messages and is handled in
                // NatResult, which on success opens the connection to the server itself.
                m_NatPunchthrough.OpenNAT(m_ServerGUID, m_FacilitatorAddress);
            }
            return;
        }
    }

    if (sender == m_ProxyAddress && IsServer())
    {
        if (!m_UseProxy)
        {
            NetworkError("Connected to proxy server but proxy support not enabled.");
            return;
        }
        // Asks the proxy to relay for this server. The proxy answers with the same message ID,
        // which ends up in ProxyServerInitReply with the port it assigned.
        m_BitStream.Reset();
        m_BitStream.Write((unsigned char)MsgProxyServerInit);
        m_BitStream.Write((int32_t)kProxyVersion);
        if (!SendScratch(sender))
            NetworkError("Failed to send server init to proxy server.");
        else
            NetworkDebugLog("Sending init req. to proxy server at %s", AddressText(sender).c_str());
        return;
    }

    m_BitStream.Reset();
    if (m_UseProxy)
    {
        m_BitStream.Write((unsigned char)MsgProxyClientInit);
        m_BitStream.Write((int32_t)kProxyVersion);
        // Through the proxy the accepting address is not the game server's, so the init names the
        // real target. m_ServerAddress must still hold that target here; ReceivePlayerID later
        // replaces it with the proxy's address.
        m_BitStream.Write(m_ServerAddress);
        const bool hasPassword = !m_ServerPassword.empty();
        // The password is a flag bit, then, only if the flag is set, a 32-bit length and the bytes
        // without a terminator. For "abc" that is true, 3 and three bytes.
        m_BitStream.Write(hasPassword);
        if (hasPassword)
        {
            m_BitStream.Write((int32_t)m_ServerPassword.size());
            m_BitStream.Write(m_ServerPassword.data(), (unsigned)m_ServerPassword.size());
        }
        m_BitStream.Write(m_UseNat);
        m_BitStream.Write((int32_t)kNetworkProtocolVersion);
        NetworkDebugLog("Sending init req. to %s, relayed through proxy", AddressText(m_ServerAddress).c_str());
    }
    else
    {
        // Without a proxy, whoever accepted the connection is the server, and later messages to
        // the server use this address.
        m_ServerAddress = sender;
        m_BitStream.Write((unsigned char)MsgClientInit);
        m_BitStream.Write((int32_t)kNetworkProtocolVersion);
    }
    // The player ID may come from this address only.
    m_InitSentTo = sender;
    // Each accepted server connection allows one player ID message. Without this reset, a client
    // that joined before would refuse the ID of its next server.
    m_PlayerIDReceived = false;
    if (!SendScratch(sender))
        NetworkError("Failed to send client init to server.");
    NetworkDebugLog("Connected to %s\n", AddressText(sender).c_str());
}

// ------------------------------------------------------------ departures

void NetworkManager::Departure(unsigned char messageID, const SystemAddress& sender)
{
    // ChangeFacilitator closes the old facilitator connection on purpose. Without this test its
    // departure would go on to ClientDisconnected as an unknown player.
    if (IsServer() && (sender == m_OldMasterServerAddress || sender == m_OldFacilitatorAddress))
        return;
    if (sender == m_ConnTesterAddress)
        return;
    if (sender == m_FacilitatorAddress && IsServer())
    {
        // A true result means only that the attempt has started. Its outcome comes back as a later
        // packet, with success handled in ConnectionAccepted.
        if (m_Peer->Connect(sender.ToString(false).c_str(), sender.port, nullptr, 0))
            NetworkPlainLog("Connection lost to NAT facilitator, reconnecting.\n");
        else
            NetworkError("Failed to reconnect to NAT facilitator at %s\n", AddressText(sender).c_str());
        return;
    }
    // A client's facilitator connection is only the way to its server.
    if (sender == m_FacilitatorAddress && !IsServer() && sender != m_ServerAddress)
    {
        NetworkDebugLog("Connection to the NAT facilitator at %s closed.", AddressText(sender).c_str());
        return;
    }
    if (sender == m_ProxyAddress)
    {
        NetworkPlainLog("Lost connection to proxy server at %s", AddressText(sender).c_str());
        if (!IsServer())
            SendToAll(kOnDisconnectedFromServer, messageID, true);
        return;
    }
    if (IsServer())
    {
        NetworkDebugLog("A client has disconnected from this server. Player ID %d, IP %s",
                        GetIndexFromSystemAddress(sender), AddressText(sender).c_str());
        ClientDisconnected(sender);
        return;
    }
    NetworkPlainLog("The server has disconnected from the client. Most likely the server has shut down.");
    ServerDisconnected(messageID);
}

// Removes a player in three steps: flag the row, tell the scripts, then erase the row. The row
// outlives the script event so that handlers can still look the player up. Called for direct
// clients from Departure and for relayed ones from ProxyRelayed.
void NetworkManager::ClientDisconnected(const SystemAddress& address)
{
    const int player = GetIndexFromSystemAddress(address);
    if (player == -1)
    {
        NetworkError("A client which was not in the connected player list disconnected. ???");
        return;
    }
    GetPlayerEntryByAddress(address)->isDisconnected = true;
    SendToAll(kOnPlayerDisconnected, player, true);
    // The scripts may have changed the table; the record is looked up again.
    for (std::vector<PlayerTable>::iterator it = m_Players.begin(); it != m_Players.end(); ++it)
    {
        if (it->playerAddress != address)
            continue;
        // Gives the slot back for AllocateSlotIndex to hand out again. The bounds check keeps a
        // negative or too large index from touching the bit set.
        if (it->initIndex >= 0 && (uint32_t)it->initIndex < m_UsedInitIndices.size())
            m_UsedInitIndices.reset((uint32_t)it->initIndex);
        m_Players.erase(it);
        // The erase invalidates the iterator, so the loop must end here. One row is enough, since
        // ClientConnected refuses an address that is already in the table.
        break;
    }
}

void NetworkManager::ServerDisconnected(int reason)
{
    // Scripts are told first, while the peer type and player table still describe the lost
    // session; both are reset afterwards.
    SendToAll(kOnDisconnectedFromServer, reason, true);
    m_PeerType = kDisconnected;
    m_Players.clear();
}

// ------------------------------------------------------------ the handshake

void NetworkManager::ClientConnected(const SystemAddress& relayedAddress)
{
    const bool relayed = relayedAddress != UNASSIGNED_SYSTEM_ADDRESS;
    const SystemAddress sender = m_Packet->systemAddress;
    const SystemAddress address = relayed ? relayedAddress : sender;
    // For a relayed client ProxyRelayed has already moved the shared stream to the protocol
    // version. Loading the packet again would rewind it to the outer header.
    if (!relayed)
        LoadScratchBody();
    int32_t protocol = 0;
    if (!m_BitStream.Read(protocol))
    {
        NetworkError("Client init from %s is cut short.", AddressText(address).c_str());
        return;
    }
    NetworkLog("Network protocol version %d connected", protocol);
    if (protocol != kNetworkProtocolVersion)
    {
        NetworkError("Refused the client at %s: network protocol version %d, this server speaks %d.",
                     AddressText(address).c_str(), protocol, kNetworkProtocolVersion);
        // For a relayed client the sender is the proxy, whose connection also carries other
        // players, so only a direct client is cut off.
        if (!relayed)
            m_Peer->CloseConnection(sender, true, 0, LOW_PRIORITY);
        return;
    }
    // A repeated init would otherwise give one address two rows and two player IDs, and lookups by
    // address could no longer tell them apart.
    if (IsConnectedTo(address))
    {
        NetworkError("Ignored a second client init from %s, which is already a player.",
                     AddressText(address).c_str());
        return;
    }

    // Player IDs only count up here, so the ID of a player who left is not given to the next one.
    // The slot index below, in contrast, is reused once it is freed.
    const int playerID = ++m_HighestPlayerID;
    PlayerTable record;
    record.playerIndex = playerID;
    record.initIndex = AllocateSlotIndex();
    record.mayReceiveGroups = kAllGroups;
    record.maySendGroups = kAllGroups;
    record.guid = m_Packet->guid.ToString();
    record.playerAddress = address;
    record.relayed = relayed;
    RakNet::BitStream reply;
    if (relayed)
    {
        NetworkDebugLog("Registering new proxied client %s", AddressText(address).c_str());
        // The prefix tells the proxy which client to pass the rest to, so it has to come before
        // the player ID message.
        reply.Write((unsigned char)MsgProxyToClient);
        reply.Write(address);
    }
    m_Players.push_back(record);

    const int batchSize = m_NetworkViewIDAllocator.GetBatchSize();
    // Rounds up to enough batches for the minimum number of view IDs. With batches of 50 and a
    // minimum of 100 this gives 99 / 50 + 1 = 2; with a minimum of 101 it gives 100 / 50 + 1 = 3.
    // A batch size of 0 gives none instead of dividing by zero.
    const int batches = batchSize > 0 ? (m_MinimumViewIDs - 1) / batchSize + 1 : 0;
    reply.Write((unsigned char)MsgSetPlayerID);
    reply.Write((int32_t)kNetworkProtocolVersion);
    reply.Write((int32_t)m_PlayerID);
    reply.Write((int32_t)playerID);
    reply.Write((int32_t)batchSize);
    // The count written must match the number of batches that follow. A negative count makes the
    // loop below write none, so it is sent as 0.
    reply.Write((int32_t)std::max(batches, 0));
    for (int i = 0; i < batches; ++i)
        reply.Write((int32_t)m_NetworkViewIDAllocator.AllocateBatch(playerID));
    NetworkLog("Allocated %d batches of size %d for player %d", batches, batchSize, playerID);
    // The reply goes to the sender, which is the client itself or the proxy that will forward it.
    if (m_Peer->Send(&reply, HIGH_PRIORITY, RELIABLE_ORDERED, 0, sender, false))
        NetworkDebugLog("Sent initalization to player %d", playerID);
    else
        NetworkError("Failed to send initialization message to new client");

    // The buffered calls are sent after the player ID message, since the client has no identity or
    // server row until it has handled that one. The row just added is still the last in the table.
    SendRPCBuffer(m_Players.back());
    SendToAll(kOnPlayerConnected, playerID, true);
}

// Client side of the handshake: takes the player ID and view ID batches from the server, adds the
// server as a row of the player table and switches this peer to client. Nothing is changed until
// the message has passed its checks.
void NetworkManager::ReceivePlayerID()
{
    const SystemAddress sender = m_Packet->systemAddress;
    // Accepts one ID per client init, from the address the init went to, and never on a server.
    // With a proxy that address is the proxy's.
    if (m_PlayerIDReceived || sender != m_InitSentTo || IsServer())
    {
        NetworkError("Dropped a player ID from %s, which is not the server this client is joining.",
                     AddressText(sender).c_str());
        return;
    }
    LoadScratchBody();
    int32_t version = 0, serverPlayer = 0, playerID = 0, batchSize = 0, batches = 0;
    if (!m_BitStream.Read(version) || !m_BitStream.Read(serverPlayer) || !m_BitStream.Read(playerID) ||
        !m_BitStream.Read(batchSize) || !m_BitStream.Read(batches))
    {
        NetworkError("Player ID message from %s is cut short.", AddressText(sender).c_str());
        return;
    }
    // The count is checked against what the message holds before anything is taken.
    if (batchSize <= 0 || batches < 0 || (uint64_t)batches * 32u > m_BitStream.GetNumberOfUnreadBits())
    {
        NetworkError("Player ID message from %s has %d batches of size %d, more than it holds.",
                     AddressText(sender).c_str(), batches, batchSize);
        return;
    }
    // Set only after the checks, so a malformed message does not use up the one ID this client
    // will accept.
    m_PlayerIDReceived = true;
    // The allocator takes the batch size and both player IDs before any batch is fed to it;
    // clearing it after the loop would undo the feeding.
    m_NetworkViewIDAllocator.Clear(batchSize, m_MinimumViewIDs, serverPlayer, playerID);
    for (int32_t i = 0; i < batches; ++i)
    {
        int32_t batch = 0;
        m_BitStream.Read(batch);
        m_NetworkViewIDAllocator.FeedAvailableBatchOnClient(batch);
    }
    m_PlayerID = playerID;
    PlayerTable server;
    server.playerIndex = serverPlayer;
    server.initIndex = 0;
    // With a proxy the sender is the proxy, so the server's row carries that address and messages
    // arriving from it resolve to the server's player ID.
    server.playerAddress = sender;
    server.mayReceiveGroups = kAllGroups;
    server.maySendGroups = kAllGroups;
    server.guid = m_Packet->guid.ToString();
    m_Players.push_back(server);
    m_PeerType = kClient;
    m_SendingEnabled = kAllGroups;
    // The real server address was needed only for the proxy init. From here on, messages to the
    // server, such as the one in RemoveRPCs, must go to the proxy.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    // Sent last, so that scripts already see the player ID, the server's row and the client state.
    SendToAll(kOnConnectedToServer, 0, false);
    NetworkDebugLog("Set player ID to %d\n", playerID);
}

// Checks a state update and hands its body to the view's receive hook. The shared stream must
// already stand on the message ID: ProcessPacket leaves it there for direct packets, ProxyRelayed
// for the inner message. The sender is the player's address, not necessarily the packet's.
void NetworkManager::ReceiveStateUpdate(const SystemAddress& sender)
{
    unsigned char id = 0;
    if (!m_BitStream.Read(id))
        return;
    NetworkMessageInfo info;
    if (id == ID_TIMESTAMP)
    {
        uint64_t time = 0;
        // The second read replaces the timestamp ID with the real one, which the receive hook is
        // given at the end.
        if (!m_BitStream.Read(time) || !m_BitStream.Read(id))
        {
            NetworkError("State update from %s is cut short.", AddressText(sender).c_str());
            return;
        }
        // The time on the wire is in milliseconds and the message info holds seconds: 2500 becomes
        // 2.5.
        info.timestamp = (double)time / 1000.0;
    }
    if (!NetworkViewID::Read(m_BitStream, info.viewID))
    {
        NetworkError("State update from %s is cut short.", AddressText(sender).c_str());
        return;
    }
    info.sender = GetIndexFromSystemAddress(sender);
    // A server hears its players only, a client its server (or the proxy).
    if (IsServer() && !IsFromConnectedPlayer(sender))
    {
        NetworkError("Dropped a state update from %s, which is not a connected player.", AddressText(sender).c_str());
        return;
    }
    // With a proxy in use, updates are expected from its address; without one, from the server's.
    if (IsClient() && sender != (m_UseProxy ? m_ProxyAddress : m_ServerAddress))
    {
        NetworkError("State update was received from someone else than the server. Packet was ignored. Sender was %s",
                     AddressText(sender).c_str());
        return;
    }
    NetworkView* view = ViewIDLookup(info.viewID);
    if (view == nullptr)
    {
        NetworkError("Received state update for view id' %s' but the NetworkView doesn't exist",
                     info.viewID.ToString().c_str());
        return;
    }
    // The hooks are optional. A view whose group cannot be asked for counts as group 0.
    const int group = GetNetworkViewHooks().getGroup != nullptr ? GetNetworkViewHooks().getGroup(*view) : 0;
    if (!MayReceiveFromPlayer(sender, group))
    {
        NetworkDebugLog("Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                        info.viewID.ToString().c_str(), group);
        return;
    }
    if (IsClient())
    {
        // On a client, an assigned owner address marks the view as its own. Applying the update
        // would overwrite state that this client is the one to send.
        if (GetNetworkViewHooks().getOwnerAddress != nullptr &&
            GetNetworkViewHooks().getOwnerAddress(*view) != UNASSIGNED_SYSTEM_ADDRESS)
        {
            NetworkError("State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
    }
    if (IsServer())
    {
        // Only the view's owner speaks for it.
        if (m_NetworkViewIDAllocator.FindOwner(info.viewID) != info.sender)
        {
            NetworkError("Dropped a state update for view %s from player %d, who does not own it.",
                         info.viewID.ToString().c_str(), info.sender);
            return;
        }
        m_NetworkViewIDAllocator.NoteUse(info.viewID);
    }
    // The stream now stands just past the view ID, so the hook reads the state itself from here.
    if (GetNetworkViewHooks().receiveState != nullptr)
        GetNetworkViewHooks().receiveState(*view, m_BitStream, info, id);
}

// ------------------------------------------------------------ the RPC buffer

void NetworkManager::ReceiveRemoveRPCs()
{
    LoadScratchBody();
    int32_t player = 0;
    NetworkViewID viewID;
    uint32_t mask = 0;
    if (!m_BitStream.Read(player) || !NetworkViewID::Read(m_BitStream, viewID) || !m_BitStream.Read(mask))
    {
        NetworkError("Remove RPCs message from %s is cut short.", AddressText(m_Packet->systemAddress).c_str());
        return;
    }
    // A client removes only the calls it made itself.
    const int requester = GetIndexFromSystemAddress(m_Packet->systemAddress);
    // An unknown sender must stop here, because its index of -1 would mean every player in
    // RemoveRPCs. A player may name itself or -1.
    if (requester == -1 || (player != -1 && player != requester))
    {
        NetworkError("Refused to remove the buffered RPCs of player %d for %s, which may remove only its own.", player,
                     AddressText(m_Packet->systemAddress).c_str());
        return;
    }
    // Passes the requester, not the number from the message, so -1 shrinks to the sender's own
    // calls: when player 3 sends -1, only player 3's calls are removed.
    RemoveRPCs(requester, viewID, mask);
}

// On a client this only sends the request to the server. Otherwise it filters the local buffer,
// where a call goes only if group, view and player all match. An unassigned view ID matches any
// view and a player of -1 matches any sender.
void NetworkManager::RemoveRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (IsClient())
    {
        m_BitStream.Reset();
        m_BitStream.Write((unsigned char)MsgRemoveRPCs);
        m_BitStream.Write((int32_t)player);
        if (!NetworkViewID::Write(viewID, m_BitStream))
        {
            NetworkError("View ID %s cannot be written; no remove RPCs command was sent.", viewID.ToString().c_str());
            return;
        }
        m_BitStream.Write(groupMask);
        if (SendScratch(m_ServerAddress))
            NetworkDebugLog("Sent remove RPCs player command to server");
        else
            NetworkError("Failed to send remove RPCs command to network");
        return;
    }
    int removed = 0;
    for (std::list<RPCMsg>::iterator it = m_RPCBuffer.begin(); it != m_RPCBuffer.end();)
    {
        // Group 5 tests bit 0x20 of the mask. The range test comes first because shifting by a
        // negative amount or by 32 and more is undefined; a call with such a group stays in the
        // buffer.
        const bool inMask = it->group >= 0 && it->group <= 31 && (groupMask & (1u << it->group)) != 0;
        if (!inMask || (viewID != NetworkViewID::Unassigned() && viewID != it->viewID) ||
            (player != -1 && player != it->sender))
        {
            ++it;
            continue;
        }
        NetworkDebugLog("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", it->name.c_str(),
                        it->viewID.ToString().c_str(), it->sender, it->group);
        // The erase returns the next element, so the loop header does not advance the iterator
        // itself.
        it = m_RPCBuffer.erase(it);
        ++removed;
    }
    NetworkDebugLog("%d RPC function were removed with RemoveRPC", removed);
}

// ------------------------------------------------------------ the proxy

void NetworkManager::ProxyRelayed()
{
    LoadScratch();
    m_BitStream.IgnoreBits(8);
    SystemAddress peer;
    // The length test guarantees at least one inner byte, which is read straight from the packet
    // data below.
    if (m_Packet->length <= kRelayedInnerOffset || !m_BitStream.Read(peer))
    {
        NetworkError("Relayed message from %s is cut short.", AddressText(m_Packet->systemAddress).c_str());
        return;
    }
    unsigned char inner = m_Packet->data[kRelayedInnerOffset];
    if (inner == ID_TIMESTAMP)
        inner = m_Packet->length > kRelayedInnerOffset + 9 ? m_Packet->data[kRelayedInnerOffset + 9] : 0;
    switch (inner)
    {
        case ID_RPC:
        {
            // The RPC handler gets only the inner part, with the peer as its sender, so the call
            // is credited to the player and not to the proxy.
            const std::string error = m_Peer->HandleRPCPacket(
                reinterpret_cast<const char*>(m_Packet->data + kRelayedInnerOffset),
                (int)(m_Packet->length - kRelayedInnerOffset), peer);
            if (!error.empty())
                NetworkError("Error receiving proxy RPC: %s", error.c_str());
            return;
        }
        case ID_DISCONNECTION_NOTIFICATION:
            // On a client this leaves the switch and is reported below as unhandled; the same goes
            // for a relayed client init.
            if (!IsServer())
                break;
            NetworkDebugLog("A proxied client has disconnected from this server. Player ID %d, IP %s",
                            GetIndexFromSystemAddress(peer), AddressText(peer).c_str());
            ClientDisconnected(peer);
            return;
        case MsgStateUpdate:
        case MsgInitialState:
            NetworkLog("State update from client %s, through proxy", AddressText(peer).c_str());
            // Reading the peer address left the stream on the inner ID, which is where
            // ReceiveStateUpdate expects it.
            ReceiveStateUpdate(peer);
            return;
        case MsgClientInit:
        {
            if (!IsServer())
                break;
            int32_t proxyVersion = 0;
            // Skips the inner ID and takes the proxy version, which leaves the stream on the
            // protocol version that ClientConnected reads next.
            if (!m_BitStream.IgnoreBits(8) || !m_BitStream.Read(proxyVersion))
            {
                NetworkError("Relayed client init from %s is cut short.", AddressText(peer).c_str());
                return;
            }
            NetworkLog("Proxy version %d", proxyVersion);
            ClientConnected(peer);
            return;
        }
        default:
            break;
    }
    NetworkError("Unhandled relayed message %d from %s", inner, AddressText(peer).c_str());
}

// Finishes the request sent in ConnectionAccepted. Scripts hear the result through the
// server-initialized event: -2 when a relay port was assigned, -1 when the proxy reported port 0,
// in which case m_RelayPort keeps its value.
void NetworkManager::ProxyServerInitReply()
{
    LoadScratchBody();
    int32_t version = 0;
    uint16_t port = 0;
    if (!m_BitStream.Read(version) || !m_BitStream.Read(port))
    {
        NetworkError("Proxy reply from %s is cut short.", AddressText(m_Packet->systemAddress).c_str());
        return;
    }
    NetworkLog("Proxy version %d", version);
    if (port > 0)
    {
        m_RelayPort = port;
        NetworkLog("Successfully initialized relay service from proxy server. Using port %u.", (unsigned)port);
        SendToAll(kOnServerInitialized, -2, true);
    }
    else
    {
        NetworkLog("Failed to initialize relay service from proxy server. No available ports reported.");
        SendToAll(kOnServerInitialized, -1, true);
    }
}

// ------------------------------------------------------------ NAT punch-through

void NetworkManager::NatResult(unsigned char messageID)
{
    LoadScratchBody();
    const SystemAddress sender = m_Packet->systemAddress;
    switch (messageID)
    {
        case ID_NAT_TARGET_NOT_CONNECTED:
        case ID_NAT_CONNECTION_TO_TARGET_LOST:
        {
            RakNetGUID target;
            uint64_t value = 0;
            // If the ID cannot be read, the target keeps its default value; it is used only in the
            // log, and the attempt fails either way.
            if (m_BitStream.Read(value))
                target.g = value;
            if (messageID == ID_NAT_TARGET_NOT_CONNECTED)
                NetworkError("NAT target %s not connected to NAT facilitator %s\n", target.ToString().c_str(),
                             AddressText(m_FacilitatorAddress).c_str());
            else
                NetworkError("Connection to target %s lost\n", target.ToString().c_str());
            FailToConnect(messageID);
            return;
        }
        case ID_NAT_PUNCHTHROUGH_FAILED:
        {
            bool initiator = false;
            m_BitStream.Read(initiator);
            if (initiator)
            {
                NetworkError("Initiating NAT punchthrough attempt to target %s failed\n",
                             m_Packet->guid.ToString().c_str());
                FailToConnect(messageID);
            }
            else
                NetworkError("Receiving NAT punchthrough attempt from target %s failed\n",
                             m_Packet->guid.ToString().c_str());
            return;
        }
        default:
        {
            unsigned char initiator = 0;
            m_BitStream.Read(initiator);
            // Only the side that began the punch-through connects. The other side just logs it and
            // waits for the incoming connection; a missing byte counts as not the initiator.
            if (initiator == 0)
            {
                NetworkDebugLog("Successfully accepted NAT punchthrough connection from %s\n",
                                AddressText(sender).c_str());
                return;
            }
            NetworkDebugLog("Successfully performed NAT punchthrough to %s\n", AddressText(sender).c_str());
            // The connection must use the address the punch-through opened, so that one becomes
            // the server address. ConnectionAccepted then carries on when the server accepts.
            m_ServerAddress = sender;
            if (!m_Peer->Connect(sender.ToString(false).c_str(), sender.port, m_ServerPassword.c_str(),
                                 (int)m_ServerPassword.size()))
                NetworkError("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
            return;
        }
    }
}

// Closes the connection to the current facilitator and makes the given address the new one,
// connecting to it only if the old one was in use.
void NetworkManager::ChangeFacilitator(const SystemAddress& address)
{
    m_Peer->CloseConnection(m_FacilitatorAddress, true, 0, LOW_PRIORITY);
    // The old address is kept before it is overwritten, because Departure needs it to recognise
    // the close requested above.
    m_OldFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    m_FacilitatorIP = address.ToString(false);
    // The close may still be in progress, so connections that are being opened or closed count as
    // connected too. Without those flags the old one could already look gone and the new
    // connection would not be made.
    if (m_Peer->IsConnected(m_OldFacilitatorAddress, true, true) &&
        !m_Peer->Connect(m_FacilitatorIP.c_str(), address.port, nullptr, 0))
        NetworkError("Internal problem connecting to new facilitator address");
}

// ------------------------------------------------------------ the connection test

int NetworkManager::TestConnection(bool forceNATTest, bool forceNewTest)
{
    if (m_ConnStatus != -1 && !forceNewTest)
        return m_ConnStatus;
    // The tester is created on first use and kept, so that later calls carry on with the same one
    // and ProcessPacket can report to it when the tester's address connects back.
    if (!m_ConnTester)
        m_ConnTester.reset(new ConnectionTester(*this, GetConnectionTesterAddress()));
    m_ConnStatus = m_ConnTester->Run(forceNATTest);
    return m_ConnStatus;
}

#pragma once
// The master-server client: a running game server advertises itself as a
// row of eight named cells in the table of its game type, over the network
// manager's own peer (so the master server sees the game's real address),
// and players fetch the rows of a game type over a private peer of this
// manager. Outcomes reach scripts as OnFailedToConnectToMasterServer,
// OnDisconnectedFromMasterServer and OnMasterServerEvent.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "Platform/Network/LightweightDatabaseClient.h"
#include "Platform/Network/NetworkKit.h"
#include "Runtime/BaseClasses/GameManager.h"

// One advertised game of a host list.
struct HostData
{
    int useNat = 0;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> IP;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

class MasterServerInterface : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kDefaultPort = 23466,
        kDefaultUpdateRate = 10,
        // Registrations and updates closer together than this are ignored.
        kRegistrationDebounceSeconds = 2,
        // An idle query peer shuts down after this, when nothing is registered.
        kQueryIdleSeconds = 20,
        kCellCount = 8,
        kAddressSlotLength = 16,
        // Script events.
        kEventEmptyGameType = 0,
        kEventEmptyGameName = 1,
        kEventNotRunning = 2,
        kEventRegistrationSucceeded = 3,
        kEventHostListReceived = 4,
        // The master server's own messages.
        kMsgRowIdentifier = 200,
        kMsgRedirect = 201,
        kMsgMessage = 202,
    };
    // The cell positions of a host-list reply row.
    enum
    {
        kRowNat = 4,
        kRowGameName,
        kRowConnectedPlayers,
        kRowPlayerLimit,
        kRowPasswordProtected,
        kRowIP,
        kRowPort,
        kRowComment,
        kRowGUID,
    };

    MasterServerInterface(BaseAllocator* allocator, int mode);
    ~MasterServerInterface() override;

    void NetworkUpdate() override;
    void OnQuit() override;
    static void InitializeClass();
    static void CleanupClass();

    // Nothing is stored: every setting starts at its default.
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    // ---- registration and host lists
    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void UnregisterHost();
    void QueryHostList(const std::string& gameType);
    const std::vector<HostData>& PollHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }

    // ---- settings
    // The address as text ("" when unset); setting parses or resolves it.
    std::string GetIPAddress() const { return m_MasterServerIP; }
    void SetIPAddress(const std::string& address);
    int GetPort() const { return m_MasterServerAddress.port; }
    void SetPort(int port) { m_MasterServerAddress.port = (uint16_t)port; }
    int GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int seconds) { m_UpdateRate = seconds; }
    bool GetDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }
    // The built-in host name the address resolves from when none is set:
    // empty (none) unless set, so no look-up leaves the machine by default.
    static void SetBuiltinHostName(const std::string& host);

    // ---- the manager's side
    // Whether the packet comes from the master server.
    bool IsMasterServerPacket(const Packet& packet) const;
    // fromQueryPeer: the packet came over the query peer rather than the
    // network manager's.
    void HandlePacket(const Packet& packet, bool fromQueryPeer = false);
    // The network manager's disconnect: the registration ends with it.
    void OnNetworkDisconnect();
    // The set address, else the built-in host name resolved (an error when it does not).
    SystemAddress ResolveAddress();

    // ---- state, for tests and the managed side
    bool IsConnecting() const { return m_Connecting; }
    bool IsQueryPending() const { return m_QueryPending; }
    bool IsRegistered() const { return m_Registered; }
    // -1 until the master server gave one.
    int64_t GetRowIdentifier() const { return m_HaveRowID ? (int64_t)m_RowID : -1; }
    const std::string& GetGameType() const { return m_GameType; }
    const std::string& GetGameName() const { return m_GameName; }
    const std::string& GetComment() const { return m_Comment; }
    const std::string& GetQueryGameType() const { return m_QueryGameType; }
    RakPeerInterface* GetQueryPeer() { return m_QueryPeer; }
    const DatabaseCellUpdate* GetCells() const { return m_Cells; }
    time_t GetLastUpdateTime() const { return m_LastUpdateTime; }

private:
    // The registration's steps after the debounce: checks, connection, row update.
    void SendRegistration(const std::string& gameType, const std::string& gameName, const std::string& comment);
    bool EnsureRegistrationConnection();
    // Whether the cells changed (and were refilled).
    bool BuildHostCells();
    void SendHostUpdate();
    void ConnectForQuery();
    void SendQuery();
    void ReadHostList(RakNet::BitStream& stream);
    void ShutdownQueryPeer(unsigned milliseconds);
    void AttachRegistrationClient();
    void DetachRegistrationClient();

    RakPeerInterface* m_QueryPeer;
    LightweightDatabaseClient m_QueryClient;
    LightweightDatabaseClient m_RegistrationClient;
    RakPeerInterface* m_RegistrationPeer;
    bool m_QueryClientAttached;
    bool m_Connecting;
    bool m_QueryPending;
    bool m_Registered;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    // The game type of the last query, kept apart from the registered one.
    std::string m_QueryGameType;
    std::vector<HostData> m_HostList;
    bool m_HaveRowID;
    uint32_t m_RowID;
    time_t m_LastUpdateTime;
    SystemAddress m_MasterServerAddress;
    std::string m_MasterServerIP;
    unsigned char m_Version[3];
    int m_UpdateRate;
    bool m_DedicatedServer;
    time_t m_LastQueryTime;
    DatabaseCellUpdate m_Cells[kCellCount];
};

MasterServerInterface& GetMasterServerInterface();
MasterServerInterface* GetMasterServerInterfacePtr();
// The player loop's master-server step.
void MasterServerInterfaceFrameUpdate();

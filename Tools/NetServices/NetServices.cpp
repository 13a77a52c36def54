/*
 * Runs one of four small network services on the loopback address: a NAT punch-through
 * facilitator, a relay proxy, a connection tester or a master server with tables of hosts.
 * ParseServiceOptions turns the arguments into a ServiceOptions, and RunService opens the peer,
 * builds the one Service its kind names and passes received packets to it until the lifetime ends
 * or the stop flag is set. The services run on that single loop, so their maps and sets carry no
 * locks. What they remember about a peer is keyed by its SystemAddress. Several options make a
 * service fail or answer badly on request, so that a client can be tried against such replies.
 */
#include "Tools/NetServices/NetServices.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "Platform/Network/LightweightDatabaseClient.h"
#include "Platform/Network/NetworkKit.h"
#include "Platform/Network/TableSerializer.h"
#include "Runtime/Network/NetworkMessages.h"

namespace
{
// The services listen here, and the addresses of the redirect and of the failing punch are built
// on it too.
const char* const kLoopback = "127.0.0.1";
const unsigned short kMaximumPeers = 64;

// Takes the text only when all of it is one number within low and high. strtod leaves end at the
// first character it can't use, so "12x" is refused, and an empty text is caught separately
// because it would leave end at the terminator. The range test is written as a negated "inside" so
// that NaN, which compares false with everything, is refused as well. On failure value is left as
// it was.
bool ParseNumber(const std::string& text, double low, double high, double* value)
{
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (text.empty() || end == nullptr || *end != 0 || !(parsed >= low && parsed <= high))
        return false;
    *value = parsed;
    return true;
}

// Sends the stream's bytes to one system, reliable and ordered.
bool SendTo(RakPeerInterface& peer, const RakNet::BitStream& stream, const SystemAddress& to,
            PacketReliability reliability = RELIABLE_ORDERED)
{
    // Sends go out on ordering channel 0 and to one system only. With the default reliability, two
    // messages to the same peer arrive in the order they were sent, which the master server uses
    // to get its text message in ahead of a query's reply.
    return peer.Send(&stream, HIGH_PRIORITY, reliability, 0, to, false);
}

// Where a message's ID stands: after the timestamp prefix when it has one.
unsigned char InnerID(const unsigned char* data, unsigned length)
{
    // Zero stands for an empty message. A message that starts with ID_TIMESTAMP but is too short
    // to reach the inner ID falls through and yields ID_TIMESTAMP itself, so nothing past the end
    // is read.
    if (length == 0)
        return 0;
    if (data[0] == ID_TIMESTAMP && length > kTimestampedIDOffset)
        return data[kTimestampedIDOffset];
    return data[0];
}

// What RunService drives: Handle gets one non-empty packet at a time, so it may read data[0]
// unchecked, and Update runs once after each round of receiving, for work that depends on time.
// The packet is freed right after Handle, so a service must copy what it wants to keep.
class Service
{
public:
    // RunService deletes the service through a pointer to this base, and Facilitator's destructor
    // has a socket to close.
    virtual ~Service() {}
    virtual void Handle(RakPeerInterface& peer, Packet& packet) = 0;
    virtual void Update(RakPeerInterface&) {}
};

// Peers register by connecting; a request names the target's GUID.
class Facilitator : public Service
{
public:
    explicit Facilitator(int fail) : m_Fail(fail)
    {
        // Where a failing punch is sent: a socket that never answers.
        m_Silent = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address;
        // The port stays zero, which makes bind choose a free one; getsockname then tells which it
        // was.
        std::memset(&address, 0, sizeof(address));
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Silent, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        // getsockname reads the buffer's size from length and writes the used size back, so it
        // must be set before the call.
        socklen_t length = sizeof(address);
        getsockname(m_Silent, reinterpret_cast<sockaddr*>(&address), &length);
        m_SilentPort = ntohs(address.sin_port);
    }
    // The socket stays open as long as the service lives. That keeps the port taken, so no other
    // program can be given it and answer the punch.
    ~Facilitator() override { close(m_Silent); }

    // Answers a request in one of three ways: a refusal carrying the target's GUID, a punch toward
    // the silent port, or a real introduction of both sides. The configured failure only changes
    // the answer; the request itself is read the same way.
    void Handle(RakPeerInterface& peer, Packet& packet) override
    {
        if (packet.data[0] != ID_NAT_PUNCHTHROUGH_REQUEST)
            return;
        RakNet::BitStream in(packet.data, packet.length, false);
        in.IgnoreBytes(1);
        RakNetGUID target;
        if (!in.Read(target.g))
            return;
        // The GUID only resolves to an address while the target is connected here, so no list of
        // registered peers is kept.
        const SystemAddress targetAddress = peer.GetSystemAddressFromGuid(target);
        if (m_Fail == ID_NAT_CONNECTION_TO_TARGET_LOST || targetAddress == UNASSIGNED_SYSTEM_ADDRESS)
        {
            RakNet::BitStream refusal;
            refusal.Write((unsigned char)(m_Fail == ID_NAT_CONNECTION_TO_TARGET_LOST ? ID_NAT_CONNECTION_TO_TARGET_LOST
                                                                                     : ID_NAT_TARGET_NOT_CONNECTED));
            // The GUID goes back with the refusal so that the requester can tell which target it
            // is about.
            refusal.Write(target.g);
            SendTo(peer, refusal, packet.systemAddress);
            return;
        }
        if (m_Fail == ID_NAT_PUNCHTHROUGH_FAILED)
        {
            // Only the requester hears of this punch. It is sent to a port where nothing replies
            // and the target is told nothing, so the attempt runs out on the requester's side.
            SendConnectAt(peer, packet.systemAddress, target, SystemAddress(kLoopback, m_SilentPort), true);
            return;
        }
        // Both sides get the other's GUID and address. The flag is 1 for the requester and 0 for
        // the target, so exactly one of the two is the initiator.
        SendConnectAt(peer, packet.systemAddress, target, targetAddress, true);
        SendConnectAt(peer, targetAddress, packet.guid, packet.systemAddress, false);
    }

private:
    // Layout: the ID byte, the other peer's GUID, its address, then one byte that is 1 for the
    // initiator and 0 for the other.
    static void SendConnectAt(RakPeerInterface& peer, const SystemAddress& to, const RakNetGUID& other,
                              const SystemAddress& otherAddress, bool initiator)
    {
        RakNet::BitStream message;
        message.Write((unsigned char)ID_NAT_CONNECT_AT);
        message.Write(other.g);
        message.Write(otherAddress);
        message.Write((unsigned char)(initiator ? 1 : 0));
        SendTo(peer, message, to);
    }

    int m_Fail;
    int m_Silent;
    unsigned short m_SilentPort;
};

// Servers register with 136 and get a relay port; clients name their
// server in 132 and are carried from then on.
class RelayProxy : public Service
{
public:
    RelayProxy(unsigned short listenPort, int relayPorts) : m_ListenPort(listenPort), m_RelayPortsLeft(relayPorts) {}

    // Keeps two maps in step: servers enter by MsgProxyServerInit, clients by MsgProxyClientInit
    // once their server is found, and traffic is carried only between a client and the server it
    // is entered with. A message that is cut short is dropped without an answer.
    void Handle(RakPeerInterface& peer, Packet& packet) override
    {
        const SystemAddress from = packet.systemAddress;
        RakNet::BitStream in(packet.data, packet.length, false);
        in.IgnoreBytes(1);
        switch (packet.data[0])
        {
        case MsgProxyServerInit:
        {
            // The version is read to step past it and to see that it is there; its value is not
            // compared.
            int32_t version = 0;
            if (!in.Read(version))
                return;
            // Port 0 tells the server that no relay port was left. It is still entered and can be
            // reached by its address. A server that registers again keeps the port it has and uses
            // up no further one.
            uint16_t port = 0;
            if (m_Servers.count(from) > 0)
                port = m_Servers[from];
            else if (m_RelayPortsLeft > 0)
            {
                --m_RelayPortsLeft;
                // The size is taken before this server is entered, so the first server gets the
                // port just above the listening one: listening on 50005 gives 50006.
                port = (uint16_t)(m_ListenPort + 1 + m_Servers.size());
            }
            m_Servers[from] = port;
            RakNet::BitStream reply;
            reply.Write((unsigned char)MsgProxyServerInit);
            reply.Write((int32_t)kProxyVersion);
            reply.Write(port);
            SendTo(peer, reply, from);
            break;
        }
        case MsgProxyClientInit:
        {
            // The fields must be read in the order they were written. The password's length and
            // bytes are there only when hasPassword is set, so reading them without that check
            // would shift everything after them. Its length is tested for a negative value before
            // the cast to unsigned, and against the bytes that remain.
            int32_t proxyVersion = 0, protocol = 0, passwordLength = 0;
            SystemAddress wanted;
            bool hasPassword = false, useNat = false;
            if (!in.Read(proxyVersion) || !in.Read(wanted) || !in.Read(hasPassword))
                return;
            // The password travels for the server's sake; the proxy only
            // checks its own, at the kit's connect.
            if (hasPassword && (!in.Read(passwordLength) || passwordLength < 0 ||
                                (unsigned)passwordLength > in.GetNumberOfUnreadBits() / 8 ||
                                !in.IgnoreBytes((unsigned)passwordLength)))
                return;
            if (!in.Read(useNat) || !in.Read(protocol))
                return;
            // A client may name its server by the server's own address or by its relay port, in
            // which case the IP is not compared. Entries with port 0 are left out of the port
            // match, or a wanted port of 0 would hit a server that has no relay port.
            SystemAddress server = UNASSIGNED_SYSTEM_ADDRESS;
            for (const auto& entry : m_Servers)
                if (entry.first == wanted || (entry.second != 0 && entry.second == wanted.port))
                    server = entry.first;
            if (server == UNASSIGNED_SYSTEM_ADDRESS)
            {
                // With no such server the client is disconnected, and it is not entered, so
                // nothing it sent could be relayed.
                peer.CloseConnection(from, true);
                return;
            }
            // Entered before the server is told, so that the server's first answer already finds
            // its client here.
            m_Clients[from] = server;
            // The server sees a normal MsgClientInit inside the relay wrapper, with the client's
            // address in front. The version in it is the proxy's own; the protocol number is the
            // client's, passed on as it came.
            RakNet::BitStream init;
            init.Write((unsigned char)MsgProxyRelayed);
            init.Write(from);
            init.Write((unsigned char)MsgClientInit);
            init.Write((int32_t)kProxyVersion);
            init.Write(protocol);
            SendTo(peer, init, server);
            break;
        }
        case MsgProxyToServer:
        {
            std::map<SystemAddress, SystemAddress>::const_iterator client = m_Clients.find(from);
            if (client == m_Clients.end() || packet.length < 2)
                return;
            // The proxy's ID byte is replaced by MsgProxyRelayed and the sender's address. With
            // the six bytes an address takes, a 4-byte packet with 3 bytes of content leaves as 1
            // + 6 + 3 = 10 bytes.
            RakNet::BitStream relayed;
            relayed.Write((unsigned char)MsgProxyRelayed);
            relayed.Write(from);
            relayed.Write(packet.data + 1, packet.length - 1);
            SendTo(peer, relayed, client->second);
            break;
        }
        case MsgProxyToClient:
        {
            SystemAddress target;
            // Only a registered server may send this. Eight bytes is the least that holds the ID,
            // the six-byte address and one byte of content; a shorter one would make the length
            // below zero or wrap around.
            if (m_Servers.count(from) == 0 || !in.Read(target) || packet.length < 8)
                return;
            std::map<SystemAddress, SystemAddress>::const_iterator client = m_Clients.find(target);
            // A server reaches only the clients entered with it, not those of another server.
            if (client == m_Clients.end() || client->second != from)
                return;
            // The content starts after 1 ID byte and 6 address bytes, so a 12-byte packet carries
            // 5 bytes of it.
            const unsigned char* inner = packet.data + 7;
            const unsigned innerLength = packet.length - 7;
            RakNet::BitStream out;
            // The player ID is the client's to take from its server (the proxy) as it is.
            if (InnerID(inner, innerLength) != MsgSetPlayerID)
            {
                out.Write((unsigned char)MsgProxyRelayed);
                out.Write(peer.GetInternalID(UNASSIGNED_SYSTEM_ADDRESS));
            }
            out.Write(inner, innerLength);
            SendTo(peer, out, target);
            break;
        }
        case ID_DISCONNECTION_NOTIFICATION:
        case ID_CONNECTION_LOST:
        {
            // The leaver may be a client, a server or neither, so both maps are looked at. A
            // client's server gets the notification in the relay wrapper, since it has no direct
            // connection to that client which could report the loss.
            std::map<SystemAddress, SystemAddress>::iterator client = m_Clients.find(from);
            if (client != m_Clients.end())
            {
                RakNet::BitStream left;
                left.Write((unsigned char)MsgProxyRelayed);
                left.Write(from);
                left.Write((unsigned char)ID_DISCONNECTION_NOTIFICATION);
                SendTo(peer, left, client->second);
                m_Clients.erase(client);
            }
            // Clients can't go on without their server, so they are disconnected and dropped with
            // it. The iterator comes from erase, because the erased one is no longer valid.
            if (m_Servers.erase(from) > 0)
                for (std::map<SystemAddress, SystemAddress>::iterator it = m_Clients.begin(); it != m_Clients.end();)
                {
                    if (it->second == from)
                    {
                        peer.CloseConnection(it->first, true);
                        it = m_Clients.erase(it);
                    }
                    else
                        ++it;
                }
            break;
        }
        default:
            break;
        }
    }

private:
    unsigned short m_ListenPort;
    int m_RelayPortsLeft;
    // Server connection -> its relay port; client connection -> its server.
    std::map<SystemAddress, uint16_t> m_Servers;
    // The values are server addresses that should also be keys of m_Servers; the disconnect case
    // keeps it so by dropping a server's clients together with the server.
    std::map<SystemAddress, SystemAddress> m_Clients;
};

// Answers NAT-type requests and reaches back to game peers' ports.
class ConnectionTesterService : public Service
{
public:
    ConnectionTesterService(int natType, bool portBlocked) : m_NatType(natType), m_PortBlocked(portBlocked) {}

    // A tester request leads to an outgoing connection whose result arrives later as a packet of
    // its own. The address waits in m_Reaching until then, moves to m_Reached on success and is
    // forgotten on failure.
    void Handle(RakPeerInterface& peer, Packet& packet) override
    {
        const SystemAddress from = packet.systemAddress;
        switch (packet.data[0])
        {
        case ID_NAT_TYPE_DETECTION_REQUEST:
        {
            RakNet::BitStream result;
            result.Write((unsigned char)ID_NAT_TYPE_DETECTION_RESULT);
            result.Write((unsigned char)m_NatType);
            SendTo(peer, result, from, RELIABLE);
            break;
        }
        case MsgTesterRequest:
        {
            RakNet::BitStream in(packet.data, packet.length, false);
            in.IgnoreBytes(1);
            int32_t port = 0;
            // The port arrives as 32 bits and is narrowed below, so it has to fit first: 65536
            // would otherwise turn into port 0.
            if (!in.Read(port) || port <= 0 || port > 0xFFFF)
                return;
            if (m_PortBlocked)
            {
                const unsigned char blocked = MsgTesterPortBlocked;
                peer.Send(reinterpret_cast<const char*>(&blocked), 1, HIGH_PRIORITY, RELIABLE, 0, from, false);
                return;
            }
            // Only the requester's own address is reached, from this socket.
            const SystemAddress target(from.binaryAddress, (uint16_t)port);
            // The target is remembered only if the attempt was started, since otherwise no result
            // would come to remove it again.
            if (peer.Connect(target.ToString(false).c_str(), target.port, nullptr, 0))
                m_Reaching.insert(target);
            break;
        }
        case ID_CONNECTION_REQUEST_ACCEPTED:
            // Only connections this service opened are timed. An acceptance from an address that
            // was not being reached is ignored.
            if (m_Reaching.erase(from) > 0)
                m_Reached[from] = RakNet::GetTime();
            break;
        case ID_CONNECTION_ATTEMPT_FAILED:
            m_Reaching.erase(from);
            break;
        default:
            break;
        }
    }

    // A reached port is left again a little later.
    void Update(RakPeerInterface& peer) override
    {
        for (std::map<SystemAddress, RakNetTime>::iterator it = m_Reached.begin(); it != m_Reached.end();)
        {
            // Times are in milliseconds: a port reached at 5000 is left by the first Update at
            // 5201 or later.
            if (RakNet::GetTime() - it->second > 200)
            {
                peer.CloseConnection(it->first, true);
                it = m_Reached.erase(it);
            }
            else
                ++it;
        }
    }

private:
    int m_NatType;
    bool m_PortBlocked;
    std::set<SystemAddress> m_Reaching;
    std::map<SystemAddress, RakNetTime> m_Reached;
};
// A table per game type. A row holds four cells of the server's own (the
// registrant's address and port, when it registered and when it last
// updated), the registrant's cells under their names (the eight of a host
// registration at 4 to 11), and the registrant's GUID at 12. A registrant
// updates and removes only its own rows; its rows go when it leaves.
class MasterServerService : public Service
{
public:
    // Each request it takes is printed as a line: "query TABLE", "update
    // TABLE ROW", "remove TABLE ROW", "refused REASON".
    MasterServerService(const ServiceOptions& options, std::FILE* out) : m_Options(options), m_Out(out) {}

    // The order matters. A leaving peer is cleaned up first, then a configured redirect answers in
    // place of the database, and only after that is the text message sent and the request carried
    // out. A redirected peer therefore gets neither message nor table, and its password is not
    // looked at.
    void Handle(RakPeerInterface& peer, Packet& packet) override
    {
        const unsigned char id = packet.data[0];
        if (id == ID_DISCONNECTION_NOTIFICATION || id == ID_CONNECTION_LOST)
        {
            // RowsOf returns a list of IDs, not pointers into the table, so rows can be removed
            // while the list is walked.
            for (auto& table : m_Tables)
                for (uint32_t row : RowsOf(table.second, packet.systemAddress))
                    table.second.RemoveRow(row);
            // Without this, a peer that comes back from the same address and port would not get
            // the message again.
            m_Greeted.erase(packet.systemAddress);
            return;
        }
        if (id != ID_DATABASE_QUERY_REQUEST && id != ID_DATABASE_UPDATE_ROW && id != ID_DATABASE_REMOVE_ROW)
            return;
        if (m_Options.redirectMaster != 0)
        {
            RakNet::BitStream redirect;
            redirect.Write((unsigned char)kRedirect);
            redirect.Write(SystemAddress(kLoopback, m_Options.redirectMaster));
            redirect.Write(SystemAddress(kLoopback, m_Options.redirectFacilitator));
            SendTo(peer, redirect, packet.systemAddress);
            Print("redirected");
            return;
        }
        // insert reports true only for an address not yet in the set, so the message goes out once
        // per connection, ahead of the answer to its first request.
        if (m_Options.sendMessage && m_Greeted.insert(packet.systemAddress).second)
        {
            RakNet::BitStream message;
            message.Write((unsigned char)kMessage);
            // The announced length can differ from the text on purpose. The text "hello" with a
            // configured length of 9 announces 9 bytes and sends 5; a negative setting announces
            // the real size.
            message.Write((uint32_t)(m_Options.messageLength >= 0 ? m_Options.messageLength : m_Options.message.size()));
            message.Write(m_Options.message.data(), (unsigned)m_Options.message.size());
            SendTo(peer, message, packet.systemAddress);
        }
        if (id == ID_DATABASE_QUERY_REQUEST)
            Query(peer, packet);
        else if (id == ID_DATABASE_UPDATE_ROW)
            Update(peer, packet);
        else
            Remove(packet);
    }

private:
    // The first three are message IDs of this service's own; kSlot is the size in bytes of one
    // address in the "IP address" cell.
    enum
    {
        kRowIdentifier = 200,
        kRedirect = 201,
        kMessage = 202,
        kSlot = 16,
    };

    // The order of the columns is a contract: the rest of the class uses cells by number, such as
    // 0 and 1 for the owner, 9 for the address slots and 12 for the GUID. A column put in between
    // would shift them all.
    static DataStructures::Table NewTable()
    {
        DataStructures::Table table;
        const struct
        {
            const char* name;
            DataStructures::Table::ColumnType type;
        } columns[] = {
            { "Registrant IP", DataStructures::Table::STRING },
            { "Registrant port", DataStructures::Table::NUMERIC },
            { "Registered", DataStructures::Table::NUMERIC },
            { "Updated", DataStructures::Table::NUMERIC },
            { "NAT", DataStructures::Table::NUMERIC },
            { "Game name", DataStructures::Table::STRING },
            { "Connected players", DataStructures::Table::NUMERIC },
            { "Player limit", DataStructures::Table::NUMERIC },
            { "Password protected", DataStructures::Table::NUMERIC },
            { "IP address", DataStructures::Table::BINARY },
            { "Port", DataStructures::Table::NUMERIC },
            { "Comment", DataStructures::Table::STRING },
            { "GUID", DataStructures::Table::STRING },
        };
        for (const auto& column : columns)
            table.AddColumn(column.name, column.type);
        return table;
    }

    static std::string Slot(const std::string& address)
    {
        std::string slot(address, 0, kSlot);
        slot.resize(kSlot, '\0');
        return slot;
    }

    static std::vector<uint32_t> RowsOf(const DataStructures::Table& table, const SystemAddress& owner)
    {
        std::vector<uint32_t> rows;
        for (const DataStructures::Table::Row& row : table.GetRows())
            if (Owns(row, owner))
                rows.push_back(row.rowID);
        return rows;
    }

    // A row belongs to an address and port together, so two peers on one machine stay apart. Port
    // numbers are exact in a double, which makes the equality test reliable.
    static bool Owns(const DataStructures::Table::Row& row, const SystemAddress& owner)
    {
        return row.cells[0].c == owner.ToString(false) && row.cells[1].i == (double)owner.port;
    }

    // True means the refusal has already been sent and the caller must stop. With no database
    // password configured, no request is refused here.
    bool PasswordRefused(RakPeerInterface& peer, const Packet& packet, const DatabaseRequestHeader& header)
    {
        if (m_Options.databasePassword.empty() || header.password == m_Options.databasePassword)
            return false;
        Print("refused password");
        const unsigned char refusal = ID_DATABASE_INCORRECT_PASSWORD;
        peer.Send(reinterpret_cast<const char*>(&refusal), 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, packet.systemAddress,
                  false);
        return true;
    }

    // A well-formed listed row, then the defect its kind names.
    DataStructures::Table::Row ExtraRow(const DataStructures::Table& table, const std::string& kind, uint32_t id) const
    {
        // The cells are first filled as a host would fill them, so each kind differs from a good
        // row in one point only. A kind without a branch below, such as "valid", stays good. The
        // cell of "unterminated" is exactly 16 characters long, so no zero byte ends its slot, and
        // "ip40" is two full slots plus 8 bytes, half of a third.
        DataStructures::Table::Row row;
        row.rowID = id;
        row.cells.resize(table.GetColumns().size());
        row.cells[0].Set(std::string(kLoopback));
        row.cells[1].Set(40000.0);
        row.cells[4].Set(0.0);
        row.cells[5].Set(std::string("Listed ") + kind);
        row.cells[6].Set(1.0);
        row.cells[7].Set(4.0);
        row.cells[8].Set(0.0);
        row.cells[9].Set(Slot(kLoopback));
        row.cells[10].Set(40000.0);
        row.cells[11].Set(kind);
        row.cells[12].Set(std::to_string(1000 + id));
        if (kind == "ip0")
            row.cells[9].Set(std::string());
        else if (kind == "ip15")
            row.cells[9].Set(Slot(kLoopback).substr(0, 15));
        else if (kind == "ip40")
            row.cells[9].Set(Slot(kLoopback) + Slot("127.0.0.2") + std::string(8, '\0'));
        else if (kind == "ip176")
        {
            std::string slots;
            for (int i = 1; i <= 11; ++i)
                slots += Slot("127.0.0." + std::to_string(i));
            row.cells[9].Set(slots);
        }
        else if (kind == "unterminated")
            row.cells[9].Set(std::string("127.000.000.0001"));
        else if (kind == "port0")
            row.cells[10].Set(0.0);
        else if (kind == "no-guid")
            row.cells[12].Clear();
        else if (kind == "no-name")
            row.cells[5].Clear();
        return row;
    }

    void Query(RakPeerInterface& peer, const Packet& packet)
    {
        DatabaseQueryRequest request;
        if (!ReadDatabaseQuery(packet, request) || PasswordRefused(peer, packet, request.header))
            return;
        Print("query " + request.header.tableName);
        std::map<std::string, DataStructures::Table>::const_iterator found = m_Tables.find(request.header.tableName);
        // With extra rows configured, an unknown table is served as a fresh one that holds just
        // those rows.
        if (found == m_Tables.end() && m_Options.extraRows.empty())
        {
            const unsigned char unknown = ID_DATABASE_UNKNOWN_TABLE;
            peer.Send(reinterpret_cast<const char*>(&unknown), 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                      packet.systemAddress, false);
            return;
        }
        // A copy is served, so the extra rows and the loopback addresses reach the reply but never
        // the stored table, where they would pile up with each query.
        DataStructures::Table served = found != m_Tables.end() ? found->second : NewTable();
        uint32_t extraID = 1;
        for (const std::string& kind : m_Options.extraRows)
            served.GetRows().push_back(ExtraRow(served, kind, extraID++));
        if (m_Options.loopbackHosts)
            for (DataStructures::Table::Row& row : served.GetRows())
                row.cells[9].Set(Slot(kLoopback));
        // Names the table doesn't have are skipped. Whether a subset is passed on depends on the
        // request and not on this list, so a query naming only unknown columns passes an empty
        // list instead of null.
        std::vector<int> subset;
        for (const std::string& name : request.columnSubset)
            if (served.ColumnIndex(name) >= 0)
                subset.push_back(served.ColumnIndex(name));
        RakNet::BitStream reply;
        reply.Write((unsigned char)ID_DATABASE_QUERY_REPLY);
        TableSerializer::SerializeTable(reply, served, request.columnSubset.empty() ? nullptr : &subset,
                                        request.rowIDs.empty() ? nullptr : &request.rowIDs);
        SendTo(peer, reply, packet.systemAddress);
    }

    // With a row ID, the row must exist and belong to the sender. Without one, the sender's first
    // row in the table is used, or a new one is made, so repeated registrations don't add rows.
    // This overload hides the base's Update(peer), but RunService calls through Service and gets
    // the empty base version.
    void Update(RakPeerInterface& peer, const Packet& packet)
    {
        DatabaseUpdateRequest request;
        if (!ReadDatabaseUpdate(packet, request) || PasswordRefused(peer, packet, request.header))
            return;
        std::map<std::string, DataStructures::Table>::iterator found = m_Tables.find(request.header.tableName);
        if (found == m_Tables.end())
            found = m_Tables.insert(std::make_pair(request.header.tableName, NewTable())).first;
        DataStructures::Table& table = found->second;
        DataStructures::Table::Row* row = nullptr;
        if (request.hasRowId)
        {
            row = table.FindRow(request.rowId);
            // Only the registrant's own row takes its updates.
            if (row == nullptr || !Owns(*row, packet.systemAddress))
            {
                Print("refused row " + std::to_string(request.rowId));
                return;
            }
        }
        else
        {
            const std::vector<uint32_t> own = RowsOf(table, packet.systemAddress);
            if (!own.empty())
                row = table.FindRow(own.front());
            else
            {
                // One counter serves all tables, so the same ID is not handed out in two of them.
                // Cells 0 and 1 are what Owns compares later, so they come from the connection and
                // not from the request.
                row = &table.AddRow(m_NextRowID++);
                row->cells[0].Set(packet.systemAddress.ToString(false));
                row->cells[1].Set((double)packet.systemAddress.port);
                row->cells[2].Set((double)RakNet::GetTime());
            }
        }
        // The ID is kept because the pointer may not survive the changes to the table in the loop.
        const uint32_t rowID = row->rowID;
        for (const DatabaseCellUpdate& cell : request.cells)
        {
            const int column = table.AddColumn(cell.columnName, cell.columnType);
            // A new column grows every row; the row is looked up again.
            for (DataStructures::Table::Row& each : table.GetRows())
                each.cells.resize(table.GetColumns().size());
            row = table.FindRow(rowID);
            // Cells 0 to 3 and 12 are the server's own. A value sent for one of them is dropped,
            // or a registrant could hand its row to another address.
            if (column > 3 && column != 12)
                row->cells[column] = cell.cellValue;
        }
        row->cells[3].Set((double)RakNet::GetTime());
        row->cells[12].Set(packet.guid.ToString());
        Print("update " + request.header.tableName + " " + std::to_string(rowID));
        if (!request.hasRowId)
        {
            // A sender that gave no row ID learns it here and can name the row in later updates
            // and in its removal.
            RakNet::BitStream identifier;
            identifier.Write((unsigned char)kRowIdentifier);
            identifier.Write(rowID);
            SendTo(peer, identifier, packet.systemAddress);
        }
    }

    void Remove(const Packet& packet)
    {
        DatabaseRemoveRequest request;
        if (!ReadDatabaseRemove(packet, request))
            return;
        std::map<std::string, DataStructures::Table>::iterator found = m_Tables.find(request.header.tableName);
        if (found == m_Tables.end())
            return;
        // A missing row and a row of someone else are both passed over without a reply or a
        // printed line.
        const DataStructures::Table::Row* row = found->second.FindRow(request.rowId);
        if (row != nullptr && Owns(*row, packet.systemAddress))
        {
            found->second.RemoveRow(request.rowId);
            Print("remove " + request.header.tableName + " " + std::to_string(request.rowId));
        }
    }

    void Print(const std::string& line)
    {
        std::fprintf(m_Out, "%s\n", line.c_str());
        // Flushed line by line, so a program reading the output through a pipe sees each request
        // as it is taken.
        std::fflush(m_Out);
    }

    ServiceOptions m_Options;
    std::FILE* m_Out;
    std::map<std::string, DataStructures::Table> m_Tables;
    std::set<SystemAddress> m_Greeted;
    uint32_t m_NextRowID = 1;
};
} // namespace

// Returns an empty string on success and otherwise the text to show. Options are stored as they
// are read, so after an error the struct may be partly filled and should not be used.
std::string ParseServiceOptions(const std::vector<std::string>& arguments, ServiceOptions* options)
{
    if (arguments.empty())
        return "usage: zorva-netservices facilitator|proxy|tester|master [--port N] [--lifetime SECONDS] "
               "[--password TEXT] [--fail 71|73] [--nat-type N] [--port-blocked] [--relay-ports N] "
               "[--database-password TEXT] [--redirect PORT,PORT] [--message TEXT] [--message-length N] "
               "[--extra-row KIND]... [--loopback-hosts]";
    options->kind = arguments[0];
    if (options->kind != "facilitator" && options->kind != "proxy" && options->kind != "tester" &&
        options->kind != "master")
        return "unknown service: " + options->kind;
    // These names must match the kinds ExtraRow knows. One added only here would be accepted but
    // give a row without a defect.
    static const char* const kRowKinds[] = { "valid", "ip0", "ip15", "ip40", "ip176", "unterminated",
                                             "port0", "no-guid", "no-name" };
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        // The two switches without a value are handled before the check for one; otherwise
        // "--port-blocked" as the last argument would be refused, and elsewhere it would swallow
        // the next option.
        const std::string& name = arguments[i];
        if (name == "--port-blocked")
        {
            options->portBlocked = true;
            continue;
        }
        if (name == "--loopback-hosts")
        {
            options->loopbackHosts = true;
            continue;
        }
        if (i + 1 >= arguments.size())
            return "missing value for " + name;
        const std::string& value = arguments[++i];
        double number = 0;
        if (name == "--password")
            options->password = value;
        else if (name == "--port" && ParseNumber(value, 0, 65535, &number))
            options->port = (unsigned short)number;
        else if (name == "--lifetime" && ParseNumber(value, 0.1, kMaximumLifetime, &number))
            options->lifetime = number;
        else if (name == "--fail" && ParseNumber(value, 71, 73, &number) && (number == 71 || number == 73))
            options->fail = (int)number;
        else if (name == "--nat-type" && ParseNumber(value, 0, 255, &number))
            options->natType = (int)number;
        else if (name == "--relay-ports" && ParseNumber(value, 0, 1000, &number))
            options->relayPorts = (int)number;
        else if (name == "--database-password")
            options->databasePassword = value;
        else if (name == "--message")
        {
            options->sendMessage = true;
            options->message = value;
        }
        else if (name == "--message-length" && ParseNumber(value, 0, 4294967295.0, &number))
        {
            // Giving a length turns the message on by itself, so a length can be announced with no
            // text behind it.
            options->sendMessage = true;
            options->messageLength = (long)number;
        }
        else if (name == "--extra-row" &&
                 std::find(std::begin(kRowKinds), std::end(kRowKinds), value) != std::end(kRowKinds))
            options->extraRows.push_back(value);
        else if (name == "--redirect" && value.find(',') != std::string::npos &&
                 ParseNumber(value.substr(0, value.find(',')), 1, 65535, &number))
        {
            // number is used for both halves, so the first is stored before the second is parsed:
            // "7001,7002" gives 7001 for the master and 7002 for the facilitator. The range starts
            // at 1 because a redirectMaster of 0 means no redirect.
            options->redirectMaster = (unsigned short)number;
            if (!ParseNumber(value.substr(value.find(',') + 1), 1, 65535, &number))
                return "bad option: " + name + " " + value;
            options->redirectFacilitator = (unsigned short)number;
        }
        else
            return "bad option: " + name + " " + value;
    }
    return std::string();
}

// Returns 1 when the port can't be opened and 0 after a normal end. stop is read on every round,
// so it must point to a flag that outlives the call; out gets the ready line and the master
// server's log.
int RunService(const ServiceOptions& options, std::FILE* out, const volatile bool* stop)
{
    RakPeerInterface* peer = RakNetworkFactory::GetRakPeerInterface();
    SocketDescriptor descriptor(options.port, kLoopback);
    if (!peer->Startup(kMaximumPeers, 1, &descriptor, 1))
    {
        std::fprintf(out, "cannot listen on %s:%u\n", kLoopback, options.port);
        RakNetworkFactory::DestroyRakPeerInterface(peer);
        return 1;
    }
    peer->SetMaximumIncomingConnections(kMaximumPeers);
    if (!options.password.empty())
        peer->SetIncomingPassword(options.password.data(), (int)options.password.size());
    // The port is asked back from the peer because a requested port of 0 lets the system choose.
    // The proxy counts its relay ports up from this real number.
    const unsigned short port = peer->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS).port;
    std::unique_ptr<Service> service;
    if (options.kind == "facilitator")
        service.reset(new Facilitator(options.fail));
    else if (options.kind == "proxy")
        service.reset(new RelayProxy(port, options.relayPorts));
    else if (options.kind == "tester")
        service.reset(new ConnectionTesterService(options.natType, options.portBlocked));
    else
        service.reset(new MasterServerService(options, out));
    // Printed once the peer is listening and the service exists, so a program that starts this one
    // can wait for the line and read the port from it.
    std::fprintf(out, "ready %u\n", port);
    std::fflush(out);

    // The lifetime is in seconds and the clock in milliseconds: 2.5 becomes 2500.
    const RakNetTime end = RakNet::GetTime() + (RakNetTime)(options.lifetime * 1000.0);
    while (RakNet::GetTime() < end && !*stop)
    {
        // Takes in everything that is waiting before Update runs. Deadline and stop flag are
        // looked at between such rounds, not between packets.
        while (Packet* packet = peer->Receive())
        {
            // The handlers read data[0] without a check of their own, so empty packets must be
            // held back here.
            if (packet->length > 0)
                service->Handle(*peer, *packet);
            peer->DeallocatePacket(packet);
        }
        service->Update(*peer);
        // Gives up the processor between rounds, so an idle service doesn't keep a core busy.
        RakSleep(1);
    }
    // Gives messages still under way up to 100 milliseconds to leave. The service object is
    // destroyed only on return, after the peer is gone, so a service's destructor must not use the
    // peer.
    peer->Shutdown(100);
    RakNetworkFactory::DestroyRakPeerInterface(peer);
    return 0;
}

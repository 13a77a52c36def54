#include "Tools/NetServices/NetServices.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "Platform/Network/NetworkKit.h"
#include "Runtime/Network/NetworkMessages.h"

namespace
{
const char* const kLoopback = "127.0.0.1";
const unsigned short kMaximumPeers = 64;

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
    return peer.Send(&stream, HIGH_PRIORITY, reliability, 0, to, false);
}

// Where a message's ID stands: after the timestamp prefix when it has one.
unsigned char InnerID(const unsigned char* data, unsigned length)
{
    if (length == 0)
        return 0;
    if (data[0] == ID_TIMESTAMP && length > kTimestampedIDOffset)
        return data[kTimestampedIDOffset];
    return data[0];
}

class Service
{
public:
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
        std::memset(&address, 0, sizeof(address));
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Silent, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(m_Silent, reinterpret_cast<sockaddr*>(&address), &length);
        m_SilentPort = ntohs(address.sin_port);
    }
    ~Facilitator() override { close(m_Silent); }

    void Handle(RakPeerInterface& peer, Packet& packet) override
    {
        if (packet.data[0] != ID_NAT_PUNCHTHROUGH_REQUEST)
            return;
        RakNet::BitStream in(packet.data, packet.length, false);
        in.IgnoreBytes(1);
        RakNetGUID target;
        if (!in.Read(target.g))
            return;
        const SystemAddress targetAddress = peer.GetSystemAddressFromGuid(target);
        if (m_Fail == ID_NAT_CONNECTION_TO_TARGET_LOST || targetAddress == UNASSIGNED_SYSTEM_ADDRESS)
        {
            RakNet::BitStream refusal;
            refusal.Write((unsigned char)(m_Fail == ID_NAT_CONNECTION_TO_TARGET_LOST ? ID_NAT_CONNECTION_TO_TARGET_LOST
                                                                                     : ID_NAT_TARGET_NOT_CONNECTED));
            refusal.Write(target.g);
            SendTo(peer, refusal, packet.systemAddress);
            return;
        }
        if (m_Fail == ID_NAT_PUNCHTHROUGH_FAILED)
        {
            SendConnectAt(peer, packet.systemAddress, target, SystemAddress(kLoopback, m_SilentPort), true);
            return;
        }
        SendConnectAt(peer, packet.systemAddress, target, targetAddress, true);
        SendConnectAt(peer, targetAddress, packet.guid, packet.systemAddress, false);
    }

private:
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

    void Handle(RakPeerInterface& peer, Packet& packet) override
    {
        const SystemAddress from = packet.systemAddress;
        RakNet::BitStream in(packet.data, packet.length, false);
        in.IgnoreBytes(1);
        switch (packet.data[0])
        {
        case MsgProxyServerInit:
        {
            int32_t version = 0;
            if (!in.Read(version))
                return;
            uint16_t port = 0;
            if (m_Servers.count(from) > 0)
                port = m_Servers[from];
            else if (m_RelayPortsLeft > 0)
            {
                --m_RelayPortsLeft;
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
            SystemAddress server = UNASSIGNED_SYSTEM_ADDRESS;
            for (const auto& entry : m_Servers)
                if (entry.first == wanted || (entry.second != 0 && entry.second == wanted.port))
                    server = entry.first;
            if (server == UNASSIGNED_SYSTEM_ADDRESS)
            {
                peer.CloseConnection(from, true);
                return;
            }
            m_Clients[from] = server;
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
            if (m_Servers.count(from) == 0 || !in.Read(target) || packet.length < 8)
                return;
            std::map<SystemAddress, SystemAddress>::const_iterator client = m_Clients.find(target);
            if (client == m_Clients.end() || client->second != from)
                return;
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
    std::map<SystemAddress, SystemAddress> m_Clients;
};

// Answers NAT-type requests and reaches back to game peers' ports.
class ConnectionTesterService : public Service
{
public:
    ConnectionTesterService(int natType, bool portBlocked) : m_NatType(natType), m_PortBlocked(portBlocked) {}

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
            if (peer.Connect(target.ToString(false).c_str(), target.port, nullptr, 0))
                m_Reaching.insert(target);
            break;
        }
        case ID_CONNECTION_REQUEST_ACCEPTED:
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
} // namespace

std::string ParseServiceOptions(const std::vector<std::string>& arguments, ServiceOptions* options)
{
    if (arguments.empty())
        return "usage: zorva-netservices facilitator|proxy|tester [--port N] [--lifetime SECONDS] "
               "[--password TEXT] [--fail 71|73] [--nat-type N] [--port-blocked] [--relay-ports N]";
    options->kind = arguments[0];
    if (options->kind != "facilitator" && options->kind != "proxy" && options->kind != "tester")
        return "unknown service: " + options->kind;
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        const std::string& name = arguments[i];
        if (name == "--port-blocked")
        {
            options->portBlocked = true;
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
        else
            return "bad option: " + name + " " + value;
    }
    return std::string();
}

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
    const unsigned short port = peer->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS).port;
    std::unique_ptr<Service> service;
    if (options.kind == "facilitator")
        service.reset(new Facilitator(options.fail));
    else if (options.kind == "proxy")
        service.reset(new RelayProxy(port, options.relayPorts));
    else
        service.reset(new ConnectionTesterService(options.natType, options.portBlocked));
    std::fprintf(out, "ready %u\n", port);
    std::fflush(out);

    const RakNetTime end = RakNet::GetTime() + (RakNetTime)(options.lifetime * 1000.0);
    while (RakNet::GetTime() < end && !*stop)
    {
        while (Packet* packet = peer->Receive())
        {
            if (packet->length > 0)
                service->Handle(*peer, *packet);
            peer->DeallocatePacket(packet);
        }
        service->Update(*peer);
        RakSleep(1);
    }
    peer->Shutdown(100);
    RakNetworkFactory::DestroyRakPeerInterface(peer);
    return 0;
}

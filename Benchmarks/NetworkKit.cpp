// 1 KB reliable ordered messages from one kit peer to another on 127.0.0.1,
// sent in a burst and received in full, against ENet alone carrying the
// same messages between two hosts serviced on one thread. Counter
// "vs_enet": kit time / ENet time (the kit adds its framing, its locked
// queues and the hand-over to and from each peer's service thread).
#include <benchmark/benchmark.h>

#include <enet/enet.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "Benchmarks/SideBySide.h"
#include "Platform/Network/NetworkKit.h"

namespace
{
// Each pair opens two endpoints on loopback in its constructor and records in connected whether
// both sides saw the connection. Burst then pushes 2,000 messages one way and returns once the
// receiver has counted them all. The kit's peers do their socket work on their own threads, so its
// Burst only queues and polls, while ENet moves data only inside enet_host_service, so its Burst
// has to drive both hosts in turn. The benchmark builds both pairs, gives up if either failed to
// connect, and otherwise compares the two bursts.
const int kMessages = 2000;
const int kMessageSize = 1024;
// Receive also returns the kit's own notifications, told apart by their first byte, so the
// messages use an id from the user range.
const unsigned char kMessageID = ID_USER_PACKET_ENUM + 3;

struct KitPair
{
    KitPair()
    {
        server = RakNetworkFactory::GetRakPeerInterface();
        client = RakNetworkFactory::GetRakPeerInterface();
        // Port 0 lets the system pick a free port, which is why the server starts first and its
        // port is read back before the client connects.
        SocketDescriptor any(0, "127.0.0.1");
        server->Startup(2, 1, &any, 1);
        server->SetMaximumIncomingConnections(2);
        client->Startup(2, 1, &any, 1);
        const SystemAddress serverAddress = server->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS);
        client->Connect("127.0.0.1", serverAddress.port, nullptr, 0);
        target = SystemAddress("127.0.0.1", serverAddress.port);
        // The server's notice waits in its queue while the client is polled. Each wait has its own
        // 5 seconds, and the second is skipped if the first fails.
        connected = Await(*client, ID_CONNECTION_REQUEST_ACCEPTED) && Await(*server, ID_NEW_INCOMING_CONNECTION);
        message.assign(kMessageSize, 7);
        message[0] = (char)kMessageID;
    }
    ~KitPair()
    {
        client->Shutdown(0);
        server->Shutdown(0);
        RakNetworkFactory::DestroyRakPeerInterface(client);
        RakNetworkFactory::DestroyRakPeerInterface(server);
    }
    // Polls until a packet starting with id arrives or 5 seconds pass. Other packets taken on the
    // way are freed and lost to later callers.
    static bool Await(RakPeerInterface& peer, unsigned char id)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end)
        {
            if (Packet* packet = peer.Receive())
            {
                const bool found = packet->length > 0 && packet->data[0] == id;
                peer.DeallocatePacket(packet);
                if (found)
                    return true;
            }
            else
                RakSleep(0);
        }
        return false;
    }
    // Sends the burst and receives until all of it arrived.
    void Burst()
    {
        for (int i = 0; i < kMessages; ++i)
            client->Send(message.data(), kMessageSize, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, false);
        int received = 0;
        while (received < kMessages)
        {
            Packet* packet = server->Receive();
            if (packet == nullptr)
            {
                RakSleep(0);
                continue;
            }
            // The conditional covers the whole && test, so a packet adds 1 only if both size and
            // id match; a late notification adds 0.
            received += packet->length == (unsigned)kMessageSize && packet->data[0] == kMessageID ? 1 : 0;
            server->DeallocatePacket(packet);
        }
    }

    RakPeerInterface* server;
    RakPeerInterface* client;
    SystemAddress target;
    std::vector<char> message;
    bool connected;
};

struct EnetPair
{
    EnetPair()
    {
        enet_initialize();
        ENetAddress address;
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = ENET_PORT_ANY;
        server = enet_host_create(&address, 2, 1, 0, 0);
        client = enet_host_create(nullptr, 1, 1, 0, 0);
        ENetAddress bound;
        enet_socket_get_address(server->socket, &bound);
        enet_address_set_host_ip(&bound, "127.0.0.1");
        peer = enet_host_connect(client, &bound, 1, 0);
        connected = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        bool clientUp = false, serverUp = false;
        // The handshake needs replies from both ends, so the hosts are serviced alternately; the
        // server's 1 ms wait keeps the loop from spinning.
        while (!(clientUp && serverUp) && std::chrono::steady_clock::now() < end)
        {
            ENetEvent event;
            while (enet_host_service(client, &event, 0) > 0)
                clientUp = clientUp || event.type == ENET_EVENT_TYPE_CONNECT;
            while (enet_host_service(server, &event, 1) > 0)
                serverUp = serverUp || event.type == ENET_EVENT_TYPE_CONNECT;
        }
        connected = clientUp && serverUp;
        message.assign(kMessageSize, 7);
    }
    ~EnetPair()
    {
        enet_host_destroy(client);
        enet_host_destroy(server);
        enet_deinitialize();
    }
    void Burst()
    {
        // Sending only queues the packet, which ENet then owns; it leaves when the client is
        // serviced below.
        for (int i = 0; i < kMessages; ++i)
            enet_peer_send(peer, 0, enet_packet_create(message.data(), kMessageSize, ENET_PACKET_FLAG_RELIABLE));
        int received = 0;
        while (received < kMessages)
        {
            ENetEvent event;
            // Servicing the client transmits the queue and handles acknowledgements, so it must go
            // on until the server has everything.
            while (enet_host_service(client, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(event.packet);
            while (enet_host_service(server, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    received += event.packet->dataLength == (size_t)kMessageSize ? 1 : 0;
                    enet_packet_destroy(event.packet);
                }
        }
    }

    ENetHost* server;
    ENetHost* client;
    ENetPeer* peer;
    std::vector<char> message;
    bool connected;
};

void BM_KitReliableOrdered1KB(benchmark::State& state)
{
    SetNetworkKitBindAddress("127.0.0.1");
    KitPair kit;
    EnetPair enet;
    // Burst has no time limit, so running it on an unconnected pair would never return.
    if (!kit.connected || !enet.connected)
    {
        state.SkipWithError("the peers did not connect on 127.0.0.1");
        return;
    }
    sidebyside::Compare(state, "vs_enet", sidebyside::kMeasuredOverReference, [&] { kit.Burst(); },
                        [&] { enet.Burst(); });
    // One burst per iteration is counted, 2,000 * 1,024 = 2,048,000 bytes of payload, without
    // protocol overhead.
    state.SetBytesProcessed((int64_t)state.iterations() * kMessages * kMessageSize);
    state.SetItemsProcessed((int64_t)state.iterations() * kMessages);
}
BENCHMARK(BM_KitReliableOrdered1KB)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
} // namespace

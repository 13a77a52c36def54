// Arbitrary packets through the packet dispatcher of a server, a client
// that waits for its player ID and a client that has it, delivered by a
// fake peer from a connected peer's address, the proxy's, the
// facilitator's and a stranger's. Whatever the bytes: no single allocation
// grows past what the packet can justify, a server keeps one record per
// address, a client takes its player ID from its server only and only once.
// Input: records of [selector][length low][length high][bytes].
#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

#include "Fuzz/FuzzCheck.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkMessages.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Network/FakePeer.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
std::atomic<bool> gWatching(false);
std::atomic<size_t> gLargest(0);

void OnMalloc(const volatile void*, size_t size)
{
    if (gWatching.load(std::memory_order_relaxed) && size > gLargest.load(std::memory_order_relaxed))
        gLargest.store(size, std::memory_order_relaxed);
}
void OnFree(const volatile void*) {}

const SystemAddress kServer("127.0.0.5", 25000);
const SystemAddress kClient("127.0.1.1", 30001);
const SystemAddress kProxy("127.0.0.8", 10746);
const SystemAddress kFacilitator("127.0.0.9", 50005);
const SystemAddress kStranger("127.0.3.3", 33333);

void Deliver(FakePeer& fake, NetworkManager& manager, const std::vector<unsigned char>& bytes, const SystemAddress& from)
{
    fake.Deliver(bytes, from);
    manager.NetworkUpdate();
}

struct Peer
{
    FakePeer fake;
    NetworkManager* manager = nullptr;

    void Make()
    {
        FakePeer::ArmNext(&fake);
        manager = Object::Produce<NetworkManager>();
        FakePeer::Disarm();
    }
    ~Peer()
    {
        if (manager != nullptr)
            DestroySingleObject(manager);
    }
};

std::vector<unsigned char> PlayerID()
{
    RakNet::BitStream stream;
    stream.Write((unsigned char)MsgSetPlayerID);
    for (int32_t value : { 1, 0, 7, 50, 2, 3, 4 })
        stream.Write(value);
    return std::vector<unsigned char>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Refused packets log; the console is not what is being tested.
    SetLogConsoleStreamForTests(std::fopen("/dev/null", "w"));
    StartClassRegistryForTests();
    __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Peer server, joining, joined;
    server.Make();
    joining.Make();
    joined.Make();
    server.manager->SetUseProxy(true);
    server.manager->SetProxyAddress(kProxy.ToString(false), kProxy.port);
    server.manager->SetFacilitatorAddress(kFacilitator.ToString(false), kFacilitator.port);
    server.manager->InitializeServer(8, kServer.port, false);
    Deliver(server.fake, *server.manager, { MsgClientInit, 0, 0, 0, 1 }, kClient);
    RPCMsg buffered;
    buffered.name = "Buffered";
    server.manager->GetRPCBuffer().push_back(std::move(buffered));
    for (Peer* client : { &joining, &joined })
    {
        client->manager->SetFacilitatorAddress(kFacilitator.ToString(false), kFacilitator.port);
        client->manager->Connect(kServer.ToString(false), kServer.port, 0, "pw");
        Deliver(client->fake, *client->manager, { ID_CONNECTION_REQUEST_ACCEPTED }, kServer);
    }
    Deliver(joined.fake, *joined.manager, PlayerID(), kServer);
    FuzzCheck(server.manager->IsServer() && joined.manager->IsClient() && !joining.manager->IsClient());

    Peer* peers[3] = { &server, &joining, &joined };
    const SystemAddress serverSenders[4] = { kClient, kProxy, kStranger, kFacilitator };
    const SystemAddress clientSenders[4] = { kServer, kProxy, kStranger, kFacilitator };
    size_t at = 0;
    while (at + 3 <= size)
    {
        const uint8_t selector = data[at];
        const size_t length = std::min<size_t>(size - at - 3, (size_t)data[at + 1] | (size_t)data[at + 2] << 8);
        const std::vector<unsigned char> packet(data + at + 3, data + at + 3 + length);
        at += 3 + length;
        Peer& peer = *peers[selector % 3];
        const int sender = (selector / 3) % 4;
        const SystemAddress from = &peer == &server ? serverSenders[sender] : clientSenders[sender];
        const bool wasClient = peer.manager->IsClient();
        const int playerID = peer.manager->GetPlayerID();

        peer.fake.Deliver(packet, from);
        gLargest = 0;
        gWatching = true;
        peer.manager->NetworkUpdate();
        gWatching = false;
        FuzzCheck(gLargest.load() <= 4 * packet.size() + 65536);

        if (&peer == &server && server.manager->IsServer())
        {
            std::set<SystemAddress> addresses;
            for (const PlayerTable& player : server.manager->GetPlayerTable())
                FuzzCheck(addresses.insert(player.playerAddress).second);
        }
        if (&peer != &server && peer.manager->IsClient())
        {
            // A client's player ID is set once, by a 129 from its server.
            if (wasClient)
                FuzzCheck(peer.manager->GetPlayerID() == playerID);
            else
                FuzzCheck(from == kServer);
        }
    }
    return 0;
}

// Arbitrary packets through the packet dispatcher of a server, a client
// that waits for its player ID and a client that has it, delivered by a
// fake peer from a connected peer's address, the proxy's, the
// facilitator's and a stranger's. Whatever the bytes: no single allocation
// grows past what the packet can justify, a server keeps one record per
// address, a client takes its player ID from its server only and only once.
// The server and the client that has its ID hold views that observe
// transforms (reliable and unreliable scene views, a view of the player's
// on the server and the client's own view) and one that observes nothing
// it can synchronise: state (127, 128) for them moves only what the sender
// may move, so the server's own views and the client's own view stay put.
// Input: records of [selector][length low][length high][bytes].
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "Fuzz/FuzzCheck.h"
#include "Fuzz/LargestAllocation.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkMessages.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Network/FakePeer.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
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

const Vector3f kStill(1, 2, 3);

// A view of the ID observing its object's transform (or, without
// synchronisation kind, another view: a kind that cannot be synchronised).
struct View
{
    GameObject* object = nullptr;
    View(NetworkManager& manager, const NetworkViewID& id, int synchronization, bool observesTransform)
    {
        // A view joins the manager of the context.
        SetManagerInContext(ManagerContext::kNetworkManager, &manager);
        object = &CreateGameObject("view", "Transform", "NetworkView", nullptr);
        NetworkView& view = *object->QueryComponent<NetworkView>();
        view.SetObserved(observesTransform ? static_cast<Component*>(object->QueryComponent<Transform>()) : &view);
        view.SetStateSynchronization(synchronization);
        view.SetViewID(id);
        object->QueryComponent<Transform>()->SetLocalPosition(kStill);
    }
    ~View() { DestroyGameObjectHierarchy(*object); }
    Vector3f Position() const { return object->QueryComponent<Transform>()->GetLocalPosition(); }
    static bool Same(const Vector3f& a, const Vector3f& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }
};

NetworkViewID Scene(uint32_t id)
{
    return NetworkViewID(0, id, NetworkViewID::kSceneID);
}

NetworkViewID Allocated(uint32_t id)
{
    return NetworkViewID(0, id, NetworkViewID::kAllocatedID);
}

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
    largestallocation::Install();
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
    // The server's scene views and a view in its player's first batch; the
    // joined client's scene views and its own first ID (batch 3 of 50).
    uint32_t playersID = 1;
    while (server.manager->GetViewIDAllocator().FindOwner(Allocated(playersID)) != 1)
        ++playersID;
    const View serverReliable(*server.manager, Scene(1), NetworkView::kReliableDeltaCompressed, true);
    const View serverUnreliable(*server.manager, Scene(2), NetworkView::kUnreliable, true);
    const View serverUnsupported(*server.manager, Scene(3), NetworkView::kUnreliable, false);
    const View players(*server.manager, Allocated(playersID), NetworkView::kReliableDeltaCompressed, true);
    const View clientReliable(*joined.manager, Scene(1), NetworkView::kReliableDeltaCompressed, true);
    const View clientUnreliable(*joined.manager, Scene(2), NetworkView::kUnreliable, true);
    const View own(*joined.manager, Allocated(150), NetworkView::kUnreliable, true);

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
        // What the kit hands over (calls included) reaches the manager of the context.
        SetManagerInContext(ManagerContext::kNetworkManager, peer.manager);
        largestallocation::Start();
        peer.manager->NetworkUpdate();
        const size_t largest = largestallocation::Stop();
        FuzzCheck(largest <= 4 * packet.size() + 65536);

        // The server speaks for its own views, a client for its own.
        for (const View* still : { &serverReliable, &serverUnreliable, &serverUnsupported, &own })
            FuzzCheck(View::Same(still->Position(), kStill));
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
    SetManagerInContext(ManagerContext::kNetworkManager, nullptr);
    return 0;
}

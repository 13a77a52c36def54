// The state send tick of a server: 200 views observing moving transforms,
// reliable and delta-compressed, and 16 players built on the kit connected
// over 127.0.0.1. Every tick each transform moves, so each view packs its
// state once and hands it to the kit for all 16 players. Against it: the
// 200 views packing their states alone, into a stream of the benchmark's,
// without players or sending.
// Counters: "cpu_ms_per_tick" (CPU time of the thread running the tick: the
// goal is under 1 ms; the kit's service thread puts the datagrams on the
// wire), "vs_packing" (the tick's CPU time / the packing's, the goal is at
// most 2), "wall_ms_per_tick".
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Benchmarks/SideBySide.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkMessages.h"
#include "Runtime/Network/NetworkView.h"
#include "Tests/Platform/Network/KitTestSupport.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
const int kViews = 200;
const int kPlayers = 16;

double ThreadCPUSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

// A player made of a kit peer: it connects and joins with a client init.
struct Player
{
    StartedPeer peer{ 1 };
    bool joined = false;

    void Drain()
    {
        while (Packet* packet = peer->Receive())
        {
            if (packet->length > 0 && packet->data[0] == MsgSetPlayerID)
                joined = true;
            peer->DeallocatePacket(packet);
        }
    }
};

struct Session
{
    NetworkManager* manager = nullptr;
    std::vector<std::unique_ptr<Player> > players;
    std::vector<GameObject*> objects;
    std::vector<NetworkView*> views;
    int tick = 0;

    Session()
    {
        SetNetworkKitBindAddress("127.0.0.1");
        StartClassRegistryForTests();
        SetManagerInContext(ManagerContext::kTimeManager, Object::Produce<TimeManager>());
        manager = Object::Produce<NetworkManager>();
        SetManagerInContext(ManagerContext::kNetworkManager, manager);
        // The benchmark runs the state pass itself.
        manager->SetSendRate(0.0f);
        if (manager->InitializeServer(kPlayers, 0, false) != 0)
            return;
        const unsigned short port = (unsigned short)manager->GetLocalPort();
        for (int i = 0; i < kPlayers; ++i)
        {
            players.emplace_back(new Player());
            players.back()->peer->Connect("127.0.0.1", port, nullptr, 0);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool ready = false;
        std::vector<bool> initSent(kPlayers, false);
        while (!ready && std::chrono::steady_clock::now() < end)
        {
            manager->NetworkUpdate();
            ready = true;
            for (int i = 0; i < kPlayers; ++i)
            {
                Player& player = *players[i];
                if (!initSent[i] && player.peer->IsConnected(SystemAddress("127.0.0.1", port)))
                {
                    RakNet::BitStream init;
                    init.Write((unsigned char)MsgClientInit);
                    init.Write((int32_t)kNetworkProtocolVersion);
                    player.peer->Send(&init, HIGH_PRIORITY, RELIABLE_ORDERED, 0, SystemAddress("127.0.0.1", port),
                                      false);
                    initSent[i] = true;
                }
                player.Drain();
                ready = ready && player.joined;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!ready || (int)manager->GetConnectedPlayers().size() != kPlayers)
            return;
        for (int i = 0; i < kViews; ++i)
        {
            GameObject& object = CreateGameObject("moving", "Transform", "NetworkView", nullptr);
            NetworkView& view = *object.QueryComponent<NetworkView>();
            view.SetObserved(object.QueryComponent<Transform>());
            view.SetStateSynchronization(NetworkView::kReliableDeltaCompressed);
            view.SetViewID(NetworkViewID(0, (uint32_t)(i + 1), NetworkViewID::kSceneID));
            objects.push_back(&object);
            views.push_back(&view);
        }
    }

    bool Ready() const { return views.size() == (size_t)kViews; }

    void Move()
    {
        ++tick;
        for (int i = 0; i < kViews; ++i)
            objects[i]->QueryComponent<Transform>()->SetLocalPosition(
                Vector3f((float)i, 0.01f * (float)tick, (float)(tick % 7)));
    }

    void Drain()
    {
        manager->NetworkUpdate();
        for (std::unique_ptr<Player>& player : players)
            player->Drain();
    }
};

Session& GetSession()
{
    static Session session;
    return session;
}

void BM_StateSendTick(benchmark::State& state)
{
    Session& session = GetSession();
    if (!session.Ready())
    {
        state.SkipWithError("the 16 players did not join");
        return;
    }
    // The first tick sends every player its initial states.
    session.Move();
    session.manager->SendStateUpdates();
    session.Drain();

    RakNet::BitStream stream;
    std::vector<NetworkViewState> sent(kViews), fresh(kViews);
    std::vector<double> tickCPU, packCPU, tickWall;
    bool tickFirst = true;
    for (auto _ : state)
    {
        double tickSeconds = 0.0, packSeconds = 0.0, wallSeconds = 0.0;
        for (int turn = 0; turn < 2; ++turn)
        {
            session.Move();
            if ((turn == 0) == tickFirst)
            {
                const auto wallStart = std::chrono::steady_clock::now();
                const double start = ThreadCPUSeconds();
                session.manager->SendStateUpdates();
                tickSeconds = ThreadCPUSeconds() - start;
                wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
            }
            else
            {
                const double start = ThreadCPUSeconds();
                for (int i = 0; i < kViews; ++i)
                {
                    session.views[i]->PackState(stream, &fresh[i], &sent[i], MsgStateUpdate);
                    sent[i].swap(fresh[i]);
                }
                packSeconds = ThreadCPUSeconds() - start;
            }
        }
        tickFirst = !tickFirst;
        // The players take what arrived, outside the times.
        session.Drain();
        tickCPU.push_back(tickSeconds);
        packCPU.push_back(packSeconds);
        tickWall.push_back(wallSeconds);
        state.SetIterationTime(tickSeconds);
    }
    const double tick = sidebyside::Median(tickCPU), pack = sidebyside::Median(packCPU);
    state.counters["cpu_ms_per_tick"] = tick * 1e3;
    state.counters["wall_ms_per_tick"] = sidebyside::Median(tickWall) * 1e3;
    if (pack > 0.0)
        state.counters["vs_packing"] = tick / pack;
}
BENCHMARK(BM_StateSendTick)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
} // namespace

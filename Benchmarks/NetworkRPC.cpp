// RPC arguments (int, Vector3, a 16-character string) of 10^5 calls: packed
// from a script's NetworkView.RPC (the managed call with its argument array,
// the declaration checks, the writing) against writing the same values with
// the value packer directly; and unpacked and invoked from the kit's
// handler of arriving calls against reading them with the packer. The
// server's peer is a fake without players, so nothing is sent.
// Counters: "vs_packer" (the script's packing time / the packer's, the goal
// is at most 3: declarations are looked at once per method, nothing is
// allocated per call beyond the managed arguments), "ns_per_call".
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "Benchmarks/SideBySide.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkMessages.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/ValuePacker.h"
#include "Tests/Runtime/Network/FakePeer.h"
#include "Tests/Support/ScriptRuntimeHost.h"

namespace
{
const int kCalls = 100000;
const SystemAddress kPlayer("127.0.1.1", 30001);
const NetworkViewID kView(0, 1, NetworkViewID::kSceneID);

struct Session
{
    Session() : host(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "NetworkRPC.dll"))
    {
        FakePeer::ArmNext(&fake);
        manager = Object::Produce<NetworkManager>();
        FakePeer::Disarm();
        SetManagerInContext(ManagerContext::kNetworkManager, manager);
        manager->SetSendRate(0.0f);
        manager->InitializeServer(4, 25000, false);
        object = &CreateGameObject("bench", "Transform", "NetworkView", nullptr);
        object->QueryComponent<NetworkView>()->SetViewID(kView);
        script = host.NewBehaviour("RPCBench");
        object->AddComponentInternal(script);
        instance = script->GetInstance();
        pack = mono_class_get_method_from_name(mono_object_get_class(instance), "PackCalls", 1);
    }

    // The script's loop of n calls, with no player to send them to.
    void PackFromScript(int n)
    {
        void* arguments[] = { &n };
        MonoObject* exception = nullptr;
        mono_runtime_invoke(pack, instance, arguments, &exception);
        if (exception != nullptr)
            ScriptRuntimeHost::Fail("PackCalls threw");
    }

    // The payload one call carries, mode 0 (for the server).
    std::vector<unsigned char> Payload(unsigned* bits)
    {
        RakNet::BitStream stream;
        WriteHeader(stream, kRPCModeServer);
        WriteArguments(stream, 7);
        *bits = stream.GetNumberOfBitsUsed();
        return std::vector<unsigned char>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    }

    static void WriteHeader(RakNet::BitStream& stream, int mode)
    {
        NetworkViewID::Write(kView, stream);
        const unsigned char bits = (unsigned char)mode;
        stream.WriteBits(&bits, kRPCModeBits, true);
    }
    static void WriteArguments(RakNet::BitStream& stream, int i)
    {
        ValuePacker packer(stream, false);
        Vector3f v(1, 2, 3);
        std::string text = "sixteen chars ok";
        packer.SerializeInt(i);
        packer.SerializeVector3(v);
        packer.SerializeString(text);
    }

    ScriptRuntimeHost host;
    FakePeer fake;
    NetworkManager* manager = nullptr;
    GameObject* object = nullptr;
    MonoBehaviour* script = nullptr;
    MonoObject* instance = nullptr;
    MonoMethod* pack = nullptr;
};

Session& GetSession()
{
    static Session session;
    return session;
}

// Times the body's runs after its first (Compare's untimed one).
struct Timed
{
    int runs = 0;
    double seconds = 0.0;
    template <class Body> void Run(Body body)
    {
        const auto start = std::chrono::steady_clock::now();
        body();
        if (runs++ > 0)
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    void Report(benchmark::State& state) const
    {
        if (runs > 1)
            state.counters["ns_per_call"] = seconds / ((double)(runs - 1) * kCalls) * 1e9;
    }
};

void BM_RPCPackingFromAScript(benchmark::State& state)
{
    Session& session = GetSession();
    Timed timed;
    sidebyside::Compare(
        state, "vs_packer", sidebyside::kMeasuredOverReference,
        [&] { timed.Run([&] { session.PackFromScript(kCalls); }); },
        [&] {
            for (int i = 0; i < kCalls; ++i)
            {
                RakNet::BitStream stream;
                Session::WriteHeader(stream, kRPCModeOthers);
                Session::WriteArguments(stream, i);
                benchmark::DoNotOptimize(stream.GetData());
            }
        });
    timed.Report(state);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_RPCPackingFromAScript)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RPCUnpackingAndInvocation(benchmark::State& state)
{
    Session& session = GetSession();
    // A player to hear from.
    if (session.manager->GetConnectedPlayers().empty())
    {
        session.fake.Deliver(std::vector<unsigned char>{ MsgClientInit, 0, 0, 0, 1 }, kPlayer);
        session.manager->NetworkUpdate();
    }
    unsigned bits = 0;
    const std::vector<unsigned char> payload = session.Payload(&bits);
    RPCParameters parameters;
    parameters.input = payload.data();
    parameters.numberOfBitsOfData = bits;
    parameters.sender = kPlayer;
    parameters.remoteTimestamp = 1000;
    parameters.functionName = "Take";
    Timed timed;
    sidebyside::Compare(
        state, "vs_packer", sidebyside::kMeasuredOverReference,
        [&] {
            timed.Run([&] {
                for (int i = 0; i < kCalls; ++i)
                    RPCReceiveHandler(&parameters);
            });
        },
        [&] {
            for (int i = 0; i < kCalls; ++i)
            {
                RakNet::BitStream stream(const_cast<unsigned char*>(payload.data()), (unsigned)payload.size(), false);
                stream.SetWriteOffset(bits);
                NetworkViewID view;
                NetworkViewID::Read(stream, view);
                unsigned char mode = 0;
                stream.ReadBits(&mode, kRPCModeBits, true);
                ValuePacker packer(stream, true);
                int value = 0;
                Vector3f v;
                std::string text;
                packer.SerializeInt(value);
                packer.SerializeVector3(v);
                packer.SerializeString(text);
                benchmark::DoNotOptimize(text.data());
            }
        });
    timed.Report(state);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_RPCUnpackingAndInvocation)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

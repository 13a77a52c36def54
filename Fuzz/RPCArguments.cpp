// Arbitrary argument bits of an arriving RPC against declared signatures
// (Tests/Managed/RPCSignatureScripts.cs), through the kit's handler of
// script calls on a server whose peer is a fake, from its player. Whatever
// the bits: the method runs exactly when every declared argument reads
// cleanly from them (counted independently here, the byte arrays' counts
// included), what it gets is no longer than the bits hold, and no single
// allocation grows past what the call can justify.
// Input: [signature][mode][bits over a whole byte, low 3 bits][argument bytes].
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Fuzz/FuzzCheck.h"
#include "Fuzz/LargestAllocation.h"
#include "Platform/Network/StringCompressor.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkMessages.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/NetworkView.h"
#include "Tests/Runtime/Network/FakePeer.h"
#include "Tests/Support/ScriptRuntimeHost.h"

namespace
{
const SystemAddress kPlayer("127.0.1.1", 30001);

enum Kind
{
    kBool,
    kInt,
    kFloat,
    kString,
    kPlayerKind,
    kViewID,
    kVector3,
    kQuaternion,
    kBytes,
    kInfo,
    kLong,
};

struct Signature
{
    const char* name;
    std::vector<Kind> parameters;
};
const Signature kSignatures[] = {
    { "Ints", { kInt, kInt } },
    { "Mixed", { kBool, kFloat, kPlayerKind, kVector3 } },
    { "Turn", { kQuaternion, kViewID } },
    { "Text", { kString, kInt } },
    { "Bytes", { kBytes, kBool } },
    { "BytesInfo", { kBytes, kInfo } },
    { "Everything", { kBool, kInt, kFloat, kString, kPlayerKind, kViewID, kVector3, kQuaternion, kBytes, kInfo } },
    { "Unsupported", { kLong } },
    { "Steps", { kInt } },
};
const size_t kSignatureCount = sizeof(kSignatures) / sizeof(kSignatures[0]);

// Whether every argument reads from the bits, and the longest array or
// string among them.
bool ReadsCleanly(const Signature& signature, RakNet::BitStream& stream, int* longest)
{
    *longest = -1;
    for (Kind kind : signature.parameters)
    {
        const unsigned left = stream.GetNumberOfUnreadBits();
        unsigned width = 0;
        switch (kind)
        {
        case kBool:
            width = 1;
            break;
        case kInt:
        case kFloat:
        case kPlayerKind:
            width = 32;
            break;
        case kVector3:
            width = 96;
            break;
        case kQuaternion:
            width = 128;
            break;
        case kViewID:
        {
            NetworkViewID id;
            if (!NetworkViewID::Read(stream, id))
                return false;
            continue;
        }
        case kString:
        {
            std::string text;
            if (!RakNet::StringCompressor::Instance()->DecodeString(&text, kRPCStringLimit, &stream))
                return false;
            *longest = std::max(*longest, (int)text.size());
            continue;
        }
        case kBytes:
        {
            int32_t count = 0;
            if (!stream.Read(count) || count < 0 || (unsigned)count > stream.GetNumberOfUnreadBits() / 8)
                return false;
            stream.IgnoreBits((unsigned)count * 8);
            *longest = std::max(*longest, (int)count);
            continue;
        }
        case kInfo:
            continue;
        case kLong:
            return false;
        }
        if (left < width)
            return false;
        stream.IgnoreBits(width);
    }
    return true;
}

struct Session
{
    FakePeer fake;
    NetworkManager* manager = nullptr;
    GameObject* object = nullptr;
    MonoClassField* runs = nullptr;
    MonoClassField* length = nullptr;
    MonoVTable* vtable = nullptr;

    int Static(MonoClassField* field)
    {
        int value = 0;
        mono_field_static_get_value(vtable, field, &value);
        return value;
    }
};
Session* gSession = nullptr;

void Call(const char* name, const std::vector<unsigned char>& payload, unsigned bits)
{
    RPCParameters parameters;
    parameters.input = payload.empty() ? nullptr : payload.data();
    parameters.numberOfBitsOfData = bits;
    parameters.sender = kPlayer;
    parameters.remoteTimestamp = 1000;
    parameters.functionName = name;
    RPCReceiveHandler(&parameters);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static ScriptRuntimeHost host(ZORVA_FUZZ_RPC_ASSEMBLY);
    static Session session;
    gSession = &session;
    // A call declared as a coroutine waits for its next step here.
    if (GetManagerPtrFromContext(ManagerContext::kTimeManager) == nullptr)
        SetManagerInContext(ManagerContext::kTimeManager, Object::Produce<TimeManager>());
    if (GetDelayedCallManagerPtr() == nullptr)
        SetManagerInContext(ManagerContext::kDelayedCallManager, Object::Produce<DelayedCallManager>());
    FakePeer::ArmNext(&session.fake);
    session.manager = Object::Produce<NetworkManager>();
    FakePeer::Disarm();
    SetManagerInContext(ManagerContext::kNetworkManager, session.manager);
    session.manager->SetSendRate(0.0f);
    session.manager->InitializeServer(4, 25000, false);
    session.fake.Deliver(std::vector<unsigned char>{ MsgClientInit, 0, 0, 0, 1 }, kPlayer);
    session.manager->NetworkUpdate();
    FuzzCheck(session.manager->GetConnectedPlayers().size() == 1);

    session.object = &CreateGameObject("signatures", "Transform", "NetworkView", nullptr);
    session.object->QueryComponent<NetworkView>()->SetViewID(NetworkViewID(0, 1, NetworkViewID::kSceneID));
    MonoBehaviour* script = host.NewBehaviour("RPCSignatures");
    session.object->AddComponentInternal(script);
    MonoClass* klass = host.Manager().FindClassInAssemblies("", "RPCSignatures");
    session.vtable = mono_class_vtable(mono_domain_get(), klass);
    session.runs = mono_class_get_field_from_name(klass, "s_Runs");
    session.length = mono_class_get_field_from_name(klass, "s_Length");
    FuzzCheck(session.vtable != nullptr && session.runs != nullptr && session.length != nullptr);
    // Refused calls log; the console is not what is being tested.
    SetLogConsoleStreamForTests(std::fopen("/dev/null", "w"));
    // Each method runs once unwatched, with arguments of zero bits: its
    // first run compiles it, which allocates what no call's bits justify.
    const std::vector<unsigned char> zeros(64, 0);
    for (const Signature& signature : kSignatures)
    {
        RakNet::BitStream payload;
        NetworkViewID::Write(NetworkViewID(0, 1, NetworkViewID::kSceneID), payload);
        const unsigned char modeBits = kRPCModeServer;
        payload.WriteBits(&modeBits, kRPCModeBits, true);
        payload.WriteBits(zeros.data(), (unsigned)zeros.size() * 8, false);
        Call(signature.name, std::vector<unsigned char>(payload.GetData(), payload.GetData() + payload.GetNumberOfBytesUsed()),
             payload.GetNumberOfBitsUsed());
    }
    largestallocation::Install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    Session& session = *gSession;
    const Signature& signature = kSignatures[data[0] % kSignatureCount];
    // Modes 0 to 2, buffered or not: the server runs the call on its view.
    const int mode = (data[1] % 3) | (data[1] & 4);
    const unsigned spare = data[2] & 7;
    const size_t argumentBytes = size - 3;

    RakNet::BitStream payload;
    NetworkViewID::Write(NetworkViewID(0, 1, NetworkViewID::kSceneID), payload);
    const unsigned char modeBits = (unsigned char)mode;
    payload.WriteBits(&modeBits, kRPCModeBits, true);
    const unsigned argumentBits = argumentBytes * 8 >= spare ? (unsigned)(argumentBytes * 8 - spare) : 0;
    if (argumentBits > 0)
        payload.WriteBits(data + 3, argumentBits, false);
    RakNet::BitStream arguments(const_cast<unsigned char*>(data + 3), (unsigned)argumentBytes, false);
    arguments.SetWriteOffset(argumentBits);
    int longest = -1;
    const bool clean = ReadsCleanly(signature, arguments, &longest);

    const std::vector<unsigned char> bytes(payload.GetData(), payload.GetData() + payload.GetNumberOfBytesUsed());
    const int runsBefore = session.Static(session.runs);
    largestallocation::Start();
    Call(signature.name, bytes, payload.GetNumberOfBitsUsed());
    const size_t largest = largestallocation::Stop();
    const bool ran = session.Static(session.runs) != runsBefore;
    FuzzCheck(ran == clean);
    if (ran && longest >= 0)
        FuzzCheck(session.Static(session.length) <= longest && (size_t)session.Static(session.length) <= argumentBytes);
    FuzzCheck(largest <= 16 * size + 65536);
    // Buffered calls stay under the player's cap; waiting coroutines end.
    session.manager->GetRPCBuffer().clear();
    GetDelayedCallManager().ClearAll();
    session.fake.sent.clear();
    return 0;
}

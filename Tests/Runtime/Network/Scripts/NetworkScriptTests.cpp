// The networking classes as scripts see them, in the real script host, on
// a server whose peer is a fake with players 1 and 2: RPC arguments checked
// against declarations and written, arriving calls read and invoked
// (coroutines too), a script's own state through the bit stream, the
// message record of each delivery, and the managed members of players, view
// IDs, views, the session, host records, the master server and pings.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/Network/StringCompressor.h"
#include "Platform/Network/TableSerializer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkMessages.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Network/FakePeer.h"
#include "Tests/Runtime/Network/ReferenceBits.h"
#include "Tests/Runtime/Network/ViewTestIDs.h"
#include "Tests/Support/LogCapture.h"

namespace
{
bool InstallEnvironment()
{
    // Set while the program's globals are initialised, before main and so before a test can create
    // a network manager.
    SetNetworkKitBindAddress("127.0.0.1");
    return AddMonoTestEnvironment();
}
// The variable exists for its initialiser, which registers the script environment before the tests
// are run.
const bool gEnvironment = InstallEnvironment();

// The compact form of a short scene ID (prefix 0) and of a short allocated one.
ReferenceBits& SceneBits(ReferenceBits& bits, uint32_t id)
{
    // Sixteen bits in all: two of kind, four of prefix, ten of ID. The ID's low byte goes first
    // and its upper two bits follow, so scene ID 3 is 00 0000 00000011 00, the bytes 0x00 0x0C.
    return bits.Bits("00").RightAligned(0, 4).RightAligned(id, 10);
}
ReferenceBits& AllocatedBits(ReferenceBits& bits, uint32_t id)
{
    // Also sixteen bits: two of kind, then the low byte of the ID and its upper six bits.
    // Allocated ID 77 is 01 01001101 000000, the bytes 0x53 0x40. IDs above 16383 do not fit this
    // form.
    return bits.Bits("01").RightAligned(id, 14);
}

// The argument array the scripts' case of that name supplies.
MonoArray* CaseArguments(const char* name)
{
    // The arrays are built by script code so that their elements are boxed by the runtime itself,
    // as a script's call would supply them. A missing method is reported as a failure and gives
    // null.
    MonoClass* klass = GetMonoManager().FindClassInAssemblies("", "RPCArgumentCases");
    MonoMethod* method = klass != nullptr ? mono_class_get_method_from_name(klass, "Arguments", 1) : nullptr;
    if (method == nullptr)
    {
        ADD_FAILURE() << "no RPCArgumentCases.Arguments";
        return nullptr;
    }
    void* arguments[1] = { CreateScriptingStringFromStd(name) };
    MonoObject* exception = nullptr;
    // Invoked without an instance, so Arguments has to be static. An exception in it fails the
    // test under the name of the case.
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    EXPECT_EQ(nullptr, exception) << name;
    return reinterpret_cast<MonoArray*>(result);
}

// Everything sent under the name since the index.
std::vector<const FakeSend*> CallsNamed(const FakePeer& fake, const std::string& name, size_t from = 0)
{
    // The pointers lead into fake.sent itself, so read them before anything more is sent. Passing
    // the size of fake.sent taken before an action limits the result to what that action caused.
    std::vector<const FakeSend*> calls;
    for (size_t i = from; i < fake.sent.size(); ++i)
        if (fake.sent[i].rpcName == name)
            calls.push_back(&fake.sent[i]);
    return calls;
}

// State messages to the address since the index (initial or update).
std::vector<const FakeSend*> StateTo(const FakePeer& fake, const SystemAddress& to, size_t from = 0)
{
    std::vector<const FakeSend*> states;
    // State goes out as plain data, so it has no call name; it is known by the time marker in its
    // first byte. The size is checked before that byte is read.
    for (size_t i = from; i < fake.sent.size(); ++i)
        if (fake.sent[i].to == to && fake.sent[i].rpcName.empty() && fake.sent[i].data.size() > kTimestampedIDOffset &&
            fake.sent[i].data[0] == ID_TIMESTAMP)
            states.push_back(&fake.sent[i]);
    return states;
}

// Set by CloneWithProbe and kept here because the copy is made inside the manager; the test needs
// it afterwards, and TearDown to destroy it.
GameObject* gPrefabClone = nullptr;

// The copy of a networked prefab: a view and the probe of its wake-up.
Object* CloneWithProbe(Object&, const Vector3f& position, const Quaternionf& rotation)
{
    // Builds a fresh object instead of copying the prefab it is given. Its view has no ID yet: the
    // manager assigns one after this returns, and the probe records what it sees at its wake-up.
    GameObject& copy = CreateGameObject("ship copy", "Transform", "NetworkView", nullptr);
    copy.QueryComponent<Transform>()->SetPositionAndRotation(position, rotation);
    AddTestScript(copy, "InstantiateProbe");
    gPrefabClone = &copy;
    return &copy;
}

void DestroyForTests(Object& object)
{
    GameObject* gameObject = dynamic_cast<GameObject*>(&object);
    DestroyTestGameObject(gameObject);
}

// Runs a real NetworkManager as a server over a FakePeer with players 1 and 2 connected. Scripts
// leave a textual trace that TakeTrace hands over and empties; what was sent is read from m_Fake.
// Calls arrive through Arrive, other messages through m_Fake.Deliver followed by NetworkUpdate.
class NetworkScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetScriptTime();
        // Drops what earlier script code may have traced, so the first expectation sees only this
        // test.
        TakeTrace();
        m_SavedHooks = GetNetworkViewPlayerHooks();
        SetNetworkViewPlayerHooks(NetworkViewPlayerHooks{ &CloneWithProbe, &DestroyForTests });
        // The manager takes its peer while it is being produced, so the fake has to be armed
        // before that; it is disarmed right after, so nothing created later picks it up.
        FakePeer::ArmNext(&m_Fake);
        m_Manager = Object::Produce<NetworkManager>();
        FakePeer::Disarm();
        SetManagerInContext(ManagerContext::kNetworkManager, m_Manager);
        m_Master = Object::Produce<MasterServerInterface>();
        SetManagerInContext(ManagerContext::kMasterServerInterface, m_Master);
        m_Manager->SetSendRate(0.0f);
        ASSERT_EQ(0, m_Manager->InitializeServer(4, 25000, false));
        for (int player : { 1, 2 })
        {
            // Each player joins by a client-init message from an address of its own. The update
            // after each delivery handles it before the next, so the players are numbered 1 and 2
            // in this order.
            m_Fake.Deliver(ReferenceBits().Byte(MsgClientInit).Number(1, 32).Packed(), Player(player));
            m_Manager->NetworkUpdate();
        }
        // The tests name the players by number, so a different numbering stops the test here
        // instead of confusing it later.
        ASSERT_EQ((std::vector<int>{ 1, 2 }), m_Manager->GetConnectedPlayers());
        // Made last, since MakeObject runs the manager's update. This is the view that a call
        // without another ID is aimed at: Scene(3), with the script RPCDeclarations.
        m_Three = &MakeObject("view three", Scene(3), { "RPCDeclarations" });
    }
    void TearDown() override
    {
        // The objects go while both managers still exist. Each manager is then taken out of the
        // context before it is destroyed, so nothing can look up one that is gone.
        for (GameObject*& object : m_Objects)
            DestroyTestGameObject(object);
        DestroyTestGameObject(gPrefabClone);
        SetManagerInContext(ManagerContext::kMasterServerInterface, nullptr);
        DestroySingleObject(m_Master);
        SetManagerInContext(ManagerContext::kNetworkManager, nullptr);
        DestroySingleObject(m_Manager);
        SetNetworkViewPlayerHooks(m_SavedHooks);
        // Releases the script objects the test left behind; whatever they trace in doing so is
        // dropped by the line after.
        CollectGarbageAndRunReleases();
        TakeTrace();
    }

    // An active game object with a view of the ID and the scripts; the
    // kit hears of the scripts' calls in the next frame.
    NetworkView& MakeObject(const char* name, const NetworkViewID& id, const std::vector<const char*>& scripts)
    {
        GameObject& object = CreateGameObject(name, "Transform", "NetworkView", nullptr);
        m_Objects.push_back(&object);
        NetworkView& view = *object.QueryComponent<NetworkView>();
        view.SetViewID(id);
        for (const char* script : scripts)
            AddTestScript(object, script);
        // Needed before Arrive can find the scripts' calls: until this update they are not
        // registered with the kit, and Arrive would fail on the missing name.
        m_Manager->NetworkUpdate();
        return view;
    }

    MonoBehaviour& Script(NetworkView& view, int index = 0)
    {
        GameObject& object = *view.GetGameObjectPtr();
        int seen = 0;
        // The index counts scripts only. The increment stands behind the class check, so the
        // Transform and the view are passed over without counting, and index 0 is the first
        // script.
        for (int i = 0; i < object.GetComponentCount(); ++i)
            if (object.GetComponentClassIDAtIndex(i) == ClassID(MonoBehaviour) && seen++ == index)
                return *static_cast<MonoBehaviour*>(object.GetComponentPtrAtIndex(i));
        ADD_FAILURE() << "no script " << index;
        return *static_cast<MonoBehaviour*>(nullptr);
    }

    // An ID of the player's batches, as the server handed them out.
    NetworkViewID OwnedBy(int player)
    {
        // Returns the lowest allocated ID that belongs to the player, so asking twice for one
        // player gives the same ID. ID 0 is left out, and the search ends at 1999.
        for (uint32_t id = 1; id < 2000; ++id)
            if (m_Manager->GetViewIDAllocator().FindOwner(Allocated(id)) == player)
                return Allocated(id);
        ADD_FAILURE() << "no ID of player " << player;
        return NetworkViewID();
    }

    // An arriving call as the kit hands it over.
    void Arrive(const char* name, const std::vector<unsigned char>& payload, unsigned bits, const SystemAddress& from,
                RakNetTime time = 1000)
    {
        // An assertion here leaves only this helper; the calling test goes on.
        ASSERT_EQ(1u, m_Fake.rpcs.count(name)) << name << " is not registered with the kit";
        RPCParameters parameters;
        parameters.input = payload.empty() ? nullptr : payload.data();
        // The exact number of bits, not that of the padded bytes, so the reader can tell arguments
        // from the filling of the last byte.
        parameters.numberOfBitsOfData = bits;
        parameters.sender = from;
        parameters.remoteTimestamp = time;
        parameters.functionName = name;
        // Calls the registered handler directly. Its effects are there on return, with no update
        // in between, unlike a message given to m_Fake.Deliver.
        m_Fake.rpcs[name](&parameters);
    }

    // Runs one method of the script class NetworkChecks and returns everything traced since the
    // trace was last taken, so a trace left over from an earlier step would show up in the result.
    std::string Checks(const char* group, const std::vector<double>& arguments = {})
    {
        CallProbe("NetworkChecks", group, arguments);
        return TakeTrace();
    }

    FakePeer m_Fake;
    NetworkManager* m_Manager = nullptr;
    MasterServerInterface* m_Master = nullptr;
    NetworkViewPlayerHooks m_SavedHooks;
    std::vector<GameObject*> m_Objects;
    NetworkView* m_Three = nullptr;
};
} // namespace

TEST_F(NetworkScriptTest, SuppliedArgumentsAreCheckedAgainstTheDeclarationAndWrittenWithoutTags)
{
    struct SendCase
    {
        const char* arguments;
        const char* method;
        // The error logged; null for none.
        const char* error;
        // Whether the call goes out.
        bool sent;
        // The argument bits after the view ID and mode; null when not compared.
        std::function<void(ReferenceBits&)> bits;
    };
    // Errors are matched as parts of the logged text, so some rows give only the telling end. For
    // TakeIntInfo one int is enough, because the receiver fills in the trailing record; the count
    // error still speaks of 2. A string that is too long logs its error and is sent all the same.
    const std::vector<SendCase> cases = {
        { "one int", "TakeInt", nullptr, true, [](ReferenceBits& b) { b.Number(7, 32); } },
        { "none", "TakeInt",
          "Sending RPC 'TakeInt' failed because the number of supplied parameters doesn't match the RPC declaration. "
          "Expected 1 but got 0 parameters.",
          false, nullptr },
        { "two ints", "TakeInt", "Expected 1 but got 2 parameters.", false, nullptr },
        { "one int", "TakeIntInfo", nullptr, true, [](ReferenceBits& b) { b.Number(7, 32); } },
        { "none", "TakeIntInfo",
          "Sending RPC 'TakeIntInfo' failed because the number of supplied parameters doesn't match the rpc declaration. "
          "Expected 2 but got 0 parameters.",
          false, nullptr },
        { "an info supplied", "TakeIntInfo",
          "Sending RPC failed because 'TakeIntInfo' parameter 1 (ZorvaEngine.NetworkMessageInfo) is not supported.", false,
          nullptr },
        { "an int for a leading info", "TakeInfoFirst",
          "Sending RPC failed because 'TakeInfoFirst' parameter 0 didn't match the RPC declaration. Expected "
          "'ZorvaEngine.NetworkMessageInfo' but got 'System.Int32'",
          false, nullptr },
        { "null", "TakeString", "Sending RPC failed because 'TakeString' parameter 0 was null", false, nullptr },
        { "a float for an int", "TakeInt",
          "Sending RPC failed because 'TakeInt' parameter 0 didn't match the RPC declaration. Expected 'System.Int32' but got "
          "'System.Single'",
          false, nullptr },
        { "a quaternion for a vector", "TakeVector", "Expected 'ZorvaEngine.Vector3' but got 'ZorvaEngine.Quaternion'", false,
          nullptr },
        { "a colour", "TakeColor", "Sending RPC failed because 'TakeColor' parameter 0 (ZorvaEngine.Color) is not supported.",
          false, nullptr },
        { "a long", "TakeLong", "'TakeLong' parameter 0 (System.Int64) is not supported.", false, nullptr },
        { "an int array", "TakeInts", "'TakeInts' parameter 0 (System.Int32[]) is not supported.", false, nullptr },
        { "one int", "NotMarked",
          "RPC call failed because the function 'NotMarked' in 'RPCDeclarations' does not have the RPC attribute. You need "
          "to add the RPC attribute in front of the function declaration",
          false, nullptr },
        { "one int", "Absent",
          "RPC call failed because the function 'Absent' does not exist in the any script attached to'view three'", false,
          nullptr },
        { "three bytes", "TakeBytes", nullptr, true,
          [](ReferenceBits& b) { b.Number(3, 32).Byte(1).Byte(2).Byte(250); } },
        { "no bytes", "TakeBytes", nullptr, true, [](ReferenceBits& b) { b.Number(0, 32); } },
        { "everything", "TakeEverything", nullptr, true,
          [](ReferenceBits& b) {
              // The bool takes a single bit, so nothing after it starts on a byte boundary. The -2
              // travels as 0xFFFFFFFE. With the 19 bits of view ID and mode the whole call is 356
              // bits long.
              b.Bit(true).Number((uint32_t)-2, 32).Float(0.5f).Number(2, 32);
              SceneBits(b, 3).Float(1).Float(2).Float(3).Float(0).Float(0).Float(0.6f).Float(0.8f);
          } },
        { "a short string", "TakeString", nullptr, true, nullptr },
        { "a long string", "TakeString", "Strings sent via RPC calls may not be larger than 4096 UTF8 characters", true,
          nullptr },
    };
    for (const SendCase& c : cases)
    {
        const std::string what = std::string(c.method) + " with " + c.arguments;
        MonoArray* arguments = CaseArguments(c.arguments);
        // Marks where this case begins, since sends pile up in the fake over the whole loop.
        const size_t before = m_Fake.sent.size();
        LogCapture log;
        m_Three->RPC(c.method, kRPCModeOthers, arguments);
        if (c.error != nullptr)
            EXPECT_EQ(1u, log.CountContaining(c.error)) << what << ": " << log.ConsoleText();
        else
            EXPECT_EQ(0u, log.Count()) << what << ": " << log.ConsoleText();
        const std::vector<const FakeSend*> calls = CallsNamed(m_Fake, c.method, before);
        if (!c.sent)
        {
            // A refused call must reach nobody; there must not be a send to one player before the
            // check fails.
            EXPECT_EQ(0u, calls.size()) << what;
            continue;
        }
        // The server's others are both players, so one call makes two sends with the same bytes,
        // in player order.
        ASSERT_EQ(2u, calls.size()) << what;
        EXPECT_EQ(Player(1), calls[0]->to) << what;
        EXPECT_EQ(Player(2), calls[1]->to) << what;
        EXPECT_EQ(calls[0]->data, calls[1]->data) << what;
        // Strings have no expected bits here; the test of arriving calls feeds the sent bytes back
        // and checks the text.
        if (c.bits)
        {
            ReferenceBits expected;
            SceneBits(expected, 3).RightAligned(kRPCModeOthers, 3);
            c.bits(expected);
            EXPECT_EQ(expected.Packed(), calls[0]->data) << what;
            // Compared as well as the bytes, because padding hides a few bits too many: one int
            // makes 51 bits in 7 bytes, and 52 bits would fill the same 7.
            EXPECT_EQ(expected.Size(), calls[0]->rpcBits) << what;
        }
    }
    // Nothing ran on the sender for calls to the others.
    EXPECT_EQ("", TakeTrace());
}

TEST_F(NetworkScriptTest, ArrivingCallsRunOnlyWithArgumentsThatReadCleanly)
{
    // Strings go out as the sender wrote them; they come back through the same call.
    std::vector<unsigned char> hello, longText;
    unsigned helloBits = 0, longBits = 0;
    // Sends both strings once and keeps the bytes and their bit count as payloads for the cases
    // below. The capture takes the error that the long string logs on its way out.
    for (auto pair : { std::make_pair("a short string", &hello), std::make_pair("a long string", &longText) })
    {
        const size_t before = m_Fake.sent.size();
        LogCapture quiet;
        m_Three->RPC("TakeString", kRPCModeOthers, CaseArguments(pair.first));
        const std::vector<const FakeSend*> calls = CallsNamed(m_Fake, "TakeString", before);
        ASSERT_FALSE(calls.empty()) << pair.first;
        *pair.second = calls[0]->data;
        (pair.second == &hello ? helloBits : longBits) = calls[0]->rpcBits;
    }
    // View ID and mode, the 19 bits in front of the arguments of every call built here. It returns
    // the bits so that arguments can be chained on.
    auto header = [](ReferenceBits& b, uint32_t view) -> ReferenceBits& {
        return SceneBits(b, view).RightAligned(kRPCModeOthers, 3);
    };
    struct ArriveCase
    {
        const char* what;
        const char* method;
        std::vector<unsigned char> payload;
        unsigned bits;
        SystemAddress from;
        RakNetTime time;
        // The scripts' trace, and the error logged (null for none).
        std::string trace;
        const char* error;
    };
    std::vector<ArriveCase> cases;
    // Builds one case from its arguments. Unless given otherwise the call comes from player 1, for
    // view 3, at 1000 milliseconds.
    auto add = [&](const char* what, const char* method, const std::function<void(ReferenceBits&)>& arguments,
                   const std::string& trace, const char* error, RakNetTime time = 1000, int player = 1,
                   uint32_t view = 3) {
        ReferenceBits bits;
        header(bits, view);
        arguments(bits);
        cases.push_back(ArriveCase{ what, method, bits.Packed(), (unsigned)bits.Size(), Player(player), time, trace, error });
    };
    // Shared by the cases whose arguments cannot be read in full; the script must not run for any
    // of them, so their trace is empty.
    const char* mismatch = "Failed to invoke arriving RPC method because the parameters didn't match the function declaration.";
    add("an int", "TakeInt", [](ReferenceBits& b) { b.Number(7, 32); }, "TakeInt 7", nullptr);
    // Only 16 of the 32 bits are there. The call must be refused as a whole and not run with half
    // a number.
    add("an int cut short", "TakeInt", [](ReferenceBits& b) { b.Number(7, 16); }, "",
        "Failed to invoke arriving RPC method because the parameters didn't match the function declaration. 'TakeInt' of "
        "'RPCDeclarations'.");
    // The arrival time in milliseconds reaches the script in seconds: 1500 becomes 1.5.
    add("an int with its record", "TakeIntInfo", [](ReferenceBits& b) { b.Number(7, 32); }, "TakeIntInfo 7 1.5 1 view three",
        nullptr, 1500);
    add("a record of player 2", "TakeIntInfo", [](ReferenceBits& b) { b.Number(8, 32); }, "TakeIntInfo 8 0 2 view three",
        nullptr, 0, 2);
    add("everything", "TakeEverything",
        [](ReferenceBits& b) {
            b.Bit(false).Number(123456, 32).Float(-1.5f).Number(2, 32);
            AllocatedBits(b, 77).Float(4).Float(5).Float(6).Float(0.6f).Float(0).Float(0).Float(0.8f);
        },
        "TakeEverything False 123456 -1.5 2 AllocatedID: 77 (4 5 6) (0.6 0 0 0.8)", nullptr);
    add("three bytes", "TakeBytes", [](ReferenceBits& b) { b.Number(3, 32).Byte(9).Byte(0).Byte(255); },
        "TakeBytes 3 [9,0,255]", nullptr);
    add("no bytes", "TakeBytes", [](ReferenceBits& b) { b.Number(0, 32); }, "TakeBytes 0 []", nullptr);
    // Read as a signed number this count is -1, which has to be refused before it serves as a
    // length.
    add("a negative byte count", "TakeBytes", [](ReferenceBits& b) { b.Number(0xFFFFFFFFu, 32).Byte(1).Byte(2); }, "",
        mismatch);
    // The largest signed count, with two bytes behind it. It passes a check for negative numbers,
    // so it must be compared with what is left in the call.
    add("a byte count beyond the call", "TakeBytes", [](ReferenceBits& b) { b.Number(0x7FFFFFFF, 32).Byte(1).Byte(2); }, "",
        mismatch);
    // The nearest miss: three counted, two present. Without it a bounds check that is one too
    // generous would go unnoticed.
    add("one byte fewer than counted", "TakeBytes", [](ReferenceBits& b) { b.Number(3, 32).Byte(1).Byte(2); }, "", mismatch);
    add("an unknown view", "TakeInt", [](ReferenceBits& b) { b.Number(7, 32); }, "",
        "Could't invoke RPC function 'TakeInt' because the networkView 'SceneID: 9 Level Prefix: 0' doesn't exist", 1000, 1,
        9);
    // Player 7 never joined, so the address is unknown and the call is dropped although its view
    // and arguments are in order.
    add("an address that is no player", "TakeInt", [](ReferenceBits& b) { b.Number(7, 32); }, "",
        "Dropped RPC 'TakeInt' from 127.0.2.7:31007, which is not a connected player.", 1000, 7);
    cases.push_back(ArriveCase{ "a string", "TakeString", hello, helloBits, Player(1), 1000, "TakeString 5 hello", nullptr });
    // The text arrives as 4095 characters: the sender had cut it to fit the limit and logged the
    // error, so the receiver has nothing to complain of.
    cases.push_back(
        ArriveCase{ "a string cut to the limit", "TakeString", longText, longBits, Player(1), 1000, "TakeString 4095 xxxx", nullptr });

    for (const ArriveCase& c : cases)
    {
        LogCapture log;
        Arrive(c.method, c.payload, c.bits, c.from, c.time);
        // Taken in every round, refused calls included, so that a script run by mistake cannot
        // pass unseen or spoil the next case.
        EXPECT_EQ(c.trace, TakeTrace()) << c.what;
        if (c.error != nullptr)
            EXPECT_EQ(1u, log.CountContaining(c.error)) << c.what << ": " << log.ConsoleText();
        else
            EXPECT_EQ(0u, log.Count()) << c.what << ": " << log.ConsoleText();
    }

    // A time stamp with its top bit set is a large positive number of seconds.
    ReferenceBits bits;
    header(bits, 3).Number(1, 32);
    // The stamp is 2 to the power of 63 milliseconds, 9223372036854775808; divided by 1000 and
    // rounded it gives the number below. Read as a signed value it would come out negative.
    Arrive("TakeIntInfo", bits.Packed(), (unsigned)bits.Size(), Player(1), 0x8000000000000000ull);
    EXPECT_EQ("TakeIntInfo 1 9223372036854776 1 view three", TakeTrace());
}

TEST_F(NetworkScriptTest, AnEnumeratorCallRunsAsACoroutine)
{
    ReferenceBits bits;
    SceneBits(bits, 3).RightAligned(kRPCModeOthers, 3).Number(4, 32);
    Arrive("Steps", bits.Packed(), (unsigned)bits.Size(), Player(1));
    // The part before the first yield runs within the arriving call itself; the rest waits for the
    // frame below.
    EXPECT_EQ("Steps 4", TakeTrace());
    RunFrame();
    EXPECT_EQ("#1|Steps after a frame|eof", TakeTrace());
}

TEST_F(NetworkScriptTest, TwoScriptsWithOneCallAreCheckedTwiceWrittenOnceAndTheSecondRunsOnlyWhenTheFirstThrows)
{
    NetworkView& shared = MakeObject("shared", Scene(4), { "SharedCallFirst", "SharedCallSecond" });
    MonoArray* seven = CaseArguments("one int");
    const size_t before = m_Fake.sent.size();
    shared.RPC("Shared", kRPCModeOthers, seven);
    const std::vector<const FakeSend*> calls = CallsNamed(m_Fake, "Shared", before);
    // One send for each player, not for each script: both declarations are checked, but the call
    // is written once.
    ASSERT_EQ(2u, calls.size());
    ReferenceBits expected;
    SceneBits(expected, 4).RightAligned(kRPCModeOthers, 3).Number(7, 32);
    EXPECT_EQ(expected.Packed(), calls[0]->data);
    EXPECT_EQ(expected.Size(), calls[0]->rpcBits);

    // With 0 the first script succeeds and the second is never asked. With 1 the first throws, its
    // exception is logged, and the same argument is read again for the second.
    for (uint32_t value : { 0u, 1u })
    {
        ReferenceBits arriving;
        SceneBits(arriving, 4).RightAligned(kRPCModeOthers, 3).Number(value, 32);
        LogCapture log;
        Arrive("Shared", arriving.Packed(), (unsigned)arriving.Size(), Player(1));
        EXPECT_EQ(value == 0 ? "first 0" : "first 1|second 1", TakeTrace());
        EXPECT_EQ(value == 0 ? 0u : 1u, log.CountContaining("the first script refuses 1"));
    }

    // A third declaration over a string fails the check of every call.
    AddTestScript(*shared.GetGameObjectPtr(), "SharedCallOther");
    const size_t again = m_Fake.sent.size();
    LogCapture log;
    // The same array that was sent before now fails, because every declaration of the name on the
    // object has to accept it, not just one.
    shared.RPC("Shared", kRPCModeOthers, seven);
    EXPECT_EQ(0u, CallsNamed(m_Fake, "Shared", again).size());
    EXPECT_TRUE(log.Contains("Sending RPC failed because 'Shared' parameter 0 didn't match the RPC declaration. Expected "
                             "'System.String' but got 'System.Int32'"));
}

TEST_F(NetworkScriptTest, ScriptCallsToAllRunOnTheSenderFirstAndCallsToAPlayerGoThereDirectly)
{
    const size_t before = m_Fake.sent.size();
    CallProbe("NetworkChecks", "CallFromScript", {});
    // The sender's own run: no player sent it, so the sender is -1.
    const std::string trace = TakeTrace();
    // A search from position 0 that finds at 0 means the trace begins with this text. The time
    // that follows depends on the clock, so only the parts on either side of it are compared.
    EXPECT_EQ(0u, trace.rfind("TakeIntInfo 11 ", 0)) << trace;
    EXPECT_NE(std::string::npos, trace.find(" -1 view three")) << trace;
    const std::vector<const FakeSend*> all = CallsNamed(m_Fake, "TakeIntInfo", before);
    // The call to all goes over the wire to the two players only; the server's own run was local,
    // as the trace shows.
    ASSERT_EQ(2u, all.size());
    ReferenceBits toAll;
    SceneBits(toAll, 3).RightAligned(kRPCModeAll, 3).Number(11, 32);
    EXPECT_EQ(toAll.Packed(), all[0]->data);
    const std::vector<const FakeSend*> direct = CallsNamed(m_Fake, "TakeInt", before);
    ASSERT_EQ(1u, direct.size());
    EXPECT_EQ(Player(2), direct[0]->to);
    ReferenceBits toPlayer;
    // A call to one player carries one more bit between the mode and the arguments, here clear, so
    // it is 52 bits long where the other modes need 51.
    SceneBits(toPlayer, 3).RightAligned(kRPCModePlayer, 3).Bit(false).Number(12, 32);
    EXPECT_EQ(toPlayer.Packed(), direct[0]->data);
    EXPECT_EQ(toPlayer.Size(), direct[0]->rpcBits);
}

TEST_F(NetworkScriptTest, AScriptsStateRoundTripsThroughTheBitStreamWithItsRecords)
{
    NetworkView& out = MakeObject("streamed out", Scene(6), { "StreamedState" });
    out.SetObserved(&Script(out));
    out.SetStateSynchronization(NetworkView::kUnreliable);
    // Owned by player 1, so the server accepts its state from that player. The other view has a
    // scene ID and is the one the server writes.
    NetworkView& in = MakeObject("streamed in", OwnedBy(1), { "StreamedState" });
    in.SetObserved(&Script(in));
    in.SetStateSynchronization(NetworkView::kUnreliable);
    CallScriptProbe(Script(out), "SetOther", {});
    CallScriptProbe(Script(out), "Vary", {});
    TakeTrace();

    const size_t before = m_Fake.sent.size();
    out.SendStateToAllButOwner();
    // Writing has neither a time nor a sender to report, so both stand as -1.
    EXPECT_EQ("write False -1 -1 streamed out", TakeTrace());
    const std::vector<const FakeSend*> sent = StateTo(m_Fake, Player(1), before);
    ASSERT_EQ(1u, sent.size());
    // Marker, time, message, view ID (16 bits), then the fields: the bool in one bit.
    const std::vector<unsigned char>& data = sent[0]->data;
    // The fields in the order in which the script streams them, up to the last one before its
    // string. They come to 361 bits: one for the bool, 344 for the numbers and the character, 16
    // for the view ID.
    ReferenceBits fields;
    fields.Bit(false).Number(123456, 32).Float(-1.5f).Float(4).Float(5).Float(6).Float(0.6f).Float(0).Float(0).Float(0.8f)
        .Byte('q').Number((uint16_t)77, 16).Number(1, 32);
    AllocatedBits(fields, 1);
    const std::vector<unsigned char> packed = fields.Packed();
    // Strictly greater, because the string has to follow the fields compared here.
    ASSERT_GT(data.size(), 12 + packed.size());
    // Twelve bytes come before the fields: one marker, eight of time, one message number and two
    // of view ID.
    std::vector<unsigned char> written(data.begin() + 12, data.begin() + 12 + packed.size());
    // The last byte holds bits of the string that follows.
    written.back() &= (unsigned char)(0xFF << (8 - (fields.Size() % 8 == 0 ? 8 : fields.Size() % 8)));
    EXPECT_EQ(packed, written);

    // The same fields for the player's own view, with and without the time marker.
    const std::vector<unsigned char> body(data.begin() + 12, data.end());
    // The head is 12 bytes with the marker and 3 without. Both are whole bytes, so the body taken
    // from the sent message can be appended as it is.
    for (bool marked : { true, false })
    {
        ReferenceBits head;
        if (marked)
            head.Byte(ID_TIMESTAMP).Number(1500, 64);
        head.Byte(MsgStateUpdate);
        AllocatedBits(head, in.GetViewID().id);
        std::vector<unsigned char> message = head.Packed();
        message.insert(message.end(), body.begin(), body.end());
        LogCapture log;
        m_Fake.Deliver(message, Player(1));
        // A delivered message waits in the fake until the manager's update reads it, which is when
        // the script runs.
        m_Manager->NetworkUpdate();
        // Without a marker the message has no time and the script sees -1. All the values, the
        // trailing string included, must match what the other script wrote.
        EXPECT_EQ(std::string("read True ") + (marked ? "1.5" : "-1") + " 1 streamed in|values False 123456 -1.5 (4 5 6) "
                                                                        "(0.6 0 0 0.8) q 77 1 AllocatedID: 1 moved on",
                  TakeTrace())
            << log.ConsoleText();
    }

    // Out of its pass the stream is bound to nothing.
    CallProbe("StreamedState", "UseKeptStream", {});
    EXPECT_EQ("kept NullReferenceException NullReferenceException NullReferenceException NullReferenceException "
              "NullReferenceException NullReferenceException NullReferenceException",
              TakeTrace());
}

TEST_F(NetworkScriptTest, AFloatCloserThanTheDefaultDeltaSendsNoUpdate)
{
    NetworkView& view = MakeObject("streamed", Scene(6), { "StreamedState" });
    view.SetObserved(&Script(view));
    view.SetStateSynchronization(NetworkView::kReliableDeltaCompressed);
    // The first send sets the state that later ones are compared with, so its own message is not
    // counted.
    view.SendStateToAllButOwner();
    // The changes are measured against the last state sent. A step of 0.000001 stays below the
    // delta and 0.0001 exceeds it. The repeated 0.2501 sends nothing, because by then it is the
    // state last sent.
    const struct
    {
        double speed;
        size_t updates;
    } steps[] = { { 0.25, 0 }, { 0.250001, 0 }, { 0.2501, 1 }, { 0.2501, 0 } };
    for (const auto& step : steps)
    {
        CallScriptProbe(Script(view), "SetSpeed", { step.speed });
        const size_t before = m_Fake.sent.size();
        view.SendStateToAllButOwner();
        EXPECT_EQ(step.updates, StateTo(m_Fake, Player(1), before).size()) << step.speed;
    }
    TakeTrace();
}

TEST_F(NetworkScriptTest, AnInstantiatedCopyWakesWithTheCallsTimeSenderAndNoView)
{
    GameObject& prefab = CreateGameObject("ship prefab", "Transform", "NetworkView", nullptr);
    m_Objects.push_back(&prefab);
    prefab.QueryComponent<NetworkView>()->SetViewID(Scene(20));
    // The same four numbers are written into the parameters below, which is how the manager finds
    // the prefab in the map.
    const GUID guid(1, 2, 3, 4);
    std::map<GUID, PPtr<GameObject>, GUIDLess> prefabs;
    prefabs[guid] = &prefab;
    m_Manager->SetAssetToPrefab(prefabs);
    const NetworkViewID id = OwnedBy(1);
    ReferenceBits parameters;
    // Position zero and the identity rotation, then a 1 and a single view ID, the one the copy's
    // view has at the end.
    parameters.Number(0, 32).Number(1, 32).Number(2, 32).Number(3, 32).Number(4, 32).Byte(255).Float(0).Float(0).Float(0)
        .Float(0).Float(0).Float(0).Float(1).Number(1, 32);
    AllocatedBits(parameters, id.id);
    std::vector<unsigned char> bytes = parameters.Packed();
    // The stream reads from these bytes without copying them, so the vector has to outlive it.
    RakNet::BitStream stream(bytes.data(), (unsigned)bytes.size(), false);
    LogCapture log;
    ASSERT_NE(nullptr, m_Manager->InstantiateFromParameters(stream, Player(1), 2500));
    // The script is told of its creation before the copy's view has its ID. Looking up the view
    // therefore finds none and logs the warning for ID 0 checked below; 2500 milliseconds show as
    // 2.5.
    EXPECT_EQ("OnNetworkInstantiate 2.5 1 none", TakeTrace());
    EXPECT_TRUE(log.Contains("View ID AllocatedID: 0 not found during lookup. Strange behaviour may occur"));
    // By the time the call returns the ID has been assigned.
    EXPECT_EQ(id, gPrefabClone->QueryComponent<NetworkView>()->GetViewID());
}

TEST_F(NetworkScriptTest, ViewIDsPlayersViewsAndTheRecordBehaveAsScriptsSeeThem)
{
    MakeObject("player one's", OwnedBy(1), {});
    // The comparing is done by script code; the trace must consist of the closing line alone.
    EXPECT_EQ("ViewIDs: done", Checks("ViewIDs"));
    {
        LogCapture log;
        EXPECT_EQ("addresses 127.0.2.1:31001 127.0.2.2:31002 local " + GetLocalIP() + ":25000|Players: done",
                  Checks("Players"));
        EXPECT_EQ(1u, log.CountContaining("Not yet implemented"));
    }
    NetworkView& member = MakeObject("member view", Scene(8), {});
    EXPECT_EQ("ViewMembers: done", Checks("ViewMembers"));
    // These are read from the native view, to show that what the script set through its members
    // arrived there.
    EXPECT_EQ(3, member.GetGroup());
    EXPECT_EQ(NetworkView::kUnreliable, member.GetStateSynchronization());
    // Scope is kept by a player's initIndex, not by its number, so the index is looked up from the
    // player's entry.
    EXPECT_FALSE(member.IsInScope(m_Manager->GetPlayerEntry(2)->initIndex));

    // A view destroyed under a script's reference raises on every member.
    Checks("KeepView");
    // Destroyed natively between two script calls, so the reference kept by the first outlives its
    // object.
    DestroyObjectImmediateChecked(&member);
    EXPECT_EQ("dead NullReferenceException NullReferenceException NullReferenceException NullReferenceException "
              "NullReferenceException NullReferenceException",
              Checks("UseDeadView"));

    {
        LogCapture log;
        EXPECT_EQ("MessageInfoLayout: done", Checks("MessageInfoLayout"));
        EXPECT_TRUE(log.Contains("View ID AllocatedID: 0 not found during lookup"));
    }
    EXPECT_EQ("Settings: done", Checks("Settings"));
}

TEST_F(NetworkScriptTest, EachRemoveRPCsFormRemovesItsShareOfTheBuffer)
{
    MakeObject("buffered view", Scene(4), {});
    // Chosen so that each form of removal leaves a different rest. Player 1 sent a and b, view 4
    // has a and c, and group 2 has b and c, so removal by player and group takes b alone.
    const struct
    {
        const char* name;
        int sender;
        uint32_t view;
        int group;
    } buffered[] = { { "a", 1, 4, 0 }, { "b", 1, 5, 2 }, { "c", 2, 4, 2 }, { "d", 0, 5, 0 } };
    const struct
    {
        const char* form;
        int overload;
        int group;
        std::string kept;
    } forms[] = {
        { "by player", 0, 0, "cd" },
        { "by player and group", 1, 2, "acd" },
        { "by view", 2, 0, "bd" },
        { "by group", 3, 2, "ad" },
    };
    for (const auto& form : forms)
    {
        // Every form starts from the full buffer; what the one before it removed must not count.
        m_Manager->GetRPCBuffer().clear();
        for (const auto& call : buffered)
        {
            RakNet::BitStream none;
            m_Manager->AddRPCToBuffer(call.name, call.sender, Scene(call.view), call.group, none);
        }
        // The first number selects the overload and the second is the group, which is 0 for the
        // forms that take none.
        CallProbe("NetworkChecks", "RemoveRPCs", { (double)form.overload, (double)form.group });
        std::string kept;
        // Joins the names in buffer order, so the comparison also shows that the calls left behind
        // kept their order.
        for (const RPCMsg& call : m_Manager->GetRPCBuffer())
            kept += call.name;
        EXPECT_EQ(form.kept, kept) << form.form;
    }
}

TEST_F(NetworkScriptTest, AHostRecordConnectsByGuidOnlyWithNatAndAGuid)
{
    m_Manager->SetFacilitatorAddress("127.0.0.1", 4101);
    // Every row connects to the same host, so the port tells the ways apart: only with both NAT
    // and a GUID is it the facilitator's 4101, otherwise it is the record's own.
    const struct
    {
        bool nat;
        bool guid;
        int port;
        FakeConnect expected;
    } cases[] = {
        { false, false, 4200, { "127.0.0.1", 4200, "" } },
        { true, false, 4201, { "127.0.0.1", 4201, "" } },
        { false, true, 4202, { "127.0.0.1", 4202, "" } },
        { true, true, 4203, { "127.0.0.1", 4101, "" } },
    };
    for (const auto& c : cases)
    {
        const size_t before = m_Fake.connects.size();
        EXPECT_EQ("connect NoError", Checks("ConnectHost", { c.nat ? 1.0 : 0.0, c.guid ? 1.0 : 0.0, (double)c.port }));
        // Exactly one attempt for each record, so back() below is certain to be this one.
        ASSERT_EQ(before + 1, m_Fake.connects.size());
        EXPECT_EQ(c.expected.host, m_Fake.connects.back().host) << c.port;
        EXPECT_EQ(c.expected.port, m_Fake.connects.back().port) << c.port;
    }
}

TEST_F(NetworkScriptTest, PolledHostListsAreCopiesAndTheTwoArgumentRegistrationHasNoComment)
{
    // A reply of one row with every cell.
    DataStructures::Table table;
    // The column types have to agree with the cells set below: the address is binary, the names,
    // the comment and the GUID are strings, and the rest from kRowNat on are numbers.
    for (int column = 0; column <= MasterServerInterface::kRowGUID; ++column)
        table.AddColumn("column " + std::to_string(column),
                        column == MasterServerInterface::kRowIP ? DataStructures::Table::BINARY
                        : column >= MasterServerInterface::kRowNat && column != MasterServerInterface::kRowGameName &&
                                column != MasterServerInterface::kRowComment && column != MasterServerInterface::kRowGUID
                            ? DataStructures::Table::NUMERIC
                            : DataStructures::Table::STRING);
    DataStructures::Table::Row& row = table.AddRow(1);
    // The cells are reached by index, so the row must have its full width first; those left unset
    // stay empty.
    row.cells.resize(MasterServerInterface::kRowGUID + 1);
    row.cells[MasterServerInterface::kRowNat].Set(1.0);
    row.cells[MasterServerInterface::kRowGameName].Set(std::string("a game"));
    row.cells[MasterServerInterface::kRowConnectedPlayers].Set(2.0);
    row.cells[MasterServerInterface::kRowPlayerLimit].Set(8.0);
    row.cells[MasterServerInterface::kRowPasswordProtected].Set(1.0);
    // The length is given because the text contains zero bytes: from the literal alone the string
    // would end after nine characters instead of the cell's sixteen.
    row.cells[MasterServerInterface::kRowIP].Set(std::string("127.0.0.1\0\0\0\0\0\0\0", 16));
    row.cells[MasterServerInterface::kRowPort].Set(25001.0);
    row.cells[MasterServerInterface::kRowComment].Set(std::string("no comment"));
    row.cells[MasterServerInterface::kRowGUID].Set(std::string("777"));
    RakNet::BitStream reply;
    reply.Write((unsigned char)ID_DATABASE_QUERY_REPLY);
    TableSerializer::SerializeTable(reply, table);
    // The query goes to a port of this machine nobody answers.
    m_Master->SetIPAddress("127.0.0.1");
    m_Master->SetPort(4302);
    // The game type in the script's record comes from this query; no cell set above contains it.
    m_Master->QueryHostList("zorva checks");
    Packet packet;
    // Points into the buffer of reply, which therefore has to live until the packet has been
    // handled.
    packet.data = reply.GetData();
    packet.length = reply.GetNumberOfBytesUsed();
    packet.systemAddress = SystemAddress("127.0.0.1", 4300);
    m_Master->HandlePacket(packet, true);
    ASSERT_EQ(1u, m_Master->PollHostList().size());
    EXPECT_EQ("host True zorva checks a game 2 8 127.0.0.1 25001 True no comment 777 / a game 127.0.0.1|PollHostList: done",
              Checks("PollHostList"));
    // The script's checks run between the two polls and leave the manager's own list empty.
    EXPECT_EQ(0u, m_Master->PollHostList().size());

    EXPECT_EQ("MasterServerSettings: done", Checks("MasterServerSettings", { 4301 }));
    EXPECT_EQ("first game", m_Master->GetGameName());
    // Registering with two arguments must leave no comment behind, whatever was set before.
    EXPECT_EQ("", m_Master->GetComment());
    EXPECT_EQ(0, m_Master->GetUpdateRate());
    m_Master->OnQuit();
}

TEST_F(NetworkScriptTest, APingDroppedByItsScriptLivesOnInTheManagersQueue)
{
    EXPECT_EQ("destroyed NullReferenceException NullReferenceException NullReferenceException|DropPings: done",
              Checks("DropPings"));
    // Runs the release of the script's ping objects, so that from here on only the manager keeps
    // the records alive.
    CollectGarbageAndRunReleases();
    // The pings finish on their thread (or fail there) with nobody left to read them.
    for (int i = 0; i < 300 && m_Manager->GetQueuedPingCount() != 0; ++i)
    {
        m_Manager->NetworkUpdate();
        usleep(10000);
    }
    // An empty queue means that the last ping has been started; a running one is no longer
    // counted.
    EXPECT_FALSE(m_Manager->GetQueuedPingCount() != 0);
}

// The ICMP ping: its echo request, the thread procedure through scripted
// socket calls (every failure finishes), the manager's one-at-a-time
// queue, and real pings in a network namespace of their own.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/PingTime.h"
#include "Tests/Runtime/Network/NetworkTestSupport.h"
#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The checksum as RFC 1071 has it: big-endian words, an odd last byte as
// the high half of a word, the folded sum complemented.
uint16_t ReferenceChecksum(const std::vector<unsigned char>& bytes)
{
    // Carries gather in the upper sixteen bits, so they can be folded in after the loop. The bytes
    // 00 01 F2 03 F4 F5 F6 F7 add up to 0x2DDF0, which folds to 0xDDF2 and complements to 0x220D.
    uint32_t sum = 0;
    // The shift binds tighter than the or, so the first byte of a pair is the high half. For 1, 2,
    // 3, 4, 5 the words are 0x0102, 0x0304 and 0x0500: the missing partner counts as zero.
    for (size_t i = 0; i < bytes.size(); i += 2)
        sum += (uint32_t)bytes[i] << 8 | (i + 1 < bytes.size() ? bytes[i + 1] : 0);
    // One fold can carry again, hence a loop: 0x1FFFF becomes 0x10000 and only then 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    // The complement also sets the upper sixteen bits; the cast drops them.
    return (uint16_t)~sum;
}

// Takes the result of InternetChecksum in memory order. The tests compare bytes as they would lie
// in a packet, so the byte order of the machine running them does not matter.
std::vector<unsigned char> ChecksumBytes(const std::vector<unsigned char>& bytes)
{
    const unsigned short checksum = InternetChecksum(bytes.data(), (int)bytes.size());
    std::vector<unsigned char> stored(2);
    std::memcpy(stored.data(), &checksum, 2);
    return stored;
}
} // namespace

TEST(PingRequest, TheEchoRequestIsTheTablesSixtyFourBytesWithItsChecksum)
{
    // One even and one odd length, since the last byte is handled differently in each.
    for (const std::vector<unsigned char>& data :
         { std::vector<unsigned char>{ 0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7 },
           std::vector<unsigned char>{ 1, 2, 3, 4, 5 } })
    {
        const uint16_t reference = ReferenceChecksum(data);
        EXPECT_EQ((std::vector<unsigned char>{ (unsigned char)(reference >> 8), (unsigned char)reference }),
                  ChecksumBytes(data));
    }
    // Pins the reference itself to a known sum; without this the two functions could agree on the
    // same mistake.
    EXPECT_EQ(0x220D, ReferenceChecksum({ 0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7 })) << "RFC 1071's sum";

    unsigned char request[64];
    BuildEchoRequest(request);
    // Bytes not set below must be zero in the request too: the echo type 8 stands at offset 0, the
    // 55 letters fill offsets 8 to 62, and byte 63 stays zero.
    std::vector<unsigned char> expected(64, 0);
    expected[0] = 8;
    std::memset(expected.data() + 8, 'X', 55);
    // The checksum covers its own field as zero, so it has to be taken before bytes 2 and 3 are
    // filled in.
    const uint16_t checksum = ReferenceChecksum(expected);
    expected[2] = (unsigned char)(checksum >> 8);
    expected[3] = (unsigned char)checksum;
    EXPECT_EQ(expected, std::vector<unsigned char>(request, request + 64));
}

// ---------------------------------------------------------------- scripted sockets

namespace
{
// What the scripted calls answer. A reply of result -1 fails, 0 is empty,
// otherwise its bytes are handed over; when the replies run out recv fails.
struct PingScript
{
    // The scripted calls ignore the descriptor they are given, so this only has to be
    // non-negative. With all defaults a ping opens, connects and sends, then fails in recv because
    // there are no replies.
    int socketResult = 7;
    int setsockoptResult = 0;
    int connectResult = 0;
    // Equal to the size of the request, so the default is a complete send; a smaller number
    // scripts a short one.
    ssize_t sendResult = 64;
    // Used up from the front, one reply for each recv that gets through.
    std::vector<std::pair<ssize_t, std::vector<unsigned char> > > replies;
    int closeResult = 0;
    // While closed, recv waits until it is opened.
    bool gated = false;
};

// Guards gScript, gGateOpen and gSent, because a ping started through the manager makes the socket
// calls on its own thread while the test changes the script. The counters are atomic instead, so
// that a test can poll them without the lock.
std::mutex gScriptMutex;
std::condition_variable gScriptChanged;
PingScript gScript;
// Matters only to a gated script: the recv that passes closes it again, so one opening is worth
// one recv.
bool gGateOpen = true;
std::atomic<int> gSockets{ 0 }, gCloses{ 0 }, gRecvs{ 0 };
std::vector<unsigned char> gSent;

int ScriptSocket(int, int type, int protocol)
{
    EXPECT_EQ(SOCK_DGRAM, type);
    EXPECT_EQ(IPPROTO_ICMP, protocol);
    ++gSockets;
    std::lock_guard<std::mutex> lock(gScriptMutex);
    if (gScript.socketResult < 0)
        errno = EACCES;
    return gScript.socketResult;
}

int ScriptSetSockOpt(int, int, int, const void*, socklen_t)
{
    std::lock_guard<std::mutex> lock(gScriptMutex);
    return gScript.setsockoptResult;
}

int ScriptConnect(int, const sockaddr*, socklen_t)
{
    std::lock_guard<std::mutex> lock(gScriptMutex);
    if (gScript.connectResult != 0)
        errno = ENETUNREACH;
    return gScript.connectResult;
}

// Keeps the request for a later comparison and answers with the scripted result, not with the
// length. A result of 10 therefore reads as a short send although all the bytes were kept.
ssize_t ScriptSend(int, const void* data, size_t length, int)
{
    std::lock_guard<std::mutex> lock(gScriptMutex);
    gSent.assign((const unsigned char*)data, (const unsigned char*)data + length);
    return gScript.sendResult;
}

ssize_t ScriptRecv(int, void* data, size_t length, int)
{
    // Counted before the wait at the gate, so a count of 1 tells a test that the ping thread has
    // reached recv, not that it has left it.
    ++gRecvs;
    std::unique_lock<std::mutex> lock(gScriptMutex);
    // The wait gives up the mutex while it sleeps; otherwise OpenGate could not take it to let
    // this call go on. An ungated script passes without sleeping.
    gScriptChanged.wait(lock, [] { return !gScript.gated || gGateOpen; });
    if (gScript.gated)
        gGateOpen = false;
    if (gScript.replies.empty())
    {
        // What a real socket reports when its receive time-out runs out.
        errno = EAGAIN;
        return -1;
    }
    // A copy, because the erase on the next line would leave a reference to the front element
    // pointing at something else.
    const std::pair<ssize_t, std::vector<unsigned char> > reply = gScript.replies.front();
    gScript.replies.erase(gScript.replies.begin());
    if (reply.first < 0)
        errno = EAGAIN;
    // Bounded by the caller's buffer and by the scripted bytes, while the returned length stays
    // the scripted one. A reply whose number is larger than its bytes would claim data that was
    // never written.
    if (reply.first > 0)
        std::memcpy(data, reply.second.data(), std::min(length, reply.second.size()));
    return reply.first;
}

int ScriptClose(int)
{
    ++gCloses;
    std::lock_guard<std::mutex> lock(gScriptMutex);
    return gScript.closeResult;
}

// Sixty-four zero bytes with the ICMP type in the first: 0 is an echo reply, 3 destination
// unreachable, 8 an echo request and 11 time exceeded.
std::pair<ssize_t, std::vector<unsigned char> > Datagram(unsigned char type)
{
    std::vector<unsigned char> bytes(64, 0);
    bytes[0] = type;
    return { 64, bytes };
}

// Swaps the network code's socket calls for the scripted ones during each test and puts the
// earlier ones back afterwards. The script and the gate are set through Script and OpenGate, which
// take the lock.
class ScriptedPingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Script(PingScript());
        gSockets = 0;
        gCloses = 0;
        gRecvs = 0;
        NetworkSocketCalls calls = {};
        calls.socket = &ScriptSocket;
        calls.setsockopt = &ScriptSetSockOpt;
        calls.connect = &ScriptConnect;
        calls.send = &ScriptSend;
        calls.recv = &ScriptRecv;
        calls.close = &ScriptClose;
        // The exchange hands back the calls that were in place, which TearDown needs to restore
        // them.
        m_Saved = SetNetworkSocketCallsForTests(&calls);
    }
    void TearDown() override
    {
        // Opened first, so that a recv still held at the gate can return even when a test ended
        // early on a failed assertion.
        OpenGate();
        SetNetworkSocketCallsForTests(&m_Saved);
    }
    static void Script(const PingScript& script)
    {
        std::lock_guard<std::mutex> lock(gScriptMutex);
        gScript = script;
        gGateOpen = !script.gated;
    }
    // Lets one recv through.
    static void OpenGate()
    {
        {
            std::lock_guard<std::mutex> lock(gScriptMutex);
            gGateOpen = true;
        }
        // Notified after the inner block has given up the mutex, so the woken recv does not run
        // straight into a lock still held.
        gScriptChanged.notify_all();
    }

    NetworkSocketCalls m_Saved;
};

// Looks every millisecond and returns as soon as the condition holds. The condition is checked
// before the clock, so one that already holds succeeds whatever the time limit.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace

TEST_F(ScriptedPingTest, EveryFailureEndsDoneWithMinusOne)
{
    struct FailureCase
    {
        const char* name;
        std::string ip;
        PingScript script;
        const char* console;
        // Whether a socket was opened, and so whether exactly one close is expected or none.
        bool opened;
    };
    PingScript noSocket, noOption, noRoute, shortSend, timeout, empty, strays;
    noSocket.socketResult = -1;
    noOption.setsockoptResult = -1;
    noRoute.connectResult = -1;
    shortSend.sendResult = 10;
    timeout.replies = { { -1, {} } };
    empty.replies = { { 0, {} } };
    // None of the three is an echo reply, so each is read past; then the replies run out and the
    // failing recv ends the ping.
    strays.replies = { Datagram(3), Datagram(11), Datagram(8) };
    const FailureCase cases[] = {
        { "no socket", "127.0.0.1", noSocket, "Ping: Error creating socket: ", false },
        { "no receive time-out", "127.0.0.1", noOption, "Ping: Error setting socket options: ", true },
        { "no route", "127.0.0.1", noRoute, "Ping: Error during connect: ", true },
        { "a short send", "127.0.0.1", shortSend, "Ping: Error sending ICMP packet: ", true },
        { "a time-out", "127.0.0.1", timeout, "Ping: Error receiving ICMP packet response. Possibly a timeout.: ", true },
        { "nothing to receive", "127.0.0.1", empty, "Ping: Nothing to receive", true },
        { "datagrams but no echo reply", "127.0.0.1", strays, "Ping: Error receiving ICMP packet response.", true },
        { "an address that is not one", "not an address", PingScript(), "Ping: Error during connect: ", false },
    };
    for (const FailureCase& c : cases)
    {
        Script(c.script);
        gSockets = 0;
        gCloses = 0;
        PingTime* ping = new PingTime(c.ip);
        // The record is read after the thread procedure has returned, so the test holds a
        // reference of its own until the Release at the end of the round.
        ping->Retain();
        LogCapture log;
        PingThreadProc(ping);
        EXPECT_TRUE(ping->GetIsDone()) << c.name;
        EXPECT_EQ(-1, ping->GetTime()) << c.name;
        EXPECT_NE(std::string::npos, log.ConsoleText().find(c.console)) << c.name << ": " << log.ConsoleText();
        EXPECT_EQ(c.opened ? 1 : 0, gCloses.load()) << c.name << ": an opened socket is closed";
        ping->Release();
    }

    // An empty address ends before any socket is opened, yet the record must still be marked done,
    // or a script polling it would wait forever.
    PingTime* ping = new PingTime("");
    ping->Retain();
    LogCapture log;
    PingThreadProc(ping);
    EXPECT_TRUE(log.Contains("No IP present in PingTime structure."));
    EXPECT_TRUE(ping->GetIsDone());
    EXPECT_EQ(0, gSockets.load());
    ping->Release();
}

TEST_F(ScriptedPingTest, OnlyAnEchoReplyIsTimed)
{
    PingScript script;
    script.replies = { Datagram(3), Datagram(0) };
    // A failing close is only logged: the time measured before it must stand.
    script.closeResult = -1;
    Script(script);
    PingTime* ping = new PingTime("127.0.0.1");
    ping->Retain();
    LogCapture log;
    PingThreadProc(ping);
    EXPECT_TRUE(ping->GetIsDone());
    EXPECT_GE(ping->GetTime(), 0);
    EXPECT_EQ(2, gRecvs.load()) << "the unreachable notice is read past";
    EXPECT_NE(std::string::npos, log.ConsoleText().find("Ping: Error closing socket: "));
    unsigned char request[64];
    BuildEchoRequest(request);
    EXPECT_EQ(std::vector<unsigned char>(request, request + 64), gSent);
    EXPECT_EQ("127.0.0.1", ping->GetIP());
    ping->Release();
}

TEST_F(ScriptedPingTest, PingsRunOneAtATimeAndARecordOutlivesItsScriptWhileItRuns)
{
    PingScript script;
    script.gated = true;
    // One reply for each of the two pings; the gate decides when each is handed over.
    script.replies = { Datagram(0), Datagram(0) };
    Script(script);
    TestNetworkManager manager;
    PingTime* first = new PingTime("127.0.0.1");
    PingTime* second = new PingTime("127.0.0.2");
    manager->PingWrapper(first);
    ASSERT_TRUE(WaitFor([] { return gRecvs.load() == 1; })) << "the first ping waits for its reply";
    manager->PingWrapper(second);
    EXPECT_EQ(1u, manager->GetQueuedPingCount());
    // The script lets go of the first while its thread still holds it.
    first->Release();
    manager->NetworkUpdate();
    EXPECT_EQ(1u, manager->GetQueuedPingCount()) << "not while the first runs";
    EXPECT_EQ(1, gSockets.load());

    OpenGate();
    // The thread's end and the next start are separate steps: after the first ping finishes, the
    // second stays queued until NetworkUpdate runs again.
    ASSERT_TRUE(WaitFor([&] { return !manager->IsPingThreadRunning(); }));
    EXPECT_EQ(1, gSockets.load()) << "the second starts on a later frame";
    EXPECT_FALSE(second->GetIsDone());
    manager->NetworkUpdate();
    EXPECT_EQ(0u, manager->GetQueuedPingCount());
    ASSERT_TRUE(WaitFor([] { return gRecvs.load() == 2; }));
    // The first recv closed the gate behind it, so the second ping needs an opening of its own.
    OpenGate();
    ASSERT_TRUE(WaitFor([&] { return second->GetIsDone(); }));
    EXPECT_GE(second->GetTime(), 0);
    EXPECT_EQ(2, gSockets.load());
    second->Release();
}

TEST_F(ScriptedPingTest, QuittingStopsTheRunningPing)
{
    PingScript script;
    script.gated = true;
    script.replies = { Datagram(0) };
    Script(script);
    TestNetworkManager manager;
    PingTime* ping = new PingTime("127.0.0.1");
    manager->PingWrapper(ping);
    ASSERT_TRUE(WaitFor([] { return gRecvs.load() == 1; }));
    // OnQuit keeps this thread waiting for the ping thread, which stands at the gate, so another
    // thread has to open it.
    std::thread release([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        OpenGate();
    });
    manager->OnQuit();
    EXPECT_FALSE(manager->IsPingThreadRunning()) << "the quit waits for the ping thread";
    EXPECT_TRUE(ping->GetIsDone());
    release.join();
    ping->Release();
}

// ---------------------------------------------------------------- real pings in a namespace of their own

namespace
{
const char kInNamespace[] = "ZORVA_PING_NAMESPACE";

bool WriteProcFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    // The text is buffered, so a refusal by the kernel may show only when it is flushed. Closing
    // before asking for failure makes the result include it.
    out.close();
    return !out.fail();
}

// A ping through the manager, until done (or the milliseconds pass).
PingTime* PingLoopback(NetworkManager& manager, int milliseconds)
{
    // The reference made here passes to the caller, who must release it whether or not the ping
    // finished in time.
    PingTime* ping = new PingTime("127.0.0.1");
    manager.PingWrapper(ping);
    PumpUntil(manager, [&] { return ping->GetIsDone(); }, milliseconds);
    return ping;
}

// Inside the namespace: loopback up, ICMP datagram sockets for its group 0,
// then one answered ping and one the kernel ignores.
void PingInsideTheNamespace()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    ifreq request;
    std::memset(&request, 0, sizeof(request));
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    ASSERT_EQ(0, ioctl(fd, SIOCGIFFLAGS, &request));
    // The flags were read first, so bringing the interface up keeps those it already had.
    request.ifr_flags |= IFF_UP;
    ASSERT_EQ(0, ioctl(fd, SIOCSIFFLAGS, &request)) << "loopback up";
    close(fd);
    // The range names the first and last group allowed to open ICMP datagram sockets; "0 0" admits
    // group 0 alone.
    if (!WriteProcFile("/proc/sys/net/ipv4/ping_group_range", "0 0"))
        GTEST_SKIP() << "the namespace refuses ping_group_range";

    TestNetworkManager manager;
    PingTime* answered = PingLoopback(*manager, 3000);
    EXPECT_TRUE(answered->GetIsDone());
    EXPECT_GE(answered->GetTime(), 0);
    answered->Release();

    ASSERT_TRUE(WriteProcFile("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1"));
    const auto start = std::chrono::steady_clock::now();
    PingTime* unanswered = PingLoopback(*manager, 4000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(unanswered->GetIsDone());
    EXPECT_EQ(-1, unanswered->GetTime());
    // The bounds bracket a time-out of about a second. Both lie below the 4000 milliseconds of
    // pumping, so a ping that never finished cannot pass as one that timed out.
    EXPECT_GT(seconds, 0.8);
    EXPECT_LT(seconds, 2.5);
    unanswered->Release();
}
} // namespace

// Runs itself again inside a user and network namespace of its own, where
// it may set the ICMP settings; skipped where namespaces are refused.
TEST(PingNamespace, LoopbackAnswersAndAnIgnoredPingEndsAfterAboutASecond)
{
    // Set only for the child started below. It keeps the second run from starting a third and
    // sends it to the real pings.
    if (std::getenv(kInNamespace) != nullptr)
    {
        PingInsideTheNamespace();
        return;
    }
    char self[4096] = { 0 };
    // readlink writes no terminator; the zeroed buffer and the byte held back supply it.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    // Built from the running test's own names, so the child runs this one test and a renaming
    // needs no change here.
    const std::string filter = std::string("--gtest_filter=") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "." +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ChildProcess child("unshare", { "-rn", self, filter }, { { kInNamespace, "1" } }, 60000);
    const ChildResult result = child.Finish();
    if (!result.started || result.out.find("[ RUN") == std::string::npos)
        GTEST_SKIP() << "network namespaces are refused here (unshare -rn: " << result.err
                     << "); the ICMP pings did not run";
    // Checked before the exit code, because a skipped test also exits with 0 and would look like a
    // success.
    if (result.out.find("[  SKIPPED ]") != std::string::npos)
        GTEST_SKIP() << "the namespace refused a setting the pings need:\n" << result.out;
    EXPECT_TRUE(result.exited && result.exitCode == 0) << result.out << result.err;
    // A filter that matches nothing exits with 0 as well; asking for one passed test rules that
    // out.
    EXPECT_NE(std::string::npos, result.out.find("[  PASSED  ] 1 test.")) << result.out;
}

/*
 * Gives the network tests a manager whose messages are recorded, a second manager in a forked
 * process, and a made-up list of network interfaces. Settings are installed during static
 * initialization, before tests run; from then on messages reach a probe object in the scene, whose
 * callbacks append to one event list. After a fork each process has its own copy of that list, and
 * the child sends its events and replies back as text lines over a pipe. No frame runs by itself
 * in the parent: the pump functions, or Await when given a manager, call NetworkUpdate while they
 * wait.
 */
#include "Tests/Runtime/Network/NetworkTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Network/FakePeer.h"

namespace
{
// Has no behaviour of its own. It exists so that messages sent to active game objects find a
// receiver with callbacks registered for its class.
class NetworkEventProbe : public Component
{
public:
    enum { kClassID = 198 };
    NetworkEventProbe(BaseAllocator* allocator, int mode) : Component(allocator, mode) {}
    int GetClassID() const override { return kClassID; }
    static void RegisterClass()
    {
        // The name given here is the one TestNetworkManager passes to CreateGameObject, so the two
        // must stay the same.
        Object::RegisterClass(kClassID, ClassID(Component), "NetworkEventProbe", sizeof(NetworkEventProbe),
                              &ProduceClassInstance<NetworkEventProbe>, false);
    }
};

std::vector<std::string> gEvents;

// Builds the text that tests compare with: the message name, then a space and the number if there
// is one, as in "OnPlayerConnected 1" or plain "OnConnectedToServer".
void RecordEvent(Object*, int messageIndex, MessageData& data)
{
    std::string event = GetMessageHandler().GetMessage(messageIndex).messageName;
    if (data.type == MessageIdentifier::kIntParameter)
        event += " " + std::to_string(data.GetInt());
    gEvents.push_back(event);
}

void InitializeProbe()
{
    for (MessageIdentifier* message : { &kOnServerInitialized, &kOnPlayerConnected, &kOnPlayerDisconnected,
                                        &kOnDisconnectedFromServer, &kOnFailedToConnect,
                                        &kOnFailedToConnectToMasterServer, &kOnDisconnectedFromMasterServer,
                                        &kOnMasterServerEvent })
        RegisterMessageCallback(NetworkEventProbe::kClassID, *message, &RecordEvent, MessageIdentifier::kIntParameter);
    // Registered apart from the others because it carries no parameter, so it is recorded as the
    // bare name.
    RegisterMessageCallback(NetworkEventProbe::kClassID, kOnConnectedToServer, &RecordEvent, 0);
}

void RegisterNetworkTestClasses()
{
    Object::RegisterClassCallbacks(NetworkEventProbe::kClassID, &NetworkEventProbe::RegisterClass, &InitializeProbe,
                                   nullptr);
}

bool InstallNetworkTestSettings()
{
    // Every peer of these tests lives on the loopback interface.
    SetNetworkKitBindAddress("127.0.0.1");
    // Starts from the current hooks so that the ones not set here keep their values.
    NetworkManagerHooks hooks = GetNetworkManagerHooks();
    hooks.sendMessageToAll = &SendMessageToAllActiveGameObjects;
    SetNetworkManagerHooks(hooks);
    return AddSceneTestEnvironment(&RegisterNetworkTestClasses);
}

// Exists only for the side effect of its initializer. Forked children inherit the settings made
// there.
const bool gEnvironmentAdded = InstallNetworkTestSettings();

void SleepMilliseconds(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

using Clock = std::chrono::steady_clock;

// A pipe may take only part of the text, so the rest is offered again until all of it is gone. An
// error ends the loop with false.
bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written <= 0)
            return false;
        done += (size_t)written;
    }
    return true;
}

// ---------------------------------------------------------------- the forked peer

std::string RunCommand(NetworkManager& manager, const std::vector<std::string>& words)
{
    // The caller must pass at least one word. The first word of a reply is what Ask searches for,
    // so a changed reply needs a matching change there.
    const std::string& verb = words[0];
    // Missing words become empty strings, which atoi turns into 0.
    const std::string argument = words.size() > 1 ? words[1] : "";
    const std::string password = words.size() > 2 ? words[2] : "";
    if (verb == "server")
    {
        manager.SetIncomingPassword(password);
        // Port 0 leaves the choice of port to the system, which is why the reply reports the port
        // in use.
        const int code = manager.InitializeServer(std::atoi(argument.c_str()), 0, false);
        return "server " + std::to_string(code) + " " + std::to_string(manager.GetLocalPort());
    }
    if (verb == "connect")
        return "connect " + std::to_string(manager.Connect("127.0.0.1", std::atoi(argument.c_str()), 0, password));
    if (verb == "disconnect")
    {
        manager.Disconnect(std::atoi(argument.c_str()), true);
        return "disconnected";
    }
    if (verb == "state")
        return "state " + std::to_string(manager.GetPeerType()) + " " + std::to_string(manager.GetPlayerID()) + " " +
               std::to_string(manager.GetConnectedPlayers().size());
    if (verb == "maxconnections")
    {
        manager.SetMaxConnections(std::atoi(argument.c_str()));
        return "ok";
    }
    if (verb == "facilitator")
    {
        manager.SetFacilitatorAddress("127.0.0.1", std::atoi(argument.c_str()));
        return "ok";
    }
    if (verb == "proxy")
    {
        manager.SetUseProxy(true);
        manager.SetProxyAddress("127.0.0.1", std::atoi(argument.c_str()));
        manager.SetProxyPassword(password);
        return "ok";
    }
    if (verb == "natserver")
    {
        manager.SetIncomingPassword(password);
        const int code = manager.InitializeServer(std::atoi(argument.c_str()), 0, true);
        return "natserver " + std::to_string(code) + " " + std::to_string(manager.GetLocalPort()) + " " +
               manager.GetLocalGUID();
    }
    if (verb == "connectedto")
    {
        const SystemAddress target("127.0.0.1", (uint16_t)std::atoi(argument.c_str()));
        // With both flags false, a connection that is still being made or is closing does not
        // count.
        return std::string("connectedto ") + (manager.GetPeer()->IsConnected(target, false, false) ? "1" : "0");
    }
    if (verb == "timeout")
    {
        // The unassigned address applies the timeout to all connections rather than to one.
        manager.GetPeer()->SetTimeoutTime((RakNetTime)std::atoi(argument.c_str()), UNASSIGNED_SYSTEM_ADDRESS);
        return "ok";
    }
    // This does not begin with the verb asked for, so Ask finds no match and runs into its
    // timeout.
    return "unknown " + verb;
}

// Leaves only through _exit, so the copy of the test program in the child never returns to the
// tests or runs the parent's exit handlers.
[[noreturn]] void ChildMain(int commands, int replies)
{
    // Bounded whatever the parent does.
    alarm(60);
    SetLogConsoleStreamForTests(std::fopen("/dev/null", "w"));
    // The fork copied the parent's events. Without this they would be reported as the child's own.
    gEvents.clear();
    {
        TestNetworkManager manager;
        size_t reported = 0;
        std::string partial;
        for (;;)
        {
            // The wait of at most 2 ms also paces the loop, so frames go on when no command comes.
            pollfd waiting = { commands, POLLIN, 0 };
            if (poll(&waiting, 1, 2) > 0)
            {
                char buffer[512];
                const ssize_t count = read(commands, buffer, sizeof(buffer));
                // End of file means the parent closed its end or is gone, so the child does not
                // outlive it.
                if (count <= 0)
                    _exit(0);
                partial.append(buffer, (size_t)count);
            }
            // One read may bring several commands or half of one. From "state\nconn", "state" runs
            // now and "conn" waits for the rest of its line.
            for (size_t end = partial.find('\n'); end != std::string::npos; end = partial.find('\n'))
            {
                const std::vector<std::string> words = SplitWords(partial.substr(0, end));
                partial.erase(0, end + 1);
                if (words.empty())
                    continue;
                if (words[0] == "quit")
                    _exit(0);
                // The reply is written before the events are reported below, so events raised by a
                // command follow its answer.
                if (!WriteAll(replies, RunCommand(*manager, words) + "\n"))
                    _exit(1);
            }
            manager->NetworkUpdate();
            // The index moves on and the list is not cleared, so each event is sent once and in
            // order.
            for (; reported < gEvents.size(); ++reported)
                if (!WriteAll(replies, "event " + gEvents[reported] + "\n"))
                    _exit(1);
        }
    }
}
} // namespace

std::vector<std::string>& NetworkEvents()
{
    return gEvents;
}

// Compares the whole text: "OnPlayerConnected 1" does not count "OnPlayerConnected 12".
int CountEvents(const std::string& event)
{
    int count = 0;
    for (const std::string& heard : gEvents)
        count += heard == event ? 1 : 0;
    return count;
}

std::vector<std::string> SplitWords(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The fake is armed only while the manager is produced, so peers created later are not replaced by
// it.
TestNetworkManager::TestNetworkManager(FakePeer* fake, int debugLevel)
{
    if (fake != nullptr)
        FakePeer::ArmNext(fake);
    m_Manager = Object::Produce<NetworkManager>();
    if (fake != nullptr)
        FakePeer::Disarm();
    m_Manager->SetDebugLevel(debugLevel);
    SetManagerInContext(ManagerContext::kNetworkManager, m_Manager);
    m_Probe = &CreateGameObject("network probe", "Transform", "NetworkEventProbe", nullptr);
}

// The manager's slot is set to null, not back to an earlier manager, so the lives of two of these
// objects must not overlap.
TestNetworkManager::~TestNetworkManager()
{
    DestroyGameObjectAndComponents(m_Probe);
    SetManagerInContext(ManagerContext::kNetworkManager, nullptr);
    DestroySingleObject(m_Manager);
}

// Runs a frame before each check and checks before looking at the time, so even a timeout of 0
// gives one frame and one check. It uses the real steady clock, which a faked wall clock does not
// affect.
bool PumpUntil(NetworkManager& manager, const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;)
    {
        manager.NetworkUpdate();
        if (condition())
            return true;
        if (Clock::now() > end)
            return false;
        SleepMilliseconds(2);
    }
}

void PumpFor(NetworkManager& manager, int milliseconds)
{
    PumpUntil(manager, [] { return false; }, milliseconds);
}

// Counts since the list was last cleared, so an event that was already recorded satisfies the wait
// after one frame.
bool PumpUntilEvent(NetworkManager& manager, const std::string& event, int timeoutMilliseconds, int times)
{
    return PumpUntil(manager, [&] { return CountEvents(event) >= times; }, timeoutMilliseconds);
}

PeerProcess::PeerProcess()
{
    int commands[2], replies[2];
    if (pipe(commands) != 0 || pipe(replies) != 0)
        return;
    // Output still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(nullptr);
    m_Pid = fork();
    if (m_Pid == 0)
    {
        // If the child kept its copy of the writing end, it would never see end of file when the
        // parent closes its own.
        close(commands[1]);
        close(replies[0]);
        ChildMain(commands[0], replies[1]);
    }
    close(commands[0]);
    close(replies[1]);
    m_Commands = commands[1];
    m_Replies = replies[0];
    // ReadAvailable reads until nothing is left. On a blocking pipe its last read would hang
    // instead of ending the loop.
    fcntl(m_Replies, F_SETFL, fcntl(m_Replies, F_GETFL) | O_NONBLOCK);
}

PeerProcess::~PeerProcess()
{
    if (m_Pid > 0)
    {
        Send("quit");
        close(m_Commands);
        // The child gets three seconds to act on "quit" or on the closed pipe. After that it is
        // killed and waited for, so no zombie is left behind.
        const Clock::time_point end = Clock::now() + std::chrono::seconds(3);
        int status = 0;
        while (waitpid(m_Pid, &status, WNOHANG) == 0)
        {
            if (Clock::now() > end)
            {
                kill(m_Pid, SIGKILL);
                waitpid(m_Pid, &status, 0);
                break;
            }
            SleepMilliseconds(5);
        }
    }
    if (m_Replies >= 0)
        close(m_Replies);
}

void PeerProcess::Send(const std::string& command)
{
    WriteAll(m_Commands, command + "\n");
}

// Waits up to the given time for the first bytes only, then drains the pipe. An unfinished last
// line stays in m_Partial for the next call.
void PeerProcess::ReadAvailable(int waitMilliseconds)
{
    pollfd waiting = { m_Replies, POLLIN, 0 };
    if (poll(&waiting, 1, waitMilliseconds) <= 0)
        return;
    char buffer[1024];
    for (;;)
    {
        const ssize_t count = read(m_Replies, buffer, sizeof(buffer));
        if (count <= 0)
            break;
        m_Partial.append(buffer, (size_t)count);
    }
    for (size_t end = m_Partial.find('\n'); end != std::string::npos; end = m_Partial.find('\n'))
    {
        m_Pending.push_back(m_Partial.substr(0, end));
        // Kept twice: Await removes lines from m_Pending as it matches them, while m_All keeps
        // them for Heard.
        m_All.push_back(m_Pending.back());
        m_Partial.erase(0, end + 1);
    }
}

// Takes the first pending line that begins with the prefix and removes it, so the next call finds
// a later one. Lines that do not match stay queued, so replies and events can be awaited in either
// order.
bool PeerProcess::Await(const std::string& prefix, std::string* line, NetworkManager* pump, int timeoutMilliseconds)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;)
    {
        for (std::deque<std::string>::iterator it = m_Pending.begin(); it != m_Pending.end(); ++it)
            if (it->compare(0, prefix.size(), prefix) == 0)
            {
                if (line != nullptr)
                    *line = *it;
                m_Pending.erase(it);
                return true;
            }
        if (Clock::now() > end)
            return false;
        // Without a manager to pump, the parent's side stands still, and a child waiting for its
        // response would not get one.
        if (pump != nullptr)
            pump->NetworkUpdate();
        ReadAvailable(2);
    }
}

std::vector<std::string> PeerProcess::Ask(const std::string& command, NetworkManager* pump)
{
    Send(command);
    const std::vector<std::string> words = SplitWords(command);
    std::string verb = words.empty() ? "" : words[0];
    // These commands are answered with a fixed word instead of their own verb, as RunCommand
    // defines it.
    if (verb == "maxconnections" || verb == "timeout" || verb == "facilitator" || verb == "proxy")
        verb = "ok";
    else if (verb == "disconnect")
        verb = "disconnected";
    std::string line;
    // A timeout gives an empty answer, and so does a reply of one word such as "ok".
    if (!Await(verb, &line, pump))
        return {};
    std::vector<std::string> answer = SplitWords(line);
    answer.erase(answer.begin());
    return answer;
}

// Searches all the lines read so far, including those Await has taken, but reads nothing new
// itself.
bool PeerProcess::Heard(const std::string& prefix) const
{
    for (const std::string& line : m_All)
        if (line.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

void PeerProcess::Kill()
{
    if (m_Pid <= 0)
        return;
    // SIGKILL leaves the child no chance to say goodbye, so the other side sees a connection that
    // falls silent.
    kill(m_Pid, SIGKILL);
    int status = 0;
    waitpid(m_Pid, &status, 0);
    // Keeps the destructor from signalling or waiting for a process that has already been reaped.
    m_Pid = -1;
}

namespace
{
// Keeps the address and name next to the entry whose pointers refer to them, so they live equally
// long.
struct InterfaceEntry
{
    ifaddrs entry;
    sockaddr_storage address;
    std::string name;
};
std::vector<InterfaceEntry> gInterfaces;
bool gListingFails = false;
// Holds one saved set only, so two interface lists must not be nested.
NetworkSocketCalls gSavedCalls;

int FakeGetIfAddrs(ifaddrs** list)
{
    if (gListingFails)
    {
        // Fails the way the real call does, with -1 and errno set. An empty list is a success that
        // returns a null pointer.
        errno = ENOMEM;
        return -1;
    }
    *list = gInterfaces.empty() ? nullptr : &gInterfaces[0].entry;
    return 0;
}

// The entries belong to gInterfaces, so there is nothing to free.
void FakeFreeIfAddrs(ifaddrs*) {}
} // namespace

ScopedInterfaceList::ScopedInterfaceList(const std::vector<FakeInterface>& interfaces, bool listingFails)
{
    gListingFails = listingFails;
    gInterfaces.clear();
    // Sized once before any pointer is taken. Growing the vector later would move the entries and
    // leave those pointers dangling.
    gInterfaces.resize(interfaces.size());
    for (size_t i = 0; i < interfaces.size(); ++i)
    {
        InterfaceEntry& made = gInterfaces[i];
        // Zeroing also leaves the address and next pointers null, which serves interfaces without
        // an address and the end of the list.
        std::memset(&made.entry, 0, sizeof(made.entry));
        std::memset(&made.address, 0, sizeof(made.address));
        made.name = interfaces[i].name;
        made.entry.ifa_name = &made.name[0];
        made.entry.ifa_flags = interfaces[i].up ? IFF_UP : 0;
        if (interfaces[i].address == "v6")
        {
            // Only the family is set, which is enough for an entry that is not IPv4.
            made.address.ss_family = AF_INET6;
            made.entry.ifa_addr = reinterpret_cast<sockaddr*>(&made.address);
        }
        else if (!interfaces[i].address.empty())
        {
            sockaddr_in* address = reinterpret_cast<sockaddr_in*>(&made.address);
            address->sin_family = AF_INET;
            inet_pton(AF_INET, interfaces[i].address.c_str(), &address->sin_addr);
            made.entry.ifa_addr = reinterpret_cast<sockaddr*>(&made.address);
        }
    }
    // Writing i + 1 < size() keeps an empty list from wrapping below zero. With two entries only
    // the first is linked, and the last keeps its null.
    for (size_t i = 0; i + 1 < gInterfaces.size(); ++i)
        gInterfaces[i].entry.ifa_next = &gInterfaces[i + 1].entry;
    // Copies the current calls so that only the interface listing is replaced and sockets go on
    // working.
    NetworkSocketCalls calls = GetNetworkSocketCalls();
    calls.getifaddrs = &FakeGetIfAddrs;
    calls.freeifaddrs = &FakeFreeIfAddrs;
    gSavedCalls = SetNetworkSocketCallsForTests(&calls);
}

ScopedInterfaceList::~ScopedInterfaceList()
{
    // The previous calls go back before the entries they replaced are cleared.
    SetNetworkSocketCallsForTests(&gSavedCalls);
    gInterfaces.clear();
}

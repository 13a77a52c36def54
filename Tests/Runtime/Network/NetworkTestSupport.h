#pragma once
// What the network manager's tests share: the scene start-up with a probe
// component that records the network events every active game object is
// sent, a manager made for the test (on the kit's peer or a fake one),
// frames pumped until something happens, and a second manager in a forked
// process driven by commands over a pipe.
#include <sys/types.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Network/NetworkManager.h"

class FakePeer;

// The events the probe heard in this process, "OnPlayerConnected 1" (an
// int argument after a space, none for messages without one).
std::vector<std::string>& NetworkEvents();
// How many events equal the text.
int CountEvents(const std::string& event);

// A manager in the context's slot and a game object with the probe. With a
// fake peer the manager takes it; the log level is the one given.
class TestNetworkManager
{
public:
    explicit TestNetworkManager(FakePeer* fake = nullptr, int debugLevel = 0);
    ~TestNetworkManager();
    TestNetworkManager(const TestNetworkManager&) = delete;
    TestNetworkManager& operator=(const TestNetworkManager&) = delete;
    NetworkManager* operator->() { return m_Manager; }
    NetworkManager& operator*() { return *m_Manager; }

private:
    NetworkManager* m_Manager;
    GameObject* m_Probe;
};

// Runs frames of the manager (about 2 ms apart) until the condition holds
// (true) or the milliseconds pass (false).
bool PumpUntil(NetworkManager& manager, const std::function<bool()>& condition, int timeoutMilliseconds = 8000);
// Runs frames for the milliseconds.
void PumpFor(NetworkManager& manager, int milliseconds);
// Runs frames until the event was heard (as many times as asked).
bool PumpUntilEvent(NetworkManager& manager, const std::string& event, int timeoutMilliseconds = 8000, int times = 1);

// A forked process with a manager of its own, started before the test's
// own manager runs threads. It answers commands, one line each:
//   server N [PASSWORD]     -> "server CODE PORT"       (a server for N players on any port)
//   connect PORT [PASSWORD] -> "connect CODE"           (to 127.0.0.1)
//   disconnect MS           -> "disconnected"
//   state                   -> "state PEERTYPE PLAYERID PLAYERS"
//   maxconnections N        -> "ok"
//   timeout MS              -> "ok"                     (the kit's time-out of its connections)
//   facilitator PORT        -> "ok"                     (the facilitator on 127.0.0.1)
//   proxy PORT [PASSWORD]   -> "ok"                     (use the proxy on 127.0.0.1)
//   natserver N [PASSWORD]  -> "natserver CODE PORT GUID" (a server registered with the facilitator)
//   connectedto PORT        -> "connectedto 0|1"        (whether its kit peer is connected to 127.0.0.1:PORT)
// and reports every event its probe hears as "event NAME [ARG]".
class PeerProcess
{
public:
    PeerProcess();
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool Started() const { return m_Pid > 0; }
    void Send(const std::string& command);
    // The first line not taken yet that starts with the text (taken now),
    // while the manager given runs its frames; false after the time.
    bool Await(const std::string& prefix, std::string* line = nullptr, NetworkManager* pump = nullptr,
               int timeoutMilliseconds = 8000);
    // Sends the command and awaits its answer; the answer's words after the first.
    std::vector<std::string> Ask(const std::string& command, NetworkManager* pump = nullptr);
    // Whether a line starting with the text came (taken or not).
    bool Heard(const std::string& prefix) const;
    void Kill();

private:
    void ReadAvailable(int waitMilliseconds);

    pid_t m_Pid = -1;
    int m_Commands = -1;
    int m_Replies = -1;
    std::string m_Partial;
    std::deque<std::string> m_Pending;
    std::vector<std::string> m_All;
};

std::vector<std::string> SplitWords(const std::string& line);

// The interface list the address utilities see while it lives, in place
// of the machine's: each entry a name, a dotted IPv4 address (or "" for an
// entry without one, "v6" for an IPv6 entry) and whether it is up.
struct FakeInterface
{
    std::string name;
    std::string address;
    bool up = true;
};
class ScopedInterfaceList
{
public:
    explicit ScopedInterfaceList(const std::vector<FakeInterface>& interfaces, bool listingFails = false);
    ~ScopedInterfaceList();
    ScopedInterfaceList(const ScopedInterfaceList&) = delete;
    ScopedInterfaceList& operator=(const ScopedInterfaceList&) = delete;
};

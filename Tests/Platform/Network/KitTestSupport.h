#pragma once
// What the network kit's tests share: waiting on a peer's packets with a
// bounded wait, and a datagram forwarder on 127.0.0.1 that stands between
// one client and one server, keeps every datagram it carries and can change
// a byte of one on the way.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Network/NetworkKit.h"

// A received packet's bytes and sender, owned by the test.
struct ReceivedPacket
{
    std::vector<unsigned char> data;
    SystemAddress sender;
    RakNetGUID guid;
    unsigned char Id() const { return data.empty() ? 0 : data[0]; }
};

// Receives until a packet satisfies the predicate (true, it is in *found)
// or the milliseconds pass (false). Every packet received on the way is
// appended to *seen when given.
bool WaitForPacket(RakPeerInterface& peer, const std::function<bool(const ReceivedPacket&)>& wanted,
                   int timeoutMilliseconds, ReceivedPacket* found = nullptr,
                   std::vector<ReceivedPacket>* seen = nullptr);
bool WaitForMessage(RakPeerInterface& peer, unsigned char id, int timeoutMilliseconds, ReceivedPacket* found = nullptr,
                    std::vector<ReceivedPacket>* seen = nullptr);
// Receives for the milliseconds, keeping everything.
std::vector<ReceivedPacket> DrainFor(RakPeerInterface& peer, int milliseconds);

// A peer made by the kit, started on 127.0.0.1 and shut down at the end.
struct StartedPeer
{
    explicit StartedPeer(unsigned short maxConnections = 4, unsigned short port = 0);
    ~StartedPeer();
    StartedPeer(const StartedPeer&) = delete;
    StartedPeer& operator=(const StartedPeer&) = delete;
    RakPeerInterface* operator->() { return peer; }
    RakPeerInterface& operator*() { return *peer; }
    unsigned short Port() const { return peer->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS).port; }
    SystemAddress Address() const { return SystemAddress("127.0.0.1", Port()); }
    RakPeerInterface* peer;
    bool started;
};

// Connects the client to the server (with the password) and waits for both
// sides' messages: true when the client got 14 and the server 17.
bool ConnectPeers(StartedPeer& client, StartedPeer& server, const std::string& password = std::string(),
                  unsigned short port = 0);

class DatagramForwarder
{
public:
    // Forwards between the first client that writes to Port() and the server port.
    explicit DatagramForwarder(unsigned short serverPort);
    ~DatagramForwarder();
    unsigned short Port() const { return m_Port; }
    // Every datagram carried so far, either way.
    std::vector<std::vector<unsigned char> > Captured();
    // The next datagram toward the server longer than minimumSize gets its
    // last byte inverted.
    void TamperNextToServer(size_t minimumSize);
    bool Tampered() const { return m_Tampered; }

private:
    void Run();

    int m_ClientSide;
    int m_ServerSide;
    unsigned short m_Port;
    unsigned short m_ServerPort;
    std::atomic<bool> m_Stop{ false };
    std::atomic<size_t> m_TamperAbove{ 0 };
    std::atomic<bool> m_Tampered{ false };
    std::mutex m_Mutex;
    std::vector<std::vector<unsigned char> > m_Captured;
    std::thread m_Thread;
};

// A datagram socket bound to 127.0.0.1 on any port (given back).
int BoundLoopbackSocket(unsigned short* port);

class ChildProcess;
// One of Tools/NetServices' services, started for the test and stopped at
// the end (its lifetime bounds it in any case).
class NetService
{
public:
    NetService(const std::string& program, const std::vector<std::string>& arguments, double lifetimeSeconds = 30.0);
    ~NetService();
    bool Ready() const { return m_Port != 0; }
    unsigned short Port() const { return m_Port; }
    SystemAddress Address() const { return SystemAddress("127.0.0.1", m_Port); }
    // What the service printed so far (the ready line first).
    std::string Output() const;
    // Waits until its output holds the text as many times (true) or the milliseconds pass.
    bool AwaitOutput(const std::string& text, int timeoutMilliseconds, int times = 1);
    // Ends it at once, without a word to its peers (they lose it).
    void Kill();

private:
    std::unique_ptr<ChildProcess> m_Process;
    unsigned short m_Port = 0;
    bool m_Ended = false;
};

// Whether the bytes appear anywhere in any of the datagrams.
bool AnyHolds(const std::vector<std::vector<unsigned char> >& datagrams, const std::string& bytes);

/*
 * Gives the network tests bounded waits on a peer's packets, peers started on loopback, a relay
 * that records datagrams, and a handle on a service run as a child process. The waits all go
 * through WaitForPacket, which copies a packet and returns it to the peer before testing it. The
 * relay runs on its own thread: captured datagrams are shared under m_Mutex, its switches are
 * atomics, and the thread must be joined before its sockets close. NetService learns its port from
 * the child's first line of output, so the port is zero when the child did not get that far.
 */
#include "Tests/Platform/Network/KitTestSupport.h"

#include "Tests/Support/ChildProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace
{
// The packet's bytes go back to the peer with DeallocatePacket, so everything a test may look at
// later is copied here.
ReceivedPacket Copy(const Packet& packet)
{
    ReceivedPacket copy;
    copy.data.assign(packet.data, packet.data + packet.length);
    copy.sender = packet.systemAddress;
    copy.guid = packet.guid;
    return copy;
}

} // namespace

// The caller owns the descriptor and has to close it.
int BoundLoopbackSocket(unsigned short* port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address;
    // The zeroed port asks the system for any free one. getsockname below then tells which it was.
    std::memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (port != nullptr)
        *port = ntohs(address.sin_port);
    return fd;
}

// Packets that do not match are gone for later waits unless the caller passes seen. On a match the
// function returns at once and leaves later packets queued. The predicate runs once for each
// packet, in order of arrival, so it may keep a count.
bool WaitForPacket(RakPeerInterface& peer, const std::function<bool(const ReceivedPacket&)>& wanted,
                   int timeoutMilliseconds, ReceivedPacket* found, std::vector<ReceivedPacket>* seen)
{
    // The steady clock is not moved by changes to the system time, so the wait keeps its length.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;)
    {
        // The queue is emptied before the clock is checked, so packets already waiting are seen
        // even with a time of zero.
        while (Packet* packet = peer.Receive())
        {
            ReceivedPacket copy = Copy(*packet);
            // Given back before the predicate runs, so the early return below cannot leak it.
            peer.DeallocatePacket(packet);
            if (seen != nullptr)
                seen->push_back(copy);
            if (wanted(copy))
            {
                if (found != nullptr)
                    *found = copy;
                return true;
            }
        }
        if (std::chrono::steady_clock::now() >= until)
            return false;
        RakSleep(1);
    }
}

bool WaitForMessage(RakPeerInterface& peer, unsigned char id, int timeoutMilliseconds, ReceivedPacket* found,
                    std::vector<ReceivedPacket>* seen)
{
    return WaitForPacket(peer, [id](const ReceivedPacket& p) { return p.Id() == id; }, timeoutMilliseconds, found, seen);
}

std::vector<ReceivedPacket> DrainFor(RakPeerInterface& peer, int milliseconds)
{
    std::vector<ReceivedPacket> seen;
    // A predicate that never agrees makes the wait run its full time, so its false result means
    // nothing here.
    WaitForPacket(peer, [](const ReceivedPacket&) { return false; }, milliseconds, nullptr, &seen);
    return seen;
}

StartedPeer::StartedPeer(unsigned short maxConnections, unsigned short port)
    : peer(RakNetworkFactory::GetRakPeerInterface())
{
    SocketDescriptor descriptor(port, "127.0.0.1");
    // Failure does not stop the constructor. The result is kept in started for the test to check.
    // Port 0 lets the system choose.
    started = peer->Startup(maxConnections, 1, &descriptor, 1);
    peer->SetMaximumIncomingConnections(maxConnections);
}

StartedPeer::~StartedPeer()
{
    peer->Shutdown(0);
    RakNetworkFactory::DestroyRakPeerInterface(peer);
}

bool ConnectPeers(StartedPeer& client, StartedPeer& server, const std::string& password, unsigned short port)
{
    // A port other than 0 leads the client through a forwarder instead of straight to the server.
    // An empty password is passed as none at all.
    if (!client->Connect("127.0.0.1", port != 0 ? port : server.Port(), password.empty() ? nullptr : password.data(),
                         (int)password.size()))
        return false;
    // Both sides are waited for before the results are combined, so a failed connection can take
    // ten seconds. Other messages that arrive meanwhile are dropped.
    const bool accepted = WaitForMessage(*client, ID_CONNECTION_REQUEST_ACCEPTED, 5000);
    const bool incoming = WaitForMessage(*server, ID_NEW_INCOMING_CONNECTION, 5000);
    return accepted && incoming;
}

DatagramForwarder::DatagramForwarder(unsigned short serverPort) : m_ServerPort(serverPort)
{
    // Both sockets must exist before the thread starts, because Run polls them at once.
    m_ClientSide = BoundLoopbackSocket(&m_Port);
    m_ServerSide = BoundLoopbackSocket(nullptr);
    m_Thread = std::thread([this] { Run(); });
}

DatagramForwarder::~DatagramForwarder()
{
    m_Stop = true;
    // Run notices m_Stop after at most one short poll. Closing the sockets before the join would
    // leave it using closed descriptors.
    m_Thread.join();
    close(m_ClientSide);
    close(m_ServerSide);
}

std::vector<std::vector<unsigned char> > DatagramForwarder::Captured()
{
    // Returns a copy made under the lock, since the thread may be appending at the same moment.
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Captured;
}

void DatagramForwarder::TamperNextToServer(size_t minimumSize)
{
    // Cleared before arming: in the other order the thread could change a datagram in between and
    // its mark would be lost. A size of 0 means not armed.
    m_Tampered = false;
    m_TamperAbove = minimumSize;
}

void DatagramForwarder::Run()
{
    sockaddr_in client;
    bool haveClient = false;
    sockaddr_in server;
    std::memset(&server, 0, sizeof(server));
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(m_ServerPort);
    unsigned char buffer[65536];
    while (!m_Stop)
    {
        pollfd fds[2] = { { m_ClientSide, POLLIN, 0 }, { m_ServerSide, POLLIN, 0 } };
        // The 5 ms limit is what lets the loop look at m_Stop when nothing arrives.
        if (poll(fds, 2, 5) <= 0)
            continue;
        if (fds[0].revents & POLLIN)
        {
            socklen_t length = sizeof(client);
            // Keeps the sender's address, since the replies from the server go to whoever wrote
            // here last.
            const ssize_t got = recvfrom(m_ClientSide, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&client), &length);
            if (got > 0)
            {
                haveClient = true;
                const size_t above = m_TamperAbove;
                // The comparison is strict: armed with 24, a datagram of 24 bytes passes unchanged
                // and one of 25 is altered.
                if (above > 0 && (size_t)got > above)
                {
                    // Done before the capture, so the record shows the bytes as the server gets
                    // them.
                    buffer[got - 1] ^= 0xFF;
                    // Disarms, so one call changes one datagram.
                    m_TamperAbove = 0;
                    m_Tampered = true;
                }
                {
                    // The block ends the lock before sendto, so a test reading the captures does
                    // not wait on the network call.
                    std::lock_guard<std::mutex> lock(m_Mutex);
                    m_Captured.emplace_back(buffer, buffer + got);
                }
                // Sent from the second socket, so the server takes that socket's address for the
                // client's and answers there.
                sendto(m_ServerSide, buffer, (size_t)got, 0, reinterpret_cast<sockaddr*>(&server), sizeof(server));
            }
        }
        if (fds[1].revents & POLLIN)
        {
            const ssize_t got = recv(m_ServerSide, buffer, sizeof(buffer), 0);
            // Until a client has written there is no address to pass the server's datagram to, so
            // it is dropped.
            if (got > 0 && haveClient)
            {
                {
                    std::lock_guard<std::mutex> lock(m_Mutex);
                    m_Captured.emplace_back(buffer, buffer + got);
                }
                sendto(m_ClientSide, buffer, (size_t)got, 0, reinterpret_cast<sockaddr*>(&client), sizeof(client));
            }
        }
    }
}

// Each datagram is searched alone, so text split across two of them is not found.
bool AnyHolds(const std::vector<std::vector<unsigned char> >& datagrams, const std::string& bytes)
{
    for (const std::vector<unsigned char>& datagram : datagrams)
        if (std::search(datagram.begin(), datagram.end(), bytes.begin(), bytes.end()) != datagram.end())
            return true;
    return false;
}

NetService::NetService(const std::string& program, const std::vector<std::string>& arguments, double lifetimeSeconds)
{
    std::vector<std::string> all = arguments;
    all.push_back("--lifetime");
    all.push_back(std::to_string(lifetimeSeconds));
    // The child gets its lifetime in seconds, and the wrapper a limit five seconds longer in
    // milliseconds: 30 becomes 35000.
    m_Process.reset(new ChildProcess(program, all, {}, (int)(lifetimeSeconds * 1000.0) + 5000));
    if (!m_Process->WaitForOutput("\n", 5000))
        return;
    const std::string out = m_Process->OutputSoFar();
    // The port follows the six characters of the prefix, and atoi stops at the line's end: "ready
    // 40123" gives 40123.
    if (out.compare(0, 6, "ready ") == 0)
        m_Port = (unsigned short)std::atoi(out.c_str() + 6);
}

std::string NetService::Output() const
{
    return m_Process->OutputSoFar();
}

bool NetService::AwaitOutput(const std::string& text, int timeoutMilliseconds, int times)
{
    return m_Process->WaitForOutput(text, timeoutMilliseconds, times);
}

void NetService::Kill()
{
    if (m_Process->Started() && !m_Ended)
    {
        kill(m_Process->Pid(), SIGKILL);
        m_Process->Finish();
        // Keeps the destructor from signalling a process id that has ended and may belong to
        // another process by then.
        m_Ended = true;
    }
}

NetService::~NetService()
{
    // Asked to stop, so it tells its peers; the time limit bounds the wait.
    if (m_Process->Started() && !m_Ended)
    {
        kill(m_Process->Pid(), SIGTERM);
        m_Process->Finish();
    }
}

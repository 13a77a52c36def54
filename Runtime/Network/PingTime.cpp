/*
 * Times one ICMP echo on a socket and publishes the result through a reference-counted record
 * guarded by a mutex. PingThreadProc resets the record, lets TimeEcho send the request and wait,
 * then stores the time before the done flag, so a poller that sees done also finds the final time.
 * The procedure gives up one reference at its end, so the thread needs a reference of its own,
 * taken with Retain before it starts.
 */
#include "Runtime/Network/PingTime.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/time.h>

#include "Platform/Network/NetworkKit.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kEchoRequestType = 8;
const int kEchoReplyType = 0;
const int kPacketSize = 64;
const unsigned kReplyWaitMilliseconds = 1000;
// Datagrams other than the echo reply that one ping reads at most.
const int kMaxStrayDatagrams = 64;

// The perror form: the text and the system's description of errno.
void SystemError(const char* text)
{
    const int error = errno;
    ConsolePrintf("%s: %s\n", text, std::strerror(error));
}
} // namespace

PingTime::PingTime(const std::string& ip) : m_Time(-1), m_Done(false), m_IP(ip), m_References(1) {}

int PingTime::GetTime()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Time;
}

bool PingTime::GetIsDone()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Done;
}

std::string PingTime::GetIP()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_IP;
}

void PingTime::SetTime(int milliseconds)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Time = milliseconds;
}

void PingTime::SetIsDone(bool done)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Done = done;
}

void PingTime::Retain()
{
    Mutex::AutoLock lock(m_Mutex);
    ++m_References;
}

void PingTime::Release()
{
    bool last = false;
    {
        // The lock has to end before the delete below; otherwise its destructor would unlock a
        // mutex already destroyed with the record.
        Mutex::AutoLock lock(m_Mutex);
        last = --m_References == 0;
    }
    if (last)
        delete this;
}

unsigned short InternetChecksum(const unsigned char* data, int length)
{
    uint32_t sum = 0;
    int i = 0;
    for (; i + 1 < length; i += 2)
    {
        uint16_t word;
        std::memcpy(&word, data + i, 2);
        sum += word;
    }
    if (i < length)
        sum += data[i];
    // Folds the carries back into the low 16 bits. One fold can carry again, hence the loop:
    // 0x1FFFF becomes 0x10000, then 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return (unsigned short)~sum;
}

void BuildEchoRequest(unsigned char (&packet)[64])
{
    // The checksum field, bytes 2 and 3, must be zero while the sum is taken, so it is filled in
    // last.
    std::memset(packet, 0, sizeof(packet));
    packet[0] = kEchoRequestType;
    // Fills bytes 8 to 62; byte 63 stays zero.
    std::memset(packet + 8, 'X', 55);
    const unsigned short checksum = InternetChecksum(packet, kPacketSize);
    std::memcpy(packet + 2, &checksum, 2);
}

namespace
{
// Sends the request on the connected socket and waits for the echo reply;
// the round trip in milliseconds, or -1.
int TimeEcho(const NetworkSocketCalls& calls, int fd)
{
    unsigned char request[kPacketSize];
    BuildEchoRequest(request);
    const uint32_t start = (uint32_t)RakNet::GetTime();
    if (calls.send(fd, request, sizeof(request), 0) != (ssize_t)sizeof(request))
    {
        SystemError("Ping: Error sending ICMP packet");
        return -1;
    }
    // Allows 65 reads: the permitted stray datagrams and the reply itself.
    for (int stray = 0; stray <= kMaxStrayDatagrams; ++stray)
    {
        unsigned char reply[kPacketSize];
        const ssize_t received = calls.recv(fd, reply, sizeof(reply), 0);
        if (received < 0)
        {
            SystemError("Ping: Error receiving ICMP packet response. Possibly a timeout.");
            return -1;
        }
        if (received == 0)
        {
            ConsolePrintf("Ping: Nothing to receive\n");
            return -1;
        }
        // Unsigned subtraction stays right when the 32-bit clock wraps between the two readings:
        // from 0xFFFFFFF0 to 0x10 gives 32 milliseconds.
        const uint32_t elapsed = (uint32_t)RakNet::GetTime() - start;
        if (reply[0] == kEchoReplyType)
            return (int)elapsed;
        // Anything but the echo reply is not the answer; the wait goes on
        // within the second.
        if (elapsed >= kReplyWaitMilliseconds)
            break;
    }
    ConsolePrintf("Ping: No echo reply received\n");
    return -1;
}
} // namespace

void* PingThreadProc(void* data)
{
    PingTime* ping = static_cast<PingTime*>(data);
    ping->SetTime(-1);
    ping->SetIsDone(false);
    const NetworkSocketCalls& calls = GetNetworkSocketCalls();
    const std::string ip = ping->GetIP();
    int time = -1;
    sockaddr_in target;
    std::memset(&target, 0, sizeof(target));
    target.sin_family = AF_INET;
    if (ip.empty())
        ErrorString("No IP present in PingTime structure.");
    else if (inet_pton(AF_INET, ip.c_str(), &target.sin_addr) != 1)
    {
        // inet_pton reports malformed text by returning 0 without setting errno, so a value is set
        // here for SystemError to describe.
        errno = EINVAL;
        SystemError("Ping: Error during connect");
    }
    else
    {
        // A datagram ICMP socket avoids the elevated privileges that a raw socket needs.
        const int fd = calls.socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
        if (fd < 0)
            SystemError("Ping: Error creating socket");
        else
        {
            timeval timeout;
            timeout.tv_sec = 1;
            timeout.tv_usec = 0;
            // Without this timeout recv could block forever on a host that never answers, so a
            // failure here gives up the ping.
            if (calls.setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0)
                SystemError("Ping: Error setting socket options");
            else if (calls.connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0)
                SystemError("Ping: Error during connect");
            else
                time = TimeEcho(calls, fd);
            // Runs for every socket that was opened, whichever step failed; an error from close
            // leaves the measured time as it is.
            if (calls.close(fd) != 0)
                SystemError("Ping: Error closing socket");
        }
    }
    ping->SetTime(time);
    ping->SetIsDone(true);
    // This may free the record, so nothing may touch ping afterwards.
    ping->Release();
    return nullptr;
}

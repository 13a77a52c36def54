#pragma once
// One ICMP echo ping, shared by the script's ping object, the network
// manager's queue and the ping thread; every access takes its lock.
#include <string>

#include "Runtime/Threads/Mutex.h"

class PingTime
{
public:
    // Time -1, not done, one reference (the script's).
    explicit PingTime(const std::string& ip);
    PingTime(const PingTime&) = delete;
    PingTime& operator=(const PingTime&) = delete;

    int GetTime();
    bool GetIsDone();
    std::string GetIP();
    void SetTime(int milliseconds);
    void SetIsDone(bool done);
    void Retain();
    // The last release frees the record.
    void Release();

private:
    ~PingTime() {}

    Mutex m_Mutex;
    int m_Time;
    bool m_Done;
    std::string m_IP;
    int m_References;
};

// The ping thread's procedure: sends one echo request to the record's
// address, times the echo reply (1 second at most) and releases its
// reference. Every failure ends with time -1 and done.
void* PingThreadProc(void* ping);

// The 64-byte echo request and its checksum.
void BuildEchoRequest(unsigned char (&packet)[64]);
unsigned short InternetChecksum(const unsigned char* data, int length);

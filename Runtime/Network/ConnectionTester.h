#pragma once
// The connection test: with a kit peer of its own, asks the connection
// tester which kind of address translation this machine is behind, or
// whether the tester can reach this server's port from outside.
#include <ctime>

#include "Platform/Network/NatPlugins.h"
#include "Platform/Network/NetworkKit.h"

class NetworkManager;

class ConnectionTester
{
public:
    enum
    {
        kPhaseIdle = 0,
        kPhaseNAT = 1,
        kPhasePublicAddress = 2,
    };

    ConnectionTester(NetworkManager& manager, const SystemAddress& tester);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    // The tester's new address: the running test ends and the result is forgotten.
    void SetAddress(const SystemAddress& tester);
    int Run(bool forceNAT);
    // Once a frame: the test's packets, its time-out; the status.
    int Update();
    // The tester reached this server's port.
    void ReportPublicAddressReached();

    int GetStatus() const { return m_Status; }
    int GetPhase() const { return m_Phase; }
    RakPeerInterface* GetPeer() { return m_Peer; }

private:
    int NetworkLogLevel() const;
    void EndTest(int status);

    NetworkManager& m_Manager;
    int m_Status;
    int m_Phase;
    RakPeerInterface* m_Peer;
    NatTypeDetectionClient m_NatTypeDetection;
    SystemAddress m_Address;
    time_t m_LastStart;
};

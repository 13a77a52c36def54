/*
 * Runs one test at a time on a peer of its own and boils the outcome down to a status: -1 while
 * undecided, -2 after a failure, positive for a finding. Run chooses the kind of test, connects to
 * the tester and sets the phase; Update then drains the peer's packets and carries the test on
 * until the phase is idle again. Connecting is asynchronous, so the tester is asked nothing until
 * its acceptance arrives in Update. One finding comes from outside that loop, through
 * ReportPublicAddressReached.
 */
#include "Runtime/Network/ConnectionTester.h"

#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkMessages.h"
#include "Runtime/Network/NetworkUtility.h"

namespace
{
// Both waits count whole seconds from m_LastStart. A test begun at 100 times out at 111, as 11 >
// 10, and Run may start anew in that same second, as 11 < 11 is false; a test that fails at 103
// also holds Run back until 111.
const int kRetrySeconds = 11;
const int kTimeoutSeconds = 10;
const unsigned kShutdownBlock = 200;
} // namespace

ConnectionTester::ConnectionTester(NetworkManager& manager, const SystemAddress& tester)
    : m_Manager(manager)
    , m_Status(-1)
    , m_Phase(kPhaseIdle)
    , m_Peer(RakNetworkFactory::GetRakPeerInterface())
    , m_Address(tester)
    , m_LastStart(0)
{
    m_Peer->AttachPlugin(&m_NatTypeDetection);
}

ConnectionTester::~ConnectionTester()
{
    // The plugin is a member and outlives this body while the peer does not, so it is detached
    // while both still exist.
    m_Peer->DetachPlugin(&m_NatTypeDetection);
    RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
}

int ConnectionTester::NetworkLogLevel() const
{
    return m_Manager.GetDebugLevel();
}

void ConnectionTester::SetAddress(const SystemAddress& tester)
{
    m_Address = tester;
    m_Peer->Shutdown(0);
    // Leaving -2 also lifts the retry wait in Run, so the new address can be tested at once.
    m_Status = -1;
    m_Phase = kPhaseIdle;
}

// Returns -1 for a test under way or just started, and -2 when starting failed or the retry wait
// holds. A positive status from an earlier test does not stop it: the next call tests again.
int ConnectionTester::Run(bool forceNAT)
{
    const time_t now = NetworkWallClockSeconds();
    if (m_Status == -2)
    {
        if (now - m_LastStart < kRetrySeconds)
            return -2;
        m_LastStart = now;
        m_Status = -1;
    }
    else if (m_Status < -2)
        return m_Status;
    if (m_Phase != kPhaseIdle)
        return -1;

    if (!m_Peer->IsActive())
    {
        SocketDescriptor descriptor(0, nullptr);
        if (!m_Peer->Startup(2, 1, &descriptor, 1))
        {
            NetworkError("Failed to initialize network connection before NAT test.");
            m_Status = -2;
            return -2;
        }
    }
    m_LastStart = now;

    if (forceNAT || !HavePublicAddress())
    {
        if (!m_Peer->IsConnected(m_Address, true))
        {
            NetworkDebugLog("Connecting to connection tester at %s", m_Address.ToString().c_str());
            if (!m_Peer->Connect(m_Address.ToString(false).c_str(), m_Address.port, nullptr, 0))
            {
                NetworkError("Failed to connect to connection tester during NAT test.\n");
                m_Status = -2;
                return -2;
            }
        }
        m_Status = -1;
        m_Phase = kPhaseNAT;
        return -1;
    }

    NetworkDebugLog("Starting public address connection test\n");
    // Without a server there is no port to reach, so 4 is settled without asking the tester. This
    // call still returns -1; the 4 shows in GetStatus or the next Update.
    if (!m_Manager.IsServer())
    {
        m_Status = 4;
        m_Phase = kPhaseIdle;
        m_Peer->Shutdown(kShutdownBlock);
        return -1;
    }
    if (!m_Peer->Connect(m_Address.ToString(false).c_str(), m_Address.port, nullptr, 0))
    {
        NetworkError("Failed to connect the connection tester.\n");
        m_Status = -2;
        return -2;
    }
    m_Status = -1;
    m_Phase = kPhasePublicAddress;
    return -1;
}

void ConnectionTester::EndTest(int status)
{
    m_Status = status;
    m_Phase = kPhaseIdle;
    m_Peer->Shutdown(0);
}

int ConnectionTester::Update()
{
    if (m_Phase != kPhaseIdle && NetworkWallClockSeconds() - m_LastStart > kTimeoutSeconds)
    {
        NetworkPlainLog("Timeout during connection test");
        // The half-open connection goes too, so the next test starts afresh.
        EndTest(-2);
        return -2;
    }
    if (!m_Peer->IsActive() || m_Phase == kPhaseIdle)
        return m_Status;

    const SystemAddress facilitator = m_Manager.GetFacilitatorAddress(false);
    for (Packet* packet = m_Peer->Receive(); packet != nullptr; packet = m_Peer->Receive())
    {
        const unsigned char id = packet->length > 0 ? packet->data[0] : 0;
        const SystemAddress sender = packet->systemAddress;
        switch (id)
        {
            case ID_CONNECTION_REQUEST_ACCEPTED:
                if (sender == facilitator)
                    break;
                if (m_Phase == kPhaseNAT)
                {
                    NetworkDebugLog("Starting NAT connection test\n");
                    m_NatTypeDetection.DetectNATType(m_Address);
                }
                else if (m_Phase == kPhasePublicAddress)
                {
                    RakNet::BitStream request;
                    request.Write((unsigned char)MsgTesterRequest);
                    // The port sent is the manager's, where the game server listens, not the one
                    // this peer was given.
                    request.Write((int32_t)m_Manager.GetLocalPort());
                    m_Peer->Send(&request, HIGH_PRIORITY, RELIABLE, 0, sender, false);
                    NetworkDebugLog("Connection Tester requesting test on external IP and port %d",
                                    m_Manager.GetLocalPort());
                }
                break;
            case ID_CONNECTION_ATTEMPT_FAILED:
                if (sender == facilitator)
                    NetworkError("ConnectionTester is unable to connect to the facilitator, test finished.");
                else
                    NetworkDebugLog("Connection tester failed to connect to %s", sender.ToString().c_str());
                EndTest(-2);
                break;
            case ID_NO_FREE_INCOMING_CONNECTIONS:
                NetworkError("The facilitator is not accepting new connections, test finished.");
                EndTest(-2);
                break;
            case ID_DISCONNECTION_NOTIFICATION:
            case ID_CONNECTION_BANNED:
                EndTest(-2);
                break;
            case ID_CONNECTION_LOST:
                NetworkError("Connection Tester lost connection with facilitator.");
                EndTest(-2);
                break;
            case ID_NAT_TYPE_DETECTION_RESULT:
            {
                const int type = packet->length > 1 ? packet->data[1] : 0;
                // Indexed by type: 1 gives 7, 2 gives 8, 3 gives 5, 4 gives 6. Entry 0 only fills
                // its place, since the range test turns away type 0, which also stands for a
                // packet without a second byte.
                static const int kStatusOfType[] = { -2, 7, 8, 5, 6 };
                if (type >= 1 && type <= 4)
                    EndTest(kStatusOfType[type]);
                else
                {
                    NetworkError("Connection Tester returned invalid NAT type.");
                    EndTest(-2);
                }
                break;
            }
            case MsgTesterPortBlocked:
                m_Status = 3;
                m_Phase = kPhaseIdle;
                m_Peer->Shutdown(kShutdownBlock);
                break;
            default:
                NetworkDebugLog("ConnectionTester received invalid message type %d from %s", id,
                                sender.ToString().c_str());
                break;
        }
        m_Peer->DeallocatePacket(packet);
    }
    return m_Status;
}

void ConnectionTester::ReportPublicAddressReached()
{
    m_Status = 2;
    m_Phase = kPhaseIdle;
    m_Peer->Shutdown(kShutdownBlock);
}

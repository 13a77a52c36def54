// The kit's NAT plug-ins against our facilitator and connection tester on
// 127.0.0.1: a punch between two registered peers, the facilitator's
// refusals and a failed punch, NAT-type answers and the tester reaching a port.
#include <gtest/gtest.h>

#include "Platform/Network/NatPlugins.h"
#include "Platform/Network/NetworkKit.h"
#include "Runtime/Network/NetworkMessages.h"
#include "Tests/Platform/Network/KitTestSupport.h"

namespace
{
// The plug-in is declared after the peer and so is destroyed first. Detaching in the destructor
// body, while both still exist, keeps the peer from shutting down with a pointer to a plug-in that
// is gone.
struct PunchingPeer
{
    PunchingPeer() { peer->AttachPlugin(&punch); }
    ~PunchingPeer() { peer->DetachPlugin(&punch); }
    StartedPeer peer;
    NatPunchthroughClient punch;
    // Asking with the unassigned address gives the peer's own GUID.
    RakNetGUID Guid() { return peer->GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS); }
};

// Waits for the near side's message only, because the service runs in another process and its
// packets cannot be read here.
bool ConnectTo(StartedPeer& peer, const NetService& service)
{
    return peer->Connect("127.0.0.1", service.Port(), nullptr, 0) &&
           WaitForMessage(*peer, ID_CONNECTION_REQUEST_ACCEPTED, 5000);
}

uint64_t GuidAfter(const ReceivedPacket& packet, size_t offset)
{
    // The stream borrows the packet's bytes, which outlive it.
    RakNet::BitStream in(const_cast<unsigned char*>(packet.data.data()), (unsigned)packet.data.size(), false);
    in.IgnoreBytes((unsigned)offset);
    uint64_t guid = 0;
    // A fatal check cannot be used in a function that returns a value, so a packet that is too
    // short is reported here and yields 0.
    EXPECT_TRUE(in.Read(guid));
    return guid;
}
} // namespace

TEST(NatPunchthrough, TwoRegisteredPeersPunchThroughAndThenConnect)
{
    NetService facilitator(ZORVA_NETSERVICES_PROGRAM, { "facilitator" });
    ASSERT_TRUE(facilitator.Ready());
    PunchingPeer server, client;
    ASSERT_TRUE(ConnectTo(server.peer, facilitator));
    ASSERT_TRUE(ConnectTo(client.peer, facilitator));
    // The facilitator must already be connected: an address without a connection is refused at
    // once, with no message to wait for.
    EXPECT_FALSE(client.punch.OpenNAT(server.Guid(), SystemAddress("127.0.0.1", 9))) << "not connected there";
    ASSERT_TRUE(client.punch.OpenNAT(server.Guid(), facilitator.Address()));

    ReceivedPacket initiated, accepted;
    ASSERT_TRUE(WaitForMessage(*client.peer, ID_NAT_PUNCHTHROUGH_SUCCEEDED, 5000, &initiated));
    ASSERT_TRUE(WaitForMessage(*server.peer, ID_NAT_PUNCHTHROUGH_SUCCEEDED, 5000, &accepted));
    EXPECT_EQ(server.peer.Address(), initiated.sender);
    // The success message is the id, one byte that is 1 for the side that asked and 0 for the
    // other, and then the other side's GUID, which is why the GUID is read from offset 2.
    EXPECT_EQ(1, initiated.data[1]) << "the client initiated";
    EXPECT_EQ(server.Guid().g, GuidAfter(initiated, 2));
    EXPECT_EQ(client.peer.Address(), accepted.sender);
    EXPECT_EQ(0, accepted.data[1]);
    EXPECT_EQ(client.Guid().g, GuidAfter(accepted, 2));
    // A punch opens the way but makes no connection between the two, so the ordinary handshake
    // still has to follow and succeed.
    EXPECT_TRUE(ConnectPeers(client.peer, server.peer));
}

TEST(NatPunchthrough, TheFacilitatorsRefusalsAndAFailedPunchReachTheInitiator)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        // When false, the target is started and has a GUID, but the facilitator has never heard of
        // it.
        bool registerTarget;
        unsigned char expected;
    };
    const Case cases[] = {
        { "target not registered", { "facilitator" }, false, ID_NAT_TARGET_NOT_CONNECTED },
        { "connection to the target lost", { "facilitator", "--fail", "71" }, true, ID_NAT_CONNECTION_TO_TARGET_LOST },
        { "punch unanswered", { "facilitator", "--fail", "73" }, true, ID_NAT_PUNCHTHROUGH_FAILED },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts its own facilitator, as the arguments decide how it behaves. Declared
        // before the peers, it outlives them.
        NetService facilitator(ZORVA_NETSERVICES_PROGRAM, c.arguments);
        ASSERT_TRUE(facilitator.Ready());
        PunchingPeer target, client;
        if (c.registerTarget)
        {
            ASSERT_TRUE(ConnectTo(target.peer, facilitator));
        }
        ASSERT_TRUE(ConnectTo(client.peer, facilitator));
        ASSERT_TRUE(client.punch.OpenNAT(target.Guid(), facilitator.Address()));
        ReceivedPacket failure;
        // Any packet ends this wait, so the refusal has to be the very first thing the initiator
        // hears after connecting.
        ASSERT_TRUE(WaitForPacket(*client.peer, [](const ReceivedPacket&) { return true; }, 5000, &failure));
        ASSERT_EQ(c.expected, failure.Id());
        if (c.expected == ID_NAT_PUNCHTHROUGH_FAILED)
        {
            // The initiator bit first, then the GUID from the next byte.
            EXPECT_EQ(0x80, failure.data[1]);
            EXPECT_EQ(target.Guid().g, GuidAfter(failure, 2));
            // The packet's own guid also names the target, not the facilitator.
            EXPECT_EQ(target.Guid(), failure.guid);
        }
        else
        {
            // The facilitator's refusals have no initiator flag, so the GUID follows the id
            // directly.
            EXPECT_EQ(target.Guid().g, GuidAfter(failure, 1));
        }
    }
}

TEST(NatTypeDetection, TheTesterAnswersWithItsTypeAndReachesBackOrReportsABlockedPort)
{
    // Two different types show that the answer comes from the tester's setting and is not a fixed
    // value.
    for (int type : { 0, 3 })
    {
        NetService tester(ZORVA_NETSERVICES_PROGRAM, { "tester", "--nat-type", std::to_string(type) });
        ASSERT_TRUE(tester.Ready());
        StartedPeer peer;
        NatTypeDetectionClient detection;
        peer->AttachPlugin(&detection);
        ASSERT_TRUE(ConnectTo(peer, tester));
        detection.DetectNATType(tester.Address());
        ReceivedPacket result;
        ASSERT_TRUE(WaitForMessage(*peer, ID_NAT_TYPE_DETECTION_RESULT, 5000, &result));
        // The id and one byte with the type, nothing else.
        ASSERT_EQ(2u, result.data.size());
        EXPECT_EQ(type, result.data[1]);
        // The detection object is destroyed before the peer, so it has to be detached first.
        peer->DetachPlugin(&detection);
    }

    for (bool blocked : { false, true })
    {
        SCOPED_TRACE(blocked);
        // A bare braced list cannot be an operand of the conditional, hence the vectors spelled
        // out on both sides.
        NetService tester(ZORVA_NETSERVICES_PROGRAM,
                          blocked ? std::vector<std::string>{ "tester", "--port-blocked" } : std::vector<std::string>{ "tester" });
        ASSERT_TRUE(tester.Ready());
        // Two peers share the work: testing holds the conversation with the tester, while game
        // only owns the port to be reached.
        StartedPeer game, testing;
        ASSERT_TRUE(ConnectTo(testing, tester));
        RakNet::BitStream request;
        request.Write((unsigned char)MsgTesterRequest);
        // The port travels as a 32-bit number after the id, which makes a request of five bytes.
        request.Write((int32_t)game.Port());
        ASSERT_TRUE(testing->Send(&request, HIGH_PRIORITY, RELIABLE, 0, tester.Address(), false));
        if (blocked)
        {
            EXPECT_TRUE(WaitForMessage(*testing, MsgTesterPortBlocked, 5000));
            // The blocked answer goes to the peer that asked, and the port in question must stay
            // quiet for a further 100 ms.
            EXPECT_TRUE(DrainFor(*game, 100).empty());
        }
        else
        {
            ReceivedPacket reached;
            // Reaching the port shows up as an ordinary incoming connection on the game peer.
            ASSERT_TRUE(WaitForMessage(*game, ID_NEW_INCOMING_CONNECTION, 5000, &reached));
            // The tester reaches out from the same address and port on which it takes requests.
            EXPECT_EQ(tester.Address(), reached.sender);
        }
    }
}

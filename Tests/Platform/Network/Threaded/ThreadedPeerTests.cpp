// Two peers in one process, each with its service thread, while the test's
// thread sends, receives, queries and reconnects: the run that
// ThreadSanitizer watches (scripts/run-tsan-tests.sh).
#include <gtest/gtest.h>

#include <vector>

#include "Platform/Network/NetworkKit.h"
#include "Tests/Platform/Network/KitTestSupport.h"

namespace
{
// A plain int, neither atomic nor locked: the test passes RPC packets to HandleRPCPacket on its
// own thread. It is not reset between rounds.
int gCalls = 0;
void CountCall(RPCParameters*)
{
    ++gCalls;
}
} // namespace

TEST(ThreadedNetworkPeers, TrafficBothWaysWithQueriesAndReconnectsRunsClean)
{
    StartedPeer server, client;
    server->SetOccasionalPing(true);
    client->SetOccasionalPing(true);
    server->RegisterAsRemoteProcedureCall("Count", &CountCall);
    const std::string password = "threads";
    server->SetIncomingPassword(password.data(), (int)password.size());
    ASSERT_TRUE(server->InitializeSecurity(nullptr, nullptr, nullptr, nullptr));

    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE(ConnectPeers(client, server, password));
        client->ApplyNetworkSimulator(0.05, 0.05, 0.05, (unsigned)round);
        std::vector<ReceivedPacket> atServer, atClient;
        const unsigned char kData = ID_USER_PACKET_ENUM + 1;
        for (int i = 0; i < 200; ++i)
        {
            // The first byte is what Id() is compared with below; the index is at most 199, so it
            // fits the second byte.
            const unsigned char message[3] = { kData, (unsigned char)i, (unsigned char)round };
            client->Send(reinterpret_cast<const char*>(message), 3, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                         server.Address(), false);
            // Unreliable, so some may be lost: what the client receives is drained but not
            // counted.
            server->Send(reinterpret_cast<const char*>(message), 3, HIGH_PRIORITY, UNRELIABLE_SEQUENCED, 2,
                         client.Address(), true);
            client->RPC("Count", nullptr, 0, HIGH_PRIORITY, RELIABLE, 0, server.Address(), false, nullptr);
            client->Ping("127.0.0.1", server.Port(), false);
            // The queries read what the service threads write.
            EXPECT_TRUE(client->IsConnected(server.Address()));
            server->GetAveragePing(client.Address());
            server->GetGuidFromSystemAddress(client.Address());
            client->GetExternalID(server.Address());
            server->NumberOfConnections();
            // Drains at i = 0, 20 and so on up to 180 mix receiving with sending; the packets are
            // kept because the count and the RPC calls below need them.
            if (i % 20 == 0)
            {
                std::vector<ReceivedPacket> more = DrainFor(*server, 1);
                atServer.insert(atServer.end(), more.begin(), more.end());
                more = DrainFor(*client, 1);
                atClient.insert(atClient.end(), more.begin(), more.end());
            }
        }
        int data = 0;
        // The data is sent reliably and in order, so once index 199 is in, the 199 before it are
        // too.
        WaitForPacket(*server, [&](const ReceivedPacket& p) { return p.Id() == kData && p.data[1] == 199; }, 10000,
                      nullptr, &atServer);
        for (const ReceivedPacket& p : atServer)
        {
            data += p.Id() == kData;
            if (p.Id() == ID_RPC)
            {
                EXPECT_EQ("", server->HandleRPCPacket(reinterpret_cast<const char*>(p.data.data()), (int)p.data.size(),
                                                      p.sender));
            }
        }
        EXPECT_EQ(200, data);
        // The simulator goes back to zeros before the close, so its 0.05 settings do not act on
        // the disconnection or the next round's connect.
        client->ApplyNetworkSimulator(0, 0, 0, 0);
        client->CloseConnection(server.Address(), true);
        // The server must have seen the close before the next round connects the same two peers
        // again.
        ASSERT_TRUE(WaitForMessage(*server, ID_DISCONNECTION_NOTIFICATION, 5000));
        DrainFor(*client, 20);
    }
    // The RPCs are reliable but not ordered, so some may still be under way when index 199
    // arrives; hence no exact count.
    EXPECT_GT(gCalls, 0);
}

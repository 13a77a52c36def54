// Arbitrary master-server replies through the master-server client of a
// registered server that also asked for a host list, both peers fakes:
// host-list tables as raw bytes or built from the input's columns and
// cells, identifiers, redirects, messages and the connection events, from
// the query peer or the registration connection. Whatever the bytes: every
// host of the list has a name, a GUID, a port in range and addresses of at
// most one slot each, no more hosts than the reply could hold, and no
// single allocation grows past what the reply can justify.
// Input: records of [selector][length low][length high][bytes]; the
// selector's low three bits pick the reply, bit 3 the query peer.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Fuzz/FuzzCheck.h"
#include "Fuzz/LargestAllocation.h"
#include "Platform/Network/TableSerializer.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkMessages.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Network/FakePeer.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
const SystemAddress kMaster("127.0.0.6", 23466);
const SystemAddress kPlayer("127.0.1.1", 30001);

// The input's bytes, one at a time; zeros once they run out.
struct ByteReader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::string Bytes(size_t count)
    {
        std::string bytes;
        while (count-- > 0 && at < size)
            bytes += (char)data[at++];
        return bytes;
    }
};

// A host-list table of the input: up to 15 columns of any type, up to 3
// rows, each cell empty, a small or any number, or text of up to 255 bytes.
std::vector<unsigned char> TableReply(const uint8_t* data, size_t size)
{
    ByteReader in{ data, size };
    DataStructures::Table table;
    const int columns = in.Byte() % 16;
    for (int c = 0; c < columns; ++c)
        table.AddColumn("c" + std::to_string(c), (DataStructures::Table::ColumnType)(in.Byte() % 3));
    const int rows = in.Byte() % 4;
    for (int r = 0; r < rows; ++r)
    {
        DataStructures::Table::Row& row = table.AddRow(in.Byte());
        row.cells.resize((size_t)columns);
        for (int c = 0; c < columns; ++c)
        {
            const uint8_t flags = in.Byte();
            if ((flags & 1) == 0)
                continue;
            if (table.GetColumns()[(size_t)c].type != DataStructures::Table::NUMERIC)
                row.cells[(size_t)c].Set(in.Bytes(in.Byte()));
            else if ((flags & 2) != 0)
                row.cells[(size_t)c].Set((double)(int8_t)in.Byte());
            else
            {
                const std::string bits = in.Bytes(8);
                double value = 0.0;
                std::memcpy(&value, bits.data(), bits.size());
                row.cells[(size_t)c].Set(value);
            }
        }
    }
    RakNet::BitStream out;
    out.Write((unsigned char)ID_DATABASE_QUERY_REPLY);
    TableSerializer::SerializeTable(out, table);
    return std::vector<unsigned char>(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
}

const unsigned char kEvents[] = { ID_DATABASE_UNKNOWN_TABLE, ID_DATABASE_INCORRECT_PASSWORD,
                                  ID_CONNECTION_REQUEST_ACCEPTED, ID_CONNECTION_ATTEMPT_FAILED,
                                  ID_DISCONNECTION_NOTIFICATION, ID_CONNECTION_LOST, ID_ALREADY_CONNECTED,
                                  ID_CONNECTION_BANNED };

std::vector<unsigned char> Reply(uint8_t selector, const uint8_t* data, size_t size)
{
    std::vector<unsigned char> packet;
    switch (selector & 7)
    {
    case 0:
        packet.push_back(ID_DATABASE_QUERY_REPLY);
        break;
    case 1:
        return TableReply(data, size);
    case 2:
        packet.push_back(MasterServerInterface::kMsgRowIdentifier);
        break;
    case 3:
        packet.push_back(MasterServerInterface::kMsgRedirect);
        break;
    case 4:
        packet.push_back(MasterServerInterface::kMsgMessage);
        break;
    default:
        packet.push_back(kEvents[(size > 0 ? data[0] : 0) % sizeof(kEvents)]);
        return packet;
    }
    packet.insert(packet.end(), data, data + size);
    return packet;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Refused replies log; the console is not what is being tested.
    SetLogConsoleStreamForTests(std::fopen("/dev/null", "w"));
    StartClassRegistryForTests();
    largestallocation::Install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FakePeer sessionPeer, queryPeer;
    FakePeer::ArmNext(&sessionPeer);
    NetworkManager* manager = Object::Produce<NetworkManager>();
    FakePeer::ArmNext(&queryPeer);
    MasterServerInterface* master = Object::Produce<MasterServerInterface>();
    FakePeer::Disarm();
    SetManagerInContext(ManagerContext::kNetworkManager, manager);
    SetManagerInContext(ManagerContext::kMasterServerInterface, master);
    manager->InitializeServer(8, 25000, false);
    sessionPeer.Deliver(std::vector<unsigned char>{ MsgClientInit, 0, 0, 0, 1 }, kPlayer);
    manager->NetworkUpdate();
    master->SetIPAddress(kMaster.ToString(false));
    master->SetPort(kMaster.port);
    master->RegisterHost("fuzz", "a game", "a comment");
    master->QueryHostList("fuzz");

    size_t at = 0;
    while (at + 3 <= size)
    {
        const uint8_t selector = data[at];
        const size_t length = std::min<size_t>(size - at - 3, (size_t)data[at + 1] | (size_t)data[at + 2] << 8);
        const uint8_t* bytes = data + at + 3;
        at += 3 + length;
        std::vector<unsigned char> reply = Reply(selector, bytes, length);
        Packet packet;
        packet.data = reply.data();
        packet.length = (unsigned)reply.size();
        packet.bitSize = packet.length * 8;
        packet.systemAddress = kMaster;
        largestallocation::Start();
        master->HandlePacket(packet, (selector & 8) != 0);
        const size_t largest = largestallocation::Stop();
        FuzzCheck(largest <= 16 * reply.size() + 65536);

        const std::vector<HostData>& hosts = master->PollHostList();
        if (reply[0] == ID_DATABASE_QUERY_REPLY)
            FuzzCheck(hosts.size() * 4 <= reply.size());
        for (const HostData& host : hosts)
        {
            FuzzCheck(!host.gameName.empty() && !host.guid.empty());
            FuzzCheck(host.port > 0 && host.port <= 0xFFFF);
            FuzzCheck(host.gameType == "fuzz");
            for (const std::string& ip : host.IP)
                FuzzCheck(!ip.empty() && ip.size() <= MasterServerInterface::kAddressSlotLength);
        }
    }
    master->OnQuit();
    SetManagerInContext(ManagerContext::kMasterServerInterface, nullptr);
    SetManagerInContext(ManagerContext::kNetworkManager, nullptr);
    DestroySingleObject(master);
    DestroySingleObject(manager);
    return 0;
}

/*
 * Writes the three database requests into bit streams for the client and reads them back for the
 * server. Each request method builds its stream and leaves the sending to SendRequest; the
 * matching Read function takes the same fields in the same order. Writer and reader must change
 * together, because the fields carry no tags and one mismatch shifts everything after it.
 */
#include "Platform/Network/LightweightDatabaseClient.h"

#include "Platform/Network/StringCompressor.h"

namespace
{
RakNet::StringCompressor& Strings()
{
    return *RakNet::StringCompressor::Instance();
}

// Null names and passwords become empty text. A null version leaves the header's version as
// constructed, which suits RemoveRow, whose request doesn't carry one.
DatabaseRequestHeader Header(const unsigned char* version, const char* tableName, const char* password)
{
    DatabaseRequestHeader header;
    if (version != nullptr)
        for (int i = 0; i < 3; ++i)
            header.protocolVersion[i] = version[i];
    header.tableName = tableName != nullptr ? tableName : "";
    header.password = password != nullptr ? password : "";
    return header;
}

// The packet's bytes after its ID byte, or false for another ID.
bool OpenRequest(const Packet& packet, unsigned char id, RakNet::BitStream& in)
{
    if (packet.length == 0 || packet.data[0] != id)
        return false;
    return in.IgnoreBits(8);
}
} // namespace

// False before the plug-in is attached and after it is detached, when m_Peer is null.
bool LightweightDatabaseClient::SendRequest(const RakNet::BitStream& request, const SystemAddress& to, bool broadcast)
{
    return m_Peer != nullptr && m_Peer->Send(&request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, broadcast);
}

bool LightweightDatabaseClient::QueryTable(const unsigned char protocolVersion[3], const char* tableName,
                                           const char* queryPassword, const char** columnSubset,
                                           unsigned char numColumnSubset, const unsigned* rowIds,
                                           unsigned char numRowIDs, SystemAddress systemAddress, bool broadcast)
{
    RakNet::BitStream request;
    request.Write((unsigned char)ID_DATABASE_QUERY_REQUEST);
    TableSerializer::SerializeHeader(request, Header(protocolVersion, tableName, queryPassword), true);
    // A null array counts as empty whatever count came with it, so the count on the wire matches
    // the names that follow.
    const unsigned char columns = columnSubset != nullptr ? numColumnSubset : 0;
    request.Write(columns);
    for (unsigned i = 0; i < columns; ++i)
        Strings().EncodeString(columnSubset[i], TableSerializer::kMaximumNameLength, &request);
    const unsigned char rows = rowIds != nullptr ? numRowIDs : 0;
    request.Write(rows);
    for (unsigned i = 0; i < rows; ++i)
        request.Write((uint32_t)rowIds[i]);
    return SendRequest(request, systemAddress, broadcast);
}

bool LightweightDatabaseClient::UpdateRow(const unsigned char protocolVersion[3], const char* tableName,
                                          const char* updatePassword, int updateMode, bool hasRowId, unsigned rowId,
                                          const DatabaseCellUpdate* cellUpdates, unsigned char numCellUpdates,
                                          SystemAddress systemAddress, bool broadcast)
{
    RakNet::BitStream request;
    request.Write((unsigned char)ID_DATABASE_UPDATE_ROW);
    TableSerializer::SerializeHeader(request, Header(protocolVersion, tableName, updatePassword), true);
    request.Write((unsigned char)updateMode);
    // The flag goes first so that the reader knows whether 32 bits of identifier follow.
    request.Write(hasRowId);
    if (hasRowId)
        request.Write((uint32_t)rowId);
    TableSerializer::SerializeCellUpdates(request, cellUpdates, cellUpdates != nullptr ? numCellUpdates : 0);
    return SendRequest(request, systemAddress, broadcast);
}

bool LightweightDatabaseClient::RemoveRow(const char* tableName, const char* removePassword, unsigned rowId,
                                          SystemAddress systemAddress, bool broadcast)
{
    RakNet::BitStream request;
    request.Write((unsigned char)ID_DATABASE_REMOVE_ROW);
    // The false leaves the protocol version out; ReadDatabaseRemove passes the same value, and the
    // two must agree.
    TableSerializer::SerializeHeader(request, Header(nullptr, tableName, removePassword), false);
    request.Write((uint32_t)rowId);
    return SendRequest(request, systemAddress, broadcast);
}

// Fields are stored as they are read, so after false the request may be partly filled and
// shouldn't be used.
bool ReadDatabaseQuery(const Packet& packet, DatabaseQueryRequest& request)
{
    RakNet::BitStream in(packet.data, packet.length, false);
    if (!OpenRequest(packet, ID_DATABASE_QUERY_REQUEST, in) || !TableSerializer::DeserializeHeader(in, request.header, true))
        return false;
    unsigned char columns = 0;
    // A name takes at least its 16-bit count.
    if (!in.Read(columns) || columns * 16u > in.GetNumberOfUnreadBits())
        return false;
    // Sized only after the count has been checked against the bits left: 3 names need at least 48.
    request.columnSubset.assign(columns, std::string());
    for (std::string& name : request.columnSubset)
        if (!Strings().DecodeString(&name, TableSerializer::kMaximumNameLength, &in))
            return false;
    unsigned char rows = 0;
    // Two identifiers need 64 unread bits. With the total checked here, the reads in the loop
    // can't run short, so their results aren't tested.
    if (!in.Read(rows) || rows * 32u > in.GetNumberOfUnreadBits())
        return false;
    request.rowIDs.assign(rows, 0);
    for (uint32_t& id : request.rowIDs)
        in.Read(id);
    return true;
}

bool ReadDatabaseUpdate(const Packet& packet, DatabaseUpdateRequest& request)
{
    RakNet::BitStream in(packet.data, packet.length, false);
    if (!OpenRequest(packet, ID_DATABASE_UPDATE_ROW, in) || !TableSerializer::DeserializeHeader(in, request.header, true))
        return false;
    // The mode takes 8 bits on the wire but the field is an int, so it is read through a byte.
    unsigned char mode = 0;
    if (!in.Read(mode) || !in.Read(request.hasRowId))
        return false;
    request.updateMode = mode;
    // Without the flag nothing is read and rowId keeps the value it had, 0 in a new request.
    if (request.hasRowId && !in.Read(request.rowId))
        return false;
    return TableSerializer::DeserializeCellUpdates(in, request.cells);
}

bool ReadDatabaseRemove(const Packet& packet, DatabaseRemoveRequest& request)
{
    RakNet::BitStream in(packet.data, packet.length, false);
    // The order of the operands is the order on the wire, and the first failure stops the reading.
    return OpenRequest(packet, ID_DATABASE_REMOVE_ROW, in) &&
           TableSerializer::DeserializeHeader(in, request.header, false) && in.Read(request.rowId);
}

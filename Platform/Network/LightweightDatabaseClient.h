#pragma once
// The kit's lightweight-database client: a plug-in that sends a database
// server the three requests (query a table, update a row, remove a row)
// over the peer it is attached to. The server's answers (78 the table, 79
// unknown table, 80 wrong password) reach the peer's user as they come.
//
// Query (75): protocol version (3 bytes), table name, password, column
// subset (8-bit count and names), row identifiers (8-bit count, 32 bits
// each). Update (76): protocol version, table name, password, update mode
// (8 bits), has-row-identifier bit, the identifier (32 bits) when set, the
// cells (TableSerializer::SerializeCellUpdates). Remove (77): table name,
// password, row identifier (32 bits). Each goes with high priority,
// reliable ordered, on channel 0.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Network/NetworkKit.h"
#include "Platform/Network/TableSerializer.h"

class LightweightDatabaseClient : public PluginInterface
{
public:
    enum
    {
        // The update modes of a row update.
        kUpdateOnly = 0,
        kUpdateOrAdd = 1,
        kAddOnly = 2,
        kMaximumCountInRequest = 255,
    };

    // False when the plug-in is not attached or nothing could be sent.
    bool QueryTable(const unsigned char protocolVersion[3], const char* tableName, const char* queryPassword,
                    const char** columnSubset, unsigned char numColumnSubset, const unsigned* rowIds,
                    unsigned char numRowIDs, SystemAddress systemAddress, bool broadcast);
    bool UpdateRow(const unsigned char protocolVersion[3], const char* tableName, const char* updatePassword,
                   int updateMode, bool hasRowId, unsigned rowId, const DatabaseCellUpdate* cellUpdates,
                   unsigned char numCellUpdates, SystemAddress systemAddress, bool broadcast);
    bool RemoveRow(const char* tableName, const char* removePassword, unsigned rowId, SystemAddress systemAddress,
                   bool broadcast);

private:
    bool SendRequest(const RakNet::BitStream& request, const SystemAddress& to, bool broadcast);
};

// The request fields as the server reads them.
struct DatabaseQueryRequest
{
    DatabaseRequestHeader header;
    std::vector<std::string> columnSubset;
    std::vector<uint32_t> rowIDs;
};
struct DatabaseUpdateRequest
{
    DatabaseRequestHeader header;
    int updateMode = 0;
    bool hasRowId = false;
    uint32_t rowId = 0;
    std::vector<DatabaseCellUpdate> cells;
};
struct DatabaseRemoveRequest
{
    DatabaseRequestHeader header;
    uint32_t rowId = 0;
};
// Each reads a whole packet (its ID byte first); false when it is cut short.
bool ReadDatabaseQuery(const Packet& packet, DatabaseQueryRequest& request);
bool ReadDatabaseUpdate(const Packet& packet, DatabaseUpdateRequest& request);
bool ReadDatabaseRemove(const Packet& packet, DatabaseRemoveRequest& request);

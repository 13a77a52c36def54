#pragma once
// The lightweight database's tables and their bit-stream form, shared by
// the database client and the master server: columns of numeric, string or
// binary cells, rows under a 32-bit identifier, and the requests that name
// a table (protocol version bytes, table name, password) with the cells of
// one row update.
//
// Table form: column count (16 bits), each column's name and type byte;
// row count (32 bits), each row's identifier (32 bits) and one cell per
// column. A cell is an empty bit, then by its column's type a 64-bit
// double, a compressed string, or a 32-bit byte count and the bytes.
// Every count is checked against the bits that remain before anything is
// made of it.
#include <cstdint>
#include <string>
#include <vector>

namespace RakNet
{
class BitStream;
}

namespace DataStructures
{
class Table
{
public:
    enum ColumnType
    {
        NUMERIC = 0,
        STRING = 1,
        BINARY = 2,
    };

    struct Cell
    {
        bool isEmpty = true;
        double i = 0.0;
        // The text of a string cell, the bytes of a binary one.
        std::string c;

        void Clear() { *this = Cell(); }
        void Set(double value)
        {
            isEmpty = false;
            i = value;
            c.clear();
        }
        void Set(const std::string& bytes)
        {
            isEmpty = false;
            i = 0.0;
            c = bytes;
        }
    };

    struct Column
    {
        std::string name;
        ColumnType type = NUMERIC;
    };

    struct Row
    {
        uint32_t rowID = 0;
        std::vector<Cell> cells;
    };

    // Adds a column (an existing one of that name keeps its type); its index.
    int AddColumn(const std::string& name, ColumnType type);
    // -1 when there is none.
    int ColumnIndex(const std::string& name) const;
    // A new row under the identifier with an empty cell per column.
    Row& AddRow(uint32_t rowID);
    Row* FindRow(uint32_t rowID);
    bool RemoveRow(uint32_t rowID);
    void Clear();

    const std::vector<Column>& GetColumns() const { return m_Columns; }
    const std::vector<Row>& GetRows() const { return m_Rows; }
    std::vector<Row>& GetRows() { return m_Rows; }

private:
    std::vector<Column> m_Columns;
    std::vector<Row> m_Rows;
};
} // namespace DataStructures

// One named cell of a row update.
struct DatabaseCellUpdate
{
    std::string columnName;
    DataStructures::Table::ColumnType columnType = DataStructures::Table::NUMERIC;
    DataStructures::Table::Cell cellValue;
};

// What every request carries before its own fields.
struct DatabaseRequestHeader
{
    unsigned char protocolVersion[3] = { 0, 0, 0 };
    std::string tableName;
    std::string password;
};

class TableSerializer
{
public:
    enum
    {
        // Names and strings are encoded with this limit (terminator included).
        kMaximumNameLength = 256,
        kMaximumStringLength = 4096,
    };

    static void SerializeCell(RakNet::BitStream& out, const DataStructures::Table::Cell& cell,
                              DataStructures::Table::ColumnType type);
    static bool DeserializeCell(RakNet::BitStream& in, DataStructures::Table::Cell& cell,
                                DataStructures::Table::ColumnType type);

    // The table, or only the columns of the subset (indices into its
    // columns) and the rows of the identifiers (all rows when none given).
    static void SerializeTable(RakNet::BitStream& out, const DataStructures::Table& table,
                               const std::vector<int>* columnSubset = nullptr,
                               const std::vector<uint32_t>* rowIDs = nullptr);
    // False, with the table left empty, when the stream holds no whole table.
    static bool DeserializeTable(RakNet::BitStream& in, DataStructures::Table& table);

    // A request's header: with version bytes only when the request has them.
    static void SerializeHeader(RakNet::BitStream& out, const DatabaseRequestHeader& header, bool withVersion);
    static bool DeserializeHeader(RakNet::BitStream& in, DatabaseRequestHeader& header, bool withVersion);

    // The cells of a row update: a count (8 bits), then each cell's column
    // name, type byte and value.
    static void SerializeCellUpdates(RakNet::BitStream& out, const DatabaseCellUpdate* cells, int count);
    static bool DeserializeCellUpdates(RakNet::BitStream& in, std::vector<DatabaseCellUpdate>& cells);
};

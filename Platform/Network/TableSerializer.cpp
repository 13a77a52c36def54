/*
 * Keeps small tables in memory and turns tables, request headers and row updates into bit streams
 * and back. Cells belong to columns by index alone, so adding a column or a row keeps each row as
 * wide as the column list. The stream carries no field tags: a reader must take the fields in the
 * order the matching writer put them, and a cell can be decoded only with the column type read
 * before it. Names and strings go through the shared string encoder.
 */
#include "Platform/Network/TableSerializer.h"

#include <algorithm>

#include "Platform/Network/BitStream.h"
#include "Platform/Network/StringCompressor.h"

namespace DataStructures
{
int Table::AddColumn(const std::string& name, ColumnType type)
{
    const int existing = ColumnIndex(name);
    if (existing != -1)
        return existing;
    m_Columns.push_back(Column{ name, type });
    // Rows already present get an empty cell at the new index, or the cell indices would run past
    // their ends.
    for (Row& row : m_Rows)
        row.cells.emplace_back();
    return (int)m_Columns.size() - 1;
}

int Table::ColumnIndex(const std::string& name) const
{
    for (size_t i = 0; i < m_Columns.size(); ++i)
        if (m_Columns[i].name == name)
            return (int)i;
    return -1;
}

// Identifiers are not checked for duplicates; FindRow() and RemoveRow() act on the first match.
// The reference lasts only until rows are next added or removed, as the vector may move them.
Table::Row& Table::AddRow(uint32_t rowID)
{
    m_Rows.emplace_back();
    m_Rows.back().rowID = rowID;
    m_Rows.back().cells.resize(m_Columns.size());
    return m_Rows.back();
}

Table::Row* Table::FindRow(uint32_t rowID)
{
    for (Row& row : m_Rows)
        if (row.rowID == rowID)
            return &row;
    return nullptr;
}

bool Table::RemoveRow(uint32_t rowID)
{
    for (std::vector<Row>::iterator it = m_Rows.begin(); it != m_Rows.end(); ++it)
        if (it->rowID == rowID)
        {
            m_Rows.erase(it);
            return true;
        }
    return false;
}

void Table::Clear()
{
    m_Columns.clear();
    m_Rows.clear();
}
} // namespace DataStructures

namespace
{
using DataStructures::Table;

// The fewest bits each record takes, for the counts' checks.
const unsigned kMinimumStringBits = 16;
// 24 bits: the count of an empty name and the type byte.
const unsigned kMinimumColumnBits = kMinimumStringBits + 8;
// 25 bits: an empty name's count, the type byte and the empty bit of a cell without a value.
const unsigned kMinimumCellUpdateBits = kMinimumStringBits + 8 + 1;

RakNet::StringCompressor& Strings()
{
    return *RakNet::StringCompressor::Instance();
}

bool ValidType(unsigned char type)
{
    // The type is unsigned and BINARY is the last enumerator, so one upper bound covers the whole
    // range. A new type must go after it and move this bound.
    return type <= Table::BINARY;
}
} // namespace

// Strings are cut at 4095 bytes or at their first zero byte; binary cells keep their zero bytes
// and are not cut, since they carry their own 32-bit size.
void TableSerializer::SerializeCell(RakNet::BitStream& out, const Table::Cell& cell, Table::ColumnType type)
{
    out.Write(cell.isEmpty);
    if (cell.isEmpty)
        return;
    switch (type)
    {
    case Table::NUMERIC:
        out.Write(cell.i);
        break;
    case Table::STRING:
        Strings().EncodeString(cell.c, kMaximumStringLength, &out);
        break;
    case Table::BINARY:
        out.Write((uint32_t)cell.c.size());
        out.Write(cell.c.data(), (unsigned)cell.c.size());
        break;
    }
}

bool TableSerializer::DeserializeCell(RakNet::BitStream& in, Table::Cell& cell, Table::ColumnType type)
{
    // Resets the value left from earlier use, so an empty bit needs no further work.
    cell.Clear();
    bool empty = true;
    if (!in.Read(empty))
        return false;
    if (empty)
        return true;
    cell.isEmpty = false;
    switch (type)
    {
    case Table::NUMERIC:
        return in.Read(cell.i);
    case Table::STRING:
        return Strings().DecodeString(&cell.c, kMaximumStringLength, &in);
    case Table::BINARY:
    {
        uint32_t size = 0;
        // Dividing the remaining bits avoids a size times 8 that could wrap in 32 bits. With 100
        // bits left, at most 12 bytes are accepted, and the check comes before the resize.
        if (!in.Read(size) || size > in.GetNumberOfUnreadBits() / 8)
            return false;
        cell.c.resize(size);
        return size == 0 || in.Read(&cell.c[0], size);
    }
    }
    return false;
}

// A null or empty filter selects everything, but a subset whose indices are all out of range
// writes no columns. The subset's order becomes the column order in the stream. Indices must not
// repeat, since DeserializeTable() turns down repeated names.
void TableSerializer::SerializeTable(RakNet::BitStream& out, const Table& table, const std::vector<int>* columnSubset,
                                     const std::vector<uint32_t>* rowIDs)
{
    std::vector<int> columns;
    if (columnSubset != nullptr && !columnSubset->empty())
    {
        for (int index : *columnSubset)
            if (index >= 0 && (size_t)index < table.GetColumns().size())
                columns.push_back(index);
    }
    else
        for (size_t i = 0; i < table.GetColumns().size(); ++i)
            columns.push_back((int)i);

    out.Write((uint16_t)columns.size());
    for (int index : columns)
    {
        Strings().EncodeString(table.GetColumns()[(size_t)index].name, kMaximumNameLength, &out);
        out.Write((unsigned char)table.GetColumns()[(size_t)index].type);
    }
    // Gathered first because the row count precedes the rows. They keep the table's order, not
    // that of the identifiers, and identifiers without a row are passed over.
    std::vector<const Table::Row*> rows;
    for (const Table::Row& row : table.GetRows())
        if (rowIDs == nullptr || rowIDs->empty() || std::find(rowIDs->begin(), rowIDs->end(), row.rowID) != rowIDs->end())
            rows.push_back(&row);
    out.Write((uint32_t)rows.size());
    for (const Table::Row* row : rows)
    {
        out.Write(row->rowID);
        for (int index : columns)
            SerializeCell(out, row->cells[(size_t)index], table.GetColumns()[(size_t)index].type);
    }
}

bool TableSerializer::DeserializeTable(RakNet::BitStream& in, Table& table)
{
    table.Clear();
    uint16_t columnCount = 0;
    // Four columns need at least 96 bits; a smaller remainder fails before the vector is made.
    if (!in.Read(columnCount) || (uint64_t)columnCount * kMinimumColumnBits > in.GetNumberOfUnreadBits())
        return false;
    // Read into a local list first, so a bad name or type returns while the table is still empty.
    std::vector<Table::Column> columns(columnCount);
    for (Table::Column& column : columns)
    {
        unsigned char type = 0;
        if (!Strings().DecodeString(&column.name, kMaximumNameLength, &in) || !in.Read(type) || !ValidType(type))
            return false;
        column.type = (Table::ColumnType)type;
    }
    for (const Table::Column& column : columns)
        table.AddColumn(column.name, column.type);
    // AddColumn() merges equal names, so a shorter list means a duplicate. Going on would index
    // cells the rows do not have.
    if (table.GetColumns().size() != columns.size())
    {
        table.Clear();
        return false;
    }
    // With 3 columns, 10 rows need at least 350 bits. The product is taken in 64 bits so that a
    // huge row count cannot wrap and pass.
    uint32_t rowCount = 0;
    // A row is its identifier and at least one bit per cell.
    if (!in.Read(rowCount) || (uint64_t)rowCount * (32u + columnCount) > in.GetNumberOfUnreadBits())
    {
        table.Clear();
        return false;
    }
    for (uint32_t r = 0; r < rowCount; ++r)
    {
        uint32_t rowID = 0;
        if (!in.Read(rowID))
        {
            table.Clear();
            return false;
        }
        // The columns are already in place, so the new row has a cell for each index used below.
        Table::Row& row = table.AddRow(rowID);
        for (size_t c = 0; c < columns.size(); ++c)
            if (!DeserializeCell(in, row.cells[c], columns[c].type))
            {
                table.Clear();
                return false;
            }
    }
    return true;
}

// The stream does not say whether version bytes were written, so both ends must pass the same
// withVersion.
void TableSerializer::SerializeHeader(RakNet::BitStream& out, const DatabaseRequestHeader& header, bool withVersion)
{
    if (withVersion)
        for (unsigned char byte : header.protocolVersion)
            out.Write(byte);
    Strings().EncodeString(header.tableName, kMaximumNameLength, &out);
    Strings().EncodeString(header.password, kMaximumNameLength, &out);
}

// On failure the fields read before it stay changed in the header; use it only when this returns
// true.
bool TableSerializer::DeserializeHeader(RakNet::BitStream& in, DatabaseRequestHeader& header, bool withVersion)
{
    if (withVersion)
        for (unsigned char& byte : header.protocolVersion)
            if (!in.Read(byte))
                return false;
    return Strings().DecodeString(&header.tableName, kMaximumNameLength, &in) &&
           Strings().DecodeString(&header.password, kMaximumNameLength, &in);
}

void TableSerializer::SerializeCellUpdates(RakNet::BitStream& out, const DatabaseCellUpdate* cells, int count)
{
    // The count travels in one byte: a negative count writes none, and 300 cells are cut to the
    // first 255.
    count = std::max(0, std::min(count, 255));
    out.Write((unsigned char)count);
    for (int i = 0; i < count; ++i)
    {
        Strings().EncodeString(cells[i].columnName, kMaximumNameLength, &out);
        out.Write((unsigned char)cells[i].columnType);
        SerializeCell(out, cells[i].cellValue, cells[i].columnType);
    }
}

// A failure part way leaves the vector at its full count with the later cells still at their
// defaults, so its contents count only on true.
bool TableSerializer::DeserializeCellUpdates(RakNet::BitStream& in, std::vector<DatabaseCellUpdate>& cells)
{
    cells.clear();
    unsigned char count = 0;
    if (!in.Read(count) || (uint64_t)count * kMinimumCellUpdateBits > in.GetNumberOfUnreadBits())
        return false;
    cells.resize(count);
    for (DatabaseCellUpdate& cell : cells)
    {
        unsigned char type = 0;
        if (!Strings().DecodeString(&cell.columnName, kMaximumNameLength, &in) || !in.Read(type) || !ValidType(type))
            return false;
        cell.columnType = (Table::ColumnType)type;
        if (!DeserializeCell(in, cell.cellValue, cell.columnType))
            return false;
    }
    return true;
}

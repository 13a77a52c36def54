/*
 * Packs a PVSTestSource into a bit stream in a fixed order: header counts, two index tables,
 * object list, matrix quadtree, bounds and both kd-trees. Nothing is aligned between fields, so
 * changing one width moves everything after it. The matrix takes two passes: QuadtreeEncoder
 * gathers the symbols, then a prefix code for each size class is built from them and used to write
 * them. The overrides alter the header only; the data after it still comes from the real vectors.
 */
#include "Tests/Support/PVSTestEncoder.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace
{
// Packs values back to back, lowest bit first in both the value and the byte: 1 in one bit and
// then 2 in two bits give the byte 5.
class BitWriter
{
public:
    void Write(uint64_t value, int bits)
    {
        for (int i = 0; i < bits; ++i, ++m_Bit)
        {
            // A byte is added only when a bit needs it, so the unused top bits of the last byte
            // stay zero.
            if ((m_Bit & 7) == 0)
                m_Bytes.push_back(0);
            if ((value >> i) & 1)
                m_Bytes.back() |= uint8_t(1u << (m_Bit & 7));
        }
    }
    void WriteFloat(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        Write(bits, 32);
    }
    std::vector<uint8_t>& Bytes() { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
    uint64_t m_Bit = 0;
};

// Bits needed to hold the value, stopping at 32: 0 needs 0, 4 needs 3 and 255 needs 8.
int BitsFor(uint64_t value)
{
    int bits = 0;
    while (bits < 32 && (value >> bits) != 0)
        ++bits;
    return bits;
}

// Writes the width once, then a presence bit for each entry, followed by the value only if it
// isn't negative. { -1, 2, 0 } has width 2 and gives 0, then 1 and 2, then 1 and 0. An int needs
// at most 31 bits, which the five-bit width field can hold.
void WriteTable(BitWriter& out, const std::vector<int>& table)
{
    int largest = 0;
    for (int value : table)
        largest = std::max(largest, value);
    const int width = BitsFor((uint64_t)largest);
    out.Write(width, 5);
    for (int value : table)
    {
        out.Write(value >= 0 ? 1 : 0, 1);
        if (value >= 0)
            out.Write((uint32_t)value, width);
    }
}

// A balanced prefix-code tree over the symbols a size class uses; an inner
// node's bit 1 picks its first half.
struct PrefixCode
{
    // Sorted and without duplicates, as the binary search in WriteSymbol needs.
    std::vector<int> symbols;

    // Writes the symbols in [lo, hi), each node before its halves. The range must not be empty,
    // since halving it would never arrive at a single symbol.
    void WriteTree(BitWriter& out, size_t lo, size_t hi) const
    {
        if (hi - lo == 1)
        {
            out.Write(0, 1);
            out.Write((uint32_t)symbols[lo], 8);
            return;
        }
        const size_t mid = (lo + hi) / 2;
        out.Write(1, 1);
        WriteTree(out, lo, mid);
        WriteTree(out, mid, hi);
    }
    // Follows the same midpoints as WriteTree, so the two must change together. Of three symbols
    // the first is written as 1, the second as 0 1 and the third as 0 0. A lone symbol takes no
    // bits.
    void WriteSymbol(BitWriter& out, int symbol) const
    {
        size_t lo = 0, hi = symbols.size();
        const size_t index = std::lower_bound(symbols.begin(), symbols.end(), symbol) - symbols.begin();
        while (hi - lo > 1)
        {
            const size_t mid = (lo + hi) / 2;
            const bool first = index < mid;
            out.Write(first ? 1 : 0, 1);
            if (first)
                hi = mid;
            else
                lo = mid;
        }
    }
};

class QuadtreeEncoder
{
public:
    explicit QuadtreeEncoder(const PVSTestSource& source) : m_Source(source) {}

    // The symbols of every block in decoding order, by size class.
    struct Symbol
    {
        int treeIndex;
        int value;
    };
    // Adds a block's own symbol before those of its mixed quadrants. A block that starts outside
    // the matrix adds nothing.
    void Collect(int x, int y, int size, std::vector<Symbol>& out) const
    {
        if (x >= m_Source.columns || y >= m_Source.rows)
            return;
        const int treeIndex = size == 2 ? 0 : size == 4 ? 1 : 2;
        if (size == 2)
        {
            const int value = Bit(x, y) | Bit(x + 1, y) << 1 | Bit(x, y + 1) << 2 | Bit(x + 1, y + 1) << 3;
            out.push_back({ treeIndex, value });
            return;
        }
        const int h = size / 2;
        // Quadrants run from the far corner back to the origin. Their digits form a base-3 number
        // with the first one lowest: digits 1, 0, 2, 0 give 1 + 2 * 9 = 19, and the largest value
        // is 80, which fits the tree's 8-bit leaves.
        const int qx[4] = { x + h, x, x + h, x };
        const int qy[4] = { y + h, y + h, y, y };
        int digits[4];
        int value = 0, scale = 1;
        for (int q = 0; q < 4; ++q, scale *= 3)
        {
            digits[q] = Digit(qx[q], qy[q], h);
            value += digits[q] * scale;
        }
        out.push_back({ treeIndex, value });
        // Uniform quadrants are fully described by their digit, so only mixed ones are visited.
        for (int q = 0; q < 4; ++q)
            if (digits[q] == 2)
                Collect(qx[q], qy[q], h, out);
    }

private:
    int Bit(int x, int y) const
    {
        if (x >= m_Source.columns || y >= m_Source.rows)
            return 0;
        return m_Source.matrix[size_t(x) + size_t(y) * size_t(m_Source.columns)] ? 1 : 0;
    }
    // 0 means all clear, 1 all set and 2 mixed. Positions beyond the matrix are left out of the
    // count, so a quadrant cut by the edge can still be all set.
    int Digit(int x, int y, int size) const
    {
        bool any = false, all = true;
        for (int row = y; row < std::min(y + size, m_Source.rows); ++row)
            for (int column = x; column < std::min(x + size, m_Source.columns); ++column)
            {
                const bool set = Bit(column, row) != 0;
                any = any || set;
                all = all && set;
            }
        if (!any)
            return 0;
        return all ? 1 : 2;
    }

    const PVSTestSource& m_Source;
};

// Nodes go out in array order without a count, which the header carries. A leaf is a 1 bit and its
// value; a split is a 0 bit, two child indices, the axis and the plane offset.
void WriteKdTree(BitWriter& out, const std::vector<PVSTreeNode>& nodes, int splitWithLeafAxis = -1)
{
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const PVSTreeNode& node = nodes[i];
        // Takes the split form whatever the node is, so the leaf's axis value lands in a split's
        // axis field.
        if ((int)i == splitWithLeafAxis)
        {
            out.Write(0, 1);
            out.Write(node.GetFirstChild(), 32);
            out.Write(node.GetSecondChild(), 32);
            out.Write(uint32_t(PVSTreeNode::kLeafAxis), 2);
            out.WriteFloat(node.planeOffset);
            continue;
        }
        if (node.IsLeaf())
        {
            out.Write(1, 1);
            out.Write(node.GetLeafValue(), 32);
            continue;
        }
        out.Write(0, 1);
        out.Write(node.GetFirstChild(), 32);
        out.Write(node.GetSecondChild(), 32);
        out.Write((uint32_t)node.GetAxis(), 2);
        out.WriteFloat(node.planeOffset);
    }
}
} // namespace

PVSTreeNode PVSLeaf(uint32_t value)
{
    PVSTreeNode node;
    node.word0 = uint32_t(PVSTreeNode::kLeafAxis) << 30;
    node.word1 = value;
    node.planeOffset = 0.0f;
    return node;
}

// The axis shares word0 with the first child, which keeps 30 bits: axis 2 and first child 3 give
// 0x80000003.
PVSTreeNode PVSSplit(int axis, float planeOffset, uint32_t firstChild, uint32_t secondChild)
{
    PVSTreeNode node;
    node.word0 = (firstChild & 0x3FFFFFFFu) | (uint32_t(axis) << 30);
    node.word1 = secondChild;
    node.planeOffset = planeOffset;
    return node;
}

std::vector<uint8_t> EncodePVSStream(const PVSTestSource& source)
{
    BitWriter out;
    out.Write(0x5A0E5EEDu, 32);
    out.Write(source.version, 16);
    const uint64_t groupCount = source.groupCountOverride >= 0 ? uint64_t(source.groupCountOverride) : source.groupToColumn.size();
    const uint64_t cellCount = source.cellCountOverride >= 0 ? uint64_t(source.cellCountOverride) : source.cellToRow.size();
    const uint64_t counts[4] = { (uint64_t)source.columns, (uint64_t)source.rows, groupCount, cellCount };
    int width = 0;
    for (uint64_t count : counts)
        width = std::max(width, BitsFor(count));
    // The width field has five bits, so 31 is the most it can state; a larger count loses its high
    // bits.
    width = std::min(width, 31);
    out.Write(width, 5);
    for (uint64_t count : counts)
        out.Write(count, width);
    out.Write(source.objectCountOverride >= 0 ? uint64_t(source.objectCountOverride) : source.objectIndices.size(), 32);
    out.Write(source.cellTreeCountOverride >= 0 ? uint64_t(source.cellTreeCountOverride) : source.cellTree.size(), 32);
    out.Write((uint32_t)source.reserved, 32);
    out.Write(source.queryTree.size(), 32);

    WriteTable(out, source.cellToRow);
    WriteTable(out, source.groupToColumn);
    int largestObject = 0;
    for (int index : source.objectIndices)
        largestObject = std::max(largestObject, index);
    const int objectWidth = BitsFor((uint64_t)largestObject);
    out.Write(objectWidth, 6);
    for (int index : source.objectIndices)
        out.Write((uint32_t)index, objectWidth);

    // An empty matrix with a size writes no blocks (a stream cut short there).
    if (source.columns > 0 && source.rows > 0 && !source.matrix.empty())
    {
        const int largest = std::max(source.columns, source.rows);
        // Smallest power of two, at least 2, that covers both sides: a 5 x 3 matrix gets a root of
        // 8.
        int side = 2;
        while (side < largest)
            side *= 2;
        std::vector<QuadtreeEncoder::Symbol> symbols;
        QuadtreeEncoder(source).Collect(0, 0, side, symbols);
        PrefixCode codes[3];
        for (int tree = 0; tree < 3; ++tree)
        {
            std::set<int> used;
            for (const QuadtreeEncoder::Symbol& symbol : symbols)
                if (symbol.treeIndex == tree)
                    used.insert(symbol.value);
            codes[tree].symbols.assign(used.begin(), used.end());
            // Leaving the trees out keeps the codes themselves, so the symbols below are still
            // written.
            const bool present = !used.empty() && !source.omitPrefixTrees;
            out.Write(present ? 1 : 0, 1);
            if (present)
                codes[tree].WriteTree(out, 0, codes[tree].symbols.size());
        }
        for (const QuadtreeEncoder::Symbol& symbol : symbols)
            codes[symbol.treeIndex].WriteSymbol(out, symbol.value);
    }

    for (float value : { source.boundsMin.x, source.boundsMin.y, source.boundsMin.z, source.boundsMax.x, source.boundsMax.y,
                         source.boundsMax.z })
        out.WriteFloat(value);
    WriteKdTree(out, source.cellTree, source.cellSplitWithLeafAxis);
    WriteKdTree(out, source.queryTree);
    return out.Bytes();
}

PVSTestSource MakeQuadrantPVSSource()
{
    // Cells: 0 (x <= 0, z <= 0), 1 (x > 0, z <= 0), 2 (x <= 0, z > 0), 3 (x > 0, z > 0),
    // each its own row. Groups 0-3 are the same quadrants, each its own
    // column; a cell sees its own quadrant and the one beside it along x.
    // Objects 0-3 are groups 0-3 (object i is group i), and object 4 has no
    // group (it is never visible from a cell).
    PVSTestSource source;
    source.columns = 4;
    source.rows = 4;
    source.cellToRow = { 0, 1, 2, 3 };
    source.groupToColumn = { 0, 1, 2, 3 };
    source.objectIndices = { 3, 2, 1, 0, 4 };
    source.matrix.assign(16, false);
    auto see = [&source](int cell, int group) { source.matrix[size_t(group) + size_t(cell) * 4] = true; };
    see(0, 0), see(0, 1), see(1, 1), see(1, 0), see(2, 2), see(2, 3), see(3, 3), see(3, 2);
    source.boundsMin = Vector3f(-10.0f, -10.0f, -10.0f);
    source.boundsMax = Vector3f(10.0f, 10.0f, 10.0f);
    // Split on x at 0 (node 0), then on z at 0 (nodes 1 and 2), leaves 3-6.
    source.cellTree = { PVSSplit(0, 0.0f, 1, 2), PVSSplit(2, 0.0f, 3, 4), PVSSplit(2, 0.0f, 5, 6),
                        PVSLeaf(0), PVSLeaf(2), PVSLeaf(1), PVSLeaf(3) };
    // Leaf values run 0, 2, 1, 3 because the first split is on x: node 1 holds cells 0 and 2, node
    // 2 holds cells 1 and 3.
    source.queryTree = source.cellTree;
    return source;
}

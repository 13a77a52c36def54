/*
 * Decodes a level's precomputed visibility from a packed bit stream and answers visibility queries
 * on it. Decoding reads the header, checks the counts against the stream and a memory limit, makes
 * one zeroed block for all arrays, then fills them in stream order: tables, object indices,
 * matrix, bounds and trees. Ranges are checked while reading, so queries can follow indices
 * without testing them again. A query finds the camera's cell in one tree, then walks the other
 * with an object's box until it reaches a group whose matrix bit is set for that cell.
 */
#include "Runtime/Camera/PVSData.h"

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Bits are taken from each byte from the least significant up; a value of
// n bits has its first bit as bit 0. Reading past the end sets the fault.
class BitReader
{
public:
    BitReader(const uint8_t* data, size_t size) : m_Data(data), m_BitCount(uint64_t(size) * 8) {}

    // Takes 0 to 32 bits. The byte 0xB4 (10110100) read as 3 bits and then 5 gives 4 and then 22.
    // A failure is sticky: later reads of one or more bits return 0, so callers may read several
    // values and test Failed once.
    uint32_t Read(int bits)
    {
        if (bits == 0)
            return 0;
        // Compared by subtraction, which cannot wrap because the position never passes the bit
        // count.
        if (m_Failed || uint64_t(bits) > m_BitCount - m_Position)
        {
            m_Failed = true;
            // Moving to the end makes BitsLeft return 0 after a failure, so later size checks fail
            // too.
            m_Position = m_BitCount;
            return 0;
        }
        uint32_t value = 0;
        for (int i = 0; i < bits; ++i, ++m_Position)
            value |= uint32_t((m_Data[m_Position >> 3] >> (m_Position & 7)) & 1u) << i;
        return value;
    }
    float ReadFloat()
    {
        const uint32_t bits = Read(32);
        float value;
        // Copying the bytes reinterprets the bits as a float without breaking the aliasing rules.
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    uint64_t BitsLeft() const { return m_BitCount - m_Position; }
    bool Failed() const { return m_Failed; }

private:
    const uint8_t* m_Data;
    uint64_t m_BitCount;
    uint64_t m_Position = 0;
    bool m_Failed = false;
};

// One of the quadtree's prefix-code trees: inner nodes consume one bit
// (1 the first subtree), leaves give an 8-bit symbol.
struct PrefixTree
{
    // Also keeps node indices well within the 16-bit child fields, and bounds the recursion in
    // Read.
    enum { kMaxNodes = 512 };
    struct Node
    {
        bool leaf;
        uint8_t symbol;
        uint16_t first, second;
    };
    std::vector<Node> nodes;

    // False when the tree needs more than kMaxNodes nodes or the bits run out.
    bool Read(BitReader& bits, int depth = 0)
    {
        if ((int)nodes.size() >= kMaxNodes || depth >= kMaxNodes)
            return false;
        // The node is addressed by index throughout, because the recursive calls grow the vector
        // and could invalidate a reference.
        const size_t index = nodes.size();
        nodes.push_back(Node());
        // Once the stream has run out this reads 0, so the node is taken for a leaf and the
        // failure is returned instead of recursing further.
        if (bits.Read(1) == 0)
        {
            nodes[index].leaf = true;
            nodes[index].symbol = uint8_t(bits.Read(8));
            return !bits.Failed();
        }
        nodes[index].leaf = false;
        // Nodes are stored in preorder, so the first subtree starts right after its parent and the
        // second after the whole first subtree. A root with two leaves becomes nodes 0, 1 and 2,
        // with first = 1 and second = 2.
        nodes[index].first = uint16_t(nodes.size());
        if (!Read(bits, depth + 1))
            return false;
        nodes[index].second = uint16_t(nodes.size());
        return Read(bits, depth + 1);
    }
    int Decode(BitReader& bits) const
    {
        // Needs a tree that Read has filled. If the root is itself a leaf, its symbol is returned
        // without consuming a bit.
        size_t node = 0;
        while (!nodes[node].leaf)
        {
            node = bits.Read(1) != 0 ? nodes[node].first : nodes[node].second;
            if (bits.Failed())
                return -1;
        }
        return nodes[node].symbol;
    }
};

class Decoder
{
public:
    Decoder(BitReader& bits, PVSRuntime& pvs) : m_Bits(bits), m_PVS(pvs) {}

    // The presence-coded table of one entry per index: -1 when absent, else
    // a value that must lie below limit.
    bool ReadTable(int* out, int count, int limit)
    {
        // The width applies to the whole table. A width of 0 is valid: each present entry then
        // reads as 0.
        const int width = (int)m_Bits.Read(5);
        for (int i = 0; i < count; ++i)
        {
            if (m_Bits.Read(1) == 0)
            {
                out[i] = -1;
                continue;
            }
            const uint32_t value = m_Bits.Read(width);
            // When limit is 0 any present entry is refused, so a table can only name rows or
            // columns that exist.
            if (m_Bits.Failed() || value >= uint32_t(limit))
                return false;
            out[i] = int(value);
        }
        return !m_Bits.Failed();
    }

    bool ReadMatrix()
    {
        // The presence flag of each tree is directly followed by that tree's nodes. A missing tree
        // is an error only if a block of its size turns up.
        for (int i = 0; i < 3; ++i)
        {
            m_HasTree[i] = m_Bits.Read(1) != 0;
            if (m_HasTree[i] && !m_Trees[i].Read(m_Bits))
                return false;
        }
        if (m_Bits.Failed())
            return false;
        const int largest = m_PVS.columns > m_PVS.rows ? m_PVS.columns : m_PVS.rows;
        // The matrix is decoded as a square whose side is a power of two, at least 2, that covers
        // both dimensions: 5 columns by 3 rows use a side of 8. The overhang is clipped later.
        int side = 2;
        while (side < largest)
            side *= 2;
        return ReadBlock(0, 0, side);
    }

    // Children must point forward, below the count; leaf values below leafLimit.
    bool ReadTree(PVSTreeNode* nodes, int count, int leafLimit)
    {
        // Nodes are checked one by one as they arrive, so when this returns true the walks can
        // trust child indices and leaf values.
        for (int i = 0; i < count; ++i)
        {
            PVSTreeNode& node = nodes[i];
            if (m_Bits.Read(1) != 0)
            {
                const uint32_t value = m_Bits.Read(32);
                if (value >= uint32_t(leafLimit))
                    return false;
                // The top two bits of word0 hold the axis, and the leaf value of that field marks
                // a leaf; word1 then carries the cell or group number.
                node.word0 = uint32_t(PVSTreeNode::kLeafAxis) << 30;
                node.word1 = value;
                node.planeOffset = 0.0f;
            }
            else
            {
                // Cut to 30 bits because the axis shares the word with the first child.
                const uint32_t first = m_Bits.Read(32) & 0x3FFFFFFFu;
                const uint32_t second = m_Bits.Read(32);
                const uint32_t axis = m_Bits.Read(2);
                node.planeOffset = m_Bits.ReadFloat();
                if (axis == PVSTreeNode::kLeafAxis || !IsForwardChild(first, i, count) || !IsForwardChild(second, i, count))
                    return false;
                node.word0 = first | (axis << 30);
                node.word1 = second;
            }
            if (m_Bits.Failed())
                return false;
        }
        return true;
    }

private:
    // Index 0 is the root, which can be nobody's child, so 0 stands for no child. Demanding a
    // larger index than the parent's rules out cycles.
    static bool IsForwardChild(uint32_t child, int parent, int count)
    {
        return child == 0 || (child > uint32_t(parent) && child < uint32_t(count));
    }

    // Bits run row by row: with 10 columns, x = 3 and y = 2 give bit 23, which is bit 7 of byte 2.
    // Positions in the square's overhang are ignored. Bits are only ever set, so the matrix must
    // start zeroed.
    void SetBit(int x, int y)
    {
        if (x < m_PVS.columns && y < m_PVS.rows)
        {
            const size_t bit = size_t(x) + size_t(y) * size_t(m_PVS.columns);
            m_PVS.matrix[bit >> 3] |= uint8_t(1u << (bit & 7));
        }
    }

    void FillBlock(int x, int y, int size)
    {
        // Clipping the ends first avoids looping over the part of the block that lies outside the
        // matrix.
        const int xEnd = x + size < m_PVS.columns ? x + size : m_PVS.columns;
        const int yEnd = y + size < m_PVS.rows ? y + size : m_PVS.rows;
        for (int row = y; row < yEnd; ++row)
            for (int column = x; column < xEnd; ++column)
                SetBit(column, row);
    }

    // Reads one square block depth first. A subdivided quadrant's data follows immediately, before
    // the later quadrants of its parent, so the quadrant order is part of the format.
    bool ReadBlock(int x, int y, int size)
    {
        // A block wholly outside the matrix has no symbol in the stream; reading one here would
        // shift everything after it.
        if (x >= m_PVS.columns || y >= m_PVS.rows)
            return true;
        // Sizes 2 and 4 have their own trees, and all larger blocks share the third.
        const int treeIndex = size == 2 ? 0 : size == 4 ? 1 : 2;
        if (!m_HasTree[treeIndex])
            return false;
        const int symbol = m_Trees[treeIndex].Decode(m_Bits);
        if (symbol < 0)
            return false;
        if (size == 2)
        {
            // At the smallest size the low four bits of the symbol are the four cells themselves.
            if (symbol & 1) SetBit(x, y);
            if (symbol & 2) SetBit(x + 1, y);
            if (symbol & 4) SetBit(x, y + 1);
            if (symbol & 8) SetBit(x + 1, y + 1);
            return true;
        }
        // Four base-3 digits: more would name a fifth quadrant.
        if (symbol >= 81)
            return false;
        const int h = size / 2;
        const int quadrantX[4] = { x + h, x, x + h, x };
        const int quadrantY[4] = { y + h, y + h, y, y };
        // The lowest digit belongs to the first quadrant: 0 leaves it clear, 1 fills it, 2
        // subdivides it. Symbol 5 is 2 + 1 * 3, so the quadrant at (x + h, y + h) is read
        // recursively, the one at (x, y + h) is filled, and the other two stay clear.
        int digits = symbol;
        for (int q = 0; q < 4; ++q, digits /= 3)
        {
            const int digit = digits % 3;
            if (digit == 1)
                FillBlock(quadrantX[q], quadrantY[q], h);
            else if (digit == 2 && !ReadBlock(quadrantX[q], quadrantY[q], h))
                return false;
        }
        return true;
    }

    BitReader& m_Bits;
    PVSRuntime& m_PVS;
    PrefixTree m_Trees[3];
    bool m_HasTree[3] = { false, false, false };
};

// Each table entry costs at least one bit and each tree node at least 33,
// so counts beyond the bits left cannot be real.
bool CountsFitTheStream(uint64_t bitsLeft, uint64_t cellCount, uint64_t groupCount, uint64_t cellTreeNodes,
                        uint64_t queryTreeNodes)
{
    // The smallest node is a leaf: 1 flag bit and a 32-bit value. The caller first limits each
    // count to 31 bits, so this 64-bit sum cannot wrap.
    return cellCount + groupCount + (cellTreeNodes + queryTreeNodes) * 33 <= bitsLeft;
}

void ReportFault(const char* what)
{
    ErrorString(std::string("The level's precomputed visibility data is damaged (") + what +
                "); the level is drawn without it");
}
} // namespace

// Returns null on any failure, and the partly filled block is freed with its owner. Missing data
// or another version gives null without a message, while damaged contents are reported. The object
// array's size is needed to check the stored object indices.
std::unique_ptr<PVSRuntime> PVSRuntime::Decode(const uint8_t* data, size_t size, size_t objectArraySize)
{
    if (data == nullptr || size == 0)
        return nullptr;
    BitReader bits(data, size);
    // The magic word, then the version.
    bits.Read(32);
    const uint32_t version = bits.Read(16);
    if (bits.Failed() || version != kPVSDataVersion)
        return nullptr;
    // The header: four counts in a width of their own, four more in 32 bits.
    const int width = (int)bits.Read(5);
    uint32_t header[8];
    for (int i = 0; i < 4; ++i)
        header[i] = bits.Read(width);
    for (int i = 4; i < 8; ++i)
        header[i] = bits.Read(32);
    if (bits.Failed())
    {
        ReportFault("the header is cut short");
        return nullptr;
    }
    // Widened to 64 bits so the products and sums below cannot wrap before they are checked.
    const uint64_t columns = header[0], rows = header[1], groupCount = header[2], cellCount = header[3];
    const uint64_t objectCount = header[4], cellTreeNodes = header[5], queryTreeNodes = header[7];
    // Each count must fit the int it is later stored in. This test comes first, as the stream
    // check relies on it.
    if (columns > 0x7FFFFFFF || rows > 0x7FFFFFFF || groupCount > 0x7FFFFFFF || cellCount > 0x7FFFFFFF ||
        objectCount > 0x7FFFFFFF || cellTreeNodes > 0x7FFFFFFF || header[6] > 0x7FFFFFFF || queryTreeNodes > 0x7FFFFFFF ||
        !CountsFitTheStream(bits.BitsLeft(), cellCount, groupCount, cellTreeNodes, queryTreeNodes))
    {
        ReportFault("its counts exceed the data");
        return nullptr;
    }
    // Rounded up to whole bytes: 10 columns by 3 rows are 30 bits and take 4 bytes.
    const uint64_t matrixBytes = (columns * rows + 7) / 8;
    const uint64_t decoded = 4 * (cellCount + groupCount + objectCount) + sizeof(PVSTreeNode) * (cellTreeNodes + queryTreeNodes) +
                             matrixBytes;
    // Needed besides the stream check, because a small stream can still claim a huge matrix or
    // object count.
    if (decoded > kMaxPVSDecodedBytes)
    {
        ReportFault("it asks for too much memory");
        return nullptr;
    }

    std::unique_ptr<PVSRuntime> pvs(new PVSRuntime());
    pvs->m_Size = size_t(decoded);
    // The trailing parentheses zero the block, which the matrix decoding depends on. At least one
    // byte is allocated even when all counts are 0.
    pvs->m_Block.reset(new uint8_t[pvs->m_Size > 0 ? pvs->m_Size : 1]());
    uint8_t* cursor = pvs->m_Block.get();
    // Hands out consecutive pieces of the block. The pieces taken below must add up to the size
    // computed in decoded, so a new array has to be added in both places.
    auto take = [&cursor](uint64_t bytes) {
        uint8_t* at = cursor;
        cursor += bytes;
        return at;
    };
    // The 4-byte arrays first, then the 12-byte nodes, then the bytes: every
    // array stays aligned to 4.
    pvs->cellToRow = reinterpret_cast<int*>(take(4 * cellCount));
    pvs->groupToColumn = reinterpret_cast<int*>(take(4 * groupCount));
    pvs->objectIndices = reinterpret_cast<int*>(take(4 * objectCount));
    pvs->cellTree = reinterpret_cast<PVSTreeNode*>(take(sizeof(PVSTreeNode) * cellTreeNodes));
    pvs->queryTree = reinterpret_cast<PVSTreeNode*>(take(sizeof(PVSTreeNode) * queryTreeNodes));
    pvs->matrix = take(matrixBytes);
    // Set before decoding starts, because the decoder reads the matrix dimensions from this
    // object.
    pvs->columns = int(columns);
    pvs->rows = int(rows);
    pvs->groupCount = int(groupCount);
    pvs->cellCount = int(cellCount);
    pvs->objectCount = int(objectCount);
    pvs->cellTreeNodeCount = int(cellTreeNodes);
    pvs->reserved = int(header[6]);
    pvs->queryTreeNodeCount = int(queryTreeNodes);

    Decoder decoder(bits, *pvs);
    // Each cell's row and each group's column.
    if (!decoder.ReadTable(pvs->cellToRow, pvs->cellCount, pvs->rows) ||
        !decoder.ReadTable(pvs->groupToColumn, pvs->groupCount, pvs->columns))
    {
        ReportFault("a cell or group table is cut short or out of range");
        return nullptr;
    }
    // The object indices, in a width of their own.
    const int indexWidth = (int)bits.Read(6);
    // A read can build at most 32 bits, while the 6-bit width field could say up to 63. The total
    // is tested before the loop, so a huge object count with too little data fails at once.
    if (indexWidth > 32 || uint64_t(indexWidth) * objectCount > bits.BitsLeft())
    {
        ReportFault("the object indices exceed the data");
        return nullptr;
    }
    for (int i = 0; i < pvs->objectCount; ++i)
    {
        const uint32_t index = bits.Read(indexWidth);
        if (index >= objectArraySize)
        {
            ReportFault("an object index is out of range");
            return nullptr;
        }
        pvs->objectIndices[i] = int(index);
    }
    // The visibility matrix.
    if (columns * rows > 0 && !decoder.ReadMatrix())
    {
        ReportFault("the visibility matrix is damaged");
        return nullptr;
    }
    // The bounds of the cells.
    pvs->boundsMin.x = bits.ReadFloat();
    pvs->boundsMin.y = bits.ReadFloat();
    pvs->boundsMin.z = bits.ReadFloat();
    pvs->boundsMax.x = bits.ReadFloat();
    pvs->boundsMax.y = bits.ReadFloat();
    pvs->boundsMax.z = bits.ReadFloat();
    // The cell tree, then the query tree.
    if (bits.Failed() || !decoder.ReadTree(pvs->cellTree, pvs->cellTreeNodeCount, pvs->cellCount) ||
        !decoder.ReadTree(pvs->queryTree, pvs->queryTreeNodeCount, pvs->groupCount))
    {
        ReportFault("a kd-tree is damaged");
        return nullptr;
    }
    return pvs;
}

// Uses the same bit order as the decoder's SetBit and does no range check; column and row must be
// valid.
bool PVSRuntime::MatrixBit(int column, int row) const
{
    const size_t bit = size_t(column) + size_t(row) * size_t(columns);
    return (matrix[bit >> 3] >> (bit & 7)) & 1;
}

// A group or cell whose table entry is -1 has no column or row in the matrix and counts as not
// visible, as do numbers out of range.
bool PVSRuntime::IsGroupVisible(int group, int cell) const
{
    if (group < 0 || group >= groupCount || cell < 0 || cell >= cellCount)
        return false;
    const int column = groupToColumn[group];
    const int row = cellToRow[cell];
    return column != -1 && row != -1 && MatrixBit(column, row);
}

// Gives -1 when there is no tree, the position lies outside the cells' bounds, or the walk meets
// an absent child. IsBoxVisible treats that -1 as visible.
int PVSRuntime::FindCell(const Vector3f& position) const
{
    if (cellTreeNodeCount == 0)
        return -1;
    for (int axis = 0; axis < 3; ++axis)
        if (position[axis] < boundsMin[axis] || position[axis] > boundsMax[axis])
            return -1;
    uint32_t node = 0;
    // Children point forward, so the walk ends.
    while (!cellTree[node].IsLeaf())
    {
        const PVSTreeNode& split = cellTree[node];
        // The offset is the negated plane position. For a plane at 5 it is -5: position 3 gives -2
        // and goes to the first child, 7 gives 2 and goes to the second, and 5 itself goes to the
        // first.
        node = position[split.GetAxis()] + split.planeOffset <= 0.0f ? split.GetFirstChild() : split.GetSecondChild();
        if (node == 0)
            return -1;
    }
    return int(cellTree[node].GetLeafValue());
}

// Answers true whenever the data cannot decide: an unknown cell, a missing tree, or a box reaching
// past the cells' bounds. An object is thus hidden only on a definite answer.
bool PVSRuntime::IsBoxVisible(int cell, const Vector3f& boxMin, const Vector3f& boxMax) const
{
    if (cell < 0 || cell >= cellCount || cellTreeNodeCount == 0 || queryTreeNodeCount == 0)
        return true;
    for (int axis = 0; axis < 3; ++axis)
        if (boxMin[axis] < boundsMin[axis] || boxMax[axis] > boundsMax[axis])
            return true;
    const Vector3f centre = (boxMin + boxMax) * 0.5f;
    const Vector3f half = boxMax - centre;
    return IsBoxVisibleInTree(0, cell, centre, half);
}

// The query tree must not be empty and root must be a valid index; IsBoxVisible ensures both.
bool PVSRuntime::IsBoxVisibleInTree(uint32_t root, int cell, const Vector3f& centre, const Vector3f& half) const
{
    // The tree's answer is whether any leaf the box reaches is visible; an
    // explicit stack keeps deep trees off the call stack.
    std::vector<uint32_t> pending(1, root);
    while (!pending.empty())
    {
        // The reference points into the tree and not the stack, so the pushes below cannot
        // invalidate it.
        const PVSTreeNode& node = queryTree[pending.back()];
        pending.pop_back();
        if (node.IsLeaf())
        {
            if (IsGroupVisible(int(node.GetLeafValue()), cell))
                return true;
            continue;
        }
        // The signed distance from the plane to the box's centre, compared with the half extent. A
        // box from 2 to 6 has centre 4 and half 2: a plane at 5 gives -1 and both children are
        // visited, a plane at 8 gives -4 and only the first is.
        const float s = centre[node.GetAxis()] + node.planeOffset;
        if (s > -half[node.GetAxis()] && node.GetSecondChild() != 0)
            pending.push_back(node.GetSecondChild());
        if (s < half[node.GetAxis()] && node.GetFirstChild() != 0)
            pending.push_back(node.GetFirstChild());
    }
    // Reached once every leaf the box touches has been found not visible from the cell; absent
    // children add nothing.
    return false;
}

#pragma once
// A level's precomputed visibility: which object groups can be seen from
// the cell a point lies in. The packed form is a bit stream read from the
// level's data; the decoded form is one block sized from the stream's
// header. The stream is outside input: every count is bounded by the bits
// that are left, every index is checked, tree children must point forward,
// and any fault makes the whole level's visibility absent.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Runtime/Math/Vector3.h"

// A kd-tree node: word 0 the first child's index (bits 0-29) and the split
// axis (bits 30-31, 3 for a leaf); word 1 the second child's index or the
// leaf value; word 2 the plane offset. Child 0 means "no child".
struct PVSTreeNode
{
    uint32_t word0;
    uint32_t word1;
    float planeOffset;

    enum { kLeafAxis = 3 };
    int GetAxis() const { return int(word0 >> 30); }
    bool IsLeaf() const { return GetAxis() == kLeafAxis; }
    uint32_t GetFirstChild() const { return word0 & 0x3FFFFFFFu; }
    uint32_t GetSecondChild() const { return word1; }
    uint32_t GetLeafValue() const { return word1; }
};

enum
{
    kPVSDataVersion = 5,
    // The decoded block may not exceed this: header counts cannot ask for more.
    kMaxPVSDecodedBytes = 64 * 1024 * 1024,
};

class PVSRuntime
{
public:
    // Null when the stream is not version 5 (quietly: the level has no
    // visibility) or is faulty (the fault is logged). objectArraySize bounds
    // the object indices.
    static std::unique_ptr<PVSRuntime> Decode(const uint8_t* data, size_t size, size_t objectArraySize);

    // -1 without a cell tree or outside the bounds.
    int FindCell(const Vector3f& position) const;
    // Whether the group of that column is visible from the cell of that row.
    bool IsGroupVisible(int group, int cell) const;
    // Visible unless the query tree proves that every group the box touches
    // is hidden from the cell.
    bool IsBoxVisible(int cell, const Vector3f& boxMin, const Vector3f& boxMax) const;
    // Calls visit(index into the objects array) for each object visible
    // from the cell (every object when the cell is outside the table).
    template<class Visit> void ForEachVisibleObject(int cell, Visit visit) const
    {
        const bool all = cell < 0 || cell >= cellCount;
        for (int i = 0; i < objectCount; ++i)
            if (all || IsGroupVisible(i, cell))
                visit(objectIndices[i]);
    }

    // The decoded arrays, all in one block.
    int* cellToRow;
    int* groupToColumn;
    PVSTreeNode* cellTree;
    PVSTreeNode* queryTree;
    int* objectIndices;
    uint8_t* matrix;
    Vector3f boundsMin;
    Vector3f boundsMax;
    int columns, rows, groupCount, cellCount, objectCount, cellTreeNodeCount, reserved, queryTreeNodeCount;

    size_t GetDecodedSize() const { return m_Size; }

private:
    PVSRuntime() = default;
    bool MatrixBit(int column, int row) const;
    bool IsBoxVisibleInTree(uint32_t node, int cell, const Vector3f& centre, const Vector3f& half) const;

    std::unique_ptr<uint8_t[]> m_Block;
    size_t m_Size = 0;
};

#pragma once
// Writes precomputed-visibility streams for the decoder's tests and the
// fuzzer's seeds: the presence-coded tables, the visibility matrix as a
// quadtree with its three prefix-code trees, and both kd-trees. The
// fields can be set to anything, so faulty streams are written too.
#include <cstdint>
#include <vector>

#include "Runtime/Camera/PVSData.h"

struct PVSTestSource
{
    uint32_t version = kPVSDataVersion;
    int columns = 0;
    int rows = 0;
    std::vector<int> cellToRow;      // -1: absent
    std::vector<int> groupToColumn;  // -1: absent
    std::vector<int> objectIndices;
    std::vector<bool> matrix;        // column + row * columns
    Vector3f boundsMin = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f boundsMax = Vector3f(0.0f, 0.0f, 0.0f);
    std::vector<PVSTreeNode> cellTree;
    std::vector<PVSTreeNode> queryTree;
    int reserved = 0;
    // Header counts written instead of the real ones, when not -1.
    int64_t groupCountOverride = -1;
    int64_t cellCountOverride = -1;
    int64_t objectCountOverride = -1;
    int64_t cellTreeCountOverride = -1;
    // This cell-tree node is written as a split whose axis is the leaf's (3).
    int cellSplitWithLeafAxis = -1;
    // Leaves every prefix-code tree out.
    bool omitPrefixTrees = false;
};

std::vector<uint8_t> EncodePVSStream(const PVSTestSource& source);

// Kd-tree nodes as the stream and the decoded form hold them.
PVSTreeNode PVSLeaf(uint32_t value);
PVSTreeNode PVSSplit(int axis, float planeOffset, uint32_t firstChild, uint32_t secondChild);

// A source with a 2 x 2-cell world split at x = 0 and z = 0, four groups,
// five objects and a visibility pattern the tests know (see the .cpp).
PVSTestSource MakeQuadrantPVSSource();

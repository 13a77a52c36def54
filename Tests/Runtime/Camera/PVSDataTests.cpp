/*
 * Exercises the decoding of precomputed visibility streams and the queries on the result. Each
 * test builds a source description, encodes it with the support encoder, optionally damages or
 * cuts it, and passes the bytes to PVSRuntime::Decode. A good stream must come back equal to its
 * source, and one that is refused gives a null pointer. The query tests then use a small scene of
 * four cells, where a cell found for a point selects which boxes and objects are visible. The
 * queries lean towards drawing: a cell outside the table hides nothing.
 */
#include "Runtime/Camera/PVSData.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Tests/Support/LogCapture.h"
#include "Tests/Support/PVSTestEncoder.h"

namespace
{
// The default of 16 leaves room for the object indices used here: the random source goes up to 10
// and the quadrant source up to 4. Callers pass a temporary vector, so the result is used after
// the bytes are gone.
std::unique_ptr<PVSRuntime> Decode(const std::vector<uint8_t>& bytes, size_t objectArraySize = 16)
{
    return PVSRuntime::Decode(bytes.data(), bytes.size(), objectArraySize);
}

bool DecodedBit(const PVSRuntime& pvs, int column, int row)
{
    // Rows follow one another without padding and bits count from the lowest of each byte. With 37
    // columns, column 2 of row 1 is bit 39, which is bit 7 of byte 4.
    const size_t bit = size_t(column) + size_t(row) * size_t(pvs.columns);
    return (pvs.matrix[bit >> 3] >> (bit & 7)) & 1;
}

void ExpectSameAsSource(const PVSTestSource& source, const PVSRuntime& pvs)
{
    // The counts are asserted before anything is read through them, because the vectors below are
    // built from raw pointers plus these counts. A failed ASSERT leaves only this helper; the
    // calling test goes on.
    ASSERT_EQ(source.columns, pvs.columns);
    ASSERT_EQ(source.rows, pvs.rows);
    ASSERT_EQ((int)source.cellToRow.size(), pvs.cellCount);
    ASSERT_EQ((int)source.groupToColumn.size(), pvs.groupCount);
    ASSERT_EQ((int)source.objectIndices.size(), pvs.objectCount);
    EXPECT_EQ(source.reserved, pvs.reserved);
    EXPECT_EQ(source.cellToRow, std::vector<int>(pvs.cellToRow, pvs.cellToRow + pvs.cellCount));
    EXPECT_EQ(source.groupToColumn, std::vector<int>(pvs.groupToColumn, pvs.groupToColumn + pvs.groupCount));
    EXPECT_EQ(source.objectIndices, std::vector<int>(pvs.objectIndices, pvs.objectIndices + pvs.objectCount));
    for (int row = 0; row < pvs.rows; ++row)
        for (int column = 0; column < pvs.columns; ++column)
            ASSERT_EQ(source.matrix[size_t(column) + size_t(row) * size_t(source.columns)], DecodedBit(pvs, column, row))
                << column << ", " << row;
    EXPECT_EQ(source.boundsMin, pvs.boundsMin);
    EXPECT_EQ(source.boundsMax, pvs.boundsMax);
    // Guards the loop below, which indexes the source's nodes by the decoded count.
    ASSERT_EQ((int)source.cellTree.size(), pvs.cellTreeNodeCount);
    for (int i = 0; i < pvs.cellTreeNodeCount; ++i)
    {
        EXPECT_EQ(source.cellTree[i].word0, pvs.cellTree[i].word0);
        EXPECT_EQ(source.cellTree[i].word1, pvs.cellTree[i].word1);
        EXPECT_EQ(source.cellTree[i].planeOffset, pvs.cellTree[i].planeOffset);
    }
    // Only the node count of the query tree is compared, not its contents.
    ASSERT_EQ((int)source.queryTree.size(), pvs.queryTreeNodeCount);
}

// A matrix of the given size: random bits, with solid and empty blocks so
// that every quadtree digit occurs.
PVSTestSource RandomSource(int columns, int rows, unsigned seed)
{
    // A fixed seed gives the same matrix on every run, so a failing size can be repeated.
    std::mt19937 random(seed);
    PVSTestSource source;
    source.columns = columns;
    source.rows = rows;
    source.matrix.resize(size_t(columns) * size_t(rows));
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
        {
            // Blocks of 8 x 8 cycle through clear, set and random along both axes: column 0 of row
            // 0 is clear, column 8 set, column 16 random. A matrix that fits in the first block is
            // therefore all clear.
            const int region = (column / 8 + row / 8) % 3;
            source.matrix[size_t(column) + size_t(row) * columns] = region == 0 ? false : region == 1 ? true : (random() & 1) != 0;
        }
    // There are three more cells than rows, so rows get shared, and every fifth cell has none.
    // With 3 rows the cells map to 0, 1, 2, 0, -1, 2.
    for (int cell = 0; cell < rows + 3; ++cell)
        source.cellToRow.push_back(cell % 5 == 4 ? -1 : cell % rows);
    for (int group = 0; group < columns + 1; ++group)
        source.groupToColumn.push_back(group % 7 == 6 ? -1 : group % columns);
    // Gives 0, 5, 10, 4, 9, 3, 8, 2, 7: distinct and out of order, so a decoder that sorted them
    // would be noticed.
    for (int object = 0; object < 9; ++object)
        source.objectIndices.push_back((object * 5) % 11);
    source.boundsMin = Vector3f(-1.0f, -2.0f, -3.0f);
    source.boundsMax = Vector3f(4.0f, 5.0f, 6.0f);
    source.reserved = 77;
    // One split with two leaves. The leaves name cells 0 and 1, which exist at every size because
    // there are at least rows + 3 = 4 cells.
    source.cellTree = { PVSSplit(1, -0.5f, 1, 2), PVSLeaf(0), PVSLeaf(1) };
    return source;
}

TEST(PVSData, StreamsTheEncoderWritesDecodeBackExactly)
{
    struct Case
    {
        int columns, rows;
    };
    // Squares, non-powers of two, one row, the smallest square and sizes
    // that need the large-block tree.
    const Case cases[] = { { 4, 4 }, { 5, 3 }, { 1, 1 }, { 2, 2 }, { 37, 20 }, { 64, 64 }, { 3, 70 }, { 100, 1 } };
    for (const Case& c : cases)
    {
        const PVSTestSource source = RandomSource(c.columns, c.rows, unsigned(c.columns * 1000 + c.rows));
        LogCapture capture;
        std::unique_ptr<PVSRuntime> pvs = Decode(EncodePVSStream(source));
        ASSERT_NE(nullptr, pvs) << c.columns << " x " << c.rows;
        // A good stream must decode silently, not merely succeed.
        EXPECT_TRUE(capture.Entries().empty());
        ExpectSameAsSource(source, *pvs);
    }
}

TEST(PVSData, TheDecodedBlockIsSizedFromTheHeader)
{
    const PVSTestSource source = RandomSource(37, 20, 5);
    std::unique_ptr<PVSRuntime> pvs = Decode(EncodePVSStream(source));
    ASSERT_NE(nullptr, pvs);
    const size_t entries = source.cellToRow.size() + source.groupToColumn.size() + source.objectIndices.size();
    // For 37 x 20 there are 23 cells, 38 groups and 9 objects, so 70 ints take 280 bytes. The
    // three cell-tree nodes take 36, and the 740 matrix bits round up to 93 bytes.
    EXPECT_EQ(4 * entries + 12 * (source.cellTree.size() + source.queryTree.size()) + (37 * 20 + 7) / 8, pvs->GetDecodedSize());
}

TEST(PVSData, AnotherVersionMeansNoVisibilityWithoutAnError)
{
    PVSTestSource source = MakeQuadrantPVSSource();
    // Unlike damage, an unknown version is an expected condition: null comes back and the log
    // stays empty.
    source.version = 4;
    LogCapture capture;
    EXPECT_EQ(nullptr, Decode(EncodePVSStream(source)));
    EXPECT_TRUE(capture.Entries().empty());
    EXPECT_EQ(nullptr, PVSRuntime::Decode(nullptr, 0, 4));
}

TEST(PVSData, EveryFaultIsLoggedAndLeavesNoVisibility)
{
    struct Case
    {
        const char* what;
        std::function<void(PVSTestSource&)> damage;
        size_t objectArraySize;
    };
    // Each entry breaks one rule. The object index case damages nothing: the source refers to slot
    // 4, which fits an array of 16 but not one of 4.
    const Case cases[] = {
        { "a cell's row beyond the rows", [](PVSTestSource& s) { s.cellToRow[1] = 4; }, 16 },
        { "a group's column beyond the columns", [](PVSTestSource& s) { s.groupToColumn[2] = 9; }, 16 },
        { "an object index beyond the objects array", [](PVSTestSource&) {}, 4 },
        { "more cells than the stream has bits", [](PVSTestSource& s) { s.cellCountOverride = 0x7FFFFFFF; }, 16 },
        { "more groups than the stream has bits", [](PVSTestSource& s) { s.groupCountOverride = 100000; }, 16 },
        { "more objects than the stream has bits", [](PVSTestSource& s) { s.objectCountOverride = 0x40000000; }, 16 },
        { "more tree nodes than the stream has bits", [](PVSTestSource& s) { s.cellTreeCountOverride = 5000; }, 16 },
        { "a matrix too large to allocate",
          [](PVSTestSource& s) {
              // 2^20 columns by 2^12 rows are 2^32 bits, or 512 MiB, a product that would wrap to
              // 0 in 32 bits. The source matrix is emptied rather than grown to that many entries.
              s.columns = 1 << 20;
              s.rows = 1 << 12;
              s.matrix.clear();
              s.omitPrefixTrees = true;
          },
          16 },
        { "a child pointing back to an earlier node", [](PVSTestSource& s) { s.cellTree[2] = PVSSplit(2, 0.0f, 1, 6); }, 16 },
        { "a child pointing at itself", [](PVSTestSource& s) { s.cellTree[1] = PVSSplit(2, 0.0f, 1, 4); }, 16 },
        { "a child beyond the nodes", [](PVSTestSource& s) { s.queryTree[0] = PVSSplit(0, 0.0f, 1, 7); }, 16 },
        { "a cell-tree leaf beyond the cells", [](PVSTestSource& s) { s.cellTree[6] = PVSLeaf(4); }, 16 },
        { "a query-tree leaf beyond the groups", [](PVSTestSource& s) { s.queryTree[3] = PVSLeaf(9); }, 16 },
        { "a split with the leaf axis", [](PVSTestSource& s) { s.cellSplitWithLeafAxis = 0; }, 16 },
        { "a matrix without its prefix-code trees", [](PVSTestSource& s) { s.omitPrefixTrees = true; }, 16 },
    };
    for (const Case& c : cases)
    {
        // A fresh source for each case keeps one case's damage out of the next.
        PVSTestSource source = MakeQuadrantPVSSource();
        c.damage(source);
        LogCapture capture;
        EXPECT_EQ(nullptr, Decode(EncodePVSStream(source), c.objectArraySize)) << c.what;
        // Exactly one entry is required, so neither silence nor a string of follow-up messages
        // passes. It is an ASSERT because the next line reads entry 0.
        ASSERT_EQ(1u, capture.Entries().size()) << c.what;
        EXPECT_NE(std::string::npos, capture.Entries()[0].message.find("precomputed visibility data is damaged")) << c.what;
    }
}

TEST(PVSData, EveryCutShortStreamIsRefused)
{
    const std::vector<uint8_t> whole = EncodePVSStream(RandomSource(37, 20, 9));
    // Shows that the uncut stream decodes, so the refusals below come from the cut alone.
    ASSERT_NE(nullptr, Decode(whole));
    // Runs up to one byte short of the whole, so losing just the last byte must also be refused.
    for (size_t size = 1; size < whole.size(); ++size)
    {
        LogCapture capture;
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + size);
        EXPECT_EQ(nullptr, Decode(cut)) << size;
    }
}

TEST(PVSData, FindingTheCellOfAPoint)
{
    std::unique_ptr<PVSRuntime> pvs = Decode(EncodePVSStream(MakeQuadrantPVSSource()));
    ASSERT_NE(nullptr, pvs);
    struct Case
    {
        Vector3f point;
        int cell;
    };
    // The sign of x chooses between neighbouring cells and the sign of z adds 2: (-1, 0, 1) is in
    // cell 2 and (1, 0, 1) in cell 3. Height matters only for the bounds.
    const Case cases[] = {
        { Vector3f(-1, 0, -1), 0 }, { Vector3f(1, 0, -1), 1 }, { Vector3f(-1, 0, 1), 2 }, { Vector3f(1, 0, 1), 3 },
        // On a plane counts as its first side.
        { Vector3f(0, 0, 0), 0 }, { Vector3f(0.001f, 0, 0), 1 },
        // The bounds are inclusive; outside on any axis there is no cell.
        { Vector3f(10, 10, 10), 3 }, { Vector3f(-10.5f, 0, 0), -1 }, { Vector3f(0, 11, 0), -1 }, { Vector3f(0, 0, -20), -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.cell, pvs->FindCell(c.point)) << c.point.x << " " << c.point.y << " " << c.point.z;

    // Without a cell tree there are no cells.
    PVSTestSource noTree = MakeQuadrantPVSSource();
    // The point asked for below lies in cell 3 when the tree is present, so -1 can only come from
    // the missing tree.
    noTree.cellTree.clear();
    std::unique_ptr<PVSRuntime> bare = Decode(EncodePVSStream(noTree));
    ASSERT_NE(nullptr, bare);
    EXPECT_EQ(-1, bare->FindCell(Vector3f(1, 0, 1)));
}

TEST(PVSData, TestingABoxFromACell)
{
    std::unique_ptr<PVSRuntime> pvs = Decode(EncodePVSStream(MakeQuadrantPVSSource()));
    ASSERT_NE(nullptr, pvs);
    struct Case
    {
        const char* what;
        int cell;
        Vector3f min, max;
        bool visible;
    };
    // A box is visible if any quadrant it touches is visible from the cell. Cell 0 sees quadrants
    // 0 and 1, so a box over 2 and 3 is hidden while one over all four is not. A box reaching x =
    // 11 leaves the bounds at 10 and counts as visible, although its inside part lies in the
    // hidden quadrant.
    const Case cases[] = {
        { "own quadrant", 0, Vector3f(-5, 0, -5), Vector3f(-4, 1, -4), true },
        { "the quadrant beside it", 0, Vector3f(4, 0, -5), Vector3f(5, 1, -4), true },
        { "the far quadrant", 0, Vector3f(4, 0, 4), Vector3f(5, 1, 5), false },
        { "across the far half", 0, Vector3f(-5, 0, 4), Vector3f(5, 1, 5), false },
        { "across both halves", 0, Vector3f(-5, 0, -5), Vector3f(5, 1, 5), true },
        { "far quadrant from its neighbour", 2, Vector3f(4, 0, 4), Vector3f(5, 1, 5), true },
        { "leaving the bounds", 0, Vector3f(4, 0, 4), Vector3f(11, 1, 5), true },
        { "no cell", -1, Vector3f(4, 0, 4), Vector3f(5, 1, 5), true },
        { "a cell beyond the table", 9, Vector3f(4, 0, 4), Vector3f(5, 1, 5), true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.visible, pvs->IsBoxVisible(c.cell, c.min, c.max)) << c.what;
}

TEST(PVSData, TheObjectsVisibleFromACell)
{
    std::unique_ptr<PVSRuntime> pvs = Decode(EncodePVSStream(MakeQuadrantPVSSource()));
    ASSERT_NE(nullptr, pvs);
    // Collects the indices in callback order, so the comparisons below check order as well as
    // membership.
    auto visible = [&pvs](int cell) {
        std::vector<int> indices;
        pvs->ForEachVisibleObject(cell, [&indices](int index) { indices.push_back(index); });
        return indices;
    };
    // Objects 0 and 1 (groups 0 and 1) sit at array slots 3 and 2.
    EXPECT_EQ((std::vector<int>{ 3, 2 }), visible(0));
    // Cell 3 sees groups 2 and 3, whose objects sit at slots 1 and 0. The group-less object at
    // slot 4 is not reported for a valid cell.
    EXPECT_EQ((std::vector<int>{ 1, 0 }), visible(3));
    // Outside the table every object, in order, the group-less one too.
    EXPECT_EQ((std::vector<int>{ 3, 2, 1, 0, 4 }), visible(-1));
    // Cell 4 is the first index past the four cells and must behave just like -1.
    EXPECT_EQ((std::vector<int>{ 3, 2, 1, 0, 4 }), visible(4));
}
} // namespace

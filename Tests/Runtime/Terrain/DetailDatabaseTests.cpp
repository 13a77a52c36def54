// The detail database's patch grid: resolutions, the counts of one layer
// written and read over rectangles, the layers a rectangle touches, and
// the messages with their lines.
#include <gtest/gtest.h>

#include <climits>

#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Runtime/Terrain/TerrainChangeProbe.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Every test starts from three empty prototypes, so layers 0 to 2 are valid, and a grid of 32 x 32
// cells without counts. Tests that need another resolution set it themselves.
class DetailDatabaseTest : public TerrainUsersTest
{
protected:
    void SetUp() override
    {
        TerrainUsersTest::SetUp();
        data = TerrainData::CreateAtRunTime();
        details().SetDetailPrototypes(std::vector<DetailPrototype>(3));
        // 4 x 4 patches of 8 x 8 cells.
        details().SetDetailResolution(32, 8);
    }
    void TearDown() override
    {
        // The terrain goes before the base fixture is torn down, the reverse of the order in
        // SetUp.
        DestroySingleObject(data);
        TerrainUsersTest::TearDown();
    }
    DetailDatabase& details() { return data->GetDetailDatabase(); }
    // The layer over the whole grid, row-major.
    std::vector<int> Whole(int layer)
    {
        std::vector<int> out(32 * 32, 0);
        // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
        // returning void.
        EXPECT_TRUE(details().GetLayer(0, 0, 32, 32, layer, out.data()));
        return out;
    }
    TerrainData* data = nullptr;
};

// Asks twice, as a caller would: with null for the count alone, then with a buffer of that size.
// The -1 filling makes a slot that was counted but not written show up in the comparison.
std::vector<int> Supported(const DetailDatabase& details, int x, int y, int w, int h)
{
    const int count = details.GetSupportedLayers(x, y, w, h, nullptr);
    std::vector<int> layers(size_t(count), -1);
    EXPECT_EQ(count, details.GetSupportedLayers(x, y, w, h, layers.data()));
    return layers;
}
} // namespace

// The count is resolution / perPatch, truncated and held to 0..10000, while the samples are held
// to 8..1000 on their own. So 100 / 4 gives 25 patches although the samples rise to 8, and 5000 /
// 2000 gives 2 although they drop to 1000. A perPatch of 0 divides as 8: 100 / 8 = 12. INT_MIN /
// -1 does not fit an int and is expected to end at the upper limit.
TEST_F(DetailDatabaseTest, ResolutionsAsATable)
{
    const struct
    {
        int resolution, perPatch, count, samples;
    } cases[] = { { 1024, 16, 64, 16 },  { 100, 4, 25, 8 },       { 2000000, 100, 10000, 100 }, { 1000000, 8, 10000, 8 },
                  { 5000, 2000, 2, 1000 }, { 10, 0, 1, 8 },       { 100, 0, 12, 8 },             { -64, 8, 0, 8 },
                  { 64, -8, 0, 8 },        { INT_MIN, -1, 10000, 8 }, { 0, 8, 0, 8 } };
    for (const auto& c : cases)
    {
        details().SetDetailResolution(c.resolution, c.perPatch);
        EXPECT_EQ(c.count, details().GetPatchCount()) << c.resolution << " / " << c.perPatch;
        EXPECT_EQ(c.samples, details().GetPatchSamples()) << c.resolution << " / " << c.perPatch;
        EXPECT_EQ(size_t(c.count) * c.count, details().GetPatches().size());
        // Empty patches are held implicitly, whatever their number.
        EXPECT_TRUE(details().GetPatches().GetStored().empty());
        // With a count of 0 this asks for patch (-1, -1), so a position off the grid has to answer
        // as empty too.
        EXPECT_TRUE(details().IsPatchEmpty(c.count - 1, c.count - 1));
    }
    // 10^8 patches: a cell in the far corner is written and read like any other.
    details().SetDetailResolution(1000000, 8);
    const int value = 9;
    // 10000 patches of 8 cells make 80000 cells a side, so 79999 is the last cell of patch 9999 on
    // both axes.
    ASSERT_TRUE(details().SetLayers(79999, 79999, 1, 1, 2, &value));
    int read = 0;
    ASSERT_TRUE(details().GetLayer(79999, 79999, 1, 1, 2, &read));
    EXPECT_EQ(9, read);
    // Only the patch that was written gets storage; the other patches stay implicit.
    EXPECT_EQ(1u, details().GetPatches().GetStored().size());
    EXPECT_FALSE(details().IsPatchEmpty(9999, 9999));
}

TEST_F(DetailDatabaseTest, LayersAreWrittenClampedOverRectanglesAndPatchBorders)
{
    // In order: inside one patch, across the corner where four patches meet (x 6..9, y 6..10),
    // past the far edges, starting before the origin, and the whole grid.
    const struct
    {
        int x, y, width, height;
    } rectangles[] = { { 2, 3, 3, 2 }, { 6, 6, 4, 5 }, { 29, 30, 6, 5 }, { -3, -2, 5, 4 }, { 0, 0, 32, 32 } };
    for (const auto& r : rectangles)
    {
        SCOPED_TRACE(testing::Message() << r.x << ", " << r.y << " " << r.width << " x " << r.height);
        // Setting the resolution again empties the grid. Without it the counts of the previous
        // rectangle would remain where 0 is expected.
        details().SetDetailResolution(32, 8);
        // Each cell's value is distinct; some lie outside 0..255.
        std::vector<int> values(size_t(r.width) * r.height);
        // The values run through -5, 55, 115, 175, 235, 295, 355, so both ends of the clamp are
        // met: -5 is stored as 0, and 295 and 355 as 255.
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = int(i % 7) * 60 - 5;
        ASSERT_TRUE(details().SetLayers(r.x, r.y, r.width, r.height, 1, values.data()));
        const std::vector<int> whole = Whole(1);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                const bool inside = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                // The source is indexed from the rectangle's own corner with its full width, not
                // from the clipped part. For the rectangle at (-3, -2), 5 wide, grid cell (0, 0)
                // takes values[2 * 5 + 3], which is 355 and reads back as 255.
                const int value = inside ? values[size_t(y - r.y) * r.width + (x - r.x)] : 0;
                ASSERT_EQ(std::max(0, std::min(255, value)), whole[size_t(y) * 32 + x]) << x << ", " << y;
            }
        EXPECT_EQ(std::vector<int>(32 * 32, 0), Whole(0)) << "other layers are untouched";
        // A block read back over the same rectangle: cells past the grid keep the caller's value.
        std::vector<int> block(values.size(), -1);
        // Stored counts are never negative, so a -1 left in the block can only be a cell that
        // GetLayer did not write.
        ASSERT_TRUE(details().GetLayer(r.x, r.y, r.width, r.height, 1, block.data()));
        for (int j = 0; j < r.height; ++j)
            for (int i = 0; i < r.width; ++i)
            {
                const int x = r.x + i, y = r.y + j;
                const bool onGrid = x >= 0 && x < 32 && y >= 0 && y < 32;
                const int expected = onGrid ? std::max(0, std::min(255, values[size_t(j) * r.width + i])) : -1;
                ASSERT_EQ(expected, block[size_t(j) * r.width + i]) << i << ", " << j;
            }
    }
}

TEST_F(DetailDatabaseTest, AllZeroLayersLeaveThePatch)
{
    // An 8 x 8 block at (8, 8) covers exactly patch (1, 1), so zeros there clear the layer in the
    // whole patch.
    const std::vector<int> ones(8 * 8, 1), zeros(8 * 8, 0);
    ASSERT_TRUE(details().SetLayers(8, 8, 8, 8, 2, ones.data()));
    ASSERT_TRUE(details().SetLayers(8, 8, 8, 8, 0, ones.data()));
    const DetailPatch& patch = details().GetPatch(1, 1);
    // Layers stand in the order they were first written, not by number, and each brings its own 64
    // counts.
    EXPECT_EQ((std::vector<uint8_t>{ 2, 0 }), patch.layerIndices);
    EXPECT_EQ(2u * 64, patch.numberOfObjects.size());
    ASSERT_TRUE(details().SetLayers(8, 8, 8, 8, 2, zeros.data()));
    // Layer 2 leaves together with its 64 counts, and layer 0 moves up to the front.
    EXPECT_EQ((std::vector<uint8_t>{ 0 }), details().GetPatch(1, 1).layerIndices);
    EXPECT_EQ(64u, details().GetPatch(1, 1).numberOfObjects.size());
    // Zeros into a patch without the layer add nothing.
    ASSERT_TRUE(details().SetLayers(16, 16, 8, 8, 1, zeros.data()));
    EXPECT_TRUE(details().IsPatchEmpty(2, 2));
    ASSERT_TRUE(details().SetLayers(8, 8, 8, 8, 0, zeros.data()));
    // Once its last layer is gone the patch gives up its storage as well, as the next check shows.
    EXPECT_TRUE(details().IsPatchEmpty(1, 1));
    EXPECT_TRUE(details().GetPatches().GetStored().empty());
}

TEST_F(DetailDatabaseTest, Flag16ArrivesWhileThePatchesAreDirty)
{
    TerrainChangeProbe& user = User("Renderer");
    data->AddUser(&user.GetGameObject());
    std::vector<bool> dirtyWhenTold;
    // Runs inside SetLayers, when the message is sent, and notes the dirty state of the first row
    // of patches at that moment. Looking after the call would be too late, as the marks are
    // cleared by then.
    user.action = [&](int flags) {
        if (flags == 16)
            for (int x = 0; x < 4; ++x)
                dirtyWhenTold.push_back(details().IsPatchDirty(x, 0));
    };
    // Cells 6..9 of row 0: patches 0 and 1 change.
    const int values[4] = { 3, 3, 3, 3 };
    ASSERT_TRUE(details().SetLayers(6, 0, 4, 1, 1, values));
    // Two patches changed, yet the user hears a single message.
    ASSERT_EQ(1u, heard.size());
    EXPECT_EQ(16, heard[0].flags);
    EXPECT_EQ((std::vector<bool>{ true, true, false, false }), dirtyWhenTold);
    for (int x = 0; x < 4; ++x)
        EXPECT_FALSE(details().IsPatchDirty(x, 0)) << "cleared after the message";
    // The same values again change no cell.
    dirtyWhenTold.clear();
    ASSERT_TRUE(details().SetLayers(6, 0, 4, 1, 1, values));
    // Four entries of false, not an empty list: the message is still sent when nothing changed,
    // but no patch is marked dirty.
    EXPECT_EQ((std::vector<bool>{ false, false, false, false }), dirtyWhenTold);
}

TEST_F(DetailDatabaseTest, SupportedLayersAreThoseOfTheTouchedPatches)
{
    const int one = 1;
    // The three cells lie in patches (0, 0), (1, 0) and (3, 3), each with a layer of its own.
    ASSERT_TRUE(details().SetLayers(1, 1, 1, 1, 2, &one));
    ASSERT_TRUE(details().SetLayers(12, 1, 1, 1, 0, &one));
    ASSERT_TRUE(details().SetLayers(30, 30, 1, 1, 1, &one));
    // Cells 3..4 hold no objects themselves; layer 2 is reported because cell (1, 1) shares their
    // patch.
    EXPECT_EQ((std::vector<int>{ 2 }), Supported(details(), 3, 3, 2, 2)) << "the whole patch counts";
    // The result is ascending by layer, although the patch with layer 2 comes first in the row.
    EXPECT_EQ((std::vector<int>{ 0, 2 }), Supported(details(), 6, 0, 4, 1)) << "across a border";
    EXPECT_EQ((std::vector<int>{ 0, 1, 2 }), Supported(details(), -10, -10, 100, 100)) << "past the grid";
    EXPECT_EQ((std::vector<int>{}), Supported(details(), 16, 16, 8, 8));

    // Fewer prototypes since: the layer past them is not counted.
    std::vector<DetailPrototype> two(2);
    details().SetDetailPrototypes(two);
    EXPECT_EQ((std::vector<int>{ 0, 1 }), Supported(details(), 0, 0, 32, 32));
    details().SetDetailPrototypes(std::vector<DetailPrototype>());
    EXPECT_EQ(0, details().GetSupportedLayers(0, 0, 32, 32, nullptr));
}

TEST_F(DetailDatabaseTest, RefusalsAndTheirLogLines)
{
    const std::string file = "Runtime/Terrain/DetailDatabase";
    std::vector<int> cells(16, 4);
    const struct
    {
        const char* what;
        std::function<void(DetailDatabase&)> call;
        const char* message;
        // Compared exactly with the line in the log entry, so a change in the reported number
        // fails the case.
        int line;
    } cases[] = {
        { "a layer past the prototypes", [&](DetailDatabase& d) { EXPECT_FALSE(d.SetLayers(0, 0, 4, 4, 3, cells.data())); },
          "Detail index out of bounds in DetailDatabase.SetLayers", 213 },
        { "a negative layer", [&](DetailDatabase& d) { EXPECT_FALSE(d.SetLayers(0, 0, 4, 4, -1, cells.data())); },
          "Detail index out of bounds in DetailDatabase.SetLayers", 213 },
        { "writing without resolution",
          [&](DetailDatabase& d) {
              // Layer 0 is valid here, so the refusal can only come from the missing resolution.
              d.SetDetailResolution(0, 8);
              EXPECT_FALSE(d.SetLayers(0, 0, 4, 4, 0, cells.data()));
          },
          "Terrain has zero detail resolution", 218 },
        { "reading without resolution",
          [&](DetailDatabase& d) {
              d.SetDetailResolution(0, 8);
              EXPECT_FALSE(d.GetLayer(0, 0, 4, 4, 0, cells.data()));
          },
          "Terrain has zero detail resolution", 160 },
        { "layers without resolution",
          [&](DetailDatabase& d) {
              d.SetDetailResolution(0, 8);
              EXPECT_EQ(0, d.GetSupportedLayers(0, 0, 4, 4, cells.data()));
          },
          "Terrain has zero detail resolution", 103 },
        { "removing a prototype", [&](DetailDatabase& d) { d.RemoveDetailPrototype(0); }, "only implemented in editor", 635 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Brings back the grid that an earlier case may have set to zero, before the capture
        // starts, so that the one entry counted below belongs to the call.
        details().SetDetailResolution(32, 8);
        LogCapture log;
        c.call(details());
        ASSERT_EQ(1u, log.Count());
        const CapturedLogEntry entry = log.Entries()[0];
        EXPECT_EQ(c.message, entry.message);
        EXPECT_EQ(file, entry.file);
        EXPECT_EQ(c.line, entry.line);
        EXPECT_EQ(kLogModeError, entry.mode);
        // A refused call must change nothing: the prototypes all remain and no patch has gained
        // storage.
        EXPECT_EQ(3u, details().GetDetailPrototypes().size());
        EXPECT_TRUE(details().GetPatches().GetStored().empty());
    }
    // Negative sizes are refused silently; a rectangle past the grid is not.
    LogCapture log;
    // The last case of the table leaves the 32 x 32 grid in place, so these calls fail for their
    // sizes and not for a missing resolution.
    EXPECT_FALSE(details().SetLayers(0, 0, -1, 4, 0, cells.data()));
    EXPECT_FALSE(details().SetLayers(0, 0, 4, -1, 0, cells.data()));
    EXPECT_FALSE(details().GetLayer(0, 0, -4, 4, 0, cells.data()));
    // Only cells 30 and 31 on each axis exist; the rest of the 4 x 4 block is dropped and the
    // write still succeeds.
    EXPECT_TRUE(details().SetLayers(30, 30, 4, 4, 0, cells.data()));
    EXPECT_EQ(0u, log.Count());
}

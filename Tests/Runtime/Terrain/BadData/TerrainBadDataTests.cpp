// Damaged terrain records: a sound terrain is written by the engine's own
// writer, single fields of it are changed along its type tree, and the
// result is read into a fresh terrain data. Every damage is either refused
// by the reader (counts past the bytes) or repaired by the terrain with an
// error line naming the asset, and what is left is a usable terrain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TypeTreeWalk.h"
#include "Tools/DataBuilder/FieldValues.h"

namespace
{
// The initialiser runs before main, so the environment is in place before the first test; the bool
// only gives the call somewhere to stand.
const bool gEnvironmentAdded = AddSceneTestEnvironment(nullptr);

// The value a dotted path names: record members by name, "[i]" an array's
// element ("m_DetailDatabase.m_Patches.Array[1].numberOfObjects").
FieldValue* Field(FieldValue& root, const std::string& path)
{
    FieldValue* current = &root;
    size_t start = 0;
    // Each turn consumes one name and, if present, its index. For "Array[1].size" the name ends at
    // 5, the index is read from between the brackets, and close + 2 steps over "]." to the start
    // of "size". A path ending in "]" leaves start past the end, which stops the loop. An empty
    // path returns the root.
    while (current != nullptr && start < path.size())
    {
        size_t end = path.find_first_of(".[", start);
        if (end == std::string::npos)
            end = path.size();
        const std::string name = path.substr(start, end - start);
        FieldValue* next = nullptr;
        for (FieldValue& child : current->children)
            if (child.type->m_Name == name)
                next = &child;
        // Null when no child has the name, which ends the loop, so a misspelt path comes back as
        // null rather than as the last field found.
        current = next;
        start = end + 1;
        if (current != nullptr && end < path.size() && path[end] == '[')
        {
            const size_t close = path.find(']', end);
            const size_t index = std::stoul(path.substr(end + 1, close - end - 1));
            current = index < current->children.size() ? &current->children[index] : nullptr;
            start = close + 2;
        }
    }
    return current;
}

// T must be exactly as wide as the stored field, hence the explicit Set<int> in the table. The raw
// bytes are copied, so a NaN arrives unchanged. A failed ASSERT leaves only this helper: the test
// is marked failed, but the caller goes on.
template<class T> void Set(FieldValue& root, const std::string& path, T value)
{
    FieldValue* field = Field(root, path);
    ASSERT_NE(nullptr, field) << path;
    ASSERT_EQ(sizeof(T), field->bytes.size()) << path;
    std::memcpy(field->bytes.data(), &value, sizeof(T));
}

// Gives an array of basic elements the count, new elements zero.
void Resize(FieldValue& root, const std::string& path, size_t count)
{
    FieldValue* array = Field(root, path);
    ASSERT_NE(nullptr, array) << path;
    ASSERT_FALSE(array->children.empty()) << path;
    // The first element serves as the pattern for new ones, which is why the array must not be
    // empty. Only its own bytes are zeroed, not those of children, so this suits arrays of plain
    // numbers. A smaller count drops elements from the end.
    FieldValue zero = array->children.front();
    std::fill(zero.bytes.begin(), zero.bytes.end(), 0);
    array->children.resize(count, zero);
}

// The offset of a written field ("m_Heightmap.m_Heights.Array.size").
size_t OffsetOf(const TypeTree& tree, const std::vector<uint8_t>& bytes, const std::string& path)
{
    // The offset holds only for the bytes walked here; any change that moves fields calls for a
    // new lookup.
    std::vector<WalkedField> fields;
    WalkTypeTree(tree, bytes, &fields);
    for (const WalkedField& field : fields)
        if (field.path == path)
            return field.offset;
    // ASSERT macros need a void function, so a missing path is recorded as a failure and a value
    // still has to be returned.
    ADD_FAILURE() << "no field " << path;
    return 0;
}

// Overwrites four bytes in place, lowest first, so 0x7FFFFFFF is written as FF FF FF 7F. The
// caller must make sure that all four lie inside the vector.
void PutWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + size_t(i)] = uint8_t(word >> (8 * i));
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// One kind of damage and what loading must make of it. An edit happens before encoding, so the
// record stays well formed and only its values are wrong. A patch happens on the encoded bytes, so
// a count can disagree with the data behind it. Either may be null.
struct BadRecord
{
    const char* what;
    // Changes the decoded fields.
    std::function<void(FieldValue&)> edit;
    // Or changes the written bytes, given the tree to find fields by.
    std::function<void(const TypeTree&, std::vector<uint8_t>&)> patch;
    // The reader's corruption message is logged.
    bool corrupted;
    // The reasons the terrain's error lines give; null when that part reads
    // as written.
    const char* heightmapReason;
    // Holds everything that follows "the detail " in the line, brackets included, while the other
    // two reasons hold only the text between the brackets.
    const char* detailReason;
    // With a detail reason: the one patch emptied, or -1 when the grid is
    // replaced by an empty one.
    int emptiedPatch;
    // Last and defaulted, so that rows ending at emptiedPatch expect no line about the splat maps.
    const char* splatReason = nullptr;
};

// Keeps one undamaged terrain in four forms: the object, its type tree, its bytes and its decoded
// values. The tests damage copies of the values or bytes, while the object remains the reference
// to compare against.
class TerrainBadDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source = TerrainData::CreateAtRunTime();
        source->SetName("Broken Hills");
        Heightmap& map = source->GetHeightmap();
        map.SetSize(Vector3f(64.0f, 10.0f, 64.0f));
        std::vector<float> heights(33 * 33);
        // Values climb from 0 to 32/64 = 0.5 and start over every 33 samples. The map is therefore
        // not flat, and a kept heightmap can be told from the flat one that replaces a broken one.
        for (size_t i = 0; i < heights.size(); ++i)
            heights[i] = float(i % 33) / 64.0f;
        ASSERT_TRUE(map.SetHeights(0, 0, 33, 33, heights.data(), false));

        DetailDatabase& details = source->GetDetailDatabase();
        details.SetDetailPrototypes(std::vector<DetailPrototype>(1));
        // 32 samples a side at 16 per patch make a grid of 2 by 2, so the table may name patches 0
        // to 3. With one layer, each patch holds 16 * 16 = 256 counts.
        details.SetDetailResolution(32, 16);
        // No count is zero, so a patch found empty after loading must have been emptied by the
        // repair.
        const std::vector<int> counts(32 * 32, 3);
        ASSERT_TRUE(details.SetLayers(0, 0, 32, 32, 0, counts.data()));

        std::vector<TreePrototype> prototypes(1);
        source->GetTreeDatabase().SetTreePrototypes(prototypes);
        // Three trees let the table break the first and last and leave a good one between them.
        std::vector<TreeInstance> trees(3);
        for (size_t i = 0; i < trees.size(); ++i)
        {
            trees[i].position = Vector3f(0.25f * float(i + 1), 0.0f, 0.5f);
            trees[i].index = 0;
        }
        source->GetTreeDatabase().SetTreeInstances(trees.data(), trees.size());

        // These steps come last because the bytes and decoded values are snapshots: a later change
        // to the source would not reach them. The tree must exist before the bytes can be decoded.
        GenerateTypeTree(*source, tree);
        sound = WriteObject(*source);
        ASSERT_TRUE(DecodeFieldValues(tree, sound, soundValues));
    }
    void TearDown() override { DestroySingleObject(source); }

    std::vector<uint8_t> Damaged(const BadRecord& record) const
    {
        // Works on a copy, so that no row inherits the damage of the one before.
        FieldValue values = soundValues;
        if (record.edit)
            record.edit(values);
        std::vector<uint8_t> bytes;
        EncodeFieldValues(values, bytes);
        // Patching has to follow the encoding, since it looks up its offset in the final bytes,
        // after any edit has resized an array.
        if (record.patch)
            record.patch(tree, bytes);
        return bytes;
    }

    // The details of the sound terrain, or none once they are emptied.
    static void ExpectDetails(const TerrainData& data, int expected)
    {
        const DetailDatabase& details = data.GetDetailDatabase();
        const int resolution = details.GetResolution();
        // Starts at -1, a count no caller expects, so a cell that GetLayer fails to fill is
        // caught. At resolution 0 there are no cells to compare.
        std::vector<int> counts(size_t(resolution) * resolution, -1);
        ASSERT_TRUE(details.GetLayer(0, 0, resolution, resolution, 0, counts.data()));
        for (int count : counts)
            ASSERT_EQ(expected, count);
    }

    TerrainData* source = nullptr;
    TypeTree tree;
    std::vector<uint8_t> sound;
    FieldValue soundValues;
};

TEST_F(TerrainBadDataTest, DamagedRecordsAreRefusedOrRepaired)
{
    // Makes a patch step that overwrites an array's stored count and leaves its elements alone.
    // Only the path's pointer is captured, so it must outlive the table, as the string literals
    // do.
    const auto sizeWord = [](const char* path, uint32_t count) {
        return [path, count](const TypeTree& tree, std::vector<uint8_t>& bytes) {
            PutWord(bytes, OffsetOf(tree, bytes, path), count);
        };
    };
    // The rows that use this capture it by reference, so it must be declared before the table and
    // live as long.
    const std::string patch = "m_DetailDatabase.m_Patches.Array";
    const char* const kSize = "its size does not match its levels";
    const char* const kLevels = "its level count is out of range";
    const char* const kSamples = "its sample count does not match its size";
    const char* const kTables = "its patch tables do not match its levels";
    const char* const kScale = "its scale is not finite";
    const char* const kGrid = "grid is broken (its patch grid does not match its patch count and samples); an empty "
                              "grid replaces it";
    const char* const kCounts = "patches are broken (a patch's counts do not match its layers); the broken ones are "
                                "emptied";
    const char* const kResolutions = "its alpha-map or base-map resolution is outside 16..2048";
    // Several rows differ from the sound record in just one respect. A patch count of 3 asks for 9
    // patches where 4 are stored; -2 squares to the right 4, so only its sign gives it away. 255
    // counts are one short of 1 * 16 * 16, and two layer indices would need 512 counts where 256
    // are stored. In the corrupted rows the heightmap is expected to report its level count even
    // where the damaged array belongs to the details.
    const BadRecord records[] = {
        { "a width that no level count gives",
          [](FieldValue& v) { Set<int>(v, "m_Heightmap.m_Width", 30), Set<int>(v, "m_Heightmap.m_Height", 30); }, nullptr,
          false, kSize, nullptr, 0 },
        { "a width other than the height", [](FieldValue& v) { Set<int>(v, "m_Heightmap.m_Height", 65); }, nullptr, false,
          "its width and height differ", nullptr, 0 },
        { "no levels", [](FieldValue& v) { Set<int>(v, "m_Heightmap.m_Levels", 0); }, nullptr, false, kLevels, nullptr, 0 },
        { "levels past the cap", [](FieldValue& v) { Set<int>(v, "m_Heightmap.m_Levels", 9); }, nullptr, false, kLevels,
          nullptr, 0 },
        { "levels that give another width", [](FieldValue& v) { Set<int>(v, "m_Heightmap.m_Levels", 2); }, nullptr, false,
          kSize, nullptr, 0 },
        { "a sample short", [](FieldValue& v) { Resize(v, "m_Heightmap.m_Heights.Array", 33 * 33 - 1); }, nullptr, false,
          kSamples, nullptr, 0 },
        { "samples of a larger map", [](FieldValue& v) { Resize(v, "m_Heightmap.m_Heights.Array", 65 * 65); }, nullptr,
          false, kSamples, nullptr, 0 },
        { "an error table of the wrong length",
          [](FieldValue& v) { Resize(v, "m_Heightmap.m_PrecomputedError.Array", 4); }, nullptr, false, kTables, nullptr, 0 },
        { "a range table of the wrong length",
          [](FieldValue& v) { Resize(v, "m_Heightmap.m_MinMaxPatchHeights.Array", 11); }, nullptr, false, kTables, nullptr,
          0 },
        { "a height scale that is not a number", [](FieldValue& v) { Set(v, "m_Heightmap.m_Scale.y", kNaN); }, nullptr,
          false, kScale, nullptr, 0 },
        { "an infinite width scale", [](FieldValue& v) { Set(v, "m_Heightmap.m_Scale.x", -kInfinity); }, nullptr, false,
          kScale, nullptr, 0 },
        { "a patch count whose square is not the patches'",
          [](FieldValue& v) { Set<int>(v, "m_DetailDatabase.m_PatchCount", 3); }, nullptr, false, nullptr, kGrid, -1 },
        { "a negative patch count", [](FieldValue& v) { Set<int>(v, "m_DetailDatabase.m_PatchCount", -2); }, nullptr,
          false, nullptr, kGrid, -1 },
        { "samples per patch below 8", [](FieldValue& v) { Set<int>(v, "m_DetailDatabase.m_PatchSamples", 7); }, nullptr,
          false, nullptr, kGrid, -1 },
        { "samples per patch past 1000", [](FieldValue& v) { Set<int>(v, "m_DetailDatabase.m_PatchSamples", 1001); },
          nullptr, false, nullptr, kGrid, -1 },
        { "counts that are not the layers times the samples squared",
          [&](FieldValue& v) { Resize(v, patch + "[1].numberOfObjects.Array", 255); }, nullptr, false, nullptr, kCounts, 1 },
        { "a layer without counts", [&](FieldValue& v) { Resize(v, patch + "[2].layerIndices.Array", 2); }, nullptr, false,
          nullptr, kCounts, 2 },
        { "tree indices below 0 and past the prototypes",
          [](FieldValue& v) {
              // With one prototype only index 0 is valid. All reasons stay null, because bad tree
              // indices are kept and draw no error line.
              Set<int>(v, "m_DetailDatabase.m_TreeInstances.Array[0].index", -1);
              Set<int>(v, "m_DetailDatabase.m_TreeInstances.Array[2].index", 5);
          },
          nullptr, false, nullptr, nullptr, 0 },
        { "no alpha-map resolution", [](FieldValue& v) { Set<int>(v, "m_SplatDatabase.m_AlphamapResolution", 0); },
          nullptr, false, nullptr, nullptr, 0, kResolutions },
        { "a negative base-map resolution",
          [](FieldValue& v) { Set<int>(v, "m_SplatDatabase.m_BaseMapResolution", -64); }, nullptr, false, nullptr,
          nullptr, 0, kResolutions },
        { "resolutions past the largest", [](FieldValue& v) {
              // Both values exceed 2048, yet a single error line is expected for the pair.
              Set<int>(v, "m_SplatDatabase.m_AlphamapResolution", 1 << 20);
              Set<int>(v, "m_SplatDatabase.m_BaseMapResolution", 1 << 30);
          },
          nullptr, false, nullptr, nullptr, 0, kResolutions },
        // Past a count the reader cannot meet, everything reads as zeros.
        { "more samples than bytes", nullptr, sizeWord("m_Heightmap.m_Heights.Array.size", 0x7FFFFFFF), true, kLevels,
          nullptr, 0 },
        { "a negative sample count", nullptr, sizeWord("m_Heightmap.m_Heights.Array.size", 0xFFFFFFF0u), true, kLevels,
          nullptr, 0 },
        { "more patches than bytes", nullptr, sizeWord("m_DetailDatabase.m_Patches.Array.size", 1u << 30), true, kLevels,
          kGrid, -1 },
        { "more counts than bytes", nullptr,
          sizeWord("m_DetailDatabase.m_Patches.Array[3].numberOfObjects.Array.size", 1u << 24), true, kLevels, kGrid, -1 },
        { "more trees than bytes", nullptr, sizeWord("m_DetailDatabase.m_TreeInstances.Array.size", 1u << 28), true,
          kLevels, nullptr, 0 },
        { "the record cut inside the samples", nullptr,
          [](const TypeTree& tree, std::vector<uint8_t>& bytes) {
              // Keeps the four bytes of the count and 96 bytes after it, too few for the 1089
              // samples the count promises.
              bytes.resize(OffsetOf(tree, bytes, "m_Heightmap.m_Heights.Array.size") + 100);
          },
          true, kLevels, nullptr, 0 },
    };
    // Supplies the flat heightmap expected after a repair. It is only read, so all rows can share
    // it.
    TerrainData* fresh = TerrainData::CreateAtRunTime();
    for (const BadRecord& record : records)
    {
        SCOPED_TRACE(record.what);
        const std::vector<uint8_t> bytes = Damaged(record);
        // Created anew for each row and before the read, so the counts below cover this row's
        // messages and include the reader's own.
        LogCapture log;
        TerrainData* loaded = Object::Produce<TerrainData>();
        const bool usedUp = ReadObject(*loaded, bytes);
        // Runs the loading thread's part on a real second thread. Joining at once makes sure it
        // has finished before PostLoad continues on this one.
        std::thread([loaded] { loaded->PostLoadOnLoadingThread(); }).join();
        loaded->PostLoad(2);

        EXPECT_EQ(record.corrupted, log.Contains("is corrupted!"));
        // Wrong values in a well-formed record still use up all its bytes; only a corrupted one
        // must stop short.
        EXPECT_EQ(!record.corrupted, usedUp);
        const std::string heightmapLine = "Terrain data 'Broken Hills': the heightmap is broken (";
        const std::string detailLine = "Terrain data 'Broken Hills': the detail ";
        const std::string splatLine = "Terrain data 'Broken Hills': the splat maps are broken (";
        size_t lines = 0;
        // Each part must log exactly one line when a reason is given and none otherwise, so damage
        // to one part may not be reported for another.
        for (const auto& part : { std::make_pair(heightmapLine, record.heightmapReason),
                                  std::make_pair(detailLine, record.detailReason),
                                  std::make_pair(splatLine, record.splatReason) })
        {
            EXPECT_EQ(part.second != nullptr ? 1u : 0u, log.CountContaining(part.first)) << log.ConsoleText();
            if (part.second != nullptr)
            {
                // The detail reason already runs to its closing words, while the others still need
                // the bracket, as in "is broken (its scale is not finite)".
                const bool whole = part.first == detailLine;
                EXPECT_EQ(1u, log.CountContaining(part.first + part.second + (whole ? "" : ")"))) << log.ConsoleText();
            }
            lines += part.second != nullptr ? 1 : 0;
        }
        // Catches a terrain line that matches none of the three beginnings and would otherwise go
        // unnoticed.
        EXPECT_EQ(lines, log.CountContaining("Terrain data")) << log.ConsoleText();
        for (const CapturedLogEntry& entry : log.Entries())
            if (entry.message.find("Terrain data") == 0)
            {
                // The line must carry the loaded object's ID, not that of the source, which has
                // the same name.
                EXPECT_EQ(loaded->GetInstanceID(), entry.instanceID);
            }

        // The heightmap: as written, or a new terrain data's flat map.
        Heightmap& map = loaded->GetHeightmap();
        EXPECT_TRUE(map.IsConsistent(nullptr));
        // A broken heightmap is replaced whole: even when only the scale is NaN, the sound heights
        // give way to the fresh map's.
        const Heightmap& expected = record.heightmapReason != nullptr ? fresh->GetHeightmap() : source->GetHeightmap();
        EXPECT_EQ(expected.GetRawHeights(), map.GetRawHeights());
        EXPECT_EQ(expected.GetSize(), map.GetSize());
        EXPECT_EQ(expected.GetPrecomputedErrors(), map.GetPrecomputedErrors());

        // Usable: written to and queried like any terrain.
        const std::vector<float> ramp(size_t(map.GetWidth()) * 2, 0.5f);
        // Writes two full rows of 0.5, so it has to come after the comparisons above. The point
        // (0.5, 0) lies on the first of them, giving half the map's height: 5 where the written
        // size of 10 was kept.
        ASSERT_TRUE(map.SetHeights(0, 0, map.GetWidth(), 2, ramp.data(), false));
        EXPECT_NEAR(0.5f * map.GetSize().y, map.GetInterpolatedHeight(0.5f, 0.0f), 1e-3f);
        EXPECT_TRUE(std::isfinite(map.GetInterpolatedNormal(0.3f, 0.7f).y));
        EXPECT_TRUE(std::isfinite(map.GetSteepness(0.3f, 0.7f)));

        // The details: as written, every patch emptied, or only the broken one.
        DetailDatabase& details = loaded->GetDetailDatabase();
        const int patches = details.GetPatchCount();
        // Three outcomes are possible: no detail damage, a grid replaced by an empty one, or a
        // single emptied patch. In the last case p counts along x first, so patch 2 of the 2 by 2
        // grid is (0, 1), and the other three must still hold their details.
        if (record.detailReason == nullptr)
            ExpectDetails(*loaded, 3);
        else if (record.emptiedPatch < 0)
        {
            EXPECT_EQ(0, patches);
            // 8 is the lower limit of the valid range, as the row with 7 shows.
            EXPECT_EQ(8, details.GetPatchSamples());
            EXPECT_TRUE(details.GetPatches().empty());
        }
        else
            for (int p = 0; p < patches * patches; ++p)
                EXPECT_EQ(p == record.emptiedPatch, details.IsPatchEmpty(p % patches, p / patches)) << p;
        // A grid left without patches or prototypes takes new ones.
        if (details.GetDetailPrototypes().empty())
            details.SetDetailPrototypes(std::vector<DetailPrototype>(1));
        // Tests the count taken before any regridding, so only an empty grid gets a new layout.
        if (patches == 0)
            details.SetDetailResolution(32, 16);
        // Read again here, because the new grid has changed it.
        const int resolution = details.GetResolution();
        const std::vector<int> ones(size_t(resolution) * resolution, 1);
        // Covers the whole grid, so an emptied patch must accept new counts just like an untouched
        // one.
        EXPECT_TRUE(details.SetLayers(0, 0, resolution, resolution, 0, ones.data()));
        ExpectDetails(*loaded, 1);

        // The splat maps' resolutions within the setters' range.
        const SplatDatabase& splats = loaded->GetSplatDatabase();
        // The range must hold for every row, including corrupted ones that expect no splat line.
        EXPECT_GE(splats.GetAlphamapResolution(), 16);
        EXPECT_LE(splats.GetAlphamapResolution(), 2048);
        EXPECT_GE(splats.GetBaseMapResolution(), 16);
        EXPECT_LE(splats.GetBaseMapResolution(), 2048);
        // Exact values can be asked for only when the record was read to its end and the
        // resolutions were not repaired.
        if (record.splatReason == nullptr && !record.corrupted)
        {
            EXPECT_EQ(source->GetSplatDatabase().GetAlphamapResolution(), splats.GetAlphamapResolution());
            EXPECT_EQ(source->GetSplatDatabase().GetBaseMapResolution(), splats.GetBaseMapResolution());
        }

        // Trees are never validated on load: a bad index names no prototype.
        const TreeDatabase& trees = loaded->GetTreeDatabase();
        // The row is recognised by how its description begins, so that text and this one must
        // change together.
        if (std::string(record.what).find("tree indices") == 0)
        {
            ASSERT_EQ(3u, trees.GetTreeInstances().size());
            EXPECT_EQ(-1, trees.GetTreeInstances()[0].index);
            EXPECT_EQ(5, trees.GetTreeInstances()[2].index);
            EXPECT_EQ(nullptr, trees.FindPrototype(-1));
            EXPECT_EQ(nullptr, trees.FindPrototype(5));
        }
        // Runs for each row, so it also has to cope with the indices -1 and 5.
        loaded->GetTreeDatabase().RecalculateTreePositions();
        DestroySingleObject(loaded);
    }
    DestroySingleObject(fresh);
}

TEST_F(TerrainBadDataTest, TheSoundRecordReadsBackAsWritten)
{
    // The editing itself changes nothing: the table's damage is its own.
    std::vector<uint8_t> bytes;
    // Without an edit, decoding and encoding must give the same bytes; otherwise a row could fail
    // through the round trip and not through its damage.
    EncodeFieldValues(soundValues, bytes);
    EXPECT_EQ(sound, bytes);
    LogCapture log;
    TerrainData* loaded = Object::Produce<TerrainData>();
    ASSERT_TRUE(ReadObject(*loaded, bytes));
    // Reading alone must log nothing; PostLoad is not called here.
    EXPECT_EQ(0u, log.Count());
    EXPECT_EQ(sound, WriteObject(*loaded));
    ExpectDetails(*loaded, 3);
    DestroySingleObject(loaded);
}
} // namespace

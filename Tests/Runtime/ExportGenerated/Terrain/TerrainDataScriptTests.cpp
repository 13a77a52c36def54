// Terrain data, the renderer handles, the prototypes and tree records, the
// raw text assets, terrain colliders, wind zones and tree components on the
// script host; the terrain bindings' registrations and destroyed receivers;
// and a table of bad areas and arrays, each refused or clamped with the
// data left whole (run under the sanitizer build too).
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/ExportGenerated/RegisterInternalCalls.h"
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/ExportGenerated/Terrain/TerrainScriptTestSupport.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The initialiser of this namespace-scope constant makes the call before RUN_ALL_TESTS starts,
// which is when gtest needs its environments to be known. The value itself is not read here.
const bool gEnvironment = AddMonoTestEnvironment();

const char kOutOfBounds[] = "ZorvaException(Trying to access out-of-bounds terrain height information.)";

// Takes the end of the written area, start plus length, not its last sample: two samples from x =
// 32 end at 34. The parameters are 64-bit so that 2147483647 + 1 can be named as 2147483648. The
// 33 x 33 is fixed in the text, so this fits only tests on a map of that size.
std::string HeightsText(long long xEnd, long long yEnd)
{
    return "ArgumentException(The heights reach sample (" + std::to_string(xEnd) + ", " + std::to_string(yEnd) +
           "), outside the 33 x 33 heightmap; nothing was written.)";
}

// A height in 0..1 as the engine stores and reads it back.
float Quantised(float value)
{
    // Adding a half before the floor rounds to the nearest sample: 0.3 gives 9829.8, then 9830.
    // The clamp comes after the rounding, so -0.2 becomes sample 0 and 2.0 becomes 32766, read
    // back as 1.
    const float sample = std::floor(value * 32766.0f + 0.5f);
    return std::max(0.0f, std::min(32766.0f, sample)) / 32766.0f;
}

// Both sides are narrowed to float first, so a literal such as 0.3 matches a float that was
// widened on its way back from the script. A size mismatch ends only this helper, not the calling
// test, but it keeps the loop from reading past the shorter list.
void ExpectFloats(const std::vector<double>& expected, const std::vector<double>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(float(expected[i]), float(actual[i])) << i;
}

// ---------------------------------------------------------------- terrain data

TEST_F(TerrainScriptTest, AHeightmapResolutionBecomesTheSupportedSizeAndTheSizeSetsTheScale)
{
    const struct
    {
        // The table pins both sides of one step, 50 down to 33 and 51 up to 65. The choice is not
        // simply the nearest size: 561 goes up to 1025 although 513 is closer. Zero and negative
        // requests end at the smallest size, 33.
        int request, adjusted;
    } cases[] = { { 513, 513 }, { 561, 1025 }, { 0, 33 }, { -5, 33 }, { 50, 33 }, { 51, 65 }, { 100, 129 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.request);
        // A map of n samples has n - 1 intervals, and the horizontal scale is the size over the
        // intervals: 513 samples across 100 units give 100 / 512 = 0.1953125. The height scale
        // stays the full 30 whatever the resolution.
        const double step = c.adjusted - 1;
        ExpectFloats({ double(c.adjusted), double(c.adjusted), double(c.adjusted), double(c.adjusted), 100.0 / step, 30,
                       50.0 / step, 100, 30, 50 },
                     Probe("Resolution", { double(c.request) }));
    }
}

TEST_F(TerrainScriptTest, HeightsAreQuantisedToSamplesOf32766AndLieRowByColumn)
{
    // The last value is half of one sample step, so it lies on the edge between samples 0 and 1;
    // -0.2 and 2.0 lie outside the range and test the clamp. The second number expected is the
    // same height scaled by the terrain's 30 units.
    for (float value : { 1.0f, -0.2f, 0.5f, 2.0f, 0.3f, 1.0f / 65532.0f })
    {
        SCOPED_TRACE(value);
        ExpectFloats({ Quantised(value), Quantised(value) * 30.0 }, Probe("Quantise", { value }));
    }
    // A 2 x 3 block written at (5, 7), read from (4, 6) as 4 rows of 5.
    const float block[2][3] = { { 0.1f, 0.2f, 0.3f }, { 0.4f, 0.5f, 0.6f } };
    // The result starts with the shape, rows before columns. Block and window are both wider than
    // high and the window starts one sample before the block, so swapped indices or a swapped
    // origin would move the values.
    std::vector<double> expected = { 4, 5 };
    for (int y = 6; y < 10; ++y)
        for (int x = 4; x < 9; ++x)
        {
            // The block covers x 5 to 7 and y 7 to 8, and the rest of the window must still be
            // zero. The sample at (5, 7) is block[0][0]: 0.1 * 32766 = 3276.6, stored as 3277.
            const bool inside = y >= 7 && y < 9 && x >= 5 && x < 8;
            expected.push_back(inside ? std::round(Quantised(block[y - 7][x - 5]) * 32766.0f) : 0.0);
        }
    expected.push_back(std::round(Quantised(0.6f) * 32766.0f));
    EXPECT_EQ(expected, Probe("Orientation"));
}

TEST_F(TerrainScriptTest, GetHeightsRefusesAreasOutsideTheMapWithTheEnginesError)
{
    const struct
    {
        // The rule is start >= 0, length >= 0 and start + length <= 33. One sample at (32, 32) is
        // therefore the last valid area, 33 columns from x = 1 end at 34 and are refused, and an
        // empty area is allowed.
        int x, y, width, height;
        bool refused;
    } cases[] = {
        { 0, 0, 33, 33, false }, { 0, 0, 0, 0, false },   { 32, 32, 1, 1, false }, { -1, 0, 1, 1, true },
        { 1, 0, 33, 1, true },   { 0, 0, -1, 2, true },   { 0, 0, 2, -1, true },   { 0, 33, 1, 1, true },
        { 0, 0, 2147483647, 1, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
        const std::vector<double> shape =
            Probe("GetArea", { double(c.x), double(c.y), double(c.width), double(c.height) });
        EXPECT_EQ(c.refused ? kOutOfBounds : "none", TakeTrace());
        // A refused call has no array whose shape could be compared, so only the error text is
        // checked for it.
        if (!c.refused)
        {
            // The managed array is indexed row first, so its first dimension is the height and its
            // second the width.
            EXPECT_EQ((std::vector<double>{ double(c.height), double(c.width) }), shape);
        }
    }
}

TEST_F(TerrainScriptTest, SetHeightsChecksItsAreaFirstAndNamesTheFourNumbers)
{
    const struct
    {
        // The error names the end of the area, so a start of -1 with length 1 reports sample 0,
        // which by itself looks valid: the start has to be tested as well as the end. The last
        // row's end is 2147483648, which a 32-bit sum would wrap to a negative number. The changed
        // count is 0 in each refused row, so the check comes before the first write.
        int x, y, width, height;
        std::string raised;
        int changed;
    } cases[] = {
        { 0, 0, 0, 0, "none", 0 },
        { 31, 0, 2, 1, "none", 2 },
        { 32, 0, 2, 1, HeightsText(34, 1), 0 },
        { -1, 0, 1, 1, HeightsText(0, 1), 0 },
        { 0, -1, 1, 1, HeightsText(1, 0), 0 },
        { 0, 32, 1, 2, HeightsText(1, 34), 0 },
        { 2147483647, 0, 1, 1, HeightsText(2147483648LL, 1), 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
        EXPECT_EQ((std::vector<double>{ double(c.changed) }),
                  Probe("SetArea", { double(c.x), double(c.y), double(c.width), double(c.height) }));
        EXPECT_EQ(c.raised, TakeTrace());
    }
}

TEST_F(TerrainScriptTest, AlphaMapsCheckTheirLayersAndRoundTripRowByColumnByLayer)
{
    // The tolerance is one step of an 8-bit channel, about 0.0039. A weight of 0.25 is 63.75 steps
    // and cannot be stored exactly; either neighbour, 63/255 = 0.2471 or 64/255 = 0.2510, is
    // accepted.
    const double byte = 1.0 / 255.0;
    const std::vector<double> expected = {
        0,                                // no splat layers: no textures
        16,                               // a resolution below 16 clamped
        2, 32, 32, 1, 1, 1, 1, 1,         // layers, sides, one texture for both, none outside
        32, 32, 2, 1, 0,                  // a fresh map: all on the first layer
        0.25, 0.75, 1,                    // the block and beside it
        1,                                // the wrong layer count wrote nothing
        2048,                             // the base map's size clamped
    };
    const std::vector<double> read = Probe("Alphamaps");
    ASSERT_EQ(expected.size(), read.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], read[i], byte) << i;
    EXPECT_EQ("ArgumentException(The alpha-map array's third dimension must be the 2 splat layers; nothing was written.)",
              TakeTrace());
}

TEST_F(TerrainScriptTest, DetailLayersRoundTripAndTheResolutionKeepsItsRules)
{
    ExpectFloats({ 96, 96, 96, 16, 128, 8, 4, 7, 0, 1, 25, 0, 1, 1, 0, 0.3, 0.6, 0.9, 0.1, 0.2, 0.3, 0.4 },
                 Probe("Details"));
}

TEST_F(TerrainScriptTest, TreesAreReplacedRemovedByRadiusAndPrototypeAndFollowTheHeights)
{
    // The capture has to exist before the probe runs, because the two editor-only messages counted
    // at the end are logged during that call.
    LogCapture log;
    const std::vector<double> read = Probe("Trees");
    ASSERT_EQ(14u, read.size());
    EXPECT_EQ(0, read[0]);
    EXPECT_EQ(4, read[1]);
    EXPECT_FLOAT_EQ(0.7f, float(read[2]));
    EXPECT_NEAR(0.0, read[3], 1e-6) << "a set tree's height is the terrain's";
    EXPECT_EQ(1, read[4]);
    EXPECT_EQ(1, read[5]);
    // Prototype 1 at the radius; then the two of prototype 0 at the centre.
    EXPECT_EQ((std::vector<double>{ 1, 3, 2, 1 }), std::vector<double>(read.begin() + 6, read.begin() + 10));
    EXPECT_FLOAT_EQ(0.9f, float(read[10]));
    EXPECT_GT(read[11], 0.1) << "delayed heights leave the trees where they were";
    EXPECT_EQ(0, read[12]);
    // The editor-only removals change nothing and say so.
    EXPECT_EQ(2, read[13]);
    EXPECT_EQ(2u, log.CountContaining("only implemented in editor"));
}

TEST_F(TerrainScriptTest, DelayedHeightsLeaveTheirPatchesToRecomputeOnce)
{
    const std::vector<double> read = Probe("DelayedLod");
    ASSERT_EQ(8u, read.size());
    EXPECT_EQ(0, read[0]);
    // Only the pattern is fixed here, nothing, then something, then nothing again; the number in
    // the middle is left open so that the test does not depend on how many patches the edit
    // touches.
    EXPECT_GT(read[1], 0);
    EXPECT_EQ(0, read[2]);
    EXPECT_EQ(1, read[3]);
    EXPECT_NEAR(0.0, read[4], 1e-4);
    ExpectFloats({ 0, 1, 0 }, std::vector<double>(read.begin() + 5, read.end()));
}

// Each change tells the data's users, a script on an object that is no
// terrain among them; a user no longer registered hears nothing. Heights
// move the trees onto them (trees changed too); new tree prototypes are
// built again (a rebuild).
TEST_F(TerrainScriptTest, UsersHearEveryKindOfChange)
{
    // The listener must be registered before the first change, or the first rows would have
    // nothing to hear.
    EXPECT_EQ((std::vector<double>{ 1 }), Probe("Listen"));
    const struct
    {
        // The rows share one listener and depend on their order: after change 10 the same change 0
        // that was heard in the first row is silent, and after 11 it is heard again. Two effects
        // of one change arrive as two messages in a fixed order, so replaced prototypes give 8 and
        // then 2, not a single 10.
        int change;
        const char* heard;
    } cases[] = {
        { 0, "changed 1|changed 2" }, { 1, "changed 1" },  { 2, "changed 1" },  { 3, "changed 4" },
        { 4, "changed 8|changed 2" }, { 5, "changed 2" },  { 6, "changed 8" },  { 7, "changed 8" },
        { 8, "changed 16" },          { 10, "" },          { 0, "" },           { 11, "" },
        { 0, "changed 1|changed 2" }, { 9, "changed 256" },
    };
    for (const auto& c : cases)
    {
        Probe("Change", { double(c.change) });
        EXPECT_EQ(c.heard, TakeTrace()) << c.change;
    }
}

// ---------------------------------------------------------------- handles

TEST_F(TerrainScriptTest, HandlesRaiseTheNullReferenceErrorOnceClearedOrWithoutACamera)
{
    Scene(1, 33);
    const std::vector<double> made = Probe("MakeHandles", { 0, 5 });
    ASSERT_EQ(7u, made.size());
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(made[i], 0) << i;
    // The 5 passed to MakeHandles comes back once for each of the three handles.
    EXPECT_EQ((std::vector<double>{ 5, 5, 5, 1 }), std::vector<double>(made.begin() + 3, made.end()));
    // The render steps, the details and the trees with "Eye", without a
    // camera and with a destroyed one (the second step takes none).
    const struct
    {
        double camera;
        std::string raised;
    } cases[] = {
        { 1, "none,none,none,none,none" },
        { 0, std::string(kNullReference) + ",none," + kNullReference + "," + kNullReference + "," + kNullReference },
        { -1, std::string(kNullReference) + ",none," + kNullReference + "," + kNullReference + "," + kNullReference },
    };
    for (const auto& c : cases)
    {
        Probe("DrawHandles", { c.camera, 1 });
        EXPECT_EQ(c.raised, TakeTrace()) << c.camera;
        // Empties the camera's queue, so that draws made in one row do not pile up for the next.
        TakeQueued(*m_Eye);
    }
    EXPECT_EQ((std::vector<double>{ 0, 0, 0 }), Probe("ReleaseHandles"));
    std::string raised;
    // Seven uses of the cleared handles are tried, and each must raise its own error instead of
    // reaching a native renderer that is gone.
    for (int i = 0; i < 7; ++i)
        raised += std::string(i ? "," : "") + kNullReference;
    EXPECT_EQ(raised, TakeTrace());
    Cull(*m_Eye);
    Probe("ShadowCasters");
    EXPECT_EQ(std::string("none,") + kNullReference + "," + kNullReference + ",none", TakeTrace());
}

// The detail density is taken in 0..1 and the tree renderer takes the
// first 16 lights: what is queued is the same as with the bounds.
TEST_F(TerrainScriptTest, TheDetailDensityIsClampedAndTheTreesTakeSixteenLights)
{
    Scene(1, 129, 16);
    // The camera is moved and tilted so that trees and details come into view. With nothing in
    // view the comparisons below would hold between empty lists and prove nothing.
    Transform* eye = m_Eye->QueryComponent<Transform>();
    eye->SetPosition(Vector3f(32, 30, -20));
    eye->SetRotation(EulerToQuaternion(Vector3f(0.6f, 0.0f, 0.0f)));
    // The handles are drawn directly and no cull runs in this test, so the current camera is set
    // by hand.
    m_Manager->SetCurrentCamera(m_Eye);
    std::map<double, std::vector<QueuedDraw>> byDensity;
    for (double density : { 2.0, 1.0, -1.0, 0.0 })
    {
        // New handles for each density keep one pass from depending on what the renderers built
        // for the previous one.
        Probe("MakeHandles", { 0, -1 });
        Probe("DrawHandles", { 1, density });
        EXPECT_EQ("none,none,none,none,none", TakeTrace()) << density;
        byDensity[density] = TakeQueued(*m_Eye);
        Probe("ReleaseHandles");
        // Releasing the handles leaves null-reference errors in the trace, as the test above
        // shows. They are dropped here so that the next pass can expect only its own five results.
        TakeTrace();
    }
    // 2.0 must act as 1.0 and -1.0 as 0.0, draw for draw. The strict comparison of sizes that
    // follows rules out that all four lists are simply the same.
    EXPECT_TRUE(byDensity[2.0] == byDensity[1.0]);
    EXPECT_TRUE(byDensity[-1.0] == byDensity[0.0]);
    EXPECT_GT(byDensity[1.0].size(), byDensity[0.0].size()) << "the details are drawn at all";

    std::map<int, std::vector<QueuedDraw>> byLights;
    for (int lights : { 20, 16 })
    {
        Probe("MakeHandles", { 0, -1 });
        Probe("DrawTreesWithLights", { double(lights) });
        EXPECT_EQ("none|none", TakeTrace()) << lights;
        byLights[lights] = TakeQueued(*m_Eye);
        Probe("ReleaseHandles");
        TakeTrace();
    }
    // Checked before the comparison, since two empty queues would also be equal.
    EXPECT_FALSE(byLights[16].empty());
    EXPECT_TRUE(byLights[20] == byLights[16]);
}

// ---------------------------------------------------------------- prototypes and records

TEST_F(TerrainScriptTest, TheTreeRecordKeepsThirtySixBytesOnBothSidesAndTheRecordsTheirFields)
{
    // The managed layout against the engine's.
    const std::vector<double> expected = { 36,
                                           double(offsetof(TreeInstance, position)),
                                           double(offsetof(TreeInstance, widthScale)),
                                           double(offsetof(TreeInstance, heightScale)),
                                           double(offsetof(TreeInstance, color)),
                                           double(offsetof(TreeInstance, lightmapColor)),
                                           double(offsetof(TreeInstance, index)),
                                           double(offsetof(TreeInstance, temporaryDistance)) };
    static_assert(sizeof(TreeInstance) == 36, "the engine's tree record");
    EXPECT_EQ(expected, Probe("Layouts"));
    // The expected list is built with offsetof, so the comparison above only shows that both sides
    // agree. These numbers fix the layout itself: three floats up to 12, two scales, two colours
    // of four bytes each, the index at 28 and the distance at 32, which ends at 36.
    EXPECT_EQ((std::vector<double>{ 0, 12, 16, 20, 24, 28, 32 }), std::vector<double>(expected.begin() + 1, expected.end()));
    const CommonScriptingClasses& common = GetMonoManager().GetCommonClasses();
    ASSERT_NE(nullptr, common.treeInstance);
    // The value size leaves out the object header, so it is the stride of the records in a managed
    // array. If it differed from the native 36, every record after the first would be read at the
    // wrong place.
    EXPECT_EQ(36, mono_class_value_size(common.treeInstance, nullptr));

    // The records holding references: every field the engine reads is
    // there, references a pointer wide, in the arguments' order.
    MonoClass* arguments = GetMonoManager().FindClassInAssemblies("ZorvaEngine", "RenderArguments");
    ASSERT_NE(nullptr, arguments);
    const char* const order[] = { "m_Camera", "m_Lights", "m_BillboardStart", "m_TreeDistance",
                                  "m_CrossFadeLength", "m_MaxMeshTrees", "m_Layer" };
    // Mono's field offsets include the object header, so only their order is compared, not their
    // values. Starting at -1 lets the first field have whatever offset it likes.
    int previous = -1;
    for (const char* name : order)
    {
        MonoClassField* field = mono_class_get_field_from_name(arguments, name);
        ASSERT_NE(nullptr, field) << name;
        const int offset = int(mono_field_get_offset(field));
        EXPECT_GT(offset, previous) << name;
        previous = offset;
    }
    const struct
    {
        MonoClass* klass;
        std::vector<const char*> fields;
    } records[] = {
        { common.treePrototype, { "m_Prefab", "m_BendFactor" } },
        { common.splatPrototype, { "m_Texture", "m_TileSize", "m_TileOffset" } },
        { common.detailPrototype,
          { "m_Prototype", "m_PrototypeTexture", "m_HealthyColor", "m_DryColor", "m_MinWidth", "m_MaxWidth", "m_MinHeight",
            "m_MaxHeight", "m_NoiseSpread", "m_BendFactor", "m_RenderMode", "m_UsePrototypeMesh" } },
    };
    for (const auto& record : records)
    {
        ASSERT_NE(nullptr, record.klass);
        // The fields are looked up by name alone, so renaming one on the managed side fails here;
        // types and offsets are not compared.
        for (const char* name : record.fields)
            EXPECT_NE(nullptr, mono_class_get_field_from_name(record.klass, name)) << mono_class_get_name(record.klass) << name;
    }
    // The tree records cross as one block, the scratch distance too.
    ExpectFloats({ 2, 0.25, 0, 0.75, 1.5, 2.5, 10, 20, 30, 40, 50, 60, 70, 80, 2, 9.5 }, Probe("TreeBlock"));
}

TEST_F(TerrainScriptTest, PrototypesAndTreeRecordsHaveTheirDefaultsAndConversions)
{
    // The colours are whole byte steps written as fractions: 0.2627451 is 67/255 and 0.8039216 is
    // 205/255. In the last row byte 127 returns as 127/255, about 0.498, so a colour that passes
    // through bytes need not come back as exactly one half.
    ExpectFloats({ 1, 0,                                                   // tree prototype
                   1, 1, 0.2627451, 0.9764706, 0.16470589, 1, 0.8039216, 0.7372549, 0.101960786, 1,
                   1, 2, 1, 2, 0.1, 0.1, 2, 0,                            // detail sizes, mode 2, no mesh
                   1, 1, 1,                                               // usePrototypeMesh an integer
                   1, 15, 15, 0, 0,                                       // splat
                   0, 0, 0, 0, 0, 0,                                      // tree record
                   127, 255, 0, 63, 127.0 / 255, 1, 0, 63.0 / 255 },      // colour through bytes
                 Probe("PrototypeDefaults"));
}

TEST_F(TerrainScriptTest, EachPrototypeClassRoundTripsThroughTheDataAndNullsChangeNothing)
{
    ExpectFloats({ 2, 1, 0.75, 1, 1, 1,
                   1, 1, 1, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 1.25, 2.5, 0.5, 3.5, 0.375, 0.625, 1, 1,
                   2, 1, 3, 4, 0.5, 0.25, 1, 15, 2,
                   2, 1, 2 },
                 Probe("PrototypeRoundTrips"));
    std::string raised;
    for (int i = 0; i < 5; ++i)
        raised += std::string(i ? "|" : "") + kNullReference;
    EXPECT_EQ(raised, TakeTrace());
}

// ---------------------------------------------------------------- colliders, wind zones, trees, text

// The same data again keeps the collision shape; other data and none are
// seen by the next ray.
TEST_F(TerrainScriptTest, TheTerrainColliderRebuildsOnlyForOtherDataAndARaySeesIt)
{
    Scene(1, 33);
    const struct
    {
        // The rows run in this order on one collider, each starting from the state the previous
        // row left. The heights 10 and 5 tell the two sets of data apart.
        int action;
        bool hit;
        double height;
    } cases[] = { { 4, true, 10 }, { 0, true, 10 }, { 1, true, 5 }, { 2, false, 0 }, { 3, true, 10 } };
    const void* shape = nullptr;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.action);
        const std::vector<double> read = Probe("ColliderData", { double(c.action) });
        ASSERT_EQ(4u, read.size());
        EXPECT_EQ(c.hit ? 1 : 0, read[0]);
        EXPECT_NEAR(c.height, read[1], 1e-3);
        EXPECT_EQ(c.action == 2 ? 1 : 0, read[2]);
        // The probe returns the collider's instance ID as a double, which holds any 32-bit integer
        // exactly, so the native object can be found and its shape inspected.
        TerrainCollider* collider = PPtr<TerrainCollider>::FromInstanceID(int(read[3])).Dereference();
        ASSERT_NE(nullptr, collider);
        EXPECT_EQ(c.hit, collider->GetShape() != nullptr);
        // Only the row that assigns the same data compares addresses, and it needs the row before
        // it to have stored one. For the other rows an address would prove little, since a new
        // shape may be allocated where the old one was; the height met by the ray decides there.
        if (c.action == 0)
        {
            EXPECT_EQ(shape, collider->GetShape()) << "the same data rebuilt the shape";
        }
        shape = collider->GetShape();
    }
}

TEST_F(TerrainScriptTest, AWindZoneKeepsWhatItIsGivenAndATreesDataIsAlwaysNull)
{
    // The negative numbers and 1e6 come back as they were given, so the setters apply no range of
    // their own.
    ExpectFloats({ 0, 20, 1, 1, 0.5, 0.01, 1, 7, -5, 1e6, -2, 1, -0.25, 1 }, Probe("Wind"));
    EXPECT_EQ((std::vector<double>{ 1, 1 }), Probe("TreeData"));
}

// Adds the persistent manager, the built asset file and its resource manager to the terrain scene,
// and takes them down in the reverse order. A fatal failure in SetUp skips the test body, but
// TearDown still runs.
class RawTextAssetTest : public TerrainScriptTest
{
protected:
    void SetUp() override
    {
        TerrainScriptTest::SetUp();
        InitPersistentManager();
        const std::string link = AppendPathName(GetTestDataFolder(), "rawtext.assets");
        // TearDown leaves the link in place, so a later test in the same folder finds it already
        // there; calling symlink again would fail because the name exists.
        if (access(link.c_str(), F_OK) != 0)
        {
            ASSERT_EQ(0, symlink(ZORVA_RAW_TEXT_BUNDLE_DIR "/Data/rawtext.assets", link.c_str()));
        }
        // Local ID 1 in the file is the resource manager itself. It has to be the one in the
        // context before a script asks for the assets.
        ResourceManager* resources = PPtr<ResourceManager>::FromInstanceID(
            GetPersistentManager().PathAndLocalIDToInstanceID("rawtext.assets", 1)).Dereference();
        ASSERT_NE(nullptr, resources);
        SetManagerInContext(ManagerContext::kResourceManager, resources);
    }
    void TearDown() override
    {
        // The context is cleared first, because the loop below destroys the manager it points to.
        SetManagerInContext(ManagerContext::kResourceManager, nullptr);
        // The five IDs are the resource manager and the four text assets. The lookup does not
        // load, so an asset that the test never touched is passed over.
        for (int localID = 1; localID <= 5; ++localID)
            if (Object* stored =
                    Object::FindInstanceInMemory(GetPersistentManager().PathAndLocalIDToInstanceID("rawtext.assets", localID)))
                DestroySingleObject(stored);
        // Comes after the loop, which still needs the persistent manager to turn path and local ID
        // into instance IDs.
        CleanupPersistentManager();
        TerrainScriptTest::TearDown();
    }
};

// Text up to a zero byte, none for bytes that are no UTF-8; the bytes
// always whole, a new array on every read.
TEST_F(RawTextAssetTest, TheBuildersRawTextAssetsGiveTheirTextAndAllTheirBytes)
{
    const struct
    {
        const char* file;
        // The length counts characters, not bytes: the first text is 16 characters but 19 bytes in
        // UTF-8, as the accented letter takes two and the euro sign three. The brackets in the
        // expected text make an empty string visible in the trace.
        double textLength;
        std::string text;
    } cases[] = {
        { "valid", 16, "[caf\xc3\xa9 \xe2\x82\xac\n\tline two]" },
        { "invalid", 0, "[]" },
        { "zero", 6, "[before]" },
        { "empty", 0, "[]" },
    };
    // The index is also the number passed to the probe, so the order of the table has to match the
    // probe's order of assets.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    {
        SCOPED_TRACE(cases[i].file);
        std::ifstream in(std::string(ZORVA_FIXTURES_DIR) + "/TextAssets/Text/" + cases[i].file + ".bin", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        double sum = 0;
        // Bytes are added as unsigned, so 0xC3 counts as 195 and not as -61, matching the managed
        // byte type.
        for (unsigned char b : bytes)
            sum += b;
        EXPECT_EQ((std::vector<double>{ cases[i].textLength, double(bytes.size()), sum, 1 }), Probe("RawText", { double(i) }));
        EXPECT_EQ(cases[i].text, TakeTrace());
    }
}

// ---------------------------------------------------------------- bindings

TEST_F(TerrainScriptTest, TheTerrainFileRegistersItsCallsPerClassAndDestroyedReceiversRaise)
{
    size_t count = 0;
    const InternalCallRegistration* registrations = GetInternalCallRegistrations(count);
    std::map<std::string, int> perClass;
    for (size_t i = 0; i < count; ++i)
    {
        const std::string name = registrations[i].name;
        // The class is the part before the double colon and is compared whole, so a call of
        // TreeRenderer is not counted for Tree.
        const std::string owner = name.substr(0, name.find("::"));
        for (const char* klass : { "TerrainCollider", "TerrainRenderer", "DetailRenderer", "TerrainData", "TreeRenderer",
                                   "WindZone", "Tree" })
            if (owner == std::string("ZorvaEngine.") + klass)
            {
                ++perClass[klass];
                EXPECT_NE(std::string::npos, std::string(registrations[i].file).find("Terrain")) << name;
            }
    }
    // The counts are exact: adding or removing a binding in one of these classes means changing
    // its number here. A class with no registrations would be missing from the map and fail as
    // well.
    EXPECT_EQ((std::map<std::string, int>{ { "DetailRenderer", 7 }, { "TerrainCollider", 2 }, { "TerrainData", 65 },
                                           { "TerrainRenderer", 14 }, { "Tree", 2 }, { "TreeRenderer", 10 },
                                           { "WindZone", 12 } }),
              perClass);
    Probe("Destroyed");
    std::string raised;
    // Seven destroyed receivers in all: six with a comma after them, and the last with its message
    // spelled out.
    for (int i = 0; i < 6; ++i)
        raised += std::string(kNullReference) + ",";
    EXPECT_EQ(raised + "NullReferenceException(Object reference not set to an instance of an object)", TakeTrace());
}

// ---------------------------------------------------------------- bad areas

// Every area member with rectangles that are negative, overflow or reach
// past the end, arrays whose shape disagrees with the width and height
// given, heights that are no numbers, trees outside the prototypes and
// sizes near the integer limits: refused with the engine's error, or
// clamped; the data stays whole and readable.
TEST_F(TerrainScriptTest, BadAreasAndArraysAreRefusedOrClampedAndTheDataStaysWhole)
{
    const std::string none = "none", nullRef = kNullReference, bounds = kOutOfBounds;
    const struct
    {
        // The defaults are the sizes of untouched data, so a row lists sizes only where its call
        // is meant to change them, such as 4097 for number 39 or no detail side for number 42.
        int number;
        std::string raised;
        // heightmap width, alpha-map side, detail side, trees.
        int width = 33, alphamap = 32, details = 32, trees = 0;
    } cases[] = {
        { 0, bounds },  { 1, bounds },  { 2, bounds },  { 3, bounds },  { 4, bounds },  { 5, bounds },
        { 6, "ArgumentException(The heights reach sample (-2147483647, 1), outside the 33 x 33 heightmap; nothing was written.)" },
        { 7, HeightsText(2147483648LL, 1) },
        { 8, bounds },  { 9, bounds },  { 10, bounds }, { 11, bounds }, { 12, bounds }, { 13, bounds },
        { 14, bounds }, { 15, nullRef }, { 16, none },
        { 17, bounds }, { 18, bounds }, { 19, bounds }, { 20, bounds }, { 21, bounds }, { 22, bounds },
        { 23, bounds }, { 24, bounds }, { 25, nullRef },
        { 26, bounds }, { 27, none },   { 28, none },   { 29, bounds }, { 30, bounds }, { 31, none },
        { 32, none },   { 33, none },   { 34, bounds }, { 35, none },   { 36, none },
        { 37, none, 33, 32, 32, 1 },    { 38, none, 33, 32, 32, 1 },
        { 39, none, 4097 },             { 40, none },   { 41, none },   { 42, none, 33, 32, 0 },
        { 43, none },                   { 44, none, 33, 2048 },         { 45, none },   { 46, none },
        { 47, none },                   { 48, none },   { 49, none },
    };
    LogCapture quiet;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.number);
        // After the sizes come the lengths of the arrays read back in full: 33 * 33 = 1089 heights
        // and 32 * 32 * 2 = 2048 alpha values for the two layers. Reading everything shows that
        // the data is still usable after the bad call.
        std::vector<double> whole = { double(c.width), double(c.alphamap), double(c.details), double(c.trees),
                                      double(c.width) * c.width, double(c.alphamap) * c.alphamap * 2 };
        // With a detail side of 0 there is no layer to read, so the probe returns six numbers
        // instead of seven.
        if (c.details > 0)
            whole.push_back(double(c.details) * c.details);
        EXPECT_EQ(whole, Probe("BadArea", { double(c.number) }));
        EXPECT_EQ(c.raised, TakeTrace());
        // Each row expects to start from fresh data: number 40 counts on a width of 33 again right
        // after number 39 has left 4097.
        Probe("Forget");
    }
}
} // namespace

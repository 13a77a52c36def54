// The terrain component on the script host: its defaults and setters; the
// culling entry that every camera's cull calls, traced through the records
// it keeps per camera and the native renderers they hold (the passes'
// order, the records' age, a move, the change flags, what the draw flags
// and distances draw, layers and culling masks); the active terrain, the
// neighbours, the lightmap index, trees added at run time, the heights and
// the collider seen by a ray.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Tests/Runtime/ExportGenerated/Terrain/TerrainScriptTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The level-0 patches per side of a 129 x 129 map.
const int kPatchesPerSide = 8;

// The instance IDs of the drawn patches' meshes, in patch order.
std::vector<int> PatchMeshes(const TerrainRenderer& renderer)
{
    std::vector<int> meshes;
    for (const TerrainPatch* patch : DrawnPatches(renderer))
        meshes.push_back(patch->mesh != nullptr ? patch->mesh->GetInstanceID() : 0);
    return meshes;
}

TEST_F(TerrainScriptTest, ANewTerrainHasItsDefaultsAndTheSettersKeepTheirRules)
{
    const std::vector<double> expected = {
        // No data; distances, counts and switches; lightmap; flags; no record; the active terrain.
        1, 5000, 50, 5, 50, 80, 1, 5, 1000, 0, 1, -1, 1024, 7, 1, 0, 0, 1,
        // detailDensity 1.5 and -0.5; lightmapSize 0, -3 and 7; the two
        // names of the base-map distance; lightmapIndex 4 shifted by 3;
        // pixelError, maxLod and treeDistance as given.
        1, 0, 1, 1, 7, 123.5, 77, 4, 7, -2, 99, 1,
        // The made terrain object: marked static (the player keeps no such
        // mark: it reads false), its terrain and collider on the data, the
        // data's user, the active terrain, two enabled.
        0, 1, 1, 1, 1, 2,
    };
    EXPECT_EQ(expected, Probe("Defaults"));
    EXPECT_EQ("NullReferenceException(Object reference not set to an instance of an object)|"
              "NullReferenceException(Object reference not set to an instance of an object)|Terrain",
              TakeTrace());
}

// Two terrains side by side, each the other's neighbour: the waves next to
// a flat one. Alone the flat one would be one patch; its border meets the
// fine patches of the first, which are balanced against it only when every
// patch choice came before the neighbours were set and balanced.
TEST_F(TerrainScriptTest, TwoCamerasGetOneRecordEachAndThePassesRunInTurnOverAllTerrains)
{
    Scene(2);
    Cull(*m_Eye);
    std::vector<TerrainRecord> waves = Records(0), flat = Records(1);
    ASSERT_EQ(1u, waves.size());
    ASSERT_EQ(1u, flat.size());
    EXPECT_EQ(m_Eye->GetInstanceID(), waves[0].cameraID);
    EXPECT_EQ(GetTimeManager().GetRenderFrameCount(), waves[0].lastUsedFrame);
    ASSERT_NE(nullptr, waves[0].terrain);
    ASSERT_NE(nullptr, flat[0].terrain);
    EXPECT_NE(nullptr, waves[0].trees);
    EXPECT_NE(nullptr, waves[0].details);
    // Neighbours: -x, +z, +x, -z.
    const TerrainRenderer& left = *waves[0].terrain;
    const TerrainRenderer& right = *flat[0].terrain;
    EXPECT_EQ(&right, left.GetNeighbor(TerrainRenderer::kRight));
    EXPECT_EQ(&left, right.GetNeighbor(TerrainRenderer::kLeft));
    for (int side : { TerrainRenderer::kLeft, TerrainRenderer::kTop, TerrainRenderer::kBottom })
        EXPECT_EQ(nullptr, left.GetNeighbor(side)) << side;

    // The flat terrain was split down to meet its neighbour's patches
    // within one level along the border.
    const std::vector<const TerrainPatch*> flatDrawn = DrawnPatches(right);
    EXPECT_GT(flatDrawn.size(), 1u);
    int borderPairs = 0;
    for (const TerrainPatch* f : flatDrawn)
    {
        if (f->x != 0)
            continue;
        const int fy0 = f->y << f->level, fy1 = (f->y + 1) << f->level;
        for (const TerrainPatch* w : DrawnPatches(left))
        {
            const int wy0 = w->y << w->level, wy1 = (w->y + 1) << w->level;
            if (((w->x + 1) << w->level) != kPatchesPerSide || wy1 <= fy0 || fy1 <= wy0)
                continue;
            ++borderPairs;
            EXPECT_LE(std::abs(f->level - w->level), 1) << "flat (" << f->x << "," << f->y << "," << f->level
                                                          << ") against waves (" << w->x << "," << w->y << "," << w->level
                                                          << ")";
        }
    }
    EXPECT_GT(borderPairs, 0);
    EXPECT_FALSE(LastQueued().empty());

    // The second camera gets records of its own; the first ones stay.
    Cull(*m_Other);
    waves = Records(0);
    flat = Records(1);
    ASSERT_EQ(2u, waves.size());
    ASSERT_EQ(2u, flat.size());
    EXPECT_EQ(m_Eye->GetInstanceID(), waves[0].cameraID);
    EXPECT_EQ(m_Other->GetInstanceID(), waves[1].cameraID);
    EXPECT_EQ(&left, waves[0].terrain);
    EXPECT_NE(waves[0].terrain, waves[1].terrain);
    EXPECT_EQ(flat[1].terrain, waves[1].terrain->GetNeighbor(TerrainRenderer::kRight));
    EXPECT_EQ(waves[1].terrain, flat[1].terrain->GetNeighbor(TerrainRenderer::kLeft));
    // Culled both; both enabled, the last made the active one.
    EXPECT_EQ((std::vector<double>{ 2, 0, 1 }), Probe("Culled"));
    EXPECT_EQ((std::vector<double>{ 2, 0, 1, 1 }), Probe("Active"));
}

TEST_F(TerrainScriptTest, ALayerTheCameraDoesNotCullMakesNoRecordAndAMaskOfZeroNeverCalls)
{
    Scene(2);
    Probe("Layer", { 1, 9 });
    m_Other->SetCullingMask(~(1u << 9));
    Cull(*m_Other);
    EXPECT_EQ(1u, Records(0).size());
    EXPECT_EQ(0u, Records(1).size());
    for (const QueuedDraw& draw : LastQueued())
        EXPECT_NE(9, draw.layer);
    // Only the first was culled; a camera that sees no layer leaves that
    // as it is (a call with the mask 0 would have cleared it).
    EXPECT_EQ((std::vector<double>{ 1, 0 }), Probe("Culled"));
    m_Eye->SetCullingMask(0);
    Cull(*m_Eye);
    EXPECT_EQ((std::vector<double>{ 1, 0 }), Probe("Culled"));
    EXPECT_EQ(1u, Records(0).size());
    EXPECT_TRUE(LastQueued().empty());
    // Seeing only the second terrain's layer: the first is left out.
    m_Eye->SetCullingMask(1u << 9);
    Cull(*m_Eye);
    EXPECT_EQ((std::vector<double>{ 1, 1 }), Probe("Culled"));
    EXPECT_EQ(1u, Records(0).size());
    ASSERT_EQ(1u, Records(1).size());
    EXPECT_EQ(m_Eye->GetInstanceID(), Records(1)[0].cameraID);
    // Its neighbour has no record for the camera: no neighbour.
    EXPECT_EQ(nullptr, Records(1)[0].terrain->GetNeighbor(TerrainRenderer::kLeft));
}

// A record last used 100 rendered frames ago stays, one used 101 ago goes
// at the next cull by any camera that sees the terrain; so does one whose
// frame lies ahead of the counter (it went back).
TEST_F(TerrainScriptTest, RecordsAgeOutAfterAHundredFramesAndWhenTheCounterGoesBack)
{
    Scene(1);
    Cull(*m_Eye);
    const int first = GetTimeManager().GetRenderFrameCount();
    AdvanceFrames(100);
    Cull(*m_Other);
    std::vector<TerrainRecord> records = Records(0);
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(first, records[0].lastUsedFrame);
    EXPECT_EQ(first + 100, records[1].lastUsedFrame);
    AdvanceFrames(1);
    Cull(*m_Other);
    records = Records(0);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(m_Other->GetInstanceID(), records[0].cameraID);
    EXPECT_EQ(first + 101, records[0].lastUsedFrame);

    // The counter back at the start: the record is made again (a native
    // mark on the old renderer does not survive).
    records[0].terrain->SetLightmapIndex(42);
    ResetVirtualTime();
    Cull(*m_Other);
    records = Records(0);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(GetTimeManager().GetRenderFrameCount(), records[0].lastUsedFrame);
    EXPECT_EQ(-1, records[0].terrain->GetLightmapIndex());
}

TEST_F(TerrainScriptTest, MovingTheTerrainDropsEveryRecordAndTheNextCullBuildsAtTheNewPlace)
{
    Scene(1);
    Cull(*m_Eye);
    Cull(*m_Other);
    std::vector<TerrainRecord> records = Records(0);
    ASSERT_EQ(2u, records.size());
    for (const TerrainRecord& r : records)
        r.terrain->SetLightmapIndex(42);
    // Unmoved: kept.
    Cull(*m_Eye);
    EXPECT_EQ(42, Records(0)[0].terrain->GetLightmapIndex());
    Probe("Move", { 0, 1, 0, -2 });
    Cull(*m_Eye);
    records = Records(0);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(m_Eye->GetInstanceID(), records[0].cameraID);
    EXPECT_EQ(-1, records[0].terrain->GetLightmapIndex());
    EXPECT_EQ(Vector3f(1, 0, -2), records[0].terrain->GetPosition());
}

// "OnTerrainChanged": a rebuild drops every record at once and keeps
// nothing pending; the other flags wait for the next cull, any number of
// them costing one reload of each kind; heights reload the patches.
TEST_F(TerrainScriptTest, ChangeFlagsAreAppliedAtTheNextCullExceptARebuildAtOnce)
{
    const struct
    {
        std::vector<int> sent;
        int records, pending;
        bool patchesReloaded;
    } cases[] = {
        { {}, 1, 0, false },      { { 1 }, 1, 1, true },       { { 2 }, 1, 2, false },   { { 4 }, 1, 4, false },
        { { 16 }, 1, 16, false }, { { 17 }, 1, 17, true },     { { 256 }, 1, 256, false }, { { 1, 2, 1 }, 1, 3, true },
        { { 9 }, 0, 0, false },   { { 2, 8 }, 0, 2, false },
    };
    Scene(1);
    Cull(*m_Eye);
    for (const auto& c : cases)
    {
        std::string sent;
        for (int flags : c.sent)
            sent += std::to_string(flags) + " ";
        SCOPED_TRACE(sent);
        std::vector<TerrainRecord> records = Records(0);
        ASSERT_EQ(1u, records.size());
        records[0].terrain->SetLightmapIndex(42);
        const std::vector<int> before = PatchMeshes(*records[0].terrain);
        ASSERT_FALSE(before.empty());
        for (int flags : c.sent)
            Probe("Notify", { 0, double(flags) });
        EXPECT_EQ(size_t(c.records), Records(0).size());
        EXPECT_EQ((std::vector<double>{ double(c.pending) }), Probe("Pending", { 0 }));
        Cull(*m_Eye);
        EXPECT_EQ((std::vector<double>{ 0 }), Probe("Pending", { 0 }));
        records = Records(0);
        ASSERT_EQ(1u, records.size());
        EXPECT_EQ(c.records == 1 ? 42 : -1, records[0].terrain->GetLightmapIndex());
        if (c.records == 1)
        {
            EXPECT_EQ(c.patchesReloaded, before != PatchMeshes(*records[0].terrain));
        }
    }
}

// What one cull draws by the draw flags, the distances and the master
// switch: the heightmap's patches (the splat passes within the base-map
// distance; everywhere with the heightmap alone), the trees (the renderer
// keeps the billboard start of its last draw) and the details (it counts
// its draws).
TEST_F(TerrainScriptTest, TheDrawFlagsAndDistancesChooseWhatACullDraws)
{
    const double kFar = 1000, kNear = 0.5;
    const struct
    {
        const char* name;
        int flags;
        double baseMap, treeDistance, detailDistance;
        bool treesAndDetails;
        // Patches drawn, all of them with the splat passes, trees, details.
        bool patches, splat, trees, details;
    } cases[] = {
        { "heightmap alone never uses the base map", 1, kNear, 5000, 80, true, true, true, false, false },
        { "heightmap and trees use the base-map distance", 3, kNear, 5000, 80, true, true, false, true, false },
        { "all within the base-map distance", 7, kFar, 5000, 80, true, true, true, true, true },
        { "trees and details without the heightmap", 6, kFar, 5000, 80, true, false, false, true, true },
        { "no distance draws nothing", 7, kFar, 0, 0.001, true, true, true, false, false },
        { "just past the least distance", 7, kFar, 0.0011, 0.0011, true, true, true, true, true },
        { "not a number draws nothing", 7, kFar, kNaN, kNaN, true, true, true, false, false },
        { "the master switch off", 7, kFar, 5000, 80, false, true, true, false, false },
        { "nothing", 0, kFar, 5000, 80, true, false, false, false, false },
    };
    // Below every tree distance of the table, one of its own per case.
    double billboardStart = 0.0005;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Scene(1, 129, 16);
        billboardStart += 0.00001;
        Probe("Configure", { 0, double(c.flags), c.baseMap, billboardStart, c.treeDistance, c.detailDistance,
                             c.treesAndDetails ? 1.0 : 0.0 });
        Cull(*m_Other);
        const std::vector<TerrainRecord> records = Records(0);
        ASSERT_EQ(1u, records.size());
        const std::vector<const TerrainPatch*> drawn = DrawnPatches(*records[0].terrain);
        size_t splat = 0;
        for (const TerrainPatch* patch : drawn)
            splat += patch->useSplat ? 1 : 0;
        EXPECT_EQ(c.patches, !drawn.empty());
        if (c.patches)
        {
            EXPECT_EQ(c.splat ? drawn.size() : 0u, splat);
        }
        EXPECT_EQ(c.trees, records[0].trees->GetBillboardStart() == float(billboardStart));
        EXPECT_EQ(c.details ? 1 : 0, records[0].details->GetFrame());
        EXPECT_EQ((std::vector<double>{ 0 }), Probe("Forget"));
    }
}

// The active terrain is the one enabled last, null once it is disabled even
// with others enabled; a disabled neighbour is no neighbour.
TEST_F(TerrainScriptTest, DisablingTheActiveTerrainLeavesNoneAndADisabledNeighbourIsPassedAsNull)
{
    Scene(2);
    EXPECT_EQ((std::vector<double>{ 2, 0, 1, 1 }), Probe("Active"));
    Probe("Enable", { 1, 0 });
    EXPECT_EQ((std::vector<double>{ 1, 0, -1 }), Probe("Active"));
    EXPECT_EQ(0u, Records(1).size());
    Cull(*m_Eye);
    ASSERT_EQ(1u, Records(0).size());
    EXPECT_EQ(nullptr, Records(0)[0].terrain->GetNeighbor(TerrainRenderer::kRight));
    Probe("Enable", { 1, 1 });
    EXPECT_EQ((std::vector<double>{ 2, 0, 1, 1 }), Probe("Active"));
    Cull(*m_Eye);
    ASSERT_EQ(1u, Records(1).size());
    EXPECT_EQ(Records(1)[0].terrain, Records(0)[0].terrain->GetNeighbor(TerrainRenderer::kRight));
}

// The property and the engine's message set every record's three
// renderers; the shift of a level's lightmaps tells them nothing.
TEST_F(TerrainScriptTest, TheLightmapIndexReachesEveryRendererOfEveryCamera)
{
    Scene(1);
    Cull(*m_Eye);
    Cull(*m_Other);
    const struct
    {
        int mode, value;
        int managed, native;
        int size;
    } cases[] = { { 0, 3, 3, 3, 300 }, { 1, 6, 6, 6, 300 }, { 2, 2, 8, 6, 300 }, { 0, -1, -1, -1, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.value);
        EXPECT_EQ((std::vector<double>{ double(c.managed), double(c.size) }),
                  Probe("Lightmap", { 0, double(c.mode), double(c.value) }));
        const std::vector<TerrainRecord> records = Records(0);
        ASSERT_EQ(2u, records.size());
        for (const TerrainRecord& r : records)
        {
            EXPECT_EQ(c.native, r.terrain->GetLightmapIndex());
            EXPECT_EQ(c.native, r.trees->GetLightmapIndex());
            // The detail renderer keeps a byte.
            EXPECT_EQ(c.native & 0xff, r.details->GetLightmapIndex());
        }
    }
}

// A tree added to a terrain that had none replaces every record's tree
// renderer (made without trees, it has no place for one); later trees are
// injected into the renderers kept.
TEST_F(TerrainScriptTest, AddTreeInstanceReplacesTreeRenderersMadeWithoutTreesAndInjectsLaterOnes)
{
    Scene(1);
    Probe("TreePrototypes", { 0, 1 });
    Cull(*m_Eye);
    Cull(*m_Other);
    for (const TerrainRecord& r : Records(0))
        r.trees->SetLightmapIndex(42);
    // Had none, one now; the caller's height kept, the stored one the terrain's.
    const std::vector<double> first = Probe("AddTree", { 0, 0.5, 0.5 });
    ASSERT_EQ(5u, first.size());
    EXPECT_EQ(0, first[0]);
    EXPECT_EQ(1, first[1]);
    EXPECT_FLOAT_EQ(0.7f, float(first[2]));
    EXPECT_NEAR(first[4], first[3], 1e-6);
    std::vector<TerrainRecord> records = Records(0);
    ASSERT_EQ(2u, records.size());
    for (const TerrainRecord& r : records)
    {
        EXPECT_EQ(-1, r.trees->GetLightmapIndex()) << "replaced";
        EXPECT_NE(nullptr, r.trees->GetRoot());
        r.trees->SetLightmapIndex(42);
    }
    const std::vector<double> second = Probe("AddTree", { 0, 0.55, 0.45 });
    ASSERT_EQ(5u, second.size());
    EXPECT_EQ(1, second[0]);
    EXPECT_EQ(2, second[1]);
    for (const TerrainRecord& r : Records(0))
        EXPECT_EQ(42, r.trees->GetLightmapIndex()) << "kept";
    Cull(*m_Eye);
    // Both within the radius of the removal: gone from the data.
    EXPECT_EQ((std::vector<double>{ 0 }), Probe("RemoveTrees", { 0.5, 0.5 }));
}

// SampleHeight is the data's interpolated height under the point; a ray
// straight down meets the collider there with the texture coordinate of
// the point across the terrain; heights set from a script are seen by the
// next ray and drawn by the next cull.
TEST_F(TerrainScriptTest, SampleHeightAndARayDownMeetTheSurfaceAndSeeHeightsSetFromAScript)
{
    Scene(2);
    Probe("Move", { 0, -10, 2, 4 });
    const double points[][2] = { { -9.5, 4.5 }, { 13.25, 40.5 }, { -9.5, 60.75 }, { 40, 10 }, { 50.5, 67.5 } };
    for (const auto& p : points)
    {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
        const std::vector<double> read = Probe("Sample", { 0, p[0], p[1] });
        ASSERT_EQ(7u, read.size());
        EXPECT_EQ(read[1], read[0]) << "SampleHeight against GetInterpolatedHeight";
        EXPECT_EQ(1, read[2]);
        EXPECT_NEAR(read[0] + 2.0, read[3], 1e-3);
        EXPECT_NEAR((p[0] + 10.0) / 64.0, read[4], 1e-5);
        EXPECT_NEAR((p[1] - 4.0) / 64.0, read[5], 1e-5);
        EXPECT_EQ(1, read[6]);
    }
    Cull(*m_Eye);
    const std::vector<int> before = PatchMeshes(*Records(0)[0].terrain);
    // A hill of 0.9 over the middle.
    EXPECT_EQ((std::vector<double>{ 48, 48, 32, 32 }), Probe("Hill", { 0, 0.375, 0.375, 0.25, 0.25 }));
    const std::vector<double> top = Probe("Sample", { 0, 22.0, 36.0 });
    ASSERT_EQ(7u, top.size());
    EXPECT_NEAR(0.9 * 20.0, top[0], 1e-3);
    EXPECT_NEAR(0.9 * 20.0 + 2.0, top[3], 1e-3);
    Cull(*m_Eye);
    EXPECT_NE(before, PatchMeshes(*Records(0)[0].terrain));
}

TEST_F(TerrainScriptTest, ReconnectingMakesEachTerrainItsDataUserAgainAndSwitchesOffOneWithoutData)
{
    Scene(2);
    EXPECT_EQ((std::vector<double>{ 1, 1, 1, 0, 1 }), Probe("Reconnect"));
    // The first was enabled again after the second: it is the active one.
    EXPECT_EQ((std::vector<double>{ 1, 0, 0 }), Probe("Active"));
}
} // namespace

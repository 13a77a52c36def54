// The detail renderer over camera paths on the recording device: the
// records asked for (the window around the camera), the ones drawn
// (distance and frustum), the ones evicted after being drawn once more; the
// property block of each mode against values worked out here; the wave
// time; the density clamps; a terrain without detail patches; the billboard
// mode where its shader cannot run; windows of saturated sizes; the pool
// the caches' nodes come from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Terrain/Renderer/TerrainRenderTestSupport.h"

namespace
{
// The size gives 20 m patches on both horizontal axes. The position is nonzero on each axis, so
// mixing up world and terrain-relative coordinates changes the expected numbers.
const Vector3f kSize(160.0f, 30.0f, 160.0f);
const Vector3f kPosition(-40.0f, -5.0f, 20.0f);
// 8 x 8 patches of 8 x 8 cells, 20 m a patch.
const int kPatches = 8;

class DetailRendererTest : public TerrainRenderTest
{
protected:
    // The world starts still whatever ran before; the process's setting is
    // given back afterwards.
    void SetUp() override
    {
        TerrainRenderTest::SetUp();
        m_WasPlaying = IsWorldPlaying();
        SetWorldPlaying(false);
    }
    void TearDown() override
    {
        // The renderer is dropped and the play flag given back while the base fixture still
        // stands, in the reverse order of SetUp.
        m_Renderer.reset();
        SetWorldPlaying(m_WasPlaying);
        TerrainRenderTest::TearDown();
    }
    bool m_WasPlaying = true;
    // The terrain with every third patch empty, the three modes written in patterns.
    void MakeTerrain(bool withPrograms = true)
    {
        // This has to come before the shaders are registered and the renderer is built, because
        // the billboard test expects mode 0 to find no shader it can run.
        if (!withPrograms)
            WithoutPrograms();
        RegisterContentShaders({ "TerrainDetailWaving", "TerrainDetailBillboard", "TerrainDetailVertexLit" });
        data = NewTerrain(65, kSize, 1.0f, 1.5f);
        DetailDatabase& details = data->GetDetailDatabase();
        details.SetDetailPrototypes(ThreeDetailModes());
        details.SetDetailResolution(kPatches * 8, 8);
        details.SetWavingGrassSpeed(0.6f);
        details.SetWavingGrassAmount(0.3f);
        details.SetWavingGrassStrength(0.4f);
        details.SetWavingGrassTint(ColorRGBAf(0.7f, 0.6f, 0.5f, 1.0f));
        const int n = kPatches * 8;
        // Row by row, one count per cell. A patch whose coordinates add up to a multiple of three,
        // such as (1, 2), gets zeros in each of the three layers, so the modes share their empty
        // patches. Elsewhere the counts run through 0, 1 and 2, shifted by the layer: cell (8, 8)
        // holds 1, 2 and 0 in layers 0, 1 and 2.
        std::vector<int> values(size_t(n) * n);
        for (int k = 0; k < 3; ++k)
        {
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    values[size_t(y) * n + x] = (x / 8 + y / 8) % 3 == 0 ? 0 : (x + y + k) % 3;
            ASSERT_TRUE(details.SetLayers(0, 0, n, n, k, values.data()));
        }
        // Built last, on finished detail data. 17 is the lightmap index that the queued renderers
        // must report, and the density test hands the same number to CreatePatchMesh.
        m_Renderer.reset(new DetailRenderer(PPtr<TerrainData>(data), kPosition, 17));
    }
    void Render(float viewDistance, float density = 1.0f, int layer = 3)
    {
        // Emptying the queue first means that Queued() afterwards holds what this one call added
        // and nothing of an earlier frame.
        ClearQueued();
        m_Renderer->Render(m_Camera, viewDistance, layer, density);
    }
    // The camera in the terrain's own space, in which the patch meshes have their bounds: a camera
    // at (30, 20, 70) is at (70, 25, 50) here.
    Vector3f Relative() const { return m_Camera->QueryComponent<Transform>()->GetPosition() - kPosition; }

    // The patches the window around the camera holds that have objects.
    std::set<int> ExpectedRequested(float V) const
    {
        const Vector3f r = Relative();
        const int P = kPatches;
        // The clamp works on doubles and converts to int last, since converting a value that int
        // cannot hold is undefined. A window wholly beside the grid still keeps the border patches
        // nearest to it, as both of its ends clamp to the same edge.
        const auto clampToGrid = [&](double v) { return int(std::max(0.0, std::min(double(P - 1), v))); };
        // The centre is the patch corner nearest to the camera, the half width the view distance
        // in patches, rounded up, plus one. For the camera at (70, 50) and V = 35 the centre is
        // (4, 3) and the half width ceil(1.75) + 1 = 3, so x runs from 1 to 7 and z from 0 to 6.
        const double cx = std::floor(r.x * P / kSize.x + 0.5), cz = std::floor(r.z * P / kSize.z + 0.5);
        const double hx = std::ceil(V * P / kSize.x) + 1, hz = std::ceil(V * P / kSize.z) + 1;
        std::set<int> keys;
        for (int z = clampToGrid(cz - hz); z <= clampToGrid(cz + hz); ++z)
            for (int x = clampToGrid(cx - hx); x <= clampToGrid(cx + hx); ++x)
                if (!data->GetDetailDatabase().IsPatchEmpty(x, z))
                    keys.insert(x + z * P);
        return keys;
    }
    bool ExpectedVisible(const Mesh* mesh, float V) const
    {
        // A record whose mode has no objects in the patch has no mesh and can never be visible.
        if (mesh == nullptr)
            return false;
        // Measured in terrain space, where both the camera and the bounds are relative to the
        // terrain. A box exactly at the view distance still passes.
        if (SqrDistancePointAABB(Relative(), mesh->GetBounds()) > V * V)
            return false;
        Plane planes[6];
        ExtractFrustumPlanesFromMatrix(m_Camera->GetWorldToClipMatrix(), planes);
        // The frustum planes come from the world-to-clip matrix and so lie in world space. The
        // copied box is therefore moved by the terrain's position before the two are compared.
        AABB world = mesh->GetBounds();
        world.GetCenter() += kPosition;
        return IntersectAABBFrustum(world, planes);
    }
    std::multiset<const Mesh*> QueuedMeshes(int mode) const
    {
        // A multiset, so that a mesh queued twice does not compare equal to one queued once.
        // Renderers are assigned to a mode by the instance ID of their material.
        std::multiset<const Mesh*> meshes;
        for (IntermediateRenderer* renderer : Queued())
            if (renderer->GetMaterial(0).GetInstanceID() == m_Renderer->GetMaterial(mode)->GetInstanceID())
                meshes.insert(renderer->GetMesh());
        return meshes;
    }

    TerrainData* data = nullptr;
    std::unique_ptr<DetailRenderer> m_Renderer;
};

// ------------------------------------------------------------------ camera path

TEST_F(DetailRendererTest, RecordsFollowTheWindowAndLeavingOnesAreDrawnOnceMoreThenEvicted)
{
    MakeTerrain();
    const float V = 35.0f;
    struct Seen
    {
        const Mesh* mesh;
        // The ID is kept beside the pointer because a destroyed mesh can no longer be asked for
        // it. Zero stands for a record without a mesh.
        int meshID;
        bool visible;
    };
    // Last frame's records per mode, keyed like the cache by x + z * 8. They are copied because an
    // evicted record is gone from the cache by the time its last draw is checked.
    std::map<int, Seen> previous[3];
    int evictedDrawn = 0, evicted = 0, kept = 0, drawn = 0;
    std::vector<int> retiredIDs;
    for (int frame = 0; frame < 24; ++frame)
    {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        // A flight across the terrain, turning, with a jump halfway that
        // takes patches in view out of the window at once.
        const float s = float(frame) / 23.0f;
        // Between frames 11 and 12 the camera goes from about (31, 58) to (-31, 132) in x and z.
        // The window's columns change from 1..7 to 0..3 and its rows from 0..5 to 3..7, so columns
        // 4 to 7 and rows 0 to 2 leave together.
        const float jump = frame >= 12 ? 70.0f : 0.0f;
        Look(Vector3f(-60.0f + 190.0f * s - jump, 25.0f, 40.0f + 80.0f * s * s + jump),
             EulerToQuaternion(Vector3f(0.35f, 0.9f - 1.6f * s, 0.0f)));
        Render(V);
        // The meshes evicted by the last call are gone now.
        for (int id : retiredIDs)
            EXPECT_EQ(nullptr, Object::FindInstanceInMemory(id));
        retiredIDs.clear();

        const std::set<int> requested = ExpectedRequested(V);
        for (int mode = 0; mode < 3; ++mode)
        {
            const DetailRenderer::PatchCache& cache = m_Renderer->GetPatchCache(mode);
            std::set<int> keys;
            for (const auto& entry : cache)
                keys.insert(entry.first);
            // Equality checks both directions: no patch with objects is missing from the window,
            // and neither a patch outside it nor an empty one has a record.
            EXPECT_EQ(requested, keys) << "mode " << mode;

            std::multiset<const Mesh*> expected;
            std::map<int, Seen> now;
            for (const auto& entry : cache)
            {
                const DetailRenderer::PatchRecord& record = entry.second;
                EXPECT_EQ(entry.first, record.x + record.y * kPatches);
                // The stamp equals the renderer's own call counter, which shows that this call
                // touched each record still in the cache.
                EXPECT_EQ(m_Renderer->GetFrame(), record.lastFrame);
                EXPECT_EQ(record.mesh == nullptr, record.empty);
                const auto before = previous[mode].find(entry.first);
                if (before != previous[mode].end())
                {
                    // The same pointer as a frame ago means the mesh was reused while its patch
                    // stayed in the window.
                    EXPECT_EQ(before->second.mesh, record.mesh) << "generated once";
                    ++kept;
                }
                const bool visible = ExpectedVisible(record.mesh, V);
                EXPECT_EQ(visible, record.visible) << entry.first;
                if (visible)
                    expected.insert(record.mesh);
                // The ID is read now, while the mesh is certainly alive, for use once the patch
                // has left the window.
                now[entry.first] = Seen{ record.mesh, record.mesh != nullptr ? record.mesh->GetInstanceID() : 0, visible };
            }
            // Left the window: drawn once more with last frame's visibility, then evicted.
            for (const auto& entry : previous[mode])
                if (!requested.count(entry.first))
                {
                    ++evicted;
                    if (entry.second.visible)
                    {
                        expected.insert(entry.second.mesh);
                        ++evictedDrawn;
                    }
                    if (entry.second.meshID != 0)
                        retiredIDs.push_back(entry.second.meshID);
                }
            EXPECT_TRUE(expected == QueuedMeshes(mode)) << "mode " << mode;
            drawn += int(expected.size());
            // Evicted patches are not in the new map, so they are expected in the queue for a
            // single extra frame.
            previous[mode] = now;
        }
        // The list was emptied at the top of the frame and refilled across the three modes. Meshes
        // evicted in this call must still be held, because their last draw has just been queued;
        // records without a mesh do not count.
        EXPECT_EQ(retiredIDs.size(), m_Renderer->GetRetiredMeshCount());
    }
    // The path shows every case.
    EXPECT_GT(kept, 0);
    EXPECT_GT(drawn, 0);
    EXPECT_GT(evicted, 0);
    EXPECT_GT(evictedDrawn, 0);
    // Every queued renderer: the mode's material, the layer, the lightmap
    // index, the terrain's position, no shadows cast.
    for (IntermediateRenderer* renderer : Queued())
    {
        // The queue still holds the last frame of the path, as it is emptied at the start of
        // Render. 3 is the default layer of that helper.
        EXPECT_EQ(3, renderer->GetLayer());
        EXPECT_EQ(17, renderer->GetLightmapIndex());
        EXPECT_EQ(kPosition, renderer->GetWorldMatrix().GetPosition());
        EXPECT_FALSE(renderer->GetCastShadows());
        EXPECT_TRUE(renderer->GetReceiveShadows());
    }
    // A reload drops the records and the retired meshes at once, without the extra frame that a
    // patch leaving the window gets.
    m_Renderer->ReloadAllDetails();
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_TRUE(m_Renderer->GetPatchCache(mode).empty());
    EXPECT_EQ(0u, m_Renderer->GetRetiredMeshCount());
}

// ------------------------------------------------------------------ the property block

TEST_F(DetailRendererTest, ThePropertyBlockOfEachModeMakesGrassWaveAndFade)
{
    MakeTerrain();
    const float V = 50.0f;
    const struct
    {
        const char* what;
        // Angles in radians. The rolled view matters because the expected axes below are built
        // from the view direction and the world's up alone, so the grass must not tilt with the
        // camera.
        Vector3f euler;
    } views[] = { { "level", Vector3f(0, 0.7f, 0) }, { "looking down", Vector3f(0.6f, -0.4f, 0) }, { "rolled", Vector3f(0.3f, 1.2f, 0.5f) } };
    for (const auto& view : views)
    {
        SCOPED_TRACE(view.what);
        const Quaternionf rotation = EulerToQuaternion(view.euler);
        Look(Vector3f(30.0f, 20.0f, 70.0f), rotation);
        Render(V);
        // Up: the world's up without its part along the view; right: across it.
        const Vector3f forward = RotateVectorByQuat(rotation, Vector3f(0, 0, 1));
        const Vector3f worldUp(0, 1, 0);
        const Vector3f up = NormalizeSafe(worldUp - forward * Dot(worldUp, forward));
        // The negated forward gives the axis its sign: for a view along +z with up +y the product
        // is +x, where the plain forward would give -x.
        const Vector3f right = NormalizeSafe(Cross(-forward, up));
        EXPECT_NEAR(0.0f, Dot(up, forward), 1e-5f);
        const Vector3f r = Relative();
        int seen[3] = { 0, 0, 0 };
        for (IntermediateRenderer* renderer : Queued())
        {
            // The mode is found through the material, and -1 left over means the renderer uses
            // none of the three.
            int mode = -1;
            for (int m = 0; m < 3; ++m)
                if (renderer->GetMaterial(0).GetInstanceID() == m_Renderer->GetMaterial(m)->GetInstanceID())
                    mode = m;
            ASSERT_GE(mode, 0);
            ++seen[mode];
            const std::vector<BlockEntry> entries = PropertyBlockEntries(*renderer);
            // The entries are compared by index, so their order counts as well as their values.
            // With V = 50 the squared distance is 2500 and its inverse 0.0004. In the wave vector
            // the time is 0 because the world stands still, the second value is 0.6 * 0.4 = 0.24,
            // and the third is 0.3 * 6 = 1.8, or 0 in mode 1.
            const struct
            {
                const char* name;
                std::vector<float> values;
            } expected[] = {
                { "_maxDistanceSqr", { V * V } },
                { "_CameraPosition", { r.x, r.y, r.z, 1.0f / (V * V) } },
                { "_WaveAndDistance", { 0.0f, 0.6f * 0.4f, mode == 1 ? 0.0f : 0.3f * 6.0f, V * V } },
                { "_WavingTint", { 0.7f, 0.6f, 0.5f, 1.0f } },
                { "_CameraRight", { right.x, right.y, right.z, 0.0f } },
                { "_CameraUp", { up.x, up.y, up.z, 0.0f } },
            };
            // This must stop the test on a mismatch, since the loop indexes both lists by the
            // number of entries found.
            ASSERT_EQ(std::size(expected), entries.size());
            for (size_t i = 0; i < entries.size(); ++i)
            {
                EXPECT_EQ(GetShaderPropertyID(expected[i].name), entries[i].id) << expected[i].name;
                ASSERT_EQ(expected[i].values.size(), entries[i].values.size()) << expected[i].name;
                for (size_t c = 0; c < entries[i].values.size(); ++c)
                    EXPECT_NEAR(expected[i].values[c], entries[i].values[c], 1e-5f) << expected[i].name << "[" << c << "]";
            }
        }
        for (int mode = 0; mode < 3; ++mode)
            EXPECT_GT(seen[mode], 0) << "mode " << mode;
    }
    // The materials: the atlas as "_MainTex", the cut-off.
    for (int mode = 0; mode < 3; ++mode)
    {
        Zorva::Material* material = m_Renderer->GetMaterial(mode);
        EXPECT_EQ(13, material->GetHideFlags());
        EXPECT_FLOAT_EQ(0.375f, material->GetFloat(GetShaderPropertyID("_Cutoff")));
        EXPECT_EQ(data->GetDetailDatabase().GetAtlasTexture(), material->GetTexture(GetShaderPropertyID("_MainTex")));
    }
}

TEST_F(DetailRendererTest, WaveTimeAdvancesOnlyWhileTheWorldPlaysAndFramesCountEveryCall)
{
    MakeTerrain();
    Look(Vector3f(30.0f, 20.0f, 70.0f), Quaternionf::identity);
    // Half a second passes before the world plays. The wave time must ignore it, while the frame
    // counter still counts the call.
    AdvanceGameTimeTo(0.5);
    Render(40.0f);
    EXPECT_EQ(0.0f, m_Renderer->GetWaveTime());
    SetWorldPlaying(true);
    const float strength = data->GetDetailDatabase().GetWavingGrassStrength();
    float expected = 0.0f;
    for (double t : { 0.52, 0.6, 0.61 })
    {
        const float before = float(GetTimeManager().GetCurTime());
        AdvanceGameTimeTo(t);
        const float delta = GetTimeManager().GetDeltaTime();
        EXPECT_NEAR(float(t) - before, delta, 1e-5f);
        Render(40.0f);
        // Each step adds the frame's time times the strength times 0.05. The first one adds 0.02 *
        // 0.4 * 0.05 = 0.0004, and the three together, over 0.11 s, add 0.0022.
        expected += delta * strength * 0.05f;
        EXPECT_NEAR(expected, m_Renderer->GetWaveTime(), 1e-7f);
    }
    SetWorldPlaying(false);
    AdvanceGameTimeTo(0.7);
    Render(40.0f);
    EXPECT_NEAR(expected, m_Renderer->GetWaveTime(), 1e-7f);
    // One call before playing, three during it and one after make five.
    EXPECT_EQ(5, m_Renderer->GetFrame());
}

// ------------------------------------------------------------------ density, empty grids, unsupported modes

TEST_F(DetailRendererTest, DensitiesAreClampedAndACachedMeshKeepsItsDensity)
{
    MakeTerrain();
    Look(Vector3f(30.0f, 20.0f, 70.0f), EulerToQuaternion(Vector3f(0.4f, 0.3f, 0)));
    const struct
    {
        // The density passed to Render beside the one the meshes must show: values above one
        // become one, and negative or undefined ones become zero.
        float given, used;
    } rows[] = { { 1.5f, 1.0f }, { 1.0f, 1.0f }, { 0.5f, 0.5f }, { -1.0f, 0.0f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.given);
        // Without the reload the later rows would find the meshes of the first row still cached,
        // at their old density.
        m_Renderer->ReloadAllDetails();
        Render(40.0f, row.given);
        size_t records = 0;
        for (int mode = 0; mode < 3; ++mode)
            for (const auto& entry : m_Renderer->GetPatchCache(mode))
            {
                ++records;
                // The reference is built straight from the database with the clamped density. It
                // belongs to the test, which destroys it after comparing the vertex counts.
                Mesh* reference = data->GetDetailDatabase().CreatePatchMesh(entry.second.x, entry.second.y, kSize, 17, mode, row.used);
                ASSERT_EQ(reference == nullptr, entry.second.mesh == nullptr);
                if (reference != nullptr)
                {
                    EXPECT_EQ(reference->GetVertexCount(), entry.second.mesh->GetVertexCount());
                    DestroySingleObject(reference);
                }
            }
        // Even at density zero the patches in the window get records, which then have no mesh. The
        // check also keeps the loop above from passing over nothing.
        EXPECT_GT(records, 0u);
        if (row.used == 0.0f)
        {
            EXPECT_TRUE(Queued().empty()) << "no object at all";
        }
    }
    // A density change leaves the cached meshes alone.
    m_Renderer->ReloadAllDetails();
    Render(40.0f, 1.0f);
    std::map<int, size_t> counts;
    for (const auto& entry : m_Renderer->GetPatchCache(2))
        counts[entry.first] = entry.second.mesh != nullptr ? entry.second.mesh->GetVertexCount() : 0;
    // The camera has not moved and nothing was reloaded, so the same records answer with the
    // meshes made at density 1.
    Render(40.0f, 0.25f);
    for (const auto& entry : m_Renderer->GetPatchCache(2))
        EXPECT_EQ(counts[entry.first], entry.second.mesh != nullptr ? entry.second.mesh->GetVertexCount() : 0);
}

TEST_F(DetailRendererTest, AGridWithoutPatchesCountsFramesAndDrawsNothing)
{
    MakeTerrain();
    // The grid is taken away after the renderer was built on it, so the renderer has to notice the
    // change at its next call.
    data->GetDetailDatabase().SetDetailResolution(0, 8);
    ASSERT_EQ(0, data->GetDetailDatabase().GetPatchCount());
    SetWorldPlaying(true);
    for (int i = 1; i <= 3; ++i)
    {
        AdvanceGameTimeTo(0.1 * i);
        Render(40.0f);
        EXPECT_EQ(i, m_Renderer->GetFrame());
        EXPECT_TRUE(Queued().empty());
    }
    // The wave time has moved although there was no patch to draw, so it does not depend on the
    // window.
    EXPECT_GT(m_Renderer->GetWaveTime(), 0.0f);
}

TEST_F(DetailRendererTest, WithoutProgramsTheBillboardModeIsNeitherGeneratedNorDrawn)
{
    MakeTerrain(false);
    Look(Vector3f(30.0f, 20.0f, 70.0f), EulerToQuaternion(Vector3f(0.4f, 0.3f, 0)));
    Render(60.0f);
    EXPECT_TRUE(m_Renderer->GetPatchCache(0).empty());
    EXPECT_FALSE(m_Renderer->GetPatchCache(1).empty());
    EXPECT_FALSE(m_Renderer->GetPatchCache(2).empty());
    EXPECT_TRUE(QueuedMeshes(0).empty());
    EXPECT_FALSE(QueuedMeshes(2).empty());
}

// ------------------------------------------------------------------ saturated windows

TEST_F(DetailRendererTest, WindowsOfEndlessOrUndefinedSizeSaturateToTheGrid)
{
    // The view distances, positions and sizes below make the window's arithmetic infinite or
    // undefined. By the formula in ExpectedRequested, a terrain of no size gives 70 * 8 / 0, which
    // is infinite, and with the camera at its origin 0 / 0, which is not a number.
    MakeTerrain();
    std::set<int> all;
    for (int z = 0; z < kPatches; ++z)
        for (int x = 0; x < kPatches; ++x)
            if (!data->GetDetailDatabase().IsPatchEmpty(x, z))
                all.insert(x + z * kPatches);
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* what;
        Vector3f position;
        float viewDistance;
        Vector3f size;
        bool everyPatch;
    } rows[] = {
        { "endless view distance", Vector3f(30, 20, 70), inf, kSize, true },
        { "huge view distance", Vector3f(30, 20, 70), 3e38f, kSize, true },
        { "undefined view distance", Vector3f(30, 20, 70), std::numeric_limits<float>::quiet_NaN(), kSize, true },
        { "camera far beyond the terrain", Vector3f(3e37f, 20, -3e37f), 40.0f, kSize, false },
        { "a terrain of no size", Vector3f(30, 20, 70), 40.0f, Vector3f(0, 30, 0), true },
        { "a terrain of no size, camera at its origin", kPosition, 40.0f, Vector3f(0, 30, 0), true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        data->GetHeightmap().SetSize(row.size);
        // Each row starts with empty caches. Otherwise patches of the row before would leave the
        // window and be drawn once more, which would spoil the check for an empty queue.
        m_Renderer->ReloadAllDetails();
        Look(row.position, Quaternionf::identity);
        Render(row.viewDistance);
        std::set<int> keys;
        for (const auto& entry : m_Renderer->GetPatchCache(2))
            keys.insert(entry.first);
        if (row.everyPatch)
            EXPECT_EQ(all, keys);
        else
        {
            // The clamped window's corner patches only.
            EXPECT_FALSE(keys.empty());
            // The camera lies far out at +x and -z, so both ends of the window clamp to column 7
            // and row 0. Patch (7, 0) has objects, since 7 % 3 is 1, and the set is therefore not
            // empty.
            EXPECT_LE(keys.size(), 4u);
            EXPECT_TRUE(Queued().empty());
        }
    }
}

// ------------------------------------------------------------------ the node pool

TEST_F(DetailRendererTest, CacheNodesComeFromAPoolOfMapNodes)
{
    MemoryPool& pool = DetailRenderer::GetNodePool();
    EXPECT_EQ(32768u, pool.GetBubbleSize());
    // A map allocates nodes that hold an entry together with its tree links, so the pool's
    // elements have the size of a node and not of a bare entry.
    EXPECT_EQ(PoolNodeSize<DetailRenderer::CacheEntry>(), pool.GetElementSize());
    // A map on a pool of that element size: one more entry than a bubble
    // holds takes a second bubble, so every node was the pool's.
    MemoryPool fresh(false, "mempoolalloc", PoolNodeSize<DetailRenderer::CacheEntry>(), 32768);
    {
        // Bound to a pool of its own, whose bubble count starts without nodes from any renderer.
        DetailRenderer::PatchCache cache{ std::less<int>(), PoolElementAllocator<DetailRenderer::CacheEntry>(&fresh) };
        for (uint32_t i = 0; i <= fresh.GetElementsPerBubble(); ++i)
            cache[int(i)].x = int(i);
        EXPECT_EQ(2u, fresh.GetBubbleCount());
    }
    MakeTerrain();
    Look(Vector3f(30.0f, 20.0f, 70.0f), Quaternionf::identity);
    Render(1e6f);
    // The pool is reached through a static call and is not this renderer's alone, so just a lower
    // bound is checked.
    EXPECT_GE(pool.GetBubbleCount(), 1u);
}
} // namespace

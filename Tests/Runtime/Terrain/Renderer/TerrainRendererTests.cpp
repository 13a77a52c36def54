// The terrain renderer on the recording device: the drawn patches of a
// 513 x 513 map for a table of views against the reference choice, also for
// two and four neighbouring terrains; the patch meshes' vertices and the
// stitched strips of the 16 masks; the meshes kept over a camera flight and
// the one-frame renderers queued for them; data that does not resolve.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Runtime/Terrain/Renderer/PatchChoiceReference.h"
#include "Tests/Runtime/Terrain/Renderer/TerrainRenderTestSupport.h"
#include "Tests/Runtime/Terrain/TerrainTestSupport.h"

namespace
{
// On a 513 x 513 map these 1000 units span 512 cells, so samples lie 1.953125 apart and a level-0
// patch of 16 cells is 31.25 units wide. The camera positions and patch indices in the tests below
// rest on these figures.
const Vector3f kMapSize(1000.0f, 120.0f, 1000.0f);

// Drives one or more terrain renderers through whole frames against a single camera. A test adds
// terrains with NewRenderer, calls Frame with a view, then reads the outcome from the renderers'
// patches (Drawn) and from the camera's queue (QueuedFor). The order in which renderers are added
// is the terrain number used in DrawnPatch and in the reference grid.
class TerrainRendererTest : public TerrainRenderTest
{
protected:
    void SetUp() override
    {
        TerrainRenderTest::SetUp();
        // The first two provide the splat passes and the last the base map shader; the splat
        // material test looks for the shader names they yield on the queued renderers.
        RegisterFixtureShaders({ "SplatFirstPass", "SplatAddPass", "Diffuse" });
    }
    void TearDown() override
    {
        // The queue goes first because its entries refer to the patches' meshes, and the renderers
        // that made those meshes are dropped on the next line.
        ClearQueued();
        m_Renderers.clear();
        TerrainRenderTest::TearDown();
    }

    // Hides the base overload and reorders its arguments: the size comes last here so that it can
    // default to kMapSize.
    TerrainData* NewTerrain(int resolution, float periodsX, float periodsZ, const Vector3f& size = kMapSize)
    {
        return TerrainRenderTest::NewTerrain(resolution, size, periodsX, periodsZ);
    }
    TerrainRenderer& NewRenderer(TerrainData* data, const Vector3f& position, int lightmapIndex = -1)
    {
        // Held by pointer, so the reference returned stays valid when a later call makes the
        // vector grow. It ends with m_Renderers.clear().
        m_Renderers.emplace_back(new TerrainRenderer(PPtr<TerrainData>(data), position, lightmapIndex));
        return *m_Renderers.back();
    }
    void Look(const PatchChoiceView& view)
    {
        m_Camera->QueryComponent<Transform>()->SetPosition(view.position);
        m_Camera->SetFov(view.fovDegrees);
        m_Camera->SetNear(view.nearClip);
        // Only the height varies between views; the width stays at 640. The view's maximum level,
        // pixel error and splat distance are not camera state, so Frame hands them to RenderStep1
        // instead.
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, 640.0f, view.viewportHeight));
    }
    // The three steps on every renderer, in the order the terrains' owner runs them.
    void Frame(const PatchChoiceView& view)
    {
        ClearQueued();
        Look(view);
        for (auto& renderer : m_Renderers)
            renderer->RenderStep1(*m_Camera, view.maxLOD, view.pixelError, view.splatDistance);
        // The loops stay separate so that every terrain has finished one step before any starts
        // the next. Splits and edge masks can depend on the patches of a neighbouring terrain.
        for (auto& renderer : m_Renderers)
            renderer->RenderStep2();
        // The 5 is the layer that the splat material test expects back from each queued renderer.
        for (auto& renderer : m_Renderers)
            renderer->RenderStep3(m_Camera, 5, false);
    }
    // The splat flag is part of the entry, so a patch drawn at the right place and level but with
    // the wrong kind of material still counts as a difference.
    std::set<DrawnPatch> Drawn() const
    {
        std::set<DrawnPatch> drawn;
        for (size_t t = 0; t < m_Renderers.size(); ++t)
            for (const TerrainPatch& patch : m_Renderers[t]->GetPatches())
                if (patch.state == TerrainPatch::kDrawn)
                    drawn.insert(DrawnPatch{ int(t), patch.x, patch.y, patch.level, patch.useSplat });
        return drawn;
    }
    // The places run parallel to m_Renderers, entry t for renderer t, so there must be at least as
    // many. The result keeps pointers to the heightmaps, and the terrain data has to outlive it.
    std::vector<ReferenceTerrain> Grid(const std::vector<std::pair<int, int>>& places) const
    {
        std::vector<ReferenceTerrain> grid;
        for (size_t t = 0; t < m_Renderers.size(); ++t)
        {
            const TerrainData* data = m_Renderers[t]->GetTerrainData();
            grid.push_back(ReferenceTerrain{ &data->GetHeightmap(), m_Renderers[t]->GetPosition(), places[t].first, places[t].second });
        }
        return grid;
    }
    // The drawn set against the reference, coverage, balance and the edge masks.
    void ExpectReferenceChoice(const std::vector<ReferenceTerrain>& grid, const PatchChoiceView& view, ReferenceChoice* out = nullptr)
    {
        Frame(view);
        const ReferenceChoice reference = ReferencePatchChoice(grid, view);
        const std::set<DrawnPatch> drawn = Drawn();
        EXPECT_EQ(reference.drawn.size(), drawn.size());
        EXPECT_TRUE(reference.drawn == drawn) << Difference(reference.drawn, drawn);
        EXPECT_EQ("", CheckCoverage(grid, drawn));
        EXPECT_EQ("", CheckBalanced(grid, drawn));
        // Worked out from the patches really drawn, not from the reference set, so a wrong choice
        // and a wrong mask are reported separately.
        const std::map<DrawnPatch, int> masks = ExpectedEdgeMasks(grid, drawn);
        for (size_t t = 0; t < m_Renderers.size(); ++t)
            for (const TerrainPatch& patch : m_Renderers[t]->GetPatches())
                if (patch.state == TerrainPatch::kDrawn)
                {
                    // Built with the same fields as in Drawn, the splat flag included; at() throws
                    // if the key is not in the map.
                    const DrawnPatch key{ int(t), patch.x, patch.y, patch.level, patch.useSplat };
                    EXPECT_EQ(masks.at(key), patch.edgeMask) << t << ":(" << patch.x << ", " << patch.y << ", " << patch.level << ")";
                }
        if (out != nullptr)
            *out = reference;
    }
    // Lists both directions of the mismatch, for example "missing 0:(3, 4, 1 splat) extra 0:(3, 4,
    // 1)" when only the splat flag is wrong. Equal sets give an empty text.
    static std::string Difference(const std::set<DrawnPatch>& expected, const std::set<DrawnPatch>& got)
    {
        std::ostringstream text;
        for (const DrawnPatch& p : expected)
            if (!got.count(p))
                text << "missing " << p.terrain << ":(" << p.x << ", " << p.y << ", " << p.level << (p.splat ? " splat" : "") << ") ";
        for (const DrawnPatch& p : got)
            if (!expected.count(p))
                text << "extra " << p.terrain << ":(" << p.x << ", " << p.y << ", " << p.level << (p.splat ? " splat" : "") << ") ";
        return text.str();
    }
    // The renderers queued for the camera whose mesh is the patch's.
    std::vector<IntermediateRenderer*> QueuedFor(const TerrainPatch& patch)
    {
        // Keeps the order of the camera's queue. The splat material test relies on it: entry 0 has
        // to be the first pass and entry 1 the add pass.
        std::vector<IntermediateRenderer*> found;
        for (BaseRenderer* renderer : m_Camera->GetIntermediateRenderers())
        {
            // An unchecked cast, valid as long as everything in this queue is an
            // IntermediateRenderer.
            IntermediateRenderer* intermediate = static_cast<IntermediateRenderer*>(renderer);
            if (intermediate->GetMesh() == patch.mesh)
                found.push_back(intermediate);
        }
        return found;
    }

    // Owns the renderers. The position in the vector is the terrain number, so a test that clears
    // it starts again from terrain 0.
    std::vector<std::unique_ptr<TerrainRenderer>> m_Renderers;
};

// ------------------------------------------------------------------ patch choice

struct ChoiceRow
{
    const char* what;
    // The numbers after the position are, in order, field of view, near clip, viewport height,
    // pixel error, maximum level and splat distance.
    PatchChoiceView view;
    // Whether the selection alone leaves patches two levels apart, so the
    // row shows the balancing at work.
    bool balances;
};

TEST_F(TerrainRendererTest, ThePatchChoiceOfOneTerrainIsTheReferenceChoiceForEveryView)
{
    TerrainData* data = NewTerrain(513, 2.0f, 3.0f);
    // Narrow spikes on gentle waves: fine patches beside coarse ones.
    const float spike[9] = { 0.9f, 0.95f, 0.9f, 0.95f, 1.0f, 0.95f, 0.9f, 0.95f, 0.9f };
    // The 3 x 3 spikes start at samples (40, 300), (123, 259) and so on to (455, 95), all within
    // the 513 samples.
    for (int i = 0; i < 6; ++i)
        data->GetHeightmap().SetHeights(40 + 83 * i, 300 - 41 * i, 3, 3, spike, false);
    NewRenderer(data, Vector3f(-100.0f, -20.0f, 50.0f));
    // The height in the map plus the terrain's y of -20 puts the camera exactly on the surface at
    // 0.3 and 0.6 of the map.
    const float inside = data->GetHeightmap().GetInterpolatedHeight(0.3f, 0.6f) - 20.0f;
    const ChoiceRow rows[] = {
        { "above the middle", { Vector3f(400, 150, 550), 60, 0.3f, 480, 5, 0, 150 }, true },
        { "low over an edge", { Vector3f(-90, 40, 700), 90, 1.0f, 320, 2, 0, 80 }, true },
        { "far outside, narrow view, tall screen", { Vector3f(-900, 300, -700), 20, 0.3f, 1536, 1, 0, 100 }, true },
        { "finest level capped at 2", { Vector3f(300, 80, 300), 60, 0.3f, 480, 0.5f, 2, 200 }, false },
        { "a pixel error the root meets at once", { Vector3f(400, 150, 550), 60, 0.3f, 480, 1e7f, 0, 150 }, false },
        { "the maximum level at the root", { Vector3f(400, 30, 550), 60, 0.3f, 480, 0.1f, 5, 150 }, false },
        { "a maximum level above the root's", { Vector3f(400, 30, 550), 60, 0.3f, 480, 0.1f, 7, 150 }, false },
        { "inside a level-0 patch", { Vector3f(-100 + 0.3f * 1000, inside, 50 + 0.6f * 1000), 60, 0.3f, 480, 4, 0, 0.5f }, true },
        { "no splat distance", { Vector3f(400, 150, 550), 45, 0.3f, 480, 3, 1, 0 }, true },
    };
    // The grid points at the heightmap rather than copying samples, so it serves every row; the
    // heights do not change any more from here on.
    const std::vector<ReferenceTerrain> grid = Grid({ { 0, 0 } });
    for (const ChoiceRow& row : rows)
    {
        SCOPED_TRACE(row.what);
        ReferenceChoice reference;
        ExpectReferenceChoice(grid, row.view, &reference);
        // Checked in both directions: a row marked true has to force at least one split, and a row
        // marked false none. A change of the heights or views can therefore require new flags in
        // the table.
        EXPECT_EQ(row.balances, reference.forcedSplits > 0) << reference.forcedSplits;
    }

    // The edge cases by name: the root alone...
    for (int r : { 4, 5, 6 })
    {
        // The indices 4, 5 and 6 are positions in the table above, as is the 7 further down, so
        // rows cannot be inserted or moved without adjusting them.
        Frame(rows[r].view);
        const std::set<DrawnPatch> drawn = Drawn();
        ASSERT_EQ(1u, drawn.size()) << rows[r].what;
        // 512 cells in patches of 16 make 32 level-0 patches a side, and 32 = 2^5 puts the root at
        // level 5. The camera's x and z lie within the terrain, so the root's box is nearer than
        // the splat distance of 150.
        EXPECT_EQ(5, drawn.begin()->level);
        EXPECT_TRUE(drawn.begin()->splat);
    }
    // ...and the level-0 patch the camera stands in, with the splat materials.
    Frame(rows[7].view);
    // 0.3 * 32 = 9.6 and 0.6 * 32 = 19.2 give patch (9, 19). It spans 281.25 to 312.5 by 593.75 to
    // 625 in map units, and the camera stands at 300 by 600.
    const TerrainPatch* under = m_Renderers[0]->GetPatch(int(0.3f * 32), int(0.6f * 32), 0);
    ASSERT_NE(nullptr, under);
    EXPECT_EQ(TerrainPatch::kDrawn, under->state);
    // The splat distance is only 0.5 in this row, so the flag depends on the camera being inside
    // the patch's box or almost touching it.
    EXPECT_TRUE(under->useSplat);
}

TEST_F(TerrainRendererTest, BalancingReachesAcrossTwoAndFourNeighbouringTerrains)
{
    // Rough and smooth terrains side by side: the smooth one is drawn coarse
    // where the rough one beside it is fine.
    const float side = kMapSize.x;
    // Both lists have one entry per terrain: the grid cell it occupies and the wave periods along
    // x and z. A higher number of periods makes rougher ground.
    struct Layout
    {
        const char* what;
        std::vector<std::pair<int, int>> places;
        std::vector<std::pair<float, float>> periods;
    };
    const Layout layouts[] = {
        { "two side by side", { { 0, 0 }, { 1, 0 } }, { { 6.0f, 5.0f }, { 0.5f, 0.5f } } },
        { "four in a square", { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } }, { { 0.5f, 0.5f }, { 6.0f, 4.0f }, { 5.0f, 6.0f }, { 0.25f, 0.5f } } },
    };
    for (const Layout& layout : layouts)
    {
        SCOPED_TRACE(layout.what);
        m_Renderers.clear();
        // Looks a terrain up by its grid cell, which is how each one finds its neighbours once all
        // of them exist.
        std::map<std::pair<int, int>, TerrainRenderer*> at;
        for (size_t t = 0; t < layout.places.size(); ++t)
        {
            TerrainData* data = NewTerrain(513, layout.periods[t].first, layout.periods[t].second);
            at[layout.places[t]] = &NewRenderer(data, Vector3f(side * layout.places[t].first, 0.0f, side * layout.places[t].second));
        }
        // A second pass over the terrains, since a neighbour must have been created before it can
        // be linked.
        for (auto& entry : at)
        {
            const auto neighbour = [&](int dx, int dy) -> TerrainRenderer* {
                auto found = at.find({ entry.first.first + dx, entry.first.second + dy });
                return found != at.end() ? found->second : nullptr;
            };
            // The order is -x, +z, +x, -z. In the square, terrain (0, 0) gets null, (0, 1), (1, 0)
            // and null.
            entry.second->SetNeighbors(neighbour(-1, 0), neighbour(0, 1), neighbour(1, 0), neighbour(0, -1));
        }
        const std::vector<ReferenceTerrain> grid = Grid(layout.places);
        // The first camera stands over the border x = 1000, the second near the corner where four
        // terrains meet in the square layout, the third outside the terrains with level 1 as the
        // finest.
        const PatchChoiceView views[] = {
            { Vector3f(side, 60, side * 0.5f), 60, 0.3f, 480, 2, 0, 200 },
            { Vector3f(side * 0.9f, 120, side * 1.05f), 75, 0.3f, 768, 3, 0, 120 },
            { Vector3f(-300, 200, -300), 40, 0.3f, 480, 1, 1, 100 },
        };
        // Summed over the views of one layout: a single view with a split forced across a border
        // is enough, but each layout needs one.
        int across = 0;
        for (const PatchChoiceView& view : views)
        {
            ReferenceChoice reference;
            ExpectReferenceChoice(grid, view, &reference);
            across += reference.forcedAcrossTerrains;
        }
        EXPECT_GT(across, 0) << "no view split a patch because of its neighbour terrain";
    }
}

// ------------------------------------------------------------------ meshes

// The Sobel normal of the stored samples, in double, reading past the
// border from the sample lookup given.
template<class Height>
Vector3f ReferenceNormal(const Heightmap& map, int x, int y, Height h)
{
    // Weights 1, 2, 1 across the direction of the difference. On a ramp that rises by 1 per sample
    // along x, dx = 4 * 2 = 8 and dz = 0.
    const double dx = (h(x + 1, y - 1) + 2 * h(x + 1, y) + h(x + 1, y + 1)) - (h(x - 1, y - 1) + 2 * h(x - 1, y) + h(x - 1, y + 1));
    const double dz = (h(x - 1, y + 1) + 2 * h(x, y + 1) + h(x + 1, y + 1)) - (h(x - 1, y - 1) + 2 * h(x, y - 1) + h(x + 1, y - 1));
    // The differences are divided by the sample spacing, so an uneven x and z scale tilts the
    // normal accordingly. With the ramp above and a spacing of 2, the normal before scaling to
    // unit length is (-4, 5, 0).
    const double nx = -dx / map.GetScale().x, ny = 5.0, nz = -dz / map.GetScale().z;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    return Vector3f(float(nx / length), float(ny / length), float(nz / length));
}

double SampleHeight(const Heightmap& map, int x, int y)
{
    // Clamping repeats the border sample for lookups outside the map, so the Sobel sum at an edge
    // sees a flat continuation.
    x = std::max(0, std::min(x, map.GetWidth() - 1));
    y = std::max(0, std::min(y, map.GetHeight() - 1));
    // Samples of equal x lie together: on a 513 x 513 map, (2, 3) is entry 2 * 513 + 3 = 1029. A
    // raw value of 16383 gives half of the y scale.
    return double(map.GetRawHeights()[size_t(x) * map.GetHeight() + y]) * map.GetScale().y / 32766.0;
}

TEST_F(TerrainRendererTest, PatchMeshesAtLevelsZeroAndTwoHoldTheHeightmapsSamplesAndNormals)
{
    TerrainData* data = NewTerrain(513, 2.0f, 3.0f);
    const Heightmap& map = data->GetHeightmap();
    const Vector3f origin(-100.0f, -20.0f, 50.0f);
    NewRenderer(data, origin, 3);
    const float inside = map.GetInterpolatedHeight(0.3f, 0.6f) + origin.y;
    // The level-0 case gets there through the camera standing on the ground. In the level-2 case a
    // pixel error of 0.01 asks for more detail than the maximum level of 2 lets through.
    const struct
    {
        int level;
        PatchChoiceView view;
    } cases[] = {
        { 0, { Vector3f(origin.x + 300, inside, origin.z + 600), 60, 0.3f, 480, 4, 0, 1 } },
        { 2, { Vector3f(origin.x + 300, inside, origin.z + 600), 60, 0.3f, 480, 0.01f, 2, 1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        Frame(c.view);
        // The distance in samples between neighbouring vertices, 1 at level 0 and 4 at level 2.
        // Dividing (9, 19) by it leads to patch (9, 19) at level 0 and to patch (2, 4) at level 2.
        const int s = 1 << c.level;
        const TerrainPatch* patch = m_Renderers[0]->GetPatch(int(0.3f * 32) / s, int(0.6f * 32) / s, c.level);
        ASSERT_NE(nullptr, patch);
        ASSERT_EQ(TerrainPatch::kDrawn, patch->state);
        ASSERT_NE(nullptr, patch->mesh);
        const Mesh& mesh = *patch->mesh;
        // 17 x 17 vertices for 16 x 16 cells; adjacent patches each hold their own copy of the
        // shared edge.
        ASSERT_EQ(289u, mesh.GetVertexCount());
        ASSERT_EQ(289u, mesh.GetNormals().size());
        ASSERT_EQ(289u, mesh.GetUV().size());
        for (int i = 0; i <= 16; ++i)
            for (int j = 0; j <= 16; ++j)
            {
                // At level 2, patch (2, 4) with i = 3 and j = 5 gives X = (32 + 3) * 4 = 140 and Y
                // = (64 + 5) * 4 = 276, stored as vertex 17 * 3 + 5 = 56.
                const int X = (16 * patch->x + i) * s, Y = (16 * patch->y + j) * s;
                const size_t k = size_t(17 * i + j);
                const Vector3f p = mesh.GetVertices()[k];
                // No origin is added: the vertices are relative to the terrain, whose position
                // reaches the renderer separately.
                EXPECT_FLOAT_EQ(X * map.GetScale().x, p.x);
                EXPECT_NEAR(SampleHeight(map, X, Y), p.y, 1e-4);
                EXPECT_FLOAT_EQ(Y * map.GetScale().z, p.z);
                // The texture coordinates run from 0 to 1 over the whole map, not over each patch.
                EXPECT_NEAR(X / 512.0, mesh.GetUV()[k].x, 1e-6);
                EXPECT_NEAR(Y / 512.0, mesh.GetUV()[k].y, 1e-6);
                // The Sobel lookups are one sample apart at both levels, even where the vertices
                // are 4 apart. A coarse patch thus has the same normal as a fine one at a shared
                // sample.
                const Vector3f n = ReferenceNormal(map, X, Y, [&](int x, int y) { return SampleHeight(map, x, y); });
                const Vector3f got = mesh.GetNormals()[k];
                EXPECT_NEAR(n.x, got.x, 2e-5);
                EXPECT_NEAR(n.y, got.y, 2e-5);
                EXPECT_NEAR(n.z, got.z, 2e-5);
            }
        // The mesh's bounds are the patch's, not moved by the terrain's position.
        const AABB local = map.GetPatchBounds(patch->x, patch->y, patch->level);
        EXPECT_EQ(local.GetCenter(), mesh.GetBounds().GetCenter());
        EXPECT_EQ(local.GetExtent(), mesh.GetBounds().GetExtent());
    }
}

TEST_F(TerrainRendererTest, TwoTerrainsSideBySideShareTheirBorderVerticesAndNormals)
{
    // One wave over both: the left terrain's last column is the right's first.
    const int resolution = 129;
    const Vector3f size(256.0f, 40.0f, 256.0f);
    TerrainData* left = NewTerrain(resolution, 1.0f, 1.0f, size);
    TerrainData* right = NewTerrain(resolution, 1.0f, 1.0f, size);
    const int w = left->GetHeightmap().GetWidth();
    for (TerrainData* data : { left, right })
    {
        // With w = 129, column 128 on the left and column 0 on the right both evaluate the wave at
        // 128, which gives them equal heights.
        const int offset = data == left ? 0 : w - 1;
        std::vector<float> values(size_t(w) * w);
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < w; ++x)
                values[size_t(y) * w + x] = 0.5f + 0.4f * std::sin(float(x + offset) * 0.07f) * std::cos(float(y) * 0.05f);
        data->GetHeightmap().SetHeights(0, 0, w, w, values.data(), false);
    }
    TerrainRenderer& a = NewRenderer(left, Vector3f(0, 0, 0));
    TerrainRenderer& b = NewRenderer(right, Vector3f(size.x, 0, 0));
    // The link has to be set on both sides, because each terrain looks only at its own neighbours
    // when it computes border normals.
    a.SetNeighbors(nullptr, nullptr, &b, nullptr);
    b.SetNeighbors(&a, nullptr, nullptr, nullptr);
    const int levels = a.GetLevels();
    const float border = left->GetHeightmap().GetInterpolatedHeight(1.0f, 0.5f);
    const PatchChoiceView views[] = {
        // Only the roots.
        { Vector3f(size.x, 100, 128), 60, 0.3f, 480, 1e7f, 0, 10 },
        // Level 0 at the border, where the camera stands.
        { Vector3f(size.x, border, 128), 60, 0.3f, 480, 3, 0, 10 },
    };
    for (const PatchChoiceView& view : views)
    {
        Frame(view);
        int compared = 0;
        for (int level = 0; level <= levels; ++level)
        {
            // Patches per side at this level. 128 cells give 8 at level 0, and the root level, 3,
            // has 1.
            const int n = 1 << (levels - level);
            for (int y = 0; y < n; ++y)
            {
                // The last column of the left terrain touches the first column of the right one;
                // rows correspond because both terrains start at z = 0.
                const TerrainPatch* pa = a.GetPatch(n - 1, y, level);
                const TerrainPatch* pb = b.GetPatch(0, y, level);
                // Only pairs of the same level share all 17 border vertices. Borders between
                // different levels are skipped here and are a matter of stitching.
                if (pa->state != TerrainPatch::kDrawn || pb->state != TerrainPatch::kDrawn)
                    continue;
                for (int j = 0; j <= 16; ++j)
                {
                    // The left patch's last vertices are 272 + j and the right patch's first are
                    // j. They are local, so the positions are added; the results must be exactly
                    // equal, as even a tiny difference could open a crack.
                    const Vector3f va = pa->mesh->GetVertices()[size_t(17 * 16 + j)] + a.GetPosition();
                    const Vector3f vb = pb->mesh->GetVertices()[size_t(j)] + b.GetPosition();
                    EXPECT_EQ(va, vb) << level << " " << y << " " << j;
                    EXPECT_EQ(pa->mesh->GetNormals()[size_t(17 * 16 + j)], pb->mesh->GetNormals()[size_t(j)]);
                    ++compared;
                }
            }
        }
        // Guards against a view in which no pair qualified and the loops above compared nothing.
        EXPECT_GT(compared, 0);
    }
    // The border normal reads the neighbour's samples: it is the normal of
    // the joined map, not that of a clamped edge.
    const Heightmap& map = left->GetHeightmap();
    const int X = w - 1, Y = 40;
    const Vector3f joined = ReferenceNormal(map, X, Y, [&](int x, int y) {
        // Column 0 on the right repeats column w - 1 on the left, so the first step past the
        // border, x = w, has to read column 1.
        return x < w ? SampleHeight(map, x, y) : SampleHeight(right->GetHeightmap(), x - (w - 1), y);
    });
    const Vector3f got = map.CalculateNormalSobelRespectingNeighbours(X, Y, &a);
    EXPECT_NEAR(joined.x, got.x, 2e-5);
    EXPECT_NEAR(joined.z, got.z, 2e-5);
    // Without this the two checks above could pass with the neighbour ignored, if the clamped
    // normal happened to be nearly the same at this sample.
    EXPECT_GT(std::fabs(got.x - map.CalculateNormalSobelRespectingNeighbours(X, Y, nullptr).x), 1e-3);
}

// Signed area of a triangle of patch vertices in the (x, y) plane.
int TwiceSignedArea(uint32_t a, uint32_t b, uint32_t c)
{
    // A patch vertex has the number 17 * x + y. For 54, 55 and 72, that is (3, 3), (3, 4) and (4,
    // 4), the result is 0 * 1 - 1 * 1 = -1.
    const int ax = int(a / 17), ay = int(a % 17), bx = int(b / 17), by = int(b % 17), cx = int(c / 17), cy = int(c % 17);
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

bool Contains(uint32_t a, uint32_t b, uint32_t c, double px, double py)
{
    const auto side = [&](uint32_t p, uint32_t q) {
        // The divisions are integer ones, done before the conversion to double, so they give whole
        // grid coordinates.
        const double x0 = p / 17, y0 = p % 17, x1 = q / 17, y1 = q % 17;
        return (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0);
    };
    const double s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
    // Accepts either winding. A point exactly on an edge counts as outside, which is why the
    // probes must stay off the triangles' lines.
    return (s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0);
}

TEST_F(TerrainRendererTest, EachMasksStripCoversTheCellsOnceWithOneWindingAndStitchesOnEvenVertices)
{
    // The strips are shared by all renderers, so tests run earlier in the same process may have
    // built some already; only the upper bound is certain here.
    const int before = TerrainRenderer::GetPatchStripBuildCount();
    EXPECT_LE(before, 16);
    // An interior cell's winding.
    const int interior = TwiceSignedArea(17 * 3 + 3, 17 * 3 + 4, 17 * 4 + 4);
    for (int mask = 0; mask < 16; ++mask)
    {
        SCOPED_TRACE(mask);
        const std::vector<uint16_t>& strip = TerrainRenderer::GetPatchStripIndices(mask);
        std::vector<uint32_t> triangles;
        AppendStripAsTriangles(strip.data(), int(strip.size()), triangles);
        std::vector<uint32_t> list;
        TerrainRenderer::BuildPatchTriangleList(mask, list);
        // The strip must carry exactly the triangles' worth of indices that the plain list for the
        // same mask has.
        EXPECT_EQ(list.size(), triangles.size());
        // 16 x 16 cells of two triangles make 512 with no stitching. A stitched edge has 8
        // segments instead of 16 and saves 8 triangles, so four of them leave 512 - 32 = 480.
        const size_t expectedTriangles[2] = { 480, 512 };
        if (mask == 0 || mask == 15)
        {
            EXPECT_EQ(expectedTriangles[mask == 15] * 3, triangles.size());
        }
        for (size_t t = 0; t < triangles.size(); t += 3)
        {
            const int area = TwiceSignedArea(triangles[t], triangles[t + 1], triangles[t + 2]);
            ASSERT_NE(0, area);
            // The interior triangle comes out at -1, so every triangle has to be negative. One of
            // the opposite sign would face the other way and vanish under backface culling.
            ASSERT_EQ(interior > 0, area > 0) << "triangle " << t / 3;
        }
        // Points inside every cell, off every line of slope 0, 1, -1 or infinity.
        const double offsets[2][2] = { { 0.13, 0.57 }, { 0.31, 0.79 } };
        for (int cx = 0; cx < 16; ++cx)
            for (int cy = 0; cy < 16; ++cy)
                for (double ox : offsets[0])
                    for (double oy : offsets[1])
                    {
                        // Counts the triangles over one probe point. Zero would be a hole and two
                        // an overlap; four probes a cell reach both sides of whichever diagonal
                        // splits it.
                        int covering = 0;
                        for (size_t t = 0; t < triangles.size(); t += 3)
                            covering += Contains(triangles[t], triangles[t + 1], triangles[t + 2], cx + ox, cy + oy);
                        ASSERT_EQ(1, covering) << "cell " << cx << ", " << cy;
                    }
        // A stitched edge uses only its even vertices.
        for (uint32_t v : triangles)
        {
            const int x = int(v / 17), y = int(v % 17);
            // A cleared bit means a stitched edge: 1 stands for x = 0, 2 for x = 16, 4 for y = 16
            // and 8 for y = 0. With mask 14 only x = 0 is stitched, so vertex 3, at (0, 3), must
            // not appear.
            const bool onStitchedEdge = (!(mask & 1) && x == 0) || (!(mask & 2) && x == 16);
            const bool onStitchedRow = (!(mask & 4) && y == 16) || (!(mask & 8) && y == 0);
            EXPECT_FALSE(onStitchedEdge && y % 2 != 0) << "vertex " << x << ", " << y;
            EXPECT_FALSE(onStitchedRow && x % 2 != 0) << "vertex " << x << ", " << y;
        }
        // The same strip on every request.
        EXPECT_EQ(&strip, &TerrainRenderer::GetPatchStripIndices(mask));
    }
    // Holds however many strips existed before the test: each mask is built once, and the extra
    // request for mask 7 afterwards adds nothing.
    EXPECT_EQ(16, TerrainRenderer::GetPatchStripBuildCount());
    TerrainRenderer::GetPatchStripIndices(7);
    EXPECT_EQ(16, TerrainRenderer::GetPatchStripBuildCount());
}

// ------------------------------------------------------------------ life cycle

TEST_F(TerrainRendererTest, OverAFlightTheLiveMeshesAreTheDrawnPatchesAndAStillCameraMakesNothing)
{
    TerrainData* data = NewTerrain(513, 2.0f, 3.0f);
    TerrainRenderer& renderer = NewRenderer(data, Vector3f(0, 0, 0));
    // Collects the instance ids of meshes from all frames. Ids can still be looked up after a mesh
    // is destroyed, which a kept pointer would not allow.
    std::set<int> everMade;
    for (int frame = 0; frame < 300; ++frame)
    {
        // 300 steps of 0.021 come to about 6.3, one full circle around the map's centre, while the
        // height swings between 20 and 100.
        const float a = float(frame) * 0.021f;
        const PatchChoiceView view{ Vector3f(500 + 420 * std::cos(a), 60 + 40 * std::sin(a * 3), 500 + 420 * std::sin(a)),
                                    60, 0.3f, 480, 3, 0, 150 };
        Frame(view);
        std::set<int> live;
        for (const TerrainPatch& patch : renderer.GetPatches())
        {
            ASSERT_EQ(patch.state == TerrainPatch::kDrawn, patch.mesh != nullptr) << frame;
            // By the end of a frame the previous state must have caught up with the current one,
            // or the next frame would start from a stale transition.
            ASSERT_EQ(patch.state, patch.previousState);
            if (patch.mesh != nullptr)
            {
                live.insert(patch.mesh->GetInstanceID());
                everMade.insert(patch.mesh->GetInstanceID());
                // The indices are the cached strip of the patch's mask.
                const std::vector<uint16_t>& strip = TerrainRenderer::GetPatchStripIndices(patch.edgeMask);
                ASSERT_EQ(strip.size(), patch.mesh->GetSubMesh(0).indexCount);
                // Two bytes per 16-bit index; the comparison covers order as well as content.
                ASSERT_EQ(0, std::memcmp(strip.data(), patch.mesh->GetSubMeshIndexData(0), strip.size() * 2));
            }
        }
        // Meshes of patches no longer drawn are gone.
        for (int id : everMade)
            ASSERT_EQ(live.count(id) != 0, Object::FindInstanceInMemory(id) != nullptr) << frame;
    }
    // Makes sure the flight really replaced meshes, so the check of destroyed ones had something
    // to look at.
    EXPECT_GT(everMade.size(), 300u);

    // Still: the same meshes with the same masks.
    std::map<const TerrainPatch*, std::pair<int, int>> before;
    for (const TerrainPatch& patch : renderer.GetPatches())
        if (patch.mesh != nullptr)
            before[&patch] = { patch.mesh->GetInstanceID(), patch.edgeMask };
    const PatchChoiceView still{ Vector3f(500, 60, 500), 60, 0.3f, 480, 3, 0, 150 };
    Frame(still);
    // Taken after the first frame at this position, since moving there from the end of the flight
    // may still create and release meshes.
    std::map<const TerrainPatch*, std::pair<int, int>> settled;
    for (const TerrainPatch& patch : renderer.GetPatches())
        if (patch.mesh != nullptr)
            settled[&patch] = { patch.mesh->GetInstanceID(), patch.edgeMask };
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame(still);
        std::map<const TerrainPatch*, std::pair<int, int>> now;
        for (const TerrainPatch& patch : renderer.GetPatches())
            if (patch.mesh != nullptr)
                now[&patch] = { patch.mesh->GetInstanceID(), patch.edgeMask };
        // Equality covers patch addresses, mesh ids and masks, so a mesh destroyed and made anew
        // for the same patch would show up.
        EXPECT_TRUE(now == settled);
    }
}

TEST_F(TerrainRendererTest, DelayedHeightsRefillTheDrawnPatchesEachFrameUntilTheErrorsAreReloaded)
{
    TerrainData* data = NewTerrain(129, 1.0f, 1.0f);
    Heightmap& map = data->GetHeightmap();
    TerrainRenderer& renderer = NewRenderer(data, Vector3f(0, 0, 0));
    const PatchChoiceView view{ Vector3f(300, 80, 300), 60, 0.3f, 480, 2, 0, 150 };
    // Builds the meshes from the original heights, so the frames below have to refill existing
    // ones.
    Frame(view);
    const float raised[4] = { 0.9f, 0.9f, 0.9f, 0.9f };
    // Samples (32..33, 32..33) belong to patches of every level.
    const auto meshHeightAt = [&](int X, int Y) {
        for (const TerrainPatch& patch : renderer.GetPatches())
        {
            const int s = 1 << patch.level;
            // A coarse patch has vertices only at multiples of its spacing. 32 is a multiple of 1,
            // 2, 4 and 8, the spacings of the four levels of this map.
            if (patch.state != TerrainPatch::kDrawn || X % s || Y % s)
                continue;
            // At spacing 1, sample 32 is index 16 in patch 1 and index 0 in patch 2; at spacing 8
            // it is index 4 in patch 0. Whichever drawn patch comes first answers.
            const int i = X / s - 16 * patch.x, j = Y / s - 16 * patch.y;
            if (i >= 0 && i <= 16 && j >= 0 && j <= 16)
                return patch.mesh->GetVertices()[size_t(17 * i + j)].y;
        }
        // No drawn patch holds the sample. The value lies below the heights expected here, so the
        // comparison fails instead of passing by chance.
        return -1.0f;
    };
    map.SetHeights(32, 32, 2, 2, raised, true);
    renderer.ReloadPrecomputedError();
    Frame(view);
    EXPECT_FLOAT_EQ(map.GetHeight(32, 32), meshHeightAt(32, 32));
    // Still marked: every frame reads the heights again.
    const float lowered[4] = { 0.1f, 0.1f, 0.1f, 0.1f };
    // Unlike after the first change, ReloadPrecomputedError is not called here: the mark left by
    // the earlier delayed change is enough for the frame to pick up the new heights.
    map.SetHeights(32, 32, 2, 2, lowered, true);
    Frame(view);
    EXPECT_FLOAT_EQ(map.GetHeight(32, 32), meshHeightAt(32, 32));
    // The errors computed and reloaded: no more refills, so heights changed
    // without telling the renderer stay out of its meshes.
    std::vector<int> patches;
    map.RecomputeInvalidPatches(patches);
    // Ends the refilling only because the invalid patches were recomputed first; the same call
    // further up, with the errors still pending, left it going.
    renderer.ReloadPrecomputedError();
    Frame(view);
    const float kept = meshHeightAt(32, 32);
    EXPECT_FLOAT_EQ(map.GetHeight(32, 32), kept);
    map.SetHeights(32, 32, 2, 2, raised, false);
    Frame(view);
    // The view is unchanged, so the patch stays drawn and keeps its mesh with the old heights.
    EXPECT_FLOAT_EQ(kept, meshHeightAt(32, 32));
}

TEST_F(TerrainRendererTest, NearPatchesQueueOneRendererPerSplatMaterialAndFarOnesTheBaseMapRenderer)
{
    TerrainData* data = NewTerrain(257, 2.0f, 2.0f);
    Texture2D* texture = SolidTexture(4, ColorRGBA32(255, 255, 255, 255));
    // Six layers: two splat materials.
    std::vector<SplatPrototype> splats(6);
    // A splat pass takes four layers, so the first pass covers layers 0 to 3 and the add pass the
    // remaining two.
    for (SplatPrototype& splat : splats)
        splat.texture = texture;
    data->GetSplatDatabase().SetSplatPrototypes(splats);
    for (const PPtr<Texture2D>& map : data->GetSplatDatabase().GetAlphaTextures())
        Keep(map.Dereference());
    TerrainRenderer& renderer = NewRenderer(data, Vector3f(0, 0, 0), 7);
    const PatchChoiceView view{ Vector3f(200, 80, 200), 60, 0.3f, 480, 2, 0, 250 };
    Frame(view);
    int near = 0, far = 0;
    size_t expectedRenderers = 0;
    for (const TerrainPatch& patch : renderer.GetPatches())
    {
        if (patch.state != TerrainPatch::kDrawn)
            continue;
        const std::vector<IntermediateRenderer*> queued = QueuedFor(patch);
        // Compares squares, 250 * 250 = 62500, to avoid a root. The 250 repeats the view's splat
        // distance and has to change along with it.
        const bool nearPatch = SqrDistancePointAABB(view.position, patch.bounds) < 250.0f * 250.0f;
        EXPECT_EQ(nearPatch, patch.useSplat);
        ASSERT_EQ(patch.useSplat ? 2u : 1u, queued.size());
        expectedRenderers += queued.size();
        for (size_t i = 0; i < queued.size(); ++i)
        {
            Zorva::Material* material = queued[i]->GetMaterial(0);
            ASSERT_NE(nullptr, material);
            const char* shader = patch.useSplat ? (i == 0 ? "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass"
                                                          : "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass")
                                                : "Diffuse";
            EXPECT_EQ(shader, material->GetShader()->GetParsedName());
            EXPECT_EQ(7, queued[i]->GetLightmapIndex());
            EXPECT_EQ(5, queued[i]->GetLayer());
            EXPECT_EQ(Vector3f(0, 0, 0), queued[i]->GetWorldMatrix().GetPosition());
        }
        (patch.useSplat ? near : far)++;
    }
    // Both kinds must occur in this view, or half of the expectations above would never have run.
    EXPECT_GT(near, 0);
    EXPECT_GT(far, 0);
    // The total rules out renderers queued for anything but the drawn patches, which the search by
    // mesh would miss.
    EXPECT_EQ(expectedRenderers, m_Camera->GetIntermediateRenderers().size());
}

// ------------------------------------------------------------------ data that does not resolve

TEST_F(TerrainRendererTest, DataThatDoesNotResolveOrGoesAwayDrawsNothing)
{
    const PatchChoiceView view{ Vector3f(100, 40, 100), 60, 0.3f, 480, 2, 0, 150 };
    // Made for no data: nothing to draw.
    TerrainRenderer& none = NewRenderer(nullptr, Vector3f(0, 0, 0));
    EXPECT_TRUE(none.GetPatches().empty());
    Frame(view);
    EXPECT_TRUE(m_Camera->GetIntermediateRenderers().empty());
    // With no data the reload calls have nothing to read; they must return without touching it.
    none.ReloadAll();
    none.ReloadBounds();
    none.ReloadPrecomputedError();
    m_Renderers.clear();

    // Data destroyed after a frame: the next frame releases every mesh.
    TerrainData* data = NewTerrain(129, 1.0f, 1.0f);
    TerrainRenderer& renderer = NewRenderer(data, Vector3f(0, 0, 0));
    Frame(view);
    // Ids instead of pointers, because the meshes are expected to be gone by the time they are
    // checked.
    std::vector<int> meshes;
    for (const TerrainPatch& patch : renderer.GetPatches())
        if (patch.mesh != nullptr)
            meshes.push_back(patch.mesh->GetInstanceID());
    ASSERT_FALSE(meshes.empty());
    // The fixture must not keep a pointer to an object that is destroyed on the next line.
    m_Kept.erase(std::remove(m_Kept.begin(), m_Kept.end(), data), m_Kept.end());
    DestroySingleObject(data);
    Frame(view);
    EXPECT_TRUE(m_Camera->GetIntermediateRenderers().empty());
    for (int id : meshes)
        EXPECT_EQ(nullptr, Object::FindInstanceInMemory(id));
    // The meshes being destroyed is not enough: a patch still pointing at one would hand out a
    // dangling pointer.
    for (const TerrainPatch& patch : renderer.GetPatches())
        EXPECT_EQ(nullptr, patch.mesh);
}
} // namespace

// Terrains in bundles: the fixture terrain, written through the engine's
// terrain classes, loads equal to what the same calls give a terrain made
// at run time; the described prefab, collider and wind zone load as
// described; and descriptions the terrain cannot take are refused with
// their file, line and reason.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/ShapeColliders.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/Wind.h"
#include "Tests/Runtime/Terrain/TerrainTestSupport.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"

namespace
{
// The one file the fixture bundle is opened with; every lookup in the fixture class pairs it with
// a local ID.
const char* const kPath = "sharedassets0.assets";

// Builds the fixture description twice over: BuildBundleFiles keeps the built files in memory,
// where an object's name leads to its local ID, and BuildBundle writes the bundle that is then
// loaded from disk. The tests thus name objects as the description does, while what they examine
// has come back through loading.
class TerrainBuild : public ::testing::Test
{
protected:
    // A fatal failure at any step ends SetUp, and googletest then skips the test body, so the
    // tests can take m_Built and m_Loaded as filled. TearDown still runs in that case, possibly
    // with m_Loaded still null.
    void SetUp() override
    {
        BundleDescription bundle;
        std::string error;
        ASSERT_TRUE(ParseBundleDescriptionFile(std::string(ZORVA_FIXTURES_DIR) + "/Terrain/Terrain.bundle.txt", bundle,
                                               &error))
            << error;
        ASSERT_TRUE(BuildBundleFiles(bundle, m_Built, &error)) << error;
        ASSERT_TRUE(BuildBundle(bundle, m_Folder.Path(), &error)) << error;
        m_Loaded.reset(new LoadedBundle(m_Folder.Path() + "/Data", { kPath }));
        ASSERT_TRUE(m_Loaded->IsOpen());
    }
    // Closes the bundle while its temporary folder still exists. Resetting an empty pointer does
    // nothing, so this also holds after a SetUp that stopped early.
    void TearDown() override { m_Loaded.reset(); }

    // Looks only in the first built file, so its objects must be those of kPath. An unknown name
    // gives 0, which Get passes on as the ID to look up.
    int LocalID(const std::string& name)
    {
        const BuiltObject* object = FindBuiltObject(m_Built.at(0), name);
        return object ? object->localID : 0;
    }
    // Throws instead of returning null, so callers may dereference the result at once. An ASSERT
    // macro cannot stand here because it returns void; googletest reports the exception as a
    // failure of the running test, with the object's name in it.
    template<class T> T* Get(const std::string& name)
    {
        T* object = m_Loaded->Get<T>(kPath, LocalID(name));
        if (object == nullptr)
            throw std::runtime_error(name + " is not a " + T::GetClassStringStatic());
        return object;
    }

    // Declared before m_Loaded and so destroyed after it: the folder outlives the bundle opened
    // from it.
    TemporaryFolder m_Folder;
    std::vector<BuiltFile> m_Built;
    std::unique_ptr<LoadedBundle> m_Loaded;
};

// The calls the description stands for, made on a terrain data of the run time.
struct ReferenceTerrain
{
    // The order matters for the trees: heights come first because AddTree takes the height under a
    // tree from them. The numbers here must be kept in step with the fixture description, since
    // the first test compares the two terrains value by value.
    ReferenceTerrain()
    {
        Heightmap& map = data->GetHeightmap();
        map.SetResolution(65);
        map.SetSize(Vector3f(200, 40, 160));
        // The four numbers follow the order of the description's "waves" form: base, amplitude,
        // periodsX, periodsZ.
        SetWaves(map, 0.4f, 0.2f, 1.0f, 1.5f);
        DetailDatabase& details = data->GetDetailDatabase();
        // Two blank prototypes are enough to give layers 0 and 1 a place; the test checks the
        // loaded prototypes' own fields against literals instead.
        details.SetDetailPrototypes(std::vector<DetailPrototype>(2));
        // 64 samples a side in patches of 16 make 4 patches a side, 16 in all.
        details.SetDetailResolution(64, 16);
        const struct
        {
            // The first rectangle, x 2 to 11 and y 3 to 8, stays inside patch (0, 0); the second,
            // x 10 to 29 and y 12 to 41, crosses patch borders. The third starts at (50, 56) and
            // would reach (79, 85), so only 14 x 8 of its samples lie on the 64 x 64 grid, and it
            // carries the highest count the builder accepts, 255.
            int layer, x, y, width, height, count;
        } layers[] = { { 0, 2, 3, 10, 6, 3 }, { 1, 10, 12, 20, 30, 7 }, { 0, 50, 56, 30, 30, 255 } };
        for (const auto& l : layers)
        {
            // One value for each sample of the whole rectangle, also where it leaves the grid: 900
            // for the third layer, though 112 of them fall inside.
            const std::vector<int> counts(size_t(l.width) * l.height, l.count);
            details.SetLayers(l.x, l.y, l.width, l.height, l.layer, counts.data());
        }
        TreeDatabase& trees = data->GetTreeDatabase();
        trees.SetTreePrototypes(std::vector<TreePrototype>(1));
        // Sets both scales and both colours to values of its own, so a field lost or swapped on
        // the way through the bundle shows up in the comparison. The y of 0 is replaced when the
        // tree is added.
        TreeInstance one;
        one.position = Vector3f(0.25f, 0, 0.75f);
        one.widthScale = 1.2f;
        one.heightScale = 0.8f;
        one.color = ColorRGBA32(255, 240, 230, 255);
        one.lightmapColor = ColorRGBA32(200, 200, 200, 128);
        trees.AddTree(one);
        // The grid runs along x first, then z: x is 0.1, 0.5, 0.9 and z is 0.2, 0.6. The test
        // compares trees index by index, so swapping the loops would break it.
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 3; ++i)
            {
                TreeInstance tree;
                // Start plus extent times index over count minus one: for i = 1, 0.1 + 0.8 * 1 / 2
                // = 0.5. The two rows in z need no division, as their divisor is 1. Regrouping the
                // terms can change the last bit of a float.
                tree.position = Vector3f(0.1f + (0.9f - 0.1f) * float(i) / 2.0f, 0, 0.2f + (0.6f - 0.2f) * float(j));
                tree.heightScale = 1.5f;
                // The width scale and colours keep the defaults of TreeInstance, which the trees
                // of the description's grid must match.
                trees.AddTree(tree);
            }
    }
    // The terrain data is owned here, so pointers and references into it end with this object.
    ~ReferenceTerrain() { DestroySingleObject(data); }
    // The initializer runs before the constructor's body, which can therefore use the pointer
    // straight away.
    TerrainData* data = TerrainData::CreateAtRunTime();
};

// Compares with the reference terrain where the engine computes the values (heights, tables,
// counts, bounds, trees) and with literals where the description states them outright.
TEST_F(TerrainBuild, TheTerrainLoadsAsTheEngineMakesItAndWritesBackByteExact)
{
    TerrainData& loaded = *Get<TerrainData>("Terrain.Data");
    const ReferenceTerrain reference;
    EXPECT_STREQ("Highlands", loaded.GetName());
    // Writing the loaded object out again must give the bytes it was read from, which also covers
    // fields that have no check of their own below.
    EXPECT_EQ(m_Loaded->StoredBytes(kPath, LocalID("Terrain.Data")), m_Loaded->RewrittenBytes(kPath, LocalID("Terrain.Data")));

    // Heights, their tables and the size.
    const Heightmap& map = loaded.GetHeightmap();
    const Heightmap& expected = reference.data->GetHeightmap();
    EXPECT_EQ(65, map.GetWidth());
    // 65 is 16 * 2^2 + 1, and the level count is that exponent.
    EXPECT_EQ(2, map.GetLevels());
    EXPECT_EQ(Vector3f(200, 40, 160), map.GetSize());
    EXPECT_EQ(expected.GetRawHeights(), map.GetRawHeights());
    // The errors and the patch ranges are stored beside the heights, so equal heights alone would
    // not show that these tables were built the same way.
    EXPECT_EQ(expected.GetPrecomputedErrors(), map.GetPrecomputedErrors());
    EXPECT_EQ(expected.GetMinMaxPatchHeights(), map.GetMinMaxPatchHeights());

    // Splats and alpha maps.
    const SplatDatabase& splats = loaded.GetSplatDatabase();
    // Fatal, because the loop below indexes five layers.
    ASSERT_EQ(5u, splats.GetSplatPrototypes().size());
    // Grass and rock each serve two layers with different tiling, so a layer must keep its own
    // size and offset even where it shares a texture.
    const struct
    {
        const char* texture;
        Vector2f size, offset;
    } layers[] = { { "Texture.Grass", { 15, 15 }, { 0, 0 } }, { "Texture.Rock", { 10, 8 }, { 2, 3 } },
                   { "Texture.Sand", { 20, 20 }, { 0, 5 } },  { "Texture.Grass", { 5, 5 }, { 1, 1 } },
                   { "Texture.Rock", { 30, 30 }, { 0, 0 } } };
    for (size_t i = 0; i < 5; ++i)
    {
        const SplatPrototype& layer = splats.GetSplatPrototypes()[i];
        // Compares identity: the reference must resolve to the very texture object loaded under
        // that name, not to an equal copy.
        EXPECT_EQ(Get<Texture2D>(layers[i].texture), layer.texture) << i;
        EXPECT_EQ(layers[i].size, layer.tileSize) << i;
        EXPECT_EQ(layers[i].offset, layer.tileOffset) << i;
    }
    // Five layers need a second alpha map, since one map has four channels, each weighting one
    // layer.
    ASSERT_EQ(2, splats.GetAlphamapTextureCount());
    EXPECT_EQ(Get<Texture2D>("Alpha.0"), splats.GetAlphamapTexture(0));
    EXPECT_EQ(Get<Texture2D>("Alpha.1"), splats.GetAlphamapTexture(1));
    EXPECT_EQ(32, splats.GetAlphamapResolution());
    EXPECT_EQ(64, splats.GetBaseMapResolution());
    EXPECT_EQ(5, splats.GetAlphamapTexture(0)->GetTextureFormat());
    EXPECT_EQ(32, splats.GetAlphamapTexture(1)->GetDataWidth());

    // Details: the counts as SetLayers leaves them, the prototypes, the preload list.
    const DetailDatabase& details = loaded.GetDetailDatabase();
    const DetailDatabase& detailsExpected = reference.data->GetDetailDatabase();
    EXPECT_EQ(4, details.GetPatchCount());
    EXPECT_EQ(16, details.GetPatchSamples());
    for (int layer = 0; layer < 2; ++layer)
    {
        // Both buffers cover the whole grid and start at zero, so samples outside the rectangles
        // are compared too, and a stray count there fails the test.
        std::vector<int> got(64 * 64, 0), want(64 * 64, 0);
        ASSERT_TRUE(details.GetLayer(0, 0, 64, 64, layer, got.data()));
        ASSERT_TRUE(detailsExpected.GetLayer(0, 0, 64, 64, layer, want.data()));
        EXPECT_EQ(want, got) << layer;
    }
    // Passes no buffer for the layer numbers, so only the returned value is compared.
    EXPECT_EQ(detailsExpected.GetSupportedLayers(0, 0, 64, 64, nullptr), details.GetSupportedLayers(0, 0, 64, 64, nullptr));
    // Walks the 4 x 4 patches row by row: p = 6 is patch (2, 1).
    for (int p = 0; p < 16; ++p)
    {
        const AABB& got = details.GetPatch(p % 4, p / 4).bounds;
        const AABB& want = detailsExpected.GetPatch(p % 4, p / 4).bounds;
        EXPECT_EQ(want.GetCenter(), got.GetCenter()) << p;
        EXPECT_EQ(want.GetExtent(), got.GetExtent()) << p;
    }
    ASSERT_EQ(2u, details.GetDetailPrototypes().size());
    // The reference terrain has only blank prototypes, so these are checked against the
    // description's own values.
    const DetailPrototype& grass = details.GetDetailPrototypes()[0];
    EXPECT_EQ(Get<Texture2D>("Texture.Flower"), grass.prototypeTexture);
    EXPECT_EQ(0.5f, grass.minHeight);
    EXPECT_EQ(ColorRGBAf(0.8f, 0.7f, 0.1f, 1), grass.dryColor);
    EXPECT_EQ(2, grass.renderMode);
    const DetailPrototype& bush = details.GetDetailPrototypes()[1];
    EXPECT_EQ(Get<GameObject>("Bush"), bush.prototype);
    EXPECT_EQ(1, bush.usePrototypeMesh);
    // The atlas packs the grass texture and the bush material's.
    const std::vector<PPtr<Texture2D> > preload = { Get<Texture2D>("Texture.Flower"), Get<Texture2D>("Texture.Bush") };
    // Vector equality counts order as well: the flower texture of prototype 0 comes before the
    // bush's of prototype 1.
    EXPECT_EQ(preload, details.GetPreloadTextureAtlasData());
    EXPECT_EQ(ColorRGBAf(0.7f, 0.6f, 0.5f, 1), details.GetWavingGrassTint());
    EXPECT_EQ(0.4f, details.GetWavingGrassStrength());
    EXPECT_EQ(0.3f, details.GetWavingGrassAmount());
    EXPECT_EQ(0.6f, details.GetWavingGrassSpeed());

    // Trees: placed by AddTree on the terrain.
    const TreeDatabase& trees = loaded.GetTreeDatabase();
    ASSERT_EQ(1u, trees.GetTreePrototypes().size());
    EXPECT_EQ(Get<GameObject>("Fir"), trees.GetTreePrototypes()[0].prefab);
    EXPECT_EQ(0.4f, trees.GetTreePrototypes()[0].bendFactor);
    const std::vector<TreeInstance>& placed = trees.GetTreeInstances();
    const std::vector<TreeInstance>& want = reference.data->GetTreeDatabase().GetTreeInstances();
    // One single tree plus the grid of 3 x 2. The reference constructor adds the same seven, which
    // keeps the indexing of want in range.
    ASSERT_EQ(7u, placed.size());
    for (size_t i = 0; i < placed.size(); ++i)
    {
        EXPECT_EQ(want[i].position, placed[i].position) << i;
        EXPECT_EQ(want[i].widthScale, placed[i].widthScale) << i;
        EXPECT_EQ(want[i].heightScale, placed[i].heightScale) << i;
        EXPECT_EQ(want[i].color, placed[i].color) << i;
        EXPECT_EQ(want[i].lightmapColor, placed[i].lightmapColor) << i;
        EXPECT_EQ(0, placed[i].index) << i;
    }
    // Needed beside the comparison above, which would also hold if both terrains had left their
    // trees at the y of 0 they were given.
    EXPECT_GT(placed[0].position.y, 0.0f) << "the tree stands on the terrain";
}

TEST_F(TerrainBuild, ThePrefabColliderAndWindZoneLoadAsDescribed)
{
    // The tree prefab: two submeshes, two materials naming their billboard
    // shader, a capsule and the wind-fed tree component.
    GameObject& fir = *Get<GameObject>("Fir");
    MeshFilter& filter = *Get<MeshFilter>("Fir.Filter");
    // Fatal, as the next lines call through the mesh pointer.
    ASSERT_NE(nullptr, filter.GetSharedMesh());
    EXPECT_EQ(2u, filter.GetSharedMesh()->GetSubMeshCount());
    EXPECT_EQ(13u, filter.GetSharedMesh()->GetVertexCount());
    MeshRenderer& renderer = *Get<MeshRenderer>("Fir.Renderer");
    ASSERT_EQ(2, renderer.GetMaterialCount());
    // (Without a device the shader is not parsed here: its text names the tag.)
    Shader& bark = *Get<Shader>("Shader.TreeBark");
    EXPECT_NE(std::string::npos, bark.GetScript().find("\"BillboardShader\" = \"Tests/Terrain/TreeBillboard\""));
    for (int i = 0; i < 2; ++i)
    {
        Zorva::Material* material = renderer.GetMaterial(i);
        ASSERT_NE(nullptr, material) << i;
        // Both materials must resolve to the one loaded bark shader object.
        EXPECT_EQ(&bark, material->GetShader()) << i;
    }
    const CapsuleCollider& capsule = *Get<CapsuleCollider>("Fir.Capsule");
    EXPECT_EQ(0.2f, capsule.GetRadius());
    EXPECT_EQ(3.0f, capsule.GetHeight());
    EXPECT_EQ(Vector3f(0, 1.5f, 0), capsule.GetCenter());
    // The component's link back to its owner must lead to the same game object that was loaded as
    // Fir.
    EXPECT_EQ(&fir, Get<Tree>("Fir.Tree")->GetGameObjectPtr());

    const TerrainCollider& collider = *Get<TerrainCollider>("Ground.Collider");
    // The collider refers to the terrain data inside the same file, so the reference must give the
    // object already loaded under that name.
    EXPECT_EQ(Get<TerrainData>("Terrain.Data"), collider.GetTerrainData());
    EXPECT_TRUE(collider.GetCreateTreeColliders());

    const WindZone& zone = *Get<WindZone>("Wind.Zone");
    EXPECT_EQ(1, zone.m_Mode);
    EXPECT_EQ(40.0f, zone.m_Radius);
    EXPECT_EQ(0.8f, zone.m_WindMain);
    EXPECT_EQ(0.3f, zone.m_WindTurbulence);
    EXPECT_EQ(0.6f, zone.m_WindPulseMagnitude);
    EXPECT_EQ(0.2f, zone.m_WindPulseFrequency);
    // The round trip for each terrain-related component, along with the data the collider points
    // to.
    for (const char* name : { "Terrain.Data", "Ground.Collider", "Wind.Zone", "Fir.Tree" })
        EXPECT_EQ(m_Loaded->StoredBytes(kPath, LocalID(name)), m_Loaded->RewrittenBytes(kPath, LocalID(name))) << name;
}

// Needs no fixture: BuildText takes a description as text and returns the error, or an empty
// string when the build succeeds.
TEST(TerrainSources, WhatTheTerrainCannotTakeIsRefused)
{
    // A terrain of one splat layer and one detail and one tree prototype,
    // with one 32-pixel alpha map; each case adds a line (line 8 on).
    const std::string head = "file \"a\"\n"
                             "object Texture2D name=Alpha\n"
                             "  source = (\"checker\", 32, 32, 8, (255, 0, 0, 0), (0, 0, 0, 0))\n"
                             "object Texture2D name=Small\n"
                             "  source = (\"checker\", 16, 16, 8, (255, 0, 0, 0), (0, 0, 0, 0))\n"
                             "object TerrainData name=T\n"
                             "  m_SplatDatabase.m_Splats = [(@Alpha, (15, 15), (0, 0))]\n"
                             "  m_SplatDatabase.m_AlphamapResolution = 32\n"
                             "  m_DetailDatabase.m_DetailPrototypes = [(null, @Alpha, 1, 2, 1, 2, 0.1, 0.1, (1, 1, 1, 1), (1, 1, 1, 1), 1, 2, 0)]\n"
                             "  m_DetailDatabase.m_TreePrototypes = [(null, 1)]\n";
    const std::string alpha = "  m_SplatDatabase.m_AlphaTextures = [@Alpha]\n";
    // The values sit close to the limits: 17 is 16 * 2^0 + 1 and 8193 is 16 * 2^9 + 1, one step
    // outside k = 1 to 8, and 64 misses 65 by one. An error names the line of the field at fault,
    // so a bad layer after a detailResolution line is at 13; a missing alpha map has no line of
    // its own and is reported at the object's, 6.
    const struct
    {
        std::string lines;
        const char* message;
    } cases[] = {
        { "", "test.txt:6: an alpha map is missing: 1 splat layers need 1 alpha maps, the terrain lists 0" },
        { "  m_SplatDatabase.m_AlphaTextures = [null]\n", "test.txt:11: alpha map 0 is missing" },
        { "  m_SplatDatabase.m_AlphaTextures = [@Small]\n",
          "test.txt:11: alpha map 0 'Small' is 16 x 16, not the alpha-map resolution 32" },
        { alpha + "  heights = (\"flat\", 64)\n",
          "test.txt:12: the heightmap resolution 64 is not 16 * 2^k + 1 with k from 1 to 8 (33, 65, ..., 4097)" },
        { alpha + "  heights = (\"flat\", 17)\n",
          "test.txt:12: the heightmap resolution 17 is not 16 * 2^k + 1 with k from 1 to 8 (33, 65, ..., 4097)" },
        { alpha + "  heights = (\"flat\", 8193)\n",
          "test.txt:12: the heightmap resolution 8193 is not 16 * 2^k + 1 with k from 1 to 8 (33, 65, ..., 4097)" },
        { alpha + "  heights = (\"hills\", 33)\n",
          "test.txt:12: unknown heights 'hills': heights = (\"waves\", resolution, base, amplitude, periodsX, periodsZ) or (\"flat\", resolution)" },
        { alpha + "  detailResolution = (100, 16)\n",
          "test.txt:12: the detail resolution 100 is not a multiple of 16 up to 4096" },
        { alpha + "  detailResolution = (64, 4)\n", "test.txt:12: the detail resolution per patch 4 is outside 8..1000" },
        { alpha + "  detailResolution = (32, 16)\n  detailLayers = [(1, 0, 0, 4, 4, 3)]\n",
          "test.txt:13: the detail layer 1 has no prototype (the terrain has 1)" },
        { alpha + "  detailResolution = (32, 16)\n  detailLayers = [(0, 0, 0, 4, 4, 3), (0, 0, 0, 4, 4, 256)]\n",
          "test.txt:13: the detail count 256 is outside 0..255" },
        { alpha + "  detailLayers = [(0, 0, 0, 4, 4, -1)]\n", "test.txt:12: the detail count -1 is outside 0..255" },
        { alpha + "  treeInstances = [((0.5, 0, 0.5), 1, 1, (255, 255, 255, 255), (255, 255, 255, 255), 1)]\n",
          "test.txt:12: the tree prototype index 1 has no prototype (the terrain has 1)" },
        { alpha + "  treeInstances = [(\"grid\", -1, 2, 2, 0, 0, 1, 1, 1, 1)]\n",
          "test.txt:12: the tree prototype index -1 has no prototype (the terrain has 1)" },
        { alpha + "  treeInstances = [(\"grid\", 0, 2, 2, 0, 0, 1.5, 1, 1, 1)]\n",
          "test.txt:12: the grid is larger than the terrain: x1 1.5 is outside 0..1" },
        { alpha + "  treeInstances = [(\"grid\", 0, 2, 2, -0.1, 0, 1, 1, 1, 1)]\n",
          "test.txt:12: the grid is larger than the terrain: x0 -0.1 is outside 0..1" },
    };
    // The whole message is compared, so rewording an error in the builder means changing it here
    // too.
    for (const auto& c : cases)
        EXPECT_EQ(c.message, BuildText(head + c.lines)) << c.lines;
    // The same terrain with its alpha map and each pseudo-field in range builds.
    EXPECT_EQ("", BuildText(head + alpha + "  heights = (\"flat\", 129)\n  detailResolution = (32, 16)\n" +
                            "  detailLayers = [(0, 30, 30, 10, 10, 255)]\n" +
                            "  treeInstances = [(\"grid\", 0, 1, 1, 1, 1, 1, 1, 1, 1)]\n"));
}
} // namespace

// What the terrain makes of shaders and materials: the splat materials and
// the base-map material, the tree prototypes' material copies, and the
// detail prototypes' geometry with the atlas of their textures.
#include <gtest/gtest.h>

#include <thread>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Support/LogCapture.h"

using Zorva::Material;

namespace
{
// Checks the materials, vertex data and texture atlas that terrain data builds from its splat,
// tree and detail prototypes, by setting prototypes and comparing the results with worked values.
// A shared fixture registers the shaders, then creates one terrain of known size, and its helpers
// record what they make so that teardown can destroy it by instance ID. Splat and base-map tests
// go through a TerrainSplatMaterials built on that terrain, tree and detail tests through its
// databases. The last test instead writes and reads terrain data of its own, then runs the two
// load steps, the first on another thread.
const bool gEnvironmentAdded = AddSceneTestEnvironment(nullptr);

// Looks the name up on every call and keeps nothing, so it stays right in the test that clears the
// property names halfway through.
int ID(const char* name)
{
    return GetShaderPropertyID(name);
}

// Holds one terrain per test and the IDs of the helper-made objects. The helpers pass what they
// create through Keep or push the ID themselves, so a test need not destroy those objects.
class TerrainMaterialTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        for (const char* name : { "SplatFirstPass", "SplatAddPass", "Diffuse", "TreeBark", "TreeBillboard", "Plain" })
            Register(name);
        data = TerrainData::CreateAtRunTime();
        // The splat test divides by these numbers: 120 along x and 60 along z give the texture
        // scales. The two differ so that swapped axes would show.
        data->GetHeightmap().SetSize(Vector3f(120.0f, 30.0f, 60.0f));
    }
    void TearDown() override
    {
        // The alphamap textures are reached through the terrain's splat database, so they have to
        // go before the terrain itself is destroyed.
        for (const PPtr<Texture2D>& map : data->GetSplatDatabase().GetAlphaTextures())
            DestroySingleObject(map.Dereference());
        DestroySingleObject(data);
        // Runs backwards through creation order, so game objects go before the meshes and
        // materials made for them. Looking each ID up again, instead of keeping pointers, lets a
        // test destroy an object early: the lookup then finds nothing and the entry is skipped.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (Object* object = Object::FindInstanceInMemory(*it))
            {
                // A game object is destroyed together with its components; the other kinds
                // recorded here stand alone.
                if (GameObject* go = dynamic_cast<GameObject*>(object))
                    DestroyGameObjectAndComponents(go);
                else
                    DestroySingleObject(object);
            }
        ShaderAssetTest::TearDown();
    }
    // Takes the bare file name without extension. A file that can't be read marks the test as
    // failed but does not stop it.
    static std::string Fixture(const char* name)
    {
        std::string text;
        EXPECT_TRUE(ReadFileToString(text, AppendPathName(ZORVA_FIXTURES_DIR, std::string("Terrain/") + name + ".shader")));
        return text;
    }
    // Expects a fixture file name such as "TreeBark", whereas MaterialOn expects the name the
    // shader is registered under, such as "Tests/Terrain/TreeBark".
    Shader* Register(const char* fixture) { return MakeRegisteredShader(Fixture(fixture)); }
    // Records the object for TearDown and hands the same pointer back, so that creation can be
    // wrapped in place.
    template<class T> T* Keep(T* object)
    {
        objects.push_back(object->GetInstanceID());
        return object;
    }
    // Makes a square of a single colour with size * size pixels. The detail tests depend on the
    // size, since it decides how large a rectangle the texture gets in the atlas.
    Texture2D* Texture(int size, ColorRGBA32 colour)
    {
        Texture2D* texture = Keep(CreateTexture2DObject(0));
        texture->InitTexture(size, size, kTexFormatRGBA32, 0, 1);
        const std::vector<ColorRGBA32> pixels(size_t(size) * size, colour);
        texture->SetPixels32(0, pixels.data(), int(pixels.size()));
        return texture;
    }
    // Builds a unit square from four shared vertices. With one submesh only the triangle 0, 1, 2
    // is set; with two, the second submesh adds 2, 3, 0 and completes the square. Leaving out the
    // coordinates or the triangles gives the detail test its faulty meshes. Colours and normals
    // are not set in any variant.
    Mesh* TriangleMesh(bool withUV, bool withTriangles, int submeshes = 1)
    {
        Mesh* mesh = Keep(Object::Produce<Mesh>());
        const Vector3f points[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0) };
        mesh->SetVertices(points, 4);
        if (withUV)
        {
            const Vector2f uv[4] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1) };
            mesh->SetUV(uv, 4);
        }
        if (withTriangles)
        {
            mesh->SetSubMeshCount(size_t(submeshes));
            const uint32_t first[3] = { 0, 1, 2 }, second[3] = { 2, 3, 0 };
            mesh->SetTrianglesFromScript(first, 3, 0, false);
            if (submeshes > 1)
                mesh->SetTrianglesFromScript(second, 3, 1, false);
        }
        return mesh;
    }
    // The two switches leave out a component altogether, which differs from a filter with a null
    // mesh or a renderer with an empty material list. Without a filter the mesh argument is
    // unused, and without a renderer the materials are.
    GameObject& Object3D(const char* name, Mesh* mesh, std::vector<Material*> materials, bool filter = true,
                         bool renderer = true)
    {
        GameObject& go = CreateGameObject(name, "Transform", nullptr);
        objects.push_back(go.GetInstanceID());
        std::string error;
        if (filter)
            static_cast<MeshFilter*>(AddComponentByName(go, "MeshFilter", &error))->SetSharedMesh(mesh);
        if (renderer)
        {
            MeshRenderer& meshRenderer = *static_cast<MeshRenderer*>(AddComponentByName(go, "MeshRenderer", &error));
            meshRenderer.SetMaterialCount(int(materials.size()));
            for (size_t i = 0; i < materials.size(); ++i)
                meshRenderer.SetMaterialAt(materials[i], int(i));
        }
        return go;
    }
    // Two texture prototypes: 8-pixel grass and a flower of the given size.
    std::vector<DetailPrototype> GrassAndFlower(int flowerSize)
    {
        std::vector<DetailPrototype> prototypes(2);
        prototypes[0].prototypeTexture = Texture(8, ColorRGBA32(0, 200, 0, 255));
        prototypes[1].prototypeTexture = Texture(flowerSize, ColorRGBA32(200, 0, 200, 255));
        return prototypes;
    }
    Material* MaterialOn(const char* shader)
    {
        return Keep(Material::CreateFromShader(GetScriptMapper().FindShader(shader), 0));
    }

    TerrainData* data = nullptr;
    // Instance IDs in order of creation; TearDown relies on that order.
    std::vector<int> objects;
};

// Gives each layer its own tile size and offset, so that a material slot filled from the wrong
// layer is noticed. Layer 3, for example, has size 13 by 11 and offset 3, 6. The texture is shared
// by all layers and can't tell them apart.
std::vector<SplatPrototype> Splats(int count, Texture2D* texture)
{
    std::vector<SplatPrototype> splats;
    splats.resize(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        splats[size_t(i)].texture = texture;
        splats[size_t(i)].tileSize = Vector2f(10.0f + i, 5.0f + 2 * i);
        splats[size_t(i)].tileOffset = Vector2f(float(i), 2.0f * i);
    }
    return splats;
}
} // namespace

TEST_F(TerrainMaterialTest, SplatMaterialsTakeFourLayersAPass)
{
    data->GetSplatDatabase().SetAlphamapResolution(16);
    data->GetSplatDatabase().SetBaseMapResolution(16);
    const struct
    {
        // The pass count is the layer count divided by four, rounded up: 4 layers fit one pass, 5
        // need a second and 9 a third.
        int layers, passes;
    } cases[] = { { 1, 1 }, { 4, 1 }, { 5, 2 }, { 9, 3 } };
    Texture2D* texture = Texture(4, ColorRGBA32(9, 9, 9, 255));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.layers);
        const std::vector<SplatPrototype> splats = Splats(c.layers, texture);
        data->GetSplatDatabase().SetSplatPrototypes(splats);
        TerrainSplatMaterials materials(data);
        int count = 0;
        Material** made = materials.GetSplatMaterials(count);
        ASSERT_EQ(c.passes, count);
        for (int p = 0; p < count; ++p)
        {
            Material& material = *made[p];
            EXPECT_EQ(13, material.GetHideFlags());
            // The first pass sits at 2000 and the later ones at 3000 plus their index, so three
            // passes give 2000, 3001 and 3002. The rising numbers keep the added passes in order
            // after the first.
            EXPECT_EQ((p == 0 ? 2000 : 3000) + p, material.GetRenderQueue());
            // Each pass has an alphamap of its own, with the same index as the pass.
            EXPECT_EQ(data->GetSplatDatabase().GetAlphamapTexture(p), material.GetTexture(ID("_Control")));
            if (p == 0)
            {
                EXPECT_EQ(data->GetSplatDatabase().GetBasemap(), material.GetTexture(ID("_MainTex")));
            }
            else
            {
                // Only the first pass carries the base map; the shader of the added passes doesn't
                // even have the property.
                EXPECT_FALSE(material.HasProperty(ID("_MainTex")));
            }
            for (int k = 0; k < 4; ++k)
            {
                const int slot = ID(("_Splat" + std::to_string(k)).c_str());
                // Turns pass and slot into a layer index. With 5 layers, pass 1 uses slot 0 for
                // layer 4, while its slots 1 to 3 map to layers 5 to 7 and have to stay empty.
                const int i = 4 * p + k;
                if (i >= c.layers)
                {
                    // Not touched: the shader's default placement and no texture.
                    EXPECT_EQ(nullptr, material.GetTexture(slot)) << i;
                    EXPECT_EQ(Vector2f(1, 1), material.GetTextureScale(slot)) << i;
                    continue;
                }
                const SplatPrototype& layer = splats[size_t(i)];
                // The scale is how often a tile fits the terrain. Layer 1 has tiles of 11 by 7,
                // which gives 120 / 11 = 10.91 and 60 / 7 = 8.57. Its offset of 1, 2 becomes 10.91
                // * 1 / 120 = 0.091 and 8.57 * 2 / 60 = 0.286, in other words the offset as a
                // fraction of one tile.
                const Vector2f scale(120.0f / layer.tileSize.x, 60.0f / layer.tileSize.y);
                EXPECT_EQ(texture, material.GetTexture(slot)) << i;
                EXPECT_FLOAT_EQ(scale.x, material.GetTextureScale(slot).x) << i;
                EXPECT_FLOAT_EQ(scale.y, material.GetTextureScale(slot).y) << i;
                EXPECT_FLOAT_EQ(scale.x * layer.tileOffset.x / 120.0f, material.GetTextureOffset(slot).x) << i;
                EXPECT_FLOAT_EQ(scale.y * layer.tileOffset.y / 60.0f, material.GetTextureOffset(slot).y) << i;
            }
        }
        // The materials are kept and only refreshed.
        int again = 0;
        // A second call has to give the same first material and the same count, so a caller
        // doesn't get a new set on each request.
        EXPECT_EQ(made[0], materials.GetSplatMaterials(again)[0]);
        EXPECT_EQ(count, again);
    }
}

TEST_F(TerrainMaterialTest, AFirstPassWithoutSplatCountIsTheOnlyPass)
{
    Shader* plain = MakeShader(Fixture("SplatWithoutCount"));
    // SetUp has already registered a shader under this name. It is taken out first so that the
    // lookup by name finds the replacement.
    GetScriptMapper().RemoveShader(GetScriptMapper().FindShader("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass"));
    GetScriptMapper().AddShader(plain, "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass");
    data->GetSplatDatabase().SetAlphamapResolution(16);
    // Six layers would take two passes with the usual shader, so the single pass expected below
    // can only come from the replaced one.
    data->GetSplatDatabase().SetSplatPrototypes(Splats(6, Texture(4, ColorRGBA32(1, 2, 3, 4))));
    TerrainSplatMaterials materials(data);
    int count = 0;
    Material** made = materials.GetSplatMaterials(count);
    ASSERT_EQ(1, count);
    EXPECT_EQ(plain, made[0]->GetShader());
    EXPECT_EQ(data->GetSplatDatabase().GetBasemap(), made[0]->GetTexture(ID("_MainTex")));
    // The control map and the layers are left out as well: the base map is the only texture this
    // material is given.
    EXPECT_EQ(nullptr, made[0]->GetTexture(ID("_Control")));
    EXPECT_EQ(nullptr, made[0]->GetTexture(ID("_Splat0")));
}

TEST_F(TerrainMaterialTest, PropertiesAreFoundAfterTheShaderNamesStartAgain)
{
    data->GetSplatDatabase().SetAlphamapResolution(16);
    data->GetSplatDatabase().SetSplatPrototypes(Splats(2, Texture(4, ColorRGBA32(1, 2, 3, 4))));
    {
        // This first round makes the splat code look up its property names before they are
        // cleared. Without it, the second round would be the first use and could not show whether
        // old IDs are still in use.
        TerrainSplatMaterials materials(data);
        int count = 0;
        materials.GetSplatMaterials(count);
    }
    // The names are forgotten and numbered anew, the old IDs now name others.
    ClearShaderPropertyNames();
    // Two other names take numbers first, so the terrain's properties can't happen to get their
    // old IDs back.
    GetShaderPropertyID("_Unrelated0");
    GetShaderPropertyID("_Unrelated1");
    // Registered again after the clearing, so that its properties are numbered anew. The material
    // is expected to use this shader and not the one SetUp registered under the same name.
    Shader* first = Register("SplatFirstPass");
    TerrainSplatMaterials materials(data);
    int count = 0;
    Material** made = materials.GetSplatMaterials(count);
    ASSERT_EQ(1, count);
    EXPECT_EQ(first, made[0]->GetShader());
    EXPECT_EQ(data->GetSplatDatabase().GetBasemap(), made[0]->GetTexture(ID("_MainTex")));
    EXPECT_EQ(data->GetSplatDatabase().GetAlphamapTexture(0), made[0]->GetTexture(ID("_Control")));
    // Two layers fill slots 0 and 1; slot 2 has to stay empty. An ID that pointed at the wrong
    // property would upset one of these checks.
    EXPECT_NE(nullptr, made[0]->GetTexture(ID("_Splat1")));
    EXPECT_EQ(nullptr, made[0]->GetTexture(ID("_Splat2")));
}

TEST_F(TerrainMaterialTest, TheBaseMapMaterialDrawsTheBaseMapWithDiffuse)
{
    TerrainSplatMaterials materials(data);
    Material* base = materials.GetBaseMapMaterial();
    ASSERT_NE(nullptr, base);
    EXPECT_STREQ("Diffuse", base->GetShader()->GetName());
    EXPECT_EQ(13, base->GetHideFlags());
    // No splat prototypes were set in this test, yet a base map must exist.
    ASSERT_NE(nullptr, data->GetSplatDatabase().GetBasemap());
    EXPECT_EQ(data->GetSplatDatabase().GetBasemap(), base->GetTexture(ID("_MainTex")));
    EXPECT_EQ(base, materials.GetBaseMapMaterial());
    // Without its texture it is made again.
    const int id = base->GetInstanceID();
    // A missing texture is what makes the next call replace the material. The old one is destroyed
    // in doing so, which is why its ID was read beforehand: afterwards the pointer can't be used,
    // only the lookup.
    base->SetTexture(ID("_MainTex"), nullptr);
    Material* again = materials.GetBaseMapMaterial();
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(id));
    EXPECT_EQ(data->GetSplatDatabase().GetBasemap(), again->GetTexture(ID("_MainTex")));
    const int againID = again->GetInstanceID();
    // Cleanup destroys the material that is held at that moment, so pointers from
    // GetBaseMapMaterial must not be used after it.
    materials.Cleanup();
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(againID));
}

TEST_F(TerrainMaterialTest, TreePrototypesCopyTheirMaterials)
{
    Material* bark = MaterialOn("Tests/Terrain/TreeBark");
    bark->SetColor(ID("_Color"), ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    bark->SetFloat(ID("_Cutoff"), 0.25f);
    Material* plain = MaterialOn("Tests/Terrain/Plain");
    // Two submeshes with two materials: bark brings a colour, a cutoff and a billboard shader,
    // while plain shows what happens without them.
    GameObject& prefab = Object3D("Birch", TriangleMesh(true, true, 2), { bark, plain });
    std::vector<TreePrototype> prototypes(1);
    prototypes[0].prefab = &prefab;
    // Starts capturing only now, so that just the messages of SetTreePrototypes are counted.
    LogCapture log;
    data->GetTreeDatabase().SetTreePrototypes(prototypes);
    ASSERT_EQ(1u, log.Count()) << "the plain material names no billboard shader";
    EXPECT_EQ(63, log.Entries()[0].line);

    const TreeDatabase::Prototype& tree = *data->GetTreeDatabase().GetPrototypes()[0];
    ASSERT_EQ(2u, tree.materials.size());
    // A cutoff of 0.25 is expected as 2, not as 4, so the stored value is not the plain
    // reciprocal. The plain material yields 1.
    EXPECT_EQ((std::vector<float>{ 2.0f, 1.0f }), tree.inverseCutoffs);
    EXPECT_EQ(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f), tree.baseColors[0]);
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), tree.baseColors[1]);
    for (size_t i = 0; i < 2; ++i)
    {
        // The copies are separate objects, so changes made to them for the terrain don't reach the
        // prefab's own materials.
        EXPECT_NE(i == 0 ? bark : plain, tree.materials[i]) << "a copy";
        EXPECT_EQ(13, tree.materials[i]->GetHideFlags());
        EXPECT_EQ(13, tree.imposterMaterials[i]->GetHideFlags());
        EXPECT_EQ((i == 0 ? bark : plain)->GetShader(), tree.materials[i]->GetShader());
    }
    EXPECT_EQ(GetScriptMapper().FindShader("Tests/Terrain/TreeBillboard"), tree.imposterMaterials[0]->GetShader());
    // Without a billboard shader the imposter keeps the shader of its source material, so both
    // lists still have one entry per material.
    EXPECT_EQ(plain->GetShader(), tree.imposterMaterials[1]->GetShader());
    EXPECT_EQ(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f), tree.imposterMaterials[0]->GetColor(ID("_Color")))
        << "the copy keeps the saved values";
}

TEST_F(TerrainMaterialTest, DetailPrototypesBuildTheirGeometry)
{
    Texture2D* grass = Texture(8, ColorRGBA32(0, 200, 0, 255));
    Texture2D* rock = Texture(16, ColorRGBA32(90, 90, 90, 255));
    Material* rockMaterial = MaterialOn("Tests/Terrain/Plain");
    rockMaterial->SetTexture(ID("_MainTex"), rock);
    Material* other = MaterialOn("Tests/Terrain/Plain");
    Material* dead = MaterialOn("Tests/Terrain/Plain");
    Mesh* good = TriangleMesh(true, true, 2);

    // Entries 0 and 1 are complete, one of each kind. Entries 2 to 11 must end up without
    // geometry, but they keep their places, so an index means the same prototype in the input, the
    // output and the atlas rectangles.
    std::vector<DetailPrototype> prototypes(12);
    prototypes[0].prototypeTexture = grass;
    prototypes[1].usePrototypeMesh = 1;
    prototypes[1].prototype = &Object3D("Rock", good, { rockMaterial });
    // Each of these fails one requirement, in the order they are tested.
    prototypes[2].prototypeTexture = nullptr;
    // Asks for a mesh but names no game object.
    prototypes[3].usePrototypeMesh = 1;
    prototypes[4].usePrototypeMesh = 1;
    prototypes[4].prototype = &Object3D("NoRenderer", good, {}, true, false);
    prototypes[5].usePrototypeMesh = 1;
    // One material too many is a failure too, even though the mesh has two submeshes.
    prototypes[5].prototype = &Object3D("TwoMaterials", good, { rockMaterial, other });
    prototypes[6].usePrototypeMesh = 1;
    prototypes[6].prototype = &Object3D("DeadMaterial", good, { dead });
    prototypes[7].usePrototypeMesh = 1;
    prototypes[7].prototype = &Object3D("NoFilter", good, { rockMaterial }, false);
    prototypes[8].usePrototypeMesh = 1;
    prototypes[8].prototype = &Object3D("NoMesh", nullptr, { rockMaterial });
    prototypes[9].usePrototypeMesh = 1;
    prototypes[9].prototype = &Object3D("NoVertices", Keep(Object::Produce<Mesh>()), { rockMaterial });
    prototypes[10].usePrototypeMesh = 1;
    prototypes[10].prototype = &Object3D("NoUV", TriangleMesh(false, true), { rockMaterial });
    prototypes[11].usePrototypeMesh = 1;
    prototypes[11].prototype = &Object3D("NoTriangles", TriangleMesh(true, false), { rockMaterial });
    // Has to come after the renderer was given this material and before the prototypes are set, so
    // that the renderer refers to an object that no longer exists. The recorded ID does no harm,
    // because TearDown skips what it can't find.
    DestroySingleObject(dead);

    DetailDatabase& details = data->GetDetailDatabase();
    LogCapture log;
    details.SetDetailPrototypes(prototypes);
    EXPECT_EQ(0u, log.Count()) << "failures are silent";
    const std::vector<DetailPrototype>& built = details.GetDetailPrototypes();
    for (size_t i = 2; i < built.size(); ++i)
    {
        EXPECT_TRUE(built[i].vertices.empty() && built[i].uvs.empty() && built[i].colors.empty() && built[i].triangles.empty())
            << i;
        // A failed prototype still has an entry, an empty rectangle, which keeps the later ones
        // from moving up.
        EXPECT_EQ(Rectf(0, 0, 0, 0), details.GetAtlasRects()[i]) << i;
    }

    // The quad, its texture coordinates placed in the grass's rectangle.
    const DetailPrototype& quad = built[0];
    // One unit wide, centred on x, and standing on y = 0. Vertices 0 and 3 are the bottom, 1 and 2
    // the top.
    EXPECT_EQ((std::vector<Vector3f>{ Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0), Vector3f(0.5f, 0, 0) }),
              quad.vertices);
    EXPECT_EQ((std::vector<uint16_t>{ 0, 1, 2, 2, 3, 0 }), quad.triangles);
    EXPECT_TRUE(quad.normals.empty());
    ASSERT_EQ(4u, quad.colors.size());
    // The colours follow the height: the bottom vertices have 160 and the top ones 255, while
    // alpha goes from 0 at the bottom to 255 at the top.
    EXPECT_EQ(160, quad.colors[0].r);
    EXPECT_EQ(0, quad.colors[0].a);
    EXPECT_EQ(255, quad.colors[1].a);
    EXPECT_EQ(255, quad.colors[2].r);
    EXPECT_EQ(160, quad.colors[3].g);
    const Rectf grassRect = details.GetAtlasRects()[0];
    EXPECT_GT(grassRect.width, 0.0f);
    // Vertex 2 is the top right corner, so its coordinate must be the far corner of the rectangle;
    // vertex 0 must lie on its left edge.
    EXPECT_FLOAT_EQ(grassRect.x + grassRect.width, quad.uvs[2].x);
    EXPECT_FLOAT_EQ(grassRect.y + grassRect.height, quad.uvs[2].y);
    EXPECT_FLOAT_EQ(grassRect.x, quad.uvs[0].x);

    // The mesh: both submeshes, white colours and upward normals supplied.
    const DetailPrototype& mesh = built[1];
    EXPECT_EQ(4u, mesh.vertices.size());
    // The submeshes' triangles are joined into one list in submesh order: 0, 1, 2 from the first
    // and 2, 3, 0 from the second.
    EXPECT_EQ((std::vector<uint16_t>{ 0, 1, 2, 2, 3, 0 }), mesh.triangles);
    for (size_t v = 0; v < 4; ++v)
    {
        EXPECT_EQ(255, mesh.colors[v].r);
        EXPECT_EQ(Vector3f(0, 1, 0), mesh.normals[v]);
    }
    const Rectf rockRect = details.GetAtlasRects()[1];
    EXPECT_GT(rockRect.width, grassRect.width) << "the rock's texture is the larger";
    // The mesh's own coordinate at vertex 2 is (1, 1), which is moved to the far edge of the
    // rock's rectangle just as for the quad.
    EXPECT_FLOAT_EQ(rockRect.x + rockRect.width, mesh.uvs[2].x);

    Texture2D* atlas = details.GetAtlasTexture();
    ASSERT_NE(nullptr, atlas);
    // An atlas made this way has an instance ID at once, unlike one packed on the loading thread,
    // which has 0 until PostLoad.
    EXPECT_NE(0, atlas->GetInstanceID());
    EXPECT_EQ(13, atlas->GetHideFlags());
    EXPECT_EQ(1, atlas->GetWrapMode());
    EXPECT_FALSE(details.ArePrototypesDirty());
}

TEST_F(TerrainMaterialTest, ARepeatedTextureSharesItsRectangle)
{
    std::vector<DetailPrototype> prototypes = GrassAndFlower(8);
    // A plain copy, so entries 0 and 2 name the same texture. There are still three rectangles,
    // one per prototype, but the first and the last coincide.
    prototypes.push_back(prototypes[0]);
    DetailDatabase& details = data->GetDetailDatabase();
    details.SetDetailPrototypes(prototypes);
    const std::vector<Rectf>& rects = details.GetAtlasRects();
    ASSERT_EQ(3u, rects.size());
    EXPECT_EQ(rects[0], rects[2]);
    EXPECT_NE(rects[0], rects[1]);
}

TEST_F(TerrainMaterialTest, APreloadedAtlasIsPackedOnTheLoadingThread)
{
    const std::vector<DetailPrototype> prototypes = GrassAndFlower(16);
    Texture2D* grass = prototypes[0].prototypeTexture.Dereference();
    Texture2D* flower = prototypes[1].prototypeTexture.Dereference();
    const struct
    {
        const char* what;
        // Textures to pack ahead of time. The result is only of use later if the list is as long
        // as the prototype list, which has two entries.
        std::vector<PPtr<Texture2D> > preload;
        bool kept;
    } cases[] = {
        { "one texture per prototype", { grass, flower }, true },
        { "a list of another length is packed afresh", { flower }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TerrainData* loaded = Object::Produce<TerrainData>();
        DetailDatabase& details = loaded->GetDetailDatabase();
        details.SetDetailPrototypes(prototypes);
        // Setting the prototypes, writing the object and reading it into a new one imitates a
        // load, so the atlas examined below does not come from the SetDetailPrototypes call above.
        const std::vector<uint8_t> bytes = WriteObject(*loaded);
        DestroySingleObject(loaded);
        loaded = Object::Produce<TerrainData>();
        ASSERT_TRUE(ReadObject(*loaded, bytes));
        // Has to be set after reading and before the loading-thread step, which packs the textures
        // in this list.
        loaded->GetDetailDatabase().SetPreloadTextureAtlasData(c.preload);
        // Joined straight away: the step runs on another thread, but never alongside the checks.
        std::thread([loaded] { loaded->PostLoadOnLoadingThread(); }).join();
        DetailDatabase& read = loaded->GetDetailDatabase();
        Texture2D* atlas = read.GetAtlasTexture();
        ASSERT_NE(nullptr, atlas);
        // The atlas exists but has no instance ID yet; it gets one in PostLoad on the test's own
        // thread.
        EXPECT_EQ(0, atlas->GetInstanceID());
        // At this point there is a rectangle for each preloaded texture, not for each prototype:
        // two in the first case, one in the second.
        ASSERT_EQ(c.preload.size(), read.GetAtlasRects().size());
        // A copy and not a reference, because PostLoad may replace the rectangles.
        const std::vector<Rectf> packed = read.GetAtlasRects();

        loaded->PostLoad(2);
        // In both cases the texture object stays the same, even when its contents are packed
        // afresh.
        EXPECT_EQ(atlas, read.GetAtlasTexture());
        EXPECT_NE(0, atlas->GetInstanceID());
        EXPECT_EQ(13, atlas->GetHideFlags());
        ASSERT_EQ(2u, read.GetAtlasRects().size());
        if (c.kept)
        {
            EXPECT_EQ(packed, read.GetAtlasRects());
        }
        // The flower's far corner has to match the final rectangles. In the second case the
        // preloaded list had no second rectangle at all, so coordinates worked out before the new
        // packing would be wrong.
        const Rectf& second = read.GetAtlasRects()[1];
        EXPECT_FLOAT_EQ(second.x + second.width, read.GetDetailPrototypes()[1].uvs[2].x);
        EXPECT_FLOAT_EQ(second.y + second.height, read.GetDetailPrototypes()[1].uvs[2].y);
        // This terrain is neither the fixture's nor recorded by Keep, so the loop destroys it
        // itself.
        DestroySingleObject(loaded);
    }
}

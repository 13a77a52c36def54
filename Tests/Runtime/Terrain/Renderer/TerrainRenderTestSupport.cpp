/*
 * Builds the scene that the terrain renderer tests draw with and takes it down again. SetUp puts a
 * render manager in its slot and makes the camera; the helpers then register shaders and create
 * terrains, textures, meshes and prefabs, handing what they create to Keep. TearDown empties the
 * camera's queue and destroys the kept objects before the camera and the manager. After a render,
 * Queued, PropertyBlockEntries and ExpectBlockEntries let a test read what was queued and compare
 * its shader properties. Shaders have to be registered before the helpers that look them up by
 * name.
 */
#include "Tests/Runtime/Terrain/Renderer/TerrainRenderTestSupport.h"

#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Terrain/TerrainTestSupport.h"
#include "Tests/Support/StandInGlslProgram.h"

namespace
{
// The scene start-up of every program that uses this support.
const bool gEnvironmentAdded = AddSceneTestEnvironment(nullptr);
} // namespace

const char* const kTerrainContentShaders[10] = {
    "TerrainSplatFirstPass", "TerrainSplatAddPass",      "TerrainDetailWaving",      "TerrainDetailBillboard",
    "TerrainDetailVertexLit", "TerrainBillboardTree",    "TerrainTreeBark",          "TerrainTreeLeaves",
    "TerrainTreeBarkImposter", "TerrainTreeLeavesImposter",
};

// Decodes the packed bytes of a property block: a 4-byte id, a 4-byte kind, then the floats, with
// the next entry following directly.
std::vector<BlockEntry> PropertyBlockEntries(const IntermediateRenderer& renderer)
{
    std::vector<BlockEntry> entries;
    const std::vector<uint8_t>& bytes = renderer.GetPropertyBlockBytes();
    size_t offset = 0;
    // Runs while a whole 8-byte header is left, so an empty block gives no entries.
    while (offset + 8 <= bytes.size())
    {
        BlockEntry entry;
        std::memcpy(&entry.id, &bytes[offset], 4);
        std::memcpy(&entry.kind, &bytes[offset + 4], 4);
        // Kind 0 holds one float, kind 1 four and other kinds sixteen, so entries take 12, 24 or
        // 72 bytes.
        const size_t count = entry.kind == 0 ? 1 : entry.kind == 1 ? 4 : 16;
        entry.values.resize(count);
        std::memcpy(entry.values.data(), &bytes[offset + 8], count * 4);
        entries.push_back(entry);
        offset += 8 + count * 4;
    }
    return entries;
}

// The order counts as well as the content. The size checks are ASSERTs because the loops index
// both lists; a failed one leaves only this function, and the calling test runs on.
void ExpectBlockEntries(const std::vector<BlockEntry>& entries,
                        const std::vector<std::pair<const char*, std::vector<float>>>& expected, float tolerance)
{
    ASSERT_EQ(expected.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ(GetShaderPropertyID(expected[i].first), entries[i].id) << expected[i].first;
        ASSERT_EQ(expected[i].second.size(), entries[i].values.size()) << expected[i].first;
        for (size_t c = 0; c < entries[i].values.size(); ++c)
            EXPECT_NEAR(expected[i].second[c], entries[i].values[c], tolerance) << expected[i].first << "[" << c << "]";
    }
}

std::string TerrainFixtureShaderText(const char* name)
{
    std::string text;
    // A file that can't be read is recorded as a failure under its name, but the test continues
    // with whatever text there is.
    EXPECT_TRUE(ReadFileToString(text, AppendPathName(ZORVA_FIXTURES_DIR, std::string("Terrain/") + name + ".shader")))
        << name;
    return text;
}

std::string ContentShaderText(const char* name)
{
    std::string text;
    EXPECT_TRUE(ReadFileToString(text, AppendPathName(ZORVA_CONTENT_DIR, std::string("Shaders/") + name + ".shader")))
        << name;
    return text;
}

// The base fixture comes first, as the rest builds on its device. The camera is not passed to
// Keep: TearDown destroys it itself, after the kept objects.
void TerrainRenderTest::SetUp()
{
    ShaderAssetTest::SetUp();
    SetGlslProgramFactory(&MakeStandInGlslProgram);
    // Colour render textures, as on both devices.
    gGraphicsCaps.supportsRenderTextureFormat[0] = true;
    m_Manager = Object::Produce<RenderManager>();
    SetManagerInContext(ManagerContext::kRenderManager, m_Manager);
    m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, 640.0f, 480.0f));
    m_CameraObject = NewGameObject("Camera");
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    m_CameraObject->AddComponentInternal(transform);
    m_Camera = Object::Produce<Camera>();
    m_Camera->Reset();
    m_CameraObject->AddComponentInternal(m_Camera);
    m_Camera->SetFov(60.0f);
    m_Camera->SetNear(0.3f);
    m_Camera->SetFar(3000.0f);
    ResetVirtualTime();
}

void TerrainRenderTest::TearDown()
{
    // The queue hangs on the camera, so it is emptied while the camera still exists.
    ClearQueued();
    // Newest first, so that users go before what they use: MeshObject keeps its game object after
    // the mesh and materials were kept.
    for (auto it = m_Kept.rbegin(); it != m_Kept.rend(); ++it)
    {
        // A game object takes its components with it, so a component of a kept object must not be
        // kept as well, or it would be destroyed twice.
        if (GameObject* go = dynamic_cast<GameObject*>(*it))
            DestroyGameObjectAndComponents(go);
        else
            DestroySingleObject(*it);
    }
    m_Kept.clear();
    DestroyGameObjectAndComponents(m_CameraObject);
    // With the camera null, a later ClearQueued does nothing.
    m_CameraObject = nullptr;
    m_Camera = nullptr;
    // The slot is emptied first, so that it never points at a destroyed manager.
    SetManagerInContext(ManagerContext::kRenderManager, nullptr);
    DestroySingleObject(m_Manager);
    ShaderAssetTest::TearDown();
    SetGlslProgramFactory(nullptr);
    // Takes back what WithoutPrograms may have changed.
    m_Device.renderer = kGfxRendererOpenGLES20;
}

void TerrainRenderTest::WithoutPrograms()
{
    m_Device.renderer = kGfxRendererOpenGLES;
}

void TerrainRenderTest::RegisterFixtureShaders(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        MakeRegisteredShader(TerrainFixtureShaderText(name));
}

void TerrainRenderTest::RegisterContentShaders(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        MakeRegisteredShader(ContentShaderText(name));
}

void TerrainRenderTest::RegisterAllContentShaders()
{
    for (const char* name : kTerrainContentShaders)
        MakeRegisteredShader(ContentShaderText(name));
}

// The waves are written last, when the heightmap has its final resolution; only their periods are
// open to the caller.
TerrainData* TerrainRenderTest::NewTerrain(int resolution, const Vector3f& size, float periodsX, float periodsZ)
{
    TerrainData* data = Keep(TerrainData::CreateAtRunTime());
    data->GetHeightmap().SetResolution(resolution);
    data->GetHeightmap().SetSize(size);
    SetWaves(data->GetHeightmap(), 0.5f, 0.3f, periodsX, periodsZ);
    return data;
}

Texture2D* TerrainRenderTest::SolidTexture(int size, ColorRGBA32 colour)
{
    return SplitTexture(size, colour, colour);
}

Texture2D* TerrainRenderTest::SplitTexture(int size, ColorRGBA32 left, ColorRGBA32 right, bool mipMaps)
{
    Texture2D* texture = Keep(CreateTexture2DObject(0));
    texture->InitTexture(size, size, kTexFormatRGBA32, mipMaps ? kTextureInitMipMaps : 0, 1);
    std::vector<ColorRGBA32> pixels(size_t(size) * size);
    // An odd width gives its middle column to the left: with size 5, columns 0 to 2 are left and 3
    // and 4 right.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[size_t(y) * size + x] = 2 * x < size ? left : right;
    texture->SetPixels32(0, pixels.data(), int(pixels.size()));
    texture->UpdateImageDataAndMipMaps();
    return texture;
}

// The quad stands upright in the x-y plane, one unit wide and high, with its foot at y = 0 and its
// normals along -z.
Mesh* TerrainRenderTest::QuadMesh(int submeshes)
{
    Mesh* mesh = Keep(Object::Produce<Mesh>());
    const Vector3f points[4] = { Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0), Vector3f(0.5f, 0, 0) };
    const Vector3f normals[4] = { Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1) };
    const Vector2f uv[4] = { Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0) };
    mesh->SetVertices(points, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetUV(uv, 4);
    mesh->SetSubMeshCount(size_t(submeshes));
    // Even submeshes get the first triangle and odd ones the second, so one submesh shows half the
    // quad, two show all of it, and further ones repeat these halves.
    const uint32_t first[3] = { 0, 1, 2 }, second[3] = { 2, 3, 0 };
    for (int s = 0; s < submeshes; ++s)
        mesh->SetTrianglesFromScript(s % 2 == 0 ? first : second, 3, uint32_t(s), false);
    mesh->RecalculateBounds();
    return mesh;
}

// Only the game object is kept here, since its components go with it. The mesh and materials
// belong to whoever kept them.
GameObject& TerrainRenderTest::MeshObject(const char* name, Mesh* mesh, const std::vector<Zorva::Material*>& materials)
{
    GameObject& go = CreateGameObject(name, "Transform", nullptr);
    Keep(&go);
    std::string error;
    static_cast<MeshFilter*>(AddComponentByName(go, "MeshFilter", &error))->SetSharedMesh(mesh);
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(AddComponentByName(go, "MeshRenderer", &error));
    // The slots must exist before they are filled; material i goes to slot i.
    renderer.SetMaterialCount(int(materials.size()));
    for (size_t i = 0; i < materials.size(); ++i)
        renderer.SetMaterialAt(materials[i], int(i));
    return go;
}

Zorva::Material* TerrainRenderTest::PlainMaterial()
{
    // The lookup comes first so that the shader is registered once per test, while each call still
    // makes a new material.
    Shader* shader = GetScriptMapper().FindShader("Tests/Terrain/Plain");
    if (shader == nullptr)
        shader = MakeRegisteredShader(TerrainFixtureShaderText("Plain"));
    return Keep(Zorva::Material::CreateFromShader(shader, 0));
}

// The prototypes point to kept textures and a kept prefab, so they must not be used after the
// test. Sizes are set for the first one only; the others keep the defaults of DetailPrototype.
std::vector<DetailPrototype> TerrainRenderTest::ThreeDetailModes()
{
    std::vector<DetailPrototype> prototypes(3);
    prototypes[0].prototypeTexture = SolidTexture(8, ColorRGBA32(0, 200, 0, 255));
    prototypes[0].renderMode = 0;
    // The least height, 1.5, is above the greatest width, 1.0, so the quad is taller than wide
    // whichever sizes are picked.
    prototypes[0].minWidth = 0.4f;
    prototypes[0].maxWidth = 1.0f;
    prototypes[0].minHeight = 1.5f;
    prototypes[0].maxHeight = 3.0f;
    prototypes[0].noiseSpread = 0.3f;
    prototypes[1].usePrototypeMesh = 1;
    // The mesh has two submeshes but the renderer gets a single material.
    prototypes[1].prototype = &MeshObject("Rock", QuadMesh(2), { PlainMaterial() });
    prototypes[1].renderMode = 1;
    prototypes[1].noiseSpread = 0.2f;
    prototypes[1].dryColor = ColorRGBAf(0.9f, 0.1f, 0.1f, 1.0f);
    prototypes[1].healthyColor = ColorRGBAf(0.1f, 0.2f, 0.9f, 1.0f);
    prototypes[2].prototypeTexture = SolidTexture(16, ColorRGBA32(200, 0, 200, 255));
    prototypes[2].renderMode = 2;
    prototypes[2].noiseSpread = 0.5f;
    return prototypes;
}

// Both submeshes index one shared vertex list of 16 vertices: four crossed quads of four, the
// trunk's first.
Mesh* TerrainRenderTest::TreeMesh(float width, float height)
{
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uv;
    std::vector<uint32_t> submeshes[2];
    // A quad across axis (1, 0, 0) or (0, 0, 1), both faces.
    const auto cross = [&](int submesh, float halfWidth, float bottom, float top) {
        for (int plane = 0; plane < 2; ++plane)
        {
            const Vector3f across = plane == 0 ? Vector3f(halfWidth, 0, 0) : Vector3f(0, 0, halfWidth);
            const Vector3f facing = plane == 0 ? Vector3f(0, 0, -1) : Vector3f(1, 0, 0);
            // Taken before the insertion, so that the quad's local indices 0 to 3 land on its own
            // vertices; the crown's quads start at 8 and 12.
            const uint32_t first = uint32_t(positions.size());
            positions.insert(positions.end(), { Vector3f(0, bottom, 0) - across, Vector3f(0, top, 0) - across,
                                                Vector3f(0, top, 0) + across, Vector3f(0, bottom, 0) + across });
            normals.insert(normals.end(), 4, facing);
            uv.insert(uv.end(), { Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0) });
            // The last six indices repeat the first two triangles with the winding reversed: 0, 1,
            // 2 returns as 0, 2, 1. Both faces share the vertices, so the back has the front's
            // normal.
            for (uint32_t index : { 0u, 1u, 2u, 2u, 3u, 0u, 0u, 2u, 1u, 2u, 0u, 3u })
                submeshes[submesh].push_back(first + index);
        }
    };
    // The helper takes half widths. A tree of 4 x 10 has a trunk 0.8 wide from 0 to 5 and a crown
    // 4 wide from 3 to 10, so the two overlap between 3 and 5.
    cross(0, width * 0.1f, 0.0f, height * 0.5f);
    cross(1, width * 0.5f, height * 0.3f, height);
    Mesh* mesh = Keep(Object::Produce<Mesh>());
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetUV(uv.data(), uv.size());
    mesh->SetSubMeshCount(2);
    for (int s = 0; s < 2; ++s)
        mesh->SetTrianglesFromScript(submeshes[s].data(), uint32_t(submeshes[s].size()), uint32_t(s), false);
    mesh->RecalculateBounds();
    return mesh;
}

GameObject& TerrainRenderTest::TreePrefab(const char* name, float width, float height, ColorRGBA32 bark, ColorRGBA32 leaves,
                                          float cutoff)
{
    Zorva::Material* materials[2];
    // In submesh order: bark goes to the trunk and leaves to the crown. These are the names inside
    // the shaders, not the file names that RegisterContentShaders takes.
    const char* const shaders[2] = { "Zorva/Terrain/Tree Bark", "Zorva/Terrain/Tree Leaves" };
    for (int i = 0; i < 2; ++i)
    {
        Shader* shader = GetScriptMapper().FindShader(shaders[i]);
        EXPECT_NE(nullptr, shader) << shaders[i];
        materials[i] = Keep(Zorva::Material::CreateFromShader(shader, 0));
        materials[i]->SetTexture(GetShaderPropertyID("_MainTex"), SolidTexture(4, i == 0 ? bark : leaves));
    }
    // Only the leaves get the cut-off; the bark material keeps its shader's value.
    materials[1]->SetFloat(GetShaderPropertyID("_Cutoff"), cutoff);
    return MeshObject(name, TreeMesh(width, height), { materials[0], materials[1] });
}

void TerrainRenderTest::Look(const Vector3f& position, const Quaternionf& rotation)
{
    Transform* transform = m_Camera->QueryComponent<Transform>();
    transform->SetPosition(position);
    transform->SetRotation(rotation);
}

void TerrainRenderTest::ClearQueued()
{
    // TearDown calls this too, and the camera is null if SetUp stopped before making it.
    if (m_Camera != nullptr)
        ClearIntermediateRenderers(m_Camera->GetIntermediateRenderers());
}

// A snapshot in queue order; renderers queued later are not in it. The cast is unchecked and
// relies on the camera's list holding nothing but IntermediateRenderer objects.
std::vector<IntermediateRenderer*> TerrainRenderTest::Queued() const
{
    std::vector<IntermediateRenderer*> queued;
    for (BaseRenderer* renderer : m_Camera->GetIntermediateRenderers())
        queued.push_back(static_cast<IntermediateRenderer*>(renderer));
    return queued;
}

// Cameras rendering on the ES 2.0 device over Mesa with the engine's own
// render textures, temporary pool, grab pass and mesh renderers: each face
// of a cube render shows what lies in its direction, a grab pass hands what
// was drawn to the next pass and its texture goes back to the pool after
// the camera, and a mesh renderer draws its mesh with its material.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/properties.h"
#include "External/vorlex/Library/texenv.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ObjectSetup.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshBatching.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Camera/RenderLoops/ObjectLightmaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Runtime/Camera/CameraServicesTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Graphics/MesaDeviceTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The call runs during static initialisation, before main, so the environment is registered before
// a test of this program can start. The bool only gives the call a place to run at namespace
// scope.
const bool gEnvironment = AddSceneTestEnvironment(nullptr);
// Side of the square screen in pixels, and of the window rectangle the manager gets. Under the
// front camera, pixel x has its centre at -1 + (x + 0.5) / 16 in world units: pixel 8 lies at
// about -0.47 and pixel 24 at about 0.53.
const int kSize = 32;

// The render loop of these tests: every visible renderer by layer, each of
// its materials with every pass, under the node's matrix.
void DrawVisibleNodes(void*, int, VisibleNodes& nodes)
{
    // Sorting works on a copy, which leaves the camera's own node list as culling made it. The
    // sort is stable, so renderers on the same layer keep the order they were culled in.
    std::vector<SceneSlot*> ordered(nodes.begin(), nodes.end());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](SceneSlot* a, SceneSlot* b) { return a->handle->owner->GetLayer() < b->handle->owner->GetLayer(); });
    for (SceneSlot* node : ordered)
    {
        BaseRenderer& renderer = *node->handle->owner;
        for (int m = 0; m < renderer.GetMaterialCount(); ++m)
        {
            Zorva::Material* material = renderer.GetMaterial(m);
            if (material == nullptr)
                continue;
            // The renderer's overrides go in before the passes are set, so that SetPass can pick
            // them up. The property block test draws through here and depends on this order.
            renderer.ApplyCustomProperties(m);
            for (int pass = 0; pass < material->GetPassCount(); ++pass)
            {
                // The matrix is applied again ahead of each pass, so each one starts from this
                // node's own transform whatever an earlier pass or node left on the device.
                ApplyObjectTransformToDevice(node->worldMatrix, node->transformType);
                // A pass that yields no channels has no geometry to draw; the loop then moves on
                // to the next pass rather than giving up on the material.
                if (const ChannelAssigns* channels = material->SetPass(pass))
                    renderer.Render(renderer.GetSubsetIndex(m), *channels);
            }
        }
    }
}

// A box of half-size 1 about the origin.
Mesh* NewBoxMesh()
{
    const Vector3f corners[8] = {
        Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(1, 1, -1), Vector3f(-1, 1, -1),
        Vector3f(-1, -1, 1),  Vector3f(1, -1, 1),  Vector3f(1, 1, 1),  Vector3f(-1, 1, 1),
    };
    // Two triangles for each face, in the order -z, +z, -y, +y, -x, +x, all wound to face
    // outwards. For the first one, corners 0, 2, 1, the cross product of the edges 0-2 and 0-1 is
    // (0, 0, -4), which points out of the box.
    const uint16_t triangles[36] = {
        0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
        3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5,
    };
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->Reset();
    EXPECT_TRUE(mesh->SetVertices(corners, 8));
    EXPECT_TRUE(mesh->SetIndices16(triangles, 36, 0, false));
    mesh->RecalculateBounds();
    return mesh;
}

// Two boxes of half-size 0.5, one submesh each: the left one about x = -0.5,
// the right one about x = 0.5.
Mesh* NewTwoBoxMesh()
{
    std::vector<Vector3f> vertices;
    // The bits of the corner number choose the side on each axis: bit 0 for x, bit 1 for y, bit 2
    // for z. Corner 5 (binary 101) of the right box is therefore (1, -0.5, 0.5). Vertices 0 to 7
    // belong to the left box and 8 to 15 to the right one.
    for (float x : { -0.5f, 0.5f })
        for (int corner = 0; corner < 8; ++corner)
            vertices.push_back(Vector3f(x + ((corner & 1) ? 0.5f : -0.5f), (corner & 2) ? 0.5f : -0.5f, (corner & 4) ? 0.5f : -0.5f));
    // Front and back faces are enough for a box seen head-on.
    const uint16_t faces[12] = { 0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6 };
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->Reset();
    EXPECT_TRUE(mesh->SetVertices(vertices.data(), vertices.size()));
    // The second submesh has to exist before indices can be stored in it.
    mesh->SetSubMeshCount(2);
    // Both boxes use the same face list, moved on by eight vertices for the second: its first
    // triangle 0, 1, 3 becomes 8, 9, 11. The near and the far face are wound the same way, towards
    // +z, so the mesh needs a material that culls nothing, as the one from FlatShader does.
    for (uint16_t submesh = 0; submesh < 2; ++submesh)
    {
        uint16_t indices[12];
        for (int i = 0; i < 12; ++i)
            indices[i] = uint16_t(faces[i] + 8 * submesh);
        EXPECT_TRUE(mesh->SetIndices16(indices, 12, submesh, false));
    }
    mesh->RecalculateBounds();
    return mesh;
}

// Builds a shader with a single pass of one constant colour. The colour is pasted in as shader
// text, so it must come with its parentheses, as in "(1, 0, 0, 1)". With culling off the winding
// of a mesh does not matter to it.
std::string FlatShader(const char* name, const char* color)
{
    return std::string("Shader \"") + name + "\" { SubShader { Pass { Cull Off Color " + color + " } } }";
}

// The fixture builds a device, the managers and the camera hooks for each test and tears them down
// again. The New... helpers record what they create in two lists, and TearDown destroys it from
// there; a test that destroys such an object itself would have it destroyed twice.
class CameraOnGLES20 : public ::testing::Test
{
protected:
    // The device comes first because everything after it needs a graphics context. Without one the
    // test is skipped here: the body does not run, but GoogleTest still calls TearDown, which has
    // to cope with a half-built fixture.
    void SetUp() override
    {
        m_Mesa.reset(new MesaGLES20Device(kSize, kSize));
        if (!m_Mesa->Available())
            GTEST_SKIP() << "the system offers no OpenGL ES 2.0 context";
        ResetToPlainState(m_Mesa->Device(), kSize, kSize);
        // Shader keywords are global state, so a keyword left on by an earlier test would
        // otherwise choose other shader variants in this one.
        ClearShaderKeywords();
        InitializeShaderLibrary();
        CreateRenderBufferManager();

        m_Manager = Object::Produce<RenderManager>();
        m_Scene = Object::Produce<Zorva::Scene>();
        // Cameras and renderers reach the managers through the context, so both are registered
        // before a test creates its first object.
        SetManagerInContext(ManagerContext::kRenderManager, m_Manager);
        SetManagerInContext(ManagerContext::kScene, m_Scene);
        // The window is as large as the surface, so a camera's normalized viewport turns into
        // whole pixels of it: 0.5 by 0.25 gives 16 by 8.
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, (float)kSize, (float)kSize));

        m_Services.reset(new ScopedCameraServices(&DrawVisibleNodes));

        m_Box = NewBoxMesh();
    }

    // Takes things down from user to used: game objects with their renderers, then the materials,
    // shaders and meshes those pointed to, then the managers, and the pooled buffers last. The
    // device is a member and is destroyed only after this returns, so the graphics context still
    // exists for all of these steps.
    void TearDown() override
    {
        // A skipped test gets here too, with none of the managers created.
        if (m_Mesa == nullptr || !m_Mesa->Available())
            return;
        for (GameObject* go : m_GameObjects)
            DestroyGameObjectAndComponents(go);
        // Objects go in the order they were recorded, so a material made by NewMaterial is
        // destroyed before its shader.
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        DestroySingleObject(m_Box);
        m_Services.reset();
        // Each manager leaves the context before it is destroyed, so that a lookup in between
        // cannot return a dead object.
        SetManagerInContext(ManagerContext::kScene, nullptr);
        DestroySingleObject(m_Scene);
        SetManagerInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(m_Manager);
        ClearRenderBufferCaches();
        DeleteRenderBufferManager();
        RenderTexture::SetActive(nullptr);
        Shader::CleanupShaders();
        // Leaves no keyword switched on for the tests of other fixtures that run in the same
        // process.
        g_ShaderKeywords.mask = 0;
    }

    // Creates an object with only a transform and does not activate it. The caller adds its
    // components first and then calls Activate, as NewBox and NewCamera do.
    GameObject* NewObject(const char* name, const Vector3f& position, const Vector3f& scale = Vector3f(1, 1, 1))
    {
        GameObject* go = NewGameObject(name);
        m_GameObjects.push_back(go);
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        transform->SetPosition(position);
        transform->SetLocalScale(scale);
        return go;
    }

    // Every call makes its own shader along with the material, and the fixture takes charge of
    // both. Some tests call it only for the shader, which they fetch through GetShader.
    Zorva::Material* NewMaterial(const std::string& shaderText)
    {
        Zorva::Material* material = Zorva::Material::CreateFromShaderText(shaderText, 0);
        m_Objects.push_back(material);
        m_Objects.push_back(material->GetShader());
        return material;
    }

    // A box on a layer, drawn with the material; the mesh comes through the filter.
    MeshRenderer* NewBox(const char* name, const Vector3f& position, const Vector3f& scale, Zorva::Material* material,
                         int layer = 0)
    {
        GameObject* go = NewObject(name, position, scale);
        // DrawVisibleNodes sorts by layer, so a box on a higher layer is drawn later. The grab
        // pass test relies on this rather than on distance.
        go->SetLayer(layer);
        MeshFilter* filter = Object::Produce<MeshFilter>();
        filter->Reset();
        // All boxes share the one mesh of the fixture. A test that wants another shape replaces it
        // through the filter afterwards and has to own that mesh itself.
        filter->SetSharedMesh(PPtr<Mesh>(m_Box));
        go->AddComponentInternal(filter);
        MeshRenderer* renderer = Object::Produce<MeshRenderer>();
        renderer->Reset();
        renderer->SetMaterialCount(1);
        renderer->SetMaterialAt(PPtr<Zorva::Material>(material), 0);
        go->AddComponentInternal(renderer);
        // Activation comes last, when filter, mesh and material are all in place.
        go->Activate();
        return renderer;
    }

    // A perspective camera unless the caller changes it, clearing to opaque black. The near plane
    // at 0.5 and the far plane at 50 enter the expected values of the depth texture test, so
    // changing them here means changing the sums there.
    Camera* NewCamera(const Vector3f& position)
    {
        GameObject* go = NewObject("Camera", position);
        Camera* camera = Object::Produce<Camera>();
        camera->Reset();
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera->SetNear(0.5f);
        camera->SetFar(50.0f);
        go->AddComponentInternal(camera);
        go->Activate();
        return camera;
    }

    // Looking along +z over x and y from -1 to 1: the 32 x 32 screen.
    Camera* NewFrontCamera()
    {
        // Renderers made or moved so far may still be waiting in the queue; they have to join the
        // scene before StandardCull below, or the camera would not see them.
        Renderer::UpdateQueuedRenderers();
        Camera* camera = NewCamera(Vector3f(0, 0, 0));
        camera->SetOrthographic(true);
        // The size is half the height of the view. On the square screen the width is the same, so
        // 2 world units span 32 pixels in both directions.
        camera->SetOrthographicSize(1.0f);
        // Fills the list of visible nodes that Render draws from. A test that later moves,
        // disables or adds a renderer has to cull again before it renders.
        camera->StandardCull();
        return camera;
    }

    // Makes a cube render texture with square faces and a depth buffer. The size, the cube flag
    // and the depth format are all set before PostLoad.
    RenderTexture* NewCubeTexture(int size)
    {
        RenderTexture* texture = Object::Produce<RenderTexture>();
        texture->Reset();
        texture->SetWidth(size);
        texture->SetHeight(size);
        texture->SetCubemap(true);
        texture->SetDepthFormat(kDepthFormat24);
        texture->PostLoad(4);
        m_Objects.push_back(texture);
        return texture;
    }

    // Makes the screen the active target first, since a render texture may still be active after a
    // render. Row 0 is the bottom: a box over the lower half of the view shows up at y = 4 and not
    // at y = 28.
    RGBA ScreenPixel(int x, int y)
    {
        RenderTexture::SetActive(nullptr);
        return m_Mesa->Surface().Pixel(x, y);
    }

    // Declared first, so it is the last member to be destroyed and outlives the others.
    std::unique_ptr<MesaGLES20Device> m_Mesa;
    RenderManager* m_Manager = nullptr;
    Zorva::Scene* m_Scene = nullptr;
    Mesh* m_Box = nullptr;
    std::unique_ptr<ScopedCameraServices> m_Services;
    // In order of creation, so index 0 is the first object a test made. Cameras are in here as
    // well as boxes.
    std::vector<GameObject*> m_GameObjects;
    // Everything else the fixture must destroy: materials, shaders, textures and extra meshes. An
    // object may be recorded only once.
    std::vector<Object*> m_Objects;
};

// A coloured box along each axis, as seen from the centre.
struct Direction
{
    const char* name;
    Vector3f position;
    const char* shaderColor;
    RGBA expected;
};
// The order is that of the cube faces, so an index into this table is also a face number and a bit
// number in the face mask: entry 1 is -x, which is bit 1. The tests index it by face, so entries
// must not be reordered.
const Direction kDirections[6] = {
    { "+x", Vector3f(5, 0, 0), "(1, 0, 0, 1)", { 255, 0, 0, 255 } },
    { "-x", Vector3f(-5, 0, 0), "(0, 1, 0, 1)", { 0, 255, 0, 255 } },
    { "+y", Vector3f(0, 5, 0), "(0, 0, 1, 1)", { 0, 0, 255, 255 } },
    { "-y", Vector3f(0, -5, 0), "(1, 1, 0, 1)", { 255, 255, 0, 255 } },
    { "+z", Vector3f(0, 0, 5), "(0, 1, 1, 1)", { 0, 255, 255, 255 } },
    { "-z", Vector3f(0, 0, -5), "(1, 0, 1, 1)", { 255, 0, 255, 255 } },
};
} // namespace

// Puts one box of its own colour on each axis, renders all six faces and looks each colour up by
// direction. A box of half-size 1 at distance 5 has its near side at 4 and reaches a quarter of
// the way from the face's centre to its edge, so the lookup along the axis lands well inside it.
TEST_F(CameraOnGLES20, EachCubeFaceShowsWhatLiesInItsDirection)
{
    for (const Direction& direction : kDirections)
        NewBox(direction.name, direction.position, Vector3f(1, 1, 1),
               NewMaterial(FlatShader(direction.name, direction.shaderColor)));
    Renderer::UpdateQueuedRenderers();
    Camera* camera = NewCamera(Vector3f(0, 0, 0));
    // Remembered because each cube face needs a 90 degree view; the test checks below that the
    // camera's own angle comes back.
    const float fov = camera->GetFov();
    RenderTexture* cube = NewCubeTexture(16);

    // The device renders into cube faces and says so.
    ASSERT_TRUE(GetGraphicsCaps().hasRenderToCubemap);
    // The mask has one bit for each face, so 63 (binary 111111) asks for all six.
    ASSERT_TRUE(camera->RenderToCubemap(cube, 63));
    for (const Direction& direction : kDirections)
    {
        // The position serves as the direction. A cube lookup depends only on the ratio of the
        // components, so (5, 0, 0) reads the same texel as (1, 0, 0).
        const float towards[3] = { direction.position.x, direction.position.y, direction.position.z };
        EXPECT_TRUE(PixelNear(m_Mesa->DrawCube(cube->GetTextureID(), towards), direction.expected)) << direction.name;
    }
    // The camera is itself again.
    EXPECT_EQ(fov, camera->GetFov());
    EXPECT_EQ(nullptr, camera->GetTargetTexture());
    EXPECT_TRUE(camera->IsImplicitWorldToCameraMatrix());

    // Only the faces asked for are drawn again.
    ResetToPlainState(m_Mesa->Device(), kSize, kSize);
    // A white background makes a redrawn face easy to tell from an old one: with the boxes
    // disabled below, a face drawn now is white and a face left alone keeps its box's colour.
    camera->SetBackgroundColor(ColorRGBAf(1, 1, 1, 1));
    const float plusX[3] = { 1, 0, 0 };
    const float minusX[3] = { -1, 0, 0 };
    // The list also holds the camera's object, which has no mesh renderer, hence the check for
    // null.
    for (GameObject* go : m_GameObjects)
        if (go->QueryComponent<MeshRenderer>() != nullptr)
            go->QueryComponent<MeshRenderer>()->SetEnabled(false);
    // The mask is 2, bit 1 alone, which is the -x face. The +x face must therefore still show the
    // red of the first render.
    ASSERT_TRUE(camera->RenderToCubemap(cube, 1 << 1));
    EXPECT_TRUE(PixelNear(m_Mesa->DrawCube(cube->GetTextureID(), plusX), { 255, 0, 0, 255 }));
    EXPECT_TRUE(PixelNear(m_Mesa->DrawCube(cube->GetTextureID(), minusX), { 255, 255, 255, 255 }));
}

TEST_F(CameraOnGLES20, EachCubeFaceIsTheRightWayUpAndRound)
{
    // Off the axis of each face, towards both of the other axes: a face
    // drawn mirrored in either of its directions shows the box elsewhere.
    Vector3f offCentre[6];
    for (int face = 0; face < 6; ++face)
    {
        const Vector3f axis = kDirections[face].position;
        // Gives 2 on the two axes of the face and 0 along its own. For +x: (2, 2, 2) - (5, 0, 0) *
        // 0.4 = (0, 2, 2), so the box stands at (5, 2, 2). On the face that is 2 / 5 = 0.4 of the
        // way from the centre to the edge in both directions.
        const Vector3f others = Vector3f(2, 2, 2) - Vector3f(std::fabs(axis.x), std::fabs(axis.y), std::fabs(axis.z)) * 0.4f;
        offCentre[face] = axis + others;
        NewBox(kDirections[face].name, offCentre[face], Vector3f(0.5f, 0.5f, 0.5f),
               NewMaterial(FlatShader(kDirections[face].name, kDirections[face].shaderColor)));
    }
    Renderer::UpdateQueuedRenderers();
    Camera* camera = NewCamera(Vector3f(0, 0, 0));
    RenderTexture* cube = NewCubeTexture(32);
    ASSERT_TRUE(camera->RenderToCubemap(cube, 63));
    for (int face = 0; face < 6; ++face)
    {
        const Vector3f& at = offCentre[face];
        const float towards[3] = { at.x, at.y, at.z };
        EXPECT_TRUE(PixelNear(m_Mesa->DrawCube(cube->GetTextureID(), towards), kDirections[face].expected))
            << kDirections[face].name;
        // Each mirror of the direction within the face: the background.
        for (int component = 0; component < 3; ++component)
        {
            float mirrored[3] = { at.x, at.y, at.z };
            // Turning the sign along the face's own axis would look at the opposite face, so only
            // the other two components are mirrored. For the box at (5, 2, 2) these are (5, -2, 2)
            // and (5, 2, -2), and neither direction meets a box.
            if (std::fabs(kDirections[face].position[component]) > 0.0f)
                continue;
            mirrored[component] = -mirrored[component];
            EXPECT_TRUE(PixelNear(m_Mesa->DrawCube(cube->GetTextureID(), mirrored), { 0, 0, 0, 255 }))
                << kDirections[face].name << " mirrored in " << component;
        }
    }
}

namespace
{
// Reads a shader from the content directory byte for byte; binary mode prevents line ends from
// being translated. A file that cannot be opened gives an empty string, not an error.
std::string ContentShaderText(const char* file)
{
    std::ifstream in(std::string(ZORVA_CONTENT_DIR) + "/Shaders/" + file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One face of half-size 1 towards -z, its normal along -z.
Mesh* NewFacingQuadMesh()
{
    const Vector3f corners[4] = { Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0) };
    const Vector3f normals[4] = { Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1) };
    // Wound like the near face of NewBoxMesh, towards -z, so a camera looking along +z sees its
    // front and back-face culling keeps it.
    const uint16_t triangles[6] = { 0, 2, 1, 0, 3, 2 };
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->Reset();
    EXPECT_TRUE(mesh->SetVertices(corners, 4));
    EXPECT_TRUE(mesh->SetNormals(normals, 4));
    EXPECT_TRUE(mesh->SetIndices16(triangles, 6, 0, false));
    mesh->RecalculateBounds();
    return mesh;
}

// The textures bound under the two global names while the scene is drawn.
TextureID gDepthDuringDraw = 0;
// Texture names are noted in globals because the render loop hook is a plain function and has no
// test object to write to. The test sets both to 0 before it renders, so a value other than 0 must
// come from that render.
TextureID gDepthNormalsDuringDraw = 0;

// Returns 0, the OpenGL name for no texture, if nothing is published under the name.
TextureID GlobalTextureID(const char* name)
{
    const Vorlex::TexEnv* env = GetGlobalProperties()->GetTexEnv(GetShaderPropertyID(name));
    return env != nullptr ? env->assignedTextureID : 0;
}

// Notes both textures before drawing, while the camera has them bound, and then draws as usual.
// After the render they are back in the pool, but their texture names still let the test look at
// the contents.
void DrawNodesNotingDepthTextures(void* loop, int path, VisibleNodes& nodes)
{
    gDepthDuringDraw = GlobalTextureID("_CameraDepthTexture");
    gDepthNormalsDuringDraw = GlobalTextureID("_CameraDepthNormalsTexture");
    DrawVisibleNodes(loop, path, nodes);
}
} // namespace

// Renders one opaque and one transparent face with both depth textures switched on, then compares
// the stored values with ones computed by hand from the clip planes.
TEST_F(CameraOnGLES20, DepthTexturesHoldTheOpaqueObjectsUnderTheirGlobalNames)
{
    // The built-in shaders, found by name as in the player.
    ScriptMapper* registry = Object::Produce<ScriptMapper>();
    m_Objects.push_back(registry);
    SetManagerInContext(ManagerContext::kScriptMapper, registry);
    for (const char* file : { "Camera-DepthTexture.shader", "Camera-DepthNormalTexture.shader" })
    {
        Shader* shader = NewMaterial(ContentShaderText(file))->GetShader();
        ASSERT_TRUE(shader->IsSupported()) << file;
        // Registered under the name that the shader text itself declares, which is the name the
        // camera looks it up by.
        registry->AddShader(shader, shader->GetName());
    }
    // Starts from the hooks in force and replaces only two, so the other camera services go on
    // working as the fixture set them up.
    CameraRenderHooks hooks = GetCameraRenderHooks();
    hooks.doRenderLoop = &DrawNodesNotingDepthTextures;
    hooks.renderReplacement = [](Camera&, VisibleNodes& nodes, Shader* shader, const std::string& tag) {
        RenderWithReplacement(nodes, shader, tag);
    };
    SetCameraRenderHooks(hooks);

    // An opaque face over the left half 9 ahead, a transparent one over the
    // right half 5 ahead: only the opaque one is in either texture.
    Mesh* quad = NewFacingQuadMesh();
    m_Objects.push_back(quad);
    const char kOpaque[] = "Shader \"Tests/Opaque\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { Color (1, 0, 0, 1) } } }";
    const char kClear[] =
        "Shader \"Tests/Glass\" { SubShader { Tags { \"RenderType\" = \"Transparent\" } Pass { Color (0, 0, 1, 1) } } }";
    // The quad replaces the fixture's box because the sums below need an exact distance. The box
    // at z = 9 with scale 1 would show its near side at 8, whereas the flat quad lies at 9 itself.
    for (MeshRenderer* renderer : { NewBox("Opaque", Vector3f(-0.5f, 0, 9), Vector3f(0.5f, 1, 1), NewMaterial(kOpaque)),
                                    NewBox("Glass", Vector3f(0.5f, 0, 5), Vector3f(0.5f, 1, 1), NewMaterial(kClear)) })
        renderer->GetGameObject().QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(quad));
    Camera* camera = NewFrontCamera();
    camera->SetDepthTextureMode(kDepthTexDepthBit | kDepthTexDepthNormalsBit);
    gDepthDuringDraw = gDepthNormalsDuringDraw = 0;
    camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
    // The registry belongs to the fixture's list and is destroyed in TearDown, so it leaves the
    // context first.
    SetManagerInContext(ManagerContext::kScriptMapper, nullptr);

    // Both were bound while the scene was drawn, and went back to the pool after.
    ASSERT_NE(0, gDepthDuringDraw);
    ASSERT_NE(0, gDepthNormalsDuringDraw);
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
    // The screen itself has both faces.
    EXPECT_TRUE(PixelNear(ScreenPixel(8, 16), { 255, 0, 0, 255 }));
    EXPECT_TRUE(PixelNear(ScreenPixel(24, 16), { 0, 0, 255, 255 }));

    // Depth: linear in an orthographic view, (9 - near) / (far - near); the
    // cleared depth (1) beside it.
    const std::vector<uint8_t> depth = m_Mesa->DrawTexture(gDepthDuringDraw, kSize, kSize, MesaGLES20Device::kSampleRed);
    // (9 - 0.5) / 49.5 is about 0.1717, and times 255 that rounds to 44.
    const int nearByte = int(std::lround((9.0 - 0.5) / (50.0 - 0.5) * 255.0));
    EXPECT_TRUE(PixelNear(PixelAt(depth, kSize, 8, 16), { nearByte, nearByte, nearByte, 255 }));
    EXPECT_TRUE(PixelNear(PixelAt(depth, kSize, 24, 16), { 255, 255, 255, 255 }));

    // Depth and normals: the face's normal points at the camera (x and y 0),
    // its distance 9 / far in two bytes; the clear colour beside it.
    const std::vector<uint8_t> normals = m_Mesa->DrawTexture(gDepthNormalsDuringDraw, kSize, kSize);
    const double distance = 9.0 / 50.0;
    // Two-byte packing of the distance: 9 / 50 = 0.18, and 0.18 * 255 = 45.9. The high byte is the
    // whole part, 45, and the low byte holds the remaining 0.9 scaled by 255, about 229.
    const int high = int(std::floor(distance * 255.0));
    const int low = int(std::lround((distance * 255.0 - high) * 255.0));
    // A normal component of 0 is stored as the middle of the byte range, hence 128 for x and y.
    // The tolerance of 3 allows for rounding in the low byte.
    EXPECT_TRUE(PixelNear(PixelAt(normals, kSize, 8, 16), { 128, 128, high, low }, 3));
    EXPECT_TRUE(PixelNear(PixelAt(normals, kSize, 24, 16), { 128, 128, 255, 255 }));
}

// Renders into a cubemap asset instead of a render texture. The result is checked twice: through
// GetPixel, and by drawing with the texture on the device.
TEST_F(CameraOnGLES20, ACubemapAssetReadsEachRenderedFaceBack)
{
    for (const Direction& direction : kDirections)
        NewBox(direction.name, direction.position, Vector3f(1, 1, 1),
               NewMaterial(FlatShader(direction.name, direction.shaderColor)));
    Camera* camera = NewCamera(Vector3f(0, 0, 0));
    Cubemap* cubemap = Object::Produce<Cubemap>();
    cubemap->Reset();
    ASSERT_TRUE(cubemap->InitTexture(16, 16, kTexFormatARGB32, 0, 6));
    m_Objects.push_back(cubemap);

    // Queued renderers join the scene on the way in.
    ASSERT_TRUE(camera->RenderToCubemap(cubemap, 63));
    for (int face = 0; face < 6; ++face)
    {
        // On a face of 16 pixels, pixel 8 is the first one past the middle, at 0.0625 of the half
        // width. The box reaches to 0.25, so the pixel is well inside it.
        const ColorRGBAf centre = cubemap->GetPixel(face, 8, 8);
        const RGBA& expected = kDirections[face].expected;
        // The tolerance of 0.02 is about five steps of a colour byte.
        EXPECT_NEAR(expected.r / 255.0f, centre.r, 0.02f) << kDirections[face].name;
        EXPECT_NEAR(expected.g / 255.0f, centre.g, 0.02f) << kDirections[face].name;
        EXPECT_NEAR(expected.b / 255.0f, centre.b, 0.02f) << kDirections[face].name;
    }
    const float plusY[3] = { 0, 1, 0 };
    EXPECT_TRUE(PixelNear(m_Mesa->DrawCube(cubemap->GetTextureID(), plusY), kDirections[2].expected)) << "uploaded";
    // The temporary target went back to the pool.
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
    // A single free buffer shows that all six faces went through the same temporary target.
    EXPECT_EQ(1u, GetRenderBufferManager().GetFreeCount());
}

// The second box lies on layer 1 and is drawn after the red one, so its grab pass copies a screen
// with red on the left and black on the right. Its second pass then covers the whole view, as its
// half-size is 2, with one minus the grabbed colour.
TEST_F(CameraOnGLES20, AGrabPassHandsWhatWasDrawnToTheNextPass)
{
    // Red over the left half; over everything a box that shows the inverse
    // of what lies behind it.
    NewBox("Red", Vector3f(-0.5f, 0, 5), Vector3f(0.5f, 1, 0.5f), NewMaterial(FlatShader("Tests/Red", "(1, 0, 0, 1)")), 0);
    NewBox("Inverse", Vector3f(0, 0, 3), Vector3f(2, 2, 0.5f),
           NewMaterial("Shader \"Tests/Inverse\" { SubShader { GrabPass { }"
                       " Pass { ZTest Always Cull Off SetTexture [_GrabTexture] { combine one - texture, primary } } } }"),
           1);
    Camera* camera = NewFrontCamera();
    camera->Render(kRenderFlagSetRenderTarget, nullptr, "");

    // Red (1, 0, 0) inverts to cyan (0, 1, 1) on the left, and the black background to white on
    // the right. Alpha comes from the primary colour and stays 1. A copy mirrored from left to
    // right would swap the two.
    EXPECT_TRUE(PixelNear(ScreenPixel(4, 16), { 0, 255, 255, 255 }));
    EXPECT_TRUE(PixelNear(ScreenPixel(12, 28), { 0, 255, 255, 255 }));
    EXPECT_TRUE(PixelNear(ScreenPixel(20, 4), { 255, 255, 255, 255 }));
    EXPECT_TRUE(PixelNear(ScreenPixel(28, 16), { 255, 255, 255, 255 }));

    // The grab texture went back to the pool with the camera's render; it
    // is a screen-sized pooled render texture, published as the global
    // property.
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
    ASSERT_EQ(1u, GetRenderBufferManager().GetFreeCount());
    const Vorlex::TexEnv* published = GetGlobalProperties()->GetTexEnv(GetShaderPropertyID("_GrabTexture"));
    ASSERT_NE(nullptr, published);
    // Exactly one buffer is free, so a request with the same size and formats has to hand out the
    // one the grab used. Comparing texture names then proves that this was the published texture.
    RenderTexture* pooled = GetRenderBufferManager().GetTempBuffer(kSize, kSize, kDepthFormat24, kRTFormatARGB32, false, true);
    ASSERT_NE(nullptr, pooled);
    EXPECT_EQ(pooled->GetTextureID(), published->assignedTextureID);
    // Given back at once, so that the next grab can take it and the free count at the end is 1
    // again.
    GetRenderBufferManager().ReleaseTempBuffer(pooled);

    // The next camera's grab copies again, into the pool's texture.
    Renderer* red = m_GameObjects[0]->QueryComponent<MeshRenderer>();
    // The red box was created first and is therefore entry 0. Without it the whole screen is black
    // when grabbed, so the left pixel turns from cyan to white; a stale copy would still give
    // cyan.
    red->SetEnabled(false);
    camera->StandardCull();
    camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
    EXPECT_TRUE(PixelNear(ScreenPixel(4, 16), { 255, 255, 255, 255 }));
    // Still one buffer: the second grab reused the texture instead of adding another.
    EXPECT_EQ(1u, GetRenderBufferManager().GetFreeCount());
}

TEST_F(CameraOnGLES20, AMeshRendererDrawsItsMeshWithItsMaterial)
{
    // A box filling the lower half, yellow, seen head-on.
    MeshRenderer* renderer =
        NewBox("Yellow", Vector3f(0, -0.5f, 4), Vector3f(1, 0.5f, 0.5f), NewMaterial(FlatShader("Tests/Yellow", "(1, 1, 0, 1)")));
    Camera* camera = NewFrontCamera();
    // The yellow box is the only renderer, so a second node here would mean it had joined the
    // scene twice.
    ASSERT_EQ(1u, camera->GetVisibleNodes().size());
    camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
    // The box spans y from -1 to 0, which is rows 0 to 15. Row 14 below is just inside its upper
    // edge, and row 28 is background.
    EXPECT_TRUE(PixelNear(ScreenPixel(16, 4), { 255, 255, 0, 255 }));
    EXPECT_TRUE(PixelNear(ScreenPixel(2, 14), { 255, 255, 0, 255 }));
    EXPECT_TRUE(PixelNear(ScreenPixel(16, 28), { 0, 0, 0, 255 }));
    // The non-uniform scale is drawn from the renderer's scaled copy.
    EXPECT_NE(nullptr, renderer->GetScaledMesh());

    // Behind the camera it is culled and the screen stays clear.
    renderer->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, -0.5f, -4));
    // The move has to reach the scene before culling, which would otherwise still test the old
    // place.
    Renderer::UpdateQueuedRenderers();
    camera->StandardCull();
    EXPECT_EQ(0u, camera->GetVisibleNodes().size());
    // With no nodes to draw the camera must still clear, or the yellow of the first frame would
    // remain.
    camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
    EXPECT_TRUE(PixelNear(ScreenPixel(16, 4), { 0, 0, 0, 255 }));
}

// Gives a mesh of two submeshes three materials, then one. A slot beyond the last submesh draws
// the last submesh again, and a submesh without a slot is not drawn.
TEST_F(CameraOnGLES20, MoreMaterialSlotsThanSubmeshesDrawTheLastSubmeshAgain)
{
    MeshRenderer* renderer =
        NewBox("Pair", Vector3f(0, 0, 4), Vector3f(1, 1, 1), NewMaterial(FlatShader("Tests/Red", "(1, 0, 0, 1)")));
    Mesh* pair = NewTwoBoxMesh();
    m_Objects.push_back(pair);
    renderer->GetGameObject().QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(pair));
    // The count is raised before slots 1 and 2 are filled, since both have to exist first. Slot 0
    // keeps the red material from NewBox.
    renderer->SetMaterialCount(3);
    renderer->SetMaterialAt(PPtr<Zorva::Material>(NewMaterial(FlatShader("Tests/Green", "(0, 1, 0, 1)"))), 1);
    renderer->SetMaterialAt(PPtr<Zorva::Material>(NewMaterial(FlatShader("Tests/Blue", "(0, 0, 1, 1)"))), 2);
    Camera* camera = NewFrontCamera();
    camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
    // Slot 0 draws the left box; slots 1 and 2 the right one, the last slot on top.
    EXPECT_TRUE(PixelNear(ScreenPixel(12, 16), { 255, 0, 0, 255 }));
    // Green and blue are drawn on the same surface at the same depth, so blue shows only if slot 2
    // is drawn after slot 1 and equal depth passes the test.
    EXPECT_TRUE(PixelNear(ScreenPixel(20, 16), { 0, 0, 255, 255 }));

    // With a single slot the right box is not drawn at all.
    renderer->SetMaterialCount(1);
    // No new culling is needed: the node is the same, and DrawVisibleNodes reads the material
    // count when it draws.
    camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
    EXPECT_TRUE(PixelNear(ScreenPixel(12, 16), { 255, 0, 0, 255 }));
    EXPECT_TRUE(PixelNear(ScreenPixel(20, 16), { 0, 0, 0, 255 }));
}

TEST_F(CameraOnGLES20, ARenderersPropertyBlockOverridesItsMaterialWhenDrawn)
{
    Zorva::Material* tinted = NewMaterial(
        "Shader \"Tests/Tinted\" { Properties { _Color (\"Color\", Color) = (1, 0, 0, 1) }"
        " SubShader { Pass { Cull Off Color [_Color] } } }");
    MeshRenderer* renderer = NewBox("Tinted", Vector3f(0, 0, 4), Vector3f(2, 2, 0.5f), tinted);
    Camera* camera = NewFrontCamera();

    // Without a block the material's own colour draws.
    EXPECT_FALSE(renderer->ApplyCustomProperties(0));
    camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
    EXPECT_TRUE(PixelNear(ScreenPixel(16, 16), { 255, 0, 0, 255 }));

    // The block's colour replaces it, and the renderer answers that it
    // applied overrides (the loops then draw it on its own).
    MaterialPropertyBlock& block = renderer->GetCustomProperties();
    // An entry in the block is a header of two integers, property ID and kind, followed by its
    // value. For a vector that makes 8 + 16 = 24 bytes, and the two parts must be appended in this
    // order.
    const int32_t header[2] = { GetShaderPropertyID("_Color"), MaterialPropertyBlock::kKindVector };
    const float green[4] = { 0, 1, 0, 1 };
    ASSERT_TRUE(block.AppendBytes(header, sizeof(header)));
    ASSERT_TRUE(block.AppendBytes(green, sizeof(green)));
    EXPECT_TRUE(renderer->ApplyCustomProperties(0));
    // The block has content now, yet the renderer has only slot 0, so there is no material the
    // overrides could go to.
    EXPECT_FALSE(renderer->ApplyCustomProperties(1)) << "a slot without a material";
    camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
    EXPECT_TRUE(PixelNear(ScreenPixel(16, 16), { 0, 255, 0, 255 }));
}

// Asks the pool for a texture of size -1, with and without a current camera. The camera's
// rectangle is 0.5 by 0.25 of the 32 pixel window, which makes 16 by 8.
TEST_F(CameraOnGLES20, TheTemporaryPoolSizesMinusOneByTheCurrentCamerasRectangle)
{
    Camera* camera = NewCamera(Vector3f(0, 0, 0));
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 0.25f));
    RenderBufferManager& pool = GetRenderBufferManager();
    // No current camera yet: nothing to size it by.
    m_Manager->SetCurrentCamera(nullptr);
    EXPECT_EQ(nullptr, pool.GetTempBuffer(-1, -1, kDepthFormatNone, kRTFormatARGB32, false, true));

    camera->SetupCurrent();
    // Only the width is left to the camera here; the height of 8 is given outright.
    RenderTexture* texture = pool.GetTempBuffer(-1, 8, kDepthFormatNone, kRTFormatARGB32, false, true);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(16, texture->GetWidth());
    EXPECT_EQ(8, texture->GetHeight());

    // Drawn into and sampled: the pool's texture is a working target.
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    const float green[4] = { 0, 1, 0, 1 };
    // The clear acts on the active target, which is now the pooled texture and not the screen.
    m_Mesa->Device().Clear(kGfxClearColor, green, 1.0f, 0);
    RenderTexture::SetActive(nullptr);
    const std::vector<uint8_t> pixels = m_Mesa->DrawTexture(texture->GetTextureID(), 16, 8);
    // The last pixel in both directions, so a texture smaller than it claims to be would show up
    // here.
    EXPECT_TRUE(PixelNear(PixelAt(pixels, 16, 15, 7), { 0, 255, 0, 255 }));
    pool.ReleaseTempBuffer(texture);
    EXPECT_EQ(1u, pool.GetFreeCount());
}

namespace
{
// Vertex colours as they are; back faces culled.
const char kVertexColorShader[] =
    "Shader \"Tests/VertexColors\" { SubShader { Pass { Cull Back ZTest Always ZWrite Off\n"
    "Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
    "#ifdef VERTEX\nattribute vec4 _glesVertex;\nattribute vec4 _glesColor;\nuniform mat4 glstate_matrix_mvp;\n"
    "varying vec4 color;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; color = _glesColor; }\n#endif\n"
    "#ifdef FRAGMENT\nprecision mediump float;\nvarying vec4 color;\nvoid main() { gl_FragColor = color; }\n#endif\n"
    "\" } } } } }";

// A box of half-size 1 with only its near (z = -1, red) and far (z = +1,
// blue) faces, both wound to face outwards: seen from -z with back faces
// culled, only the red face shows, unless the winding is read the wrong way.
Mesh* NewTwoFacedBoxMesh()
{
    const Vector3f corners[8] = {
        Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(1, 1, -1), Vector3f(-1, 1, -1),
        Vector3f(-1, -1, 1),  Vector3f(1, -1, 1),  Vector3f(1, 1, 1),  Vector3f(-1, 1, 1),
    };
    const ColorRGBA32 red(255, 0, 0, 255), blue(0, 0, 255, 255);
    // The first four corners are the near face and the last four the far one. The faces share no
    // vertex, so each has one even colour with no blending between them.
    const ColorRGBA32 colors[8] = { red, red, red, red, blue, blue, blue, blue };
    const uint16_t triangles[12] = { 0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7 };
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->Reset();
    EXPECT_TRUE(mesh->SetVertices(corners, 8));
    EXPECT_TRUE(mesh->SetColorsRGBA32(colors, 8));
    EXPECT_TRUE(mesh->SetIndices16(triangles, 12, 0, false));
    mesh->RecalculateBounds();
    return mesh;
}

} // namespace

// A negative scale on an odd number of axes reverses the winding of every triangle, and the cull
// side has to be reversed with it. Two mirrored axes cancel out: x and y together are a half turn
// about z.
TEST_F(CameraOnGLES20, AMirroredBoxStillShowsItsOutsideFaces)
{
    Mesh* faces = NewTwoFacedBoxMesh();
    m_Objects.push_back(faces);
    // The shader ignores depth, so culling alone decides what is seen. If nothing were culled, the
    // blue face, which comes later in the index list, would cover the red one.
    Zorva::Material* material = NewMaterial(kVertexColorShader);
    struct Case
    {
        const char* name;
        Vector3f scale;
    };
    const Case cases[] = {
        { "unmirrored", Vector3f(1, 1, 1) },
        { "mirrored in x", Vector3f(-1, 1, 1) },
        { "mirrored in x and y", Vector3f(-1, -1, 1) },
        { "mirrored in z", Vector3f(1, 1, -1) },
    };
    for (const Case& c : cases)
    {
        MeshRenderer* renderer = NewBox(c.name, Vector3f(0, 0, 4), c.scale, material);
        renderer->GetGameObject().QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(faces));
        Camera* camera = NewFrontCamera();
        camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
        // Mirrored in z the far face comes nearest and is the outside one seen.
        const RGBA expected = c.scale.z < 0 ? RGBA{ 0, 0, 255, 255 } : RGBA{ 255, 0, 0, 255 };
        // With z mirrored, the blue face at local z = +1 lands at 4 - 1 = 3 and the red one at 5,
        // so blue is the near side.
        EXPECT_TRUE(PixelNear(ScreenPixel(16, 16), expected)) << c.name;
        // Both stay in the fixture's list until TearDown, so they are switched off here to keep
        // this box and camera out of the next case.
        renderer->GetGameObject().Deactivate(0);
        camera->GetGameObject().Deactivate(0);
    }
}

// Draws a renderer the way a script does: first set a material's pass, then render the object
// under its transform, outside the camera's own loop.
TEST_F(CameraOnGLES20, RendererRenderAfterSetPassDrawsUnderTheObjectsMatrix)
{
    MeshRenderer* renderer =
        NewBox("Script", Vector3f(0.5f, 0, 4), Vector3f(0.5f, 1, 0.5f), NewMaterial(FlatShader("Tests/Green", "(0, 1, 0, 1)")));
    renderer->GetGameObject().Deactivate(0);  // drawn by the script only
    Camera* camera = NewFrontCamera();
    camera->Render(kRenderFlagSetRenderTarget, nullptr, "");  // a black screen, the camera's matrices on the device
    // Black at this point proves that the inactive box was not drawn by the camera, so the green
    // below can only come from the script calls.
    ASSERT_TRUE(PixelNear(ScreenPixel(24, 16), { 0, 0, 0, 255 }));

    Transform& transform = *renderer->GetGameObject().QueryComponent<Transform>();
    // The pass has to be set first, since RenderRendererForScript draws with whatever pass is
    // current.
    ASSERT_TRUE(SetMaterialPassForScript(*renderer->GetMaterial(0), 0));
    RenderRendererForScript(*renderer, &transform, 0);
    // The right half only: the box's matrix came from its transform.
    EXPECT_TRUE(PixelNear(ScreenPixel(24, 16), { 0, 255, 0, 255 }));
    EXPECT_TRUE(PixelNear(ScreenPixel(8, 16), { 0, 0, 0, 255 }));
}

// Measures the warm-up twice, with and without a shader of two variants, and compares the counts
// it prints. Other loaded shaders are in both counts and cancel out, so their number does not
// matter.
TEST_F(CameraOnGLES20, WarmupCompilesEveryVariantAndDrawsNothingVisible)
{
    NewMaterial(kVertexColorShader);
    std::string text = "Shader \"Tests/LightmapVariants\" { SubShader { Pass { Program \"vp\" {\n";
    for (const char* keywords : { "\"LIGHTMAP_OFF\"", "\"LIGHTMAP_ON\"" })
        text += std::string("SubProgram \"gles \" { Keywords { ") + keywords +
                " } \"!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
                "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n\" }\n";
    // Created directly and not through NewMaterial, because the test destroys it halfway; the
    // fixture's list would destroy it a second time. The four closing braces end the program,
    // pass, subshader and shader.
    Zorva::Material* variants = Zorva::Material::CreateFromShaderText(text + "} } } }", 0);
    const float grey[4] = { 0.5f, 0.5f, 0.5f, 1.0f };
    m_Mesa->Device().Clear(kGfxClearColor, grey, 1.0f, 0);

    struct Counts
    {
        // Start values that no real count has, so a line that was not parsed cannot pass for one.
        int shaders = -1, combinations = -1;
    };
    // Captures the console during one warm-up and reads the two numbers out of the text. The
    // result of sscanf is the number of fields it filled, so 2 means the line had the expected
    // form.
    auto warmup = [](Counts& counts) {
        LogCapture capture;
        WarmupAllShaders();
        const std::string console = capture.ConsoleText();
        EXPECT_EQ(2, sscanf(console.c_str(), "Shader warmup: %d shaders %d combinations", &counts.shaders,
                            &counts.combinations)) << console;
        EXPECT_EQ('\n', console.empty() ? 0 : console.back());
    };
    Counts with, without;
    warmup(with);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), gGL.glGetError());
    // The warm-up's triangle has no area.
    EXPECT_TRUE(PixelNear(ScreenPixel(16, 16), { 128, 128, 128, 255 }));

    // The variant shader counted once, with both its combinations.
    Shader* shader = variants->GetShader();
    // The material goes before the shader it uses, in the same order as in TearDown.
    DestroySingleObject(variants);
    DestroySingleObject(shader);
    warmup(without);
    EXPECT_EQ(1, with.shaders - without.shaders);
    EXPECT_EQ(2, with.combinations - without.combinations);
}

namespace
{
// Red, green (bottom row), blue, white (top row).
void FillLightmapTexel(Texture2D*, uint8_t* pixel, int x, int y, int, int)
{
    // Indexed by row and then column, so the texel at x = 1, y = 0 is green. The four differ,
    // which lets the tests tell which one was sampled.
    static const uint8_t texels[2][2][4] = { { { 255, 0, 0, 255 }, { 0, 255, 0, 255 } },
                                             { { 0, 0, 255, 255 }, { 255, 255, 255, 255 } } };
    std::memcpy(pixel, texels[y][x], 4);
}

// Magenta without a lightmap; with one, the lightmap's texel at (0.25, 0.25)
// moved by the object's tiling and offset.
std::string LightmapVariantShader()
{
    // Two variants of one pass that differ in their keyword. The lightmapped one samples at 0.25 *
    // tiling + offset; on a texture of 2 x 2 the texel centres lie at 0.25 and 0.75, so tiling 1
    // and offset 0 hit the centre of the red texel.
    std::string text = "Shader \"Tests/Lightmapped\" { SubShader { Pass { Cull Off ZTest Always Program \"vp\" {\n";
    const char* const vertex =
        "#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
        "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n";
    text += std::string("SubProgram \"gles \" { Keywords { \"LIGHTMAP_OFF\" } \"!!GLES\n") + vertex +
            "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n#endif\n\" }\n";
    text += std::string("SubProgram \"gles \" { Keywords { \"LIGHTMAP_ON\" } \"!!GLES\n") + vertex +
            "#ifdef FRAGMENT\nprecision mediump float;\nuniform sampler2D zorva_Lightmap;\nuniform vec4 zorva_LightmapST;\n"
            "void main() { gl_FragColor = texture2D(zorva_Lightmap, vec2(0.25) * zorva_LightmapST.xy + zorva_LightmapST.zw); }\n"
            "#endif\n\" }\n";
    return text + "} } } }";
}
} // namespace

TEST_F(CameraOnGLES20, LightmapKeywordsAndValuesReachTheProgram)
{
    Texture2D* lightmap = CreateBuiltinTexture2D(2, 2, kTexFormatRGBA32, &FillLightmapTexel, false);
    m_Objects.push_back(lightmap);
    LightmapSettings* settings = Object::Produce<LightmapSettings>();
    settings->Reset();
    LightmapData pair;
    pair.m_Lightmap = PPtr<Texture2D>(lightmap);
    // The level has one lightmap, so 0 is the only valid index; the cases below try 1 and -1 as
    // well.
    settings->SetLightmaps({ pair });
    SetManagerInContext(ManagerContext::kLightmapSettings, settings);
    NewBox("Lightmapped", Vector3f(0, 0, 4), Vector3f(2, 2, 0.5f), NewMaterial(LightmapVariantShader()));
    Camera* camera = NewFrontCamera();

    struct Case
    {
        const char* name;
        int index;
        Vector4f tilingOffset;
        bool on;
        RGBA expected;
    };
    // The second case samples at x = 0.25 * 2 + 0.25 = 0.75 and y = 0.25, the green texel. The
    // third adds 0.5 to both and reaches (0.75, 0.75), the white one. Magenta means that the
    // variant without a lightmap was drawn.
    const Case cases[] = {
        { "the lightmap as it is", 0, Vector4f(1, 1, 0, 0), true, { 255, 0, 0, 255 } },
        { "tiled and offset onto the green texel", 0, Vector4f(2, 1, 0.25f, 0), true, { 0, 255, 0, 255 } },
        { "offset onto the white texel", 0, Vector4f(1, 1, 0.5f, 0.5f), true, { 255, 255, 255, 255 } },
        { "an index past the level's lightmaps", 1, Vector4f(1, 1, 0, 0), false, { 255, 0, 255, 255 } },
        { "no lightmap", -1, Vector4f(1, 1, 0, 0), false, { 255, 0, 255, 255 } },
    };
    for (const Case& c : cases)
    {
        // Keywords and lightmap values are global state, and DrawVisibleNodes does not set them
        // itself, so what is set here holds for the render that follows.
        EXPECT_EQ(c.on, SetupObjectLightmaps(c.index, c.tilingOffset, false)) << c.name;
        EXPECT_EQ(c.on, g_ShaderKeywords.IsEnabled(kKeywordLightmapOn)) << c.name;
        // Exactly one of the two keywords may be on, as each belongs to one variant of the
        // program.
        EXPECT_EQ(!c.on, g_ShaderKeywords.IsEnabled(kKeywordLightmapOff)) << c.name;
        camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
        EXPECT_TRUE(PixelNear(ScreenPixel(16, 16), c.expected)) << c.name;
    }
    // The settings leave the context before they are destroyed. The lightmap itself is in the
    // fixture's list and goes in TearDown.
    SetManagerInContext(ManagerContext::kLightmapSettings, nullptr);
    DestroySingleObject(settings);
}

namespace
{
// The settings hook is a plain function without arguments, so the test passes its answer through
// this variable.
bool gTestSoftVegetation = false;
bool TestSoftVegetation() { return gTestSoftVegetation; }
} // namespace

TEST_F(CameraOnGLES20, ASoftVegetationPassDrawsOnlyWhenTheQualityLevelHasIt)
{
    // Pass 0 needs soft vegetation and draws green; pass 1 draws red.
    MeshRenderer* renderer = NewBox("Plant", Vector3f(0, 0, 4), Vector3f(2, 2, 0.5f),
                                    NewMaterial("Shader \"Tests/Plant\" { SubShader {"
                                                " Pass { Tags { \"REQUIREOPTIONS\" = \"SoftVegetation\" } Cull Off Color (0, 1, 0, 1) }"
                                                " Pass { Cull Off Color (1, 0, 0, 1) } } }"));
    renderer->GetGameObject().Deactivate(0);  // drawn by the script only
    Camera* camera = NewFrontCamera();
    Transform& transform = *renderer->GetGameObject().QueryComponent<Transform>();
    // Changes a copy of the hooks in force and keeps what was set before, so that the last line of
    // the test can put it back.
    CameraSettingsHooks settings = GetCameraSettingsHooks();
    settings.getSoftVegetation = &TestSoftVegetation;
    const CameraSettingsHooks previous = SetCameraSettingsHooks(settings);
    ClearScriptPass();  // what an earlier test set
    // The refused case comes first, straight after the script pass was cleared, so the state
    // before the first attempt is known.
    for (const bool softVegetation : { false, true })
    {
        gTestSoftVegetation = softVegetation;
        camera->Render(kRenderFlagSetRenderTarget, nullptr, "");  // a black screen
        // Setting a pass answers whether it may be drawn, and for pass 0 that depends on the
        // quality setting alone.
        EXPECT_EQ(softVegetation, SetMaterialPassForScript(*renderer->GetMaterial(0), 0));
        {
            // The capture has its own block, so it covers only this one draw. The error is
            // expected exactly when the pass was refused.
            LogCapture capture;
            RenderRendererForScript(*renderer, &transform, 0);
            EXPECT_EQ(!softVegetation, capture.Contains("Render requires material.SetPass before!"));
        }
        // Refused, no pass was set and nothing is drawn; taken, it draws green.
        EXPECT_TRUE(PixelNear(ScreenPixel(16, 16), softVegetation ? RGBA{ 0, 255, 0, 255 } : RGBA{ 0, 0, 0, 255 }))
            << softVegetation;
        // Pass 1 has no such requirement and must work in both rounds, which also shows that a
        // refusal does not block the next pass.
        EXPECT_TRUE(SetMaterialPassForScript(*renderer->GetMaterial(0), 1));
        RenderRendererForScript(*renderer, &transform, 0);
        EXPECT_TRUE(PixelNear(ScreenPixel(16, 16), { 255, 0, 0, 255 })) << softVegetation;
    }
    SetCameraSettingsHooks(previous);
}

namespace
{
// The batching hook is a plain function too; the test flips this between its two rounds.
bool gBatchingAllowed = true;
bool BatchingAllowed() { return gBatchingAllowed; }
} // namespace

// Draws the same hundred boxes in one call with batching allowed and again with it refused, then
// compares the frames byte for byte. The frame statistics confirm that the two rounds really took
// different paths.
TEST_F(CameraOnGLES20, AHundredBoxesDrawTheSameFrameBatchedAndOneByOne)
{
    // A 10 x 10 grid of small boxes with one material: one pass batches them.
    Mesh* faces = NewTwoFacedBoxMesh();
    m_Objects.push_back(faces);
    Zorva::Material* material = NewMaterial(kVertexColorShader);
    std::vector<MeshRenderer*> renderers;
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 10; ++column)
        {
            // Centres run from -0.9 to 0.9 in steps of 0.2. With a half-size of 0.06 a gap of 0.08
            // is left between neighbours, so no two boxes overlap and the drawing order cannot
            // change the picture.
            MeshRenderer* renderer = NewBox("Grid", Vector3f(-0.9f + 0.2f * column, -0.9f + 0.2f * row, 4.0f),
                                            Vector3f(0.06f, 0.06f, 0.06f), material);
            renderer->GetGameObject().QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(faces));
            renderers.push_back(renderer);
        }
    Renderer::UpdateQueuedRenderers();
    Camera* camera = NewFrontCamera();
    std::vector<BatchEntry> entries;
    for (MeshRenderer* renderer : renderers)
    {
        BatchEntry entry;
        // Fills in the matrix and returns the kind of transform, so one call provides both values
        // that belong together in the entry.
        entry.transformType = renderer->GetGameObject().QueryComponent<Transform>()->CalculateLocalToWorldMatrix(entry.matrix);
        entry.renderer = renderer;
        entry.subMeshIndex = 0;
        entries.push_back(entry);
    }

    SetMeshBatchingHooks(MeshBatchingHooks{ &BatchingAllowed });
    std::vector<uint8_t> frames[2];
    int calls[2] = {};
    for (int pass = 0; pass < 2; ++pass)
    {
        gBatchingAllowed = pass == 0;
        // Cleared black with the camera's matrices on the device; the
        // boxes are drawn below, not by the camera.
        for (MeshRenderer* renderer : renderers)
            renderer->GetGameObject().Deactivate(0);
        camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
        // The camera is done; the boxes become active again for the direct draw that follows.
        for (MeshRenderer* renderer : renderers)
            renderer->GetGameObject().Activate();
        // The pass is set after the camera has rendered, so that the camera's work cannot disturb
        // the state the boxes are drawn with.
        const ChannelAssigns* channels = material->SetPass(0);
        ASSERT_NE(nullptr, channels);
        // Reset directly before the draw, so the count below contains nothing from the camera's
        // render.
        ResetFrameStats(m_Mesa->Device().frameStats);
        DrawBatchedMeshes(entries.data(), int(entries.size()), *channels);
        calls[pass] = m_Mesa->Device().frameStats.batches.calls;
        RenderTexture::SetActive(nullptr);
        frames[pass] = m_Mesa->Surface().ReadPixels();
    }
    SetMeshBatchingHooks(MeshBatchingHooks{ nullptr });
    EXPECT_GT(calls[0], 0) << "batched the first time";
    EXPECT_EQ(0, calls[1]) << "one by one the second";
    EXPECT_TRUE(frames[0] == frames[1]);
    // The grid is there: a box's centre shows its near (red) face.
    EXPECT_TRUE(PixelNear(PixelAt(frames[0], kSize, 2, 2), { 255, 0, 0, 255 }));
    // Pixel 29 has its centre at 0.844, just inside the last box, which spans 0.84 to 0.96. Pixel
    // 2 mirrors it at -0.844 in the first box. A shift of a whole pixel towards the middle of the
    // screen would miss both.
    EXPECT_TRUE(PixelNear(PixelAt(frames[0], kSize, 29, 29), { 255, 0, 0, 255 }));
}

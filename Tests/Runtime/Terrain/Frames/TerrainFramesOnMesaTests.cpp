// A terrain scene drawn on the real GL ES devices over Mesa: a 257 x 257
// terrain of two splat layers, billboard grass and vertex-lit rocks, 500
// trees of two prototypes and a wind zone, under a directional light and
// the level's ambient, seen by a camera walking over it and one looking
// down on it. The renderers are driven in the engine's order (the terrain's
// three steps, details, trees), the cameras render with the real render
// loops, and the frames are read back (and written as PNG files). Frames
// that leave a part out are compared with those that draw it: what a part
// adds lies where its rule says, and a patch shows its splat layers or its
// base map by its distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeImposterRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Terrain/Wind.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Platform/GL/GLFunctions.h"
#include "Tests/Runtime/Camera/CameraServicesTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Graphics/MesaDeviceTestSupport.h"
#include "Tests/Runtime/Terrain/Frames/TerrainFrameRays.h"
#include "Tests/Runtime/Terrain/Renderer/TerrainRenderTestSupport.h"
#include "Tests/Runtime/Terrain/TerrainTestSupport.h"
#include "Tests/Support/GLDeviceTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const int kWidth = 192, kHeight = 144;
const Vector3f kSize(400.0f, 30.0f, 400.0f);
const Vector3f kPosition(0.0f, 0.0f, 0.0f);
const float kDegrees = kPI / 180.0f;
const float kPixelError = 1.0f;
const float kSplatDistance = 120.0f;
const float kDetailDistance = 40.0f;
const float kBillboardStart = 60.0f, kCrossFade = 10.0f, kTreeDistance = 1000.0f;
const float kFar = 1000.0f;
const int kTreeCount = 500;
const ColorRGBAf kClear(0.25f, 0.3f, 0.4f, 1.0f);

// Read back, bottom row first.
struct Frame
{
    std::vector<uint8_t> pixels;
    RGBA At(int x, int y) const { return PixelAt(pixels, kWidth, x, y); }
    // Compares the three colour bytes and leaves out alpha, which the shaders write as they like.
    bool SameAt(const Frame& other, int x, int y) const
    {
        const size_t i = (size_t(y) * kWidth + x) * 4;
        return std::equal(pixels.begin() + long(i), pixels.begin() + long(i) + 3, other.pixels.begin() + long(i));
    }
};

// The hue of a lit surface: the channels over the largest one. White light
// and a grey ambient scale every channel alike, so a texel's hue survives.
enum Hue
{
    kNoHue,
    // IsSplatHue tests a range from kRed to kCyan, so these four have to stay together and in this
    // order.
    kRed, kYellow, kBlue, kCyan,  // the splat textures' halves
    kOrange, kAzure,              // their averages, which the base map holds
    kMagenta,                     // the grass
};

Hue HueOf(const RGBA& c)
{
    // Dividing by the largest channel removes the brightness: (120, 60, 0) becomes (1, 0.5, 0),
    // which is orange. Below 24 a single step of a channel is more than four percent, too coarse
    // to tell hues apart, so dark pixels have none. Greys have none either, as (1, 1, 1) is not in
    // the table.
    const int m = std::max(c.r, std::max(c.g, c.b));
    if (m < 24)
        return kNoHue;
    const float r = float(c.r) / m, g = float(c.g) / m, b = float(c.b) / m;
    // The targets are 0, 0.5 and 1, so with a tolerance of 0.12 no colour can match two entries.
    const auto near = [](float v, float target) { return std::fabs(v - target) < 0.12f; };
    struct Entry { Hue hue; float r, g, b; };
    static const Entry kHues[] = { { kRed, 1, 0, 0 },    { kYellow, 1, 1, 0 }, { kBlue, 0, 0, 1 },   { kCyan, 0, 1, 1 },
                                   { kOrange, 1, 0.5f, 0 }, { kAzure, 0, 0.5f, 1 }, { kMagenta, 1, 0, 1 } };
    for (const Entry& e : kHues)
        if (near(r, e.r) && near(g, e.g) && near(b, e.b))
            return e.hue;
    return kNoHue;
}

bool IsSplatHue(Hue hue) { return hue >= kRed && hue <= kCyan; }
bool IsBaseHue(Hue hue) { return hue == kOrange || hue == kAzure; }

// Leaves out the height, because the tree tests measure the billboard start along the ground.
float HorizontalDistance(const Vector3f& a, const Vector3f& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

std::string DeviceName(const ::testing::TestParamInfo<int>& info)
{
    return info.param == kGfxDeviceAPIOpenGLES20 ? "ES20" : "ES11";
}

// The scene on the real device of one GL ES version.
class TerrainFramesOnMesa : public TerrainRenderTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        TerrainRenderTest::SetUp();
        // The device's own programs, not the recording device's.
        SetGlslProgramFactory(nullptr);
        m_Mesa.reset(new MesaGLESDevice(GetParam(), kWidth, kHeight));
        if (!m_Mesa->Available())
            GTEST_SKIP() << m_Mesa->Missing();
        // Set once the device is there. A skipped test leaves it false, and TearDown then leaves
        // alone what was never made.
        m_Ready = true;
        m_Scene = Object::Produce<Zorva::Scene>();
        SetManagerInContext(ManagerContext::kScene, m_Scene);
        ClearShaderKeywords();
        InitializeShaderLibrary();
        InitializeBuiltinTextures();
        CreateRenderBufferManager();
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, float(kWidth), float(kHeight)));
        m_Services.reset(new ScopedCameraServices());
        InstallRenderLoopHooks();

        m_Settings = Object::Produce<RenderSettings>();
        m_Settings->Reset();
        SetManagerInContext(ManagerContext::kRenderSettings, m_Settings);
        m_Settings->SetAmbientLight(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
        GameObject& sun = CreateGameObject("Sun", "Transform", "Light", nullptr);
        Keep(&sun);
        sun.QueryComponent<Transform>()->SetRotation(EulerToQuaternion(Vector3f(50 * kDegrees, 30 * kDegrees, 0)));
        m_Sun = sun.QueryComponent<Light>();
        m_Sun->SetType(kLightDirectional);
        // A white sun and the grey ambient above keep the ratios between the channels, which HueOf
        // relies on. A tint in either would shift the hues that the tests count.
        m_Sun->SetColor(ColorRGBAf(1, 1, 1, 1));
        m_Sun->SetIntensity(0.35f);

        {
            // ES 1.1 runs no programs: the shaders written only for them say so.
            LogCapture log;
            RegisterAllContentShaders();
            MakeRegisteredShader(ContentShaderText("Normal-Diffuse"));
            EXPECT_EQ(IsES20() ? 0u : 5u, log.CountContaining("No valid subshaders"));
        }

        // The cameras made now, with the render loops.
        m_Walker = NewCamera("Walker");
        m_Overview = NewCamera("Overview");
        // At a height of 90, over a terrain whose size allows 30, this camera is at least 60 above
        // the ground. That is beyond the detail distance of 40, so the detail test expects nothing
        // from it. Horizontally it is 40 from the front edge, so trees can still lie within the
        // billboard start of 60.
        m_Overview->QueryComponent<Transform>()->SetPosition(Vector3f(200, 90, -40));
        m_Overview->QueryComponent<Transform>()->SetRotation(EulerToQuaternion(Vector3f(30 * kDegrees, 0, 0)));
    }

    void TearDown() override
    {
        if (m_Ready)
        {
            // The renderers go first, because releasing them also empties the queues of the two
            // cameras, which are destroyed next.
            ReleaseRenderers();
            for (GameObject* go : m_CameraObjects)
                DestroyGameObjectAndComponents(go);
            m_Services.reset();
            // Each manager is taken out of the context before it is destroyed, so that a lookup in
            // between cannot return a dead object.
            SetManagerInContext(ManagerContext::kScene, nullptr);
            DestroySingleObject(m_Scene);
            SetManagerInContext(ManagerContext::kRenderSettings, nullptr);
            DestroySingleObject(m_Settings);
            // The screen is made the target again before the render buffers are freed, so that
            // none of them is still active.
            RenderTexture::SetActive(nullptr);
            ClearRenderBufferCaches();
            DeleteRenderBufferManager();
        }
        TerrainRenderTest::TearDown();
        // The wind test stops the world. The setting is process-wide, and so is the keyword mask
        // below, so both are set again for the tests that follow.
        SetWorldPlaying(true);
        g_ShaderKeywords.mask = 0;
        // The device goes last, after the base fixture has cleaned up, so that graphics objects
        // can still be released on it.
        m_Mesa.reset();
    }

    bool IsES20() const { return GetParam() == kGfxDeviceAPIOpenGLES20; }

    Camera* NewCamera(const char* name)
    {
        GameObject& go = CreateGameObject(name, "Transform", "Camera", nullptr);
        // Cameras are listed here and not handed to Keep, so that TearDown can destroy them itself
        // before the camera services go.
        m_CameraObjects.push_back(&go);
        Camera& camera = *go.QueryComponent<Camera>();
        camera.SetClearFlags(kCameraClearSolidColor);
        camera.SetBackgroundColor(kClear);
        camera.SetFov(60.0f);
        camera.SetNear(0.3f);
        camera.SetFar(kFar);
        return &camera;
    }

    void ReleaseRenderers()
    {
        // The queues are emptied before the renderers that filled them are destroyed.
        for (Camera* camera : { m_Walker, m_Overview })
            if (camera != nullptr)
                ClearIntermediateRenderers(camera->GetIntermediateRenderers());
        m_Trees.reset();
        m_Details.reset();
        m_Terrain.reset();
    }

    // The scene's terrain, its layers, details and trees, and the wind zone; a
    // second call makes all of it anew.
    void MakeScene()
    {
        ReleaseRenderers();
        m_Data = NewTerrain(257, kSize, 1.5f, 1.0f);
        SetWaves(m_Data->GetHeightmap(), 0.3f, 0.08f, 6.0f, 5.0f);

        // Two splat layers: the left half of the terrain the first, the right
        // half the second; each texture half one colour, half another, so
        // its texels show near and its average in the base map.
        SplatDatabase& splats = m_Data->GetSplatDatabase();
        std::vector<SplatPrototype> layers(2);
        // A tile of 4 m over 16 texels makes each texel 0.25 m wide and each colour half 2 m. The
        // averages are the base map's hues: red and yellow give (1, 0.5, 0), blue and cyan (0,
        // 0.5, 1).
        layers[0].texture = SplitTexture(16, ColorRGBA32(255, 0, 0, 255), ColorRGBA32(255, 255, 0, 255), true);
        layers[1].texture = SplitTexture(16, ColorRGBA32(0, 0, 255, 255), ColorRGBA32(0, 255, 255, 255), true);
        for (SplatPrototype& layer : layers)
        {
            layer.tileSize = Vector2f(4.0f, 4.0f);
            // Nearest filtering keeps the edge between the halves sharp. A blend of red and yellow
            // there would look orange, the colour that stands for the base map.
            layer.texture->SetFilterMode(kTexFilterNearest);
        }
        splats.SetSplatPrototypes(layers);
        for (const PPtr<Texture2D>& map : splats.GetAlphaTextures())
            Keep(map.Dereference());
        splats.SetAlphamapResolution(64);
        std::vector<float> weights(64 * 64 * 2);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                // The two weights of a cell lie side by side and add up to one. Cells 0 to 31
                // belong to the first layer and the rest to the second, which puts the seam in the
                // middle, at x = 200.
                weights[size_t(y * 64 + x) * 2 + 0] = x < 32 ? 1.0f : 0.0f;
                weights[size_t(y * 64 + x) * 2 + 1] = x < 32 ? 0.0f : 1.0f;
            }
        ASSERT_TRUE(splats.SetAlphamaps(0, 0, 64, 64, weights.data()));
        // The base map is worked out from the layers and their weights, so it has to be computed
        // after both are set.
        splats.SetBaseMapResolution(64);
        splats.RecalculateBasemap(true);

        // Magenta billboard grass and grey vertex-lit rocks, sparse patterns.
        DetailDatabase& details = m_Data->GetDetailDatabase();
        std::vector<DetailPrototype> prototypes(2);
        prototypes[0].prototypeTexture = SolidTexture(8, ColorRGBA32(255, 0, 255, 255));
        prototypes[0].renderMode = DetailRenderer::kBillboard;
        prototypes[0].minWidth = 0.6f;
        prototypes[0].maxWidth = 1.0f;
        prototypes[0].minHeight = 0.8f;
        prototypes[0].maxHeight = 1.4f;
        // Healthy and dry colour are the same white, so whatever mix of them a blade gets, the
        // grass stays the pure magenta that HueOf looks for.
        prototypes[0].healthyColor = prototypes[0].dryColor = ColorRGBAf(1, 1, 1, 1);
        prototypes[1].usePrototypeMesh = 1;
        Zorva::Material* rock = PlainMaterial();
        // Grey has no entry in the hue table, so a rock pixel is never counted as grass.
        rock->SetTexture(GetShaderPropertyID("_MainTex"), SolidTexture(8, ColorRGBA32(220, 220, 220, 255)));
        prototypes[1].prototype = &MeshObject("Rock", QuadMesh(2), { rock });
        prototypes[1].renderMode = DetailRenderer::kVertexLit;
        prototypes[1].healthyColor = prototypes[1].dryColor = ColorRGBAf(0.8f, 0.8f, 0.8f, 1);
        details.SetDetailPrototypes(prototypes);
        const int n = 512;
        // 512 cells in patches of 16 make 32 patches a side, each 12.5 m wide. The detail distance
        // of 40 thus reaches a little over three patches.
        details.SetDetailResolution(n, 16);
        // Each count is 0 or 1. In any row, grass stands in every fifth cell and a rock in every
        // eleventh, each row shifted against the one before.
        std::vector<int> counts(size_t(n) * n);
        for (int layer = 0; layer < 2; ++layer)
        {
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    counts[size_t(y) * n + x] = layer == 0 ? ((x * 7 + y * 3) % 5 == 0) : ((x + 2 * y) % 11 == 0);
            ASSERT_TRUE(details.SetLayers(0, 0, n, n, layer, counts.data()));
        }

        // Two tree prototypes drawn with the content's tree shaders, and a
        // third whose prefab lacks its material (no trees of it).
        std::vector<TreePrototype> trees(3);
        trees[0].prefab = &TreePrefab("Fir", 4.0f, 12.0f, ColorRGBA32(110, 80, 50, 255), ColorRGBA32(30, 120, 40, 255));
        trees[0].bendFactor = 1.0f;
        trees[1].prefab = &TreePrefab("Oak", 9.0f, 8.0f, ColorRGBA32(90, 70, 40, 255), ColorRGBA32(60, 150, 30, 255));
        trees[1].bendFactor = 1.5f;
        // The null material makes the database reject this prototype with the one message counted
        // below. It still takes index 2, and the imposter test expects a rectangle for it that
        // stays undrawn.
        trees[2].prefab = &MeshObject("Post", TreeMesh(2.0f, 3.0f), { nullptr });
        {
            LogCapture log;
            m_Data->GetTreeDatabase().SetTreePrototypes(trees);
            EXPECT_EQ(1u, log.CountContaining("Post couldn't be instanced because one of the materials is missing"));
        }
        std::vector<TreeInstance> instances(kTreeCount);
        // A generator with a fixed seed, so each call of MakeScene places the same trees; the test
        // that compares two runs depends on it. The unsigned product wraps around by definition.
        // The upper 24 bits divided by 2^24 fit a float exactly and give a value from 0 up to, but
        // not including, 1.
        uint32_t state = 2024u;
        const auto next = [&]() {
            state = state * 1664525u + 1013904223u;
            return float(state >> 8) / float(1u << 24);
        };
        for (TreeInstance& tree : instances)
        {
            // Positions are fractions of the terrain's size. The range from 0.02 to 0.98 keeps the
            // trunks 8 m away from the edges.
            tree.position = Vector3f(0.02f + 0.96f * next(), 0.0f, 0.02f + 0.96f * next());
            // The interpolated height is in metres and is divided by the terrain's height, because
            // the tests multiply the whole position by kSize to get back to the world.
            tree.position.y = m_Data->GetHeightmap().GetInterpolatedHeight(tree.position.x, tree.position.z) / kSize.y;
            tree.widthScale = 0.8f + 0.4f * next();
            tree.heightScale = 0.8f + 0.4f * next();
            tree.color = ColorRGBA32(255, 255, 255, 255);
            tree.lightmapColor = ColorRGBA32(255, 255, 255, 255);
            // No instance uses index 2, the prototype without a material.
            tree.index = next() < 0.5f ? 0 : 1;
        }
        m_Data->GetTreeDatabase().SetTreeInstances(instances.data(), instances.size());

        // The zone outlives a second MakeScene, so there is still one wind and not two.
        if (m_Wind == nullptr)
        {
            m_Wind = &CreateGameObject("Wind", "Transform", "WindZone", nullptr);
            Keep(m_Wind);
            m_Wind->QueryComponent<Transform>()->SetRotation(EulerToQuaternion(Vector3f(0, 40 * kDegrees, 0)));
            WindZone& zone = *m_Wind->QueryComponent<WindZone>();
            zone.m_WindMain = 1.5f;
            zone.m_WindTurbulence = 0.8f;
            zone.m_WindPulseMagnitude = 0.5f;
            zone.m_WindPulseFrequency = 0.3f;
        }

        const PPtr<TerrainData> data(m_Data);
        // The three renderers share the same data and position. They are made last, when the
        // layers, details and trees are complete.
        m_Terrain.reset(new TerrainRenderer(data, kPosition, -1));
        m_Details.reset(new DetailRenderer(data, kPosition, -1));
        m_Trees.reset(new TreeRenderer(data, kPosition, -1));
    }

    // The walker a little above the ground near the terrain's front edge,
    // beside the seam of the two layers, looking along it.
    void PlaceWalker()
    {
        // The lookup takes fractions of the terrain: 185 / 400 = 0.4625 and 30 / 400 = 0.075. The
        // seam at x = 200 is then 15 m to the walker's right, so both layers come into view.
        const float ground = m_Data->GetHeightmap().GetInterpolatedHeight(185.0f / kSize.x, 30.0f / kSize.z);
        Transform& transform = *m_Walker->QueryComponent<Transform>();
        transform.SetPosition(Vector3f(185.0f, ground + 6.0f, 30.0f));
        transform.SetRotation(EulerToQuaternion(Vector3f(3 * kDegrees, 0, 0)));
    }

    Frame ReadFrame()
    {
        // Makes the screen the target, so that the frame is read from it and not from a texture
        // that was drawn into last.
        RenderTexture::SetActive(nullptr);
        Frame frame;
        frame.pixels = m_Mesa->Surface().ReadPixels();
        return frame;
    }

    // Bits that Draw tests one by one; kEverything is the sum of the two parts.
    enum Parts { kTerrainOnly = 0, kWithDetails = 1, kWithTrees = 2, kEverything = 3 };

    // One frame of the camera: every renderer in the engine's order, then
    // the camera's cull and render on the screen.
    Frame Draw(Camera& camera, int parts, float splatDistance = kSplatDistance)
    {
        // Renderers queued by an earlier call would otherwise be drawn again, along with parts
        // that this frame leaves out.
        ClearIntermediateRenderers(camera.GetIntermediateRenderers());
        m_Terrain->RenderStep1(camera, 0, kPixelError, splatDistance);
        // The neighbours are set between the first and second step, even though this terrain has
        // none.
        m_Terrain->SetNeighbors(nullptr, nullptr, nullptr, nullptr);
        m_Terrain->RenderStep2();
        m_Terrain->RenderStep3(&camera, 0, false);
        // A part that is left out is not called at all, so its caches keep the state of the last
        // camera it saw. The tests therefore make a draw to settle it before the frames they
        // compare.
        if (parts & kWithDetails)
            m_Details->Render(&camera, kDetailDistance, 0, 1.0f);
        if (parts & kWithTrees)
            m_Trees->Render(TreeArguments(camera));
        // Culling comes after the terrain, details and trees have queued their renderers, since it
        // can take in just what is there by then.
        camera.StandardCull();
        camera.Render(kRenderFlagSetRenderTarget, nullptr, "");
        return ReadFrame();
    }

    TreeRenderArguments TreeArguments(Camera& camera)
    {
        TreeRenderArguments arguments;
        arguments.camera = &camera;
        // An array of one light, namely the fixture's own pointer, which stays valid for as long
        // as the arguments are used.
        arguments.lights = &m_Sun;
        arguments.lightCount = 1;
        arguments.billboardStart = kBillboardStart;
        arguments.treeDistance = kTreeDistance;
        arguments.crossFadeLength = kCrossFade;
        arguments.maxMeshTrees = 50;
        return arguments;
    }

    // Written for a look at it.
    void WritePNG(const std::string& name, std::vector<uint8_t> pixels, int width, int height)
    {
        // The pixels are passed by value because their alpha is overwritten below; the caller's
        // frame stays as it was for the comparisons.
        const std::string folder = ZORVA_TERRAIN_FRAMES_DIR;
        CreateDirectoryRecursive(folder);
        // Opaque: the frames' alpha is whatever the shaders wrote.
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;
        ImageReference image(width, height, width * 4, kTexFormatRGBA32, pixels.data());
        EXPECT_TRUE(WriteImageAsPNGFile(image, AppendPathName(folder, name + ".png"))) << name;
    }
    std::string FrameName(const char* what) const { return std::string(IsES20() ? "ES20-" : "ES11-") + what; }

    Vector3f CameraPosition(const Camera& camera) const { return camera.QueryComponent<Transform>()->GetPosition(); }

    // A tree's box, grown for its bending and for its billboard, which
    // faces the camera.
    AABB TreeScreenBox(const TreeInstance& tree) const
    {
        const TreeDatabase::Prototype& prototype = *m_Data->GetTreeDatabase().FindPrototype(tree.index);
        const Vector3f root = Scale(tree.position, kSize) + kPosition;
        const Vector3f extent = prototype.bounds.GetExtent();
        const float half = std::max(extent.x, extent.z) * tree.widthScale;
        const float height = prototype.treeHeight * tree.heightScale;
        // The reach is the larger of the half width and half the height, since a billboard seen
        // from above lies partly on its side. A half width of 2 and a height of 12 give a reach of
        // 6, so the box extends 6 + 1 = 7 to each side and 6 + 3 + 1 = 10 up and down from the
        // middle of the tree.
        const float reach = std::max(half, 0.5f * height);
        return AABB(root + Vector3f(0, 0.5f * height, 0),
                    Vector3f(reach + 1.0f, 0.5f * height + reach * 0.5f + 1.0f, reach + 1.0f));
    }

    std::unique_ptr<MesaGLESDevice> m_Mesa;
    bool m_Ready = false;
    std::unique_ptr<ScopedCameraServices> m_Services;
    RenderSettings* m_Settings = nullptr;
    Light* m_Sun = nullptr;
    Zorva::Scene* m_Scene = nullptr;
    std::vector<GameObject*> m_CameraObjects;
    Camera* m_Walker = nullptr;
    Camera* m_Overview = nullptr;
    GameObject* m_Wind = nullptr;
    TerrainData* m_Data = nullptr;
    std::unique_ptr<TerrainRenderer> m_Terrain;
    std::unique_ptr<DetailRenderer> m_Details;
    std::unique_ptr<TreeRenderer> m_Trees;
};
} // namespace

TEST_P(TerrainFramesOnMesa, EachPatchShowsItsSplatLayersOrItsBaseMapByItsDistance)
{
    MakeScene();
    PlaceWalker();
    for (Camera* camera : { m_Walker, m_Overview })
    {
        const bool walker = camera == m_Walker;
        SCOPED_TRACE(walker ? "walker" : "overview");
        // The same patches with every material the base map's, then every
        // one the splat layers'.
        const Frame base = Draw(*camera, kTerrainOnly, 0.0f);
        const Frame splat = Draw(*camera, kTerrainOnly, 1e5f);
        const Frame frame = Draw(*camera, kTerrainOnly);
        WritePNG(FrameName(walker ? "walker-terrain" : "overview-terrain"), frame.pixels, kWidth, kHeight);
        // Taken after the third draw, so the list belongs to the frame with the real splat
        // distance.
        const std::vector<TerrainPatch>& patches = m_Terrain->GetPatches();
        const std::vector<int> ids =
            HitPatches(*camera, m_Data->GetHeightmap(), kPosition, patches, kWidth, kHeight, kFar);
        const Vector3f eye = CameraPosition(*camera);
        int nearPixels = 0, farPixels = 0, mismatches = 0, splatTexels = 0, baseTexels = 0, splatInBase = 0;
        // The margin of two pixels keeps the 5 x 5 neighbourhood read below inside the screen.
        for (int y = 2; y < kHeight - 2; ++y)
            for (int x = 2; x < kWidth - 2; ++x)
            {
                const int id = ids[size_t(y) * kWidth + x];
                // Pixels near a patch's border or a silhouette are left out.
                bool inside = id >= 0;
                // The pixel counts if the whole block around it shows the same patch. A ray and
                // the rasterizer may disagree by a pixel at a border, and that must not look like
                // a wrong material.
                for (int dy = -2; dy <= 2 && inside; ++dy)
                    for (int dx = -2; dx <= 2 && inside; ++dx)
                        inside = ids[size_t(y + dy) * kWidth + x + dx] == id;
                if (!inside)
                    continue;
                // The expected choice is worked out from the distance between the eye and the
                // patch's box, height included. The pixel must then equal the frame in which the
                // whole terrain uses that material.
                const bool nearPatch =
                    SqrDistancePointAABB(eye, patches[size_t(id)].bounds) < kSplatDistance * kSplatDistance;
                (nearPatch ? nearPixels : farPixels)++;
                if (!frame.SameAt(nearPatch ? splat : base, x, y))
                    ++mismatches;
                // The hues are counted in the two reference frames and show that these really
                // differ. Without that, a terrain drawn the same way in both would pass the
                // comparison.
                splatTexels += IsSplatHue(HueOf(splat.At(x, y)));
                baseTexels += IsBaseHue(HueOf(base.At(x, y)));
                splatInBase += IsSplatHue(HueOf(base.At(x, y)));
            }
        EXPECT_GT(nearPixels, 2000);
        // Low over the ground, the walker sees the far patches only as a thin band.
        if (!walker)
        {
            EXPECT_GT(farPixels, 2000);
        }
        EXPECT_EQ(0, mismatches);
        EXPECT_GT(baseTexels, 2000);
        // The base map holds averages, so a pure splat hue in it would mean that the layers were
        // drawn after all.
        EXPECT_EQ(0, splatInBase);
        // Where programs run, the splat layers' texels; on ES 1.1 the base map
        // near the camera as well.
        if (IsES20())
            EXPECT_GT(splatTexels, 1000);
        else
            EXPECT_EQ(0, splatTexels);
    }
}

TEST_P(TerrainFramesOnMesa, DetailsShowOnlyWithinTheDetailDistanceAndGrassOnlyWhereItsShaderRuns)
{
    MakeScene();
    PlaceWalker();
    for (Camera* camera : { m_Walker, m_Overview })
    {
        const bool walker = camera == m_Walker;
        SCOPED_TRACE(walker ? "walker" : "overview");
        // The other camera's records, drawn once more, go first.
        Draw(*camera, kWithDetails);
        // The two frames differ in the details alone, so a pixel that changes between them shows a
        // detail.
        const Frame terrain = Draw(*camera, kTerrainOnly);
        const Frame details = Draw(*camera, kWithDetails);
        WritePNG(FrameName(walker ? "walker-details" : "overview-details"), details.pixels, kWidth, kHeight);
        const Vector3f eye = CameraPosition(*camera);
        // World boxes of the patch meshes the renderer marked visible. Their bounds are relative
        // to the terrain, so its position is added. The extent is a half size, so 0.25 more moves
        // each face out by a quarter metre.
        std::vector<AABB> drawn;
        for (int mode = 0; mode < DetailRenderer::kModeCount; ++mode)
            for (const DetailRenderer::CacheEntry& entry : m_Details->GetPatchCache(mode))
                if (entry.second.visible && entry.second.mesh != nullptr)
                {
                    const AABB& bounds = entry.second.mesh->GetBounds();
                    const Vector3f grown = bounds.GetExtent() + Vector3f(0.25f, 0.25f, 0.25f);
                    drawn.push_back(AABB(bounds.GetCenter() + kPosition, grown));
                }
        int detailPixels = 0, unexplained = 0, grass = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                if (details.SameAt(terrain, x, y))
                    continue;
                ++detailPixels;
                grass += HueOf(details.At(x, y)) == kMagenta;
                // On a ray into a patch mesh that lies within the distance.
                const Ray ray = PixelRay(*camera, x, y);
                // A changed pixel has to lie on a ray through one of these boxes, and that box has
                // to be nearer than the detail distance. A detail drawn too far away or beside its
                // patch therefore counts as unexplained.
                bool explained = false;
                for (const AABB& box : drawn)
                {
                    float t = 0.0f;
                    if (SqrDistancePointAABB(eye, box) < kDetailDistance * kDetailDistance &&
                        IntersectRayAABB(ray, box, &t))
                    {
                        explained = true;
                        break;
                    }
                }
                unexplained += !explained;
            }
        EXPECT_EQ(0, unexplained);
        if (walker)
        {
            EXPECT_GT(detailPixels, 500);
            // Billboard grass needs its program: on ES 1.1 only the rocks show.
            if (IsES20())
                EXPECT_GT(grass, 100);
            else
                EXPECT_EQ(0, grass);
        }
        else
        {
            // Everything lies beyond the distance of a camera that high.
            EXPECT_TRUE(drawn.empty());
            EXPECT_EQ(0, detailPixels);
        }
    }
}

TEST_P(TerrainFramesOnMesa, MeshTreesNearAndBillboardsFarOnES20AndMeshTreesToTheBillboardStartOnES11)
{
    MakeScene();
    PlaceWalker();
    AdvanceGameTimeTo(1.0);
    for (Camera* camera : { m_Walker, m_Overview })
    {
        const bool walker = camera == m_Walker;
        SCOPED_TRACE(walker ? "walker" : "overview");
        Draw(*camera, kEverything);
        // The details stay in this frame, so the trees are what the next one adds to it.
        const Frame without = Draw(*camera, kWithDetails);
        const Frame frame = Draw(*camera, kEverything);
        WritePNG(FrameName(walker ? "walker" : "overview"), frame.pixels, kWidth, kHeight);
        const Vector3f eye = CameraPosition(*camera);
        // What the renderer chose: meshes within the billboard start (and
        // its fade where billboards take over), billboards only with programs.
        const float meshReach = kBillboardStart + (IsES20() ? kCrossFade : 0.0f);
        for (const TreeInstance& tree : m_Trees->GetMeshTrees())
            EXPECT_LT(HorizontalDistance(Scale(tree.position, kSize) + kPosition, eye), meshReach + 1e-3f);
        if (walker)
        {
            EXPECT_FALSE(m_Trees->GetMeshTrees().empty());
        }
        // Far trees may be waiting as single billboards or already sit in a batch, so either list
        // counts.
        const bool billboards = !m_Trees->GetBillboardTrees().empty() || !m_Trees->GetActiveBatches().empty();
        EXPECT_EQ(IsES20(), billboards);

        std::vector<AABB> nearBoxes, farBoxes;
        for (const TreeInstance& tree : m_Data->GetTreeDatabase().GetTreeInstances())
        {
            // Trees between 60 and 70 go into neither list on ES 2.0, since in the fade they can
            // be drawn either way.
            const float distance = HorizontalDistance(Scale(tree.position, kSize) + kPosition, eye);
            if (distance < kBillboardStart)
                nearBoxes.push_back(TreeScreenBox(tree));
            else if (distance > meshReach)
                farBoxes.push_back(TreeScreenBox(tree));
        }
        const auto meets = [](const Ray& ray, const std::vector<AABB>& boxes) {
            float t = 0.0f;
            for (const AABB& box : boxes)
                if (IntersectRayAABB(ray, box, &t))
                    return true;
            return false;
        };
        int treePixels = 0, nearOnly = 0, farOnly = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                if (frame.SameAt(without, x, y))
                    continue;
                ++treePixels;
                const Ray ray = PixelRay(*camera, x, y);
                // The boxes are generous and overlap on the screen. A pixel whose ray meets both
                // kinds proves nothing and is left out of the two counts.
                const bool nearTree = meets(ray, nearBoxes), farTree = meets(ray, farBoxes);
                nearOnly += nearTree && !farTree;
                farOnly += farTree && !nearTree;
            }
        EXPECT_GT(treePixels, 0);
        if (walker)
        {
            EXPECT_GT(nearOnly, 200);
        }
        // Far trees in front of near ones' boxes show only from above.
        if (!IsES20())
        {
            // No billboards exist here, so a changed pixel that just a far tree could explain
            // would be a mesh drawn beyond its limit.
            EXPECT_EQ(0, farOnly);
        }
        else if (!walker)
        {
            EXPECT_GT(farOnly, 200);
        }
    }
}

TEST_P(TerrainFramesOnMesa, AMeshTreeSwaysWithTheWindZoneAndStaysStillWithoutIt)
{
    // The grass waves only while the world plays.
    SetWorldPlaying(false);
    MakeScene();
    PlaceWalker();
    AdvanceGameTimeTo(1.0);
    Draw(*m_Walker, kEverything);
    // Draws the walker's view at two times and counts the pixels that differ. The boxes are those
    // of the first frame's mesh trees, and a change outside them is unexplained, as the billboards
    // and the ground must not move.
    const auto moved = [&](double from, double to, int* unexplained) {
        AdvanceGameTimeTo(from);
        const Frame a = Draw(*m_Walker, kEverything);
        std::vector<AABB> boxes;
        for (const TreeInstance& tree : m_Trees->GetMeshTrees())
            boxes.push_back(TreeScreenBox(tree));
        AdvanceGameTimeTo(to);
        const Frame b = Draw(*m_Walker, kEverything);
        int count = 0;
        *unexplained = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                if (a.SameAt(b, x, y))
                    continue;
                ++count;
                const Ray ray = PixelRay(*m_Walker, x, y);
                float t = 0.0f;
                bool meets = false;
                for (const AABB& box : boxes)
                    meets = meets || IntersectRayAABB(ray, box, &t);
                *unexplained += !meets;
            }
        return count;
    };
    int unexplained = 0;
    // Programs bend the mesh trees by the wind; the fixed-function subshader
    // draws them unbent.
    const int windy = moved(1.0, 1.6, &unexplained);
    if (IsES20())
        EXPECT_GT(windy, 50);
    else
        EXPECT_EQ(0, windy);
    EXPECT_EQ(0, unexplained);
    // With the zone off the same span of 0.6 s must change nothing. The times go on from the first
    // pair, so the clock never runs backwards.
    m_Wind->Deactivate(0);
    EXPECT_EQ(0, moved(2.0, 2.6, &unexplained));
}

TEST_P(TerrainFramesOnMesa, TwoRunsGiveIdenticalFrames)
{
    AdvanceGameTimeTo(1.0);
    std::vector<Frame> runs[2];
    for (std::vector<Frame>& frames : runs)
    {
        // The second run builds the terrain, its database and the three renderers anew, while the
        // clock stays at 1.0. Equal frames then show that nothing drawn depends on leftovers of
        // the first run.
        MakeScene();
        PlaceWalker();
        for (Camera* camera : { m_Walker, m_Overview })
        {
            // This draw is thrown away. It lets the detail patches of the previous camera have
            // their extra frame and leave, so that the frame kept next does not contain them.
            Draw(*camera, kEverything);
            frames.push_back(Draw(*camera, kEverything));
        }
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    // Compares all four bytes of each pixel, alpha included, which is stricter than SameAt.
    for (size_t i = 0; i < runs[0].size(); ++i)
        EXPECT_TRUE(runs[0][i].pixels == runs[1][i].pixels) << "camera " << i;
}

TEST_P(TerrainFramesOnMesa, TheImposterTextureHoldsEachPrototypeInItsOwnRectangle)
{
    MakeScene();
    PlaceWalker();
    // The imposter texture is looked at after a frame with trees, so that the tree renderer has
    // had its chance to fill it.
    Draw(*m_Walker, kEverything);
    const TreeImposterRenderer& imposter = *m_Trees->GetImposterRenderer();
    if (!IsES20())
    {
        // Without the billboard program there are no imposters to draw.
        EXPECT_FALSE(imposter.IsSupported());
        EXPECT_EQ(nullptr, imposter.GetTexture());
        return;
    }
    ASSERT_TRUE(imposter.IsSupported());
    RenderTexture* texture = imposter.GetTexture();
    ASSERT_NE(nullptr, texture);
    const int width = texture->GetDataWidth(), height = texture->GetDataHeight();
    ASSERT_EQ(imposter.GetWidth(), width);
    ASSERT_EQ(int(TreeImposterRenderer::kCellHeight), height);
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    // Rows are packed without padding, because the buffer has exactly width * 4 bytes for each.
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    RenderTexture::SetActive(nullptr);
    WritePNG("ES20-imposters", pixels, width, height);

    const std::vector<Rectf>& rectangles = imposter.GetRectangles();
    // One rectangle per prototype, including the one that could not be instanced, so the tree
    // index can be used directly.
    ASSERT_EQ(3u, rectangles.size());
    int drawn[3] = { 0, 0, 0 }, outside = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const RGBA c = PixelAt(pixels, width, x, y);
            // A pixel within one step of the clear colour counts as not drawn; the tolerance
            // absorbs rounding.
            if (PixelNear(c, RGBA{ 51, 51, 51, 0 }, 1))
                continue;
            const float u = (float(x) + 0.5f) / float(width), v = (float(y) + 0.5f) / float(height);
            int owner = -1;
            for (size_t i = 0; i < rectangles.size(); ++i)
            {
                const Rectf& r = rectangles[i];
                // The far edges are left out, so a pixel on the border of two touching rectangles
                // belongs to one of them.
                if (u >= r.x && u < r.GetXMax() && v >= r.y && v < r.GetYMax())
                    owner = int(i);
            }
            if (owner < 0)
                ++outside;
            else
                ++drawn[owner];
        }
    EXPECT_EQ(0, outside);
    EXPECT_GT(drawn[0], 200);
    EXPECT_GT(drawn[1], 200);
    // The third prototype's material names no billboard shader: its
    // rectangle keeps the clear colour.
    EXPECT_EQ(0, drawn[2]);
}

// Each test runs once per device. DeviceName gives the suffix of the test, and FrameName puts the
// same prefix on the images, so the two runs do not overwrite each other's files.
INSTANTIATE_TEST_SUITE_P(BothDevices, TerrainFramesOnMesa,
                         ::testing::Values(int(kGfxDeviceAPIOpenGLES20), int(kGfxDeviceAPIOpenGLES11)), DeviceName);

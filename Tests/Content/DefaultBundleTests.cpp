#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Shell/DeviceScript.h"
#include "Platform/Shell/TouchScreen.h"
#include "Platform/Shell/View.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/LevelEffectHooks.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/ExportGenerated/RegisterInternalCalls.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerInitialization.h"
#include "Runtime/Misc/PlayerLevelState.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoModules.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/ForwardingGLView.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tests/Support/SimulatedDeviceTestSupport.h"
#include "Tools/DataBuilder/MeshSources.h"

namespace
{
// The device clock of a run: one display period of a 30-frames-a-second
// display link per frame; a sleep of the frame-rate limiter moves it on.
double gNow = 0.0;
const double kFramePeriod = 1.0 / 30.0;
const TimeManagerClock kDeviceClock = { [] { return gNow; }, [](double seconds) { gNow += seconds; } };

const std::string kBundle = ZORVA_DEMO_BUNDLE_DIR;

// A device that keeps the first pixel of each 2D upload's level 0, RGBA32,
// by texture, in upload order.
class FirstPixelDevice : public RecordingGfxDevice
{
public:
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int width, int height, int format,
                         int mipCount, uint8_t uploadFlags, int skipMipLevels, int lightmapFormat) override
    {
        RecordingGfxDevice::UploadTexture2D(texture, dimension, data, width, height, format, mipCount, uploadFlags,
                                            skipMipLevels, lightmapFormat);
        firstPixels[texture].push_back(format == kTexFormatRGBA32 ? std::vector<int>(data, data + 4)
                                                                       : std::vector<int>());
    }
    std::map<unsigned, std::vector<std::vector<int> > > firstPixels;
};

// What the first level's load gave the device: the textures the loading
// thread finished reach it through the loading hook.
FirstPixelDevice* gFirstLevelDevice = nullptr;

// The player's start-up on the default bundle, without a window: the
// script runtime, the engine, the global managers and the first level.
class DefaultBundleEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_Home.reset(new ScopedDeviceHome());
        // The device answers as the engine entry would have it.
        InstallDevicePlatform();
        const std::string data = AppendPathName(kBundle, "Data");
        const std::string managed = AppendPathName(data, "Managed");
        SetApplicationBundleFolder(kBundle);
        ASSERT_TRUE(InitializeMonoRuntime({ managed }, managed, &RegisterAllInternalCalls));

        InitPersistentManager(0, 2);
        SetCurrentDirectory(data);
        // The built-in resources (the halo and flare shaders among them) are the bundle's file.
        GetPersistentManager().SetPathRemap("library/zorva default resources",
                                            AppendPathName(data, "zorva default resources"));
        ASSERT_TRUE(InitializeEngine());
        ASSERT_EQ("", PreloadSettingsManagers("mainData"));
        SetTimeManagerClock(&kDeviceClock);
        ASSERT_TRUE(InitializeEngineGraphics());
        {
            // The engine assembly lacks the classes of areas not built yet;
            // their lookups report themselves here.
            LogCapture quiet;
            ASSERT_EQ("", PlayerLoadGlobalManagers("mainData"));
        }
        ResetLevelState(0);
        GetEngineLoadingHooks().uploadFinishedTextures = &Texture2D::IntegrateLoadedTextures;
        // The lights' halos and flares and the cameras' sky, as the player has them.
        InstallLevelEffectHooks();
        gFirstLevelDevice = new FirstPixelDevice();
        {
            ScopedGfxDevice device(*gFirstLevelDevice);
            PreloadLevelOperation* first = PreloadLevelOperation::Create("mainData", "sharedassets0.assets", 0,
                                                                         PreloadLevelOperation::kLoadMainData, true);
            GetPreloadManager().UpdateUntilIdle();
            ASSERT_TRUE(first->IsDone());
            first->Release();
        }
        GetTimeManager().ResetTime();
    }

    void TearDown() override
    {
        SetTimeManagerClock(nullptr);
        m_Home.reset();
        delete gFirstLevelDevice;
        gFirstLevelDevice = nullptr;
    }

private:
    std::unique_ptr<ScopedDeviceHome> m_Home;
};
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new DefaultBundleEnvironment);

GameObject* FindGameObject(const std::string& name)
{
    std::vector<GameObject*> all;
    Object::FindObjectsOfType(all);
    for (GameObject* go : all)
        if (go->GetName() == name)
            return go;
    return nullptr;
}

TEST(DefaultBundle, LoadsWithTheRenderManagerAndEveryBehaviourBoundToItsScript)
{
    ASSERT_NE(nullptr, GetRenderManagerPtr());
    EXPECT_EQ(ClassID(RenderManager), GetRenderManagerPtr()->GetClassID());
    // Which scripts the level's game objects carry, in component order.
    const std::vector<std::pair<std::string, std::vector<std::string> > > expected = {
        { "Main Camera", {} },
        { "Corner Camera", {} },
        { "Demo", { "DemoGreeter", "PauseLogger", "ScreenshotTaker", "DemoQuitter" } },
        { "Frame Counter", { "FrameCounter" } },
        { "Touch Marker", { "TouchReporter" } },
        { "Comet", { "Orbiter" } },
        { "Bar Motion", { "BoneTurner" } },
    };
    std::set<std::string> used;
    for (const auto& entry : expected)
    {
        SCOPED_TRACE(entry.first);
        GameObject* go = FindGameObject(entry.first);
        ASSERT_NE(nullptr, go);
        EXPECT_TRUE(go->IsActive());
        std::vector<std::string> scripts;
        for (int i = 0; i < go->GetComponentCount(); ++i)
            if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(go->GetComponentPtrAtIndex(i)))
            {
                MonoScript* script = behaviour->GetScript().Dereference();
                ASSERT_NE(nullptr, script);
                EXPECT_NE(nullptr, script->GetClass()) << script->GetScriptClassName();
                EXPECT_NE(nullptr, behaviour->GetInstance()) << script->GetScriptClassName();
                EXPECT_EQ(script->GetClass(), behaviour->GetClass());
                EXPECT_TRUE(behaviour->GetEnabled());
                scripts.push_back(behaviour->GetScriptClassName());
                used.insert(script->GetScriptClassName());
            }
        EXPECT_EQ(entry.second, scripts);
    }

    // The script manager lists every script asset of the bundle, each bound.
    std::set<std::string> listed;
    for (const PPtr<MonoScript>& script : GetMonoManager().GetScripts())
    {
        ASSERT_NE(nullptr, script.Dereference());
        EXPECT_NE(nullptr, script->GetClass()) << script->GetScriptClassName();
        listed.insert(script->GetScriptClassName());
    }
    EXPECT_EQ(used, listed);
}

TEST(DefaultBundle, TheScriptManagerLoadsTheGamesThreeAssembliesInTheOrderOfTheModuleRecord)
{
    const std::vector<std::string>& names = GetMonoManager().GetAssemblyNames();
    EXPECT_EQ(std::vector<std::string>({ "ZorvaEngine.dll", "ZorvaEditor.dll", "Game.First.dll", "Game.Second.dll", "Game.dll" }),
              names);
    size_t count = 0;
    const ScriptModule* modules = GetScriptModules(count);
    ASSERT_GE(count, 3u);
    ASSERT_EQ(5u, names.size());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::string(modules[i].assembly) + ".dll", names[MonoManager::kFirstScriptAssembly + i]);

    // Each class in the assembly of its folder, and in no other.
    const struct
    {
        const char* className;
        const char* assembly;
    } classes[] = {
        { "TimedDestruction", "Game.First.dll" }, { "EmissionWindow", "Game.Second.dll" },
        { "ShowcasePanel", "Game.Second.dll" },   { "Easing", "Game.dll" },
        { "DemoGreeter", "Game.dll" },
    };
    for (const auto& c : classes)
        for (size_t i = MonoManager::kFirstScriptAssembly; i < names.size(); ++i)
            EXPECT_EQ(names[i] == c.assembly, GetMonoManager().FindClassByAssemblyName(c.className, "", names[i]) != nullptr)
                << c.className << " in " << names[i];
}

TEST(DefaultBundle, ItsCamerasAreRegisteredInDepthOrderWithTheirClears)
{
    std::vector<std::string> names;
    for (const PPtr<Camera>& reference : GetRenderManager().GetScreenCameras())
    {
        Camera* camera = reference;
        ASSERT_NE(nullptr, camera);
        names.push_back(camera->GetGameObject().GetName());
    }
    EXPECT_EQ((std::vector<std::string>{ "Main Camera", "Corner Camera", "Sky Camera" }), names);
    EXPECT_TRUE(GetRenderManager().GetOffscreenCameras().empty());

    Camera* main = FindGameObject("Main Camera")->QueryComponent<Camera>();
    Camera* corner = FindGameObject("Corner Camera")->QueryComponent<Camera>();
    ASSERT_NE(nullptr, main);
    ASSERT_NE(nullptr, corner);
    EXPECT_EQ(kCameraClearSolidColor, main->GetClearFlags());
    EXPECT_EQ(ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f), main->GetBackgroundColor());
    EXPECT_EQ(Rectf(0.0f, 0.0f, 1.0f, 1.0f), main->GetNormalizedViewportRect());
    EXPECT_FLOAT_EQ(1.0f, corner->GetDepth());
    EXPECT_EQ(ColorRGBAf(0.8f, 0.4f, 0.2f, 1.0f), corner->GetBackgroundColor());
    // On the 480 x 320 window the corner is (300, 200, 150, 100).
    SetRenderManagerWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    EXPECT_EQ(Rectf(300.0f, 200.0f, 150.0f, 100.0f), corner->GetScreenViewportRect());
    EXPECT_FLOAT_EQ(1.5f, corner->GetAspect());
    // The level's scene manager came with the level.
    EXPECT_NE(nullptr, GetScenePtr());
}

// The level's sky, the lamp's halo and the sun's flare: the sky camera
// clears with the render settings' six-face sky and draws flares, the lamp's
// halo is in the level's halo manager at the lamp with 0.125 x its range, and
// the sun's flare is a directional entry of the flare manager.
TEST(DefaultBundle, TheSkyCameraClearsWithTheLevelsSkyAndTheLightsKeepTheirHaloAndFlare)
{
    Camera* sky = FindGameObject("Sky Camera")->QueryComponent<Camera>();
    ASSERT_NE(nullptr, sky);
    EXPECT_EQ(kCameraClearSkybox, sky->GetClearFlags());
    EXPECT_FLOAT_EQ(2.0f, sky->GetDepth());
    SetRenderManagerWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    EXPECT_EQ(Rectf(0.0f, 240.0f, 120.0f, 80.0f), sky->GetScreenViewportRect());
    ASSERT_NE(nullptr, GetRenderSettingsPtr());
    Zorva::Material* material = GetRenderSettings().GetSkyboxMaterial();
    ASSERT_NE(nullptr, material);
    EXPECT_EQ("Sky", std::string(material->GetName()));
    ASSERT_NE(nullptr, material->GetShaderReference());
    EXPECT_NE(std::string::npos, material->GetShaderReference()->GetScript().find("Shader \"RenderFX/Skybox\""));
    EXPECT_EQ(material, GetCameraRenderHooks().getRenderSettingsSkybox()) << "the camera's fallback sky";

    HaloManager* halos = GetHaloManagerPtr();
    ASSERT_NE(nullptr, halos);
    Light* lamp = FindGameObject("Lamp")->QueryComponent<Light>();
    ASSERT_NE(nullptr, lamp);
    ASSERT_EQ(1u, halos->GetHalos().size());
    const HaloManager::Entry& halo = halos->GetHalos()[0];
    EXPECT_EQ(lamp->GetHaloHandle(), halo.handle);
    EXPECT_EQ(Vector3f(3.0f, 2.0f, -2.0f), halo.position);
    EXPECT_FLOAT_EQ(0.75f, halo.size);
    EXPECT_EQ(ColorRGBA32(32, 19, 10, 32), halo.color);

    Light* sun = FindGameObject("Sun")->QueryComponent<Light>();
    ASSERT_NE(nullptr, sun);
    ASSERT_NE(-1, sun->GetFlareHandle());
    const FlareManager::Entry& flare = GetFlareManager().GetFlares()[size_t(sun->GetFlareHandle())];
    EXPECT_TRUE(flare.used);
    EXPECT_TRUE(flare.directional);
    ASSERT_NE(nullptr, static_cast<Flare*>(flare.flare));
    EXPECT_EQ("Sun Flare", std::string(static_cast<Flare*>(flare.flare)->GetName()));
    EXPECT_EQ(6, flare.ignoreLayers);
    EXPECT_NE(nullptr, GetFlareManager().GetFades(*sky)) << "the sky camera's flare layer";
    Camera* main = FindGameObject("Main Camera")->QueryComponent<Camera>();
    EXPECT_EQ(nullptr, GetFlareManager().GetFades(*main));
}

// The board of Content/Game.bundle.txt: a ground plane of tiles and two
// blocks, each a mesh filter's mesh drawn by a mesh renderer with the
// board's tiles on the built-in VertexLit shader. Only the main camera sees
// them, in the lower right of the 480 x 320 screen: from x 260 and below
// y 140, clear of the samples that check the cameras' clear colours.
TEST(DefaultBundle, TheBoardsRenderersDrawTheTilesWhereOnlyTheMainCameraSeesThem)
{
    struct Expected
    {
        const char* object;
        const char* mesh;
        const char* material;
        ColorRGBAf color;
        Vector2f tiling;
    };
    const Expected expected[] = {
        { "Ground", "Plane", "Ground", ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), Vector2f(4.0f, 4.0f) },
        { "Block A", "Cube", "Block", ColorRGBAf(1.0f, 0.6f, 0.4f, 1.0f), Vector2f(1.0f, 1.0f) },
        { "Block B", "Cube", "Block", ColorRGBAf(1.0f, 0.6f, 0.4f, 1.0f), Vector2f(1.0f, 1.0f) },
    };
    SetRenderManagerWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    Renderer::UpdateQueuedRenderers();
    Camera* main = FindGameObject("Main Camera")->QueryComponent<Camera>();
    Camera* corner = FindGameObject("Corner Camera")->QueryComponent<Camera>();
    main->StandardCull();
    corner->StandardCull();
    // The board's three mesh renderers, the skinned bar and the level's line,
    // the lightmapped panel, the third block and the animated cube; the
    // fountain and the trail have nothing to draw before their first frame.
    std::multiset<int> types;
    for (SceneSlot* node : main->GetVisibleNodes())
        types.insert(node->handle->owner->GetRendererType());
    EXPECT_EQ((std::multiset<int>{ kRendererMesh, kRendererMesh, kRendererMesh, kRendererSkinnedMesh, kRendererLine,
                                   kRendererMesh, kRendererMesh, kRendererMesh }),
              types);
    EXPECT_EQ(0u, corner->GetVisibleNodes().size());

    for (const Expected& e : expected)
    {
        GameObject* go = FindGameObject(e.object);
        ASSERT_NE(nullptr, go) << e.object;
        MeshFilter* filter = go->QueryComponent<MeshFilter>();
        MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
        ASSERT_TRUE(filter != nullptr && renderer != nullptr) << e.object;
        ASSERT_NE(nullptr, renderer->GetCachedMesh()) << e.object << ": the filter handed its mesh over";
        EXPECT_EQ(e.mesh, std::string(renderer->GetCachedMesh()->GetName())) << e.object;
        EXPECT_TRUE(renderer->GetSceneHandle().listNode.IsInList()) << e.object;
        ASSERT_EQ(1u, renderer->GetMaterials().size()) << e.object;
        Zorva::Material* material = renderer->GetMaterials()[0];
        ASSERT_NE(nullptr, material) << e.object;
        EXPECT_EQ(e.material, std::string(material->GetName())) << e.object;
        Shader* shader = material->GetShaderReference();
        ASSERT_NE(nullptr, shader) << e.object;
        // The built-in VertexLit shader, unparsed in this process.
        EXPECT_NE(std::string::npos, shader->GetScript().find("Shader \"VertexLit\"")) << e.object;
        const ZorvaPropertySheet& saved = material->GetSavedProperties();
        const auto color = saved.m_Colors.find(FastPropertyName("_Color"));
        ASSERT_NE(saved.m_Colors.end(), color) << e.object;
        EXPECT_EQ(e.color, color->second) << e.object;
        const auto tiles = saved.m_TexEnvs.find(FastPropertyName("_MainTex"));
        ASSERT_NE(saved.m_TexEnvs.end(), tiles) << e.object;
        EXPECT_EQ(e.tiling, tiles->second.m_Scale) << e.object;
        Texture* texture = tiles->second.m_Texture;
        ASSERT_NE(nullptr, texture) << e.object;
        EXPECT_EQ("BoardTiles", std::string(texture->GetName())) << e.object;

        // Its box on the main camera's screen.
        AABB box;
        renderer->GetWorldAABB(box);
        for (int corner = 0; corner < 8; ++corner)
        {
            const Vector3f c = box.GetCenter();
            const Vector3f x = box.GetExtent();
            const Vector3f point(c.x + ((corner & 1) ? x.x : -x.x), c.y + ((corner & 2) ? x.y : -x.y),
                                 c.z + ((corner & 4) ? x.z : -x.z));
            const Vector3f screen = main->WorldToScreenPoint(point);
            EXPECT_GT(screen.z, 0.0f) << e.object << " corner " << corner;
            EXPECT_GE(screen.x, 260.0f) << e.object << " corner " << corner;
            EXPECT_LE(screen.y, 140.0f) << e.object << " corner " << corner;
        }
    }
}

Texture2D* FindTexture(const std::string& name)
{
    std::vector<Texture2D*> all;
    Object::FindObjectsOfType(all);
    for (Texture2D* texture : all)
        if (texture->GetName() == name)
            return texture;
    return nullptr;
}

// The lightmapped panel and the third block of Content/Game.bundle.txt: the
// level's one lightmap is the panel's, baked by the data builder, which the
// panel's renderer names at index 0, in the lightmap's right half; the third block
// draws with the built-in forward shader.
TEST(DefaultBundle, ThePanelNamesTheLevelsBakedLightmapAndTheThirdBlockTheForwardShader)
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    ASSERT_NE(nullptr, settings);
    ASSERT_EQ(1u, settings->GetLightmaps().size());
    Texture2D* lightmap = settings->GetLightmaps()[0].m_Lightmap;
    ASSERT_NE(nullptr, lightmap);
    EXPECT_EQ("PanelLightmap", std::string(lightmap->GetName()));
    EXPECT_EQ(32, lightmap->GetDataWidth());
    EXPECT_EQ(16, lightmap->GetDataHeight());
    EXPECT_EQ(nullptr, static_cast<Texture2D*>(settings->GetLightmaps()[0].m_IndirectLightmap));

    GameObject* panel = FindGameObject("Lightmapped Panel");
    ASSERT_NE(nullptr, panel);
    MeshRenderer* renderer = panel->QueryComponent<MeshRenderer>();
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(0, renderer->GetLightmapIndex());
    EXPECT_EQ(Vector4f(0.5f, 1, 0.5f, 0), renderer->GetLightmapTilingOffset());
    ASSERT_EQ(1u, renderer->GetMaterials().size());
    Zorva::Material* material = renderer->GetMaterials()[0];
    ASSERT_NE(nullptr, material);
    Shader* shader = material->GetShaderReference();
    ASSERT_NE(nullptr, shader);
    EXPECT_NE(std::string::npos, shader->GetScript().find("Shader \"Lightmapped Diffuse\""));

    GameObject* block = FindGameObject("Block C");
    ASSERT_NE(nullptr, block);
    MeshRenderer* blockRenderer = block->QueryComponent<MeshRenderer>();
    ASSERT_TRUE(blockRenderer != nullptr && blockRenderer->GetMaterials().size() == 1u);
    Zorva::Material* stone = blockRenderer->GetMaterials()[0];
    ASSERT_NE(nullptr, stone);
    Shader* forward = stone->GetShaderReference();
    ASSERT_NE(nullptr, forward);
    EXPECT_NE(std::string::npos, forward->GetScript().find("Shader \"Diffuse Fast\""));
    EXPECT_EQ(-1, blockRenderer->GetLightmapIndex());
}

TEST(DefaultBundle, TheBoardTextureIsUploadedFromTheLoadingThreadsQueueAndReadAgainOnADeviceReload)
{
    Texture2D* board = FindTexture("BoardTiles");
    ASSERT_NE(nullptr, board);
    EXPECT_EQ(board->GetClassID(), ClassID(Texture2D));
    EXPECT_EQ(board->GetDataWidth(), 64);
    EXPECT_EQ(board->GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_TRUE(board->HasMipMap());
    EXPECT_EQ(board->GetFilterMode(), kTexFilterTrilinear);
    EXPECT_FALSE(board->IsReadable());

    // Queued by the loading thread, uploaded once by the loading hook, and
    // its pixels dropped since it is not readable.
    EXPECT_EQ(Texture2D::GetUploadQueueSize(), 0u);
    EXPECT_TRUE(board->IsUploaded());
    EXPECT_EQ(board->GetRawImageData(), nullptr);
    const std::string upload = FormatString("UploadTexture2D(%u,2,ptr,64,64,4,7,1,0,0)", board->GetTextureID());
    const std::vector<std::string> calls = gFirstLevelDevice->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), upload), 1) << upload;
    // The checker's first cell is its first colour.
    const std::vector<std::vector<int> >& uploaded = gFirstLevelDevice->firstPixels[board->GetTextureID()];
    ASSERT_EQ(uploaded.size(), 1u);
    EXPECT_EQ(uploaded[0], (std::vector<int>{ 226, 220, 200, 255 }));

    // A script changed its sampler; the device then lost its textures. The
    // pixels come again from the file, the script's settings stay.
    FirstPixelDevice device;
    ScopedGfxDevice scope(device);
    board->SetFilterMode(kTexFilterNearest);
    board->SetWrapMode(kTexWrapClamp);
    GfxResourceReloadHooks hooks = {};
    hooks.reloadTextures = &ReloadAllTextures;
    const GfxResourceReloadHooks previous = SetGfxResourceReloadHooks(hooks);
    ReloadResourcesOfKinds(kGfxReloadTextures);
    SetGfxResourceReloadHooks(previous);
    EXPECT_EQ(board->GetFilterMode(), kTexFilterNearest);
    EXPECT_EQ(board->GetWrapMode(), kTexWrapClamp);
    EXPECT_EQ(board->GetRawImageData(), nullptr) << "dropped again after the upload";
    const std::vector<std::string> reload = device.Calls();
    std::string transcript;
    for (const std::string& call : reload)
        transcript += call + "\n";
    EXPECT_EQ(std::count(reload.begin(), reload.end(), upload), 1) << transcript;
    const std::vector<std::vector<int> >& reloaded = device.firstPixels[board->GetTextureID()];
    ASSERT_EQ(reloaded.size(), 1u);
    EXPECT_EQ(reloaded[0], (std::vector<int>{ 226, 220, 200, 255 }));
    const std::string sampler = FormatString("SetTextureParams(%u,2,0,1,", board->GetTextureID());
    EXPECT_TRUE(std::any_of(reload.begin(), reload.end(),
                            [&](const std::string& call) { return call.compare(0, sampler.size(), sampler) == 0; }))
        << transcript;
}

namespace
{
bool SameBytes(const void* a, const void* b, size_t size)
{
    return size == 0 || std::memcmp(a, b, size) == 0;
}

template<class Array>
::testing::AssertionResult SameArray(const char* what, const Array& got, const Array& expected)
{
    if (got.size() == expected.size() &&
        SameBytes(got.data(), expected.data(), got.size() * sizeof(typename Array::value_type)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << ": " << got.size() << " elements, " << expected.size() << " expected";
}
} // namespace

// Every mesh of the level's shared assets against the same source filled
// into a mesh here; a compressed mesh against that mesh packed and
// unpacked once.
TEST(DefaultBundle, TheLevelsMeshesLoadEqualToTheirSources)
{
    struct Case
    {
        const char* name;
        const char* source;  // a primitive, or a file of Content
        bool file;
        int compression;
        int usage;
    };
    const Case cases[] = {
        { "Quad", "quad", false, 0, 0 },   { "Plane", "plane", false, 1, 0 }, { "Cube", "cube", false, 0, 4 },
        { "Sphere", "sphere", false, 2, 0 }, { "Bar", "bar", false, 1, 0 },
        { "Marker", "Meshes/marker.mesh.txt", true, 0, 0 },
    };
    std::vector<Mesh*> loaded;
    Object::FindObjectsOfType(loaded);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Mesh* mesh = nullptr;
        for (Mesh* candidate : loaded)
            if (std::string(candidate->GetName()) == test.name)
                mesh = candidate;
        ASSERT_NE(mesh, nullptr) << "not loaded with the level";

        MeshSource source;
        std::string error;
        if (test.file)
            ASSERT_TRUE(ReadMeshSourceFile(AppendPathName(ZORVA_DEMO_FIXTURES_DIR, test.source), source, &error)) << error;
        else
            ASSERT_TRUE(MakePrimitiveMesh(test.source, source));
        Mesh* expected = Object::Produce<Mesh>();
        ASSERT_TRUE(FillMeshFromSource(source, *expected, &error)) << error;
        if (test.compression != 0)
        {
            CompressedMesh packed;
            packed.Pack(*expected, test.compression);
            packed.Unpack(*expected);
        }

        EXPECT_EQ(mesh->GetMeshCompression(), test.compression);
        EXPECT_EQ(mesh->GetMeshUsageFlags(), test.usage);
        EXPECT_TRUE(SameArray("positions", mesh->GetVertices(), expected->GetVertices()));
        EXPECT_TRUE(SameArray("normals", mesh->GetNormals(), expected->GetNormals()));
        EXPECT_TRUE(SameArray("uv", mesh->GetUV(), expected->GetUV()));
        EXPECT_TRUE(SameArray("colors", mesh->GetColors(), expected->GetColors()));
        EXPECT_TRUE(SameArray("bone weights", mesh->GetBoneWeights(), expected->GetBoneWeights()));
        EXPECT_TRUE(SameArray("bind poses", mesh->GetBindposes(), expected->GetBindposes()));
        EXPECT_TRUE(SameArray("indices", mesh->GetIndexBuffer(), expected->GetIndexBuffer()));
        EXPECT_TRUE(SameArray("collision triangles", mesh->GetCollisionTriangles(), expected->GetCollisionTriangles()));
        ASSERT_EQ(mesh->GetSubMeshCount(), expected->GetSubMeshCount());
        for (size_t s = 0; s < mesh->GetSubMeshCount(); ++s)
            EXPECT_TRUE(SameBytes(&mesh->GetSubMesh(s), &expected->GetSubMesh(s), sizeof(SubMesh))) << "submesh " << s;
        EXPECT_EQ(mesh->GetBounds().GetCenter(), expected->GetBounds().GetCenter());
        EXPECT_EQ(mesh->GetBounds().GetExtent(), expected->GetBounds().GetExtent());
        // Quantised or not, every position lies close to its source.
        for (size_t i = 0; i < source.vertices.size() && i < mesh->GetVertexCount(); ++i)
            ASSERT_LT(Magnitude(mesh->GetVertices()[i] - source.vertices[i]), 1e-4f) << "vertex " << i;
        DestroySingleObject(expected);
    }
}

// The messages of the demo's scripts among the captured entries, sorted:
// the scripts of one frame run in no promised order.
std::vector<std::string> DemoMessages(const LogCapture& log)
{
    std::vector<std::string> messages;
    for (const CapturedLogEntry& entry : log.Entries())
        if (entry.message.compare(0, 6, "Demo: ") == 0)
            messages.push_back(entry.message);
    std::sort(messages.begin(), messages.end());
    return messages;
}

const int kScreenWidth = 480;
const int kScreenHeight = 320;

// The touches of one frame, reported before its input step.
struct FrameTouches
{
    int frame;
    std::vector<FingerChange> changes;
};

struct FramesRun
{
    // Frame by frame, each frame's sorted.
    std::vector<std::string> messages;
    std::vector<std::string> errors;
};

// The frames of the player loop, as the display link drives them, until
// the frame with the given number has run or a script asked to quit.
FramesRun RunFramesUntil(int& frame, int last, TouchScreen* screen = nullptr,
                         const std::vector<FrameTouches>& touches = {})
{
    FramesRun run;
    while (frame < last && !GetInputManager().ShouldQuit())
    {
        ++frame;
        gNow += kFramePeriod;
        for (const FrameTouches& entry : touches)
            if (entry.frame == frame)
                screen->Report(entry.changes, gNow);
        LogCapture log;
        UpdatePlatformInput();
        PlayerLoop(false, true);
        const std::vector<std::string> messages = DemoMessages(log);
        run.messages.insert(run.messages.end(), messages.begin(), messages.end());
        for (const CapturedLogEntry& entry : log.Entries())
            if (entry.mode & kLogModeError)
                run.errors.push_back(entry.message);
    }
    return run;
}

TEST(DefaultBundle, TheDemoGreetsReportsTouchesCountsTakesOneScreenshotReportsThePauseAndQuitsAtItsFrame)
{
    RecordingGfxDevice device;
    ScopedGfxDevice scopedDevice(device);
    PlayerLoopNeighbours neighbours = {};
    neighbours.preloadUpdateForFrame = [] { GetPreloadManager().UpdateForFrame(); };
    neighbours.renderOffscreenCameras = &RenderManagerRenderOffscreenCameras;
    neighbours.renderScreenCameras = &RenderManagerRenderScreenCameras;
    const PlayerLoopNeighbours previous = SetPlayerLoopNeighbours(neighbours);
    SetRenderManagerWindowRect(Rectf(0.0f, 0.0f, (float)kScreenWidth, (float)kScreenHeight));
    SetScreenSize(kScreenWidth, kScreenHeight);
    std::shared_ptr<Window> window = std::make_shared<Window>(MakeViewRect(0, 0, kScreenWidth, kScreenHeight));
    std::shared_ptr<ForwardingGLView> view =
        std::make_shared<ForwardingGLView>(MakeViewRect(0, 0, kScreenWidth, kScreenHeight));
    view->SetMultipleTouchEnabled(true);
    window->AddSubview(view);
    window->MakeKeyAndVisible();
    SetMainWindow(window.get());
    InitPlatformInput();
    TouchScreen screen;

    // A tap, then a two-finger drag; positions from the top left.
    const std::vector<FrameTouches> touches = {
        { 10, { { 1, kTouchPhaseBegan, MakeViewPoint(240, 160), 1 } } },
        { 12, { { 1, kTouchPhaseEnded, MakeViewPoint(240, 160), 1 } } },
        { 20, { { 1, kTouchPhaseBegan, MakeViewPoint(160, 120), 1 }, { 2, kTouchPhaseBegan, MakeViewPoint(320, 120), 1 } } },
        { 22, { { 1, kTouchPhaseMoved, MakeViewPoint(180, 140), 1 }, { 2, kTouchPhaseMoved, MakeViewPoint(340, 140), 1 } } },
        { 24, { { 1, kTouchPhaseEnded, MakeViewPoint(180, 140), 1 }, { 2, kTouchPhaseEnded, MakeViewPoint(340, 140), 1 } } },
    };
    int frame = 0;
    FramesRun run = RunFramesUntil(frame, 29, &screen, touches);
    EXPECT_EQ((std::vector<std::string>{ "Demo: started on Demo, frames counted on Frame Counter",
                                         "Demo: touch 0 Start at (240, 160), taps 1",
                                         "Demo: touch 0 End at (240, 160), taps 1",
                                         "Demo: touch 0 Start at (160, 200), taps 1",
                                         "Demo: touch 1 Start at (320, 200), taps 1",
                                         "Demo: touch 0 Move at (180, 180), taps 1",
                                         "Demo: touch 1 Move at (340, 180), taps 1",
                                         "Demo: touch 0 End at (180, 180), taps 1",
                                         "Demo: touch 1 End at (340, 180), taps 1" }),
              run.messages);
    EXPECT_TRUE(run.errors.empty()) << run.errors.front();

    run = RunFramesUntil(frame, 59);
    EXPECT_EQ((std::vector<std::string>{ "Demo: frame 30" }), run.messages);
    EXPECT_TRUE(run.errors.empty()) << run.errors.front();
    EXPECT_FALSE(IsScreenshotRequested());

    run = RunFramesUntil(frame, 60);
    EXPECT_EQ((std::vector<std::string>{ "Demo: frame 60", "Demo: screenshot demo.png requested at frame 60" }),
              run.messages);
    ASSERT_TRUE(IsScreenshotRequested());
    EXPECT_EQ("demo.png", LastPathComponent(GetRequestedScreenshotPath()));
    // The window the screenshot would read is the render manager's.
    EXPECT_EQ(Rectf(0.0f, 0.0f, 480.0f, 320.0f), GetRenderManagerWindowRect());

    // Losing focus and getting it back; no frame runs in between, so the
    // counters go on where they were.
    {
        LogCapture log;
        SetPlayerPause(kPlayerPausedFocusLost);
        gNow += 0.5;
        SetPlayerPause(kPlayerRunning);
        EXPECT_EQ((std::vector<std::string>{ "Demo: paused", "Demo: resumed" }), DemoMessages(log));
    }

    run = RunFramesUntil(frame, 149);
    EXPECT_FALSE(GetInputManager().ShouldQuit());
    EXPECT_EQ((std::vector<std::string>{ "Demo: frame 90", "Demo: frame 120" }), run.messages);

    run = RunFramesUntil(frame, 1000);
    EXPECT_EQ(150, frame);
    EXPECT_TRUE(GetInputManager().ShouldQuit());
    EXPECT_EQ((std::vector<std::string>{ "Demo: frame 150", "Demo: quitting at frame 150" }), run.messages);
    EXPECT_TRUE(run.errors.empty()) << run.errors.front();

    CleanupPlatformInput();
    SetMainWindow(nullptr);
    SetPlayerLoopNeighbours(previous);
}

// A field of the managed instance of the level's behaviour of that script.
template<class T>
T ScriptField(const char* scriptClass, const char* field)
{
    T value{};
    std::vector<MonoBehaviour*> behaviours;
    Object::FindObjectsOfType(behaviours);
    for (MonoBehaviour* behaviour : behaviours)
    {
        if (behaviour->GetScriptClassName() != scriptClass || behaviour->GetInstance() == nullptr)
            continue;
        MonoClassField* found = mono_class_get_field_from_name(behaviour->GetClass(), field);
        EXPECT_NE(nullptr, found) << scriptClass << "." << field;
        if (found != nullptr)
            mono_field_get_value(behaviour->GetInstance(), found, &value);
        return value;
    }
    ADD_FAILURE() << "no behaviour of " << scriptClass;
    return value;
}

MonoBehaviour* FindBehaviourOf(const char* scriptClass)
{
    std::vector<MonoBehaviour*> behaviours;
    Object::FindObjectsOfType(behaviours);
    for (MonoBehaviour* behaviour : behaviours)
        if (behaviour->GetScriptClassName() == scriptClass)
            return behaviour;
    return nullptr;
}

// The demo's values are the bundle's, not the script classes' defaults (0 and null).
TEST(DefaultBundle, TheDemoScriptsHoldTheValuesTheBundleGivesThem)
{
    EXPECT_EQ(150, ScriptField<int>("DemoQuitter", "quitFrame"));
    EXPECT_EQ(60, ScriptField<int>("ScreenshotTaker", "screenshotFrame"));
    EXPECT_EQ("demo.png", ScriptingStringToStdString(ScriptField<MonoString*>("ScreenshotTaker", "fileName")));
    MonoBehaviour* counter = FindBehaviourOf("FrameCounter");
    ASSERT_NE(nullptr, counter);
    EXPECT_EQ(counter->GetInstance(), ScriptField<MonoObject*>("DemoGreeter", "counter"));
}

// The demo's device script plays what the demo shows, and its run ends by
// the script's quit: every event comes before it, the end well after it.
TEST(DefaultBundle, TheDemoDeviceScriptEndsAfterTheScriptsQuitAndHasEveryKindOfInput)
{
    DeviceScript script;
    std::string error;
    ASSERT_TRUE(LoadDeviceScript(std::string(ZORVA_DEMO_FIXTURES_DIR) + "/demo-events.txt", &script, &error)) << error;
    ASSERT_TRUE(script.hasEndTime);

    // Frames run only while the application is active.
    const int quitFrame = ScriptField<int>("DemoQuitter", "quitFrame");
    ASSERT_GT(quitFrame, 0);
    double inactiveSince = -1.0;
    double inactive = 0.0;
    for (const DeviceEvent& event : script.events)
    {
        if (event.kind == kDeviceEventResignActive)
            inactiveSince = event.time;
        if (event.kind == kDeviceEventBecomeActive && inactiveSince >= 0.0)
        {
            inactive += event.time - inactiveSince;
            inactiveSince = -1.0;
        }
    }
    EXPECT_LT(inactiveSince, 0.0) << "the script leaves the application inactive";
    const double quitTime = quitFrame * kFramePeriod + inactive;

    bool tap = false, twoFingerDrag = false, tilt = false, resign = false, become = false;
    std::set<int> down;
    std::map<int, int> movesOfFinger;
    for (const DeviceEvent& event : script.events)
    {
        EXPECT_LT(event.time, quitTime) << "line " << event.line << " comes after the quit";
        switch (event.kind)
        {
        case kDeviceEventTouch:
            if (event.touch.phase == kTouchPhaseBegan)
            {
                down.insert(event.touch.finger);
                movesOfFinger[event.touch.finger] = 0;
            }
            else if (event.touch.phase == kTouchPhaseMoved && down.size() >= 2)
                twoFingerDrag = true;
            else if (event.touch.phase == kTouchPhaseEnded)
            {
                tap = tap || (down.size() == 1 && movesOfFinger[event.touch.finger] == 0);
                down.erase(event.touch.finger);
            }
            if (event.touch.phase == kTouchPhaseMoved)
                ++movesOfFinger[event.touch.finger];
            break;
        case kDeviceEventAcceleration: tilt = true; break;
        case kDeviceEventResignActive: resign = true; break;
        case kDeviceEventBecomeActive: become = become || resign; break;
        default: break;
        }
    }
    EXPECT_TRUE(tap);
    EXPECT_TRUE(twoFingerDrag);
    EXPECT_TRUE(tilt);
    EXPECT_TRUE(resign && become);
    EXPECT_TRUE(down.empty()) << "a finger stays down";
    EXPECT_GT(script.endTime, quitTime + 1.0);
}

// The player's shutdown as the process's end takes it: the engine lets go
// of every managed object it held, without the runtime's own cleanup.
TEST(DefaultBundle, TheShutdownLeavesNoGCHandleBehind)
{
    RecordingGfxDevice device;
    ScopedGfxDevice scopedDevice(device);
    int frame = 0;
    RunFramesUntil(frame, 5);
    // Every script instance is held through one.
    std::vector<MonoBehaviour*> behaviours;
    Object::FindObjectsOfType(behaviours);
    ASSERT_FALSE(behaviours.empty());
    EXPECT_GE(GetScriptingGCHandleCount(), (int)behaviours.size());
    PlayerCleanup(true);
    EXPECT_EQ(nullptr, GetMonoManagerIfExists());
    EXPECT_EQ(0, GetScriptingGCHandleCount());
}
}

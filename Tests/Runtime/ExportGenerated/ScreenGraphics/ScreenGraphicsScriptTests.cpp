// Scripts' screen, quality, render and lightmap settings, their own drawing
// (Graphics, GeometryUtility, GL) and temporary render textures, on the
// script host with the device's screen manager and the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderState.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Platform/Shell/SharedApplication.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/ObjectSetup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SimulatedDeviceTestSupport.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

// How a script call ended, as the probe reports it. The third code is what the tests expect for a
// plane array that is too short and for a primitive mode that GL refuses.
const double kNone = 0, kNullReference = 1, kZorva = 2;

// What the script asks the test for, made by the running test.
struct ProbeObjects
{
    // Filled by SetUp and read at the moment the script calls, so each test gives the script its
    // own objects.
    Mesh* mesh = nullptr;
    // Stays null until a test calls MakeCamera.
    Camera* camera = nullptr;
    Texture2D* textures[2] = { nullptr, nullptr };
    // The materials in the order the script asked for them, so that back() is the one made for the
    // latest call.
    std::vector<Zorva::Material*> materials;
    std::function<Zorva::Material*(int)> makeMaterial;
};
// A global, because the script host is given plain function addresses, which have no way to carry
// the fixture along.
ProbeObjects gProbe;

MonoObject* ProbeMesh()
{
    return ObjectToScriptingWrapper(gProbe.mesh);
}

// Makes a new material on each call, with as many passes as the script asks for.
MonoObject* ProbeMaterial(int passes)
{
    return ObjectToScriptingWrapper(gProbe.makeMaterial(passes));
}

MonoObject* ProbeCamera()
{
    return ObjectToScriptingWrapper(gProbe.camera);
}

MonoObject* ProbeTexture(int index)
{
    return ObjectToScriptingWrapper(gProbe.textures[index]);
}

void RegisterProbeCalls()
{
    // SetUp runs before each test, but the calls need to be added only once: the functions stay
    // the same and only the contents of gProbe change.
    static bool registered = false;
    if (registered)
        return;
    // The names are the class and method under which the script declares these calls, so both
    // sides have to change together.
    AddInternalCall("ScreenGraphicsProbe::TestMesh", reinterpret_cast<const void*>(&ProbeMesh));
    AddInternalCall("ScreenGraphicsProbe::TestMaterial", reinterpret_cast<const void*>(&ProbeMaterial));
    AddInternalCall("ScreenGraphicsProbe::TestCamera", reinterpret_cast<const void*>(&ProbeCamera));
    AddInternalCall("ScreenGraphicsProbe::TestTexture", reinterpret_cast<const void*>(&ProbeTexture));
    registered = true;
}

std::string PassesShader(int passes)
{
    // The number of passes is part of the shader's name, so shaders with different counts have
    // different names. For 2 the text ends in SubShader { Pass { } Pass { } } }.
    std::string text = "Shader \"Tests/Passes" + std::to_string(passes) +
                       "\" { Properties { _MainTex (\"Base\", 2D) = \"white\" { } } SubShader { ";
    for (int i = 0; i < passes; ++i)
        text += "Pass { } ";
    return text + "} }";
}

// Finds a built-in vector by its shader name, so the fog test can look it up in the device's
// recorded parameters.
int BuiltinVectorIndex(const char* name)
{
    int index = -1;
    GetBuiltinVectorParamIndex(name, &index);
    return index;
}

std::vector<double> Numbers(const float* values, int count)
{
    // Widening a float to a double is exact, so the tests can compare such lists with plain
    // equality.
    return std::vector<double>(values, values + count);
}

std::vector<double> MatrixNumbers(const Matrix4x4f& m)
{
    // Elements in storage order, column by column: row 0 of column 3 is number 12. The script
    // receives and returns matrices in the same order.
    return Numbers(m.GetPtr(), 16);
}

class ScreenGraphicsScriptTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        // The base comes first, since the calls below use what it sets up, such as the recording
        // device.
        ShaderAssetTest::SetUp();
        RegisterProbeCalls();
        // The recording device's abilities are set by hand, before the render buffer manager and
        // the textures are made.
        gGraphicsCaps.hasRenderToTexture = true;
        gGraphicsCaps.maxRenderTextureSize = 2048;
        gGraphicsCaps.maxTextureSize = 2048;
        gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGB32] = true;
        gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth] = true;

        // The device's screen manager and preferences, as the engine entry installs them.
        InstallDevicePlatform();
        CreateRenderBufferManager();
        CreateScreenManager();
        SetScreenSize(480, 320);

        // The managers the script calls work on, each placed in its context slot. TearDown removes
        // them in the opposite order.
        m_Quality = Produce<QualitySettings>(ManagerContext::kQualitySettings);
        m_RenderSettings = Produce<RenderSettings>(ManagerContext::kRenderSettings);
        m_Lightmaps = Produce<LightmapSettings>(ManagerContext::kLightmapSettings);
        m_RenderManager = Produce<RenderManager>(ManagerContext::kRenderManager);
        // Must match the screen size set above, 480 by 320.
        m_RenderManager->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        m_Scene = Produce<Zorva::Scene>(ManagerContext::kScene);

        // Starts each test empty, without pointers left by an earlier one.
        gProbe = ProbeObjects();
        // The function holds on to the fixture through this, so it must not be called once the
        // test is over; TearDown resets gProbe for that reason.
        gProbe.makeMaterial = [this](int passes) {
            Zorva::Material* material = Track(Zorva::Material::CreateFromShader(MakeShader(PassesShader(passes)), 0));
            gProbe.materials.push_back(material);
            return material;
        };
        gProbe.mesh = MakeMesh();
        gProbe.textures[0] = MakeTexture();
        gProbe.textures[1] = MakeTexture();
        ClearScriptPass();
        // Making the mesh and textures can leave device calls behind; clearing them here lets the
        // tests count from zero.
        m_Device.ClearCalls();
    }
    void TearDown() override
    {
        ClearScriptPass();
        // Queued draws refer to the test's mesh and materials, so the queue is emptied before
        // those objects and the scene go away.
        SceneClearIntermediateRenderers();
        // Only tests that called MakeCamera have one. The camera is destroyed through its game
        // object and is therefore not in m_Made.
        if (m_CameraObject != nullptr)
            DestroyGameObjectAndComponents(m_CameraObject);
        // No render texture may stay active when the render buffer manager is deleted further
        // down.
        RenderTexture::SetActive(nullptr);
        for (Object* object : m_Made)
            DestroySingleObject(object);
        // The exact reverse of the order in which SetUp made them.
        const int slots[] = { ManagerContext::kScene, ManagerContext::kRenderManager, ManagerContext::kLightmapSettings,
                              ManagerContext::kRenderSettings, ManagerContext::kQualitySettings };
        for (int slot : slots)
        {
            // The pointer is fetched before the slot is cleared, and the slot is cleared before
            // the object is destroyed, so the context at no point holds a destroyed manager.
            Object* manager = GetManagerPtrFromContext(slot);
            SetManagerInContext(slot, nullptr);
            DestroySingleObject(manager);
        }
        DeleteRenderBufferManager();
        DestroyScreenManager();
        // Drops the pointers to destroyed objects and the function that refers to this fixture.
        gProbe = ProbeObjects();
        ShaderAssetTest::TearDown();
    }

    // Makes a manager, gives it its defaults with Reset and puts it into the slot, which is where
    // TearDown finds it again.
    template<class T> T* Produce(int slot)
    {
        T* manager = Object::Produce<T>();
        manager->Reset();
        SetManagerInContext(slot, manager);
        return manager;
    }

    // Two submeshes: a triangle and a quad's two triangles.
    Mesh* MakeMesh()
    {
        Mesh* mesh = Object::Produce<Mesh>();
        mesh->Reset();
        // The corners of a unit square in the plane z = 0.
        const Vector3f points[] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0) };
        mesh->SetVertices(points, 4);
        // The number of submeshes comes before the indices, because the second SetIndices16 call
        // addresses submesh 1.
        mesh->SetSubMeshCount(2);
        const uint16_t first[] = { 0, 1, 2 };
        // Two triangles sharing the edge between points 1 and 2, which together cover the square.
        const uint16_t second[] = { 0, 1, 2, 2, 1, 3 };
        mesh->SetIndices16(first, 3, 0, false);
        mesh->SetIndices16(second, 6, 1, false);
        // TearDown destroys whatever is in this list.
        m_Made.push_back(mesh);
        return mesh;
    }

    Texture2D* MakeTexture()
    {
        Texture2D* texture = Object::Produce<Texture2D>();
        texture->Reset();
        texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1);
        texture->PostLoad(4);
        m_Made.push_back(texture);
        return texture;
    }

    // Builds a game object with a transform and a camera and publishes the camera to the script.
    // Call it at most once in a test: the fixture remembers a single object to destroy.
    Camera* MakeCamera()
    {
        m_CameraObject = NewGameObject("Probe camera");
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        m_CameraObject->AddComponentInternal(transform);
        Camera* camera = Object::Produce<Camera>();
        camera->Reset();
        m_CameraObject->AddComponentInternal(camera);
        gProbe.camera = camera;
        m_CameraTransform = transform;
        return camera;
    }

    std::vector<double> Ask(const char* method, const std::vector<double>& arguments = {})
    {
        return CallProbe("ScreenGraphicsProbe", method, arguments);
    }

    // These pointers are for the tests' convenience; TearDown destroys the managers through their
    // context slots.
    QualitySettings* m_Quality = nullptr;
    RenderSettings* m_RenderSettings = nullptr;
    LightmapSettings* m_Lightmaps = nullptr;
    RenderManager* m_RenderManager = nullptr;
    Zorva::Scene* m_Scene = nullptr;
    // Null until MakeCamera runs, which is how TearDown knows whether there is a camera to
    // destroy.
    GameObject* m_CameraObject = nullptr;
    Transform* m_CameraTransform = nullptr;
    std::vector<Object*> m_Made;
    // A member, so it is constructed before SetUp runs and lasts until after TearDown, around the
    // whole use of the preferences.
    ScopedDeviceHome m_Home;
};
} // namespace

// ---------------------------------------------------------------- Screen

TEST_F(ScreenGraphicsScriptTest, TheScreenSizeAndModesInBothOrientations)
{
    struct Case
    {
        int width;
        int height;
    };
    const Case cases[] = { { 480, 320 }, { 320, 480 } };
    for (const Case& c : cases)
    {
        SetScreenSize(c.width, c.height);
        // The size is expected twice in the answer: for the second case it starts 320, 480, 320,
        // 480.
        const std::vector<double> expected = { double(c.width), double(c.height), double(c.width), double(c.height),
                                               60, 0, 0, 0, 1 };
        EXPECT_EQ(expected, Ask("ScreenModes")) << c.width << "x" << c.height;
    }
}

TEST_F(ScreenGraphicsScriptTest, AnOrientationRequestWaitsForTheNextUpdate)
{
    // A known starting point that differs from the orientation requested next; the script reads it
    // as 3.
    GetScreenManager().SetScreenOrientation(kLandscapeLeft);
    // Both orientations in the answer are still 3: asking for 1 only records the request.
    EXPECT_EQ((std::vector<double>{ 3, 3 }), Ask("RequestOrientation", { 1 }));
    EXPECT_EQ(kPortrait, GetScreenManager().GetRequestedOrientation());
    // What the next orientation update does with the request.
    GetScreenManager().SetScreenOrientation(GetScreenManager().GetRequestedOrientation());
    // The script sees the new value only after the update.
    EXPECT_EQ(std::vector<double>{ 1 }, Ask("Orientation"));
}

TEST_F(ScreenGraphicsScriptTest, AutorotationFlagsAreTheirBitsOfTheMask)
{
    struct Case
    {
        std::vector<double> flags;
        int mask;
    };
    const Case cases[] = { { { 1, 0, 0, 0 }, 1 }, { { 0, 1, 0, 0 }, 2 }, { { 0, 0, 1, 0 }, 4 },
                           { { 0, 0, 0, 1 }, 8 }, { { 1, 0, 1, 1 }, 13 }, { { 0, 0, 0, 0 }, 0 } };
    // Each flag is one bit: 1, 2, 4 and 8, so the first, third and fourth together give 1 + 4 + 8
    // = 13. The final case, with no flags after 13, shows that bits are cleared as well as set.
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.flags, Ask("Autorotation", c.flags)) << c.mask;
        EXPECT_EQ(c.mask, GetScreenManager().GetAllowedAutorotationMask());
    }
}

TEST_F(ScreenGraphicsScriptTest, SleepTimeoutSwitchesTheIdleTimer)
{
    struct Case
    {
        double set;
        double read;
        bool idleTimerDisabled;
    };
    const Case cases[] = { { 0, 0, true }, { 30, 15, false }, { -1, 15, false }, { 0, 0, true } };
    // Only zero or not zero survives: 0 reads back as 0 and disables the idle timer, while 30 and
    // -1 both read back as 15 and leave it running. Ending on 0 again covers the switch in both
    // directions.
    for (const Case& c : cases)
    {
        EXPECT_EQ(std::vector<double>{ c.read }, Ask("SleepTimeout", { c.set })) << c.set;
        EXPECT_EQ(c.idleTimerDisabled, SharedApplication::Get().IsIdleTimerDisabled()) << c.set;
    }
}

TEST_F(ScreenGraphicsScriptTest, CursorFlagsKeepTheirAnswers)
{
    EXPECT_EQ((std::vector<double>{ 1, 0 }), Ask("Cursor"));
}

// ---------------------------------------------------------------- QualitySettings

TEST_F(ScreenGraphicsScriptTest, LevelsAreClampedSavedAndKeptForTheNextRun)
{
    struct Case
    {
        double set;
        double level;
    };
    // The levels run from 0 to 5, so 9 becomes 5 and the negative values become 0.
    const Case cases[] = { { 9, 5 }, { -1, 0 }, { -2, 0 }, { 2, 2 }, { 5, 5 } };
    for (const Case& c : cases)
    {
        EXPECT_EQ(std::vector<double>{ c.level }, Ask("SetLevel", { c.set })) << c.set;
        // The default of -1 is not a level, so a key that was not saved fails the comparison.
        EXPECT_EQ(int(c.level), PlayerPrefs::GetInt(kGraphicsQualityKey, -1)) << c.set;
    }
    // Setting the current level again saves nothing.
    PlayerPrefs::SetInt(kGraphicsQualityKey, 1);
    EXPECT_EQ(std::vector<double>{ 5 }, Ask("SetLevel", { 5 }));
    EXPECT_EQ(1, PlayerPrefs::GetInt(kGraphicsQualityKey, -1));
}

TEST_F(ScreenGraphicsScriptTest, StepsStopAtTheEndLevels)
{
    Ask("SetLevel", { 0 });
    // Six steps up and one down from level 0. The sixth step finds level 5 already reached and
    // stays there, and the step down then gives 4.
    EXPECT_EQ((std::vector<double>{ 1, 2, 3, 4, 5, 5, 4 }), Ask("StepLevels", { 6, 1 }));
    Ask("SetLevel", { 0 });
    // No step up and one down from level 0, which stays at 0.
    EXPECT_EQ(std::vector<double>{ 0 }, Ask("StepLevels", { 0, 1 }));
    EXPECT_EQ(0, PlayerPrefs::GetInt(kGraphicsQualityKey, -1));
}

TEST_F(ScreenGraphicsScriptTest, FieldsOfTheCurrentLevelAndTheDeviceKeepTheirRanges)
{
    struct Case
    {
        int field;
        double set;
        double read;
    };
    // The numbers the script uses to choose a field, so the order here must match the script's.
    // The next test goes on with 7 and 8.
    enum { kCascades, kDistance, kQueued, kPixelLights, kSoftVegetation, kAnisotropic, kTextureLimit };
    const Case cases[] = {
        { kCascades, 3, 2 },       { kCascades, 0, 1 },      { kCascades, 8, 4 },     { kCascades, 2, 2 },
        { kDistance, -5, 0 },      { kDistance, 40.5, 40.5 }, { kQueued, 12, 10 },   { kQueued, -7, -1 },
        { kQueued, 3, 3 },         { kPixelLights, 7, 7 },   { kSoftVegetation, 1, 1 }, { kSoftVegetation, 0, 0 },
        { kAnisotropic, 2, 2 },    { kAnisotropic, 0, 0 },   { kTextureLimit, 1, 1 }, { kTextureLimit, 0, 0 },
    };
    // Cascades come down to 1, 2 or 4, so 3 gives 2 and 8 gives 4. A negative distance becomes 0,
    // and queued frames are kept within -1 to 10. The remaining fields read back as set.
    for (const Case& c : cases)
        EXPECT_EQ(std::vector<double>{ c.read }, Ask("QualityField", { double(c.field), c.set }))
            << "field " << c.field << " set to " << c.set;
    // The last queued frames value set above was 3, and it has to reach the device too.
    EXPECT_EQ(3, m_Device.maxBufferedFrames);
}

TEST_F(ScreenGraphicsScriptTest, AntiAliasingAndVSyncSetTheDisplayUpAgainOnChange)
{
    std::vector<std::string> windows;
    ScreenManagerIPhoneHooks hooks;
    // The hook's lambda captures nothing, so it finds this test's list through a static pointer.
    static std::vector<std::string>* gWindows = nullptr;
    gWindows = &windows;
    hooks.setWindowRect = [](const Rectf& r) {
        gWindows->push_back(std::to_string(int(r.width)) + "x" + std::to_string(int(r.height)));
    };
    SetScreenManagerIPhoneHooks(hooks);
    struct Case
    {
        int field;
        double value;
        bool setUpAgain;
    };
    const int kAntiAliasing = 7, kVSync = 8;
    // Chosen to differ from the current value whatever the default level holds, so the first case
    // is a real change and the second, with the same value, is none.
    const double antiAliasing = m_Quality->GetCurrent().antiAliasing == 2 ? 4 : 2;
    const Case cases[] = { { kAntiAliasing, antiAliasing, true }, { kAntiAliasing, antiAliasing, false },
                           { kVSync, double(m_Quality->GetCurrent().vSyncCount == 1 ? 2 : 1), true },
                           { kVSync, double(m_Quality->GetCurrent().vSyncCount == 1 ? 2 : 1), false } };
    for (const Case& c : cases)
    {
        // Emptied for each case, so the count below belongs to that case alone.
        windows.clear();
        EXPECT_EQ(std::vector<double>{ c.value }, Ask("QualityField", { double(c.field), c.value }));
        // The window rectangle is counted after the pending requests are applied, since that is
        // the point by which a change must have taken effect.
        GetScreenManager().ApplyPendingRequests();
        EXPECT_EQ(c.setUpAgain ? 1u : 0u, windows.size()) << "field " << c.field << " to " << c.value;
    }
    // The hook writes to a list local to this test, so it has to be removed before the list goes
    // out of scope.
    SetScreenManagerIPhoneHooks(ScreenManagerIPhoneHooks{ nullptr });
}

// ---------------------------------------------------------------- RenderSettings

TEST_F(ScreenGraphicsScriptTest, FogReachesTheDeviceParametersAtOnce)
{
    struct Case
    {
        int mode;
        bool fog;
        int sceneMode;
    };
    const Case cases[] = { { 1, true, 1 }, { 3, true, 3 }, { 2, false, 0 } };
    // With fog on, the scene's fog mode is the script's mode; with fog off it is 0, although the
    // script still reads back mode 2.
    for (const Case& c : cases)
    {
        const std::vector<double> read = Ask("Fog", { double(c.mode), 0.25, 5, 50, double(c.fog) });
        // The colours are float literals because the engine stores floats: 0.2f widened to a
        // double is not equal to 0.2. The other values are exact in both types.
        const std::vector<double> expected = { double(c.fog), double(c.mode), 0.2f, 0.3f, 0.4f, 1, 0.25, 5, 50 };
        EXPECT_EQ(expected, read) << c.mode;
        EXPECT_EQ(c.sceneMode, Vorlex::GetSceneFogMode()) << c.mode;
        const Vector4f* vectors = m_Device.builtinParamValues.vectors;
        // Each fog value is read from the component that holds it in its vector: the start in x,
        // the end in w, the density in y.
        EXPECT_EQ(5.0f, vectors[BuiltinVectorIndex("zorva_FogStart")].x);
        EXPECT_EQ(50.0f, vectors[BuiltinVectorIndex("zorva_FogEnd")].w);
        EXPECT_EQ(0.25f, vectors[BuiltinVectorIndex("zorva_FogDensity")].y);
        EXPECT_EQ(0.3f, vectors[BuiltinVectorIndex("zorva_FogColor")].y);
    }
}

TEST_F(ScreenGraphicsScriptTest, AmbientStrengthsAndSkyboxAreStoredUnchanged)
{
    // The strength of -2 comes back as it is, so nothing is clamped. The 0.7 is a float literal
    // since it passes through a float.
    const std::vector<double> expected = { 0.5, 0.25, 1, 0.75, 0.7f, -2, 1, 1 };
    EXPECT_EQ(expected, Ask("AmbientHaloFlareSkybox"));
}

// ---------------------------------------------------------------- LightmapSettings

TEST_F(ScreenGraphicsScriptTest, LightmapReadsAreFreshObjectsOverTheSameTextures)
{
    std::vector<LightmapData> list(2);
    list[0].m_Lightmap = gProbe.textures[0];
    list[0].m_IndirectLightmap = gProbe.textures[1];
    // The second element has no indirect lightmap; the 0 after the second b in the expected list
    // stands for it.
    list[1].m_Lightmap = gProbe.textures[1];
    m_Lightmaps->SetLightmaps(list);
    const double a = gProbe.textures[0]->GetInstanceID(), b = gProbe.textures[1]->GetInstanceID();
    const std::vector<double> expected = { 2, 1, 1, a, b, 1, 1, b, 0, 1, 0 };
    EXPECT_EQ(expected, Ask("ReadLightmaps"));
    // Reading from the script must leave the engine's own list as it was.
    EXPECT_EQ(gProbe.textures[0], m_Lightmaps->GetLightmaps()[0].m_Lightmap);
}

TEST_F(ScreenGraphicsScriptTest, LightmapsAreReplacedAndANullElementIsRefused)
{
    EXPECT_EQ((std::vector<double>{ kNullReference, kNullReference, 1 }), Ask("ReplaceLightmaps"));
    const std::vector<LightmapData>& list = m_Lightmaps->GetLightmaps();
    // Fatal, because the checks below index both elements.
    ASSERT_EQ(2u, list.size()) << "the refused assignments keep the list";
    EXPECT_EQ(gProbe.textures[1]->GetInstanceID(), list[0].m_Lightmap.GetInstanceID());
    // An instance ID of 0 means that no texture is set.
    EXPECT_EQ(0, list[0].m_IndirectLightmap.GetInstanceID());
    EXPECT_EQ(0, list[1].m_Lightmap.GetInstanceID());
    EXPECT_EQ(gProbe.textures[0]->GetInstanceID(), list[1].m_IndirectLightmap.GetInstanceID());
    EXPECT_EQ(1, m_Lightmaps->GetLightmapsMode());
    EXPECT_EQ((std::vector<double>{ 1, 1, 1 }), Ask("LightmapAliases"));
}

// ---------------------------------------------------------------- GeometryUtility

TEST_F(ScreenGraphicsScriptTest, FrustumPlanesOfTheIdentityAndOfACamerasMatrices)
{
    // Six planes of four numbers, the normal and then the distance. A point is inside when normal
    // * point + distance is not negative, so the first plane, 1, 0, 0, 1, means x >= -1; together
    // they bound the cube from -1 to 1.
    const std::vector<double> identity = { 1, 0, 0, 1, -1, 0, 0, 1, 0, 1, 0, 1, 0, -1, 0, 1, 0, 0, 1, 1, 0, 0, -1, 1 };
    EXPECT_EQ(identity, Ask("FrustumPlanes", MatrixNumbers(IdentityMatrix4x4)));

    Camera* camera = MakeCamera();
    // Moved off the origin so that the view matrix is not the identity and leaving it out would
    // show.
    m_CameraTransform->SetPosition(Vector3f(1, 2, -10));
    Matrix4x4f viewProjection;
    // Projection times view, in that order: a point is first taken into camera space and then
    // projected.
    MultiplyMatrices4x4(&camera->GetProjectionMatrix(), &camera->GetWorldToCameraMatrix(), &viewProjection);
    Plane planes[6];
    ExtractFrustumPlanesFromMatrix(viewProjection, planes);
    const std::vector<double> scripted = Ask("FrustumPlanes", MatrixNumbers(viewProjection));
    // Six planes with four numbers each; fatal, as the loop indexes them all.
    ASSERT_EQ(24u, scripted.size());
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(planes[i].normal.x, float(scripted[4 * i])) << "plane " << i;
        EXPECT_FLOAT_EQ(planes[i].normal.y, float(scripted[4 * i + 1])) << "plane " << i;
        EXPECT_FLOAT_EQ(planes[i].normal.z, float(scripted[4 * i + 2])) << "plane " << i;
        EXPECT_FLOAT_EQ(planes[i].distance, float(scripted[4 * i + 3])) << "plane " << i;
    }
    // The camera form multiplies the same two matrices.
    const std::vector<double> ofCamera = Ask("CameraFrustumPlanes");
    // The 24 plane numbers and one more for the call with a null camera.
    ASSERT_EQ(25u, ofCamera.size());
    for (int i = 0; i < 24; ++i)
        EXPECT_FLOAT_EQ(float(scripted[i]), float(ofCamera[i])) << i;
    EXPECT_EQ(1, ofCamera[24]) << "a null camera throws";
}

TEST_F(ScreenGraphicsScriptTest, TheBoxTestCountsTheBoundaryAsInsideAndNoPlanesAsAPass)
{
    struct Case
    {
        double x;
        double inside;
    };
    // Extents 1: the right plane's sum is -x + 1 + 1.
    const Case cases[] = { { 0, 1 }, { 3, 0 }, { 2, 1 }, { 2.001, 0 }, { -2, 1 }, { -3, 0 } };
    // The box is given as centre and size, so a size of 2 means extents of 1. At x = 2 the right
    // plane's sum is exactly 0, which still counts as inside; at 2.001 it is negative. The left
    // plane does the same at -2.
    for (const Case& c : cases)
        EXPECT_EQ((std::vector<double>{ c.inside, 1, 1 }), Ask("BoxAgainstIdentityPlanes", { c.x, 0, 0, 2, 2, 2 }))
            << c.x;
}

TEST_F(ScreenGraphicsScriptTest, PlaneExtractionIsPrivateAndRefusesArraysItCannotFill)
{
    const std::vector<double> o = Ask("ExtractIntoBadArrays");
    ASSERT_EQ(10u, o.size());
    EXPECT_EQ(0, o[0]) << "no public member of that name";
    EXPECT_EQ(1, o[1]) << "private";
    EXPECT_EQ(kNullReference, o[2]) << "null array";
    EXPECT_EQ(kZorva, o[3]) << "five elements";
    EXPECT_EQ(1, o[4]) << "with a message";
    EXPECT_EQ(kNullReference, o[5]) << "the internal call itself";
    // The length is checked before anything is written, so a refused array keeps its contents.
    EXPECT_EQ(1, o[6]) << "nothing written into the short array";
    // Longer than needed is accepted: six planes are written and the rest is not touched.
    EXPECT_EQ(kNone, o[7]) << "seven elements";
    EXPECT_EQ(1, o[8]);
    EXPECT_EQ(0, o[9]) << "the seventh is left alone";
}

// ---------------------------------------------------------------- Graphics

TEST_F(ScreenGraphicsScriptTest, QueuedMeshesKeepTheirDefaultsUntilTheFramesEnd)
{
    struct Case
    {
        int form;
        bool toCamera;
        int layer;
        int submesh;
        bool cast;
        bool receive;
        bool block;
        float x;
    };
    const Case cases[] = { { 0, false, 5, 0, true, true, false, 1 }, { 1, true, 6, 1, true, true, false, 1 },
                           { 2, false, 7, 0, true, true, false, 4 }, { 3, true, 8, 1, false, true, false, 4 },
                           { 4, false, 9, 0, true, false, true, 1 } };
    Camera* camera = MakeCamera();
    // Each form is one way for the script to queue the mesh. Forms 1 and 3 name a camera and must
    // land in that camera's list, the others in the scene's.
    for (const Case& c : cases)
    {
        Ask("QueueMesh", { double(c.form) });
        const std::vector<BaseRenderer*>& list =
            c.toCamera ? camera->GetIntermediateRenderers() : m_Scene->GetIntermediateRenderers();
        // Exactly one, because both lists are emptied at the end of each round.
        ASSERT_EQ(1u, list.size()) << c.form;
        IntermediateRenderer* renderer = static_cast<IntermediateRenderer*>(list[0]);
        EXPECT_EQ(gProbe.mesh, renderer->GetMesh()) << c.form;
        EXPECT_EQ(c.layer, renderer->GetLayer()) << c.form;
        EXPECT_EQ(c.submesh, renderer->GetSubMeshIndex()) << c.form;
        EXPECT_EQ(c.cast, renderer->GetCastShadows()) << c.form;
        EXPECT_EQ(c.receive, renderer->GetReceiveShadows()) << c.form;
        EXPECT_EQ(c.block, renderer->HasPropertyBlock()) << c.form;
        EXPECT_EQ(gProbe.materials.back()->GetInstanceID(), renderer->GetMaterial(0).GetInstanceID()) << c.form;
        EXPECT_EQ(c.x, renderer->GetWorldMatrix().Get(0, 3)) << c.form;
        // The height of the translation: forms 2 and 3 place the mesh at x = 4, y = 0 and the
        // others at x = 1, y = 2.
        EXPECT_EQ(c.form == 2 || c.form == 3 ? 0.0f : 2.0f, renderer->GetWorldMatrix().Get(1, 3)) << c.form;
        // Both lists are cleared whatever the case used, so a draw queued in the wrong list cannot
        // carry over into the next case.
        ClearIntermediateRenderers(camera->GetIntermediateRenderers());
        SceneClearIntermediateRenderers();
    }
}

TEST_F(ScreenGraphicsScriptTest, APropertyBlockIsCopiedWhenTheDrawIsQueued)
{
    Ask("QueueMesh", { 4 });
    ASSERT_EQ(1u, m_Scene->GetIntermediateRenderers().size());
    IntermediateRenderer* renderer = static_cast<IntermediateRenderer*>(m_Scene->GetIntermediateRenderers()[0]);
    // The queued copy holds the one float the block had at the call.
    const std::vector<uint8_t>& bytes = renderer->GetPropertyBlockBytes();
    // One entry takes 12 bytes, with the property's id in the first four and the value in the last
    // four. The size is fatal because the copies below read at these offsets.
    ASSERT_EQ(12u, bytes.size());
    int32_t id = 0;
    float value = 0;
    // Copied out rather than read through a cast pointer, since a byte buffer need not be aligned
    // for an int or a float.
    std::memcpy(&id, bytes.data(), sizeof(id));
    std::memcpy(&value, bytes.data() + 8, sizeof(value));
    EXPECT_EQ(3, id);
    EXPECT_EQ(2.5f, value);
}

TEST_F(ScreenGraphicsScriptTest, MeshesDrawnNowNeedAPassAndDrawTheirSubmeshes)
{
    struct Case
    {
        double pass;
        double submesh;
        int draws;
        bool logged;
    };
    const Case cases[] = { { -1, -2, 0, true }, { 0, -2, 2, false }, { 1, 1, 1, false }, { 0, 0, 1, false } };
    // A pass of -1 means that no pass is set, so nothing is drawn and the message is logged. A
    // submesh of -2 draws the whole mesh, which has two submeshes and so gives two draws; 0 or 1
    // draws just that one.
    for (const Case& c : cases)
    {
        // Forgets the pass set by the case before, so a case without one really has none.
        ClearScriptPass();
        m_Device.ClearCalls();
        LogCapture log;
        const std::vector<double> o = Ask("DrawMeshNow", { c.pass, c.submesh });
        EXPECT_EQ(c.draws, m_Device.CountCalls("VBO.DrawVBO")) << c.pass << " " << c.submesh;
        EXPECT_EQ(c.logged ? 1u : 0u, log.CountContaining("DrawMesh requires material.SetPass before!"));
        // The null reference for a null mesh is expected only in the cases that set a pass.
        EXPECT_EQ(std::vector<double>{ c.pass >= 0 ? kNullReference : kNone }, o) << "a null mesh";
    }
}

TEST_F(ScreenGraphicsScriptTest, BlitsDrawEachPassAndLogWhatTheyCannotDraw)
{
    struct Case
    {
        double passes;
        double pass;
        size_t quads;
        const char* logged;
    };
    const Case cases[] = { { 3, -2, 3, nullptr }, { 3, 1, 1, nullptr }, { 3, 3, 0, "Invalid pass number for Graphics.Blit" },
                           { 0, -1, 0, "Graphics.Blit: material is null" } };
    // Pass -2 draws all three passes, one quad each. Passes are counted from 0, so with three of
    // them number 3 is already out of range. Zero passes stand for a null material.
    for (const Case& c : cases)
    {
        // The recorded draws pile up over the cases, so each case counts the difference.
        const size_t before = m_Device.ImmediateDraws().size();
        LogCapture log;
        Ask("Blit", { c.passes, c.pass });
        EXPECT_EQ(c.quads, m_Device.ImmediateDraws().size() - before) << c.passes << " " << c.pass;
        if (c.logged != nullptr)
        {
            EXPECT_EQ(1u, log.CountContaining(c.logged)) << c.logged;
        }
    }
    LogCapture log;
    Ask("BlitMultiTap", { 0 });
    EXPECT_EQ(1u, log.CountContaining("Graphics.BlitMultiTap: material is null"));
    const size_t before = m_Device.ImmediateDraws().size();
    Ask("BlitMultiTap", { 2 });
    // One quad for each of the material's two passes.
    EXPECT_EQ(2u, m_Device.ImmediateDraws().size() - before);
}

TEST_F(ScreenGraphicsScriptTest, TexturesDrawWithTheGreyOfTheShortForms)
{
    struct Case
    {
        double form;
        ColorRGBA32 color;
        bool drawn;
    };
    // The short form gives no colour and draws with 128 in all four channels, alpha included. The
    // last form has a null texture, so its colour is not looked at.
    const Case cases[] = { { 0, ColorRGBA32(128, 128, 128, 128), true }, { 1, ColorRGBA32(255, 0, 0, 255), true },
                           { 2, ColorRGBA32(0, 0, 0, 0), false } };
    for (const Case& c : cases)
    {
        LogCapture log;
        const size_t before = m_Device.GetRecordingDynamicVBO().DrawnChunks().size();
        Ask("DrawTexture", { c.form });
        const std::vector<RecordedChunk>& chunks = m_Device.GetRecordingDynamicVBO().DrawnChunks();
        if (!c.drawn)
        {
            EXPECT_EQ(before, chunks.size());
            EXPECT_EQ(1u, log.CountContaining("DrawGUITexture: texture is null"));
            // Nothing was recorded, so there is no chunk to inspect.
            continue;
        }
        ASSERT_EQ(before + 1, chunks.size()) << c.form;
        const RecordedChunk& chunk = chunks.back();
        // The vertices are read back below as GUITextureVertex, which is only valid if the
        // recorded stride is the size of that type.
        ASSERT_EQ(int(sizeof(GUITextureVertex)), chunk.stride) << c.form;
        ASSERT_EQ(4 * sizeof(GUITextureVertex), chunk.vertices.size()) << "no borders: one quad";
        for (int v = 0; v < 4; ++v)
        {
            GUITextureVertex vertex;
            std::memcpy(&vertex, chunk.vertices.data() + v * sizeof(vertex), sizeof(vertex));
            EXPECT_EQ(c.color.r, vertex.color.r) << c.form << " vertex " << v;
            EXPECT_EQ(c.color.g, vertex.color.g) << c.form << " vertex " << v;
            EXPECT_EQ(c.color.a, vertex.color.a) << c.form << " vertex " << v;
        }
    }
}

TEST_F(ScreenGraphicsScriptTest, VertexLightsTakeHalfTheAmbientLight)
{
    Ask("VertexLights");
    const std::vector<std::string>& calls = m_Device.Calls();
    bool found = false;
    // Looks for the call anywhere in the record, because other device calls surround it. The red,
    // green and blue of 0.25, 0.125 and 0.5 are half of an ambient light of 0.5, 0.25 and 1.
    for (const std::string& call : calls)
        found = found || call == "SetAmbient([0.25,0.125,0.5,0.75])";
    EXPECT_TRUE(found);
    EXPECT_GE(m_Device.CountCalls("DisableLights"), 1);
}

// ---------------------------------------------------------------- render textures

TEST_F(ScreenGraphicsScriptTest, TemporariesAreReusedBySizeAndFormat)
{
    // The script does the comparing itself and answers with one flag for each check, so the
    // position of a wrong number tells which one failed.
    EXPECT_EQ((std::vector<double>{ 1, 1, 1, 1, 1 }), Ask("Temporaries"));
}

// ---------------------------------------------------------------- GL

TEST_F(ScreenGraphicsScriptTest, BeginAcceptsFourModes)
{
    struct Case
    {
        double mode;
        double vertices;
        bool accepted;
        ImmediateMode device;
    };
    // Modes 1, 4, 5 and 7 are accepted, and 0 and 2 are refused with an exception. The device mode
    // given for the refused ones is a filler that is not compared.
    const Case cases[] = { { 2, 0, false, kImmediateTriangles }, { 0, 0, false, kImmediateTriangles },
                           { 7, 4, true, kImmediateQuads },       { 4, 3, true, kImmediateTriangles },
                           { 5, 4, true, kImmediateTriangleStrip }, { 1, 2, true, kImmediateLines } };
    for (const Case& c : cases)
    {
        const size_t before = m_Device.ImmediateDraws().size();
        const std::vector<double> o = Ask("Primitive", { c.mode, c.vertices });
        if (!c.accepted)
        {
            EXPECT_EQ((std::vector<double>{ kZorva, 1 }), o) << c.mode;
            EXPECT_EQ(before, m_Device.ImmediateDraws().size()) << c.mode;
            continue;
        }
        ASSERT_EQ(before + 1, m_Device.ImmediateDraws().size()) << c.mode;
        const RecordedImmediateDraw& draw = m_Device.ImmediateDraws().back();
        EXPECT_EQ(c.device, draw.mode) << c.mode;
        ASSERT_EQ(size_t(c.vertices), draw.vertices.size()) << c.mode;
        // Vertex number i is at (i, 2i), so the last of four is at (3, 6). Together with the count
        // this shows that none was lost or added.
        const ImmediateVertexData& last = draw.vertices.back();
        EXPECT_EQ(float(c.vertices - 1), last.vertex.x);
        EXPECT_EQ(float(2 * (c.vertices - 1)), last.vertex.y);
    }
}

TEST_F(ScreenGraphicsScriptTest, MatrixStacksHoldFifteenPushesAndLogBothEnds)
{
    struct Case
    {
        double pushes;
        double pops;
        size_t full;
        size_t empty;
    };
    // The sixteenth push is refused, and each refused push or pop logs three times. A refused push
    // stores nothing, so 15 pops after 16 pushes just empty the stacks. Each case leaves them
    // empty for the next.
    const Case cases[] = { { 15, 15, 0, 0 }, { 16, 15, 3, 0 }, { 0, 1, 0, 3 }, { 1, 2, 0, 3 } };
    for (const Case& c : cases)
    {
        LogCapture log;
        Ask("Push", { c.pushes });
        Ask("Pop", { c.pops });
        EXPECT_EQ(c.full, log.CountContaining("Matrix stack full depth reached")) << c.pushes << "/" << c.pops;
        EXPECT_EQ(c.empty, log.CountContaining("Matrix stack empty")) << c.pushes << "/" << c.pops;
    }
    // A pop restores what the push saved.
    Matrix4x4f moved(IdentityMatrix4x4);
    moved.Get(0, 3) = 7;
    m_Device.SetProjectionMatrix(moved.GetPtr());
    Ask("Push", { 1 });
    // Overwritten between push and pop, so the 7 found below can only have come back through the
    // pop.
    m_Device.SetProjectionMatrix(IdentityMatrix4x4.GetPtr());
    Ask("Pop", { 1 });
    // Element 12 is row 0 of column 3, where the 7 was put.
    EXPECT_EQ(7.0f, m_Device.GetProjectionMatrix()[12]);
}

TEST_F(ScreenGraphicsScriptTest, MultMatrixReplacesTheWorldMatrix)
{
    Matrix4x4f m(IdentityMatrix4x4);
    m.Get(0, 3) = 2;
    m.Get(1, 1) = 3;
    // The matrix is set twice and must still be m. Had the second call multiplied, the translation
    // would be 2 + 2 = 4 and the y scale 3 * 3 = 9.
    EXPECT_EQ(MatrixNumbers(m), Ask("MultMatrixTwice", MatrixNumbers(m)));
    EXPECT_EQ(MatrixNumbers(m), Numbers(m_Device.GetWorldMatrix(), 16));
    // Only the world matrix was replaced; the view matrix is still the identity.
    EXPECT_EQ(MatrixNumbers(IdentityMatrix4x4), Numbers(m_Device.GetViewMatrix(), 16));
    Ask("SetModelview", MatrixNumbers(m));
    EXPECT_EQ(MatrixNumbers(m), Numbers(m_Device.GetViewMatrix(), 16)) << "the modelview set is the view matrix";
}

TEST_F(ScreenGraphicsScriptTest, TheGPUProjectionOnlyChangesOffGLConventions)
{
    Matrix4x4f m;
    // Sixteen different values, so a mixed-up row or column shows.
    for (int i = 0; i < 16; ++i)
        m.GetPtr()[i] = float(i + 1);
    std::vector<double> arguments = MatrixNumbers(m);
    for (double intoTexture : { 0.0, 1.0 })
    {
        // The flag goes behind the 16 matrix elements as the last argument and is removed again at
        // the end of the round.
        arguments.push_back(intoTexture);
        // With OpenGL conventions the matrix comes back unchanged, whether or not it is meant for
        // a texture.
        m_Device.usesOpenGLConventions = true;
        EXPECT_EQ(MatrixNumbers(m), Ask("GPUProjection", arguments)) << intoTexture;
        m_Device.usesOpenGLConventions = false;
        Matrix4x4f expected = m;
        for (int column = 0; column < 4; ++column)
        {
            // Drawing into a texture off OpenGL turns the picture over by negating the y row.
            if (intoTexture != 0)
                expected.Get(1, column) = -m.Get(1, column);
            // Takes the depth range from -1..1 to 0..1 by averaging the z and w rows: in column 0
            // these are 3 and 4, giving 3.5. Both are read from m, not from the matrix being
            // changed.
            expected.Get(2, column) = 0.5f * m.Get(2, column) + 0.5f * m.Get(3, column);
        }
        EXPECT_EQ(MatrixNumbers(expected), Ask("GPUProjection", arguments)) << intoTexture;
        arguments.pop_back();
    }
    // Put back, so what runs after this, TearDown included, sees the usual conventions.
    m_Device.usesOpenGLConventions = true;
}

TEST_F(ScreenGraphicsScriptTest, PixelMatricesOfBothFormsAndTheOrtho)
{
    Ask("PixelMatrixForm", { 0 });
    const std::vector<double> projection = Numbers(m_Device.GetProjectionMatrix(), 16);
    Matrix4x4f expected;
    // 320 by 480, while the fixture's screen is 480 by 320: a projection built from the screen
    // size would fail here.
    expected.SetOrtho(0, 320, 0, 480, -1, 100);
    EXPECT_EQ(MatrixNumbers(expected), projection);
    EXPECT_EQ(MatrixNumbers(IdentityMatrix4x4), Numbers(m_Device.GetViewMatrix(), 16));

    // Without a current camera nothing changes.
    m_Device.SetProjectionMatrix(IdentityMatrix4x4.GetPtr());
    // The projection was just set to the identity, so any write by this form would show.
    Ask("PixelMatrixForm", { 1 });
    EXPECT_EQ(MatrixNumbers(IdentityMatrix4x4), Numbers(m_Device.GetProjectionMatrix(), 16));

    Ask("PixelMatrixForm", { 2 });
    // The orthographic form spans the unit square, with the same depth range as the pixel matrix.
    expected.SetOrtho(0, 1, 0, 1, -1, 100);
    EXPECT_EQ(MatrixNumbers(expected), Numbers(m_Device.GetProjectionMatrix(), 16));
}

TEST_F(ScreenGraphicsScriptTest, ClearsAskForTheirBuffers)
{
    struct Case
    {
        double depth;
        double color;
        const char* call;
    };
    const Case cases[] = { { 0, 1, "Clear(1,[0.5,0.25,0,1],1,0)" }, { 1, 0, "Clear(6,[0.5,0.25,0,1],1,0)" },
                           { 1, 1, "Clear(7,[0.5,0.25,0,1],1,0)" } };
    // The first number of the recorded call is a mask of buffers: colour alone asks for 1, depth
    // alone for 6, and both for 1 + 6 = 7.
    for (const Case& c : cases)
    {
        m_Device.ClearCalls();
        Ask("Clear", { c.depth, c.color });
        // The whole record is compared, so a clear that made any further device call would fail as
        // well.
        EXPECT_EQ(std::vector<std::string>{ c.call }, m_Device.Calls());
    }
}

TEST_F(ScreenGraphicsScriptTest, ViewportIsRoundedAndInvalidationKeepsTheMatrices)
{
    Ask("Viewport", { 10.4, 20.6, 100.5, 50.2 });
    int viewport[4];
    m_Device.GetViewport(viewport);
    // Rounded to the nearest whole pixel: 10.4 goes down to 10 and 20.6 up to 21, where cutting
    // off the fraction would give 20.
    EXPECT_EQ(10, viewport[0]);
    EXPECT_EQ(21, viewport[1]);

    Matrix4x4f moved(IdentityMatrix4x4);
    moved.Get(2, 3) = 5;
    m_Device.SetProjectionMatrix(moved.GetPtr());
    // Leaves out the calls made so far, so the counts below belong to the flip and the
    // invalidation alone.
    m_Device.ClearCalls();
    Ask("InvalidateAndFlip", { 1 });
    EXPECT_EQ(1, m_Device.CountCalls("SetUserFrontFaceFlip"));
    EXPECT_EQ(1, m_Device.CountCalls("InvalidateState"));
    // Element 14 is row 2 of column 3, the 5 set above; it has to survive the invalidation of the
    // device state.
    EXPECT_EQ(5.0f, m_Device.GetProjectionMatrix()[14]);
}

// Scripts' cameras and lights on the script host: each accessor with its
// side effects, the conversions and rays against the native camera and
// against the same values worked out in double here, the scene's camera
// lists, renders from scripts, and the lights' clamps, cookies and queries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Tests/Runtime/ExportGenerated/CameraLight/PhysicsStandIns.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Each test builds native cameras, lights or textures in the fixture, then calls one method of a
// script probe class through Ask, which passes numbers in and brings a flat list of numbers back.
// The list is compared with the native object's own getters or with figures written into the test,
// so a fault on either side of the script boundary shows. The fixture installs the managers and a
// recording graphics device before each test and takes them down afterwards, in an order that the
// objects depend on. Tests with several cameras or lights name them with digits, and the probe
// reports them by those numbers. The environment is registered by this constant's initializer,
// before any test runs.
const bool gEnvironment = AddCameraLightTestEnvironment();

// Codes the probe returns for the exception a call raised, 0 meaning that it raised none. They are
// doubles because everything the probe returns is a double. Tests expect kZorva for an array of
// the wrong length and kNullReference for a null array or a dead camera.
const double kNone = 0, kNullReference = 1, kZorva = 2;
// The tag number a camera's object must carry to count as the main camera; the camera list tests
// set it directly on the game object.
const unsigned kMainCameraTag = 5;

// The range must lie inside the vector, since the iterators are advanced unchecked. Tests that
// slice a long result therefore tend to assert its size first, with ASSERT_EQ so that a short list
// ends the test.
std::vector<double> Slice(const std::vector<double>& v, size_t from, size_t count)
{
    return std::vector<double>(v.begin() + from, v.begin() + from + count);
}

// Widening a float to double is exact, so lists built here can be compared with the probe's by
// plain equality, without a tolerance.
std::vector<double> Doubles(const Vector3f& v)
{
    return { v.x, v.y, v.z };
}

// Takes the sixteen floats in memory order, which puts the translation at indices 12 to 14.
std::vector<double> Doubles(const Matrix4x4f& m)
{
    return std::vector<double>(m.GetPtr(), m.GetPtr() + 16);
}

// Owns everything a test creates: objects and assets made through its helpers are recorded and
// destroyed in TearDown, so the tests do no cleanup of their own.
class CameraLightScriptTest : public ::testing::Test
{
protected:
    // The render manager has to be in the context before SetWindow, which writes to it. The
    // settings objects are reset before they are installed, so a test starts from their defaults.
    // The 480 by 320 window gives an aspect of 1.5, which the ray test relies on.
    void SetUp() override
    {
        m_Manager = Object::Produce<RenderManager>();
        SetManagerInContext(ManagerContext::kRenderManager, m_Manager);
        SetWindow(480.0f, 320.0f);
        m_Settings = Object::Produce<RenderSettings>();
        m_Settings->Reset();
        SetManagerInContext(ManagerContext::kRenderSettings, m_Settings);
        m_Quality = Object::Produce<QualitySettings>();
        m_Quality->Reset();
        SetManagerInContext(ManagerContext::kQualitySettings, m_Quality);
        InitializeBuiltinTextures();
        InitializeShaderLibrary();
        m_Scope.reset(new ScopedGfxDevice(m_Device));
        // A copy of the global capabilities, taken so that a test may overwrite them to imitate
        // another device; TearDown puts it back.
        m_Caps = gGraphicsCaps;
        // Drops trace entries left by earlier work, because the pre-render test compares the whole
        // trace with one string.
        TakeTrace();
    }
    // Scene objects go first, while the managers they registered with still exist, and assets
    // follow, so that a camera is gone before its target texture. Each manager is taken out of the
    // context before it is destroyed, which keeps the context from pointing at a dead object.
    void TearDown() override
    {
        for (GameObject*& go : m_Objects)
            DestroyTestGameObject(go);
        for (Object* o : m_Assets)
            DestroySingleObject(o);
        gGraphicsCaps = m_Caps;
        // The cameras were destroyed above, so the manager must not go on holding one as current.
        m_Manager->SetCurrentCamera(nullptr);
        SetManagerInContext(ManagerContext::kQualitySettings, nullptr);
        DestroySingleObject(m_Quality);
        SetManagerInContext(ManagerContext::kRenderSettings, nullptr);
        DestroySingleObject(m_Settings);
        SetManagerInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(m_Manager);
        m_Scope.reset();
        TakeTrace();
    }
    // Changes the screen that pixel rectangles and automatic aspects are worked out from. Cameras
    // that already exist may need UpdateAutomaticAspect afterwards, as the aspect test does.
    void SetWindow(float width, float height)
    {
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, width, height));
    }
    GameObject* NewObject(const std::string& name)
    {
        GameObject* go = NewActiveGameObject(name.c_str());
        m_Objects.push_back(go);
        return go;
    }
    // Depth and the enabled flag are written before the component is attached to its active
    // object, so the camera already has its final values when it joins the scene.
    Camera* NewCamera(const std::string& name, float depth = 0.0f, bool enabled = true)
    {
        GameObject* go = NewObject(name);
        Camera* camera = Object::Produce<Camera>();
        camera->Reset();
        camera->SetDepth(depth);
        camera->SetEnabled(enabled);
        go->AddComponentInternal(camera);
        return camera;
    }
    // The default mask has all 32 bits set, so the light matches every layer. Type and mask are
    // set once the light is attached, unlike a camera's depth.
    Light* NewLight(const std::string& name, int type, uint32_t cullingMask = 0xFFFFFFFFu)
    {
        GameObject* go = NewObject(name);
        Light* light = Object::Produce<Light>();
        light->Reset();
        go->AddComponentInternal(light);
        light->SetType(type);
        light->SetCullingMask(cullingMask);
        return light;
    }
    // Names the asset and hands it to TearDown for destruction. It returns the same pointer, so a
    // creation call can be wrapped in place.
    template<class T> T* Keep(T* asset, const char* name)
    {
        asset->SetName(name);
        m_Assets.push_back(asset);
        return asset;
    }
    // The route from a test into the probe. Ints and floats both fit in a double without loss, so
    // masks, flags and coordinates can share one list; what each position means is fixed per
    // method and has to match the indices used in the test.
    std::vector<double> Ask(const char* method, const std::vector<double>& arguments = {})
    {
        return CallProbe("CameraLightProbe", method, arguments);
    }

    RenderManager* m_Manager = nullptr;
    RenderSettings* m_Settings = nullptr;
    QualitySettings* m_Quality = nullptr;
    RecordingGfxDevice m_Device;
    // A pointer, so that SetUp can start the scope after the built-in textures and shader library
    // are initialized, and TearDown can end it at a chosen point. The device is declared earlier
    // and therefore outlives it.
    std::unique_ptr<ScopedGfxDevice> m_Scope;
    GraphicsCapabilities m_Caps;
    std::vector<GameObject*> m_Objects;
    std::vector<Object*> m_Assets;
};

// ---------------------------------------------------------------- camera settings

TEST_F(CameraLightScriptTest, EachSettingAndItsOldNameReadWhatWasWritten)
{
    Camera* camera = NewCamera("Probe");
    struct Case
    {
        int which;
        double value;
        double expected;
        const char* what;
    };
    // The cases run in order on one camera, and neighbouring numbers are two names for one value:
    // 0 and 1 both write the field of view, 2 and 3 the near plane, 4 and 5 the far plane. Each
    // call returns the value read through both names, hence the expected number twice. The culling
    // mask case is the lowest 32-bit integer, just the top bit, which checks that the sign
    // survives the crossing.
    const Case cases[] = {
        { 0, 40, 40, "fieldOfView" },        { 1, 75, 75, "viewAngle" },
        { 2, 0.5, 0.5, "nearClipPlane" },    { 3, 2, 2, "nearPlane" },
        { 4, 500, 500, "farClipPlane" },     { 5, 90, 90, "farPlane" },
        { 6, 1, 1, "orthographic" },         { 7, 0, 0, "orthographicView" },
        { 8, 7.5, 7.5, "orthographicSize" }, { 9, 2, 2, "renderingPath" },
        { 9, -1, -1, "renderingPath" },      { 10, 9, 9, "clearFlags out of range" },
        { 11, 3, 3, "depthTextureMode" },    { 12, -2147483647.0 - 1, -2147483647.0 - 1, "cullingMask" },
        { 13, -4, -4, "depth" },             { 14, 2.5, 2.5, "aspect" },
    };
    for (const Case& c : cases)
        EXPECT_EQ((std::vector<double>{ c.expected, c.expected }), Ask("SetAndRead", { double(c.which), c.value }))
            << c.what;
    // What the script wrote is what the engine camera holds.
    EXPECT_FLOAT_EQ(90.0f, camera->GetFar());
    // The last write wins. Near was set to 0.5 and then to 2 under its other name, and the field
    // of view to 40 and then 75, so reordering the table changes what these lines must expect.
    EXPECT_FLOAT_EQ(2.0f, camera->GetNear());
    EXPECT_FLOAT_EQ(75.0f, camera->GetFov());
    EXPECT_EQ(9, camera->GetClearFlags());
    // Case 14 wrote an aspect of 2.5, which ends the automatic one.
    EXPECT_FALSE(camera->IsImplicitAspect());
}

// The colour holds 2 and -1 on purpose: components outside 0 to 1 must come back unclamped. All
// the numbers are exact in float, so equality is fair.
TEST_F(CameraLightScriptTest, ColoursAndRectanglesCrossUnchanged)
{
    Camera* camera = NewCamera("Probe");
    EXPECT_EQ((std::vector<double>{ 2, 0.5, -1, 0.25, 0.25, 0, 0.5, 1 }),
              Ask("ColorAndRect", { 2, 0.5, -1, 0.25, 0.25, 0, 0.5, 1 }));
    EXPECT_FLOAT_EQ(2.0f, camera->GetBackgroundColor().r);
    EXPECT_FLOAT_EQ(0.5f, camera->GetNormalizedViewportRect().width);
}

TEST_F(CameraLightScriptTest, ThePixelRectangleIsTheNormalizedOneOnTheScreenClippedToIt)
{
    Camera* camera = NewCamera("Probe");
    SetWindow(320.0f, 480.0f);
    struct Case
    {
        Rectf normalized;
        std::vector<double> pixels;
    };
    // Worked on a 320 by 480 screen. The second case starts at 160, 240 and would reach 480, 720;
    // clipping at 320, 480 leaves 160 by 240. The third runs from -160 to 160 and loses its left
    // half. The last starts at 480, beyond the right edge, so its width becomes 0 while its x
    // stays 480.
    const Case cases[] = {
        { Rectf(0.0f, 0.0f, 0.5f, 1.0f), { 0, 0, 160, 480 } },
        { Rectf(0.5f, 0.5f, 1.0f, 1.0f), { 160, 240, 160, 240 } },
        { Rectf(-0.5f, 0.0f, 1.0f, 0.5f), { 0, 0, 160, 240 } },
        { Rectf(1.5f, 0.0f, 1.0f, 1.0f), { 480, 0, 0, 480 } },
    };
    for (const Case& c : cases)
    {
        camera->SetNormalizedViewportRect(c.normalized);
        // Without arguments the probe only reads. The ten numbers are the pixel rectangle, then
        // the pixel width and height, then the normalized rectangle.
        const std::vector<double> o = Ask("PixelRect");
        ASSERT_EQ(10u, o.size());
        EXPECT_EQ(c.pixels, Slice(o, 0, 4)) << c.normalized.x << " " << c.normalized.width;
        EXPECT_EQ((std::vector<double>{ c.pixels[2], c.pixels[3] }), Slice(o, 4, 2));
    }
    // Setting pixels stores the normalized rectangle of the screen.
    const std::vector<double> o = Ask("PixelRect", { 80, 120, 160, 240 });
    EXPECT_EQ((std::vector<double>{ 80, 120, 160, 240 }), Slice(o, 0, 4));
    // 80 of 320 and 120 of 480 are both 0.25, and the size of 160 by 240 is half the screen each
    // way.
    EXPECT_EQ((std::vector<double>{ 0.25, 0.25, 0.5, 0.5 }), Slice(o, 6, 4));
}

// The window becomes 300 by 100, an aspect of 3, so a camera that still followed the screen would
// read 3 after the update. Reading 2 shows the set value held, and the reset must give 3 at once,
// with no further update.
TEST_F(CameraLightScriptTest, ASetAspectStaysWhenTheScreenChangesUntilItIsReset)
{
    Camera* camera = NewCamera("Probe");
    EXPECT_EQ(std::vector<double>{ 2 }, Ask("SetAspect", { 2 }));
    SetWindow(300.0f, 100.0f);
    camera->UpdateAutomaticAspect();
    EXPECT_EQ(std::vector<double>{ 2 }, Ask("ReadAspect"));
    EXPECT_EQ(std::vector<double>{ 3 }, Ask("ResetAspect"));
    EXPECT_TRUE(camera->IsImplicitAspect());
}

TEST_F(CameraLightScriptTest, SetMatricesAreUsedUntilTheirReset)
{
    Camera* camera = NewCamera("Probe");
    camera->QueryComponent<Transform>()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    // Three matrices of sixteen numbers each: projection, world-to-camera, camera-to-world.
    const std::vector<double> implicit = Ask("Matrices");
    ASSERT_EQ(48u, implicit.size());
    EXPECT_EQ(Doubles(camera->GetProjectionMatrix()), Slice(implicit, 0, 16));
    EXPECT_EQ(Doubles(camera->GetWorldToCameraMatrix()), Slice(implicit, 16, 16));
    EXPECT_EQ(Doubles(camera->GetCameraToWorldMatrix()), Slice(implicit, 32, 16));
    // The camera-to-world matrix carries the camera's position.
    EXPECT_EQ((std::vector<double>{ 1, 2, 3 }), Slice(implicit, 44, 3));

    // The first sixteen numbers are the projection and the rest the view matrix. Only their coming
    // back unchanged matters, and 2 and 4 are exact in float.
    std::vector<double> given(32);
    for (int i = 0; i < 32; ++i)
        given[i] = (i % 5 == 0) ? 2.0 : 0.0;
    given[16 + 12] = 4.0;
    Ask("SetMatrices", given);
    const std::vector<double> set = Ask("Matrices");
    EXPECT_EQ(Slice(given, 0, 16), Slice(set, 0, 16));
    EXPECT_EQ(Slice(given, 16, 16), Slice(set, 16, 16));
    EXPECT_FALSE(camera->IsImplicitProjectionMatrix());
    EXPECT_FALSE(camera->IsImplicitWorldToCameraMatrix());
    // A moved camera keeps the set view matrix.
    camera->QueryComponent<Transform>()->SetPosition(Vector3f(5.0f, 5.0f, 5.0f));
    EXPECT_EQ(Slice(given, 16, 16), Slice(Ask("Matrices"), 16, 16));

    Ask("ResetMatrices");
    // Returns the camera to where the first reading was taken, because the reset view matrix
    // follows the transform again and could not equal that reading from anywhere else.
    camera->QueryComponent<Transform>()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(Slice(implicit, 0, 32), Slice(Ask("Matrices"), 0, 32));
}

// The order of the cases matters. The first stores the distances 1 to 32, and each later one is
// refused and must still find those values in place. In the result, index 0 is the exception code,
// 1 the length read back, 2 to 33 the distances, and 34 and 35 the two checks on copying.
TEST_F(CameraLightScriptTest, LayerCullDistancesTakeExactlyThirtyTwoFloats)
{
    NewCamera("Probe");
    struct Case
    {
        int length;
        double code;
        double first;
    };
    // -1 is a null array. A refused array leaves the earlier distances.
    const Case cases[] = { { 32, kNone, 1 }, { 31, kZorva, 1 }, { 33, kZorva, 1 }, { -1, kNullReference, 1 },
                           { 0, kZorva, 1 } };
    for (const Case& c : cases)
    {
        LogCapture log;
        const std::vector<double> o = Ask("LayerCullDistances", { double(c.length) });
        ASSERT_EQ(36u, o.size()) << c.length;
        EXPECT_EQ(c.code, o[0]) << c.length;
        EXPECT_EQ(32.0, o[1]);
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(double(i + 1), o[2 + i]) << c.length << " layer " << i;
        EXPECT_EQ(c.first, o[34]) << "the engine keeps its own copy";
        EXPECT_EQ(1.0, o[35]) << "each read is a new array";
    }
}

// These nulls raise no exception: the codes are kNone and the refusals show up only in the log,
// once for the copy and four times for the cubemap. The 33 is the field of view set natively
// beforehand, which proves that the refused copy left the camera alone.
TEST_F(CameraLightScriptTest, NullSourcesAreLoggedAndChangeNothing)
{
    Camera* camera = NewCamera("Probe");
    camera->SetFov(33.0f);
    LogCapture log;
    const std::vector<double> o = Ask("NullArguments");
    EXPECT_EQ((std::vector<double>{ kNone, 33, kNone, kNone, kNone, kNone, 0, 0, 0, 0, 1 }), o);
    EXPECT_EQ(1u, log.CountContaining("Camera to copy from must not be null"));
    EXPECT_EQ(4u, log.CountContaining("Cubemap must not be null"));
}

TEST_F(CameraLightScriptTest, CopyFromTakesTheOtherCamerasSettings)
{
    NewCamera("Probe");
    Camera* source = NewCamera("Source");
    source->SetFov(20.0f);
    source->SetClearFlags(3);
    source->SetOrthographicSize(9.0f);
    // Field of view, clear flags and orthographic size, in that order, as set on the source just
    // above.
    EXPECT_EQ((std::vector<double>{ 20, 3, 9 }), Ask("CopyFromSource"));
}

TEST_F(CameraLightScriptTest, DestroyedAndNullCamerasRaiseTheNullReferenceException)
{
    NewCamera("Doomed");
    EXPECT_EQ(std::vector<double>(5, kNullReference), Ask("DeadReceivers"));
}

// ---------------------------------------------------------------- conversions and rays

TEST_F(CameraLightScriptTest, ConversionsAndRaysAreTheNativeCamerasAndZIsIgnoredByTheRays)
{
    Camera* camera = NewCamera("Probe");
    camera->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 1.0f, -10.0f));
    camera->SetNormalizedViewportRect(Rectf(0.25f, 0.0f, 0.5f, 1.0f));
    // The first two points differ only in z, so the rays must agree for them while the world
    // conversions may not. The inset viewport set above makes screen and viewport coordinates
    // differ by an offset as well as a scale.
    const Vector3f points[] = { Vector3f(100.0f, 50.0f, 0.0f), Vector3f(100.0f, 50.0f, 1000.0f),
                                Vector3f(0.5f, 0.25f, 5.0f), Vector3f(-3.0f, 2.0f, 7.0f) };
    for (const Vector3f& p : points)
    {
        // Thirty numbers: six converted points of three each, then origin and direction of the
        // screen ray from 18 and of the viewport ray from 24. Both sides should come from the same
        // native arithmetic, so exact equality is asked for.
        const std::vector<double> o = Ask("Conversions", { p.x, p.y, p.z });
        ASSERT_EQ(30u, o.size());
        EXPECT_EQ(Doubles(camera->WorldToScreenPoint(p)), Slice(o, 0, 3));
        EXPECT_EQ(Doubles(camera->WorldToViewportPoint(p)), Slice(o, 3, 3));
        EXPECT_EQ(Doubles(camera->ViewportToWorldPoint(p)), Slice(o, 6, 3));
        EXPECT_EQ(Doubles(camera->ScreenToWorldPoint(p)), Slice(o, 9, 3));
        EXPECT_EQ(Doubles(camera->ScreenToViewportPoint(p)), Slice(o, 12, 3));
        EXPECT_EQ(Doubles(camera->ViewportToScreenPoint(p)), Slice(o, 15, 3));
        const Ray ray = camera->ScreenPointToRay(Vector2f(p.x, p.y));
        EXPECT_EQ(Doubles(ray.GetOrigin()), Slice(o, 18, 3));
        EXPECT_EQ(Doubles(ray.GetDirection()), Slice(o, 21, 3));
        const Ray viewportRay = camera->ViewportPointToRay(Vector2f(p.x, p.y));
        EXPECT_EQ(Doubles(viewportRay.GetOrigin()), Slice(o, 24, 3));
        EXPECT_EQ(Doubles(viewportRay.GetDirection()), Slice(o, 27, 3));
        // The screen-to-viewport conversion keeps z.
        EXPECT_EQ(double(p.z), o[14]);
    }
    const std::vector<double> flat = Ask("Conversions", { 100, 50, 0 });
    const std::vector<double> deep = Ask("Conversions", { 100, 50, 1000 });
    // Twelve numbers from 18 on are both rays and nothing else; the point conversions before them
    // do use z and are left out.
    EXPECT_EQ(Slice(flat, 18, 12), Slice(deep, 18, 12));
}

// An independent check: the conversions test compares the script with the engine and would pass if
// both were wrong together, whereas here the expected ray comes from the field of view, window
// size and near plane alone.
TEST_F(CameraLightScriptTest, TheRayThroughAScreenPointMatchesTheGeometryWorkedOutInDouble)
{
    Camera* camera = NewCamera("Probe");
    const double position[3] = { 0.0, 1.0, -10.0 };
    camera->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 1.0f, -10.0f));
    camera->SetFov(60.0f);
    camera->SetNear(0.3f);
    struct Case
    {
        double x, y;
    };
    // The centre, two opposite corners, an inner point and one with fractional pixels.
    const Case cases[] = { { 240, 160 }, { 0, 0 }, { 480, 320 }, { 100, 50 }, { 479.5, 12.25 } };
    // Dividing by 360 instead of 180 halves the angle: 60 degrees gives the tangent of 30, about
    // 0.577, the half height of the view at distance 1.
    const double tanHalf = std::tan(60.0 * 3.14159265358979323846 / 360.0);
    const double aspect = 480.0 / 320.0;
    for (const Case& c : cases)
    {
        const std::vector<double> o = Ask("Conversions", { c.x, c.y, 0 });
        ASSERT_EQ(30u, o.size());
        // The camera looks along +z: a screen point is a direction in its view.
        const double vx = (2.0 * c.x / 480.0 - 1.0) * tanHalf * aspect;
        // For the corner 480, 320 both fractions are 1, so vx is about 0.866 and vy 0.577. The
        // length is then about 1.443 and the direction about 0.6, 0.4, 0.693. The centre gives 0,
        // 0, 1.
        const double vy = (2.0 * c.y / 320.0 - 1.0) * tanHalf;
        const double length = std::sqrt(vx * vx + vy * vy + 1.0);
        const double direction[3] = { vx / length, vy / length, 1.0 / length };
        for (int i = 0; i < 3; ++i)
        {
            // The engine works in float, so a small tolerance is needed. The origin gets ten times
            // more, since its z lies near -10, where neighbouring floats are about 1e-6 apart.
            EXPECT_NEAR(direction[i], o[21 + i], 2e-6) << c.x << "," << c.y << " direction " << i;
            // The origin lies on the near plane along that direction.
            const double origin = position[i] + direction[i] * (0.3 / direction[2]);
            // Dividing by the direction's z makes each ray advance exactly 0.3 in z, whatever its
            // slant, so every origin has z of -9.7. Stepping 0.3 along the ray itself would give a
            // sphere instead of a plane.
            EXPECT_NEAR(origin, o[18 + i], 2e-5) << c.x << "," << c.y << " origin " << i;
        }
    }
}

// ---------------------------------------------------------------- camera lists

TEST_F(CameraLightScriptTest, TheMainCameraIsTheFirstEnabledTaggedOne)
{
    // The first number is the main camera's name read as a number, or -1 when there is none.
    EXPECT_EQ((std::vector<double>{ -1, 1 }), Ask("Main")) << "no camera";
    Camera* untagged = NewCamera("1");
    EXPECT_EQ((std::vector<double>{ -1, 1 }), Ask("Main")) << "an untagged camera";
    Camera* disabled = NewCamera("2", 0.0f, false);
    disabled->GetGameObject().SetTag(kMainCameraTag);
    EXPECT_EQ((std::vector<double>{ -1, 1 }), Ask("Main")) << "a disabled tagged camera";
    Camera* third = NewCamera("3");
    third->GetGameObject().SetTag(kMainCameraTag);
    Camera* fourth = NewCamera("4");
    fourth->GetGameObject().SetTag(kMainCameraTag);
    // With two enabled tagged cameras the test accepts either one and remembers which it got, so
    // that the following steps do not depend on the order of the tag list.
    const double first = Ask("Main")[0];
    EXPECT_TRUE(first == 3 || first == 4) << first;
    // The tag list's order decides; switching that one off gives the other.
    (first == 3 ? third : fourth)->SetEnabled(false);
    EXPECT_EQ((std::vector<double>{ first == 3 ? 4.0 : 3.0, 1 }), Ask("Main"));
    disabled->SetEnabled(true);
    (first == 3 ? fourth : third)->SetEnabled(false);
    // Both later cameras are off by now, so the camera that was skipped while disabled is the only
    // enabled one with the tag.
    EXPECT_EQ((std::vector<double>{ 2, 1 }), Ask("Main"));
    untagged->SetEnabled(false);
}

TEST_F(CameraLightScriptTest, AllCamerasListsScreenCamerasFirstEachByDepth)
{
    EXPECT_EQ(std::vector<double>{}, Ask("AllCameras"));
    NewCamera("1", 5.0f);
    NewCamera("2", -1.0f);
    // This camera has the lowest depth of all, yet must be listed last because it draws into a
    // texture. Sorting by depth alone would put it first.
    Camera* offscreen = NewCamera("3", -10.0f);
    RenderTexture* target = Keep(Object::Produce<RenderTexture>(), "Target");
    offscreen->SetTargetTexture(RenderTexturePPtr::FromInstanceID(target->GetInstanceID()));
    NewCamera("4", 2.0f);
    EXPECT_EQ((std::vector<double>{ 2, 4, 1, 3 }), Ask("AllCameras"));
    // A new depth re-sorts the list.
    Ask("SetDepthOf", { 1, -5 });
    EXPECT_EQ((std::vector<double>{ 1, 2, 4, 3 }), Ask("AllCameras"));
    Ask("SetDepthOf", { 2, 7 });
    // Camera 1 now has depth -5, camera 4 has 2 and camera 2 has 7; the texture camera keeps its
    // place at the end.
    EXPECT_EQ((std::vector<double>{ 1, 4, 2, 3 }), Ask("AllCameras"));
}

TEST_F(CameraLightScriptTest, TheCurrentCameraInsidePreRenderIsTheOneRendered)
{
    Camera* first = NewCamera("First", 0.0f);
    Camera* second = NewCamera("Second", 1.0f);
    AddTestScript(first->GetGameObject(), "CurrentCameraTrace");
    AddTestScript(second->GetGameObject(), "CurrentCameraTrace");
    m_Manager->RenderCameras();
    // Each entry gives the object the script sits on and the camera current at that moment. First
    // comes before Second because its depth is 0 against 1.
    EXPECT_EQ("PreRender First current First|PreRender Second current Second", TakeTrace());
}

TEST_F(CameraLightScriptTest, ScriptRendersLeaveTheCurrentCameraAsEachFormSays)
{
    NewCamera("Probe");
    // Render puts back the state before it, where no camera was current;
    // RenderDontRestore and SetupCurrent leave the camera current, and
    // SetupCurrent(null) clears it.
    EXPECT_EQ((std::vector<double>{ -1, 1, 1, -1 }), Ask("RendersAndCurrent"));
    // The script ended by clearing the current camera, and the native manager has to agree.
    EXPECT_EQ(nullptr, m_Manager->GetCurrentCamera());
}

TEST_F(CameraLightScriptTest, TheActualRenderingPathFollowsTheDevice)
{
    NewCamera("Probe");
    struct Case
    {
        int shaderLevel;
        bool vertexPrograms;
        int requested;
        int actual;
    };
    // Level 20 with vertex programs is the programmable ES 2.0 device; the
    // fixed-function one draws everything vertex-lit.
    const Case cases[] = {
        { 20, true, 1, 1 },  { 20, true, 2, 1 },  { 20, true, 0, 0 },  { 20, true, 5, 5 },
        { 0, false, 1, 0 },  { 0, false, 2, 0 },  { 0, false, 0, 0 },  { 20, false, 1, 0 },
        { 30, true, -1, 1 }, { 0, false, -1, 0 },
    };
    // Path 2 falls back to 1 on the programmable device, while 0, 1 and 5 are kept there. The
    // fixed-function device turns 1 and 2 into 0, and so does level 20 without vertex programs, so
    // the level alone does not decide. A request of -1 resolves to 1 or 0 by device. The second
    // number returned is the stored setting, which must stay as requested.
    for (const Case& c : cases)
    {
        gGraphicsCaps.shaderCaps = c.shaderLevel;
        gGraphicsCaps.hasVertexPrograms = c.vertexPrograms;
        EXPECT_EQ((std::vector<double>{ double(c.actual), double(c.requested) }),
                  Ask("ActualRenderingPath", { double(c.requested) }))
            << c.shaderLevel << " " << c.requested;
    }
}

// ---------------------------------------------------------------- lights

TEST_F(CameraLightScriptTest, LightSettingsAreStoredWithTheirClamps)
{
    Light* light = NewLight("Lamp", kLightPoint);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        int which;
        double value;
        double expected;
        const char* what;
    };
    // Intensity is held between 0 and 8, and a negative or NaN range becomes 0. The remaining real
    // settings are stored as given, even -2 for shadow strength or 9 for the render mode. The
    // inert entries ignore the write: 5 still reads 0, and the flag still reads 1 after a 0.
    const Case cases[] = {
        { 0, 10, 8, "intensity above 8" },  { 0, -1, 0, "negative intensity" },
        { 0, 0.5, 0.5, "intensity" },       { 1, -3, 0, "negative range" },
        { 1, nan, 0, "NaN range" },         { 1, 12, 12, "range" },
        { 2, -2, -2, "shadowStrength" },    { 3, 0.75, 0.75, "shadowBias" },
        { 4, 40, 40, "shadowSoftness" },    { 5, -1, -1, "shadowSoftnessFade" },
        { 6, 7, 7, "shadows unchecked" },   { 7, 9, 9, "renderMode unchecked" },
        { 8, 6, 6, "cullingMask" },         { 8, -1, -1, "cullingMask" },
        { 11, 5, 0, "inertValueA" },        { 12, 5, 0, "inertValueB" },
        { 13, 0, 1, "inertFlag" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::vector<double>{ c.expected }, Ask("LightSetAndRead", { double(c.which), c.value })) << c.what;
    // These rest on the last range and render mode cases, 12 and 9, so new cases for either
    // setting belong before them.
    EXPECT_FLOAT_EQ(12.0f, light->GetRange());
    EXPECT_EQ(9, light->GetRenderMode());
    EXPECT_EQ((std::vector<double>{ 2, 0.5, 0, 1 }), Ask("LightColor", { 2, 0.5, 0, 1 })) << "no clamping";
    EXPECT_FLOAT_EQ(2.0f, light->GetColor().r);
}

// Only requires that the result is a number, on both sides; which value a NaN turns into is left
// open.
TEST_F(CameraLightScriptTest, ANaNIntensityDoesNotReachTheLight)
{
    Light* light = NewLight("Lamp", kLightPoint);
    const std::vector<double> o = Ask("LightSetAndRead", { 0, std::numeric_limits<double>::quiet_NaN() });
    ASSERT_EQ(1u, o.size());
    EXPECT_FALSE(std::isnan(o[0]));
    EXPECT_FALSE(std::isnan(light->GetIntensity()));
}

TEST_F(CameraLightScriptTest, ACookieMustSuitTheLightsType)
{
    NewLight("Lamp", kLightSpot);
    // The number in each name is the index used in the table below: 0 is a square texture, 1 is
    // twice as wide as high, 2 is a cubemap.
    Texture2D* square = Keep(CreateTexture2DObject(0), "Cookie0");
    square->InitTexture(16, 16, kTexFormatRGBA32, 0, 1);
    Texture2D* wide = Keep(CreateTexture2DObject(0), "Cookie1");
    wide->InitTexture(32, 16, kTexFormatRGBA32, 0, 1);
    Cubemap* cube = Keep(CreateCubemapObject(0), "Cookie2");
    cube->InitTexture(16, 16, kTexFormatRGBA32, 0, 6);
    struct Case
    {
        int type;
        int cookie;
        double kept;
        bool squareError;
    };
    // A spot light keeps only the square texture, a directional light accepts the wide one too,
    // and a point light keeps only the cubemap. The message about squareness belongs to the wide
    // texture on a spot light; a cubemap there is dropped without it. Index -1 stands for no
    // cookie.
    const Case cases[] = {
        { kLightSpot, 0, 1, false },        { kLightSpot, 1, 0, true },          { kLightSpot, 2, 0, false },
        { kLightDirectional, 1, 1, false }, { kLightDirectional, 2, 0, false }, { kLightPoint, 2, 1, false },
        { kLightPoint, 0, 0, false },       { kLightSpot, -1, 0, false },
    };
    for (const Case& c : cases)
    {
        // Starts each case as a point light with no cookie, so a refused cookie reads as absent
        // and not as the one kept from the case before. The log is captured after this call and
        // counts only the call under test.
        Ask("Cookie", { double(kLightPoint), -1 });
        LogCapture log;
        const std::vector<double> o = Ask("Cookie", { double(c.type), double(c.cookie) });
        ASSERT_EQ(2u, o.size());
        EXPECT_EQ(c.kept, o[0]) << c.type << " " << c.cookie;
        if (c.kept == 1)
        {
            EXPECT_EQ(1.0, o[1]);
        }
        EXPECT_EQ(c.squareError ? 1u : 0u,
                  log.CountContaining("Spotlight cookies must be square (width and height must be equal)"))
            << c.type << " " << c.cookie;
    }
}

TEST_F(CameraLightScriptTest, AFlareIsSetAndCleared)
{
    NewLight("Lamp", kLightPoint);
    Flare* flare = Keep(Object::Produce<Flare>(), "Glint");
    flare->Reset();
    EXPECT_EQ((std::vector<double>{ 1, 1 }), Ask("LightFlare"));
}

TEST_F(CameraLightScriptTest, GetLightsFindsTheLightsOfATypeOnALayer)
{
    // A light is on a layer when that bit of its mask is set: lights 1 and 3 share bit 3, light 3
    // also has the top bit, and light 2 has them all.
    NewLight("1", kLightDirectional, 1u << 3);
    NewLight("2", kLightPoint, 0xFFFFFFFFu);
    NewLight("3", kLightDirectional, (1u << 3) | (1u << 31));
    NewLight("4", kLightDirectional, 1u << 4);
    struct Case
    {
        int type;
        int layer;
        std::vector<double> names;
    };
    // Layers outside 0 to 31 must find nothing. If the shift count wrapped at 32, layer 32 would
    // act as layer 0 and -1 as layer 31, and point light 2 with its full mask would wrongly be
    // found.
    const Case cases[] = {
        { kLightDirectional, 3, { 1, 3 } }, { kLightDirectional, 31, { 3 } }, { kLightDirectional, 4, { 4 } },
        { kLightPoint, 0, { 2 } },          { kLightSpot, 3, {} },            { kLightDirectional, 40, {} },
        { kLightPoint, 32, {} },            { kLightPoint, -1, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.names, Ask("GetLights", { double(c.type), double(c.layer) })) << c.type << " " << c.layer;
}

TEST_F(CameraLightScriptTest, ThePixelLightCountIsTheQualityLevels)
{
    // With no argument the probe reads the count; with one it writes it and reads it back. The
    // last check shows that the write landed in the current quality level itself.
    EXPECT_EQ(std::vector<double>{ double(m_Quality->GetCurrent().pixelLightCount) }, Ask("PixelLightCount"));
    EXPECT_EQ(std::vector<double>{ 2 }, Ask("PixelLightCount", { 2 }));
    EXPECT_EQ(2, m_Quality->GetCurrent().pixelLightCount);
}
} // namespace

// One camera's render on the recording device: its steps in order, the
// clear per mode, the built-in values, script renders and cube renders.
#include "Runtime/Camera/Camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
typedef std::vector<std::string> Calls;

// Where the hooks and the probe write, beside the device's own calls.
RecordingGfxDevice* gDevice = nullptr;
// What the skybox hook returns; null means the render settings have no skybox.
Zorva::Material* gSkybox = nullptr;
// The target last set through the setActiveRenderTexture hook, handed back by its getter. Null
// stands for the screen.
Texture* gActiveTexture = nullptr;

// Writes into the device's own call list, so hook calls, script messages and device calls end up
// in one sequence whose order can be compared. gDevice must be set before anything calls this.
void Note(const std::string& what)
{
    gDevice->Record(what);
}

// The lambdas capture nothing and reach the running test through the globals above. Hooks not
// assigned here stay empty, among them those that find a shader or hand out a temporary texture;
// some tests below rely on their absence.
CameraRenderHooks RecordingHooks()
{
    CameraRenderHooks hooks = {};
    // The address only serves as a non-null render loop handle. The hooks that receive it ignore
    // it, so it is never used as a loop.
    hooks.createRenderLoop = [](Camera&) -> void* { return &gDevice; };
    hooks.deleteRenderLoop = [](void*) {};
    // Records the rendering path and the number of visible nodes: "renderLoop(1,0)" is path 1 with
    // nothing visible.
    hooks.doRenderLoop = [](void*, int path, VisibleNodes& nodes) {
        Note("renderLoop(" + std::to_string(path) + "," + std::to_string(nodes.size()) + ")");
    };
    hooks.cleanupRenderLoop = [](void*) { Note("cleanupRenderLoop"); };
    hooks.renderReplacement = [](Camera&, VisibleNodes&, Shader*, const std::string& tag) { Note("replacement(" + tag + ")"); };
    hooks.prepareImageFilters = [](Camera&, bool force) { Note(std::string("prepareImageFilters(") + (force ? "1" : "0") + ")"); };
    hooks.renderImageFilters = [](Camera&, Texture* target, bool blit) {
        Note(std::string("imageFilters(") + (target ? "texture" : "screen") + "," + (blit ? "1" : "0") + ")");
    };
    hooks.getRenderSettingsSkybox = []() { return gSkybox; };
    hooks.renderSkybox = [](Zorva::Material*, Camera&) { Note("skybox"); };
    hooks.setActiveRenderTexture = [](Texture* texture, int face) {
        gActiveTexture = texture;
        Note(std::string("setActive(") + (texture ? "texture" : "screen") + "," + std::to_string(face) + ")");
    };
    hooks.getActiveRenderTexture = []() { return gActiveTexture; };
    return hooks;
}

// Holds one camera in a fresh world, with the recording hooks installed and a probe that notes
// each script message. The graphics caps and the hooks are global, so SetUp keeps copies and
// TearDown puts them back, even after a test has changed them further.
class CameraRenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first because the hooks and the probe write through this pointer as soon as they
        // are called.
        gDevice = &world.device;
        gSkybox = nullptr;
        gActiveTexture = nullptr;
        m_Caps = GetGraphicsCaps();
        // An ES 2.0 device: the forward path.
        GetGraphicsCaps().shaderCaps = 30;
        GetGraphicsCaps().hasVertexPrograms = true;
        m_Previous = SetCameraRenderHooks(RecordingHooks());
        camera = world.NewCamera("cam", 0.0f);
        world.ProbeOf(*camera)->action = [](const std::string& message) { Note(message); };
        // Drops the calls made while the world and camera were set up, so a test's step list
        // starts with its own render.
        world.device.ClearCalls();
    }
    void TearDown() override
    {
        SetCameraRenderHooks(m_Previous);
        GetGraphicsCaps() = m_Caps;
    }

    // The device calls and notes, without the matrices' and queries' noise.
    Calls Steps() const
    {
        // Reduces the recording to what the tests compare. The matrix setters keep their name but
        // lose their arguments, and the four getters are left out, so an extra query does not
        // break an expected list. An entry without a parenthesis, such as "OnPreCull", has its
        // whole text as name and is kept.
        Calls steps;
        for (const std::string& call : world.device.Calls())
        {
            const std::string name = call.substr(0, call.find('('));
            if (name == "SetProjectionMatrix" || name == "SetViewMatrix")
                steps.push_back(name);
            else if (name != "GetViewport" && name != "GetWorldMatrix" && name != "GetViewMatrix" && name != "GetProjectionMatrix")
                steps.push_back(call);
        }
        return steps;
    }

    CameraWorld world;
    Camera* camera = nullptr;
    GraphicsCaps m_Caps;
    CameraRenderHooks m_Previous;
};

TEST_F(CameraRenderTest, OneRenderInThePartsOrder)
{
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    // The screen is 480 by 320, so this rectangle becomes x 120, y 80, width 240, height 160 in
    // the viewport and scissor calls below.
    camera->SetNormalizedViewportRect(Rectf(0.25f, 0.25f, 0.5f, 0.5f));
    std::vector<std::string> log;
    class Callback : public RenderObjectCallback
    {
    public:
        bool HasScriptInstance() const override { return true; }
        void InvokeOnRenderObject() override { Note("OnRenderObject"); }
    } callback;
    // The callback is a local object, so it has to be removed from the manager again before the
    // test ends. Its place in the order is after OnPostRender and before the image filters.
    world.manager.AddOnRenderObject(callback);
    // The whole list is compared, so an added, missing or moved step fails. The scissor is set
    // just before the clear and switched off right after it, because a clear is not limited by the
    // viewport and would otherwise wipe the screen outside the camera's rectangle.
    world.manager.RenderCameras();
    EXPECT_EQ((Calls{ "OnPreCull", "prepareImageFilters(0)", "setActive(screen,0)", "SetViewport(120,80,240,160)",
                      "SetProjectionMatrix", "SetViewMatrix", "OnPreRender", "SetScissorRect(120,80,240,160)",
                      "Clear(7,[0.25,0.5,0.75,1],1,0)", "DisableScissor()", "renderLoop(1,0)", "SetNormalizationAndFrontFace(0,0)",
                      "OnPostRender", "OnRenderObject", "imageFilters(screen,0)", "cleanupRenderLoop" }),
              Steps());
    // A render by the manager leaves its camera and viewport current; nothing is put back as it is
    // after a script render.
    EXPECT_EQ(camera, world.manager.GetCurrentCamera());
    EXPECT_EQ((std::vector<int>{ 120, 80, 240, 160 }),
              std::vector<int>(world.manager.GetCurrentViewport(), world.manager.GetCurrentViewport() + 4));
    world.manager.RemoveOnRenderObject(callback);
}

TEST_F(CameraRenderTest, TheClearMaskPerClearMode)
{
    struct Case
    {
        int mode;
        bool skybox;
        const char* clear;  // null: no clear and no scissor
    };
    // Masks 7 and 6 differ in the colour bit. Skybox mode leaves colour out only when there is a
    // skybox to paint over it, and falls back to a colour clear without one. Solid colour clears
    // everything whether or not a skybox exists. The unknown mode 9 is treated like a colour
    // clear.
    const Case cases[] = {
        { kCameraClearSkybox, false, "Clear(7," }, { kCameraClearSkybox, true, "Clear(6," }, { kCameraClearSolidColor, false, "Clear(7," },
        { kCameraClearSolidColor, true, "Clear(7," }, { kCameraClearDepthOnly, false, "Clear(6," }, { kCameraClearNothing, true, nullptr },
        { 9, false, "Clear(7," },
    };
    int skyboxStandIn = 0;
    for (const Case& c : cases)
    {
        // Only whether the pointer is null matters here: the skybox hook ignores the material it
        // is given, so the address of an int will do.
        gSkybox = c.skybox ? reinterpret_cast<Zorva::Material*>(&skyboxStandIn) : nullptr;
        camera->SetClearFlags(c.mode);
        world.device.ClearCalls();
        camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
        const Calls steps = Steps();
        int clears = 0, scissors = 0;
        for (const std::string& step : steps)
        {
            // rfind with position 0 matches only at the start of the string, so each comparison is
            // a prefix test that adds 0 or 1. The exact counts also catch a second clear, or a
            // scissor set without a clear.
            clears += step.rfind("Clear(", 0) == 0;
            scissors += step.rfind("SetScissorRect(0,0,480,320)", 0) == 0;
            if (c.clear != nullptr && step.rfind("Clear(", 0) == 0)
            {
                EXPECT_EQ(0u, step.rfind(c.clear, 0)) << c.mode << " " << step;
            }
        }
        EXPECT_EQ(c.clear != nullptr ? 1 : 0, clears) << c.mode;
        EXPECT_EQ(c.clear != nullptr ? 1 : 0, scissors) << c.mode;
    }
}

TEST_F(CameraRenderTest, TheBuiltinCameraValuesAgainstADoublePrecisionEvaluation)
{
    // The clock moves on in steps below the largest frame step.
    for (double step = GetTimeManager().GetCurTime() + 0.25; step < 2.75; step += 0.25)
        AdvanceGameTimeTo(step);
    AdvanceGameTimeTo(2.75);
    Transform* transform = camera->QueryComponent<Transform>();
    transform->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    transform->SetLocalEulerAngles(Vector3f(0.0f, 90.0f, 0.0f));
    camera->SetNear(0.7f);
    camera->SetFar(350.0f);
    // Half the screen's width gives the 240 by 320 pixels that _ScreenParams is checked against.
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    camera->Render(kRenderFlagSetRenderTarget, nullptr, "");

    const BuiltinShaderParamValues& values = world.device.builtinParamValues;
    // Finds a value through the same name table the shaders' built-in parameters use. The name
    // must be one of the built-in vectors, since the index is used as it comes.
    auto vector = [&values](const char* name) {
        int index = -1;
        GetBuiltinVectorParamIndex(name, &index);
        return values.vectors[index];
    };
    auto expect4 = [](const char* name, const Vector4f& actual, double x, double y, double z, double w) {
        // The tolerance is relative for expected values above 1 and absolute below: an expected
        // 350 may be off by 0.007, an expected 0 by 0.00002.
        const double tolerance = 2e-5;
        EXPECT_NEAR(x, actual.x, tolerance * std::max(1.0, std::fabs(x))) << name;
        EXPECT_NEAR(y, actual.y, tolerance * std::max(1.0, std::fabs(y))) << name;
        EXPECT_NEAR(z, actual.z, tolerance * std::max(1.0, std::fabs(z))) << name;
        EXPECT_NEAR(w, actual.w, tolerance * std::max(1.0, std::fabs(w))) << name;
    };
    const double t = GetTimeManager().GetCurTime();
    ASSERT_DOUBLE_EQ(2.75, t);
    const double pi = 3.14159265358979323846;
    expect4("_WorldSpaceCameraPos", vector("_WorldSpaceCameraPos"), 1, 2, 3, 0);
    // With t at 2.75 this expects 0.1375, 2.75, 5.5 and 8.25.
    expect4("_Time", vector("_Time"), t / 20, t, 2 * t, 3 * t);
    expect4("_SinTime", vector("_SinTime"), std::sin(t / 8), std::sin(t / 4), std::sin(t / 2), std::sin(t));
    expect4("_CosTime", vector("_CosTime"), std::cos(t / 8), std::cos(t / 4), std::cos(t / 2), std::cos(t));
    // Each multiple of the time wraps at pi: 2t is 5.5, which leaves about 2.358.
    expect4("_PiTime", vector("_PiTime"), std::fmod(t, pi), std::fmod(2 * t, pi), std::fmod(3 * t, pi), std::fmod(4 * t, pi));
    const double n = 0.7, f = 350.0;
    expect4("_ProjectionParams", vector("_ProjectionParams"), 1, n, f, 1 / f);
    expect4("_ScreenParams", vector("_ScreenParams"), 240, 320, 1 + 1 / 240.0, 1 + 1 / 320.0);
    // With near 0.7 and far 350 the ratio f / n is 500, so the four values are -499, 500, about
    // -1.4257 and about 1.4286.
    expect4("_ZBufferParams", vector("_ZBufferParams"), 1 - f / n, f / n, (1 - f / n) / f, (f / n) / f);

    int cameraToWorld = -1, worldToCamera = -1;
    GetBuiltinMatrixParamIndex("_CameraToWorld", &cameraToWorld);
    GetBuiltinMatrixParamIndex("_WorldToCamera", &worldToCamera);
    // A quarter turn about y: the camera's +z is world +x, its +x is world -z.
    const Matrix4x4f& toWorld = values.matrices[cameraToWorld];
    EXPECT_NEAR(1.0f, toWorld.Get(0, 2), 1e-6f);
    EXPECT_NEAR(-1.0f, toWorld.Get(2, 0), 1e-6f);
    EXPECT_EQ(Vector3f(1, 2, 3), toWorld.GetPosition());
    // The two matrices must be inverses: the camera's own world position has to land on the origin
    // of camera space.
    const Vector3f back = values.matrices[worldToCamera].MultiplyPoint3(Vector3f(1, 2, 3));
    EXPECT_NEAR(0.0f, Magnitude(back), 1e-5f);
}

TEST_F(CameraRenderTest, DisabledInItsPreRenderItFinishesDrawingButSkipsTheLaterSteps)
{
    // Replaces the fixture's probe action, so it has to note the message itself to keep the step
    // list complete. The camera is disabled in the middle of its own render, after culling and
    // before drawing.
    world.ProbeOf(*camera)->action = [this](const std::string& message) {
        Note(message);
        if (message == "OnPreRender")
            camera->SetEnabled(false);
    };
    camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
    const Calls steps = Steps();
    EXPECT_NE(steps.end(), std::find(steps.begin(), steps.end(), "renderLoop(1,0)"));
    // Drawing and OnPostRender still happen, and only the image filters are skipped. The clean-up
    // must stay the last step even then, so that the render loop does not keep what this render
    // set up.
    EXPECT_NE(steps.end(), std::find(steps.begin(), steps.end(), "OnPostRender"));
    EXPECT_EQ(steps.end(), std::find(steps.begin(), steps.end(), "imageFilters(screen,0)"));
    EXPECT_EQ("cleanupRenderLoop", steps.back());
}

TEST_F(CameraRenderTest, ReplacementShadersExplicitAndTheCamerasOwn)
{
    Shader* shader = Object::Produce<Shader>();
    // A shader passed to Render makes a bare pass: no pre-render or post-render message and no
    // image filters, just the objects drawn by the given tag.
    camera->Render(kRenderFlagSetRenderTarget, shader, "RenderType");
    Calls steps = Steps();
    EXPECT_EQ(steps.end(), std::find(steps.begin(), steps.end(), "OnPreRender"));
    EXPECT_EQ(steps.end(), std::find(steps.begin(), steps.end(), "OnPostRender"));
    EXPECT_EQ(steps.end(), std::find(steps.begin(), steps.end(), "prepareImageFilters(0)"));
    EXPECT_EQ(steps.end(), std::find(steps.begin(), steps.end(), "imageFilters(screen,0)"));
    EXPECT_NE(steps.end(), std::find(steps.begin(), steps.end(), "replacement(RenderType)"));

    world.device.ClearCalls();
    // The camera's own replacement shader keeps the full sequence with messages and image filters.
    // It only takes the place of the render loop.
    camera->SetReplacementShader(shader, "Opaque");
    camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
    steps = Steps();
    EXPECT_NE(steps.end(), std::find(steps.begin(), steps.end(), "OnPreRender"));
    EXPECT_NE(steps.end(), std::find(steps.begin(), steps.end(), "replacement(Opaque)"));
    EXPECT_NE(steps.end(), std::find(steps.begin(), steps.end(), "imageFilters(screen,0)"));
    EXPECT_EQ(steps.end(), std::find(steps.begin(), steps.end(), "renderLoop(1,0)"));
    camera->ResetReplacementShader();
    EXPECT_EQ(nullptr, camera->GetReplacementShader());
    EXPECT_EQ("", camera->GetReplacementTag());

    // The camera holds its shader by reference: once it is gone the camera
    // renders with its render loop again.
    camera->SetReplacementShader(shader, "Opaque");
    // The shader dies while the camera still refers to it. The getter then has to give null, not
    // the old address, and the next render must choose the normal loop.
    DestroySingleObject(shader);
    EXPECT_EQ(nullptr, camera->GetReplacementShader());
    world.device.ClearCalls();
    camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
    steps = Steps();
    EXPECT_EQ(steps.end(), std::find(steps.begin(), steps.end(), "replacement(Opaque)"));
    EXPECT_NE(steps.end(), std::find(steps.begin(), steps.end(), "renderLoop(1,0)"));
}

TEST_F(CameraRenderTest, AnInvalidCameraIsNeitherCulledNorDrawn)
{
    // A width of 0 makes the camera invalid. Not even OnPreCull may be sent, so the step list
    // stays empty.
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.0f, 1.0f));
    world.manager.RenderCameras();
    EXPECT_TRUE(Steps().empty());
}

TEST_F(CameraRenderTest, TheVelocityIsMeasuredBetweenRenders)
{
    ResetVirtualTime();
    AdvanceGameTimeTo(0.25);
    // The second advance makes the last frame 0.25 seconds long. Moving one unit along x within it
    // gives 1 / 0.25 = 4 units per second.
    AdvanceGameTimeTo(0.5);
    camera->QueryComponent<Transform>()->SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
    EXPECT_NEAR(4.0f, camera->GetVelocity().x, 1e-4f);
    // The render before has stored the new position, so without a further move the difference is
    // zero.
    camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
    EXPECT_EQ(Vector3f(0, 0, 0), camera->GetVelocity());

    // A frame in which no game time passed (the game paused with a time
    // scale of 0) measures no velocity, not an infinite one.
    TimeManager& time = GetTimeManager();
    time.SetTimeScale(0.0f);
    // The real clock goes on and the manager is updated by hand, so a frame does pass although its
    // game time is 0. The camera moves as well, which would make the velocity 1 / 0 without a
    // special case.
    GetVirtualClock().now += 0.1;
    time.Update();
    ASSERT_EQ(0.0f, time.GetDeltaTime());
    camera->QueryComponent<Transform>()->SetPosition(Vector3f(2.0f, 0.0f, 0.0f));
    camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
    EXPECT_EQ(Vector3f(0, 0, 0), camera->GetVelocity());
    // The time manager is shared with the other tests, so the normal scale has to come back.
    time.SetTimeScale(1.0f);
}

TEST_F(CameraRenderTest, ARenderFromAScriptRestoresTheDeviceAndTheCurrentCamera)
{
    Camera* other = world.NewCamera("other", 1.0f, Vector3f(0, 0, -5));
    world.manager.SetCurrentCamera(other);
    // Stored column by column: the last four numbers are the translation (1, 2, 3), which the
    // check after the render reads back through GetPosition.
    const float world16[16] = { 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1 };
    // Viewport and matrices get values the render itself would not set, so a missing restore
    // shows.
    world.device.SetViewport(1, 2, 3, 4);
    world.device.SetViewMatrix(IdentityMatrix4x4.GetPtr());
    world.device.SetWorldMatrix(world16);
    camera->SetEnabled(false);
    world.device.ClearCalls();
    camera->RenderFromScript(0, nullptr, "");
    // Rendered although disabled (a script render), then everything is back.
    const Calls steps = Steps();
    EXPECT_NE(steps.end(), std::find(steps.begin(), steps.end(), "OnPreCull"));
    EXPECT_NE(steps.end(), std::find(steps.begin(), steps.end(), "renderLoop(1,0)"));
    EXPECT_EQ(other, world.manager.GetCurrentCamera());
    int viewport[4];
    world.device.GetViewport(viewport);
    EXPECT_EQ((std::vector<int>{ 1, 2, 3, 4 }), std::vector<int>(viewport, viewport + 4));
    EXPECT_EQ(Matrix4x4f(world16).GetPosition(), Matrix4x4f(world.device.GetWorldMatrix()).GetPosition());

    // Flag 8: nothing is put back.
    world.manager.SetCurrentCamera(other);
    camera->RenderFromScript(kRenderFlagDontRestore, nullptr, "");
    EXPECT_EQ(camera, world.manager.GetCurrentCamera());
}

TEST_F(CameraRenderTest, RenderingIntoACubeTexture)
{
    StandInRenderTexture* flat = world.NewRenderTexture(64, 64);
    {
        LogCapture capture;
        // The mask 63 has the bits of all six faces set. A flat texture is refused with a message
        // before anything is drawn.
        EXPECT_FALSE(camera->RenderToCubemap(static_cast<Texture*>(flat), 63));
        EXPECT_TRUE(capture.Contains("Render texture must be a cubemap"));
    }
    StandInRenderTexture* cube = world.NewRenderTexture(64, 64);
    cube->dimension = kTexDimCUBE;
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasCubeTextures = caps.hasRenderToTexture = caps.hasRenderToCubemap = true;
    // With this flag set the render is refused even though the three cube capabilities are
    // present. It is cleared again for the renders below.
    caps.trailingFlags[2] = true;
    EXPECT_FALSE(camera->RenderToCubemap(static_cast<Texture*>(cube), 63));
    caps.trailingFlags[2] = false;

    // Values unlike the square 90-degree view of a face, so the checks can tell whether the
    // camera's own settings came back.
    camera->SetAspect(1.5f);
    camera->SetFov(70.0f);
    // Face mask 0: nothing drawn, everything put back.
    world.device.ClearCalls();
    EXPECT_TRUE(camera->RenderToCubemap(static_cast<Texture*>(cube), 0));
    Calls steps = Steps();
    EXPECT_EQ(steps.end(), std::find(steps.begin(), steps.end(), "OnPreRender"));
    EXPECT_FLOAT_EQ(70.0f, camera->GetFov());
    EXPECT_FLOAT_EQ(1.5f, camera->GetAspect());
    EXPECT_TRUE(camera->GetTargetTexturePPtr().IsNull());

    // Faces 1 and 4: each into its face with a 90-degree square view.
    world.device.ClearCalls();
    // A path chosen explicitly, so that the check after the render shows it is the camera's own
    // again.
    camera->SetRenderingPath(kRenderPathPrePass);
    // The mask is 2 + 16 = 18. Each chosen face is a full render of its own, hence two OnPreRender
    // messages.
    EXPECT_TRUE(camera->RenderToCubemap(static_cast<Texture*>(cube), (1 << 1) | (1 << 4)));
    steps = Steps();
    EXPECT_EQ(2, std::count(steps.begin(), steps.end(), "OnPreRender"));
    EXPECT_NE(steps.end(), std::find(steps.begin(), steps.end(), "setActive(texture,1)"));
    EXPECT_NE(steps.end(), std::find(steps.begin(), steps.end(), "setActive(texture,4)"));
    // The front-face flip encloses the whole cube render: switched on before the first face and
    // off after the last. Left on, it would turn the winding of everything drawn later.
    EXPECT_EQ("SetUserFrontFaceFlip(1)", steps.front());
    EXPECT_EQ("SetUserFrontFaceFlip(0)", steps.back());
    EXPECT_FLOAT_EQ(70.0f, camera->GetFov());
    EXPECT_EQ(kRenderPathPrePass, camera->GetRenderingPath());
    EXPECT_TRUE(camera->IsImplicitWorldToCameraMatrix());
    EXPECT_TRUE(camera->GetTargetTexturePPtr().IsNull());
    // The target changes during the render and is put back, and the camera must be listed once
    // among the screen cameras afterwards, neither lost nor doubled.
    EXPECT_EQ(world.manager.GetScreenCameras().size(), 1u);
}

TEST_F(CameraRenderTest, RenderingIntoACubemapAssetChecksItFirst)
{
    struct Case
    {
        const char* what;
        int format;
        bool give;
        const char* message;
    };
    // The cases are ordered by how far the call gets: no cubemap at all, a format it cannot render
    // to, and a valid cubemap for which no temporary texture is to be had, as the fixture installs
    // no hook for that.
    const Case cases[] = {
        { "no cubemap", 0, false, "Cubemap is null" },
        { "a 16-bit cubemap", kTexFormatRGB565, true, "Unsupported cubemap format - needs to be ARGB32 or RGB24" },
        { "no temporary texture", kTexFormatARGB32, true, "Error while rendering to cubemap - failed to get temporary render texture" },
    };
    GetGraphicsCaps().hasRenderToTexture = true;
    for (const Case& c : cases)
    {
        Cubemap* cubemap = nullptr;
        if (c.give)
        {
            cubemap = Object::Produce<Cubemap>();
            cubemap->InitTexture(16, 16, c.format, 0, 6);
        }
        LogCapture capture;
        EXPECT_FALSE(camera->RenderToCubemap(cubemap, 63)) << c.what;
        EXPECT_TRUE(capture.Contains(c.message)) << c.what;
        if (cubemap != nullptr)
            DestroySingleObject(cubemap);
    }
}

namespace
{
// The depth textures handed out, by colour format; the shaders found.
StandInRenderTexture* gTemporaries[2] = {};
// Its address passes for a found shader. The hooks only hand it on, so it is never read as one.
int gShaderStandIn = 0;
} // namespace

TEST_F(CameraRenderTest, DepthTexturesAreRenderedFirstEachWithItsShaderUnderItsGlobalName)
{
    gTemporaries[0] = world.NewRenderTexture(64, 64);
    gTemporaries[1] = world.NewRenderTexture(64, 64);
    // Starts from a copy of the installed hooks, so the recording ones stay in place and only the
    // four for shaders and textures are added.
    CameraRenderHooks hooks = GetCameraRenderHooks();
    hooks.findSupportedShader = [](const char* name) -> Shader* {
        Note(std::string("find(") + name + ")");
        return reinterpret_cast<Shader*>(&gShaderStandIn);
    };
    hooks.getTemporaryRenderTexture = [](int width, int height, int depthBits, int format) -> Texture* {
        Note("temporary(" + std::to_string(width) + "," + std::to_string(height) + "," + std::to_string(depthBits) + "," +
             std::to_string(format) + ")");
        // The depth format picks the first texture and any other format the second, which lets the
        // later hooks name them by comparing pointers. Their 64 by 64 size plays no part; the
        // requested size is only recorded.
        return gTemporaries[format == kRTFormatDepth ? 0 : 1];
    };
    hooks.releaseTemporaryRenderTexture = [](Texture* texture) {
        Note(std::string("release(") + (texture == gTemporaries[0] ? "depth" : "normals") + ")");
    };
    hooks.setGlobalTexture = [](const char* name, Texture* texture) {
        Note(std::string("global(") + name + "," + (texture == gTemporaries[0] ? "depth" : "normals") + ")");
    };
    SetCameraRenderHooks(hooks);
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasRenderToTexture = true;
    caps.supportsRenderTextureFormat[kRTFormatDepth] = true;
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    // Both bits ask for two separate textures, one for depth and one for depth with normals.
    camera->SetDepthTextureMode(kDepthTexDepthBit | kDepthTexDepthNormalsBit);
    world.device.ClearCalls();
    // OnPreCull comes once, ahead of both depth passes, and the passes send no messages of their
    // own. Depth is cleared to all ones, normals to (0.5, 0.5, 1, 1). The textures are released
    // only after the clean-up, because the camera's own render may still read them.
    world.manager.RenderCameras();
    // Each into a screen-sized texture of its own, cleared to its colour,
    // the visible objects drawn with the shader by their "RenderType";
    // then the camera's own render, and both go back at its end.
    EXPECT_EQ((Calls{ "OnPreCull",
                      "find(Hidden/Camera-DepthTexture)", "temporary(480,320,24,1)", "setActive(texture,0)",
                      "Clear(7,[1,1,1,1],1,0)", "SetProjectionMatrix", "SetViewMatrix", "replacement(RenderType)",
                      "SetNormalizationAndFrontFace(0,0)", "global(_CameraDepthTexture,depth)",
                      "find(Hidden/Camera-DepthNormalTexture)", "temporary(480,320,24,0)", "setActive(texture,0)",
                      "Clear(7,[0.5,0.5,1,1],1,0)", "SetProjectionMatrix", "SetViewMatrix", "replacement(RenderType)",
                      "SetNormalizationAndFrontFace(0,0)", "global(_CameraDepthNormalsTexture,normals)",
                      "prepareImageFilters(0)", "setActive(screen,0)", "SetViewport(0,0,480,320)", "SetProjectionMatrix",
                      "SetViewMatrix", "OnPreRender", "SetScissorRect(0,0,480,320)", "Clear(7,[0.25,0.5,0.75,1],1,0)",
                      "DisableScissor()", "renderLoop(1,0)", "SetNormalizationAndFrontFace(0,0)", "OnPostRender",
                      "imageFilters(screen,0)", "cleanupRenderLoop", "release(depth)", "release(normals)" }),
              Steps());

    // Soft particles read the depth texture: their keyword is on only while there is one.
    CameraSettingsHooks settings = {};
    settings.getSoftParticles = []() { return true; };
    // The fixture restores only the render hooks, so the previous settings hooks are kept here and
    // put back at the end of the test.
    const CameraSettingsHooks previousSettings = SetCameraSettingsHooks(settings);
    const int softParticles = GetShaderKeywordIndex("SOFTPARTICLES_ON");
    world.manager.RenderCameras();
    EXPECT_TRUE(g_ShaderKeywords.IsEnabled(softParticles));
    // The normals texture alone does not count as the depth texture, so the keyword goes off
    // although soft particles are still wanted.
    camera->SetDepthTextureMode(kDepthTexDepthNormalsBit);
    world.manager.RenderCameras();
    EXPECT_FALSE(g_ShaderKeywords.IsEnabled(softParticles));

    // A device that cannot render depth into a texture makes neither.
    camera->SetDepthTextureMode(kDepthTexDepthBit | kDepthTexDepthNormalsBit);
    caps.supportsRenderTextureFormat[kRTFormatDepth] = false;
    world.device.ClearCalls();
    world.manager.RenderCameras();
    const Calls steps = Steps();
    // Looking up the shader is the first step of each depth pass, so no "find(" entry means that
    // neither pass was started.
    EXPECT_EQ(0, std::count_if(steps.begin(), steps.end(), [](const std::string& step) { return step.rfind("find(", 0) == 0; }));
    EXPECT_FALSE(g_ShaderKeywords.IsEnabled(softParticles));
    SetCameraSettingsHooks(previousSettings);
}

TEST_F(CameraRenderTest, DepthTexturesTurnTheSoftParticleKeywordOffWithoutTheirShaders)
{
    // Switched on beforehand, so that finding it off can only be the work of the render. The
    // fixture's hooks find no shader, so the requested depth texture is never made.
    EnableKeyword("SOFTPARTICLES_ON");
    camera->SetDepthTextureMode(kDepthTexDepthBit);
    camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
    EXPECT_FALSE(g_ShaderKeywords.IsEnabled(GetShaderKeywordIndex("SOFTPARTICLES_ON")));
}
} // namespace

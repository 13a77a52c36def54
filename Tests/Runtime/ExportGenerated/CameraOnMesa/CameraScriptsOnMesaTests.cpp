// Scripts' cameras on the real GL ES devices over Mesa: the actual rendering
// path each device gives, a script's render into a cube map (each of the six
// faces read back) and into a cube render texture, and scripts' image
// effects, whose material draws show in the screen's pixels in the order of
// the components.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Runtime/Camera/CameraServicesTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Graphics/MesaDeviceTestSupport.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();
const int kSize = 32;

// The camera, render-texture and image-effect services of the player on
// the device of one GL ES version.
class CameraScriptsOnMesa : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        m_Mesa.reset(new MesaGLESDevice(GetParam(), kSize, kSize));
        if (!m_Mesa->Available())
            GTEST_SKIP() << m_Mesa->Missing();
        m_Ready = true;
        ClearShaderKeywords();
        InitializeShaderLibrary();
        CreateRenderBufferManager();
        m_Manager = Object::Produce<RenderManager>();
        SetManagerInContext(ManagerContext::kRenderManager, m_Manager);
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, (float)kSize, (float)kSize));

        m_Services.reset(new ScopedCameraServices());
        InstallImageFilterHooks();
        TakeTrace();
    }

    void TearDown() override
    {
        if (!m_Ready)
            return;
        for (GameObject*& go : m_Objects)
            DestroyTestGameObject(go);
        m_Services.reset();
        m_Manager->SetCurrentCamera(nullptr);
        SetManagerInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(m_Manager);
        RenderTexture::SetActive(nullptr);
        ClearRenderBufferCaches();
        DeleteRenderBufferManager();
        Shader::CleanupShaders();
        g_ShaderKeywords.mask = 0;
        m_Mesa.reset();
        TakeTrace();
    }

    // Camera "Probe" at the origin, clearing to the colour.
    Camera* NewProbeCamera(const ColorRGBAf& clear = ColorRGBAf(0, 0, 0, 1))
    {
        GameObject* go = NewActiveGameObject("Probe");
        m_Objects.push_back(go);
        Camera* camera = Object::Produce<Camera>();
        camera->Reset();
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(clear);
        camera->SetNear(0.5f);
        camera->SetFar(50.0f);
        go->AddComponentInternal(camera);
        return camera;
    }

    RGBA ScreenPixel(int x, int y)
    {
        RenderTexture::SetActive(nullptr);
        const RGBA pixel = m_Mesa->Surface().Pixel(x, y);
        return RGBA{ pixel.r, pixel.g, pixel.b, 255 };
    }

    // One frame's render of the camera onto the screen, as the render manager does it.
    void RenderFrame(Camera& camera)
    {
        camera.StandardCull();
        camera.Render(kRenderFlagSetRenderTarget, nullptr, "");
    }

    bool IsES20() const { return GetParam() == kGfxDeviceAPIOpenGLES20; }

    std::unique_ptr<MesaGLESDevice> m_Mesa;
    bool m_Ready = false;
    RenderManager* m_Manager = nullptr;
    std::unique_ptr<ScopedCameraServices> m_Services;
    std::vector<GameObject*> m_Objects;
};

RGBA Bytes(const ColorRGBAf& c)
{
    return RGBA{ ToByte(c.r), ToByte(c.g), ToByte(c.b), 255 };
}

std::string DeviceName(const ::testing::TestParamInfo<int>& info)
{
    return info.param == kGfxDeviceAPIOpenGLES20 ? "ES20" : "ES11";
}
} // namespace

TEST_P(CameraScriptsOnMesa, TheActualRenderingPathIsTheDevicesOwn)
{
    NewProbeCamera();
    // Vertex-lit stays vertex-lit; forward and deferred lighting need the
    // programmable device, and deferred never survives on this platform.
    const std::vector<double> expected =
        IsES20() ? std::vector<double>{ 0, 1, 1, 1 } : std::vector<double>{ 0, 0, 0, 0 };
    EXPECT_EQ(expected, CallProbe("CameraDeviceProbe", "ActualPaths", { 0, 1, 2, -1 }));
}

TEST_P(CameraScriptsOnMesa, RenderingIntoACubemapDrawsAndReadsBackEverySixFaces)
{
    Camera* camera = NewProbeCamera();
    MonoBehaviour* clears = AddTestScript(*camera->GetGameObjectPtr(), "ClearColourPerRender");
    ASSERT_NE(nullptr, clears);
    // A clear colour of its own for each face's render, in face order.
    const ColorRGBAf colours[6] = { ColorRGBAf(1, 0, 0, 1),     ColorRGBAf(0, 1, 0, 1),     ColorRGBAf(0, 0, 1, 1),
                                    ColorRGBAf(1, 1, 0, 1),     ColorRGBAf(0, 1, 1, 1),     ColorRGBAf(0.4f, 0.2f, 0.8f, 1) };
    std::vector<double> arguments = { 16 };
    for (const ColorRGBAf& c : colours)
        arguments.insert(arguments.end(), { c.r, c.g, c.b });
    const std::vector<double> result = CallProbe("CameraDeviceProbe", "RenderIntoCubemap", arguments);
    ASSERT_EQ(19u, result.size());
    EXPECT_EQ(1, result[0]);
    for (int face = 0; face < 6; ++face)
    {
        EXPECT_TRUE(PixelNear(RGBA{ ToByte(float(result[1 + 3 * face])), ToByte(float(result[2 + 3 * face])),
                                    ToByte(float(result[3 + 3 * face])), 255 },
                              Bytes(colours[face])))
            << "face " << face;
    }
    // The camera is back on the screen, its field of view its own.
    EXPECT_EQ(nullptr, camera->GetTargetTexture());
    EXPECT_EQ(60.0f, camera->GetFov());
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
}

TEST_P(CameraScriptsOnMesa, OnlyTheProgrammableDeviceRendersIntoACubeRenderTexture)
{
    NewProbeCamera();
    // The fixed-function device has no cube maps at all: the render is
    // refused before anything is drawn.
    LogCapture log;
    EXPECT_EQ(std::vector<double>{ IsES20() ? 1.0 : 0.0 }, CallProbe("CameraDeviceProbe", "RenderIntoCubeRenderTexture", { 16 }));
    EXPECT_EQ(IsES20(), GetGraphicsCaps().hasRenderToCubemap);
    EXPECT_EQ(0u, log.CountContaining("Render texture must be a cubemap"));
}

TEST_P(CameraScriptsOnMesa, AScriptsImageEffectShowsInTheScreensPixels)
{
    const ColorRGBAf clear(0.2f, 0.4f, 0.6f, 1.0f);
    Camera* camera = NewProbeCamera(clear);
    AddTestScript(*camera->GetGameObjectPtr(), "InvertEffect");
    RenderFrame(*camera);
    // The camera drew into a texture; the one effect wrote it onto the screen.
    EXPECT_EQ("InvertEffect texture to screen", TakeTrace());
    EXPECT_TRUE(PixelNear(ScreenPixel(16, 16), RGBA{ 204, 153, 102, 255 }));
    EXPECT_TRUE(PixelNear(ScreenPixel(1, 30), RGBA{ 204, 153, 102, 255 }));
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
}

TEST_P(CameraScriptsOnMesa, ImageEffectsRunInTheOrderOfTheComponents)
{
    const ColorRGBAf clear(0.2f, 0.4f, 0.6f, 1.0f);
    Camera* camera = NewProbeCamera(clear);
    MonoBehaviour* invert = AddTestScript(*camera->GetGameObjectPtr(), "InvertEffect");
    MonoBehaviour* red = AddTestScript(*camera->GetGameObjectPtr(), "RedEffect");
    // Inverted (0.8, 0.6, 0.4), then only its red.
    const RGBA invertThenRed = { 204, 0, 0, 255 };
    RenderFrame(*camera);
    EXPECT_EQ("InvertEffect texture to texture|RedEffect texture to screen", TakeTrace());
    EXPECT_TRUE(PixelNear(ScreenPixel(16, 16), invertThenRed));
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());

    // Switched off and on again, the first component still runs first.
    invert->SetEnabled(false);
    RenderFrame(*camera);
    EXPECT_EQ("RedEffect texture to screen", TakeTrace());
    EXPECT_TRUE(PixelNear(ScreenPixel(16, 16), RGBA{ 51, 0, 0, 255 }));
    invert->SetEnabled(true);
    RenderFrame(*camera);
    EXPECT_EQ("InvertEffect texture to texture|RedEffect texture to screen", TakeTrace());
    EXPECT_TRUE(PixelNear(ScreenPixel(16, 16), invertThenRed));

    // Without effects the camera draws onto the screen itself.
    red->SetEnabled(false);
    invert->SetEnabled(false);
    RenderFrame(*camera);
    EXPECT_EQ("", TakeTrace());
    EXPECT_TRUE(PixelNear(ScreenPixel(16, 16), Bytes(clear)));
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
}

TEST_P(CameraScriptsOnMesa, ADestroyedEffectLeavesItsCamerasChain)
{
    Camera* camera = NewProbeCamera(ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    MonoBehaviour* invert = AddTestScript(*camera->GetGameObjectPtr(), "InvertEffect");
    AddTestScript(*camera->GetGameObjectPtr(), "RedEffect");
    ASSERT_TRUE(DestroyObjectImmediateChecked(invert));
    RenderFrame(*camera);
    EXPECT_EQ("RedEffect texture to screen", TakeTrace());
    EXPECT_TRUE(PixelNear(ScreenPixel(16, 16), RGBA{ 51, 0, 0, 255 }));
}

TEST_P(CameraScriptsOnMesa, OnlyEnabledEffectsOnTheCamerasGameObjectJoinItsChain)
{
    Camera* camera = NewProbeCamera(ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    // Switched off by its own OnEnable, and on a game object without a camera.
    AddTestScript(*camera->GetGameObjectPtr(), "SelfDisablingEffect");
    GameObject* elsewhere = NewActiveGameObject("Elsewhere");
    m_Objects.push_back(elsewhere);
    AddTestScript(*elsewhere, "RedEffect");
    RenderFrame(*camera);
    EXPECT_EQ("", TakeTrace());
    EXPECT_TRUE(PixelNear(ScreenPixel(16, 16), RGBA{ 51, 102, 153, 255 }));
}

TEST_P(CameraScriptsOnMesa, AnEffectThatThrowsIsLoggedAndTheChainGoesOn)
{
    Camera* camera = NewProbeCamera();
    AddTestScript(*camera->GetGameObjectPtr(), "ThrowingEffect");
    AddTestScript(*camera->GetGameObjectPtr(), "RedEffect");
    LogCapture log;
    RenderFrame(*camera);
    EXPECT_EQ("ThrowingEffect|RedEffect texture to screen", TakeTrace());
    EXPECT_TRUE(log.Contains("no image today"));
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
}

INSTANTIATE_TEST_SUITE_P(Devices, CameraScriptsOnMesa,
                         ::testing::Values(int(kGfxDeviceAPIOpenGLES20), int(kGfxDeviceAPIOpenGLES11)), DeviceName);

#include "PlatformDependent/iPhonePlayer/EngineEntry.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/GLSurface.h"
#include "Classes/MainWindow.h"
#include "Platform/GL/GLFunctions.h"
#include "Platform/Shell/DeviceClock.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GLES20/GLES20Hooks.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/PlayerInitialization.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
std::string gDataPath;
std::string gManagedPath;
bool gEngineStarted = false;
// Nothing asks for the gyroscope before the scripts run.
bool gStartGyroscopeAtStartup = false;
EngineFrameStats gPresentedFrameStats = {};

// The time manager tells time by the device's clock, so a virtual run's
// frames are as long as its display-link periods.
double DeviceMonotonicSeconds()
{
    return DeviceClock::Get().Now();
}

void CreateInternalDefaultShader()
{
    Shader::GetDefaultShader();
}

void DeviceSleep(double seconds)
{
    DeviceClock& clock = DeviceClock::Get();
    clock.AdvanceTo(clock.Now() + seconds);
}

const TimeManagerClock kDeviceTimeClock = { &DeviceMonotonicSeconds, &DeviceSleep };

void PreloadUpdateForFrame()
{
    GetPreloadManager().UpdateForFrame();
}

void PublishFrameStats(const GfxDeviceStats&)
{
    EnginePresentFrame();
}

void GetMainSurfaceSize(int* width, int* height)
{
    const GLSurface& surface = GetMainGLSurface();
    *width = int(surface.width);
    *height = int(surface.height);
}

// What the engine needs of this layer before anything starts.
void InstallEngineHooks()
{
    SetTimeManagerClock(&kDeviceTimeClock);

    // How the process ends stays whatever it was set to (tests replace it).
    PlayerShutdownHooks shutdown = SetPlayerShutdownHooks(PlayerShutdownHooks());
    shutdown.playerCleanup = &PlayerCleanup;
    SetPlayerShutdownHooks(shutdown);

    PlayerLoopNeighbours neighbours = GetPlayerLoopNeighbours();
    neighbours.preloadUpdateForFrame = &PreloadUpdateForFrame;
    neighbours.sceneUpdate = &SceneBeginFrame;
    neighbours.renderOffscreenCameras = &RenderManagerRenderOffscreenCameras;
    neighbours.renderScreenCameras = &RenderManagerRenderScreenCameras;
    // GUI text meshes unused for a few frames are dropped.
    neighbours.textAndGUIHousekeeping = &TextMeshGenerator2::GarbageCollect;
    neighbours.collectRenderBuffers = &GarbageCollectRenderBuffers;
    neighbours.updateParticleEmitters = &ParticleEmitter::UpdateAllEmitters;
    neighbours.updateQueuedRenderers = &Renderer::UpdateQueuedRenderers;
    neighbours.sceneEndOfFrame = &SceneClearIntermediateRenderers;
    SetPlayerLoopNeighbours(neighbours);
    // A loaded level's particle systems take one step before its first frame.
    GetEngineLoadingHooks().updateParticlesAndQueuedRenderers = &UpdateParticlesAndQueuedRenderers;

    // The render manager's window follows the screen's resolution, and the
    // screenshot reads that window back.
    ScreenManagerIPhoneHooks screen = {};
    screen.setWindowRect = &SetRenderManagerWindowRect;
    SetScreenManagerIPhoneHooks(screen);
    CaptureScreenshotHooks screenshot = {};
    screenshot.getWindowRect = &GetRenderManagerWindowRect;
    SetCaptureScreenshotHooks(screenshot);
    // Screen read-backs into textures are offset by the same window.
    Texture2DHooks textures = {};
    textures.getWindowRect = &GetRenderManagerWindowRect;
    SetTexture2DHooks(textures);

    // Textures the loading thread finished upload between loading steps,
    // and a device that lost its textures has them upload again.
    EngineLoadingHooks& loading = GetEngineLoadingHooks();
    loading.uploadFinishedTextures = &Texture2D::IntegrateLoadedTextures;
    GfxResourceReloadHooks reload = SetGfxResourceReloadHooks(GfxResourceReloadHooks());
    reload.reloadTextures = &ReloadAllTextures;
    reload.releaseRenderTextures = &RenderTexture::ReleaseAll;
    reload.reloadShaders = &Shader::ReloadAllShaders;
    SetGfxResourceReloadHooks(reload);
    // Render nodes go before a level replaces the scene.
    loading.flushCuller = &FlushAllCullers;

    // The temporary render textures' pool lives from start-up to shutdown
    // and lets go of its surfaces after each level load; additive levels
    // bring their lightmaps along.
    loading.createRenderBufferManager = &CreateRenderBufferManager;
    loading.deleteRenderBufferManager = &DeleteRenderBufferManager;
    loading.clearRenderBufferCaches = &ClearRenderBufferCaches;
    loading.releaseTemporaryRenderTextures = &ReleaseTemporaryRenderTextures;
    loading.getLightmapCount = &GetLightmapCountOf;
    loading.appendLightmaps = &AppendLightmapsOf;
    // The screen's viewport and the current camera's size come from the
    // render manager.
    RenderTextureHooks renderTextures = {};
    renderTextures.getScreenViewport = &GetRenderManagerScreenViewport;
    renderTextures.getCurrentCameraViewport = &GetCurrentCameraScreenViewportRect;
    SetRenderTextureHooks(renderTextures);

    // Shaders are found by name through the registry; the default shader is
    // made once the device exists.
    InstallShaderNameLookup();
    loading.createInternalDefaultShader = &CreateInternalDefaultShader;

    GLES20PlatformHooks platform = GetGLES20PlatformHooks();
    platform.isMultisampledOffscreenTarget = &CanResolveMSAAInto;
    platform.publishFrameStats = &PublishFrameStats;
    platform.resolveScreenInto = &ResolveMSAAInto;
    platform.getScreenSize = &GetMainSurfaceSize;
    SetGLES20PlatformHooks(platform);

    GLSurfaceEngineCalls surface = {};
    surface.use32BitDisplayBuffer = &Use32BitDisplayBuffer;
    surface.getTargetResolution = &GetTargetResolution;
    surface.getMSAASampleCount = &GetMSAASampleCount;
    surface.setScreenScale = &SetScreenScale;
    surface.isGLExtensionAvailable = &IsGLExtensionAvailable;
    surface.finishRendering = &FinishRendering;
    surface.isScreenshotPending = &IsScreenshotPending;
    surface.captureScreenshotFromFramebuffer = &CaptureScreenshotFromFramebuffer;
    SetGLSurfaceEngineCalls(surface);
}

// Start-up failures end the process at once: there is no engine to go on with.
[[noreturn]] void FailStartup(const char* line)
{
    ConsolePrintf("%s", line);
    std::exit(1);
}

void ApplyAutorotationSettings(const PlayerSettings& settings, ScreenManager& screen)
{
    screen.SetAutorotationAllowed(kAutorotateToPortrait, settings.GetAutorotationAllowed(kSettingsAutorotatePortrait));
    screen.SetAutorotationAllowed(kAutorotateToPortraitUpsideDown,
                                  settings.GetAutorotationAllowed(kSettingsAutorotatePortraitUpsideDown));
    screen.SetAutorotationAllowed(kAutorotateToLandscapeRight,
                                  settings.GetAutorotationAllowed(kSettingsAutorotateLandscapeRight));
    screen.SetAutorotationAllowed(kAutorotateToLandscapeLeft,
                                  settings.GetAutorotationAllowed(kSettingsAutorotateLandscapeLeft));
}
}

int RequestedOrientationForDefault(int defaultScreenOrientation)
{
    // The settings and the screen name the two landscapes the other way round.
    switch (defaultScreenOrientation)
    {
    case 0: return kPortrait;
    case 1: return kPortraitUpsideDown;
    case 2: return kLandscapeRight;
    case 3: return kLandscapeLeft;
    case 4: return kAutoRotation;
    default: return 0;
    }
}

void StartEngine(const char* bundlePath)
{
    InstallEngineHooks();

    // 1.
    gDataPath = AppendPathName(bundlePath, "Data");
    gManagedPath = AppendPathName(gDataPath, "Managed");
    // 2.
    if (!InitializeMonoRuntime(std::vector<std::string>(1, gManagedPath), gManagedPath))
        FailStartup("   mono intialization failed\n");
    // 3.
    if (!PlayerInitEngineNoGraphics(gDataPath, bundlePath))
        FailStartup("   engine intialization failed\n");
    // 4.
    PlayerSettings& settings = GetPlayerSettings();
    ScreenManager& screen = GetScreenManager();
    ApplyAutorotationSettings(settings, screen);
    // 5.
    screen.SetRequestedOrientation(RequestedOrientationForDefault(settings.GetDefaultScreenOrientation()));
    // 6. Calls back CreateWindowAndGfxDevice.
    if (!InitializeGfxDevice())
        FailStartup("   gfx device intialization failed\n");
    // 7.
    if (!PlayerInitEngineGraphics())
        FailStartup("   gfx intialization failed\n");
    // 8.
    if (gStartGyroscopeAtStartup)
        StartGyro();
    // 9.
    InitPlatformInput();
    // 10.
    PlayerLoadFirstLevel();
    // 11.
    SetFrameTimingActive(GetGfxDevice().frameStats, true);
    // 12.
    gEngineStarted = true;
}

bool IsEngineStarted()
{
    return gEngineStarted;
}

void ForwardTouchesBegan(const TouchSet& touches, const Event& event)
{
    ProcessTouches(touches, event.GetAllTouches());
}

void ForwardTouchesMoved(const TouchSet& touches, const Event& event)
{
    ProcessTouches(touches, event.GetAllTouches());
}

void ForwardTouchesEnded(const TouchSet& touches, const Event& event)
{
    ProcessTouches(touches, event.GetAllTouches());
}

void ForwardTouchesCancelled(const TouchSet& touches, const Event& event)
{
    ProcessTouches(touches, event.GetAllTouches());
}

void ForwardAcceleration(float x, float y, float z, double timestamp)
{
    AddAccelerationSample(x, y, z, timestamp);
}

int GetRequestedOrientation()
{
    return GetScreenManager().GetRequestedOrientation();
}

void ApplyScreenOrientation(int orientation)
{
    GetScreenManager().SetScreenOrientation(orientation);
}

bool IsAutorotationAllowed(int bit)
{
    return GetScreenManager().GetAutorotationAllowed(bit);
}

// The shell asks these while it builds the window, after the settings are
// loaded; before that the answers are the settings' defaults.
bool UseOSAutorotation()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->GetUseOSAutorotation();
}

bool Use32BitDisplayBuffer()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->GetUse32BitDisplayBuffer();
}

int GetTargetResolution()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->GetTargetResolution() : 0;
}

int MapInterfaceOrientation(int orientation, int& bit)
{
    switch (orientation)
    {
    case kPortraitUpsideDown:
        bit = kAutorotateToPortraitUpsideDown;
        return kPortraitUpsideDown;
    case kLandscapeLeft:
        bit = kAutorotateToLandscapeLeft;
        return kLandscapeLeft;
    case kLandscapeRight:
        bit = kAutorotateToLandscapeRight;
        return kLandscapeRight;
    default:
        bit = kAutorotateToPortrait;
        return kPortrait;
    }
}

bool IsSupportedGLAPI(int api)
{
    return api == 1 || api == 2;
}

// The touch input scales positions by the content scale; it keeps the one value.
void SetScreenScale(float scale)
{
    SetInputContentScaleFactor(scale);
}

float GetScreenScale()
{
    return GetInputContentScaleFactor();
}

bool IsGLExtensionAvailable(const char* name)
{
    return IsWordInList(reinterpret_cast<const char*>(gGL.glGetString(GL_EXTENSIONS)), name);
}

void FinishRendering()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->FinishRendering();
}

int GetMSAASampleCount(int defaultCount)
{
    // The window's surface is made before the quality settings may change
    // it; multisampling starts with the first present after start-up.
    if (!gEngineStarted)
        return defaultCount;
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr)
        return defaultCount;
    return std::min(std::max(quality->GetCurrent().antiAliasing, 0), 4);
}

bool IsScreenshotPending()
{
    return IsScreenshotRequested();
}

void CaptureScreenshotFromFramebuffer()
{
    CaptureScreenshotNow();
}

GfxDevice* CreateWindowAndGfxDevice()
{
    // 1.
    Window* window = nullptr;
    int width = 0;
    int height = 0;
    int api = 0;
    if (!CreateWindowAndContext(window, width, height, api))
        return nullptr;
    // 2.
    SetMainWindow(window);
    // 3.
    SetScreenSize(width, height);
    // 4.
    SetRenderManagerWindowRect(Rectf(0.0f, 0.0f, (float)width, (float)height));
    // 5. The device of the context's API.
    if (api == 2)
        return CreateGfxDeviceGLES20();
    if (api == 1)
        return CreateGfxDeviceGLES();
    return nullptr;
}

GfxDevice* CreateGfxDeviceForContext()
{
    return CreateWindowAndGfxDevice();
}

void EnginePresentFrame()
{
    gPresentedFrameStats.player = GetPlayerFrameStats();
    if (GfxDevice* device = GetGfxDevicePtr())
        gPresentedFrameStats.draws = device->frameStats.draws;
    PresentMainSurface();
}

const EngineFrameStats& GetPresentedFrameStats()
{
    return gPresentedFrameStats;
}

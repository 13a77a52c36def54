#include "PlatformDependent/iPhonePlayer/EngineEntry.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Platform/GL/GLFunctions.h"
#include "Platform/Shell/DeviceClock.h"
#include "PlatformDependent/CommonWebPlugin/ZorvaWebStream.h"
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "PlatformDependent/iPhonePlayer/DeviceScriptingIPhone.h"
#include "PlatformDependent/iPhonePlayer/DeviceServices.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/iPhoneWWW.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/ExportGenerated/RegisterInternalCalls.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Filters/Mesh/MeshBatching.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticlePlayerHooks.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerInitialization.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerPlatform.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Math/Random/Random.h"
#include "Runtime/Utilities/PlatformInfo.h"

#include "Runtime/Camera/LevelEffectHooks.h"

namespace
{
std::string gDataPath;
std::string gManagedPath;
bool gEngineStarted = false;
// Nothing asks for the gyroscope before the scripts run.
bool gStartGyroscopeAtStartup = false;
EngineFrameStats gPresentedFrameStats = {};
EngineShellCalls gShell = {};

// The time manager tells time by the device's clock, so a virtual run's
// frames are as long as its display-link periods.
double DeviceMonotonicSeconds()
{
    return DeviceClock::Get().Now();
}

void SendQueuedGUIEvents()
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->SendQueuedEvents();
}

void RepaintGUI()
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->Repaint();
}

void AddGUIScript(ListNode<MonoBehaviour>& node)
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->AddGUIScript(node);
}

// The player loop's step as installed when called: renderers install it after start-up.
void UpdatePlayerLoopQueuedRenderers()
{
    if (void (*updateQueuedRenderers)() = GetPlayerLoopNeighbours().updateQueuedRenderers)
        updateQueuedRenderers();
}

// Cameras read the project's rendering path and the current quality level.
int PlayerRenderingPath()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->GetRenderingPath() : kRenderPathForward;
}

bool BuildDynamicBatching()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings == nullptr || settings->GetEnableDynamicBatching();
}

int QualityBlendWeights()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().blendWeights : 4;
}

int QualityAntiAliasing()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
}

bool QualitySoftParticles()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetCurrent().softParticles;
}

bool QualitySoftVegetation()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetCurrent().softVegetation;
}

int QualityPixelLightCount()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().pixelLightCount : 0;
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

// The engine's monotonic clock (load budgets, frame statistics) and
// processor count are the device's.
const PlatformInfo kDevicePlatformInfo = { &GetDeviceMonotonicSeconds, &GetDeviceProcessorCount };

// The physics manager's loop hooks; each answers for the manager being there.
void PhysicsUpdateWhileTimeStopped()
{
    if (PhysicsManager* physics = GetPhysicsManagerPtr())
        physics->UpdateWhileTimeStopped();
}

void PhysicsBeginFixedSteps()
{
    if (PhysicsManager* physics = GetPhysicsManagerPtr())
        physics->BeginFixedSteps();
}

void PhysicsFixedStep()
{
    if (PhysicsManager* physics = GetPhysicsManagerPtr())
        physics->FixedStep();
}

void PhysicsEndFixedSteps()
{
    if (PhysicsManager* physics = GetPhysicsManagerPtr())
        physics->EndFixedSteps();
}

void PhysicsFrameUpdate()
{
    if (PhysicsManager* physics = GetPhysicsManagerPtr())
        physics->FrameUpdate();
}

// Content from "2.7a1" on runs with continuous collision detection; the
// versions compare as numbers.
bool ContentUsesContinuousCollision()
{
    static const int kFirstVersion = ParseNumericVersion("2.7a1");
    const BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr && build->GetNumericVersion() >= kFirstVersion;
}

void PreloadUpdateForFrame()
{
    GetPreloadManager().UpdateForFrame();
}

void PublishFrameStats(const GfxDeviceStats&)
{
    EnginePresentFrame();
}

bool IsMultisampledOffscreenTarget(unsigned int framebuffer)
{
    return gShell.canResolveMSAAInto != nullptr && gShell.canResolveMSAAInto(framebuffer);
}

// No shell, no screen: zero by zero.
void GetMainSurfaceSize(int* width, int* height)
{
    *width = 0;
    *height = 0;
    if (gShell.getMainSurfaceSize != nullptr)
        gShell.getMainSurfaceSize(width, height);
}

bool ResolveScreenInto(unsigned int framebuffer, unsigned int colorTexture, unsigned int colorRenderbuffer,
                       unsigned int depthTexture, unsigned int depthRenderbuffer)
{
    return gShell.resolveMSAAInto != nullptr &&
           gShell.resolveMSAAInto(framebuffer, colorTexture, colorRenderbuffer, depthTexture, depthRenderbuffer);
}

// One tablet's driver on one range of systems draws wrongly with a partial
// colour mask.
bool NeedsFullColorMask()
{
    return GetDeviceGeneration() == kiPad2Gen && IsSystemVersionInRange("4.3", "5.0");
}

// The input step of a repaint.
void UpdateDeviceInput()
{
    UpdateGyroValues();
    UpdatePlatformInput();
}

bool OverrideIPodMusic()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->GetOverrideIPodMusic();
}

int GetPreferenceInt(const std::string& key, int defaultValue)
{
    return PlayerPrefs::GetInt(key, defaultValue);
}

// A networked object leaves as a script's Destroy without delay has it leave.
void DestroyNetworkedObject(Object& object)
{
    DestroyObjectFromScript(PPtr<Object>(&object), 0.0f);
}

// What the engine needs of this layer before anything starts.
void InstallEngineHooks()
{
    InstallDevicePlatform();
    SetTimeManagerClock(&kDeviceTimeClock);

    // How the process ends stays whatever it was set to (tests replace it).
    PlayerShutdownHooks shutdown = SetPlayerShutdownHooks(PlayerShutdownHooks());
    shutdown.playerCleanup = &PlayerCleanup;
    SetPlayerShutdownHooks(shutdown);

    // Streams written into the download cache reach its accounting; the
    // cache itself is made only when one first asks.
    InstallDownloadCacheAccess();
    // Scripts' web requests run over the device's URL connection.
    InstallIPhoneWWW();

    PlayerLoopNeighbours neighbours = GetPlayerLoopNeighbours();
    neighbours.updateWebStreams = &UpdateAllZorvaWebStreams;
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
    neighbours.updateSkinnedMeshes = &SkinnedMeshRenderer::UpdateSkinnedMeshesForFrame;
    neighbours.physicsUpdateWhileTimeStopped = &PhysicsUpdateWhileTimeStopped;
    neighbours.physicsBeginFixedSteps = &PhysicsBeginFixedSteps;
    neighbours.physicsFixedStep = &PhysicsFixedStep;
    neighbours.physicsEndFixedSteps = &PhysicsEndFixedSteps;
    neighbours.physicsFrameUpdate = &PhysicsFrameUpdate;
    neighbours.audioFixedUpdate = &AudioManagerFixedUpdate;
    neighbours.audioUpdate = &AudioManagerUpdate;
    neighbours.setAudioPause = &AudioManagerSetPause;
    // One entry for both phases: the manager picks its list by the time
    // manager's fixed-step flag.
    neighbours.animationFixedUpdate = &AnimationManager::UpdateAll;
    neighbours.animationUpdate = &AnimationManager::UpdateAll;
    neighbours.networkUpdate = &NetworkManagerFrameUpdate;
    neighbours.masterServerUpdate = &MasterServerInterfaceFrameUpdate;
    SetPlayerLoopNeighbours(neighbours);
    // Network events reach every active game object.
    NetworkManagerHooks network = GetNetworkManagerHooks();
    network.sendMessageToAll = &SendMessageToAllActiveGameObjects;
    SetNetworkManagerHooks(network);
    // Networked instantiation clones and destroys as scripts do.
    SetNetworkViewPlayerHooks(NetworkViewPlayerHooks{ &InstantiateObject, &DestroyNetworkedObject });
    SetPhysicsPlayerHooks(PhysicsPlayerHooks{ &ContentUsesContinuousCollision });
    // The audio start-up reads the player setting that silences other applications' audio.
    AudioManagerHooks audio = GetAudioManagerHooks();
    audio.getOverrideIPodMusic = &OverrideIPodMusic;
    audio.getRigidbodyVelocity = &GetGameObjectRigidbodyVelocity;
    SetAudioManagerHooks(audio);
    // A loaded level's particle systems take one step before its first frame.
    GetEngineLoadingHooks().updateParticlesAndQueuedRenderers = &UpdateParticlesAndQueuedRenderers;
    ParticlePlayerHooks particles = {};
    particles.updateQueuedRenderers = &UpdatePlayerLoopQueuedRenderers;
    particles.destroyObjectDelayed = &DestroyObjectDelayed;
    SetParticlePlayerHooks(particles);
    CameraSettingsHooks cameraSettings = {};
    cameraSettings.getPlayerRenderingPath = &PlayerRenderingPath;
    cameraSettings.getAntiAliasing = &QualityAntiAliasing;
    cameraSettings.getSoftParticles = &QualitySoftParticles;
    cameraSettings.getSoftVegetation = &QualitySoftVegetation;
    cameraSettings.getPixelLightCount = &QualityPixelLightCount;
    SetCameraSettingsHooks(cameraSettings);
    // Cameras run their scripts' image effects.
    InstallImageFilterHooks();
    // Cameras draw their queues with the render loops.
    InstallRenderLoopHooks();
    // Batching follows the build option, skinning the quality level; the
    // job workers live from the graphics start-up to the engine's clean-up.
    SetMeshBatchingHooks(MeshBatchingHooks{&BuildDynamicBatching});
    SetSkinnedMeshHooks(SkinnedMeshHooks{&QualityBlendWeights});

    // The render manager's window follows the screen's resolution, and the
    // screenshot reads that window back.
    ScreenManagerIPhoneHooks screen = {};
    screen.setWindowRect = &SetRenderManagerWindowRect;
    SetScreenManagerIPhoneHooks(screen);
    CaptureScreenshotHooks screenshot = GetCaptureScreenshotHooks();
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
    loading.createJobScheduler = &CreateJobScheduler;
    loading.destroyJobScheduler = &DestroyJobScheduler;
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
    // Cameras render into render textures and the pool, find their shaders,
    // serve the grab pass and call the scripts' OnRenderObject.
    InstallCameraServices();
    // The GUI manager and clip stack live from start-up to shutdown; the GUI
    // manager takes each frame's events before Update and repaints after the
    // cameras, for the behaviours with "OnGUI".
    loading.createGUIGlobals = &CreateGUIGlobals;
    loading.deleteGUIGlobals = &DeleteGUIGlobals;
    loading.clearGUIClipStack = &ClearGUIClipStack;
    // The GUI's cached text meshes go before the objects do at shutdown.
    loading.flushTextMeshCache = &TextMeshGenerator2::FlushCache;
    neighbours = GetPlayerLoopNeighbours();
    neighbours.deliverGUIInputEvents = &SendQueuedGUIEvents;
    neighbours.guiRepaint = &RepaintGUI;
    SetPlayerLoopNeighbours(neighbours);
    MonoBehaviourListHooks behaviourLists = SetMonoBehaviourListHooks(MonoBehaviourListHooks());
    behaviourLists.addGUIScript = &AddGUIScript;
    SetMonoBehaviourListHooks(behaviourLists);
    // Each GUI behaviour's control-ID list, and the in-game windows' list
    // made again after each script-assembly load.
    InstallGUIScriptingHooks();
    // Lights keep their halos and flares in the level's managers, flares see
    // the level's fog and cameras clear with the level's sky.
    InstallLevelEffectHooks();

    // Shaders are found by name through the registry; the default shader is
    // made once the device exists.
    InstallShaderNameLookup();
    loading.createInternalDefaultShader = &CreateInternalDefaultShader;

    GfxPlatformHooks platform = GetGfxPlatformHooks();
    platform.isMultisampledOffscreenTarget = &IsMultisampledOffscreenTarget;
    platform.publishFrameStats = &PublishFrameStats;
    platform.resolveScreenInto = &ResolveScreenInto;
    platform.getScreenSize = &GetMainSurfaceSize;
    SetGfxPlatformHooks(platform);
    SetGfxDeviceContextFactory(&CreateWindowAndGfxDevice);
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

EngineShellCalls SetEngineShellCalls(const EngineShellCalls& calls)
{
    return std::exchange(gShell, calls);
}

void InstallDevicePlatform()
{
    SetPlatformInfo(&kDevicePlatformInfo);
    SetScreenManagerFactory(&CreateScreenManagerIPhone);

    PlayerPlatformHooks player = {};
    player.updateInput = &UpdateDeviceInput;
    player.cleanupInput = &CleanupPlatformInput;
    player.resetInputAxes = &ResetPlatformInputAxes;
    player.getTouchCount = &GetActiveTouchCount;
    player.getTouch = &GetTouch;
    player.savePreferences = &PlayerPrefs::Save;
    player.getPreferenceInt = &GetPreferenceInt;
    player.setPreferenceInt = &PlayerPrefs::SetInt;
    player.openURL = &OpenURL;
    player.getSystemLanguage = &GetSystemLanguage;
    player.getInternetReachability = &GetInternetReachability;
    SetPlayerPlatformHooks(player);
    SetDeviceScripting(&GetDeviceScriptingIPhone());

    CaptureScreenshotHooks screenshot = GetCaptureScreenshotHooks();
    screenshot.getDocumentsPath = &GetDocumentsPath;
    SetCaptureScreenshotHooks(screenshot);

    GfxPlatformHooks graphics = GetGfxPlatformHooks();
    graphics.needsFullColorMask = &NeedsFullColorMask;
    SetGfxPlatformHooks(graphics);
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
    // The scripts' shared generator starts from the device's date, so that a
    // virtual run draws the same numbers every time.
    GetScriptingRandom().SetSeed(static_cast<uint32_t>(DeviceClock::Get().CalendarNow()));

    // The bundle's data and managed-code folders.
    gDataPath = AppendPathName(bundlePath, "Data");
    gManagedPath = AppendPathName(gDataPath, "Managed");
    if (!InitializeMonoRuntime(std::vector<std::string>(1, gManagedPath), gManagedPath, &RegisterAllInternalCalls))
        FailStartup("   mono intialization failed\n");
    if (!PlayerInitEngineNoGraphics(gDataPath, bundlePath))
        FailStartup("   engine intialization failed\n");
    // The screen follows the player settings' orientations.
    PlayerSettings& settings = GetPlayerSettings();
    ScreenManager& screen = GetScreenManager();
    ApplyAutorotationSettings(settings, screen);
    screen.SetRequestedOrientation(RequestedOrientationForDefault(settings.GetDefaultScreenOrientation()));
    // Calls back CreateWindowAndGfxDevice.
    if (!InitializeGfxDevice())
        FailStartup("   gfx device intialization failed\n");
    if (!PlayerInitEngineGraphics())
        FailStartup("   gfx intialization failed\n");
    if (gStartGyroscopeAtStartup)
        StartGyro();
    InitPlatformInput();
    PlayerLoadFirstLevel();
    // The device counts frame times from the first frame on.
    SetFrameTimingActive(GetGfxDevice().frameStats, true);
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
    // The shell makes the window and its GL context.
    Window* window = nullptr;
    int width = 0;
    int height = 0;
    int api = 0;
    if (gShell.createWindowAndContext == nullptr || !gShell.createWindowAndContext(window, width, height, api))
        return nullptr;
    SetMainWindow(window);
    // The screen and the render manager take the window's size.
    SetScreenSize(width, height);
    SetRenderManagerWindowRect(Rectf(0.0f, 0.0f, (float)width, (float)height));
    // The shell laid the window out in the orientation the player settings
    // ask for: the screen is in it from the start, before the first level.
    ScreenManager& screen = GetScreenManager();
    const int requested = screen.GetRequestedOrientation();
    if (requested >= kPortrait && requested <= kLandscapeRight)
        screen.SetScreenOrientation(requested);
    // The device of the context's API.
    return CreateGfxDeviceForAPI(api);
}

void EnginePresentFrame()
{
    gPresentedFrameStats.player = GetPlayerFrameStats();
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        gPresentedFrameStats.draws = device->frameStats.draws;
        gPresentedFrameStats.batches = device->frameStats.batches;
    }
    if (gShell.presentMainSurface != nullptr)
        gShell.presentMainSurface();
}

const EngineFrameStats& GetPresentedFrameStats()
{
    return gPresentedFrameStats;
}

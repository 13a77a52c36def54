#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Classes/GLSurface.h"
#include "Classes/MainWindow.h"
#include "Platform/Shell/DeviceClock.h"
#include "Platform/Shell/Screen.h"
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "PlatformDependent/iPhonePlayer/DeviceScriptingIPhone.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticlePlayerHooks.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Math/Random/Random.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerInitialization.h"
#include "Runtime/Misc/PlayerLevelState.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerPlatform.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlatformInfo.h"
#include "Tests/Runtime/Misc/PlayerInitialization/EngineStartupTestSupport.h"
#include "Tests/Support/ClassRegistryStartup.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tests/Support/SimulatedDeviceTestSupport.h"

namespace
{
// ------------------------------------------------------------ plain answers

TEST(EngineEntry, InterfaceOrientationKeepsTheTurnedOnesAndGivesTheirBit)
{
    struct Row { int offered, orientation, bit; };
    const Row rows[] = {
        { 0, 1, 1 }, { 1, 1, 1 }, { 2, 2, 2 }, { 3, 3, 4 }, { 4, 4, 8 }, { 5, 1, 1 }, { 6, 1, 1 }, { -1, 1, 1 },
    };
    for (const Row& row : rows)
    {
        int bit = -1;
        EXPECT_EQ(row.orientation, MapInterfaceOrientation(row.offered, bit)) << row.offered;
        EXPECT_EQ(row.bit, bit) << row.offered;
    }
}

TEST(EngineEntry, DefaultScreenOrientationCrossesTheLandscapes)
{
    struct Row { int setting, requested; };
    const Row rows[] = { { 0, 1 }, { 1, 2 }, { 2, 4 }, { 3, 3 }, { 4, 5 }, { 5, 0 }, { -1, 0 } };
    for (const Row& row : rows)
        EXPECT_EQ(row.requested, RequestedOrientationForDefault(row.setting)) << row.setting;
}

TEST(EngineEntry, OnlyTheTwoGLAPIsAreSupported)
{
    EXPECT_FALSE(IsSupportedGLAPI(0));
    EXPECT_TRUE(IsSupportedGLAPI(1));
    EXPECT_TRUE(IsSupportedGLAPI(2));
    EXPECT_FALSE(IsSupportedGLAPI(3));
}

TEST(EngineEntry, MSAASampleCountIsTheDefaultUntilTheEngineHasStarted)
{
    const std::string answer = RunInChildProcess([] {
        StartClassRegistryForTests();
        QualitySettings* quality = Object::Produce<QualitySettings>();
        quality->Reset();
        SetManagerInContext(ManagerContext::kQualitySettings, quality);
        quality->SetAntiAliasing(4);
        return FormatString("aa=%d default0=%d default2=%d", quality->GetCurrent().antiAliasing,
                            GetMSAASampleCount(0), GetMSAASampleCount(2));
    });
    EXPECT_EQ("aa=4 default0=0 default2=2", answer);
}

// ------------------------------------------------------------ start-up failures

struct StartFailure
{
    const char* what;
    // Empty: no "mainData" at all.
    std::string description;
    const char* line;
    // A file of the Data folder taken away after the build.
    const char* removed = nullptr;
};

TEST(StartEngine, FailureBeforeTheWindowPrintsItsLinesAndExitsWithOne)
{
    const StartFailure failures[] = {
        { "no mainData", "", "No mainData file was found, quitting player!\n" },
        { "input manager missing", "file \"mainData\"\nobject PlayerSettings\n",
          "PlayerInitEngineNoGraphics settings: Could not preload global game manager #1\n" },
        { "the shared assets of the first level's scripts missing",
          GlobalManagersDescription(true) + "object MonoManager\n  m_Scripts = [@Script.Board]\n\n"
                                            "file \"sharedassets0.assets\"\n\n"
                                            "object MonoScript name=Script.Board\n  m_ClassName = \"Board\"\n",
          "No sharedassets0.assets file was found, quitting player!\n", "sharedassets0.assets" },
    };
    for (const StartFailure& row : failures)
    {
        SCOPED_TRACE(row.what);
        TestBundle bundle;
        bundle.LinkManagedAssemblies();
        if (!row.description.empty())
        {
            ASSERT_EQ("", bundle.Build(row.description));
        }
        if (row.removed != nullptr)
        {
            ASSERT_TRUE(DeleteFileOrDirectory(AppendPathName(bundle.DataPath(), row.removed)));
        }
        ChildOutcome outcome = RunCapturingOutput([&] {
            StartEngine(bundle.Path().c_str());
            printf("StartEngine returned\n");
        });
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(1, outcome.exitCode) << outcome.output;
        EXPECT_EQ("Mono path[0] = '" + bundle.ManagedPath() + "'\n" + row.line + "   engine intialization failed\n",
                  WithoutRuntimeVersionNotes(outcome.output));
    }
}

// Run as the failed start-up ends the process: what StartEngine installed
// before anything else, and that no window or device was made.
void PrintInstalledHooks()
{
    const PlayerShutdownHooks shutdown = SetPlayerShutdownHooks(PlayerShutdownHooks());
    printf("shutdown=%d exit=%d preload=%d window=%d\n", shutdown.playerCleanup == &PlayerCleanup,
           shutdown.exitProcess != nullptr, GetPlayerLoopNeighbours().preloadUpdateForFrame != nullptr,
           GetGfxDevicePtr() != nullptr || GetMainGLSurface().framebuffer != 0);

    // The time manager tells the device's time and sleeps on it.
    DeviceClock& clock = DeviceClock::Get();
    clock.AdvanceTo(clock.Now() + 2.5);
    const double told = GetTimeManagerClock().monotonicSeconds();
    GetTimeManagerClock().sleep(0.25);
    printf("clock told=%d slept=%.2f\n", told == clock.Now() - 0.25, clock.Now() - told);
    // The engine's monotonic clock and processor count are the device's.
    printf("platform clock=%d processors=%d\n", GetPlatformInfo().monotonicSeconds == &GetDeviceMonotonicSeconds,
           GetProcessorCount() == GetDeviceProcessorCount());
    // The player's device questions and the screen manager are the device's.
    CreateScreenManager();
    printf("player language=%d reachability=%d screen=%d\n", PlayerPlatform::GetSystemLanguage() == GetSystemLanguage(),
           PlayerPlatform::GetInternetReachability() == GetInternetReachability(),
           dynamic_cast<ScreenManagerIPhone*>(GetScreenManagerPtr()) != nullptr);
    // The scripts' device questions are the device's: a setting made through
    // them is the input layer's.
    DeviceScripting& scripting = GetDeviceScripting();
    scripting.SetMultiTouchEnabled(!IsMultiTouchEnabled());
    const bool reached = scripting.IsMultiTouchEnabled() == IsMultiTouchEnabled();
    printf("scripts device=%d reached=%d\n", &scripting == &GetDeviceScriptingIPhone(), reached);

    // The device's statistics display presents: the frame's numbers are kept.
    RecordingGfxDevice* device = new RecordingGfxDevice();
    SetGfxDevice(device);
    device->frameStats.draws.calls = 3;
    device->frameStats.draws.triangles = 12;
    GetGfxPlatformHooks().publishFrameStats(device->frameStats);
    printf("presented calls=%d triangles=%d\n", GetPresentedFrameStats().draws.calls,
           GetPresentedFrameStats().draws.triangles);
    // No multisampled surface: no framebuffer is a multisampled offscreen target.
    const GfxPlatformHooks& platform = GetGfxPlatformHooks();
    printf("offscreen target hook=%d answer=%d\n", platform.isMultisampledOffscreenTarget != nullptr,
           platform.isMultisampledOffscreenTarget != nullptr && platform.isMultisampledOffscreenTarget(5));
    // Textures: finished loads upload between loading steps, a device reload
    // uploads them again, screen reads follow the window, and grabs of a
    // multisampled screen resolve it first.
    const GfxResourceReloadHooks reload = SetGfxResourceReloadHooks(GfxResourceReloadHooks());
    const Texture2DHooks textures = SetTexture2DHooks(Texture2DHooks());
    printf("textures upload=%d reload=%d window=%d resolve=%d size=%d\n",
           GetEngineLoadingHooks().uploadFinishedTextures == &Texture2D::IntegrateLoadedTextures,
           reload.reloadTextures == &ReloadAllTextures, textures.getWindowRect != nullptr,
           platform.resolveScreenInto != nullptr, platform.getScreenSize != nullptr);
    // Render textures: the pool made and deleted with the engine and
    // collected every frame, its clean-ups, the reload's release, the
    // render manager's viewports, and the lightmaps of additive levels.
    const EngineLoadingHooks& loading = GetEngineLoadingHooks();
    const RenderTextureHooks renderTextures = GetRenderTextureHooks();
    printf("render textures create=%d collect=%d delete=%d clear=%d release=%d reload=%d viewports=%d,%d "
           "lightmaps=%d,%d\n",
           loading.createRenderBufferManager == &CreateRenderBufferManager,
           GetPlayerLoopNeighbours().collectRenderBuffers == &GarbageCollectRenderBuffers,
           loading.deleteRenderBufferManager == &DeleteRenderBufferManager,
           loading.clearRenderBufferCaches == &ClearRenderBufferCaches,
           loading.releaseTemporaryRenderTextures == &ReleaseTemporaryRenderTextures,
           reload.releaseRenderTextures == &RenderTexture::ReleaseAll,
           renderTextures.getScreenViewport == &GetRenderManagerScreenViewport,
           renderTextures.getCurrentCameraViewport == &GetCurrentCameraScreenViewportRect,
           loading.getLightmapCount == &GetLightmapCountOf, loading.appendLightmaps == &AppendLightmapsOf);
    // Particle systems step in the frame and once after each level load.
    // They reach the queued renderers and the delayed destruction through the player.
    printf("particles frame=%d level=%d renderers=%d destroy=%d\n",
           GetPlayerLoopNeighbours().updateParticleEmitters == &ParticleEmitter::UpdateAllEmitters,
           GetEngineLoadingHooks().updateParticlesAndQueuedRenderers == &UpdateParticlesAndQueuedRenderers,
           GetParticlePlayerHooks().updateQueuedRenderers != nullptr,
           GetParticlePlayerHooks().destroyObjectDelayed == &DestroyObjectDelayed);
    // Cameras read the player's rendering path and quality level.
    const CameraSettingsHooks cameras = SetCameraSettingsHooks(CameraSettingsHooks());
    printf("cameras path=%d antiAliasing=%d softParticles=%d\n", cameras.getPlayerRenderingPath != nullptr,
           cameras.getAntiAliasing != nullptr, cameras.getSoftParticles != nullptr);
    // The job workers come and go with the engine; skinning runs in the frame.
    printf("jobs create=%d destroy=%d skinning=%d\n", loading.createJobScheduler == &CreateJobScheduler,
           loading.destroyJobScheduler == &DestroyJobScheduler,
           GetPlayerLoopNeighbours().updateSkinnedMeshes == &SkinnedMeshRenderer::UpdateSkinnedMeshesForFrame);
    // The GUI manager and clip stack live with the engine; the frame hands
    // the GUI its events and one repaint; "OnGUI" behaviours join its list.
    const MonoBehaviourListHooks lists = SetMonoBehaviourListHooks(MonoBehaviourListHooks());
    printf("gui create=%d delete=%d clear=%d flush=%d events=%d repaint=%d scripts=%d\n",
           loading.createGUIGlobals == &CreateGUIGlobals, loading.deleteGUIGlobals == &DeleteGUIGlobals,
           loading.clearGUIClipStack == &ClearGUIClipStack, loading.flushTextMeshCache == &TextMeshGenerator2::FlushCache,
           GetPlayerLoopNeighbours().deliverGUIInputEvents != nullptr,
           GetPlayerLoopNeighbours().guiRepaint != nullptr, lists.addGUIScript != nullptr);
    // Each GUI behaviour gets its native control-ID list; the in-game
    // windows' managed list is made after each script-assembly load.
    const MonoBehaviourGUIHooks guiLists = SetMonoBehaviourGUIHooks(MonoBehaviourGUIHooks());
    SetMonoBehaviourGUIHooks(guiLists);
    printf("gui lists new=%d delete=%d global=%d windows=%d\n", guiLists.newIDList != nullptr,
           guiLists.deleteIDList != nullptr, guiLists.getGlobalIDList != nullptr,
           GetScriptAssembliesLoadedHook() == &RenewInGameWindowsIDList);
    // Lights keep their halos and flares, flares see the fog, cameras the level's sky.
    const LightEffectHooks& effects = GetLightEffectHooks();
    const FlareSettingsHooks flares = SetFlareSettingsHooks(FlareSettingsHooks());
    printf("effects halos=%d flares=%d fog=%d sky=%d\n", effects.addHalo != nullptr && effects.updateHalo != nullptr,
           effects.addFlare != nullptr && effects.resolveFlare != nullptr, flares.calcFogFactor != nullptr,
           GetCameraRenderHooks().getRenderSettingsSkybox != nullptr);
    // "OnRenderImage" behaviours join their camera's image effects.
    printf("image effects add=%d remove=%d\n", lists.addImageFilter != nullptr, lists.removeImageFilter != nullptr);
    // The scripts' generator from the virtual run's start date.
    printf("random seed=%u\n", GetScriptingRandom().GetSeed());
    fflush(stdout);
}

TEST(StartEngine, InstallsTheEngineHooksBeforeAnythingStarts)
{
    TestBundle bundle;
    bundle.LinkManagedAssemblies();
    ChildOutcome outcome = RunCapturingOutput([&] {
        DeviceClock::Get().SetMode(kDeviceClockVirtual);
        atexit(&PrintInstalledHooks);
        StartEngine(bundle.Path().c_str());
    });
    EXPECT_EQ(1, outcome.exitCode) << outcome.output;
    EXPECT_NE(std::string::npos, outcome.output.find("   engine intialization failed\n"
                                                     "shutdown=1 exit=0 preload=1 window=0\n"
                                                     "clock told=1 slept=0.25\n"
                                                     "platform clock=1 processors=1\n"
                                                     "player language=1 reachability=1 screen=1\n"
                                                     "scripts device=1 reached=1\n"))
        << outcome.output;
    EXPECT_NE(std::string::npos, outcome.output.find("presented calls=3 triangles=12\n"
                                                     "offscreen target hook=1 answer=0\n"
                                                     "textures upload=1 reload=1 window=1 resolve=1 size=1\n"
                                                     "render textures create=1 collect=1 delete=1 clear=1 release=1 "
                                                     "reload=1 viewports=1,1 lightmaps=1,1\n"
                                                     "particles frame=1 level=1 renderers=1 destroy=1\n"
                                                     "cameras path=1 antiAliasing=1 softParticles=1\n"
                                                     "jobs create=1 destroy=1 skinning=1\n"
                                                     "gui create=1 delete=1 clear=1 flush=1 events=1 repaint=1 scripts=1\n"
                                                     "gui lists new=1 delete=1 global=1 windows=1\n"
                                                     "effects halos=1 flares=1 fog=1 sky=1\n"
                                                     "image effects add=1 remove=1\n"
                                                     "random seed=788918400\n"))
        << outcome.output;
}

// ------------------------------------------------------------ the device factory

TEST(CreateWindowAndGfxDevice, MakesTheWindowAndTheES2DeviceAndSizesTheScreen)
{
    ChildOutcome outcome = RunCapturingOutput([] {
        Screen::Main().SetBounds(320, 480);
        Screen::Main().SetScale(1);
        CreateScreenManager();
        // Until the shell has registered its calls there is no window to make.
        printf("without the shell device=%d\n", CreateWindowAndGfxDevice() != nullptr);
        RegisterShellWithEngine();
        GfxDevice* device = CreateWindowAndGfxDevice();
        const GLSurface& surface = GetMainGLSurface();
        printf("device=%d renderer=%d screen=%dx%d surface=%.0fx%.0f\n", device != nullptr,
               device != nullptr ? (int)device->renderer : -1, GetScreenManager().GetWidth(),
               GetScreenManager().GetHeight(), surface.width, surface.height);
        // Extensions are whole words of the context's list.
        printf("extensions discard=%d prefix=%d unknown=%d\n", IsGLExtensionAvailable("GL_EXT_discard_framebuffer"),
               IsGLExtensionAvailable("GL_EXT_discard"), IsGLExtensionAvailable("GL_ZORVA_no_such_extension"));
    });
    EXPECT_TRUE(outcome.exited) << outcome.output;
    EXPECT_EQ(0u, outcome.output.find("without the shell device=0\n")) << outcome.output;
    EXPECT_NE(std::string::npos, outcome.output.find("device=1 renderer=8 screen=320x480 surface=320x480\n"
                                                     "extensions discard=1 prefix=0 unknown=0\n"))
        << outcome.output;
}

// ------------------------------------------------------------ a whole start-up

struct StartCase
{
    int defaultScreenOrientation;
    const char* autorotation;
    int antiAliasing;
    int requested;
    int mask;
    int msaa;
    // The window's width: the screen of the requested orientation from the start.
    int window;
};

// How far the start-up came, printed as the process ends (a failed start-up
// ends it with exit) or right after a successful one.
void PrintStartState()
{
    ScreenManager* screen = GetScreenManagerPtr();
    printf("started=%d requested=%d mask=%d msaa=%d window=%d\n", IsEngineStarted(),
           screen != nullptr ? GetRequestedOrientation() : -1, screen != nullptr ? screen->GetAllowedAutorotationMask() : -1,
           GetMSAASampleCount(0), GetRenderManagerPtr() != nullptr ? (int)GetRenderManagerWindowRect().width : -1);
    fflush(stdout);
}

// The engine cannot start while subsystems whose global managers it needs
// are not built: the start-up then ends after the window exists, and what
// came before it is checked.
const char* const kManagersNotBuilt = "PlayerInitEngineGraphics: PlayerLoadGlobalManagers:  Missing ";

TEST(StartEngine, SettingsReachTheScreenBeforeTheWindowAndTheQualityLevelAfterStartUp)
{
    const StartCase cases[] = {
        { 2, "  allowedAutorotateToPortrait = false\n  allowedAutorotateToLandscapeRight = true\n"
             "  allowedAutorotateToLandscapeLeft = false\n  allowedAutorotateToPortraitUpsideDown = false",
          2, 4, 8, 2, 480 },
        { 3, "  allowedAutorotateToPortrait = true\n  allowedAutorotateToLandscapeRight = false\n"
             "  allowedAutorotateToLandscapeLeft = true\n  allowedAutorotateToPortraitUpsideDown = true",
          8, 3, 7, 4, 480 },
        { 1, "  allowedAutorotateToPortrait = true\n  allowedAutorotateToLandscapeRight = true\n"
             "  allowedAutorotateToLandscapeLeft = false\n  allowedAutorotateToPortraitUpsideDown = false",
          0, 2, 9, 0, 320 },
    };
    for (const StartCase& row : cases)
    {
        SCOPED_TRACE(row.defaultScreenOrientation);
        ScopedDeviceHome home;
        TestBundle bundle;
        bundle.LinkManagedAssemblies();
        ASSERT_EQ("", bundle.Build(GlobalManagersDescription(
                          true, FormatString("  defaultScreenOrientation = %d\n%s\n", row.defaultScreenOrientation, row.autorotation),
                          FormatString("  m_DefaultMobileQuality = 3\n  Good.antiAliasing = %d\n", row.antiAliasing))));
        ChildOutcome outcome = RunCapturingOutput([&] {
            Screen::Main().SetBounds(320, 480);
            Screen::Main().SetScale(1);
            printf("before start msaa=%d\n", GetMSAASampleCount(0));
            atexit(&PrintStartState);
            // As the application shell starts the engine.
            ShellEngine::StartEngine(bundle.Path().c_str());
            exit(0);
        });
        ASSERT_TRUE(outcome.exited) << outcome.output;
        EXPECT_NE(std::string::npos, outcome.output.find("before start msaa=0\n")) << outcome.output;
        const bool started = outcome.exitCode == 0;
        if (!started)
        {
            EXPECT_EQ(1, outcome.exitCode);
            ASSERT_NE(std::string::npos, outcome.output.find(kManagersNotBuilt)) << outcome.output;
            EXPECT_NE(std::string::npos, outcome.output.find("   gfx intialization failed\n")) << outcome.output;
        }
        EXPECT_NE(std::string::npos,
                  outcome.output.find(FormatString("started=%d requested=%d mask=%d msaa=%d window=%d\n", started,
                                                   row.requested, row.mask, started ? row.msaa : 0, row.window)))
            << outcome.output;
    }
}
}

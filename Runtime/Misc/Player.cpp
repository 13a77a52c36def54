#include "Runtime/Misc/Player.h"

#include <cmath>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/QueuedScriptMessages.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/BlockArena.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kLevelNotInBuildLine = 238;

struct PlayerState
{
    bool insideLoop = false;
    bool firstFrame = true;
    int pauseState = kPlayerRunning;
    int targetFrameRate = -1;
    PlayerFrameStats frameStats = {};
    int globalFrameCounter = 0;
};

PlayerState gPlayer;
PlayerLoopStepTimes* gStepTimes = nullptr;

const char* const kStepNames[kPlayerLoopStepCount] = {
    "present",     "frame start",     "loading",    "delayed calls", "fixed behaviours", "animation",
    "physics",     "behaviours",      "audio",      "particles",     "renderers",        "script messages",
    "cameras",     "GUI repaint",     "end of frame", "frame end",
};

// The step timer of one frame: each lap gives the time since the previous
// one to a step. Without a record it reads no clock.
class StepLaps
{
public:
    explicit StepLaps(PlayerLoopStepTimes* times) : m_Times(times), m_Last(times ? GetGfxTimerTicks() : 0) {}
    void Lap(PlayerLoopStep step)
    {
        if (m_Times == nullptr)
            return;
        const uint64_t now = GetGfxTimerTicks();
        m_Times->ticks[step] += now - m_Last;
        m_Last = now;
    }
    void EndFrame()
    {
        Lap(kPlayerLoopStepFrameEnd);
        if (m_Times != nullptr)
            ++m_Times->frames;
    }

private:
    PlayerLoopStepTimes* const m_Times;
    uint64_t m_Last;
};

// Adds the time from construction to destruction to one statistics field.
class PhaseTimer
{
public:
    explicit PhaseTimer(uint64_t& total) : m_Total(total), m_Start(GetGfxTimerTicks()) {}
    ~PhaseTimer() { m_Total += GetGfxTimerTicks() - m_Start; }
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;

private:
    uint64_t& m_Total;
    uint64_t m_Start;
};

void Call(void (*hook)())
{
    if (hook != nullptr)
        hook();
}

void RunDelayedCalls(int modeMask)
{
    PhaseTimer timer(gPlayer.frameStats.delayedCallTime);
    GetDelayedCallManager().Update(modeMask);
}

void RunBehaviourPass(BaseBehaviourManager* manager, uint64_t& total)
{
    PhaseTimer timer(total);
    if (manager != nullptr)
        manager->Update();
}

void SendApplicationPause(bool paused)
{
    MessageData data;
    data.SetBool(paused);
    SendMessageToAllActiveGameObjects(kOnApplicationPause, data);
}
}

// One frame. Its steps keep a fixed order, each named where it starts: the
// guard against recursion, cursor focus, the previous frame's statistics, the
// frame's start and clock, the managers' per-frame work, input axes and
// start-up calls, the fixed steps, GUI events, the behaviour passes with their
// delayed calls, animation, physics and audio, the renderers, script messages,
// rendering and the frame's end.
bool PlayerLoop(bool batchMode, bool doRendering)
{
    // A frame never starts inside another one.
    if (gPlayer.insideLoop)
    {
        LogMessage("PlayerLoop called recursively!", 0, ZORVA_SOURCE_FILE, 1137, kLogModeError, 0, 0);
        return true;
    }
    gPlayer.insideLoop = true;
    StepLaps laps(gStepTimes);

    const PlayerLoopNeighbours& hooks = GetPlayerLoopNeighbours();
    GfxDevice& device = GetGfxDevice();
    InputManager& input = GetInputManager();
    TimeManager& time = GetTimeManager();
    PlayerFrameStats& stats = gPlayer.frameStats;

    // Cursor focus: the mouse is over the screen.
    if (!batchMode)
    {
        ScreenManager& screen = GetScreenManager();
        const Vector2f& mouse = input.GetMousePosition();
        const bool inside = mouse.x >= 0.0f && mouse.x <= (float)screen.GetWidth() &&
                            mouse.y >= 0.0f && mouse.y <= (float)screen.GetHeight();
        screen.SetCursorFocus(inside);
    }

    // Previous frame's statistics: the frame rendered by the previous call is shown now.
    if (!gPlayer.firstFrame)
    {
        if (!batchMode)
            device.ReportFrameStats();
        ResetFrameStats(device.frameStats);
        stats = PlayerFrameStats();
    }
    gPlayer.firstFrame = false;
    laps.Lap(kPlayerLoopStepPresent);

    // Frame start: the device, whether the world plays, the clock at the target rate.
    device.BeginFrame();
    const bool playing = IsWorldPlaying();
    time.Sync(CalculateTargetFrameRate());
    time.Update();
    laps.Lap(kPlayerLoopStepFrameStart);

    // Web streams and the preload queue.
    Call(hooks.updateWebStreams);
    Call(hooks.preloadUpdateForFrame);

    // The scene's update, with its frame number.
    if (hooks.sceneUpdate != nullptr)
        hooks.sceneUpdate(time.GetSceneFrameCount() & 0xFFFF);
    time.IncreaseSceneFrameCount();

    // Render buffers, then text and GUI housekeeping.
    Call(hooks.collectRenderBuffers);
    Call(hooks.textAndGUIHousekeeping);

    // Input axes follow the keys and buttons of this frame.
    if (playing)
        input.UpdateAxes();
    laps.Lap(kPlayerLoopStepLoading);

    // Start-up calls, among them the first calls of newly added scripts.
    RunDelayedCalls(DelayedCallManager::kRunStartupFrame);
    laps.Lap(kPlayerLoopStepDelayedCalls);

    // Physics' own update while time stands still.
    if (std::fabs(time.GetTimeScale()) < 1e-6f)
        Call(hooks.physicsUpdateWhileTimeStopped);
    laps.Lap(kPlayerLoopStepPhysics);

    // Fixed steps: as many as the fixed clock owes, each with the fixed behaviours, animation and physics.
    int fixedSteps = 0;
    while (time.StepFixedTime())
    {
        if (playing)
        {
            if (fixedSteps == 0)
                Call(hooks.physicsBeginFixedSteps);
            laps.Lap(kPlayerLoopStepPhysics);
            Call(hooks.audioFixedUpdate);
            laps.Lap(kPlayerLoopStepAudio);
            RunBehaviourPass(GetFixedBehaviourManager(), stats.fixedBehaviourTime);
            laps.Lap(kPlayerLoopStepFixedBehaviours);
            {
                PhaseTimer timer(stats.animationTime);
                Call(hooks.animationFixedUpdate);
            }
            laps.Lap(kPlayerLoopStepAnimation);
            {
                PhaseTimer timer(stats.physicsStepTime);
                Call(hooks.physicsFixedStep);
            }
            laps.Lap(kPlayerLoopStepPhysics);
            RunDelayedCalls(DelayedCallManager::kRunFixedFrameRate);
            laps.Lap(kPlayerLoopStepDelayedCalls);
        }
        // When not playing the step only advances the fixed clock.
        ++fixedSteps;
    }

    // The count of fixed steps, and physics after the last one.
    stats.fixedSteps = fixedSteps;
    if (playing)
        Call(hooks.physicsEndFixedSteps);
    laps.Lap(kPlayerLoopStepPhysics);

    // Text-field input before the GUI events, to spot a text field focused by them.
    const bool textFieldInputBefore = input.GetTextFieldInput();

    // GUI events. The queue holds one frame's events: what the GUI leaves (all of
    // them while there is no GUI) is dropped, so that taps cannot pile up.
    Call(hooks.deliverGUIInputEvents);
    if (GUIManager* gui = GetGUIManagerPtr())
        gui->ClearEventQueue();

    // Behaviours, then the calls delayed to this frame.
    RunBehaviourPass(GetBehaviourManager(), stats.behaviourTime);
    laps.Lap(kPlayerLoopStepBehaviours);
    RunDelayedCalls(DelayedCallManager::kRunDynamicFrameRate);
    laps.Lap(kPlayerLoopStepDelayedCalls);

    // Animation, physics and network of the frame.
    if (playing)
    {
        {
            PhaseTimer timer(stats.animationTime);
            Call(hooks.animationUpdate);
        }
        laps.Lap(kPlayerLoopStepAnimation);
        Call(hooks.physicsFrameUpdate);
        laps.Lap(kPlayerLoopStepPhysics);
        Call(hooks.networkUpdate);
        Call(hooks.masterServerUpdate);
        laps.Lap(kPlayerLoopStepLoading);
    }

    // Late behaviours, then the calls delayed to after them.
    RunBehaviourPass(GetLateBehaviourManager(), stats.behaviourTime);
    laps.Lap(kPlayerLoopStepBehaviours);
    RunDelayedCalls(DelayedCallManager::kRunDynamicFrameRate);
    laps.Lap(kPlayerLoopStepDelayedCalls);

    // Audio and particles.
    Call(hooks.audioUpdate);
    laps.Lap(kPlayerLoopStepAudio);
    Call(hooks.updateParticleEmitters);
    laps.Lap(kPlayerLoopStepParticles);

    // Physics hands its poses to the renderers.
    const bool deviceValid = device.IsValidState();
    if (playing && doRendering && deviceValid)
        Call(hooks.physicsBeforeRender);
    laps.Lap(kPlayerLoopStepPhysics);

    // Renderers and skinned meshes are brought up to date.
    {
        PhaseTimer timer(stats.rendererUpdateTime);
        Call(hooks.updateQueuedRenderers);
        if (doRendering && deviceValid)
            Call(hooks.updateSkinnedMeshes);
    }
    laps.Lap(kPlayerLoopStepRenderers);

    // Messages queued for scripts during the frame.
    DeliverQueuedScriptMessages(GetScriptMessageQueue());
    laps.Lap(kPlayerLoopStepScriptMessages);

    // Update-only behaviours.
    RunBehaviourPass(GetUpdateManager(), stats.behaviourTime);
    laps.Lap(kPlayerLoopStepBehaviours);

    // Rendering: offscreen and screen cameras, the GUI, the end-of-frame calls.
    if (!batchMode && doRendering && deviceValid)
    {
        PhaseTimer timer(stats.renderTime);
        Call(hooks.renderOffscreenCameras);
        Call(hooks.renderScreenCameras);
        laps.Lap(kPlayerLoopStepCameras);
        Call(hooks.guiRepaint);
        laps.Lap(kPlayerLoopStepGUIRepaint);
        RunEndOfFrameCalls();
        Call(hooks.sceneEndOfFrame);
        laps.Lap(kPlayerLoopStepEndOfFrame);
    }
    else if (!deviceValid)
    {
        LogMessage("Skipped rendering frame because GfxDevice is in invalid state (device lost)", 0, ZORVA_SOURCE_FILE,
                   1466, kLogModeWarning, 0, 0);
    }
    else if (batchMode && doRendering)
    {
        RunEndOfFrameCalls();
        laps.Lap(kPlayerLoopStepEndOfFrame);
    }

    // Frame end: the device, the screen's pending requests, the input frame, the frame counter.
    device.EndFrame();
    GetScreenManager().ApplyPendingRequests();
    input.EndFrame();
    ++gPlayer.globalFrameCounter;

    // The key press that focused a text field is not also game input.
    if (input.GetTextFieldInput() && !textFieldInputBefore)
        input.ResetInputState();

    // Native records that finalizers released on the collector's thread are
    // freed here, on the main thread, once no script of the frame runs.
    RunQueuedFinalizerReleases();

    // Per-frame scratch memory never outlives its frame.
    GetFrameArena().Release(false);

    // The frame's plain log lines go out together.
    FlushConsole();
    laps.EndFrame();

    gPlayer.insideLoop = false;
    return true;
}

int CalculateTargetFrameRate()
{
    // The player's own rate, capped at 1000 frames a second.
    int rate = gPlayer.targetFrameRate;
    const int cap = 1000;

    // With vertical sync, the screen's refresh rate divided by the sync count.
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality != nullptr && quality->GetCurrent().vSyncCount > 0)
    {
        int refreshRate = 60;
        if (const ScreenManager* screen = GetScreenManagerPtr())
            refreshRate = screen->GetCurrentResolution().refreshRate;
        if (refreshRate <= 0)
            refreshRate = 60;
        rate = refreshRate / quality->GetCurrent().vSyncCount;
    }

    // A negative rate means no target: the cap.
    if (rate < 0)
        return cap;
    return rate < cap ? rate : cap;
}

int GetTargetFrameRate()
{
    return gPlayer.targetFrameRate;
}

void SetTargetFrameRate(int rate)
{
    gPlayer.targetFrameRate = rate;
}

bool GetRunInBackground()
{
    return GetPlayerSettings().GetRunInBackground();
}

void SetRunInBackground(bool run)
{
    PlayerSettings& settings = GetPlayerSettings();
    if (settings.GetRunInBackground() == run)
        return;
    settings.SetRunInBackground(run);
    if (run)
        SetPlayerPause(kPlayerRunning);
}

void SetPlayerPause(int value)
{
    // Nothing changes for the same state, nor from focus lost to paused without notice.
    if (value == gPlayer.pauseState || (gPlayer.pauseState == kPlayerPausedFocusLost && value == kPlayerPausedWithoutNotice))
        return;
    // The engine is not loaded.
    if (GetBuildSettingsPtr() == nullptr)
        return;

    // Audio pauses with the player.
    if (void (*setAudioPause)(bool) = GetPlayerLoopNeighbours().setAudioPause)
        setAudioPause(value != kPlayerRunning);
    // The first frame after resuming advances by one default step, not by the time spent paused.
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetPause();

    if (value == kPlayerPausedFocusLost)
    {
        // Focus lost: the cursor is released, and scripts hear of the pause.
        if (ScreenManager* screen = GetScreenManagerPtr())
        {
            screen->SetCursorFocus(false);
            screen->SetAllowCursorLock(false);
        }
        gPlayer.pauseState = kPlayerPausedFocusLost;
        SendApplicationPause(true);
    }
    else if (value == kPlayerPausedWithoutNotice)
    {
        // Paused without notice: scripts hear nothing.
        gPlayer.pauseState = kPlayerPausedWithoutNotice;
    }
    else
    {
        // Running again: scripts hear of the resumption.
        gPlayer.pauseState = kPlayerRunning;
        SendApplicationPause(false);
    }
}

int GetPlayerPause()
{
    return gPlayer.pauseState;
}

void RunEndOfFrameCalls()
{
    GetDelayedCallManager().Update(DelayedCallManager::kEndOfFrame);
}

void LoadingIdleSleep()
{
    Thread::Sleep(0.02);
}

void SetPlayerLoopStepTimes(PlayerLoopStepTimes* times)
{
    gStepTimes = times;
}

const char* GetPlayerLoopStepName(int step)
{
    return step >= 0 && step < kPlayerLoopStepCount ? kStepNames[step] : nullptr;
}

const PlayerFrameStats& GetPlayerFrameStats()
{
    return gPlayer.frameStats;
}

int GetGlobalFrameCounter()
{
    return gPlayer.globalFrameCounter;
}

void ResetPlayerStateForTests()
{
    gPlayer = PlayerState();
}

bool IsLevelInAssetBundle(const std::string& name)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    return persistent != nullptr && persistent->IsStreamLoaded("BuildPlayer-" + name);
}

bool ResolveLevelFiles(const std::string& name, int index, std::string& levelFile, std::string& sharedAssetsFile,
                       int& resolvedIndex)
{
    // No level yet.
    levelFile.clear();
    sharedAssetsFile.clear();
    resolvedIndex = -1;

    // A level by name: from a loaded asset bundle, else by its index in the build settings.
    BuildSettings* settings = GetBuildSettingsPtr();
    if (index == -1)
    {
        if (IsLevelInAssetBundle(name))
        {
            levelFile = "BuildPlayer-" + name;
            sharedAssetsFile = levelFile + ".sharedAssets";
            return true;
        }
        index = settings != nullptr ? settings->FindLevelIndex(name) : -1;
    }

    // The level's file and its shared assets, by index.
    const std::string file = settings != nullptr ? settings->GetLevelFileName(index) : std::string();

    // The data folder is the current folder. A file that is there but does
    // not open as a serialized file is damaged: the load is refused, as a
    // missing level's is, and the current scene plays on.
    if (!file.empty() && FileExists(file))
    {
        PersistentManager* persistent = GetPersistentManagerPtr();
        if (persistent != nullptr && persistent->OpenStreamForPath(file) == nullptr)
        {
            ErrorString(CorruptedFileMessage(file));
            return false;
        }
        levelFile = file;
        resolvedIndex = index;
        sharedAssetsFile = FormatString("sharedassets%d.assets", index);
        return true;
    }

    // A level that is neither in a bundle nor in the build settings.
    LogMessageString(FormatString("Level '%s' (%d) couldn't be loaded because it has not been added to the build settings.\n"
                                  "To add a level to the build settings use the menu File->Build Settings...",
                                  name.c_str(), index),
                     0, ZORVA_SOURCE_FILE, kLevelNotInBuildLine, kLogModeError, 0, 0);
    return false;
}

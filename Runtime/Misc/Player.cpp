#include "Runtime/Misc/Player.h"

#include <cmath>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/QueuedScriptMessages.h"
#include "Runtime/Mono/MonoUtility.h"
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

bool PlayerLoop(bool batchMode, bool doRendering)
{
    // 1.
    if (gPlayer.insideLoop)
    {
        LogMessage("PlayerLoop called recursively!", 0, ZORVA_SOURCE_FILE, 1137, kLogModeError, 0, 0);
        return true;
    }
    gPlayer.insideLoop = true;

    const PlayerLoopNeighbours& hooks = GetPlayerLoopNeighbours();
    GfxDevice& device = GetGfxDevice();
    InputManager& input = GetInputManager();
    TimeManager& time = GetTimeManager();
    PlayerFrameStats& stats = gPlayer.frameStats;

    // 2.
    if (!batchMode)
    {
        ScreenManager& screen = GetScreenManager();
        const Vector2f& mouse = input.GetMousePosition();
        const bool inside = mouse.x >= 0.0f && mouse.x <= (float)screen.GetWidth() &&
                            mouse.y >= 0.0f && mouse.y <= (float)screen.GetHeight();
        screen.SetCursorFocus(inside);
    }

    // 3. The frame rendered by the previous call is shown now.
    if (!gPlayer.firstFrame)
    {
        if (!batchMode)
            device.ReportFrameStats();
        ResetFrameStats(device.frameStats);
        stats = PlayerFrameStats();
    }
    gPlayer.firstFrame = false;

    // 4.
    device.BeginFrame();
    // 5.
    const bool playing = IsWorldPlaying();

    // 6.
    time.Sync(CalculateTargetFrameRate());
    time.Update();

    // 7.
    Call(hooks.updateWebStreams);
    // 8.
    Call(hooks.preloadUpdateForFrame);

    // 9.
    if (hooks.sceneUpdate != nullptr)
        hooks.sceneUpdate(time.GetSceneFrameCount() & 0xFFFF);
    time.IncreaseSceneFrameCount();

    // 10.
    Call(hooks.collectRenderBuffers);
    // 11.
    Call(hooks.textAndGUIHousekeeping);

    // 12.
    if (playing)
        input.UpdateAxes();

    // 13. Among them the first calls of newly added scripts.
    RunDelayedCalls(DelayedCallManager::kRunStartupFrame);

    // 14.
    if (std::fabs(time.GetTimeScale()) < 1e-6f)
        Call(hooks.physicsUpdateWhileTimeStopped);

    // 15.
    int fixedSteps = 0;
    while (time.StepFixedTime())
    {
        if (playing)
        {
            if (fixedSteps == 0)
                Call(hooks.physicsBeginFixedSteps);
            Call(hooks.audioFixedUpdate);
            RunBehaviourPass(GetFixedBehaviourManager(), stats.fixedBehaviourTime);
            {
                PhaseTimer timer(stats.animationTime);
                Call(hooks.animationFixedUpdate);
            }
            {
                PhaseTimer timer(stats.physicsStepTime);
                Call(hooks.physicsFixedStep);
            }
            RunDelayedCalls(DelayedCallManager::kRunFixedFrameRate);
        }
        // When not playing the step only advances the fixed clock.
        ++fixedSteps;
    }

    // 16.
    stats.fixedSteps = fixedSteps;
    if (playing)
        Call(hooks.physicsEndFixedSteps);

    // 17.
    const bool textFieldInputBefore = input.GetTextFieldInput();

    // 18. The queue holds one frame's events: what the GUI leaves (all of
    // them while there is no GUI) is dropped, so that taps cannot pile up.
    Call(hooks.deliverGUIInputEvents);
    DiscardQueuedGUIEvents();

    // 19.
    RunBehaviourPass(GetBehaviourManager(), stats.behaviourTime);
    // 20.
    RunDelayedCalls(DelayedCallManager::kRunDynamicFrameRate);

    // 21.
    if (playing)
    {
        {
            PhaseTimer timer(stats.animationTime);
            Call(hooks.animationUpdate);
        }
        Call(hooks.physicsFrameUpdate);
        Call(hooks.networkUpdate);
        Call(hooks.masterServerUpdate);
    }

    // 22.
    RunBehaviourPass(GetLateBehaviourManager(), stats.behaviourTime);
    // 23.
    RunDelayedCalls(DelayedCallManager::kRunDynamicFrameRate);

    // 24.
    Call(hooks.audioUpdate);
    // 25.
    Call(hooks.updateParticleEmitters);

    // 26.
    const bool deviceValid = device.IsValidState();
    if (playing && doRendering && deviceValid)
        Call(hooks.physicsBeforeRender);

    // 27.
    {
        PhaseTimer timer(stats.rendererUpdateTime);
        Call(hooks.updateQueuedRenderers);
        if (doRendering && deviceValid)
            Call(hooks.updateSkinnedMeshes);
    }

    // 28.
    DeliverQueuedScriptMessages(GetScriptMessageQueue());

    // 29.
    RunBehaviourPass(GetUpdateManager(), stats.behaviourTime);

    // 30.
    if (!batchMode && doRendering && deviceValid)
    {
        PhaseTimer timer(stats.renderTime);
        Call(hooks.renderOffscreenCameras);
        Call(hooks.renderScreenCameras);
        Call(hooks.guiRepaint);
        RunEndOfFrameCalls();
        Call(hooks.sceneEndOfFrame);
    }
    else if (!deviceValid)
    {
        LogMessage("Skipped rendering frame because GfxDevice is in invalid state (device lost)", 0, ZORVA_SOURCE_FILE,
                   1466, kLogModeWarning, 0, 0);
    }
    else if (batchMode && doRendering)
    {
        RunEndOfFrameCalls();
    }

    // 31.
    device.EndFrame();
    // 32.
    GetScreenManager().ApplyPendingRequests();
    // 33.
    input.EndFrame();
    // 34.
    ++gPlayer.globalFrameCounter;

    // 35. The key press that focused a text field is not also game input.
    if (input.GetTextFieldInput() && !textFieldInputBefore)
        input.ResetInputState();

    // Native records that finalizers released on the collector's thread are
    // freed here, on the main thread, once no script of the frame runs.
    RunQueuedFinalizerReleases();

    // 36. Per-frame scratch memory never outlives its frame.
    GetFrameArena().Release(false);

    // 37.
    gPlayer.insideLoop = false;
    return true;
}

int CalculateTargetFrameRate()
{
    // 1.
    int rate = gPlayer.targetFrameRate;
    const int cap = 1000;

    // 2.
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

    // 3.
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
    // 1.
    if (value == gPlayer.pauseState || (gPlayer.pauseState == kPlayerPausedFocusLost && value == kPlayerPausedWithoutNotice))
        return;
    // 2. The engine is not loaded.
    if (GetBuildSettingsPtr() == nullptr)
        return;

    // 3.
    if (void (*setAudioPause)(bool) = GetPlayerLoopNeighbours().setAudioPause)
        setAudioPause(value != kPlayerRunning);
    // 4. The first frame after resuming advances by one default step, not by the time spent paused.
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetPause();

    if (value == kPlayerPausedFocusLost)
    {
        // 5.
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
        // 6.
        gPlayer.pauseState = kPlayerPausedWithoutNotice;
    }
    else
    {
        // 7.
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
    // 1.
    levelFile.clear();
    sharedAssetsFile.clear();
    resolvedIndex = -1;

    // 2.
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

    // 3.
    const std::string file = settings != nullptr ? settings->GetLevelFileName(index) : std::string();

    // 4. The data folder is the current folder.
    if (!file.empty() && FileExists(file))
    {
        levelFile = file;
        resolvedIndex = index;
        sharedAssetsFile = FormatString("sharedassets%d.assets", index);
        return true;
    }

    // 5.
    LogMessageString(FormatString("Level '%s' (%d) couldn't be loaded because it has not been added to the build settings.\n"
                                  "To add a level to the build settings use the menu File->Build Settings...",
                                  name.c_str(), index),
                     0, ZORVA_SOURCE_FILE, kLevelNotInBuildLine, kLogModeError, 0, 0);
    return false;
}

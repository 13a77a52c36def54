#pragma once
// The player's frame: PlayerLoop runs one whole engine frame in a fixed
// order, and the player's pause state, target frame rate and per-frame
// statistics live here. Main thread only.
#include <cstdint>
#include <string>

// Per-phase times of one frame, in monotonic-clock ticks accumulated over
// the frame; cleared after the previous frame was presented.
struct PlayerFrameStats
{
    uint64_t fixedBehaviourTime;
    uint64_t physicsStepTime;
    uint64_t behaviourTime;
    uint64_t delayedCallTime;
    uint64_t rendererUpdateTime;
    uint64_t animationTime;
    uint64_t renderTime;
    int fixedSteps;
};

// The step timer's steps: the whole frame in the loop's order, every piece
// of it in one step (the GUI events with the behaviours that read them, the
// network with the loading work).
enum PlayerLoopStep
{
    // The previous frame presented (and read back when frames are written).
    kPlayerLoopStepPresent,
    // The device's frame start and the clock.
    kPlayerLoopStepFrameStart,
    // Web streams, the preload queue, the scene's update, render buffers,
    // text housekeeping, input axes, the network.
    kPlayerLoopStepLoading,
    // Every delayed-call pass before rendering: coroutines and invokes.
    kPlayerLoopStepDelayedCalls,
    kPlayerLoopStepFixedBehaviours,
    kPlayerLoopStepAnimation,
    // Fixed steps with the messages they send, the frame update, poses to renderers.
    kPlayerLoopStepPhysics,
    // GUI events, Update, LateUpdate and the update manager's pass.
    kPlayerLoopStepBehaviours,
    kPlayerLoopStepAudio,
    kPlayerLoopStepParticles,
    kPlayerLoopStepRenderers,
    kPlayerLoopStepScriptMessages,
    // Offscreen and screen cameras: culling, batching and drawing.
    kPlayerLoopStepCameras,
    kPlayerLoopStepGUIRepaint,
    // End-of-frame calls and the scene's end of frame.
    kPlayerLoopStepEndOfFrame,
    // The device's frame end, screen requests, input, finalizer releases,
    // scratch memory and the console.
    kPlayerLoopStepFrameEnd,
    kPlayerLoopStepCount
};

// Monotonic-clock nanoseconds per step, added up over the frames timed.
struct PlayerLoopStepTimes
{
    uint64_t ticks[kPlayerLoopStepCount];
    uint64_t frames;
};

// For benchmarks: while a record is set, every PlayerLoop adds its steps'
// times to it; with none (the default) the loop reads no clock for them.
// Set between frames.
void SetPlayerLoopStepTimes(PlayerLoopStepTimes* times);
// "present", "frame start", ...; null past the last step.
const char* GetPlayerLoopStepName(int step);

// Pause states.
enum
{
    kPlayerRunning = 0,
    kPlayerPausedWithoutNotice = 1,
    // The application lost focus, or the player is shutting down.
    kPlayerPausedFocusLost = 2,
};

// Always true. The frame step calls it with batchMode false and doRendering true.
bool PlayerLoop(bool batchMode, bool doRendering);

void SetPlayerPause(int value);
int GetPlayerPause();

int CalculateTargetFrameRate();
// The managed application's target frame rate; -1 sets no limit of its own.
int GetTargetFrameRate();
void SetTargetFrameRate(int rate);

// The player setting "runInBackground". Turning it on resumes a paused player.
bool GetRunInBackground();
void SetRunInBackground(bool run);

// Whether a loaded asset bundle holds the level (its stream "BuildPlayer-<name>").
bool IsLevelInAssetBundle(const std::string& name);
// The files of a level asked for by name (index -1) or by build index; false,
// with an error, for a level that is neither in a bundle nor in the build.
bool ResolveLevelFiles(const std::string& name, int index, std::string& levelFile, std::string& sharedAssetsFile,
                       int& resolvedIndex);

// The delayed-call pass of the end of the frame.
void RunEndOfFrameCalls();
// What the preload manager sleeps while nothing waits for integration.
void LoadingIdleSleep();

const PlayerFrameStats& GetPlayerFrameStats();
// Incremented once per PlayerLoop; the glyph cache stamps glyph use with it.
int GetGlobalFrameCounter();

// Test-only: the state of a new process (first frame pending, running,
// no target frame rate, counters and statistics cleared).
void ResetPlayerStateForTests();

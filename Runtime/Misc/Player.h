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

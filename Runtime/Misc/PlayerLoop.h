#pragma once
// What PlayerLoop calls in areas that install themselves later (physics,
// audio, animation, particles, renderers, cameras, GUI, network, web
// streams, the scene), and the frame step through which the shell runs the
// loop, pauses and quits the player.
//
// Every hook may be null: the area is not linked or not started, and the
// loop goes on without it. Physics, network and master-server hooks answer
// for their own manager being present.
struct PlayerLoopNeighbours
{
    // Polls the compressed web streams' decompression threads.
    void (*updateWebStreams)();
    // Integrates loaded objects within the frame's budget.
    void (*preloadUpdateForFrame)();
    // The scene's per-frame update with the low 16 bits of the scene frame counter.
    void (*sceneUpdate)(int frame);
    // Temporary render textures unused for too long are destroyed.
    void (*collectRenderBuffers)();
    // Text and GUI per-frame housekeeping.
    void (*textAndGUIHousekeeping)();

    void (*physicsUpdateWhileTimeStopped)();
    void (*physicsBeginFixedSteps)();
    void (*audioFixedUpdate)();
    void (*animationFixedUpdate)();
    void (*physicsFixedStep)();
    void (*physicsEndFixedSteps)();

    // Hands the queued GUI input events to the immediate-mode GUI.
    void (*deliverGUIInputEvents)();

    void (*animationUpdate)();
    void (*physicsFrameUpdate)();
    void (*networkUpdate)();
    void (*masterServerUpdate)();
    void (*audioUpdate)();
    void (*updateParticleEmitters)();
    void (*physicsBeforeRender)();
    void (*updateQueuedRenderers)();
    void (*updateSkinnedMeshes)();

    // The cameras that draw into render textures, then those that draw to the screen.
    void (*renderOffscreenCameras)();
    void (*renderScreenCameras)();
    // Clears the text-field-input flag and sends the repaint event.
    void (*guiRepaint)();
    void (*sceneEndOfFrame)();

    // Pauses (true) or resumes all audio.
    void (*setAudioPause)(bool paused);
};

// Installing replaces every entry; the previous set is returned.
PlayerLoopNeighbours SetPlayerLoopNeighbours(const PlayerLoopNeighbours& neighbours);
const PlayerLoopNeighbours& GetPlayerLoopNeighbours();

// What the frame step needs of start-up and shutdown. Start-up installs the
// player shutdown; tests replace the end of the process.
struct PlayerShutdownHooks
{
    void (*playerCleanup)(bool unloadScripts);
    // Null ends the process with exit.
    void (*exitProcess)(int code);
};
PlayerShutdownHooks SetPlayerShutdownHooks(const PlayerShutdownHooks& hooks);

// --- The shell's entry points, once per display tick and on lifecycle events
// Nothing while the player is paused; else one PlayerLoop, and after it, when
// a script asked to quit, the player shutdown and the end of the process (0).
void RunPlayerLoopStep();
// Nothing while the player is paused; else the gyroscope values, then the touches.
void UpdateInputStep();
// Losing focus pauses (state 2), regaining it resumes; the preferences are saved either way.
void SetApplicationPaused(bool paused);
// The player shutdown with script unloading.
void QuitPlayer();

#pragma once
// The seam between the application shell (Classes/) and the engine: the
// engine start-up with its failure lines, and the plain functions through
// which the shell and the engine call each other. Main thread only.
//
// The frame step, the input step, pausing and quitting are in
// Runtime/Misc/PlayerLoop.h (RunPlayerLoopStep, UpdateInputStep,
// SetApplicationPaused, QuitPlayer); the script modules' registration in
// Runtime/Mono/MonoModules.h (RegisterScriptModules).
#include "Platform/Shell/Touch.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Misc/Player.h"

class GfxDevice;
class Window;

// What the engine entry asks of the application shell, which registers its
// calls before it starts the engine (RegisterShellWithEngine in
// Classes/MainWindow.h). An entry left null answers as a shell without that
// part: no window or context (and so no graphics device), nothing to
// present, no multisampled screen to resolve, a screen of no size.
struct EngineShellCalls
{
    // The window, view and controller, the GL context (ES 2.0 first, then
    // ES 1.1) and the main surface; false when no context can be made current.
    bool (*createWindowAndContext)(Window*& window, int& width, int& height, int& api);
    void (*presentMainSurface)();
    // The main surface renders multisampled and the framebuffer is neither of its own.
    bool (*canResolveMSAAInto)(unsigned int targetFramebuffer);
    // Resolves the multisampled main surface into that framebuffer with these
    // attachments; false, doing nothing, unless canResolveMSAAInto holds.
    bool (*resolveMSAAInto)(unsigned int targetFramebuffer, unsigned int colorTexture, unsigned int colorRenderbuffer,
                            unsigned int depthTexture, unsigned int depthRenderbuffer);
    // The main surface's size in pixels.
    void (*getMainSurfaceSize)(int* width, int* height);
};
// Replaces every entry; returns the previous set.
EngineShellCalls SetEngineShellCalls(const EngineShellCalls& calls);

// The device's answers to the engine's questions about its platform: the
// monotonic clock and processor count, the screen manager, the input,
// preferences and device services of the player and the script bindings,
// the screenshots' folder, the graphics driver's faults. StartEngine
// installs them first; a program that runs the engine without starting it
// (a test) calls this itself.
void InstallDevicePlatform();

// Starts the engine on the bundle folder. Returns only on success: each
// failure prints its line and ends the process with exit code 1.
void StartEngine(const char* bundlePath);
// Set once StartEngine has finished.
bool IsEngineStarted();

// Touches reach the platform input with the event's whole touch set.
void ForwardTouchesBegan(const TouchSet& touches, const Event& event);
void ForwardTouchesMoved(const TouchSet& touches, const Event& event);
void ForwardTouchesEnded(const TouchSet& touches, const Event& event);
void ForwardTouchesCancelled(const TouchSet& touches, const Event& event);
void ForwardAcceleration(float x, float y, float z, double timestamp);

// The screen manager's requested orientation (1-5).
int GetRequestedOrientation();
void ApplyScreenOrientation(int orientation);
// The bit (1, 2, 4 or 8) is in the screen manager's allowed-autorotation mask.
bool IsAutorotationAllowed(int bit);
// Player settings "useOSAutorotation", "use32BitDisplayBuffer", "targetResolution".
bool UseOSAutorotation();
bool Use32BitDisplayBuffer();
int GetTargetResolution();
// Keeps 2, 3 and 4 and turns anything else into 1; bit is 1, 2, 4 or 8.
int MapInterfaceOrientation(int orientation, int& bit);
bool IsSupportedGLAPI(int api);
void SetScreenScale(float scale);
float GetScreenScale();
bool IsGLExtensionAvailable(const char* name);
void FinishRendering();
// The default before the engine has started; then the current quality
// level's "antiAliasing" clamped to 0..4.
int GetMSAASampleCount(int defaultCount);
bool IsScreenshotPending();
void CaptureScreenshotFromFramebuffer();

// Window, context and surface through the shell's calls, then the graphics
// device for the context's API; null on failure.
GfxDevice* CreateWindowAndGfxDevice();
// The graphics device's present: the frame's statistics, then the main surface.
void EnginePresentFrame();

// What EnginePresentFrame copied for the frame it presented last.
struct EngineFrameStats
{
    PlayerFrameStats player;
    GfxDeviceStats::DrawCounters draws;
    GfxDeviceStats::BatchCounters batches;
};
const EngineFrameStats& GetPresentedFrameStats();

// "defaultScreenOrientation" of the player settings (0-4) as a requested
// orientation (1-5); 0 for any other value.
int RequestedOrientationForDefault(int defaultScreenOrientation);

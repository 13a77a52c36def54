#pragma once
// The program's window, view, view controller and GL context, and how the
// view turns with the device. Main thread only.
#include "Platform/Shell/ViewGeometry.h"

#include <memory>

class GLContext;
class Window;
class ZorvaViewController;

// Creates the window, the drawable view and its controller, the GL context
// (ES 2.0 first, then ES 1.1) and the main surface. False when no context
// can be created or made current.
bool CreateWindowAndContext(Window*& window, int& width, int& height, int& api);

// The orientation step of every repaint: turns the view when the engine
// wants another orientation.
void UpdateOrientation();
AffineTransform OrientationTransform(int orientation);
ViewRect OrientationBounds(int orientation);
// True when the view must turn; orientation is what it must turn to.
bool GetDesiredOrientation(int& orientation);

ZorvaViewController* GetMainViewController();
// Makes the next autorotation query answer yes and the next rotation
// rebuild the surface.
void SetOrientationChangeForced(bool forced);

// The shell's process-wide state, one of each. The main surface is
// GetMainGLSurface() (Classes/GLSurface.h); the display link belongs to the
// application delegate.
struct ShellState
{
    std::shared_ptr<Window> mainWindow;
    // Keeps the drawable view alive through its controller.
    std::unique_ptr<ZorvaViewController> mainViewController;
    std::unique_ptr<GLContext> context;
    // The system version is at least 3.0 / 3.1 (numeric comparison).
    bool osAtLeast30 = false;
    bool osAtLeast31 = false;
    // The first surface exists; a rotation may rebuild it only after that.
    bool surfaceCreated = false;
    // The orientation (1-4) the view is laid out for.
    int appliedOrientation = 1;
    // The last orientation the system offered in the autorotation query.
    int osProposedOrientation = 0;
    bool orientationChangeForced = false;
    // The player turns the view itself and asked for the device's
    // orientation at start.
    bool orientationNotificationPosted = false;

    ShellState();
    ~ShellState();
};
ShellState& GetShellState();

// The application delegate's release of the window side: the main surface's
// buffers, then the context (forgotten), then the window and its controller.
void DestroyWindowAndContext();

// One is of the portrait kind (1, 2) and the other of the landscape kind (3, 4).
bool OrientationsDifferInKind(int a, int b);

// Gives the engine entry the shell's calls (window and context, present,
// multisampled screen, the main surface's size) and the GL surface the
// engine's answers (display buffer, resolution, samples, screen scale,
// extensions, finish, screenshots). ShellEngine::StartEngine does it before the engine starts.
void RegisterShellWithEngine();

// What the shell asks of the engine: each null entry calls the engine's own
// entry function (PlatformDependent/iPhonePlayer/EngineEntry.h,
// Runtime/Misc/PlayerLoop.h). Tests put their own answers in place.
struct ShellEngineCalls
{
    void (*startEngine)(const char* bundlePath);
    void (*runPlayerLoopStep)();
    void (*updateInputStep)();
    int (*getRequestedOrientation)();
    void (*applyScreenOrientation)(int orientation);
    bool (*isAutorotationAllowed)(int bit);
    bool (*useOSAutorotation)();
    bool (*use32BitDisplayBuffer)();
    int (*getMSAASampleCount)(int defaultCount);
    void (*finishRendering)();
    void (*setApplicationPaused)(bool paused);
    void (*quitPlayer)();
};
// Replaces every entry; returns the previous set.
ShellEngineCalls SetShellEngineCalls(const ShellEngineCalls& calls);

// The engine as the shell reaches it, through the entries above.
namespace ShellEngine
{
void StartEngine(const char* bundlePath);
void RunPlayerLoopStep();
void UpdateInputStep();
int GetRequestedOrientation();
void ApplyScreenOrientation(int orientation);
bool IsAutorotationAllowed(int bit);
bool UseOSAutorotation();
bool Use32BitDisplayBuffer();
int GetMSAASampleCount(int defaultCount);
void FinishRendering();
void SetApplicationPaused(bool paused);
void QuitPlayer();
}

#include "Classes/MainWindow.h"

#include "Classes/EAGLView.h"
#include "Classes/GLSurface.h"
#include "Classes/ZorvaViewController.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/Keyboard.h"
#include "Platform/GL/GLContext.h"
#include "Platform/Shell/Device.h"
#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/Screen.h"
#include "Platform/Shell/SharedApplication.h"
#include "Platform/Shell/View.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
ShellEngineCalls gEngine = {};

// Never destroyed: the process may end from inside a frame (a script's quit),
// and the context must not be torn down by static destruction after the GL
// library's own.
ShellState* gState = new ShellState();

View* MainView()
{
    ZorvaViewController* controller = GetMainViewController();
    return controller != nullptr ? controller->GetView() : nullptr;
}

void GetMainSurfaceSize(int* width, int* height)
{
    const GLSurface& surface = GetMainGLSurface();
    *width = int(surface.width);
    *height = int(surface.height);
}

// Turns the view to the orientation, filling the screen in it; the status
// bar, and with it the touches, follow.
void LayOutViewForOrientation(View& view, int orientation)
{
    view.SetTransform(OrientationTransform(orientation));
    view.SetBounds(OrientationBounds(orientation));
    SharedApplication::Get().SetStatusBarOrientation(orientation >= 1 && orientation <= 4 ? orientation : 1);
}
} // namespace

ShellState::ShellState() = default;
ShellState::~ShellState() = default;

ShellState& GetShellState()
{
    return *gState;
}

ShellEngineCalls SetShellEngineCalls(const ShellEngineCalls& calls)
{
    ShellEngineCalls previous = gEngine;
    gEngine = calls;
    return previous;
}

void RegisterShellWithEngine()
{
    EngineShellCalls shell = {};
    shell.createWindowAndContext = &CreateWindowAndContext;
    shell.presentMainSurface = &PresentMainSurface;
    shell.canResolveMSAAInto = &CanResolveMSAAInto;
    shell.resolveMSAAInto = &ResolveMSAAInto;
    shell.getMainSurfaceSize = &GetMainSurfaceSize;
    SetEngineShellCalls(shell);

    GLSurfaceEngineCalls surface = {};
    surface.use32BitDisplayBuffer = &::Use32BitDisplayBuffer;
    surface.getTargetResolution = &GetTargetResolution;
    surface.getMSAASampleCount = &::GetMSAASampleCount;
    surface.setScreenScale = &SetScreenScale;
    surface.isGLExtensionAvailable = &IsGLExtensionAvailable;
    surface.finishRendering = &::FinishRendering;
    surface.isScreenshotPending = &IsScreenshotPending;
    surface.captureScreenshotFromFramebuffer = &CaptureScreenshotFromFramebuffer;
    SetGLSurfaceEngineCalls(surface);
}

namespace ShellEngine
{
void StartEngine(const char* bundlePath)
{
    if (gEngine.startEngine != nullptr)
    {
        gEngine.startEngine(bundlePath);
        return;
    }
    RegisterShellWithEngine();
    ::StartEngine(bundlePath);
}

void RunPlayerLoopStep()
{
    if (gEngine.runPlayerLoopStep != nullptr)
        gEngine.runPlayerLoopStep();
    else
        ::RunPlayerLoopStep();
}

void UpdateInputStep()
{
    if (gEngine.updateInputStep != nullptr)
        gEngine.updateInputStep();
    else
        ::UpdateInputStep();
}

int GetRequestedOrientation()
{
    return gEngine.getRequestedOrientation != nullptr ? gEngine.getRequestedOrientation() : ::GetRequestedOrientation();
}

void ApplyScreenOrientation(int orientation)
{
    if (gEngine.applyScreenOrientation != nullptr)
        gEngine.applyScreenOrientation(orientation);
    else
        ::ApplyScreenOrientation(orientation);
}

bool IsAutorotationAllowed(int bit)
{
    return gEngine.isAutorotationAllowed != nullptr ? gEngine.isAutorotationAllowed(bit) : ::IsAutorotationAllowed(bit);
}

bool UseOSAutorotation()
{
    return gEngine.useOSAutorotation != nullptr ? gEngine.useOSAutorotation() : ::UseOSAutorotation();
}

bool Use32BitDisplayBuffer()
{
    return gEngine.use32BitDisplayBuffer != nullptr ? gEngine.use32BitDisplayBuffer() : ::Use32BitDisplayBuffer();
}

int GetMSAASampleCount(int defaultCount)
{
    return gEngine.getMSAASampleCount != nullptr ? gEngine.getMSAASampleCount(defaultCount)
                                                  : ::GetMSAASampleCount(defaultCount);
}

void FinishRendering()
{
    if (gEngine.finishRendering != nullptr)
        gEngine.finishRendering();
    else
        ::FinishRendering();
}

void SetApplicationPaused(bool paused)
{
    if (gEngine.setApplicationPaused != nullptr)
        gEngine.setApplicationPaused(paused);
    else
        ::SetApplicationPaused(paused);
}

void QuitPlayer()
{
    if (gEngine.quitPlayer != nullptr)
        gEngine.quitPlayer();
    else
        ::QuitPlayer();
}
} // namespace ShellEngine

bool OrientationsDifferInKind(int a, int b)
{
    return IsLandscapeOrientation(a) != IsLandscapeOrientation(b);
}

bool CreateWindowAndContext(Window*& window, int& width, int& height, int& api)
{
    ShellState& state = GetShellState();

    // Window, drawable view and controller over the whole screen.
    const ViewRect bounds = Screen::Main().GetBounds();
    state.mainWindow = std::make_shared<Window>(bounds);
    std::shared_ptr<EAGLView> view = std::make_shared<EAGLView>(bounds);
    state.mainViewController.reset(new ZorvaViewController());
    if (state.osAtLeast30)
        state.mainViewController->SetWantsFullScreenLayout(true);
    state.mainViewController->SetView(view);
    state.mainWindow->AddSubview(view);

    // The view starts out in the orientation the engine asks for, so that
    // its surface, the screen and the first level are never of another
    // shape. (In automatic mode the system has proposed none yet.)
    state.appliedOrientation = 1;
    int orientation = 0;
    if (GetDesiredOrientation(orientation))
    {
        LayOutViewForOrientation(*view, orientation);
        state.appliedOrientation = orientation;
    }

    // The player turns the view itself: have the device's orientation
    // reported once. The system answers from the run loop, once the window
    // is key; posted here, nothing would be asked (no key window yet).
    if (!ShellEngine::UseOSAutorotation())
    {
        state.orientationNotificationPosted = true;
        RunLoop::Main().Perform(kRunLoopDefaultMode, [] { Device::Current().PostOrientationDidChangeNotification(); });
    }

    // The context: OpenGL ES 2.0 first, then 1.1.
    if (!state.context)
    {
        state.context = GLContext::Create(kGLContextAPIOpenGLES2);
        if (!state.context)
            state.context = GLContext::Create(kGLContextAPIOpenGLES1);
        if (!state.context)
            return false;
    }
    if (!GLContext::SetCurrent(state.context.get()))
    {
        state.context.reset();
        SetShellGLContext(nullptr);
        return false;
    }
    SetShellGLContext(state.context.get());

    // The main surface, the viewport, and the window on screen.
    GLSurface& surface = GetMainGLSurface();
    InitGLSurface(view.get(), ShellEngine::Use32BitDisplayBuffer() ? GL_RGBA8_OES : GL_RGB565_OES,
                  GL_DEPTH_COMPONENT16_OES, ShellEngine::GetMSAASampleCount(0), surface);
    gGL.glViewport(0, 0, static_cast<GLsizei>(surface.width), static_cast<GLsizei>(surface.height));
    CheckGLError(ZORVA_SOURCE_FILE, __LINE__);
    state.mainWindow->MakeKeyAndVisible();
    view.reset();

    // The shell's answers.
    window = state.mainWindow.get();
    width = static_cast<int>(surface.width);
    height = static_cast<int>(surface.height);
    api = state.context->GetAPI();
    state.surfaceCreated = true;
    return true;
}

void DestroyWindowAndContext()
{
    ShellState& state = GetShellState();
    if (state.context)
        DestroySurfaceBuffers(GetMainGLSurface());
    if (GLContext::GetCurrent() == state.context.get())
        GLContext::SetCurrent(nullptr);
    SetShellGLContext(nullptr);
    state.context.reset();
    // The input layer and the movie player find their views through the
    // window: they must not keep the one that goes now.
    if (GetMainWindow() == state.mainWindow.get())
        SetMainWindow(nullptr);
    state.mainWindow.reset();
    state.mainViewController.reset();
    state.surfaceCreated = false;
}

AffineTransform OrientationTransform(int orientation)
{
    // 1 identity, 2 a half turn, 3 a quarter turn, 4 a quarter turn back.
    return InterfaceOrientationTransform(orientation);
}

ViewRect OrientationBounds(int orientation)
{
    const ViewRect screen = Screen::Main().GetBounds();
    if (IsLandscapeOrientation(orientation))
        return MakeViewRect(screen.origin.y, screen.origin.x, screen.size.height, screen.size.width);
    return screen;
}

bool GetDesiredOrientation(int& orientation)
{
    const ShellState& state = GetShellState();
    const int requested = ShellEngine::GetRequestedOrientation();
    orientation = requested == 5 ? state.osProposedOrientation : requested;
    return orientation != 0 && orientation != state.appliedOrientation;
}

void UpdateOrientation()
{
    int orientation = 0;
    if (!GetDesiredOrientation(orientation))
        return;
    View* view = MainView();
    if (view == nullptr)
        return;
    ShellState& state = GetShellState();

    // The simulated view system changes at once, so there is no animation
    // transaction to open here.
    ShellEngine::FinishRendering();
    HideKeyboardForRotation();

    LayOutViewForOrientation(*view, orientation);
    ShellEngine::ApplyScreenOrientation(orientation);

    // Between portrait and landscape the surface changes size: two frames are
    // rendered at the new size unseen, and the second one is shown.
    if (OrientationsDifferInKind(orientation, state.appliedOrientation))
    {
        GLSurface& surface = GetMainGLSurface();
        DestroySurfaceBuffers(surface);
        CreateSurfaceBuffers(view, surface);
        presentSuppressed = true;
        ShellEngine::RunPlayerLoopStep();
        ShellEngine::RunPlayerLoopStep();
        ShellEngine::FinishRendering();
        presentSuppressed = false;
        PresentSurface(surface);
    }

    ShowKeyboardAfterRotation();
    state.appliedOrientation = orientation;
}

ZorvaViewController* GetMainViewController()
{
    return GetShellState().mainViewController.get();
}

void SetOrientationChangeForced(bool forced)
{
    GetShellState().orientationChangeForced = forced;
}

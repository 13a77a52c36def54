#include "Tests/Classes/ShellTestFixture.h"

#include "Classes/GLSurface.h"
#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLPresentedFrames.h"
#include "Platform/Sensors/Accelerometer.h"
#include "Platform/Shell/Device.h"
#include "Platform/Shell/DeviceClock.h"
#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/Screen.h"
#include "Platform/Shell/SharedApplication.h"
#include "Platform/Shell/TextInput.h"
#include "PlatformDependent/iPhonePlayer/Keyboard.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/iPhoneVideo.h"

#include <sstream>

FakeEngine gFakeEngine;

namespace
{
void Trace(const std::string& text)
{
    gFakeEngine.trace.push_back(text);
}

void FakeFrameStep()
{
    Trace("frame");
    ++gFakeEngine.frameSteps;
    // Recorded before the early return, so steps that draw nothing still count.
    gFakeEngine.framesSuppressed.push_back(presentSuppressed);
    gFakeEngine.frameThreads.push_back(std::this_thread::get_id());
    if (!gFakeEngine.frameStepsRender)
        return;
    // Presenting comes before the clear, so a step's colour reaches the screen only with the next
    // step's present.
    PresentMainSurface();
    const GLSurface& surface = GetMainGLSurface();
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer);
    gGL.glViewport(0, 0, static_cast<GLsizei>(surface.width), static_cast<GLsizei>(surface.height));
    // The counter has already gone up: step 1 gives 1, red; step 2 gives 2, green; step 3 gives 0,
    // blue.
    const int channel = gFakeEngine.frameSteps % 3;
    gGL.glClearColor(channel == 1 ? 1.0f : 0.0f, channel == 2 ? 1.0f : 0.0f, channel == 0 ? 1.0f : 0.0f, 1.0f);
    gGL.glClear(GL_COLOR_BUFFER_BIT);
}

// Entries match the table's members by position. They read gFakeEngine when called, so a test can
// change an answer midway.
const ShellEngineCalls kFakeCalls = {
    [](const char* bundle) {
        Trace(std::string("start ") + bundle);
        if (gFakeEngine.windowCreatedAtStart)
        {
            EXPECT_TRUE(CreateMainWindow());
        }
    },
    &FakeFrameStep,
    [] { Trace("input"); },
    [] { return gFakeEngine.requestedOrientation; },
    [](int orientation) { Trace("apply " + std::to_string(orientation)); },
    [](int bit) { return (gFakeEngine.allowedAutorotationMask & bit) != 0; },
    [] { return gFakeEngine.useOSAutorotation; },
    [] { return gFakeEngine.use32BitDisplayBuffer; },
    [](int defaultCount) { return defaultCount; },
    [] {},
    [](bool paused) { Trace(paused ? "pause 1" : "pause 0"); },
    [] { Trace("quit"); },
};

void ResetDevice()
{
    SharedApplication::Get().ResetLifecycle();
    Device::Current().ResetOrientation();
    DeviceClock::Get().SetMode(kDeviceClockVirtual);
    Screen::Main().SetBounds(320, 480);
    Screen::Main().SetScale(1);
    SimulatedDevice::Get().SetSystemVersion("4.3");
    Accelerometer::Shared().SetDelegate(nullptr);
    // Emptied before the timers are cancelled, so a timer started by a drained source goes too.
    while (RunLoop::Main().GetPendingSourceCount(kRunLoopDefaultMode) > 0)
        RunLoop::Main().RunInMode(kRunLoopDefaultMode, 0, false);
    RunLoop::Main().CancelAllTimers();
    ResetMoviePlayback();
    SetMovieOrientationChangeHook(nullptr);
    ResetKeyboard();
    SystemKeyboard::Shared().Reset();
    SetMainWindow(nullptr);
}

void ResetShellState()
{
    // Torn down first, so the assignments below have the last word on these fields.
    DestroyWindowAndContext();
    ShellState& state = GetShellState();
    state.osAtLeast30 = false;
    state.osAtLeast31 = false;
    state.appliedOrientation = 1;
    state.osProposedOrientation = 0;
    state.orientationChangeForced = false;
    state.orientationNotificationPosted = false;
    presentSuppressed = false;
}
} // namespace

void ShellFixture::SetUp()
{
    ResetDevice();
    SharedApplication::Get().SetTerminationHandler([this] { ++terminations; });
    ResetShellState();
    // Replaces the whole record, so no trace or setting carries over from the previous test.
    gFakeEngine = FakeEngine();
    m_PreviousCalls = SetShellEngineCalls(kFakeCalls);
    // The tests look at what the screen shows.
    SetPresentedFramesKept(true);
}

void ShellFixture::TearDown()
{
    // Runs while the fake table is still installed; the previous one returns only after the window
    // is gone.
    ResetShellState();
    SetShellEngineCalls(m_PreviousCalls);
    ResetDevice();
    SetPresentedFramesKept(false);
}

::testing::AssertionResult CreateMainWindow()
{
    Window* window = nullptr;
    int width = 0, height = 0, api = 0;
    if (!CreateWindowAndContext(window, width, height, api))
        return ::testing::AssertionFailure() << "no window and context";
    if (window == nullptr || window != GetShellState().mainWindow.get())
        return ::testing::AssertionFailure() << "the window given is not the main window";
    return ::testing::AssertionSuccess();
}

std::vector<std::string> ShellLines(const std::string& console)
{
    std::vector<std::string> lines;
    std::istringstream stream(console);
    std::string line;
    while (std::getline(stream, line))
    {
        // Searching back from position 0 matches a prefix only: "-> ready" is kept, "say -> ready"
        // is dropped.
        if (line.rfind("-> ", 0) == 0 || line.rfind("WARNING -> ", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

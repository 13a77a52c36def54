#include "Classes/AppController.h"

#include "Classes/GLSurface.h"
#include "Classes/MainWindow.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "PlatformDependent/iPhonePlayer/Keyboard.h"
#include "PlatformDependent/iPhonePlayer/iPhoneVideo.h"
#include "Platform/Analytics/Analytics.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/StringCompare.h"
#include "Platform/Shell/Device.h"
#include "Platform/Shell/DeviceClock.h"
#include "Platform/Shell/DisplayLink.h"
#include "Platform/Shell/RunLoop.h"
#include "Runtime/Utilities/LogAssert.h"

#include <chrono>
#include <string>
#include <thread>

namespace
{
const double kFallbackFramePeriod = 1.0 / 30.0;
const double kOverrunSleep = 0.001;
const double kSourceDrainTimeout = 0.001;
const double kAccelerometerUpdateInterval = 1.0 / 60.0;
const int kDisplayLinkFrameInterval = 2;

// Numeric comparison: any answer but "ascending" means at least that version.
bool SystemVersionAtLeast(const std::string& version, const char* minimum)
{
    return CompareStringsNumerically(version, minimum) >= 0;
}

void SleepSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The fallback frame thread: asks the main thread for a repaint and waits
// for it, so frames never overlap; then sleeps out the rest of the period.
void RunFrameThread(AppController* controller, std::shared_ptr<std::atomic<bool>> alive)
{
    DeviceClock& clock = DeviceClock::Get();
    while (alive->load())
    {
        const double start = clock.Now();
        RunLoop::Main().PerformAndWait([controller, alive] {
            if (alive->load())
                controller->Repaint();
        });
        const double rest = kFallbackFramePeriod - (clock.Now() - start);
        if (rest < -kOverrunSleep)
            SleepSeconds(kOverrunSleep);
        if (rest > 0)
            SleepSeconds(rest);
    }
}
} // namespace

AppController::AppController()
    : m_AccelerometerSampleSeen(false), m_AccelerometerCountdown(0), m_ResignedActive(false),
    m_FrameThreadStarted(false), m_Terminated(false), m_Alive(std::make_shared<std::atomic<bool>>(true))
{
}

AppController::~AppController()
{
    m_Alive->store(false);
    if (m_DisplayLink)
        m_DisplayLink->Invalidate();
    m_DisplayLink.reset();
    // The shared accelerometer must not keep a delegate that is gone.
    if (Accelerometer::Shared().GetDelegate() == this)
        Accelerometer::Shared().SetDelegate(nullptr);
    DestroyWindowAndContext();
}

void AppController::ApplicationDidFinishLaunching(SharedApplication& application)
{
    ConsolePrintf("-> applicationDidFinishLaunching()\n");
    AnalyticsStartSession(AnalyticsApplicationKey());
    Device& device = Device::Current();
    if (!device.IsGeneratingOrientationNotifications())
        device.BeginGeneratingOrientationNotifications();
    StartZorva(application);
}

void AppController::StartZorva(SharedApplication&)
{
    // The system version decides the frame driver.
    ShellState& state = GetShellState();
    const std::string version = Device::Current().GetSystemVersion();
    state.osAtLeast30 = SystemVersionAtLeast(version, "3.0");
    state.osAtLeast31 = SystemVersionAtLeast(version, "3.1");

    // Returns only on success; the window and context are made on its way.
    ShellEngine::StartEngine(MainBundlePath().c_str());

    ProbeGLExtensions();

    // Every second refresh: 30 frames a second on a 60 Hz screen.
    if (m_DisplayLink)
        m_DisplayLink->Invalidate();
    m_DisplayLink.reset();
    if (state.osAtLeast31)
    {
        m_DisplayLink.reset(new DisplayLink([this](DisplayLink&) { RepaintDisplayLink(); }));
        m_DisplayLink->SetFrameInterval(kDisplayLinkFrameInterval);
        m_DisplayLink->AddToRunLoop(RunLoop::Current(), kRunLoopDefaultMode);
    }

    RegisterAccelerometer();

    // The keyboard's delegate; a movie that lets the next rotation through
    // sets the shell's flag for it.
    CreateKeyboardDelegate();
    SetMovieOrientationChangeHook(&SetOrientationChangeForced);

    // Without a display link a frame thread drives the frames.
    if (!m_DisplayLink)
    {
        m_FrameThreadStarted = true;
        std::thread(RunFrameThread, this, m_Alive).detach();
    }

    // Two frames at once, before the frame driver's first tick.
    Repaint();
    Repaint();
}

void AppController::RegisterAccelerometer()
{
    Accelerometer& accelerometer = Accelerometer::Shared();
    accelerometer.SetDelegate(nullptr);
    accelerometer.SetUpdateInterval(kAccelerometerUpdateInterval);
    accelerometer.SetDelegate(this);
}

void AppController::RepaintDisplayLink()
{
    // Touches, samples and timers reach the input layer before the frame.
    m_DisplayLink->SetPaused(true);
    RunLoopRunResult result;
    do
        result = RunLoop::Current().RunInMode(kRunLoopDefaultMode, kSourceDrainTimeout, true);
    while (result == kRunLoopRunHandledSource);
    m_DisplayLink->SetPaused(false);
    Repaint();
}

void AppController::StartRendering()
{
    RunFrameThread(this, m_Alive);
}

void AppController::Repaint()
{
    // After termination the player is shut down; the system ends the process
    // before another frame, so none may run here either.
    if (m_Terminated)
        return;
    ShellEngine::UpdateInputStep();
    ShellEngine::RunPlayerLoopStep();
    UpdateOrientation();

    // Watchdog: while no sample ever came, or the accelerometer lost its
    // delegate, register again at once and then every 90 repaints. A device
    // without samples would repeat the line three times a minute: it is said
    // once.
    if (m_AccelerometerSampleSeen && Accelerometer::Shared().GetDelegate() != nullptr)
        return;
    if (m_AccelerometerCountdown <= 0)
    {
        if (!m_ForcedRegistrationPrinted)
            ConsolePrintf("-> force accelerometer registration\n");
        m_ForcedRegistrationPrinted = true;
        RegisterAccelerometer();
        m_AccelerometerCountdown = kAccelerometerRegistrationInterval;
    }
    --m_AccelerometerCountdown;
}

void AppController::DidAccelerate(Accelerometer&, const Acceleration& acceleration)
{
    ForwardAcceleration(static_cast<float>(acceleration.x), static_cast<float>(acceleration.y),
                        static_cast<float>(acceleration.z), acceleration.timestamp);
    m_AccelerometerSampleSeen = true;
}

void AppController::ApplicationWillResignActive(SharedApplication&)
{
    ConsolePrintf("-> applicationDidResignActive()\n");
    ShellEngine::SetApplicationPaused(true);
    m_ResignedActive = true;
}

void AppController::ApplicationDidBecomeActive(SharedApplication&)
{
    ConsolePrintf("-> applicationDidBecomeActive()\n");
    if (m_ResignedActive)
        ShellEngine::SetApplicationPaused(false);
    m_ResignedActive = false;
}

void AppController::ApplicationDidEnterBackground(SharedApplication&)
{
    ConsolePrintf("-> applicationDidEnterBackground()\n");
    AnalyticsCloseSession();
    AnalyticsUpload();
}

void AppController::ApplicationWillEnterForeground(SharedApplication&)
{
    ConsolePrintf("-> applicationWillEnterForeground()\n");
    AnalyticsResumeSession();
    AnalyticsUpload();
}

void AppController::ApplicationDidReceiveMemoryWarning(SharedApplication&)
{
    ConsolePrintf("WARNING -> applicationDidReceiveMemoryWarning()\n");
}

void AppController::ApplicationWillTerminate(SharedApplication&)
{
    ConsolePrintf("-> applicationWillTerminate()\n");
    AnalyticsCloseSession();
    AnalyticsUpload();
    m_Terminated = true;
    ShellEngine::QuitPlayer();
}

/*
 * Sets up a simulated device around each test and takes it apart afterwards, resetting the shared
 * input state on both sides. SetUp connects the input manager, a 320 by 480 view and the
 * accelerometer to the input layer; tests then report finger changes and run the probe script.
 * Frame runs a whole input frame around the script's method while Call runs the method alone, and
 * both hand back the trace. Probe has to come before either, since they use the script it stores.
 */
#include "Tests/Runtime/Mono/DeviceInputFixture.h"

#include "Platform/Sensors/LocationManager.h"
#include "Platform/Sensors/MotionManager.h"
#include "Platform/Shell/Device.h"
#include "Platform/Shell/DeviceClock.h"
#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/SharedApplication.h"
#include "Platform/Shell/TextInput.h"
#include "PlatformDependent/iPhonePlayer/Keyboard.h"
#include "PlatformDependent/iPhonePlayer/LocationService.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/iPhoneVideo.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Tests/Support/QueuedGUIEvents.h"

void AccelerationForwarder::DidAccelerate(Accelerometer&, const Acceleration& a)
{
    AddAccelerationSample((float)a.x, (float)a.y, (float)a.z, a.timestamp);
}

void DeviceInputTest::SetUp()
{
    ResetScriptTime();
    DeviceClock::Get().SetMode(kDeviceClockVirtual);
    DeviceClock::Get().Reset();
    ResetPlatformInputState();
    CreateScreenManager();
    SetScreenSize(320, 480);
    m_Input = Object::Produce<InputManager>();
    m_Input->Reset();
    SetManagerInContext(ManagerContext::kInputManager, m_Input);

    m_Window = std::make_shared<Window>(MakeViewRect(0, 0, 320, 480));
    m_View = std::make_shared<ForwardingGLView>(MakeViewRect(0, 0, 320, 480));
    m_View->SetMultipleTouchEnabled(true);
    m_Controller.SetView(m_View);
    m_Window->AddSubview(m_View);
    m_Window->MakeKeyAndVisible();
    SetMainWindow(m_Window.get());
    InitGUIManager();
    InitPlatformInput();
    Accelerometer::Shared().SetDelegate(&m_Forwarder);
    m_GameObject = NewActiveGameObject("Probe");
}

void DeviceInputTest::TearDown()
{
    DestroyTestGameObject(m_GameObject);
    ResetMoviePlayback();
    ResetKeyboard();
    SystemKeyboard::Shared().Reset();
    ResetLocationService();
    SimulatedLocationHardware::Reset();
    SimulatedMotionSensors::Reset();
    // The delegate is a member of this fixture and the shared accelerometer outlives the test, so
    // the pointer is taken back here.
    Accelerometer::Shared().SetDelegate(nullptr);
    CleanupPlatformInput();
    // The main window was set as a raw pointer, so it is cleared before m_Window lets go of the
    // window below.
    SetMainWindow(nullptr);
    ResetPlatformInputState();
    CleanupGUIManager();
    Device::Current().ResetOrientation();
    SharedApplication::Get().SetIdleTimerDisabled(false);
    Drain();
    RunLoop::Main().CancelAllTimers();
    m_Controller.SetView(nullptr);
    m_View.reset();
    m_Window.reset();
    SetManagerInContext(ManagerContext::kInputManager, nullptr);
    DestroySingleObject(m_Input);
    DestroyScreenManager();
    TakeTrace();
}

MonoBehaviour& DeviceInputTest::Probe(const char* className)
{
    // Only the first call uses className; later calls return the script already stored.
    if (m_Probe == nullptr)
        m_Probe = AddTestScript(*m_GameObject, className);
    return *m_Probe;
}

std::string DeviceInputTest::Frame(const char* method, MonoObject* argument)
{
    UpdateGyroValues();
    UpdatePlatformInput();
    CallScript(*m_Probe, method, argument);
    // Closed only after the script has run, so that it still reads this frame's input.
    m_Input->EndFrame();
    return TakeTrace();
}

std::string DeviceInputTest::Call(const char* method, MonoObject* argument)
{
    CallScript(*m_Probe, method, argument);
    return TakeTrace();
}

void DeviceInputTest::Drain()
{
    RunLoop::Main().RunInMode(kRunLoopDefaultMode, 0, false);
}

FingerChange Finger(int finger, TouchPhase phase, float x, float y)
{
    return FingerChange{ finger, phase, MakeViewPoint(x, y), 1 };
}

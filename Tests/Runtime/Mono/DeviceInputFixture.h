#pragma once
// The device as the player has it, for tests of the scripts' input and
// device classes: a key window whose GL view belongs to the main view
// controller, the screen and input managers, a virtual device clock at 0,
// the accelerometer forwarded to the input layer, and the device layer
// (touches, sensors, keyboard, location, movies) put back to a new
// process's state before and after; one game object carries the test's
// probe script.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Sensors/Accelerometer.h"
#include "Platform/Shell/TouchScreen.h"
#include "Platform/Shell/View.h"
#include "Platform/Shell/ViewController.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/ForwardingGLView.h"

// The application delegate's side of the accelerometer.
class AccelerationForwarder : public AccelerometerDelegate
{
public:
    void DidAccelerate(Accelerometer& accelerometer, const Acceleration& acceleration) override;
};

class DeviceInputTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The game object's script of that class, added on the first call.
    MonoBehaviour& Probe(const char* className);
    // One repaint: the input step, the script's call, the end of the input
    // frame; answers the script's trace.
    std::string Frame(const char* method, MonoObject* argument = nullptr);
    // The script's call alone, and its trace.
    std::string Call(const char* method, MonoObject* argument = nullptr);
    // Positions are points of the screen from the top left.
    void Report(const std::vector<FingerChange>& changes, double time) { m_Screen.Report(changes, time); }
    // What the system delivers before the next frame.
    static void Drain();

    InputManager* m_Input = nullptr;
    std::shared_ptr<Window> m_Window;
    std::shared_ptr<ForwardingGLView> m_View;
    ViewController m_Controller;
    TouchScreen m_Screen;
    AccelerationForwarder m_Forwarder;
    GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Probe = nullptr;
};

FingerChange Finger(int finger, TouchPhase phase, float x = 10, float y = 10);

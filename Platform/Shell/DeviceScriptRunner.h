#pragma once
// Plays a device script (DeviceScript.h) on the simulated device.
//
// Attached to a run loop, the runner looks at every refresh (RunLoop.h) for
// the events whose time has come (time <= the refresh's time) and performs
// each as a source in the default mode, in file order, so the shell's drain
// at the display-link tick hands them on before the frame:
//   - touches, to the touch screen (TouchScreen.h), which reaches the views'
//     touch handlers; the touch lines of one time make one report;
//   - accelerometer, gyroscope and device-motion samples, location fixes,
//     failures and settings, to the sensor feed (DeviceSensorFeed.h);
//   - typed text, to the keyboard (SystemKeyboard::Type, TextInput.h);
//   - the tap on Done, to the key window (TapDoneButton, TextInput.h);
//   - the movie length, to the simulated device (SimulatedDevice.h);
//   - orientation, to the device (Device::SetPhysicalOrientation);
//   - lifecycle events, to the shared application (SharedApplication.h).
// At every refresh it also has the feed deliver the answers its sensors owe
// (DeviceSensorFeed::DeliverPendingAnswers), as a source before the events'.
// At the end time it stops the run loop: the refresh of that time is the
// last. Every timestamp is the event's time in the script. Nothing here reads
// the wall clock, so one script always gives the same run.
//
// The runner owns the touch screen, and so every touch it made: keep it as
// long as anyone may hold a touch. Main thread only.
#include "Platform/Shell/DeviceScript.h"
#include "Platform/Shell/TouchScreen.h"

#include <cstddef>
#include <memory>

class DeviceSensorFeed;
class RunLoop;

class DeviceScriptRunner
{
public:
    // The runner keeps the script: move it in when it is large.
    explicit DeviceScriptRunner(DeviceScript script);
    DeviceScriptRunner(DeviceScript script, DeviceSensorFeed& sensors);
    ~DeviceScriptRunner();
    DeviceScriptRunner(const DeviceScriptRunner&) = delete;
    DeviceScriptRunner& operator=(const DeviceScriptRunner&) = delete;

    void Attach(RunLoop& loop);
    void Detach();

    // Events performed as sources so far (a report of touches counts once per line).
    size_t GetPostedEventCount() const { return m_NextEvent; }
    bool HasPostedEverything() const { return m_NextEvent == m_Script.events.size(); }

    TouchScreen& GetTouchScreen() { return m_TouchScreen; }

private:
    void OnRefresh(double time);
    void PostTouches(size_t first, size_t last);
    void PostEvent(const DeviceEvent& event);
    void Dispatch(const DeviceEvent& event);

    DeviceScript m_Script;
    DeviceSensorFeed& m_Sensors;
    TouchScreen m_TouchScreen;
    RunLoop* m_RunLoop;
    int m_ObserverIdentifier;
    size_t m_NextEvent;
    // Sources still queued when the runner goes do nothing.
    std::shared_ptr<int> m_Alive;
};

#pragma once
// The application delegate: launches the engine, drives one engine frame per
// display-link tick, forwards accelerometer samples and reacts to the
// application's lifecycle. Main thread only, except the fallback frame
// thread, which only asks the main thread to repaint.
#include "Platform/Sensors/Accelerometer.h"
#include "Platform/Shell/SharedApplication.h"

#include <atomic>
#include <memory>

class DisplayLink;

class AppController : public ApplicationDelegate, public AccelerometerDelegate
{
public:
    // Repaints between two forced accelerometer registrations while no sample comes.
    static const int kAccelerometerRegistrationInterval = 90;

    AppController();
    // Releases the surface's buffers, the context and the window.
    ~AppController() override;
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    void ApplicationDidFinishLaunching(SharedApplication& application) override;
    void StartZorva(SharedApplication& application);
    void RegisterAccelerometer();
    // The display link's target: pending sources first, then the frame.
    void RepaintDisplayLink();
    void Repaint();
    // Body of the fallback frame thread (systems before 3.1): a repaint on the
    // main thread every 1/30 s, until the controller goes.
    void StartRendering();
    void DidAccelerate(Accelerometer& accelerometer, const Acceleration& acceleration) override;
    void ApplicationWillResignActive(SharedApplication& application) override;
    void ApplicationDidBecomeActive(SharedApplication& application) override;
    void ApplicationDidEnterBackground(SharedApplication& application) override;
    void ApplicationWillEnterForeground(SharedApplication& application) override;
    void ApplicationDidReceiveMemoryWarning(SharedApplication& application) override;
    void ApplicationWillTerminate(SharedApplication& application) override;

    // Null before start-up and on systems before 3.1.
    DisplayLink* GetDisplayLink() const { return m_DisplayLink.get(); }
    bool HasFallbackFrameThread() const { return m_FrameThreadStarted; }
    bool HasSeenAccelerometerSample() const { return m_AccelerometerSampleSeen; }
    int GetAccelerometerCountdown() const { return m_AccelerometerCountdown; }
    bool HasResignedActive() const { return m_ResignedActive; }

private:
    std::unique_ptr<DisplayLink> m_DisplayLink;
    bool m_AccelerometerSampleSeen;
    int m_AccelerometerCountdown;
    // The watchdog's line is printed at its first forced registration only.
    bool m_ForcedRegistrationPrinted = false;
    bool m_ResignedActive;
    bool m_FrameThreadStarted;
    bool m_Terminated;
    // Shared with the fallback frame thread: cleared when the controller goes,
    // so neither the thread nor a repaint it queued touches it afterwards.
    std::shared_ptr<std::atomic<bool>> m_Alive;
};

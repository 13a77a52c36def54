#pragma once
// The current device: its identity as the system reports it, read from the
// simulated device's settings on every call, and its orientation.
//
// The device reports its orientation only while orientation notifications
// are on (0, unknown, otherwise). Each time the device is turned while they
// are on, and each time someone posts the notification, the application's
// autorotation (SharedApplication.h) runs first, then the observers in the
// order they were added. Orientation: main thread only.
#include "Platform/Shell/ObserverList.h"

#include <functional>
#include <string>

// The system's values.
enum DeviceOrientation
{
    kDeviceOrientationUnknown = 0,
    kDeviceOrientationPortrait = 1,
    kDeviceOrientationPortraitUpsideDown = 2,
    kDeviceOrientationLandscapeLeft = 3,
    kDeviceOrientationLandscapeRight = 4,
    kDeviceOrientationFaceUp = 5,
    kDeviceOrientationFaceDown = 6,
};

class Device
{
public:
    static Device& Current();

    std::string GetUniqueIdentifier() const;
    std::string GetSystemVersion() const;
    std::string GetSystemName() const;
    std::string GetModel() const;
    std::string GetName() const;

    int GetOrientation() const;
    // Calls nest: notifications stay on until each begin has had its end.
    void BeginGeneratingOrientationNotifications();
    void EndGeneratingOrientationNotifications();
    bool IsGeneratingOrientationNotifications() const { return m_NotificationRequests > 0; }

    typedef ObserverList<Device&>::Observer OrientationObserver;
    int AddOrientationObserver(OrientationObserver observer);
    void RemoveOrientationObserver(int identifier);
    void PostOrientationDidChangeNotification();

    // The simulated hardware: how the device is held (1-6; other values are
    // ignored). Portrait at start.
    void SetPhysicalOrientation(int orientation);
    int GetPhysicalOrientation() const { return m_PhysicalOrientation; }

    // Back to a new process's state (tests): portrait, notifications off, no observers.
    void ResetOrientation();

private:
    Device();

    int m_PhysicalOrientation;
    int m_NotificationRequests;
    ObserverList<Device&> m_Observers;
};

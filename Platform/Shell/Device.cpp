/*
 * Passes each identity question on to the simulated device and keeps the orientation as two
 * values: how the device is held and how many requests for notifications are open. A turn is
 * stored first, then announced to autorotation and the observers, if a request is open.
 */
#include "Platform/Shell/Device.h"

#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/Shell/SharedApplication.h"

Device& Device::Current()
{
    // Never destroyed: code running at exit may still reach it.
    static Device* device = new Device();
    return *device;
}

Device::Device()
    : m_PhysicalOrientation(kDeviceOrientationPortrait), m_NotificationRequests(0)
{
}

std::string Device::GetUniqueIdentifier() const
{
    return SimulatedDevice::Get().GetUniqueIdentifier();
}

std::string Device::GetSystemVersion() const
{
    return SimulatedDevice::Get().GetSystemVersion();
}

std::string Device::GetSystemName() const
{
    return SimulatedDevice::Get().GetSystemName();
}

std::string Device::GetModel() const
{
    return SimulatedDevice::Get().GetModel();
}

std::string Device::GetName() const
{
    return SimulatedDevice::Get().GetDeviceName();
}

int Device::GetOrientation() const
{
    // The held orientation goes on changing while notifications are off, so the first begin after
    // a turn shows the new one at once, though that turn is never announced.
    return IsGeneratingOrientationNotifications() ? m_PhysicalOrientation : kDeviceOrientationUnknown;
}

void Device::BeginGeneratingOrientationNotifications()
{
    ++m_NotificationRequests;
}

void Device::EndGeneratingOrientationNotifications()
{
    // An end without a begin is ignored; a negative count would swallow the next begin.
    if (m_NotificationRequests > 0)
        --m_NotificationRequests;
}

int Device::AddOrientationObserver(OrientationObserver observer)
{
    return m_Observers.Add(std::move(observer));
}

void Device::RemoveOrientationObserver(int identifier)
{
    m_Observers.Remove(identifier);
}

void Device::PostOrientationDidChangeNotification()
{
    // Posted by hand with notifications off, this hands autorotation 0, not the held orientation.
    SharedApplication::Get().AutorotateToDeviceOrientation(GetOrientation());
    m_Observers.Notify(*this);
}

void Device::SetPhysicalOrientation(int orientation)
{
    if (orientation < kDeviceOrientationPortrait || orientation > kDeviceOrientationFaceDown ||
        orientation == m_PhysicalOrientation)
        return;
    m_PhysicalOrientation = orientation;
    if (IsGeneratingOrientationNotifications())
        PostOrientationDidChangeNotification();
}

void Device::ResetOrientation()
{
    m_PhysicalOrientation = kDeviceOrientationPortrait;
    m_NotificationRequests = 0;
    m_Observers.Clear();
}

/*
 * Keeps one process-wide record of the simulated motion hardware and the managers that exist, and
 * hands scripted readings to them. A manager joins the record when constructed and leaves it when
 * destroyed. Each pushed reading is offered to every manager, and one whose matching updates are
 * off drops it. Availability is consulted when a manager is created or its updates start, not when
 * a reading arrives.
 */
#include "Platform/Sensors/MotionManager.h"

#include <algorithm>
#include <vector>

namespace
{
struct MotionHardware
{
    bool classAvailable = true;
    bool gyroAvailable = true;
    // Managers in creation order; samples reach them in that order.
    std::vector<MotionManager*> managers;
};

// Built on the first call, so it is ready even for a caller that runs during static
// initialisation.
MotionHardware& GetHardware()
{
    static MotionHardware hardware;
    return hardware;
}
}

bool MotionManager::IsClassAvailable()
{
    return GetHardware().classAvailable;
}

// The caller owns the result and must delete it; the hardware's list frees nothing.
MotionManager* MotionManager::Create()
{
    if (!IsClassAvailable())
        return nullptr;
    return new MotionManager();
}

MotionManager::MotionManager()
    : m_GyroActive(false)
    , m_DeviceMotionActive(false)
    , m_AccelerometerActive(false)
    , m_GyroUpdateInterval(0)
    , m_DeviceMotionUpdateInterval(0)
    , m_HasGyroData(false)
    , m_HasDeviceMotion(false)
    , m_GyroData()
    , m_DeviceMotion()
{
    GetHardware().managers.push_back(this);
}

MotionManager::~MotionManager()
{
    std::vector<MotionManager*>& managers = GetHardware().managers;
    // Without this the next push would call a destroyed manager. The order of the others holds: A,
    // B, C without B is A, C.
    managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
}

bool MotionManager::IsGyroAvailable() const
{
    return GetHardware().gyroAvailable;
}

// Without a gyroscope neither the raw rates nor the fused motion exist.
void MotionManager::StartGyroUpdates()
{
    m_GyroActive = IsGyroAvailable();
}

void MotionManager::StopGyroUpdates()
{
    m_GyroActive = false;
}

void MotionManager::StartDeviceMotionUpdates()
{
    // A start without a gyroscope also turns off updates that were running.
    m_DeviceMotionActive = IsGyroAvailable();
}

void MotionManager::StopDeviceMotionUpdates()
{
    m_DeviceMotionActive = false;
}

void MotionManager::ReceiveGyroData(const GyroData& data)
{
    if (!m_GyroActive)
        return;
    m_GyroData = data;
    m_HasGyroData = true;
}

void MotionManager::ReceiveDeviceMotion(const DeviceMotion& motion)
{
    if (!m_DeviceMotionActive)
        return;
    // Overwritten in place, so a pointer taken earlier from GetDeviceMotion shows the new reading.
    m_DeviceMotion = motion;
    m_HasDeviceMotion = true;
}

void SimulatedMotionSensors::SetClassAvailable(bool available)
{
    GetHardware().classAvailable = available;
}

void SimulatedMotionSensors::SetGyroAvailable(bool available)
{
    GetHardware().gyroAvailable = available;
}

void SimulatedMotionSensors::PushGyro(double x, double y, double z, double timestamp)
{
    const GyroData data = { { x, y, z }, timestamp };
    // Receiving only copies the data, so the list cannot change during the loop.
    for (MotionManager* manager : GetHardware().managers)
        manager->ReceiveGyroData(data);
}

void SimulatedMotionSensors::PushDeviceMotion(const DeviceMotion& motion)
{
    for (MotionManager* manager : GetHardware().managers)
        manager->ReceiveDeviceMotion(motion);
}

void SimulatedMotionSensors::Reset()
{
    GetHardware().classAvailable = true;
    GetHardware().gyroAvailable = true;
}

int SimulatedMotionSensors::GetManagerCount()
{
    return (int)GetHardware().managers.size();
}

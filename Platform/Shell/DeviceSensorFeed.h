#pragma once
// Where the device script's sensor samples go. The device's own feed hands
// them to the simulated sensors (Platform/Sensors); tests may put their own
// in its place.
#include "Platform/Sensors/MotionManager.h"

class DeviceSensorFeed
{
public:
    virtual ~DeviceSensorFeed() {}
    virtual void PushAcceleration(double x, double y, double z, double timestamp) = 0;
    virtual void PushGyro(double x, double y, double z, double timestamp) = 0;
    virtual void PushDeviceMotion(const DeviceMotion& motion) = 0;

    // The feed into the simulated sensors.
    static DeviceSensorFeed& Sensors();
};

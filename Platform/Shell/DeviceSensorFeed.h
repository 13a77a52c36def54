#pragma once
// Where the device script's sensor samples, location fixes and location
// settings go. The device's own feed hands them to the simulated sensors
// (Platform/Sensors); tests may put their own in its place.
#include "Platform/Sensors/LocationManager.h"
#include "Platform/Sensors/MotionManager.h"

class DeviceSensorFeed
{
public:
    virtual ~DeviceSensorFeed() {}
    virtual void PushAcceleration(double x, double y, double z, double timestamp) = 0;
    virtual void PushGyro(double x, double y, double z, double timestamp) = 0;
    virtual void PushDeviceMotion(const DeviceMotion& motion) = 0;
    virtual void PushLocation(const LocationFix& fix) = 0;
    virtual void PushLocationFailure() = 0;
    virtual void SetLocationServicesEnabled(bool enabled) = 0;
    // The answers the sensors owe their clients (a denied location start):
    // asked at every refresh, delivered when there are any.
    virtual bool HasPendingAnswers() = 0;
    virtual void DeliverPendingAnswers() = 0;

    // The feed into the simulated sensors.
    static DeviceSensorFeed& Sensors();
};

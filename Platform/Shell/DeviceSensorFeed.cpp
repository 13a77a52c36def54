/*
 * Provides the standard feed, whose overrides forward their arguments unchanged to static
 * functions of the simulated sensors.
 */
#include "Platform/Shell/DeviceSensorFeed.h"

#include "Platform/Sensors/Accelerometer.h"

namespace
{
class SimulatedSensorFeed : public DeviceSensorFeed
{
public:
    void PushAcceleration(double x, double y, double z, double timestamp) override
    {
        SimulatedAccelerometer::Push(x, y, z, timestamp);
    }
    void PushGyro(double x, double y, double z, double timestamp) override
    {
        SimulatedMotionSensors::PushGyro(x, y, z, timestamp);
    }
    void PushDeviceMotion(const DeviceMotion& motion) override
    {
        SimulatedMotionSensors::PushDeviceMotion(motion);
    }
    void PushLocation(const LocationFix& fix) override { SimulatedLocationHardware::PushFix(fix); }
    void PushLocationFailure() override { SimulatedLocationHardware::PushFailure(); }
    void SetLocationServicesEnabled(bool enabled) override { SimulatedLocationHardware::SetServicesEnabled(enabled); }
    // Only the location hardware is asked here, so the runner queues a delivery only when a
    // location answer is owed.
    bool HasPendingAnswers() override { return SimulatedLocationHardware::HasPending(); }
    void DeliverPendingAnswers() override { SimulatedLocationHardware::DeliverPending(); }
};
}

// Built on the first call and then shared; the feed has no data members, so what a push changes
// lies behind it.
DeviceSensorFeed& DeviceSensorFeed::Sensors()
{
    static SimulatedSensorFeed feed;
    return feed;
}

/*
 * A sample pushed by the device script passes through the one shared accelerometer to its delegate
 * before Push returns; nothing is queued or kept.
 */
#include "Platform/Sensors/Accelerometer.h"

Accelerometer& Accelerometer::Shared()
{
    static Accelerometer accelerometer;
    return accelerometer;
}

void Accelerometer::Deliver(const Acceleration& acceleration)
{
    if (m_Delegate != nullptr)
        m_Delegate->DidAccelerate(*this, acceleration);
}

void SimulatedAccelerometer::Push(double x, double y, double z, double timestamp)
{
    const Acceleration acceleration = { x, y, z, timestamp };
    Accelerometer::Shared().Deliver(acceleration);
}

#pragma once
// The device's accelerometer as the system offers it: one shared instance
// that hands each sample to its delegate. On the simulated device the
// samples come from the device script through SimulatedAccelerometer::Push.
// Main thread only, like the run loop that delivers the samples.

// One sample: the device's acceleration in g along its own axes (no rotation
// for the screen orientation), and the system time it was taken at.
struct Acceleration
{
    double x;
    double y;
    double z;
    double timestamp;
};

class Accelerometer;

class AccelerometerDelegate
{
public:
    virtual ~AccelerometerDelegate() {}
    virtual void DidAccelerate(Accelerometer& accelerometer, const Acceleration& acceleration) = 0;
};

class Accelerometer
{
public:
    static Accelerometer& Shared();

    // Null stops delivery; the delegate must outlive its registration.
    void SetDelegate(AccelerometerDelegate* delegate) { m_Delegate = delegate; }
    AccelerometerDelegate* GetDelegate() const { return m_Delegate; }
    // Seconds between samples the delegate asks for. The script decides when
    // samples happen, so the interval is only reported back.
    void SetUpdateInterval(double seconds) { m_UpdateInterval = seconds; }
    double GetUpdateInterval() const { return m_UpdateInterval; }

    // Hands the sample to the delegate; without one it is lost, as a sample
    // taken with no listener is.
    void Deliver(const Acceleration& acceleration);

private:
    Accelerometer() : m_Delegate(nullptr), m_UpdateInterval(0) {}

    AccelerometerDelegate* m_Delegate;
    double m_UpdateInterval;
};

// The device-script side: what the hardware measured, and when.
struct SimulatedAccelerometer
{
    static void Push(double x, double y, double z, double timestamp);
};

#pragma once
// The motion sensors as the system's motion kit offers them: a manager the
// program creates, starts and stops, and reads the latest gyroscope data and
// fused device motion from. On the simulated device the readings come from
// the device script through SimulatedMotionSensors. Main thread only.

struct RotationRate
{
    double x;
    double y;
    double z;
};

struct MotionVector
{
    double x;
    double y;
    double z;
};

struct AttitudeQuaternion
{
    double x;
    double y;
    double z;
    double w;
};

// Raw gyroscope reading, radians per second.
struct GyroData
{
    RotationRate rotationRate;
    double timestamp;
};

// Sensor fusion's answer: attitude, the rotation rate with the gyroscope's
// bias removed, gravity and the user's own acceleration in g.
struct DeviceMotion
{
    AttitudeQuaternion attitude;
    RotationRate rotationRate;
    MotionVector gravity;
    MotionVector userAcceleration;
    double timestamp;
};

class MotionManager
{
public:
    // Whether the motion kit's manager class exists on this system (the
    // program looks it up by name at run time).
    static bool IsClassAvailable();
    // Null when the class does not exist.
    static MotionManager* Create();

    ~MotionManager();
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    bool IsGyroAvailable() const;

    void StartGyroUpdates();
    void StopGyroUpdates();
    bool IsGyroActive() const { return m_GyroActive; }
    void SetGyroUpdateInterval(double seconds) { m_GyroUpdateInterval = seconds; }
    double GetGyroUpdateInterval() const { return m_GyroUpdateInterval; }

    void StartDeviceMotionUpdates();
    void StopDeviceMotionUpdates();
    bool IsDeviceMotionActive() const { return m_DeviceMotionActive; }
    void SetDeviceMotionUpdateInterval(double seconds) { m_DeviceMotionUpdateInterval = seconds; }
    double GetDeviceMotionUpdateInterval() const { return m_DeviceMotionUpdateInterval; }

    void StartAccelerometerUpdates() { m_AccelerometerActive = true; }
    void StopAccelerometerUpdates() { m_AccelerometerActive = false; }
    bool IsAccelerometerActive() const { return m_AccelerometerActive; }

    // The latest reading taken while the updates were on; null before the
    // first one. A reading stays readable after its updates stop.
    const GyroData* GetGyroData() const { return m_HasGyroData ? &m_GyroData : nullptr; }
    const DeviceMotion* GetDeviceMotion() const { return m_HasDeviceMotion ? &m_DeviceMotion : nullptr; }

private:
    friend struct SimulatedMotionSensors;
    MotionManager();

    void ReceiveGyroData(const GyroData& data);
    void ReceiveDeviceMotion(const DeviceMotion& motion);

    bool m_GyroActive;
    bool m_DeviceMotionActive;
    bool m_AccelerometerActive;
    double m_GyroUpdateInterval;
    double m_DeviceMotionUpdateInterval;
    bool m_HasGyroData;
    bool m_HasDeviceMotion;
    GyroData m_GyroData;
    DeviceMotion m_DeviceMotion;
};

// The device-script side: which motion hardware and system support the
// device has, and what it measured. Defaults: the motion kit is present and
// the device has a gyroscope.
struct SimulatedMotionSensors
{
    static void SetClassAvailable(bool available);
    static void SetGyroAvailable(bool available);
    // Reaches every manager whose gyroscope (or device-motion) updates are on.
    static void PushGyro(double x, double y, double z, double timestamp);
    static void PushDeviceMotion(const DeviceMotion& motion);
    // Back to the defaults; managers that exist are not touched.
    static void Reset();
    // How many managers exist.
    static int GetManagerCount();
};

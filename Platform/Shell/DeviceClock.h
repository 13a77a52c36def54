#pragma once
// The device's clock: seconds since the run began. Everything on the
// simulated device that tells time (touch and sensor timestamps, the display
// link, the system's monotonic clock) reads this one clock.
//
// Virtual (the default): time stands still until the run loop moves it on to
// the next screen refresh, so a run takes exactly the same steps however fast
// the machine is. Realtime: time is the wall clock since the run began, and
// moving on means waiting for it.
#include <atomic>
#include <mutex>

enum DeviceClockMode
{
    kDeviceClockVirtual = 0,
    kDeviceClockRealtime = 1,
};

class DeviceClock
{
public:
    // The device's clock.
    static DeviceClock& Get();

    DeviceClock();

    // Changing the mode starts the clock again at 0.
    void SetMode(DeviceClockMode mode);
    DeviceClockMode GetMode() const { return m_Mode.load(); }

    // Seconds since the run began; never decreases. Safe from any thread.
    double Now() const;

    // The calendar: seconds since 1 January 2001, 00:00 UTC (the handheld's
    // reference date). Virtual: the run's fixed start date plus the clock,
    // so a run's dates are the same every time; realtime: the wall clock's.
    double CalendarNow() const;

    // The start date of every virtual run: 1 January 2026, 00:00 UTC.
    static constexpr double kVirtualStartDate = 788918400.0;

    // Virtual: the clock jumps to `time`. Realtime: sleeps until the wall
    // clock reaches it. A time in the past changes nothing.
    void AdvanceTo(double time);

    // Back to 0 (a new run).
    void Reset();

private:
    double WallSeconds() const;

    std::atomic<DeviceClockMode> m_Mode;
    std::atomic<double> m_VirtualTime;
    std::atomic<double> m_WallOrigin;
};

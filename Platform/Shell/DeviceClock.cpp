/*
 * Keeps one time for all threads in atomics. In virtual mode it is a stored number that moves when
 * AdvanceTo is called; in realtime it is the steady clock less the origin that Reset took. SetMode
 * and Reset both start the count again.
 */
#include "Platform/Shell/DeviceClock.h"

#include <chrono>
#include <thread>

DeviceClock& DeviceClock::Get()
{
    // Never destroyed: other threads may still read it at exit.
    static DeviceClock* clock = new DeviceClock();
    return *clock;
}

DeviceClock::DeviceClock()
    : m_Mode(kDeviceClockVirtual), m_VirtualTime(0.0), m_WallOrigin(0.0)
{
    Reset();
}

double DeviceClock::WallSeconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void DeviceClock::SetMode(DeviceClockMode mode)
{
    m_Mode = mode;
    Reset();
}

double DeviceClock::Now() const
{
    if (m_Mode.load() == kDeviceClockVirtual)
        return m_VirtualTime.load();
    // The origin comes from the same steady clock, so setting the system's date does not move this
    // time.
    return WallSeconds() - m_WallOrigin.load();
}

double DeviceClock::CalendarNow() const
{
    if (m_Mode.load() == kDeviceClockVirtual)
        return kVirtualStartDate + m_VirtualTime.load();
    // The system clock counts from 1970; the reference date is 31 years on.
    const double kReferenceDateSince1970 = 978307200.0;
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() - kReferenceDateSince1970;
}

void DeviceClock::AdvanceTo(double time)
{
    if (m_Mode.load() == kDeviceClockVirtual)
    {
        double current = m_VirtualTime.load();
        // A failed exchange reloads `current`, so the loop ends once another thread has moved the
        // clock to `time` or past it; an advance never takes it back.
        while (time > current && !m_VirtualTime.compare_exchange_weak(current, time))
        {
        }
        return;
    }
    const double wait = time - Now();
    if (wait > 0.0)
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

void DeviceClock::Reset()
{
    m_VirtualTime = 0.0;
    m_WallOrigin = WallSeconds();
}

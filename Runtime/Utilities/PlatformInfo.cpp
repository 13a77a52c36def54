#include "Runtime/Utilities/PlatformInfo.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
double HostMonotonicSeconds()
{
    typedef std::chrono::steady_clock Clock;
    static const Clock::time_point origin = Clock::now();
    return std::chrono::duration<double>(Clock::now() - origin).count();
}

int HostProcessorCount()
{
    const unsigned int count = std::thread::hardware_concurrency();
    // The host always has the processor this code runs on.
    return count < 1 ? 1 : static_cast<int>(count);
}

const PlatformInfo kHostInfo = { &HostMonotonicSeconds, &HostProcessorCount };
// The loading thread reads the clock while the main thread installs it.
std::atomic<const PlatformInfo*> gPlatformInfo(&kHostInfo);
}

void SetPlatformInfo(const PlatformInfo* info)
{
    gPlatformInfo.store(info ? info : &kHostInfo);
}

const PlatformInfo& GetPlatformInfo()
{
    return *gPlatformInfo.load();
}

double GetMonotonicSeconds()
{
    return GetPlatformInfo().monotonicSeconds();
}

int GetProcessorCount()
{
    return GetPlatformInfo().processorCount();
}

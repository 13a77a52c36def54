#pragma once
// The monotonic clock and the processor count, as the engine reads them.
// They belong to the platform, which sits above the engine: the engine's
// platform layer installs the device's answers when the engine starts.
// Until then (tools, tests) the host answers: its steady clock, counted from
// the first read, and its processor count.
struct PlatformInfo
{
    // Seconds since the first call; two calls in a row never decrease.
    double (*monotonicSeconds)();
    // At least 1.
    int (*processorCount)();
};

// Null restores the host's answers. The record must outlive its use.
void SetPlatformInfo(const PlatformInfo* info);
const PlatformInfo& GetPlatformInfo();

double GetMonotonicSeconds();
int GetProcessorCount();

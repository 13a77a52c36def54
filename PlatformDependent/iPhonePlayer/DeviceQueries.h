#pragma once
// Questions about the device and its system: the monotonic clock, identity
// and generation, processors, language, user folders, reachability and the
// idle timer.
#include <cstdint>
#include <string>

#include "Runtime/Misc/PlayerPlatform.h"

// Seconds since the first call, from the system's monotonic clock. The
// engine reads it as GetMonotonicSeconds (Runtime/Utilities/PlatformInfo.h)
// once the engine entry has installed it.
double GetDeviceMonotonicSeconds();

enum DeviceGeneration
{
    kDeviceGenerationUnknown = 0,
    kiPhone = 1,
    kiPhone3G = 2,
    kiPhone3GS = 3,
    kiPodTouch1Gen = 4,
    kiPodTouch2Gen = 5,
    kiPodTouch3Gen = 6,
    kiPad1Gen = 7,
    kiPhone4 = 8,
    kiPodTouch4Gen = 9,
    kiPad2Gen = 10,
};

// From the hardware machine name, decided on the first call.
int GetDeviceGeneration();
// The generation a machine name stands for; 0 for names not in the table.
int DeviceGenerationFromMachine(const std::string& machine);

// The engine's GetProcessorCount once installed.
int GetDeviceProcessorCount();

// Each is kept after the first non-empty answer.
std::string GetDeviceUniqueIdentifier();
std::string GetSystemVersion();
std::string GetSystemName();
std::string GetDeviceModel();
std::string GetDeviceName();

// low <= the system version < high, comparing numerically ("4.3.5" lies in
// ["4.3", "5.0")).
bool IsSystemVersionInRange(const char* low, const char* high);


// The device's most preferred language (a SystemLanguage), decided on the first call.
int GetSystemLanguage();
// The language of one preferred-language entry: only two-letter codes are
// known (any case); anything else is kSystemLanguageUnknown.
int SystemLanguageFromPreferredLanguage(const std::string& entry);

// The user's Documents and Caches folders; empty when the device has none.
std::string GetDocumentsPath();
std::string GetCachesPath();


// An InternetReachability value.
int GetInternetReachability();
// The reachability that a successful query's flags mean.
int InternetReachabilityFromFlags(uint32_t flags);

// Whether the screen may dim when the device is idle (the idle timer).
void SetScreenCanDarken(bool canDarken);
bool GetScreenCanDarken();

/*
 * Answers the engine's questions about the device by forwarding to the device queries, joining
 * name and version for the operating system, or returning a fixed value.
 */
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"

#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "Runtime/Utilities/LogAssert.h"

namespace systeminfo
{
int GetProcessorCount()
{
    return GetDeviceProcessorCount();
}

std::string GetProcessorType()
{
    return "ARMv7";
}

std::string GetOperatingSystem()
{
    return FormatString("%s %s", GetSystemName().c_str(), GetSystemVersion().c_str());
}

int GetSystemMemorySize()
{
    return 90;
}

int GetSystemLanguage()
{
    // Without the leading :: this name would find the function itself and recurse forever.
    return ::GetSystemLanguage();
}

std::string GetDocumentsFolder()
{
    return GetDocumentsPath();
}

std::string GetCachesFolder()
{
    return GetCachesPath();
}
}

#pragma once
// What the engine asks the device about itself: the job scheduler sizes its
// workers from the processor count, the path functions and the screenshot
// capture use the folders, and scripts read the rest.
#include <string>

namespace systeminfo
{
int GetProcessorCount();
// Always "ARMv7".
std::string GetProcessorType();
// The system's name and version joined by one blank ("iPhone OS 4.3").
std::string GetOperatingSystem();
// In megabytes; always 90.
int GetSystemMemorySize();
// A SystemLanguage value (DeviceQueries.h).
int GetSystemLanguage();
std::string GetDocumentsFolder();
std::string GetCachesFolder();
}

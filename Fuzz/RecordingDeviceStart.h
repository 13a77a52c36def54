#pragma once
// The start-up of a target whose reader needs the engine's classes and a
// device: the class registry as test programs start it, then the recording
// device installed. Damaged input logs a lot; the console is not what a
// target tests, so it is silenced first.
#include <cstdio>

#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/ClassRegistryStartup.h"
#include "Tests/Support/RecordingGfxDevice.h"

inline RecordingGfxDevice* StartClassesOnRecordingDevice()
{
    SetLogConsoleStreamForTests(std::fopen("/dev/null", "w"));
    StartClassRegistryForTests();
    RecordingGfxDevice* device = new RecordingGfxDevice();
    SetGfxDevice(device);
    return device;
}

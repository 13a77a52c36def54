// Kept apart from the device code: only the player links the shell's factory.
#include "Runtime/GfxDevice/GfxDevice.h"

bool InitializeGfxDevice()
{
    GfxDevice* device = CreateGfxDeviceForContext();
    SetGfxDevice(device);
    return device != nullptr;
}

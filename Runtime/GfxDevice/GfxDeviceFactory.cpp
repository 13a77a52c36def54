#include "Runtime/GfxDevice/GfxDeviceFactory.h"

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
struct GfxDeviceCreator
{
    int api;
    GfxDevice* (*create)();
};

// One row per backend that is built.
const GfxDeviceCreator kGfxDeviceCreators[] = {
    { kGfxDeviceAPIOpenGLES20, &CreateGfxDeviceGLES20 },
    { kGfxDeviceAPIOpenGLES11, &CreateGfxDeviceGLES },
};

GfxDeviceContextFactory gContextFactory = nullptr;
// The device the factory made, owned here.
GfxDevice* gMadeDevice = nullptr;
}

GfxDevice* CreateGfxDeviceForAPI(int api)
{
    for (const GfxDeviceCreator& creator : kGfxDeviceCreators)
    {
        if (creator.api == api)
            return creator.create();
    }
    return nullptr;
}

void SetGfxDeviceContextFactory(GfxDeviceContextFactory factory)
{
    gContextFactory = factory;
}

bool InitializeGfxDevice()
{
    // A device made by an earlier start goes first, while its context is
    // still the current one.
    DestroyGfxDevice();
    GfxDevice* device = gContextFactory ? gContextFactory() : nullptr;
    SetGfxDevice(device);
    gMadeDevice = device;
    return device != nullptr;
}

void DestroyGfxDevice()
{
    GfxDevice* device = gMadeDevice;
    gMadeDevice = nullptr;
    if (device != nullptr && device == GetGfxDevicePtr())
        SetGfxDevice(nullptr);
    delete device;
}

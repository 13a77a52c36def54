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
    GfxDevice* device = gContextFactory ? gContextFactory() : nullptr;
    SetGfxDevice(device);
    return device != nullptr;
}

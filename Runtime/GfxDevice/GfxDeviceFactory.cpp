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

GfxDeviceContextFactory s_ContextFactory = nullptr;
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
    s_ContextFactory = factory;
}

bool InitializeGfxDevice()
{
    GfxDevice* device = s_ContextFactory ? s_ContextFactory() : nullptr;
    SetGfxDevice(device);
    return device != nullptr;
}

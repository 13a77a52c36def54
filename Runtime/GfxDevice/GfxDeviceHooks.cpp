#include "Runtime/GfxDevice/GfxDeviceHooks.h"

#include <utility>

namespace
{
GfxShaderLibraryHooks gShaderLibraryHooks = {};
GfxPlatformHooks gPlatformHooks = {};
} // namespace

GfxShaderLibraryHooks SetGfxShaderLibraryHooks(const GfxShaderLibraryHooks& hooks)
{
    return std::exchange(gShaderLibraryHooks, hooks);
}

const GfxShaderLibraryHooks& GetGfxShaderLibraryHooks()
{
    return gShaderLibraryHooks;
}

GfxPlatformHooks SetGfxPlatformHooks(const GfxPlatformHooks& hooks)
{
    return std::exchange(gPlatformHooks, hooks);
}

const GfxPlatformHooks& GetGfxPlatformHooks()
{
    return gPlatformHooks;
}

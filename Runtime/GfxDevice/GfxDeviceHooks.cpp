#include "Runtime/GfxDevice/GfxDeviceHooks.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
GfxShaderLibraryHooks gShaderLibraryHooks = {};
GfxPlatformHooks gPlatformHooks = {};

std::vector<GfxDeviceLeavingCallback>& LeavingCallbacks()
{
    static std::vector<GfxDeviceLeavingCallback> callbacks;
    return callbacks;
}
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

void AddGfxDeviceLeavingCallback(GfxDeviceLeavingCallback callback)
{
    std::vector<GfxDeviceLeavingCallback>& callbacks = LeavingCallbacks();
    if (callback != nullptr && std::find(callbacks.begin(), callbacks.end(), callback) == callbacks.end())
        callbacks.push_back(callback);
}

void RemoveGfxDeviceLeavingCallback(GfxDeviceLeavingCallback callback)
{
    std::vector<GfxDeviceLeavingCallback>& callbacks = LeavingCallbacks();
    callbacks.erase(std::remove(callbacks.begin(), callbacks.end(), callback), callbacks.end());
}

void NotifyGfxDeviceLeaving()
{
    // A callback may remove itself.
    const std::vector<GfxDeviceLeavingCallback> callbacks = LeavingCallbacks();
    for (GfxDeviceLeavingCallback callback : callbacks)
        callback();
}

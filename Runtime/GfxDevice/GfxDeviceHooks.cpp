/*
 * Stores the function tables installed by the shader library and the platform layer, and runs the
 * callbacks that surround a change of the global device. Both tables start with null entries, so a
 * user tests an entry before calling it. The leaving and arrived lists are separate but share one
 * type and its rules.
 */
#include "Runtime/GfxDevice/GfxDeviceHooks.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
GfxShaderLibraryHooks gShaderLibraryHooks = {};
GfxPlatformHooks gPlatformHooks = {};

// Device callbacks in the order added, each once.
typedef void (*GfxDeviceCallback)();
struct DeviceCallbacks
{
    std::vector<GfxDeviceCallback> list;

    void Add(GfxDeviceCallback callback)
    {
        // Refusing null here lets Run call each entry without a test.
        if (callback != nullptr && std::find(list.begin(), list.end(), callback) == list.end())
            list.push_back(callback);
    }
    void Remove(GfxDeviceCallback callback) { list.erase(std::remove(list.begin(), list.end(), callback), list.end()); }
    void Run() const
    {
        // A callback may remove itself or add others.
        const std::vector<GfxDeviceCallback> callbacks = list;
        // Walking the copy means a callback added during the run waits for the next one, and one
        // removed during it is still called this time.
        for (GfxDeviceCallback callback : callbacks)
            callback();
    }
};

DeviceCallbacks& LeavingCallbacks()
{
    // Built on first use, so callbacks can be added from another file's static initialisers,
    // whatever order those run in.
    static DeviceCallbacks callbacks;
    return callbacks;
}

DeviceCallbacks& ArrivedCallbacks()
{
    static DeviceCallbacks callbacks;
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
    LeavingCallbacks().Add(callback);
}

void RemoveGfxDeviceLeavingCallback(GfxDeviceLeavingCallback callback)
{
    LeavingCallbacks().Remove(callback);
}

void NotifyGfxDeviceLeaving()
{
    LeavingCallbacks().Run();
}

void AddGfxDeviceArrivedCallback(GfxDeviceArrivedCallback callback)
{
    ArrivedCallbacks().Add(callback);
}

void RemoveGfxDeviceArrivedCallback(GfxDeviceArrivedCallback callback)
{
    ArrivedCallbacks().Remove(callback);
}

void NotifyGfxDeviceArrived()
{
    ArrivedCallbacks().Run();
}

/*
 * Passes vibration and URL requests to the platform layer and keeps two process-wide strings, each
 * guarded by its own mutex and returned by value.
 */
#include "PlatformDependent/iPhonePlayer/DeviceServices.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Shell/SharedApplication.h"
#include "Platform/Shell/SystemSound.h"

#include <mutex>

void Vibrate()
{
    PlaySystemSound(kSystemSoundID_Vibrate);
}

void OpenURL(const std::string& text)
{
    URL url;
    if (!URL::FromString(text, &url))
        return;
    SharedApplication::Get().OpenURL(url);
}

static std::mutex gBundlePathMutex;
static std::string gBundlePath;

std::string GetBundlePath()
{
    // Held across the bundle query as well, so simultaneous first callers cannot both fill the
    // string.
    std::lock_guard<std::mutex> lock(gBundlePathMutex);
    if (gBundlePath.empty())
        gBundlePath = MainBundlePath();
    return gBundlePath;
}

static std::mutex gCopyBufferMutex;
static std::string gCopyBuffer;

std::string GetCopyBuffer()
{
    std::lock_guard<std::mutex> lock(gCopyBufferMutex);
    // The copy is made before the lock is released, so a later SetCopyBuffer cannot alter it.
    return gCopyBuffer;
}

void SetCopyBuffer(const std::string& text)
{
    std::lock_guard<std::mutex> lock(gCopyBufferMutex);
    gCopyBuffer = text;
}

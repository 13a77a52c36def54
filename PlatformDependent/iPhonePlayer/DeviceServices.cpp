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

static std::mutex s_BundlePathMutex;
static std::string s_BundlePath;

std::string GetBundlePath()
{
    std::lock_guard<std::mutex> lock(s_BundlePathMutex);
    if (s_BundlePath.empty())
        s_BundlePath = MainBundlePath();
    return s_BundlePath;
}

static std::mutex s_CopyBufferMutex;
static std::string s_CopyBuffer;

std::string GetCopyBuffer()
{
    std::lock_guard<std::mutex> lock(s_CopyBufferMutex);
    return s_CopyBuffer;
}

void SetCopyBuffer(const std::string& text)
{
    std::lock_guard<std::mutex> lock(s_CopyBufferMutex);
    s_CopyBuffer = text;
}

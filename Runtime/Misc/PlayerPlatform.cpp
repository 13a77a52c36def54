#include "Runtime/Misc/PlayerPlatform.h"

#include <utility>

namespace
{
PlayerPlatformHooks s_Hooks = {};
}

PlayerPlatformHooks SetPlayerPlatformHooks(const PlayerPlatformHooks& hooks)
{
    return std::exchange(s_Hooks, hooks);
}

namespace PlayerPlatform
{
void UpdateInput()
{
    if (s_Hooks.updateInput)
        s_Hooks.updateInput();
}

void CleanupInput()
{
    if (s_Hooks.cleanupInput)
        s_Hooks.cleanupInput();
}

void ResetInputAxes()
{
    if (s_Hooks.resetInputAxes)
        s_Hooks.resetInputAxes();
}

int GetTouchCount()
{
    return s_Hooks.getTouchCount ? s_Hooks.getTouchCount() : 0;
}

bool GetTouch(int index, TouchRecord& touch)
{
    return s_Hooks.getTouch != nullptr && s_Hooks.getTouch(index, touch);
}

bool SavePreferences()
{
    return s_Hooks.savePreferences == nullptr || s_Hooks.savePreferences();
}

int GetPreferenceInt(const std::string& key, int defaultValue)
{
    return s_Hooks.getPreferenceInt ? s_Hooks.getPreferenceInt(key, defaultValue) : defaultValue;
}

bool SetPreferenceInt(const std::string& key, int value)
{
    return s_Hooks.setPreferenceInt == nullptr || s_Hooks.setPreferenceInt(key, value);
}

void OpenURL(const std::string& url)
{
    if (s_Hooks.openURL)
        s_Hooks.openURL(url);
}

int GetSystemLanguage()
{
    return s_Hooks.getSystemLanguage ? s_Hooks.getSystemLanguage() : kSystemLanguageUnknown;
}

int GetInternetReachability()
{
    return s_Hooks.getInternetReachability ? s_Hooks.getInternetReachability() : kNotReachable;
}
}

/*
 * Forwards each platform request to a function pointer in one table, gHooks, which
 * SetPlayerPlatformHooks swaps as a whole. Each forwarder tests its own entry before the call, so
 * a partly filled table works, and before the first install the fallbacks answer.
 */
#include "Runtime/Misc/PlayerPlatform.h"

#include <utility>

namespace
{
PlayerPlatformHooks gHooks = {};
}

PlayerPlatformHooks SetPlayerPlatformHooks(const PlayerPlatformHooks& hooks)
{
    return std::exchange(gHooks, hooks);
}

namespace PlayerPlatform
{
void UpdateInput()
{
    if (gHooks.updateInput)
        gHooks.updateInput();
}

void CleanupInput()
{
    if (gHooks.cleanupInput)
        gHooks.cleanupInput();
}

void ResetInputAxes()
{
    if (gHooks.resetInputAxes)
        gHooks.resetInputAxes();
}

int GetTouchCount()
{
    return gHooks.getTouchCount ? gHooks.getTouchCount() : 0;
}

bool GetTouch(int index, TouchRecord& touch)
{
    // With a null entry the caller's record is left as it was, so it may be read only after true.
    return gHooks.getTouch != nullptr && gHooks.getTouch(index, touch);
}

bool SavePreferences()
{
    // A null entry counts as success, so a caller sees false only when an installed hook reports
    // it.
    return gHooks.savePreferences == nullptr || gHooks.savePreferences();
}

int GetPreferenceInt(const std::string& key, int defaultValue)
{
    return gHooks.getPreferenceInt ? gHooks.getPreferenceInt(key, defaultValue) : defaultValue;
}

bool SetPreferenceInt(const std::string& key, int value)
{
    return gHooks.setPreferenceInt == nullptr || gHooks.setPreferenceInt(key, value);
}

void OpenURL(const std::string& url)
{
    if (gHooks.openURL)
        gHooks.openURL(url);
}

int GetSystemLanguage()
{
    return gHooks.getSystemLanguage ? gHooks.getSystemLanguage() : kSystemLanguageUnknown;
}

int GetInternetReachability()
{
    return gHooks.getInternetReachability ? gHooks.getInternetReachability() : kNotReachable;
}
}

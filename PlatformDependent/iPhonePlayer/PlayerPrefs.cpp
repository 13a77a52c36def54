/*
 * Maps typed preferences onto the application's standard user defaults, with no cache of its own.
 * Setters store straight into the defaults, and getters fetch the value and check its stored type
 * before converting it, falling back to the caller's default on a mismatch. Save is the separate
 * step that synchronizes the defaults.
 */
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"

#include "Platform/Foundation/UserDefaults.h"

#include <cstring>
#include <vector>

bool PlayerPrefs::SetInt(const std::string& key, int value)
{
    UserDefaults::Standard().SetInteger(key, value);
    return true;
}

bool PlayerPrefs::SetFloat(const std::string& key, float value)
{
    UserDefaults::Standard().SetFloat(key, value);
    return true;
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    UserDefaults::Standard().SetObject(key, DefaultsValue::String(value));
    return true;
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue)
{
    // A starting value for ValueForKey to fill in; it is not read when the key is missing.
    DefaultsValue value = DefaultsValue::String(std::string());
    if (!UserDefaults::Standard().ValueForKey(key, &value) || !value.IsNumber())
        return defaultValue;
    char type = value.GetObjCType()[0];
    // The empty type is tested separately because strchr also matches the terminating zero. A type
    // of "i" or "q" passes, while "f" or "d" gives the default.
    if (type == '\0' || std::strchr("cCiIsSlLqQ", type) == NULL)
        return defaultValue;
    return value.IntValue();
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue)
{
    DefaultsValue value = DefaultsValue::String(std::string());
    if (!UserDefaults::Standard().ValueForKey(key, &value) || !value.IsNumber())
        return defaultValue;
    const char* type = value.GetObjCType();
    // Integer numbers are not converted: a key holding the integer 1 read with a default of 0.5
    // gives 0.5.
    if (std::strcmp(type, "f") != 0 && std::strcmp(type, "d") != 0)
        return defaultValue;
    return value.FloatValue();
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue)
{
    DefaultsValue value = DefaultsValue::String(std::string());
    if (!UserDefaults::Standard().ValueForKey(key, &value) || !value.IsString())
        return defaultValue;
    return value.GetUTF8String();
}

bool PlayerPrefs::HasKey(const std::string& key)
{
    // Passes no place for the value, so only presence counts, whatever the type.
    return UserDefaults::Standard().ValueForKey(key, NULL);
}

void PlayerPrefs::DeleteKey(const std::string& key)
{
    UserDefaults::Standard().RemoveObjectForKey(key);
}

void PlayerPrefs::DeleteAll()
{
    UserDefaults& defaults = UserDefaults::Standard();
    // The keys are taken once, before any is removed.
    std::vector<std::string> keys;
    // Covers every key the dictionary lists, not just those set through this class.
    DefaultsDictionary all = defaults.DictionaryRepresentation();
    for (const auto& entry : all)
        keys.push_back(entry.first);
    for (const std::string& key : keys)
        defaults.RemoveObjectForKey(key);
}

bool PlayerPrefs::Save()
{
    return UserDefaults::Standard().Synchronize();
}

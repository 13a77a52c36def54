#pragma once
// Player preferences: integers, floats and strings under case-sensitive
// text keys, kept between runs in the application's user defaults. A key
// holds one value of one type; setting it with another type replaces it.
// A getter answers its default unless the stored value has its own type:
// GetInt takes integer numbers of any width (booleans included), GetFloat
// only float and double numbers, GetString only text.
#include <string>

class PlayerPrefs
{
public:
    // The setters always succeed.
    static bool SetInt(const std::string& key, int value);
    static bool SetFloat(const std::string& key, float value);
    static bool SetString(const std::string& key, const std::string& value);

    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = std::string());

    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    // Writes the preferences to the device's store. False (with an error
    // in the log) when they could not be written.
    static bool Save();
};

#pragma once
// What the player and the script bindings ask of the engine's platform layer
// (PlatformDependent/iPhonePlayer). That layer sits above the engine: it
// installs its answers when the engine starts (InstallDevicePlatform). An
// entry left null answers as a device without that part: no input to step
// or read, preferences that keep nothing, URLs that go nowhere, an unknown
// language and no network.
#include <cstdint>
#include <string>

// What scripts get for one touch: the first eight fields of its slot.
struct TouchRecord
{
    int32_t fingerId;
    float positionX;
    float positionY;
    float deltaX;
    float deltaY;
    float deltaTime;
    int32_t tapCount;
    int32_t phase;
};

enum SystemLanguage
{
    kSystemLanguageAfrikaans = 0,
    kSystemLanguageArabic,
    kSystemLanguageBasque,
    kSystemLanguageBelarusian,
    kSystemLanguageBulgarian,
    kSystemLanguageCatalan,
    kSystemLanguageChinese,
    kSystemLanguageCzech,
    kSystemLanguageDanish,
    kSystemLanguageDutch,
    kSystemLanguageEnglish,
    kSystemLanguageEstonian,
    kSystemLanguageFaroese,
    kSystemLanguageFinnish,
    kSystemLanguageFrench,
    kSystemLanguageGerman,
    kSystemLanguageGreek,
    kSystemLanguageHebrew,
    kSystemLanguageHungarian,
    kSystemLanguageIcelandic,
    kSystemLanguageIndonesian,
    kSystemLanguageItalian,
    kSystemLanguageJapanese,
    kSystemLanguageKorean,
    kSystemLanguageLatvian,
    kSystemLanguageLithuanian,
    kSystemLanguageNorwegian,
    kSystemLanguagePolish,
    kSystemLanguagePortuguese,
    kSystemLanguageRomanian,
    kSystemLanguageRussian,
    kSystemLanguageSerboCroatian,
    kSystemLanguageSlovak,
    kSystemLanguageSlovenian,
    kSystemLanguageSpanish,
    kSystemLanguageSwedish,
    kSystemLanguageThai,
    kSystemLanguageTurkish,
    kSystemLanguageUkrainian,
    kSystemLanguageVietnamese,
    kSystemLanguageUnknown,
};

enum InternetReachability
{
    kNotReachable = 0,
    kReachableViaCarrierDataNetwork = 1,
    kReachableViaLocalAreaNetwork = 2,
};

struct PlayerPlatformHooks
{
    // The input step of a repaint: the motion sensors, then the touches and
    // samples of the frame.
    void (*updateInput)();
    // Player shutdown: touch table and samples emptied, orientation
    // notifications off.
    void (*cleanupInput)();
    // A level load drops the platform's input axes.
    void (*resetInputAxes)();
    // The touches of the current input frame.
    int (*getTouchCount)();
    bool (*getTouch)(int index, TouchRecord& touch);

    // Player preferences: writing them to the device's store, and the
    // integers the engine keeps there.
    bool (*savePreferences)();
    int (*getPreferenceInt)(const std::string& key, int defaultValue);
    bool (*setPreferenceInt)(const std::string& key, int value);

    void (*openURL)(const std::string& url);
    int (*getSystemLanguage)();
    int (*getInternetReachability)();
};
// Replaces every entry; returns the previous set.
PlayerPlatformHooks SetPlayerPlatformHooks(const PlayerPlatformHooks& hooks);

// The platform as the engine reaches it, through the entries above.
namespace PlayerPlatform
{
void UpdateInput();
void CleanupInput();
void ResetInputAxes();
int GetTouchCount();
// False without that touch.
bool GetTouch(int index, TouchRecord& touch);
// False when they could not be written.
bool SavePreferences();
int GetPreferenceInt(const std::string& key, int defaultValue);
bool SetPreferenceInt(const std::string& key, int value);
void OpenURL(const std::string& url);
int GetSystemLanguage();
int GetInternetReachability();
}

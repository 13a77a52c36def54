/*
 * Answers questions about the device by asking the system and turning its replies into the
 * engine's own numbers and strings. Answers are kept to different degrees: generation and language
 * are settled by the first call, identity strings from the first non-empty reply on, while
 * processor count, folders, reachability and the idle timer are asked for afresh each time.
 * Machine names and language codes are translated through constant tables, and whatever a table
 * lacks becomes the unknown value. The decisions on machine name, language entry and reachability
 * flags are functions of their own that work on their argument without asking the device.
 */
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Reachability.h"
#include "Platform/Foundation/StringCompare.h"
#include "Platform/Foundation/SystemControl.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Shell/Device.h"
#include "Platform/Shell/SharedApplication.h"

#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>
#include <vector>

// Joins whole seconds and nanoseconds into one number: 12 s and 500000000 ns give 12.5.
static double MonotonicNow()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double GetDeviceMonotonicSeconds()
{
    // The origin is taken before the second clock reading, so the first call returns a value at or
    // just above zero, never a negative one. Initialisation of a function static is thread-safe,
    // so all threads share one origin.
    static const double origin = MonotonicNow();
    return MonotonicNow() - origin;
}

struct MachineGeneration
{
    const char* machine;
    int generation;
};

// Several machine names may share a generation, as "iPhone3,1" and "iPhone3,2" do. Names must
// match exactly, case and number included.
static const MachineGeneration kMachineGenerations[] = {
    { "iPhone1,1", kiPhone },
    { "iPhone1,2", kiPhone3G },
    { "iPhone2,1", kiPhone3GS },
    { "iPod1,1", kiPodTouch1Gen },
    { "iPod2,1", kiPodTouch2Gen },
    { "iPod3,1", kiPodTouch3Gen },
    { "iPad1,1", kiPad1Gen },
    { "iPhone3,1", kiPhone4 },
    { "iPhone3,2", kiPhone4 },
    { "iPod4,1", kiPodTouch4Gen },
    { "iPad2,1", kiPad2Gen },
    { "iPad2,2", kiPad2Gen },
    { "iPad2,3", kiPad2Gen },
};

int DeviceGenerationFromMachine(const std::string& machine)
{
    for (const MachineGeneration& entry : kMachineGenerations)
    {
        if (machine == entry.machine)
            return entry.generation;
    }
    return kDeviceGenerationUnknown;
}

int GetDeviceGeneration()
{
    // Runs once per process, so a failed query is kept as unknown and not tried again. The casts
    // give both returns the type int, which the lambda's deduced return type requires.
    static const int generation = []() {
        std::string machine;
        if (!SystemControlByName("hw.machine", &machine))
            return static_cast<int>(kDeviceGenerationUnknown);
        return DeviceGenerationFromMachine(machine);
    }();
    return generation;
}

int GetDeviceProcessorCount()
{
    // Counts the processors online at this moment, so two calls may differ. sysconf reports
    // failure as -1, which becomes 1 below.
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    // The system always has the processor this code runs on.
    return count < 1 ? 1 : static_cast<int>(count);
}

namespace
{
// An identity string, kept once the device has given a non-empty answer.
class KeptAnswer
{
public:
    // The lock is held while the device is asked, so threads arriving together cause one query and
    // the others wait for its answer. An empty answer is not kept: the next call asks again. The
    // caller gets a copy made before the lock is released. The ask function must not call Get on
    // the same object, since the mutex is not recursive.
    template <typename Ask>
    std::string Get(Ask ask)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Value.empty())
            m_Value = ask(Device::Current());
        return m_Value;
    }

private:
    std::mutex m_Mutex;
    std::string m_Value;
};
}

std::string GetDeviceUniqueIdentifier()
{
    // Each identity function has a static object of its own, so a slow query for one string does
    // not hold up callers of another.
    static KeptAnswer kept;
    return kept.Get([](const Device& device) { return device.GetUniqueIdentifier(); });
}

std::string GetSystemVersion()
{
    static KeptAnswer kept;
    return kept.Get([](const Device& device) { return device.GetSystemVersion(); });
}

std::string GetSystemName()
{
    static KeptAnswer kept;
    return kept.Get([](const Device& device) { return device.GetSystemName(); });
}

std::string GetDeviceModel()
{
    static KeptAnswer kept;
    return kept.Get([](const Device& device) { return device.GetModel(); });
}

std::string GetDeviceName()
{
    static KeptAnswer kept;
    return kept.Get([](const Device& device) { return device.GetName(); });
}

bool IsSystemVersionInRange(const char* low, const char* high)
{
    // Asks the device directly instead of using the kept string. The comparison has to be numeric:
    // "4.10" lies in ["4.3", "5.0") because 10 is above 3, while a plain text comparison would
    // place it below "4.3". A version equal to high is outside.
    std::string version = Device::Current().GetSystemVersion();
    return CompareStringsNumerically(version, low) >= 0 && CompareStringsNumerically(version, high) < 0;
}

// One row of the language table. Two codes may lead to the same language, as "he" and "iw" do for
// Hebrew.
struct LanguageCode
{
    const char* code;
    int language;
};

// In match order; the first match decides.
static const LanguageCode kLanguageCodes[] = {
    { "af", kSystemLanguageAfrikaans },
    { "ar", kSystemLanguageArabic },
    { "eu", kSystemLanguageBasque },
    { "be", kSystemLanguageBelarusian },
    { "bg", kSystemLanguageBulgarian },
    { "ca", kSystemLanguageCatalan },
    { "zh", kSystemLanguageChinese },
    { "hr", kSystemLanguageSerboCroatian },
    { "cs", kSystemLanguageCzech },
    { "da", kSystemLanguageDanish },
    { "nl", kSystemLanguageDutch },
    { "en", kSystemLanguageEnglish },
    { "et", kSystemLanguageEstonian },
    { "fo", kSystemLanguageFaroese },
    { "fi", kSystemLanguageFinnish },
    { "fr", kSystemLanguageFrench },
    { "de", kSystemLanguageGerman },
    { "el", kSystemLanguageGreek },
    { "he", kSystemLanguageHebrew },
    { "iw", kSystemLanguageHebrew },
    { "hu", kSystemLanguageHungarian },
    { "is", kSystemLanguageIcelandic },
    { "id", kSystemLanguageIndonesian },
    { "in", kSystemLanguageIndonesian },
    { "it", kSystemLanguageItalian },
    { "ja", kSystemLanguageJapanese },
    { "ko", kSystemLanguageKorean },
    { "lv", kSystemLanguageLatvian },
    { "lt", kSystemLanguageLithuanian },
    { "no", kSystemLanguageNorwegian },
    { "pl", kSystemLanguagePolish },
    { "pt", kSystemLanguagePortuguese },
    { "ro", kSystemLanguageRomanian },
    { "ru", kSystemLanguageRussian },
    { "sr", kSystemLanguageSerboCroatian },
    { "sk", kSystemLanguageSlovak },
    { "sl", kSystemLanguageSlovenian },
    { "es", kSystemLanguageSpanish },
    { "sv", kSystemLanguageSwedish },
    { "th", kSystemLanguageThai },
    { "tr", kSystemLanguageTurkish },
    { "uk", kSystemLanguageUkrainian },
    { "vi", kSystemLanguageVietnamese },
};

int SystemLanguageFromPreferredLanguage(const std::string& entry)
{
    // "EN" passes and matches "en" below, while "en-US" has five characters and is unknown at
    // once.
    if (entry.size() != 2)
        return kSystemLanguageUnknown;
    for (const LanguageCode& code : kLanguageCodes)
    {
        if (strcasecmp(entry.c_str(), code.code) == 0)
            return code.language;
    }
    return kSystemLanguageUnknown;
}

int GetSystemLanguage()
{
    // Settled once per process: a change of the preferred languages shows after the next start.
    // Only the first entry counts; if it is unknown, the second is not tried.
    static const int language = []() {
        std::vector<std::string> languages = PreferredLanguages();
        if (languages.empty())
            return static_cast<int>(kSystemLanguageUnknown);
        return SystemLanguageFromPreferredLanguage(languages[0]);
    }();
    return language;
}

// The search may return several folders, and the first is taken. An empty string tells the caller
// that there was none.
static std::string FirstUserFolder(int directory)
{
    std::vector<std::string> folders = SearchPathForDirectoriesInDomains(directory, kUserDomainMask, true);
    return folders.empty() ? std::string() : folders[0];
}

std::string GetDocumentsPath()
{
    return FirstUserFolder(kDocumentDirectory);
}

std::string GetCachesPath()
{
    return FirstUserFolder(kCachesDirectory);
}

int InternetReachabilityFromFlags(uint32_t flags)
{
    bool reachable = (flags & kNetworkReachabilityFlagsReachable) != 0;
    bool connectionRequired = (flags & kNetworkReachabilityFlagsConnectionRequired) != 0;
    bool carrier = (flags & kNetworkReachabilityFlagsIsWWAN) != 0;
    // A connection that must first be established counts as reachable only over the carrier
    // network. Reachable plus connection required gives not reachable without the carrier flag,
    // and the carrier result with it. The carrier flag without the reachable flag means nothing.
    if (reachable && (!connectionRequired || carrier))
        return carrier ? kReachableViaCarrierDataNetwork : kReachableViaLocalAreaNetwork;
    return kNotReachable;
}

int GetInternetReachability()
{
    // The zero address stands for "the internet in general".
    sockaddr_in zeroAddress;
    // Clears the padding and the port as well, so no stray stack bytes reach the query.
    std::memset(&zeroAddress, 0, sizeof(zeroAddress));
    zeroAddress.sin_family = AF_INET;
    NetworkReachability reachability(reinterpret_cast<const sockaddr*>(&zeroAddress), sizeof(zeroAddress));

    uint32_t flags = 0;
    // A failed query is reported as not reachable, so callers cannot tell it from a missing
    // network.
    if (!reachability.GetFlags(&flags))
        return kNotReachable;
    return InternetReachabilityFromFlags(flags);
}

void SetScreenCanDarken(bool canDarken)
{
    // The system's switch has the opposite sense: allowing the screen to darken means not
    // disabling the idle timer. The getter below inverts it back, so the two must change together.
    SharedApplication::Get().SetIdleTimerDisabled(!canDarken);
}

bool GetScreenCanDarken()
{
    return !SharedApplication::Get().IsIdleTimerDisabled();
}

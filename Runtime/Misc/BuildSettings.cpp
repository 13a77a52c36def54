#include "Runtime/Misc/BuildSettings.h"

#include <algorithm>
#include <iterator>

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_CLASS(BuildSettings, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)

const char* const BuildSettings::kReservedFlagNames[] = {
    "m_ReservedFlag0", "m_ReservedFlag1", "m_ReservedFlag2", "m_ReservedFlag3", "m_ReservedFlag4", "m_ReservedFlag5",
};

namespace
{
const char* const kMainDataFileName = "mainData";
const int kMaximumBuildDigits = 3;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A character taken as a digit keeps to its nibble whatever the text holds.
unsigned DigitValue(char c)
{
    return (unsigned)(c - '0') & 0xFu;
}

unsigned ReleaseLetterWeight(char letter)
{
    switch (letter)
    {
    case 'a': case 'A': return 0x4000;
    case 'b': case 'B': return 0x6000;
    case 'd': case 'D': return 0x2000;
    case 'f': case 'F': case 'r': case 'R': return 0x8000;
    default: return 0;
    }
}
}

int ParseNumericVersion(const std::string& version)
{
    // An empty version is 0.
    if (version.empty())
        return 0;
    const size_t length = version.size();
    size_t position = 0;

    // Major: one or two digits.
    unsigned majorTens = 0;
    unsigned majorUnits = DigitValue(version[position++]);
    if (position < length && IsDigit(version[position]))
    {
        majorTens = majorUnits;
        majorUnits = DigitValue(version[position++]);
    }

    // Minor and patch: one digit each, after a '.'.
    unsigned minorAndPatch[2] = { 0, 0 };
    for (unsigned& part : minorAndPatch)
    {
        if (position + 1 < length && version[position] == '.' && IsDigit(version[position + 1]))
        {
            part = DigitValue(version[position + 1]);
            position += 2;
        }
    }

    // The release letter ('r' when there is none), then the build number's digits.
    const char letter = position < length ? version[position++] : 'r';
    unsigned build = 0;
    for (int digits = 0; digits < kMaximumBuildDigits && position < length && IsDigit(version[position]); ++digits)
        build = (build << 4) | DigitValue(version[position++]);

    // Major in the top byte, minor and patch a nibble each, then the release letter's weight and the build.
    const unsigned result = (majorTens << 28) | (majorUnits << 24) | (minorAndPatch[0] << 20) | (minorAndPatch[1] << 16) |
                            ReleaseLetterWeight(letter) | build;
    return (int)result;
}

const int kNumericVersion_3_2_0a1 = ParseNumericVersion("3.2.0a1");
const int kNumericVersion_3_4_0a1 = ParseNumericVersion("3.4.0a1");

BuildSettings& GetBuildSettings()
{
    return static_cast<BuildSettings&>(GetManagerFromContext(ManagerContext::kBuildSettings));
}

BuildSettings* GetBuildSettingsPtr()
{
    return static_cast<BuildSettings*>(GetManagerPtrFromContext(ManagerContext::kBuildSettings));
}

BuildSettings::BuildSettings(BaseAllocator* allocator, int mode)
    : GlobalGameManager(allocator, mode)
    , m_NumericVersion(0)
{
    static_assert(std::size(kReservedFlagNames) == kReservedFlagCount, "one name per reserved flag");
    BuildSettings::Reset();
}

void BuildSettings::Reset()
{
    Super::Reset();
    m_Levels.clear();
    std::fill(m_ReservedFlags, m_ReservedFlags + kReservedFlagCount, true);
    m_ReservedFlags[2] = false;
    m_EnableDynamicBatching = true;
    m_IsDebugBuild = true;
    m_Version = "1.6.0";
    m_ReservedText.clear();
}

void BuildSettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // The files of the levels, as a build names them.
    m_LevelFiles = m_Levels;
    if (m_LevelFiles.empty())
    {
        // A build always has the main data file as its first level.
        m_LevelFiles.push_back(kMainDataFileName);
        m_Levels.push_back(std::string());
    }
    else
    {
        // The main data file first, then "level0" and on.
        m_LevelFiles[0] = kMainDataFileName;
        for (size_t i = 1; i < m_LevelFiles.size(); ++i)
            m_LevelFiles[i] = FormatString("level%d", (int)(i - 1));
    }
    m_NumericVersion = ParseNumericVersion(m_Version);
}

std::string BuildSettings::GetLevelFileName(int index) const
{
    if (index < 0 || index >= (int)m_LevelFiles.size())
        return std::string();
    return m_LevelFiles[index];
}

std::string BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || index >= (int)m_Levels.size())
        return std::string();
    return DeletePathNameExtension(LastPathComponent(m_Levels[index]));
}

int BuildSettings::FindLevelIndex(const std::string& name) const
{
    for (int i = 0; i < (int)m_Levels.size(); ++i)
    {
        if (CompareStringsIgnoreCase(GetLevelName(i).c_str(), name.c_str()) == 0)
            return i;
    }
    return -1;
}

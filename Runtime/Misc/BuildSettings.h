#pragma once
// The levels in the build, the build flags and the engine version text the
// data was made with.
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"

// The version text ("3.4.2f3": major.minor.patch, a release letter and a
// build number) as one comparable number: major tens and units, minor and
// patch in the top four nibbles, the release letter's weight (a 0x4000,
// b 0x6000, d 0x2000, f and r 0x8000), the build number in binary-coded
// decimal in the low twelve bits.
int ParseNumericVersion(const std::string& version);

// ParseNumericVersion of "3.2.0a1" and "3.4.0a1", computed when the program loads.
extern const int kNumericVersion_3_2_0a1;
extern const int kNumericVersion_3_4_0a1;

class BuildSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum { kReservedFlagCount = 6 };

    BuildSettings(BaseAllocator* allocator, int mode);

    void Reset() override;
    // Names the level files and reads the version.
    void PostLoad(int mode) override;

    // The file of a level: "mainData" for level 0, "level%d" with index - 1
    // after it. Empty out of range.
    std::string GetLevelFileName(int index) const;
    // The level's scene name: its path's last component without extension.
    // Empty out of range.
    std::string GetLevelName(int index) const;
    // The first level whose name equals the given one ignoring ASCII case; -1 when none does.
    int FindLevelIndex(const std::string& name) const;
    int GetLevelCount() const { return (int)m_Levels.size(); }

    bool GetEnableDynamicBatching() const { return m_EnableDynamicBatching; }
    bool GetIsDebugBuild() const { return m_IsDebugBuild; }
    const std::string& GetVersion() const { return m_Version; }
    int GetNumericVersion() const { return m_NumericVersion; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Levels, "levels");
        for (int i = 0; i < kReservedFlagCount; ++i)
            transfer.Transfer(m_ReservedFlags[i], kReservedFlagNames[i]);
        transfer.Transfer(m_EnableDynamicBatching, "enableDynamicBatching");
        transfer.Transfer(m_IsDebugBuild, "isDebugBuild");
        transfer.Align();
        transfer.Transfer(m_Version, "m_Version");
        transfer.Transfer(m_ReservedText, "m_ReservedText");
    }

private:
    static const char* const kReservedFlagNames[];

    // Scene paths, level 0 first.
    std::vector<std::string> m_Levels;
    // Read and ignored.
    bool m_ReservedFlags[kReservedFlagCount];
    bool m_EnableDynamicBatching;
    bool m_IsDebugBuild;
    std::string m_Version;
    // Read and ignored.
    std::string m_ReservedText;

    std::vector<std::string> m_LevelFiles;
    int m_NumericVersion;
};

// The manager of context slot 11.
BuildSettings& GetBuildSettings();
// Null before the main data file is loaded.
BuildSettings* GetBuildSettingsPtr();

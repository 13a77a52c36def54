/*
 * Checks how build settings are stored, and how level names, level files and version numbers are
 * derived from them. BuildStream lays out the expected bytes by hand; tests either load such a
 * stream into a new object and query it, or write an object and compare the bytes. The stream
 * order is levels, eight flags, alignment, version and a reserved string, and changing it on one
 * side alone breaks these tests.
 */
#include "Runtime/Misc/BuildSettings.h"
#include "Tests/Runtime/Misc/SettingsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The reference to an array of exactly eight makes the compiler reject a flag list of another
// length.
Bytes BuildStream(const std::vector<std::string>& levels, const bool (&flags)[8], const std::string& version,
                  const std::string& reservedText = std::string())
{
    StreamBuilder s;
    s.Strings(levels);
    for (bool flag : flags)
        s.Bool(flag);
    // The alignment belongs right after the last flag; the type tree test expects the same place,
    // on "isDebugBuild".
    s.Align().String(version).String(reservedText);
    return s.Get();
}

// Six reserved flags, then "enableDynamicBatching" and "isDebugBuild".
const bool kDefaultFlags[8] = { true, true, false, true, true, true, true, true };

// Uses EXPECT because a fatal gtest assertion needs a function that returns void. A failed load is
// reported and the test goes on with the object.
ObjectHolder<BuildSettings> LoadLevels(const std::vector<std::string>& levels)
{
    ObjectHolder<BuildSettings> settings = NewObject<BuildSettings>();
    EXPECT_TRUE(LoadFields(*settings, BuildStream(levels, kDefaultFlags, "3.4.2f3")));
    return settings;
}
}

TEST(BuildSettings, NewSettingsWriteTheDefaults)
{
    ObjectHolder<BuildSettings> settings = NewObject<BuildSettings>();
    // Compares the complete output, so the defaults of the reserved flags are fixed as well.
    EXPECT_EQ(BuildStream({}, kDefaultFlags, "1.6.0"), WriteFields(*settings));
    // A new object has no levels at all, whereas loading an empty level list gives one; see
    // AnEmptyBuildStillHasTheMainDataFile.
    EXPECT_EQ(0, settings->GetLevelCount());
    EXPECT_TRUE(settings->GetEnableDynamicBatching());
    EXPECT_TRUE(settings->GetIsDebugBuild());
    EXPECT_EQ("1.6.0", settings->GetVersion());
}

TEST(BuildSettings, TypeTreeNamesTheFieldsInOrderWithTheirAlignment)
{
    ObjectHolder<BuildSettings> settings = NewObject<BuildSettings>();
    const std::vector<FieldNode> fields = TypeTreeFields(*settings);
    // One vector, eight flags and two strings make 11. The check is fatal because the fields are
    // indexed below.
    ASSERT_EQ(11u, fields.size());
    EXPECT_EQ("levels", fields[0].name);
    EXPECT_EQ("vector", fields[0].type);
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ("bool", fields[i].type) << fields[i].name;
    EXPECT_EQ("enableDynamicBatching", fields[7].name);
    EXPECT_EQ("isDebugBuild", fields[8].name);
    EXPECT_EQ("m_Version", fields[9].name);
    EXPECT_EQ("string", fields[10].type);
    EXPECT_EQ(std::vector<std::string>{ "isDebugBuild" }, AlignedFieldNames(fields));
}

TEST(BuildSettings, ReadsTheFlagsAndTheVersionOfAFixture)
{
    const struct
    {
        bool flags[8];
        bool batching;
        bool debug;
    } cases[] = {
        { { true, true, false, true, true, true, false, true }, false, true },
        { { true, true, false, true, true, true, true, false }, true, false },
        // The reserved flags are read and have no effect.
        { { false, false, true, false, false, false, true, true }, true, true },
    };
    for (const auto& c : cases)
    {
        ObjectHolder<BuildSettings> settings = NewObject<BuildSettings>();
        ASSERT_TRUE(LoadFields(*settings, BuildStream({ "Levels/Menu.level" }, c.flags, "12.1.0b4", "reserved")));
        EXPECT_EQ(c.batching, settings->GetEnableDynamicBatching());
        EXPECT_EQ(c.debug, settings->GetIsDebugBuild());
        EXPECT_EQ("12.1.0b4", settings->GetVersion());
        // Digits of the version map to hex digits: 12, 1, 0, then 6 for "b", then the build number
        // 004.
        EXPECT_EQ(0x12106004, settings->GetNumericVersion());
    }
}

TEST(BuildSettings, AnEmptyBuildStillHasTheMainDataFile)
{
    ObjectHolder<BuildSettings> settings = LoadLevels({});
    EXPECT_EQ(1, settings->GetLevelCount());
    EXPECT_EQ("mainData", settings->GetLevelFileName(0));
    // The entry for the main data file has no level behind it, so its name is empty, just like
    // that of an index out of range.
    EXPECT_EQ("", settings->GetLevelName(0));
    EXPECT_EQ("", settings->GetLevelFileName(1));
}

TEST(BuildSettings, LevelFilesNamesAndLookUp)
{
    ObjectHolder<BuildSettings> settings =
        LoadLevels({ "Levels/Menu.level", "Levels/Game.level", "Content/Stages/Credits.stage.level", "Bonus" });
    ASSERT_EQ(4, settings->GetLevelCount());
    // The first level lives in "mainData", so the file numbers lag the index by one: level 3 is in
    // "level2". Names lose their folders and only the last extension, which leaves
    // "Credits.stage".
    const char* files[] = { "mainData", "level0", "level1", "level2" };
    const char* names[] = { "Menu", "Game", "Credits.stage", "Bonus" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(files[i], settings->GetLevelFileName(i)) << i;
        EXPECT_EQ(names[i], settings->GetLevelName(i)) << i;
    }
    // Just outside both ends of the valid range 0 to 3.
    for (int outside : { -1, 4 })
    {
        EXPECT_EQ("", settings->GetLevelFileName(outside));
        EXPECT_EQ("", settings->GetLevelName(outside));
    }

    const struct
    {
        const char* name;
        int index;
    } lookups[] = {
        { "game", 1 }, { "MENU", 0 }, { "Credits.Stage", 2 }, { "bonus", 3 },
        { "Game.level", -1 }, { "Levels/Game", -1 }, { "Gam", -1 }, { "", -1 },
    };
    // Look-up ignores case but needs the whole bare name: an extension, a folder or a mere prefix
    // gives -1.
    for (const auto& l : lookups)
        EXPECT_EQ(l.index, settings->FindLevelIndex(l.name)) << l.name;
}

TEST(BuildSettings, TheFirstOfTwoLevelsWithOneNameIsFound)
{
    // The two names differ only in folder and case, so both match and the lower index wins.
    ObjectHolder<BuildSettings> settings = LoadLevels({ "A/Map.level", "B/map.level" });
    EXPECT_EQ(0, settings->FindLevelIndex("MAP"));
}

// The result packs two digits for the major version, one each for minor and patch, one for the
// letter and three for the build, so later versions compare greater as integers. The letters weigh
// d = 2, a = 4, b = 6, and f or r = 8. "3.4.2f3" becomes 03, 4, 2, 8, 003, which is 0x03428003.
TEST(ParseNumericVersion, Table)
{
    const struct
    {
        const char* text;
        int expected;
    } cases[] = {
        { "", 0 },
        { "3.4.2f3", 0x03428003 },
        { "1.6.0", 0x01608000 },
        { "12.1.0b4", 0x12106004 },
        { "3.2.0a1", 0x03204001 },
        { "3.4.0A1", 0x03404001 },
        { "2.6.1d2", 0x02612002 },
        { "2.6.1D2", 0x02612002 },
        { "3.5.0F9", 0x03508009 },
        { "3.5.0r1", 0x03508001 },
        { "3.5.0R1", 0x03508001 },
        // Other letters weigh nothing.
        { "3.5.0x7", 0x03500007 },
        // The build number has up to three digits, in binary-coded decimal.
        { "3.5.0f123", 0x03508123 },
        { "3.5.0f12345", 0x03508123 },
        { "3.5.0f", 0x03508000 },
        // Missing parts count 0; the end of the text is a release.
        { "3", 0x03008000 },
        { "3.5", 0x03508000 },
        // The character after the last number is the letter, even a dot.
        { "4.", 0x04000000 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ParseNumericVersion(c.text)) << c.text;

    // The named constants must equal what the parser gives for the same text, since the two are
    // compared with each other.
    EXPECT_EQ(0x03204001, kNumericVersion_3_2_0a1);
    EXPECT_EQ(0x03404001, kNumericVersion_3_4_0a1);
}

TEST(BuildSettings, IsTheManagerOfSlotEleven)
{
    ExpectManagerOfSlot<BuildSettings>(ManagerContext::kBuildSettings, &GetBuildSettingsPtr, &GetBuildSettings);
}

/*
 * Checks typed preferences stored in the standard user defaults: what a getter answers for a value
 * of another type, how deletion works, and what survives a save. A test first builds a
 * ScopedDeviceHome, then sets values through PlayerPrefs and reads them back. Where the disk
 * matters, the in-memory defaults are dropped or another process is used, so that a value can come
 * only from what Save wrote. The last test damages the stored file and follows the preferences
 * through the failed read and the repair.
 */
#include "Platform/Foundation/UserDefaults.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SimulatedDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(PlayerPrefs, GettersAnswerOnlyValuesOfTheirOwnType)
{
    ScopedDeviceHome home;
    UserDefaults& defaults = UserDefaults::Standard();
    ASSERT_TRUE(PlayerPrefs::SetInt("int", 5));
    ASSERT_TRUE(PlayerPrefs::SetFloat("float", 2.5f));
    ASSERT_TRUE(PlayerPrefs::SetString("string", "three"));
    // Numbers other code put into the same defaults.
    defaults.SetObject("bool", DefaultsValue::Integer('c', 1));
    defaults.SetObject("unsigned short", DefaultsValue::Integer('S', 65535));
    // The integer getter is expected to keep the low 32 bits: 2^32 + 9 comes back as 9, not as the
    // default 7.
    defaults.SetObject("long long", DefaultsValue::Integer('q', (1LL << 32) + 9));
    defaults.SetObject("double", DefaultsValue::Double(0.25));

    // One row gives what the three getters answer for the same key. A getter that does not match
    // the stored type returns its caller's default, so 7, 1.5 or "none" in a column marks a
    // mismatch.
    struct Case
    {
        const char* key;
        int asInt;
        float asFloat;
        const char* asString;
    };
    // Defaults used below: int 7, float 1.5, string "none".
    const Case cases[] = {
        { "int", 5, 1.5f, "none" },
        { "float", 7, 2.5f, "none" },
        { "string", 7, 1.5f, "three" },
        { "bool", 1, 1.5f, "none" },
        { "unsigned short", 65535, 1.5f, "none" },
        { "long long", 9, 1.5f, "none" },
        { "double", 7, 0.25f, "none" },
        { "missing", 7, 1.5f, "none" },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.asInt, PlayerPrefs::GetInt(c.key, 7)) << c.key;
        EXPECT_EQ(c.asFloat, PlayerPrefs::GetFloat(c.key, 1.5f)) << c.key;
        EXPECT_EQ(c.asString, PlayerPrefs::GetString(c.key, "none")) << c.key;
        // A key exists whatever its type: "string" answers 7 as an int, yet HasKey is true. Only
        // "missing" was never stored.
        EXPECT_EQ(std::string(c.key) != "missing", PlayerPrefs::HasKey(c.key)) << c.key;
    }
    EXPECT_EQ(0, PlayerPrefs::GetInt("missing"));
    EXPECT_EQ(0.0f, PlayerPrefs::GetFloat("missing"));
    EXPECT_EQ("", PlayerPrefs::GetString("missing"));
}

TEST(PlayerPrefs, KeysAreCaseSensitiveAndHoldOneValue)
{
    ScopedDeviceHome home;
    PlayerPrefs::SetInt("Medal", 1);
    PlayerPrefs::SetInt("medal", 2);
    EXPECT_EQ(1, PlayerPrefs::GetInt("Medal"));
    EXPECT_EQ(2, PlayerPrefs::GetInt("medal"));

    // Another type replaces the value.
    PlayerPrefs::SetString("Medal", "gold");
    // The default comes back, not the earlier 1, so the string took the integer's place instead of
    // being stored beside it.
    EXPECT_EQ(-1, PlayerPrefs::GetInt("Medal", -1));
    EXPECT_EQ("gold", PlayerPrefs::GetString("Medal"));
    PlayerPrefs::SetFloat("Medal", 0.5f);
    EXPECT_EQ("x", PlayerPrefs::GetString("Medal", "x"));
    EXPECT_EQ(0.5f, PlayerPrefs::GetFloat("Medal"));
}

TEST(PlayerPrefs, DeleteKeyAndDeleteAll)
{
    ScopedDeviceHome home;
    const char* keys[] = { "Level", "Score", "Sound", "Name", "ZorvaGraphicsQuality" };
    for (const char* key : keys)
        PlayerPrefs::SetInt(key, 1);

    PlayerPrefs::DeleteKey("Score");
    EXPECT_FALSE(PlayerPrefs::HasKey("Score"));
    EXPECT_TRUE(PlayerPrefs::HasKey("Level"));
    // Deleting an absent key must be harmless.
    PlayerPrefs::DeleteKey("never set");

    PlayerPrefs::DeleteAll();
    for (const char* key : keys)
        EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;

    // The deletion reaches the store on the next save.
    ASSERT_TRUE(PlayerPrefs::Save());
    // Drops the values held in memory, so the next look at the defaults shows what the save left
    // on disk.
    ResetStandardUserDefaultsForTests();
    EXPECT_TRUE(UserDefaults::Standard().DictionaryRepresentation().empty());
}

TEST(PlayerPrefs, SavedValuesReachTheNextRunUnsavedOnesDoNot)
{
    ScopedDeviceHome home;
    // The child's changes to its own memory are not seen here, so the store on disk is the only
    // way its values can reach this process.
    std::string child = RunInChildProcess([]() {
        PlayerPrefs::SetInt("Level", 11);
        PlayerPrefs::SetFloat("Volume", 0.75f);
        PlayerPrefs::SetString("Player", "Ada \xE2\x9C\x93");
        if (!PlayerPrefs::Save())
            return std::string("save failed");
        // Set after the save and never saved, so it must end with the child.
        PlayerPrefs::SetInt("Unsaved", 1);
        return std::string("done");
    });
    ASSERT_EQ("done", child);

    // This process has not read the store yet: everything comes from disk.
    EXPECT_EQ(11, PlayerPrefs::GetInt("Level"));
    EXPECT_EQ(0.75f, PlayerPrefs::GetFloat("Volume"));
    EXPECT_EQ(-1, PlayerPrefs::GetInt("Volume", -1));
    EXPECT_EQ("Ada \xE2\x9C\x93", PlayerPrefs::GetString("Player"));
    EXPECT_FALSE(PlayerPrefs::HasKey("Unsaved"));

    // And back: this run's save reaches a third one.
    PlayerPrefs::SetInt("Level", 12);
    ASSERT_TRUE(PlayerPrefs::Save());
    std::string third = RunInChildProcess([]() {
        // Without this reset, values already in memory could answer and the test would not prove
        // that the save reached the disk.
        ResetStandardUserDefaultsForTests();
        return std::to_string(PlayerPrefs::GetInt("Level")) + " " + PlayerPrefs::GetString("Player");
    });
    EXPECT_EQ("12 Ada \xE2\x9C\x93", third);
}

TEST(PlayerPrefs, CorruptStoreGivesEmptyPreferencesAndALogLine)
{
    ScopedDeviceHome home;
    ASSERT_TRUE(PlayerPrefs::SetInt("Level", 3));
    ASSERT_TRUE(PlayerPrefs::Save());
    std::string path = UserDefaults::UserDefaultsStorePath();
    {
        // Cut the store short, as a damaged disk might.
        std::ifstream in(path, std::ios::binary);
        // The whole file must be read before the output stream opens, because opening the same
        // path with trunc empties it.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // The subtraction is unsigned and needs at least three bytes, which the saved store
        // supplies. The end of this block closes the stream and flushes the shortened file before
        // it is read again.
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() - 3));
    }
    ResetStandardUserDefaultsForTests();

    LogCapture log;
    EXPECT_EQ(-1, PlayerPrefs::GetInt("Level", -1));
    EXPECT_FALSE(PlayerPrefs::HasKey("Level"));
    // Two lookups came before this, but one line is expected: the failed read is not repeated for
    // each call.
    EXPECT_EQ(1u, log.CountContaining("User defaults could not be read from " + path));

    // The preferences go on working and the next save repairs the store,
    // keeping the damaged one beside it.
    PlayerPrefs::SetInt("Level", 4);
    ASSERT_TRUE(PlayerPrefs::Save());
    ResetStandardUserDefaultsForTests();
    EXPECT_EQ(4, PlayerPrefs::GetInt("Level"));
    // The capture is still the same one, so the two lines are the failed read above and the notice
    // that the damaged store was kept.
    EXPECT_EQ(2u, log.Count());
    EXPECT_EQ(1u, log.CountContaining("was kept as " + path + ".corrupt"));
}

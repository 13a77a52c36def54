// The saved progress, from the C# tests of
// Tests/Managed/Game/SavedProgressTests.cs, and the store file it leaves,
// read with the test's own reader and loaded again by a second process.
#include <gtest/gtest.h>

#include <sstream>

#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SimulatedDeviceTestSupport.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const bool gEnvironment = AddGameScriptTestEnvironment();

std::string ProgressTest(const char* test)
{
    return CallGameScript("SavedProgressTests", test);
}

// The game's names of kinds 11 to 28, the keys of the stored board.
const char* const kKindNames[18] = { "Pebble", "Twin", "Needle", "Hammer", "Frost", "Spark", "Beacon", "Thorn", "Lance",
                                     "Drum",   "Prism", "Anvil", "Comet", "Ember", "Gale",  "Hive",   "Quill", "Vault" };

void ExpectInt(const std::map<std::string, StoredValue>& store, const std::string& key, long long expected)
{
    auto found = store.find(key);
    ASSERT_NE(store.end(), found) << key;
    EXPECT_NE(nullptr, std::strchr("cCsSiIlLqQ", found->second.type)) << key << " holds type " << found->second.type;
    EXPECT_EQ(expected, found->second.integer) << key;
}

void ExpectText(const std::map<std::string, StoredValue>& store, const std::string& key, const std::string& expected)
{
    auto found = store.find(key);
    ASSERT_NE(store.end(), found) << key;
    EXPECT_EQ('@', found->second.type) << key;
    EXPECT_EQ(expected, found->second.text) << key;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Worked out by hand from the series: the level and mode of its start, the
// last waves, lives, funds and score, the unlock to 4, the records and
// medals of level 3 only (levels 0 and 10 change nothing), the committed
// board (kind 11 keeps its second placement, the replaced kind 12 is
// empty, kind 13 took its place, the removal of an uncommitted kind 14
// changed nothing, kind 28 has its one placement, code 29 none).
TEST(SavedProgressTest, AScriptedLevelLeavesAStoreFileWithEveryValueTheEventsGaveAndOnlySaveWritesIt)
{
    ScopedDeviceHome home;
    const std::string store = UserDefaults::Standard().GetStorePath();
    ASSERT_EQ("", ProgressTest("ScriptedSeriesThenCommit"));
    EXPECT_FALSE(FileExists(store)) << "the events and the commit write only the store's memory";
    ASSERT_EQ("", ProgressTest("Save"));

    std::map<std::string, StoredValue> values;
    std::string error;
    ASSERT_TRUE(ReadStoreFile(store, values, error)) << error;
    const long long ints[] = { 4, 3, 2, 4, 17, 950, 1234, 0, 0, 0 };
    const char* intKeys[] = { "progress.unlockedLevels", "progress.level", "progress.mode", "progress.wavesDone", "progress.lives",
                              "progress.funds", "progress.score", "progress.reserved1", "progress.reserved2", "progress.reserved3" };
    for (int i = 0; i < 10; ++i)
        ExpectInt(values, intKeys[i], ints[i]);
    ExpectText(values, "progress.text", "");
    ExpectInt(values, "progress.inProgress", 1);
    for (int k = 0; k < 18; ++k)
        ExpectInt(values, "progress.count" + std::to_string(k), k == 0 || k == 2 || k == 17 ? 1 : 0);
    for (int level = 1; level <= 9; ++level)
    {
        ExpectInt(values, "progress.record" + std::to_string(level), level == 3 ? 700 : 0);
        ExpectInt(values, "progress.medals" + std::to_string(level), level == 3 ? 2 : 0);
    }
    ExpectText(values, kKindNames[0], "4.5|-13.2|0.1");
    ExpectText(values, kKindNames[2], "0|0|0");
    ExpectText(values, kKindNames[17], "-12.5|6.75|2.6");
    // 48 values and three kinds' positions; the empty kinds write nothing.
    EXPECT_EQ(51u, values.size());
    for (int k : { 1, 3, 4, 16 })
        EXPECT_EQ(0u, values.count(kKindNames[k])) << kKindNames[k];

    // A second process loads the file to the same state as a fresh load here.
    ASSERT_EQ("", ProgressTest("LoadFresh"));
    const std::vector<std::string> expected = Lines(ProgressTest("LoadedState"));
    ASSERT_EQ(20u, expected.size());
    EXPECT_EQ("unlocked 4 level 3 mode 2 waves 4 lives 17 funds 950 score 1234 reserved 0,0,0 text '' inProgress True", expected[0]);
    EXPECT_EQ("kind 11 1:(4.5,-13.2,0.1)(0,0,0)", expected[2]);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(store, bytes));
    const PlayerRun run = RunPlayer({ "--bundle", GameFixtureBundle("ProgressShow"), "--home", home.Path(), "--frames", "4" });
    ASSERT_TRUE(run.exited && run.exitCode == 0) << run.Describe();
    std::vector<std::string> loaded = LoggedAfterPrefix(run, "GameProgress: ");
    ASSERT_GE(loaded.size(), expected.size() + 1) << run.Describe();
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], loaded[i]);
    EXPECT_EQ("record shared True", loaded[expected.size()]);
    std::string after;
    ASSERT_TRUE(ReadWholeFile(store, after));
    EXPECT_TRUE(after == bytes) << "the second process wrote the store";
}

TEST(SavedProgressTest, EachEventTypeMakesAGameInProgressExactlyAsItsColumnSaysAndRewritesEverything)
{
    ScopedDeviceHome home;
    EXPECT_EQ("", ProgressTest("EachEventTypeSetsTheGameInProgressAsItsColumnSays"));
}

TEST(SavedProgressTest, TheJournalsEdgeCasesCommitPlacementsBeforeRemovalsKindByKind)
{
    ScopedDeviceHome home;
    EXPECT_EQ("", ProgressTest("TheJournalCommitsPlacementsThenRemovalsKindByKind"));
}

TEST(SavedProgressTest, AKindOf230PositionsWritesThemAllAndRefusesA231stWithAnErrorLine)
{
    ScopedDeviceHome home;
    LogCapture log;
    EXPECT_EQ("", ProgressTest("AFullKindWritesAllItsPositionsAndRefusesOneMore"));
    EXPECT_EQ(1u, log.CountContaining("already holds 230 positions"));
}

TEST(SavedProgressTest, The48KeysDifferFromEachOtherAndFromTheKindNames)
{
    EXPECT_EQ("", ProgressTest("TheKeysAreDistinctFromEachOtherAndTheKindNames"));
}

TEST(SavedProgressTest, ALoadThatReachedThePlaceholderBeforeRegistrationIsKept)
{
    ScopedDeviceHome home;
    EXPECT_EQ("", ProgressTest("TheKeepersLoadBeforeRegistrationIsKept"));
}

TEST(SavedProgressTest, ARegistrationBeforeTheKeepersLoadKeepsTheLoadedValues)
{
    ScopedDeviceHome home;
    EXPECT_EQ("", ProgressTest("TheRegistrationBeforeTheKeepersLoadIsKept"));
}

TEST(SavedProgressTest, AProgressThatWasNeverLoadedWritesNothingAndSaysSo)
{
    ScopedDeviceHome home;
    LogCapture log;
    EXPECT_EQ("", ProgressTest("AProgressNeverLoadedWritesNothing"));
    // One line for the event's write, one for the save's.
    EXPECT_EQ(2u, log.CountContaining("nothing written, the progress was never loaded"));
    EXPECT_FALSE(FileExists(UserDefaults::Standard().GetStorePath()));
}

TEST(SavedProgressTest, ResetBoardClearsTheCountsThenResetsTheCountersThenEmptiesTheJournal)
{
    ScopedDeviceHome home;
    EXPECT_EQ("", ProgressTest("ResetBoardClearsCountsThenResetsTheCountersThenTheJournal"));
}

TEST(SavedProgressTest, ABadStoreLoadsEveryCountWithinItsBoundsWithoutAnErrorAndTheRestLoads)
{
    ScopedDeviceHome home;
    LogCapture log;
    EXPECT_EQ("", ProgressTest("ABadStoreLoadsWithinItsBoundsAndTheRestLoads"));
    // One line for each kind that loads empty because its text does not read.
    EXPECT_EQ(8u, log.CountContaining("the kind loads empty"));
}

TEST(SavedProgressTest, ALoadKeepsTheSlotsPastTheStoredCount)
{
    ScopedDeviceHome home;
    EXPECT_EQ("", ProgressTest("ALoadKeepsTheSlotsPastTheCount"));
}
}

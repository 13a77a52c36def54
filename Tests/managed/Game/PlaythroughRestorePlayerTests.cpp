// Saved levels continued in the player on the default game's bundle: a
// level terminated after its tenth wave comes back from the menu's continue
// button with its board at the saved cells and its waves, and is won; a
// store edited outside the game still starts its level with a route, each
// dropped entry logged.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "Tests/managed/Game/PlaythroughTestSupport.h"

namespace
{
using namespace playthrough;

// A board cell's centre as the stored position of a unit in it.
std::string CellPosition(int column, int row)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.7g|%.7g|2.6", (column + 0.5) * 1.335 - 13.36, (row + 0.5) * 1.727 - 12.95);
    return text;
}

// The lives the continued run of level 1 keeps at least. Its first part lets
// lives go in the first waves and its second part in the first continued
// wave, so that the challenge factor falls to its least; the continued
// waves' first fliers take two more before the income buys a second air
// tower, and with only two left the factor never rises again.
const int kContinuedLivesKept = 2;

TEST(Playthrough, ATerminatedLevelContinuesFromTheMenuWithItsBoardAtTheSavedCellsAndItsWaves)
{
    PlayerTestFolder folder;
    const std::string home = folder.Sub("HomeC");
    const PlayerRun first = RunPlayer({ "--bundle", ZORVA_DEFAULT_BUNDLE_DIR, "--home", home, "--events",
                                        kPlaythroughs + "/level1-continue-1.txt" });
    ASSERT_TRUE(first.exited) << first.Describe();
    ASSERT_EQ(0, first.exitCode) << first.Describe();
    EXPECT_EQ(std::vector<std::string>(), FailureLines(first));
    PlaythroughRun saved;
    ASSERT_TRUE(ReadStoreFile(StorePath(home), saved.store, saved.storeError)) << saved.storeError;
    const std::map<std::pair<int, int>, int> board = BoardKinds("level1-continue-1.txt");
    ASSERT_FALSE(board.empty());
    std::map<int, long long> kinds;
    for (const auto& object : board)
        ++kinds[object.second];
    // The game in progress on level 1, mode 1, each kind's objects (as
    // placed and upgraded) counted and kept as three numbers each.
    EXPECT_EQ(1, Stored(saved, "progress.inProgress"));
    EXPECT_EQ(1, Stored(saved, "progress.level"));
    EXPECT_EQ(1, Stored(saved, "progress.mode"));
    for (int kind = 11; kind <= 28; ++kind)
    {
        const long long count = kinds.count(kind) ? kinds[kind] : 0;
        EXPECT_EQ(count, Stored(saved, "progress.count" + std::to_string(kind - 11))) << kind;
        if (count == 0)
            continue;
        ASSERT_EQ(1u, saved.store.count(kKindNames[kind - 11])) << kind;
        std::string numbers = saved.store[kKindNames[kind - 11]].text;
        for (char& c : numbers)
            c = c == '|' ? ' ' : c;
        EXPECT_EQ((size_t)(3 * count), ProbeFloats(numbers).size()) << saved.store[kKindNames[kind - 11]].text;
    }
    const long long livesSaved = Stored(saved, "progress.lives");
    const long long wave = Stored(saved, "progress.wavesDone");
    ASSERT_GT(wave, 0);

    const std::string frames = folder.Sub("FramesC");
    const PlayerRun second = RunPlayer({ "--bundle", ZORVA_DEFAULT_BUNDLE_DIR, "--home", home, "--events",
                                         kPlaythroughs + "/level1-continue-2.txt", "--frames-out", frames, "--every",
                                         std::to_string(kEvery) });
    ASSERT_TRUE(second.exited) << second.Describe();
    ASSERT_EQ(0, second.exitCode) << second.Describe();
    EXPECT_EQ(std::vector<std::string>(), FailureLines(second));
    // The restore's line for each of the 18 kinds; none left out.
    EXPECT_EQ(18, CountLines(second, "Restoring kind "));
    for (int kind = 11; kind <= 28; ++kind)
        EXPECT_EQ(1, CountLines(second, "Restoring kind " + std::to_string(kind) + " count " +
                                            std::to_string(kinds.count(kind) ? kinds[kind] : 0)))
            << kind << "\n" << second.Describe();
    EXPECT_EQ(0, CountLines(second, "; it is left out"));
    // The waves go on from the saved one, none before it.
    EXPECT_EQ(1, CountLines(second, "Wave spawner: wave " + std::to_string(wave) + " starts")) << second.Describe();
    for (long long earlier = 0; earlier < wave; ++earlier)
        EXPECT_EQ(0, CountLines(second, "Wave spawner: wave " + std::to_string(earlier) + " starts")) << earlier;

    // A play frame after the restore (19 seconds in): each saved cell's
    // centre shows an object, not the floor an empty cell of the route's
    // rows shows.
    PNGTestImage frame;
    ASSERT_TRUE(ReadPNGForTest(frames + "/frame-000570.png", frame)) << second.Describe();
    double x, y;
    std::string error;
    ASSERT_TRUE(ToolPoint(8, { "cell", "10", "12" }, x, y, error)) << error;
    const FramePixel floor = PixelOf(frame, (int)x, (int)y);
    for (const auto& object : board)
    {
        const std::pair<int, int>& cell = object.first;
        ASSERT_TRUE(ToolPoint(8, { "cell", std::to_string(cell.first), std::to_string(cell.second) }, x, y, error))
            << error;
        EXPECT_FALSE(NearColour(floor, PixelOf(frame, (int)x, (int)y), 24))
            << "no object at cell (" << cell.first << ", " << cell.second << "): " << ShowColour(PixelOf(frame, (int)x, (int)y));
    }

    // The continued level is won after mode 1's last wave: the results
    // screen's line and one from each of its three medals; the store holds
    // the game over on level 1 in mode 1, no more lives than were saved, the
    // run's total as the level's best and its medals.
    EXPECT_EQ(4, CountLines(second, "Results of level 1, outcome levelWon")) << second.Describe();
    EXPECT_EQ(0, CountLines(second, "outcome levelLost"));
    PlaythroughRun done;
    ASSERT_TRUE(ReadStoreFile(StorePath(home), done.store, done.storeError)) << done.storeError;
    EXPECT_EQ(0, Stored(done, "progress.inProgress"));
    EXPECT_EQ(1, Stored(done, "progress.level"));
    EXPECT_EQ(1, Stored(done, "progress.mode"));
    EXPECT_EQ(kModeOneWaves - 1, Stored(done, "progress.wavesDone"));
    const long long livesLeft = Stored(done, "progress.lives");
    EXPECT_GE(livesLeft, kContinuedLivesKept);
    EXPECT_LE(livesLeft, livesSaved);
    const int total = LevelTotal(Stored(done, "progress.score"), (int)livesLeft);
    EXPECT_GT(total, 0) << "the run's total is no new best";
    EXPECT_EQ(total, Stored(done, "progress.record1"));
    const int medals = MedalCount((int)livesLeft, kStartingLives);
    EXPECT_EQ(medals, Stored(done, "progress.medals1"));
    const std::vector<std::string> written = ListFiles(frames);
    ASSERT_FALSE(written.empty());
    PNGTestImage last;
    ASSERT_TRUE(ReadPNGForTest(frames + "/" + written.back(), last)) << written.back();
    ASSERT_NO_FATAL_FAILURE(ExpectWonResultsFrame(last, medals, Stored(done, "progress.score"), total));
}

TEST(Playthrough, ASaveEditedOutsideTheGameStillStartsItsLevelWithARouteAndLogsEachDroppedEntry)
{
    PlayerTestFolder folder;
    const std::string home = folder.Sub("HomeT");
    // Level 1 in mode 1 after wave 3; kind 11 ("Pebble") counted 3 with
    // two positions: cell (7, 8) and the wall at (0, 0); kind 12 ("Twin")
    // at (1, 6), the one cell from the entry, and again at (7, 8).
    ASSERT_TRUE(WriteDeviceStore(home,
                                 { { "progress.unlockedLevels", 3 }, { "progress.level", 1 }, { "progress.mode", 1 },
                                   { "progress.wavesDone", 3 }, { "progress.lives", 15 }, { "progress.funds", 500 },
                                   { "progress.score", 0 }, { "progress.inProgress", 1 }, { "progress.count0", 3 },
                                   { "progress.count1", 2 } },
                                 { { "Pebble", CellPosition(7, 8) + "|" + CellPosition(0, 0) },
                                   { "Twin", CellPosition(1, 6) + "|" + CellPosition(7, 8) } }));
    const PlayerRun run = RunPlayer({ "--bundle", ZORVA_DEFAULT_BUNDLE_DIR, "--home", home, "--events",
                                      kPlaythroughs + "/level1-tampered.txt" });
    ASSERT_TRUE(run.exited) << run.Describe();
    ASSERT_EQ(0, run.exitCode) << run.Describe();
    // Every kind restored; a count past the stored positions is cut to them.
    EXPECT_EQ(1, CountLines(run, "Restoring kind 11 count 2")) << run.Describe();
    EXPECT_EQ(1, CountLines(run, "Restoring kind 12 count 2"));
    EXPECT_EQ(18, CountLines(run, "Restoring kind "));
    // The wall, the closed route and the taken cell, one line each; the
    // unit at (7, 8) stays.
    const std::vector<std::string> dropped = {
        "a saved unit of kind 11 at (-12.7, -12.1, 2.6) falls on a taken cell; it is left out",
        "a saved unit of kind 12 at (-11.4, -1.7, 2.6) would close the route; it is left out",
        "a saved unit of kind 12 at (-3.3, 1.7, 2.6) falls on a taken cell; it is left out",
    };
    for (const std::string& line : dropped)
        EXPECT_EQ(1, CountLines(run, line)) << line << "\n" << run.Describe();
    EXPECT_EQ(3, CountLines(run, "; it is left out"));
    // The level goes on from the saved wave: the next waves start, so units
    // have a route.
    EXPECT_EQ(1, CountLines(run, "Wave spawner: wave 3 starts")) << run.Describe();
    EXPECT_EQ(1, CountLines(run, "Wave spawner: wave 4 starts"));
    EXPECT_EQ(0, CountLines(run, "Exception"));
    EXPECT_EQ(0, CountLines(run, "no route"));
}


// A store whose game in progress names a mode that is none of the game's
// three or a level outside 1 to 9 is not continued (it would be played as
// no level, or won after one wave with a record and medals): its load drops
// it with one line, the menu's continue button then opens nothing, and no
// record or medal is stored for it.
TEST(Playthrough, ASavedGameOfNoRealLevelOrModeIsDroppedInsteadOfContinued)
{
    PlayerTestFolder folder;
    const std::string taps = folder.Sub("continue-taps.txt");
    {
        std::ofstream script(taps);
        script << "# the menu's continue button, then a while in what it opens\n"
                  "13.00 touch began 1 240.00 157.23\n13.10 touch ended 1\n15.50 end\n";
    }
    const struct
    {
        int level, mode;
    } damaged[] = { { 1, 0 }, { 1, 99 }, { 10, 1 }, { 0, 2 }, { -1, 3 } };
    for (const auto& d : damaged)
    {
        SCOPED_TRACE("level " + std::to_string(d.level) + " mode " + std::to_string(d.mode));
        const std::string home = folder.Sub("Home" + std::to_string(d.level) + "_" + std::to_string(d.mode));
        ASSERT_TRUE(WriteDeviceStore(home, { { "progress.unlockedLevels", 3 }, { "progress.level", d.level },
                                             { "progress.mode", d.mode }, { "progress.wavesDone", 3 },
                                             { "progress.lives", 15 }, { "progress.funds", 500 },
                                             { "progress.score", 0 }, { "progress.inProgress", 1 } },
                                     {}));
        const PlayerRun run = RunPlayer({ "--bundle", ZORVA_DEFAULT_BUNDLE_DIR, "--home", home, "--events", taps });
        ASSERT_TRUE(run.exited && run.exitCode == 0) << run.Describe();
        EXPECT_EQ(1, CountLines(run, "Saved progress: the saved game's level " + std::to_string(d.level) + " and mode " +
                                         std::to_string(d.mode) + " are not the game's; it is not continued"))
            << run.Describe();
        EXPECT_EQ(0, CountLines(run, "Restoring kind ")) << "the play scene opened";
        EXPECT_EQ(0, CountLines(run, "Results of level"));
        PlaythroughRun after;
        ASSERT_TRUE(ReadStoreFile(StorePath(home), after.store, after.storeError)) << after.storeError;
        for (int level = 1; level <= 9; ++level)
            for (const std::string key : { "progress.record", "progress.medals" })
            {
                const auto it = after.store.find(key + std::to_string(level));
                EXPECT_TRUE(it == after.store.end() || it->second.integer == 0) << key << level;
            }
    }
}
}

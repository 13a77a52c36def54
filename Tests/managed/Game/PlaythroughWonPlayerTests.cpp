// The game's won playthroughs (Content/Playthrough/levelN-won.txt): each
// wins its level in mode 1 (30 waves) keeping the lives its row names, played in the
// player program on the default game's bundle and checked from outside the
// game's code: the store file read by this test's reader, the results
// scene's log lines, the frames; two runs of one script give the same store
// and frames. One CTest case per level (a row of kWonLevels), so the levels
// run side by side.
#include <gtest/gtest.h>

#include <cstdio>

#include "Tests/managed/Game/PlaythroughTestSupport.h"

namespace
{
using namespace playthrough;

// The levels open on a home whose store holds an unlocked count below 1 (a
// fresh home's): the keeper reads it as the first three.
const int kFreshOpenLevels = 3;
const int kLastLevel = 9;

struct WonLevel
{
    int level;
    const char* script;
    // What the home's store holds before the run (a fresh home when empty),
    // such as the unlocked levels the level's tile needs.
    std::vector<std::pair<std::string, int> > storeBefore;
    // Cells inside the level's walls: no unit ever shows there.
    std::vector<std::pair<int, int> > wallCells;
    // The lives the run keeps at least. The waves' income is too small for
    // a defence that holds the late waves (fliers at the full challenge
    // factor) without loss, so a won run keeps only a few.
    int livesKept;
};

// A row as the test's name shows it.
void PrintTo(const WonLevel& row, std::ostream* out)
{
    *out << "level " << row.level << ", " << row.script;
}

// Helpers adding a level add a row.
const WonLevel kWonLevels[] = {
    { 1, "level1-won.txt", {}, { { 3, 1 }, { 9, 1 }, { 16, 1 }, { 6, 0 }, { 13, 0 } }, 2 },
    { 2, "level2-won.txt", {}, { { 14, 1 }, { 16, 1 }, { 18, 1 }, { 18, 2 } }, 4 },
    { 3, "level3-won.txt", {}, { { 14, 1 }, { 17, 1 }, { 3, 0 }, { 10, 0 } }, 3 },
    { 4, "level4-won.txt", { { "progress.unlockedLevels", 4 } }, { { 10, 1 }, { 12, 1 }, { 13, 0 }, { 5, 0 } }, 1 },
    { 5, "level5-won.txt", { { "progress.unlockedLevels", 5 } }, { { 3, 1 }, { 10, 1 }, { 15, 1 }, { 5, 0 }, { 12, 0 } }, 1 },
    { 6, "level6-won.txt", { { "progress.unlockedLevels", 6 } }, { { 3, 1 }, { 10, 1 }, { 15, 1 }, { 5, 0 }, { 12, 0 } }, 3 },
    { 7, "level7-won.txt", { { "progress.unlockedLevels", 7 } }, { { 10, 1 }, { 17, 1 }, { 18, 2 }, { 6, 0 }, { 16, 0 } }, 2 },
    { 8, "level8-won.txt", { { "progress.unlockedLevels", 8 } }, { { 7, 0 }, { 16, 0 }, { 8, 14 }, { 12, 14 } }, 3 },
    { 9, "level9-won.txt", { { "progress.unlockedLevels", 9 } }, { { 6, 0 }, { 12, 0 }, { 17, 0 }, { 8, 14 }, { 14, 14 } }, 2 },
};

int Before(const WonLevel& row, const std::string& key)
{
    for (const auto& value : row.storeBefore)
        if (value.first == key)
            return value.second;
    return 0;
}

bool IsPlayFrame(const PNGTestImage& frame)
{
    // The play scene's clear at the top left corner.
    return NearColour(FramePixel{ 13, 15, 20 }, PixelOf(frame, 2, 2), 6);
}

// The level selection of a next run on the home that run `key` played on:
// the menu's play button tapped once the intro is over; its last frame.
void ShowLevelSelection(const PlayerTestFolder& folder, const std::string& key, PNGTestImage& frame)
{
    double x, y;
    std::string error;
    ASSERT_TRUE(ToolPoint(4, { "object", "PlayButton" }, x, y, error)) << error;
    const std::string events = folder.Sub("Selection" + key + ".txt"), frames = folder.Sub("SelectionFrames" + key);
    {
        std::ofstream out(events);
        out << "13.00 touch began 1 " << x << " " << y << "\n13.10 touch ended 1\n15.20 end\n";
    }
    const PlayerRun run = RunPlayer({ "--bundle", ZORVA_DEFAULT_BUNDLE_DIR, "--home", folder.Sub("Home" + key), "--events",
                                      events, "--frames-out", frames, "--every", std::to_string(kEvery) });
    ASSERT_TRUE(run.exited && run.exitCode == 0) << run.Describe();
    EXPECT_EQ(std::vector<std::string>(), FailureLines(run));
    const std::vector<std::string> written = ListFiles(frames);
    ASSERT_FALSE(written.empty());
    ASSERT_TRUE(ReadPNGForTest(frames + "/" + written.back(), frame)) << written.back();
    const FramePixel clear = PixelOf(frame, 5, 160);
    ASSERT_TRUE(NearColour({ 26, 41, 26 }, clear)) << "not the level selection: " << ShowColour(clear);
}

class PlaythroughWon : public ::testing::TestWithParam<WonLevel>
{
};

TEST_P(PlaythroughWon, TheLevelIsWonInModeOneWithLivesToSpareAndItsMedalsTheSameOnEveryRun)
{
    const WonLevel& row = GetParam();
    const std::string level = std::to_string(row.level);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(kPlaythroughs + "/" + row.script, text))
        << "no won playthrough " << row.script << " for level " << row.level << " yet";
    PlayerTestFolder folder;
    PlaythroughRun runs[2] = { RunPlaythrough(folder, row.script, "A", row.storeBefore),
                               RunPlaythrough(folder, row.script, "B", row.storeBefore) };
    for (const PlaythroughRun& r : runs)
        ASSERT_NO_FATAL_FAILURE(ExpectCleanExit(r));
    const PlaythroughRun& run = runs[0];
    // The screen's line and one from each of the three medals.
    EXPECT_EQ(4, CountLines(run.run, "Results of level " + level + ", outcome levelWon")) << run.run.Describe();
    EXPECT_EQ(0, CountLines(run.run, "outcome levelLost"));

    // The store: the game over after mode 1's last wave, the level and mode
    // as played, lives to spare.
    EXPECT_EQ(0, Stored(run, "progress.inProgress"));
    EXPECT_EQ(row.level, Stored(run, "progress.level"));
    EXPECT_EQ(1, Stored(run, "progress.mode"));
    EXPECT_EQ(kModeOneWaves - 1, Stored(run, "progress.wavesDone"));
    const long long livesLeft = Stored(run, "progress.lives");
    EXPECT_GE(livesLeft, row.livesKept);
    EXPECT_LE(livesLeft, kStartingLives);
    // The level's best is the run's total (a new best over what the home
    // held); its medals add the run's to the home's.
    const int total = LevelTotal(Stored(run, "progress.score"), (int)livesLeft);
    const int bestBefore = Before(row, "progress.record" + level);
    EXPECT_GT(total, bestBefore) << "the run's total is no new best";
    EXPECT_EQ(std::max(total, bestBefore), Stored(run, "progress.record" + level));
    const int medals = MedalCount((int)livesLeft, kStartingLives);
    EXPECT_EQ(Before(row, "progress.medals" + level) + medals, Stored(run, "progress.medals" + level));
    for (int other = 1; other <= 9; ++other)
        if (other != row.level)
        {
            const std::string o = std::to_string(other);
            EXPECT_EQ(Before(row, "progress.record" + o), Stored(run, "progress.record" + o)) << other;
            EXPECT_EQ(Before(row, "progress.medals" + o), Stored(run, "progress.medals" + o)) << other;
        }
    // The unlocked levels: a won level that was the last open one opens the
    // next, in the store and in a next run's level selection (its tile
    // shows the open look, unlike the locked tile after it); any other
    // leaves the home's count as it was.
    const int unlockedBefore = Before(row, "progress.unlockedLevels");
    const int openBefore = unlockedBefore < 1 ? kFreshOpenLevels : unlockedBefore;
    const bool opensNext = row.level == openBefore && row.level < kLastLevel;
    EXPECT_EQ(opensNext ? row.level + 1 : unlockedBefore, Stored(run, "progress.unlockedLevels"));
    if (opensNext)
    {
        PNGTestImage selection;
        ASSERT_NO_FATAL_FAILURE(ShowLevelSelection(folder, "A", selection));
        const int next = row.level + 1;
        int x, y;
        LevelTilePoint(next, x, y);
        const FramePixel look = PixelOf(selection, x, y);
        EXPECT_TRUE(NearColour(kOpenTileLook, look)) << "tile " << next << " not open: " << ShowColour(look);
        if (next < kLastLevel)
        {
            LevelTilePoint(next + 1, x, y);
            const FramePixel locked = PixelOf(selection, x, y);
            EXPECT_FALSE(NearColour(locked, look)) << "tile " << next << " shows the locked look of tile " << next + 1
                                                   << ": " << ShowColour(locked);
        }
    }

    // Each counted kind's positions: three numbers per object.
    for (int k = 0; k < 18; ++k)
    {
        const long long count = Stored(run, "progress.count" + std::to_string(k));
        auto positions = run.store.find(kKindNames[k]);
        // A kind whose count went to 0 keeps whatever text it last held.
        if (count == 0)
            continue;
        ASSERT_NE(run.store.end(), positions) << kKindNames[k] << " counted " << count << " without positions";
        std::string numbers = positions->second.text;
        for (char& c : numbers)
            c = c == '|' ? ' ' : c;
        EXPECT_EQ((size_t)(3 * count), ProbeFloats(numbers).size()) << kKindNames[k] << ": " << positions->second.text;
    }

    // Two runs: the same store and the same frames.
    const std::vector<std::string> frames = ListFiles(runs[0].frames);
    ASSERT_GT(frames.size(), 100u);
    ExpectSameStoreAndFrames(runs[0], runs[1]);

    // The play frames: the last one shows an object at every cell the script
    // placed one in (the board's floor shows in an empty cell), and no frame
    // shows a unit inside the walls, where the first play frame shows the
    // wall.
    std::string error;
    double x, y;
    std::vector<std::string> play;
    for (const std::string& name : frames)
    {
        PNGTestImage frame;
        ASSERT_TRUE(ReadPNGForTest(runs[0].frames + "/" + name, frame)) << name;
        if (IsPlayFrame(frame))
            play.push_back(name);
    }
    ASSERT_GT(play.size(), 10u);
    PNGTestImage first, lastPlay;
    ASSERT_TRUE(ReadPNGForTest(runs[0].frames + "/" + play.front(), first));
    ASSERT_TRUE(ReadPNGForTest(runs[0].frames + "/" + play.back(), lastPlay));
    std::vector<std::pair<int, int> > wallPoints;
    std::vector<FramePixel> wallColours;
    for (const auto& cell : row.wallCells)
    {
        ASSERT_TRUE(ToolPoint(8, { "cell", std::to_string(cell.first), std::to_string(cell.second) }, x, y, error))
            << error;
        wallPoints.emplace_back((int)x, (int)y);
        wallColours.push_back(PixelOf(first, (int)x, (int)y));
    }
    for (const auto& cell : PlacedCells(row.script))
    {
        ASSERT_TRUE(ToolPoint(8, { "cell", std::to_string(cell.first), std::to_string(cell.second) }, x, y, error))
            << error;
        EXPECT_FALSE(NearColour(PixelOf(first, (int)x, (int)y), PixelOf(lastPlay, (int)x, (int)y), 24))
            << "no object at cell (" << cell.first << ", " << cell.second << ") in " << play.back();
    }
    for (const std::string& name : play)
    {
        PNGTestImage frame;
        ASSERT_TRUE(ReadPNGForTest(runs[0].frames + "/" + name, frame)) << name;
        for (size_t w = 0; w < wallPoints.size(); ++w)
            EXPECT_TRUE(NearColour(wallColours[w], PixelOf(frame, wallPoints[w].first, wallPoints[w].second), 24))
                << "something inside the wall at cell (" << row.wallCells[w].first << ", "
                << row.wallCells[w].second << ") in " << name;
    }

    // The last frame: the results screen of the won level.
    PNGTestImage last;
    ASSERT_TRUE(ReadPNGForTest(runs[0].frames + "/" + frames.back(), last));
    ASSERT_NO_FATAL_FAILURE(ExpectWonResultsFrame(last, medals, Stored(run, "progress.score"), total));
}

INSTANTIATE_TEST_SUITE_P(Levels, PlaythroughWon, ::testing::ValuesIn(kWonLevels),
                         [](const ::testing::TestParamInfo<WonLevel>& info) {
                             return "Level" + std::to_string(info.param.level);
                         });
}

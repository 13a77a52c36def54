#pragma once
// What the playthrough tests share: a run of a script of
// Content/Playthrough in the player on the default game's bundle, its store
// read by the test's own reader, the log's failure lines and counts, and the
// touch-point tool's points on the bundle's scenes.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/managed/Game/FramePixels.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"
#include "Tests/managed/Game/ShownTextCheck.h"

namespace playthrough
{
inline const std::string kPlaythroughs = std::string(ZORVA_CONTENT_DIR) + "/Playthrough";
const int kEvery = 30;
// Mode 1's waves and its starting lives.
const int kModeOneWaves = 30;
const int kStartingLives = 15;

inline std::string StorePath(const std::string& home)
{
    return home + "/Library/Preferences/com.zorva.game.prefs";
}

struct PlaythroughRun
{
    PlayerRun run;
    std::string frames;
    std::map<std::string, StoredValue> store;
    std::string storeError;
    std::string storeBytes;
};

// Runs the script on a fresh home (or one whose store holds the values).
inline PlaythroughRun RunPlaythrough(const PlayerTestFolder& folder, const std::string& script, const std::string& key,
                              const std::vector<std::pair<std::string, int> >& storeBefore = {})
{
    PlaythroughRun result;
    const std::string home = folder.Sub("Home" + key);
    if (!storeBefore.empty())
    {
        EXPECT_TRUE(WriteDeviceStore(home, storeBefore));
    }
    result.frames = folder.Sub("Frames" + key);
    result.run = RunPlayer({ "--bundle", ZORVA_DEFAULT_BUNDLE_DIR, "--home", home, "--events",
                             kPlaythroughs + "/" + script, "--frames-out", result.frames, "--every",
                             std::to_string(kEvery) });
    if (!ReadStoreFile(StorePath(home), result.store, result.storeError))
        result.store.clear();
    ReadWholeFile(StorePath(home), result.storeBytes);
    return result;
}

// Lines that tell of a failure: a script's exception, a logged error or a
// broken scene hierarchy (the graphics driver's list of extensions aside).
inline std::vector<std::string> FailureLines(const PlayerRun& run)
{
    std::vector<std::string> lines;
    for (const std::string& line : run.OutLines())
        if (line.rfind("GL_", 0) == 0)
            continue;
        else if (line.find("Exception") != std::string::npos || line.find("rror") != std::string::npos ||
                 line.find("Saved progress:") != std::string::npos ||
                 line.find("CheckConsistency") != std::string::npos)
            lines.push_back(line);
    return lines;
}

// The run ended by itself with exit 0, no failure line, a readable store.
inline void ExpectCleanExit(const PlaythroughRun& r)
{
    ASSERT_TRUE(r.run.exited) << r.run.Describe();
    ASSERT_EQ(0, r.run.exitCode) << r.run.Describe();
    EXPECT_EQ(std::vector<std::string>(), FailureLines(r.run));
    ASSERT_EQ("", r.storeError);
}

// Two runs of one script left the same store bytes and the same frames.
inline void ExpectSameStoreAndFrames(const PlaythroughRun& first, const PlaythroughRun& second)
{
    EXPECT_EQ(first.storeBytes, second.storeBytes);
    const std::vector<std::string> frames = ListFiles(first.frames);
    EXPECT_EQ(frames, ListFiles(second.frames));
    for (const std::string& name : frames)
    {
        std::string a, b;
        ASSERT_TRUE(ReadWholeFile(first.frames + "/" + name, a) && ReadWholeFile(second.frames + "/" + name, b));
        EXPECT_TRUE(a == b) << name << " differs between the runs";
    }
}

inline long long Stored(const PlaythroughRun& run, const std::string& key)
{
    auto it = run.store.find(key);
    EXPECT_NE(run.store.end(), it) << "no " << key << " in the store";
    return it == run.store.end() ? -1 : it->second.integer;
}

inline int CountLines(const PlayerRun& run, const std::string& text)
{
    int count = 0;
    for (const std::string& line : run.OutLines())
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// The tool's point for one request on a scene of the default bundle.
inline bool ToolPoint(int scene, const std::vector<std::string>& request, double& x, double& y, std::string& error)
{
    std::vector<std::string> arguments = { "--bundle", ZORVA_DEFAULT_BUNDLE_DIR, "--scene", std::to_string(scene),
                                           "--screen", "480x320" };
    arguments.insert(arguments.end(), request.begin(), request.end());
    const ChildResult run = RunChildProcess(ZORVA_TOUCHPOINTS_PROGRAM, arguments, {}, kPlayerRunTimeLimitMilliseconds);
    std::istringstream out(run.out);
    if (run.exitCode != 0 || !(out >> x >> y))
    {
        error = run.err;
        return false;
    }
    return true;
}

// The three taps of an upgrade ("# upgrade KIND COLUMN ROW left|right") or
// a sale ("# sell KIND COLUMN ROW"), as tool requests on the play scene: the
// placed object's plate, its offer (or sale) button, and the buy button of
// the unit panel its button clones at the panel's pose (position, then Euler
// angles in degrees). The sale confirms with the panel's left button.
inline std::vector<std::vector<std::string> > PanelTapRequests(int kind, int column, int row, bool sale,
                                                               const std::string& side)
{
    const std::string top = "Board" + std::to_string(kind) + "/Plate";
    const std::string c = std::to_string(column), r = std::to_string(row);
    const std::vector<std::string> pose = { "0.2317162", "-3.71758", "-6.082234", "50", "0", "180" };
    std::vector<std::string> buy = { "prefab",
                                     std::string("UnitPanel/UpgradePanelContent/") +
                                         (side == "right" ? "BuyBtRt" : "BuyBtLf") };
    buy.insert(buy.end(), pose.begin(), pose.end());
    return { { "placed", top, c, r },
             { "placed", top + (sale ? "/PanelOpenButton" : "/UpgradeOfferButton1"), c, r },
             buy };
}

// The store's names of the unit kinds 11 to 28, in order: each holds the
// positions of that kind's objects ("x|y|z" per object, "|" between).
const char* const kKindNames[18] = { "Pebble", "Twin",  "Needle", "Hammer", "Frost", "Spark",
                                     "Beacon", "Thorn", "Lance",  "Drum",   "Prism", "Anvil",
                                     "Comet",  "Ember", "Gale",   "Hive",   "Quill", "Vault" };

// The board a script leaves, cell by cell: the kind its "# place KIND
// COLUMN ROW ITEM" comment puts there, each "# upgrade KIND COLUMN ROW
// left|right" taking it to the first (KIND + 1) or second (KIND + 3) offer
// and each "# sell KIND COLUMN ROW" emptying the cell.
inline std::map<std::pair<int, int>, int> BoardKinds(const std::string& script)
{
    std::map<std::pair<int, int>, int> board;
    std::ifstream in(kPlaythroughs + "/" + script);
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        std::string hash, verb, side;
        int kind, column, row;
        if (!(words >> hash >> verb >> kind >> column >> row) || hash != "#")
            continue;
        if (verb == "place")
            board[{ column, row }] = kind;
        else if (verb == "upgrade" && words >> side)
            board[{ column, row }] = side.compare(0, 5, "right") == 0 ? kind + 3 : kind + 1;
        else if (verb == "sell")
            board.erase({ column, row });
    }
    return board;
}

// The cells a script's "# place KIND COLUMN ROW ITEM" comments name.
inline std::vector<std::pair<int, int> > PlacedCells(const std::string& script)
{
    std::vector<std::pair<int, int> > cells;
    std::ifstream in(kPlaythroughs + "/" + script);
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        std::string hash, verb;
        int kind, column, row;
        if (words >> hash >> verb >> kind >> column >> row && hash == "#" && verb == "place")
            cells.emplace_back(column, row);
    }
    return cells;
}

// The results scene's totals, by the scoring rules: the score bonus is the
// score / 20; a won level adds the lives left times a tenth of the score
// bonus (cut to a whole number); three medals from 80% of the starting lives,
// two from half, one from a single life.
inline int ScoreBonus(long long score)
{
    return (int)(score / 20);
}
inline int LevelTotal(long long score, int livesLeft)
{
    const int bonus = ScoreBonus(score);
    return bonus + livesLeft * (int)((double)bonus * (double)0.1f);
}
inline int MedalCount(int livesLeft, int startingLives)
{
    if (livesLeft >= (double)0.8f * startingLives)
        return 3;
    if (livesLeft >= (double)0.5f * startingLives)
        return 2;
    return livesLeft >= 1 ? 1 : 0;
}

// A won level's results screen in a run's last frame: the earned medals at
// their end points, the new-best badge beside them, the screen's clear where
// a medal not earned would end, and its three values (the score bonus, the
// lives bonus, the total) as digits laid out by the engine's text generator.
inline void ExpectWonResultsFrame(const PNGTestImage& last, int medals, long long score, int total)
{
    std::string error;
    double x, y;
    const FramePixel resultsClear{ 31, 26, 15 };
    const char* const medalEnds[3] = { "3.009133", "5.16048", "7.201495" };
    for (int m = 0; m < 3; ++m)
    {
        ASSERT_TRUE(ToolPoint(5, { "world", medalEnds[m], "-0.7349941", "-5.77261" }, x, y, error)) << error;
        const FramePixel seen = PixelOf(last, (int)x, (int)y);
        EXPECT_EQ(m < medals, !NearColour(resultsClear, seen, 12))
            << "medal " << m + 1 << " earned: " << (m < medals) << ", seen " << ShowColour(seen);
    }
    ASSERT_TRUE(ToolPoint(5, { "object", "NewBestBadge" }, x, y, error)) << error;
    EXPECT_FALSE(NearColour(resultsClear, PixelOf(last, (int)x, (int)y), 12))
        << "no new-best badge: " << ShowColour(PixelOf(last, (int)x, (int)y));
    const int scoreBonus = ScoreBonus(score);
    EXPECT_TRUE(FrameShowsContentText(last, "ScoreBonusValue", std::to_string(scoreBonus)));
    EXPECT_TRUE(FrameShowsContentText(last, "LivesBonusValue", std::to_string(total - scoreBonus)));
    EXPECT_TRUE(FrameShowsContentText(last, "TotalValue", std::to_string(total)));
}

}

// The game's playthroughs (Content/Playthrough) in the player program on the
// default game's bundle, each on a home of its own, checked from outside the
// game's code: the store file read by this test's reader, the results
// scene's log lines, the frames; two runs of one script give the same store
// and frames. Every tap and placement of the device scripts (and of the demo
// run, Content/demo-events.txt, and the looks test's
// Tests/Fixtures/Game/looks-taps.txt) is held to the point the touch-point tool
// finds for what its comment names, so a change of camera or layout cannot
// silently move a touch.
#include <gtest/gtest.h>

#include "Platform/Shell/DeviceScript.h"
#include "Tests/managed/Game/PlaythroughTestSupport.h"
#include "Tests/managed/Game/ShownTextCheck.h"

namespace
{
using namespace playthrough;

TEST(Playthrough, LevelOneUndefendedIsLostOnTheResultsScreenWithoutAMedalTheSameOnEveryRun)
{
    PlayerTestFolder folder;
    PlaythroughRun runs[2] = { RunPlaythrough(folder, "level1-lost.txt", "A"),
                               RunPlaythrough(folder, "level1-lost.txt", "B") };
    for (const PlaythroughRun& r : runs)
        ASSERT_NO_FATAL_FAILURE(ExpectCleanExit(r));
    const PlaythroughRun& run = runs[0];
    // The screen's line and one from each of the three medals.
    EXPECT_EQ(4, CountLines(run.run, "Results of level 1, outcome levelLost")) << run.run.Describe();
    EXPECT_EQ(0, CountLines(run.run, "outcome levelWon"));

    // The store: the game over, level 1 in mode 1; a lost level's total is
    // its score bonus (the score / 20) and earns no medal; the other levels
    // keep the fresh home's nothing.
    EXPECT_EQ(0, Stored(run, "progress.inProgress"));
    EXPECT_EQ(1, Stored(run, "progress.level"));
    EXPECT_EQ(1, Stored(run, "progress.mode"));
    EXPECT_LT(Stored(run, "progress.wavesDone"), 29) << "lost before the last wave";
    EXPECT_EQ(Stored(run, "progress.score") / 20, Stored(run, "progress.record1"));
    for (int level = 1; level <= 9; ++level)
        EXPECT_EQ(0, Stored(run, "progress.medals" + std::to_string(level))) << level;
    for (int level = 2; level <= 9; ++level)
        EXPECT_EQ(0, Stored(run, "progress.record" + std::to_string(level))) << level;
    // Nothing was placed: no kind holds a position.
    for (int k = 0; k < 18; ++k)
        EXPECT_EQ(0, Stored(run, "progress.count" + std::to_string(k))) << k;

    // Two runs: the same store and the same frames.
    const std::vector<std::string> frames = ListFiles(runs[0].frames);
    ASSERT_GT(frames.size(), 100u);
    ExpectSameStoreAndFrames(runs[0], runs[1]);

    // The last frame: the results screen's clear where the three medals
    // would end, and where the new-best badge would show (a total of 0 is
    // no new best on a fresh home).
    PNGTestImage last;
    ASSERT_TRUE(ReadPNGForTest(runs[0].frames + "/" + frames.back(), last));
    const FramePixel resultsClear{ 31, 26, 15 };
    for (int x : { 173, 242, 307, 403 })
        EXPECT_TRUE(NearColour(resultsClear, PixelOf(last, x, 200), 12)) << "a medal or badge at " << x << ": "
                                                                          << ShowColour(PixelOf(last, x, 200));
    // Its three values: the score bonus, no lives bonus for a lost level,
    // the total the same as the bonus.
    const std::string bonus = std::to_string(Stored(run, "progress.score") / 20);
    EXPECT_TRUE(FrameShowsContentText(last, "ScoreBonusValue", bonus));
    EXPECT_TRUE(FrameShowsContentText(last, "LivesBonusValue", "0"));
    EXPECT_TRUE(FrameShowsContentText(last, "TotalValue", bonus));
    EXPECT_FALSE(FrameShowsContentText(last, "TotalValue", bonus + "1"));
}

// The scripts whose touches are checked.
std::vector<std::string> CheckedScripts()
{
    std::vector<std::string> paths;
    for (const std::string& name : ListFiles(kPlaythroughs))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
            paths.push_back(kPlaythroughs + "/" + name);
    paths.push_back(std::string(ZORVA_CONTENT_DIR) + "/demo-events.txt");
    paths.push_back(GameFixturePath("looks-taps.txt"));
    return paths;
}

struct Touch
{
    int line;
    std::string phase;
    double x = 0, y = 0;
};

TEST(Playthrough, EveryTapAndPlacementOfTheScriptsLandsWhereItsCommentSays)
{
    int checked = 0;
    for (const std::string& path : CheckedScripts())
    {
        // The script must parse as the player reads it.
        DeviceScript parsed;
        std::string error;
        ASSERT_TRUE(LoadDeviceScript(path, &parsed, &error)) << error;

        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        for (size_t i = 0; i < lines.size(); ++i)
        {
            std::istringstream words(lines[i]);
            std::string hash, verb;
            words >> hash >> verb;
            if (hash != "#" || (verb != "tap" && verb != "place" && verb != "upgrade" && verb != "sell"))
                continue;
            // The touches under the comment, up to the finger's lift (the
            // third lift for an upgrade's or a sale's three taps).
            const bool panel = verb == "upgrade" || verb == "sell";
            int lifts = panel ? 3 : 1;
            std::vector<Touch> touches;
            for (size_t j = i + 1; j < lines.size(); ++j)
            {
                std::istringstream event(lines[j]);
                std::string time, kind;
                Touch touch;
                touch.line = (int)j + 1;
                int finger;
                if (!(event >> time >> kind) || kind != "touch" || !(event >> touch.phase >> finger))
                    break;
                if (touch.phase == "began" || touch.phase == "moved")
                    event >> touch.x >> touch.y;
                touches.push_back(touch);
                if (touch.phase == "ended" && --lifts == 0)
                    break;
            }
            const std::string where = path + ":" + std::to_string(i + 1) + ": " + lines[i];
            ASSERT_GE(touches.size(), 2u) << where;
            ASSERT_EQ("began", touches.front().phase) << where;
            ASSERT_EQ("ended", touches.back().phase) << where;
            double x, y;
            if (verb == "tap")
            {
                // "# tap SCENE OBJECT: ..."
                int scene;
                std::string object;
                ASSERT_TRUE(words >> scene >> object) << where;
                if (!object.empty() && object.back() == ':')
                    object.pop_back();
                ASSERT_TRUE(ToolPoint(scene, { "object", object }, x, y, error)) << where << "\n" << error;
                EXPECT_NEAR(x, touches.front().x, 0.01) << where;
                EXPECT_NEAR(y, touches.front().y, 0.01) << where;
            }
            else if (panel)
            {
                // "# upgrade KIND COLUMN ROW left|right: ..." or
                // "# sell KIND COLUMN ROW: ...": three taps, each began and
                // ended, on the plate, the button, the panel's buy button.
                int kind, column, row;
                std::string side = "left";
                ASSERT_TRUE(words >> kind >> column >> row) << where;
                if (verb == "upgrade")
                {
                    ASSERT_TRUE(words >> side) << where;
                }
                if (!side.empty() && side.back() == ':')
                    side.pop_back();
                ASSERT_TRUE(side == "left" || side == "right") << where;
                ASSERT_EQ(6u, touches.size()) << where;
                const auto requests = PanelTapRequests(kind, column, row, verb == "sell", side);
                for (size_t t = 0; t < 3; ++t)
                {
                    ASSERT_EQ("began", touches[2 * t].phase) << where;
                    ASSERT_EQ("ended", touches[2 * t + 1].phase) << where;
                    ASSERT_TRUE(ToolPoint(8, requests[t], x, y, error)) << where << "\n" << error;
                    EXPECT_NEAR(x, touches[2 * t].x, 0.01) << where << " tap " << t + 1;
                    EXPECT_NEAR(y, touches[2 * t].y, 0.01) << where << " tap " << t + 1;
                }
            }
            else
            {
                // "# place KIND COLUMN ROW ITEM: ...": from the play scene's
                // palette item to the drag's end one row below the cell.
                int kind, column, row;
                std::string item;
                ASSERT_TRUE(words >> kind >> column >> row >> item) << where;
                if (!item.empty() && item.back() == ':')
                    item.pop_back();
                // The blocks (kinds 3 and 5) or a board kind.
                EXPECT_TRUE(kind == 3 || kind == 5 || (kind >= 11 && kind <= 28)) << where;
                ASSERT_TRUE(ToolPoint(8, { "object", "/" + item }, x, y, error)) << where << "\n" << error;
                EXPECT_NEAR(x, touches.front().x, 0.01) << where;
                EXPECT_NEAR(y, touches.front().y, 0.01) << where;
                ASSERT_TRUE(ToolPoint(8, { "place", std::to_string(column), std::to_string(row) }, x, y, error))
                    << where << "\n" << error;
                const Touch& last = touches[touches.size() - 2];
                ASSERT_EQ("moved", last.phase) << where;
                EXPECT_NEAR(x, last.x, 0.01) << where;
                EXPECT_NEAR(y, last.y, 0.01) << where;
            }
            ++checked;
        }
    }
    // The lost run alone taps five times.
    EXPECT_GE(checked, 5);
}
}

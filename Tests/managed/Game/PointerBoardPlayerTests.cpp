// The level controller's pointer test in the player program (Tests/Fixtures/
// Game/PointerBoardScene.bundle.txt): fingers at and around each edge of the
// board square, as the main camera shows it 16 pixels a unit on a 480 x 480
// screen, are on the board inside and at the edges and off it beyond.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
TEST(PointerBoardPlayerTest, ThePointerIsOnTheBoardInsideAndAtEachEdgeAndOffItBeyond)
{
    PlayerTestFolder folder;
    const std::string events = folder.Sub("events.txt");
    // Screen points, one finger at a time: beyond, at and inside each edge
    // (pixels 80 and 400), two corners and the centre.
    const int points[][2] = { { 78, 240 }, { 80, 240 }, { 82, 240 }, { 398, 240 }, { 400, 240 }, { 402, 240 },
                              { 240, 78 }, { 240, 80 }, { 240, 82 }, { 240, 398 }, { 240, 400 }, { 240, 402 },
                              { 82, 82 },  { 78, 78 },  { 240, 240 } };
    {
        std::ofstream script(events);
        double t = 0.1;
        for (const auto& p : points)
        {
            script << t << " touch began 0 " << p[0] << " " << p[1] << "\n" << t + 0.05 << " touch ended 0\n";
            t += 0.2;
        }
    }
    PlayerRun run = RunPlayer({ "--bundle", GameFixtureBundle("PointerBoard"), "--screen", "480x480", "--events", events, "--seconds", "3.3" });
    ASSERT_TRUE(run.exited && run.exitCode == 0) << run.Describe();
    int on = 0, off = 0, edges = 0;
    std::vector<std::string> seen;
    for (const std::string& line : LoggedAfterPrefix(run, "GamePointer: "))
    {
        std::istringstream words(line);
        float px = 0, py = 0, wx = 0, wy = 0;
        std::string answer;
        ASSERT_TRUE(words >> px >> py >> wx >> wy >> answer) << line;
        // 16 pixels a unit about the screen's centre.
        const double x = (px - 240.0) / 16.0, y = (py - 240.0) / 16.0;
        EXPECT_NEAR(x, wx, 1e-3) << line;
        EXPECT_NEAR(y, wy, 1e-3) << line;
        const bool atEdge = std::fabs(std::fabs(x) - 10.0) < 1e-3 || std::fabs(std::fabs(y) - 10.0) < 1e-3;
        const bool inside = std::fabs(x) <= 10.0 + 1e-3 && std::fabs(y) <= 10.0 + 1e-3;
        if (atEdge && inside)
        {
            // Exactly on an edge line: the answer follows the projected point.
            ++edges;
            EXPECT_EQ(std::fabs(wx) <= 10.0f && std::fabs(wy) <= 10.0f ? "True" : "False", answer) << line;
            continue;
        }
        EXPECT_EQ(inside ? "True" : "False", answer) << line;
        (inside ? on : off) += 1;
        seen.push_back(line);
    }
    EXPECT_GE(on, 7) << run.Describe();
    EXPECT_GE(off, 5) << run.Describe();
    EXPECT_GE(edges, 4) << run.Describe();
}
}

// The scrolling list in the player (Tests/Fixtures/Game/ScrollScreenScene.
// bundle.txt), on both graphics devices: a finger's drag moves the rows by
// its moves and a flick keeps them coasting for a quarter second, in the
// probe's logged scroll positions and in the presented frames, where the
// rows' boxes stand 50 k - scroll pixels from the top.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/PNGTestReader.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const int kFrames = 75;

struct ListRun
{
    PlayerRun run;
    std::string frames;
    std::map<int, float> scroll, speed;
};

// A drag of 20 points up the screen (two moves), a lift without a move;
// then a flick: a move of 10 points and, in the same frame, one of 20 with
// the lift, 0.1 s after the move before (200 pixels a second).
const char* const kTouches = "0.5 touch began 0 160 300\n"
                             "0.6 touch moved 0 160 290\n"
                             "0.7 touch moved 0 160 280\n"
                             "1.0 touch ended 0\n"
                             "1.5 touch began 0 160 300\n"
                             "1.6 touch moved 0 160 290\n"
                             "1.7 touch moved 0 160 270\n"
                             "1.7 touch ended 0\n";

const ListRun& RunOn(const std::string& api)
{
    static std::map<std::string, ListRun> runs;
    static PlayerTestFolder folder;
    auto found = runs.find(api);
    if (found != runs.end())
        return found->second;
    ListRun& out = runs[api];
    const std::string events = folder.Sub("touches" + api + ".txt");
    std::ofstream(events) << kTouches;
    out.frames = folder.Sub("Frames" + api);
    out.run = RunPlayer({ "--bundle", GameFixtureBundle("ScrollScreen"), "--home", folder.Sub("Home" + api), "--gl-api", api,
                          "--screen", "320x480", "--frames", std::to_string(kFrames), "--frames-out", out.frames, "--events",
                          events });
    EXPECT_TRUE(out.run.exited && out.run.exitCode == 0) << out.run.Describe();
    EXPECT_EQ(std::string::npos, out.run.out.find("Exception")) << out.run.Describe();
    for (const std::string& line : LoggedAfterPrefix(out.run, "ScrollScreen: "))
    {
        std::istringstream in(line);
        std::string frameWord, yWord, speedWord;
        int frame = 0;
        float y = 0, speed = 0;
        if (in >> frameWord >> frame >> yWord >> y >> speedWord >> speed)
        {
            out.scroll[frame] = y;
            out.speed[frame] = speed;
        }
    }
    return out;
}

// Where the first red-to-blue edge of the first text boxes' column lies
// in the frame: 30 + 50 k - scroll for the first row still on screen.
int FirstBoxEdge(const ListRun& run, int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
    PNGTestImage image;
    if (!ReadPNGForTest(run.frames + name, image))
        return -1;
    const auto red = [&](int y) {
        const uint8_t* p = &image.pixels[(size_t(y) * image.width + 5) * image.channels];
        return p[0] > 150 && p[2] < 90;
    };
    for (int y = 1; y < image.height; ++y)
        if (red(y - 1) && !red(y))
            return y;
    return -1;
}

// The first such edge below the frame's top row of pixels.
int ExpectedEdge(float scroll)
{
    double edge = std::fmod(30.0 - scroll, 50.0);
    if (edge < 0.5)
        edge += 50.0;
    return (int)std::lround(edge);
}

class ScrollScreenPlayerTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ScrollScreenPlayerTest, TheDragMovesTheRowsByItsMovesAndTheFlickCoastsAQuarterSecond)
{
    const ListRun& run = RunOn(GetParam());
    ASSERT_GE(run.scroll.size(), (size_t)kFrames) << run.run.Describe();
    // 30 frames a second: the drag's moves land in frames 18 and 21.
    EXPECT_EQ(0, run.scroll.at(15)) << "still before the drag";
    EXPECT_EQ(20, run.scroll.at(25)) << "the drag's two moves";
    EXPECT_EQ(20, run.scroll.at(40)) << "a lift without a last move does not coast";
    EXPECT_EQ(0, run.speed.at(40));
    // The flick's release frame sets the speed; eight frames coast.
    int release = 0;
    for (const auto& entry : run.speed)
        if (entry.second != 0)
        {
            release = entry.first;
            break;
        }
    ASSERT_GT(release, 40);
    EXPECT_EQ(200, run.speed.at(release));
    EXPECT_EQ(30, run.scroll.at(release)) << "the flick's first move";
    double expected = 30;
    for (int k = 1; k <= 8; ++k)
        expected += 200.0 * (1.0 - k / 15.0) / 30.0;
    EXPECT_NEAR(expected, run.scroll.at(release + 8), 0.01) << "a quarter second's coast";
    EXPECT_EQ(run.scroll.at(release + 8), run.scroll.at(kFrames)) << "then still";
    EXPECT_EQ(0, run.speed.at(release + 8));
    for (int k = 1; k <= 8; ++k)
        EXPECT_LT(run.scroll.at(release + k - 1), run.scroll.at(release + k)) << "coasting, frame " << k;
}

TEST_P(ScrollScreenPlayerTest, TheFramesShowTheRowsWhereTheScrollPutsThem)
{
    const ListRun& run = RunOn(GetParam());
    ASSERT_GE(run.scroll.size(), (size_t)kFrames) << run.run.Describe();
    int coasting = 0;
    for (int frame = 10; frame <= kFrames; ++frame)
    {
        const float scroll = run.scroll.at(frame);
        EXPECT_NEAR(ExpectedEdge(scroll), FirstBoxEdge(run, frame), 1) << "frame " << frame << ", scroll " << scroll;
        coasting += run.speed.at(frame) != 0;
    }
    EXPECT_EQ(8, coasting) << "frames that showed the coast";
    EXPECT_NE(FirstBoxEdge(run, 15), FirstBoxEdge(run, 25)) << "the drag moved the rows";
}

INSTANTIATE_TEST_SUITE_P(BothDevices, ScrollScreenPlayerTest, ::testing::Values("1", "2"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string("GLES") + (info.param[0] == '1' ? "11" : "20"); });
} // namespace

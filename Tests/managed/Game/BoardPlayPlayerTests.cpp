// A fresh level 8 begun by its start object in the player program
// (Tests/Fixtures/Game/BoardPlayScene.bundle.txt): the set-up runs, the
// countdown shows 15 down to 1 one second (30 frames) apart and then hides,
// the wave tables load and the first wave starts with its unit on the
// level's hub; the frames change with each number and hold still between;
// two runs of the same device give the same log and the same frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
struct BoardRun
{
    PlayerRun run;
    std::vector<std::string> lines;
    // The presented frames written, every 15th, in order.
    std::vector<std::string> frames;
};

BoardRun RunLevel(PlayerTestFolder& folder, const char* name)
{
    BoardRun result;
    const std::string frames = folder.Sub(std::string(name) + "Frames");
    result.run = RunPlayer({ "--bundle", GameFixtureBundle("BoardPlay"), "--home", folder.Sub(std::string(name) + "Home"), "--seconds", "16",
                             "--frames-out", frames, "--every", "15" });
    for (const std::string& line : LoggedAfterPrefix(result.run, "BoardPlay: "))
        result.lines.push_back(line);
    for (const std::string& line : LoggedAfterPrefix(result.run, "Wave spawner: "))
        result.lines.push_back("spawner " + line);
    std::vector<std::string> files = ListFiles(frames);
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
    {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(frames + "/" + file, bytes));
        result.frames.push_back(bytes);
    }
    return result;
}

TEST(BoardPlayPlayerTest, TheCountdownRunsFifteenToOneASecondApartThenTheFirstWaveStartsAndTwoRunsAreAlike)
{
    PlayerTestFolder folder;
    BoardRun first = RunLevel(folder, "First");
    ASSERT_TRUE(first.run.exited && first.run.exitCode == 0) << first.run.Describe();
    std::vector<std::string> expected = { "countdown 15 at frame 1", "units 0 at frame 1" };
    for (int n = 14; n >= 1; --n)
        expected.push_back("countdown " + std::to_string(n) + " at frame " + std::to_string(32 + 30 * (14 - n)));
    expected.push_back("countdown hidden at frame 452");
    expected.push_back("units 1 at frame 453");
    ASSERT_GE(first.lines.size(), expected.size() + 1) << first.run.Describe();
    EXPECT_EQ(expected, std::vector<std::string>(first.lines.begin(), first.lines.begin() + expected.size())) << first.run.Describe();
    const std::string start = first.lines[expected.size()];
    EXPECT_TRUE(start == "spawner wave 0 starts with 1 units from table B" || start == "spawner wave 0 starts with 2 units from table A")
        << start;

    // Frames 15, 30, 45, ...: each number stands 30 frames, so frames 15
    // and 30 show 15, 45 and 60 show 14; the next number changes them.
    ASSERT_GE(first.frames.size(), 30u);
    EXPECT_EQ(first.frames[0], first.frames[1]) << "frames 15 and 30, both 15";
    EXPECT_NE(first.frames[1], first.frames[2]) << "frame 45 shows 14";
    EXPECT_EQ(first.frames[2], first.frames[3]) << "frames 45 and 60, both 14";
    EXPECT_NE(first.frames[3], first.frames[4]) << "frame 75 shows 13";

    BoardRun second = RunLevel(folder, "Second");
    ASSERT_TRUE(second.run.exited && second.run.exitCode == 0) << second.run.Describe();
    EXPECT_EQ(first.lines, second.lines) << "the same log";
    ASSERT_EQ(first.frames.size(), second.frames.size());
    for (size_t i = 0; i < first.frames.size(); ++i)
        EXPECT_TRUE(first.frames[i] == second.frames[i]) << "frame " << 15 * (i + 1) << " differs";
}
}

// A script's static batching in the real player: a lit grid of cubes
// combined in Start draws the same frames as the same grid left alone
// (dynamic batching off), in fewer draw calls by the player's statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/PNGTestReader.h"

namespace
{
const char kPrefix[] = "PlayerStaticBatch: ";

struct GridRun
{
    std::vector<std::string> logged;
    PNGTestImage frame;
    // The statistics line of the frame read back.
    std::string stats;
};

// The figure after `name` in a statistics line ("draw calls 3, ..."); -1
// when the line has none.
int StatsFigure(const std::string& line, const std::string& name)
{
    const size_t at = line.find(name + " ");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + name.size() + 1);
}

void PlayGrid(const char* scene, const char* api, const PlayerTestFolder& folder, GridRun& out)
{
    // Without dynamic batching the grid left alone draws cube by cube.
    std::vector<std::string> descriptions = StartingBundle(scene);
    std::replace(descriptions.begin(), descriptions.end(), std::string("SettingsManagers.bundle.txt"),
                 std::string("SettingsManagersUnbatched.bundle.txt"));
    descriptions.insert(descriptions.end() - 1, "../../../Content/DefaultResources.bundle.txt");
    descriptions.insert(descriptions.end() - 1, "StaticBatchGrid.bundle.txt");
    const std::string name = std::string(scene) + api;
    ASSERT_EQ("", BuildPlayerBundle(descriptions, folder.Sub(name + "Bundle")));
    const std::string frames = folder.Sub(name + "Frames");
    const std::string stats = folder.Sub(name + "Stats.txt");
    PlayerRun run = RunPlayer({ "--bundle", folder.Sub(name + "Bundle"), "--home", folder.Sub(name + "Home"), "--gl-api",
                                api, "--screen", "320x480", "--frames", "20", "--frames-out", frames, "--stats-out", stats });
    ASSERT_TRUE(run.exited) << run.Describe();
    ASSERT_EQ(0, run.exitCode) << run.Describe();
    out.logged = LoggedAfterPrefix(run, kPrefix);
    const std::vector<std::string> written = ListFiles(frames);
    ASSERT_FALSE(written.empty()) << run.Describe();
    ASSERT_TRUE(ReadPNGForTest(frames + "/" + written.back(), out.frame)) << written.back();
    // "frame-000006.png" has the line "frame 6: ...".
    const int number = std::atoi(written.back().c_str() + 6);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(stats, text)) << run.Describe();
    std::istringstream lines(text);
    const std::string prefix = "frame " + std::to_string(number) + ": ";
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0)
            out.stats = line;
    ASSERT_FALSE(out.stats.empty()) << text;
}

class PlayerBatchingTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(PlayerBatchingTest, AGridCombinedInStartDrawsAsTheGridLeftAlone)
{
    PlayerTestFolder folder;
    GridRun combined, alone;
    ASSERT_NO_FATAL_FAILURE(PlayGrid("StaticBatchCombines.bundle.txt", GetParam(), folder, combined));
    ASSERT_NO_FATAL_FAILURE(PlayGrid("StaticBatchKeeps.bundle.txt", GetParam(), folder, alone));
    EXPECT_EQ(std::vector<std::string>{ "meshes Static batch (under: Grid) 144" }, combined.logged);
    EXPECT_EQ(std::vector<std::string>{ "meshes Cube 24" }, alone.logged);

    ASSERT_EQ(alone.frame.width, combined.frame.width);
    ASSERT_EQ(alone.frame.height, combined.frame.height);
    ASSERT_EQ(alone.frame.pixels.size(), combined.frame.pixels.size());
    int differing = 0, drawn = 0;
    const std::vector<uint8_t>& a = alone.frame.pixels;
    const std::vector<uint8_t>& b = combined.frame.pixels;
    const size_t channels = size_t(alone.frame.channels);
    for (size_t i = 0; i < a.size(); ++i)
        differing += std::abs(int(a[i]) - int(b[i])) > 1 ? 1 : 0;
    // Not a blank pair of frames: the cubes cover part of the screen.
    for (size_t p = 0; p + 2 < a.size(); p += channels)
        drawn += std::abs(int(a[p]) - int(a[0])) + std::abs(int(a[p + 1]) - int(a[1])) + std::abs(int(a[p + 2]) - int(a[2])) > 12;
    EXPECT_EQ(0, differing);
    EXPECT_GT(drawn, 1000);

    // The same frame in fewer draw calls: the six cubes drawn one by one,
    // combined one batched draw of the combined mesh.
    const int combinedCalls = StatsFigure(combined.stats, "draw calls"), aloneCalls = StatsFigure(alone.stats, "draw calls");
    EXPECT_EQ(1, combinedCalls) << combined.stats;
    EXPECT_EQ(6, aloneCalls) << alone.stats;
    EXPECT_EQ(0, StatsFigure(alone.stats, "batches")) << alone.stats;
    EXPECT_EQ(StatsFigure(alone.stats, "triangles"), StatsFigure(combined.stats, "triangles"))
        << combined.stats << "\n" << alone.stats;
    EXPECT_GE(StatsFigure(combined.stats, "batches"), 1) << combined.stats;
}

INSTANTIATE_TEST_SUITE_P(BothDevices, PlayerBatchingTest, ::testing::Values("2", "1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string("GLES") + (info.param[0] == '2' ? "20" : "11");
                         });
} // namespace

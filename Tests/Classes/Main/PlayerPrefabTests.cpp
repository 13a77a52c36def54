// A prefab of the shared assets in the real player, cloned by a script, on
// both graphics devices (PrefabScene.bundle.txt): its clones wake, get their
// per-frame and render messages and are drawn, the prefab itself (which
// stands in full view) never; the scene's own object behaves as ever.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerIMGUITestSupport.h"

namespace
{
const char kPrefix[] = "PlayerPrefab: ";
const int kWidth = 320, kHeight = 480;
// The spawner clones in its 2nd and 5th Update and quits in its 10th: the
// 1st presented frame has no clone, the 9th (the last) both.
const int kBeforeClones = 1, kLastFrame = 9;

const RGB kRed = { 255, 0, 0 }, kYellow = { 255, 255, 0 }, kBlue = { 0, 0, 255 };

// Where a world point lands in GUI coordinates: the camera at (0, 0, -10)
// looking down +z, 60 degrees of vertical view, the portrait screen.
void Project(float x, float y, int& screenX, int& screenY)
{
    const double tanHalf = std::tan(30.0 * 3.14159265358979 / 180.0);
    screenX = int(std::lround((1.0 + x / (10.0 * tanHalf * kWidth / kHeight)) * kWidth / 2.0));
    screenY = int(std::lround((1.0 - y / (10.0 * tanHalf)) * kHeight / 2.0));
}

RGB AtWorld(const PNGTestImage& image, float x, float y)
{
    int sx, sy;
    Project(x, y, sx, sy);
    return At(image, sx, sy);
}

int CountNear(const PNGTestImage& image, const RGB& colour)
{
    int count = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            count += Near(At(image, x, y), colour) ? 1 : 0;
    return count;
}

struct PrefabRun : IMGUISceneRun
{
};

void RunPrefabScene(const PlayerTestFolder& folder, const std::string& api, PrefabRun& out)
{
    const std::string bundle = folder.Sub("Bundle" + api);
    ASSERT_EQ("", BuildPlayerBundle({ "PortraitPlayer.bundle.txt", "SettingsManagers.bundle.txt", "Managers.bundle.txt",
                                      "../../../Content/DefaultResources.bundle.txt", "PrefabScene.bundle.txt" },
                                    bundle));
    out.frames = folder.Sub("Frames" + api);
    out.run = RunPlayer({ "--bundle", bundle, "--home", folder.Sub("Home" + api), "--gl-api", api, "--screen", "320x480",
                          "--frames", "20", "--frames-out", out.frames });
    ASSERT_TRUE(out.run.exited) << out.run.Describe();
    ASSERT_EQ(0, out.run.exitCode) << out.run.Describe();
}

class PlayerPrefabTest : public ::testing::TestWithParam<const char*>
{
protected:
    const PrefabRun* Run() { return RunOncePerDevice<PrefabRun>(GetParam(), RunPrefabScene); }
};

TEST_P(PlayerPrefabTest, OnlyTheClonesAndTheSceneObjectGetMessages)
{
    const PrefabRun* run = Run();
    ASSERT_NE(nullptr, run);
    const std::vector<std::string> logged = LoggedAfterPrefix(run->run, kPrefix);
    auto count = [&](const std::string& line) { return std::count(logged.begin(), logged.end(), line); };
    // Each clone's root and child once, the scene cube once, the prefab's
    // root and child never (the clones' children keep the child's name).
    for (const char* message : { "Awake", "OnEnable", "Start", "Update", "OnBecameVisible", "OnWillRenderObject" })
    {
        SCOPED_TRACE(message);
        EXPECT_EQ(2, count(std::string(message) + " Prefab Cube(Clone)")) << run->run.Describe();
        EXPECT_EQ(2, count(std::string(message) + " Prefab Top"));
        EXPECT_EQ(0, count(std::string(message) + " Prefab Cube"));
        EXPECT_EQ(1, count(std::string(message) + " Scene Cube"));
    }
    EXPECT_EQ(1, count("spawned Prefab Cube(Clone) at -3"));
    EXPECT_EQ(1, count("spawned Prefab Cube(Clone) at 3"));
    // Not on the active lists, and not among the scene's objects.
    EXPECT_EQ(1, count("find Prefab Cube null"));
    EXPECT_EQ(1, count("probes in the scene 5"));
    EXPECT_EQ(std::string::npos, run->run.out.find("Exception")) << run->run.Describe();
}

TEST_P(PlayerPrefabTest, TheFramesShowTheClonesAndNeverThePrefab)
{
    const PrefabRun* run = Run();
    ASSERT_NE(nullptr, run);
    PNGTestImage before, last;
    ASSERT_TRUE(ReadPNGForTest(FramePath(run->frames, kBeforeClones), before)) << run->run.Describe();
    ASSERT_TRUE(ReadPNGForTest(FramePath(run->frames, kLastFrame), last)) << run->run.Describe();
    ASSERT_EQ(kWidth, last.width);
    ASSERT_EQ(kHeight, last.height);
    const RGB clear = At(last, 4, 4);
    EXPECT_TRUE(Near(clear, { 51, 102, 153 })) << Describe(clear);

    // Before the first clone: the scene cube, and nothing red or yellow.
    EXPECT_TRUE(Near(AtWorld(before, 0, -3), kBlue)) << Describe(AtWorld(before, 0, -3));
    EXPECT_EQ(0, CountNear(before, kRed));
    EXPECT_EQ(0, CountNear(before, kYellow));
    // At the end: both clones with their tops, where each was placed; the
    // prefab's own place at the origin shows the clear colour.
    for (float x : { -3.0f, 3.0f })
    {
        SCOPED_TRACE(x);
        EXPECT_TRUE(Near(AtWorld(last, x, 0), kRed)) << Describe(AtWorld(last, x, 0));
        EXPECT_TRUE(Near(AtWorld(last, x, 2), kYellow)) << Describe(AtWorld(last, x, 2));
    }
    EXPECT_TRUE(Near(AtWorld(last, 0, 0), clear)) << Describe(AtWorld(last, 0, 0));
    EXPECT_TRUE(Near(AtWorld(last, 0, 2), clear)) << Describe(AtWorld(last, 0, 2));
    EXPECT_TRUE(Near(AtWorld(last, 0, -3), kBlue)) << Describe(AtWorld(last, 0, -3));
}

INSTANTIATE_TEST_SUITE_P(BothDevices, PlayerPrefabTest, ::testing::Values("2", "1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string("GLES") + (info.param[0] == '2' ? "20" : "11");
                         });
} // namespace

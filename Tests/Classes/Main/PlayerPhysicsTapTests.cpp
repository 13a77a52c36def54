// A tap cast the game's way in the real player (PhysicsTapScene.bundle.txt):
// the main camera's ray through the tap and every hit along it, on both
// graphics devices; the names in the order returned, the distances, and the
// frame at the tap showing the box the ray meets first that the camera draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerIMGUITestSupport.h"

namespace
{
const char kPrefix[] = "PlayerPhysicsTap: ";
const int kFrames = 30;

struct TapRun : IMGUISceneRun
{
    int tapFrame = -1;
    float tap[2] = { 0, 0 };
    std::vector<std::string> names;
    std::vector<float> distances;
};

void RunTapScene(const PlayerTestFolder& folder, const std::string& key, TapRun& out)
{
    // The key is the device, with a trailing "b" for a second run of it.
    RunPortraitScene(folder, "PhysicsTapScene.bundle.txt", key, kFrames, "physics-tap.txt", out);
    if (::testing::Test::HasFatalFailure())
        return;
    for (const std::string& line : LoggedAfterPrefix(out.run, kPrefix))
    {
        std::istringstream in(line);
        std::string word, x, y;
        in >> word;
        if (word == "tap")
        {
            ASSERT_EQ(-1, out.tapFrame) << "one tap only: " << line;
            in >> out.tapFrame >> x >> y;
            out.tap[0] = FloatFromBits(x);
            out.tap[1] = FloatFromBits(y);
        }
        else if (word == "hit")
        {
            std::string name, distance;
            in >> name >> distance;
            out.names.push_back(name);
            out.distances.push_back(FloatFromBits(distance));
        }
    }
    ASSERT_LT(0, out.tapFrame) << out.run.Describe();
}

class PlayerPhysicsTapTest : public ::testing::TestWithParam<const char*>
{
protected:
    const TapRun* Run(const std::string& suffix = "")
    {
        return RunOncePerDevice<TapRun>(GetParam() + suffix, RunTapScene);
    }
};

// Where the ray of the camera at (0, 0, -10) (60 degrees up and down, near
// plane 0.3) through the screen point meets the unit box at the centre,
// from the ray's start on the near plane, in double.
double EntryDistance(const float tap[2], const double centre[3])
{
    const double kPi = 3.14159265358979323846;
    const double tanHalf = std::tan(60.0 * kPi / 360.0);
    const double vx = (2.0 * tap[0] / 320.0 - 1.0) * tanHalf * (320.0 / 480.0);
    const double vy = (2.0 * tap[1] / 480.0 - 1.0) * tanHalf;
    const double length = std::sqrt(vx * vx + vy * vy + 1.0);
    const double direction[3] = { vx / length, vy / length, 1.0 / length };
    const double start = 0.3 / direction[2];
    const double origin[3] = { direction[0] * start, direction[1] * start, -10.0 + direction[2] * start };
    double enter = -1e300, leave = 1e300;
    for (int i = 0; i < 3; ++i)
    {
        if (direction[i] == 0.0)
        {
            if (std::fabs(origin[i] - centre[i]) > 0.5)
                return -1;
            continue;
        }
        double a = (centre[i] - 0.5 - origin[i]) / direction[i];
        double b = (centre[i] + 0.5 - origin[i]) / direction[i];
        enter = std::max(enter, std::min(a, b));
        leave = std::min(leave, std::max(a, b));
    }
    return enter <= leave ? enter : -1;
}

TEST_P(PlayerPhysicsTapTest, ATapNamesEveryBoxOnItsRayButTheIgnoredLayerTheSameWayEachRun)
{
    const TapRun* run = Run();
    ASSERT_NE(nullptr, run);
    EXPECT_EQ(240.0f, run->tap[0]);
    EXPECT_EQ(240.0f, run->tap[1]);
    std::vector<std::string> sorted = run->names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ((std::vector<std::string>{ "Blue", "Green", "Red" }), sorted);
    const TapRun* again = Run("b");
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(run->names, again->names);
    EXPECT_EQ(run->distances, again->distances);
}

TEST_P(PlayerPhysicsTapTest, EachHitsDistanceIsWhereTheTapsRayEntersItsBox)
{
    const TapRun* run = Run();
    ASSERT_NE(nullptr, run);
    ASSERT_EQ(run->names.size(), run->distances.size());
    for (size_t i = 0; i < run->names.size(); ++i)
    {
        SCOPED_TRACE(run->names[i]);
        const std::string& name = run->names[i];
        const double centre[3] = { name == "Red" ? 1.155 : name == "Green" ? 1.925 : 2.694, 0.0,
                                   name == "Red" ? -4.0 : name == "Green" ? 0.0 : 4.0 };
        const double expected = EntryDistance(run->tap, centre);
        ASSERT_GT(expected, 0.0);
        EXPECT_NEAR(expected, run->distances[i], 2e-4);
    }
}

TEST_P(PlayerPhysicsTapTest, TheFrameAtTheTapShowsTheGreenBoxThereTheRedOneUndrawn)
{
    const TapRun* run = Run();
    ASSERT_NE(nullptr, run);
    const PNGTestImage image = LoggedFrameImage(*run, run->tapFrame);
    // The tap's point counts from the bottom; the picture's rows from the top.
    const int x = (int)run->tap[0], y = 480 - 1 - (int)run->tap[1];
    for (int dx : { -3, 0, 3 })
        for (int dy : { -3, 0, 3 })
            EXPECT_TRUE(Near(At(image, x + dx, y + dy), { 0, 255, 0 })) << Describe(At(image, x + dx, y + dy));
    // Right of the green box, where only the nearer red one would reach
    // (its front face spans about 209 to 285), the clear colour.
    EXPECT_TRUE(Near(At(image, 276, 240), { 49, 101, 156 })) << Describe(At(image, 276, 240));
}

INSTANTIATE_TEST_SUITE_P(BothDevices, PlayerPhysicsTapTest, ::testing::Values("2", "1"));
} // namespace

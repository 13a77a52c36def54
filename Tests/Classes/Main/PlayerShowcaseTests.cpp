// The game's effect scripts and showcase panel in the player, on the
// showcase scene of Tests/Fixtures/Game over the game's own assemblies, on
// both graphics devices. The touches of showcase-taps.txt drag the panel's
// time-scale slider to 0 and back, then press its re-create, near-view and
// far-view buttons; the presented frames show the panel's controls in its
// area, the emitter's particles only in its emission window and frozen
// while time stands still, the timed object gone after its delay with its
// child left in place, and the showcased cube where each camera view puts
// it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerIMGUITestSupport.h"

#ifdef ZORVA_CONTENT_DIR
namespace
{
const int kWidth = 1024, kHeight = 768;
const int kFrames = 120;

// The presented frames the checks read (files are counted from 1 and the
// device clock runs 1/30 s a frame, the game's clock a little behind it at
// start-up); each lies at least three frames from the moment it is about.
const int kBeforeWindow = 9;   // game time about 0.25 s
const int kInWindow = 22;      // 0.65 s
const int kTimedGone = 32;     // 1.0 s: the timed object has gone at 0.8 s
const int kFrozenFirst = 40;   // time stands still from 1.07 s to 1.87 s of the device
const int kFrozenLast = 52;
const int kAfterWindow = 88;   // about 2.07 s of game time: the last particle died at 1.9
const int kRecreated = 96;     // after the re-create press at 3.03 s
const int kNearView = 108;     // after the near-view press at 3.43 s
const int kFarView = 118;      // after the far-view press at 3.73 s

// Within what a 16-bit screen (5, 6 and 5 bits) keeps of a colour.
const RGB kScreenSteps = { 6, 4, 6 };
const RGB kRed = { 255, 0, 0 }, kBlue = { 0, 0, 255 }, kYellow = { 255, 255, 0 };
// The game skin's fills.
const RGB kButtonFill = { 70, 84, 112 }, kTroughFill = { 34, 36, 42 }, kThumbFill = { 150, 154, 166 };

// The panel's area on this screen: (7, 768 - 180, 250, 200).
const int kPanelLeft = 7, kPanelTop = kHeight - 180, kPanelRight = 7 + 250;

struct View
{
    float x, y, z, pitchDegrees;
};
const View kStartView = { 0, -6, 10, 0 };
const View kNearViewPose = { 0, 0, -7, 13.5f };
const View kFarViewPose = { 0, -8.664466f, 31.38269f, 1.213462f };

// Where a world point lands in GUI coordinates: a camera turned down by its
// pitch about x, 60 degrees of vertical view, the screen's aspect.
void Project(const View& v, float x, float y, float z, int& screenX, int& screenY)
{
    const double pitch = v.pitchDegrees * 3.14159265358979 / 180.0;
    const double dx = x - v.x, dy = y - v.y, dz = z - v.z;
    const double up = dy * std::cos(pitch) + dz * std::sin(pitch);
    const double ahead = -dy * std::sin(pitch) + dz * std::cos(pitch);
    const double tanHalf = std::tan(30.0 * 3.14159265358979 / 180.0);
    screenX = int(std::lround((1.0 + dx / (ahead * tanHalf * kWidth / kHeight)) * kWidth / 2.0));
    screenY = int(std::lround((1.0 - up / (ahead * tanHalf)) * kHeight / 2.0));
}

struct ShowcaseRun : IMGUISceneRun
{
};

void RunShowcase(const PlayerTestFolder& folder, const std::string& api, ShowcaseRun& out)
{
    const std::string bundle = folder.Sub("Bundle" + api);
    ASSERT_EQ("", BuildGameBundle({ "LandscapePlayer.bundle.txt", "SettingsManagers.bundle.txt", "Managers.bundle.txt",
                                    std::string(ZORVA_CONTENT_DIR) + "/DefaultResources.bundle.txt",
                                    GameFixturePath("ShowcaseScene.bundle.txt"),
                                    std::string(ZORVA_CONTENT_DIR) + "/GameSkin.bundle.txt" },
                                  bundle));
    out.frames = folder.Sub("Frames" + api);
    out.run = RunPlayer({ "--bundle", bundle, "--home", folder.Sub("Home" + api), "--gl-api", api, "--screen",
                          "768x1024", "--frames", std::to_string(kFrames), "--frames-out", out.frames, "--events",
                          GameFixturePath("showcase-taps.txt") });
    ASSERT_TRUE(out.run.exited) << out.run.Describe();
    ASSERT_EQ(0, out.run.exitCode) << out.run.Describe();
    EXPECT_EQ(std::string::npos, out.run.out.find("Exception")) << out.run.Describe();
}

PNGTestImage Frame(const ShowcaseRun& run, int number)
{
    PNGTestImage image;
    EXPECT_TRUE(ReadPNGForTest(FramePath(run.frames, number), image)) << number << "\n" << run.run.Describe();
    EXPECT_EQ(kWidth, image.width);
    EXPECT_EQ(kHeight, image.height);
    return image;
}

// The pixels of a box near the colour.
int CountNear(const PNGTestImage& image, int x0, int y0, int x1, int y1, const RGB& colour)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += Near(At(image, x, y), colour) ? 1 : 0;
    return count;
}

// The box the emitter's particles rise in: from the emitter at (12, -6, 40)
// up to 3 units above it, half a unit to each side.
void ParticleBox(int& x0, int& y0, int& x1, int& y1)
{
    Project(kStartView, 11.5f, -6.0f, 40.0f, x0, y1);
    Project(kStartView, 12.5f, -3.0f, 40.0f, x1, y0);
}

int GreenPixels(const PNGTestImage& image, const RGB& clear)
{
    int x0, y0, x1, y1;
    ParticleBox(x0, y0, x1, y1);
    // The additive particles add pure green onto the clear colour.
    return CountNear(image, x0, y0, x1, y1, { clear.r, 255, clear.b });
}

class PlayerShowcaseTest : public ::testing::TestWithParam<const char*>
{
protected:
    const ShowcaseRun* Run() { return RunOncePerDevice<ShowcaseRun>(GetParam(), RunShowcase); }
};

TEST_P(PlayerShowcaseTest, ThePanelsControlsLieInItsAreaAtTheLowerLeftAndNothingOfItAbove)
{
    const ShowcaseRun* run = Run();
    ASSERT_NE(nullptr, run);
    const PNGTestImage image = Frame(*run, kBeforeWindow);
    const RGB clear = At(image, kWidth - 4, 4);
    // Four buttons 21 high with 4 between, from the area's top, then the
    // first slider's trough with its thumb at the right end (value 1).
    for (int k = 0; k < 4; ++k)
    {
        const int top = kPanelTop + 25 * k;
        EXPECT_TRUE(Near(At(image, kPanelLeft + 6, top + 5), kButtonFill, kScreenSteps)) << k << ": "
            << Describe(At(image, kPanelLeft + 6, top + 5));
        EXPECT_TRUE(Near(At(image, kPanelRight - 6, top + 16), kButtonFill, kScreenSteps)) << k;
        EXPECT_FALSE(Near(At(image, kPanelLeft + 6, top + 23), kButtonFill, kScreenSteps)) << "between " << k;
    }
    EXPECT_TRUE(Near(At(image, 100, kPanelTop + 129), kTroughFill, kScreenSteps)) << Describe(At(image, 100, kPanelTop + 129));
    EXPECT_TRUE(Near(At(image, kPanelRight - 5, kPanelTop + 129), kThumbFill, kScreenSteps))
        << Describe(At(image, kPanelRight - 5, kPanelTop + 129));
    // Above the area and beside it, the clear colour only.
    const int width = kPanelRight - kPanelLeft;
    EXPECT_EQ(width * 60, CountNear(image, kPanelLeft, kPanelTop - 60, kPanelRight, kPanelTop, clear));
    EXPECT_EQ(kPanelLeft * 180, CountNear(image, 0, kPanelTop, kPanelLeft, kHeight, clear));
    EXPECT_EQ(40 * 180, CountNear(image, kPanelRight + 2, kPanelTop, kPanelRight + 42, kHeight, clear));
}

TEST_P(PlayerShowcaseTest, ParticlesComeOnlyInsideTheEmissionWindowAndFreezeWhileTheSliderIsAt0)
{
    const ShowcaseRun* run = Run();
    ASSERT_NE(nullptr, run);
    const PNGTestImage before = Frame(*run, kBeforeWindow);
    const RGB clear = At(before, kWidth - 4, 4);
    EXPECT_EQ(0, GreenPixels(before, clear)) << "before the start time";
    EXPECT_GT(GreenPixels(Frame(*run, kInWindow), clear), 100) << "in the window";
    EXPECT_EQ(0, GreenPixels(Frame(*run, kAfterWindow), clear)) << "after the stop time and the last particle's life";

    // While time stands still the particles stay where they are; while it
    // runs they move.
    const PNGTestImage first = Frame(*run, kFrozenFirst), last = Frame(*run, kFrozenLast);
    EXPECT_GT(GreenPixels(first, clear), 100);
    int x0, y0, x1, y1;
    ParticleBox(x0, y0, x1, y1);
    int differing = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            differing += Near(At(first, x, y), At(last, x, y), { 0, 0, 0 }) ? 0 : 1;
    EXPECT_EQ(0, differing) << "frozen";
    const PNGTestImage moving = Frame(*run, kInWindow + 2);
    const PNGTestImage earlier = Frame(*run, kInWindow);
    differing = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            differing += Near(At(earlier, x, y), At(moving, x, y), { 0, 0, 0 }) ? 0 : 1;
    EXPECT_GT(differing, 0) << "moving";
    // The slider's thumb went to the left end for the stop.
    EXPECT_TRUE(Near(At(first, kPanelLeft + 6, kPanelTop + 129), kThumbFill, kScreenSteps))
        << Describe(At(first, kPanelLeft + 6, kPanelTop + 129));
}

TEST_P(PlayerShowcaseTest, TheTimedObjectGoesAfterItsDelayAndLeavesItsChildInPlace)
{
    const ShowcaseRun* run = Run();
    ASSERT_NE(nullptr, run);
    int bx, by, cx, cy;
    Project(kStartView, 4, -6, 30, bx, by);
    Project(kStartView, 4, -3, 30, cx, cy);
    const PNGTestImage before = Frame(*run, kBeforeWindow);
    EXPECT_TRUE(Near(At(before, bx, by), kBlue)) << Describe(At(before, bx, by));
    EXPECT_TRUE(Near(At(before, cx, cy), kYellow)) << Describe(At(before, cx, cy));
    const PNGTestImage after = Frame(*run, kTimedGone);
    EXPECT_FALSE(Near(At(after, bx, by), kBlue)) << Describe(At(after, bx, by));
    EXPECT_EQ(0, CountNear(after, bx - 40, by - 40, bx + 40, by + 20, kBlue));
    EXPECT_TRUE(Near(At(after, cx, cy), kYellow)) << "the detached child stays: " << Describe(At(after, cx, cy));
}

TEST_P(PlayerShowcaseTest, TheShowcasedCubeIsRecreatedAtItsSpotAndSeenFromBothCameraViews)
{
    const ShowcaseRun* run = Run();
    ASSERT_NE(nullptr, run);
    int sx, sy, nx, ny, fx, fy;
    Project(kStartView, -7, -12, 48, sx, sy);
    Project(kNearViewPose, -7, -12, 48, nx, ny);
    Project(kFarViewPose, -7, -12, 48, fx, fy);
    const PNGTestImage start = Frame(*run, kBeforeWindow);
    EXPECT_TRUE(Near(At(start, sx, sy), kRed)) << Describe(At(start, sx, sy));
    const PNGTestImage recreated = Frame(*run, kRecreated);
    EXPECT_TRUE(Near(At(recreated, sx, sy), kRed)) << Describe(At(recreated, sx, sy));
    // One cube: the previous one went when the new one came.
    EXPECT_EQ(CountNear(start, sx - 40, sy - 40, sx + 40, sy + 40, kRed),
              CountNear(recreated, sx - 40, sy - 40, sx + 40, sy + 40, kRed));

    const PNGTestImage nearView = Frame(*run, kNearView);
    EXPECT_TRUE(Near(At(nearView, nx, ny), kRed)) << Describe(At(nearView, nx, ny));
    EXPECT_FALSE(Near(At(nearView, sx, sy), kRed)) << "the camera moved";
    const PNGTestImage farView = Frame(*run, kFarView);
    EXPECT_TRUE(Near(At(farView, fx, fy), kRed)) << Describe(At(farView, fx, fy));
    EXPECT_FALSE(Near(At(farView, nx, ny), kRed)) << "the camera moved again";
    // Nearer in the far view: the cube covers more of the screen.
    EXPECT_GT(CountNear(farView, fx - 60, fy - 60, fx + 60, fy + 60, kRed),
              4 * CountNear(nearView, nx - 60, ny - 60, nx + 60, ny + 60, kRed));
}

INSTANTIATE_TEST_SUITE_P(BothDevices, PlayerShowcaseTest, ::testing::Values("2", "1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string("GLES") + (info.param[0] == '2' ? "20" : "11");
                         });
} // namespace
#endif

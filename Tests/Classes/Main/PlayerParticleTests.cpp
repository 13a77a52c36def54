// A script's particles in the real player: a burst emitted one particle at
// a time, read back and logged, then drawn as camera-facing quads in the
// presented frames, on both graphics devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/PNGTestReader.h"

namespace
{
const char kPrefix[] = "PlayerParticleBurst: ";
const int kWidth = 320, kHeight = 480;

// Where a point in the camera's view lands: the camera at (0, 0, -10)
// looking down +z, 60 degrees vertical field of view, on the portrait screen.
void Project(float x, float y, int& screenX, int& screenY)
{
    const float tanHalfFov = std::tan(30.0f * 3.14159265f / 180.0f);
    const float aspect = float(kWidth) / float(kHeight);
    screenX = int(std::lround((1.0f + x / 10.0f / (tanHalfFov * aspect)) * kWidth / 2.0f));
    screenY = int(std::lround((1.0f + y / 10.0f / tanHalfFov) * kHeight / 2.0f));
}

std::vector<int> Pixel(const PNGTestImage& image, int x, int yFromBottom)
{
    const uint8_t* p =
        &image.pixels[size_t(image.height - 1 - yFromBottom) * image.width * image.channels + size_t(x) * image.channels];
    return std::vector<int>{ p[0], p[1], p[2] };
}

std::string ExpectedParticle(float x, const char* color)
{
    // Position, velocity, size 1, energy and initial energy 100, rotation 0.
    return "particle " + HexBits(x) + " " + HexBits(0.0f) + " " + HexBits(0.0f) + " " + HexBits(0.0f) + " " +
           HexBits(0.0f) + " " + HexBits(0.0f) + " " + HexBits(1.0f) + " " + HexBits(100.0f) + " " + HexBits(100.0f) +
           " " + HexBits(0.0f) + " " + color;
}

class PlayerParticleTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(PlayerParticleTest, AScriptsBurstIsReadBackAndDrawnAsBillboards)
{
    PlayerTestFolder folder;
    std::vector<std::string> descriptions = StartingBundle("ParticleBurstScene.bundle.txt");
    descriptions.insert(descriptions.end() - 1, "../../../Content/DefaultResources.bundle.txt");
    ASSERT_EQ("", BuildPlayerBundle(descriptions, folder.Sub("Bundle")));
    const std::string frames = folder.Sub("Frames");
    PlayerRun run = RunPlayer({ "--bundle", folder.Sub("Bundle"), "--home", folder.Sub("Home"), "--gl-api", GetParam(),
                                "--screen", "320x480", "--frames", "40", "--frames-out", frames });
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(0, run.exitCode) << run.Describe();

    const std::vector<std::string> expected = {
        "count 3 3",
        ExpectedParticle(-2.0f, "255 51 51 255"),
        ExpectedParticle(0.0f, "51 255 51 255"),
        ExpectedParticle(2.0f, "51 51 255 255"),
        "quitting with 3",
    };
    EXPECT_EQ(expected, LoggedAfterPrefix(run, kPrefix)) << run.Describe();

    // The last presented frame shows the three quads: each particle's colour
    // added onto the clear colour at its centre, the clear colour between
    // and above them. The display buffer has 16 bits a pixel: the clear
    // colour is read from a corner, and the sums are good to one step of
    // five bits.
    const std::vector<std::string> written = ListFiles(frames);
    ASSERT_FALSE(written.empty()) << run.Describe();
    PNGTestImage frame;
    ASSERT_TRUE(ReadPNGForTest(frames + "/" + written.back(), frame)) << written.back();
    ASSERT_EQ(kWidth, frame.width);
    ASSERT_EQ(kHeight, frame.height);
    const std::vector<int> clear = Pixel(frame, 4, 4);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR((std::vector<int>{ 51, 102, 153 })[c], clear[c], 4) << "clear channel " << c;
    const struct
    {
        float x;
        std::vector<int> color;
    } quads[] = { { -2, { 255, 51, 51 } }, { 0, { 51, 255, 51 } }, { 2, { 51, 51, 255 } } };
    for (const auto& quad : quads)
    {
        int x = 0, y = 0;
        Project(quad.x, 0.0f, x, y);
        const std::vector<int> centre = Pixel(frame, x, y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(std::min(255, clear[c] + quad.color[c]), centre[c], 8)
                << "particle at " << quad.x << " (" << x << ", " << y << ") channel " << c;
        // Half a unit from the centre the quad ends; a unit above it is clear.
        int ax = 0, ay = 0;
        Project(quad.x, 1.0f, ax, ay);
        EXPECT_EQ(clear, Pixel(frame, ax, ay)) << "above the particle at " << quad.x;
    }
    int bx = 0, by = 0;
    Project(-1.0f, 0.0f, bx, by);
    EXPECT_EQ(clear, Pixel(frame, bx, by)) << "between the first two particles";
}

INSTANTIATE_TEST_SUITE_P(BothDevices, PlayerParticleTest, ::testing::Values("2", "1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string("GLES") + (info.param[0] == '2' ? "20" : "11");
                         });
} // namespace

// A script's own drawing in the real player: GL primitives in pixel
// coordinates from its camera's OnPostRender in the presented frames, and a
// quality level raised by the script that the next run starts at.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/PNGTestReader.h"

namespace
{
struct Pixel
{
    int r, g, b;
};

// x and y from the bottom left, as the pixel matrix counts them.
Pixel PixelAt(const PNGTestImage& image, int x, int y)
{
    const size_t at = (size_t(image.height - 1 - y) * image.width + x) * image.channels;
    return { image.pixels[at], image.pixels[at + 1], image.pixels[at + 2] };
}

TEST(PlayerScreenDrawingTest, GLPrimitivesReachTheFramesAndTheRaisedLevelTheNextRun)
{
    PlayerTestFolder folder;
    ASSERT_EQ("", BuildPlayerBundle(StartingBundle("ScreenDrawingScene.bundle.txt"), folder.Sub("Bundle")));
    const std::vector<std::string> arguments = { "--bundle", folder.Sub("Bundle"), "--home", folder.Sub("Home"),
                                                 "--frames", "5", "--screen", "320x480", "--frames-out",
                                                 folder.Sub("Frames") };
    PlayerRun first = RunPlayer(arguments);
    ASSERT_TRUE(first.exited) << first.Describe();
    EXPECT_EQ(0, first.exitCode) << first.Describe();
    const int start = FindLineStartingWith(first.OutLines(), "PlayerScreenDrawing: starts at level ");
    ASSERT_GE(start, 0) << first.Describe();
    const std::string level = first.OutLines()[start].substr(std::string("PlayerScreenDrawing: starts at level ").size());
    const int startLevel = std::stoi(level);
    ASSERT_LT(startLevel, 5) << "the fixture's level leaves room to raise";
    EXPECT_GE(FindLineStartingWith(first.OutLines(), "PlayerScreenDrawing: raised to level " +
                                                         std::to_string(startLevel + 1)),
              0)
        << first.Describe();

    PNGTestImage frame;
    ASSERT_TRUE(ReadPNGForTest(folder.Sub("Frames") + "/frame-000004.png", frame)) << first.Describe();
    ASSERT_EQ(320, frame.width);
    ASSERT_EQ(480, frame.height);
    struct Probe
    {
        const char* what;
        int x, y;
        Pixel expected;
    };
    const Probe probes[] = {
        { "inside the triangle", 40, 40, { 255, 0, 0 } },
        { "beyond its long side", 100, 100, { 0, 0, 0 } },
        { "inside the quad", 250, 350, { 0, 255, 0 } },
        { "beside the quad", 310, 350, { 0, 0, 0 } },
        { "on the line", 160, 240, { 255, 255, 255 } },
        { "above the line", 160, 250, { 0, 0, 0 } },
    };
    for (const Probe& p : probes)
    {
        const Pixel got = PixelAt(frame, p.x, p.y);
        EXPECT_EQ(p.expected.r, got.r) << p.what;
        EXPECT_EQ(p.expected.g, got.g) << p.what;
        EXPECT_EQ(p.expected.b, got.b) << p.what;
    }

    // The preference the script's raise saved is where the next run starts.
    PlayerRun second = RunPlayer(arguments);
    ASSERT_TRUE(second.exited) << second.Describe();
    EXPECT_GE(FindLine(second.OutLines(), "PlayerScreenDrawing: starts at level " + std::to_string(startLevel + 1)), 0)
        << second.Describe();
}
} // namespace

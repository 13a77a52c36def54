// A script's own drawing in the real player, seen in the presented frames:
// GL primitives in pixel coordinates from its camera's OnPostRender, meshes
// queued for one frame or every frame, a blit into a temporary render
// texture shown on a quad, fog turned on at a known frame; and a quality
// level raised by the script that the next run starts at.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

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

    struct Probe
    {
        const char* what;
        int x, y;
        Pixel expected;
    };
    const Pixel black = { 0, 0, 0 }, blue = { 0, 0, 255 }, yellow = { 255, 255, 0 }, magenta = { 255, 0, 255 };
    // Quads: one unit is 41.6 pixels at the origin; the screen's centre is (160, 240).
    const Probe always[] = {
        { "inside the triangle", 40, 40, { 255, 0, 0 } },
        { "beyond its long side", 100, 100, black },
        { "inside the quad", 250, 350, { 0, 255, 0 } },
        { "beside the quad", 310, 350, black },
        { "on the line", 160, 240, { 255, 255, 255 } },
        { "above the line", 160, 250, black },
        { "the blit shown on a quad", 264, 157, magenta },
        { "beside the shown quad", 264, 190, black },
    };
    const struct
    {
        int frame;
        Pixel queuedAbove;
        Pixel queuedBelow;
    } frames[] = { { 1, blue, black }, { 2, blue, blue }, { 3, blue, black }, { 4, yellow, black },
                   { 5, yellow, black } };
    for (const auto& f : frames)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "/frame-%06d.png", f.frame);
        PNGTestImage frame;
        ASSERT_TRUE(ReadPNGForTest(folder.Sub("Frames") + name, frame)) << first.Describe();
        ASSERT_EQ(320, frame.width);
        ASSERT_EQ(480, frame.height);
        std::vector<Probe> probes(std::begin(always), std::end(always));
        probes.push_back({ "the quad queued every frame", 160, 323, f.queuedAbove });
        probes.push_back({ "the quad queued in frame 2 only", 160, 157, f.queuedBelow });
        for (const Probe& p : probes)
        {
            const Pixel got = PixelAt(frame, p.x, p.y);
            EXPECT_EQ(p.expected.r, got.r) << "frame " << f.frame << ": " << p.what;
            EXPECT_EQ(p.expected.g, got.g) << "frame " << f.frame << ": " << p.what;
            EXPECT_EQ(p.expected.b, got.b) << "frame " << f.frame << ": " << p.what;
        }
    }

    // The preference the script's raise saved is where the next run starts.
    PlayerRun second = RunPlayer(arguments);
    ASSERT_TRUE(second.exited) << second.Describe();
    EXPECT_GE(FindLine(second.OutLines(), "PlayerScreenDrawing: starts at level " + std::to_string(startLevel + 1)), 0)
        << second.Describe();
}
} // namespace

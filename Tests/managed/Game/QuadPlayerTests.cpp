// The quad batches in the player, on both graphics devices, on the
// QuadSheet fixture scene (Tests/Fixtures/Game/QuadSheetScene.bundle.txt):
// in the PNG frames of every frame, the spawner's quad shows the sheet cell
// that the frame stepping predicts from the logged frame times, the
// tracking batch's quad is where its moving client was, and the two
// overlapping quads swap which one is on top when their layers change; the
// two devices' frames agree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/PNGTestReader.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const int kFrames = 64;

struct Pixel
{
    int r, g, b;
};

// The sheet's cells, top row first, left to right, as the scene lists them.
const Pixel kCells[16] = { { 255, 0, 0 },   { 0, 255, 0 },   { 0, 0, 255 },     { 255, 255, 0 },
                           { 255, 0, 255 }, { 0, 255, 255 }, { 255, 255, 255 }, { 128, 0, 0 },
                           { 0, 128, 0 },   { 0, 0, 128 },   { 128, 128, 0 },   { 128, 0, 128 },
                           { 0, 128, 128 }, { 128, 128, 128 }, { 255, 128, 0 }, { 0, 128, 255 } };

// Within what a 16-bit frame buffer keeps of a colour.
bool Near(const Pixel& a, const Pixel& b, int tolerance = 8)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Show(const Pixel& p)
{
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

// The orthographic view: 48 pixels a unit, the origin at (160, 240).
void Project(float x, float y, int& px, int& py)
{
    px = (int)std::lround(160 + 48.0 * x);
    py = (int)std::lround(240 - 48.0 * y);
}

struct FrameLog
{
    float dt = 0, x = 0, y = 0;
};

struct SceneRun
{
    PlayerRun run;
    std::string frames;
    std::map<int, FrameLog> log;
    std::map<int, PNGTestImage> images;
};

Pixel At(const PNGTestImage& image, int x, int y)
{
    const uint8_t* p = &image.pixels[(size_t(y) * image.width + size_t(x)) * image.channels];
    return { p[0], p[1], p[2] };
}

const SceneRun& SceneOn(const std::string& api)
{
    static std::map<std::string, SceneRun> runs;
    static PlayerTestFolder folder;
    auto found = runs.find(api);
    if (found != runs.end())
        return found->second;
    SceneRun& run = runs[api];
    run.frames = folder.Sub("Frames" + api);
    run.run = RunPlayer({ "--bundle", GameFixtureBundle("QuadSheet"), "--home", folder.Sub("Home" + api), "--gl-api", api,
                          "--screen", "320x480", "--frames", std::to_string(kFrames), "--frames-out", run.frames });
    EXPECT_TRUE(run.run.exited && run.run.exitCode == 0) << run.run.Describe();
    EXPECT_EQ(std::string::npos, run.run.out.find("Exception")) << run.run.Describe();
    for (const std::string& line : LoggedAfterPrefix(run.run, "QuadScene: "))
    {
        std::istringstream in(line);
        int frame = 0;
        std::string dtWord, orbiterWord;
        FrameLog entry;
        if (in >> frame >> dtWord >> entry.dt >> orbiterWord >> entry.x >> entry.y)
            run.log[frame] = entry;
    }
    for (int frame = 1; frame <= kFrames; ++frame)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
        PNGTestImage image;
        if (ReadPNGForTest(run.frames + name, image))
            run.images[frame] = image;
    }
    return run;
}

class QuadPlayerTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(QuadPlayerTest, TheSpawnersQuadShowsTheCellTheFrameSteppingPredictsEveryFrame)
{
    const SceneRun& run = SceneOn(GetParam());
    ASSERT_EQ((size_t)kFrames, run.images.size()) << run.run.Describe();
    ASSERT_GE(run.log.size(), (size_t)kFrames - 1);
    // The first frame that shows the quad is the one of the spawner's start:
    // its play shows cell 1 at once.
    int start = 1;
    while (start <= kFrames && Near(At(run.images.at(start), 160, 240), { 0, 0, 0 }))
        ++start;
    ASSERT_LE(start, 3) << "the quad appears in the first frames";
    int cell = 1, changes = 0;
    float sinceLastFrame = 0;
    const float period = 1.0f / 16;
    for (int frame = start; frame <= kFrames; ++frame)
    {
        ASSERT_TRUE(run.log.count(frame)) << frame;
        // The batch's late update: whole frames of the time so far, the rest dropped.
        sinceLastFrame += run.log.at(frame).dt;
        const int advance = (int)((double)sinceLastFrame / period);
        if (advance >= 1)
        {
            cell = (cell + advance) % 16;
            sinceLastFrame = 0;
            ++changes;
        }
        const Pixel shown = At(run.images.at(frame), 160, 240);
        EXPECT_TRUE(Near(kCells[cell], shown)) << "frame " << frame << ": cell " << cell << " " << Show(kCells[cell]) << ", shown "
                                               << Show(shown);
        // The whole quad is that cell: its corners' insides too.
        EXPECT_TRUE(Near(kCells[cell], At(run.images.at(frame), 160 - 44, 240 - 64))) << frame;
        EXPECT_TRUE(Near({ 0, 0, 0 }, At(run.images.at(frame), 160 - 52, 240))) << "outside the quad, frame " << frame;
    }
    EXPECT_GE(changes, 25) << "about every other frame at 30 frames a second";
}

TEST_P(QuadPlayerTest, TheTrackingQuadIsWhereItsClientWasInEachFrame)
{
    const SceneRun& run = SceneOn(GetParam());
    ASSERT_EQ((size_t)kFrames, run.images.size()) << run.run.Describe();
    for (int frame = 2; frame <= kFrames; ++frame)
    {
        ASSERT_TRUE(run.log.count(frame)) << frame;
        const FrameLog& at = run.log.at(frame);
        int px, py, ox, oy;
        Project(at.x, at.y, px, py);
        // The opposite side of the circle.
        Project(-at.x, 2 * -3.2f - at.y, ox, oy);
        EXPECT_TRUE(Near({ 255, 255, 0 }, At(run.images.at(frame), px, py))) << "frame " << frame << " at " << px << ", " << py;
        EXPECT_TRUE(Near({ 0, 0, 0 }, At(run.images.at(frame), ox, oy))) << "frame " << frame;
    }
}

TEST_P(QuadPlayerTest, TheOverlappingQuadsSwapWhichIsOnTopWhenTheirLayersChange)
{
    const SceneRun& run = SceneOn(GetParam());
    ASSERT_EQ((size_t)kFrames, run.images.size()) << run.run.Describe();
    int overlapX, overlapY, redX, redY, blueX, blueY;
    Project(0, 3.2f, overlapX, overlapY);
    Project(-0.6f, 3.2f, redX, redY);
    Project(0.6f, 3.2f, blueX, blueY);
    for (int frame = 2; frame <= kFrames; ++frame)
    {
        const PNGTestImage& image = run.images.at(frame);
        const Pixel top = frame < 30 ? Pixel{ 0, 0, 255 } : Pixel{ 255, 0, 0 };
        EXPECT_TRUE(Near(top, At(image, overlapX, overlapY))) << "frame " << frame << ": " << Show(At(image, overlapX, overlapY));
        EXPECT_TRUE(Near({ 255, 0, 0 }, At(image, redX, redY))) << frame;
        EXPECT_TRUE(Near({ 0, 0, 255 }, At(image, blueX, blueY))) << frame;
    }
}

TEST(QuadPlayerDevicesTest, BothDevicesDrawTheSameFramesWithin3PerChannel)
{
    const SceneRun& two = SceneOn("2");
    const SceneRun& one = SceneOn("1");
    ASSERT_EQ((size_t)kFrames, two.images.size());
    ASSERT_EQ((size_t)kFrames, one.images.size());
    for (int frame = 1; frame <= kFrames; ++frame)
    {
        const PNGTestImage& a = two.images.at(frame);
        const PNGTestImage& b = one.images.at(frame);
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        int differing = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                differing += Near(At(a, x, y), At(b, x, y), 3) ? 0 : 1;
        EXPECT_EQ(0, differing) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, QuadPlayerTest, ::testing::Values("2", "1"));
} // namespace

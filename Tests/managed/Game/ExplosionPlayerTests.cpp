// An explosion over a lit floor in the player, on both graphics devices,
// on the Explosion fixture scene (Tests/Fixtures/Game/ExplosionScene.bundle.txt):
// the kinds its controller added, the burst inside the disc its particles'
// spawn radii, sizes and speeds allow in the first frames, the floor under
// its flash lit and fading linearly back to the unlit level, and the
// object gone with its particles its lifetime after it fired; the boxes
// inside the blast's radius pushed away, those outside left where they were;
// the shards of a debris part where they were thrown, then gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/AudioAnalysis.h"
#include "Tests/Support/PNGTestReader.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const int kFrames = 110;

struct BoxPosition
{
    double x, y, z, scale;
};

struct Grey
{
    int r, g, b;
    int Max() const { return std::max(r, std::max(g, b)); }
};

// The camera 16 units above the floor looking down with 60 degrees of view
// on a 480-pixel-high screen: pixels a unit at a depth.
double PixelsPerUnit(double depth)
{
    return 240.0 / (depth * std::tan(30.0 * 3.14159265358979 / 180.0));
}

// The disc the particles may reach in the first two frames, in units
// around the burst, from the parts' tables at 1/20 of their base sizes:
// the smoke cloud's first child, 1.5 in front of the burst, spawning within
// 10/20 and 28/20 across (the largest of them); its speeds of 3/20 x 1/20 a
// second and its growth of 9.5 % a second add nothing visible in two frames.
const double kParticleReach = 1.5 + 10.0 / 20 + 28.0 / 20 / 2;

struct ExplosionRun
{
    PlayerRun run;
    std::string parts;
    int effects = -1;
    int firedFrame = 0, goneFrame = 0;
    double firedAt = 0, goneAt = 0;
    std::map<int, double> times;
    std::map<int, PNGTestImage> images;
    std::string wav;
    // Each box's logged position by frame.
    std::map<std::string, std::map<int, BoxPosition>> boxes;
    // Each debris shard's logged position and scale (in x) by frame.
    std::map<int, std::map<int, BoxPosition>> shards;
};

Grey At(const PNGTestImage& image, int x, int y)
{
    const uint8_t* p = &image.pixels[(size_t(y) * image.width + size_t(x)) * image.channels];
    return { p[0], p[1], p[2] };
}

const ExplosionRun& Scene(const std::string& api)
{
    static std::map<std::string, ExplosionRun> runs;
    static PlayerTestFolder folder;
    auto found = runs.find(api);
    if (found != runs.end())
        return found->second;
    ExplosionRun& run = runs[api];
    const std::string frames = folder.Sub("Frames" + api);
    run.wav = folder.Sub("Sound" + api + ".wav");
    run.run = RunPlayer({ "--bundle", GameFixtureBundle("Explosion"), "--home", folder.Sub("Home" + api), "--gl-api", api,
                          "--screen", "320x480", "--frames", std::to_string(kFrames), "--frames-out", frames, "--audio-out", run.wav });
    EXPECT_TRUE(run.run.exited && run.run.exitCode == 0) << run.run.Describe();
    EXPECT_EQ(std::string::npos, run.run.out.find("Exception")) << run.run.Describe();
    for (const std::string& line : LoggedAfterPrefix(run.run, "Explode: "))
    {
        std::istringstream in(line);
        int frame = 0;
        std::string what, at;
        double time = 0;
        if (!(in >> frame >> what >> at >> time))
            continue;
        if (what == "shard")
        {
            BoxPosition p{ time, 0, 0, 0 };
            if (in >> p.y >> p.z >> p.scale)
                run.shards[std::stoi(at)][frame] = p;
        }
        else if (what == "box")
        {
            BoxPosition p{ time, 0, 0, 0 };
            if (in >> p.y >> p.z)
                run.boxes[at][frame] = p;
        }
        else if (what == "alive")
            run.times[frame] = time;
        else if (what == "fired")
        {
            run.firedFrame = frame;
            run.firedAt = time;
            std::string partsWord, effectsWord;
            in >> partsWord >> run.parts >> effectsWord >> run.effects;
        }
        else if (what == "gone")
        {
            run.goneFrame = frame;
            run.goneAt = time;
        }
    }
    for (int frame = 1; frame <= kFrames; ++frame)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
        PNGTestImage image;
        if (ReadPNGForTest(frames + name, image))
            run.images[frame] = image;
    }
    return run;
}

class ExplosionPlayerTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ExplosionPlayerTest, TheControllerAddsItsSwitchedOnKindsAndTheHazeOnlyWithImageEffects)
{
    const ExplosionRun& run = Scene(GetParam());
    ASSERT_EQ(1, run.firedFrame) << run.run.Describe();
    EXPECT_EQ(0, run.firedAt);
    ASSERT_NE(-1, run.effects);
    // The scene's own flash and bang first, then the added kinds in the controller's order.
    EXPECT_EQ(std::string("LightFlash,BlastSound,Fireball,SmokeCloud,Sparks,ShockRing,GlowFlash,BlastForce") + (run.effects == 1 ? ",HeatHaze" : ""),
              run.parts);
    if (std::string(GetParam()) == "2")
    {
        EXPECT_EQ(1, run.effects) << "the ES 2.0 device runs image effects";
    }
}

TEST_P(ExplosionPlayerTest, TheBurstStaysInsideTheDiscItsParticlesCanReachInTheFirstFrames)
{
    const ExplosionRun& run = Scene(GetParam());
    ASSERT_EQ((size_t)kFrames, run.images.size()) << run.run.Describe();
    const int unlit = At(run.images.at(1), 10, 10).Max();
    // The particles lie about 15 units from the camera, the closest 14.
    const double reach = kParticleReach * PixelsPerUnit(14) + 4;
    // The flash's lit circle, 6.5 units down the screen: range 3 from 1 unit
    // up, and the floor is lit per vertex, so the cells around the last lit
    // vertices shade out a cell's diagonal beyond it.
    const double lightY = 240 + 6.5 * PixelsPerUnit(16), lit = (std::sqrt(3.0 * 3 - 1) + std::sqrt(2.0)) * PixelsPerUnit(16) + 4;
    for (int frame : { 1, 2 })
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const PNGTestImage& image = run.images.at(frame);
        int inside = 0, outside = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
            {
                const bool bright = At(image, x, y).Max() > unlit + 3;
                const double fromBurst = std::hypot(x + 0.5 - 160, y + 0.5 - 240);
                const double fromLight = std::hypot(x + 0.5 - 160, y + 0.5 - lightY);
                if (fromBurst <= reach)
                    inside += bright ? 1 : 0;
                else if (fromLight > lit)
                    outside += bright ? 1 : 0;
            }
        EXPECT_GT(inside, 2000) << "the burst is seen";
        EXPECT_EQ(0, outside) << "nothing brighter than the floor beyond " << reach << " pixels";
    }
}

TEST_P(ExplosionPlayerTest, TheFloorUnderTheFlashIsLitThenFadesLinearlyToItsUnlitLevel)
{
    const ExplosionRun& run = Scene(GetParam());
    ASSERT_EQ((size_t)kFrames, run.images.size()) << run.run.Describe();
    const int lightY = (int)std::lround(240 + 6.5 * PixelsPerUnit(16));
    const int unlit = At(run.images.at(1), 10, 10).Max();
    ASSERT_TRUE(run.times.count(1));
    const double firstExcess = At(run.images.at(1), 160, lightY).Max() - unlit;
    ASSERT_GT(firstExcess, 30) << "lit at the flash";
    // Fired at 0 with intensity 1 for 2 seconds: each frame takes off its
    // share of the frame's time, from the second frame on.
    double intensity = 1;
    const double atFirst = 1 - run.times.at(1) / 2;
    for (int frame = 2; frame <= kFrames && run.times.count(frame); ++frame)
    {
        const double t = run.times.at(frame);
        intensity = t < 2 ? std::max(0.0, intensity - (t - run.times.at(frame - 1)) / 2) : 0;
        const double excess = At(run.images.at(frame), 160, lightY).Max() - unlit;
        if (t < 2)
            EXPECT_NEAR(firstExcess * intensity / atFirst, excess, 3) << "frame " << frame << " at " << t;
        else
            EXPECT_LE(excess, 1) << "dark again, frame " << frame;
    }
}

TEST_P(ExplosionPlayerTest, TheObjectGoesWithItsParticlesItsLifetimeAfterFiring)
{
    const ExplosionRun& run = Scene(GetParam());
    ASSERT_EQ((size_t)kFrames, run.images.size()) << run.run.Describe();
    ASSERT_GT(run.goneFrame, 0) << "destroyed";
    EXPECT_GE(run.goneAt, run.firedAt + 3);
    ASSERT_TRUE(run.times.count(run.goneFrame - 1));
    // The destruction came in the first frame at its time: the frame before
    // the probe saw it gone.
    EXPECT_LT(run.times.at(run.goneFrame - 2), run.firedAt + 3);
    const int unlit = At(run.images.at(1), 10, 10).Max();
    for (int frame = run.goneFrame - 1; frame <= kFrames; ++frame)
        for (int y = 140; y < 340; y += 4)
            for (int x = 60; x < 260; x += 4)
                ASSERT_LE(At(run.images.at(frame), x, y).Max(), unlit + 3) << "no particles after, frame " << frame << " at " << x << ", " << y;
}

TEST_P(ExplosionPlayerTest, TheBangStartsInTheFrameOfTheBurstWithANearClip)
{
    const ExplosionRun& run = Scene(GetParam());
    ASSERT_GT(run.firedFrame, 0) << run.run.Describe();
    audiotest::Wav wav;
    std::string error;
    ASSERT_TRUE(audiotest::ReadWav(run.wav, &wav, &error)) << error;
    ASSERT_EQ(2, wav.channels);
    const long frameSamples = wav.rate / 30;
    const std::vector<float> left = audiotest::Channel(wav.samples, 2, 0);
    // Silent until the burst, then the clip from its first sample (a
    // sine's first sample is 0).
    const long onset = audiotest::FirstAbove(left, 0.0f) - 1;
    ASSERT_GE(onset, 0) << "no sound at all";
    EXPECT_GE(onset, (run.firedFrame - 2) * frameSamples) << "fired in frame " << run.firedFrame;
    EXPECT_LE(onset, run.firedFrame * frameSamples) << "fired in frame " << run.firedFrame;
    ASSERT_GT(left.size(), static_cast<size_t>(onset + wav.rate / 5));
    const std::vector<float> bang(left.begin() + onset, left.begin() + onset + wav.rate / 5);
    const double low = audiotest::ToneLevel(bang, 440, wav.rate);
    const double high = audiotest::ToneLevel(bang, 550, wav.rate);
    const double far = audiotest::ToneLevel(bang, 880, wav.rate);
    EXPECT_GT(std::max(low, high), 0.1) << "a near clip";
    EXPECT_LT(std::min(low, high), 0.02) << "only one of them";
    EXPECT_LT(far, 0.02) << "not the far clip";
}

// Where a box's centre shows, from the camera 16 units above the floor:
// x to the right, z up the screen.
void Project(const BoxPosition& p, double* sx, double* sy)
{
    const double ppu = PixelsPerUnit(16 - p.y);
    *sx = 160 + p.x * ppu;
    *sy = 240 - p.z * ppu;
}

// The centre of the pixels darker than half the unlit floor within a
// square of `half` pixels around (x, y), and their count.
int DarkCentre(const PNGTestImage& image, int unlit, double x, double y, int half, double* cx, double* cy)
{
    int n = 0;
    double sx = 0, sy = 0;
    for (int py = std::max(0, (int)y - half); py < std::min(image.height, (int)y + half); ++py)
        for (int px = std::max(0, (int)x - half); px < std::min(image.width, (int)x + half); ++px)
            if (At(image, px, py).Max() < unlit / 2)
            {
                ++n;
                sx += px + 0.5;
                sy += py + 0.5;
            }
    *cx = n ? sx / n : 0;
    *cy = n ? sy / n : 0;
    return n;
}

TEST_P(ExplosionPlayerTest, TheBoxesInsideTheBlastRadiusArePushedAwayAndThoseOutsideStay)
{
    const ExplosionRun& run = Scene(GetParam());
    ASSERT_EQ((size_t)kFrames, run.images.size()) << run.run.Describe();
    ASSERT_EQ(4u, run.boxes.size()) << run.run.Describe();
    const int unlit = At(run.images.at(1), 10, 10).Max();
    for (const auto& box : run.boxes)
    {
        SCOPED_TRACE(box.first);
        const std::map<int, BoxPosition>& at = box.second;
        for (int frame = 1; frame <= kFrames; ++frame)
            ASSERT_TRUE(at.count(frame)) << "frame " << frame;
        const BoxPosition start = at.at(1);
        const bool inside = std::fabs(start.x) < 2;
        // Pushed from the burst at (0, 1, 0) along the line to its nearest
        // face: out along x, never up, down or sideways.
        double last = std::fabs(start.x);
        for (int frame = 2; frame <= kFrames; ++frame)
        {
            const BoxPosition p = at.at(frame);
            if (inside)
            {
                EXPECT_GT(std::fabs(p.x), last) << "moving away, frame " << frame;
                EXPECT_NEAR(1, p.y, 1e-3) << "frame " << frame;
                EXPECT_NEAR(0, p.z, 1e-3) << "frame " << frame;
                last = std::fabs(p.x);
            }
            else
            {
                EXPECT_EQ(start.x, p.x) << "untouched, frame " << frame;
                EXPECT_EQ(start.y, p.y) << "untouched, frame " << frame;
                EXPECT_EQ(start.z, p.z) << "untouched, frame " << frame;
            }
        }
        if (inside)
        {
            EXPECT_GT(last - std::fabs(start.x), 0.5) << "pushed well away";
        }
        // In the last frames, with the burst gone, each box shows where it
        // was logged; a pushed one farther out than it started.
        for (int frame = kFrames - 5; frame <= kFrames; ++frame)
        {
            double x = 0, y = 0, cx = 0, cy = 0, x0 = 0, y0 = 0;
            Project(at.at(frame), &x, &y);
            Project(start, &x0, &y0);
            const int dark = DarkCentre(run.images.at(frame), unlit, x, y, 20, &cx, &cy);
            EXPECT_GT(dark, 150) << "the box is seen, frame " << frame;
            EXPECT_NEAR(x, cx, 3) << "frame " << frame;
            EXPECT_NEAR(y, cy, 3) << "frame " << frame;
            if (inside)
            {
                EXPECT_GT(std::fabs(cx - 160), std::fabs(x0 - 160) + 10) << "farther out than it started, frame " << frame;
            }
        }
    }
}

TEST_P(ExplosionPlayerTest, TheDebrisShardsShowWhereTheyWereThrownAndGoAfterTheirLife)
{
    const ExplosionRun& run = Scene(GetParam());
    ASSERT_EQ((size_t)kFrames, run.images.size()) << run.run.Describe();
    ASSERT_EQ(4u, run.shards.size()) << run.run.Describe();
    const int unlit = At(run.images.at(1), 10, 10).Max();
    // Thrown at start (time 0) from 1 unit around (0, 6, 4), half a unit a
    // second outwards, for 1.5 s.
    for (const auto& shard : run.shards)
    {
        SCOPED_TRACE("shard " + std::to_string(shard.first));
        int last = 0;
        for (const auto& at : shard.second)
        {
            const int frame = at.first;
            const BoxPosition& p = at.second;
            ASSERT_TRUE(run.times.count(frame));
            const double t = run.times.at(frame);
            EXPECT_LE(t, 1.5 + 1e-6) << "gone after its life, frame " << frame;
            const double out = std::sqrt(p.x * p.x + (p.y - 6) * (p.y - 6) + (p.z - 4) * (p.z - 4));
            EXPECT_NEAR(1 + 0.5 * t, out, 0.03) << "frame " << frame;
            EXPECT_TRUE(p.scale >= 0.4 && p.scale <= 0.6) << p.scale;
            last = std::max(last, frame);
        }
        ASSERT_TRUE(run.times.count(last + 1));
        EXPECT_GE(run.times.at(last + 1) + 1e-6, 1.5) << "there until its life ran out";
        // Seen where it was logged while it lasts, and the floor there after.
        for (int frame : { 10, 30, last + 3 })
        {
            const bool there = shard.second.count(frame) != 0;
            const BoxPosition& p = there ? shard.second.at(frame) : shard.second.at(last);
            const double ppu = PixelsPerUnit(16 - p.y);
            const double x = 160 + p.x * ppu, y = 240 - p.z * ppu;
            if (x < 8 || x > 312 || y < 8 || y > 472)
                continue;
            const int level = At(run.images.at(frame), (int)x, (int)y).Max();
            if (there)
                EXPECT_LT(level, unlit / 2) << "the shard at " << x << ", " << y << ", frame " << frame;
            else
                EXPECT_NEAR(unlit, level, 3) << "the floor at " << x << ", " << y << ", frame " << frame;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, ExplosionPlayerTest, ::testing::Values("2", "1"));
} // namespace

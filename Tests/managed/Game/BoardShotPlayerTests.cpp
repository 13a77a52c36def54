// One shot of a placed unit of kind 16 in the player program, on both
// graphics devices (Tests/Fixtures/Game/BoardShotScene.bundle.txt): in the
// PNG frames the barrel turns from +x to the walker straight above in the
// frame of the shot, the flash shows at the muzzle, the barrel stands 0.2
// units back in the frame after and comes home in the recoil's steps; where
// the walker ended, a large effect shows the first frame its animation
// plays, cut from the effect sheet, a second one a frame later and a small
// one after; the effects' sound is in the WAV from the first one on,
// restarted by the second and left alone by the small one.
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
#include "Tests/managed/Game/FramePixels.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const int kFrames = 40;
const int kRate = 48000;
const long kFrameSamples = kRate / 30;



const FramePixel kGreen = { 0, 255, 0 };
const FramePixel kYellow = { 255, 255, 0 };
const FramePixel kRed = { 255, 0, 0 };
const FramePixel kBlack = { 0, 0, 0 };

struct ShotRun
{
    PlayerRun run;
    std::map<int, PNGTestImage> images;
    int shotFrame = -1;
    struct Effect
    {
        std::string name;
        int animationFrame = -1;
        int frame = -1;
    };
    // In the order played: the walker's end, the second large one, the small one.
    std::vector<Effect> effects;
    int effectFrame = -1;
    std::string wav;
};

// The camera: 48 pixels a unit, the origin at (160, 240).
FramePixel At(const PNGTestImage& image, float x, float y)
{
    return PixelOf(image, (int)std::lround(160 + 48.0 * x), (int)std::lround(240 - 48.0 * y));
}

const ShotRun& RunOn(const std::string& api)
{
    static std::map<std::string, ShotRun> runs;
    static PlayerTestFolder folder;
    auto found = runs.find(api);
    if (found != runs.end())
        return found->second;
    ShotRun& run = runs[api];
    const std::string frames = folder.Sub("Frames" + api);
    run.wav = folder.Sub("Sound" + api + ".wav");
    run.run = RunPlayer({ "--bundle", GameFixtureBundle("BoardShot"), "--home", folder.Sub("Home" + api), "--gl-api", api, "--frames",
                          std::to_string(kFrames), "--frames-out", frames, "--audio-out", run.wav });
    EXPECT_TRUE(run.run.exited && run.run.exitCode == 0) << run.run.Describe();
    EXPECT_EQ(std::string::npos, run.run.out.find("Exception")) << run.run.Describe();
    for (const std::string& line : LoggedAfterPrefix(run.run, "BoardShot: "))
    {
        std::istringstream in(line);
        std::string word, name, frameWord, at, frameWord2;
        in >> word;
        if (word == "shot")
            std::sscanf(line.c_str(), "shot at frame %d", &run.shotFrame);
        else if (word == "effect")
        {
            ShotRun::Effect effect;
            in >> effect.name >> frameWord >> effect.animationFrame >> at >> frameWord2 >> effect.frame;
            run.effects.push_back(effect);
            run.effectFrame = run.effects[0].frame;
        }
    }
    run.images = ReadFrames(frames, kFrames);
    return run;
}

class BoardShotPlayerTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(BoardShotPlayerTest, TheBarrelTurnsToTheWalkerFlashesStandsBackAFrameAndStepsHome)
{
    const ShotRun& run = RunOn(GetParam());
    ASSERT_EQ((size_t)kFrames, run.images.size()) << run.run.Describe();
    ASSERT_EQ(10, run.shotFrame) << run.run.Describe();
    const int s = run.shotFrame;
    // Before: the barrel along +x from the unit at (-1, -2), 1.2 long.
    EXPECT_TRUE(NearColour(kGreen, At(run.images.at(s - 1), 0.0f, -2.0f)));
    EXPECT_TRUE(NearColour(kBlack, At(run.images.at(s - 1), -1.0f, -1.0f)));
    EXPECT_TRUE(NearColour(kRed, At(run.images.at(s - 1), -1.0f, 3.0f))) << "the walker";
    // The shot's frame: turned up at the walker, from y -2 to -0.8, and the flash at the muzzle.
    EXPECT_TRUE(NearColour(kBlack, At(run.images.at(s), 0.0f, -2.0f))) << "no longer along +x";
    EXPECT_TRUE(NearColour(kGreen, At(run.images.at(s), -1.0f, -1.2f)));
    EXPECT_TRUE(NearColour(kYellow, At(run.images.at(s), -1.0f, -0.4f))) << ShowColour(At(run.images.at(s), -1.0f, -0.4f));
    EXPECT_FALSE(NearColour(kYellow, At(run.images.at(s - 1), -1.0f, -0.4f))) << "no flash before the shot";
    EXPECT_FALSE(NearColour(kYellow, At(run.images.at(s + 6), -1.0f, -0.4f))) << "the flash ended itself";
    // The recoil, one resume a frame: 0.2 back after the 0.01 s wait, then
    // the steps at t 0, 0.3, 0.6 and the snap home after the step at 0.9.
    float back[6] = { 0, 0.2f, 0.2f, 0, 0, 0 };
    float t = 0.3f;
    back[3] = 0.2f * (1 - t);
    t = t + 0.3f;
    back[4] = 0.2f * (1 - t);
    for (int k = 0; k <= 5; ++k)
    {
        const int frame = s + k;
        const float tip = -0.8f - back[k];
        SCOPED_TRACE(testing::Message() << "frame " << frame << ", the tip at " << tip);
        EXPECT_TRUE(NearColour(kGreen, At(run.images.at(frame), -1.0f, tip - 0.06f))) << ShowColour(At(run.images.at(frame), -1.0f, tip - 0.06f));
        EXPECT_FALSE(NearColour(kGreen, At(run.images.at(frame), -1.0f, tip + 0.06f))) << ShowColour(At(run.images.at(frame), -1.0f, tip + 0.06f));
    }
    // Home: the barrel as in the shot's frame from then on.
    for (int frame = s + 5; frame < run.effectFrame; ++frame)
    {
        EXPECT_TRUE(NearColour(kGreen, At(run.images.at(frame), -1.0f, -0.86f))) << frame;
        EXPECT_TRUE(NearColour(kBlack, At(run.images.at(frame), -1.0f, -0.74f))) << frame;
    }
}

// The sheet: cell (column c, row r from the top) holds colour k = 5 r + c.
FramePixel SheetCell(int row, int column)
{
    const int k = 5 * row + column;
    return { (k % 5) * 60 + 15, ((k / 5) % 5) * 60 + 15, (k / 25) * 60 + 15 };
}

// The cell a large effect shows when it starts: its animation's frame 1.
// The four large animations start at the left of sheet rows 1, 6, 9 and 14
// (from the top, from 1); a play shows its frame 1 at once, the row's second
// cell.
FramePixel LargeEffectStart(const std::string& name)
{
    const int firstRows[4] = { 1, 6, 9, 14 };
    const int digit = name.size() == 12 && name.compare(0, 11, "EffectBurst") == 0 ? name[11] - '0' : 0;
    EXPECT_TRUE(digit >= 1 && digit <= 4) << name;
    return SheetCell(firstRows[std::max(1, std::min(4, digit)) - 1] - 1, 1);
}

// A quad of the size around the centre all of one colour, black just outside it.
void ExpectQuad(const PNGTestImage& shown, float x, float y, float width, float height, const FramePixel& cell)
{
    for (float fx : { -0.45f, 0.0f, 0.45f })
        for (float fy : { -0.45f, 0.0f, 0.45f })
            EXPECT_TRUE(NearColour(cell, At(shown, x + fx * width, y + fy * height)))
                << "at (" << fx << ", " << fy << ") of the quad: " << ShowColour(At(shown, x + fx * width, y + fy * height)) << ", the cell "
                << ShowColour(cell);
    EXPECT_TRUE(NearColour(kBlack, At(shown, x - 0.55f * width, y)));
    EXPECT_TRUE(NearColour(kBlack, At(shown, x, y - 0.55f * height)));
}

TEST_P(BoardShotPlayerTest, TheWalkersEndShowsALargeEffectCutFromTheSheetThenASecondOneAndASmallOne)
{
    const ShotRun& run = RunOn(GetParam());
    ASSERT_EQ((size_t)kFrames, run.images.size()) << run.run.Describe();
    ASSERT_EQ(3u, run.effects.size()) << run.run.Describe();
    EXPECT_EQ(30, run.effects[0].frame);
    EXPECT_EQ(31, run.effects[1].frame);
    EXPECT_EQ(36, run.effects[2].frame);
    for (const ShotRun::Effect& effect : run.effects)
        EXPECT_EQ(1, effect.animationFrame) << effect.name;
    EXPECT_TRUE(NearColour(kRed, At(run.images.at(29), -1.0f, 3.0f))) << "the walker before";
    // The 3 x 4.23 quads at the walker's place and at (2.5, 3), the small
    // 1 x 1.41 one at (2.5, -2) showing the last row's second cell.
    {
        SCOPED_TRACE("the walker's end");
        ExpectQuad(run.images.at(30), -1.0f, 3.0f, 3.0f, 4.23f, LargeEffectStart(run.effects[0].name));
    }
    EXPECT_TRUE(NearColour(kBlack, At(run.images.at(30), 2.5f, 3.0f))) << "the second not yet";
    {
        SCOPED_TRACE("the second large effect");
        const FramePixel cell = LargeEffectStart(run.effects[1].name);
        for (float fy : { -0.45f, 0.0f, 0.45f })
            EXPECT_TRUE(NearColour(cell, At(run.images.at(31), 2.5f - 1.3f, 3.0f + fy * 4.23f)));
    }
    EXPECT_TRUE(NearColour(kBlack, At(run.images.at(35), 2.5f, -2.0f))) << "the small one not yet";
    {
        SCOPED_TRACE("the small effect");
        ASSERT_EQ(std::string("EffectSpark"), run.effects[2].name);
        ExpectQuad(run.images.at(36), 2.5f, -2.0f, 1.0f, 1.41f, SheetCell(19, 1));
    }

    audiotest::Wav wav;
    std::string error;
    ASSERT_TRUE(audiotest::ReadWav(run.wav, &wav, &error)) << error;
    const std::vector<float> left = audiotest::Channel(wav.samples, wav.channels, 0);
    // The effect's sound is the run's first: it starts in the effect's frame.
    const long start = audiotest::FirstAbove(left, 0.0f) - 1;
    ASSERT_GE(start, 0) << "no sound";
    EXPECT_NEAR((double)(run.effectFrame - 2) * kFrameSamples, (double)start, (double)kFrameSamples) << start;
    // A tenth of a second, three frames, restarted by the second request a
    // frame later: it sounds through frame 33 and ends; the small request
    // plays nothing.
    for (int frame = 30; frame <= 39; ++frame)
    {
        const size_t from = (size_t)(start + (long)(frame - 30) * kFrameSamples);
        ASSERT_LE(from + kFrameSamples, left.size());
        const double level = audiotest::ToneLevel(std::vector<float>(left.begin() + from, left.begin() + from + kFrameSamples), 523, kRate);
        if (frame <= 33)
            EXPECT_GT(level, 0.1) << "frame " << frame;
        else
            EXPECT_LT(level, 0.02) << "frame " << frame;
    }
}

TEST(BoardShotPlayerTest, BothDevicesDrawTheSameFrames)
{
    const ShotRun& first = RunOn("2");
    const ShotRun& second = RunOn("1");
    ASSERT_EQ(first.images.size(), second.images.size());
    for (const auto& entry : first.images)
    {
        const PNGTestImage& other = second.images.at(entry.first);
        ASSERT_EQ(entry.second.pixels.size(), other.pixels.size());
        size_t differing = 0;
        for (size_t i = 0; i < other.pixels.size(); ++i)
            differing += std::abs((int)entry.second.pixels[i] - (int)other.pixels[i]) > 8 ? 1 : 0;
        EXPECT_LT(differing, other.pixels.size() / 500) << "frame " << entry.first;
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, BoardShotPlayerTest, ::testing::Values("2", "1"));
} // namespace

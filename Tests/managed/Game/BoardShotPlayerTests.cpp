// One shot of a placed unit of kind 16 in the player program, on both
// graphics devices (Tests/Fixtures/Game/BoardShotScene.bundle.txt): in the
// PNG frames the barrel turns from +x to the walker straight above in the
// frame of the shot, the flash shows at the muzzle, the barrel stands 0.2
// units back in the frame after and comes home in the recoil's steps; where
// the walker ended, a large effect shows the first frame its animation
// plays, cut from the effect sheet, and the effect's sound is in the WAV
// from that frame on.
#include <gtest/gtest.h>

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
    int effectFrame = -1;
    std::string effectName;
    int effectAnimationFrame = -1;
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
            in >> name >> frameWord >> run.effectAnimationFrame >> at >> frameWord2 >> run.effectFrame;
            run.effectName = name;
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

TEST_P(BoardShotPlayerTest, TheWalkersEndShowsALargeEffectCutFromTheSheetAndSounds)
{
    const ShotRun& run = RunOn(GetParam());
    ASSERT_EQ((size_t)kFrames, run.images.size()) << run.run.Describe();
    ASSERT_EQ(30, run.effectFrame) << run.run.Describe();
    // The four large animations start at the left of sheet rows 1, 6, 9
    // and 14 (from the top, from 1); a play shows its frame 1 at once: the
    // row's second cell.
    const int firstRows[4] = { 1, 6, 9, 14 };
    ASSERT_EQ(std::string("EffectBurst"), run.effectName.substr(0, 11)) << run.effectName;
    const int digit = run.effectName[11] - '0';
    ASSERT_TRUE(digit >= 1 && digit <= 4) << run.effectName;
    EXPECT_EQ(1, run.effectAnimationFrame);
    const FramePixel cell = SheetCell(firstRows[digit - 1] - 1, 1);
    const PNGTestImage& shown = run.images.at(run.effectFrame);
    EXPECT_TRUE(NearColour(kRed, At(run.images.at(run.effectFrame - 1), -1.0f, 3.0f))) << "the walker before";
    // The 3 x 4.23 quad around the walker's place, all of one cell.
    for (float dx : { -1.4f, 0.0f, 1.4f })
        for (float dy : { -2.0f, 0.0f, 2.0f })
            EXPECT_TRUE(NearColour(cell, At(shown, -1.0f + dx, 3.0f + dy)))
                << "at (" << dx << ", " << dy << "): " << ShowColour(At(shown, -1.0f + dx, 3.0f + dy)) << ", the cell " << ShowColour(cell);
    EXPECT_TRUE(NearColour(kBlack, At(shown, -1.0f - 1.6f, 3.0f)));
    EXPECT_TRUE(NearColour(kBlack, At(shown, -1.0f + 1.6f, 3.0f)));
    EXPECT_TRUE(NearColour(kBlack, At(shown, -1.0f, 3.0f - 2.25f)));

    audiotest::Wav wav;
    std::string error;
    ASSERT_TRUE(audiotest::ReadWav(run.wav, &wav, &error)) << error;
    const std::vector<float> left = audiotest::Channel(wav.samples, wav.channels, 0);
    // The effect's sound is the run's first: it starts in the effect's frame.
    const long start = audiotest::FirstAbove(left, 0.0f) - 1;
    ASSERT_GE(start, 0) << "no sound";
    EXPECT_NEAR((double)(run.effectFrame - 2) * kFrameSamples, (double)start, (double)kFrameSamples) << start;
    const std::vector<float> tone(left.begin() + start, left.begin() + start + kFrameSamples);
    EXPECT_GT(audiotest::ToneLevel(tone, 523, kRate), 0.1);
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

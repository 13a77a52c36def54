// A level left for its result scene in the player program, on both
// graphics devices (Tests/Fixtures/Game/LevelEndScene.bundle.txt over the
// board play level), lost and won: a second and a half into the countdown
// every life goes, and the controller's next step ends the level as lost;
// or the last wave finishes, and the controller ends it as won at once,
// opening the next level. The result scene comes in the next frame with
// the settings object kept and holding the mode, its clear green fills the
// frames from then on, and the shared click starts in the --audio-out WAV
// in the frame the level was left, with no countdown tick after it, and
// again in the frame the result scene plays it through the settings
// object.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/Foundation/UserDefaults.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/AudioAnalysis.h"
#include "Tests/Support/PNGTestReader.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const int kRate = 48000;
// The player runs 30 script frames a second.
const long kFrameSamples = kRate / 30;
const int kEndFrame = 45;

struct EndRun
{
    PlayerRun run;
    std::vector<std::string> lines;
    int leftFrame = 0, resultFrame = 0, clickFrame = 0;
    std::map<int, PNGTestImage> images;
    std::string wav;
};

// The home's store for a won level: eight levels open, and the probe told
// to finish the last wave.
void WriteWinningHome(const std::string& home)
{
    InstallDevicePlatform();
    SimulatedDevice::Get().SetHomeFolder(home);
    ResetStandardUserDefaultsForTests();
    UserDefaults& store = UserDefaults::Standard();
    store.SetObject("progress.unlockedLevels", DefaultsValue::Integer('i', 8));
    store.SetObject("probe.levelEnd", DefaultsValue::Integer('i', 1));
    ASSERT_TRUE(store.Synchronize());
}

// A run of the device ("2" or "1") and ending ("lost" or "won").
const EndRun& Ended(const std::string& api, const std::string& ending)
{
    static std::map<std::string, EndRun> runs;
    static PlayerTestFolder folder;
    const std::string key = ending + api;
    auto found = runs.find(key);
    if (found != runs.end())
        return found->second;
    EndRun& result = runs[key];
    const std::string frames = folder.Sub("Frames" + key);
    const std::string home = folder.Sub("Home" + key);
    if (ending == "won")
        WriteWinningHome(home);
    result.wav = folder.Sub("Sound" + key + ".wav");
    result.run = RunPlayer({ "--bundle", GameFixtureBundle("LevelEnd"), "--home", home, "--gl-api", api, "--seconds", "4", "--frames-out",
                             frames, "--audio-out", result.wav });
    result.lines = LoggedAfterPrefix(result.run, "LevelEnd: ");
    for (const std::string& line : result.lines)
    {
        int frame = 0;
        if (std::sscanf(line.c_str(), "left at frame %d", &frame) == 1)
            result.leftFrame = frame;
        else if (std::sscanf(line.c_str(), "result LevelResult at frame %d", &frame) == 1)
            result.resultFrame = frame;
        else if (std::sscanf(line.c_str(), "click played at frame %d", &frame) == 1)
            result.clickFrame = frame;
    }
    for (int frame = 1; frame <= result.leftFrame + 6; ++frame)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
        PNGTestImage image;
        if (ReadPNGForTest(frames + name, image))
            result.images[frame] = image;
    }
    return result;
}

struct RGB
{
    int r, g, b;
};

RGB At(const PNGTestImage& image, int x, int y)
{
    const uint8_t* p = &image.pixels[(size_t(y) * image.width + size_t(x)) * image.channels];
    return { p[0], p[1], p[2] };
}

bool IsResultGreen(RGB c)
{
    return std::abs(c.r - 0) <= 3 && std::abs(c.g - 153) <= 3 && std::abs(c.b - 51) <= 3;
}

class LevelEndPlayerTest : public ::testing::TestWithParam<std::tuple<const char*, const char*>>
{
protected:
    static const EndRun& Run() { return Ended(std::get<0>(GetParam()), std::get<1>(GetParam())); }
    static bool Won() { return std::string(std::get<1>(GetParam())) == "won"; }
};

TEST_P(LevelEndPlayerTest, TheLevelLoadsTheResultSceneInItsNextFrameWithTheSettingsKept)
{
    const EndRun& run = Run();
    ASSERT_TRUE(run.run.exited && run.run.exitCode == 0) << run.run.Describe();
    EXPECT_EQ(std::string::npos, run.run.out.find("Exception")) << run.run.Describe();
    // Lost: the controller's step of the frame after the lives went, or of
    // the same frame when it ran after the probe. Won: at once, in the
    // spawner's report of the last wave.
    if (Won())
        ASSERT_EQ(kEndFrame, run.leftFrame) << run.run.Describe();
    else
        ASSERT_TRUE(run.leftFrame == kEndFrame || run.leftFrame == kEndFrame + 1) << run.run.Describe();
    const std::string left = std::to_string(run.leftFrame), next = std::to_string(run.leftFrame + 1);
    const std::string mode = Won() ? "levelWon" : "levelLost";
    // A fresh home opens three levels; the winning one, eight, and the win the ninth.
    const std::string unlocked = Won() ? "9" : "3";
    EXPECT_EQ(std::vector<std::string>({ (Won() ? "last wave done at frame " : "lives gone at frame ") + std::to_string(kEndFrame),
                                         "left at frame " + left + " mode " + mode + " in Battlefield",
                                         "result LevelResult at frame " + next + " settings 1 mode " + mode + " controller False click True unlocked " +
                                             unlocked,
                                         "click played at frame " + std::to_string(run.leftFrame + 16) }),
              run.lines)
        << run.run.Describe();
}

TEST_P(LevelEndPlayerTest, TheFramesShowTheLevelUntilItIsLeftAndTheResultSceneFromTheNextFrame)
{
    const EndRun& run = Run();
    ASSERT_GT(run.leftFrame, 0) << run.run.Describe();
    for (int frame = run.leftFrame - 2; frame <= run.leftFrame + 6; ++frame)
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        ASSERT_TRUE(run.images.count(frame));
        const PNGTestImage& image = run.images.at(frame);
        int green = 0, samples = 0;
        for (int y = 8; y < image.height; y += 16)
            for (int x = 8; x < image.width; x += 16)
            {
                ++samples;
                green += IsResultGreen(At(image, x, y)) ? 1 : 0;
            }
        if (frame <= run.leftFrame)
            EXPECT_EQ(0, green) << "still the level";
        else
            EXPECT_EQ(samples, green) << "the result scene's clear colour everywhere";
    }
}

TEST_P(LevelEndPlayerTest, TheClickStartsInTheFrameTheLevelIsLeftAndAgainWhenTheSettingsPlayIt)
{
    const EndRun& run = Run();
    ASSERT_GT(run.leftFrame, 0) << run.run.Describe();
    ASSERT_GT(run.clickFrame, 0) << run.run.Describe();
    audiotest::Wav wav;
    std::string error;
    ASSERT_TRUE(audiotest::ReadWav(run.wav, &wav, &error)) << error;
    ASSERT_EQ(kRate, wav.rate);
    ASSERT_EQ(2, wav.channels);
    const std::vector<float> left = audiotest::Channel(wav.samples, 2, 0);
    // A click's pulses jump between samples by far more than the
    // countdown's sine ticks ever do; each onset is where such jumps begin
    // after a quiet stretch.
    const std::vector<long> onsets = audiotest::JumpOnsets(left, 0.2f, kRate / 10);
    ASSERT_EQ(2u, onsets.size()) << "two clicks";
    // Frame f's scripts run at (f - 1) / 30 s, when the mix has been
    // rendered up to the last screen refresh.
    const int frames[] = { run.leftFrame, run.clickFrame };
    for (size_t k = 0; k < 2; ++k)
    {
        SCOPED_TRACE("click in frame " + std::to_string(frames[k]));
        EXPECT_GE(onsets[k], (frames[k] - 2) * kFrameSamples);
        EXPECT_LE(onsets[k], (frames[k] - 1) * kFrameSamples);
    }
    // The countdown's second tick came a second after its first; its third
    // would have come a second later, but the controller went with its level.
    const long clickEnd = onsets[0] + kRate / 50 + 2;
    ASSERT_GT(left.size(), static_cast<size_t>(onsets[1] + kRate / 5)) << run.run.Describe();
    EXPECT_EQ(0.0, audiotest::Rms(std::vector<float>(left.begin() + clickEnd, left.begin() + onsets[1] - 1))) << "silent between the clicks";
    EXPECT_EQ(0.0, audiotest::Rms(std::vector<float>(left.begin() + onsets[1] + kRate / 50 + 2, left.end()))) << "and after the second";
    EXPECT_GT(audiotest::Rms(std::vector<float>(left.begin(), left.begin() + kRate / 10)), 0.05) << "the countdown's first tick";
}

INSTANTIATE_TEST_SUITE_P(DevicesAndEndings, LevelEndPlayerTest,
                         ::testing::Combine(::testing::Values("2", "1"), ::testing::Values("lost", "won")));
} // namespace

// Sound made by scripts in the player, heard in the --audio-out WAV: the
// level of Tests/Fixtures/Player/AudioScriptScene.bundle.txt, whose script
// logs the frame of each step (every sound must start at the sample those
// frames and the output rate give), and the demo's clicks.
#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <map>
#include <string>
#include <vector>

using namespace audiotest;

namespace
{
const int kRate = 48000;
// The player runs 30 script frames a second.
const long kFrameSamples = kRate / 30;
// A tenth of a second.
const long kToneSamples = 4800;

// The first sample at or after `from` that is not silent (a sine's first
// sample is 0: the sound starts one before it); -1 when none is.
long StartAfter(const std::vector<float>& side, long from)
{
    for (size_t i = static_cast<size_t>(std::max(0L, from)); i < side.size(); ++i)
        if (side[i] != 0.0f)
            return static_cast<long>(i) - 1;
    return -1;
}

// Samples [from, to) of one side; empty (and a failure) outside it.
std::vector<float> Span(const std::vector<float>& side, long from, long to)
{
    EXPECT_TRUE(from >= 0 && from <= to && to <= static_cast<long>(side.size())) << from << " " << to;
    if (!(from >= 0 && from <= to && to <= static_cast<long>(side.size())))
        return {};
    return std::vector<float>(side.begin() + from, side.begin() + to);
}

TEST(PlayerAudioScript, EachSoundAScriptPlaysStartsAtTheSampleItsFrameGivesAndThePauseIsSilent)
{
    PlayerTestFolder folder;
    const std::string bundle = folder.Sub("Bundle");
    ASSERT_EQ("", BuildPlayerBundle(StartingBundle("AudioScriptScene.bundle.txt"), bundle));
    const std::string out = folder.Sub("audio.wav");
    const PlayerRun run = RunPlayer({ "--bundle", bundle, "--home", folder.Sub("Home"), "--frames", "180",
                                      "--audio-out", out });
    ASSERT_TRUE(run.exited) << run.Describe();
    ASSERT_EQ(0, run.exitCode) << run.Describe();
    Wav wav;
    std::string error;
    ASSERT_TRUE(ReadWav(out, &wav, &error)) << error;
    ASSERT_EQ(kRate, wav.rate);
    ASSERT_EQ(2, wav.channels);

    std::map<std::string, long> frameOf;
    for (const std::string& line : LoggedAfterPrefix(run, "Audio: "))
    {
        const size_t at = line.rfind(" at frame ");
        ASSERT_NE(std::string::npos, at) << line;
        frameOf[line.substr(0, at)] = std::stol(line.substr(at + 10));
    }
    ASSERT_EQ(6u, frameOf.size()) << run.Describe();
    // Past the last step's frame and a second more.
    ASSERT_GT(wav.Frames(), static_cast<size_t>((frameOf["resume"] + 30) * kFrameSamples)) << run.Describe();
    const std::vector<float> left = Channel(wav.samples, 2, 0);
    const std::vector<float> right = Channel(wav.samples, 2, 1);

    // The first sound fixes where a frame's sounds begin: on a refresh.
    const long play = StartAfter(left, 0);
    ASSERT_GT(play, 0) << run.Describe();
    EXPECT_EQ(0, play % (kRate / 60));
    const auto startOf = [&](const std::string& step) {
        return play + (frameOf.at(step) - frameOf.at("play and delayed play")) * kFrameSamples;
    };
    const auto heardAt = [&](long expected, double frequency) {
        SCOPED_TRACE(frequency);
        ASSERT_EQ(expected, StartAfter(left, expected - kFrameSamples)) << run.Describe();
        const std::vector<float> tone = Span(left, expected + 200, expected + kToneSamples - 200);
        EXPECT_NEAR(frequency, DominantFrequency(tone, kRate, frequency * 0.8, frequency * 1.2), 2.0);
        // Silent again once the tenth of a second is over.
        EXPECT_EQ(0.0, Rms(Span(left, expected + kToneSamples + 1, expected + kToneSamples + kFrameSamples)));
    };
    heardAt(play, 440.0);
    heardAt(startOf("one-shot"), 1320.0);
    heardAt(startOf("clip at position"), 1760.0);
    // 44,100 samples at the reference rate are 48,000 at the output's.
    heardAt(play + 48000, 880.0);

    // The mover's loop: left of the listener first, right of it later.
    const long mover = startOf("mover");
    EXPECT_EQ(mover, StartAfter(left, mover - kFrameSamples));
    const auto level = [&](const std::vector<float>& side, long fromFrame, long toFrame) {
        return Rms(Span(side, mover + fromFrame * kFrameSamples, mover + toFrame * kFrameSamples));
    };
    EXPECT_GT(level(left, 1, 10), 2.0 * level(right, 1, 10));
    const long pause = frameOf.at("pause") - frameOf.at("mover");
    EXPECT_GT(level(right, pause + 25, pause + 40), 2.0 * level(left, pause + 25, pause + 40));

    // The pause holds the mix silent from its frame to the resume's (the
    // resumed loop, mid-wave, may lead its refresh by the kit's one
    // interpolated sample).
    const long pausedFrom = startOf("pause");
    const long pausedTo = startOf("resume") - 1;
    EXPECT_GT(level(left, 10, pause), 0.01);
    EXPECT_EQ(0.0, Rms(Span(left, pausedFrom, pausedTo)));
    EXPECT_EQ(0.0, Rms(Span(right, pausedFrom, pausedTo)));
    EXPECT_GT(Rms(Span(right, pausedTo, pausedTo + kToneSamples)), 0.01);
}

// The demo's run with its events: a click on each touch that comes down,
// heard within the frame that reads it, and nowhere else.
TEST(PlayerAudioScript, TheDemoClicksAtEachTouchOfItsEvents)
{
    std::vector<double> downs;
    std::ifstream events(std::string(ZORVA_DEMO_FIXTURES_DIR) + "/demo-events.txt");
    for (std::string line; std::getline(events, line);)
    {
        std::istringstream fields(line);
        double at = 0;
        std::string what, phase;
        if (fields >> at >> what >> phase && what == "touch" && phase == "began" &&
            (downs.empty() || downs.back() != at))
            downs.push_back(at);
    }
    ASSERT_EQ(2u, downs.size());
    PlayerTestFolder folder;
    const std::string out = folder.Sub("demo.wav");
    const PlayerRun run = RunPlayer({ "--bundle", ZORVA_DEMO_BUNDLE_DIR, "--home", folder.Sub("Home"), "--events",
                                      std::string(ZORVA_DEMO_FIXTURES_DIR) + "/demo-events.txt", "--audio-out", out });
    ASSERT_TRUE(run.exited) << run.Describe();
    ASSERT_EQ(0, run.exitCode) << run.Describe();
    Wav wav;
    std::string error;
    ASSERT_TRUE(ReadWav(out, &wav, &error)) << error;
    // A click's pulses jump by far more between samples than the level's
    // low hum ever does; each onset is where such jumps begin after a quiet
    // stretch.
    const std::vector<float> left = Channel(wav.samples, 2, 0);
    const std::vector<long> onsets = JumpOnsets(left, 0.2f, kRate / 10);
    ASSERT_EQ(downs.size(), onsets.size()) << run.Describe();
    for (size_t k = 0; k < downs.size(); ++k)
    {
        SCOPED_TRACE(downs[k]);
        const long touch = std::lround(downs[k] * kRate);
        EXPECT_GE(onsets[k], touch);
        EXPECT_LE(onsets[k], touch + 2 * kFrameSamples);
    }
}
} // namespace

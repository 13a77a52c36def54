// A fresh level 8 begun by its start object in the player program
// (Tests/Fixtures/Game/BoardPlayScene.bundle.txt): the set-up runs, the
// countdown shows 15 down to 1 one second (30 frames) apart and then hides,
// the wave tables load and the first wave starts with its unit on the
// level's hub; the frames change with each number and hold still between;
// two runs of the same device give the same log and the same frames; each
// number's tick starts in the --audio-out WAV at the sample of its frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/AudioAnalysis.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
struct BoardRun
{
    PlayerRun run;
    std::vector<std::string> lines;
    // The presented frames written, every 15th, in order.
    std::vector<std::string> frames;
    std::string wav;
};

const int kRate = 48000;
// The player runs 30 script frames a second.
const long kFrameSamples = kRate / 30;
// The tick clip: a tenth of a second of sine.
const long kTickSamples = kRate / 10;

// The sample before the first one at or after `from` that is not silent
// (a sine's first sample is 0), or -1.
long SoundAfter(const std::vector<float>& side, long from)
{
    if (from >= static_cast<long>(side.size()))
        return -1;
    const long found = audiotest::FirstAbove(std::vector<float>(side.begin() + from, side.end()), 0.0f);
    return found < 0 ? -1 : from + found - 1;
}

BoardRun RunLevel(PlayerTestFolder& folder, const char* name)
{
    BoardRun result;
    const std::string frames = folder.Sub(std::string(name) + "Frames");
    result.wav = folder.Sub(std::string(name) + ".wav");
    result.run = RunPlayer({ "--bundle", GameFixtureBundle("BoardPlay"), "--home", folder.Sub(std::string(name) + "Home"), "--seconds", "16",
                             "--frames-out", frames, "--every", "15", "--audio-out", result.wav });
    for (const std::string& line : LoggedAfterPrefix(result.run, "BoardPlay: "))
        result.lines.push_back(line);
    for (const std::string& line : LoggedAfterPrefix(result.run, "Wave spawner: "))
        result.lines.push_back("spawner " + line);
    std::vector<std::string> files = ListFiles(frames);
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
    {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(frames + "/" + file, bytes));
        result.frames.push_back(bytes);
    }
    return result;
}

TEST(BoardPlayPlayerTest, TheCountdownRunsFifteenToOneASecondApartThenTheFirstWaveStartsAndTwoRunsAreAlike)
{
    PlayerTestFolder folder;
    BoardRun first = RunLevel(folder, "First");
    ASSERT_TRUE(first.run.exited && first.run.exitCode == 0) << first.run.Describe();
    std::vector<std::string> expected = { "countdown 15 at frame 1", "units 0 at frame 1" };
    for (int n = 14; n >= 1; --n)
        expected.push_back("countdown " + std::to_string(n) + " at frame " + std::to_string(32 + 30 * (14 - n)));
    expected.push_back("countdown hidden at frame 452");
    expected.push_back("units 1 at frame 453");
    ASSERT_GE(first.lines.size(), expected.size() + 1) << first.run.Describe();
    EXPECT_EQ(expected, std::vector<std::string>(first.lines.begin(), first.lines.begin() + expected.size())) << first.run.Describe();
    const std::string start = first.lines[expected.size()];
    EXPECT_TRUE(start == "spawner wave 0 starts with 1 units from table B" || start == "spawner wave 0 starts with 2 units from table A")
        << start;

    // Frames 15, 30, 45, ...: each number stands 30 frames, so frames 15
    // and 30 show 15, 45 and 60 show 14; the next number changes them.
    ASSERT_GE(first.frames.size(), 30u);
    EXPECT_EQ(first.frames[0], first.frames[1]) << "frames 15 and 30, both 15";
    EXPECT_NE(first.frames[1], first.frames[2]) << "frame 45 shows 14";
    EXPECT_EQ(first.frames[2], first.frames[3]) << "frames 45 and 60, both 14";
    EXPECT_NE(first.frames[3], first.frames[4]) << "frame 75 shows 13";

    // Fifteen ticks one second of sound apart, each a tick long and at the
    // full volume the countdown gives the source (the scene's own is a
    // quarter), silence between them and after the last.
    audiotest::Wav wav;
    std::string error;
    ASSERT_TRUE(audiotest::ReadWav(first.wav, &wav, &error)) << error;
    ASSERT_EQ(kRate, wav.rate);
    ASSERT_EQ(2, wav.channels);
    const std::vector<float> left = audiotest::Channel(wav.samples, 2, 0);
    ASSERT_GT(left.size(), static_cast<size_t>(452 * kFrameSamples)) << first.run.Describe();
    const long firstTick = SoundAfter(left, 0);
    ASSERT_GE(firstTick, 0) << "no tick in the output";
    long from = 0;
    for (long i = 0; i < 15; ++i)
    {
        SCOPED_TRACE(testing::Message() << "tick of " << 15 - i);
        const long expectedStart = firstTick + i * kRate;
        EXPECT_EQ(expectedStart, SoundAfter(left, from));
        const std::vector<float> tick(left.begin() + expectedStart, left.begin() + expectedStart + kTickSamples);
        EXPECT_GT(audiotest::ToneLevel(tick, 660, kRate), 0.15) << "the tick's tone at full volume";
        from = expectedStart + kTickSamples + 2;
    }
    EXPECT_EQ(-1, SoundAfter(left, from)) << "nothing after the last tick";

    BoardRun second = RunLevel(folder, "Second");
    ASSERT_TRUE(second.run.exited && second.run.exitCode == 0) << second.run.Describe();
    EXPECT_EQ(first.lines, second.lines) << "the same log";
    ASSERT_EQ(first.frames.size(), second.frames.size());
    for (size_t i = 0; i < first.frames.size(); ++i)
        EXPECT_TRUE(first.frames[i] == second.frames[i]) << "frame " << 15 * (i + 1) << " differs";
}
}

// The default game as a player meets it (Tests/Fixtures/Game/looks-taps.txt,
// written from its plan): the first how-to-play page, the level selection,
// the briefing's mode buttons, the play scene's start prompt, buttons,
// heads-up display and palette, a keeper's upgrade panel and the pause
// menu, each cropped from its frame and held against the reference crops
// of a run that was looked at (Tests/Fixtures/Game/Looks); and the sound of
// the same run: the click of each button that opens a scene, the start
// prompt's click although the prompt goes in the frame of its tap, the
// palette's snap as a drag's preview changes cell, the countdown's tick
// dying away, and the goal alarm stopped two seconds after the first escape
// although its clip runs longer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/AudioAnalysis.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"
#include "Tests/managed/Game/ReferenceCrops.h"

namespace
{
const bool gEnvironment = AddGameScriptTestEnvironment();

const int kEvery = 3;

struct LooksRun
{
    PlayerRun run;
    std::string frames, wav;
};

const LooksRun& TheLooksRun()
{
    static PlayerTestFolder folder;
    static LooksRun looks;
    static bool ran = false;
    if (!ran)
    {
        ran = true;
        looks.frames = folder.Sub("LooksFrames");
        looks.wav = folder.Sub("Looks.wav");
        looks.run = RunPlayer({ "--bundle", ZORVA_DEFAULT_BUNDLE_DIR, "--home", folder.Sub("LooksHome"), "--gl-api", "2",
                                "--events", GameFixturePath("looks-taps.txt"), "--frames-out", looks.frames, "--every",
                                std::to_string(kEvery), "--audio-out", looks.wav });
    }
    return looks;
}

TEST(GameLooks, EachPageButtonPanelAndDisplayShowsItsWordsAsTheReferenceRunDid)
{
    const LooksRun& looks = TheLooksRun();
    ASSERT_TRUE(looks.run.exited && looks.run.exitCode == 0) << looks.run.Describe();
    // Times (device seconds) and rectangles (pixels from the top left).
    ExpectReferenceCrops(looks.frames, kEvery,
                         {
                             { "first-page", 14.0, 74, 38, 332, 210 },
                             { "level-selection", 17.0, 110, 50, 260, 220 },
                             { "briefing-modes", 18.5, 36, 198, 408, 46 },
                             { "start-prompt", 20.0, 84, 134, 148, 52 },
                             { "play-buttons", 21.5, 320, 8, 160, 38 },
                             { "heads-up-display", 21.5, 320, 44, 160, 62 },
                             { "palette", 21.5, 320, 104, 160, 180 },
                             { "upgrade-panel", 23.8, 16, 90, 284, 140 },
                             { "pause-menu", 72.0, 63, 108, 190, 104 },
                         });
}

TEST(GameLooks, ScenesOpenWithTheirButtonsClickThePromptClicksTheSnapSoundsTheTickFadesAndTheAlarmStopsAfterTwoSeconds)
{
    const LooksRun& looks = TheLooksRun();
    ASSERT_TRUE(looks.run.exited && looks.run.exitCode == 0) << looks.run.Describe();
    audiotest::Wav wav;
    std::string error;
    ASSERT_TRUE(audiotest::ReadWav(looks.wav, &wav, &error)) << error;
    const auto span = [&](double from, double to) {
        return audiotest::Channel(wav.samples, wav.channels, 0, size_t(from * wav.rate), size_t(to * wav.rate));
    };
    // The taps that open the pages, the menu, the level selection, the
    // briefing and the play scene: one click each, heard at once although
    // the button went with its scene.
    for (double tap : { 13.0, 14.5, 16.0, 17.5, 19.0 })
    {
        const std::vector<long> clicks = audiotest::JumpOnsets(span(tap, tap + 0.4), 0.05f, 4800);
        ASSERT_EQ(1u, clicks.size()) << "the click of the tap at " << tap << " s";
        EXPECT_LT(double(clicks[0]) / wav.rate, 0.15) << tap;
    }

    // The prompt's tap at 20.5 s: its click's pulses over the countdown's
    // first tick, whose own steps are smaller; the second tick, a second
    // later, has none. A tap where the prompt stood, at 21.0 s with the
    // level running, is silent.
    const float pulse = 0.1f;
    EXPECT_EQ(1u, audiotest::JumpOnsets(span(20.5, 20.9), pulse, 4800).size()) << "the prompt's click";
    EXPECT_EQ(0u, audiotest::JumpOnsets(span(21.0, 21.4), 0.05f, 4800).size()) << "a tap where the prompt stood";
    EXPECT_GE(audiotest::FirstAbove(span(21.5, 21.9), 0.01f), 0) << "the second tick";
    EXPECT_EQ(0u, audiotest::JumpOnsets(span(21.5, 21.9), pulse, 4800).size()) << "the second tick";

    // The drag from 22.0 s moves its preview over the board: the snap's
    // tone, none before.
    double snap = 0, before = 0;
    for (double t = 22.0; t < 22.4; t += 0.02)
        snap = std::max(snap, audiotest::ToneLevel(span(t, t + 0.04), 1320, wav.rate));
    for (double t = 21.0; t < 21.9; t += 0.02)
        before = std::max(before, audiotest::ToneLevel(span(t, t + 0.04), 1320, wav.rate));
    EXPECT_GT(snap, 0.02);
    EXPECT_LT(before, 0.005);

    // The countdown's first tick (the prompt's tap at 20.5 s) dies away: its
    // last 5 ms are far quieter than its start.
    const std::vector<float> tickSpan = span(20.5, 20.8);
    const long tick = audiotest::FirstAbove(tickSpan, 0.01f);
    ASSERT_GE(tick, 0);
    const auto tickPart = [&](double from, double to) {
        return std::vector<float>(tickSpan.begin() + tick + long(from * wav.rate), tickSpan.begin() + tick + long(to * wav.rate));
    };
    EXPECT_LT(audiotest::Rms(tickPart(0.074, 0.079)), 0.2 * audiotest::Rms(tickPart(0.005, 0.025)));

    // The goal alarm's two tones from the first escape: sounding for two
    // seconds, then stopped by the level, a second before its clip ends.
    const auto alarm = [&](double t) {
        const std::vector<float> part = span(t, t + 0.1);
        return audiotest::ToneLevel(part, 520, wav.rate) + audiotest::ToneLevel(part, 660, wav.rate);
    };
    double onset = -1;
    for (double t = 30.0; t < 70.0 && onset < 0; t += 0.02)
        if (alarm(t) > 0.05)
            onset = t;
    ASSERT_GT(onset, 0) << "no alarm";
    for (double t = onset + 0.1; t < onset + 1.8; t += 0.25)
        EXPECT_GT(alarm(t), 0.05) << "the alarm at " << t - onset << " s";
    for (double t = onset + 2.15; t < onset + 2.9; t += 0.1)
        EXPECT_LT(alarm(t), 0.01) << "the alarm still at " << t - onset << " s";
}
} // namespace

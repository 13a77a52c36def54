// The results scene in the player program (Tests/Fixtures/Game/
// ResultsScene.bundle.txt with the won or the lost setup): in the PNG frames
// the three lines' captions and numbers appear in turn at the frames the
// tally's passes give, the earned medals fly along their lines one after
// another and rest at their end points, the unearned ones never leave their
// places, and the new-best badge shows last; the store file holds the
// level's best and medals, and a second won run on the same home adds its
// medals; the tally's loop, the medals' sounds and the new-best sound are in
// the --audio-out WAV at the frames the timeline gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/AudioAnalysis.h"
#include "Tests/managed/Game/FramePixels.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const int kFrames = 250;
const int kRate = 48000;
// The player runs 30 script frames a second.
const long kFrameSamples = kRate / 30;


const FramePixel kMedalColours[3] = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } };
const FramePixel kWhite = { 255, 255, 255 };

// The orthographic camera of size 5 at (5.1, 0.5): 48 pixels a unit.
void Project(float x, float y, int& px, int& py)
{
    px = (int)std::lround(160 + 48.0 * (x - 5.1));
    py = (int)std::lround(240 - 48.0 * (y - 0.5));
}

struct ResultsRun
{
    PlayerRun run;
    std::map<int, PNGTestImage> images;
    std::vector<std::string> log;
    std::map<std::string, StoredValue> store;
    std::string wav;
};



std::string BoxBytes(const PNGTestImage& image, int cx, int cy)
{
    std::string bytes;
    for (int y = cy - 10; y <= cy + 10; ++y)
        for (int x = cx - 40; x <= cx + 40; ++x)
            bytes.push_back((char)PixelOf(image, x, y).r);
    return bytes;
}

PlayerTestFolder& Folder()
{
    static PlayerTestFolder folder;
    return folder;
}

ResultsRun RunResults(const char* bundle, const std::string& home, const std::string& name)
{
    ResultsRun result;
    const std::string frames = Folder().Sub(name + "Frames");
    result.wav = Folder().Sub(name + ".wav");
    result.run = RunPlayer({ "--bundle", GameFixtureBundle(bundle), "--home", home, "--frames", std::to_string(kFrames), "--frames-out",
                             frames, "--audio-out", result.wav });
    EXPECT_TRUE(result.run.exited && result.run.exitCode == 0) << result.run.Describe();
    EXPECT_EQ(std::string::npos, result.run.out.find("Exception")) << result.run.Describe();
    result.log = LoggedAfterPrefix(result.run, "Results: ");
    result.images = ReadFrames(frames, kFrames);
    std::string error;
    EXPECT_TRUE(ReadStoreFile(home + "/Library/Preferences/com.zorva.game.prefs", result.store, error)) << error;
    return result;
}

// Both won runs on one home, the lost one on another.
const ResultsRun& Won(int index)
{
    static std::map<int, ResultsRun> runs;
    if (!runs.count(0))
    {
        runs[0] = RunResults("ResultsWon", Folder().Sub("WonHome"), "Won1");
        runs[1] = RunResults("ResultsWon", Folder().Sub("WonHome"), "Won2");
    }
    return runs.at(index);
}

const ResultsRun& Lost()
{
    static ResultsRun run = RunResults("ResultsLost", Folder().Sub("LostHome"), "Lost");
    return run;
}

// The tally as its passes run, pass p in frame p + 1: a line's first pass
// computes its target and shows nothing new, a target above 100 then counts
// up by target / 50 until reaching it, and the last pass shows the target
// and is also the next line's first.
struct Timeline
{
    int captionFrame[3];
    int firstNumberFrame[3];
    int totalEndFrame;
    int flightStart[3];
    int landing[3];
};

Timeline TallyTimeline(const int targets[3], int medals)
{
    Timeline t = {};
    int pass = 1;
    for (int i = 0; i < 3; ++i)
    {
        t.captionFrame[i] = pass + 1;
        t.firstNumberFrame[i] = pass + 2;
        int counts = 0;
        if (targets[i] > 100)
            for (int v = 0; v < targets[i]; v += targets[i] / 50)
                ++counts;
        pass += counts + 1;
    }
    t.totalEndFrame = pass + 1;
    // The end's pass sets the first medal moving; it moves from the next
    // frame on, lands in its 19th frame of flight, and the pass of that
    // frame sets the next one moving.
    int start = t.totalEndFrame + 1;
    for (int m = 0; m < 3; ++m)
    {
        t.flightStart[m] = m < medals ? start : -1;
        t.landing[m] = m < medals ? start + 18 : -1;
        if (m < medals)
            start = t.landing[m] + 1;
    }
    return t;
}

// Score 2100: 105; 13 lives left of 15: 13 x 10 = 130; total 235; three medals.
const int kWonTargets[3] = { 105, 130, 235 };

const int kCaptionX = 96, kValueX = 224;
const int kRowY[3] = { 58, 82, 106 };

TEST(ResultsPlayerTest, TheLinesCountInTurnAtTheFramesOfTheTallysPasses)
{
    const ResultsRun& run = Won(0);
    ASSERT_EQ((size_t)kFrames, run.images.size()) << run.run.Describe();
    const Timeline t = TallyTimeline(kWonTargets, 3);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(testing::Message() << "line " << i);
        EXPECT_EQ(0, TextPixels(run.images.at(t.captionFrame[i] - 1), kCaptionX, kRowY[i])) << "no caption before its line runs";
        EXPECT_GT(TextPixels(run.images.at(t.captionFrame[i]), kCaptionX, kRowY[i]), 10) << "the caption when its line starts";
        EXPECT_EQ(0, TextPixels(run.images.at(t.firstNumberFrame[i] - 1), kValueX, kRowY[i])) << "no number at its first pass";
        EXPECT_GT(TextPixels(run.images.at(t.firstNumberFrame[i]), kValueX, kRowY[i]), 5) << "its first number";
        // Counting: the number changes from frame to frame.
        EXPECT_NE(BoxBytes(run.images.at(t.firstNumberFrame[i]), kValueX, kRowY[i]),
                  BoxBytes(run.images.at(t.firstNumberFrame[i] + 1), kValueX, kRowY[i]));
    }
    // After the total's last pass nothing changes in the lines.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(BoxBytes(run.images.at(t.totalEndFrame), kValueX, kRowY[i]), BoxBytes(run.images.at(kFrames), kValueX, kRowY[i]));
    EXPECT_NE(BoxBytes(run.images.at(t.totalEndFrame - 1), kValueX, kRowY[2]), BoxBytes(run.images.at(t.totalEndFrame), kValueX, kRowY[2]))
        << "236 then 235";
    EXPECT_GT(TextPixels(run.images.at(1), 160, 24), 10) << "the title from the first frame";
    // The probe's log agrees with the frames.
    char line[160];
    std::snprintf(line, sizeof line, "frame %d values 105 130 235 captions on on on", t.totalEndFrame);
    bool found = false;
    for (const std::string& logged : run.log)
        found = found || logged.rfind(line, 0) == 0;
    EXPECT_TRUE(found) << line;
}

float Lerp(float a, float b, float t)
{
    return (float)(a + ((double)b - a) * t);
}

TEST(ResultsPlayerTest, EachEarnedMedalFliesAfterThePreviousLandedRestsAtItsEndAndTheBadgeShowsLast)
{
    const ResultsRun& run = Won(0);
    ASSERT_EQ((size_t)kFrames, run.images.size()) << run.run.Describe();
    const Timeline t = TallyTimeline(kWonTargets, 3);
    const float startX[3] = { 3.009133f, 5.16048f, 7.201495f };
    const float startY = 1.740775f, endY = -0.7349941f;
    for (int m = 0; m < 3; ++m)
    {
        SCOPED_TRACE(testing::Message() << "medal " << m + 1);
        int ex, ey, sx, sy;
        Project(startX[m], endY, ex, ey);
        Project(startX[m], -4, sx, sy);
        for (int frame = 1; frame < t.flightStart[m]; ++frame)
        {
            EXPECT_TRUE(NearColour(kMedalColours[m], PixelOf(run.images.at(frame), sx, sy))) << "in its place before its flight, frame " << frame;
            EXPECT_FALSE(NearColour(kMedalColours[m], PixelOf(run.images.at(frame), ex, ey))) << "not at its end yet, frame " << frame;
        }
        float progress = 0.01f, step = 0.1f;
        for (int frame = t.flightStart[m]; frame < t.landing[m]; ++frame)
        {
            int px, py;
            Project(startX[m], Lerp(startY, endY, progress), px, py);
            EXPECT_TRUE(NearColour(kMedalColours[m], PixelOf(run.images.at(frame), px, py))) << "at " << progress << " of the way, frame " << frame;
            progress += step;
            if (progress > 0.9f)
                step = 0.01f;
        }
        // The 19th frame draws once more and lands.
        EXPECT_LE(progress, 1.0f);
        EXPECT_GT(progress + step, 1.0f);
        for (int frame = t.landing[m]; frame <= kFrames; ++frame)
            EXPECT_TRUE(NearColour(kMedalColours[m], PixelOf(run.images.at(frame), ex, ey))) << "at its end, frame " << frame;
        if (m > 0)
        {
            EXPECT_EQ(t.landing[m - 1] + 1, t.flightStart[m]);
        }
    }
    int bx, by;
    Project(5.1f, -2.5f, bx, by);
    for (int frame = 1; frame <= kFrames; ++frame)
        EXPECT_EQ(frame >= t.landing[2], NearColour(kWhite, PixelOf(run.images.at(frame), bx, by))) << "the badge in frame " << frame;
}

TEST(ResultsPlayerTest, ALostLevelMovesNoMedal)
{
    const ResultsRun& run = Lost();
    ASSERT_EQ((size_t)kFrames, run.images.size()) << run.run.Describe();
    const float endX[3] = { 3.009133f, 5.16048f, 7.201495f };
    for (int m = 0; m < 3; ++m)
    {
        int ex, ey, sx, sy;
        Project(endX[m], -0.7349941f, ex, ey);
        Project(endX[m], -4, sx, sy);
        for (int frame = 1; frame <= kFrames; ++frame)
        {
            EXPECT_TRUE(NearColour(kMedalColours[m], PixelOf(run.images.at(frame), sx, sy))) << "medal " << m + 1 << " stays, frame " << frame;
            EXPECT_FALSE(NearColour(kMedalColours[m], PixelOf(run.images.at(frame), ex, ey))) << "medal " << m + 1 << " frame " << frame;
        }
    }
    // Score bonus 105 counted, lives bonus and total shown at once.
    const int targets[3] = { 105, 0, 105 };
    const Timeline t = TallyTimeline(targets, 0);
    EXPECT_GT(TextPixels(run.images.at(t.totalEndFrame), kValueX, kRowY[2]), 5);
    EXPECT_EQ(105, run.store.count("progress.record3") ? run.store.at("progress.record3").integer : -1);
    EXPECT_EQ(0, run.store.count("progress.medals3") ? run.store.at("progress.medals3").integer : -1);
}

TEST(ResultsPlayerTest, TheStoreHoldsTheBestAndTheMedalsAndASecondWinAddsItsMedals)
{
    const ResultsRun& first = Won(0);
    ASSERT_FALSE(first.store.empty()) << first.run.Describe();
    EXPECT_EQ(235, first.store.at("progress.record3").integer);
    EXPECT_EQ(3, first.store.at("progress.medals3").integer);
    const ResultsRun& second = Won(1);
    ASSERT_FALSE(second.store.empty()) << second.run.Describe();
    EXPECT_EQ(235, second.store.at("progress.record3").integer) << "the same total is no new best";
    EXPECT_EQ(6, second.store.at("progress.medals3").integer) << "the second win's medals added";
    int bx, by;
    Project(5.1f, -2.5f, bx, by);
    ASSERT_EQ((size_t)kFrames, second.images.size());
    EXPECT_FALSE(NearColour(kWhite, PixelOf(second.images.at(kFrames), bx, by))) << "no badge without a new best";
}

// Where frame 2's sound begins: the tally's start, the first sound of the
// run (a sine's first sample is 0).
long gFrame2Sample = 0;

// The strength of a tone over one frame's samples from frame `frame` on.
double ToneAt(const std::vector<float>& left, int frame, double frequency)
{
    const size_t from = (size_t)(gFrame2Sample + (long)(frame - 2) * kFrameSamples);
    if (from + kFrameSamples > left.size())
        return -1;
    return audiotest::ToneLevel(std::vector<float>(left.begin() + from, left.begin() + from + kFrameSamples), frequency, kRate);
}

TEST(ResultsPlayerTest, TheTallyLoopsUntilTheTotalAndTheMedalsAndTheBadgeSoundAtTheirFrames)
{
    const ResultsRun& run = Won(0);
    audiotest::Wav wav;
    std::string error;
    ASSERT_TRUE(audiotest::ReadWav(run.wav, &wav, &error)) << error;
    ASSERT_EQ(kRate, wav.rate);
    const std::vector<float> left = audiotest::Channel(wav.samples, wav.channels, 0);
    ASSERT_GE(left.size(), (size_t)(kFrames - 1) * kFrameSamples);
    const Timeline t = TallyTimeline(kWonTargets, 3);
    gFrame2Sample = audiotest::FirstAbove(left, 0.0f) - 1;
    // Each frame is one frame's samples on: the sound of frame 1 is silence.
    EXPECT_EQ(0, gFrame2Sample % kFrameSamples) << gFrame2Sample;
    EXPECT_LE(gFrame2Sample, 2 * kFrameSamples) << gFrame2Sample;
    // The loop plays from the first pass (frame 2) through the total's end;
    // switched off then, its quarter-second clip ends within 8 frames.
    for (int frame = 3; frame < t.totalEndFrame; ++frame)
        EXPECT_GT(ToneAt(left, frame, 440), 0.1) << "the tally in frame " << frame;
    // Started once: the sine runs on across the frames (440 Hz advances a
    // third of a cycle a frame, so every third frame begins at its zero); a
    // start at every pass would begin every frame's sound there.
    int nearZero = 0;
    for (int frame = 3; frame < t.totalEndFrame; ++frame)
        nearZero += std::fabs(left[(size_t)(gFrame2Sample + (long)(frame - 2) * kFrameSamples)]) < 0.02f ? 1 : 0;
    EXPECT_LT(nearZero, (t.totalEndFrame - 3) / 2) << "frames whose sound begins at the sine's zero";
    for (int frame = t.totalEndFrame + 9; frame <= kFrames - 1; ++frame)
        EXPECT_LT(ToneAt(left, frame, 440), 0.02) << "no tally after its loop ended, frame " << frame;
    // Each medal sounds in its 9th frame of flight, a tenth of a second.
    const double tones[3] = { 880, 1100, 1320 };
    for (int m = 0; m < 3; ++m)
    {
        const int sound = t.flightStart[m] + 8;
        SCOPED_TRACE(testing::Message() << "medal " << m + 1 << " at frame " << sound);
        for (int frame = 2; frame < sound; ++frame)
            EXPECT_LT(ToneAt(left, frame, tones[m]), 0.02) << "silent before, frame " << frame;
        EXPECT_GT(ToneAt(left, sound, tones[m]), 0.1);
        for (int frame = sound + 5; frame <= kFrames - 1; ++frame)
            EXPECT_LT(ToneAt(left, frame, tones[m]), 0.02) << "once only, frame " << frame;
    }
    for (int frame = 2; frame < t.landing[2]; ++frame)
        EXPECT_LT(ToneAt(left, frame, 1760), 0.02) << "no new-best sound before the badge, frame " << frame;
    EXPECT_GT(ToneAt(left, t.landing[2], 1760), 0.1) << "the new-best sound with the badge";
}
}

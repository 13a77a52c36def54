// Sounds the builder generates for described audio clips: a sine that
// sweeps from its frequency to its end frequency, a tone that fades out over
// its last seconds instead of stopping mid-wave, and a tune of notes that
// each die away; the forms it refuses. Read back as the WAV bytes the clip
// stores.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Tools/DataBuilder/AudioClipSources.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"

namespace
{
const int kRate = 48000;

// The clip's mono 16-bit samples, or why there are none.
struct Generated
{
    std::string error;
    std::vector<float> samples;

    double Seconds() const { return double(samples.size()) / kRate; }

    // Samples of [from, to) seconds.
    std::vector<float> Span(double from, double to) const
    {
        const size_t a = size_t(from * kRate), b = std::min(samples.size(), size_t(to * kRate));
        return std::vector<float>(samples.begin() + long(a), samples.begin() + long(std::max(a, b)));
    }
};

Generated Generate(const std::string& source)
{
    Generated out;
    BundleDescription bundle;
    if (!ParseBundleDescription("file \"sharedassets0.assets\"\nobject AudioClip name=C\n  source = " + source + "\n",
                                "test.txt", bundle, &out.error))
        return out;
    std::unique_ptr<AudioClip, void (*)(Object*)> clip(Object::Produce<AudioClip>(), &DestroySingleObject);
    int line = 0;
    if (!FillAudioClipFromSource(*clip, bundle.files[0].objects[0], out.error, line))
        return out;
    const TypelessData& data = clip->GetAudioData();
    // A canonical 44-byte header before the 16-bit PCM samples.
    if (data.size() < 44 || std::memcmp(data.data(), "RIFF", 4) != 0)
    {
        out.error = "not a WAV";
        return out;
    }
    for (size_t i = 44; i + 1 < data.size(); i += 2)
    {
        int16_t value;
        std::memcpy(&value, data.data() + i, 2);
        out.samples.push_back(float(value) / 32768.0f);
    }
    return out;
}

// The frequency of a tone by its rising zero crossings: whole periods
// between the first and the last, timed where the wave crosses.
double CrossingFrequency(const std::vector<float>& samples)
{
    double first = -1.0, last = -1.0;
    int periods = -1;
    for (size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            last = double(i - 1) + samples[i - 1] / double(samples[i - 1] - samples[i]);
            if (first < 0.0)
                first = last;
            ++periods;
        }
    return periods > 0 ? periods * kRate / (last - first) : 0.0;
}

float Peak(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    return peak;
}

TEST(AudioClipSources, ASineSweepsFromItsFrequencyToItsEndFrequency)
{
    const Generated sweep = Generate("(\"sine\", 300, 2, 48000, 1, 0.5, \"wav\", 600)");
    ASSERT_EQ("", sweep.error);
    EXPECT_NEAR(2.0, sweep.Seconds(), 1e-3);
    EXPECT_NEAR(307.5, CrossingFrequency(sweep.Span(0.0, 0.1)), 2.0);
    EXPECT_NEAR(450.0, CrossingFrequency(sweep.Span(0.95, 1.05)), 2.0);
    EXPECT_NEAR(592.5, CrossingFrequency(sweep.Span(1.9, 2.0)), 2.0);
    // Without an end frequency it keeps its one tone.
    const Generated steady = Generate("(\"sine\", 300, 2, 48000, 1, 0.5, \"wav\")");
    ASSERT_EQ("", steady.error);
    EXPECT_NEAR(300.0, CrossingFrequency(steady.Span(1.9, 2.0)), 0.5);
}

// A tick that stops mid-wave clicks; with a fade its level goes down to
// nothing over the last seconds, and is whole before them.
TEST(AudioClipSources, AFadeTakesTheToneDownToNothingOverItsLastSeconds)
{
    const Generated tick = Generate("(\"sine\", 880, 0.08, 48000, 1, 0.5, \"wav\", 880, 0.03)");
    ASSERT_EQ("", tick.error);
    EXPECT_NEAR(0.08, tick.Seconds(), 1e-3);
    EXPECT_NEAR(0.5f, Peak(tick.Span(0.0, 0.05)), 0.01f);
    EXPECT_NEAR(0.25f, Peak(tick.Span(0.064, 0.066)), 0.03f);
    EXPECT_LT(Peak(tick.Span(0.0795, 0.08)), 0.01f);
    const Generated abrupt = Generate("(\"sine\", 880, 0.08, 48000, 1, 0.5, \"wav\")");
    ASSERT_EQ("", abrupt.error);
    EXPECT_GT(Peak(abrupt.Span(0.0795, 0.08)), 0.1f) << "the plain tone stops mid-wave";
}

// Each note at its frequency, a rest silent, and every note quiet at its
// start and its end, so that notes do not click into one another.
TEST(AudioClipSources, ATunePlaysItsNotesInTurnEachDyingAway)
{
    const Generated tune = Generate("(\"tune\", (440, 0, 660), 0.2, 48000, 1, 0.6, \"wav\")");
    ASSERT_EQ("", tune.error);
    EXPECT_NEAR(0.6, tune.Seconds(), 1e-3);
    EXPECT_NEAR(440.0, CrossingFrequency(tune.Span(0.01, 0.1)), 1.0);
    EXPECT_EQ(0.0f, Peak(tune.Span(0.2, 0.4)));
    EXPECT_NEAR(660.0, CrossingFrequency(tune.Span(0.41, 0.5)), 1.0);
    EXPECT_NEAR(0.6f, Peak(tune.Span(0.0, 0.1)), 0.02f);
    for (double noteEnd : { 0.2, 0.6 })
        EXPECT_LT(Peak(tune.Span(noteEnd - 0.001, noteEnd)), 0.02f) << noteEnd;
    EXPECT_LT(Peak(tune.Span(0.4, 0.4005)), 0.1f) << "the note after the rest starts abruptly";
}

TEST(AudioClipSources, RefusesFadesLongerThanTheClipAndMisshapenTunes)
{
    const char* const refused[] = {
        "(\"sine\", 880, 0.08, 48000, 1, 0.5, \"wav\", 880, 0.09)",
        "(\"sine\", 880, 0.08, 48000, 1, 0.5, \"wav\", 880, 0.02, 1)",
        "(\"tune\", (), 0.2, 48000, 1, 0.5, \"wav\")",
        "(\"tune\", 440, 0.2, 48000, 1, 0.5, \"wav\")",
        "(\"tune\", (440, \"la\"), 0.2, 48000, 1, 0.5, \"wav\")",
        "(\"tune\", (440), 0.2, 48000, 1, 0.5, \"wav\", 880)",
        "(\"tune\", (440, 550), 400, 48000, 1, 0.5, \"wav\")",
    };
    for (const char* source : refused)
        EXPECT_NE(std::string::npos, Generate(source).error.find("an audio clip source is")) << source;
}
} // namespace

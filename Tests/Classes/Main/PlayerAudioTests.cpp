// What the player plays, heard in the WAV file the device writes with
// --audio-out: bundles of a few audio objects, built for each case, and the
// levels, timing and panning computed here from the written samples.
#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace audiotest;

namespace
{
const int kRate = 48000;
// The device refreshes 60 times a second: 800 samples a refresh.
const int kRefreshSamples = 800;

// One game object of the scene, as description lines.
struct SceneObject
{
    std::string name;
    std::string position = "(0, 0, 0)";
    // Component lines: (class ID, description text of the object without
    // its m_GameObject line), in component order.
    std::vector<std::pair<int, std::string>> components = {};
};

std::string Describe(const std::vector<SceneObject>& objects, const std::string& assets)
{
    std::string text = "file \"mainData\"\n\n";
    for (const SceneObject& object : objects)
    {
        text += "object GameObject name=" + object.name + "\n  m_Name = \"" + object.name + "\"\n  m_Component = [(4, @" +
                object.name + ".Transform)";
        for (size_t i = 0; i < object.components.size(); ++i)
            text += ", (" + std::to_string(object.components[i].first) + ", @" + object.name + ".C" + std::to_string(i) + ")";
        text += "]\n  m_IsActive = true\n\n";
        text += "object Transform name=" + object.name + ".Transform\n  m_GameObject = @" + object.name +
                "\n  m_LocalPosition = " + object.position + "\n\n";
        for (size_t i = 0; i < object.components.size(); ++i)
        {
            const std::string& body = object.components[i].second;
            const std::string className = body.substr(0, body.find('\n'));
            const bool enabledGiven = body.find("  m_Enabled =") != std::string::npos;
            text += "object " + className + " name=" + object.name + ".C" + std::to_string(i) + "\n  m_GameObject = @" +
                    object.name + "\n" + (enabledGiven ? "" : "  m_Enabled = true\n") + body.substr(body.find('\n') + 1) +
                    "\n";
        }
    }
    text += "file \"sharedassets0.assets\"\n\n" + assets;
    return text;
}

std::string ToneClip(const std::string& name, const std::string& source, bool is3D)
{
    return "object AudioClip name=" + name + "\n  m_Name = \"" + name + "\"\n  m_3D = " + (is3D ? "true" : "false") +
           "\n  source = " + source + "\n\n";
}

std::string Source(const std::string& clip, const std::string& extra = "")
{
    return "AudioSource\n  m_audioClip = @" + clip + "\n" + extra;
}

class PlayerAudioTest : public ::testing::Test
{
protected:
    // Builds the bundle of the scene and runs it for `frames` frames; the
    // written WAV is read into `wav`.
    void Play(const std::string& scene, Wav* wav, long frames = 40, const std::string& events = "",
              const std::string& bundleName = "Bundle", const std::vector<std::string>& extra = {})
    {
        const std::string description = m_Folder.Sub(bundleName + ".bundle.txt");
        {
            std::ofstream file(description);
            file << scene;
        }
        const std::string bundle = m_Folder.Sub(bundleName);
        ASSERT_EQ("", BuildPlayerBundle(StartingBundle(description), bundle));
        const std::string out = m_Folder.Sub(bundleName + ".wav");
        std::vector<std::string> arguments = {"--bundle", bundle, "--home", m_Folder.Sub(bundleName + "-home"),
                                              "--audio-out", out};
        if (extra.empty())
        {
            arguments.push_back("--frames");
            arguments.push_back(std::to_string(frames));
        }
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        if (!events.empty())
        {
            const std::string script = m_Folder.Sub(bundleName + "-events.txt");
            std::ofstream file(script);
            file << events;
            arguments.push_back("--events");
            arguments.push_back(script);
        }
        last = RunPlayer(arguments, environment);
        ASSERT_TRUE(last.exited) << last.Describe();
        ASSERT_EQ(0, last.exitCode) << last.Describe();
        std::string error;
        ASSERT_TRUE(ReadWav(out, wav, &error)) << error << "\n" << last.Describe();
        ASSERT_EQ(kRate, wav->rate);
        ASSERT_EQ(2, wav->channels);
    }

    std::string WavBytes(const std::string& bundleName)
    {
        std::string bytes;
        ReadWholeFile(m_Folder.Sub(bundleName + ".wav"), bytes);
        return bytes;
    }

    PlayerTestFolder m_Folder;
    PlayerRun last;
    // Set for the player alone.
    std::map<std::string, std::string> environment;
};

TEST_F(PlayerAudioTest, TwoDimensionalToneOnAwakeFrequencyStartLevelAndRepeatability)
{
    const std::string clip = ToneClip("Clip.Tone", "(\"sine\", 440, 3, 48000, 1, 0.5, \"wav\")", false);
    const struct
    {
        const char* volume;
        const char* bundle;
    } runs[] = { { "1", "Full" }, { "0.5", "Half" }, { "1", "FullAgain" } };
    std::vector<Wav> heard(3);
    for (int i = 0; i < 3; ++i)
    {
        SceneObject tone{ "Tone" };
        tone.components.push_back({ 82, Source("Clip.Tone", std::string("  m_Volume = ") + runs[i].volume + "\n") });
        Play(Describe({ tone }, clip), &heard[i], 40, "", runs[i].bundle);
    }
    const Wav& full = heard[0];
    const std::vector<float> left = Channel(full.samples, 2, 0);
    // Silence until the tick after the frame that played it, then the tone
    // from its first sample (a sine starts at 0: its second sample is the
    // first that is not).
    const long firstNonZero = FirstAbove(left, 0.0f);
    ASSERT_GT(firstNonZero, 0) << last.Describe();
    const long start = firstNonZero - 1;
    EXPECT_EQ(0, start % kRefreshSamples) << start;
    EXPECT_LT(start, kRate);
    const std::vector<float> tone = Channel(full.samples, 2, 0, static_cast<size_t>(start) + 1000,
                                            static_cast<size_t>(start) + 1000 + kRate / 2);
    EXPECT_NEAR(DominantFrequency(tone, kRate, 300, 600), 440.0, 0.5);
    // A centred 2D source: both sides alike.
    EXPECT_NEAR(Decibels(Rms(tone) / Rms(Channel(full.samples, 2, 1, static_cast<size_t>(start) + 1000,
                                                 static_cast<size_t>(start) + 1000 + kRate / 2))),
                0.0, 0.05);

    const Wav& half = heard[1];
    const long halfStart = FirstAbove(Channel(half.samples, 2, 0), 0.0f) - 1;
    EXPECT_EQ(start, halfStart);
    const std::vector<float> halfTone = Channel(half.samples, 2, 0, static_cast<size_t>(halfStart) + 1000,
                                                static_cast<size_t>(halfStart) + 1000 + kRate / 2);
    EXPECT_NEAR(Decibels(Rms(tone) / Rms(halfTone)), 6.02, 0.05);
    // The same bundle twice: the same bytes.
    EXPECT_EQ(WavBytes("Full"), WavBytes("FullAgain"));
}

// The level of the tone on one side, from a quarter second after its start.
double SideLevel(const Wav& wav, int side)
{
    const long first = FirstAbove(Channel(wav.samples, 2, 0), 0.0f) >= 0 ? FirstAbove(Channel(wav.samples, 2, 0), 0.0f)
                                                                       : FirstAbove(Channel(wav.samples, 2, 1), 0.0f);
    if (first < 0)
        return 0.0;
    const size_t from = static_cast<size_t>(first) + kRate / 4;
    return Rms(Channel(wav.samples, 2, side, from, from + kRate / 4));
}

SceneObject Listener(const std::string& extraComponents = "")
{
    SceneObject listener{ "Ear" };
    listener.components.push_back({ 81, "AudioListener\n" });
    (void)extraComponents;
    return listener;
}

const char kTone3D[] = "(\"sine\", 440, 2, 48000, 1, 0.5, \"wav\")";

TEST_F(PlayerAudioTest, ThreeDimensionalRolloffModesByDistance)
{
    const std::string clip = ToneClip("Clip.Tone", kTone3D, true);
    const std::string customCurve =
        "  rolloffCustomCurve.m_Curve = [(0, 1, -0.1, -0.1), (10, 0, -0.1, -0.1)]\n";
    const struct
    {
        const char* what;
        int mode;
        float distance;
        double factor;
    } cases[] = {
        { "logarithmic at the minimum distance", 0, 1.0f, 1.0 },
        { "logarithmic at twice", 0, 2.0f, 0.5 },
        { "logarithmic at four times", 0, 4.0f, 0.25 },
        { "linear at 2.5 of 1 to 10", 1, 2.5f, 7.5 / 9.0 },
        { "linear at 5", 1, 5.0f, 5.0 / 9.0 },
        { "linear at 7.5", 1, 7.5f, 2.5 / 9.0 },
        { "custom at 2", 2, 2.0f, 0.8 },
        { "custom at 5", 2, 5.0f, 0.5 },
        { "custom at 8", 2, 8.0f, 0.2 },
    };
    double reference = 0.0;
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SceneObject tone{ "Tone" };
        tone.position = "(0, 0, " + std::to_string(c.distance) + ")";
        tone.components.push_back({ 82, Source("Clip.Tone", "  rolloffMode = " + std::to_string(c.mode) +
                                                                  "\n  MinDistance = 1\n  MaxDistance = 10\n" +
                                                                  (c.mode == 2 ? customCurve : "")) });
        Wav wav;
        Play(Describe({ Listener(), tone }, clip), &wav, 30, "", "Rolloff" + std::to_string(index++));
        // Straight ahead: both sides alike.
        EXPECT_NEAR(Decibels(SideLevel(wav, 0) / SideLevel(wav, 1)), 0.0, 0.05);
        if (reference == 0.0)
            reference = SideLevel(wav, 0);
        else
            EXPECT_NEAR(Decibels(SideLevel(wav, 0) / reference), Decibels(c.factor), 0.1);
    }
}

TEST_F(PlayerAudioTest, ASourceAtTheRightIsLouderThereItsMirrorMirrorsAndPanLevelZeroIsEven)
{
    const std::string clip = ToneClip("Clip.Tone", kTone3D, true);
    const struct
    {
        const char* position;
        const char* extra;
    } runs[] = { { "(3, 0, 0)", "" }, { "(-3, 0, 0)", "" },
                 { "(3, 0, 0)", "  panLevelCustomCurve.m_Curve = [(0, 0, 0, 0)]\n" } };
    std::vector<Wav> heard(3);
    for (int i = 0; i < 3; ++i)
    {
        SceneObject tone{ "Tone" };
        tone.position = runs[i].position;
        tone.components.push_back({ 82, Source("Clip.Tone", std::string("  MinDistance = 3\n") + runs[i].extra) });
        Play(Describe({ Listener(), tone }, clip), &heard[i], 30, "", "Side" + std::to_string(i));
    }
    EXPECT_GT(SideLevel(heard[0], 1), 2.0 * SideLevel(heard[0], 0));
    EXPECT_NEAR(SideLevel(heard[0], 1), SideLevel(heard[1], 0), 1e-3);
    EXPECT_NEAR(SideLevel(heard[0], 0), SideLevel(heard[1], 1), 1e-3);
    EXPECT_NEAR(Decibels(SideLevel(heard[2], 0) / SideLevel(heard[2], 1)), 0.0, 0.05);
}

TEST_F(PlayerAudioTest, ResignAndBecomePauseTheMixAndTheToneComesBackAtItsPhase)
{
    const std::string clip = ToneClip("Clip.Tone", "(\"sine\", 440, 3, 48000, 1, 0.5, \"wav\")", false);
    SceneObject tone{ "Tone" };
    tone.components.push_back({ 82, Source("Clip.Tone") });
    Wav wav;
    Play(Describe({ tone }, clip), &wav, 60, "0.5 resign\n1.0 become\n", "Pause");
    const std::vector<float> left = Channel(wav.samples, 2, 0);
    const long start = FirstAbove(left, 0.0f) - 1;
    ASSERT_GE(start, 0);
    // The silence while paused: a stretch of zeros from about 0.5 s to about 1 s.
    long silentFrom = -1, silentTo = -1;
    for (size_t i = static_cast<size_t>(start) + 1; i + 1 < left.size(); ++i)
    {
        if (silentFrom < 0 && left[i] == 0.0f && left[i + 1] == 0.0f && left[i + 2] == 0.0f)
            silentFrom = static_cast<long>(i);
        if (silentFrom >= 0 && std::fabs(left[i]) > 0.0f)
        {
            silentTo = static_cast<long>(i);
            break;
        }
    }
    ASSERT_GT(silentFrom, 0);
    ASSERT_GT(silentTo, silentFrom);
    // Both ends lie on refreshes (a sample of the tone may itself be 0).
    silentTo = silentTo / kRefreshSamples * kRefreshSamples;
    EXPECT_EQ(0, silentFrom % kRefreshSamples);
    EXPECT_NEAR(silentFrom / static_cast<double>(kRate), 0.5, 0.1);
    EXPECT_NEAR(silentTo / static_cast<double>(kRate), 1.0, 0.1);
    for (long i = silentFrom; i < silentTo; ++i)
        ASSERT_EQ(0.0f, left[static_cast<size_t>(i)]) << i;
    // Back at its phase: the sound after the pause is the sound before it,
    // continued, as if no time had passed.
    const long played = silentFrom - start;
    const std::vector<float> clipSamples = Sine(440.0, 3.0, 1, kRate, 0.5f);
    const double gain = Rms(std::vector<float>(left.begin() + start, left.begin() + silentFrom)) /
                        Rms(std::vector<float>(clipSamples.begin(), clipSamples.begin() + played));
    for (long i = 0; i < 2000; ++i)
        ASSERT_NEAR(left[static_cast<size_t>(silentTo + i)], gain * clipSamples[static_cast<size_t>(played + i)], 2e-3)
            << i;
}

// The samples of the tone's run from a tenth of a second in, one side.
std::vector<float> Steady(const Wav& wav, int side = 0)
{
    const long first = FirstAbove(Channel(wav.samples, 2, side), 0.0f);
    if (first < 0)
        return std::vector<float>();
    const size_t from = static_cast<size_t>(first) + kRate / 10;
    return Channel(wav.samples, 2, side, from, from + kRate / 2);
}

std::string Tone(double frequency)
{
    return "(\"sine\", " + std::to_string(frequency) + ", 2, 48000, 1, 0.5, \"wav\")";
}

TEST_F(PlayerAudioTest, FiltersOnTheSourceAndOnTheListener)
{
    const std::string lowPass = "AudioLowPassFilter\n  m_CutoffFrequency = 500\n";
    const std::string distortion = "AudioDistortionFilter\n  m_DistortionLevel = 0.8\n";
    struct Run
    {
        const char* name;
        double frequency;
        std::vector<std::pair<int, std::string>> filters;
        std::string sourceExtra;
        bool filterOnListener;
    };
    const std::vector<Run> runs = {
        { "Dry8k", 8000, {}, "", false },
        { "Low8k", 8000, { { 169, lowPass } }, "", false },
        { "Dry200", 200, {}, "", false },
        { "Low200", 200, { { 169, lowPass } }, "", false },
        { "Disabled8k", 8000, { { 169, lowPass + "  m_Enabled = false\n" } }, "", false },
        { "DistortThenLow", 8000, { { 170, distortion }, { 169, lowPass } }, "", false },
        { "LowThenDistort", 8000, { { 169, lowPass }, { 170, distortion } }, "", false },
        { "Bypassed", 8000, { { 170, distortion }, { 169, lowPass } }, "  BypassEffects = true\n", false },
        { "ListenerLow8k", 8000, { { 169, lowPass } }, "", true },
    };
    std::map<std::string, Wav> heard;
    for (const Run& run : runs)
    {
        SCOPED_TRACE(run.name);
        SceneObject tone{ "Tone" };
        tone.components.push_back({ 82, Source("Clip.Tone", run.sourceExtra) });
        SceneObject ear = Listener();
        for (const auto& filter : run.filters)
            (run.filterOnListener ? ear : tone).components.push_back(filter);
        Play(Describe({ ear, tone }, ToneClip("Clip.Tone", Tone(run.frequency), false)), &heard[run.name], 30, "",
             run.name);
    }
    const double dry8k = Rms(Steady(heard["Dry8k"]));
    const double dry200 = Rms(Steady(heard["Dry200"]));
    ASSERT_GT(dry8k, 0.05);
    EXPECT_LE(Decibels(Rms(Steady(heard["Low8k"])) / dry8k), -12.0);
    EXPECT_NEAR(Decibels(Rms(Steady(heard["Low200"])) / dry200), 0.0, 1.0);
    // A disabled filter and bypassed effects leave the dry sound to the bit.
    EXPECT_EQ(heard["Disabled8k"].samples, heard["Dry8k"].samples);
    EXPECT_EQ(heard["Bypassed"].samples, heard["Dry8k"].samples);
    // Distortion before the low-pass is not distortion after it.
    EXPECT_NE(heard["DistortThenLow"].samples, heard["LowThenDistort"].samples);
    EXPECT_GT(Rms(Steady(heard["DistortThenLow"])), 0.0);
    // On the listener's object the filter acts on the whole mix.
    EXPECT_LE(Decibels(Rms(Steady(heard["ListenerLow8k"])) / dry8k), -12.0);
}

// The listener volume scales every source but one that ignores it. A
// script sets the volume and the flag, then plays a low and a high tone
// together; each tone's level is read apart from the other's.
TEST_F(PlayerAudioTest, TheListenerVolumeScalesEverySourceButOneThatIgnoresIt)
{
    const double kLow = 440.0, kHigh = 1000.0;
    const auto clip = [](const std::string& name, double frequency) {
        return ToneClip(name, "(\"sine\", " + std::to_string(frequency) + ", 2, 48000, 1, 0.3, \"wav\")", false);
    };
    const auto scene = [&](const std::string& volume, const std::string& ignoring) {
        SceneObject driver = Listener();
        driver.components.push_back({ 114, "MonoBehaviour\n  m_Script = @ListenerVolumeDriverScript\n"
                                           "  listenerVolume = " + volume + "\n  ignoring = \"" + ignoring + "\"\n" });
        SceneObject low{ "Low" }, high{ "High" };
        low.components.push_back({ 82, Source("Clip.Low", "  m_PlayOnAwake = false\n") });
        high.components.push_back({ 82, Source("Clip.High", "  m_PlayOnAwake = false\n") });
        return Describe({ driver, low, high }, clip("Clip.Low", kLow) + clip("Clip.High", kHigh));
    };
    // Each tone's level from a tenth of a second after the start, in dB
    // against the run at the full listener volume.
    const auto levels = [&](const Wav& wav) {
        const std::vector<float> steady = Steady(wav);
        return std::make_pair(ToneLevel(steady, kLow, kRate), ToneLevel(steady, kHigh, kRate));
    };
    Wav full;
    Play(scene("1", ""), &full, 30, "", "Full");
    const auto reference = levels(full);
    ASSERT_GT(reference.first, 0.05) << last.Describe();
    ASSERT_GT(reference.second, 0.05) << last.Describe();
    const struct
    {
        const char* bundle;
        const char* volume;
        const char* ignoring;
        double lowDecibels, highDecibels;
    } cases[] = {
        { "Quarter", "0.25", "", -12.04, -12.04 },
        { "QuarterHighIgnores", "0.25", "High", -12.04, 0.0 },
        { "QuarterLowIgnores", "0.25", "Low", 0.0, -12.04 },
        { "SilentHighIgnores", "0", "High", -1000.0, 0.0 },
        { "FullHighIgnores", "1", "High", 0.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bundle);
        Wav heard;
        Play(scene(c.volume, c.ignoring), &heard, 30, "", c.bundle);
        const auto level = levels(heard);
        if (c.lowDecibels < -100.0)
            EXPECT_LT(level.first, 1e-4);
        else
            EXPECT_NEAR(c.lowDecibels, Decibels(level.first / reference.first), 0.05);
        EXPECT_NEAR(c.highDecibels, Decibels(level.second / reference.second), 0.05);
    }
}

TEST_F(PlayerAudioTest, AReverbZoneLeavesATailInsideAndNothingBeyondItsMaximumDistance)
{
    const std::string clip = ToneClip("Clip.Short", "(\"sine\", 440, 0.3, 48000, 1, 0.5, \"wav\")", true);
    const struct
    {
        const char* name;
        const char* listenerPosition;
        bool tail;
    } runs[] = { { "Inside", "(0, 0, 0)", true }, { "Beyond", "(0, 0, 40)", false } };
    for (const auto& run : runs)
    {
        SCOPED_TRACE(run.name);
        SceneObject zone{ "Zone" };
        zone.components.push_back({ 167, "AudioReverbZone\n  m_MinDistance = 10\n  m_MaxDistance = 15\n  m_ReverbPreset = 9\n" });
        SceneObject ear = Listener();
        ear.position = run.listenerPosition;
        SceneObject tone{ "Tone" };
        tone.position = "(0, 0, 1)";
        tone.components.push_back({ 82, Source("Clip.Short", "  rolloffMode = 3\n") });
        Wav wav;
        Play(Describe({ zone, ear, tone }, clip), &wav, 40, "", run.name);
        const std::vector<float> left = Channel(wav.samples, 2, 0);
        const long start = FirstAbove(left, 0.0f) - 1;
        ASSERT_GE(start, 0);
        // From 20 ms after the tone's end to half a second after it.
        const size_t after = static_cast<size_t>(start) + static_cast<size_t>(0.32 * kRate);
        const std::vector<float> tail(left.begin() + static_cast<long>(after),
                                      left.begin() + static_cast<long>(after + kRate / 2));
        if (run.tail)
            EXPECT_GT(Rms(tail), 1e-3);
        else
            EXPECT_EQ(Rms(tail), 0.0);
    }
}

TEST_F(PlayerAudioTest, OnTheWallClockAMixerThreadRendersAheadIntoTheFile)
{
    SceneObject tone{ "Tone" };
    tone.components.push_back({ 82, Source("Clip.Tone", "  Loop = true\n") });
    Wav wav;
    Play(Describe({ tone }, ToneClip("Clip.Tone", Tone(440), false)), &wav, 0, "", "Realtime",
         { "--realtime", "--seconds", "2" });
    // Two seconds of the wall clock, and the little the mixer renders
    // ahead; the start-up (slow in a sanitized build) comes out of them, so
    // the tone needs the second one to show its steady part.
    EXPECT_GE(wav.Frames(), static_cast<size_t>(kRate * 1.8));
    EXPECT_LE(wav.Frames(), static_cast<size_t>(kRate * 3));
    EXPECT_NEAR(DominantFrequency(Steady(wav), kRate, 300, 600), 440.0, 0.5);
}

// A machine without a sound device: the audio libraries find none (the
// sound library is held to its ALSA back end, which is given no
// configuration) and each says so in lines of its own.
TEST_F(PlayerAudioTest, WithoutASoundDeviceTheWallClockRunSaysSoInOneLineAndStillWritesTheFile)
{
    environment = { { "ALSOFT_DRIVERS", "alsa" }, { "ALSA_CONFIG_PATH", "/nonexistent" } };
    const std::string soundOff = "Sound is off: no playback device opens";
    SceneObject tone{ "Tone", "(0, 0, 0)", {} };
    tone.components.push_back({ 82, Source("Clip.Tone", "  Loop = true\n") });
    for (const bool verbose : { false, true })
    {
        SCOPED_TRACE(verbose ? "verbose" : "plain");
        Wav wav;
        std::vector<std::string> extra = { "--realtime", "--seconds", "1" };
        if (verbose)
            extra.push_back("--verbose");
        Play(Describe({ tone }, ToneClip("Clip.Tone", Tone(440), false)), &wav, 0, "", verbose ? "Verbose" : "Plain", extra);
        int said = 0;
        for (const std::string& line : last.OutLines())
            said += line.compare(0, soundOff.size(), soundOff) == 0 ? 1 : 0;
        EXPECT_EQ(1, said) << last.Describe();
        // The libraries' own lines only on the verbose console.
        EXPECT_EQ(verbose, last.err.find("ALSA lib") != std::string::npos) << last.Describe();
        EXPECT_EQ(verbose, last.err.find("AL lib") != std::string::npos) << last.Describe();
        EXPECT_NEAR(DominantFrequency(Steady(wav), kRate, 300, 600), 440.0, 0.5);
    }
}

TEST_F(PlayerAudioTest, AClipStreamedFromItsFilesResourceImagePlays)
{
    SceneObject tone{ "Tone" };
    tone.components.push_back({ 82, Source("Clip.Streamed") });
    const std::string clip = "object AudioClip name=Clip.Streamed\n  m_Name = \"Streamed\"\n  m_3D = false\n"
                             "  m_Stream = 2\n  source = " + Tone(440) + "\n\n";
    Wav wav;
    Play(Describe({ tone }, clip), &wav, 30, "", "Streamed");
    // The bytes went into the shared assets' streamed resource image.
    std::string image;
    ASSERT_TRUE(ReadWholeFile(m_Folder.Sub("Streamed/Data/sharedassets0.assets.streamingResourceImage"), image));
    EXPECT_EQ(0u, image.find("RIFF"));
    EXPECT_NEAR(DominantFrequency(Steady(wav), kRate, 300, 600), 440.0, 0.5);
}
} // namespace

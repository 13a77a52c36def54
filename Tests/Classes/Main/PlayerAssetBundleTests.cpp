// Asset bundles in the real player: a script reads two packed bundles
// from Documents, creates them in memory, plays a streamed clip of one
// (heard in the --audio-out WAV) and loads the level the other streams
// (seen in the presented frames, texel for texel against its source
// picture). The host level is Tests/Fixtures/Player/BundleHostScene.bundle.txt.
#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/AudioAnalysis.h"
#include "Tests/Support/PNGTestReader.h"

#include "Tools/DataBuilder/BundleDescription.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace audiotest;

namespace
{
const char kPrefix[] = "PlayerBundle: ";
const int kRate = 48000;
// Half a second of the clip.
const long kToneSamples = 24000;

struct BundleRun
{
    PlayerRun run;
    std::string frames;
    std::string audio;
};

// Packs the description's files into a web stream file.
std::string PackWebBundle(const std::string& description, const std::string& path)
{
    BundleDescription bundle;
    std::string error;
    if (!ParseBundleDescriptionFile(PlayerFixturePath(description), bundle, &error) ||
        !BuildWebBundle(bundle, path, ZorvaWebWriteOptions(), &error))
        return error;
    return std::string();
}

// One run for both tests, until the host script quits (the creations end
// when the loading thread has decoded the bundles, so at no fixed frame),
// every frame presented into Frames, the sound into audio.wav.
const BundleRun& RunOnce()
{
    static PlayerTestFolder folder;
    static BundleRun result;
    static bool ran = false;
    if (ran)
        return result;
    ran = true;
    const std::string bundle = folder.Sub("Bundle");
    const std::string documents = folder.Sub("Home/Documents");
    std::filesystem::create_directories(documents);
    const std::string built =
        BuildPlayerBundle({ "SettingsManagers.bundle.txt", "Managers.bundle.txt", "Scripts.bundle.txt",
                            "BundleHostScene.bundle.txt", "../../../Content/DefaultResources.bundle.txt" },
                          bundle);
    EXPECT_EQ("", built);
    EXPECT_EQ("", PackWebBundle("SoundBundle.bundle.txt", documents + "/sounds.zorvaweb"));
    EXPECT_EQ("", PackWebBundle("GalleryLevel.bundle.txt", documents + "/gallery.zorvaweb"));
    result.frames = folder.Sub("Frames");
    result.audio = folder.Sub("audio.wav");
    result.run = RunPlayer({ "--bundle", bundle, "--home", folder.Sub("Home"), "--screen", "320x480", "--frames", "600",
                             "--frames-out", result.frames, "--audio-out", result.audio });
    return result;
}

TEST(PlayerAssetBundle, AStreamedLevelFromABundleShowsItsPictureTexelForTexel)
{
    const BundleRun& bundle = RunOnce();
    ASSERT_TRUE(bundle.run.exited) << bundle.run.Describe();
    ASSERT_EQ(0, bundle.run.exitCode) << bundle.run.Describe();
    const std::vector<std::string> logged = LoggedAfterPrefix(bundle.run, kPrefix);
    ASSERT_EQ(3u, logged.size()) << bundle.run.Describe();
    EXPECT_EQ("level bundle True before loading Gallery", logged[1]);
    // A level from a bundle has no index in the build settings.
    EXPECT_EQ("level -1 loaded, picture True", logged[2]);

    const std::vector<std::string> frames = ListFiles(bundle.frames);
    ASSERT_FALSE(frames.empty()) << bundle.run.Describe();
    PNGTestImage frame;
    ASSERT_TRUE(ReadPNGForTest(bundle.frames + "/" + frames.back(), frame)) << frames.back();
    PNGTestImage source;
    ASSERT_TRUE(ReadPNGForTest(std::string(ZORVA_FIXTURES_DIR) + "/Textures/pattern-22x13.png", source));
    ASSERT_EQ(22, source.width);
    ASSERT_EQ(13, source.height);
    // Both top row first; the picture's bottom left is at pixel (40, 60)
    // from the bottom left.
    const auto framePixel = [&](int x, int y, int c) {
        return int(frame.pixels[(size_t(frame.height - 1 - y) * frame.width + x) * frame.channels + c]);
    };
    int differing = 0;
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            for (int c = 0; c < 3; ++c)
            {
                const int expected = source.pixels[(size_t(source.height - 1 - y) * source.width + x) * source.channels + c];
                // The GUI texture's doubling of its half colour may round by one step.
                if (std::abs(expected - framePixel(40 + x, 60 + y, c)) > 1)
                    ++differing;
            }
    EXPECT_EQ(0, differing) << frames.back();
    // Around the picture: the level's own camera's clear colour.
    const struct
    {
        int x, y;
    } around[] = { { 39, 60 }, { 62, 72 }, { 40, 59 }, { 61, 73 } };
    for (const auto& at : around)
    {
        SCOPED_TRACE(std::to_string(at.x) + ", " + std::to_string(at.y));
        EXPECT_EQ(51, framePixel(at.x, at.y, 0));
        EXPECT_EQ(102, framePixel(at.x, at.y, 1));
        EXPECT_EQ(153, framePixel(at.x, at.y, 2));
    }
}

TEST(PlayerAssetBundle, AStreamedClipFromABundlePlaysItsWholeLength)
{
    const BundleRun& bundle = RunOnce();
    ASSERT_TRUE(bundle.run.exited) << bundle.run.Describe();
    ASSERT_EQ(0, bundle.run.exitCode) << bundle.run.Describe();
    const std::vector<std::string> logged = LoggedAfterPrefix(bundle.run, kPrefix);
    ASSERT_FALSE(logged.empty()) << bundle.run.Describe();
    EXPECT_EQ(0u, logged[0].find("clip Tone plays from frame ")) << logged[0];

    Wav wav;
    std::string error;
    ASSERT_TRUE(ReadWav(bundle.audio, &wav, &error)) << error;
    ASSERT_EQ(kRate, wav.rate);
    const std::vector<float> left = Channel(wav.samples, wav.channels, 0);
    const long start = FirstAbove(left, 0.01f);
    ASSERT_GT(start, 0) << bundle.run.Describe();
    ASSERT_GT(static_cast<long>(left.size()), start + kToneSamples + kRate / 10);
    const std::vector<float> tone(left.begin() + start + 100, left.begin() + start + kToneSamples - 100);
    EXPECT_NEAR(660.0, DominantFrequency(tone, kRate, 500.0, 800.0), 2.0);
    EXPECT_GT(Rms(tone), 0.1);
    // Silent once the half second is over.
    const std::vector<float> after(left.begin() + start + kToneSamples + 50, left.begin() + start + kToneSamples + kRate / 10);
    EXPECT_EQ(0.0, Rms(after));
}
}

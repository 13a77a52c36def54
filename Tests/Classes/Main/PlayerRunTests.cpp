#include <gtest/gtest.h>

#include "Platform/Shell/DeviceScript.h"
#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Runtime/Image/PNGTestReader.h"

#include <string>
#include <vector>

namespace
{
// One bundle with the scene of a test script, a device home and a frames
// folder, in a fresh folder.
class PlayerRunTest : public ::testing::Test
{
protected:
    void BuildBundle(const std::string& scene)
    {
        ASSERT_EQ("", BuildPlayerBundle(StartingBundle(scene), Bundle()));
    }
    std::string Bundle() const { return m_Folder.Sub("Bundle"); }
    std::string Home() const { return m_Folder.Sub("Home"); }
    std::string Frames(const std::string& name = "Frames") const { return m_Folder.Sub(name); }

    PlayerRun Run(std::vector<std::string> arguments) const
    {
        std::vector<std::string> all = {"--bundle", Bundle(), "--home", Home()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return RunPlayer(all);
    }

private:
    PlayerTestFolder m_Folder;
};

// The text a script logged: the console line starts with it.
int FindLogged(const std::vector<std::string>& lines, const std::string& message, int from = 0)
{
    return FindLineStartingWith(lines, message, from);
}

TEST_F(PlayerRunTest, ScriptQuitEndsTheProcessWithCode0AfterOnApplicationQuit)
{
    BuildBundle("QuitsOnFrameScene.bundle.txt");
    // Far more frames than the script lets run.
    PlayerRun run = Run({"--frames", "40"});
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(0, run.exitCode) << run.Describe();

    std::vector<std::string> lines = run.OutLines();
    int fifth = FindLogged(lines, "PlayerQuitsOnFrame: Update 5 ");
    ASSERT_GE(fifth, 0) << run.Describe();
    EXPECT_GE(FindLogged(lines, "PlayerQuitsOnFrame: OnApplicationQuit after Update 5 ", fifth + 1), 0) << run.Describe();
    // The quit ends the run in the frame that asked for it.
    EXPECT_EQ(-1, FindLogged(lines, "PlayerQuitsOnFrame: Update 6 ")) << run.Describe();
    EXPECT_EQ(1u, [&] {
        size_t count = 0;
        for (const std::string& line : lines)
            count += line.compare(0, 36, "PlayerQuitsOnFrame: OnApplicationQui") == 0;
        return count;
    }()) << "OnApplicationQuit is sent once\n" << run.Describe();
}

TEST_F(PlayerRunTest, ResignAndBecomeActivePauseAndResumeAndSaveThePreferences)
{
    BuildBundle("PauseProbeScene.bundle.txt");
    PlayerRun run = Run({"--events", PlayerFixturePath("resign-and-become.txt"), "--frames", "30"});
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(0, run.exitCode) << run.Describe();

    std::vector<std::string> lines = run.OutLines();
    int start = FindLogged(lines, "PlayerPauseProbe: Start, preferences stored: False");
    ASSERT_GE(start, 0) << "a fresh home has no preferences file\n" << run.Describe();
    int resigned = FindLineStartingWith(lines, "-> applicationDidResignActive()", start + 1);
    ASSERT_GE(resigned, 0) << run.Describe();
    int paused = FindLogged(lines, "PlayerPauseProbe: OnApplicationPause(True) after Update ", resigned + 1);
    ASSERT_GE(paused, 0) << run.Describe();
    int became = FindLineStartingWith(lines, "-> applicationDidBecomeActive()", paused + 1);
    ASSERT_GE(became, 0) << run.Describe();
    int resumed = FindLogged(lines, "PlayerPauseProbe: OnApplicationPause(False) after Update ", became + 1);
    ASSERT_GE(resumed, 0) << run.Describe();

    // "...after Update N, preferences stored: B": no frame ran while paused,
    // and resigning saved the preferences after the pause was sent.
    const std::string pausedText = lines[paused].substr(lines[paused].find("after Update "));
    const std::string resumedText = lines[resumed].substr(lines[resumed].find("after Update "));
    const std::string updates = pausedText.substr(0, pausedText.find(','));
    EXPECT_EQ(updates + ", preferences stored: False", pausedText.substr(0, pausedText.find_last_not_of(' ') + 1));
    EXPECT_EQ(updates + ", preferences stored: True", resumedText.substr(0, resumedText.find_last_not_of(' ') + 1));
    EXPECT_NE("after Update 0", updates) << "frames ran before the pause";
    EXPECT_EQ(2, [&] {
        int count = 0;
        for (const std::string& line : lines)
            count += line.compare(0, 36, "PlayerPauseProbe: OnApplicationPause") == 0;
        return count;
    }()) << "one pause and one resume\n" << run.Describe();

    // The store holds the screen keys the engine sets at start-up.
    std::string store;
    ASSERT_TRUE(ReadWholeFile(Home() + "/Library/Preferences/com.zorva.game.prefs", store));
    EXPECT_EQ("ZUDF", store.substr(0, 4));
    EXPECT_NE(std::string::npos, store.find("Screenmanager Resolution Width"));
}

struct MalformedScript
{
    const char* file;
    int line;
};

TEST_F(PlayerRunTest, MalformedDeviceScriptIsRefusedWithItsLineBeforeTheRunStarts)
{
    BuildBundle("QuitsOnFrameScene.bundle.txt");
    const MalformedScript scripts[] = {
        {"unknown-verb.txt", 4},
        {"time-goes-back.txt", 2},
        {"become-while-active.txt", 5},
    };
    for (const MalformedScript& script : scripts)
    {
        SCOPED_TRACE(script.file);
        const std::string path = PlayerFixturePath(script.file);
        // The reason is the device-script reader's own.
        DeviceScript parsed;
        std::string reason;
        ASSERT_FALSE(LoadDeviceScript(path, &parsed, &reason));
        const std::string where = path + ":" + std::to_string(script.line) + ": ";
        ASSERT_EQ(where, reason.substr(0, where.size()));

        PlayerRun run = Run({"--events", path, "--frames", "10"});
        ASSERT_TRUE(run.exited) << run.Describe();
        EXPECT_EQ(2, run.exitCode) << run.Describe();
        EXPECT_NE(std::string::npos, run.err.find("zorva-player: " + reason + "\n")) << run.Describe();
        // Refused before the application launches.
        EXPECT_EQ(std::string::npos, run.out.find("-> applicationDidFinishLaunching()")) << run.Describe();
        EXPECT_EQ(std::string::npos, run.out.find("Mono path[0]")) << run.Describe();
    }
}

TEST_F(PlayerRunTest, SameDeviceScriptGivesTheSameFramesAndEveryKWritesEveryKthFrame)
{
    BuildBundle("PauseProbeScene.bundle.txt");
    const std::string events = PlayerFixturePath("touches-and-tilt.txt");
    const int frames = 12;
    PlayerRun first = Run({"--events", events, "--frames", std::to_string(frames), "--frames-out", Frames("A")});
    ASSERT_TRUE(first.exited && first.exitCode == 0) << first.Describe();
    PlayerRun second = Run({"--events", events, "--frames", std::to_string(frames), "--frames-out", Frames("B")});
    ASSERT_TRUE(second.exited && second.exitCode == 0) << second.Describe();
    PlayerRun everyFourth = Run({"--events", events, "--frames", std::to_string(frames), "--frames-out", Frames("C"),
                                 "--every", "4"});
    ASSERT_TRUE(everyFourth.exited && everyFourth.exitCode == 0) << everyFourth.Describe();

    std::vector<std::string> names = ListFiles(Frames("A"));
    ASSERT_FALSE(names.empty()) << first.Describe();
    EXPECT_EQ(names, ListFiles(Frames("B")));
    for (size_t i = 0; i < names.size(); ++i)
    {
        // Frames are numbered from 1 as they are presented, with no gap.
        char expected[32];
        std::snprintf(expected, sizeof(expected), "frame-%06zu.png", i + 1);
        EXPECT_EQ(expected, names[i]);
        std::string a, b;
        ASSERT_TRUE(ReadWholeFile(Frames("A") + "/" + names[i], a));
        ASSERT_TRUE(ReadWholeFile(Frames("B") + "/" + names[i], b));
        EXPECT_TRUE(a == b) << names[i] << " differs between two runs of the same script";
    }
    EXPECT_GE(names.size() + 1, static_cast<size_t>(frames)) << "a frame was lost";

    std::vector<std::string> kept;
    for (size_t i = 4; i <= names.size(); i += 4)
        kept.push_back(names[i - 1]);
    ASSERT_EQ(kept, ListFiles(Frames("C")));
    for (const std::string& name : kept)
    {
        std::string all, some;
        ASSERT_TRUE(ReadWholeFile(Frames("A") + "/" + name, all));
        ASSERT_TRUE(ReadWholeFile(Frames("C") + "/" + name, some));
        EXPECT_TRUE(all == some) << name;
    }
}

TEST_F(PlayerRunTest, CapturedScreenshotIsOneRGBPNGInDocumentsEqualToThePresentedFrame)
{
    BuildBundle("TakesScreenshotScene.bundle.txt");
    PlayerRun run = Run({"--frames", "8", "--screen", "320x480", "--frames-out", Frames()});
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(0, run.exitCode) << run.Describe();
    ASSERT_GE(FindLogged(run.OutLines(), "PlayerTakesScreenshot: requested in Update 3 "), 0) << run.Describe();

    ASSERT_EQ(std::vector<std::string>{"shot.png"}, ListFiles(Home() + "/Documents")) << run.Describe();
    PNGTestImage shot;
    ASSERT_TRUE(ReadPNGForTest(Home() + "/Documents/shot.png", shot));
    EXPECT_EQ(8, shot.bitDepth);
    EXPECT_EQ(PNG_COLOR_TYPE_RGB, shot.colorType);
    EXPECT_EQ(PNG_INTERLACE_NONE, shot.interlace);
    EXPECT_EQ(320, shot.width);
    EXPECT_EQ(480, shot.height);

    // The request of the third frame is taken from that frame as it is presented.
    PNGTestImage frame;
    ASSERT_TRUE(ReadPNGForTest(Frames() + "/frame-000003.png", frame));
    ASSERT_EQ(shot.width, frame.width);
    ASSERT_EQ(shot.height, frame.height);
    ASSERT_GE(frame.channels, 3);
    size_t differing = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            for (int c = 0; c < 3; ++c)
            {
                size_t s = (static_cast<size_t>(y) * shot.width + x) * 3 + c;
                size_t f = (static_cast<size_t>(y) * frame.width + x) * frame.channels + c;
                differing += shot.pixels[s] != frame.pixels[f];
            }
    EXPECT_EQ(0u, differing) << "bytes of the screenshot that differ from the presented frame";
}
} // namespace

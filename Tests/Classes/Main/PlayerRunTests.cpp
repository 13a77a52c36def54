#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Shell/Device.h"
#include "Platform/Shell/DeviceScript.h"
#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/PNGTestReader.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <regex>
#include <sstream>
#include <unistd.h>
#include <string>
#include <utility>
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

// The lines of a run up to the system's termination of the application,
// which ends every run that is not quit by a script.
std::vector<std::string> LinesBeforeTermination(const PlayerRun& run)
{
    std::vector<std::string> lines = run.OutLines();
    int terminated = FindLine(lines, "-> applicationWillTerminate()");
    if (terminated >= 0)
        lines.resize(terminated);
    return lines;
}

TEST_F(PlayerRunTest, ScriptQuitEndsTheProcessWithCode0AfterOnApplicationQuit)
{
    BuildBundle("QuitsOnFrameScene.bundle.txt");
    // Far more frames than the script lets run.
    PlayerRun run = Run({"--frames", "40", "--frames-out", Frames()});
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(0, run.exitCode) << run.Describe();

    std::vector<std::string> lines = run.OutLines();
    int fifth = FindLine(lines, "PlayerQuitsOnFrame: Update 5");
    ASSERT_GE(fifth, 0) << run.Describe();
    int quit = FindLine(lines, "PlayerQuitsOnFrame: OnApplicationQuit after Update 5", fifth + 1);
    EXPECT_GE(quit, 0) << run.Describe();
    // The quit ends the run after the frame that asked for it, without the
    // system's termination.
    EXPECT_EQ(-1, FindLine(lines, "PlayerQuitsOnFrame: Update 6")) << run.Describe();
    EXPECT_EQ(-1, FindLine(lines, "-> applicationWillTerminate()")) << run.Describe();
    EXPECT_EQ(-1, FindLineStartingWith(lines, "PlayerQuitsOnFrame: OnApplicationQuit", quit + 1))
        << "OnApplicationQuit is sent once\n" << run.Describe();
    // Each frame is presented at the start of the next one, so the four
    // frames before the quitting one were shown and the quitting one was not.
    const std::vector<std::string> presented = {"frame-000001.png", "frame-000002.png", "frame-000003.png",
                                                "frame-000004.png"};
    EXPECT_EQ(presented, ListFiles(Frames()));
}

// The script runtime's own cleanup waits for a thread that never reports
// itself and then prints this; the player's end must not reach it.
const char kRuntimeCleanupTimeout[] = "Waiting on threads to park on joinable thread list timed out.";

TEST_F(PlayerRunTest, ALevelWrittenByTheDataBuilderGivesItsScriptsTheirFieldsByStart)
{
    BuildBundle("ScriptFieldsScene.bundle.txt");
    PlayerRun run = Run({"--frames", "5"});
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(0, run.exitCode) << run.Describe();
    const std::vector<std::string> lines = run.OutLines();
    EXPECT_GE(FindLine(lines, "PlayerFieldReporter: Reporter count 12, label from the bundle, offset 1.5 -2 3, target Marker, "
                              "partner Second, words one two, pair 5 True"),
              0)
        << run.Describe();
    EXPECT_GE(FindLine(lines, "PlayerFieldReporter: Second count -1, label , offset 0 0 0, target none, partner Reporter, "
                              "words , pair 0 False"),
              0)
        << run.Describe();
    EXPECT_EQ(-1, FindLineStartingWith(lines, "A script behaviour has a different serialization layout")) << run.Describe();
}

TEST_F(PlayerRunTest, BothWaysARunEndsShutTheScriptsDownWithoutTheRuntimesWait)
{
    struct Case
    {
        const char* what;
        const char* scene;
        const char* endLine;
    };
    const Case cases[] = {
        { "a script quits", "QuitsOnFrameScene.bundle.txt", "PlayerQuitsOnFrame: OnApplicationQuit after Update 5" },
        { "the system terminates the application", "PauseProbeScene.bundle.txt", "-> applicationWillTerminate()" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BuildBundle(c.scene);
        PlayerRun run = Run({"--frames", "10"});
        ASSERT_TRUE(run.exited) << run.Describe();
        EXPECT_EQ(0, run.exitCode) << run.Describe();
        EXPECT_GE(FindLine(run.OutLines(), c.endLine), 0) << run.Describe();
        EXPECT_EQ(std::string::npos, run.out.find(kRuntimeCleanupTimeout)) << run.Describe();
        EXPECT_EQ(std::string::npos, run.err.find(kRuntimeCleanupTimeout)) << run.Describe();
    }
}

struct PauseLine
{
    int index;
    bool paused;
    int updates;
    bool preferencesStored;
};

std::vector<PauseLine> FindPauseLines(const std::vector<std::string>& lines)
{
    const std::regex pattern(
        "PlayerPauseProbe: OnApplicationPause\\((True|False)\\) after Update ([0-9]+), preferences stored: (True|False) *");
    std::vector<PauseLine> found;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i)
    {
        std::smatch match;
        if (std::regex_match(lines[i], match, pattern))
            found.push_back({i, match[1] == "True", std::stoi(match[2]), match[3] == "True"});
    }
    return found;
}

TEST_F(PlayerRunTest, ResignAndBecomeActivePauseAndResumeAndSaveThePreferences)
{
    // Landscape: the screen takes its orientation at start-up and so has
    // screen keys to save in the preferences.
    ASSERT_EQ("", BuildPlayerBundle(StartingBundle("PauseProbeScene.bundle.txt", "LandscapePlayer.bundle.txt"), Bundle()));
    PlayerRun run = Run({"--events", PlayerFixturePath("resign-and-become.txt"), "--frames", "30", "--screen", "320x480"});
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(0, run.exitCode) << run.Describe();

    std::vector<std::string> lines = LinesBeforeTermination(run);
    int start = FindLine(lines, "PlayerPauseProbe: Start, preferences stored: False");
    ASSERT_GE(start, 0) << "a fresh home has no preferences file\n" << run.Describe();
    std::vector<PauseLine> pauses = FindPauseLines(lines);
    ASSERT_EQ(2u, pauses.size()) << "one pause and one resume\n" << run.Describe();
    const PauseLine& paused = pauses[0];
    const PauseLine& resumed = pauses[1];

    // Resigning: the pause is sent, then the preferences are saved.
    int resigned = FindLine(lines, "-> applicationDidResignActive()", start + 1);
    ASSERT_GE(resigned, 0) << run.Describe();
    EXPECT_LT(resigned, paused.index) << run.Describe();
    EXPECT_TRUE(paused.paused) << run.Describe();
    EXPECT_FALSE(paused.preferencesStored) << run.Describe();
    EXPECT_GT(paused.updates, 0) << "frames ran before the pause\n" << run.Describe();

    // Becoming active resumes; no frame ran in between.
    int became = FindLine(lines, "-> applicationDidBecomeActive()", paused.index + 1);
    ASSERT_GE(became, 0) << run.Describe();
    EXPECT_LT(became, resumed.index) << run.Describe();
    EXPECT_FALSE(resumed.paused) << run.Describe();
    EXPECT_EQ(paused.updates, resumed.updates) << run.Describe();
    EXPECT_TRUE(resumed.preferencesStored) << "resigning saves the preferences\n" << run.Describe();

    // The store holds the screen size the engine set when it turned the view.
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(Home() + "/Library/Preferences/com.zorva.game.prefs", bytes));
    DefaultsDictionary store;
    std::string error;
    ASSERT_TRUE(DecodeUserDefaultsStore(bytes, &store, &error)) << error;
    const std::pair<const char*, int> sizes[] = {
        {"Screenmanager Resolution Width", 480},
        {"Screenmanager Resolution Height", 320},
    };
    for (const auto& key : sizes)
    {
        ASSERT_EQ(1u, store.count(key.first)) << key.first;
        EXPECT_TRUE(DefaultsValue::IsIntegerTypeCode(store.at(key.first).GetTypeCode())) << key.first;
        EXPECT_EQ(key.second, store.at(key.first).IntValue()) << key.first;
    }
    ASSERT_EQ(1u, store.count("Screenmanager Is Fullscreen mode"));
    EXPECT_TRUE(DefaultsValue::IsIntegerTypeCode(store.at("Screenmanager Is Fullscreen mode").GetTypeCode()));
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

TEST_F(PlayerRunTest, EndlessDeviceScriptIsRefusedWithItsSizeBeforeTheRunStarts)
{
    BuildBundle("QuitsOnFrameScene.bundle.txt");
    PlayerRun run = Run({"--events", "/dev/zero", "--frames", "10"});
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(2, run.exitCode) << run.Describe();
    EXPECT_NE(std::string::npos,
              run.err.find("zorva-player: /dev/zero: larger than the " + std::to_string(kMostDeviceScriptBytes) +
                           " bytes a device script may have\n"))
        << run.Describe();
    EXPECT_EQ(std::string::npos, run.out.find("-> applicationDidFinishLaunching()")) << run.Describe();
}

TEST_F(PlayerRunTest, FramesNPresentsNFramesInEitherOrientation)
{
    // The view is made in either orientation: no turn presents a frame of its own.
    const struct
    {
        const char* settings;
        int frames;
    } cases[] = {
        {"PortraitPlayer.bundle.txt", 3},
        {"PortraitPlayer.bundle.txt", 12},
        {"LandscapePlayer.bundle.txt", 3},
        {"LandscapePlayer.bundle.txt", 12},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.settings) + ", --frames " + std::to_string(c.frames));
        PlayerTestFolder folder;
        ASSERT_EQ("", BuildPlayerBundle(StartingBundle("PauseProbeScene.bundle.txt", c.settings), folder.Sub("Bundle")));
        PlayerRun run = RunPlayer({"--bundle", folder.Sub("Bundle"), "--home", folder.Sub("Home"), "--frames",
                                   std::to_string(c.frames), "--screen", "320x480", "--frames-out", folder.Sub("Frames")});
        ASSERT_TRUE(run.exited) << run.Describe();
        EXPECT_EQ(0, run.exitCode) << run.Describe();
        std::vector<std::string> expected;
        for (int i = 1; i <= c.frames; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "frame-%06d.png", i);
            expected.push_back(name);
        }
        EXPECT_EQ(expected, ListFiles(folder.Sub("Frames"))) << run.Describe();
    }
}

// --stats-out: one line for each frame the run presents, in order, with the
// draw counters the engine copied for it; a file that cannot be made ends
// the run before the application launches.
TEST_F(PlayerRunTest, StatsOutWritesALineForEachPresentedFrame)
{
    BuildBundle("PauseProbeScene.bundle.txt");
    const std::string stats = Frames("stats.txt");
    PlayerRun run = Run({"--frames", "6", "--stats-out", stats});
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(0, run.exitCode) << run.Describe();
    std::string text;
    ASSERT_TRUE(ReadWholeFile(stats, text)) << run.Describe();
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(6u, lines.size()) << text;
    const std::regex format("frame ([0-9]+): draw calls [0-9]+, triangles [0-9]+, vertices [0-9]+, batches [0-9]+, "
                            "batched objects [0-9]+");
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, format)) << lines[i];
        EXPECT_EQ(std::to_string(i + 1), match[1].str());
    }

    const std::string nowhere = Frames("missing") + "/stats.txt";
    PlayerRun refused = Run({"--frames", "3", "--stats-out", nowhere});
    ASSERT_TRUE(refused.exited) << refused.Describe();
    EXPECT_EQ(1, refused.exitCode) << refused.Describe();
    EXPECT_NE(std::string::npos, refused.err.find("zorva-player: cannot write the statistics file " + nowhere + "\n"))
        << refused.Describe();
    EXPECT_EQ(std::string::npos, refused.out.find("-> applicationDidFinishLaunching()")) << refused.Describe();
}

TEST_F(PlayerRunTest, FramesNEndsARunWhoseApplicationNeverBecomesActiveAgain)
{
    BuildBundle("PauseProbeScene.bundle.txt");
    PlayerRun run = Run({"--events", PlayerFixturePath("resign-for-good.txt"), "--frames", "100000", "--frames-out",
                         Frames()});
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(0, run.exitCode) << run.Describe();
    EXPECT_GE(FindLine(run.OutLines(), "-> applicationWillTerminate()"), 0) << run.Describe();
    // The frames of the first 0.2 s, and none while inactive.
    const size_t presented = ListFiles(Frames()).size();
    EXPECT_GE(presented, 5u) << run.Describe();
    EXPECT_LE(presented, 9u) << run.Describe();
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
    EXPECT_EQ(static_cast<size_t>(frames), names.size()) << "--frames counts the presented frames";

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
    ASSERT_GE(FindLine(run.OutLines(), "PlayerTakesScreenshot: requested in Update 3"), 0) << run.Describe();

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
// What the probe script must report for a device script, in order: each
// touch line and its report, the emulated mouse's buttons at the mean of the
// fingers down, the samples, the fix and the typed line. Screen points from
// the top left become pixels from the bottom left of the 480-pixel-high
// portrait screen; each finger gets the first free touch slot.
std::vector<std::string> ExpectedProbeLines(const DeviceScript& script)
{
    const float height = 480;
    std::vector<std::string> lines;
    // The fingers of the frame (those lifting in it too), their slots, and
    // the mouse buttons held.
    std::map<int, ViewPoint> down;
    std::map<int, int> slots;
    std::vector<int> lifting;
    int heldButtons = 0;
    for (size_t i = 0; i < script.events.size(); ++i)
    {
        const DeviceEvent& event = script.events[i];
        if (event.kind == kDeviceEventTouch)
        {
            const FingerChange& touch = event.touch;
            if (touch.phase == kTouchPhaseBegan)
            {
                int slot = 0;
                while (std::any_of(slots.begin(), slots.end(),
                                   [slot](const std::pair<const int, int>& taken) { return taken.second == slot; }))
                    ++slot;
                slots[touch.finger] = slot;
            }
            if (touch.phase == kTouchPhaseBegan || touch.phase == kTouchPhaseMoved)
                down[touch.finger] = touch.location;
            if (touch.phase >= kTouchPhaseEnded)
                lifting.push_back(touch.finger);
            const ViewPoint point = down[touch.finger];
            const char* phase = touch.phase == kTouchPhaseBegan ? "Start" : touch.phase == kTouchPhaseMoved ? "Move" : "End";
            lines.push_back(FormatString("touch %d %s at %g,%g", slots[touch.finger], phase, point.x, height - point.y));

            // The mouse follows once every change of the report is in.
            const bool lastOfReport = i + 1 == script.events.size() || script.events[i + 1].kind != kDeviceEventTouch ||
                                      script.events[i + 1].time != event.time;
            if (!lastOfReport)
                continue;
            float x = 0, y = 0;
            for (const auto& finger : down)
            {
                x += finger.second.x;
                y += height - finger.second.y;
            }
            const std::string mouse = FormatString("%g,%g", x / down.size(), y / down.size());
            const int fingers = (int)(down.size() - lifting.size());
            for (int button = heldButtons; button < fingers; ++button)
                lines.push_back(FormatString("mouse %d down at %s", button, mouse.c_str()));
            for (int button = fingers; button < heldButtons; ++button)
                lines.push_back(FormatString("mouse %d up at %s", button, mouse.c_str()));
            heldButtons = fingers;
            for (int finger : lifting)
            {
                down.erase(finger);
                slots.erase(finger);
            }
            lifting.clear();
        }
        else if (event.kind == kDeviceEventAcceleration)
            lines.push_back(FormatString("acceleration %g,%g,%g", event.vector[0], event.vector[1], event.vector[2]));
        else if (event.kind == kDeviceEventLocation)
        {
            const LocationFix& fix = script.LocationOf(event);
            lines.push_back(FormatString("location %g,%g altitude %g", fix.latitude, fix.longitude, fix.altitude));
        }
        else if (event.kind == kDeviceEventText)
            lines.push_back("typed '" + script.TextOf(event).substr(0, script.TextOf(event).find('\n')) + "'");
    }
    return lines;
}

TEST_F(PlayerRunTest, ScriptsSeeTheDeviceScriptsTouchesTiltTypedLineLocationAndTheirMoviesPause)
{
    BuildBundle("DeviceProbeScene.bundle.txt");
    ASSERT_TRUE(CreateDirectoryRecursive(Bundle() + "/Data/Raw"));
    {
        std::ofstream movie(Bundle() + "/Data/Raw/intro.mov", std::ios::binary);
        movie << "a movie the device does not decode";
    }
    const std::string events = PlayerFixturePath("device-services.txt");
    DeviceScript script;
    std::string error;
    ASSERT_TRUE(LoadDeviceScript(events, &script, &error)) << error;
    PlayerRun run = Run({"--events", events});
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(0, run.exitCode) << run.Describe();

    const std::vector<std::string> lines = LinesBeforeTermination(run);
    const std::string probe = "PlayerDeviceProbe: ";
    int at = FindLine(lines, probe + "Start, keyboard active True, location status 1");
    ASSERT_GE(at, 0) << run.Describe();
    for (const std::string& expected : ExpectedProbeLines(script))
    {
        const int found = FindLine(lines, probe + expected, at + 1);
        EXPECT_GE(found, 0) << "no '" << expected << "' after line " << at << "\n" << run.Describe();
        if (found >= 0)
            at = found;
    }
    // The typed line ends the keyboard, and the movie it starts holds the
    // player until it ends.
    const int paused = FindLine(lines, probe + "OnApplicationPause(True)", at + 1);
    EXPECT_GE(paused, 0) << run.Describe();
    EXPECT_GE(FindLine(lines, probe + "OnApplicationPause(False)", paused + 1), 0) << run.Describe();
    // Each sample is told once, in the frame after it came.
    int samples = 0;
    for (const std::string& line : lines)
        samples += line.compare(0, probe.size() + 13, probe + "acceleration ") == 0;
    EXPECT_EQ(2, samples) << run.Describe();
}

// The text after a start-up line's label ("Renderer: X" gives "X").
std::string StartupValue(const std::vector<std::string>& lines, const std::string& label)
{
    const int at = FindLineStartingWith(lines, label);
    return at < 0 ? "(no " + label + " line)" : lines[at].substr(label.size());
}

TEST_F(PlayerRunTest, ScriptsLoadResourcesKeepPreferencesBetweenRunsAndSeeTheSystemFacts)
{
    ASSERT_EQ("", BuildPlayerBundle({"PortraitPlayer.bundle.txt", "SettingsManagers.bundle.txt", "ResourceManagers.bundle.txt",
                                     "Scripts.bundle.txt", "ServicesProbeScene.bundle.txt"},
                                    Bundle()));
    const std::string probe = "PlayerServicesProbe: ";
    PlayerRun first = Run({"--frames", "30"});
    ASSERT_TRUE(first.exited) << first.Describe();
    EXPECT_EQ(0, first.exitCode) << first.Describe();
    const std::vector<std::string> lines = first.OutLines();

    const Device& device = Device::Current();
    const std::string expected[] = {
        "first run wrote the preferences",
        "resource Cannon GameObject",
        "component Cannon PlayerTowerMarker",
        "towers 2 of 3",
        "balance 250",
        "os " + device.GetSystemName() + " " + device.GetSystemVersion(),
        "processor ARMv7 x" + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + ", memory 90",
        "device " + device.GetModel() + " | " + device.GetName() + " | " + device.GetUniqueIdentifier(),
        // What the GL context said when the device was made.
        "graphics " + StartupValue(lines, "Renderer: ") + " | " + StartupValue(lines, "Vendor:   ") + " | " +
            StartupValue(lines, "Version:  "),
        "graphics memory 24, shader level 30, vertex programs True, render textures True, image effects True, fill rate -1",
    };
    int at = -1;
    for (const std::string& line : expected)
    {
        const int found = FindLine(lines, probe + line, at + 1);
        EXPECT_GE(found, 0) << "no '" << line << "' after line " << at << "\n" << first.Describe();
        if (found >= 0)
            at = found;
    }

    // The same device home: the shutdown saved what the first run wrote.
    PlayerRun second = Run({"--frames", "30"});
    ASSERT_TRUE(second.exited) << second.Describe();
    EXPECT_EQ(0, second.exitCode) << second.Describe();
    EXPECT_GE(FindLine(second.OutLines(), probe + "later run 1: level 7, volume 0.5, player 'Ada Lovelace', level as float -1"), 0)
        << second.Describe();
    EXPECT_EQ(-1, FindLine(second.OutLines(), probe + "first run wrote the preferences")) << second.Describe();
    EXPECT_GE(FindLine(second.OutLines(), probe + "balance 250"), 0) << second.Describe();
}

#ifdef ZORVA_DEMO_BUNDLE_DIR
// The default game's two cameras in a presented frame (rows top first):
// the main camera's colour everywhere but the corner camera's rectangle
// (300, 200, 150, 100 from the bottom left of the 480 x 320 screen).
void ExpectTheDefaultCamerasClears(const std::string& png)
{
    PNGTestImage image;
    ASSERT_TRUE(ReadPNGForTest(png, image)) << png;
    ASSERT_EQ(480, image.width);
    ASSERT_EQ(320, image.height);
    ASSERT_GE(image.channels, 3);
    auto pixel = [&image](int x, int yFromBottom) {
        const uint8_t* p = &image.pixels[size_t(image.height - 1 - yFromBottom) * image.width * image.channels + size_t(x) * image.channels];
        return std::vector<int>{ p[0], p[1], p[2] };
    };
    const std::vector<int> main = { 51, 102, 153 };
    const std::vector<int> corner = { 204, 102, 51 };
    struct Sample
    {
        int x, y;
        bool inCorner;
    };
    const Sample samples[] = { { 0, 0, false }, { 240, 160, false }, { 479, 319, false }, { 299, 250, false }, { 450, 250, false },
                               { 375, 199, false }, { 375, 300, false }, { 300, 200, true }, { 449, 299, true }, { 375, 250, true } };
    for (const Sample& sample : samples)
        EXPECT_EQ(sample.inCorner ? corner : main, pixel(sample.x, sample.y)) << png << " at " << sample.x << ", " << sample.y;
}

// The default game on the OpenGL ES 2.0 device: each camera's clear in its rectangle.
TEST(PlayerDefaultBundle, TheTwoCamerasClearTheirRectanglesOnTheOpenGLES20Device)
{
    PlayerTestFolder folder;
    const std::string frames = folder.Sub("Frames");
    PlayerRun run = RunPlayer({"--bundle", ZORVA_DEMO_BUNDLE_DIR, "--home", folder.Sub("Home"), "--gl-api", "2",
                               "--frames", "3", "--frames-out", frames});
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(0, run.exitCode) << run.Describe();
    EXPECT_GE(FindLineStartingWith(run.OutLines(), "Creating OpenGLES2.0"), 0) << run.Describe();
    ExpectTheDefaultCamerasClears(frames + "/frame-000003.png");
}

// A pixel of a presented frame, x and y from the bottom left.
std::vector<int> FramePixel(const PNGTestImage& image, int x, int yFromBottom)
{
    const uint8_t* p = &image.pixels[size_t(image.height - 1 - yFromBottom) * image.width * image.channels + size_t(x) * image.channels];
    return std::vector<int>{ p[0], p[1], p[2] };
}

// Where a point of the level lands on the 480 x 320 screen, seen by the main
// camera of Content/Game.bundle.txt: at (0, 1, -10), looking down +z with the
// default 60 degree vertical field of view.
void ProjectForTheMainCamera(float x, float y, float z, int& screenX, int& screenY)
{
    const float tanHalfFov = std::tan(30.0f * 3.14159265f / 180.0f);
    const float dx = x, dy = y - 1.0f, dz = z + 10.0f;
    screenX = int(std::lround((1.0f + dx / dz / (tanHalfFov * 1.5f)) * 240.0f));
    screenY = int(std::lround((1.0f + dy / dz / tanHalfFov) * 160.0f));
}

// The default level's lit board on both devices: both draw it with the
// vertex-lit passes, so their frames agree pixel for pixel within a rounding
// step; the blocks (unit cubes at (3.5, -2.5, 2) and (6, -2.5, -1), drawn in
// one dynamic batch) show their material's warm tint (1, 0.6, 0.4) at the
// centres of their front faces, and the clear colour stays around them.
TEST(PlayerDefaultBundle, TheLitBoardDrawsAlikeOnBothDevices)
{
    PlayerTestFolder folder;
    PNGTestImage frames[2];
    const char* apis[2] = { "2", "1" };
    for (int i = 0; i < 2; ++i)
    {
        const std::string out = folder.Sub(std::string("Frames") + apis[i]);
        PlayerRun run = RunPlayer({"--bundle", ZORVA_DEMO_BUNDLE_DIR, "--home", folder.Sub(std::string("Home") + apis[i]),
                                   "--gl-api", apis[i], "--frames", "3", "--frames-out", out});
        ASSERT_TRUE(run.exited) << run.Describe();
        ASSERT_EQ(0, run.exitCode) << run.Describe();
        EXPECT_EQ(std::string::npos, run.out.find("chns:")) << run.Describe();
        ASSERT_TRUE(ReadPNGForTest(out + "/frame-000003.png", frames[i]));
        ASSERT_EQ(480, frames[i].width);
        ASSERT_EQ(320, frames[i].height);
    }
    int differing = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 480; ++x)
        {
            const std::vector<int> a = FramePixel(frames[0], x, y), b = FramePixel(frames[1], x, y);
            for (int c = 0; c < 3; ++c)
                differing += std::abs(a[c] - b[c]) > 3 ? 1 : 0;
        }
    EXPECT_EQ(0, differing);

    const float faces[2][3] = { { 3.5f, -2.5f, 1.5f }, { 6.0f, -2.5f, -1.5f } };
    for (const auto& face : faces)
    {
        int x = 0, y = 0;
        ProjectForTheMainCamera(face[0], face[1], face[2], x, y);
        for (const PNGTestImage& frame : frames)
        {
            const std::vector<int> pixel = FramePixel(frame, x, y);
            EXPECT_GT(pixel[0], 40) << x << ", " << y;
            EXPECT_LT(pixel[1], pixel[0] * 8 / 10) << x << ", " << y;
            EXPECT_LT(pixel[2], pixel[1]) << x << ", " << y;
            // Above the block the main camera's clear colour.
            EXPECT_EQ((std::vector<int>{ 51, 102, 153 }), FramePixel(frame, x, y + 40)) << x << ", " << y + 40;
        }
    }
}

// The default game's last frame of a run of that many frames on the device
// of --gl-api api.
void LastDefaultBundleFrame(PlayerTestFolder& folder, const char* api, int frames, PNGTestImage& frame)
{
    const std::string out = folder.Sub(std::string("Frames") + api);
    PlayerRun run = RunPlayer({"--bundle", ZORVA_DEMO_BUNDLE_DIR, "--home", folder.Sub(std::string("Home") + api),
                               "--gl-api", api, "--frames", std::to_string(frames), "--frames-out", out});
    ASSERT_TRUE(run.exited) << run.Describe();
    ASSERT_EQ(0, run.exitCode) << run.Describe();
    char name[32];
    std::snprintf(name, sizeof(name), "/frame-%06d.png", frames);
    ASSERT_TRUE(ReadPNGForTest(out + name, frame)) << out + name;
}

// A byte of a colour channel as the devices write it.
int ChannelByte(float value)
{
    return int(std::lround(std::min(std::max(value, 0.0f), 1.0f) * 255.0f));
}

// The default level's sky, the sun's flare and the lamp's halo, computed
// from Content/Game.bundle.txt. The sky camera (upper left, 0, 240, 120, 80)
// looks up and back at the sun: its lower half shows the sky's back face
// (120, 90, 60), its upper half the up face (40, 70, 130), and the sun's
// flare, faded in fully by frame 40, adds the sun's colour times its
// intensity (0.5, 0.475, 0.4) over its centre (half size 30 x 0.6 x 0.01
// at depth 0.6: 21 pixels). The lamp at (3, 2, -2), 8 in front of the main
// camera, carries a halo of 0.125 x its range 6 in its colour times 0.125,
// added as src x (1 - dst) + dst over the clear colour (51, 102, 153).
TEST(PlayerDefaultBundle, TheSkyTheSunsFlareAndTheLampsHaloShowWhereComputed)
{
    const std::vector<int> back = { 120, 90, 60 }, up = { 40, 70, 130 }, clear = { 51, 102, 153 };
    const int flare[3] = { ChannelByte(0.5f), ChannelByte(0.475f), ChannelByte(0.4f) };
    auto plus = [&flare](const std::vector<int>& face) {
        return std::vector<int>{ std::min(face[0] + flare[0], 255), std::min(face[1] + flare[1], 255),
                                 std::min(face[2] + flare[2], 255) };
    };
    const int halo[3] = { ChannelByte(0.125f), ChannelByte(0.125f * 0.6f), ChannelByte(0.125f * 0.3f) };
    std::vector<int> haloed(3);
    for (int c = 0; c < 3; ++c)
        haloed[c] = clear[c] + int(std::lround(halo[c] * (255 - clear[c]) / 255.0f));
    int haloX = 0, haloY = 0;
    ProjectForTheMainCamera(3.0f, 2.0f, -2.0f, haloX, haloY);
    const int haloHalf = int(0.75f / 8.0f / std::tan(30.0f * 3.14159265f / 180.0f) * 160.0f);
    struct Sample
    {
        int x, y;
        std::vector<int> expected;
        const char* what;
    };
    const Sample samples[] = {
        { 60, 245, back, "the back face below the flare" }, { 60, 315, up, "the up face above it" },
        { 60, 270, plus(back), "the flare over the back face" }, { 60, 290, plus(up), "the flare over the up face" },
        { haloX, haloY, haloed, "the halo's centre" }, { haloX - haloHalf + 3, haloY - haloHalf + 3, haloed, "inside its corner" },
        { haloX + haloHalf + 4, haloY, clear, "right of the halo" }, { haloX, haloY - haloHalf - 4, clear, "below it" },
        { 130, 280, clear, "right of the sky camera" },
    };
    PlayerTestFolder folder;
    for (const char* api : { "2", "1" })
    {
        PNGTestImage frame;
        ASSERT_NO_FATAL_FAILURE(LastDefaultBundleFrame(folder, api, 40, frame));
        for (const Sample& sample : samples)
        {
            const std::vector<int> pixel = FramePixel(frame, sample.x, sample.y);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(sample.expected[c], pixel[c], 3)
                    << "--gl-api " << api << ", " << sample.what << " at " << sample.x << ", " << sample.y << " channel " << c;
        }
    }
}

// The default level's skinned bar (Content/Game.bundle.txt): its mesh runs
// up +y, its lower bone at the root (-4, -3, 2) scaled by 2 moves the part
// below mesh height 0.75, its upper bone one mesh unit up and turned 90
// degrees about z the part above 1.25. So mesh height 0.4 lands at
// (-4, -2.2, 2), height 1.75 at (-4 - 2 x 0.75, -1, 2), and where that part
// would stand unbent, (-4, 0.5, 2), the clear colour shows.
TEST(PlayerDefaultBundle, TheSkinnedBarBendsWhereItsBonesSay)
{
    struct Sample
    {
        float x, y, z;
        bool bar;
        const char* what;
    };
    const Sample samples[] = { { -4.0f, -2.2f, 1.8f, true, "the lower part" },
                               { -5.5f, -1.0f, 1.8f, true, "the bent upper part" },
                               { -4.0f, 0.5f, 1.8f, false, "where the upper part would stand unbent" } };
    const std::vector<int> clear = { 51, 102, 153 };
    PlayerTestFolder folder;
    for (const char* api : { "2", "1" })
    {
        PNGTestImage frame;
        ASSERT_NO_FATAL_FAILURE(LastDefaultBundleFrame(folder, api, 3, frame));
        for (const Sample& sample : samples)
        {
            int x = 0, y = 0;
            ProjectForTheMainCamera(sample.x, sample.y, sample.z, x, y);
            const std::vector<int> pixel = FramePixel(frame, x, y);
            if (!sample.bar)
            {
                EXPECT_EQ(clear, pixel) << "--gl-api " << api << ", " << sample.what << " at " << x << ", " << y;
                continue;
            }
            // The blocks' warm material over the tiles, not the clear colour.
            EXPECT_NE(clear, pixel) << "--gl-api " << api << ", " << sample.what << " at " << x << ", " << y;
            EXPECT_GT(pixel[0], pixel[2]) << "--gl-api " << api << ", " << sample.what << " at " << x << ", " << y;
        }
    }
}

// The bar's upper bone turned by the level's BoneTurner script: 90 degrees
// less 30 a second of the game time it logs every 30th Update. Mesh height
// 1.75 and 1.9 of the upper part stand 0.75 and 0.9 mesh units beyond the
// joint at (-4, -1, 2), each unit 2 of the level's; where the 30th frame's
// angle put that part the 60th frame shows the clear colour and the other
// way round, and both show it where the bundle's own 90 degree bend put it.
TEST(PlayerDefaultBundle, TheSkinnedBarsUpperBoneTurnsByTheGameClock)
{
    const std::vector<int> clear = { 51, 102, 153 };
    auto upperPart = [](float degrees, float beyondJoint, float& x, float& y) {
        const float radians = degrees * 3.14159265f / 180.0f;
        x = -4.0f - 2.0f * beyondJoint * std::sin(radians);
        y = -1.0f + 2.0f * beyondJoint * std::cos(radians);
    };
    PlayerTestFolder folder;
    for (const char* api : { "2", "1" })
    {
        SCOPED_TRACE(std::string("--gl-api ") + api);
        const std::string out = folder.Sub(std::string("Frames") + api);
        PlayerRun run = RunPlayer({"--bundle", ZORVA_DEMO_BUNDLE_DIR, "--home", folder.Sub(std::string("Home") + api),
                                   "--gl-api", api, "--frames", "60", "--frames-out", out, "--every", "30"});
        ASSERT_TRUE(run.exited) << run.Describe();
        ASSERT_EQ(0, run.exitCode) << run.Describe();
        const std::vector<std::string> logged = LoggedAfterPrefix(run, "Bone: ");
        float times[2] = { 0, 0 }, angles[2] = { 0, 0 };
        const int updates[2] = { 30, 60 };
        for (int i = 0; i < 2; ++i)
        {
            const std::string prefix = "update " + std::to_string(updates[i]) + " time ";
            const int line = FindLineStartingWith(logged, prefix);
            ASSERT_GE(line, 0) << run.Describe();
            times[i] = std::stof(logged[line].substr(prefix.size()));
            angles[i] = 90.0f - 30.0f * times[i];
        }
        // A frame is a display-link period of the virtual clock, two 60 Hz refreshes.
        EXPECT_NEAR(1.0f, times[1] - times[0], 1e-4f);
        for (int i = 0; i < 2; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "/frame-%06d.png", updates[i]);
            PNGTestImage frame;
            ASSERT_TRUE(ReadPNGForTest(out + name, frame)) << out + name;
            struct Sample
            {
                float degrees, beyondJoint;
                bool bar;
                const char* what;
            };
            const Sample samples[] = { { angles[i], 0.75f, true, "the upper part" },
                                       { angles[i], 0.9f, true, "near its end" },
                                       { angles[1 - i], 0.75f, false, "where the other frame's angle put it" },
                                       { 90.0f, 0.75f, false, "where the bundle's bend put it" } };
            for (const Sample& sample : samples)
            {
                // Only an angle well away from the frame's leaves the bar's width.
                if (!sample.bar && std::fabs(sample.degrees - angles[i]) < 20.0f)
                    continue;
                float wx = 0, wy = 0;
                upperPart(sample.degrees, sample.beyondJoint, wx, wy);
                int x = 0, y = 0;
                ProjectForTheMainCamera(wx, wy, 1.8f, x, y);
                const std::vector<int> pixel = FramePixel(frame, x, y);
                SCOPED_TRACE(std::string(sample.what) + " in frame " + std::to_string(updates[i]) + " at " +
                             std::to_string(x) + ", " + std::to_string(y));
                if (!sample.bar)
                {
                    EXPECT_EQ(clear, pixel);
                    continue;
                }
                EXPECT_NE(clear, pixel);
                EXPECT_GT(pixel[0], pixel[2]);
            }
        }
    }
}

// The default level's spinner: its pivot at (2.2, 0.2, 2) turns about y by
// half a turn a second (the bundle's turn clip) and carries the cube one
// unit out, which bobs between 0 and 0.5 up (the bob clip). At each frame's
// game time a point the cube covers whatever its bob is shows it, and the
// same point half a turn away shows the clear colour.
TEST(PlayerDefaultBundle, TheSpinnersCubeTurnsWithTheGameClock)
{
    const std::vector<int> clear = { 51, 102, 153 };
    PlayerTestFolder folder;
    for (const char* api : { "2", "1" })
    {
        SCOPED_TRACE(std::string("--gl-api ") + api);
        const std::string out = folder.Sub(std::string("Frames") + api);
        PlayerRun run = RunPlayer({"--bundle", ZORVA_DEMO_BUNDLE_DIR, "--home", folder.Sub(std::string("Home") + api),
                                   "--gl-api", api, "--frames", "60", "--frames-out", out, "--every", "30"});
        ASSERT_TRUE(run.exited) << run.Describe();
        ASSERT_EQ(0, run.exitCode) << run.Describe();
        const std::vector<std::string> logged = LoggedAfterPrefix(run, "Bone: ");
        for (int update : { 30, 60 })
        {
            const std::string prefix = "update " + std::to_string(update) + " time ";
            const int line = FindLineStartingWith(logged, prefix);
            ASSERT_GE(line, 0) << run.Describe();
            const float t = std::stof(logged[line].substr(prefix.size()));
            char name[32];
            std::snprintf(name, sizeof(name), "/frame-%06d.png", update);
            PNGTestImage frame;
            ASSERT_TRUE(ReadPNGForTest(out + name, frame)) << out + name;
            for (int side : { 0, 1 })
            {
                const float angle = 3.14159265f * t + (side == 1 ? 3.14159265f : 0.0f);
                int x = 0, y = 0;
                ProjectForTheMainCamera(2.2f + std::cos(angle), 0.45f, 2.0f - std::sin(angle), x, y);
                const std::vector<int> pixel = FramePixel(frame, x, y);
                SCOPED_TRACE("update " + std::to_string(update) + " side " + std::to_string(side) + " at " +
                             std::to_string(x) + ", " + std::to_string(y));
                if (side == 0)
                {
                    EXPECT_NE(clear, pixel);
                    EXPECT_GT(pixel[0], pixel[2]);
                }
                else
                {
                    EXPECT_EQ(clear, pixel);
                }
            }
        }
    }
}

// The default game on a device that offers only OpenGL ES 1.1: the probe's
// lines and the ES 1.1 device's banner, then the demo's whole run to its
// quit, with its frames and screenshot.
TEST(PlayerDefaultBundle, PlaysOnTheOpenGLES11Device)
{
    PlayerTestFolder folder;
    const std::string frames = folder.Sub("Frames");
    PlayerRun run = RunPlayer({"--bundle", ZORVA_DEMO_BUNDLE_DIR, "--home", folder.Sub("Home"), "--gl-api", "1",
                               "--events", std::string(ZORVA_DEMO_FIXTURES_DIR) + "/demo-events.txt", "--frames-out", frames,
                               "--every", "10"});
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(0, run.exitCode) << run.Describe();
    const std::vector<std::string> lines = run.OutLines();
    const int renderer = FindLineStartingWith(lines, "Renderer: ");
    ASSERT_GE(renderer, 0) << run.Describe();
    ASSERT_LT(renderer + 3, static_cast<int>(lines.size()));
    EXPECT_EQ(0u, lines[renderer + 2].rfind("Version:  OpenGL ES-CM 1.1", 0)) << run.Describe();
    // No extension list between: that is the verbose console's.
    EXPECT_EQ("Creating OpenGLES1.x graphics device", lines[renderer + 3]) << run.Describe();
    EXPECT_EQ(-1, FindLineStartingWith(lines, "Creating OpenGLES2.0")) << run.Describe();
    EXPECT_GE(FindLineStartingWith(lines, "Demo: quitting at frame 150", renderer), 0) << run.Describe();
    EXPECT_EQ(std::string::npos, run.out.find("gfx device intialization failed")) << run.Describe();
    // Every 10th of the frames presented up to the quit (the 150th script
    // frame comes before the 150th present: the paused half second presents
    // none).
    int written = 0;
    for (int frame = 10; frame <= 140; frame += 10)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "/frame-%06d.png", frame);
        written += FileExists(frames + name) ? 1 : 0;
    }
    EXPECT_EQ(written, 14) << run.Describe();
    EXPECT_TRUE(FileExists(folder.Sub("Home") + "/Documents/demo.png")) << run.Describe();
    ExpectTheDefaultCamerasClears(frames + "/frame-000010.png");
}

// The board's colliders in the demo (DemoScene.bundle.txt): the position
// of each one's object, which the touch-point tool projects, and its box in
// the world.
struct DemoCollider
{
    const char* name;
    double position[3];
    double centre[3];
    double half[3];
};
const DemoCollider kDemoColliders[] = {
    // A 10 x 0.1 x 10 slab just under the plane, scaled by 0.6 along x.
    { "Ground", { 4.5, -3, 1 }, { 4.5, -3.05, 1 }, { 3, 0.05, 5 } },
    { "Block A", { 3.5, -2.5, 2 }, { 3.5, -2.5, 2 }, { 0.5, 0.5, 0.5 } },
    { "Block B", { 6, -2.5, -1 }, { 6, -2.5, -1 }, { 0.5, 0.5, 0.5 } },
};

// The demo's main camera as a pinhole: at (0, 1, -10) looking along +z with
// a vertical view of 60 degrees, on the 480 x 320 landscape screen. Points
// are the device script's, from the top left.
const double kDemoEye[3] = { 0, 1, -10 };
const double kDemoTanHalfView = 0.57735026918962576;
const double kDemoAspect = 480.0 / 320.0;

void DemoProject(const double p[3], double& x, double& y)
{
    const double dz = p[2] - kDemoEye[2];
    x = 240.0 * (1.0 + (p[0] - kDemoEye[0]) / dz / (kDemoTanHalfView * kDemoAspect));
    y = 320.0 - 160.0 * (1.0 + (p[1] - kDemoEye[1]) / dz / kDemoTanHalfView);
}

// How far along the ray from the eye through the point (z counted as 1) it
// enters the box; false when it misses it.
bool DemoRayEnters(double x, double y, const DemoCollider& box, double& along)
{
    const double d[3] = { (x / 240.0 - 1.0) * kDemoTanHalfView * kDemoAspect, (1.0 - y / 160.0) * kDemoTanHalfView, 1.0 };
    double enter = -std::numeric_limits<double>::infinity(), leave = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 3; ++k)
    {
        const double lo = box.centre[k] - box.half[k] - kDemoEye[k], hi = box.centre[k] + box.half[k] - kDemoEye[k];
        if (d[k] == 0.0)
        {
            if (lo > 0.0 || hi < 0.0)
                return false;
            continue;
        }
        enter = std::max(enter, std::min(lo / d[k], hi / d[k]));
        leave = std::min(leave, std::max(lo / d[k], hi / d[k]));
    }
    along = enter;
    return enter <= leave && leave >= 0.0;
}

// The demo device script's tap (a finger that comes down and lifts while no
// other is down, without moving) names the block that the main camera shows
// under it: the touch reporter casts the game's way and logs the first
// collider hit, right after the touch's own line. The block is worked out
// here from the tap's point and a pinhole that the touch-point tool's
// projection of the board shows to be the bundle's camera; on both devices.
TEST(PlayerDefaultBundle, TheDemoScriptsTapNamesTheBlockTheCameraShowsUnderIt)
{
    const std::string events = std::string(ZORVA_DEMO_FIXTURES_DIR) + "/demo-events.txt";
    DeviceScript script;
    std::string error;
    ASSERT_TRUE(LoadDeviceScript(events, &script, &error)) << error;
    std::map<int, FingerChange> down;
    std::map<int, bool> moved;
    std::vector<std::pair<double, ViewPoint>> taps;
    for (const DeviceEvent& event : script.events)
    {
        if (event.kind != kDeviceEventTouch)
            continue;
        const FingerChange& touch = event.touch;
        if (touch.phase == kTouchPhaseBegan)
        {
            // Fingers down together are no tap.
            moved[touch.finger] = !down.empty();
            for (const auto& other : down)
                moved[other.first] = true;
            down[touch.finger] = touch;
        }
        else if (touch.phase == kTouchPhaseMoved)
            moved[touch.finger] = true;
        else if (touch.phase == kTouchPhaseEnded || touch.phase == kTouchPhaseCancelled)
        {
            if (touch.phase == kTouchPhaseEnded && down.size() == 1 && !moved[touch.finger])
                taps.push_back({ event.time, down[touch.finger].location });
            down.erase(touch.finger);
        }
    }
    ASSERT_EQ(1u, taps.size()) << "the demo's script has one tap";
    const ViewPoint tap = taps[0].second;

    // The tool's points of the colliders' objects are the pinhole's.
    ASSERT_FALSE(std::string(ZORVA_TOUCHPOINTS_PROGRAM).empty());
    std::vector<std::string> request = { "--bundle", ZORVA_DEMO_BUNDLE_DIR, "--scene", "0", "--screen", "480x320",
                                         "--camera", "Main Camera" };
    for (const DemoCollider& collider : kDemoColliders)
        request.insert(request.end(), { "object", collider.name });
    const ChildResult tool = RunChildProcess(ZORVA_TOUCHPOINTS_PROGRAM, request, {}, kPlayerRunTimeLimitMilliseconds);
    ASSERT_TRUE(tool.exited && tool.exitCode == 0) << tool.out << tool.err;
    std::istringstream points(tool.out);
    for (const DemoCollider& collider : kDemoColliders)
    {
        double x = 0, y = 0, px = 0, py = 0;
        ASSERT_TRUE(points >> px >> py) << tool.out;
        DemoProject(collider.position, x, y);
        EXPECT_NEAR(x, px, 0.01) << collider.name;
        EXPECT_NEAR(y, py, 0.01) << collider.name;
    }

    // The nearest box on the tap's ray.
    std::string expected;
    double nearest = std::numeric_limits<double>::infinity();
    for (const DemoCollider& collider : kDemoColliders)
    {
        double along = 0;
        if (DemoRayEnters(tap.x, tap.y, collider, along) && along < nearest)
        {
            nearest = along;
            expected = collider.name;
        }
    }
    ASSERT_EQ(0u, expected.rfind("Block ", 0)) << "the tap at (" << tap.x << ", " << tap.y << ") hits " << expected;

    // Reported from the bottom left, in whole pixels.
    char at[64];
    std::snprintf(at, sizeof(at), " Start at (%d, %d), taps 1", (int)tap.x, (int)(320.0f - tap.y));
    const int frames = (int)std::ceil(taps[0].first * 30.0) + 10;
    for (const char* api : { "2", "1" })
    {
        SCOPED_TRACE(std::string("--gl-api ") + api);
        PlayerTestFolder folder;
        const PlayerRun run = RunPlayer({ "--bundle", ZORVA_DEMO_BUNDLE_DIR, "--home", folder.Sub("Home"), "--gl-api", api,
                                          "--events", events, "--frames", std::to_string(frames) });
        ASSERT_TRUE(run.exited && run.exitCode == 0) << run.Describe();
        const std::vector<std::string> touches = LoggedAfterPrefix(run, "Demo: touch ");
        std::vector<std::string> hits;
        for (const std::string& line : touches)
            if (line.find(" hits ") != std::string::npos)
                hits.push_back(line);
        const auto start = std::find_if(touches.begin(), touches.end(), [&at](const std::string& line) {
            return line.size() > std::strlen(at) && line.compare(line.size() - std::strlen(at), std::string::npos, at) == 0;
        });
        ASSERT_NE(touches.end(), start) << run.Describe();
        const std::string id = start->substr(0, start->find(' '));
        EXPECT_EQ(std::vector<std::string>{ id + " hits " + expected }, hits) << run.Describe();
        ASSERT_NE(touches.end(), start + 1) << run.Describe();
        EXPECT_EQ(id + " hits " + expected, *(start + 1)) << run.Describe();
    }
}

// The default level's moving effects at the 30th frame, on the main camera
// (Content/Game.bundle.txt): the line's middle point (-1.5, 5, 0) in the
// blend of its two colours and the clear colour half a unit above it; cyan
// trail pixels on the circle of radius 1.2 about (-3, 2, 0) that its object
// runs round and the clear colour at the centre; white particles above the
// fountain at (-6, -3.5, 0) and none further right, past the skinned bar. A
// second run presents the same frame, and the ES 1.1 device's frame agrees
// within a rounding step.
TEST(PlayerDefaultBundle, TheParticlesLineAndTrailShowWhereTheLevelPutsThem)
{
    PlayerTestFolder folder;
    std::string bytes[3];
    const char* apis[3] = { "2", "2", "1" };
    for (int i = 0; i < 3; ++i)
    {
        const std::string out = folder.Sub("Frames" + std::to_string(i));
        PlayerRun run = RunPlayer({"--bundle", ZORVA_DEMO_BUNDLE_DIR, "--home", folder.Sub("Home" + std::to_string(i)),
                                   "--gl-api", apis[i], "--frames", "30", "--frames-out", out});
        ASSERT_TRUE(run.exited) << run.Describe();
        ASSERT_EQ(0, run.exitCode) << run.Describe();
        ASSERT_TRUE(ReadWholeFile(out + "/frame-000030.png", bytes[i])) << run.Describe();
    }
    EXPECT_TRUE(bytes[0] == bytes[1]);
    PNGTestImage frame, other;
    ASSERT_TRUE(ReadPNGForTest(folder.Sub("Frames0") + "/frame-000030.png", frame));
    ASSERT_TRUE(ReadPNGForTest(folder.Sub("Frames2") + "/frame-000030.png", other));
    int differing = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 480; ++x)
        {
            const std::vector<int> a = FramePixel(frame, x, y), b = FramePixel(other, x, y);
            for (int c = 0; c < 3; ++c)
                differing += std::abs(a[c] - b[c]) > 3 ? 1 : 0;
        }
    EXPECT_EQ(0, differing);
    const std::vector<int> clear = { 51, 102, 153 };
    auto at = [&frame](float x, float y) {
        int sx = 0, sy = 0;
        ProjectForTheMainCamera(x, y, 0.0f, sx, sy);
        return FramePixel(frame, sx, sy);
    };
    auto near = [](const std::vector<int>& got, const std::vector<int>& want) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(got[c] - want[c]) > 3)
                return false;
        return true;
    };

    // The line: half way from (255, 220, 0) to (230, 40, 200), opaque.
    const std::vector<int> middle = at(-1.5f, 5.0f);
    EXPECT_TRUE(near(middle, { 243, 130, 100 })) << middle[0] << " " << middle[1] << " " << middle[2];
    EXPECT_EQ(clear, at(-1.5f, 5.5f));

    // The trail: a second of the circle behind the object, in blues.
    int cyan = 0;
    for (int step = 0; step < 360; ++step)
    {
        const float angle = step * 3.14159265f / 180.0f;
        const std::vector<int> p = at(-3.0f + 1.2f * std::cos(angle), 2.0f + 1.2f * std::sin(angle));
        cyan += (p[2] > 200 && p[1] > 150 && p[0] < 150) ? 1 : 0;
    }
    EXPECT_GT(cyan, 20);
    EXPECT_EQ(clear, at(-3.0f, 2.0f));

    // The fountain: whitish particles above it, nothing to its right beyond the skinned bar.
    int white = 0, beside = 0;
    for (float y = -3.6f; y < -0.5f; y += 0.1f)
        for (float x = -7.5f; x < -4.5f; x += 0.1f)
        {
            const std::vector<int> p = at(x, y);
            white += (p[0] > 180 && p[1] > 180 && p[2] > 180) ? 1 : 0;
            beside += at(x + 5.0f, y) == clear ? 0 : 1;
        }
    EXPECT_GT(white, 10);
    EXPECT_EQ(0, beside);
}
#endif
} // namespace

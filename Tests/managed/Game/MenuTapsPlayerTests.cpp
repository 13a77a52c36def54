// The menus in the player program on the fixture of the nine scene-name
// constants' scenes (Tests/Fixtures/Game/MenuTapsScene.bundle.txt), on both
// graphics devices, with a device script that taps the buttons' screen
// points: the slides and the menu at their times, open and locked tiles,
// each scene change after its tap (the scene's clear colour), the pause
// overlay over the board and gone after the resume, the three scene
// buttons and the menu buttons back, and the pages stepping;
// the probes' log lines tell the scenes and the keeper's choices; the
// device's sound holds the start button's click and the pause's music.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/AudioAnalysis.h"
#include "Tests/Support/PNGTestReader.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const double kSeconds = 21.0;
const int kEvery = 3;
const double kFramesPerSecond = 30;

struct Tap
{
    double time;
    int x, y;
};

// Screen points from the top left; a camera 10 units away shows about
// 41.57 pixels a unit about the screen's centre (160, 240).
const std::vector<Tap> kTaps = {
    { 12.0, 260, 115 }, // the fourth tile: locked, nothing
    { 12.5, 127, 115 }, // the second tile: the briefing
    { 13.0, 160, 240 }, // start in mode 2: the play scene
    { 13.5, 264, 406 }, // pause: the overlay and the music
    { 14.0, 160, 240 }, // the overlay itself resumes
    { 14.5, 264, 406 }, // pause again
    { 15.0, 56, 406 },  // the menu button: the menu, the music left on
    { 15.5, 56, 240 },  // scene button C: its scene
    { 16.0, 160, 240 }, // that scene's menu button
    { 16.5, 56, 365 },  // scene button B
    { 17.0, 160, 240 }, // back to the menu
    { 17.5, 264, 365 }, // scene button A: its scene, the music stopped
    { 18.0, 160, 240 }, // back to the menu
    { 18.5, 160, 365 }, // the help pages
    { 19.0, 243, 365 }, // next: page 2
    { 19.5, 243, 365 }, // next: page 3
    { 20.0, 243, 365 }, // next: page 4, the next button hidden
    { 20.5, 77, 365 },  // back: page 3
};

struct Pixel
{
    int r, g, b;
};

bool Near(const Pixel& a, const Pixel& b)
{
    return std::abs(a.r - b.r) <= 10 && std::abs(a.g - b.g) <= 10 && std::abs(a.b - b.b) <= 10;
}

std::string Show(const Pixel& p)
{
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

const Pixel kRed{ 255, 0, 0 }, kGreen{ 0, 255, 0 }, kBlue{ 0, 0, 255 }, kYellow{ 255, 255, 0 }, kWhite{ 255, 255, 255 },
    kBlack{ 0, 0, 0 }, kMenuClear{ 51, 51, 51 }, kBriefingClear{ 0, 0, 102 }, kFieldClear{ 0, 77, 0 }, kPagesClear{ 77, 0, 77 },
    kGrey{ 128, 128, 128 }, kDarkGrey{ 26, 26, 26 }, kDarkRed{ 102, 0, 0 }, kSceneClear{ 102, 77, 0 };

struct MenuRun
{
    PlayerRun run;
    std::string frames;
    std::vector<std::string> logged;
    std::string wav;
};

const MenuRun& RunOn(const std::string& api)
{
    static std::map<std::string, MenuRun> runs;
    static PlayerTestFolder folder;
    auto found = runs.find(api);
    if (found != runs.end())
        return found->second;
    MenuRun& out = runs[api];
    const std::string events = folder.Sub("taps" + api + ".txt");
    {
        std::ofstream script(events);
        for (const Tap& t : kTaps)
            script << t.time << " touch began 0 " << t.x << " " << t.y << "\n" << t.time + 0.05 << " touch ended 0\n";
    }
    out.frames = folder.Sub("Frames" + api);
    out.wav = folder.Sub("audio" + api + ".wav");
    out.run = RunPlayer({ "--bundle", GameFixtureBundle("MenuTaps"), "--home", folder.Sub("Home" + api), "--gl-api", api,
                          "--screen", "320x480", "--seconds", std::to_string(kSeconds), "--frames-out", out.frames, "--every",
                          std::to_string(kEvery), "--events", events, "--audio-out", out.wav });
    EXPECT_TRUE(out.run.exited && out.run.exitCode == 0) << out.run.Describe();
    EXPECT_EQ(std::string::npos, out.run.out.find("Exception")) << out.run.Describe();
    out.logged = LoggedAfterPrefix(out.run, "MenuTaps: ");
    return out;
}

// The pixel of the frame presented nearest the time (the player presents
// 30 frames a second; every sixth is written).
Pixel At(const MenuRun& run, double seconds, int x, int y)
{
    const int frame = (int)std::lround(seconds * kFramesPerSecond / kEvery) * kEvery;
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
    PNGTestImage image;
    if (!ReadPNGForTest(run.frames + name, image))
    {
        ADD_FAILURE() << "no frame " << frame;
        return { -1, -1, -1 };
    }
    const uint8_t* p = &image.pixels[(size_t(y) * image.width + size_t(x)) * image.channels];
    return { p[0], p[1], p[2] };
}

class MenuTapsPlayerTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(MenuTapsPlayerTest, EachTapChangesTheSceneItsButtonNamesWithTheKeepersChoices)
{
    const MenuRun& run = RunOn(GetParam());
    std::vector<std::string> scenes;
    for (const std::string& line : run.logged)
        scenes.push_back(line.substr(0, line.find(" frame ")));
    EXPECT_EQ(std::vector<std::string>({ "scene Boot", "scene TitleScreen", "scene MainMenu", "scene Briefing", "scene Battlefield",
                                         "scene MainMenu", "scene Credits", "scene MainMenu", "scene Options", "scene MainMenu",
                                         "scene Records", "scene MainMenu", "scene HelpPages" }),
              scenes)
        << run.run.Describe();
    ASSERT_EQ(13u, run.logged.size());
    EXPECT_NE(std::string::npos, run.logged[2].find("level 1 mode 1 marker boot origin MainMenu unlocked 3")) << run.logged[2];
    EXPECT_NE(std::string::npos, run.logged[3].find("level 2 mode 1 marker freshStart origin MainMenu")) << run.logged[3];
    EXPECT_NE(std::string::npos, run.logged[4].find("level 2 mode 2 marker freshStart origin Briefing")) << run.logged[4];
    EXPECT_NE(std::string::npos, run.logged[12].find("origin MainMenu")) << run.logged[12];
    // Each scene comes in the frames right after its tap (30 frames a
    // second; the press lands in the frame after the touch-down).
    const std::vector<std::pair<size_t, double>> after = { { 3, 12.5 }, { 4, 13.0 }, { 5, 15.0 }, { 6, 15.5 }, { 7, 16.0 },
                                                           { 8, 16.5 }, { 9, 17.0 }, { 10, 17.5 }, { 11, 18.0 }, { 12, 18.5 } };
    for (const auto& a : after)
    {
        const int frame = std::atoi(run.logged[a.first].substr(run.logged[a.first].find(" frame ") + 7).c_str());
        EXPECT_GE(frame, (int)std::lround(a.second * kFramesPerSecond)) << run.logged[a.first];
        EXPECT_LE(frame, (int)std::lround(a.second * kFramesPerSecond) + 4) << run.logged[a.first];
    }
}

// The slide shows from the title scene's first frame; the second and third
// slides 3.7 and 7.55 seconds later, the menu at 11.3 seconds.
TEST_P(MenuTapsPlayerTest, TheSlidesChangeAtTheirTimesAndTheMenuFollows)
{
    const MenuRun& run = RunOn(GetParam());
    ASSERT_GE(run.logged.size(), 3u);
    const int title = std::atoi(run.logged[1].substr(run.logged[1].find(" frame ") + 7).c_str());
    const int menu = std::atoi(run.logged[2].substr(run.logged[2].find(" frame ") + 7).c_str());
    // Each wait ends at the first frame at or past its time.
    EXPECT_NEAR(11.3 * kFramesPerSecond, menu - title, 3) << run.logged[1] << " / " << run.logged[2];
    const double start = title / kFramesPerSecond;
    for (const auto& c : std::vector<std::pair<double, Pixel>>{
             { 0.5, kRed }, { 3.5, kRed }, { 3.9, kGreen }, { 7.4, kGreen }, { 7.7, kBlue }, { 11.1, kBlue } })
        EXPECT_TRUE(Near(c.second, At(run, start + c.first, 160, 240))) << c.first << " s: " << Show(At(run, start + c.first, 160, 240));
    EXPECT_TRUE(Near(kMenuClear, At(run, start + 11.5, 5, 5))) << Show(At(run, start + 11.5, 5, 5));
}

TEST_P(MenuTapsPlayerTest, TheTilesShowTheirLocksAndEveryTapsSceneShowsAfterIt)
{
    const MenuRun& run = RunOn(GetParam());
    struct Look
    {
        const char* what;
        double time;
        int x, y;
        Pixel colour;
    };
    const std::vector<Look> looks = {
        { "tile 1 open", 11.9, 60, 115, kGreen },
        { "tile 2 open", 11.9, 127, 115, kGreen },
        { "tile 3 open", 11.9, 193, 115, kGreen },
        { "tile 4 locked", 11.9, 260, 115, kDarkGrey },
        { "no saved game", 11.9, 264, 240, kDarkRed },
        { "the locked tile's tap changes nothing", 12.3, 5, 5, kMenuClear },
        { "the open tile's tap: the briefing", 12.8, 5, 5, kBriefingClear },
        { "the start button: the play scene", 13.3, 5, 5, kFieldClear },
        { "the board before the pause", 13.4, 160, 240, kGrey },
        { "the overlay at its pose", 13.8, 160, 240, kRed },
        { "the overlay above its centre", 13.8, 160, 215, kRed },
        { "the board beside the overlay", 13.8, 20, 240, kGrey },
        { "the overlay gone after the resume", 14.3, 160, 240, kGrey },
        { "a fresh overlay at the second pause", 14.8, 160, 240, kRed },
        { "the menu button: the menu", 15.3, 5, 5, kMenuClear },
        { "scene button C: its scene", 15.8, 5, 5, kSceneClear },
        { "its menu button: the menu", 16.3, 5, 5, kMenuClear },
        { "scene button B: its scene", 16.8, 5, 5, kSceneClear },
        { "back in the menu", 17.3, 5, 5, kMenuClear },
        { "scene button A: its scene", 17.8, 5, 5, kSceneClear },
        { "back in the menu again", 18.3, 5, 5, kMenuClear },
        { "the pages button: the pages", 18.8, 5, 5, kPagesClear },
        { "page 1 from the scene", 18.8, 160, 178, kWhite },
        { "the back button hidden on page 1", 18.8, 77, 365, kPagesClear },
        { "page 2", 19.3, 160, 178, kGreen },
        { "the back button shown", 19.3, 77, 365, kWhite },
        { "page 3", 19.8, 160, 178, kBlue },
        { "page 4", 20.3, 160, 178, kYellow },
        { "the next button hidden on page 4", 20.3, 243, 365, kPagesClear },
        { "back to page 3", 20.8, 160, 178, kBlue },
        { "the next button shown again", 20.8, 243, 365, kWhite },
    };
    for (const Look& look : looks)
    {
        const Pixel seen = At(run, look.time, look.x, look.y);
        EXPECT_TRUE(Near(look.colour, seen)) << look.what << " at " << look.time << " s: " << Show(seen) << ", not "
                                             << Show(look.colour);
    }
}

// In the device's sound: the music (a 440 Hz tone) from the first pause to
// the resume, from the second pause on through the menu and four scene
// changes (its source is on the kept keeper, and kept sources play through
// a level change) to scene button A's stop, silence around; the next page
// button's click in the frames after each of its three taps (its fourth
// page hides it).
TEST_P(MenuTapsPlayerTest, TheMusicPlaysFromEachPauseUntilResumeOrSceneButtonAAndTheNextButtonClicks)
{
    const MenuRun& run = RunOn(GetParam());
    audiotest::Wav wav;
    std::string error;
    ASSERT_TRUE(audiotest::ReadWav(run.wav, &wav, &error)) << error;
    const auto span = [&](double from, double to) {
        return audiotest::Channel(wav.samples, wav.channels, 0, (size_t)(from * wav.rate), (size_t)(to * wav.rate));
    };
    EXPECT_LT(audiotest::Rms(span(13.15, 13.45)), 0.01) << "no music before the pause";
    EXPECT_GT(audiotest::ToneLevel(span(13.6, 13.95), 440, wav.rate), 0.2) << "the music while paused";
    EXPECT_LT(audiotest::Rms(span(14.15, 14.45)), 0.01) << "stopped by the resume";
    for (double from = 14.6; from < 17.2; from += 0.4)
        EXPECT_GT(audiotest::ToneLevel(span(from, from + 0.3), 440, wav.rate), 0.2)
            << "the music from the second pause on, at " << from << " s";
    EXPECT_LT(audiotest::Rms(span(17.65, 18.95)), 0.01) << "stopped by scene button A";
    const std::vector<long> clicks = audiotest::JumpOnsets(span(18.5, 20.9), 0.05f, 4800);
    ASSERT_EQ(3u, clicks.size()) << "one click for each of the next button's taps";
    for (size_t i = 0; i < clicks.size(); ++i)
    {
        const double at = 18.5 + (double)clicks[i] / wav.rate, tap = 19.0 + 0.5 * (double)i;
        EXPECT_GT(at, tap) << i;
        EXPECT_LT(at, tap + 0.15) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(BothDevices, MenuTapsPlayerTest, ::testing::Values("1", "2"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string("GLES") + (info.param[0] == '1' ? "11" : "20"); });
} // namespace

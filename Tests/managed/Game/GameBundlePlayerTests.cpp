// The default game's bundle (Content/*.bundle.txt as the build makes it):
// its build settings against the game's scene-name constants, the level
// tiles' numbers, and the player on it with device scripts that tap their
// way through the menus, each scene told apart in the PNG frames by what it
// draws (clear colours, button and slide pictures, set texts), and no run
// logging an error or an exception.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/AudioAnalysis.h"
#include "Tests/managed/Game/FramePixels.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"
#include "Tests/managed/Game/ReferenceCrops.h"
#include "Tests/managed/Game/ShownTextCheck.h"

namespace
{
const bool gEnvironment = AddGameScriptTestEnvironment();

const int kEvery = 3;

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start))
    {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// The build's scene list: "Levels/<name>.level" entries, as names.
std::vector<std::string> BuildSceneNames(const BundleDescription& bundle)
{
    std::vector<std::string> names;
    for (const FileDescription& file : bundle.files)
        for (const ObjectDescription& object : file.objects)
            if (object.className == "BuildSettings")
                if (const FieldAssignment* levels = FieldNamed(object, "levels"))
                    for (const DescribedValue& level : levels->value.items)
                    {
                        std::string name = level.text;
                        const size_t slash = name.rfind('/');
                        if (slash != std::string::npos)
                            name = name.substr(slash + 1);
                        if (name.size() > 6 && name.compare(name.size() - 6, 6, ".level") == 0)
                            name.resize(name.size() - 6);
                        names.push_back(name);
                    }
    return names;
}

bool FileExists(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return file.good();
}

// The scene-name constants name the build's scenes 1 to 9 in their order
// (the start loader opens 1 by name, the tiles' index loads open it by
// index), nine different scenes, each written into the bundle; index 0 is
// the boot scene in mainData. The play scene's file comes from
// Content/GamePlay.bundle.txt and is looked for once that file is there.
TEST(GameBundleContent, EverySceneNameConstantNamesTheBuildsSceneOfItsNumber)
{
    const std::vector<std::string> constants = Split(CallGameScript("GameBundleProbe", "SceneNames"), '|');
    ASSERT_EQ(9u, constants.size());
    EXPECT_EQ(9u, std::set<std::string>(constants.begin(), constants.end()).size()) << "two constants name one scene";

    const std::vector<std::string> scenes = BuildSceneNames(ContentDescriptions());
    ASSERT_EQ(10u, scenes.size());
    EXPECT_EQ("Boot", scenes[0]);
    for (size_t i = 0; i < constants.size(); ++i)
        EXPECT_EQ(constants[i], scenes[i + 1]) << "SceneName" << i + 1;

    const std::string data = std::string(ZORVA_DEFAULT_BUNDLE_DIR) + "/Data/";
    const bool playSceneWritten = FileExists(std::string(ZORVA_CONTENT_DIR) + "/GamePlay.bundle.txt");
    EXPECT_TRUE(FileExists(data + "mainData"));
    for (size_t i = 0; i < constants.size(); ++i)
    {
        if (i == 7 && !playSceneWritten)
            continue;
        EXPECT_TRUE(FileExists(data + "level" + std::to_string(i))) << constants[i] << " has no scene file";
    }
}

// Each of the level selection's tiles names its own level, 1 to 9, and the
// open and locked looks; none is left at the unset -1.
TEST(GameBundleContent, TheNineTilesNameLevelsOneToNineWithBothLooks)
{
    const BundleDescription bundle = ContentDescriptions();
    std::vector<int> levels;
    for (const FileDescription& file : bundle.files)
        for (const ObjectDescription& object : file.objects)
        {
            const FieldAssignment* script = FieldNamed(object, "m_Script");
            if (object.className != "MonoBehaviour" || script == nullptr || script->value.text != "Script.LevelTileState")
                continue;
            const FieldAssignment* level = FieldNamed(object, "levelNumber");
            ASSERT_NE(nullptr, level) << object.name << " keeps the unset level";
            levels.push_back(std::stoi(level->value.text));
            EXPECT_NE(nullptr, FieldNamed(object, "unlockedMaterial")) << object.name;
            EXPECT_NE(nullptr, FieldNamed(object, "lockedMaterial")) << object.name;
            EXPECT_EQ("level2", file.path) << object.name << " is not in the level selection";
        }
    std::sort(levels.begin(), levels.end());
    EXPECT_EQ(std::vector<int>({ 1, 2, 3, 4, 5, 6, 7, 8, 9 }), levels);
}

// A board object notices wave units no further out than its shots fly:
// a unit noticed beyond that would hold the object's aim while every shot
// at it was retired short of it.
TEST(GameBundleContent, EachBoardKindsRangeLiesWithinItsShotsReach)
{
    const BundleDescription bundle = ContentDescriptions();
    int checkedKinds = 0;
    for (int kind = 11; kind <= 28; ++kind)
    {
        const std::string name = "Play.Board" + std::to_string(kind) + "Range.Sphere";
        const float reach = std::stof(CallGameScript("GameBundleProbe", "ShotReach", std::to_string(kind)));
        for (const FileDescription& file : bundle.files)
            for (const ObjectDescription& object : file.objects)
            {
                if (object.className != "SphereCollider" || object.name != name)
                    continue;
                const FieldAssignment* radius = FieldNamed(object, "m_Radius");
                ASSERT_NE(nullptr, radius) << name;
                EXPECT_LE(std::stof(radius->value.text), reach) << "kind " << kind;
                ++checkedKinds;
            }
    }
    EXPECT_EQ(18, checkedKinds);
}

// The boot scene's keeper: one object of mainData carrying the saved
// progress, then the settings (which load from the progress as they wake),
// then the music player, so that all three live as long as the kept
// settings; no other scene has a music player that would take over from
// the kept one (the pause in a level starts the last woken player's music).
TEST(GameBundleContent, TheKeeperCarriesProgressSettingsAndTheOnlyMusicPlayerInThatOrder)
{
    const BundleDescription bundle = ContentDescriptions();
    std::vector<std::string> musicPlayers;
    const ObjectDescription* keeper = nullptr;
    std::vector<std::string> keeperScripts;
    for (const FileDescription& file : bundle.files)
        for (const ObjectDescription& object : file.objects)
        {
            const FieldAssignment* script = FieldNamed(object, "m_Script");
            if (object.className != "MonoBehaviour" || script == nullptr)
                continue;
            if (script->value.text == "Script.MusicPlayer")
                musicPlayers.push_back(file.path + " " + FieldNamed(object, "m_GameObject")->value.text);
        }
    ASSERT_EQ(1u, musicPlayers.size()) << testing::PrintToString(musicPlayers);
    const std::string keeperName = musicPlayers[0].substr(musicPlayers[0].find(' ') + 1);
    EXPECT_EQ("mainData", musicPlayers[0].substr(0, musicPlayers[0].find(' ')));
    for (const FileDescription& file : bundle.files)
        for (const ObjectDescription& object : file.objects)
            if (object.name == keeperName)
                keeper = &object;
    ASSERT_NE(nullptr, keeper);
    ASSERT_NE(nullptr, FieldNamed(*keeper, "m_Name"));
    EXPECT_EQ("PersistentSettings", FieldNamed(*keeper, "m_Name")->value.text);
    // The scripts of the keeper's components, in their order.
    for (const DescribedValue& component : FieldNamed(*keeper, "m_Component")->value.items)
        for (const FileDescription& file : bundle.files)
            for (const ObjectDescription& object : file.objects)
                if (component.items.size() == 2 && object.name == component.items[1].text && FieldNamed(object, "m_Script"))
                    keeperScripts.push_back(FieldNamed(object, "m_Script")->value.text);
    EXPECT_EQ(std::vector<std::string>({ "Script.SavedProgress", "Script.PersistentSettings", "Script.MusicPlayer" }),
              keeperScripts);
}

struct Tap
{
    double time;
    int x, y;
};

struct GameRun
{
    PlayerRun run;
    std::string frames;
    std::string wav;
};

// A run of the default game on the device script of the taps, on a fresh
// home of its own unless the caller names one.
GameRun RunGame(const std::string& name, const std::string& api, const std::vector<Tap>& taps, double end,
                const std::string& home = "")
{
    static PlayerTestFolder folder;
    GameRun out;
    const std::string events = folder.Sub(name + api + ".txt");
    {
        std::ofstream script(events);
        for (const Tap& t : taps)
            script << t.time << " touch began 1 " << t.x << " " << t.y << "\n" << t.time + 0.1 << " touch ended 1\n";
        script << end << " end\n";
    }
    out.frames = folder.Sub(name + "Frames" + api);
    out.wav = folder.Sub(name + "Audio" + api + ".wav");
    out.run = RunPlayer({ "--bundle", ZORVA_DEFAULT_BUNDLE_DIR, "--home", home.empty() ? folder.Sub(name + "Home" + api) : home, "--gl-api", api,
                          "--events", events, "--frames-out", out.frames, "--every", std::to_string(kEvery), "--audio-out",
                          out.wav });
    return out;
}

// Lines that tell of a fault: errors (the scripts' and the engine's, a
// scene load refused), exceptions, the tile's unset level, the engine's
// repairs of what it loaded. The GL extension list is not a log line.
std::vector<std::string> FaultLines(const PlayerRun& run)
{
    std::vector<std::string> faults;
    for (const std::string& line : run.OutLines())
    {
        if (line.compare(0, 3, "GL_") == 0)
            continue;
        if (line.find("rror") != std::string::npos || line.find("xception") != std::string::npos ||
            line.find("build settings") != std::string::npos || line.find("level number was not set") != std::string::npos ||
            line.find("CheckConsistency") != std::string::npos)
            faults.push_back(line);
    }
    return faults;
}

struct Probe
{
    double time;
    int x, y;
    FramePixel colour;
    const char* what;
};

void ExpectFrames(const GameRun& run, const std::vector<Probe>& probes)
{
    for (const Probe& probe : probes)
    {
        const int frame = int(probe.time * 30 / kEvery + 0.5) * kEvery;
        char file[32];
        std::snprintf(file, sizeof file, "/frame-%06d.png", frame);
        PNGTestImage image;
        if (!ReadPNGForTest(run.frames + file, image))
        {
            ADD_FAILURE() << "no frame " << frame << " for " << probe.what;
            continue;
        }
        ASSERT_EQ(480, image.width);
        ASSERT_EQ(320, image.height);
        const FramePixel seen = PixelOf(image, probe.x, probe.y);
        EXPECT_TRUE(NearColour(probe.colour, seen)) << probe.what << " at " << probe.time << " s (" << probe.x << ", "
                                                     << probe.y << "): " << ShowColour(seen) << " for "
                                                     << ShowColour(probe.colour);
    }
}

// How many pixels of a frame's rows y0 to y1 are near white (set texts).
int WhitePixels(const GameRun& run, double time, int y0, int y1)
{
    const int frame = int(time * 30 / kEvery + 0.5) * kEvery;
    char file[32];
    std::snprintf(file, sizeof file, "/frame-%06d.png", frame);
    PNGTestImage image;
    if (!ReadPNGForTest(run.frames + file, image))
        return -1;
    int count = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < image.width; ++x)
            count += NearColour({ 255, 255, 255 }, PixelOf(image, x, y), 40) ? 1 : 0;
    return count;
}

// A run of the default game opened at one scene by the test opener in its
// boot scene, told by the device's store what to open and which level's end
// to stand in for.
// An api of "1" or "2" offers only that device; none, the player's choice.
GameRun OpenScene(const std::string& name, int scene, double seconds,
                  const std::vector<std::pair<std::string, int>>& integers = {},
                  const std::vector<std::pair<std::string, std::string>>& texts = {}, const std::string& api = "")
{
    static PlayerTestFolder folder;
    GameRun out;
    const std::string home = folder.Sub(name + "Home" + api);
    std::vector<std::pair<std::string, int>> stored = integers;
    stored.push_back({ "tests.scene", scene });
    EXPECT_TRUE(WriteDeviceStore(home, stored, texts));
    out.frames = folder.Sub(name + "Frames" + api);
    std::vector<std::string> arguments = { "--bundle", GameFixtureBundle("GameOpened"), "--home", home, "--seconds",
                                           std::to_string(seconds), "--frames-out", out.frames, "--every", std::to_string(kEvery) };
    if (!api.empty())
        arguments.insert(arguments.end(), { "--gl-api", api });
    out.run = RunPlayer(arguments);
    return out;
}

// Every scene of the build loads on its own without a fault line and draws
// as itself: its clear colour, or for the intro its first slide, for the
// list its rows' picture and for play the first level's start prompt
// (a fresh level 1 waits for its tap).
TEST(GameScenesOpened, EachSceneLoadsWithoutAFaultLineAndDrawsItself)
{
    struct Case
    {
        int scene;
        int x, y;
        FramePixel colour;
        const char* what;
    };
    const Case cases[] = {
        { 1, 3, 3, { 30, 60, 120 }, "the intro's first slide" },
        { 2, 5, 160, { 20, 31, 56 }, "the briefing's clear" },
        { 3, 5, 160, { 26, 41, 26 }, "the level selection's clear" },
        { 4, 5, 160, { 38, 26, 51 }, "the menu's clear" },
        { 5, 5, 160, { 31, 26, 15 }, "the results' clear" },
        { 6, 400, 40, { 51, 51, 51 }, "the showcase's clear" },
        { 7, 5, 160, { 26, 26, 36 }, "the pages' clear" },
        { 8, 150, 160, { 40, 160, 60 }, "the play scene's start prompt" },
        { 9, 256, 17, { 250, 200, 80 }, "the list's first row's picture" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const GameRun run = OpenScene("Scene" + std::to_string(c.scene), c.scene, 2.5);
        ASSERT_TRUE(run.run.exited && run.run.exitCode == 0) << run.run.Describe();
        const std::string opened = "Opener: scene " + std::to_string(c.scene);
        int openings = 0;
        for (const std::string& line : run.run.OutLines())
            openings += line.substr(0, line.find_last_not_of(' ') + 1) == opened ? 1 : 0;
        EXPECT_EQ(1, openings) << run.run.Describe();
        EXPECT_EQ(std::vector<std::string>(), FaultLines(run.run));
        ExpectFrames(run, { { 2.4, c.x, c.y, c.colour, c.what } });
    }
}


PNGTestImage FrameAt(const GameRun& run, double time)
{
    const int frame = int(time * 30 / kEvery + 0.5) * kEvery;
    char file[32];
    std::snprintf(file, sizeof file, "/frame-%06d.png", frame);
    PNGTestImage image;
    EXPECT_TRUE(ReadPNGForTest(run.frames + file, image)) << "no frame " << frame;
    return image;
}

// The results after level 3 won with 13 of 15 lives and a score of 2100 on
// a fresh home: the screen's and each medal's log line, the title, the
// three values as the engine lays them out (a score bonus of 2100 / 20 =
// 105, 13 lives at a tenth of it, 130, and their total 235), the three
// medals at their end points and the new best's badge (on the second
// device held against the reference crop of the screen); after a lost level
// 1 the lost line, the values 105, 0 and 105 and no medal in view, the
// badge shown for its total, a best on a fresh home too. Each value with a
// digit changed is not what the frame shows. On both devices. The
// orthographic camera shows 32 pixels a unit about (5.1, 0.5); the medals
// end at y -0.73, x 3.0, 5.2 and 7.2, the badge at x 10.2.
TEST(GameScenesOpened, TheResultsCountAWonLevelUpToItsMedalsAndBadgeAndALostOneToNone)
{
    const int medalX[3] = { 173, 242, 307 }, endY = 200, badgeX = 403;
    const FramePixel medalCentres[3] = { { 250, 200, 150 }, { 250, 250, 255 }, { 255, 250, 180 } }, badge{ 200, 30, 40 };
    const char* const valueObjects[3] = { "ScoreBonusValue", "LivesBonusValue", "TotalValue" };
    struct Case
    {
        const char* outcome;
        int level, livesLost;
        const char* line;
        int medals;
        const char* values[3];
        const char* wrongValues[3];
    };
    const Case cases[] = {
        { "won", 3, 2, "Results of level 3, outcome levelWon", 3, { "105", "130", "235" }, { "106", "180", "285" } },
        { "lost", 1, 15, "Results of level 1, outcome levelLost", 0, { "105", "0", "105" }, { "103", "8", "185" } },
    };
    for (const char* api : { "2", "1" })
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.outcome) + " on api " + api);
            const GameRun run = OpenScene(std::string("Results") + c.outcome, 5, 11.0,
                                          { { "tests.level", c.level }, { "tests.startingLives", 15 }, { "tests.livesLost", c.livesLost },
                                            { "tests.score", 2100 } },
                                          { { "tests.outcome", c.outcome } }, api);
            ASSERT_TRUE(run.run.exited && run.run.exitCode == 0) << run.run.Describe();
            EXPECT_EQ(std::vector<std::string>(), FaultLines(run.run));
            int lines = 0;
            for (const std::string& line : run.run.OutLines())
                lines += line.compare(0, std::strlen(c.line), c.line) == 0 ? 1 : 0;
            EXPECT_EQ(4, lines) << "once from the screen and once from each medal";

            const PNGTestImage last = FrameAt(run, 10.8);
            ASSERT_EQ(480, last.width);
            EXPECT_GT(TextPixels(last, 240, 26), 60) << "the title";
            for (int row = 0; row < 3; ++row)
            {
                EXPECT_TRUE(FrameShowsContentText(last, valueObjects[row], c.values[row]));
                EXPECT_FALSE(FrameShowsContentText(last, valueObjects[row], c.wrongValues[row]));
            }
            for (int m = 0; m < 3; ++m)
            {
                const FramePixel seen = PixelOf(last, medalX[m], endY);
                EXPECT_EQ(m < c.medals, NearColour(medalCentres[m], seen, 24)) << "medal " << m + 1 << ": " << ShowColour(seen);
            }
            // Either total beats the fresh home's record of 0.
            EXPECT_TRUE(NearColour(badge, PixelOf(last, badgeX, endY), 24)) << "the badge";
            // The won screen's title, values, labelled medals and badge as
            // the reference run showed them.
            if (std::string(api) == "2" && c.medals == 3)
                ExpectReferenceCrops(run.frames, kEvery, { { "results-won", 10.8, 60, 0, 380, 235 } });
        }
}

// The level selection's frame shows tiles 1 to openTiles open (their open
// look's middle) and the others locked.
void ExpectOpenTiles(const PNGTestImage& frame, int openTiles)
{
    ASSERT_EQ(480, frame.width);
    for (int tile = 1; tile <= 9; ++tile)
    {
        int x, y;
        LevelTilePoint(tile, x, y);
        const FramePixel seen = PixelOf(frame, x, y);
        EXPECT_EQ(tile <= openTiles, NearColour(kOpenTileLook, seen)) << "tile " << tile << ": " << ShowColour(seen);
    }
}

// The menu's continue button and the level selection's tiles follow the
// saved progress the keeper loads: a fresh home opens three levels and has
// no saved game; a store with five unlocked and a game in progress opens
// five and shows the continue button's saved look; a count edited beyond
// the last level opens the nine tiles there are.
TEST(GameScenesOpened, TheContinueButtonAndTheTilesShowTheStoresProgress)
{
    const FramePixel noSave{ 70, 60, 60 }, saved{ 190, 120, 40 };
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, int>> store;
        int openTiles;
        bool savedGame;
    };
    const Case cases[] = {
        { "Fresh", {}, 3, false },
        { "Five", { { "progress.unlockedLevels", 5 }, { "progress.inProgress", 1 }, { "progress.level", 5 }, { "progress.mode", 1 } }, 5, true },
        { "Edited", { { "progress.unlockedLevels", 12 } }, 9, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const GameRun menu = OpenScene(std::string("Menu") + c.name, 4, 1.5, c.store);
        ASSERT_TRUE(menu.run.exited && menu.run.exitCode == 0) << menu.run.Describe();
        EXPECT_EQ(std::vector<std::string>(), FaultLines(menu.run));
        const FramePixel button = PixelOf(FrameAt(menu, 1.4), 190, 158);
        EXPECT_TRUE(NearColour(c.savedGame ? saved : noSave, button)) << "continue: " << ShowColour(button);

        const GameRun select = OpenScene(std::string("Select") + c.name, 3, 1.5, c.store);
        ASSERT_TRUE(select.run.exited && select.run.exitCode == 0) << select.run.Describe();
        EXPECT_EQ(std::vector<std::string>(), FaultLines(select.run));
        ExpectOpenTiles(FrameAt(select, 1.4), c.openTiles);
    }
}

class GameMenusRun : public ::testing::TestWithParam<const char*>
{
};

// Boot, the intro's three slides filling the view (their own backgrounds at
// the corners), the menu, the level selection with the first three tiles
// open and the fourth locked (a tap on it changes nothing), tile 1, and the
// first level's briefing with its heading set and its three start buttons;
// the menu's music and the click in the device's sound.
// Screen points from the top left; menu cameras show 27.7 pixels a unit
// about the screen's middle.
TEST_P(GameMenusRun, BootIntroMenuLevelSelectionAndBriefingEachShowInTheFrames)
{
    const GameRun run = RunGame("Walk", GetParam(),
                                { { 13.0, 240, 105 },   // play
                                  { 14.5, 151, 160 },   // tile 4: locked
                                  { 15.3, 151, 88 } },  // tile 1: the briefing
                                17.0);
    ASSERT_TRUE(run.run.exited && run.run.exitCode == 0) << run.run.Describe();
    EXPECT_EQ(std::vector<std::string>(), FaultLines(run.run));

    const FramePixel slide1{ 30, 60, 120 }, slide2{ 110, 40, 40 }, slide3{ 20, 80, 50 };
    const FramePixel menuClear{ 38, 26, 51 }, selectClear{ 26, 41, 26 }, briefingClear{ 20, 31, 56 };
    ExpectFrames(run, {
        { 2.0, 3, 3, slide1, "the first slide's top left" },
        { 2.0, 476, 316, slide1, "the first slide's bottom right" },
        { 5.5, 3, 3, slide2, "the second slide's top left" },
        { 5.5, 476, 316, slide2, "the second slide's bottom right" },
        { 9.5, 3, 3, slide3, "the third slide's top left" },
        { 9.5, 476, 316, slide3, "the third slide's bottom right" },
        { 12.5, 5, 160, menuClear, "the menu's clear" },
        { 12.5, 190, 105, { 60, 150, 70 }, "the play button" },
        { 12.5, 190, 158, { 70, 60, 60 }, "the continue button without a saved game" },
        { 14.2, 5, 160, selectClear, "the level selection's clear" },
        { 14.2, 126, 88, { 70, 160, 80 }, "tile 1 open" },
        { 14.2, 214, 88, { 70, 160, 80 }, "tile 2 open" },
        { 14.2, 303, 88, { 70, 160, 80 }, "tile 3 open" },
        { 15.1, 5, 160, selectClear, "the level selection after the locked tile's tap" },
        { 16.5, 5, 160, briefingClear, "the briefing's clear" },
        { 16.5, 71, 221, { 60, 150, 70 }, "the first mode's start button" },
        { 16.5, 210, 221, { 180, 140, 40 }, "the second mode's start button" },
        { 16.5, 349, 221, { 170, 60, 50 }, "the third mode's start button" },
    });
    // The locked tile 4 shows its checker, one of its two greys.
    const int lockedFrame = int(14.2 * 30 / kEvery + 0.5) * kEvery;
    char file[32];
    std::snprintf(file, sizeof file, "/frame-%06d.png", lockedFrame);
    PNGTestImage image;
    ASSERT_TRUE(ReadPNGForTest(run.frames + file, image));
    const FramePixel locked = PixelOf(image, 126, 160);
    EXPECT_TRUE(NearColour({ 50, 50, 55 }, locked) || NearColour({ 70, 70, 75 }, locked)) << ShowColour(locked);
    // The briefing's texts are set: its heading in the bold face (rows 40
    // to 50, below where the level selection's title was) and the
    // description's two lines under it.
    EXPECT_GT(WhitePixels(run, 16.5, 40, 50), 200) << "no heading";
    EXPECT_GT(WhitePixels(run, 16.5, 68, 80), 100) << "no description";
    EXPECT_GT(WhitePixels(run, 16.5, 86, 98), 100) << "no second line of the description";

    // The sound: the intro is silent; the menu's music (a tone rising from
    // 330 to 440 Hz, looped) plays while the menu is shown and goes with
    // it; the locked tile (its collider off) does not click, the open one
    // clicks as it opens the briefing.
    audiotest::Wav wav;
    std::string error;
    ASSERT_TRUE(audiotest::ReadWav(run.wav, &wav, &error)) << error;
    const auto span = [&](double from, double to) {
        return audiotest::Channel(wav.samples, wav.channels, 0, (size_t)(from * wav.rate), (size_t)(to * wav.rate));
    };
    EXPECT_LT(audiotest::Rms(span(3.0, 10.0)), 0.01) << "sound in the intro";
    for (double from = 11.9; from < 12.9; from += 0.25)
    {
        EXPECT_GT(audiotest::Rms(span(from, from + 0.2)), 0.05) << "no music at " << from << " s";
        const double tone = audiotest::DominantFrequency(span(from, from + 0.2), wav.rate, 200, 600);
        EXPECT_GT(tone, 320) << from;
        EXPECT_LT(tone, 450) << from;
    }
    EXPECT_LT(audiotest::Rms(span(14.0, 14.45)), 0.01) << "the music went on in the level selection";
    EXPECT_EQ(0u, audiotest::JumpOnsets(span(14.45, 15.25), 0.05f, 4800).size()) << "a click for the locked tile";
    const std::vector<long> clicks = audiotest::JumpOnsets(span(15.25, 16.0), 0.05f, 4800);
    ASSERT_EQ(1u, clicks.size()) << "one click for tile 1's tap";
    const double at = 15.25 + (double)clicks[0] / wav.rate;
    EXPECT_GT(at, 15.3);
    EXPECT_LT(at, 15.5);
}

// `make run`'s device script (Content/demo-events.txt) with `make run`'s
// frames (every tenth): through the menus into the first level in mode 1,
// a maze of keepers and blocks built as the bounties come in, and walkers
// in it to the end: no level is lost, the two blocks of the top corridor
// show their stone and the keepers beside them their grey bodies, and
// each of the last 30 frames shows a walker's health bar on the board.
// The board objects aim at the walking units by their tags, so no line
// tells of an undefined tag or any other fault.
TEST(GameMenusRun, TheDemoRunBuildsAMazeAndEndsWithWalkersInItAndNoLevelLost)
{
    static PlayerTestFolder folder;
    GameRun run;
    run.frames = folder.Sub("DemoFrames");
    run.run = RunPlayer({ "--bundle", ZORVA_DEFAULT_BUNDLE_DIR, "--home", folder.Sub("DemoHome"), "--events",
                          std::string(ZORVA_CONTENT_DIR) + "/demo-events.txt", "--frames-out", run.frames, "--every", "10" });
    ASSERT_TRUE(run.run.exited && run.run.exitCode == 0) << run.run.Describe();
    EXPECT_EQ(std::vector<std::string>(), FaultLines(run.run));
    for (const std::string& line : run.run.OutLines())
        EXPECT_EQ(std::string::npos, line.find("levelLost")) << line;

    const std::vector<std::string> written = ListFiles(run.frames);
    ASSERT_GE(written.size(), 30u);
    PNGTestImage last;
    ASSERT_TRUE(ReadPNGForTest(run.frames + "/" + written.back(), last));
    // Cells (13, 12) and (14, 12) hold blocks, (15, 12) and (16, 12)
    // keepers: the play camera shows 11.85 pixels a unit about (6.89, 0).
    const auto cellPixel = [&](int column, int row) {
        const double x = 240 + ((column + 0.5) * 1.335 - 13.36 - 6.89) * 320.0 / 27.0;
        const double y = 160 - ((row + 0.5) * 1.727 - 12.95) * 320.0 / 27.0;
        return PixelOf(last, int(x), int(y));
    };
    for (int column : { 13, 14 })
        EXPECT_TRUE(NearColour({ 201, 193, 175 }, cellPixel(column, 12), 12)) << "no block in column " << column << ": "
                                                                             << ShowColour(cellPixel(column, 12));
    for (int column : { 15, 16 })
        EXPECT_TRUE(NearColour({ 115, 115, 115 }, cellPixel(column, 12), 12)) << "no keeper in column " << column << ": "
                                                                             << ShowColour(cellPixel(column, 12));
    for (size_t i = written.size() - 30; i < written.size(); ++i)
    {
        PNGTestImage frame;
        ASSERT_TRUE(ReadPNGForTest(run.frames + "/" + written[i], frame));
        int bars = 0;
        for (int y = 6; y < 310; ++y)
            for (int x = 6; x < 310; ++x)
                bars += NearColour({ 38, 204, 51 }, PixelOf(frame, x, y), 20) ? 1 : 0;
        EXPECT_GE(bars, 10) << "no walker in " << written[i];
    }
}

// How many pixels of the showcase's spot, right of its panel (the square
// of 80 by 100 pixels about (301, 131)), are in a colour.
int SpotPixels(const PNGTestImage& frame, bool (*colour)(const FramePixel&))
{
    int count = 0;
    for (int y = 81; y <= 181; ++y)
        for (int x = 262; x <= 341; ++x)
            count += colour(PixelOf(frame, x, y)) ? 1 : 0;
    return count;
}

// The showcase steps through the game's explosions and effects: it opens
// on the fire blast, and each tap on the panel's first button (the
// selected entry's name) makes the next entry at the spot, which the frames
// show in its own colour and none of the others': the fire blast's orange,
// the frost wave's blue, the shard burst's green shards, the ember
// fountain's violet block (its sparks may take the ice colour), then the
// fire blast again; no line tells of a fault.
TEST_P(GameMenusRun, TheShowcaseStepsThroughTheGamesExplosionsAndEffectsShowingEachInTurn)
{
    std::vector<Tap> taps = { { 18.0, 412, 282 } };  // the menu's showcase button
    for (double at : { 21.0, 24.0, 27.0, 30.0 })
        taps.push_back({ at, 132, 152 });  // the panel's first button
    const GameRun run = RunGame("Showcase", GetParam(), taps, 31.5);
    ASSERT_TRUE(run.run.exited && run.run.exitCode == 0) << run.run.Describe();
    EXPECT_EQ(std::vector<std::string>(), FaultLines(run.run));

    typedef bool (*Colour)(const FramePixel&);
    const Colour orange = [](const FramePixel& p) { return p.r > 150 && p.r > p.g + 40 && p.g > p.b + 30; };
    const Colour blue = [](const FramePixel& p) { return p.b > 150 && p.b > p.r + 40; };
    const Colour green = [](const FramePixel& p) { return p.g > 120 && p.g > p.r + 40 && p.g > p.b + 30; };
    const Colour violet = [](const FramePixel& p) { return p.b > 120 && p.r > p.g + 40 && p.b > p.g + 60; };
    struct Step
    {
        double time;
        const char* entry;
        Colour own;
        int least;
        std::vector<Colour> absent;
    };
    const Step steps[] = {
        { 19.0, "the fire blast", orange, 1500, { blue, green, violet } },
        { 22.0, "the frost wave", blue, 3000, { orange, green, violet } },
        { 25.0, "the shard burst", green, 400, { orange, blue, violet } },
        { 28.0, "the ember fountain", violet, 300, { orange, green } },
        { 31.0, "the fire blast again", orange, 1500, { blue, green, violet } },
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.entry);
        const PNGTestImage frame = FrameAt(run, step.time);
        ASSERT_EQ(480, frame.width);
        EXPECT_GT(SpotPixels(frame, step.own), step.least);
        for (Colour other : step.absent)
            EXPECT_LT(SpotPixels(frame, other), 20);
    }
}

// The showcase's menu button rides with its camera: after the panel's far
// view and after its near view, a tap where its label stands loads the
// menu.
TEST_P(GameMenusRun, TheShowcasesMenuButtonLeadsBackAfterEitherView)
{
    const GameRun run = RunGame("ShowcaseViews", GetParam(),
                                { { 13.0, 412, 282 },   // the menu's showcase button
                                  { 15.0, 132, 225 },   // the panel's far view
                                  { 16.0, 423, 285 },   // the menu button
                                  { 17.5, 412, 282 },   // the showcase again
                                  { 19.5, 132, 200 },   // the near view
                                  { 20.5, 423, 285 } }, // the menu button
                                22.0);
    ASSERT_TRUE(run.run.exited && run.run.exitCode == 0) << run.run.Describe();
    EXPECT_EQ(std::vector<std::string>(), FaultLines(run.run));
    const FramePixel menuClear{ 38, 26, 51 }, showcaseClear{ 51, 51, 51 };
    ExpectFrames(run, {
        { 15.8, 5, 5, showcaseClear, "the showcase in its far view" },
        { 16.8, 5, 160, menuClear, "the menu after the far view" },
        { 20.3, 5, 5, showcaseClear, "the showcase in its near view" },
        { 21.5, 5, 160, menuClear, "the menu after the near view" },
    });
}

// After level 1 lost on a fresh home (the lost playthrough's script), the
// results' last frame shows the level's total (its score bonus, as stored
// for its best) as score bonus and total, and no lives bonus; the store
// keeps the saved progress's own unlocked count, the fresh home's 0, and
// the keeper reads it as three open levels: the next run's level selection
// opens tiles 1 to 3 and locks the others.
TEST(GameMenusRun, AfterTheFirstLevelIsLostOnAFreshHomeTheNextRunOpensTheFirstThreeTiles)
{
    static PlayerTestFolder folder;
    const std::string home = folder.Sub("LostHome"), frames = folder.Sub("LostFrames");
    const PlayerRun lost = RunPlayer({ "--bundle", ZORVA_DEFAULT_BUNDLE_DIR, "--home", home, "--events",
                                       std::string(ZORVA_CONTENT_DIR) + "/Playthrough/level1-lost.txt", "--frames-out",
                                       frames, "--every", "30" });
    ASSERT_TRUE(lost.exited && lost.exitCode == 0) << lost.Describe();
    EXPECT_EQ(std::vector<std::string>(), FaultLines(lost));
    const std::vector<std::string> lines = lost.OutLines();
    EXPECT_NE(lines.end(), std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
                  return line.compare(0, 37, "Results of level 1, outcome levelLost") == 0;
              })) << lost.Describe();
    std::map<std::string, StoredValue> stored;
    std::string error;
    ASSERT_TRUE(ReadStoreFile(home + "/Library/Preferences/com.zorva.game.prefs", stored, error)) << error;
    ASSERT_EQ(1u, stored.count("progress.unlockedLevels"));
    EXPECT_EQ(0, stored["progress.unlockedLevels"].integer);
    const std::vector<std::string> written = ListFiles(frames);
    ASSERT_FALSE(written.empty());
    PNGTestImage last;
    ASSERT_TRUE(ReadPNGForTest(frames + "/" + written.back(), last));
    const std::string total = std::to_string(stored["progress.record1"].integer);
    EXPECT_TRUE(FrameShowsContentText(last, "ScoreBonusValue", total));
    EXPECT_TRUE(FrameShowsContentText(last, "LivesBonusValue", "0"));
    EXPECT_TRUE(FrameShowsContentText(last, "TotalValue", total));

    const GameRun next = RunGame("AfterLost", "2", { { 13.0, 240, 105 } }, 14.5, home);
    ASSERT_TRUE(next.run.exited && next.run.exitCode == 0) << next.run.Describe();
    EXPECT_EQ(std::vector<std::string>(), FaultLines(next.run));
    const PNGTestImage frame = FrameAt(next, 14.2);
    EXPECT_TRUE(NearColour({ 26, 41, 26 }, PixelOf(frame, 5, 160))) << "not the level selection";
    ExpectOpenTiles(frame, 3);
}

INSTANTIATE_TEST_SUITE_P(BothDevices, GameMenusRun, ::testing::Values("2", "1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "2" ? "GLES20" : "GLES11";
                         });

// From the menu: the pages (the first page is the first field's maze, the
// next button turns to the second), back to the menu, the scrolling list
// (its rows' picture), back, and the showcase (its clear, the explosion it
// opens on, its way back), back again; every scene loads without a fault
// line.
TEST(GameMenusRun, ThePagesTheListAndTheShowcaseOpenFromTheMenuAndLeadBack)
{
    const GameRun run = RunGame("Visit", "2",
                                { { 12.5, 240, 210 },   // the pages
                                  { 13.5, 448, 143 },   // next: page 2
                                  { 14.5, 52, 288 },    // the menu button: the menu
                                  { 15.5, 68, 282 },    // the list
                                  { 17.0, 434, 288 },   // its menu button
                                  { 18.0, 412, 282 },   // the showcase
                                  { 20.0, 423, 285 } }, // its menu button
                                21.5);
    ASSERT_TRUE(run.run.exited && run.run.exitCode == 0) << run.run.Describe();
    EXPECT_EQ(std::vector<std::string>(), FaultLines(run.run));
    const FramePixel menuClear{ 38, 26, 51 }, pagesClear{ 26, 26, 36 };
    ExpectFrames(run, {
        { 13.2, 5, 160, pagesClear, "the pages' clear" },
        // The first field's layout, 5 pixels a cell, on the first page at
        // (116, 36) of the display's 332 x 210 pixels from (74, 38): its top
        // left cell is wall.
        { 13.2, 192, 76, { 90, 70, 50 }, "the first page's wall" },
        { 14.2, 120, 64, { 30, 40, 60 }, "the second page's background" },
        { 14.2, 32, 143, { 240, 240, 200 }, "the back arrow shown on page 2" },
        { 15.2, 5, 160, menuClear, "the menu again" },
        { 16.5, 256, 17, { 250, 200, 80 }, "the list's first row's picture" },
        { 17.6, 5, 160, menuClear, "the menu after the list" },
        { 19.5, 400, 40, { 51, 51, 51 }, "the showcase's clear" },
        { 21.2, 5, 160, menuClear, "the menu after the showcase" },
    });
    // The showcased fire blast, made as the showcase starts at its spot
    // right of the panel: its fire, glow and sparks cover much of the
    // square of 60 pixels about (291, 131), which is otherwise clear.
    const PNGTestImage showcase = FrameAt(run, 19.0);
    int lit = 0;
    for (int y = 101; y <= 161; ++y)
        for (int x = 261; x <= 321; ++x)
            lit += NearColour({ 51, 51, 51 }, PixelOf(showcase, x, y), 40) ? 0 : 1;
    EXPECT_GT(lit, 1000) << "no explosion in the showcase";
}
} // namespace

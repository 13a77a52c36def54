// A fresh level 9 played without defence in the player program
// (Tests/Fixtures/Game/LevelWalkScene.bundle.txt): after the countdown the
// first wave's units walk the grid's route from the entry to the exit; in
// the PNG frames each unit's quad shows the sheet cell of its type's row and
// its walking direction where the probe's logged position projects it, and
// no sheet colour lies off the route's cells; each unit that walks
// off the board costs a life, which the HUD shows; the first escape sounds
// the goal alarm in the --audio-out WAV; two runs of the same device give
// the same log and frames, and the ES 1.1 device the same log and the units where they are logged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Utilities/File.h"
#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/AudioAnalysis.h"
#include "Tests/Support/PNGTestReader.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const int kRate = 48000;
const long kFrameSamples = kRate / 30;
const int kEvery = 15;
// The board's cells as the grid lays them out.
const double kCellWidth = (double)1.335f, kCellHeight = (double)1.727f;
const double kOffsetX = (double)13.36f, kOffsetY = (double)12.95f;

struct WalkRun
{
    PlayerRun run;
    std::vector<std::string> lines;
    std::vector<std::string> frameFiles;
    std::string framesDir;
    std::string wav;
};

WalkRun RunLevel(PlayerTestFolder& folder, const char* name, const char* glApi = "2", const char* seconds = "40")
{
    WalkRun result;
    result.framesDir = folder.Sub(std::string(name) + "Frames");
    result.wav = folder.Sub(std::string(name) + ".wav");
    result.run = RunPlayer({ "--bundle", GameFixtureBundle("LevelWalk"), "--home", folder.Sub(std::string(name) + "Home"), "--seconds",
                             seconds, "--frames-out", result.framesDir, "--every", std::to_string(kEvery), "--audio-out", result.wav,
                             "--gl-api", glApi });
    result.lines = LoggedAfterPrefix(result.run, "LevelWalk: ");
    for (const std::string& line : LoggedAfterPrefix(result.run, "Wave spawner: "))
        result.lines.push_back("spawner " + line);
    result.frameFiles = ListFiles(result.framesDir);
    std::sort(result.frameFiles.begin(), result.frameFiles.end());
    return result;
}

struct RGB
{
    int r, g, b;
};

// y counted from the bottom, as the camera's screen.
RGB At(const PNGTestImage& image, int x, int y)
{
    const uint8_t* p = &image.pixels[size_t(image.height - 1 - y) * image.width * image.channels + size_t(x) * image.channels];
    return { p[0], p[1], p[2] };
}

// The units' sheet, top row first, as the scene lists its cells.
const RGB kSheet[16] = { { 0, 255, 0 },     { 0, 0, 255 },     { 255, 255, 0 },   { 0, 64, 255 },
                         { 0, 255, 255 },   { 255, 128, 0 },   { 128, 0, 255 },   { 0, 128, 0 },
                         { 0, 0, 128 },     { 128, 128, 0 },   { 128, 0, 128 },   { 0, 128, 128 },
                         { 255, 128, 128 }, { 128, 255, 128 }, { 128, 128, 255 }, { 255, 255, 128 } };

bool Near(RGB c, RGB want)
{
    return std::abs(c.r - want.r) < 24 && std::abs(c.g - want.g) < 24 && std::abs(c.b - want.b) < 24;
}

// The sheet cell of a frame's lower-left uv: v counts rows up from the
// bottom, the sheet lists them from the top.
RGB CellOf(float u, float v)
{
    const int column = (int)std::lround(u * 4), rowFromBottom = (int)std::lround(v * 4);
    return kSheet[(3 - rowFromBottom) * 4 + column];
}

bool IsSheetColour(RGB c)
{
    for (const RGB& cell : kSheet)
        if (Near(c, cell))
            return true;
    return false;
}

// The board position on screen: 16 pixels a unit about the centre.
double ScreenX(double x)
{
    return 160 + 16 * x;
}

double ScreenY(double y)
{
    return 240 + 16 * y;
}

// The rest of a logged route line: its cells as "column,row" words.
std::vector<std::pair<int, int>> RouteCells(std::istringstream& in)
{
    std::vector<std::pair<int, int>> cells;
    std::string cell;
    while (in >> cell)
        cells.push_back({ std::atoi(cell.c_str()), std::atoi(cell.c_str() + cell.find(',') + 1) });
    return cells;
}

int ColumnAt(double x)
{
    return (int)std::floor((x + kOffsetX) / kCellWidth);
}

int RowAt(double y)
{
    return (int)std::floor((y + kOffsetY) / kCellHeight);
}

TEST(LevelWalkPlayerTest, TheFirstWaveWalksTheRouteAndEachEscapeCostsALifeTheFirstSoundingTheAlarm)
{
    PlayerTestFolder folder;
    WalkRun first = RunLevel(folder, "First");
    ASSERT_TRUE(first.run.exited && first.run.exitCode == 0) << first.run.Describe();

    // The route as cells, and the units' logged places by frame.
    std::set<std::pair<int, int>> route;
    std::map<int, std::vector<std::pair<double, double>>> places;
    std::map<int, std::vector<std::pair<float, float>>> frames;  // each unit's sheet frame
    std::vector<std::pair<int, int>> lives;  // lives, frame
    std::string waveStart;
    for (const std::string& line : first.lines)
    {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "route")
        {
            for (const auto& cell : RouteCells(in))
                route.insert(cell);
        }
        else if (word == "frame")
        {
            int frame = 0, type = 0;
            std::string unit;
            double x = 0, y = 0;
            float u = 0, v = 0;
            in >> frame >> unit >> type >> x >> y >> u >> v;
            places[frame].push_back({ x, y });
            frames[frame].push_back({ u, v });
            // The quad shows its type's row: types 1, 14 and 5 the second
            // from the bottom, 6, 2 and 3 the bottom one.
            if (type == 1)
            {
                EXPECT_EQ(0.25f, v) << line;
            }
            if (type == 6)
            {
                EXPECT_EQ(0.0f, v) << line;
            }
            // The open field's route runs to the right: the first column.
            EXPECT_EQ(0.0f, u) << line;
        }
        else if (word == "lives")
        {
            int count = 0, frame = 0;
            std::string at, frameWord;
            in >> count >> at >> frameWord >> frame;
            lives.push_back({ count, frame });
        }
        else if (word == "spawner" && waveStart.empty())
            waveStart = line;
    }
    // Level 9's open field: entry (0, 8), exit (19, 8), walls on the border.
    ASSERT_FALSE(route.empty()) << first.run.Describe();
    EXPECT_TRUE(route.count({ 0, 8 }));
    EXPECT_TRUE(route.count({ 19, 8 }));
    for (const auto& cell : route)
        EXPECT_TRUE(cell.first >= 0 && cell.first < 20 && cell.second >= 1 && cell.second <= 13) << cell.first << "," << cell.second;
    EXPECT_TRUE(waveStart == "spawner wave 0 starts with 1 units from table B" || waveStart == "spawner wave 0 starts with 2 units from table A")
        << waveStart;
    const size_t units = waveStart.find(" 2 units") != std::string::npos ? 2 : 1;

    // Every logged place lies on a route cell, or on the two units walked
    // past the exit; the units appear only after the countdown.
    ASSERT_FALSE(places.empty()) << first.run.Describe();
    EXPECT_GT(places.begin()->first, 450) << "no unit before the countdown ends";
    for (const auto& frame : places)
        for (const auto& p : frame.second)
        {
            const int column = ColumnAt(p.first), row = RowAt(p.second);
            EXPECT_TRUE(route.count({ column, row }) || (column >= 19 && row == 8))
                << "frame " << frame.first << " at " << p.first << "," << p.second;
        }

    // The frames: red where a unit is logged, none off the route's cells.
    int checkedUnits = 0;
    for (const auto& frame : places)
    {
        const size_t index = frame.first / kEvery - 1;
        ASSERT_LT(index, first.frameFiles.size());
        PNGTestImage image;
        ASSERT_TRUE(ReadPNGForTest(first.framesDir + "/" + first.frameFiles[index], image));
        ASSERT_EQ(320, image.width);
        for (size_t k = 0; k < frame.second.size(); ++k)
        {
            const auto& p = frame.second[k];
            const int x = (int)ScreenX(p.first), y = (int)ScreenY(p.second);
            if (x < 4 || x >= 316)
                continue;
            ++checkedUnits;
            const RGB want = CellOf(frames[frame.first][k].first, frames[frame.first][k].second);
            const RGB got = At(image, x, y);
            EXPECT_TRUE(Near(got, want)) << "frame " << frame.first << " unit at " << p.first << "," << p.second << ": " << got.r << ","
                                         << got.g << "," << got.b;
        }
        // The HUD's texts sit at the top, far above row 8. A unit's quad
        // (1.5 x 2.115) may reach past its cell by its own half size.
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < image.width; ++x)
                if (IsSheetColour(At(image, x, y)))
                {
                    const double bx = (x + 0.5 - 160) / 16, by = (y + 0.5 - 240) / 16;
                    bool onRoute = false;
                    for (const auto& cell : route)
                    {
                        const double cx = (cell.first + 0.5) * kCellWidth - kOffsetX, cy = (cell.second + 0.5) * kCellHeight - kOffsetY;
                        onRoute = onRoute || (std::fabs(bx - cx) <= kCellWidth / 2 + 0.75 && std::fabs(by - cy) <= kCellHeight / 2 + 1.06);
                    }
                    EXPECT_TRUE(onRoute) << "a unit's colour off the route at " << x << "," << y << " in frame " << frame.first;
                }
    }
    EXPECT_GT(checkedUnits, 10);

    // The lives: the level's start, then one less for each escape.
    ASSERT_GE(lives.size(), 1u + units) << first.run.Describe();
    const int start = lives[lives.size() - 1 - units].first;
    for (size_t i = 0; i < units; ++i)
        EXPECT_EQ(start - 1 - (int)i, lives[lives.size() - units + i].first);
    const int escape = lives[lives.size() - units].second;
    EXPECT_GT(escape, places.begin()->first);
    // Until then only the first wave's units walk.
    for (const auto& frame : places)
    {
        if (frame.first < escape)
        {
            EXPECT_LE(frame.second.size(), units) << "frame " << frame.first;
        }
    }

    // The alarm's tone from the first escape: the clip of a second and a
    // half plays out before the routine's stop two seconds on, at the
    // quarter volume the scene gives the source.
    audiotest::Wav wav;
    std::string error;
    ASSERT_TRUE(audiotest::ReadWav(first.wav, &wav, &error)) << error;
    const std::vector<float> left = audiotest::Channel(wav.samples, 2, 0);
    // The countdown's first tick starts with the probe's first frame.
    const long firstTick = audiotest::FirstAbove(left, 0.001f);
    ASSERT_GE(firstTick, 0);
    const long at = firstTick + (long)(escape - 1) * kFrameSamples;
    ASSERT_GT(left.size(), (size_t)(at + 3 * kRate)) << first.run.Describe();
    const long onset = at - kRate + audiotest::FirstAbove(std::vector<float>(left.begin() + at - kRate, left.end()), 0.001f);
    EXPECT_LE(std::labs(onset - at), 2 * kFrameSamples) << "the alarm starts with the escape, " << (onset - at) / kFrameSamples
                                                        << " frames from the lives' change";
    const std::vector<float> during(left.begin() + onset + kFrameSamples, left.begin() + onset + kRate);
    EXPECT_GT(audiotest::ToneLevel(during, 440, kRate), 0.03) << "the alarm's tone";
    EXPECT_LT(audiotest::ToneLevel(during, 660, kRate), 0.01) << "not the tick's";
    const std::vector<float> after(left.begin() + onset + kRate * 3 / 2 + 2 * kFrameSamples, left.begin() + onset + 3 * kRate);
    EXPECT_LT(audiotest::Rms(after), 0.001) << "over once the clip ends";

    WalkRun second = RunLevel(folder, "Second");
    ASSERT_TRUE(second.run.exited && second.run.exitCode == 0) << second.run.Describe();
    EXPECT_EQ(first.lines, second.lines) << "the same log";
    ASSERT_EQ(first.frameFiles.size(), second.frameFiles.size());
    for (size_t i = 0; i < first.frameFiles.size(); ++i)
    {
        std::string a, b;
        ASSERT_TRUE(ReadWholeFile(first.framesDir + "/" + first.frameFiles[i], a));
        ASSERT_TRUE(ReadWholeFile(second.framesDir + "/" + second.frameFiles[i], b));
        EXPECT_TRUE(a == b) << "frame " << kEvery * (i + 1) << " differs";
    }

    // On the other device the same run, its units red where they are logged.
    WalkRun older = RunLevel(folder, "Older", "1");
    ASSERT_TRUE(older.run.exited && older.run.exitCode == 0) << older.run.Describe();
    EXPECT_EQ(first.lines, older.lines) << "the same log";
    int seen = 0;
    for (const auto& frame : places)
    {
        PNGTestImage image;
        ASSERT_TRUE(ReadPNGForTest(older.framesDir + "/" + older.frameFiles[frame.first / kEvery - 1], image));
        for (const auto& p : frame.second)
        {
            const int x = (int)ScreenX(p.first), y = (int)ScreenY(p.second);
            if (x < 4 || x >= 316)
                continue;
            ++seen;
            EXPECT_TRUE(IsSheetColour(At(image, x, y))) << "frame " << frame.first << " unit at " << p.first << "," << p.second;
        }
    }
    EXPECT_EQ(checkedUnits, seen);
}

// A level (9 unless given) left in progress in the device home with these
// lives at this wave, on the easy difficulty.
void WriteSavedLevel(const std::string& home, int lives, int wavesDone, int level = 9, int unlocked = 9)
{
    ASSERT_TRUE(WriteDeviceStore(home, { { "progress.lives", lives }, { "progress.funds", 500 }, { "progress.score", 0 },
                                         { "progress.wavesDone", wavesDone }, { "progress.inProgress", 1 },
                                         { "progress.unlockedLevels", unlocked }, { "progress.level", level }, { "progress.mode", 1 } }));
}

// The frame of the first logged line that starts with the text, or -1.
int FrameOf(const std::vector<std::string>& lines, const std::string& start)
{
    for (const std::string& line : lines)
        if (line.compare(0, start.size(), start) == 0)
            return std::atoi(line.c_str() + line.find(" at frame ") + 10);
    return -1;
}

const char kNotInBuild[] = "couldn't be loaded because it has not been added to the build settings";

// With one life left the first escape ends the level as lost, in the frame
// the unit walks off (its wave ends with it) or the next: the result level
// is asked for (this bundle has none, so the controller keeps asking).
TEST(LevelWalkPlayerTest, WithOneLifeLeftTheFirstEscapeEndsTheLevelLost)
{
    PlayerTestFolder folder;
    WriteSavedLevel(folder.Sub("LostHome"), 1, 0);
    WalkRun run = RunLevel(folder, "Lost", "2", "35");
    ASSERT_TRUE(run.run.exited && run.run.exitCode == 0) << run.run.Describe();
    // The first wave's one unit: none walks again once it has walked off.
    int walkedOff = -1;
    for (const std::string& line : run.lines)
        if (line.compare(0, 10, "walking 0 ") == 0 && std::atoi(line.c_str() + line.find(" at frame ") + 10) > 450)
        {
            walkedOff = std::atoi(line.c_str() + line.find(" at frame ") + 10);
            break;
        }
    const int end = FrameOf(run.lines, "mode levelLost");
    ASSERT_GT(walkedOff, 450) << run.run.Describe();
    EXPECT_TRUE(end == walkedOff || end == walkedOff + 1) << "walked off at " << walkedOff << ", lost at " << end;
    EXPECT_NE(std::string::npos, (run.run.out + run.run.err).find(kNotInBuild));
    std::map<std::string, StoredValue> stored;
    std::string error;
    ASSERT_TRUE(ReadStoreFile(folder.Sub("LostHome") + "/Library/Preferences/com.zorva.game.prefs", stored, error)) << error;
    EXPECT_EQ(0, stored["progress.inProgress"].integer) << "no level in progress any more";
}

// Resumed at the last of its 30 waves with lives to spare, the level ends
// won when that wave's units are all done, and asks for the result level;
// the store keeps the lives its escapes left. Winning the highest unlocked
// level opens the next one, unless it is the last.
TEST(LevelWalkPlayerTest, ResumedAtTheLastWaveWithLivesLeftTheLevelEndsWonAtThatWavesEnd)
{
    const struct
    {
        int level, unlockedBefore, unlockedAfter;
    } rows[] = { { 9, 9, 9 }, { 8, 8, 9 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE("level " + std::to_string(row.level));
        PlayerTestFolder folder;
        WriteSavedLevel(folder.Sub("WonHome"), 60, 29, row.level, row.unlockedBefore);
        WalkRun run = RunLevel(folder, "Won", "2", "75");
        ASSERT_TRUE(run.run.exited && run.run.exitCode == 0) << run.run.Describe();
        const std::vector<std::string> starts = LoggedAfterPrefix(run.run, "Wave spawner: wave 29 starts with ");
        ASSERT_EQ(1u, starts.size()) << run.run.Describe();
        const int units = std::atoi(starts[0].c_str());
        const int end = FrameOf(run.lines, "mode levelWon");
        ASSERT_GT(end, 450) << run.run.Describe();
        for (const std::string& line : run.lines)
        {
            if (line.compare(0, 8, "escaped ") == 0)
            {
                EXPECT_LE(std::atoi(line.c_str() + line.find(" at frame ") + 10), end) << line;
            }
        }
        const std::string won = "mode levelWon at frame " + std::to_string(end) + " unlocked " + std::to_string(row.unlockedAfter);
        EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), won), run.lines.end()) << won;
        EXPECT_EQ(-1, FrameOf(run.lines, "mode levelLost")) << "never lost";
        EXPECT_NE(std::string::npos, (run.run.out + run.run.err).find(kNotInBuild));
        std::map<std::string, StoredValue> stored;
        std::string error;
        ASSERT_TRUE(ReadStoreFile(folder.Sub("WonHome") + "/Library/Preferences/com.zorva.game.prefs", stored, error)) << error;
        EXPECT_EQ(60 - units, stored["progress.lives"].integer) << "every unit of the wave escaped";
        EXPECT_EQ(0, stored["progress.inProgress"].integer);
        EXPECT_EQ(row.unlockedAfter, stored["progress.unlockedLevels"].integer);
    }
}

// Level 8's winding route resumed at its first wave: every logged unit
// stands on a route cell and its quad shows the sheet column of the way it
// walks there, so several columns in turn; the frames show each unit's
// cell colour where it is logged.
TEST(LevelWalkPlayerTest, OnLevel8sWindingRouteEachUnitShowsTheFrameOfTheWayItWalks)
{
    PlayerTestFolder folder;
    WriteSavedLevel(folder.Sub("WindingHome"), 20, 0, 8);
    WalkRun run = RunLevel(folder, "Winding", "2", "45");
    ASSERT_TRUE(run.run.exited && run.run.exitCode == 0) << run.run.Describe();
    std::vector<std::pair<int, int>> route;
    std::set<float> columns;
    int checked = 0;
    for (const std::string& line : run.lines)
    {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "route")
        {
            route = RouteCells(in);
            continue;
        }
        if (word != "frame")
            continue;
        int frame = 0, type = 0;
        std::string unit;
        double x = 0, y = 0;
        float u = 0, v = 0;
        in >> frame >> unit >> type >> x >> y >> u >> v;
        ASSERT_FALSE(route.empty());
        // The segment the unit is on: between the waypoints whose cells hold
        // it and the next; the frame follows that step (the last true of
        // right, left, up, down).
        const int column = ColumnAt(x), row = RowAt(y);
        size_t at = route.size();
        for (size_t i = 0; i < route.size(); ++i)
            if (route[i].first == column && route[i].second == row)
                at = i;
        ASSERT_LT(at, route.size()) << "off the route: " << line;
        columns.insert(u);
        if (at + 1 < route.size())
        {
            const int dx = route[at + 1].first - route[at].first, dy = route[at + 1].second - route[at].second;
            // A unit entering this cell may still show the step it came by.
            const int pdx = at > 0 ? route[at].first - route[at - 1].first : dx, pdy = at > 0 ? route[at].second - route[at - 1].second : dy;
            auto frameOf = [](int sx, int sy) { return sy < 0 ? 0.25f : sy > 0 ? 0.75f : sx < 0 ? 0.5f : 0.0f; };
            EXPECT_TRUE(u == frameOf(dx, dy) || u == frameOf(pdx, pdy)) << line;
        }
        PNGTestImage image;
        ASSERT_TRUE(ReadPNGForTest(run.framesDir + "/" + run.frameFiles[frame / kEvery - 1], image));
        const int px = (int)ScreenX(x), py = (int)ScreenY(y);
        if (px < 4 || px >= 316)
            continue;
        ++checked;
        EXPECT_TRUE(Near(At(image, px, py), CellOf(u, v))) << line;
    }
    EXPECT_GE(columns.size(), 3u) << "the route turns";
    EXPECT_GT(checked, 10);
}
}

// The game's play scene (Content/GamePlay.bundle.txt) in the player program,
// opened by name from a test's first scene on the 480 x 320 landscape
// screen: level 1 on the scene's own keeper, levels 8 and 9 under a keeper
// of the run. The frames show each level's ground cell by cell as its
// layout text draws it (and the overlay of levels 1 to 8 only), the board
// objects the device's drags placed at their cells, wave units only on the
// route's cells, a shot and the effects and bounties of kills; the WAV
// holds the countdown's ticks; the log holds no error. The pause button
// shows its overlay, whose resume button takes it away again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/AudioAnalysis.h"
#include "Tests/managed/Game/FramePixels.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
using namespace audiotest;

const int kEvery = 5;
const int kWidth = 480, kHeight = 320;
// The camera: orthographic, size 13.5, at x 6.89 looking down +z.
const double kPixelsPerUnit = 320.0 / 27.0, kCameraX = 6.89;
// The board's cells as the grid lays them out.
const double kCellWidth = 1.335, kCellHeight = 1.727, kOffsetX = 13.36, kOffsetY = 12.95;
const int kColumns = 20, kRows = 15;

// A cell's centre in frame pixels (x from the left, y from the top).
int CellPixelX(double column)
{
    return (int)std::lround(kWidth / 2.0 + ((column + 0.5) * kCellWidth - kOffsetX - kCameraX) * kPixelsPerUnit - 0.5);
}

int CellPixelY(double row)
{
    return (int)std::lround(kHeight / 2.0 - ((row + 0.5) * kCellHeight - kOffsetY) * kPixelsPerUnit - 0.5);
}

// The cell under a frame pixel; -1 off the board.
std::pair<int, int> CellAt(double x, double y)
{
    const double wx = (x + 0.5 - kWidth / 2.0) / kPixelsPerUnit + kCameraX;
    const double wy = (kHeight / 2.0 - (y + 0.5)) / kPixelsPerUnit;
    const int column = (int)std::floor((wx + kOffsetX) / kCellWidth), row = (int)std::floor((wy + kOffsetY) / kCellHeight);
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows)
        return { -1, -1 };
    return { column, row };
}

// A level's layout from the content's text: rows[r][c], row 0 at the
// bottom, as the ground picture is drawn from it.
std::vector<std::string> LayoutOf(int level)
{
    std::ifstream in(std::string(ZORVA_CONTENT_DIR) + "/Levels/Layouts.txt");
    std::vector<std::string> top;
    std::string line;
    bool inLevel = false;
    while (std::getline(in, line))
    {
        if (line.rfind("level ", 0) == 0)
        {
            if (inLevel)
                break;
            inLevel = line == "level " + std::to_string(level);
            continue;
        }
        if (inLevel && line.empty() && !top.empty())
            break;
        if (inLevel && !line.empty() && line[0] != '#')
            top.push_back(line);
    }
    std::reverse(top.begin(), top.end());
    return top;
}

struct PlayRun
{
    PlayerRun run;
    std::map<int, PNGTestImage> frames;
    std::string wav;
};

PlayRun RunPlay(PlayerTestFolder& folder, const char* bundle, const char* seconds, const std::string& events = "",
                const char* glApi = "2")
{
    PlayRun result;
    const std::string name = std::string(bundle) + "Gl" + glApi;
    const std::string frames = folder.Sub(name + "Frames");
    result.wav = folder.Sub(name + ".wav");
    std::vector<std::string> arguments = { "--bundle", GameFixtureBundle(bundle), "--home", folder.Sub(name + "Home"),
                                           "--seconds", seconds, "--frames-out", frames, "--every", std::to_string(kEvery),
                                           "--audio-out", result.wav, "--gl-api", glApi };
    if (!events.empty())
    {
        arguments.push_back("--events");
        arguments.push_back(events);
    }
    result.run = RunPlayer(arguments);
    result.frames = ReadFrames(frames, (int)(std::atof(seconds) * 30) + kEvery);
    return result;
}

// Lines of the log that tell of a failure: an exception, or a line that
// names an error (the renderer's extension list aside).
std::vector<std::string> ErrorLines(const PlayerRun& run)
{
    std::vector<std::string> found;
    std::istringstream in(run.out);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.rfind("GL_", 0) == 0)
            continue;
        if (line.find("Exception") != std::string::npos || line.find("rror") != std::string::npos ||
            line.find("no projectile") != std::string::npos || line.find("no route") != std::string::npos)
            found.push_back(line);
    }
    return found;
}

// Leaves the prompt's and the countdown's middle of the board out: the
// prompt shows over it on level 1 and the countdown's digits on every level.
bool UnderTheMiddleTexts(int x, int y)
{
    return x >= 80 && x <= 236 && y >= 128 && y <= 192;
}

struct Ground
{
    FramePixel wall{}, floor{};
};

// Every cell's centre shows the colour of its layout character: one for
// the walls, another for the floor, the entry and the exit apart from both.
Ground CheckGround(const PNGTestImage& image, int level)
{
    const std::vector<std::string> rows = LayoutOf(level);
    Ground ground;
    EXPECT_EQ(kRows, (int)rows.size()) << "level " << level;
    if ((int)rows.size() != kRows)
        return ground;
    std::map<char, std::vector<FramePixel>> seen;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
        {
            const int x = CellPixelX(c), y = CellPixelY(r);
            if (UnderTheMiddleTexts(x, y))
                continue;
            seen[rows[r][c]].push_back(PixelOf(image, x, y));
        }
    for (char kind : { 'X', '.', 'S', 'G' })
    {
        SCOPED_TRACE(std::string("level ") + std::to_string(level) + " cells '" + kind + "'");
        if (seen[kind].empty())
        {
            ADD_FAILURE() << "no such cell";
            return ground;
        }
        for (const FramePixel& p : seen[kind])
            EXPECT_TRUE(NearColour(p, seen[kind][0], 2)) << ShowColour(p) << " against " << ShowColour(seen[kind][0]);
    }
    ground.wall = seen['X'][0];
    ground.floor = seen['.'][0];
    EXPECT_FALSE(NearColour(ground.wall, ground.floor, 20)) << "level " << level;
    EXPECT_LT(ground.wall.r + ground.wall.g + ground.wall.b, ground.floor.r + ground.floor.g + ground.floor.b)
        << "walls darker than the floor";
    for (char kind : { 'S', 'G' })
    {
        EXPECT_FALSE(NearColour(seen[kind][0], ground.wall, 20)) << kind;
        EXPECT_FALSE(NearColour(seen[kind][0], ground.floor, 20)) << kind;
    }
    EXPECT_FALSE(NearColour(seen['S'][0], seen['G'][0], 20));
    return ground;
}

// The board's left rim, over a wall cell: the overlay's rim colour where
// the level has an overlay, the wall's own where it has none.
FramePixel LeftRim(const PNGTestImage& image)
{
    return PixelOf(image, 1, CellPixelY(3));
}

TEST(PlaySceneTest, EachLevelsGroundShowsItsLayoutCellByCellUnderTheOverlayOfLevelsOneToEightOnBothDevices)
{
    PlayerTestFolder folder;
    // The ES 1.1 device draws the same board.
    const struct
    {
        const char* bundle;
        int level;
        bool overlay;
        const char* glApi;
    } cases[] = { { "Play", 1, true, "2" }, { "Play8", 8, true, "2" }, { "Play9", 9, false, "2" }, { "Play8", 8, true, "1" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.bundle) + " on GL API " + c.glApi);
        PlayRun play = RunPlay(folder, c.bundle, "2", "", c.glApi);
        ASSERT_TRUE(play.run.exited && play.run.exitCode == 0) << play.run.Describe();
        EXPECT_TRUE(ErrorLines(play.run).empty()) << play.run.Describe();
        ASSERT_TRUE(play.frames.count(45)) << play.run.Describe();
        const PNGTestImage& image = play.frames[45];
        ASSERT_EQ(kWidth, image.width);
        ASSERT_EQ(kHeight, image.height);
        const Ground ground = CheckGround(image, c.level);
        EXPECT_EQ(!c.overlay, NearColour(LeftRim(image), ground.wall, 4)) << ShowColour(LeftRim(image));
    }
}

// Whether a pixel is none of the ground's colours.
bool OffGround(const FramePixel& p, const std::vector<FramePixel>& groundColours)
{
    for (const FramePixel& g : groundColours)
        if (NearColour(p, g, 6))
            return false;
    return true;
}

// The pixels of a frame's rectangle (both ends included) that pass the test.
template<class Test>
int CountPixels(const PNGTestImage& image, int left, int right, int top, int bottom, const Test& test)
{
    int count = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            count += test(PixelOf(image, x, y)) ? 1 : 0;
    return count;
}

// The pixels of a cell's inner area that are none of the ground's colours.
int ObjectPixelsInCell(const PNGTestImage& image, int column, int row, const std::vector<FramePixel>& groundColours)
{
    return CountPixels(image, CellPixelX(column) - 6, CellPixelX(column) + 6, CellPixelY(row) - 7, CellPixelY(row) + 7,
                       [&](const FramePixel& p) { return OffGround(p, groundColours); });
}

TEST(PlaySceneTest, LevelOnePlacesTheDraggedObjectsAtTheirCellsWalksUnitsOnTheRouteShootsAndTicksTheCountdown)
{
    PlayerTestFolder folder;
    PlayRun play = RunPlay(folder, "Play", "60", GameFixturePath("play-level1-taps.txt"));
    ASSERT_TRUE(play.run.exited && play.run.exitCode == 0) << play.run.Describe();
    EXPECT_TRUE(ErrorLines(play.run).empty()) << play.run.Describe();
    ASSERT_TRUE(play.frames.count(20) && play.frames.count(300) && play.frames.count(1350)) << play.run.Describe();

    const std::vector<std::string> layout = LayoutOf(1);
    ASSERT_EQ(kRows, (int)layout.size());
    // The ground's colours: walls, floor, entry, exit and the overlay's rim.
    const PNGTestImage& start = play.frames[20];
    const Ground ground = CheckGround(start, 1);
    std::vector<FramePixel> groundColours = { ground.wall, ground.floor, LeftRim(start) };
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            if (layout[r][c] == 'S' || layout[r][c] == 'G')
                groundColours.push_back(PixelOf(start, CellPixelX(c), CellPixelY(r)));

    // The five drags: nothing at the target cells before them, a board
    // object at each after, none at the touched cells below them.
    const std::pair<int, int> placed[] = { { 7, 8 }, { 2, 8 }, { 12, 8 }, { 6, 8 }, { 13, 8 } };
    for (const auto& cell : placed)
    {
        SCOPED_TRACE("cell " + std::to_string(cell.first) + "," + std::to_string(cell.second));
        EXPECT_EQ(0, ObjectPixelsInCell(play.frames[60], cell.first, cell.second, groundColours)) << "before the drags";
        EXPECT_GT(ObjectPixelsInCell(play.frames[300], cell.first, cell.second, groundColours), 60) << "after them";
        EXPECT_EQ(0, ObjectPixelsInCell(play.frames[300], cell.first, cell.second - 1, groundColours)) << "the touched cell";
    }

    // After the countdown: every larger patch of other colours on the board
    // away from the placed objects is a wave unit or an effect, centred on a
    // route cell (floor, entry or exit); small ones are shots and flashes.
    // Kind 11's shot is lime; the effects are drawn in whites, blues and
    // greens, the units in reds.
    // A kill's bounty rises in gold.
    int framesWithUnits = 0, unitPatches = 0, shotFrames = 0, effectFrames = 0, rewardFrames = 0;
    const FramePixel shotColour = { 153, 242, 51 };
    auto isEffect = [](const FramePixel& p) { return p.b >= 150 && p.g >= 140; };
    auto isReward = [](const FramePixel& p) { return p.r >= 200 && p.g > 150 && p.g < 230 && p.b < 90; };
    // A placed object's body and barrel.
    auto onPlaced = [&](int x, int y) {
        for (const auto& p : placed)
            if (std::abs(x - CellPixelX(p.first)) <= 13 && std::abs(y - CellPixelY(p.second)) <= 10)
                return true;
        return false;
    };
    for (const auto& entry : play.frames)
    {
        if (entry.first < 560)
            continue;
        const PNGTestImage& image = entry.second;
        std::vector<int> seen(size_t(kWidth * kHeight), 0);
        bool anyUnit = false, anyShot = false, anyEffect = false, anyReward = false;
        for (int y = 6; y < 308; ++y)
            for (int x = 6; x < 310; ++x)
            {
                anyShot = anyShot || NearColour(PixelOf(image, x, y), shotColour, 6);
                if (seen[size_t(y * kWidth + x)] || !OffGround(PixelOf(image, x, y), groundColours))
                    continue;
                if (onPlaced(x, y))
                    continue;
                anyEffect = anyEffect || isEffect(PixelOf(image, x, y));
                anyReward = anyReward || isReward(PixelOf(image, x, y));
                // The patch of off-ground pixels around it.
                std::vector<std::pair<int, int>> stack = { { x, y } };
                seen[size_t(y * kWidth + x)] = 1;
                long sx = 0, sy = 0, count = 0;
                while (!stack.empty())
                {
                    const auto p = stack.back();
                    stack.pop_back();
                    sx += p.first;
                    sy += p.second;
                    ++count;
                    for (const auto& d : { std::make_pair(1, 0), std::make_pair(-1, 0), std::make_pair(0, 1), std::make_pair(0, -1) })
                    {
                        const int nx = p.first + d.first, ny = p.second + d.second;
                        if (nx < 6 || nx >= 310 || ny < 6 || ny >= 308 || seen[size_t(ny * kWidth + nx)] ||
                            !OffGround(PixelOf(image, nx, ny), groundColours) || onPlaced(nx, ny))
                            continue;
                        seen[size_t(ny * kWidth + nx)] = 1;
                        stack.push_back({ nx, ny });
                    }
                }
                if (count < 60)
                    continue;
                const std::pair<int, int> centre = CellAt((double)sx / count, (double)sy / count);
                ASSERT_GE(centre.first, 0) << "frame " << entry.first;
                EXPECT_NE('X', layout[centre.second][centre.first])
                    << "frame " << entry.first << ": a unit on the wall cell " << centre.first << "," << centre.second;
                anyUnit = true;
                ++unitPatches;
            }
        framesWithUnits += anyUnit ? 1 : 0;
        shotFrames += anyShot ? 1 : 0;
        effectFrames += anyEffect ? 1 : 0;
        rewardFrames += anyReward ? 1 : 0;
    }
    EXPECT_GT(framesWithUnits, 50);
    EXPECT_GT(unitPatches, 100);
    EXPECT_GT(shotFrames, 0) << "a shot in some frame";
    EXPECT_GT(effectFrames, 0) << "a kill's effect in some frame";
    EXPECT_GT(rewardFrames, 0) << "a kill's bounty in some frame";

    // The countdown's ticks: the tick's tone (880 Hz) in each of the first
    // seconds after the prompt's tap, none before it.
    Wav wav;
    std::string error;
    ASSERT_TRUE(ReadWav(play.wav, &wav, &error)) << error;
    const std::vector<float> left = Channel(wav.samples, wav.channels, 0);
    auto tickLevel = [&](double from, double to) {
        double best = 0;
        for (double t = from; t + 0.05 <= to; t += 0.025)
        {
            const size_t begin = size_t(t * wav.rate), end = size_t((t + 0.05) * wav.rate);
            if (end > left.size())
                break;
            best = std::max(best, ToneLevel(std::vector<float>(left.begin() + begin, left.begin() + end), 880, wav.rate));
        }
        return best;
    };
    const double quiet = tickLevel(0.1, 0.9);
    int ticked = 0;
    for (int second = 1; second < 15; ++second)
        ticked += tickLevel(1.0 + second, 2.0 + second) > std::max(0.02, 10 * quiet) ? 1 : 0;
    EXPECT_GE(ticked, 13) << "quiet level " << quiet;
}
} // namespace

namespace
{
// A block (kind 3, from the palette's ItemPin) and keepers (kind 11): the
// block's cell shows the stone of its picture and none of a keeper's grey
// body, the keepers' cells the grey and no stone. Once the keepers hit and
// kill the walking units, no effect stays where it played: no pixel in
// the effects' colours off the placed objects is the same in two frames two
// seconds apart, as an effect left showing its last frame would be.
TEST(PlaySceneTest, ABlockLooksUnlikeAKeeperAndNoEffectStaysWhereItPlayed)
{
    PlayerTestFolder folder;
    PlayRun play = RunPlay(folder, "Play", "60", GameFixturePath("play-block-taps.txt"));
    ASSERT_TRUE(play.run.exited && play.run.exitCode == 0) << play.run.Describe();
    EXPECT_TRUE(ErrorLines(play.run).empty()) << play.run.Describe();
    ASSERT_TRUE(play.frames.count(300)) << play.run.Describe();

    const FramePixel stone = { 201, 193, 175 }, grey = { 115, 115, 115 };
    const auto inCell = [&](int column, int row, const FramePixel& colour) {
        return CountPixels(play.frames[300], CellPixelX(column) - 6, CellPixelX(column) + 6, CellPixelY(row) - 7,
                           CellPixelY(row) + 7, [&](const FramePixel& p) { return NearColour(p, colour, 6); });
    };
    EXPECT_GT(inCell(7, 8, stone), 20) << "the block";
    EXPECT_EQ(0, inCell(7, 8, grey)) << "the block";
    for (int column : { 2, 12, 6, 13 })
    {
        SCOPED_TRACE("keeper in column " + std::to_string(column));
        EXPECT_GT(inCell(column, 8, grey), 20);
        EXPECT_EQ(0, inCell(column, 8, stone));
    }

    const std::pair<int, int> placed[] = { { 7, 8 }, { 2, 8 }, { 12, 8 }, { 6, 8 }, { 13, 8 } };
    const auto onPlaced = [&](int x, int y) {
        for (const auto& cell : placed)
            if (std::abs(x - CellPixelX(cell.first)) <= 13 && std::abs(y - CellPixelY(cell.second)) <= 10)
                return true;
        return false;
    };
    const auto isEffect = [](const FramePixel& p) { return p.b >= 150 && p.g >= 140; };
    int effectFrames = 0;
    for (const auto& entry : play.frames)
    {
        const auto later = play.frames.find(entry.first + 60);
        if (entry.first < 450 || later == play.frames.end())
            continue;
        int shown = 0, stayed = 0;
        for (int y = 6; y < 308; ++y)
            for (int x = 6; x < 310; ++x)
            {
                const FramePixel p = PixelOf(entry.second, x, y);
                if (!isEffect(p) || onPlaced(x, y))
                    continue;
                ++shown;
                const FramePixel q = PixelOf(later->second, x, y);
                stayed += p.r == q.r && p.g == q.g && p.b == q.b ? 1 : 0;
            }
        effectFrames += shown > 0 ? 1 : 0;
        EXPECT_LE(stayed, 4) << "frames " << entry.first << " and " << later->first;
    }
    EXPECT_GT(effectFrames, 0) << "no effect played";
}
} // namespace

namespace
{
// The pause overlay's plate, navy, in a frame.
int NavyPixels(const PNGTestImage& image)
{
    return CountPixels(image, 0, 315, 0, image.height - 1, [](const FramePixel& p) { return NearColour(p, { 20, 26, 77 }, 6); });
}

TEST(PlaySceneTest, ThePauseButtonShowsItsOverlayWhoseResumeButtonTakesItAway)
{
    PlayerTestFolder folder;
    PlayRun play = RunPlay(folder, "Play", "8", GameFixturePath("play-pause-taps.txt"));
    ASSERT_TRUE(play.run.exited && play.run.exitCode == 0) << play.run.Describe();
    EXPECT_TRUE(ErrorLines(play.run).empty()) << play.run.Describe();
    const struct
    {
        int frame;
        bool overlay;
    } cases[] = { { 60, false }, { 120, true }, { 145, true }, { 210, false } };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(play.frames.count(c.frame)) << c.frame;
        const int navy = NavyPixels(play.frames[c.frame]);
        if (c.overlay)
            EXPECT_GT(navy, 2000) << "frame " << c.frame;
        else
            EXPECT_EQ(0, navy) << "frame " << c.frame;
    }
}
} // namespace

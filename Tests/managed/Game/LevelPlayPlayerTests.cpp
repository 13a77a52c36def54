// A level resumed from a saved board in the player program (Tests/Fixtures/
// Game/LevelPlayScene.bundle.txt, level 9 on the normal difficulty, its
// board written into the device home's store by this test): the restored
// units stand at their cells turned half round with their markers hidden
// and their cells taken, the HUD shows the saved counters, and in the
// frames each unit's colour is at its cell with its nose to -x, no marker
// shows and the level's ground is the grey of level 9 without its overlay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Utilities/File.h"
#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/PNGTestReader.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
struct Cell
{
    int kind, column, row;
};
const Cell kUnits[] = { { 11, 5, 10 }, { 11, 12, 4 }, { 13, 14, 11 } };

// A cell's centre as the grid computes it: in double from the float
// constants, rounded to float.
float CellX(int column)
{
    return (float)((column + 0.5) * (double)1.335f - (double)13.36f);
}

float CellY(int row)
{
    return (float)((row + 0.5) * (double)1.727f - (double)12.95f);
}

std::string Positions(int kind)
{
    std::string text;
    for (const Cell& cell : kUnits)
    {
        if (cell.kind != kind)
            continue;
        char part[96];
        std::snprintf(part, sizeof part, "%s%.9g|%.9g|2.6", text.empty() ? "" : "|", CellX(cell.column), CellY(cell.row));
        text += part;
    }
    return text;
}

// The saved level: 12 lives, 640 funds, score 900, three waves done, kinds
// 11 (two units, the first kind's key) and 13 (one, the third's).
void WriteSavedLevel(const std::string& home)
{
    ASSERT_TRUE(WriteDeviceStore(home,
                                 { { "progress.lives", 12 }, { "progress.funds", 640 }, { "progress.score", 900 },
                                   { "progress.wavesDone", 3 }, { "progress.inProgress", 1 }, { "progress.unlockedLevels", 9 },
                                   { "progress.level", 9 }, { "progress.mode", 2 }, { "progress.count0", 2 }, { "progress.count2", 1 } },
                                 { { "Pebble", Positions(11) }, { "Needle", Positions(13) } }));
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

bool Is(RGB c, int r, int g, int b)
{
    return std::abs(c.r - r) < 40 && std::abs(c.g - g) < 40 && std::abs(c.b - b) < 40;
}

TEST(LevelPlayPlayerTest, TheSavedBoardStandsTurnedAtItsCellsWithItsMarkersHiddenAndTheHudShowsTheSavedCounters)
{
    PlayerTestFolder folder;
    const std::string home = folder.Sub("Home");
    const std::string frames = folder.Sub("Frames");
    WriteSavedLevel(home);
    PlayerRun run = RunPlayer({ "--bundle", GameFixtureBundle("LevelPlay"), "--home", home, "--frames", "6", "--frames-out", frames });
    ASSERT_TRUE(run.exited && run.exitCode == 0) << run.Describe();
    EXPECT_EQ(std::vector<std::string>({ "hud 12 4/50 $640", "state lives 12 money 640 score 900 wave 3 paused False sound True effects True",
                                         "unit 11 cell 12,4 nose -x markers shown 0 blocked True",
                                         "unit 11 cell 5,10 nose -x markers shown 0 blocked True",
                                         "unit 13 cell 14,11 nose -x markers shown 0 blocked True" }),
              LoggedAfterPrefix(run, "GameLevel: "))
        << run.Describe();

    std::vector<std::string> files = ListFiles(frames);
    ASSERT_GE(files.size(), 3u);
    std::sort(files.begin(), files.end());
    PNGTestImage image;
    ASSERT_TRUE(ReadPNGForTest(frames + "/" + files[2], image));
    ASSERT_EQ(320, image.width);
    ASSERT_EQ(480, image.height);
    // 16 pixels a unit about the screen's centre.
    for (const Cell& cell : kUnits)
    {
        SCOPED_TRACE("kind " + std::to_string(cell.kind) + " at " + std::to_string(cell.column) + "," + std::to_string(cell.row));
        const int x = (int)(160 + 16 * CellX(cell.column)), y = (int)(240 + 16 * CellY(cell.row));
        const RGB body = At(image, x, y);
        EXPECT_TRUE(cell.kind == 11 ? Is(body, 255, 0, 0) : Is(body, 0, 0, 255)) << body.r << "," << body.g << "," << body.b;
        EXPECT_TRUE(Is(At(image, x - 13, y), 0, 255, 0)) << "the nose on the -x side";
        EXPECT_FALSE(Is(At(image, x + 13, y), 0, 255, 0)) << "no nose on the +x side";
        for (int dy : { -15, -14, 14, 15 })
            for (int dx = -10; dx <= 10; ++dx)
                EXPECT_FALSE(Is(At(image, x + dx, y + dy), 255, 255, 255)) << "a marker shows at " << dx << "," << dy;
    }
    int magenta = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            magenta += Is(At(image, x, y), 255, 0, 255) ? 1 : 0;
    EXPECT_EQ(0, magenta) << "the overlay and backdrop are off, the ground has level 9's material";
    EXPECT_TRUE(Is(At(image, 10, 10), 77, 77, 77)) << "the grey ground";
}
}

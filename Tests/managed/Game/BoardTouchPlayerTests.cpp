// The board's touch scripts in the player program on a fresh level 8
// (Tests/Fixtures/Game/BoardTouchScene.bundle.txt) driven by the device
// script Tests/Fixtures/Game/board-touch-taps.txt: a drag from the palette
// places a unit one row above the touched cell and the HUD's money drops by
// its price; a drag that would close the route places and charges nothing;
// taps on the unit show and hide its tinted range; its panels show their
// lines, buy an offer and sell the unit; the pause toggle holds the walking
// unit still and turns red; the speed toggle doubles its pace and blinks;
// the next-wave button calls a wave early and hides. Every check reads the
// probe's log lines and the presented frames, and a second run gives the
// same log and the same frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/PNGTestReader.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
struct TouchRun
{
    PlayerRun run;
    std::vector<std::string> lines;
    std::string frames;
    std::vector<std::string> files;
};

TouchRun RunBoard(PlayerTestFolder& folder, const char* name)
{
    TouchRun result;
    result.frames = folder.Sub(std::string(name) + "Frames");
    result.run = RunPlayer({ "--bundle", GameFixtureBundle("BoardTouch"), "--home", folder.Sub(std::string(name) + "Home"), "--events",
                             AppendPathName(ZORVA_FIXTURES_DIR, "Game/board-touch-taps.txt"), "--seconds", "10", "--frames-out",
                             result.frames, "--every", "1" });
    for (const std::string& line : LoggedAfterPrefix(result.run, "BoardTouch: "))
        result.lines.push_back(line);
    for (const std::string& line : LoggedAfterPrefix(result.run, "Wave spawner: "))
        result.lines.push_back("spawner " + line);
    result.files = ListFiles(result.frames);
    std::sort(result.files.begin(), result.files.end());
    return result;
}

// The frame number of a line "... at frame N".
int FrameOf(const std::string& line)
{
    const size_t at = line.rfind(" at frame ");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 10);
}

std::string WithoutFrame(const std::string& line)
{
    const size_t at = line.rfind(" at frame ");
    return at == std::string::npos ? line : line.substr(0, at);
}

// The lines of a kind ("money", "event", ...), without the walker's.
std::vector<std::string> Lines(const TouchRun& r, const std::string& kind)
{
    std::vector<std::string> out;
    for (const std::string& line : r.lines)
        if (line.compare(0, kind.size() + 1, kind + " ") == 0)
            out.push_back(WithoutFrame(line) + " @" + std::to_string(FrameOf(line)));
    return out;
}

// The walking unit's x in every frame it was logged.
std::map<int, float> WalkerX(const TouchRun& r)
{
    std::map<int, float> x;
    for (const std::string& line : r.lines)
        if (line.compare(0, 7, "walker ") == 0 && x.count(FrameOf(line)) == 0)
            x[FrameOf(line)] = std::stof(line.substr(7));
    return x;
}

struct RGB
{
    int r, g, b;
};

class Frames
{
public:
    explicit Frames(const TouchRun& r) : m_Run(r) {}

    // The colour at a touch point (from the top left) in the frame.
    RGB At(int frame, int x, int y)
    {
        PNGTestImage& image = Image(frame);
        if (image.width == 0 || x < 0 || y < 0 || x >= image.width || y >= image.height)
            return { -1, -1, -1 };
        const uint8_t* p = &image.pixels[size_t(y) * image.width * image.channels + size_t(x) * image.channels];
        return { p[0], p[1], p[2] };
    }

private:
    PNGTestImage& Image(int frame)
    {
        PNGTestImage& image = m_Images[frame];
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", frame);
        if (image.width == 0)
        {
            EXPECT_TRUE(ReadPNGForTest(m_Run.frames + "/" + name, image)) << name;
        }
        return image;
    }

    const TouchRun& m_Run;
    std::map<int, PNGTestImage> m_Images;
};

bool Is(RGB c, int r, int g, int b)
{
    return std::abs(c.r - r) < 40 && std::abs(c.g - g) < 40 && std::abs(c.b - b) < 40;
}

std::string Show(RGB c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// Touch points of the scene: the unit placed at cell (9, 8) stands at
// (-0.6775, 1.7295), 16 pixels a unit about the screen's centre.
const int kUnitX = 149, kUnitY = 212;

class BoardTouchPlayerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Folder = new PlayerTestFolder();
        s_First = new TouchRun(RunBoard(*s_Folder, "First"));
    }

    static void TearDownTestSuite()
    {
        delete s_First;
        delete s_Folder;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_First->run.exited && s_First->run.exitCode == 0) << s_First->run.Describe();
        ASSERT_EQ(301u, s_First->files.size()) << "ten seconds of frames, and the last";
    }

    static PlayerTestFolder* s_Folder;
    static TouchRun* s_First;
};

PlayerTestFolder* BoardTouchPlayerTest::s_Folder = nullptr;
TouchRun* BoardTouchPlayerTest::s_First = nullptr;

TEST_F(BoardTouchPlayerTest, ADragPlacesAUnitOneRowAboveTheTouchedCellAndOneThatWouldCloseTheRoutePlacesNothing)
{
    const TouchRun& r = *s_First;
    // Placed, bought into kind 12 and sold: only these events, in this order.
    EXPECT_EQ((std::vector<std::string>{ "event 1 kind 11 new 0 @23", "event 4 kind 11 new 0 @23", "event 2 kind 11 new 12 @108",
                                         "event 3 kind 12 new 0 @153", "event 4 kind 0 new 0 @153" }),
              Lines(r, "event"));
    // The preview follows the drag (first above the item, then above the
    // touched cell) and stays; the second one, over the cell that would
    // close the route at (7, 7), goes again.
    EXPECT_EQ((std::vector<std::string>{ "units  @1", "units 0@4,1 @18", "units 0@9,8 @20", "units 11@9,8 @23",
                                         "units 0@4,1,11@9,8 @33", "units 0@7,7,11@9,8 @35", "units 11@9,8 @38", "units 12@9,8 @108",
                                         "units  @153" }),
              Lines(r, "units"));
    EXPECT_EQ((std::vector<std::string>{ "money $800 @1", "money $700 @24", "money $200 @109", "money $500 @154" }), Lines(r, "money"))
        << "100 for the unit, 500 for the offer, 300 back for the sale";
    Frames frames(r);
    EXPECT_FALSE(Is(frames.At(15, kUnitX, kUnitY), 255, 0, 0)) << "before the drag the cell is empty";
    for (int frame : { 30, 40, 100 })
        EXPECT_TRUE(Is(frames.At(frame, kUnitX, kUnitY), 255, 0, 0)) << frame << ": " << Show(frames.At(frame, kUnitX, kUnitY));
    EXPECT_TRUE(Is(frames.At(120, kUnitX, kUnitY), 0, 0, 255)) << "kind 12's blue plate";
    EXPECT_FALSE(Is(frames.At(160, kUnitX, kUnitY), 0, 0, 255)) << "sold";
    // Cell (7, 7) at (106, 240) holds the second preview while dragged, and
    // nothing after its release.
    EXPECT_TRUE(Is(frames.At(36, 106, 240), 255, 0, 0)) << Show(frames.At(36, 106, 240));
    EXPECT_FALSE(Is(frames.At(40, 106, 240), 255, 0, 0)) << Show(frames.At(40, 106, 240));
}

TEST_F(BoardTouchPlayerTest, TapsOnTheUnitShowAndHideItsTintedRangeAndItsPanelsBuyAndSell)
{
    const TouchRun& r = *s_First;
    EXPECT_EQ((std::vector<std::string>{ "ranges  @1", "ranges hidden @18", "ranges hidden,hidden @33", "ranges hidden @38",
                                         "ranges shown tinted @48", "ranges hidden tinted @63", "ranges shown tinted @78",
                                         "ranges hidden tinted @93", "ranges hidden @108", "ranges shown tinted @123",
                                         "ranges hidden tinted @138", "ranges  @153" }),
              Lines(r, "ranges"));
    EXPECT_EQ((std::vector<std::string>{
                  "panel closed @1",
                  "panel open paired-offers-mode buttons at 131.707,297.03 195.708,297.03 [] [] [] [] [] [] [] [] @92",
                  "panel open paired-offers-mode buttons at 131.707,297.03 195.708,297.03 [Double Pin] [$500] [Power: 6] "
                  "[Reload 0.2 sec] [Iron Pin Post] [$15000] [Power: 150] [Reload 0.1 sec] @93",
                  "panel closed @108",
                  "panel open sale-screen buttons at 131.707,297.03 195.708,297.03 [] [] [] [] [] [] [] [] @137",
                  "panel open sale-screen buttons at 131.707,297.03 195.708,297.03 [Sell] [$300] [] [] [] [] [] [] @138",
                  "panel closed @153" }),
              Lines(r, "panel"));
    Frames frames(r);
    // The range: a green square a cell and a half about the unit.
    EXPECT_FALSE(Is(frames.At(45, kUnitX + 18, kUnitY), 0, 255, 0));
    EXPECT_TRUE(Is(frames.At(50, kUnitX + 18, kUnitY), 0, 255, 0)) << Show(frames.At(50, kUnitX + 18, kUnitY));
    EXPECT_FALSE(Is(frames.At(70, kUnitX + 18, kUnitY), 0, 255, 0));
    // The panel's dark plate where the clone stands, its two buy buttons,
    // the second offer's cannot-afford marker, and the lines' text.
    EXPECT_FALSE(Is(frames.At(90, 164, 308), 0, 0, 102));
    EXPECT_TRUE(Is(frames.At(95, 164, 308), 0, 0, 102)) << Show(frames.At(95, 164, 308));
    EXPECT_TRUE(Is(frames.At(95, 132, 297), 255, 255, 0)) << Show(frames.At(95, 132, 297));
    EXPECT_TRUE(Is(frames.At(95, 196, 297), 255, 255, 0)) << Show(frames.At(95, 196, 297));
    int white = 0;
    for (int y = 320; y < 380; ++y)
        for (int x = 30; x < 290; ++x)
            white += Is(frames.At(95, x, y), 255, 255, 255) ? 1 : 0;
    EXPECT_GT(white, 200) << "the panel's lines are written";
    EXPECT_FALSE(Is(frames.At(110, 164, 308), 0, 0, 102)) << "closed after the purchase";
}

TEST_F(BoardTouchPlayerTest, ThePauseHoldsTheWalkerStillTheSpeedToggleDoublesItsPaceAndBlinksAndTheNextWaveComesEarly)
{
    const TouchRun& r = *s_First;
    EXPECT_EQ((std::vector<std::string>{ "paused False Green @1", "paused True Red @183", "paused False Green @213" }), Lines(r, "paused"));
    EXPECT_EQ((std::vector<std::string>{ "fast False @1", "fast True @228", "fast False @258" }), Lines(r, "fast"));
    const std::map<int, float> x = WalkerX(r);
    ASSERT_TRUE(x.count(182) && x.count(212) && x.count(213)) << "the walker is on the board then";
    for (int f = 183; f <= 212; ++f)
        EXPECT_EQ(x.at(182), x.at(f)) << "held at frame " << f;
    EXPECT_GT(x.at(213), x.at(212)) << "walking again";
    // Its usual step of a frame (the median of its moves) while normal and
    // while fast; at cell centres it may stand a frame or catch up.
    std::vector<float> normal, fast;
    for (int f = 150; f < 258; ++f)
    {
        if (!x.count(f) || !x.count(f - 1) || (f > 182 && f <= 213))
            continue;
        const float step = x.at(f) - x.at(f - 1);
        if (step > 0)
            (f > 228 ? fast : normal).push_back(step);
    }
    ASSERT_GT(normal.size(), 20u);
    ASSERT_GT(fast.size(), 20u);
    std::sort(normal.begin(), normal.end());
    std::sort(fast.begin(), fast.end());
    const float normalStep = normal[normal.size() / 2], fastStep = fast[fast.size() / 2];
    EXPECT_NEAR(2.0f * normalStep, fastStep, 0.002f) << normalStep << " " << fastStep;
    Frames frames(r);
    EXPECT_TRUE(Is(frames.At(170, 32, 32), 0, 255, 0)) << "the running look";
    EXPECT_TRUE(Is(frames.At(190, 32, 32), 255, 0, 0)) << "the paused look";
    EXPECT_TRUE(Is(frames.At(220, 32, 32), 0, 255, 0)) << "running again";
    // The speed toggle in frames 220 to 265: shown; from the first fast
    // frame hidden and shown in turn, 0.3 s (nine frames) each, its blink
    // clock having run since the start; shown once normal.
    std::string blink;
    for (int f = 220; f <= 265; ++f)
        blink += Is(frames.At(f, 80, 32), 255, 255, 255) ? '1' : '0';
    ASSERT_EQ(46u, blink.size());
    EXPECT_EQ(std::string(9, '1'), blink.substr(0, 9));
    EXPECT_EQ(std::string(9, '0'), blink.substr(9, 9));
    EXPECT_EQ(std::string(9, '1'), blink.substr(18, 9));
    EXPECT_EQ(std::string(9, '0'), blink.substr(27, 9));
    EXPECT_EQ(std::string(10, '1'), blink.substr(36, 10));
    // The next-wave button: tapped at 5.5 s, it hides and the controller
    // may start a wave at once, which starts one.
    EXPECT_EQ((std::vector<std::string>{ "next wave button shown @1", "next wave button hidden @168" }), Lines(r, "next"));
    EXPECT_EQ((std::vector<std::string>{ "ready True @1", "ready False @63", "ready True @168", "ready False @169" }), Lines(r, "ready"));
    EXPECT_TRUE(Is(frames.At(160, 288, 32), 0, 255, 255));
    EXPECT_FALSE(Is(frames.At(175, 288, 32), 0, 255, 255));
    const std::vector<std::string> walkers = Lines(r, "walkers");
    ASSERT_GE(walkers.size(), 3u);
    EXPECT_EQ("walkers 1 @63", walkers[1]);
    EXPECT_EQ("walkers 2", walkers[2].substr(0, 9)) << "the early wave's first unit";
}

TEST_F(BoardTouchPlayerTest, TheSameDeviceScriptTwiceGivesTheSameLogAndTheSameFrames)
{
    TouchRun second = RunBoard(*s_Folder, "Second");
    ASSERT_TRUE(second.run.exited && second.run.exitCode == 0) << second.run.Describe();
    EXPECT_EQ(s_First->lines, second.lines);
    ASSERT_EQ(s_First->files, second.files);
    for (const std::string& file : s_First->files)
    {
        std::string a, b;
        ASSERT_TRUE(ReadWholeFile(s_First->frames + "/" + file, a));
        ASSERT_TRUE(ReadWholeFile(second.frames + "/" + file, b));
        EXPECT_TRUE(a == b) << file;
    }
}
}

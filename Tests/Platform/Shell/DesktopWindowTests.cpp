// The desktop window's choices that need no display: its scale for a
// desktop, and the fingers its mouse makes on the touch screen (and when a
// press waits for the next refresh). What it shows and what the desktop's
// events do reach the player are the window tests of Tests/Classes/Main
// (under a display server of their own).
#include "Platform/GL/GLPresentedFrames.h"
#include "Platform/Shell/DesktopWindow.h"
#include "Platform/Shell/MouseFingers.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// "-1 began (80, 150) taps 1", a change a line.
std::vector<std::string> Describe(const std::vector<FingerChange>& changes)
{
    static const char* const kPhases[] = {"began", "moved", "stationary", "ended", "cancelled"};
    std::vector<std::string> lines;
    for (const FingerChange& change : changes)
    {
        std::ostringstream line;
        line << change.finger << " " << kPhases[change.phase];
        if (change.phase == kTouchPhaseBegan || change.phase == kTouchPhaseMoved)
            line << " (" << change.location.x << ", " << change.location.y << ")";
        if (change.phase == kTouchPhaseBegan)
            line << " taps " << change.tapCount;
        lines.push_back(line.str());
    }
    return lines;
}

typedef std::vector<std::string> Lines;
} // namespace

TEST(DesktopWindowScale, TheLargestWholeScaleAtWhichTheScreenFitsTurnedEitherWay)
{
    const struct
    {
        int screenWidth, screenHeight, desktopWidth, desktopHeight, scale;
    } rows[] = {
        // 480 along the desktop's 1080 twice; 1440 x 960 would not fit turned.
        {320, 480, 1920, 1080, 2},
        {480, 320, 1920, 1080, 2},
        {320, 480, 1080, 1920, 2},
        {320, 480, 2560, 1440, 3},
        {320, 480, 960, 959, 1},
        {320, 480, 960, 960, 2},
        // A desktop too small for the screen still shows it, at 1.
        {640, 960, 1024, 768, 1},
        {320, 480, 0, 0, 1},
        {0, 480, 1920, 1080, 1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.scale, DesktopWindow::ChooseScale(row.screenWidth, row.screenHeight, row.desktopWidth,
                                                        row.desktopHeight))
            << row.screenWidth << "x" << row.screenHeight << " on " << row.desktopWidth << "x" << row.desktopHeight;
}

namespace
{
// A frame whose pixel (x, y) is (x, y, x + y, 255), top row first.
GLPresentedFrame CountingFrame(int width, int height)
{
    GLPresentedFrame frame;
    frame.width = width;
    frame.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame.pixels.insert(frame.pixels.end(), {uint8_t(x), uint8_t(y), uint8_t(x + y), 255});
    return frame;
}
} // namespace

// Each frame pixel becomes a square of scale x scale window pixels, its
// channels where the window's layout puts them (the alpha channel is the
// layer's, not the window's: its bits stay 0); the rows asked for land from
// their window row on, and the window's padding at the end of a row is left alone.
TEST(DesktopWindowPixels, EachFramePixelIsAScaleSquareInTheWindowsLayout)
{
    const GLPresentedFrame frame = CountingFrame(3, 4);
    for (int scale : {1, 2, 3})
    {
        SCOPED_TRACE(scale);
        const size_t pitchWords = 3 * scale + 1;
        const uint32_t untouched = 0xdeadbeef;
        std::vector<uint32_t> window(pitchWords * 4 * scale, untouched);
        // The rows after the first, as a changed band is drawn.
        const DesktopFrameRows rows{1, 3};
        ScaleFrameRows(frame, rows, scale, DesktopPixelLayout{16, 8, 0}, &window[pitchWords * scale], pitchWords * 4);
        for (int y = 0; y < 4 * scale; ++y)
            for (size_t x = 0; x < pitchWords; ++x)
            {
                const uint32_t got = window[y * pitchWords + x];
                const int fx = static_cast<int>(x) / scale, fy = y / scale;
                if (fy < 1 || x == pitchWords - 1)
                    EXPECT_EQ(untouched, got) << x << ", " << y;
                else
                    EXPECT_EQ(uint32_t(fx) << 16 | uint32_t(fy) << 8 | uint32_t(fx + fy), got) << x << ", " << y;
            }
    }
    std::vector<uint32_t> bgr(3);
    ScaleFrameRows(frame, DesktopFrameRows{2, 1}, 1, DesktopPixelLayout{0, 8, 16}, bgr.data(), 12);
    EXPECT_EQ((std::vector<uint32_t>{0x020200, 0x030201, 0x040202}), bgr);
}

TEST(DesktopWindowPixels, OnlyTheRunsOfRowsAFrameChangesAreDrawnAgain)
{
    const GLPresentedFrame before = CountingFrame(4, 6);
    GLPresentedFrame after = before;
    auto describe = [](const std::vector<DesktopFrameRows>& bands) {
        std::string text;
        for (const DesktopFrameRows& band : bands)
            text += std::to_string(band.first) + "+" + std::to_string(band.count) + " ";
        return text;
    };
    EXPECT_EQ("", describe(ChangedFrameRows(before.pixels, after)));
    // One byte of rows 1, 2 and 5 each: two runs.
    after.pixels[1 * 16 + 3] ^= 1;
    after.pixels[2 * 16 + 15] ^= 1;
    after.pixels[5 * 16] ^= 1;
    EXPECT_EQ("1+2 5+1 ", describe(ChangedFrameRows(before.pixels, after)));
    // Nothing to compare with (the first frame, a turned screen): every row.
    EXPECT_EQ("0+6 ", describe(ChangedFrameRows(std::vector<uint8_t>(), after)));
    const GLPresentedFrame turned = CountingFrame(6, 4);
    EXPECT_EQ("0+4 ", describe(ChangedFrameRows(before.pixels, turned)));
}

// A 480 x 320 point screen in a window of scale 2.
class MouseFingersTest : public ::testing::Test
{
protected:
    void SetUp() override { mouse.SetGeometry(960, 640, 480, 320); }
    MouseFingers mouse;
};

TEST_F(MouseFingersTest, TheLeftButtonIsOneFingerAtThePointerInScreenPoints)
{
    EXPECT_EQ((Lines{"-1 began (80, 150) taps 1"}), Describe(mouse.Press(kMouseButtonLeft, 160, 300, 1)));
    EXPECT_TRUE(mouse.IsPointerFingerDown());
    EXPECT_EQ((Lines{"-1 moved (90.5, 151)"}), Describe(mouse.Move(181, 302)));
    // A move within the same point's pixels, or none, changes nothing.
    EXPECT_EQ(Lines{}, Describe(mouse.Move(181, 302)));
    // The release lands where the mouse is let go.
    EXPECT_EQ((Lines{"-1 moved (100, 160)", "-1 ended"}), Describe(mouse.Release(kMouseButtonLeft, 200, 320)));
    EXPECT_FALSE(mouse.IsPointerFingerDown());
    EXPECT_EQ(Lines{}, Describe(mouse.Move(10, 10))) << "no finger while no button is held";
    EXPECT_EQ(Lines{}, Describe(mouse.Release(kMouseButtonLeft, 10, 10)));
    // A double click comes down as a double tap.
    EXPECT_EQ((Lines{"-1 began (5, 5) taps 2"}), Describe(mouse.Press(kMouseButtonLeft, 10, 10, 2)));
}

TEST_F(MouseFingersTest, TheRightButtonHeldIsTwoFingersMirroredAboutTheWindowsCentre)
{
    // Pixel (100, 100) mirrors to pixel (859, 539): points (50, 50) and (429.5, 269.5).
    EXPECT_EQ((Lines{"-1 began (50, 50) taps 1", "-2 began (429.5, 269.5) taps 1"}),
              Describe(mouse.Press(kMouseButtonRight, 100, 100, 1)));
    EXPECT_TRUE(mouse.IsMirroredFingerDown());
    // Moving apart and back together, as a pinch.
    EXPECT_EQ((Lines{"-1 moved (25, 25)", "-2 moved (454.5, 294.5)"}), Describe(mouse.Move(50, 50)));
    EXPECT_EQ((Lines{"-2 ended", "-1 ended"}), Describe(mouse.Release(kMouseButtonRight, 50, 50)));
    EXPECT_FALSE(mouse.IsPointerFingerDown());
}

TEST_F(MouseFingersTest, TheRightButtonAddsASecondFingerToTheLeftOnesAndTakesOnlyItAway)
{
    EXPECT_EQ((Lines{"-1 began (80, 150) taps 1"}), Describe(mouse.Press(kMouseButtonLeft, 160, 300, 1)));
    EXPECT_EQ((Lines{"-1 moved (100, 150)"}), Describe(mouse.Move(200, 300)));
    // The second finger comes down at the first one's mirror.
    EXPECT_EQ((Lines{"-2 began (379.5, 169.5) taps 1"}), Describe(mouse.Press(kMouseButtonRight, 200, 300, 1)));
    EXPECT_EQ((Lines{"-2 ended"}), Describe(mouse.Release(kMouseButtonRight, 200, 300)));
    EXPECT_TRUE(mouse.IsPointerFingerDown());
    EXPECT_FALSE(mouse.IsMirroredFingerDown());
    EXPECT_EQ((Lines{"-1 ended"}), Describe(mouse.Release(kMouseButtonLeft, 200, 300)));

    // Let go the other way round, the first finger stays with the right button.
    mouse.Press(kMouseButtonLeft, 0, 0, 1);
    mouse.Press(kMouseButtonRight, 0, 0, 1);
    EXPECT_EQ(Lines{}, Describe(mouse.Release(kMouseButtonLeft, 0, 0)));
    EXPECT_EQ((Lines{"-2 ended", "-1 ended"}), Describe(mouse.Release(kMouseButtonRight, 0, 0)));
}

TEST_F(MouseFingersTest, FingersStayOnTheScreenAndGoWhenTheWindowLosesTheMouse)
{
    mouse.Press(kMouseButtonRight, 0, 0, 1);
    // Held beyond the window's edges, the fingers stop at the screen's last pixels.
    EXPECT_EQ((Lines{"-1 moved (479.5, 0)", "-2 moved (0, 319.5)"}), Describe(mouse.Move(5000, -40)));
    EXPECT_EQ((Lines{"-1 cancelled", "-2 cancelled"}), Describe(mouse.CancelAll()));
    EXPECT_FALSE(mouse.IsPointerFingerDown());
    EXPECT_EQ(Lines{}, Describe(mouse.Release(kMouseButtonRight, 0, 0))) << "the buttons count as released";
    EXPECT_EQ(Lines{}, Describe(mouse.CancelAll()));

    // A geometry that is not positive is ignored.
    mouse.SetGeometry(0, 640, 480, 320);
    mouse.SetGeometry(960, 640, 0, 320);
    const ViewPoint point = mouse.ToScreen(960 - 1, 640 - 1);
    EXPECT_EQ(479.5f, point.x);
    EXPECT_EQ(319.5f, point.y);
}

// A press that would bring a finger down before the device's input took a
// frame after a lift waits for a later refresh (the device would see the
// lift and the landing as one finger held on): with a frame every refresh,
// the refresh after the lift's; with a frame every other refresh (the
// game's), the second after it. Presses that bring none, and refreshes
// without a lift, do not wait.
TEST_F(MouseFingersTest, APressBeforeTheDevicesFrameAfterALiftWaitsForALaterRefresh)
{
    // Before each case's steps: a new refresh, every button up.
    struct Case
    {
        const char* what;
        std::vector<std::string> steps;
        bool leftWaits, rightWaits;
    } cases[] = {
        {"nothing happened", {}, false, false},
        {"a press and a move, nothing lifted", {"left down", "move"}, false, false},
        {"the left button let go", {"left down", "left up"}, true, true},
        {"let go in the refresh before", {"left down", "left up", "refresh"}, false, false},
        {"the second finger lifted, the first held", {"left down", "right down", "right up"}, false, true},
        {"the fingers cancelled", {"right down", "cancel"}, true, true},
        {"a release that lifts nothing", {"left up"}, false, false},
        {"a cancel that lifts nothing", {"cancel"}, false, false},
        {"let go in the refresh before, a frame every other refresh",
         {"two refreshes a frame", "left down", "left up", "refresh"}, true, true},
        {"let go two refreshes before, a frame every other refresh",
         {"two refreshes a frame", "left down", "left up", "refresh", "refresh"}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mouse.SetRefreshesPerFrame(1);
        mouse.CancelAll();
        mouse.BeginRefresh();
        for (const std::string& step : c.steps)
        {
            if (step == "two refreshes a frame")
                mouse.SetRefreshesPerFrame(2);
            else if (step == "left down")
                mouse.Press(kMouseButtonLeft, 10, 10, 1);
            else if (step == "right down")
                mouse.Press(kMouseButtonRight, 10, 10, 1);
            else if (step == "left up")
                mouse.Release(kMouseButtonLeft, 10, 10);
            else if (step == "right up")
                mouse.Release(kMouseButtonRight, 10, 10);
            else if (step == "move")
                mouse.Move(40, 40);
            else if (step == "cancel")
                mouse.CancelAll();
            else if (step == "refresh")
                mouse.BeginRefresh();
        }
        EXPECT_EQ(c.leftWaits, mouse.PressWaitsForNextRefresh(kMouseButtonLeft));
        EXPECT_EQ(c.rightWaits, mouse.PressWaitsForNextRefresh(kMouseButtonRight));
    }
}

// The immediate-mode windows scene in the player's presented frames
// (Tests/Fixtures/Player/IMGUIWindowsScene.bundle.txt, its script
// Tests/Managed/PlayerIMGUIWindows.cs, the touches of imgui-windows.txt):
// a list scrolled by its scrollbar's thumb and cut at its area's edge, a
// group cutting its content, and two overlapping windows raised by a tap
// and moved by a drag of their handles, on both graphics devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Math/Rect.h"
#include "Tests/Classes/Main/PlayerIMGUITestSupport.h"

#ifdef ZORVA_CONTENT_DIR
namespace
{
const char kPrefix[] = "PlayerIMGUIWindows: frame ";
const int kWidth = 480, kHeight = 320;
// Before the tap, after it, after the window's drag, after the thumb's.
const int kFrames[] = { 10, 28, 45, 65 };

struct WindowsRun
{
    PlayerRun run;
    std::map<int, PNGTestImage> frames;
};

void RunScene(const PlayerTestFolder& folder, const std::string& api, const std::string& name, WindowsRun& out)
{
    IMGUISceneRun scene;
    RunSkinnedScene(folder,
                    { "LandscapePlayer.bundle.txt", "SettingsManagers.bundle.txt", "Managers.bundle.txt",
                      "IMGUIWindowsScene.bundle.txt" },
                    name, api, 70, "imgui-windows.txt", scene);
    out.run = scene.run;
    if (::testing::Test::HasFatalFailure())
        return;
    for (int frame : kFrames)
    {
        const std::string file = FramePath(scene.frames, frame);
        PNGTestImage& image = out.frames[frame];
        ASSERT_TRUE(ReadPNGForTest(file, image)) << file << "\n" << out.run.Describe();
        ASSERT_EQ(kWidth, image.width);
        ASSERT_EQ(kHeight, image.height);
    }
}

// The numbers the script logged for a name at a frame.
std::vector<float> Logged(const PlayerRun& run, int frame, const std::string& name)
{
    for (const std::string& line : LoggedAfterPrefix(run, kPrefix))
    {
        std::istringstream words(line);
        int at = 0;
        std::string what;
        if (!(words >> at >> what) || at != frame || what != name)
            continue;
        std::vector<float> values;
        float v;
        while (words >> v)
            values.push_back(v);
        return values;
    }
    return {};
}

Rectf LoggedRect(const PlayerRun& run, int frame, const std::string& name)
{
    const std::vector<float> v = Logged(run, frame, name);
    return v.size() >= 4 ? Rectf(v[0], v[1], v[2], v[3]) : Rectf(-1, -1, 0, 0);
}

enum Colour
{
    kBlack,
    kRed,
    kGreen,
    kBlue,
    kMagenta,
    kCyan,
    kGrey,
    kOther
};

const char* const kColourNames[] = { "black", "red", "green", "blue", "magenta", "cyan", "grey", "other" };

// The colour at a point given from the top left, as the GUI places it.
Colour At(const PNGTestImage& image, float guiX, float guiY)
{
    const int x = int(std::floor(guiX)), y = kHeight - 1 - int(std::floor(guiY));
    const uint8_t* p = &image.pixels[size_t(image.height - 1 - y) * image.width * image.channels + size_t(x) * image.channels];
    const auto level = [](int v) { return v > 200 ? 2 : v < 50 ? 0 : v > 100 && v < 160 ? 1 : -1; };
    const int r = level(p[0]), g = level(p[1]), b = level(p[2]);
    if (r == 0 && g == 0 && b == 0)
        return kBlack;
    if (r == 1 && g == 1 && b == 1)
        return kGrey;
    if (r == 2 && g == 0 && b == 0)
        return kRed;
    if (r == 0 && g == 2 && b == 0)
        return kGreen;
    if (r == 0 && g == 0 && b == 2)
        return kBlue;
    if (r == 2 && g == 0 && b == 2)
        return kMagenta;
    if (r == 0 && g == 2 && b == 2)
        return kCyan;
    return kOther;
}

::testing::AssertionResult Shows(const PNGTestImage& image, float x, float y, Colour expected)
{
    const Colour actual = At(image, x, y);
    if (actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << kColourNames[actual] << ", not "
                                         << kColourNames[expected];
}

// The list's rows (28 high every 30, red then green) through the area at
// the logged scroll position: every third pixel row of the area, and
// nothing just above or below it.
void ExpectListAt(const PNGTestImage& image, const Rectf& area, float scroll)
{
    const float x = area.x + 40;
    for (float y = area.y + 1; y < area.y + area.height - 1; y += 3)
    {
        const float content = y + 0.5f - area.y + std::round(scroll);
        const int row = int(std::floor(content / 30));
        const float inRow = content - row * 30;
        if (inRow < 1 || (inRow > 27 && inRow < 29) || inRow > 29)
            continue;
        EXPECT_TRUE(Shows(image, x, y, inRow <= 27 ? (row % 2 == 0 ? kRed : kGreen) : kBlack)) << "scroll " << scroll;
    }
    EXPECT_TRUE(Shows(image, x, area.y - 2, kBlack)) << "cut at the area's top";
    EXPECT_TRUE(Shows(image, x, area.y + area.height + 1, kBlack)) << "cut at the area's bottom";
}

// What every run shows: the list at the logged scroll, the group's content
// cut at its edge, the windows where they are logged with the front one's
// frame over the overlap.
void ExpectScene(const WindowsRun& run, int frame, const char* front)
{
    SCOPED_TRACE("frame " + std::to_string(frame));
    const PNGTestImage& image = run.frames.at(frame);
    const Rectf area = LoggedRect(run.run, frame, "area");
    const std::vector<float> scroll = Logged(run.run, frame, "scroll");
    ASSERT_EQ(1u, scroll.size()) << run.run.Describe();
    ExpectListAt(image, area, scroll[0]);

    const Rectf group = LoggedRect(run.run, frame, "group");
    EXPECT_TRUE(Shows(image, group.x + 10, group.y + 10, kGrey));
    EXPECT_TRUE(Shows(image, group.x + 60, group.y + 45, kCyan)) << "the content inside the group";
    EXPECT_TRUE(Shows(image, group.x + group.width + 5, group.y + 45, kBlack)) << "cut at the group's right edge";
    EXPECT_TRUE(Shows(image, group.x + 60, group.y + group.height + 5, kBlack)) << "cut at the group's bottom edge";

    const Rectf first = LoggedRect(run.run, frame, "window1"), second = LoggedRect(run.run, frame, "window2");
    EXPECT_TRUE(Shows(image, first.x + 5, first.y + 5, kBlue));
    EXPECT_TRUE(Shows(image, second.x + second.width - 5, second.y + second.height - 5, kMagenta));
    const float overlapX = std::max(first.x, second.x) + 5, overlapY = std::max(first.y, second.y) + 5;
    EXPECT_TRUE(Shows(image, overlapX, overlapY, std::string(front) == "window1" ? kBlue : kMagenta)) << front << " in front";
}
} // namespace

// The first window starts in front; a tap on the second's own part brings
// its frame over the first; a drag by the first's handle moves it with the
// finger (and in front again); a drag of the list's thumb moves the list,
// cut at the area's edges. The ES 1.1 device shows the same.
TEST(PlayerIMGUIWindows, TapsRaiseWindowsDragsMoveThemAndTheThumbScrollsTheListOnBothDevices)
{
    PlayerTestFolder folder;
    const char* apis[2] = { "2", "1" };
    for (const char* api : apis)
    {
        SCOPED_TRACE(std::string("--gl-api ") + api);
        WindowsRun run;
        RunScene(folder, api, api, run);
        if (HasFatalFailure())
            return;
        const PlayerRun& player = run.run;
        EXPECT_EQ(Rectf(300, 30, 120, 100), LoggedRect(player, 10, "window1")) << player.Describe();
        EXPECT_EQ(Rectf(340, 80, 120, 100), LoggedRect(player, 28, "window2"));
        // Pressed at (310, 36), released at (330, 150): the finger moved by (20, 114).
        EXPECT_EQ(Rectf(320, 144, 120, 100), LoggedRect(player, 45, "window1"));
        EXPECT_EQ(Rectf(340, 80, 120, 100), LoggedRect(player, 45, "window2"));
        EXPECT_EQ(std::vector<float>{ 0 }, Logged(player, 45, "scroll"));
        const std::vector<float> scrolled = Logged(player, 65, "scroll");
        ASSERT_EQ(1u, scrolled.size());
        EXPECT_GT(scrolled[0], 100.0f) << "the thumb went 60 of the bar's 200 pixels down a list three times as tall";
        EXPECT_LE(scrolled[0], 400.0f);

        ExpectScene(run, 10, "window1");
        ExpectScene(run, 28, "window2");
        ExpectScene(run, 45, "window1");
        ExpectScene(run, 65, "window1");
        const PNGTestImage& moved = run.frames.at(45);
        EXPECT_TRUE(Shows(moved, 305, 35, kBlack)) << "nothing left where the first window was";
    }
}

TEST(PlayerIMGUIWindows, TwoRunsGiveIdenticalFrames)
{
    PlayerTestFolder folder;
    WindowsRun runs[2];
    for (int i = 0; i < 2; ++i)
    {
        RunScene(folder, "2", "Run" + std::to_string(i), runs[i]);
        if (HasFatalFailure())
            return;
    }
    for (int frame : kFrames)
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_TRUE(runs[0].frames.at(frame).pixels == runs[1].frames.at(frame).pixels);
    }
}
#endif

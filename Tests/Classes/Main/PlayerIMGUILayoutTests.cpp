// The immediate-mode layout level in the player, on both graphics devices:
// a menu built with the automatic layout shows each control's state colour
// and glyphs at the rectangle its script logged, and a tap on a layout
// button clicks it once.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Math/Rect.h"
#include "Tests/Classes/Main/PlayerIMGUITestSupport.h"

#ifdef ZORVA_CONTENT_DIR
namespace
{
const char kPrefix[] = "PlayerIMGUILayout: ";
const int kFrames = 40;

struct LayoutRun : IMGUISceneRun
{
    std::map<std::string, Rectf> rects;
    // "<frame> <what>" lines other than the rectangles.
    std::vector<std::string> events;
};

void RunLayout(const PlayerTestFolder& folder, const std::string& api, LayoutRun& out)
{
    RunSkinnedScene(folder, StartingBundle("IMGUILayoutScene.bundle.txt", "LandscapePlayer.bundle.txt"), api, api,
                    kFrames, "imgui-layout-taps.txt", out);
    if (::testing::Test::HasFatalFailure())
        return;
    for (const std::string& line : LoggedAfterPrefix(out.run, kPrefix))
    {
        std::istringstream words(line);
        std::string first, name;
        Rectf r;
        if (words >> first && first == "rect" && words >> name >> r.x >> r.y >> r.width >> r.height)
            out.rects[name] = r;
        else
            out.events.push_back(line);
    }
}
} // namespace

// The rectangles the script logged follow the layout: the rows are
// stacked down the 400 x 280 area at (40, 20) with one collapsed margin
// between them, the label and the slider as wide as the area, Play at its
// left edge and Quit and the picture pushed to its right edge by flexible
// spaces; both devices lay out alike. In a frame before any tap each
// control shows its skin colour (the buttons' and the box's fills, the
// picture's cells, the slider's trough) and the texts their glyphs. The two
// taps on Play click it once each; the tap on the menu's empty middle does
// nothing; a drag along the slider carries its value with the finger.
TEST(PlayerIMGUILayout, TheLaidOutMenuShowsAtItsRectanglesAndATapClicksItsButtonOnceOnBothDevices)
{
    const RGB kButtonFill = { 70, 84, 112 }, kBoxFill = { 58, 62, 74 }, kBlack = { 0, 0, 0 };
    const RGB kRed = { 255, 0, 0 }, kBlue = { 0, 0, 255 };
    PlayerTestFolder folder;
    std::map<std::string, Rectf> first;
    for (const char* api : { "2", "1" })
    {
        SCOPED_TRACE(std::string("--gl-api ") + api);
        LayoutRun run;
        RunLayout(folder, api, run);
        if (HasFatalFailure())
            return;
        const char* names[] = { "label", "play", "quit", "scores", "picture", "slider" };
        for (const char* name : names)
            ASSERT_EQ(1u, run.rects.count(name)) << name << "\n" << run.run.Describe();
        const Rectf label = run.rects["label"], play = run.rects["play"], quit = run.rects["quit"];
        const Rectf scores = run.rects["scores"], picture = run.rects["picture"], slider = run.rects["slider"];

        EXPECT_EQ(40.0f, label.x);
        EXPECT_EQ(20.0f, label.y);
        EXPECT_EQ(400.0f, label.width);
        EXPECT_EQ(400.0f, slider.width);
        EXPECT_EQ(40.0f, play.x);
        EXPECT_EQ(440.0f, quit.x + quit.width);
        EXPECT_EQ(play.y, quit.y);
        EXPECT_EQ(440.0f, picture.x + picture.width);
        EXPECT_EQ(scores.y, picture.y);
        const float gap = play.y - (label.y + label.height);
        EXPECT_GE(gap, 0.0f);
        EXPECT_EQ(play.y + play.height + gap, scores.y);
        EXPECT_EQ(scores.y + scores.height + gap, slider.y);
        EXPECT_LE(slider.y + slider.height, 300.0f);
        if (first.empty())
            first = run.rects;
        else
            for (const char* name : names)
                EXPECT_TRUE(first[name] == run.rects[name]) << name << " differs between the devices";

        PNGTestImage image;
        ASSERT_TRUE(ReadPNGForTest(FramePath(run.frames, 3), image)) << run.run.Describe();
        for (const Rectf* button : { &play, &quit })
        {
            const RGB fill = At(image, int(button->x) + 4, int(button->y) + 4);
            EXPECT_TRUE(Near(fill, kButtonFill)) << Describe(fill);
        }
        const RGB box = At(image, int(scores.x) + 4, int(scores.y) + 4);
        EXPECT_TRUE(Near(box, kBoxFill)) << Describe(box);
        for (const Rectf* text : { &label, &play, &quit, &scores })
            EXPECT_GT(GlyphPixels(image, *text), 10) << text->x << " " << text->y;
        // The 16 x 16 picture sits in the box's padding, red and blue cells.
        const float px = picture.x + (picture.width - 16) / 2, py = picture.y + (picture.height - 16) / 2;
        const RGB topLeft = At(image, int(px) + 3, int(py) + 3), topRight = At(image, int(px) + 12, int(py) + 3);
        EXPECT_TRUE(Near(topLeft, kRed) || Near(topLeft, kBlue)) << Describe(topLeft);
        EXPECT_TRUE((Near(topLeft, kRed) && Near(topRight, kBlue)) || (Near(topLeft, kBlue) && Near(topRight, kRed)))
            << Describe(topLeft) << " / " << Describe(topRight);
        const RGB trough = At(image, int(slider.x) + 2, int(slider.y + slider.height / 2));
        EXPECT_FALSE(Near(trough, kBlack)) << "the slider's trough: " << Describe(trough);
        EXPECT_TRUE(Near(At(image, 240, 250), kBlack)) << "nothing below the slider";

        // The taps of imgui-layout-taps.txt land on Play at (70, 60), its
        // drag on the slider's row at y 107.
        EXPECT_TRUE(70 >= play.x && 70 < play.x + play.width && 60 >= play.y && 60 < play.y + play.height);
        EXPECT_TRUE(107 >= slider.y && 107 < slider.y + slider.height) << slider.y << " " << slider.height;
        std::vector<std::string> clicks;
        std::vector<float> volumes;
        for (const std::string& e : run.events)
        {
            const std::string what = e.substr(e.find(' ') + 1);
            if (what.rfind("volume ", 0) == 0)
                volumes.push_back(std::stof(what.substr(7)));
            else
                clicks.push_back(what);
        }
        EXPECT_EQ((std::vector<std::string>{ "play clicked", "play clicked" }), clicks);
        // The drag along the slider: the value follows the finger up the
        // range, to near its right end.
        ASSERT_GE(volumes.size(), 2u);
        for (size_t i = 1; i < volumes.size(); ++i)
            EXPECT_GT(volumes[i], volumes[i - 1]);
        EXPECT_LT(volumes.front(), 3.0f);
        EXPECT_GT(volumes.back(), 9.0f);
        EXPECT_LE(volumes.back(), 10.0f);
    }
}
#endif

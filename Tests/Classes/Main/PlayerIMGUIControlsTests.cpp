// The immediate-mode controls level in the player, on both graphics
// devices: the basic controls drawn by an OnGUI script with the game skin
// show their states' colours and their glyphs in the presented frames, and
// the taps of imgui-controls-taps.txt click, flip, hold and miss as a user
// expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Math/Rect.h"
#include "Tests/Classes/Main/PlayerIMGUITestSupport.h"

#ifdef ZORVA_CONTENT_DIR
namespace
{
const char kPrefix[] = "PlayerIMGUI: ";
const int kWidth = 480, kHeight = 320, kFrames = 50;

// The fill of a game-skin picture, inside its rim.
const RGB kBoxFill = { 58, 62, 74 };
const RGB kButtonFill = { 70, 84, 112 };
const RGB kButtonHoverFill = { 104, 124, 166 };
const RGB kButtonActiveFill = { 36, 44, 62 };
const RGB kToggleFill = { 84, 76, 110 };
const RGB kToggleHoverFill = { 122, 110, 160 };
const RGB kToggleActiveFill = { 46, 40, 64 };
const RGB kToggleOnFill = { 70, 136, 60 };
const RGB kToggleOnHoverFill = { 110, 190, 96 };
const RGB kToggleOnActiveFill = { 40, 84, 34 };
const RGB kRed = { 255, 0, 0 }, kBlue = { 0, 0, 255 }, kBlack = { 0, 0, 0 };

struct ControlsRun : IMGUISceneRun
{
    // What the script logged, by frame: "button clicked", "repaint", ...
    std::map<int, std::vector<std::string>> byFrame;
    std::map<std::string, Rectf> rects;
};

void RunControls(const PlayerTestFolder& folder, const std::string& api, ControlsRun& out)
{
    RunSkinnedScene(folder, StartingBundle("IMGUIControlsScene.bundle.txt", "LandscapePlayer.bundle.txt"), api, api,
                    kFrames, "imgui-controls-taps.txt", out);
    if (::testing::Test::HasFatalFailure())
        return;
    for (const std::string& line : LoggedAfterPrefix(out.run, kPrefix))
    {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "rect")
        {
            std::string name;
            Rectf r;
            if (words >> name >> r.x >> r.y >> r.width >> r.height)
                out.rects[name] = r;
            continue;
        }
        std::string rest;
        std::getline(words, rest);
        out.byFrame[std::stoi(first)].push_back(rest.substr(rest.find_first_not_of(' ')));
    }
}

bool Logged(const ControlsRun& run, int frame, const std::string& what)
{
    auto found = run.byFrame.find(frame);
    return found != run.byFrame.end() && std::count(found->second.begin(), found->second.end(), what) > 0;
}

// The frames in which the script logged the line, in order.
std::vector<int> FramesOf(const ControlsRun& run, const std::string& what)
{
    std::vector<int> frames;
    for (const auto& entry : run.byFrame)
        for (const std::string& line : entry.second)
            if (line == what)
                frames.push_back(entry.first);
    return frames;
}

// A control's background, sampled inside its picture's border and away
// from its centred text.
RGB Fill(const PNGTestImage& image, const Rectf& r)
{
    return At(image, int(r.x) + 7, int(r.y) + 7);
}
} // namespace

// The rectangles are where the script put them, the layout column's
// stacked in the order asked; in a frame before any tap each background
// shows its normal state's fill with its glyphs, each label its glyphs on
// the cleared screen, and the pictures fill their rectangles by mode:
// stretched whole, cropped to the middle third of its rows, fitted into a
// centred square.
TEST(PlayerIMGUIControls, EachControlShowsItsStateColourAndGlyphsOnBothDevices)
{
    for (const char* api : { "2", "1" })
    {
        SCOPED_TRACE(std::string("--gl-api ") + api);
        const ControlsRun* ran = RunOncePerDevice(api, RunControls);
        ASSERT_NE(nullptr, ran);
        const ControlsRun& run = *ran;
        const std::map<std::string, Rectf> expected = {
            { "label", Rectf(160, 20, 120, 30) },   { "box", Rectf(300, 20, 140, 40) },
            { "button", Rectf(20, 130, 120, 40) },  { "repeat", Rectf(160, 130, 120, 40) },
            { "toggle", Rectf(300, 130, 140, 40) }, { "stretch", Rectf(20, 200, 120, 40) },
            { "crop", Rectf(160, 200, 120, 40) },   { "fit", Rectf(300, 200, 120, 40) },
        };
        ASSERT_EQ(expected.size() + 3, run.rects.size()) << run.run.Describe();
        for (const auto& entry : expected)
            ASSERT_EQ(1u, run.rects.count(entry.first)) << entry.first;
        for (const auto& entry : expected)
        {
            const Rectf& got = run.rects.at(entry.first);
            EXPECT_TRUE(got == entry.second) << entry.first << ": " << got.x << " " << got.y << " " << got.width << " "
                                             << got.height;
        }

        const PNGTestImage image = LoggedFrameImage(run, 2);
        ASSERT_FALSE(image.pixels.empty());
        EXPECT_TRUE(Near(Fill(image, expected.at("box")), kBoxFill)) << Describe(Fill(image, expected.at("box")));
        EXPECT_TRUE(Near(Fill(image, expected.at("button")), kButtonFill)) << Describe(Fill(image, expected.at("button")));
        EXPECT_TRUE(Near(Fill(image, expected.at("repeat")), kButtonFill)) << Describe(Fill(image, expected.at("repeat")));
        EXPECT_TRUE(Near(Fill(image, expected.at("toggle")), kToggleFill)) << Describe(Fill(image, expected.at("toggle")));
        EXPECT_TRUE(Near(At(image, 162, 22), kBlack)) << "the label draws no background";
        for (const char* name : { "label", "box", "button", "repeat", "toggle" })
            EXPECT_GT(GlyphPixels(image, expected.at(name)), 10) << name;
        EXPECT_EQ(0, GlyphPixels(image, Rectf(444, 0, 36, 320))) << "no glyphs right of the controls";

        // The column: its rectangles of the sizes asked, one under the
        // other in the order asked, above the fixed controls, each in its
        // style's colours with its glyphs.
        const Rectf column[3] = { run.rects.at("column-label"), run.rects.at("column-box"),
                                  run.rects.at("column-button") };
        const float heights[3] = { 24, 30, 30 };
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(120.0f, column[i].width);
            EXPECT_EQ(heights[i], column[i].height);
            EXPECT_EQ(column[0].x, column[i].x);
            if (i > 0)
            {
                EXPECT_GE(column[i].y, column[i - 1].y + column[i - 1].height);
            }
            EXPECT_GT(GlyphPixels(image, column[i]), 10);
        }
        EXPECT_LT(column[2].y + column[2].height, 130.0f);
        EXPECT_TRUE(Near(At(image, int(column[0].x) + 2, int(column[0].y) + 2), kBlack));
        EXPECT_TRUE(Near(Fill(image, column[1]), kBoxFill)) << Describe(Fill(image, column[1]));
        EXPECT_TRUE(Near(Fill(image, column[2]), kButtonFill)) << Describe(Fill(image, column[2]));

        // The picture is 2 x 2 cells: red at the top left and bottom right.
        struct Probe
        {
            const char* where;
            int x, y;
            RGB colour;
        };
        const Probe probes[] = {
            { "stretch top left", 22, 202, kRed },     { "stretch top right", 137, 202, kBlue },
            { "stretch bottom left", 22, 237, kBlue }, { "stretch bottom right", 137, 237, kRed },
            { "crop top left", 162, 202, kRed },       { "crop bottom left", 162, 237, kBlue },
            { "crop right of middle", 225, 202, kBlue }, { "fit left margin", 335, 220, kBlack },
            { "fit top left", 342, 202, kRed },        { "fit bottom right", 377, 237, kRed },
            { "fit top right", 377, 202, kBlue },      { "fit right margin", 385, 220, kBlack },
        };
        for (const Probe& p : probes)
            EXPECT_TRUE(Near(At(image, p.x, p.y), p.colour)) << p.where << ": " << Describe(At(image, p.x, p.y));
    }
}

// The taps: the one beside every control leaves the GUI's mouse flag off
// for the scripts' Update, a press on the button sets it; the button logs
// once per tap and shows its hover fill after; the toggle flips once and
// shows its on state from the repaint of the frame its release lands in
// on (after the press showed it off); the repeat button
// reports true in the repaint of every frame the press is held (active
// fill), and a press that begins beside the controls and slides onto the
// button clicks nothing.
TEST(PlayerIMGUIControls, TapsClickFlipHoldAndMissOnBothDevices)
{
    for (const char* api : { "2", "1" })
    {
        SCOPED_TRACE(std::string("--gl-api ") + api);
        const ControlsRun* ran = RunOncePerDevice(api, RunControls);
        ASSERT_NE(nullptr, ran);
        const ControlsRun& run = *ran;
        const Rectf button(20, 130, 120, 40), repeat(160, 130, 120, 40), toggle(300, 130, 140, 40);

        // Every press in order: whether the GUI had used the mouse when the
        // scripts' Update saw it begin.
        std::vector<std::pair<int, bool>> presses;
        for (const auto& entry : run.byFrame)
            for (const std::string& line : entry.second)
                if (line.rfind("press, mouse used ", 0) == 0)
                    presses.emplace_back(entry.first, line == "press, mouse used True");
        ASSERT_EQ(6u, presses.size()) << run.run.Describe();
        EXPECT_FALSE(presses[0].second) << "the first press, beside the controls, is not the GUI's";
        EXPECT_TRUE(presses[1].second) << "the press on the button";
        EXPECT_TRUE(presses[2].second) << "the second press on the button";

        const std::vector<int> clicks = FramesOf(run, "button clicked");
        ASSERT_EQ(2u, clicks.size()) << run.run.Describe();
        EXPECT_GT(clicks[0], presses[1].first);
        EXPECT_GT(clicks[1], clicks[0]);
        EXPECT_TRUE(Near(Fill(LoggedFrameImage(run, clicks[0]), button), kButtonHoverFill))
            << Describe(Fill(LoggedFrameImage(run, clicks[0]), button));

        const std::vector<int> flips = FramesOf(run, "toggle True");
        ASSERT_EQ(1u, flips.size()) << run.run.Describe();
        EXPECT_TRUE(FramesOf(run, "toggle False").empty());
        const int flip = flips[0];
        // Off (in whichever state the press left it) up to the frame
        // before, on from the frame of the release.
        const RGB before = Fill(LoggedFrameImage(run, flip - 1), toggle);
        EXPECT_TRUE(NearOneOf(before, { kToggleFill, kToggleHoverFill, kToggleActiveFill })) << Describe(before);
        for (int f = flip; f < flip + 4; ++f)
        {
            const RGB after = Fill(LoggedFrameImage(run, f), toggle);
            EXPECT_TRUE(NearOneOf(after, { kToggleOnFill, kToggleOnHoverFill, kToggleOnActiveFill }))
                << f << ": " << Describe(after);
        }

        // The fifth press is the one held on the repeat button.
        const int held = presses[4].first;
        std::vector<int> repeats = FramesOf(run, "repeat held");
        ASSERT_FALSE(repeats.empty()) << run.run.Describe();
        EXPECT_EQ(held, repeats.front());
        EXPECT_GE(repeats.size(), 4u);
        for (size_t i = 1; i < repeats.size(); ++i)
            EXPECT_EQ(repeats[i - 1] + 1, repeats[i]) << "a repaint while held reported false";
        for (int f : repeats)
            EXPECT_TRUE(Logged(run, f, "repaint")) << f;
        EXPECT_TRUE(Near(Fill(LoggedFrameImage(run, repeats[1]), repeat), kButtonActiveFill))
            << Describe(Fill(LoggedFrameImage(run, repeats[1]), repeat));
        EXPECT_FALSE(Logged(run, repeats.back() + 1, "repeat held"));
    }
}
#endif

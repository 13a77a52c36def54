// The immediate-mode value controls level in the player, on both graphics
// devices: the touches of imgui-values-taps.txt drag the slider's thumb
// (the frames show it where the logged value puts it), hold the
// scrollbar's arrow (its steps follow the device clock: at the press, 250
// ms later, then every frame) and select a toolbar and a grid cell (their
// "on" fill in the frames).
#include <gtest/gtest.h>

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
const char kPrefix[] = "PlayerIMGUIValues: ";
const int kFrames = 96;
// The display link runs every second refresh of a 60 Hz screen.
const double kFrameSeconds = 1.0 / 30.0;

// Within what a 16-bit screen (5, 6 and 5 bits) keeps of a colour.
const RGB kScreenSteps = { 6, 4, 6 };

// The fills of the game skin's pictures, inside their rims.
const RGB kTroughFill = { 34, 36, 42 };
const RGB kThumbFill = { 150, 154, 166 }, kThumbHoverFill = { 196, 200, 214 }, kThumbActiveFill = { 110, 112, 124 };
const RGB kButtonFill = { 70, 84, 112 }, kButtonHoverFill = { 104, 124, 166 };
const RGB kButtonOnFill = { 62, 122, 74 }, kButtonOnHoverFill = { 94, 172, 110 };

// One logged change: its frame, the control's new value and the real time.
struct Change
{
    int frame;
    float value;
    double time;
};

struct ValuesRun : IMGUISceneRun
{
    std::map<std::string, std::vector<Change>> changes;
    std::map<std::string, Rectf> rects;
};

void RunValues(const PlayerTestFolder& folder, const std::string& api, ValuesRun& out)
{
    RunSkinnedScene(folder, StartingBundle("IMGUIValuesScene.bundle.txt", "LandscapePlayer.bundle.txt"), api, api,
                    kFrames, "imgui-values-taps.txt", out);
    if (::testing::Test::HasFatalFailure())
        return;
    for (const std::string& line : LoggedAfterPrefix(out.run, kPrefix))
    {
        std::istringstream words(line);
        std::string first, name;
        words >> first >> name;
        if (first == "rect")
        {
            Rectf r;
            if (words >> r.x >> r.y >> r.width >> r.height)
                out.rects[name] = r;
            continue;
        }
        Change change;
        change.frame = std::stoi(first);
        if (words >> change.value >> change.time)
            out.changes[name].push_back(change);
    }
}

// The slider's thumb, 12 pixels wide, starts at 19 + 1.9 x value: the
// trough's padding is -1 at each end, so 190 pixels of it carry 100 values.
int ThumbCentre(float value)
{
    return int(std::floor(19.0f + 1.9f * value)) + 6;
}
} // namespace

TEST(PlayerIMGUIValues, ADragAlongTheSliderMovesItsThumbWhereTheLoggedValuePutsIt)
{
    for (const char* api : { "2", "1" })
    {
        SCOPED_TRACE(std::string("--gl-api ") + api);
        const ValuesRun* ran = RunOncePerDevice(api, RunValues);
        ASSERT_NE(nullptr, ran);
        const ValuesRun& run = *ran;
        const std::map<std::string, Rectf> expected = {
            { "slider", Rectf(20, 40, 200, 12) },   { "vslider", Rectf(440, 20, 12, 200) },
            { "scrollbar", Rectf(20, 100, 240, 14) }, { "toolbar", Rectf(20, 150, 300, 30) },
            { "grid", Rectf(20, 200, 300, 60) },
        };
        for (const auto& entry : expected)
        {
            ASSERT_EQ(1u, run.rects.count(entry.first)) << entry.first << "\n" << run.run.Describe();
            EXPECT_TRUE(run.rects.at(entry.first) == entry.second) << entry.first;
        }

        // Before the drag the thumb is at 0.
        const PNGTestImage start = LoggedFrameImage(run, 3);
        EXPECT_TRUE(NearOneOf(At(start, ThumbCentre(0), 46), { kThumbFill }, kScreenSteps))
            << Describe(At(start, ThumbCentre(0), 46));
        EXPECT_TRUE(NearOneOf(At(start, ThumbCentre(50), 46), { kTroughFill }, kScreenSteps))
            << Describe(At(start, ThumbCentre(50), 46));

        // Pressed on the thumb 5 pixels into the trough, moved to 100 and
        // 138 pixels into it: (100 - 5) / 1.9 and (138 - 5) / 1.9.
        ASSERT_EQ(1u, run.changes.count("slider")) << run.run.Describe();
        const std::vector<Change>& slider = run.changes.at("slider");
        ASSERT_EQ(2u, slider.size()) << run.run.Describe();
        EXPECT_NEAR(50.0, slider[0].value, 1e-4);
        EXPECT_NEAR(70.0, slider[1].value, 1e-4);
        for (const Change& change : slider)
        {
            const PNGTestImage image = LoggedFrameImage(run, change.frame);
            const RGB thumb = At(image, ThumbCentre(change.value), 46);
            EXPECT_TRUE(NearOneOf(thumb, { kThumbFill, kThumbHoverFill, kThumbActiveFill }, kScreenSteps))
                << change.frame << ": " << Describe(thumb);
            EXPECT_TRUE(NearOneOf(At(image, ThumbCentre(0), 46), { kTroughFill }, kScreenSteps))
                << change.frame << ": the thumb left its start";
        }
        // After the release it stays at the last value.
        const PNGTestImage after = LoggedFrameImage(run, slider[1].frame + 5);
        EXPECT_TRUE(NearOneOf(At(after, ThumbCentre(70), 46), { kThumbFill, kThumbHoverFill }, kScreenSteps))
            << Describe(At(after, ThumbCentre(70), 46));
        EXPECT_EQ(0u, run.changes.count("vslider")) << "nothing touched the vertical slider";
    }
}

TEST(PlayerIMGUIValues, APressHeldOnAScrollbarArrowRepeatsOnTheDeviceClock)
{
    for (const char* api : { "2", "1" })
    {
        SCOPED_TRACE(std::string("--gl-api ") + api);
        const ValuesRun* ran = RunOncePerDevice(api, RunValues);
        ASSERT_NE(nullptr, ran);
        const ValuesRun& run = *ran;
        ASSERT_EQ(1u, run.changes.count("scrollbar")) << run.run.Describe();
        const std::vector<Change>& steps = run.changes.at("scrollbar");
        // 10 a step up to 100 less the size of 10, well within the hold.
        ASSERT_EQ(9u, steps.size()) << run.run.Describe();
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_FLOAT_EQ(10.0f * float(i + 1), steps[i].value) << i;
        // The press begins at 1.0 s: the first step in that frame's repaint.
        EXPECT_NEAR(1.0, steps[0].time, kFrameSeconds);
        // The second in the first frame at least 250 ms later.
        EXPECT_GE(steps[1].time - steps[0].time, 0.25 - 1e-4);
        EXPECT_LT(steps[1].time - steps[0].time, 0.25 + kFrameSeconds);
        EXPECT_EQ(steps[0].frame + 8, steps[1].frame) << "250 ms is seven and a half frames";
        // Then one in every frame: a frame is longer than the 30 ms interval.
        for (size_t i = 2; i < steps.size(); ++i)
        {
            EXPECT_EQ(steps[i - 1].frame + 1, steps[i].frame) << i;
            EXPECT_NEAR(kFrameSeconds, steps[i].time - steps[i - 1].time, 1e-3) << i;
        }
    }
}

TEST(PlayerIMGUIValues, ATapOnAToolbarOrGridCellSelectsItAndShowsItOn)
{
    for (const char* api : { "2", "1" })
    {
        SCOPED_TRACE(std::string("--gl-api ") + api);
        const ValuesRun* ran = RunOncePerDevice(api, RunValues);
        ASSERT_NE(nullptr, ran);
        const ValuesRun& run = *ran;
        struct Tapped
        {
            const char* control;
            float selected;
            // A point inside the fill of the cell selected before and of
            // the one tapped.
            int beforeX, beforeY, tappedX, tappedY;
        };
        // Toolbar cells 100 wide from x 20; grid cells about 97 wide and 28
        // high with gaps of 4, from (20, 200).
        const Tapped tapped[] = {
            { "toolbar", 2, 27, 157, 227, 157 },
            { "grid", 4, -1, -1, 128, 239 },
        };
        for (const Tapped& t : tapped)
        {
            SCOPED_TRACE(t.control);
            ASSERT_EQ(1u, run.changes.count(t.control)) << run.run.Describe();
            const std::vector<Change>& changes = run.changes.at(t.control);
            ASSERT_EQ(1u, changes.size()) << run.run.Describe();
            EXPECT_EQ(t.selected, changes[0].value);
            const PNGTestImage before = LoggedFrameImage(run, changes[0].frame - 1);
            const RGB tappedBefore = At(before, t.tappedX, t.tappedY);
            EXPECT_FALSE(NearOneOf(tappedBefore, { kButtonOnFill, kButtonOnHoverFill }, kScreenSteps))
                << Describe(tappedBefore);
            if (t.beforeX >= 0)
            {
                const RGB selectedBefore = At(before, t.beforeX, t.beforeY);
                EXPECT_TRUE(NearOneOf(selectedBefore, { kButtonOnFill, kButtonOnHoverFill }, kScreenSteps))
                    << Describe(selectedBefore);
            }
            for (int f = changes[0].frame; f < changes[0].frame + 3; ++f)
            {
                const PNGTestImage image = LoggedFrameImage(run, f);
                const RGB on = At(image, t.tappedX, t.tappedY);
                EXPECT_TRUE(NearOneOf(on, { kButtonOnFill, kButtonOnHoverFill }, kScreenSteps))
                    << f << ": " << Describe(on);
                if (t.beforeX >= 0)
                {
                    const RGB off = At(image, t.beforeX, t.beforeY);
                    EXPECT_TRUE(NearOneOf(off, { kButtonFill, kButtonHoverFill }, kScreenSteps))
                        << f << ": " << Describe(off);
                }
            }
        }
    }
}
#endif

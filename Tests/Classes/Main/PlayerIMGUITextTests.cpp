// The immediate-mode text controls in the player's presented frames: a tap
// on the text field and a line typed on the on-screen keyboard put the line
// into the field's pixels and set the changed flag once; the password field
// shows its mask, also while it is being typed. On both graphics devices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Math/Rect.h"
#include "Tests/Classes/Main/PlayerIMGUITestSupport.h"

#ifdef ZORVA_CONTENT_DIR
namespace
{
const char kPrefix[] = "PlayerIMGUIText: ";
const int kWidth = 480, kHeight = 320;
// Where the scene's script draws, in GUI pixels from the top left; each
// reference is 240 pixels to the right of its control.
const Rectf kField(20, 20, 200, 30);
const Rectf kPassword(20, 150, 200, 30);
const int kReferenceOffset = 240;

struct TextRun
{
    PlayerRun run;
    PNGTestImage before, after, typingPassword;
};

// The scene with the built-in resources and the game skin, 50 frames, the
// taps and typed texts of imgui-text-typing.txt; the 4th frame (before the
// first tap), the 28th (after the line) and the 47th (while the password's
// keyboard is open) read back.
void RunTextScene(const PlayerTestFolder& folder, const std::string& api, TextRun& out)
{
    IMGUISceneRun scene;
    RunSkinnedScene(folder, StartingBundle("IMGUITextScene.bundle.txt", "LandscapePlayer.bundle.txt"), api, api, 50,
                    "imgui-text-typing.txt", scene);
    out.run = scene.run;
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(ReadPNGForTest(FramePath(scene.frames, 4), out.before)) << out.run.Describe();
    ASSERT_TRUE(ReadPNGForTest(FramePath(scene.frames, 28), out.after)) << out.run.Describe();
    ASSERT_TRUE(ReadPNGForTest(FramePath(scene.frames, 47), out.typingPassword)) << out.run.Describe();
    ASSERT_EQ(kWidth, out.after.width);
    ASSERT_EQ(kHeight, out.after.height);
}

// A pixel's channel, x and y from the top left as the GUI counts them.
int Channel(const PNGTestImage& image, int x, int y, int c)
{
    return image.pixels[size_t(y) * image.width * image.channels + size_t(x) * image.channels + c];
}

// Pixels of the rectangle that differ from those of the rectangle moved
// right by the reference offset.
int DifferingFromReference(const PNGTestImage& image, const Rectf& r)
{
    int differing = 0;
    for (int y = int(r.y); y < int(r.y + r.height); ++y)
        for (int x = int(r.x); x < int(r.x + r.width); ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs(Channel(image, x, y, c) - Channel(image, x + kReferenceOffset, y, c)) > 8)
                {
                    ++differing;
                    break;
                }
    return differing;
}

// Pixels bright enough to be text (the skin's backgrounds are darker).
int TextPixels(const PNGTestImage& image, const Rectf& r)
{
    int bright = 0;
    for (int y = int(r.y); y < int(r.y + r.height); ++y)
        for (int x = int(r.x); x < int(r.x + r.width); ++x)
            bright += Channel(image, x, y, 0) + Channel(image, x, y, 1) + Channel(image, x, y, 2) > 600;
    return bright;
}

int Count(const std::vector<std::string>& lines, const std::string& prefix)
{
    int count = 0;
    for (const std::string& line : lines)
        count += line.compare(0, prefix.size(), prefix) == 0;
    return count;
}
} // namespace

// Before the tap the field is empty and unlike its reference (the typed line
// with keyboard focus); after the line it is that reference pixel for pixel.
// The changed flag is set once, in the repaint in which the keyboard is
// done. The password field equals its mask's reference in every frame, also
// while its keyboard edits the password (five masks, with the keyboard
// focus), and the area and the password keep their values.
TEST(PlayerIMGUIText, TheTypedLineFillsTheTappedFieldOnceAndThePasswordShowsItsMaskOnBothDevices)
{
    PlayerTestFolder folder;
    const char* apis[2] = { "2", "1" };
    for (const char* api : apis)
    {
        SCOPED_TRACE(std::string("--gl-api ") + api);
        TextRun text;
        RunTextScene(folder, api, text);
        if (HasFatalFailure())
            return;
        const std::vector<std::string> logged = LoggedAfterPrefix(text.run, kPrefix);
        EXPECT_EQ(1, Count(logged, "field ''")) << text.run.Describe();
        EXPECT_EQ(1, Count(logged, "field 'zorva'")) << text.run.Describe();
        EXPECT_EQ(1, Count(logged, "field changed")) << text.run.Describe();
        EXPECT_EQ(1, Count(logged, "field changed in Repaint to 'zorva'")) << text.run.Describe();
        EXPECT_EQ(1, Count(logged, "area 'first line\\nsecond line'")) << text.run.Describe();
        EXPECT_EQ(1, Count(logged, "area ")) << text.run.Describe();
        EXPECT_EQ(1, Count(logged, "password 'abc'")) << text.run.Describe();
        EXPECT_EQ(1, Count(logged, "password ")) << text.run.Describe();

        EXPECT_GT(DifferingFromReference(text.before, kField), 100);
        EXPECT_EQ(0, TextPixels(text.before, kField));
        EXPECT_EQ(0, DifferingFromReference(text.after, kField));
        EXPECT_GT(TextPixels(text.after, kField), 20);

        EXPECT_EQ(0, DifferingFromReference(text.typingPassword, kField));
        for (const PNGTestImage* frame : { &text.before, &text.after, &text.typingPassword })
        {
            EXPECT_EQ(0, DifferingFromReference(*frame, kPassword));
            EXPECT_GT(TextPixels(*frame, kPassword), 5);
        }
    }
}
#endif

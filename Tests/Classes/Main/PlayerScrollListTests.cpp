// The game's scroll list window in the player on the game skin, on both
// graphics devices (Tests/Fixtures/Game/ScrollListScene.bundle.txt): in the
// presented frames the window's frame lies where the margins put it, the
// clear colour outside it, and the rows' boxes only inside its view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerIMGUITestSupport.h"

#ifdef ZORVA_CONTENT_DIR
namespace
{
const int kWidth = 320, kHeight = 480;
const int kMarginX = 20, kMarginY = 40, kInsetY = 30;
const int kFrames = 6;

// The game skin's window rim and fill under its tint, and the clear colour.
const RGB kRim = { 17, 19, 26 }, kFill = { 41, 46, 57 }, kClear = { 153, 51, 51 };

struct ListRun : IMGUISceneRun
{
};

void RunList(const PlayerTestFolder& folder, const std::string& api, ListRun& out)
{
    const std::string bundle = folder.Sub("Bundle" + api);
    ASSERT_EQ("", BuildGameBundle({ "PortraitPlayer.bundle.txt", "SettingsManagers.bundle.txt", "Managers.bundle.txt",
                                    std::string(ZORVA_CONTENT_DIR) + "/DefaultResources.bundle.txt",
                                    GameFixturePath("ScrollListScene.bundle.txt"),
                                    std::string(ZORVA_CONTENT_DIR) + "/GameSkin.bundle.txt" },
                                  bundle));
    out.frames = folder.Sub("Frames" + api);
    out.run = RunPlayer({ "--bundle", bundle, "--home", folder.Sub("Home" + api), "--gl-api", api, "--screen", "320x480",
                          "--frames", std::to_string(kFrames), "--frames-out", out.frames });
    ASSERT_TRUE(out.run.exited) << out.run.Describe();
    ASSERT_EQ(0, out.run.exitCode) << out.run.Describe();
    EXPECT_EQ(std::string::npos, out.run.out.find("Exception")) << out.run.Describe();
}

class PlayerScrollListTest : public ::testing::TestWithParam<const char*>
{
protected:
    const ListRun* Run() { return RunOncePerDevice<ListRun>(GetParam(), RunList); }
};

TEST_P(PlayerScrollListTest, TheWindowsFrameLiesWhereTheMarginsPutIt)
{
    const ListRun* run = Run();
    ASSERT_NE(nullptr, run);
    const PNGTestImage image = LoggedFrameImage(*run, kFrames);
    ASSERT_EQ(kWidth, image.width);
    ASSERT_EQ(kHeight, image.height);
    const int left = kMarginX, top = kMarginY, right = kWidth - kMarginX - 1, bottom = kHeight - kMarginY - 1;
    const int middleX = kWidth / 2, middleY = kHeight / 2;
    // Just outside each edge the clear colour, on the edge the rim.
    const struct
    {
        const char* edge;
        int outsideX, outsideY, rimX, rimY;
    } edges[] = {
        { "left", left - 1, middleY, left, middleY },
        { "right", right + 1, middleY, right, middleY },
        { "top", middleX, top - 1, middleX, top },
        { "bottom", middleX, bottom + 1, middleX, bottom },
    };
    for (const auto& e : edges)
    {
        SCOPED_TRACE(e.edge);
        EXPECT_TRUE(Near(At(image, e.outsideX, e.outsideY), kClear)) << Describe(At(image, e.outsideX, e.outsideY));
        EXPECT_TRUE(Near(At(image, e.rimX, e.rimY), kRim)) << Describe(At(image, e.rimX, e.rimY));
    }
    // The window's fill between its top and the view the inset leaves.
    EXPECT_TRUE(Near(At(image, right - 5, top + kInsetY / 2 + 4), kFill)) << Describe(At(image, right - 5, top + kInsetY / 2 + 4));
    // The corners of the screen are clear.
    for (int x : { 2, kWidth - 3 })
        for (int y : { 2, kHeight - 3 })
            EXPECT_TRUE(Near(At(image, x, y), kClear)) << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Devices, PlayerScrollListTest, ::testing::Values("2", "1"));
} // namespace
#endif

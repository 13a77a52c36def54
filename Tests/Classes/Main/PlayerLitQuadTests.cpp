// A script's lit, textured quad in the real player, on both devices
// (Tests/Fixtures/Player/LitQuadScene.bundle.txt): the presented frames
// before and after the script changes the material colour, the sun's colour
// and intensity and the texture, each against the light equations
// (PlayerLitSceneSupport.h); and the script's ReadPixels and EncodeToPNG of
// a frame against that presented frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerLitSceneSupport.h"
#include "Tests/Classes/Main/PlayerTestSupport.h"

namespace
{
LitSceneTexture Checker(const int (&first)[3], const int (&second)[3])
{
    return CheckerLitTexture(8, 4, first, second);
}

// The scene as the level describes it, before the script changes anything.
LitScene LitQuadScene()
{
    LitScene scene;
    scene.camera.position[2] = -5;
    scene.camera.width = 320;
    scene.camera.height = 480;
    // The sun turned 30 degrees about x.
    const LitSceneLight sun = DirectionalLitLight({ 0, -0.5, std::sqrt(0.75) }, { 1, 0.9, 0.7 }, 0.5);
    const LitSceneLight lamp = PointLitLight({ 1.5, 1.5, -1 }, { 0.3, 0.6, 1 }, 1, 5);
    scene.lights = { sun, lamp };
    const LitSceneObject quad = PlacedLitObject("the lit quad", "quad", { 0, 0, 0 }, { 3, 3, 1 },
                                                Checker({ 220, 200, 170 }, { 90, 120, 140 }));
    scene.objects = { quad };
    return scene;
}

class PlayerLitQuad : public ::testing::TestWithParam<const char*>
{
};

TEST_P(PlayerLitQuad, ColourLightAndTextureChangesShowWhereTheEquationsPutThemAndTheScriptReadsTheFrame)
{
    PlayerTestFolder folder;
    const std::vector<std::string> bundle = { "SettingsManagers.bundle.txt", "Managers.bundle.txt", "LitQuadScene.bundle.txt",
                                              "../../../Content/DefaultResources.bundle.txt" };
    ASSERT_EQ("", BuildPlayerBundle(bundle, folder.Sub("Bundle")));
    const std::string frames = folder.Sub("Frames");
    PlayerRun run = RunPlayer({ "--bundle", folder.Sub("Bundle"), "--home", folder.Sub("Home"), "--gl-api", GetParam(),
                                "--frames", "21", "--frames-out", frames });
    ASSERT_TRUE(run.exited) << run.Describe();
    ASSERT_EQ(0, run.exitCode) << run.Describe();
    const std::vector<std::string> logged = LoggedAfterPrefix(run, "PlayerLitQuad: ");
    EXPECT_EQ((std::vector<std::string>{ "colour in Update 5", "light in Update 10", "texture in Update 15",
                                         "read 320x480 in Update 20" }),
              logged)
        << run.Describe();

    // The scene at each step of the script; each frame shows its Update's changes.
    std::vector<LitScene> steps(4, LitQuadScene());
    for (size_t i = 1; i < steps.size(); ++i)
    {
        LitSceneObject& quad = steps[i].objects[0];
        quad.colour[0] = 1.0;
        quad.colour[1] = 0.5;
        quad.colour[2] = 0.25;
        if (i >= 2)
        {
            LitSceneLight& sun = steps[i].lights[0];
            sun.colour[0] = 0.4;
            sun.colour[1] = 0.8;
            sun.colour[2] = 1.0;
            sun.intensity = 0.75;
        }
        if (i >= 3)
            quad.texture = Checker({ 40, 200, 90 }, { 210, 60, 180 });
    }
    struct Frame
    {
        int number;
        size_t step;
    };
    const Frame expected[] = { { 4, 0 }, { 5, 1 }, { 9, 1 }, { 10, 2 }, { 14, 2 }, { 15, 3 }, { 20, 3 } };
    std::vector<std::vector<LitSample>> samples;
    for (const LitScene& step : steps)
    {
        samples.push_back(ComputeLitSamples(step, 0));
        ASSERT_GE(samples.back().size(), 1000u);
    }
    for (const Frame& f : expected)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06d.png", f.number);
        PNGTestImage frame;
        ASSERT_TRUE(ReadPNGForTest(frames + name, frame)) << name << "\n" << run.Describe();
        ASSERT_EQ(320, frame.width);
        ASSERT_EQ(480, frame.height);
        std::string misses;
        EXPECT_EQ(0, CountLitMisses(frame, samples[f.step], 3, misses))
            << "--gl-api " << GetParam() << ", " << name << " of " << samples[f.step].size() << ":\n" << misses;
        // Not the state before: each change moves the pixels.
        if (f.step > 0)
        {
            std::string earlier;
            EXPECT_GT(CountLitMisses(frame, samples[f.step - 1], 3, earlier), 500) << name;
        }
    }

    // The script's read of frame 20, encoded by the engine, is the presented frame.
    PNGTestImage read, presented;
    ASSERT_TRUE(ReadPNGForTest(folder.Sub("Home") + "/Documents/read.png", read)) << run.Describe();
    ASSERT_TRUE(ReadPNGForTest(frames + "/frame-000020.png", presented));
    ASSERT_EQ(presented.width, read.width);
    ASSERT_EQ(presented.height, read.height);
    int differing = 0;
    for (int y = 0; y < read.height; ++y)
        for (int x = 0; x < read.width; ++x)
            for (int c = 0; c < 3; ++c)
                differing += read.pixels[size_t(y) * read.width * read.channels + size_t(x) * read.channels + c] !=
                             presented.pixels[size_t(y) * presented.width * presented.channels + size_t(x) * presented.channels + c];
    EXPECT_EQ(0, differing);
}

INSTANTIATE_TEST_SUITE_P(BothDevices, PlayerLitQuad, ::testing::Values("2", "1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string("GLES") + (info.param[0] == '2' ? "20" : "11");
                         });
} // namespace

// The default game's lit objects in presented frames on both devices,
// against the colours the light equations give them from the level's
// description (Tests/Classes/Main/PlayerLitSceneSupport.h): the ground and
// the blocks lit per vertex by the sun, the lamp and the ambient (two blocks
// by the vertex-lit passes, the third by a program on ES 2.0), and the panel
// lit by the lightmap the data builder bakes for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerLitSceneSupport.h"
#include "Tests/Classes/Main/PlayerTestSupport.h"

namespace
{
#ifdef ZORVA_DEMO_BUNDLE_DIR
class PlayerDefaultBundleLit : public ::testing::TestWithParam<const char*>
{
};

TEST_P(PlayerDefaultBundleLit, TheLitObjectsShowTheColoursOfTheLightEquations)
{
    PlayerTestFolder folder;
    const std::string out = folder.Sub("Frames");
    PlayerRun run = RunPlayer({ "--bundle", ZORVA_DEMO_BUNDLE_DIR, "--home", folder.Sub("Home"), "--gl-api", GetParam(),
                                "--frames", "3", "--frames-out", out });
    ASSERT_TRUE(run.exited) << run.Describe();
    ASSERT_EQ(0, run.exitCode) << run.Describe();
    PNGTestImage frame;
    ASSERT_TRUE(ReadPNGForTest(out + "/frame-000003.png", frame)) << run.Describe();
    ASSERT_EQ(480, frame.width);
    ASSERT_EQ(320, frame.height);

    const LitScene scene = DefaultGameLitScene();
    // Each object shows in enough pixels that sit well inside a square of its texture.
    const size_t fewest[] = { 40, 8, 8, 400, 8 };
    for (size_t object = 0; object < scene.objects.size(); ++object)
    {
        const std::vector<LitSample> samples = ComputeLitSamples(scene, object);
        EXPECT_GE(samples.size(), fewest[object]) << scene.objects[object].what;
        std::string misses;
        EXPECT_EQ(0, CountLitMisses(frame, samples, 3, misses))
            << "--gl-api " << GetParam() << ", " << scene.objects[object].what << " of " << samples.size() << ":\n" << misses;
    }
}

INSTANTIATE_TEST_SUITE_P(BothDevices, PlayerDefaultBundleLit, ::testing::Values("2", "1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string("GLES") + (info.param[0] == '2' ? "20" : "11");
                         });
#endif
} // namespace

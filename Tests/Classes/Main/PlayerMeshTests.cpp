// Scripts' meshes and renderers in the real player: the presented frames of
// Tests/Fixtures/Player/MeshScene.bundle.txt, whose PlayerMeshProbe builds a
// textured quad, a cube primitive, two quads sharing a material (one of
// which changes its own copy later), a quad its camera draws by hand and a
// line; primitives with their colliders, and a lens flare that a collider
// hides.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/PNGTestReader.h"

namespace
{
using Rgb = std::vector<int>;

const Rgb kClear = { 51, 102, 153 };
const Rgb kRed = { 255, 0, 0 }, kBlue = { 0, 0, 255 }, kYellow = { 255, 255, 0 }, kWhite = { 255, 255, 255 };
const Rgb kGreen = { 0, 255, 0 };

Rgb Pixel(const PNGTestImage& image, int x, int yFromBottom)
{
    const uint8_t* p = &image.pixels[size_t(image.height - 1 - yFromBottom) * image.width * image.channels + size_t(x) * image.channels];
    return Rgb{ p[0], p[1], p[2] };
}

// Where a point of the plane z = 0 lands on the 480 x 320 screen, seen from
// (0, 0, -10) down +z with the default 60 degree vertical field of view.
Rgb At(const PNGTestImage& image, float x, float y)
{
    const float tanHalfFov = std::tan(30.0f * 3.14159265f / 180.0f);
    const int sx = int(std::lround((1.0f + x / 10.0f / (tanHalfFov * 1.5f)) * 240.0f));
    const int sy = int(std::lround((1.0f + y / 10.0f / tanHalfFov) * 160.0f));
    return Pixel(image, sx, sy);
}

// Within a step of a 16-bit colour buffer on each channel.
::testing::AssertionResult Near(const Rgb& expected, const Rgb& actual)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(expected[c] - actual[c]) > 4)
            return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ")";
    return ::testing::AssertionSuccess();
}

// The landscape player on the scene's bundle with the built-in resources
// for the frames; the frames go to folder's "Frames".
PlayerRun RunScene(const PlayerTestFolder& folder, const char* scene, int frames)
{
    const std::vector<std::string> bundle = { "LandscapePlayer.bundle.txt", "SettingsManagers.bundle.txt",
                                              "Managers.bundle.txt", scene,
                                              "../../../Content/DefaultResources.bundle.txt" };
    const std::string built = BuildPlayerBundle(bundle, folder.Sub("Bundle"));
    if (!built.empty())
    {
        ADD_FAILURE() << built;
        return PlayerRun();
    }
    return RunPlayer({ "--bundle", folder.Sub("Bundle"), "--home", folder.Sub("Home"), "--frames",
                       std::to_string(frames), "--frames-out", folder.Sub("Frames") });
}

TEST(PlayerMeshTest, ScriptsMeshesPrimitivesAndMaterialChangesShowInTheFrames)
{
    PlayerTestFolder folder;
    const std::string frames = folder.Sub("Frames");
    PlayerRun run = RunScene(folder, "MeshScene.bundle.txt", 40);
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(0, run.exitCode) << run.Describe();
    EXPECT_GE(FindLineStartingWith(run.OutLines(), "PlayerMeshProbe: built Cube Default-Diffuse.mat"), 0) << run.Describe();
    EXPECT_GE(FindLineStartingWith(run.OutLines(), "PlayerMeshProbe: Tests/Flat (Instance) Tests/Flat (Instance)"), 0)
        << run.Describe();

    PNGTestImage before, after;
    ASSERT_TRUE(ReadPNGForTest(frames + "/frame-000003.png", before)) << run.Describe();
    ASSERT_TRUE(ReadPNGForTest(frames + "/frame-000010.png", after)) << run.Describe();
    ASSERT_EQ(480, before.width);
    ASSERT_EQ(320, before.height);
    struct Sample
    {
        const char* what;
        float x, y;
        Rgb before, after;
    };
    const Sample samples[] = {
        { "the textured quad's vertex colour", -2.5f, 0, kRed, kRed },
        { "the shared material", -2.5f, 2.5f, kBlue, kBlue },
        { "the changed copy, on that object only", 2.5f, 2.5f, kBlue, kYellow },
        { "the quad drawn from OnPostRender", 0, -2.5f, kWhite, kWhite },
        { "the clear colour between them", 0, 0, kClear, kClear },
        { "the line's left end", -5.5f, -4.5f, kGreen, kGreen },
        { "the line's middle", 0, -4.5f, kGreen, kGreen },
        { "the line's right end", 5.5f, -4.5f, kGreen, kGreen },
        { "below the line", 0, -5.0f, kClear, kClear },
        { "above it", 0, -4.0f, kClear, kClear },
        { "past its end", 6.5f, -4.5f, kClear, kClear },
    };
    for (const Sample& s : samples)
    {
        EXPECT_TRUE(Near(s.before, At(before, s.x, s.y))) << s.what;
        EXPECT_TRUE(Near(s.after, At(after, s.x, s.y))) << s.what;
    }
    // The cube draws with the default diffuse material, unlit here: not the clear colour.
    EXPECT_FALSE(Near(kClear, At(after, 2.5f, 0))) << "the cube";
}

// A sphere primitive with a body dropped onto a plane primitive comes to
// rest on it, its centre its radius above the plane, and the frames show
// it falling and then lying there.
TEST(PlayerMeshTest, ASpherePrimitiveComesToRestOnAPlanePrimitive)
{
    PlayerTestFolder folder;
    const std::string frames = folder.Sub("Frames");
    const int kFrames = 150;
    PlayerRun run = RunScene(folder, "PrimitiveDropScene.bundle.txt", kFrames);
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(0, run.exitCode) << run.Describe();
    EXPECT_GE(FindLineStartingWith(run.OutLines(), "PlayerPrimitive: made Plane Sphere"), 0) << run.Describe();
    const std::string last = "PlayerPrimitive: frame " + std::to_string(kFrames) + " ";
    const int line = FindLineStartingWith(run.OutLines(), last);
    ASSERT_GE(line, 0) << run.Describe();
    EXPECT_NEAR(-1.5f, std::stof(run.OutLines()[line].substr(last.size())), 0.02f);

    PNGTestImage falling, resting;
    ASSERT_TRUE(ReadPNGForTest(frames + "/frame-000003.png", falling)) << run.Describe();
    ASSERT_TRUE(ReadPNGForTest(frames + "/frame-" + std::string(6 - std::to_string(kFrames).size(), '0') +
                                   std::to_string(kFrames) + ".png",
                               resting))
        << run.Describe();
    // Sight lines through the plane z = 0: at y = -1.2 and -0.8 they pass
    // over the plane's far edge, at -1.8 they meet the plane.
    EXPECT_FALSE(Near(kClear, At(falling, 0.25f, 2.9f))) << "the sphere up high";
    EXPECT_TRUE(Near(kClear, At(falling, 0.25f, -1.2f))) << "nothing yet above the plane";
    EXPECT_FALSE(Near(kClear, At(falling, 3.0f, -1.8f))) << "the plane";
    EXPECT_FALSE(Near(kClear, At(resting, 0.25f, -1.2f))) << "the sphere at rest";
    EXPECT_TRUE(Near(kClear, At(resting, 0.25f, -0.8f))) << "above it";
    EXPECT_TRUE(Near(kClear, At(resting, 0.25f, 2.9f))) << "where it was";
}

// Lens flares are hidden by colliders: of two flares the one behind a box
// collider that draws nothing never shows, the other fades in and stays.
TEST(PlayerMeshTest, AFlareBehindABoxColliderStaysHidden)
{
    PlayerTestFolder folder;
    const std::string frames = folder.Sub("Frames");
    PlayerRun run = RunScene(folder, "FlareOcclusionScene.bundle.txt", 60);
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(0, run.exitCode) << run.Describe();
    PNGTestImage image;
    ASSERT_TRUE(ReadPNGForTest(frames + "/frame-000060.png", image)) << run.Describe();
    // The flares 20 away, at x = -3 and 3, lie where the plane z = 0 has -1.5 and 1.5.
    const Rgb seen = At(image, -1.5f, 0), hidden = At(image, 1.5f, 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(seen[c], kClear[c] + 60) << "the seen flare, channel " << c;
    EXPECT_TRUE(Near(kClear, hidden)) << "the hidden flare";
    // The quads are about 170 pixels wide: beside the hidden one's centre
    // it would still cover the screen, above both lies the clear colour.
    EXPECT_TRUE(Near(kClear, At(image, 2.5f, 0))) << "beside the hidden flare's centre";
    EXPECT_TRUE(Near(kClear, At(image, 0, 4.0f))) << "the clear colour above them";
}
}

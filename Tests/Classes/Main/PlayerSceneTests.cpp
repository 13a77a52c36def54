#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Runtime/Mono/ScriptMathOracle.h"

namespace
{
const char kPrefix[] = "PlayerSceneProbe: ";

std::string Hex(const Vector3f& v)
{
    return HexBits(v.x) + " " + HexBits(v.y) + " " + HexBits(v.z);
}

// What PlayerSceneProbe logs in Start: the scene it built found by name,
// path and tag, its components by type and by name, and the messages its
// markers received (broadcast depth first, upwards nearest first).
std::vector<std::string> ExpectedStart()
{
    return {
        "find Arm Arm",
        "find Base/Arm/Hand Hand",
        "find /Base Base",
        "find /Arm null",
        "find Arm/Hand in Base Hand",
        "tag Player Loose",
        "tag Respawn 2",
        "Arm components Transform,PlayerSceneMarker",
        "Hand by name Hand",
        "Hand by type Hand",
        "Base marker null",
        "Base subtree markers 2",
        "children 1 1 Base",
        "mark Arm broadcast",
        "mark Hand broadcast",
        "mark Hand upwards",
        "mark Arm upwards",
        "mark Loose send",
    };
}

// The frames: Base moves 0.25 along world x each frame (a float sum), Arm
// turns 30 degrees about its own y (its local rotation right-multiplied by
// the quaternion of (0, 30, 0) degrees, in double as the script side does);
// Hand sits one unit along Arm's z, two above Base, until frame 5 makes it a
// root at its world position, where it then stays. Loose is destroyed in
// frame 3 and gone in frame 4; Arm is destroyed in frame 6 and the probe
// quits in frame 7.
std::vector<std::string> ExpectedFrames()
{
    std::vector<std::string> lines;
    Vector3f base(1.0f, 0.0f, 0.0f);
    oracle::V4 arm = { { 0.0f, 0.0f, 0.0f, 1.0f } };
    const Quaternionf turn = EulerToQuaternion(Vector3f(0.0f, oracle::R(30.0 * 0.0174532924f), 0.0f));
    const oracle::V4 step = { { turn.x, turn.y, turn.z, turn.w } };
    Vector3f hand;
    for (int frame = 1; frame <= 6; ++frame)
    {
        base.x = oracle::R((double)base.x + 0.25f);
        arm = oracle::QuaternionProduct(arm, step);
        if (frame <= 5)
        {
            // Hand's world position as the engine walks its parents: Arm,
            // then Base (unrotated, unscaled).
            const Quaternionf armRotation(arm[0], arm[1], arm[2], arm[3]);
            Vector3f p = RotateVectorByQuat(armRotation, Scale(Vector3f(0.0f, 0.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f))) +
                         Vector3f(0.0f, 2.0f, 0.0f);
            hand = RotateVectorByQuat(Quaternionf::identity, Scale(p, Vector3f(1.0f, 1.0f, 1.0f))) + base;
        }
        if (frame == 4)
            lines.push_back("after destroy null null");
        lines.push_back("frame " + std::to_string(frame) + " base " + Hex(base) + " hand " + Hex(hand));
    }
    lines.push_back("after destroy null True 0 null");
    return lines;
}

TEST(PlayerSceneTest, ScriptsBuildFindMessageMoveAndDestroySceneObjects)
{
    PlayerTestFolder folder;
    ASSERT_EQ("", BuildPlayerBundle(StartingBundle("SceneProbeScene.bundle.txt"), folder.Sub("Bundle")));
    PlayerRun run = RunPlayer({"--bundle", folder.Sub("Bundle"), "--home", folder.Sub("Home"), "--frames", "40"});
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(0, run.exitCode) << run.Describe();

    const std::vector<std::string> logged = LoggedAfterPrefix(run, kPrefix);
    std::vector<std::string> expected = ExpectedStart();
    const std::vector<std::string> frames = ExpectedFrames();
    expected.insert(expected.end(), frames.begin(), frames.end());
    ASSERT_EQ(expected.size(), logged.size()) << run.Describe();
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], logged[i]) << "line " << i;
}
}

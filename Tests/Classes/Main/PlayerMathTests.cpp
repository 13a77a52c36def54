#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Runtime/Mono/ScriptMathOracle.h"
#include "Tests/Support/ScriptRandomDraws.h"

namespace
{
const char kPrefix[] = "PlayerMathProbe: ";

std::string Hex(float value)
{
    return HexBits(value);
}

std::string Hex(const Vector3f& v)
{
    return Hex(v.x) + " " + Hex(v.y) + " " + Hex(v.z);
}

// What PlayerMathProbe logs in Start: the generator seeded with its seed,
// drawn once in every way, recomputed here from a generator of our own.
std::vector<std::string> ExpectedDraws()
{
    const int seed = 424242;
    XorshiftRandom r(seed);
    std::vector<std::string> lines;
    lines.push_back("seed " + std::to_string(seed));
    lines.push_back("value " + Hex(r.GetFloat()));
    lines.push_back("range " + Hex(r.Range(-10.0f, 10.0f)));
    lines.push_back("int " + std::to_string(r.Next() % 1000u));
    lines.push_back("int down " + std::to_string(1000 - (int)(r.Next() % 1000u)));
    lines.push_back("int same 3");
    lines.push_back("onUnitSphere " + Hex(expected_draws::OnUnitSphere(r)));
    lines.push_back("insideUnitSphere " + Hex(expected_draws::InsideUnitSphere(r)));
    const Vector2f disc = expected_draws::InsideUnitDisc(r);
    lines.push_back("insideUnitDisc " + Hex(disc.x) + " " + Hex(disc.y));
    const Quaternionf q = expected_draws::Rotation(r);
    lines.push_back("rotation " + Hex(q.x) + " " + Hex(q.y) + " " + Hex(q.z) + " " + Hex(q.w));
    lines.push_back("seed after " + std::to_string((int)r.GetSeed()));
    return lines;
}

std::string Hex(const Quaternionf& q)
{
    return Hex(q.x) + " " + Hex(q.y) + " " + Hex(q.z) + " " + Hex(q.w);
}

std::string Hex(const oracle::V4& q)
{
    return Hex(q[0]) + " " + Hex(q[1]) + " " + Hex(q[2]) + " " + Hex(q[3]);
}

std::string Hex(const float* values, int count)
{
    std::string text = Hex(values[0]);
    for (int i = 1; i < count; ++i)
        text += " " + Hex(values[i]);
    return text;
}

oracle::M4 ToOracle(const Matrix4x4f& m)
{
    oracle::M4 o;
    for (int i = 0; i < 16; ++i)
        o.e[i] = m[i];
    return o;
}

// The rotations and matrices PlayerMathProbe logs: the engine's own
// functions where the script calls them, the managed formulas (evaluated in
// double, rounded as the scripts round) where the script computes itself.
std::vector<std::string> ExpectedRotationsAndMatrices()
{
    using oracle::R;
    std::vector<std::string> lines;
    const Vector3f radians(R(30.0 * 0.0174532924f), R(45.0 * 0.0174532924f), R(60.0 * 0.0174532924f));
    const Quaternionf q = EulerToQuaternion(radians);
    lines.push_back("euler " + Hex(q));
    const Vector3f back = QuaternionToEuler(QuaternionNormalizeSafe(q));
    lines.push_back("euler back " + Hex(Vector3f(R((double)back.x * 57.2957802f), R((double)back.y * 57.2957802f),
                                                 R((double)back.z * 57.2957802f))));
    const oracle::V4 q4 = { { q.x, q.y, q.z, q.w } };
    const oracle::V3 rotated = oracle::RotateVector(q4, { { 1, 2, 3 } });
    lines.push_back("rotated " + Hex(Vector3f(rotated[0], rotated[1], rotated[2])));
    const Quaternionf turn = AxisAngleToQuaternion(Vector3f(0, 1, 0), 20.0f / 360.0f * 2.0f * 3.1415927f);
    lines.push_back("product " + Hex(oracle::QuaternionProduct(q4, { { turn.x, turn.y, turn.z, turn.w } })));
    Matrix4x4f trs;
    trs.SetTRS(Vector3f(1, 2, 3), q, Vector3f(2, 2, 2));
    lines.push_back("trs " + Hex(trs.GetPtr(), 16));
    Matrix4x4f inverse;
    InvertMatrix4x4(trs, inverse);
    lines.push_back("inverse " + Hex(inverse.GetPtr(), 16));
    Matrix4x4f perspective;
    perspective.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    const oracle::M4 view = oracle::Multiply(ToOracle(perspective), ToOracle(trs));
    lines.push_back("projected " + Hex(view.e, 16));
    Matrix4x4f ortho;
    ortho.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
    lines.push_back("ortho " + Hex(ortho.GetPtr(), 16));
    const oracle::V3 point = oracle::MultiplyPoint(view, { { 0.5f, -0.25f, -4.0f } });
    lines.push_back("point " + Hex(Vector3f(point[0], point[1], point[2])));
    return lines;
}

// The clock lines of the first frames, recomputed from the virtual device
// clock and the fixed step of the test bundle (0.02 s):
// - the first two frames run at the device's first refresh, each after the
//   frame-rate limiter's shortest wait (1/1000 s less 0.1 ms, the default
//   target rate being the cap of 1000); every later frame runs one
//   display-link period (two refreshes of 1/60 s) after the one before;
// - the first frame keeps game time 0, the second advances one default step
//   (0.02 s, as after a pause) and anchors game time to the device's;
//   later frames follow the device clock from that anchor;
// - fixed steps of 0.02 s (the float, added in double) run before each
//   Update while they do not pass the frame's time, the first at time 0.
std::vector<std::string> ExpectedClock(int frames)
{
    const float kFixedStep = 0.02f;
    const float kDefaultStep = 0.02f;
    const double kLimiterWait = 1.0 / 1000 - 0.0001;
    std::vector<std::string> lines;
    double gameTime = 0.0, anchor = 0.0, fixedTime = 0.0;
    float deltaTime = kDefaultStep, smoothDeltaTime = 0.0f;
    bool firstFixedStep = true;
    for (int frame = 1; frame <= frames; ++frame)
    {
        const double device = frame <= 2 ? frame * kLimiterWait : (2.0 * (frame - 2)) / 60.0;
        if (frame >= 2)
        {
            const double previous = gameTime;
            if (frame == 2)
            {
                gameTime = previous + 1.0f * kDefaultStep;
                anchor = device - gameTime;
            }
            else
            {
                gameTime = device - anchor;
            }
            deltaTime = (float)(gameTime - previous);
            smoothDeltaTime = smoothDeltaTime == 0.0f ? deltaTime : 0.2f * deltaTime + 0.8f * smoothDeltaTime;
        }
        for (;;)
        {
            const double next = fixedTime + kFixedStep;
            if (next > gameTime && !firstFixedStep)
                break;
            if (!firstFixedStep)
                fixedTime = next;
            firstFixedStep = false;
            lines.push_back("fixed " + std::to_string(frame) + " " + Hex((float)fixedTime) + " " + Hex(kFixedStep) + " " +
                            Hex((float)fixedTime) + " " + Hex(kFixedStep));
        }
        lines.push_back("update " + std::to_string(frame) + " " + Hex((float)gameTime) + " " + Hex(deltaTime) + " " +
                        Hex((float)fixedTime) + " " + Hex(smoothDeltaTime) + " " + Hex((float)gameTime) + " " +
                        Hex((float)device) + " " + std::to_string(frame) + " " + Hex(1.0f) + " " + Hex(1.0f / 3.0f));
    }
    return lines;
}

TEST(PlayerMathTest, ScriptsDrawRotateMultiplyAndReadTheVirtualClockExactly)
{
    PlayerTestFolder folder;
    ASSERT_EQ("", BuildPlayerBundle(StartingBundle("MathProbeScene.bundle.txt"), folder.Sub("Bundle")));
    // The script quits in its tenth Update.
    PlayerRun run = RunPlayer({"--bundle", folder.Sub("Bundle"), "--home", folder.Sub("Home"), "--frames", "40"});
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(0, run.exitCode) << run.Describe();

    const std::vector<std::string> logged = LoggedAfterPrefix(run, kPrefix);

    std::vector<std::string> expected = ExpectedDraws();
    const std::vector<std::string> math = ExpectedRotationsAndMatrices();
    expected.insert(expected.end(), math.begin(), math.end());
    const std::vector<std::string> clock = ExpectedClock(10);
    expected.insert(expected.end(), clock.begin(), clock.end());
    ASSERT_EQ(expected.size(), logged.size()) << run.Describe();
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], logged[i]) << "line " << i;
}
}

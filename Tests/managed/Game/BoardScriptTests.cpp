// The small board scripts and the wave entry list in the script host: the
// board's conversions, falloff sums and the entry list's capacity
// (Tests/Managed/Game/BoardScriptTests.cs), and, frame by frame on the game
// clock, the hidden renderer, the rising object, the arc shot against the
// test's own model of its legs, its launcher with the key held and
// released through the input manager, and the quad-batch tool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const bool gEnvironment = AddGameScriptTestEnvironment();

std::string Board(const char* method, const std::string& argument = std::string())
{
    return CallGameScript("BoardScriptTests", method, argument);
}

std::string CSharpTest(const char* test)
{
    return CallGameScript("BoardScriptTests", test);
}

std::vector<float> Floats(const std::string& text)
{
    return ProbeFloats(text);
}

struct V3
{
    float x, y, z;
};

float Length(V3 v)
{
    return (float)std::sqrt((double)v.x * v.x + (double)v.y * v.y + (double)v.z * v.z);
}

// The spherical interpolation of two points as directions from the origin:
// the angle and the length each go their share of the way.
V3 Slerp(V3 a, V3 b, float t)
{
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const double la = Length(a), lb = Length(b);
    const double ax = a.x / la, ay = a.y / la, az = a.z / la;
    const double bx = b.x / lb, by = b.y / lb, bz = b.z / lb;
    double cosine = ax * bx + ay * by + az * bz;
    cosine = cosine > 1 ? 1 : (cosine < -1 ? -1 : cosine);
    const double omega = std::acos(cosine);
    double wa = 1 - t, wb = t;
    if (omega > 1e-6)
    {
        wa = std::sin((1 - t) * omega) / std::sin(omega);
        wb = std::sin(t * omega) / std::sin(omega);
    }
    const double length = la + (lb - la) * t;
    return { (float)((wa * ax + wb * bx) * length), (float)((wa * ay + wb * by) * length), (float)((wa * az + wb * bz) * length) };
}

TEST(BoardCoordinatesTest, CellsToPointsAndBackOverATableWithTheRowBelowAndHalvesToEven)
{
    EXPECT_EQ("", CSharpTest("CellsAndPointsConvertBothWays"));
}

TEST(BoardCoordinatesTest, TheWayBackLogsTheRowBeforeAndAfterRounding)
{
    LogCapture log;
    EXPECT_EQ("10 6", Board("ToCell", "-0.01 -0.861"));
    std::vector<std::string> lines;
    for (const CapturedLogEntry& entry : log.Entries())
        lines.push_back(entry.message);
    ASSERT_EQ(2u, lines.size());
    ASSERT_EQ("y ", lines[0].substr(0, 2));
    EXPECT_NEAR(6.0f, std::stof(lines[0].substr(2)), 1e-4f);
    EXPECT_EQ("row 6", lines[1].substr(0, 5));
    log.Clear();
    // A half below: the row before rounding is 2.5 and rounds to 2.
    EXPECT_EQ("2 2", Board("ToCell", "-10.0225 -6.9055"));
    ASSERT_EQ(2u, log.Count());
    EXPECT_NEAR(2.5f, std::stof(log.Entries()[0].message.substr(2)), 1e-4f);
    EXPECT_EQ("row 2", log.Entries()[1].message.substr(0, 5));
}

TEST(BoardCoordinatesTest, FalloffSumsCountNoTermBelowZero)
{
    const struct
    {
        const char* argument;
        float sum;
    } rows[] = {
        { "1 0", 0.0f },  { "1 -3", 0.0f }, { "1 1", 2.0f },  { "1 5", 6.0f },
        { "1 7", 6.0f },  { "1 40", 6.0f }, { "2.5 3", 12.0f }, { "-1 2", -3.6f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.argument);
        EXPECT_NEAR(row.sum, std::stof(Board("Falloff", row.argument)), 1e-5f);
    }
}

TEST(WaveEntryListTest, FilledToItsCapacityThenOneMoreRaisesIndexOutOfRange)
{
    EXPECT_EQ("", CSharpTest("TheEntryListHoldsItsCapacityAndNoMore"));
}

TEST(BoardScriptsTest, SettingsAfterConstruction)
{
    EXPECT_EQ("", CSharpTest("HiddenAtStartAndTheEmptyScriptsKeepTheirSettings"));
}

TEST(BoardScriptsTest, HiddenAtStartSwitchesItsRendererOffAndRiseUpClimbsItsOwnAxisOneUnitASecond)
{
    ResetScriptTime();
    ASSERT_EQ("shown", Board("MakeHiddenAndRiser"));
    RunFrames(32);
    const std::string state = Board("HiddenAndRiserState");
    ASSERT_EQ("hidden", state.substr(0, 6));
    const std::vector<float> p = Floats(state.substr(7));
    ASSERT_EQ(3u, p.size());
    // Its own up is the world's -x; the frame that starts it may or may not
    // move it, the others each move 1/32.
    EXPECT_TRUE(std::fabs(p[0] + 1.0f) < 1e-5f || std::fabs(p[0] + 31.0f / 32.0f) < 1e-5f) << p[0];
    EXPECT_NEAR(0.0f, p[1], 1e-5f);
    EXPECT_EQ(0.0f, p[2]);
    Board("TearDown");
}

// The arc from its launch to its end against the test's own model: every
// frame the fraction grows by 0.01 and the shot goes that share of the way
// left to its aim point.
TEST(ArcProjectileTest, TwoLegsOfAHundredFramesEachEasingInThenDestroyed)
{
    ResetScriptTime();
    LogCapture log;
    const std::string launched = Board("LaunchArc", "4 0 0");
    ASSERT_EQ(3u, Floats(launched).size()) << launched;
    const std::vector<float> mid = Floats(launched);
    ASSERT_EQ(3u, mid.size());
    EXPECT_EQ(2.0f, mid[0]);
    EXPECT_EQ(6.0f, mid[1]);
    EXPECT_EQ(0.0f, mid[2]);
    EXPECT_EQ(1u, log.CountContaining("mid point"));
    V3 p = { 0, 0, 0 };
    V3 aim = { 2, 6, 0 };
    float fraction = 0;
    bool secondLeg = false;
    int switchFrame = 0, goneFrame = 0;
    float lastShare = 0;
    for (int frame = 1; frame <= 260 && goneFrame == 0; ++frame)
    {
        RunFrame();
        const std::string state = Board("ArcState");
        if (state == "gone")
        {
            goneFrame = frame;
            break;
        }
        fraction = (float)((double)fraction + 0.01f);
        bool destroyNow = false;
        if (fraction >= 1.0f)
        {
            if (!secondLeg)
            {
                fraction = 0;
                secondLeg = true;
                aim = { 4, 0, 0 };
                switchFrame = frame;
            }
            else
                destroyNow = true;
        }
        const V3 before = p;
        const float t = fraction > 1 ? 1 : fraction;
        p = { before.x + (aim.x - before.x) * t, before.y + (aim.y - before.y) * t, before.z + (aim.z - before.z) * t };
        const std::vector<float> s = Floats(state);
        ASSERT_EQ(6u, s.size()) << state;
        EXPECT_NEAR(p.x, s[0], 1e-4f) << "frame " << frame;
        EXPECT_NEAR(p.y, s[1], 1e-4f) << "frame " << frame;
        EXPECT_EQ(secondLeg ? 1.0f : 0.0f, s[3]) << "frame " << frame;
        EXPECT_EQ(fraction, s[4]) << "frame " << frame;
        // Within a leg each frame goes a growing share of what was left.
        if (frame != switchFrame && !destroyNow)
        {
            EXPECT_GT(t, lastShare) << "frame " << frame;
        }
        lastShare = t;
        (void)destroyNow;
    }
    // 0.01 added in floats reaches 1 on the hundredth or the hundred-first
    // frame; the shot is gone on the frame after its second leg ends.
    EXPECT_TRUE(switchFrame == 100 || switchFrame == 101) << switchFrame;
    EXPECT_GT(goneFrame, 2 * switchFrame - 2);
    EXPECT_LE(goneFrame, 2 * switchFrame + 2);
    Board("TearDown");
}

// The timed step, called by name after each frame: the frame's share is its
// time x 0.7, the legs switch and end on the sum of the shares, and each
// step turns the shot's position toward its aim point by that share.
TEST(ArcProjectileTest, TheTimedStepTurnsByTheFramesShareAndSwitchesLegsOnTheSumOfShares)
{
    ResetScriptTime();
    Board("MakeIdleArc", "4 0 0");
    Board("GiveArcObjects", "1 1 0 0 0 0 0 0 0");
    V3 p = { 1, 1, 0 };
    V3 aim = { 2, 6, 0 };
    float sum = 0;
    bool secondLeg = false;
    int switchFrame = 0, goneFrame = 0;
    for (int frame = 1; frame <= 200 && goneFrame == 0; ++frame)
    {
        RunFrame();
        const std::string before = Board("ArcState");
        if (before == "gone")
        {
            goneFrame = frame;
            break;
        }
        Board("StepArcTimed");
        const float share = (float)((double)(float)kFrameStep * 0.7f);
        sum = (float)((double)sum + share);
        if (sum >= 1.0f)
        {
            if (!secondLeg)
            {
                sum = 0;
                secondLeg = true;
                aim = { 4, 0, 0 };
                switchFrame = frame;
            }
        }
        p = Slerp(p, aim, share);
        const std::string state = Board("ArcState");
        const std::vector<float> s = Floats(state);
        ASSERT_EQ(6u, s.size()) << state;
        EXPECT_NEAR(p.x, s[0], 1e-4f) << "frame " << frame;
        EXPECT_NEAR(p.y, s[1], 1e-4f) << "frame " << frame;
        EXPECT_NEAR(p.z, s[2], 1e-4f) << "frame " << frame;
        EXPECT_EQ(secondLeg ? 1.0f : 0.0f, s[3]) << "frame " << frame;
        EXPECT_EQ(0.0f, s[4]) << "the fixed step's fraction is left alone";
        EXPECT_EQ(sum, s[5]) << "frame " << frame;
    }
    // 1 / 0.021875 = 45.7: the 46th share completes a leg.
    EXPECT_EQ(46, switchFrame);
    // The second leg's last step destroys the shot at the end of that frame.
    EXPECT_EQ(2 * 46 + 1, goneFrame);
    Board("TearDown");
}

// Follow goes 0.4 of the turn toward the second object; the orbit turns
// about the first object's position plus half the second's, a share of
// the turn given by the time since start, all of it from one second on.
TEST(ArcProjectileTest, FollowAndOrbitCalledByName)
{
    ResetScriptTime();
    Board("MakeIdleArc", "4 0 0");
    Board("GiveArcObjects", "3 0 0 2 0 0 0 3 0");
    V3 p = { 3, 0, 0 };
    for (int call = 1; call <= 3; ++call)
    {
        p = Slerp(p, { 0, 3, 0 }, 0.4f);
        const std::vector<float> s = Floats(Board("CallArc", "Follow"));
        ASSERT_EQ(6u, s.size());
        EXPECT_NEAR(p.x, s[0], 1e-4f) << "follow " << call;
        EXPECT_NEAR(p.y, s[1], 1e-4f) << "follow " << call;
        EXPECT_NEAR(0.0f, s[2], 1e-6f);
    }
    EXPECT_GT(Floats(Board("CallArc", "Follow"))[1], 2.9f) << "it closes in on the second object";
    const V3 first = { 2, 0, 0 }, second = { 0, 3, 0 };
    const V3 centre = { first.x + second.x * 0.5f, first.y + second.y * 0.5f + 0.5f, first.z + second.z * 0.5f };
    const V3 a = { first.x - centre.x, first.y - centre.y, first.z - centre.z };
    const V3 b = { second.x - centre.x, second.y - centre.y, second.z - centre.z };
    for (int frames : { 0, 8, 16, 24, 40 })
    {
        SCOPED_TRACE(frames);
        RunFrames(frames);
        const float now = Floats(Board("Now"))[0];
        const V3 turned = Slerp(a, b, now);
        const std::vector<float> s = Floats(Board("CallArc", "Orbit"));
        ASSERT_EQ(6u, s.size());
        EXPECT_NEAR(centre.x + turned.x, s[0], 1e-4f) << "at " << now;
        EXPECT_NEAR(centre.y + turned.y, s[1], 1e-4f) << "at " << now;
        EXPECT_NEAR(0.0f, s[2], 1e-6f);
    }
    // Past one second the share is whole: the orbit stands on the second
    // object's place.
    const std::vector<float> end = Floats(Board("CallArc", "Orbit"));
    EXPECT_NEAR(0.0f, end[0], 1e-4f);
    EXPECT_NEAR(3.0f, end[1], 1e-4f);
    Board("TearDown");
}

// Frames as the player runs them: the keys pressed or released this frame
// count for this frame only.
void RunKeyFrames(InputManager* input, int count)
{
    for (int i = 0; i < count; ++i)
    {
        RunFrame();
        input->EndFrame();
    }
}

TEST(ProjectileTestLauncherTest, OneLaunchedCopyPerFrameWhileTheKeyIsHeldAndNoneAfter)
{
    InputManager* input = Object::Produce<InputManager>();
    SetManagerInContext(ManagerContext::kInputManager, input);
    ResetScriptTime();
    ASSERT_EQ("", Board("MakeLauncher"));
    RunKeyFrames(input, 2);
    EXPECT_EQ("0", Board("LaunchedCopies"));
    input->SetKeyState(102, true);
    RunKeyFrames(input, 3);
    EXPECT_EQ("3", Board("LaunchedCopies"));
    input->SetKeyState(102, false);
    RunKeyFrames(input, 3);
    EXPECT_EQ("3", Board("LaunchedCopies")) << "released";
    // Another key does not launch.
    input->SetKeyState(101, true);
    RunKeyFrames(input, 3);
    EXPECT_EQ("3", Board("LaunchedCopies")) << "another key";
    input->SetKeyState(101, false);
    Board("TearDown");
    SetManagerInContext(ManagerContext::kInputManager, nullptr);
    DestroySingleObject(input);
}

TEST(QuadBatchTestScriptTest, AddsItsFlatQuadToTheNamedBatchAndLogsItsLines)
{
    ResetScriptTime();
    LogCapture log;
    ASSERT_EQ("", Board("MakeQuadBatchTest"));
    RunFrame();
    EXPECT_EQ("1 own 2 2 0 0 0.25 0.25 flat", Board("QuadBatchTestState"));
    EXPECT_EQ(1u, log.CountContaining("test quad was added"));
    EXPECT_LE(1u, log.CountContaining("r 0.6666667 of 99.3333")) << log.ConsoleText();
    Board("TearDown");
}
}

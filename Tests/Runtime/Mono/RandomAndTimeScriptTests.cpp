/*
 * Runs script probes that draw random numbers or read and set the clock, and checks the lists they
 * return against the native side. The random tests replay the draws on a separate generator with
 * the same seed, so one draw too many or too few shifts the values after it. The clock tests
 * compare what the script sees with the shared TimeManager, whose settings the fixture puts back
 * afterwards. Results are read by position, so the order of values in a list is part of what is
 * tested.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ScriptRandomDraws.h"

namespace
{
// The call runs while this constant is initialised, before main() starts the tests.
const bool gEnvironment = AddMonoTestEnvironment();

// What RandomProbe.Draws gives for a seed, drawn again from a generator of
// our own with the same counts and order.
std::vector<double> ExpectedDraws(int seed)
{
    // A negative seed wraps: -7 becomes 4294967289.
    XorshiftRandom r((uint32_t)seed);
    std::vector<double> o;
    // The seed reads back until the first draw.
    o.push_back(seed);
    o.push_back(seed);
    o.push_back(r.GetFloat());
    o.push_back((int)r.GetSeed());
    o.push_back(r.Range(-3.0f, 5.0f));
    o.push_back(0 + (int)(r.Next() % 10u));
    o.push_back(10 - (int)(r.Next() % 10u));
    o.push_back(5); // equal bounds: no draw
    // The remainder is at most 0xFFFFFFFE, so after wrapping the sum stops at INT32_MAX - 1. The
    // mirrored draw below stops at INT32_MIN + 1 in the same way.
    o.push_back((int)((uint32_t)INT32_MIN + r.Next() % 0xFFFFFFFFu));
    o.push_back((int)((uint32_t)INT32_MAX - r.Next() % 0xFFFFFFFFu));
    const Vector3f inside = expected_draws::InsideUnitSphere(r);
    o.insert(o.end(), { inside.x, inside.y, inside.z });
    const Vector3f on = expected_draws::OnUnitSphere(r);
    o.insert(o.end(), { on.x, on.y, on.z });
    const Vector2f disc = expected_draws::InsideUnitDisc(r);
    o.insert(o.end(), { disc.x, disc.y });
    const Quaternionf q = expected_draws::Rotation(r);
    o.insert(o.end(), { q.x, q.y, q.z, q.w });
    o.push_back(r.Range(1.0f, 2.0f));
    o.push_back(3 + (int)(r.Next() % 6u));
    // A remainder by 1 is 0, so the value is 7, yet Next() still advances the state. Without it
    // the final seed below would differ.
    o.push_back(7 + (int)(r.Next() % 1u));
    o.push_back((int)r.GetSeed());
    return o;
}

TEST(RandomScriptTest, EveryDrawOfAScriptIsTheSharedGeneratorsInItsCountAndOrder)
{
    for (int seed : { 0, 1, 42, -7, 123456789, INT32_MIN, INT32_MAX })
    {
        SCOPED_TRACE(seed);
        const std::vector<double> drawn = CallProbe("RandomProbe", "Draws", { (double)seed });
        const std::vector<double> expected = ExpectedDraws(seed);
        ASSERT_EQ(expected.size(), drawn.size());
        // Floats and 32-bit integers fit a double exactly, so plain equality is enough and no
        // tolerance hides a wrong draw.
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(expected[i], drawn[i]) << "draw " << i;
        // The script's draws are the engine's: the shared generator has moved on with them.
        EXPECT_EQ((int)GetScriptingRandom().GetSeed(), (int)drawn.back());
    }
}

TEST(RandomScriptTest, IntegerRangesKeepTheirLowerBoundAndNeverReachTheUpper)
{
    for (int seed = 0; seed < 20; ++seed)
    {
        const std::vector<double> drawn = CallProbe("RandomProbe", "Draws", { (double)seed });
        ASSERT_EQ(26u, drawn.size());
        EXPECT_GE(drawn[5], 0);
        EXPECT_LT(drawn[5], 10);
        // With the bounds reversed the remainder 0 to 9 is taken from 10, giving 1 to 10: the
        // first bound can occur, the second cannot.
        EXPECT_GT(drawn[6], 0);
        EXPECT_LE(drawn[6], 10);
        EXPECT_EQ(5, drawn[7]);
        EXPECT_LT(drawn[8], (double)INT32_MAX);
        EXPECT_GT(drawn[9], (double)INT32_MIN);
        EXPECT_EQ(7, drawn[24]);
        // On and in the unit sphere, in the unit disc, a unit rotation with w >= 0.
        EXPECT_LE(std::sqrt(drawn[10] * drawn[10] + drawn[11] * drawn[11] + drawn[12] * drawn[12]), 1.0 + 1e-6);
        EXPECT_NEAR(1.0, std::sqrt(drawn[13] * drawn[13] + drawn[14] * drawn[14] + drawn[15] * drawn[15]), 1e-6);
        EXPECT_LE(std::sqrt(drawn[16] * drawn[16] + drawn[17] * drawn[17]), 1.0 + 1e-6);
        EXPECT_GE(drawn[21], 0.0);
    }
}

TEST(RandomScriptTest, ConstructorsDrawNothing)
{
    EXPECT_EQ(std::vector<double>({ 77 }), CallProbe("RandomProbe", "Construct", {}));
}

class TimeScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetScriptTime();
        m_FixedStep = GetTimeManager().GetFixedDeltaTime();
        m_MaximumStep = GetTimeManager().GetMaximumDeltaTime();
    }
    void TearDown() override
    {
        TimeManager& time = GetTimeManager();
        // The fixed step goes back before the maximum, so that the saved maximum is set against
        // the saved step and not against a larger one left by a test.
        time.SetCaptureFramerate(0);
        time.SetTimeScale(1.0f);
        time.SetFixedDeltaTime(m_FixedStep);
        time.SetMaximumDeltaTime(m_MaximumStep);
        ResetScriptTime();
    }
    float m_FixedStep = 0.0f;
    float m_MaximumStep = 0.0f;
};

TEST_F(TimeScriptTest, EveryClockValueIsTheTimeManagersAsFloat)
{
    RunFrames(5);
    TimeManager& time = GetTimeManager();
    // The level loads after five frames and two more follow, so the time since loading is two
    // frame steps while the total time is longer.
    time.DidLoadLevel();
    RunFrames(2);
    const std::vector<double> v = CallProbe("RandomProbe", "Clock", {});
    ASSERT_EQ(12u, v.size());
    EXPECT_EQ((float)time.GetCurTime(), (float)v[0]);
    EXPECT_EQ((float)time.GetTimeSinceLevelLoad(), (float)v[1]);
    EXPECT_NEAR(2.0 * kFrameStep, v[1], 1e-6);
    EXPECT_EQ(time.GetDeltaTime(), (float)v[2]);
    EXPECT_EQ((float)time.GetFixedTime(), (float)v[3]);
    EXPECT_EQ(time.GetFixedDeltaTime(), (float)v[4]);
    EXPECT_EQ(time.GetMaximumDeltaTime(), (float)v[5]);
    EXPECT_EQ(time.GetSmoothDeltaTime(), (float)v[6]);
    EXPECT_EQ(time.GetTimeScale(), (float)v[7]);
    EXPECT_EQ(time.GetFrameCount(), v[8]);
    EXPECT_EQ(time.GetRenderFrameCount(), v[9]);
    // Real time may move on between the script's read and this one, hence the tolerance.
    EXPECT_NEAR(time.GetRealtimeSinceStartup(), v[10], 1e-3);
    EXPECT_EQ(time.GetCaptureFramerate(), v[11]);
}

TEST_F(TimeScriptTest, SettersKeepTheStepsWithinTheirBoundsAndRefuseBadScales)
{
    // Both steps are read back after clamping. A fixed step of 50 is cut to 10, and the maximum of
    // 0.25, now below it, reads 10 as well. A scale of 0 is accepted, while 100 itself is refused.
    const struct
    {
        const char* what;
        float fixedStep, maximumStep, timeScale;
        int captureFramerate;
        float fixedRead, maximumRead, scaleRead;
        bool scaleRefused;
    } cases[] = {
        { "ordinary", 0.02f, 0.25f, 0.5f, 30, 0.02f, 0.25f, 0.5f, false },
        { "fixed step 0 becomes 0.0001", 0.0f, 0.25f, 1.0f, 0, 0.0001f, 0.25f, 1.0f, false },
        { "fixed step above 10 becomes 10", 50.0f, 0.25f, 1.0f, 0, 10.0f, 10.0f, 1.0f, false },
        { "maximum below the fixed step reads the fixed step", 0.1f, 0.05f, 1.0f, 0, 0.1f, 0.1f, 1.0f, false },
        { "time scale 0 pauses", 0.02f, 0.25f, 0.0f, 0, 0.02f, 0.25f, 0.0f, false },
        { "time scale 100 is refused", 0.02f, 0.25f, 100.0f, 0, 0.02f, 0.25f, 1.0f, true },
        { "a negative time scale is refused", 0.02f, 0.25f, -1.0f, 0, 0.02f, 0.25f, 1.0f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A refused scale leaves the old one in place, so the expected 1.0 holds only if each case
        // starts from 1; the pausing case before would leave 0.
        GetTimeManager().SetTimeScale(1.0f);
        LogCapture log;
        const std::vector<double> v =
            CallProbe("RandomProbe", "SetClock", { c.fixedStep, c.maximumStep, c.timeScale, (double)c.captureFramerate });
        ASSERT_EQ(12u, v.size());
        EXPECT_EQ(c.fixedRead, (float)v[4]);
        EXPECT_EQ(c.maximumRead, (float)v[5]);
        EXPECT_EQ(c.scaleRead, (float)v[7]);
        EXPECT_EQ(c.captureFramerate, v[11]);
        // A clamped step logs nothing; just a refused scale adds an entry.
        EXPECT_EQ(c.scaleRefused ? 1u : 0u, log.Count());
        if (c.scaleRefused)
        {
            EXPECT_EQ("Time.timeScale is out of range. Needs to be between 0.01 and 100.", log.Entries()[0].message);
        }
    }
}
}

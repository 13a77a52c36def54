// The native clock and random calls on their own: the time manager's values
// and rules, and the shared generator drawn in each call's count and order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineRandom.generated.h"
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineTime.generated.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Random/Random.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ScriptRandomDraws.h"

namespace
{
// The constant exists for its initialiser, which adds the environment before the tests start.
const bool gEnvironment = AddMonoTestEnvironment();
const int kMin = std::numeric_limits<int>::min();
const int kMax = std::numeric_limits<int>::max();

// A generator seeded as the shared one, moved on by the given count.
XorshiftRandom Advanced(uint32_t seed, int draws)
{
    XorshiftRandom r(seed);
    for (int i = 0; i < draws; ++i)
        r.Next();
    return r;
}

// The shared generator's next output, which tells where it stands.
uint32_t PeekShared()
{
    // Drawing from a copy leaves the shared generator where it was.
    XorshiftRandom copy = GetScriptingRandom();
    return copy.Next();
}

// The shared generator must end where a separate one stands after the listed number of draws.
// Their next outputs are compared: for rotation, with 4 draws, that is the fifth output after the
// seed. A call that drew once more or less would shift the random values that follow it.
TEST(RandomBindings, EachCallDrawsItsFixedCount)
{
    const struct
    {
        const char* what;
        // Lambdas without captures convert to plain function pointers, so calls with different
        // arguments and results fit one table.
        void (*call)();
        int draws;
    } calls[] = {
        { "value", [] { ZorvaEngine_Random_get_value(); }, 1 },
        { "Range", [] { ZorvaEngine_Random_Range(2.0f, 3.0f); }, 1 },
        { "RandomRangeInt", [] { ZorvaEngine_Random_RandomRangeInt(0, 7); }, 1 },
        { "RandomRangeInt of equal bounds", [] { ZorvaEngine_Random_RandomRangeInt(4, 4); }, 0 },
        { "onUnitSphere", [] { ZorvaEngine_Random_get_onUnitSphere(); }, 2 },
        { "insideUnitSphere", [] { ZorvaEngine_Random_get_insideUnitSphere(); }, 3 },
        { "GetRandomUnitCircle", [] { Vector2f v; ZorvaEngine_Random_GetRandomUnitCircle(&v); }, 2 },
        { "rotation", [] { ZorvaEngine_Random_get_rotation(); }, 4 },
        { "seed", [] { ZorvaEngine_Random_get_seed(); }, 0 },
    };
    for (const auto& c : calls)
    {
        SCOPED_TRACE(c.what);
        // Seeded anew for each row, so one row's wrong count does not spoil the next.
        ZorvaEngine_Random_set_seed(99);
        c.call();
        EXPECT_EQ(Advanced(99, c.draws).Next(), PeekShared());
    }
}

TEST(RandomBindings, SeedReadsBackUntilTheFirstDraw)
{
    for (int seed : { 0, 5, -5, kMin, kMax })
    {
        SCOPED_TRACE(seed);
        ZorvaEngine_Random_set_seed(seed);
        EXPECT_EQ(seed, ZorvaEngine_Random_get_seed());
        // The second read shows that reading the seed does not itself move the generator.
        EXPECT_EQ(seed, ZorvaEngine_Random_get_seed());
        ZorvaEngine_Random_get_value();
        // After a draw the getter gives the generator's moved state. The casts keep the bits of
        // negative seeds: -5 goes in as 4294967291.
        EXPECT_EQ((int)Advanced((uint32_t)seed, 1).GetSeed(), ZorvaEngine_Random_get_seed());
    }
}

TEST(RandomBindings, IntegerRangesAreUnsignedAndKeepTheirLowerBound)
{
    // No row has equal bounds, since the formula below would then take a remainder by zero; that
    // case is checked at the end.
    const struct
    {
        int min, max;
    } ranges[] = { { 0, 3 }, { 3, 0 }, { -10, 10 }, { 10, -10 }, { kMin, kMax }, { kMax, kMin }, { kMin, 0 }, { -1, kMax } };
    for (const auto& c : ranges)
    {
        SCOPED_TRACE(::testing::Message() << c.min << " to " << c.max);
        ZorvaEngine_Random_set_seed(2024);
        XorshiftRandom reference(2024);
        for (int i = 0; i < 200; ++i)
        {
            const uint32_t n = reference.Next();
            const uint32_t lo = (uint32_t)c.min, hi = (uint32_t)c.max;
            // The width is taken unsigned because the difference can overflow an int: kMin to kMax
            // is 4294967295 wide. From -10 to 10 the width is 20, so n = 47 leaves 7 and gives -3.
            // From 10 to -10 the same 7 is counted downwards and gives 3.
            const int expected = c.min < c.max ? (int)(lo + n % (hi - lo)) : (int)(lo - n % (lo - hi));
            const int drawn = ZorvaEngine_Random_RandomRangeInt(c.min, c.max);
            ASSERT_EQ(expected, drawn);
            // In both directions the first bound can be drawn and the second cannot.
            if (c.min < c.max)
            {
                ASSERT_GE(drawn, c.min);
                ASSERT_LT(drawn, c.max);
            }
            else
            {
                ASSERT_LE(drawn, c.min);
                ASSERT_GT(drawn, c.max);
            }
        }
    }
    // 0 to 1 is always 0; 3 to 0 gives 3, 2 and 1; 5 to 5 is 5.
    std::set<int> down;
    // The generator runs on from the last range's fixed seed, so these 100 rounds draw the same
    // values on every run.
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ(0, ZorvaEngine_Random_RandomRangeInt(0, 1));
        down.insert(ZorvaEngine_Random_RandomRangeInt(3, 0));
    }
    EXPECT_EQ(std::set<int>({ 1, 2, 3 }), down);
    EXPECT_EQ(5, ZorvaEngine_Random_RandomRangeInt(5, 5));
}

// r follows the shared generator from the same seed, so each expectation must take as many draws
// from r as its binding takes, in the same order. A check added on one side only puts all later
// ones out of step.
TEST(RandomBindings, DrawsFollowTheirFormulas)
{
    ZorvaEngine_Random_set_seed(31);
    XorshiftRandom r(31);
    EXPECT_EQ(r.GetFloat(), ZorvaEngine_Random_get_value());
    EXPECT_EQ(r.Range(-2.0f, 8.0f), ZorvaEngine_Random_Range(-2.0f, 8.0f));
    // The first bound is weighted by the unit draw.
    const float u = XorshiftRandom(r).GetFloat();
    // With u = 0.25 this is 1.25 + 0.75 = 2. The comparison is exact, so the formula keeps this
    // form; 1 + 4 * u could round differently.
    EXPECT_EQ(5.0f * u + 1.0f * (1.0f - u), ZorvaEngine_Random_Range(5.0f, 1.0f));
    // Steps r over the draw that Range took, as u was read from a copy.
    r.Next();

    const Vector3f on = ZorvaEngine_Random_get_onUnitSphere();
    const Vector3f expectedOn = expected_draws::OnUnitSphere(r);
    EXPECT_EQ(expectedOn, on);
    EXPECT_NEAR(1.0f, Magnitude(on), 1e-6f);
    const Vector3f inside = ZorvaEngine_Random_get_insideUnitSphere();
    EXPECT_EQ(expected_draws::InsideUnitSphere(r), inside);
    EXPECT_LE(Magnitude(inside), 1.0f + 1e-6f);
    Vector2f circle;
    ZorvaEngine_Random_GetRandomUnitCircle(&circle);
    EXPECT_EQ(expected_draws::InsideUnitDisc(r), circle);
    const Quaternionf rotation = ZorvaEngine_Random_get_rotation();
    EXPECT_EQ(expected_draws::Rotation(r), rotation);

    // r is no longer followed here; these draws are checked only for unit length and a w that is
    // not negative.
    for (int i = 0; i < 100; ++i)
    {
        const Quaternionf q = ZorvaEngine_Random_get_rotation();
        EXPECT_GE(q.w, 0.0f);
        EXPECT_NEAR(1.0f, Magnitude(q), 1e-6f);
    }
}

// The time manager outlives each test, so TearDown puts back the settings that the tests change.
class TimeBindingTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetScriptTime(); }
    void TearDown() override
    {
        TimeManager& time = GetTimeManager();
        time.SetTimeScale(1.0f);
        time.SetCaptureFramerate(0);
        time.SetFixedDeltaTime((float)kFrameStep);
        // Set after the fixed step, because the maximum cannot go below it. In the other order, a
        // step left at 0.5 would hold the maximum at 0.5.
        time.SetMaximumDeltaTime(1.0f / 3.0f);
        ResetScriptTime();
    }
};

TEST_F(TimeBindingTest, GettersAnswerTheTimeManager)
{
    RunFrames(3);
    TimeManager& time = GetTimeManager();
    EXPECT_EQ((float)time.GetCurTime(), ZorvaEngine_Time_get_time());
    EXPECT_EQ(time.GetDeltaTime(), ZorvaEngine_Time_get_deltaTime());
    EXPECT_EQ((float)time.GetFixedTime(), ZorvaEngine_Time_get_fixedTime());
    EXPECT_EQ(time.GetFixedDeltaTime(), ZorvaEngine_Time_get_fixedDeltaTime());
    EXPECT_EQ(time.GetMaximumDeltaTime(), ZorvaEngine_Time_get_maximumDeltaTime());
    EXPECT_EQ(time.GetSmoothDeltaTime(), ZorvaEngine_Time_get_smoothDeltaTime());
    EXPECT_EQ(time.GetTimeScale(), ZorvaEngine_Time_get_timeScale());
    EXPECT_EQ(time.GetFrameCount(), ZorvaEngine_Time_get_frameCount());
    EXPECT_EQ(time.GetRenderFrameCount(), ZorvaEngine_Time_get_renderedFrameCount());
    EXPECT_EQ(time.GetCaptureFramerate(), ZorvaEngine_Time_get_captureFramerate());
    // Real time moves on between the two reads, so they may differ by up to a millisecond.
    EXPECT_NEAR(time.GetRealtimeSinceStartup(), ZorvaEngine_Time_get_realtimeSinceStartup(), 1e-3);
}

// The level's time is the sum in double of the clock and its offset, then
// one conversion: long after start-up a float sum would lose the fraction.
TEST_F(TimeBindingTest, TimeSinceLevelLoadIsAddedInDouble)
{
    TimeManager& time = GetTimeManager();
    // Leaves room for the steps of 9 seconds below.
    time.SetMaximumDeltaTime(10.0f);
    for (double t = 0.0; t < 100000.0;)
    {
        // 11111 steps of 9 reach 99999, and the minimum cuts the last one so that the clock is
        // asked for exactly 100000.
        t = std::min(t + 9.0, 100000.0);
        AdvanceGameTimeTo(t);
    }
    time.DidLoadLevel();
    AdvanceGameTimeTo(100000.0 + 0.0625 + 0.001);
    const float expected = (float)(time.GetCurTime() + (-100000.0));
    EXPECT_EQ(expected, ZorvaEngine_Time_get_timeSinceLevelLoad());
    EXPECT_NEAR(0.0635, ZorvaEngine_Time_get_timeSinceLevelLoad(), 1e-6);
    // Floats near 100000 lie 0.0078125 apart, so 100000.0635 becomes 100000.0625 and a float sum
    // would give 0.0625 instead of 0.0635.
    EXPECT_NE((float)time.GetCurTime() + (float)-100000.0, ZorvaEngine_Time_get_timeSinceLevelLoad());
}

TEST_F(TimeBindingTest, SettersStoreWithinTheirRules)
{
    ZorvaEngine_Time_set_maximumDeltaTime(0.25f);
    ZorvaEngine_Time_set_fixedDeltaTime(0.0f);
    // A step of 0 is raised to the lower limit, and the maximum of 0.25 stays as it is.
    EXPECT_EQ(0.0001f, ZorvaEngine_Time_get_fixedDeltaTime());
    EXPECT_EQ(0.25f, ZorvaEngine_Time_get_maximumDeltaTime());
    ZorvaEngine_Time_set_fixedDeltaTime(0.5f);
    EXPECT_EQ(0.5f, ZorvaEngine_Time_get_fixedDeltaTime());
    // The new step is above the old maximum of 0.25, so the maximum is raised with it.
    EXPECT_EQ(0.5f, ZorvaEngine_Time_get_maximumDeltaTime());
    // The inverse is kept along with the step: 1 / 0.5 = 2.
    EXPECT_EQ(2.0f, GetTimeManager().GetFixedTimeHolder().invDeltaTime);
    ZorvaEngine_Time_set_fixedDeltaTime(11.0f);
    EXPECT_EQ(10.0f, ZorvaEngine_Time_get_fixedDeltaTime());
    ZorvaEngine_Time_set_fixedDeltaTime(0.02f);
    ZorvaEngine_Time_set_maximumDeltaTime(0.01f);
    // The same rule from the other side: a maximum below the step is stored as the step.
    EXPECT_EQ(0.02f, ZorvaEngine_Time_get_maximumDeltaTime());
    ZorvaEngine_Time_set_captureFramerate(25);
    EXPECT_EQ(25, ZorvaEngine_Time_get_captureFramerate());

    // Capturing starts before the accepted scales, so the count of 2 also shows that 0 and 2 log
    // nothing.
    LogCapture log;
    ZorvaEngine_Time_set_timeScale(0.0f);
    EXPECT_EQ(0.0f, ZorvaEngine_Time_get_timeScale());
    ZorvaEngine_Time_set_timeScale(2.0f);
    ZorvaEngine_Time_set_timeScale(100.0f);
    ZorvaEngine_Time_set_timeScale(-0.5f);
    // 100 and -0.5 are refused rather than clamped, so the last accepted scale stays, and each
    // refusal logs one message.
    EXPECT_EQ(2.0f, ZorvaEngine_Time_get_timeScale());
    EXPECT_EQ(2u, log.Count());
}
}

/*
 * Checks the scripts' float maths by calling probes in the script class MathfTables. Some groups
 * report through the trace, as table names with row counts. Others return doubles, which are
 * compared with the same formula evaluated natively by the oracle functions or, for noise, by the
 * engine's own function. Arguments and results cross as doubles; since a double holds each float
 * exactly, casting back to float loses nothing that was a float before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Mono/ScriptMathOracle.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Passed as the maximum speed where a step shouldn't be limited.
const float kInf = std::numeric_limits<float>::infinity();

class MathfScriptTest : public ::testing::Test
{
protected:
    // Tables returns the whole trace, so anything left from earlier would appear in front of the
    // group's own text.
    void SetUp() override { TakeTrace(); }
    // The trace of one group of tables.
    std::string Tables(const char* group)
    {
        // The probe's returned numbers are dropped here; the outcome of a table group is the text
        // it traces.
        CallProbe("MathfTables", group, {});
        return TakeTrace();
    }
};

TEST_F(MathfScriptTest, ClassLibraryWrappersRoundTheDoubleResults)
{
    // Only names and row counts come back, not the values. A row added to a table on the script
    // side therefore changes the expected text here.
    EXPECT_EQ("Sin: 3 rows|Cos: 2 rows|Tan: 2 rows|Asin: 3 rows|Acos: 3 rows|Atan: 2 rows|Atan2: 3 rows|Sqrt: 4 rows|"
              "Pow: 3 rows|Exp: 3 rows|Log: 3 rows|LogBase: 3 rows|Log10: 2 rows|Floor: 4 rows|Ceil: 4 rows|Round: 7 rows|"
              "FloorInt: 3 rows|CeilInt: 2 rows|RoundInt: 4 rows|Abs: 5 rows|AbsInt: 3 rows",
              Tables("ClassLibraryWrappers"));
}

TEST_F(MathfScriptTest, MinimaMaximaAndClampsTakeTheSecondOperandOnTiesAndNaN)
{
    EXPECT_EQ("Min: 6 rows|Max: 5 rows|MinInt: 3 rows|MaxInt: 3 rows|MinArray: 5 rows|MaxArray: 4 rows|"
              "MinIntArray: 3 rows|MaxIntArray: 3 rows|Sign: 5 rows|Clamp: 6 rows|ClampInt: 4 rows|Clamp01: 4 rows",
              Tables("MinimaMaximaAndClamps"));
}

TEST_F(MathfScriptTest, InterpolationAndAnglesFollowTheirRules)
{
    EXPECT_EQ("Lerp: 5 rows|InverseLerp: 8 rows|DeltaDegrees: 6 rows|LerpDegrees: 3 rows|HermiteInterpolate: 4 rows|"
              "Wrap: 4 rows|TriangleWave: 5 rows|PowerCurve: 4 rows|NearlyEqual: 6 rows",
              Tables("InterpolationAndAngles"));
}

TEST_F(MathfScriptTest, StepsMoveByAtMostTheirDelta)
{
    EXPECT_EQ("StepTowards: 6 rows|StepTowardsDegrees: 3 rows", Tables("Movement"));
}

TEST_F(MathfScriptTest, PowersOfTwoAreComputedNativelyOnTheBitPattern)
{
    EXPECT_EQ("NextPowerOfTwo: 9 rows|ClosestPowerOfTwo: 7 rows|IsPowerOfTwo: 5 rows", Tables("Powers"));
}

TEST_F(MathfScriptTest, TheSmallestIntAndANullArrayRaise)
{
    // The smallest 32-bit int is -2147483648, and its positive counterpart is one more than the
    // largest int, 2147483647, so Abs has no result to return. The same group also covers the null
    // array.
    EXPECT_EQ("Abs: OverflowException|Min: NullReferenceException", Tables("AbsOfTheSmallestInt"));
}

// Arguments (from, to, t) spread over ordinary and awkward values.
std::vector<double> FormulaArguments()
{
    // 14 x 14 x 5 = 980 triples, or 2940 numbers. Both zeros are there because they compare equal
    // yet differ in their sign bit, NaN because it must come through the formulas the same way on
    // both sides, and t lies below 0 and above 1 as well as between.
    const float values[] = { 0.0f, -0.0f, 1.0f, -1.0f, 0.1f, 0.3f, 2.5f, -7.25f, 179.9f, 180.0f, 359.99f, 1e-7f, 3e8f, kNaN };
    std::vector<double> arguments;
    for (float from : values)
        for (float to : values)
            for (float t : { 0.3f, -0.5f, 1.7f, 0.123456f, kNaN })
            {
                arguments.push_back(from);
                arguments.push_back(to);
                arguments.push_back(t);
            }
    return arguments;
}

TEST_F(MathfScriptTest, FormulasEqualTheirDoubleEvaluationBitForBit)
{
    const std::vector<double> arguments = FormulaArguments();
    const std::vector<double> results = CallProbe("MathfTables", "Formulas", arguments);
    // Nine results for each triple: 2940 / 3 * 9 = 8820. The loop below indexes by that layout, so
    // a different size has to stop the test here.
    ASSERT_EQ(arguments.size() / 3 * 9, results.size());
    // i moves over the arguments by three and o over the results by nine, so triple 2 starts at
    // argument 6 and result 18.
    for (size_t i = 0, o = 0; i < arguments.size(); i += 3, o += 9)
    {
        const float from = (float)arguments[i], to = (float)arguments[i + 1], t = (float)arguments[i + 2];
        SCOPED_TRACE(::testing::Message() << "from " << from << ", to " << to << ", t " << t);
        // The order is that in which the script's Formulas probe returns its results, and the
        // names below follow it too; all three must change together. Wrap, TriangleWave,
        // NearlyEqual and DeltaDegrees take no t and so repeat for each of its values. NearlyEqual
        // is turned into 1 or 0 to fit among the floats.
        const float expected[9] = {
            oracle::Lerp(from, to, t),        oracle::InverseLerp(from, to, t),  oracle::HermiteInterpolate(from, to, t),
            oracle::LerpDegrees(from, to, t), oracle::Wrap(from, to),            oracle::TriangleWave(from, to),
            oracle::NearlyEqual(from, to) ? 1.0f : 0.0f, oracle::StepTowards(from, to, t), oracle::DeltaDegrees(from, to),
        };
        const char* names[9] = { "Lerp", "InverseLerp", "HermiteInterpolate", "LerpDegrees", "Wrap", "TriangleWave",
                                 "NearlyEqual", "StepTowards", "DeltaDegrees" };
        // A plain == wouldn't do: NaN is unequal even to itself, and 0 equals -0.
        for (int k = 0; k < 9; ++k)
            EXPECT_TRUE(oracle::Same(expected[k], (float)results[o + k]))
                << names[k] << ": " << results[o + k] << ", expected " << expected[k];
    }
}

TEST_F(MathfScriptTest, DampedApproachStepsAsItsDoubleEvaluation)
{
    const struct
    {
        const char* what;
        float current, target, velocity, smoothTime, maxSpeed, deltaTime;
    } cases[] = {
        { "towards a target above", 0.0f, 10.0f, 0.0f, 0.3f, kInf, 0.02f },
        { "towards a target below, moving away", 5.0f, -3.0f, 4.0f, 0.5f, kInf, 1.0f / 30.0f },
        { "limited speed", 0.0f, 100.0f, 0.0f, 1.0f, 2.0f, 0.1f },
        { "reaching the target in one step", 9.99f, 10.0f, 50.0f, 0.1f, kInf, 0.5f },
        { "smooth time 0 acts as 0.0001", 0.0f, 10.0f, 0.0f, 0.0f, kInf, 0.02f },
        { "smooth time 0.0001", 0.0f, 10.0f, 0.0f, 0.0001f, kInf, 0.02f },
        { "at the target: velocity 0", 3.0f, 3.0f, 1.5f, 0.2f, kInf, 0.02f },
        { "angles across 360", 350.0f, 10.0f, 0.0f, 0.3f, kInf, 0.05f },
        { "negative smooth time", 1.0f, 2.0f, 0.0f, -4.0f, kInf, 0.02f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<double> r =
            CallProbe("MathfTables", "DampedApproach", { c.current, c.target, c.velocity, c.smoothTime, c.maxSpeed, c.deltaTime });
        // The probe returns two pairs of value and new velocity, first for plain numbers, then for
        // degrees.
        ASSERT_EQ(4u, r.size());
        // The oracle takes the velocity by reference and changes it, so each of the two
        // evaluations starts from its own copy.
        float velocity = c.velocity;
        const float value = oracle::DampedApproach(c.current, c.target, velocity, c.smoothTime, c.maxSpeed, c.deltaTime);
        EXPECT_TRUE(oracle::Same(value, (float)r[0])) << r[0] << " for " << value;
        EXPECT_TRUE(oracle::Same(velocity, (float)r[1])) << r[1] << " for " << velocity;
        float degreeVelocity = c.velocity;
        // The degree form is the plain step towards a shifted target. From 350 to 10 the short way
        // is 20 degrees up, so the step aims at 370 and doesn't run back through 340 degrees.
        const float target = oracle::R((double)c.current + oracle::DeltaDegrees(c.current, c.target));
        const float degrees = oracle::DampedApproach(c.current, target, degreeVelocity, c.smoothTime, c.maxSpeed, c.deltaTime);
        EXPECT_TRUE(oracle::Same(degrees, (float)r[2])) << r[2] << " for " << degrees;
        EXPECT_TRUE(oracle::Same(degreeVelocity, (float)r[3])) << r[3] << " for " << degreeVelocity;
    }

    // The rule's own statements: 0 acts as 0.0001; a step that passes the
    // target lands on it exactly with no velocity left, and so does one that
    // starts at rest on it.
    const std::vector<double> zero = CallProbe("MathfTables", "DampedApproach", { 0, 10, 0, 0, kInf, 0.02 });
    const std::vector<double> smallest = CallProbe("MathfTables", "DampedApproach", { 0, 10, 0, 0.0001f, kInf, 0.02 });
    // Compares all four numbers exactly, not within a tolerance.
    EXPECT_EQ(smallest, zero);
    // At 9.99 with velocity 50, half a second would carry the value far past 10. It must stop on
    // 10 with velocity 0, and as the way is short the degree pair is the same.
    const std::vector<double> passing = CallProbe("MathfTables", "DampedApproach", { 9.99f, 10, 50, 0.1f, kInf, 0.5 });
    EXPECT_EQ(std::vector<double>({ 10, 0, 10, 0 }), passing);
    const std::vector<double> atRest = CallProbe("MathfTables", "DampedApproach", { 3, 3, 0, 0.2f, kInf, 0.02f });
    EXPECT_EQ(std::vector<double>({ 3, 0, 3, 0 }), atRest);
}

// A paused frame has a delta time of 0: at rest the last step would write
// 0 / 0 into the caller's velocity, and every later step would be NaN.
TEST_F(MathfScriptTest, DampedApproachOfNoTimeMovesNothingAndKeepsTheVelocity)
{
    // The row with -0.1 asks that a negative delta time be treated like 0. The last row makes sure
    // that the degree form hands back 350 itself, not the shifted target or 10.
    const struct
    {
        float current, target, velocity, deltaTime;
    } cases[] = {
        { 3.0f, 3.0f, 0.0f, 0.0f },  { 3.0f, 3.0f, 2.5f, 0.0f }, { 0.0f, 10.0f, 4.0f, 0.0f },
        { 0.0f, 10.0f, 4.0f, -0.1f }, { 350.0f, 10.0f, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.current << " to " << c.target << ", dt " << c.deltaTime);
        const std::vector<double> r =
            CallProbe("MathfTables", "DampedApproach", { c.current, c.target, c.velocity, 0.3, kInf, c.deltaTime });
        ASSERT_EQ(4u, r.size());
        // Exact comparison is right here, as the inputs must come back untouched, both as plain
        // value and as degrees.
        EXPECT_EQ(std::vector<double>({ c.current, c.velocity, c.current, c.velocity }), r);
    }
}

TEST_F(MathfScriptTest, ShortFormsOfTheDampedApproachReadTheFramesDeltaTime)
{
    ResetScriptTime();
    // No frame runs between here and the probe, so the script reads the same delta time as the
    // line below.
    RunFrames(2);
    const float deltaTime = GetTimeManager().GetDeltaTime();
    // With a delta time of 0 the forms would just return 350 and 0.5, and the comparison couldn't
    // tell them apart.
    ASSERT_GT(deltaTime, 0.0f);
    // The arguments are current, target, velocity, smooth time and maximum speed. Back come four
    // pairs of value and velocity, then the delta time the script saw, at index 8.
    const std::vector<double> r = CallProbe("MathfTables", "DampedApproachOfTheFrame", { 350, 10, 0.5, 0.25, 30 });
    ASSERT_EQ(9u, r.size());
    EXPECT_EQ(deltaTime, (float)r[8]);
    const float degreeTarget = oracle::R(350.0 + oracle::DeltaDegrees(350.0f, 10.0f));
    // In the order of the returned pairs: plain without and with the speed limit, then degrees
    // without and with it. Form 2, the first for degrees, is read from r[4] and r[5].
    const struct
    {
        float target, maxSpeed;
    } forms[] = { { 10.0f, kInf }, { 10.0f, 30.0f }, { degreeTarget, kInf }, { degreeTarget, 30.0f } };
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        float velocity = 0.5f;
        const float value = oracle::DampedApproach(350.0f, forms[k].target, velocity, 0.25f, forms[k].maxSpeed, deltaTime);
        EXPECT_EQ(value, (float)r[2 * k]);
        EXPECT_EQ(velocity, (float)r[2 * k + 1]);
    }
}

TEST_F(MathfScriptTest, PerlinNoiseIsTheEnginesNoise)
{
    // Seven pairs of x and y. Among them are 1e10, which is too large for a 32-bit int, a NaN, and
    // a point just below 256.
    const std::vector<double> arguments = { -1.5, 2, 1.5, 2, 0, 0, 3.25, -7.75, 1e10, 0.5, kNaN, 0.5, 255.999, 0.001 };
    const std::vector<double> results = CallProbe("MathfTables", "PerlinNoise", arguments);
    ASSERT_EQ(arguments.size() / 2, results.size());
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_TRUE(oracle::Same(PerlinNoiseNormalized((float)arguments[2 * i], (float)arguments[2 * i + 1]), (float)results[i])) << i;
    // The first two points are -1.5 and 1.5 at the same y: the sign of x makes no difference to
    // the noise.
    EXPECT_EQ(results[0], results[1]);
}
}

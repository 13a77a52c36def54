// The easing curves in the script host against their formulas written out
// again (EasingFormulas.h), and the values their own properties fix.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Tests/Runtime/Mono/ScriptMathOracle.h"
#include "Tests/managed/Game/EasingFormulas.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
// Nothing reads this value. Its initializer runs during static initialization, so the environment
// is added before any test body calls into the scripts.
const bool gEnvironment = AddGameScriptTestEnvironment();

// One curve evaluation: start b, distance c, elapsed time e and duration d. Elapsed time comes
// before duration, the same order in which the formulas and the probe take them.
struct Row
{
    int kind;
    float b, c, e, d;
};

// The scripts' value of each row, through FunctionFor.
std::vector<float> ScriptValues(const std::vector<Row>& rows)
{
    // The rows go over in a single call as a flat list, five numbers to a row. Widening a float to
    // double and narrowing it back is exact, so the trip cannot disturb a bit-for-bit comparison.
    std::vector<double> arguments;
    for (const Row& r : rows)
        arguments.insert(arguments.end(), { (double)r.kind, r.b, r.c, r.e, r.d });
    const std::vector<double> values = CallProbe("EasingCurveProbe", "Curves", arguments);
    EXPECT_EQ(rows.size(), values.size());
    std::vector<float> result;
    for (double v : values)
        result.push_back((float)v);
    // A wrong count has already failed the check above without stopping the test. Padding with NaN
    // keeps the callers' values[i] in range for every row.
    result.resize(rows.size(), std::numeric_limits<float>::quiet_NaN());
    return result;
}

std::string Describe(const Row& r)
{
    // The kind indexes kCurves unchecked, so only rows with a kind from 0 to kCurveCount - 1 may
    // be described.
    return std::string(kCurves[r.kind].name) + "(b " + std::to_string(r.b) + ", c " + std::to_string(r.c) + ", e " +
           std::to_string(r.e) + ", d " + std::to_string(r.d) + ")";
}

TEST(EasingCurveTest, EveryCurveEqualsItsFormulaBitForBitOverTimesStartsDistancesAndDurations)
{
    // Five starts, distances and durations with eight times each make 1000 rows per curve. The
    // times include one before the start (-d / 3) and one past the end (d * 1.5).
    const float starts[] = { 0.0f, 1.5f, -3.25f, 100.0f, 1e-3f };
    const float distances[] = { 1.0f, -2.5f, 10.0f, 0.3f, -1e4f };
    const float durations[] = { 1.0f, 0.75f, 2.5f, 60.0f, 0.1f };
    std::vector<Row> rows;
    for (int kind = 0; kind < kCurveCount; ++kind)
        for (float b : starts)
            for (float c : distances)
                for (float d : durations)
                    for (float e : { 0.0f, d / 4.0f, d / 2.0f, d * 3.0f / 4.0f, d, d * 1.5f, -d / 3.0f, 0.37f * d })
                        rows.push_back({ kind, b, c, e, d });
    const std::vector<float> values = ScriptValues(rows);
    int differing = 0;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const Row& r = rows[i];
        const float expected = kCurves[r.kind].value(r.b, r.c, r.e, r.d);
        // The count rises only for a row that differs, and the && stops the printing after 20, so
        // a broken curve gives a readable report while the total below stays complete.
        if (!oracle::Same(expected, values[i]) && ++differing <= 20)
            ADD_FAILURE() << Describe(r) << ": " << values[i] << " (" << std::hex << oracle::Bits(values[i])
                          << "), expected " << expected << " (" << oracle::Bits(expected) << ")" << std::dec;
    }
    EXPECT_EQ(0, differing) << "of " << rows.size();
}

// The values the curves' own properties fix: every row of the tables below
// is checked against a number written out, not against the formulas.
TEST(EasingCurveTest, EndsHalfTimesAndTheExponentialExceptionsHoldTheirValues)
{
    // Start 3 and distance 8 keep every value here exact in float.
    const float b = 3.0f, c = 8.0f;
    for (float d : { 1.0f, 0.5f, 4.0f })
    {
        SCOPED_TRACE("duration " + std::to_string(d));
        // The order of the five times matters: the check against the end's value steps back one
        // row from d * 1.5 and two from d * 100 to reach the row of d.
        std::vector<Row> rows;
        for (int kind = 0; kind < kCurveCount; ++kind)
            for (float e : { 0.0f, d, d * 1.5f, d * 100.0f, d / 2.0f })
                rows.push_back({ kind, b, c, e, d });
        const std::vector<float> values = ScriptValues(rows);
        for (size_t i = 0; i < rows.size(); ++i)
        {
            const Row& r = rows[i];
            const std::string name = kCurves[r.kind].name;
            const bool sine = name.compare(0, 4, "Sine") == 0;
            SCOPED_TRACE(Describe(r));
            if (r.e == 0.0f)
            {
                // The exponential curves don't start at b: 2 to the power -10 is 1/1024, so ExpoIn
                // gives 3 + 8/1024 = 3.0078125, and ExpoInOut, scaled by half, gives 3.00390625.
                const float expected = name == "ExpoIn" ? b + c / 1024.0f : name == "ExpoInOut" ? b + c / 2048.0f : b;
                EXPECT_EQ(expected, values[i]);
            }
            else if (r.e >= d)
            {
                // The same remainder is lacking at the end: ExpoOut stops at 10.9921875 and
                // ExpoInOut at 10.99609375 instead of 11.
                const float expected = name == "ExpoOut" ? b + c * (1.0f - 1.0f / 1024.0f)
                                       : name == "ExpoInOut" ? b + c * (1.0f - 1.0f / 2048.0f)
                                                              : b + c;
                if (sine)
                {
                    // Sine and cosine of a rounded pi need not land exactly on 0 or 1. Floats near
                    // 11 lie about 1e-6 apart, so this allows some four steps.
                    EXPECT_NEAR(expected, values[i], 4e-6f);
                }
                else
                {
                    EXPECT_EQ(expected, values[i]);
                }
                // Past the end the value of the end.
                EXPECT_TRUE(oracle::Same(values[i - (r.e == d ? 0 : (r.e == d * 1.5f ? 1 : 2))], values[i]));
            }
            else if (name.size() > 5 && name.compare(name.size() - 5, 5, "InOut") == 0)
            {
                // Only the InOut curves are held to the midpoint, here 3 + 8/2 = 7; for the others
                // the row at d / 2 has no check.
                EXPECT_NEAR(b + c / 2.0f, values[i], 1e-6f) << "half time";
            }
        }
    }
}

TEST(EasingCurveTest, ADurationOf0GivesTheEndForUnitAndHalfTimeAndNaNForClampedTime)
{
    std::vector<Row> rows;
    // Both times lie past a duration of 0, so curves that test e > d return their end, 2 + 6 = 8,
    // without dividing. Clamping the time to 0 instead leaves 0 / 0, which is NaN.
    for (int kind = 0; kind < kCurveCount; ++kind)
        for (float e : { 0.5f, 7.0f })
            rows.push_back({ kind, 2.0f, 6.0f, e, 0.0f });
    const std::vector<float> values = ScriptValues(rows);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const Row& r = rows[i];
        const std::string name = kCurves[r.kind].name;
        SCOPED_TRACE(Describe(r));
        if (kCurves[r.kind].form == 'A')
            EXPECT_TRUE(std::isnan(values[i])) << values[i];
        else if (name == "ExpoInOut")
            EXPECT_EQ(2.0f + 6.0f * (1.0f - 1.0f / 2048.0f), values[i]);
        else
            EXPECT_EQ(8.0f, values[i]);
    }
    // The six curves of clamped time are exactly these.
    int clamped = 0;
    // The loop above picks its expectation by form, so a curve listed under the wrong form would
    // change what is asked of it; the count pins how many are 'A'.
    for (const Curve& curve : kCurves)
        clamped += curve.form == 'A' ? 1 : 0;
    EXPECT_EQ(6, clamped);
}

TEST(EasingCurveTest, ANaNElapsedTimeIsNotPastTheDuration)
{
    // e > d is false for a NaN: form B and C divide it, form A keeps it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Row> rows;
    // One row per kind, in order, so the row index below is also the index into kCurves.
    for (int kind = 0; kind < kCurveCount; ++kind)
        rows.push_back({ kind, 1.0f, 2.0f, nan, 1.0f });
    const std::vector<float> values = ScriptValues(rows);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_TRUE(std::isnan(values[i])) << kCurves[i].name << ": " << values[i];
}

TEST(EasingCurveTest, FunctionForBindsANewFunctionToEachKindAndNoneOutsideThem)
{
    // Kinds outside the table come first, on both sides and at the int limits, all of which a
    // double holds exactly. The expected text must list them in this same order.
    std::vector<double> kinds = { -1, 22, 23, (double)INT_MIN, (double)INT_MAX };
    for (int kind = 0; kind < kCurveCount; ++kind)
        kinds.push_back(kind);
    // Takes whatever trace is already there, so that the text compared below holds only this
    // probe's lines.
    TakeGameTrace();
    CallProbe("EasingCurveProbe", "Functions", kinds);
    std::string expected = "-1: none|22: none|23: none|" + std::to_string(INT_MIN) + ": none|" + std::to_string(INT_MAX) + ": none";
    for (int kind = 0; kind < kCurveCount; ++kind)
        expected += "|" + std::to_string(kind) + ": Easing." + kCurves[kind].name + " static new";
    EXPECT_EQ(expected, TakeGameTrace());
}

TEST(EasingCurveTest, EaseVectorEasesXThenYThenZIntoACopyOfTheStart)
{
    TakeGameTrace();
    const std::vector<double> r = CallProbe("EasingCurveProbe", "VectorOrder", {});
    // Each call shows start, distance, elapsed time and duration. The starts 1, 2, 3 and distances
    // 10, 20, 30 differ by axis, so a swapped axis or a changed order would show.
    EXPECT_EQ("call 1: 1 10 0.25 2|call 2: 2 20 0.25 2|call 3: 3 30 0.25 2", TakeGameTrace());
    EXPECT_EQ(std::vector<double>({ 101, 202, 303, 1, 2, 3 }), r) << "the caller's start is a value of its own";
}

TEST(EasingCurveTest, EaseVectorOverAZeroDistanceReturnsTheStartForEveryCurve)
{
    for (const std::vector<double>& at : std::vector<std::vector<double>>{ { 1.5, -2, 0, 0.3, 1 }, { -7, 0.25, 1e6, 5, 2 } })
    {
        const std::vector<double> r = CallProbe("EasingCurveProbe", "ZeroDistance", at);
        // The results hold three components per curve, so kind 2's y is at 3 * 2 + 1 = 7. A wrong
        // size must end the test here, before the loops index past the end.
        ASSERT_EQ(size_t(kCurveCount * 3), r.size());
        for (int kind = 0; kind < kCurveCount; ++kind)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_TRUE(oracle::Same((float)at[axis], (float)r[3 * kind + axis])) << kCurves[kind].name << " axis " << axis;
    }
}
} // namespace

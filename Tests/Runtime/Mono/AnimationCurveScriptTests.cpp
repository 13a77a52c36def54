// The script-side key and curve over the engine's curve: keys, the two
// builders, editing with its index checks, wrap modes, values against the
// native curve, objects made without their constructor, and curves
// finalized while others are in use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationCurve.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

class AnimationCurveScriptTest : public ::testing::Test
{
protected:
    void SetUp() override { TakeTrace(); }
    // The curves the checks made and dropped are finalized, and their native
    // curves released, before the next test (or the end of the program).
    void TearDown() override { CollectGarbageAndRunReleases(); }
    std::string Checks(const char* group)
    {
        CallProbe("CurveChecks", group, {});
        return TakeTrace();
    }
};

TEST_F(AnimationCurveScriptTest, KeysHoldTheirFourFloatsAndNoModeFlags)
{
    EXPECT_EQ("Keys: done", Checks("Keys"));
}

TEST_F(AnimationCurveScriptTest, LinearAndFlatEndedCurvesHaveTheirKeysAndValues)
{
    EXPECT_EQ("Builders: done", Checks("Builders"));
}

TEST_F(AnimationCurveScriptTest, EditingKeepsKeysSortedAndRefusesIndicesOutsideThem)
{
    EXPECT_EQ("Editing: done", Checks("Editing"));
}

TEST_F(AnimationCurveScriptTest, ACurveMadeWithoutItsConstructorRaisesInEveryCall)
{
    EXPECT_EQ("Unconstructed: done", Checks("Unconstructed"));
}

uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST_F(AnimationCurveScriptTest, ValuesAreTheNativeCurvesInsideAndOutsideTheKeys)
{
    struct Case
    {
        const char* name;
        std::vector<Keyframe> keys;
    };
    const Case cases[] = {
        { "none", {} },
        { "one", { Keyframe(0.5f, 3.0f) } },
        { "two", { Keyframe(0.0f, 0.0f, 0.0f, 2.0f), Keyframe(1.0f, 1.0f, -1.0f, 0.0f) } },
        { "unsorted", { Keyframe(2.0f, 1.0f), Keyframe(0.0f, -1.0f, 3.0f, 3.0f), Keyframe(1.0f, 4.0f, 0.5f, -0.5f) } },
        { "stepped", { Keyframe(0.0f, 1.0f, 0.0f, INFINITY), Keyframe(1.0f, 2.0f, INFINITY, 0.0f), Keyframe(3.0f, 0.0f) } },
    };
    const float times[] = { -2.5f, -0.25f, 0.0f, 0.3f, 0.5f, 0.999f, 1.0f, 1.7f, 3.0f, 4.25f, 11.0f };
    for (const Case& c : cases)
    {
        std::vector<double> arguments = { static_cast<double>(c.keys.size()) };
        for (const Keyframe& key : c.keys)
            arguments.insert(arguments.end(), { key.time, key.value, key.inSlope, key.outSlope });
        arguments.insert(arguments.end(), std::begin(times), std::end(times));
        const std::vector<double> values = CallProbe("CurveChecks", "Evaluate", arguments);
        ASSERT_EQ(std::size(times), values.size()) << c.name;

        std::vector<Keyframe> sorted = c.keys;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
        AnimationCurve native;
        native.Assign(sorted.data(), sorted.data() + sorted.size());
        native.SetPreInfinity(AnimationCurve::kWrapPingPong);
        native.SetPostInfinity(AnimationCurve::kWrapLoop);
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(Bits(native.Evaluate(times[i])), Bits(static_cast<float>(values[i])))
                << c.name << " at " << times[i];
    }
}

// Finalizers queue their releases; the main thread frees them while it goes
// on using other curves and events (an ASan build sees any early or double free).
TEST_F(AnimationCurveScriptTest, CurvesAndEventsFinalizedWhileOthersAreUsedAreFreedOnTheMainThread)
{
    const double expected = CallProbe("CurveChecks", "Churn", { 0 }).at(0);
    for (int round = 0; round < 3; ++round)
    {
        EXPECT_EQ(expected, CallProbe("CurveChecks", "Churn", { 100 }).at(0));
        CollectGarbageAndRunFinalizers();
        EXPECT_EQ(expected, CallProbe("CurveChecks", "Churn", { 0 }).at(0));
        CollectGarbageAndRunReleases();
    }
    EXPECT_EQ("", TakeTrace());
}
} // namespace

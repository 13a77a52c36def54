// The easing library's point sequences in the script host
// (Tests/Managed/Game/EasingSequenceProbe.cs): time steps over frame times
// the test sets, count steps, straight, Bezier and Catmull-Rom paths
// against the formulas of EasingFormulas.h, Transform nodes that move, nodes
// of the wrong type, the refused slice counts and the generators' lifecycle.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/ScriptMathOracle.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/managed/Game/EasingFormulas.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
// Initialised at namespace scope, so the call is made before the tests run.
const bool gEnvironment = AddGameScriptTestEnvironment();

typedef std::array<float, 3> Point;
typedef float (*CurveValue)(float b, float c, float e, float d);

// Rebuilds points from the flat list of numbers a probe returns, three to a point. One or two
// numbers left over at the end are dropped, and an empty list gives no points. Testing i + 2
// against the size avoids subtracting from an unsigned size that may be 0.
std::vector<Point> Points(const std::vector<double>& flat)
{
    std::vector<Point> points;
    for (size_t i = 0; i + 2 < flat.size(); i += 3)
        points.push_back({ (float)flat[i], (float)flat[i + 1], (float)flat[i + 2] });
    return points;
}

// The way back, for probe arguments. Widening a float to double is exact, so a point survives Flat
// and Points unchanged.
std::vector<double> Flat(const std::vector<Point>& points)
{
    std::vector<double> flat;
    for (const Point& p : points)
        flat.insert(flat.end(), { p[0], p[1], p[2] });
    return flat;
}

// The oracle's comparison decides for each axis, and one differing axis is enough to fail.
bool Same(const Point& a, const Point& b)
{
    return oracle::Same(a[0], b[0]) && oracle::Same(a[1], b[1]) && oracle::Same(a[2], b[2]);
}

// For messages only: std::to_string prints six decimals, so two points that Same tells apart can
// look alike here.
std::string Text(const Point& p)
{
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ")";
}

// EaseVector: each axis of the start eased by its distance.
Point EaseVector(CurveValue curve, const Point& from, const Point& distance, float e, float d)
{
    // The curve receives the distance, not the end point, so callers subtract the start
    // beforehand.
    return { curve(from[0], distance[0], e, d), curve(from[1], distance[1], e, d), curve(from[2], distance[2], e, d) };
}

// De Casteljau's construction with the curve in place of the blend.
Point DeCasteljau(CurveValue curve, std::vector<Point> p, float e, float d)
{
    // Works in place on its own copy of the nodes, which must hold at least one. Each round
    // replaces node i by the eased step from i to i + 1 and leaves one node fewer; going upwards
    // keeps p[i + 1] at its value from the round before. With Linear at half time, x values 0, 4,
    // 8 become 2, 6 and then 4.
    for (size_t j = p.size() - 1; j >= 1; --j)
        for (size_t i = 0; i < j; ++i)
            for (int axis = 0; axis < 3; ++axis)
                p[i][axis] = curve(p[i][axis], p[i + 1][axis] - p[i][axis], e, d);
    return p[0];
}

// The point between p1 and p2, with p0 and p3 shaping the curve. The four weights sum to 1: at p =
// 0 they are 0, 1, 0, 0, at p = 1 they are 0, 0, 1, 0, and halfway -0.0625, 0.5625, 0.5625,
// -0.0625. The expressions are compared with the script's float results, so regrouping the terms
// can change the last bits.
Point CatmullRom(const Point& p0, const Point& p1, const Point& p2, const Point& p3, float e, float d)
{
    const float p = e / d, pp = p * p, ppp = pp * p;
    const float w0 = -0.5f * ppp + pp - 0.5f * p;
    const float w1 = 1.5f * ppp - 2.5f * pp + 1.0f;
    const float w2 = -1.5f * ppp + 2.0f * pp + 0.5f * p;
    const float w3 = 0.5f * ppp - 0.5f * pp;
    Point r;
    for (int axis = 0; axis < 3; ++axis)
        r[axis] = p0[axis] * w0 + p1[axis] * w1 + p2[axis] * w2 + p3[axis] * w3;
    return r;
}

// Cuts a trace at its bars. The number of parts is the number of bars plus one: text without a bar
// comes back whole, and a bar at the end adds an empty part, which matters to a test that checks
// the count.
std::vector<std::string> Split(const std::string& trace)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t bar; (bar = trace.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(trace.substr(start, bar - start));
    parts.push_back(trace.substr(start));
    return parts;
}

// Gives the tests frames of a chosen length. The maximum frame time is raised while a test runs
// and put back afterwards, because the time manager is shared with the other tests in the program.
class EasingSequenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetScriptTime();
        // Read before it is overwritten in the next statement, so that TearDown can restore it.
        m_MaximumStep = GetTimeManager().GetMaximumDeltaTime();
        // The longest frame used below is 1 second, so a limit of 10 leaves the steps uncut.
        GetTimeManager().SetMaximumDeltaTime(10.0f);
    }
    void TearDown() override
    {
        GetTimeManager().SetMaximumDeltaTime(m_MaximumStep);
        // The text is dropped on purpose, so that it does not turn up in the trace of the next
        // test.
        TakeGameTrace();
    }
    // A frame of the given length; answers the frame time scripts read.
    float Frame(double seconds)
    {
        // Moves on from the current time and reads the step back as the float that scripts see.
        // Expected sums must use this value and not `seconds`, since the two can differ in the
        // last bits.
        AdvanceGameTimeTo(GetTimeManager().GetCurTime() + seconds);
        return GetTimeManager().GetDeltaTime();
    }

    // Holds the limit found by SetUp until TearDown.
    float m_MaximumStep = 0.0f;
};

// NextTime answers a pair: whether there was a further step, and the current value. The elapsed
// time is summed in float here, in the order of the frames, to match the sequence bit for bit.
TEST_F(EasingSequenceTest, TimeStepsSumTheFrameTimesUpToTheFirstSumThatReachesTheDuration)
{
    // The cases differ in how they reach the duration: 0.4 three times overshoots 1, the quarters
    // and the half land on it exactly, 0.3 jumps far past 0.1, and the last mixes in a very short
    // frame.
    const struct
    {
        float duration;
        std::vector<double> frames;
    } cases[] = {
        { 1.0f, { 0.4, 0.4, 0.4 } },
        { 1.0f, { 0.25, 0.5, 0.25 } },
        { 0.1f, { 0.02, 0.3 } },
        { 2.0f, { 0.5, 0.0001, 1.0, 0.7 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("duration " + std::to_string(c.duration));
        CallProbe("EasingSequenceProbe", "BeginTimeSteps", { c.duration });
        // The first value comes without a frame.
        EXPECT_EQ(std::vector<double>({ 1, 0 }), CallProbe("EasingSequenceProbe", "NextTime", {}));
        float elapsed = 0.0f;
        for (double seconds : c.frames)
        {
            elapsed = elapsed + Frame(seconds);
            EXPECT_EQ(std::vector<double>({ 1, elapsed }), CallProbe("EasingSequenceProbe", "NextTime", {}));
        }
        // Guards the table above: frames that fall short of the duration would make the checks for
        // the end meaningless.
        ASSERT_GE(elapsed, c.duration) << "the case reaches its duration";
        // One more frame passes so that an unwanted further step would show up as a larger value.
        Frame(0.1);
        EXPECT_EQ(std::vector<double>({ 0, elapsed }), CallProbe("EasingSequenceProbe", "NextTime", {}))
            << "ended after the sum that reached it, keeping that value";
        EXPECT_EQ(std::vector<double>({ 0, elapsed }), CallProbe("EasingSequenceProbe", "NextTime", {}));
    }
    // A duration of 0 or less gives no step at all, not even the initial 0 that the other cases
    // begin with.
    for (float duration : { 0.0f, -1.0f })
    {
        CallProbe("EasingSequenceProbe", "BeginTimeSteps", { duration });
        EXPECT_EQ(std::vector<double>({ 0, 0 }), CallProbe("EasingSequenceProbe", "NextTime", {})) << duration;
    }
}

// Follows one path frame by frame, with the same elapsed sum fed to the formula as the sequence
// should be using.
TEST_F(EasingSequenceTest, AStraightPathOverTimeEasesTowardsItsEndAtEachTimeStep)
{
    const Point from = { 1, -2, 0.5f }, to = { 4, 6, -3 };
    const Point distance = { to[0] - from[0], to[1] - from[1], to[2] - from[2] };
    CallProbe("EasingSequenceProbe", "BeginEaseOverTime", { 1 /* QuadIn */, from[0], from[1], from[2], to[0], to[1], to[2], 1.0 });
    float elapsed = 0.0f;
    // The leading 0.0 stands for the first point, which is asked for without a frame. Four frames
    // of 0.3 then bring the sum to about 1.2, past the duration of 1.
    for (double seconds : { 0.0, 0.3, 0.3, 0.3, 0.3 })
    {
        if (seconds > 0)
            elapsed = elapsed + Frame(seconds);
        const std::vector<double> r = CallProbe("EasingSequenceProbe", "NextPoint", {});
        ASSERT_EQ(4u, r.size());
        EXPECT_EQ(1, r[0]) << elapsed;
        const Point expected = EaseVector(formula::QuadIn, from, distance, elapsed, 1.0f);
        EXPECT_TRUE(Same(expected, { (float)r[1], (float)r[2], (float)r[3] })) << elapsed << ": " << Text(expected);
    }
    // With the time held at 1 the result is start plus distance, and these coordinates are exact
    // in float: 1 + 3 = 4, -2 + 8 = 6, 0.5 - 3.5 = -3.
    EXPECT_TRUE(Same(to, EaseVector(formula::QuadIn, from, distance, elapsed, 1.0f))) << "the last point is the end";
    EXPECT_EQ(0, CallProbe("EasingSequenceProbe", "NextPoint", {})[0]);
}

TEST_F(EasingSequenceTest, CountStepsRunWhileAtMostTheLast)
{
    // The last value is included when a step lands on it: 0 to 10 by 3 stops at 9, because 12 is
    // over 10. The test is the same for a negative step, so 3 down to 0 gives nothing, as 3 is
    // already over 0. The fourth argument of the probe caps how many values are collected.
    const struct
    {
        int first, last, step;
        std::vector<double> values;
    } cases[] = {
        { 0, 3, 1, { 0, 1, 2, 3 } },  { 0, 10, 3, { 0, 3, 6, 9 } }, { 5, 2, 1, {} },
        { -2, 0, 1, { -2, -1, 0 } },  { 3, 0, -1, {} },             { 7, 7, 5, { 7 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.values, CallProbe("EasingSequenceProbe", "CountSteps", { (double)c.first, (double)c.last, (double)c.step, 100 }))
            << c.first << " " << c.last << " " << c.step;
    // Step 0 never ends; the test stops it.
    EXPECT_EQ(std::vector<double>(1000, 4.0), CallProbe("EasingSequenceProbe", "CountSteps", { 4, 9, 0, 1000 }));
}

// The steps are numbered 0 to slices + 1, which serves as the duration. Four slices thus mean
// times 0/5 to 5/5 and six points, and 0 slices leave just the two ends.
TEST_F(EasingSequenceTest, AStraightPathBySlicesHasSlicesPlusTwoPointsFromTheStartToTheEnd)
{
    const Point from = { 2, 0, -1 }, to = { -6, 10, 3 };
    const Point distance = { to[0] - from[0], to[1] - from[1], to[2] - from[2] };
    // Linear, CubicInOut and CircOut, one for each time form of the table.
    for (int kind : { 0, 6, 20 })
        for (int slices : { 0, 1, 4, 99 })
        {
            SCOPED_TRACE(std::to_string(kind) + " by " + std::to_string(slices));
            const std::vector<Point> points = Points(CallProbe("EasingSequenceProbe", "EaseBySlices",
                { (double)kind, from[0], from[1], from[2], to[0], to[1], to[2], (double)slices }));
            ASSERT_EQ(size_t(slices + 2), points.size());
            for (int i = 0; i < slices + 2; ++i)
            {
                const Point expected = EaseVector(kCurves[kind].value, from, distance, (float)i, (float)(slices + 1));
                EXPECT_TRUE(Same(expected, points[i])) << i << ": " << Text(points[i]) << " for " << Text(expected);
            }
            // Exact ends hold for the kinds picked here. ExpoIn, for one, starts 1/1024 of the
            // distance away from its start and would fail this check.
            EXPECT_TRUE(Same(from, points.front()));
            EXPECT_TRUE(Same(to, points.back())) << Text(points.back());
        }
}

// Checks each point twice where possible: bit for bit against DeCasteljau, and for the linear kind
// also against the closed formula of the curve, which does not depend on that helper.
TEST_F(EasingSequenceTest, BezierPathsBySlicesAreDeCasteljausConstructionWithTheCurve)
{
    std::vector<Point> fifty;
    // Fifty nodes with fixed, uneven coordinates give a long construction that is the same on each
    // run.
    for (int i = 0; i < 50; ++i)
        fifty.push_back({ (float)i * 0.5f, (float)((i * 7) % 11) - 5.0f, (float)(i % 3) * 1.25f });
    const std::vector<std::vector<Point>> nodeLists = {
        {}, { { 1, 2, 3 } }, { { 1, 2, 3 }, { -3, 6, 0.5f } }, { { 0, 0, 0 }, { 4, 8, 2 }, { 8, 0, -2 } }, fifty,
    };
    // Linear, QuadInOut and SineOut.
    for (int kind : { 0, 3, 14 })
        for (const std::vector<Point>& nodes : nodeLists)
        {
            SCOPED_TRACE(std::string(kCurves[kind].name) + " through " + std::to_string(nodes.size()) + " nodes");
            const int slices = 8;
            std::vector<double> arguments = { (double)kind, (double)slices };
            const std::vector<double> flat = Flat(nodes);
            arguments.insert(arguments.end(), flat.begin(), flat.end());
            const std::vector<Point> points = Points(CallProbe("EasingSequenceProbe", "BezierBySlices", arguments));
            // Fewer than two nodes make no path and give no points. The `continue` also keeps the
            // empty list away from DeCasteljau, which needs a node to start from.
            if (nodes.size() < 2)
            {
                EXPECT_TRUE(points.empty());
                continue;
            }
            ASSERT_EQ(size_t(slices + 2), points.size());
            for (int i = 0; i < slices + 2; ++i)
            {
                const Point expected = DeCasteljau(kCurves[kind].value, nodes, (float)i, (float)(slices + 1));
                EXPECT_TRUE(Same(expected, points[i])) << i << ": " << Text(points[i]) << " for " << Text(expected);
                if (kind != 0)
                    continue;
                // With the straight blend: two nodes give the line, three
                // the quadratic curve with the middle node as control point.
                const float t = (float)i / (float)(slices + 1);
                // The size test in the loop condition skips the closed formula for the fifty
                // nodes, where neither of its two forms applies.
                for (int axis = 0; axis < 3 && nodes.size() <= 3; ++axis)
                {
                    const float a = nodes[0][axis], b = nodes[1][axis];
                    const float exact = nodes.size() == 2 ? a + (b - a) * t
                                                          : (1 - t) * (1 - t) * a + 2 * (1 - t) * t * b + t * t * nodes[2][axis];
                    // A tolerance is needed here, as the closed formula rounds in other places
                    // than the repeated blend.
                    EXPECT_NEAR(exact, points[i][axis], 1e-5f) << i << " axis " << axis;
                }
            }
        }
}

// Shows that node positions are read anew for each point and not copied when the path is made.
TEST_F(EasingSequenceTest, ABezierPathOfTransformNodesFollowsThemAsTheyMove)
{
    const std::vector<Point> points = Points(CallProbe("EasingSequenceProbe", "MovingTransformNodes", {}));
    ASSERT_EQ(3u, points.size());
    // By 1 slice: steps 0, 1 and 2 of 2; the nodes move between the points.
    const std::vector<Point> nodesAt[] = {
        { { 0, 0, 0 }, { 3, 6, 9 } },
        { { 3, 0, 0 }, { 3, 6, 9 } },
        { { 3, 0, 0 }, { 9, 0, -3 } },
    };
    // The expected points are (0, 0, 0), the start of the first state; (3, 3, 4.5), the middle of
    // the second; and (9, 0, -3), the end of the third.
    for (int i = 0; i < 3; ++i)
    {
        const Point expected = DeCasteljau(formula::Linear, nodesAt[i], (float)i, 2.0f);
        EXPECT_TRUE(Same(expected, points[i])) << i << ": " << Text(points[i]) << " for " << Text(expected);
    }
    EXPECT_TRUE(Same({ 3, 3, 4.5f }, points[1]));
}

TEST_F(EasingSequenceTest, NodesOfAnotherTypeRaiseTheInvalidCastWhenTheyAreRead)
{
    // Clears what earlier calls left behind, since the whole trace is compared below.
    TakeGameTrace();
    CallProbe("EasingSequenceProbe", "WrongNodes", {});
    // Making the path raises nothing; the error comes with the point that first reads the wrong
    // node. For Catmull-Rom that is the second point, not the first. After a failure the sequence
    // counts as ended: the next advance raises nothing and answers False.
    EXPECT_EQ("making: none|first point: InvalidCastException(Specified cast is not valid.)|"
              "a point among transforms: InvalidCastException(Specified cast is not valid.)|"
              "before the change: none|after the change: InvalidCastException(Specified cast is not valid.), then none False|"
              "grown: IndexOutOfRangeException(Index was outside the bounds of the array.)|"
              "Catmull-Rom first point: none, second: InvalidCastException(Specified cast is not valid.)",
              TakeGameTrace());
}

// Each segment contributes slices + 1 points and leaves out its own start, which the segment
// before has already given. The very first node is added once in front.
TEST_F(EasingSequenceTest, OpenCatmullRomPathsGiveOnePointASliceAndEndOnTheLastNode)
{
    const std::vector<Point> all = { { 0, 0, 0 }, { 2, 1, -1 }, { 5, -2, 3 }, { 6, 4, 1 }, { 1, 7, 2 }, { -3, 2, 8 } };
    for (size_t n = 2; n <= all.size(); ++n)
        for (int slices : { 0, 3 })
        {
            SCOPED_TRACE(std::to_string(n) + " nodes by " + std::to_string(slices));
            // Takes the first n of the six nodes, so path lengths from one to five segments are
            // covered.
            const std::vector<Point> nodes(all.begin(), all.begin() + n);
            std::vector<double> arguments = { (double)slices, 0, 1000 };
            const std::vector<double> flat = Flat(nodes);
            arguments.insert(arguments.end(), flat.begin(), flat.end());
            // Must exist before the probe runs, because the lines checked at the end are logged
            // during that call.
            LogCapture log;
            const std::vector<Point> points = Points(CallProbe("EasingSequenceProbe", "CatmullRomPath", arguments));
            // Three nodes by 3 slices give 1 + 2 * 4 = 9 points.
            const size_t expectedCount = 1 + (n - 1) * size_t(slices + 1);
            ASSERT_EQ(expectedCount, points.size());
            EXPECT_TRUE(Same(nodes.front(), points.front()));
            EXPECT_TRUE(Same(nodes.back(), points.back())) << Text(points.back());
            // Segment k from node k to k + 1, its neighbours clamped at the ends.
            const int last = (int)n - 1;
            // i runs on across the segments and begins at 1, as point 0 is the first node. Steps
            // begin at 1 for the same reason.
            for (int k = 0, i = 1; k < last; ++k)
                for (int step = 1; step <= slices + 1; ++step, ++i)
                {
                    // Where a neighbour is missing, the end node itself takes its place: the first
                    // segment uses nodes 0, 0, 1, 2. With two nodes both ends are doubled.
                    const Point expected = CatmullRom(nodes[k == 0 ? 0 : k - 1], nodes[k], nodes[k + 1],
                                                      nodes[k + 1 == last ? last : k + 2], (float)step, (float)(slices + 1));
                    EXPECT_TRUE(Same(expected, points[i])) << i << ": " << Text(points[i]) << " for " << Text(expected);
                }
            // Two debug lines for each point after the first: its step, then the point.
            const std::vector<CapturedLogEntry> entries = log.Entries();
            std::vector<std::string> lines;
            // Other code may log as well, so only messages that begin with the 12 characters of
            // the prefix are kept.
            for (const CapturedLogEntry& entry : entries)
                if (entry.message.compare(0, 12, "Catmull-Rom ") == 0)
                    lines.push_back(entry.message);
            ASSERT_EQ(2 * (expectedCount - 1), lines.size());
            for (size_t i = 0; i + 1 < lines.size(); i += 2)
            {
                const int step = int(i / 2) % (slices + 1) + 1;
                EXPECT_EQ("Catmull-Rom step " + std::to_string(step), lines[i]);
                // rfind from position 0 can match only at the very start, which makes it a prefix
                // test.
                EXPECT_EQ(0u, lines[i + 1].rfind("Catmull-Rom point (", 0)) << lines[i + 1];
            }
        }
}

// A looping path has no end, so the probe is told to stop after `limit` points. 25 points cover
// the start, two full rounds of 9 and six steps of a third.
TEST_F(EasingSequenceTest, ALoopingCatmullRomPathRunsBackToTheFirstNodeAndOn)
{
    const std::vector<Point> nodes = { { 0, 0, 0 }, { 4, 0, 1 }, { 4, 4, 2 } };
    const int slices = 2, limit = 25;
    std::vector<double> arguments = { (double)slices, 1, (double)limit };
    const std::vector<double> flat = Flat(nodes);
    arguments.insert(arguments.end(), flat.begin(), flat.end());
    const std::vector<Point> points = Points(CallProbe("EasingSequenceProbe", "CatmullRomPath", arguments));
    ASSERT_EQ(size_t(limit), points.size()) << "stopped by the test";
    const int perRound = 3 * (slices + 1);
    for (int i = 1; i < limit; ++i)
    {
        // Point i belongs to step (i - 1) % 3 + 1 of segment (i - 1) / 3, wrapped at three
        // segments. Point 10 is therefore segment 0, step 1 again.
        const int k = (i - 1) / (slices + 1) % 3, step = (i - 1) % (slices + 1) + 1;
        // Neighbours wrap around here instead of being clamped. With three nodes the one before k
        // and the one after k + 1 are the same, hence (k + 2) % 3 twice.
        const Point expected = CatmullRom(nodes[(k + 2) % 3], nodes[k], nodes[(k + 1) % 3], nodes[(k + 2) % 3], (float)step,
                                          (float)(slices + 1));
        EXPECT_TRUE(Same(expected, points[i])) << i << ": " << Text(points[i]) << " for " << Text(expected);
    }
    // Point 9 is the last step of the segment from node 2 to node 0.
    EXPECT_TRUE(Same(nodes[0], points[perRound])) << "the last segment closes the loop";
    EXPECT_TRUE(Same(points[1], points[1 + perRound])) << "and the next round repeats the first";
}

// The comparison is exact because d / d is 1 for each duration and the weights then come out as
// whole 0s and 1s, so the outer nodes add nothing.
TEST_F(EasingSequenceTest, ACatmullRomPointIsItsStartAtTimeZeroAndItsEndAtTheDuration)
{
    const Point p0 = { -1, 2, 3 }, p1 = { 0.5f, -4, 7 }, p2 = { 9, 1.25f, -2 }, p3 = { 3, 3, 3 };
    for (float d : { 1.0f, 3.0f, 0.2f })
    {
        const std::vector<double> r0 = CallProbe("EasingSequenceProbe", "CatmullRomPoint",
            { p0[0], p0[1], p0[2], p1[0], p1[1], p1[2], p2[0], p2[1], p2[2], p3[0], p3[1], p3[2], 0, d });
        const std::vector<double> r1 = CallProbe("EasingSequenceProbe", "CatmullRomPoint",
            { p0[0], p0[1], p0[2], p1[0], p1[1], p1[2], p2[0], p2[1], p2[2], p3[0], p3[1], p3[2], d, d });
        EXPECT_EQ(Flat({ p1 }), r0) << d;
        EXPECT_EQ(Flat({ p2 }), r1) << d;
    }
}

// The probe writes one part for each count it tries: four that are refused, then four at the edge
// that are still accepted.
TEST_F(EasingSequenceTest, SliceCountsThatOverflowOrSpinForEverAreRefused)
{
    TakeGameTrace();
    CallProbe("EasingSequenceProbe", "SliceCounts", {});
    const std::vector<std::string> parts = Split(TakeGameTrace());
    ASSERT_EQ(8u, parts.size());
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(std::string::npos, parts[i].find(": ArgumentOutOfRangeException(")) << parts[i];
    // One below the maximum is allowed, as slices + 1 still fits an int.
    EXPECT_EQ("EaseBySlices max - 1: none", parts[4]);
    // The count of slices + 2 points carries on below zero: -1 gives 1 point and -2 gives 0. The
    // open Catmull-Rom path has 1 + (n - 1) * 0 = 1 point at -1.
    EXPECT_EQ("EaseBySlices -1: 1", parts[5]);
    EXPECT_EQ("EaseBySlices -2: 0", parts[6]);
    EXPECT_EQ("open CatmullRomPath -1: 1", parts[7]);
}

TEST_F(EasingSequenceTest, ReEnumerableSequencesHandOutThemselvesFirstThenFreshGenerators)
{
    TakeGameTrace();
    CallProbe("EasingSequenceProbe", "Enumerators", {});
    // The first enumerator is the sequence object itself and later ones are separate objects. The
    // repeated 2,5,8,11 shows that a second run starts from the beginning. EaseSequence is the
    // exception, as it cannot be enumerated again.
    EXPECT_EQ("TimeStepSequence: first itself, second TimeStepSequence, third new|"
              "CountStepSequence: first itself, second CountStepSequence, third new|"
              "BezierSequence: first itself, second BezierSequence, third new|"
              "CatmullRomSequence: first itself, second CatmullRomSequence, third new|"
              "EaseSequence: enumerable False|Bezier again: True True|Catmull-Rom again: True|"
              "counts again: 2,5,8,11 2,5,8,11",
              TakeGameTrace());
}

// The probe counts how often the path asks its step source for an enumerator, an advance and a
// disposal, and records the counts after each action.
TEST_F(EasingSequenceTest, StepsAreAskedNothingBeforeTheFirstPointAndAreDisposedWithThePath)
{
    TakeGameTrace();
    CallProbe("EasingSequenceProbe", "Lifecycle", {});
    // The five sequence types answer a reset with the same text, so it is spelled out once.
    const std::string reset = " reset: NotSupportedException(Specified method is not supported.)";
    // The steps are disposed exactly once, whether the path runs to its end, is disposed early or
    // twice, or its curve throws. After that an advance answers False, keeps the last point and
    // leaves the counts alone. A Bezier path with one node does not even ask for an enumerator.
    EXPECT_EQ("made: enumerators 0, advances 0, disposals 0|"
              "first point (0.0, 0.0, 0.0): enumerators 1, advances 1, disposals 0|"
              "ended on (3.0, 3.0, 3.0): enumerators 1, advances 5, disposals 1|"
              "advanced again: False (3.0, 3.0, 3.0), enumerators 1, advances 5, disposals 1|"
              "disposed on (1.0, 1.0, 1.0): enumerators 1, advances 2, disposals 1, then False (1.0, 1.0, 1.0)|"
              "disposed twice: enumerators 1, advances 2, disposals 1|"
              "Bezier made: enumerators 0, advances 0, disposals 0|"
              "Bezier enumerated: enumerators 0, advances 0, disposals 0|"
              "Bezier second point (0.7, 1.3, 2.0): enumerators 1, advances 2, disposals 0|"
              "Bezier disposed: enumerators 1, advances 2, disposals 1, then False (0.7, 1.3, 2.0)|"
              "Bezier of one node: 0 values, enumerators 0, advances 0, disposals 0|"
              "failing curve: InvalidOperationException(curve), enumerators 1, advances 2, disposals 1, then False|"
              "TimeStepSequence" + reset + "|CountStepSequence" + reset + "|EaseSequence" + reset +
                  "|BezierSequence" + reset + "|CatmullRomSequence" + reset,
              TakeGameTrace());
}
} // namespace

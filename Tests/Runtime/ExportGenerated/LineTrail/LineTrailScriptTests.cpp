// Scripts' line and trail renderers on the script host: what each call
// leaves in the engine's renderer, the refused index and count, and calls
// on a destroyed renderer.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The initialiser runs during static initialisation, before the test runner starts, so the script
// environment is registered by the time the first test asks a script anything.
const bool gEnvironment = AddMonoTestEnvironment();
// The probe reports how a script call ended as a number: 0 for no exception, 1 for a null
// reference. They are doubles because each answer comes back as a list of doubles.
const double kNone = 0, kNullReference = 1;

class LineTrailScriptTest : public ::testing::Test
{
protected:
    // The test framework calls this after a failed ASSERT too, so one test's script objects do not
    // stay behind for the next.
    void TearDown() override { Ask("Cleanup"); }
    std::vector<double> Ask(const char* method, const std::vector<double>& arguments = {})
    {
        return CallProbe("LineTrailProbe", method, arguments);
    }
    // The script's new line, as the engine holds it.
    LineRenderer& NewLine()
    {
        const std::vector<double> o = Ask("NewLine");
        // ASSERT macros need a function returning void, so this helper, which returns a reference,
        // reports with EXPECT.
        EXPECT_EQ(1u, o.size());
        // The script answers with the instance ID as a double; the lookup gives the engine's
        // object, so the tests read its state without going through the script calls under test.
        Object* object = Object::FindInstanceInMemory(int(o[0]));
        EXPECT_NE(nullptr, object);
        return *static_cast<LineRenderer*>(object);
    }
};

TEST_F(LineTrailScriptTest, AScriptsLineStartsWithTwoPointsAndIsDrawnWithTwoOrMore)
{
    LineRenderer& line = NewLine();
    EXPECT_EQ((std::vector<Vector3f>{ Vector3f(0, 0, 0), Vector3f(0, 0, 1) }), line.GetPositions());
    EXPECT_TRUE(line.HasContent());
    struct Case
    {
        int count;
        bool drawn;
    } cases[] = { { 1, false }, { 2, true }, { 0, false }, { 3, true } };
    // The cases run in turn on one line, so each count is also a resize from the one before: 2 to
    // 1, to 2, to 0, to 3.
    for (const Case& c : cases)
    {
        EXPECT_EQ((std::vector<double>{ kNone }), Ask("SetVertexCount", { double(c.count) })) << c.count;
        EXPECT_EQ(size_t(c.count), line.GetPositions().size()) << c.count;
        EXPECT_EQ(c.drawn, line.HasContent()) << c.count;
    }
    // Shrunk to 0 and grown again: the points are back at the origin.
    EXPECT_EQ(std::vector<Vector3f>(3, Vector3f(0, 0, 0)), line.GetPositions());

    // Switching the renderer on does not make a one-point line drawn.
    Ask("SetVertexCount", { 1 });
    line.SetEnabled(false);
    line.SetEnabled(true);
    EXPECT_TRUE(line.GetEnabled());
    EXPECT_FALSE(line.ShouldBeInScene());
    Ask("SetVertexCount", { 2 });
    EXPECT_TRUE(line.ShouldBeInScene());
}

TEST_F(LineTrailScriptTest, PositionsOutsideThePointsAndNegativeCountsAreRefusedWithoutAnException)
{
    LineRenderer& line = NewLine();
    EXPECT_EQ((std::vector<double>{ kNone }), Ask("SetPosition", { 1, 4, 5, 6 }));
    EXPECT_EQ(Vector3f(4, 5, 6), line.GetPositions()[1]);
    // A copy, not a reference, so a refused call that changed the points after all would show in
    // the comparison.
    const std::vector<Vector3f> before = line.GetPositions();
    // With two points the valid indices are 0 and 1; these are the nearest ones outside at either
    // end.
    for (double index : { -1.0, 2.0 })
    {
        LogCapture log;
        EXPECT_EQ((std::vector<double>{ kNone }), Ask("SetPosition", { index, 7, 8, 9 })) << index;
        EXPECT_TRUE(log.Contains("LineRenderer.SetPosition index out of bounds!")) << index;
        EXPECT_EQ(before, line.GetPositions()) << index;
    }
    LogCapture log;
    EXPECT_EQ((std::vector<double>{ kNone }), Ask("SetVertexCount", { -5 }));
    EXPECT_EQ(1u, log.Count());
    EXPECT_EQ(before, line.GetPositions());
}

TEST_F(LineTrailScriptTest, WidthsColoursAndSpaceReachTheEngine)
{
    LineRenderer& line = NewLine();
    // Two widths, then the start and end colours as red, green, blue, alpha. Colours are stored as
    // rounded bytes: 0.5 * 255 = 127.5 gives 128 and 0.25 * 255 = 63.75 gives 64.
    Ask("SetWidthAndColors", { 0.5, 2, 1, 0, 0, 1, 0, 0.5, 1, 0.25 });
    EXPECT_EQ(0.5f, line.GetParameters().startWidth);
    EXPECT_EQ(2.0f, line.GetParameters().endWidth);
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), line.GetParameters().startColor);
    EXPECT_EQ(ColorRGBA32(0, 128, 255, 64), line.GetParameters().endColor);
    EXPECT_EQ((std::vector<double>{ 0 }), Ask("UseWorldSpace", { 0 }));
    EXPECT_FALSE(line.GetUseWorldSpace());
    EXPECT_EQ((std::vector<double>{ 1 }), Ask("UseWorldSpace", { 1 }));
    EXPECT_TRUE(line.GetUseWorldSpace());
}

TEST_F(LineTrailScriptTest, TrailValuesAreReadAndWrittenAsTheyAre)
{
    const std::vector<double> o = Ask("Trail", { 2.5, -1, 0, 1 });
    // Fatal on a wrong size, because the slices below and o[8] index into the answer.
    ASSERT_EQ(9u, o.size());
    // The first four numbers are the values before the script writes: the defaults of a new trail.
    EXPECT_EQ((std::vector<double>{ 5, 1, 1, 0 }), std::vector<double>(o.begin(), o.begin() + 4));
    // Nothing is validated: a negative width is kept.
    EXPECT_EQ((std::vector<double>{ 2.5, -1, 0, 1 }), std::vector<double>(o.begin() + 4, o.begin() + 8));
    TrailRenderer* trail = static_cast<TrailRenderer*>(Object::FindInstanceInMemory(int(o[8])));
    ASSERT_NE(nullptr, trail);
    EXPECT_EQ(2.5f, trail->GetTime());
    EXPECT_EQ(int(TrailRenderer::kAutodestructOn), trail->GetAutodestructState());
}

TEST_F(LineTrailScriptTest, CallsOnADestroyedRendererRaiseTheNullReference)
{
    EXPECT_EQ(std::vector<double>(9, kNullReference), Ask("CallsOnDestroyed"));
}
} // namespace

// The build palette's item in the script host: the preview's snap one row
// above the touched cell against this file's own reckoning of the grid
// formula, the placement rules, the placement's announcement and the
// drawer slid on the game clock (Tests/Managed/Game/PaletteTests.cs).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const bool gEnvironment = AddGameScriptTestEnvironment();

std::string Palette(const char* method)
{
    return CallGameScript("PaletteTests", method);
}

std::string Palette(const char* method, const std::string& argument)
{
    return CallGameScript("PaletteTests", method, argument);
}

std::string Show(float f)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", (double)f);
    return text;
}

// The cell of a coordinate: the sum and quotient in double from the float
// constants, the quotient rounded to float, then its floor.
double CellOf(float v, float offset, float size)
{
    const float q = (float)(((double)v + (double)offset) / (double)size);
    return std::floor((double)q);
}

// The snapped preview: the touched column's left edge plus half a cell,
// the row above the touched one plus half a cell.
void Snapped(float x, float y, float& sx, float& sy)
{
    const float halfWidth = (float)((double)1.335f / 2.0);
    const float halfHeight = (float)((double)1.727f / 2.0);
    sx = (float)(-(double)13.36f + CellOf(x, 13.36f, 1.335f) * (double)1.335f + (double)halfWidth);
    sy = (float)(-(double)12.95f + (CellOf(y, 12.95f, 1.727f) + 1.0) * (double)1.727f + (double)halfHeight);
}

std::vector<float> Numbers(const std::string& text)
{
    return ProbeFloats(text);
}

TEST(BuildPaletteTest, ThePreviewSnapsIntoTheCellOneRowAboveTheTouchedOneAtItsNamedDepth)
{
    // Touch points across cells, on their edges and a hair below them, and
    // at the board's borders.
    std::vector<std::pair<float, float>> points = {
        { 0.0f, 0.0f }, { -13.36f, -12.95f }, { 13.3f, 12.9f }, { -5.0f, 3.3f }, { 6.66f, -7.7f }, { 12.0f, 1.0f },
    };
    for (int k : { 1, 7, 13, 19 })
    {
        const float edge = (float)(-(double)13.36f + k * (double)1.335f);
        points.push_back({ edge, 0.5f });
        points.push_back({ std::nextafter(edge, -100.0f), 0.5f });
    }
    for (int k : { 1, 6, 14 })
    {
        const float edge = (float)(-(double)12.95f + k * (double)1.727f);
        points.push_back({ 0.5f, edge });
        points.push_back({ 0.5f, std::nextafter(edge, -100.0f) });
    }
    for (const auto& point : points)
    {
        for (int named : { 0, 1 })
        {
            SCOPED_TRACE(Show(point.first) + " " + Show(point.second) + (named ? " named" : ""));
            float sx, sy;
            Snapped(point.first, point.second, sx, sy);
            const std::string answer =
                Palette("Snap", Show(point.first) + " " + Show(point.second) + " 40 40 " + std::to_string(named));
            const std::vector<float> got = Numbers(answer);
            ASSERT_EQ(4u, got.size()) << answer;
            EXPECT_EQ(Show(sx), Show(got[0]));
            EXPECT_EQ(Show(sy), Show(got[1]));
            EXPECT_EQ(named ? 2.34f : 2.6f, got[2]);
            EXPECT_NE(std::string::npos, answer.find("moved"));
        }
    }
}

TEST(BuildPaletteTest, APreviewAlreadyInTheTargetCellStaysWhateverItsDepth)
{
    float sx, sy;
    Snapped(2.0f, 2.0f, sx, sy);
    const std::string answer = Palette("Snap", "2 2 " + Show(sx) + " " + Show(sy) + " 0");
    const std::vector<float> got = Numbers(answer);
    ASSERT_EQ(4u, got.size()) << answer;
    EXPECT_EQ(sx, got[0]);
    EXPECT_EQ(sy, got[1]);
    EXPECT_EQ(7.0f, got[2]);
    EXPECT_NE(std::string::npos, answer.find("stayed"));
    // The same x in another row moves.
    EXPECT_NE(std::string::npos, Palette("Snap", "2 2 " + Show(sx) + " 0 0").find("moved"));
}

TEST(BuildPaletteTest, PlacementIsValidOnlyWhenAffordableStrictlyInsideFreeAndLeavingTheRouteAndTheTintSays)
{
    EXPECT_EQ("", Palette("PlacementRulesOverATruthTable"));
}

TEST(BuildPaletteTest, AConfirmedPlacementIsValidAndTrapsNoWalkingUnit)
{
    EXPECT_EQ("", Palette("ConfirmationAlsoKeepsEveryWalkingUnitARoute"));
}

TEST(BuildPaletteTest, APlacementIsAnnouncedWithThePreviewsKindAndPlaceOnTheControllersHub)
{
    EXPECT_EQ("", Palette("APlacementIsAnnouncedWithThePreviewsKindAndPlaceOnTheControllersHub"));
}

TEST(BuildPaletteTest, AResetBeforeAnySlideOnlyClearsTheProgress)
{
    EXPECT_EQ("", Palette("AResetBeforeAnySlideOnlyClearsTheProgress"));
}

TEST(BuildPaletteTest, TheDrawerSlidesFiveUnitsDownOverASecondByNameAndResetsHome)
{
    ResetScriptTime();
    ASSERT_EQ("", Palette("StartSlide"));
    RunFrames(16);
    std::vector<float> p = Numbers(Palette("SlideState"));
    ASSERT_EQ(4u, p.size());
    // The first frame starts the driver; each later one slides 1/32 s.
    const float t = p[3];
    EXPECT_TRUE(std::fabs(t - 0.5f) < 1e-6f || std::fabs(t - 15.0f / 32.0f) < 1e-6f) << t;
    EXPECT_FLOAT_EQ(1.0f, p[0]);
    EXPECT_FLOAT_EQ(2.0f - 5.0f * t, p[1]);
    EXPECT_FLOAT_EQ(3.0f, p[2]);
    RunFrames(40);
    p = Numbers(Palette("SlideState"));
    ASSERT_EQ(4u, p.size());
    EXPECT_EQ(-3.0f, p[1]) << "clamped at the far end";
    EXPECT_GT(p[3], 1.0f);
    p = Numbers(Palette("ResetSlide"));
    ASSERT_EQ(4u, p.size());
    EXPECT_EQ(1.0f, p[0]);
    EXPECT_EQ(2.0f, p[1]);
    EXPECT_EQ(3.0f, p[2]);
    EXPECT_EQ(0.0f, p[3]);
    EXPECT_EQ("", Palette("EndSlide"));
}
}

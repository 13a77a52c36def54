// The automatic layout's entries, groups and options measured and placed by
// the script host's tables (Tests/Managed/GUILayoutScripts.cs): each table
// traces only the values that differ from the hand-worked ones, then its
// row count.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Runtime/ExportGenerated/GUI/GUIScriptTestSupport.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Runs named tables of the script class GUILayoutTables and compares the text each one returns
// with a fixed string. A table that agrees with its expected values gives just its name and row
// count; a differing value adds text and breaks the equality. The trace is shared between tests,
// so it has to be emptied before a table runs.
const bool gEnvironment = AddMonoTestEnvironment();

class GUILayoutScriptTest : public ::testing::Test
{
protected:
    // The returned text is dropped: taking the trace empties it of what an earlier test left.
    void SetUp() override { TakeTrace(); }
    std::string Table(const char* name) { return RunScriptTable("GUILayoutTables", name); }
};

TEST_F(GUILayoutScriptTest, AdjacentMarginsCollapseAndOuterOnesMoveOutOrIntoThePadding)
{
    EXPECT_EQ("MarginsCollapse: 14 rows", Table("MarginsCollapse"));
}

TEST_F(GUILayoutScriptTest, AnOptionOfTheOtherAxisKeepsTheMarginsInsideABareGroup)
{
    EXPECT_EQ("PaddingFollowsTheOtherAxisOption: 9 rows", Table("PaddingFollowsTheOtherAxisOption"));
}

TEST_F(GUILayoutScriptTest, ChildrenShareOneFractionOfTheirRangesThenSpareWidthByWeight)
{
    EXPECT_EQ("WidthsFromRangesAndWeights: 20 rows", Table("WidthsFromRangesAndWeights"));
}

TEST_F(GUILayoutScriptTest, OnlyTheStackingAxisIsRoundedWithHalvesToEven)
{
    // Halves to even means that 2.5 becomes 2 and 3.5 becomes 4.
    EXPECT_EQ("RoundingOnTheStackingAxisOnly: 11 rows", Table("RoundingOnTheStackingAxisOnly"));
}

TEST_F(GUILayoutScriptTest, OptionsApplyInOrderAndGroupsTakeTheirOwn)
{
    EXPECT_EQ("OptionsInOrder: 15 rows", Table("OptionsInOrder"));
    EXPECT_EQ("FixedWidth: invalid cast|StretchHeight: invalid cast|group spacing: invalid cast",
              Table("OptionValuesOfTheWrongKind"));
}

TEST_F(GUILayoutScriptTest, EmptyGroupsMeasureTheirPaddingAndKeepWhatTheyAreGiven)
{
    EXPECT_EQ("EmptyGroups: 10 rows", Table("EmptyGroups"));
}

TEST_F(GUILayoutScriptTest, TheCursorFailsPastTheChildrenWithThePositionCountAndEvent)
{
    LogCapture log;
    // Positions count from zero: a group of two holds controls 0 and 1, so 2 is the first one past
    // the end.
    const std::string tooMany =
        "The layout asked for control 2 of a group that holds only 2 controls, outside any GUI event: the script "
        "placed more controls than during the layout event";
    // Peeking leaves the cursor in place, so the next call returns the same rectangle, and a reset
    // brings it back once more.
    EXPECT_EQ("last before any: (x:0, y:0, width:1, height:1)|peek: (x:1, y:2, width:3, height:4)|"
              "next: (x:1, y:2, width:3, height:4)|last: (x:1, y:2, width:3, height:4)|"
              "GetNext past the end: " + tooMany + "|PeekNext past the end: " + tooMany +
                  "|last past the end: (x:0, y:0, width:1, height:1)|after reset: (x:1, y:2, width:3, height:4)",
              Table("CursorFailures"));
    // Asking for the last rectangle does not throw: it logs and returns the 1 by 1 placeholder,
    // here before any control and below past the end.
    EXPECT_EQ(1u, log.CountContaining("No control has been laid out in this group yet"));
    EXPECT_EQ(1u, log.CountContaining("The layout asked for control 3 of a group that holds only 2 controls"));
}
}

// Control identifiers by hint: a control keeps its identifier from pass to
// pass when the index is reset, new hints and repeats get fresh ones from
// the process-wide counter, and skipping moves the index onto an entry.
#include <gtest/gtest.h>

#include "Runtime/GUI/GUIState.h"

namespace
{
TEST(IDListTest, HintsGetTheSameIdentifiersAfterAResetAndFreshOnesOtherwise)
{
    GUIState& state = GetGlobalGUIState();
    IDList list;
    const int first = state.nextControlID;
    EXPECT_EQ(first, IDList::CalculateNextFromHintList(list, 7));
    EXPECT_EQ(first + 1, state.nextControlID);
    // The same hint again without a reset: a second control.
    EXPECT_EQ(first + 1, IDList::CalculateNextFromHintList(list, 7));
    EXPECT_EQ(first + 2, IDList::CalculateNextFromHintList(list, 3));
    EXPECT_EQ(3u, list.entries.size());
    EXPECT_EQ(3, list.index);

    // The next pass: the same order of hints gives the same identifiers.
    list.index = 0;
    EXPECT_EQ(first, IDList::CalculateNextFromHintList(list, 7));
    EXPECT_EQ(first + 1, IDList::CalculateNextFromHintList(list, 7));
    EXPECT_EQ(first + 2, IDList::CalculateNextFromHintList(list, 3));
    EXPECT_EQ(first + 3, state.nextControlID);

    // A hint found later in the list skips what lies between.
    list.index = 0;
    EXPECT_EQ(first + 2, IDList::CalculateNextFromHintList(list, 3));
    EXPECT_EQ(3, list.index);
    // An entry whose identifier is 0 is replaced by an appended one.
    list.entries.push_back(std::make_pair(9, 0));
    EXPECT_EQ(first + 3, IDList::CalculateNextFromHintList(list, 9));
    EXPECT_EQ(5u, list.entries.size());
    EXPECT_EQ(5, list.index);
}

TEST(IDListTest, SkippingStopsOnTheEntryOrLeavesTheIndex)
{
    IDList list;
    list.entries = { { 1, 40 }, { 2, 41 }, { 1, 42 }, { 5, 41 } };
    const struct
    {
        int from;
        int id;
        int expected;
    } cases[] = {
        { 0, 41, 1 }, { 2, 41, 3 }, { 0, 42, 2 }, { 3, 40, 3 }, { 0, 99, 0 }, { 4, 41, 4 },
    };
    for (const auto& c : cases)
    {
        list.index = c.from;
        IDList::SkipToControlID(list, c.id);
        EXPECT_EQ(c.expected, list.index) << c.from << " to " << c.id;
    }
}
} // namespace

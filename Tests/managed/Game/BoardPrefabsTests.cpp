// The board-object prefab table, from the C# tests of
// Tests/Managed/Game/BoardPrefabsTests.cs.
#include <gtest/gtest.h>

#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
// Initialized at namespace scope, so the call that adds the script environment runs before any
// test body.
const bool gEnvironment = AddGameScriptTestEnvironment();

TEST(BoardPrefabsTest, BeforeAnyRegistrationThePlaceholderHoldsEighteenEmptyPrefabs)
{
    EXPECT_EQ("", CallGameScript("BoardPrefabsTests", "ThePlaceholderHoldsEighteenEmptyPrefabs"));
}

TEST(BoardPrefabsTest, TheFirstToWakeIsTheInstanceUntilItsObjectIsGoneThenTheNextTakesOver)
{
    // The C# class and method are named by strings, so a rename there shows up only at run time.
    EXPECT_EQ("", CallGameScript("BoardPrefabsTests", "TheFirstToWakeStaysTheInstanceWhileItsObjectExists"));
}
}

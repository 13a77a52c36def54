// The batch cache and the fixed label, from the C# tests of
// Tests/Managed/Game/QuadCacheTests.cs.
#include <gtest/gtest.h>

#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const bool gEnvironment = AddGameScriptTestEnvironment();

TEST(QuadBatchCacheTest, EachNameIsSearchedOnceKeptAndRenewedAfterItsObjectIsGoneAndUnknownNamesChangeNoSlot)
{
    EXPECT_EQ("", CallGameScript("QuadCacheTests", "EachNameIsSearchedOnceKeptAndRenewedAfterItsObjectIsGone"));
}

TEST(FixedTextLabelTest, WritesItsTextAtStart)
{
    EXPECT_EQ("", CallGameScript("QuadCacheTests", "TheFixedLabelWritesItsTextAtStart"));
}
}

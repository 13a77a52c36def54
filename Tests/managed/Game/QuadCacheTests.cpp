// The batch cache and the fixed label, from the C# tests of
// Tests/Managed/Game/QuadCacheTests.cs.
#include <gtest/gtest.h>

#include "Tests/Classes/Main/PlayerTestSupport.h"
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

namespace
{
// Across a scene load in the player (Tests/Fixtures/Game/
// QuadCacheScene.bundle.txt): the first level's request finds that level's
// batch; after the load destroyed it, the second level's request finds the
// second level's own batch, not the first's.
TEST(QuadBatchCachePlayerTest, AfterASceneLoadTheNextRequestFindsTheNewScenesBatch)
{
    PlayerTestFolder folder;
    const PlayerRun run = RunPlayer({ "--bundle", GameFixtureBundle("QuadCache"), "--home", folder.Sub("Home"), "--frames", "20" });
    ASSERT_TRUE(run.exited && run.exitCode == 0) << run.Describe();
    const std::vector<std::string> lines = LoggedAfterPrefix(run, "QuadCache: ");
    ASSERT_EQ(2u, lines.size()) << run.Describe();
    EXPECT_EQ(0u, lines[0].rfind("MainMenu own True id ", 0)) << lines[0];
    EXPECT_EQ(0u, lines[1].rfind("Options own True id ", 0)) << lines[1];
    EXPECT_NE(std::string::npos, lines[1].find(" first False")) << lines[1];
    EXPECT_EQ(std::string::npos, lines[0].find(" id 0")) << lines[0];
}
}

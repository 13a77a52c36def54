// The effect pool, from the C# tests of Tests/Managed/Game/EffectPoolTests.cs.
#include <gtest/gtest.h>

#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const bool gEnvironment = AddGameScriptTestEnvironment();

// The checks themselves are made in the C# method of the same name, which CallGameScript runs; the
// text it hands back is compared here.
TEST(EffectPoolTest, ItsStartBuildsTwentyParkedEffectsCutFromTheSheet)
{
    EXPECT_EQ("", CallGameScript("EffectPoolTests", "ItsStartBuildsTwentyParkedEffectsCutFromTheSheet"));
}

TEST(EffectPoolTest, RequestsTakeTheirEffectsInStrictRotationEachKindOnItsOwn)
{
    EXPECT_EQ("", CallGameScript("EffectPoolTests", "RequestsTakeTheirEffectsInStrictRotationEachKindOnItsOwn"));
}

// The names passed as strings must match the C# class and method, so rename both sides together.
TEST(EffectPoolTest, TheLargeAnimationIsOneOfTheFourAndARequestAllocatesOnlyItsName)
{
    EXPECT_EQ("", CallGameScript("EffectPoolTests", "TheLargeAnimationIsOneOfTheFourAndARequestAllocatesOnlyItsName"));
}
}

/*
 * Checks that starting the shader library twice does not reset its settings, and that cleaning it
 * up restarts the numbering of properties, tags and keywords.
 */
#include <gtest/gtest.h>

#include <climits>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/ShaderTags.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"

namespace
{
TEST(ShaderLibraryTests, InitializeRunsOnce)
{
    InitializeShaderLibrary();
    EXPECT_EQ(INT_MAX, Vorlex::g_GlobalMaximumLOD);
    Vorlex::g_GlobalMaximumLOD = 300;
    // Later calls leave what was set since.
    InitializeShaderLibrary();
    EXPECT_EQ(300, Vorlex::g_GlobalMaximumLOD);
    Vorlex::g_GlobalMaximumLOD = INT_MAX;
}

TEST(ShaderLibraryTests, CleanupForgetsNamesTagsAndKeywords)
{
    // Starts from empty registries, whatever ran earlier, so the first property and tag get 0; the
    // first new keyword gets 16, after the built-in ones.
    CleanupShaderLibrary();
    const int propertyID = GetShaderPropertyID("_OnlyHere");
    const int tagID = GetShaderTagID("OnlyHere");
    const int keyword = GetShaderKeywordIndex("ONLY_HERE");
    EXPECT_EQ(0, propertyID);
    EXPECT_EQ(0, tagID);
    EXPECT_EQ(16, keyword);
    GetShaderPropertyID("_Second");
    GetShaderTagID("Second");
    GetShaderKeywordIndex("SECOND");

    CleanupShaderLibrary();
    EXPECT_STREQ("<noninit>", GetShaderPropertyName(propertyID));
    EXPECT_STREQ("<unknown tag>", GetShaderTagName(tagID));
    // "_Second" was registered after another name before the cleanup, so 0 here shows that
    // counting restarted.
    EXPECT_EQ(0, GetShaderPropertyID("_Second"));
    EXPECT_EQ(0, GetShaderTagID("Second"));
    EXPECT_EQ(16, GetShaderKeywordIndex("SECOND"));
    CleanupShaderLibrary();
}
} // namespace

/*
 * Checks the tag registry, which hands out consecutive IDs from 0, ignores case and maps an ID
 * back to its first spelling. The table is process-wide, so the fixture clears it around each
 * test; the literal IDs depend on that.
 */
#include <gtest/gtest.h>

#include "External/vorlex/Library/ShaderTags.h"

namespace
{
class ShaderTagsTests : public ::testing::Test
{
protected:
    void SetUp() override { ClearShaderTags(); }
    void TearDown() override { ClearShaderTags(); }
};

TEST_F(ShaderTagsTests, IDsCountInOrderOfFirstUseIgnoringCase)
{
    struct Case
    {
        const char* text;
        int id;
    };
    const Case cases[] = {
        {"LightMode", 0},
        {"Vertex", 1},
        {"LIGHTMODE", 0},
        {"lightmode", 0},
        {"Queue", 2},
        {"VERTEX", 1},
        {"", 3},
        {"Light Mode", 4},
        {"queue", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.id, GetShaderTagID(c.text)) << c.text;
    // The name is the form registered first.
    EXPECT_STREQ("LightMode", GetShaderTagName(0));
    EXPECT_STREQ("Vertex", GetShaderTagName(1));
    EXPECT_STREQ("", GetShaderTagName(3));
    EXPECT_STREQ("Light Mode", GetShaderTagName(4));
    // Five tags are registered, 0 to 4, so 5 is the first ID out of range.
    EXPECT_STREQ("<unknown tag>", GetShaderTagName(5));
    EXPECT_STREQ("<unknown tag>", GetShaderTagName(-1));
}

TEST_F(ShaderTagsTests, ClearStartsTheIDsAgain)
{
    EXPECT_EQ(0, GetShaderTagID("First"));
    EXPECT_EQ(1, GetShaderTagID("Second"));
    ClearShaderTags();
    EXPECT_STREQ("<unknown tag>", GetShaderTagName(1));
    // "Second" had ID 1 before the clear, so old IDs must not be kept across it.
    EXPECT_EQ(0, GetShaderTagID("Second"));
    EXPECT_STREQ("Second", GetShaderTagName(0));
}
} // namespace

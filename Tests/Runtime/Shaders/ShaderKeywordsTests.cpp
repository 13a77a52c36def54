/*
 * Checks how shader keyword names map to bit indices, and the enabled mask and variant score built
 * on those bits. A name gets its index on first lookup, so the order of lookups within a test
 * decides the numbers it sees. The registry and g_ShaderKeywords outlive a single test, so the
 * fixture resets both before and after each one. Scoring takes plain masks and needs no fixture.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
class ShaderKeywordsTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A name left over from an earlier test would shift the indices from 16 up, and a leftover
        // bit would break the exact mask comparisons.
        ClearShaderKeywords();
        g_ShaderKeywords.mask = 0;
    }
    void TearDown() override
    {
        ClearShaderKeywords();
        g_ShaderKeywords.mask = 0;
    }
};

TEST_F(ShaderKeywordsTests, BuiltinKeywordsComeFirstInTheirFixedOrder)
{
    const char* const builtins[] = {
        "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_OFF", "SHADOWS_DEPTH",
        "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE",
        "LIGHTMAP_OFF", "LIGHTMAP_ON", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON",
    };
    // The first lookup of all builds the registry with the sixteen names.
    EXPECT_EQ(0, GetShaderKeywordIndex("SPOT"));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i, GetShaderKeywordIndex(builtins[i])) << builtins[i];
    EXPECT_EQ(kKeywordSoftParticlesOn, GetShaderKeywordIndex("SOFTPARTICLES_ON"));
    EXPECT_EQ(16, GetShaderKeywordIndex("MY_KEYWORD"));
    EXPECT_EQ(17, GetShaderKeywordIndex("ANOTHER"));
    EXPECT_EQ(16, GetShaderKeywordIndex("MY_KEYWORD"));
}

TEST_F(ShaderKeywordsTests, NamesPastTheThirtyFirstShareBit31)
{
    // Sixteen built-ins plus these fifteen names fill bits 0 to 30, leaving only bit 31.
    for (int i = 16; i <= 30; ++i)
        EXPECT_EQ(i, GetShaderKeywordIndex("KW" + std::to_string(i)));
    EXPECT_EQ(31, GetShaderKeywordIndex("FULL_A"));
    EXPECT_EQ(31, GetShaderKeywordIndex("FULL_B"));
    // Not stored: asking again still gives 31, and the registered ones keep theirs.
    EXPECT_EQ(31, GetShaderKeywordIndex("FULL_A"));
    EXPECT_EQ(30, GetShaderKeywordIndex("KW30"));

    EnableKeyword("FULL_A");
    EXPECT_TRUE(g_ShaderKeywords.IsEnabled(GetShaderKeywordIndex("FULL_B")));
    DisableKeyword("FULL_B");
    EXPECT_EQ(0u, g_ShaderKeywords.mask);
}

TEST_F(ShaderKeywordsTests, EnableAndDisableSetTheKeywordsBit)
{
    EnableKeyword("LIGHTMAP_ON");
    EnableKeyword("DIRECTIONAL");
    // LIGHTMAP_ON is built-in 13 and DIRECTIONAL built-in 1, so the mask is 0x2002.
    EXPECT_EQ((1u << 13) | (1u << 1), g_ShaderKeywords.mask);
    DisableKeyword("LIGHTMAP_ON");
    EXPECT_EQ(1u << 1, g_ShaderKeywords.mask);
    // A second disable must leave the bit clear; toggling would set it again.
    DisableKeyword("LIGHTMAP_ON");
    EXPECT_EQ(1u << 1, g_ShaderKeywords.mask);
    EnableKeyword("NEW_ONE");
    EXPECT_TRUE(g_ShaderKeywords.IsEnabled(16));
}

TEST_F(ShaderKeywordsTests, ClearRebuildsTheBuiltinsOnNextUse)
{
    EXPECT_EQ(16, GetShaderKeywordIndex("FIRST_OWN"));
    ClearShaderKeywords();
    EXPECT_EQ(16, GetShaderKeywordIndex("SECOND_OWN"));
    EXPECT_EQ(5, GetShaderKeywordIndex("SHADOWS_OFF"));
}

struct ScoreCase
{
    // Each shared bit scores 1 and each variant bit that is not enabled costs 16.
    uint32_t enabled;
    uint32_t variant;
    int score;
};

TEST(ShaderKeywordScoreTests, KeywordMatchScore)
{
    const uint32_t A = 1u << 0, B = 1u << 1, C = 1u << 2;
    const ScoreCase cases[] = {
        {A | B, A, 1},
        {A | B, A | B, 2},
        {A | B, A | B | C, 2 - 16},
        {A | B, 0, 0},          // enabled keywords a variant lacks cost nothing
        {0, 0, 0},
        {0, A, -16},
        {0, A | B, -32},
        {1u << 31, 1u << 31, 1},
        {0, 0xFFFFFFFFu, -16 * 32},
    };
    for (const ScoreCase& c : cases)
        EXPECT_EQ(c.score, KeywordMatchScore(c.enabled, c.variant)) << std::hex << c.enabled << " " << c.variant;
}
} // namespace

#pragma once
// Shader keywords: named compile-time switches, each a bit of one 32-bit set.
// The registry holds at most 31 names (bits 0-30); every name that finds it
// full shares bit 31.
#include <cstdint>
#include <string>

enum
{
    kMaxShaderKeywords = 32,
    kShaderKeywordOverflowIndex = 31,
    // The render loops switch the five light-type keywords (indices 0-4) as one group.
    kLightKeywordsMask = 0x1F,
};

// The keywords the registry starts with, in index order.
enum BuiltinShaderKeyword
{
    kKeywordSpot = 0,
    kKeywordDirectional,
    kKeywordDirectionalCookie,
    kKeywordPoint,
    kKeywordPointCookie,
    kKeywordShadowsOff,
    kKeywordShadowsDepth,
    kKeywordShadowsScreen,
    kKeywordShadowsCube,
    kKeywordShadowsSoft,
    kKeywordShadowsSplitSpheres,
    kKeywordShadowsNative,
    kKeywordLightmapOff,
    kKeywordLightmapOn,
    kKeywordVertexLightOn,
    kKeywordSoftParticlesOn,
    kBuiltinShaderKeywordCount
};

struct ShaderKeywordSet
{
    uint32_t mask = 0;

    void Enable(int index) { mask |= 1u << index; }
    void Disable(int index) { mask &= ~(1u << index); }
    bool IsEnabled(int index) const { return (mask & (1u << index)) != 0; }
};

// The keywords enabled for drawing; starts empty, not saved.
extern ShaderKeywordSet g_ShaderKeywords;

// The keyword's index (0-31), registering it on first sight.
int GetShaderKeywordIndex(const std::string& name);
// Shutdown: forgets the registry; a later lookup rebuilds it with the built-in names.
void ClearShaderKeywords();

void EnableKeyword(const std::string& name);
void DisableKeyword(const std::string& name);

// How well a program variant built for `variant` fits the enabled keywords:
// one point per enabled keyword it was built for, minus 16 per keyword it was
// built for that is not enabled.
int KeywordMatchScore(uint32_t enabled, uint32_t variant);

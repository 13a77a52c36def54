/*
 * Maps shader keyword names to bit indices and keeps the mask of those switched on. EnableKeyword
 * and DisableKeyword both go through GetShaderKeywordIndex, so even disabling an unknown name
 * registers it while there is room. A registered name keeps its index until ClearShaderKeywords,
 * which leaves the mask as it was.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include <iterator>
#include <map>

ShaderKeywordSet g_ShaderKeywords;

namespace
{
typedef std::map<std::string, int> KeywordMap;
KeywordMap* gKeywords = nullptr;

// Index order is fixed: the render loops rely on it.
const char* const kBuiltinKeywordNames[] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE",
    "SHADOWS_OFF", "SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE", "LIGHTMAP_OFF", "LIGHTMAP_ON", "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON",
};
static_assert(std::size(kBuiltinKeywordNames) == kBuiltinShaderKeywordCount, "one name per built-in keyword");
} // namespace

int GetShaderKeywordIndex(const std::string& name)
{
    if (gKeywords == nullptr)
    {
        gKeywords = new KeywordMap();
        // The map pointer is already set, so these nested calls skip this branch; each name takes
        // the map's current size, giving 0 to 15.
        for (const char* builtin : kBuiltinKeywordNames)
            GetShaderKeywordIndex(builtin);
    }

    KeywordMap::const_iterator it = gKeywords->find(name);
    if (it != gKeywords->end())
        return it->second;

    const int count = static_cast<int>(gKeywords->size());
    if (count < kShaderKeywordOverflowIndex)
    {
        gKeywords->emplace(name, count);
        return count;
    }
    return kShaderKeywordOverflowIndex;
}

void ClearShaderKeywords()
{
    delete gKeywords;
    gKeywords = nullptr;
}

void EnableKeyword(const std::string& name)
{
    g_ShaderKeywords.Enable(GetShaderKeywordIndex(name));
}

void DisableKeyword(const std::string& name)
{
    g_ShaderKeywords.Disable(GetShaderKeywordIndex(name));
}

int KeywordMatchScore(uint32_t enabled, uint32_t variant)
{
    // Enabled 0b0011 against variant 0b0110 has one match and one miss: 1 - 16 = -15.
    return __builtin_popcount(enabled & variant) - 16 * __builtin_popcount(variant & ~enabled);
}

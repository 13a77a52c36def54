/*
 * Keeps the lightmap list and its texture ID cache in step: loading, setting and appending each
 * change the list first and then rebuild the whole cache, which index lookups read. The free
 * functions at the end find the level's manager and let callers holding plain objects count and
 * append lightmaps.
 */
#include "Runtime/Graphics/LightmapSettings.h"

#include <algorithm>

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(LightmapSettings, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)

namespace
{
TextureID DeviceTextureOf(const PPtr<Texture2D>& reference)
{
    Texture2D* texture = reference.Dereference();
    return texture != nullptr ? texture->GetTextureID() : 0;
}
} // namespace

LightmapSettings::LightmapSettings(BaseAllocator* allocator, int mode)
    : LevelGameManager(allocator, mode)
    , m_LightmapsMode(1)
    , m_UseDualLightmapsInForward(false)
{
}

LightmapSettings::~LightmapSettings()
{
}

void LightmapSettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Loading fills only the list, since the cache is not serialized.
    RebuildTextureIDCache();
}

void LightmapSettings::RebuildTextureIDCache()
{
    // Sizes the cache to the list exactly, so an index valid in one is valid in the other.
    m_TextureIDCache.assign(m_Lightmaps.size(), TextureIDs(0, 0));
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        m_TextureIDCache[i].first = DeviceTextureOf(m_Lightmaps[i].m_Lightmap);
        m_TextureIDCache[i].second = DeviceTextureOf(m_Lightmaps[i].m_IndirectLightmap);
    }
}

void LightmapSettings::SetLightmaps(const std::vector<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    RebuildTextureIDCache();
}

void LightmapSettings::AppendLightmaps(const std::vector<LightmapData>& lightmaps)
{
    const int present = int(m_Lightmaps.size());
    int count = int(lightmaps.size());
    // Past the limit only what still fits is appended.
    if (present + count > kMaxLightmaps)
    {
        // With 250 present and 10 to append, room is 4. SetLightmaps has no limit, so 300 may be
        // present; room is then 0 rather than -46, which would break the iterator range below.
        const int room = present >= kMaxLightmaps ? 0 : kMaxLightmaps - present;
        ErrorString(FormatString("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. "
                                 "Appending only %i lightmaps. Objects that use lightmaps past that limit won't get "
                                 "proper lightmaps.",
                                 count, int(kMaxLightmaps), room));
        count = room;
    }
    // Adding at the end keeps existing indices valid; an appended lightmap's index grows by the
    // count present before.
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.begin() + count);
    RebuildTextureIDCache();
}

LightmapSettings::TextureIDs LightmapSettings::GetLightmapTextureIDs(unsigned index) const
{
    // A negative index converted to unsigned becomes huge and so also yields (0, 0).
    return index < m_TextureIDCache.size() ? m_TextureIDCache[index] : TextureIDs(0, 0);
}

LightmapSettings* GetLightmapSettingsPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kLightmapSettings);
    return manager != nullptr && manager->IsDerivedFrom<LightmapSettings>() ? static_cast<LightmapSettings*>(manager)
                                                                             : nullptr;
}

LightmapSettings& GetLightmapSettings()
{
    // Unlike GetLightmapSettingsPtr, this casts without a type check, so use it only where the
    // manager must exist.
    return static_cast<LightmapSettings&>(GetManagerFromContext(ManagerContext::kLightmapSettings));
}

int GetLightmapCountOf(Object& lightmapSettings)
{
    return lightmapSettings.IsDerivedFrom<LightmapSettings>()
               ? int(static_cast<LightmapSettings&>(lightmapSettings).GetLightmaps().size())
               : 0;
}

void AppendLightmapsOf(Object& destination, Object& source)
{
    // Both types are checked before the destination changes.
    if (!destination.IsDerivedFrom<LightmapSettings>() || !source.IsDerivedFrom<LightmapSettings>())
        return;
    static_cast<LightmapSettings&>(destination).AppendLightmaps(static_cast<LightmapSettings&>(source).GetLightmaps());
}

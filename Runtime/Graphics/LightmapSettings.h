#pragma once
// The level's baked lightmaps: pairs of lightmap textures that renderers
// name by index, with a cache of their device texture IDs so that the
// per-draw lookup resolves no references. The cache follows every change of
// the list. Main thread only.
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture2D;

struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

class LightmapSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Appending stops at this many lightmaps.
    enum { kMaxLightmaps = 254 };
    typedef std::pair<TextureID, TextureID> TextureIDs;

    LightmapSettings(BaseAllocator* allocator, int mode);
    ~LightmapSettings() override;

    // Rebuilds the cache.
    void PostLoad(int mode) override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Any length.
    void SetLightmaps(const std::vector<LightmapData>& lightmaps);
    // Within kMaxLightmaps, with a message when some are dropped.
    void AppendLightmaps(const std::vector<LightmapData>& lightmaps);
    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    // (lightmap, indirect lightmap); (0, 0) past the end, 0 for a missing texture.
    TextureIDs GetLightmapTextureIDs(unsigned index) const;

    int GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int mode) { m_LightmapsMode = mode; }
    bool GetUseDualLightmapsInForward() const { return m_UseDualLightmapsInForward; }

private:
    void RebuildTextureIDCache();

    std::vector<TextureIDs> m_TextureIDCache;
    std::vector<LightmapData> m_Lightmaps;
    int m_LightmapsMode;
    bool m_UseDualLightmapsInForward;
};

template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Transfer(m_UseDualLightmapsInForward, "m_UseDualLightmapsInForward");
    transfer.Align();
}

// The manager of context slot 20; null when the level has none.
LightmapSettings* GetLightmapSettingsPtr();
LightmapSettings& GetLightmapSettings();

// The engine-loading hooks for additive level loads.
int GetLightmapCountOf(Object& lightmapSettings);
void AppendLightmapsOf(Object& destination, Object& source);

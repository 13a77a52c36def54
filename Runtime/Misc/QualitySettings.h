#pragma once
// The six quality levels of the project and the current one. The current
// level is kept between runs in the player preference "ZorvaGraphicsQuality".
#include "Runtime/BaseClasses/GameManager.h"

// What the quality levels set in the texture area; that area installs it
// when it starts. Null members are left out.
struct QualitySettingsHooks
{
    // Anisotropic filtering mode, re-applied to every texture.
    void (*setAnisotropicFilteringMode)(int mode);
    // Mip levels dropped from every texture; reupload sends them to the device again.
    void (*setMasterTextureLimit)(int limit, bool reupload);
};
void SetQualitySettingsHooks(const QualitySettingsHooks& hooks);

// The flag every quality field is transferred with, and the one of "softVegetation".
enum
{
    kQualityFieldFlags = 2048,
    kSoftVegetationFlags = 2049,
};

// One quality level. In memory "vSyncCount" follows "antiAliasing" and the
// two bools come last; the transfer keeps the serialized order.
struct QualitySetting
{
    int pixelLightCount;
    int shadows;
    int shadowResolution;
    int shadowProjection;
    int shadowCascades;
    float shadowDistance;
    int blendWeights;
    int textureQuality;
    int anisotropicTextures;
    int antiAliasing;
    int vSyncCount;
    bool softParticles;
    bool softVegetation;

    // Brings every field into its range.
    void CheckConsistency();

    static const char* GetTypeString() { return "QualitySetting"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(pixelLightCount, "pixelLightCount", kQualityFieldFlags);
        transfer.Transfer(shadows, "shadows", kQualityFieldFlags);
        transfer.Transfer(shadowResolution, "shadowResolution", kQualityFieldFlags);
        transfer.Transfer(shadowProjection, "shadowProjection", kQualityFieldFlags);
        transfer.Transfer(shadowCascades, "shadowCascades", kQualityFieldFlags);
        transfer.Transfer(shadowDistance, "shadowDistance", kQualityFieldFlags);
        transfer.Transfer(blendWeights, "blendWeights", kQualityFieldFlags);
        transfer.Transfer(textureQuality, "textureQuality", kQualityFieldFlags);
        transfer.Transfer(anisotropicTextures, "anisotropicTextures", kQualityFieldFlags);
        transfer.Transfer(antiAliasing, "antiAliasing", kQualityFieldFlags);
        transfer.Transfer(softParticles, "softParticles", kQualityFieldFlags);
        transfer.Transfer(softVegetation, "softVegetation", kSoftVegetationFlags);
        transfer.Align();
        transfer.Transfer(vSyncCount, "vSyncCount", kQualityFieldFlags);
        transfer.Align();
    }
};

// The rules of the quality fields that scripts' setters share.
// 0 or less becomes 1, more than 4 becomes 4, 3 becomes 2.
int ClampShadowCascades(int cascades);
// 1 or less becomes 0, 2-3 become 2, 4-7 become 4, more becomes 8.
int ClampAntiAliasing(int samples);

class QualitySettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kFastest = 0,
        kFast,
        kSimple,
        kGood,
        kBeautiful,
        kFantastic,
        kLevelCount,
    };

    QualitySettings(BaseAllocator* allocator, int mode);

    void Reset() override;
    void CheckConsistency() override;
    // Takes the level from the player preferences and applies it.
    void PostLoad(int mode) override;

    const QualitySetting& GetCurrent() const { return m_QualitySettings[GetCurrentIndex()]; }
    int GetCurrentIndex() const;
    const QualitySetting& GetLevel(int level) const { return m_QualitySettings[level]; }
    int GetDefaultStandaloneQuality() const { return m_DefaultStandaloneQuality; }
    int GetDefaultWebPlayerQuality() const { return m_DefaultWebPlayerQuality; }
    int GetDefaultMobileQuality() const { return m_DefaultMobileQuality; }

    // Clamped to the levels; a new level is saved in the preferences and applied.
    void SetCurrentLevel(int level, bool applyExpensiveChanges);
    // Applies the current level. With applyExpensiveChanges the display is set
    // up again when anti-aliasing or vSync count differ from previousLevel's;
    // a previous level outside the levels has nothing to compare with.
    void ApplySettings(int previousLevel, bool applyExpensiveChanges);

    // Setters of the current level's fields.
    void SetPixelLightCount(int count);
    void SetAntiAliasing(int samples);
    void SetVSyncCount(int count);
    void SetSoftVegetation(bool soft);
    void SetShadowDistance(float distance);
    void SetShadowCascades(int cascades);
    void SetShadowProjection(int projection);

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_DefaultStandaloneQuality, "m_DefaultStandaloneQuality", kQualityFieldFlags);
        transfer.Transfer(m_DefaultWebPlayerQuality, "m_DefaultWebPlayerQuality", kQualityFieldFlags);
        transfer.Transfer(m_DefaultMobileQuality, "m_DefaultMobileQuality", kQualityFieldFlags);
        transfer.Transfer(m_EditorQuality, "m_EditorQuality", kQualityFieldFlags);
        for (int level = 0; level < kLevelCount; ++level)
            transfer.Transfer(m_QualitySettings[level], kLevelNames[level], kQualityFieldFlags);
        // The device starts at its own default level.
        if (transfer.IsReading())
            m_EditorQuality = m_DefaultMobileQuality;
    }

    static const char* const kLevelNames[];

private:
    QualitySetting& Current() { return m_QualitySettings[GetCurrentIndex()]; }
    // The screen set up again with its current resolution.
    void RequestCurrentResolution();
    // A field the display is set up with: stored, checked, and the screen set
    // up again when the kept value changed.
    void SetDisplayField(int QualitySetting::*field, int value);

    int m_DefaultStandaloneQuality;
    int m_DefaultWebPlayerQuality;
    int m_DefaultMobileQuality;
    // The current level while running.
    int m_EditorQuality;
    QualitySetting m_QualitySettings[kLevelCount];
};

// The player preference that keeps the current level.
extern const char* const kGraphicsQualityKey;

// The manager of context slot 13.
QualitySettings& GetQualitySettings();
// Null before the main data file is loaded.
QualitySettings* GetQualitySettingsPtr();

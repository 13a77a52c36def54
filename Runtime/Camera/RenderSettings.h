#pragma once
// The level's fog, ambient light, skybox material, halo and flare strength,
// halo falloff texture and default spot cookie, pushed into the device's
// built-in values and the global shader properties; and the level's light
// manager. Main thread only.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Math/Color.h"

class Texture2D;
namespace Zorva { class Material; }

class RenderSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    RenderSettings(BaseAllocator* allocator, int mode);
    ~RenderSettings() override;

    void Reset() override;
    void CheckConsistency() override;
    void PostLoad(int mode) override;

    // After the device has started: the built-in textures.
    static void PostInitializeClass();
    static void CleanupClass();

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    LightManager& GetLightManager() { return m_Lights; }

    // --- Fog (each setter applies the fog)
    bool GetUseFog() const { return m_Fog; }
    void SetUseFog(bool fog);
    int GetFogMode() const { return m_FogMode; }
    void SetFogMode(int mode);
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    void SetFogColor(const ColorRGBAf& color);
    float GetFogDensity() const { return m_FogDensity; }
    void SetFogDensity(float density);
    float GetLinearFogStart() const { return m_LinearFogStart; }
    void SetLinearFogStart(float start);
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    void SetLinearFogEnd(float end);
    // 0 with fog off, else 1 - exp(-(distance x density)²).
    float CalcFogFactor(float distance) const;

    // --- Ambient (the setter applies the fog as well)
    const ColorRGBAf& GetAmbientLight() const { return m_AmbientLight; }
    void SetAmbientLight(const ColorRGBAf& color);
    // The device ambient: the stored colour x 0.5, all four channels.
    void SetupAmbient() const;

    // --- Halos, flares, skybox
    float GetHaloStrength() const { return m_HaloStrength; }
    void SetHaloStrength(float strength);
    float GetFlareStrength() const { return m_FlareStrength; }
    void SetFlareStrength(float strength);
    const PPtr<Zorva::Material>& GetSkyboxMaterialPPtr() const { return m_SkyboxMaterial; }
    Zorva::Material* GetSkyboxMaterial() const;
    void SetSkyboxMaterial(const PPtr<Zorva::Material>& material) { m_SkyboxMaterial = material; }
    const PPtr<Texture2D>& GetHaloTexture() const { return m_HaloTexture; }
    void SetHaloTexture(const PPtr<Texture2D>& texture) { m_HaloTexture = texture; }
    const PPtr<Texture2D>& GetSpotCookie() const { return m_SpotCookie; }
    void SetSpotCookie(const PPtr<Texture2D>& cookie) { m_SpotCookie = cookie; }
    // The assigned cookie, else the built-in "Soft.psd" (looked up once).
    Texture2D* GetDefaultSpotCookie();

    void ApplyFog() const;
    void ApplyHaloTexture() const;
    // Every loaded light's halo and flare.
    void RefreshLightEffects() const;

private:
    LightManager m_Lights;
    ColorRGBAf m_AmbientLight;
    float m_HaloStrength;
    float m_FlareStrength;
    bool m_Fog;
    int m_FogMode;
    ColorRGBAf m_FogColor;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    float m_FogDensity;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Zorva::Material> m_SkyboxMaterial;
    // The built-in cookie once found (0 before the lookup).
    int m_DefaultSpotCookieID;
};

template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Fog, "m_Fog", 0x800);
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", 0x800);
    transfer.Transfer(m_FogMode, "m_FogMode", 0x800);
    transfer.Transfer(m_FogDensity, "m_FogDensity", 0x800);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", 0x800);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", 0x800);
    transfer.Transfer(m_AmbientLight, "m_AmbientLight", 0x800);
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", 0x800);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
}

// The manager of context slot 18; null when the level has none.
RenderSettings* GetRenderSettingsPtr();
RenderSettings& GetRenderSettings();

/*
 * Holds a level's fog, ambient, halo, flare and cookie settings and pushes them to where rendering
 * reads them: fog constants into the device's built-in vectors, falloff textures into the global
 * shader properties. The fog mode goes another way, through a file-wide variable that the shader
 * library reads by a hook installed in PostInitializeClass. PostLoad applies the whole state after
 * loading, and the fog setters store a value and apply all the fog again. The fog mode is shared
 * by all RenderSettings objects, so the last ApplyFog wins.
 */
#include "Runtime/Camera/RenderSettings.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/ShaderState.h"
#include "External/vorlex/Library/properties.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"

IMPLEMENT_CLASS(RenderSettings, &RenderSettings::PostInitializeClass, &RenderSettings::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)

namespace
{
// The fog mode passes that take the scene's fog use; 0 is off.
int gSceneFogMode = 0;

// Handed to the shader library as a plain function pointer, so it can ask for the current mode
// without knowing about RenderSettings.
int SceneFogMode()
{
    return gSceneFogMode;
}

int BuiltinVectorIndex(const char* name)
{
    int index = -1;
    GetBuiltinVectorParamIndex(name, &index);
    return index;
}

// A null texture leaves the global as it was, and without a global property sheet the call does
// nothing.
void SetGlobalTexture(const char* name, Texture* texture)
{
    Vorlex::PropertySheet* global = GetGlobalProperties();
    if (global != nullptr && texture != nullptr)
        global->SetTexture(GetShaderPropertyID(name), texture);
}

template<class T> T Clamp(T value, T low, T high)
{
    return value < low ? low : (value > high ? high : value);
}
} // namespace

// The same defaults stand in Reset; change both together. The cached cookie ID is set up here
// alone, since it is a lookup result and not a setting.
RenderSettings::RenderSettings(BaseAllocator* allocator, int mode)
    : LevelGameManager(allocator, mode)
    , m_AmbientLight(0.2f, 0.2f, 0.2f, 1.0f)
    , m_HaloStrength(0.5f)
    , m_FlareStrength(1.0f)
    , m_Fog(false)
    , m_FogMode(kFogExp2)
    , m_FogColor(0.5f, 0.5f, 0.5f, 1.0f)
    , m_LinearFogStart(0.0f)
    , m_LinearFogEnd(300.0f)
    , m_FogDensity(0.01f)
    , m_DefaultSpotCookieID(0)
{
}

RenderSettings::~RenderSettings()
{
}

namespace
{
// The falloff textures the globals name go with their device; the next
// device makes its own, which the globals must name again.
void NameFalloffTexturesAgain()
{
    // The settings are looked up at call time, because the callback outlives a level and there may
    // be none when the new device arrives.
    if (RenderSettings* settings = GetRenderSettingsPtr())
    {
        SetGlobalTexture("_LightTextureB0", GetAttenuationTexture());
        settings->ApplyHaloTexture();
    }
}
} // namespace

void RenderSettings::PostInitializeClass()
{
    InitializeBuiltinTextures();
    Vorlex::SetSceneFogModeFunc(&SceneFogMode);
}

void RenderSettings::CleanupClass()
{
    // The callback and the hook both point into this code, so they are taken out before the mode
    // falls back to off.
    RemoveGfxDeviceArrivedCallback(&NameFalloffTexturesAgain);
    Vorlex::SetSceneFogModeFunc(nullptr);
    gSceneFogMode = 0;
}

void RenderSettings::Reset()
{
    // Only the fields are put back here. The device constants and the global halo texture keep
    // their old values until ApplyFog and ApplyHaloTexture run.
    Super::Reset();
    m_AmbientLight = ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_Fog = false;
    m_FogMode = kFogExp2;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
    m_SpotCookie = PPtr<Texture2D>();
    m_HaloTexture = PPtr<Texture2D>();
    m_SkyboxMaterial = PPtr<Zorva::Material>();
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Limits apply here and not in the setters, which store what they get. A density of 1.5
    // becomes 1, and -0.2 becomes 0.
    m_FogDensity = Clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = Clamp(m_HaloStrength, 0.0f, 1.0f);
}

void RenderSettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    SetGlobalTexture("_LightTextureB0", GetAttenuationTexture());
    // Added once the built-in textures exist, so that it runs after they are
    // made again on the next device.
    if (GetAttenuationTexture() != nullptr)
        AddGfxDeviceArrivedCallback(&NameFalloffTexturesAgain);
    ApplyFog();
    ApplyHaloTexture();
    if (GfxDevice* device = GetGfxDevicePtr())
        device->DisableLights(0);
    // With bit 0 of the mode set, the lights' halos and flares are not refreshed here.
    if ((mode & 1) == 0)
        RefreshLightEffects();
}

// ---------------------------------------------------------------- fog and ambient

void RenderSettings::ApplyFog() const
{
    // The fog constants.
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        // The four indices are looked up by name on the first call that finds a device, then kept
        // for the life of the program.
        static const int fogStart = BuiltinVectorIndex("zorva_FogStart");
        static const int fogEnd = BuiltinVectorIndex("zorva_FogEnd");
        static const int fogDensity = BuiltinVectorIndex("zorva_FogDensity");
        static const int fogColor = BuiltinVectorIndex("zorva_FogColor");
        Vector4f* vectors = device->builtinParamValues.vectors;
        // Each scalar is repeated in all four components, so a shader reads the same number from
        // whichever one it uses.
        vectors[fogStart] = Vector4f(m_LinearFogStart, m_LinearFogStart, m_LinearFogStart, m_LinearFogStart);
        vectors[fogEnd] = Vector4f(m_LinearFogEnd, m_LinearFogEnd, m_LinearFogEnd, m_LinearFogEnd);
        vectors[fogDensity] = Vector4f(m_FogDensity, m_FogDensity, m_FogDensity, m_FogDensity);
        vectors[fogColor] = Vector4f(m_FogColor.r, m_FogColor.g, m_FogColor.b, m_FogColor.a);
    }
    // The fog mode of passes that take the scene's.
    gSceneFogMode = m_Fog ? m_FogMode : kFogDisabled;
}

void RenderSettings::SetUseFog(bool fog)
{
    m_Fog = fog;
    ApplyFog();
}

void RenderSettings::SetFogMode(int mode)
{
    m_FogMode = mode;
    ApplyFog();
}

void RenderSettings::SetFogColor(const ColorRGBAf& color)
{
    m_FogColor = color;
    ApplyFog();
}

void RenderSettings::SetFogDensity(float density)
{
    m_FogDensity = density;
    ApplyFog();
}

void RenderSettings::SetLinearFogStart(float start)
{
    m_LinearFogStart = start;
    ApplyFog();
}

void RenderSettings::SetLinearFogEnd(float end)
{
    m_LinearFogEnd = end;
    ApplyFog();
}

float RenderSettings::CalcFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    // With density 0.01, distance 50 gives d = 0.5 and a factor of 1 - exp(-0.25), about 0.22;
    // distance 100 gives about 0.63.
    const float d = distance * m_FogDensity;
    return 1.0f - std::exp(-(d * d));
}

void RenderSettings::SetAmbientLight(const ColorRGBAf& color)
{
    m_AmbientLight = color;
    // This writes the fog values only. The new colour reaches the device when SetupAmbient next
    // runs.
    ApplyFog();
}

void RenderSettings::SetupAmbient() const
{
    // The default ambient of 0.2 is sent as 0.1, and its alpha of 1 as 0.5.
    const float ambient[4] = { m_AmbientLight.r * 0.5f, m_AmbientLight.g * 0.5f, m_AmbientLight.b * 0.5f,
                               m_AmbientLight.a * 0.5f };
    GetGfxDevice().SetAmbient(ambient);
}

// ---------------------------------------------------------------- halos, flares, cookies

void RenderSettings::SetHaloStrength(float strength)
{
    // Stored before the refresh, so that a light reading the settings back during its update gets
    // the new strength.
    m_HaloStrength = strength;
    RefreshLightEffects();
}

void RenderSettings::SetFlareStrength(float strength)
{
    m_FlareStrength = strength;
    RefreshLightEffects();
}

Zorva::Material* RenderSettings::GetSkyboxMaterial() const
{
    return m_SkyboxMaterial.Dereference();
}

Texture2D* RenderSettings::GetDefaultSpotCookie()
{
    // An assigned cookie wins over everything and is not cached, so a change of m_SpotCookie shows
    // at the next call.
    if (Texture2D* cookie = m_SpotCookie.Dereference())
        return cookie;
    // The built-in stand-in goes with its device: once gone, look again.
    if (m_DefaultSpotCookieID != 0)
        if (Texture2D* cookie = PPtr<Texture2D>::FromInstanceID(m_DefaultSpotCookieID).Dereference())
            return cookie;
    Object* resource = GetBuiltinResourceManager().GetResource(ClassID(Texture2D), "Soft.psd");
    // Without the resource the built-in falloff stands in.
    Texture2D* cookie = resource != nullptr && resource->IsDerivedFrom<Texture2D>() ? static_cast<Texture2D*>(resource)
                                                                                     : GetDefaultSpotCookieTexture();
    // The ID is kept instead of a pointer, so a destroyed texture resolves to null and is not left
    // dangling. Storing 0 when nothing was found makes the next call search again.
    m_DefaultSpotCookieID = cookie != nullptr ? cookie->GetInstanceID() : 0;
    return cookie;
}

void RenderSettings::ApplyHaloTexture() const
{
    Texture2D* texture = m_HaloTexture.Dereference();
    // SetHaloTexture only stores its reference; the global changes when this runs. An unset or
    // destroyed texture is replaced by the built-in spot falloff.
    SetGlobalTexture("_HaloFalloff", texture != nullptr ? texture : GetDefaultSpotCookieTexture());
}

void RenderSettings::RefreshLightEffects() const
{
    std::vector<Light*> lights;
    Object::FindObjectsOfType(lights);
    for (Light* light : lights)
    {
        light->UpdateHalo();
        light->UpdateFlare();
    }
}

// ---------------------------------------------------------------- access

RenderSettings* GetRenderSettingsPtr()
{
    // By type rather than by class ID: a program may register another class
    // under the render settings' ID.
    return dynamic_cast<RenderSettings*>(GetManagerPtrFromContext(ManagerContext::kRenderSettings));
}

RenderSettings& GetRenderSettings()
{
    // The slot must hold a RenderSettings. Code that may run without one uses GetRenderSettingsPtr
    // and tests for null.
    return *GetRenderSettingsPtr();
}

LightManager* GetLightManagerPtr()
{
    // The light manager is a member of the settings, so the pointer is good only as long as they
    // live; fetch it again after a level change.
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? &settings->GetLightManager() : nullptr;
}

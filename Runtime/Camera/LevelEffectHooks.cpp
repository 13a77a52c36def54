/*
 * Connects the hook tables of lights, flares and cameras to the level's halo manager, flare
 * manager and render settings. The adapter functions look up their manager or settings at each
 * call, so no pointer is kept here from one level to the next. InstallLevelEffectHooks has to run
 * before lights become active, because a light that finds null hooks shows neither halo nor flare.
 */
#include "Runtime/Camera/LevelEffectHooks.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"

namespace
{
// A light's flare layers: its own layer bit; layers 1 and 2 are ignored, as
// for a lens-flare component's defaults.
const int kLightFlareIgnoreLayers = 6;

// --- Halos: while the level has no halo manager, lights have none.

int AddLightHalo()
{
    // 0 is the handle Light::UpdateHalo reads as no halo, so without a manager it stops there and
    // asks again at its next update.
    HaloManager* manager = GetHaloManagerPtr();
    return manager != nullptr ? manager->AddHalo() : 0;
}

void UpdateLightHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, uint32_t layerMask)
{
    if (HaloManager* manager = GetHaloManagerPtr())
        manager->UpdateHalo(handle, position, color, size, int(layerMask));
}

void DeleteLightHalo(int handle)
{
    if (HaloManager* manager = GetHaloManagerPtr())
        manager->DeleteHalo(handle);
}

// --- Flares

Object* ResolveLightFlare(const FlarePPtr& flare)
{
    // FlarePPtr is typed by FlareReferenceClass, not Flare, so the reference is rebuilt from its
    // instance ID before it is resolved.
    return PPtr<Flare>::FromInstanceID(flare.GetInstanceID()).Dereference();
}

int AddLightFlare()
{
    return GetFlareManager().AddFlare();
}

void UpdateLightFlare(int handle, Object* flare, const Vector3f& position, bool directional, float brightness,
                      const ColorRGBAf& color, uint32_t layerMask)
{
    // The hook passes a plain Object, so the class is checked before the cast; anything but a
    // Flare reaches the manager as null.
    Flare* asset = flare != nullptr && flare->IsDerivedFrom<Flare>() ? static_cast<Flare*>(flare) : nullptr;
    GetFlareManager().UpdateFlare(handle, asset, position, directional, brightness, color, int(layerMask),
                                  kLightFlareIgnoreLayers);
}

void DeleteLightFlare(int handle)
{
    GetFlareManager().DeleteFlare(handle);
}

// --- The level's fog and sky

float LevelFogFactor(float viewDepth)
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->CalcFogFactor(viewDepth) : 0.0f;
}

Zorva::Material* LevelSkyboxMaterial()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
}
} // namespace

void InstallLevelEffectHooks()
{
    LightEffectHooks lights = {};
    lights.addHalo = &AddLightHalo;
    lights.updateHalo = &UpdateLightHalo;
    lights.deleteHalo = &DeleteLightHalo;
    lights.resolveFlare = &ResolveLightFlare;
    lights.addFlare = &AddLightFlare;
    lights.updateFlare = &UpdateLightFlare;
    lights.deleteFlare = &DeleteLightFlare;
    SetLightEffectHooks(lights);

    FlareSettingsHooks flares = {};
    flares.calcFogFactor = &LevelFogFactor;
    SetFlareSettingsHooks(flares);

    // Read, changed and written back, since a fresh table would clear the camera's other hooks.
    CameraRenderHooks camera = GetCameraRenderHooks();
    camera.getRenderSettingsSkybox = &LevelSkyboxMaterial;
    SetCameraRenderHooks(camera);
}

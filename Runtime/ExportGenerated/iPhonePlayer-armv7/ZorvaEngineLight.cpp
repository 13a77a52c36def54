// Internal calls of lights: their settings, the quality level's pixel-light
// count and the scene's lights by type and layer.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineLight.generated.h"

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"

namespace
{
// Resolves the wrapper to a reference, so the accessors below chain straight onto it without a
// null test.
Light& Receiver(MonoObject* self)
{
    return ScriptingWrapperToReceiver<Light>(self);
}

// True when the light has exactly this type and its culling mask includes the layer. Layer 8 tests
// bit value 256: a mask of 257 has bits 0 and 8 set and matches, while layer 1 tests bit value 2
// and does not.
bool LightsLayer(const Light& light, int type, int layer)
{
    // A shift by 32 or more is undefined; such layers light nothing.
    if (layer < 0 || layer > 31)
        return false;
    // The shifted 1 is unsigned so that layer 31 gives 2147483648, which a signed int could not
    // hold.
    return light.GetType() == type && (light.GetCullingMask() & (1u << layer)) != 0;
}
} // namespace

extern "C" int ZorvaEngine_Light_get_type(MonoObject* self)
{
    return Receiver(self).GetType();
}

extern "C" void ZorvaEngine_Light_set_type(MonoObject* self, int value)
{
    Receiver(self).SetType(value);
}

extern "C" void ZorvaEngine_Light_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    *value = Receiver(self).GetColor();
}

extern "C" void ZorvaEngine_Light_INTERNAL_set_color(MonoObject* self, ColorRGBAf* value)
{
    Receiver(self).SetColor(*value);
}

extern "C" float ZorvaEngine_Light_get_intensity(MonoObject* self)
{
    return Receiver(self).GetIntensity();
}

// The comparison is false for a NaN as well as for negative numbers, so both become 0: -2 stores 0
// and 3.5 stays 3.5. A value of 12 is passed on as it is and left to the light's own clamp.
// Turning the test round to value < 0 would let a NaN through.
extern "C" void ZorvaEngine_Light_set_intensity(MonoObject* self, float value)
{
    // The light clamps to 0..8 but lets a NaN through, which would darken
    // or poison every object it lights; a NaN stores 0.
    Receiver(self).SetIntensity(value >= 0.0f ? value : 0.0f);
}

extern "C" int ZorvaEngine_Light_get_shadows(MonoObject* self)
{
    return Receiver(self).GetShadows();
}

extern "C" void ZorvaEngine_Light_set_shadows(MonoObject* self, int value)
{
    Receiver(self).SetShadows(value);
}

extern "C" float ZorvaEngine_Light_get_shadowStrength(MonoObject* self)
{
    // The shadow values sit together in one settings struct. Reads pick a field from it, while
    // writes go through the light's own setters and never into the struct directly.
    return Receiver(self).GetShadowSettings().m_Strength;
}

extern "C" void ZorvaEngine_Light_set_shadowStrength(MonoObject* self, float value)
{
    Receiver(self).SetShadowStrength(value);
}

extern "C" float ZorvaEngine_Light_get_shadowBias(MonoObject* self)
{
    return Receiver(self).GetShadowSettings().m_Bias;
}

extern "C" void ZorvaEngine_Light_set_shadowBias(MonoObject* self, float value)
{
    Receiver(self).SetShadowBias(value);
}

extern "C" float ZorvaEngine_Light_get_shadowSoftness(MonoObject* self)
{
    return Receiver(self).GetShadowSettings().m_Softness;
}

extern "C" void ZorvaEngine_Light_set_shadowSoftness(MonoObject* self, float value)
{
    Receiver(self).SetShadowSoftness(value);
}

extern "C" float ZorvaEngine_Light_get_shadowSoftnessFade(MonoObject* self)
{
    return Receiver(self).GetShadowSettings().m_SoftnessFade;
}

extern "C" void ZorvaEngine_Light_set_shadowSoftnessFade(MonoObject* self, float value)
{
    Receiver(self).SetShadowSoftnessFade(value);
}

extern "C" float ZorvaEngine_Light_get_range(MonoObject* self)
{
    return Receiver(self).GetRange();
}

// Negative values are raised to 0 too: -1 stores 0 and 10 stays 10.
extern "C" void ZorvaEngine_Light_set_range(MonoObject* self, float value)
{
    // Written so that a NaN stores 0 as well.
    Receiver(self).SetRange(value > 0.0f ? value : 0.0f);
}

extern "C" float ZorvaEngine_Light_get_spotAngle(MonoObject* self)
{
    return Receiver(self).GetSpotAngle();
}

extern "C" void ZorvaEngine_Light_set_spotAngle(MonoObject* self, float value)
{
    Light& light = Receiver(self);
    light.SetSpotAngle(value);
    // Has to follow the store, so that the check sees the new angle and not the one it replaces.
    // No other setter here runs it, so a new one that needs the check must call it itself.
    light.CheckConsistency();
}

extern "C" MonoObject* ZorvaEngine_Light_get_cookie(MonoObject* self)
{
    return ObjectToScriptingWrapper(Receiver(self).GetCookie());
}

extern "C" void ZorvaEngine_Light_set_cookie(MonoObject* self, MonoObject* value)
{
    // A null wrapper is not refused here: the converted pointer goes on to the light untested.
    Texture* cookie = ScriptingWrapperTo<Texture>(value);
    Receiver(self).SetCookie(PPtr<Texture>(cookie));
}

extern "C" MonoObject* ZorvaEngine_Light_get_flare(MonoObject* self)
{
    // The light holds its flare through a different pointer type, so the instance ID serves as the
    // bridge: it is read from one type, rebuilt as the other and then dereferenced to reach the
    // object.
    const int flareID = Receiver(self).GetFlare().GetInstanceID();
    return ObjectToScriptingWrapper(PPtr<Flare>::FromInstanceID(flareID).Dereference());
}

extern "C" void ZorvaEngine_Light_set_flare(MonoObject* self, MonoObject* value)
{
    Flare* flare = ScriptingWrapperTo<Flare>(value);
    // The same bridge the other way round. Null becomes instance ID 0, which stands for no object,
    // so a script can remove the flare by assigning null.
    Receiver(self).SetFlare(FlarePPtr::FromInstanceID(flare != nullptr ? flare->GetInstanceID() : 0));
}

extern "C" int ZorvaEngine_Light_get_renderMode(MonoObject* self)
{
    return Receiver(self).GetRenderMode();
}

extern "C" void ZorvaEngine_Light_set_renderMode(MonoObject* self, int value)
{
    Receiver(self).SetRenderMode(value);
}

extern "C" int ZorvaEngine_Light_get_cullingMask(MonoObject* self)
{
    // Scripts see the mask as a signed number: with all 32 bits set it reads as -1, and writing -1
    // back sets all 32 again.
    return (int)Receiver(self).GetCullingMask();
}

extern "C" void ZorvaEngine_Light_set_cullingMask(MonoObject* self, int value)
{
    Receiver(self).SetCullingMask((uint32_t)value);
}

extern "C" int ZorvaEngine_Light_get_pixelLightCount()
{
    // Belongs to the current quality level and not to a light, which is why this call and its
    // setter take no receiver.
    return GetQualitySettings().GetCurrent().pixelLightCount;
}

extern "C" void ZorvaEngine_Light_set_pixelLightCount(int value)
{
    GetQualitySettings().SetPixelLightCount(value);
}

extern "C" MonoArray* ZorvaEngine_Light_GetLights(int type, int layer)
{
    MonoClass* lightClass = GetScriptingClassForClassID(ClassID(Light));
    LightManager* manager = GetLightManagerPtr();
    // Without a light manager there are no lights to list, and the script still gets an array, of
    // length 0.
    if (manager == nullptr)
        return CreateScriptingArray(lightClass, 0);
    // Counted first, then filled, so the array has exactly the matches.
    const LightListEntry* entries = manager->GetEntries();
    const int entryCount = manager->GetEntryCount();
    int count = 0;
    // Entries may hold a null light, so the pointer is tested before LightsLayer takes it as a
    // reference.
    for (int i = 0; i < entryCount; ++i)
        if (entries[i].light != nullptr && LightsLayer(*entries[i].light, type, layer))
            ++count;
    MonoArray* array = CreateScriptingArray(lightClass, count);
    int index = 0;
    // Repeats the test of the counting loop exactly. If the two differed, the array would end up
    // with null slots or lack matches. The bound on index keeps writes inside the array: with two
    // matches, slots 0 and 1 are filled and the loop ends.
    for (int i = 0; i < entryCount && index < count; ++i)
        if (entries[i].light != nullptr && LightsLayer(*entries[i].light, type, layer))
            mono_array_setref(array, index++, ObjectToScriptingWrapper(entries[i].light));
    return array;
}

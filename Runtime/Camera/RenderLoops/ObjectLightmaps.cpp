/*
 * Sets the shader keywords, textures and tiling for one object's lightmap, and answers two quality
 * questions for the render loops. SetupObjectLightmaps writes into the device's shared built-in
 * values, so its result holds until the next call and must be applied before the object's pass is
 * set.
 */
#include "Runtime/Camera/RenderLoops/ObjectLightmaps.h"

#include "External/vorlex/Library/texenv.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Where the device's lightmap environments live when no one made them yet.
Vorlex::TexEnv gLightmapEnv;
Vorlex::TexEnv gLightmapIndEnv;

enum { kBuiltinTexEnvDefaultLightmap = 8 };  // "lightmap"

// Installs the fallback in the device's table on first use. The device keeps that pointer, which
// is why the fallbacks are file-level objects.
Vorlex::TexEnv& LightmapEnv(GfxDevice& device, int index, Vorlex::TexEnv& fallback)
{
    Vorlex::TexEnv*& env = device.builtinParamValues.texEnvs[index];
    if (env == nullptr)
        env = &fallback;
    return *env;
}

int LightmapMatrixIndex()
{
    // -2 means not looked up yet and -1 not found, so a failed lookup is not repeated.
    static int index = -2;
    if (index == -2 && !GetBuiltinMatrixParamIndex("zorva_LightmapMatrix", &index))
        index = -1;
    return index;
}
} // namespace

bool SetupObjectLightmaps(int lightmapIndex, const Vector4f& tilingOffset, bool setMatrix)
{
    // The level's lightmap pair at the index.
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    const LightmapData* pair = nullptr;
    // An index below 0 or past the list counts as no lightmap: with three pairs, 0 to 2 are valid.
    if (settings != nullptr && lightmapIndex >= 0 && size_t(lightmapIndex) < settings->GetLightmaps().size())
        pair = &settings->GetLightmaps()[lightmapIndex];
    Texture2D* lightmap = pair != nullptr ? pair->m_Lightmap.Dereference() : nullptr;
    // Without one: lightmaps off.
    if (lightmap == nullptr)
    {
        g_ShaderKeywords.Enable(kKeywordLightmapOff);
        g_ShaderKeywords.Disable(kKeywordLightmapOn);
        // The textures and tiling of an earlier object stay in place; only the keywords change.
        return false;
    }
    // With one: on, its textures, tiling and offset and their matrix.
    g_ShaderKeywords.Enable(kKeywordLightmapOn);
    g_ShaderKeywords.Disable(kKeywordLightmapOff);
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& values = device.builtinParamValues;
    LightmapEnv(device, kShaderTexEnvLightmap, gLightmapEnv).AssignTexture(lightmap);
    Vorlex::TexEnv& indirectEnv = LightmapEnv(device, kShaderTexEnvLightmapInd, gLightmapIndEnv);
    if (Texture2D* indirect = pair->m_IndirectLightmap.Dereference())
        indirectEnv.AssignTexture(indirect);
    else
    {
        const Vorlex::TexEnv* defaultLightmap = values.texEnvs[kBuiltinTexEnvDefaultLightmap];
        // Clears the assigned texture before the raw default is set, so that the previous object's
        // indirect lightmap does not remain.
        indirectEnv.AssignTexture(nullptr);
        indirectEnv.SetTextureRaw(defaultLightmap != nullptr ? defaultLightmap->effectiveTextureID : TextureID(),
                                  kTexDim2D, nullptr, nullptr);
    }
    values.vectors[kShaderVecLightmapST] = tilingOffset;
    if (setMatrix && LightmapMatrixIndex() >= 0)
    {
        // Maps u to u * x + z and v to v * y + w: with x = 0.5 and z = 0.25, u = 1 becomes 0.75.
        Matrix4x4f matrix = IdentityMatrix4x4;
        matrix.Get(0, 0) = tilingOffset.x;
        matrix.Get(1, 1) = tilingOffset.y;
        matrix.Get(0, 3) = tilingOffset.z;
        matrix.Get(1, 3) = tilingOffset.w;
        values.matrices[LightmapMatrixIndex()] = matrix;
    }
    return true;
}

int GetQualityPixelLightCount()
{
    const CameraSettingsHooks& settings = GetCameraSettingsHooks();
    // Without a registered hook no pixel lights are allowed.
    return settings.getPixelLightCount != nullptr ? settings.getPixelLightCount() : 0;
}

bool DeviceUsesRGBMLightmaps()
{
    return gGraphicsCaps.maxTextureUnits > 2 && gGraphicsCaps.hasRGBMLightmaps;
}

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <cstring>

GraphicsCapabilities gGraphicsCaps;

GraphicsCapabilities::GraphicsCapabilities()
    : vendorID(0)
    , rendererID(0)
    , shaderCaps(5)
    , videoMemoryMB(16.0f)
    , maxLights(8)
    , maxAnisoLevel(1)
    , maxTexImageUnits(1)
    , maxTexCoords(1)
    , maxTextureUnits(1)
    , maxTextureSize(256)
    , maxCubeMapSize(64)
    , maxRenderTextureSize(128)
    , hasAnisoFilter(false)
    , hasMipLevelBias(false)
    , hasMipMaxLevel(false)
    , hasFixedFunction(true)
    , hasVertexPrograms(false)
    , hasAdvancedRenderingPaths(false)
    , hasMultiSample(false)
    , hasBlendColorFactors(false)
    , hasSeparateAlphaBlend(false)
    , unreadFlag0(false)
    , compressTexturesOnLoad(false)
    , unreadFlag1(false)
    , unreadFlag2(false)
    , hasRenderTextureMipmaps(false)
    , unreadFlag3(false)
    , hasCubeTextures(false)
    , has3DTextures(false)
    , npotSupport(0)
    , hasRenderToTexture(false)
    , hasRenderToCubemap(false)
    , hasStencilInDepthTexture(false)
    , hasNativeDepthTexture(false)
    , hasNativeDepthStencilTexture(false)
    , hasShadowMapDepthTexture(false)
    , hasStencil(false)
    , forwardMultiTexture(true)
    , needsVertexColorSwap(false)
    , hasRGBMLightmaps(false)
    , gles()
    , gles20()
    , forbidsFullScreen(false)
    , trailingFlags()
{
    // The uncompressed formats can always be uploaded as they are; compressed
    // ones only once the device has found their extensions.
    for (int i = 0; i < kTextureFormatCount; ++i)
        supportsTextureFormat[i] = i <= 12;
    // Only the device's default render-texture format is known to work.
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
        supportsRenderTextureFormat[i] = i == 7;
}

bool IsWordInList(const char* list, const char* name)
{
    if (name == nullptr || *name == '\0' || std::strchr(name, ' ') != nullptr || list == nullptr)
        return false;

    const size_t length = std::strlen(name);
    const char* start = list;
    for (;;)
    {
        const char* where = std::strstr(start, name);
        if (where == nullptr)
            return false;
        const char* end = where + length;
        // A rejected occurrence moves the start past itself, so a directly
        // following occurrence counts as beginning a word.
        if ((where == start || where[-1] == ' ') && (*end == ' ' || *end == '\0'))
            return true;
        start = end;
    }
}

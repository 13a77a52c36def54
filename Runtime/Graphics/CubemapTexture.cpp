/*
 * Narrows a 2D texture down to a cube map and hands it to the device as one block of six faces.
 * Initialisation refuses sizes a cube cannot have, then lets Texture2D do the work with the image
 * count fixed at 6. The upload tests the stored fields once more before the device reads the
 * pixels, then applies the clamped wrap mode.
 */
#include "Runtime/Graphics/CubemapTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Cubemap, nullptr, nullptr)

Cubemap::Cubemap(BaseAllocator* allocator, int mode)
    : Texture2D(allocator, mode)
{
}

// A 48 x 48 request fails the first test and 64 x 32 the second, both before Texture2D is called.
bool Cubemap::InitTexture(int width, int height, TextureFormat format, int flags, int)
{
    if (!IsPowerOfTwoSize(width) || !IsPowerOfTwoSize(height))
    {
        ErrorStringObject("Texture has non-power of two size", this);
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", this);
        return false;
    }
    return Texture2D::InitTexture(width, height, format, flags, 6);
}

// An early return leaves m_IsUploaded as it was.
void Cubemap::UploadTexture(bool reload)
{
    if (!gGraphicsCaps.hasCubeTextures)
        return;
    if (m_ImageData == nullptr)
    {
        ErrorStringObject("No Texture memory available to upload", this);
        return;
    }
    // The device reads six square faces of the device size from the
    // storage: a file that holds anything else would be read past its end.
    if (GetGLWidth() != GetGLHeight() || m_ImageCount != 6 || m_Width != m_GLWidth || m_Height != m_GLHeight)
    {
        ErrorString("GetGLWidth() != GetGLHeight() || m_ImageCount != 6");
        return;
    }
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    const int mipCount = m_MipMap ? GetMipMapCount(m_GLWidth, m_GLHeight, 1) : 1;
    device->UploadTextureCube(m_TextureID, m_ImageData, m_CompleteImageSize, m_GLWidth, m_TextureFormat, mipCount,
                              reload ? 1 : 0);
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    ApplySettings();
    m_IsUploaded = true;
}

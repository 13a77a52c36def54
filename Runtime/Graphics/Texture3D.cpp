/*
 * Builds a volume texture on the 2D storage by letting the image count stand for the depth:
 * initialisation checks the three sides and hands over to the base, and the upload passes the same
 * count to the device as the third size.
 */
#include "Runtime/Graphics/Texture3D.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Texture3D, nullptr, nullptr)

Texture3D::Texture3D(BaseAllocator* allocator, int mode)
    : Texture2D(allocator, mode)
{
}

bool Texture3D::InitTexture(int width, int height, TextureFormat format, int flags, int depth)
{
    // Checked before the base runs, so a refused size leaves the existing storage as it was.
    if (!IsPowerOfTwoSize(width) || !IsPowerOfTwoSize(height) || !IsPowerOfTwoSize(depth))
    {
        ErrorStringObject("Texture has non-power of two size", this);
        return false;
    }
    return Texture2D::InitTexture(width, height, format, flags, depth);
}

void Texture3D::UploadTexture(bool reload)
{
    if (m_ImageData == nullptr)
    {
        ErrorStringObject("No Texture memory available to upload", this);
        return;
    }
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    const int mipCount = m_MipMap ? GetMipMapCount(m_GLWidth, m_GLHeight, m_ImageCount) : 1;
    device->UploadTexture3D(m_TextureID, m_ImageData, m_GLWidth, m_GLHeight, m_ImageCount, m_TextureFormat, mipCount,
                            reload ? 1 : 0);
    ApplySettings();
    m_IsUploaded = true;
}

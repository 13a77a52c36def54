#pragma once
// Texture uploads of the OpenGL ES 1.1 device: the GL values of every
// texture format, and the conversion or software decompression of formats
// the hardware lacks.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureFormat.h"

class GfxDeviceGLES;

struct GLESTextureFormatInfo
{
    unsigned int internalFormat;  // 0: no GL entry
    unsigned int format;          // 0 for compressed formats
    unsigned int type;
    TextureFormat replacement;    // uploaded instead when the format cannot be
};

// The device's entry for a texture format (all zero with replacement 4 for
// numbers it has none for).
GLESTextureFormatInfo GetGLESTextureFormatInfo(TextureFormat format);

// What a texture of the format is uploaded as: itself when GL has it and the
// capabilities allow it, else its replacement. `decompress` says whether the
// data must be decompressed first.
TextureFormat ChooseGLESUploadFormat(TextureFormat format, bool& decompress);

void UploadTexture2DGLES(GfxDeviceGLES& device, TextureID texture, int dimension, const uint8_t* data, int width,
                         int height, TextureFormat format, int mipCount, int skipMipLevels);
void UploadTextureSubData2DGLES(GfxDeviceGLES& device, TextureID texture, const uint8_t* data, int mipLevel, int x, int y,
                                int width, int height, TextureFormat format);

#pragma once
// Texture uploads of the OpenGL ES 1.1 device: the conversion or software
// decompression of formats the hardware lacks (the GL values of every
// format are both devices', in GLESCommon).
#include <cstdint>

#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureFormat.h"

class GfxDeviceGLES;

void UploadTexture2DGLES(GfxDeviceGLES& device, TextureID texture, int dimension, const uint8_t* data, int width,
                         int height, TextureFormat format, int mipCount, int skipMipLevels);
void UploadTextureSubData2DGLES(GfxDeviceGLES& device, TextureID texture, const uint8_t* data, int mipLevel, int x, int y,
                                int width, int height, TextureFormat format);

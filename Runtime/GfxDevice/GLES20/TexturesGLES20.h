#pragma once
// Texture uploads and pixel read-back of the OpenGL ES 2.0 device. Every
// texture format uploads: those GL takes directly as they are, the others
// converted to a format it takes, compressed formats the GPU lacks decoded
// on the processor first (the formats' GL values and replacements are both
// devices', in GLESCommon).
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureFormat.h"

class GfxDeviceGLES20;
class ImageReference;

// The colour uploaded for pixels no decoder or converter can produce.
extern const uint8_t kGLES20UndecodableColor[4];

// A level count mipCount chain, the levels one after the other. Levels
// below the skipped count, and levels larger than the device's maximum
// texture size, are left out; the first level uploaded becomes GL level 0.
void UploadTexture2DGLES20(GfxDeviceGLES20& device, TextureID texture, int dimension, const uint8_t* data, int width,
                           int height, TextureFormat format, int mipCount, int skipMipLevels);
// Six faces in the order +X, -X, +Y, -Y, +Z, -Z, faceDataSize bytes apart.
void UploadTextureCubeGLES20(GfxDeviceGLES20& device, TextureID texture, const uint8_t* data, int faceDataSize,
                             int size, TextureFormat format, int mipCount);
void UploadTextureSubData2DGLES20(GfxDeviceGLES20& device, TextureID texture, const uint8_t* data, int mipLevel,
                                  int x, int y, int width, int height, TextureFormat format);
// The rectangle of the current target into the image at (destX, destY);
// false for formats other than Alpha8, RGB24, RGBA32 and ARGB32 and for a
// rectangle the image cannot hold.
bool ReadbackImageGLES20(ImageReference& image, int x, int y, int width, int height, int destX, int destY);

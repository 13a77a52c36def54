#include "Runtime/GfxDevice/opengles/TexturesGLES.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// A format the capabilities turn off goes up as RGBA 32-bit instead.
GLESTextureFormatInfo MakeUncompressed(GLenum internalFormat, GLenum format, GLenum type)
{
    return {internalFormat, format, type, kTexFormatRGBA32};
}

GLESTextureFormatInfo MakeCompressed(GLenum internalFormat)
{
    return {internalFormat, 0, 0, kTexFormatRGBA32};
}

GLESTextureFormatInfo MakeReplaced(TextureFormat replacement)
{
    return {0, 0, 0, replacement};
}

// The console line a compressed family prints when it is decompressed;
// null for the families that decompress silently.
const char* DecompressionWarning(TextureFormat format)
{
    if (format >= kTexFormatPVRTC2RGB && format <= kTexFormatPVRTC4RGBA)
        return "WARNING: PVRTC texture format is not supported, decompressing texture\n";
    if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
        return "WARNING: DXT texture format is not supported, decompressing texture\n";
    if (format == kTexFormatETC1RGB)
        return "WARNING: ETC texture format is not supported, decompressing texture\n";
    if (format == kTexFormatATCRGB || format == kTexFormatATCRGBA)
        return "WARNING: ATC texture format is not supported, decompressing texture\n";
    return nullptr;
}

// ARGB 4-4-4-4 words rotated left by four bits: RGBA order, as GL takes it.
void RotateARGB4444(const uint8_t* source, int pixels, std::vector<uint8_t>& out)
{
    out.resize(static_cast<size_t>(pixels) * 2);
    for (int i = 0; i < pixels; ++i)
    {
        uint16_t word;
        std::memcpy(&word, source + i * 2, 2);
        word = static_cast<uint16_t>((word << 4) | (word >> 12));
        std::memcpy(out.data() + i * 2, &word, 2);
    }
}

// One compressed level as RGBA32 pixels, rows width pixels apart. The
// block decoders write whole blocks, so they get room for at least one.
void DecompressLevel(TextureFormat format, const uint8_t* source, int width, int height, std::vector<uint8_t>& out)
{
    const bool pvrtc = format >= kTexFormatPVRTC2RGB && format <= kTexFormatPVRTC4RGBA;
    const int pitch = pvrtc ? width : std::max((width + 3) / 4 * 4, 4);
    const int rows = pvrtc ? height : std::max((height + 3) / 4 * 4, 4);
    out.assign(static_cast<size_t>(pitch) * rows * 4, 0);
    // Formats without a decoder come out black rather than undefined.
    if (!DecompressTextureBlocks(format, width, height, source, pitch, out.data()))
        std::fill(out.begin(), out.end(), 0);
    if (pitch != width)
        for (int row = 1; row < height; ++row)
            std::memmove(out.data() + static_cast<size_t>(row) * width * 4, out.data() + static_cast<size_t>(row) * pitch * 4,
                         static_cast<size_t>(width) * 4);
}

// The pixels of one level as the upload format has them: the source itself
// or a prepared copy in `scratch`.
const uint8_t* PrepareLevel(TextureFormat format, TextureFormat uploadFormat, bool decompress, const uint8_t* source,
                            int width, int height, std::vector<uint8_t>& scratch)
{
    if (decompress)
    {
        DecompressLevel(format, source, width, height, scratch);
        return scratch.data();
    }
    if (uploadFormat != format)
    {
        const int rowBytes = GetRowBytes(width, uploadFormat);
        // Zeroed: a format the blitter cannot convert uploads black.
        scratch.assign(static_cast<size_t>(rowBytes) * height, 0);
        ImageReference from(width, height, GetRowBytes(width, format), format, const_cast<uint8_t*>(source));
        ImageReference to(width, height, rowBytes, uploadFormat, scratch.data());
        BlitImage(to, from, kImageBlitNoScaling);
        return scratch.data();
    }
    if (format == kTexFormatARGB4444)
    {
        RotateARGB4444(source, width * height, scratch);
        return scratch.data();
    }
    return source;
}

// The texture on unit 0, rows read byte-aligned.
void BindForUpload(GfxDeviceGLES& device, TextureID texture)
{
    device.SetTexture(0, texture, kTexDim2D);
    gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

int Log2(int value)
{
    int result = 0;
    while (value > 1)
    {
        value >>= 1;
        ++result;
    }
    return result;
}
} // namespace

GLESTextureFormatInfo GetGLESTextureFormatInfo(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8: return MakeUncompressed(GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE);
    case kTexFormatARGB4444: return MakeUncompressed(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    case kTexFormatRGB24: return MakeUncompressed(GL_RGB, GL_RGB, GL_UNSIGNED_BYTE);
    case kTexFormatRGBA32: return MakeUncompressed(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
    case kTexFormatARGB32: return MakeReplaced(kTexFormatRGBA32);
    case kTexFormatRGBAFloat: return MakeReplaced(kTexFormatRGBA32);
    case kTexFormatRGB565: return MakeUncompressed(GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    case kTexFormat8: return MakeReplaced(kTexFormatRGB24);
    case kTexFormat9: return MakeReplaced(kTexFormatAlpha8);
    case kTexFormatDXT1: return MakeCompressed(GL_COMPRESSED_RGB_S3TC_DXT1_EXT);
    case kTexFormatDXT3: return MakeCompressed(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT);
    case kTexFormatDXT5: return MakeCompressed(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
    case kTexFormatPVRTC2RGB: return MakeCompressed(GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG);
    case kTexFormatPVRTC2RGBA: return MakeCompressed(GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG);
    case kTexFormatPVRTC4RGB: return MakeCompressed(GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG);
    case kTexFormatPVRTC4RGBA: return MakeCompressed(GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG);
    case kTexFormatETC1RGB: return MakeCompressed(GL_ETC1_RGB8_OES);
    default: return MakeReplaced(kTexFormatRGBA32);
    }
}

TextureFormat ChooseGLESUploadFormat(TextureFormat format, bool& decompress)
{
    decompress = false;
    const GLESTextureFormatInfo info = GetGLESTextureFormatInfo(format);
    const bool uploadable = format >= 0 && format < kTextureFormatCount && gGraphicsCaps.supportsTextureFormat[format];
    if (info.internalFormat != 0 && uploadable)
        return format;
    if (IsCompressedTextureFormat(format))
    {
        decompress = true;
        if (const char* warning = DecompressionWarning(format))
            ConsolePrintf("%s", warning);
    }
    return info.replacement;
}

void UploadTexture2DGLES(GfxDeviceGLES& device, TextureID texture, int dimension, const uint8_t* data, int width,
                         int height, TextureFormat format, int mipCount, int skipMipLevels)
{
    if (dimension != kTexDim2D)
    {
        ErrorString(FormatString("Incorrect texture dimension! (dimension = %d)", dimension));
        return;
    }
    if (data == nullptr || width <= 0 || height <= 0 || mipCount <= 0)
        return;

    bool decompress = false;
    const TextureFormat uploadFormat = ChooseGLESUploadFormat(format, decompress);
    const GLESTextureFormatInfo info = GetGLESTextureFormatInfo(uploadFormat);
    BindForUpload(device, texture);

    // Levels to skip: those asked for, and every level larger than the
    // device takes, so that GL level 0 is the first one it can hold.
    const int maxSize = gGraphicsCaps.maxTextureSize;
    int skipped = std::clamp(skipMipLevels, 0, mipCount - 1);
    while (skipped < mipCount - 1 && (std::max(width >> skipped, 1) > maxSize || std::max(height >> skipped, 1) > maxSize))
        ++skipped;
    if (gGraphicsCaps.hasMipMaxLevel)
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, mipCount - 1 - skipped);
    const int highestLevel = Log2(maxSize);

    std::vector<uint8_t> scratch;
    const uint8_t* source = data;
    for (int level = 0; level < mipCount; ++level)
    {
        const int w = std::max(width >> level, 1);
        const int h = std::max(height >> level, 1);
        const int glLevel = level - skipped;
        const uint8_t* levelData = source;
        source += GetTextureImageSize(w, h, format);
        if (level < skipped || w > maxSize || h > maxSize || glLevel > highestLevel)
            continue;
        if (info.internalFormat == 0)
        {
            ErrorString(FormatString("Format not supported: %d!", uploadFormat));
            return;
        }
        const uint8_t* pixels = PrepareLevel(format, uploadFormat, decompress, levelData, w, h, scratch);
        if (info.format == 0)
            gGL.glCompressedTexImage2D(GL_TEXTURE_2D, glLevel, info.internalFormat, w, h, 0,
                                       static_cast<GLsizei>(GetTextureImageSize(w, h, uploadFormat)), pixels);
        else
            gGL.glTexImage2D(GL_TEXTURE_2D, glLevel, info.internalFormat, w, h, 0, info.format, info.type, pixels);
    }
}

void UploadTextureSubData2DGLES(GfxDeviceGLES& device, TextureID texture, const uint8_t* data, int mipLevel, int x, int y,
                                int width, int height, TextureFormat format)
{
    if (data == nullptr || width <= 0 || height <= 0)
        return;
    bool decompress = false;
    const TextureFormat uploadFormat = ChooseGLESUploadFormat(format, decompress);
    const GLESTextureFormatInfo info = GetGLESTextureFormatInfo(uploadFormat);
    BindForUpload(device, texture);
    // Compressed data goes only into whole compressed images.
    if (info.format == 0)
    {
        ErrorString(FormatString("Format not supported: %d!", uploadFormat));
        return;
    }
    std::vector<uint8_t> scratch;
    const uint8_t* pixels = PrepareLevel(format, uploadFormat, decompress, data, width, height, scratch);
    gGL.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, info.format, info.type, pixels);
}

/*
 * Turns texture pixels held in memory into images of a GL 2D texture. Both entry points ask
 * ChooseGLESUploadFormat which format to send, bind the texture on unit 0, pass the pixels through
 * PrepareLevel and hand the result to GL. PrepareLevel returns either the caller's own memory or a
 * scratch vector that the next level overwrites, so its pointer serves only the GL call that
 * follows. The full upload walks a packed mip chain and may drop the largest levels; the partial
 * one writes a rectangle into one level.
 */
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// One compressed level as RGBA32 pixels, rows width pixels apart. The
// block decoders write whole blocks, so they get room for at least one.
void DecompressLevel(TextureFormat format, const uint8_t* source, int width, int height, std::vector<uint8_t>& out)
{
    // The range test needs the PVRTC formats to stand together in the enum. They are decoded at
    // the exact level size, the others in whole 4x4 blocks: a 5x2 level gets a pitch of 8 and 4
    // rows.
    const bool pvrtc = format >= kTexFormatPVRTC2RGB && format <= kTexFormatPVRTC4RGBA;
    const int pitch = pvrtc ? width : std::max((width + 3) / 4 * 4, 4);
    const int rows = pvrtc ? height : std::max((height + 3) / 4 * 4, 4);
    out.assign(static_cast<size_t>(pitch) * rows * 4, 0);
    // Formats without a decoder come out black rather than undefined.
    if (!DecompressTextureBlocks(format, width, height, source, pitch, out.data()))
        std::fill(out.begin(), out.end(), 0);
    // Closes the padding at the row ends: with width 5 and pitch 8, row 1 moves from byte 32 to
    // byte 20. Going from the top down, a row never lands on one still to be moved, but it can
    // overlap itself, hence memmove.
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
    // Reached only when the upload format is ARGB4444 as well; the rotated pixels go into a copy
    // because the source is the caller's and const.
    if (format == kTexFormatARGB4444)
    {
        scratch.resize(static_cast<size_t>(width) * height * 2);
        RotateARGB4444(source, static_cast<size_t>(width) * height, scratch.data());
        return scratch.data();
    }
    return source;
}

// The texture on unit 0, rows read byte-aligned.
void BindForUpload(GfxDeviceGLES& device, TextureID texture)
{
    device.SetTexture(0, texture, kTexDim2D);
    // GL's default alignment is 4, which would misread packed rows: 5 pixels of 3 bytes make 15
    // bytes, and GL would step 16.
    gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

// Rounds down: 2048 gives 11 and 1000 gives 9; values of 1 or less give 0.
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
    // The last level is never skipped here. A 4096x4096 texture with 13 levels on a device limited
    // to 2048 gets skipped = 1, so its 2048 level becomes GL level 0 and the maximum level is set
    // to 11.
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
        // Advanced before the skip test, so that levels left out still move the source on by their
        // size in the stored format, not the upload format.
        source += GetTextureImageSize(w, h, format);
        // The size tests still matter after the skipping above, which stops at the last level even
        // if that one is too large; then nothing is uploaded.
        if (level < skipped || w > maxSize || h > maxSize || glLevel > highestLevel)
            continue;
        if (info.internalFormat == 0)
        {
            ErrorString(FormatString("Format not supported: %d!", uploadFormat));
            return;
        }
        const uint8_t* pixels = PrepareLevel(format, uploadFormat, decompress, levelData, w, h, scratch);
        // A format of 0 marks a compressed upload, which needs its byte size in place of a pixel
        // layout and type.
        if (info.format == 0)
            gGL.glCompressedTexImage2D(GL_TEXTURE_2D, glLevel, info.internalFormat, w, h, 0,
                                       static_cast<GLsizei>(GetTextureImageSize(w, h, uploadFormat)), pixels);
        else
            gGL.glTexImage2D(GL_TEXTURE_2D, glLevel, info.internalFormat, w, h, 0, info.format, info.type, pixels);
    }
}

// Replaces a rectangle of one level. mipLevel is the GL level as it stands, so a caller must allow
// for levels the full upload skipped. The data holds just the rectangle, with its rows packed.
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

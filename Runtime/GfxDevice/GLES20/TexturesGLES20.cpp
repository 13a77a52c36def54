/*
 * Sends texture levels to OpenGL ES 2.0 in a format the device takes, and reads pixels of the
 * current target back into an image. An upload first chooses the GL format, then binds the texture
 * on unit 0, and then passes each level through a LevelPreparer, which returns the caller's bytes
 * or a converted copy in a scratch buffer. Source pointers advance by the size of the source
 * format, not of the uploaded one. The functions change the texture binding or the pixel store
 * alignment, so they need the GL context to be current.
 */
#include "Runtime/GfxDevice/GLES20/TexturesGLES20.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

// Opaque magenta in RGBA byte order, easy to spot on screen.
const uint8_t kGLES20UndecodableColor[4] = { 255, 0, 255, 255 };

namespace
{
// What an upload of a format does on this device.
struct UploadFormat
{
    TextureFormat format;  // the format GL receives
    bool decompress;       // decoded on the processor first
};

// Prints the console warning of a decompressed upload.
UploadFormat ChooseUploadFormat(TextureFormat format)
{
    UploadFormat upload;
    upload.format = ChooseGLESUploadFormat(format, upload.decompress);
    return upload;
}

int LevelSize(int size, int level)
{
    // The shift is capped because shifting a 32-bit int by 32 or more is undefined. Sizes halve
    // rounding down and stop at 1: 5 gives 5, 2, 1, 1.
    return std::max(size >> std::min(level, 31), 1);
}

uint8_t FloatToByte(float value)
{
    // Written as a negation so that NaN also gives 0 and never reaches lround.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    // Rounds to the nearest byte, halves upwards: 0.5 becomes 127.5 and then 128.
    return uint8_t(std::lround(value * 255.0f));
}

void FillDefinedColor(uint8_t* destination, size_t pixels, TextureFormat format)
{
    const int bytes = GetBytesPerPixel(format);
    for (size_t i = 0; i < pixels; ++i)
    {
        // A single-channel alpha format takes the colour's alpha, 255, instead of its first byte.
        uint8_t* p = destination + i * bytes;
        if (format == kTexFormatAlpha8)
            p[0] = kGLES20UndecodableColor[3];
        else
            std::memcpy(p, kGLES20UndecodableColor, size_t(std::min(bytes, 4)));
    }
}

// Turns each level into what GL is given: one scratch buffer for the
// whole upload, sized for the first level that needs it.
class LevelPreparer
{
public:
    // The pointer Prepare returns is either the caller's own data or the scratch buffer, so it
    // must be used before the next Prepare call overwrites it.
    LevelPreparer(TextureFormat source, const UploadFormat& upload) : m_Source(source), m_Upload(upload) {}

    const uint8_t* Prepare(const uint8_t* level, int width, int height)
    {
        const size_t pixels = size_t(width) * height;
        if (m_Upload.decompress)
        {
            // Decoded into RGBA32; a format without a decoder gets a defined
            // colour rather than whatever the buffer held.
            uint8_t* out = Buffer(pixels * 4);
            if (!DecompressTextureLevel(m_Source, width, height, level, out))
            {
                ReportUndecodable();
                FillDefinedColor(out, pixels, kTexFormatRGBA32);
            }
            return out;
        }
        if (m_Upload.format == m_Source)
        {
            // ARGB4444 keeps its format but still needs its bits reordered, and that is done in
            // the scratch buffer so the caller's data stays unchanged. Other formats that match,
            // compressed ones included, pass through without a copy.
            if (m_Source != kTexFormatARGB4444)
                return level;
            uint8_t* out = Buffer(pixels * 2);
            RotateARGB4444(level, pixels, out);
            return out;
        }
        uint8_t* out = Buffer(pixels * size_t(GetBytesPerPixel(m_Upload.format)));
        if (m_Source == kTexFormatRGBAFloat)
        {
            // Four floats per pixel become four bytes, clamped to 0..1 one channel at a time.
            const float* in = reinterpret_cast<const float*>(level);
            for (size_t i = 0; i < pixels * 4; ++i)
                out[i] = FloatToByte(in[i]);
            return out;
        }
        ImageReference source(width, height, GetRowBytes(width, m_Source), m_Source, const_cast<uint8_t*>(level));
        ImageReference destination(width, height, GetRowBytes(width, m_Upload.format), m_Upload.format, out);
        // A null image pointer here marks a source format that cannot be blitted, so the level
        // gets the plain colour instead.
        if (source.GetImageData() == nullptr)
        {
            ReportUndecodable();
            FillDefinedColor(out, pixels, m_Upload.format);
            return out;
        }
        BlitImage(destination, source, kImageBlitNoScaling);
        return out;
    }

private:
    uint8_t* Buffer(size_t bytes)
    {
        // Grows but never shrinks. The first level of a chain is the largest, so later levels and
        // further cube faces reuse the same memory.
        if (m_Buffer.size() < bytes)
            m_Buffer.resize(bytes);
        return m_Buffer.data();
    }

    void ReportUndecodable()
    {
        // One message per upload is enough, since each level of the texture would fail in the same
        // way.
        if (m_Reported)
            return;
        m_Reported = true;
        ErrorString(FormatString("Texture format %d cannot be decoded; it is uploaded in a plain colour", m_Source));
    }

    TextureFormat m_Source;
    UploadFormat m_Upload;
    std::vector<uint8_t> m_Buffer;
    bool m_Reported = false;
};

// One level at a GL level of the bound texture target; false when the
// upload format has no GL form.
bool UploadLevel(GLenum target, int glLevel, const UploadFormat& upload, TextureFormat source,
                 LevelPreparer& preparer, const uint8_t* level, int width, int height)
{
    const GLESTextureFormatInfo gl = GetGLESTextureFormatInfo(upload.format);
    if (gl.internalFormat == 0)
    {
        ErrorString(FormatString("Format not supported: %u!", unsigned(upload.format)));
        return false;
    }
    const uint8_t* pixels = preparer.Prepare(level, width, height);
    // A zero format marks a compressed upload, which takes a byte count in place of a format and
    // type.
    if (gl.format == 0)
        gGL.glCompressedTexImage2D(target, glLevel, gl.internalFormat, width, height, 0,
                                   GLsizei(GetTextureImageSize(width, height, source)), pixels);
    else
        gGL.glTexImage2D(target, glLevel, GLint(gl.internalFormat), width, height, 0, gl.format, gl.type, pixels);
    return true;
}
} // namespace

void UploadTexture2DGLES20(GfxDeviceGLES20& device, TextureID texture, int dimension, const uint8_t* data, int width,
                           int height, TextureFormat format, int mipCount, int skipMipLevels)
{
    if (dimension != kTexDim2D)
    {
        ErrorString(FormatString("Incorrect texture dimension! (dimension = %d)", dimension));
        return;
    }
    const UploadFormat upload = ChooseUploadFormat(format);
    device.SetTexture(0, texture, kTexDim2D);
    // Rows are tightly packed. GL's default alignment of 4 would expect an RGB24 row of 3 pixels
    // to take 12 bytes instead of 9 and skew the image.
    gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // GL level 0 must be defined: the first level uploaded is the first one
    // past the skipped levels that the device can hold.
    int base = std::max(0, std::min(mipCount - 1, skipMipLevels));
    // With a 4096 wide texture, a limit of 2048 and no skipped levels, base becomes 1 and level 1
    // is sent as GL level 0. The loop stops at the last level even if that is still too large.
    while (base < mipCount - 1 && (LevelSize(width, base) > gGraphicsCaps.maxTextureSize ||
                                   LevelSize(height, base) > gGraphicsCaps.maxTextureSize))
        ++base;
    if (gGraphicsCaps.hasMipMaxLevel)
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, mipCount - 1);

    LevelPreparer preparer(format, upload);
    for (int level = 0; level < mipCount; ++level)
    {
        const int w = LevelSize(width, level);
        const int h = LevelSize(height, level);
        const uint8_t* levelData = data;
        // Moves on before the skip test, because levels that are not uploaded still take up space
        // in the data.
        data += GetTextureImageSize(w, h, format);
        if (level < base || w > gGraphicsCaps.maxTextureSize || h > gGraphicsCaps.maxTextureSize)
            continue;
        if (!UploadLevel(GL_TEXTURE_2D, level - base, upload, format, preparer, levelData, w, h))
            return;
    }
}

void UploadTextureCubeGLES20(GfxDeviceGLES20& device, TextureID texture, const uint8_t* data, int faceDataSize,
                             int size, TextureFormat format, int mipCount)
{
    static const GLenum kFaces[6] = {
        GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
        GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
    };
    const UploadFormat upload = ChooseUploadFormat(format);
    device.SetTexture(0, texture, kTexDimCUBE);
    gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    LevelPreparer preparer(format, upload);
    for (int face = 0; face < 6; ++face)
    {
        // faceDataSize is the distance between the starts of two faces, so it has to cover a
        // face's whole mip chain. Faces follow the order of kFaces.
        const uint8_t* levelData = data + size_t(face) * size_t(faceDataSize);
        for (int level = 0; level < mipCount; ++level)
        {
            const int s = LevelSize(size, level);
            if (!UploadLevel(kFaces[face], level, upload, format, preparer, levelData, s, s))
                return;
            levelData += GetTextureImageSize(s, s, format);
        }
    }
}

void UploadTextureSubData2DGLES20(GfxDeviceGLES20& device, TextureID texture, const uint8_t* data, int mipLevel,
                                  int x, int y, int width, int height, TextureFormat format)
{
    const UploadFormat upload = ChooseUploadFormat(format);
    const GLESTextureFormatInfo gl = GetGLESTextureFormatInfo(upload.format);
    // A part of a compressed texture would have to be sent compressed.
    if (IsCompressedTextureFormat(format) || gl.internalFormat == 0)
    {
        ErrorString(FormatString("Format not supported: %u!", unsigned(format)));
        return;
    }
    device.SetTexture(0, texture, kTexDim2D);
    gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    LevelPreparer preparer(format, upload);
    // GL reads from the prepared copy during the call, so the preparer may go out of scope right
    // afterwards.
    gGL.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, gl.format, gl.type,
                        preparer.Prepare(data, width, height));
}

bool ReadbackImageGLES20(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    const TextureFormat format = image.GetFormat();
    if (format != kTexFormatAlpha8 && format != kTexFormatRGB24 && format != kTexFormatRGBA32 &&
        format != kTexFormatARGB32)
        return false;
    // The sums are made in 64 bits so that a large destX plus width cannot overflow int and pass
    // the test.
    if (image.GetImageData() == nullptr || width <= 0 || height <= 0 || destX < 0 || destY < 0 ||
        int64_t(destX) + width > image.GetWidth() || int64_t(destY) + height > image.GetHeight())
        return false;
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);

    ImageReference destination = GetSubImage(image, destX, destY, width, height);
    // Rows land back to back, so the image takes them straight only when
    // they are as long as the rectangle's.
    const bool packed = image.GetRowBytes() == GetRowBytes(width, format);
    const GLESTextureFormatInfo gl = GetGLESTextureFormatInfo(format);
    // ES 2.0 accepts RGBA with unsigned bytes for ordinary colour targets, plus one further pair
    // that the implementation names. Other formats are read directly only if they match that pair.
    bool direct = format == kTexFormatRGBA32;
    if (!direct && gl.internalFormat != 0)
    {
        GLint readFormat = 0, readType = 0;
        gGL.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &readFormat);
        gGL.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &readType);
        direct = GLenum(readFormat) == gl.format && GLenum(readType) == gl.type;
    }
    if (direct && packed)
    {
        if (format == kTexFormatRGBA32)
            gGL.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, destination.GetImageData());
        else
            gGL.glReadPixels(x, y, width, height, gl.format, gl.type, destination.GetImageData());
        return true;
    }
    // Otherwise the rectangle is read as RGBA32 into a temporary, and the blit converts the format
    // and honours the image's row length. An RGBA32 image with longer rows also comes this way.
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    gGL.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    ImageReference read(width, height, width * 4, kTexFormatRGBA32, pixels.data());
    BlitImage(destination, read, kImageBlitNoScaling);
    return true;
}

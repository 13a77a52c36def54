#pragma once
// Texture pixel formats: their numbers (stored in files), sizes and the size
// arithmetic of mip chains. Every user of pixel data takes its rules from here.
#include <cstdint>

// A texture pixel-format number, stored as a 32-bit integer.
typedef int TextureFormat;

enum
{
    // Rows of pixels of a fixed size.
    kTexFormatAlpha8 = 1,      // one alpha byte
    kTexFormatARGB4444 = 2,    // 16-bit word: alpha 12-15, red 8-11, green 4-7, blue 0-3
    kTexFormatRGB24 = 3,       // bytes red, green, blue
    kTexFormatRGBA32 = 4,      // bytes red, green, blue, alpha
    kTexFormatARGB32 = 5,      // bytes alpha, red, green, blue
    kTexFormatRGBAFloat = 6,   // four 32-bit floats; never converted
    kTexFormatRGB565 = 7,      // 16-bit word: red 11-15, green 5-10, blue 0-4
    kTexFormat8 = 8,           // three bytes, converted exactly like RGB24
    kTexFormat9 = 9,           // two bytes, never converted

    // Blocks.
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    // Block formats of other platforms: sized, never decoded or uploaded here.
    kTexFormatOtherPlatformFirst = 13,
    kTexFormatOtherPlatformLast = 20,
    kTexFormatPVRTC2RGB = 30,
    kTexFormatPVRTC2RGBA = 31,
    kTexFormatPVRTC4RGB = 32,
    kTexFormatPVRTC4RGBA = 33,
    kTexFormatETC1RGB = 34,
    kTexFormatATCRGB = 35,
    kTexFormatATCRGBA = 36,
};

// 0 for block formats and unknown numbers.
int GetBytesPerPixel(TextureFormat format);
// width x bytes per pixel.
int GetRowBytes(int width, TextureFormat format);
// Accepted when a texture is (re)initialised: 1-20 and 30-36.
bool IsValidTextureFormat(TextureFormat format);
// The compressed formats: 10-20 and 30-36.
bool IsCompressedTextureFormat(TextureFormat format);
// Block formats this system can decode on the processor: DXT1, DXT3, DXT5,
// the four PVRTC formats and ETC1.
bool HasSoftwareDecoder(TextureFormat format);
// The unit to which sizes are rounded before software decoding.
int GetMinDecodeBlock(TextureFormat format);
// The block of formats 13-20 (width, height in pixels, bits per pixel);
// false for every other format.
bool GetOtherPlatformBlock(TextureFormat format, int& blockWidth, int& blockHeight, int& bitsPerPixel);
// Width and height rounded up to whole blocks; used for formats 13-20 only
// (other formats come back unchanged).
void RoundToBlockSize(TextureFormat format, int& width, int& height);

// Bytes of one image. Sizes are 64-bit, and one beyond 64 bits is given as
// INT64_MAX (as are chains and offsets that add up beyond), so that no width
// and height a file can give overflows; a negative width or height counts
// as 0.
int64_t GetTextureImageSize(int width, int height, TextureFormat format);
// floor(log2(max(width, height, depth))) + 1; 1 when all are below 2.
int GetMipMapCount(int width, int height, int depth = 1);
// Bytes before the given level of a chain whose level 0 is width x height.
int64_t GetMipLevelOffset(int width, int height, TextureFormat format, int level);
// Bytes of the whole chain down to 1 x 1.
int64_t GetFullMipChainSize(int width, int height, TextureFormat format);

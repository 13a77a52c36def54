/*
 * Answers whether a texture format is valid, compressed or decodable, and how many bytes its
 * images and mip chains take. The tests compare enum ranges, so they depend on the numeric order
 * of the formats. Sizes build on one another: the full chain is a level offset, which sums image
 * sizes in 64 bits and stays at INT64_MAX once too large.
 */
#include "Runtime/Graphics/TextureFormat.h"

#include <algorithm>
#include <cstdint>

namespace
{
// Bytes per pixel of formats 1-9; block formats have none.
const int kBytesPerPixel[] = { 0, 1, 2, 3, 4, 4, 16, 2, 3, 2 };
static_assert(sizeof(kBytesPerPixel) / sizeof(kBytesPerPixel[0]) == kTexFormat9 + 1,
              "one entry per uncompressed format");

struct OtherPlatformBlock
{
    int width;
    int height;
    int bitsPerPixel;
};
// Formats 13 to 20.
const OtherPlatformBlock kOtherPlatformBlocks[] = {
    { 8, 8, 4 }, { 8, 4, 8 }, { 8, 4, 8 }, { 4, 4, 16 }, { 4, 4, 16 }, { 4, 4, 16 }, { 4, 4, 32 }, { 8, 8, 4 },
};
// GetOtherPlatformBlock indexes this table by the distance from the first format, so the counts
// must match.
static_assert(sizeof(kOtherPlatformBlocks) / sizeof(kOtherPlatformBlocks[0]) ==
                  kTexFormatOtherPlatformLast - kTexFormatOtherPlatformFirst + 1,
              "one block per format of the other platforms");

bool IsOtherPlatformFormat(TextureFormat format)
{
    return format >= kTexFormatOtherPlatformFirst && format <= kTexFormatOtherPlatformLast;
}

int64_t CeilDiv(int64_t value, int64_t divisor)
{
    return (value + divisor - 1) / divisor;
}

// a x b and a + b of sizes (a, b >= 0), or INT64_MAX when the result is
// larger: no storage has such a size, and every caller refuses it.
int64_t SaturatedProduct(int64_t a, int64_t b)
{
    // Dividing the limit tests for overflow without causing it; the zero check keeps the division
    // defined.
    return a != 0 && b > INT64_MAX / a ? INT64_MAX : a * b;
}

int64_t SaturatedSum(int64_t a, int64_t b)
{
    return b > INT64_MAX - a ? INT64_MAX : a + b;
}
}

// Formats outside the table, block formats among them, give 0, and GetRowBytes then gives 0 too.
int GetBytesPerPixel(TextureFormat format)
{
    if (format < 0 || format > kTexFormat9)
        return 0;
    return kBytesPerPixel[format];
}

int GetRowBytes(int width, TextureFormat format)
{
    return width * GetBytesPerPixel(format);
}

bool IsValidTextureFormat(TextureFormat format)
{
    return (format >= kTexFormatAlpha8 && format <= kTexFormatOtherPlatformLast) ||
           (format >= kTexFormatPVRTC2RGB && format <= kTexFormatATCRGBA);
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    return (format >= kTexFormatDXT1 && format <= kTexFormatOtherPlatformLast) ||
           (format >= kTexFormatPVRTC2RGB && format <= kTexFormatATCRGBA);
}

// Must match the formats DecompressTextureBlocks handles; the ATC formats are valid but have no
// decoder there.
bool HasSoftwareDecoder(TextureFormat format)
{
    return (format >= kTexFormatDXT1 && format <= kTexFormatDXT5) ||
           (format >= kTexFormatPVRTC2RGB && format <= kTexFormatETC1RGB);
}

int GetMinDecodeBlock(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatETC1RGB:
    case kTexFormatATCRGB:
    case kTexFormatATCRGBA:
        return 4;
    case kTexFormatPVRTC2RGB:
    case kTexFormatPVRTC2RGBA:
        // Their minimum width in GetTextureImageSize; the minimum height there is 8, but one value
        // serves both sides.
        return 16;
    case kTexFormatPVRTC4RGB:
    case kTexFormatPVRTC4RGBA:
        return 8;
    default:
        return 1;
    }
}

bool GetOtherPlatformBlock(TextureFormat format, int& blockWidth, int& blockHeight, int& bitsPerPixel)
{
    if (!IsOtherPlatformFormat(format))
        return false;
    const OtherPlatformBlock& block = kOtherPlatformBlocks[format - kTexFormatOtherPlatformFirst];
    blockWidth = block.width;
    blockHeight = block.height;
    bitsPerPixel = block.bitsPerPixel;
    return true;
}

// With 8 x 4 blocks, 10 x 5 becomes 16 x 8. Other formats, DXT included, keep their size.
void RoundToBlockSize(TextureFormat format, int& width, int& height)
{
    int blockWidth, blockHeight, bitsPerPixel;
    if (!GetOtherPlatformBlock(format, blockWidth, blockHeight, bitsPerPixel))
        return;
    width = (width + blockWidth - 1) / blockWidth * blockWidth;
    height = (height + blockHeight - 1) / blockHeight * blockHeight;
}

int64_t GetTextureImageSize(int width, int height, TextureFormat format)
{
    const int64_t w = std::max(width, 0);
    const int64_t h = std::max(height, 0);
    // 10 x 6 makes 3 x 2 blocks: 48 bytes at 8 a block, 96 at 16.
    const int64_t blocks4 = CeilDiv(w, 4) * CeilDiv(h, 4);
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatATCRGB:
    // ETC1 levels are whole 4 x 4 blocks of 8 bytes, like every other
    // block format: storage, upload and decoding read the same bytes.
    case kTexFormatETC1RGB:
        return blocks4 * 8;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATCRGBA:
        return blocks4 * 16;
    // Four and two bits a pixel, rounded up to a byte.
    case kTexFormatPVRTC4RGB:
    case kTexFormatPVRTC4RGBA:
        // Small images still take the minimum: 4 x 4 counts as 8 x 8 pixels, 32 bytes.
        return (std::max<int64_t>(w, 8) * std::max<int64_t>(h, 8) + 1) / 2;
    case kTexFormatPVRTC2RGB:
    case kTexFormatPVRTC2RGBA:
        return (std::max<int64_t>(w, 16) * std::max<int64_t>(h, 8) + 3) / 4;
    default:
        break;
    }
    int blockWidth, blockHeight, bitsPerPixel;
    if (GetOtherPlatformBlock(format, blockWidth, blockHeight, bitsPerPixel))
    {
        // Whole blocks, each of at least 16 pixels: their pixels are a
        // multiple of 8.
        const int64_t pixels = CeilDiv(w, blockWidth) * blockWidth * CeilDiv(h, blockHeight) * blockHeight;
        return SaturatedProduct(pixels / 8, bitsPerPixel);
    }
    // Two int sides multiply to less than 2^62, so just the factor for pixel bytes can overflow.
    return SaturatedProduct(w * h, GetBytesPerPixel(format));
}

// The largest side decides: 256 x 64 x 1 has 9 levels. Sizes of 0 still count one level.
int GetMipMapCount(int width, int height, int depth)
{
    int size = std::max(width, std::max(height, depth));
    int count = 1;
    while (size > 1)
    {
        size >>= 1;
        ++count;
    }
    return count;
}

int64_t GetMipLevelOffset(int width, int height, TextureFormat format, int level)
{
    // Without this an empty image would be given bytes, since sides are raised to 1 below.
    if (width == 0 || height == 0)
        return 0;
    int64_t offset = 0;
    for (int i = 0; i < level; ++i)
    {
        // Shifting an int by 32 or more is undefined; at 31 a side is already 0 and is raised to
        // 1.
        const int shift = std::min(i, 31);
        const int64_t levelSize = GetTextureImageSize(std::max(width >> shift, 1), std::max(height >> shift, 1), format);
        offset = SaturatedSum(offset, levelSize);
    }
    return offset;
}

int64_t GetFullMipChainSize(int width, int height, TextureFormat format)
{
    // The offset one past the last level is the whole size: 8 x 8 DXT1 has 4 levels of 32, 8, 8
    // and 8 bytes, 56 in all.
    return GetMipLevelOffset(width, height, format, GetMipMapCount(width, height, 1));
}

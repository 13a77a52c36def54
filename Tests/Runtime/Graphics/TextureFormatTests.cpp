/*
 * Checks the arithmetic that turns a texture's size and format into bytes, block sizes and mip
 * levels. Each test runs a table of cases through free functions, with no device and no state
 * shared between tests. The results build on one another: an image size covers one level, a level
 * offset adds up the sizes of the levels before it, and the full chain size is the offset just
 * past the last level. Zero sizes, unknown formats and results beyond 64 bits have defined
 * answers, which the tables pin down.
 */
#include "Runtime/Graphics/TextureFormat.h"

#include <climits>
#include <cstdint>

#include <gtest/gtest.h>

namespace
{
// One image and its expected byte count. The count is 64 bits wide because 65536 x 65536 pixels of
// 16 bytes already need 2^36 bytes.
struct SizeCase
{
    int width;
    int height;
    TextureFormat format;
    int64_t bytes;
};

// Sizes worked out by hand from each family's layout.
TEST(TextureFormat, ImageSizes)
{
    // Empty or negative sides give 0 bytes, and results too large for 64 bits stop at INT64_MAX.
    // INT_MAX squared times 2 still fits below 2^63, times 4 does not. For blocks, INT_MAX rounds
    // up to 2^31, which an int cannot hold, so the rounding needs wider arithmetic too. Two worked
    // cases: 7 x 5 in DXT1 is 2 x 2 blocks of 8 bytes, 32 in all; 20 x 4 in PVRTC2 is raised to 20
    // x 8, and 160 pixels at 2 bits make 40 bytes.
    const SizeCase cases[] = {
        // Rows of pixels: width x bytes per pixel x height.
        { 1, 1, kTexFormatAlpha8, 1 },
        { 1, 1, kTexFormatARGB4444, 2 },
        { 1, 1, kTexFormatRGB24, 3 },
        { 1, 1, kTexFormatRGBA32, 4 },
        { 1, 1, kTexFormatARGB32, 4 },
        { 1, 1, kTexFormatRGBAFloat, 16 },
        { 1, 1, kTexFormatRGB565, 2 },
        { 1, 1, kTexFormat8, 3 },
        { 1, 1, kTexFormat9, 2 },
        { 5, 3, kTexFormatRGB24, 45 },
        { 7, 9, kTexFormatARGB4444, 126 },
        { 0, 4, kTexFormatRGBA32, 0 },
        { -3, 4, kTexFormatRGBA32, 0 },
        // Big sizes do not wrap around.
        { 65536, 65536, kTexFormatRGBAFloat, 68719476736LL },
        // The largest sides: exact up to 64 bits, the largest 64-bit size
        // beyond (2^64 bytes of floats at 2^30 a side, and more).
        { INT_MAX, INT_MAX, kTexFormatAlpha8, 4611686014132420609LL },
        { INT_MAX, INT_MAX, kTexFormatARGB4444, 9223372028264841218LL },
        { INT_MAX, INT_MAX, kTexFormatRGBA32, INT64_MAX },
        { 0x40000000, 0x40000000, kTexFormatRGBAFloat, INT64_MAX },
        { INT_MAX, INT_MAX, kTexFormatRGBAFloat, INT64_MAX },
        { INT_MAX, INT_MAX, kTexFormatDXT5, 4611686018427387904LL },
        { INT_MAX, INT_MAX, kTexFormatPVRTC4RGBA, 2305843007066210305LL },
        { INT_MAX, INT_MAX, kTexFormatPVRTC2RGB, 1152921503533105153LL },
        { INT_MAX, INT_MAX, 13, 2305843009213693952LL },
        { INT_MAX, INT_MAX, 19, INT64_MAX },
        // 4 x 4 blocks: partial blocks count whole.
        { 1, 1, kTexFormatDXT1, 8 },
        { 7, 5, kTexFormatDXT1, 32 },
        { 7, 5, kTexFormatDXT3, 64 },
        { 7, 5, kTexFormatDXT5, 64 },
        { 7, 5, kTexFormatATCRGB, 32 },
        { 7, 5, kTexFormatATCRGBA, 64 },
        { 1, 1, kTexFormatETC1RGB, 8 },
        { 6, 6, kTexFormatETC1RGB, 32 },   // 4 blocks, as a decoder reads them
        { 5, 9, kTexFormatETC1RGB, 48 },
        { 8, 8, kTexFormatETC1RGB, 32 },
        // PVRTC: at least 8 x 8 (4 bits) or 16 x 8 (2 bits).
        { 1, 1, kTexFormatPVRTC4RGBA, 32 },
        { 3, 5, kTexFormatPVRTC4RGB, 32 },
        { 16, 8, kTexFormatPVRTC4RGB, 64 },
        { 1, 1, kTexFormatPVRTC2RGB, 32 },
        { 20, 4, kTexFormatPVRTC2RGBA, 40 },
        { 32, 8, kTexFormatPVRTC2RGB, 64 },
        // Other platforms' blocks: rounded up, then bits per pixel.
        { 1, 1, 13, 32 },     // 8 x 8 at 4 bits
        { 9, 9, 13, 128 },    // 16 x 16
        { 9, 5, 14, 128 },    // 16 x 8 at 8 bits
        { 3, 3, 16, 32 },     // 4 x 4 at 16 bits
        { 5, 5, 19, 256 },    // 8 x 8 at 32 bits
        { 9, 1, 20, 64 },     // 16 x 8 at 4 bits
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(GetTextureImageSize(c.width, c.height, c.format), c.bytes)
            << c.width << " x " << c.height << " format " << c.format;
}

TEST(TextureFormat, BytesPerPixelAndRowBytes)
{
    struct Case
    {
        TextureFormat format;
        int bytesPerPixel;
    };
    // Block formats have no whole number of bytes per pixel and answer 0, the same as unknown
    // formats. A 0 therefore does not tell a caller that the format is invalid.
    const Case cases[] = {
        { 0, 0 }, { kTexFormatAlpha8, 1 }, { kTexFormatARGB4444, 2 }, { kTexFormatRGB24, 3 },
        { kTexFormatRGBA32, 4 }, { kTexFormatARGB32, 4 }, { kTexFormatRGBAFloat, 16 }, { kTexFormatRGB565, 2 },
        { kTexFormat8, 3 }, { kTexFormat9, 2 }, { kTexFormatDXT1, 0 }, { kTexFormatPVRTC4RGB, 0 },
        { kTexFormatETC1RGB, 0 }, { -1, 0 }, { 1000, 0 },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetBytesPerPixel(c.format), c.bytesPerPixel) << c.format;
        // The odd width shows that rows are packed without padding: 13 pixels of RGB24 take 39
        // bytes, not 40. For block formats the row size is 0, so it cannot be used to step through
        // their data.
        EXPECT_EQ(GetRowBytes(13, c.format), 13 * c.bytesPerPixel) << c.format;
    }
}

TEST(TextureFormat, FormatSets)
{
    struct Case
    {
        TextureFormat format;
        bool valid;
        bool compressed;
        bool decodable;
        // Smallest block side a decoder works on, with 1 for uncompressed, unknown and some
        // compressed formats. It does not say that a decoder exists: the ATC formats answer 4 and
        // have none.
        int minDecodeBlock;
    };
    // The numbers without names sit at the edges of the valid ranges: 20 is valid and 21 is not,
    // and 29 and 37 are invalid as well. A format added next to these edges changes the expected
    // rows.
    const Case cases[] = {
        { 0, false, false, false, 1 },
        { kTexFormatAlpha8, true, false, false, 1 },
        { kTexFormat9, true, false, false, 1 },
        { kTexFormatDXT1, true, true, true, 4 },
        { kTexFormatDXT5, true, true, true, 4 },
        { 13, true, true, false, 1 },
        { 20, true, true, false, 1 },
        { 21, false, false, false, 1 },
        { 29, false, false, false, 1 },
        { kTexFormatPVRTC2RGB, true, true, true, 16 },
        { kTexFormatPVRTC2RGBA, true, true, true, 16 },
        { kTexFormatPVRTC4RGB, true, true, true, 8 },
        { kTexFormatPVRTC4RGBA, true, true, true, 8 },
        { kTexFormatETC1RGB, true, true, true, 4 },
        { kTexFormatATCRGB, true, true, false, 4 },
        { kTexFormatATCRGBA, true, true, false, 4 },
        { 37, false, false, false, 1 },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsValidTextureFormat(c.format), c.valid) << c.format;
        EXPECT_EQ(IsCompressedTextureFormat(c.format), c.compressed) << c.format;
        EXPECT_EQ(HasSoftwareDecoder(c.format), c.decodable) << c.format;
        EXPECT_EQ(GetMinDecodeBlock(c.format), c.minDecodeBlock) << c.format;
    }
}

TEST(TextureFormat, RoundToBlockSizeOnlyForOtherPlatforms)
{
    struct Case
    {
        TextureFormat format;
        int width, height;
        int roundedWidth, roundedHeight;
    };
    // DXT1 stays at 5 x 5 although it is stored in 4 x 4 blocks. Its partial blocks are counted by
    // GetTextureImageSize instead, so this function alone does not give the stored size of such a
    // format.
    const Case cases[] = {
        { 13, 5, 5, 8, 8 },
        { 14, 9, 5, 16, 8 },
        { 16, 4, 1, 4, 4 },
        { 20, 8, 9, 8, 16 },
        { kTexFormatRGBA32, 5, 5, 5, 5 },
        { kTexFormatDXT1, 5, 5, 5, 5 },
    };
    for (const Case& c : cases)
    {
        // The sizes are changed in place through references, so the const case is copied first.
        int w = c.width, h = c.height;
        RoundToBlockSize(c.format, w, h);
        EXPECT_EQ(w, c.roundedWidth) << c.format;
        EXPECT_EQ(h, c.roundedHeight) << c.format;
    }
}

TEST(TextureFormat, MipMapCount)
{
    struct Case
    {
        int width, height, depth;
        int count;
    };
    // The largest of the three sides decides, halved and rounded down until it reaches 1: 5, 2, 1
    // makes three levels. 1023 gives 10 levels where 1024 gives 11, and a depth of 300 counts like
    // a width. An all-zero size still has one level.
    const Case cases[] = {
        { 256, 64, 1, 9 }, { 1, 1, 1, 1 }, { 2, 1, 1, 2 }, { 5, 3, 1, 3 }, { 1023, 1, 1, 10 },
        { 1024, 1024, 1, 11 }, { 1, 1, 300, 9 }, { 0, 0, 0, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetMipMapCount(c.width, c.height, c.depth), c.count) << c.width << " " << c.height << " " << c.depth;
}

TEST(TextureFormat, MipLevelOffsetsAndChainSizes)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
        int level;
        int64_t offset;
    };
    // An offset is the sum of the levels before it: 4 x 4 RGBA32 has levels of 64, 16 and 4 bytes,
    // so level 2 starts at 80. An empty image stays empty at the lower levels and is not raised to
    // 1 x 1. Level 40 needs its own limit because shifting a 32-bit int by 32 or more is
    // undefined. The sum stops at INT64_MAX just as a single image size does.
    const Case cases[] = {
        { 4, 4, kTexFormatRGBA32, 0, 0 },
        { 4, 4, kTexFormatRGBA32, 1, 64 },
        { 4, 4, kTexFormatRGBA32, 2, 80 },
        { 4, 4, kTexFormatRGBA32, 3, 84 },
        // 5 x 3, 2 x 1, 1 x 1.
        { 5, 3, kTexFormatRGB24, 1, 45 },
        { 5, 3, kTexFormatRGB24, 2, 51 },
        { 5, 3, kTexFormatRGB24, 3, 54 },
        // Every DXT1 level below 4 x 4 is still one block.
        { 8, 8, kTexFormatDXT1, 4, 32 + 8 + 8 + 8 },
        // PVRTC levels never shrink below 8 x 8.
        { 8, 8, kTexFormatPVRTC4RGB, 4, 4 * 32 },
        // 12 x 4, 6 x 2, 3 x 1, 1 x 1: 3, 2, 1 and 1 blocks.
        { 12, 4, kTexFormatETC1RGB, 4, 24 + 16 + 8 + 8 },
        { 0, 4, kTexFormatRGBA32, 3, 0 },
        // Shifts past 31 stay at 1 x 1.
        { 1, 1, kTexFormatRGBA32, 40, 160 },
        // A chain whose first level fits 64 bits and whose first two do not.
        { INT_MAX, INT_MAX, kTexFormatARGB4444, 1, 9223372028264841218LL },
        { INT_MAX, INT_MAX, kTexFormatARGB4444, 2, INT64_MAX },
        { INT_MAX, INT_MAX, kTexFormatRGBAFloat, 31, INT64_MAX },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetMipLevelOffset(c.width, c.height, c.format, c.level), c.offset)
            << c.width << " x " << c.height << " format " << c.format << " level " << c.level;

    // The chain size equals the offset one past the last level: 4 x 4 has three levels, and the 84
    // is the offset of level 3 above. A 1 x 1 DXT5 chain is a single block of 16 bytes.
    EXPECT_EQ(GetFullMipChainSize(4, 4, kTexFormatRGBA32), 84);
    EXPECT_EQ(GetFullMipChainSize(5, 3, kTexFormatRGB24), 54);
    EXPECT_EQ(GetFullMipChainSize(12, 4, kTexFormatETC1RGB), 56);
    EXPECT_EQ(GetFullMipChainSize(1, 1, kTexFormatDXT5), 16);
}
}

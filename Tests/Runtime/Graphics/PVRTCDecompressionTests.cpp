// PVRTC decoding against vectors worked out by hand from the published
// format. Words are built here from the format's bit layout; the expected
// pixels are the format's arithmetic done on paper (each literal notes how).
// Colours widen from 5 bits as c << 3 | c >> 2 and alpha from 4 bits as
// a x 17 once interpolated; a pixel blends A and B by its weight in eighths,
// truncating.
#include "Runtime/Graphics/TextureDecompression.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Pixel
{
    int r, g, b, a;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// Colour A: bit 15 opaque; opaque red 5 bits, green 5, blue 4; translucent
// alpha 3, red 4, green 4, blue 3. Bit 0 of the colour word is the mode bit.
uint32_t OpaqueA(uint32_t r5, uint32_t g5, uint32_t b4) { return 0x8000 | r5 << 10 | g5 << 5 | b4 << 1; }
uint32_t TranslucentA(uint32_t a3, uint32_t r4, uint32_t g4, uint32_t b3) { return a3 << 12 | r4 << 8 | g4 << 4 | b3 << 1; }
// Colour B (the upper half): opaque 5-5-5; translucent alpha 3 and 4-4-4.
uint32_t OpaqueB(uint32_t r5, uint32_t g5, uint32_t b5) { return (0x8000 | r5 << 10 | g5 << 5 | b5) << 16; }
uint32_t TranslucentB(uint32_t a3, uint32_t r4, uint32_t g4, uint32_t b4) { return (a3 << 12 | r4 << 8 | g4 << 4 | b4) << 16; }

void PutWord(std::vector<uint8_t>& data, int index, uint32_t modulation, uint32_t colour)
{
    for (int i = 0; i < 4; ++i)
    {
        data[size_t(index) * 8 + i] = uint8_t(modulation >> (8 * i));
        data[size_t(index) * 8 + 4 + i] = uint8_t(colour >> (8 * i));
    }
}

std::vector<uint8_t> SameWords(int count, uint32_t modulation, uint32_t colour)
{
    std::vector<uint8_t> data(size_t(count) * 8);
    for (int i = 0; i < count; ++i)
        PutWord(data, i, modulation, colour);
    return data;
}

// 4 bits a pixel: two bits for pixel (x, y) of a block at 2 (y x 4 + x).
uint32_t FourBitModulation(int (*value)(int x, int y))
{
    uint32_t bits = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            bits |= uint32_t(value(x, y)) << (2 * (y * 4 + x));
    return bits;
}

class Decoded
{
public:
    Decoded(TextureFormat format, const std::vector<uint8_t>& data, int width, int height)
        : m_Width(width), m_Pixels(size_t(width) * height * 4, 0xA5)
    {
        EXPECT_TRUE(DecompressTextureBlocks(format, width, height, data.data(), 0, m_Pixels.data()));
    }
    Pixel At(int x, int y) const
    {
        const uint8_t* p = &m_Pixels[(size_t(y) * m_Width + x) * 4];
        return { p[0], p[1], p[2], p[3] };
    }
    const std::vector<uint8_t>& Bytes() const { return m_Pixels; }

private:
    int m_Width;
    std::vector<uint8_t> m_Pixels;
};

// Red A and blue B blended by weight w: red 255 (8 - w) / 8, blue 255 w / 8.
const Pixel kWeight0 = { 255, 0, 0, 255 };
const Pixel kWeight2 = { 191, 0, 63, 255 };   // 1530 / 8, 510 / 8
const Pixel kWeight3 = { 159, 0, 95, 255 };   // 1275 / 8, 765 / 8
const Pixel kWeight4 = { 127, 0, 127, 255 };  // 1020 / 8
const Pixel kWeight5 = { 95, 0, 159, 255 };
const Pixel kWeight7 = { 31, 0, 223, 255 };   // 255 / 8, 1785 / 8
const Pixel kWeight8 = { 0, 0, 255, 255 };
const uint32_t kRedAndBlue = OpaqueA(31, 0, 0) | OpaqueB(0, 0, 31);

TEST(PVRTCDecompression, FourBitWeightsFollowThePixelOrder)
{
    // Pixel (x, y) of each block has the value (x + y) mod 4: weights 0, 3, 5, 8.
    const uint32_t modulation = FourBitModulation([](int x, int y) { return (x + y) % 4; });
    const Decoded image(kTexFormatPVRTC4RGB, SameWords(4, modulation, kRedAndBlue), 8, 8);
    const Pixel byValue[4] = { kWeight0, kWeight3, kWeight5, kWeight8 };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(image.At(x, y), byValue[(x % 4 + y % 4) % 4]) << x << "," << y;
}

TEST(PVRTCDecompression, PunchThroughMode)
{
    // Mode bit set: values 0, 1, 2, 3 weigh 0, 4, 4 and 8, and 2 has alpha 0.
    const uint32_t modulation = FourBitModulation([](int x, int) { return x; });
    const Decoded image(kTexFormatPVRTC4RGBA, SameWords(4, modulation, kRedAndBlue | 1), 8, 8);
    const Pixel byValue[4] = { kWeight0, kWeight4, { 127, 0, 127, 0 }, kWeight8 };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(image.At(x, y), byValue[x % 4]) << x << "," << y;
}

TEST(PVRTCDecompression, ColourModes)
{
    struct Case
    {
        uint32_t colour;
        bool readB;  // all weights 8 (B) rather than 0 (A)
        Pixel expected;
    };
    const Case cases[] = {
        { OpaqueA(31, 0, 0), false, { 255, 0, 0, 255 } },
        // Green 16 -> 132; blue 4 bits 1001 -> 5 bits 10011 = 19 -> 156.
        { OpaqueA(0, 16, 9), false, { 0, 132, 156, 255 } },
        // Red 1111 -> 31; blue 111 -> 11111; alpha 011 -> 0110 = 6 -> 102.
        { TranslucentA(3, 15, 0, 7), false, { 255, 0, 255, 102 } },
        // Red 0001 -> 00010 = 2 -> 16; green 0010 -> 4 -> 33; blue 001 -> 00100 -> 33.
        { TranslucentA(0, 1, 2, 1), false, { 16, 33, 33, 0 } },
        { OpaqueB(0, 0, 31), true, { 0, 0, 255, 255 } },
        { OpaqueB(5, 10, 20), true, { 41, 82, 165, 255 } },
        // Green 1000 -> 10001 = 17 -> 140; blue 0101 -> 01010 = 10 -> 82; alpha 111 -> 1110 -> 238.
        { TranslucentB(7, 0, 8, 5), true, { 0, 140, 82, 238 } },
    };
    for (const Case& c : cases)
    {
        const uint32_t modulation = c.readB ? 0xFFFFFFFFu : 0;
        const Decoded image(kTexFormatPVRTC4RGBA, SameWords(4, modulation, c.colour), 8, 8);
        EXPECT_EQ(image.At(0, 0), c.expected) << std::hex << c.colour;
        EXPECT_EQ(image.At(7, 5), c.expected) << std::hex << c.colour;
    }

    // Value 1 (weight 3) between translucent A (255, 0, 255, 102) and B (0, 140, 82, 238):
    // (5 A + 3 B) / 8.
    const uint32_t colour = TranslucentA(3, 15, 0, 7) | TranslucentB(7, 0, 8, 5);
    const Decoded image(kTexFormatPVRTC4RGBA, SameWords(4, 0x55555555, colour), 8, 8);
    EXPECT_EQ(image.At(3, 6), (Pixel{ 159, 52, 190, 153 }));
}

// Only block (0, 0) has a red colour A; the others are black. Colour A is
// placed at block centres and interpolated, wrapping around the edges.
TEST(PVRTCDecompression, UpscaleWrapsAtTheEdges)
{
    struct Case
    {
        TextureFormat format;
        int x, y, red;
    };
    const Case cases[] = {
        // 4 bits: 4 x 4 blocks of an 8 x 8 image, weights out of 16.
        { kTexFormatPVRTC4RGB, 2, 2, 255 },  // the centre: 16 x 31 = 496 -> 7 + 248
        { kTexFormatPVRTC4RGB, 3, 2, 191 },  // weight 12: 372 -> 5 + 186
        { kTexFormatPVRTC4RGB, 4, 4, 63 },   // weight 4: 124 -> 1 + 62
        { kTexFormatPVRTC4RGB, 5, 5, 15 },   // weight 1: 31 -> 0 + 15
        { kTexFormatPVRTC4RGB, 6, 6, 0 },    // the centre of block (1, 1)
        { kTexFormatPVRTC4RGB, 0, 0, 63 },   // across both edges from the last blocks: weight 4
        { kTexFormatPVRTC4RGB, 1, 1, 143 },  // weight 9: 279 -> 4 + 139
        { kTexFormatPVRTC4RGB, 7, 2, 63 },   // block (1, 0) with 12, block (0, 0) past the right edge with 4
        { kTexFormatPVRTC4RGB, 2, 7, 63 },   // block (0, 1) with 12, block (0, 0) past the top edge with 4
        // 2 bits: 8 x 4 blocks of a 16 x 8 image, weights out of 32.
        { kTexFormatPVRTC2RGB, 4, 2, 255 },   // the centre: 32 x 31 = 992 -> 7 + 248
        { kTexFormatPVRTC2RGB, 6, 2, 191 },   // weight 24: 744 -> 5 + 186
        { kTexFormatPVRTC2RGB, 10, 2, 63 },   // weight 8: 248 -> 1 + 62
        { kTexFormatPVRTC2RGB, 12, 2, 0 },    // the centre of block (1, 0)
        { kTexFormatPVRTC2RGB, 0, 0, 63 },    // weight 8 from across both edges
    };
    std::vector<uint8_t> data = SameWords(4, 0, OpaqueA(0, 0, 0));
    PutWord(data, 0, 0, OpaqueA(31, 0, 0));
    const Decoded fourBit(kTexFormatPVRTC4RGB, data, 8, 8);
    const Decoded twoBit(kTexFormatPVRTC2RGB, data, 16, 8);
    for (const Case& c : cases)
    {
        const Decoded& image = c.format == kTexFormatPVRTC4RGB ? fourBit : twoBit;
        EXPECT_EQ(image.At(c.x, c.y).r, c.red) << c.format << " at " << c.x << "," << c.y;
        EXPECT_EQ(image.At(c.x, c.y).a, 255);
    }
}

// Words are stored in twiddled order: block row and column bits
// interleaved, the row's lowest, the longer side's remaining bits on top.
TEST(PVRTCDecompression, WordsAreTwiddled)
{
    struct Case
    {
        int width, height;
        int wordIndex;
        int centreX, centreY;
        int blackX, blackY;
    };
    const Case cases[] = {
        { 16, 8, 4, 10, 2, 10, 6 },     // 4 x 2 blocks: block (2, 0) is word 4; (2, 1) is word 5
        { 16, 8, 1, 2, 6, 6, 2 },       // block (0, 1) is word 1
        { 8, 16, 4, 2, 10, 6, 10 },     // 2 x 4 blocks: block (0, 2) is word 4
        { 16, 16, 6, 6, 10, 10, 6 },    // 4 x 4 blocks: block (1, 2) is 0110
        { 16, 16, 9, 10, 6, 6, 10 },    // block (2, 1) is 1001
    };
    for (const Case& c : cases)
    {
        const int words = (c.width / 4) * (c.height / 4);
        std::vector<uint8_t> data = SameWords(words, 0, OpaqueA(0, 0, 0));
        PutWord(data, c.wordIndex, 0, OpaqueA(31, 0, 0));
        const Decoded image(kTexFormatPVRTC4RGB, data, c.width, c.height);
        EXPECT_EQ(image.At(c.centreX, c.centreY).r, 255) << c.width << "x" << c.height << " word " << c.wordIndex;
        EXPECT_EQ(image.At(c.blackX, c.blackY).r, 0) << c.width << "x" << c.height << " word " << c.wordIndex;
    }
}

TEST(PVRTCDecompression, TwoBitDirectModulation)
{
    // One bit a pixel, pixel (x, y) of a block at bit y x 8 + x: A or B.
    const uint32_t modulation = 0xF0F0A5C3;
    const Decoded image(kTexFormatPVRTC2RGB, SameWords(4, modulation, kRedAndBlue), 16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const bool b = (modulation >> ((y % 4) * 8 + x % 8)) & 1;
            EXPECT_EQ(image.At(x, y), b ? kWeight8 : kWeight0) << x << "," << y;
        }
}

// Averaging mode: the pixels with x + y even store 2-bit values (row by
// row); the others take the rounded mean of their neighbours' weights.
// Stored rows hold 0, 3, 1 and 2 (weights 0, 8, 3 and 5).
TEST(PVRTCDecompression, TwoBitAveragingModes)
{
    struct Case
    {
        uint32_t modulation;
        int x, y;
        Pixel expected;
    };
    const Case cases[] = {
        // Bit 0 clear: all four neighbours.
        { 0xAA55FF00, 0, 0, kWeight0 },
        { 0xAA55FF00, 1, 1, kWeight8 },
        { 0xAA55FF00, 2, 2, kWeight3 },
        { 0xAA55FF00, 1, 3, kWeight5 },
        { 0xAA55FF00, 1, 0, kWeight3 },   // (5 above, past the edge, + 8 + 0 + 0 + 2) / 4
        { 0xAA55FF00, 0, 1, kWeight5 },   // (0 + 3 + 8 past the left edge + 8 + 2) / 4
        { 0xAA55FF00, 1, 2, kWeight5 },   // (8 + 5 + 3 + 3 + 2) / 4
        { 0xAA55FF00, 0, 3, kWeight3 },   // (3 + 0 + 5 + 5 + 2) / 4
        // Bit 0 set and bit 20 set: above and below only; the centre value
        // (4, 2) lost bit 20 and repeats bit 21 (0): weight 0.
        { 0xAA55FF01, 1, 0, kWeight7 },             // (5 + 8 + 1) / 2
        { 0xAA55FF01, 4, 2, kWeight0 },
        { 0xAA55FF01, 2, 2, kWeight3 },
        { 0xAA55FF01, 4, 1, kWeight0 },             // (0 + 0 + 1) / 2
        { 0xAA55FF01, 2, 1, kWeight2 },             // (0 + 3 + 1) / 2
        { 0xAA55FF01, 3, 2, kWeight7 },             // (8 + 5 + 1) / 2
        // Bit 0 set, bit 20 clear: left and right only; the first value
        // repeats bit 1 (1): weight 8.
        { 0x00000003, 0, 0, kWeight8 },
        { 0x00000003, 1, 0, kWeight4 },   // (8 + 0 + 1) / 2
        { 0x00000003, 7, 0, kWeight4 },   // (0 + 8 from the next block + 1) / 2
        { 0x00000003, 15, 0, kWeight4 },  // the right neighbour wraps to x = 0
        { 0x00000003, 0, 1, kWeight0 },
        { 0x00000003, 2, 0, kWeight0 },
    };
    for (const Case& c : cases)
    {
        const Decoded image(kTexFormatPVRTC2RGBA, SameWords(4, c.modulation, kRedAndBlue | 1), 16, 8);
        EXPECT_EQ(image.At(c.x, c.y), c.expected) << std::hex << c.modulation << std::dec << " at " << c.x << "," << c.y;
    }
}

TEST(PVRTCDecompression, SmallImagesAreCutFromTheMinimumGrid)
{
    struct Case
    {
        TextureFormat format;
        int width, height;
        int gridWidth, gridHeight;
    };
    const Case cases[] = {
        { kTexFormatPVRTC4RGBA, 4, 4, 8, 8 },
        { kTexFormatPVRTC4RGB, 1, 1, 8, 8 },
        { kTexFormatPVRTC4RGB, 16, 2, 16, 8 },
        { kTexFormatPVRTC2RGBA, 8, 8, 16, 8 },
        { kTexFormatPVRTC2RGB, 4, 2, 16, 8 },
        { kTexFormatPVRTC2RGB, 32, 4, 32, 8 },
    };
    for (const Case& c : cases)
    {
        const int64_t bytes = GetTextureImageSize(c.width, c.height, c.format);
        ASSERT_EQ(bytes, GetTextureImageSize(c.gridWidth, c.gridHeight, c.format));
        std::vector<uint8_t> data(static_cast<size_t>(bytes));
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i * 37 + 11);
        const Decoded small(c.format, data, c.width, c.height);
        const Decoded grid(c.format, data, c.gridWidth, c.gridHeight);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(small.At(x, y), grid.At(x, y)) << c.width << "x" << c.height << " at " << x << "," << y;
    }
}

TEST(PVRTCDecompression, SizesThatAreNotPowersOfTwoAreRefused)
{
    struct Case
    {
        TextureFormat format;
        int width, height;
    };
    const Case cases[] = {
        { kTexFormatPVRTC4RGB, 12, 8 }, { kTexFormatPVRTC4RGBA, 8, 6 }, { kTexFormatPVRTC2RGB, 24, 8 },
        { kTexFormatPVRTC2RGBA, 16, 0 }, { kTexFormatPVRTC4RGB, -8, 8 },
    };
    const std::vector<uint8_t> data(4096, 0x3C);
    for (const Case& c : cases)
    {
        std::vector<uint8_t> pixels(64 * 64 * 4, 0x5D);
        EXPECT_FALSE(DecompressTextureBlocks(c.format, c.width, c.height, data.data(), c.width, pixels.data()))
            << c.width << "x" << c.height;
        EXPECT_EQ(pixels, std::vector<uint8_t>(64 * 64 * 4, 0x5D));
    }
}

TEST(TextureDecompression, FormatsWithoutADecoderAnswerFalse)
{
    const std::vector<uint8_t> data(4096, 0x3C);
    for (TextureFormat format : { 0, int(kTexFormatRGBA32), 13, 16, 20, int(kTexFormatATCRGB), int(kTexFormatATCRGBA), 37 })
    {
        std::vector<uint8_t> pixels(16 * 16 * 4, 0x5D);
        EXPECT_FALSE(DecompressTextureBlocks(format, 16, 16, data.data(), 16, pixels.data())) << format;
        EXPECT_EQ(pixels, std::vector<uint8_t>(16 * 16 * 4, 0x5D)) << format;
    }
}
}

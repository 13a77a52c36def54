// S3TC (DXT1, DXT3, DXT5) blocks as the EXT_texture_compression_s3tc
// extension defines them: two little-endian 5-6-5 colours and 2-bit codes,
// preceded for DXT3 by 4-bit alphas and for DXT5 by two alpha end points
// and 3-bit codes. Pixels are counted along the rows.
#include "Runtime/Graphics/TextureDecompression.h"

namespace
{
struct RGB
{
    int r, g, b;
};

RGB Expand565(uint32_t c)
{
    const uint32_t r = (c >> 11) & 0x1F;
    const uint32_t g = (c >> 5) & 0x3F;
    const uint32_t b = c & 0x1F;
    return { int(r << 3 | r >> 2), int(g << 2 | g >> 4), int(b << 3 | b >> 2) };
}

// Interpolated values lie step/steps of the way from a to b, blended in 8.8
// fixed point with the weight 255 x step / steps and rounded down: the
// arithmetic of Mesa's decoder, so pixels read on the processor equal those
// the GPU samples.
int Lerp(int a, int b, int step, int steps)
{
    const int weight = 255 * step / steps;
    return (a * (256 - weight) + b * weight) >> 8;
}

// The colour block: the two colours, the two between them (or, for an
// opaque DXT1 block with colour0 <= colour1, their middle rounded up and
// black).
void DecodeColours(const uint8_t* block, bool alwaysFourColours, uint8_t out[16][4])
{
    const uint32_t c0 = uint32_t(block[0]) | uint32_t(block[1]) << 8;
    const uint32_t c1 = uint32_t(block[2]) | uint32_t(block[3]) << 8;
    const uint32_t codes = uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 |
                           uint32_t(block[7]) << 24;
    const RGB a = Expand565(c0);
    const RGB b = Expand565(c1);
    RGB palette[4] = { a, b, {}, {} };
    if (alwaysFourColours || c0 > c1)
    {
        palette[2] = { Lerp(a.r, b.r, 1, 3), Lerp(a.g, b.g, 1, 3), Lerp(a.b, b.b, 1, 3) };
        palette[3] = { Lerp(a.r, b.r, 2, 3), Lerp(a.g, b.g, 2, 3), Lerp(a.b, b.b, 2, 3) };
    }
    else
    {
        palette[2] = { (a.r + b.r + 1) / 2, (a.g + b.g + 1) / 2, (a.b + b.b + 1) / 2 };
        palette[3] = { 0, 0, 0 };
    }
    for (int i = 0; i < 16; ++i)
    {
        const RGB& c = palette[(codes >> (2 * i)) & 3];
        out[i][0] = uint8_t(c.r);
        out[i][1] = uint8_t(c.g);
        out[i][2] = uint8_t(c.b);
        out[i][3] = 255;
    }
}

void DecodeExplicitAlpha(const uint8_t* block, uint8_t out[16][4])
{
    for (int i = 0; i < 16; ++i)
    {
        const uint32_t a = (block[i / 2] >> (4 * (i & 1))) & 0xF;
        out[i][3] = uint8_t(a * 17);
    }
}

void DecodeInterpolatedAlpha(const uint8_t* block, uint8_t out[16][4])
{
    const int a0 = block[0];
    const int a1 = block[1];
    int palette[8] = { a0, a1 };
    if (a0 > a1)
    {
        for (int i = 2; i < 8; ++i)
            palette[i] = Lerp(a0, a1, i - 1, 7);
    }
    else
    {
        for (int i = 2; i < 6; ++i)
            palette[i] = Lerp(a0, a1, i - 1, 5);
        palette[6] = 0;
        palette[7] = 255;
    }
    uint64_t codes = 0;
    for (int k = 0; k < 6; ++k)
        codes |= uint64_t(block[2 + k]) << (8 * k);
    for (int i = 0; i < 16; ++i)
        out[i][3] = uint8_t(palette[(codes >> (3 * i)) & 7]);
}
}

void DecodeDXTBlock(TextureFormat format, const uint8_t* block, uint8_t* destination, int pitch)
{
    uint8_t pixels[16][4];
    if (format == kTexFormatDXT1)
        DecodeColours(block, false, pixels);
    else
    {
        DecodeColours(block + 8, true, pixels);
        if (format == kTexFormatDXT3)
            DecodeExplicitAlpha(block, pixels);
        else
            DecodeInterpolatedAlpha(block, pixels);
    }
    for (int y = 0; y < 4; ++y)
    {
        uint8_t* row = destination + size_t(y) * pitch * 4;
        for (int x = 0; x < 16; ++x)
            row[x] = pixels[y * 4 + x / 4][x % 4];
    }
}

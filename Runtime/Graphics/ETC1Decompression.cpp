// ETC1 blocks as the OES_compressed_ETC1_RGB8_texture extension defines
// them: two big-endian words, the high one holding the two base colours
// (individual 4-4-4 or differential 5-5-5 with a 3-bit signed delta), two
// intensity table codewords, the diff and flip bits; the low one two bits
// per pixel, pixels counted down the columns.
#include "Runtime/Graphics/TextureDecompression.h"

#include <cstring>

namespace
{
const int kIntensityModifiers[8][2] = {
    { 2, 8 }, { 5, 17 }, { 9, 29 }, { 13, 42 }, { 18, 60 }, { 24, 80 }, { 33, 106 }, { 47, 183 },
};

uint32_t ReadBigEndian(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

int Expand4(uint32_t v)
{
    v &= 0xF;
    return int(v << 4 | v);
}

// The base and delta add modulo 32: values outside 0..31 are not defined by
// the format, and wrapping is what the reference decoder does.
int Expand5(uint32_t v)
{
    v &= 0x1F;
    return int(v << 3 | v >> 2);
}

int Delta3(uint32_t v)
{
    v &= 7;
    return v < 4 ? int(v) : int(v) - 8;
}

uint8_t Clamp255(int v)
{
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// The four colours of a sub-block, in pixel-index order: +small, +large,
// -small, -large.
void SubBlockColours(const int base[3], int codeword, uint32_t out[4])
{
    const int small = kIntensityModifiers[codeword][0];
    const int large = kIntensityModifiers[codeword][1];
    const int modifiers[4] = { small, large, -small, -large };
    for (int i = 0; i < 4; ++i)
    {
        const uint8_t rgba[4] = { Clamp255(base[0] + modifiers[i]), Clamp255(base[1] + modifiers[i]),
                                  Clamp255(base[2] + modifiers[i]), 255 };
        std::memcpy(&out[i], rgba, 4);
    }
}
}

void DecodeETC1Block(const uint8_t* block, uint8_t* destination, int pitch)
{
    const uint32_t high = ReadBigEndian(block);
    const uint32_t low = ReadBigEndian(block + 4);
    const bool differential = (high & 2) != 0;
    const bool flipped = (high & 1) != 0;

    int base1[3], base2[3];
    if (differential)
    {
        for (int c = 0; c < 3; ++c)
        {
            const int shift = 27 - 8 * c;
            const uint32_t value = high >> shift;
            base1[c] = Expand5(value);
            base2[c] = Expand5(uint32_t(int(value & 0x1F) + Delta3(high >> (shift - 3))));
        }
    }
    else
    {
        for (int c = 0; c < 3; ++c)
        {
            base1[c] = Expand4(high >> (28 - 8 * c));
            base2[c] = Expand4(high >> (24 - 8 * c));
        }
    }

    uint32_t colours[2][4];
    SubBlockColours(base1, (high >> 5) & 7, colours[0]);
    SubBlockColours(base2, (high >> 2) & 7, colours[1]);

    for (int y = 0; y < 4; ++y)
    {
        uint8_t* row = destination + size_t(y) * pitch * 4;
        for (int x = 0; x < 4; ++x)
        {
            const int bit = x * 4 + y;
            const uint32_t index = ((low >> (bit + 16)) & 1) << 1 | ((low >> bit) & 1);
            const int subBlock = flipped ? (y >= 2) : (x >= 2);
            std::memcpy(row + x * 4, &colours[subBlock][index], 4);
        }
    }
}

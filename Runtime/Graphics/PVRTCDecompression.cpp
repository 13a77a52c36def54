// PVRTC (version 1) images. The image is a grid of 64-bit words, one per
// block of 4 x 4 pixels (4 bits a pixel) or 8 x 4 pixels (2 bits a pixel),
// stored in twiddled order: the bits of the block row and column
// interleaved, the row's lowest. Each word holds 32 bits of modulation data
// and a colour word: a mode bit, colour A (bits 1-15: opaque 5-5-4 or
// translucent 3-4-4-3, chosen by bit 15) and colour B (bits 16-31: opaque
// 5-5-5 or translucent 3-4-4-4, chosen by bit 31). Both colour images are
// placed at the block centres and upscaled bilinearly, wrapping at the image
// edges; each pixel then blends A and B by its modulation weight (in
// eighths). The work is done in 5-bit colour and 4-bit alpha, widened to
// 8 bits before the blend.
#include "Runtime/Graphics/TextureDecompression.h"

#include <algorithm>
#include <vector>

namespace
{
struct Colour
{
    int r, g, b, a;
};

Colour ColourA(uint32_t c)
{
    if (c & 0x8000)
        return { int((c >> 10) & 0x1F), int((c >> 5) & 0x1F), int((c & 0x1E) | ((c & 0x1E) >> 4)), 0xF };
    return { int(((c >> 7) & 0x1E) | ((c >> 11) & 1)), int(((c >> 3) & 0x1E) | ((c >> 7) & 1)),
             int(((c & 0xE) << 1) | ((c & 0xE) >> 2)), int((c >> 11) & 0xE) };
}

Colour ColourB(uint32_t c)
{
    if (c & 0x80000000u)
        return { int((c >> 26) & 0x1F), int((c >> 21) & 0x1F), int((c >> 16) & 0x1F), 0xF };
    return { int(((c >> 23) & 0x1E) | ((c >> 27) & 1)), int(((c >> 19) & 0x1E) | ((c >> 23) & 1)),
             int(((c >> 15) & 0x1E) | ((c >> 19) & 1)), int((c >> 27) & 0xE) };
}

uint32_t ReadLittleEndian(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The word index of block (x, y) in a grid of blocksX x blocksY (powers of
// two): row and column bits interleaved up to the smaller side, the rest of
// the longer side's coordinate above them.
uint32_t TwiddledIndex(uint32_t x, uint32_t y, uint32_t blocksX, uint32_t blocksY)
{
    const uint32_t smaller = std::min(blocksX, blocksY);
    uint32_t index = 0;
    int shift = 0;
    uint32_t bit = 1;
    for (; bit < smaller; bit <<= 1, shift += 2)
    {
        if (y & bit)
            index |= 1u << shift;
        if (x & bit)
            index |= 2u << shift;
    }
    const uint32_t rest = (blocksX > blocksY ? x : y) >> (shift / 2);
    return index | rest << shift;
}

// Modulation weights of the 2-bit values.
const int kWeights[4] = { 0, 3, 5, 8 };
// 4 bits a pixel with the punch-through flag: value 2 is the middle with
// alpha 0.
const int kPunchThroughWeights[4] = { 0, 4, 4, 8 };
const uint8_t kPunchThrough = 0x10;

// Per pixel: at 4 bits the weight (and the punch-through flag); at 2 bits
// the stored 2-bit value, with the block's mode: 0 one bit a pixel, 1 the
// other half of the pixels averaged from their four neighbours, 2 from the
// left and right ones, 3 from the ones above and below.
class PVRTCImage
{
public:
    PVRTCImage(const uint8_t* source, int width, int height, int bitsPerPixel)
        : m_TwoBit(bitsPerPixel == 2)
        , m_BlockWidth(m_TwoBit ? 8 : 4)
        , m_Width(std::max(width, 2 * m_BlockWidth))
        , m_Height(std::max(height, 8))
        , m_BlocksX(m_Width / m_BlockWidth)
        , m_BlocksY(m_Height / kBlockHeight)
        , m_A(size_t(m_BlocksX) * m_BlocksY)
        , m_B(m_A.size())
        , m_Mode(m_A.size())
        , m_Modulation(size_t(m_Width) * m_Height)
    {
        for (int by = 0; by < m_BlocksY; ++by)
            for (int bx = 0; bx < m_BlocksX; ++bx)
                ReadWord(source + size_t(TwiddledIndex(bx, by, m_BlocksX, m_BlocksY)) * 8, bx, by);
    }

    void Decode(int width, int height, uint8_t* destination) const
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                DecodePixel(x, y, destination + (size_t(y) * width + x) * 4);
    }

private:
    enum { kBlockHeight = 4 };

    void ReadWord(const uint8_t* word, int bx, int by)
    {
        uint32_t modulation = ReadLittleEndian(word);
        const uint32_t colour = ReadLittleEndian(word + 4);
        const size_t block = size_t(by) * m_BlocksX + bx;
        m_A[block] = ColourA(colour);
        m_B[block] = ColourB(colour);
        const bool modeBit = (colour & 1) != 0;
        const int x0 = bx * m_BlockWidth;
        const int y0 = by * kBlockHeight;
        if (!m_TwoBit)
        {
            m_Mode[block] = modeBit;
            for (int i = 0; i < 16; ++i, modulation >>= 2)
            {
                const int v = modulation & 3;
                const uint8_t value = modeBit ? uint8_t(kPunchThroughWeights[v] | (v == 2 ? kPunchThrough : 0))
                                              : uint8_t(kWeights[v]);
                Modulation(x0 + i % 4, y0 + i / 4) = value;
            }
            return;
        }
        if (!modeBit)
        {
            m_Mode[block] = 0;
            for (int i = 0; i < 32; ++i, modulation >>= 1)
                Modulation(x0 + i % 8, y0 + i / 8) = (modulation & 1) ? 3 : 0;
            return;
        }
        // Bit 0 tells the averaging modes apart; the value it belongs to (and,
        // in the one-direction modes, the centre value that gave up bit 20
        // to tell horizontal from vertical) repeats its other bit.
        int mode = 1;
        if (modulation & 1)
        {
            mode = (modulation & (1u << 20)) ? 3 : 2;
            modulation = (modulation & (1u << 21)) ? modulation | (1u << 20) : modulation & ~(1u << 20);
        }
        modulation = (modulation & 2) ? modulation | 1 : modulation & ~1u;
        m_Mode[block] = uint8_t(mode);
        for (int y = 0; y < kBlockHeight; ++y)
            for (int x = 0; x < 8; ++x)
                if (((x ^ y) & 1) == 0)
                {
                    Modulation(x0 + x, y0 + y) = modulation & 3;
                    modulation >>= 2;
                }
    }

    uint8_t& Modulation(int x, int y) { return m_Modulation[size_t(y) * m_Width + x]; }
    int StoredWeight(int x, int y) const
    {
        x = (x + m_Width) % m_Width;
        y = (y + m_Height) % m_Height;
        return kWeights[m_Modulation[size_t(y) * m_Width + x] & 3];
    }

    // The weight in eighths of colour B, and whether alpha is punched out.
    int Weight(int x, int y, bool& punchThrough) const
    {
        const uint8_t value = m_Modulation[size_t(y) * m_Width + x];
        punchThrough = false;
        if (!m_TwoBit)
        {
            punchThrough = (value & kPunchThrough) != 0;
            return value & 0xF;
        }
        const int mode = m_Mode[size_t(y / kBlockHeight) * m_BlocksX + x / m_BlockWidth];
        if (mode == 0 || ((x ^ y) & 1) == 0)
            return kWeights[value & 3];
        if (mode == 1)
            return (StoredWeight(x, y - 1) + StoredWeight(x, y + 1) + StoredWeight(x - 1, y) + StoredWeight(x + 1, y) + 2) / 4;
        if (mode == 2)
            return (StoredWeight(x - 1, y) + StoredWeight(x + 1, y) + 1) / 2;
        return (StoredWeight(x, y - 1) + StoredWeight(x, y + 1) + 1) / 2;
    }

    // Block centres sit half a block in; a pixel blends the four centres
    // around it, wrapping at the edges.
    void DecodePixel(int x, int y, uint8_t* out) const
    {
        const int sx = x - m_BlockWidth / 2;
        const int sy = y - kBlockHeight / 2;
        const int wx = sx < 0 ? -1 : sx / m_BlockWidth;
        const int wy = sy < 0 ? -1 : sy / kBlockHeight;
        const int fx = sx - wx * m_BlockWidth;
        const int fy = sy - wy * kBlockHeight;
        const int x0 = (wx + m_BlocksX) % m_BlocksX;
        const int x1 = (wx + 1) % m_BlocksX;
        const int y0 = (wy + m_BlocksY) % m_BlocksY;
        const int y1 = (wy + 1) % m_BlocksY;
        const size_t p = size_t(y0) * m_BlocksX + x0, q = size_t(y0) * m_BlocksX + x1;
        const size_t r = size_t(y1) * m_BlocksX + x0, s = size_t(y1) * m_BlocksX + x1;
        const int wp = (m_BlockWidth - fx) * (kBlockHeight - fy), wq = fx * (kBlockHeight - fy);
        const int wr = (m_BlockWidth - fx) * fy, ws = fx * fy;

        const Colour a = Upscale(m_A[p], m_A[q], m_A[r], m_A[s], wp, wq, wr, ws);
        const Colour b = Upscale(m_B[p], m_B[q], m_B[r], m_B[s], wp, wq, wr, ws);
        bool punchThrough;
        const int weight = Weight(x, y, punchThrough);
        out[0] = uint8_t((a.r * (8 - weight) + b.r * weight) / 8);
        out[1] = uint8_t((a.g * (8 - weight) + b.g * weight) / 8);
        out[2] = uint8_t((a.b * (8 - weight) + b.b * weight) / 8);
        out[3] = punchThrough ? 0 : uint8_t((a.a * (8 - weight) + b.a * weight) / 8);
    }

    // The weighted sum (weights total 16 or 32) widened to 8 bits: colours
    // from 5 bits, alpha from 4.
    Colour Upscale(const Colour& p, const Colour& q, const Colour& r, const Colour& s, int wp, int wq, int wr, int ws) const
    {
        const Colour sum = { p.r * wp + q.r * wq + r.r * wr + s.r * ws, p.g * wp + q.g * wq + r.g * wr + s.g * ws,
                             p.b * wp + q.b * wq + r.b * wr + s.b * ws, p.a * wp + q.a * wq + r.a * wr + s.a * ws };
        const int scale = m_TwoBit ? 1 : 0;  // the sums of 2-bit images are twice as large
        return { (sum.r >> (6 + scale)) + (sum.r >> (1 + scale)), (sum.g >> (6 + scale)) + (sum.g >> (1 + scale)),
                 (sum.b >> (6 + scale)) + (sum.b >> (1 + scale)), (sum.a >> (4 + scale)) + (sum.a >> scale) };
    }

    const bool m_TwoBit;
    const int m_BlockWidth;
    const int m_Width;
    const int m_Height;
    const int m_BlocksX;
    const int m_BlocksY;
    std::vector<Colour> m_A;
    std::vector<Colour> m_B;
    std::vector<uint8_t> m_Mode;
    std::vector<uint8_t> m_Modulation;
};
}

void DecodePVRTCImage(const uint8_t* source, int width, int height, int bitsPerPixel, uint8_t* destination)
{
    PVRTCImage(source, width, height, bitsPerPixel).Decode(width, height, destination);
}

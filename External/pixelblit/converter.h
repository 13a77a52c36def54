#pragma once
// The row converters behind pixelblit's operations (not part of its
// interface). A converter is made once for a pair of integer formats and
// then turns whole rows of pixels from one into the other.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "External/pixelblit/pixelblit.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are read as little-endian words");

namespace pixelblit
{
namespace detail
{
template<int Bytes>
inline uint32_t LoadPixel(const uint8_t* p)
{
    if constexpr (Bytes == 1)
        return p[0];
    else if constexpr (Bytes == 3)
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    else
    {
        uint32_t v = 0;
        std::memcpy(&v, p, Bytes);
        return v;
    }
}

template<int Bytes>
inline void StorePixel(uint8_t* p, uint32_t v)
{
    if constexpr (Bytes == 1)
        p[0] = uint8_t(v);
    else if constexpr (Bytes == 3)
    {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    }
    else
        std::memcpy(p, &v, Bytes);
}

uint32_t LoadPixel(const uint8_t* p, int bytes);
void StorePixel(uint8_t* p, int bytes, uint32_t v);

// Red, green, blue and alpha in the low to high bytes of a word: the layout
// rows are expanded to where a format's own layout cannot be worked on.
PixelFormat CanonicalFormat();

// True for 1 to 4 bytes a pixel whose channels are whole bytes (or absent)
// and that has no intensity: such pixels blend and shuffle byte by byte.
bool IsByteFormat(const PixelFormat& format);
// 8, 16, 24 or 32 bits, or a float format of 128.
bool IsSupportedFormat(const PixelFormat& format);

class Converter
{
public:
    // Both formats must be supported integer formats.
    Converter(const PixelFormat& destination, const PixelFormat& source);

    void ConvertRow(uint8_t* destination, const uint8_t* source, int count) const { m_Row(*this, destination, source, count); }
    // The same bytes into fresh memory (pixelblit.h, kBlitDestinationFresh):
    // four-byte shuffles go with streaming stores, which the caller orders
    // with FenceStreamedStores (simd.h) before the memory is handed on.
    void ConvertRowIntoFreshMemory(uint8_t* destination, const uint8_t* source, int count) const
    {
        m_RowIntoFreshMemory(*this, destination, source, count);
    }
    // The destination pixel value of a canonical colour.
    uint32_t Pack(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) const;

    typedef void (*RowFunction)(const Converter& converter, uint8_t* destination, const uint8_t* source, int count);

    // The tables of the table rows (left unset for byte shuffles).
    // Read through a table: mask and shift select the channel's bits (at most
    // the top 8), expand[] widens them to 8 bits. A missing channel has mask
    // 0 and its constant in expand[0].
    struct Unpack
    {
        int shift;
        uint32_t mask;
        uint8_t expand[256];
    };
    // pack[channel][value] is the 8-bit value narrowed and placed in the
    // destination word; channel 4 is the intensity, fed with the grey value.
    Unpack unpack[4];
    uint32_t pack[5][256];
    // The destination's red, green, blue, alpha and intensity masks.
    uint32_t destinationMasks[5];
    bool destinationIsIntensity;

    // The byte shuffle of byte formats: destination byte k takes source
    // byte byteSource[k], or byteConstant[k] when that is negative.
    int byteSource[4];
    uint8_t byteConstant[4];
    // The shuffle of four pixels (see simd.h).
    int8_t shuffleMask[16];
    uint8_t shuffleConstant[16];

private:
    RowFunction m_Row;
    RowFunction m_RowIntoFreshMemory;
};
}
}

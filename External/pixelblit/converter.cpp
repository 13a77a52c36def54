/*
 * Turns rows of pixels from one integer format into another. The Converter constructor compares
 * the two formats once and picks a row function specialised for their pixel sizes. If both formats
 * keep their channels in whole bytes, rows are shuffled byte by byte; otherwise each channel is
 * widened to 8 bits through one table and narrowed into place through another. Intensity
 * destinations take the grey value of the widened colour. The tables are filled only for the
 * second kind of row, so code outside the table rows must not read them.
 */
#include "External/pixelblit/converter.h"

#include <algorithm>

#include "External/pixelblit/simd.h"

namespace pixelblit
{
using detail::Converter;

namespace
{
// Each product is truncated on its own, so white gives 76 + 149 + 29 = 254 rather than 255. No sum
// exceeds that, so a grey value can index a table of 256 entries.
struct GreyTable
{
    int red[256];
    int green[256];
    int blue[256];

    GreyTable()
    {
        for (int v = 0; v < 256; ++v)
        {
            red[v] = int(v * 0.299);
            green[v] = int(v * 0.587);
            blue[v] = int(v * 0.114);
        }
    }
};

const GreyTable& Grey()
{
    // A function-local static is built on the first call, and the language makes that safe when
    // several threads arrive at once.
    static const GreyTable table;
    return table;
}

int CountBits(uint32_t mask)
{
    return __builtin_popcount(mask);
}

int LowestBit(uint32_t mask)
{
    // __builtin_ctz is undefined for 0, so an absent channel is answered separately.
    return mask == 0 ? 0 : __builtin_ctz(mask);
}

// A value of `from` bits as a value of `to` bits: wider by repeating its
// bits from the top, narrower with rounding.
uint32_t ScaleBits(uint32_t value, int from, int to)
{
    // A width of 0 must return here, since the widening loop below would make no progress with it.
    if (from == to || from == 0)
        return value;
    if (to > from)
    {
        // Widening 22 (10110) from 5 to 8 bits starts with 22 << 3 = 176 and then adds the top
        // bits, 22 >> 2 = 5, giving 181. Full scale stays full scale: 31 becomes 255.
        int position = to - from;
        uint32_t result = value << position;
        while (position > 0)
        {
            position -= from;
            result |= position >= 0 ? value << position : value >> -position;
        }
        return result;
    }
    const uint32_t fromMax = (1u << from) - 1;
    const uint32_t toMax = (1u << to) - 1;
    // Half the divisor is added to round to nearest: 181 from 8 to 5 bits is (181 * 31 + 127) /
    // 255 = 22, the value it was widened from.
    return (value * toMax + fromMax / 2) / fromMax;
}

// An absent channel passes, since it can be filled with a constant byte. The byte must lie within
// the pixel, so 0x00FF0000 fails for a 16-bit format.
bool IsByteMask(uint32_t mask, int bytes)
{
    if (mask == 0)
        return true;
    for (int k = 0; k < bytes; ++k)
        if (mask == 0xFFu << (8 * k))
            return true;
    return false;
}

// The channel's bits must be adjacent, because the width comes from the bit count and the position
// from the lowest bit. Mask 0xF800 gives shift 11, mask 31 and 32 table entries.
void MakeUnpack(Converter::Unpack& unpack, uint32_t mask, uint8_t missing)
{
    if (mask == 0)
    {
        // A zero mask makes the lookup index 0 whatever the pixel holds, so the row loop needs no
        // test for missing channels.
        unpack.shift = 0;
        unpack.mask = 0;
        unpack.expand[0] = missing;
        return;
    }
    int bits = CountBits(mask);
    unpack.shift = LowestBit(mask);
    if (bits > 8)
    {
        // A wider channel drops its low bits: 10 bits at position 0 are read with shift 2 and mask
        // 0xFF.
        unpack.shift += bits - 8;
        bits = 8;
    }
    unpack.mask = (1u << bits) - 1;
    for (uint32_t v = 0; v <= unpack.mask; ++v)
        unpack.expand[v] = uint8_t(ScaleBits(v, bits, 8));
}

// An 8-bit channel value narrowed to the channel's bits and put in place.
uint32_t PackChannel(uint32_t mask, uint32_t value)
{
    // With mask 0xF800, the value 181 narrows to 22 and lands as 0xB000. An absent channel
    // contributes no bits.
    return mask == 0 ? 0 : (ScaleBits(value, 8, CountBits(mask)) << LowestBit(mask)) & mask;
}

void MakePack(uint32_t table[256], uint32_t mask)
{
    for (uint32_t v = 0; v < 256; ++v)
        table[v] = PackChannel(mask, v);
}

// Converts through the tables. The pixel sizes and the kind of destination are template
// parameters, so they are settled at compile time and not tested for each pixel.
template<int SourceBytes, int DestinationBytes, bool Intensity>
void TableRow(const Converter& c, uint8_t* destination, const uint8_t* source, int count)
{
    const Converter::Unpack& r = c.unpack[0];
    const Converter::Unpack& g = c.unpack[1];
    const Converter::Unpack& b = c.unpack[2];
    const Converter::Unpack& a = c.unpack[3];
    for (int i = 0; i < count; ++i, source += SourceBytes, destination += DestinationBytes)
    {
        const uint32_t w = detail::LoadPixel<SourceBytes>(source);
        const uint8_t red = r.expand[(w >> r.shift) & r.mask];
        const uint8_t green = g.expand[(w >> g.shift) & g.mask];
        const uint8_t blue = b.expand[(w >> b.shift) & b.mask];
        const uint8_t alpha = a.expand[(w >> a.shift) & a.mask];
        uint32_t out = c.pack[3][alpha];
        // The source colour is already widened to 8 bits here, whether it came from three channels
        // or from one intensity read three times.
        if constexpr (Intensity)
            out |= c.pack[4][GreyValue(red, green, blue)];
        else
            out |= c.pack[0][red] | c.pack[1][green] | c.pack[2][blue];
        detail::StorePixel<DestinationBytes>(destination, out);
    }
}

// Byte formats: every destination byte is a source byte or a constant, so
// a pixel is a few shifts of one word (four pixels one vector shuffle).
template<int SourceBytes, int DestinationBytes>
void ByteShuffleRow(const Converter& c, uint8_t* destination, const uint8_t* source, int count)
{
    // Returns how many pixels it has converted; the loop below does the rest from there.
    int i = detail::ShuffleBytes4(destination, source, count, SourceBytes, DestinationBytes, c.shuffleMask,
                                  c.shuffleConstant);
    source += i * SourceBytes;
    destination += i * DestinationBytes;
    uint32_t shiftIn[4] = { 0, 0, 0, 0 };
    uint32_t keep[4] = { 0, 0, 0, 0 };
    uint32_t constant = 0;
    for (int k = 0; k < DestinationBytes; ++k)
    {
        if (c.byteSource[k] >= 0)
        {
            shiftIn[k] = 8 * c.byteSource[k];
            // A byte without a source keeps its mask at 0, so the shift yields nothing and the
            // constant alone sets it.
            keep[k] = 0xFF;
        }
        else
            constant |= uint32_t(c.byteConstant[k]) << (8 * k);
    }
    for (; i < count; ++i, source += SourceBytes, destination += DestinationBytes)
    {
        const uint32_t w = detail::LoadPixel<SourceBytes>(source);
        uint32_t out = constant;
        for (int k = 0; k < DestinationBytes; ++k)
            out |= ((w >> shiftIn[k]) & keep[k]) << (8 * k);
        detail::StorePixel<DestinationBytes>(destination, out);
    }
}

// Four-byte pixels into fresh memory: as above up to the destination's
// first 32-byte boundary and for the last few pixels, streamed between.
void ByteShuffleRowIntoFreshMemory(const Converter& c, uint8_t* destination, const uint8_t* source, int count)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(destination);
    // The number of pixels up to the boundary: an address 20 bytes past one needs 12 more bytes,
    // or 3 pixels. If the address is not a multiple of 4, no whole number of pixels reaches the
    // boundary, and the entire row is done the ordinary way.
    const int head = address % 4 != 0 ? count : std::min(count, int((-address & 31) / 4));
    ByteShuffleRow<4, 4>(c, destination, source, head);
    const int done = head + detail::ShuffleWordsStreamed(destination + head * 4, source + head * 4, count - head,
                                                         c.shuffleMask, c.shuffleConstant);
    ByteShuffleRow<4, 4>(c, destination + done * 4, source + done * 4, count - done);
}

// Turns the run-time destination size into a template argument. Sizes other than 1 to 3 are taken
// as 4, which relies on the formats being supported integer ones.
template<int SourceBytes>
Converter::RowFunction PickTableRow(int destinationBytes, bool intensity)
{
    switch (destinationBytes)
    {
    case 1: return intensity ? &TableRow<SourceBytes, 1, true> : &TableRow<SourceBytes, 1, false>;
    case 2: return intensity ? &TableRow<SourceBytes, 2, true> : &TableRow<SourceBytes, 2, false>;
    case 3: return intensity ? &TableRow<SourceBytes, 3, true> : &TableRow<SourceBytes, 3, false>;
    default: return intensity ? &TableRow<SourceBytes, 4, true> : &TableRow<SourceBytes, 4, false>;
    }
}

template<int SourceBytes>
Converter::RowFunction PickShuffleRow(int destinationBytes)
{
    switch (destinationBytes)
    {
    case 1: return &ByteShuffleRow<SourceBytes, 1>;
    case 2: return &ByteShuffleRow<SourceBytes, 2>;
    case 3: return &ByteShuffleRow<SourceBytes, 3>;
    default: return &ByteShuffleRow<SourceBytes, 4>;
    }
}

// Intensity does not matter for shuffles, because a format with an intensity mask is not a byte
// format.
Converter::RowFunction PickRow(int sourceBytes, int destinationBytes, bool shuffle, bool intensity)
{
    switch (sourceBytes)
    {
    case 1: return shuffle ? PickShuffleRow<1>(destinationBytes) : PickTableRow<1>(destinationBytes, intensity);
    case 2: return shuffle ? PickShuffleRow<2>(destinationBytes) : PickTableRow<2>(destinationBytes, intensity);
    case 3: return shuffle ? PickShuffleRow<3>(destinationBytes) : PickTableRow<3>(destinationBytes, intensity);
    default: return shuffle ? PickShuffleRow<4>(destinationBytes) : PickTableRow<4>(destinationBytes, intensity);
    }
}

// The byte a channel occupies, or -1.
int ByteOf(uint32_t mask)
{
    // Meaningful for masks of one whole byte: 0x00FF0000 is byte 2.
    return mask == 0 ? -1 : LowestBit(mask) / 8;
}
}

bool operator==(const PixelFormat& a, const PixelFormat& b)
{
    // Formats of the same size with different masks are unequal, which makes Blit convert between
    // them instead of copying.
    return a.bits == b.bits && a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha &&
           a.intensity == b.intensity && a.isFloat == b.isFloat;
}

PixelFormat MakeFormat(int bits, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    PixelFormat format;
    format.bits = bits;
    format.red = red;
    format.green = green;
    format.blue = blue;
    format.alpha = alpha;
    return format;
}

// The colour masks stay 0; readers of such a format use the intensity mask for red, green and
// blue.
PixelFormat MakeIntensityFormat(int bits, uint32_t intensity, uint32_t alpha)
{
    PixelFormat format;
    format.bits = bits;
    format.intensity = intensity;
    format.alpha = alpha;
    return format;
}

PixelFormat MakeFloatFormat()
{
    PixelFormat format;
    format.bits = 128;
    format.isFloat = true;
    return format;
}

int GreyValue(int red, int green, int blue)
{
    const GreyTable& table = Grey();
    // The masking keeps the index inside the table for arguments outside 0 to 255.
    return table.red[red & 0xFF] + table.green[green & 0xFF] + table.blue[blue & 0xFF];
}

namespace detail
{
uint32_t LoadPixel(const uint8_t* p, int bytes)
{
    switch (bytes)
    {
    case 1: return LoadPixel<1>(p);
    case 2: return LoadPixel<2>(p);
    case 3: return LoadPixel<3>(p);
    default: return LoadPixel<4>(p);
    }
}

void StorePixel(uint8_t* p, int bytes, uint32_t v)
{
    switch (bytes)
    {
    case 1: StorePixel<1>(p, v); break;
    case 2: StorePixel<2>(p, v); break;
    case 3: StorePixel<3>(p, v); break;
    default: StorePixel<4>(p, v); break;
    }
}

PixelFormat CanonicalFormat()
{
    return MakeFormat(32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
}

bool IsSupportedFormat(const PixelFormat& format)
{
    if (format.isFloat)
        return format.bits == 128;
    return format.bits == 8 || format.bits == 16 || format.bits == 24 || format.bits == 32;
}

bool IsByteFormat(const PixelFormat& format)
{
    // Float is ruled out first, since its channel masks are 0 and would otherwise pass as absent
    // channels.
    if (format.isFloat || format.intensity != 0 || !IsSupportedFormat(format))
        return false;
    const int bytes = format.BytesPerPixel();
    return IsByteMask(format.red, bytes) && IsByteMask(format.green, bytes) && IsByteMask(format.blue, bytes) &&
           IsByteMask(format.alpha, bytes);
}

// Both formats must have 1 to 4 bytes a pixel: the byte arrays have four entries, and the
// destination size is a divisor below.
Converter::Converter(const PixelFormat& destination, const PixelFormat& source)
{
    destinationIsIntensity = destination.IsIntensity();
    destinationMasks[0] = destination.red;
    destinationMasks[1] = destination.green;
    destinationMasks[2] = destination.blue;
    destinationMasks[3] = destination.alpha;
    destinationMasks[4] = destination.intensity;

    const bool shuffle = IsByteFormat(destination) && IsByteFormat(source);
    // Only the table rows read the tables; building them costs about as
    // much as shuffling a few thousand pixels.
    if (!shuffle)
    {
        const bool sourceIntensity = source.IsIntensity();
        // An intensity source feeds the same bits to red, green and blue, so the row code need not
        // know about it.
        MakeUnpack(unpack[0], sourceIntensity ? source.intensity : source.red, 0);
        MakeUnpack(unpack[1], sourceIntensity ? source.intensity : source.green, 0);
        MakeUnpack(unpack[2], sourceIntensity ? source.intensity : source.blue, 0);
        MakeUnpack(unpack[3], source.alpha, 0xFF);
        for (int channel = 0; channel < 5; ++channel)
            MakePack(pack[channel], destinationMasks[channel]);
    }
    const uint32_t sourceMasks[4] = { source.red, source.green, source.blue, source.alpha };
    for (int k = 0; k < 4; ++k)
    {
        // Bytes that no destination channel claims keep these values and are written as 0.
        byteSource[k] = -1;
        byteConstant[k] = 0;
    }
    if (shuffle)
    {
        for (int channel = 0; channel < 4; ++channel)
        {
            const int k = ByteOf(destinationMasks[channel]);
            if (k < 0)
                continue;
            // From blue, green, red, alpha order to the canonical one this gives 2, 1, 0, 3. From
            // a 24-bit source without alpha, the alpha byte gets -1 and so the constant 0xFF.
            byteSource[k] = ByteOf(sourceMasks[channel]);
            byteConstant[k] = channel == 3 ? 0xFF : 0;
        }
    }
    // The same shuffle for four pixels at once; bytes past the four
    // destination pixels take zeros.
    const int sourceBytes = source.BytesPerPixel(), destinationBytes = destination.BytesPerPixel();
    for (int i = 0; i < 16; ++i)
    {
        const int pixel = i / destinationBytes, k = i % destinationBytes;
        const bool inside = shuffle && pixel < 4 && byteSource[k] >= 0;
        // For three-byte pixels to four-byte ones in the same channel order, the mask begins 0, 1,
        // 2, -128, 3, 4, 5, -128. The largest index is 3 * 4 + 3 = 15, so it stays within 16
        // source bytes.
        shuffleMask[i] = inside ? int8_t(pixel * sourceBytes + byteSource[k]) : int8_t(-128);
        shuffleConstant[i] = shuffle && pixel < 4 && byteSource[k] < 0 ? byteConstant[k] : 0;
    }
    m_Row = PickRow(source.BytesPerPixel(), destination.BytesPerPixel(), shuffle, destinationIsIntensity);
    // Other pairs of formats use the ordinary row function, so ConvertRowIntoFreshMemory can be
    // called for them too.
    m_RowIntoFreshMemory = shuffle && sourceBytes == 4 && destinationBytes == 4 ? &ByteShuffleRowIntoFreshMemory : m_Row;
}

// Works from the masks and not from the pack tables, which are unset when the converter shuffles
// bytes. The result is the value the table rows would write for the same colour.
uint32_t Converter::Pack(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) const
{
    uint32_t out = PackChannel(destinationMasks[3], alpha);
    if (destinationIsIntensity)
        out |= PackChannel(destinationMasks[4], uint32_t(GreyValue(red, green, blue)));
    else
        out |= PackChannel(destinationMasks[0], red) | PackChannel(destinationMasks[1], green) |
               PackChannel(destinationMasks[2], blue);
    return out;
}
}
}

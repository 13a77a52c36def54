// Operations on one surface: clearing chosen channels and flipping rows.
#include <algorithm>
#include <cstring>
#include <vector>

#include "External/pixelblit/converter.h"
#include "External/pixelblit/pixelblit.h"

namespace pixelblit
{
namespace
{
// `value` must have no bits inside `keep`, since the two are joined by OR. Only width * Bytes
// bytes of each row are touched, so padding up to the pitch stays as it was.
template<int Bytes>
void FillMasked(const Surface& surface, uint32_t value, uint32_t keep)
{
    for (int y = 0; y < surface.height; ++y)
    {
        uint8_t* p = surface.data + static_cast<ptrdiff_t>(y) * surface.pitch;
        for (int x = 0; x < surface.width; ++x, p += Bytes)
            detail::StorePixel<Bytes>(p, (detail::LoadPixel<Bytes>(p) & keep) | value);
    }
}
}

bool Clear(const Surface& surface, const uint8_t rgba[4], int channels)
{
    if (surface.data == nullptr || surface.width <= 0 || surface.height <= 0)
        return false;
    const PixelFormat& format = surface.format;
    if (format.isFloat || !detail::IsSupportedFormat(format))
        return false;
    // Collects the bits to overwrite; all others, including bits that belong to no channel,
    // survive through `keep`. With an alpha mask of 0xFF000000 and kClearAlpha alone, `keep` is
    // 0x00FFFFFF. With neither flag the pixels are written back unchanged and the result is still
    // true.
    uint32_t written = 0;
    if (channels & kClearColor)
        written |= format.red | format.green | format.blue | format.intensity;
    if (channels & kClearAlpha)
        written |= format.alpha;
    const detail::Converter converter(format, detail::CanonicalFormat());
    const uint32_t value = converter.Pack(rgba[0], rgba[1], rgba[2], rgba[3]) & written;
    const uint32_t keep = ~written;
    switch (format.BytesPerPixel())
    {
    case 1: FillMasked<1>(surface, value, keep); break;
    case 2: FillMasked<2>(surface, value, keep); break;
    case 3: FillMasked<3>(surface, value, keep); break;
    default: FillMasked<4>(surface, value, keep); break;
    }
    return true;
}

// Swaps rows from the outside in through one scratch row: of five rows, 0 and 4 then 1 and 3
// change places, and row 2 stays. Bytes move uninterpreted, so the channel layout does not matter.
void FlipVertically(const Surface& surface)
{
    if (surface.data == nullptr || surface.height <= 1)
        return;
    // A negative width is raised to 0 first, as it would turn into a huge size_t.
    const size_t rowBytes = size_t(std::max(surface.width, 0)) * surface.format.BytesPerPixel();
    std::vector<uint8_t> scratch(rowBytes);
    for (int top = 0, bottom = surface.height - 1; top < bottom; ++top, --bottom)
    {
        uint8_t* a = surface.data + static_cast<ptrdiff_t>(top) * surface.pitch;
        uint8_t* b = surface.data + static_cast<ptrdiff_t>(bottom) * surface.pitch;
        std::memcpy(scratch.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, scratch.data(), rowBytes);
    }
}
}

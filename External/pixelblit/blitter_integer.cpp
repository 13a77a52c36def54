// Blits between integer formats: plain copies, conversions, and nearest and
// bilinear scaling in 16.16 fixed point.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "External/pixelblit/converter.h"
#include "External/pixelblit/pixelblit.h"
#include "External/pixelblit/simd.h"
#include "Runtime/Utilities/LogAssert.h"

namespace pixelblit
{
namespace
{
using detail::Converter;

// The offset is worked out in ptrdiff_t, so that y times pitch does not overflow an int on large
// surfaces.
uint8_t* Row(const Surface& surface, int y)
{
    return surface.data + static_cast<ptrdiff_t>(y) * surface.pitch;
}

// A linear walk over source coordinates in 16.16 fixed point: destination pixel i samples at start
// + i * step. The fields are 64 bits wide because a source size of 32768 or more, shifted left by
// 16, no longer fits in an int.
struct Axis
{
    int64_t start;
    int64_t step;
};

// Each destination pixel samples the middle of the source span it stands for. Going from 4 to 2
// gives step 0x20000 and start 0x10000, so pixels 1 and 3; going from 2 to 4 gives pixels 0, 0, 1,
// 1. The step is truncated, so the last sample stays below the source size and needs no clamp.
Axis NearestAxis(int source, int destination)
{
    const int64_t step = (int64_t(source) << 16) / destination;
    return { step / 2, step };
}

// Reductions sample the centres of the source pixels they cover;
// enlargements put the first and last destination pixels on the first and
// last source pixels.
Axis BilinearAxis(int source, int destination)
{
    if (destination < source)
    {
        const int64_t step = (int64_t(source) << 16) / destination;
        // Whole coordinates are pixel centres here, hence the half pixel taken off: 4 pixels to 2
        // sample at 0.5 and 2.5. The step is at least 0x10000 in a reduction, so the start is not
        // negative.
        return { step / 2 - 0x8000, step };
    }
    // The max avoids a division by zero when both sizes are 1. The truncated step may end a hair
    // short of the last pixel: 2 to 4 gives step 21845 and a last coordinate of 65535, which is
    // pixel 0 with fraction 0xFFFF.
    return { 0, (int64_t(source - 1) << 16) / std::max(destination - 1, 1) };
}

// The region both surfaces cover, from the first pixel of row 0, walked in
// runs of pixels that follow one another in both: the whole region at once
// when the rows of both are `width` pixels apart and the two regions lie
// apart (rows copied one by one over each other give another result), else
// row by row.
class Overlap
{
public:
    Overlap(const Surface& destination, const Surface& source)
        : m_Destination(destination), m_Source(source)
    {
        const int width = std::min(destination.width, source.width);
        const int height = std::min(destination.height, source.height);
        const int64_t pixels = int64_t(width) * height;
        const int destinationBytes = destination.format.BytesPerPixel();
        const int sourceBytes = source.format.BytesPerPixel();
        // With four-byte pixels and a shared region of 100 by 50, two pitches of 400 make one run
        // of 5000 pixels, while a pitch of 416 on either side makes 50 runs of 100.
        const bool gapless = destination.pitch == width * destinationBytes && source.pitch == width * sourceBytes;
        const uintptr_t to = reinterpret_cast<uintptr_t>(destination.data);
        const uintptr_t from = reinterpret_cast<uintptr_t>(source.data);
        // The byte ranges are half open, so regions that merely touch count as apart. The sizes
        // assume rows without gaps, which is why this is used together with gapless.
        const bool apart = to + uint64_t(pixels) * destinationBytes <= from || from + uint64_t(pixels) * sourceBytes <= to;
        // The limit keeps the pixel count of a single run within the int that holds it.
        m_Whole = gapless && apart && pixels <= INT32_MAX;
        m_Runs = m_Whole ? 1 : height;
        m_RunPixels = m_Whole ? int(pixels) : width;
    }

    int Runs() const { return m_Runs; }
    int RunPixels() const { return m_RunPixels; }
    size_t DestinationBytes() const
    {
        // The product is the size of the region whichever way it was split, so the streaming
        // threshold does not depend on the pitch.
        return size_t(m_Runs) * size_t(m_RunPixels) * size_t(m_Destination.format.BytesPerPixel());
    }
    // A run number doubles as a row number: the single run of a whole region is 0 and starts at
    // row 0.
    uint8_t* DestinationRun(int run) const { return Row(m_Destination, run); }
    const uint8_t* SourceRun(int run) const { return Row(m_Source, run); }

private:
    // The surfaces are referenced, not copied, so they must outlive this object.
    const Surface& m_Destination;
    const Surface& m_Source;
    bool m_Whole;
    int m_Runs;
    int m_RunPixels;
};

// Formats must be equal. A row may overlap its own source when both surfaces share memory, which
// memmove allows and memcpy does not.
void CopyOverlap(const Overlap& overlap, int bytesPerPixel)
{
    const size_t runBytes = size_t(overlap.RunPixels()) * bytesPerPixel;
    for (int run = 0; run < overlap.Runs(); ++run)
        std::memmove(overlap.DestinationRun(run), overlap.SourceRun(run), runBytes);
}

// Every byte of its four-byte pixels is a channel's, so that a copy is the
// identity shuffle (streamed into fresh memory).
bool CopiesAsShuffle(const PixelFormat& format)
{
    // A byte that no channel claims would come out of the shuffle as 0, whereas a copy keeps it. A
    // 32-bit format without alpha therefore fails this test and is copied.
    return format.BytesPerPixel() == 4 && detail::IsByteFormat(format) &&
           (format.red | format.green | format.blue | format.alpha) == 0xFFFFFFFFu;
}

bool StreamsInto(const Overlap& overlap, BlitDestination destinationKind)
{
    return destinationKind == kBlitDestinationFresh && overlap.DestinationBytes() >= kBlitStreamedBytes;
}

void ConvertOverlap(const Overlap& overlap, const Converter& converter, BlitDestination destinationKind)
{
    if (StreamsInto(overlap, destinationKind))
    {
        for (int run = 0; run < overlap.Runs(); ++run)
            converter.ConvertRowIntoFreshMemory(overlap.DestinationRun(run), overlap.SourceRun(run), overlap.RunPixels());
        // One fence after the last run is enough: it orders the streamed stores of the whole
        // region before the caller hands the memory on.
        detail::FenceStreamedStores();
        return;
    }
    for (int run = 0; run < overlap.Runs(); ++run)
        converter.ConvertRow(overlap.DestinationRun(run), overlap.SourceRun(run), overlap.RunPixels());
}

// Scales by picking whole pixels in the source format. A null converter means equal formats, and
// the pixels go straight to the destination; otherwise a row is gathered first and converted in
// one call.
void BlitNearest(const Surface& destination, const Surface& source, const Converter* converter)
{
    const int bytes = source.format.BytesPerPixel();
    const Axis ax = NearestAxis(source.width, destination.width);
    const Axis ay = NearestAxis(source.height, destination.height);
    std::vector<int> columns(destination.width);
    for (int x = 0; x < destination.width; ++x)
        columns[x] = int((ax.start + x * ax.step) >> 16) * bytes;
    std::vector<uint8_t> gathered(converter ? size_t(destination.width) * bytes : 0);
    for (int y = 0; y < destination.height; ++y)
    {
        const uint8_t* sourceRow = Row(source, int((ay.start + y * ay.step) >> 16));
        uint8_t* out = converter ? gathered.data() : Row(destination, y);
        for (int x = 0; x < destination.width; ++x)
            std::memcpy(out + size_t(x) * bytes, sourceRow + columns[x], bytes);
        if (converter)
            converter->ConvertRow(Row(destination, y), gathered.data(), destination.width);
    }
}

// Bilinear filtering works on byte components: the source's own bytes when
// its channels are whole bytes, otherwise the rows expanded to canonical
// RGBA. Blends round to nearest.
class BilinearScaler
{
public:
    // Picks the working format, then prepares the column table that the rows share. Converting out
    // of the working format is skipped when it already is the destination format.
    BilinearScaler(const Surface& destination, const Surface& source)
        : m_Destination(destination)
        , m_Source(source)
        , m_Direct(detail::IsByteFormat(source.format))
        , m_Components(m_Direct ? source.format.BytesPerPixel() : 4)
        , m_Expand(detail::CanonicalFormat(), source.format)
        , m_Pack(destination.format, m_Direct ? source.format : detail::CanonicalFormat())
        , m_PackIsCopy((m_Direct ? source.format : detail::CanonicalFormat()) == destination.format)
    {
        const size_t rowComponents = size_t(source.width) * m_Components;
        for (int i = 0; i < 2; ++i)
        {
            m_Rows[i].resize(m_Direct ? 0 : rowComponents);
            // No row has index -1, so the first request for a slot expands its row.
            m_RowIndex[i] = -1;
        }
        m_Vertical.resize(rowComponents);
        m_Output.resize(size_t(destination.width) * m_Components);

        const Axis ax = BilinearAxis(source.width, destination.width);
        m_Columns.resize(destination.width);
        for (int x = 0; x < destination.width; ++x)
        {
            const int64_t u = ax.start + x * ax.step;
            const int x0 = int(u >> 16);
            // The right neighbour is clamped to the last pixel, so a sample there blends that
            // pixel with itself.
            m_Columns[x] = { x0 * m_Components, std::min(x0 + 1, source.width - 1) * m_Components, uint32_t(u & 0xFFFF) };
        }
        // An exact halving averages neighbouring pixels.
        m_HalvingColumns = true;
        // Going from 4 to 2 gives the pairs (0, 1) and (2, 3) with fraction 0x8000. The table
        // itself is tested, so the fast path runs only where it reads the same pixels with the
        // same weights.
        for (int x = 0; x < destination.width; ++x)
            m_HalvingColumns = m_HalvingColumns && m_Columns[x].first == 2 * x * m_Components &&
                               m_Columns[x].second == (2 * x + 1) * m_Components && m_Columns[x].fraction == 0x8000;
    }

    // Blends two source rows vertically at source width, then blends the result horizontally to
    // destination width, and finally packs it if the formats differ.
    void Run()
    {
        const Axis ay = BilinearAxis(m_Source.height, m_Destination.height);
        for (int y = 0; y < m_Destination.height; ++y)
        {
            const int64_t v = ay.start + y * ay.step;
            const int y0 = int(v >> 16);
            const int y1 = std::min(y0 + 1, m_Source.height - 1);
            const uint32_t fy = uint32_t(v & 0xFFFF);
            // The two rows use separate slots, so expanding one does not overwrite the other, in
            // whichever order the arguments are evaluated.
            const uint8_t* blended = BlendRows(SourceRow(y0, 0), SourceRow(y1, 1), fy);
            uint8_t* out = m_PackIsCopy ? Row(m_Destination, y) : m_Output.data();
            switch (m_Components)
            {
            case 1: BlendColumns<1>(out, blended); break;
            case 2: BlendColumns<2>(out, blended); break;
            case 3: BlendColumns<3>(out, blended); break;
            default: BlendColumns<4>(out, blended); break;
            }
            if (!m_PackIsCopy)
                m_Pack.ConvertRow(Row(m_Destination, y), m_Output.data(), m_Destination.width);
        }
    }

private:
    struct Column
    {
        int first;
        int second;
        uint32_t fraction;
    };

    // The weights add up to 0x10000 and 0x8000 rounds: 10 and 20 at fraction 0x4000 give 12.5,
    // stored as 13. The largest sum, 255 * 0x10000 + 0x8000, fits in 32 bits.
    static uint8_t Lerp(uint32_t a, uint32_t b, uint32_t f)
    {
        return uint8_t((a * (0x10000 - f) + b * f + 0x8000) >> 16);
    }

    // Returns row y in the working format. An expanded row stays valid until its slot is asked for
    // another one; enlargements often ask for the same row several times in succession and then
    // expand it once.
    const uint8_t* SourceRow(int y, int slot)
    {
        if (m_Direct)
            return Row(m_Source, y);
        if (m_RowIndex[slot] != y)
        {
            m_Expand.ConvertRow(m_Rows[slot].data(), Row(m_Source, y), m_Source.width);
            m_RowIndex[slot] = y;
        }
        return m_Rows[slot].data();
    }

    // Half way, the blend is the average rounded up.
    static uint8_t Average(uint32_t a, uint32_t b)
    {
        // Equals Lerp at fraction 0x8000, so the halving paths give the same pixels as the general
        // ones: 10 and 13 give 12 either way.
        return uint8_t((a + b + 1) >> 1);
    }

    const uint8_t* BlendRows(const uint8_t* first, const uint8_t* second, uint32_t f)
    {
        // The result may be the source's own memory, so callers must treat it as read-only.
        if (f == 0)
            return first;
        const int count = int(m_Vertical.size());
        uint8_t* out = m_Vertical.data();
        if (f == 0x8000)
        {
            // AverageBytes returns how many bytes it has done; the loop finishes the rest.
            for (int i = detail::AverageBytes(out, first, second, count); i < count; ++i)
                out[i] = Average(first[i], second[i]);
            return out;
        }
        for (int i = 0; i < count; ++i)
            out[i] = Lerp(first[i], second[i], f);
        return out;
    }

    template<int Components>
    void BlendColumns(uint8_t* out, const uint8_t* row) const
    {
        // Output pixel x averages source pixels 2x and 2x + 1, which start at bytes 8x and 8x + 4.
        if (Components == 4 && m_HalvingColumns)
        {
            const int count = int(m_Columns.size());
            for (int x = detail::AveragePixelPairs(out, row, count); x < count; ++x)
                for (int k = 0; k < 4; ++k)
                    out[x * 4 + k] = Average(row[x * 8 + k], row[x * 8 + 4 + k]);
            return;
        }
        for (const Column& c : m_Columns)
        {
            const uint8_t* a = row + c.first;
            const uint8_t* b = row + c.second;
            for (int k = 0; k < Components; ++k)
                out[k] = Lerp(a[k], b[k], c.fraction);
            out += Components;
        }
    }

    const Surface& m_Destination;
    const Surface& m_Source;
    // Members are initialised in the order of declaration, and the component count and the packing
    // are derived from this one, so it must stay ahead of them.
    const bool m_Direct;
    const int m_Components;
    const Converter m_Expand;
    const Converter m_Pack;
    const bool m_PackIsCopy;
    std::vector<uint8_t> m_Rows[2];
    int m_RowIndex[2];
    std::vector<uint8_t> m_Vertical;
    std::vector<uint8_t> m_Output;
    std::vector<Column> m_Columns;
    bool m_HalvingColumns;
};

bool IsEmpty(const Surface& surface)
{
    return surface.data == nullptr || surface.width <= 0 || surface.height <= 0;
}
}

bool Blit(const Surface& destination, const Surface& source, BlitFilter filter, BlitDestination destinationKind)
{
    if (IsEmpty(destination) || IsEmpty(source))
        return false;
    // Past this point a pixel has 1 to 4 bytes, or 16 for a float format.
    if (!detail::IsSupportedFormat(destination.format) || !detail::IsSupportedFormat(source.format))
        return false;
    const bool converting = destination.format != source.format;
    const bool resizing = destination.width != source.width || destination.height != source.height;
    const bool scaling = filter != kBlitNoScaling && resizing;
    // Equal formats are copied before the float test, so float surfaces can be copied but not
    // converted or scaled.
    if (!converting && !scaling)
    {
        const Overlap overlap(destination, source);
        if (StreamsInto(overlap, destinationKind) && CopiesAsShuffle(destination.format))
            ConvertOverlap(overlap, Converter(destination.format, source.format), destinationKind);
        else
            CopyOverlap(overlap, source.format.BytesPerPixel());
        return true;
    }
    if (destination.format.isFloat || source.format.isFloat)
    {
        ErrorString("Float blitting is not supported in the standalone player");
        return false;
    }
    if (!scaling)
    {
        // Both temporaries live until the call returns, so passing them by reference is sound.
        ConvertOverlap(Overlap(destination, source), Converter(destination.format, source.format), destinationKind);
        return true;
    }
    if (filter == kBlitNearest)
    {
        if (converting)
        {
            const Converter converter(destination.format, source.format);
            BlitNearest(destination, source, &converter);
        }
        else
            BlitNearest(destination, source, nullptr);
        return true;
    }
    BilinearScaler(destination, source).Run();
    return true;
}
}

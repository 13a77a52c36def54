/*
 * Checks pixel format conversion, scaling and clearing by comparing the output with an independent
 * result: pixman, the same blit by another path, the scalar loops, or arithmetic written out in
 * the test. Some tests go through the engine's BlitImage and image references, others call the
 * pixelblit functions on surfaces directly. Source pixels come from fixed seeds or literal values,
 * so a failure repeats. The vector level is the state that outlives a call: tests that change it
 * put the former level back, since later tests run at whatever level is set.
 */
#include "External/pixelblit/pixelblit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <pixman.h>

#include "External/pixelblit/converter.h"
#include "External/pixelblit/simd.h"
#include "Runtime/Graphics/Image.h"
#include "Tests/Support/RandomBytes.h"

namespace
{
// The engine's formats 1-8 as pixman sees the same bytes (little-endian
// words), with their channel masks.
struct EngineFormat
{
    // The masks apply to a pixel read with its first byte in the lowest bits. Pixman names
    // channels from the highest bits down, so RGB24, with red in its first byte, is b8g8r8 there.
    TextureFormat format;
    pixman_format_code_t pixman;
    // A zero mask marks a channel the format lacks; it must be skipped before calling Channel.
    uint32_t masks[4];  // red, green, blue, alpha
};

const EngineFormat kFormats[] = {
    { kTexFormatAlpha8, PIXMAN_a8, { 0, 0, 0, 0xFF } },
    { kTexFormatARGB4444, PIXMAN_a4r4g4b4, { 0x0F00, 0x00F0, 0x000F, 0xF000 } },
    { kTexFormatRGB24, PIXMAN_b8g8r8, { 0x0000FF, 0x00FF00, 0xFF0000, 0 } },
    { kTexFormatRGBA32, PIXMAN_a8b8g8r8, { 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000 } },
    { kTexFormatARGB32, PIXMAN_b8g8r8a8, { 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF } },
    { kTexFormatRGB565, PIXMAN_r5g6b5, { 0xF800, 0x07E0, 0x001F, 0 } },
    { kTexFormat8, PIXMAN_b8g8r8, { 0x0000FF, 0x00FF00, 0xFF0000, 0 } },
};

// Assembles a pixel of up to four bytes, lowest byte first: 0x34, 0x12 gives 0x1234. Going byte by
// byte needs no alignment and does not read past a three-byte pixel at the end of a buffer.
uint32_t ReadWord(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

// Shifts the channel down to start at bit 0: pixel 0x07E0 with mask 0x07E0 gives 63. The mask must
// not be zero, as counting the trailing zeros of 0 is undefined.
uint32_t Channel(uint32_t pixel, uint32_t mask)
{
    return (pixel & mask) >> __builtin_ctz(mask);
}

// Every pair of formats converts a random image with padded rows as pixman
// does, within one step of each destination channel.
TEST(PixelBlit, EveryFormatPairAgreesWithPixman)
{
    // An odd width leaves a remainder for loops that take 4, 8 or 16 pixels at a time: 37 is 32 +
    // 5.
    const int width = 37, height = 23;
    std::mt19937 random(5);
    for (const EngineFormat& from : kFormats)
        for (const EngineFormat& to : kFormats)
        {
            const int fromBytes = GetBytesPerPixel(from.format), toBytes = GetBytesPerPixel(to.format);
            // pixman wants rows in whole 32-bit words.
            const int fromPitch = (width * fromBytes + 3) / 4 * 4 + 4;
            // The source has one word more per row than this. Three-byte pixels need 37 x 3 = 111
            // bytes, so source rows are 116 apart and destination rows 112, and mixing up the two
            // pitches would show.
            const int toPitch = (width * toBytes + 3) / 4 * 4;
            // Both pitches are multiples of four, so the division is exact, and word storage gives
            // pixman aligned rows.
            std::vector<uint32_t> source(size_t(fromPitch) * height / 4);
            for (uint32_t& w : source)
                w = random();
            std::vector<uint32_t> ours(size_t(toPitch) * height / 4, 0), reference(ours.size(), 0);

            ImageReference in(width, height, fromPitch, from.format, source.data());
            ImageReference out(width, height, toPitch, to.format, ours.data());
            BlitImage(out, in, kImageBlitNoScaling);

            pixman_image_t* pixmanIn = pixman_image_create_bits(from.pixman, width, height, source.data(), fromPitch);
            pixman_image_t* pixmanOut = pixman_image_create_bits(to.pixman, width, height, reference.data(), toPitch);
            // The SRC operator replaces the destination instead of blending over it. Pixman reads
            // a source without alpha as opaque, so the engine's blit has to fill in full alpha as
            // well.
            pixman_image_composite32(PIXMAN_OP_SRC, pixmanIn, nullptr, pixmanOut, 0, 0, 0, 0, 0, 0, width, height);
            // Releases only pixman's descriptions; the pixels belong to the vectors and are
            // compared below.
            pixman_image_unref(pixmanIn);
            pixman_image_unref(pixmanOut);

            const uint8_t* a = reinterpret_cast<const uint8_t*>(ours.data());
            const uint8_t* b = reinterpret_cast<const uint8_t*>(reference.data());
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    const uint32_t got = ReadWord(a + y * toPitch + x * toBytes, toBytes);
                    const uint32_t expected = ReadWord(b + y * toPitch + x * toBytes, toBytes);
                    for (int c = 0; c < 4; ++c)
                    {
                        if (to.masks[c] == 0)
                            continue;
                        // The values become signed before the subtraction, so a smaller result
                        // does not wrap around. The allowance is in the channel's own steps: 1 in
                        // a five-bit channel is about 8 of 255.
                        const int diff = int(Channel(got, to.masks[c])) - int(Channel(expected, to.masks[c]));
                        ASSERT_LE(std::abs(diff), 1) << "format " << from.format << " -> " << to.format << " pixel "
                                                     << x << "," << y << " channel " << c;
                    }
                }
        }
}

// Images whose rows follow one another without gaps are converted as one
// run of pixels; every format pair gives what it gives row by row (the
// same pixels with padded rows, which go one row at a time).
TEST(PixelBlit, GaplessImagesConvertAsTheirRowsDo)
{
    struct Size
    {
        int width, height;
    };
    // Covers a lone pixel, a single column, short rows that are joined into a longer run, and rows
    // already long by themselves.
    const Size sizes[] = { { 1, 1 }, { 1, 9 }, { 7, 3 }, { 37, 23 }, { 256, 2 } };
    for (const EngineFormat& from : kFormats)
        for (const EngineFormat& to : kFormats)
            for (const Size& size : sizes)
            {
                const int fromBytes = GetBytesPerPixel(from.format), toBytes = GetBytesPerPixel(to.format);
                const int fromRow = size.width * fromBytes, toRow = size.width * toBytes;
                const std::vector<uint8_t> source = RandomBytes(size_t(fromRow) * size.height, 21);
                // Five extra bytes a row also shift the start of each following row to a different
                // alignment, while the pixels stay those of the gapless source.
                std::vector<uint8_t> padded(size_t(fromRow + 5) * size.height);
                for (int y = 0; y < size.height; ++y)
                    std::memcpy(&padded[size_t(y) * (fromRow + 5)], &source[size_t(y) * fromRow], fromRow);

                std::vector<uint8_t> whole(size_t(toRow) * size.height, 0xCD);
                std::vector<uint8_t> byRows(size_t(toRow + 3) * size.height, 0xCD);
                // The image reference takes a writable pointer; this image serves only as the
                // source of the blit.
                ImageReference in(size.width, size.height, fromRow, from.format, const_cast<uint8_t*>(source.data()));
                ImageReference out(size.width, size.height, toRow, to.format, whole.data());
                BlitImage(out, in, kImageBlitNoScaling);
                ImageReference paddedIn(size.width, size.height, fromRow + 5, from.format, padded.data());
                ImageReference paddedOut(size.width, size.height, toRow + 3, to.format, byRows.data());
                BlitImage(paddedOut, paddedIn, kImageBlitNoScaling);
                // The two results have different pitches, so they are compared a row at a time and
                // the three padding bytes are left out.
                for (int y = 0; y < size.height; ++y)
                    ASSERT_EQ(0, std::memcmp(&whole[size_t(y) * toRow], &byRows[size_t(y) * (toRow + 3)], toRow))
                        << "format " << from.format << " -> " << to.format << ", " << size.width << "x" << size.height
                        << ", row " << y;
            }
}

// A copy onto itself shifted by a row still goes row by row, first row
// first: every row ends up holding the first.
TEST(PixelBlit, GaplessCopyOverItselfGoesRowByRow)
{
    // The buffer has five rows: the source covers rows 0 to 3 and the destination rows 1 to 4.
    // Copying row 0 to 1, then 1 to 2, carries the first row down, whereas moving the block as a
    // whole would leave the old row 1 in row 2.
    const int width = 5, height = 4, rowBytes = width * 4;
    std::vector<uint8_t> pixels = RandomBytes(size_t(rowBytes) * (height + 1), 33);
    const std::vector<uint8_t> first(pixels.begin(), pixels.begin() + rowBytes);
    ImageReference in(width, height, rowBytes, kTexFormatRGBA32, pixels.data());
    ImageReference out(width, height, rowBytes, kTexFormatRGBA32, pixels.data() + rowBytes);
    BlitImage(out, in, kImageBlitNoScaling);
    // The bound is inclusive to take in the fifth row, which belongs to the destination only.
    for (int y = 0; y <= height; ++y)
        EXPECT_EQ(0, std::memcmp(&pixels[size_t(y) * rowBytes], first.data(), rowBytes)) << "row " << y;
}

// Runs the body at every vector level the processor has, the widest last,
// and puts the processor's own level back.
template<class Body>
void AtEveryVectorLevel(Body body)
{
    using namespace pixelblit::detail;
    // Saved first, because the loop overwrites the level.
    const VectorLevel own = GetVectorLevel();
    for (VectorLevel level : { kVectorScalar, kVectorSSSE3, kVectorAVX2 })
    {
        SetVectorLevel(level);
        // Reading the level back tells whether the request took effect; a level that was not taken
        // is passed over without running the body.
        if (GetVectorLevel() == level)
            body(level);
    }
    // A fatal assertion inside the body returns from the body alone, so the remaining levels still
    // run and this line is still reached.
    SetVectorLevel(own);
}

// The vector shuffles, plain and streamed into fresh memory, write the
// scalar loops' bytes for every count around the vector widths, every
// alignment of either side, and nothing outside the pixels.
TEST(PixelBlit, ShufflesAtEveryVectorLevelWriteTheScalarBytes)
{
    using namespace pixelblit;
    const PixelFormat rgba = MakeFormat(32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
    const PixelFormat argb = MakeFormat(32, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF);
    const PixelFormat bgr = MakeFormat(24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    struct Pair
    {
        PixelFormat to, from;
    };
    // Covers reordering within four bytes, both ways, a plain copy, widening from three bytes with
    // no source alpha, and narrowing to three bytes with alpha dropped.
    const Pair pairs[] = { { rgba, argb }, { argb, rgba }, { rgba, rgba }, { rgba, bgr }, { bgr, argb } };
    // Bytes kept free on each side of the output to catch stray writes.
    const int kGuard = 40;
    // The largest read starts at offset 3 and takes 80 x 4 bytes, ending at 323 of these 328.
    const std::vector<uint8_t> source = RandomBytes(80 * 4 + 8, 41);
    for (const Pair& pair : pairs)
    {
        const detail::Converter converter(pair.to, pair.from);
        const int toBytes = pair.to.BytesPerPixel(), fromBytes = pair.from.BytesPerPixel();
        // Starts at 0, where the conversion must write nothing, and passes through the lengths
        // where a vector loop hands over to its remainder.
        for (int count = 0; count <= 80; ++count)
            for (int sourceOffset = 0; sourceOffset < 4; ++sourceOffset)
            {
                std::vector<uint8_t> expected(size_t(count) * toBytes);
                // SetVectorLevel returns the level it replaces, which goes back in two lines down.
                // The expected bytes are thus made once by the scalar loops, before the other
                // levels run.
                const detail::VectorLevel own = detail::SetVectorLevel(detail::kVectorScalar);
                converter.ConvertRow(expected.data(), source.data() + sourceOffset, count);
                detail::SetVectorLevel(own);
                AtEveryVectorLevel([&](detail::VectorLevel level) {
                    // 36 consecutive offsets from a 64-byte aligned buffer take in each position
                    // within a 32-byte vector.
                    for (int offset = 0; offset < 36; ++offset)
                        for (bool fresh : { false, true })
                        {
                            // At the last offset 80 four-byte pixels end at 40 + 35 + 320 = 395 of
                            // 464 bytes, which leaves 69 bytes of guard behind them.
                            alignas(64) uint8_t out[80 * 4 + 2 * kGuard + 64];
                            std::memset(out, 0xA5, sizeof(out));
                            uint8_t* to = out + kGuard + offset;
                            if (fresh)
                                converter.ConvertRowIntoFreshMemory(to, source.data() + sourceOffset, count);
                            else
                                converter.ConvertRow(to, source.data() + sourceOffset, count);
                            // Streaming stores are weakly ordered on x86, so the caller fences
                            // after the conversion and before looking at the bytes. The plain
                            // conversion takes the same path.
                            detail::FenceStreamedStores();
                            ASSERT_EQ(std::vector<uint8_t>(to, to + expected.size()), expected)
                                << "level " << level << " " << fromBytes << " -> " << toBytes << " bytes, " << count
                                << " pixels, offsets " << sourceOffset << "/" << offset << (fresh ? " fresh" : "");
                            // Covers the bytes before and after the pixels; for a count of 0 that
                            // is the entire buffer.
                            for (int i = 0; i < int(sizeof(out)); ++i)
                                if (out + i < to || out + i >= to + expected.size())
                                {
                                    // The position is reported relative to the first pixel:
                                    // negative is in front of it, and for three four-byte pixels
                                    // 12 is the first byte behind.
                                    ASSERT_EQ(out[i], 0xA5) << "byte " << i - kGuard - offset << " written";
                                }
                        }
                });
            }
    }
}

// Blits into fresh memory write what blits into memory in use write, at
// every vector level, below and above the size that streams, gapless or
// with padded rows.
TEST(PixelBlit, BlitsIntoFreshMemoryWriteWhatOtherBlitsWrite)
{
    struct Shape
    {
        // Padding is in bytes and is added to the source and the destination rows alike.
        int width, height, padding;
    };
    // 4 KB, and 76,800 and 70,228 bytes of four-byte pixels.
    const Shape shapes[] = { { 32, 32, 0 }, { 160, 120, 0 }, { 181, 97, 0 }, { 181, 97, 12 } };
    for (const EngineFormat& from : kFormats)
        for (const EngineFormat& to : kFormats)
            for (const Shape& shape : shapes)
            {
                const int fromBytes = GetBytesPerPixel(from.format), toBytes = GetBytesPerPixel(to.format);
                const int fromPitch = shape.width * fromBytes + shape.padding, toPitch = shape.width * toBytes + shape.padding;
                std::vector<uint8_t> source = RandomBytes(size_t(fromPitch) * shape.height, 43);
                ImageReference in(shape.width, shape.height, fromPitch, from.format, source.data());
                // Both outputs start with the same fill, so the comparison can run over the
                // padding too: bytes that one blit leaves alone must be left alone by the other.
                std::vector<uint8_t> expected(size_t(toPitch) * shape.height, 0x5A);
                ImageReference inUse(shape.width, shape.height, toPitch, to.format, expected.data());
                // The reference is written without the fresh memory flag, at the level the
                // processor normally uses.
                BlitImage(inUse, in, kImageBlitNoScaling);
                AtEveryVectorLevel([&](pixelblit::detail::VectorLevel level) {
                    // The extra 64 bytes make room for the 32 in front of the image and leave 32
                    // behind it.
                    std::vector<uint8_t> got(expected.size() + 64, 0x5A);
                    // A new script array's elements start 32 bytes into a block.
                    ImageReference fresh(shape.width, shape.height, toPitch, to.format, got.data() + 32);
                    BlitImage(fresh, in, kImageBlitNoScaling, kImageBlitIntoFreshMemory);
                    ASSERT_EQ(0, std::memcmp(got.data() + 32, expected.data(), expected.size()))
                        << "level " << level << ", format " << from.format << " -> " << to.format << ", "
                        << shape.width << "x" << shape.height << " + " << shape.padding;
                });
            }
}

// Grey formats take red x 0.299 + green x 0.587 + blue x 0.114, each
// truncated before the sum.
TEST(PixelBlit, GreyWeights)
{
    const pixelblit::PixelFormat rgb = pixelblit::MakeFormat(24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
    const pixelblit::PixelFormat grey = pixelblit::MakeIntensityFormat(8, 0xFF, 0);
    std::vector<uint8_t> source;
    std::vector<int> expected;
    for (int v = 0; v < 256; ++v)
    {
        // Three pixels for each value, pure red, pure green and pure blue, so each weight is
        // tested alone over its full range.
        source.insert(source.end(), { uint8_t(v), 0, 0, 0, uint8_t(v), 0, 0, 0, uint8_t(v) });
        // Integer division does the truncation: 255 gives 76, 149 and 29. White therefore comes to
        // 254, not 255.
        expected.insert(expected.end(), { v * 299 / 1000, v * 587 / 1000, v * 114 / 1000 });
    }
    std::mt19937 random(9);
    for (int i = 0; i < 256; ++i)
    {
        const int r = random() & 255, g = random() & 255, b = random() & 255;
        source.insert(source.end(), { uint8_t(r), uint8_t(g), uint8_t(b) });
        expected.push_back(r * 299 / 1000 + g * 587 / 1000 + b * 114 / 1000);
        // Checks the single-value function on mixed colours; the blit below must then agree with
        // the same list.
        EXPECT_EQ(pixelblit::GreyValue(r, g, b), expected.back());
    }
    // 256 x 3 pure pixels and 256 mixed ones make a single row of 1024.
    const int count = int(expected.size());
    std::vector<uint8_t> out(count);
    pixelblit::Surface in{ source.data(), count, 1, count * 3, rgb };
    pixelblit::Surface to{ out.data(), count, 1, count, grey };
    ASSERT_TRUE(pixelblit::Blit(to, in, pixelblit::kBlitNoScaling));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(int(out[i]), expected[i]) << "pixel " << i;

    // And back: the grey value is every colour channel.
    std::vector<uint8_t> back(size_t(count) * 3);
    pixelblit::Surface colour{ back.data(), count, 1, count * 3, rgb };
    ASSERT_TRUE(pixelblit::Blit(colour, to, pixelblit::kBlitNoScaling));
    // Pixel 300 is the pure red of value 100, whose grey is 29. All three channels must return as
    // 29, although the original green and blue were 0.
    EXPECT_EQ(back[3 * 300 + 0], out[300]);
    EXPECT_EQ(back[3 * 300 + 1], out[300]);
    EXPECT_EQ(back[3 * 300 + 2], out[300]);
}

TEST(PixelBlit, ClearingAGreyFormatWritesTheGreyValue)
{
    // 16 bits: grey in the low byte, alpha in the high one.
    const pixelblit::PixelFormat greyAlpha = pixelblit::MakeIntensityFormat(16, 0x00FF, 0xFF00);
    // Two pixels, each a grey byte followed by its alpha: 1 with 2, and 3 with 4.
    uint8_t pixels[4] = { 1, 2, 3, 4 };
    pixelblit::Surface surface{ pixels, 2, 1, 4, greyAlpha };
    const uint8_t colour[4] = { 200, 100, 50, 7 };
    // Clearing the colour alone must keep the alpha bytes, so 2 and 4 survive until the second
    // clear.
    ASSERT_TRUE(pixelblit::Clear(surface, colour, pixelblit::kClearColor));
    // 59 + 58 + 5.
    EXPECT_EQ(pixels[0], 122);
    EXPECT_EQ(pixels[1], 2);
    EXPECT_EQ(pixels[2], 122);
    EXPECT_EQ(pixels[3], 4);
    // Takes the fourth component, 7, and writes it to the high byte of each pixel.
    ASSERT_TRUE(pixelblit::Clear(surface, colour, pixelblit::kClearAlpha));
    EXPECT_EQ(pixels[1], 7);
    EXPECT_EQ(pixels[3], 7);
}

// Formats whose channels are not whole bytes are filtered in 8 bits a
// channel and narrowed with rounding.
TEST(PixelBlit, BilinearFilteringOfPackedFormats)
{
    const pixelblit::PixelFormat rgb565 = pixelblit::MakeFormat(16, 0xF800, 0x07E0, 0x001F, 0);
    // Red, black / black, black halved: red 255 -> 128 -> 64 -> 5 bits (64 x 31 + 127) / 255 = 8.
    uint16_t source[4] = { 0xF800, 0, 0, 0 };
    // Starts with all bits set, so the result also shows that green and blue were written as zero.
    uint16_t out = 0xFFFF;
    pixelblit::Surface in{ reinterpret_cast<uint8_t*>(source), 2, 2, 4, rgb565 };
    pixelblit::Surface to{ reinterpret_cast<uint8_t*>(&out), 1, 1, 2, rgb565 };
    ASSERT_TRUE(pixelblit::Blit(to, in, pixelblit::kBlitBilinear));
    EXPECT_EQ(out, 8 << 11);
}

// Halvings and other reductions of wide rows (long enough for the vector
// loops) follow the 16.16 blend: rows first, then columns, each rounded.
TEST(PixelBlit, BilinearReductionsFollowTheFixedPointBlend)
{
    struct Case
    {
        int sourceWidth, sourceHeight, width, height;
    };
    // Two exact halvings, a reduction by 8/3 in both directions, and one from 37 to 36 whose
    // fractions change from pixel to pixel.
    const Case cases[] = { { 64, 8, 32, 4 }, { 70, 6, 35, 3 }, { 64, 8, 24, 3 }, { 37, 5, 36, 2 } };
    const pixelblit::PixelFormat rgba = pixelblit::MakeFormat(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
    // Here f is the share of b in 1/65536, and 0x8000 rounds to nearest: 10 and 21 at f = 0x8000
    // give 15.5, which becomes 16.
    auto blend = [](int a, int b, int64_t f) { return int((a * (0x10000 - f) + b * f + 0x8000) >> 16); };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> source = RandomBytes(size_t(c.sourceWidth) * c.sourceHeight * 4, 12);
        std::vector<uint8_t> out(size_t(c.width) * c.height * 4);
        pixelblit::Surface in{ source.data(), c.sourceWidth, c.sourceHeight, c.sourceWidth * 4, rgba };
        pixelblit::Surface to{ out.data(), c.width, c.height, c.width * 4, rgba };
        ASSERT_TRUE(pixelblit::Blit(to, in, pixelblit::kBlitBilinear));
        // Source pixels per destination pixel in 16.16, truncated: 64 to 24 gives 174762, a little
        // under 2.6667.
        const int64_t stepX = (int64_t(c.sourceWidth) << 16) / c.width, stepY = (int64_t(c.sourceHeight) << 16) / c.height;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                // Maps the centre of the destination pixel to the source, less half a source
                // pixel. Halving has a step of 0x20000, so x = 0 gives 0x8000, midway between
                // pixels 0 and 1. A reduction has a step of at least 0x10000, so the position is
                // never negative and needs no lower clamp.
                const int64_t u = stepX / 2 - 0x8000 + x * stepX, v = stepY / 2 - 0x8000 + y * stepY;
                const int x0 = int(u >> 16), y0 = int(v >> 16);
                // The neighbour stops at the last column or row instead of leaving the image.
                const int x1 = std::min(x0 + 1, c.sourceWidth - 1), y1 = std::min(y0 + 1, c.sourceHeight - 1);
                for (int k = 0; k < 4; ++k)
                {
                    auto at = [&](int px, int py) { return int(source[(size_t(py) * c.sourceWidth + px) * 4 + k]); };
                    // Blends down each column before blending across, and the order shows in the
                    // rounding. For 0 2 above 1 1, halved, the columns give 1 and 2, then 2; going
                    // across first would give 1 and 1, then 1. A zero fraction takes the pixel as
                    // it is, which equals the blend with f = 0.
                    const int left = v & 0xFFFF ? blend(at(x0, y0), at(x0, y1), v & 0xFFFF) : at(x0, y0);
                    const int right = v & 0xFFFF ? blend(at(x1, y0), at(x1, y1), v & 0xFFFF) : at(x1, y0);
                    ASSERT_EQ(int(out[(size_t(y) * c.width + x) * 4 + k]), blend(left, right, u & 0xFFFF))
                        << c.sourceWidth << "x" << c.sourceHeight << " -> " << c.width << "x" << c.height << " at " << x
                        << "," << y;
                }
            }
    }
}

// Single pixels, rows and columns scaled up and down, each image in a heap
// block of exactly its size (the sanitizer builds catch a read past it):
// a blend never leaves the range of the source's channel, an enlargement
// keeps the source's corner pixels, and a single pixel fills the whole
// destination.
TEST(PixelBlit, BilinearScalingOfSmallSizesStaysWithinTheImage)
{
    struct Size
    {
        int width, height;
    };
    // Paired with the destinations below, these also give mixed cases, such as 1x5 to 3x1, wider
    // but lower.
    const Size sources[] = { { 1, 1 }, { 1, 2 }, { 2, 1 }, { 1, 5 }, { 5, 1 }, { 2, 2 }, { 3, 2 }, { 4, 3 } };
    const Size destinations[] = { { 1, 1 }, { 1, 3 }, { 3, 1 }, { 2, 2 }, { 1, 8 }, { 8, 1 }, { 5, 7 }, { 2, 1 } };
    const pixelblit::PixelFormat formats[] = {
        pixelblit::MakeFormat(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000),
        pixelblit::MakeFormat(24, 0xFF, 0xFF00, 0xFF0000, 0),
        pixelblit::MakeFormat(8, 0, 0, 0, 0xFF),
        pixelblit::MakeFormat(16, 0xF800, 0x07E0, 0x001F, 0),
    };
    uint32_t seed = 40;
    for (const pixelblit::PixelFormat& format : formats)
        for (const Size& from : sources)
            for (const Size& to : destinations)
            {
                const int bytes = format.BytesPerPixel();
                // A new seed for each combination, so the cases do not share one pattern.
                std::vector<uint8_t> source = RandomBytes(size_t(from.width) * from.height * bytes, ++seed);
                std::vector<uint8_t> out(size_t(to.width) * to.height * bytes, 0xEE);
                const pixelblit::Surface in{ source.data(), from.width, from.height, from.width * bytes, format };
                const pixelblit::Surface dest{ out.data(), to.width, to.height, to.width * bytes, format };
                SCOPED_TRACE(testing::Message() << bytes << " bytes a pixel, " << from.width << "x" << from.height
                                                << " -> " << to.width << "x" << to.height);
                ASSERT_TRUE(pixelblit::Blit(dest, in, pixelblit::kBlitBilinear));
                // With one source pixel there is nothing to blend, so the match is exact. It
                // includes 565, whose channels must survive the widening to 8 bits and back.
                if (from.width == 1 && from.height == 1)
                {
                    for (int i = 0; i < int(out.size()); ++i)
                        ASSERT_EQ(out[i], source[i % bytes]) << "byte " << i;
                    continue;
                }
                // Packed channels are blended in 8 bits and narrowed again.
                if (bytes == 2)
                    continue;
                // From here on k is both a byte and a channel. Two-byte pixels have been left out
                // because the green of 565 spans both bytes, so limits taken per byte would mean
                // nothing.
                auto at = [&](const std::vector<uint8_t>& image, int width, int x, int y, int k) {
                    return int(image[(size_t(y) * width + x) * bytes + k]);
                };
                for (int k = 0; k < bytes; ++k)
                {
                    // Starts with the limits reversed, so the first byte of the channel sets both.
                    int low = 255, high = 0;
                    for (size_t i = k; i < source.size(); i += bytes)
                        low = std::min(low, int(source[i])), high = std::max(high, int(source[i]));
                    for (int y = 0; y < to.height; ++y)
                        for (int x = 0; x < to.width; ++x)
                        {
                            const int value = at(out, to.width, x, y, k);
                            ASSERT_TRUE(value >= low && value <= high) << x << "," << y << " channel " << k;
                        }
                    // Only where neither side shrinks. With the centre mapping of the reduction
                    // test, 2 to 5 puts the outer centres at -0.3 and 1.3, beyond the source's
                    // outer centres at 0 and 1, so clamping yields the corner pixels unchanged. A
                    // reduction blends its corners with their neighbours.
                    if (to.width >= from.width && to.height >= from.height)
                    {
                        const int lastX = to.width - 1, lastY = to.height - 1;
                        const int fromX = from.width - 1, fromY = from.height - 1;
                        EXPECT_EQ(at(out, to.width, 0, 0, k), at(source, from.width, 0, 0, k));
                        EXPECT_EQ(at(out, to.width, lastX, 0, k), at(source, from.width, fromX, 0, k));
                        EXPECT_EQ(at(out, to.width, 0, lastY, k), at(source, from.width, 0, fromY, k));
                        EXPECT_EQ(at(out, to.width, lastX, lastY, k), at(source, from.width, fromX, fromY, k));
                    }
                }
            }
}

TEST(PixelBlit, RefusesEmptyAndUnknownSurfaces)
{
    const pixelblit::PixelFormat rgba = pixelblit::MakeFormat(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
    uint32_t a = 0x11223344, b = 0;
    const pixelblit::Surface good{ reinterpret_cast<uint8_t*>(&a), 1, 1, 4, rgba };
    // Each of the next three surfaces differs from a usable one in a single respect: no pixels, no
    // width, or a pixel size that is not a whole number of bytes.
    const pixelblit::Surface empty{ nullptr, 1, 1, 4, rgba };
    const pixelblit::Surface zero{ reinterpret_cast<uint8_t*>(&b), 0, 1, 4, rgba };
    const pixelblit::Surface twelveBits{ reinterpret_cast<uint8_t*>(&b), 1, 1, 4, pixelblit::MakeFormat(12, 0xF, 0xF0, 0xF00, 0) };
    EXPECT_FALSE(pixelblit::Blit(empty, good, pixelblit::kBlitNoScaling));
    // Uses the nearest mode, so the empty size is refused on a scaling path as well.
    EXPECT_FALSE(pixelblit::Blit(zero, good, pixelblit::kBlitNearest));
    EXPECT_FALSE(pixelblit::Blit(twelveBits, good, pixelblit::kBlitNoScaling));
    // This variable backs both the zero-width and the 12-bit surface, so it shows that a refused
    // blit writes nothing.
    EXPECT_EQ(b, 0u);
    const uint8_t colour[4] = { 1, 2, 3, 4 };
    EXPECT_FALSE(pixelblit::Clear(empty, colour, pixelblit::kClearColor));
    // Float pixels are refused by Clear even though the size, pitch and pointer are given. The
    // pitch is 16 bytes over a four-byte variable, so the refusal has to come before the first
    // write.
    EXPECT_FALSE(pixelblit::Clear(pixelblit::Surface{ reinterpret_cast<uint8_t*>(&b), 1, 1, 16, pixelblit::MakeFloatFormat() },
                                  colour, pixelblit::kClearColor));
}
}

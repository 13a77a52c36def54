/*
 * Tests the image views, blits, clears, pixel access, mip generation and compressed block copies
 * with small hand-made images. The expected result is either literal bytes worked out by hand or a
 * plain recomputation beside the call, such as a full DXT decode that single reads are compared
 * with. Buffers are filled with a marker byte first, so a write outside the intended area shows up
 * as a changed marker. Calls that must be refused run under a LogCapture, and LoggedOnly then asks
 * for exactly one entry with the right text and file. The cases sit in tables, and failure
 * messages print the inputs because one assertion serves many rows.
 */
#include "Runtime/Graphics/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/TextureDecompression.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RandomBytes.h"

namespace
{
// The file name expected on errors logged by the image code. Refused float blits are expected
// under a different name, so a test also tells which layer turned the call down.
const char* const kImageSource = "Runtime/Graphics/Image";

// Wraps the vector without copying it, with rows packed end to end. Results are read back from the
// vector itself, so it must hold height times row bytes and must not be resized or destroyed while
// the view is in use.
ImageReference View(std::vector<uint8_t>& bytes, int width, int height, TextureFormat format)
{
    return ImageReference(width, height, GetRowBytes(width, format), format, bytes.data());
}

// The single error a call logged, with the file it names.
::testing::AssertionResult LoggedOnly(const LogCapture& log, const std::string& message, const char* file)
{
    const std::vector<CapturedLogEntry> entries = log.Entries();
    // The count is checked before entries[0] is touched. No entry at all fails here, and so does a
    // second one, so a function that logs the same problem twice does not pass.
    if (entries.size() != 1)
        return ::testing::AssertionFailure() << entries.size() << " log entries, expected \"" << message << "\"";
    if (entries[0].message != message || entries[0].file != file)
        return ::testing::AssertionFailure() << "\"" << entries[0].message << "\" from " << entries[0].file;
    return ::testing::AssertionSuccess();
}

TEST(ImageReference, OnlyFormatsOneToEightWithAPositiveSizeHoldData)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
        bool hasData;
    };
    const Case cases[] = {
        { 4, 4, kTexFormatRGBA32, true }, { 4, 4, kTexFormat8, true }, { 4, 4, kTexFormatRGBAFloat, true },
        { 1, 1, kTexFormatAlpha8, true }, { 0, 4, kTexFormatRGBA32, false }, { 4, 0, kTexFormatRGBA32, false },
        { 4, 4, kTexFormat9, false }, { 4, 4, kTexFormatDXT1, false }, { 4, 4, 0, false }, { -1, 4, kTexFormatRGB24, false },
    };
    // Sized for the largest case, 4 x 4 pixels of 16 bytes in RGBAFloat.
    uint8_t pixels[4 * 4 * 16];
    for (const Case& c : cases)
    {
        // The row size of 64 is that of the float case (4 x 16) and is passed for every format.
        // Only the size and the format may decide whether the view exposes the pointer, since the
        // pointer itself is valid in every case.
        ImageReference view(c.width, c.height, 64, c.format, pixels);
        EXPECT_EQ(view.GetImageData() != nullptr, c.hasData) << c.width << " x " << c.height << " format " << c.format;
        Image image(c.width, c.height, c.format);
        EXPECT_EQ(image.GetImageData() != nullptr, c.hasData) << c.width << " x " << c.height << " format " << c.format;
        // Row bytes follow from width and format even when no buffer exists: the RGB24 case with
        // width -1 expects -3, and the one with width 0 expects 0.
        EXPECT_EQ(image.GetRowBytes(), c.width * GetBytesPerPixel(c.format));
    }
}

TEST(Image, ReformatConvertsIntoANewBufferOnlyOnAChange)
{
    Image image(2, 1, kTexFormatRGBA32);
    const uint8_t pixels[] = { 10, 20, 30, 40, 50, 60, 70, 80 };
    std::memcpy(image.GetImageData(), pixels, sizeof(pixels));
    // Kept only to compare addresses. Once a later Reformat replaces the buffer this pointer must
    // not be read.
    const uint8_t* before = image.GetImageData();
    // Size and format equal the current ones, so the scaling mode has no effect and the pixels
    // stay where they are.
    image.Reformat(2, 1, kTexFormatRGBA32, kImageBlitBilinear);
    EXPECT_EQ(image.GetImageData(), before);

    image.Reformat(2, 1, kTexFormatARGB32, kImageBlitNoScaling);
    EXPECT_EQ(image.GetFormat(), kTexFormatARGB32);
    EXPECT_EQ(image.GetRowBytes(), 8);
    // Alpha moves to the front of each pixel: 10, 20, 30, 40 becomes 40, 10, 20, 30.
    const uint8_t expected[] = { 40, 10, 20, 30, 80, 50, 60, 70 };
    EXPECT_EQ(0, std::memcmp(image.GetImageData(), expected, sizeof(expected)));

    image.Reformat(4, 1, kTexFormatARGB32, kImageBlitNearest);
    EXPECT_EQ(image.GetWidth(), 4);
    // Doubling the width repeats each pixel. The sample positions in 16.16 are 16384, 49152, 81920
    // and 114688, which truncate to columns 0, 0, 1, 1.
    const uint8_t stretched[] = { 40, 10, 20, 30, 40, 10, 20, 30, 80, 50, 60, 70, 80, 50, 60, 70 };
    EXPECT_EQ(0, std::memcmp(image.GetImageData(), stretched, sizeof(stretched)));
}

TEST(Image, SubImagesAreClippedToTheImage)
{
    struct Case
    {
        int x, y, width, height;
        // The pixel the result must start at and its size after clipping.
        int firstX, firstY, resultWidth, resultHeight;
    };
    // The image is 8 x 4. A start past the edge is pulled to the edge, so (9, 9) becomes (8, 4)
    // with nothing left. A negative start moves to 0 but the size is not shortened for it: -3 with
    // width 2 still gives 2 columns. An overlong size is cut, 6 + 5 leaving 2 columns, and a
    // negative size becomes 0.
    const Case cases[] = {
        { 2, 1, 3, 2, 2, 1, 3, 2 },
        { 6, 0, 5, 9, 6, 0, 2, 4 },
        { -3, -1, 2, 2, 0, 0, 2, 2 },
        { 9, 9, 1, 1, 8, 4, 0, 0 },
        { 3, 2, -5, 1, 3, 2, 0, 1 },
    };
    std::vector<uint8_t> bytes(8 * 4 * 3);
    ImageReference image = View(bytes, 8, 4, kTexFormatRGB24);
    for (const Case& c : cases)
    {
        ImageReference sub = GetSubImage(image, c.x, c.y, c.width, c.height);
        EXPECT_EQ(sub.GetWidth(), c.resultWidth) << c.x << "," << c.y;
        EXPECT_EQ(sub.GetHeight(), c.resultHeight) << c.x << "," << c.y;
        // A sub-image shares the parent's memory, so it keeps the parent's row size of 8 x 3 bytes
        // whatever its own width. Stepping by its own width would land inside the same row.
        EXPECT_EQ(sub.GetRowBytes(), 24);
        // Results of zero width or height may carry no pointer, so the address is compared only
        // when there is one.
        if (sub.GetImageData())
        {
            // Rows are 24 bytes and pixels 3, so the first case, (2, 1), starts at byte 30.
            EXPECT_EQ(sub.GetImageData(), bytes.data() + c.firstY * 24 + c.firstX * 3) << c.x << "," << c.y;
        }
    }
    // A view whose format holds no data gives a sub-image without data, but the format is still
    // passed on.
    ImageReference empty = GetSubImage(ImageReference(4, 4, 16, kTexFormat9, bytes.data()), 0, 0, 2, 2);
    EXPECT_EQ(empty.GetImageData(), nullptr);
    EXPECT_EQ(empty.GetFormat(), kTexFormat9);
}

TEST(BlitImage, ModeZeroWritesOnlyTheOverlap)
{
    std::vector<uint8_t> source = RandomBytes(4 * 4 * 4, 1);
    // The marker 0xEE has to survive wherever the 4 x 4 source does not reach.
    std::vector<uint8_t> destination(8 * 8 * 3, 0xEE);
    ImageReference in = View(source, 4, 4, kTexFormatRGBA32);
    ImageReference out = View(destination, 8, 8, kTexFormatRGB24);
    BlitImage(out, in, kImageBlitNoScaling);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 3; ++c)
            {
                const uint8_t got = destination[(y * 8 + x) * 3 + c];
                // Each side is indexed with its own stride: 4 pixels of 4 bytes in the source, 8
                // pixels of 3 bytes in the destination. Red, green and blue sit in the same order
                // in both formats, so channel c matches directly and the source alpha is dropped.
                const uint8_t expected = (x < 4 && y < 4) ? source[(y * 4 + x) * 4 + c] : 0xEE;
                ASSERT_EQ(got, expected) << x << "," << y;
            }
}

// When enlarging, the first and last outputs fall exactly on the first and last source pixels. The
// step is therefore (source - 1) / (destination - 1), here 1 / 3, unlike the pixel-centre rule for
// reductions.
TEST(BlitImage, BilinearEnlargementAlignsTheEndPoints)
{
    // Row 0 red, row 1 blue, stretched to four rows.
    std::vector<uint8_t> source = { 255, 0, 0, 255, 0, 0, 255, 255 };
    std::vector<uint8_t> destination(4 * 4);
    ImageReference in = View(source, 1, 2, kTexFormatRGBA32);
    ImageReference out = View(destination, 1, 4, kTexFormatRGBA32);
    // Row 1 is one third of the way from red to blue: 255 x 2/3 = 170 red and 85 blue. Row 3
    // samples at 65535, one short of a whole pixel, and must still round to pure blue.
    BlitImage(out, in, kImageBlitBilinear);
    // Rows sample 0, 1/3, 2/3 and 1 (in 16.16: 0, 21845, 43690, 65535).
    const std::vector<uint8_t> expected = { 255, 0, 0, 255, 170, 0, 85, 255, 85, 0, 170, 255, 0, 0, 255, 255 };
    EXPECT_EQ(destination, expected);
}

// When reducing, output i samples the source at (i + 0.5) x source / destination - 0.5. For 4 -> 2
// that is 0.5 and 2.5, so the results are (0 + 100) / 2 = 50 and (200 + 250) / 2 = 225. For 3 -> 2
// the positions 0.25 and 1.75 give 25 and 175.
TEST(BlitImage, BilinearReductionSamplesPixelCentres)
{
    struct Case
    {
        std::vector<uint8_t> source;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        // 4 -> 2: each output the middle of a pair.
        { { 0, 100, 200, 250 }, { 50, 225 } },
        // 3 -> 2: centres at 0.25 and 1.75.
        { { 0, 100, 200 }, { 25, 175 } },
        // 5 -> 1: the centre pixel.
        { { 9, 9, 77, 9, 9 }, { 77 } },
    };
    for (const Case& c : cases)
    {
        // The table is const and View needs a modifiable vector, so each case works on a copy.
        std::vector<uint8_t> source = c.source;
        std::vector<uint8_t> destination(c.expected.size());
        ImageReference in = View(source, int(source.size()), 1, kTexFormatAlpha8);
        ImageReference out = View(destination, int(destination.size()), 1, kTexFormatAlpha8);
        BlitImage(out, in, kImageBlitBilinear);
        EXPECT_EQ(destination, c.expected) << c.source.size() << " -> " << c.expected.size();
    }
}

TEST(BlitImage, NearestScalingSamplesInFixedPoint)
{
    struct Case
    {
        int sourceWidth;
        int destinationWidth;
        std::vector<int> columns;
    };
    // The step is source x 65536 / destination, rounded down, and the first sample lies half a
    // step in. The rounding is visible in the results: 4 -> 3 samples 43690, 131071 and 218452,
    // and the middle one falls just short of column 2 (131072), so column 1 is read. In 2 -> 5 the
    // third sample is 65535, which likewise still belongs to column 0. Exact arithmetic would pick
    // other columns.
    const Case cases[] = {
        { 4, 3, { 0, 1, 3 } },          // step 87381 from 43690
        { 2, 5, { 0, 0, 0, 1, 1 } },    // step 26214 from 13107
        { 4, 2, { 1, 3 } },
        { 3, 1, { 1 } },
    };
    for (const int mode : { int(kImageBlitNearest), int(kImageBlitBilinear) })
        for (const Case& c : cases)
        {
            // Red is ten times the column number, so dividing the first output byte by 10 tells
            // which source column was sampled. Red comes first in both output formats, and the
            // value fits a byte for these widths.
            std::vector<uint8_t> source;
            for (int x = 0; x < c.sourceWidth; ++x)
                source.insert(source.end(), { uint8_t(x * 10), uint8_t(x * 20), uint8_t(x * 30), 255 });
            // Mode 2 scales by nearest neighbour when it also converts.
            const TextureFormat outFormat = mode == kImageBlitBilinear ? kTexFormatRGB24 : kTexFormatRGBA32;
            std::vector<uint8_t> destination(c.destinationWidth * GetBytesPerPixel(outFormat));
            ImageReference in = View(source, c.sourceWidth, 1, kTexFormatRGBA32);
            ImageReference out = View(destination, c.destinationWidth, 1, outFormat);
            BlitImage(out, in, mode);
            std::vector<int> columns;
            for (int x = 0; x < c.destinationWidth; ++x)
                columns.push_back(destination[x * GetBytesPerPixel(outFormat)] / 10);
            EXPECT_EQ(columns, c.columns) << c.sourceWidth << " -> " << c.destinationWidth << " mode " << mode;
        }
}

TEST(BlitImage, FloatImagesAreOnlyCopied)
{
    std::vector<uint8_t> floats = RandomBytes(4 * 2 * 16, 2);
    std::vector<uint8_t> bytes(4 * 2 * 4, 0xAB);
    std::vector<uint8_t> otherFloats(2 * 2 * 16, 0xCD);
    ImageReference floatImage = View(floats, 4, 2, kTexFormatRGBAFloat);
    ImageReference byteImage = View(bytes, 4, 2, kTexFormatRGBA32);
    ImageReference smallFloatImage = View(otherFloats, 2, 2, kTexFormatRGBAFloat);

    struct Case
    {
        ImageReference* destination;
        const ImageReference* source;
        int mode;
    };
    // The first two cases mix float with bytes, with and without a scaling mode. The last two keep
    // the float format on both sides but need scaling, which is refused as well.
    const Case refused[] = {
        { &byteImage, &floatImage, kImageBlitNoScaling },
        { &floatImage, &byteImage, kImageBlitNearest },
        { &smallFloatImage, &floatImage, kImageBlitNearest },
        { &smallFloatImage, &floatImage, kImageBlitBilinear },
    };
    // Taken before any call, so one comparison after the loop shows that none of the refused blits
    // touched either side.
    const std::vector<uint8_t> bytesBefore = bytes, floatsBefore = floats, otherBefore = otherFloats;
    for (const Case& c : refused)
    {
        // A fresh capture for each case, because LoggedOnly accepts a single entry and would fail
        // on errors added up over the loop.
        LogCapture log;
        BlitImage(*c.destination, *c.source, c.mode);
        EXPECT_TRUE(LoggedOnly(log, "Float blitting is not supported in the standalone player",
                               "External/pixelblit/blitter_integer"));
    }
    EXPECT_EQ(bytes, bytesBefore);
    EXPECT_EQ(floats, floatsBefore);
    EXPECT_EQ(otherFloats, otherBefore);

    // The plain copy of the overlap works for floats too.
    LogCapture log;
    BlitImage(smallFloatImage, floatImage, kImageBlitNoScaling);
    EXPECT_EQ(log.Count(), 0u);
    // The overlap is 2 pixels of 16 bytes per row, 32 bytes. Destination rows are 32 bytes apart
    // and source rows 64, so only the left half of each source row is compared.
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(0, std::memcmp(otherFloats.data() + y * 32, floats.data() + y * 64, 32));
}

TEST(BlitImage, ViewsWithoutDataDoNothing)
{
    std::vector<uint8_t> bytes(4 * 4 * 4, 0x11);
    std::vector<uint8_t> twoBytes(4 * 4 * 2, 0x22);
    ImageReference image = View(bytes, 4, 4, kTexFormatRGBA32);
    // The view is given a real buffer although its format exposes no data. If a blit did use that
    // memory, the comparison of twoBytes below would show it.
    ImageReference format9(4, 4, 8, kTexFormat9, twoBytes.data());
    // The view without data is tried as the source first and then as the destination, since both
    // sides have to be checked before any pixel is moved.
    BlitImage(image, format9, kImageBlitNoScaling);
    BlitImage(format9, image, kImageBlitNoScaling);
    EXPECT_EQ(bytes, std::vector<uint8_t>(4 * 4 * 4, 0x11));
    EXPECT_EQ(twoBytes, std::vector<uint8_t>(4 * 4 * 2, 0x22));
}

TEST(ClearImage, WritesTheChosenChannelsOnly)
{
    struct Case
    {
        TextureFormat format;
        int channels;
        std::vector<uint8_t> before;
        std::vector<uint8_t> after;
    };
    // The colour (0x12, 0x34, 0x56, 0x78).
    const Case cases[] = {
        { kTexFormatRGBA32, kImageClearColor, { 1, 2, 3, 4 }, { 0x12, 0x34, 0x56, 4 } },
        { kTexFormatRGBA32, kImageClearAlpha, { 1, 2, 3, 4 }, { 1, 2, 3, 0x78 } },
        { kTexFormatRGBA32, kImageClearColor | kImageClearAlpha, { 1, 2, 3, 4 }, { 0x12, 0x34, 0x56, 0x78 } },
        { kTexFormatARGB32, kImageClearAlpha, { 1, 2, 3, 4 }, { 0x78, 2, 3, 4 } },
        { kTexFormatRGB24, kImageClearAlpha, { 1, 2, 3 }, { 1, 2, 3 } },
        { kTexFormatAlpha8, kImageClearColor, { 9 }, { 9 } },
        { kTexFormatAlpha8, kImageClearAlpha, { 9 }, { 0x78 } },
        // 4-4-4-4: alpha nibble 0x7 (0x78 rounded), colour nibbles 1, 3, 5.
        { kTexFormatARGB4444, kImageClearColor, { 0xFF, 0xFF }, { 0x35, 0xF1 } },
        { kTexFormatARGB4444, kImageClearAlpha, { 0xFF, 0xFF }, { 0xFF, 0x7F } },
    };
    for (const Case& c : cases)
    {
        // Three equal pixels, so the clear has to carry on along the row and not just change the
        // first pixel.
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 3; ++i)
            pixels.insert(pixels.end(), c.before.begin(), c.before.end());
        ImageReference image = View(pixels, 3, 1, c.format);
        ClearImage(image, ColorRGBA32(0x12, 0x34, 0x56, 0x78), c.channels);
        std::vector<uint8_t> expected;
        for (int i = 0; i < 3; ++i)
            expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(pixels, expected) << "format " << c.format << " channels " << c.channels;
    }
}

TEST(ClearImage, RefusesFloatImages)
{
    std::vector<uint8_t> floats(2 * 2 * 16, 0x3C);
    ImageReference image = View(floats, 2, 2, kTexFormatRGBAFloat);
    LogCapture log;
    ClearImage(image, ColorRGBA32(1, 2, 3, 4), kImageClearColor | kImageClearAlpha);
    // Refused clears name the image source, whereas refused float blits name the blitter.
    EXPECT_TRUE(LoggedOnly(log, "Clearing float images not supported in player", kImageSource));
    EXPECT_EQ(floats, std::vector<uint8_t>(2 * 2 * 16, 0x3C));
}

TEST(FlipImageVertically, SwapsRows)
{
    // Odd heights have a middle row that stays in place: height 3 turns rows 0, 1, 2 into 2, 1, 0.
    // Height 1 must come back unchanged.
    for (int height : { 1, 2, 3, 4 })
    {
        std::vector<uint8_t> pixels;
        // Each row is filled with its own number, 6 bytes for 2 RGB24 pixels, so the first byte of
        // a row tells where it came from.
        for (int y = 0; y < height; ++y)
            pixels.insert(pixels.end(), { uint8_t(y), uint8_t(y), uint8_t(y), uint8_t(y), uint8_t(y), uint8_t(y) });
        ImageReference image = View(pixels, 2, height, kTexFormatRGB24);
        FlipImageVertically(image);
        for (int y = 0; y < height; ++y)
            EXPECT_EQ(pixels[y * 6], height - 1 - y) << height;
    }
}

TEST(ImagePixels, WrapModes)
{
    struct Case
    {
        int x, size;
        TextureWrapMode wrap;
        int expected;
    };
    // Repeat needs a remainder that is not negative, while % in C++ keeps the sign of the
    // dividend: -1 % 4 is -1, but column 3 is wanted. INT_MIN with size 3 gives 1, because
    // -2147483648 = 3 x -715827883 + 1; negating the coordinate on the way would overflow. A size
    // of 0 returns 0 in both modes, which for repeat also avoids dividing by zero, and clamp
    // returns 0 for a negative size too.
    const Case cases[] = {
        { -1, 4, kTexWrapRepeat, 3 }, { -4, 4, kTexWrapRepeat, 0 }, { -5, 4, kTexWrapRepeat, 3 },
        { 9, 4, kTexWrapRepeat, 1 }, { INT_MIN, 3, kTexWrapRepeat, 1 }, { INT_MAX, 4, kTexWrapRepeat, 3 },
        { 5, 0, kTexWrapRepeat, 0 }, { -1, 4, kTexWrapClamp, 0 }, { 7, 4, kTexWrapClamp, 3 },
        { 2, 4, kTexWrapClamp, 2 }, { 5, 0, kTexWrapClamp, 0 }, { -5, -2, kTexWrapClamp, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapImageCoordinate(c.x, c.size, c.wrap), c.expected) << c.x << " in " << c.size << " wrap " << c.wrap;
}

TEST(ImagePixels, GetPixelConvertsEachReadableFormat)
{
    struct Case
    {
        TextureFormat format;
        std::vector<uint8_t> pixel;
        ColorRGBA32 expected;
    };
    // Channels missing from the format are filled in: RGB24 reads as opaque, and Alpha8 reads as
    // white with the stored alpha.
    const Case cases[] = {
        { kTexFormatARGB32, { 1, 2, 3, 4 }, ColorRGBA32(2, 3, 4, 1) },
        { kTexFormatRGBA32, { 1, 2, 3, 4 }, ColorRGBA32(1, 2, 3, 4) },
        { kTexFormatRGB24, { 1, 2, 3 }, ColorRGBA32(1, 2, 3, 255) },
        { kTexFormatAlpha8, { 7 }, ColorRGBA32(255, 255, 255, 7) },
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(GetImagePixel(c.pixel.data(), 1, 1, c.format, kTexWrapRepeat, 0, 0), c.expected) << c.format;
        EXPECT_EQ(log.Count(), 0u);
    }

    const char* message = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or DXT";
    // The enumerators are cast to int so that they and the plain 13 give the braced list a single
    // element type.
    for (TextureFormat format : { int(kTexFormatARGB4444), int(kTexFormatRGB565), int(kTexFormatPVRTC4RGB), int(kTexFormatETC1RGB), 13 })
    {
        std::vector<uint8_t> data(64, 0);
        LogCapture log;
        // An unreadable format returns opaque white along with the error, so callers get a usable
        // colour but cannot tell it from a real white pixel by value alone.
        EXPECT_EQ(GetImagePixel(data.data(), 8, 8, format, kTexWrapRepeat, 1, 1), ColorRGBA32(255, 255, 255, 255));
        EXPECT_TRUE(LoggedOnly(log, message, kImageSource)) << format;
    }
}

TEST(ImagePixels, GetPixelWrapsOutsideCoordinates)
{
    // A 3 x 2 Alpha8 image whose alpha is 10 x column + row.
    const uint8_t alpha[] = { 0, 10, 20, 1, 11, 21 };
    struct Case
    {
        int x, y;
        TextureWrapMode wrap;
        uint8_t expected;
    };
    // Both axes wrap on their own. Repeat turns column -1 into 2 (alpha 20) and row -1 into 1
    // (alpha 11 at column 1), while clamp takes (5, 3) to the last pixel (2, 1), alpha 21.
    const Case cases[] = {
        { -1, 0, kTexWrapRepeat, 20 }, { -1, 0, kTexWrapClamp, 0 }, { 3, 1, kTexWrapRepeat, 1 },
        { 5, 3, kTexWrapClamp, 21 }, { 1, -1, kTexWrapRepeat, 11 }, { 1, 1, kTexWrapClamp, 11 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetImagePixel(alpha, 3, 2, kTexFormatAlpha8, c.wrap, c.x, c.y).a, c.expected) << c.x << "," << c.y;
}

TEST(ImagePixels, SetPixelConvertsFloatsToBytes)
{
    struct Case
    {
        TextureFormat format;
        std::vector<uint8_t> expected;
    };
    // (1.2, -0.1, 0.5, 1): clamped, times 255, plus one half, truncated.
    const Case cases[] = {
        { kTexFormatRGB24, { 255, 0, 128 } },
        { kTexFormatRGBA32, { 255, 0, 128, 255 } },
        { kTexFormatARGB32, { 255, 255, 0, 128 } },
        { kTexFormatAlpha8, { 255 } },
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> pixels(2 * 2 * GetBytesPerPixel(c.format), 0x55);
        SetImagePixel(pixels.data(), 2, 2, c.format, -1, 2, kTexWrapRepeat, ColorRGBAf(1.2f, -0.1f, 0.5f, 1.0f));
        // (-1, 2) repeats to (1, 0).
        const size_t at = size_t(GetBytesPerPixel(c.format));
        // Pixel 1 of the first row, cut out by its byte range. The check on pixels[0] then shows
        // that the neighbour before it was left alone.
        EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + at, pixels.begin() + 2 * at), c.expected) << c.format;
        EXPECT_EQ(pixels[0], 0x55);
    }
    // 2 x 2 pixels of 2 bytes in RGB565. The coordinate is valid, so the refusal can only come
    // from the format.
    std::vector<uint8_t> pixels(8, 0x55);
    LogCapture log;
    SetImagePixel(pixels.data(), 2, 2, kTexFormatRGB565, 0, 0, kTexWrapRepeat, ColorRGBAf(0, 0, 0, 0));
    EXPECT_TRUE(LoggedOnly(log, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8", kImageSource));
    EXPECT_EQ(pixels, std::vector<uint8_t>(8, 0x55));
}

TEST(ImagePixels, GetBlockReportsEveryBoundsProblem)
{
    struct Case
    {
        int x, y, width, height;
        const char* message;
    };
    // One message is logged even when several limits are broken, and the table fixes which one
    // wins. For (-1, -2) the row is reported, not the column, and for x = -2 with width 7 the
    // overrun (-2 + 7 = 5 > 4) is reported, not the negative start. The message prints the two
    // operands, so INT_MAX + 2 must be compared without overflowing an int.
    const Case cases[] = {
        { 0, 0, 0, 1, "Width and height must be positive" },
        { 0, 0, 2, -1, "Width and height must be positive" },
        { -1, 0, 1, 1, "Texture rectangle is out of bounds (-1 < 0)" },
        { 0, -3, 1, 1, "Texture rectangle is out of bounds (-3 < 0)" },
        { -1, -2, 1, 1, "Texture rectangle is out of bounds (-2 < 0)" },
        { -2, 0, 7, 1, "Texture rectangle is out of bounds (-2 + 7 > 4)" },
        { 3, 0, 2, 1, "Texture rectangle is out of bounds (3 + 2 > 4)" },
        { 0, 2, 1, 3, "Texture rectangle is out of bounds (2 + 3 > 4)" },
        { 3, 3, 2, 2, "Texture rectangle is out of bounds (3 + 2 > 4)" },
        { INT_MAX, 0, 2, 1, "Texture rectangle is out of bounds (2147483647 + 2 > 4)" },
    };
    std::vector<uint8_t> pixels = RandomBytes(4 * 4 * 4, 3);
    // The bounds are checked in the same way for plain and block-compressed formats, so both must
    // give identical messages.
    for (TextureFormat format : { int(kTexFormatRGBA32), int(kTexFormatDXT5) })
        for (const Case& c : cases)
        {
            ColorRGBAf out[16];
            // Negative values cannot come from reading byte pixels, so out[0] changes if a refused
            // call writes its first result.
            std::fill(out, out + 16, ColorRGBAf(-1, -1, -1, -1));
            LogCapture log;
            EXPECT_FALSE(GetImagePixelBlock(pixels.data(), 4, 4, format, c.x, c.y, c.width, c.height, out));
            EXPECT_TRUE(LoggedOnly(log, c.message, kImageSource)) << c.x << "," << c.y << " " << c.width << "x" << c.height;
            EXPECT_EQ(out[0], ColorRGBAf(-1, -1, -1, -1));
        }
}

TEST(ImagePixels, GetBlockReadsRowsOfFloats)
{
    // RGB24, 3 x 2.
    std::vector<uint8_t> pixels = { 0, 51, 102, 153, 204, 255, 255, 0, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90 };
    ColorRGBAf out[4];
    // Starts at column 1, so the first pixel is bytes 3 to 5 (153, 204, 255). The second output
    // row begins at 9 + 3 = byte 12 with value 40. Results are packed by the width of the
    // rectangle, 2, not by that of the image, and alpha is 1 because RGB24 has none.
    ASSERT_TRUE(GetImagePixelBlock(pixels.data(), 3, 2, kTexFormatRGB24, 1, 0, 2, 2, out));
    EXPECT_EQ(out[0], ColorRGBAf(153 / 255.0f, 204 / 255.0f, 1.0f, 1.0f));
    EXPECT_EQ(out[1], ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(out[2], ColorRGBAf(40 / 255.0f, 50 / 255.0f, 60 / 255.0f, 1.0f));
    EXPECT_EQ(out[3], ColorRGBAf(70 / 255.0f, 80 / 255.0f, 90 / 255.0f, 1.0f));

    LogCapture log;
    // The rectangle fits the image, so the format alone is the reason for the refusal.
    EXPECT_FALSE(GetImagePixelBlock(pixels.data(), 2, 2, kTexFormatRGB565, 0, 0, 1, 1, out));
    EXPECT_TRUE(LoggedOnly(log, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or DXT", kImageSource));
}

// DXT pixels read one by one, by blocks and bilinearly agree with the
// decoded image, whatever the width (blocks per row are ceil(width / 4)).
TEST(ImagePixels, DXTReadsMatchTheDecodedImage)
{
    struct Case
    {
        TextureFormat format;
        int width, height;
    };
    // Most sizes are not multiples of 4, which leaves partly used blocks at the right and bottom
    // edges. The 2 x 2 image is smaller than a single block.
    const Case cases[] = {
        { kTexFormatDXT1, 6, 5 }, { kTexFormatDXT3, 10, 6 }, { kTexFormatDXT5, 13, 9 }, { kTexFormatDXT5, 64, 40 },
        { kTexFormatDXT1, 2, 2 },
    };
    for (const Case& c : cases)
    {
        // Random bytes will do as input because every bit pattern is a valid DXT block.
        std::vector<uint8_t> data = RandomBytes(size_t(GetTextureImageSize(c.width, c.height, c.format)), 4 + c.width);
        // The width rounded up to whole blocks, 13 becoming 16. The height is rounded up in the
        // same way for the buffer, so there is room for complete blocks even where the image ends
        // inside one.
        const int pitch = (c.width + 3) / 4 * 4;
        std::vector<uint8_t> decoded(size_t(pitch) * ((c.height + 3) / 4 * 4) * 4);
        ASSERT_TRUE(DecompressTextureBlocks(c.format, c.width, c.height, data.data(), pitch, decoded.data()));
        // Rows of the decoded image are pitch pixels apart, not width, so the padding columns are
        // stepped over.
        auto decodedAt = [&](int x, int y) {
            const uint8_t* p = &decoded[(size_t(y) * pitch + x) * 4];
            return ColorRGBA32(p[0], p[1], p[2], p[3]);
        };
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(GetImagePixel(data.data(), c.width, c.height, c.format, kTexWrapRepeat, x, y), decodedAt(x, y))
                    << c.format << " " << x << "," << y;

        // The whole image in one block read (beyond the stack buffer for the
        // large case), and a rectangle that does not start on a block.
        std::vector<ColorRGBAf> block(size_t(c.width) * c.height);
        ASSERT_TRUE(GetImagePixelBlock(data.data(), c.width, c.height, c.format, 0, 0, c.width, c.height, block.data()));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(block[size_t(y) * c.width + x], ColorRGBA32ToRGBAf(decodedAt(x, y))) << x << "," << y;
        // The rectangle covers columns 1 and 2, so at least 3 columns are needed. On the 2 x 2
        // image it would be out of bounds and the read would fail.
        if (c.width >= 3 && c.height >= 3)
        {
            ColorRGBAf part[4];
            // The last two rows, from column 1. At height 5 these are rows 3 and 4, which lie in
            // different block rows. The last entry, part[3], is pixel (1 + 1, height - 2 + 1).
            ASSERT_TRUE(GetImagePixelBlock(data.data(), c.width, c.height, c.format, 1, c.height - 2, 2, 2, part));
            EXPECT_EQ(part[3], ColorRGBA32ToRGBAf(decodedAt(2, c.height - 1)));
        }

        // Bilinear samples, inside and across the wrapped edge.
        for (float u : { 0.3f, 0.97f, -0.05f })
        {
            const ColorRGBAf got = GetImagePixelBilinear(data.data(), c.width, c.height, c.format, kTexWrapRepeat, u, 0.5f);
            // Positions are u x width with no half-pixel shift. At width 6, u = 0.97 gives 5.82
            // and blends column 5 with column 6, which repeats to 0.
            const float x = u * c.width, y = 0.5f * c.height;
            // Floor, not a plain cast, because a cast rounds towards zero. For x = -0.3 the floor
            // is -1 and the weight 0.7, blending the last column with column 0; a cast would give
            // column 0 and a negative weight.
            const int fx = int(std::floor(x)), fy = int(std::floor(y));
            auto at = [&](int px, int py) {
                return ColorRGBA32ToRGBAf(decodedAt(WrapImageCoordinate(px, c.width, kTexWrapRepeat),
                                                    WrapImageCoordinate(py, c.height, kTexWrapRepeat)));
            };
            const float tx = x - fx, ty = y - fy;
            const ColorRGBAf top0 = at(fx, fy), top1 = at(fx + 1, fy), bottom0 = at(fx, fy + 1), bottom1 = at(fx + 1, fy + 1);
            // The same blend as in the function under test, along each row first and then between
            // the two rows.
            const float expectedRed = (top0.r + (top1.r - top0.r) * tx) * (1 - ty) + (bottom0.r + (bottom1.r - bottom0.r) * tx) * ty;
            EXPECT_NEAR(got.r, expectedRed, 1e-5f) << c.format << " u " << u;
        }
    }
}

TEST(ImagePixels, SetBlockChecksInOrder)
{
    struct Case
    {
        TextureFormat format;
        int x, y, width, height, count;
        const char* message;
    };
    // The rows with two faults show the order. A compressed format is reported before the empty
    // size, the array size before the rectangle. 65536 x 65536 is 2^32, which is 0 in 32 bits, so
    // with a product that narrow the 16 colours would seem enough; the product has to be formed in
    // a wider type. RGB565 and RGBAFloat are refused although neither is block-compressed.
    const Case cases[] = {
        { kTexFormatDXT1, 0, 0, 1, 1, 1, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8" },
        { kTexFormatPVRTC4RGB, -9, 0, 0, 0, 0, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8" },
        { kTexFormatRGBA32, 0, 0, 0, 1, 1, "Width and height must be positive" },
        { kTexFormatRGBA32, 0, 0, 2, 2, 3, "Array size must be at least width*height" },
        { kTexFormatRGBA32, 0, 0, 65536, 65536, 16, "Array size must be at least width*height" },
        { kTexFormatRGBA32, -1, 0, 1, 1, 1, "Texture rectangle is out of bounds" },
        { kTexFormatRGBA32, 3, 3, 2, 1, 2, "Texture rectangle is out of bounds" },
        { kTexFormatRGB565, 0, 0, 1, 1, 1, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8" },
        { kTexFormatRGBAFloat, 0, 0, 1, 1, 1, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8" },
    };
    std::vector<ColorRGBAf> colours(16, ColorRGBAf(1, 0, 0, 1));
    for (const Case& c : cases)
    {
        // Large enough for 4 x 4 pixels in the widest format listed, RGBAFloat, and filled with a
        // marker so that any write by a refused call is seen.
        std::vector<uint8_t> pixels(4 * 4 * 16, 0x44);
        LogCapture log;
        EXPECT_FALSE(SetImagePixelBlock(pixels.data(), 4, 4, c.format, c.x, c.y, c.width, c.height, colours.data(), c.count));
        EXPECT_TRUE(LoggedOnly(log, c.message, kImageSource)) << c.format << " " << c.x << "," << c.y;
        EXPECT_EQ(pixels, std::vector<uint8_t>(4 * 4 * 16, 0x44));
    }

    std::vector<uint8_t> pixels(4 * 3 * 4, 0);
    const ColorRGBAf block[] = { ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 0.5f), ColorRGBAf(0, 0, 1, 0),
                                 ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f) };
    // Writes a 2 x 2 block at (2, 1). The colours are taken row by row, so the first two go to
    // image row 1 and the others to row 2.
    ASSERT_TRUE(SetImagePixelBlock(pixels.data(), 4, 3, kTexFormatARGB32, 2, 1, 2, 2, block, 4));
    // Alpha comes first in ARGB32. Green with alpha 0.5 is stored as 128, 0, 255, 0, and in the
    // next row (0.2, 0.4, 0.6, 0.8) becomes 204, 51, 102, 153.
    const uint8_t row1[] = { 255, 255, 0, 0, 128, 0, 255, 0 };
    const uint8_t row2[] = { 0, 0, 0, 255, 204, 51, 102, 153 };
    // Column 2 of row 1 is pixel 6, byte 24; the same column of row 2 starts at byte 40.
    EXPECT_EQ(0, std::memcmp(&pixels[(1 * 4 + 2) * 4], row1, 8));
    EXPECT_EQ(0, std::memcmp(&pixels[(2 * 4 + 2) * 4], row2, 8));
    EXPECT_EQ(pixels[0], 0);
}

TEST(ImagePixels, BilinearSamplesWithoutHalfTexelOffset)
{
    // RGBA32 2 x 2: red, green / blue, white.
    const uint8_t pixels[] = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255 };
    struct Case
    {
        float u, v;
        TextureWrapMode wrap;
        ColorRGBAf expected;
    };
    // Without a half-texel offset u = 0 hits column 0 exactly, and u = 0.25 on a width of 2 is x =
    // 0.5, halfway between red and green. At (0.25, 0.25) all four pixels count a quarter each:
    // red is (1 + 0 + 0 + 1) / 4 = 0.5, and green and blue come out the same.
    const Case cases[] = {
        { 0.0f, 0.0f, kTexWrapRepeat, ColorRGBAf(1, 0, 0, 1) },
        { 0.25f, 0.0f, kTexWrapRepeat, ColorRGBAf(0.5f, 0.5f, 0, 1) },
        { 0.25f, 0.25f, kTexWrapRepeat, ColorRGBAf(0.5f, 0.5f, 0.5f, 1) },
        // x = 1.5 blends column 1 with column 2, which repeats to 0 or clamps to 1.
        { 0.75f, 0.0f, kTexWrapRepeat, ColorRGBAf(0.5f, 0.5f, 0, 1) },
        { 0.75f, 0.0f, kTexWrapClamp, ColorRGBAf(0, 1, 0, 1) },
        // x = -0.5: columns -1 and 0.
        { -0.25f, 0.0f, kTexWrapRepeat, ColorRGBAf(0.5f, 0.5f, 0, 1) },
        { -0.25f, 0.0f, kTexWrapClamp, ColorRGBAf(1, 0, 0, 1) },
    };
    for (const Case& c : cases)
    {
        const ColorRGBAf got = GetImagePixelBilinear(pixels, 2, 2, kTexFormatRGBA32, c.wrap, c.u, c.v);
        EXPECT_NEAR(got.r, c.expected.r, 1e-6f) << c.u << "," << c.v << " wrap " << c.wrap;
        EXPECT_NEAR(got.g, c.expected.g, 1e-6f) << c.u << "," << c.v << " wrap " << c.wrap;
        EXPECT_NEAR(got.b, c.expected.b, 1e-6f) << c.u << "," << c.v << " wrap " << c.wrap;
        EXPECT_NEAR(got.a, c.expected.a, 1e-6f) << c.u << "," << c.v << " wrap " << c.wrap;
    }
    // Far outside positions stay defined.
    const ColorRGBAf far = GetImagePixelBilinear(pixels, 2, 2, kTexFormatRGBA32, kTexWrapRepeat, 1e30f, -1e30f);
    EXPECT_GE(far.r, 0.0f);

    std::vector<uint8_t> packed(8, 0);
    LogCapture log;
    // A bilinear sample needs four pixels, yet a single error is expected. The format therefore
    // has to be rejected once up front, since a GetImagePixel call for each corner would log four
    // times.
    EXPECT_EQ(GetImagePixelBilinear(packed.data(), 2, 2, kTexFormatARGB4444, kTexWrapRepeat, 0.5f, 0.5f), ColorRGBAf(1, 1, 1, 1));
    EXPECT_TRUE(LoggedOnly(log, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or DXT", kImageSource));
}

TEST(GenerateMipChain, HalvesEachLevelBilinearly)
{
    // 2 x 2 black, white / white, black: one mid-grey pixel.
    std::vector<uint8_t> chessboard = { 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255, 1, 1, 1, 1 };
    GenerateMipChain(chessboard.data(), 2, 2, 1, 4, kTexFormatRGBA32);
    EXPECT_EQ(std::vector<uint8_t>(chessboard.begin() + 16, chessboard.end()), (std::vector<uint8_t>{ 128, 128, 128, 255 }));

    // 4 x 1 Alpha8 -> 2 x 1 -> 1 x 1.
    std::vector<uint8_t> row = { 0, 100, 200, 250, 0, 0, 0 };
    GenerateMipChain(row.data(), 4, 1, 1, 1, kTexFormatAlpha8);
    EXPECT_EQ(row, (std::vector<uint8_t>{ 0, 100, 200, 250, 50, 225, 138 }));

    // A volume of two 2 x 1 slices: the next level (1 x 1 x 1) halves slice 0.
    std::vector<uint8_t> volume = { 10, 30, 200, 220, 0 };
    GenerateMipChain(volume.data(), 2, 1, 2, 1, kTexFormatAlpha8);
    EXPECT_EQ(volume[4], 20);
}

TEST(GenerateMipChain, ChainOfAnOddSizeEndsAtOnePixel)
{
    const int width = 5, height = 3;
    // Everything beyond the 45 bytes of the 5 x 3 level starts as 0xEE. The final comparison
    // covers the whole buffer, so each byte that GetFullMipChainSize counts must be written by the
    // chain.
    std::vector<uint8_t> chain(size_t(GetFullMipChainSize(width, height, kTexFormatRGB24)), 0xEE);
    for (int i = 0; i < width * height * 3; ++i)
        chain[i] = 90;
    GenerateMipChain(chain.data(), width, height, 1, 3, kTexFormatRGB24);
    EXPECT_EQ(chain, std::vector<uint8_t>(chain.size(), 90)) << "every level of a flat image is flat";
}

TEST(PadImageEdges, RepeatsTheLastColumnAndRow)
{
    // 4 x 3 Alpha8 with 2 x 2 used.
    std::vector<uint8_t> pixels = { 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0 };
    ImageReference image = View(pixels, 4, 3, kTexFormatAlpha8);
    // The order matters for the corner: the used rows are widened first, 3, 4 becoming 3, 4, 4, 4,
    // and the last of them is then copied down, so the bottom row is complete as well.
    PadImageEdges(image, 2, 2);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{ 1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4 }));

    std::vector<uint8_t> untouched = pixels;
    // A width of 5 exceeds the image's 4, and a width of 0 leaves no last column to repeat.
    PadImageEdges(image, 5, 1);
    PadImageEdges(image, 0, 1);
    EXPECT_EQ(pixels, untouched) << "a used size outside the image pads nothing";
}

TEST(CompressedBlocks, CopyIntoALargerImage)
{
    struct Case
    {
        TextureFormat format;
        int sourceWidth, sourceHeight, destinationWidth, destinationHeight;
        // The block counts are given by hand rather than computed, so the test does not depend on
        // the rounding it checks.
        int blockBytes, sourceBlocksX, sourceBlocksY, destinationBlocksX, destinationBlocksY;
    };
    // Sizes round up to whole blocks, 5 x 5 in DXT5 being 2 x 2 blocks. Format 13 uses blocks of 8
    // x 8 pixels and 32 bytes, so 16 x 8 is 2 x 1 of them.
    const Case cases[] = {
        { kTexFormatDXT1, 8, 4, 16, 8, 8, 2, 1, 4, 2 },
        { kTexFormatDXT5, 5, 5, 12, 12, 16, 2, 2, 3, 3 },
        { kTexFormatETC1RGB, 4, 8, 8, 8, 8, 1, 2, 2, 2 },
        { 13, 16, 8, 32, 16, 32, 2, 1, 4, 2 },
        // A source wider than the destination is cut.
        { kTexFormatDXT1, 16, 4, 8, 8, 8, 4, 1, 2, 2 },
    };
    for (const bool zeroFill : { true, false })
        for (const Case& c : cases)
        {
            std::vector<uint8_t> source = RandomBytes(size_t(c.sourceBlocksX) * c.sourceBlocksY * c.blockBytes, 5);
            std::vector<uint8_t> destination(size_t(c.destinationBlocksX) * c.destinationBlocksY * c.blockBytes, 0x99);
            CopyCompressedBlocks(c.format, source.data(), c.sourceWidth, c.sourceHeight, destination.data(),
                                 c.destinationWidth, c.destinationHeight, zeroFill);
            for (int by = 0; by < c.destinationBlocksY; ++by)
                for (int bx = 0; bx < c.destinationBlocksX; ++bx)
                    for (int i = 0; i < c.blockBytes; ++i)
                    {
                        // Both sides are indexed by block with their own row length. Copying the
                        // source as one run would put its second block row in the wrong place
                        // whenever the widths differ.
                        const uint8_t got = destination[(size_t(by) * c.destinationBlocksX + bx) * c.blockBytes + i];
                        // Blocks the source does not cover become 0 with zero-fill and keep their
                        // old bytes without it.
                        uint8_t expected = zeroFill ? 0 : 0x99;
                        if (bx < c.sourceBlocksX && by < c.sourceBlocksY)
                            expected = source[(size_t(by) * c.sourceBlocksX + bx) * c.blockBytes + i];
                        ASSERT_EQ(got, expected) << c.format << " block " << bx << "," << by << " zero-fill " << zeroFill;
                    }
        }
}

// Levels of every block format and size an upload pads (each side to its
// power of two) or a copy cuts: the copy reads no byte past the source
// level and writes none past the destination level, as GetTextureImageSize
// sizes them. Guard bytes follow each level.
TEST(CompressedBlocks, CopiesStayWithinBothLevelsOfEveryFormat)
{
    const uint8_t kGuard = 0xEE;
    struct Size
    {
        int sourceWidth, sourceHeight, destinationWidth, destinationHeight;
    };
    // The first seven grow or keep the size, and the last two are cuts: 16 x 8 into 8 x 8 drops
    // columns, 8 x 16 into 8 x 4 drops rows.
    const Size sizes[] = {
        { 1, 1025, 1, 2048 }, { 1, 1, 1, 1 }, { 3, 1, 4, 1 }, { 5, 3, 8, 4 }, { 9, 9, 16, 16 },
        { 17, 2, 32, 2 }, { 33, 7, 64, 8 }, { 16, 8, 8, 8 }, { 8, 16, 8, 4 },
    };
    std::vector<TextureFormat> formats = { kTexFormatDXT1, kTexFormatDXT3, kTexFormatDXT5, kTexFormatETC1RGB,
                                           kTexFormatATCRGB, kTexFormatATCRGBA };
    // Both ranges include their last value, so every format number in between is tested.
    for (int format = kTexFormatOtherPlatformFirst; format <= kTexFormatOtherPlatformLast; ++format)
        formats.push_back(format);
    for (int format = kTexFormatPVRTC2RGB; format <= kTexFormatPVRTC4RGBA; ++format)
        formats.push_back(format);
    for (const TextureFormat format : formats)
        for (const Size& size : sizes)
            for (const bool zeroFill : { true, false })
            {
                SCOPED_TRACE(testing::Message() << "format " << format << ", " << size.sourceWidth << "x" << size.sourceHeight
                                                << " into " << size.destinationWidth << "x" << size.destinationHeight
                                                << (zeroFill ? ", zero-filled" : ""));
                const size_t sourceBytes = size_t(GetTextureImageSize(size.sourceWidth, size.sourceHeight, format));
                const size_t destinationBytes =
                    size_t(GetTextureImageSize(size.destinationWidth, size.destinationHeight, format));
                std::vector<uint8_t> source(sourceBytes + 64, kGuard);
                for (size_t i = 0; i < sourceBytes; ++i)
                    source[i] = uint8_t(i * 7 % kGuard);
                std::vector<uint8_t> destination(destinationBytes + 64, kGuard);
                std::fill(destination.begin(), destination.begin() + destinationBytes, 0x99);
                CopyCompressedBlocks(format, source.data(), size.sourceWidth, size.sourceHeight, destination.data(),
                                     size.destinationWidth, size.destinationHeight, zeroFill);
                EXPECT_EQ(std::count(destination.begin(), destination.begin() + destinationBytes, kGuard), 0)
                    << "bytes read past the source level";
                EXPECT_EQ(std::vector<uint8_t>(destination.begin() + destinationBytes, destination.end()),
                          std::vector<uint8_t>(64, kGuard))
                    << "bytes written past the destination level";
                // The source starts with 0 and the destination with 0x99, so without zero-fill
                // this fails if the first block was not copied.
                EXPECT_EQ(destination[0], source[0]);
            }
}

TEST(CompressedBlocks, DXT1BecomesOpaqueDXT5)
{
    // Two DXT1 blocks with colour0 > colour1, so both formats decode them alike.
    std::vector<uint8_t> dxt1 = { 0x00, 0xF8, 0x1F, 0x00, 0x1B, 0xE4, 0x39, 0x93,
                                  0xE0, 0x07, 0x00, 0x00, 0xFF, 0x00, 0xAA, 0x55 };
    // A destination 12 pixels wide has three blocks per row and the source fills two. The third
    // must keep its marker.
    std::vector<uint8_t> dxt5(3 * 16, 0x77);
    ConvertDXT1ToDXT5Blocks(dxt1.data(), 8, 4, dxt5.data(), 12);
    for (int b = 0; b < 2; ++b)
    {
        // A DXT5 block is 8 bytes of alpha followed by 8 bytes of colour. With all alpha bytes
        // 0xFF both end points are 255 and each index is 7, which stands for 255, so every pixel
        // is opaque. The colour half is the DXT1 block unchanged.
        EXPECT_EQ(std::vector<uint8_t>(dxt5.begin() + b * 16, dxt5.begin() + b * 16 + 8), std::vector<uint8_t>(8, 0xFF));
        EXPECT_EQ(0, std::memcmp(&dxt5[b * 16 + 8], &dxt1[b * 8], 8));
    }
    EXPECT_EQ(std::vector<uint8_t>(dxt5.begin() + 32, dxt5.end()), std::vector<uint8_t>(16, 0x77));

    // A destination narrower than the source takes the blocks that fit.
    std::vector<uint8_t> narrow(2 * 16, 0x77);
    // Width 4 leaves room for one block, so the second source block is dropped and the 16 bytes
    // after the first stay untouched.
    ConvertDXT1ToDXT5Blocks(dxt1.data(), 8, 4, narrow.data(), 4);
    EXPECT_EQ(0, std::memcmp(&narrow[8], &dxt1[0], 8));
    EXPECT_EQ(std::vector<uint8_t>(narrow.begin() + 16, narrow.end()), std::vector<uint8_t>(16, 0x77));

    uint8_t fromDXT1[8 * 4 * 4], fromDXT5[12 * 4 * 4];
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatDXT1, 8, 4, dxt1.data(), 8, fromDXT1));
    // The pitch is 12 pixels, so decoded rows lie 48 bytes apart against 32 for the DXT1 image.
    // Reading the data as 8 wide still finds the right blocks because there is only one block row.
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatDXT5, 8, 4, dxt5.data(), 12, fromDXT5));
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(0, std::memcmp(fromDXT1 + y * 32, fromDXT5 + y * 48, 32)) << "row " << y;
}
}

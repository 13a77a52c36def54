/*
 * Encodes small in-memory images with EncodePNG and WritePNGFile and checks that the same pixels
 * come back. Files on disk are decoded through ReadPNGForTest, while the filter test also walks
 * the encoded chunks itself and inflates them with zlib. The fixture gives each test a temporary
 * folder, and Path places files inside it. An image view is handed a raw pointer into a pixel
 * vector, so the vector has to outlive the encode call.
 */
#include "Runtime/Image/PNGWriter.h"

#include "Tests/Runtime/Image/PNGTestReader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
class PNGWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated suffix over the six X's, so this has to be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/pngwriter-XXXXXX";
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // folder.
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
    }
    void TearDown() override { std::system(("rm -rf '" + m_Folder + "'").c_str()); }

    std::string Path(const char* name) const { return m_Folder + "/" + name; }

    std::string m_Folder;
};

// A 3 x 2 image whose every byte differs, with `padding` spare bytes a row.
std::vector<uint8_t> MakePixels(int channels, size_t padding)
{
    std::vector<uint8_t> pixels;
    for (int row = 0; row < 2; ++row)
    {
        // With 4 channels the rows run from 1 to 78 and from 101 to 178, so nothing wraps at 256
        // and the 0xEE padding (238) cannot pass for a pixel byte.
        for (int i = 0; i < 3 * channels; ++i)
            pixels.push_back(static_cast<uint8_t>(row * 100 + i * 7 + 1));
        pixels.insert(pixels.end(), padding, 0xEE);
    }
    return pixels;
}

// Cuts one row out without its padding. With 3 channels and 5 spare bytes the stride is 14, so row
// 1 is bytes 14 to 22.
std::vector<uint8_t> PackedRow(const std::vector<uint8_t>& pixels, int row, int channels, size_t padding)
{
    size_t stride = 3 * channels + padding;
    return std::vector<uint8_t>(pixels.begin() + row * stride, pixels.begin() + row * stride + 3 * channels);
}
// The filter byte that starts each row of the file's image data.
std::vector<int> RowFilters(const std::vector<uint8_t>& file, size_t rowBytes, size_t rows)
{
    std::vector<uint8_t> compressed;
    // Chunks start after the 8-byte signature. Each has a 4-byte length, a 4-byte type, the data
    // and a 4-byte checksum, hence the 12 bytes on top of the length.
    for (size_t at = 8; at + 12 <= file.size();)
    {
        // The length is big-endian. Widening each byte before the shift keeps a high first byte
        // from overflowing int.
        const size_t length = size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 | size_t(file[at + 2]) << 8 | file[at + 3];
        // Image data may be split over several IDAT chunks, which form one zlib stream only when
        // joined in file order.
        if (std::string(file.begin() + at + 4, file.begin() + at + 8) == "IDAT")
            compressed.insert(compressed.end(), file.begin() + at + 8, file.begin() + at + 8 + length);
        at += 12 + length;
    }
    std::vector<uint8_t> raw((rowBytes + 1) * rows);
    uLongf rawLength = raw.size();
    std::vector<int> filters;
    // A failed or short inflate returns an empty list, which cannot equal a list with one entry
    // per row.
    if (uncompress(raw.data(), &rawLength, compressed.data(), compressed.size()) != Z_OK || rawLength != raw.size())
        return filters;
    for (size_t row = 0; row < rows; ++row)
        filters.push_back(raw[row * (rowBytes + 1)]);
    return filters;
}
} // namespace

TEST_F(PNGWriterTest, SubFilterFiltersEveryRowBySub)
{
    // A gradient with noise, which the per-row choice does not all take SUB for.
    const int width = 32;
    const int height = 16;
    std::vector<uint8_t> pixels;
    // Here x counts bytes, not pixels. Sums above 255 wrap in the cast, and the modulo term is
    // zero for the whole first row.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 4; ++x)
            pixels.push_back(static_cast<uint8_t>(x * 3 + y * 11 + (x * y * 7919 % 13)));
    PNGImageView view;
    view.pixels = pixels.data();
    view.width = width;
    view.height = height;

    std::vector<uint8_t> chosen, sub;
    // The first encode leaves the view's filter at its default, to have something to compare the
    // forced filter with.
    ASSERT_TRUE(EncodePNG(view, chosen));
    view.filter = kPNGFilterSub;
    ASSERT_TRUE(EncodePNG(view, sub));
    // Filter type 1 is Sub in the PNG format, so sixteen ones are expected.
    EXPECT_EQ(RowFilters(sub, width * 4, height), std::vector<int>(height, 1));
    std::vector<int> chosenFilters = RowFilters(chosen, width * 4, height);
    // Needed before the next check: an empty list from a failed inflate would also differ from
    // sixteen ones.
    ASSERT_EQ(chosenFilters.size(), static_cast<size_t>(height));
    EXPECT_NE(chosenFilters, std::vector<int>(height, 1));

    // Either way the pixels read back as they were.
    std::FILE* out = std::fopen(Path("sub.png").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(sub.data(), 1, sub.size(), out);
    std::fclose(out);
    PNGTestImage image;
    ASSERT_TRUE(ReadPNGForTest(Path("sub.png"), image));
    EXPECT_EQ(image.pixels, pixels);
}

TEST_F(PNGWriterTest, RoundTripsEveryFormatAndRowOrder)
{
    struct Case
    {
        PNGPixelFormat format;
        PNGRowOrder order;
        size_t padding;
        int channels;
        int colorType;
    };
    const Case cases[] = {
        {kPNGPixelRGB8, kPNGRowsTopFirst, 0, 3, PNG_COLOR_TYPE_RGB},
        {kPNGPixelRGB8, kPNGRowsBottomFirst, 0, 3, PNG_COLOR_TYPE_RGB},
        {kPNGPixelRGBA8, kPNGRowsTopFirst, 0, 4, PNG_COLOR_TYPE_RGB_ALPHA},
        {kPNGPixelRGBA8, kPNGRowsBottomFirst, 3, 4, PNG_COLOR_TYPE_RGB_ALPHA},
        {kPNGPixelRGB8, kPNGRowsTopFirst, 5, 3, PNG_COLOR_TYPE_RGB},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " order " << c.order << " padding " << c.padding);
        std::vector<uint8_t> pixels = MakePixels(c.channels, c.padding);
        PNGImageView view;
        view.pixels = pixels.data();
        view.width = 3;
        view.height = 2;
        // Zero asks for tightly packed rows. The padded RGBA case gives 3 * 4 + 3 = 15 bytes.
        view.rowBytes = c.padding == 0 ? 0 : 3 * c.channels + c.padding;
        view.format = c.format;
        view.rowOrder = c.order;
        ASSERT_TRUE(WritePNGFile(view, Path("out.png")));

        PNGTestImage image;
        ASSERT_TRUE(ReadPNGForTest(Path("out.png"), image));
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(image.bitDepth, 8);
        EXPECT_EQ(image.colorType, c.colorType);
        EXPECT_EQ(image.interlace, PNG_INTERLACE_NONE);
        // PNG stores the top row first, so for bottom-first input row 1 in memory has to come out
        // before row 0.
        int top = c.order == kPNGRowsTopFirst ? 0 : 1;
        std::vector<uint8_t> expected = PackedRow(pixels, top, c.channels, c.padding);
        std::vector<uint8_t> second = PackedRow(pixels, 1 - top, c.channels, c.padding);
        expected.insert(expected.end(), second.begin(), second.end());
        EXPECT_EQ(image.pixels, expected);
    }
}

TEST_F(PNGWriterTest, RefusesImagesWithoutPixelsOrSize)
{
    // 64 bytes are more than a 2 x 2 RGBA image needs, so the refusals come from the arguments and
    // not from a small buffer.
    std::vector<uint8_t> pixels(64, 1);
    struct Case
    {
        const uint8_t* pixels;
        int width;
        int height;
        size_t rowBytes;
    };
    const Case cases[] = {
        {nullptr, 2, 2, 0},
        {pixels.data(), 0, 2, 0},
        {pixels.data(), 2, -1, 0},
        {pixels.data(), 2, 2, 7},  // shorter than two RGBA pixels
    };
    for (const Case& c : cases)
    {
        PNGImageView view;
        view.pixels = c.pixels;
        view.width = c.width;
        view.height = c.height;
        view.rowBytes = c.rowBytes;
        // Starts with three bytes so that the empty check proves a refused encode clears its
        // output.
        std::vector<uint8_t> out(3, 0);
        EXPECT_FALSE(EncodePNG(view, out));
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(PNGWriterTest, WritingIntoAMissingFolderFails)
{
    std::vector<uint8_t> pixels(16, 9);
    PNGImageView view;
    view.pixels = pixels.data();
    view.width = 2;
    view.height = 2;
    EXPECT_FALSE(WritePNGFile(view, Path("no/such/folder.png")));
    // The failed write must not have created the parent folder either.
    EXPECT_EQ(access(Path("no").c_str(), F_OK), -1);
}

TEST_F(PNGWriterTest, ReplacesAnExistingFile)
{
    // The larger image goes first, so that a replacement which failed to cut the old contents
    // would leave them behind.
    std::vector<uint8_t> big(64 * 64 * 4, 0x55);
    PNGImageView view;
    view.pixels = big.data();
    view.width = 64;
    view.height = 64;
    ASSERT_TRUE(WritePNGFile(view, Path("same.png")));
    std::vector<uint8_t> small = {1, 2, 3, 4};
    view.pixels = small.data();
    view.width = 1;
    view.height = 1;
    ASSERT_TRUE(WritePNGFile(view, Path("same.png")));
    PNGTestImage image;
    ASSERT_TRUE(ReadPNGForTest(Path("same.png"), image));
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.pixels, small);
}

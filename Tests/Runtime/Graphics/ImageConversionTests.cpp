// PNG and JPEG files loaded into textures, checked against libpng and
// libjpeg reading the same files themselves; the placeholder; PNG encoding
// read back with libpng.
#include "Runtime/Graphics/ImageConversion.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>
// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/PNGTestReader.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// The deleter is DestroySingleObject rather than delete, so an object from Object::Produce is
// released when the test's scope ends, also when an ASSERT leaves the test early.
template<class T = Texture2D>
std::unique_ptr<T, void (*)(Object*)> Make()
{
    T* texture = Object::Produce<T>();
    texture->Reset();
    return std::unique_ptr<T, void (*)(Object*)>(texture, &DestroySingleObject);
}

std::string FixturePath(const std::string& name)
{
    return std::string(ZORVA_IMAGE_FIXTURES_DIR) + "/" + name;
}

std::vector<uint8_t> ReadFixture(const std::string& name)
{
    std::string bytes;
    // A fatal ASSERT needs a function returning void, so a failed read is recorded here and the
    // test goes on with whatever bytes there are.
    EXPECT_TRUE(ReadFileToString(bytes, FixturePath(name))) << name;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A picture as the loader is to store it, bottom row first.
struct Picture
{
    int width = 0;
    int height = 0;
    TextureFormat format = 0;
    // Rows follow one another without padding. PixelAt's indexing and the whole-vector comparison
    // depend on it.
    std::vector<uint8_t> pixels;
};

// libpng reading the file on its own: every sample expanded to 8-bit RGBA
// with the file's gamma against a screen gamma of 2.0, then turned into
// ARGB here.
bool DecodePNGDirectly(const std::string& path, Picture& picture)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Both vectors are constructed before setjmp, so a jump out of libpng does not skip the
    // destructor of an object begun after it.
    std::vector<uint8_t> rgba;
    std::vector<png_bytep> rows;
    // With no error callbacks given, libpng reports a fatal error by jumping back here, where the
    // structs and the file are released on one path for every later step.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // The transformations have to be requested after the header is read and before
    // png_read_update_info, which fixes the row layout. Expanding turns palettes and small grey
    // depths into 8-bit samples and a transparent colour into an alpha channel.
    png_set_expand(png);
    // Keeps the high byte of each 16-bit sample, so 0x30FF becomes 0x30.
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Fills in opaque alpha only where the expanded picture has none, so that each pixel is 4
    // bytes whatever the file holds.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    double gamma = 0.0;
    // Gamma is applied only if the file carries a gAMA chunk; other files keep their samples as
    // they are.
    if (png_get_gAMA(png, info, &gamma))
        png_set_gamma(png, 2.0, gamma);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int width = int(png_get_image_width(png, info));
    const int height = int(png_get_image_height(png, info));
    rgba.resize(size_t(width) * height * 4);
    // The row pointers are taken after the resize, which may move the buffer they point into.
    for (int y = 0; y < height; ++y)
        rows.push_back(rgba.data() + size_t(y) * width * 4);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);

    picture.width = width;
    picture.height = height;
    picture.format = kTexFormatARGB32;
    picture.pixels.clear();
    // Starting with the last file row gives the bottom-first order, and alpha moves to the front:
    // R, G, B, A of 10, 20, 250, 255 is stored as 255, 10, 20, 250.
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            picture.pixels.insert(picture.pixels.end(), { p[3], p[0], p[1], p[2] });
        }
    return true;
}

struct DirectJPEGErrors
{
    // Must stay the first member: error_exit is handed a pointer to this part and casts it back to
    // the whole struct to reach the jump buffer.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// libjpeg reading the file on its own: RGB as delivered, grey widened to RGB.
bool DecodeJPEGDirectly(const std::string& path, Picture& picture)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    jpeg_decompress_struct info;
    DirectJPEGErrors errors;
    info.err = jpeg_std_error(&errors.pub);
    // libjpeg's own error_exit ends the process. Jumping back instead lets a bad file turn into a
    // false result.
    errors.pub.error_exit = [](j_common_ptr common) { longjmp(reinterpret_cast<DirectJPEGErrors*>(common->err)->jump, 1); };
    // Keeps libjpeg's warnings, such as the one for truncated.jpg, off the console.
    errors.pub.output_message = [](j_common_ptr) {};
    // Nothing with a destructor may begin after the jump's target.
    std::vector<uint8_t> top;
    std::vector<uint8_t> line;
    if (setjmp(errors.jump))
    {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    const int width = int(info.output_width);
    const int height = int(info.output_height);
    const int components = info.output_components;
    // A four-component picture, such as CMYK, is refused through the same jump as a library error,
    // so the cleanup exists once.
    if (components != 1 && components != 3)
        longjmp(errors.jump, 1);
    line.resize(size_t(width) * components);
    // libjpeg advances output_scanline with the rows it delivers. For a file that is cut short it
    // supplies an end marker and still delivers the remaining rows, so the loop ends.
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = line.data();
        jpeg_read_scanlines(&info, &row, 1);
        // A grey line has one sample per pixel, which is taken for all three channels: grey 90
        // becomes 90, 90, 90.
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                top.push_back(line[size_t(x) * components + (components == 3 ? c : 0)]);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);

    picture.width = width;
    picture.height = height;
    picture.format = kTexFormatRGB24;
    picture.pixels.clear();
    // Rows are copied from last to first. For a 6 x 5 picture a row is 18 bytes, so bytes 72 to 89
    // come first and bytes 0 to 17 last.
    for (int y = height - 1; y >= 0; --y)
        picture.pixels.insert(picture.pixels.end(), top.begin() + size_t(y) * width * 3,
                              top.begin() + size_t(y + 1) * width * 3);
    return true;
}

// The placeholder as it is stored, bottom row first: white with a red
// question mark.
std::vector<uint8_t> PlaceholderPixels()
{
    // The strings are in storage order, so the question mark stands on its head here: its dot is
    // in the first two rows and its arch in the last.
    const char* const rows[8] = { "WWWRRWWW", "WWWRRWWW", "WWWWWWWW", "WWWRRWWW",
                                  "WWWWRRWW", "WRRWWRRW", "WRRWWRRW", "WWRRRRWW" };
    std::vector<uint8_t> pixels;
    // Red is 255 for both letters; only green and blue tell them apart. The 64 pixels make 192
    // bytes of RGB24.
    for (const char* row : rows)
        for (const char* p = row; *p != '\0'; ++p)
            pixels.insert(pixels.end(), { 255, uint8_t(*p == 'R' ? 0 : 255), uint8_t(*p == 'R' ? 0 : 255) });
    return pixels;
}

// Level 0 of the texture's first image.
Picture Loaded(const Texture2D& texture)
{
    Picture picture;
    picture.width = texture.GetDataWidth();
    picture.height = texture.GetDataHeight();
    picture.format = texture.GetTextureFormat();
    const uint8_t* data = texture.GetRawImageData();
    // Without image data the pixels stay empty, so a comparison fails with a message instead of
    // reading through a null pointer.
    if (data != nullptr)
        picture.pixels.assign(data, data + size_t(GetTextureImageSize(picture.width, picture.height, picture.format)));
    return picture;
}

void ExpectSamePicture(const Picture& got, const Picture& expected)
{
    EXPECT_EQ(got.width, expected.width);
    EXPECT_EQ(got.height, expected.height);
    EXPECT_EQ(got.format, expected.format);
    EXPECT_EQ(got.pixels, expected.pixels);
}

// One pixel of a loaded picture, its bytes in storage order.
std::vector<int> PixelAt(const Picture& picture, int x, int row)
{
    // The row counts storage rows, from the bottom of the picture. In a picture 5 pixels wide with
    // 4 bytes each, pixel (1, 2) starts at byte (2 * 5 + 1) * 4 = 44.
    const int bytes = GetBytesPerPixel(picture.format);
    const uint8_t* p = &picture.pixels[(size_t(row) * picture.width + x) * bytes];
    return std::vector<int>(p, p + bytes);
}

TEST(ImageLoading, EveryKindOfFileAsTheLibrariesReadIt)
{
    struct Case
    {
        const char* file;
        enum { kPNG, kJPEG, kPlaceholder } expect;
        int width, height;
    };
    // The sizes are written out as well as read by the libraries, so a fixture that was swapped or
    // failed to load does not pass unnoticed.
    const Case cases[] = {
        { "palette-transparent.png", Case::kPNG, 5, 3 },
        { "grey16-transparent.png", Case::kPNG, 4, 3 },
        { "grey4.png", Case::kPNG, 5, 2 },
        { "interlaced.png", Case::kPNG, 9, 7 },
        { "gamma.png", Case::kPNG, 4, 2 },
        { "one-pixel.png", Case::kPNG, 1, 1 },
        { "colour.jpg", Case::kJPEG, 16, 8 },
        { "grey.jpg", Case::kJPEG, 6, 5 },
        { "progressive.jpg", Case::kJPEG, 17, 9 },
        { "truncated.jpg", Case::kJPEG, 32, 32 },
        // Four components: neither decoder takes it.
        { "cmyk.jpg", Case::kPlaceholder, 8, 8 },
        { "seven-bytes.png", Case::kPlaceholder, 8, 8 },
        { "empty.bin", Case::kPlaceholder, 8, 8 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> bytes = ReadFixture(c.file);
        auto texture = Make();
        // Capturing starts after the texture is made, so the count below covers the load alone.
        LogCapture log;
        // Loading reports success for the unreadable files too, because they end up as the
        // placeholder.
        ASSERT_TRUE(LoadImageIntoTexture(*texture, bytes.data(), bytes.size(), false));
        const Picture got = Loaded(*texture);
        EXPECT_EQ(got.width, c.width);
        EXPECT_EQ(got.height, c.height);
        Picture expected;
        switch (c.expect)
        {
        case Case::kPNG: ASSERT_TRUE(DecodePNGDirectly(FixturePath(c.file), expected)); break;
        case Case::kJPEG: ASSERT_TRUE(DecodeJPEGDirectly(FixturePath(c.file), expected)); break;
        case Case::kPlaceholder:
            expected.width = expected.height = 8;
            expected.format = kTexFormatRGB24;
            expected.pixels = PlaceholderPixels();
            EXPECT_FALSE(texture->HasMipMap());
            break;
        }
        ExpectSamePicture(got, expected);
        // The count stays at zero for truncated.jpg as well, although libjpeg warns about it;
        // ACutJPEGEndsWithTheLibrarysWarning looks for that warning in the console text.
        EXPECT_EQ(log.Count(), 0u);
    }
}

TEST(ImageLoading, PixelsOfTheTopRowLandInTheLastStorageRow)
{
    // The palette picture's top row: red see-through, green half see-through,
    // blue opaque (ARGB).
    auto palette = Make();
    std::vector<uint8_t> bytes = ReadFixture("palette-transparent.png");
    ASSERT_TRUE(LoadPNGIntoTexture(*palette, bytes.data(), bytes.size()));
    Picture picture = Loaded(*palette);
    // The picture is three rows high, so storage row 2 is the file's top row. Colours are not
    // multiplied by alpha: the fully transparent pixel keeps red 255, and the one with alpha 128
    // keeps green 200.
    EXPECT_EQ(PixelAt(picture, 0, 2), (std::vector<int>{ 0, 255, 0, 0 }));
    EXPECT_EQ(PixelAt(picture, 1, 2), (std::vector<int>{ 128, 0, 200, 0 }));
    EXPECT_EQ(PixelAt(picture, 2, 2), (std::vector<int>{ 255, 10, 20, 250 }));

    // 16-bit grey: 0x3000 is the transparent grey, 0x30FF is not, although
    // both are 0x30 in 8 bits.
    auto grey = Make();
    bytes = ReadFixture("grey16-transparent.png");
    ASSERT_TRUE(LoadPNGIntoTexture(*grey, bytes.data(), bytes.size()));
    picture = Loaded(*grey);
    EXPECT_EQ(grey->GetTextureFormat(), kTexFormatARGB32);
    // This pixel and the next differ only in the low byte of the 16-bit grey. The transparent grey
    // therefore has to be matched before the samples are cut to 8 bits, or both would come out
    // transparent.
    EXPECT_EQ(PixelAt(picture, 1, 2), (std::vector<int>{ 0, 0x30, 0x30, 0x30 }));
    EXPECT_EQ(PixelAt(picture, 3, 0), (std::vector<int>{ 255, 0x30, 0x30, 0x30 }));
    EXPECT_EQ(PixelAt(picture, 0, 0), (std::vector<int>{ 255, 0x20, 0x20, 0x20 }));
}

TEST(ImageLoading, ACutJPEGEndsWithTheLibrarysWarning)
{
    const std::vector<uint8_t> bytes = ReadFixture("truncated.jpg");
    auto texture = Make();
    LogCapture log;
    // A cut JPEG counts as loaded, at its full size, unlike a cut PNG, which LoadPNGIntoTexture
    // refuses.
    EXPECT_TRUE(LoadJPEGIntoTexture(*texture, bytes.data(), bytes.size()));
    EXPECT_NE(log.ConsoleText().find("Premature end of JPEG file"), std::string::npos) << log.ConsoleText();
    EXPECT_EQ(texture->GetDataWidth(), 32);
}

TEST(ImageLoading, EachDecoderRefusesTheOthersFiles)
{
    const std::vector<uint8_t> png = ReadFixture("one-pixel.png");
    const std::vector<uint8_t> jpeg = ReadFixture("colour.jpg");
    auto texture = Make();
    // Neither fixture is 2 x 2 (they are 1 x 1 and 16 x 8), so a decoder that touched the texture
    // before refusing would show in the checks at the end.
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatAlpha8, 0, 1));
    EXPECT_FALSE(LoadPNGIntoTexture(*texture, jpeg.data(), jpeg.size()));
    EXPECT_FALSE(LoadJPEGIntoTexture(*texture, png.data(), png.size()));
    // The size claims 100 bytes, so the null pointer itself has to be caught before the signature
    // is read.
    EXPECT_FALSE(LoadPNGIntoTexture(*texture, nullptr, 100));
    // Seven bytes are one short of the PNG signature, so the length has to be tested before the
    // comparison.
    EXPECT_FALSE(LoadPNGIntoTexture(*texture, png.data(), 7));
    // Refused by their signatures, the texture is left as it was.
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(texture->GetDataWidth(), 2);
}

TEST(ImageLoading, ATextureOfThePicturesSizeAndFormatKeepsItsStorageAndMipMaps)
{
    const std::vector<uint8_t> bytes = ReadFixture("palette-transparent.png");
    auto texture = Make();
    // Size and format match what the palette file loads as, and the mip maps are on, which makes
    // reuse of the storage possible.
    ASSERT_TRUE(texture->InitTexture(5, 3, kTexFormatARGB32, kTextureInitMipMaps, 1));
    const uint8_t* storage = texture->GetRawImageData();
    ASSERT_TRUE(LoadImageIntoTexture(*texture, bytes.data(), bytes.size(), false));
    EXPECT_EQ(texture->GetRawImageData(), storage) << "not re-initialised";
    EXPECT_TRUE(texture->HasMipMap());
    // Its 1 x 1 level was rebuilt from the picture: not left undefined.
    ColorRGBA32 last;
    // The levels halve and round down, 5 x 3, 2 x 1, 1 x 1, so the last one is a single pixel and
    // fits in one ColorRGBA32.
    ASSERT_TRUE(texture->GetPixels32(texture->CountMipmaps() - 1, &last));

    // A texture of another size is re-initialised, keeping its mip flag.
    const std::vector<uint8_t> jpeg = ReadFixture("grey.jpg");
    ASSERT_TRUE(LoadImageIntoTexture(*texture, jpeg.data(), jpeg.size(), false));
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_EQ(texture->GetDataWidth(), 6);
    EXPECT_TRUE(texture->HasMipMap());
    // 6 x 5, 3 x 2 and 1 x 1 make three levels.
    EXPECT_EQ(texture->CountMipmaps(), 3);
}

TEST(ImageLoading, LoadingUploadsTheTexture)
{
    // The device and its scope are declared before the texture, so the texture is destroyed first,
    // while the recording device is still in place.
    RecordingGfxDevice device;
    ScopedGfxDevice scope(device);
    const std::vector<uint8_t> bytes = ReadFixture("colour.jpg");
    auto texture = Make();
    ASSERT_TRUE(LoadImageIntoTexture(*texture, bytes.data(), bytes.size(), false));
    EXPECT_TRUE(texture->IsUploaded());
    bool uploaded = false;
    // Only the 16 characters up to the opening bracket are compared, so the test does not depend
    // on the recorded arguments.
    for (const std::string& call : device.Calls())
        uploaded = uploaded || call.compare(0, 16, "UploadTexture2D(") == 0;
    EXPECT_TRUE(uploaded);
}

TEST(ImageLoading, APNGCutShortIsRefusedAndGivesThePlaceholder)
{
    // Cut inside its image data: the reads past the end fail rather than
    // leave the library's buffer unwritten.
    std::vector<uint8_t> bytes = ReadFixture("interlaced.png");
    // The closing IEND chunk takes 12 bytes, so dropping 30 also cuts into what stands before it.
    bytes.resize(bytes.size() - 30);
    auto texture = Make();
    // The PNG loader reports the failure, while LoadImageIntoTexture, given the same bytes,
    // succeeds with the placeholder. Whatever the failed decode left in the texture has to be
    // replaced by it.
    EXPECT_FALSE(LoadPNGIntoTexture(*texture, bytes.data(), bytes.size()));
    ASSERT_TRUE(LoadImageIntoTexture(*texture, bytes.data(), bytes.size(), false));
    EXPECT_EQ(Loaded(*texture).pixels, PlaceholderPixels());
}

// A PNG signature and a header chunk of the given size, and nothing more.
std::vector<uint8_t> PNGHeaderOnly(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> bytes = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
    // PNG numbers have their high byte first: 20000 is 0x4E20 and is written as 0, 0, 0x4E, 0x20.
    for (uint32_t value : { width, height })
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(uint8_t(value >> shift));
    bytes.insert(bytes.end(), { 8, 6, 0, 0, 0 });  // 8-bit RGBA
    // The checksum covers the chunk's type and data but not its length field: 4 + 13 = 17 bytes,
    // starting after the 8-byte signature and the 4-byte length. It has to be right, or the header
    // would be refused for its checksum and the size would go untested.
    const uLong crc = crc32(0, bytes.data() + 12, 17);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(crc >> shift));
    return bytes;
}

// The colour JPEG with its frame header claiming another width.
std::vector<uint8_t> JPEGOfWidth(uint16_t width)
{
    std::vector<uint8_t> bytes = ReadFixture("colour.jpg");
    // The search starts after the two-byte start marker, and the bound keeps the last byte
    // written, at + 8, inside the file.
    for (size_t at = 2; at + 9 < bytes.size(); ++at)
        if (bytes[at] == 0xFF && bytes[at + 1] == 0xC0)
        {
            // After the marker come a two-byte length, one byte of precision and a two-byte
            // height, which puts the width at offsets 7 and 8, high byte first. For 20000 these
            // are 0x4E and 0x20.
            bytes[at + 7] = uint8_t(width >> 8);
            bytes[at + 8] = uint8_t(width);
            return bytes;
        }
    ADD_FAILURE() << "no frame header";
    return bytes;
}

TEST(ImageLoading, PicturesNoTextureCanHoldGiveThePlaceholder)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool cube;
        // Null for the cases in which no particular message is checked.
        const char* refusal;  // the cube map's InitTexture message
    };
    const Case cases[] = {
        { "a PNG wider than any texture", PNGHeaderOnly(20000, 1), false, nullptr },
        { "a PNG higher than any texture", PNGHeaderOnly(1, 10001), false, nullptr },
        { "a JPEG wider than any texture", JPEGOfWidth(20000), false, nullptr },
        // A cube map cannot take a 5 x 3 or a 16 x 8 picture: its
        // InitTexture fails.
        { "a PNG a cube map cannot take", ReadFixture("palette-transparent.png"), true,
          "Texture has non-power of two size" },
        { "a JPEG a cube map cannot take", ReadFixture("colour.jpg"), true, "Cubemap faces must be square" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both branches of the conditional need one type, so the cube map is released from its own
        // pointer and wrapped again as a Texture2D with the same deleter.
        auto texture = c.cube ? std::unique_ptr<Texture2D, void (*)(Object*)>(Make<Cubemap>().release(), &DestroySingleObject)
                              : Make();
        // The texture starts at 16 x 16 in ARGB32, so the 8 x 8 RGB24 result can only come from
        // the load. The placeholder is square with power-of-two sides, which lets a cube map take
        // it after refusing the picture.
        ASSERT_TRUE(texture->InitTexture(16, 16, kTexFormatARGB32, 0, 1));
        LogCapture log;
        ASSERT_TRUE(LoadImageIntoTexture(*texture, c.bytes.data(), c.bytes.size(), false));
        const Picture got = Loaded(*texture);
        EXPECT_EQ(got.width, 8);
        EXPECT_EQ(got.format, kTexFormatRGB24);
        EXPECT_EQ(got.pixels, PlaceholderPixels());
        if (c.refusal != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.refusal));
        }
    }
}

// ---------------------------------------------------------------- encoding

class PNGEncoding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char folder[] = "/tmp/zorva-png-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
    }
    // googletest calls this after a failed test body too, so the files of a broken run are removed
    // as well.
    void TearDown() override { DeleteFileOrDirectory(m_Folder); }

    std::string Path(const char* name) const { return m_Folder + "/" + name; }

    // Each call overwrites the same read.png, and the file is read only if the write succeeded.
    bool ReadBack(const std::vector<uint8_t>& file, PNGTestImage& image) const
    {
        return WriteBytesToFile(file.data(), file.size(), Path("read.png")) && ReadPNGForTest(Path("read.png"), image);
    }

    // googletest builds a new fixture for each test, so no two tests share a folder.
    std::string m_Folder;
};

TEST_F(PNGEncoding, EveryFormatReadsBackTopRowFirst)
{
    // 3 x 2 images, rows padded to `rowBytes`; the file's expected rows
    // are the storage's row 1, then row 0.
    struct Case
    {
        const char* what;
        TextureFormat format;
        int rowBytes;
        std::vector<uint8_t> storage;
        int colorType;
        std::vector<uint8_t> file;
    };
    // The 0xEE bytes are row padding and must not reach the file. RGB565 words are stored low byte
    // first: 0x10, 0x84 is 0x8410, that is red 16, green 32, blue 16, which widens to 132, 130,
    // 132. ARGB32 pixels such as 4, 1, 2, 3 have to be reordered to 1, 2, 3, 4.
    const Case cases[] = {
        { "RGB24", kTexFormatRGB24, 9, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19 },
          PNG_COLOR_TYPE_RGB, { 11, 12, 13, 14, 15, 16, 17, 18, 19, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "RGB24 with padded rows", kTexFormatRGB24, 11,
          { 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0xEE, 0xEE },
          PNG_COLOR_TYPE_RGB, { 11, 12, 13, 14, 15, 16, 17, 18, 19, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        // RGB565 words: red, green, blue, white, black, 50% grey-ish.
        { "RGB565", kTexFormatRGB565, 6, { 0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x10, 0x84 },
          PNG_COLOR_TYPE_RGB, { 255, 255, 255, 0, 0, 0, 132, 130, 132, 255, 0, 0, 0, 255, 0, 0, 0, 255 } },
        { "RGBA32", kTexFormatRGBA32, 12, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32 },
          PNG_COLOR_TYPE_RGB_ALPHA, { 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 } },
        { "ARGB32", kTexFormatARGB32, 12, { 4, 1, 2, 3, 8, 5, 6, 7, 12, 9, 10, 11, 24, 21, 22, 23, 28, 25, 26, 27, 32, 29, 30, 31 },
          PNG_COLOR_TYPE_RGB_ALPHA, { 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The case is const and yields only a const pointer, so the image is built on a writable
        // copy.
        std::vector<uint8_t> storage = c.storage;
        const ImageReference image(3, 2, c.rowBytes, c.format, storage.data());
        std::vector<uint8_t> file;
        ASSERT_TRUE(EncodePNG(image, file));
        PNGTestImage read;
        ASSERT_TRUE(ReadBack(file, read));
        EXPECT_EQ(read.width, 3);
        EXPECT_EQ(read.height, 2);
        EXPECT_EQ(read.bitDepth, 8);
        EXPECT_EQ(read.colorType, c.colorType);
        EXPECT_EQ(read.interlace, PNG_INTERLACE_NONE);
        // RGB565 widens each channel by its own rounding: within one step.
        ASSERT_EQ(read.pixels.size(), c.file.size());
        // A tolerance of 0 demands equal bytes; only RGB565 is allowed a difference of up to 4.
        for (size_t i = 0; i < c.file.size(); ++i)
            EXPECT_NEAR(read.pixels[i], c.file[i], c.format == kTexFormatRGB565 ? 4 : 0) << i;
    }
}

TEST_F(PNGEncoding, ABufferKeptTopRowFirstIsWrittenInItsOwnOrder)
{
    std::vector<uint8_t> top = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };  // 1 x 3 RGBA32, top row first
    // The encoder writes the last storage row first, so a plain reference to this buffer would put
    // 9, 10, 11, 12 at the top of the file. The view makes up for that, and the file keeps the
    // buffer's order.
    const ImageReference view = TopRowFirstImageView(1, 3, kTexFormatRGBA32, top.data());
    ASSERT_TRUE(WriteImageAsPNGFile(view, Path("top.png")));
    PNGTestImage read;
    ASSERT_TRUE(ReadPNGForTest(Path("top.png"), read));
    EXPECT_EQ(read.pixels, top);
}

// The filter byte that starts each row of the file's image data.
std::vector<int> RowFilters(const std::vector<uint8_t>& file, size_t rowBytes, size_t rows)
{
    std::vector<uint8_t> compressed;
    // Chunks start after the 8-byte signature. Each is a 4-byte length, a 4-byte type, the data
    // and a 4-byte checksum, so the next one lies 12 + length bytes further on.
    for (size_t at = 8; at + 12 <= file.size();)
    {
        const size_t length = size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 | size_t(file[at + 2]) << 8 | file[at + 3];
        // The IDAT chunks together hold one zlib stream, which can be split at any byte, so their
        // data is joined before it is unpacked.
        if (std::string(file.begin() + at + 4, file.begin() + at + 8) == "IDAT")
            compressed.insert(compressed.end(), file.begin() + at + 8, file.begin() + at + 8 + length);
        at += 12 + length;
    }
    // Each row is preceded by one filter byte: 32 RGBA pixels take 129 bytes, and 16 such rows
    // 2064. This layout holds for files that are not interlaced.
    std::vector<uint8_t> raw((rowBytes + 1) * rows);
    uLongf rawLength = raw.size();
    std::vector<int> filters;
    // A failed or wrongly sized unpacking returns an empty list, which cannot equal the expected
    // list of 16 filters.
    if (uncompress(raw.data(), &rawLength, compressed.data(), compressed.size()) != Z_OK || rawLength != raw.size())
        return filters;
    for (size_t row = 0; row < rows; ++row)
        filters.push_back(raw[row * (rowBytes + 1)]);
    return filters;
}

TEST_F(PNGEncoding, TheSubFilterFiltersEveryRowBySub)
{
    // A gradient with noise, which the per-row choice does not all take SUB for.
    const int width = 32;
    const int height = 16;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 4; ++x)
            pixels.push_back(uint8_t(x * 3 + y * 11 + (x * y * 7919 % 13)));
    const ImageReference image(width, height, width * 4, kTexFormatRGBA32, pixels.data());

    std::vector<uint8_t> chosen, sub;
    ASSERT_TRUE(EncodePNG(image, chosen, kPNGFilterChosenPerRow));
    ASSERT_TRUE(EncodePNG(image, sub, kPNGFilterSub));
    // Filter type 1 is Sub, which stores each byte as its difference from the same byte of the
    // pixel to the left.
    EXPECT_EQ(RowFilters(sub, width * 4, height), std::vector<int>(height, 1));
    const std::vector<int> chosenFilters = RowFilters(chosen, width * 4, height);
    // The size comes first because an empty list from a failed RowFilters would also differ from
    // sixteen ones and pass the next check.
    ASSERT_EQ(chosenFilters.size(), size_t(height));
    EXPECT_NE(chosenFilters, std::vector<int>(height, 1));

    // Either way the pixels read back as they were (top row first).
    for (const std::vector<uint8_t>* file : { &chosen, &sub })
    {
        PNGTestImage read;
        ASSERT_TRUE(ReadBack(*file, read));
        // File row y is compared with storage row height - 1 - y: row 0 of the file with bytes
        // 1920 to 2047 of the buffer.
        for (int y = 0; y < height; ++y)
            EXPECT_TRUE(std::equal(pixels.begin() + size_t(height - 1 - y) * width * 4,
                                   pixels.begin() + size_t(height - y) * width * 4,
                                   read.pixels.begin() + size_t(y) * width * 4))
                << "row " << y;
    }
}

TEST_F(PNGEncoding, ImagesWithoutPixelsAreRefused)
{
    std::vector<uint8_t> pixels(64, 1);
    // In order: no pixel pointer, zero width, negative height, a float format the encoder does not
    // take, and a default-constructed reference.
    const ImageReference cases[] = {
        ImageReference(2, 2, 8, kTexFormatRGBA32, nullptr),
        ImageReference(0, 2, 8, kTexFormatRGBA32, pixels.data()),
        ImageReference(2, -1, 8, kTexFormatRGBA32, pixels.data()),
        ImageReference(2, 2, 32, kTexFormatRGBAFloat, pixels.data()),
        ImageReference(),
    };
    for (const ImageReference& image : cases)
    {
        // The output starts with three bytes, so the test also shows that a refusal empties it and
        // leaves no stale data to be taken for a file.
        std::vector<uint8_t> out(3, 0);
        EXPECT_FALSE(EncodePNG(image, out));
        EXPECT_TRUE(out.empty());
    }
    EXPECT_FALSE(WriteImageAsPNGFile(cases[0], Path("none.png")));
    // The refusal has to come before the file is opened for writing, or an empty one would be left
    // behind.
    EXPECT_FALSE(FileExists(Path("none.png")));
}

TEST_F(PNGEncoding, FilesAreReplacedAndMissingFoldersFail)
{
    std::vector<uint8_t> big(64 * 64 * 4, 0x55);
    ASSERT_TRUE(WriteImageAsPNGFile(ImageReference(64, 64, 256, kTexFormatRGBA32, big.data()), Path("same.png")));
    std::vector<uint8_t> small = { 1, 2, 3, 4 };
    // The second picture goes to the same path with another size, so reading back a width of 1
    // shows that the first file was replaced.
    ASSERT_TRUE(WriteImageAsPNGFile(ImageReference(1, 1, 4, kTexFormatRGBA32, small.data()), Path("same.png")));
    PNGTestImage read;
    ASSERT_TRUE(ReadPNGForTest(Path("same.png"), read));
    EXPECT_EQ(read.width, 1);
    EXPECT_EQ(read.pixels, small);

    EXPECT_FALSE(WriteImageAsPNGFile(ImageReference(1, 1, 4, kTexFormatRGBA32, small.data()), Path("no/such/folder.png")));
    // The failed write must not have created the missing parent folder either.
    EXPECT_EQ(access(Path("no").c_str(), F_OK), -1);
}

TEST_F(PNGEncoding, ATextureEncodedAndLoadedAgainIsTheSame)
{
    const std::vector<uint8_t> bytes = ReadFixture("interlaced.png");
    auto texture = Make();
    ASSERT_TRUE(LoadPNGIntoTexture(*texture, bytes.data(), bytes.size()));
    std::vector<uint8_t> encoded;
    ASSERT_TRUE(texture->EncodeToPNG(encoded));
    auto again = Make();
    ASSERT_TRUE(LoadPNGIntoTexture(*again, encoded.data(), encoded.size()));
    // Pixels are compared, not file bytes: the fixture is interlaced and the encoder writes files
    // that are not, so the two files differ even though the pictures agree.
    ExpectSamePicture(Loaded(*again), Loaded(*texture));
}
} // namespace

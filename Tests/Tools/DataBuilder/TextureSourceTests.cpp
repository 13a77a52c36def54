// Textures the builder makes from pictures: PNG and JPEG files decoded by
// the engine's loader and generated checkers, gradients, falloffs, frames and sheets, stored in the
// chosen format with their mip chains and settings, and read back through
// the engine's reader.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"

namespace
{
// The build defines the macro as a folder path; the tests below join it to a file name with a "/"
// of their own.
const std::string kImages = ZORVA_IMAGE_FIXTURES_DIR;

// Builds one texture described by the lines after "object Texture2D" and
// reads it back; null (with the builder's message) when it is refused.
class BuiltTexture
{
public:
    // Takes the whole way a shipped texture takes: the text is parsed, the bundle is written into
    // a temporary folder, and the texture is fetched from the files opened again. A refused
    // description returns early, so texture stays null and error holds the reason. Callers check
    // texture before anything else, because Pixel dereferences it.
    explicit BuiltTexture(const std::string& fields)
    {
        BundleDescription bundle;
        const std::string text = "file \"sharedassets0.assets\"\nobject Texture2D name=T\n" + fields;
        // The path only names the description here, as the text itself is handed over and no such
        // file is written. The || keeps the builder from running on a description that did not
        // parse.
        if (!ParseBundleDescription(text, m_Folder.Path() + "/test.txt", bundle, &error) ||
            !BuildBundle(bundle, m_Folder.Path(), &error))
            return;
        // The description declares a single object, which is asked for as object 1 of its file. If
        // the bundle does not open, texture stays null, just as for a refusal.
        m_Loaded.reset(new LoadedBundle(m_Folder.Path() + "/Data", { "sharedassets0.assets" }));
        if (m_Loaded->IsOpen())
            texture = m_Loaded->Get<Texture2D>("sharedassets0.assets", 1);
    }

    // RGBA of a level-0 pixel.
    std::vector<int> Pixel(int x, int y) const
    {
        // Adding a half rounds to the nearest byte. A stored 128 comes back as about 0.50196, and
        // times 255 that may land just below 128, which a bare cast would cut to 127.
        const ColorRGBAf c = texture->GetPixel(0, x, y);
        return { int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f), int(c.a * 255 + 0.5f) };
    }

    // Written by the parser or the builder, whichever refuses; tests print it when an expected
    // texture is missing.
    std::string error;
    // Fetched from m_Loaded and not freed here, so it is to be used only while this object lives.
    Texture2D* texture = nullptr;

private:
    // Declared before m_Loaded and so destroyed after it: the loaded bundle is gone before the
    // folder holding its files is.
    TemporaryFolder m_Folder;
    std::unique_ptr<LoadedBundle> m_Loaded;
};

// Each case builds one small picture and checks size, format and a few telling pixels. Coordinates
// count from the bottom left, while cells, sheets and composed parts are placed from the top left,
// so a flipped picture fails.
TEST(TextureSources, GeneratedPicturesInTheChosenFormat)
{
    struct Case
    {
        const char* what;
        // Without an m_TextureFormat line a generated picture is expected as RGBA32.
        const char* fields;
        int width, height, format;
        std::vector<std::vector<int> > pixels;  // (x, y, r, g, b, a)
    };
    // Some values worked out: the 3-wide gradient is half way at x = 1, so 200 becomes 100. The 4
    // x 4 falloff fits 1 - d*d / 4 around (2, 2): at (1, 2) that is 0.75, or 191, and at (3, 3)
    // 0.5, or 128. In the radial strip, (4, 1) is the second frame's first column, sqrt(1.5*1.5 +
    // 0.5*0.5) / 2 = 0.79 of the way out, which leaves 0.21 of 200, or 42. The half-clear fill
    // gives 200 * 128 / 255 = 100. The last fill of the composed picture reaches past the edge and
    // is fully clear, so (5, 0) keeps the background.
    const Case cases[] = {
        { "a checker starts with its first colour at the bottom left",
          "  source = (\"checker\", 4, 4, 2, (255, 0, 0, 255), (0, 0, 255, 128))\n",
          4, 4, kTexFormatRGBA32,
          { { 0, 0, 255, 0, 0, 255 }, { 1, 1, 255, 0, 0, 255 }, { 2, 0, 0, 0, 255, 128 }, { 2, 2, 255, 0, 0, 255 } } },
        { "a gradient runs left to right",
          "  source = (\"gradient\", 3, 1, (0, 0, 0, 255), (200, 100, 50, 255))\n  m_TextureFormat = 3\n",
          3, 1, kTexFormatRGB24,
          { { 0, 0, 0, 0, 0, 255 }, { 1, 0, 100, 50, 25, 255 }, { 2, 0, 200, 100, 50, 255 } } },
        { "a vertical gradient runs bottom to top",
          "  source = (\"gradient\", 1, 3, (0, 0, 0, 0), (0, 0, 0, 255), \"vertical\")\n  m_TextureFormat = 1\n",
          1, 3, kTexFormatAlpha8,
          { { 0, 0, 255, 255, 255, 0 }, { 0, 1, 255, 255, 255, 128 }, { 0, 2, 255, 255, 255, 255 } } },
        { "a falloff is the spot cookie's, in every channel",
          "  source = (\"falloff\", 4, 4)\n", 4, 4, kTexFormatRGBA32,
          { { 2, 2, 255, 255, 255, 255 }, { 1, 2, 191, 191, 191, 191 }, { 0, 0, 0, 0, 0, 0 }, { 3, 3, 128, 128, 128, 128 } } },
        { "a frame is its fill inside a rim of the given width",
          "  source = (\"frame\", 5, 4, 1, (10, 20, 30, 255), (200, 0, 0, 128))\n", 5, 4, kTexFormatRGBA32,
          { { 0, 0, 200, 0, 0, 128 }, { 1, 1, 10, 20, 30, 255 }, { 3, 2, 10, 20, 30, 255 }, { 4, 2, 200, 0, 0, 128 },
            { 2, 3, 200, 0, 0, 128 }, { 2, 0, 200, 0, 0, 128 } } },
        { "a frame without a rim is all fill",
          "  source = (\"frame\", 2, 2, 0, (1, 2, 3, 4), (5, 6, 7, 8))\n", 2, 2, kTexFormatRGBA32,
          { { 0, 0, 1, 2, 3, 4 }, { 1, 1, 1, 2, 3, 4 } } },
        { "a sheet of cells starts at the top left and runs left to right, then down",
          "  source = (\"cells\", 4, 6, 2, 3, (1, 0, 0, 255), (2, 0, 0, 255), (3, 0, 0, 255), (4, 0, 0, 255), "
          "(5, 0, 0, 255), (6, 0, 0, 128))\n",
          4, 6, kTexFormatRGBA32,
          { { 0, 5, 1, 0, 0, 255 }, { 3, 4, 2, 0, 0, 255 }, { 1, 3, 3, 0, 0, 255 }, { 2, 2, 4, 0, 0, 255 }, { 0, 0, 5, 0, 0, 255 },
            { 3, 1, 6, 0, 0, 128 } } },
        { "a radial strip runs from its centre colour to its edge colour in each frame",
          "  source = (\"radial\", 8, 4, 2, (200, 100, 0, 255), (0, 0, 0, 0))\n", 8, 4, kTexFormatRGBA32,
          // A texel beside the middle lies 0.5 * sqrt(2) of the radius 2 out; the corners beyond the circle.
          { { 1, 1, 129, 65, 0, 165 }, { 5, 2, 129, 65, 0, 165 }, { 0, 0, 0, 0, 0, 0 }, { 7, 3, 0, 0, 0, 0 },
            { 4, 1, 42, 21, 0, 53 } } },
        { "a sheet of shapes grows a run's disc and moves its colour, and turns a run's triangle clockwise",
          "  source = (\"sheet\", 16, 16, 2, 2, (0, 0, 0, 0), (\"disc\", 2, \"grow\", (255, 0, 0, 255), (0, 0, 255, 255)), "
          "(\"triangle\", 2, \"turn\", (0, 255, 0, 255), (0, 255, 0, 255)))\n",
          16, 16, kTexFormatRGBA32,
          // Top left: a small red disc; top right: a large blue one.
          { { 3, 12, 255, 0, 0, 255 }, { 1, 12, 0, 0, 0, 0 }, { 9, 12, 0, 0, 255, 255 }, { 8, 15, 0, 0, 0, 0 },
            // Bottom left points up (narrow near its top); bottom right, half a turn on, points down.
            { 3, 3, 0, 255, 0, 255 }, { 0, 3, 0, 0, 0, 0 }, { 3, 6, 0, 0, 0, 0 }, { 11, 6, 0, 255, 0, 255 },
            { 11, 1, 0, 0, 0, 0 } } },
        { "a sheet's cells after its last run are its background",
          "  source = (\"sheet\", 4, 2, 2, 1, (9, 9, 9, 255), (\"square\", 1, \"none\", (1, 2, 3, 255), (1, 2, 3, 255)))\n",
          4, 2, kTexFormatRGBA32, { { 0, 0, 1, 2, 3, 255 }, { 1, 1, 1, 2, 3, 255 }, { 2, 0, 9, 9, 9, 255 } } },
        { "a composed picture draws its fills and pictures in turn over its background, placed from the top left",
          "  source = (\"compose\", 6, 4, (10, 10, 10, 255), (\"fill\", 0, 0, 3, 2, (200, 0, 0, 255)), "
          "(\"picture\", 2, 1, (\"frame\", 3, 3, 1, (0, 0, 200, 255), (0, 200, 0, 255))), "
          "(\"fill\", 5, 3, 4, 4, (255, 255, 255, 0)))\n",
          6, 4, kTexFormatRGBA32,
          // Rows from the bottom: the fill covers the top two rows' left half,
          // the framed picture the right of rows 0 to 2 from the top.
          { { 0, 3, 200, 0, 0, 255 }, { 1, 2, 200, 0, 0, 255 }, { 0, 1, 10, 10, 10, 255 }, { 2, 2, 0, 200, 0, 255 },
            { 3, 1, 0, 0, 200, 255 }, { 4, 0, 0, 200, 0, 255 }, { 5, 2, 10, 10, 10, 255 }, { 5, 0, 10, 10, 10, 255 } } },
        { "a half-clear fill blends over what lies below it",
          "  source = (\"compose\", 2, 1, (0, 0, 0, 255), (\"fill\", 0, 0, 1, 1, (200, 100, 50, 128)))\n",
          2, 1, kTexFormatRGBA32, { { 0, 0, 100, 50, 25, 255 }, { 1, 0, 0, 0, 0, 255 } } },
        { "an ARGB32 checker",
          "  source = (\"checker\", 2, 1, 1, (1, 2, 3, 4), (5, 6, 7, 8))\n  m_TextureFormat = 5\n",
          2, 1, kTexFormatARGB32, { { 0, 0, 1, 2, 3, 4 }, { 1, 0, 5, 6, 7, 8 } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BuiltTexture built(c.fields);
        // A failed assertion leaves the whole test, so the cases after a refused one do not run; a
        // wrong pixel is an EXPECT and lets them go on.
        ASSERT_NE(built.texture, nullptr) << built.error;
        EXPECT_EQ(built.texture->GetDataWidth(), c.width);
        EXPECT_EQ(built.texture->GetDataHeight(), c.height);
        EXPECT_EQ(built.texture->GetTextureFormat(), c.format);
        // No case asks for mip maps, so this holds the default to a single level.
        EXPECT_FALSE(built.texture->HasMipMap());
        // The first two numbers are the position, and the remaining four are compared as one
        // colour, so a failure prints all channels together.
        for (const std::vector<int>& p : c.pixels)
            EXPECT_EQ(built.Pixel(p[0], p[1]), std::vector<int>(p.begin() + 2, p.end())) << p[0] << ", " << p[1];
    }
}

TEST(TextureSources, MipMapsReadabilityAndSamplerSettingsAreStored)
{
    // Cells of one pixel make exactly half of the picture black and half white, which the check of
    // the smallest level relies on.
    BuiltTexture built("  source = (\"checker\", 8, 4, 1, (0, 0, 0, 255), (255, 255, 255, 255))\n"
                       "  m_MipMap = true\n"
                       "  m_IsReadable = false\n"
                       "  m_TextureSettings.m_FilterMode = 0\n"
                       "  m_TextureSettings.m_WrapMode = 1\n"
                       "  m_TextureSettings.m_Aniso = 3\n");
    ASSERT_NE(built.texture, nullptr) << built.error;
    EXPECT_TRUE(built.texture->HasMipMap());
    // 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
    EXPECT_EQ(built.texture->CountMipmaps(), 4);
    // The flag is stored for the player; the read of level 3 below is still expected to work on
    // this texture.
    EXPECT_FALSE(built.texture->IsReadable());
    EXPECT_EQ(built.texture->GetFilterMode(), kTexFilterNearest);
    EXPECT_EQ(built.texture->GetWrapMode(), kTexWrapClamp);
    EXPECT_EQ(built.texture->GetAnisoLevel(), 3);
    // The chain was made from the picture: half black, half white is grey.
    ColorRGBA32 last;
    // Level 3 is one pixel, so a single colour is room enough for the whole level.
    ASSERT_TRUE(built.texture->GetPixels32(3, &last));
    // The exact mean is 127.5; the tolerance allows for rounding on the way down the chain.
    EXPECT_NEAR(last.r, 128, 2);
    EXPECT_EQ(last.a, 255);
}

// The loader called directly serves as the reference, so no pixel values need to be written down
// here. What is tested is that the builder keeps the loader's picture through conversion, storing
// and reading back.
TEST(TextureSources, PictureFilesAreDecodedByTheEnginesLoader)
{
    struct Case
    {
        const char* file;
        const char* format;  // the m_TextureFormat line, or none
        // With no format line, the PNG with transparency is expected as ARGB32 and the colour JPEG
        // as RGB24.
        int storedFormat;
    };
    const Case cases[] = {
        { "palette-transparent.png", "", kTexFormatARGB32 },
        { "palette-transparent.png", "  m_TextureFormat = 4\n", kTexFormatRGBA32 },
        { "colour.jpg", "", kTexFormatRGB24 },
        { "grey.jpg", "  m_TextureFormat = 7\n", kTexFormatRGB565 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " " + c.format);
        const std::string path = kImages + "/" + c.file;
        // The format line has to follow the source line's line feed; an empty one adds nothing.
        BuiltTexture built("  source = \"" + path + "\"\n" + c.format);
        ASSERT_NE(built.texture, nullptr) << built.error;
        EXPECT_EQ(built.texture->GetTextureFormat(), c.storedFormat);

        // The same file through the loader, converted the same way.
        std::string bytes;
        ASSERT_TRUE(ReadFileToString(bytes, path));
        // Engine objects are made by Produce and given back through DestroySingleObject, so the
        // pointer carries that function in place of delete. It also frees the texture when an
        // assertion below leaves the test early.
        std::unique_ptr<Texture2D, void (*)(Object*)> loaded(Object::Produce<Texture2D>(), &DestroySingleObject);
        loaded->Reset();
        ASSERT_TRUE(LoadImageIntoTexture(*loaded, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false));
        // The sizes have to agree before the pixels are read: both buffers are sized from the
        // loader's texture, and a larger built one would write past the end of its buffer.
        ASSERT_EQ(built.texture->GetDataWidth(), loaded->GetDataWidth());
        ASSERT_EQ(built.texture->GetDataHeight(), loaded->GetDataHeight());
        // Pixel reads do not take RGB565: whole levels of 32-bit colours do.
        const size_t count = size_t(loaded->GetDataWidth()) * loaded->GetDataHeight();
        std::vector<ColorRGBA32> a(count), b(count);
        ASSERT_TRUE(built.texture->GetPixels32(0, a.data()));
        ASSERT_TRUE(loaded->GetPixels32(0, b.data()));
        // RGB565 keeps five bits of red and blue, so neighbouring values lie about 255 / 31 = 8.2
        // apart, and six bits of green, about 4 apart. A red of 7 cut to five bits becomes 0,
        // which is 7 off. The other formats keep all eight bits and must match exactly.
        const int step = c.storedFormat == kTexFormatRGB565 ? 8 : 0;
        for (size_t i = 0; i < count; ++i)
        {
            EXPECT_NEAR(a[i].r, b[i].r, step) << i;
            EXPECT_NEAR(a[i].g, b[i].g, step) << i;
            EXPECT_NEAR(a[i].b, b[i].b, step) << i;
            // Alpha gets no tolerance even for RGB565: that case is a JPEG, which has no
            // transparency to lose.
            EXPECT_EQ(a[i].a, b[i].a) << i;
        }
    }
}

// Each case has one thing wrong, and the message has to name it. A new kind of source or a changed
// limit in the builder needs its refusals listed here.
TEST(TextureSources, PicturesItCannotMakeAreRefused)
{
    const std::string images = kImages;
    const struct
    {
        // A std::string, since some cases are joined at run time with the folder of the images.
        std::string fields;
        // A part of the message is enough, as it is searched for and not compared whole.
        std::string message;  // after "test.txt:LINE: "
    } cases[] = {
        { "  source = (\"noise\", 4, 4)\n", "a generated source is" },
        { "  source = (\"checker\", 4, 4, (0, 0, 0, 255), (1, 1, 1, 255))\n", "a generated source is" },
        { "  source = (\"checker\", 0, 4, 1, (0, 0, 0, 255), (1, 1, 1, 255))\n", "sizes 1 to 10000" },
        { "  source = (\"gradient\", 10001, 1, (0, 0, 0, 255), (1, 1, 1, 255))\n", "sizes 1 to 10000" },
        { "  source = (\"gradient\", 4, 1, (0, 0, 256, 255), (1, 1, 1, 255))\n", "colours (r, g, b, a) of 0 to 255" },
        { "  source = (\"gradient\", 4, 1, (0, 0, 0, 255), (1, 1, 1, 255), \"diagonal\")\n", "a generated source is" },
        { "  source = (\"falloff\", 4)\n", "a generated source is" },
        { "  source = (\"frame\", 4, 4, (0, 0, 0, 255), (1, 1, 1, 255))\n", "a generated source is" },
        { "  source = (\"frame\", 6, 4, 2, (0, 0, 0, 255), (1, 1, 1, 255))\n", "a rim below half the smaller side" },
        { "  source = (\"frame\", 4, 4, -1, (0, 0, 0, 255), (1, 1, 1, 255))\n", "a rim below half the smaller side" },
        { "  source = (\"falloff\", 4, 0)\n", "sizes 1 to 10000" },
        { "  source = (\"cells\", 4, 4, 2, 1, (0, 0, 0, 255))\n", "one colour per cell" },
        { "  source = (\"cells\", 5, 4, 2, 1, (0, 0, 0, 255), (1, 1, 1, 255))\n", "cells or frames that divide the picture evenly" },
        { "  source = (\"cells\", 4, 4, 0, 1)\n", "at most 256 cells" },
        { "  source = (\"radial\", 5, 4, 2, (0, 0, 0, 255), (1, 1, 1, 255))\n", "frames that divide the picture evenly" },
        { "  source = (\"radial\", 4, 4, 1, (0, 0, 0, 255))\n", "centre colour, edge colour" },
        { "  source = (\"sheet\", 4, 4, 2, 2, (0, 0, 0, 0), (\"star\", 1, \"none\", (0, 0, 0, 255), (0, 0, 0, 255)))\n",
          "\"disc\", \"ring\", \"square\", \"triangle\" or \"bar\"" },
        { "  source = (\"sheet\", 4, 4, 2, 2, (0, 0, 0, 0), (\"disc\", 1, \"spin\", (0, 0, 0, 255), (0, 0, 0, 255)))\n",
          "the variation \"grow\", \"turn\" or \"none\"" },
        { "  source = (\"sheet\", 4, 4, 2, 2, (0, 0, 0, 0), (\"disc\", 3, \"none\", (0, 0, 0, 255), (0, 0, 0, 255)), "
          "(\"bar\", 2, \"none\", (0, 0, 0, 255), (0, 0, 0, 255)))\n",
          "the runs' cells at most the sheet's" },
        { "  source = (\"sheet\", 4, 4, 2, 2, (0, 0, 0, 0))\n", "(shape, cells, variation, first colour, last colour)" },
        { "  source = (\"compose\", 4, 4)\n", "(\"compose\", width, height, background colour, parts...)" },
        { "  source = (\"compose\", 4, 4, (0, 0, 0, 255), (\"blur\", 1))\n", "(\"fill\", x, y, width, height, colour)" },
        { "  source = (\"compose\", 4, 4, (0, 0, 0, 255), (\"text\", 0, 0, 4, 12, (1, 1, 1, 255), \"italic\", \"a\"))\n",
          "the style \"regular\" or \"bold\"" },
        { "  source = (\"compose\", 4, 4, (0, 0, 0, 255), (\"text\", 0, 0, 4, 2, (1, 1, 1, 255), \"bold\", \"a\"))\n",
          "the style \"regular\" or \"bold\"" },
        { "  source = (\"compose\", 4, 4, (0, 0, 0, 255), (\"picture\", 0, 0, (\"falloff\", 4)))\n", "a generated source is" },
        { "  source = (\"compose\", 4, 4, (0, 0, 0, 255), (\"picture\", 0, 0, \"no-such-picture.png\"))\n",
          "no-such-picture.png' cannot be read" },
        { "  source = 12\n", "a texture source is a file name or a generated picture" },
        { "  source = \"no-such-picture.png\"\n", "no-such-picture.png' cannot be read" },
        { "  source = \"" + images + "/cmyk.jpg\"\n", "cmyk.jpg' is neither a PNG nor a JPEG picture the engine can load" },
        { "  source = \"" + images + "/one-pixel.png\"\n  m_TextureFormat = 10\n",
          "a texture made from a picture takes the format 1, 2, 3, 4, 5 or 7" },
    };
    // Limits are tried at their edge: a width of 10001 against 10000, a rim of 2 in a 6 x 4 frame
    // where it must be below 4 / 2, runs of 3 + 2 = 5 cells in a sheet of 4. A composed picture's
    // nested source meets the same checks as one standing alone.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fields);
        BuiltTexture built(c.fields);
        EXPECT_EQ(built.texture, nullptr);
        EXPECT_NE(built.error.find(c.message), std::string::npos) << built.error;
        // The message has to lead back to the description, by the name handed to the parser.
        EXPECT_NE(built.error.find("test.txt:"), std::string::npos) << built.error;
    }

    // Cube maps and volumes are not made from one picture.
    BundleDescription bundle;
    std::string error;
    // Parsing has to succeed: the syntax is fine, and it is the building that must refuse the
    // object's type.
    ASSERT_TRUE(ParseBundleDescription("file \"a\"\nobject Cubemap\n  source = (\"checker\", 4, 4, 1, (0, 0, 0, 255), "
                                       "(1, 1, 1, 255))\n",
                                       "test.txt", bundle, &error));
    std::vector<BuiltFile> files;
    EXPECT_FALSE(BuildBundleFiles(bundle, files, &error));
    EXPECT_EQ(error, "test.txt:2: only a Texture2D is made from a source picture");
}

// Words drawn with the game's faces: where the text box puts them (left,
// centred, against the right edge), wrapped into lines a line height apart,
// the bold face heavier than the regular one, and nothing drawn outside.
TEST(TextureSources, AComposedPicturesWordsSitWhereTheirBoxAndStylePutThem)
{
    struct Ink
    {
        // The bounds start beyond any pixel, so the first inked one sets all four. A picture
        // without ink keeps right and bottom at -1.
        int pixels = 0, left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    };
    // The inked pixels of a 160 x 64 picture, rows counted from the top.
    auto inkOf = [](const std::string& part) {
        BuiltTexture built("  source = (\"compose\", 160, 64, (0, 0, 0, 255), " + part + ")\n");
        Ink ink;
        // An ASSERT returns without a value and would not compile in a lambda that returns Ink;
        // hence an EXPECT and a return by hand, which gives an Ink of zero pixels.
        EXPECT_NE(built.texture, nullptr) << built.error;
        if (built.texture == nullptr)
            return ink;
        // Pixel counts rows from the bottom, so row 0 from the top is read at 63 - 0 = 63.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 160; ++x)
                if (built.Pixel(x, 63 - y)[0] > 128)
                {
                    ++ink.pixels;
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x);
                    ink.top = std::min(ink.top, y);
                    ink.bottom = std::max(ink.bottom, y);
                }
        return ink;
    };
    // The numbers are the box's left, top and width and the size of the letters: it spans x 20 to
    // 140, with its middle at 80. The three calls differ only in alignment.
    const Ink left = inkOf("(\"text\", 20, 10, 120, 14, (255, 255, 255, 255), \"regular\", \"Tap\")");
    const Ink centre = inkOf("(\"text\", 20, 10, 120, 14, (255, 255, 255, 255), \"regular centre\", \"Tap\")");
    const Ink right = inkOf("(\"text\", 20, 10, 120, 14, (255, 255, 255, 255), \"regular right\", \"Tap\")");
    // Stops here when hardly anything was drawn, since the bounds of an empty picture would make
    // the checks below meaningless.
    ASSERT_GT(left.pixels, 20);
    EXPECT_NEAR(20, left.left, 2);
    // The box ends at 20 + 120 = 140, so the last column inside it is 139; the tolerance also
    // covers the space a letter leaves at its side.
    EXPECT_NEAR(140, right.right, 3);
    EXPECT_NEAR(80, (centre.left + centre.right) / 2.0, 2);
    // Equal counts show that centring moves the word as a whole and neither cuts nor redraws its
    // letters differently.
    EXPECT_EQ(left.pixels, centre.pixels);
    // A capital of 14 pixels stands about 10 high below the box's top.
    EXPECT_GE(left.top, 10);
    // Sixteen rows leave room for the tail of the "p" below the baseline.
    EXPECT_LE(left.bottom, 10 + 16);

    const Ink bold = inkOf("(\"text\", 20, 10, 120, 14, (255, 255, 255, 255), \"bold\", \"Tap\")");
    // At least a quarter more ink, so that a bold style quietly drawn with the regular face fails.
    EXPECT_GT(bold.pixels, left.pixels * 5 / 4);

    // Two words that do not fit the width together take two lines, as a
    // line break does.
    const Ink wrapped = inkOf("(\"text\", 0, 0, 40, 14, (255, 255, 255, 255), \"regular\", \"Tap here\")");
    // The doubled backslash puts \n into the description as two characters, for its parser to turn
    // into a line break. The box is as wide as the picture, to leave the break and not the width
    // to part the words.
    const Ink broken = inkOf("(\"text\", 0, 0, 160, 14, (255, 255, 255, 255), \"regular\", \"Tap\\nhere\")");
    // One line of this size is held to about 16 rows above, so more than 24 means a second line.
    EXPECT_GT(wrapped.bottom - wrapped.top, 24);
    EXPECT_LT(wrapped.right, 40);
    // The same ink and the same last row as with a written break: the space at the wrap leaves
    // nothing behind and the line height is the same.
    EXPECT_EQ(wrapped.pixels, broken.pixels);
    EXPECT_EQ(wrapped.bottom, broken.bottom);
}

// The description lies in a temporary folder and names its picture by a relative path. Building
// succeeds only if that path is taken from the description's folder, as the process does not run
// there.
TEST(TextureSources, ARelativeFileIsFoundBesideTheDescription)
{
    TemporaryFolder folder;
    std::string bytes;
    ASSERT_TRUE(ReadFileToString(bytes, kImages + "/one-pixel.png"));
    ASSERT_TRUE(CreateDirectoryRecursive(folder.Path() + "/Art"));
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), folder.Path() + "/Art/dot.png"));
    BundleDescription bundle;
    std::string error;
    // game.txt is not written; its path is given for its folder, against which Art/dot.png is
    // looked up.
    ASSERT_TRUE(ParseBundleDescription("file \"a\"\nobject Texture2D\n  source = \"Art/dot.png\"\n",
                                       folder.Path() + "/game.txt", bundle, &error));
    std::vector<BuiltFile> files;
    EXPECT_TRUE(BuildBundleFiles(bundle, files, &error)) << error;
}
} // namespace

// Levels without a spot cookie of their own light spots with the built-in
// "Soft.psd": the same falloff as the engine's own spot cookie.
TEST(TextureSources, TheDefaultResourcesCarryTheSpotCookie)
{
    DefaultResources loaded;
    ASSERT_EQ("", loaded.Error());
    Texture2D* cookie = loaded.Get<Texture2D>(10001);
    ASSERT_NE(nullptr, cookie);
    EXPECT_STREQ("Soft.psd", cookie->GetName());
    ASSERT_EQ(64, cookie->GetDataWidth());
    ASSERT_EQ(64, cookie->GetDataHeight());
    // An alpha-only texture, which is why the comparison below looks at alpha alone.
    EXPECT_EQ(kTexFormatAlpha8, cookie->GetTextureFormat());
    EXPECT_FALSE(cookie->HasMipMap());
    EXPECT_EQ(kTexWrapClamp, cookie->GetWrapMode());
    // Counted and checked once, so that a wrong cookie gives one failure and not up to 64 * 64 =
    // 4096.
    int mismatches = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (int(cookie->GetPixel(0, x, y).a * 255.0f + 0.5f) != RadialFalloff(x, y, 64, 64))
                ++mismatches;
    EXPECT_EQ(0, mismatches);
    // The loop only shows that texture and function agree; these two pin the function itself, full
    // in the middle and nothing in the corner.
    EXPECT_EQ(255, RadialFalloff(32, 32, 64, 64));
    EXPECT_EQ(0, RadialFalloff(0, 0, 64, 64));
}

// One layout file serves all the cases. The good level is built although a later level in the same
// file has a bad row, so a row is judged only when its level is asked for.
TEST(TextureSources, ALevelsGroundIsDrawnFromItsLayoutInTheText)
{
    TemporaryFolder folder;
    const std::string layouts = folder.Path() + "/layouts.txt";
    {
        // The stream lives in a block of its own, so the file is flushed and closed before the
        // builder reads it.
        std::ofstream out(layouts);
        out << "# two small layouts\nlevel 1\nXXX\nS.G\n\nlevel 12\nX.X\nSXG\n..X\n\nlevel 3\nXX\nXZ\n";
    }
    // In the order of 'X', '.', 'S' and 'G'. The text also closes the source's bracket and ends
    // its line, so it has to come last.
    const std::string colours = ", (10, 0, 0, 255), (0, 20, 0, 255), (0, 0, 30, 255), (40, 40, 0, 255))\n";
    {
        // Level 12, two pixels a cell: its top row is the picture's top.
        BuiltTexture built("  source = (\"layout\", \"" + layouts + "\", 12, 2" + colours);
        ASSERT_NE(built.texture, nullptr) << built.error;
        // Three cells of two pixels each way.
        EXPECT_EQ(built.texture->GetDataWidth(), 6);
        EXPECT_EQ(built.texture->GetDataHeight(), 6);
        // With two pixels a cell, the top row of cells covers y 4 and 5, the middle one 2 and 3,
        // the bottom one 0 and 1. So (4, 3) lies in column 4 / 2 = 2 of the middle row, the 'G'.
        const struct
        {
            int x, y;
            std::vector<int> rgba;
        } pixels[] = {
            {0, 5, {10, 0, 0, 255}}, {2, 5, {0, 20, 0, 255}},  {5, 4, {10, 0, 0, 255}}, // X . X
            {1, 3, {0, 0, 30, 255}}, {3, 2, {10, 0, 0, 255}},  {4, 3, {40, 40, 0, 255}}, // S X G
            {0, 0, {0, 20, 0, 255}}, {3, 1, {0, 20, 0, 255}},  {5, 0, {10, 0, 0, 255}},  // . . X
        };
        for (const auto& p : pixels)
            EXPECT_EQ(built.Pixel(p.x, p.y), p.rgba) << p.x << ", " << p.y;
    }
    // In turn: a level the file lacks, a letter outside the four, a file that is not there, cells
    // of no pixels, and one colour where four are needed. The last two ask for level 1, which is
    // sound, so the refusal comes from the source's own values.
    const struct
    {
        std::string fields, message;
    } refused[] = {
        {"  source = (\"layout\", \"" + layouts + "\", 2, 2" + colours, "has no layout of level 2"},
        {"  source = (\"layout\", \"" + layouts + "\", 3, 2" + colours, "line 13: a layout row is 'X', '.', 'S' and 'G' only"},
        {"  source = (\"layout\", \"" + folder.Path() + "/none.txt\", 1, 2" + colours, "none.txt' cannot be read"},
        {"  source = (\"layout\", \"" + layouts + "\", 1, 0" + colours, "a generated source is"},
        {"  source = (\"layout\", \"" + layouts + "\", 1, 2, (1, 1, 1, 255))\n", "a generated source is"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.fields);
        BuiltTexture built(c.fields);
        EXPECT_EQ(built.texture, nullptr);
        EXPECT_NE(built.error.find(c.message), std::string::npos) << built.error;
    }
}

// Texture uploads of the ES 1.1 device: the format chosen, the warnings of
// decompression, the levels sent (skipped and oversize ones), on the
// recording driver; the pixels each format shows, on Mesa.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/GfxDevice/opengles/GLESTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Runs uploads against the recording driver, so the tests look at the calls and pointers handed to
// GL rather than at pixels. Both helpers pick arguments by their place in the GL signature.
class GLESTextureUploadTest : public GLESRecordingFixture
{
protected:
    // The glTexImage2D / glCompressedTexImage2D calls: level, width, height.
    struct Level
    {
        int level, width, height;
        bool operator==(const Level& o) const { return level == o.level && width == o.width && height == o.height; }
    };
    // The two calls share their first six arguments (target, level, internal format, width,
    // height, border), so indices 1, 3 and 4 serve either name. They differ after that: size and
    // data are arguments 6 and 7 of the compressed call, while type and pixels are 7 and 8 of the
    // other.
    std::vector<Level> Levels(const char* name) const
    {
        std::vector<Level> levels;
        for (const GLCall& call : m_Recorder->CallsNamed(name))
            levels.push_back({static_cast<int>(call.args[1].integer), static_cast<int>(call.args[3].integer),
                              static_cast<int>(call.args[4].integer)});
        return levels;
    }
    // glTexParameteri carries other settings too, so argument 1 picks out the maximum level. Tests
    // compare the whole list, which makes a missing or repeated setting fail as well as a wrong
    // one.
    Calls MaxLevels() const
    {
        Calls calls;
        for (const GLCall& call : m_Recorder->CallsNamed("glTexParameteri"))
            if (call.args[1].integer == GL_TEXTURE_MAX_LEVEL_APPLE)
                calls.push_back(call.Text());
        return calls;
    }
};

} // namespace

TEST_F(GLESTextureUploadTest, EachFormatGoesUpAsItselfOrItsReplacementWithItsWarning)
{
    MakeDevice();  // DXT1 only of the compressed formats
    struct Case
    {
        TextureFormat format;
        TextureFormat upload;
        bool decompress;
        const char* console;
    };
    // A replacement does not imply decompression: ARGB32 goes up as RGBA32 with the flag false,
    // since its bytes need only reordering. The last two rows pin bare format numbers that end in
    // RGBA32 without a warning, one with the flag set and one without.
    const Case cases[] = {
        {kTexFormatAlpha8, kTexFormatAlpha8, false, ""},
        {kTexFormatARGB4444, kTexFormatARGB4444, false, ""},
        {kTexFormatRGB24, kTexFormatRGB24, false, ""},
        {kTexFormatRGBA32, kTexFormatRGBA32, false, ""},
        {kTexFormatARGB32, kTexFormatRGBA32, false, ""},
        {kTexFormatRGB565, kTexFormatRGB565, false, ""},
        {kTexFormat8, kTexFormatRGB24, false, ""},
        {kTexFormat9, kTexFormatAlpha8, false, ""},
        {kTexFormatDXT1, kTexFormatDXT1, false, ""},
        {kTexFormatDXT3, kTexFormatRGBA32, true, "WARNING: DXT texture format is not supported, decompressing texture\n"},
        {kTexFormatDXT5, kTexFormatRGBA32, true, "WARNING: DXT texture format is not supported, decompressing texture\n"},
        {kTexFormatPVRTC2RGB, kTexFormatRGBA32, true, "WARNING: PVRTC texture format is not supported, decompressing texture\n"},
        {kTexFormatPVRTC4RGBA, kTexFormatRGBA32, true, "WARNING: PVRTC texture format is not supported, decompressing texture\n"},
        {kTexFormatETC1RGB, kTexFormatRGBA32, true, "WARNING: ETC texture format is not supported, decompressing texture\n"},
        {kTexFormatATCRGB, kTexFormatRGBA32, true, "WARNING: ATC texture format is not supported, decompressing texture\n"},
        {kTexFormatATCRGBA, kTexFormatRGBA32, true, "WARNING: ATC texture format is not supported, decompressing texture\n"},
        {15, kTexFormatRGBA32, true, ""},
        {25, kTexFormatRGBA32, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        LogCapture log;
        // Starts as the opposite of the expected value, so a call that leaves the flag unwritten
        // fails.
        bool decompress = !c.decompress;
        EXPECT_EQ(ChooseGLESUploadFormat(c.format, decompress), c.upload);
        EXPECT_EQ(decompress, c.decompress);
        EXPECT_EQ(log.ConsoleText(), c.console);
    }
    // A format the capabilities turn off goes up as RGBA 32-bit.
    gGraphicsCaps.supportsTextureFormat[kTexFormatRGB565] = false;
    // Starts true so that false has to be written by the call. The capability table is global: the
    // checks here are EXPECT, not ASSERT, so a failure still reaches the line that turns RGB565
    // back on.
    bool decompress = true;
    EXPECT_EQ(ChooseGLESUploadFormat(kTexFormatRGB565, decompress), kTexFormatRGBA32);
    EXPECT_FALSE(decompress);
    gGraphicsCaps.supportsTextureFormat[kTexFormatRGB565] = true;
}

TEST_F(GLESTextureUploadTest, AWrongDimensionUploadsNothing)
{
    MakeDevice();
    const std::vector<uint8_t> pixels(64, 0);
    LogCapture log;
    // The other arguments are valid (4 x 4 RGBA32 is the 64 bytes given), so the dimension is the
    // one reason to refuse.
    Device().UploadTexture2D(3, kTexDimCUBE, pixels.data(), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Incorrect texture dimension! (dimension = 4)");
    EXPECT_EQ(log.Entries()[0].file, "Runtime/GfxDevice/opengles/TexturesGLES");
    // The refusal comes before any GL work: not even a bind or a pixel store setting is recorded.
    EXPECT_EQ(Take(), Calls{});
}

TEST_F(GLESTextureUploadTest, ADecompressedChainWarnsOnceAndGoesUpLevelByLevel)
{
    MakeDevice();
    // 256 halves eight times to reach 1, which makes nine levels, the count passed below. The zero
    // bytes are enough because sizes and formats are checked here, not colours.
    const std::vector<uint8_t> pvrtc(static_cast<size_t>(GetFullMipChainSize(256, 256, kTexFormatPVRTC4RGB)), 0);
    LogCapture log;
    Device().UploadTexture2D(3, kTexDim2D, pvrtc.data(), 256, 256, kTexFormatPVRTC4RGB, 9, 0, 0, 0);
    // One line for nine levels: the warning belongs to the upload, not to the level.
    EXPECT_EQ(log.ConsoleText(), "WARNING: PVRTC texture format is not supported, decompressing texture\n");
    EXPECT_EQ(Levels("glTexImage2D"), (std::vector<Level>{{0, 256, 256}, {1, 128, 128}, {2, 64, 64}, {3, 32, 32},
                                                          {4, 16, 16}, {5, 8, 8}, {6, 4, 4}, {7, 2, 2}, {8, 1, 1}}));
    for (const GLCall& call : m_Recorder->CallsNamed("glTexImage2D"))
    {
        EXPECT_EQ(call.args[2].integer, GL_RGBA);
        EXPECT_EQ(call.args[7].integer, GL_UNSIGNED_BYTE);
    }
    // The maximum level is an index, so nine levels give 8.
    EXPECT_EQ(MaxLevels(), Calls{Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, 8)});
    // Rows are packed without padding, while GL assumes rows aligned to 4 bytes unless told
    // otherwise. Alignment 1 has to be set for narrow rows of formats such as RGB24 or Alpha8.
    EXPECT_EQ(m_Recorder->CallsNamed("glPixelStorei")[0].Text(), Call("glPixelStorei", GL_UNPACK_ALIGNMENT, 1));

    // A format the driver has goes up compressed, each level its own size.
    Take();
    // The record was emptied just above, otherwise the nine glTexImage2D calls of the first upload
    // would break the zero count at the end.
    const std::vector<uint8_t> dxt(static_cast<size_t>(GetFullMipChainSize(8, 8, kTexFormatDXT1)), 0);
    Device().UploadTexture2D(4, kTexDim2D, dxt.data(), 8, 8, kTexFormatDXT1, 4, 0, 0, 0);
    const std::vector<GLCall> compressed = m_Recorder->CallsNamed("glCompressedTexImage2D");
    ASSERT_EQ(compressed.size(), 4u);
    EXPECT_EQ(compressed[0].args[2].integer, GL_COMPRESSED_RGB_S3TC_DXT1_EXT);
    // 8 x 8 is four 4 x 4 blocks of 8 bytes each, 32 in all. Level 1 therefore starts at byte 32,
    // and its pointer lies in the caller's buffer: native compressed data is sent without a copy.
    EXPECT_EQ(compressed[0].args[6].integer, 32);
    EXPECT_EQ(compressed[3].args[6].integer, 8) << "a 1 x 1 level is one block";
    EXPECT_EQ(static_cast<const uint8_t*>(compressed[1].args[7].pointer), dxt.data() + 32);
    EXPECT_EQ(m_Recorder->Count("glTexImage2D"), 0u);
}

TEST_F(GLESTextureUploadTest, SkippedAndOversizeLevelsLeaveGLLevelZeroTheFirstSent)
{
    struct Case
    {
        const char* name;
        int maxTextureSize;
        int size;
        int mipCount;
        int skip;
        std::vector<Level> levels;
        int maxLevel;
    };
    // Skipping is clamped so that one level remains: 5 asked of a 3 level chain drops 2 and sends
    // the 1 x 1. Oversize and skipped levels are not added together; the larger count wins. With a
    // limit of 32, a 128 texture loses 128 and 64 for size, and a skip of 3 drops 32 as well, so
    // 16 comes first. Adding them would drop five and start at 4. The maximum level is the number
    // of levels sent less one.
    const Case cases[] = {
        {"two levels skipped", 2048, 64, 7, 2, {{0, 16, 16}, {1, 8, 8}, {2, 4, 4}, {3, 2, 2}, {4, 1, 1}}, 4},
        {"no more skipped than leave one level", 2048, 4, 3, 5, {{0, 1, 1}}, 0},
        // Larger than the device takes: level 0 is the first level it can hold.
        {"two oversize levels", 32, 128, 8, 0, {{0, 32, 32}, {1, 16, 16}, {2, 8, 8}, {3, 4, 4}, {4, 2, 2}, {5, 1, 1}}, 5},
        {"oversize and skipped", 32, 128, 8, 3, {{0, 16, 16}, {1, 8, 8}, {2, 4, 4}, {3, 2, 2}, {4, 1, 1}}, 4},
        {"a partial chain", 32, 64, 3, 0, {{0, 32, 32}, {1, 16, 16}}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The size limit belongs to the device, so each case makes its own.
        MakeDevice("Software Rasterizer", kRecordedExtensions, 2, c.maxTextureSize);
        // The buffer holds the full chain even where the case passes fewer levels, so it is large
        // enough for every row.
        const std::vector<uint8_t> pixels(static_cast<size_t>(GetFullMipChainSize(c.size, c.size, kTexFormatRGBA32)), 0);
        Device().UploadTexture2D(3, kTexDim2D, pixels.data(), c.size, c.size, kTexFormatRGBA32, c.mipCount, 0, c.skip, 0);
        EXPECT_EQ(Levels("glTexImage2D"), c.levels);
        EXPECT_EQ(MaxLevels(), Calls{Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, c.maxLevel)});
        // Each level's pixels are its own.
        const std::vector<GLCall> sent = m_Recorder->CallsNamed("glTexImage2D");
        // Guards the access to sent[0]: a case that sent nothing has already failed above, and the
        // loop can go on to the next.
        if (!sent.empty())
        {
            // Finds the source level that became GL level 0 by halving the size until it matches
            // the first expected width: 128 with 16 expected gives level 3. A new case must name a
            // width that this halving reaches.
            int level = 0;
            while (std::max(c.size >> level, 1) != c.levels[0].width)
                ++level;
            // RGBA32 needs no conversion, so the pointer must be the caller's own data at that
            // level's offset.
            EXPECT_EQ(static_cast<const uint8_t*>(sent[0].args[8].pointer),
                      pixels.data() + GetMipLevelOffset(c.size, c.size, kTexFormatRGBA32, level));
        }
    }
}

TEST_F(GLESTextureUploadTest, SubDataGoesIntoTheBoundTexturesLevel)
{
    MakeDevice();
    const std::vector<uint8_t> pixels(4 * 2 * 4, 0);
    Device().UploadTextureSubData2D(3, pixels.data(), 1, 2, 3, 4, 2, kTexFormatRGBA32);
    const std::vector<GLCall> sub = m_Recorder->CallsNamed("glTexSubImage2D");
    ASSERT_EQ(sub.size(), 1u);
    // Level 1, offset 2, 3 and size 4 x 2 pass through unchanged, with the caller's pointer.
    EXPECT_EQ(sub[0].Text(), Call("glTexSubImage2D", GL_TEXTURE_2D, 1, 2, 3, 4, 2, GL_RGBA, GL_UNSIGNED_BYTE,
                                  static_cast<const void*>(pixels.data())));
    EXPECT_EQ(m_Recorder->CallsNamed("glBindTexture")[0].Text(), Call("glBindTexture", GL_TEXTURE_2D, 3));
    // Converted formats go up from a copy.
    Take();
    Device().UploadTextureSubData2D(3, pixels.data(), 0, 0, 0, 4, 2, kTexFormatARGB32);
    const std::vector<GLCall> converted = m_Recorder->CallsNamed("glTexSubImage2D");
    ASSERT_EQ(converted.size(), 1u);
    // GL has no ARGB byte order here, so the reordered bytes need their own buffer and the const
    // source stays as it was. The recorded pointer is compared, not read, as the copy need not
    // outlive the upload.
    EXPECT_NE(converted[0].args[8].pointer, static_cast<const void*>(pixels.data()));
}

// On Mesa: a 2 x 2 texture of each format drawn over the whole surface with
// nearest filtering; the quarters show its texels.
namespace
{
// Draws with a real driver and reads the surface back, so a wrong byte order or row layout shows
// as a wrong colour.
class GLESTextureMesa : public GLESDeviceFixture
{
protected:
    // The four texels as drawn: bottom left, bottom right, top left, top right.
    std::vector<RGBA> Draw(TextureID texture)
    {
        GfxDevice& device = Device();
        // Nearest filtering keeps neighbouring texels from blending, so a sample is one texel's
        // exact value.
        device.SetTextureParams(texture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
        TestStageHooks hooks;
        // Both combiner words are replace, so the texture's own colour and alpha reach the
        // surface.
        TestTextureStage stage = {texture, kTexDim2D, kTexGenNone, CombinerWord(kCombinerReplace, 1, 0),
                                  CombinerWord(kCombinerReplace, 1, 1), {0, 0, 0, 0}, nullptr};
        TextureCombiners* combiners = device.CreateTextureCombiners(1, AsTextureStages(&stage), nullptr, false, false);
        device.SetTextureCombiners(combiners, nullptr);
        device.SetViewport(0, 0, 32, 32);
        SetIdentityTransforms(device);
        const float black[4] = {0, 0, 0, 0};
        device.Clear(kGfxClearColor, black, 1.0f, 0);
        const float white[4] = {1, 1, 1, 1};
        // The quad spans -1 to 1 under identity transforms and so covers the viewport. The channel
        // mask names position and texture coordinates but no colour.
        DrawDynamicQuads(device, Quad(-1, -1, 1, 1, 0, white), kChannelMaskVertex | kChannelMaskTexCoord0,
                         DirectChannels(kChannelMaskTexCoord0));
        device.DeleteTextureCombiners(combiners);
        // The samples sit well inside the quarters of the 32 x 32 surface. For a 2 x 2 texture the
        // centre of pixel 8 falls at 8.5 / 32 * 2 = 0.53, texel 0, and that of pixel 24 at 1.53,
        // texel 1.
        return {m_Surface->Pixel(8, 8), m_Surface->Pixel(24, 8), m_Surface->Pixel(8, 24), m_Surface->Pixel(24, 24)};
    }

    TextureID NewTexture() { return Device().AllocateTextureID() + 2000; }
};

::testing::AssertionResult TexelsNear(const std::vector<RGBA>& got, const std::vector<RGBA>& expected, int tolerance = 2)
{
    // Stops at the first texel that is off and adds its index, which follows the order of Draw: 0
    // is bottom left, 3 top right. The caller must give at least as many texels as it expects.
    for (size_t i = 0; i < expected.size(); ++i)
    {
        ::testing::AssertionResult near = PixelNear(got[i], expected[i], tolerance);
        if (!near)
            return near << " at texel " << i;
    }
    return ::testing::AssertionSuccess();
}

// One DXT5 block of a single colour and alpha.
std::vector<uint8_t> UniformDXT5Block(uint16_t color565, uint8_t alpha)
{
    // The zero fill also sets the index bytes, 2 to 7 for alpha and 12 to 15 for colour, so the
    // lines below need to write only the end points.
    std::vector<uint8_t> block(16, 0);
    block[0] = block[1] = alpha;  // both alpha end points, every index 0
    // Colour end points are little-endian 5-6-5 words: 0xF800 is stored as 0x00, 0xF8. Both are
    // the same, so the block has one colour.
    block[8] = block[10] = static_cast<uint8_t>(color565 & 0xFF);
    block[9] = block[11] = static_cast<uint8_t>(color565 >> 8);
    return block;
}
} // namespace

TEST_F(GLESTextureMesa, EachUncompressedFormatShowsItsTexels)
{
    const std::vector<RGBA> expected = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    struct Case
    {
        TextureFormat format;
        std::vector<uint8_t> texels;  // bottom row first
        std::vector<RGBA> shown;
    };
    // The four texels differ, so swapped channels, columns or rows cannot pass. In 4-4-4-4 red is
    // the word 0xFF00, stored 0x00, 0xFF; in 5-6-5 green is 0x07E0, stored 0xE0, 0x07. The RGB24
    // rows are 6 bytes long: with an unpack alignment of 4 the second row would be read from byte
    // 8 instead of 6.
    const Case cases[] = {
        {kTexFormatRGBA32, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}, expected},
        {kTexFormatARGB32, {255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255}, expected},
        {kTexFormatRGB24, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}, expected},
        {kTexFormat8, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}, expected},
        // ARGB 4-4-4-4 words (alpha in the top nibble), little-endian.
        {kTexFormatARGB4444, {0x00, 0xFF, 0xF0, 0xF0, 0x0F, 0xF0, 0xFF, 0xFF}, expected},
        {kTexFormatRGB565, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}, expected},
        // Alpha textures: no colour of their own.
        {kTexFormatAlpha8, {0, 64, 128, 255}, {{0, 0, 0, 0}, {0, 0, 0, 64}, {0, 0, 0, 128}, {0, 0, 0, 255}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        const TextureID texture = NewTexture();
        Device().UploadTexture2D(texture, kTexDim2D, c.texels.data(), 2, 2, c.format, 1, 0, 0, 0);
        EXPECT_TRUE(TexelsNear(Draw(texture), c.shown));
        Device().DeleteTexture(texture);
    }
}

TEST_F(GLESTextureMesa, SubDataReplacesItsRectangleInTheUploadFormat)
{
    const TextureID texture = NewTexture();
    const std::vector<uint8_t> black(2 * 2 * 4, 0);
    Device().UploadTexture2D(texture, kTexDim2D, black.data(), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    // The top right texel, as ARGB 4-4-4-4: opaque yellow.
    const uint8_t yellow[2] = {0xF0, 0xFF};
    Device().UploadTextureSubData2D(texture, yellow, 0, 1, 1, 1, 1, kTexFormatARGB4444);
    // The bottom left, as ARGB 32-bit: opaque blue.
    const uint8_t blue[4] = {255, 0, 0, 255};
    Device().UploadTextureSubData2D(texture, blue, 0, 0, 0, 1, 1, kTexFormatARGB32);
    // Texel 3 is yellow from the word 0xFFF0 and texel 0 blue from the bytes A, R, G, B. The two
    // between keep their zeros, which shows that each 1 x 1 update stayed inside its rectangle.
    EXPECT_TRUE(TexelsNear(Draw(texture), {{0, 0, 255, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}, {255, 255, 0, 255}}));
    Device().DeleteTexture(texture);
}

TEST_F(GLESTextureMesa, CompressedTexturesShowTheirColoursNativeOrDecompressed)
{
    // DXT5 has no extension on this context: decompressed, with its colours
    // as the decoder gives them.
    ASSERT_FALSE(gGraphicsCaps.supportsTextureFormat[kTexFormatDXT5]);
    const std::vector<uint8_t> block = UniformDXT5Block(0xF800, 128);
    std::vector<uint8_t> decoded(16 * 4);
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatDXT5, 4, 4, block.data(), 4, decoded.data()));
    const RGBA expected = {decoded[0], decoded[1], decoded[2], decoded[3]};
    // Checks the decoder against known values first; otherwise an error in it would be matched by
    // the same error in the upload.
    EXPECT_TRUE(PixelNear(expected, {255, 0, 0, 128}));
    LogCapture log;
    TextureID texture = NewTexture();
    Device().UploadTexture2D(texture, kTexDim2D, block.data(), 4, 4, kTexFormatDXT5, 1, 0, 0, 0);
    EXPECT_EQ(log.ConsoleText(), "WARNING: DXT texture format is not supported, decompressing texture\n");
    EXPECT_TRUE(TexelsNear(Draw(texture), {expected, expected, expected, expected}));
    Device().DeleteTexture(texture);

    // ETC1 goes up compressed (the driver has it) and shows what the software
    // decoder gives. (The driver lists DXT1 for this API too, but refuses
    // its upload: the capability record leaves it out.)
    ASSERT_TRUE(gGraphicsCaps.supportsTextureFormat[kTexFormatETC1RGB]);
    // The first byte gives both halves of the block full red, and the zeros select the smallest
    // brightness step, +2 on each channel. Red stays clamped at 255 while green and blue become 2,
    // hence 255, 2, 2.
    const std::vector<uint8_t> etc1 = {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatETC1RGB, 4, 4, etc1.data(), 4, decoded.data()));
    const RGBA etcColor = {decoded[0], decoded[1], decoded[2], decoded[3]};
    EXPECT_TRUE(PixelNear(etcColor, {255, 2, 2, 255}));
    texture = NewTexture();
    log.Clear();
    // GL keeps an error until it is read, so older ones are drained here. The check after the
    // upload then speaks for the upload alone.
    while (gGL.glGetError() != GL_NO_ERROR)
    {
    }
    Device().UploadTexture2D(texture, kTexDim2D, etc1.data(), 4, 4, kTexFormatETC1RGB, 1, 0, 0, 0);
    EXPECT_EQ(log.ConsoleText(), "");
    EXPECT_EQ(gGL.glGetError(), unsigned(GL_NO_ERROR));
    EXPECT_TRUE(TexelsNear(Draw(texture), {etcColor, etcColor, etcColor, etcColor}));
    Device().DeleteTexture(texture);

    // A small mip level of a decompressed chain: 4 x 4 blocks for 2 x 2 and
    // 1 x 1 levels, cropped.
    std::vector<uint8_t> chain;
    // Three 16 byte blocks, one per level: 4 x 4, 2 x 2 and 1 x 1 take a whole block each.
    for (int level = 0; level < 3; ++level)
        chain.insert(chain.end(), block.begin(), block.end());
    texture = NewTexture();
    // Skipping two of the three levels leaves the 1 x 1, read from the block at byte 32. It
    // becomes GL level 0 and fills the surface, so the four samples below show its single texel.
    Device().UploadTexture2D(texture, kTexDim2D, chain.data(), 4, 4, kTexFormatDXT5, 3, 0, 2, 0);
    EXPECT_TRUE(TexelsNear(Draw(texture), {expected, expected, expected, expected}));
    Device().DeleteTexture(texture);
}

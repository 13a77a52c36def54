// The ES 2.0 device's texture side on a real OpenGL ES 2.0 context (Mesa):
// what each upload leaves in GL is drawn by a program of the test's own and
// read back; render surfaces are rendered into and sampled; read-backs and
// grabs copy the framebuffer. The exact GL calls of the paths Mesa cannot
// show are checked on a recording driver.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GLES20/TexturesGLES20.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/GLES20/GLES20TestSupport.h"
#include "Tests/Support/ClassRegistryStartup.h"
#include "Tests/Support/GLTestPrograms.h"
#include "Tests/Support/HandMadeTextures.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The texture tests make Texture2D objects.
class ClassesEnvironment : public ::testing::Environment
{
public:
    // gtest takes ownership of the environment and runs this once before the first test.
    // Registration happens during static initialisation, so nothing here may rely on the engine's
    // classes any earlier.
    void SetUp() override { StartClassRegistryForTests(); }
};
::testing::Environment* const gClassesEnvironment = ::testing::AddGlobalTestEnvironment(new ClassesEnvironment());

// Clip-space -1..1 becomes uv 0..1, so texel (0, 0) lands on the bottom left pixel, the one
// glReadPixels returns first. With w at 1 the depth uniform reaches the depth range unchanged by
// perspective: -0.5 becomes 0.25.
const char* const kVertexShader =
    "attribute vec2 position;\n"
    "uniform float depth;\n"
    "varying vec2 uv;\n"
    "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, depth, 1.0); }\n";
// The sampled value is written out as it is, so with nearest filtering the pixel read back is the
// texel GL holds.
const char* const kTextureShader =
    "precision mediump float;\n"
    "uniform sampler2D image;\n"
    "varying vec2 uv;\n"
    "void main() { gl_FragColor = texture2D(image, uv); }\n";
// The direction is a uniform, not derived from uv, so one draw samples one point of the cube and a
// single pixel is enough to read it.
const char* const kCubeShader =
    "precision mediump float;\n"
    "uniform samplerCube cube;\n"
    "uniform vec3 direction;\n"
    "void main() { gl_FragColor = textureCube(cube, direction); }\n";
const char* const kColorShader =
    "precision mediump float;\n"
    "uniform vec4 color;\n"
    "void main() { gl_FragColor = color; }\n";

// The pixels are tightly packed RGBA rows, bottom row first, and nothing checks the range. In a
// picture 8 wide, pixel (7, 3) starts at byte (3 * 8 + 7) * 4 = 124.
RGBA At(const std::vector<uint8_t>& pixels, int width, int x, int y)
{
    const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    return { p[0], p[1], p[2], p[3] };
}

// The texture side's fixture: a surface with the device on it, and
// programs of the test's own that draw what GL holds. Everything drawn here
// goes around the device, which is told to forget its state afterwards.
class GLES20Textures : public GLES20DeviceFixture
{
protected:
    // The base fixture has to come first, since it provides the device and the context the
    // programs are linked in. Without a device no GL call is made here, and TearDown makes the
    // same check.
    void SetUp() override
    {
        GLES20DeviceFixture::SetUp();
        if (m_Device == nullptr)
            return;
        m_TextureProgram = LinkProgramForTest(kVertexShader, kTextureShader);
        m_CubeProgram = LinkProgramForTest(kVertexShader, kCubeShader);
        m_ColorProgram = LinkProgramForTest(kVertexShader, kColorShader);
    }
    // The textures and programs go before the base fixture's own teardown, while the device is
    // still there to delete them. An ID whose texture was already destroyed with a render surface
    // must be off m_Textures by now, or it would be deleted twice.
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            for (TextureID texture : m_Textures)
                Device().DeleteTexture(texture);
            gGL.glDeleteProgram(m_TextureProgram);
            gGL.glDeleteProgram(m_CubeProgram);
            gGL.glDeleteProgram(m_ColorProgram);
        }
        GLES20DeviceFixture::TearDown();
    }

    // Records the ID so that TearDown deletes the texture even when an assertion ends the test
    // early. A test that gives the ID to a render surface takes it off the list again after
    // destroying that surface.
    TextureID NewTexture()
    {
        m_Textures.push_back(Device().AllocateTextureID());
        return m_Textures.back();
    }

    // Draws into whatever framebuffer is bound, so callers choose the target first. The depth is
    // in clip space and matters just when the depth test is on.
    void Cover(GLuint program, int width, int height, float depth = 0.0f)
    {
        CoverViewportForTest(program, width, height, depth);
    }

    // The texels of one level of a 2D texture whose level 0 is width x
    // height, drawn texel for pixel at the bottom left of the surface.
    std::vector<uint8_t> ReadLevel(TextureID texture, int width, int height, int level, bool mipmapped)
    {
        // A side never shrinks below one texel: level 2 of a 5 x 3 texture would be 1 x 0 by
        // shifting alone and is taken as 1 x 1.
        const int w = std::max(width >> level, 1);
        const int h = std::max(height >> level, 1);
        // The sampler uniform is never set. Uniforms of a freshly linked program start at 0, so
        // the texture has to be on unit 0.
        gGL.glActiveTexture(GL_TEXTURE0);
        gGL.glBindTexture(GL_TEXTURE_2D, texture);
        // The level is chosen by the size of the quad, as ES 2.0 shaders here name no level. Level
        // 2 of an 8 x 8 texture is drawn over 2 x 2 pixels, so neighbouring pixels lie 4 texels
        // apart and log2(4) = 2 picks level 2. A texture with a single level needs plain
        // GL_NEAREST: under a mipmap filter it would be incomplete and sample as black.
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // ES 2.0 treats a texture whose size is not a power of two as incomplete unless both wraps
        // clamp to the edge.
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gGL.glDisable(GL_DEPTH_TEST);
        // Drawing goes to the screen even if a render surface was left bound, which could
        // otherwise be the very texture being sampled. It also means each call overwrites the
        // bottom left of the screen.
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, Device().GetScreenFramebuffer());
        Cover(m_TextureProgram, w, h);
        std::vector<uint8_t> pixels(size_t(w) * h * 4);
        // RGBA with unsigned bytes is the pair that ES 2.0 accepts for any framebuffer it can
        // read. Alignment 1 keeps the rows tight, as the size of the vector assumes.
        gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gGL.glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        Device().InvalidateState();
        return pixels;
    }

    // One pixel stands for the whole face, so this suits faces of a single colour. No framebuffer
    // is bound here: the screen must be current, since the result is read from the surface's pixel
    // (0, 0).
    RGBA ReadCubeFace(TextureID texture, const float direction[3])
    {
        gGL.glActiveTexture(GL_TEXTURE0);
        gGL.glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
        // The cube has one level, so a filter without mipmaps is needed for it to be complete.
        gGL.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gGL.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // glUniform calls write to the program in use, so it has to be made current before the
        // direction is set.
        gGL.glUseProgram(m_CubeProgram);
        gGL.glUniform3fv(gGL.glGetUniformLocation(m_CubeProgram, "direction"), 1, direction);
        gGL.glDisable(GL_DEPTH_TEST);
        Cover(m_CubeProgram, 1, 1);
        const RGBA pixel = m_Surface->Pixel(0, 0);
        Device().InvalidateState();
        return pixel;
    }

    // A quad of one colour over the whole current target at the depth,
    // depth-tested when asked.
    void DrawColor(const float color[4], int width, int height, float depth, bool depthTest)
    {
        // Depth writes happen only while the depth test is enabled. With it on, GL_LESS and an
        // open depth mask let one draw leave the depth that the next one is tested against.
        if (depthTest)
        {
            gGL.glEnable(GL_DEPTH_TEST);
            gGL.glDepthFunc(GL_LESS);
            gGL.glDepthMask(GL_TRUE);
        }
        else
        {
            gGL.glDisable(GL_DEPTH_TEST);
        }
        gGL.glUseProgram(m_ColorProgram);
        gGL.glUniform4fv(gGL.glGetUniformLocation(m_ColorProgram, "color"), 1, color);
        Cover(m_ColorProgram, width, height, depth);
        // The test is switched off again so that a later raw draw does not inherit it; the device
        // then re-learns its state after the direct calls.
        gGL.glDisable(GL_DEPTH_TEST);
        Device().InvalidateState();
    }

    // The program names stay 0 when SetUp stops early; glDeleteProgram ignores a 0.
    GLuint m_TextureProgram = 0;
    GLuint m_CubeProgram = 0;
    GLuint m_ColorProgram = 0;
    // The textures TearDown still has to delete. Those destroyed together with a render surface
    // are removed by the test that made them.
    std::vector<TextureID> m_Textures;
};

::testing::AssertionResult LevelNear(const std::vector<uint8_t>& got, const std::vector<uint8_t>& expected, int tolerance)
{
    // The sizes are compared first because the loop indexes both vectors by the length of the
    // first. It stops at the first byte that is off by more than the tolerance, which applies to
    // each channel by itself.
    if (got.size() != expected.size())
        return ::testing::AssertionFailure() << got.size() << " bytes, expected " << expected.size();
    for (size_t i = 0; i < got.size(); ++i)
        if (std::abs(int(got[i]) - int(expected[i])) > tolerance)
            return ::testing::AssertionFailure() << "byte " << i << " (pixel " << i / 4 << ") is " << int(got[i])
                                                 << ", expected " << int(expected[i]);
    return ::testing::AssertionSuccess();
}

// The channels are narrowed to bytes, so they must lie in 0..255. Four bytes are added per pixel:
// 16 pixels give 64 bytes, the size ReadLevel returns for a 4 x 4 level.
std::vector<uint8_t> Solid(const RGBA& colour, int pixels)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < pixels; ++i)
        out.insert(out.end(), { uint8_t(colour.r), uint8_t(colour.g), uint8_t(colour.b), uint8_t(colour.a) });
    return out;
}

// Counts matches that do not overlap, resuming the search behind the last one. The part must not
// be empty, since the search would then never move on.
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Each case is checked from two sides: the format, type and sizes handed to glTexImage2D, and the
// texels that GL then draws. A wrong byte order that happens to use the right enums is caught by
// the second check.
TEST_F(GLES20Textures, EveryUncompressedFormatUploadsWithItsConversion)
{
    // Copies the floats byte for byte, so the level is in the processor's own byte order, as
    // texture data in memory would be.
    auto floats = [](std::vector<float> values) {
        std::vector<uint8_t> bytes(values.size() * 4);
        std::memcpy(bytes.data(), values.data(), bytes.size());
        return bytes;
    };
    struct Case
    {
        const char* what;
        TextureFormat format;
        std::vector<uint8_t> level;  // 2 x 2
        GLenum glFormat, glType;     // what glTexImage2D is given
        std::vector<uint8_t> drawn;  // RGBA of the four texels
        // Zero for the cases whose conversion is exact. The float case needs 1, because 0.5 * 255
        // = 127.5 may go either way.
        int tolerance;
        // Whether the upload leaves an entry in the log; the texture must still receive defined
        // texels then.
        bool error;
    };
    // The 16-bit formats are written low byte first. The second ARGB4444 texel, 0x00 0x8F, is
    // 0x8F00: alpha 8, red 15, so it draws as (255, 0, 0, 136), each nibble times 17. Formats
    // without alpha draw with 255, and GL_ALPHA draws with black. Floats are clamped: 2.0 becomes
    // 255 and -1.0 becomes 0.
    const Case cases[] = {
        { "Alpha8", kTexFormatAlpha8, { 0, 85, 170, 255 }, GL_ALPHA, GL_UNSIGNED_BYTE,
          { 0, 0, 0, 0, 0, 0, 0, 85, 0, 0, 0, 170, 0, 0, 0, 255 }, 0, false },
        // Opaque blue 0xF00F goes to GL as the bytes 0xFF, 0x00.
        { "ARGB4444", kTexFormatARGB4444, { 0x0F, 0xF0, 0x00, 0x8F, 0xFF, 0x0F, 0xF0, 0xF0 }, GL_RGBA,
          GL_UNSIGNED_SHORT_4_4_4_4, { 0, 0, 255, 255, 255, 0, 0, 136, 255, 255, 255, 0, 0, 255, 0, 255 }, 0, false },
        { "RGB24", kTexFormatRGB24, { 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120 }, GL_RGB, GL_UNSIGNED_BYTE,
          { 10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255 }, 0, false },
        { "RGBA32", kTexFormatRGBA32, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 }, GL_RGBA,
          GL_UNSIGNED_BYTE, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 }, 0, false },
        { "ARGB32 as RGBA32", kTexFormatARGB32, { 4, 1, 2, 3, 8, 5, 6, 7, 12, 9, 10, 11, 16, 13, 14, 15 }, GL_RGBA,
          GL_UNSIGNED_BYTE, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 }, 0, false },
        { "RGBAFloat as RGBA32",
          kTexFormatRGBAFloat,
          floats({ 0.0f, 0.5f, 1.0f, 1.0f, 2.0f, -1.0f, 0.25f, 0.75f, 1.0f, 1.0f, 1.0f, 0.0f, 0.2f, 0.4f, 0.6f, 0.8f }),
          GL_RGBA,
          GL_UNSIGNED_BYTE,
          { 0, 128, 255, 255, 255, 0, 64, 191, 255, 255, 255, 0, 51, 102, 153, 204 },
          1,
          false },
        { "RGB565", kTexFormatRGB565, { 0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF }, GL_RGB,
          GL_UNSIGNED_SHORT_5_6_5, { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255 }, 0, false },
        { "format 8 as RGB24", kTexFormat8, { 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120 }, GL_RGB,
          GL_UNSIGNED_BYTE, { 10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255 }, 0, false },
        // Nothing converts format 9: its fallback receives a defined alpha.
        { "format 9", kTexFormat9, { 1, 2, 3, 4, 5, 6, 7, 8 }, GL_ALPHA, GL_UNSIGNED_BYTE, Solid({ 0, 0, 0, 255 }, 4), 0,
          true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const TextureID texture = NewTexture();
        LogCapture log;
        // The recorder passes the calls on to Mesa while it notes them; without that ReadLevel
        // would have nothing to draw.
        GLCallRecorder recorder(GLCallRecorder::kForward);
        Device().UploadTexture2D(texture, kTexDim2D, c.level.data(), 2, 2, c.format, 1, 1, 0, 0);
        const std::vector<GLCall> uploads = recorder.CallsNamed("glTexImage2D");
        ASSERT_EQ(uploads.size(), 1u);
        // The data pointer is taken from the recorded call itself, as a converted level is
        // uploaded from a buffer this test does not know. The other eight arguments are really
        // compared. ES 2.0 wants the internal format to equal the format, hence glFormat in both
        // places.
        EXPECT_EQ(uploads[0].Text(), Call("glTexImage2D", GL_TEXTURE_2D, 0, int(c.glFormat), 2, 2, 0, c.glFormat, c.glType,
                                          uploads[0].args[8].pointer));
        EXPECT_EQ(log.Count(), c.error ? 1u : 0u);
        EXPECT_TRUE(LevelNear(ReadLevel(texture, 2, 2, 0, false), c.drawn, c.tolerance));
    }
}

// Level 0 of a hand-made texture as the processor decodes it.
std::vector<uint8_t> DecodedLevel(const HandMadeTexture& texture, int level)
{
    // Works for the level asked for, not just level 0: its data is found by its offset in the
    // chain and its sides stop at 1, as in ReadLevel. A failed decode is recorded as a test
    // failure, and the caller still gets a vector of the right size to compare.
    const int w = std::max(texture.width >> level, 1);
    const int h = std::max(texture.height >> level, 1);
    const uint8_t* data = texture.bytes.data() + GetMipLevelOffset(texture.width, texture.height, texture.format, level);
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    EXPECT_TRUE(DecompressTextureLevel(texture.format, w, h, data, pixels.data()));
    return pixels;
}

// The expectation follows the capabilities found at run time, so the test holds on a driver that
// takes a format and on one that does not. In both cases what GL draws is measured against the
// processor's own decoder.
TEST_F(GLES20Textures, CompressedFormatsGoNativeWhenListedAndAreDecodedOtherwise)
{
    struct Case
    {
        HandMadeTexture texture;
        const char* warning;  // printed once per upload when decoded here
        // A driver's own decoding may round the blended DXT colours apart.
        int nativeTolerance;
    };
    const Case cases[] = {
        { GetHandMadeTexture("dxt1-levels"), "WARNING: DXT texture format is not supported", 0 },
        { GetHandMadeTexture("dxt1-blend"), "WARNING: DXT texture format is not supported", 2 },
        { GetHandMadeTexture("dxt3-alpha"), "WARNING: DXT texture format is not supported", 0 },
        { GetHandMadeTexture("dxt5-alpha"), "WARNING: DXT texture format is not supported", 2 },
        { GetETC1PatternTexture(), "WARNING: ETC texture format is not supported", 0 },
        { GetHandMadeTexture("pvrtc4-levels"), "WARNING: PVRTC texture format is not supported", 0 },
        { GetHandMadeTexture("pvrtc2-magenta"), "WARNING: PVRTC texture format is not supported", 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.texture.name);
        ASSERT_FALSE(c.texture.bytes.empty());
        const bool native = gGraphicsCaps.supportsTextureFormat[c.texture.format];
        const TextureID texture = NewTexture();
        LogCapture log;
        GLCallRecorder recorder(GLCallRecorder::kForward);
        Device().UploadTexture2D(texture, kTexDim2D, c.texture.bytes.data(), c.texture.width, c.texture.height,
                                 c.texture.format, c.texture.levels, 1, 0, 0);
        // Each level is one call on either path: glCompressedTexImage2D with the blocks as they
        // are, or glTexImage2D with decoded texels. The warning, in contrast, comes once for the
        // whole chain.
        EXPECT_EQ(recorder.Count("glCompressedTexImage2D"), native ? size_t(c.texture.levels) : 0u);
        EXPECT_EQ(recorder.Count("glTexImage2D"), native ? 0u : size_t(c.texture.levels));
        EXPECT_EQ(CountOf(log.ConsoleText(), c.warning), native ? 0u : 1u) << log.ConsoleText();
        // The warning is looked for in the console text and must not appear as a log entry, so
        // decoding here does not count as an error.
        EXPECT_EQ(log.Count(), 0u);
        // The mipmap filter is used just for textures with a chain, because a single level would
        // be incomplete under it. Decoded uploads must match exactly, as the same decoder gives
        // the expected texels.
        for (int level = 0; level < c.texture.levels; ++level)
            EXPECT_TRUE(LevelNear(ReadLevel(texture, c.texture.width, c.texture.height, level, c.texture.levels > 1),
                                  DecodedLevel(c.texture, level), native ? c.nativeTolerance : 0))
                << "level " << level << (native ? ", native" : ", decoded");
    }

    // Every level of the chains is its own: the solid colours the fixture gives.
    const HandMadeTexture dxt = GetHandMadeTexture("dxt1-levels");
    // The comparisons above take the decoder as their measure. These fixed colours check the
    // decoder itself, without GL.
    const HandMadeTexture pvrtc = GetHandMadeTexture("pvrtc4-levels");
    // Starts at level 1, since level 0 of this texture is not of one colour listed here; hence the
    // index level - 1 below.
    const RGBA dxtLevels[] = { { 132, 130, 132, 255 }, { 0, 0, 0, 255 }, { 255, 255, 0, 255 } };
    const RGBA pvrtcLevels[] = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 }, { 255, 255, 255, 255 } };
    // The chain is 8 x 8, so a level has 1 << (2 * (3 - level)) texels: 16 at level 1, 4 at level
    // 2 and 1 at level 3.
    for (int level = 1; level < 4; ++level)
        EXPECT_TRUE(LevelNear(DecodedLevel(dxt, level), Solid(dxtLevels[level - 1], 1 << (2 * (3 - level))), 0));
    for (int level = 0; level < 4; ++level)
        EXPECT_TRUE(LevelNear(DecodedLevel(pvrtc, level), Solid(pvrtcLevels[level], 1 << (2 * (3 - level))), 0));
}

// The texture must not be left without contents when nothing can decode it. It is filled with
// opaque magenta, and the upload reports one console warning and one error entry.
TEST_F(GLES20Textures, FormatsWithoutADecoderUploadADefinedColourWithAnError)
{
    const HandMadeTexture atc = GetHandMadeTexture("atc-block");
    // On a driver that lists the format the data would go to GL as it is and the fallback would
    // not run, so the test cannot say anything there.
    ASSERT_FALSE(gGraphicsCaps.supportsTextureFormat[kTexFormatATCRGB]) << "this driver takes ATC";
    const TextureID texture = NewTexture();
    LogCapture log;
    Device().UploadTexture2D(texture, kTexDim2D, atc.bytes.data(), 4, 4, atc.format, 1, 1, 0, 0);
    EXPECT_EQ(CountOf(log.ConsoleText(), "WARNING: ATC texture format is not supported, decompressing texture\n"), 1u);
    // Stops the test on any other count, since the next line reads the first entry.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
    EXPECT_TRUE(LevelNear(ReadLevel(texture, 4, 4, 0, false), Solid({ 255, 0, 255, 255 }, 16), 0));
}

// An RGBA32 8 x 8 chain, every level one colour of its own.
const RGBA kLevelColours[4] = { { 200, 0, 0, 255 }, { 0, 200, 0, 255 }, { 0, 0, 200, 255 }, { 90, 90, 90, 255 } };

// The levels follow each other from the largest down with no gaps: 64 + 16 + 4 + 1 = 85 texels,
// 340 bytes. The colours differ per level, so a drawn level tells which source level it came from.
std::vector<uint8_t> ColouredChain()
{
    std::vector<uint8_t> chain;
    for (int level = 0; level < 4; ++level)
    {
        const std::vector<uint8_t> solid = Solid(kLevelColours[level], (8 >> level) * (8 >> level));
        chain.insert(chain.end(), solid.begin(), solid.end());
    }
    return chain;
}

// GL must find its first level at number 0 whatever the source starts with, or the texture would
// have no base level and be incomplete.
TEST_F(GLES20Textures, SkippedAndOversizeLevelsLeaveTheFirstUploadedLevelAtZero)
{
    struct Case
    {
        const char* what;
        int skip;
        int maxTextureSize;
        int firstLevel;  // the source level GL level 0 holds
    };
    // Skipping comes first and the size limit then drops more if needed. In the last case one
    // skipped level leaves 4 x 4, which is beyond 2, so source level 2 with 2 x 2 texels becomes
    // GL level 0.
    const Case cases[] = {
        { "nothing skipped", 0, 4096, 0 },
        { "two levels skipped", 2, 4096, 2 },
        { "level 0 beyond the maximum", 0, 4, 1 },
        { "skipped and beyond the maximum", 1, 2, 2 },
    };
    const std::vector<uint8_t> chain = ColouredChain();
    const int savedMax = gGraphicsCaps.maxTextureSize;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        gGraphicsCaps.maxTextureSize = c.maxTextureSize;
        const TextureID texture = NewTexture();
        GLCallRecorder recorder(GLCallRecorder::kForward);
        Device().UploadTexture2D(texture, kTexDim2D, chain.data(), 8, 8, kTexFormatRGBA32, 4, 1, c.skip, 0);
        // The limit is a global capability, so it is put back right after the upload, before an
        // ASSERT can leave the test.
        gGraphicsCaps.maxTextureSize = savedMax;
        const std::vector<GLCall> uploads = recorder.CallsNamed("glTexImage2D");
        // The levels that were dropped must not reach GL at all, so the number of calls is 4 less
        // the first level.
        ASSERT_EQ(uploads.size(), size_t(4 - c.firstLevel));
        for (size_t i = 0; i < uploads.size(); ++i)
        {
            EXPECT_EQ(uploads[i].args[1].integer, int64_t(i)) << "GL level numbers start at 0";
            // Argument 3 is the width. With first level 1 the three calls have widths 4, 2 and 1.
            EXPECT_EQ(uploads[i].args[3].integer, 8 >> (c.firstLevel + i));
        }
        // ReadLevel wants the size of GL's level 0, which is that of the first uploaded source
        // level and not the 8 of the source.
        const int size = 8 >> c.firstLevel;
        for (int level = 0; level < 4 - c.firstLevel; ++level)
            EXPECT_TRUE(LevelNear(ReadLevel(texture, size, size, level, true),
                                  Solid(kLevelColours[c.firstLevel + level], (size >> level) * (size >> level)), 0))
                << "GL level " << level;
    }
}

// Sets the global limit around a Texture2D's own upload, in place of passing a skip count to the
// device as the test before does.
TEST_F(GLES20Textures, TheMasterTextureLimitSkipsATexturesTopLevels)
{
    // An object made by Object::Produce is destroyed by DestroySingleObject, so the unique_ptr
    // gets that as its deleter in place of delete.
    auto texture = std::unique_ptr<Texture2D, void (*)(Object*)>(Object::Produce<Texture2D>(), &DestroySingleObject);
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, kTextureInitMipMaps, 1));
    const std::vector<uint8_t> chain = ColouredChain();
    // The texture's buffer holds the four levels in the same order and packing as the chain, which
    // lets the whole of it be copied at once.
    std::memcpy(texture->GetRawImageData(), chain.data(), chain.size());
    SetMasterTextureLimit(1, false);
    texture->UploadTexture(false);
    // The limit affects other textures too, so it goes back to 0 before anything is checked.
    SetMasterTextureLimit(0, false);
    // With the limit at 1 the 4 x 4 level becomes GL level 0. GL level 2 is then source level 3,
    // the single grey texel, which shows that the rest of the chain moved along.
    EXPECT_TRUE(LevelNear(ReadLevel(texture->GetTextureID(), 4, 4, 0, true), Solid(kLevelColours[1], 16), 0));
    EXPECT_TRUE(LevelNear(ReadLevel(texture->GetTextureID(), 4, 4, 2, true), Solid(kLevelColours[3], 1), 0));
}

// Ties three orders together: the faces in the data, the GL targets they are sent to and the
// directions that sample them.
TEST_F(GLES20Textures, CubeFacesUploadInOrder)
{
    const RGBA faces[6] = { { 255, 0, 0, 255 },   { 0, 255, 0, 255 },   { 0, 0, 255, 255 },
                            { 255, 255, 0, 255 }, { 0, 255, 255, 255 }, { 255, 0, 255, 255 } };
    // ARGB32, so each face is converted on its way too.
    std::vector<uint8_t> data;
    // Alpha comes first in ARGB32. Each face is 4 x 4 texels of 4 bytes, the 64 bytes given to the
    // upload as the distance from one face to the next.
    for (const RGBA& face : faces)
        for (int i = 0; i < 16; ++i)
            data.insert(data.end(), { 255, uint8_t(face.r), uint8_t(face.g), uint8_t(face.b) });
    const TextureID texture = NewTexture();
    GLCallRecorder recorder(GLCallRecorder::kForward);
    Device().UploadTextureCube(texture, data.data(), 64, 4, kTexFormatARGB32, 1, 1);
    const std::vector<GLCall> uploads = recorder.CallsNamed("glTexImage2D");
    ASSERT_EQ(uploads.size(), 6u);
    // The axes in the order of GL's face targets, +X, -X, +Y, -Y, +Z, -Z. Each points at the
    // middle of its face, and as the face is of one colour it does not matter which of the central
    // texels is picked.
    const float directions[6][3] = { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 } };
    for (int face = 0; face < 6; ++face)
    {
        // The six face targets are consecutive values in GL, so the face number can simply be
        // added.
        EXPECT_EQ(uploads[size_t(face)].args[0].integer, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);
        EXPECT_TRUE(PixelNear(ReadCubeFace(texture, directions[face]), faces[face], 0)) << "face " << face;
    }
}

// A part must go through the same conversion as a full upload and change no texel outside its
// rectangle, so the whole level is compared and not just the part.
TEST_F(GLES20Textures, SubRectanglesConvertAndLandInPlace)
{
    const TextureID texture = NewTexture();
    const std::vector<uint8_t> black = Solid({ 0, 0, 0, 255 }, 16);
    Device().UploadTexture2D(texture, kTexDim2D, black.data(), 4, 4, kTexFormatRGBA32, 1, 1, 0, 0);
    // Two ARGB32 texels at (1, 2) and (2, 2).
    const uint8_t argb[8] = { 255, 10, 20, 30, 128, 40, 50, 60 };
    Device().UploadTextureSubData2D(texture, argb, 0, 1, 2, 2, 1, kTexFormatARGB32);
    std::vector<uint8_t> expected = black;
    const uint8_t rgba[8] = { 10, 20, 30, 255, 40, 50, 60, 128 };
    // Texel (1, 2) of the 4-wide level starts at (2 * 4 + 1) * 4 = byte 36; the two texels lie
    // side by side in that row.
    std::memcpy(&expected[(2 * 4 + 1) * 4], rgba, 8);
    EXPECT_TRUE(LevelNear(ReadLevel(texture, 4, 4, 0, false), expected, 0));

    // A 4444 texture's part is rotated like the whole.
    const TextureID texture4444 = NewTexture();
    const std::vector<uint8_t> zero(8, 0);
    Device().UploadTexture2D(texture4444, kTexDim2D, zero.data(), 2, 2, kTexFormatARGB4444, 1, 1, 0, 0);
    // 0xF00F with the low byte first: alpha 15, red 0, green 0, blue 15 in ARGB order.
    const uint8_t blue[2] = { 0x0F, 0xF0 };
    Device().UploadTextureSubData2D(texture4444, blue, 0, 1, 1, 1, 1, kTexFormatARGB4444);
    EXPECT_TRUE(PixelNear(At(ReadLevel(texture4444, 2, 2, 0, false), 2, 1, 1), { 0, 0, 255, 255 }, 0));

    // A part of a compressed texture has no uncompressed form to go as.
    LogCapture log;
    GLCallRecorder recorder(GLCallRecorder::kForward);
    // The part is refused with a message before GL is reached, so the texture keeps its contents.
    Device().UploadTextureSubData2D(texture, GetHandMadeTexture("dxt1-blend").bytes.data(), 0, 0, 0, 4, 4, kTexFormatDXT1);
    EXPECT_TRUE(log.Contains("Format not supported: 10!"));
    EXPECT_EQ(recorder.Count("glTexSubImage2D"), 0u);
}

// A 5 x 3 texture gives two GL textures of 8 x 4: one holds the texels as they are and fills the
// rest, the other holds the picture stretched over the full size.
TEST_F(GLES20Textures, AnOddSizedTexturesPaddedCopyHoldsItsTexelsAndRepeatsItsEdges)
{
    auto texture = std::unique_ptr<Texture2D, void (*)(Object*)>(Object::Produce<Texture2D>(), &DestroySingleObject);
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(5, 3, kTexFormatRGB24, 0, 1));
    uint8_t* pixels = texture->GetRawImageData();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
        {
            uint8_t* p = pixels + (y * 5 + x) * 3;
            // Red grows with the column and green with the row, up to 200 for both, so all fifteen
            // texels differ and a shifted or swapped row shows up.
            p[0] = uint8_t(x * 50);
            p[1] = uint8_t(y * 100);
            p[2] = 77;
        }
    texture->UploadTexture(false);
    ASSERT_TRUE(texture->IsSecondaryUploaded());
    // The padded copy is the one the texture hands out as its ID here, which is why the stretched
    // one is fetched by GetPrimaryTextureID below.
    ASSERT_EQ(texture->GetTextureID(), texture->GetSecondaryTextureID());
    const std::vector<uint8_t> padded = ReadLevel(texture->GetSecondaryTextureID(), 8, 4, 0, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // Columns 5 to 7 repeat column 4 and row 3 repeats row 2. Pixel (7, 3) is therefore
            // (200, 200, 77), the same as texel (4, 2).
            const int sx = std::min(x, 4);
            const int sy = std::min(y, 2);
            EXPECT_TRUE(PixelNear(At(padded, 8, x, y), { sx * 50, sy * 100, 77, 255 }, 0)) << x << ", " << y;
        }
    // The scaled copy spans the whole power-of-two size: its corners are
    // the picture's.
    const std::vector<uint8_t> scaled = ReadLevel(texture->GetPrimaryTextureID(), 8, 4, 0, false);
    // Stretching blends neighbouring texels, so even the corners are given some room.
    EXPECT_TRUE(PixelNear(At(scaled, 8, 0, 0), { 0, 0, 77, 255 }, 8));
    EXPECT_TRUE(PixelNear(At(scaled, 8, 7, 3), { 200, 200, 77, 255 }, 8));
}

// ---------------------------------------------------------------- render surfaces

TEST_F(GLES20Textures, ColourSurfacesRenderAndSampleBack)
{
    struct Case
    {
        int format;
        int bytesPerPixel;
        int tolerance;
        RGBA expected;  // of the clear colour (0.8, 0.4, 0.2, 1)
    };
    // The tolerance covers half a step of the coarsest channel. Five bits give steps of 255 / 31 =
    // 8.2, so 5 is enough; four bits give steps of 17, so 9 is. In RGB565 the red 0.8 is stored as
    // 25 of 31 and comes back as 206 in place of 204.
    const Case cases[] = {
        { kRTFormatARGB32, 4, 1, { 204, 102, 51, 255 } },
        { kRTFormatRGB565, 2, 5, { 204, 102, 51, 255 } },
        { kRTFormatARGB4444, 2, 9, { 204, 102, 51, 255 } },
        { kRTFormatARGB1555, 2, 5, { 204, 102, 51, 255 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        if (!gGraphicsCaps.supportsRenderTextureFormat[c.format])
        {
            ADD_FAILURE() << "Mesa renders into every colour format";
            continue;
        }
        const TextureID texture = NewTexture();
        int colorBytes = 0, depthBytes = 0;
        // The last argument receives the size in bytes of the new surface, for ARGB32 16 * 8 * 4 =
        // 512.
        RenderSurfaceHandle color = Device().CreateRenderColorSurface(texture, 16, 8, c.format, true, false, false, colorBytes);
        // Texture ID 0 asks for a depth surface that cannot be sampled, so no texture has to be
        // tracked for it.
        RenderSurfaceHandle depth = Device().CreateRenderDepthSurface(0, 16, 8, kDepthFormat16, true, false, depthBytes);
        ASSERT_NE(color, nullptr);
        ASSERT_NE(depth, nullptr);
        EXPECT_EQ(colorBytes, 16 * 8 * c.bytesPerPixel);
        EXPECT_EQ(depthBytes, 16 * 8 * 2);
        // The result tells whether the targets changed: true for the first call, false for the
        // same pair again.
        EXPECT_TRUE(Device().SetRenderTargets(color, depth, 0));
        EXPECT_FALSE(Device().SetRenderTargets(color, depth, 0)) << "nothing changed";
        EXPECT_EQ(gGL.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        Device().SetViewport(0, 0, 16, 8);
        const float clear[4] = { 0.8f, 0.4f, 0.2f, 1.0f };
        Device().Clear(kGfxClearAll, clear, 1.0f, 0);
        // Null for both targets means the screen. The surface has to be left before its texture is
        // sampled, since reading a texture that is being rendered into is undefined in GL.
        EXPECT_TRUE(Device().SetRenderTargets(nullptr, nullptr, 0));
        EXPECT_EQ(Device().GetActiveColorSurface(), nullptr);
        const std::vector<uint8_t> drawn = ReadLevel(texture, 16, 8, 0, false);
        // Two opposite corners show that the clear reached the full 16 x 8 and not just a part of
        // it.
        EXPECT_TRUE(PixelNear(At(drawn, 16, 0, 0), c.expected, c.tolerance));
        EXPECT_TRUE(PixelNear(At(drawn, 16, 15, 7), c.expected, c.tolerance));
        Device().DestroyRenderSurface(color, colorBytes);
        Device().DestroyRenderSurface(depth, depthBytes);
        m_Textures.pop_back();  // deleted with its surface
    }
}

// Two quads at different depths are drawn into each kind of depth surface. The renderbuffer cases
// look at the colour that survived, the texture cases at the depth value itself.
TEST_F(GLES20Textures, DepthSurfacesTestDepthAndDepthTexturesSampleIt)
{
    const bool packed = gGraphicsCaps.hasStencilInDepthTexture;
    const bool depth24 = gGraphicsCaps.gles20.hasDepth24;
    struct Case
    {
        const char* what;
        int depthFormat;
        bool texture;
        int bytesPerPixel;
    };
    // A 24-bit request takes 4 bytes per pixel if the context has 24-bit depth or packed depth and
    // stencil. With neither it falls back to 16 bits, hence the 2.
    const Case cases[] = {
        { "16-bit renderbuffer", kDepthFormat16, false, 2 },
        { "24-bit renderbuffer", kDepthFormat24, false, packed || depth24 ? 4 : 2 },
        { "16-bit texture", kDepthFormat16, true, 2 },
        { "24-bit texture", kDepthFormat24, true, packed || depth24 ? 4 : 2 },
    };
    const float red[4] = { 1, 0, 0, 1 };
    const float green[4] = { 0, 1, 0, 1 };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const TextureID colorTexture = NewTexture();
        const TextureID depthTexture = c.texture ? NewTexture() : 0;
        int colorBytes = 0, depthBytes = 0;
        // A depth texture's render texture has the depth format; its colour is a renderbuffer.
        const int colorFormat = c.texture ? kRTFormatDepth : kRTFormatARGB32;
        // The cases with depth textures come last, so skipping there does not lose the
        // renderbuffer cases. The IDs made in this round stay in m_Textures and are deleted by
        // TearDown.
        if (!gGraphicsCaps.supportsRenderTextureFormat[colorFormat])
            GTEST_SKIP() << "the context has no depth textures";
        RenderSurfaceHandle color =
            Device().CreateRenderColorSurface(colorTexture, 16, 16, colorFormat, true, false, false, colorBytes);
        RenderSurfaceHandle depth =
            Device().CreateRenderDepthSurface(depthTexture, 16, 16, c.depthFormat, true, false, depthBytes);
        ASSERT_NE(color, nullptr);
        ASSERT_NE(depth, nullptr);
        // For example 16 * 16 * 2 = 512 bytes at 16 bits and 1024 at 4 bytes per pixel.
        EXPECT_EQ(depthBytes, 16 * 16 * c.bytesPerPixel);
        ASSERT_TRUE(Device().SetRenderTargets(color, depth, 0));
        EXPECT_EQ(gGL.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        const float black[4] = { 0, 0, 0, 0 };
        Device().SetViewport(0, 0, 16, 16);
        Device().Clear(kGfxClearAll, black, 1.0f, 0);
        // Near red first, then far green: the depth test keeps the red.
        DrawColor(red, 16, 16, -0.5f, true);
        // Clip depth 0.5 is 0.75 in the depth range, not less than the 0.25 the red quad left, so
        // no green pixel is written. If depth were not stored or not tested, the later quad would
        // win.
        DrawColor(green, 16, 16, 0.5f, true);
        if (!c.texture)
        {
            Device().SetRenderTargets(nullptr, nullptr, 0);
            EXPECT_TRUE(PixelNear(At(ReadLevel(colorTexture, 16, 16, 0, false), 16, 8, 8), { 255, 0, 0, 255 }, 0));
        }
        else
        {
            Device().SetRenderTargets(nullptr, nullptr, 0);
            // Depth -0.5 in clip space is 0.25 in the depth range.
            EXPECT_TRUE(PixelNear(At(ReadLevel(depthTexture, 16, 16, 0, false), 16, 8, 8), { 64, 64, 64, 255 }, 2));
        }
        Device().DestroyRenderSurface(color, colorBytes);
        Device().DestroyRenderSurface(depth, depthBytes);
        // Destroying the surfaces deleted their textures, so the IDs of this round come off the
        // end: colour and depth in a texture case, otherwise just the colour.
        m_Textures.resize(m_Textures.size() - (c.texture ? 2 : 1));
    }
}

// The shell may replace its screen framebuffer while the screen is current
// (a new surface after a rotation): coming back from a render texture binds
// the new one, complete, and the old name is never bound again.
TEST_F(GLES20Textures, ComingBackToTheScreenBindsTheFramebufferTheScreenHadWhenLeft)
{
    const TextureID texture = NewTexture();
    int bytes = 0;
    RenderSurfaceHandle color = Device().CreateRenderColorSurface(texture, 8, 8, kRTFormatARGB32, true, false, false, bytes);
    RenderSurfaceHandle depth = Device().CreateRenderDepthSurface(0, 8, 8, kDepthFormat16, true, false, bytes);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    // The fixture's own framebuffer, kept so that it can be made the screen again at the end.
    GLint first = 0;
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &first);
    ASSERT_EQ(GLuint(first), Device().GetScreenFramebuffer());
    // Both names are kept until the end, since the framebuffer needs its renderbuffer for as long
    // as it is used.
    struct Screen
    {
        GLuint framebuffer, renderbuffer;
    };
    std::vector<Screen> screens;
    // The second round replaces a screen that was itself a replacement, so a device that picks up
    // a new name just once would fail here.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(testing::Message() << "replacement " << round);
        // The shell's new screen: a complete framebuffer of its own, bound.
        Screen screen = {};
        gGL.glGenFramebuffers(1, &screen.framebuffer);
        gGL.glGenRenderbuffers(1, &screen.renderbuffer);
        gGL.glBindRenderbuffer(GL_RENDERBUFFER, screen.renderbuffer);
        // GL_RGBA4 is a colour format that every ES 2.0 context can render into, so the
        // framebuffer is complete without an extension.
        gGL.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 8, 8);
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, screen.framebuffer);
        gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, screen.renderbuffer);
        ASSERT_EQ(gGL.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        screens.push_back(screen);

        // The new framebuffer was bound without telling the device. Leaving the screen is the
        // moment it has to notice the name that is bound now, in order to come back to it and not
        // to the one it knew before.
        ASSERT_TRUE(Device().SetRenderTargets(color, depth, 0));
        ASSERT_TRUE(Device().SetRenderTargets(nullptr, nullptr, 0));
        GLint bound = 0;
        gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(GLuint(bound), screen.framebuffer);
        // Completeness shows that the return did not attach or detach anything on the screen's
        // framebuffer.
        EXPECT_EQ(gGL.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE))
            << "the screen keeps its attachments";
        EXPECT_EQ(Device().GetScreenFramebuffer(), screen.framebuffer);
    }
    // The fixture's screen again, for the tests after this one.
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, GLuint(first));
    // One more trip away and back makes the device take up the first framebuffer again. This has
    // to happen before the replacements are deleted, or it would still hold the name of a deleted
    // one.
    ASSERT_TRUE(Device().SetRenderTargets(color, depth, 0));
    ASSERT_TRUE(Device().SetRenderTargets(nullptr, nullptr, 0));
    EXPECT_EQ(Device().GetScreenFramebuffer(), GLuint(first));
    for (Screen& screen : screens)
    {
        gGL.glDeleteFramebuffers(1, &screen.framebuffer);
        gGL.glDeleteRenderbuffers(1, &screen.renderbuffer);
    }
    Device().DestroyRenderSurface(color, bytes);
    Device().DestroyRenderSurface(depth, bytes);
    m_Textures.pop_back();  // deleted with its surface
}

// Destroying the colour surface while it is a render target must first switch to the screen, drop
// both active surfaces and log one warning. The depth surface that went with it can then be
// destroyed without another.
TEST_F(GLES20Textures, DestroyingTheActiveSurfaceReturnsToTheScreen)
{
    const TextureID texture = NewTexture();
    int bytes = 0;
    RenderSurfaceHandle color = Device().CreateRenderColorSurface(texture, 8, 8, kRTFormatARGB32, true, false, false, bytes);
    RenderSurfaceHandle depth = Device().CreateRenderDepthSurface(0, 8, 8, kDepthFormat16, true, false, bytes);
    // Asked for before the switch, to compare with what is bound after the surface is gone.
    const unsigned int screen = Device().GetScreenFramebuffer();
    ASSERT_TRUE(Device().SetRenderTargets(color, depth, 0));
    GLint bound = 0;
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_NE(GLuint(bound), screen);

    LogCapture log;
    Device().DestroyRenderSurface(color, bytes);
    // The handle is cleared by the call, so the caller is not left with a pointer to a destroyed
    // surface.
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(log.CountContaining("RenderTexture warning: Destroying active render texture. Switching to main context."), 1u);
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), screen);
    EXPECT_EQ(Device().GetActiveColorSurface(), nullptr);
    EXPECT_EQ(Device().GetActiveDepthSurface(), nullptr);
    EXPECT_FALSE(Device().IsTextureValid(texture));
    // The texture went with its surface, as the check above shows, so TearDown must not delete it
    // again.
    m_Textures.pop_back();
    // The depth surface is no longer active: it goes quietly.
    Device().DestroyRenderSurface(depth, bytes);
    EXPECT_EQ(log.Count(), 1u);
}

// Colours the screen: left of x = 16 red, right of it blue.
void PaintScreenHalves(GfxDevice& device)
{
    // Clears obey the colour mask, and the device may have left some channels closed.
    gGL.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gGL.glClearColor(0, 0, 1, 1);
    gGL.glClear(GL_COLOR_BUFFER_BIT);
    // Clears obey the scissor rectangle too: the first fills the whole 32 x 32 screen with blue,
    // the second only the 16 columns on the left with red.
    gGL.glEnable(GL_SCISSOR_TEST);
    gGL.glScissor(0, 0, 16, 32);
    gGL.glClearColor(1, 0, 0, 1);
    gGL.glClear(GL_COLOR_BUFFER_BIT);
    gGL.glDisable(GL_SCISSOR_TEST);
    device.InvalidateState();
}

// The halves meet at screen column 16. The grab starts at column 8, so the edge has to lie at
// column 8 of the copy: columns 0 to 7 are red, 8 to 15 blue. Checking both sides of it catches a
// shift by a single pixel.
TEST_F(GLES20Textures, GrabsCopyAScreenRectangleIntoTheRenderTexture)
{
    PaintScreenHalves(Device());
    const TextureID texture = NewTexture();
    int bytes = 0;
    RenderSurfaceHandle color = Device().CreateRenderColorSurface(texture, 16, 16, kRTFormatARGB32, true, false, false, bytes);
    ASSERT_NE(color, nullptr);
    Device().GrabIntoRenderTexture(color, nullptr, 8, 4, 16, 16);
    const std::vector<uint8_t> grabbed = ReadLevel(texture, 16, 16, 0, false);
    EXPECT_TRUE(PixelNear(At(grabbed, 16, 0, 0), { 255, 0, 0, 255 }, 0));
    EXPECT_TRUE(PixelNear(At(grabbed, 16, 7, 15), { 255, 0, 0, 255 }, 0));
    EXPECT_TRUE(PixelNear(At(grabbed, 16, 8, 0), { 0, 0, 255, 255 }, 0));
    EXPECT_TRUE(PixelNear(At(grabbed, 16, 15, 15), { 0, 0, 255, 255 }, 0));
    Device().DestroyRenderSurface(color, bytes);
    m_Textures.pop_back();
}

// ---------------------------------------------------------------- read-back

RGBA ScreenGradient(int x, int y)
{
    // On the 32 x 32 screen the values stay within a byte: 31 * 8 = 248 and 31 + 31 = 62. No two
    // pixels are equal, so a read that is off by one in either direction is noticed.
    return { x * 8, y * 8, x + y, 255 };
}

// Adds a known picture on the screen to the texture fixture, so that a test can work out from a
// position alone which colour a read-back must return.
class GLES20Readback : public GLES20Textures
{
protected:
    void SetUp() override
    {
        GLES20Textures::SetUp();
        if (m_Device == nullptr)
            return;
        // The screen shows a picture: pixel (x, y) = (8x, 8y, x + y, 255).
        std::vector<uint8_t> texels;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                texels.insert(texels.end(), { uint8_t(x * 8), uint8_t(y * 8), uint8_t(x + y), 255 });
        const TextureID picture = NewTexture();
        Device().UploadTexture2D(picture, kTexDim2D, texels.data(), 32, 32, kTexFormatRGBA32, 1, 1, 0, 0);
        // The drawing that ReadLevel does to fetch the texels is what puts the picture on the
        // screen, and the tests read it from there. A test that calls ReadLevel itself would paint
        // over it.
        const std::vector<uint8_t> drawn = ReadLevel(picture, 32, 32, 0, false);
        // A fatal failure in SetUp makes gtest leave out the test body, so no test runs against a
        // wrong picture.
        ASSERT_EQ(drawn, texels) << "the screen shows the picture";
    }
};

// Reads one small rectangle into images of several formats and widths, and checks the pixels
// around it as well as those in it. Formats that cannot be read into must be refused with false.
TEST_F(GLES20Readback, ImagesOfEveryReadableFormatReceiveTheRectangleAtTheirDestination)
{
    struct Case
    {
        TextureFormat format;
        int width;  // the image's; the rectangle is 3 x 2
        bool readable;
    };
    const Case cases[] = {
        { kTexFormatRGBA32, 3, true },  { kTexFormatRGBA32, 8, true }, { kTexFormatARGB32, 8, true },
        { kTexFormatRGB24, 8, true },   { kTexFormatAlpha8, 8, true }, { kTexFormatARGB4444, 8, false },
        { kTexFormatRGB565, 8, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", " << c.width << " wide");
        // The image 3 wide is filled across its full width; in the wider ones the rectangle starts
        // at column 2 and leaves pixels free on both sides.
        const int destX = c.width == 3 ? 0 : 2;
        Image image(c.width, 4, c.format);
        // A known filler in all four rows, so that a write outside the rectangle can be told from
        // untouched memory.
        std::memset(image.GetImageData(), 0x11, size_t(image.GetRowBytes()) * 4);
        EXPECT_EQ(Device().ReadbackImage(image, 20, 9, 3, 2, destX, 1), c.readable);
        if (!c.readable)
            continue;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                const bool inside = x >= destX && x < destX + 3 && y >= 1 && y < 3;
                const ColorRGBA32 got = GetImagePixel(image.GetImageData(), c.width, 4, c.format, kTexWrapClamp, x, y);
                if (!inside)
                {
                    // Looks at the first byte of the pixel as it is stored, not at a converted
                    // colour.
                    EXPECT_EQ(image.GetRowPtr(y)[x * GetBytesPerPixel(c.format)], 0x11) << "untouched " << x << ", " << y;
                    continue;
                }
                // Goes back from image to screen: with destX 2, image pixel (3, 2) came from
                // screen pixel (21, 10) and must be (168, 80, 31, 255).
                const RGBA expected = ScreenGradient(20 + x - destX, 9 + y - 1);
                // An alpha image keeps just the alpha, which is 255 all over the picture, so there
                // is no gradient to compare.
                if (c.format == kTexFormatAlpha8)
                    EXPECT_EQ(got.a, 255) << x << ", " << y;
                else
                    EXPECT_TRUE(PixelNear({ got.r, got.g, got.b, got.a }, expected, 0)) << x << ", " << y;
            }
    }
}

// Replaces the window rectangle for as long as the object lives. The destructor puts the earlier
// hooks back, also when an ASSERT leaves the test early.
class ScopedWindowRect
{
public:
    explicit ScopedWindowRect(Rectf (*rect)())
    {
        // The other hooks are empty during that time, since the whole set is exchanged and not
        // just this one.
        Texture2DHooks hooks = {};
        hooks.getWindowRect = rect;
        m_Previous = SetTexture2DHooks(hooks);
    }
    ~ScopedWindowRect() { SetTexture2DHooks(m_Previous); }

private:
    Texture2DHooks m_Previous;
};

// Covers clipping against the texture and against the screen. Every one of the 256 texels is
// checked, so a texel written outside the expected rectangle fails as well.
TEST_F(GLES20Readback, TextureReadPixelsIsOffsetByTheWindowAndClippedOnEverySide)
{
    // The window starts at (4.7, 2.2): reads begin at (4, 2).
    ScopedWindowRect window([] { return Rectf(4.7f, 2.2f, 20.0f, 20.0f); });
    struct Case
    {
        const char* what;
        int x, y, width, height, destX, destY;
        // The texture pixels written: destination rectangle and its source.
        int writtenX, writtenY, writtenWidth, writtenHeight, sourceX, sourceY;
    };
    // Cutting the near side of the destination moves the source along. In the third case the read
    // starts at (5 + 4, 5 + 2) = (9, 7); the destination (-2, -1) loses two columns and one row,
    // which leaves 2 x 3 texels from (11, 8). In the second case 16 - 13 = 3 columns and 16 - 14 =
    // 2 rows fit. Left of the screen, -6 + 4 = -2 cuts two of the eight columns.
    const Case cases[] = {
        { "inside", 1, 1, 4, 3, 2, 5, 2, 5, 4, 3, 5, 3 },
        { "beyond the far edges", 0, 0, 8, 8, 13, 14, 13, 14, 3, 2, 4, 2 },
        { "left of and below the texture", 5, 5, 4, 4, -2, -1, 0, 0, 2, 3, 11, 8 },
        // Cut at the screen's left edge; the destination stays.
        { "left of the screen", -6, 0, 8, 2, 0, 0, 0, 0, 6, 2, 0, 2 },
        { "empty", 1, 1, 0, 3, 2, 2, 0, 0, 0, 0, 0, 0 },
        { "entirely off the texture", 1, 1, 3, 3, -5, 0, 0, 0, 0, 0, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto texture = std::unique_ptr<Texture2D, void (*)(Object*)>(Object::Produce<Texture2D>(), &DestroySingleObject);
        texture->Reset();
        ASSERT_TRUE(texture->InitTexture(16, 16, kTexFormatARGB32, 0, 1));
        std::memset(texture->GetRawImageData(), 0x11, 16 * 16 * 4);
        LogCapture log;
        texture->ReadPixels(0, c.x, c.y, c.width, c.height, c.destX, c.destY, false, false);
        // Clipping is not an error, and neither is a rectangle with nothing left in it.
        EXPECT_EQ(log.Count(), 0u);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const ColorRGBAf got = texture->GetPixel(0, x, y);
                const bool written = x >= c.writtenX && x < c.writtenX + c.writtenWidth && y >= c.writtenY &&
                                     y < c.writtenY + c.writtenHeight;
                const RGBA expected = written ? ScreenGradient(c.sourceX + x - c.writtenX, c.sourceY + y - c.writtenY)
                                              : RGBA{ 0x11, 0x11, 0x11, 0x11 };
                // GetPixel returns floats, which are scaled by 255 and rounded back to the stored
                // bytes for an exact comparison.
                EXPECT_TRUE(PixelNear({ int(std::lround(got.r * 255)), int(std::lround(got.g * 255)),
                                        int(std::lround(got.b * 255)), int(std::lround(got.a * 255)) },
                                      expected, 0))
                    << x << ", " << y;
            }
    }
}

// The window rectangle belongs to the screen. Were its (10, 10) added here, the read would begin
// outside the 8 x 8 target and the texture would not receive the green.
TEST_F(GLES20Readback, ARenderTextureIsReadWithoutTheWindowOffset)
{
    ScopedWindowRect window([] { return Rectf(10.0f, 10.0f, 20.0f, 20.0f); });
    const TextureID target = NewTexture();
    int bytes = 0;
    RenderSurfaceHandle color = Device().CreateRenderColorSurface(target, 8, 8, kRTFormatARGB32, true, false, false, bytes);
    // Even without depth a depth surface is created, so that the target can be set as a pair.
    RenderSurfaceHandle depth = Device().CreateRenderDepthSurface(0, 8, 8, kDepthFormatNone, true, false, bytes);
    ASSERT_TRUE(Device().SetRenderTargets(color, depth, 0));
    const float green[4] = { 0, 1, 0, 1 };
    Device().SetViewport(0, 0, 8, 8);
    Device().Clear(kGfxClearColor, green, 1.0f, 0);

    auto texture = std::unique_ptr<Texture2D, void (*)(Object*)>(Object::Produce<Texture2D>(), &DestroySingleObject);
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGB24, 0, 1));
    texture->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    // The last texel in both directions: it is green if the full 4 x 4 rectangle arrived.
    const ColorRGBAf pixel = texture->GetPixel(0, 3, 3);
    EXPECT_EQ(pixel.g, 1.0f);
    EXPECT_EQ(pixel.r, 0.0f);
    // Back to the screen before the surfaces go; destroying an active one logs a warning.
    Device().SetRenderTargets(nullptr, nullptr, 0);
    Device().DestroyRenderSurface(color, bytes);
    Device().DestroyRenderSurface(depth, bytes);
    m_Textures.pop_back();
}

// ---------------------------------------------------------------- exact calls

class GLES20TextureCalls : public GLES20RecordingFixture
{
};

// Checks the level numbers and sizes of a long chain, and the maximum-level parameter of an
// extension, by the text of the recorded calls. No texel is looked at, so the chain can be all
// zero.
TEST_F(GLES20TextureCalls, NineLevelsWithTwoSkippedGoAsLevelsZeroToSixUnderTheMaximumLevel)
{
    MakeDevice("Software Rasterizer", "GL_APPLE_texture_max_level");
    ASSERT_TRUE(gGraphicsCaps.hasMipMaxLevel);
    // Well above 256, so the skip count is the only reason for leaving out levels.
    gGraphicsCaps.maxTextureSize = 2048;
    std::vector<uint8_t> chain(size_t(GetFullMipChainSize(256, 256, kTexFormatRGBA32)), 0);
    // Empties the record of the calls made while the device was created, so that the next Take
    // returns those of the upload alone.
    Take();
    Device().UploadTexture2D(7, kTexDim2D, chain.data(), 256, 256, kTexFormatRGBA32, 9, 1, 2, 0);
    const Calls calls = Take();
    std::vector<std::string> uploads;
    bool maximum = false;
    for (const std::string& call : calls)
    {
        if (call.compare(0, 13, "glTexImage2D(") == 0)
            uploads.push_back(call.substr(0, call.rfind(',')));
        maximum = maximum || call == Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, 8);
    }
    EXPECT_TRUE(maximum);
    ASSERT_EQ(uploads.size(), 7u);
    for (int level = 0; level < 7; ++level)
    {
        // The 256 x 256 source less two levels starts at 64, and 64 >> 6 = 1 is the seventh and
        // last level.
        const int size = 64 >> level;
        const std::string expected = Call("glTexImage2D", GL_TEXTURE_2D, level, GL_RGBA, size, size, 0, GL_RGBA,
                                          GL_UNSIGNED_BYTE, nullptr);
        EXPECT_EQ(uploads[size_t(level)], expected.substr(0, expected.rfind(','))) << level;
    }
}

// A texture of another dimension is refused with a message, and no level of it may reach
// glTexImage2D.
TEST_F(GLES20TextureCalls, OnlyTwoDimensionalTexturesUploadAs2D)
{
    MakeDevice();
    std::vector<uint8_t> pixels(64, 0);
    Take();
    LogCapture log;
    Device().UploadTexture2D(7, kTexDim3D, pixels.data(), 4, 4, kTexFormatRGBA32, 1, 1, 0, 0);
    EXPECT_TRUE(log.Contains("Incorrect texture dimension! (dimension = 3)"));
    for (const std::string& call : Take())
        EXPECT_NE(call.compare(0, 12, "glTexImage2D"), 0) << call;
}
} // namespace

// The ES 2.0 device drawing on a real OpenGL ES 2.0 context (Mesa).
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GLES20/ShaderGeneratorGLES20.h"
#include "Runtime/GfxDevice/GLES20/VBOGLES20.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/GLES20/GLES20TestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Makes an RGBA texture with raw GL calls and unbinds it again. The filters are set because GL's
// default minifying filter wants mipmaps, and a texture with just level 0 would then be incomplete
// and sample as black. The caller has to see to the deletion of the returned name.
unsigned int MakeTexture2D(int width, int height, const std::vector<uint8_t>& pixels)
{
    GLuint texture = 0;
    gGL.glGenTextures(1, &texture);
    gGL.glBindTexture(GL_TEXTURE_2D, texture);
    gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // OpenGL ES 2.0 without extensions samples sizes that aren't powers of two only with clamping,
    // so this keeps the helper usable for other widths and heights.
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gGL.glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

unsigned int MakeCubeTexture(const uint8_t color[4])
{
    GLuint texture = 0;
    gGL.glGenTextures(1, &texture);
    gGL.glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    // The six face targets are consecutive constants. A cube texture is complete just when all six
    // faces are there with the same size and format, so each gets the one texel.
    for (int face = 0; face < 6; ++face)
        gGL.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, color);
    gGL.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gGL.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gGL.glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return texture;
}

// Puts the device into a plain state before a test and cleans up the combiners and textures made
// through SetStages and Texture2D. The tests for generated programs, texture generation and fog
// call ResetState again for each case, since lights, stages and fog would otherwise carry over.
class GLES20Render : public GLES20DeviceFixture
{
protected:
    void SetUp() override
    {
        GLES20DeviceFixture::SetUp();
        // The base set-up may leave no device, and the reset needs one.
        if (m_Device != nullptr)
            ResetState();
    }

    // The state every case starts from: no blending, depth and culling off,
    // no lighting, no fog, no texture stages, identity transforms.
    void ResetState() { ResetToPlainState(Device(), m_Surface->Width(), m_Surface->Height()); }

    void ClearTo(float r, float g, float b, float a)
    {
        const float color[4] = {r, g, b, a};
        Device().Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    }

    // One pixel is enough where a full-screen quad has the same colour all over.
    RGBA Center() const { return m_Surface->Pixel(m_Surface->Width() / 2, m_Surface->Height() / 2); }

    // One stage of the given texture and combiner words.
    void SetStages(const TestTextureStage* stages, int count)
    {
        // Keeps the combiners for TearDown to delete. A second call overwrites the pointer without
        // deleting the former combiners, so tests that loop delete them after the draw.
        m_Combiners = Device().CreateTextureCombiners(count, AsTextureStages(stages), nullptr, false, false);
        ASSERT_NE(m_Combiners, nullptr);
        Device().SetTextureCombiners(m_Combiners, nullptr);
    }

    void TearDown() override
    {
        if (m_Combiners != nullptr)
            Device().DeleteTextureCombiners(m_Combiners);
        // These names came from raw GL calls, not from the device, and are deleted the same way.
        for (unsigned int texture : m_Textures)
            gGL.glDeleteTextures(1, &texture);
        GLES20DeviceFixture::TearDown();
    }

    unsigned int Texture2D(int width, int height, const std::vector<uint8_t>& pixels)
    {
        m_Textures.push_back(MakeTexture2D(width, height, pixels));
        return m_Textures.back();
    }

    TestStageHooks m_Hooks;
    TextureCombiners* m_Combiners = nullptr;
    std::vector<unsigned int> m_Textures;
};

const float kWhite[4] = {1, 1, 1, 1};
} // namespace

// Works without the fixture because the creation itself is under test: the device is made twice,
// with the verbose console and without, and the log of each creation is compared with the strings
// the context reports.
TEST(GLES20DeviceCreation, PrintsTheProbeLinesThenTheBanner)
{
    GLES20Surface surface;
    if (!surface.Available())
        GTEST_SKIP() << "the system offers no OpenGL ES 2.0 context";
    // The extension list only on the verbose console; the device made last
    // is the one looked at below.
    GfxDevice* device = nullptr;
    for (const bool verbose : { true, false })
    {
        SCOPED_TRACE(verbose ? "verbose" : "plain");
        delete device;
        SetConsoleVerbose(verbose);
        LogCapture log;
        device = CreateGfxDeviceGLES20();
        // The verbose switch is global, so it is turned off right after the creation, before an
        // ASSERT can leave the test.
        SetConsoleVerbose(false);
        const std::string console = log.ConsoleText();
        const std::string renderer = reinterpret_cast<const char*>(gGL.glGetString(GL_RENDERER));
        const std::string extensions = reinterpret_cast<const char*>(gGL.glGetString(GL_EXTENSIONS));
        const size_t rendererLine = console.find("Renderer: " + renderer + "\n");
        const size_t vendorLine = console.find("Vendor:   ");
        const size_t versionLine = console.find("Version:  OpenGL ES ");
        const size_t extensionLine = console.find(extensions + "\n");
        const size_t banner = console.find("Creating OpenGLES2.0 graphics device\n");
        ASSERT_NE(rendererLine, std::string::npos) << console;
        // For a missing line find gives npos, the largest value. A missing vendor line would pass
        // this comparison but fail the next one as its left side, so the chain checks presence as
        // well as order.
        EXPECT_LT(rendererLine, vendorLine);
        EXPECT_LT(vendorLine, versionLine);
        EXPECT_NE(banner, std::string::npos);
        if (verbose)
        {
            EXPECT_LT(versionLine, extensionLine);
            EXPECT_LT(extensionLine, banner);
        }
        else
        {
            EXPECT_EQ(extensionLine, std::string::npos) << console;
            // The banner starts right behind the line break that ends the version line, so nothing
            // is printed between them.
            EXPECT_EQ(console.find('\n', versionLine) + 1, banner) << console;
        }
    }

    EXPECT_EQ(device->renderer, kGfxRendererOpenGLES20);
    EXPECT_TRUE(device->usesOpenGLConventions);
    EXPECT_FALSE(device->usesHalfTexelOffset);
    EXPECT_EQ(gGraphicsCaps.shaderCaps, 30);
    EXPECT_EQ(gGraphicsCaps.maxLights, 4);
    // The driver decides these limits, so a range is checked instead of one value.
    EXPECT_GE(gGraphicsCaps.maxTextureUnits, 1);
    EXPECT_LE(gGraphicsCaps.maxTextureUnits, 8);
    EXPECT_GE(gGraphicsCaps.gles20.maxVertexAttributes, 8);
    EXPECT_TRUE(gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGB32]);
    EXPECT_FALSE(gGraphicsCaps.supportsTextureFormat[5]);
    delete device;
}

TEST_F(GLES20Render, ClearIsReadBack)
{
    ClearTo(1.0f, 0.5f, 0.25f, 1.0f);
    std::vector<uint8_t> pixels(32 * 32 * 4);
    ASSERT_TRUE(Device().ReadbackPixels(0, 0, 32, 32, pixels.data()));
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_TRUE(PixelNear({pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]}, {255, 128, 64, 255})) << i / 4;
}

TEST_F(GLES20Render, DynamicQuadDrawsItsVertexColourOverItsRectangle)
{
    const float green[4] = {0, 1, 0, 1};
    const ChannelAssigns channels = DirectChannels(kChannelMaskColor);
    // x from -1 to 0 is the left half of the surface: pixel 4 lies inside and pixel 28 outside.
    DrawDynamicQuads(Device(), Quad(-1, -1, 0, 1, 0, green), kChannelMaskVertex | kChannelMaskColor, channels);
    EXPECT_TRUE(PixelNear(m_Surface->Pixel(4, 16), {0, 255, 0, 255}));
    EXPECT_TRUE(PixelNear(m_Surface->Pixel(28, 16), {0, 0, 0, 0}));
    // The quad counts as its four corner vertices, not as six triangle indices.
    EXPECT_EQ(Device().frameStats.draws.calls, 1);
    EXPECT_EQ(Device().frameStats.draws.vertices, 4);
}

TEST_F(GLES20Render, MeshWithoutColoursTakesTheConstantColour)
{
    const float color[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    Device().SetColor(color);
    const ChannelAssigns channels = DirectChannels(0);
    // The white vertex colours are left out of the channel mask, so the constant colour set above,
    // 51 102 153, has to fill in.
    DrawDynamicQuads(Device(), Quad(-1, -1, 1, 1, 0, kWhite), kChannelMaskVertex, channels);
    EXPECT_TRUE(PixelNear(Center(), {ToInt(0.2f), ToInt(0.4f), ToInt(0.6f), 255}));
}

TEST_F(GLES20Render, IndexedMeshBufferDrawsWithEveryIndexSize)
{
    // Two triangles over the left half, as a mesh hands them over.
    const std::vector<QuadVertex> quad = Quad(-1, -1, 0, 1, 0, kWhite);
    std::vector<float> positions;
    std::vector<uint8_t> colors;
    const uint8_t red[4] = {255, 0, 0, 255};
    for (const QuadVertex& v : quad)
    {
        positions.insert(positions.end(), {v.x, v.y, v.z});
        colors.insert(colors.end(), red, red + 4);
    }
    const uint16_t indices16[6] = {0, 1, 2, 0, 2, 3};
    const uint32_t indices32[6] = {0, 1, 2, 0, 2, 3};

    struct Case
    {
        const char* name;
        const void* indices;
        int bytesPerIndex;
        // Put into gGLES20Caps for the case; false makes the buffer convert 32-bit indices to 16
        // bits even where the driver could take them.
        bool driverTakesUint;
        unsigned int expectedType;
    };
    const Case cases[] = {
        {"16-bit", indices16, 2, true, GL_UNSIGNED_SHORT},
        {"32-bit drawn as they are", indices32, 4, true, GL_UNSIGNED_INT},
        {"32-bit converted", indices32, 4, false, GL_UNSIGNED_SHORT},
    };
    const bool driverHasUint = gGLES20Caps.hasElementIndexUint;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Drawing 32-bit indices unconverted needs real driver support, so that case alone is
        // passed over without it.
        if (c.driverTakesUint && !driverHasUint && c.bytesPerIndex == 4)
            continue;
        // Has to be set before the buffer is filled, since the index type is checked right after
        // the upload.
        gGLES20Caps.hasElementIndexUint = c.driverTakesUint;
        ClearTo(0, 0, 0, 0);
        VertexBufferData data;
        data.channel[kShaderChannelVertex] = positions.data();
        data.channel[kShaderChannelColor] = colors.data();
        data.vertexCount = 4;
        data.indices = const_cast<void*>(c.indices);
        // Also the unit of the byte offset in the first draw: index 3 is byte 6 with 16-bit
        // indices and byte 12 with 32-bit ones, even where the buffer has converted them to two
        // bytes each.
        data.bytesPerIndex = c.bytesPerIndex;
        data.indexCount = 6;
        VBO* vbo = Device().CreateVBO();
        vbo->UpdateVertexData(data);
        vbo->UpdateIndexData(data);
        EXPECT_EQ(static_cast<GLES2VBO*>(vbo)->GetIndexType(), c.expectedType);
        const ChannelAssigns channels = DirectChannels(kChannelMaskColor);
        // The second triangle only: the first index byte counts in the mesh's own index size.
        vbo->DrawVBO(&channels, 3 * c.bytesPerIndex, 3, false, 1, 0, 4, 0);
        EXPECT_TRUE(PixelNear(m_Surface->Pixel(2, 28), {255, 0, 0, 255}));   // upper left: second triangle
        EXPECT_TRUE(PixelNear(m_Surface->Pixel(14, 2), {0, 0, 0, 0}));      // lower right of the half: first one only
        vbo->DrawVBO(&channels, 0, 6, false, 2, 0, 4, 0);
        EXPECT_TRUE(PixelNear(m_Surface->Pixel(14, 2), {255, 0, 0, 255}));
        EXPECT_TRUE(PixelNear(m_Surface->Pixel(28, 16), {0, 0, 0, 0}));
        Device().DeleteVBO(vbo);
    }
    // The caps record is global; later tests need the driver's real answer.
    gGLES20Caps.hasElementIndexUint = driverHasUint;
}

namespace
{
const float kVertexColor[4] = {0.5f, 1.0f, 1.0f, 1.0f};
const float kConstant[4] = {0.25f, 0.5f, 0.75f, 0.5f};
const RGBA kTexel = {255, 128, 0, 255};

enum
{
    kSrcPrevious = 0,
    kSrcTexture = 1,
    kSrcConstant = 2,
    kSrcPrimary = 3,
};

// The operation byte of a three-argument form with the third argument's
// alpha taken from the constant colour.
int ThreeArgument(int form)
{
    // Bit 7 marks the three-argument form, bits 5 and 6 hold the form, bit 2 sets the operand to 1
    // for alpha, and the low two bits are the source. Form 0 gives 0x86 and form 1 gives 0xA6.
    return 0x80 | (form << 5) | (1 << 2) | kSrcConstant;
}

GfxVertexLight DirectionalLight(float r, float g, float b)
{
    // Fields not named below stay zero, among them the fourth position component, which PointLight
    // sets to 1.
    GfxVertexLight light = {};
    light.position[2] = -1.0f;  // pointing into the screen, at the quad's normal
    light.color[0] = r;
    light.color[1] = g;
    light.color[2] = b;
    light.color[3] = 1.0f;
    light.spotAngle = -1.0f;
    light.type = kLightDirectional;
    return light;
}

GfxVertexLight PointLight(float r, float g, float b, float spotAngle)
{
    // Takes the colour from the directional light and overrides position and type. The light sits
    // 10 units in front of the quad on its axis; an angle above 0 makes it a spot.
    GfxVertexLight light = DirectionalLight(r, g, b);
    light.position[0] = 0.0f;
    light.position[1] = 0.0f;
    light.position[2] = 10.0f;
    light.position[3] = 1.0f;
    light.spotDirection[2] = -1.0f;
    light.spotAngle = spotAngle;
    light.type = spotAngle > 0.0f ? kLightSpot : kLightPoint;
    return light;
}

void SetMaterial(GfxDevice& device, const float diffuse[4], const float ambient[4], const float specular[4],
                 const float emission[4])
{
    // The device takes ambient before diffuse while this helper takes diffuse first, so callers
    // must follow the helper's order.
    device.SetMaterialColors(ambient, diffuse, specular, emission, 0.5f);
}

// t = 0 gives a and t = 1 gives b. Adding 0.5 before the cast rounds to nearest, which holds
// because the values aren't negative for t in 0 to 1.
RGBA Mix(RGBA a, RGBA b, float t)
{
    auto mix = [t](int x, int y) { return static_cast<int>(x + (y - x) * t + 0.5f); };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}
} // namespace

// Each case sets fixed-function state, draws a full-screen quad of vertex
// colour (0.5, 1, 1, 1) with a texture of colour (1, 0.5, 0, 1) where it
// has a stage, and looks at the centre pixel.
TEST_F(GLES20Render, GeneratedProgramsRenderTheirFixedFunctionState)
{
    const unsigned int texture = Texture2D(2, 2, std::vector<uint8_t>(16, 0));
    {
        std::vector<uint8_t> texels;
        // All four texels are equal, so the texture coordinates don't affect the expected colour.
        for (int i = 0; i < 4; ++i)
            texels.insert(texels.end(), {255, 128, 0, 255});
        gGL.glBindTexture(GL_TEXTURE_2D, texture);
        gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    }
    const uint8_t blue[4] = {0, 0, 255, 255};
    const unsigned int cube = MakeCubeTexture(blue);
    m_Textures.push_back(cube);

    const float black[4] = {0, 0, 0, 1};
    const float white[4] = {1, 1, 1, 1};
    // A cube dimension picks the cube texture, anything else the 2D one. The constant colour is
    // kConstant unless a case changes it.
    auto stage = [&](uint32_t color, uint32_t alpha, TexGenMode texGen = kTexGenNone, int dimension = kTexDim2D) {
        TestTextureStage s = {dimension == kTexDimCUBE ? cube : texture, dimension, texGen, color, alpha,
                              {kConstant[0], kConstant[1], kConstant[2], kConstant[3]}, nullptr};
        return s;
    };
    const uint32_t modulate = CombinerWord(kCombinerModulate, kSrcTexture, 0, kSrcPrimary, 0);

    struct Case
    {
        const char* name;
        std::function<void(GfxDevice&)> setup;
        RGBA expected;
        uint32_t mask;  // channels beyond position and colour
    };
    std::vector<TestTextureStage> stages(1);
    auto useStage = [&](GfxDevice&, TestTextureStage s) {
        stages[0] = s;
        SetStages(stages.data(), 1);
    };
    // The expected colours follow from texture (1, 0.5, 0, 1), vertex colour (0.5, 1, 1, 1) and
    // constant (0.25, 0.5, 0.75, 0.5). Add gives 1.25, 1, 0.75, clamped to 255 255 191; add signed
    // takes 0.5 off that sum: 191 128 64. Subtract clamps 0 - 0.75 to 0. Interpolating by alpha
    // 0.5 averages texture and vertex colour to 0.75, 0.75, 0.5. Multiply-add is texture * 0.5 +
    // constant, which is 0.75 in red, green and blue.
    const Case cases[] = {
        {"lighting off: vertex colour", [](GfxDevice&) {}, {128, 255, 255, 255}, 0},
        {"texture times vertex colour",
         [&](GfxDevice& d) { useStage(d, stage(modulate, modulate)); }, {128, 128, 0, 255}, kChannelMaskTexCoord0},
        {"texture replaces",
         [&](GfxDevice& d) { const uint32_t w = CombinerWord(kCombinerReplace, kSrcTexture, 0); useStage(d, stage(w, w)); },
         kTexel, kChannelMaskTexCoord0},
        {"constant colour",
         [&](GfxDevice& d) { const uint32_t w = CombinerWord(kCombinerReplace, kSrcConstant, 0); useStage(d, stage(w, w)); },
         {64, 128, 191, 128}, kChannelMaskTexCoord0},
        {"add",
         [&](GfxDevice& d) { const uint32_t w = CombinerWord(kCombinerAdd, kSrcTexture, 0, kSrcConstant, 0); useStage(d, stage(w, w)); },
         {255, 255, 191, 255}, kChannelMaskTexCoord0},
        {"add signed",
         [&](GfxDevice& d) { const uint32_t w = CombinerWord(kCombinerAddSigned, kSrcTexture, 0, kSrcConstant, 0); useStage(d, stage(w, w)); },
         {191, 128, 64, 255}, kChannelMaskTexCoord0},
        {"subtract",
         [&](GfxDevice& d) { const uint32_t w = CombinerWord(kCombinerSubtract, kSrcTexture, 0, kSrcConstant, 0); useStage(d, stage(w, w)); },
         {191, 0, 0, 128}, kChannelMaskTexCoord0},
        {"one minus operand",
         [&](GfxDevice& d) { const uint32_t w = CombinerWord(kCombinerReplace, kSrcTexture, 2); useStage(d, stage(w, w)); },
         {0, 127, 255, 0}, kChannelMaskTexCoord0},
        {"interpolate by the constant alpha",
         [&](GfxDevice& d) { const uint32_t w = CombinerWord(ThreeArgument(0), kSrcTexture, 0, kSrcPrimary, 0); useStage(d, stage(w, w)); },
         {191, 191, 128, 255}, kChannelMaskTexCoord0},
        {"multiply-add",
         [&](GfxDevice& d) { const uint32_t w = CombinerWord(ThreeArgument(1), kSrcTexture, 0, kSrcConstant, 0); useStage(d, stage(w, w)); },
         {191, 191, 191, 255}, kChannelMaskTexCoord0},
        {"dot3",
         [&](GfxDevice& d) {
             // The dot product runs on values shifted by -0.5 and scaled by 4: 4 * (0.5 * 0.25) =
             // 0.5, with green and blue adding next to nothing. With the unchanged constant it
             // would be -1 and clamp to black, which proves little.
             const uint32_t w = CombinerWord(kCombinerDot3, kSrcTexture, 0, kSrcConstant, 0);
             TestTextureStage s = stage(w, w);
             s.constantColor[0] = 0.75f;
             s.constantColor[2] = 0.5f;
             useStage(d, s);
         },
         {128, 128, 128, 255}, kChannelMaskTexCoord0},
        {"scale 2",
         [&](GfxDevice& d) { const uint32_t w = CombinerWord(kCombinerModulate, kSrcTexture, 0, kSrcPrimary, 0, 2); useStage(d, stage(w, w)); },
         {255, 255, 0, 255}, kChannelMaskTexCoord0},
        {"separate alpha word",
         [&](GfxDevice& d) {
             // Colour and alpha have a word each: the texture's colour stays while alpha comes
             // from the constant, 0.5 or 128.
             useStage(d, stage(CombinerWord(kCombinerReplace, kSrcTexture, 0), CombinerWord(kCombinerReplace, kSrcConstant, 1)));
         },
         {255, 128, 0, 128}, kChannelMaskTexCoord0},
        {"lighting with no lights: emission and ambient",
         [&](GfxDevice& d) {
             // Material ambient times scene ambient plus emission: 1 * 0.2 is 51, 0.5 * 0.2 is 26,
             // and blue is the emission 0.1 alone, also 26. White diffuse adds nothing without a
             // light.
             const float ambient[4] = {1, 0.5f, 0, 1}, emission[4] = {0, 0, 0.1f, 1}, light[4] = {0.2f, 0.2f, 0.2f, 1};
             d.SetFixedFunctionLighting(true, false, kColorMatDisabled);
             SetMaterial(d, white, ambient, black, emission);
             d.SetAmbient(light);
         },
         {51, 26, 26, 255}, kChannelMaskNormal},
        {"one directional light",
         [&](GfxDevice& d) {
             // Diffuse times light colour: 1 * 0.5 is 128, 0.5 * 0.5 and 0.25 * 1 are both 64. The
             // number given to DisableLights is that of the lights in use, here light 0 alone.
             const float diffuse[4] = {1, 0.5f, 0.25f, 1};
             d.SetFixedFunctionLighting(true, false, kColorMatDisabled);
             SetMaterial(d, diffuse, black, black, black);
             d.SetLight(0, DirectionalLight(0.5f, 0.5f, 1));
             d.DisableLights(1);
         },
         {128, 64, 64, 255}, kChannelMaskNormal},
        {"two directional lights",
         [&](GfxDevice& d) {
             d.SetFixedFunctionLighting(true, false, kColorMatDisabled);
             SetMaterial(d, white, black, black, black);
             d.SetLight(0, DirectionalLight(0.25f, 0.25f, 0.25f));
             d.SetLight(1, DirectionalLight(0.25f, 0, 0.25f));
             d.DisableLights(2);
         },
         {128, 64, 128, 255}, kChannelMaskNormal},
        {"two point lights take four light blocks",
         [&](GfxDevice& d) {
             d.SetFixedFunctionLighting(true, false, kColorMatDisabled);
             SetMaterial(d, white, black, black, black);
             d.SetLight(0, PointLight(0.25f, 0, 0, -1));
             d.SetLight(1, PointLight(0, 0.25f, 0, -1));
             d.DisableLights(2);
         },
         {64, 64, 0, 255}, kChannelMaskNormal},
        {"four lights with a spot",
         [&](GfxDevice& d) {
             // The four lights add up to 0.8, or 204. The quad's corners are about 8 degrees off
             // the spot's axis, well inside its angle of 90.
             d.SetFixedFunctionLighting(true, false, kColorMatDisabled);
             SetMaterial(d, white, black, black, black);
             d.SetLight(0, DirectionalLight(0.2f, 0.2f, 0.2f));
             d.SetLight(1, DirectionalLight(0.2f, 0.2f, 0.2f));
             d.SetLight(2, PointLight(0.2f, 0.2f, 0.2f, -1));
             d.SetLight(3, PointLight(0.2f, 0.2f, 0.2f, 90));
             d.DisableLights(4);
         },
         {204, 204, 204, 255}, kChannelMaskNormal},
        {"specular",
         [&](GfxDevice& d) {
             // Specular 0.5 comes on top of diffuse 0.25 in red alone: 0.75 is 191, while green
             // and blue stay at 64.
             const float diffuse[4] = {0.25f, 0.25f, 0.25f, 1}, specular[4] = {0.5f, 0, 0, 1};
             d.SetFixedFunctionLighting(true, true, kColorMatDisabled);
             SetMaterial(d, diffuse, black, specular, black);
             d.SetLight(0, DirectionalLight(1, 1, 1));
             d.DisableLights(1);
         },
         {191, 64, 64, 255}, kChannelMaskNormal},
        {"ambient and diffuse from the vertex colour",
         [&](GfxDevice& d) {
             // The material is black, so any colour in the result has to come from the vertices.
             d.SetFixedFunctionLighting(true, false, kColorMatAmbientAndDiffuse);
             SetMaterial(d, black, black, black, black);
             d.SetLight(0, DirectionalLight(1, 1, 1));
             d.DisableLights(1);
         },
         {128, 255, 255, 255}, kChannelMaskNormal},
        {"emission from the vertex colour",
         [&](GfxDevice& d) {
             d.SetFixedFunctionLighting(true, false, kColorMatEmission);
             SetMaterial(d, white, black, black, black);
             d.DisableLights(0);
         },
         {128, 255, 255, 255}, kChannelMaskNormal},
        {"sphere map",
         [&](GfxDevice& d) { const uint32_t w = CombinerWord(kCombinerReplace, kSrcTexture, 0); useStage(d, stage(w, w, kTexGenSphereMap)); },
         kTexel, kChannelMaskNormal},
        {"cube reflect",
         [&](GfxDevice& d) {
             // All faces are blue, so this shows that the cube is sampled, not which direction was
             // computed.
             const uint32_t w = CombinerWord(kCombinerReplace, kSrcTexture, 0);
             useStage(d, stage(w, w, kTexGenCubeReflect, kTexDimCUBE));
         },
         {0, 0, 255, 255}, kChannelMaskNormal},
        {"cube normal",
         [&](GfxDevice& d) {
             const uint32_t w = CombinerWord(kCombinerReplace, kSrcTexture, 0);
             useStage(d, stage(w, w, kTexGenCubeNormal, kTexDimCUBE));
         },
         {0, 0, 255, 255}, kChannelMaskNormal},
        {"alpha test rejects",
         [&](GfxDevice& d) {
             // Alpha is at most 1, so greater than 1.5 fails for all pixels and the centre keeps
             // the zeros from before the draw.
             GfxBlendState blend;
             blend.alphaTest = kFuncGreater;
             d.SetBlendState(d.CreateBlendState(blend), 1.5f);
         },
         {0, 0, 0, 0}, 0},
        {"alpha test passes",
         [&](GfxDevice& d) {
             GfxBlendState blend;
             blend.alphaTest = kFuncLEqual;
             d.SetBlendState(d.CreateBlendState(blend), 1.0f);
         },
         {128, 255, 255, 255}, 0},
        {"alpha test never counts as off",
         [&](GfxDevice& d) {
             GfxBlendState blend;
             blend.alphaTest = kFuncNever;
             d.SetBlendState(d.CreateBlendState(blend), 0.5f);
         },
         {128, 255, 255, 255}, 0},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Undoes the previous case's lights, stages and blending. The rejecting alpha test also
        // needs the target back at zero here, since earlier cases draw over the same pixel.
        ResetState();
        c.setup(Device());
        const uint32_t mask = kChannelMaskVertex | kChannelMaskColor | c.mask;
        DrawDynamicQuads(Device(), Quad(-1, -1, 1, 1, 0, kVertexColor), mask, DirectChannels(mask));
        EXPECT_TRUE(PixelNear(Center(), c.expected, 3));
        // A shader may log messages and still give the right colour, so the log is checked apart
        // from the pixel.
        EXPECT_EQ(log.ConsoleText().find("GLSL info log"), std::string::npos) << log.ConsoleText();
        EXPECT_EQ(log.Count(), 0u);
        if (m_Combiners != nullptr)
            Device().DeleteTextureCombiners(m_Combiners);
    }
}

TEST_F(GLES20Render, GeneratedTexGenFromPositionsPlacesTheTexture)
{
    // Left texel red, right texel green; the texture matrix maps -1..1 to 0..1.
    const unsigned int texture = Texture2D(2, 1, {255, 0, 0, 255, 0, 255, 0, 255});
    Matrix4x4f scaleOffset;
    scaleOffset.SetScale(Vector3f(0.5f, 0.5f, 1.0f));
    scaleOffset.SetPosition(Vector3f(0.5f, 0.5f, 0.0f));
    const uint32_t replace = CombinerWord(kCombinerReplace, kSrcTexture, 0);
    // With identity transforms eye and object positions are the same, so both modes must give the
    // same picture. The quad sends no texture coordinates, so they have to be generated.
    for (TexGenMode mode : {kTexGenEyeLinear, kTexGenObject})
    {
        SCOPED_TRACE(mode);
        LogCapture log;
        ResetState();
        TestTextureStage s = {texture, kTexDim2D, mode, replace, replace, {0, 0, 0, 0}, scaleOffset.GetPtr()};
        SetStages(&s, 1);
        EXPECT_TRUE(Device().AnyTexGenFromPosition());
        DrawDynamicQuads(Device(), Quad(-1, -1, 1, 1, 0, kWhite), kChannelMaskVertex, DirectChannels(0));
        EXPECT_TRUE(PixelNear(m_Surface->Pixel(4, 16), {255, 0, 0, 255}));
        EXPECT_TRUE(PixelNear(m_Surface->Pixel(28, 16), {0, 255, 0, 255}));
        EXPECT_EQ(log.Count(), 0u);
        Device().DeleteTextureCombiners(m_Combiners);
    }
}

TEST_F(GLES20Render, FogTakesTheEyeDistanceOfEachVertex)
{
    // An orthographic view of a full-screen quad 5 units away: every corner
    // is sqrt(27) from the eye.
    Matrix4x4f ortho;
    ortho.SetOrtho(-1, 1, -1, 1, 0.1f, 100);
    const float distance = std::sqrt(27.0f);
    const RGBA green = {0, 255, 0, 255};
    const RGBA fogColor = {0, 0, 255, 255};
    struct Case
    {
        const char* name;
        int mode;
        float start, end, density;
        float visibility;  // how much of the quad's own colour stays
    };
    // With the distance 5.196 the visibilities are 0.48 linear, 0.59 exponential and 0.76
    // exponential squared. Taking the depth 5 instead would give 0.5 linear, about 5 levels off
    // and beyond the tolerance of 3. Start equal to end leaves no range to divide by and must
    // count as full fog.
    const Case cases[] = {
        {"linear", kFogLinear, 0, 10, 0, (10 - distance) / 10},
        {"linear with start at end", kFogLinear, 3, 3, 0, 0},
        {"exponential", kFogExp, 0, 0, 0.1f, std::exp(-0.1f * distance)},
        {"exponential squared", kFogExp2, 0, 0, 0.1f, std::exp(-0.01f * distance * distance)},
        {"exponential without density", kFogExp, 0, 0, 0, 1},
    };
    const float greenColor[4] = {0, 1, 0, 1};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        ResetState();
        // ResetState has put the identity back, under which z = -5 would be clipped.
        Device().SetProjectionMatrix(ortho.GetPtr());
        GfxFogParams fog = {c.mode, {0, 0, 1, 1}, c.start, c.end, c.density};
        Device().EnableFog(fog);
        DrawDynamicQuads(Device(), Quad(-1, -1, 1, 1, -5, greenColor), kChannelMaskVertex | kChannelMaskColor,
                         DirectChannels(kChannelMaskColor));
        EXPECT_TRUE(PixelNear(Center(), Mix(fogColor, green, c.visibility), 3));
        EXPECT_EQ(log.Count(), 0u);
    }
}

TEST_F(GLES20Render, ImmediateQuadsAndTrianglesDrawFromClientMemory)
{
    GfxDevice& device = Device();
    const float red[4] = {1, 0, 0, 1};
    device.SetColor(red);
    device.ImmediateBegin(kImmediateQuads);
    device.ImmediateVertex(-1, -1, 0);
    device.ImmediateVertex(0, -1, 0);
    device.ImmediateVertex(0, 1, 0);
    device.ImmediateVertex(-1, 1, 0);
    device.ImmediateEnd();
    // The quad took its colour from SetColor; ImmediateColor changes it for the vertices that
    // follow.
    device.ImmediateColor(0, 1, 0, 1);
    device.ImmediateBegin(kImmediateTriangles);
    device.ImmediateVertex(0, -1, 0);
    device.ImmediateVertex(1, -1, 0);
    device.ImmediateVertex(1, 1, 0);
    device.ImmediateEnd();
    EXPECT_TRUE(PixelNear(m_Surface->Pixel(8, 16), {255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(m_Surface->Pixel(30, 4), {0, 255, 0, 255}));
    // Above the triangle's diagonal in the right half, so neither shape covers it.
    EXPECT_TRUE(PixelNear(m_Surface->Pixel(18, 28), {0, 0, 0, 0}));
    EXPECT_EQ(device.frameStats.draws.calls, 2);
    EXPECT_EQ(device.frameStats.draws.triangles, 3);
    // Attributes left enabled would still point at client memory that later draws must not read.
    EXPECT_EQ(GetEnabledVertexAttributeMask(), 0u);
    EXPECT_TRUE(device.GetImmediateData().vertices.empty());
}

TEST_F(GLES20Render, ReloadResourcesRebuildsBuffersAndPrograms)
{
    GfxDevice& device = Device();
    const float blue[4] = {0, 0, 1, 1};
    DrawDynamicQuads(device, Quad(-1, -1, 1, 1, 0, blue), kChannelMaskVertex | kChannelMaskColor, DirectChannels(kChannelMaskColor));
    // The draw above has put a generated program into the cache, so the zero after the reload
    // means something.
    EXPECT_GT(GetFFProgramCacheSizes().programs, 0u);
    std::vector<float> positions = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3};
    VertexBufferData data;
    data.channel[kShaderChannelVertex] = positions.data();
    data.vertexCount = 4;
    data.indices = indices.data();
    data.indexCount = 6;
    GLES2VBO* vbo = static_cast<GLES2VBO*>(device.CreateVBO());
    vbo->UpdateVertexData(data);
    vbo->UpdateIndexData(data);
    // Drops the GL buffers as a lost context would. The vertices aren't handed over again, so the
    // reload must bring them back by itself.
    vbo->ReleaseBuffers();
    ASSERT_TRUE(vbo->IsVertexBufferLost());

    device.ReloadResources();
    EXPECT_EQ(GetFFProgramCacheSizes().programs, 0u);
    EXPECT_FALSE(vbo->IsVertexBufferLost());
    // White where the first quad was blue shows that the rebuilt buffer draws, with a program
    // generated anew since the cache was emptied.
    ResetState();
    const float white[4] = {1, 1, 1, 1};
    device.SetColor(white);
    const ChannelAssigns channels = DirectChannels(0);
    vbo->DrawVBO(&channels, 0, 6, false, 2, 0, 4, 0);
    EXPECT_TRUE(PixelNear(Center(), {255, 255, 255, 255}));
    device.DeleteVBO(vbo);
}

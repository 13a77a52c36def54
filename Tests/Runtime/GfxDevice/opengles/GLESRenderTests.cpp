// The ES 1.1 device drawing on Mesa's OpenGL ES-CM 1.1: the probe's lines,
// and the pixels of fixed-function states, each worked out by hand.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Runtime/GfxDevice/opengles/GLESTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Every case draws a full-screen quad of this vertex colour, with a texture
// of the texel colour where it has a stage.
const float kVertexColor[4] = {0.5f, 1.0f, 1.0f, 0.5f};
// Red, green and blue differ from each other, so a swapped channel changes the result.
const float kConstant[4] = {0.25f, 0.5f, 0.75f, 0.5f};
const float kBlack[4] = {0, 0, 0, 1};
const float kWhite[4] = {1, 1, 1, 1};

// Source and operand codes for CombinerWord. The bare operands 2 and 3 in the cases below are one
// minus the colour and one minus the alpha.
enum
{
    kSrcPrevious = 0,
    kSrcTexture = 1,
    kSrcConstant = 2,
    kSrcPrimary = 3,
    kOpColor = 0,
    kOpAlpha = 1,
};

int Byte(float value)
{
    // The expected values are written as plain sums and products that may leave 0..1. Clamping
    // them here matches the saturation of the colour buffer, so 1 + 0.25 becomes 255.
    const float clamped = value < 0 ? 0 : (value > 1 ? 1 : value);
    // Adding a half rounds to the nearest byte: 0.25 gives 63.75 + 0.5, cut to 64.
    return static_cast<int>(clamped * 255.0f + 0.5f);
}

RGBA Color(float r, float g, float b, float a)
{
    return {Byte(r), Byte(g), Byte(b), Byte(a)};
}

// The operation byte of plain interpolation by the third argument's alpha.
int Lerp(int source)
{
    // Bit 7 marks the interpolation, the operand starts at bit 2 and the source fills the low two
    // bits. Lerp(kSrcConstant) is 0x80 | 4 | 2 = 0x86.
    return 0x80 | (kOpAlpha << 2) | source;
}

GfxVertexLight DirectionalLight(float r, float g, float b)
{
    // Zeroing the struct leaves position[3] at 0, which marks a direction instead of a place. It
    // also clears the attenuation and the spot direction.
    GfxVertexLight light = {};
    light.position[2] = -1.0f;  // pointing into the screen, against the quad's normal
    light.color[0] = r;
    light.color[1] = g;
    light.color[2] = b;
    light.color[3] = 1.0f;
    // A negative angle means that the light has no cone.
    light.spotAngle = -1.0f;
    light.type = kLightDirectional;
    return light;
}

// A light 10 units in front of the quad's centre, shining at it.
GfxVertexLight PositionalLight(float quadratic, float spotAngle)
{
    GfxVertexLight light = DirectionalLight(1, 1, 1);
    // A fourth component of 1 turns the vector into a point in space, so distance and angle now
    // matter.
    light.position[2] = 10.0f;
    light.position[3] = 1.0f;
    light.spotDirection[2] = -1.0f;
    light.quadraticAttenuation = quadratic;
    light.spotAngle = spotAngle;
    light.type = spotAngle > 0 ? kLightSpot : kLightPoint;
    return light;
}

class GLESRender : public GLESDeviceFixture
{
protected:
    void SetUp() override
    {
        GLESDeviceFixture::SetUp();
        // Without a device there is nothing to create. TearDown makes the same test, so it does
        // not release textures that were never made.
        if (m_Device == nullptr)
            return;
        // The texture: (1, 0.5, 0) with alpha one half.
        m_Texture = Device().AllocateTextureID() + 3000;
        // The byte 128 is 128/255, slightly more than one half, and the expected values in T use
        // that exact fraction.
        const std::vector<uint8_t> texels = {255, 128, 0, 128, 255, 128, 0, 128, 255, 128, 0, 128, 255, 128, 0, 128};
        Device().UploadTexture2D(m_Texture, kTexDim2D, texels.data(), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
        // Nearest filtering and clamping make each pixel show exactly one texel, so the expected
        // colours need no blending between neighbours.
        Device().SetTextureParams(m_Texture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
        // Four texels: red, green, blue, white from the bottom left.
        m_Quarters = m_Texture + 1;
        const std::vector<uint8_t> quarters = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        Device().UploadTexture2D(m_Quarters, kTexDim2D, quarters.data(), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
        Device().SetTextureParams(m_Quarters, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
    }

    void TearDown() override
    {
        // The combiners and textures are released through the device, so this has to come before
        // the base class's TearDown.
        if (m_Device != nullptr)
        {
            if (m_Combiners != nullptr)
                Device().DeleteTextureCombiners(m_Combiners);
            Device().DeleteTexture(m_Texture);
            Device().DeleteTexture(m_Quarters);
        }
        GLESDeviceFixture::TearDown();
    }

    // No blending, depth or culling, no lighting or fog, no stages,
    // identity transforms, cleared to transparent black.
    void ResetState()
    {
        // UseStage overwrites the pointer without releasing the old combiners, so they are deleted
        // here, before the next case makes its own.
        if (m_Combiners != nullptr)
            Device().DeleteTextureCombiners(m_Combiners);
        ResetToPlainState(Device(), m_Surface->Width(), m_Surface->Height());
    }

    // Sets up a single texture stage and makes it current. A texture of 0 selects m_Texture, and a
    // null matrix leaves the coordinates without one. Call it at most once after each ResetState,
    // or the earlier combiners are lost.
    void UseStage(uint32_t color, uint32_t alpha, TexGenMode texGen = kTexGenNone, unsigned int texture = 0,
                  const float* matrix = nullptr)
    {
        // The stage is a member and not a local, so the pointer handed to the device stays good
        // after this call returns.
        m_Stage = {texture != 0 ? texture : m_Texture, kTexDim2D, texGen, color, alpha,
                   {kConstant[0], kConstant[1], kConstant[2], kConstant[3]}, matrix};
        m_Combiners = Device().CreateTextureCombiners(1, AsTextureStages(&m_Stage), nullptr, false, false);
        // A failed ASSERT leaves only this helper. The calling test goes on and reports its pixels
        // as well.
        ASSERT_NE(m_Combiners, nullptr);
        Device().SetTextureCombiners(m_Combiners, nullptr);
    }

    // The diffuse colour comes first here because each lit case sets it, while SetMaterialColors
    // takes the ambient colour first. The black default for ambient keeps ambient light out of the
    // cases that test only lamps.
    void UseMaterial(const float diffuse[4], const float ambient[4] = kBlack, const float emission[4] = kBlack)
    {
        Device().SetMaterialColors(ambient, diffuse, kBlack, emission, 0.0f);
    }

    void DrawQuad(const std::vector<QuadVertex>& quad)
    {
        // All four channels are sent in each case, whether its state uses them or not, so a state
        // that should ignore the vertex colour or the normal is really put to the test.
        const uint32_t mask = kChannelMaskVertex | kChannelMaskNormal | kChannelMaskColor | kChannelMaskTexCoord0;
        DrawDynamicQuads(Device(), quad, mask, DirectChannels(mask));
    }

    // The surface is 32 pixels wide and high, so this is the pixel just above and to the right of
    // the exact centre.
    RGBA Center() const { return m_Surface->Pixel(16, 16); }

    TestStageHooks m_Hooks;
    TestTextureStage m_Stage = {};
    // Null while no stage has been set.
    TextureCombiners* m_Combiners = nullptr;
    TextureID m_Texture = 0;
    TextureID m_Quarters = 0;
};

// The texture (1, 0.5, 0, 0.5), the vertex colour V = (0.5, 1, 1, 0.5), the
// constant K = (0.25, 0.5, 0.75, 0.5).
const float T[4] = {1.0f, 128 / 255.0f, 0.0f, 128 / 255.0f};
const float* const V = kVertexColor;
const float* const K = kConstant;
} // namespace

TEST(GLESDeviceCreation, PrintsTheProbeLinesThenTheBanner)
{
    // The surface supplies the context in which the device is created, and in which the strings
    // below are read, so it has to exist first and outlive both devices.
    GLESSurface surface;
    if (!surface.Available())
        GTEST_SKIP() << "the system offers no OpenGL ES 1.1 context";
    // The extension list only on the verbose console; the device made last
    // is the one looked at below.
    GfxDevice* device = nullptr;
    for (const bool verbose : { true, false })
    {
        // The first round deletes a null pointer, which does nothing. The second removes the
        // verbose device before its replacement is made.
        delete device;
        SetConsoleVerbose(verbose);
        LogCapture log;
        device = CreateGfxDeviceGLES();
        // Switched off right after creation, so the verbose setting does not leak into later tests
        // if a check fails.
        SetConsoleVerbose(false);
        const std::string console = log.ConsoleText();
        const std::string renderer = reinterpret_cast<const char*>(gGL.glGetString(GL_RENDERER));
        const std::string extensions = reinterpret_cast<const char*>(gGL.glGetString(GL_EXTENSIONS));
        // The expected text is built from the strings of the running driver, so the test fixes the
        // order and spacing of the lines without depending on one renderer.
        const std::string expected = "Renderer: " + renderer + "\nVendor:   " +
                                     reinterpret_cast<const char*>(gGL.glGetString(GL_VENDOR)) + "\nVersion:  " +
                                     reinterpret_cast<const char*>(gGL.glGetString(GL_VERSION)) + "\n" +
                                     (verbose ? extensions + "\n" : "") + "Creating OpenGLES1.x graphics device\n";
        EXPECT_EQ(console, expected) << (verbose ? "verbose" : "plain");
        // Both searches give the same position only if the version line begins with this text. If
        // it does not, the first search returns npos and the comparison fails.
        EXPECT_EQ(console.find("Version:  OpenGL ES-CM 1.1"), console.find("Version:  "));
    }
    EXPECT_EQ(device->renderer, kGfxRendererOpenGLES);
    EXPECT_EQ(gGraphicsCaps.maxLights, 8);
    EXPECT_GE(gGraphicsCaps.maxTextureUnits, 2);
    EXPECT_TRUE(gGraphicsCaps.hasRenderToTexture);
    EXPECT_TRUE(gGraphicsCaps.supportsTextureFormat[kTexFormatETC1RGB]);
    EXPECT_FALSE(gGraphicsCaps.supportsTextureFormat[kTexFormatPVRTC4RGB]);
    delete device;
}

// Each case sets fixed-function state, draws the quad, and looks at the
// centre pixel.
TEST_F(GLESRender, FixedFunctionStatesRenderWhatTheyMean)
{
    auto word = [](int operation, int source0, int operand0, int source1 = 0, int operand1 = 0, int scale = 1) {
        return CombinerWord(operation, source0, operand0, source1, operand1, scale);
    };
    // Most colour cases pair with this alpha part, which is why their expected alpha is T[3].
    const uint32_t textureAlpha = word(kCombinerReplace, kSrcTexture, kOpAlpha);
    // Both colours are shifted from 0..1 to -0.5..0.5 before the product. For K and V only blue
    // adds anything, 0.25 * 0.5, and times 4 that gives 0.5.
    auto dot3 = [](const float* a, const float* b) {
        return 4 * ((a[0] - 0.5f) * (b[0] - 0.5f) + (a[1] - 0.5f) * (b[1] - 0.5f) + (a[2] - 0.5f) * (b[2] - 0.5f));
    };
    // The first source has the weight t. Going from V to K by the texture's alpha, red is 0.5 *
    // 0.502 + 0.25 * 0.498, or about 0.375.
    auto lerp = [](const float* a, const float* b, float t, int i) { return a[i] * t + b[i] * (1 - t); };

    struct Case
    {
        const char* name;
        // Runs after ResetState and before the quad is drawn, so a case names only what differs
        // from the plain state.
        std::function<void(GfxDevice&)> setup;
        RGBA expected;
    };
    const Case cases[] = {
        {"no stage: the vertex colour", [](GfxDevice&) {}, Color(V[0], V[1], V[2], V[3])},
        {"replace by the texture", [&](GfxDevice&) { UseStage(word(kCombinerReplace, kSrcTexture, kOpColor), textureAlpha); },
         Color(T[0], T[1], T[2], T[3])},
        {"one minus the texture",
         [&](GfxDevice&) { UseStage(word(kCombinerReplace, kSrcTexture, 2), word(kCombinerReplace, kSrcTexture, 3)); },
         Color(1 - T[0], 1 - T[1], 1 - T[2], 1 - T[3])},
        {"modulate by the vertex colour",
         [&](GfxDevice&) { UseStage(word(kCombinerModulate, kSrcTexture, kOpColor, kSrcPrimary, kOpColor), textureAlpha); },
         Color(T[0] * V[0], T[1] * V[1], T[2] * V[2], T[3])},
        {"modulate, doubled",
         [&](GfxDevice&) {
             // The scale is applied to the product: red gives 2 * 1 * 0.5 = 1, green gives 2 *
             // 0.502 = 1.004 and saturates, and alpha gives 2 * 0.502 * 0.5 = 0.502. Colour and
             // alpha each carry their own scale.
             UseStage(word(kCombinerModulate, kSrcTexture, kOpColor, kSrcPrimary, kOpColor, 2),
                      word(kCombinerModulate, kSrcTexture, kOpAlpha, kSrcPrimary, kOpAlpha, 2));
         },
         Color(2 * T[0] * V[0], 2 * T[1] * V[1], 0, 2 * T[3] * V[3])},
        {"modulate, quadrupled",
         [&](GfxDevice&) { UseStage(word(kCombinerModulate, kSrcPrimary, kOpColor, kSrcConstant, kOpColor, 4), textureAlpha); },
         Color(4 * V[0] * K[0], 4 * V[1] * K[1], 4 * V[2] * K[2], T[3])},
        {"add the constant",
         [&](GfxDevice&) { UseStage(word(kCombinerAdd, kSrcTexture, kOpColor, kSrcConstant, kOpColor), textureAlpha); },
         Color(T[0] + K[0], T[1] + K[1], T[2] + K[2], T[3])},
        {"add signed",
         [&](GfxDevice&) { UseStage(word(kCombinerAddSigned, kSrcTexture, kOpColor, kSrcConstant, kOpColor), textureAlpha); },
         Color(T[0] + K[0] - 0.5f, T[1] + K[1] - 0.5f, T[2] + K[2] - 0.5f, T[3])},
        {"subtract",
         [&](GfxDevice&) { UseStage(word(kCombinerSubtract, kSrcTexture, kOpColor, kSrcConstant, kOpColor), textureAlpha); },
         Color(T[0] - K[0], T[1] - K[1], 0, T[3])},
        {"lerp by the texture: previous to constant",
         [&](GfxDevice&) { UseStage(word(Lerp(kSrcTexture), kSrcPrevious, kOpColor, kSrcConstant, kOpColor), textureAlpha); },
         Color(lerp(V, K, T[3], 0), lerp(V, K, T[3], 1), lerp(V, K, T[3], 2), T[3])},
        {"lerp by the constant's alpha",
         [&](GfxDevice&) { UseStage(word(Lerp(kSrcConstant), kSrcTexture, kOpColor, kSrcPrimary, kOpColor), textureAlpha); },
         Color(lerp(T, V, K[3], 0), lerp(T, V, K[3], 1), lerp(T, V, K[3], 2), T[3])},
        // The alpha part of an interpolation by an alpha is set up with it.
        {"lerp by the constant's alpha, with its own alpha part",
         [&](GfxDevice&) {
             UseStage(word(Lerp(kSrcConstant), kSrcTexture, kOpColor, kSrcPrimary, kOpColor),
                      word(kCombinerReplace, kSrcConstant, kOpAlpha));
         },
         Color(lerp(T, V, K[3], 0), lerp(T, V, K[3], 1), lerp(T, V, K[3], 2), K[3])},
        {"lerp by the vertex colour's alpha",
         [&](GfxDevice&) { UseStage(word(Lerp(kSrcPrimary), kSrcTexture, kOpColor, kSrcConstant, kOpColor), textureAlpha); },
         Color(lerp(T, K, V[3], 0), lerp(T, K, V[3], 1), lerp(T, K, V[3], 2), T[3])},
        {"dot3",
         [&](GfxDevice&) { UseStage(word(kCombinerDot3, kSrcConstant, kOpColor, kSrcPrimary, kOpColor), textureAlpha); },
         Color(dot3(K, V), dot3(K, V), dot3(K, V), T[3])},
        {"dot3 into alpha too",
         [&](GfxDevice&) { UseStage(word(kCombinerDot3RGBA, kSrcConstant, kOpColor, kSrcPrimary, kOpColor), textureAlpha); },
         Color(dot3(K, V), dot3(K, V), dot3(K, V), dot3(K, V))},
        {"a directional light",
         [&](GfxDevice& d) {
             // With the colour material disabled, the vertex colour plays no part. The light meets
             // the quad head on, so a white material shows the light's own colour.
             d.SetFixedFunctionLighting(true, false, kColorMatDisabled);
             UseMaterial(kWhite);
             d.SetLight(0, DirectionalLight(1, 0.5f, 0.25f));
         },
         Color(1, 0.5f, 0.25f, 1)},
        {"two lights add",
         [&](GfxDevice& d) {
             d.SetFixedFunctionLighting(true, false, kColorMatDisabled);
             UseMaterial(kWhite);
             d.SetLight(0, DirectionalLight(0.25f, 0.25f, 0));
             // Slot 5 is far from slot 0, so this also shows that lights need not fill
             // neighbouring slots. Red adds up to 0.25 + 0.25 = 0.5.
             d.SetLight(5, DirectionalLight(0.25f, 0, 0.5f));
         },
         Color(0.5f, 0.25f, 0.5f, 1)},
        {"a disabled light is dark",
         [&](GfxDevice& d) {
             d.SetFixedFunctionLighting(true, false, kColorMatDisabled);
             UseMaterial(kWhite);
             d.SetLight(0, DirectionalLight(1, 1, 1));
             // The light is set first and then switched off, so the dark result comes from the
             // disabling. Alpha stays 1 because it comes from the diffuse material colour.
             d.DisableLights(0);
         },
         Color(0, 0, 0, 1)},
        {"ambient and emission",
         [&](GfxDevice& d) {
             d.SetFixedFunctionLighting(true, false, kColorMatDisabled);
             const float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
             const float emission[4] = {0.25f, 0.5f, 0.0f, 1};
             d.SetAmbient(ambient);
             // The half in green shows that the scene's ambient light is multiplied by the
             // material's: 0.2 * 0.5 = 0.1, to which emission adds 0.5.
             const float materialAmbient[4] = {1, 0.5f, 1, 1};
             UseMaterial(kBlack, materialAmbient, emission);
         },
         Color(0.25f + 0.2f, 0.5f + 0.1f, 0.2f, 1)},
        {"ambient and diffuse from the vertex colour",
         [&](GfxDevice& d) {
             // The vertex colour now stands in for the white material, alpha included, so red is
             // 0.5 * 1 and the result's alpha is 0.5.
             d.SetFixedFunctionLighting(true, false, kColorMatAmbientAndDiffuse);
             UseMaterial(kWhite);
             d.SetLight(0, DirectionalLight(1, 0.5f, 0.25f));
         },
         Color(V[0], V[1] * 0.5f, V[2] * 0.25f, V[3])},
        {"alpha test greater passes", [](GfxDevice& d) {
             GfxBlendState blend;
             blend.alphaTest = kFuncGreater;
             // The fragment's alpha is 0.5, which is greater than 0.25.
             d.SetBlendState(d.CreateBlendState(blend), 0.25f);
         },
         Color(V[0], V[1], V[2], V[3])},
        {"alpha test greater rejects", [](GfxDevice& d) {
             GfxBlendState blend;
             blend.alphaTest = kFuncGreater;
             // Here 0.5 is not greater than 0.75, so the pixel keeps the transparent black of the
             // reset.
             d.SetBlendState(d.CreateBlendState(blend), 0.75f);
         },
         {0, 0, 0, 0}},
        // Unlike the programmable device, never is honoured.
        {"alpha test never rejects all", [](GfxDevice& d) {
             GfxBlendState blend;
             blend.alphaTest = kFuncNever;
             d.SetBlendState(d.CreateBlendState(blend), 0.0f);
         },
         {0, 0, 0, 0}},
        {"alpha blending over blue", [](GfxDevice& d) {
             const float blue[4] = {0, 0, 1, 1};
             // Clears again over ResetState's transparent black, so that the destination has a
             // colour to blend with.
             d.Clear(kGfxClearColor, blue, 1.0f, 0);
             GfxBlendState blend;
             blend.srcBlend = blend.srcBlendAlpha = kBlendSrcAlpha;
             // Red is 0.5 * 0.5 = 0.25, green 1 * 0.5, and blue 0.5 + 1 * 0.5 = 1. Alpha uses the
             // same factors: 0.25 + 0.5 = 0.75.
             blend.dstBlend = blend.dstBlendAlpha = kBlendOneMinusSrcAlpha;
             d.SetBlendState(d.CreateBlendState(blend), 0.0f);
         },
         Color(V[0] * V[3], V[1] * V[3], V[2] * V[3] + 1 - V[3], V[3] * V[3] + 1 - V[3])},
        {"additive blending over blue", [](GfxDevice& d) {
             const float blue[4] = {0, 0, 1, 1};
             d.Clear(kGfxClearColor, blue, 1.0f, 0);
             GfxBlendState blend;
             // Blue and alpha add up to 2 and 1.5 and saturate at 1. Red and green meet a zero
             // destination and keep the quad's values.
             blend.srcBlend = blend.srcBlendAlpha = blend.dstBlend = blend.dstBlendAlpha = kBlendOne;
             d.SetBlendState(d.CreateBlendState(blend), 0.0f);
         },
         Color(V[0], V[1], 1, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Capturing starts before the reset, so a warning from the reset, the setup or the draw
        // fails the case.
        LogCapture log;
        ResetState();
        c.setup(Device());
        DrawQuad(Quad(-1, -1, 1, 1, 0, kVertexColor));
        // Three steps of 255 leave room for the driver's rounding in the combiner, lighting and
        // blending arithmetic.
        EXPECT_TRUE(PixelNear(Center(), c.expected, 3));
        EXPECT_EQ(log.Count(), 0u);
        // Read in each round, so that an error is reported under the case that raised it and is
        // not carried into the next.
        EXPECT_EQ(gGL.glGetError(), unsigned(GL_NO_ERROR));
    }
}

TEST_F(GLESRender, AnUnsupportedBlendFactorDrawsWithoutBlendingAndSaysWhy)
{
    ResetState();
    const float blue[4] = {0, 0, 1, 1};
    Device().Clear(kGfxClearColor, blue, 1.0f, 0);
    GfxBlendState blend;
    // OpenGL ES 1.1 accepts the source colour as a destination factor but not as a source factor.
    blend.srcBlend = blend.srcBlendAlpha = kBlendSrcColor;
    blend.dstBlend = blend.dstBlendAlpha = kBlendOne;
    LogCapture log;
    Device().SetBlendState(Device().CreateBlendState(blend), 0.0f);
    EXPECT_TRUE(log.Contains("Blend mode not supported by OpenGLES! Check source factor"));
    DrawQuad(Quad(-1, -1, 1, 1, 0, kVertexColor));
    // Had the factors been applied, red would be 0.5 * 0.5 = 0.25 and alpha would saturate at 1.
    // The plain vertex colour shows that blending was left off.
    EXPECT_TRUE(PixelNear(Center(), Color(V[0], V[1], V[2], V[3]), 3));
}

TEST_F(GLESRender, PositionalLightsFallOffWithAttenuationCutoffAndExponent)
{
    // Lighting is per vertex: every corner (+-1, +-1, 0) is sqrt(102) from
    // the light, 10 of it along the normal and the spot's axis.
    const float distance = std::sqrt(102.0f);
    // The cosine, about 0.99, serves twice: as the diffuse factor against the normal and as the
    // base of the spot falloff, since the normal and the spot's axis lie on the same line.
    const float cosine = 10.0f / distance;
    struct Case
    {
        const char* name;
        float quadratic;
        float spotAngle;
        // The four corners are equally far from the light, so they get the same value and
        // interpolation leaves it unchanged at the centre.
        float intensity;
    };
    // The cutoff is half the spot angle. In the second case the intensity is 0.99 / 2.02, or about
    // 0.49. In the narrow cone the centre pixel lies on the axis and is still dark, because only
    // the corners are lit.
    const Case cases[] = {
        {"point light", 0, -1, cosine},
        {"point light with attenuation", 0.01f, -1, cosine / (1 + 0.01f * 102)},
        // Cutoff 30 degrees, exponent 18 - 6 = 12.
        {"spot light inside its cone", 0, 60, cosine * std::pow(cosine, 12.0f)},
        // Cutoff 5 degrees: the corners, 8 degrees off the axis, are outside.
        {"spot light outside its cone", 0, 10, 0},
        // Cutoff 45 degrees, exponent 9.
        {"wide spot light with attenuation", 0.01f, 90, cosine / (1 + 0.01f * 102) * std::pow(cosine, 9.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetState();
        Device().SetFixedFunctionLighting(true, false, kColorMatDisabled);
        UseMaterial(kWhite);
        Device().SetLight(3, PositionalLight(c.quadratic, c.spotAngle));
        DrawQuad(Quad(-1, -1, 1, 1, 0, kVertexColor));
        EXPECT_TRUE(PixelNear(Center(), Color(c.intensity, c.intensity, c.intensity, 1), 3));
    }

    // World-space positions: moving the quad with its world matrix does not
    // move the light with it.
    ResetState();
    Device().SetFixedFunctionLighting(true, false, kColorMatDisabled);
    UseMaterial(kWhite);
    Matrix4x4f world;
    world.SetTranslate(Vector3f(0, 0, -0.5f));
    // The world matrix is set before the light on purpose. OpenGL transforms a light's position by
    // the modelview matrix current at that moment, so the device must keep the world matrix out of
    // it.
    Device().SetWorldMatrix(world.GetPtr());
    Device().SetLight(0, PositionalLight(0.01f, -1));
    DrawQuad(Quad(-1, -1, 1, 1, 0, kVertexColor));
    const float far = 10.5f;
    // The corners are now sqrt(112.25) away, which gives about 0.467, or 119 of 255. A light that
    // moved with the quad would give 125, which is outside the tolerance.
    const float farIntensity = far / std::sqrt(far * far + 2) / (1 + 0.01f * (far * far + 2));
    EXPECT_TRUE(PixelNear(Center(), Color(farIntensity, farIntensity, farIntensity, 1), 3));
}

TEST_F(GLESRender, FogBlendsTowardsItsColourByEyeDepth)
{
    // An orthographic view of the quad 2 units away.
    Matrix4x4f ortho;
    // In an orthographic view the distance does not change the quad's size, so it still covers the
    // surface while its eye depth is 2.
    ortho.SetOrtho(-1, 1, -1, 1, 0.1f, 100);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -2));
    const float depth = 2.0f;
    struct Case
    {
        const char* name;
        int mode;
        float start, end, density;
        float visibility;
    };
    // Visibility is the share of the quad's own colour that remains. Linear fog gives (5 - 2) / 4
    // = 0.75, and both exponential cases give exp(-1), about 0.368.
    const Case cases[] = {
        {"linear", kFogLinear, 1, 5, 0, (5 - depth) / 4},
        {"exponential", kFogExp, 0, 0, 0.5f, std::exp(-0.5f * depth)},
        {"exponential squared", kFogExp2, 0, 0, 0.5f, std::exp(-0.25f * depth * depth)},
    };
    const float fogColor[4] = {1, 0, 0, 1};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetState();
        Device().SetProjectionMatrix(ortho.GetPtr());
        Device().SetViewMatrix(view.GetPtr());
        const GfxFogParams fog = {c.mode, {fogColor[0], fogColor[1], fogColor[2], fogColor[3]}, c.start, c.end, c.density};
        Device().EnableFog(fog);
        DrawQuad(Quad(-1, -1, 1, 1, 0, kVertexColor));
        const float f = c.visibility;
        // Red moves towards the fog's 1, so the linear case gives 0.5 * 0.75 + 0.25 = 0.625. Green
        // and blue fade towards 0, and fog leaves alpha alone.
        EXPECT_TRUE(PixelNear(Center(), Color(V[0] * f + (1 - f), V[1] * f, V[2] * f, V[3]), 3));
    }
    // Fog off again: the plain colour.
    Device().DisableFog();
    // No reset happens here, so the last case's matrices stay in force and the foggy quad has to
    // be cleared away.
    Device().Clear(kGfxClearColor, kBlack, 1.0f, 0);
    DrawQuad(Quad(-1, -1, 1, 1, 0, kVertexColor));
    EXPECT_TRUE(PixelNear(Center(), Color(V[0], V[1], V[2], V[3]), 3));
}

TEST_F(GLESRender, GeneratedCoordinatesPlaceTheTexture)
{
    const uint32_t replace = CombinerWord(kCombinerReplace, kSrcTexture, kOpColor);
    const uint32_t replaceAlpha = CombinerWord(kCombinerReplace, kSrcTexture, kOpAlpha);
    const RGBA red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, blue = {0, 0, 255, 255}, white = {255, 255, 255, 255};
    // -1..1 to 0..1.
    Matrix4x4f scaleOffset;
    // Together these map x to 0.5 * x + 0.5, so the left edge at -1 becomes 0 and the right edge
    // at 1 becomes 1.
    scaleOffset.SetScale(Vector3f(0.5f, 0.5f, 1.0f));
    scaleOffset.SetPosition(Vector3f(0.5f, 0.5f, 0.0f));

    // Object linear: the positions, through the unit's matrix.
    ResetState();
    UseStage(replace, replaceAlpha, kTexGenObject, m_Quarters, scaleOffset.GetPtr());
    DrawQuad(Quad(-1, -1, 1, 1, 0, kWhite));
    // The four pixels lie near the middle of their quarters of the surface, away from the texel
    // borders.
    EXPECT_TRUE(PixelNear(m_Surface->Pixel(8, 8), red));
    EXPECT_TRUE(PixelNear(m_Surface->Pixel(24, 8), green));
    EXPECT_TRUE(PixelNear(m_Surface->Pixel(8, 24), blue));
    EXPECT_TRUE(PixelNear(m_Surface->Pixel(24, 24), white));

    // Moved right by a quarter of the screen, the object's coordinates move
    // with it and the eye's stay: at x = 0.19 object linear still shows the
    // left texel, eye linear the right one.
    Matrix4x4f world;
    world.SetTranslate(Vector3f(0.5f, 0, 0));
    for (TexGenMode mode : {kTexGenObject, kTexGenEyeLinear})
    {
        SCOPED_TRACE(mode);
        ResetState();
        UseStage(replace, replaceAlpha, mode, m_Quarters, scaleOffset.GetPtr());
        Device().SetWorldMatrix(world.GetPtr());
        DrawQuad(Quad(-1, -1, 1, 1, 0, kWhite));
        // In object space the pixel is half a unit further left, at about -0.3, which maps to
        // about 0.35 and the left texel. In eye space 0.19 maps to about 0.6 and the right one.
        EXPECT_TRUE(PixelNear(m_Surface->Pixel(19, 8), mode == kTexGenObject ? red : green));
        // Far enough to the right that both modes reach the right texel, which shows that the
        // object's texture has moved and not just vanished.
        EXPECT_TRUE(PixelNear(m_Surface->Pixel(28, 8), green));
    }

    // Sphere map: the eye-space normals, from -1..1 to 0..1.
    struct Normal
    {
        float x, y;
        RGBA texel;
    };
    // A component of -0.6 maps to 0.2 and one of 0.6 to 0.8, well inside the texels. With z at
    // 0.53 the normals have a length of about 1.
    const Normal normals[] = {{-0.6f, -0.6f, red}, {0.6f, -0.6f, green}, {-0.6f, 0.6f, blue}, {0.6f, 0.6f, white}};
    for (const Normal& n : normals)
    {
        ResetState();
        // No matrix is passed, so the step from -1..1 to 0..1 has to come from the device.
        UseStage(replace, replaceAlpha, kTexGenSphereMap, m_Quarters);
        std::vector<QuadVertex> quad = Quad(-1, -1, 1, 1, 0, kWhite);
        // All corners get the same normal, so the whole quad samples a single point of the
        // texture.
        for (QuadVertex& v : quad)
        {
            v.nx = n.x;
            v.ny = n.y;
            v.nz = 0.53f;
        }
        DrawQuad(quad);
        EXPECT_TRUE(PixelNear(Center(), n.texel)) << n.x << ", " << n.y;
    }
}

TEST_F(GLESRender, ImmediateModeDrawsItsPrimitivesWithTheirVertexColours)
{
    struct Case
    {
        ImmediateMode mode;
        std::vector<std::vector<float>> vertices;  // x, y
    };
    // Each list covers the full surface. OpenGL ES has no quad primitive, so the device has to
    // turn the last one into triangles itself.
    const Case cases[] = {
        {kImmediateTriangles, {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}}},
        {kImmediateTriangleStrip, {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}},
        {kImmediateQuads, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        ResetState();
        Device().ImmediateBegin(c.mode);
        // Given once, before the first vertex, and it holds for all the vertices that follow.
        Device().ImmediateColor(0.25f, 0.5f, 1.0f, 1.0f);
        for (const std::vector<float>& v : c.vertices)
            Device().ImmediateVertex(v[0], v[1], 0);
        Device().ImmediateEnd();
        EXPECT_TRUE(PixelNear(Center(), Color(0.25f, 0.5f, 1, 1)));
        // This pixel is near the top left corner. In the triangle list it belongs to the second
        // triangle, so drawing only the first would leave it empty.
        EXPECT_TRUE(PixelNear(m_Surface->Pixel(2, 30), Color(0.25f, 0.5f, 1, 1)));
    }

    // SetColor gives the immediate colour too; texture coordinates of a unit.
    ResetState();
    UseStage(CombinerWord(kCombinerModulate, kSrcTexture, kOpColor, kSrcPrimary, kOpColor),
             CombinerWord(kCombinerReplace, kSrcPrimary, kOpAlpha), kTexGenNone, m_Quarters);
    const float half[4] = {0.5f, 0.5f, 0.5f, 1};
    // Set before ImmediateBegin and not followed by an ImmediateColor, so the vertices must pick
    // up this colour.
    Device().SetColor(half);
    Device().ImmediateBegin(kImmediateQuads);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
    {
        // The coordinate comes before its vertex, because a vertex takes the attributes that are
        // current when it is issued.
        Device().ImmediateTexCoord(0, uvs[i][0], uvs[i][1], 0);
        Device().ImmediateVertex(corners[i][0], corners[i][1], 0);
    }
    Device().ImmediateEnd();
    // The bottom right texel is green, and times the grey of 0.5 it gives (0, 0.5, 0). The top
    // left one is blue and is halved the same way.
    EXPECT_TRUE(PixelNear(m_Surface->Pixel(24, 8), Color(0, 0.5f, 0, 1)));
    EXPECT_TRUE(PixelNear(m_Surface->Pixel(8, 24), Color(0, 0, 0.5f, 1)));
}

TEST_F(GLESRender, MeshBuffersDrawFromTheirGLBufferWithTheConstantColourWhereTheyHaveNoColours)
{
    // Two meshes, each over one half, the second without colours.
    std::vector<float> left = {-1, -1, 0, 0, -1, 0, 0, 1, 0, -1, 1, 0};
    std::vector<float> right = {0, -1, 0, 1, -1, 0, 1, 1, 0, 0, 1, 0};
    // The bytes start at zero, and the loop sets only red and alpha, which makes all four vertices
    // opaque red.
    std::vector<uint8_t> colors(16);
    for (int i = 0; i < 4; ++i)
    {
        colors[i * 4 + 0] = 255;
        colors[i * 4 + 3] = 255;
    }
    std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3};
    auto make = [&](std::vector<float>& positions, bool withColors) {
        VertexBufferData data;
        data.channel[kShaderChannelVertex] = positions.data();
        // Without this the colour channel stays unset, and the buffer is built from positions
        // alone.
        if (withColors)
            data.channel[kShaderChannelColor] = colors.data();
        data.vertexCount = 4;
        data.indices = indices.data();
        data.indexCount = 6;
        VBO* vbo = Device().CreateVBO();
        vbo->UpdateVertexData(data);
        vbo->UpdateIndexData(data);
        return vbo;
    };
    VBO* a = make(left, true);
    VBO* b = make(right, false);
    ResetState();
    const float green[4] = {0, 1, 0, 1};
    // The mesh without colours is expected to show this constant, while the one with colours must
    // ignore it.
    Device().SetColor(green);
    const ChannelAssigns channels = DirectChannels(kChannelMaskColor);
    // The second round draws the coloured mesh right after the plain one, so array state left over
    // from either draw would show up in the other.
    for (int round = 0; round < 2; ++round)
    {
        a->DrawVBO(&channels, 0, 6, false, 2, 0, 4, 0);
        // The last argument names the channels that the mesh lacks: colour for this one, none for
        // the first.
        b->DrawVBO(&channels, 0, 6, false, 2, 0, 4, kChannelMaskColor);
        EXPECT_TRUE(PixelNear(m_Surface->Pixel(8, 16), {255, 0, 0, 255})) << round;
        EXPECT_TRUE(PixelNear(m_Surface->Pixel(24, 16), {0, 255, 0, 255})) << round;
    }
    EXPECT_EQ(gGL.glGetError(), unsigned(GL_NO_ERROR));
    // The buffers belong to the device and are given back before the fixture takes it down.
    Device().DeleteVBO(a);
    Device().DeleteVBO(b);
}

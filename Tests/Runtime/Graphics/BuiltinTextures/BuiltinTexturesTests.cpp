// The built-in textures made once in this process by the class pass on the
// ES 2.0 device over Mesa: every texel against the formulas, what reaches
// the GPU, the device's built-in names with their texel sizes, and the grey
// default that an empty texture property binds and draws.
#include "Runtime/Graphics/BuiltinTextures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "External/vorlex/Library/ParserRecords.h"
#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/properties.h"
#include "External/vorlex/Library/texenv.h"
#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Tests/Runtime/Graphics/MesaDeviceTestSupport.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
// Wide enough to draw the attenuation lookup texel for pixel.
const int kSurfaceWidth = 1024;
// The tallest texture drawn texel for pixel is the 64 x 64 falloff, so 64 rows are enough.
const int kSurfaceHeight = 64;

// Points at the device the environment below owns. It is null before SetUp, after TearDown and
// when there is no context; the fixture checks it before each test.
MesaGLES20Device* gMesa = nullptr;

// The device exists before the class pass, as in the player; the pass makes
// the built-in textures.
class BuiltinTexturesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_Mesa.reset(new MesaGLES20Device(kSurfaceWidth, kSurfaceHeight));
        // Leaves gMesa null, which makes the tests skip and not fail. The class pass is not run
        // either.
        if (!m_Mesa->Available())
            return;
        gMesa = m_Mesa.get();
        // The order matters: the device comes first, then the shader library, then the class pass,
        // which makes the textures on that device.
        InitializeShaderLibrary();
        StartClassRegistryForTests();
    }
    void TearDown() override
    {
        // The pointer is cleared before the device goes, so it does not outlive what it points at.
        gMesa = nullptr;
        m_Mesa.reset();
    }

private:
    std::unique_ptr<MesaGLES20Device> m_Mesa;
};
::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new BuiltinTexturesEnvironment());

// Gives the tests the one shared device. A skip in SetUp keeps the test body from running, so the
// bodies can use gMesa and Device() without checking for null.
class BuiltinTextures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (gMesa == nullptr)
            GTEST_SKIP() << "the system offers no OpenGL ES 2.0 context";
    }
    GfxDeviceGLES20& Device() { return gMesa->Device(); }
};

// Every built-in texture object there is, by device texture.
Texture2D* FindByTextureID(TextureID id)
{
    std::vector<Texture2D*> textures;
    Object::FindObjectsOfType(textures);
    for (Texture2D* texture : textures)
        if (texture->GetTextureID() == id)
            return texture;
    return nullptr;
}

// The result is used directly to index texEnvs, so the name has to be one the device knows.
int BuiltinTexIndex(const char* name)
{
    int index = -1;
    GetBuiltinTexParamIndex(name, &index);
    return index;
}

// Goes from name to parameter index, to the binding in the device, to its texture name and from
// there to the object. It thus finds what the device has bound, and gives null if nothing is bound
// or no Texture2D has that name.
Texture2D* ByBuiltinName(const char* name)
{
    const Vorlex::TexEnv* env = gMesa->Device().builtinParamValues.texEnvs[BuiltinTexIndex(name)];
    return env != nullptr ? FindByTextureID(env->assignedTextureID) : nullptr;
}

// Returns the bytes of one texel, which must be at least as many as the format has: four for
// RGBA32, one for Alpha8.
typedef std::vector<uint8_t> (*TexelFormula)(int x, int y, int width, int height);

std::vector<uint8_t> Bytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return { r, g, b, a };
}

// The formulas, as written for the textures.
std::vector<uint8_t> Falloff(int x, int y, int width, int height)
{
    // The centre is at half the size, so for 64 texels column 0 lies at exactly -1 and column 63
    // at 31/32. At (48, 32) dx is 0.5 and d is 0.25, which gives 0.75 * 255 + 0.5 = 191.75, stored
    // as 191.
    const int cx = width / 2, cy = height / 2;
    const float dx = float(x - cx) / float(cx), dy = float(y - cy) / float(cy);
    const float d = dx * dx + dy * dy;
    // Beyond the unit circle 1 - d is negative and would wrap around as an unsigned byte, so those
    // texels are set to 0.
    return { uint8_t(d > 1.0f ? 0 : int((1.0f - d) * 255.0f + 0.5f)) };
}

// Falls off as 1 / (1 + 25t) up to 0.64. From there a factor going linearly from 1 to 0 is
// multiplied in, so the curve has no jump at 0.64 and reaches zero at t = 1. At t = 0.82 the
// factor is one half.
float Attenuation(float t)
{
    if (t < 0.64000005f)
        return 1.0f / (1.0f + 25.0f * t);
    if (t > 1.0f)
        return 0.0f;
    return 1.0f / (1.0f + 25.0f * t) * (1.0f + (t - 0.64000005f) / -0.35999995f);
}

std::vector<uint8_t> Attenuation8(int x, int, int width, int)
{
    // Divides by the width and not by the width less one, so the last of 1024 texels is at
    // 1023/1024, just short of 1.
    return { uint8_t(int(Attenuation(float(x) / float(width)) * 255.0f + 0.5f)) };
}

std::vector<uint8_t> Ramp(int x, int, int, int)
{
    // The column is the value in all four channels, and the row plays no part. It fits a byte
    // because the ramp is 256 wide, columns 0 to 255.
    return Bytes(uint8_t(x), uint8_t(x), uint8_t(x), uint8_t(x));
}

struct Solid
{
    uint8_t bytes[4];
};

// Compares with the formula if there is one, else with the one fixed texel. It walks width *
// height texels from the start of the data, so smaller mip levels are not looked at.
void ExpectTexels(const Texture2D& texture, const std::vector<uint8_t>& texel, TexelFormula formula)
{
    const int width = texture.GetDataWidth(), height = texture.GetDataHeight();
    const int bpp = GetBytesPerPixel(texture.GetTextureFormat());
    const uint8_t* data = texture.GetRawImageData();
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, data += bpp)
        {
            const std::vector<uint8_t> want = formula != nullptr ? formula(x, y, width, height) : texel;
            // The counter goes up on every mismatch but just the first five are printed, so a
            // wholly wrong texture does not flood the output.
            if (std::memcmp(data, want.data(), size_t(bpp)) != 0 && wrong++ < 5)
                ADD_FAILURE() << "texel (" << x << ", " << y << ") is " << int(data[0]) << ", want " << int(want[0]);
        }
    EXPECT_EQ(0, wrong);
}
} // namespace

TEST_F(BuiltinTextures, TheClassPassMadeThemAndASecondCallMakesNone)
{
    ASSERT_NE(nullptr, GetDefaultDeviceTexture());
    ASSERT_NE(nullptr, GetAttenuationTexture());
    ASSERT_NE(nullptr, GetDefaultSpotCookieTexture());
    EXPECT_NE(0u, GetBlackTextureID());
    // Searched as Texture, the base type, so the cube map is counted along with the nine 2D
    // textures: ten in all. This holds as long as nothing else in the process has created a
    // texture.
    std::vector<Texture*> before;
    Object::FindObjectsOfType(before);
    // Eleven textures less the volume one the device cannot hold.
    EXPECT_EQ(10u, before.size());
    InitializeBuiltinTextures();
    std::vector<Texture*> after;
    Object::FindObjectsOfType(after);
    EXPECT_EQ(before.size(), after.size());
}

TEST_F(BuiltinTextures, EveryTexelEqualsItsFormula)
{
    struct Case
    {
        const char* what;
        Texture2D* texture;
        int width, height;
        TextureFormat format;
        std::vector<uint8_t> texel;
        TexelFormula formula;
        int wrap;
        bool mipMaps;
    };
    // The default for empty properties is 128 grey and is found through its dimension. It is a
    // different texture from the one bound as "gray", which holds 127.
    Texture2D* grey = FindByTextureID(GetDefaultTextureIDForDimension(kTexDim2D));
    // Each row has either a fixed texel or a formula, and the other is left empty. Just "red" has
    // a mip chain.
    const Case cases[] = {
        { "bump", ByBuiltinName("bump"), 4, 4, kTexFormatRGBA32, Bytes(127, 127, 255, 127), nullptr, kTexWrapRepeat, false },
        { "white", ByBuiltinName("white"), 4, 4, kTexFormatRGBA32, Bytes(255, 255, 255, 255), nullptr, kTexWrapRepeat, false },
        { "black", ByBuiltinName("black"), 4, 4, kTexFormatRGBA32, Bytes(0, 0, 0, 0), nullptr, kTexWrapRepeat, false },
        { "red", ByBuiltinName("red"), 4, 4, kTexFormatRGBA32, Bytes(255, 0, 0, 0), nullptr, kTexWrapRepeat, true },
        { "gray", ByBuiltinName("gray"), 4, 4, kTexFormatRGBA32, Bytes(127, 127, 127, 127), nullptr, kTexWrapRepeat, false },
        { "ramp", ByBuiltinName("grayscaleRamp"), 256, 2, kTexFormatRGBA32, {}, &Ramp, kTexWrapClamp, false },
        { "falloff", GetDefaultSpotCookieTexture(), 64, 64, kTexFormatAlpha8, {}, &Falloff, kTexWrapClamp, false },
        { "attenuation", GetAttenuationTexture(), 1024, 1, kTexFormatAlpha8, {}, &Attenuation8, kTexWrapClamp, false },
        { "grey default", grey, 16, 16, kTexFormatRGBA32, Bytes(128, 128, 128, 128), nullptr, kTexWrapRepeat, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NE(nullptr, c.texture);
        EXPECT_EQ(c.width, c.texture->GetDataWidth());
        EXPECT_EQ(c.height, c.texture->GetDataHeight());
        EXPECT_EQ(c.format, c.texture->GetTextureFormat());
        EXPECT_EQ(c.mipMaps, c.texture->HasMipMap());
        EXPECT_EQ(13, c.texture->GetHideFlags());
        EXPECT_EQ(0, c.texture->GetAnisoLevel());
        EXPECT_EQ(kTexFilterBilinear, c.texture->GetFilterMode());
        EXPECT_EQ(0.0f, c.texture->GetMipMapBias());
        EXPECT_EQ(c.wrap, c.texture->GetWrapMode());
        EXPECT_LT(c.texture->GetInstanceID(), 0);
        EXPECT_TRUE(c.texture->IsUploaded());
        ExpectTexels(*c.texture, c.texel, c.formula);
    }
}

TEST_F(BuiltinTextures, TheEdgeTexelsTheFormulasGive)
{
    // The same values written out, so the formulas above are checked too.
    const Texture2D& falloff = *GetDefaultSpotCookieTexture();
    const uint8_t* f = falloff.GetRawImageData();
    // Row 32, column 32 is the centre, where d is 0. Column 0 of that row has d = 1 and the corner
    // has d = 2, so both give 0.
    EXPECT_EQ(255, f[32 * 64 + 32]);
    EXPECT_EQ(0, f[32 * 64 + 0]);
    EXPECT_EQ(0, f[0]);
    const uint8_t* a = GetAttenuationTexture()->GetRawImageData();
    EXPECT_EQ(255, a[0]);
    // Texel 1 is 255 / (1 + 25/1024) = 248.9, which rounds to 249. Texel 512 is at t = 0.5: 255 /
    // 13.5 = 18.9, so 19. Texel 1000 lies in the fading part, where about 0.65 rounds to 1.
    EXPECT_EQ(249, a[1]);
    EXPECT_EQ(19, a[512]);
    EXPECT_EQ(1, a[1000]);
    EXPECT_EQ(0, a[1023]);
    const uint8_t* ramp = ByBuiltinName("grayscaleRamp")->GetRawImageData();
    EXPECT_EQ(255, ramp[255 * 4]);
    // Byte 2047, the last of 256 * 2 * 4: the alpha of the last texel in the second row.
    EXPECT_EQ(255, ramp[(256 + 255) * 4 + 3]);
    // The red texture's chain ends in a 1 x 1 red texel.
    const Texture2D& red = *ByBuiltinName("red");
    // 4 x 4, 2 x 2 and 1 x 1 make three levels, so the last is level 2.
    ASSERT_EQ(3, red.CountMipmaps());
    ImageReference level;
    ASSERT_TRUE(red.GetImageReference(&level, 0, 2));
    EXPECT_EQ(1, level.GetWidth());
    EXPECT_EQ(0, std::memcmp(level.GetImageData(), Bytes(255, 0, 0, 0).data(), 4));
}

TEST_F(BuiltinTextures, TheGPUHoldsTheSameTexels)
{
    struct Case
    {
        const char* what;
        Texture2D* texture;
        MesaGLES20Device::Sample sample;
        int channel;  // the byte of a CPU texel the drawing shows
    };
    // An alpha texture has one byte per texel, hence channel 0. For "bump" blue is read, since its
    // 255 stands out from the 127 of the other channels.
    const Case cases[] = {
        { "ramp", ByBuiltinName("grayscaleRamp"), MesaGLES20Device::kSampleRGBA, 0 },
        { "falloff", GetDefaultSpotCookieTexture(), MesaGLES20Device::kSampleAlpha, 0 },
        { "attenuation", GetAttenuationTexture(), MesaGLES20Device::kSampleAlpha, 0 },
        { "bump", ByBuiltinName("bump"), MesaGLES20Device::kSampleRGBA, 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int width = c.texture->GetDataWidth(), height = c.texture->GetDataHeight();
        const int bpp = GetBytesPerPixel(c.texture->GetTextureFormat());
        // Drawn at the texture's own size, one pixel per texel, so that the pixel at (x, y) can be
        // compared with the texel at (x, y).
        const std::vector<uint8_t> pixels = gMesa->DrawTexture(c.texture->GetTextureID(), width, height, c.sample);
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const int want = c.texture->GetRawImageData()[(y * width + x) * bpp + c.channel];
                const RGBA got = PixelAt(pixels, width, x, y);
                const int shown = c.channel == 2 ? got.b : got.r;
                // A difference of one step is allowed for rounding on the way through the sampler
                // and the surface.
                if (std::abs(shown - want) > 1 && wrong++ < 5)
                    ADD_FAILURE() << "(" << x << ", " << y << ") " << shown << " want " << want;
            }
        EXPECT_EQ(0, wrong);
    }
}

TEST_F(BuiltinTextures, DeviceNamesAreBoundWithTheirTexelSizes)
{
    struct Case
    {
        const char* name;
        Texture2D* texture;
    };
    Texture2D* white = GetDefaultDeviceTexture();
    Texture2D* black = FindByTextureID(GetBlackTextureID());
    ASSERT_NE(nullptr, black);
    // The three lightmap names share the black texture. A null texture here means that identity is
    // not checked in the loop, just that something is bound and its size vector fits.
    const Case cases[] = {
        { "white", white }, { "black", black }, { "lightmap", black }, { "zorva_Lightmap", black },
        { "zorva_LightmapInd", black }, { "red", nullptr }, { "gray", nullptr }, { "grey", nullptr },
        { "grayscaleRamp", nullptr }, { "greyscaleRamp", nullptr }, { "bump", nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Vorlex::TexEnv* env = Device().builtinParamValues.texEnvs[BuiltinTexIndex(c.name)];
        ASSERT_NE(nullptr, env);
        Texture2D* texture = FindByTextureID(env->assignedTextureID);
        ASSERT_NE(nullptr, texture);
        if (c.texture != nullptr)
        {
            EXPECT_EQ(c.texture, texture);
        }
        // The effective name equals the assigned one, so what is drawn is the texture itself and
        // not a replacement.
        EXPECT_EQ(texture->GetTextureID(), env->effectiveTextureID);
        EXPECT_EQ(kTexDim2D, env->dimension);
        int vector = -1;
        ASSERT_TRUE(GetBuiltinVectorParamIndex((std::string(c.name) + "_TexelSize").c_str(), &vector));
        const float w = float(texture->GetDataWidth()), h = float(texture->GetDataHeight());
        // The vector is (1/width, 1/height, width, height), so the 4 x 4 white texture gives
        // (0.25, 0.25, 4, 4).
        EXPECT_EQ(Vector4f(1.0f / w, 1.0f / h, w, h), Device().builtinParamValues.vectors[vector]);
    }
    // Both spellings must lead to one object, not to two textures with equal texels.
    EXPECT_EQ(ByBuiltinName("gray"), ByBuiltinName("grey"));
    EXPECT_EQ(ByBuiltinName("grayscaleRamp"), ByBuiltinName("greyscaleRamp"));
    EXPECT_NE(ByBuiltinName("gray"), ByBuiltinName("white"));
    // The ramp's vector tells programs its 256 x 2 size.
    int rampVector = -1;
    GetBuiltinVectorParamIndex("grayscaleRamp_TexelSize", &rampVector);
    EXPECT_EQ(Vector4f(1.0f / 256, 0.5f, 256, 2), Device().builtinParamValues.vectors[rampVector]);
}

TEST_F(BuiltinTextures, TheGreyDefaultOfEachDimension)
{
    const TextureID grey = GetDefaultTextureIDForDimension(kTexDim2D);
    ASSERT_NE(0u, grey);
    // With no particular dimension asked for, the 2D default is given. Values 0 and 1 have no
    // default, and 0 is returned as "no texture".
    EXPECT_EQ(grey, GetDefaultTextureIDForDimension(kTexDimAny));
    EXPECT_EQ(0u, GetDefaultTextureIDForDimension(0));
    EXPECT_EQ(0u, GetDefaultTextureIDForDimension(1));
    // The ES 2.0 device has cube maps and no volume textures.
    EXPECT_EQ(0u, GetDefaultTextureIDForDimension(kTexDim3D));
    const TextureID cube = GetDefaultTextureIDForDimension(kTexDimCUBE);
    ASSERT_NE(0u, cube);
    EXPECT_NE(grey, cube);
    std::vector<Cubemap*> cubes;
    Object::FindObjectsOfType(cubes);
    ASSERT_EQ(1u, cubes.size());
    EXPECT_EQ(1, cubes[0]->GetDataWidth());
    EXPECT_EQ(kTexWrapClamp, cubes[0]->GetWrapMode());
    EXPECT_EQ(13, cubes[0]->GetHideFlags());
    // Each face is one RGBA32 texel, so face n starts at byte n * 4.
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(0, std::memcmp(cubes[0]->GetRawImageData() + face * 4, Bytes(128, 128, 128, 128).data(), 4)) << face;
    // One direction along each axis, both ways, so that each of the six faces is sampled once on
    // the GPU.
    const float directions[6][3] = { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 } };
    for (const float* direction : directions)
        EXPECT_TRUE(PixelNear(gMesa->DrawCube(cube, direction), { 128, 128, 128, 128 }));
}

TEST_F(BuiltinTextures, AnEmptyTexturePropertyBindsAndDrawsTheGreyDefault)
{
    const int mainTex = GetShaderPropertyID("_MainTex");
    Vorlex::PropertySheet sheet;
    // The property is set but holds no texture, which is the case under test; a sheet without the
    // property would be a different one.
    sheet.SetTexture(mainTex, nullptr);

    // A fixed-function stage sampling the empty property draws 16 x 16 grey.
    ResetToPlainState(Device(), kSurfaceWidth, kSurfaceHeight);
    TextureStage stage;
    stage.texturePropertyID = mainTex;
    TextureCombiners* combiners = Device().CreateTextureCombiners(1, &stage, &sheet, false, false);
    ASSERT_NE(nullptr, combiners);
    Device().SetTextureCombiners(combiners, &sheet);
    const float white[4] = { 1, 1, 1, 1 };
    DrawDynamicQuads(Device(), Quad(-1, -1, 1, 1, 0, white), kChannelMaskVertex | kChannelMaskTexCoord0,
                     DirectChannels(kChannelMaskTexCoord0));
    Device().DeleteTextureCombiners(combiners);
    // The first and last columns and two between them. The grey texture is uniform, so the
    // coordinates of a pixel do not matter.
    for (int x : { 0, 17, 500, 1023 })
        EXPECT_TRUE(PixelNear(gMesa->Surface().Pixel(x, 31), { 128, 128, 128, 128 })) << x;

    // A program's sampler binds the default of its own dimension.
    struct Case
    {
        int dimension;
        GLenum binding;
        TextureID expected;
    };
    const Case cases[] = {
        { kTexDim2D, GL_TEXTURE_BINDING_2D, GetDefaultTextureIDForDimension(kTexDim2D) },
        { kTexDimCUBE, GL_TEXTURE_BINDING_CUBE_MAP, GetDefaultTextureIDForDimension(kTexDimCUBE) },
    };
    const GfxShaderLibraryHooks& hooks = GetGfxShaderLibraryHooks();
    ASSERT_NE(nullptr, hooks.applyTexEnv);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dimension);
        // Makes the device forget the bindings it remembers. Otherwise it could take the texture
        // as already bound and issue no GL call.
        Device().InvalidateState();
        hooks.applyTexEnv(Device(), &sheet, mainTex, c.dimension, 1);
        // GL answers a binding query for the active unit, so unit 1, the one passed to the hook,
        // has to be selected first.
        gGL.glActiveTexture(GL_TEXTURE1);
        GLint bound = 0;
        gGL.glGetIntegerv(c.binding, &bound);
        EXPECT_EQ(GLint(c.expected), bound);
    }
    // The unit was selected above through GL directly, past the device's own tracking, so its
    // remembered state is dropped before the next test draws.
    Device().InvalidateState();
}

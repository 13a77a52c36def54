// Passes written in the shader language, built into run-time shaders and
// applied on the ES 2.0 device over Mesa: fixed-function stages with
// property values from a sheet, "!!GLES" programs reading properties and
// picked by keyword, and a grab pass sampled by a second pass.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderBuilder.h"
#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/ShaderTags.h"
#include "External/vorlex/Library/intshader.h"
#include "External/vorlex/Library/pass.h"
#include "External/vorlex/Library/properties.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Runtime/GfxDevice/GLES20/GLES20TestSupport.h"
#include "Tests/Support/ClassRegistryStartup.h"
#include "Tests/Support/LogCapture.h"

namespace
{
using namespace Vorlex;

// A texture the grab stand-in copies into: a device colour surface of the
// size asked for.
class GrabTargetTexture : public Texture
{
public:
    // Both the registration and GetClassID use this one value, so an object made through the
    // registry reports the ID it was registered under.
    enum { kClassID = 196 };
    GrabTargetTexture(BaseAllocator* allocator, int mode) : Texture(allocator, mode) {}
    // Runs as a callback handed to the class registry by ClassesEnvironment. Texture is named as
    // the base class, and ProduceClassInstance supplies the instances behind Object::Produce in
    // TakeGrabTarget.
    static void RegisterClass()
    {
        Object::RegisterClass(kClassID, ClassID(Texture), "GrabTargetTexture", sizeof(GrabTargetTexture),
                              &ProduceClassInstance<GrabTargetTexture>, false);
    }
    int GetClassID() const override { return kClassID; }
    int GetDimension() const override { return kTexDim2D; }
    // There are no texels on the CPU side to hand out: the contents exist only in the device
    // surface.
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return width; }
    int GetDataHeight() const override { return height; }
    bool HasMipMap() const override { return false; }
    void ApplySettings() override { Texture::ApplySettings(); }
    void ReloadToGfxDevice() override {}

    // The size stays 0 until TakeGrabTarget fills it in, straight after the object is produced and
    // before the surface is created.
    int width = 0;
    int height = 0;
    // Created in TakeGrabTarget and destroyed in ReleaseGrabTarget; the texture itself has no
    // destructor that would free it.
    RenderSurfaceHandle surface = nullptr;
    // Passed to CreateRenderColorSurface and handed back to DestroyRenderSurface, so it has to
    // stay with its surface for the whole life of the texture.
    int bytes = 0;
};

// Google Test runs an environment's SetUp before the first test, so GrabTargetTexture is
// registered by the time any test produces one. The framework takes ownership of the object given
// to AddGlobalTestEnvironment, so nothing here deletes it.
class ClassesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartClassRegistryForTests([] {
            Object::RegisterClassCallbacks(GrabTargetTexture::kClassID, &GrabTargetTexture::RegisterClass, nullptr, nullptr);
        });
    }
};
::testing::Environment* const gClassesEnvironment = ::testing::AddGlobalTestEnvironment(new ClassesEnvironment());

// The stand-in camera covers the whole surface and projects nothing away.
struct GrabStandIns
{
    // The three counters are raised by the hook functions below, one per call, and the grab test
    // reads them to tell a reused copy from a new one.
    int takes = 0;
    int grabs = 0;
    int releases = 0;
    int surfaceSize = 32;
};
// The hooks are plain function pointers with no context argument, so they reach their counters
// through this global. It must point at a live GrabStandIns whenever a hook can run; the grab test
// sets it before installing the hooks and clears it after restoring the old ones.
GrabStandIns* gStandIns = nullptr;

// Reports a pixel rectangle of 0, 0, 32, 32 with the default surfaceSize, so a grab takes in the
// full test surface and its pixels line up one to one with those read back later.
bool CameraOverTheSurface(GrabPassCamera& out)
{
    out.pixelRect[0] = 0;
    out.pixelRect[1] = 0;
    out.pixelRect[2] = float(gStandIns->surfaceSize);
    out.pixelRect[3] = float(gStandIns->surfaceSize);
    // With an identity projection the clip-space corners given to DrawQuad are also the positions
    // the grab texture is looked up with, which keeps the expected pixels easy to work out.
    out.projection.SetIdentity();
    return true;
}

// Makes a new texture on each call and keeps no pool, so the takes counter equals the number of
// textures created.
Texture* TakeGrabTarget(int width, int height)
{
    GrabTargetTexture* texture = Object::Produce<GrabTargetTexture>();
    texture->width = width;
    texture->height = height;
    // One texel as a fraction of the texture: a 32 x 32 target gets 1/32 = 0.03125 on both axes.
    texture->SetTexelSize(Vector2f(1.0f / width, 1.0f / height));
    // The surface is created under the texture's own ID, so what is later grabbed into the surface
    // is what a pass samples through the texture.
    texture->surface = GetGfxDevice().CreateRenderColorSurface(texture->GetTextureID(), width, height, kRTFormatARGB32,
                                                               true, false, false, texture->bytes);
    ++gStandIns->takes;
    return texture;
}

// The counterpart of TakeGrabTarget. The surface goes first because its handle and byte count are
// fields of the object that DestroySingleObject then destroys.
void ReleaseGrabTarget(Texture* texture)
{
    GrabTargetTexture* target = static_cast<GrabTargetTexture*>(texture);
    GetGfxDevice().DestroyRenderSurface(target->surface, target->bytes);
    ++gStandIns->releases;
    DestroySingleObject(target);
}

// Copies the given screen rectangle into the colour surface. The null argument stands where a
// depth surface would go, since TakeGrabTarget creates colour only.
void GrabInto(Texture* texture, int x, int y, int width, int height)
{
    GetGfxDevice().GrabIntoRenderTexture(static_cast<GrabTargetTexture*>(texture)->surface, nullptr, x, y, width, height);
    ++gStandIns->grabs;
}

class PassesOnGLES20 : public GLES20DeviceFixture
{
protected:
    void SetUp() override
    {
        GLES20DeviceFixture::SetUp();
        // Without a device nothing below can run; TearDown makes the same check so that it does
        // not undo a set-up that never happened.
        if (m_Device == nullptr)
            return;
        // Tags and keywords live in global tables, so they are emptied before the library starts
        // and before any shader of this test adds its own.
        ClearShaderTags();
        ClearShaderKeywords();
        InitializeShaderLibrary();
        ResetToPlainState(Device(), m_Surface->Width(), m_Surface->Height());
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // Grab textures, shaders and plain textures all go while the device and the shader
            // library are still up; the base fixture takes the device down last.
            ReleaseGrabTextures();
            m_Shaders.clear();
            m_Textures.clear();
            // The enabled keywords are global state, and a bit left set here could pick another
            // variant in the next test.
            g_ShaderKeywords.mask = 0;
            CleanupShaderLibrary();
        }
        GLES20DeviceFixture::TearDown();
    }

    // Parses the text, sets the shader up and keeps it in m_Shaders, so the returned pointer is
    // good until TearDown. The parsed records are dropped on return. A failed build is reported
    // with the shader text and gives null, which callers check before going on.
    IntShader* Build(const std::string& text)
    {
        std::unique_ptr<ParsedShader> parsed;
        ShaderErrors errors;
        IntShader* shader = ParseShader(text.data(), text.size(), parsed, errors);
        EXPECT_NE(shader, nullptr) << text;
        if (shader == nullptr)
            return nullptr;
        shader->Setup();
        m_Shaders.emplace_back(shader);
        return shader;
    }

    // A 2 x 2 RGBA texture sampled with nearest filtering.
    Texture2D* MakeTexture(const uint8_t texels[16])
    {
        Texture2D* texture = Object::Produce<Texture2D>();
        // The texture is an engine object, so the unique_ptr releases it through
        // DestroySingleObject instead of delete.
        m_Textures.emplace_back(texture, &DestroySingleObject);
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1));
        // 2 x 2 texels of 4 bytes are 16 bytes. They are written before UploadTexture, which sends
        // the image data to the device.
        std::memcpy(texture->GetRawImageData(), texels, 16);
        texture->SetFilterMode(kTexFilterNearest);
        texture->SetWrapMode(kTexWrapClamp);
        texture->UploadTexture(false);
        return texture;
    }

    // A quad over the rectangle (clip space) drawn with the pass's channels:
    // positions and uvs, no colours.
    void DrawQuad(const ChannelAssigns* channels, float x0 = -1, float y0 = -1, float x1 = 1, float y1 = 1)
    {
        // In a helper a failed ASSERT leaves just this function, so the calling test carries on to
        // its pixel checks. A grab pass returns null channels and must not be drawn through here.
        ASSERT_NE(channels, nullptr);
        const float white[4] = {1, 1, 1, 1};
        DrawDynamicQuads(Device(), Quad(x0, y0, x1, y1, 0, white), kChannelMaskVertex | kChannelMaskTexCoord0, *channels);
    }

    void Clear(float r, float g, float b, float a)
    {
        const float color[4] = {r, g, b, a};
        Device().Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    }

    RGBA Pixel(int x, int y) const { return m_Surface->Pixel(x, y); }

    std::vector<std::unique_ptr<IntShader>> m_Shaders;
    std::vector<std::unique_ptr<Texture2D, void (*)(Object*)>> m_Textures;
};

// Texels bottom row first: red, green / blue, white.
const uint8_t kTexels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};

int Scaled(int texel, float factor) { return int(texel * factor + 0.5f); }
} // namespace

TEST_F(PassesOnGLES20, FixedFunctionPassDrawsTextureTimesColour)
{
    IntShader* shader = Build(
        "Shader \"Tests/Tinted\" {\n"
        "Properties { _MainTex (\"Base\", 2D) = \"white\" {} _Tint (\"Tint\", Color) = (1, 1, 1, 1) }\n"
        "SubShader { Pass { ZTest Always Cull Off Color [_Tint] SetTexture [_MainTex] { combine texture * primary } } }\n"
        "}\n");
    ASSERT_NE(shader, nullptr);
    PropertySheet sheet(*shader->properties);
    sheet.SetTexture(GetShaderPropertyID("_MainTex"), MakeTexture(kTexels));
    // Each colour channel has its own factor, so swapped channels would show in the white texel.
    // Alpha is 1, which is why the check below takes t[3] unscaled.
    const float tint[4] = {0.5f, 0.75f, 0.25f, 1.0f};
    sheet.SetVector(GetShaderPropertyID("_Tint"), tint);
    Clear(0, 0, 0, 0);
    Pass* pass = shader->subShaders[0]->passes[0];
    DrawQuad(pass->ApplyPass(&sheet));
    // The centres of the four 16 x 16 quadrants of a 32 x 32 surface, each paired with its texel
    // index in kTexels; y = 8 belongs to the first, bottom row.
    const struct { int x, y, texel; } samples[] = {{8, 8, 0}, {24, 8, 1}, {8, 24, 2}, {24, 24, 3}};
    for (const auto& s : samples)
    {
        const uint8_t* t = &kTexels[s.texel * 4];
        // Texel 3 is white and comes out as the tint, (128, 191, 64, 255); texel 0 is red and
        // keeps (128, 0, 0, 255).
        EXPECT_TRUE(PixelNear(Pixel(s.x, s.y), {Scaled(t[0], tint[0]), Scaled(t[1], tint[1]), Scaled(t[2], tint[2]), t[3]}))
            << "texel " << s.texel;
    }
}

namespace
{
// One source serves both stages, split by the VERTEX and FRAGMENT conditionals, with the varying
// declared outside them so both sides agree. The uniforms _MainTex and _Tint carry the names of
// the properties, which is how the sheet's values reach them.
const char* const kProgramShader =
    "Shader \"Tests/Program\" {\n"
    "Properties { _MainTex (\"Base\", 2D) = \"white\" {} _Tint (\"Tint\", Color) = (1, 1, 1, 1) }\n"
    "SubShader { Pass { ZTest Always Cull Off\n"
    "Program \"vp\" {\n"
    "SubProgram \"gles \" { \"!!GLES\n"
    "varying mediump vec2 uv;\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec4 _glesMultiTexCoord0;\n"
    "uniform mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\n"
    "uniform lowp vec4 _Tint;\n"
    "void main() { gl_FragColor = texture2D(_MainTex, uv) * _Tint; }\n"
    "#endif\n"
    "\" }\n"
    "}\n"
    "} }\n"
    "}\n";

// One variant per keyword, each drawing its own colour.
std::string VariantShader()
{
    std::string text = "Shader \"Tests/Variants\" {\nSubShader { Pass { ZTest Always Cull Off\nProgram \"vp\" {\n";
    const struct { const char* keywords; const char* color; } variants[] = {
        {"", "vec4(0.0, 0.0, 1.0, 1.0)"},
        {"\"TINT_RED\"", "vec4(1.0, 0.0, 0.0, 1.0)"},
        {"\"TINT_GREEN\"", "vec4(0.0, 1.0, 0.0, 1.0)"},
        {"\"TINT_RED\" \"TINT_GREEN\"", "vec4(1.0, 1.0, 0.0, 1.0)"},
    };
    for (const auto& v : variants)
    {
        text += "SubProgram \"gles \" {";
        // The variant without keywords gets no Keywords block at all. The last one becomes:
        // Keywords { "TINT_RED" "TINT_GREEN" }.
        if (*v.keywords != '\0')
            text += std::string(" Keywords { ") + v.keywords + " }";
        text += std::string(" \"!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
                            "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                            "#ifdef FRAGMENT\nvoid main() { gl_FragColor = ") + v.color + "; }\n#endif\n\" }\n";
    }
    return text + "}\n} }\n}\n";
}
} // namespace

TEST_F(PassesOnGLES20, GlslProgramReadsAVectorAndATextureProperty)
{
    IntShader* shader = Build(kProgramShader);
    ASSERT_NE(shader, nullptr);
    PropertySheet sheet(*shader->properties);
    sheet.SetTexture(GetShaderPropertyID("_MainTex"), MakeTexture(kTexels));
    // Halving green and blue but not red leaves the red texel as it is, turns 255 into 127.5, so
    // about 128, for the green and blue texels, and makes the white one (255, 128, 128).
    sheet.SetVector(GetShaderPropertyID("_Tint"), 1.0f, 0.5f, 0.5f, 1.0f);
    Clear(0, 0, 0, 0);
    Pass* pass = shader->subShaders[0]->passes[0];
    DrawQuad(pass->ApplyPass(&sheet));
    EXPECT_TRUE(PixelNear(Pixel(8, 8), {255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(Pixel(24, 8), {0, 128, 0, 255}));
    EXPECT_TRUE(PixelNear(Pixel(8, 24), {0, 0, 128, 255}));
    EXPECT_TRUE(PixelNear(Pixel(24, 24), {255, 128, 128, 255}));
}

TEST_F(PassesOnGLES20, KeywordVariantsAreChosenByTheEnabledKeywords)
{
    IntShader* shader = Build(VariantShader());
    ASSERT_NE(shader, nullptr);
    Pass* pass = shader->subShaders[0]->passes[0];
    // The pair is enabled in the reverse of the order the shader lists it, so the match must not
    // depend on order. A keyword that no variant names falls back to the blue one without
    // keywords.
    const struct
    {
        std::vector<const char*> enabled;
        RGBA color;
    } cases[] = {
        {{}, {0, 0, 255, 255}},
        {{"TINT_RED"}, {255, 0, 0, 255}},
        {{"TINT_GREEN"}, {0, 255, 0, 255}},
        {{"TINT_GREEN", "TINT_RED"}, {255, 255, 0, 255}},
        {{"SOMETHING_ELSE"}, {0, 0, 255, 255}},
    };
    for (const auto& c : cases)
    {
        // Keywords add up in the global mask, so each case starts from none.
        g_ShaderKeywords.mask = 0;
        for (const char* keyword : c.enabled)
            EnableKeyword(keyword);
        Clear(0, 0, 0, 0);
        DrawQuad(pass->ApplyPass(nullptr));
        EXPECT_TRUE(PixelNear(Pixel(16, 16), c.color)) << c.enabled.size();
    }
}

TEST_F(PassesOnGLES20, GrabPassCopiesWhatWasDrawnForTheNextPass)
{
    GrabStandIns standIns;
    gStandIns = &standIns;
    // The previous hooks are kept so they can be put back at the end; two of the slots are left
    // null.
    const GrabPassHooks previous = SetGrabPassHooks({&CameraOverTheSurface, nullptr, &TakeGrabTarget, &ReleaseGrabTarget, &GrabInto, nullptr});
    IntShader* shader = Build(
        "Shader \"Tests/Grab\" {\n"
        "SubShader {\n"
        "  Pass { ZTest Always Cull Off Color (1, 0, 0, 1) }\n"
        "  GrabPass { Name \"Behind\" \"_Behind\" }\n"
        "  GrabPass { Name \"Behind\" \"_Behind\" }\n"
        "  Pass { ZTest Always Cull Off SetTexture [_Behind] { combine texture } }\n"
        "} }\n");
    ASSERT_NE(shader, nullptr);
    const std::vector<Pass*>& passes = shader->subShaders[0]->passes;
    ASSERT_EQ(passes.size(), 4u);

    // Red over the left half of a blue screen, then the two grabs.
    Clear(0, 0, 1, 1);
    // Clip x from -1 to 0 is pixels 0 to 15 of 32, which puts the red and blue border at x = 16.
    DrawQuad(passes[0]->ApplyPass(nullptr), -1, -1, 0, 1);
    // A grab pass has no geometry to draw, so its ApplyPass does the copy and returns null instead
    // of channels.
    EXPECT_EQ(passes[1]->ApplyPass(nullptr), nullptr);
    EXPECT_EQ(passes[2]->ApplyPass(nullptr), nullptr);
    EXPECT_EQ(standIns.takes, 1);
    EXPECT_EQ(standIns.grabs, 1) << "two grab passes of one name copy once";

    // The screen cleared, the last pass draws the copy back where it was
    // taken from: the texture is sampled through the projection.
    Clear(0, 0, 0, 0);
    DrawQuad(passes[3]->ApplyPass(nullptr));
    // Pixels 4 and 15 lie left of the border and 17 and 28 right of it, so a mirrored copy, or one
    // moved sideways by two pixels, would fail.
    EXPECT_TRUE(PixelNear(Pixel(4, 16), {255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(Pixel(15, 30), {255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(Pixel(17, 1), {0, 0, 255, 255}));
    EXPECT_TRUE(PixelNear(Pixel(28, 16), {0, 0, 255, 255}));

    // Releasing also forgets that _Behind was copied, so the ApplyPass after it grabs anew and the
    // count goes from 1 to 2.
    ReleaseGrabTextures();
    EXPECT_EQ(standIns.releases, 1) << "back to the pool";
    passes[1]->ApplyPass(nullptr);
    EXPECT_EQ(standIns.grabs, 2) << "the next camera copies again";
    ReleaseGrabTextures();
    SetGrabPassHooks(previous);
    gStandIns = nullptr;
}

namespace
{
// Runs on a recording device, which each test makes itself through MakeDevice. The shader is a
// member so that a test that stops early still frees it before the library is cleaned up.
class PassesOnRecordedGLES20 : public GLES20RecordingFixture
{
protected:
    void TearDown() override
    {
        m_Shader.reset();
        CleanupShaderLibrary();
        GLES20RecordingFixture::TearDown();
    }
    std::unique_ptr<IntShader> m_Shader;
};
} // namespace

// The ES 2.0 device feeds stage i's coordinates through attribute 3 + i: a
// pass with more stages than the attributes allow gets no combiners, and its
// subshader is dropped.
TEST_F(PassesOnRecordedGLES20, TooManyStagesForTheAttributesAreRefused)
{
    // With 8 attributes 4 stages are accepted and a fifth is refused; with 16 attributes 8 stages
    // are accepted.
    const struct
    {
        int attributes;
        int stages;
        bool supported;
    } cases[] = {{8, 4, true}, {8, 5, false}, {16, 8, true}};
    for (const auto& c : cases)
    {
        MakeDevice("Software Rasterizer", "GL_OES_element_index_uint", c.attributes);
        ClearShaderTags();
        InitializeShaderLibrary();
        std::string text = "Shader \"Stages\" { SubShader { Pass {";
        for (int i = 0; i < c.stages; ++i)
            text += " SetTexture [_Stage] { combine texture * previous }";
        text += " } } }";
        std::unique_ptr<ParsedShader> parsed;
        ShaderErrors errors;
        m_Shader.reset(ParseShader(text.data(), text.size(), parsed, errors));
        // The text has one subshader and no fallback, so once that subshader is dropped nothing
        // can run and ParseShader returns null.
        EXPECT_EQ(m_Shader != nullptr, c.supported) << c.attributes << " attributes, " << c.stages << " stages";
        if (m_Shader != nullptr)
        {
            EXPECT_NE(m_Shader->subShaders[0]->passes[0]->combiners, nullptr);
        }
        // Every round makes its own device, so the shader, the library and the device are taken
        // down here in the order TearDown uses. TearDown repeats the steps after the loop, when
        // nothing is left to free.
        m_Shader.reset();
        CleanupShaderLibrary();
        GLES20RecordingFixture::TearDown();
    }
}

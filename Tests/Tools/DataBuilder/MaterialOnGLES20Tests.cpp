// A material written by the data builder, loaded and drawn on the ES 2.0
// device over Mesa: its pass shows texel x material colour on an immediate
// quad; a shader text that does not parse draws magenta with its console
// line; the bundle's registry finds shaders by their old names; a procedural
// material draws its texture's baked image.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/ShaderTags.h"
#include "External/vorlex/Library/intshader.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Runtime/GfxDevice/GLES20/GLES20TestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"

namespace
{
// An absolute path, pasted into the bundle description and also opened directly by the tests that
// decode the picture themselves.
const std::string kPicture = std::string(ZORVA_IMAGE_FIXTURES_DIR) + "/colour.jpg";
// The same numbers as the _Color of Tinted.Material in SetUp; the expected pixels are wrong if the
// two drift apart.
const float kTint[4] = { 0.5f, 0.75f, 0.25f, 1.0f };

// Every test starts from its own freshly built bundle, with the registry installed as the script
// mapper and the Tinted shader, its picture and its material already past PostLoad. The remaining
// objects are fetched but not post-loaded by SetUp, so a test that needs them does that itself.
class MaterialOnGLES20 : public GLES20DeviceFixture
{
protected:
    void SetUp() override
    {
        GLES20DeviceFixture::SetUp();
        // With no device nothing below is set up. TearDown tests the same pointer and so undoes
        // just what was done.
        if (m_Device == nullptr)
            return;
        // Tags and keywords live in global tables, so they are cleared before the library is
        // initialised and the bundle's shaders are parsed.
        ClearShaderTags();
        ClearShaderKeywords();
        InitializeShaderLibrary();
        // Lets the parser look up other shaders, such as a Fallback, by name. The former function
        // is kept for TearDown, and it is stored before the first check that can end SetUp early.
        m_PreviousFind = Vorlex::SetFindParsedShaderByNameFunc(&FindParsedShaderByName);
        ResetToPlainState(Device(), m_Surface->Width(), m_Surface->Height());

        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the builder reads it. Cull Off and ZTest Always let DrawQuad's quad
        // through whatever its winding or depth.
        std::ofstream(m_Folder.Path() + "/tinted.shader", std::ios::binary)
            << "Shader \"Tests/Tinted\" {\n"
               "Properties { _MainTex (\"Base\", 2D) = \"white\" { } _Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
               "SubShader { Pass { ZTest Always Cull Off Color [_Color] SetTexture [_MainTex] { combine texture * primary } } }\n"
               "}\n";
        // Its only subshader cannot run: what draws is its fallback's, on
        // the same properties.
        std::ofstream(m_Folder.Path() + "/fallback.shader", std::ios::binary)
            << "Shader \"Tests/Falls Back\" {\n"
               "Properties { _MainTex (\"Base\", 2D) = \"white\" { } _Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
               "SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"!!GLES #error\" } } } }\n"
               "Fallback \"Tests/Tinted\"\n"
               "}\n";
        // Has an empty pass because it is looked up by name and not drawn.
        std::ofstream(m_Folder.Path() + "/diffuse.shader", std::ios::binary)
            << "Shader \"Diffuse\" { SubShader { Pass { } } }\n";
        BundleDescription bundle;
        std::string error;
        // Objects without id= are numbered from 1 in the order written, and the tests fetch them
        // by number: Tinted 1, Picture 2, Tinted.Material 3, Diffuse 4, FallsBack 5, Package 6,
        // Baked 7, Baked.Material 8. Add new objects at the end, or the later numbers shift.
        const std::string description =
            "file \"mainData\"\n"
            "object ScriptMapper\n"
            "file \"sharedassets0.assets\"\n"
            "object Shader name=Tinted\n"
            "  source = \"tinted.shader\"\n"
            "object Texture2D name=Picture\n"
            "  source = \"" + kPicture + "\"\n"
            "  m_TextureFormat = 4\n"
            "  m_MipMap = false\n"
            "  m_TextureSettings.m_FilterMode = 0\n"
            "  m_TextureSettings.m_WrapMode = 1\n"
            "object Material name=Tinted.Material\n"
            "  m_Shader = @Tinted\n"
            "  m_SavedProperties.m_TexEnvs = [((\"_MainTex\"), (@Picture, (1, 1), (0, 0)))]\n"
            "  m_SavedProperties.m_Colors = [((\"_Color\"), (0.5, 0.75, 0.25, 1))]\n"
            "object Shader name=Diffuse\n"
            "  source = \"diffuse.shader\"\n"
            "object Shader name=FallsBack\n"
            "  source = \"fallback.shader\"\n"
            // A procedural material with its package and its baked texture:
            // red, green (bottom row), blue, white.
            "object SubstanceArchive name=Package\n"
            "  m_PackageData = [7, 8, 9]\n"
            "object ProceduralTexture name=Baked\n"
            "  m_SubstanceMaterial = @Baked.Material\n"
            "  m_TextureParameters = (0, 2, 1, 4)\n"
            "  m_BakedData = [255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255]\n"
            "  m_BakedParameters = (2, 2, 1, 4)\n"
            "  m_TextureSettings.m_FilterMode = 0\n"
            "  m_TextureSettings.m_WrapMode = 1\n"
            "object ProceduralMaterial name=Baked.Material\n"
            "  m_Shader = @Tinted\n"
            "  m_SavedProperties.m_TexEnvs = [((\"_MainTex\"), (@Baked, (1, 1), (0, 0)))]\n"
            "  m_SavedProperties.m_Colors = [((\"_Color\"), (1, 0.5, 1, 1))]\n"
            "  m_SubstancePackage = @Package\n"
            "  m_Textures = [@Baked]\n"
            "  m_Flags = 5\n";
        // No test.txt is written; the text is passed in directly together with a path inside the
        // folder that holds the shader files.
        ASSERT_TRUE(ParseBundleDescription(description, m_Folder.Path() + "/test.txt", bundle, &error)) << error;
        ASSERT_TRUE(BuildBundle(bundle, m_Folder.Path(), &error)) << error;
        m_Loaded.reset(new LoadedBundle(m_Folder.Path() + "/Data", { "mainData", "sharedassets0.assets" }));
        ASSERT_TRUE(m_Loaded->IsOpen());
        // A manager's local ID in mainData is its context index plus one.
        m_Registry = m_Loaded->Get<ScriptMapper>("mainData", ManagerContext::kScriptMapper + 1);
        ASSERT_NE(nullptr, m_Registry);
        // The registry has to be in place before a shader with a Fallback is parsed, since the
        // name is looked up through it.
        SetManagerInContext(ManagerContext::kScriptMapper, m_Registry);
        // The main thread's part of loading: shaders parse, textures upload.
        m_Shader = m_Loaded->Get<Shader>("sharedassets0.assets", 1);
        m_Texture = m_Loaded->Get<Texture2D>("sharedassets0.assets", 2);
        m_Material = m_Loaded->Get<Zorva::Material>("sharedassets0.assets", 3);
        ASSERT_NE(nullptr, m_Shader);
        ASSERT_NE(nullptr, m_Texture);
        ASSERT_NE(nullptr, m_Material);
        // The shader and the texture go first because the material refers to both.
        m_Shader->PostLoad(0);
        m_Texture->PostLoad(0);
        m_Material->PostLoad(0);
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // The registry belongs to the loaded bundle, so the context drops its pointer before
            // the next line releases the bundle. The lookup function, the shaders and the keyword
            // mask follow, and the base class comes last because it set up the device that this
            // clean-up still needs.
            SetManagerInContext(ManagerContext::kScriptMapper, nullptr);
            m_Loaded.reset();
            Vorlex::SetFindParsedShaderByNameFunc(m_PreviousFind);
            Shader::CleanupShaders();
            // The mask is global, and the forward shader test leaves the vertex light keyword on.
            g_ShaderKeywords.mask = 0;
        }
        GLES20DeviceFixture::TearDown();
    }

    // The whole surface, texture coordinates 0-1 over it.
    void DrawQuad()
    {
        // Wound counter-clockwise, which suits shaders with Cull Off. A shader that culls the back
        // needs the opposite order, as in the forward shader test.
        const float corners[4][2] = { { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, 1 } };
        const float uvs[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
        Device().ImmediateBegin(kImmediateQuads);
        for (int i = 0; i < 4; ++i)
        {
            // The texture coordinate is given before the vertex it belongs to.
            Device().ImmediateTexCoord(0, uvs[i][0], uvs[i][1], 0);
            Device().ImmediateVertex(corners[i][0], corners[i][1], 0);
        }
        Device().ImmediateEnd();
    }

    void Clear()
    {
        // Alpha is cleared to zero too, so a pixel that nothing drew on reads (0, 0, 0, 0) and
        // differs from an opaque black one.
        const float black[4] = { 0, 0, 0, 0 };
        Device().Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    }

    // Outlives m_Loaded, which is declared after it. The raw pointers below refer to objects from
    // m_Loaded and end with it in TearDown.
    TemporaryFolder m_Folder;
    std::unique_ptr<LoadedBundle> m_Loaded;
    ScriptMapper* m_Registry = nullptr;
    Shader* m_Shader = nullptr;
    Texture2D* m_Texture = nullptr;
    Zorva::Material* m_Material = nullptr;
    Vorlex::FindParsedShaderByNameFunc m_PreviousFind = nullptr;
};

// The expected byte for texel x factor. Adding 0.5 before the cut to int rounds to nearest: 1 x
// 0.5 gives 127.5 + 0.5 = 128. Nothing is clamped, so the product has to stay within 0-1.
int Scaled(float texel, float factor)
{
    return int(texel * factor * 255.0f + 0.5f);
}

// Compares the drawn surface with the source picture texel by texel, so a fault in the builder's
// import, the upload or the material's properties shows up at a definite texel.
TEST_F(MaterialOnGLES20, TheMaterialDrawsTexelTimesItsColour)
{
    // The expected texels come from the picture itself, decoded here.
    std::string bytes;
    ASSERT_TRUE(ReadFileToString(bytes, kPicture));
    // Engine objects are destroyed with DestroySingleObject and not with delete, hence the custom
    // deleter.
    std::unique_ptr<Texture2D, void (*)(Object*)> source(Object::Produce<Texture2D>(), &DestroySingleObject);
    source->Reset();
    ASSERT_TRUE(LoadImageIntoTexture(*source, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false));
    const int width = source->GetDataWidth();
    const int height = source->GetDataHeight();
    // The loop below uses one size for both images, so a difference in size has to stop the test
    // here.
    ASSERT_EQ(width, m_Texture->GetDataWidth());
    ASSERT_EQ(height, m_Texture->GetDataHeight());

    EXPECT_TRUE(m_Shader->IsSupported());
    EXPECT_EQ(1, m_Material->GetPassCount());
    Clear();
    // SetPass binds the shader, texture and colour that DrawQuad draws with, so it has to come
    // first.
    ASSERT_NE(nullptr, m_Material->SetPass(0));
    DrawQuad();

    const int surface = m_Surface->Width();
    // (2 * tx + 1) * surface / (2 * width) is the centre (tx + 0.5) / width in whole numbers. With
    // 4 texels on 32 pixels, texel 1 gives 3 * 32 / 8 = 12, in the middle of its pixels 8 to 15.
    // Sampling there keeps clear of the borders between texels.
    for (int ty = 0; ty < height; ++ty)
        for (int tx = 0; tx < width; ++tx)
        {
            // The centre of the texel's pixels.
            const int x = (2 * tx + 1) * surface / (2 * width);
            const int y = (2 * ty + 1) * m_Surface->Height() / (2 * height);
            const ColorRGBAf texel = source->GetPixel(0, tx, ty);
            EXPECT_TRUE(PixelNear(m_Surface->Pixel(x, y), { Scaled(texel.r, kTint[0]), Scaled(texel.g, kTint[1]),
                                                            Scaled(texel.b, kTint[2]), Scaled(texel.a, kTint[3]) }))
                << "texel " << tx << ", " << ty;
        }
}

// Replaces the text of the shader the material already uses. The material must still return a
// pass, and that pass must draw magenta in place of the tinted picture.
TEST_F(MaterialOnGLES20, AShaderThatCannotBeUsedDrawsMagenta)
{
    struct Case
    {
        const char* what;
        const char* text;
        // A console line, or a logged error.
        bool console;
        // For a console case this is the complete console text; otherwise it is a part that must
        // occur in exactly one logged message.
        const char* logged;
    };
    const Case cases[] = {
        { "a text that does not parse", "Shader \"Tests/Tinted\" { SubShader { Pass { Cull Sideways } } }", true,
          "Unsupported: Tests/Tinted\n" },
        { "no subshader that runs here",
          "Shader \"Tests/Tinted\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"!!GLES #error\" } } } } }", false,
          "No valid subshaders in 'Tests/Tinted'.shader" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The same text is parsed twice, which shows that the message comes again with a second
        // parse and not just the first time.
        for (int parse = 1; parse <= 2; ++parse)
        {
            // Created inside the loop, so each count covers a single parse.
            LogCapture log;
            // The shader object stays the same and its content changes, so m_Material needs no
            // SetShader.
            EXPECT_FALSE(m_Shader->SetScriptText(c.text));
            // Once per parse.
            if (c.console)
                EXPECT_EQ(c.logged, log.ConsoleText());
            else
                EXPECT_EQ(1u, log.CountContaining(c.logged)) << log.ConsoleText();
            Clear();
            ASSERT_NE(nullptr, m_Material->SetPass(0));
            DrawQuad();
            EXPECT_TRUE(PixelNear(m_Surface->Pixel(16, 16), { 255, 0, 255, 255 }));
        }
    }
}

// First checks the registry's lookups, then draws the same material with Tinted and with the
// shader that falls back to it, expecting equal pixels.
TEST_F(MaterialOnGLES20, TheBundleRegistryFindsShadersByNameOldNameAndFallback)
{
    Shader* diffuse = m_Loaded->Get<Shader>("sharedassets0.assets", 4);
    Shader* fallsBack = m_Loaded->Get<Shader>("sharedassets0.assets", 5);
    ASSERT_NE(nullptr, diffuse);
    ASSERT_NE(nullptr, fallsBack);
    EXPECT_EQ(m_Shader, m_Registry->FindShader("Tests/Tinted"));
    EXPECT_EQ(nullptr, m_Registry->FindShader("Tests/Missing"));
    // The old name, with its leading blank.
    EXPECT_EQ(diffuse, m_Registry->FindShader(" Diffuse"));
    int instanceID = 0;
    // The lookup yields the parsed shader as its result and the owning Shader's instance ID
    // through the pointer. Both must belong to the object already in memory, not to a second copy.
    EXPECT_EQ(m_Shader->GetIntShader(), FindParsedShaderByName("Tests/Tinted", &instanceID));
    EXPECT_EQ(m_Shader->GetInstanceID(), instanceID);

    // Parsed after the shader it falls back to is in memory, through the registry.
    fallsBack->PostLoad(0);
    // Its own subshader contains #error, so being supported means that the fallback was found.
    EXPECT_TRUE(fallsBack->IsSupported());
    Clear();
    ASSERT_NE(nullptr, m_Material->SetPass(0));
    DrawQuad();
    // The reference pixel, taken before the material changes its shader.
    const RGBA tinted = m_Surface->Pixel(5, 5);
    // Both shaders declare _MainTex and _Color, so the material's saved values apply to either.
    m_Material->SetShader(fallsBack);
    Clear();
    ASSERT_NE(nullptr, m_Material->SetPass(0));
    DrawQuad();
    EXPECT_TRUE(PixelNear(m_Surface->Pixel(5, 5), tinted));
    // Two blank draws would also match each other; this shows that the reference pixel was really
    // drawn.
    EXPECT_FALSE(PixelNear(tinted, { 0, 0, 0, 0 }));
}
// A procedural material loaded from the bundle draws as its material part
// with its texture's baked image, also after the texture is reloaded.
TEST_F(MaterialOnGLES20, AProceduralMaterialDrawsItsBakedImage)
{
    // 6, 7 and 8 are the positions of Package, Baked and Baked.Material in SetUp's description.
    SubstanceArchive* package = m_Loaded->Get<SubstanceArchive>("sharedassets0.assets", 6);
    ProceduralTexture* baked = m_Loaded->Get<ProceduralTexture>("sharedassets0.assets", 7);
    ProceduralMaterial* material = m_Loaded->Get<ProceduralMaterial>("sharedassets0.assets", 8);
    ASSERT_NE(nullptr, package);
    ASSERT_NE(nullptr, baked);
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(3u, package->GetPackageData().size());
    // The references run in both directions: the material names its package and its texture, and
    // the texture names its material.
    EXPECT_EQ(package, material->GetSubstancePackage().Dereference());
    ASSERT_EQ(1u, material->GetTextures().size());
    EXPECT_EQ(baked, material->GetTextures()[0].Dereference());
    EXPECT_EQ(material, baked->GetSubstanceMaterial().Dereference());
    EXPECT_EQ(5u, material->GetFlags());

    // SetUp leaves these two alone, so the texture is uploaded here before the material that uses
    // it is made ready.
    baked->PostLoad(0);
    material->PostLoad(0);
    ASSERT_TRUE(baked->IsUploaded());
    // The reported size follows m_TextureParameters, whose width is 0, while the image drawn below
    // has the 2 x 2 size of m_BakedParameters.
    EXPECT_EQ(0, baked->GetDataWidth());
    EXPECT_EQ(2, baked->GetDataHeight());
    // Remembered because a reload must keep the ID the material draws with.
    const TextureID id = baked->GetTextureID();
    // The baked texels times the colour (1, 0.5, 1, 1), bottom row first: green 255 becomes 127.5,
    // rounded to 128, and white becomes (255, 128, 255).
    const RGBA expected[2][2] = { { { 255, 0, 0, 255 }, { 0, 128, 0, 255 } },
                                  { { 0, 0, 255, 255 }, { 255, 128, 255, 255 } } };
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "as loaded" : "after a reload");
        Clear();
        ASSERT_NE(nullptr, material->SetPass(0));
        DrawQuad();
        for (int ty = 0; ty < 2; ++ty)
            for (int tx = 0; tx < 2; ++tx)
                EXPECT_TRUE(PixelNear(m_Surface->Pixel((2 * tx + 1) * m_Surface->Width() / 4,
                                                       (2 * ty + 1) * m_Surface->Height() / 4),
                                      expected[ty][tx]))
                    << "texel " << tx << ", " << ty;
        // Runs at the end of both rounds, so the second round draws the reloaded texture; the last
        // reload checks the ID alone.
        baked->ReloadToGfxDevice();
        EXPECT_EQ(id, baked->GetTextureID());
    }
}

// Every built-in shader of the default resources runs on the device.
TEST_F(MaterialOnGLES20, TheBuiltinShadersRunHere)
{
    DefaultResources loaded;
    ASSERT_EQ("", loaded.Error());
    // Local IDs in the default resources.
    const int shaders[] = { 1, 6, 7, 66, 101, 105, 200, 10101 };
    for (int localID : shaders)
    {
        Shader* shader = loaded.Get<Shader>(localID);
        ASSERT_NE(nullptr, shader) << localID;
        // Starts after the shader is fetched, so the checks for silence cover what PostLoad
        // reports.
        LogCapture log;
        shader->PostLoad(0);
        EXPECT_TRUE(shader->IsSupported()) << shader->NamedObject::GetName();
        EXPECT_EQ(0u, log.Count()) << shader->NamedObject::GetName();
        EXPECT_EQ("", log.ConsoleText()) << shader->NamedObject::GetName();
    }
}

// The built-in forward shader lights a face by the main light and the SH
// ambient the forward loop loads: texel x colour x (ambient + 2 x light x
// N.L), here 0.2 + 2 x 0.25 x 1 for a face turned to the light.
TEST_F(MaterialOnGLES20, TheForwardDiffuseShaderLightsAFaceByTheMainLightAndTheAmbient)
{
    // The picture is decoded here as well, so the expected texels do not depend on the texture
    // being tested.
    std::string bytes;
    ASSERT_TRUE(ReadFileToString(bytes, kPicture));
    std::unique_ptr<Texture2D, void (*)(Object*)> source(Object::Produce<Texture2D>(), &DestroySingleObject);
    source->Reset();
    ASSERT_TRUE(LoadImageIntoTexture(*source, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false));

    DefaultResources loaded;
    ASSERT_EQ("", loaded.Error());
    Shader* forward = loaded.Get<Shader>(1);
    ASSERT_NE(nullptr, forward);
    forward->PostLoad(0);
    ASSERT_TRUE(forward->IsSupported());
    // The material keeps its picture and its _Color; what changes is how they are lit.
    m_Material->SetShader(forward);

    // A reference into the device, so the values set below are in place when SetPass and the draw
    // use them.
    BuiltinShaderParamValues& values = Device().builtinParamValues;
    // Finds a vector parameter's slot by name. A failed ASSERT inside the lambda leaves the
    // lambda, not the test: the failure is recorded and the remaining lines still run.
    auto set = [&](const char* name, const Vector4f& value) {
        int index = -1;
        ASSERT_TRUE(GetBuiltinVectorParamIndex(name, &index)) << name;
        values.vectors[index] = value;
    };
    // The light's w of 0 makes it a direction, and (0, 0, -1) equals the normal given to the
    // vertices, so N.L is 1.
    const float ambient = 0.2f;
    set("_WorldSpaceLightPos0", Vector4f(0.0f, 0.0f, -1.0f, 0.0f));
    set("_LightColor0", Vector4f(0.25f, 0.25f, 0.25f, 1.0f));
    // The first three components scale with the normal and are zero, which leaves the constant in
    // w: the ambient is 0.2 for a face turned any way.
    for (const char* name : { "zorva_SHAr", "zorva_SHAg", "zorva_SHAb" })
        set(name, Vector4f(0.0f, 0.0f, 0.0f, ambient));
    // The higher terms are zeroed, so nothing left in the device's values can bend the constant
    // ambient.
    for (const char* name : { "zorva_SHBr", "zorva_SHBg", "zorva_SHBb" })
        set(name, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    set("zorva_SHC", Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    // The first round must run without the vertex light keyword.
    g_ShaderKeywords.mask = 0;

    // With vertex lights on, a far light straight ahead without falloff adds its colour.
    for (const bool vertexLights : { false, true })
    {
        SCOPED_TRACE(vertexLights ? "vertex lights" : "main light only");
        // 0.2 + 2 x 0.25 = 0.7 for the main light alone, and 0.8 once the vertex light adds its
        // 0.1, which is not doubled.
        float light = ambient + 2.0f * 0.25f;
        if (vertexLights)
        {
            // Enabled before SetPass, which has to select the variant with vertex lights. The
            // position vectors hold one coordinate of four lights each, so the first components
            // together place light 0 at (0, 0, -1000). From that far away its direction is
            // practically -z all over the quad.
            g_ShaderKeywords.Enable(kKeywordVertexLightOn);
            set("zorva_4LightPosX0", Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
            set("zorva_4LightPosY0", Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
            set("zorva_4LightPosZ0", Vector4f(-1000.0f, 0.0f, 0.0f, 0.0f));
            set("zorva_4LightAtten0", Vector4f(0.0f, 1.0f, 1.0f, 1.0f));
            set("zorva_LightColor0", Vector4f(0.1f, 0.1f, 0.1f, 0.1f));
            // The other three lights are black, so their positions and attenuation do not matter.
            for (const char* name : { "zorva_LightColor1", "zorva_LightColor2", "zorva_LightColor3" })
                set(name, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
            light += 0.1f;
        }
        Clear();
        ASSERT_NE(nullptr, m_Material->SetPass(0));
        // Wound clockwise, the front of a face; culling takes the back.
        const float corners[4][2] = { { -1, -1 }, { -1, 1 }, { 1, 1 }, { 1, -1 } };
        // Reordered along with the corners, so every corner keeps the coordinate it has in
        // DrawQuad and the texels land on the same pixels.
        const float uvs[4][2] = { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };
        Device().ImmediateBegin(kImmediateQuads);
        for (int i = 0; i < 4; ++i)
        {
            // This shader needs a normal, which DrawQuad does not supply. It faces the main light
            // squarely.
            Device().ImmediateNormal(0.0f, 0.0f, -1.0f);
            Device().ImmediateTexCoord(0, uvs[i][0], uvs[i][1], 0);
            Device().ImmediateVertex(corners[i][0], corners[i][1], 0);
        }
        Device().ImmediateEnd();

        const int width = source->GetDataWidth();
        const int height = source->GetDataHeight();
        for (int ty = 0; ty < height; ++ty)
            for (int tx = 0; tx < width; ++tx)
            {
                const int x = (2 * tx + 1) * m_Surface->Width() / (2 * width);
                const int y = (2 * ty + 1) * m_Surface->Height() / (2 * height);
                const ColorRGBAf texel = source->GetPixel(0, tx, ty);
                // Light scales the colour channels and leaves alpha to the tint. Green of a white
                // texel under the main light gives 0.75 x 0.7 = 0.525, which is 134.
                EXPECT_TRUE(PixelNear(m_Surface->Pixel(x, y),
                                      { Scaled(texel.r, kTint[0] * light), Scaled(texel.g, kTint[1] * light),
                                        Scaled(texel.b, kTint[2] * light), Scaled(texel.a, kTint[3]) }))
                    << "texel " << tx << ", " << ty;
            }
    }
}
} // namespace

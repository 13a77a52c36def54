// "!!GLES" programs: sections, the fog patch, compiling, linking and the
// uniforms registered under engine names; on Mesa where GL is needed.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GLES20/GpuProgramsGLES20.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Tests/Runtime/GfxDevice/GLES20/GLES20TestSupport.h"
#include "Tests/Support/GLCallRecorder.h"
#include "Tests/Support/LogCapture.h"

// Pins down how tagged shader text becomes a GL program, from string handling up to pixels read
// back after a draw. The first tests call free functions on strings and on the built-in uniform
// table and need no GL context; the later ones construct programs on a live device and inspect
// their parameters, channels and log output. Those later tests share one small shader, a hook that
// supplies its colour and a helper that draws a quad. Shader library hooks and graphics caps are
// global, so a test that changes them saves the old value and puts it back before it ends.
TEST(GLESProgramText, ExtractSectionKeepsNestedConditionalsAndSharesTheRest)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* section;
        const char* rest;
    };
    // Nested conditionals have to be counted: in "nested" the first two #endif lines close B and
    // A, and the third ends the section. In "missing end" the lone #endif belongs to "#if X", so
    // VERTEX stays open; the result is then an empty section and the whole text as the rest, the
    // same as when the directive is absent. The line break after the directive goes with the
    // section, the one after #endif stays in the rest.
    const Case cases[] = {
        {"plain", "shared;\n#ifdef VERTEX\nvertex;\n#endif\ntail;\n", "\nvertex;\n", "shared;\n\ntail;\n"},
        {"nested", "#ifdef VERTEX\n#if A\na;\n#ifdef B\nb;\n#endif\n#endif\nv;\n#endif\nrest",
         "\n#if A\na;\n#ifdef B\nb;\n#endif\n#endif\nv;\n", "\nrest"},
        {"missing directive", "#ifdef FRAGMENT\nf;\n#endif\n", "", "#ifdef FRAGMENT\nf;\n#endif\n"},
        {"missing end", "a\n#ifdef VERTEX\n#if X\n#endif\n", "", "a\n#ifdef VERTEX\n#if X\n#endif\n"},
    };
    for (const Case& c : cases)
    {
        std::string rest;
        EXPECT_EQ(ExtractSection(c.text, "VERTEX", rest), c.section) << c.name;
        EXPECT_EQ(rest, c.rest) << c.name;
    }
}

TEST(GLESProgramText, FogPatchByMode)
{
    // The position line ends in "\r\n" on purpose: the fog code must go in after the complete line
    // end, not between the two characters.
    const std::string vertex = "void main() {\n  gl_Position = p;\r\n  x = 1;\n}\n";
    const std::string fragment = "void main() {\n  gl_FragColor = c;\n}\n";
    // Declarations go directly in front of main, so they are at global scope, and the fog factor
    // is computed only once gl_Position has its value.
    const std::string vertexHead = "uniform highp vec4 _zorva_FogParams;\nvarying lowp float _zorva_FogVar;\nvoid main() {\n  gl_Position = p;\r\n";
    // The temporary's declaration is inserted exactly where gl_FragColor stood, so it takes over
    // the two spaces of indentation and the assignment moves to column zero. The mix weight is the
    // fog factor: 1 keeps the shader's colour and 0 gives pure fog colour. Only rgb is mixed, so
    // alpha passes through.
    const std::string fragmentText =
        "uniform lowp vec4 _zorva_FogColor;\nvarying lowp float _zorva_FogVar;\nvoid main() {\n  lowp vec4 _patchFragColor;\n"
        "_patchFragColor = c;\n"
        "  _patchFragColor.rgb = mix (_zorva_FogColor.rgb, _patchFragColor.rgb, _zorva_FogVar); gl_FragColor = _patchFragColor;\n}\n";
    // Each mode reads its own component of the fog parameters: z and w for linear, y for exp, x
    // for exp2. If the product with gl_Position.z is 2, exp gives exp2(-2) = 0.25, while exp2
    // squares it first and gives exp2(-4) = 0.0625.
    const struct
    {
        int mode;
        const char* inserted;
    } cases[] = {
        {kFogLinear, "  _zorva_FogVar = clamp (_zorva_FogParams.z * gl_Position.z + _zorva_FogParams.w, 0.0, 1.0);\n"},
        {kFogExp, "  float _patchFog = _zorva_FogParams.y * gl_Position.z;\n  _zorva_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n"},
        {kFogExp2, "  float _patchFog = _zorva_FogParams.x * gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n"
                   "  _zorva_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n"},
    };
    for (const auto& c : cases)
    {
        // The patch edits both strings in place, so each mode needs fresh copies; otherwise the
        // second pass would run on text that is already patched.
        std::string v = vertex;
        std::string f = fragment;
        ASSERT_TRUE(PatchProgramForFog(v, f, c.mode));
        EXPECT_EQ(v, vertexHead + c.inserted + "  x = 1;\n}\n") << c.mode;
        // The fragment text is the same for all three modes, because the mode only affects how the
        // vertex stage computes the factor.
        EXPECT_EQ(f, fragmentText) << c.mode;
    }
}

TEST(GLESProgramText, FogPatchReplacesEveryFragDataWriteAndMixesAfterTheFirst)
{
    // No spaces around the equals sign here, so the search for the position write can't depend on
    // spacing.
    std::string v = "void main(){gl_Position=p;\n}";
    std::string f = "void main()\n{\n\tif (a) { gl_FragData[0] = x; }\n\telse gl_FragData[0] = y;\n  gl_FragColor = z;\n}";
    ASSERT_TRUE(PatchProgramForFog(v, f, kFogLinear));
    // After "= x;" comes a space instead of a line end, so the mix is inserted right behind the
    // semicolon and the closing brace ends up on the next line. In the fog mode test a line break
    // followed, and the mix went after it.
    EXPECT_EQ(f, "uniform lowp vec4 _zorva_FogColor;\nvarying lowp float _zorva_FogVar;\n"
                 "void main()\n{\n\tif (a) { lowp vec4 _patchFragColor;\n_patchFragColor = x;"
                 "  _patchFragColor.rgb = mix (_zorva_FogColor.rgb, _patchFragColor.rgb, _zorva_FogVar); gl_FragData[0] = _patchFragColor;\n"
                 " }\n\telse _patchFragColor = y;\n  gl_FragColor = z;\n}");
}

TEST(GLESProgramText, FogPatchFailsWithoutPositionOrColourOutput)
{
    // Each case spoils one stage and leaves the other valid, so a failure in either one is enough
    // to return false. The two "runs to the end" cases have their semicolon as the last character:
    // the patch needs some text behind the statement to insert in front of.
    const struct
    {
        const char* name;
        const char* vertex;
        const char* fragment;
    } cases[] = {
        {"no gl_Position", "void main() { p = 1.0; }\n", "void main() { gl_FragColor = c; }\n"},
        {"position statement runs to the end", "void main() { gl_Position = p;", "void main() { gl_FragColor = c; }\n"},
        {"no colour output", "void main() { gl_Position = p; }\n", "void main() { discard; }\n"},
        {"colour statement runs to the end", "void main() { gl_Position = p; }\n", "void main() { gl_FragColor = c;"},
    };
    for (const auto& c : cases)
    {
        std::string v = c.vertex;
        std::string f = c.fragment;
        EXPECT_FALSE(PatchProgramForFog(v, f, kFogExp)) << c.name;
    }
}

TEST(GLESProgramText, BuiltinUniformTable)
{
    const GLESBuiltinUniform* table = GetGLESBuiltinUniforms();
    // Checking the first and last entries ties the count constant to the real extent of the table.
    EXPECT_STREQ(table[0].glslName, "gl_ProjectionMatrix");
    EXPECT_STREQ(table[kGLESBuiltinUniformCount - 1].glslName, "_glesTextureEnvColor7");
    struct Case
    {
        const char* name;
        const char* engineName;
        int index;
        int kind;
    };
    // An index has meaning only together with its kind: 15 is both the mat3 _glesNormalMatrix and
    // the vector zorva_LightAtten3. Several GLSL spellings may lead to one engine name, as the
    // first two rows show, and an entry such as _glesAlphaTestReference simply keeps its own name.
    const Case cases[] = {
        {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp", 0, kGLESBuiltinMatrix4},
        {"glstate_matrix_mvp", "glstate_matrix_mvp", 0, kGLESBuiltinMatrix4},
        {"gl_TextureMatrix5", "glstate_matrix_texture5", 12, kGLESBuiltinMatrix4},
        {"_glesNormalMatrix", "_glesNormalMatrix", 15, kGLESBuiltinMatrix3},
        {"_glesLightSource[2].spotDirection", "glstate_light2_spotDirection", 10, kGLESBuiltinVector},
        {"_glesLightSource[3].atten", "zorva_LightAtten3", 15, kGLESBuiltinVector},
        {"_glesLightModel.ambient", "glstate_lightmodel_ambient", 16, kGLESBuiltinVector},
        {"_glesFrontMaterial.shininess", "_glesFrontMaterial.shininess", 87, kGLESBuiltinFloat},
        {"_glesAlphaTestReference", "_glesAlphaTestReference", 88, kGLESBuiltinFloat},
        {"_glesTextureEnvColor3", "_glesTextureEnvColor3", 78, kGLESBuiltinVector},
    };
    for (const Case& c : cases)
    {
        const GLESBuiltinUniform* entry = LookupBuiltinUniform(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_STREQ(entry->engineName, c.engineName);
        EXPECT_EQ(entry->index, c.index) << c.name;
        EXPECT_EQ(entry->kind, c.kind) << c.name;
    }
    // Ordinary material properties are not in the table, and a null name is accepted and gives
    // null as well.
    EXPECT_EQ(LookupBuiltinUniform("_MainTex"), nullptr);
    EXPECT_EQ(LookupBuiltinUniform(nullptr), nullptr);
}

namespace
{
// The varying stands outside both sections, so it is part of the text the two stages share and
// needs declaring only once. The matrix is filled in from device state, while _MyColor has to come
// from the lookup hook.
const char* const kTestProgram =
    "varying lowp vec4 v_color;\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec4 _glesColor;\n"
    "uniform mat4 glstate_matrix_mvp;\n"
    "void main() {\n"
    "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
    "    v_color = _glesColor;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform lowp vec4 _MyColor;\n"
    "void main() {\n"
    "    gl_FragColor = v_color * _MyColor;\n"
    "}\n"
    "#endif\n";

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class GLESProgram : public GLES20DeviceFixture
{
};

// Compares property IDs, so the name must be the one the uniform was registered under, which for
// built-ins is the engine name and not the GLSL spelling. The result points into params and is
// valid only as long as the program's parameters are; null means not registered.
const GpuProgramParameters::ValueParameter* FindVector(const GpuProgramParameters& params, const char* name)
{
    const int id = GetShaderPropertyID(name);
    for (const GpuProgramParameters::ValueParameter& p : params.vectorParams)
        if (p.nameID == id)
            return &p;
    return nullptr;
}

// Stands in for a material: the sheet is ignored and any property but _MyColor is reported as not
// found, with out left untouched. Red, green and blue all differ, so swapped components would show
// up in the pixel.
bool LookupMyColor(const Vorlex::PropertySheet*, int propertyID, float out[4])
{
    if (propertyID != GetShaderPropertyID("_MyColor"))
        return false;
    out[0] = 1.0f;
    out[1] = 0.5f;
    out[2] = 0.0f;
    out[3] = 1.0f;
    return true;
}

// Fills clip space from -1 to 1 when the transforms are identity, with the same colour at all four
// corners.
void DrawColoredQuad(GfxDevice& device, const uint8_t color[4])
{
    // Must match the channel mask passed to GetChunk, position first and then colour, because the
    // chunk is written through this struct.
    struct Vertex
    {
        float x, y, z;
        uint8_t c[4];
    };
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* out = nullptr;
    uint16_t* indices = nullptr;
    // No indices are requested, since quads are drawn from the four vertices alone. A failed
    // ASSERT leaves only this helper, not the calling test, so the caller still reaches the code
    // that restores its hooks.
    ASSERT_TRUE(vbo.GetChunk(kChannelMaskVertex | kChannelMaskColor, 4, 0, kDrawQuads, &out, &indices));
    Vertex* v = static_cast<Vertex*>(out);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i)
        v[i] = {corners[i][0], corners[i][1], 0, {color[0], color[1], color[2], color[3]}};
    // Hands back the mapped memory with the number of vertices really written; this has to come
    // before the draw.
    vbo.ReleaseChunk(4, 0);
    const ChannelAssigns channels = DirectChannels(kChannelMaskColor);
    vbo.DrawChunk(&channels, 2);
}
} // namespace

TEST_F(GLESProgram, CreatedFromTheTaggedTextAndSharedByText)
{
    LogCapture log;
    // The tag belongs to the text given to IsProgramSupported and CreateGpuProgram. Tests that
    // construct GlslGpuProgramGLES20 directly pass the text without it.
    const std::string text = std::string("!!GLES") + kTestProgram;
    ASSERT_TRUE(IsProgramSupported(text));
    GpuProgram* program = CreateGpuProgram(text, nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->IsSupported());
    EXPECT_EQ(program->GetType(), kGpuProgramGLSL);
    // Asking again for identical text returns the same object and adds a reference, which is why
    // the count is 2 and two releases follow.
    EXPECT_EQ(CreateGpuProgram(text, nullptr), program);
    EXPECT_EQ(program->GetRefCount(), 2);
    const ChannelAssigns* channels = program->GetChannels();
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->GetSourceForTarget(kVertexCompVertex), kShaderChannelVertex);
    EXPECT_EQ(channels->GetSourceForTarget(kVertexCompColor), kShaderChannelColor);
    // Compares the whole mask, so an extra channel the shader doesn't read would fail here too.
    EXPECT_EQ(channels->GetTargetMap(), (1u << kVertexCompVertex) | (1u << kVertexCompColor));
    ReleaseGpuProgram(program);
    ReleaseGpuProgram(program);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(GLESProgram, DrawsWithItsUniformsFromTheDeviceAndTheSheet)
{
    GlslGpuProgramGLES20 program(kTestProgram);
    ASSERT_TRUE(program.IsSupported());
    // Four rows mark the matrix as found and as a mat4; it lands in the built-in table, whereas
    // _MyColor is an ordinary vector parameter.
    EXPECT_EQ(program.GetParams()->builtinMatrixTable.params[kShaderInstanceMatMVP].rows, 4);
    ASSERT_NE(FindVector(*program.GetParams(), "_MyColor"), nullptr);

    GfxShaderLibraryHooks hooks = {};
    hooks.lookupVector = &LookupMyColor;
    // The hooks are global and must be in place before the draw, or _MyColor would have no source.
    const GfxShaderLibraryHooks previous = SetGfxShaderLibraryHooks(hooks);
    GfxDevice& device = Device();
    device.SetViewport(0, 0, 32, 32);
    device.SetProjectionMatrix(IdentityMatrix4x4.GetPtr());
    device.SetViewMatrix(IdentityMatrix4x4.GetPtr());
    // Moved right by half the screen: only the right half is covered.
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 0, 0));
    device.SetWorldMatrix(world.GetPtr());
    // Alpha is cleared to zero as well, so an untouched pixel differs from a drawn one in alpha
    // too.
    const float black[4] = {0, 0, 0, 0};
    device.Clear(kGfxClearColor, black, 1, 0);
    device.SetGpuPrograms(&program, &program, nullptr);
    const uint8_t white[4] = {255, 255, 255, 255};
    DrawColoredQuad(device, white);
    // The shifted quad spans clip x from 0 to 2, which is pixel 16 and up in a 32 pixel viewport:
    // 24 is inside and 8 is outside. White times (1, 0.5, 0, 1) gives 255, about 128, 0 and 255.
    EXPECT_TRUE(PixelNear(m_Surface->Pixel(24, 16), {255, 128, 0, 255}));
    EXPECT_TRUE(PixelNear(m_Surface->Pixel(8, 16), {0, 0, 0, 0}));
    SetGfxShaderLibraryHooks(previous);
}

TEST_F(GLESProgram, UniformsAreRegisteredUnderEngineNames)
{
    // Everything declared here also contributes to an output, because GL may drop unused uniforms
    // and attributes and then they could not be found. gl_DepthRange is read so that a uniform of
    // GL's own may turn up among the active ones.
    const char* text =
        "#ifdef VERTEX\n"
        "attribute vec4 _glesVertex;\n"
        "attribute vec3 _glesNormal;\n"
        "attribute vec4 _glesMultiTexCoord0;\n"
        "attribute vec4 _glesMultiTexCoord1;\n"
        "attribute vec4 _glesTANGENT;\n"
        "struct LightModel { vec4 ambient; };\n"
        "uniform LightModel _glesLightModel;\n"
        "uniform vec4 zorva_LightColor[4];\n"
        "uniform mat3 _glesNormalMatrix;\n"
        "uniform mat4 _Projector;\n"
        "varying vec4 v;\n"
        "void main() {\n"
        "    v = _glesLightModel.ambient + zorva_LightColor[0] + zorva_LightColor[3] + _glesMultiTexCoord0 + _glesMultiTexCoord1\n"
        "        + _glesTANGENT + vec4(_glesNormalMatrix * _glesNormal, gl_DepthRange.near);\n"
        "    gl_Position = _Projector * _glesVertex;\n"
        "}\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "varying vec4 v;\n"
        "uniform sampler2D _MainTex;\n"
        "uniform samplerCube _Cube;\n"
        "uniform float _glesAlphaTestReference;\n"
        "void main() { gl_FragColor = v * texture2D(_MainTex, v.xy) * textureCube(_Cube, v.xyz) * _glesAlphaTestReference; }\n"
        "#endif\n";
    LogCapture log;
    GlslGpuProgramGLES20 program(text);
    ASSERT_TRUE(program.IsSupported()) << log.ConsoleText();
    const GpuProgramParameters& params = *program.GetParams();
    // Programs are indexed by fog mode; 0 is the variant without fog.
    const unsigned int gl = program.GetGLProgram(0);

    const GpuProgramParameters::ValueParameter* ambient = FindVector(params, "glstate_lightmodel_ambient");
    ASSERT_NE(ambient, nullptr);
    // Built-in vectors carry a flag bit plus their index as the ID, which sets them apart from
    // ordinary property names.
    EXPECT_EQ(ambient->nameID, kShaderPropBuiltinVectorBit | kShaderVecLightModelAmbient);
    EXPECT_EQ(ambient->index, gGL.glGetUniformLocation(gl, "_glesLightModel.ambient"));
    // GL reports an array as a single uniform, but the engine wants each element under its own
    // name: "zorva_LightColor[3]" becomes "zorva_LightColor3", with the location of that element.
    // Only the two elements the shader reads are checked.
    for (int k : {0, 3})
    {
        const std::string name = "zorva_LightColor" + std::to_string(k);
        const GpuProgramParameters::ValueParameter* element = FindVector(params, name.c_str());
        ASSERT_NE(element, nullptr) << name;
        EXPECT_EQ(element->index, gGL.glGetUniformLocation(gl, ("zorva_LightColor[" + std::to_string(k) + "]").c_str()));
        EXPECT_EQ(element->dim, 4);
    }
    const GpuProgramParameters::ValueParameter* reference = FindVector(params, "_glesAlphaTestReference");
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->dim, 1);
    EXPECT_EQ(params.builtinMatrixTable.params[kShaderInstanceMatNormalMatrix].rows, 3);
    // Only _Projector is left here, since the normal matrix went into the built-in table with
    // three rows.
    ASSERT_EQ(params.matrixParams.size(), 1u);
    EXPECT_EQ(params.matrixParams[0].nameID, GetShaderPropertyID("_Projector"));
    // GL's own uniforms can't be set by the application, so none may be registered as a parameter.
    for (const GpuProgramParameters::ValueParameter& p : params.vectorParams)
        EXPECT_NE(std::strncmp(GetShaderPropertyName(p.nameID), "gl_", 3), 0) << GetShaderPropertyName(p.nameID);

    // Samplers take units in the order they are found.
    ASSERT_EQ(params.textureParams.size(), 2u);
    for (int unit = 0; unit < 2; ++unit)
        EXPECT_EQ(params.textureParams[unit].index, unit);
    // The driver decides which sampler is listed first, so the test asks only that the 2D and the
    // cube texture differ in dimension.
    EXPECT_NE(params.textureParams[0].dim, params.textureParams[1].dim);

    // The tangent takes the first free texture-coordinate slot from unit 2 on.
    const ChannelAssigns& channels = *program.GetChannels();
    EXPECT_EQ(channels.GetSourceForTarget(kVertexCompNormal), kShaderChannelNormal);
    EXPECT_EQ(channels.GetSourceForTarget(kVertexCompTexCoord0), kShaderChannelTexCoord0);
    EXPECT_EQ(channels.GetSourceForTarget(kVertexCompTexCoord0 + 1), kShaderChannelTexCoord1);
    // Channel targets and attribute locations are numbered separately: the tangent is target 7 but
    // location 5, right behind texture coordinate 1 at location 4.
    EXPECT_EQ(channels.GetSourceForTarget(7), kShaderChannelTangent);
    EXPECT_EQ(gGL.glGetAttribLocation(gl, "_glesTANGENT"), 5);
    EXPECT_EQ(gGL.glGetAttribLocation(gl, "_glesMultiTexCoord1"), 4);
}

TEST_F(GLESProgram, BuildFailuresMakeTheProgramUnsupported)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* console;
        const char* error;
    };
    // A null console or error means that this output is not checked. The expected console text
    // includes the lines put in front of each stage's source; only the fragment stage also gets a
    // default float precision. In "does not link" both stages compile alone, but v is vec3 in one
    // and vec4 in the other. "too many attributes" uses just one attribute, so what counts is its
    // slot and not how many are in use.
    const Case cases[] = {
        {"vertex does not compile", "#ifdef VERTEX\nvoid main() { gl_Position = nonsense; }\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n",
         "GLES20: failed to compile vertex shader:\n#define IN_HIGHP highp\n#define IN_MEDIUMP mediump\n#define IN_LOWP lowp\n", nullptr},
        {"fragment does not compile", "#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n#ifdef FRAGMENT\nvoid main() { x; }\n#endif\n",
         "GLES20: failed to compile fragment shader:\n#define IN_HIGHP highp\n#define IN_MEDIUMP mediump\n#define IN_LOWP lowp\nprecision mediump float;\n", nullptr},
        {"no vertex section", "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n", "GLES20: failed to compile vertex shader:\n", nullptr},
        {"does not link", "#ifdef VERTEX\nvarying vec3 v;\nvoid main() { v = vec3(0.0); gl_Position = vec4(0.0); }\n#endif\n"
                          "#ifdef FRAGMENT\nvarying vec4 v;\nvoid main() { gl_FragColor = v; }\n#endif\n",
         "Vertex Shader:\n#define IN_HIGHP highp\n", nullptr},
        {"too many attributes", "#ifdef VERTEX\nattribute vec4 _glesMultiTexCoord7;\nvoid main() { gl_Position = _glesMultiTexCoord7; }\n#endif\n"
                                "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n",
         nullptr, "Shader uses too many vertex attributes for this platform"},
        {"too many samplers", "#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n#ifdef FRAGMENT\n"
                              "uniform sampler2D a;\nuniform sampler2D b;\nvoid main() { gl_FragColor = texture2D(a, vec2(0.0)) + texture2D(b, vec2(0.0)); }\n#endif\n",
         nullptr, nullptr},
    };
    // Global limits, saved here because the loop lowers them to make the last two cases fail
    // whatever the driver offers.
    const int attributes = gGraphicsCaps.gles20.maxVertexAttributes;
    const int units = gGraphicsCaps.maxTextureUnits;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Must be set before the program is constructed, as the constructor does the building.
        // With one texture unit, the second sampler has nowhere to go.
        gGraphicsCaps.gles20.maxVertexAttributes = 8;
        gGraphicsCaps.maxTextureUnits = 1;
        LogCapture log;
        GlslGpuProgramGLES20 program(c.text);
        // The checks in this loop are EXPECTs, so a failing case doesn't leave the test before the
        // limits are restored.
        EXPECT_FALSE(program.IsSupported());
        if (c.console != nullptr)
        {
            EXPECT_NE(log.ConsoleText().find(c.console), std::string::npos) << log.ConsoleText();
        }
        if (c.error != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.error));
        }
    }
    gGraphicsCaps.gles20.maxVertexAttributes = attributes;
    gGraphicsCaps.maxTextureUnits = units;

    // Empty text is not a build failure: the program counts as supported but has no GL program.
    // Text with only a fragment section, by contrast, fails above.
    GlslGpuProgramGLES20 empty("");
    EXPECT_TRUE(empty.IsSupported());
    EXPECT_EQ(empty.GetGLProgram(0), 0u);
}

TEST_F(GLESProgram, FogVariantsAreBuiltOnceForTheFogInUse)
{
    GlslGpuProgramGLES20 program(kTestProgram);
    ASSERT_TRUE(program.IsSupported());
    GfxShaderLibraryHooks hooks = {};
    hooks.lookupVector = &LookupMyColor;
    const GfxShaderLibraryHooks previous = SetGfxShaderLibraryHooks(hooks);
    GfxDevice& device = Device();
    device.SetViewport(0, 0, 32, 32);
    SetIdentityTransforms(device);

    // The return value is the fog mode of the variant that was applied.
    EXPECT_EQ(ApplyGlslProgram(Device(), program, nullptr), 0) << "no fog";
    // Start at end: every fragment takes the fog colour.
    GfxFogParams fog = {kFogLinear, {0, 0, 1, 1}, 3, 3, 0};
    device.EnableFog(fog);
    device.SetGpuPrograms(&program, &program, nullptr);
    const uint8_t white[4] = {255, 255, 255, 255};
    DrawColoredQuad(device, white);
    EXPECT_NE(program.GetGLProgram(kFogLinear), 0u);
    // Without fog this pixel would be orange, from white times _MyColor; pure blue shows that the
    // fog colour replaced it completely.
    EXPECT_TRUE(PixelNear(m_Surface->Pixel(16, 16), {0, 0, 255, 255}));
    const unsigned int linear = program.GetGLProgram(kFogLinear);
    EXPECT_EQ(ApplyGlslProgram(Device(), program, nullptr), kFogLinear);
    // Applying again must keep the same GL program name, so the variant was reused and not built
    // again.
    EXPECT_EQ(program.GetGLProgram(kFogLinear), linear);
    SetGfxShaderLibraryHooks(previous);

    // A variant that does not compile is given up for good.
    const std::string clashing = std::string("varying lowp float _zorva_FogVar;\n") + kTestProgram;
    GlslGpuProgramGLES20 failing(clashing);
    ASSERT_TRUE(failing.IsSupported());
    fog.fogMode = kFogExp;
    device.EnableFog(fog);
    {
        LogCapture log;
        // When the variant can't be built, the plain program is applied instead and the failure is
        // remembered per mode.
        EXPECT_EQ(ApplyGlslProgram(Device(), failing, nullptr), 0);
        EXPECT_TRUE(failing.HasVariantFailed(kFogExp));
    }
    // Real GL calls still go through while they are counted. Zero creates and compiles prove that
    // the second apply doesn't retry the failed variant, which would otherwise cost a compile each
    // time it is used.
    GLCallRecorder recorder(GLCallRecorder::kForward);
    EXPECT_EQ(ApplyGlslProgram(Device(), failing, nullptr), 0);
    EXPECT_EQ(recorder.Count("glCreateProgram"), 0u);
    EXPECT_EQ(recorder.Count("glCompileShader"), 0u);
}

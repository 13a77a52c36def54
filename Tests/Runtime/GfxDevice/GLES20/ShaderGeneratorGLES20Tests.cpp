// The GLSL text generated for fixed-function state, byte for byte, and the
// key it is generated from.
#include <string>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GLES20/GLES20StateCache.h"
#include "Runtime/GfxDevice/GLES20/ShaderGeneratorGLES20.h"
#include "Tests/Runtime/GfxDevice/GLES20/GLES20TestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The arguments after the operation are source 1, operand 1, source 2, operand 2 and an optional
// scale. Judging by the statements expected below, sources 0 to 3 are the previous result, the
// texture, the texture environment colour and v_color. Operands 0 to 3 are the plain value, its
// alpha, one minus the value and one minus its alpha. So (1, 0, 3, 0) reads as texture times
// v_color, both unmodified.
const uint32_t kModulateTexturePrimary = CombinerWord(kCombinerModulate, 1, 0, 3, 0);

// What every lit vertex program declares.
const std::string kLightingDeclarations =
    "struct LightModelParameters {\n"
    "    vec4 ambient;\n"
    "};\n"
    "struct MaterialParameters {\n"
    "    vec4 emission;\n"
    "    vec4 ambient;\n"
    "    vec4 diffuse;\n"
    "    vec4 specular;\n"
    "    float shininess;\n"
    "};\n"
    "uniform LightModelParameters _glesLightModel;\n"
    "uniform MaterialParameters _glesFrontMaterial;\n";

// A default key needs no fields set here: the expected texts show that it means no texture units,
// lighting, fog or alpha test.
FFProgramKeyGLES20 UnlitKey()
{
    return FFProgramKeyGLES20();
}
} // namespace

// This is the smallest program pair, so it shows what is emitted unconditionally. The normal
// attribute is declared although nothing reads it, while the modelview matrix is absent because no
// fog, reflection or light needs an eye position.
TEST(ShaderGeneratorGLES20, UnlitUntexturedProgram)
{
    const FFProgramKeyGLES20 key = UnlitKey();
    EXPECT_EQ(GenerateVertexProgram(key),
              "uniform highp mat4 glstate_matrix_mvp;\n"
              "attribute highp vec4 _glesVertex;\n"
              "attribute mediump vec3 _glesNormal;\n"
              "attribute lowp vec4 _glesColor;\n"
              "varying lowp vec4 v_color;\n"
              "\nvoid main()\n"
              "{\n"
              "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
              "    vec4 vertexColor = _glesColor;\n"
              "    v_color = vertexColor;\n"
              "}\n");
    EXPECT_EQ(GenerateFragmentProgram(key),
              "varying lowp vec4 v_color;\n"
              "\nvoid main()\n"
              "{\n"
              "    lowp vec4 color = v_color;\n"
              "    gl_FragColor = color;\n"
              "}\n");
}

// With one unit, the combiner reads v_color as its previous value, and the result then passes the
// alpha test before fog is mixed in. Discarding comes first, so a rejected fragment never reaches
// the fog line.
TEST(ShaderGeneratorGLES20, TexturedProgramWithConstantColourAlphaTestAndLinearFog)
{
    FFProgramKeyGLES20 key;
    key.unitCount = 1;
    // Giving colour and alpha the same word lets the generator write a single "color = ..."
    // statement on .rgba. Different words would split it into separate .rgb and .a statements.
    key.colorCombiner[0] = key.alphaCombiner[0] = kModulateTexturePrimary;
    key.texGen[0] = kTexGenNone;
    // The constant colour replaces the per-vertex one: the _glesColor attribute disappears and the
    // _glesFFColor uniform feeds vertexColor instead.
    key.useConstantColor = 1;
    key.alphaTest = kFuncGreater;
    key.fogMode = kFogLinear;
    // Linear fog computes z * distance + w, clamped to 0..1, where 1 keeps the fragment's own
    // colour and 0 gives pure fog. With z = -0.1 and w = 2, a distance of 15 gives 0.5. The
    // distance is the length of the eye position, which is why modelview0 is now declared. The
    // texture coordinate is divided by w per vertex here, so its varying needs only a vec2.
    EXPECT_EQ(GenerateVertexProgram(key),
              "uniform highp mat4 glstate_matrix_mvp;\n"
              "uniform highp mat4 glstate_matrix_modelview0;\n"
              "attribute highp vec4 _glesVertex;\n"
              "attribute mediump vec3 _glesNormal;\n"
              "uniform lowp vec4 _glesFFColor;\n"
              "varying lowp vec4 v_color;\n"
              "uniform highp vec4 _glesFogParams;\n"
              "varying lowp float _glesFogFactor;\n"
              "attribute highp vec4 _glesMultiTexCoord0;\n"
              "varying highp vec2 v_texCoord0;\n"
              "uniform highp mat4 glstate_matrix_texture0;\n"
              "\nvoid main()\n"
              "{\n"
              "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
              "    vec4 vertexColor = _glesFFColor;\n"
              "    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n"
              "    vec4 tmpTexCoord0 = (glstate_matrix_texture0 * _glesMultiTexCoord0).xyzw;\n"
              "    v_texCoord0 = tmpTexCoord0.xy / tmpTexCoord0.w;\n"
              "\tfloat fogFragCoord = length(eyePosition.xyz);\n"
              "\t_glesFogFactor = clamp(_glesFogParams.z * fogFragCoord + _glesFogParams.w, 0.0, 1.0);\n"
              "    v_color = vertexColor;\n"
              "}\n");
    // The greater test keeps alpha above the reference, so the shader discards on "<=". Fog
    // touches only rgb; the alpha written out is the combiner's own.
    EXPECT_EQ(GenerateFragmentProgram(key),
              "varying lowp vec4 v_color;\n"
              "uniform lowp float _glesAlphaTestReference;\n"
              "uniform lowp vec4 _glesFogColor;\n"
              "varying lowp float _glesFogFactor;\n"
              "varying highp vec2 v_texCoord0;\n"
              "uniform sampler2D u_sampler0;\n"
              "uniform mediump vec4 _glesTextureEnvColor0;\n"
              "\nvoid main()\n"
              "{\n"
              "    lowp vec4 color = v_color;\n"
              "    {\n"
              "        /* Combiner 0 */\n"
              "        lowp vec4 texture = texture2D(u_sampler0, v_texCoord0);\n"
              "        lowp vec4 prev = v_color;\n"
              "        color = (texture).rgba * (v_color).rgba;\n"
              "    }\n"
              "    if (color.a <=_glesAlphaTestReference)\n"
              "        discard;\n"
              "    gl_FragColor = vec4 (mix(_glesFogColor.rgb, color.rgb, _glesFogFactor), color.a);\n"
              "}\n");
}

// With ambientDiffuseFromVertex set, vertexColor takes the place of the material's ambient and
// diffuse, and also supplies the final alpha. Emission, specular and shininess still come from
// _glesFrontMaterial.
TEST(ShaderGeneratorGLES20, LitProgramWithOneDirectionalLightSpecularAndVertexMaterial)
{
    FFProgramKeyGLES20 key;
    key.lighting = 1;
    key.specular = 1;
    // Directional lights need no eye position, so neither modelview0 nor eyePosition appears, and
    // main calls computeDirLight. The text of computeSpotLight is emitted all the same.
    key.onlyDirectional = 1;
    key.lightCount = 1;
    key.ambientDiffuseFromVertex = 1;
    std::string lights;
    // Uniforms are expected for all four lights although lightCount is 1. The count limits only
    // what main fills in and adds, which here is light0 alone.
    for (int i = 0; i < 4; ++i)
    {
        const std::string n = std::to_string(i);
        lights += "uniform vec4 zorva_LightColor" + n + ";\n" + "uniform vec4 zorva_LightPosition" + n + ";\n" +
            "uniform vec4 glstate_light" + n + "_spotDirection;\n" + "uniform vec4 zorva_LightAtten" + n + ";\n";
    }
    // The directional path takes light.position.xyz as the direction without normalising it, so
    // the uniform must already hold a unit vector. The specular term uses a fixed view direction
    // of (0, 0, 1): with light and normal both along that axis, h is the same vector, HdotN is 1
    // and the highlight is at full strength. In the spot path, atten.z scales the squared
    // distance, so z = 0.25 at distance 2 gives an attenuation of 1 / (1 + 1) = 0.5.
    EXPECT_EQ(GenerateVertexProgram(key),
              "uniform highp mat4 glstate_matrix_mvp;\n"
              "attribute highp vec4 _glesVertex;\n"
              "attribute mediump vec3 _glesNormal;\n"
              "attribute lowp vec4 _glesColor;\n"
              "varying lowp vec4 v_color;\n"
              + kLightingDeclarations +
              "struct LightSourceParameters {\n"
              "    vec4 diffuse;\n"
              "    vec4 position;\n"
              "    vec3 spotDirection;\n"
              "    vec4 atten;\n"
              "};\n"
              "uniform vec4 glstate_lightmodel_ambient;\n" +
                  lights +
                  "uniform mat3 _glesNormalMatrix;\n"
                  "\nvec3 direction (vec4 from, vec4 to)\n"
                  "{\n"
                  "    return (to.xyz * from.w - from.xyz * to.w);\n"
                  "}\n"
                  "\nvec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 vertexColor)\n"
                  "{\n"
                  "    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n"
                  "    vec3 color = NdotL * vertexColor.rgb * light.diffuse.rgb;\n"
                  "    if (NdotL > 0.0)\n"
                  "    {\n"
                  "        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));\n"
                  "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n"
                  "        color += pow(HdotN, _glesFrontMaterial.shininess) * _glesFrontMaterial.specular.rgb * light.diffuse.rgb;\n"
                  "    }\n"
                  "    return color;\n"
                  "}\n"
                  "\nvec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)\n"
                  "{\n"
                  "    vec3 dirToLight = light.position.xyz;\n"
                  "    return clamp(computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n"
                  "}\n"
                  "\nvec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 vertexColor)\n"
                  "{\n"
                  "    vec3 dirToLight = direction(eyePosition, light.position);\n"
                  "    float distSqr = dot(dirToLight, dirToLight);\n"
                  "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n"
                  "    dirToLight *= inversesqrt(distSqr);\n"
                  "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n"
                  "    float spotAtt = (rho - light.atten.x) * light.atten.y;\n"
                  "    spotAtt = clamp(spotAtt, 0.0, 1.0);\n"
                  "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n"
                  "}\n"
                  "\nvoid main()\n"
                  "{\n"
                  "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                  "    vec4 vertexColor = _glesColor;\n"
                  "    vec3 color        = _glesFrontMaterial.emission.rgb + vertexColor.rgb * _glesLightModel.ambient.rgb;\n"
                  "    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);\n"
                  "    LightSourceParameters light0;\n"
                  "    light0.diffuse = zorva_LightColor0;\n"
                  "    light0.position = zorva_LightPosition0;\n"
                  "    light0.spotDirection = glstate_light0_spotDirection.xyz;\n"
                  "    light0.atten = zorva_LightAtten0;\n"
                  "    color += computeDirLight(light0, eyeNormal, vertexColor);\n"
                  "    float alpha = vertexColor.a;\n"
                  "    v_color = vec4(color, alpha);\n"
                  "}\n");
}

TEST(ShaderGeneratorGLES20, CubeReflectAndObjectLinearUnitsWithExponentialSquaredFog)
{
    FFProgramKeyGLES20 key;
    key.unitCount = 2;
    key.isCube[0] = 1;
    // In this mode the transformed texture coordinate serves as the normal n for reflect(), so the
    // varying is a vec3 that is first written as n and then overwritten with the reflected vector.
    // The eye position is the incident vector, which makes modelview0 necessary even without fog.
    key.texGen[0] = kTexGenCubeReflect;
    key.colorCombiner[0] = key.alphaCombiner[0] = CombinerWord(kCombinerReplace, 1, 0);
    // Object-linear coordinates travel as a full vec4 and are divided by w in the fragment
    // program, where v_texCoord1 becomes a local variable instead of a varying.
    key.texGen[1] = kTexGenObject;
    // The colour and alpha words differ, so two statements follow and the bias becomes a vec3. The
    // last argument is the scale: a previous value of 0.4 and a texture value of 0.5 give (0.4 +
    // 0.5 - 0.5) * 2 = 0.8.
    key.colorCombiner[1] = CombinerWord(kCombinerAddSigned, 0, 0, 1, 0, 2);
    key.alphaCombiner[1] = CombinerWord(kCombinerReplace, 2, 3);
    // Squared exponential fog scales the distance by _glesFogParams.x and takes exp2(-arg * arg),
    // so an argument of 1 gives a factor of 0.5 and an argument of 2 gives 0.0625.
    key.fogMode = kFogExp2;
    key.lighting = 1;  // without lights: emission and ambient only
    // Without lights the light structure, the normal matrix and the lighting functions all drop
    // out, leaving only the material and light model declarations. Alpha comes from the material's
    // diffuse colour because no vertex material flag is set.
    EXPECT_EQ(GenerateVertexProgram(key),
              "uniform highp mat4 glstate_matrix_mvp;\n"
              "uniform highp mat4 glstate_matrix_modelview0;\n"
              "attribute highp vec4 _glesVertex;\n"
              "attribute mediump vec3 _glesNormal;\n"
              "attribute lowp vec4 _glesColor;\n"
              "varying lowp vec4 v_color;\n"
              "uniform highp vec4 _glesFogParams;\n"
              "varying lowp float _glesFogFactor;\n"
              "attribute highp vec4 _glesMultiTexCoord0;\n"
              "varying highp vec3 v_texCoord0;\n"
              "uniform highp mat4 glstate_matrix_texture0;\n"
              "attribute highp vec4 _glesMultiTexCoord1;\n"
              "varying highp vec4 v_texGenObjCoord1;\n"
              "uniform highp mat4 glstate_matrix_texture1;\n"
              + kLightingDeclarations +
              "\nvoid main()\n"
              "{\n"
              "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
              "    vec4 vertexColor = _glesColor;\n"
              "    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n"
              "    v_texCoord0 = vec3(glstate_matrix_texture0 * _glesMultiTexCoord0);\n"
              "    vec3 n = v_texCoord0.xyz;\n"
              "    v_texCoord0 = reflect(eyePosition.xyz * eyePosition.w, n);\n"
              "    v_texGenObjCoord1 = (glstate_matrix_texture1 * _glesMultiTexCoord1).xyzw;\n"
              "\tfloat fogFragCoord = length(eyePosition.xyz);\n"
              "\tfloat _fogArg = _glesFogParams.x * fogFragCoord;\n"
              "\t_glesFogFactor = clamp(exp2(-_fogArg*_fogArg), 0.0, 1.0);\n"
              "    vec3 color        = _glesFrontMaterial.emission.rgb + _glesFrontMaterial.ambient.rgb * _glesLightModel.ambient.rgb;\n"
              "    float alpha = _glesFrontMaterial.diffuse.a;\n"
              "    v_color = vec4(color, alpha);\n"
              "}\n");
    // Unit 0 starts from v_color as its previous value and unit 1 continues from color, the result
    // of unit 0. The order of the blocks therefore matters to the picture.
    EXPECT_EQ(GenerateFragmentProgram(key),
              "varying lowp vec4 v_color;\n"
              "uniform lowp vec4 _glesFogColor;\n"
              "varying lowp float _glesFogFactor;\n"
              "varying highp vec3 v_texCoord0;\n"
              "uniform samplerCube u_sampler0;\n"
              "uniform mediump vec4 _glesTextureEnvColor0;\n"
              "varying highp vec4 v_texGenObjCoord1;\n"
              "uniform sampler2D u_sampler1;\n"
              "uniform mediump vec4 _glesTextureEnvColor1;\n"
              "\nvoid main()\n"
              "{\n"
              "    lowp vec4 color = v_color;\n"
              "\thighp vec2 v_texCoord1 = v_texGenObjCoord1.xy / v_texGenObjCoord1.w;\n"
              "    {\n"
              "        /* Combiner 0 */\n"
              "        lowp vec4 texture = textureCube(u_sampler0, v_texCoord0);\n"
              "        lowp vec4 prev = v_color;\n"
              "        color = (texture).rgba;\n"
              "    }\n"
              "    {\n"
              "        /* Combiner 1 */\n"
              "        lowp vec4 texture = texture2D(u_sampler1, v_texCoord1);\n"
              "        lowp vec4 prev = color;\n"
              "        color.rgb = ((prev).rgb + (texture).rgb - vec3(0.5)) * float(2.0);\n"
              "        color.a = (vec4(1.0) - _glesTextureEnvColor1).a;\n"
              "    }\n"
              "    gl_FragColor = vec4 (mix(_glesFogColor.rgb, color.rgb, _glesFogFactor), color.a);\n"
              "}\n");
}

// This test searches for fragments instead of comparing the whole text, so unrelated changes to
// the vertex program do not break it.
TEST(ShaderGeneratorGLES20, ExponentialFogAndPointLightsInTheVertexProgram)
{
    FFProgramKeyGLES20 key;
    key.fogMode = kFogExp;
    key.lighting = 1;
    key.specular = 0;
    key.lightCount = 4;
    // Once the lights are not all directional, each of them goes through computeSpotLight, point
    // lights included. The cone factor can be neutralised by the uniforms: with atten.x = -1 and
    // atten.y = 1, (rho + 1) * 1 is at least 1 because rho is never negative, and the clamp makes
    // it exactly 1.
    key.onlyDirectional = 0;
    // Only emission is taken from the vertex colour here; ambient and diffuse remain material
    // uniforms, as the next two searches check.
    key.emissionFromVertex = 1;
    const std::string text = GenerateVertexProgram(key);
    // Plain exponential fog scales by the y parameter, not x, and does not square the argument: an
    // argument of 1 gives 0.5 and 2 gives 0.25.
    EXPECT_NE(text.find("\tfloat _fogArg = _glesFogParams.y * fogFragCoord;\n"
                        "\t_glesFogFactor = clamp(exp2(-_fogArg), 0.0, 1.0);\n"),
              std::string::npos);
    EXPECT_NE(text.find("    vec3 color        = vertexColor.rgb + _glesFrontMaterial.ambient.rgb * _glesLightModel.ambient.rgb;\n"),
              std::string::npos);
    // The return directly after the diffuse line is part of the searched text, which proves that
    // no specular block stands between them.
    EXPECT_NE(text.find("    vec3 color = NdotL * _glesFrontMaterial.diffuse.rgb * light.diffuse.rgb;\n    return color;\n"),
              std::string::npos) << "no specular term";
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(text.find("    color += computeSpotLight(light" + std::to_string(i) + ", eyePosition, eyeNormal, vertexColor);\n"),
                  std::string::npos) << i;
    EXPECT_EQ(text.find("light4"), std::string::npos);
}

// One combiner word (or a colour and an alpha word) on unit 0 and the
// statements the fragment program gets for it.
TEST(ShaderGeneratorGLES20, CombinerStatements)
{
    struct Case
    {
        const char* name;
        uint32_t color;
        uint32_t alpha;
        // The exact statements expected inside the unit's block. Equal words yield one assignment
        // to color, different ones an rgb and an a assignment.
        const char* statements;
    };
    // Both operands are shifted by 0.5 before the dot product and the result is multiplied by 4,
    // so two inputs of (1, 0.5, 0.5) give 4 * 0.25 = 1. Used for both colour and alpha, the word
    // still takes its alpha from the first source; only the RGBA variant spreads the dot product
    // into alpha.
    const uint32_t dot3 = CombinerWord(kCombinerDot3, 1, 0, 3, 0);
    // In the three-argument words, bit 0x80 marks the form, bits 5 and 6 choose the function (0
    // interpolate, 1 multiply-add, 3 multiply-subtract), bits 2 and 3 hold the third argument's
    // operand and the lowest two bits its source. For example, 0x80 | (3 << 5) | (2 << 2) | 1 is
    // 0xE9: multiply-subtract with one minus the texture's alpha. A dot3 word used only for alpha
    // emits no alpha statement, so color.a keeps the value it had.
    const Case cases[] = {
        {"replace previous alpha", CombinerWord(kCombinerReplace, 0, 1), CombinerWord(kCombinerReplace, 0, 1),
         "        color = (prev).aaaa;\n"},
        {"add with scale 4", CombinerWord(kCombinerAdd, 1, 0, 2, 2, 4), CombinerWord(kCombinerAdd, 1, 0, 2, 2, 4),
         "        color = ((texture).rgba + (vec4(1.0) - _glesTextureEnvColor0).rgba) * float(4.0);\n"},
        {"subtract", CombinerWord(kCombinerSubtract, 3, 0, 1, 1), CombinerWord(kCombinerSubtract, 3, 0, 1, 1),
         "        color = ((v_color).rgba - (texture).aaaa);\n"},
        {"add signed", CombinerWord(kCombinerAddSigned, 1, 0, 3, 0), CombinerWord(kCombinerAddSigned, 1, 0, 3, 0),
         "        color = ((texture).rgba + (v_color).rgba - vec4(0.5));\n"},
        {"interpolate by texture alpha", CombinerWord(kCombinerInterpolate, 1, 0, 0, 0), CombinerWord(kCombinerInterpolate, 1, 0, 0, 0),
         "        color = mix((prev).rgba, (texture).rgba, (texture).a);\n"},
        {"three-argument interpolate", CombinerWord(0x80 | (0 << 5) | (0 << 2) | 3, 1, 0, 0, 0),
         CombinerWord(0x80 | (0 << 5) | (0 << 2) | 3, 1, 0, 0, 0),
         "        color = mix((prev).rgba, (texture).rgba, (v_color).a);\n"},
        {"multiply-add", CombinerWord(0x80 | (1 << 5) | (1 << 2) | 2, 1, 0, 3, 0), CombinerWord(0x80 | (1 << 5) | (1 << 2) | 2, 1, 0, 3, 0),
         "        color = ((texture).rgba * (_glesTextureEnvColor0).aaaa + (v_color).rgba);\n"},
        {"multiply-subtract", CombinerWord(0x80 | (3 << 5) | (2 << 2) | 1, 1, 0, 3, 0), CombinerWord(0x80 | (3 << 5) | (2 << 2) | 1, 1, 0, 3, 0),
         "        color = ((texture).rgba * (vec4(1.0) - texture).aaaa - (v_color).rgba);\n"},
        {"dot3", dot3, dot3,
         "        color = vec4(vec3(4.0 * dot((texture).rgb - vec3(0.5), (v_color).rgb - vec3(0.5))), (texture).a);\n"},
        {"dot3 with alpha", CombinerWord(kCombinerDot3RGBA, 1, 0, 3, 0), CombinerWord(kCombinerDot3RGBA, 1, 0, 3, 0),
         "        color = vec4(4.0 * dot((texture).rgb - vec3(0.5), (v_color).rgb - vec3(0.5)));\n"},
        {"dot3 colour with its own alpha word", dot3, CombinerWord(kCombinerReplace, 1, 0),
         "        color = vec4(vec3(4.0 * dot((texture).rgb - vec3(0.5), (v_color).rgb - vec3(0.5))), (texture).a);\n"
         "        color.a = (texture).a;\n"},
        {"dot3 alpha word writes nothing", CombinerWord(kCombinerModulate, 1, 0, 3, 0), dot3,
         "        color.rgb = (texture).rgb * (v_color).rgb;\n"},
        {"colour and alpha words", CombinerWord(kCombinerModulate, 1, 2, 3, 0), CombinerWord(kCombinerReplace, 2, 1),
         "        color.rgb = (vec4(1.0) - texture).rgb * (v_color).rgb;\n"
         "        color.a = (_glesTextureEnvColor0).a;\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FFProgramKeyGLES20 key;
        key.unitCount = 1;
        key.colorCombiner[0] = c.color;
        key.alphaCombiner[0] = c.alpha;
        const std::string text = GenerateFragmentProgram(key);
        // The line that declares prev is the last one before the combiner statements, so it marks
        // where they begin. For unit 0 it reads v_color, which is the previous value the expected
        // statements work with.
        const std::string head = "        lowp vec4 prev = v_color;\n";
        const size_t start = text.find(head) + head.size();
        // The search starts after the head, and the statements contain no braces, so the first
        // closing brace found is the one that ends this unit's block.
        const size_t end = text.find("    }\n", start);
        EXPECT_EQ(text.substr(start, end - start), c.statements);
    }
}

TEST(ShaderGeneratorGLES20, UnsupportedCombinersAreReportedAndReplaced)
{
    struct Case
    {
        const char* name;
        uint32_t word;
        const char* statement;
        const char* error;
    };
    // Function 2 of the three-argument form falls back to interpolation using the third argument's
    // alpha, and an unknown operation falls back to opaque white. Generation still yields a
    // program in both cases. The messages are compared exactly, including the newline that ends
    // only the second one.
    const Case cases[] = {
        {"three-argument form 2", CombinerWord(0x80 | (2 << 5) | (1 << 2) | 1, 1, 0, 0, 0),
         "        color = mix((prev).rgba, (texture).rgba, (texture).a);\n",
         "Combiner function not supported by OpenGLES, defaulting to LERP!"},
        {"operation 12", CombinerWord(12, 1, 0, 0, 0), "        color = vec4(1.0);\n", "Error: Unsupported combiner operation 12\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, set up before the generator runs, keeps the count at that
        // case's own messages.
        LogCapture log;
        FFProgramKeyGLES20 key;
        key.unitCount = 1;
        key.colorCombiner[0] = key.alphaCombiner[0] = c.word;
        EXPECT_NE(GenerateFragmentProgram(key).find(c.statement), std::string::npos);
        // One message is expected although the word is set for both colour and alpha, since equal
        // words produce a single statement. The assertion is fatal so that Entries()[0] is not
        // read from an empty list.
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.error);
        EXPECT_EQ(log.Entries()[0].file, "Runtime/GfxDevice/GLES20/ShaderGeneratorGLES20");
    }
}

// The shader states when to throw a fragment away, so each comparison is the negation of the test.
// With reference and alpha both 0.5, less discards because 0.5 >= 0.5, while less-or-equal keeps
// the fragment because 0.5 > 0.5 is false.
TEST(ShaderGeneratorGLES20, AlphaTestsGiveTheirRejectingComparison)
{
    const struct
    {
        int test;
        const char* line;
    } cases[] = {
        {kFuncLess, "    if (color.a >=_glesAlphaTestReference)\n"}, {kFuncEqual, "    if (color.a !=_glesAlphaTestReference)\n"},
        {kFuncLEqual, "    if (color.a >_glesAlphaTestReference)\n"}, {kFuncGreater, "    if (color.a <=_glesAlphaTestReference)\n"},
        {kFuncNotEqual, "    if (color.a ==_glesAlphaTestReference)\n"}, {kFuncGEqual, "    if (color.a <_glesAlphaTestReference)\n"},
    };
    for (const auto& c : cases)
    {
        FFProgramKeyGLES20 key;
        key.alphaTest = static_cast<uint8_t>(c.test);
        const std::string text = GenerateFragmentProgram(key);
        EXPECT_NE(text.find(std::string(c.line) + "        discard;\n"), std::string::npos) << c.test;
        EXPECT_NE(text.find("uniform lowp float _glesAlphaTestReference;\n"), std::string::npos);
    }
    // An always-passing test must leave no discard in the program even when the key carries it
    // directly.
    FFProgramKeyGLES20 always;
    always.alphaTest = kFuncAlways;
    EXPECT_EQ(GenerateFragmentProgram(always).find("discard"), std::string::npos);
}

// Both units write their reflection code into the same main(), where declaring n twice would be a
// GLSL redefinition error. The first unit declares it and the second only assigns it.
TEST(ShaderGeneratorGLES20, TwoCubeReflectUnitsDeclareTheReflectedNormalOnce)
{
    FFProgramKeyGLES20 key;
    key.unitCount = 2;
    for (int i = 0; i < 2; ++i)
    {
        key.isCube[i] = 1;
        key.texGen[i] = kTexGenCubeReflect;
    }
    const std::string text = GenerateVertexProgram(key);
    EXPECT_NE(text.find("    vec3 n = v_texCoord0.xyz;\n"), std::string::npos);
    EXPECT_NE(text.find("    n = v_texCoord1.xyz;\n    v_texCoord1 = reflect(eyePosition.xyz * eyePosition.w, n);\n"),
              std::string::npos);
    EXPECT_EQ(text.find("vec3 n = v_texCoord1"), std::string::npos);
}

TEST(FFProgramKeyGLES20, HalvesAreSharedByKeysThatDifferOnlyInTheOtherHalf)
{
    FFProgramKeyGLES20 a;
    a.unitCount = 1;
    a.colorCombiner[0] = a.alphaCombiner[0] = kModulateTexturePrimary;
    FFProgramKeyGLES20 alphaTested = a;
    alphaTested.alphaTest = kFuncLess;
    // Two keys are equivalent under an ordering when neither is less than the other, so each check
    // tries both directions. Alpha testing shows up only in the fragment half, yet the full
    // ordering must still tell the keys apart.
    EXPECT_FALSE(VertexKeyLess(a, alphaTested) || VertexKeyLess(alphaTested, a));
    EXPECT_TRUE(FragmentKeyLess(a, alphaTested) || FragmentKeyLess(alphaTested, a));
    EXPECT_TRUE(a < alphaTested || alphaTested < a);

    FFProgramKeyGLES20 lit = a;
    // Lighting is the opposite case: the vertex program does all of it and the fragment program
    // just reads v_color, so the fragment halves match.
    lit.lighting = 1;
    EXPECT_FALSE(FragmentKeyLess(a, lit) || FragmentKeyLess(lit, a));
    EXPECT_TRUE(VertexKeyLess(a, lit) || VertexKeyLess(lit, a));

    // Combiners do not affect the vertex program, so changing one must not split the vertex half.
    FFProgramKeyGLES20 otherCombiner = a;
    otherCombiner.colorCombiner[0] = CombinerWord(kCombinerReplace, 1, 0);
    EXPECT_FALSE(VertexKeyLess(a, otherCombiner) || VertexKeyLess(otherCombiner, a));

    // Entries past the unit count take no part.
    FFProgramKeyGLES20 stale = a;
    // The unit count is 1, so indices 3 and 5 are outside the key's meaning. Leftover values there
    // may not make two keys unequal.
    stale.colorCombiner[3] = 7;
    stale.texGen[5] = kTexGenSphereMap;
    EXPECT_TRUE(stale == a);
}

TEST(FFProgramKeyGLES20, BuiltFromTheDeviceState)
{
    struct Case
    {
        const char* name;
        int lightCount;
        int types[4];
        int alphaFunc;
        int fogMode;
        // The light count stored in the key, which can exceed the device's count: directional
        // lights keep their number, but a single spot light already gives 4.
        int expectedLights;
        bool expectedOnlyDirectional;
        // Zero means that no alpha test goes into the key. An always-passing, disabled or unset
        // function all come out this way, so those states give the same alpha test field.
        int expectedAlpha;
        int expectedFog;
    };
    const Case cases[] = {
        {"no lights", 0, {1, 1, 1, 1}, kGLES20Unset, kGLES20Unset, 0, true, 0, 0},
        {"two directional", 2, {kLightDirectional, kLightDirectional, 0, 0}, kFuncNever, kFogDisabled, 2, true, 0, 0},
        {"two point lights", 2, {kLightPoint, kLightPoint, 1, 1}, kFuncAlways, kFogExp, 4, false, 0, kFogExp},
        {"one spot", 1, {kLightSpot, 1, 1, 1}, kFuncGreater, kFogLinear, 4, false, kFuncGreater, kFogLinear},
        {"four mixed", 4, {1, 1, kLightPoint, 1}, kFuncDisabled, kFogExp2, 4, false, 0, kFogExp2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GLES20StateCache state;
        state.lighting = true;
        state.separateSpecular = false;
        state.colorMaterial = kColorMatAmbientAndDiffuse;
        state.vertexLightCount = c.lightCount;
        for (int i = 0; i < 4; ++i)
            state.lightTypes[i] = c.types[i];
        state.alphaFunc = c.alphaFunc;
        // The second argument says whether colours come per vertex: false here gives
        // useConstantColor 1, and true further down gives 0. An unset or disabled fog mode ends up
        // as 0 in the key.
        const FFProgramKeyGLES20 key = BuildFFProgramKey(state, false, c.fogMode);
        EXPECT_EQ(key.lightCount, c.expectedLights);
        EXPECT_EQ(key.onlyDirectional != 0, c.expectedOnlyDirectional);
        EXPECT_EQ(key.alphaTest, c.expectedAlpha);
        EXPECT_EQ(key.fogMode, c.expectedFog);
        EXPECT_EQ(key.specular, 0);
        EXPECT_EQ(key.useConstantColor, 1);
        EXPECT_EQ(key.ambientDiffuseFromVertex, 1);
        EXPECT_EQ(key.emissionFromVertex, 0);
    }

    GLES20StateCache unlit;
    // Three lights with lighting off must leave no trace: both lightCount and onlyDirectional come
    // out as 0. Specular, in contrast, is still 1 in this unlit key.
    unlit.vertexLightCount = 3;
    unlit.colorMaterial = kColorMatEmission;
    unlit.textureCount = 1;
    unlit.textures[0].dimension = kTexDimCUBE;
    unlit.textures[0].texGen = kTexGenCubeNormal;
    // The two words differ so that swapping colour and alpha would be noticed; they are expected
    // to arrive in the key unchanged.
    unlit.textures[0].colorCombiner = 5;
    unlit.textures[0].alphaCombiner = 6;
    const FFProgramKeyGLES20 key = BuildFFProgramKey(unlit, true, kFogDisabled);
    EXPECT_EQ(key.lighting, 0);
    EXPECT_EQ(key.lightCount, 0);
    EXPECT_EQ(key.specular, 1);
    EXPECT_EQ(key.onlyDirectional, 0);
    EXPECT_EQ(key.useConstantColor, 0);
    EXPECT_EQ(key.emissionFromVertex, 1);
    EXPECT_EQ(key.unitCount, 1);
    EXPECT_EQ(key.isCube[0], 1);
    EXPECT_EQ(key.texGen[0], kTexGenCubeNormal);
    EXPECT_EQ(key.colorCombiner[0], 5u);
    EXPECT_EQ(key.alphaCombiner[0], 6u);

    LogCapture log;
    // A colour material mode outside the known ones sets neither vertex flag, so the material
    // uniforms are used, and it logs one message. The capture is created after the earlier key was
    // built, so that call cannot add to the count.
    unlit.colorMaterial = 7;
    const FFProgramKeyGLES20 invalid = BuildFFProgramKey(unlit, true, kFogDisabled);
    EXPECT_EQ(invalid.emissionFromVertex, 0);
    EXPECT_EQ(invalid.ambientDiffuseFromVertex, 0);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Unsupported color material mode");
    EXPECT_EQ(log.Entries()[0].file, "Runtime/GfxDevice/GLES20/GfxDeviceGLES20");
}

/*
 * Turns a key of fixed-function state into GLSL ES source, compiles and links it, and keeps the
 * results for reuse. GetFFProgram looks up the whole key first, then each shader half under an
 * ordering that covers the fields its generator reads, so programs can share shaders. The two
 * generators build their text independently but must agree on the varyings, which both derive from
 * fogMode, isCube and texGen. A field newly read by a generator must also enter that half's
 * comparison, or keys needing different text would get the same shader.
 */
#include "Runtime/GfxDevice/GLES20/ShaderGeneratorGLES20.h"

#include <iterator>
#include <map>

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GLES20/GLES20StateCache.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES20/GpuProgramsGLES20.h"
#include "Runtime/Utilities/LogAssert.h"

// Fills the per-unit entries too, although comparisons stop at unitCount and entries past it do
// not affect which program is found.
FFProgramKeyGLES20::FFProgramKeyGLES20()
    : unitCount(0)
    , lighting(0)
    , specular(1)
    , onlyDirectional(0)
    , lightCount(0)
    , fogMode(0)
    , alphaTest(0)
    , useConstantColor(0)
    , emissionFromVertex(0)
    , ambientDiffuseFromVertex(0)
    , reserved(0)
{
    for (int i = 0; i < kMaxSupportedTextureUnits; ++i)
    {
        colorCombiner[i] = 0xFFFFFFFFu;
        alphaCombiner[i] = 0xFFFFFFFFu;
        isCube[i] = 0;
        texGen[i] = 0;
    }
}

namespace
{
// -1 when a < b, 1 when a > b, 0 when equal.
template<class T>
int Compare(T a, T b)
{
    // Compares rather than subtracts because the combiner words are unsigned: 0u - 1u would wrap
    // to a large positive number and reverse the order.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Fields that only the vertex text depends on. They count even when lighting is 0, so two unlit
// keys with different lightCount values are separate entries although their text is the same.
int CompareVertexHead(const FFProgramKeyGLES20& a, const FFProgramKeyGLES20& b)
{
    int c;
    if ((c = Compare(a.lighting, b.lighting))) return c;
    if ((c = Compare(a.specular, b.specular))) return c;
    if ((c = Compare(a.onlyDirectional, b.onlyDirectional))) return c;
    if ((c = Compare(a.lightCount, b.lightCount))) return c;
    if ((c = Compare(a.useConstantColor, b.useConstantColor))) return c;
    if ((c = Compare(a.ambientDiffuseFromVertex, b.ambientDiffuseFromVertex))) return c;
    if ((c = Compare(a.emissionFromVertex, b.emissionFromVertex))) return c;
    return 0;
}

// The per-unit fields from fog mode on; with combiners for the full and the
// fragment orderings, and the reserved byte and alpha test after the units.
int CompareUnits(const FFProgramKeyGLES20& a, const FFProgramKeyGLES20& b, bool withCombiners)
{
    int c;
    // Fog mode and the unit layout belong to both halves, since each shader declares its fog and
    // texture varyings from them.
    if ((c = Compare(a.fogMode, b.fogMode))) return c;
    if ((c = Compare(a.unitCount, b.unitCount))) return c;
    // The counts are equal here, so a.unitCount bounds both keys, and the second test keeps the
    // reads inside the arrays. With unitCount 1, a difference in colorCombiner[1] leaves the keys
    // equal.
    for (int i = 0; i < a.unitCount && i < kMaxSupportedTextureUnits; ++i)
    {
        if ((c = Compare(a.isCube[i], b.isCube[i]))) return c;
        if ((c = Compare(a.texGen[i], b.texGen[i]))) return c;
        if (!withCombiners)
            continue;
        if ((c = Compare(a.colorCombiner[i], b.colorCombiner[i]))) return c;
        if ((c = Compare(a.alphaCombiner[i], b.alphaCombiner[i]))) return c;
    }
    // Combiners and the alpha test do not reach the vertex text, so keys that differ in them alone
    // share a vertex shader.
    if (!withCombiners)
        return 0;
    if ((c = Compare(a.reserved, b.reserved))) return c;
    return Compare(a.alphaTest, b.alphaTest);
}

// Both operator< and operator== come from this, so the map's idea of an equal key and == cannot
// disagree.
int CompareFull(const FFProgramKeyGLES20& a, const FFProgramKeyGLES20& b)
{
    if (int c = CompareVertexHead(a, b))
        return c;
    return CompareUnits(a, b, true);
}

// Makes std::map treat two keys as one entry when neither is less in the vertex ordering. The
// stored key is the first one that needed the shader, so its combiner and alpha-test fields say
// nothing about later users.
struct VertexKeyOrder
{
    bool operator()(const FFProgramKeyGLES20& a, const FFProgramKeyGLES20& b) const { return VertexKeyLess(a, b); }
};
struct FragmentKeyOrder
{
    bool operator()(const FFProgramKeyGLES20& a, const FFProgramKeyGLES20& b) const { return FragmentKeyLess(a, b); }
};

// Process-wide and main thread only; emptied by ClearFFPrograms.
std::map<FFProgramKeyGLES20, FFProgramGLES20*>& ProgramCache()
{
    static std::map<FFProgramKeyGLES20, FFProgramGLES20*> cache;
    return cache;
}
// The values are GL shader names owned by this cache. Several programs may hold a copy of the same
// name, so a shader must not be deleted along with one of them.
std::map<FFProgramKeyGLES20, GLuint, VertexKeyOrder>& VertexShaderCache()
{
    static std::map<FFProgramKeyGLES20, GLuint, VertexKeyOrder> cache;
    return cache;
}
std::map<FFProgramKeyGLES20, GLuint, FragmentKeyOrder>& FragmentShaderCache()
{
    static std::map<FFProgramKeyGLES20, GLuint, FragmentKeyOrder> cache;
    return cache;
}

std::string Num(int value)
{
    return std::to_string(value);
}

// ---- vertex program pieces ----

void AppendLightingFunctions(std::string& s, const FFProgramKeyGLES20& key, const char* diffuseSrc)
{
    // This text must follow the declaration of _glesFrontMaterial, which the functions read by
    // name. When diffuseSrc is "vertexColor" it means the functions' own parameter, which is why
    // the vertex colour is passed down to computeLighting.
    s += "struct LightSourceParameters {\n";
    s += "    vec4 diffuse;\n";
    s += "    vec4 position;\n";
    s += "    vec3 spotDirection;\n";
    s += "    vec4 atten;\n";
    s += "};\n";
    s += "uniform vec4 glstate_lightmodel_ambient;\n";
    for (int i = 0; i < kGLES20MaxLights; ++i)
    {
        s += "uniform vec4 zorva_LightColor" + Num(i) + ";\n";
        s += "uniform vec4 zorva_LightPosition" + Num(i) + ";\n";
        s += "uniform vec4 glstate_light" + Num(i) + "_spotDirection;\n";
        s += "uniform vec4 zorva_LightAtten" + Num(i) + ";\n";
    }
    s += "uniform mat3 _glesNormalMatrix;\n";

    s += "\nvec3 direction (vec4 from, vec4 to)\n";
    s += "{\n";
    // The difference of two homogeneous points, each scaled by the other's w. For a light with w 0
    // the second term vanishes: from (5, 0, 0, 1) to (0, 0, 1, 0) gives (0, 0, 1), a pure
    // direction.
    s += "    return (to.xyz * from.w - from.xyz * to.w);\n";
    s += "}\n";

    s += "\nvec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 vertexColor)\n";
    s += "{\n";
    s += "    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n";
    s += std::string("    vec3 color = NdotL * ") + diffuseSrc + ".rgb * light.diffuse.rgb;\n";
    if (key.specular)
    {
        // The guard keeps highlights off surfaces turned away from the light, where HdotN could
        // still be positive. The half vector takes a fixed (0, 0, 1) as the direction to the
        // viewer, so it needs no eye position.
        s += "    if (NdotL > 0.0)\n";
        s += "    {\n";
        s += "        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));\n";
        s += "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n";
        s += "        color += pow(HdotN, _glesFrontMaterial.shininess) * _glesFrontMaterial.specular.rgb * light.diffuse.rgb;\n";
        s += "    }\n";
    }
    s += "    return color;\n";
    s += "}\n";

    s += "\nvec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)\n";
    s += "{\n";
    // Used as a direction without normalising, so the position must already have unit length for
    // NdotL to be a cosine.
    s += "    vec3 dirToLight = light.position.xyz;\n";
    s += "    return clamp(computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n";
    s += "}\n";

    s += "\nvec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 vertexColor)\n";
    s += "{\n";
    s += "    vec3 dirToLight = direction(eyePosition, light.position);\n";
    // The squared length is taken before the vector is normalised, because attenuation needs the
    // real distance. With atten.z 0.25 and a distance of 2, att is 1 / (1 + 0.25 * 4) = 0.5.
    s += "    float distSqr = dot(dirToLight, dirToLight);\n";
    s += "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n";
    s += "    dirToLight *= inversesqrt(distSqr);\n";
    // dirToLight runs from the vertex to the light, so spotDirection has to point the same way for
    // rho to be positive. With atten.x 0.5 and atten.y 2, rho 0.75 gives a spotAtt of 0.5, and rho
    // 0.5 or less gives 0.
    s += "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n";
    s += "    float spotAtt = (rho - light.atten.x) * light.atten.y;\n";
    s += "    spotAtt = clamp(spotAtt, 0.0, 1.0);\n";
    s += "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n";
    s += "}\n";
}

// ---- fragment program pieces ----

enum CombinerChannel
{
    // The values index the swizzle and target tables below, so the order must match theirs; the
    // static_asserts check only the table sizes.
    kChannelRGBA,
    kChannelRGB,
    kChannelAlpha,
};

const char* VecN(CombinerChannel channel)
{
    return channel == kChannelRGBA ? "vec4" : (channel == kChannelRGB ? "vec3" : "float");
}

std::string CombinerArgument(int source, int operand, int unit, CombinerChannel channel)
{
    // The swizzle goes outside the parentheses, so a complement covers the whole vec4 before
    // components are picked. Source 1 with operand 3 for kChannelRGB gives "(vec4(1.0) -
    // texture).aaa".
    std::string s = "(";
    if (operand == 2 || operand == 3)
        s += "vec4(1.0) - ";
    switch (source)
    {
    case 0: s += "prev"; break;
    case 1: s += "texture"; break;
    case 2: s += "_glesTextureEnvColor" + Num(unit); break;
    case 3: s += "v_color"; break;
    default:
        // An unknown source is reported and replaced by white, so the generated text still has a
        // valid term here.
        ConsolePrintf("Error: Unsupported combiner source %d\n", source);
        s += "vec4(1.0)";
        break;
    }
    s += ")";
    const bool alphaOperand = operand == 1 || operand == 3;
    static const char* const kColorSwizzles[] = {".rgba", ".rgb", ".a"};
    static_assert(std::size(kColorSwizzles) == kChannelAlpha + 1, "one swizzle per combiner channel");
    static const char* const kAlphaSwizzles[] = {".aaaa", ".aaa", ".a"};
    static_assert(std::size(kAlphaSwizzles) == kChannelAlpha + 1, "one swizzle per combiner channel");
    s += alphaOperand ? kAlphaSwizzles[channel] : kColorSwizzles[channel];
    return s;
}

void AppendCombinerStatement(std::string& s, uint32_t word, int unit, CombinerChannel channel)
{
    const int sourceA = (word >> kCombinerArg0SourceShift) & kCombinerSourceMask;
    const int operandA = (word >> kCombinerArg0OperandShift) & 0x3F;
    const int sourceB = (word >> kCombinerArg1SourceShift) & kCombinerSourceMask;
    const int operandB = (word >> kCombinerArg1OperandShift) & 0x3F;
    const int operationByte = (word >> kCombinerOperationShift) & 0xFF;
    const int scale = (word >> kCombinerScaleShift) & 0xFF;
    // The third argument is always taken in its alpha form.
    const int sourceC = (word >> kCombinerArg2SourceShift) & kCombinerSourceMask;
    // Setting the low bit maps operand 0 to 1 and 2 to 3, which turns a colour operand into its
    // alpha form and keeps the complement.
    const int operandC = ((word >> kCombinerArg2OperandShift) & 0x7) | 1;

    int operation = operationByte;
    // With the flag set the operation byte is ignored and two form bits choose instead: 0
    // interpolates, 1 is a * c + b and 3 is a * c - b. Codes 8 and 9 stand for the last two in the
    // switch below.
    if (word & kCombinerThreeArgFlag)
    {
        switch ((word >> kCombinerThreeArgFormShift) & 0x3)
        {
        case 0: operation = kCombinerInterpolate; break;
        case 1: operation = 8; break;
        case 3: operation = 9; break;
        default:
            ErrorString("Combiner function not supported by OpenGLES, defaulting to LERP!");
            operation = kCombinerInterpolate;
            break;
        }
    }

    if (operation == kCombinerDot3 || operation == kCombinerDot3RGBA)
    {
        // The colour call of a dot product writes all four components, so the alpha call emits
        // nothing. If the alpha word holds another operation, its statement comes afterwards and
        // replaces color.a.
        if (channel == kChannelAlpha)
            return;
        channel = kChannelRGBA;
    }

    const std::string a = CombinerArgument(sourceA, operandA, unit, channel);
    const std::string b = CombinerArgument(sourceB, operandB, unit, channel);
    std::string expression;
    switch (operation)
    {
    case kCombinerReplace:
        expression = a;
        break;
    case kCombinerModulate:
        expression = a + " * " + b;
        break;
    case kCombinerAdd:
        expression = "(" + a + " + " + b + ")";
        break;
    case kCombinerAddSigned:
        expression = "(" + a + " + " + b + " - " + VecN(channel) + "(0.5)" + ")";
        break;
    case kCombinerSubtract:
        expression = "(" + a + " - " + b + ")";
        break;
    case kCombinerInterpolate:
        // mix(b, a, c) is b * (1 - c) + a * c, so the swapped order makes c the weight of a: with
        // c 0.25 the result is a quarter a and three quarters b.
        expression = "mix(" + b + ", " + a + ", " + CombinerArgument(sourceC, operandC, unit, kChannelAlpha) + ")";
        break;
    case kCombinerDot3:
        // The arguments are built again as rgb, since the dot product runs over three components.
        // Subtracting 0.5 and scaling by 4 reads 0..1 as -1..1: two arguments of (0.5, 0.5, 1.0)
        // give 4 * 0.25 = 1.0. Alpha is argument A's.
        expression = std::string("vec4") + "(vec3(4.0 * dot(" + CombinerArgument(sourceA, operandA, unit, kChannelRGB) +
            " - vec3(0.5), " + CombinerArgument(sourceB, operandB, unit, kChannelRGB) + " - vec3(0.5))), " +
            CombinerArgument(sourceA, operandA, unit, kChannelAlpha) + ")";
        break;
    case kCombinerDot3RGBA:
        expression = std::string("vec4") + "(4.0 * dot(" + CombinerArgument(sourceA, operandA, unit, kChannelRGB) +
            " - vec3(0.5), " + CombinerArgument(sourceB, operandB, unit, kChannelRGB) + " - vec3(0.5)))";
        break;
    case 8:
        expression = "(" + a + " * " + CombinerArgument(sourceC, operandC, unit, channel) + " + " + b + ")";
        break;
    case 9:
        expression = "(" + a + " * " + CombinerArgument(sourceC, operandC, unit, channel) + " - " + b + ")";
        break;
    default:
        ErrorString(FormatString("Error: Unsupported combiner operation %d\n", operation));
        expression = std::string(VecN(channel)) + "(1.0)";
        break;
    }

    static const char* const kTargets[] = {"", ".rgb", ".a"};
    static_assert(std::size(kTargets) == kChannelAlpha + 1, "one target per combiner channel");
    s += std::string("        color") + kTargets[channel] + " = " + expression;
    // The factor must apply to the whole expression, which is why the sums above carry their own
    // parentheses. A scale of 2 appends " * float(2.0)".
    if (scale != 1)
        s += " * float(" + Num(scale) + ".0)";
    s += ";\n";
}

// Gives the comparison under which a fragment is dropped, the opposite of the one that passes.
// Null means no test, and the generator then emits neither the reference uniform nor the discard.
const char* RejectingOperator(int alphaTest)
{
    switch (alphaTest)
    {
    case kFuncLess: return ">=";
    case kFuncEqual: return "!=";
    case kFuncLEqual: return ">";
    case kFuncGreater: return "<=";
    case kFuncNotEqual: return "==";
    case kFuncGEqual: return "<";
    default: return nullptr;
    }
}
} // namespace

bool operator<(const FFProgramKeyGLES20& a, const FFProgramKeyGLES20& b)
{
    return CompareFull(a, b) < 0;
}

bool operator==(const FFProgramKeyGLES20& a, const FFProgramKeyGLES20& b)
{
    return CompareFull(a, b) == 0;
}

bool VertexKeyLess(const FFProgramKeyGLES20& a, const FFProgramKeyGLES20& b)
{
    int c = CompareVertexHead(a, b);
    if (c == 0)
        c = CompareUnits(a, b, false);
    return c < 0;
}

bool FragmentKeyLess(const FFProgramKeyGLES20& a, const FFProgramKeyGLES20& b)
{
    return CompareUnits(a, b, true) < 0;
}

std::string GenerateVertexProgram(const FFProgramKeyGLES20& key)
{
    // The loops index the per-unit arrays directly up to this count, so it must not exceed
    // kMaxSupportedTextureUnits.
    const int units = key.unitCount;
    bool anyCubeReflect = false;
    for (int i = 0; i < units; ++i)
        if (key.texGen[i] == kTexGenCubeReflect)
            anyCubeReflect = true;
    const bool lit = key.lighting != 0;
    // Covers the uses of eyePosition below: spot lighting, fog and cube reflection. A new use must
    // be added here too, or the shader would name an undeclared variable. The fog test relies on
    // the modes that need it being no lower than kFogLinear.
    const bool needsEye = (lit && key.lightCount >= 1 && !key.onlyDirectional) || key.fogMode >= kFogLinear || anyCubeReflect;
    const char* diffuseSrc = key.ambientDiffuseFromVertex ? "vertexColor" : "_glesFrontMaterial.diffuse";
    const char* ambientSrc = key.ambientDiffuseFromVertex ? "vertexColor" : "_glesFrontMaterial.ambient";
    const char* emissionSrc = key.emissionFromVertex ? "vertexColor" : "_glesFrontMaterial.emission";

    std::string s;
    s.reserve(4096);
    // Matrices, attributes, colour, fog.
    s += "uniform highp mat4 glstate_matrix_mvp;\n";
    if (needsEye)
        s += "uniform highp mat4 glstate_matrix_modelview0;\n";
    s += "attribute highp vec4 _glesVertex;\n";
    s += "attribute mediump vec3 _glesNormal;\n";
    s += key.useConstantColor ? "uniform lowp vec4 _glesFFColor;\n" : "attribute lowp vec4 _glesColor;\n";
    s += "varying lowp vec4 v_color;\n";
    if (key.fogMode >= kFogLinear)
    {
        s += "uniform highp vec4 _glesFogParams;\n";
        s += "varying lowp float _glesFogFactor;\n";
    }

    // Per unit.
    for (int i = 0; i < units; ++i)
    {
        const std::string n = Num(i);
        s += "attribute highp vec4 _glesMultiTexCoord" + n + ";\n";
        // The order of these tests, cube, then object space, then plain 2D, is repeated in main
        // and in GenerateFragmentProgram. A varying's name and type must match in both shaders for
        // the program to link.
        if (key.isCube[i])
            s += "varying highp vec3 v_texCoord" + n;
        else if (key.texGen[i] == kTexGenObject)
            s += "varying highp vec4 v_texGenObjCoord" + n;
        else
            s += "varying highp vec2 v_texCoord" + n;
        s += ";\n";
        s += "uniform highp mat4 glstate_matrix_texture" + n + ";\n";
    }

    // Lighting declarations.
    if (lit)
    {
        s += "struct LightModelParameters {\n";
        s += "    vec4 ambient;\n";
        s += "};\n";
        s += "struct MaterialParameters {\n";
        s += "    vec4 emission;\n";
        s += "    vec4 ambient;\n";
        s += "    vec4 diffuse;\n";
        s += "    vec4 specular;\n";
        s += "    float shininess;\n";
        s += "};\n";
        s += "uniform LightModelParameters _glesLightModel;\n";
        s += "uniform MaterialParameters _glesFrontMaterial;\n";
        if (key.lightCount >= 1)
            AppendLightingFunctions(s, key, diffuseSrc);
    }

    // The main function: position, vertex colour, eye position where needed.
    s += "\nvoid main()\n";
    s += "{\n";
    s += "    gl_Position = glstate_matrix_mvp * _glesVertex;\n";
    s += key.useConstantColor ? "    vec4 vertexColor = _glesFFColor;\n" : "    vec4 vertexColor = _glesColor;\n";
    if (needsEye)
        s += "    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n";

    // Texture coordinates.
    bool reflectNormalDeclared = false;
    for (int i = 0; i < units; ++i)
    {
        const std::string n = Num(i);
        const std::string matrix = "glstate_matrix_texture" + n;
        if (key.isCube[i])
        {
            s += "    v_texCoord" + n + " = " + "vec3(" + matrix + " * _glesMultiTexCoord" + n + ");\n";
            if (key.texGen[i] == kTexGenCubeReflect)
            {
                // A second reflecting unit reuses the first one's variable:
                // declaring it twice would not compile.
                s += reflectNormalDeclared ? "    n = v_texCoord" + n + ".xyz;\n" : "    vec3 n = v_texCoord" + n + ".xyz;\n";
                reflectNormalDeclared = true;
                // The transformed texture coordinate acts as the normal, and the reflected vector
                // then overwrites it in the same varying.
                s += "    v_texCoord" + n + " = reflect(eyePosition.xyz * eyePosition.w, n);\n";
            }
        }
        else if (key.texGen[i] == kTexGenObject)
        {
            // The division by w is left to the fragment shader, because a coordinate divided per
            // vertex does not interpolate correctly when w varies across a triangle.
            s += "    v_texGenObjCoord" + n + " = " + "(" + matrix + " * _glesMultiTexCoord" + n + ").xyzw;\n";
        }
        else
        {
            s += "    vec4 tmpTexCoord" + n + " = (" + matrix + " * _glesMultiTexCoord" + n + ").xyzw;\n";
            s += "    v_texCoord" + n + " = tmpTexCoord" + n + ".xy / tmpTexCoord" + n + ".w;\n";
        }
    }

    // Fog.
    switch (key.fogMode)
    {
    case kFogLinear:
        s += "\tfloat fogFragCoord = length(eyePosition.xyz);\n";
        // A factor of 1 leaves the colour unfogged and 0 is full fog. With _glesFogParams.z -0.1
        // and w 1.5, a distance of 5 gives 1, 10 gives 0.5 and 15 gives 0.
        s += "\t_glesFogFactor = clamp(_glesFogParams.z * fogFragCoord + _glesFogParams.w, 0.0, 1.0);\n";
        break;
    case kFogExp:
        s += "\tfloat fogFragCoord = length(eyePosition.xyz);\n";
        s += "\tfloat _fogArg = _glesFogParams.y * fogFragCoord;\n";
        s += "\t_glesFogFactor = clamp(exp2(-_fogArg), 0.0, 1.0);\n";
        break;
    case kFogExp2:
        s += "\tfloat fogFragCoord = length(eyePosition.xyz);\n";
        s += "\tfloat _fogArg = _glesFogParams.x * fogFragCoord;\n";
        // Squaring the argument keeps near distances clearer and thickens the fog faster further
        // out: with x 0.1 the factor is 1/2 at distance 10 and 1/16 at distance 20.
        s += "\t_glesFogFactor = clamp(exp2(-_fogArg*_fogArg), 0.0, 1.0);\n";
        break;
    default:
        break;
    }

    // Colour.
    if (!lit)
    {
        s += "    v_color = vertexColor;\n";
    }
    else
    {
        s += std::string("    vec3 color        = ") + emissionSrc + ".rgb + " + ambientSrc + ".rgb * _glesLightModel.ambient.rgb;\n";
        if (key.lightCount >= 1)
        {
            s += "    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);\n";
            // The first bound keeps a larger lightCount from naming uniforms that
            // AppendLightingFunctions does not declare.
            for (int i = 0; i < kGLES20MaxLights && i < key.lightCount; ++i)
            {
                const std::string n = Num(i);
                s += "    LightSourceParameters light" + n + ";\n";
                s += "    light" + n + ".diffuse = zorva_LightColor" + n + ";\n";
                s += "    light" + n + ".position = zorva_LightPosition" + n + ";\n";
                s += "    light" + n + ".spotDirection = glstate_light" + n + "_spotDirection.xyz;\n";
                s += "    light" + n + ".atten = zorva_LightAtten" + n + ";\n";
                // computeSpotLight takes eyePosition, so this choice has to agree with needsEye
                // above.
                if (key.onlyDirectional)
                    s += "    color += computeDirLight(light" + n + ", eyeNormal, vertexColor);\n";
                else
                    s += "    color += computeSpotLight(light" + n + ", eyePosition, eyeNormal, vertexColor);\n";
            }
        }
        s += std::string("    float alpha = ") + diffuseSrc + ".a;\n";
        s += "    v_color = vec4(color, alpha);\n";
    }
    s += "}\n";
    return s;
}

std::string GenerateFragmentProgram(const FFProgramKeyGLES20& key)
{
    const int units = key.unitCount;
    const char* rejecting = RejectingOperator(key.alphaTest);
    const bool alphaOn = rejecting != nullptr;

    std::string s;
    s.reserve(2048);
    // The colour, alpha-test and fog inputs.
    s += "varying lowp vec4 v_color;\n";
    if (alphaOn)
        s += "uniform lowp float _glesAlphaTestReference;\n";
    if (key.fogMode >= kFogLinear)
    {
        s += "uniform lowp vec4 _glesFogColor;\n";
        s += "varying lowp float _glesFogFactor;\n";
    }

    // One texture and its constant colour per unit.
    for (int i = 0; i < units; ++i)
    {
        const std::string n = Num(i);
        if (key.isCube[i])
        {
            s += "varying highp vec3 v_texCoord" + n + ";\n";
            s += "uniform samplerCube u_sampler" + n + ";\n";
        }
        else
        {
            s += key.texGen[i] == kTexGenObject ? "varying highp vec4 v_texGenObjCoord" + n : "varying highp vec2 v_texCoord" + n;
            s += ";\n";
            s += "uniform sampler2D u_sampler" + n + ";\n";
        }
        s += "uniform mediump vec4 _glesTextureEnvColor" + n + ";\n";
    }

    // The main function: the vertex colour, object-space texture coordinates projected.
    s += "\nvoid main()\n";
    s += "{\n";
    // With no units, this copy of the vertex colour goes straight to the alpha test and fog.
    s += "    lowp vec4 color = v_color;\n";
    for (int i = 0; i < units; ++i)
    {
        if (key.isCube[i] || key.texGen[i] != kTexGenObject)
            continue;
        const std::string n = Num(i);
        // Declares a local under the name a plain 2D varying would have, so the combiner code can
        // sample v_texCoord in both cases.
        s += "\thighp vec2 v_texCoord" + n + " = v_texGenObjCoord" + n + ".xy / v_texGenObjCoord" + n + ".w;\n";
    }

    // Combiners.
    for (int i = 0; i < units; ++i)
    {
        const std::string n = Num(i);
        // Each unit gets its own block, so the names texture and prev can be declared again for
        // the next one.
        s += "    {\n        /* Combiner " + n + " */\n";
        s += std::string("        lowp vec4 texture = ") + (key.isCube[i] ? "textureCube" : "texture2D") +
            "(u_sampler" + n + ", v_texCoord" + n + ");\n";
        // Copied before color is assigned: a separate alpha statement must read the previous
        // unit's result, not the rgb that the colour statement has just written.
        s += std::string("        lowp vec4 prev = ") + (i == 0 ? "v_color" : "color") + ";\n";
        if (key.colorCombiner[i] == key.alphaCombiner[i])
        {
            AppendCombinerStatement(s, key.colorCombiner[i], i, kChannelRGBA);
        }
        else
        {
            AppendCombinerStatement(s, key.colorCombiner[i], i, kChannelRGB);
            AppendCombinerStatement(s, key.alphaCombiner[i], i, kChannelAlpha);
        }
        s += "    }\n";
    }

    // The alpha test, then fog.
    if (alphaOn)
    {
        // The test sees the alpha left by the last combiner. Fog mixes only rgb, so it does not
        // change the value tested here.
        s += std::string("    if (color.a ") + rejecting + "_glesAlphaTestReference)\n";
        s += "        discard;\n";
    }
    if (key.fogMode >= kFogLinear)
        s += "    gl_FragColor = vec4 (mix(_glesFogColor.rgb, color.rgb, _glesFogFactor), color.a);\n";
    else
        s += "    gl_FragColor = color;\n";
    s += "}\n";
    return s;
}

FFProgramGLES20* GetFFProgram(const FFProgramKeyGLES20& key)
{
    std::map<FFProgramKeyGLES20, FFProgramGLES20*>& programs = ProgramCache();
    std::map<FFProgramKeyGLES20, FFProgramGLES20*>::iterator found = programs.find(key);
    // The pointer belongs to the cache and stays valid until ClearFFPrograms. Entries are stored
    // whatever the link result, so a failed program is handed out again without another attempt.
    if (found != programs.end())
        return found->second;

    // A shader that failed to compile stays cached: later keys do not retry it.
    std::map<FFProgramKeyGLES20, GLuint, VertexKeyOrder>::iterator vs = VertexShaderCache().find(key);
    // For two keys that differ only in alphaTest, the second finds its vertex shader here,
    // compiles just a fragment shader and links a program of its own.
    if (vs == VertexShaderCache().end())
    {
        const GLuint shader = gGL.glCreateShader(GL_VERTEX_SHADER);
        CompileShaderSource(shader, GenerateVertexProgram(key).c_str());
        vs = VertexShaderCache().emplace(key, shader).first;
    }
    std::map<FFProgramKeyGLES20, GLuint, FragmentKeyOrder>::iterator fs = FragmentShaderCache().find(key);
    if (fs == FragmentShaderCache().end())
    {
        const GLuint shader = gGL.glCreateShader(GL_FRAGMENT_SHADER);
        CompileShaderSource(shader, GenerateFragmentProgram(key).c_str());
        fs = FragmentShaderCache().emplace(key, shader).first;
    }

    FFProgramGLES20* program = new FFProgramGLES20();
    program->vertexShader = vs->second;
    program->fragmentShader = fs->second;
    program->program = LinkFFProgram(program->vertexShader, program->fragmentShader, program->params);
    programs.emplace(key, program);
    return program;
}

void ClearFFPrograms()
{
    // Deleting a shader that is still attached to a program only marks it, and GL frees it once
    // the program goes. Walking the shader caches deletes each name once, however many programs
    // share it.
    for (const auto& entry : VertexShaderCache())
        gGL.glDeleteShader(entry.second);
    for (const auto& entry : FragmentShaderCache())
        gGL.glDeleteShader(entry.second);
    for (const auto& entry : ProgramCache())
    {
        // A failed link leaves no GL program to delete, but its entry is still freed. Pointers
        // obtained from GetFFProgram dangle from here on, so holders must drop them.
        if (entry.second->program != 0)
            DeleteGLES20Program(entry.second->program);
        delete entry.second;
    }
    VertexShaderCache().clear();
    FragmentShaderCache().clear();
    ProgramCache().clear();
}

FFProgramCacheSizes GetFFProgramCacheSizes()
{
    // A shader is added only on the way to a new program, so neither shader count exceeds the
    // program count.
    return FFProgramCacheSizes{ProgramCache().size(), VertexShaderCache().size(), FragmentShaderCache().size()};
}

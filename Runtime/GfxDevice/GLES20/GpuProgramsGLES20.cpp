/*
 * Turns GLSL source into linked GL programs and feeds them their uniforms. A pass source is split
 * into vertex and fragment text, compiled and linked as variant 0, and its active uniforms are
 * recorded as parameters, with built-in GLSL names translated to engine names through one shared
 * table. Apply makes a variant current, then looks up the recorded values in the device's built-in
 * arrays or through the shader library hooks and uploads them. When fog is on, it first builds a
 * fogged copy by patching the stored text. Generated fixed-function programs use the same table
 * and upload code but are linked by LinkFFProgram. The capability record must be filled and a GL
 * context current before programs are built.
 */
#include "Runtime/GfxDevice/GLES20/GpuProgramsGLES20.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Utilities/LogAssert.h"

// Goes in front of both stages, so the line numbers in a GLSL log count these three lines too,
// plus the precision line in a fragment shader.
const char* const kGLSLShaderHeader = "#define IN_HIGHP highp\n#define IN_MEDIUMP mediump\n#define IN_LOWP lowp\n";
// GLSL ES gives fragment shaders no default float precision; without this line an unqualified
// float there would not compile.
const char* const kGLSLFragmentPrecision = "precision mediump float;\n";

namespace
{
// The vertex inputs every program of this device reads: name, GL location
// (-1 never bound), channel name, ChannelAssigns target.
struct GLESAttribute
{
    const char* name;
    // Must be below the device's vertex attribute limit to be used; the binding loops compare it
    // with MaxVertexAttributes().
    int location;
    const char* channel;
    int slot;
};

// For the texture coordinate rows the location is the slot minus 2 (slot 5 at location 3, slot 12
// at location 10). The tangent code in CompileVertex relies on that distance, so change both
// together. The row with location -1 is skipped by both loops that bind attributes.
const GLESAttribute kGLESAttributes[] = {
    {"_glesVertex", 0, "Vertex", kVertexCompVertex},
    {"_glesColor", 1, "Color", kVertexCompColor},
    {"_glesNormal", 2, "Normal", kVertexCompNormal},
    {"_gles_unused__", -1, nullptr, kVertexCompTexCoord},
    {"_glesMultiTexCoord0", 3, "TexCoord", 5},
    {"_glesMultiTexCoord1", 4, "TexCoord1", 6},
    {"_glesMultiTexCoord2", 5, "TexCoord2", 7},
    {"_glesMultiTexCoord3", 6, "TexCoord3", 8},
    {"_glesMultiTexCoord4", 7, "TexCoord4", 9},
    {"_glesMultiTexCoord5", 8, "TexCoord5", 10},
    {"_glesMultiTexCoord6", 9, "TexCoord6", 11},
    {"_glesMultiTexCoord7", 10, "TexCoord7", 12},
};

// These two names also stand inside the text that PatchProgramForFog inserts and must match it.
// InspectUniforms leaves them out of the parameters because Apply uploads them from the device's
// fog state.
const char* const kFogParamsUniform = "_zorva_FogParams";
const char* const kFogColorUniform = "_zorva_FogColor";

// A row holds the GLSL name, the engine name, the index of the built-in matrix or vector, and the
// value's type. Indices are computed by adding to a first enum value, so the enum blocks for
// texture matrices, lights, materials and environment colours must stay consecutive.
std::vector<GLESBuiltinUniform> BuildBuiltinUniforms()
{
    std::vector<GLESBuiltinUniform> table = {
        {"gl_ProjectionMatrix", "glstate_matrix_projection", kShaderInstanceMatP, kGLESBuiltinMatrix4},
        {"_glesNormalMatrix", "_glesNormalMatrix", kShaderInstanceMatNormalMatrix, kGLESBuiltinMatrix3},
        {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp", kShaderInstanceMatMVP, kGLESBuiltinMatrix4},
        {"gl_ModelViewMatrixTranspose", "glstate_matrix_transpose_modelview0", kShaderInstanceMatTransMV, kGLESBuiltinMatrix4},
        {"gl_ModelViewMatrixInverseTranspose", "glstate_matrix_invtrans_modelview0", kShaderInstanceMatInvTransMV, kGLESBuiltinMatrix4},
        {"gl_ModelViewMatrix", "glstate_matrix_modelview0", kShaderInstanceMatMV, kGLESBuiltinMatrix4},
    };
    // The names live as long as the process.
    static std::vector<std::string> names;
    // The table stores c_str() pointers into these strings, and a reallocation could move the
    // short ones. The reserved count therefore has to cover three names per texture unit plus two
    // per light field and light; raise it when adding generated names.
    names.reserve(64);
    auto name = [](const std::string& text) {
        names.push_back(text);
        return names.back().c_str();
    };
    for (int i = 0; i < kMaxSupportedTextureUnits; ++i)
        table.push_back({name("gl_TextureMatrix" + std::to_string(i)), name("glstate_matrix_texture" + std::to_string(i)),
                         kShaderInstanceMatTexture0 + i, kGLESBuiltinMatrix4});
    table.push_back({"_glesAlphaTestReference", "_glesAlphaTestReference", kShaderVecFFAlphaTestRef, kGLESBuiltinFloat});
    // The light vectors stand field by field, one vector per light, up to the light model's ambient.
    struct LightField
    {
        const char* field;
        const char* engineName;
        int firstVector;
    };
    static const LightField kLightFields[] = {
        {"diffuse", "zorva_LightColor%d", kShaderVecLightColor0},
        {"position", "zorva_LightPosition%d", kShaderVecLightPosition0},
        {"spotDirection", "glstate_light%d_spotDirection", kShaderVecLightSpotDirection0},
        {"atten", "zorva_LightAtten%d", kShaderVecLightAtten0},
    };
    // The number of lights is the distance between the colour block and the position block, which
    // follows it directly. The assertion then checks that the rows above exactly fill the range up
    // to the ambient vector.
    constexpr int lightCount = kShaderVecLightPosition0 - kShaderVecLightColor0;
    static_assert(std::size(kLightFields) * lightCount == kShaderVecLightModelAmbient - kShaderVecLightColor0,
                  "one row per light field");
    // For example, the "diffuse" row with i = 2 yields "_glesLightSource[2].diffuse",
    // "zorva_LightColor2" and the vector kShaderVecLightColor0 + 2.
    for (const LightField& field : kLightFields)
        for (int i = 0; i < lightCount; ++i)
            table.push_back({name(FormatString("_glesLightSource[%d].%s", i, field.field)),
                             name(FormatString(field.engineName, i)), field.firstVector + i, kGLESBuiltinVector});
    table.push_back({"_glesLightModel.ambient", "glstate_lightmodel_ambient", kShaderVecLightModelAmbient, kGLESBuiltinVector});
    // The material colours, from the emission up to the shininess.
    static const char* const kMaterialNames[] = {"_glesFrontMaterial.emission", "_glesFrontMaterial.ambient",
                                                 "_glesFrontMaterial.diffuse", "_glesFrontMaterial.specular"};
    // Guards the loop below, which pairs names with vectors by position: a material colour added
    // to the enum without a name here stops the build.
    static_assert(std::size(kMaterialNames) == kShaderVecFFMatShininess - kShaderVecFFMatEmission,
                  "one name per material colour");
    for (int i = 0; i < (int)std::size(kMaterialNames); ++i)
        table.push_back({kMaterialNames[i], kMaterialNames[i], kShaderVecFFMatEmission + i, kGLESBuiltinVector});
    table.push_back({"_glesFrontMaterial.shininess", "_glesFrontMaterial.shininess", kShaderVecFFMatShininess, kGLESBuiltinFloat});
    table.push_back({"_glesFogColor", "_glesFogColor", kShaderVecFFFogColor, kGLESBuiltinVector});
    table.push_back({"_glesFogParams", "_glesFogParams", kShaderVecFFFogParams, kGLESBuiltinVector});
    table.push_back({"_glesFFColor", "_glesFFColor", kShaderVecFFColor, kGLESBuiltinVector});
    for (int i = 0; i < kMaxSupportedTextureUnits; ++i)
    {
        // One string serves as both GLSL and engine name, so the uniform is registered under the
        // name it already has.
        const char* envColor = name("_glesTextureEnvColor" + std::to_string(i));
        table.push_back({envColor, envColor, kShaderVecFFTextureEnvColor0 + i, kGLESBuiltinVector});
    }
    return table;
}

const std::vector<GLESBuiltinUniform>& BuiltinUniforms()
{
    // Built on the first call and never changed afterwards, so pointers to its rows stay valid
    // while the program runs.
    static const std::vector<GLESBuiltinUniform> table = BuildBuiltinUniforms();
    return table;
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The end of the statement that contains pos: past the next ';' and every
// line break right after it; npos when the text ends first.
size_t FindStatementEnd(const std::string& text, size_t pos)
{
    size_t end = text.find(';', pos);
    if (end == std::string::npos)
        return std::string::npos;
    ++end;
    while (end < text.size() && (text[end] == '\r' || text[end] == '\n'))
        ++end;
    // A statement with nothing after it also gives npos, since callers insert text at the result
    // and expect something to follow. For "a = b;\n}" searched from 0 the result is 7, the closing
    // brace; for "a = b;\n" it is npos.
    return end < text.size() ? end : std::string::npos;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // string cannot loop. An empty search string is not allowed for.
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

void CopyUpper3x3(const float* m, float out[9])
{
    // Both matrices are column by column: elements 0, 1, 2, 4, 5, 6, 8, 9 and 10 of the 4x4 matrix
    // are kept.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            out[column * 3 + row] = m[column * 4 + row];
}

int PropertyKind(int propertyID)
{
    // A property ID carries its kind in these bits and, for built-in properties, the array index
    // in the bits under kShaderPropBuiltinIndexMask.
    return propertyID & kShaderPropBuiltinKindMask;
}

// The vector of a property: a built-in one from the device, any other from
// the shader library; absent properties read as zeros.
void LookupVectorValue(const GfxDevice& device, const Vorlex::PropertySheet* sheet, int propertyID, float out[4])
{
    if (propertyID != kShaderPropertyNone && PropertyKind(propertyID) == kShaderPropBuiltinVectorBit)
    {
        const int index = propertyID & kShaderPropBuiltinIndexMask;
        // An index past the built-in range is not read from the array; it falls through to the
        // zeros and the hook below.
        if (index < kShaderVecCount)
        {
            const Vector4f& v = device.builtinParamValues.vectors[index];
            out[0] = v.x; out[1] = v.y; out[2] = v.z; out[3] = v.w;
            return;
        }
    }
    // Zeroed before the hook runs, so the result is defined even when no hook is installed.
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    const GfxShaderLibraryHooks& hooks = GetGfxShaderLibraryHooks();
    if (hooks.lookupVector != nullptr)
        hooks.lookupVector(sheet, propertyID, out);
}

float LookupFloatValue(const GfxDevice& device, const Vorlex::PropertySheet* sheet, int propertyID)
{
    if (propertyID != kShaderPropertyNone && PropertyKind(propertyID) == kShaderPropBuiltinVectorBit)
    {
        // A built-in scalar, such as the shininess or the alpha test reference, is stored as the x
        // component of a built-in vector.
        float vector[4];
        LookupVectorValue(device, sheet, propertyID, vector);
        return vector[0];
    }
    float value = 0.0f;
    const GfxShaderLibraryHooks& hooks = GetGfxShaderLibraryHooks();
    if (hooks.lookupFloat != nullptr)
        hooks.lookupFloat(sheet, propertyID, &value);
    return value;
}

void LookupMatrixValue(const GfxDevice& device, const Vorlex::PropertySheet* sheet, int propertyID, float out[16])
{
    // Same order as for vectors: the device's own matrix first, then zeros that the library hook
    // may overwrite.
    if (propertyID != kShaderPropertyNone && PropertyKind(propertyID) == kShaderPropBuiltinMatrixBit)
    {
        const int index = propertyID & kShaderPropBuiltinIndexMask;
        if (index < kShaderMatCount)
        {
            std::memcpy(out, device.builtinParamValues.matrices[index].GetPtr(), 16 * sizeof(float));
            return;
        }
    }
    std::memset(out, 0, 16 * sizeof(float));
    const GfxShaderLibraryHooks& hooks = GetGfxShaderLibraryHooks();
    if (hooks.lookupMatrix != nullptr)
        hooks.lookupMatrix(sheet, propertyID, out);
}

void UploadParameterValues(GfxDeviceGLES20& device, const GpuProgramParameters& params, const Vorlex::PropertySheet* sheet)
{
    // glUniform writes to the current program, so the caller must have made the program owning
    // these locations current. Values are looked up anew on each call; nothing here remembers what
    // was uploaded before.
    for (const GpuProgramParameters::ValueParameter& p : params.vectorParams)
    {
        float value[4];
        // Scalars take the float lookup, because the shader library has separate hooks for floats
        // and vectors.
        if (p.dim == 1)
        {
            value[0] = LookupFloatValue(device, sheet, p.nameID);
            gGL.glUniform1fv(p.index, 1, value);
            continue;
        }
        LookupVectorValue(device, sheet, p.nameID, value);
        switch (p.dim)
        {
        case 2: gGL.glUniform2fv(p.index, 1, value); break;
        case 3: gGL.glUniform3fv(p.index, 1, value); break;
        default: gGL.glUniform4fv(p.index, 1, value); break;
        }
    }
    for (const GpuProgramParameters::MatrixParameter& p : params.matrixParams)
    {
        float value[16];
        LookupMatrixValue(device, sheet, p.nameID, value);
        // Parameters are registered as 3x3 or 4x4, so the other branch is the 4x4 case. The
        // transpose argument has to be GL_FALSE on ES 2.0.
        if (p.rows == 3 && p.cols == 3)
        {
            float m3[9];
            CopyUpper3x3(value, m3);
            gGL.glUniformMatrix3fv(p.index, 1, GL_FALSE, m3);
        }
        else
        {
            gGL.glUniformMatrix4fv(p.index, 1, GL_FALSE, value);
        }
    }
}

struct ActiveVariable
{
    // Names longer than this are cut by GL, and a cut name would no longer find its location.
    char name[1024];
    GLint size;
    GLenum type;
};

// Calls visit with each active uniform (or attribute) of a linked program.
template<class Visit>
void ForEachActiveVariable(GLuint program, bool attributes, Visit visit)
{
    // Starts at zero so that a failed query visits nothing.
    GLint count = 0;
    gGL.glGetProgramiv(program, attributes ? GL_ACTIVE_ATTRIBUTES : GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        ActiveVariable variable = {};
        GLsizei length = 0;
        (attributes ? gGL.glGetActiveAttrib : gGL.glGetActiveUniform)(program, i, sizeof(variable.name), &length,
                                                                         &variable.size, &variable.type, variable.name);
        variable.name[sizeof(variable.name) - 1] = '\0';
        visit(variable);
    }
}

// Registers one uniform (or one array element) by its GL type; samplers
// only where the program binds its own textures (textureCount given).
void AddUniformParam(GpuProgramParameters& params, GLint location, GLenum type, const char* name, int* textureCount)
{
    // Types without a case, such as integers, booleans and 2x2 matrices, are dropped: they get no
    // parameter and keep the value the program has. A new type also needs a branch in
    // UploadParameterValues.
    switch (type)
    {
    case GL_FLOAT: params.AddVectorParam(location, 1, name); break;
    case GL_FLOAT_VEC2: params.AddVectorParam(location, 2, name); break;
    case GL_FLOAT_VEC3: params.AddVectorParam(location, 3, name); break;
    case GL_FLOAT_VEC4: params.AddVectorParam(location, 4, name); break;
    case GL_FLOAT_MAT4: params.AddMatrixParam(location, name, 4, 4); break;
    case GL_FLOAT_MAT3: params.AddMatrixParam(location, name, 3, 3); break;
    case GL_SAMPLER_2D:
    case GL_SAMPLER_CUBE:
        // LinkFFProgram passes null because it has already tied its samplers to units by name.
        if (textureCount == nullptr)
            break;
        // Units are handed out 0, 1, 2 and so on in the order samplers are found. Apply uses a
        // texture's position in textureParams as its unit, so the two orders must stay the same.
        // The program must be current here.
        gGL.glUniform1i(location, *textureCount);
        params.AddTextureParam(*textureCount, name, type == GL_SAMPLER_2D ? kTexDim2D : kTexDimCUBE);
        ++*textureCount;
        break;
    default:
        break;
    }
}

// Reads the uniforms of a linked shader-pass program into params.
void InspectUniforms(GLuint program, GpuProgramParameters& params)
{
    // Needed before the walk, since registering a sampler sets its unit with glUniform1i on the
    // current program.
    UseGLES20Program(program);
    int textureCount = 0;
    ForEachActiveVariable(program, false, [&](ActiveVariable& uniform) {
        const char* name = uniform.name;
        // Uniforms starting with "gl_" belong to GLSL itself and have no location that could be
        // set.
        if (std::strcmp(name, kFogParamsUniform) == 0 || std::strcmp(name, kFogColorUniform) == 0 || StartsWith(name, "gl_"))
            return;
        GLint size = uniform.size;
        if (size < 2)
        {
            // The location is asked for under the GLSL name, while the parameter is registered
            // under the engine name: "_glesLightSource[0].diffuse" becomes "zorva_LightColor0",
            // which is what the value lookup knows.
            const GLESBuiltinUniform* builtin = LookupBuiltinUniform(name);
            const GLint location = gGL.glGetUniformLocation(program, name);
            AddUniformParam(params, location, uniform.type, builtin != nullptr ? builtin->engineName : name, &textureCount);
            return;
        }
        if (size > 99)
        {
            ErrorString("GLSL: array sizes larger than 99 not supported");
            size = 99;
        }
        // GL reports an array by its first element. "_Offsets[0]" of size 3 gives the base
        // "_Offsets"; the locations of "_Offsets[0]" to "_Offsets[2]" are then registered as the
        // separate properties "_Offsets0" to "_Offsets2".
        std::string base = name;
        if (base.size() > 3 && base.compare(base.size() - 3, 3, "[0]") == 0)
            base.resize(base.size() - 3);
        for (int k = 0; k < size; ++k)
        {
            const std::string element = base + "[" + std::to_string(k) + "]";
            const GLint location = gGL.glGetUniformLocation(program, element.c_str());
            AddUniformParam(params, location, uniform.type, (base + std::to_string(k)).c_str(), &textureCount);
        }
    });
}

// Attribute locations take effect at link time, so they must be bound before this call. On failure
// the program and shaders stay alive and remain the caller's to delete.
bool AttachAndLink(GLuint program, GLuint vertexShader, GLuint fragmentShader)
{
    gGL.glAttachShader(program, vertexShader);
    gGL.glAttachShader(program, fragmentShader);
    gGL.glLinkProgram(program);
    GLint status = 0;
    gGL.glGetProgramiv(program, GL_LINK_STATUS, &status);
    return status != 0;
}

bool HasGLSL()
{
    return gGLES20Caps.hasGLSL;
}

int MaxVertexAttributes()
{
    return gGraphicsCaps.gles20.maxVertexAttributes;
}
} // namespace

const GLESBuiltinUniform* GetGLESBuiltinUniforms()
{
    // The array has no end marker, so a caller cannot find its length from the pointer alone.
    return BuiltinUniforms().data();
}

const GLESBuiltinUniform* LookupBuiltinUniform(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // Either name matches, so a shader may declare a built-in by its GLSL or its engine name. The
    // scan is linear, which is acceptable because it runs when programs are inspected and not per
    // draw.
    for (const GLESBuiltinUniform& entry : BuiltinUniforms())
        if (std::strcmp(entry.engineName, name) == 0 || std::strcmp(entry.glslName, name) == 0)
            return &entry;
    return nullptr;
}

// Cuts the "#ifdef name" block out of text, returning its body and putting the remaining text in
// rest. "A #ifdef VERTEX v #endif B" gives " v " and "A  B". When the block is absent or never
// closed, the result is empty and rest is the whole text. The string passed as rest must not be
// text itself, because text is read again after rest is written.
std::string ExtractSection(const std::string& text, const char* name, std::string& rest)
{
    const std::string directive = std::string("#ifdef ") + name;
    const size_t start = text.find(directive);
    if (start == std::string::npos)
    {
        rest = text;
        return std::string();
    }
    const size_t bodyStart = start + directive.size();
    size_t pos = bodyStart;
    int depth = 1;
    for (;;)
    {
        const size_t endif = text.find("#endif", pos);
        const size_t nestedIf = text.find("#if", pos);
        if (endif == std::string::npos)
        {
            rest = text;
            return std::string();
        }
        // "#if" also matches "#ifdef" and "#ifndef" but not "#endif", so a conditional inside the
        // section raises the depth. With one nested block the depth goes 1, 2, 1, 0, and the
        // second #endif closes the section.
        if (nestedIf != std::string::npos && nestedIf < endif)
        {
            ++depth;
            pos = nestedIf + 3;
            continue;
        }
        if (--depth == 0)
        {
            // 6 is the length of "#endif"; both directives disappear from the rest and from the
            // body.
            rest = text.substr(0, start) + text.substr(endif + 6);
            return text.substr(bodyStart, endif - bodyStart);
        }
        pos = endif + 6;
    }
}

bool CompileShaderSource(unsigned int shader, const char* text)
{
    // No length is passed, so the text must end with a null character. The shader object is kept
    // on failure and the caller has to delete it.
    gGL.glShaderSource(shader, 1, &text, nullptr);
    gGL.glCompileShader(shader);
    GLint status = 0;
    gGL.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 0)
    {
        GLint type = 0;
        gGL.glGetShaderiv(shader, GL_SHADER_TYPE, &type);
        PrintGLSLInfoLog(shader, type == GL_FRAGMENT_SHADER ? kGLSLInfoLogFragmentShader : kGLSLInfoLogVertexShader);
        return false;
    }
    return true;
}

void PrintGLSLInfoLog(unsigned int object, int kind)
{
    // The zeroed buffer means that a query that writes nothing also prints nothing. Longer logs
    // are cut to the buffer size.
    char log[4096] = {0};
    GLsizei length = 0;
    switch (kind)
    {
    case kGLSLInfoLogVertexShader:
    case kGLSLInfoLogFragmentShader:
        gGL.glGetShaderInfoLog(object, sizeof(log), &length, log);
        break;
    case kGLSLInfoLogProgram:
        gGL.glGetProgramInfoLog(object, sizeof(log), &length, log);
        break;
    default:
        ErrorString("Unknown error type");
        return;
    }
    log[sizeof(log) - 1] = '\0';
    if (log[0] != '\0')
        ConsolePrintf("-------- GLSL info log: %s\n\n", log);
}

// Returns 0 without GLSL or when linking fails; the two shaders stay the caller's in either case.
// On success the new program is left current, its samplers point at their units and params holds
// its other uniforms.
unsigned int LinkFFProgram(unsigned int vertexShader, unsigned int fragmentShader, GpuProgramParameters& params)
{
    if (!HasGLSL())
        return 0;
    const GLuint program = gGL.glCreateProgram();
    // Inputs beyond the device's limit are left out without an error here, unlike in
    // CompileVertex, because this loop does not look at which inputs the shader uses.
    for (const GLESAttribute& attribute : kGLESAttributes)
        if (attribute.location >= 0 && attribute.location < MaxVertexAttributes())
            gGL.glBindAttribLocation(program, attribute.location, attribute.name);
    if (!AttachAndLink(program, vertexShader, fragmentShader))
    {
        PrintGLSLInfoLog(program, kGLSLInfoLogProgram);
        DeleteGLES20Program(program);
        return 0;
    }

    UseGLES20Program(program);
    // Sampler N reads unit N. A program keeps its uniform values, so this is done once after
    // linking and not per draw.
    for (int unit = 0; unit < kMaxSupportedTextureUnits; ++unit)
    {
        const std::string sampler = "u_sampler" + std::to_string(unit);
        const GLint location = gGL.glGetUniformLocation(program, sampler.c_str());
        if (location != -1)
            gGL.glUniform1i(location, unit);
    }
    ForEachActiveVariable(program, false, [&](ActiveVariable& uniform) {
        const GLESBuiltinUniform* builtin = LookupBuiltinUniform(uniform.name);
        const GLint location = gGL.glGetUniformLocation(program, uniform.name);
        AddUniformParam(params, location, uniform.type, builtin != nullptr ? builtin->engineName : uniform.name, nullptr);
    });
    return program;
}

// Edits both texts in place and may return false after changing them, so the caller must pass
// copies. It relies on plain text search: the first mention of gl_Position and of the colour
// output are taken as the statements to extend.
bool PatchProgramForFog(std::string& vertexText, std::string& fragmentText, int fogMode)
{
    // The fog uniforms and the value passed between the stages.
    vertexText.insert(0, "uniform highp vec4 _zorva_FogParams;\nvarying lowp float _zorva_FogVar;\n");
    fragmentText.insert(0, "uniform lowp vec4 _zorva_FogColor;\nvarying lowp float _zorva_FogVar;\n");

    // Fog from the clip-space depth, right after gl_Position is written.
    const size_t position = vertexText.find("gl_Position");
    if (position == std::string::npos)
        return false;
    const size_t vertexEnd = FindStatementEnd(vertexText, position);
    if (vertexEnd == std::string::npos)
        return false;
    // The factor is 1 for no fog and 0 for full fog. The parameters are scaled for exp2: x is
    // density / sqrt(ln 2), so exp2(-(x * z)^2) equals exp(-(density * z)^2). With density 0.01
    // and z = 100, the product is about 1.201, its square 1.443 and the factor 0.368, which is
    // exp(-1).
    switch (fogMode)
    {
    case kFogExp2:
        vertexText.insert(vertexEnd, "  float _patchFog = _zorva_FogParams.x * gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n"
                                     "  _zorva_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n");
        break;
    case kFogExp:
        vertexText.insert(vertexEnd, "  float _patchFog = _zorva_FogParams.y * gl_Position.z;\n"
                                     "  _zorva_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n");
        break;
    case kFogLinear:
        vertexText.insert(vertexEnd, "  _zorva_FogVar = clamp (_zorva_FogParams.z * gl_Position.z + _zorva_FogParams.w, 0.0, 1.0);\n");
        break;
    default:
        break;
    }

    // The colour output goes through a temporary that is mixed with the fog colour.
    std::string output = "gl_FragData[0]";
    // gl_FragData[0] is looked for first, and gl_FragColor when it is absent. The one found is
    // also what the final assignment writes.
    size_t first = fragmentText.find(output);
    if (first == std::string::npos)
    {
        output = "gl_FragColor";
        first = fragmentText.find(output);
        if (first == std::string::npos)
            return false;
    }
    // The first mention keeps its position, since nothing before it changes. The end of its
    // statement is searched only after this, because the new name differs in length from the old
    // one.
    ReplaceAll(fragmentText, output, "_patchFragColor");
    const size_t statementEnd = FindStatementEnd(fragmentText, first);
    if (statementEnd == std::string::npos)
        return false;
    // Walks back to the start of the statement that holds the first mention, so the temporary is
    // declared in the same block just before its first use.
    size_t declaration = fragmentText.find_last_of(";{", first);
    declaration = declaration == std::string::npos ? 0 : declaration + 1;
    while (declaration < fragmentText.size() &&
           (fragmentText[declaration] == ' ' || fragmentText[declaration] == '\t' ||
            fragmentText[declaration] == '\n' || fragmentText[declaration] == '\r'))
        ++declaration;
    const std::string declarationText = "lowp vec4 _patchFragColor;\n";
    fragmentText.insert(declaration, declarationText);
    // The declaration went in ahead of statementEnd, so that offset has to grow by its length. "{
    // gl_FragColor = c;\n}" ends up declaring _patchFragColor, assigning c to it, mixing its rgb
    // with the fog colour and then writing gl_FragColor. Alpha passes through unchanged.
    fragmentText.insert(statementEnd + declarationText.size(),
                        "  _patchFragColor.rgb = mix (_zorva_FogColor.rgb, _patchFragColor.rgb, _zorva_FogVar); " + output +
                            " = _patchFragColor;\n");
    return true;
}

// Fills the vector read by the patched vertex shader: x for squared exponential fog, y for
// exponential, z and w for linear. Changing a component here means changing the inserted shader
// text too.
void ComputeGLES20FogParams(const GfxFogParams& fog, float out[4])
{
    // 1 / sqrt(ln 2) and 1 / ln 2.
    out[0] = fog.density * 1.2011224f;
    out[1] = fog.density * 1.442695f;
    out[2] = 0.0f;
    out[3] = 0.0f;
    if (fog.fogMode == kFogLinear)
    {
        const float d = fog.end - fog.start;
        // When start and end nearly coincide, the scale becomes 0 instead of dividing by almost
        // zero; z and w are then 0, so the factor is 0 and the fog colour covers fully.
        const float s = std::fabs(d) > 0.0001f ? 1.0f / d : 0.0f;
        // The shader computes z * depth + w, which is (end - depth) / (end - start). Start 10 and
        // end 30 give z = -0.05 and w = 1.5: the factor is 1 at depth 10, 0.5 at 20 and 0 at 30.
        out[2] = -s;
        out[3] = fog.end * s;
    }
}

void ApplyFFProgramParameters(GfxDeviceGLES20& device, unsigned int program, const GpuProgramParameters& params,
                              const Vorlex::PropertySheet* sheet)
{
    // Must come first, as the upload writes to whichever program is current.
    device.UseProgram(program);
    UploadParameterValues(device, params, sheet);
}

GlslGpuProgramGLES20::GlslGpuProgramGLES20(const std::string& source)
    : GpuProgramGL(std::string())
{
    m_ProgramType = kGpuProgramGLSL;
    // An empty source builds nothing and is not marked unsupported; a failed build sets the flag
    // and does not throw.
    if (!source.empty() && !Build(source))
        m_NotSupported = true;
}

GlslGpuProgramGLES20::~GlslGpuProgramGLES20()
{
    for (Variant& variant : m_Variants)
        DeleteVariant(variant);
}

// Deletes whatever the variant has so far, so it also suits a half-built one. The names are zeroed
// afterwards, which makes a second call harmless and lets Apply see the variant as not built.
void GlslGpuProgramGLES20::DeleteVariant(Variant& variant)
{
    if (variant.vertexShader != 0)
        gGL.glDeleteShader(variant.vertexShader);
    if (variant.fragmentShader != 0)
        gGL.glDeleteShader(variant.fragmentShader);
    if (variant.program != 0)
        DeleteGLES20Program(variant.program);
    variant.vertexShader = variant.fragmentShader = variant.program = 0;
}

// Besides compiling, binds the program's attribute locations and records the vertex channels in
// m_Channels, so it has to run before the program is linked. The shader is returned in outShader
// even on failure, for DeleteVariant to free.
bool GlslGpuProgramGLES20::CompileVertex(const std::string& text, unsigned int program, unsigned int& outShader)
{
    outShader = gGL.glCreateShader(GL_VERTEX_SHADER);
    for (const GLESAttribute& attribute : kGLESAttributes)
    {
        // An input counts as used when its name occurs anywhere in the text, so unused inputs
        // claim neither a location nor a channel.
        if (attribute.location < 0 || text.find(attribute.name) == std::string::npos)
            continue;
        if (attribute.location >= MaxVertexAttributes())
        {
            ErrorString("Shader uses too many vertex attributes for this platform");
            return false;
        }
        gGL.glBindAttribLocation(program, attribute.location, attribute.name);
        m_Channels.Bind(ChannelAssigns::GetSourceChannelIndex(attribute.channel), attribute.slot);
    }
    // The tangent takes the input slot of the first unused texture
    // coordinate set from unit 2 on, and that set's GL location.
    const size_t tangent = text.find("TANGENT");
    // One mention is not enough: a tangent that is declared but not used again takes no slot.
    if (tangent != std::string::npos && text.find("TANGENT", tangent + 1) != std::string::npos)
    {
        // Slots 7 to 11 are coordinate sets 2 to 6. If the shader uses sets 0 to 2, slots 5, 6 and
        // 7 are taken, so the tangent gets slot 8 and location 6. This must follow the loop above,
        // which fills the target map.
        for (int slot = 7; slot <= 11; ++slot)
        {
            if (m_Channels.GetTargetMap() & (1u << slot))
                continue;
            m_Channels.Bind(kShaderChannelTangent, slot);
            gGL.glBindAttribLocation(program, slot - 2, "_glesTANGENT");
            break;
        }
    }
    const std::string full = std::string(kGLSLShaderHeader) + text;
    if (!CompileShaderSource(outShader, full.c_str()))
    {
        ConsolePrintf("GLES20: failed to compile vertex shader:\n%s\n", full.c_str());
        return false;
    }
    return true;
}

bool GlslGpuProgramGLES20::CompileFragment(const std::string& text, unsigned int& outShader)
{
    outShader = gGL.glCreateShader(GL_FRAGMENT_SHADER);
    // The precision statement has to precede the first float in the shader text.
    const std::string full = std::string(kGLSLShaderHeader) + kGLSLFragmentPrecision + text;
    if (!CompileShaderSource(outShader, full.c_str()))
    {
        ConsolePrintf("GLES20: failed to compile fragment shader:\n%s\n", full.c_str());
        return false;
    }
    return true;
}

bool GlslGpuProgramGLES20::Build(const std::string& source)
{
    // Without GLSL no program.
    if (!HasGLSL())
        return false;
    // Variant 0 is the program without fog; the others are indexed by fog mode.
    Variant& variant = m_Variants[0];
    variant.program = gGL.glCreateProgram();
    m_GLObjects[0] = variant.program;

    // Code outside both sections is shared.
    std::string afterVertex;
    // The fragment section is looked for in what remains after the vertex section is removed, so
    // the final remainder holds the shared code. It goes in front of both bodies, whose code can
    // then use its declarations.
    const std::string vertexBody = ExtractSection(source, "VERTEX", afterVertex);
    std::string shared;
    const std::string fragmentBody = ExtractSection(afterVertex, "FRAGMENT", shared);
    const std::string vertexText = shared + vertexBody;
    const std::string fragmentText = shared + fragmentBody;

    // The early returns leave their GL objects in the variant, and the destructor frees them.
    if (!CompileVertex(vertexText, variant.program, variant.vertexShader))
        return false;
    if (!CompileFragment(fragmentText, variant.fragmentShader))
        return false;

    // A link failure prints the log and both sources.
    if (!AttachAndLink(variant.program, variant.vertexShader, variant.fragmentShader))
    {
        PrintGLSLInfoLog(variant.program, kGLSLInfoLogProgram);
        // Room for either source: the text of both stages plus space for the prepended header and
        // the terminator.
        std::vector<char> text(vertexText.size() + fragmentText.size() + 1024, '\0');
        GLsizei length = 0;
        gGL.glGetShaderSource(variant.vertexShader, static_cast<GLsizei>(text.size()), &length, text.data());
        ConsolePrintf("Vertex Shader:\n%s\n", text.data());
        std::fill(text.begin(), text.end(), '\0');
        gGL.glGetShaderSource(variant.fragmentShader, static_cast<GLsizei>(text.size()), &length, text.data());
        ConsolePrintf("Fragment Shader:\n%s\n", text.data());
        return false;
    }
    // Stored after a successful link. BuildFogVariant patches these texts, and Apply chooses no
    // fog variant while m_SourceCode is empty.
    m_VertexText = vertexText;
    m_SourceCode = fragmentText;

    // The uniforms found; a program may use no more textures than the device has units.
    InspectUniforms(variant.program, variant.params);
    // Exceeding the unit limit makes the constructor mark the program unsupported even though it
    // linked.
    return static_cast<int>(variant.params.textureParams.size()) <= gGraphicsCaps.maxTextureUnits;
}

bool GlslGpuProgramGLES20::BuildFogVariant(int fogMode)
{
    Variant& variant = m_Variants[fogMode];
    // Copies, because the patch may stop halfway and the originals are needed for the other fog
    // modes.
    std::string vertexText = m_VertexText;
    std::string fragmentText = m_SourceCode;
    if (!PatchProgramForFog(vertexText, fragmentText, fogMode))
        return false;

    variant.program = gGL.glCreateProgram();
    if (!CompileVertex(vertexText, variant.program, variant.vertexShader) ||
        !CompileFragment(fragmentText, variant.fragmentShader))
    {
        DeleteVariant(variant);
        return false;
    }

    // The variant reads its inputs where variant 0 does.
    const GLuint base = m_Variants[0].program;
    // Runs after CompileVertex and before the link: binding a name again replaces its earlier
    // location, so variant 0's layout wins. Vertex buffers can then feed either program the same
    // way. Built-in attributes report -1 and are passed over.
    ForEachActiveVariable(base, true, [&](ActiveVariable& attribute) {
        const GLint location = gGL.glGetAttribLocation(base, attribute.name);
        if (location >= 0)
            gGL.glBindAttribLocation(variant.program, location, attribute.name);
    });
    if (!AttachAndLink(variant.program, variant.vertexShader, variant.fragmentShader))
    {
        DeleteVariant(variant);
        return false;
    }
    // Each variant keeps its own parameters, since uniform locations belong to one linked program
    // and may differ in another.
    InspectUniforms(variant.program, variant.params);
    // The location is -1 when the linker dropped the uniform; Apply tests for that before
    // uploading.
    variant.fogParamsLocation = gGL.glGetUniformLocation(variant.program, kFogParamsUniform);
    variant.fogColorLocation = gGL.glGetUniformLocation(variant.program, kFogColorUniform);
    return true;
}

// Returns the index of the variant used: 0 for the plain program, also when there was nothing to
// apply, otherwise the fog mode.
int GlslGpuProgramGLES20::Apply(GfxDeviceGLES20& device, const Vorlex::PropertySheet* sheet)
{
    // A program that failed to build applies nothing.
    if (m_Variants[0].program == 0)
        return 0;

    // Each fog variant is built once, or marked failed for good.
    const GfxFogParams& fog = device.GetFogParams();
    int index = fog.fogMode;
    // The fog mode doubles as the variant index, so a value outside kFogLinear to kFogExp2 must be
    // caught before it reaches the array. The range test stands first for that reason.
    if (index < kFogLinear || index > kFogExp2 || m_Variants[index].failed || m_SourceCode.empty())
        index = 0;
    if (index > 0 && m_Variants[index].program == 0)
    {
        if (!BuildFogVariant(index))
        {
            // Remembering the failure keeps later draws from patching and compiling again; they
            // use the unfogged program.
            m_Variants[index].failed = true;
            index = 0;
        }
    }

    // The variant's program, its values and its textures.
    const Variant& variant = m_Variants[index];
    // Made current before the uploads below, which all write to the current program.
    device.UseProgram(variant.program);
    UploadParameterValues(device, variant.params, sheet);
    const GfxShaderLibraryHooks& hooks = GetGfxShaderLibraryHooks();
    // The position k is the texture unit, matching the numbers InspectUniforms wrote into the
    // samplers.
    for (size_t k = 0; k < variant.params.textureParams.size(); ++k)
    {
        const GpuProgramParameters::TextureParameter& texture = variant.params.textureParams[k];
        if (hooks.applyTexEnv != nullptr)
            hooks.applyTexEnv(device, sheet, texture.nameID, texture.dim, static_cast<int>(k));
    }

    // The fog values of a fog variant.
    if (index > 0)
    {
        // Uploaded on each call, as fog belongs to the device and can change between draws without
        // the program being rebuilt.
        if (variant.fogColorLocation != -1)
            gGL.glUniform4fv(variant.fogColorLocation, 1, fog.color);
        if (variant.fogParamsLocation != -1)
        {
            float params[4];
            ComputeGLES20FogParams(fog, params);
            gGL.glUniform4fv(variant.fogParamsLocation, 1, params);
        }
    }
    return index;
}

GpuProgram* CreateGlslGpuProgramGLES20(const std::string& source)
{
    // The caller owns the object, and gets one even if the build failed; the unsupported flag
    // tells the two apart.
    return new GlslGpuProgramGLES20(source);
}

int ApplyGlslProgram(GfxDeviceGLES20& device, GlslGpuProgramGLES20& program, const Vorlex::PropertySheet* sheet)
{
    return program.Apply(device, sheet);
}

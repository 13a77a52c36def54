#pragma once
// GLSL programs on OpenGL ES 2.0: "!!GLES" program text split into its
// vertex and fragment sections, compiled, linked with fixed attribute
// locations and inspected for the uniforms it reads; fog added on demand by
// patching the text into up to three further variants; and the compile,
// info-log and link functions the generated fixed-function programs share.
#include <string>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"

class GfxDeviceGLES20;
namespace Vorlex { class PropertySheet; }

// Kinds of a built-in uniform.
enum GLESBuiltinUniformKind
{
    kGLESBuiltinFloat = 0,
    kGLESBuiltinVector = 1,
    kGLESBuiltinMatrix4 = 2,
    kGLESBuiltinMatrix3 = 3,
};

struct GLESBuiltinUniform
{
    const char* glslName;
    const char* engineName;
    int index;  // per-draw matrix index for matrices, built-in vector index otherwise
    int kind;
};

enum { kGLESBuiltinUniformCount = 48 };
const GLESBuiltinUniform* GetGLESBuiltinUniforms();
// The first entry whose engine name or GLSL name is the name, or null.
const GLESBuiltinUniform* LookupBuiltinUniform(const char* name);

// Every text compiled from a shader pass starts with this; fragment texts
// then get "precision mediump float;\n".
extern const char* const kGLSLShaderHeader;
extern const char* const kGLSLFragmentPrecision;

// The section between "#ifdef <name>" and its matching "#endif", and in
// rest the text around it. Empty, with rest the whole text, when either
// directive is missing.
std::string ExtractSection(const std::string& text, const char* name, std::string& rest);

// Sets the text as the shader's one source string and compiles it; prints
// the info log on failure.
bool CompileShaderSource(unsigned int shader, const char* text);
enum GLSLInfoLogKind
{
    kGLSLInfoLogVertexShader = 0,
    kGLSLInfoLogFragmentShader = 1,
    kGLSLInfoLogProgram = 2,
};
void PrintGLSLInfoLog(unsigned int object, int kind);

// Links a generated program with the fixed attribute locations and fills its
// parameters; the GL program name, or 0 when linking failed.
unsigned int LinkFFProgram(unsigned int vertexShader, unsigned int fragmentShader, GpuProgramParameters& params);

// Adds fog of the mode to a vertex and fragment text pair; false when the
// texts have no "gl_Position" or no colour output to patch.
bool PatchProgramForFog(std::string& vertexText, std::string& fragmentText, int fogMode);

// (density / sqrt(ln 2), density / ln 2, -1 / (end - start), end / (end - start)),
// the last two only for linear fog, so programs can use exp2.
void ComputeGLES20FogParams(const GfxFogParams& fog, float out[4]);

// Makes the program current and uploads its parameter values: built-in
// ones from the device, others from the sheet.
void ApplyFFProgramParameters(GfxDeviceGLES20& device, unsigned int program, const GpuProgramParameters& params,
                              const Vorlex::PropertySheet* sheet);

class GlslGpuProgramGLES20 : public GpuProgramGL
{
public:
    // source: the text after the "!!GLES" tag.
    explicit GlslGpuProgramGLES20(const std::string& source);
    ~GlslGpuProgramGLES20() override;

    void ApplyDeviceHook() override {}
    const ChannelAssigns* GetChannels() const override { return &m_Channels; }
    const GpuProgramParameters* GetParams() const override { return &m_Variants[0].params; }

    // Picks (building it on first use) the variant for the device's fog
    // mode, makes it current and uploads its values; the variant index.
    int Apply(GfxDeviceGLES20& device, const Vorlex::PropertySheet* sheet);

    unsigned int GetGLProgram(int variant) const { return m_Variants[variant].program; }
    const GpuProgramParameters& GetVariantParams(int variant) const { return m_Variants[variant].params; }
    bool HasVariantFailed(int variant) const { return m_Variants[variant].failed; }
    const std::string& GetVertexText() const { return m_VertexText; }
    const std::string& GetFragmentText() const { return m_SourceCode; }

private:
    struct Variant
    {
        unsigned int program = 0;
        unsigned int vertexShader = 0;
        unsigned int fragmentShader = 0;
        GpuProgramParameters params;
        int fogColorLocation = -1;
        int fogParamsLocation = -1;
        bool failed = false;
    };

    bool Build(const std::string& source);
    bool CompileVertex(const std::string& text, unsigned int program, unsigned int& outShader);
    bool CompileFragment(const std::string& text, unsigned int& outShader);
    bool BuildFogVariant(int fogMode);
    void DeleteVariant(Variant& variant);

    Variant m_Variants[4];  // by FogMode
    std::string m_VertexText;
    ChannelAssigns m_Channels;
};

// The factory CreateGpuProgram calls for "!!GLES" texts.
GpuProgram* CreateGlslGpuProgramGLES20(const std::string& source);
int ApplyGlslProgram(GfxDeviceGLES20& device, GlslGpuProgramGLES20& program, const Vorlex::PropertySheet* sheet);

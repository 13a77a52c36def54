/*
 * Turns program text into shared, reference-counted programs. CreateGpuProgram looks the full text
 * up in one cache and, on a miss, has MakeProgram choose by the text's prefix; only "!!GLES" text
 * can yield a program, through the installed factory. A null result is cached as well and is not
 * retried, so the device and the factory must be in place before such text is first requested.
 * ReleaseGpuProgram undoes one CreateGpuProgram, and the last release removes the entry.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Main thread only: programs are made and released by shader loading.
GpuProgramCache gProgramCache;
// Totals that releases do not lower: insertions also counts texts that gave no program, reuses
// only hits that returned one.
GpuProgramCacheStats gCacheStats = {0, 0};
GlslProgramFactory gGlslFactory = nullptr;

enum ProgramKind
{
    kProgramDesktopGL,       // ARB assembly and desktop GLSL
    kProgramGLES,
    kProgramATIfs,
    kProgramOtherPlatform,   // Direct3D, consoles, browser plug-in
    kProgramError,
    kProgramUnknown,
};

struct ProgramPrefix
{
    const char* prefix;
    ProgramKind kind;
};

// No entry is the beginning of another, so their order does not matter; a new one that overlaps
// must put the longer prefix first.
const ProgramPrefix kProgramPrefixes[] = {
    {"!!ARBvp1.0", kProgramDesktopGL}, {"3.0-!!ARBvp1.0", kProgramDesktopGL},
    {"!!ARBfp1.0", kProgramDesktopGL}, {"3.0-!!ARBfp1.0", kProgramDesktopGL},
    {"!!GLSL", kProgramDesktopGL},
    {"!!GLES", kProgramGLES},
    {"!!ATIfs1.0", kProgramATIfs},
    {"vs_1_1", kProgramOtherPlatform}, {"vs_2_0", kProgramOtherPlatform}, {"vs_3_0", kProgramOtherPlatform},
    {"ps_2_0", kProgramOtherPlatform}, {"ps_3_0", kProgramOtherPlatform},
    {"vs_dx11", kProgramOtherPlatform}, {"ps_dx11", kProgramOtherPlatform},
    {"vs_360", kProgramOtherPlatform}, {"ps_360", kProgramOtherPlatform},
    {"sce_vp_rsx", kProgramOtherPlatform}, {"sce_fp_rsx", kProgramOtherPlatform},
    {"agal_vs", kProgramOtherPlatform}, {"agal_ps", kProgramOtherPlatform},
    {"!!error", kProgramError},
};

// Must equal the length of the tag in the table, since MakeProgram cuts this many characters
// before calling the factory.
const size_t kGLESTagLength = 6;  // "!!GLES"

// A source shorter than a prefix does not match it, so empty text comes out as kProgramUnknown.
ProgramKind GetProgramKind(const std::string& source)
{
    for (const ProgramPrefix& entry : kProgramPrefixes)
        if (source.compare(0, std::strlen(entry.prefix), entry.prefix) == 0)
            return entry.kind;
    return kProgramUnknown;
}

bool DeviceTakesGLES()
{
    const GfxDevice* device = GetGfxDevicePtr();
    return device != nullptr &&
        (device->renderer == kGfxRendererOpenGLES20 || device->renderer == kGfxRendererOpenGLES20Desktop);
}

void PrintLegacyShaderLine()
{
    ConsolePrintf("@TODO: found ATIfs1.0 shader; those are not supported anymore\n");
}

// Only unrecognised text reaches the errors list; ATIfs and "!!error" texts print to the console,
// and the remaining failures are silent.
GpuProgram* MakeProgram(const std::string& source, std::vector<std::string>* errors)
{
    switch (GetProgramKind(source))
    {
    case kProgramGLES:
        if (DeviceTakesGLES() && gGlslFactory != nullptr)
            return gGlslFactory(source.substr(kGLESTagLength));
        return nullptr;
    case kProgramATIfs:
        PrintLegacyShaderLine();
        return nullptr;
    case kProgramError:
        ConsolePrintf("Shader had programs with errors, disabling subshader\n");
        return nullptr;
    case kProgramUnknown:
        if (errors != nullptr)
        {
            if (source.empty())
                errors->push_back("Empty program string");
            else
                errors->push_back(FormatString("Unrecognized program string: %s ...", source.substr(0, 10).c_str()));
        }
        return nullptr;
    case kProgramDesktopGL:
    case kProgramOtherPlatform:
        return nullptr;
    }
    return nullptr;
}
} // namespace

void GpuProgramParameters::AddVectorParam(int index, int dim, const char* name)
{
    vectorParams.push_back(ValueParameter{index, GetShaderPropertyID(name), dim});
    // A full four-component slot whatever dim is: two vectors and one matrix that is not built in
    // make 16 + 16 + 64 = 96.
    valuesSize += 16;
}

void GpuProgramParameters::AddMatrixParam(int index, const char* name, int rows, int cols)
{
    // A built-in matrix adds nothing to valuesSize, as its value is not among the bound ones.
    if (SetBuiltinInstanceMatrixParam(builtinMatrixTable, name, index, rows, cols))
        return;
    matrixParams.push_back(MatrixParameter{index, GetShaderPropertyID(name), rows, cols});
    valuesSize += 64;
}

void GpuProgramParameters::AddTextureParam(int index, const char* name, int dim)
{
    textureParams.push_back(TextureParameter{index, GetShaderPropertyID(name), dim});
    valuesSize += 80;
}

GpuProgram::GpuProgram()
    : m_ProgramType(kGpuProgramNone)
    , m_NotSupported(false)
    , m_RefCount(1)
    , m_HasCacheEntry(false)
{
}

GpuProgram::~GpuProgram()
{
}

GpuProgramGL::GpuProgramGL(const std::string& source)
    : m_SourceCode(source)
    , m_GLObjects{0, 0, 0, 0}
{
}

// The subclass part is already destroyed here, so the device must not count on the subclass's
// overrides. The device may also be gone already, hence the null check.
GpuProgramGL::~GpuProgramGL()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->OnGpuProgramDeleted(this);
}

bool IsProgramSupported(const std::string& source)
{
    switch (GetProgramKind(source))
    {
    case kProgramGLES:
        return DeviceTakesGLES();
    case kProgramATIfs:
        PrintLegacyShaderLine();
        return false;
    case kProgramDesktopGL:
    case kProgramOtherPlatform:
        return false;
    // Error texts pass as well, so that CreateGpuProgram gets to print their message.
    case kProgramError:
    case kProgramUnknown:
        return true;
    }
    return false;
}

GpuProgram* CreateGpuProgram(const std::string& source, std::vector<std::string>* errors)
{
    // One map operation both searches and reserves the entry with null; inserted.second is false
    // when the text was already known.
    std::pair<GpuProgramCache::iterator, bool> inserted = gProgramCache.emplace(source, nullptr);
    GpuProgramCache::iterator entry = inserted.first;
    if (!inserted.second)
    {
        // Known text: share its program, or remember it gave none.
        GpuProgram* program = entry->second;
        // A remembered failure returns null without a new message, so each such text is reported
        // once.
        if (program != nullptr)
        {
            gCacheStats.reuses++;
            program->m_RefCount++;
        }
        return program;
    }

    GpuProgram* program = MakeProgram(source, errors);
    entry->second = program;
    if (program != nullptr)
    {
        // Map iterators stay valid while other entries come and go, so the program can keep its
        // own for removal. Its first reference comes from the constructor, which starts the count
        // at 1.
        program->m_CacheEntry = entry;
        program->m_HasCacheEntry = true;
    }
    gCacheStats.insertions++;
    return program;
}

void ReleaseGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    if (--program->m_RefCount > 0)
        return;
    // The entry has to go along with the program, or a later request for the same text would
    // return a deleted object.
    if (program->m_HasCacheEntry)
        gProgramCache.erase(program->m_CacheEntry);
    delete program;
}

void SetGlslProgramFactory(GlslProgramFactory factory)
{
    gGlslFactory = factory;
}

GpuProgramCacheStats GetGpuProgramCacheStats()
{
    return gCacheStats;
}

size_t GetGpuProgramCacheSize()
{
    return gProgramCache.size();
}

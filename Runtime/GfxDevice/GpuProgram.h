#pragma once
// GPU programs: reference-counted objects made from a pass's program text and
// shared by every pass that carries the same text, and the parameter lists a
// program fills while it is compiled.
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"

class ChannelAssigns;
class GpuProgram;

// Full program text -> program; null remembers that the text gave none.
typedef std::map<std::string, GpuProgram*> GpuProgramCache;

struct GpuProgramParameters
{
    struct ValueParameter
    {
        int index;     // GPU location or index
        int nameID;    // property ID
        int dim;       // 1-4
    };
    struct MatrixParameter
    {
        int index;
        int nameID;
        int rows;
        int cols;
    };
    struct TextureParameter
    {
        int index;     // location or unit
        int nameID;
        int dim;
    };

    std::vector<ValueParameter> vectorParams;
    std::vector<MatrixParameter> matrixParams;
    std::vector<TextureParameter> textureParams;
    BuiltinMatrixParamTable builtinMatrixTable;
    // Bytes the bound values take: 16 a vector, 64 a matrix, 80 a texture.
    int valuesSize = 0;

    void AddVectorParam(int index, int dim, const char* name);
    // A per-draw built-in matrix is recorded in builtinMatrixTable only.
    void AddMatrixParam(int index, const char* name, int rows, int cols);
    void AddTextureParam(int index, const char* name, int dim);
};

enum GpuProgramType
{
    kGpuProgramNone = -1,
    kGpuProgramGLSL = 2,  // the only vertex programs the ES 2.0 device takes
};

class GpuProgram
{
public:
    GpuProgram();
    virtual ~GpuProgram();
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    // A hook of the device; every concrete program provides it.
    virtual void ApplyDeviceHook() = 0;
    // The program's vertex-input channel assignment, or null.
    virtual const ChannelAssigns* GetChannels() const { return nullptr; }
    // The parameters found while compiling, or null.
    virtual const GpuProgramParameters* GetParams() const { return nullptr; }

    bool IsSupported() const { return !m_NotSupported; }
    int GetType() const { return m_ProgramType; }
    int GetRefCount() const { return m_RefCount; }

protected:
    int m_ProgramType;
    bool m_NotSupported;  // set by a subclass whose compilation failed

private:
    friend GpuProgram* CreateGpuProgram(const std::string& source, std::vector<std::string>* errors);
    friend void ReleaseGpuProgram(GpuProgram* program);

    int m_RefCount;
    GpuProgramCache::iterator m_CacheEntry;
    bool m_HasCacheEntry;
};

// Base of every GL-family program.
class GpuProgramGL : public GpuProgram
{
public:
    explicit GpuProgramGL(const std::string& source);
    // Tells the device the program is gone before the text is released.
    ~GpuProgramGL() override;

    const std::string& GetSourceCode() const { return m_SourceCode; }

protected:
    std::string m_SourceCode;
    unsigned int m_GLObjects[4];
};

inline bool IsSupported(const GpuProgram* program) { return program != nullptr && program->IsSupported(); }

// Whether the running device can use a program text; true also for texts of
// no known kind, so that CreateGpuProgram reports them.
bool IsProgramSupported(const std::string& source);

// The shared program for a text, one more reference to it; null when the text
// gives no program here. Messages meant for the shader being loaded are
// appended to errors (when given).
GpuProgram* CreateGpuProgram(const std::string& source, std::vector<std::string>* errors);
// Drops one reference; the last one removes the cache entry and deletes the program.
void ReleaseGpuProgram(GpuProgram* program);

// The ES 2.0 device installs the maker of its GLSL programs; it is given the
// source after the "!!GLES" tag. Without one, such texts give no program.
typedef GpuProgram* (*GlslProgramFactory)(const std::string& source);
void SetGlslProgramFactory(GlslProgramFactory factory);

struct GpuProgramCacheStats
{
    int reuses;
    int insertions;
};
GpuProgramCacheStats GetGpuProgramCacheStats();
// Entries currently in the cache, programs and remembered failures.
size_t GetGpuProgramCacheSize();

#pragma once
// What the run-time shader tests put in place of the shader registry: a
// table of shader texts by name, each parsed and built on its first lookup
// (as the registry parses a loaded shader on demand), with instance IDs
// 1001, 1002, ... in order of building. Installs the name lookup while
// alive, and a maker of stand-in "!!GLES" programs for devices without GL.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderErrors.h"
#include "External/vorlex/Library/intshader.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tests/Support/StandInGlslProgram.h"

class RunTimeShaderTable
{
public:
    RunTimeShaderTable();
    ~RunTimeShaderTable();
    RunTimeShaderTable(const RunTimeShaderTable&) = delete;
    RunTimeShaderTable& operator=(const RunTimeShaderTable&) = delete;

    void Add(const std::string& name, const std::string& text);
    // Every .vorlex file of the corpus folder (not its Errors folder), by
    // the name its text declares.
    void AddCorpus();
    // Parses and builds now when not done yet; null when the shader is not
    // in the table or did not build. Its errors are kept.
    Vorlex::IntShader* Get(const std::string& name);
    const ShaderErrors& GetErrors(const std::string& name) { return m_Entries[name].errors; }
    // Parses and builds a text that is not in the table; the caller owns the
    // shader.
    Vorlex::IntShader* Build(const std::string& text, ShaderErrors& errors);

private:
    struct Entry
    {
        std::string text;
        std::unique_ptr<Vorlex::IntShader> shader;
        int instanceID = 0;
        bool built = false;
        ShaderErrors errors;
    };
    static Vorlex::IntShader* Find(const std::string& name, int* instanceID);

    std::map<std::string, Entry> m_Entries;
    std::vector<std::string> m_BuildOrder;
    int m_NextInstanceID = 1001;
    Vorlex::FindParsedShaderByNameFunc m_PreviousFind;
};

// The name a shader text declares after "Shader", or "".
std::string DeclaredShaderName(const std::string& text);

// The capabilities record as a test sets it, restored afterwards.
class ScopedGraphicsCaps
{
public:
    ScopedGraphicsCaps();
    ~ScopedGraphicsCaps();
    ScopedGraphicsCaps(const ScopedGraphicsCaps&) = delete;
    ScopedGraphicsCaps& operator=(const ScopedGraphicsCaps&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> m_Saved;
};

// Sets the capabilities the ES 2.0 device reports for what run-time shaders
// test: fixed function, blend colour factors, separate alpha blending,
// render textures of any size.
void SetGLES20LikeCaps();

// A started shader library with empty tag and keyword registries, the
// recording device with ES 2.0-like capabilities, and a shader table.
class RunTimeShaderTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Builds a text that is not in the table (its lookups go to the table);
    // null when it did not build.
    std::unique_ptr<Vorlex::IntShader> BuildText(const std::string& text);

    ScopedGraphicsCaps m_Caps;
    RecordingGfxDevice m_Device;
    ScopedGfxDevice m_Scope{m_Device};
    std::unique_ptr<RunTimeShaderTable> m_Table;
    ShaderErrors m_Errors;
};

/*
 * Serves shaders by name to tests in place of the registry: a stored text is parsed and set up on
 * its first lookup, and the result is kept whether it succeeded or not. Lookups made by the parser
 * arrive at the static Find, which reaches the live table through gTable, so two tables must not
 * be alive together. The fixture starts the library before making its table and drops the table
 * before cleaning the library up.
 */
#include "Tests/External/vorlex/Library/RunTimeShaderTable.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "External/vorlex/Library/ShaderBuilder.h"
#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/ShaderParser.h"
#include "External/vorlex/Library/ShaderTags.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Support/StandInGlslProgram.h"

namespace
{
RunTimeShaderTable* gTable = nullptr;
} // namespace

std::string DeclaredShaderName(const std::string& text)
{
    const size_t keyword = text.find("Shader \"");
    if (keyword == std::string::npos)
        return "";
    // 8 is the length of the searched text, its space and quote included. A text starting with
    // Shader "Water/Pond" has the next quote at 18, so 18 - 8 = 10 characters are taken; without a
    // closing quote the length overshoots and substr stops at the end of the text.
    const size_t start = keyword + 8;
    return text.substr(start, text.find('"', start) - start);
}

RunTimeShaderTable::RunTimeShaderTable()
{
    gTable = this;
    m_PreviousFind = Vorlex::SetFindParsedShaderByNameFunc(&RunTimeShaderTable::Find);
    SetGlslProgramFactory(&MakeStandInGlslProgram);
}

RunTimeShaderTable::~RunTimeShaderTable()
{
    // Later shaders share passes of earlier ones; each frees its own references.
    for (auto it = m_BuildOrder.rbegin(); it != m_BuildOrder.rend(); ++it)
        m_Entries[*it].shader.reset();
    // Only after the shaders are released, so the program factory and name lookup they were built
    // with are still installed while they go.
    SetGlslProgramFactory(nullptr);
    Vorlex::SetFindParsedShaderByNameFunc(m_PreviousFind);
    gTable = nullptr;
}

void RunTimeShaderTable::Add(const std::string& name, const std::string& text)
{
    m_Entries[name].text = text;
}

void RunTimeShaderTable::AddCorpus()
{
    namespace fs = std::filesystem;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(ZORVA_FIXTURES_DIR) / "Shaders"))
    {
        if (entry.path().extension() != ".vorlex")
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream contents;
        contents << file.rdbuf();
        Add(DeclaredShaderName(contents.str()), contents.str());
    }
}

Vorlex::IntShader* RunTimeShaderTable::Build(const std::string& text, ShaderErrors& errors)
{
    // A lookup inside the build parses another shader: the name being
    // parsed is restored after it, as the registry does.
    const std::string outer = Vorlex::GetCurrentShaderName();
    std::unique_ptr<Vorlex::ParsedShader> parsed;
    Vorlex::IntShader* shader = Vorlex::ParseShader(text.data(), text.size(), parsed, errors);
    if (shader != nullptr)
        shader->Setup();
    Vorlex::SetCurrentShaderName(outer);
    return shader;
}

Vorlex::IntShader* RunTimeShaderTable::Get(const std::string& name)
{
    std::map<std::string, Entry>::iterator it = m_Entries.find(name);
    if (it == m_Entries.end())
        return nullptr;
    Entry& entry = it->second;
    if (!entry.built)
    {
        // Marked before building, so a shader that looks itself up, directly or through another,
        // gets null instead of recursing without end. A failed build is not tried again either.
        entry.built = true;
        entry.instanceID = m_NextInstanceID++;
        entry.shader.reset(Build(entry.text, entry.errors));
        // Added after the build, so shaders looked up during it stand earlier in the list and the
        // destructor's reverse walk frees the users first.
        m_BuildOrder.push_back(name);
    }
    return entry.shader.get();
}

Vorlex::IntShader* RunTimeShaderTable::Find(const std::string& name, int* instanceID)
{
    // An unknown name leaves instanceID unwritten; a known one whose build failed gives null but
    // still writes its ID.
    if (gTable == nullptr || gTable->m_Entries.count(name) == 0)
        return nullptr;
    Vorlex::IntShader* shader = gTable->Get(name);
    *instanceID = gTable->m_Entries[name].instanceID;
    return shader;
}

struct ScopedGraphicsCaps::Saved
{
    GraphicsCaps caps;
};

ScopedGraphicsCaps::ScopedGraphicsCaps() : m_Saved(new Saved{gGraphicsCaps})
{
}

ScopedGraphicsCaps::~ScopedGraphicsCaps()
{
    gGraphicsCaps = m_Saved->caps;
}

void SetGLES20LikeCaps()
{
    gGraphicsCaps.hasFixedFunction = true;
    gGraphicsCaps.hasBlendColorFactors = true;
    gGraphicsCaps.hasSeparateAlphaBlend = true;
    gGraphicsCaps.hasRenderToTexture = true;
    gGraphicsCaps.npotSupport = 2;
}

void RunTimeShaderTest::SetUp()
{
    ClearShaderTags();
    ClearShaderKeywords();
    InitializeShaderLibrary();
    SetGLES20LikeCaps();
    m_Table.reset(new RunTimeShaderTable());
}

void RunTimeShaderTest::TearDown()
{
    m_Table.reset();
    CleanupShaderLibrary();
}

std::unique_ptr<Vorlex::IntShader> RunTimeShaderTest::BuildText(const std::string& text)
{
    return std::unique_ptr<Vorlex::IntShader>(m_Table->Build(text, m_Errors));
}

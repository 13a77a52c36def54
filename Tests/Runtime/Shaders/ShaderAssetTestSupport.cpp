/*
 * Builds and removes the surroundings that shader tests share: empty tag and keyword tables, a
 * running shader library, fixed capabilities, a name lookup and a registry. SetUp has all of them
 * in place before a test parses any text. Objects made through the helpers are recorded by
 * instance ID, and TearDown destroys them while the registry and library still exist.
 */
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"

// The class registry starts with the serialized-bytes helpers (SettingsTestSupport).

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/ShaderTags.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Shaders/ShaderKeywords.h"

void ShaderAssetTest::SetUp()
{
    ClearShaderTags();
    ClearShaderKeywords();
    InitializeShaderLibrary();
    SetGLES20LikeCaps();
    m_PreviousFind = Vorlex::SetFindParsedShaderByNameFunc(&FindParsedShaderByName);
    m_Mapper = Object::Produce<ScriptMapper>();
    SetManagerInContext(ManagerContext::kScriptMapper, m_Mapper);
}

void ShaderAssetTest::TearDown()
{
    // Newest first, so a material goes before the shader it was created from.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        DestroySingleObject(Object::FindInstanceInMemory(*it));
    SetManagerInContext(ManagerContext::kScriptMapper, nullptr);
    DestroySingleObject(m_Mapper);
    Vorlex::SetFindParsedShaderByNameFunc(m_PreviousFind);
    Shader::CleanupShaders();
    // The largest int, meaning no limit; the value is global and would otherwise reach the next
    // test.
    Vorlex::g_GlobalMaximumLOD = 2147483647;
}

Shader* ShaderAssetTest::TrackShader(Shader* shader)
{
    m_Objects.push_back(shader->GetInstanceID());
    return shader;
}

Zorva::Material* ShaderAssetTest::Track(Zorva::Material* material)
{
    m_Objects.push_back(material->GetInstanceID());
    return material;
}

Shader* ShaderAssetTest::MakeShader(const std::string& text)
{
    Shader* shader = TrackShader(Object::Produce<Shader>());
    shader->SetScriptAndParse(text);
    return shader;
}

Shader* ShaderAssetTest::MakeRegisteredShader(const std::string& text)
{
    Shader* shader = MakeShader(text);
    // The name comes from the parsed text, so registering has to follow the parse.
    m_Mapper->AddShader(shader, shader->GetParsedName());
    return shader;
}

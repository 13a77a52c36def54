#pragma once
// What the terrain benchmarks draw with, once per process: a render manager
// over a 480 x 320 window, the shader library, and a script mapper that
// finds the splat passes and the base map's shader by name (the fixture
// shaders in Tests/Fixtures/Terrain). Returns the render manager.
#include <fstream>
#include <sstream>
#include <string>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/ShaderTags.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

inline std::string ReadTerrainFixtureShader(const char* name)
{
    std::ifstream file(std::string(ZORVA_FIXTURES_DIR) + "/Terrain/" + name + ".shader", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline RenderManager* StartTerrainRenderingForBenchmark()
{
    RenderManager* manager = Object::Produce<RenderManager>();
    SetManagerInContext(ManagerContext::kRenderManager, manager);
    manager->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    ClearShaderTags();
    ClearShaderKeywords();
    InitializeShaderLibrary();
    ScriptMapper* mapper = Object::Produce<ScriptMapper>();
    SetManagerInContext(ManagerContext::kScriptMapper, mapper);
    for (const char* name : { "SplatFirstPass", "SplatAddPass", "Diffuse" })
    {
        Shader* shader = Object::Produce<Shader>();
        shader->SetScriptAndParse(ReadTerrainFixtureShader(name));
        mapper->AddShader(shader, shader->GetParsedName());
    }
    return manager;
}

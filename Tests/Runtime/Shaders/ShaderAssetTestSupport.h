#pragma once
// Shader and material assets on the recording device: the class registry,
// the shader library, the name lookup installed and a registry in its slot.
#include <string>

#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/External/vorlex/Library/RunTimeShaderTable.h"

class ShaderAssetTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // A run-time shader made from the text (its parsed form or the error shader).
    Shader* MakeShader(const std::string& text);
    // Registered under the name its text gives.
    Shader* MakeRegisteredShader(const std::string& text);
    Zorva::Material* Track(Zorva::Material* material);
    Shader* TrackShader(Shader* shader);

    ScopedGraphicsCaps m_Caps;
    RecordingGfxDevice m_Device;
    ScopedGfxDevice m_Scope{m_Device};
    ScriptMapper* m_Mapper = nullptr;
    std::vector<int> m_Objects;
    Vorlex::FindParsedShaderByNameFunc m_PreviousFind = nullptr;
};

// Builds arbitrary text into a run-time shader, as a shader asset does, on
// the recording device: its fallbacks, dependencies and UsePass references
// go through the shader registry, which holds the default content's shaders
// and a few of our own (named passes, a fallback cycle, a subshader that
// cannot run). The built shader is set up under several LOD limits and
// every pass of every subshader is applied; then the same text goes through
// a shader asset and a material on it. Whatever the text, what is built is
// consistent (passes within the counts, active subshaders within range),
// the registry's shaders keep their forms, and the passes and variant sets
// shared with them are freed exactly once (ASan, LeakSanitizer).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderBuilder.h"
#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/intshader.h"
#include "External/vorlex/Library/pass.h"
#include "Fuzz/FuzzCheck.h"
#include "Fuzz/RecordingDeviceStart.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/ClassRegistryStartup.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tests/Support/StandInGlslProgram.h"

namespace
{
// Registered beside the content's shaders, for the inputs to reach.
const char* const kRegisteredTexts[] = {
    "Shader \"Fuzz/Named Passes\" {\n"
    "Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) _MainTex (\"Base\", 2D) = \"white\" { } }\n"
    "SubShader { LOD 150\n"
    "  Pass { Name \"Base\" Tags { \"LightMode\" = \"Vertex\" } Lighting On Material { Diffuse [_Color] }\n"
    "    SetTexture [_MainTex] { combine texture * primary } }\n"
    "  Pass { Name \"Add\" Blend One One ZWrite Off SetTexture [_MainTex] { combine texture } }\n"
    "  Pass { Name \"Caster\" Tags { \"LightMode\" = \"ShadowCaster\" } }\n"
    "}\n"
    "Fallback \"VertexLit\"\n"
    "}\n",
    "Shader \"Fuzz/Cycle A\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"!!GLES #error\" } } } }\n"
    "Fallback \"Fuzz/Cycle B\" }\n",
    "Shader \"Fuzz/Cycle B\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"!!GLES #error\" } } } }\n"
    "Fallback \"Fuzz/Cycle A\" }\n",
    "Shader \"Fuzz/Programs\" {\n"
    "Properties { _Tint (\"Tint\", Color) = (1, 0, 0, 1) }\n"
    "SubShader { Pass { Name \"Glsl\"\n"
    "  Program \"vp\" { SubProgram \"gles \" { Keywords { \"FUZZ_ON\" } \"!!GLES\nuniform sampler2D _MainTex;\n\" }\n"
    "                 SubProgram \"gles \" { Keywords { \"FUZZ_OFF\" } \"!!GLES\n\" } } } }\n"
    "Fallback \"Diffuse\"\n"
    "}\n",
};

struct RegisteredShape
{
    Shader* shader;
    Vorlex::IntShader* form;
    int subShaders;
};

RecordingGfxDevice* gDevice = nullptr;
std::vector<RegisteredShape> gRegistered;

std::vector<std::string> ContentShaderTexts()
{
    namespace fs = std::filesystem;
    std::vector<std::string> texts;
    for (const fs::directory_entry& entry : fs::directory_iterator(ZORVA_CONTENT_SHADERS_DIR))
    {
        if (entry.path().extension() != ".shader")
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream contents;
        contents << file.rdbuf();
        texts.push_back(contents.str());
    }
    return texts;
}

void Register(ScriptMapper& mapper, const std::string& text)
{
    Shader* shader = Object::Produce<Shader>();
    shader->SetScriptAndParse(text);
    mapper.AddShader(shader, shader->GetParsedName());
}

// A registry shader is parsed on its first lookup, once: afterwards its form
// stays what it was.
void CheckRegistryUnchanged()
{
    for (RegisteredShape& shape : gRegistered)
    {
        Vorlex::IntShader* form = shape.shader->GetIntShader();
        FuzzCheck(form != nullptr);
        if (shape.form == nullptr)
        {
            shape.form = form;
            shape.subShaders = form->GetSubShaderCount();
        }
        FuzzCheck(form == shape.form && form->GetSubShaderCount() == shape.subShaders);
    }
}

void CheckAndApply(Vorlex::IntShader& shader)
{
    for (int lod : { 2147483647, 150, 100, 0 })
    {
        shader.SetMaximumLOD(lod);
        for (int path = 0; path < Vorlex::kRenderPathCount; ++path)
        {
            const int active = shader.GetActiveSubShaderIndex(path);
            FuzzCheck(active >= -1 && active < shader.GetSubShaderCount());
        }
    }
    for (int i = 0; i < shader.GetSubShaderCount(); ++i)
    {
        Vorlex::SubShader* subShader = shader.GetSubShader(i);
        FuzzCheck(subShader != nullptr);
        FuzzCheck(subShader->GetValidPassCount() >= 0 &&
                  subShader->GetValidPassCount() <= int(subShader->passes.size()));
        for (int p = 0; p < subShader->GetValidPassCount(); ++p)
        {
            Vorlex::Pass* pass = subShader->GetPass(p);
            FuzzCheck(pass != nullptr);
            pass->ApplyPass(shader.properties.get());
        }
    }
    shader.GetTag(0, false);
    gDevice->ClearCalls();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gDevice = StartClassesOnRecordingDevice();
    gGraphicsCaps.hasFixedFunction = true;
    gGraphicsCaps.hasBlendColorFactors = true;
    gGraphicsCaps.hasSeparateAlphaBlend = true;
    gGraphicsCaps.hasRenderToTexture = true;
    SetGlslProgramFactory(&MakeStandInGlslProgram);
    InitializeShaderLibrary();
    InstallShaderNameLookup();

    ScriptMapper* mapper = Object::Produce<ScriptMapper>();
    SetManagerInContext(ManagerContext::kScriptMapper, mapper);
    for (const std::string& text : ContentShaderTexts())
        Register(*mapper, text);
    for (const char* text : kRegisteredTexts)
        Register(*mapper, text);
    for (const auto& entry : mapper->GetShaders().GetObjectToName())
        gRegistered.push_back({ entry.first.Dereference(), nullptr, 0 });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);

    // The shader language's build alone.
    {
        ShaderErrors errors;
        std::unique_ptr<Vorlex::ParsedShader> parsed;
        std::unique_ptr<Vorlex::IntShader> shader(Vorlex::ParseShader(text, size, parsed, errors));
        if (shader != nullptr)
        {
            shader->Setup();
            CheckAndApply(*shader);
        }
    }
    CheckRegistryUnchanged();

    // The asset and a material drawing with it; the error shader stands in
    // for a text that cannot be used.
    Shader* shader = Object::Produce<Shader>();
    const bool supported = shader->SetScriptAndParse(std::string(text, size));
    FuzzCheck(supported == (shader->GetIntShader() != Shader::GetErrorShader()));
    FuzzCheck(shader->GetIntShader() != nullptr);
    Zorva::Material* material = Zorva::Material::CreateFromShader(shader, 0);
    const int passes = material->GetPassCount();
    for (int i = 0; i < passes; ++i)
        material->SetPass(i);
    material->GetRenderQueue();
    shader->SetMaximumLOD(100);
    gDevice->ClearCalls();
    DestroySingleObject(material);
    DestroySingleObject(shader);
    CheckRegistryUnchanged();
    return 0;
}

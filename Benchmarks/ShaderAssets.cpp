// Shader and material assets on the recording device (CPU time only):
// - loading each built-in shader of the default content (parse, build into
//   the run-time shader, set-up, shadow passes: what a shader asset does
//   when it loads) beside parsing its text alone, one benchmark per shader
//   (counter "load_over_parse");
// - Material::SetPass of a warm material (counter "SetPass_time", one call).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Benchmarks/SideBySide.h"
#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/ShaderParser.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/ClassRegistryStartup.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
const int kLoadsPerRound = 20;
const int kPassesPerRound = 1000;

struct BuiltinShader
{
    std::string file;
    std::string text;
};

std::vector<BuiltinShader> ReadBuiltinShaders()
{
    std::vector<BuiltinShader> shaders;
    for (const auto& entry : std::filesystem::directory_iterator(ZORVA_CONTENT_SHADERS_DIR))
        if (entry.path().extension() == ".shader")
        {
            std::ifstream file(entry.path(), std::ios::binary);
            std::stringstream contents;
            contents << file.rdbuf();
            shaders.push_back({ entry.path().stem().string(), contents.str() });
        }
    std::sort(shaders.begin(), shaders.end(), [](const BuiltinShader& a, const BuiltinShader& b) { return a.file < b.file; });
    return shaders;
}

// The engine's classes, the shader library and the registry on the recording
// device, with the capabilities the ES 2.0 device reports.
struct AssetScene
{
    RecordingGfxDevice device;
    ScriptMapper* registry = nullptr;

    AssetScene()
    {
        StartClassRegistryForTests();
        SetGfxDevice(&device);
        gGraphicsCaps.hasFixedFunction = true;
        gGraphicsCaps.hasBlendColorFactors = true;
        gGraphicsCaps.hasSeparateAlphaBlend = true;
        gGraphicsCaps.hasRenderToTexture = true;
        InitializeShaderLibrary();
        InstallShaderNameLookup();
        registry = Object::Produce<ScriptMapper>();
        SetManagerInContext(ManagerContext::kScriptMapper, registry);
    }
};

AssetScene& GetAssetScene()
{
    static AssetScene* scene = new AssetScene();  // lives as long as the process
    return *scene;
}

void LoadAgainstParse(benchmark::State& state, const BuiltinShader& source)
{
    AssetScene& scene = GetAssetScene();
    Shader* shader = Object::Produce<Shader>();
    if (!shader->SetScriptAndParse(source.text))
    {
        state.SkipWithError("the shader does not run on the recording device");
        return;
    }
    sidebyside::Compare(state, "load_over_parse", sidebyside::kMeasuredOverReference,
        [&] {
            for (int i = 0; i < kLoadsPerRound; ++i)
                benchmark::DoNotOptimize(shader->SetScriptAndParse(source.text));
            scene.device.ClearCalls();
        },
        [&] {
            for (int i = 0; i < kLoadsPerRound; ++i)
            {
                ShaderErrors errors;
                benchmark::DoNotOptimize(
                    Vorlex::ParseShaderText(source.text.data(), source.text.size(), kGfxRendererOpenGLES20, errors));
            }
        });
    DestroySingleObject(shader);
}

// One benchmark per built-in shader, named by its file (blanks as '_', so
// the names stay single words).
const bool kRegistered = [] {
    for (const BuiltinShader& source : ReadBuiltinShaders())
    {
        std::string name = "BM_LoadBuiltinShader/" + source.file;
        std::replace(name.begin(), name.end(), ' ', '_');
        benchmark::RegisterBenchmark(name.c_str(), [source](benchmark::State& state) { LoadAgainstParse(state, source); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

void BM_MaterialSetPass(benchmark::State& state)
{
    AssetScene& scene = GetAssetScene();
    std::vector<BuiltinShader> shaders = ReadBuiltinShaders();
    const auto diffuse = std::find_if(shaders.begin(), shaders.end(),
                                      [](const BuiltinShader& s) { return s.file == "Normal-Diffuse"; });
    if (diffuse == shaders.end())
    {
        state.SkipWithError("no Normal-Diffuse.shader in the content");
        return;
    }
    Shader* shader = Object::Produce<Shader>();
    shader->SetScriptAndParse(diffuse->text);
    Zorva::Material* material = Zorva::Material::CreateFromShader(shader, 0);
    material->SetPass(0);   // warm: the sheet is built, the pass's state interned
    for (auto _ : state)
    {
        for (int i = 0; i < kPassesPerRound; ++i)
            benchmark::DoNotOptimize(material->SetPass(0));
        state.PauseTiming();
        scene.device.ClearCalls();
        state.ResumeTiming();
    }
    // The time of one call ("95n": 95 ns).
    state.counters["SetPass_time"] =
        benchmark::Counter(kPassesPerRound, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    DestroySingleObject(material);
    DestroySingleObject(shader);
}
BENCHMARK(BM_MaterialSetPass)->Unit(benchmark::kMicrosecond);
} // namespace

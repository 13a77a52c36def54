// Applying shader passes and looking their properties up:
// - LookupVector and LookupTexEnv over a 50-property sheet beside
//   std::map::find on the same keys (goal: vs_map_find below 1.3);
// - one ApplyShaderState on the recording device (CPU time reported);
// - ApplyPass of a warm fixed-function pass and of a GLSL pass through the
//   ES 2.0 device on the GL call recorder, beside the device calls it makes
//   issued directly (goal: vs_direct_calls below 1.3).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Benchmarks/SideBySide.h"
#include "External/vorlex/Library/ProgramVariantSet.h"
#include "External/vorlex/Library/PropertyLookup.h"
#include "External/vorlex/Library/ShaderBuilder.h"
#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/ShaderState.h"
#include "External/vorlex/Library/intshader.h"
#include "External/vorlex/Library/pass.h"
#include "External/vorlex/Library/properties.h"
#include "External/vorlex/Library/texenv.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/GLCallRecorder.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
using namespace Vorlex;

// Each timed round does this many lookups, so the cost of the clock reads around it is negligible.
const int kLookupsPerRound = 1000000;
const int kProperties = 50;

// Holds the same properties twice, in a PropertySheet and in plain std::maps, together with the
// key sequences that both sides of a comparison walk. The constructor fills the sheet first and
// copies the maps from it, so both hold the same keys.
struct LookupScene
{
    PropertySheet sheet;
    // Copies of the sheet's own maps (companion vectors included).
    std::map<int, Vector4f> vectors;
    std::map<int, TexEnvEntry> texEnvs;
    std::vector<int> vectorKeys, textureKeys;   // the lookup order, repeated

    LookupScene()
    {
        // Comes before the first GetShaderPropertyID, so the library is set up by the time names
        // are turned into IDs.
        InitializeShaderLibrary();
        std::vector<int> vectorIDs, textureIDs;
        for (int i = 0; i < kProperties; ++i)
        {
            const int vectorID = GetShaderPropertyID(FormatString("_BenchVector%d", i).c_str());
            // x is the property's index, so the lookups add up different values: _BenchVector3
            // holds (3, 1, 2, 3).
            sheet.SetVector(vectorID, float(i), 1, 2, 3);
            vectorIDs.push_back(vectorID);
            const int textureID = GetShaderPropertyID(FormatString("_BenchTexture%d", i).c_str());
            TexEnv* env = sheet.GetOrCreateTexEnv(textureID).texEnv;
            // Gives each property its own texture ID, 100 to 149, with the 2D dimension that
            // BM_LookupTexEnv asks for.
            env->SetTextureRaw(TextureID(100 + i), kTexDim2D, nullptr, nullptr);
            textureIDs.push_back(textureID);
        }
        // Built from iterator ranges, so the reference is a real std::map whatever container the
        // sheet uses. The copies must come after the loop; properties set later would be missing
        // from them.
        vectors = std::map<int, Vector4f>(sheet.GetVectors().begin(), sheet.GetVectors().end());
        texEnvs = std::map<int, TexEnvEntry>(sheet.GetTexEnvs().begin(), sheet.GetTexEnvs().end());
        // With a fixed seed the generator gives the same key sequence on every run, so results can
        // be compared between runs.
        std::mt19937 random(7);
        // The length must stay a power of two, because the benchmarks wrap their index with size -
        // 1 as a bit mask.
        for (int i = 0; i < 4096; ++i)
        {
            vectorKeys.push_back(vectorIDs[random() % kProperties]);
            textureKeys.push_back(textureIDs[random() % kProperties]);
        }
    }
};

LookupScene& GetLookupScene()
{
    static LookupScene* scene = new LookupScene();  // lives as long as the process
    return *scene;
}

void BM_LookupVector(benchmark::State& state)
{
    LookupScene& scene = GetLookupScene();
    // 4096 keys give the mask 4095: i = 4095 reads the last key, 4096 wraps to 0 and 5000 reads
    // key 904. This avoids a division in the timed loop.
    const size_t mask = scene.vectorKeys.size() - 1;
    sidebyside::Compare(state, "vs_map_find", sidebyside::kMeasuredOverReference,
        [&] {
            // Summing x and handing the sum to DoNotOptimize keeps the compiler from dropping the
            // lookups; the sum itself has no meaning.
            float sum = 0;
            for (int i = 0; i < kLookupsPerRound; ++i)
                sum += LookupVector(&scene.sheet, scene.vectorKeys[i & mask]).x;
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            float sum = 0;
            // The result of find is dereferenced without comparing it to end(), which holds
            // because the keys were drawn only from IDs that were put into the sheet before the
            // map was copied.
            for (int i = 0; i < kLookupsPerRound; ++i)
                sum += scene.vectors.find(scene.vectorKeys[i & mask])->second.x;
            benchmark::DoNotOptimize(sum);
        });
}
BENCHMARK(BM_LookupVector)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LookupTexEnv(benchmark::State& state)
{
    LookupScene& scene = GetLookupScene();
    const size_t mask = scene.textureKeys.size() - 1;
    sidebyside::Compare(state, "vs_map_find", sidebyside::kMeasuredOverReference,
        [&] {
            // Adds up the returned addresses as integers, so each lookup has a used result without
            // the texture environment being read.
            uintptr_t sum = 0;
            for (int i = 0; i < kLookupsPerRound; ++i)
                sum += reinterpret_cast<uintptr_t>(LookupTexEnv(&scene.sheet, scene.textureKeys[i & mask], kTexDim2D));
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            uintptr_t sum = 0;
            for (int i = 0; i < kLookupsPerRound; ++i)
                sum += reinterpret_cast<uintptr_t>(scene.texEnvs.find(scene.textureKeys[i & mask])->second.texEnv);
            benchmark::DoNotOptimize(sum);
        });
}
BENCHMARK(BM_LookupTexEnv)->UseManualTime()->Unit(benchmark::kMillisecond);

// One pass state with resolved colours and a blend, as the parser leaves it.
ParserState BenchParserState()
{
    // The diffuse colour names a property instead of a constant, so applying the state has to look
    // up _BenchVector3 in the sheet it is given. The caller gets the lookup scene first, which
    // defines that property.
    ParserState source = ParserState::MakeRoot();
    source.lighting = true;
    source.diffuse.propertyID = GetShaderPropertyID("_BenchVector3");
    source.srcBlend = kBlendSrcAlpha;
    source.dstBlend = kBlendOneMinusSrcAlpha;
    source.fogMode = kFogDisabled;
    return source;
}

void BM_ApplyShaderStateOnRecordingDevice(benchmark::State& state)
{
    LookupScene& scene = GetLookupScene();
    RecordingGfxDevice device;
    // Declared after the device, so it is destroyed before the device it refers to.
    ScopedGfxDevice scope(device);
    ShaderState shaderState;
    BuildShaderState(BenchParserState(), shaderState);
    for (auto _ : state)
    {
        ApplyShaderState(shaderState, &scene.sheet);
        // The recorded calls are dropped after each application to keep the list from growing with
        // the iteration count, and with the timer paused so that clearing is not measured.
        state.PauseTiming();
        device.ClearCalls();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ApplyShaderStateOnRecordingDevice)->Unit(benchmark::kMicrosecond);

// The ES 2.0 device over a recorder that answers every GL call itself, a
// fixed-function pass and a GLSL pass applied once already (warm).
const char* const kFixedShader =
    "Shader \"Bench/Fixed\" { Properties { _Tint (\"Tint\", Color) = (1, 0.5, 0.25, 1) _MainTex (\"Base\", 2D) = \"white\" {} }\n"
    "SubShader { Pass { Blend SrcAlpha OneMinusSrcAlpha Color [_Tint] SetTexture [_MainTex] { combine texture * primary } } } }\n";
// Vertex and fragment code share one text, separated by the VERTEX and FRAGMENT macros. Lighting
// and a diffuse property are set as well, so this pass has material colours to resolve besides its
// program.
const char* const kGlslShader =
    "Shader \"Bench/GLSL\" { Properties { _Tint (\"Tint\", Color) = (1, 0.5, 0.25, 1) }\n"
    "SubShader { Pass { Lighting On Material { Diffuse [_Tint] }\n"
    "Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
    "#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
    "#ifdef FRAGMENT\nuniform lowp vec4 _Tint;\nvoid main() { gl_FragColor = _Tint; }\n#endif\n\" } } } } }\n";

// Owns everything the pass benchmarks need: the recorder, the device on top of it, the two shaders
// and a property sheet for each. The constructor builds them in that order, since each step uses
// the ones before it. ready stays false when a shader fails to build, and the sheets are then
// null.
struct PassScene
{
    std::unique_ptr<GLCallRecorder> recorder;
    std::unique_ptr<GfxDevice> device;
    std::unique_ptr<IntShader> fixed, glsl;
    std::unique_ptr<PropertySheet> fixedSheet, glslSheet;
    bool ready = false;

    PassScene()
    {
        recorder.reset(new GLCallRecorder(GLCallRecorder::kStandalone));
        // The strings and limits are in place before the device is created, so they answer
        // whatever it asks while starting up.
        recorder->FakeString(GL_RENDERER, "Software Rasterizer");
        recorder->FakeString(GL_VENDOR, "Vendor");
        recorder->FakeString(GL_VERSION, "OpenGL ES 2.0 Recorder");
        recorder->FakeString(GL_EXTENSIONS, "GL_OES_element_index_uint");
        recorder->FakeInteger(GL_MAX_VERTEX_ATTRIBS, {16});
        recorder->FakeInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, {8});
        // Console logging goes to stderr only while the device is created; the previous stream is
        // put back right after.
        FILE* console = SetLogConsoleStreamForTests(stderr);
        device.reset(CreateGfxDeviceGLES20());
        SetLogConsoleStreamForTests(console);
        // The device becomes the current one before the library is initialised and the shaders are
        // built, so that work runs against the recorder too.
        SetGfxDevice(device.get());
        InitializeShaderLibrary();
        fixed.reset(Build(kFixedShader));
        glsl.reset(Build(kGlslShader));
        if (fixed == nullptr || glsl == nullptr)
            return;
        fixedSheet.reset(new PropertySheet(*fixed->properties));
        glslSheet.reset(new PropertySheet(*glsl->properties));
        ready = true;
    }
    // Returns a shader the caller owns, or null when the text does not build; Setup runs only on
    // success. The parsed form and the errors are freed on return.
    static IntShader* Build(const char* text)
    {
        std::unique_ptr<ParsedShader> parsed;
        ShaderErrors errors;
        IntShader* shader = ParseShader(text, strlen(text), parsed, errors);
        if (shader != nullptr)
            shader->Setup();
        return shader;
    }
};

PassScene& GetPassScene()
{
    static PassScene* scene = new PassScene();  // lives as long as the process
    return *scene;
}

const int kAppliesPerRound = 1000;

// The calls ApplyPass makes for the pass, with the values it resolves
// worked out beforehand.
struct DirectCalls
{
    // A reference into the pass, so the pass must outlive this object. Sheet and combiners are
    // kept as plain pointers under the same condition.
    const ShaderState& state;
    const PropertySheet* sheet;
    TextureCombiners* combiners;
    GpuProgram* vertex;
    Vector4f ambient, diffuse, specular, emission, color;
    float shininess, alphaRef;

    // Colours and floats are resolved once, here, so the timed calls contain no property lookups.
    // Later changes to the sheet do not reach these values. vertex is null for a pass without a
    // vertex program.
    DirectCalls(const Pass& pass, const PropertySheet* props)
        : state(pass.state), sheet(props), combiners(pass.combiners),
          vertex(pass.state.vertexProgram() ? pass.state.vertexProgram()->SelectVariant() : nullptr),
          ambient(ResolveColor(state.ambient, props)), diffuse(ResolveColor(state.diffuse, props)),
          specular(ResolveColor(state.specular, props)), emission(ResolveColor(state.emission, props)),
          color(ResolveColor(state.constantColor, props)), shininess(ResolveFloat(state.shininess, props)),
          alphaRef(ResolveFloat(state.alphaRef, props))
    {
    }
    // Follows the order in which the device must see the state: programs go first, because the
    // test at the end asks whether a shader is active. Material colours are sent for a lit pass or
    // one with a vertex program, so the GLSL pass qualifies on both counts. Combiners are set only
    // when no shader is active.
    void operator()() const
    {
        GfxDevice& device = GetGfxDevice();
        device.DisableFog();
        device.SetGpuPrograms(vertex, nullptr, sheet);
        device.SetFixedFunctionLighting(state.lighting, state.separateSpecular, ColorMaterialMode(state.colorMaterial));
        if (state.lighting || vertex != nullptr)
            device.SetMaterialColors(&ambient.x, &diffuse.x, &specular.x, &emission.x, shininess);
        device.SetColor(&color.x);
        device.SetBlendState(state.blendState, alphaRef);
        device.SetDepthState(state.depthState);
        device.SetRasterState(state.rasterState);
        if (!device.IsShaderActive())
            device.SetTextureCombiners(combiners, sheet);
    }
};

void ComparePass(benchmark::State& state, IntShader* shader, const PropertySheet* sheet)
{
    PassScene& scene = GetPassScene();
    // Checked before the shader is touched: after a failed build the callers' shader and sheet
    // pointers may be null.
    if (!scene.ready)
    {
        state.SkipWithError("the benchmark shaders did not build");
        return;
    }
    // Both benchmark shaders declare a single SubShader with a single Pass, so index 0 is the
    // whole shader.
    Pass* pass = shader->subShaders[0]->passes[0];
    const DirectCalls direct(*pass, sheet);
    sidebyside::Compare(state, "vs_direct_calls", sidebyside::kMeasuredOverReference,
        [&] {
            for (int i = 0; i < kAppliesPerRound; ++i)
                benchmark::DoNotOptimize(pass->ApplyPass(sheet));
            // The record is emptied inside the timed part, once per 1000 applications and in the
            // same way on both sides. It therefore never holds more than one round, and its cost
            // falls on the measured and the reference time alike.
            scene.recorder->Clear();
        },
        [&] {
            for (int i = 0; i < kAppliesPerRound; ++i)
                direct();
            scene.recorder->Clear();
        });
}

void BM_ApplyFixedFunctionPass(benchmark::State& state)
{
    PassScene& scene = GetPassScene();
    // No vertex program is involved here, so the direct side passes a null program to
    // SetGpuPrograms.
    ComparePass(state, scene.fixed.get(), scene.fixedSheet.get());
}
BENCHMARK(BM_ApplyFixedFunctionPass)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ApplyGlslPass(benchmark::State& state)
{
    PassScene& scene = GetPassScene();
    // Uses the sheet made from this shader's own properties, so _Tint resolves to the default (1,
    // 0.5, 0.25, 1) on both sides.
    ComparePass(state, scene.glsl.get(), scene.glslSheet.get());
}
BENCHMARK(BM_ApplyGlslPass)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace

// The camera effects' per-frame costs, each beside its reference:
// - 3120 halos (the cap) written into one strip chunk for a camera, beside a
//   memcpy of the same vertex bytes into the same buffer ("vs_memcpy"; goal:
//   at most 3). The device only keeps the chunk: what is timed is the
//   writing, not a rasteriser.
// - A chain of three full-screen copy effects at 480 x 320 on the ES 2.0
//   device over Mesa, beside three bare draws of the same copy pass into
//   render textures ("vs_bare_draws"; goal: at most 1.3).
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "Benchmarks/EngineStart.h"
#include "Benchmarks/KeepingDevice.h"
#include "Benchmarks/OffscreenGLES20.h"
#include "Benchmarks/SideBySide.h"
#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/ShaderTags.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/EffectMaterial.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/EngineClasses.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
const int kWidth = 480;
const int kHeight = 320;

std::string ReadContentShader(const char* name)
{
    std::ifstream file(std::string(ZORVA_CONTENT_DIR) + "/Shaders/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

Shader* ContentShader(const char* name)
{
    static std::map<std::string, Shader*> shaders;
    Shader*& shader = shaders[name];
    if (shader == nullptr)
    {
        shader = Object::Produce<Shader>();
        shader->SetScriptAndParse(ReadContentShader(name));
    }
    return shader;
}

// The engine's objects and managers, once per process.
struct Engine
{
    Engine()
    {
        StartEngineForBenchmark();
        manager = Object::Produce<RenderManager>();
        SetManagerInContext(ManagerContext::kRenderManager, manager);
        manager->SetWindowRect(Rectf(0.0f, 0.0f, float(kWidth), float(kHeight)));
        ClearShaderTags();
        ClearShaderKeywords();
        InitializeShaderLibrary();
        SetEffectShaderLookup(&ContentShader);
        CreateRenderBufferManager();
    }

    // A camera at the origin looking down +z.
    Camera* NewCamera()
    {
        GameObject* go = Object::Produce<GameObject>();
        go->Reset();
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        Camera* camera = Object::Produce<Camera>();
        camera->Reset();
        go->AddComponentInternal(camera);
        go->Activate();
        return camera;
    }

    RenderManager* manager;
};

Engine& GetEngine()
{
    static Engine* engine = new Engine();  // lives as long as the process
    return *engine;
}

// ---------------------------------------------------------------- image effects

Zorva::Material* gCopy = nullptr;

void CopyEffect(Object*, RenderTexture* source, RenderTexture* destination)
{
    ImageFilters::Blit(source, destination, gCopy, -1);
}

// The context, device and chain live as long as the process: the device's
// generated programs belong to the context.
struct Screen
{
    Screen()
    {
        context = MakeOffscreenGLES20Context(kWidth, kHeight);
        if (!context)
            return;
        GetEngine();
        device.reset(CreateGfxDeviceGLES20());
        SetGfxDevice(device.get());
        device->SetViewport(0, 0, kWidth, kHeight);
        gCopy = Zorva::Material::CreateFromShader(ContentShader("Internal-BlitCopy.shader"), 0);
        for (int i = 0; i < 3; ++i)
            chain.AddImageFilter(ImageFilter{ nullptr, &CopyEffect, nullptr });
        // The bare draws: the same pass over three render textures made beforehand.
        for (RenderTexture*& texture : textures)
            texture = GetRenderBufferManager().GetTempBuffer(kWidth, kHeight, kDepthFormatNone, kRTFormatDefault, false, true);
        SetGfxDevice(nullptr);
    }

    std::unique_ptr<GLContext> context;
    std::unique_ptr<GfxDevice> device;
    ImageFilters chain;
    RenderTexture* textures[3] = {};
};

void BM_ThreeFullScreenEffects(benchmark::State& state)
{
    static Screen* screen = new Screen();
    if (!screen->context)
    {
        state.SkipWithError("the system offers no OpenGL ES 2.0 context");
        return;
    }
    GLContext::SetCurrent(screen->context.get());
    GfxDevice& device = *screen->device;
    SetGfxDevice(&device);
    RenderTexture** textures = screen->textures;
    sidebyside::Compare(
        state, "vs_bare_draws", sidebyside::kMeasuredOverReference,
        [&]() {
            screen->chain.Prepare(false);
            screen->chain.DoRender(nullptr, false);
            device.FinishRendering();
        },
        [&]() {
            ImageFilters::Blit(textures[2], textures[0], gCopy, -1);
            ImageFilters::Blit(textures[0], textures[1], gCopy, -1);
            ImageFilters::Blit(textures[1], nullptr, gCopy, -1);
            device.FinishRendering();
        });
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_ThreeFullScreenEffects)->UseManualTime();
// ---------------------------------------------------------------- halos

void BM_HalosIntoOneChunk(benchmark::State& state)
{
    Engine& engine = GetEngine();
    KeepingDevice device;
    ScopedGfxDevice scope(device);
    gGraphicsCaps.hasFixedFunction = true;
    HaloManager* halos = Object::Produce<HaloManager>();
    SetManagerInContext(ManagerContext::kHaloManager, halos);
    Camera* camera = engine.NewCamera();
    engine.manager->SetCurrentCamera(camera);
    // Every halo in front of the camera, far enough for its full colour.
    for (int i = 0; i < HaloManager::kMaxHalos; ++i)
        halos->UpdateHalo(halos->AddHalo(), Vector3f(float(i % 60) - 30.0f, float(i / 60) - 26.0f, 100.0f),
                          ColorRGBA32(200, 180, 160, 255), 1.0f, 1);
    halos->RenderRenderable(3000);
    const std::vector<uint8_t> bytes(device.vbo.scratch.begin(),
                                     device.vbo.scratch.begin() + size_t(device.vbo.GetChunkVertexCount()) * 24);
    std::vector<uint8_t> target(bytes.size());
    sidebyside::Compare(
        state, "vs_memcpy", sidebyside::kMeasuredOverReference,
        [&]() {
            halos->RenderRenderable(3000);
            device.ClearCalls();
        },
        [&]() {
            std::memcpy(device.vbo.scratch.data(), bytes.data(), bytes.size());
            benchmark::DoNotOptimize(device.vbo.scratch.data());
        });
    state.counters["halos"] = double(device.vbo.GetChunkVertexCount() / HaloManager::kVerticesPerHalo);
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
    engine.manager->SetCurrentCamera(nullptr);
    SetManagerInContext(ManagerContext::kHaloManager, nullptr);
    DestroySingleObject(halos);
}
BENCHMARK(BM_HalosIntoOneChunk)->UseManualTime();

} // namespace

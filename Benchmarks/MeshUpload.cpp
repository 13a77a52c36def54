// Re-uploading a mesh of 65,000 vertices with every channel into its vertex
// buffer on the OpenGL ES 2.0 device (Mesa): the interleaving and the
// driver's own copy, beside a memcpy of the same number of bytes (counter
// "vs_memcpy": upload time / copy time; goal: within 3).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Benchmarks/EveryChannelMesh.h"
#include "Benchmarks/OffscreenGLES20.h"
#include "Benchmarks/SideBySide.h"
#include "Platform/GL/GLFunctions.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Misc/EngineClasses.h"

namespace
{
const int kVertexCount = 65000;

struct Scene
{
    std::unique_ptr<GLContext> context;
    Mesh* mesh = nullptr;
    bool ready = false;

    Scene()
    {
        RegisterAllClasses();
        Object::InitializeAllClasses();
        GetMessageHandler().InitializeMessageIdentifiers();
        Object::CallInitializeClassCallbacks();
        GetMessageHandler().BuildHandlerTables();

        context = MakeOffscreenGLES20Context(32, 32);
        if (!context)
            return;
        SetGfxDevice(CreateGfxDeviceGLES20());

        mesh = Object::Produce<Mesh>();
        FillEveryChannelMesh(*mesh, kVertexCount);
        uint32_t missing = 0;
        ready = mesh->GetSharedVBO(kChannelMaskAll, missing) != nullptr;
    }
};

Scene& GetScene()
{
    static Scene* scene = new Scene();  // lives as long as the process, like the GL objects it holds
    return *scene;
}

void BM_ReuploadEveryChannel(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (!scene.ready)
    {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    Mesh& mesh = *scene.mesh;
    VertexBufferData record;
    uint32_t missing = 0;
    mesh.FillVertexBufferData(record, kChannelMaskAll, missing);
    const size_t bytes = (size_t)ComputeVertexDataSize(record);
    std::vector<uint8_t> source(bytes, 1), destination(bytes);
    sidebyside::Compare(
        state, "vs_memcpy", sidebyside::kMeasuredOverReference,
        [&] {
            mesh.SetChannelsDirty(true, false);
            benchmark::DoNotOptimize(mesh.GetSharedVBO(kChannelMaskAll, missing));
            gGL.glFinish();
        },
        [&] {
            std::memcpy(destination.data(), source.data(), bytes);
            benchmark::DoNotOptimize(destination.data());
        });
    state.SetBytesProcessed((int64_t)(state.iterations() * bytes));
}
BENCHMARK(BM_ReuploadEveryChannel)->Unit(benchmark::kMicrosecond)->UseManualTime();
} // namespace

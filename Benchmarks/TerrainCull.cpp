// Every camera's cull of the scripts' terrains: BM_CullAllTerrains calls the
// engine's Terrain.CullAllTerrains for two cameras a frame over four
// terrains of 129 samples in a 2 x 2 grid (neighbours of one another), and
// beside it the same native render steps of the same data called directly
// in the same order (every terrain's RenderStep1, the neighbours,
// RenderStep2, then each terrain's RenderStep3, details and trees), with
// native renderers of their own per camera. Counters: "vs_native" (goal
// within 1.3), "managed_bytes_per_frame" (what the script heap grew by a
// frame once warm, collections included; goal 0), and the one-frame
// renderers each side queued a frame.
#include "Benchmarks/ScriptHost.h"
#include "Benchmarks/TerrainRenderingStart.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/ShaderTags.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
const int kResolution = 129;
const int kTerrains = 4;
const int kCameras = 2;
const int kFrames = 200;
const float kSide = 128.0f;
const int kEveryLayer = -1;

// One camera's native renderers of one terrain, as a terrain keeps them.
struct NativeRecord
{
    std::unique_ptr<TerrainRenderer> terrain;
    std::unique_ptr<DetailRenderer> details;
    std::unique_ptr<TreeRenderer> trees;
};

struct World
{
    World() : host(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "TerrainCull.dll"), "TerrainCullBench")
    {
        SetGfxDevice(&device);
        TimeManager* time = Object::Produce<TimeManager>();
        time->Reset();
        SetManagerInContext(ManagerContext::kTimeManager, time);
        manager = StartTerrainRenderingForBenchmark();
        // The component's class has its script asset, as the built-in resources give it.
        if (MonoClass* klass = GetMonoManager().FindClassInAssemblies("ZorvaEngine", "Terrain"))
            CreateMonoScriptForClass(klass);

        if (host.Call("MakeTerrains", kResolution) != kTerrains)
            ScriptRuntimeHost::Fail("the terrains were not made");
        for (int i = 0; i < kTerrains; ++i)
        {
            TerrainData* data = dynamic_cast<TerrainData*>(Object::FindInstanceInMemory(host.Call("DataID", i)));
            if (data == nullptr)
                ScriptRuntimeHost::Fail("a terrain has no data");
            datas[i] = data;
        }
        // Low over the grid looking across it, and above its middle looking down.
        cameras[0] = NewCamera(Vector3f(kSide, 14.0f, 10.0f), EulerToQuaternion(Vector3f(0.2f, 0.0f, 0.0f)));
        cameras[1] = NewCamera(Vector3f(kSide, 60.0f, kSide), EulerToQuaternion(Vector3f(1.5f, 0.0f, 0.0f)));
        for (int c = 0; c < kCameras; ++c)
            for (int i = 0; i < kTerrains; ++i)
            {
                const Vector3f position(float(i % 2) * kSide, 0.0f, float(i / 2) * kSide);
                NativeRecord& record = records[c][i];
                record.terrain.reset(new TerrainRenderer(PPtr<TerrainData>(datas[i]), position, -1));
                record.details.reset(new DetailRenderer(PPtr<TerrainData>(datas[i]), position, -1));
                record.trees.reset(new TreeRenderer(PPtr<TerrainData>(datas[i]), position, -1));
            }

        MonoClass* terrainClass = GetMonoManager().FindClassInAssemblies("ZorvaEngine", "Terrain");
        cull = terrainClass != nullptr ? mono_class_get_method_from_name(terrainClass, "CullAllTerrains", 1) : nullptr;
        if (cull == nullptr)
            ScriptRuntimeHost::Fail("no CullAllTerrains");
    }

    Camera* NewCamera(const Vector3f& position, const Quaternionf& rotation)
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
        transform->SetPosition(position);
        transform->SetRotation(rotation);
        camera->SetFov(60.0f);
        camera->SetNear(0.3f);
        camera->SetFar(1000.0f);
        return camera;
    }

    // What each camera's cull asks of the scripts' terrains.
    void ManagedFrame()
    {
        for (Camera* camera : cameras)
        {
            manager->SetCurrentCamera(camera);
            int mask = kEveryLayer;
            void* args[] = { &mask };
            MonoObject* exception = nullptr;
            mono_runtime_invoke(cull, nullptr, args, &exception);
            if (exception != nullptr)
                ScriptRuntimeHost::Fail("CullAllTerrains raised");
            managedDraws += camera->GetIntermediateRenderers().size();
            ClearIntermediateRenderers(camera->GetIntermediateRenderers());
        }
        GetTimeManager().Update();
    }

    // The same steps, with the component's defaults, called directly.
    void NativeFrame()
    {
        for (int c = 0; c < kCameras; ++c)
        {
            Camera& camera = *cameras[c];
            NativeRecord* r = records[c];
            for (int i = 0; i < kTerrains; ++i)
                r[i].terrain->RenderStep1(camera, 0, 5.0f, 1000.0f);
            r[0].terrain->SetNeighbors(nullptr, r[2].terrain.get(), r[1].terrain.get(), nullptr);
            r[1].terrain->SetNeighbors(r[0].terrain.get(), r[3].terrain.get(), nullptr, nullptr);
            r[2].terrain->SetNeighbors(nullptr, nullptr, r[3].terrain.get(), r[0].terrain.get());
            r[3].terrain->SetNeighbors(r[2].terrain.get(), nullptr, nullptr, r[1].terrain.get());
            for (int i = 0; i < kTerrains; ++i)
                r[i].terrain->RenderStep2();
            for (int i = 0; i < kTerrains; ++i)
            {
                r[i].terrain->RenderStep3(&camera, 0, true);
                r[i].details->Render(&camera, 80.0f, 0, 1.0f);
                TreeRenderArguments arguments;
                arguments.camera = &camera;
                arguments.billboardStart = 50.0f;
                arguments.treeDistance = 5000.0f;
                arguments.crossFadeLength = 5.0f;
                arguments.maxMeshTrees = 50;
                r[i].trees->Render(arguments);
            }
            nativeDraws += camera.GetIntermediateRenderers().size();
            ClearIntermediateRenderers(camera.GetIntermediateRenderers());
        }
    }

    RecordingGfxDevice device;
    BenchmarkScriptHost host;
    RenderManager* manager = nullptr;
    TerrainData* datas[kTerrains] = {};
    Camera* cameras[kCameras] = {};
    NativeRecord records[kCameras][kTerrains];
    MonoMethod* cull = nullptr;
    // The one-frame renderers each side queued, to show both draw alike.
    size_t managedDraws = 0, nativeDraws = 0;
};

World& GetWorld()
{
    static World* world = new World();  // lives as long as the process
    return *world;
}

template <class Body> double Seconds(Body body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CullAllTerrains(benchmark::State& state)
{
    World& world = GetWorld();
    // The records, meshes and compiled code exist; the heap has gone round.
    WarmUpScriptHeap([&] { world.ManagedFrame(); });
    for (int f = 0; f < 10; ++f)
    {
        world.ManagedFrame();
        world.NativeFrame();
    }
    world.managedDraws = world.nativeDraws = 0;
    const int64_t usedBefore = mono_gc_get_used_size();
    const int collectionsBefore = mono_gc_collection_count(0);
    double managed = 0.0, native = 0.0;
    for (auto _ : state)
    {
        managed += Seconds([&] {
            for (int f = 0; f < kFrames; ++f)
                world.ManagedFrame();
        });
        native += Seconds([&] {
            for (int f = 0; f < kFrames; ++f)
                world.NativeFrame();
        });
    }
    const double frames = double(state.iterations()) * kFrames;
    // Collections in between would hide what was made: they are counted as
    // a whole heap's worth each.
    const int collections = mono_gc_collection_count(0) - collectionsBefore;
    const double grown = double(mono_gc_get_used_size() - usedBefore) + double(collections) * double(mono_gc_get_heap_size());
    state.counters["managed_us_per_frame"] = managed / frames * 1e6;
    state.counters["native_us_per_frame"] = native / frames * 1e6;
    state.counters["vs_native"] = managed / native;
    state.counters["managed_bytes_per_frame"] = grown / frames;
    state.counters["collections"] = collections;
    state.counters["managed_draws_per_frame"] = double(world.managedDraws) / frames;
    state.counters["native_draws_per_frame"] = double(world.nativeDraws) / frames;
}
BENCHMARK(BM_CullAllTerrains)->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace

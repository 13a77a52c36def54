// Ten thousand mesh renderers, each on its own game object with a transform
// and a mesh filter:
// - BM_QueuedUpdateOfTenThousandMovedRenderers: every renderer's bounds
//   change is queued and the queued update runs (the step of the player
//   loop after a frame that moved them all), side by side with calling the
//   scene's bounds update for each renderer directly; "vs_direct" (goal at
//   most 1.5) and "allocations" per frame (goal 0).
// - BM_CullTenThousandMeshRenderers: one camera's cull of them, frame after
//   frame, with its render nodes and the renderers' node refreshes, per
//   renderer; "allocations" per frame after the first (goal 0) and the
//   number seen.
#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/AllocationCounter.h"
#include "Benchmarks/SideBySide.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
const int kRendererCount = 10000;

template<class T>
T* ProduceManager(int slot)
{
    T* manager = Object::Produce<T>();
    manager->Reset();
    SetManagerInContext(slot, manager);
    return manager;
}

GameObject* NewObject(const Vector3f& position)
{
    GameObject* go = Object::Produce<GameObject>();
    go->Reset();
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    go->AddComponentInternal(transform);
    transform->SetPosition(position);
    return go;
}

struct RendererWorld
{
    RendererWorld()
    {
        StartClassRegistryForTests();
        ProduceManager<TimeManager>(ManagerContext::kTimeManager);
        RenderManager* manager = ProduceManager<RenderManager>(ManagerContext::kRenderManager);
        manager->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        scene = ProduceManager<Zorva::Scene>(ManagerContext::kScene);

        // One triangle.
        mesh = Object::Produce<Mesh>();
        mesh->Reset();
        const Vector3f vertices[3] = { Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, -0.5f, 0), Vector3f(0, 0.5f, 0) };
        const uint16_t indices[3] = { 0, 1, 2 };
        mesh->SetVertices(vertices, 3);
        mesh->SetIndices16(indices, 3, 0, false);
        mesh->RecalculateBounds();

        // A 100 x 100 grid in front of the camera, a third of it outside
        // the view.
        for (int i = 0; i < kRendererCount; ++i)
        {
            GameObject* go = NewObject(Vector3f(float(i % 100) * 3.0f - 150.0f, float(i / 100) * 3.0f - 150.0f, 200.0f));
            MeshFilter* filter = Object::Produce<MeshFilter>();
            filter->Reset();
            filter->SetSharedMesh(PPtr<Mesh>(mesh));
            go->AddComponentInternal(filter);
            MeshRenderer* renderer = Object::Produce<MeshRenderer>();
            renderer->Reset();
            go->AddComponentInternal(renderer);
            go->Activate();
            renderers.push_back(renderer);
        }
        Renderer::UpdateQueuedRenderers();

        GameObject* eye = NewObject(Vector3f(0, 0, 0));
        camera = Object::Produce<Camera>();
        camera->Reset();
        eye->AddComponentInternal(camera);
        eye->Activate();
    }

    void QueueEveryBoundsChange()
    {
        for (MeshRenderer* renderer : renderers)
            renderer->BoundsChanged();
    }

    void StartFrame()
    {
        TimeManager& time = GetTimeManager();
        scene->BeginFrame(time.GetSceneFrameCount() & 0xFFFF);
        time.IncreaseSceneFrameCount();
    }

    Zorva::Scene* scene;
    Mesh* mesh;
    Camera* camera;
    std::vector<MeshRenderer*> renderers;
};

RendererWorld& GetWorld()
{
    static RendererWorld* world = new RendererWorld();
    return *world;
}

void BM_QueuedUpdateOfTenThousandMovedRenderers(benchmark::State& state)
{
    RendererWorld& world = GetWorld();
    long frames = 0;
    long allocations = 0;
    sidebyside::Compare(
        state, "vs_direct", sidebyside::kMeasuredOverReference,
        [&] {
            const long before = AllocationCount();
            world.QueueEveryBoundsChange();
            Renderer::UpdateQueuedRenderers();
            allocations += AllocationCount() - before;
            ++frames;
        },
        [&] {
            for (MeshRenderer* renderer : world.renderers)
                world.scene->UpdateRendererBounds(renderer->GetSceneHandle());
        });
    state.counters["allocations"] = frames > 0 ? double(allocations) / double(frames) : 0.0;
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_QueuedUpdateOfTenThousandMovedRenderers)->UseManualTime();

void BM_CullTenThousandMeshRenderers(benchmark::State& state)
{
    RendererWorld& world = GetWorld();
    // The first frame makes the render nodes.
    world.StartFrame();
    world.camera->StandardCull();
    long frames = 0;
    long allocations = 0;
    for (auto _ : state)
    {
        const long before = AllocationCount();
        world.StartFrame();
        world.camera->StandardCull();
        allocations += AllocationCount() - before;
        ++frames;
        benchmark::DoNotOptimize(world.camera->GetVisibleNodes().data());
    }
    state.counters["allocations"] = frames > 0 ? double(allocations) / double(frames) : 0.0;
    state.counters["visible"] = double(world.camera->GetVisibleNodes().size());
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_CullTenThousandMeshRenderers);
} // namespace

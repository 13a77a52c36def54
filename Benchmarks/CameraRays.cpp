// Scripts' Camera.main and Camera.ScreenPointToRay on the embedded runtime,
// beside the same tag-list walk and ray in C++: BM_MainCameraRay makes 10^5
// of each on a scene of 100 tagged game objects, the camera the last of
// them; "vs_native" (goal at most 2) and "heap_growth_bytes" (goal 0 once
// the camera's wrapper exists).
#include "Benchmarks/ScriptHost.h"

#include <mono/metadata/mono-gc.h>

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace
{
const int kCalls = 100000;
const int kTaggedObjects = 100;
const unsigned kMainCameraTag = 5;
const unsigned kOtherTag = 6;

BenchmarkScriptHost& GetHost()
{
    static BenchmarkScriptHost host(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "CameraRays.dll"), "CameraRayBench");
    return host;
}

GameObject* NewTaggedObject(unsigned tag)
{
    GameObject* go = Object::Produce<GameObject>();
    go->Reset();
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    go->AddComponentInternal(transform);
    go->SetTag(tag);
    go->Activate();
    return go;
}

// The scene: 99 tagged game objects, then the main camera's.
void MakeScene()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    RenderManager* manager = Object::Produce<RenderManager>();
    SetManagerInContext(ManagerContext::kRenderManager, manager);
    manager->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    for (int i = 0; i < kTaggedObjects - 1; ++i)
        NewTaggedObject(kOtherTag);
    GameObject* go = NewTaggedObject(kMainCameraTag);
    Camera* camera = Object::Produce<Camera>();
    camera->Reset();
    go->AddComponentInternal(camera);
    camera->SetEnabled(true);
}

__attribute__((noinline)) int NativeMainAndRay(int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        Camera* camera = static_cast<Camera*>(FindMainCamera());
        const Ray ray = camera->ScreenPointToRay(Vector2f(100.0f, 50.0f));
        sum += ray.GetDirection().x;
    }
    return sum > 0.0f ? 1 : 0;
}

double TimeNative(int n)
{
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(NativeMainAndRay(n));
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

void BM_MainCameraRay(benchmark::State& state)
{
    BenchmarkScriptHost& host = GetHost();
    MakeScene();
    // The first round makes the camera's wrapper and compiles the loop.
    host.TimeLoop("MainAndRay", kCalls);
    TimeNative(kCalls);
    const int64_t heapBefore = mono_gc_get_heap_size();
    double managed = 0.0, native = 0.0;
    for (auto _ : state)
    {
        managed += host.TimeLoop("MainAndRay", kCalls);
        native += TimeNative(kCalls);
    }
    const int64_t heapAfter = mono_gc_get_heap_size();
    const double calls = double(state.iterations()) * kCalls;
    state.counters["managed_ns_per_call"] = managed / calls * 1e9;
    state.counters["native_ns_per_call"] = native / calls * 1e9;
    state.counters["vs_native"] = managed / native;
    state.counters["heap_growth_bytes"] = double(heapAfter - heapBefore);
}
BENCHMARK(BM_MainCameraRay)->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace

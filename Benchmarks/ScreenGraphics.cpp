// Scripts' own drawing per frame, each beside the same work issued from C++:
// - BM_GLVertex3: 10,000 GL.Vertex3 calls between Begin and End from a
//   managed loop, against the device's immediate mode fed the same vertices
//   ("vs_native"; goal: at most 3);
// - BM_DrawMeshQueued: 1,000 Graphics.DrawMesh calls of one frame, against
//   queueing the same one-frame renderers from C++ ("vs_native"; goal: at
//   most 3), the frame's queue emptied after each; "allocations_per_frame"
//   and "heap_growth_bytes" (goal 0 after the first frame: the renderers
//   come from their pool).
#include "Benchmarks/AllocationCounter.h"
#include "Benchmarks/ScriptHost.h"
#include "Benchmarks/SideBySide.h"

#include <mono/metadata/mono-gc.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
const int kVerticesPerFrame = 10000;
const int kMeshesPerFrame = 1000;

// Immediate vertices go to the device's own buffer without the records.
class ImmediateDevice : public RecordingGfxDevice
{
public:
    void ImmediateVertex(float x, float y, float z) override { GfxDevice::ImmediateVertex(x, y, z); }
    void ImmediateBegin(ImmediateMode mode) override { GfxDevice::ImmediateBegin(mode); }
    void ImmediateEnd() override { drawn += int(m_Immediate.vertices.size()); }
    long drawn = 0;
};

Mesh* gMesh = nullptr;

MonoObject* BenchMesh()
{
    return ObjectToScriptingWrapper(gMesh);
}

struct Engine
{
    Engine()
    {
        // The host registers the engine's classes before anything is made.
        Host();
        SetGfxDevice(&device);
        gMesh = Object::Produce<Mesh>();
        gMesh->Reset();
        const Vector3f points[] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0) };
        gMesh->SetVertices(points, 3);
        const uint16_t triangle[] = { 0, 1, 2 };
        gMesh->SetIndices16(triangle, 3, 0, false);
        scene = Object::Produce<Zorva::Scene>();
        SetManagerInContext(ManagerContext::kScene, scene);
    }

    BenchmarkScriptHost& Host()
    {
        static BenchmarkScriptHost host(AppendPathName(ZORVA_BENCH_MANAGED_DIR, "ScreenGraphics.dll"),
                                        "ScreenGraphicsBench");
        static bool registered = false;
        if (!registered)
        {
            AddInternalCall("ScreenGraphicsBench::BenchMesh", reinterpret_cast<const void*>(&BenchMesh));
            registered = true;
        }
        return host;
    }

    ImmediateDevice device;
    Zorva::Scene* scene = nullptr;
};

Engine& GetEngine()
{
    static Engine engine;
    return engine;
}

__attribute__((noinline)) void NativeVertices(GfxDevice& device, int n)
{
    device.ImmediateBegin(kImmediateTriangles);
    for (int i = 0; i < n; ++i)
        device.ImmediateVertex(float(i & 255), float(i >> 8), 0.0f);
    device.ImmediateEnd();
}

void BM_GLVertex3(benchmark::State& state)
{
    Engine& engine = GetEngine();
    BenchmarkScriptHost& host = engine.Host();
    sidebyside::Compare(
        state, "vs_native", sidebyside::kMeasuredOverReference,
        [&]() { host.TimeLoop("Vertices", kVerticesPerFrame); },
        [&]() { NativeVertices(engine.device, kVerticesPerFrame); });
    state.counters["vertices_per_frame"] = kVerticesPerFrame;
}

__attribute__((noinline)) void NativeQueue(int n, PPtr<Zorva::Material> material)
{
    const Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    for (int i = 0; i < n; ++i)
    {
        Matrix4x4f matrix;
        matrix.SetTR(Vector3f(float(i & 31), float(i >> 5), 0.0f), rotation);
        AddIntermediateRenderer(IntermediateRenderer::Initialize(AllocateIntermediateRenderer(), matrix, gMesh,
                                                                 material, 0, true, true, 0),
                                nullptr);
    }
}

void BM_DrawMeshQueued(benchmark::State& state)
{
    Engine& engine = GetEngine();
    BenchmarkScriptHost& host = engine.Host();
    // The first frame fills the pool and the scene's list.
    host.TimeLoop("QueueMeshes", kMeshesPerFrame);
    SceneClearIntermediateRenderers();
    const int64_t heapBefore = mono_gc_get_heap_size();
    long allocations = 0;
    int frames = 0;
    sidebyside::Compare(
        state, "vs_native", sidebyside::kMeasuredOverReference,
        [&]() {
            const long before = AllocationCount();
            host.TimeLoop("QueueMeshes", kMeshesPerFrame);
            allocations += AllocationCount() - before;
            ++frames;
            SceneClearIntermediateRenderers();
        },
        [&]() {
            NativeQueue(kMeshesPerFrame, PPtr<Zorva::Material>());
            SceneClearIntermediateRenderers();
        });
    state.counters["allocations_per_frame"] = frames > 0 ? double(allocations) / frames : 0.0;
    state.counters["heap_growth_bytes"] = double(mono_gc_get_heap_size() - heapBefore);
    state.counters["renderers_in_pool"] = GetIntermediateRendererCount();
}
} // namespace

BENCHMARK(BM_GLVertex3)->Iterations(20)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawMeshQueued)->Iterations(20)->UseManualTime()->Unit(benchmark::kMicrosecond);

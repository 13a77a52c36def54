// The terrain renderer's patch choice per frame on a 513 x 513 map of the
// "waves" heights, along a camera path of 600 frames (a circle of 150 m
// radius, 30 m above the highest ground, a lap per 600 frames): RenderStep1
// (selection by projected error), RenderStep2 (balancing) and the patch
// walk of RenderStep3 (edge masks, mesh upkeep, one-frame renderers queued
// to the camera's list, which is cleared after each frame), beside a plain
// loop over every patch of every level doing the same distance-and-error
// test and the same-level neighbour test over flat arrays (counter
// "vs_plain", goal within 1.5).
// A patch drawn this frame that was not drawn in the last one gets a mesh:
// "mesh_frames" is the share of frames in which the drawn set changed.
// "steady_allocations" counts the heap allocations per frame in the frames
// whose drawn set did not change (goal 0); "allocations" counts them per
// frame over the whole path (the new meshes' included); "steady_vs_plain"
// is the time of a steady frame over a plain loop's frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Benchmarks/AllocationCounter.h"
#include "Benchmarks/EngineStart.h"
#include "Benchmarks/SideBySide.h"
#include "Benchmarks/TerrainRenderingStart.h"
#include "Benchmarks/WaveHeights.h"
#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/ShaderTags.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
const int kSide = 513;
const Vector3f kSize(1000.0f, 100.0f, 1000.0f);
const int kFrames = 600;
const float kPixelError = 5.0f;
const float kSplatDistance = 200.0f;

// The engine's classes and managers, the recording device, the splat
// shaders by name, the terrain with two splat materials and the camera:
// once per process.
struct World
{
    World()
    {
        StartEngineForBenchmark();
        SetGfxDevice(&device);
        StartTerrainRenderingForBenchmark();

        data = TerrainData::CreateAtRunTime();
        Heightmap& map = data->GetHeightmap();
        map.SetResolution(kSide);
        map.SetSize(kSize);
        const std::vector<float> heights = WaveHeights(kSide);
        map.SetHeights(0, 0, kSide, kSide, heights.data(), false);
        data->GetSplatDatabase().SetSplatPrototypes(std::vector<SplatPrototype>(6));
        renderer = new TerrainRenderer(PPtr<TerrainData>(data), Vector3f(0.0f, 0.0f, 0.0f), -1);

        GameObject* go = Object::Produce<GameObject>();
        go->Reset();
        transform = Object::Produce<Transform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        camera = Object::Produce<Camera>();
        camera->Reset();
        go->AddComponentInternal(camera);
        go->Activate();
        camera->SetFov(60.0f);
        camera->SetNear(0.3f);
        camera->SetFar(2000.0f);

        for (int f = 0; f < kFrames; ++f)
        {
            const float angle = 6.28318530717958647692f * float(f) / float(kFrames);
            path.push_back(Vector3f(500.0f + 150.0f * std::cos(angle), 130.0f, 500.0f + 150.0f * std::sin(angle)));
        }
    }

    void Frame(int f)
    {
        transform->SetPosition(path[size_t(f)]);
        renderer->RenderStep1(*camera, 0, kPixelError, kSplatDistance);
        renderer->RenderStep2();
        renderer->RenderStep3(camera, 0, false);
        ClearIntermediateRenderers(camera->GetIntermediateRenderers());
    }

    // The drawn patches and their masks, to tell a changed frame.
    std::vector<int> DrawnSet() const
    {
        std::vector<int> drawn;
        for (const TerrainPatch& patch : renderer->GetPatches())
            if (patch.state == TerrainPatch::kDrawn)
                drawn.insert(drawn.end(), { patch.x, patch.y, patch.level, patch.edgeMask });
        return drawn;
    }

    RecordingGfxDevice device;
    TerrainData* data = nullptr;
    TerrainRenderer* renderer = nullptr;
    Transform* transform = nullptr;
    Camera* camera = nullptr;
    std::vector<Vector3f> path;
};

World& GetWorld()
{
    static World* world = new World();  // lives as long as the process
    return *world;
}

// Every patch of every level as flat arrays: bounds, error, level and the
// index of each same-level neighbour (-1 past the map's edge).
struct PlainPatches
{
    explicit PlainPatches(const TerrainRenderer& renderer)
    {
        const std::vector<TerrainPatch>& patches = renderer.GetPatches();
        for (const TerrainPatch& patch : patches)
        {
            bounds.push_back(patch.bounds);
            errors.push_back(patch.maxHeightError);
            levels.push_back(patch.level);
        }
        const int steps[4][2] = { { -1, 0 }, { 1, 0 }, { 0, 1 }, { 0, -1 } };
        for (const TerrainPatch& patch : patches)
            for (const auto& step : steps)
            {
                const TerrainPatch* found = renderer.GetPatch(patch.x + step[0], patch.y + step[1], patch.level);
                neighbours.push_back(found != nullptr ? int(found - patches.data()) : -1);
            }
        split.resize(patches.size());
    }

    // The same test as the selection's for every patch, then the count of
    // same-level neighbours that differ from each patch.
    int Frame(const Vector3f& camera, float lodScale)
    {
        for (size_t i = 0; i < bounds.size(); ++i)
        {
            const float d2 = SqrDistancePointAABB(camera, bounds[i]);
            const float r = lodScale * errors[i];
            split[i] = !(d2 > r * r || levels[i] == 0);
        }
        int differing = 0;
        for (size_t i = 0; i < bounds.size(); ++i)
            for (int d = 0; d < 4; ++d)
            {
                const int n = neighbours[i * 4 + d];
                differing += n >= 0 && split[size_t(n)] != split[i];
            }
        return differing;
    }

    std::vector<AABB> bounds;
    std::vector<float> errors;
    std::vector<int> levels;
    std::vector<int> neighbours;
    std::vector<uint8_t> split;
};

void BM_PatchChoiceAlongACameraPath(benchmark::State& state)
{
    World& world = GetWorld();
    // A lap first: the meshes of the path's first frames exist, and each
    // frame is known as steady (drawn set as in the frame before) or not.
    std::vector<uint8_t> steady(kFrames, 0);
    world.Frame(kFrames - 1);
    std::vector<int> previous = world.DrawnSet();
    int changed = 0;
    for (int f = 0; f < kFrames; ++f)
    {
        world.Frame(f);
        std::vector<int> drawn = world.DrawnSet();
        steady[size_t(f)] = drawn == previous;
        changed += !steady[size_t(f)];
        previous.swap(drawn);
    }
    PlainPatches plain(*world.renderer);
    const float lodScale = world.renderer->GetLODScale();

    long frames = 0, allocations = 0, steadyFrames = 0, steadyAllocations = 0;
    double steadySeconds = 0.0, plainSeconds = 0.0;
    long plainFrames = 0;
    int differing = 0;
    sidebyside::Compare(
        state, "vs_plain", sidebyside::kMeasuredOverReference,
        [&] {
            for (int f = 0; f < kFrames; ++f)
            {
                const long before = AllocationCount();
                const auto start = std::chrono::steady_clock::now();
                world.Frame(f);
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                const long made = AllocationCount() - before;
                allocations += made;
                if (steady[size_t(f)])
                {
                    steadyAllocations += made;
                    steadySeconds += seconds;
                    ++steadyFrames;
                }
                ++frames;
            }
        },
        [&] {
            const auto start = std::chrono::steady_clock::now();
            for (int f = 0; f < kFrames; ++f)
                differing += plain.Frame(world.path[size_t(f)], lodScale);
            benchmark::DoNotOptimize(differing);
            plainSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            plainFrames += kFrames;
        });
    state.counters["allocations"] = frames > 0 ? double(allocations) / double(frames) : 0.0;
    state.counters["steady_allocations"] = steadyFrames > 0 ? double(steadyAllocations) / double(steadyFrames) : 0.0;
    // The frames that made no mesh, per frame, against the plain loop's frames.
    if (steadyFrames > 0 && plainSeconds > 0.0)
        state.counters["steady_vs_plain"] = (steadySeconds / double(steadyFrames)) / (plainSeconds / double(plainFrames));
    state.counters["mesh_frames"] = double(changed) / double(kFrames);
    state.counters["drawn"] = double(world.DrawnSet().size() / 4);
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PatchChoiceAlongACameraPath)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

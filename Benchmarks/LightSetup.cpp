// The per-object light setup of the forward loop for 1000 objects under 8
// lights (a directional main light, five point lights, two spots), frame
// after frame, with the buffers kept between frames as the loop keeps them:
// - BM_ForwardObjectLights: the choice of each object's lights, fades and
//   SH (its light block);
// - BM_ForwardObjectLightsAndBaseConstants: the same, then the base pass's
//   constants loaded from the block.
// Most objects are reached by several lights ("lights_per_object" counts
// the pixel and vertex lights of the blocks). "per_object" is the time per object (goal: at most 1 us); "allocations"
// counts heap allocations per frame after the first and "buffer_growths"
// how often a light buffer grew after it (goal 0 for both).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "Benchmarks/AllocationCounter.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Support/ClassRegistryStartup.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
const int kObjectCount = 1000;
const int kPixelLights = 2;

struct ObjectNode
{
    SceneHandle handle;
    SceneSlot slot;
};

struct LightSetupWorld
{
    LightSetupWorld() : output(8192), scratch(8192)
    {
        StartClassRegistryForTests();
        device.reset(new RecordingGfxDevice());
        SetGfxDevice(device.get());
        settings = Object::Produce<RenderSettings>();
        settings->Reset();
        SetManagerInContext(ManagerContext::kRenderSettings, settings);

        std::mt19937 random(5);
        std::uniform_real_distribution<float> spread(-20.0f, 20.0f);
        AddLight(kLightDirectional, Vector3f(0.0f, 10.0f, 0.0f), Vector3f(0.3f, -0.9f, 0.3f), 1.0f, 0.0f);
        for (int i = 0; i < 5; ++i)
            AddLight(kLightPoint, Vector3f(spread(random), 1.0f, spread(random)), Vector3f(0.0f, 0.0f, 1.0f),
                     0.5f + 0.25f * float(i), 16.0f);
        AddLight(kLightSpot, Vector3f(-10.0f, 6.0f, 0.0f), Vector3f(0.5f, -0.8f, 0.0f), 1.5f, 25.0f);
        AddLight(kLightSpot, Vector3f(10.0f, 6.0f, 0.0f), Vector3f(-0.5f, -0.8f, 0.0f), 1.5f, 25.0f);

        nodes.reset(new ObjectNode[kObjectCount]);
        for (int i = 0; i < kObjectCount; ++i)
        {
            ObjectNode& node = nodes[i];
            const Vector3f position(0.5f * spread(random), 0.5f, 0.5f * spread(random));
            node.handle.worldAABB = AABB(position, Vector3f(0.5f, 0.5f, 0.5f));
            node.handle.layer = 0;
            node.slot.worldMatrix.SetTR(position, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
            node.slot.invScale = 1.0f;
            node.slot.nodeAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
            node.slot.handle = &node.handle;
        }
    }

    void AddLight(int type, const Vector3f& position, const Vector3f& direction, float intensity, float range)
    {
        GameObject* go = Object::Produce<GameObject>();
        go->Reset();
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        const Vector3f forward(0.0f, 0.0f, 1.0f);
        transform->SetPositionAndRotation(position, FromToRotationUnit(forward, NormalizeVector3(direction)));
        Light* light = Object::Produce<Light>();
        light->Reset();
        go->AddComponentInternal(light);
        light->SetType(type);
        light->SetIntensity(intensity);
        if (range > 0.0f)
            light->SetRange(range);
        go->Activate();
    }

    // One frame of the forward loop's light blocks; with constants, each
    // block is then loaded as before the object's base pass.
    void Frame(bool constants)
    {
        output.clear();
        const ColorRGBAf ambient(0.2f, 0.2f, 0.2f, 1.0f);
        LightManager& lights = settings->GetLightManager();
        for (int i = 0; i < kObjectCount; ++i)
        {
            const size_t offset = output.size();
            lights.SetupForwardObjectLights(nodes[i].slot, false, false, kPixelLights, false, ambient, output, scratch);
            if (constants)
                SetupForwardBaseLights(*output.At<ForwardLightsBlock>(offset));
        }
    }

    std::unique_ptr<RecordingGfxDevice> device;
    RenderSettings* settings = nullptr;
    std::unique_ptr<ObjectNode[]> nodes;
    LightDataBuffer output;
    LightDataBuffer scratch;
};

LightSetupWorld& GetWorld()
{
    static LightSetupWorld* world = new LightSetupWorld();
    return *world;
}

void RunFrames(benchmark::State& state, bool constants)
{
    LightSetupWorld& world = GetWorld();
    // Warm-up: the buffers reach their size.
    world.Frame(constants);
    const size_t outputCapacity = world.output.capacity();
    const size_t scratchCapacity = world.scratch.capacity();
    long frames = 0;
    long allocations = 0;
    for (auto _ : state)
    {
        const long before = AllocationCount();
        world.Frame(constants);
        allocations += AllocationCount() - before;
        ++frames;
        benchmark::DoNotOptimize(world.output.data());
    }
    const int growths = (world.output.capacity() != outputCapacity) + (world.scratch.capacity() != scratchCapacity);
    state.counters["allocations"] = frames > 0 ? double(allocations) / double(frames) : 0.0;
    state.counters["buffer_growths"] = double(growths);
    const double blockLights = double(world.output.size() - kObjectCount * sizeof(ForwardLightsBlock)) / sizeof(Light*);
    state.counters["lights_per_object"] = blockLights / kObjectCount;
    state.counters["per_object"] =
        benchmark::Counter(double(kObjectCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

void BM_ForwardObjectLights(benchmark::State& state)
{
    RunFrames(state, false);
}
BENCHMARK(BM_ForwardObjectLights);

void BM_ForwardObjectLightsAndBaseConstants(benchmark::State& state)
{
    RunFrames(state, true);
}
BENCHMARK(BM_ForwardObjectLightsAndBaseConstants);
} // namespace

// The particle renderer's per-frame work for 16250 particles, each beside
// its reference:
// - BM_ParticleVertices/<mode>: the quads of every particle written into the
//   device's dynamic buffer (billboard, mode 0, and stretched behind, mode 3),
//   beside a memcpy of the same vertex bytes into the same buffer
//   ("vs_memcpy"; goals: under 1 ms a frame and at most 4).
// - BM_SortedModeSort: the sorted mode's in-place sort of 16250 shuffled
//   view depths (the particles swapped with them), beside std::stable_sort of
//   the same pairs ("vs_stable_sort"); its time is reported, and
//   "above_10ms" is 1 when the median sort takes longer than 10 ms.
// The device keeps the chunk and draws nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "Benchmarks/KeepingDevice.h"
#include "Benchmarks/SideBySide.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/ParticleRenderer.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
const int kParticleCount = 16250;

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

template<class T> T* AddComponent(GameObject& go)
{
    T* component = Object::Produce<T>();
    component->Reset();
    go.AddComponentInternal(component);
    return component;
}

// A camera at the origin looking down +z, and an emitter whose particles
// fill a block in front of it, moving so the stretched mode has tails.
struct ParticleWorld
{
    ParticleWorld()
    {
        StartClassRegistryForTests();
        TimeManager* time = Object::Produce<TimeManager>();
        time->Reset();
        SetManagerInContext(ManagerContext::kTimeManager, time);
        manager = Object::Produce<RenderManager>();
        manager->Reset();
        SetManagerInContext(ManagerContext::kRenderManager, manager);
        manager->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));

        GameObject* eye = NewObject(Vector3f(0, 0, 0));
        camera = AddComponent<Camera>(*eye);
        eye->Activate();

        GameObject* go = NewObject(Vector3f(0, 0, 0));
        emitter = AddComponent<EllipsoidParticleEmitter>(*go);
        renderer = AddComponent<ParticleRenderer>(*go);
        emitter->SetUseWorldSpace(true);
        emitter->GetInfo().useWorldSpace = true;
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        ParticleArray& particles = emitter->GetParticles();
        particles.resize(kParticleCount);
        for (Particle& p : particles)
        {
            p = Particle();
            p.position = Vector3f(unit(random) * 20.0f, unit(random) * 15.0f, 30.0f + unit(random) * 10.0f);
            p.velocity = Vector3f(unit(random), 2.0f + unit(random), unit(random));
            p.size = 0.5f;
            p.energy = p.startEnergy = 1.0f;
            p.color = ColorRGBA32(255, 255, 255, 255);
        }
    }

    RenderManager* manager;
    Camera* camera;
    ParticleEmitter* emitter;
    ParticleRenderer* renderer;
};

ParticleWorld& GetWorld()
{
    static ParticleWorld* world = new ParticleWorld();  // lives as long as the process
    return *world;
}

void BM_ParticleVertices(benchmark::State& state)
{
    ParticleWorld& world = GetWorld();
    KeepingDevice device;
    ScopedGfxDevice scope(device);
    world.manager->SetCurrentCamera(world.camera);
    device.SetViewMatrix(world.camera->GetWorldToCameraMatrix().GetPtr());
    world.renderer->SetRenderMode(int(state.range(0)));
    const ChannelAssigns channels;
    world.renderer->Render(0, channels);
    const std::vector<uint8_t> bytes(device.vbo.scratch.begin(),
                                     device.vbo.scratch.begin() + size_t(device.vbo.GetChunkVertexCount()) * 36);
    double renderSeconds = 0.0;
    long frames = 0;
    sidebyside::Compare(
        state, "vs_memcpy", sidebyside::kMeasuredOverReference,
        [&]() {
            const auto start = std::chrono::steady_clock::now();
            world.renderer->Render(0, channels);
            renderSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++frames;
        },
        [&]() {
            std::memcpy(device.vbo.scratch.data(), bytes.data(), bytes.size());
            benchmark::DoNotOptimize(device.vbo.scratch.data());
        });
    state.counters["particles"] = double(device.vbo.GetChunkVertexCount() / 4);
    state.counters["ms_per_frame"] = frames > 0 ? 1000.0 * renderSeconds / double(frames) : 0.0;
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
    world.manager->SetCurrentCamera(nullptr);
}
BENCHMARK(BM_ParticleVertices)->Arg(kBillboard)->Arg(kStretchBehind)->UseManualTime();

void BM_SortedModeSort(benchmark::State& state)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> depth(-100.0f, -1.0f);
    ParticleArray shuffled(kParticleCount);
    std::vector<float> shuffledDepths(kParticleCount);
    for (int i = 0; i < kParticleCount; ++i)
    {
        shuffled[i] = Particle();
        shuffled[i].size = float(i);
        shuffledDepths[i] = depth(random);
    }
    ParticleArray particles;
    std::vector<float> depths;
    std::vector<std::pair<float, Particle> > pairs(kParticleCount);
    std::vector<double> sortSeconds;
    sidebyside::Compare(
        state, "vs_stable_sort", sidebyside::kMeasuredOverReference,
        [&]() {
            particles = shuffled;
            depths = shuffledDepths;
            const auto start = std::chrono::steady_clock::now();
            SortParticlesByDepth(particles, depths.data());
            sortSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            benchmark::DoNotOptimize(particles.data());
        },
        [&]() {
            for (int i = 0; i < kParticleCount; ++i)
                pairs[i] = std::make_pair(shuffledDepths[i], shuffled[i]);
            std::stable_sort(pairs.begin(), pairs.end(),
                             [](const std::pair<float, Particle>& a, const std::pair<float, Particle>& b) { return a.first < b.first; });
            benchmark::DoNotOptimize(pairs.data());
        });
    const double medianMs = 1000.0 * sidebyside::Median(sortSeconds);
    state.counters["sort_ms"] = medianMs;
    state.counters["above_10ms"] = medianMs > 10.0 ? 1.0 : 0.0;
}
BENCHMARK(BM_SortedModeSort)->UseManualTime()->Iterations(5);
} // namespace

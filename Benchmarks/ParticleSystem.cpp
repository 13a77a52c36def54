// One frame of a particle system held at the 16,250-particle limit: an
// ellipsoid emitter replacing the particles that die, its animator with
// every effect on. Side by side with a plain loop doing the same arithmetic
// over a struct array (the same removal, colour blend, forces, turn, motion,
// growth, bounds and spin, and the same draws for the replacements).
// Counters: "vs_plain_loop" (frame time / plain loop time; the goal is at
// most 1.5), "allocations" per frame (the goal is 0). The goal for the
// frame itself is under 1 ms.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "Benchmarks/EngineStart.h"
#include "Benchmarks/SideBySide.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/EngineClasses.h"

namespace
{
std::atomic<long> gAllocations(0);
}

// Out of line, so that the compiler does not pair the malloc inside new with delete.
__attribute__((noinline)) void* operator new(size_t size)
{
    ++gAllocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace
{
const float kStep = 1.0f / 30.0f;

struct System
{
    System()
    {
        StartEngineForBenchmark();

        GameObject* go = Object::Produce<GameObject>();
        go->Reset();
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        emitter = Object::Produce<EllipsoidParticleEmitter>();
        go->AddComponentInternal(emitter);
        animator = Object::Produce<ParticleAnimator>();
        go->AddComponentInternal(animator);
        go->Activate();
        // Ten thousand a second for three seconds: always at the limit.
        emitter->SetMinEmission(10000);
        emitter->SetMaxEmission(10000);
        emitter->SetMinEnergy(2.5f);
        emitter->SetMaxEnergy(3.0f);
        emitter->SetRndVelocity(Vector3f(1, 1, 1));
        animator->SetForce(Vector3f(0, -9.8f, 0));
        animator->SetRndForce(Vector3f(1, 1, 1));
        animator->SetDamping(0.8f);
        animator->SetSizeGrow(0.2f);
        animator->SetWorldRotationAxis(Vector3f(0, 1, 0));
        for (int i = 0; i < 120; ++i)
            emitter->UpdateParticleSystem(kStep);
        plain = emitter->GetParticles();
    }

    EllipsoidParticleEmitter* emitter;
    ParticleAnimator* animator;
    ParticleArray plain;
};

System& GetSystem()
{
    static System* system = new System();
    return *system;
}

// The reference: the animator's and the ellipsoid's arithmetic written
// straight over the array, the dead replaced where they were.
struct PlainLoop
{
    XorshiftRandom random{ 7 };
    ColorRGBA32 keys[5] = { ColorRGBA32(255, 255, 255, 10), ColorRGBA32(255, 255, 255, 180), ColorRGBA32(255, 255, 255, 255),
                            ColorRGBA32(255, 255, 255, 180), ColorRGBA32(255, 255, 255, 10) };
    MinMaxAABB bounds;

    void Spawn(Particle& p)
    {
        const float e = random.Range(2.5f, 3.0f);
        p.startEnergy = e;
        p.energy = e + kStep;
        const float along = random.Range(0.0f, kStep);
        p.position = Vector3f(along, 0, 0) + RandomPointBetweenEllipsoid(random, Vector3f(1, 1, 1), 0.0f);
        p.velocity = RandomPointInsideEllipsoid(random, Vector3f(1, 1, 1));
        p.rotation = 0.0f;
        p.angularVelocity = random.Range(-0.0f, 0.0f);
        p.color = ColorRGBA32(255, 255, 255, 255);
        p.size = random.Range(0.1f, 0.1f);
    }

    void Frame(ParticleArray& particles)
    {
        const float dt = kStep;
        const Vector3f force = Vector3f(0, -9.8f, 0) * dt;
        const Vector3f rnd = Vector3f(1, 1, 1) * dt;
        const Vector3f axis = Vector3f(0, 1, 0) * dt;
        const float damping = std::pow(0.8f, dt);
        const float grow = std::pow(1.2f, dt);
        bounds = MinMaxBoxInit();
        for (Particle& p : particles)
        {
            p.energy -= dt;
            if (!(p.energy > 0.0f))
                Spawn(p);
            float u = 4.0f * p.energy / p.startEnergy;
            if (u > 3.99999f)
                u = 3.99999f;
            const int k = u > 0.0f ? (int)u : 0;
            const float w = (u - (float)k) * 255.0f + 0.5f;
            p.color = LerpColorRGBA32(keys[4 - k], keys[3 - k], w > 0.0f ? (int)w : 0);
            p.velocity = p.velocity * damping + force;
            const float x = random.Range(-rnd.x, rnd.x);
            const float y = random.Range(-rnd.y, rnd.y);
            const float z = random.Range(-rnd.z, rnd.z);
            p.velocity += Vector3f(x, y, z);
            p.velocity += Cross(axis, p.velocity);
            p.position += p.velocity * dt;
            p.size *= grow;
            MinMaxBoxEncapsulatePoint(bounds, p.position);
            p.rotation += p.angularVelocity * dt;
        }
    }
};

void BM_ParticleSystemFrameAtTheLimit(benchmark::State& state)
{
    System& system = GetSystem();
    PlainLoop plain;
    long allocations = 0;
    long frames = 0;
    sidebyside::Compare(
        state, "vs_plain_loop", sidebyside::kMeasuredOverReference,
        [&] {
            const long before = gAllocations.load();
            system.emitter->UpdateParticleSystem(kStep);
            allocations += gAllocations.load() - before;
            ++frames;
        },
        [&] { plain.Frame(system.plain); });
    state.counters["allocations"] = frames > 0 ? (double)allocations / (double)frames : 0.0;
    state.counters["particles"] = (double)system.emitter->GetParticleCount();
    state.SetItemsProcessed(state.iterations() * system.emitter->GetParticleCount());
}
BENCHMARK(BM_ParticleSystemFrameAtTheLimit)->UseManualTime();
} // namespace

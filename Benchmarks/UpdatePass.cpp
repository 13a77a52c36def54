// One Update pass over 10,000 behaviours with an empty Update, against a
// plain vector of virtual calls. Counters: "vs_vector" (pass time / vector
// time; the goal is at most 2) and "allocations" per pass (the goal is 0).
#include "Runtime/GameCode/Behaviour.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace
{
std::atomic<long> gAllocations(0);
}

// The counting operators stay out of line: inlined into callers, the
// compiler pairs the malloc inside new with delete and warns of a mismatch.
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
const int kBehaviourCount = 10000;

class EmptyBehaviour : public Behaviour
{
public:
    EmptyBehaviour(BaseAllocator* allocator, int mode) : Behaviour(allocator, mode), node(this) {}
    void Update() override { benchmark::ClobberMemory(); }
    void AddToManager() override {}
    void RemoveFromManager() override {}
    BehaviourListNode node;
};

struct Scene
{
    Scene()
    {
        for (int i = 0; i < kBehaviourCount; ++i)
        {
            behaviours.emplace_back(new EmptyBehaviour(&GetDefaultAllocator(), 0));
            // A few execution orders, as a game's scripts have.
            manager.AddBehaviour(behaviours.back()->node, i % 4 == 0 ? -100 : 0);
            plain.push_back(behaviours.back().get());
        }
        manager.Update();
    }
    std::vector<std::unique_ptr<EmptyBehaviour> > behaviours;
    std::vector<Behaviour*> plain;
    BehaviourManager manager;
};

Scene& GetScene()
{
    static Scene* scene = new Scene();
    return *scene;
}

double SecondsPerVectorPass(const std::vector<Behaviour*>& plain)
{
    const int passes = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < passes; ++pass)
        for (Behaviour* behaviour : plain)
            behaviour->Update();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / passes;
}

void BM_BehaviourManagerPass(benchmark::State& state)
{
    Scene& scene = GetScene();
    const long allocationsBefore = gAllocations.load();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        scene.manager.Update();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double passes = (double)state.iterations();
    state.counters["allocations"] = (double)(gAllocations.load() - allocationsBefore) / passes;
    state.counters["vs_vector"] = (seconds / passes) / SecondsPerVectorPass(scene.plain);
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_BehaviourManagerPass);

void BM_VectorOfVirtualCalls(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
        for (Behaviour* behaviour : scene.plain)
            behaviour->Update();
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_VectorOfVirtualCalls);
}

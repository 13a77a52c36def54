// One Update pass over 10,000 behaviours with an empty Update, side by side
// with a plain vector of virtual calls to the same behaviours. Counters:
// "vs_vector" (pass time / vector time; the goal is at most 2) and
// "allocations" per pass (the goal is 0).
#include "Runtime/GameCode/Behaviour.h"
#include "Benchmarks/SideBySide.h"

#include <benchmark/benchmark.h>

#include <atomic>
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

void BM_BehaviourManagerPass(benchmark::State& state)
{
    Scene& scene = GetScene();
    long allocations = 0;
    sidebyside::Compare(
        state, "vs_vector", sidebyside::kMeasuredOverReference,
        [&] {
            const long before = gAllocations.load();
            scene.manager.Update();
            allocations += gAllocations.load() - before;
        },
        [&] {
            for (Behaviour* behaviour : scene.plain)
                behaviour->Update();
        });
    state.counters["allocations"] = (double)allocations / (double)state.iterations();
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_BehaviourManagerPass)->UseManualTime();
}

// One million small allocations, then their release, through glibc malloc,
// a MemoryPool and the frame arena.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Runtime/Utilities/BlockArena.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
const int kAllocations = 1000000;
const size_t kElementSize = 32;

void Touch(void* p)
{
    *static_cast<size_t*>(p) = kElementSize;
    benchmark::DoNotOptimize(p);
}

void BM_MallocFree(benchmark::State& state)
{
    std::vector<void*> pointers(kAllocations);
    for (auto _ : state)
    {
        for (int i = 0; i < kAllocations; ++i)
        {
            pointers[i] = std::malloc(kElementSize);
            Touch(pointers[i]);
        }
        for (int i = 0; i < kAllocations; ++i)
            std::free(pointers[i]);
    }
    state.SetItemsProcessed(state.iterations() * kAllocations);
}
BENCHMARK(BM_MallocFree)->Unit(benchmark::kMillisecond);

void AllocateAndFreeAll(MemoryPool& pool, std::vector<void*>& pointers)
{
    for (int i = 0; i < kAllocations; ++i)
    {
        pointers[i] = pool.AllocateElement();
        Touch(pointers[i]);
    }
    for (int i = 0; i < kAllocations; ++i)
        pool.Deallocate(pointers[i]);
}

// One pool for the whole run: after the first round its bubbles are reused.
void BM_MemoryPool(benchmark::State& state)
{
    std::vector<void*> pointers(kAllocations);
    MemoryPool pool(false, "benchmark", kElementSize, 32768);
    for (auto _ : state)
        AllocateAndFreeAll(pool, pointers);
    state.SetItemsProcessed(state.iterations() * kAllocations);
}
BENCHMARK(BM_MemoryPool)->Unit(benchmark::kMillisecond);

// A fresh pool each time: the bubbles come from the system inside the loop.
void BM_MemoryPoolFresh(benchmark::State& state)
{
    std::vector<void*> pointers(kAllocations);
    for (auto _ : state)
    {
        MemoryPool pool(false, "benchmark", kElementSize, 32768);
        AllocateAndFreeAll(pool, pointers);
    }
    state.SetItemsProcessed(state.iterations() * kAllocations);
}
BENCHMARK(BM_MemoryPoolFresh)->Unit(benchmark::kMillisecond);

// All million in one frame: the arena opens about 250 blocks and the release
// frees all but the first.
void BM_FrameArenaOneFrame(benchmark::State& state)
{
    BlockArena& arena = GetFrameArena();
    for (auto _ : state)
    {
        for (int i = 0; i < kAllocations; ++i)
            Touch(arena.Allocate(kElementSize, kMinArenaAlignment));
        arena.Release(false);
    }
    state.SetItemsProcessed(state.iterations() * kAllocations);
}
BENCHMARK(BM_FrameArenaOneFrame)->Unit(benchmark::kMillisecond);

// The engine's steady state: frames that stay within the first block, each
// ended by a release.
void BM_FrameArenaPerFrame(benchmark::State& state)
{
    BlockArena& arena = GetFrameArena();
    const int perFrame = kFrameArenaBlockSize / kElementSize;
    for (auto _ : state)
    {
        for (int done = 0; done < kAllocations; done += perFrame)
        {
            int count = std::min(perFrame, kAllocations - done);
            for (int i = 0; i < count; ++i)
                Touch(arena.Allocate(kElementSize, kMinArenaAlignment));
            arena.Release(false);
        }
    }
    state.SetItemsProcessed(state.iterations() * kAllocations);
}
BENCHMARK(BM_FrameArenaPerFrame)->Unit(benchmark::kMillisecond);
}

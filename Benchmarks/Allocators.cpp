// One million small allocations, then their release, through a MemoryPool
// and the frame arena, each against the same pattern through glibc malloc
// and free run in a forked process from the same heap state. Counter
// "vs_malloc": engine time / malloc time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Benchmarks/SideBySide.h"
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

// The reference: `count` mallocs, each touched, then their frees in order.
void MallocThenFree(std::vector<void*>& pointers, int count)
{
    for (int i = 0; i < count; ++i)
    {
        pointers[i] = std::malloc(kElementSize);
        Touch(pointers[i]);
    }
    for (int i = 0; i < count; ++i)
        std::free(pointers[i]);
}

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
    sidebyside::CompareInForkedProcess(
        state, "vs_malloc", sidebyside::kMeasuredOverReference, [&] { AllocateAndFreeAll(pool, pointers); },
        [&] { MallocThenFree(pointers, kAllocations); });
    state.SetItemsProcessed(state.iterations() * kAllocations);
}
BENCHMARK(BM_MemoryPool)->Unit(benchmark::kMillisecond)->UseManualTime();

// A fresh pool each time, destroyed at the end of the round.
void BM_MemoryPoolFresh(benchmark::State& state)
{
    std::vector<void*> pointers(kAllocations);
    sidebyside::CompareInForkedProcess(
        state, "vs_malloc", sidebyside::kMeasuredOverReference,
        [&] {
            MemoryPool pool(false, "benchmark", kElementSize, 32768);
            AllocateAndFreeAll(pool, pointers);
        },
        [&] { MallocThenFree(pointers, kAllocations); });
    state.SetItemsProcessed(state.iterations() * kAllocations);
}
BENCHMARK(BM_MemoryPoolFresh)->Unit(benchmark::kMillisecond)->UseManualTime();

// All million in one frame: the arena opens about 250 blocks and the release
// frees all but the first.
void BM_FrameArenaOneFrame(benchmark::State& state)
{
    BlockArena& arena = GetFrameArena();
    std::vector<void*> pointers(kAllocations);
    sidebyside::CompareInForkedProcess(
        state, "vs_malloc", sidebyside::kMeasuredOverReference,
        [&] {
            for (int i = 0; i < kAllocations; ++i)
                Touch(arena.Allocate(kElementSize, kMinArenaAlignment));
            arena.Release(false);
        },
        [&] { MallocThenFree(pointers, kAllocations); });
    state.SetItemsProcessed(state.iterations() * kAllocations);
}
BENCHMARK(BM_FrameArenaOneFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

// The engine's steady state: frames that stay within the first block, each
// ended by a release.
void BM_FrameArenaPerFrame(benchmark::State& state)
{
    BlockArena& arena = GetFrameArena();
    const int perFrame = kFrameArenaBlockSize / kElementSize;
    std::vector<void*> pointers(perFrame);
    sidebyside::CompareInForkedProcess(
        state, "vs_malloc", sidebyside::kMeasuredOverReference,
        [&] {
            for (int done = 0; done < kAllocations; done += perFrame)
            {
                int count = std::min(perFrame, kAllocations - done);
                for (int i = 0; i < count; ++i)
                    Touch(arena.Allocate(kElementSize, kMinArenaAlignment));
                arena.Release(false);
            }
        },
        [&] {
            for (int done = 0; done < kAllocations; done += perFrame)
                MallocThenFree(pointers, std::min(perFrame, kAllocations - done));
        });
    state.SetItemsProcessed(state.iterations() * kAllocations);
}
BENCHMARK(BM_FrameArenaPerFrame)->Unit(benchmark::kMillisecond)->UseManualTime();
} // namespace

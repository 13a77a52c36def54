#pragma once
// Every heap allocation of the program counted, for the benchmarks that
// report allocations per frame. One source file of a program includes it:
// it replaces the global operators new and delete.
#include <atomic>
#include <cstdlib>
#include <new>

namespace allocationcounter
{
inline std::atomic<long>& Count()
{
    static std::atomic<long> count(0);
    return count;
}
// Reached through pointers, so that the compiler does not pair the heap
// calls below with the operators they implement.
inline void* (*volatile gHeapAllocate)(size_t) = &std::malloc;
inline void (*volatile gHeapFree)(void*) = &std::free;
} // namespace allocationcounter

// The allocations made so far.
inline long AllocationCount()
{
    return allocationcounter::Count().load();
}

void* operator new(size_t size)
{
    ++allocationcounter::Count();
    if (void* p = allocationcounter::gHeapAllocate(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { allocationcounter::gHeapFree(p); }
void operator delete(void* p, size_t) noexcept { allocationcounter::gHeapFree(p); }

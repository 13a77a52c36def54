#pragma once
// The largest single allocation made while a fuzz target watches, seen
// through the sanitizer's malloc hooks: Install once, then Start before
// and Stop after the code that reads the input.
#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstddef>

namespace largestallocation
{
inline std::atomic<bool> gWatching(false);
inline std::atomic<size_t> gLargest(0);

inline void OnMalloc(const volatile void*, size_t size)
{
    if (gWatching.load(std::memory_order_relaxed) && size > gLargest.load(std::memory_order_relaxed))
        gLargest.store(size, std::memory_order_relaxed);
}
inline void OnFree(const volatile void*) {}

inline void Install()
{
    __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
}
inline void Start()
{
    gLargest = 0;
    gWatching = true;
}
// The largest allocation since Start.
inline size_t Stop()
{
    gWatching = false;
    return gLargest.load();
}
} // namespace largestallocation

#include "Runtime/Utilities/ReusableBlocks.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace
{
// One stack of kept blocks per size: pools use a handful of bubble sizes.
struct SizeClass
{
    size_t size;
    std::vector<void*> blocks;
};

struct Store
{
    std::mutex mutex;
    std::vector<SizeClass> sizes;
    size_t keptBytes = 0;

    SizeClass* Find(size_t size)
    {
        for (SizeClass& c : sizes)
            if (c.size == size)
                return &c;
        return nullptr;
    }
};

// Never destroyed: pools that live until exit release their bubbles from
// static destructors that may run after this file's.
Store& GetStore()
{
    static Store* store = new Store();
    return *store;
}
} // namespace

void* AllocateReusableBlock(size_t size)
{
    Store& store = GetStore();
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        SizeClass* c = store.Find(size);
        if (c != nullptr && !c->blocks.empty())
        {
            void* block = c->blocks.back();
            c->blocks.pop_back();
            store.keptBytes -= size;
            return block;
        }
    }
    return std::malloc(size);
}

void ReleaseReusableBlock(void* block, size_t size)
{
    if (block == nullptr)
        return;
    Store& store = GetStore();
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        if (size <= kReusableBlockBytes - store.keptBytes)
        {
            // Callers release from destructors: when the bookkeeping cannot
            // grow, the block is simply freed.
            try
            {
                SizeClass* c = store.Find(size);
                if (c == nullptr)
                {
                    store.sizes.push_back(SizeClass{size, {}});
                    c = &store.sizes.back();
                }
                c->blocks.push_back(block);
                store.keptBytes += size;
                return;
            }
            catch (const std::bad_alloc&)
            {
            }
        }
    }
    std::free(block);
}

size_t GetKeptReusableBlockBytes()
{
    Store& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    return store.keptBytes;
}

void FreeKeptReusableBlocks()
{
    Store& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    for (SizeClass& c : store.sizes)
        for (void* block : c.blocks)
            std::free(block);
    store.sizes.clear();
    store.keptBytes = 0;
}

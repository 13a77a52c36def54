#pragma once
// An allocator for objects whose release a test watches: every block gets
// pages of its own, and a released block's pages are made unreadable and
// kept until the guard goes. Code that reads an object after it was deleted
// then stops with a fault at the read, in an ordinary build, instead of
// reading stale bytes that happen to look sound.
#include <cstddef>
#include <vector>

#include "Runtime/Utilities/BaseAllocator.h"

class FreedMemoryGuard : public BaseAllocator
{
public:
    FreedMemoryGuard() {}
    // Unmaps the released blocks; blocks still in use are left mapped.
    ~FreedMemoryGuard() override;
    FreedMemoryGuard(const FreedMemoryGuard&) = delete;
    FreedMemoryGuard& operator=(const FreedMemoryGuard&) = delete;

    void* Allocate(size_t size) override;
    void Deallocate(void* p) override;
    bool UsesDefaultHeap(size_t, size_t) override { return false; }
    bool Owns(const void* p, size_t size) override;

    int LiveBlockCount() const;
    int ReleasedBlockCount() const;

private:
    struct Block
    {
        char* start;
        size_t bytes;
        bool released;
    };
    Block* Find(const void* p);

    std::vector<Block> m_Blocks;
};

#pragma once
// A bump allocator over a list of blocks that are all released at once, and
// its BaseAllocator face. The frame arena holds the per-frame scratch memory
// and is released at the end of every frame; nothing here takes a lock, so an
// arena belongs to one thread (the frame arena to the main thread).
#include <cstddef>
#include <cstdint>
#include <list>

#include "Runtime/Utilities/BaseAllocator.h"

// Every arena result is aligned to at least this many bytes, enough for any
// scalar or vector type of the 64-bit platform.
enum { kMinArenaAlignment = 16 };

class BlockArena
{
public:
    explicit BlockArena(uint32_t defaultBlockSize);
    ~BlockArena();
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;

    // alignment must be a power of two; values below kMinArenaAlignment are raised to it.
    void* Allocate(size_t size, size_t alignment);
    // releaseAll frees every block; otherwise the first block is kept and
    // emptied, so steady use allocates nothing from the system.
    void Release(bool releaseAll);

    uint32_t GetDefaultBlockSize() const { return m_DefaultBlockSize; }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    // Size and fill of the block being filled; 0 when there is none.
    size_t GetLastBlockSize() const { return m_Blocks.empty() ? 0 : m_Blocks.back().size; }
    size_t GetLastBlockUsed() const
    {
        return m_Blocks.empty() ? 0 : static_cast<size_t>(m_Blocks.back().current - m_Blocks.back().start);
    }

private:
    struct Block
    {
        char* start;
        char* current;
        size_t size;
    };

    void* AllocateInNewBlock(size_t size, size_t alignment);
    char* AllocateBlockBytes(size_t size);
    void FreeBlockBytes(char* bytes, size_t size);

    std::list<Block> m_Blocks;
    uint32_t m_DefaultBlockSize;
};

// The per-frame arena of 131072-byte blocks; memory from it is valid until the
// end of the current frame.
enum { kFrameArenaBlockSize = 131072 };
BlockArena& GetFrameArena();

class TemporaryAllocator : public BaseAllocator
{
public:
    explicit TemporaryAllocator(BlockArena* arena) : m_Arena(arena) {}

    void* Allocate(size_t size) override { return m_Arena->Allocate(size, kMinArenaAlignment); }
    // The arena frees everything at once when it is released.
    void Deallocate(void*) override {}
    bool UsesDefaultHeap(size_t, size_t) override { return false; }
    bool Owns(const void*, size_t) override { return true; }

private:
    BlockArena* m_Arena;
};

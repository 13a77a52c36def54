#include "Runtime/Utilities/BlockArena.h"

#include <algorithm>
#include <new>

#include "Runtime/Utilities/ReusableBlocks.h"

// operator new[] and malloc (the reusable block store) return blocks at least
// this aligned.
static const size_t kBlockStartAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

static inline size_t PaddingToAlign(const char* p, size_t alignment)
{
    uintptr_t current = reinterpret_cast<uintptr_t>(p);
    return (((current - 1) | (alignment - 1)) + 1) - current;
}

// Blocks of the default size, the ones a busy frame opens and its release
// frees, go back to the reusable block store and come out of it for the next
// frame already mapped. The frame arena's 131072-byte blocks sit on glibc's
// initial mmap threshold: through plain new[] each was mapped and unmapped, or
// carved from the heap top and trimmed away again, and page-faulted in anew
// every frame. Larger one-off blocks are plain allocations.
char* BlockArena::AllocateBlockBytes(size_t size)
{
    if (size != m_DefaultBlockSize)
        return new char[size];
    void* bytes = AllocateReusableBlock(size);
    if (bytes == nullptr)
        throw std::bad_alloc();
    return static_cast<char*>(bytes);
}

void BlockArena::FreeBlockBytes(char* bytes, size_t size)
{
    if (size != m_DefaultBlockSize)
        delete[] bytes;
    else
        ReleaseReusableBlock(bytes, size);
}

BlockArena::BlockArena(uint32_t defaultBlockSize)
    : m_DefaultBlockSize(defaultBlockSize)
{
}

BlockArena::~BlockArena()
{
    Release(true);
}

void* BlockArena::Allocate(size_t size, size_t alignment)
{
    alignment = std::max<size_t>(alignment, kMinArenaAlignment);
    if (m_Blocks.empty())
        return AllocateInNewBlock(size, alignment);

    Block& block = m_Blocks.back();
    size_t padding = PaddingToAlign(block.current, alignment);
    size_t left = static_cast<size_t>(block.start + block.size - block.current);
    if (padding <= left && size <= left - padding)
    {
        char* result = block.current + padding;
        block.current = result + size;
        return result;
    }
    return AllocateInNewBlock(size, alignment);
}

void* BlockArena::AllocateInNewBlock(size_t size, size_t alignment)
{
    // A request aligned beyond what new[] guarantees needs room for the padding
    // at the block's start, or it would run past the block's end.
    size_t startSlack = alignment > kBlockStartAlignment ? alignment - kBlockStartAlignment : 0;
    if (size > SIZE_MAX - startSlack)
        throw std::bad_alloc();
    size_t blockSize = std::max<size_t>(size + startSlack, m_DefaultBlockSize);

    Block block;
    block.start = AllocateBlockBytes(blockSize);
    block.size = blockSize;
    char* result = block.start + PaddingToAlign(block.start, alignment);
    block.current = result + size;
    m_Blocks.push_back(block);
    return result;
}

void BlockArena::Release(bool releaseAll)
{
    std::list<Block>::iterator it = m_Blocks.begin();
    if (!releaseAll && it != m_Blocks.end())
    {
        it->current = it->start;
        ++it;
    }
    while (it != m_Blocks.end())
    {
        FreeBlockBytes(it->start, it->size);
        it = m_Blocks.erase(it);
    }
}

BlockArena& GetFrameArena()
{
    // Destroyed at process exit, which releases every block.
    static BlockArena frameArena(kFrameArenaBlockSize);
    return frameArena;
}

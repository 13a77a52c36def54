/*
 * Gives each block its own anonymous mapping and keeps a record of it even after release, so a
 * lookup by start address can tell live, released and foreign pointers apart.
 */
#include "Tests/Support/FreedMemoryGuard.h"

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

FreedMemoryGuard::~FreedMemoryGuard()
{
    for (const Block& block : m_Blocks)
        if (block.released)
            munmap(block.start, block.bytes);
}

void* FreedMemoryGuard::Allocate(size_t size)
{
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    // Rounds up to whole pages: with 4096-byte pages, 1 gives 4096 and 4097 gives 8192. Size 0
    // gives 0, which mmap refuses, hence the one-page minimum.
    const size_t bytes = (size + page - 1) / page * page;
    void* p = mmap(nullptr, bytes == 0 ? page : bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    m_Blocks.push_back(Block{ static_cast<char*>(p), bytes == 0 ? page : bytes, false });
    return p;
}

void FreedMemoryGuard::Deallocate(void* p)
{
    Block* block = Find(p);
    if (block == nullptr || block->released)
    {
        // A release of something this guard never handed out, or a second
        // release, is itself the fault a test looks for.
        std::fprintf(stderr, "FreedMemoryGuard: bad release of %p\n", p);
        std::abort();
    }
    block->released = true;
    // The range stays mapped, so mmap cannot hand the same address to a later block.
    mprotect(block->start, block->bytes, PROT_NONE);
}

bool FreedMemoryGuard::Owns(const void* p, size_t)
{
    // Released blocks still count as owned.
    return Find(p) != nullptr;
}

FreedMemoryGuard::Block* FreedMemoryGuard::Find(const void* p)
{
    for (Block& block : m_Blocks)
        if (block.start == p)
            return &block;
    return nullptr;
}

int FreedMemoryGuard::LiveBlockCount() const
{
    int count = 0;
    for (const Block& block : m_Blocks)
        count += block.released ? 0 : 1;
    return count;
}

int FreedMemoryGuard::ReleasedBlockCount() const
{
    return (int)m_Blocks.size() - LiveBlockCount();
}

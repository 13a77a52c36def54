#pragma once
// Large blocks handed back by memory pools and arenas, kept for the next
// request of the same size. Freed, they let glibc trim its heap, and the next
// pool or frame would page-fault all of that memory in again; kept, they come
// back already mapped. The store is bounded (kReusableBlockBytes in all);
// blocks beyond it go back to glibc. Any thread may use it.
#include <cstddef>

enum
{
    kReusableBlockBytes = 32 * 1024 * 1024
};

// A kept block of exactly `size` bytes (the most recently kept first), else
// malloc's; null when memory runs out. At least 16-byte aligned.
void* AllocateReusableBlock(size_t size);
// `block` came from AllocateReusableBlock with this size; null is ignored.
void ReleaseReusableBlock(void* block, size_t size);
// Bytes currently kept.
size_t GetKeptReusableBlockBytes();
// Frees every kept block.
void FreeKeptReusableBlocks();

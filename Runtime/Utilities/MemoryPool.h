#pragma once
// A pool of fixed-size elements carved from large bubbles, for objects made
// and destroyed in great numbers. Allocation and release are one pointer swap;
// bubbles are handed back only when the pool is destroyed, to the reusable
// block store, which keeps them for the next pool of the same bubble size.
// The pool takes no lock: one thread uses it at a time.
#include <cstddef>
#include <cstdint>
#include <vector>

class MemoryPool
{
public:
    // threadSafe and name are descriptive only. Elements are at least one
    // pointer in size and a multiple of it, and a bubble holds at least one.
    MemoryPool(bool threadSafe, const char* name, uint32_t elementSize, uint32_t bubbleSize);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // Null when size exceeds the element size or memory runs out.
    void* Allocate(size_t size);
    void* AllocateElement() { return Allocate(m_ElementSize); }
    void Deallocate(void* p);

    uint32_t GetElementSize() const { return m_ElementSize; }
    uint32_t GetBubbleSize() const { return m_BubbleSize; }
    uint32_t GetElementsPerBubble() const { return m_ElementsPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }

private:
    void AllocNewBubble();

    uint32_t m_ElementSize;
    uint32_t m_BubbleSize;
    uint32_t m_ElementsPerBubble;
    std::vector<void*> m_Bubbles;
    // Each free element's first word holds the address of the next free one.
    void* m_HeadOfFreeList;
};

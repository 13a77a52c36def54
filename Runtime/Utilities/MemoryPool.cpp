#include "Runtime/Utilities/MemoryPool.h"

#include "Runtime/Utilities/ReusableBlocks.h"

#include "Runtime/Utilities/LogAssert.h"

// The pool's two messages have always been reported at these lines.
static const int kOutOfMemoryLine = 102;
static const int kLargerThanElementLine = 121;

// A free element stores the next free element's address in its first word, so
// every element must hold an aligned pointer.
static uint32_t ElementSizeFor(uint32_t requested)
{
    const uint64_t word = sizeof(void*);
    if (requested < word)
        return word;
    uint64_t rounded = (requested + word - 1) / word * word;
    return rounded > UINT32_MAX ? static_cast<uint32_t>(UINT32_MAX / word * word) : static_cast<uint32_t>(rounded);
}

MemoryPool::MemoryPool(bool /*threadSafe*/, const char* /*name*/, uint32_t elementSize, uint32_t bubbleSize)
    : m_ElementSize(ElementSizeFor(elementSize))
    , m_BubbleSize(bubbleSize < m_ElementSize ? m_ElementSize : bubbleSize)
    , m_ElementsPerBubble(m_BubbleSize / m_ElementSize)
    , m_HeadOfFreeList(nullptr)
{
    AllocNewBubble();
}

MemoryPool::~MemoryPool()
{
    for (void* bubble : m_Bubbles)
        ReleaseReusableBlock(bubble, m_BubbleSize);
}

void MemoryPool::AllocNewBubble()
{
    char* bubble = static_cast<char*>(AllocateReusableBlock(m_BubbleSize));
    if (bubble == nullptr)
    {
        ErrorStringAtLine("out of memory!", kOutOfMemoryLine);
        return;
    }
    m_Bubbles.push_back(bubble);

    // Link the elements in address order; the last one continues with
    // whatever was free before.
    char* element = bubble;
    for (uint32_t i = 1; i < m_ElementsPerBubble; ++i)
    {
        char* next = element + m_ElementSize;
        *reinterpret_cast<void**>(element) = next;
        element = next;
    }
    *reinterpret_cast<void**>(element) = m_HeadOfFreeList;
    m_HeadOfFreeList = bubble;
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > m_ElementSize)
    {
        ErrorStringAtLine("requested larger amount than block size!", kLargerThanElementLine);
        return nullptr;
    }
    if (m_HeadOfFreeList == nullptr)
    {
        AllocNewBubble();
        if (m_HeadOfFreeList == nullptr)
            return nullptr;
    }
    void* result = m_HeadOfFreeList;
    m_HeadOfFreeList = *static_cast<void**>(result);
    return result;
}

void MemoryPool::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    *static_cast<void**>(p) = m_HeadOfFreeList;
    m_HeadOfFreeList = p;
}

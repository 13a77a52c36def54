/*
 * Tests a pool that hands out elements of one size, cut from larger blocks called bubbles. A
 * request takes a freed element if there is one, the latest freed first, then the next piece of
 * the bubble, and a new bubble is made when neither is left. The tests observe this from outside,
 * through the addresses returned and the bubble count. Their sizes are chosen so that the number
 * of elements in a bubble is known beforehand.
 */
#include "Runtime/Utilities/MemoryPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "Tests/Support/LogCapture.h"

namespace
{
// Turns a pointer into a number, so that alignment and distance can be computed.
uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

TEST(MemoryPool, FirstBubbleIsAllocatedAtConstruction)
{
    MemoryPool pool(false, "test", 24, 16384);
    EXPECT_EQ(24u, pool.GetElementSize());
    EXPECT_EQ(16384u, pool.GetBubbleSize());
    // 16384 / 24 is 682 with 16 bytes over, too few for another element.
    EXPECT_EQ(682u, pool.GetElementsPerBubble());
    EXPECT_EQ(1u, pool.GetBubbleCount());
}

TEST(MemoryPool, BubbleIsCarvedInAddressOrderAndTheNextOneOnlyWhenItRunsDry)
{
    MemoryPool pool(false, "test", 24, 16384);
    std::vector<char*> elements;
    // Uses up the first bubble exactly, so the request after the loop has to open the second.
    for (int i = 0; i < 682; ++i)
        elements.push_back(static_cast<char*>(pool.AllocateElement()));
    EXPECT_EQ(1u, pool.GetBubbleCount());
    for (size_t i = 1; i < elements.size(); ++i)
        ASSERT_EQ(elements[0] + 24 * i, elements[i]) << i;

    char* next = static_cast<char*>(pool.AllocateElement());
    EXPECT_EQ(2u, pool.GetBubbleCount());
    // Bubbles are separate allocations that may lie in either order, so the new element need only
    // fall outside the first bubble's range.
    EXPECT_TRUE(next < elements.front() || next >= elements.back() + 24);
}

TEST(MemoryPool, ElementsDoNotOverlapAndKeepTheirContents)
{
    MemoryPool pool(false, "test", 40, 1024);
    std::vector<unsigned char*> elements;
    for (int i = 0; i < 200; ++i)
    {
        unsigned char* p = static_cast<unsigned char*>(pool.AllocateElement());
        ASSERT_NE(nullptr, p);
        // Fills each element with its own index, which fits a byte as it stays below 200. The
        // contents are read back after all the writes, so an overlap would show as a foreign
        // value.
        std::memset(p, i, 40);
        elements.push_back(p);
    }
    EXPECT_EQ(8u, pool.GetBubbleCount()); // 25 elements a bubble
    std::set<unsigned char*> distinct(elements.begin(), elements.end());
    EXPECT_EQ(elements.size(), distinct.size());
    for (int i = 0; i < 200; ++i)
        for (int b = 0; b < 40; ++b)
            ASSERT_EQ(i, elements[i][b]) << "element " << i << " byte " << b;
}

TEST(MemoryPool, LastFreedIsFirstReused)
{
    MemoryPool pool(false, "test", 16, 4096);
    void* a = pool.AllocateElement();
    void* b = pool.AllocateElement();
    pool.Deallocate(a);
    pool.Deallocate(b);
    EXPECT_EQ(b, pool.AllocateElement());
    EXPECT_EQ(a, pool.AllocateElement());
}

TEST(MemoryPool, FreedElementsAreReusedBeforeANewBubble)
{
    // 320 / 32 is 10, so the ten elements below fill one bubble completely.
    MemoryPool pool(false, "test", 32, 320);
    std::vector<void*> all;
    for (int i = 0; i < 10; ++i)
        all.push_back(pool.AllocateElement());
    for (void* p : all)
        pool.Deallocate(p);
    std::set<void*> before(all.begin(), all.end());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(1u, before.count(pool.AllocateElement()));
    EXPECT_EQ(1u, pool.GetBubbleCount());
}

TEST(MemoryPool, DeallocatingNullIsIgnored)
{
    MemoryPool pool(false, "test", 16, 4096);
    void* a = pool.AllocateElement();
    pool.Deallocate(a);
    // Were null put on the free list, the next request would get it instead of a.
    pool.Deallocate(nullptr);
    EXPECT_EQ(a, pool.AllocateElement());
}

TEST(MemoryPool, RequestUpToTheElementSizeIsServedLargerOnesLogAndGetNull)
{
    MemoryPool pool(false, "test", 24, 16384);
    LogCapture capture;
    EXPECT_NE(nullptr, pool.Allocate(24));
    EXPECT_NE(nullptr, pool.Allocate(1));
    EXPECT_EQ(0u, capture.Count());

    // One byte over the element size: the pool refuses instead of handing out an element that is
    // too short.
    EXPECT_EQ(nullptr, pool.Allocate(25));
    std::vector<CapturedLogEntry> entries = capture.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("requested larger amount than block size!", entries[0].message);
    EXPECT_EQ(0x1, entries[0].mode);
    EXPECT_EQ("Runtime/Utilities/MemoryPool", entries[0].file);
}

// The free list keeps a pointer in each free element, so elements are whole,
// aligned pointers at the least.
TEST(MemoryPool, ElementSizeIsRaisedToHoldAnAlignedPointer)
{
    struct Case { uint32_t requested; uint32_t expected; };
    // With 8-byte pointers, sizes go up to the next multiple of 8 and to no less than 8: 9 becomes
    // 16 and 30 becomes 32, while 24 stays.
    const Case cases[] = {{0, 8}, {1, 8}, {4, 8}, {8, 8}, {9, 16}, {12, 16}, {24, 24}, {30, 32}};
    for (const Case& c : cases)
    {
        MemoryPool pool(false, "test", c.requested, 1024);
        EXPECT_EQ(c.expected, pool.GetElementSize()) << c.requested;
        EXPECT_EQ(1024u / c.expected, pool.GetElementsPerBubble()) << c.requested;
        void* a = pool.AllocateElement();
        void* b = pool.AllocateElement();
        EXPECT_EQ(0u, Address(a) % sizeof(void*));
        EXPECT_EQ(0u, Address(b) % sizeof(void*));
        EXPECT_EQ(Address(a) + c.expected, Address(b)) << c.requested;
        // Freed in reverse, so that a is on top of the free list and comes back first.
        pool.Deallocate(b);
        pool.Deallocate(a);
        EXPECT_EQ(a, pool.AllocateElement());
    }
}

TEST(MemoryPool, BubbleSmallerThanAnElementHoldsOneElement)
{
    MemoryPool pool(false, "test", 64, 16);
    // The requested 16 bytes cannot hold a 64-byte element, so the bubble grows to 64 and each
    // further element needs a bubble of its own.
    EXPECT_EQ(64u, pool.GetBubbleSize());
    EXPECT_EQ(1u, pool.GetElementsPerBubble());
    char* a = static_cast<char*>(pool.AllocateElement());
    char* b = static_cast<char*>(pool.AllocateElement());
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_NE(a, b);
    std::memset(a, 1, 64);
    std::memset(b, 2, 64);
    EXPECT_EQ(2u, pool.GetBubbleCount());
}
}

/*
 * Exercises the block arena, the allocators layered over the arena and over malloc, and the
 * adapter through which standard containers draw on a BaseAllocator. The arena tests read block
 * count, last block size and last block fill after a request, so the expected numbers pin down
 * where a block was placed, not just that it was returned. RecordingAllocator sits behind the
 * adapter, notes the byte sizes, live pointers and ownership queries it sees, and steers the
 * adapter between itself and the default heap through a flag. GetFrameArena and
 * GetDefaultAllocator return shared instances, while the other tests use local objects.
 */
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/BlockArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace
{
// Pointers have no remainder operator, so alignment checks go through the integer value of the
// address.
uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// ------------------------------------------------------------- BlockArena

TEST(BlockArena, SecondRequestThatDoesNotFitOpensABlockAndStartsAtItsStart)
{
    BlockArena arena(16);
    void* first = arena.Allocate(10, 4);
    EXPECT_EQ(1u, arena.GetBlockCount());
    EXPECT_EQ(10u, arena.GetLastBlockUsed());

    // The first block has at most 6 of its 16 bytes left, too few for 10 more, so a second block
    // must open.
    void* second = arena.Allocate(10, 4);
    EXPECT_EQ(2u, arena.GetBlockCount());
    EXPECT_EQ(16u, arena.GetLastBlockSize());
    // Placed at the new block's start: its fill is exactly the request.
    EXPECT_EQ(10u, arena.GetLastBlockUsed());
    EXPECT_NE(first, second);
}

TEST(BlockArena, RequestsThatFitShareTheBlock)
{
    BlockArena arena(1024);
    char* a = static_cast<char*>(arena.Allocate(16, 16));
    char* b = static_cast<char*>(arena.Allocate(16, 16));
    // A one-byte request takes one byte. The 16-byte step from c to d comes from aligning the
    // start of d, not from rounding up the size of c.
    char* c = static_cast<char*>(arena.Allocate(1, 16));
    char* d = static_cast<char*>(arena.Allocate(1, 16));
    EXPECT_EQ(1u, arena.GetBlockCount());
    EXPECT_EQ(a + 16, b);
    EXPECT_EQ(b + 16, c);
    EXPECT_EQ(c + 16, d);
    // The starts are 0, 16, 32 and 48, and d adds a single byte: 48 + 1 = 49. Nothing is padded
    // after the last request.
    EXPECT_EQ(49u, arena.GetLastBlockUsed());
}

TEST(BlockArena, RequestLargerThanTheDefaultGetsABlockOfExactlyItsSize)
{
    BlockArena arena(16);
    arena.Allocate(4, 4);
    // 100 bytes exceed the default of 16, so the block is sized by the request, with nothing added
    // for an alignment of 4.
    arena.Allocate(100, 4);
    EXPECT_EQ(2u, arena.GetBlockCount());
    EXPECT_EQ(100u, arena.GetLastBlockSize());
    EXPECT_EQ(100u, arena.GetLastBlockUsed());
}

TEST(BlockArena, ReleaseKeepingTheFirstBlockReusesItFromItsStart)
{
    BlockArena arena(16);
    void* first = arena.Allocate(12, 4);
    arena.Allocate(12, 4);
    arena.Allocate(12, 4);
    ASSERT_EQ(3u, arena.GetBlockCount());

    // Passing false drops the second and third blocks and rewinds the first. The address
    // comparison below shows that it is the oldest block that survives, not the newest.
    arena.Release(false);
    EXPECT_EQ(1u, arena.GetBlockCount());
    EXPECT_EQ(0u, arena.GetLastBlockUsed());
    EXPECT_EQ(first, arena.Allocate(12, 4));
    EXPECT_EQ(1u, arena.GetBlockCount());
}

TEST(BlockArena, ReleaseAllFreesEveryBlockAndTheArenaStartsOver)
{
    BlockArena arena(16);
    arena.Allocate(12, 4);
    arena.Allocate(12, 4);
    arena.Release(true);
    EXPECT_EQ(0u, arena.GetBlockCount());
    arena.Release(false); // nothing to keep
    EXPECT_EQ(0u, arena.GetBlockCount());
    // With no block left, the next request has to open one instead of looking at a last block.
    EXPECT_NE(nullptr, arena.Allocate(8, 4));
    EXPECT_EQ(1u, arena.GetBlockCount());
}

// Results must suit any type of the 64-bit platform, whatever the caller asks.
TEST(BlockArena, EveryResultIsAtLeastSixteenByteAligned)
{
    const size_t alignments[] = {1, 2, 4, 8, 16, 32, 64, 256};
    // Size 0 must still give an aligned pointer, and 300 exceeds the 128-byte default, so both
    // ordinary and oversized blocks are covered.
    const size_t sizes[] = {0, 1, 3, 7, 10, 17, 100, 300};
    BlockArena arena(128);
    for (size_t alignment : alignments)
        for (size_t size : sizes)
        {
            void* p = arena.Allocate(size, alignment);
            // 16 is the floor: a request for alignment 4 is held to 16, while one for 64 is held
            // to 64.
            size_t expected = alignment < 16 ? 16 : alignment;
            EXPECT_EQ(0u, Address(p) % expected) << "size " << size << " alignment " << alignment;
            EXPECT_LE(arena.GetLastBlockUsed(), arena.GetLastBlockSize()) << "size " << size << " alignment " << alignment;
            // Touching every requested byte lets a heap checker notice a result that runs past its
            // block.
            std::memset(p, 0xAB, size);
        }
}

// A new block must leave room for the padding a large alignment needs at its
// start, or the request would run past the block's end.
TEST(BlockArena, LargeAlignmentInAFreshBlockStaysInsideIt)
{
    BlockArena arena(16);
    // Each request fills its block, so every one lands in a fresh block at a
    // different start address.
    for (int i = 0; i < 8; ++i)
    {
        // If a block started 16 bytes past a multiple of 256, 240 bytes of padding would come
        // first, so 16 usable bytes would need a block of 256.
        void* p = arena.Allocate(16, 256);
        EXPECT_EQ(0u, Address(p) % 256);
        EXPECT_EQ(size_t(i + 1), arena.GetBlockCount());
        EXPECT_LE(arena.GetLastBlockUsed(), arena.GetLastBlockSize());
        std::memset(p, 0xCD, 16);
    }
}

TEST(BlockArena, FrameArenaHasBlocksOf131072Bytes)
{
    BlockArena& arena = GetFrameArena();
    EXPECT_EQ(&arena, &GetFrameArena());
    EXPECT_EQ(131072u, arena.GetDefaultBlockSize());
    arena.Allocate(1, 16);
    EXPECT_EQ(131072u, arena.GetLastBlockSize());
    // The arena is shared, so it is rewound for whoever uses it next. Its block of 131072 bytes
    // stays.
    arena.Release(false);
    EXPECT_EQ(0u, arena.GetLastBlockUsed());
}

// ----------------------------------------------------- TemporaryAllocator

TEST(TemporaryAllocator, AllocatesFromItsArenaSixteenByteAligned)
{
    BlockArena arena(1024);
    TemporaryAllocator allocator(&arena);
    void* a = allocator.Allocate(3);
    void* b = allocator.Allocate(3);
    EXPECT_EQ(0u, Address(a) % 16);
    EXPECT_EQ(0u, Address(b) % 16);
    EXPECT_EQ(Address(a) + 16, Address(b));
    EXPECT_EQ(1u, arena.GetBlockCount());
    // The first request covers bytes 0 to 2, the second starts at 16 and covers 3 more: 16 + 3 =
    // 19.
    EXPECT_EQ(19u, arena.GetLastBlockUsed());
}

TEST(TemporaryAllocator, DeallocateLeavesTheArenaUntouched)
{
    BlockArena arena(1024);
    TemporaryAllocator allocator(&arena);
    void* a = allocator.Allocate(40);
    size_t used = arena.GetLastBlockUsed();
    allocator.Deallocate(a);
    EXPECT_EQ(used, arena.GetLastBlockUsed());
    EXPECT_EQ(1u, arena.GetBlockCount());
    // The 40 bytes were not recycled, so the same request lands elsewhere. Space comes back
    // through the arena's Release, not through Deallocate.
    EXPECT_NE(a, allocator.Allocate(40));
}

TEST(TemporaryAllocator, NeverSendsContainersToTheDefaultHeapAndOwnsEverything)
{
    BlockArena arena(1024);
    TemporaryAllocator allocator(&arena);
    EXPECT_FALSE(allocator.UsesDefaultHeap(10, 4));
    // A stack variable that no arena handed out still counts as owned. The adapter therefore
    // passes any pointer to Deallocate, which leaves the arena as it is, and never frees arena
    // memory.
    int local = 0;
    EXPECT_TRUE(allocator.Owns(&local, sizeof(local)));
}

// -------------------------------------------------- ZorvaDefaultAllocator

TEST(ZorvaDefaultAllocator, IsOneInstanceOverMallocAndFree)
{
    ZorvaDefaultAllocator& allocator = GetDefaultAllocator();
    EXPECT_EQ(&allocator, &GetDefaultAllocator());
    EXPECT_FALSE(allocator.UsesDefaultHeap(10, 4));
    // 33 is not a multiple of 16, so the alignment below cannot come from the size.
    void* p = allocator.Allocate(33);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0u, Address(p) % 16);
    EXPECT_TRUE(allocator.Owns(p, 33));
    std::memset(p, 1, 33);
    allocator.Deallocate(p);
}

// ---------------------------------------------------- container adapter

// Serves requests from malloc and records what the adapter asked of it.
class RecordingAllocator : public BaseAllocator
{
public:
    // The answer UsesDefaultHeap gives. It may change between calls, which lets one adapter hold
    // blocks from both sources.
    bool sendToDefaultHeap = false;
    // Even when true, Owns accepts just the pointers still in live.
    bool ownsEverything = true;
    std::vector<size_t> allocatedSizes;
    // Pointers handed out and not yet returned. Empty at the end of a test means that nothing
    // leaked.
    std::set<void*> live;
    int deallocations = 0;
    int ownsQueries = 0;

    void* Allocate(size_t size) override
    {
        allocatedSizes.push_back(size);
        void* p = std::malloc(size);
        live.insert(p);
        return p;
    }
    void Deallocate(void* p) override
    {
        ++deallocations;
        // erase returns 0 for a foreign pointer and for one released twice, so either mistake
        // fails the running test.
        EXPECT_EQ(1u, live.erase(p)) << "released memory it did not hand out";
        std::free(p);
    }
    bool UsesDefaultHeap(size_t, size_t) override { return sendToDefaultHeap; }
    bool Owns(const void* p, size_t) override
    {
        ++ownsQueries;
        // The set stores void*, so the lookup key has to lose its const. The pointed-to memory is
        // not touched.
        return ownsEverything && live.count(const_cast<void*>(p)) != 0;
    }
};

TEST(BaseAllocatorAdapter, ContainerAllocatesAndReleasesThroughTheAllocatorInBytes)
{
    RecordingAllocator recorder;
    {
        // The inner scope destroys the vector, and so releases its storage, before the recorder is
        // inspected.
        std::vector<int32_t, BaseAllocatorAdapter<int32_t>> values{BaseAllocatorAdapter<int32_t>(&recorder)};
        // Reserving up front makes this the one allocation, 10 * 4 = 40 bytes. Growing through
        // push_back alone would record several.
        values.reserve(10);
        for (int i = 0; i < 10; ++i)
            values.push_back(i);
        EXPECT_EQ(9, values[9]);
    }
    ASSERT_EQ(1u, recorder.allocatedSizes.size());
    EXPECT_EQ(40u, recorder.allocatedSizes[0]);
    EXPECT_EQ(1, recorder.deallocations);
    EXPECT_TRUE(recorder.live.empty());
}

TEST(BaseAllocatorAdapter, DefaultHeapRequestsBypassTheAllocator)
{
    RecordingAllocator recorder;
    recorder.sendToDefaultHeap = true;
    {
        // assign builds the storage in a temporary vector and swaps it in, so
        // another adapter copy releases it.
        std::vector<int32_t, BaseAllocatorAdapter<int32_t>> values{BaseAllocatorAdapter<int32_t>(&recorder)};
        values.assign(100, 7);
        values.assign(1000, 8);
        EXPECT_EQ(8, values[999]);
    }
    EXPECT_TRUE(recorder.allocatedSizes.empty());
    // One query comes when the 100-element buffer is replaced and one when the vector dies with
    // the 1000-element buffer. Neither is in live, so both go to free and Deallocate is not
    // called.
    EXPECT_EQ(2, recorder.ownsQueries);
    EXPECT_EQ(0, recorder.deallocations);
}

TEST(BaseAllocatorAdapter, OwnedBlocksGoBackToTheAllocatorAndOthersToFree)
{
    RecordingAllocator recorder;
    BaseAllocatorAdapter<int64_t> adapter(&recorder);
    int64_t* own = adapter.allocate(4);
    // The flag flips between the two calls, so own comes from the recorder and heap from the
    // default heap, through the same adapter.
    recorder.sendToDefaultHeap = true;
    int64_t* heap = adapter.allocate(4);
    BaseAllocatorAdapter<int64_t> copy(adapter);

    copy.deallocate(heap, 4); // not owned: freed by the adapter
    EXPECT_EQ(0, recorder.deallocations);
    copy.deallocate(own, 4);
    EXPECT_EQ(1, recorder.deallocations);
    EXPECT_TRUE(recorder.live.empty());
}

TEST(BaseAllocatorAdapter, CopiesAndRebindsShareTheAllocator)
{
    RecordingAllocator recorder;
    BaseAllocatorAdapter<int32_t> a(&recorder);
    // Containers rebind their allocator to internal types, so a conversion to another element type
    // must keep pointing at the same BaseAllocator.
    BaseAllocatorAdapter<double> b(a);
    RecordingAllocator other;
    BaseAllocatorAdapter<int32_t> c(&other);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a != c);
    EXPECT_EQ(&recorder, b.GetAllocator());
}

TEST(BaseAllocatorAdapter, ContainerOverTheFrameArenaFaceWorks)
{
    BlockArena arena(256);
    TemporaryAllocator allocator(&arena);
    std::vector<int32_t, BaseAllocatorAdapter<int32_t>> values{BaseAllocatorAdapter<int32_t>(&allocator)};
    // Without a reserve the vector regrows repeatedly, and its old buffers stay in the arena. The
    // last one needs at least 400 bytes, more than the 256-byte default, so it gets a block of its
    // own.
    for (int i = 0; i < 100; ++i)
        values.push_back(i * 3);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(i * 3, values[i]);
    // The exact count depends on how the library grows a vector, so just a lower bound is checked.
    EXPECT_GE(arena.GetBlockCount(), 1u);
}
}

#include "Runtime/Utilities/ReusableBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Utilities/BlockArena.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
// Every test starts from an empty store: it is shared by the whole process.
class ReusableBlocks : public ::testing::Test
{
protected:
    void SetUp() override { FreeKeptReusableBlocks(); }
    void TearDown() override { FreeKeptReusableBlocks(); }
};

TEST_F(ReusableBlocks, AReleasedBlockServesTheNextRequestOfItsSizeOnly)
{
    void* a = AllocateReusableBlock(4096);
    void* b = AllocateReusableBlock(4096);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(a) % 16);
    std::memset(a, 1, 4096);
    ReleaseReusableBlock(a, 4096);
    ReleaseReusableBlock(b, 4096);
    EXPECT_EQ(8192u, GetKeptReusableBlockBytes());

    // Another size is not served from them.
    void* other = AllocateReusableBlock(8192);
    EXPECT_NE(a, other);
    EXPECT_NE(b, other);
    EXPECT_EQ(8192u, GetKeptReusableBlockBytes());
    ReleaseReusableBlock(other, 8192);

    // The most recently released first.
    EXPECT_EQ(b, AllocateReusableBlock(4096));
    EXPECT_EQ(a, AllocateReusableBlock(4096));
    EXPECT_EQ(8192u, GetKeptReusableBlockBytes());
    ReleaseReusableBlock(nullptr, 4096);
    EXPECT_EQ(8192u, GetKeptReusableBlockBytes());
    ReleaseReusableBlock(a, 4096);
    ReleaseReusableBlock(b, 4096);
}

TEST_F(ReusableBlocks, KeepsAtMostItsBoundAndFreesTheRest)
{
    const size_t size = 1 << 20;
    const size_t count = kReusableBlockBytes / size + 3;
    std::vector<void*> blocks;
    for (size_t i = 0; i < count; ++i)
        blocks.push_back(AllocateReusableBlock(size));
    for (void* block : blocks)
        ReleaseReusableBlock(block, size);
    EXPECT_EQ(static_cast<size_t>(kReusableBlockBytes), GetKeptReusableBlockBytes());

    // A block that does not fit what is left is freed, not kept.
    void* small = AllocateReusableBlock(64);
    ReleaseReusableBlock(small, 64);
    EXPECT_EQ(static_cast<size_t>(kReusableBlockBytes), GetKeptReusableBlockBytes());

    FreeKeptReusableBlocks();
    EXPECT_EQ(0u, GetKeptReusableBlockBytes());
}

TEST_F(ReusableBlocks, ADestroyedPoolsBubblesServeTheNextPoolOfTheSameBubbleSize)
{
    std::vector<void*> firstElements;
    {
        MemoryPool pool(false, "first", 32, 32768);
        firstElements.push_back(pool.AllocateElement());
        // A second bubble.
        for (int i = 0; i < 1024; ++i)
            pool.AllocateElement();
        ASSERT_EQ(2u, pool.GetBubbleCount());
    }
    EXPECT_EQ(65536u, GetKeptReusableBlockBytes());

    // Another bubble size leaves them alone.
    {
        MemoryPool pool(false, "other", 32, 16384);
        EXPECT_EQ(65536u, GetKeptReusableBlockBytes());
    }

    MemoryPool pool(false, "second", 32, 32768);
    EXPECT_EQ(32768u + 16384u, GetKeptReusableBlockBytes());
    // Bubbles carved from reused blocks have their elements linked anew in
    // address order; the last one released (the first pool's second) comes
    // back first, then its first.
    char* first = static_cast<char*>(pool.AllocateElement());
    char* second = static_cast<char*>(pool.AllocateElement());
    EXPECT_EQ(first + 32, second);
    EXPECT_NE(firstElements[0], first);
    MemoryPool again(false, "third", 32, 32768);
    EXPECT_EQ(firstElements[0], again.AllocateElement());
    EXPECT_EQ(16384u, GetKeptReusableBlockBytes());
}

TEST_F(ReusableBlocks, AnArenaReleaseKeepsItsDefaultSizeBlocksForTheNextFrame)
{
    BlockArena arena(4096);
    arena.Allocate(3000, 16);
    arena.Allocate(3000, 16); // second block
    char* third = static_cast<char*>(arena.Allocate(3000, 16));
    arena.Allocate(10000, 16); // larger than the default: a block of its own
    ASSERT_EQ(4u, arena.GetBlockCount());

    arena.Release(false);
    EXPECT_EQ(1u, arena.GetBlockCount());
    EXPECT_EQ(8192u, GetKeptReusableBlockBytes()) << "the second and third blocks, not the large one";

    // The next frame's second block is the last one kept: the third.
    arena.Allocate(3000, 16);
    EXPECT_EQ(third, arena.Allocate(3000, 16));
    EXPECT_EQ(4096u, GetKeptReusableBlockBytes());

    arena.Release(true);
    EXPECT_EQ(0u, arena.GetBlockCount());
    EXPECT_EQ(12288u, GetKeptReusableBlockBytes());
}
} // namespace

// The memory stream the kit cooks into and creates meshes from.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "Platform/Physics/MemoryStream.h"

namespace
{
TEST(MemoryStream, TypedValuesComeBackInTheOrderStoredInTheMachinesByteOrder)
{
    MemoryStream stream;
    EXPECT_TRUE(stream.StoreByte(0xAB));
    EXPECT_TRUE(stream.StoreWord(0x1234));
    EXPECT_TRUE(stream.StoreDword(0xDEADBEEFu));
    EXPECT_TRUE(stream.StoreFloat(-2.5f));
    EXPECT_TRUE(stream.StoreDouble(1.0 / 3.0));
    const uint8_t tail[3] = { 7, 8, 9 };
    EXPECT_TRUE(stream.StoreBuffer(tail, 3));
    EXPECT_EQ(1u + 2 + 4 + 4 + 8 + 3, stream.GetWritePosition());
    // Little-endian, as the machine keeps them.
    EXPECT_EQ(0x34, stream.GetBuffer()[1]);
    EXPECT_EQ(0x12, stream.GetBuffer()[2]);
    EXPECT_EQ(0xEF, stream.GetBuffer()[3]);

    EXPECT_EQ(0xAB, stream.ReadByte());
    EXPECT_EQ(0x1234, stream.ReadWord());
    EXPECT_EQ(0xDEADBEEFu, stream.ReadDword());
    EXPECT_EQ(-2.5f, stream.ReadFloat());
    EXPECT_EQ(1.0 / 3.0, stream.ReadDouble());
    uint8_t back[3] = {};
    EXPECT_EQ(3u, stream.ReadBuffer(back, 3));
    EXPECT_EQ(0, std::memcmp(tail, back, 3));
}

// Capacity grows by 4096 for a store of up to 4096 bytes and by twice a
// larger one, whenever the store reaches the capacity (exactly, too).
TEST(MemoryStream, StoresGrowTheCapacityByTheGrowthRule)
{
    struct Case
    {
        const char* name;
        uint32_t initial;
        std::vector<size_t> stores;
        uint32_t capacity;
    };
    const Case cases[] = {
        { "5000 at once", 0, { 5000 }, 10000 },
        { "one byte", 0, { 1 }, 4096 },
        { "4096 at once", 0, { 4096 }, 4096 },
        { "4097 at once", 0, { 4097 }, 2 * 4097 },
        { "filling the buffer exactly", 100, { 100 }, 100 + 4096 },
        { "inside the buffer", 100, { 99 }, 100 },
        { "more within the grown buffer", 0, { 5000, 100 }, 10000 },
        { "reaching the grown capacity", 0, { 5000, 5000 }, 10000 + 2 * 5000 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MemoryStream stream(nullptr, c.initial);
        EXPECT_TRUE(stream.OwnsBuffer());
        EXPECT_EQ(c.initial, stream.GetCapacity());
        EXPECT_EQ(0u, stream.GetWritePosition());
        size_t total = 0;
        for (size_t size : c.stores)
        {
            const std::vector<uint8_t> bytes(size, (uint8_t)(total + 1));
            ASSERT_TRUE(stream.StoreBuffer(bytes.data(), size));
            total += size;
        }
        EXPECT_EQ(c.capacity, stream.GetCapacity());
        EXPECT_EQ(total, stream.GetWritePosition());
        // What was written before a growth is still there.
        EXPECT_EQ(1, stream.GetBuffer()[0]);
        EXPECT_EQ((uint8_t)(c.stores.size() > 1 ? c.stores[0] + 1 : 1), stream.GetBuffer()[total - 1]);
    }
}

// Reads end with the contents, not the capacity: the bytes beyond the last
// store were never written. A read that does not fit copies nothing.
TEST(MemoryStream, ReadsPastTheContentsAnswerZerosAndMoveNothing)
{
    MemoryStream stream(nullptr, 64);
    stream.StoreDword(42);
    stream.StoreWord(7);
    EXPECT_EQ(64u, stream.GetCapacity());
    EXPECT_EQ(42u, stream.ReadDword());
    // Four bytes asked for, two left: nothing is read.
    EXPECT_EQ(0u, stream.ReadDword());
    EXPECT_EQ(4u, stream.GetReadPosition());
    EXPECT_EQ(7, stream.ReadWord());
    EXPECT_EQ(0, stream.ReadByte());
    EXPECT_EQ(0.0f, stream.ReadFloat());
    EXPECT_EQ(0.0, stream.ReadDouble());
    uint8_t out[8];
    std::memset(out, 0x5A, sizeof(out));
    EXPECT_EQ(0u, stream.ReadBuffer(out, sizeof(out)));
    for (uint8_t b : out)
        EXPECT_EQ(0x5A, b);
    EXPECT_EQ(6u, stream.GetReadPosition());
}

// A refused read touches nothing, so sizes far beyond the destination show
// whether the sum of position and size wrapped back into the contents.
TEST(MemoryStream, AHugeReadCannotWrapIntoTheContents)
{
    MemoryStream stream;
    for (uint32_t i = 0; i < 4; ++i)
        stream.StoreDword(i);
    stream.ReadDword();
    // 4 + (2^32 - 4) is 0 in 32 bits; 4 + (2^64 - 1) is 3 in 64.
    const size_t sizes[] = { size_t(0xFFFFFFFCu), size_t(0x100000000ull), std::numeric_limits<size_t>::max() };
    for (size_t size : sizes)
    {
        SCOPED_TRACE(size);
        uint8_t guard[8];
        std::memset(guard, 0x5A, sizeof(guard));
        EXPECT_EQ(0u, stream.ReadBuffer(guard, size));
        for (uint8_t b : guard)
            EXPECT_EQ(0x5A, b);
        EXPECT_EQ(4u, stream.GetReadPosition());
    }
    EXPECT_EQ(1u, stream.ReadDword());
}

TEST(MemoryStream, AStoreThatWouldPass4GiBIsRefusedWithNothingWritten)
{
    MemoryStream stream;
    stream.StoreDword(1);
    const uint32_t capacity = stream.GetCapacity();
    const uint8_t byte = 0;
    // The sizes are refused before a byte of the source is read.
    const size_t sizes[] = { size_t(0xFFFFFFFFu), size_t(0xFFFFFFFCu), size_t(0x100000000ull),
                             std::numeric_limits<size_t>::max() };
    for (size_t size : sizes)
    {
        SCOPED_TRACE(size);
        EXPECT_FALSE(stream.StoreBuffer(&byte, size));
        EXPECT_EQ(4u, stream.GetWritePosition());
        EXPECT_EQ(capacity, stream.GetCapacity());
    }
    EXPECT_TRUE(stream.StoreDword(2));
    EXPECT_EQ(1u, stream.ReadDword());
    EXPECT_EQ(2u, stream.ReadDword());
}

TEST(MemoryStream, AWrappedBufferIsReadAsItsContentsAndNeverWritten)
{
    const uint8_t bytes[6] = { 1, 0, 0, 0, 9, 9 };
    MemoryStream stream(bytes, 6);
    EXPECT_FALSE(stream.OwnsBuffer());
    EXPECT_EQ(bytes, stream.GetBuffer());
    EXPECT_EQ(6u, stream.GetWritePosition());
    EXPECT_EQ(1u, stream.ReadDword());
    EXPECT_EQ(0u, stream.ReadDword());
    // A store moves the contents into a buffer of the stream's own.
    EXPECT_TRUE(stream.StoreByte(5));
    EXPECT_TRUE(stream.OwnsBuffer());
    EXPECT_NE(bytes, stream.GetBuffer());
    EXPECT_EQ(6u + 4096, stream.GetCapacity());
    EXPECT_EQ(9, stream.ReadByte());
    EXPECT_EQ(9, stream.ReadByte());
    EXPECT_EQ(5, stream.ReadByte());
    EXPECT_EQ(9, bytes[5]);
}
} // namespace

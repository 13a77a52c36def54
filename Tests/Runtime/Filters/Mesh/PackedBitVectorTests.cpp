// The three bit-packed vector kinds: example bytes, round trips within each
// width's quantisation, and records that cannot be read.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Filters/Mesh/PackedBitVector.h"

namespace
{
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.push_back((uint8_t)v);
    return bytes;
}
} // namespace

// At 2 bits the largest item is 3, so 0.5 becomes 1.5 and is cut to 1. The first item takes the
// lowest bits: 0 + (1 << 2) + (3 << 4) = 0x34. Decoding divides by 3 again, so 0.5 comes back as
// one third.
TEST(PackedBitVectorFloat, ExampleBytes)
{
    const float values[3] = { 0.0f, 0.5f, 1.0f };
    PackedBitVectorFloat packed;
    packed.Pack(values, 3, 2, false);
    EXPECT_EQ(packed.m_NumItems, 3u);
    EXPECT_EQ(packed.m_BitSize, 2);
    EXPECT_EQ(packed.m_Range, 1.0f);
    EXPECT_EQ(packed.m_Start, 0.0f);
    // Items 0, 1 and 3: quantisation truncates.
    EXPECT_EQ(packed.m_Data, Bytes({ 0x34 }));
    float out[3];
    ASSERT_TRUE(packed.Unpack(out));
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], 1.0f / 3.0f);
    EXPECT_EQ(out[2], 1.0f);
    ASSERT_TRUE(packed.Unpack(out, 2, 1));
    EXPECT_EQ(out[0], 1.0f) << "from item 2 on";
}

// With widening on, the given 16 bits are meant for a span of 1, and the width moves with the
// power of two that covers the span. A span of 0.5 needs one bit less, and 3 needs two more
// because it lies between 2 and 4. 2^-20 would come to -4 bits and is held at 0, while 3e30, about
// 2^101, is held at 32.
TEST(PackedBitVectorFloat, WidenedWidthFollowsTheRange)
{
    struct Case
    {
        const char* what;
        float span;
        int width;
    };
    const Case cases[] = {
        { "span 1", 1.0f, 16 },
        { "span 0.5", 0.5f, 15 },
        { "span 3", 3.0f, 18 },
        { "span 2^-16: no bits", std::ldexp(1.0f, -16), 0 },
        { "span 2^-20: no bits", std::ldexp(1.0f, -20), 0 },
        { "every value the same: no bits", 0.0f, 0 },
        { "a huge span stops at 32 bits", 3e30f, 32 },
    };
    for (const Case& test : cases)
    {
        // The lowest value is 0.25 and the highest 0.25 plus the span, so the start is 0.25 in
        // each case and the range is the span.
        const float values[4] = { 0.25f, 0.25f + test.span, 0.25f + test.span * 0.5f, 0.25f };
        PackedBitVectorFloat packed;
        packed.Pack(values, 4, 16, true);
        EXPECT_EQ(packed.m_BitSize, test.width) << test.what;
        EXPECT_EQ(packed.m_Data.size(), (size_t)PackedBitVectorDataSize(4, test.width)) << test.what;
        float out[4];
        ASSERT_TRUE(packed.Unpack(out)) << test.what;
        if (test.width == 0)
        {
            for (float v : out)
                EXPECT_EQ(v, 0.25f) << test.what << ": a zero-width vector decodes to its start";
        }
    }
}

TEST(PackedBitVectorFloat, RoundTripsWithinOneStepOfEachWidth)
{
    // The seed fixes the engine's output, but the mapping to floats may differ between standard
    // libraries, so the checks below are bounds and not exact values.
    std::mt19937 random(11u);
    std::uniform_real_distribution<float> value(-40.0f, 25.0f);
    for (int width : { 1, 2, 5, 8, 13, 16, 20, 24, 27, 31, 32 })
    {
        std::vector<float> values(501);
        for (float& v : values)
            v = value(random);
        // Both ends are planted, so the range is 65 whatever the random draws give.
        values[7] = -40.0f;
        values[8] = 25.0f;
        PackedBitVectorFloat packed;
        packed.Pack(values.data(), (uint32_t)values.size(), width, false);
        ASSERT_EQ(packed.m_BitSize, width);
        ASSERT_EQ(packed.m_Data.size(), (size_t)PackedBitVectorDataSize(values.size(), width));
        std::vector<float> out(values.size());
        ASSERT_TRUE(packed.Unpack(out.data()));
        // Truncation: each value comes back at most one step below, plus
        // the rounding of single precision at the widest widths.
        const double step = packed.m_Range / (std::pow(2.0, width) - 1.0);
        const double slack = std::max(step, 1e-5 * packed.m_Range) * 1.001;
        for (size_t i = 0; i < values.size(); ++i)
        {
            ASSERT_LE(out[i], values[i] + 1e-5 * packed.m_Range) << "width " << width << ", item " << i;
            ASSERT_GE(out[i], values[i] - slack) << "width " << width << ", item " << i;
        }
        // A run from the middle decodes the same items.
        std::vector<float> part(100);
        // Item 333 seldom starts on a byte boundary: at width 5 it begins at bit 1665, which is
        // bit 1 of byte 208. The comparison is exact because the same stored items are decoded.
        ASSERT_TRUE(packed.Unpack(part.data(), 333, 100));
        for (size_t i = 0; i < part.size(); ++i)
            ASSERT_EQ(part[i], out[333 + i]) << "width " << width;
    }
}

// Without values the lowest stays at plus infinity and the range at minus infinity. Code that
// reads these fields has to check the item count first.
TEST(PackedBitVectorFloat, EmptyAndDegenerate)
{
    PackedBitVectorFloat empty;
    empty.Pack(nullptr, 0, 20, false);
    EXPECT_EQ(empty.m_NumItems, 0u);
    EXPECT_EQ(empty.m_Range, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(empty.m_Start, std::numeric_limits<float>::infinity());
    EXPECT_TRUE(empty.m_Data.empty());

    // A range of 0 at a fixed width: every item 0, every value the start.
    const float same[3] = { 4.0f, 4.0f, 4.0f };
    PackedBitVectorFloat packed;
    packed.Pack(same, 3, 20, false);
    EXPECT_EQ(packed.m_BitSize, 20);
    // Three items of 20 bits are 60 bits, rounded up to 8 bytes.
    EXPECT_EQ(packed.m_Data, std::vector<uint8_t>(8, 0));
    float out[3];
    ASSERT_TRUE(packed.Unpack(out));
    EXPECT_EQ(out[0], 4.0f);
    EXPECT_EQ(out[2], 4.0f);
}

// Each row spoils a copy of one good record, 4 items of 8 bits in 4 bytes. Unpack has to find the
// fault before its first write, since the caller's array must come back untouched.
TEST(PackedBitVectorFloat, UnreadableRecordsWriteNothing)
{
    const float values[4] = { 1, 2, 3, 4 };
    PackedBitVectorFloat good;
    good.Pack(values, 4, 8, false);
    struct Case
    {
        const char* what;
        void (*damage)(PackedBitVectorFloat&);
        uint32_t first;
        // -1 asks for the items from the first one to the end.
        int64_t count;
    };
    const Case cases[] = {
        { "more than 32 bits", [](PackedBitVectorFloat& v) { v.m_BitSize = 33; }, 0, -1 },
        { "fewer bytes than its items", [](PackedBitVectorFloat& v) { v.m_Data.pop_back(); }, 0, -1 },
        { "more items than bytes", [](PackedBitVectorFloat& v) { v.m_NumItems = 5; }, 0, -1 },
        { "items past the end", [](PackedBitVectorFloat&) {}, 2, 3 },
        { "a first item past the end", [](PackedBitVectorFloat&) {}, 5, -1 },
    };
    for (const Case& test : cases)
    {
        PackedBitVectorFloat damaged = good;
        test.damage(damaged);
        // Room for more than the 4 real items, so a record of 5 items accepted by mistake would
        // show as a changed value and not as a write past the array.
        float out[8] = { 9, 9, 9, 9, 9, 9, 9, 9 };
        EXPECT_FALSE(damaged.Unpack(out, test.first, test.count)) << test.what;
        for (float v : out)
            EXPECT_EQ(v, 9.0f) << test.what;
    }
}

// The integer kind picks its own width, the number of bits in the largest value, so zeros need no
// data at all. For 5 and 0x1F the width is 5 and the bits are 5 + (31 << 5) = 0x3E5, stored low
// byte first as E5 03. The row with 2^24 + 1 matters because a float cannot hold that number;
// finding the largest value through floats would lose its last bit.
TEST(PackedBitVectorInt, ExampleBytesAndWidths)
{
    struct Case
    {
        const char* what;
        std::vector<uint32_t> values;
        int width;
        std::vector<uint8_t> data;
    };
    const Case cases[] = {
        { "0 to 3", { 0, 1, 2, 3 }, 2, Bytes({ 0xE4 }) },
        { "zeros", { 0, 0, 0 }, 0, {} },
        { "no values", {}, 0, {} },
        { "an item across bytes", { 5, 0x1F }, 5, Bytes({ 0xE5, 0x03 }) },
        { "32 bits", { 0xFFFFFFFFu, 1 }, 32, Bytes({ 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0 }) },
        { "one more than 2^24 keeps its bit", { 16777217u }, 25, Bytes({ 1, 0, 0, 1 }) },
    };
    for (const Case& test : cases)
    {
        PackedBitVectorInt packed;
        packed.Pack(test.values.data(), (uint32_t)test.values.size());
        EXPECT_EQ(packed.m_BitSize, test.width) << test.what;
        EXPECT_EQ(packed.m_Data, test.data) << test.what;
        std::vector<uint32_t> out(test.values.size());
        // An empty vector may hand over a null pointer here, and unpacking no items must still
        // succeed.
        ASSERT_TRUE(packed.Unpack(out.data())) << test.what;
        EXPECT_EQ(out, test.values) << test.what;
    }
}

TEST(PackedBitVectorInt, RoundTripsInBothSizes)
{
    std::mt19937 random(3u);
    for (uint32_t largest : { 1u, 7u, 255u, 1000u, 65535u, 1u << 20, 0x7FFFFFFFu, 0xFFFFFFFFu })
    {
        std::vector<uint32_t> values(777);
        for (uint32_t& v : values)
            v = (uint32_t)(random() % (uint64_t(largest) + 1));
        // Planted so that the largest value, and with it the width, is certain: 1000 always means
        // 10 bits.
        values[5] = largest;
        PackedBitVectorInt packed;
        packed.Pack(values.data(), (uint32_t)values.size());
        std::vector<uint32_t> out(values.size());
        ASSERT_TRUE(packed.Unpack(out.data()));
        EXPECT_EQ(out, values) << largest;
        if (largest <= 65535)
        {
            // Values packed from 16-bit input must give the same bytes as from 32-bit input, so
            // stored data does not depend on the type it came from.
            const std::vector<uint16_t> values16(values.begin(), values.end());
            PackedBitVectorInt packed16;
            packed16.Pack(values16.data(), (uint32_t)values16.size());
            EXPECT_EQ(packed16.m_Data, packed.m_Data) << largest;
            std::vector<uint16_t> out16(values16.size());
            ASSERT_TRUE(packed16.Unpack(out16.data()));
            EXPECT_EQ(out16, values16) << largest;
        }
    }
    // 3 items of 40 bits are exactly 15 bytes, so the size agrees with the item count and only the
    // width can be the reason for refusing.
    PackedBitVectorInt damaged;
    damaged.m_NumItems = 3;
    damaged.m_BitSize = 40;
    damaged.m_Data.assign(15, 0xFF);
    uint32_t out[3] = { 7, 7, 7 };
    EXPECT_FALSE(damaged.Unpack(out));
    EXPECT_EQ(out[0], 7u);
}

// A rotation takes 4 bytes: 3 header bits and three components, with the largest left out and
// rebuilt from unit length. Here w is left out, x gets 9 bits and y and z 10 each. Zero falls
// halfway between two steps and is cut down, so x comes back as -1/511 and y and z as -1/1023.
TEST(PackedBitVectorQuat, ExampleBytesAndItems)
{
    const Quaternionf identity(0, 0, 0, 1);
    PackedBitVectorQuat packed;
    packed.Pack(&identity, 1);
    EXPECT_EQ(packed.m_Data, Bytes({ 0xFB, 0xF7, 0xDF, 0x7F }));
    Quaternionf out;
    ASSERT_TRUE(packed.Unpack(&out));
    EXPECT_NEAR(out.x, -0.00196, 1e-5);
    EXPECT_NEAR(out.y, -0.00098, 1e-5);
    EXPECT_NEAR(out.z, -0.00098, 1e-5);
    EXPECT_NEAR(out.w, 0.999997, 1e-6);

    struct Case
    {
        const char* what;
        Quaternionf q;
        // The low two bits name the component left out, 0 for x to 3 for w, and 4 is added when it
        // is negative. For (0, -0.8, 0.6, 0) that is 1 + 4 = 5. The rebuilt component would
        // otherwise lose its sign, as a square root is not negative.
        uint32_t header;
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        { "x largest", Quaternionf(0.8f, 0.6f, 0, 0), 0 },
        { "a negative largest component", Quaternionf(0, -0.8f, 0.6f, 0), 1 | 4 },
        { "a tie keeps the earlier component", Quaternionf(0, h, h, 0), 1 },
        { "a negative zero is not below zero", Quaternionf(0, 0, -0.0f, 1), 3 },
        { "w negative", Quaternionf(0.6f, 0, 0, -0.8f), 3 | 4 },
    };
    for (const Case& test : cases)
    {
        PackedBitVectorQuat one;
        one.Pack(&test.q, 1);
        EXPECT_EQ(one.m_Data[0] & 7u, test.header) << test.what;
        Quaternionf back;
        ASSERT_TRUE(one.Unpack(&back));
        EXPECT_NEAR(back.x, test.q.x, 0.005f) << test.what;
        EXPECT_NEAR(back.y, test.q.y, 0.005f) << test.what;
        EXPECT_NEAR(back.z, test.q.z, 0.005f) << test.what;
        EXPECT_NEAR(back.w, test.q.w, 0.005f) << test.what;
    }
}

TEST(PackedBitVectorQuat, RandomRotationsComeBackClose)
{
    std::mt19937 random(17u);
    std::normal_distribution<float> normal;
    std::vector<Quaternionf> rotations(1000);
    // Four normal draws scaled to unit length spread evenly over all rotations, so each component
    // gets its turn as the largest.
    for (Quaternionf& q : rotations)
    {
        // Braces fix the order of the draws; passed as constructor arguments, they could be
        // evaluated in another order by another compiler.
        float c[4] = { normal(random), normal(random), normal(random), normal(random) };
        const float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3]);
        q = Quaternionf(c[0] / length, c[1] / length, c[2] / length, c[3] / length);
    }
    PackedBitVectorQuat packed;
    packed.Pack(rotations.data(), (uint32_t)rotations.size());
    ASSERT_EQ(packed.m_Data.size(), 4000u);
    std::vector<Quaternionf> out(rotations.size());
    ASSERT_TRUE(packed.Unpack(out.data()));
    for (size_t i = 0; i < out.size(); ++i)
    {
        // The three stored components are within one step of 2/511; the
        // dropped one, the largest, within what their error allows.
        EXPECT_NEAR(out[i].x, rotations[i].x, 0.006f) << i;
        EXPECT_NEAR(out[i].y, rotations[i].y, 0.006f) << i;
        EXPECT_NEAR(out[i].z, rotations[i].z, 0.006f) << i;
        EXPECT_NEAR(out[i].w, rotations[i].w, 0.006f) << i;
    }
    PackedBitVectorQuat shortData = packed;
    // One byte short for the 1000 items the record still claims.
    shortData.m_Data.resize(3999);
    EXPECT_FALSE(shortData.Unpack(out.data()));
}

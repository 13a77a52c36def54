/*
 * Checks that the bitset packs 32 bits to a word, keeps old bits and clear padding through a
 * resize, and gives up its storage at size zero.
 */
#include <gtest/gtest.h>

#include "Runtime/Utilities/DynamicBitset.h"

TEST(DynamicBitset, BitIIsBitIMod32OfWordIDiv32)
{
    DynamicBitset bits;
    bits.resize(70);
    EXPECT_EQ(70u, bits.size());
    EXPECT_EQ(3u, bits.num_words());
    bits.set(0);
    bits.set(33);
    bits.set(69);
    EXPECT_EQ(0x1u, bits.words()[0]);
    EXPECT_EQ(0x2u, bits.words()[1]);
    // 69 = 2 * 32 + 5, so the bit sits in word 2 with value 1 << 5 = 0x20.
    EXPECT_EQ(0x20u, bits.words()[2]);
    EXPECT_TRUE(bits.test(33));
    EXPECT_FALSE(bits.test(32));
    bits.reset(33);
    EXPECT_EQ(0u, bits.words()[1]);
}

TEST(DynamicBitset, ResizeKeepsBitsAndFillsNewOnes)
{
    struct Case { uint32_t from; uint32_t to; bool fill; };
    const Case cases[] = {
        { 10, 40, false }, { 10, 40, true }, { 32, 64, true }, { 40, 10, true }, { 0, 33, true }, { 5, 5, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " fill " << c.fill);
        DynamicBitset bits;
        bits.resize(c.from);
        // Setting every third bit leaves both ones and zeros among the old bits, so a fill that
        // spilled over them would show.
        for (uint32_t i = 0; i < c.from; i += 3)
            bits.set(i);
        bits.resize(c.to, c.fill);
        for (uint32_t i = 0; i < c.to; ++i)
            EXPECT_EQ(i < c.from ? i % 3 == 0 : c.fill, bits.test(i)) << i;
        // The unused high bits of the last word stay clear.
        if (c.to % 32 != 0)
        {
            // With 40 bits the last word uses 8, so shifting it right by 8 must leave zero.
            EXPECT_EQ(0u, bits.words()[bits.num_words() - 1] >> (c.to % 32));
        }
    }
}

TEST(DynamicBitset, SizeZeroFreesTheWords)
{
    DynamicBitset bits;
    bits.resize(100, true);
    bits.resize(0);
    EXPECT_EQ(0u, bits.size());
    EXPECT_EQ(0u, bits.num_words());
    EXPECT_EQ(nullptr, bits.words());
}

TEST(DynamicBitset, ExactlyTheMatrixSizeNeeds1250Words)
{
    DynamicBitset bits;
    bits.resize(200 * 200);
    // 40000 / 32 is exactly 1250, so rounding up must not add a word.
    EXPECT_EQ(1250u, bits.num_words());
    bits.set(200 * 200 - 1);
    EXPECT_TRUE(bits.test(39999));
}

// Rotation curves of clips through their compressed record: the stored bits
// of the format's examples, what comes back, and the slopes it cannot hold.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Filters/Mesh/CompressedAnimationCurve.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
typedef AnimationCurveQuat::Keyframe Key;

QuaternionCurve Record(std::initializer_list<Key> keys)
{
    QuaternionCurve record;
    record.path = "Root/Spine";
    for (const Key& key : keys)
        record.curve.PushKey(key);
    return record;
}

// A key with zero slopes, for tests where only times and values matter.
Key At(float time, const Quaternionf& value)
{
    return Key(time, value, Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0));
}

// Reads the item's four bytes with the lowest first, whatever the byte order of the machine. Each
// byte is widened before shifting, so the top one cannot reach a sign bit.
uint32_t Word(const std::vector<uint8_t>& data, size_t item)
{
    return uint32_t(data[item * 4]) | uint32_t(data[item * 4 + 1]) << 8 | uint32_t(data[item * 4 + 2]) << 16 |
           uint32_t(data[item * 4 + 3]) << 24;
}

// The fields of one packed rotation: the code, then the three kept
// components in x, y, z, w order, 9 bits for the one after the dropped one.
struct PackedRotation
{
    // The low two bits name the dropped component, 0 to 3 for x to w; bit 2 is set when that
    // component was negative.
    uint32_t code;
    std::vector<uint32_t> items;
    std::vector<int> widths;
};

// Takes the word apart from its low end: 3 bits of code, then 9 + 10 + 10 bits of components, 32
// in total.
PackedRotation Split(uint32_t word)
{
    PackedRotation split;
    split.code = word & 7;
    const uint32_t dropped = split.code & 3;
    uint32_t bits = word >> 3;
    for (uint32_t j = 0; j < 4; ++j)
    {
        if (j == dropped)
            continue;
        // The component after the dropped one, counted round, gets the 9 bits: x when w is
        // dropped, y when x is dropped.
        const int width = j == (dropped + 1) % 4 ? 9 : 10;
        split.items.push_back(bits & ((1u << width) - 1));
        split.widths.push_back(width);
        bits >>= width;
    }
    return split;
}
} // namespace

// Times are stored as steps from the previous key in hundredths of a second. The largest step, 50,
// needs 6 bits, and 50 << 6 plus 50 << 12 is 0x32C80, hence the bytes 80 2C 03. A thirtieth of a
// second is 3.33 hundredths, is cut to 3 and returns as 0.03.
TEST(CompressedRotationCurve, KeyTimesAsStoredBits)
{
    struct Case
    {
        const char* what;
        std::vector<float> times;
        int bitSize;
        std::vector<uint8_t> data;
        std::vector<float> back;
    };
    const Case cases[] = {
        // Items 0, 50, 50 in 6 bits each: bits 0-5, 6-11, 12-17.
        { "0, 0.5 and 1 s", { 0, 0.5f, 1 }, 6, { 0x80, 0x2C, 0x03 }, { 0, 0.5f, 1 } },
        { "frame 1 at 30 frames a second", { 1.0f / 30 }, 2, { 0x03 }, { 0.03f } },
        { "one key at 0", { 0 }, 0, {}, { 0 } },
        { "keys before 0 come back from 0", { -0.5f, 0, 0.5f }, 6, { 0x80, 0x2C, 0x03 }, { 0, 0.5f, 1 } },
    };
    for (const Case& test : cases)
    {
        QuaternionCurve record;
        for (float t : test.times)
            record.curve.PushKey(At(t, Quaternionf(0, 0, 0, 1)));
        CompressedAnimationCurve compressed;
        compressed.CompressQuaternionCurve(record);
        // The item count has to be stored on its own: one key at 0 takes 0 bits and leaves no
        // data, yet it must come back as a key.
        EXPECT_EQ(test.times.size(), compressed.m_Times.m_NumItems) << test.what;
        EXPECT_EQ(test.bitSize, compressed.m_Times.m_BitSize) << test.what;
        EXPECT_EQ(test.data, compressed.m_Times.m_Data) << test.what;
        QuaternionCurve back;
        ASSERT_TRUE(compressed.DecompressQuaternionCurve(back)) << test.what;
        ASSERT_EQ(int(test.back.size()), back.curve.GetKeyCount()) << test.what;
        for (size_t i = 0; i < test.back.size(); ++i)
            EXPECT_FLOAT_EQ(test.back[i], back.curve.GetKey(int(i)).time) << test.what;
    }
}

// The largest component is dropped and rebuilt from the unit length. The others map from -1..1 to
// 0..1 before scaling, so 0 becomes 0.5 and 0.5 becomes 0.75. A dropped w of -0.9 gives code 3 + 4
// = 7.
TEST(CompressedRotationCurve, RotationCodesAndComponentWidths)
{
    struct Case
    {
        const char* what;
        Quaternionf value;
        uint32_t code;
        std::vector<uint32_t> items;
        std::vector<int> widths;
    };
    const Case cases[] = {
        // w dropped: x takes 9 bits, y and z 10; trunc(0.5 x 511) = 255, trunc(0.5 x 1023) = 511.
        { "the identity", Quaternionf(0, 0, 0, 1), 3, { 255, 511, 511 }, { 9, 10, 10 } },
        // A tie keeps x; trunc(0.75 x 511) = 383, trunc(0.75 x 1023) = 767.
        { "all components equal", Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), 0, { 383, 767, 767 }, { 9, 10, 10 } },
        { "a largest component of -0.9", Quaternionf(0.1f, 0.3f, -0.3f, -0.9f), 7, {}, { 9, 10, 10 } },
    };
    for (const Case& test : cases)
    {
        QuaternionCurve record = Record({ At(0, test.value) });
        CompressedAnimationCurve compressed;
        compressed.CompressQuaternionCurve(record);
        ASSERT_EQ(4u, compressed.m_Values.m_Data.size()) << test.what;
        const PackedRotation split = Split(Word(compressed.m_Values.m_Data, 0));
        EXPECT_EQ(test.code, split.code) << test.what;
        // A row without items checks only the code and the widths.
        if (!test.items.empty())
        {
            EXPECT_EQ(test.items, split.items) << test.what;
        }
        EXPECT_EQ(test.widths, split.widths) << test.what;

        QuaternionCurve back;
        ASSERT_TRUE(compressed.DecompressQuaternionCurve(back));
        const Quaternionf q = back.curve.GetKey(0).value;
        // Compared by component, so the sign must survive as well, although a negated quaternion
        // is the same rotation. A stored 255 of 511 comes back as about -0.00196, just inside the
        // tolerance.
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(test.value[c], q[c], 0.002f) << test.what << ", component " << c;
    }
    QuaternionCurve identity = Record({ At(0, Quaternionf(0, 0, 0, 1)) });
    CompressedAnimationCurve compressed;
    compressed.CompressQuaternionCurve(identity);
    // This is 3 | 255 << 3 | 511 << 12 | 511 << 22.
    EXPECT_EQ(0x7FDFF7FBu, Word(compressed.m_Values.m_Data, 0));
    QuaternionCurve back;
    ASSERT_TRUE(compressed.DecompressQuaternionCurve(back));
    EXPECT_NEAR(1.0f, back.curve.GetKey(0).value.w, 0.00001f);
    // The zeros come back slightly off 0, so the w rebuilt from them falls just short of 1.
    EXPECT_LT(back.curve.GetKey(0).value.w, 1.0f);
}

TEST(CompressedRotationCurve, SlopesShareOneRange)
{
    // Every slope the same number: a range of 0, items 0, the number back.
    QuaternionCurve flat = Record({ Key(0, Quaternionf(0, 0, 0, 1), Quaternionf(0.25f, 0.25f, 0.25f, 0.25f),
                                        Quaternionf(0.25f, 0.25f, 0.25f, 0.25f)),
                                    Key(1, Quaternionf(0, 1, 0, 0), Quaternionf(0.25f, 0.25f, 0.25f, 0.25f),
                                        Quaternionf(0.25f, 0.25f, 0.25f, 0.25f)) });
    CompressedAnimationCurve compressed;
    compressed.CompressQuaternionCurve(flat);
    EXPECT_EQ(0.0f, compressed.m_Slopes.m_Range);
    // Two keys of four components each; the out-slopes equal the in-slopes and take no items of
    // their own. At 6 bits the eight items fill 48 bits, the 6 bytes expected below.
    EXPECT_EQ(8u, compressed.m_Slopes.m_NumItems) << "in-slopes only";
    EXPECT_EQ(6, compressed.m_Slopes.m_BitSize);
    EXPECT_EQ(std::vector<uint8_t>(6, 0), compressed.m_Slopes.m_Data);
    QuaternionCurve back;
    ASSERT_TRUE(compressed.DecompressQuaternionCurve(back));
    // Exact equality is fair here: with a range of 0 every item decodes to the start value itself.
    EXPECT_EQ(Quaternionf(0.25f, 0.25f, 0.25f, 0.25f), back.curve.GetKey(1).outSlope);
    EXPECT_EQ("Root/Spine", back.path);
}

// The finite slopes of the first two rows run from -1 to 2, so +inf comes back as 2, and -inf and
// NaN as -1. With no finite slope to take a range from, the result is 0.
TEST(CompressedRotationCurve, SlopesOutsideTheQuantisationComeBackFinite)
{
    const float nan = std::nanf("");
    struct Case
    {
        const char* what;
        Quaternionf in0, out0, in1, out1;
        Quaternionf expectedOut0;
    };
    const Case cases[] = {
        // The stepped key's +inf becomes the largest finite slope, -inf the smallest.
        { "a stepped key", Quaternionf(0, 1, 0, 0), Quaternionf(kInf, 1, -kInf, 0), Quaternionf(2, 0, 0, 0),
          Quaternionf(-1, 0, 0, 0), Quaternionf(2, 1, -1, 0) },
        { "NaN is the range's start", Quaternionf(0, 1, 0, 0), Quaternionf(nan, 1, 0, 0), Quaternionf(2, 0, 0, 0),
          Quaternionf(-1, 0, 0, 0), Quaternionf(-1, 1, 0, 0) },
        { "no finite slope at all", Quaternionf(kInf, kInf, kInf, kInf), Quaternionf(nan, nan, nan, nan),
          Quaternionf(-kInf, kInf, kInf, kInf), Quaternionf(kInf, kInf, kInf, kInf), Quaternionf(0, 0, 0, 0) },
    };
    for (const Case& test : cases)
    {
        QuaternionCurve record = Record({ Key(0, Quaternionf(0, 0, 0, 1), test.in0, test.out0),
                                          Key(1, Quaternionf(0, 1, 0, 0), test.in1, test.out1) });
        CompressedAnimationCurve compressed;
        compressed.CompressQuaternionCurve(record);
        EXPECT_TRUE(std::isfinite(compressed.m_Slopes.m_Range)) << test.what;
        EXPECT_TRUE(std::isfinite(compressed.m_Slopes.m_Start)) << test.what;
        QuaternionCurve back;
        ASSERT_TRUE(compressed.DecompressQuaternionCurve(back)) << test.what;
        // Six bits divide the range into 63 steps, and one step is the most that quantising may
        // lose; the extra 1% covers rounding. A range of 3 allows about 0.048.
        const float step = compressed.m_Slopes.m_Range / 63.0f * 1.01f;
        for (int k = 0; k < 2; ++k)
            for (int c = 0; c < 4; ++c)
            {
                EXPECT_TRUE(std::isfinite(back.curve.GetKey(k).inSlope[c])) << test.what;
                EXPECT_TRUE(std::isfinite(back.curve.GetKey(k).outSlope[c])) << test.what;
            }
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(test.expectedOut0[c], back.curve.GetKey(0).outSlope[c], step) << test.what << ", component " << c;
    }
}

// The times are NaN, one whose hundredths exceed 32 bits, infinity, and a 2 that lies before its
// predecessor. What they become is left open; the keys must keep their number and come back
// finite.
TEST(CompressedRotationCurve, KeyTimesOfAnyValuePackWithoutOverflow)
{
    const float nan = std::nanf("");
    QuaternionCurve record = Record({ At(nan, Quaternionf(0, 0, 0, 1)), At(1e12f, Quaternionf(0, 0, 0, 1)),
                                      At(kInf, Quaternionf(0, 0, 0, 1)), At(2, Quaternionf(0, 0, 0, 1)) });
    CompressedAnimationCurve compressed;
    compressed.CompressQuaternionCurve(record);
    QuaternionCurve back;
    ASSERT_TRUE(compressed.DecompressQuaternionCurve(back));
    EXPECT_EQ(4, back.curve.GetKeyCount());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::isfinite(back.curve.GetKey(i).time));
}

TEST(CompressedRotationCurve, IntegerWidthsFollowTheLargestValue)
{
    // The width is ceil(log2(max + 1)) in single precision wherever that
    // holds the value; from 2^21 on single precision rounds some of those
    // logarithms down to a width one bit short, and the width is then the
    // value's bit length, so that the value comes back whole.
    std::vector<uint32_t> largest;
    for (uint32_t v = 0; v <= 5000; ++v)
        largest.push_back(v);
    // Widths change at powers of two, so two values on either side of each are tried. The sums are
    // made in 64 bits so that 1 << 31 does not overflow.
    for (int bit = 12; bit < 32; ++bit)
        for (int64_t d = -2; d <= 2; ++d)
            largest.push_back(uint32_t((int64_t(1) << bit) + d));
    largest.push_back(0xFFFFFFFFu);
    int shortOfSinglePrecision = 0;
    for (uint32_t value : largest)
    {
        // The second item alone sets the width, as the first is 0.
        const uint32_t items[2] = { 0, value };
        PackedBitVectorInt packed;
        packed.Pack(items, 2);
        // Widened to 64 bits before adding 1, because 0xFFFFFFFF + 1 would wrap to 0.
        const int single = value == 0 ? 0 : int(std::ceil(std::log2(float(uint64_t(value) + 1))));
        // 0 is handled apart, as __builtin_clz is undefined for it.
        const int bitLength = value == 0 ? 0 : 32 - __builtin_clz(value);
        if (single == bitLength)
            EXPECT_EQ(single, packed.m_BitSize) << value;
        else
        {
            // For 2097152, or 2^21, the logarithm of 2097153 rounds to exactly 21 in single
            // precision, but the value needs 22 bits.
            EXPECT_GE(value, 1u << 21) << value;
            EXPECT_EQ(bitLength, packed.m_BitSize) << value;
            ++shortOfSinglePrecision;
        }
        uint32_t back[2];
        ASSERT_TRUE(packed.Unpack(back));
        EXPECT_EQ(value, back[1]);
    }
    // Makes sure that the list really contained such values, so the branch above was tested.
    EXPECT_GT(shortOfSinglePrecision, 0);
}

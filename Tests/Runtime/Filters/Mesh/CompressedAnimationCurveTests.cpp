// Rotation curves packed into and unpacked from their compressed record,
// over a curve of the serialization layer's rotation keys.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/CompressedAnimationCurve.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// One key of the curve. In-slope and out-slope are separate members, though the packed record
// stores them once when they are equal on every key.
struct RotationKey
{
    float time;
    Quaternionf value, inSlope, outSlope;
};

// Has the members that Pack and Unpack work on: the keys, two wrap modes and InvalidateCache. The
// wrap modes start at 2, unlike the 1 and 8 that CurveAt sets, so an Unpack that skipped them
// would be noticed.
struct RotationCurve
{
    std::vector<RotationKey> m_Curve;
    int m_PreInfinity = 2;
    int m_PostInfinity = 2;
    // Counts the calls of InvalidateCache, which shows both that a good unpack resets the cache
    // and that a refused one leaves the curve alone.
    int cacheResets = 0;
    void InvalidateCache() { ++cacheResets; }
};

// Builds one key per time, with values and slopes that depend only on the key's index. With
// separateOutSlopes, key 1 alone gets an out-slope that differs from its in-slope.
RotationCurve CurveAt(const std::vector<float>& times, bool separateOutSlopes = false)
{
    RotationCurve curve;
    for (size_t i = 0; i < times.size(); ++i)
    {
        const float a = 0.2f * i;
        // Sine and cosine of the same angle make a unit quaternion about y. Key 1 has a = 0.2, so
        // y is about 0.199 and w about 0.980.
        const Quaternionf value(0, std::sin(a), 0, std::cos(a));
        const Quaternionf slope(0.1f * i, -0.2f, 0.05f, 0.3f);
        const Quaternionf out = separateOutSlopes && i == 1 ? Quaternionf(0.4f, 0, 0, -0.1f) : slope;
        curve.m_Curve.push_back({ times[i], value, slope, out });
    }
    curve.m_PreInfinity = 1;
    curve.m_PostInfinity = 8;
    return curve;
}

std::vector<float> TimesOf(const RotationCurve& curve)
{
    std::vector<float> times;
    for (const RotationKey& key : curve.m_Curve)
        times.push_back(key.time);
    return times;
}
} // namespace

TEST(CompressedAnimationCurve, KeyTimesInHundredths)
{
    struct Case
    {
        const char* what;
        std::vector<float> times;
        std::vector<uint32_t> items;
        int width;
        std::vector<float> back;
    };
    // The first item is the first key's time and each later one is the step from the key before,
    // in hundredths. So 2.0 and 2.5 pack as 200 and 50. The width fits the largest item: 50 needs
    // 6 bits, 200 needs 8. Items are unsigned, so a curve that starts at -0.5 is shifted to start
    // at 0.
    const Case cases[] = {
        { "steps between keys", { 0, 0.5f, 1.0f }, { 0, 50, 50 }, 6, { 0, 0.5f, 1.0f } },
        { "truncated to hundredths", { 0, 0.333f }, { 0, 33 }, 6, { 0, 0.33f } },
        { "a negative first key moves the curve to 0", { -0.5f, 0, 0.5f }, { 0, 50, 50 }, 6, { 0, 0.5f, 1.0f } },
        { "a late first key", { 2.0f, 2.5f }, { 200, 50 }, 8, { 2.0f, 2.5f } },
    };
    for (const Case& test : cases)
    {
        PackedBitVectorInt packed;
        PackKeyTimes(test.times.data(), (uint32_t)test.times.size(), packed);
        std::vector<uint32_t> items(packed.m_NumItems);
        ASSERT_TRUE(packed.Unpack(items.data()));
        EXPECT_EQ(items, test.items) << test.what;
        EXPECT_EQ(packed.m_BitSize, test.width) << test.what;
        // UnpackKeyTimes gets only a pointer, so the caller must provide room for every packed
        // item beforehand.
        std::vector<float> back(test.times.size());
        ASSERT_TRUE(UnpackKeyTimes(packed, back.data()));
        EXPECT_EQ(back, test.back) << test.what;
    }
}

TEST(CompressedAnimationCurve, SlopesAndValuesRoundTrip)
{
    struct Case
    {
        const char* what;
        bool separateOutSlopes;
        uint32_t slopeItems;
    };
    // Three keys of four slope components give 12 items. One differing out-slope makes the whole
    // record store both sides, 3 * 8 = 24, not just the key that needs it.
    const Case cases[] = {
        { "equal slopes: four items a key", false, 12 },
        { "one different out-slope: eight items a key", true, 24 },
    };
    for (const Case& test : cases)
    {
        const RotationCurve curve = CurveAt({ 0, 0.25f, 1.0f }, test.separateOutSlopes);
        CompressedAnimationCurve packed;
        packed.Pack(curve, "Root/Arm");
        EXPECT_EQ(packed.m_Path, "Root/Arm");
        EXPECT_EQ(packed.m_Values.m_NumItems, 3u) << test.what;
        EXPECT_EQ(packed.m_Slopes.m_NumItems, test.slopeItems) << test.what;
        EXPECT_EQ(packed.m_Slopes.m_BitSize, 6) << test.what;
        EXPECT_EQ(packed.m_PreInfinity, 1);
        EXPECT_EQ(packed.m_PostInfinity, 8);

        RotationCurve back;
        std::string path;
        ASSERT_TRUE(packed.Unpack(back, path)) << test.what;
        EXPECT_EQ(path, "Root/Arm");
        EXPECT_EQ(back.m_PreInfinity, 1);
        EXPECT_EQ(back.m_PostInfinity, 8);
        EXPECT_EQ(back.cacheResets, 2) << "once for each wrap mode";
        EXPECT_EQ(TimesOf(back), (std::vector<float>{ 0, 0.25f, 1.0f }));
        // Six bits hold 0 to 63, so neighbouring slopes lie a 63rd of the range apart; a range of
        // 0.5 would give steps of about 0.008. The factor 1.01 in the checks leaves room for float
        // rounding.
        const float slopeStep = packed.m_Slopes.m_Range / 63.0f;
        for (size_t i = 0; i < 3; ++i)
        {
            const RotationKey& in = curve.m_Curve[i];
            const RotationKey& out = back.m_Curve[i];
            EXPECT_NEAR(out.value.y, in.value.y, 0.005f) << test.what << ", key " << i;
            EXPECT_NEAR(out.value.w, in.value.w, 0.005f) << test.what << ", key " << i;
            EXPECT_NEAR(out.inSlope.x, in.inSlope.x, slopeStep * 1.01f) << test.what << ", key " << i;
            EXPECT_NEAR(out.outSlope.x, in.outSlope.x, slopeStep * 1.01f) << test.what << ", key " << i;
            EXPECT_NEAR(out.outSlope.w, in.outSlope.w, slopeStep * 1.01f) << test.what << ", key " << i;
            if (!test.separateOutSlopes)
            {
                // With four items a key there is one stored slope for both sides, so these match
                // exactly and not just within a step.
                EXPECT_EQ(out.outSlope.x, out.inSlope.x);
                EXPECT_EQ(out.outSlope.w, out.inSlope.w);
            }
        }
    }
}

TEST(CompressedAnimationCurve, RecordsWhoseCountsDisagreeAreRefused)
{
    struct Case
    {
        const char* what;
        void (*damage)(CompressedAnimationCurve&);
    };
    // Each case breaks one agreement in a good record of 3 times, 3 values and 12 slope items. For
    // instance, 13 slope items are neither 3 * 4 nor 3 * 8, and 12 items of 6 bits need 9 bytes,
    // so 2 bytes are too few.
    const Case cases[] = {
        { "more times than values", [](CompressedAnimationCurve& c) { const uint32_t t[4] = { 0, 1, 1, 1 }; c.m_Times = {}; c.m_Times.Pack(t, 4); } },
        { "slopes of neither 4 nor 8 a key", [](CompressedAnimationCurve& c) { c.m_Slopes.m_NumItems = 13; } },
        { "slopes short of their bytes", [](CompressedAnimationCurve& c) { c.m_Slopes.m_Data.resize(2); } },
        { "values short of their bytes", [](CompressedAnimationCurve& c) { c.m_Values.m_Data.resize(11); } },
        { "a billion keys of no bytes",
          [](CompressedAnimationCurve& c) {
              // Times and values agree on the count here, and items of width 0 need no bytes, so
              // the times look complete on their own. The refusal has to come before an output for
              // 2^30 keys is allocated.
              c.m_Values.m_NumItems = c.m_Times.m_NumItems = 1u << 30;
              c.m_Times.m_BitSize = 0;
          } },
    };
    for (const Case& test : cases)
    {
        CompressedAnimationCurve packed;
        packed.Pack(CurveAt({ 0, 0.5f, 1.0f }), "Spine");
        test.damage(packed);
        // The target has two keys where the record has three, and a path of its own. A refused
        // record must leave all of it as it was, so even a partly written result would show.
        RotationCurve untouched = CurveAt({ 3, 4 });
        std::string path = "before";
        LogCapture log;
        EXPECT_FALSE(packed.Unpack(untouched, path)) << test.what;
        EXPECT_EQ(log.Count(), 1u) << test.what;
        EXPECT_EQ(untouched.m_Curve.size(), 2u) << test.what;
        EXPECT_EQ(path, "before") << test.what;
        EXPECT_EQ(untouched.cacheResets, 0) << test.what;
    }
}

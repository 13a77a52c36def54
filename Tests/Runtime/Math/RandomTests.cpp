/*
 * Checks the xorshift generator and the engine's shared instances of it by replaying sequences.
 * Expected values come from a fixed table or from a second generator started at the same state and
 * stepped in lockstep, so drawing one step too many or too few on either side shows up as a
 * mismatch. GetSeed reads the first state word, which moves on with drawing, so it equals the seed
 * only before the first draw. The shared generators keep their state for the whole process, which
 * makes the last two tests depend on what was drawn earlier.
 */
#include "Runtime/Math/Random/Random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

namespace
{
// Sequences computed independently of the engine (arbitrary-precision
// arithmetic reduced modulo 2^32).
struct SeedCase
{
    uint32_t seed;
    uint32_t firstDraws[5];
};
const SeedCase kSeedCases[] = {
    {0U, {1900725526U, 1900725046U, 559298752U, 107093222U, 556206921U}},
    {1U, {3690984874U, 2346916618U, 2899782266U, 2285563962U, 2890667570U}},
    {12345U, {692788716U, 3673367756U, 558115199U, 1391799970U, 589364589U}},
    {4294967295U, {110471304U, 1451848272U, 305508131U, 3111582328U, 302830646U}},
};

// Seeds whose first step has the low 23 bits all set / all clear.
const uint32_t kSeedFirstFloatOne = 7597963U;
const uint32_t kSeedFirstFloatZero = 3351175U;

// Comparing bits instead of values tells 0.0f from -0.0f, which compare equal as floats.
uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}
}

TEST(XorshiftRandom, SeedingAndStepsFollowTheKnownSequences)
{
    for (const SeedCase& c : kSeedCases)
    {
        SCOPED_TRACE(c.seed);
        XorshiftRandom r(c.seed);
        EXPECT_EQ(c.seed, r.GetSeed());
        for (uint32_t expected : c.firstDraws)
            EXPECT_EQ(expected, r.Next());

        // Re-seeding an instance that has drawn restarts its sequence.
        r.SetSeed(c.seed);
        EXPECT_EQ(c.firstDraws[0], r.Next());
    }
}

TEST(XorshiftRandom, SeedZeroStartsFromZeroAndOneAndIsNotAllZero)
{
    XorshiftRandom r;
    r.SetSeed(0);
    EXPECT_EQ(0U, r.GetSeed());
    r.Next();
    // The first word is now the former second one, which seeding set to 1.
    EXPECT_EQ(1U, r.GetSeed());
    r.Next();
    // The second draw brings the third seeded word to the front, so the three reads pin the seeded
    // words 0, 1 and 1812433254.
    EXPECT_EQ(1812433254U, r.GetSeed());

    XorshiftRandom defaulted;
    EXPECT_EQ(kSeedCases[0].firstDraws[0], defaulted.Next());
}

TEST(XorshiftRandom, GetFloatReachesBothEndsExactly)
{
    XorshiftRandom one(kSeedFirstFloatOne);
    EXPECT_EQ(FloatBits(1.0f), FloatBits(one.GetFloat()));

    XorshiftRandom zero(kSeedFirstFloatZero);
    EXPECT_EQ(FloatBits(0.0f), FloatBits(zero.GetFloat()));
}

TEST(XorshiftRandom, GetFloatUsesTheLow23BitsOfOneStep)
{
    XorshiftRandom a(99), b(99);
    for (int i = 0; i < 1000; ++i)
    {
        uint32_t bits = b.Next() & 0x7FFFFFU;
        float f = a.GetFloat();
        // Exact equality is intended. The largest input, 8388607, times this factor rounds to
        // exactly 1.0f, so the upper bound below is inclusive.
        ASSERT_EQ(static_cast<float>(bits) * 1.1920930e-07f, f);
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }
}

TEST(XorshiftRandom, RangeGivesTheSecondBoundAtZeroAndTheFirstAtOne)
{
    const float a = -3.5f, b = 7.25f;

    XorshiftRandom atZero(kSeedFirstFloatZero);
    // The unit float weights the first bound: 0 yields b, 7.25, and 1 yields a, -3.5.
    EXPECT_EQ(b, atZero.Range(a, b));

    XorshiftRandom atOne(kSeedFirstFloatOne);
    EXPECT_EQ(a, atOne.Range(a, b));

    // Swapped bounds: still exactly a bound.
    XorshiftRandom swapped(kSeedFirstFloatOne);
    EXPECT_EQ(b, swapped.Range(b, a));
}

TEST(XorshiftRandom, RangeZeroOneIsOneMinusTheUnitFloatOfTheSameStep)
{
    XorshiftRandom r(2024);
    for (int i = 0; i < 1000; ++i)
    {
        // Copied before r draws, so both calls consume the same step; r then advances once per
        // pass.
        XorshiftRandom copy = r;
        float u = copy.GetFloat();
        ASSERT_EQ(1.0f - u, r.Range(0.0f, 1.0f));
    }
}

TEST(XorshiftRandom, CopiesAndEqualSeedsGiveIdenticalSequences)
{
    XorshiftRandom a(777), b(777);
    for (int i = 0; i < 10; ++i)
        a.Next(), b.Next();
    // Taken ten draws in, so the copy has to carry the current state and not just the seed.
    XorshiftRandom copy = a;
    for (int i = 0; i < 100; ++i)
    {
        uint32_t va = a.Next();
        ASSERT_EQ(va, b.Next());
        ASSERT_EQ(va, copy.Next());
    }
}

TEST(EngineRandomGenerators, ScriptGeneratorIsSeededWithTheStartupTime)
{
    // Nothing in this program draws from it before, so the first word is
    // still the seed taken during static initialization.
    uint32_t seed = GetScriptingRandom().GetSeed();
    uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    EXPECT_LE(seed, now);
    // Allows up to an hour between static initialization and this test.
    EXPECT_GE(seed, now - 3600U);
    XorshiftRandom expected(seed);
    EXPECT_EQ(expected.Next(), GetScriptingRandom().Next());
}

TEST(EngineRandomGenerators, ParticleGeneratorsAreSeparateAndReseedToTheirNumbers)
{
    struct GeneratorCase
    {
        // Returns a reference, so draws through it advance the shared generator itself and not a
        // copy.
        XorshiftRandom& (*get)();
        uint32_t seed;
    };
    const GeneratorCase cases[] = {
        {&GetParticleAnimatorRandom, 2},
        {&GetEllipsoidParticleEmitterRandom, 3},
        {&GetMeshParticleEmitterRandom, 4},
        {&GetParticleEmitterRandom, 5},
    };

    for (const GeneratorCase& c : cases)
        EXPECT_EQ(c.seed, c.get().GetSeed());

    // Draw different amounts from each; none disturbs another.
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k <= i; ++k)
            cases[i].get().Next();
    // Generator i has drawn i + 1 times, so a state shared between two of them would have advanced
    // too far here.
    for (int i = 0; i < 4; ++i)
    {
        XorshiftRandom expected(cases[i].seed);
        for (int k = 0; k <= i; ++k)
            expected.Next();
        EXPECT_EQ(expected.GetSeed(), cases[i].get().GetSeed()) << i;
    }

    ReseedParticleRandomGenerators();
    for (const GeneratorCase& c : cases)
    {
        XorshiftRandom expected(c.seed);
        EXPECT_EQ(c.seed, c.get().GetSeed());
        for (int k = 0; k < 8; ++k)
            ASSERT_EQ(expected.Next(), c.get().Next()) << c.seed;
    }
    // Puts the shared generators back at their seeds, which the first check of this test needs if
    // it runs again in the same process.
    ReseedParticleRandomGenerators();
}

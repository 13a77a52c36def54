// Scripts' particle emitters, animators and renderers on the script host:
// one game object with an ellipsoid emitter, an animator and a particle
// renderer, built by the probe, with the edge cases of each call as tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Random/Random.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Initialising a namespace-scope constant runs this call before main starts the tests, which is
// when an environment has to be added.
const bool gEnvironment = AddMonoTestEnvironment();

// Looked for as a part of a log line, while the two texts below are compared whole with what the
// probe traced. A change in the wording of either exception, even in its spaces, therefore fails
// the tests.
const char kTooMany[] = "You are assigning more than 16250 particles";
const char kFiveColors[] = "ZorvaException( Array needs to contain exactly 5 Colors for colorAnimation.)";
const char kMissing[] = "NullReferenceException()";

// A particle as the probe passes it: 15 numbers.
struct ScriptValue
{
    // The order of the fields is the order of the numbers in both directions. Counted from the
    // start of a particle, position is at 0 to 2, velocity at 3 to 5, size at 6, rotation at 7,
    // angular velocity at 8, energy at 9, initial energy at 10 and colour at 11 to 14. The tests
    // index by these numbers, so a field moved here moves them all.
    float position[3];
    float velocity[3];
    float size, rotation, angularVelocity, energy, initialEnergy;
    float color[4];

    // Adds to the end without clearing, so several particles can be strung together in one
    // argument list.
    void AppendTo(std::vector<double>& out) const
    {
        for (float v : position)
            out.push_back(v);
        for (float v : velocity)
            out.push_back(v);
        out.insert(out.end(), { size, rotation, angularVelocity, energy, initialEnergy });
        for (float v : color)
            out.push_back(v);
    }
};

// A channel as the emitter keeps it and gives it back.
double EightBit(float channel)
{
    // Goes through the engine's own conversions, so that an expected channel has the same rounding
    // as the stored one and can be compared exactly. Only red carries the value.
    ColorRGBAf c(channel, 0, 0, 0);
    return ColorRGBA32ToRGBAf(ColorRGBAfToRGBA32(c)).r;
}

// An angle in degrees through the emitter's radians and back.
double ThroughRadians(float degrees)
{
    // The trip through radians can change the last bits of a float. Exact comparisons therefore
    // use this result, and a looser one beside them checks that it is still near the angle given.
    return Rad2DegForScript(Deg2Rad(degrees));
}

// Tests talk to the managed side only through Ask, which names a probe method and passes and
// receives plain numbers; texts such as raised exceptions come back separately through TakeTrace.
class ParticleScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetScriptTime();
    }
    // Runs even when an ASSERT has ended the test early, so a test body needs no clean-up of its
    // own at its end, only between cases that must not see each other's objects.
    void TearDown() override
    {
        Ask("Cleanup");
        TakeTrace();
    }
    static std::vector<double> Ask(const char* method, const std::vector<double>& arguments = {})
    {
        return CallProbe("ParticleComponentProbe", method, arguments);
    }
    // The particle read back at index i of a count-then-particles result.
    static std::vector<double> ParticleAt(const std::vector<double>& result, size_t i)
    {
        // The count takes index 0, so particle 0 starts at 1 and particle 1 at 16.
        const size_t first = 1 + i * 15;
        // A result too short for particle i gives an empty vector instead of a read past the end.
        // Callers that index into the returned particle check the size of the result first.
        if (result.size() < first + 15)
            return {};
        return std::vector<double>(result.begin() + first, result.begin() + first + 15);
    }
};

// ---------------------------------------------------------------- emitter settings

TEST_F(ParticleScriptTest, ANewEmitterHasTheEnginesStartingValues)
{
    // The fractions are float literals on purpose: 0.1f widened to double equals what a float
    // field reads back as, while the double 0.1 does not.
    EXPECT_EQ((std::vector<double>{ 0.1f, 0.1f, 3, 3, 50, 50, 0.05f, 1, 0, 0, 0, 1, 1, 0 }), Ask("EmitterStartingValues"));
}

TEST_F(ParticleScriptTest, NegativeRangesAreStoredAsZeroAndTheOtherFloatsAsGiven)
{
    // The values are the numbers the probe receives to choose a setting, so their order has to
    // match the probe's.
    enum { kMinSize, kMaxSize, kMinEnergy, kMaxEnergy, kMinEmission, kMaxEmission, kRndAngular, kVelocityScale, kAngular };
    // Sizes, energies, emission rates and the random angular velocity stop at zero, and even -1e-6
    // becomes 0. The velocity scale and the angular velocity keep their sign.
    const struct
    {
        int which;
        float value;
        float stored;
    } cases[] = {
        { kMinSize, -1, 0 },           { kMinSize, 2.5f, 2.5f },       { kMaxSize, -0.5f, 0 },
        { kMinEnergy, -3, 0 },         { kMaxEnergy, -1e-6f, 0 },      { kMaxEnergy, 7, 7 },
        { kMinEmission, -10, 0 },      { kMaxEmission, -1, 0 },        { kMaxEmission, 0, 0 },
        { kRndAngular, -5, 0 },        { kRndAngular, 5, 5 },          { kVelocityScale, -1, -1 },
        { kVelocityScale, 3.5f, 3.5f }, { kAngular, 90, 90 },          { kAngular, -45, -45 },
        { kAngular, 0.5f, 0.5f },
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::vector<double>{ c.stored }, Ask("SetEmitterFloat", { double(c.which), c.value }))
            << "setting " << c.which << " to " << c.value;
}

TEST_F(ParticleScriptTest, FlagsReadBackAsStored)
{
    // Giving 0, 1 and 0 again shows both values of each flag, whatever it started as.
    for (int which = 0; which < 4; ++which)
        for (int value : { 0, 1, 0 })
            EXPECT_EQ(std::vector<double>{ double(value) }, Ask("SetEmitterFlag", { double(which), double(value) }))
                << "flag " << which;
}

TEST_F(ParticleScriptTest, EachVectorSettingKeepsItsOwnValue)
{
    // Vector i is (x + i, y - i, z * i), from (1.5, -3, 1.25) for the first to (7.5, -9, 8.75) for
    // the seventh. No two vectors share a component, so a setter writing to its neighbour's field
    // would show. The numbers are exact in binary, which allows comparing without a tolerance.
    const float x = 0.5f, y = -2.0f, z = 1.25f;
    std::vector<double> expected;
    for (int i = 1; i <= 7; ++i)
        expected.insert(expected.end(), { x + i, y - i, z * i });
    EXPECT_EQ(expected, Ask("VectorsRoundTrip", { x, y, z }));
}

// ---------------------------------------------------------------- particles

// Two particles, the first without energy: only the second is kept, its
// initial energy raised to its energy, its angles back in degrees and its
// colour in steps of 1/255.
TEST_F(ParticleScriptTest, AssignedParticlesReadBackConvertedAndThoseWithoutEnergyDropped)
{
    // Its initial energy is 5, which shows that the current energy alone decides whether a
    // particle is dropped.
    const ScriptValue dead = { { 1, 2, 3 }, { 0, 0, 0 }, 1, 0, 0, 0, 5, { 1, 1, 1, 1 } };
    // Each odd value tests one conversion: an initial energy of 1 below the energy of 3 comes back
    // as 3, and an alpha of 2 comes back as 1.
    const ScriptValue kept = { { -4, 5.5f, 6 }, { 0.25f, -1, 2 }, 0.75f, 90, -30, 3, 1, { 0.5f, 0.25f, 1 / 3.0f, 2 } };
    std::vector<double> arguments;
    dead.AppendTo(arguments);
    kept.AppendTo(arguments);
    const std::vector<double> result = Ask("AssignParticles", arguments);
    ASSERT_EQ(1 + 15u, result.size());
    EXPECT_EQ(1.0, result[0]);
    const std::vector<double> expected = { -4, 5.5f, 6, 0.25f, -1, 2, 0.75f, ThroughRadians(90), ThroughRadians(-30), 3, 3,
                                           EightBit(0.5f), EightBit(0.25f), EightBit(1 / 3.0f), 1 };
    EXPECT_EQ(expected, ParticleAt(result, 0));
    // The exact comparison above takes its angles from the engine's own conversion, so it would
    // not notice if that were wrong. This one holds the rotation to the plain 90 degrees.
    EXPECT_NEAR(90.0, ParticleAt(result, 0)[7], 1e-4);
    for (int channel = 11; channel < 15; ++channel)
    {
        // A channel stored in eight bits is a whole number of 255ths, so multiplying by 255 must
        // land next to an integer.
        const double steps = ParticleAt(result, 0)[channel] * 255.0;
        EXPECT_NEAR(std::round(steps), steps, 1e-3) << "channel " << channel - 11;
    }
}

// A larger initial energy is kept; the order of the kept particles is the
// order given, with every dead one taken out.
TEST_F(ParticleScriptTest, KeptParticlesStayInTheirOrder)
{
    std::vector<double> arguments;
    // Particles 0, 3 and 5 have energy above zero and survive. Each carries its index as its x
    // position, which shows where a kept one came from. With an initial energy of 3 given to all,
    // only the last, whose energy is 4, has it raised.
    const float energies[] = { 1, 0, -1, 2, 0, 4 };
    for (int i = 0; i < 6; ++i)
        ScriptValue{ { float(i), 0, 0 }, { 0, 0, 0 }, 1, 0, 0, energies[i], 3, { 0, 0, 0, 0 } }.AppendTo(arguments);
    const std::vector<double> result = Ask("AssignParticles", arguments);
    ASSERT_EQ(1 + 3 * 15u, result.size());
    EXPECT_EQ(3.0, result[0]);
    const double positions[] = { 0, 3, 5 }, initial[] = { 3, 3, 4 };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(positions[i], ParticleAt(result, i)[0]) << i;
        EXPECT_EQ(initial[i], ParticleAt(result, i)[10]) << i;
    }
}

TEST_F(ParticleScriptTest, MoreThanTheLimitIsCutWithOneError)
{
    // The cases lie far over the limit, one over, on it and well below. The last two numbers
    // expected are 0 and the count less one, so 20000 given answers { 16250, 16250, 0, 16249 }.
    const struct
    {
        int given;
        double kept;
        size_t errors;
    } cases[] = { { 20000, 16250, 1 }, { 16251, 16250, 1 }, { 16250, 16250, 0 }, { 3, 3, 0 } };
    for (const auto& c : cases)
    {
        // Made anew for each case, so that the errors of one are not counted in the next.
        LogCapture log;
        EXPECT_EQ((std::vector<double>{ c.kept, c.kept, 0, c.kept - 1 }), Ask("AssignMany", { double(c.given) })) << c.given;
        EXPECT_EQ(c.errors, log.CountContaining(kTooMany)) << c.given;
    }
}

TEST_F(ParticleScriptTest, NullAnEmptyArrayAndClearParticlesRemoveEveryParticle)
{
    for (int how = 0; how < 3; ++how)
        EXPECT_EQ((std::vector<double>{ 2, 0, 0 }), Ask("Empty", { double(how) })) << how;
}

TEST_F(ParticleScriptTest, AReadArrayIsASnapshotUntilAssignedBack)
{
    EXPECT_EQ((std::vector<double>{ 1, 7 }), Ask("SnapshotIsACopy"));
}

// ---------------------------------------------------------------- emission

TEST_F(ParticleScriptTest, TheShortOneParticleFormEmitsWithoutTurning)
{
    // The arguments are position, velocity, size, energy and colour, twelve in all. The particle
    // read back has zeros for both angles, and the energy of 2 appears twice because it also
    // becomes the initial energy.
    const std::vector<double> result = Ask("EmitOne", { 1, 2, 3, 0, 4, 0, 0.5f, 2, 0.2f, 0.4f, 0.6f, 0.8f });
    ASSERT_EQ(1 + 15u, result.size());
    EXPECT_EQ(1.0, result[0]);
    EXPECT_EQ((std::vector<double>{ 1, 2, 3, 0, 4, 0, 0.5f, 0, 0, 2, 2, EightBit(0.2f), EightBit(0.4f), EightBit(0.6f),
                                    EightBit(0.8f) }),
              ParticleAt(result, 0));
}

TEST_F(ParticleScriptTest, TheLongOneParticleFormKeepsItsAnglesInDegrees)
{
    // Angles of a full turn and more are not wrapped: 720 comes back as about 720, not 0.
    const struct
    {
        float rotation, angularVelocity;
    } cases[] = { { 90, 0 }, { -45, 360 }, { 720, -12.5f } };
    for (const auto& c : cases)
    {
        const std::vector<double> result =
            Ask("EmitOneTurned", { 0, 0, 0, 1, 0, 0, 1, 4, 1, 1, 1, 1, c.rotation, c.angularVelocity });
        ASSERT_EQ(1 + 15u, result.size()) << c.rotation;
        EXPECT_EQ(ThroughRadians(c.rotation), ParticleAt(result, 0)[7]) << c.rotation;
        EXPECT_EQ(ThroughRadians(c.angularVelocity), ParticleAt(result, 0)[8]) << c.rotation;
        EXPECT_NEAR(c.rotation, ParticleAt(result, 0)[7], 1e-3) << c.rotation;
        EXPECT_EQ(4.0, ParticleAt(result, 0)[10]) << c.rotation;
        // Each case expects exactly one particle back, so nothing may stay over from the last.
        Ask("Cleanup");
    }
}

// Emit () draws once from the shared generator between the two rates and
// truncates: the count is the native draw's, and the generator's next value
// is its second output.
TEST_F(ParticleScriptTest, EmitWithoutACountDrawsOnceFromTheSharedGenerator)
{
    const struct
    {
        int seed;
        float min, max;
    } cases[] = { { 5, 2.5f, 2.5f }, { 5, 0.5f, 0.5f }, { 7, 2, 9 }, { 11, 0, 0.99f }, { 12345, 1, 40 }, { 3, -5, 4 } };
    for (const auto& c : cases)
    {
        // Seeded like the probe's generator, so both produce the same sequence. The range has to
        // be drawn before the next value, because each draw moves the generator on.
        XorshiftRandom random((uint32_t)c.seed);
        // The rates are raised to zero first, as the emitter's setters do: the case from -5 to 4
        // draws between 0 and 4.
        const float drawn = random.Range(std::max(c.min, 0.0f), std::max(c.max, 0.0f));
        const double count = double(int(drawn));
        // Compared as well as the count, because a call that drew twice, or not at all, could
        // still hit the right count but would leave the generator elsewhere.
        const double next = random.GetFloat();
        EXPECT_EQ((std::vector<double>{ count, next }), Ask("EmitFromRange", { double(c.seed), c.min, c.max }))
            << "seed " << c.seed << " between " << c.min << " and " << c.max;
    }
    // With equal rates the draw cannot vary, so truncation is checked here against fixed numbers
    // instead of the engine's own arithmetic: 2.5 gives 2, and 0.5 gives 0 where rounding up would
    // give 1.
    EXPECT_EQ(2.0, Ask("EmitFromRange", { 5, 2.5f, 2.5f })[0]);
    EXPECT_EQ(0.0, Ask("EmitFromRange", { 5, 0.5f, 0.5f })[0]);
}

TEST_F(ParticleScriptTest, EmissionOnTopOfLiveParticlesStopsAtTheLimit)
{
    // A marker, not a count: it asks the probe for the one-particle form, which takes 16249 live
    // particles to 16250 and leaves 16250 as they are. It is kept apart from -1, which the next
    // test passes as a real negative count.
    const double kOne = -1000;
    // Only the part that still fits is emitted: 16240 live and 100 more stop at 16250, not 16340.
    const struct
    {
        double live, count, after;
    } cases[] = { { 16240, 100, 16250 }, { 16240, 5, 16245 }, { 16250, 5, 16250 }, { 16249, kOne, 16250 },
                  { 16250, kOne, 16250 }, { 0, 0, 0 },       { 2, 3, 5 } };
    for (const auto& c : cases)
        EXPECT_EQ(std::vector<double>{ c.after }, Ask("EmitCountOnTop", { c.live, c.count }))
            << c.live << " live, " << c.count;
}

TEST_F(ParticleScriptTest, ANegativeCountEmitsNothingAndIsReported)
{
    LogCapture log;
    // The three live particles stay, so a refused count changes nothing.
    EXPECT_EQ(std::vector<double>{ 3 }, Ask("EmitCountOnTop", { 3, -1 }));
    EXPECT_TRUE(log.Contains("Cannot emit a negative number of particles (-1)"));
}

// Emission at 8 a second over steps of 5/16 s: 2.5 due each step, the
// half carried to the next. A disabled emitter, an inactive game object and
// an emitter with emission off emit nothing.
TEST_F(ParticleScriptTest, SimulateRunsTheFrameStepOnlyWhileEnabledAndActive)
{
    // The counts are running totals: 2.5 due emits 2, the carried half makes the next step 3, and
    // so on to 2, 5, 7, 10. State 0 is the one that emits; the other three are the cases that must
    // not.
    const struct
    {
        int state;
        std::vector<double> counts;
    } cases[] = { { 0, { 2, 5, 7, 10 } }, { 1, { 0, 0, 0, 0 } }, { 2, { 0, 0, 0, 0 } }, { 3, { 0, 0, 0, 0 } } };
    for (const auto& c : cases)
    {
        // 0.3125 is 5/16 and exact in binary, as is 2.5, so the carried half cannot drift and tip
        // a count by one.
        EXPECT_EQ(c.counts, Ask("SimulateSteps", { double(c.state), 0.3125, 0.3125, 0.3125, 0.3125 })) << c.state;
        Ask("Cleanup");
    }
}

TEST_F(ParticleScriptTest, SimulateAgesParticlesThroughTheAnimator)
{
    // A step of 0.25 leaves one particle with 0.75 of its energy. After a step of 2, longer than
    // the particle lasts, the answer is the count 0 with no energy behind it.
    EXPECT_EQ((std::vector<double>{ 1, 0.75 }), Ask("SimulateAges", { 0.25 }));
    Ask("Cleanup");
    EXPECT_EQ((std::vector<double>{ 0 }), Ask("SimulateAges", { 2 }));
}

// ---------------------------------------------------------------- animator

TEST_F(ParticleScriptTest, ANewAnimatorHasTheEnginesStartingValues)
{
    // Seventeen plain settings come first, then five colours of four channels. The alphas are
    // divided as floats so that they equal the floats read back.
    std::vector<double> expected = { 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5 };
    for (int alpha : { 10, 180, 255, 180, 10 })
        expected.insert(expected.end(), { 1, 1, 1, alpha / 255.0f });
    EXPECT_EQ(expected, Ask("AnimatorStartingValues"));
}

TEST_F(ParticleScriptTest, AnimatorScalarsReadBackAsStored)
{
    EXPECT_EQ((std::vector<double>{ 0.5f, 0.9f, 1, 0 }), Ask("AnimatorScalars", { 0.5f, 0.9f, 1, 0 }));
    EXPECT_EQ((std::vector<double>{ -1, 0, 0, 1 }), Ask("AnimatorScalars", { -1, 0, 0, 1 }));
}

// Only exactly five colours are taken; anything else raises and leaves the
// five stored colours as they were.
TEST_F(ParticleScriptTest, ColorAnimationTakesExactlyFiveColors)
{
    std::vector<double> defaults;
    for (int alpha : { 10, 180, 255, 180, 10 })
        defaults.insert(defaults.end(), { 1, 1, 1, alpha / 255.0f });
    std::vector<double> given;
    // The same formula the probe fills its array with, so the two must change together. Colour 2,
    // for example, is (0.2, 0.5, 0.8, 0.5), each channel brought to eight bits.
    for (int i = 0; i < 5; ++i)
        given.insert(given.end(), { EightBit(i / 10.0f), EightBit(0.5f), EightBit(1 - i / 10.0f), EightBit(i / 4.0f) });
    // A count of -1 asks for a null array, which raises a different exception from an empty one.
    const struct
    {
        int count;
        const char* raised;
        bool taken;
    } cases[] = { { 4, kFiveColors, false }, { 6, kFiveColors, false }, { 0, kFiveColors, false },
                  { -1, kMissing, false },   { 5, "none", true } };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.taken ? given : defaults, Ask("SetColorAnimation", { double(c.count) })) << c.count;
        // The probe traces "none" when nothing was raised, so the good case also proves that there
        // was no exception.
        EXPECT_EQ(c.raised, TakeTrace()) << c.count;
        // A refused array is expected to leave the defaults, which holds only if the next case
        // starts from a new animator.
        Ask("Cleanup");
    }
}

// ---------------------------------------------------------------- renderer

TEST_F(ParticleScriptTest, ANewParticleRendererHasTheResetsValues)
{
    EXPECT_EQ((std::vector<double>{ 0, 2, 0, 0.25f, 1, 1, 1, 0, 0 }), Ask("RendererStartingValues"));
}

// Tile counts below 1 are stored as 1; the alias is the same property; the
// sheet's tiles follow the counts.
TEST_F(ParticleScriptTest, TileCountsAreAtLeastOneAndRebuildTheSheet)
{
    const struct
    {
        int x, y;
        double xStored, yStored;
    } cases[] = { { 0, 0, 1, 1 }, { -5, 1, 1, 1 }, { 2, 3, 2, 3 }, { 4, 0, 4, 1 }, { 1, 1, 1, 1 } };
    for (const auto& c : cases)
    {
        const std::vector<double> result = Ask("SetTiles", { double(c.x), double(c.y) });
        ASSERT_GE(result.size(), 4u) << c.x << " x " << c.y;
        // The third number is the x count read through its alias.
        EXPECT_EQ((std::vector<double>{ c.xStored, c.yStored, c.xStored }), std::vector<double>(result.begin(), result.begin() + 3))
            << c.x << " x " << c.y;
        // A sheet of one tile is kept as no tiles at all, so 1 by 1 expects 0, while 2 by 3
        // expects 6 tiles and a result of 4 + 24 numbers.
        const double tiles = c.xStored * c.yStored == 1 ? 0 : c.xStored * c.yStored;
        EXPECT_EQ(tiles, result[3]) << c.x << " x " << c.y;
        ASSERT_EQ(4 + 4 * size_t(tiles), result.size()) << c.x << " x " << c.y;
        for (size_t i = 0; i < size_t(tiles); ++i)
        {
            // Each tile is four numbers, of which the last two are its width and height: 1/2 and
            // 1/3 on a sheet of 2 by 3.
            EXPECT_FLOAT_EQ(float(1 / c.xStored), float(result[4 + 4 * i + 2])) << "tile " << i;
            EXPECT_FLOAT_EQ(float(1 / c.yStored), float(result[4 + 4 * i + 3])) << "tile " << i;
        }
    }
}

TEST_F(ParticleScriptTest, UVTilesAreReplacedByACopyAndNullIsRefused)
{
    // -1 asks for null, which raises and leaves the four tiles there were; an empty array is
    // accepted and leaves none.
    const struct
    {
        int count;
        const char* raised;
        double kept;
    } cases[] = { { -1, kMissing, 4 }, { 0, "none", 0 }, { 3, "none", 3 }, { 1, "none", 1 } };
    for (const auto& c : cases)
    {
        const std::vector<double> result = Ask("SetUVTiles", { double(c.count) });
        EXPECT_EQ(c.raised, TakeTrace()) << c.count;
        ASSERT_EQ(1 + 4 * size_t(c.kept), result.size()) << c.count;
        EXPECT_EQ(c.kept, result[0]) << c.count;
        // Tile i is expected as (i, 2i, 0.5, 0.25). For the null case the loop does not run, so
        // only the number of the tiles kept is checked there.
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ((std::vector<double>{ double(i), 2.0 * i, 0.5, 0.25 }),
                      std::vector<double>(result.begin() + 1 + 4 * i, result.begin() + 5 + 4 * i))
                << "tile " << i;
    }
}

// Negative cycles are stored as 0; the size alias is the same property. A
// shape outside the renderer's six is stored as the billboard, which the
// renderer draws in place of corners it has no rule for.
TEST_F(ParticleScriptTest, RendererScalarsReadBackAsStored)
{
    // Six numbers go in and seven come out, because the size is read a second time through its
    // alias. Only the cycles are held at zero; the last three numbers keep their sign.
    const struct
    {
        std::vector<double> given, stored;
    } cases[] = {
        { { -1, 2, 0.75f, 3, 0.5f, 0.25f }, { 0, 2, 0.75f, 0.75f, 3, 0.5f, 0.25f } },
        { { 2.5f, 5, 1, -2, 0, -1 }, { 2.5f, 5, 1, 1, -2, 0, -1 } },
        { { 0, 3, 0, 0, 0, 0 }, { 0, 3, 0, 0, 0, 0, 0 } },
        { { 1, 7, 0.25f, 2, 0, 0 }, { 1, 0, 0.25f, 0.25f, 2, 0, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.stored, Ask("RendererScalars", c.given)) << "mode " << c.given[1];
}

TEST_F(ParticleScriptTest, TheThreeCurvesAlwaysReadNull)
{
    EXPECT_EQ((std::vector<double>{ 1, 1, 1 }), Ask("Curves"));
}

// ---------------------------------------------------------------- missing receivers

TEST_F(ParticleScriptTest, NullAndDestroyedComponentsRaiseTheNullReferenceException)
{
    Ask("MissingReceivers");
    const std::string trace = TakeTrace();
    std::vector<std::string> raised;
    // Splits the trace at each bar. Running while start is no greater than the size also counts an
    // empty piece after a final bar, so a call that traced nothing there is not lost.
    for (size_t start = 0; start <= trace.size();)
    {
        // Without a further bar find returns npos, which the minimum turns into the end of the
        // text; start then passes the size and the loop ends.
        const size_t end = std::min(trace.find('|', start), trace.size());
        raised.push_back(trace.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(14u, raised.size()) << trace;
    // For the first seven only the start of the text is fixed and the message is left open. The
    // last seven must match whole, with an empty message. Searching backwards from position 0 can
    // only match at the very beginning.
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(0u, raised[i].rfind("NullReferenceException(", 0)) << raised[i];
    for (size_t i = 7; i < 14; ++i)
        EXPECT_EQ(kMissing, raised[i]) << "call " << i - 7;
}
} // namespace

/*
 * Checks how an emitter creates, stores and hands out particles: the rate and its carried
 * fraction, the limits, the stored layout, script access, spaces, velocities and the queueing of
 * renderers. Each test gets its emitter from NewPointEmitter, whose zero ellipsoid leaves no
 * random offset in the birth positions, so they can be compared exactly. Frame and Frames move
 * time and step the emitters, while the script calls act at once. Particles age only where a
 * ParticleAnimator is added, so elsewhere a count can only grow or be changed by a script call.
 */
#include <cmath>
#include <cstring>
#include <functional>

#include "Runtime/Filters/Particles/ParticlePlayerHooks.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Filters/Particles/ParticleTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class ParticleEmitterTest : public ParticleTest
{
protected:
    // An ellipsoid emitter of one point at the game object, no random velocity.
    EllipsoidParticleEmitter* NewPointEmitter(GameObject*& go, const Vector3f& position = Vector3f::zero)
    {
        go = NewSystem("Emitter", position);
        EllipsoidParticleEmitter* emitter = Add<EllipsoidParticleEmitter>(*go);
        // With all three radii zero there is no spread around the transform. Tests that compare
        // positions with exact equality depend on this.
        emitter->SetEllipsoid(Vector3f::zero);
        return emitter;
    }

    // Builds a script-side value, with angles in degrees and colour channels as floats. Energy and
    // start energy are separate so that a test can pass dead values (energy of zero or less) or a
    // start energy below the energy.
    static ScriptParticle Value(const Vector3f& position, float energy, float startEnergy)
    {
        ScriptParticle v = {};
        v.position = position;
        v.velocity = Vector3f(1, 2, 3);
        v.size = 0.5f;
        v.rotation = 90.0f;
        v.angularVelocity = -180.0f;
        v.energy = energy;
        v.startEnergy = startEnergy;
        v.color = ColorRGBAf(1.0f, 0.5f, 0.0f, 0.25f);
        return v;
    }
};

// 50 a second at 1/30 s: one or two a frame, the carried fraction keeping
// the total within one particle of 50 x the elapsed time.
TEST_F(ParticleEmitterTest, ContinuousEmissionReservesTheSteadyStateAndCarriesTheFraction)
{
    GameObject* go;
    EllipsoidParticleEmitter* emitter = NewPointEmitter(go);
    double elapsed = 0.0;
    int previous = 0;
    for (int frame = 0; frame < 30; ++frame)
    {
        Frame();
        elapsed += GetTimeManager().GetDeltaTime();
        // At 50 / 30 = 1.667 a frame, the first frame emits 1 and carries 0.667. The second makes
        // 2.333 of it, emits 2 and carries 0.333, and the third comes to 2 again.
        const int emitted = emitter->GetParticleCount() - previous;
        previous = emitter->GetParticleCount();
        EXPECT_TRUE(emitted == 1 || emitted == 2) << "frame " << frame << ": " << emitted;
        EXPECT_LT(std::fabs(50.0 * elapsed - emitter->GetParticleCount()), 1.0) << frame;
        // The carry is what the elapsed time has earned but not yet emitted, so it must equal the
        // difference of the two totals. The tolerance covers the rounding of the running sums.
        EXPECT_NEAR(50.0 * elapsed - emitter->GetParticleCount(), emitter->GetEmissionCarry(), 1e-4);
    }
    // The steady state is the rate times the longest life: 50 a second x 3 seconds = 150.
    EXPECT_EQ(150u, emitter->GetParticles().capacity());
    // Without an animator nothing ages: the count stops at the capacity.
    Frames(200);
    EXPECT_EQ(150, emitter->GetParticleCount());
    EXPECT_EQ(150u, emitter->GetParticles().capacity());
}

// The rate times the life, 10000 x 3 seconds, would ask for far more than kMaxParticleCount, so
// the reservation has to be cut to the limit on the first step.
TEST_F(ParticleEmitterTest, ContinuousEmissionNeverPassesTheLimit)
{
    GameObject* go;
    EllipsoidParticleEmitter* emitter = NewPointEmitter(go);
    emitter->SetMinEmission(10000);
    emitter->SetMaxEmission(10000);
    Frame(0.3);
    const size_t capacity = emitter->GetParticles().capacity();
    EXPECT_EQ((size_t)kMaxParticleCount, capacity);
    // About 3000 particles fall due in each 0.3 s step, so eleven steps ask for some 33000. The
    // count must stop exactly at the limit, and the unchanged capacity shows that the array never
    // grew.
    Frames(10, 0.3);
    EXPECT_EQ(kMaxParticleCount, emitter->GetParticleCount());
    EXPECT_EQ(capacity, emitter->GetParticles().capacity());
}

// In one-shot mode the emission range is a number of particles and not a rate: 10 appear in a
// single frame of 1/30 s. The next burst waits until the array is empty, which takes an animator,
// since nothing else lets particles die.
TEST_F(ParticleEmitterTest, OneShotEmitsOneBurstIntoAnEmptyArray)
{
    GameObject* go;
    EllipsoidParticleEmitter* emitter = NewPointEmitter(go);
    emitter->SetOneShot(true);
    emitter->SetMinEmission(10);
    emitter->SetMaxEmission(10);
    Frame();
    EXPECT_EQ(10, emitter->GetParticleCount());
    Frames(5);
    EXPECT_EQ(10, emitter->GetParticleCount());
    // Once they have died out, the next burst.
    Add<ParticleAnimator>(*go);
    int frames = 0;
    // The bound of 200 frames ends the loop if the particles never die. The frame that removes the
    // last one must leave the count at zero, with the new burst coming one frame later, or this
    // loop would miss the empty array.
    while (emitter->GetParticleCount() != 0 && frames < 200)
    {
        Frame();
        ++frames;
    }
    // Three seconds of life, counted from the animator's first step.
    EXPECT_EQ(92, frames);
    Frame();
    EXPECT_EQ(10, emitter->GetParticleCount());
}

// Stored values read from a file are not clamped: a negative rate emits
// nothing and drives the carry below zero.
TEST_F(ParticleEmitterTest, SerializedLayoutAndANegativeRateFromAFile)
{
    GameObject* go;
    EllipsoidParticleEmitter* emitter = NewPointEmitter(go);
    struct Expected
    {
        const char* name;
        const char* type;
        uint32_t flags;
        bool alignedAfter;
    };
    // Names, types and order are the stored format, so they have to match to the letter, including
    // the one with spaces and a question mark. A field added, renamed or moved in the emitter must
    // show up here.
    const Expected expected[] = {
        { "m_GameObject", "PPtr<GameObject>", 0x10061, false }, { "m_Enabled", "bool", 1, false },
        { "m_Emit", "bool", 2048, true },                     { "minSize", "float", 2048, false },
        { "maxSize", "float", 2048, false },                  { "minEnergy", "float", 2048, false },
        { "maxEnergy", "float", 2048, false },                { "minEmission", "float", 2048, false },
        { "maxEmission", "float", 2048, false },              { "worldVelocity", "Vector3f", 2048, false },
        { "localVelocity", "Vector3f", 2048, false },         { "rndVelocity", "Vector3f", 2048, false },
        { "emitterVelocityScale", "float", 0, false },        { "tangentVelocity", "Vector3f", 0, false },
        { "angularVelocity", "float", 2048, false },          { "rndAngularVelocity", "float", 2048, false },
        { "rndRotation", "bool", 2048, false },               { "Simulate in Worldspace?", "bool", 0, false },
        { "m_OneShot", "bool", 0, true },                     { "m_Ellipsoid", "Vector3f", 2048, false },
        { "m_MinEmitterRange", "float", 0, false },
    };
    const std::vector<SerializedField> fields = SerializedFields(*emitter);
    // This has to stop the test on a mismatch, because the loop below indexes the expected table
    // by the number of fields found.
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
    {
        EXPECT_EQ(expected[i].name, fields[i].name);
        EXPECT_EQ(expected[i].type, fields[i].type) << fields[i].name;
        // Bit 0x2000 is masked out of the found flags, so a field may carry it or not without
        // failing. Alignment is compared on its own in the next check.
        EXPECT_EQ(expected[i].flags, fields[i].metaFlags & ~0x2000u) << fields[i].name;
        EXPECT_EQ(expected[i].alignedAfter, fields[i].alignedAfter) << fields[i].name;
    }
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    emitter->TransferTypeTree(builder);
    EXPECT_EQ(2, tree.m_Version);

    // Reference (8), two flags padded to 4, then the six ranges.
    std::vector<uint8_t> bytes = WriteObject(*emitter);
    // ... three vectors, a float, a vector, two floats, three flags padded, the ellipsoid.
    ASSERT_EQ(116u, bytes.size());
    // The minimum emission is the fifth of the six ranges: 8 + 4 bytes come before them and four
    // floats before it, 12 + 4 x 4 = 28. The maximum follows at 32.
    float minEmission;
    std::memcpy(&minEmission, &bytes[28], 4);
    EXPECT_EQ(50.0f, minEmission);
    const float negative = -40.0f;
    std::memcpy(&bytes[28], &negative, 4);
    std::memcpy(&bytes[32], &negative, 4);
    ASSERT_TRUE(ReadObject(*emitter, bytes));
    // The setters would have stored zero for this value; reading from bytes goes around them and
    // keeps the sign.
    EXPECT_EQ(-40.0f, emitter->GetMaxEmission());
    // Each step adds -40 / 30 = -1.33 to the carry. Two steps give -2.67, which is below the -2
    // checked here, while a single step would not be.
    Frame();
    Frame();
    EXPECT_EQ(0, emitter->GetParticleCount());
    EXPECT_LT(emitter->GetEmissionCarry(), -2.0f);
}

// Every path that adds or reads particles, and the errors they report.
TEST_F(ParticleEmitterTest, LimitsAndMessages)
{
    // One row is one action on a fresh emitter, with the particle count it must leave and the
    // single error it may log. Going over the limit by emitting is silent, whereas assigning a
    // list that is too long reports an error and still keeps what fits.
    struct Case
    {
        const char* what;
        std::function<void(ParticleEmitter&)> action;
        int expectedCount;
        const char* expectedError;  // "" for none
    };
    // One value more than the limit, all of them alive, so the cut comes from the limit and not
    // from dropping dead values.
    std::vector<ScriptParticle> tooMany(kMaxParticleCount + 1, Value(Vector3f::zero, 1.0f, 1.0f));
    const Case cases[] = {
        { "a script emits 20 000", [](ParticleEmitter& e) { e.EmitFromScript(20000); }, kMaxParticleCount, "" },
        { "one more at the limit",
          [](ParticleEmitter& e) {
              // The array is filled first, so the single explicit particle that follows finds no
              // room and is dropped without a message.
              e.EmitFromScript(kMaxParticleCount);
              InternalEmitParticleArguments a = {};
              a.energy = 1.0f;
              e.EmitFromScript(a);
          },
          kMaxParticleCount, "" },
        { "a negative count", [](ParticleEmitter& e) { e.EmitFromScript(5); e.EmitFromScript(-1); }, 5,
          "Cannot emit a negative number of particles (-1)" },
        { "a zero count", [](ParticleEmitter& e) { e.EmitFromScript(0); }, 0, "" },
        { "assigning too many", [&](ParticleEmitter& e) { e.SetParticles(tooMany.data(), (int)tooMany.size()); },
          kMaxParticleCount, "You are assigning more than 16250 particles" },
        { "reading past the end",
          [](ParticleEmitter& e) {
              e.EmitFromScript(3);
              ScriptParticle out[4];
              // The buffer gets a known byte pattern because the read asks for particles 1 to 3
              // while only 0 to 2 exist. The request must be refused as a whole: finding the
              // pattern in the first element shows that not even the valid part was copied.
              std::memset(out, 0x7F, sizeof(out));
              e.GetParticles(out, 1, 3);
              uint32_t first;
              std::memcpy(&first, &out[0], sizeof(first));
              EXPECT_EQ(0x7F7F7F7Fu, first);
          },
          3, "Reading out of bounds particles" },
        { "reading from a negative index",
          [](ParticleEmitter& e) {
              e.EmitFromScript(3);
              ScriptParticle out[1];
              e.GetParticles(out, -1, 1);
          },
          3, "Reading out of bounds particles" },
        { "clearing keeps the capacity",
          [](ParticleEmitter& e) {
              e.EmitFromScript(40);
              const size_t capacity = e.GetParticles().capacity();
              e.ClearParticles();
              EXPECT_EQ(capacity, e.GetParticles().capacity());
          },
          0, "" },
    };
    for (const Case& c : cases)
    {
        GameObject* go;
        EllipsoidParticleEmitter* emitter = NewPointEmitter(go);
        // The capture starts after the emitter has been made, so only messages logged from here
        // on, by the action and the count check, are counted.
        LogCapture log;
        c.action(*emitter);
        EXPECT_EQ(c.expectedCount, emitter->GetParticleCount()) << c.what;
        if (*c.expectedError == '\0')
        {
            EXPECT_EQ(0u, log.Count()) << c.what;
            continue;
        }
        const std::vector<CapturedLogEntry> entries = log.Entries();
        // Exactly one entry is required before entries[0] is read; an empty list would otherwise
        // be indexed.
        ASSERT_EQ(1u, entries.size()) << c.what;
        EXPECT_EQ(c.expectedError, entries[0].message) << c.what;
        EXPECT_EQ("Runtime/Filters/Particles/ParticleEmitter", entries[0].file) << c.what;
        EXPECT_EQ(kLogTypeError, entries[0].type) << c.what;
    }
}

// Values with an energy of zero or less are dropped and the survivors close up in their given
// order. The second and fourth values are dead, so the third ends up at index 1.
TEST_F(ParticleEmitterTest, SetParticlesKeepsOnlyLivingValuesInOrder)
{
    GameObject* go;
    EllipsoidParticleEmitter* emitter = NewPointEmitter(go);
    const ScriptParticle values[] = {
        Value(Vector3f(1, 0, 0), 2.0f, 1.0f),   // start energy below energy: raised to it
        Value(Vector3f(-5, 0, 0), 0.0f, 1.0f),  // dropped, but its position stays in the bounds
        Value(Vector3f(0, 3, 0), 1.0f, 4.0f),
        Value(Vector3f(0, 0, 9), -1.0f, 4.0f),  // dropped, last
    };
    emitter->SetParticles(values, 4);
    ASSERT_EQ(2, emitter->GetParticleCount());
    const Particle& first = emitter->GetParticles()[0];
    EXPECT_EQ(Vector3f(1, 0, 0), first.position);
    EXPECT_EQ(2.0f, first.startEnergy);
    // Angles are stored in radians: 90 degrees becomes pi / 2 and -180 becomes -pi.
    EXPECT_FLOAT_EQ(1.5707964f, first.rotation);
    EXPECT_FLOAT_EQ(-3.1415927f, first.angularVelocity);
    // Colours are stored as bytes rounded to the nearest: 0.5 x 255 = 127.5 gives 128 and 0.25 x
    // 255 = 63.75 gives 64.
    EXPECT_EQ(ColorRGBA32(255, 128, 0, 64), first.color);
    EXPECT_EQ(Vector3f(0, 3, 0), emitter->GetParticles()[1].position);
    EXPECT_EQ(4.0f, emitter->GetParticles()[1].startEnergy);
    // The bounds are taken over all four positions: x = -5 and z = 9 come from the two dropped
    // values.
    EXPECT_EQ(Vector3f(-5, 0, 0), emitter->GetInfo().aabb.m_Min);
    EXPECT_EQ(Vector3f(1, 3, 9), emitter->GetInfo().aabb.m_Max);

    // Read back as script values: degrees and float colours.
    const std::vector<ScriptParticle> back = emitter->GetParticlesForScript();
    ASSERT_EQ(2u, back.size());
    EXPECT_FLOAT_EQ(90.0f, back[0].rotation);
    EXPECT_FLOAT_EQ(-180.0f, back[0].angularVelocity);
    // Byte storage loses precision, so the 0.5 and 0.25 that went in come back as 128 / 255 and 64
    // / 255.
    EXPECT_EQ(ColorRGBAf(1.0f, 128 / 255.0f, 0.0f, 64 / 255.0f), back[0].color);
    EXPECT_EQ(Vector3f(1, 2, 3), back[1].velocity);
}

// Scripts' lists are converted in blocks; every particle must come out as
// the one-by-one conversions give it, whatever its place in a block, with
// the dead ones dropped across block edges and odd colour values clamped.
TEST_F(ParticleEmitterTest, ListConversionsMatchTheOneByOneConversionsAtEveryPlace)
{
    // The values cover what a clamp or a rounding can get wrong: not a number, both infinities,
    // negative zero, values just outside 0 to 1, and 0.5 / 255 with a value just below it, where
    // the byte turns from 0 to 1.
    const float kChannels[] = { std::nanf(""), -0.5f, -0.0f, 0.0f, 0.5f / 255.0f, 0.0019607f, 0.5f, 0.99f,
                                1.0f, 1.0000001f, 7.0f, INFINITY, -INFINITY };
    const size_t kChannelCount = sizeof(kChannels) / sizeof(kChannels[0]);
    const float kAngles[] = { 0.0f, 90.0f, -180.0f, 33.3f, 1e6f, -1e-3f, 359.99f };
    const size_t kAngleCount = sizeof(kAngles) / sizeof(kAngles[0]);
    struct Case
    {
        int count;
        int deadEvery;  // every n-th value has no energy (0: none)
    };
    // The counts lie on both sides of 64 and over several multiples of it. { 65, 64 } kills the
    // values at 0 and 64 and leaves 63, { 64, 5 } kills 13 and leaves 51, and { 130, 1 } kills
    // every value, so the emitter must end up empty.
    const Case cases[] = { { 1, 0 }, { 63, 0 }, { 64, 5 }, { 65, 64 }, { 200, 3 }, { 130, 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " values, dead every " << c.deadEvery);
        GameObject* go;
        EllipsoidParticleEmitter* emitter = NewPointEmitter(go);
        std::vector<ScriptParticle> values(size_t(c.count));
        std::vector<Particle> expected;
        for (int i = 0; i < c.count; ++i)
        {
            ScriptParticle& v = values[size_t(i)];
            v = Value(Vector3f(float(i), -float(i), 0.5f), c.deadEvery > 0 && i % c.deadEvery == 0 ? 0.0f : 1.0f + i, 2.0f);
            // The 7 angles and 13 channel values have no common factor, so a pairing of angle and
            // colour comes round again only after 91 values. The added offsets give the fields of
            // one particle different entries.
            v.rotation = kAngles[size_t(i) % kAngleCount];
            v.angularVelocity = kAngles[size_t(i + 3) % kAngleCount];
            v.color = ColorRGBAf(kChannels[size_t(i) % kChannelCount], kChannels[size_t(i + 1) % kChannelCount],
                                 kChannels[size_t(i + 5) % kChannelCount], kChannels[size_t(i + 9) % kChannelCount]);
            if (v.energy > 0.0f)
            {
                // The expected particle comes from the single-value conversions, and only living
                // values are added, so its index is the place after dropping. For { 64, 5 }, value
                // 1 is expected at index 0 and value 6 at index 4.
                Particle p = {};
                p.position = v.position;
                p.rotation = Deg2Rad(v.rotation);
                p.angularVelocity = Deg2Rad(v.angularVelocity);
                p.energy = v.energy;
                p.color = ColorRGBAfToRGBA32(v.color);
                expected.push_back(p);
            }
        }
        emitter->SetParticles(values.data(), c.count);
        ASSERT_EQ(int(expected.size()), emitter->GetParticleCount());
        // The bounds hold every value given, the dead ones too.
        EXPECT_EQ(Vector3f(0.0f, -float(c.count - 1), 0.5f), emitter->GetInfo().aabb.m_Min);
        EXPECT_EQ(Vector3f(float(c.count - 1), 0.0f, 0.5f), emitter->GetInfo().aabb.m_Max);
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const Particle& p = emitter->GetParticles()[i];
            EXPECT_EQ(expected[i].position, p.position) << i;
            // Exact equality is intended here and below: the block conversion has to give the same
            // float as the single one, not merely a close one.
            EXPECT_EQ(expected[i].rotation, p.rotation) << i;
            EXPECT_EQ(expected[i].angularVelocity, p.angularVelocity) << i;
            EXPECT_EQ(expected[i].color, p.color) << i;
        }

        // Read back from an offset that is no block edge.
        const int first = expected.size() > 3 ? 3 : 0;
        const int count = int(expected.size()) - first;
        // One extra element is allocated as a guard. Its size of 42 must still be there after the
        // read.
        std::vector<ScriptParticle> back(size_t(count) + 1);
        back[size_t(count)].size = 42.0f;
        emitter->GetParticles(back.data(), first, count);
        for (int i = 0; i < count; ++i)
        {
            const Particle& p = emitter->GetParticles()[size_t(first + i)];
            const ScriptParticle& v = back[size_t(i)];
            EXPECT_EQ(p.position, v.position) << i;
            EXPECT_EQ(Rad2DegForScript(p.rotation), v.rotation) << i;
            EXPECT_EQ(Rad2DegForScript(p.angularVelocity), v.angularVelocity) << i;
            EXPECT_EQ(ColorRGBA32ToRGBAf(p.color), v.color) << i;
            EXPECT_EQ(p.energy, v.energy) << i;
        }
        EXPECT_EQ(42.0f, back[size_t(count)].size) << "nothing written past the count";
    }
}

// An explicit particle skips the emitter's random ranges. Its energy also becomes its start
// energy, angles go from degrees to radians, and colour channels outside 0 to 1 are clamped, so 2
// gives 255 and -1 gives 0.
TEST_F(ParticleEmitterTest, ExplicitParticlesAreTakenAsGiven)
{
    GameObject* go;
    EllipsoidParticleEmitter* emitter = NewPointEmitter(go);
    InternalEmitParticleArguments a = {};
    a.position = Vector3f(4, 5, 6);
    a.velocity = Vector3f(0, 1, 0);
    a.size = 2.0f;
    a.energy = 7.0f;
    a.color = ColorRGBAf(0.0f, 1.0f, 2.0f, -1.0f);
    a.rotation = 180.0f;
    a.angularVelocity = 360.0f;
    emitter->EmitFromScript(a);
    ASSERT_EQ(1, emitter->GetParticleCount());
    const Particle& p = emitter->GetParticles()[0];
    EXPECT_EQ(Vector3f(4, 5, 6), p.position);
    EXPECT_EQ(7.0f, p.energy);
    EXPECT_EQ(7.0f, p.startEnergy);
    EXPECT_EQ(ColorRGBA32(0, 255, 255, 0), p.color);
    EXPECT_FLOAT_EQ(3.1415927f, p.rotation);
    EXPECT_FLOAT_EQ(6.2831855f, p.angularVelocity);
    EXPECT_EQ(Vector3f(4, 5, 6), emitter->GetInfo().aabb.m_Max);
}

// The first emission inherits nothing of the emitter's movement; later
// ones a share of it.
TEST_F(ParticleEmitterTest, EmitterVelocityIsInheritedFromTheSecondEmissionOn)
{
    GameObject* go;
    EllipsoidParticleEmitter* emitter = NewPointEmitter(go);
    emitter->SetEmitterVelocityScale(0.5f);
    emitter->SetMinEmission(30);
    emitter->SetMaxEmission(30);
    Transform& transform = TransformOf(*go);
    // The emitter jumps 10 units before its first step. If that jump counted as movement, the
    // first particles would get a large velocity.
    transform.SetPosition(Vector3f(10, 0, 0));
    Frame();
    ASSERT_GE(emitter->GetParticleCount(), 1);
    for (const Particle& p : emitter->GetParticles())
        EXPECT_EQ(Vector3f::zero, p.velocity);
    const int before = emitter->GetParticleCount();
    transform.SetPosition(Vector3f(11, 0, 0));
    Frame();
    ASSERT_GT(emitter->GetParticleCount(), before);
    const float dt = GetTimeManager().GetDeltaTime();
    for (int i = before; i < emitter->GetParticleCount(); ++i)
    {
        const Particle& p = emitter->GetParticles()[i];
        // The emitter moved 1 unit during dt, so its speed is 1 / dt and the scale of 0.5 passes
        // on half of it, about 15 units a second at 1/30 s.
        EXPECT_FLOAT_EQ(0.5f / dt, p.velocity.x);
        // Born along the path the emitter took this frame.
        EXPECT_GE(p.position.x, 10.0f);
        // The half unit past the end of the path is tolerance for where along the movement a
        // particle is placed.
        EXPECT_LE(p.position.x, 11.0f + 0.5f);
    }
    // A script's emission never inherits it.
    transform.SetPosition(Vector3f(20, 0, 0));
    emitter->EmitFromScript(1);
    EXPECT_EQ(Vector3f::zero, emitter->GetParticles().back().velocity);
    EXPECT_EQ(Vector3f(20, 0, 0), emitter->GetParticles().back().position);
}

// The start velocity is the sum of both settings, expressed in the space the particles are stored
// in. In world space local (1, 0, 0) turns into (0, 0, -1), and adding (0, 2, 0) gives (0, 2, -1).
TEST_F(ParticleEmitterTest, StartVelocityInWorldAndLocalAxes)
{
    GameObject* go;
    EllipsoidParticleEmitter* emitter = NewPointEmitter(go);
    // A quarter turn about y takes local x to world -z.
    TransformOf(*go).SetRotation(AxisAngleToQuaternion(Vector3f::yAxis, kPI / 2));
    emitter->SetLocalVelocity(Vector3f(1, 0, 0));
    emitter->SetWorldVelocity(Vector3f(0, 2, 0));
    emitter->EmitFromScript(1);
    const Vector3f world = emitter->GetParticles()[0].velocity;
    EXPECT_NEAR(0.0f, world.x, 1e-6f);
    EXPECT_NEAR(2.0f, world.y, 1e-6f);
    EXPECT_NEAR(-1.0f, world.z, 1e-6f);

    // The array is emptied so that index 0 is the particle emitted under the new settings. In
    // local space world (0, 0, -3) turns into (3, 0, 0), and adding local (1, 0, 0) gives (4, 0,
    // 0).
    emitter->ClearParticles();
    emitter->SetUseWorldSpace(false);
    emitter->SetLocalVelocity(Vector3f(1, 0, 0));
    emitter->SetWorldVelocity(Vector3f(0, 0, -3));
    emitter->EmitFromScript(1);
    // World -z is local x.
    const Vector3f local = emitter->GetParticles()[0].velocity;
    EXPECT_NEAR(4.0f, local.x, 1e-6f);
    EXPECT_NEAR(0.0f, local.y, 1e-6f);
    EXPECT_NEAR(0.0f, local.z, 1e-6f);
}

// Local particles are stored relative to the emitter, so they move with it;
// world particles stay where they were born.
TEST_F(ParticleEmitterTest, LocalSpaceParticlesFollowTheirEmitter)
{
    GameObject* localGo;
    EllipsoidParticleEmitter* local = NewPointEmitter(localGo, Vector3f(5, 0, 0));
    local->SetUseWorldSpace(false);
    GameObject* worldGo;
    EllipsoidParticleEmitter* world = NewPointEmitter(worldGo, Vector3f(5, 0, 0));
    Frame();
    ASSERT_GT(local->GetParticleCount(), 0);
    for (const Particle& p : local->GetParticles())
        EXPECT_EQ(Vector3f::zero, p.position);
    for (const Particle& p : world->GetParticles())
        EXPECT_EQ(Vector3f(5, 0, 0), p.position);
    // Both emitters make the same move after their first births, so the stored space is the only
    // difference between them. Index 0 is a particle born before the move.
    TransformOf(*localGo).SetPosition(Vector3f(-3, 2, 0));
    TransformOf(*worldGo).SetPosition(Vector3f(-3, 2, 0));
    Frame();
    // The renderer places local particles through the emitter's transform.
    const Vector3f drawn = TransformOf(*localGo).TransformPoint(local->GetParticles()[0].position);
    EXPECT_EQ(Vector3f(-3, 2, 0), drawn);
    EXPECT_EQ(Vector3f(5, 0, 0), world->GetParticles()[0].position);
    // For local particles the emitter is the origin of their space, so its reported position is
    // zero wherever the game object stands.
    EXPECT_EQ(Vector3f::zero, local->GetEmitterPosition());
}

// Three switches are told apart. Deactivating the object takes the emitter off the list, disabling
// the component leaves it listed but skipped, and turning emission off still steps it without
// births.
TEST_F(ParticleEmitterTest, OnlyActiveEnabledEmittersInTheListAreStepped)
{
    GameObject* go;
    EllipsoidParticleEmitter* emitter = NewPointEmitter(go);
    EXPECT_TRUE(emitter->IsInEmitterList());
    Frame();
    const int count = emitter->GetParticleCount();
    ASSERT_GT(count, 0);

    // Deactivated: out of the list, particles kept, nothing stepped.
    go->Deactivate(0);
    EXPECT_FALSE(emitter->IsInEmitterList());
    Frames(3);
    EXPECT_EQ(count, emitter->GetParticleCount());
    go->Activate();
    EXPECT_TRUE(emitter->IsInEmitterList());
    Frame();
    EXPECT_GT(emitter->GetParticleCount(), count);

    // Disabled: still listed, not stepped.
    emitter->SetEnabled(false);
    const int disabledCount = emitter->GetParticleCount();
    Frames(3);
    EXPECT_EQ(disabledCount, emitter->GetParticleCount());
    emitter->SetEnabled(true);

    // Emission off: stepped (the info block says so), nothing emitted.
    emitter->SetEmit(false);
    const int offCount = emitter->GetParticleCount();
    Frame();
    EXPECT_EQ(offCount, emitter->GetParticleCount());
    EXPECT_FALSE(emitter->GetInfo().isEmitOn);
    // That emission was once on is remembered while it is switched off, and is forgotten only when
    // the object is deactivated.
    EXPECT_TRUE(emitter->GetInfo().hadEverEmitOn);
    go->Deactivate(0);
    EXPECT_FALSE(emitter->GetInfo().hadEverEmitOn);
}

// The emitter gives each particle a velocity but does not apply it. The upward speed of 1 would
// show in the positions after ten frames if the emitter moved them.
TEST_F(ParticleEmitterTest, WithoutAnAnimatorParticlesKeepTheirState)
{
    GameObject* go;
    EllipsoidParticleEmitter* emitter = NewPointEmitter(go);
    emitter->SetWorldVelocity(Vector3f(0, 1, 0));
    Frame();
    // The particles are copied because later frames add to the emitter's array. New ones go in at
    // the end, so each old index still means the same particle.
    const ParticleArray born = emitter->GetParticles();
    Frames(10);
    for (size_t i = 0; i < born.size(); ++i)
    {
        EXPECT_EQ(born[i].position, emitter->GetParticles()[i].position);
        EXPECT_EQ(born[i].energy, emitter->GetParticles()[i].energy);
    }
}

TEST_F(ParticleEmitterTest, EachStepQueuesTheParticleRendererWithItsSizeBound)
{
    GameObject* go;
    EllipsoidParticleEmitter* emitter = NewPointEmitter(go);
    emitter->SetMaxSize(0.1f);
    emitter->SetMaxEnergy(3.0f);
    Frame();
    // There is no renderer on the object yet, so the step has nothing to queue.
    EXPECT_TRUE(QueuedParticleRenderers().empty());

    Component* renderer = Add<StandInParticleRenderer>(*go);
    ParticleAnimator* animator = Add<ParticleAnimator>(*go);
    animator->SetSizeGrow(1.0f);
    Frame();
    ASSERT_EQ(1u, QueuedParticleRenderers().size());
    EXPECT_EQ(renderer, QueuedParticleRenderers()[0]);
    // Doubling per second over three seconds of life.
    EXPECT_FLOAT_EQ(8.1f, emitter->GetInfo().maxParticleSize);
    // The emitter's own size bound leaves the animator's growth out and stays at the maximum start
    // size.
    EXPECT_FLOAT_EQ(0.1f, emitter->GetInfo().maxEmitterParticleSize);
    EXPECT_EQ(3.0f, emitter->GetInfo().maxEnergy);

    // Without the renderer area's hook nothing is queued.
    SetParticleRendererHooks(ParticleRendererHooks());
    Frame();
    // The queue still holds the entry of the earlier frame, so a count of 1 means that this frame
    // added none.
    EXPECT_EQ(1u, QueuedParticleRenderers().size());
}

// Each setter clamps on its own, without regard to its partner: after the minimum size is left at
// 2.5, a maximum of -2 must still read back as 0. Angular velocity and the emitter velocity scale
// have a meaningful sign and keep it.
TEST_F(ParticleEmitterTest, ScriptSettersStoreNegativeRangesAsZero)
{
    GameObject* go;
    EllipsoidParticleEmitter* emitter = NewPointEmitter(go);
    struct Case
    {
        void (ParticleEmitter::*set)(float);
        float (ParticleEmitter::*get)() const;
    };
    const Case clamped[] = {
        { &ParticleEmitter::SetMinSize, &ParticleEmitter::GetMinSize },
        { &ParticleEmitter::SetMaxSize, &ParticleEmitter::GetMaxSize },
        { &ParticleEmitter::SetMinEnergy, &ParticleEmitter::GetMinEnergy },
        { &ParticleEmitter::SetMaxEnergy, &ParticleEmitter::GetMaxEnergy },
        { &ParticleEmitter::SetMinEmission, &ParticleEmitter::GetMinEmission },
        { &ParticleEmitter::SetMaxEmission, &ParticleEmitter::GetMaxEmission },
        { &ParticleEmitter::SetRndAngularVelocity, &ParticleEmitter::GetRndAngularVelocity },
    };
    for (const Case& c : clamped)
    {
        (emitter->*c.set)(-2.0f);
        EXPECT_EQ(0.0f, (emitter->*c.get)());
        (emitter->*c.set)(2.5f);
        EXPECT_EQ(2.5f, (emitter->*c.get)());
    }
    emitter->SetAngularVelocity(-3.0f);
    EXPECT_EQ(-3.0f, emitter->GetAngularVelocity());
    emitter->SetEmitterVelocityScale(-1.0f);
    EXPECT_EQ(-1.0f, emitter->GetEmitterVelocityScale());
}

// After a level load every emitter steps once, then the queued renderers update.
TEST_F(ParticleEmitterTest, TheLevelLoadStepRunsEmittersThenQueuedRenderers)
{
    // Static variables can be used by the lambda below without being captured. They outlive the
    // test body, so the list is cleared in case the test is run again in the same process.
    static std::vector<std::string> calls;
    static ParticleEmitter* watched;
    calls.clear();
    GameObject* go;
    watched = NewPointEmitter(go);
    // The current hooks are copied and only one is replaced, so the others go on working during
    // the step.
    ParticlePlayerHooks hooks = GetParticlePlayerHooks();
    hooks.updateQueuedRenderers = [] { calls.push_back("renderers after " + std::to_string(watched->GetParticleCount())); };
    const ParticlePlayerHooks previous = SetParticlePlayerHooks(hooks);
    // Time has to move before the step, since the births depend on it: one frame at 50 a second
    // gives at least one particle.
    AdvanceGameTimeTo(GetTimeManager().GetCurTime() + kFrame);
    UpdateParticlesAndQueuedRenderers();
    // The hooks are put back before the checks, because a failing ASSERT leaves the function at
    // once and would keep the test's hook installed.
    SetParticlePlayerHooks(previous);
    ASSERT_EQ(1u, calls.size());
    // A count of 0 would mean that the renderers were updated before the emitters had stepped.
    EXPECT_NE("renderers after 0", calls[0]);
}
} // namespace

namespace
{
// A script's Simulate may pass any step: a huge one fills the capacity, a
// negative one emits nothing.
TEST_F(ParticleEmitterTest, SimulateWithExtremeSteps)
{
    GameObject* go;
    EllipsoidParticleEmitter* emitter = NewPointEmitter(go);
    emitter->UpdateParticleSystem(-5.0f);
    EXPECT_EQ(0, emitter->GetParticleCount());
    // The amount due, 50 x 1e30, is far beyond the range of an int, and converting such a float is
    // undefined in C++. It therefore has to be limited while it is still a float.
    emitter->UpdateParticleSystem(1e30f);
    EXPECT_EQ(150, emitter->GetParticleCount());
}
} // namespace

/*
 * Checks one particle animator step by step: how velocity, position, size, rotation, colour and
 * energy change, when particles are dropped, and when the game object destroys itself. Some tests
 * hand a particle array and an info block straight to the animator, so each input is known. Others
 * attach an emitter and run whole frames, where emission, animation and delayed destruction must
 * work together. The autodestruct state runs through several tests: it is off, on, or armed once a
 * step has seen a living particle. Expected values are worked out by hand, so they depend on the
 * step length and on the order of random draws.
 */
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/GameManager.h"
#include "Tests/Runtime/Filters/Particles/ParticleTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

namespace
{
class ParticleAnimatorTest : public ParticleTest
{
protected:
    // Hands the game object back through the reference, so callers may pass an uninitialised
    // pointer. No emitter is added, so particles change only when a test calls the animator
    // itself.
    ParticleAnimator* NewAnimator(GameObject*& go)
    {
        go = NewSystem("Animated");
        return Add<ParticleAnimator>(*go);
    }

    // The colour starts at all zeros so that a test can tell whether the animator wrote one. Age
    // follows from the two energies: energy 6 of 8 means a quarter of the life is over.
    static Particle Living(float energy, float startEnergy, const Vector3f& velocity = Vector3f::zero)
    {
        Particle p = {};
        p.velocity = velocity;
        p.size = 1.0f;
        p.energy = energy;
        p.startEnergy = startEnergy;
        p.color = ColorRGBA32(0, 0, 0, 0);
        return p;
    }

    static ParticleSystemInfo Info()
    {
        ParticleSystemInfo info = {};
        // With this starting box, a step over a single particle must leave both corners at that
        // particle's position, which the one-step test checks.
        info.aabb = MinMaxBoxInit();
        info.useWorldSpace = true;
        return info;
    }
};

TEST_F(ParticleAnimatorTest, DampingIsAFactorPerSecond)
{
    GameObject* go = NewSystem("Damped");
    EllipsoidParticleEmitter* emitter = Add<EllipsoidParticleEmitter>(*go);
    emitter->SetEmit(false);
    ParticleAnimator* animator = Add<ParticleAnimator>(*go);
    animator->SetDamping(0.5f);
    InternalEmitParticleArguments a = {};
    a.velocity = Vector3f(10, 0, 0);
    a.energy = 100.0f;
    emitter->EmitFromScript(a);
    // Read before the first frame, so that the last step can end exactly one second after the
    // particle began to move.
    const double start = GetTimeManager().GetCurTime();
    Frame();
    // The factor for one step is 0.5 ^ dt. A frame of 1/30 s gives 0.5 ^ (1/30) = 0.97716.
    EXPECT_NEAR(10.0f * 0.97716f, emitter->GetParticles()[0].velocity.x, 1e-4f);
    // Runs 28 more frames, 29 in all, which leaves the last part of the second for the step below.
    for (int frame = 2; frame < 30; ++frame)
        Frame();
    // Setting the time directly avoids summing up frame lengths. However the second is divided,
    // the factors multiply to 0.5 ^ 1, so 10 becomes 5.
    AdvanceGameTimeTo(start + 1.0);
    ParticleEmitter::UpdateAllEmitters();
    EXPECT_NEAR(5.0f, emitter->GetParticles()[0].velocity.x, 1e-4f);
}

// One step with every effect, computed by hand from the same draws.
TEST_F(ParticleAnimatorTest, OneStepWithEveryEffect)
{
    GameObject* go;
    ParticleAnimator* animator = NewAnimator(go);
    TransformOf(*go).SetRotation(AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2));
    animator->SetForce(Vector3f(0, -10, 0));
    animator->SetRndForce(Vector3f(3, 2, 1));
    animator->SetDamping(0.25f);
    animator->SetSizeGrow(3.0f);
    animator->SetWorldRotationAxis(Vector3f(0, 0, 1));
    animator->SetLocalRotationAxis(Vector3f(1, 0, 0));  // world y under the quarter turn about z
    ParticleArray particles(1, Living(2.0f, 4.0f, Vector3f(1, 2, 3)));
    particles[0].position = Vector3f(5, 5, 5);
    particles[0].angularVelocity = 2.0f;
    ParticleSystemInfo info = Info();
    const float dt = 0.5f;

    // A second generator with the same seed replays the animator's draws. This works only while
    // the animator's shared generator is still at the start of its sequence when the step runs.
    XorshiftRandom draws(kParticleAnimatorRandomSeed);
    animator->UpdateParticles(particles, info, dt);

    // Damping comes before the force, so the force of this step is not damped: (1, 2, 3) x 0.5 +
    // (0, -5, 0) = (0.5, -4, 1.5).
    Vector3f v = Vector3f(1, 2, 3) * std::pow(0.25f, dt) + Vector3f(0, -5, 0);
    // Each range is plus or minus the random force times dt, here 3 x 0.5 = 1.5. The draws go into
    // separate locals because C++ does not fix the order in which function arguments are
    // evaluated, and the order must be x, y, z.
    const float rx = draws.Range(-1.5f, 1.5f);
    const float ry = draws.Range(-1.0f, 1.0f);
    const float rz = draws.Range(-0.5f, 0.5f);
    v += Vector3f(rx, ry, rz);
    // Sum of the world axis (0, 0, 1) and the local axis turned into world space, (0, 1, 0),
    // scaled by the step.
    const Vector3f axis = Vector3f(0, 1, 1) * dt;
    // Adds the cross product of axis and velocity. The right side is evaluated in full from the
    // old v before the addition, so no component sees a half-updated vector.
    v += Vector3f(axis.y * v.z - axis.z * v.y, axis.z * v.x - axis.x * v.z, axis.x * v.y - axis.y * v.x);
    const Particle& p = particles[0];
    EXPECT_NEAR(v.x, p.velocity.x, 1e-5f);
    EXPECT_NEAR(v.y, p.velocity.y, 1e-5f);
    EXPECT_NEAR(v.z, p.velocity.z, 1e-5f);
    // The position moves by the velocity after all effects, not by the one the particle came in
    // with.
    EXPECT_NEAR(5 + v.x * dt, p.position.x, 1e-5f);
    EXPECT_NEAR(5 + v.z * dt, p.position.z, 1e-5f);
    EXPECT_FLOAT_EQ(2.0f, p.size);  // (1 + 3) ^ 0.5
    EXPECT_FLOAT_EQ(1.0f, p.rotation);
    EXPECT_FLOAT_EQ(1.5f, p.energy);
    EXPECT_EQ(p.position, info.aabb.m_Min);
    EXPECT_EQ(p.position, info.aabb.m_Max);
    // The generator moved on by exactly the three draws.
    EXPECT_EQ(draws.Next(), GetParticleAnimatorRandom().Next());
}

// The colour of the default table along a particle's life; blends truncate
// toward zero.
TEST_F(ParticleAnimatorTest, ColourAlongTheLife)
{
    GameObject* go;
    ParticleAnimator* animator = NewAnimator(go);
    struct Case
    {
        float energy;
        float startEnergy;
        int alpha;
    };
    const Case cases[] = {
        { 8.0f, 8.0f, 10 },   // birth: the first key, weight 255 of 256 (blends round down)
        { 7.0f, 8.0f, 95 },   // halfway to the second key
        { 6.0f, 8.0f, 180 },
        { 5.0f, 8.0f, 217 },  // 255 + floor(-75 x 128 / 256)
        { 4.0f, 8.0f, 255 },
        { 2.0f, 8.0f, 180 },
        { 1.0f, 8.0f, 95 },
        { 0.001f, 8.0f, 10 },
        { 1.0f, 0.0f, 10 },   // no start energy: the first key
        { 1.0f, -2.0f, 10 },  // a negative one: the last key
    };
    for (const Case& c : cases)
    {
        ParticleArray particles(1, Living(c.energy, c.startEnergy));
        ParticleSystemInfo info = Info();
        // A step of zero length leaves the energy alone, so the colour is looked up at exactly the
        // age in the table. Energy 5 of 8 is 0.375 of the life, and 0.375 x 4 segments = 1.5,
        // halfway between the second and third keys.
        animator->UpdateParticles(particles, info, 0.0f);
        EXPECT_EQ(c.alpha, particles[0].color.a) << c.energy << " of " << c.startEnergy;
        // The particle came in with red 0, so 255 shows that the whole colour was written and not
        // just alpha.
        EXPECT_EQ(255, particles[0].color.r);
    }
    // With colour animation off, the particle must keep the zero colour it came in with.
    animator->SetDoesAnimateColor(false);
    ParticleArray particles(1, Living(1.0f, 8.0f));
    ParticleSystemInfo info = Info();
    animator->UpdateParticles(particles, info, 0.0f);
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 0), particles[0].color);
}

TEST_F(ParticleAnimatorTest, ParticlesWhoseLifeEndsAreRemovedBySwapping)
{
    GameObject* go;
    ParticleAnimator* animator = NewAnimator(go);
    ParticleArray particles;
    for (float energy : { 0.25f, 1.0f, 0.5f, 2.0f })
        particles.push_back(Living(energy, 2.0f));
    ParticleSystemInfo info = Info();
    // 0.25 and 0.5 reach exactly zero; the last particle fills each gap.
    animator->Update(particles, info, 0.5f);
    ASSERT_EQ(2u, particles.size());
    EXPECT_EQ(1.5f, particles[0].energy);
    EXPECT_EQ(0.5f, particles[1].energy);
}

TEST_F(ParticleAnimatorTest, StoppedSimulationFreezesParticlesWhileEmissionGoesOn)
{
    GameObject* go = NewSystem("Frozen");
    EllipsoidParticleEmitter* emitter = Add<EllipsoidParticleEmitter>(*go);
    emitter->SetWorldVelocity(Vector3f(0, 1, 0));
    ParticleAnimator* animator = Add<ParticleAnimator>(*go);
    animator->SetStopSimulation(true);
    Frame();
    // Copies, not references: the emitter's own particles and bounds may change during the next
    // frames and are compared with these.
    const ParticleArray born = emitter->GetParticles();
    const MinMaxAABB bounds = emitter->GetInfo().aabb;
    Frames(5);
    // Has to be an ASSERT, because the loop below indexes the live array up to the old count. It
    // also relies on new particles being appended behind the old ones.
    ASSERT_GT(emitter->GetParticleCount(), (int)born.size());
    for (size_t i = 0; i < born.size(); ++i)
    {
        EXPECT_EQ(born[i].position, emitter->GetParticles()[i].position);
        EXPECT_EQ(born[i].energy, emitter->GetParticles()[i].energy);
        EXPECT_EQ(born[i].color, emitter->GetParticles()[i].color);
    }
    // Only the emission grew the bounds.
    EXPECT_LE(emitter->GetInfo().aabb.m_Min.y, bounds.m_Min.y);
}

TEST_F(ParticleAnimatorTest, WillAutodestruct)
{
    GameObject* go;
    ParticleAnimator* animator = NewAnimator(go);
    struct Case
    {
        bool autodestruct;
        bool armed;
        bool playing;
        bool hadEmitOn;
        bool emitOn;
        bool expected;
    };
    const Case cases[] = {
        { false, false, true, true, false, false },
        { true, false, true, true, false, true },    // emission was on and is off now
        { true, false, true, true, true, false },
        { true, false, true, false, false, false },  // never on
        { true, true, true, false, true, true },     // armed: whatever the emission
        { true, true, false, false, true, false },   // not playing
    };
    for (const Case& c : cases)
    {
        animator->SetAutodestruct(c.autodestruct);
        if (c.armed)
        {
            // Arming needs autodestruct on and a step that sees a living particle. The setter
            // alone never gives this state, and it must run first because it resets an armed one.
            ParticleArray one(1, Living(10.0f, 10.0f));
            ParticleSystemInfo info = Info();
            animator->Update(one, info, 0.0f);
            ASSERT_EQ(ParticleAnimator::kAutodestructArmed, animator->GetAutodestructState());
        }
        // Changed only after arming, and put back at the end of each pass so that the next case
        // arms in a playing world.
        SetWorldPlaying(c.playing);
        ParticleSystemInfo info = Info();
        info.hadEverEmitOn = c.hadEmitOn;
        info.isEmitOn = c.emitOn;
        // The pointer difference is the index of the case, printed when the check fails.
        EXPECT_EQ(c.expected, animator->WillAutodestruct(info)) << &c - cases;
        SetWorldPlaying(true);
    }
    // The setter starts an armed state over.
    animator->SetAutodestruct(true);
    EXPECT_EQ(ParticleAnimator::kAutodestructOn, animator->GetAutodestructState());
}

// The burst dies out, no second burst follows, and the game object goes at
// the next delayed-call pass.
TEST_F(ParticleAnimatorTest, AutodestructAfterAOneShotBurst)
{
    GameObject* go = NewSystem("Burst");
    // The pointer must not be followed once the object is destroyed, so its survival is checked by
    // looking up the id.
    const int id = go->GetInstanceID();
    EllipsoidParticleEmitter* emitter = Add<EllipsoidParticleEmitter>(*go);
    emitter->SetOneShot(true);
    emitter->SetMinEmission(10);
    emitter->SetMaxEmission(10);
    emitter->SetMinEnergy(0.2f);
    emitter->SetMaxEnergy(0.2f);
    ParticleAnimator* animator = Add<ParticleAnimator>(*go);
    animator->SetAutodestruct(true);
    Frame();
    EXPECT_EQ(10, emitter->GetParticleCount());
    EXPECT_EQ(ParticleAnimator::kAutodestructArmed, animator->GetAutodestructState());
    int frames = 0;
    // Energy 0.2 at 1/30 s a frame lasts about six frames. The limit of 100 stops the loop if
    // particles never die or a second burst keeps the count above zero.
    while (emitter->GetParticleCount() != 0 && frames < 100)
    {
        Frame();
        RunDelayedCalls();
        ++frames;
    }
    ASSERT_LT(frames, 100);
    // Still there: the empty array is seen at the next step.
    ASSERT_EQ(go, Object::FindInstanceInMemory(id));
    Frame();
    // The emitter can still be read here, because destruction waits for the delayed-call pass
    // below.
    EXPECT_EQ(0, emitter->GetParticleCount());
    RunDelayedCalls();
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(id));
}

// Emission on for a few steps without a particle (rate 0), then off.
TEST_F(ParticleAnimatorTest, AutodestructAfterEmissionWasOnAndIsOff)
{
    GameObject* go = NewSystem("Idle");
    const int id = go->GetInstanceID();
    EllipsoidParticleEmitter* emitter = Add<EllipsoidParticleEmitter>(*go);
    emitter->SetMinEmission(0);
    emitter->SetMaxEmission(0);
    // No particle is ever born, so the state cannot become armed. Destruction has to come from
    // emission having been on and now being off.
    Add<ParticleAnimator>(*go)->SetAutodestruct(true);
    Frames(3);
    RunDelayedCalls();
    ASSERT_EQ(go, Object::FindInstanceInMemory(id));
    // Being on with no particles was not enough to destroy the object; this switch is the only
    // thing that changes before it goes.
    emitter->SetEmit(false);
    Frame();
    RunDelayedCalls();
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(id));
}

TEST_F(ParticleAnimatorTest, SerializedFormAndTheAutodestructFlag)
{
    GameObject* go;
    ParticleAnimator* animator = NewAnimator(go);
    const char* const names[] = {
        "m_GameObject", "Does Animate Color?", "colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]",
        "colorAnimation[3]", "colorAnimation[4]", "worldRotationAxis", "localRotationAxis", "sizeGrow", "rndForce",
        "force", "damping", "stopSimulation", "autodestruct",
    };
    const std::vector<SerializedField> fields = SerializedFields(*animator);
    // An ASSERT, so that a field count that differs stops the test before names is read past its
    // end. The position of each field counts as well as its name.
    ASSERT_EQ(sizeof(names) / sizeof(names[0]), fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(names[i], fields[i].name);
    EXPECT_TRUE(fields[1].alignedAfter);
    EXPECT_EQ("ColorRGBA", fields[2].type);
    // Bit 0x2000 is masked out, so the check holds whether or not it is set.
    EXPECT_EQ(2048u, fields[2].metaFlags & ~0x2000u);
    EXPECT_EQ(1u, fields[13].metaFlags);
    EXPECT_TRUE(fields[14].alignedAfter);

    struct Case
    {
        bool stored;
        int stateBefore;
        int stateAfter;
    };
    const Case cases[] = {
        { true, ParticleAnimator::kAutodestructOff, ParticleAnimator::kAutodestructOn },
        { true, ParticleAnimator::kAutodestructArmed, ParticleAnimator::kAutodestructArmed },
        { false, ParticleAnimator::kAutodestructArmed, ParticleAnimator::kAutodestructOff },
    };
    for (const Case& c : cases)
    {
        GameObject* sourceGo;
        ParticleAnimator* source = NewAnimator(sourceGo);
        source->SetAutodestruct(c.stored);
        source->SetColorKey(2, ColorRGBA32(1, 2, 3, 4));
        // The setter can reach only off and on, so a case that starts armed also needs a step with
        // a living particle.
        animator->SetAutodestruct(c.stateBefore != ParticleAnimator::kAutodestructOff);
        if (c.stateBefore == ParticleAnimator::kAutodestructArmed)
        {
            ParticleArray one(1, Living(10.0f, 10.0f));
            ParticleSystemInfo info = Info();
            animator->Update(one, info, 0.0f);
        }
        ASSERT_EQ(c.stateBefore, animator->GetAutodestructState());
        // Loading a true flag keeps an armed state, unlike the setter, which would drop it back to
        // on. Loading a false one turns it off even when armed.
        ASSERT_TRUE(ReadObject(*animator, WriteObject(*source)));
        EXPECT_EQ(c.stateAfter, animator->GetAutodestructState());
        // This key was set on the source alone, so it shows that the data really reached the
        // animator.
        EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), animator->GetColorKey(2));
    }
}

TEST_F(ParticleAnimatorTest, TheColourTableTakesExactlyFiveColours)
{
    GameObject* go;
    ParticleAnimator* animator = NewAnimator(go);
    // Six entries, so that the call with a count of 6 still points at valid memory.
    const ColorRGBAf colours[6] = { ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1),
                                    ColorRGBAf(1, 1, 0, 1), ColorRGBAf(0, 1, 1, 0.5f), ColorRGBAf(0, 0, 0, 0) };
    EXPECT_FALSE(animator->SetColorAnimation(colours, 4));
    EXPECT_FALSE(animator->SetColorAnimation(colours, 6));
    // The refused calls left the default first key in place.
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 10), animator->GetColorKey(0));
    EXPECT_TRUE(animator->SetColorAnimation(colours, 5));
    ColorRGBAf back[5];
    animator->GetColorAnimation(back);
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), back[0]);
    // Keys are stored as bytes, so 0.5 does not come back unchanged: 0.5 x 255 = 127.5 is rounded
    // up to 128 and read back as 128 / 255.
    EXPECT_EQ(ColorRGBAf(0, 1, 1, 128 / 255.0f), back[4]);
    EXPECT_STREQ("Array needs to contain exactly 5 Colors for colorAnimation.", kColorAnimationCountError);
}
} // namespace

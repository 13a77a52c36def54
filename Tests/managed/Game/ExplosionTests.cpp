// The explosion controller and its particle parts in the script host, on
// the run-time shaders and a recording device: the kinds a bare controller
// adds, the effective values, the configure tables (from the C# tests of
// Tests/Managed/Game/ExplosionTests.cs), and, read natively, the particles
// a seeded burst emits against a model of its draws, the delayed trigger,
// the growth fed to the animator, the light's fade and the lifetime.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Random/Random.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
// Tests the explosion controller and its effect parts in two ways. Some tests hand the whole check
// to a script method and expect an empty text back. The others set up a part through the
// EffectPartProbe script beside it, trigger it, step frames and read the native emitter, animator,
// light or bodies. Expected values come from models that repeat the script's arithmetic, and for
// bursts its random draws from the same seed, so many comparisons are exact. The fixture prepares
// physics, script classes and shaders before each test body.
const bool gEnvironment = AddGameScriptTestEnvironment();

// SetUp asks for the script of every name here, the probe and the helper classes as well as the
// effect kinds. A new kind that a test adds by name belongs in this list too.
const char* const kScriptClasses[] = { "Explosion", "ParticleBurst", "Fireball", "SmokeCloud",    "ShockRing",      "GlowFlash", "Sparks",
                                       "LightFlash", "HeatHaze",      "DustWave", "RecordingPart", "EffectPartProbe", "BlastForce",
                                       "DebrisBurst", "PushCounter" };

// Probes return instance IDs as doubles, which hold every 32-bit int exactly, so the narrowing
// loses nothing. The result is null when no such object is in memory or when it is not a T.
template<class T> T* ByID(double instanceID)
{
    return dynamic_cast<T*>(Object::FindInstanceInMemory((int)instanceID));
}

// The field numbers of EffectPartProbe.
enum Field
{
    // The numbers count up from 0 and go to the probe's Set call as plain doubles, so the order
    // must match the numbering in the script: a name inserted in the middle shifts all that
    // follow. In a Set list a number is followed by its value, kSpread by three.
    kScale, kCount, kAmount, kSpread, kUpwardBias, kRandomRotation, kMinSize, kSizeRange, kDuration, kEnergyRange,
    kLifeFactor, kSpawnRadius, kAngularVelocity, kWorldSpace, kDelayMin, kDelayMax, kEasedGrowth, kIntensity,
    kLifetime, kAutoTrigger, kStartTime, kArmed, kMinAmount, kColour, kBlastRadius, kBlastForce, kPieceCount,
    kThrowRadius, kMinScale, kMaxScale,
};

// The script random calls as the engine draws them.
Vector3f InsideUnitSphere(XorshiftRandom& r)
{
    // The order of the three random calls (height, angle, distance) is part of the model: swapping
    // two would give other vectors from the same seed. A uniform height and a uniform angle give a
    // direction spread evenly over the sphere.
    const float z = r.Range(-1.0f, 1.0f);
    const float angle = r.Range(0.0f, 6.2831855f);
    const float radius = std::sqrt(1.0f - z * z);
    const Vector3f direction(radius * std::cos(angle), radius * std::sin(angle), z);
    // The cube root spreads the points evenly through the volume: a draw of 0.125 gives a distance
    // of 0.5, because the ball of half the radius holds an eighth of the volume.
    return direction * std::pow(r.GetFloat(), 1.0f / 3.0f);
}

// One set of values feeds both sides of a comparison: NewBurst writes every field into the script,
// and ModelBurst computes from the same fields. A field added here has to reach both.
struct BurstSettings
{
    float scale = 1, count = 1, amount = 1;
    Vector3f spread = Vector3f(0, 0, 0);
    float upwardBias = 0;
    bool randomRotation = true;
    float minSize = 1, sizeRange = 0, duration = 2, energyRange = 0, lifeFactor = 1, spawnRadius = 1, angularVelocity = 20;
    bool worldSpace = true;
    float delayMin = 0, delayMax = 0;
};

// The particles a burst of these settings emits from the generator, drawn
// in the burst's order: the delay, then per particle its position,
// velocity, rotation, size and lifetime.
std::vector<Particle> ModelBurst(const BurstSettings& s, XorshiftRandom& r, Vector3f origin, bool drawDelay = true)
{
    // The delay takes a draw even when both its limits are 0, so the model throws one number away
    // to stay in step. A caller that has already drawn the delay from r passes false.
    if (drawDelay)
        r.GetFloat();
    // Products are formed in double and rounded to float once, at the end. Particles are compared
    // for exact equality, so rounding at another place could fail the tests in the last bit.
    const float minLife = (float)((double)s.lifeFactor * s.duration);
    const float lifeRange = (float)((double)s.lifeFactor * s.energyRange);
    const float radius = (float)((double)s.scale * s.spawnRadius);
    // The product stays a fraction and the loop below runs while i <= n, so the count is rounded
    // down: 6 x 1.4 gives 8 particles, 2.7 x 1 gives 2. Below 1 it is raised, so 0.3 x 0.5 still
    // gives one particle.
    float n = (float)((double)s.count * s.amount);
    if (n < 1)
        n = 1;
    // In local space the particles are stored relative to the object, so its position must not be
    // added.
    if (!s.worldSpace)
        origin = Vector3f(0, 0, 0);
    std::vector<Particle> out;
    for (int i = 1; i <= n; ++i)
    {
        Particle p{};
        // From here the order of the random calls matters: three for the position, three for the
        // velocity, two for rotation and spin if they are random, one for size and one for
        // lifetime. That makes ten a particle, or eight without random rotation.
        const Vector3f a = InsideUnitSphere(r);
        p.position = origin + Vector3f((float)((double)a.x * radius), (float)((double)a.y * radius), (float)((double)a.z * radius));
        Vector3f v = InsideUnitSphere(r);
        v = Vector3f((float)((double)v.x * s.spread.x), (float)((double)v.y * s.spread.y), (float)((double)v.z * s.spread.z));
        // The bias adds twice the speed's magnitude times the bias, always upwards. At 0.5 a speed
        // of -4 becomes 0 and 4 becomes 8; at 1 they become 4 and 12.
        v.y = (float)(v.y + 2.0 * std::fabs((double)v.y) * s.upwardBias);
        // Without random rotation no number is drawn for either value, and the spin is the setting
        // itself rather than a random share of it.
        float rotation = 0, angular = s.angularVelocity;
        if (s.randomRotation)
        {
            rotation = r.Range(-1.0f, 1.0f);
            angular = (float)((double)r.Range(-1.0f, 1.0f) * s.angularVelocity);
        }
        p.velocity = Vector3f((float)((double)v.x * s.scale), (float)((double)v.y * s.scale), (float)((double)v.z * s.scale));
        // The size is drawn before the lifetime. With scale 1.5, minimum 2 and range 3 it lies
        // between 3 and 7.5; the lifetime in that same case, with factor 2, duration 1.5 and range
        // 0.75, lies between 3 and 4.5.
        p.size = (float)((double)s.scale * (s.minSize + (double)r.GetFloat() * s.sizeRange));
        p.energy = (float)(minLife + (double)r.GetFloat() * lifeRange);
        // The angles are worked out in degrees, while the particle holds radians.
        p.rotation = Deg2Rad(rotation);
        p.angularVelocity = Deg2Rad(angular);
        out.push_back(p);
    }
    return out;
}

// Fixture for all the tests below. It keeps track of a single burst at a time, so a test that
// loops over cases calls TearDownBurst before the next NewBurst, which overwrites the pointers.
class ExplosionTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        ResetScriptTime();
        // The sparks read gravity, the blast finds bodies in the physics scene.
        if (GetPhysicsManagerPtr() == nullptr)
        {
            // Created only when the context has none, and left there by TearDown, so later tests
            // find it and only reset it.
            PhysicsManager* physics = Object::Produce<PhysicsManager>();
            physics->Reset();
            SetManagerInContext(ManagerContext::kPhysicsManager, physics);
        }
        // Done for every test, not only for a new manager, because a test may change the settings,
        // as the blast test does with gravity.
        GetPhysicsManager().Reset();
        GetPhysicsManager().PostLoad(0);
        // The kinds are added by class name, which needs their script assets.
        for (const char* name : kScriptClasses)
            GetTestScript(name);
        // Registered before any test creates a part. One empty pass and a _MainTex are enough
        // here, since nothing in these tests looks at pixels.
        for (const char* name : { "Zorva/Effects/Glow", "Zorva/Effects/Smoke", "Zorva/Effects/Shimmer" })
            MakeRegisteredShader(std::string("Shader \"") + name + "\" { Properties { _MainTex (\"Base\", 2D) = \"white\" { } } SubShader { Pass { } } }");
        TakeGameTrace();
    }
    void TearDown() override
    {
        DestroyTestGameObject(m_Burst);
        TakeGameTrace();
        GetPhysicsManager().Reset();
        GetPhysicsManager().WorldCleared();
        ShaderAssetTest::TearDown();
    }
    // A burst on its own object at `at`, with the probe beside it.
    MonoBehaviour* NewBurst(const BurstSettings& s, Vector3f at = Vector3f(0, 0, 0))
    {
        // Creates the burst but does not fire it: tests seed the generator first and then call
        // Trigger, so draws made while setting up cannot disturb the comparison.
        m_Burst = NewActiveGameObject("Burst");
        m_Burst->QueryComponent<Transform>()->SetPosition(at);
        AddTestScript(*m_Burst, "ParticleBurst");
        MonoBehaviour* probe = AddTestScript(*m_Burst, "EffectPartProbe");
        // One flat list of field numbers and values. Floats widen to double without loss and flags
        // travel as 1 or 0; the three numbers after kSpread are its x, y and z.
        CallScriptProbe(*probe, "Set", { kScale, s.scale, kCount, s.count, kAmount, s.amount, kSpread, s.spread.x, s.spread.y, s.spread.z,
                                         kUpwardBias, s.upwardBias, kRandomRotation, s.randomRotation ? 1.0 : 0.0, kMinSize, s.minSize,
                                         kSizeRange, s.sizeRange, kDuration, s.duration, kEnergyRange, s.energyRange, kLifeFactor,
                                         s.lifeFactor, kSpawnRadius, s.spawnRadius, kAngularVelocity, s.angularVelocity, kWorldSpace,
                                         s.worldSpace ? 1.0 : 0.0, kDelayMin, s.delayMin, kDelayMax, s.delayMax });
        // For a burst, Native returns the emitter's ID first and the animator's second. For a
        // light flash the first ID is that of its light.
        const std::vector<double> ids = CallScriptProbe(*probe, "Native", {});
        m_Emitter = ByID<ParticleEmitter>(ids[0]);
        m_Animator = ByID<ParticleAnimator>(ids[1]);
        return probe;
    }
    // Compares bit-exact values, with no tolerance. The size check must come first, because the
    // loop indexes both lists by the length of one; when it fails it leaves only this helper, and
    // the calling test goes on.
    static void ExpectParticles(const std::vector<Particle>& expected, const ParticleArray& got)
    {
        ASSERT_EQ(expected.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            SCOPED_TRACE("particle " + std::to_string(i));
            EXPECT_EQ(expected[i].position, got[i].position);
            EXPECT_EQ(expected[i].velocity, got[i].velocity);
            EXPECT_EQ(expected[i].size, got[i].size);
            EXPECT_EQ(expected[i].energy, got[i].energy);
            EXPECT_EQ(expected[i].rotation, got[i].rotation);
            EXPECT_EQ(expected[i].angularVelocity, got[i].angularVelocity);
        }
    }
    void TearDownBurst() { DestroyTestGameObject(m_Burst); }

    GameObject* m_Burst = nullptr;
    // Both belong to the burst's object and are looked up anew by each NewBurst, so they may be
    // used only while that burst exists.
    ParticleEmitter* m_Emitter = nullptr;
    ParticleAnimator* m_Animator = nullptr;

    // Changes the global capabilities, render to texture and the texture size support together. A
    // test that depends on image effects sets the state itself before it triggers anything.
    static void ImageEffects(bool on)
    {
        gGraphicsCaps.hasRenderToTexture = on;
        gGraphicsCaps.npotSupport = on ? 2 : 0;
    }
};

TEST_F(ExplosionTest, ABareControllerAddsTheSwitchedOnKindsInOrderWithTheirPresets)
{
    // The script check is told which state it runs under, because the list of kinds to expect
    // depends on it.
    for (bool effects : { false, true })
    {
        SCOPED_TRACE(effects ? "image effects" : "no image effects");
        ImageEffects(effects);
        EXPECT_EQ("", CallGameScript("ExplosionTests", "AwakeAddsTheSwitchedOnKindsInOrderWithTheirPresets", effects ? "effects" : "none"));
    }
}

TEST_F(ExplosionTest, TheBangEndsItsTriggerOnAnEmptyOrMissingListWaitsOutItsDelayAndFollowsTheTimeScale)
{
    EXPECT_EQ("", CallGameScript("ExplosionTests", "BlastSoundEndsItsTriggerOnEmptyListsAndWaitsOutItsDelay"));
}

TEST_F(ExplosionTest, TheSharedMaterialsAreBuiltOnceAndKept)
{
    EXPECT_EQ("", CallGameScript("ExplosionTests", "TheMaterialGettersBuildOnceAndKeepTheirMaterials"));
}

TEST_F(ExplosionTest, ApplySettingsDerivesTheEffectiveValuesOfFollowingPartsOnly)
{
    EXPECT_EQ("", CallGameScript("ExplosionTests", "ApplySettingsDerivesTheEffectiveValuesOfFollowingParts"));
}

TEST_F(ExplosionTest, TriggerAllAppliesTheSettingsBeforeEachPartAndRecordsTheTime)
{
    EXPECT_EQ("", CallGameScript("ExplosionTests", "TriggerAllAppliesTheSettingsBeforeEachPartAndRecordsTheTime"));
}

TEST_F(ExplosionTest, EachConfigureWritesItsTableIntoTheChildBursts)
{
    EXPECT_EQ("", CallGameScript("ExplosionTests", "EachConfigureWritesItsTableIntoTheChildBursts"));
}

TEST_F(ExplosionTest, ThresholdsAndTheArmedFlagHoldTheCompositesBack)
{
    EXPECT_EQ("", CallGameScript("ExplosionTests", "ThresholdsAndTheArmedFlagHoldTheCompositesBack"));
}

TEST_F(ExplosionTest, TheSparksSpreadFollowsTheUpwardBiasAndStaysFiniteAtABiasOfOne)
{
    EXPECT_EQ("", CallGameScript("ExplosionTests", "TheSparksSpreadFollowsTheUpwardBiasAndStaysFiniteAtOne"));
}

TEST_F(ExplosionTest, TheBlastTakesItsPresetAndWaitsForItsThresholdArmedFlagAndDelay)
{
    // The checks of the blast and the debris live in the script class BlastPartTests, those of the
    // controller and the other parts in ExplosionTests.
    EXPECT_EQ("", CallGameScript("BlastPartTests", "TheBlastTakesItsPresetAndChecksItsThresholdArmedFlagAndDelay"));
}

TEST_F(ExplosionTest, TheBlastFindsTheBodiesInItsFullRadiusAtAnyScale)
{
    EXPECT_EQ("", CallGameScript("BlastPartTests", "TheBlastFindsTheBodiesInItsFullRadiusAtAnyScale"));
}

TEST_F(ExplosionTest, TheBlastAttachesItsPrefabOnceAndStopsAtABodyAlreadyBurning)
{
    EXPECT_EQ("", CallGameScript("BlastPartTests", "TheBlastAttachesItsPrefabOnceAndStopsAtABodyAlreadyBurning"));
}

TEST_F(ExplosionTest, TheDebrisThrowsItsPiecesAsItsDrawsSay)
{
    EXPECT_EQ("", CallGameScript("BlastPartTests", "TheDebrisThrowsItsPiecesAsItsDrawsSay"));
}

TEST_F(ExplosionTest, TheFireballPicksItsSmokeAtRandomOnlyWhenForcedOrEmpty)
{
    EXPECT_EQ("", CallGameScript("ExplosionTests", "TheFireballPicksItsSmokeAtRandomOnlyWhenForcedOrEmpty"));
}

TEST_F(ExplosionTest, TheGrowthCurveEasesFromItsStartToOne)
{
    EXPECT_EQ("", CallGameScript("ExplosionTests", "TheGrowthCurveEasesFromItsStartToOne"));
}

// ---------------------------------------------------------------- the burst, read natively

TEST_F(ExplosionTest, ASeededBurstEmitsTheParticlesOfAModelOfItsDraws)
{
    // Each case changes the settings that steer one branch of the model. The particle counts that
    // follow are 1, 8, 12, 3, 2 and 1, so both rounding down and the minimum of one are covered.
    const struct
    {
        const char* what;
        BurstSettings s;
        int seed;
    } cases[] = {
        { "the defaults", BurstSettings(), 11 },
        { "scaled and spread", [] { BurstSettings s; s.scale = 1.5f; s.count = 6; s.amount = 1.4f; s.spread = Vector3f(3, 4, 5); s.minSize = 2; s.sizeRange = 3; s.duration = 1.5f; s.energyRange = 0.75f; s.lifeFactor = 2; s.spawnRadius = 4; return s; }(), 2027 },
        { "upward bias one half", [] { BurstSettings s; s.count = 12; s.spread = Vector3f(1, 10, 1); s.upwardBias = 0.5f; return s; }(), 5 },
        { "no random rotation", [] { BurstSettings s; s.count = 3; s.randomRotation = false; s.angularVelocity = 33; return s; }(), 77 },
        { "local space", [] { BurstSettings s; s.count = 2.7f; s.worldSpace = false; s.spread = Vector3f(2, 2, 2); return s; }(), 123 },
        { "fewer than one", [] { BurstSettings s; s.count = 0.3f; s.amount = 0.5f; return s; }(), 9 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Away from the origin on purpose: in world space the particles must lie around this
        // point, in local space around zero, and at the origin the two would look the same.
        const Vector3f at(3, -1, 7);
        MonoBehaviour* probe = NewBurst(c.s, at);
        // Seeding comes directly before the trigger; a draw between the two would shift every
        // number that the model expects.
        CallScriptProbe(*probe, "Seed", { (double)c.seed });
        CallScriptProbe(*probe, "Trigger", {});
        XorshiftRandom r((uint32_t)c.seed);
        ExpectParticles(ModelBurst(c.s, r, at), m_Emitter->GetParticles());
        // Delay returns a pending flag, the delay and the time of emission. Only the first two are
        // compared here, since a burst without delay emits inside Trigger, with no frame run.
        const std::vector<double> delay = CallScriptProbe(*probe, "Delay", {});
        EXPECT_EQ(std::vector<double>({ 0, 0 }), std::vector<double>(delay.begin(), delay.begin() + 2)) << "never pending";
        TearDownBurst();
    }
}

TEST_F(ExplosionTest, UpwardBiasOneHalfLevelsDownwardVelocitiesAndDoublesUpwardOnes)
{
    BurstSettings s;
    // Forty particles give velocities of both signs, and a spread in y alone leaves nothing else
    // to follow.
    s.count = 40;
    s.spread = Vector3f(0, 5, 0);
    s.upwardBias = 0.5f;
    MonoBehaviour* probe = NewBurst(s);
    CallScriptProbe(*probe, "Seed", { 3 });
    CallScriptProbe(*probe, "Trigger", {});
    // The bias takes no draw of its own, so a model without it uses the same numbers, and particle
    // i here is the unbiased twin of particle i in the emitter.
    s.upwardBias = 0;
    XorshiftRandom r(3);
    const std::vector<Particle> unbiased = ModelBurst(s, r, Vector3f(0, 0, 0));
    const ParticleArray& got = m_Emitter->GetParticles();
    // The sizes must agree before the loop pairs the particles. For a downward velocity the bias
    // cancels exactly (-4 + 2 x 4 x 0.5 = 0), so the expected 0 needs no wider tolerance.
    ASSERT_EQ(unbiased.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_FLOAT_EQ(unbiased[i].velocity.y < 0 ? 0.0f : 2 * unbiased[i].velocity.y, got[i].velocity.y) << i;
}

TEST_F(ExplosionTest, ADelayedBurstEmitsInTheFirstFrameItsDelayRunsOutAndDrawsItOnce)
{
    BurstSettings s;
    s.count = 3;
    // With a lower limit above 0 no draw can give a zero delay, so the burst is certain to be
    // pending after its trigger.
    s.delayMin = 0.1f;
    s.delayMax = 0.3f;
    MonoBehaviour* probe = NewBurst(s);
    CallScriptProbe(*probe, "Seed", { 4242 });
    XorshiftRandom r(4242);
    // Takes the first number from r, as the burst does: a draw of 0.5 gives a delay of 0.2. It
    // leaves r at the first particle's numbers, where the model has to go on later.
    float delay = (float)(s.delayMin + (double)r.GetFloat() * ((double)s.delayMax - s.delayMin));
    CallScriptProbe(*probe, "Trigger", {});
    EXPECT_EQ(std::vector<double>({ 1, delay, 0 }), CallScriptProbe(*probe, "Delay", {})) << "armed, nothing emitted";
    // A second trigger while pending must change nothing. Another draw would change the delay and
    // also move the generator on, so the particles compared at the end would differ as well.
    CallScriptProbe(*probe, "Trigger", {});
    EXPECT_EQ(delay, (float)CallScriptProbe(*probe, "Delay", {})[1]) << "no second draw while pending";
    EXPECT_EQ(0u, m_Emitter->GetParticles().size());
    int frames = 0;
    // Counts frames by the same repeated float subtraction instead of a division, so that
    // accumulated rounding puts the end of the delay in the same frame as in the script.
    while (delay > 0)
    {
        delay -= (float)kFrameStep;
        ++frames;
    }
    // Runs one frame fewer than counted, and each must stay empty: with a count of 5, frames 1 to
    // 4 emit nothing and the fifth, run after the loop, emits.
    for (int f = 1; f < frames; ++f)
    {
        RunFrame();
        EXPECT_EQ(0u, m_Emitter->GetParticles().size()) << "frame " << f;
    }
    RunFrame();
    // The delay's number is already gone from r, so the model must not skip another one.
    const std::vector<Particle> expected = ModelBurst(s, r, Vector3f(0, 0, 0), false);
    ExpectParticles(expected, m_Emitter->GetParticles());
    const std::vector<double> after = CallScriptProbe(*probe, "Delay", {});
    EXPECT_EQ(std::vector<double>({ 0, 0 }), std::vector<double>(after.begin(), after.begin() + 2)) << "no longer pending";
    // The third value, 0 while the burst was pending, now holds the time of this very frame.
    EXPECT_EQ((float)GetTimeManager().GetCurTime(), (float)after[2]) << "emitted now";
}

TEST_F(ExplosionTest, TheEasedGrowthFedToTheAnimatorIsTheCurvesRelativeRate)
{
    for (bool eased : { true, false })
    {
        SCOPED_TRACE(eased ? "eased" : "plain");
        MonoBehaviour* probe = NewBurst(BurstSettings());
        // Set separately because BurstSettings has no field for it; it must be in place before the
        // trigger.
        CallScriptProbe(*probe, "Set", { kEasedGrowth, eased ? 1.0 : 0.0 });
        // Moves the clock off its start, so that growth computed from the absolute time instead of
        // the time since emission would give other numbers.
        RunFrames(3);
        CallScriptProbe(*probe, "Trigger", {});
        const double emitted = GetTimeManager().GetCurTime();
        for (int frame = 0; frame < 40; ++frame)
        {
            RunFrame();
            // The curve of start 0.1 and rate 3.
            auto curve = [](float x) { return (float)(0.1f + (1.0 - 0.1f) * (1.0 - 1.0 / (1.0 + (double)x * 3))); };
            // The age of the burst, with both times rounded to float before they are subtracted.
            const float t = (float)((double)(float)GetTimeManager().GetCurTime() - (float)emitted);
            // The growth is the curve's relative change over the last 0.01 seconds, scaled to a
            // second. At an age of 1 the curve is 0.775 and just before it about 0.7733, which
            // gives a growth of about 0.22. Without easing the animator keeps 20.
            const float expected = eased ? (float)(((double)curve(t) / curve((float)((double)t - 0.01f)) - 1) / 0.01f) : 20.0f;
            EXPECT_FLOAT_EQ(expected, m_Animator->GetSizeGrow()) << "at " << t;
        }
        TearDownBurst();
    }
}

// ---------------------------------------------------------------- light, haze, lifetime

TEST_F(ExplosionTest, TheFlashLightFadesLinearlyFrameByFrameAndGoesDark)
{
    // The lengths are duration times life factor: 0.5, 1 and 0 seconds. The last one checks that a
    // flash without length goes dark in the next frame and that its fade does not divide by zero.
    const struct
    {
        const char* what;
        float duration, lifeFactor, intensity;
    } cases[] = { { "half a second", 0.25f, 2, 1 }, { "bright and long", 1, 1, 6 }, { "no time", 0, 1, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject* flash = NewActiveGameObject("Flash");
        AddTestScript(*flash, "LightFlash");
        MonoBehaviour* probe = AddTestScript(*flash, "EffectPartProbe");
        CallScriptProbe(*probe, "Set", { kDuration, c.duration, kLifeFactor, c.lifeFactor, kIntensity, c.intensity });
        CallScriptProbe(*probe, "Create", {});
        Light* light = ByID<Light>(CallScriptProbe(*probe, "Native", {})[0]);
        ASSERT_NE(nullptr, light);
        EXPECT_FALSE(light->GetEnabled()) << "dark until fired";
        RunFrame();
        CallScriptProbe(*probe, "Trigger", {});
        EXPECT_TRUE(light->GetEnabled());
        EXPECT_EQ(c.intensity, light->GetIntensity());
        // Flash returns the start time and the length that the script worked out. The model uses
        // these values, so its end of the fade rests on the same floats.
        const std::vector<double> flashTimes = CallScriptProbe(*probe, "Flash", {});
        const float start = (float)flashTimes[0], length = (float)flashTimes[1];
        EXPECT_EQ((float)((double)c.duration * c.lifeFactor), length);
        float intensity = c.intensity;
        bool on = true;
        // The frames have to outlast the longest flash, 1 second, for the light to be off at the
        // end.
        for (int frame = 0; frame < 80; ++frame)
        {
            RunFrame();
            const float now = (float)GetTimeManager().GetCurTime();
            // Each frame takes off its share of the full intensity: with intensity 6 and length 1,
            // a quarter of a second costs 1.5. The time is tested first, so a length of 0 never
            // reaches the division. If the intensity hits 0 early, the light stays enabled for
            // that frame and goes off in the next; once off, it stays off.
            if (on && now < (double)start + length && intensity > 0)
                intensity = std::max(0.0f, (float)(intensity - (float)((double)c.intensity * ((double)(float)kFrameStep / length))));
            else
                on = false;
            EXPECT_EQ(on, light->GetEnabled()) << "at " << now;
            if (on)
            {
                EXPECT_EQ(intensity, light->GetIntensity()) << "at " << now;
            }
        }
        EXPECT_FALSE(light->GetEnabled());
        DestroyTestGameObject(flash);
    }
}

TEST_F(ExplosionTest, EveryHazeTriggerStartsAFreshPlaneAndDropsThePreviousOneWithItsMaterial)
{
    ImageEffects(true);
    // The test supplies its own render manager and a camera tagged as the main one, and takes both
    // away at the end.
    RenderManager* manager = Object::Produce<RenderManager>();
    SetManagerInContext(ManagerContext::kRenderManager, manager);
    GameObject* camera = NewActiveGameObject("Main Camera");
    camera->SetTag(kMainCameraTag);
    Camera* component = Object::Produce<Camera>();
    component->Reset();
    camera->AddComponentInternal(component);
    GameObject* haze = NewActiveGameObject("Haze");
    AddTestScript(*haze, "HeatHaze");
    MonoBehaviour* probe = AddTestScript(*haze, "EffectPartProbe");
    CallScriptProbe(*probe, "Set", { kDuration, 0.25 });
    CallScriptProbe(*probe, "Trigger", {});
    // Haze returns the ID of the plane, the ID of its material and the plane's elapsed time. An ID
    // of 0 means that there is none.
    const std::vector<double> first = CallScriptProbe(*probe, "Haze", {});
    ASSERT_NE(0, first[0]);
    ASSERT_NE(0, first[1]);
    // Twelve frames must cover the 0.25 seconds set above. The IDs were kept as numbers, so they
    // can be looked up after the objects are gone.
    RunFrames(12);
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory((int)first[0])) << "gone after its time";
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory((int)first[1])) << "with its material";
    // A second firing after the first plane's time: a plane that lives its time too.
    CallScriptProbe(*probe, "Trigger", {});
    const std::vector<double> second = CallScriptProbe(*probe, "Haze", {});
    ASSERT_NE(0, second[0]);
    EXPECT_EQ(0, second[2]) << "the time starts again";
    RunFrame();
    EXPECT_NE(nullptr, Object::FindInstanceInMemory((int)second[0])) << "seen after the next update";
    // A third firing while the second plane lives replaces it.
    CallScriptProbe(*probe, "Trigger", {});
    // The old plane and its material are looked up after one more frame, not straight after the
    // trigger that replaces them.
    RunFrame();
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory((int)second[0]));
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory((int)second[1]));
    // Without image effects a trigger makes nothing.
    RunFrames(12);
    // The frames before this let the third plane run out its time, so an ID of 0 below shows that
    // the trigger made nothing and is not confused with a plane still alive.
    ImageEffects(false);
    CallScriptProbe(*probe, "Trigger", {});
    EXPECT_EQ(0, CallScriptProbe(*probe, "Haze", {})[0]) << "no plane without image effects";
    DestroyTestGameObject(haze);
    DestroyTestGameObject(camera);
    // Taken out of the context before it is destroyed, so the context never points at a dead
    // manager.
    SetManagerInContext(ManagerContext::kRenderManager, nullptr);
    DestroySingleObject(manager);
}

TEST_F(ExplosionTest, TheLifetimeCountsFromAFiringOnly)
{
    // Only the first case may end in destruction. The second has a lifetime but no firing, the
    // third a firing but a lifetime of 0, which means that the object stays.
    const struct
    {
        const char* what;
        bool autoTrigger;
        float lifetime;
        bool destroyed;
    } cases[] = {
        { "fired at start", true, 0.5f, true },
        { "never fired", false, 0.5f, false },
        { "a lifetime of 0", true, 0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetScriptTime();
        GameObject* boom = NewActiveGameObject("Boom");
        // Kept as a number because the object may destroy itself during the loop, after which the
        // pointer must not be used.
        const int id = boom->GetInstanceID();
        // Nothing switched on: only the controller's own timing.
        GameObject* holder = boom;
        // Inactive while the scripts are added and set, so the controller does not start with its
        // default kinds and times. Activate below sets it going with the values in place.
        boom->Deactivate(0);
        AddTestScript(*holder, "Explosion");
        MonoBehaviour* probe = AddTestScript(*holder, "EffectPartProbe");
        CallProbe("ExplosionTests", "SwitchOffAllKinds", { (double)id });
        // The start time 0 lies in the past: only a firing may start the count.
        CallScriptProbe(*probe, "Set", { kAutoTrigger, c.autoTrigger ? 1.0 : 0.0, kLifetime, c.lifetime, kStartTime, 0 });
        boom->Activate();
        RunFrame();
        // Read after the first frame, in which a controller with auto trigger fires; the lifetime
        // is measured from here.
        const double fired = GetTimeManager().GetCurTime();
        bool gone = false;
        // The loop has to run past 0.5 seconds, or the first case would end with its object still
        // there.
        for (int frame = 0; frame < 64 && !gone; ++frame)
        {
            RunFrame();
            gone = Object::FindInstanceInMemory(id) == nullptr;
            if (gone)
            {
                // Checks only that the object did not go too early; that it goes at all is checked
                // after the loop. The small margin absorbs rounding in the summed time.
                EXPECT_GE(GetTimeManager().GetCurTime() + 1e-6, fired + c.lifetime);
            }
        }
        EXPECT_EQ(c.destroyed, gone);
        if (!gone)
            DestroyTestGameObject(boom);
    }
}
// ---------------------------------------------------------------- the blast and the debris, read natively

// A box body with its collider at p.
GameObject& NewBox(const Vector3f& p)
{
    // The caller owns the box and destroys it. A component that cannot be added is reported with
    // its error text, but the box is still returned.
    GameObject& go = CreateGameObject("Box", "Transform", nullptr);
    go.QueryComponent<Transform>()->SetPosition(p);
    std::string error;
    EXPECT_NE(nullptr, AddComponentByName(go, "Rigidbody", &error)) << error;
    EXPECT_NE(nullptr, AddComponentByName(go, "BoxCollider", &error)) << error;
    return go;
}

TEST_F(ExplosionTest, TheBlastPushesTheBodiesInItsScaledRadiusAsTheEngineWould)
{
    // Without gravity, a velocity after the step can come only from the blast, so an untouched
    // body has exactly zero.
    GetPhysicsManager().SetGravity(Vector3f(0, 0, 0));
    const Vector3f centre(1, 2, 3);
    // Inside the scaled radius, inside only the full one, outside both.
    const Vector3f offsets[] = { Vector3f(2, 0, 0), Vector3f(0, 6, 0), Vector3f(0, 0, 14) };
    // The bodies lie 2, 6 and 14 units away, with a blast radius of 10. At scale 1 the first two
    // are pushed. At a third the force reaches only 3.33 units, so the body at 6 is found but gets
    // no push. The bias belongs to the controller, so that case needs one on the object.
    const struct
    {
        const char* what;
        float scale, bias;
        bool controller;
    } cases[] = {
        { "scale 1", 1, 0, false },
        { "a third of the scale", (float)(1 / 3.0), 0, false },
        { "an upward bias of one half", 1, 0.5f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject* blast = NewActiveGameObject("Blast");
        blast->QueryComponent<Transform>()->SetPosition(centre);
        if (c.controller)
        {
            // Inactive until QuietController has set the bias, so that the controller wakes up
            // with it.
            blast->Deactivate(0);
            AddTestScript(*blast, "Explosion");
        }
        AddTestScript(*blast, "BlastForce");
        MonoBehaviour* probe = AddTestScript(*blast, "EffectPartProbe");
        if (c.controller)
        {
            CallProbe("BlastPartTests", "QuietController", { (double)blast->GetInstanceID(), c.bias });
            blast->Activate();
        }
        CallScriptProbe(*probe, "Set", { kScale, c.scale, kBlastRadius, 10, kBlastForce, 100 });
        std::vector<GameObject*> pushed;
        for (const Vector3f& offset : offsets)
            pushed.push_back(&NewBox(centre + offset));
        CallScriptProbe(*probe, "Trigger", {});
        // The push shows in the velocities only after a physics step; one step is enough.
        GetPhysicsManager().FixedStep();
        std::vector<Vector3f> got;
        for (GameObject* box : pushed)
        {
            got.push_back(box->QueryComponent<Rigidbody>()->GetVelocity());
            DestroyTestGameObject(box);
        }
        DestroyTestGameObject(blast);
        // Empties the scene before the second set of bodies is created at the same places, so the
        // two sets cannot touch.
        GetPhysicsManager().WorldCleared();

        // The same bodies pushed by the engine with the arguments the part
        // should pass: the force and its radius scaled, the overlap not.
        std::vector<GameObject*> model;
        for (const Vector3f& offset : offsets)
            model.push_back(&NewBox(centre + offset));
        // Leaves out the body at 14, which lies outside the unscaled radius of 10. The body at 6
        // gets the call at every scale, and the engine's own falloff decides whether it moves.
        // With a bias of one half the last argument is 4 x 0.5 x 1 = 2.
        for (size_t i = 0; i < 2; ++i)
            model[i]->QueryComponent<Rigidbody>()->AddExplosionForce((float)(100.0 * c.scale), centre, (float)(10.0 * c.scale),
                                                                     (float)(4.0 * c.bias * c.scale));
        GetPhysicsManager().FixedStep();
        for (size_t i = 0; i < model.size(); ++i)
        {
            SCOPED_TRACE("body " + std::to_string(i));
            // Exact equality is fair here: both sets start at the same places and go through the
            // same engine call and one step.
            EXPECT_EQ(model[i]->QueryComponent<Rigidbody>()->GetVelocity(), got[i]);
            DestroyTestGameObject(model[i]);
        }
        GetPhysicsManager().WorldCleared();
        EXPECT_GT(Magnitude(got[0]), 0.1f) << "the near body pushed";
        // Compares two truths: at a third of the scale the second body must stand still, and at
        // full scale it must move.
        EXPECT_EQ(c.scale < 1, Magnitude(got[1]) == 0) << "the second body only within the unscaled force radius";
        EXPECT_EQ(Vector3f(0, 0, 0), got[2]) << "the far body untouched";
    }
}

TEST_F(ExplosionTest, DebrisPiecesGoTheirLifeAfterTheThrow)
{
    // The lives are 0.2 x 1.5 = 0.3 and 0.5 x 0.5 = 0.25 seconds, one stretched by the factor and
    // one shortened.
    const struct
    {
        float duration, lifeFactor;
    } cases[] = { { 0.2f, 1.5f }, { 0.5f, 0.5f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.duration) + " x " + std::to_string(c.lifeFactor));
        GameObject* debris = NewActiveGameObject("Debris");
        AddTestScript(*debris, "DebrisBurst");
        MonoBehaviour* probe = AddTestScript(*debris, "EffectPartProbe");
        CallScriptProbe(*probe, "Set", { kDuration, c.duration, kLifeFactor, c.lifeFactor, kPieceCount, 3, kThrowRadius, 1 });
        const int prefab = (int)CallScriptProbe(*probe, "DebrisPrefab", {})[0];
        RunFrame();
        CallScriptProbe(*probe, "Trigger", {});
        const double thrown = GetTimeManager().GetCurTime();
        const std::vector<double> pieces = CallScriptProbe(*probe, "Pieces", {});
        ASSERT_EQ(3u, pieces.size());
        // The product is rounded to float before it is used as the limit.
        const double life = (float)((double)c.duration * c.lifeFactor);
        bool gone = false;
        for (int frame = 0; frame < 60 && !gone; ++frame)
        {
            RunFrame();
            const double now = GetTimeManager().GetCurTime();
            int alive = 0;
            for (double id : pieces)
                alive += Object::FindInstanceInMemory((int)id) != nullptr ? 1 : 0;
            // Set before the checks below, so the frame in which the last piece goes is still
            // checked for being too early, and then the loop ends.
            gone = alive == 0;
            // All three pieces must be there until their life is over, and none once a whole frame
            // more has passed. The frame between is left open, because a piece can go only at a
            // frame: with a life of 0.3 nothing is asked from 0.3 up to 0.3 plus one step.
            if (now < thrown + life - 1e-6)
                EXPECT_EQ(3, alive) << "at " << now - thrown;
            else if (now >= thrown + life + kFrameStep)
            {
                EXPECT_EQ(0, alive) << "at " << now - thrown;
            }
        }
        EXPECT_TRUE(gone);
        // The prefab is an object of its own, apart from the pieces, and must outlive them.
        EXPECT_NE(nullptr, Object::FindInstanceInMemory(prefab)) << "the prefab stays";
        DestroyTestGameObject(debris);
        // Looked up again by its ID, because the debris object has just been destroyed; the cast
        // gives null if the prefab is no longer there, and then nothing is left to do.
        if (GameObject* left = dynamic_cast<GameObject*>(Object::FindInstanceInMemory(prefab)))
            DestroyTestGameObject(left);
    }
}
} // namespace

/*
 * Owns the process-wide random generators: one for scripts, seeded from the clock, and four for
 * particles, seeded from a fixed table. The getters return references to function-local statics,
 * so every caller of a getter advances the same sequence. A static object at the end of the
 * unnamed namespace forces their creation at start-up, and the two seeding functions restart the
 * particle sequences later.
 */
#include "Runtime/Math/Random/Random.h"

#include <ctime>
#include <iterator>

// Function-local statics, so that a user running during another file's
// static initialization still finds its generator seeded.
XorshiftRandom& GetScriptingRandom()
{
    static XorshiftRandom gRandom(static_cast<uint32_t>(std::time(nullptr)));
    return gRandom;
}

namespace
{
// These index both arrays below, so all three must keep one order; the static_asserts check only
// the lengths.
enum
{
    kAnimator,
    kEllipsoidEmitter,
    kMeshEmitter,
    kEmitter,
    kParticleGeneratorCount,
};
// Constant-initialized, so the seeds are already in place if another file's static initialization
// calls ParticleGenerator first.
const uint32_t kParticleSeeds[] = {
    kParticleAnimatorRandomSeed,
    kEllipsoidParticleEmitterRandomSeed,
    kMeshParticleEmitterRandomSeed,
    kParticleEmitterRandomSeed,
};
static_assert(std::size(kParticleSeeds) == kParticleGeneratorCount, "one seed per particle generator");

// which must be 0 to 3; it is not checked.
XorshiftRandom& ParticleGenerator(int which)
{
    static XorshiftRandom gGenerators[] = {
        XorshiftRandom(kParticleSeeds[kAnimator]),
        XorshiftRandom(kParticleSeeds[kEllipsoidEmitter]),
        XorshiftRandom(kParticleSeeds[kMeshEmitter]),
        XorshiftRandom(kParticleSeeds[kEmitter]),
    };
    static_assert(std::size(gGenerators) == kParticleGeneratorCount, "one generator per particle generator");
    return gGenerators[which];
}

// Takes the start-up time seed during static initialization rather than at
// the first script draw.
struct SeedAtStartup
{
    SeedAtStartup()
    {
        GetScriptingRandom();
        // One call is enough: the whole array is built on first entry.
        ParticleGenerator(kAnimator);
    }
} gSeedAtStartup;
}

XorshiftRandom& GetParticleAnimatorRandom()
{
    return ParticleGenerator(kAnimator);
}

XorshiftRandom& GetEllipsoidParticleEmitterRandom()
{
    return ParticleGenerator(kEllipsoidEmitter);
}

XorshiftRandom& GetMeshParticleEmitterRandom()
{
    return ParticleGenerator(kMeshEmitter);
}

XorshiftRandom& GetParticleEmitterRandom()
{
    return ParticleGenerator(kEmitter);
}

void ReseedParticleRandomGenerators()
{
    SeedParticleRandomGenerators(kParticleSeeds[kAnimator], kParticleSeeds[kEllipsoidEmitter], kParticleSeeds[kMeshEmitter],
                                 kParticleSeeds[kEmitter]);
}

// SetSeed rewrites all four state words, so each sequence restarts from its beginning whatever was
// drawn before. Negative seeds wrap: -1 becomes 4294967295.
void SeedParticleRandomGenerators(int animator, int ellipsoidEmitter, int meshEmitter, int emitter)
{
    ParticleGenerator(kAnimator).SetSeed(static_cast<uint32_t>(animator));
    ParticleGenerator(kEllipsoidEmitter).SetSeed(static_cast<uint32_t>(ellipsoidEmitter));
    ParticleGenerator(kMeshEmitter).SetSeed(static_cast<uint32_t>(meshEmitter));
    ParticleGenerator(kEmitter).SetSeed(static_cast<uint32_t>(emitter));
}

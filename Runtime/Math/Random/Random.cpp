#include "Runtime/Math/Random/Random.h"

#include <ctime>

// Function-local statics, so that a user running during another file's
// static initialization still finds its generator seeded.
XorshiftRandom& GetScriptingRandom()
{
    static XorshiftRandom s_Random(static_cast<uint32_t>(std::time(nullptr)));
    return s_Random;
}

XorshiftRandom& GetParticleAnimatorRandom()
{
    static XorshiftRandom s_Random(kParticleAnimatorRandomSeed);
    return s_Random;
}

XorshiftRandom& GetEllipsoidParticleEmitterRandom()
{
    static XorshiftRandom s_Random(kEllipsoidParticleEmitterRandomSeed);
    return s_Random;
}

XorshiftRandom& GetMeshParticleEmitterRandom()
{
    static XorshiftRandom s_Random(kMeshParticleEmitterRandomSeed);
    return s_Random;
}

XorshiftRandom& GetParticleEmitterRandom()
{
    static XorshiftRandom s_Random(kParticleEmitterRandomSeed);
    return s_Random;
}

void ReseedParticleRandomGenerators()
{
    GetParticleAnimatorRandom().SetSeed(kParticleAnimatorRandomSeed);
    GetEllipsoidParticleEmitterRandom().SetSeed(kEllipsoidParticleEmitterRandomSeed);
    GetMeshParticleEmitterRandom().SetSeed(kMeshParticleEmitterRandomSeed);
    GetParticleEmitterRandom().SetSeed(kParticleEmitterRandomSeed);
}

namespace
{
// Takes the start-up time seed during static initialization rather than at
// the first script draw.
struct SeedAtStartup
{
    SeedAtStartup()
    {
        GetScriptingRandom();
        GetParticleAnimatorRandom();
        GetEllipsoidParticleEmitterRandom();
        GetMeshParticleEmitterRandom();
        GetParticleEmitterRandom();
    }
} s_SeedAtStartup;
}

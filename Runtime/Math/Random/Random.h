#pragma once
// The engine's pseudo-random generator: xorshift128 over four 32-bit words.
// Cheap and deterministic; every user owns its own instance, so sequences
// never interfere with one another.
#include <cstdint>

class XorshiftRandom
{
public:
    XorshiftRandom() { SetSeed(0); }
    explicit XorshiftRandom(uint32_t seed) { SetSeed(seed); }

    // Resets all four words from one seed (every product wraps modulo 2^32).
    void SetSeed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253U + 1U;
        z = y * 1812433253U + 1U;
        w = z * 1812433253U + 1U;
    }

    uint32_t Next()
    {
        uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // A float in 0 ... 1 with both ends reachable: the multiplier is the float
    // nearest to 1/8388607 (not 2^-23), so the largest 23-bit value gives 1.0.
    float GetFloat()
    {
        return static_cast<float>(Next() & 0x7FFFFFU) * 1.1920930e-07f;
    }

    // a when the unit draw is 1, b when it is 0; both bounds are reachable.
    float Range(float a, float b)
    {
        float t = GetFloat();
        return a * t + b * (1.0f - t);
    }

    // The script API reports the first word as the current seed; it moves
    // away from the seed that was set as soon as numbers are drawn.
    uint32_t GetSeed() const { return x; }

private:
    uint32_t x, y, z, w;
};

// The process-wide generator behind the script-facing random functions,
// seeded during static initialization with the calendar time in seconds;
// the player seeds it again from the device's date at start-up.
// Main thread only.
XorshiftRandom& GetScriptingRandom();

// The particle system's own generators, each shared by all instances of its
// user and seeded at start-up (and again at every level load) with a fixed
// number, so the same level always gives the same particles.
enum
{
    kParticleAnimatorRandomSeed = 2,
    kEllipsoidParticleEmitterRandomSeed = 3,
    kMeshParticleEmitterRandomSeed = 4,
    kParticleEmitterRandomSeed = 5,
};
XorshiftRandom& GetParticleAnimatorRandom();        // random force of all animators
XorshiftRandom& GetEllipsoidParticleEmitterRandom(); // ellipsoid emitters' particle setup
XorshiftRandom& GetMeshParticleEmitterRandom();      // mesh emitters' particle setup
XorshiftRandom& GetParticleEmitterRandom();          // emission rate of all emitters

// Seeds the four particle generators with their fixed seeds again.
void ReseedParticleRandomGenerators();
// Seeds them with the given numbers, in the order of the getters above.
void SeedParticleRandomGenerators(int animator, int ellipsoidEmitter, int meshEmitter, int emitter);

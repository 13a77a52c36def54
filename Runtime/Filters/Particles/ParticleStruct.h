#pragma once
// The particle record, its script-side value, the argument block of an
// explicit emission and the per-frame block an emitter shares with its
// animator, collider and renderer.
#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Vector3.h"

// One live particle. Kept contiguous and plain: removal copies the last
// record into the freed slot.
struct Particle
{
    Vector3f position;    // world space, or the emitter's local space
    Vector3f velocity;    // units per second, in the position's space
    float size;           // quad edge length, world units
    float rotation;       // radians
    float angularVelocity; // radians per second
    float energy;         // remaining life, seconds
    float startEnergy;    // life at birth, seconds
    ColorRGBA32 color;
};

typedef std::vector<Particle> ParticleArray;

// What scripts read and write through the particles property: angles in
// degrees and the colour as floats (15 floats).
struct ScriptParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;        // degrees
    float angularVelocity; // degrees per second
    float energy;
    float startEnergy;
    ColorRGBAf color;
};
static_assert(sizeof(ScriptParticle) == 15 * sizeof(float), "scripts see 15 floats");

// The argument block of a script's explicit emission.
struct InternalEmitParticleArguments
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float energy;
    ColorRGBAf color;
    float rotation;        // degrees
    float angularVelocity; // degrees per second
};

// Filled by the emitter at the start of its frame step and handed by
// reference to the animator, the collider and the renderer.
struct ParticleSystemInfo
{
    // Around the particles' positions, in the particles' space.
    MinMaxAABB aabb;
    float maxEmitterParticleSize;
    // The renderer pads its bounds with this; the animator raises it for growing particles.
    float maxParticleSize;
    float maxEnergy;
    bool useWorldSpace;
    // Emission was on in some frame step since the emitter was last deactivated.
    bool hadEverEmitOn;
    bool isEmitOn;
};

// The particle limit of every emitter, kept by every path that adds particles.
enum { kMaxParticleCount = 16250 };

// Removes particle i by moving the last one into its slot (the order is not kept).
inline void KillParticle(ParticleArray& particles, size_t i)
{
    particles[i] = particles.back();
    particles.pop_back();
}

// The inverse of Deg2Rad, in the order of operations scripts rely on.
inline float Rad2DegForScript(float radians) { return radians * 0.5f / kPI * 360.0f; }

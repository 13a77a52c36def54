#pragma once
// Whole particle lists between the emitter's records and the values scripts
// read and write: angles between radians and degrees, colours between bytes
// and floats. Every path gives the bits the one-by-one conversions give
// (Deg2Rad, Rad2DegForScript, ColorRGBAfToRGBA32, ColorRGBA32ToRGBAf); the
// vector paths only do the same operations on several lanes at once.
#include <cstddef>

#include "Runtime/Filters/Particles/ParticleStruct.h"

enum ParticleConversionPath
{
    kParticleConversionOneByOne,
    kParticleConversionSSE2,
    kParticleConversionAVX2,
};

// Whether this build and this processor can run the path.
bool IsParticleConversionPathAvailable(ParticleConversionPath path);
// The fastest available path, chosen once.
ParticleConversionPath GetFastestParticleConversionPath();

// Converts count script values into records at out, in order, leaving out
// the values whose energy is not above 0 (the next kept one takes the
// place); the start energy is raised to the energy when smaller. The bounds
// grow by the position of every value, the dropped ones too, in order.
// out has room for count records (a dropped value is written, then
// overwritten). Returns the number of records kept.
size_t ConvertScriptParticles(const ScriptParticle* values, size_t count, Particle* out, MinMaxAABB& bounds,
                              ParticleConversionPath path);
inline size_t ConvertScriptParticles(const ScriptParticle* values, size_t count, Particle* out, MinMaxAABB& bounds)
{
    return ConvertScriptParticles(values, count, out, bounds, GetFastestParticleConversionPath());
}

// Converts count records into script values at out, in order.
void ConvertParticlesForScript(const Particle* particles, size_t count, ScriptParticle* out,
                               ParticleConversionPath path);
inline void ConvertParticlesForScript(const Particle* particles, size_t count, ScriptParticle* out)
{
    ConvertParticlesForScript(particles, count, out, GetFastestParticleConversionPath());
}

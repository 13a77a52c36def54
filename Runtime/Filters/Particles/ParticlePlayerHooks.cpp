/*
 * Holds one shared hook table, all null until set, replaced whole.
 */
#include "Runtime/Filters/Particles/ParticlePlayerHooks.h"

namespace
{
ParticlePlayerHooks gPlayerHooks = {};
} // namespace

ParticlePlayerHooks SetParticlePlayerHooks(const ParticlePlayerHooks& hooks)
{
    // Copied before the overwrite, so callers can restore it.
    const ParticlePlayerHooks previous = gPlayerHooks;
    gPlayerHooks = hooks;
    return previous;
}

const ParticlePlayerHooks& GetParticlePlayerHooks()
{
    return gPlayerHooks;
}

#pragma once
// What particles ask of the player above them, which installs it at
// start-up: the queued renderers' update that follows the emitters after a
// level load, and the delayed destruction an autodestructing animator asks
// for (and a trail renderer whose trail has died out). A null entry is
// skipped.
class Object;

struct ParticlePlayerHooks
{
    void (*updateQueuedRenderers)();
    void (*destroyObjectDelayed)(Object* object, float delay);
};
// Returns the previous hooks.
ParticlePlayerHooks SetParticlePlayerHooks(const ParticlePlayerHooks& hooks);
const ParticlePlayerHooks& GetParticlePlayerHooks();

/*
 * Keeps one process-wide copy of the hooks, null until set; readers get a reference to it.
 */
#include "Runtime/Terrain/TerrainHooks.h"

namespace
{
TerrainGameObjectHooks gHooks = { nullptr, nullptr };
} // namespace

void SetTerrainGameObjectHooks(const TerrainGameObjectHooks& hooks)
{
    gHooks = hooks;
}

const TerrainGameObjectHooks& GetTerrainGameObjectHooks()
{
    return gHooks;
}

#pragma once
// What the terrain areas need of the player's game-object utilities
// (Runtime/Misc, above them): the tree imposter's camera object is made and
// destroyed through these. The player installs them at class registration;
// until then they are null.
#include <string>

class GameObject;
class Object;

struct TerrainGameObjectHooks
{
    // A new game object with the hide flags, its Transform and the named
    // components besides (a null-terminated list, or null).
    GameObject* (*createGameObjectWithHideFlags)(const std::string& name, int hideFlags, const char* const* componentNames);
    bool (*destroyObjectImmediateChecked)(Object* object, bool force);
};

void SetTerrainGameObjectHooks(const TerrainGameObjectHooks& hooks);
const TerrainGameObjectHooks& GetTerrainGameObjectHooks();

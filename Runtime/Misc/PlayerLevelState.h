#pragma once
// The player's level state: the loaded level and the objects kept across
// level loads, and the main-thread half of a single-level switch.
#include <set>
#include <string>
#include <vector>

class Object;

struct LoadedLevelState
{
    int loadedLevelIndex = -1;
    std::set<int> keptObjects;
};

LoadedLevelState& GetLoadedLevelState();
void ResetLevelState(int levelIndex);
int GetLoadedLevel();
void DontDestroyOnLoad(Object* object);
// Only while the world is playing, and for an existing object.
void DontDestroyOnLoadIfPlaying(Object* object);

// Run on the main thread when a single-level load integrates: the kept
// objects (and what they reference) survive, the previous scene goes, the
// new level's managers join and "OnLevelWasLoaded" goes to every active game object.
void PlayerIntegrateLoadedLevel(int levelIndex, const std::string& levelPath, const std::vector<int>& managers);

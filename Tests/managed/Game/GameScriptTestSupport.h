#pragma once
// The script host of the game's script tests: the engine's assemblies, the
// game's three script assemblies in their order and the game's C# test
// scripts (Tests/Managed/Game) after them.
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Runtime/Mono/MonoTestEnvironment.h"

inline std::vector<std::string> GameTestAssemblies()
{
    std::vector<std::string> paths;
    std::istringstream game(ZORVA_GAME_ASSEMBLIES);
    for (std::string path; std::getline(game, path, '|');)
        paths.push_back(path);
    paths.push_back(ZORVA_GAME_TEST_SCRIPTS);
    return paths;
}

// Call from a namespace-scope initializer of each test file.
inline bool AddGameScriptEnvironment()
{
    return AddMonoTestEnvironmentWithScripts(GameTestAssemblies());
}

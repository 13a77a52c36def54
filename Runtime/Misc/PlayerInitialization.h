#pragma once
// The player's two engine initialisation steps (before and after the
// graphics device exists), the first level load, and the player shutdown.
// Main thread only; the failure lines go to the console, the caller decides
// what a failure means.
#include <string>

// The persistent manager on the data folder, the engine's classes and
// services, and the settings managers read from "mainData". contentsPath is
// the bundle folder, which holds "Data/zorva default resources". Fails as
// well, naming the file, when a file that "mainData" refers to (the first
// level's shared assets, the built-in resources) is missing or unreadable.
bool PlayerInitEngineNoGraphics(const std::string& dataPath, const std::string& contentsPath);
// Graphics-dependent statics, then every other global manager of "mainData".
bool PlayerInitEngineGraphics();
// Loads "mainData" as level 0 with "sharedassets0.assets" and integrates it
// before it returns; the time manager's clocks start again afterwards.
void PlayerLoadFirstLevel();

// Sets the quit flag, sends "OnApplicationQuit", tells the network side,
// releases the cursor and stops the loading thread. Nothing before the
// player settings exist.
void NotifyPlayerQuit();
// The player shutdown, after which the process ends. unloadScripts also
// destroys every object and shuts the script runtime down as far as the
// end of the process needs (Runtime/Mono/MonoManager.h).
void PlayerCleanup(bool unloadScripts);

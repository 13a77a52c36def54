#pragma once
// The engine as the loading targets need it: its classes and services, and
// the graphics statics (made while a persistent manager exists, as at
// start-up); each input then brings its own persistent manager.
#include <cstdio>

#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"

inline void StartEngineForLoading()
{
    // Corrupt input logs a lot; the console is not what is being tested.
    SetLogConsoleStreamForTests(std::fopen("/dev/null", "w"));
    InitializeEngine();
    InitPersistentManager();
    InitializeEngineGraphics();
    CleanupPersistentManager();
}

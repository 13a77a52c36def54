/*
 * Holds a constant table pairing symbol names with assembly names, and a flag that registration
 * sets; the symbols stay plain strings and are not resolved here.
 */
#include "Runtime/Mono/MonoModules.h"

#include "Runtime/Utilities/LogAssert.h"

namespace
{
const ScriptModule kScriptModules[] = {
    // The game's three script assemblies, in the order they are built.
    { "mono_aot_module_Game_First_info", "Game.First" },
    { "mono_aot_module_Game_Second_info", "Game.Second" },
    { "mono_aot_module_Game_info", "Game" },
    { "mono_aot_module_Boo_Lang_info", "Boo.Lang" },
    { "mono_aot_module_Mono_Security_info", "Mono.Security" },
    { "mono_aot_module_System_info", "System" },
    { "mono_aot_module_ZorvaEngine_info", "ZorvaEngine" },
    { "mono_aot_module_mscorlib_info", "mscorlib" },
};

// Nothing clears this, so a repeated registration only prints its line again.
bool gRegistered = false;
}

const ScriptModule* GetScriptModules(size_t& count)
{
    // Computed from the array's size, so adding a row updates the count.
    count = sizeof(kScriptModules) / sizeof(kScriptModules[0]);
    // Static storage: callers must not free it.
    return kScriptModules;
}

void RegisterScriptModules()
{
    gRegistered = true;
    ConsolePrintf("-> registered mono modules %p\n", static_cast<const void*>(kScriptModules));
}

bool AreScriptModulesRegistered()
{
    return gRegistered;
}

bool IsDirectScriptCallEnabled()
{
    return false;
}

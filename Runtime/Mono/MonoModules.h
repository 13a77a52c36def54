#pragma once
// The ahead-of-time compiled modules the device registers at process start.
// This runtime runs the assemblies in JIT mode and has no ahead-of-time-only
// mode, so the list is kept as data, in its order, and registering it only
// records it and leaves direct calls of compiled code off.
#include <cstddef>

struct ScriptModule
{
    // The module's exported information symbol on the device.
    const char* informationSymbol;
    const char* assembly;
};

// The eight modules in registration order.
const ScriptModule* GetScriptModules(size_t& count);

// Records the modules and prints "-> registered mono modules %p\n" with the
// address of the list. Called by main before the application runs.
void RegisterScriptModules();
bool AreScriptModulesRegistered();
// Direct calls of ahead-of-time compiled methods; never on here.
bool IsDirectScriptCallEnabled();

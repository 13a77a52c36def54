#include "Runtime/Mono/MonoModules.h"

#include "Runtime/Utilities/LogAssert.h"

namespace
{
const ScriptModule kScriptModules[] = {
    { "mono_aot_module_Assembly_CSharp_info", "Assembly-CSharp" },
    { "mono_aot_module_Assembly_ZorvaScript_firstpass_info", "Assembly-ZorvaScript-firstpass" },
    { "mono_aot_module_Assembly_ZorvaScript_info", "Assembly-ZorvaScript" },
    { "mono_aot_module_Boo_Lang_info", "Boo.Lang" },
    { "mono_aot_module_Mono_Security_info", "Mono.Security" },
    { "mono_aot_module_System_info", "System" },
    { "mono_aot_module_ZorvaEngine_info", "ZorvaEngine" },
    { "mono_aot_module_mscorlib_info", "mscorlib" },
};

bool gRegistered = false;
}

const ScriptModule* GetScriptModules(size_t& count)
{
    count = sizeof(kScriptModules) / sizeof(kScriptModules[0]);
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

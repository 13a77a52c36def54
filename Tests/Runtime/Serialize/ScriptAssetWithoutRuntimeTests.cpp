// Script assets read by a program that runs no script runtime (a tool that
// only reads files): a script manager read from a file is there, but no
// assembly is loaded, and a script's class is looked up without asking the
// runtime.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

TEST(ScriptAssetWithoutRuntime, AScriptFindsNoClassWhateverItsAssemblyIsNamed)
{
    MonoManager* manager = Object::Produce<MonoManager>();
    manager->SetAssemblyNames({ "ZorvaEngine.dll", "Game.dll" });
    SetManagerInContext(ManagerContext::kMonoManager, manager);
    const char* const assemblies[] = {
        "Game.dll",                                                       // listed, not loaded
        "Board, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null",   // a full display name
        "",
    };
    for (const char* assembly : assemblies)
    {
        SCOPED_TRACE(assembly);
        MonoScript* script = Object::Produce<MonoScript>();
        script->SetClassIdentity("Board", "Game", assembly, false);
        script->Rebuild();
        EXPECT_EQ(nullptr, script->GetClass());
        DestroySingleObject(script);
    }
    SetManagerInContext(ManagerContext::kMonoManager, nullptr);
    DestroySingleObject(manager);
}

// Loads arbitrary bytes as a serialized file held in memory blocks into a
// player started on the default game's bundle, with the script runtime and
// the game's assemblies loaded once: every object of the file read through
// the persistent manager, repaired and woken. Script assets, script
// behaviours and script managers are what this target is for: their reading
// resolves classes and makes managed objects. Whatever the bytes, a script
// asset bound to a class names that class, and a behaviour with a managed
// instance has it of its script's class.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/ExportGenerated/RegisterInternalCalls.h"
#include "Runtime/Misc/PlayerInitialization.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Fuzz/FuzzCheck.h"
#include "Fuzz/MemoryBlocks.h"
#include "Fuzz/ReadEveryObject.h"

namespace
{
const char* const kFuzzedPath = "sharedassets7.assets";

void CheckScript(const MonoScript& script)
{
    MonoClass* klass = script.GetClass();
    if (klass == nullptr)
        return;
    FuzzCheck(script.GetScriptClassName() == mono_class_get_name(klass));
    FuzzCheck(script.GetNameSpace() == mono_class_get_namespace(klass));
}

void CheckBehaviour(const MonoBehaviour& behaviour)
{
    MonoObject* instance = behaviour.GetInstance();
    if (instance == nullptr)
        return;
    FuzzCheck(behaviour.GetClass() != nullptr);
    FuzzCheck(mono_object_get_class(instance) == behaviour.GetClass());
    const MonoScript* script = behaviour.GetScript().Dereference();
    FuzzCheck(script != nullptr && script->GetClass() == behaviour.GetClass());
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string bundle = ZORVA_FUZZ_BUNDLE_DIR;
    const std::string data = AppendPathName(bundle, "Data");
    const std::string managed = AppendPathName(data, "Managed");
    SetApplicationBundleFolder(bundle);
    // As the player starts: the runtime, then the engine and the global
    // managers of "mainData", the script manager with the game's assemblies among them.
    FuzzCheck(InitializeMonoRuntime({ managed }, managed, &RegisterAllInternalCalls));
    FuzzCheck(PlayerInitEngineNoGraphics(data, bundle));
    FuzzCheck(PlayerInitEngineGraphics());
    FuzzCheck(GetMonoManager().GetEngineImage() != nullptr);
    // Corrupt input logs a lot; the console is not what is being tested
    // (the start-up's is).
    SetLogConsoleStreamForTests(std::fopen("/dev/null", "w"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    FuzzMemoryBlocks blocks(data, size);
    PersistentManager& manager = GetPersistentManager();
    if (!manager.LoadMemoryStream(kFuzzedPath, blocks.Table(), size, 0))
        return 0;

    std::vector<int> localIDs;
    std::vector<int> instanceIDs;
    if (manager.LoadFileObjectsThreaded(kFuzzedPath, localIDs, instanceIDs, -1, true) == 0)
    {
        manager.IntegrateAllThreadedObjects();
        for (int instanceID : instanceIDs)
        {
            Object* object = Object::FindInstanceInMemory(instanceID);
            if (object == nullptr)
                continue;
            if (object->IsDerivedFrom<MonoScript>())
                CheckScript(*static_cast<MonoScript*>(object));
            else if (object->IsDerivedFrom<MonoBehaviour>())
                CheckBehaviour(*static_cast<MonoBehaviour*>(object));
        }
        DestroyEveryObject(instanceIDs);
    }
    manager.UnloadStream(kFuzzedPath);
    return 0;
}

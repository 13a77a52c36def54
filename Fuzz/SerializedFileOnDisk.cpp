// Writes arbitrary bytes to a file on disk and loads every object of it
// through the persistent manager, as an asset file of the bundle is read:
// through the file's block cache (16 KB blocks, two of them kept, so a large
// input is read across evicted blocks), every object then repaired and
// woken by the integration. Whatever the bytes, the load either finds no
// file or gives objects of the classes the file's table names, each under
// the instance ID the manager mapped for it, with nothing left pending.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Fuzz/EngineStartup.h"
#include "Fuzz/FuzzCheck.h"
#include "Fuzz/ReadEveryObject.h"

namespace
{
const char* const kAssetPath = "fuzzed.assets";
std::string gFolder;

void RemoveFolder()
{
    DeleteFileOrDirectory(gFolder);
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/zorva-fuzz-XXXXXX";
    FuzzCheck(mkdtemp(pattern) != nullptr);
    gFolder = pattern;
    std::atexit(RemoveFolder);
    SetCurrentDirectory(gFolder);
    StartEngineForLoading();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    FuzzCheck(WriteBytesToFile(data, size, kAssetPath));

    InitPersistentManager();
    PersistentManager& manager = GetPersistentManager();
    std::vector<int> localIDs;
    std::vector<int> instanceIDs;
    // Object by object, as assets are: each keeps its stored identity.
    if (manager.LoadFileObjectsThreaded(kAssetPath, localIDs, instanceIDs, -1, false) == 0)
    {
        FuzzCheck(localIDs.size() == instanceIDs.size());
        manager.IntegrateAllThreadedObjects();
        FuzzCheck(!manager.HasPendingIntegration());
        for (size_t i = 0; i < instanceIDs.size(); ++i)
        {
            FuzzCheck(manager.PathAndLocalIDToInstanceID(kAssetPath, localIDs[i]) == instanceIDs[i]);
            const Object* object = Object::FindInstanceInMemory(instanceIDs[i]);
            if (object != nullptr)
                FuzzCheck(object->GetClassID() == manager.GetSerializedClassID(kAssetPath, localIDs[i]));
        }
        DestroyEveryObject(instanceIDs);
    }
    CleanupAllObjects();
    CleanupPersistentManager();
    return 0;
}

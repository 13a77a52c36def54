// Loads arbitrary bytes as a level held in memory blocks (as a level inside
// a downloaded bundle is): the level operation's read of the file and its
// main-thread finish of a single-level switch, with the integration, the
// manager collection and the unloading of unused assets that come with it.
// Whatever the bytes, the load either finds no file or loads what it can.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Fuzz/EngineStartup.h"
#include "Fuzz/MemoryBlocks.h"

namespace
{
const char* const kLevelPath = "BuildPlayer-Fuzzed";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartEngineForLoading();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    FuzzMemoryBlocks blocks(data, size);

    InitPersistentManager();
    if (GetPersistentManager().LoadMemoryStream(kLevelPath, blocks.Table(), size, 0))
    {
        // Performed here rather than on the loading thread: without shared
        // assets nothing waits for integration before the level is read.
        PreloadLevelOperation* operation = PreloadLevelOperation::Create(kLevelPath, "", -1, PreloadLevelOperation::kLoadLevel, true);
        operation->Perform();
        operation->IntegrateMainThread();
        GetPreloadManager().Shutdown();
        operation->Release();
    }
    CleanupAllObjects();
    CleanupPersistentManager();
    return 0;
}

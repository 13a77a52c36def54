// Opens arbitrary bytes as a serialized file held in memory blocks and reads
// every object it lists, through the classes the engine has built, then
// repairs and wakes them as a load does. Whatever the bytes, opening either
// fails cleanly or gives a table whose objects read within their ranges, are
// of their entries' classes and survive their repair and wake-up.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Fuzz/MemoryBlocks.h"
#include "Fuzz/ReadEveryObject.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
void StartEngineClasses()
{
    // Corrupt input logs a lot; the console is not what is being tested.
    SetLogConsoleStreamForTests(std::fopen("/dev/null", "w"));
    StartClassRegistryForTests();
    RegisterDefaultTagsAndLayers();
    SetManagerInContext(ManagerContext::kNotificationManager, Object::Produce<NotificationManager>());
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartEngineClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    FuzzMemoryBlocks blocks(data, size);

    SerializedFile file;
    if (!file.InitializeMemoryBlocks(blocks.Table(), size, 0, kSerializedFileOptions))
        return 0;
    ReadRepairAndWake(file);
    return 0;
}

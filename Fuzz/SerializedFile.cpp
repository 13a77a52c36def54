// Opens arbitrary bytes as a serialized file held in memory blocks and reads
// every object it lists, through the classes the engine has built. Whatever
// the bytes, opening either fails cleanly or gives a table whose objects
// read within their ranges.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Classes reached only through their factories, pulled into the program.
__attribute__((used)) ClassCallback* const kFuzzedClasses[] = {
    &Transform::RegisterClass,
    &TextAsset::RegisterClass,
};

void StartEngineClasses()
{
    SetMainThreadID(GetCurrentThreadID());
    // Corrupt input logs a lot; the console is not what is being tested.
    SetLogConsoleStreamForTests(std::fopen("/dev/null", "w"));
    RegisterAllClasses();
    Object::InitializeAllClasses();
    GetManagerContext().InitializeClassIDs();
    GetMessageHandler().InitializeMessageIdentifiers();
    Object::CallInitializeClassCallbacks();
    GetMessageHandler().BuildHandlerTables();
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
    // The stream as a download keeps it: a table of fixed-size blocks.
    std::vector<std::vector<std::uint8_t> > blocks;
    for (size_t i = 0; i < size; i += MemoryCacherReadBlocks::kBlockSize)
        blocks.emplace_back(data + i, data + std::min(size, i + size_t(MemoryCacherReadBlocks::kBlockSize)));
    std::vector<std::uint8_t*> table;
    for (std::vector<std::uint8_t>& block : blocks)
        table.push_back(block.data());

    SerializedFile file;
    if (!file.InitializeMemoryBlocks(table.empty() ? nullptr : table.data(), size, 0, kSerializedFileOptions))
        return 0;

    std::vector<int32_t> fileIDs;
    file.GetAllFileIDs(fileIDs);
    for (int32_t fileID : fileIDs)
    {
        Object* object = nullptr;
        file.ReadObject(fileID, 0, kCreateObjectDefault, false, object);
        DestroySingleObject(object);
    }
    return 0;
}

#pragma once
// Reads every object a serialized file lists, as a load does: each object
// produced and read within its byte range, then every object of the batch
// repaired (CheckConsistency) before any of them wakes (PostLoad, in the
// load's list order). Checks that each object is of the class its table
// entry names and is the one the instance-ID map knows. The objects that
// are still there afterwards are destroyed by ID (waking or repairing one
// may have destroyed another).
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/PostLoadQueue.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Fuzz/FuzzCheck.h"

// The wake-up mode of objects read straight on the main thread.
const int kFuzzPostLoadMode = 1;

inline void DestroyEveryObject(const std::vector<int>& instanceIDs)
{
    for (int instanceID : instanceIDs)
        DestroySingleObject(Object::FindInstanceInMemory(instanceID));
}

inline void RepairAndWake(const std::vector<int>& instanceIDs)
{
    for (int instanceID : instanceIDs)
        if (Object* object = Object::FindInstanceInMemory(instanceID))
            object->CheckConsistency();
    PostLoadQueue queue;
    queue.Reserve(instanceIDs.size());
    for (int instanceID : instanceIDs)
        if (Object* object = Object::FindInstanceInMemory(instanceID))
            queue.Add(*object, 0, 0);
    queue.PostLoadAllSorted(kFuzzPostLoadMode);
}

// Reads straight from the file (no persistent manager in between).
inline void ReadRepairAndWake(SerializedFile& file)
{
    std::vector<int32_t> fileIDs;
    file.GetAllFileIDs(fileIDs);
    std::vector<int> instanceIDs;
    for (int32_t fileID : fileIDs)
    {
        Object* object = nullptr;
        file.ReadObject(fileID, 0, kCreateObjectDefault, false, object);
        if (object == nullptr)
            continue;
        FuzzCheck(object->GetClassID() == file.GetClassID(fileID));
        FuzzCheck(Object::FindInstanceInMemory(object->GetInstanceID()) == object);
        instanceIDs.push_back(object->GetInstanceID());
    }
    RepairAndWake(instanceIDs);
    DestroyEveryObject(instanceIDs);
}

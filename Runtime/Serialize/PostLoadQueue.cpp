/*
 * Files new objects into lists by class and runs the post-load of one list after another. Entries
 * hold instance IDs, not pointers, so each object is looked up again just before its turn. Running
 * does not empty the lists.
 */
#include "Runtime/Serialize/PostLoadQueue.h"

#include <algorithm>

#include "Runtime/BaseClasses/BaseObject.h"

PostLoadQueue::List PostLoadQueue::ListForClass(int classID)
{
    if (classID == ClassID(MonoBehaviour))
        return kScripts;
    if (classID == ClassID(TerrainData))
        return kTerrainData;
    // The exact class tests come before the derived-from test: a Rigidbody is also a Component and
    // would otherwise land in kGameObjectsAndComponents.
    if (classID == ClassID(Rigidbody))
        return kRigidbodies;
    if (classID == ClassID(GameObject) || Object::IsClassDerivedFrom(classID, ClassID(Component)))
        return kGameObjectsAndComponents;
    return kAssets;
}

void PostLoadQueue::Reserve(size_t count)
{
    for (std::vector<Entry>& list : m_Lists)
        list.reserve(count);
}

void PostLoadQueue::Add(Object& object, int32_t userWord, uint8_t userByte)
{
    const int classID = object.GetClassID();
    m_Lists[ListForClass(classID)].push_back({ object.GetInstanceID(), classID, userWord, userByte });
}

void PostLoadQueue::Run(std::vector<Entry>& list, int mode)
{
    // Only what is still in memory: an object destroyed by an earlier
    // post-load must not be read again from its file.
    for (const Entry& entry : list)
        if (Object* object = Object::FindInstanceInMemory(entry.instanceID))
            object->PostLoad(mode);
}

void PostLoadQueue::PostLoadAll(int mode)
{
    for (std::vector<Entry>& list : m_Lists)
        Run(list, mode);
}

void PostLoadQueue::PostLoadAllSorted(int mode)
{
    for (std::vector<Entry>& list : m_Lists)
    {
        // The sort stays within one list, so the order between classes still holds.
        std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.instanceID < b.instanceID; });
        Run(list, mode);
    }
}

/*
 * Clones in passes that share one table of source and clone instance IDs. CloneObjectImpl gathers
 * the sources, makes a blank clone of each, fills the clones through a memory stream and last
 * redirects their references, so that the clones exist before one points at another. The callers
 * then set the name, and where asked the position and rotation, before PostLoadClonedObjects wakes
 * the set; code that runs on waking thus finds the final values. A caller of
 * InstantiateObjectNoPostLoad has to keep the table and do that last step itself.
 */
#include "Runtime/Misc/CloneObject.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/BlockMemoryCacher.h"
#include "Runtime/Serialize/PostLoadQueue.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/BlockArena.h"

namespace
{
typedef std::vector<Object*, BaseAllocatorAdapter<Object*> > ObjectList;

// The remap functor flags of cloning: fields marked kClearReferenceMask are
// cleared; without kRemapClearUnstoredReferences outside objects stay referenced.
const int kCloneRemapFunctorFlags = 6;

// Reads a game object's fields with its active flag forced on: every cloned
// game object is active, whatever its source was.
class ActiveGameObjectReader : public BinaryStreamReader
{
public:
    explicit ActiveGameObjectReader(int options) : BinaryStreamReader(options) {}

    // Hides the base Transfer rather than overriding it, since a member template can't be virtual:
    // it takes effect only where the reader's static type is this class. The base reads first, so
    // the stream moves on before the value is replaced.
    template<class T> void Transfer(T& data, const char* name, int metaFlags = 0)
    {
        BinaryStreamReader::Transfer(data, name, metaFlags);
        if constexpr (std::is_integral<T>::value)
            if (std::strcmp(name, "m_IsActive") == 0)
                data = 1;
    }
};

void CollectGameObjectAndComponents(GameObject& go, ObjectList& objects)
{
    objects.push_back(&go);
    for (int i = 0; i < go.GetComponentCount(); ++i)
        if (Component* component = go.GetComponentPtrAtIndex(i))
            objects.push_back(component);
}

// A transform without a game object ends its branch, and its children are not collected either.
void CollectTransformHierarchy(Transform& transform, ObjectList& objects)
{
    GameObject* go = transform.GetGameObjectPtr();
    if (go == nullptr)
        return;
    CollectGameObjectAndComponents(*go, objects);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectTransformHierarchy(*child, objects);
}

// Null for an asset and for a component that has no game object; CloneObjectImpl then copies that
// object alone.
GameObject* RootGameObjectOf(Object& object)
{
    if (object.GetClassID() == ClassID(GameObject))
        return static_cast<GameObject*>(&object);
    if (object.IsDerivedFrom<Component>())
        return static_cast<Component&>(object).GetGameObjectPtr();
    return nullptr;
}

void CopyThroughMemory(Object& source, Object& clone, BlockMemoryCacher& cacher)
{
    BinaryStreamWriter writer(0);
    writer.Init(cacher);
    source.TransferWrite(writer);
    std::uint64_t length = 0;
    writer.CompleteWriting(&length);

    if (clone.GetClassID() == ClassID(GameObject))
    {
        ActiveGameObjectReader reader(0);
        reader.Init(cacher, 0, length);
        TransferObjectBase(static_cast<GameObject&>(clone), reader);
        reader.End();
        return;
    }
    BinaryStreamReader reader(0);
    reader.Init(cacher, 0, length);
    clone.TransferRead(reader);
    reader.End();
}

// "Enemy" becomes "Enemy(Clone)", without a space; cloning that again gives "Enemy(Clone)(Clone)".
void AppendCloneSuffix(Object& clone)
{
    const std::string name = std::string(clone.GetName()) + "(Clone)";
    clone.SetName(name.c_str());
}
}

CloneRemapTable MakeCloneRemapTable()
{
    return CloneRemapTable(BaseAllocatorAdapter<InstanceIDRemapPair>(GetFrameScratchAllocator()));
}

void CollectHierarchyForCloning(GameObject& root, ObjectList& objects)
{
    if (Transform* transform = root.QueryComponent<Transform>())
        CollectTransformHierarchy(*transform, objects);
    else
        CollectGameObjectAndComponents(root, objects);
}

// The table should come in empty, since every pair in it is copied and remapped. For a component
// the whole hierarchy below its game object is cloned, and the result is the clone of that
// component.
Object* CloneObjectImpl(Object& source, CloneRemapTable& table)
{
    ObjectList sources{ BaseAllocatorAdapter<Object*>(GetFrameScratchAllocator()) };
    sources.reserve(64);
    if (GameObject* root = RootGameObjectOf(source))
        CollectHierarchyForCloning(*root, sources);
    else
        sources.push_back(&source);

    {
        Object::AutoLockInstanceIDMap lock;
        for (Object* object : sources)
        {
            // An object that can't be produced gets no pair, so its source is not copied.
            Object* clone = Object::ProduceObject(object->GetClassID(), 0, &GetDefaultAllocator(), kCreateObjectDefaultNoLock);
            if (clone != nullptr)
                table.push_back(InstanceIDRemapPair(object->GetInstanceID(), clone->GetInstanceID()));
        }
    }
    // Pairs (30, 7) and (10, 8) become (10, 8), (30, 7); the binary search for the source's clone
    // below needs this order.
    std::sort(table.begin(), table.end());

    TemporaryAllocator scratch(&GetFrameArena());
    {
        BlockMemoryCacher cacher(&scratch);
        for (const InstanceIDRemapPair& pair : table)
        {
            Object* from = Object::FindOrLoadObject(pair.first);
            Object* clone = Object::FindOrLoadObject(pair.second);
            if (from != nullptr && clone != nullptr)
                CopyThroughMemory(*from, *clone, cacher);
        }
    }

    // Comes after the copying, because the fields just read still hold the sources' IDs.
    for (const InstanceIDRemapPair& pair : table)
        if (Object* clone = Object::FindOrLoadObject(pair.second))
            RemapObjectReferences(*clone, table.data(), table.size(), kCloneRemapFunctorFlags);

    CloneRemapTable::const_iterator found = std::lower_bound(table.begin(), table.end(), source.GetInstanceID(),
        [](const InstanceIDRemapPair& entry, int id) { return entry.first < id; });
    if (found == table.end() || found->first != source.GetInstanceID())
        return nullptr;
    return Object::FindOrLoadObject(found->second);
}

Object* CloneObject(Object& source)
{
    CloneRemapTable table = MakeCloneRemapTable();
    Object* clone = CloneObjectImpl(source, table);
    if (clone != nullptr)
        AppendCloneSuffix(*clone);
    PostLoadClonedObjects(table);
    return clone;
}

Object* InstantiateObjectNoPostLoad(Object& source, const Vector3f& position, const Quaternionf& rotation,
                                    CloneRemapTable& table)
{
    Object* clone = CloneObjectImpl(source, table);
    if (clone == nullptr)
        return nullptr;
    AppendCloneSuffix(*clone);
    // A cloned component's game object is reached through its remapped reference, so it is the
    // cloned one that is moved and not the source's.
    if (GameObject* go = RootGameObjectOf(*clone))
    {
        if (Transform* transform = go->QueryComponent<Transform>())
        {
            transform->SetPosition(position);
            transform->SetRotation(rotation);
        }
    }
    return clone;
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    CloneRemapTable table = MakeCloneRemapTable();
    Object* clone = InstantiateObjectNoPostLoad(source, position, rotation, table);
    PostLoadClonedObjects(table);
    return clone;
}

// The clones are all queued before the first is woken. One that no longer resolves is skipped.
void PostLoadClonedObjects(const CloneRemapTable& table)
{
    PostLoadQueue queue;
    queue.Reserve(table.size());
    for (const InstanceIDRemapPair& pair : table)
    {
        Object* clone = Object::FindOrLoadObject(pair.second);
        if (clone == nullptr)
            continue;
        clone->SetHideFlags(0);
        queue.Add(*clone, 0, 0);
    }
    queue.PostLoadAll(4);
}

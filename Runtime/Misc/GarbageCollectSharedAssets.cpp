#include "Runtime/Misc/GarbageCollectSharedAssets.h"

#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ScriptingInterface.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kKeepAliveHideFlag = 4;
const int kFollowReferencesTransferFlags = 0x2002000;
const int kMarkingGameObjectBugLine = 537;

bool HasFlag(const Object& object, int flag)
{
    return (object.GetTemporaryFlags() & flag) != 0;
}

void AddFlags(Object& object, int flags)
{
    object.SetTemporaryFlags(object.GetTemporaryFlags() | flags);
}

bool IsScriptBehaviour(const Object& object)
{
    return object.GetClassID() == ClassID(MonoBehaviour);
}

// The reference visitor of the pass: it marks what it is shown and keeps the
// objects whose own references are still to be followed.
class GarbageCollector : public GenerateIDFunctor
{
public:
    virtual void VisitReference(int instanceID)
    {
        if (instanceID == 0)
            return;
        // An unloaded asset stays unloaded: only objects in memory count.
        Object* object = Object::FindInstanceInMemory(instanceID);
        if (object == nullptr || HasFlag(*object, kGCReached))
            return;
        Mark(*object);
    }

    int GenerateInstanceID(int oldInstanceID, int) override
    {
        VisitReference(oldInstanceID);
        return oldInstanceID;
    }

    void Mark(Object& object)
    {
        if (object.SkipReferenceCollection())
        {
            AddFlags(object, kGCReached | kGCProcessed);
            return;
        }
        AddFlags(object, kGCReached);
        m_Pending.push_back(&object);
    }

    void Follow(const std::vector<Object*>& roots, bool expandGameObjects)
    {
        for (Object* root : roots)
        {
            if (expandGameObjects && root->GetClassID() == ClassID(GameObject) && !root->IsPersistent())
            {
                GameObject& go = *static_cast<GameObject*>(root);
                AddFlags(go, kGCReached | kGCProcessed);
                for (int i = 0; i < go.GetComponentCount(); ++i)
                {
                    Object* component = go.GetComponentPtrAtIndex(i);
                    if (component == nullptr || HasFlag(*component, kGCReached))
                        continue;
                    // A scene transform is followed too: in a sound scene it
                    // leads only to other scene objects, which are roots
                    // anyway, but a damaged file can hang a transform that no
                    // scene game object lists below one, and deleting it would
                    // leave its parent pointing at freed memory.
                    Mark(*component);
                }
            }
            else if (!HasFlag(*root, kGCReached))
            {
                Mark(*root);
            }
        }

        ReferenceRemapTransfer transfer(this, kFollowReferencesTransferFlags, false);
        while (!m_Pending.empty())
        {
            Object* object = m_Pending.back();
            m_Pending.pop_back();
            if (object == nullptr)
                continue;
            object->TransferRemap(transfer);
            AddFlags(*object, kGCReached | kGCProcessed);
        }
    }

private:
    std::vector<Object*> m_Pending;
};

// Collects the references an object holds, without loading anything.
class ReferenceCollector : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int oldInstanceID, int) override
    {
        if (oldInstanceID != 0)
            ids.push_back(oldInstanceID);
        return oldInstanceID;
    }
    std::vector<int> ids;
};

// Deletes an unreached game object and those of its components that are in
// memory, without messages. A component list read from a damaged file may
// name the game object itself, another game object, an asset, or a
// component that something reachable still uses: only unreached components
// go with it.
void DeleteUnreachedGameObject(GameObject& go)
{
    ReferenceCollector components;
    ReferenceRemapTransfer transfer(&components, kFollowReferencesTransferFlags, false);
    go.TransferRemap(transfer);
    for (int id : components.ids)
    {
        Object* component = Object::FindInstanceInMemory(id);
        if (component != nullptr && component != &go && component->IsDerivedFrom<Component>() &&
            !HasFlag(*component, kGCProcessed))
            Object::DeleteWithAllocator(component);
    }
    Object::DeleteWithAllocator(&go);
}

int CountLoadedObjects()
{
    return Object::FindAllDerivedObjects(ClassID(Object), nullptr, false);
}
} // namespace

void GarbageCollectSharedAssets(bool collectScriptReferences)
{
    // Every loaded object.
    std::vector<Object*> objects;
    const int objectsBefore = CountLoadedObjects();
    Object::FindAllDerivedObjects(ClassID(Object), &objects, false);

    // Flags cleared; the roots are scene game objects, asset bundles and what
    // is kept alive; objects with a wrapper noted.
    std::vector<Object*> roots;
    std::vector<Object*> wrapped;
    std::vector<int> gameObjects;
    for (Object* object : objects)
    {
        object->SetTemporaryFlags(0);
        if (object->GetManagedWrapper() != nullptr)
            wrapped.push_back(object);
        const int classID = object->GetClassID();
        const bool keptAlive = (object->GetHideFlags() & kKeepAliveHideFlag) != 0;
        if (classID == ClassID(GameObject))
        {
            gameObjects.push_back(object->GetInstanceID());
            if (!object->IsPersistent() || keptAlive)
                roots.push_back(object);
        }
        else if (classID == ClassID(AssetBundle) || keptAlive)
        {
            roots.push_back(object);
        }
    }

    // The managers are roots too.
    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        if (context.m_Managers[slot] != nullptr)
            roots.push_back(context.m_Managers[slot]);

    // Everything the roots reach is marked.
    GarbageCollector collector;
    collector.Follow(roots, true);

    // Script objects reachable only from scripts survive the script
    // collection; their wrappers show which.
    std::vector<Object*> weakened;
    for (Object* object : wrapped)
        if (!(IsScriptBehaviour(*object) && HasFlag(*object, kGCProcessed)))
            weakened.push_back(object);
    for (Object* object : weakened)
        object->WeakenWrapperHandle();
    LoadingScriptingInterface& scripting = GetLoadingScriptingInterface();
    scripting.CollectGarbage();

    // The wrappers strong again: what scripts still hold is marked; a script
    // behaviour whose wrapper went has lost its script.
    for (Object* object : weakened)
    {
        const bool alive = object->RestoreStrongWrapperHandle();
        if (alive && collectScriptReferences && !HasFlag(*object, kGCReached))
            collector.Mark(*object);
        if (IsScriptBehaviour(*object) && object->GetManagedWrapper() == nullptr)
            AddFlags(*object, kGCScriptLost);
    }

    // Everything the newly marked objects reach is marked.
    collector.Follow(std::vector<Object*>(), false);

    // The sweep reloads and closes files under the map lock, so the
    // persistent manager's mutex is taken first, as everywhere else.
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent != nullptr)
        persistent->GetMutex().Lock();
    Object::LockInstanceIDMap();

    // Game objects nothing reached go with their components.
    for (int id : gameObjects)
    {
        Object* go = Object::FindInstanceInMemory(id);
        if (go != nullptr && go->GetClassID() == ClassID(GameObject) && !HasFlag(*go, kGCProcessed))
            DeleteUnreachedGameObject(*static_cast<GameObject*>(go));
    }

    // What is left unreached: objects to unload, behaviours without a game object, behaviours that lost their script.
    std::vector<int> unloadList;
    std::vector<int> behaviourList;
    std::vector<int> reloadList;
    objects.clear();
    Object::FindAllDerivedObjects(ClassID(Object), &objects, false);
    for (Object* object : objects)
    {
        if (!IsScriptBehaviour(*object))
        {
            if (HasFlag(*object, kGCProcessed))
                continue;
            if (object->GetClassID() == ClassID(GameObject))
                LogMessageString("Marking game object for unloading BUG", 0, ZORVA_SOURCE_FILE, kMarkingGameObjectBugLine,
                                 kLogModeError, object->GetInstanceID(), 0);
            else
                unloadList.push_back(object->GetInstanceID());
            continue;
        }
        Component& behaviour = *static_cast<Component*>(object);
        if (behaviour.GetGameObjectPtr() == nullptr && !HasFlag(behaviour, kGCProcessed))
        {
            behaviourList.push_back(behaviour.GetInstanceID());
        }
        else if (HasFlag(behaviour, kGCScriptLost))
        {
            if (behaviour.GetGameObjectPtr() != nullptr)
                scripting.ReleaseScriptInstance(behaviour);
            reloadList.push_back(behaviour.GetInstanceID());
        }
    }

    // Behaviours without a game object go once their script lets them.
    for (int id : behaviourList)
    {
        Object* behaviour = Object::FindInstanceInMemory(id);
        if (behaviour != nullptr && scripting.PrepareBehaviourForUnload(*behaviour))
            Object::DeleteWithAllocator(behaviour);
    }

    // The unreached objects go, unless kept alive. They go before any
    // behaviour is read again: a loaded transform whose game object was not
    // loaded stays here after its parent went with its own game object, its
    // father link left dangling, and a read that loads the parent again
    // must meet the child fresh from its file, not that stale copy.
    for (int id : unloadList)
    {
        Object* object = Object::FindInstanceInMemory(id);
        if (object == nullptr || HasFlag(*object, kGCProcessed) || (object->GetHideFlags() & kKeepAliveHideFlag) != 0)
            continue;
        Object::DeleteWithAllocator(object);
    }

    // Behaviours that lost their script go without a game object, else are read again from their file.
    for (int id : reloadList)
    {
        Object* object = PPtr<Object>::FromInstanceID(id).Dereference();
        if (object == nullptr)
            continue;
        if (static_cast<Component*>(object)->GetGameObjectPtr() == nullptr)
            Object::DeleteWithAllocator(object);
        else if (persistent != nullptr)
            persistent->ReloadFromDisk(object);
    }

    const int objectsNow = CountLoadedObjects();
    ConsolePrintf("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                  objectsBefore - objectsNow, objectsNow);

    // Files that hold no loaded object close.
    if (persistent != nullptr)
        persistent->UnloadUnusedStreams();

    Object::UnlockInstanceIDMap();
    if (persistent != nullptr)
        persistent->GetMutex().Unlock();
}

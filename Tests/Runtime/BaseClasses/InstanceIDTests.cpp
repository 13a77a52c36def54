#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Tests/Runtime/BaseClasses/ObjectModelTestSupport.h"

TEST(InstanceIDs, RunTimeIDsAreNegativeEvenAndStepByTwo)
{
    GameObject* a = NewGameObject();
    GameObject* b = NewGameObject();
    EXPECT_LT(a->GetInstanceID(), 0);
    EXPECT_EQ(0, a->GetInstanceID() % 2);
    // IDs count downwards by two, so if a has -12, b must have -14. This holds only while nothing
    // else creates an object between the two calls.
    EXPECT_EQ(a->GetInstanceID() - 2, b->GetInstanceID());
    EXPECT_EQ(a, Object::FindInstanceInMemory(a->GetInstanceID()));
    EXPECT_EQ(b, Object::FindInstanceInMemory(b->GetInstanceID()));
    DestroySingleObject(a);
    DestroySingleObject(b);
}

TEST(InstanceIDs, RegisteringAPresentIDKeepsTheFirstObject)
{
    Object* first = Object::ProduceObject(ClassID(GameObject), 7002, nullptr, kCreateObjectDefault);
    // ID 7002 is taken by now, so this object carries the ID while the map goes on naming the
    // first one. Nothing refuses the creation, and the caller still owns the second object.
    Object* second = Object::ProduceObject(ClassID(GameObject), 7002, nullptr, kCreateObjectDefault);
    EXPECT_EQ(first, Object::FindInstanceInMemory(7002));
    // Destroying the unregistered twin leaves the registered object findable.
    DestroySingleObject(second);
    EXPECT_EQ(first, Object::FindInstanceInMemory(7002));
    DestroySingleObject(first);
    // With the registered object gone the ID is free; the twin destroyed earlier does not take its
    // place.
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(7002));
}

namespace
{
// Keeps released memory so that a test can read what the destructor left.
class KeepingAllocator : public ZorvaDefaultAllocator
{
public:
    void Deallocate(void* p) override
    {
        idAfterDestruction = static_cast<Object*>(p)->GetInstanceID();
        ZorvaDefaultAllocator::Deallocate(p);
    }
    // Starts at a value other than 0, so the test's expectation of 0 can only be met if Deallocate
    // ran and read a cleared ID.
    int idAfterDestruction = 12345;
};
}

TEST(InstanceIDs, DestroyingForgetsTheIDAndClearsIt)
{
    KeepingAllocator allocator;
    Object* object = Object::ProduceObject(ClassID(GameObject), 0, &allocator, kCreateObjectDefault);
    // Taken while the object is alive, because the map has to be asked for this ID after the
    // object is gone.
    const int id = object->GetInstanceID();
    DestroySingleObject(object);
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(id));
    EXPECT_EQ(0, allocator.idAfterDestruction);
    // Both ways of destroying must accept null and do nothing.
    DestroySingleObject(nullptr);
    Object::DestroyObjectLocked(nullptr);
}

TEST(InstanceIDs, DestroyingAPersistentObjectHasThePersistentManagerForgetIt)
{
    RecordingPersistentManager persistent;
    // Declared after the manager it points to, so it is destroyed first and the manager outlives
    // its installation.
    ScopedPersistentManager installed(&persistent);
    Object* object = Object::ProduceObject(ClassID(GameObject), 6002, nullptr, kCreateObjectDefault);
    // This flag is what brings the manager into the destruction. The recorded call ends in
    // "destroy", whereas unloading by ID ends in "keep".
    object->SetIsPersistent(true);
    DestroySingleObject(object);
    EXPECT_EQ(std::vector<std::string>({ "MakeObjectUnpersistent 6002 destroy" }), persistent.calls);
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(6002));
}

TEST(InstanceIDs, UnloadObjectByID)
{
    RecordingPersistentManager persistent;
    ScopedPersistentManager installed(&persistent);

    Object* persistentObject = Object::ProduceObject(ClassID(GameObject), 6004, nullptr, kCreateObjectDefault);
    persistentObject->SetIsPersistent(true);
    Object* runTimeObject = NewGameObject();
    const int runTimeID = runTimeObject->GetInstanceID();

    // Three cases: 6004 is loaded and persistent, so the manager is told and the object goes; the
    // run-time object is destroyed without a call to the manager; 6006 has no object in memory,
    // yet the manager is still told.
    Object::UnloadObjectByID(6004);
    Object::UnloadObjectByID(runTimeID);
    Object::UnloadObjectByID(6006);

    // The file keeps the object; only loaded persistent objects and unloaded IDs reach the manager.
    EXPECT_EQ(std::vector<std::string>({ "MakeObjectUnpersistent 6004 keep", "MakeObjectUnpersistent 6006 keep" }), persistent.calls);
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(6004));
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(runTimeID));
}

TEST(PPtr, DereferenceFindsInMemoryThenLoads)
{
    RecordingPersistentManager persistent;
    persistent.loadable[5002] = ClassID(GameObject);
    ScopedPersistentManager installed(&persistent);

    // An empty reference and a negative ID that is not in memory both give null without asking the
    // manager, since run-time objects have no file to be loaded from. The empty call list below
    // proves it.
    EXPECT_EQ(nullptr, PPtr<GameObject>().Dereference());
    EXPECT_EQ(nullptr, Object::LoadPersistentObject(-20));
    EXPECT_EQ(nullptr, PPtr<GameObject>::FromInstanceID(-20).Dereference());
    EXPECT_TRUE(persistent.calls.empty());

    PPtr<GameObject> reference = PPtr<GameObject>::FromInstanceID(5002);
    // The conversion to a plain pointer dereferences. 5002 is not in memory yet, so this is the
    // step that loads it.
    GameObject* loaded = reference;
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(5002, loaded->GetInstanceID());
    EXPECT_EQ(loaded, reference.Dereference());
    // One read for two dereferences: the second found the object in memory.
    EXPECT_EQ(std::vector<std::string>({ "ReadObject 5002" }), persistent.calls);

    // 5004 is neither in memory nor among the loadable IDs, so the failed load shows up as null.
    EXPECT_EQ(nullptr, PPtr<GameObject>::FromInstanceID(5004).Dereference());
    DestroySingleObject(loaded);
}

TEST(PPtr, AReferenceToAnotherClassIsNull)
{
    GameObject* go = NewGameObject();
    EXPECT_EQ(go, PPtr<Object>(go).Dereference());
    // The ID does name a live object, but a GameObject is not a Component, so the typed reference
    // gives null instead of a wrongly cast pointer.
    EXPECT_EQ(nullptr, PPtr<Component>::FromInstanceID(go->GetInstanceID()).Dereference());
    DestroySingleObject(go);
}

TEST(ImmediatePtr, ResolvesATaggedIDOnce)
{
    // One word holds either the object's pointer or a tagged ID, so whether it is resolved has to
    // be read from the word itself.
    static_assert(sizeof(ImmediatePtr<Component>) == sizeof(void*), "pointer-sized");
    GameObject* go = NewGameObject();

    ImmediatePtr<GameObject> direct(go);
    EXPECT_TRUE(direct.IsResolved());
    EXPECT_EQ(go, direct.Resolve());
    EXPECT_EQ(go->GetInstanceID(), direct.GetInstanceID());

    ImmediatePtr<GameObject> tagged;
    tagged.SetInstanceID(go->GetInstanceID());
    EXPECT_FALSE(tagged.IsResolved());
    // Asking for the pointer this way does not trigger a lookup; only Resolve below swaps the ID
    // for the pointer.
    EXPECT_EQ(nullptr, tagged.GetPointerIfResolved());
    EXPECT_EQ(go->GetInstanceID(), tagged.GetInstanceID());
    EXPECT_EQ(go, tagged.Resolve());
    EXPECT_TRUE(tagged.IsResolved());
    EXPECT_EQ(go, tagged.GetPointerIfResolved());

    ImmediatePtr<GameObject> missing;
    // No object has this ID. Resolving still counts as done and leaves null behind, so the ID is
    // lost and reads as 0 from then on.
    missing.SetInstanceID(-999998);
    EXPECT_EQ(nullptr, missing.Resolve());
    EXPECT_TRUE(missing.IsResolved());
    EXPECT_EQ(0, missing.GetInstanceID());

    // Positive IDs and negative IDs both survive the tag.
    ImmediatePtr<GameObject> positive;
    positive.SetInstanceID(123456);
    EXPECT_EQ(123456, positive.GetInstanceID());
    DestroySingleObject(go);
}

TEST(InstanceIDs, FindAllDerivedObjectIDsListsInAscendingOrder)
{
    GameObject* go = NewGameObject();
    std::vector<Object*> made = { AddNew<TestComponent>(*go), AddNew<TestDerivedComponent>(*go) };
    // 8002 is made before 8000, and the run-time IDs above fall as they are made, so creation
    // order cannot pass for ascending order.
    made.push_back(Object::ProduceObject(kTestComponentClassID, 8002, nullptr, kCreateObjectDefault));
    made.push_back(Object::ProduceObject(kTestScriptComponentClassID, 8000, nullptr, kCreateObjectDefault));

    std::vector<int> ids;
    const int count = Object::FindAllDerivedObjectIDs(ClassID(Component), &ids, true);
    EXPECT_EQ((int)ids.size(), count);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    for (Object* o : made)
        EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), o->GetInstanceID()));
    EXPECT_EQ(ids.end(), std::find(ids.begin(), ids.end(), go->GetInstanceID()));
    // Without a list the matches are only counted, and the count must agree with the filled list.
    EXPECT_EQ(count, Object::FindAllDerivedObjectIDs(ClassID(Component), nullptr, false));

    std::vector<Object*> objects;
    // The object list must follow the same order as the ID list, which lets the loop compare them
    // index by index.
    EXPECT_EQ(count, Object::FindAllDerivedObjects(ClassID(Component), &objects, true));
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(ids[i], objects[i]->GetInstanceID());

    std::vector<TestComponent*> typed;
    Object::FindObjectsOfType(typed);
    // A lower bound, because the search covers the whole program and not just the objects made
    // here.
    EXPECT_GE(typed.size(), 3u);

    for (Object* o : made)
        DestroySingleObject(o);
    DestroySingleObject(go);
}

TEST(InstanceIDs, AvailabilityAndClearingLoadedIDs)
{
    RecordingPersistentManager persistent;
    persistent.loadable[5010] = ClassID(GameObject);
    ScopedPersistentManager installed(&persistent);
    GameObject* go = NewGameObject();

    // An ID is available if its object is in memory or the manager could load it. 5010 passes
    // without being loaded; 5012, an unused negative ID and 0 do not.
    EXPECT_TRUE(Object::IsObjectAvailable(go->GetInstanceID()));
    EXPECT_TRUE(Object::IsObjectAvailable(5010));
    EXPECT_FALSE(Object::IsObjectAvailable(5012));
    EXPECT_FALSE(Object::IsObjectAvailable(-999998));
    EXPECT_FALSE(Object::IsObjectAvailable(0));

    int ids[] = { go->GetInstanceID(), 5010, -999998 };
    // The caller holds the map's lock around the call, so the map cannot change while the IDs are
    // checked.
    Object::LockInstanceIDMap();
    Object::ClearLoadedInstanceIDs(ids, 3);
    Object::UnlockInstanceIDMap();
    // Only IDs with an object in memory are zeroed. 5010 could be loaded but is not, so it stays,
    // as does the ID that names nothing.
    EXPECT_EQ(0, ids[0]);
    EXPECT_EQ(5010, ids[1]);
    EXPECT_EQ(-999998, ids[2]);
    DestroySingleObject(go);
}

TEST(InstanceIDs, FindOrLoadObjectOffTheMainThreadReadsThreaded)
{
    RecordingPersistentManager persistent;
    persistent.loadable[5020] = ClassID(GameObject);
    ScopedPersistentManager installed(&persistent);
    GameObject* go = NewGameObject();

    Object* foundOnWorker = nullptr;
    Object* loadedOnWorker = nullptr;
    std::thread worker([&] {
        foundOnWorker = Object::FindOrLoadObject(go->GetInstanceID());
        loadedOnWorker = Object::FindOrLoadObject(5020);
    });
    // The results are written by the worker, so they may be read only after the join.
    worker.join();
    EXPECT_EQ(go, foundOnWorker);
    ASSERT_NE(nullptr, loadedOnWorker);
    EXPECT_EQ(std::vector<std::string>({ "ReadObjectThreaded 5020" }), persistent.calls);
    // The threaded read leaves registration to the main thread.
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(5020));
    // Done by hand here in place of the main thread's later step. From now on 5020 is found in
    // memory, and the lookup below makes no further read.
    Object::RegisterInstanceID(loadedOnWorker);

    persistent.calls.clear();
    EXPECT_EQ(loadedOnWorker, Object::FindOrLoadObject(5020));
    EXPECT_TRUE(persistent.calls.empty());
    DestroySingleObject(loadedOnWorker);
    DestroySingleObject(go);
}

TEST(TransferScratchVector, NestedTransfersNeverShareStorageAndLargeOnesAreNotKept)
{
    // Remembers only the address, to recognise the same storage when the next vector of this type
    // is made.
    const int* kept = nullptr;
    {
        TransferScratchVector<int> outer;
        outer.Get().assign(8, 1);
        kept = outer.Get().data();
    }
    {
        TransferScratchVector<int> outer;
        EXPECT_TRUE(outer.Get().empty());
        // Eight elements fit the capacity left by the first block, so nothing is reallocated and
        // equal addresses prove reuse.
        outer.Get().resize(8, 2);
        EXPECT_EQ(kept, outer.Get().data()); // the storage came back
        {
            // The outer vector is still in use, so this one must get storage of its own; otherwise
            // its threes would overwrite the outer twos checked below.
            TransferScratchVector<int> inner;
            EXPECT_TRUE(inner.Get().empty());
            inner.Get().assign(8, 3);
            EXPECT_NE(outer.Get().data(), inner.Get().data());
        }
        EXPECT_EQ(std::vector<int>(8, 2), outer.Get());
    }
    {
        TransferScratchVector<int> big;
        big.Get().assign(100000, 4);
    }
    TransferScratchVector<int> next;
    EXPECT_TRUE(next.Get().empty());
    // The 100000-element buffer was released instead of being kept for reuse, so one huge transfer
    // does not hold its memory for good.
    EXPECT_LT(next.Get().capacity(), 100000u);
}

TEST(InstanceIDs, DestroyImmediateForbiddenFlag)
{
    EXPECT_FALSE(Object::IsDestroyImmediateForbidden());
    Object::SetDestroyImmediateForbidden(true);
    EXPECT_TRUE(Object::IsDestroyImmediateForbidden());
    // The flag is static and shared by all tests, so it has to be put back.
    Object::SetDestroyImmediateForbidden(false);
    EXPECT_FALSE(Object::IsDestroyImmediateForbidden());
}

TEST(InstanceIDs, ReferencesConvertThroughThePersistentManager)
{
    // Both start at -1 so that the zeros expected below must have been written. With no manager
    // installed, each conversion yields 0.
    int fileID = -1, pathID = -1;
    InstanceIDToLocalIdentifier(2004, fileID, pathID);
    EXPECT_EQ(0, fileID);
    EXPECT_EQ(0, pathID);
    EXPECT_EQ(0, LocalIdentifierToInstanceID(2, 5));

    RecordingPersistentManager persistent;
    ScopedPersistentManager installed(&persistent);
    InstanceIDToLocalIdentifier(2004, fileID, pathID);
    // The expected numbers fit ID = file * 1000 + path * 2: 2004 splits into file 2 and path 2,
    // and file 2 with path 5 gives 2010.
    EXPECT_EQ(2, fileID);
    EXPECT_EQ(2, pathID);
    EXPECT_EQ(2010, LocalIdentifierToInstanceID(2, 5));
}

namespace
{
// Gives distinct made-up addresses, 0x1000 for 1 and 0x2000 for 2, which the tests only compare.
// Do not pass 0: it gives null, which means unbind.
ScriptingObjectPtr FakeWrapper(int n) { return reinterpret_cast<ScriptingObjectPtr>(static_cast<intptr_t>(0x1000 * n)); }

// Installs a scripting interface for one scope. The destructor sets null and not the previous
// interface, so two of these must not be nested.
class ScopedScripting
{
public:
    explicit ScopedScripting(ScriptingInterface* s) { SetScriptingInterface(s); }
    ~ScopedScripting() { SetScriptingInterface(nullptr); }
};
}

TEST(ManagedWrapper, BindAndUnbind)
{
    RecordingScriptingInterface scripting;
    ScopedScripting installed(&scripting);
    GameObject* go = NewGameObject();

    // Unbinding an object that has no wrapper must not reach the scripting side.
    go->SetManagedWrapper(nullptr);
    EXPECT_TRUE(scripting.calls.empty());

    go->SetManagedWrapper(FakeWrapper(1));
    EXPECT_EQ(FakeWrapper(1), go->GetManagedWrapper());
    EXPECT_EQ(1u, go->GetWrapperHandle());
    // The second member of a recorded handle is true for a weak handle and false for a strong one.
    EXPECT_FALSE(scripting.handles[1].second);

    go->SetManagedWrapper(nullptr);
    // The wrapper's cached native pointer is cleared before the handle is freed, while the handle
    // can still lead to the wrapper.
    EXPECT_EQ(std::vector<std::string>({ "NewPinnedHandle", "ClearCachedNativePointer", "FreeHandle" }), scripting.calls);
    EXPECT_EQ(nullptr, go->GetManagedWrapper());
    EXPECT_EQ(0u, go->GetWrapperHandle());

    // Destruction unbinds a bound wrapper.
    go->SetManagedWrapper(FakeWrapper(2));
    scripting.calls.clear();
    DestroySingleObject(go);
    EXPECT_EQ(std::vector<std::string>({ "ClearCachedNativePointer", "FreeHandle" }), scripting.calls);
    EXPECT_TRUE(scripting.handles.empty());
}

TEST(ManagedWrapper, WeakenAndRestore)
{
    RecordingScriptingInterface scripting;
    ScopedScripting installed(&scripting);
    GameObject* go = NewGameObject();

    // With nothing bound there is no handle to weaken or restore, so both calls leave the
    // scripting side alone.
    go->WeakenWrapperHandle();
    EXPECT_FALSE(go->RestoreStrongWrapperHandle());
    EXPECT_TRUE(scripting.calls.empty());

    // A wrapper that is still alive is bound again.
    go->SetManagedWrapper(FakeWrapper(3));
    go->WeakenWrapperHandle();
    // While the handle is weak the object reports no wrapper, but it keeps a handle through which
    // the wrapper can be found again.
    EXPECT_EQ(nullptr, go->GetManagedWrapper());
    ASSERT_NE(0u, go->GetWrapperHandle());
    EXPECT_TRUE(scripting.handles[go->GetWrapperHandle()].second);
    EXPECT_TRUE(go->RestoreStrongWrapperHandle());
    EXPECT_EQ(FakeWrapper(3), go->GetManagedWrapper());
    // The handle is asked for again, since restoring may have replaced it with another one.
    EXPECT_FALSE(scripting.handles[go->GetWrapperHandle()].second);

    // One the collector took is gone.
    go->WeakenWrapperHandle();
    scripting.Collect(FakeWrapper(3));
    // Restoring fails once the wrapper is collected, and the weak handle is freed at the same
    // time, so none is left over.
    EXPECT_FALSE(go->RestoreStrongWrapperHandle());
    EXPECT_EQ(nullptr, go->GetManagedWrapper());
    EXPECT_EQ(0u, go->GetWrapperHandle());
    EXPECT_TRUE(scripting.handles.empty());
    DestroySingleObject(go);
}

TEST(InstanceIDs, TheMapsReservedKeysNameNothing)
{
    // -1 and -2 mark empty and deleted buckets; an object claiming them stays out of the map.
    Object* claimsDeleted = Object::ProduceObject(ClassID(GameObject), -2, nullptr, kCreateObjectDefault);
    GameObject* go = NewGameObject();
    for (int id : { 0, -1, -2 })
        EXPECT_EQ(nullptr, Object::FindInstanceInMemory(id)) << id;
    // An ordinary object is still found, so the one claiming -2 has not upset the table.
    EXPECT_EQ(go, Object::FindInstanceInMemory(go->GetInstanceID()));
    DestroySingleObject(claimsDeleted);
    DestroySingleObject(go);
}

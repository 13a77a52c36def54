/*
 * Checks which objects the collection of unused assets deletes and which it leaves. The tests
 * build small object graphs, run the collection and look objects up by instance ID, because a
 * pointer to a deleted object can no longer be used. Scene components act as the roots from which
 * assets are reached, next to hide flags, manager slots and, on request, live script wrappers. A
 * fake script runtime stands in for the last of these, with a list of wrappers that count as
 * unreachable.
 */
#include <map>
#include <set>

#include "Tests/Runtime/Serialize/Loading/LoadingTestSupport.h"

#include "Runtime/BaseClasses/ScriptingInterface.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// A script runtime whose collector takes the wrappers the test lets go of.
class RecordingScriptRuntime : public ScriptingInterface, public LoadingScriptingInterface
{
public:
    uint32_t NewPinnedHandle(ScriptingObjectPtr object) override { return NewHandle(object, false); }
    uint32_t NewWeakHandle(ScriptingObjectPtr object) override { return NewHandle(object, true); }
    ScriptingObjectPtr GetHandleTarget(uint32_t handle) override
    {
        // An unknown or freed handle gives null, just as a weak handle does once its wrapper was
        // collected.
        std::map<uint32_t, std::pair<ScriptingObjectPtr, bool> >::const_iterator found = handles.find(handle);
        return found == handles.end() ? nullptr : found->second.first;
    }
    void FreeHandle(uint32_t handle) override { handles.erase(handle); }
    void ClearCachedNativePointer(ScriptingObjectPtr) override {}

    void* GetCurrentDomain() override { return nullptr; }
    void AttachCurrentThread(void*) override {}
    void DetachCurrentThread() override {}
    // Weakly held wrappers that scripts no longer reach are collected.
    void CollectGarbage() override
    {
        // Pinned handles keep their target even if it is listed as unreachable. A weak handle
        // stays in the map with a null target, so its owner can still ask for it and free it.
        ++collections;
        for (std::map<uint32_t, std::pair<ScriptingObjectPtr, bool> >::value_type& h : handles)
            if (h.second.second && unreachable.count(h.second.first) != 0)
                h.second.first = nullptr;
    }
    void ReleaseScriptInstance(Object&) override {}
    bool PrepareBehaviourForUnload(Object&) override { return true; }

    // Maps a handle to its wrapper and to whether it is held weakly (true) or pinned (false).
    std::map<uint32_t, std::pair<ScriptingObjectPtr, bool> > handles;
    std::set<ScriptingObjectPtr> unreachable;
    // Starts at 1, so that 0 is not handed out as a handle.
    uint32_t nextHandle = 1;
    int collections = 0;

private:
    uint32_t NewHandle(ScriptingObjectPtr object, bool weak)
    {
        handles[nextHandle] = std::make_pair(object, weak);
        return nextHandle++;
    }
};

ScriptingObjectPtr FakeWrapper(int n)
{
    // Makes distinct, non-null values 16 bytes apart, 0x1010 for 1 and 0x1020 for 2. They point at
    // no object: the fake runtime compares and stores them but must not dereference them.
    return reinterpret_cast<ScriptingObjectPtr>(static_cast<uintptr_t>(0x1000 + 16 * n));
}

class GarbageCollectTest : public LoadingTest
{
protected:
    // The component hangs on a scene object, which makes its target reachable for the collection.
    // A null target gives a component that keeps nothing alive.
    LoadingTestComponent* NewSceneComponent(Object* target)
    {
        GameObject* go = NewGameObjectForTests("Scene");
        LoadingTestComponent* component = Object::Produce<LoadingTestComponent>();
        go->AddComponentInternal(component);
        component->m_Target = PPtr<Object>(target);
        return component;
    }
};
}

TEST_F(GarbageCollectTest, RunTimeAssetsSurviveOnlyWhenReachedOrKeptAlive)
{
    StandInMaterial* unused = Object::Produce<StandInMaterial>();
    StandInMaterial* used = Object::Produce<StandInMaterial>();
    StandInMaterial* kept = Object::Produce<StandInMaterial>();
    // This flag value alone keeps the material, as nothing refers to it.
    kept->SetHideFlags(4);
    LoadingTestAsset* chained = Object::Produce<LoadingTestAsset>();
    LoadingTestAsset* holder = Object::Produce<LoadingTestAsset>();
    // Puts the second asset two steps from the scene, component to holder to chained, so the
    // collection has to follow references held by assets as well as by components.
    holder->m_References.push_back(PPtr<Object>(chained));
    NewSceneComponent(used);
    NewSceneComponent(holder);
    // Read before the collection, since the object is gone afterwards.
    const int unusedID = unused->GetInstanceID();

    GarbageCollectSharedAssets(true);
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(unusedID));
    EXPECT_EQ(used, Object::FindInstanceInMemory(used->GetInstanceID()));
    EXPECT_EQ(kept, Object::FindInstanceInMemory(kept->GetInstanceID()));
    EXPECT_EQ(chained, Object::FindInstanceInMemory(chained->GetInstanceID()));
    // The two mark bits may stay set on a survivor; other temporary flags must be clear again.
    EXPECT_EQ(0, used->GetTemporaryFlags() & ~(kGCReached | kGCProcessed));
}

TEST_F(GarbageCollectTest, AnUnreferencedPrefabGoesWithItsComponents)
{
    {
        FixtureFile file;
        LoadingTestComponent* a = Object::Produce<LoadingTestComponent>();
        file.AddGameObject(1, "PrefabA", { { 2, a } });
        LoadingTestComponent* b = Object::Produce<LoadingTestComponent>();
        file.AddGameObject(3, "PrefabB", { { 4, b } });
        file.Write("prefabs.assets");
    }
    PersistentManager& pm = GetPersistentManager();
    GameObject* a = PPtr<GameObject>::FromInstanceID(pm.PathAndLocalIDToInstanceID("prefabs.assets", 1)).Dereference();
    GameObject* b = PPtr<GameObject>::FromInstanceID(pm.PathAndLocalIDToInstanceID("prefabs.assets", 3)).Dereference();
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    // Both IDs are noted while the prefab still exists. Only the second prefab gets a reference
    // from the scene, so the first has to go as a whole, component included.
    const int aComponent = a->GetComponentPtrAtIndex(0)->GetInstanceID();
    const int aID = a->GetInstanceID();
    NewSceneComponent(b);

    GarbageCollectSharedAssets(true);
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(aID));
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(aComponent));
    ASSERT_EQ(b, Object::FindInstanceInMemory(b->GetInstanceID()));
    EXPECT_NE(nullptr, b->GetComponentPtrAtIndex(0));
    // A deleted persistent object keeps its identity and loads again.
    EXPECT_NE(nullptr, PPtr<GameObject>::FromInstanceID(aID).Dereference());
}

TEST_F(GarbageCollectTest, TheConsoleLineCountsWhatWasUnloadedAndWhatIsLeft)
{
    // Ten objects: a scene object with its transform and a component that
    // refers to an asset chain, a kept asset, a manager, and three unused.
    LoadingTestAsset* end = Object::Produce<LoadingTestAsset>();
    LoadingTestAsset* start = Object::Produce<LoadingTestAsset>();
    start->m_References.push_back(PPtr<Object>(end));
    NewSceneComponent(start);
    Object::Produce<LoadingTestAsset>()->SetHideFlags(4);
    // The manager has no referrer either; its slot in the manager context is what keeps it.
    SetManagerInContext(ManagerContext::kAudioManager, Object::Produce<StandInAudioManager>());
    for (int i = 0; i < 3; ++i)
        Object::Produce<StandInMaterial>();
    // The sum is 3 for the scene object, 2 for the chain, 1 kept, 1 manager and 3 unused. The
    // console line below has to report the last 3 as unloaded and 7 as left.
    ASSERT_EQ(10, CountLoaded(ClassID(Object)));

    LogCapture capture;
    GarbageCollectSharedAssets(true);
    EXPECT_EQ(7, CountLoaded(ClassID(Object)));
    EXPECT_EQ("\nUnloading 3 unused Assets to reduce memory usage. Loaded Objects now: 7.\n"
              "Unloading 0 Unused Serialized files (Serialized files now loaded: 0 / Dirty serialized files: 0)\n",
              capture.ConsoleText());
}

TEST_F(GarbageCollectTest, AReferenceToAnUnloadedAssetDoesNotLoadIt)
{
    {
        FixtureFile file;
        file.Add<LoadingTestAsset>(1, "OnDisk");
        file.Write("ondisk.assets");
    }
    const int onDisk = GetPersistentManager().PathAndLocalIDToInstanceID("ondisk.assets", 1);
    // Sets the reference by instance ID alone, so the asset is referred to without having been
    // read from its file.
    NewSceneComponent(nullptr)->m_Target.SetInstanceID(onDisk);
    GarbageCollectSharedAssets(true);
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(onDisk));
}

TEST_F(GarbageCollectTest, ObjectsHeldOnlyByLiveScriptObjectsSurvive)
{
    RecordingScriptRuntime runtime;
    SetScriptingInterface(&runtime);
    SetLoadingScriptingInterface(&runtime);
    StandInTexture2D* fieldOfScript = Object::Produce<StandInTexture2D>();
    StandInTexture2D* forgotten = Object::Produce<StandInTexture2D>();
    fieldOfScript->SetManagedWrapper(FakeWrapper(1));
    forgotten->SetManagedWrapper(FakeWrapper(2));
    // Marks the second wrapper as one that scripts have let go of; the first stays reachable.
    runtime.unreachable.insert(FakeWrapper(2));
    const int forgottenID = forgotten->GetInstanceID();
    const int fieldOfScriptID = fieldOfScript->GetInstanceID();

    // With false, wrappers count for nothing, so the reachable one cannot save its texture and
    // both go.
    GarbageCollectSharedAssets(false);
    // Without script references the live wrapper does not keep its object.
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(fieldOfScriptID));
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(forgottenID));

    StandInTexture2D* again = Object::Produce<StandInTexture2D>();
    again->SetManagedWrapper(FakeWrapper(3));
    GarbageCollectSharedAssets(true);
    ASSERT_EQ(again, Object::FindInstanceInMemory(again->GetInstanceID()));
    // The wrapper has to be attached to the surviving object again after the collection, not just
    // the object kept.
    EXPECT_EQ(FakeWrapper(3), again->GetManagedWrapper());
    // One script collection for each of the two calls, so it also runs when script references are
    // not followed.
    EXPECT_EQ(2, runtime.collections);
    // The runtime is a local of this test. Objects with wrappers are deleted while it is still
    // installed, and both global pointers are cleared before it goes out of scope.
    DeleteAllObjects();
    SetScriptingInterface(nullptr);
    SetLoadingScriptingInterface(nullptr);
}

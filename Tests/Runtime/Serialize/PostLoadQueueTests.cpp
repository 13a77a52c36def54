/*
 * Checks the order in which a PostLoadQueue calls PostLoad on the objects added to it. The class
 * ID of an object picks its list, and the lists run one after another. Probes that can pose as any
 * class write their instance IDs to one shared vector, which the tests compare with the expected
 * order. That vector lives as long as the program, so a test clears it right before running a
 * queue.
 */
#include "Runtime/Serialize/PostLoadQueue.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <new>

namespace
{
std::vector<int>& PostLoadOrder()
{
    static std::vector<int> order;
    return order;
}

// Stands in for objects of any class: the queue goes by GetClassID.
class QueueProbe : public Object
{
public:
    QueueProbe(BaseAllocator* allocator, int mode) : Object(allocator, mode) {}
    int GetClassID() const override { return classID; }
    // Records the call in the shared order and keeps the mode, which shows that the argument of
    // PostLoadAll reaches the object.
    void PostLoad(int mode) override
    {
        PostLoadOrder().push_back(GetInstanceID());
        lastMode = mode;
    }
    int classID = 0;
    // Starts at -1, so a probe that was not run differs from one run with a mode used here.
    int lastMode = -1;
};

// A persistent manager that would read any object again from its file.
class RecordingPersistence : public PersistentManagerInterface
{
public:
    Object* ReadObject(int instanceID) override
    {
        // Reading gives a new live probe instead of null. A queue that asked the manager for a
        // missing object would therefore leave an entry in reads and also run one PostLoad too
        // many.
        reads.push_back(instanceID);
        return MakeProbeForRead();
    }
    Object* ReadObjectThreaded(int instanceID) override { return ReadObject(instanceID); }
    bool CanLoadObject(int) override { return true; }
    void MakeObjectUnpersistent(int, UnpersistMode) override {}
    int LocalIdentifierToInstanceID(int, int) override { return 0; }
    void InstanceIDToLocalIdentifier(int, int& fileID, int& pathID) override { fileID = pathID = 0; }
    std::vector<int> reads;

private:
    // Defined further down because it needs MakeProbe, which in turn needs the complete
    // QueueProbe.
    static Object* MakeProbeForRead();
};

QueueProbe* MakeProbe(int classID)
{
    // The memory comes from the same allocator that is passed to the constructor, so the object
    // knows the allocator it belongs to. Tests end a probe with DestroySingleObject and not with
    // delete.
    void* memory = GetDefaultAllocator().Allocate(sizeof(QueueProbe));
    QueueProbe* probe = new (memory) QueueProbe(&GetDefaultAllocator(), kCreateObjectDefault);
    probe->classID = classID;
    // The queue and the recorded order both work with instance IDs, so a probe needs one before it
    // is added.
    Object::AssignNewInstanceID(probe);
    return probe;
}

Object* RecordingPersistence::MakeProbeForRead()
{
    return MakeProbe(ClassID(Texture2D));
}

TEST(PostLoadQueue, ListsFollowTheClassOrder)
{
    struct ClassCase
    {
        int classID;
        PostLoadQueue::List list;
    };
    const ClassCase cases[] = {
        { ClassID(MonoBehaviour), PostLoadQueue::kScripts },
        { ClassID(TerrainData), PostLoadQueue::kTerrainData },
        { ClassID(Rigidbody), PostLoadQueue::kRigidbodies },
        { ClassID(GameObject), PostLoadQueue::kGameObjectsAndComponents },
        { ClassID(Transform), PostLoadQueue::kGameObjectsAndComponents },
        { ClassID(Camera), PostLoadQueue::kGameObjectsAndComponents },
        { ClassID(Texture2D), PostLoadQueue::kAssets },
        { ClassID(TagManager), PostLoadQueue::kAssets },
        { ClassID(EditorExtension), PostLoadQueue::kAssets },
    };
    // The class ID is printed on failure because the loop would otherwise not tell which row was
    // wrong.
    for (const ClassCase& c : cases)
        EXPECT_EQ(PostLoadQueue::ListForClass(c.classID), c.list) << c.classID;
}

TEST(PostLoadQueue, RunsAssetsRigidBodiesComponentsThenScripts)
{
    QueueProbe* script = MakeProbe(ClassID(MonoBehaviour));
    QueueProbe* rigidbody = MakeProbe(ClassID(Rigidbody));
    QueueProbe* transform = MakeProbe(ClassID(Transform));
    QueueProbe* terrain = MakeProbe(ClassID(TerrainData));
    QueueProbe* texture = MakeProbe(ClassID(Texture2D));
    QueueProbe* gone = MakeProbe(ClassID(Texture2D));

    PostLoadQueue queue;
    queue.Reserve(8);
    // The script goes in first and the assets last, so running in insertion order would fail the
    // check. Terrain data has a list of its own that runs after the components and before the
    // scripts.
    for (QueueProbe* probe : { script, rigidbody, transform, terrain, texture, gone })
        queue.Add(*probe, 7, 1);
    EXPECT_EQ(queue.GetList(PostLoadQueue::kAssets).size(), 2u);
    EXPECT_EQ(queue.GetList(PostLoadQueue::kScripts)[0].userWord, 7);
    // The ID has to be saved before the object is destroyed, since the failure message below still
    // prints it.
    const int goneID = gone->GetInstanceID();
    DestroySingleObject(gone);

    // A gone object is not read again from its file.
    PersistentManagerInterface* previous = GetPersistentManagerInterface();
    RecordingPersistence persistence;
    // The manager is global and the recording one lives on the stack, so the previous one is put
    // back as soon as the queue has run.
    SetPersistentManagerInterface(&persistence);
    PostLoadOrder().clear();
    queue.PostLoadAll(4);
    SetPersistentManagerInterface(previous);
    EXPECT_TRUE(persistence.reads.empty());
    const std::vector<int> expected = { texture->GetInstanceID(), rigidbody->GetInstanceID(), transform->GetInstanceID(),
                                        terrain->GetInstanceID(), script->GetInstanceID() };
    EXPECT_EQ(PostLoadOrder(), expected) << "an entry whose object is gone is skipped (" << goneID << ")";
    EXPECT_EQ(script->lastMode, 4);

    for (QueueProbe* probe : { script, rigidbody, transform, terrain, texture })
        DestroySingleObject(probe);
}

TEST(PostLoadQueue, SortedFormRunsEachListByInstanceID)
{
    QueueProbe* first = MakeProbe(ClassID(GameObject));
    QueueProbe* second = MakeProbe(ClassID(GameObject));
    // Run-time IDs step downwards: the later probe has the lower ID.
    ASSERT_LT(second->GetInstanceID(), first->GetInstanceID());

    PostLoadQueue unsorted;
    unsorted.Add(*first, 0, 0);
    unsorted.Add(*second, 0, 0);
    PostLoadOrder().clear();
    unsorted.PostLoadAll(3);
    // PostLoadAll keeps the insertion order within a list.
    EXPECT_EQ(PostLoadOrder(), (std::vector<int>{ first->GetInstanceID(), second->GetInstanceID() }));

    PostLoadQueue sorted;
    sorted.Add(*first, 0, 0);
    sorted.Add(*second, 0, 0);
    PostLoadOrder().clear();
    sorted.PostLoadAllSorted(3);
    // The same two entries run in ascending ID order here, so the probe added second goes first.
    EXPECT_EQ(PostLoadOrder(), (std::vector<int>{ second->GetInstanceID(), first->GetInstanceID() }));

    DestroySingleObject(first);
    DestroySingleObject(second);
}
}

/*
 * Brings up the part of the engine that scene tests need and replaces real time with a clock the
 * tests control. The environment installs the clock, starts the class registry and then produces
 * the managers and puts them in the context. The time helpers change the shared clock state and
 * then update the time manager, which reads it through kVirtualClock. The rest creates and
 * destroys game objects and passes objects through the type tree, write and read transfers.
 */
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Threads/Thread.h"

namespace
{
VirtualClock gClockState;

// Returns the time before the advance: with now at 1000 and advancePerRead at 0.5, the first read
// gives 1000 and the second 1000.5.
double VirtualSeconds()
{
    ++gClockState.reads;
    const double now = gClockState.now;
    gClockState.now += gClockState.advancePerRead;
    return now;
}

// The time asked for is summed up in slept even when sleepAdvances keeps the clock still.
void VirtualSleep(double seconds)
{
    ++gClockState.sleeps;
    gClockState.slept += seconds;
    if (gClockState.sleepAdvances)
        gClockState.now += seconds;
}

const TimeManagerClock kVirtualClock = { &VirtualSeconds, &VirtualSleep };

template<class T>
T* ProduceManager(int slot)
{
    T* manager = Object::Produce<T>();
    SetManagerInContext(slot, manager);
    return manager;
}

class SceneTestEnvironment : public ::testing::Environment
{
public:
    explicit SceneTestEnvironment(RegisterTestClassesFunction registerTestClasses) : m_RegisterTestClasses(registerTestClasses) {}

    // The classes are registered before the first manager is produced, and the clock is in place
    // before there is a time manager to read it.
    void SetUp() override
    {
        InstallVirtualClock();
        StartClassRegistryForTests(m_RegisterTestClasses);
        RegisterDefaultTagsAndLayers();

        ProduceManager<NotificationManager>(ManagerContext::kNotificationManager);
        ProduceManager<TimeManager>(ManagerContext::kTimeManager);
        ProduceManager<DelayedCallManager>(ManagerContext::kDelayedCallManager);
    }

private:
    RegisterTestClassesFunction m_RegisterTestClasses;
};
}

// GoogleTest takes ownership of the environment. The result is there so that a namespace-scope
// constant can be initialized with the call.
bool AddSceneTestEnvironment(RegisterTestClassesFunction registerTestClasses)
{
    ::testing::AddGlobalTestEnvironment(new SceneTestEnvironment(registerTestClasses));
    return true;
}

VirtualClock& GetVirtualClock()
{
    return gClockState;
}

void InstallVirtualClock()
{
    SetTimeManagerClock(&kVirtualClock);
}

void ResetVirtualTime()
{
    gClockState = VirtualClock();
    TimeManager& time = GetTimeManager();
    time.SetTimeScale(1.0f);
    time.SetMaximumDeltaTime(1.0f / 3.0f);
    time.ResetTime();
    // The first frame after a reset keeps time 0 and the next one takes a
    // default step; from then on the game time follows the clock.
    time.Update();
    time.Update();
}

void AdvanceGameTimeTo(double t)
{
    TimeManager& time = GetTimeManager();
    gClockState.now += t - time.GetCurTime();
    time.Update();
}

GameObject* NewGameObject(const char* name)
{
    GameObject* go = Object::Produce<GameObject>();
    go->Reset();
    go->SetName(name);
    return go;
}

void DestroyGameObjectAndComponents(GameObject* go)
{
    if (go == nullptr)
        return;
    // The pointers are collected first, so the loop that destroys components does not depend on
    // the game object's changing list.
    std::vector<Object*> components;
    for (int i = 0; i < go->GetComponentCount(); ++i)
        components.push_back(go->GetComponentPtrAtIndex(i));
    for (Object* component : components)
        DestroySingleObject(component);
    DestroySingleObject(go);
}

std::vector<SerializedField> SerializedFields(Object& object, const std::string& path)
{
    TypeTree root;
    TypeTreeBuilder builder(root, 0);
    object.TransferTypeTree(builder);
    // The builder fills the root itself as the "Base" node.
    const TypeTree* node = &root;
    size_t start = 0;
    // Goes down one name per turn. For "m_Children/Array" the slash is at 10, so the first name is
    // "m_Children"; the second starts at 11, finds no further slash and ends the loop. An empty
    // path stays at the root.
    while (!path.empty() && start <= path.size() && node != nullptr)
    {
        const size_t slash = path.find('/', start);
        const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const TypeTree* next = nullptr;
        for (const TypeTree& child : node->m_Children)
            if (child.m_Name == name)
                next = &child;
        node = next;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    std::vector<SerializedField> fields;
    // A path that names no node gives the same empty result as a node without children.
    if (node == nullptr)
        return fields;
    // Both alignment bits are taken out of metaFlags; the field's own one is reported as
    // alignedAfter instead.
    const uint32_t alignBits = kAlignBytesFlag | kAnyChildUsesAlignBytesFlag;
    for (const TypeTree& child : node->m_Children)
        fields.push_back({ child.m_Name, child.m_Type, child.m_MetaFlag & ~alignBits, (child.m_MetaFlag & kAlignBytesFlag) != 0 });
    return fields;
}

std::vector<uint8_t> WriteObject(Object& object)
{
    std::vector<uint8_t> bytes;
    MemoryCacher cache(bytes);
    BinaryStreamWriter writer(0);
    writer.Init(cache);
    object.TransferWrite(writer);
    writer.CompleteWriting();
    return bytes;
}

bool ReadObject(Object& object, const std::vector<uint8_t>& bytes)
{
    // The cache works on a copy, so the caller's bytes stay as they are.
    std::vector<uint8_t> copy = bytes;
    MemoryCacher cache(copy);
    BinaryStreamReader reader(0);
    reader.Init(cache, 0, copy.size());
    object.TransferRead(reader);
    return reader.End() == bytes.size();
}

#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Threads/Thread.h"

namespace
{
VirtualClock gClockState;

double VirtualSeconds()
{
    ++gClockState.reads;
    const double now = gClockState.now;
    gClockState.now += gClockState.advancePerRead;
    return now;
}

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

    void SetUp() override
    {
        SetMainThreadID(GetCurrentThreadID());
        InstallVirtualClock();
        RegisterAllClasses();
        if (m_RegisterTestClasses)
            m_RegisterTestClasses();
        Object::InitializeAllClasses();
        GetManagerContext().InitializeClassIDs();
        GetMessageHandler().InitializeMessageIdentifiers();
        Object::CallInitializeClassCallbacks();
        GetMessageHandler().BuildHandlerTables();
        RegisterDefaultTagsAndLayers();

        ProduceManager<NotificationManager>(ManagerContext::kNotificationManager);
        ProduceManager<TimeManager>(ManagerContext::kTimeManager);
        ProduceManager<DelayedCallManager>(ManagerContext::kDelayedCallManager);
    }

private:
    RegisterTestClassesFunction m_RegisterTestClasses;
};
}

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
    std::vector<Object*> components;
    for (int i = 0; i < go->GetComponentCount(); ++i)
        components.push_back(go->GetComponentPtrAtIndex(i));
    for (Object* component : components)
        DestroySingleObject(component);
    DestroySingleObject(go);
}

/*
 * Defines the manager base classes and the single context that maps fixed slots to live managers.
 * Start-up fills in the slot class IDs by name, SetManagerInContext stores the pointers, and a
 * manager's destructor removes itself again.
 */
#include "Runtime/BaseClasses/GameManager.h"

#include <iterator>

IMPLEMENT_CLASS(GameManager, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(GameManager)
IMPLEMENT_CLASS(GlobalGameManager, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(GlobalGameManager)
IMPLEMENT_CLASS(LevelGameManager, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(LevelGameManager)

namespace
{
// Zero-initialized before any code runs; the class IDs are filled at start-up.
ManagerContext gManagerContext;
bool gIsWorldPlaying = true;
}

// Must follow the order of the Slot enum, since the position is the slot number.
const char* const ManagerContext::kSlotClassNames[] = {
    "PlayerSettings", "InputManager", "TagManager", "AudioManager", "ScriptMapper", "MonoManager",
    "RenderManager", "TimeManager", "AnimationManager", "DelayedCallManager", "PhysicsManager",
    "BuildSettings", "NotificationManager", "QualitySettings", "ResourceManager", "NetworkManager",
    "MasterServerInterface", "Scene", "RenderSettings", "HaloManager", "LightmapSettings",
};
// Catches a missing or extra name, but not two swapped ones.
static_assert(std::size(ManagerContext::kSlotClassNames) == ManagerContext::kManagerCount, "one class name per manager slot");

GameManager::~GameManager()
{
    ManagerContext& context = GetManagerContext();
    // A manager does not know its slot, so all are searched.
    for (int i = 0; i < ManagerContext::kManagerCount; ++i)
        if (context.m_Managers[i] == this)
            context.m_Managers[i] = nullptr;
}

void ManagerContext::InitializeClassIDs()
{
    // Needs the registered classes; an unregistered name leaves -1.
    for (int i = 0; i < kManagerCount; ++i)
        m_ManagerClassIDs[i] = Object::ClassIDOfName(kSlotClassNames[i]);
}

ManagerContext& GetManagerContext()
{
    return gManagerContext;
}

void SetManagerInContext(int slot, Object* manager)
{
    // Overwrites the pointer without destroying the previous manager; slot must be below
    // kManagerCount.
    GetManagerContext().m_Managers[slot] = manager;
}

bool IsWorldPlaying()
{
    return gIsWorldPlaying;
}

void SetWorldPlaying(bool playing)
{
    gIsWorldPlaying = playing;
}

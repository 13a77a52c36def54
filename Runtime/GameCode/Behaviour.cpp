/*
 * Keeps each behaviour registered with its managers exactly while it is active and enabled, and
 * runs the managers' per-frame passes over the registered nodes. Enabling, loading and
 * deactivating all go through UpdateManagerState, which calls the subclass's AddToManager or
 * RemoveFromManager on a change. AddBehaviour puts a node on a pending list, and the next pass
 * merges it into the active one. The four managers are globals created and destroyed by the class
 * callbacks registered here.
 */
#include "Runtime/GameCode/Behaviour.h"

IMPLEMENT_CLASS(Behaviour, &CreateBehaviourManagers, &DestroyBehaviourManagers)
IMPLEMENT_OBJECT_SERIALIZE(Behaviour)

// ---------------------------------------------------------------- Behaviour

Behaviour::Behaviour(BaseAllocator* allocator, int mode)
    : Component(allocator, mode)
    , m_Enabled(true)
    , m_IsAdded(false)
{
}

Behaviour::~Behaviour()
{
}

void Behaviour::UpdateManagerState(bool active)
{
    // Only a change of state goes further, so repeated calls never add or remove twice.
    const bool shouldBeAdded = active && m_Enabled;
    if (shouldBeAdded == m_IsAdded)
        return;
    // Recorded first, so a nested call made while joining or leaving sees the new state and
    // returns above.
    m_IsAdded = shouldBeAdded;
    if (shouldBeAdded)
        AddToManager();
    else
        RemoveFromManager();
}

void Behaviour::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    m_Enabled = enabled;
    UpdateManagerState(IsActive());
}

void Behaviour::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Loading may have replaced the constructor's m_Enabled, so registration is decided only now.
    UpdateManagerState(IsActive());
}

void Behaviour::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // Passes false instead of IsActive(), so the behaviour leaves whatever IsActive would report.
    UpdateManagerState(false);
}

// ---------------------------------------------------------------- managers

namespace
{
BaseBehaviourManager* gBehaviourManager = nullptr;
BaseBehaviourManager* gFixedBehaviourManager = nullptr;
BaseBehaviourManager* gLateBehaviourManager = nullptr;
BaseBehaviourManager* gUpdateManager = nullptr;

// Takes the pointer by reference so that the getter returns null afterwards.
void DeleteManager(BaseBehaviourManager*& manager)
{
    delete manager;
    manager = nullptr;
}
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (ExecutionOrderMap::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        delete it->second.first;
        delete it->second.second;
    }
}

// The map is sorted, so order -100 runs before order 0.
void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    ExecutionOrderMap::iterator it = m_Lists.find(executionOrder);
    if (it == m_Lists.end())
        it = m_Lists.insert(std::make_pair(executionOrder, Lists(new IntrusiveList(), new IntrusiveList()))).first;
    it->second.second->PushBack(node);
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node)
{
    // Needs no execution order: the node may be in an active list, a pending list or a running
    // pass's own list.
    node.RemoveFromList();
}

void BaseBehaviourManager::IntegrateLists()
{
    for (ExecutionOrderMap::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
        it->second.first->AppendList(*it->second.second);
}

namespace
{
struct UpdatePhase { static void Call(Behaviour& behaviour) { behaviour.Update(); } };
struct FixedUpdatePhase { static void Call(Behaviour& behaviour) { behaviour.FixedUpdate(); } };
struct LateUpdatePhase { static void Call(Behaviour& behaviour) { behaviour.LateUpdate(); } };
}

void BehaviourManager::Update() { CommonUpdate<UpdatePhase>(); }
void FixedBehaviourManager::Update() { CommonUpdate<FixedUpdatePhase>(); }
void LateBehaviourManager::Update() { CommonUpdate<LateUpdatePhase>(); }
// Calls the same operation as BehaviourManager, but over this manager's own lists.
void UpdateManager::Update() { CommonUpdate<UpdatePhase>(); }

BaseBehaviourManager* GetBehaviourManager() { return gBehaviourManager; }
BaseBehaviourManager* GetFixedBehaviourManager() { return gFixedBehaviourManager; }
BaseBehaviourManager* GetLateBehaviourManager() { return gLateBehaviourManager; }
BaseBehaviourManager* GetUpdateManager() { return gUpdateManager; }

void CreateBehaviourManagers()
{
    gBehaviourManager = new BehaviourManager();
    gFixedBehaviourManager = new FixedBehaviourManager();
    gLateBehaviourManager = new LateBehaviourManager();
    gUpdateManager = new UpdateManager();
}

void DestroyBehaviourManagers()
{
    DeleteManager(gBehaviourManager);
    DeleteManager(gFixedBehaviourManager);
    DeleteManager(gLateBehaviourManager);
    DeleteManager(gUpdateManager);
}

#pragma once
// Behaviours: components that can be switched on and off and that take part
// in the per-frame phases of the player loop, and the behaviour managers that
// hold the Update, FixedUpdate and LateUpdate lists.
#include <map>
#include <utility>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/IntrusiveList.h"

class Behaviour;

// The node a behaviour embeds for each list it can join: previous, next and
// the owning behaviour (set at construction, never changed).
typedef ListNode<Behaviour> BehaviourListNode;

class Behaviour : public Component
{
    DECLARE_OBJECT_CLASS(Behaviour, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    Behaviour(BaseAllocator* allocator, int mode);
    ~Behaviour() override;

    void PostLoad(int mode) override;
    void Deactivate(int mode) override;

    // Virtual operations appended after Component's.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void SetEnabled(bool enabled);
    // Every concrete behaviour joins and leaves its own lists or managers.
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    bool GetEnabled() const { return m_Enabled; }
    bool IsAddedToManager() const { return m_IsAdded; }

    // Registered exactly while the game object is active and the behaviour enabled.
    void UpdateManagerState(bool active);

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
        transfer.Align();
    }

private:
    bool m_Enabled;
    // Set before AddToManager runs and cleared before RemoveFromManager runs.
    bool m_IsAdded;
};

// One list of behaviours per phase, grouped by execution order. Lists stay
// sound while behaviours join, leave or are destroyed during a pass: a
// behaviour added during a pass first runs in the next one.
class BaseBehaviourManager
{
public:
    BaseBehaviourManager() {}
    // Frees the list heads without touching the nodes in them.
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // The pass.
    virtual void Update() = 0;

    // Appends the node to the pending list of its execution order.
    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    // Unlinks the node from whatever list holds it.
    void RemoveBehaviour(BehaviourListNode& node);

protected:
    // (active, pending) per execution order; entries live until the manager goes.
    typedef std::pair<IntrusiveList*, IntrusiveList*> Lists;
    typedef std::map<int, Lists> ExecutionOrderMap;

    // Phase::Call(behaviour) runs the phase's operation.
    template<class Phase> void CommonUpdate();

private:
    void IntegrateLists();

    ExecutionOrderMap m_Lists;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// A second Update list run later in the frame.
class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// Null before CreateBehaviourManagers and after DestroyBehaviourManagers.
BaseBehaviourManager* GetBehaviourManager();
BaseBehaviourManager* GetFixedBehaviourManager();
BaseBehaviourManager* GetLateBehaviourManager();
BaseBehaviourManager* GetUpdateManager();

// The initialization and clean-up callbacks of the Behaviour class.
void CreateBehaviourManagers();
void DestroyBehaviourManagers();

template<class Phase>
void BaseBehaviourManager::CommonUpdate()
{
    IntegrateLists();

    // Entries are never removed, so the iterator stays valid; one made during
    // the pass holds only pending nodes.
    for (ExecutionOrderMap::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        IntrusiveList& active = *it->second.first;
        // The pass works from its own head: a node removed before its turn
        // leaves this list and is never reached.
        IntrusiveList local;
        local.Swap(active);
        while (!local.empty())
        {
            BehaviourListNode* current = static_cast<BehaviourListNode*>(local.First());
            local.MoveFirstToBackOf(active);
            // The node is not touched after the call: the behaviour may be gone.
            Phase::Call(*current->GetData());
        }
    }
}

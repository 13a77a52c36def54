#include "Runtime/Animation/AnimationManager.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Input/TimeManager.h"

IMPLEMENT_CLASS(AnimationManager, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(AnimationManager)

AnimationManager::AnimationManager(BaseAllocator* allocator, int mode) : GlobalGameManager(allocator, mode) {}

AnimationManager::~AnimationManager()
{
    m_Animations.Clear();
    m_FixedAnimations.Clear();
}

void AnimationManager::Update()
{
    TimeManager& time = GetTimeManager();
    UpdateList(time.IsInFixedStep() ? m_FixedAnimations : m_Animations, time.GetCurTime());
}

void AnimationManager::UpdateList(IntrusiveList& list, double time)
{
    // The pass works from its own head: a component that leaves the list
    // before its turn is not stepped; one that joins waits at the end of the
    // manager's list for the next pass.
    IntrusiveList local;
    local.Swap(list);
    while (!local.empty())
    {
        ListNode<Animation>* node = static_cast<ListNode<Animation>*>(local.First());
        local.MoveFirstToBackOf(list);
        node->GetData()->UpdateAnimation(time);
    }
}

void AnimationManager::UpdateAll()
{
    if (AnimationManager* manager = GetAnimationManagerPtr())
        manager->Update();
}

AnimationManager* GetAnimationManagerPtr()
{
    return static_cast<AnimationManager*>(GetManagerPtrFromContext(ManagerContext::kAnimationManager));
}

AnimationManager& GetAnimationManager()
{
    return static_cast<AnimationManager&>(GetManagerFromContext(ManagerContext::kAnimationManager));
}

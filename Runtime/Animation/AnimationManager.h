#pragma once
// Keeps the Animation components due for stepping: one list stepped by the
// frame update and one by the fixed-step loop, each walked so that a
// component removed during the pass is not stepped and one added during it
// waits for the next pass.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/IntrusiveList.h"

class AnimationManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(AnimationManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    AnimationManager(BaseAllocator* allocator, int mode);
    ~AnimationManager() override;

    // Steps the fixed-step list inside a fixed step, else the frame list,
    // with the time manager's current time.
    void Update();
    IntrusiveList& GetFrameList() { return m_Animations; }
    IntrusiveList& GetFixedList() { return m_FixedAnimations; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    // The player loop's entry points.
    static void UpdateAll();

private:
    void UpdateList(IntrusiveList& list, double time);

    IntrusiveList m_Animations;
    IntrusiveList m_FixedAnimations;
};

// Null while the main data holds none.
AnimationManager* GetAnimationManagerPtr();
AnimationManager& GetAnimationManager();

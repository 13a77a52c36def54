#pragma once
// The common base of the audio components that take part in the audio
// manager's per-frame and fixed-step passes (sources and listeners).
#include "Runtime/GameCode/Behaviour.h"

class AudioBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioBehaviour(BaseAllocator* allocator, int mode) : Behaviour(allocator, mode) {}
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

protected:
    // Whether the pass (1 fixed step, 2 frame) updates this behaviour; an
    // automatic mode (0) is resolved once from the game object first.
    bool UpdatesInPass(int& velocityUpdateMode, int pass) const;
};

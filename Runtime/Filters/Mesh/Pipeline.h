#pragma once
// A component with no data and no behaviour of its own, kept so that content
// carrying one loads and saves: only its component part is stored.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Pipeline : public Component
{
    DECLARE_OBJECT_CLASS(Pipeline, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    Pipeline(BaseAllocator* allocator, int mode) : Component(allocator, mode) {}

    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

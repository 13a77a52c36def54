#pragma once
// A mesh-renderer tree placed as an ordinary object: before its renderer is
// drawn it hands the wind at the renderer's bounds to it as "_Wind".
#include "Runtime/BaseClasses/GameObject.h"

class Tree : public Component
{
    DECLARE_OBJECT_CLASS(Tree, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    Tree(BaseAllocator* allocator, int mode);
    ~Tree() override;
    static void InitializeClass();

    // Sets "_Wind" in the game object's mesh renderer's property block.
    void OnWillRenderObject();

    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

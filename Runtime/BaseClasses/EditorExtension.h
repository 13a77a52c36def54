#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"

// Common base of scene objects and assets.
class EditorExtension : public Object
{
    DECLARE_OBJECT_CLASS(EditorExtension, Object)
    DECLARE_OBJECT_SERIALIZE()
public:
    EditorExtension(BaseAllocator* allocator, int mode) : Object(allocator, mode) {}

    // The player has no prefab objects in the scene.
    virtual bool IsPrefab() const { return false; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

#pragma once
// Serialized references to classes the camera area sees only through an
// interface (render textures as textures, renderer components as drawables).
#include "Runtime/BaseClasses/BaseObject.h"

// The live object of that instance ID (loaded when needed), or null when
// there is none or it is not of that class or derived from it.
inline Object* ResolveObjectOfClass(int instanceID, int classID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::FindInstanceInMemory(instanceID);
    if (object == nullptr)
        object = Object::LoadPersistentObject(instanceID);
    if (object == nullptr || !object->IsDerivedFromClassID(classID))
        return nullptr;
    return object;
}

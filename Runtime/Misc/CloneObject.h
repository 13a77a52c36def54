#pragma once
// Run-time copies of objects: of one asset or component, or of a whole game
// object with its components and descendants. Each source is written with
// the stream writer into memory and read into a new object of its class;
// references into the copied set are then redirected to the copies.
#include <utility>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/BaseAllocator.h"

class GameObject;
class Object;

// (source instance ID, clone instance ID) pairs, sorted by source once
// filled; held in the frame's scratch memory.
typedef std::vector<InstanceIDRemapPair, BaseAllocatorAdapter<InstanceIDRemapPair> > CloneRemapTable;
CloneRemapTable MakeCloneRemapTable();

// The clone of the source (which must exist); the table receives every pair made.
Object* CloneObjectImpl(Object& source, CloneRemapTable& table);
// A clone named with "(Clone)" appended, woken as if just loaded.
Object* CloneObject(Object& source);
// A clone whose game object, when there is one, is renamed and placed at
// the world position and rotation; not yet woken.
Object* InstantiateObjectNoPostLoad(Object& source, const Vector3f& position, const Quaternionf& rotation,
                                    CloneRemapTable& table);
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation);
// Clears the clones' hide flags and runs their post-load in class order (mode 4).
void PostLoadClonedObjects(const CloneRemapTable& table);

// The objects a clone of this game object copies: the game object, its
// components in order, then the same for each child transform's game object.
void CollectHierarchyForCloning(GameObject& root, std::vector<Object*, BaseAllocatorAdapter<Object*> >& objects);

#pragma once
// Colliders and bodies as the physics raycaster reports them, before the
// physics components are built: components of the collider and rigidbody
// classes, so scripts see them as those classes. Registered by the test
// program's environment.
#include "Runtime/BaseClasses/GameObject.h"

class StandInCollider : public Component
{
public:
    enum { kClassID = ClassID(Collider) };
    StandInCollider(BaseAllocator* allocator, int mode) : Component(allocator, mode) {}
    int GetClassID() const override { return kClassID; }
};

class StandInRigidbody : public Component
{
public:
    enum { kClassID = ClassID(Rigidbody) };
    StandInRigidbody(BaseAllocator* allocator, int mode) : Component(allocator, mode) {}
    int GetClassID() const override { return kClassID; }
};

// The environment of every test of the program.
bool AddCameraLightTestEnvironment();

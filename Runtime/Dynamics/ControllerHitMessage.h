#pragma once
// The argument of "OnControllerColliderHit": a script object that the
// script bindings make (Runtime/ExportGenerated installs the maker when its
// calls are registered). The engine only passes it on, as an opaque pointer.
#include "Runtime/Math/Vector3.h"

class Collider;
class Component;

// One shape that a character controller touched during a move.
struct ControllerHitRecord
{
    Collider* collider;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength;
};

typedef void* (*ControllerColliderHitMaker)(Component& controller, const ControllerHitRecord& hit);
void SetControllerColliderHitMaker(ControllerColliderHitMaker maker);

// The message argument for one recorded hit, push false; null while no
// maker is installed or the script runtime is shutting down.
void* MakeControllerColliderHit(Component& controller, const ControllerHitRecord& hit);

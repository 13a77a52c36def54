/*
 * Passes ray and body queries on to the single raycaster held in a file-wide pointer; while that
 * pointer is null the queries answer false or null and the caller's hit is left as it was.
 */
#include "Runtime/Dynamics/PhysicsRaycast.h"

namespace
{
PhysicsRaycaster* gRaycaster = nullptr;
}

// Swaps the pointer only: neither raycaster is deleted, so their lifetime stays with whoever
// installs them.
PhysicsRaycaster* SetPhysicsRaycaster(PhysicsRaycaster* raycaster)
{
    PhysicsRaycaster* previous = gRaycaster;
    gRaycaster = raycaster;
    return previous;
}

PhysicsRaycaster* GetPhysicsRaycaster()
{
    return gRaycaster;
}

bool PhysicsRaycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, RaycastHit& hit,
                    uint32_t layerMask)
{
    if (gRaycaster == nullptr)
        return false;
    return gRaycaster->Raycast(origin, direction, maxDistance, hit, layerMask);
}

bool PhysicsRaycastAny(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t layerMask)
{
    return gRaycaster != nullptr && gRaycaster->RaycastAny(origin, direction, maxDistance, layerMask);
}

Component* PhysicsAttachedRigidbody(Component& collider)
{
    if (gRaycaster == nullptr)
        return nullptr;
    return gRaycaster->GetAttachedRigidbody(collider);
}

#pragma once
// The physics manager's ray queries as the rest of the engine asks them.
// The physics integration installs its scene's raycaster; until one is
// installed (no physics manager) nothing is ever hit.
#include <cstdint>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Component;

// Laid out as the scripts' record of the same name: the binding copies it
// field by field.
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    // The hit triangle's index in a mesh collider's triangles; 0 elsewhere.
    uint32_t faceID = 0;
    // Along the ray; a sweep's travelled distance.
    float distance = 0.0f;
    // (u, v) inside the hit triangle, the first corner weighing 1 - u - v;
    // (0, 0) for primitives and sweeps.
    Vector2f barycentric = Vector2f(0.0f, 0.0f);
    // The hit collider; its game object hears about the hit.
    Component* collider = nullptr;
};

class PhysicsRaycaster
{
public:
    virtual ~PhysicsRaycaster() {}
    // The closest hit within maxDistance along the unit direction against
    // the colliders on the layers of the mask; true and the hit filled on a hit.
    virtual bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, RaycastHit& hit,
                         uint32_t layerMask) = 0;
    // Whether anything is hit at all; a scene may answer it without
    // finding the closest hit.
    virtual bool RaycastAny(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t layerMask)
    {
        RaycastHit hit;
        return Raycast(origin, direction, maxDistance, hit, layerMask);
    }
    // The body component the collider belongs to, or null for a static one.
    virtual Component* GetAttachedRigidbody(Component& collider)
    {
        (void)collider;
        return nullptr;
    }
};

// Null uninstalls; the previous raycaster is returned.
PhysicsRaycaster* SetPhysicsRaycaster(PhysicsRaycaster* raycaster);
PhysicsRaycaster* GetPhysicsRaycaster();

// The installed raycaster's body of the collider, or null when there is none.
Component* PhysicsAttachedRigidbody(Component& collider);

// The installed raycaster's answers, or false when there is none.
bool PhysicsRaycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, RaycastHit& hit,
                    uint32_t layerMask);
bool PhysicsRaycastAny(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t layerMask);

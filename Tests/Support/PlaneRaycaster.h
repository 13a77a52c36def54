#pragma once
// Stands in for the physics scene's ray queries: infinite planes, each on a
// layer and owned by a component (the "collider" a hit reports). A plane is
// solid from its front side only: rays moving against its normal hit it.
#include <map>
#include <vector>

#include "Runtime/Dynamics/PhysicsRaycast.h"

class PlaneRaycaster : public PhysicsRaycaster
{
public:
    struct Plane
    {
        Vector3f normal;  // unit length
        float distance;   // the plane holds the points p with dot(normal, p) == distance
        int layer;
        Component* collider;
    };

    bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, RaycastHit& hit,
                 uint32_t layerMask) override;
    Component* GetAttachedRigidbody(Component& collider) override;

    std::vector<Plane> planes;
    // The body each collider belongs to; colliders not listed have none.
    std::map<Component*, Component*> bodies;
    int rayCount = 0;
};

// Installs the raycaster for the lifetime of a scope.
class ScopedPhysicsRaycaster
{
public:
    explicit ScopedPhysicsRaycaster(PhysicsRaycaster* raycaster) : m_Previous(SetPhysicsRaycaster(raycaster)) {}
    ~ScopedPhysicsRaycaster() { SetPhysicsRaycaster(m_Previous); }
    ScopedPhysicsRaycaster(const ScopedPhysicsRaycaster&) = delete;
    ScopedPhysicsRaycaster& operator=(const ScopedPhysicsRaycaster&) = delete;

private:
    PhysicsRaycaster* m_Previous;
};

/*
 * Answers ray queries by testing the planes in turn and keeping the nearest hit.
 */
#include "Tests/Support/PlaneRaycaster.h"

bool PlaneRaycaster::Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, RaycastHit& hit,
                             uint32_t layerMask)
{
    ++rayCount;
    bool found = false;
    for (const Plane& plane : planes)
    {
        if ((layerMask & (1u << plane.layer)) == 0)
            continue;
        const float approach = Dot(plane.normal, direction);
        // Skips rays that run parallel to the plane or leave its front, and NaN too.
        if (!(approach < 0.0f))
            continue;
        // From height 5 straight down to height 0: (0 - 5) / -1 = 5.
        const float t = (plane.distance - Dot(plane.normal, origin)) / approach;
        // At equal distances the plane listed first wins.
        if (t < 0.0f || t > maxDistance || (found && t >= hit.distance))
            continue;
        found = true;
        hit.point = origin + direction * t;
        hit.normal = plane.normal;
        hit.distance = t;
        hit.collider = plane.collider;
    }
    return found;
}

Component* PlaneRaycaster::GetAttachedRigidbody(Component& collider)
{
    const auto found = bodies.find(&collider);
    return found != bodies.end() ? found->second : nullptr;
}

/*
 * Yes-or-no overlap tests for boxes against spheres, boxes, planes and rays. The frustum test
 * passes through the counted plane test to the masked one, where IsBehind judges a single plane.
 * The ray test narrows one parameter interval axis by axis.
 */
#include "Runtime/Math/Intersection.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/MathConstants.h"

bool IntersectSphereAABB(const Vector3f& center, float radius, const AABB& box)
{
    // Comparing squares avoids a root. A radius of 0 misses even from inside the box, as 0 < 0 is
    // false.
    return SqrDistancePointAABB(center, box) < radius * radius;
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; i++)
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

namespace
{
// The box's farthest reach in front of the plane is still behind it.
bool IsBehind(const AABB& box, const Plane& plane)
{
    const Vector3f& n = plane.normal;
    const Vector3f& e = box.m_Extent;
    const float reach = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
    // With normal (1, 0, 0) and distance 0, center x -3 and extent 2 give -1, behind; center x -2
    // gives 0, not behind.
    return Dot(n, box.m_Center) + plane.distance + reach < 0.0f;
}
}

bool IntersectAABBPlanesMasked(const AABB& box, const Plane* planes, unsigned planeMask)
{
    for (int i = 0; planeMask != 0; ++i, planeMask >>= 1)
        if ((planeMask & 1u) != 0 && IsBehind(box, planes[i]))
            return false;
    return true;
}

bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int planeCount)
{
    if (planeCount <= 0)
        return true;
    // Six planes give 0x3F. Shifting a 32-bit value by 32 would be undefined, hence the separate
    // case.
    const unsigned mask = planeCount >= 32 ? ~0u : (1u << planeCount) - 1u;
    return IntersectAABBPlanesMasked(box, planes, mask);
}

bool IntersectAABBFrustum(const AABB& box, const Plane planes[6])
{
    return IntersectAABBPlanes(box, planes, 6);
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float* tNear, float* tFar)
{
    float nearest = -kInfinity;
    float farthest = kInfinity;
    for (int i = 0; i < 3; i++)
    {
        const float d = box.m_Center[i] - ray.m_Origin[i];
        // A zero component gives an infinite inverse; with the origin strictly between the two
        // faces, t1 and t2 are opposite infinities and leave the interval unchanged.
        const float inverse = 1.0f / ray.m_Direction[i];
        const float t1 = (d + box.m_Extent[i]) * inverse;
        const float t2 = (d - box.m_Extent[i]) * inverse;
        nearest = std::max(nearest, std::min(t1, t2));
        farthest = std::min(farthest, std::max(t1, t2));
        if (nearest > farthest || farthest < 0.0f)
            return false;
    }
    *tNear = nearest;
    if (tFar != nullptr)
        *tFar = farthest;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float* tNear)
{
    return IntersectRayAABB(ray, box, tNear, nullptr);
}

#pragma once
// Overlap tests shared by culling, physics queries, bounds scripting and
// particles. Single precision throughout.
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Ray.h"

// Strictly closer than the radius: a sphere that only touches the box misses.
bool IntersectSphereAABB(const Vector3f& center, float radius, const AABB& box);
// Strict on every axis: boxes that only touch do not intersect.
bool IntersectAABBAABB(const AABB& a, const AABB& b);

// False when the whole box lies behind one of the planes, tested in order
// (the first rejecting plane ends the test).
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int planeCount);
// Plane i is tested only when bit i of the mask is set; a mask of 0 tests nothing.
bool IntersectAABBPlanesMasked(const AABB& box, const Plane* planes, unsigned planeMask);
// The six planes of a frustum.
bool IntersectAABBFrustum(const AABB& box, const Plane planes[6]);

// Slab test of the ray against the box. On a hit the entry and exit
// parameters along the direction are written: the entry is negative when the
// origin is inside. A miss (also a box wholly behind the origin) writes nothing.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* tNear, float* tFar);
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* tNear);

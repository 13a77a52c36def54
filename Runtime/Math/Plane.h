#pragma once
// A plane n.p + d = 0; a point is in front (inside) when n.p + d >= 0.
#include "Runtime/Math/Vector3.h"

struct Plane
{
    Vector3f normal;
    float distance;

    Plane() = default;
    Plane(const Vector3f& inNormal, float inDistance) : normal(inNormal), distance(inDistance) {}

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};

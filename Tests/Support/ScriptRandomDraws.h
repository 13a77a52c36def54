#pragma once
// The scripts' random draws as the engine states them, drawn from a
// generator of the test's own: the tests compare the scripts' draws with
// these to check the formulas and the count and order of the numbers drawn.
#include <cmath>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Random/Random.h"
#include "Runtime/Math/Vector2.h"

namespace expected_draws
{
const float kTwoPi = 6.2831855f;

// z, then the angle about the z axis: two numbers.
inline Vector3f OnUnitSphere(XorshiftRandom& r)
{
    const float z = r.Range(-1.0f, 1.0f);
    const float angle = r.Range(0.0f, kTwoPi);
    const float radius = std::sqrt(1.0f - z * z);
    return Vector3f(radius * std::cos(angle), radius * std::sin(angle), z);
}

// A point on the sphere scaled by the cube root of a fraction drawn after it.
inline Vector3f InsideUnitSphere(XorshiftRandom& r)
{
    const Vector3f direction = OnUnitSphere(r);
    return direction * std::pow(r.GetFloat(), 1.0f / 3.0f);
}

// An angle, then the fraction whose square root is the radius.
inline Vector2f InsideUnitDisc(XorshiftRandom& r)
{
    const float angle = r.Range(0.0f, kTwoPi);
    const float radius = std::sqrt(r.Range(0.0f, 1.0f));
    return Vector2f(std::cos(angle) * radius, std::sin(angle) * radius);
}

// Four components x, y, z, w, normalised, with w made not negative.
inline Quaternionf Rotation(XorshiftRandom& r)
{
    Quaternionf q;
    q.x = r.Range(-1.0f, 1.0f);
    q.y = r.Range(-1.0f, 1.0f);
    q.z = r.Range(-1.0f, 1.0f);
    q.w = r.Range(-1.0f, 1.0f);
    q = QuaternionNormalizeSafe(q);
    return q.w < 0.0f ? -q : q;
}
}

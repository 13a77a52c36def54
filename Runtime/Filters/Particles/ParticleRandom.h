#pragma once
// The random shapes the emitters draw from. Each helper takes its draws from
// the generator it is given in a fixed order: the same seed and the same
// emissions give the same particles.
#include <cmath>
#include <cstdint>

#include "Runtime/Math/Random/Random.h"
#include "Runtime/Math/Vector3.h"

// a + (next mod (b - a)) upwards, a - (next mod (a - b)) downwards, a when equal.
inline int RangeInt(XorshiftRandom& r, int a, int b)
{
    if (a < b)
        return a + (int)(r.Next() % ((uint32_t)b - (uint32_t)a));
    if (a > b)
        return a - (int)(r.Next() % ((uint32_t)a - (uint32_t)b));
    return a;
}

inline Vector3f RandomUnitVector(XorshiftRandom& r)
{
    const float z = r.Range(-1.0f, 1.0f);
    const float angle = r.Range(0.0f, 6.2831855f);
    const float radius = std::sqrt(1.0f - z * z);
    return Vector3f(radius * std::cos(angle), radius * std::sin(angle), z);
}

// The cube root of the unit draw spreads the points evenly through the volume.
inline Vector3f RandomPointInsideUnitSphere(XorshiftRandom& r)
{
    const Vector3f v = RandomUnitVector(r);
    return v * std::pow(r.GetFloat(), 0.33333334f);
}

inline Vector3f RandomPointInsideEllipsoid(XorshiftRandom& r, const Vector3f& extents)
{
    return Scale(RandomPointInsideUnitSphere(r), extents);
}

// Between the ellipsoid scaled by the inner fraction and the ellipsoid itself.
inline Vector3f RandomPointBetweenEllipsoid(XorshiftRandom& r, const Vector3f& extents, float minRange)
{
    const Vector3f v = Scale(RandomUnitVector(r), extents);
    return v * std::pow(r.Range(minRange, 1.0f), 0.33333334f);
}

inline Vector3f RandomBarycentricCoord(XorshiftRandom& r)
{
    float a = r.GetFloat();
    float b = r.GetFloat();
    if (a + b > 1.0f)
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    return Vector3f(a, b, 1.0f - a - b);
}

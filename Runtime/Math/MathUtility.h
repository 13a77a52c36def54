#pragma once
// Scalar helpers shared by the vector and rotation code.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include "Runtime/Math/MathConstants.h"

// Degrees to radians in this order of operations: / 360, * 2, * pi.
inline float Deg2Rad(float degrees) { return degrees / 360.0f * 2.0f * kPI; }

// Moves at most maxDelta toward target; a negative maxDelta moves away (no clamp).
inline float MoveTowardsFloat(float current, float target, float maxDelta)
{
    float d = target - current;
    if (d > 0.0f)
        return current + std::min(d, maxDelta);
    return current - std::min(-d, maxDelta);
}

// Hermite ease between from and to; t is clamped to 0..1 first.
inline float SmoothStepInterpolate(float from, float to, float t)
{
    if (t < 0.0f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    float h = 3.0f * t * t - 2.0f * t * t * t;
    return to * h + from * (1.0f - h);
}

// The smallest power of two not below v: the bits of v - 1 smeared to the
// right, plus 1. 0 gives 0 (the subtraction wraps), 1 gives 1, and values
// above 2^31 wrap to 0 as well.
inline uint32_t NextPowerOfTwo(uint32_t v)
{
    v -= 1;
    v |= v >> 16;
    v |= v >> 8;
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return v + 1;
}

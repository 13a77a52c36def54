// Internal calls of the math operations that the managed value types do not
// compute themselves. Values cross by reference, results by value.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/Math.generated.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Unpacks the arguments of each managed math call, passes them to the engine's vector, quaternion,
// matrix and intersection routines, and hands back what those return or write. A few small jobs
// are done right here: clamping, the axis-angle conversions, the box containment test and the
// power-of-two checks. Pointer arguments are dereferenced without a null test, so the caller must
// supply valid ones. The functions keep no state between calls, so they can be called in any
// order.
const int kLookRotationZeroLine = 38;

// Limits t to the range 0 to 1, so 1.5 becomes 1 and -0.2 becomes 0. The argument order matters
// for NaN: both comparisons are then false and t comes back as NaN.
float Clamp01(float t)
{
    return std::min(std::max(t, 0.0f), 1.0f);
}

// Angle in radians; an axis too short to give a direction gives no rotation.
Quaternionf AxisAngle(const Vector3f& axis, float angle)
{
    const float length = Magnitude(axis);
    // The test keeps the division away from a zero length. It is also false for a NaN length,
    // which therefore ends in the identity too. An axis of (0, 0, 2) has length 2 and is passed on
    // as (0, 0, 1).
    if (length > 1e-6f)
        return AxisAngleToQuaternion(axis / length, angle);
    return Quaternionf::identity;
}
}

// ---------------------------------------------------------------- Vector3

extern "C" Vector3f ZorvaEngine_Vector3_INTERNAL_CALL_Slerp(Vector3f* from, Vector3f* to, float t)
{
    return SlerpVector3(*from, *to, Clamp01(t));
}

extern "C" Vector3f ZorvaEngine_Vector3_INTERNAL_CALL_RotateTowards(Vector3f* current, Vector3f* target, float maxRadiansDelta,
                                                                     float maxMagnitudeDelta)
{
    // Neither limit is clamped or checked here; negative values go through as they are.
    return RotateTowardsVector3(*current, *target, maxRadiansDelta, maxMagnitudeDelta);
}

extern "C" void ZorvaEngine_Vector3_INTERNAL_CALL_Internal_OrthoNormalize2(Vector3f* a, Vector3f* b)
{
    // The function returns nothing, so the results reach the caller through the vectors it passed
    // in.
    OrthoNormalizeVectors(*a, *b);
}

extern "C" void ZorvaEngine_Vector3_INTERNAL_CALL_Internal_OrthoNormalize3(Vector3f* a, Vector3f* b, Vector3f* c)
{
    OrthoNormalizeThreeVectors(*a, *b, *c);
}

// ---------------------------------------------------------------- Quaternion

extern "C" Quaternionf ZorvaEngine_Quaternion_INTERNAL_CALL_AngleAxis(float degrees, Vector3f* axis)
{
    // Degrees become radians here because the shared helper works in radians: 90 / 360 is 0.25,
    // times 2 pi gives about 1.5708.
    return AxisAngle(*axis, degrees / 360.0f * 2.0f * 3.1415927f);
}

extern "C" Quaternionf ZorvaEngine_Quaternion_INTERNAL_CALL_FromToRotation(Vector3f* from, Vector3f* to)
{
    return FromToRotationQuaternion(*from, *to);
}

extern "C" Quaternionf ZorvaEngine_Quaternion_INTERNAL_CALL_LookRotation(Vector3f* forward, Vector3f* up)
{
    Quaternionf rotation = Quaternionf::identity;
    if (LookRotationOrTurnToQuaternion(*forward, *up, &rotation))
        return rotation;
    // On failure, whatever the call left in rotation is ignored and a fresh identity is returned.
    // The caller gets no error, only this log entry, whose line argument is a fixed constant and
    // does not follow edits to the code.
    LogMessage("Look rotation viewing vector is zero", 0, ZORVA_SOURCE_FILE, kLookRotationZeroLine, kLogModeLog, 0, 0);
    return Quaternionf::identity;
}

extern "C" Quaternionf ZorvaEngine_Quaternion_INTERNAL_CALL_Slerp(Quaternionf* from, Quaternionf* to, float t)
{
    return SlerpQuaternion(*from, *to, Clamp01(t));
}

extern "C" Quaternionf ZorvaEngine_Quaternion_INTERNAL_CALL_Lerp(Quaternionf* from, Quaternionf* to, float t)
{
    return QuaternionLerpNormalized(*from, *to, Clamp01(t));
}

extern "C" Quaternionf ZorvaEngine_Quaternion_INTERNAL_CALL_UnclampedSlerp(Quaternionf* from, Quaternionf* to, float t)
{
    // Unlike the Slerp above, t is not clamped, so values such as 1.5 or -0.5 reach the
    // interpolation unchanged.
    return SlerpQuaternion(*from, *to, t);
}

// The conjugate: the inverse of a unit quaternion, not normalised here.
extern "C" Quaternionf ZorvaEngine_Quaternion_INTERNAL_CALL_Inverse(Quaternionf* rotation)
{
    return QuaternionConjugate(*rotation);
}

extern "C" Vector3f ZorvaEngine_Quaternion_INTERNAL_CALL_Internal_ToEulerRad(Quaternionf* rotation)
{
    return QuaternionToEuler(QuaternionNormalizeSafe(*rotation));
}

extern "C" Quaternionf ZorvaEngine_Quaternion_INTERNAL_CALL_Internal_FromEulerRad(Vector3f* euler)
{
    return EulerToQuaternion(*euler);
}

extern "C" void ZorvaEngine_Quaternion_INTERNAL_CALL_Internal_ToAxisAngleRad(Quaternionf* q, Vector3f* axis, float* angle)
{
    // acos needs w between -1 and 1, and the root below needs w * w to be at most 1, hence the
    // normalising first. For w = 0.7071 and z = 0.7071 the angle is about 1.5708, the divisor is
    // 0.7071 and the axis is (0, 0, 1).
    const Quaternionf n = QuaternionNormalizeSafe(*q);
    *angle = 2.0f * std::acos(n.w);
    // At w = 1 the angle is 0 and the divisor in the other branch would be 0 as well. No axis is
    // defined for a zero turn, so the x axis stands in.
    if (std::fabs(*angle) < 1e-6f)
        *axis = Vector3f(1.0f, 0.0f, 0.0f);
    else
        *axis = Vector3f(n.x, n.y, n.z) / std::sqrt(1.0f - n.w * n.w);
}

extern "C" Quaternionf ZorvaEngine_Quaternion_INTERNAL_CALL_AxisAngle(Vector3f* axis, float angle)
{
    return AxisAngle(*axis, angle);
}

// ---------------------------------------------------------------- Matrix4x4

extern "C" MonoBoolean ZorvaEngine_Matrix4x4_get_isIdentity(Matrix4x4f* self)
{
    return self->IsIdentity(1e-5f);
}

extern "C" MonoBoolean ZorvaEngine_Matrix4x4_INTERNAL_CALL_Invert(Matrix4x4f* inMatrix, Matrix4x4f* dest)
{
    // The returned flag is the inversion's own success result, which the Inverse call below drops.
    return InvertMatrix4x4(*inMatrix, *dest);
}

// A singular matrix comes back as the inversion leaves it (all zeros).
extern "C" Matrix4x4f ZorvaEngine_Matrix4x4_INTERNAL_CALL_Inverse(Matrix4x4f* m)
{
    Matrix4x4f inverse = *m;
    // Source and destination are the same local copy, so the caller's matrix stays unchanged.
    InvertMatrix4x4(inverse, inverse);
    return inverse;
}

extern "C" Matrix4x4f ZorvaEngine_Matrix4x4_INTERNAL_CALL_Transpose(Matrix4x4f* m)
{
    // Transpose works in place, so it is applied to a copy to spare the caller's matrix.
    Matrix4x4f transposed = *m;
    transposed.Transpose();
    return transposed;
}

extern "C" Matrix4x4f ZorvaEngine_Matrix4x4_INTERNAL_CALL_TRS(Vector3f* pos, Quaternionf* q, Vector3f* s)
{
    Matrix4x4f m;
    m.SetTRS(*pos, *q, *s);
    return m;
}

extern "C" Matrix4x4f ZorvaEngine_Matrix4x4_Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4f m;
    m.SetOrtho(left, right, bottom, top, zNear, zFar);
    return m;
}

extern "C" Matrix4x4f ZorvaEngine_Matrix4x4_Perspective(float fov, float aspect, float zNear, float zFar)
{
    Matrix4x4f m;
    m.SetPerspective(fov, aspect, zNear, zFar);
    return m;
}

// ---------------------------------------------------------------- Bounds

// Inside unless below the minimum or above the maximum on some axis: points
// on a face are inside, and a NaN coordinate fails neither test.
extern "C" MonoBoolean ZorvaEngine_Bounds_INTERNAL_CALL_Internal_Contains(AABB* m, Vector3f* point)
{
    const Vector3f lo = m->GetMin();
    const Vector3f hi = m->GetMax();
    for (int i = 0; i < 3; i++)
        if ((*point)[i] < lo[i] || (*point)[i] > hi[i])
            return false;
    return true;
}

extern "C" float ZorvaEngine_Bounds_INTERNAL_CALL_Internal_SqrDistance(AABB* m, Vector3f* point)
{
    return SqrDistancePointAABB(*point, *m);
}

extern "C" MonoBoolean ZorvaEngine_Bounds_INTERNAL_CALL_Internal_IntersectRay(Ray* ray, AABB* bounds, float* distance)
{
    // The entry distance goes into a local first, so on a miss the caller's distance keeps its old
    // value.
    float entry = 0.0f;
    if (!IntersectRayAABB(*ray, *bounds, &entry))
        return false;
    *distance = entry;
    return true;
}

// ---------------------------------------------------------------- Mathf

// The int's bit pattern as an unsigned number.
extern "C" int ZorvaEngine_Mathf_NextPowerOfTwo(int value)
{
    return (int)NextPowerOfTwo((uint32_t)value);
}

// A value halfway between two powers of two goes up.
extern "C" int ZorvaEngine_Mathf_ClosestPowerOfTwo(int value)
{
    const uint32_t v = (uint32_t)value;
    const uint32_t next = NextPowerOfTwo(v);
    const uint32_t lower = next / 2;
    // For 5, next is 8 and lower is 4; 1 < 3 picks 4. For 6 the gaps are both 2, the strict
    // comparison fails and 8 wins.
    return (int)(v - lower < next - v ? lower : next);
}

// 0 and the smallest int count as powers of two.
extern "C" MonoBoolean ZorvaEngine_Mathf_IsPowerOfTwo(int value)
{
    const uint32_t v = (uint32_t)value;
    // Subtracting 1 flips the lowest set bit and the zeros below it, so the AND is zero when no
    // other bit is set: 8 & 7 is 0, but 6 & 5 is 4. Working unsigned keeps the subtraction well
    // defined for 0, where it wraps, and for the smallest int.
    return (v & (v - 1)) == 0;
}

extern "C" float ZorvaEngine_Mathf_PerlinNoise(float x, float y)
{
    return PerlinNoiseNormalized(x, y);
}

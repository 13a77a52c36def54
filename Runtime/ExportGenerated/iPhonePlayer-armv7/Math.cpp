// Internal calls of the rotation operations that the managed value types do
// not compute themselves. Values cross by reference, results by value.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/Math.generated.h"

#include <cmath>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kLookRotationZeroLine = 38;

// Angle in radians; an axis too short to give a direction gives no rotation.
Quaternionf AxisAngle(const Vector3f& axis, float angle)
{
    const float length = Magnitude(axis);
    if (length > 1e-6f)
        return AxisAngleToQuaternion(axis / length, angle);
    return Quaternionf::identity;
}
}

extern "C" Quaternionf ZorvaEngine_Quaternion_INTERNAL_CALL_AngleAxis(float degrees, Vector3f* axis)
{
    return AxisAngle(*axis, degrees / 360.0f * 2.0f * 3.1415927f);
}

extern "C" Quaternionf ZorvaEngine_Quaternion_INTERNAL_CALL_FromToRotation(Vector3f* from, Vector3f* to)
{
    return FromToRotationQuaternion(*from, *to);
}

extern "C" Quaternionf ZorvaEngine_Quaternion_INTERNAL_CALL_LookRotation(Vector3f* forward, Vector3f* up)
{
    Quaternionf rotation = Quaternionf::identity;
    if (LookRotationToQuaternion(*forward, *up, &rotation))
        return rotation;
    const float length = Magnitude(*forward);
    if (length > 1e-5f)
    {
        // No usable up hint: the shortest turn of the z axis onto forward.
        Matrix3x3f turn;
        turn.SetFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), *forward / length);
        return MatrixToQuaternion(turn);
    }
    LogMessage("Look rotation viewing vector is zero", 0, ZORVA_SOURCE_FILE, kLookRotationZeroLine, kLogModeLog, 0, 0);
    return Quaternionf::identity;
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

/*
 * Converts rotations between quaternions, matrices, Euler angles, axis-angle and direction
 * vectors, and blends pairs of quaternions. The direction-based builders make a 3x3 matrix first
 * and pass it to MatrixToQuaternion, while Euler extraction goes the other way through
 * QuaternionToMatrix3x3. SlerpQuaternion hands close rotations to QuaternionLerpNormalized. No
 * state is kept between calls.
 */
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

Quaternionf QuaternionLerpNormalized(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    Quaternionf r;
    // Without the flip, q1 = (0, 0, 0, 1) and q2 = (0, 0, 0, -1) would cancel to zero at t = 0.5,
    // and the normalize below would divide by 0.
    if (Dot(q1, q2) < 0.0f)
        r = q1 + t * (-q2 - q1);
    else
        r = q1 + t * (q2 - q1);
    return QuaternionNormalize(r);
}

Quaternionf SlerpQuaternion(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    float d = Dot(q1, q2);
    Quaternionf q2Near = q2;
    if (d < 0.0f)
    {
        // q and -q are the same rotation; take the shorter arc.
        q2Near = -q2;
        d = -d;
    }

    // Close rotations: sin(theta) would be too small to divide by safely.
    if (d >= 0.95f)
        return QuaternionLerpNormalized(q1, q2Near, t);

    // For unit inputs d is now in 0 ... 0.95, so sin(theta) is at least about 0.31 and k at most
    // about 3.2.
    float theta = std::acos(d);
    float k = 1.0f / std::sin(theta);
    return (q1 * std::sin((1.0f - t) * theta) + q2Near * std::sin(t * theta)) * k;
}

Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle)
{
    // The half angle is needed because a quaternion acts twice on a vector (q * v * conjugate): 90
    // degrees about z gives (0, 0, 0.7071, 0.7071).
    float halfAngle = angle * 0.5f;
    float s = std::sin(halfAngle);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(halfAngle));
}

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    float cx = std::cos(euler.x * 0.5f);
    float sx = std::sin(euler.x * 0.5f);
    float cy = std::cos(euler.y * 0.5f);
    float sy = std::sin(euler.y * 0.5f);
    float cz = std::cos(euler.z * 0.5f);
    float sz = std::sin(euler.z * 0.5f);

    // qy * qx * qz expanded.
    return Quaternionf(
        cy * sx * cz + sy * cx * sz,
        sy * cx * cz - cy * sx * sz,
        cy * cx * sz - sy * sx * cz,
        cy * cx * cz + sy * sx * sz);
}

// Several angle triples describe one rotation, so the result can differ from the angles once given
// to EulerToQuaternion.
Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Vector3f euler;
    MatrixToEuler(QuaternionToMatrix3x3(q), euler);
    return euler;
}

Matrix3x3f QuaternionToMatrix3x3(const Quaternionf& q)
{
    float x2 = q.x * 2.0f;
    float y2 = q.y * 2.0f;
    float z2 = q.z * 2.0f;

    // RotateVectorByQuat repeats these products and sums in this order; a change here must be made
    // there too, or the two stop matching exactly. A 90 degree turn about z gives m00 = 0, m01 =
    // -1, m10 = 1, taking x onto y.
    Matrix3x3f m;
    m.Get(0, 0) = 1.0f - (q.y * y2 + q.z * z2);
    m.Get(0, 1) = q.x * y2 - q.w * z2;
    m.Get(0, 2) = q.x * z2 + q.w * y2;

    m.Get(1, 0) = q.x * y2 + q.w * z2;
    m.Get(1, 1) = 1.0f - (q.z * z2 + q.x * x2);
    m.Get(1, 2) = q.y * z2 - q.w * x2;

    m.Get(2, 0) = q.x * z2 - q.w * y2;
    m.Get(2, 1) = q.y * z2 + q.w * x2;
    m.Get(2, 2) = 1.0f - (q.y * y2 + q.x * x2);
    return m;
}

Matrix4x4f QuaternionToMatrix4x4(const Quaternionf& q)
{
    Matrix4x4f m;
    m.SetFromMatrix3x3(QuaternionToMatrix3x3(q));
    return m;
}

Quaternionf MatrixToQuaternion(const Matrix3x3f& m)
{
    Quaternionf q;
    float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        // For a rotation matrix trace + 1 is 4w², so s is 2w. The identity has trace 3: s = 2, w =
        // 1.
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        s = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        // Start from the largest diagonal element so the square root stays well away from 0.
        static const int kNext[3] = { 1, 2, 0 };
        int i = 0;
        if (m.Get(0, 0) < m.Get(1, 1))
            i = 1;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        // i, j, k stay in cyclic order, which gives the difference for w its right sign. Half a
        // turn about x, diagonal (1, -1, -1), has i = 0, s = 2 and yields (1, 0, 0, 0).
        int j = kNext[i];
        int k = kNext[j];

        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = s * 0.5f;
        s = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    return QuaternionNormalize(q);
}

Quaternionf Matrix4x4ToQuaternion(const Matrix4x4f& m)
{
    Matrix3x3f m3;
    CopyMatrix4x4To3x3(m3, m);
    return MatrixToQuaternion(m3);
}

Quaternionf FromToRotationUnit(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    m.SetFromToRotation(from, to);
    return MatrixToQuaternion(m);
}

Quaternionf FromToRotationQuaternion(const Vector3f& from, const Vector3f& to)
{
    float fromLength = Magnitude(from);
    float toLength = Magnitude(to);
    // Tested before the divisions below, which need nonzero lengths.
    if (fromLength < kEpsilon || toLength < kEpsilon)
        return Quaternionf::identity;
    return FromToRotationUnit(from / fromLength, to / toLength);
}

bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* out)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(view, up, &m))
        return false;
    *out = MatrixToQuaternion(m);
    return true;
}

bool LookRotationOrTurnToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* out)
{
    if (LookRotationToQuaternion(view, up, out))
        return true;
    const float length = Magnitude(view);
    // Reached when the up hint failed or the view is too short; a length up to 1e-5 counts as zero
    // and must not be divided by.
    if (length <= 1e-5f)
        return false;
    Matrix3x3f turn;
    turn.SetFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), view / length);
    *out = MatrixToQuaternion(turn);
    return true;
}

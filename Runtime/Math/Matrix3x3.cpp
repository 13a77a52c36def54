/*
 * Builds, combines and inverts 3x3 matrices, and converts between rotations and directions or
 * Euler angles. Most setters funnel into SetElements, which takes values row by row and stores
 * them through Get, so the column-major layout stays out of the formulas. Inversion borrows the
 * 4x4 routine and copies the result back. Euler extraction finishes by shifting its angles into
 * the positive range.
 */
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include <utility>

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    return SetScale(Vector3f::one);
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& s)
{
    return SetElements(s.x, 0.0f, 0.0f,
                       0.0f, s.y, 0.0f,
                       0.0f, 0.0f, s.z);
}

Matrix3x3f& Matrix3x3f::SetColumns(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return SetElements(a.x, b.x, c.x,
                       a.y, b.y, c.y,
                       a.z, b.z, c.z);
}

Matrix3x3f& Matrix3x3f::SetRows(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return SetElements(a.x, a.y, a.z,
                       b.x, b.y, b.z,
                       c.x, c.y, c.z);
}

Matrix3x3f& Matrix3x3f::SetElements(float m00, float m01, float m02,
                                    float m10, float m11, float m12,
                                    float m20, float m21, float m22)
{
    Get(0, 0) = m00; Get(0, 1) = m01; Get(0, 2) = m02;
    Get(1, 0) = m10; Get(1, 1) = m11; Get(1, 2) = m12;
    Get(2, 0) = m20; Get(2, 1) = m21; Get(2, 2) = m22;
    return *this;
}

// Rodrigues' formula, which yields a rotation only for a unit axis. For axis (0, 0, 1) and a
// quarter turn, c is 0 and s is 1, so column 0 becomes (0, 1, 0): x turns onto y.
Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& a, float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    float t = 1.0f - c;

    Get(0, 0) = c + t * (a.x * a.x);
    Get(0, 1) = t * a.x * a.y - s * a.z;
    Get(0, 2) = t * a.x * a.z + s * a.y;

    Get(1, 0) = t * a.x * a.y + s * a.z;
    Get(1, 1) = c + t * (a.y * a.y);
    Get(1, 2) = t * a.y * a.z - s * a.x;

    Get(2, 0) = t * a.x * a.z - s * a.y;
    Get(2, 1) = t * a.y * a.z + s * a.x;
    Get(2, 2) = c + t * (a.z * a.z);
    return *this;
}

void FromToRotationRowMajor(const Vector3f& from, const Vector3f& to, float out[9])
{
    const Vector3f& f = from;
    // The thresholds are compared in double precision against the float dot products.
    float e = Dot(f, to);
    // Near-parallel vectors have a cross product close to zero, and the general branch would
    // divide by its squared length.
    if (static_cast<double>(e) > 0.999999)
    {
        out[0] = 1.0f; out[1] = 0.0f; out[2] = 0.0f;
        out[3] = 0.0f; out[4] = 1.0f; out[5] = 0.0f;
        out[6] = 0.0f; out[7] = 0.0f; out[8] = 1.0f;
    }
    else if (static_cast<double>(e) < -0.999999)
    {
        // Opposite directions: a half turn about an axis perpendicular to from.
        Vector3f left(0.0f, f.z, -f.y);
        // The first candidate vanishes when from lies along x, so a second perpendicular is taken.
        // For from (1, 0, 0), left is (0, 0, 1), up is (0, 1, 0) and the result is diag(-1, 1,
        // -1).
        if (static_cast<double>(Dot(left, left)) < 0.000001)
            left = Vector3f(-f.z, 0.0f, f.x);
        left = left * (1.0f / Magnitude(left));
        Vector3f up = Cross(left, f);

        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++)
                out[r * 3 + c] = up[r] * up[c] - f[r] * f[c] - left[r] * left[c];
    }
    else
    {
        Vector3f v = Cross(f, to);
        // Equals 1 / (1 + e) for unit vectors, since Dot(v, v) is 1 - e * e. Turning x onto y
        // gives e 0, v (0, 0, 1) and h 1, so the first row is (0, -1, 0).
        float h = (1.0f - e) / Dot(v, v);

        out[0] = e + h * v.x * v.x;
        out[1] = h * v.x * v.y - v.z;
        out[2] = h * v.x * v.z + v.y;

        out[3] = h * v.x * v.y + v.z;
        out[4] = e + h * v.y * v.y;
        out[5] = h * v.y * v.z - v.x;

        out[6] = h * v.x * v.z - v.y;
        out[7] = h * v.y * v.z + v.x;
        out[8] = e + h * v.z * v.z;
    }
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    float rows[9];
    FromToRotationRowMajor(from, to, rows);
    // The buffer is row-major; copying it straight into m_Data would store the transpose, which is
    // the opposite rotation.
    return SetElements(rows[0], rows[1], rows[2],
                       rows[3], rows[4], rows[5],
                       rows[6], rows[7], rows[8]);
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

Matrix3x3f& Matrix3x3f::MultiplyInPlace(const Matrix3x3f& other)
{
    // Row r of the product needs only row r of this, so each row is
    // overwritten as soon as it is done.
    for (int r = 0; r < 3; r++)
    {
        // The old row feeds all three columns, so it must survive until they are computed. If
        // other were this matrix, later rows would read rows already replaced.
        float v[3];
        for (int c = 0; c < 3; c++)
            v[c] = Get(r, 0) * other.Get(0, c) + Get(r, 1) * other.Get(1, c) + Get(r, 2) * other.Get(2, c);
        Get(r, 0) = v[0];
        Get(r, 1) = v[1];
        Get(r, 2) = v[2];
    }
    return *this;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f m;
    // The added row and column are those of the identity, so the upper-left part of the 4x4
    // inverse is the 3x3 inverse.
    m.SetFromMatrix3x3(*this);
    // A failed inverse leaves m all zeros, which is copied back.
    bool success = InvertMatrix4x4(m, m);
    CopyMatrix4x4To3x3(*this, m);
    return success;
}

void Matrix3x3f::InvertTranspose()
{
    Invert();
    Transpose();
}

void CopyMatrix4x4To3x3(Matrix3x3f& out, const Matrix4x4f& in)
{
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++)
            out.Get(r, c) = in.Get(r, c);
}

bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f* out)
{
    Vector3f z = view;
    float mag = Magnitude(z);
    if (mag < kEpsilon)
        return false;
    z /= mag;

    // The length also scales with up, so a tiny up is rejected just like a parallel one.
    Vector3f x = Cross(up, z);
    mag = Magnitude(x);
    if (mag < kEpsilon)
        return false;
    x /= mag;

    // Recomputed from z and x, so up need not be perpendicular to view. View (0, 0, 1) with up (0,
    // 1, 0) gives the identity.
    Vector3f y = Cross(z, x);
    if (std::fabs(Dot(y, y) - 1.0f) >= 0.000001f)
        return false;

    out->SetColumns(x, y, z);
    return true;
}

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& v)
{
    // Within 0.999 of straight up or down, x and z turn about the same axis:
    // z is set to 0 and the whole yaw goes to y.
    if (m.Get(1, 2) < 0.999f)
    {
        if (m.Get(1, 2) > -0.999f)
        {
            // Element (1, 2) is -sin(x). Both atan2 calls take pairs scaled by the same positive
            // cos(x), which cancels.
            v.x = std::asin(-m.Get(1, 2));
            v.y = std::atan2(m.Get(0, 2), m.Get(2, 2));
            v.z = std::atan2(m.Get(1, 0), m.Get(1, 1));
            MakeEulerPositive(v);
            return true;
        }
        // Here sin(x) is near 1, so x snaps to a quarter turn, and with z at 0 the first row
        // starts with cos(y), sin(y).
        v.x = 1.5707964f;
        v.y = std::atan2(m.Get(0, 1), m.Get(0, 0));
        v.z = 0.0f;
        MakeEulerPositive(v);
        return false;
    }
    v.x = -1.5707964f;
    // With x at minus a quarter turn, element (0, 1) is -sin(y), hence the changed sign.
    v.y = std::atan2(-m.Get(0, 1), m.Get(0, 0));
    v.z = 0.0f;
    MakeEulerPositive(v);
    return false;
}

static void MakeAnglePositive(float& angle)
{
    const float kTwoPi = 6.2831855f;
    // The slack keeps rounding noise such as -0.00005 from jumping to almost a full turn, while
    // -1.5707964 becomes about 4.712389. One turn suffices for MatrixToEuler, whose angles lie
    // within -pi to pi.
    if (angle < -0.0001f)
        angle += kTwoPi;
    else if (angle > 6.2830853f)
        angle -= kTwoPi;
}

void MakeEulerPositive(Vector3f& euler)
{
    MakeAnglePositive(euler.x);
    MakeAnglePositive(euler.y);
    MakeAnglePositive(euler.z);
}

#pragma once
// Rotation quaternion (x, y, z, w): vector part first, scalar w last; the
// identity is (0, 0, 0, 1). The product a * b rotates by b first, then by a.
#include "Runtime/Math/Vector3.h"

class Matrix3x3f;
class Matrix4x4f;

struct Quaternionf
{
    float x, y, z, w;

    Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    void Set(float inX, float inY, float inZ, float inW) { x = inX; y = inY; z = inZ; w = inW; }

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternionf& q) const { return !(*this == q); }

    static const char* GetTypeString() { return "Quaternionf"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }

    static const Quaternionf identity;
};

inline const Quaternionf Quaternionf::identity(0.0f, 0.0f, 0.0f, 1.0f);

inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline Quaternionf operator-(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, -q.w); }
inline Quaternionf operator*(float s, const Quaternionf& q) { return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s); }
inline Quaternionf operator*(const Quaternionf& q, float s) { return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s); }

inline float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float Magnitude(const Quaternionf& q) { return std::sqrt(Dot(q, q)); }

// Hamilton product.
inline Quaternionf QuaternionMultiply(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
        a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
        a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
        a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b) { return QuaternionMultiply(a, b); }

// a becomes a * b.
inline void QuaternionMultiplyInPlace(Quaternionf& a, const Quaternionf& b) { a = QuaternionMultiply(a, b); }

// The inverse of a unit quaternion.
inline Quaternionf QuaternionConjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }

inline Quaternionf QuaternionScale(float s, const Quaternionf& q) { return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s); }

inline void QuaternionDivideInPlace(Quaternionf& q, float s) { q.x /= s; q.y /= s; q.z /= s; q.w /= s; }

inline Quaternionf QuaternionDivideByScalar(const Quaternionf& q, float s) { return Quaternionf(q.x / s, q.y / s, q.z / s, q.w / s); }

// No zero test.
inline Quaternionf QuaternionNormalize(const Quaternionf& q) { return QuaternionDivideByScalar(q, Magnitude(q)); }

// The identity when |q| is below epsilon.
inline Quaternionf QuaternionNormalizeSafe(const Quaternionf& q)
{
    float mag = Magnitude(q);
    if (mag < kEpsilon)
        return Quaternionf::identity;
    return QuaternionDivideByScalar(q, mag);
}

// Lerp along the shorter arc, then normalize.
Quaternionf QuaternionLerpNormalized(const Quaternionf& q1, const Quaternionf& q2, float t);

// t is not clamped; close rotations (dot >= 0.95) take the normalized lerp.
Quaternionf SlerpQuaternion(const Quaternionf& q1, const Quaternionf& q2, float t);

// The axis is expected to be unit length and is not normalized here.
Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle);

// Euler angles (x, y, z) in radians, meaning Ry(y) * Rx(x) * Rz(z).
Quaternionf EulerToQuaternion(const Vector3f& euler);
Vector3f QuaternionToEuler(const Quaternionf& q);

// q is assumed unit length.
Matrix3x3f QuaternionToMatrix3x3(const Quaternionf& q);
Matrix4x4f QuaternionToMatrix4x4(const Quaternionf& q);

Quaternionf MatrixToQuaternion(const Matrix3x3f& m);
Quaternionf Matrix4x4ToQuaternion(const Matrix4x4f& m);

// Rotates v exactly as the matrix of q would.
Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v);

// The rotation taking unit vector from onto unit vector to.
Quaternionf FromToRotationUnit(const Vector3f& from, const Vector3f& to);
// As above for vectors of any length; the identity when either is (nearly) zero.
Quaternionf FromToRotationQuaternion(const Vector3f& from, const Vector3f& to);

// false, with out untouched, for a zero view, an up hint parallel to the
// view or a result that is not orthonormal.
bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* out);

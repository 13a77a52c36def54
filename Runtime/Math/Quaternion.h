#pragma once
// Rotation quaternion (x, y, z, w): vector part first, scalar w last; the
// identity is (0, 0, 0, 1). The product a * b rotates by b first, then by a.
#include "Runtime/Math/Vector3.h"

#include <xmmintrin.h>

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

// Hamilton product:
//   x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y
//   y = a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z
//   z = a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x
//   w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z
// All four lanes at once, each summed left to right as written; where w
// subtracts, the negated product is added, which is the same operation.
inline Quaternionf QuaternionMultiply(const Quaternionf& a, const Quaternionf& b)
{
    const __m128 va = _mm_loadu_ps(a.GetPtr());
    const __m128 vb = _mm_loadu_ps(b.GetPtr());
    const __m128 negateW = _mm_set_ps(-0.0f, 0.0f, 0.0f, 0.0f);
    const __m128 t1 = _mm_mul_ps(_mm_shuffle_ps(va, va, _MM_SHUFFLE(3, 3, 3, 3)), vb);
    const __m128 t2 = _mm_xor_ps(
        _mm_mul_ps(_mm_shuffle_ps(va, va, _MM_SHUFFLE(0, 2, 1, 0)), _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(0, 3, 3, 3))),
        negateW);
    const __m128 t3 = _mm_xor_ps(
        _mm_mul_ps(_mm_shuffle_ps(va, va, _MM_SHUFFLE(1, 0, 2, 1)), _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(1, 1, 0, 2))),
        negateW);
    const __m128 t4 =
        _mm_mul_ps(_mm_shuffle_ps(va, va, _MM_SHUFFLE(2, 1, 0, 2)), _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(2, 0, 2, 1)));
    Quaternionf result;
    _mm_storeu_ps(result.GetPtr(), _mm_sub_ps(_mm_add_ps(_mm_add_ps(t1, t2), t3), t4));
    return result;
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

// Rotates v exactly as the matrix of q (QuaternionToMatrix3x3) would: the
// same products and sums in the same order, three rows at once.
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    const __m128 q1 = _mm_loadu_ps(q.GetPtr());
    const __m128 q2 = _mm_mul_ps(q1, _mm_set1_ps(2.0f)); // x2, y2, z2
    // Diagonal: 1 - (y*y2 + z*z2), 1 - (z*z2 + x*x2), 1 - (y*y2 + x*x2).
    const __m128 d1 = _mm_mul_ps(_mm_shuffle_ps(q1, q1, _MM_SHUFFLE(0, 1, 2, 1)), _mm_shuffle_ps(q2, q2, _MM_SHUFFLE(0, 1, 2, 1)));
    const __m128 d2 = _mm_mul_ps(_mm_shuffle_ps(q1, q1, _MM_SHUFFLE(0, 0, 0, 2)), _mm_shuffle_ps(q2, q2, _MM_SHUFFLE(0, 0, 0, 2)));
    const __m128 diagonal = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_add_ps(d1, d2));
    // a = (x*y2, x*z2, y*z2), b = (w*z2, w*y2, w*x2).
    const __m128 a = _mm_mul_ps(_mm_shuffle_ps(q1, q1, _MM_SHUFFLE(0, 1, 0, 0)), _mm_shuffle_ps(q2, q2, _MM_SHUFFLE(0, 2, 2, 1)));
    const __m128 b = _mm_mul_ps(_mm_shuffle_ps(q1, q1, _MM_SHUFFLE(3, 3, 3, 3)), _mm_shuffle_ps(q2, q2, _MM_SHUFFLE(0, 0, 1, 2)));
    const __m128 plus = _mm_add_ps(a, b);  // m10, m02, m21
    const __m128 minus = _mm_sub_ps(a, b); // m01, m20, m12
    // Columns (m00, m10, m20), (m01, m11, m21), (m02, m12, m22).
    const __m128 column0 = _mm_shuffle_ps(_mm_unpacklo_ps(diagonal, plus), minus, _MM_SHUFFLE(1, 1, 1, 0));
    const __m128 column1 = _mm_shuffle_ps(_mm_unpacklo_ps(minus, diagonal), plus, _MM_SHUFFLE(2, 2, 3, 0));
    const __m128 column2 =
        _mm_shuffle_ps(_mm_shuffle_ps(plus, minus, _MM_SHUFFLE(2, 2, 1, 1)), diagonal, _MM_SHUFFLE(2, 2, 2, 0));
    __m128 r = _mm_mul_ps(column0, _mm_set1_ps(v.x));
    r = _mm_add_ps(r, _mm_mul_ps(column1, _mm_set1_ps(v.y)));
    r = _mm_add_ps(r, _mm_mul_ps(column2, _mm_set1_ps(v.z)));
    float lanes[4];
    _mm_storeu_ps(lanes, r);
    return Vector3f(lanes[0], lanes[1], lanes[2]);
}

// The rotation taking unit vector from onto unit vector to.
Quaternionf FromToRotationUnit(const Vector3f& from, const Vector3f& to);
// As above for vectors of any length; the identity when either is (nearly) zero.
Quaternionf FromToRotationQuaternion(const Vector3f& from, const Vector3f& to);

// false, with out untouched, for a zero view, an up hint parallel to the
// view or a result that is not orthonormal.
bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* out);
// The look rotation; with no usable up hint, the shortest turn of the z axis
// onto the view. False, with out untouched, only for a zero view.
bool LookRotationOrTurnToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* out);

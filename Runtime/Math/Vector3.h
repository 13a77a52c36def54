#pragma once
// Three-component float vector: positions, directions, normals. Stored packed
// (12 bytes) in vertex streams, so it stays a plain value.
#include <cmath>
#include "Runtime/Math/MathConstants.h"

struct Vector3f
{
    float x, y, z;

    Vector3f() = default;
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    explicit Vector3f(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}

    void Set(float inX, float inY, float inZ) { x = inX; y = inY; z = inZ; }

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector3f& operator+=(const Vector3f& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3f& operator-=(const Vector3f& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

    bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3f& v) const { return x != v.x || y != v.y || z != v.z; }

    static const char* GetTypeString() { return "Vector3f"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }

    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
    static const Vector3f infinityVec;
};

inline const Vector3f Vector3f::zero(0.0f, 0.0f, 0.0f);
inline const Vector3f Vector3f::one(1.0f, 1.0f, 1.0f);
inline const Vector3f Vector3f::xAxis(1.0f, 0.0f, 0.0f);
inline const Vector3f Vector3f::yAxis(0.0f, 1.0f, 0.0f);
inline const Vector3f Vector3f::zAxis(0.0f, 0.0f, 1.0f);
inline const Vector3f Vector3f::infinityVec(kInfinity, kInfinity, kInfinity);

inline Vector3f operator+(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3f operator-(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3f operator-(const Vector3f& a) { return Vector3f(-a.x, -a.y, -a.z); }
inline Vector3f operator*(const Vector3f& a, float s) { return Vector3f(a.x * s, a.y * s, a.z * s); }
inline Vector3f operator*(float s, const Vector3f& a) { return Vector3f(a.x * s, a.y * s, a.z * s); }
inline Vector3f operator/(const Vector3f& a, float s) { return Vector3f(a.x / s, a.y / s, a.z / s); }

// Component-wise product.
inline Vector3f Scale(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z); }

inline float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float SqrMagnitude(const Vector3f& a) { return Dot(a, a); }
inline float Magnitude(const Vector3f& a) { return std::sqrt(Dot(a, a)); }

inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// t is not clamped.
inline Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t) { return b * t + a * (1.0f - t); }

// A component of b replaces a's only when strictly smaller (larger), so equal
// and unordered (NaN) components keep a's value.
inline Vector3f MinVector3(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(b.x < a.x ? b.x : a.x, b.y < a.y ? b.y : a.y, b.z < a.z ? b.z : a.z);
}
inline Vector3f MaxVector3(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(b.x > a.x ? b.x : a.x, b.y > a.y ? b.y : a.y, b.z > a.z ? b.z : a.z);
}

// No zero test: a zero vector yields NaNs.
inline Vector3f NormalizeVector3(const Vector3f& v) { return v / Magnitude(v); }

// The zero vector when |v| is not above epsilon.
inline Vector3f NormalizeSafe(const Vector3f& v)
{
    float mag = Magnitude(v);
    if (mag > kEpsilon)
        return v / mag;
    return Vector3f::zero;
}

// 1/sqrt(x); x == 0 comes back unchanged so a zero vector stays zero.
inline float InvSqrtOrZero(float x)
{
    if (x == 0.0f)
        return x;
    return 1.0f / std::sqrt(x);
}

inline Vector3f NormalizeVector3ByInvSqrt(const Vector3f& v) { return v * InvSqrtOrZero(Dot(v, v)); }

// A unit vector perpendicular to the unit vector v.
Vector3f OrthoNormalVector(const Vector3f& v);

// Gram-Schmidt in place; degenerate inputs fall back to the x axis or a perpendicular.
void OrthoNormalizeVectors(Vector3f& u, Vector3f& v);
void OrthoNormalizeThreeVectors(Vector3f& u, Vector3f& v, Vector3f& w);

Vector3f MoveTowardsVector3(const Vector3f& current, const Vector3f& target, float maxDistance);

// Spherical interpolation of direction and linear interpolation of length;
// degenerate and (nearly) parallel inputs fall back to the plain lerp.
Vector3f SlerpVector3(const Vector3f& a, const Vector3f& b, float t);

// Turns current toward target by at most maxRadiansDelta while its length
// moves toward target's by at most maxMagnitudeDelta.
Vector3f RotateTowardsVector3(const Vector3f& current, const Vector3f& target, float maxRadiansDelta, float maxMagnitudeDelta);

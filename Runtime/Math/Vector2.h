/*
 * Supplies a two-float vector with componentwise arithmetic, indexed access, named constants and a
 * field-by-field transfer hook. The compound operators change the vector in place, while the free
 * operators return new values.
 */
#pragma once
// Two-component float vector. A plain value: packed, no construction cost.

struct Vector2f
{
    // x must stay directly before y: GetPtr and the index operators reach y as the float after x.
    float x, y;

    // Leaves x and y uninitialized in a plain local declaration; Vector2f() or braces give zeros.
    Vector2f() = default;
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    // i must be 0 or 1; there is no range check.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector2f& operator+=(const Vector2f& v) { x += v.x; y += v.y; return *this; }
    Vector2f& operator-=(const Vector2f& v) { x -= v.x; y -= v.y; return *this; }
    Vector2f& operator*=(float s) { x *= s; y *= s; return *this; }
    Vector2f& operator/=(float s) { x /= s; y /= s; return *this; }

    // Exact comparison without tolerance: 0 equals -0, and a vector holding a NaN is unequal even
    // to itself.
    bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2f& v) const { return x != v.x || y != v.y; }

    static const char* GetTypeString() { return "Vector2f"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }

    // Only declared here, because the type is still incomplete inside its own body; the inline
    // definitions below may appear in every including file.
    static const Vector2f zero;
    static const Vector2f xAxis;
    static const Vector2f yAxis;
    static const Vector2f infinityVec;
};

inline const Vector2f Vector2f::zero(0.0f, 0.0f);
inline const Vector2f Vector2f::xAxis(1.0f, 0.0f);
inline const Vector2f Vector2f::yAxis(0.0f, 1.0f);
// Suited to comparison rather than arithmetic: infinityVec - infinityVec is NaN in both
// components.
inline const Vector2f Vector2f::infinityVec(__builtin_huge_valf(), __builtin_huge_valf());

inline Vector2f operator+(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x + b.x, a.y + b.y); }
inline Vector2f operator-(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x - b.x, a.y - b.y); }
inline Vector2f operator-(const Vector2f& a) { return Vector2f(-a.x, -a.y); }
inline Vector2f operator*(const Vector2f& a, float s) { return Vector2f(a.x * s, a.y * s); }
inline Vector2f operator*(float s, const Vector2f& a) { return Vector2f(a.x * s, a.y * s); }
inline Vector2f operator/(const Vector2f& a, float s) { return Vector2f(a.x / s, a.y / s); }

inline float Dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
// The squared length, without a square root: (3, 4) gives 25, so compare it with squared
// distances.
inline float SqrMagnitude(const Vector2f& a) { return Dot(a, a); }

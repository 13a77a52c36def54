/*
 * Builds reference results from small pure functions: scalar helpers first, then vector,
 * quaternion, matrix and colour functions on top of them. Operands are widened to double, combined
 * in a fixed order, and narrowed through R at chosen points. Those points and the parentheses
 * decide the last bit, so moving an R or regrouping a sum changes what the tests expect. No state
 * is kept between calls; the two DampedApproach functions hand the new velocity back through a
 * reference. The NaN tests also need a build without fast-math assumptions.
 */
#pragma once
// The managed math formulas written out again in C++: each evaluated in
// double from float operands and rounded to float wherever the managed code
// stores, returns or passes a value on. The script tests compare the
// managed results with these bit for bit.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace oracle
{
inline float R(double value)
{
    return (float)value;
}

inline uint32_t Bits(float value)
{
    // Copying the bytes avoids the undefined behaviour of reading a float through an integer
    // pointer.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline int32_t SignedBits(float value)
{
    // Signed, so that the right shifts in the Hash overloads carry the sign bit down.
    return (int32_t)Bits(value);
}

// Equal bit for bit, or both NaN.
inline bool Same(float a, float b)
{
    // Unlike Equals further down, this tells 0 from -0, because their bits differ.
    return (std::isnan(a) && std::isnan(b)) || Bits(a) == Bits(b);
}

const float kInfinity = std::numeric_limits<float>::infinity();

inline float Sqrt(float f) { return R(std::sqrt((double)f)); }
inline float Acos(float f) { return R(std::acos((double)f)); }
inline float Floor(float f) { return R(std::floor((double)f)); }
inline float Pow(float f, float p) { return R(std::pow((double)f, (double)p)); }
inline float Abs(float f) { return f < 0.0f ? -f : f; }
// A NaN on either side fails the comparison, so b is returned: Min(NaN, 1) is 1 but Min(1, NaN) is
// NaN. Max behaves the same way, so argument order matters in both.
inline float Min(float a, float b) { return a < b ? a : b; }
inline float Max(float a, float b) { return a > b ? a : b; }
// Zero of either sign counts as positive and gives 1.
inline float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

inline float Clamp(float value, float lo, float hi)
{
    // NaN fails both tests and comes back unchanged; ColorByte has to allow for that.
    if (value < lo)
        return lo;
    if (value > hi)
        return hi;
    return value;
}

inline float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

inline float Lerp(float from, float to, float t)
{
    return R((double)from + ((double)to - (double)from) * (double)Clamp01(t));
}

inline float InverseLerp(float from, float to, float value)
{
    // Equal ends, or a NaN end, match neither branch and give 0, which also avoids dividing by
    // zero.
    if (from < to)
    {
        if (value < from)
            return 0.0f;
        if (value > to)
            return 1.0f;
        return R(((double)value - from) / ((double)to - from));
    }
    if (to < from)
    {
        if (value < to)
            return 1.0f;
        if (value > from)
            return 0.0f;
        // Descending range: measured up from the lower end, then flipped. From 10 to 0 with value
        // 3 this is 1 - 3/10 = 0.7.
        return R(1.0 - ((double)value - to) / ((double)from - to));
    }
    return 0.0f;
}

inline float Wrap(float t, float length)
{
    // Floor rather than truncation brings negative input into range: -30 with length 360 has
    // quotient -0.083, floor -1, result 330. The quotient is rounded to float before the floor,
    // which can decide which multiple is removed. A tiny negative t can round up to length itself.
    return R((double)t - (double)Floor(R((double)t / length)) * length);
}

inline float DeltaDegrees(float current, float target)
{
    // Shortest signed turn, with exactly 180 left positive. From 350 to 10 the difference -340
    // wraps to 20; from 10 to 350 it is 340, which becomes -20.
    float d = Wrap(R((double)target - current), 360.0f);
    if (d > 180.0f)
        d = R((double)d - 360.0);
    return d;
}

inline float LerpDegrees(float from, float to, float t)
{
    // The result is not wrapped again: halfway from 350 to 10 is 360, not 0.
    return R((double)from + (double)DeltaDegrees(from, to) * Clamp01(t));
}

inline float HermiteInterpolate(float from, float to, float t)
{
    t = Clamp01(t);
    // The weight 3t² - 2t³ is flat at both ends; t = 0.25 gives 0.15625. The products run in
    // double and only the finished weight is rounded.
    const float s = R(((-2.0 * t) * t) * t + (3.0 * t) * t);
    return R((double)to * s + (double)from * (1.0 - s));
}

inline float TriangleWave(float t, float length)
{
    // One period is twice the length, up and then down. With length 3 and t = 4, w is 4 and the
    // result is 3 - |4 - 3| = 2.
    const float w = Wrap(t, R((double)length * 2.0));
    return R((double)length - (double)Abs(R((double)w - length)));
}

inline bool NearlyEqual(float a, float b)
{
    // The tolerance grows with the larger magnitude. The fixed lower bound keeps it above zero,
    // since the strict comparison below would otherwise reject 0 against 0. 1e-6f is a float
    // widened to double, which is not the same number as the double 1e-6.
    const float tolerance = Max(R((double)1e-6f * Max(Abs(a), Abs(b))), 1.12103877e-44f);
    return Abs(R((double)b - a)) < tolerance;
}

inline float StepTowards(float current, float target, float maxDelta)
{
    // Returning the target itself avoids overshoot and rounding drift on the last step. A negative
    // maxDelta never passes this test and moves the value away from the target.
    if (Abs(R((double)target - current)) <= maxDelta)
        return target;
    return R((double)current + (double)Sign(R((double)target - current)) * maxDelta);
}

// The decay of one damped step of x = omega * deltaTime, rounded once.
inline float Decay(float x)
{
    // Approximates exp(-x) by a cubic in the denominator: x = 1 gives 1 / 2.715, about 0.368.
    return R(1.0 / (((1.0 + x) + ((double)0.48f * x) * x) + (((double)0.235f * x) * x) * x));
}

// The managed rule, with its paused-frame guard.
inline float DampedApproach(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime)
{
    // Without this, a zero deltaTime with current already at target would reach the snap below and
    // compute 0 / 0 as the velocity.
    if (deltaTime <= 0.0f)
        return current;
    // The lower bound keeps the division for omega finite when smoothTime is zero or negative.
    smoothTime = Max(0.0001f, smoothTime);
    const float omega = R(2.0 / smoothTime);
    const float x = R((double)omega * deltaTime);
    const float decay = Decay(x);
    float change = R((double)current - target);
    const float givenTarget = target;
    const float maxChange = R((double)maxSpeed * smoothTime);
    // Limits speed by pulling the working target closer. From 0 to 100 with maxSpeed 10 and
    // smoothTime 0.5, change goes from -100 to -5, so the step aims at 5.
    change = Clamp(change, -maxChange, maxChange);
    target = R((double)current - change);
    const float temp = R(((double)velocity + (double)omega * change) * deltaTime);
    velocity = R(((double)velocity - (double)omega * temp) * decay);
    float result = R((double)target + ((double)change + temp) * decay);
    // True when the result has passed the caller's target, not the working one: both comparisons
    // agree only if it lies beyond in the direction of travel. A downward move that lands exactly
    // on the target also matches.
    if (((double)givenTarget - current > 0.0) == (result > givenTarget))
    {
        result = givenTarget;
        velocity = R(((double)result - givenTarget) / deltaTime);
    }
    return result;
}

// Vectors of two or three floats with the managed operators.
template<int N>
struct V
{
    // A plain aggregate, filled with double braces: one pair for the struct, one for the array. A
    // local declared without them starts uninitialised, so every component must be written before
    // it is returned.
    float c[N];

    float operator[](int i) const { return c[i]; }
    float& operator[](int i) { return c[i]; }
};
using V2 = V<2>;
using V3 = V<3>;

// Each operator rounds every component, so a chain of them rounds at every link; rewriting one as
// a single double expression would change bits.
template<int N> V<N> operator+(const V<N>& a, const V<N>& b) { V<N> r; for (int i = 0; i < N; i++) r[i] = R((double)a[i] + b[i]); return r; }
template<int N> V<N> operator-(const V<N>& a, const V<N>& b) { V<N> r; for (int i = 0; i < N; i++) r[i] = R((double)a[i] - b[i]); return r; }
template<int N> V<N> operator-(const V<N>& a) { V<N> r; for (int i = 0; i < N; i++) r[i] = -a[i]; return r; }
template<int N> V<N> operator*(const V<N>& a, float d) { V<N> r; for (int i = 0; i < N; i++) r[i] = R((double)a[i] * d); return r; }
template<int N> V<N> operator*(float d, const V<N>& a) { return a * d; }
// Divides each component directly; multiplying by a rounded reciprocal could differ in the last
// bit.
template<int N> V<N> operator/(const V<N>& a, float d) { V<N> r; for (int i = 0; i < N; i++) r[i] = R((double)a[i] / d); return r; }

template<int N> V<N> ScaleComponents(const V<N>& a, const V<N>& b) { V<N> r; for (int i = 0; i < N; i++) r[i] = R((double)a[i] * b[i]); return r; }

// Summed left to right in double, rounded once.
template<int N> float Dot(const V<N>& a, const V<N>& b)
{
    double sum = (double)a[0] * b[0];
    for (int i = 1; i < N; i++)
        sum += (double)a[i] * b[i];
    return R(sum);
}

// The float result overflows long before the vector does: a component of 1e20 squares to 1e40,
// which becomes infinity. Normalize handles that case.
template<int N> float SquaredLength(const V<N>& v) { return Dot(v, v); }
template<int N> float Length(const V<N>& v) { return Sqrt(SquaredLength(v)); }
template<int N> V<N> Zero() { V<N> r; for (int i = 0; i < N; i++) r[i] = 0.0f; return r; }

// The float length, then the division operator.
template<int N> V<N> PlainNormalize(const V<N>& v)
{
    const float len = Length(v);
    // A NaN length fails this test too and yields the zero vector.
    if (len > 1e-5f)
        return v / len;
    return Zero<N>();
}

// The plain rule, except that a finite vector whose float squared length
// overflows is measured and divided in double.
template<int N> V<N> Normalize(const V<N>& v)
{
    if (!std::isinf(Length(v)))
        return PlainNormalize(v);
    // For (1e20, 0) the double sum is 1e40 and the length 1e20, so the result is (1, 0) where the
    // plain rule would give zero.
    double sum = (double)v[0] * v[0];
    for (int i = 1; i < N; i++)
        sum += (double)v[i] * v[i];
    const double len = std::sqrt(sum);
    // Squares of finite floats cannot overflow a double, so an infinite length here means an
    // infinite component.
    if (std::isinf(len))
        return PlainNormalize(v);
    V<N> r;
    for (int i = 0; i < N; i++)
        r[i] = R(v[i] / len);
    return r;
}

template<int N> V<N> Lerp(const V<N>& a, const V<N>& b, float t)
{
    const double s = Clamp01(t);
    V<N> r;
    for (int i = 0; i < N; i++)
        r[i] = R((double)a[i] + ((double)b[i] - a[i]) * s);
    return r;
}

template<int N> V<N> StepTowards(const V<N>& current, const V<N>& target, float maxDistanceDelta)
{
    const V<N> diff = target - current;
    const float dist = Length(diff);
    // The zero test matters when maxDistanceDelta is negative: the first test then fails, and diff
    // / dist would be 0 / 0.
    if (maxDistanceDelta >= dist || dist == 0.0f)
        return target;
    return current + (diff / dist) * maxDistanceDelta;
}

template<int N> V<N> ClampLength(const V<N>& v, float maxLength)
{
    // Comparing squares saves a root, and the double product keeps a large maxLength from
    // overflowing. An infinite limit never passes, so the vector stays as it is. With limit 2, (3,
    // 4) compares 25 > 4 and becomes about (1.2, 1.6).
    if ((double)SquaredLength(v) > (double)maxLength * maxLength)
        return Normalize(v) * maxLength;
    return v;
}

template<int N> float AngleRadians(const V<N>& from, const V<N>& to)
{
    // Rounding can push the dot of two unit vectors just past 1, where acos returns NaN, hence the
    // clamp. A zero vector normalizes to zero, so its angle to anything finite is 90 degrees.
    return Acos(Clamp(Dot(Normalize(from), Normalize(to)), -1.0f, 1.0f));
}

template<int N> float AngleDegrees(const V<N>& from, const V<N>& to)
{
    return R((double)AngleRadians(from, to) * 57.2957802f);
}

template<int N> V<N> Min(const V<N>& a, const V<N>& b) { V<N> r; for (int i = 0; i < N; i++) r[i] = Min(a[i], b[i]); return r; }
template<int N> V<N> Max(const V<N>& a, const V<N>& b) { V<N> r; for (int i = 0; i < N; i++) r[i] = Max(a[i], b[i]); return r; }

template<int N> bool ApproximatelyEqual(const V<N>& a, const V<N>& b) { return SquaredLength(a - b) < 9.99999944e-11f; }
// Not the plain negation of the function above: if a difference is NaN, both return false.
template<int N> bool NotApproximatelyEqual(const V<N>& a, const V<N>& b) { return SquaredLength(a - b) >= 9.99999944e-11f; }

// The class library's float equality per component: NaN equals NaN, 0 equals -0.
template<int N> bool Equals(const V<N>& a, const V<N>& b)
{
    for (int i = 0; i < N; i++)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
            return false;
    return true;
}

// The left shift goes through unsigned because shifting a negative signed value left was undefined
// before C++20.
inline int32_t Hash(const V2& v) { return SignedBits(v[0]) ^ (int32_t)((uint32_t)SignedBits(v[1]) << 2); }
inline int32_t Hash(const V3& v)
{
    return SignedBits(v[0]) ^ (int32_t)((uint32_t)SignedBits(v[1]) << 2) ^ (SignedBits(v[2]) >> 2);
}

inline V3 Cross(const V3& a, const V3& b)
{
    return { { R((double)a[1] * b[2] - (double)a[2] * b[1]), R((double)a[2] * b[0] - (double)a[0] * b[2]),
               R((double)a[0] * b[1] - (double)a[1] * b[0]) } };
}

inline V3 Reflect(const V3& direction, const V3& normal)
{
    // The factor is rounded to float before it scales the normal. A unit normal is expected: (1,
    // -1, 0) against (0, 1, 0) has dot -1, so twice the normal is added, giving (1, 1, 0).
    return R(-2.0 * Dot(normal, direction)) * normal + direction;
}

inline V3 Project(const V3& v, const V3& onNormal)
{
    const float num = Dot(onNormal, onNormal);
    // The bound is the smallest positive float, so only a squared length of exactly zero stops
    // here, including one that underflowed.
    if (num < 1.401298e-45f)
        return Zero<3>();
    return (onNormal * Dot(v, onNormal)) / num;
}

inline V3 ExcludeComponent(const V3& excluded, const V3& from)
{
    // The first argument is the direction removed from the second: excluding (0, 2, 0) from (3, 4,
    // 0) leaves (3, 0, 0).
    return from - Project(from, excluded);
}

inline float Distance(const V3& a, const V3& b)
{
    return Sqrt(SquaredLength(a - b));
}

// Follows the scalar version, but through the vector operators, so intermediates such as omega *
// change are rounded where the scalar code stays in double. The two can therefore differ in the
// last bit, even along one axis.
inline V3 DampedApproach(V3 current, V3 target, V3& velocity, float smoothTime, float maxSpeed, float deltaTime)
{
    smoothTime = Max(0.0001f, smoothTime);
    const float omega = R(2.0 / smoothTime);
    const float x = R((double)omega * deltaTime);
    const float decay = Decay(x);
    V3 change = current - target;
    const V3 givenTarget = target;
    const float maxChange = R((double)maxSpeed * smoothTime);
    // Limits the length, not each component, so the direction of travel is kept.
    change = ClampLength(change, maxChange);
    target = current - change;
    const V3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    V3 result = target + (change + temp) * decay;
    // Past the target, the way to it and the way from it to the result point the same way, so the
    // dot is positive. Being strict, the test leaves a start exactly at the target alone.
    if (Dot(givenTarget - current, result - givenTarget) > 0.0f)
    {
        result = givenTarget;
        velocity = (result - givenTarget) / deltaTime;
    }
    return result;
}

using V4 = V<4>;

inline int32_t Hash(const V4& v)
{
    return SignedBits(v[0]) ^ (int32_t)((uint32_t)SignedBits(v[1]) << 2) ^ (SignedBits(v[2]) >> 2) ^ (SignedBits(v[3]) >> 1);
}

// No guard: onto the zero vector every component is NaN.
inline V4 Project(const V4& a, const V4& b)
{
    return (b * Dot(a, b)) / Dot(b, b);
}

// Quaternions as (x, y, z, w).
inline V4 QuaternionProduct(const V4& l, const V4& r)
{
    // For unit quaternions the product rotates by r first, then by l.
    const double lx = l[0], ly = l[1], lz = l[2], lw = l[3], rx = r[0], ry = r[1], rz = r[2], rw = r[3];
    return { { R(((lw * rx + lx * rw) + ly * rz) - lz * ry), R(((lw * ry + ly * rw) + lz * rx) - lx * rz),
               R(((lw * rz + lz * rw) + lx * ry) - ly * rx), R(((lw * rw - lx * rx) - ly * ry) - lz * rz) } };
}

inline V3 RotateVector(const V4& q, const V3& p)
{
    // Expands the quaternion into rotation matrix terms, each rounded to float, then sums the rows
    // in double. The quaternion is not normalized here, so it must have unit length to give a pure
    // rotation. A quarter turn about z has zz and wz near 1 and takes (1, 0, 0) to about (0, 1,
    // 0).
    const float x2 = R(q[0] * 2.0), y2 = R(q[1] * 2.0), z2 = R(q[2] * 2.0);
    const double xx = R((double)q[0] * x2), yy = R((double)q[1] * y2), zz = R((double)q[2] * z2);
    const double xy = R((double)q[0] * y2), xz = R((double)q[0] * z2), yz = R((double)q[1] * z2);
    const double wx = R((double)q[3] * x2), wy = R((double)q[3] * y2), wz = R((double)q[3] * z2);
    return { { R(((1.0 - (yy + zz)) * p[0] + (xy - wz) * p[1]) + (xz + wy) * p[2]),
               R(((xy + wz) * p[0] + (1.0 - (xx + zz)) * p[1]) + (yz - wx) * p[2]),
               R(((xz - wy) * p[0] + (yz + wx) * p[1]) + (1.0 - (xx + yy)) * p[2]) } };
}

inline float QuaternionAngleDegrees(const V4& a, const V4& b)
{
    // q and -q are the same rotation, hence Abs; Min keeps rounding from pushing acos out of its
    // domain. The dot is the cosine of half the angle, hence the doubling: 0.7071 gives 45, then
    // 90 degrees.
    return R((double)Acos(Min(Abs(Dot(a, b)), 1.0f)) * 2.0 * 57.2957802f);
}

// Matrices column-major: element (r, c) at r + 4 c.
struct M4
{
    float e[16];
    float operator()(int r, int c) const { return e[r + 4 * c]; }
};

inline M4 Multiply(const M4& a, const M4& b)
{
    // With column vectors, the product applies b first and a second.
    M4 m;
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
            m.e[r + 4 * c] = R((double)a(r, 0) * b(0, c) + (double)a(r, 1) * b(1, c) + (double)a(r, 2) * b(2, c) +
                               (double)a(r, 3) * b(3, c));
    return m;
}

inline float Row(const M4& m, int r, const V3& p, double w)
{
    return R((double)m(r, 0) * p[0] + (double)m(r, 1) * p[1] + (double)m(r, 2) * p[2] + (double)m(r, 3) * w);
}

inline V3 MultiplyPoint(const M4& m, const V3& p)
{
    const float x = Row(m, 0, p, 1.0), y = Row(m, 1, p, 1.0), z = Row(m, 2, p, 1.0);
    // The reciprocal is rounded to float and then multiplied in; dividing x, y and z directly
    // would round differently.
    const float w = R(1.0 / Row(m, 3, p, 1.0));
    return { { R((double)x * w), R((double)y * w), R((double)z * w) } };
}

inline V3 MultiplyPointAffine(const M4& m, const V3& p)
{
    // Ignores the bottom row, so it matches MultiplyPoint when that row is (0, 0, 0, 1).
    return { { Row(m, 0, p, 1.0), Row(m, 1, p, 1.0), Row(m, 2, p, 1.0) } };
}

inline V3 MultiplyVector(const M4& m, const V3& v)
{
    // The fourth column is left out, so translation has no effect. Passing w = 0 to Row would
    // differ: an infinite translation times 0 is NaN.
    return { { R((double)m(0, 0) * v[0] + (double)m(0, 1) * v[1] + (double)m(0, 2) * v[2]),
               R((double)m(1, 0) * v[0] + (double)m(1, 1) * v[1] + (double)m(1, 2) * v[2]),
               R((double)m(2, 0) * v[0] + (double)m(2, 1) * v[1] + (double)m(2, 2) * v[2]) } };
}

inline V4 MultiplyVector4(const M4& m, const V4& v)
{
    V4 r;
    for (int i = 0; i < 4; i++)
        r[i] = R((double)m(i, 0) * v[0] + (double)m(i, 1) * v[1] + (double)m(i, 2) * v[2] + (double)m(i, 3) * v[3]);
    return r;
}

inline V4 Column(const M4& m, int c)
{
    return { { m(0, c), m(1, c), m(2, c), m(3, c) } };
}

inline bool ApproximatelyEqual(const M4& a, const M4& b)
{
    // Each column must be within the tolerance by itself; differences are not added up across
    // columns.
    for (int c = 0; c < 4; c++)
        if (!ApproximatelyEqual(Column(a, c), Column(b, c)))
            return false;
    return true;
}

inline bool Equals(const M4& a, const M4& b)
{
    for (int c = 0; c < 4; c++)
        if (!Equals(Column(a, c), Column(b, c)))
            return false;
    return true;
}

inline int32_t Hash(const M4& m)
{
    // Combines the column hashes with the same shifts the V4 hash uses for its components.
    return Hash(Column(m, 0)) ^ (int32_t)((uint32_t)Hash(Column(m, 1)) << 2) ^ (Hash(Column(m, 2)) >> 2) ^
           (Hash(Column(m, 3)) >> 1);
}

// One byte of a colour: clamped, scaled, truncated; NaN gives 0.
inline float ColorByte(float channel)
{
    const float c = Clamp01(channel);
    // NaN passes through the clamp, and converting it to an integer would be undefined.
    if (std::isnan(c))
        return 0.0f;
    // Truncates rather than rounds: 0.5 gives 127.5 and then 127, while 1 gives exactly 255.
    return (float)(uint8_t)(uint32_t)((double)c * 255.0);
}

inline float Color32LerpChannel(float from, float to, float t)
{
    // With both ends in 0 to 255 the blend stays in that range, and the casts just drop the
    // fraction: 10 to 20 at 0.25 is 12.5, stored as 12.
    return (float)(uint8_t)(uint32_t)((double)from + (double)(to - from) * Clamp01(t));
}
}


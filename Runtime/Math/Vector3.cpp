/*
 * Vector operations that need care with short, parallel or opposite inputs: building perpendicular
 * frames, and stepping or blending one vector toward another. The turning functions split a vector
 * into direction and length, rotate the direction about an axis perpendicular to both inputs, then
 * scale by a length worked out separately. Where a direction is too short or the two nearly agree,
 * they use a straight-line step or blend instead. OrthoNormalVector supplies the axis when a cross
 * product would vanish.
 */
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Matrix3x3.h"

Vector3f OrthoNormalVector(const Vector3f& v)
{
    // Build from the two largest components so the square root never sees a tiny sum.
    if (std::fabs(v.z) > 0.70710677f)
    {
        // Here z squared exceeds 0.5, so the sum does too; (0, 0, 1) gives k = 1 and the result
        // (0, -1, 0).
        float k = 1.0f / std::sqrt(v.y * v.y + v.z * v.z);
        return Vector3f(0.0f, -v.z * k, v.y * k);
    }
    float k = 1.0f / std::sqrt(v.x * v.x + v.y * v.y);
    return Vector3f(-v.y * k, v.x * k, 0.0f);
}

static void NormalizeOrXAxis(Vector3f& u)
{
    float mag = Magnitude(u);
    if (mag > kEpsilon)
        u /= mag;
    else
        u = Vector3f::xAxis;
}

void OrthoNormalizeVectors(Vector3f& u, Vector3f& v)
{
    NormalizeOrXAxis(u);

    // Subtracting the projection is right only for a unit u, hence the normalization first. With u
    // = (1, 0, 0) and v = (3, 4, 0) the dot is 3, leaving (0, 4, 0), then (0, 1, 0).
    v = v - Dot(u, v) * u;
    float mag = Magnitude(v);
    if (mag >= kEpsilon)
        v /= mag;
    else
        v = OrthoNormalVector(u);
}

void OrthoNormalizeThreeVectors(Vector3f& u, Vector3f& v, Vector3f& w)
{
    NormalizeOrXAxis(u);

    v = v - Dot(u, v) * u;
    float mag = Magnitude(v);
    if (mag > kEpsilon)
        v /= mag;
    else
        v = OrthoNormalVector(u);

    float dotU = Dot(w, u);
    float dotV = Dot(w, v);
    w = w - dotU * u - dotV * v;
    mag = Magnitude(w);
    // When w lies in the plane of u and v nothing is left to scale; the cross product of two
    // perpendicular unit vectors already has length 1.
    if (mag > kEpsilon)
        w /= mag;
    else
        w = Cross(u, v);
}

Vector3f MoveTowardsVector3(const Vector3f& current, const Vector3f& target, float maxDistance)
{
    Vector3f d = target - current;
    float sqrLength = Dot(d, d);
    // Comparing squares avoids the root and also catches current == target, so the division below
    // never sees a zero length.
    if (sqrLength <= maxDistance * maxDistance)
        return target;
    float length = std::sqrt(sqrLength);
    if (length <= kEpsilon)
        return current;
    return current + d / length * maxDistance;
}

// The unit vector an turned by angle about the unit axis.
static Vector3f RotateAboutAxis(const Vector3f& axis, float angle, const Vector3f& an)
{
    Matrix3x3f m;
    m.SetAxisAngle(axis, angle);
    return m.MultiplyVector3(an);
}

Vector3f SlerpVector3(const Vector3f& a, const Vector3f& b, float t)
{
    float lengthA = Magnitude(a);
    float lengthB = Magnitude(b);
    if (lengthA < kEpsilon || lengthB < kEpsilon)
        return Lerp(a, b, t);

    float c = Dot(a, b) / (lengthA * lengthB);
    // Nearly parallel vectors have a cross product too short to give a reliable axis.
    if (c > 0.99999f)
        return Lerp(a, b, t);

    float length = lengthB * t + lengthA * (1.0f - t);
    Vector3f an = a / lengthA;

    Vector3f axis;
    float angle;
    if (c < -0.99999f)
    {
        // Opposite directions: any perpendicular axis gives a half-turn path.
        axis = OrthoNormalVector(an);
        angle = t * kPI;
    }
    else
    {
        axis = NormalizeVector3(Cross(a, b));
        // Perpendicular inputs have c = 0, so t = 0.5 turns by a quarter of pi.
        angle = t * std::acos(c);
    }
    return RotateAboutAxis(axis, angle, an) * length;
}

Vector3f RotateTowardsVector3(const Vector3f& current, const Vector3f& target, float maxRadiansDelta, float maxMagnitudeDelta)
{
    float lengthA = Magnitude(current);
    float lengthB = Magnitude(target);
    // The negated test also sends NaN lengths down this path.
    if (!(lengthA > kEpsilon && lengthB > kEpsilon))
        return MoveTowardsVector3(current, target, maxMagnitudeDelta);

    Vector3f an = current / lengthA;
    Vector3f bn = target / lengthB;
    float c = Dot(an, bn);
    if (c > 0.99999f)
        return MoveTowardsVector3(current, target, maxMagnitudeDelta);

    Vector3f axis;
    float angle;
    if (c < -0.99999f)
    {
        axis = OrthoNormalVector(an);
        angle = maxRadiansDelta;
    }
    else
    {
        axis = NormalizeVector3(Cross(an, bn));
        float fullAngle = std::acos(c);
        // Taking the smaller angle stops the turn at target instead of passing it.
        angle = fullAngle < maxRadiansDelta ? fullAngle : maxRadiansDelta;
    }
    return RotateAboutAxis(axis, angle, an) * MoveTowardsFloat(lengthA, lengthB, maxMagnitudeDelta);
}

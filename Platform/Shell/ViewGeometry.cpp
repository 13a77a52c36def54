/*
 * Does the arithmetic behind turned views: point tests on rectangles, and affine transforms that
 * are built, applied and inverted. The orientation transforms come from MakeRotation, whose
 * snapped sines and cosines let the exact comparison in operator== work for quarter turns.
 */
#include "Platform/Shell/ViewGeometry.h"

#include <cmath>

bool RectContainsPoint(const ViewRect& rect, ViewPoint point)
{
    // The left and top edges belong to the rectangle, the right and bottom ones do not: from x 0
    // with width 10, 0 is inside and 10 is outside.
    return point.x >= rect.origin.x && point.x < rect.origin.x + rect.size.width &&
        point.y >= rect.origin.y && point.y < rect.origin.y + rect.size.height;
}

static float SnapUnit(double value)
{
    // cos(pi/2) is 6e-17, not 0: snap what a quarter turn should give exactly.
    const double kSnap = 1e-6;
    if (std::fabs(value) < kSnap)
        return 0.0f;
    if (std::fabs(value - 1.0) < kSnap)
        return 1.0f;
    if (std::fabs(value + 1.0) < kSnap)
        return -1.0f;
    return static_cast<float>(value);
}

AffineTransform AffineTransform::MakeRotation(float radians)
{
    const float cosine = SnapUnit(std::cos(static_cast<double>(radians)));
    const float sine = SnapUnit(std::sin(static_cast<double>(radians)));
    // A quarter turn gives {0, 1, -1, 0, 0, 0}, which takes (1, 0) to (0, 1), downwards on screen.
    return AffineTransform{cosine, sine, -sine, cosine, 0, 0};
}

ViewPoint AffineTransform::Apply(ViewPoint point) const
{
    return ViewPoint{a * point.x + c * point.y + tx, b * point.x + d * point.y + ty};
}

AffineTransform AffineTransform::Inverted() const
{
    const float determinant = a * d - b * c;
    if (determinant == 0.0f)
        return Identity();
    const float ia = d / determinant;
    const float ib = -b / determinant;
    const float ic = -c / determinant;
    const float id = a / determinant;
    // The translation is carried back through the inverted linear part: a plain shift by (5, 0)
    // inverts to a shift by (-5, 0).
    return AffineTransform{ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

bool AffineTransform::IsIdentity() const
{
    return *this == Identity();
}

bool operator==(const AffineTransform& x, const AffineTransform& y)
{
    return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
}

AffineTransform InterfaceOrientationTransform(int orientation)
{
    const float kPi = 3.14159265358979323846f;
    switch (orientation)
    {
        case 2: return AffineTransform::MakeRotation(kPi);
        case 3: return AffineTransform::MakeRotation(kPi / 2);
        case 4: return AffineTransform::MakeRotation(-kPi / 2);
        default: return AffineTransform::Identity();
    }
}

bool IsLandscapeOrientation(int orientation)
{
    return orientation == 3 || orientation == 4;
}

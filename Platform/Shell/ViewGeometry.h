#pragma once
// Points, sizes, rectangles and affine transforms of the view system, in
// points (pixels divided by the content scale), origin at the top left,
// y growing downwards.
#include <cstdint>

struct ViewPoint
{
    float x;
    float y;
};

struct ViewSize
{
    float width;
    float height;
};

struct ViewRect
{
    ViewPoint origin;
    ViewSize size;
};

inline ViewPoint MakeViewPoint(float x, float y) { return ViewPoint{x, y}; }
inline ViewRect MakeViewRect(float x, float y, float width, float height) { return ViewRect{{x, y}, {width, height}}; }
inline bool operator==(const ViewPoint& a, const ViewPoint& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const ViewRect& a, const ViewRect& b)
{
    return a.origin == b.origin && a.size.width == b.size.width && a.size.height == b.size.height;
}
bool RectContainsPoint(const ViewRect& rect, ViewPoint point);

// Maps (x, y) to (a x + c y + tx, b x + d y + ty).
struct AffineTransform
{
    float a, b, c, d, tx, ty;

    static AffineTransform Identity() { return AffineTransform{1, 0, 0, 1, 0, 0}; }
    // Positive angles turn clockwise on screen (y grows downwards). Quarter
    // turns come out exact, so a turned view maps whole points to whole points.
    static AffineTransform MakeRotation(float radians);

    ViewPoint Apply(ViewPoint point) const;
    // The identity when the transform cannot be inverted.
    AffineTransform Inverted() const;
    bool IsIdentity() const;
};
bool operator==(const AffineTransform& a, const AffineTransform& b);

// Interface orientations: 1 portrait, 2 portrait upside down, 3 and 4 the
// two landscape orientations. The transform that turns a full-screen view
// into orientation o: 1 none, 2 a half turn, 3 a quarter turn clockwise, 4 a
// quarter turn anticlockwise; anything else is taken as portrait.
AffineTransform InterfaceOrientationTransform(int orientation);
bool IsLandscapeOrientation(int orientation);

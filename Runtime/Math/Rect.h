#pragma once
// Axis-aligned rectangle; (x, y) is the minimum corner.
#include <algorithm>

struct Rectf
{
    float x, y, width, height;

    Rectf() = default;
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}

    float GetXMax() const { return x + width; }
    float GetYMax() const { return y + height; }

    bool operator==(const Rectf& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    bool operator!=(const Rectf& o) const { return !(*this == o); }

    // Becomes the overlap with o; disjoint rectangles leave a zero-size
    // rectangle at the larger minimum corner.
    void Intersect(const Rectf& o)
    {
        float xMax = x + width;
        float yMax = y + height;
        float oxMax = o.x + o.width;
        float oyMax = o.y + o.height;
        x = std::max(x, o.x);
        y = std::max(y, o.y);
        xMax = std::min(xMax, oxMax);
        yMax = std::min(yMax, oyMax);
        width = xMax - x;
        height = yMax - y;
        if (width < 0.0f)
            width = 0.0f;
        if (height < 0.0f)
            height = 0.0f;
    }

    static const char* GetTypeString() { return "Rectf"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};

// The zero default of rectangles.
inline void ZeroFloat4(Rectf& r) { r.x = r.y = r.width = r.height = 0.0f; }

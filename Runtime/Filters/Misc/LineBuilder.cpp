#include "Runtime/Filters/Misc/LineBuilder.h"

#include <utility>

#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// t = 1 reaches the last key pair at weight 255: 4 keys' spans in 16.16, less one.
const float kGradientPositionScale = 262143.0f;
}

namespace
{
// a + (b - a) w / 256, rounded down also when the channel falls, as the
// packed two-bytes-a-lane blend rounds.
inline uint8_t LerpByte(int a, int b, int w)
{
    const int product = (b - a) * w;
    return uint8_t(a + (product >= 0 ? product / 256 : -((255 - product) / 256)));
}
} // namespace

ColorRGBA32 LerpColorRGBA32(const ColorRGBA32& a, const ColorRGBA32& b, int weight)
{
    const int w = weight & 0xFF;
    return ColorRGBA32(LerpByte(a.r, b.r, w), LerpByte(a.g, b.g, w), LerpByte(a.b, b.b, w), LerpByte(a.a, b.a, w));
}

ColorRGBA32 SampleColorGradient5(const ColorRGBA32* keys, uint32_t position)
{
    const uint32_t index = position >> 16;
    return LerpColorRGBA32(keys[index], keys[index + 1], int((position >> 8) & 0xFF));
}

Vector3f LineFacingOffset(const Vector3f& p, const Vector3f& d, float halfWidth)
{
    Vector3f e(p.y * d.z - p.z * d.y, p.z * d.x - p.x * d.z, 0.0f);
    e *= InvSqrtOrZero(e.x * e.x + e.y * e.y) * halfWidth;
    return e;
}

ColorRGBAf LerpColorRGBAf(const ColorRGBAf& a, const ColorRGBAf& b, float t)
{
    const float s = 1.0f - t;
    return ColorRGBAf(s * a.r + t * b.r, s * a.g + t * b.g, s * a.b + t * b.b, s * a.a + t * b.a);
}

void BuildLineStrip(const LineStripParams& params, const Vector3f* points, int count)
{
    // A single point has no neighbour to take a direction from, and t would divide by zero.
    if (count < 2 || points == nullptr || params.output == nullptr)
        return;
    const Matrix4x4f& m = params.transform;
    const bool swapRedBlue = GetGraphicsCaps().needsVertexColorSwap;
    const ColorRGBAf start = ColorRGBA32ToRGBAf(params.startColor), end = ColorRGBA32ToRGBAf(params.endColor);
    const float last = float(count - 1);
    LineStripVertex* out = params.output;

    // 1. The first point's direction.
    Vector3f d = m.MultiplyPoint3(points[0]) - m.MultiplyPoint3(points[1]);
    for (int i = 0; i < count; ++i)
    {
        // 2. Camera-space point, direction (the last point keeps the one before), width.
        const Vector3f p = m.MultiplyPoint3(points[i]);
        if (i < count - 1)
            d = p - m.MultiplyPoint3(points[i + 1]);
        const float t = float(i) / last;
        const float halfWidth = (t * params.endWidth + (1.0f - t) * params.startWidth) * 0.5f;
        const Vector3f o = LineFacingOffset(p, d, halfWidth);

        // 3. Colour.
        ColorRGBA32 color;
        if (params.gradient != nullptr)
            color = SampleColorGradient5(params.gradient, uint32_t(t * kGradientPositionScale));
        else
            color = ColorRGBAfToRGBA32(LerpColorRGBAf(start, end, t));
        if (swapRedBlue)
            std::swap(color.r, color.b);

        // 4. The pair.
        out->position = Vector3f(p.x - o.x, p.y - o.y, p.z);
        out->color = color;
        out->u = t;
        out->v = 1.0f;
        ++out;
        out->position = Vector3f(p.x + o.x, p.y + o.y, p.z);
        out->color = color;
        out->u = t;
        out->v = 0.0f;
        ++out;

        // 5. Bounds.
        if (params.bounds != nullptr)
            MinMaxBoxEncapsulatePoint(*params.bounds, points[i]);
    }
    if (params.bounds != nullptr)
        MinMaxBoxEncapsulatePoint(*params.bounds, points[count - 1]);
}

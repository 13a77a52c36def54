#pragma once
// The camera-facing strip of the line and trail renderers (and the colour
// blends the particles share): each point of a polyline becomes a pair of
// vertices on either side of it, across the line as the camera sees it, with
// the width and colour interpolated along the line.
#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

// One vertex of a strip: 24 bytes, position, colour, first texture coordinate.
struct LineStripVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(LineStripVertex) == 24, "two strip vertices of 24 bytes a point");

// The widths and colours of a strip, with the working fields the renderer
// fills just before building it. Stored in files as "LineParameters".
struct LineStripParams
{
    LineStripVertex* output = nullptr;  // two vertices a point
    MinMaxAABB* bounds = nullptr;       // grown by the untransformed points
    const ColorRGBA32* gradient = nullptr;  // five keys, or none for the two colours
    ColorRGBA32 startColor = ColorRGBA32(255, 255, 255, 255);
    ColorRGBA32 endColor = ColorRGBA32(255, 255, 255, 255);
    Matrix4x4f transform = IdentityMatrix4x4;  // the points into camera space
    float startWidth = 1.0f;
    float endWidth = 1.0f;

    static const char* GetTypeString() { return "LineParameters"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(startWidth, "startWidth", 2048);
        transfer.Transfer(endWidth, "endWidth", 2048);
        transfer.Transfer(startColor, "m_StartColor", 2048);
        transfer.Transfer(endColor, "m_EndColor", 2048);
    }
};

// Writes 2 x count vertices into params.output and grows *params.bounds.
// Fewer than two points have no direction and no length: nothing is written.
void BuildLineStrip(const LineStripParams& params, const Vector3f* points, int count);

// Every byte a + ((b - a) x weight) >> 8, weight 0..255.
ColorRGBA32 LerpColorRGBA32(const ColorRGBA32& a, const ColorRGBA32& b, int weight);

// Five keys at a 16.16 fixed-point position 0..262143 (0x3FFFF).
ColorRGBA32 SampleColorGradient5(const ColorRGBA32* keys, uint32_t position);

// The offset across a camera-space line at p going along d: the x and y of
// cross(p, d), of length halfWidth (zero when p lies along d).
Vector3f LineFacingOffset(const Vector3f& p, const Vector3f& d, float halfWidth);

// (1 - t) a + t b per channel.
ColorRGBAf LerpColorRGBAf(const ColorRGBAf& a, const ColorRGBAf& b, float t);

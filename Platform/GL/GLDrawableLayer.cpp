/*
 * Keeps a layer's size, scale and storage properties, and works out the pixel size afresh on each
 * query, so a change of bounds or scale needs no cached value refreshed.
 */
#include "Platform/GL/GLDrawableLayer.h"

#include <atomic>
#include <cmath>

namespace
{
std::atomic<uint64_t> gNextLayerIdentifier(1);

int ToPixels(float points, float scale)
{
    // Halves round away from zero: 2.5 gives 3. A NaN fails the >= test below, so it also yields
    // 0. The upper limit is the largest float under 2^31, which keeps the cast to int defined.
    float pixels = std::round(points * scale);
    // Storage cannot be negative or beyond what an int holds; such a layer
    // simply has no pixels.
    if (!(pixels >= 0.0f) || pixels > 2147483520.0f)
        return 0;
    return static_cast<int>(pixels);
}
} // namespace

GLDrawableLayer::GLDrawableLayer()
    : GLDrawableLayer(0.0f, 0.0f, 1.0f)
{
}

GLDrawableLayer::GLDrawableLayer(float width, float height, float contentsScale)
    : m_Width(width)
    , m_Height(height)
    , m_ContentsScale(contentsScale)
    , m_Opaque(false)
    , m_RetainedBacking(false)
    , m_ColorFormat(kGLDrawableColorFormatRGBA8)
    , m_Identifier(gNextLayerIdentifier.fetch_add(1))
{
}

void GLDrawableLayer::SetBounds(float width, float height)
{
    m_Width = width;
    m_Height = height;
}

void GLDrawableLayer::SetContentsScale(float scale)
{
    m_ContentsScale = scale;
}

void GLDrawableLayer::SetDrawableProperties(bool retainedBacking, GLDrawableColorFormat colorFormat)
{
    m_RetainedBacking = retainedBacking;
    m_ColorFormat = colorFormat;
}

int GLDrawableLayer::GetPixelWidth() const
{
    return ToPixels(m_Width, m_ContentsScale);
}

int GLDrawableLayer::GetPixelHeight() const
{
    return ToPixels(m_Height, m_ContentsScale);
}

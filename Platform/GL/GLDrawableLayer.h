#pragma once
// The drawable layer a view shows: its size in points, the scale from
// points to pixels, and the drawable properties that decide what storage a
// context gives a renderbuffer taken from it (GLContext.h).
#include <cstdint>

enum GLDrawableColorFormat
{
    kGLDrawableColorFormatRGBA8 = 0,
    kGLDrawableColorFormatRGB565 = 1,
};

class GLDrawableLayer
{
public:
    GLDrawableLayer();
    GLDrawableLayer(float width, float height, float contentsScale);

    // Bounds in points.
    void SetBounds(float width, float height);
    float GetBoundsWidth() const { return m_Width; }
    float GetBoundsHeight() const { return m_Height; }

    // Pixels per point (2 on a high-resolution screen).
    void SetContentsScale(float scale);
    float GetContentsScale() const { return m_ContentsScale; }

    // An opaque layer shows its pixels with full alpha whatever they hold.
    void SetOpaque(bool opaque) { m_Opaque = opaque; }
    bool IsOpaque() const { return m_Opaque; }

    void SetDrawableProperties(bool retainedBacking, GLDrawableColorFormat colorFormat);
    bool GetRetainedBacking() const { return m_RetainedBacking; }
    GLDrawableColorFormat GetColorFormat() const { return m_ColorFormat; }

    // The size of storage taken from the layer: bounds times the scale,
    // rounded to whole pixels.
    int GetPixelWidth() const;
    int GetPixelHeight() const;

    // Tells layers apart for the contexts that took storage from them.
    uint64_t GetIdentifier() const { return m_Identifier; }

private:
    float m_Width;
    float m_Height;
    float m_ContentsScale;
    bool m_Opaque;
    bool m_RetainedBacking;
    GLDrawableColorFormat m_ColorFormat;
    uint64_t m_Identifier;
};

#pragma once
// The text layout that screen-space GUI texts and world-space text meshes
// share: world coordinates (y grows upward), a character-size scale, line
// spacing, tab stops, an anchor, per-line alignment and optional pixel
// snapping, written into vertex and index arrays the caller supplies.
#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Font;
class Mesh;
struct CharacterInfo;

// Position, then texture coordinate: 5 floats.
struct TextVertex
{
    Vector3f position;
    Vector2f uv;
};

// The tab stop after x: tabSize x (k + 1), k = x / tabSize truncated toward
// negative infinity (below 0, 0.99999994 is subtracted before truncating
// toward zero). A tab size that is not positive has no stops: x itself.
float NextTabStopFrom(float x, float tabSize);

// floor(v + 0.5), as the library gives it, without its call: below 2^23 by
// way of an int; from there on every float is whole (NaN and infinities
// stay as they are). Both layouts snap every glyph with it.
inline float SnapToWhole(float v)
{
    const float h = v + 0.5f;
    if (!(std::fabs(h) < 8388608.0f))
        return h;
    const float t = (float)(int)h;
    return t > h ? t - 1.0f : t;
}

// SnapToWhole of four values at once, lane for lane the same.
inline __m128 SnapToWhole4(__m128 v)
{
    const __m128 h = _mm_add_ps(v, _mm_set1_ps(0.5f));
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), h);
    const __m128 small = _mm_cmplt_ps(magnitude, _mm_set1_ps(8388608.0f));
    __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(h));
    t = _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, h), _mm_set1_ps(1.0f)));
    return _mm_or_ps(_mm_and_ps(small, t), _mm_andnot_ps(small, h));
}

// Whether the processor rounds four floats down in one instruction.
bool CanRoundDownFour();
// SnapToWhole4 by that instruction, lane for lane the same (floor(v + 0.5)
// is what SnapToWhole4 works out step by step, and neither ever gives -0):
// only where CanRoundDownFour. The instruction is written out, so that the
// rest of the build needs no more than the basic instruction set.
inline __m128 SnapToWhole4RoundingDown(__m128 v)
{
    __m128 h = _mm_add_ps(v, _mm_set1_ps(0.5f));
    __asm__("roundps $9, %0, %0" : "+x"(h));
    return h;
}

// SnapToWhole by the same instruction, for one value (the pen after a
// glyph): only where CanRoundDownFour.
inline float SnapToWholeRoundingDown(float v)
{
    float h = v + 0.5f;
    __asm__("roundss $9, %0, %0" : "+x"(h));
    return h;
}

// What both layouts write for a glyph: the texture coordinates of its four
// corners (top left, top right, bottom right, bottom left on screen), the
// first and third exchanged for a flipped glyph, and its two triangles.
// Inline: both layouts ask it of every glyph.
inline void GlyphQuadUV(const Rectf& uv, bool flipped, Vector2f out[4])
{
    out[0] = Vector2f(uv.x, uv.y + uv.height);
    out[1] = Vector2f(uv.x + uv.width, uv.y + uv.height);
    out[2] = Vector2f(uv.x + uv.width, uv.y);
    out[3] = Vector2f(uv.x, uv.y);
    if (flipped)
        std::swap(out[0], out[2]);
}
inline void GlyphQuadUV(const Rectf& uv, bool flipped, TextVertex out[4])
{
    Vector2f corners[4];
    GlyphQuadUV(uv, flipped, corners);
    for (int k = 0; k < 4; ++k)
        out[k].uv = corners[k];
}
inline void GlyphQuadIndices(uint16_t* out, uint16_t base)
{
    out[0] = (uint16_t)(base + 1);
    out[1] = (uint16_t)(base + 2);
    out[2] = base;
    out[3] = (uint16_t)(base + 2);
    out[4] = (uint16_t)(base + 3);
    out[5] = base;
}

// A mesh made for text: reset, loaded, and never saved (hide flags 13).
Mesh* CreateTextMeshObject();

class TextLayout
{
public:
    // The most code units laid out: four vertices each within 16-bit indices.
    enum { kMaxCharacters = 16382 };

    TextLayout();

    void SetFont(Font* font) { m_Font = font; }
    // Null: the default font.
    Font* GetFont() const;
    void SetText(const std::string& utf8);
    void SetText(const uint16_t* units, size_t count) { m_Text.assign(units, units + count); }
    const std::vector<uint16_t>& GetText() const { return m_Text; }

    // (width, index after the line) of the line beginning at first.
    std::pair<float, int> GetLineWidth(int first) const;
    float GetLineHeight() const;
    float NextTabStop(float x) const { return NextTabStopFrom(x, tabSize); }
    // The caller provides room for 4 vertices and 6 indices per code unit.
    // A baked font's plain glyphs are laid out straight from its table,
    // with the same results as GenerateGeneral, which asks the font glyph
    // by glyph (and is what the tests hold the quick way to).
    void Generate(TextVertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount, AABB& bounds);
    void GenerateGeneral(TextVertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount, AABB& bounds);
    void GetBounds(AABB& bounds);

    float z;
    // 0 left, 1 center, 2 right, for every line; others lay out as 0.
    int16_t alignment;
    // 0-8, upper left to lower right; others lay out as 0.
    int16_t anchor;
    float scale;
    // A factor of the font's line spacing.
    float lineSpacing;
    // Between tab stops, in layout units.
    float tabSize;
    bool pixelCorrect;
    int fontSize;
    int fontStyle;

private:
    // The code units laid out: at most kMaxCharacters.
    int LaidOutLength() const { return m_Text.size() < (size_t)kMaxCharacters ? (int)m_Text.size() : (int)kMaxCharacters; }
    // Lines, widest width and anchor offset; the box they span. Each line's
    // width is kept for its alignment.
    void MeasureBlock(float& width, float& x0, float& y0, float& height);
    // The block's size and place: measured first, or left-aligned lines
    // under a left anchor counted only (their width then found on the way).
    void PlaceBlock(bool measureFirst, float lineHeight, float& width, float& x0, float& y0, float& height);
    // The two ways of laying out, once the font has made its glyphs ready.
    void GenerateGlyphByGlyph(Font* font, TextVertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount,
                              AABB& bounds);
    void GenerateFromTable(const Font& font, const CharacterInfo* table, uint32_t offset, uint32_t count,
                           TextVertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount, AABB& bounds);

    std::vector<uint16_t> m_Text;
    std::vector<float> m_LineWidths;
    Font* m_Font;
};

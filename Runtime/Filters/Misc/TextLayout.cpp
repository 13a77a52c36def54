#include "Runtime/Filters/Misc/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/UTF8.h"

float NextTabStopFrom(float x, float tabSize)
{
    if (!(tabSize > 0.0f))
        return x;
    const float units = x / tabSize;
    const float k = units < 0.0f ? std::trunc(units - 0.99999994f) : std::trunc(units);
    return tabSize * (k + 1.0f);
}

Mesh* CreateTextMeshObject()
{
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->Reset();
    mesh->PostLoad(4);
    mesh->SetHideFlags(13);
    return mesh;
}

TextLayout::TextLayout()
    : z(0.0f)
    , alignment(0)
    , anchor(0)
    , scale(1.0f)
    , lineSpacing(0.0f)
    , tabSize(0.0f)
    , pixelCorrect(false)
    , fontSize(0)
    , fontStyle(0)
    , m_Font(nullptr)
{
}

Font* TextLayout::GetFont() const
{
    return m_Font != nullptr ? m_Font : GetDefaultFont();
}

void TextLayout::SetText(const std::string& utf8)
{
    ConvertUTF8StringToUTF16(utf8, m_Text);
}

int TextLayout::LaidOutLength() const
{
    return (int)std::min<size_t>(m_Text.size(), kMaxCharacters);
}

std::pair<float, int> TextLayout::GetLineWidth(int first) const
{
    const int length = LaidOutLength();
    const Font* font = GetFont();
    float pending = 0.0f;
    float total = 0.0f;
    int i = first;
    for (; i < length && m_Text[i] != '\n'; ++i)
    {
        const uint16_t c = m_Text[i];
        if (c == '\t')
            // The stop's position, scaled with the next character like spaces.
            pending += NextTabStop(total + pending);
        else if (c == ' ')
            pending += font != nullptr ? font->GetCharacterWidth(' ', fontSize, fontStyle) : 0.0f;
        else
        {
            total += ((font != nullptr ? font->GetCharacterWidth(c, fontSize, fontStyle) : 0.0f) + pending) * scale;
            pending = 0.0f;
        }
    }
    return std::make_pair(total, i + 1);
}

float TextLayout::GetLineHeight() const
{
    const Font* font = GetFont();
    return scale * (lineSpacing * (font != nullptr ? font->GetLineSpacing(fontSize) : 0.0f));
}

void TextLayout::MeasureBlock(float& width, float& x0, float& y0, float& height)
{
    // Each line's width, and the widest.
    const int length = LaidOutLength();
    m_LineWidths.clear();
    width = 0.0f;
    for (int i = 0; i < length;)
    {
        const std::pair<float, int> line = GetLineWidth(i);
        width = std::max(width, line.first);
        m_LineWidths.push_back(line.first);
        i = line.second;
    }
    const size_t lines = m_LineWidths.size();
    // The block's height, and its corner placed by the anchor: rows top, middle, bottom; columns left, centre, right.
    height = GetLineHeight() * (float)lines;
    const int layoutAnchor = anchor >= 0 && anchor <= 8 ? anchor : 0;
    switch (layoutAnchor / 3)
    {
    case 1: y0 = height * 0.5f; break;
    case 2: y0 = height; break;
    default: y0 = 0.0f; break;
    }
    switch (layoutAnchor % 3)
    {
    case 1: x0 = -0.5f * width; break;
    case 2: x0 = -width; break;
    default: x0 = 0.0f; break;
    }
}

namespace
{
AABB BoxBetween(const Vector3f& a, const Vector3f& b)
{
    return AABB((a + b) * 0.5f, (b - a) * 0.5f);
}

// floor(v + 0.5), as the library gives it, without its call: below 2^23 by
// way of an int; from there on every float is whole (NaN and infinities
// stay as they are).
inline float SnapToWhole(float v)
{
    const float h = v + 0.5f;
    if (!(std::fabs(h) < 8388608.0f))
        return h;
    const float t = (float)(int)h;
    return t > h ? t - 1.0f : t;
}
} // namespace

void TextLayout::GetBounds(AABB& bounds)
{
    float width, x0, y0, height;
    MeasureBlock(width, x0, y0, height);
    bounds = BoxBetween(Vector3f(x0, y0 - height, z), Vector3f(x0 + width, y0, z));
}

void TextLayout::Generate(TextVertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount, AABB& bounds)
{
    // The font makes ready the characters the text uses.
    Font* font = GetFont();
    const int length = LaidOutLength();
    if (font != nullptr)
        font->CacheFontForText(m_Text.data(), length, fontSize, fontStyle);

    // The block's size, place and bounds.
    float width, x0, y0, height;
    MeasureBlock(width, x0, y0, height);
    bounds = BoxBetween(Vector3f(x0, y0 - height, z), Vector3f(x0 + width, y0, z));
    vertexCount = 0;
    indexCount = 0;

    // Pixel-correct text snaps its vertices to whole units, but for grid fonts.
    const bool snap = pixelCorrect && font != nullptr && !font->IsGridFont();
    auto whole = [snap](float v) { return snap ? SnapToWhole(v) : v; };
    // A character without a glyph: four vertices at the pen, no triangles.
    auto putPen = [&](float px, float py) {
        const Vector3f at(whole(px), whole(py), z);
        for (int k = 0; k < 4; ++k)
            vertices[vertexCount++].position = at;
    };
    const float lineHeight = GetLineHeight();
    const bool kerning = font != nullptr && font->HasKerningPairs();

    // Each character, line by line, aligned within the block's width.
    float x = x0, y = y0;
    bool lineStart = true;
    // Lines start here where the measuring found them: at 0 and after each line feed.
    size_t line = 0;
    for (int i = 0; i < length; ++i)
    {
        if (lineStart)
        {
            lineStart = false;
            const float lineWidth = m_LineWidths[line++];
            if (alignment == 1)
                x += (width - lineWidth) * 0.5f;
            else if (alignment == 2)
                x += width - lineWidth;
        }
        const uint16_t c = m_Text[i];
        if (c == ' ')
        {
            putPen(x, y);
            x += (font != nullptr ? font->GetCharacterWidth(' ', fontSize, fontStyle) : 0.0f) * scale;
        }
        else if (c == '\t')
        {
            x = x0 + NextTabStop(x - x0);
            putPen(x, y);
        }
        else if (c == '\n')
        {
            y -= lineHeight;
            x = x0;
            putPen(x, y);
            lineStart = true;
        }
        else
        {
            Rectf V(0, 0, 0, 0), U(0, 0, 0, 0);
            bool flipped = false;
            float advance = 0.0f;
            if (font != nullptr)
            {
                advance = font->GetCharacterGlyph(c, fontSize, fontStyle, V, U, flipped);
            }
            V = Rectf(V.x * scale, V.y * scale, V.width * scale, V.height * scale);
            if (kerning && i > 0)
                x += scale * font->GetKerning(m_Text[i - 1], c);
            Vector2f uv[4];
            GlyphQuadUV(U, flipped, uv);
            const uint16_t b = (uint16_t)vertexCount;
            // The quad's two columns and two rows, each snapped once.
            const float left = whole(x + V.x), right = whole(x + V.x + V.width);
            const float top = whole(y + V.y), bottom = whole(y + V.y + V.height);
            TextVertex* quad = vertices + vertexCount;
            quad[0].position = Vector3f(left, top, z);
            quad[1].position = Vector3f(right, top, z);
            quad[2].position = Vector3f(right, bottom, z);
            quad[3].position = Vector3f(left, bottom, z);
            for (int k = 0; k < 4; ++k)
                quad[k].uv = uv[k];
            vertexCount += 4;
            GlyphQuadIndices(indices + indexCount, b);
            indexCount += 6;
            x += advance * scale;
            x = whole(x);
        }
    }
}

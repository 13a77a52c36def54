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
    // ASCII, the common case, is already its own UTF-16, unit for unit.
    unsigned char high = 0;
    for (const char ch : utf8)
        high |= (unsigned char)ch;
    if (high < 0x80)
        m_Text.assign(utf8.begin(), utf8.end());
    else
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
    const GlyphLookup glyphs(font, fontSize, fontStyle);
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
            pending += glyphs.Width(' ');
        else
        {
            total += (glyphs.Width(c) + pending) * scale;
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

    // The block's size, place and bounds. Left-aligned lines under a left
    // anchor are placed without their widths: those are then measured on
    // the way, with the measuring's own steps, for the bounds. The font's
    // own size and style report no override, so nothing is asked twice.
    const int layoutAnchor = anchor >= 0 && anchor <= 8 ? anchor : 0;
    const bool plainSize = fontSize == 0 && fontStyle == 0;
    const bool measureFirst = alignment == 1 || alignment == 2 || layoutAnchor % 3 != 0 || !plainSize;
    float width = 0.0f, x0 = 0.0f, y0 = 0.0f, height = 0.0f;
    if (measureFirst)
        MeasureBlock(width, x0, y0, height);
    else
    {
        int lines = 0;
        for (int i = 0; i < length; ++i)
            lines += m_Text[i] == '\n';
        if (length > 0 && m_Text[length - 1] != '\n')
            ++lines;
        height = GetLineHeight() * (float)lines;
        y0 = layoutAnchor / 3 == 1 ? height * 0.5f : layoutAnchor / 3 == 2 ? height : 0.0f;
    }
    // The measuring's line: its width so far and the white space after it.
    float lineTotal = 0.0f, linePending = 0.0f;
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
    const GlyphLookup glyphs(font, fontSize, fontStyle);
    const float plainSpaceWidth = font != nullptr && plainSize ? font->GetCharacterWidth(' ') : 0.0f;
    auto spaceWidth = [&] {
        return plainSize || font == nullptr ? plainSpaceWidth : font->GetCharacterWidth(' ', fontSize, fontStyle);
    };

    // The pen of snapped text moves from whole unit to whole unit: while
    // the pen and the step are whole (and small enough that adding them and
    // a half is exact), their sum is its own snap, and the pen's chain from
    // glyph to glyph need not wait for a rounding.
    auto isSmallWhole = [](float v) { return std::fabs(v) < 4194304.0f && SnapToWhole(v) == v; };
    const bool x0Whole = isSmallWhole(x0);
    const bool spaceStepWhole = plainSize && isSmallWhole(plainSpaceWidth * scale);
    bool xWhole = x0Whole;

    // Each character, line by line, aligned within the block's width.
    float x = x0, y = y0;
    bool lineStart = true;
    // Lines start here where the measuring found them: at 0 and after each line feed.
    size_t line = 0;
    for (int i = 0; i < length; ++i)
    {
        if (lineStart && measureFirst)
        {
            const float lineWidth = m_LineWidths[line++];
            if (alignment == 1)
                x += (width - lineWidth) * 0.5f;
            else if (alignment == 2)
                x += width - lineWidth;
            xWhole = false;
        }
        lineStart = false;
        const uint16_t c = m_Text[i];
        if (c == ' ')
        {
            putPen(x, y);
            const float w = spaceWidth();
            x += w * scale;
            xWhole = xWhole && spaceStepWhole && std::fabs(x) < 4194304.0f;
            linePending += w;
        }
        else if (c == '\t')
        {
            linePending += NextTabStop(lineTotal + linePending);
            x = x0 + NextTabStop(x - x0);
            xWhole = false;
            putPen(x, y);
        }
        else if (c == '\n')
        {
            width = measureFirst ? width : std::max(width, lineTotal);
            lineTotal = linePending = 0.0f;
            y -= lineHeight;
            x = x0;
            xWhole = x0Whole;
            putPen(x, y);
            lineStart = true;
        }
        else
        {
            Rectf V, U;
            bool flipped;
            const float advance = glyphs.Glyph(c, V, U, flipped);
            lineTotal += (advance + linePending) * scale;
            linePending = 0.0f;
            if (kerning && i > 0)
            {
                const float k = scale * font->GetKerning(m_Text[i - 1], c);
                xWhole = xWhole && k == 0.0f;
                x += k;
            }
            // The quad's two columns and two rows, each snapped once.
            const float left = x + V.x * scale;
            const float right = left + V.width * scale;
            const float top = y + V.y * scale;
            const float bottom = top + V.height * scale;
            alignas(16) float edges[4];
            _mm_store_ps(edges, snap ? SnapToWhole4(_mm_setr_ps(left, right, top, bottom))
                                     : _mm_setr_ps(left, right, top, bottom));
            const uint16_t b = (uint16_t)vertexCount;
            TextVertex* quad = vertices + vertexCount;
            quad[0].position = Vector3f(edges[0], edges[2], z);
            quad[1].position = Vector3f(edges[1], edges[2], z);
            quad[2].position = Vector3f(edges[1], edges[3], z);
            quad[3].position = Vector3f(edges[0], edges[3], z);
            GlyphQuadUV(U, flipped, quad);
            vertexCount += 4;
            GlyphQuadIndices(indices + indexCount, b);
            indexCount += 6;
            const float step = advance * scale;
            x += step;
            if (xWhole && isSmallWhole(step) && std::fabs(x) < 4194304.0f)
                continue;
            x = whole(x);
            xWhole = snap && std::fabs(x) < 4194304.0f;
        }
    }
    if (!measureFirst)
        width = std::max(width, lineTotal);
    bounds = BoxBetween(Vector3f(x0, y0 - height, z), Vector3f(x0 + width, y0, z));
}

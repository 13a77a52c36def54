#include "Runtime/GUI/TextMeshGenerator2.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The generators, owned; searched in order.
std::vector<TextMeshGenerator2*> gGenerators;

// Left, center, right.
const int kHorizontalAlignment[TextMeshGenerator2::kAlignmentCount] = { 0, 1, 2, 0, 1, 2, 0, 1, 2 };
// Upper, middle, lower.
const int kVerticalAlignment[TextMeshGenerator2::kAlignmentCount] = { 0, 0, 0, 1, 1, 1, 2, 2, 2 };

// What one generation writes before the mesh takes it: kept from generation
// to generation (main thread only), so the buffers keep their room.
// The bounds the mesh computes of its vertices (each comparison the same way
// round, the first point to start from), four floats at a time: each load
// takes a point and the next one's x, which is left out. Four running boxes,
// merged at the end, keep the comparisons from waiting on each other.
AABB BoundsOfVertices(const Vector3f* points, size_t count)
{
    if (count == 0)
        return AABB(Vector3f::zero, Vector3f::zero);
    const __m128 first = _mm_setr_ps(points[0].x, points[0].y, points[0].z, 0.0f);
    __m128 low[4] = { first, first, first, first }, high[4] = { first, first, first, first };
    size_t i = 1;
    for (; i + 4 < count; i += 4)
        for (int k = 0; k < 4; ++k)
        {
            const __m128 p = _mm_loadu_ps(&points[i + k].x);
            low[k] = _mm_min_ps(p, low[k]);
            high[k] = _mm_max_ps(p, high[k]);
        }
    for (; i < count; ++i)
    {
        const Vector3f& q = points[i];
        const __m128 p = _mm_setr_ps(q.x, q.y, q.z, 0.0f);
        low[0] = _mm_min_ps(p, low[0]);
        high[0] = _mm_max_ps(p, high[0]);
    }
    for (int k = 1; k < 4; ++k)
    {
        low[0] = _mm_min_ps(low[k], low[0]);
        high[0] = _mm_max_ps(high[k], high[0]);
    }
    alignas(16) float lo[4], hi[4];
    _mm_store_ps(lo, low[0]);
    _mm_store_ps(hi, high[0]);
    return MinMaxBoxToAABB(MinMaxAABB(Vector3f(lo[0], lo[1], lo[2]), Vector3f(hi[0], hi[1], hi[2])));
}

int CurrentFrame()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

float Round(float v)
{
    return std::floor(v + 0.5f);
}

// A glyph as the generator places it: its quad's four numbers and its
// advance rounded to whole pixels (without branches: each may fall on either
// side of a half), its texture rectangle and whether it is flipped.
const int kRoundedGlyphs = 256;
struct RoundedGlyph
{
    alignas(16) float vert[4];
    float advance;
    Rectf uv;
    bool flipped;
    uint32_t generation = 0;

    void Round(const GlyphLookup& glyphs, int c)
    {
        Rectf V;
        advance = _mm_cvtss_f32(SnapToWhole4(_mm_set_ss(glyphs.Glyph(c, V, uv, flipped))));
        _mm_store_ps(vert, SnapToWhole4(_mm_setr_ps(V.x, V.y, V.width, V.height)));
    }
};

// What one generation writes: four vertices and texture coordinates per
// quad, a cursor position per character and the end of the text.
struct GeneratedQuads
{
    Vector3f* vertices;
    Vector2f* uv;
    Vector2f* cursors;
    int horizontalAlignment;

    void Degenerate(int i, float x, float y)
    {
        Vector3f* v = vertices + 4 * i;
        v[0] = v[1] = v[2] = v[3] = Vector3f(x, y, 0.0f);
        Vector2f* t = uv + 4 * i;
        t[0] = t[1] = t[2] = t[3] = Vector2f(0.0f, 0.0f);
    }
    void Move(int first, int last, float dx, float dy)
    {
        for (int i = first; i <= last; ++i)
        {
            Vector3f* v = vertices + 4 * i;
            for (int k = 0; k < 4; ++k)
            {
                v[k].x += dx;
                v[k].y += dy;
            }
            cursors[i].x += dx;
            cursors[i].y += dy;
        }
    }
    // Every line is laid out around x = 0: left lines start there, right
    // lines end there, centered lines are centered on it.
    void AlignLine(int first, int last, float width)
    {
        if (horizontalAlignment == 2)
            Move(first, last, -width, 0.0f);
        else if (horizontalAlignment == 1)
            Move(first, last, Round(-0.5f * width), 0.0f);
    }
};
} // namespace

TextMeshGenerator2::TextMeshGenerator2(const UTF16String& text, Font* font, int alignment, float wordWrapWidth,
                                       float tabSize, int fontSize, int fontStyle)
    : m_WordWrapWidth(wordWrapWidth)
    , m_Alignment(alignment == kAnyAlignment ? 0 : alignment)
    , m_TabSize(tabSize)
    , m_FontInstanceID(font != nullptr ? font->GetInstanceID() : 0)
    , m_FontSize(fontSize)
    , m_FontStyle(fontStyle)
    , m_Bounds(0, 0, 0, 0)
    , m_Text(text)
    , m_Mesh(nullptr)
    , m_LastUsedFrame(CurrentFrame())
{
}

TextMeshGenerator2::~TextMeshGenerator2()
{
    DestroySingleObject(m_Mesh);
}

Font* TextMeshGenerator2::GetDefaultFont()
{
    return ::GetDefaultFont();
}

Font* TextMeshGenerator2::GetFont() const
{
    if (Font* font = PPtr<Font>::FromInstanceID(m_FontInstanceID).Dereference())
        return font;
    return GetDefaultFont();
}

int TextMeshGenerator2::LayoutAlignment() const
{
    return m_Alignment >= 0 && m_Alignment < kAlignmentCount ? m_Alignment : 0;
}

TextMeshGenerator2* TextMeshGenerator2::Get(const UTF16String& text, Font* font, int alignment, float wordWrapWidth,
                                            float tabSize, int fontSize, int fontStyle)
{
    if (font == nullptr)
        font = GetDefaultFont();
    // Only dynamic fonts take a size and style of their own.
    bool overridden = false;
    if (font == nullptr || !font->IsDynamic())
    {
        overridden = fontSize != 0 || fontStyle != 0;
        fontSize = 0;
        fontStyle = 0;
    }
    // A generator made for the same text and settings is used again.
    const int fontID = font != nullptr ? font->GetInstanceID() : 0;
    for (TextMeshGenerator2* generator : gGenerators)
    {
        if (generator->m_FontInstanceID == fontID && (alignment == kAnyAlignment || generator->m_Alignment == alignment) &&
            generator->m_WordWrapWidth == wordWrapWidth && generator->m_TabSize == tabSize &&
            generator->m_FontSize == fontSize && generator->m_FontStyle == fontStyle && generator->m_Text == text)
        {
            generator->m_LastUsedFrame = CurrentFrame();
            return generator;
        }
    }
    if (overridden)
        LogMessage("Font size and style overrides are only supported for dynamic fonts.", 0, ZORVA_SOURCE_FILE,
                   kOverrideWarningLine, kLogModeWarning, 0, 0);
    TextMeshGenerator2* generator =
        new TextMeshGenerator2(text, font, alignment, wordWrapWidth, tabSize, fontSize, fontStyle);
    generator->Generate();
    gGenerators.push_back(generator);
    return generator;
}

void TextMeshGenerator2::Generate()
{
    // The font makes ready the characters the text uses.
    Font* font = GetFont();
    if (font != nullptr)
        font->CacheFontForText(m_Text.data, m_Text.length, m_FontSize, m_FontStyle);

    // One quad per character and one for the end; 16-bit indices limit how many.
    int n = m_Text.length;
    int quadCount = n + 1;
    if (4 * ((int64_t)n + 1) > 65535)
    {
        n = kMaxCharacters;
        quadCount = kMaxCharacters + 1;
    }
    const uint16_t* text = m_Text.data;

    // The mesh's own arrays, written in place: every quad and cursor
    // position is written below, and indices only reach the quads' vertices
    // (at most 4 x 16383, within what a mesh may hold).
    if (m_Mesh == nullptr)
        m_Mesh = CreateTextMeshObject();
    const size_t vertexCount = 4 * (size_t)quadCount;
    Mesh::InPlaceArrays arrays;
    if (!m_Mesh->BeginWritingInPlace(vertexCount, 6 * (size_t)n, arrays))
        return;
    Vector3f* const vertices = arrays.positions;
    Vector2f* const uv = arrays.uv;
    uint16_t* const indices = arrays.indices;
    m_CursorPositions.resize((size_t)n + 1);
    uint32_t indexCount = 0;

    GeneratedQuads quads = { vertices, uv, m_CursorPositions.data(),
                             kHorizontalAlignment[LayoutAlignment()] };
    const float lineHeight = font != nullptr ? Round(font->GetLineSpacing(m_FontSize)) : 0.0f;
    const bool wrapping = m_WordWrapWidth != 0.0f;
    const bool kerning = font != nullptr && font->HasKerningPairs();
    const GlyphLookup glyphs(font, m_FontSize, m_FontStyle);
    // The rounded glyphs of this generation (main thread only, as the cache).
    static RoundedGlyph rounded[kRoundedGlyphs];
    static uint32_t generation = 0;
    if (++generation == 0)
    {
        for (RoundedGlyph& entry : rounded)
            entry.generation = 0;
        generation = 1;
    }

    // The pen, the line and word being laid out, and the widest line.
    float x = 0.0f, y = 0.0f;
    int lineStart = 0, lastBreak = 0;
    float pendingWhite = 0.0f, whiteStart = 0.0f, nextWordX = 0.0f, wordWidth = 0.0f, lineWidth = 0.0f, maxWidth = 0.0f;

    // Each character, and the end of the text, which ends the last line.
    for (int i = 0; i <= n; ++i)
    {
        m_CursorPositions[i] = Vector2f(x, y);
        const int c = i < n ? text[i] : -1;
        if (c == -1 || c == '\n')
        {
            quads.Degenerate(i, x, y);
            lastBreak = i + 1;
            quads.AlignLine(lineStart, i, lineWidth);
            maxWidth = std::max(maxWidth, lineWidth);
            lineStart = i + 1;
            y += lineHeight;
            x = 0.0f;
            pendingWhite = 0.0f;
            lineWidth = 0.0f;
        }
        else if (c == ' ')
        {
            quads.Degenerate(i, x, y);
            const float w = glyphs.Width(' ');
            if (pendingWhite == 0.0f)
                whiteStart = x;
            lastBreak = i + 1;
            x += w;
            pendingWhite += w;
            nextWordX = x;
            wordWidth = 0.0f;
        }
        else if (c == '\t')
        {
            if (pendingWhite == 0.0f)
                whiteStart = x;
            const float stop = NextTabStopFrom(x, m_TabSize);
            if (wrapping && stop > m_WordWrapWidth)
            {
                quads.AlignLine(lineStart, i - 1, lineWidth);
                lineWidth = m_TabSize;
                maxWidth = std::max(maxWidth, m_TabSize);
                lineStart = i + 1;
                lastBreak = i + 1;
                y += lineHeight;
                x = m_TabSize;
                pendingWhite = 0.0f;
                quads.Degenerate(i, x, y);
            }
            else
            {
                lineWidth = stop;
                quads.Degenerate(i, stop, y);
                x = stop;
                pendingWhite = 0.0f;
                wordWidth = 0.0f;
                nextWordX = stop;
                lastBreak = i + 1;
            }
        }
        else
        {
            // The glyph rounded to whole pixels: once per generation for each
            // character of the font's first 256.
            RoundedGlyph other;
            RoundedGlyph& g = c < kRoundedGlyphs ? rounded[c] : other;
            if (c >= kRoundedGlyphs || g.generation != generation)
            {
                g.Round(glyphs, c);
                g.generation = generation;
            }
            const float advance = g.advance;
            const float* r = g.vert;
            const Rectf& U = g.uv;
            const bool flipped = g.flipped;
            if (kerning && i > 0)
                x += font->GetKerning(text[i - 1], (uint16_t)c);

            Vector3f* v = vertices + 4 * i;
            v[0] = Vector3f(x + r[0], y - r[1], 0.0f);
            v[1] = Vector3f(x + r[0] + r[2], y - r[1], 0.0f);
            v[2] = Vector3f(x + r[0] + r[2], y - (r[1] + r[3]), 0.0f);
            v[3] = Vector3f(x + r[0], y - (r[1] + r[3]), 0.0f);
            GlyphQuadUV(U, flipped, uv + 4 * i);
            const uint16_t b = (uint16_t)(4 * i);

            if (wrapping && x + advance > m_WordWrapWidth)
            {
                // No break point on this line: break before this character.
                if (lastBreak == lineStart)
                {
                    wordWidth = 0.0f;
                    whiteStart = x;
                    nextWordX = x;
                    lastBreak = i;
                }
                // The line ends at its last break, its trailing white space left out.
                quads.AlignLine(lineStart, lastBreak - 1, whiteStart);
                // The word that overflowed starts the next line.
                quads.Move(lastBreak, i, -nextWordX, lineHeight);
                maxWidth = std::max(maxWidth, lineWidth);
                lineStart = lastBreak;
                x -= nextWordX;
                y += lineHeight;
                lineWidth = wordWidth;
                nextWordX = 0.0f;
                pendingWhite = 0.0f;
            }
            x += advance;
            wordWidth += advance;
            lineWidth += pendingWhite + advance;
            pendingWhite = 0.0f;
            GlyphQuadIndices(indices + indexCount, b);
            indexCount += 6;
        }
    }

    // The bounds, placed by the horizontal alignment.
    const float width = Round(maxWidth);
    m_Bounds.y = 0.0f;
    m_Bounds.height = y;
    m_Bounds.width = width;
    switch (quads.horizontalAlignment)
    {
    case 2: m_Bounds.x = -width; break;
    case 1: m_Bounds.x = -Round(maxWidth * 0.5f); break;
    default: m_Bounds.x = 0.0f; break;
    }

    // Submesh 0 spans every quad: its range and bounds are the mesh's own.
    m_Mesh->EndWritingInPlace(indexCount, BoundsOfVertices(vertices, vertexCount));
}

Vector2f TextMeshGenerator2::GetTextOffset(const Rectf& rect) const
{
    const int alignment = LayoutAlignment();
    const float height = m_Bounds.height;
    Vector2f offset;
    switch (alignment)
    {
    case 1:
    case 4: offset.x = Round(rect.x + rect.width * 0.5f); break;
    case 7: offset.x = Round((rect.x + (rect.x + rect.width)) * 0.5f); break;
    case 2:
    case 5:
    case 8: offset.x = Round(rect.x + rect.width); break;
    default: offset.x = Round(rect.x); break;
    }
    switch (kVerticalAlignment[alignment])
    {
    case 1: offset.y = Round((rect.y + (rect.y + rect.height) - height) * 0.5f); break;
    case 2: offset.y = Round(rect.height + rect.y - height); break;
    default: offset.y = Round(rect.y); break;
    }
    return offset;
}

Vector2f TextMeshGenerator2::GetCursorPosition(const Rectf& rect, int index) const
{
    // Positions exist only for the characters laid out.
    const int last = (int)m_CursorPositions.size() - 1;
    index = std::max(0, std::min(index, std::min(m_Text.length, last)));
    return m_CursorPositions[index] + GetTextOffset(rect);
}

int TextMeshGenerator2::CompareCursor(int index, const Vector2f& point, float lineHeight) const
{
    const Vector2f& c = m_CursorPositions[index];
    // The point's line: above or below this cursor's.
    if (c.y <= point.y - lineHeight)
        return -1;
    if (point.y < c.y)
        return 1;
    // Within the line: past the middle between this cursor and the next one.
    const int count = (int)m_CursorPositions.size();
    const Vector2f& next = m_CursorPositions[index + 1 < count ? index + 1 : index];
    if (point.x > (c.x + (next.y == c.y ? next.x : 10000.0f)) * 0.5f)
        return -1;
    // Before the middle between this cursor and the previous one.
    const Vector2f& previous = m_CursorPositions[index > 0 ? index - 1 : 0];
    if (point.x < (c.x + (previous.y == c.y ? previous.x : -10000.0f)) * 0.5f)
        return 1;
    return 0;
}

int TextMeshGenerator2::GetCursorIndex(const Rectf& rect, const Vector2f& point) const
{
    const Vector2f p = point - GetTextOffset(rect);
    const Font* font = GetFont();
    const float lineHeight = font != nullptr ? Round(font->GetLineSpacing(m_FontSize)) : 0.0f;
    int lo = 0;
    int hi = (int)m_CursorPositions.size() - 1;
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        const int order = CompareCursor(mid, p, lineHeight);
        if (order == 1)
            hi = mid - 1;
        else if (order == -1)
            lo = mid + 1;
        else
            return mid;
    }
    return hi < 0 ? 0 : hi;
}

void TextMeshGenerator2::Render(const ChannelAssigns& channels)
{
    if (m_Mesh != nullptr)
        DrawMeshSubset(channels, *m_Mesh, 0);
    m_LastUsedFrame = CurrentFrame();
}

void TextMeshGenerator2::GarbageCollect()
{
    const int frame = CurrentFrame();
    for (size_t i = gGenerators.size(); i-- > 0;)
    {
        TextMeshGenerator2* generator = gGenerators[i];
        if (frame - generator->m_LastUsedFrame >= kUnusedFrames)
        {
            delete generator;
            gGenerators.erase(gGenerators.begin() + (std::ptrdiff_t)i);
        }
    }
}

void TextMeshGenerator2::FlushCache()
{
    std::vector<TextMeshGenerator2*> generators;
    generators.swap(gGenerators);
    for (TextMeshGenerator2* generator : generators)
        delete generator;
}

size_t TextMeshGenerator2::GetCacheSize()
{
    return gGenerators.size();
}

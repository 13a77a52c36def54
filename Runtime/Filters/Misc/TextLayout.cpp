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
    // ASCII, the common case, is already its own UTF-16, unit for unit:
    // widened 16 bytes at a time while their high bits are looked for.
    const size_t count = utf8.size();
    m_Text.resize(count);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(utf8.data());
    uint16_t* out = m_Text.data();
    int high = 0;
    size_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        high |= _mm_movemask_epi8(bytes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, _mm_setzero_si128()));
    }
    for (; i < count; ++i)
    {
        high |= in[i] & 0x80;
        out[i] = in[i];
    }
    if (high != 0)
        ConvertUTF8StringToUTF16(utf8, m_Text);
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

void TextLayout::PlaceBlock(bool measureFirst, float lineHeight, float& width, float& x0, float& y0, float& height)
{
    width = x0 = y0 = height = 0.0f;
    if (measureFirst)
    {
        MeasureBlock(width, x0, y0, height);
        return;
    }
    const int length = LaidOutLength();
    int lines = 0;
    for (int i = 0; i < length; ++i)
        lines += m_Text[i] == '\n';
    if (length > 0 && m_Text[length - 1] != '\n')
        ++lines;
    height = lineHeight * (float)lines;
    const int layoutAnchor = anchor >= 0 && anchor <= 8 ? anchor : 0;
    y0 = layoutAnchor / 3 == 1 ? height * 0.5f : layoutAnchor / 3 == 2 ? height : 0.0f;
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

void TextLayout::GenerateGeneral(TextVertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount, AABB& bounds)
{
    Font* font = GetFont();
    if (font != nullptr)
        font->CacheFontForText(m_Text.data(), LaidOutLength(), fontSize, fontStyle);
    GenerateGlyphByGlyph(font, vertices, indices, vertexCount, indexCount, bounds);
}

void TextLayout::GenerateGlyphByGlyph(Font* font, TextVertex* vertices, uint16_t* indices, int& vertexCount,
                                      int& indexCount, AABB& bounds)
{
    const int length = LaidOutLength();

    // The block's size, place and bounds. Left-aligned lines under a left
    // anchor are placed without their widths: those are then measured on
    // the way, with the measuring's own steps, for the bounds. The font's
    // own size and style report no override, so nothing is asked twice.
    const int layoutAnchor = anchor >= 0 && anchor <= 8 ? anchor : 0;
    const bool plainSize = fontSize == 0 && fontStyle == 0;
    const bool measureFirst = alignment == 1 || alignment == 2 || layoutAnchor % 3 != 0 || !plainSize;
    float width, x0, y0, height;
    PlaceBlock(measureFirst, GetLineHeight(), width, x0, y0, height);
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

namespace
{
static_assert(sizeof(TextVertex) == 5 * sizeof(float), "text vertices are 5 packed floats");

// A glyph's quad: the four corners from e = (left, top, right, bottom),
// (left, top), (right, top), (right, bottom), (left, bottom), each at z,
// with GlyphQuadUV's texture coordinates, made four numbers at a time.
inline void PutQuad(TextVertex* quad, __m128 e, float z, const Rectf& uv, bool flipped)
{
    const __m128 u = _mm_loadu_ps(&uv.x);
    // (x + w, y + h), then (x, x + w, y, y + h), then corners 0 and 2: (x, y + h), (x + w, y).
    const __m128 sum = _mm_add_ps(u, _mm_movehl_ps(u, u));
    const __m128 mixed = _mm_unpacklo_ps(u, sum);
    __m128 corners = _mm_shuffle_ps(mixed, mixed, _MM_SHUFFLE(2, 1, 3, 0));
    if (flipped)
        corners = _mm_shuffle_ps(corners, corners, _MM_SHUFFLE(1, 0, 3, 2));
    quad[0].position.z = z;
    quad[1].position.z = z;
    quad[2].position.z = z;
    quad[3].position.z = z;
    _mm_storel_pi(reinterpret_cast<__m64*>(&quad[0].uv.x), corners);
    _mm_storel_pi(reinterpret_cast<__m64*>(&quad[1].uv.x), sum);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&quad[2].uv.x), corners);
    _mm_storel_pi(reinterpret_cast<__m64*>(&quad[3].uv.x), u);
    const __m128 f = _mm_shuffle_ps(e, e, _MM_SHUFFLE(3, 0, 1, 2));
    _mm_storel_pi(reinterpret_cast<__m64*>(&quad[0].position.x), e);
    _mm_storel_pi(reinterpret_cast<__m64*>(&quad[1].position.x), f);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&quad[2].position.x), e);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&quad[3].position.x), f);
}

// GlyphQuadIndices of the quad at vertex b, as two stores: (b + 1, b + 2,
// b, b + 2) and (b + 3, b), moved on by 4 with every four vertices. No lane
// carries into the next: b + 3 stays within 16 bits.
struct QuadIndices
{
    __m128i pattern = _mm_setr_epi16(1, 2, 0, 2, 3, 0, 0, 0);

    void Put(uint16_t* out) const
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), pattern);
        _mm_storeu_si32(out + 4, _mm_srli_si128(pattern, 8));
    }
    void Next() { pattern = _mm_add_epi16(pattern, _mm_set1_epi16(4)); }
};

// SnapToWhole4 and SnapToWhole, by the processor's own rounding where it has it.
template<bool kRoundDown> inline __m128 Snap4(__m128 v)
{
    return kRoundDown ? SnapToWhole4RoundingDown(v) : SnapToWhole4(v);
}
template<bool kRoundDown> inline float Snap1(float v)
{
    return kRoundDown ? SnapToWholeRoundingDown(v) : _mm_cvtss_f32(SnapToWhole4(_mm_set_ss(v)));
}

// Found once at start-up; a layout made before then takes the longer way,
// with the same results.
const bool kCanRoundDownFour = (__builtin_cpu_init(), __builtin_cpu_supports("sse4.1"));
} // namespace

bool CanRoundDownFour()
{
    return kCanRoundDownFour;
}

namespace
{
// What the table's layout reads, copied out of the layout: written
// vertices could otherwise be the layout's own fields, read again after
// every store.
struct TableRun
{
    const Font* font;
    const CharacterInfo* table;
    uint32_t offset, count;
    const uint16_t* text;
    int length;
    // Each line's width when the lines are placed within the block's width; else null.
    const float* lineWidths;
    int alignment;
    float width, x0, y0;
    float scale, z, tabSize, lineHeight, spaceWidth, factor;
    // Out: the line feeds laid out.
    int lineFeeds;
};

// GenerateGlyphByGlyph's loop for a font's own size and style, glyphs from
// the table: the same steps, the same order of every sum. Gives the widest
// line (the block's width when the lines were measured first, kMeasured).
template<bool kSnap, bool kKerning, bool kRoundDown, bool kMeasured>
float LayOutFromTable(TableRun& run, TextVertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount)
{
    const CharacterInfo* const table = run.table;
    const uint16_t* const text = run.text;
    const int length = run.length;
    const uint32_t offset = run.offset, count = run.count;
    const float scale = run.scale, z = run.z, x0 = run.x0, factor = run.factor;
    const __m128 scales = _mm_set1_ps(scale);
    const Font::KerningTable kerningTable = run.font->GetKerningTable();
    float width = run.width;
    // The line as the measuring takes it (unless it was measured first).
    float lineTotal = 0.0f, linePending = 0.0f;
    float x = x0, y = run.y0;
    int v = 0, n = 0;
    const float* lineWidth = run.lineWidths;
    QuadIndices quadIndices;

    // Each line placed within the block's width.
    auto startLine = [&] {
        if (!kMeasured)
            return;
        if (run.alignment == 1)
            x += (width - *lineWidth) * 0.5f;
        else if (run.alignment == 2)
            x += width - *lineWidth;
        ++lineWidth;
    };
    auto putPen = [&](float px, float py) {
        const Vector3f at(kSnap ? SnapToWhole(px) : px, kSnap ? SnapToWhole(py) : py, z);
        for (int k = 0; k < 4; ++k)
            vertices[v++].position = at;
        quadIndices.Next();
    };
    // A glyph's quad and indices, and the pen moved on: kerned, advanced
    // and snapped by the same sums as GenerateGlyphByGlyph's (the pen's
    // chain from glyph to glyph is short enough to wait on).
    auto glyph = [&](int i, uint16_t c, const CharacterInfo& info, float advance) {
        if (!kMeasured)
        {
            lineTotal += (advance + linePending) * scale;
            linePending = 0.0f;
        }
        if (kKerning && i > 0)
            x += scale * kerningTable.Get(text[i - 1], c);
        const float pen = x;
        x = pen + advance * scale;
        if (kSnap)
            x = Snap1<kRoundDown>(x);

        // (left, top, right, bottom): the pen plus the scaled quad, the
        // right and bottom edges from the left and top ones.
        const __m128 quad = _mm_mul_ps(_mm_loadu_ps(&info.vert.x), scales);
        const __m128 leftTop = _mm_add_ps(_mm_setr_ps(pen, y, pen, y), _mm_movelh_ps(quad, quad));
        __m128 edges = _mm_add_ps(leftTop, _mm_shuffle_ps(_mm_set1_ps(-0.0f), quad, _MM_SHUFFLE(3, 2, 1, 0)));
        if (kSnap)
            edges = Snap4<kRoundDown>(edges);
        PutQuad(vertices + v, edges, z, info.uv, info.flipped);
        quadIndices.Put(indices + n);
        quadIndices.Next();
        v += 4;
        n += 6;
    };

    if (length > 0)
        startLine();
    int i = 0;
    while (i < length)
    {
        // The table's glyphs one after another, left at anything else.
        for (; i < length; ++i)
        {
            const uint16_t c = text[i];
            const uint32_t entry = (uint32_t)c - offset;
            if ((c <= ' ' && (c == ' ' || c == '\t' || c == '\n')) || entry >= count)
                break;
            glyph(i, c, table[entry], table[entry].width * factor);
        }
        if (i >= length)
            break;
        const uint16_t c = text[i];
        if (c == ' ')
        {
            putPen(x, y);
            x += run.spaceWidth * scale;
            if (!kMeasured)
                linePending += run.spaceWidth;
        }
        else if (c == '\t')
        {
            if (!kMeasured)
                linePending += NextTabStopFrom(lineTotal + linePending, run.tabSize);
            x = x0 + NextTabStopFrom(x - x0, run.tabSize);
            putPen(x, y);
        }
        else if (c == '\n')
        {
            if (!kMeasured)
                width = std::max(width, lineTotal);
            lineTotal = linePending = 0.0f;
            y -= run.lineHeight;
            x = x0;
            putPen(x, y);
            ++run.lineFeeds;
            if (i + 1 < length)
                startLine();
        }
        else
        {
            // Above the table: from the font.
            CharacterInfo other;
            const float advance = GlyphLookup(run.font, 0, 0).Glyph(c, other.vert, other.uv, other.flipped);
            glyph(i, c, other, advance);
        }
        ++i;
    }
    vertexCount = v;
    indexCount = n;
    return kMeasured ? width : std::max(width, lineTotal);
}
} // namespace

// In line: Generate is its only caller, and a text is often short.
inline void TextLayout::GenerateFromTable(const Font& font, const CharacterInfo* table, uint32_t offset,
                                          uint32_t count, TextVertex* vertices, uint16_t* indices, int& vertexCount,
                                          int& indexCount, AABB& bounds)
{
    // The block as GenerateGlyphByGlyph measures it with the font's own size and style.
    const int length = LaidOutLength();
    const int layoutAnchor = anchor >= 0 && anchor <= 8 ? anchor : 0;
    const bool measureFirst = alignment == 1 || alignment == 2 || layoutAnchor % 3 != 0;
    // GetLineHeight with the font at hand.
    const float lineHeight = scale * (lineSpacing * font.GetLineSpacing(fontSize));
    // Under the top left corner the lines are counted on the way.
    const bool countOnTheWay = !measureFirst && layoutAnchor / 3 == 0;
    float width = 0.0f, x0 = 0.0f, y0 = 0.0f, height = 0.0f;
    if (!countOnTheWay)
        PlaceBlock(measureFirst, lineHeight, width, x0, y0, height);
    TableRun run;
    run.font = &font;
    run.table = table;
    run.offset = offset;
    run.count = count;
    run.text = m_Text.data();
    run.length = length;
    run.lineWidths = measureFirst ? m_LineWidths.data() : nullptr;
    run.alignment = alignment;
    run.width = width;
    run.x0 = x0;
    run.y0 = y0;
    run.scale = scale;
    run.z = z;
    run.tabSize = tabSize;
    run.lineHeight = lineHeight;
    run.factor = font.GetKerningFactor();
    // GetCharacterWidth of the space, from the table where it is there.
    const uint32_t spaceEntry = (uint32_t)' ' - offset;
    run.spaceWidth = spaceEntry < count ? table[spaceEntry].width * run.factor : font.GetCharacterWidth(' ');
    run.lineFeeds = 0;
    // One loop for each way the glyphs are placed.
    typedef float (*Loop)(TableRun&, TextVertex*, uint16_t*, int&, int&);
    static const Loop loops[2][2][2][2] = {
        { { { LayOutFromTable<false, false, false, false>, LayOutFromTable<false, false, false, true> },
            { LayOutFromTable<false, false, false, false>, LayOutFromTable<false, false, false, true> } },
          { { LayOutFromTable<false, true, false, false>, LayOutFromTable<false, true, false, true> },
            { LayOutFromTable<false, true, false, false>, LayOutFromTable<false, true, false, true> } } },
        { { { LayOutFromTable<true, false, false, false>, LayOutFromTable<true, false, false, true> },
            { LayOutFromTable<true, false, true, false>, LayOutFromTable<true, false, true, true> } },
          { { LayOutFromTable<true, true, false, false>, LayOutFromTable<true, true, false, true> },
            { LayOutFromTable<true, true, true, false>, LayOutFromTable<true, true, true, true> } } },
    };
    const bool snap = pixelCorrect && !font.IsGridFont();
    const bool kerning = font.HasKerningPairs();
    width = loops[snap][kerning][snap && CanRoundDownFour()][measureFirst](run, vertices, indices, vertexCount, indexCount);
    if (countOnTheWay)
        height = lineHeight * (float)(run.lineFeeds + (length > 0 && m_Text[length - 1] != '\n' ? 1 : 0));
    bounds = BoxBetween(Vector3f(x0, y0 - height, z), Vector3f(x0 + width, y0, z));
}

void TextLayout::Generate(TextVertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount, AABB& bounds)
{
    // The font makes ready the characters the text uses.
    Font* font = GetFont();
    if (font != nullptr)
        font->CacheFontForText(m_Text.data(), LaidOutLength(), fontSize, fontStyle);
    uint32_t offset = 0, count = 0;
    const CharacterInfo* table =
        font != nullptr && fontSize == 0 && fontStyle == 0 ? font->GetPlainCharacterTable(0, 0, offset, count) : nullptr;
    if (table != nullptr)
        GenerateFromTable(*font, table, offset, count, vertices, indices, vertexCount, indexCount, bounds);
    else
        GenerateGlyphByGlyph(font, vertices, indices, vertexCount, indexCount, bounds);
}

/*
 * Turns font faces into pixels through FreeType, along two separate paths. For a font asset, a
 * character list is parsed, the glyphs are rendered and packed into a FontAtlas, and that one
 * atlas then fills both the Font and its texture, so that uv rectangles and texels agree. For
 * words in a picture, PictureFace measures characters, BreakLines wraps them by those widths, and
 * DrawPictureText blends each glyph straight into the image. The two paths share only the handle
 * closers, and nothing is kept between calls.
 */
#include "Tools/DataBuilder/FontSources.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/UTF8.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/DataBuilder/BundleDescription.h"

namespace
{
// Between glyphs in the atlas, so filtering never reaches a neighbour.
const int kGlyphGap = 1;

// FT_Library is a pointer to FT_LibraryRec_, so a unique_ptr to that record with this deleter owns
// the handle and releases it on every early return.
struct LibraryCloser
{
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
// A face has to be closed before its library, because closing a library also discards the faces
// still open in it. Owners therefore declare the library first and the face second, since
// destruction runs in reverse order.
struct FaceCloser
{
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// A copy of what FreeType's glyph slot held after rendering. The copy is needed because the face
// has one slot and the next load overwrites it.
struct RenderedGlyph
{
    uint32_t character;
    int width;
    int rows;
    // Bearings in whole pixels: left runs from the pen to the bitmap's first column, top from the
    // baseline up to its first row.
    int left;
    int top;
    float advance;
    std::vector<uint8_t> pixels;  // top row first
    // Both are written by Pack and hold the glyph's final place only once Pack has returned true.
    int x = 0;
    int y = 0;  // of the glyph's bottom row in the atlas
};

// Reads one code point at pos and moves pos past it; on failure pos and out stay as they were.
// Base 0 lets the prefix choose the base, so "0x20" and "32" both give 32.
bool ReadNumber(const std::string& text, size_t& pos, uint32_t& out)
{
    const char* begin = text.c_str() + pos;
    char* end = nullptr;
    // strtoull sets errno on overflow but never clears it, so an older error would otherwise look
    // like a failure of this number.
    errno = 0;
    const unsigned long long value = std::strtoull(begin, &end, 0);
    // The sign test is needed because strtoull accepts a minus and wraps the result into the
    // unsigned range.
    if (end == begin || errno != 0 || value > 0x10FFFF || *begin == '-' || *begin == '+')
        return false;
    out = (uint32_t)value;
    pos += (size_t)(end - begin);
    return true;
}

// Shelves of glyphs, tallest first; false when they do not fit.
bool Pack(std::vector<RenderedGlyph*>& glyphs, int width, int height)
{
    // x is where the next glyph starts, y the bottom of the current shelf and shelf its tallest
    // glyph so far. In a width of 32, glyphs 10 wide land at 0, 11 and 22; the third ends exactly
    // at 32, as the gap after it is not counted, and a fourth opens a new shelf.
    int x = 0, y = 0, shelf = 0;
    for (RenderedGlyph* glyph : glyphs)
    {
        if (glyph->width > width)
            return false;
        if (x + glyph->width > width)
        {
            y += shelf + kGlyphGap;
            x = 0;
            shelf = 0;
        }
        // A failed attempt leaves some glyphs placed. That does no harm, as the next attempt
        // starts from the origin and places each of them again.
        if (y + glyph->rows > height)
            return false;
        glyph->x = x;
        glyph->y = y;
        x += glyph->width + kGlyphGap;
        shelf = std::max(shelf, glyph->rows);
    }
    return true;
}
} // namespace

// Each round reads a number, an optional end of range, and then either the end of the text or a
// comma. The set drops repeats while the vector keeps the order given: "65-67,66,97" gives 65, 66,
// 67, 97. On failure, characters holds whatever was read before the bad item.
bool ParseCharacterRanges(const std::string& text, std::vector<uint32_t>& characters, std::string& reason)
{
    characters.clear();
    std::string ranges = text;
    // Only truly empty text takes the default; text made of spaces reaches ReadNumber with nothing
    // to read and is refused.
    if (ranges.empty())
        ranges = "32-126,160-255";
    std::set<uint32_t> seen;
    size_t pos = 0;
    while (true)
    {
        while (pos < ranges.size() && ranges[pos] == ' ')
            ++pos;
        uint32_t first = 0, last = 0;
        if (!ReadNumber(ranges, pos, first))
        {
            reason = "characters are numbers and ranges (\"32-126,160-255\") of code points up to 0x10FFFF";
            return false;
        }
        // A lone number is a range from itself to itself, so one loop serves both forms.
        last = first;
        // The dash must follow the number directly: "32 - 126" stops at the dash below, where a
        // comma is expected.
        if (pos < ranges.size() && ranges[pos] == '-')
        {
            ++pos;
            if (!ReadNumber(ranges, pos, last) || last < first)
            {
                reason = "a character range runs from a code point to one not below it";
                return false;
            }
        }
        // The loop ends even for the highest range, because ReadNumber caps last at 0x10FFFF and c
        // can pass it without wrapping.
        for (uint32_t c = first; c <= last; ++c)
            if (seen.insert(c).second)
                characters.push_back(c);
        while (pos < ranges.size() && ranges[pos] == ' ')
            ++pos;
        if (pos == ranges.size())
            return true;
        if (ranges[pos] != ',')
        {
            reason = "characters are numbers and ranges separated by commas";
            return false;
        }
        // After a comma another number is required, so a trailing comma makes the next ReadNumber
        // fail.
        ++pos;
    }
}

// Works in four steps: render each glyph, pack them, copy them into the atlas with their records,
// then collect kerning. The atlas is reset at the start and filled along the way, so its contents
// count only when the result is true.
bool RasterizeFont(const std::string& facePath, int pixelSize, const std::vector<uint32_t>& characters, FontAtlas& atlas,
                   std::string& reason)
{
    atlas = FontAtlas();
    if (pixelSize < 4 || pixelSize > 128)
    {
        reason = "a font's pixel size lies between 4 and 128";
        return false;
    }
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0)
    {
        reason = "the font renderer cannot start";
        return false;
    }
    std::unique_ptr<FT_LibraryRec_, LibraryCloser> library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), facePath.c_str(), 0, &rawFace) != 0)
    {
        reason = "the face '" + facePath + "' is missing or cannot be read as a font";
        return false;
    }
    std::unique_ptr<FT_FaceRec_, FaceCloser> face(rawFace);
    // A width of 0 tells FreeType to use the same size as the height.
    if (FT_Set_Pixel_Sizes(face.get(), 0, (FT_UInt)pixelSize) != 0)
    {
        reason = "the face '" + facePath + "' has no size of " + std::to_string(pixelSize) + " pixels";
        return false;
    }
    // These metrics are in 64ths of a pixel. The integer division comes before the cast and drops
    // the fraction: 1216 and 1250 both give 19.
    const float ascent = (float)(face->size->metrics.ascender / 64);
    atlas.pixelSize = pixelSize;
    atlas.ascent = ascent;
    atlas.lineSpacing = (float)(face->size->metrics.height / 64);

    std::vector<RenderedGlyph> glyphs;
    glyphs.reserve(characters.size());
    // Runs in step with characters, which the kerning loops rely on. A character that cannot be
    // used ends the function instead of being skipped, so the two never drift apart.
    std::vector<FT_UInt> glyphIndices;
    for (uint32_t character : characters)
    {
        const FT_UInt index = FT_Get_Char_Index(face.get(), character);
        // Index 0 is the face's missing-glyph shape; accepting it would bake a placeholder under a
        // real character's code.
        if (index == 0)
        {
            reason = FormatString("the face '%s' has no character U+%04X", facePath.c_str(), character);
            return false;
        }
        // Anti-aliased: one grey byte a pixel (an empty bitmap has no mode to speak of).
        if (FT_Load_Glyph(face.get(), index, FT_LOAD_RENDER) != 0 ||
            (face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && face->glyph->bitmap.rows != 0))
        {
            reason = FormatString("the face '%s' cannot render character U+%04X", facePath.c_str(), character);
            return false;
        }
        const FT_GlyphSlot slot = face->glyph;
        RenderedGlyph glyph;
        glyph.character = character;
        glyph.width = (int)slot->bitmap.width;
        glyph.rows = (int)slot->bitmap.rows;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        // The advance is also in 64ths of a pixel, but here the fraction is kept: 650 gives
        // 10.15625.
        glyph.advance = (float)slot->advance.x / 64.0f;
        glyph.pixels.resize((size_t)glyph.width * (size_t)glyph.rows);
        // The slot's rows lie pitch bytes apart, which can be more than the width, so they are
        // copied one by one into storage without padding.
        for (int r = 0; r < glyph.rows; ++r)
            std::memcpy(glyph.pixels.data() + (size_t)r * glyph.width, slot->bitmap.buffer + (ptrdiff_t)r * slot->bitmap.pitch,
                        (size_t)glyph.width);
        glyphs.push_back(std::move(glyph));
        glyphIndices.push_back(index);
    }

    // Tallest first, then in character order, so shelves waste little.
    std::vector<RenderedGlyph*> order;
    // Pointers into glyphs stay valid because nothing is added to it from here on. Pack writes
    // positions through them, and the copy loop below reads those positions back in the original
    // character order.
    for (RenderedGlyph& glyph : glyphs)
        order.push_back(&glyph);
    std::stable_sort(order.begin(), order.end(),
                     [](const RenderedGlyph* a, const RenderedGlyph* b) { return a->rows > b->rows; });
    bool packed = false;
    // Sizes are tried from the smallest up, each with twice the area of the one before: 1x1, 2x1,
    // 2x2, 4x2, 4x4 and so on to 2048x2048. The first that fits wins; shapes with a side over the
    // limit are skipped.
    for (int side = 1; side <= kMaxFontAtlasSide * 2 && !packed; side *= 2)
        for (int width : { side, side * 2 })
        {
            const int height = side;
            if (width > kMaxFontAtlasSide || height > kMaxFontAtlasSide)
                continue;
            if (Pack(order, width, height))
            {
                atlas.width = width;
                atlas.height = height;
                packed = true;
                break;
            }
        }
    if (!packed)
    {
        reason = FormatString("the %zu glyphs of %d pixels do not fit in a %d x %d texture", glyphs.size(), pixelSize,
                              (int)kMaxFontAtlasSide, (int)kMaxFontAtlasSide);
        return false;
    }

    // Zero fill matters: the gaps and the unused ends of shelves are never written again and must
    // stay transparent.
    atlas.alpha.assign((size_t)atlas.width * (size_t)atlas.height, 0);
    const float w = (float)atlas.width, h = (float)atlas.height;
    for (const RenderedGlyph& glyph : glyphs)
    {
        // The glyph's top row is the highest of its rows in the atlas.
        for (int r = 0; r < glyph.rows; ++r)
            std::memcpy(atlas.alpha.data() + (size_t)(glyph.y + glyph.rows - 1 - r) * atlas.width + glyph.x,
                        glyph.pixels.data() + (size_t)r * glyph.width, (size_t)glyph.width);
        // With ascent 19, a glyph 15 rows high whose top is 15 gets a vert y of -4 and a height of
        // -15. Its bottom edge is then at -19, which is the baseline measured from the line's top.
        CharacterInfo info;
        info.index = glyph.character;
        info.uv = Rectf((float)glyph.x / w, (float)glyph.y / h, (float)glyph.width / w, (float)glyph.rows / h);
        info.vert = Rectf((float)glyph.left, (float)glyph.top - ascent, (float)glyph.width, -(float)glyph.rows);
        info.width = glyph.advance;
        atlas.characters.push_back(info);
    }

    // Tries every ordered pair, so the cost grows with the square of the list: the default 191
    // characters make 36481 lookups.
    if (FT_HAS_KERNING(face.get()))
        for (size_t a = 0; a < characters.size(); ++a)
            for (size_t b = 0; b < characters.size(); ++b)
            {
                FT_Vector delta;
                // delta is read only after the call succeeded. Pairs without an adjustment add
                // nothing and are left out, and code points above 0xFFFF are skipped because a
                // KerningPair is built from 16-bit values.
                if (FT_Get_Kerning(face.get(), glyphIndices[a], glyphIndices[b], FT_KERNING_DEFAULT, &delta) != 0 ||
                    delta.x == 0 || characters[a] > 0xFFFF || characters[b] > 0xFFFF)
                    continue;
                atlas.kerning.push_back(std::make_pair(Font::KerningPair((uint16_t)characters[a], (uint16_t)characters[b]),
                                                       (float)delta.x / 64.0f));
            }
    return true;
}

// The atlas is only read, so the same one can fill the texture as well. CacheRects comes last,
// when the glyph records and kerning pairs are already in the font.
void FillFontFromAtlas(Font& font, const FontAtlas& atlas)
{
    font.SetGridFont(false);
    font.SetConvertCase(0);
    font.SetAsciiStartOffset(0);
    font.SetKerningFactor(1.0f);
    font.SetLineSpacingField(atlas.lineSpacing);
    font.SetAscent(atlas.ascent);
    font.SetFontSize(atlas.pixelSize);
    font.GetCharacterRects() = atlas.characters;
    font.SetKerningValues(atlas.kerning);
    font.CacheRects();
}

// Expects an atlas that RasterizeFont filled successfully, so that alpha holds exactly width times
// height bytes. Returns false when the texture cannot be set up or has no pixel memory.
bool FillTextureFromAtlas(Texture2D& texture, const FontAtlas& atlas)
{
    if (!texture.InitTexture(atlas.width, atlas.height, kTexFormatAlpha8, 0, 1) || texture.GetRawImageData() == nullptr)
        return false;
    // Alpha8 is one byte a texel and alpha already starts with the bottom row, so the rows need no
    // flipping and a single copy does.
    std::memcpy(texture.GetRawImageData(), atlas.alpha.data(), atlas.alpha.size());
    texture.GetSettings().m_WrapMode = kTexWrapClamp;
    return true;
}

namespace
{
// Both are absolute paths, so the machine that runs the build must have these faces installed
// there; Open reports the path when it cannot be read.
const char* const kRegularFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kBoldFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// One laid-out line: its characters and its width in pixels.
struct TextLine
{
    std::vector<uint16_t> characters;
    double width = 0.0;
};

// Owns one open face at one pixel size and answers how wide its characters run. Open has to
// succeed before the other methods are called, as they use the face without checking it.
class PictureFace
{
public:
    bool Open(bool bold, int pixelSize, std::string& reason)
    {
        const char* path = bold ? kBoldFace : kRegularFace;
        FT_Library rawLibrary = nullptr;
        if (FT_Init_FreeType(&rawLibrary) != 0)
        {
            reason = "the font renderer cannot start";
            return false;
        }
        m_Library.reset(rawLibrary);
        FT_Face rawFace = nullptr;
        if (FT_New_Face(m_Library.get(), path, 0, &rawFace) != 0)
        {
            reason = std::string("the face '") + path + "' is missing or cannot be read as a font";
            return false;
        }
        m_Face.reset(rawFace);
        if (FT_Set_Pixel_Sizes(m_Face.get(), 0, (FT_UInt)pixelSize) != 0)
        {
            reason = std::string("the face '") + path + "' has no size of " + std::to_string(pixelSize) + " pixels";
            return false;
        }
        m_Path = path;
        return true;
    }

    FT_Face Face() const { return m_Face.get(); }

    // The pen's advance from a character to the next, with their kerning.
    bool Advance(uint16_t character, uint16_t next, double& advance, std::string& reason)
    {
        // Loading puts the glyph into the face's single slot, so a call here replaces a bitmap
        // rendered earlier. No rendering is asked for, since only the advance is wanted.
        const FT_UInt index = FT_Get_Char_Index(m_Face.get(), character);
        if (index == 0 || FT_Load_Glyph(m_Face.get(), index, FT_LOAD_DEFAULT) != 0)
        {
            reason = FormatString("the face '%s' has no character U+%04X", m_Path, character);
            return false;
        }
        advance = m_Face->glyph->advance.x / 64.0;
        FT_Vector delta;
        // A next of 0 marks the last character of a line, which has nothing to kern against.
        if (next != 0 && FT_HAS_KERNING(m_Face.get()) &&
            FT_Get_Kerning(m_Face.get(), index, FT_Get_Char_Index(m_Face.get(), next), FT_KERNING_DEFAULT, &delta) == 0)
            advance += delta.x / 64.0;
        return true;
    }

    // Adds up the same advances that DrawPictureText later moves the pen by, so measured and drawn
    // widths agree. An empty list is 0 wide.
    bool Width(const std::vector<uint16_t>& characters, double& width, std::string& reason)
    {
        width = 0.0;
        for (size_t i = 0; i < characters.size(); ++i)
        {
            double advance = 0.0;
            if (!Advance(characters[i], i + 1 < characters.size() ? characters[i + 1] : 0, advance, reason))
                return false;
            width += advance;
        }
        return true;
    }

private:
    // Declared before the face so that it is destroyed after it.
    std::unique_ptr<FT_LibraryRec_, LibraryCloser> m_Library;
    std::unique_ptr<FT_FaceRec_, FaceCloser> m_Face;
    const char* m_Path = "";
};

// The text broken into lines that fit the width: at "\n" and, where a
// line would be too wide, at its last space (a word wider than the width
// stands alone).
bool BreakLines(PictureFace& face, const std::vector<uint16_t>& text, int width, std::vector<TextLine>& lines,
                std::string& reason)
{
    // Starting with one paragraph means that empty text still gives one empty line, and "a\n"
    // gives two, so blank lines keep their height.
    std::vector<std::vector<uint16_t> > paragraphs(1);
    for (uint16_t c : text)
        if (c == '\n')
            paragraphs.emplace_back();
        else
            paragraphs.back().push_back(c);
    for (const std::vector<uint16_t>& paragraph : paragraphs)
    {
        TextLine line;
        size_t start = 0;
        // The bound includes the size itself so that an empty paragraph passes through once, with
        // an empty word. For "ab cd" start takes the values 0 and 3, and ends at 6.
        while (start <= paragraph.size())
        {
            size_t end = start;
            while (end < paragraph.size() && paragraph[end] != ' ')
                ++end;
            // The whole candidate line is measured again for each word, because kerning beside the
            // joining space counts too. Spaces at the start of a line drop out, as nothing is
            // joined to an empty line.
            std::vector<uint16_t> candidate = line.characters;
            if (!candidate.empty())
                candidate.push_back(' ');
            candidate.insert(candidate.end(), paragraph.begin() + long(start), paragraph.begin() + long(end));
            double candidateWidth = 0.0;
            if (!face.Width(candidate, candidateWidth, reason))
                return false;
            // The full line is stored and start stays put, so the same word is tried again on an
            // empty line. There it is accepted at any width, which is what keeps the loop moving.
            // In a width of 100, "aaa" at 60 is stored when "aaa bbb" measures 125, and "bbb"
            // opens the next line.
            if (candidateWidth > width && !line.characters.empty())
            {
                lines.push_back(line);
                line = TextLine();
                continue;
            }
            line.characters = candidate;
            line.width = candidateWidth;
            start = end + 1;
        }
        lines.push_back(line);
    }
    return true;
}

// Blends one channel of colours that are not premultiplied; dividing by the resulting alpha undoes
// the weighting. White at alpha 0.5 over opaque black gives 127.5, rounded to 128, while over a
// fully transparent pixel it stays 255.
uint8_t Over(uint8_t top, uint8_t bottom, double alpha, double bottomAlpha, double outAlpha)
{
    if (outAlpha <= 0.0)
        return 0;
    return uint8_t(std::lround((top * alpha + bottom * bottomAlpha * (1.0 - alpha)) / outAlpha));
}
} // namespace

// Measuring in BreakLines visits the characters first, so one that the face lacks is reported
// before a pixel changes. A failure while rendering can leave part of the text drawn.
bool DrawPictureText(ImageReference& picture, const PictureText& text, std::string& reason)
{
    if (text.pixelSize < 4 || text.pixelSize > 128)
    {
        reason = "a text's pixel size lies between 4 and 128";
        return false;
    }
    std::vector<uint16_t> characters;
    // Each 16-bit unit is looked up as a character of its own later on; surrogate pairs are not
    // joined.
    if (!ConvertUTF8StringToUTF16(text.text, characters))
    {
        reason = "a text is UTF-8";
        return false;
    }
    PictureFace face;
    std::vector<TextLine> lines;
    if (!face.Open(text.bold, text.pixelSize, reason) || !BreakLines(face, characters, text.width, lines, reason))
        return false;
    const FT_Face ft = face.Face();
    // Fractions are kept here, so that lines further down do not gather a rounding error.
    const double ascent = ft->size->metrics.ascender / 64.0, lineHeight = ft->size->metrics.height / 64.0;
    const int height = picture.GetHeight(), width = picture.GetWidth();
    for (size_t l = 0; l < lines.size(); ++l)
    {
        const TextLine& line = lines[l];
        // The pen stays fractional along the line and is rounded only where a glyph is placed.
        // Centring a 150 pixel line in a width of 200 from x 10 starts it at 35; a line wider than
        // the width starts left of x.
        double pen = text.x;
        if (text.alignment == kPictureTextCentre)
            pen += (text.width - line.width) / 2.0;
        else if (text.alignment == kPictureTextRight)
            pen += text.width - line.width;
        // Counted in rows from the picture's top: top 10, ascent 19 and line height 23 put the
        // second line's baseline at 52.
        const int baseline = int(std::lround(text.top + ascent + lineHeight * double(l)));
        for (size_t i = 0; i < line.characters.size(); ++i)
        {
            const uint16_t c = line.characters[i];
            double advance = 0.0;
            if (!face.Advance(c, i + 1 < line.characters.size() ? line.characters[i + 1] : 0, advance, reason))
                return false;
            // Must come after Advance, which loads the same slot without rendering. The bitmap
            // used below is valid until the next load.
            if (FT_Load_Char(ft, c, FT_LOAD_RENDER) != 0)
            {
                reason = FormatString("a text's character U+%04X cannot be rendered", c);
                return false;
            }
            const FT_Bitmap& bitmap = ft->glyph->bitmap;
            const int left = int(std::lround(pen)) + ft->glyph->bitmap_left, top = baseline - ft->glyph->bitmap_top;
            for (int r = 0; r < int(bitmap.rows); ++r)
            {
                const int fromTop = top + r;
                if (fromTop < 0 || fromTop >= height)
                    continue;
                // Rows are stored bottom first, so in a picture 100 high the top row is row 99.
                uint8_t* row = picture.GetRowPtr(height - 1 - fromTop);
                for (int col = 0; col < int(bitmap.width); ++col)
                {
                    const int x = left + col;
                    const uint8_t coverage = bitmap.buffer[ptrdiff_t(r) * bitmap.pitch + col];
                    if (x < 0 || x >= width || coverage == 0)
                        continue;
                    uint8_t* pixel = row + 4 * x;
                    // The glyph's coverage scales the text's own alpha: half coverage of a half
                    // transparent colour weighs about a quarter.
                    const double a = coverage / 255.0 * text.colour[3] / 255.0, below = pixel[3] / 255.0;
                    const double out = a + below * (1.0 - a);
                    for (int k = 0; k < 3; ++k)
                        pixel[k] = Over(text.colour[k], pixel[k], a, below, out);
                    pixel[3] = uint8_t(std::lround(out * 255.0));
                }
            }
            pen += advance;
        }
    }
    return true;
}

// Only the exact two-item form counts, and fontName is left alone when the answer is false. A null
// fontName asks the question without fetching the name.
bool IsFontTextureSource(const DescribedValue& source, std::string* fontName)
{
    if (source.kind != DescribedValue::kTuple || source.items.size() != 2 ||
        source.items[0].kind != DescribedValue::kString || source.items[0].text != "font" ||
        source.items[1].kind != DescribedValue::kReference)
        return false;
    if (fontName != nullptr)
        *fontName = source.items[1].text;
    return true;
}

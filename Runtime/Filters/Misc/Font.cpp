/*
 * Answers what text layout asks of a font: whether it has a character, and that character's quad,
 * texture rectangle and width. GetCharacterIndex first turns the character into an index; a grid
 * font works out the cell from it, while other fonts look it up together with size and style, in a
 * table for low indices at the plain size and style or in a sorted array for the rest. PostLoad
 * derives these lookups from the loaded fields, so it has to run before the queries. It also
 * raises m_LayoutRevision and flushes the text cache, because texts laid out earlier may no longer
 * match.
 */
#include "Runtime/Filters/Misc/Font.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Font, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Font)

const char* const kDefaultFontName = "Arial.ttf";

namespace
{
const char* const kOverrideMessage = "Font size and style overrides are only supported for dynamic fonts.";
const char* const kDynamicUnsupportedMessage = "Dynamic Font Rendering is not supported on this platform!";

// Calls GetInstanceID() of the enclosing object, so it works only inside member functions. The
// logged line number is the caller's argument, not __LINE__.
#define FontError(message, line) \
    LogMessageString((message), 0, ZORVA_SOURCE_FILE, (line), kLogModeError, GetInstanceID(), 0)

// The look-up order of kerning pairs: the low 8 bits of each character as
// signed values, the first character before the second.
bool KerningLess(const std::pair<Font::KerningPair, float>& a, const std::pair<Font::KerningPair, float>& b)
{
    // As signed bytes, 0xE9 is -23 and sorts before 'A' (65). Characters that share a low byte,
    // such as 0x41 and 0x141, compare equal.
    const int8_t aFirst = (int8_t)a.first.first, bFirst = (int8_t)b.first.first;
    if (aFirst != bFirst)
        return aFirst < bFirst;
    return (int8_t)a.first.second < (int8_t)b.first.second;
}

// The sorted array is both filled and searched with this order. Two keys are the same when neither
// is less than the other.
bool CharacterKeyLess(const CharacterInfo& a, const CharacterInfo& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    return a.style < b.style;
}

int CurrentRenderedFrame()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetRenderFrameCount() : 0;
}
} // namespace

Font::Font(BaseAllocator* allocator, int mode)
    : NamedObject(allocator, mode)
    , m_Kerning(1.0f)
    , m_LineSpacing(0.1f)
    , m_AsciiStartOffset(0)
    , m_FontCountX(16)
    , m_FontCountY(16)
    , m_FontSize(0)
    , m_ConvertCase(0)
    , m_GridFont(true)
    , m_AsciiCharacters(kAsciiTableSize)
    , m_TexWidth(256)
    , m_TexHeight(256)
    , m_DefaultStyle(0)
    , m_Ascent(0.0f)
    , m_ReportedBadGrid(false)
    , m_ReportedNarrowTexture(false)
{
    // Even without pairs this builds the row table with its all-zero first row, so the table is
    // not empty before loading.
    SortKerningValues();
}

Font::~Font()
{
}

void Font::Reset()
{
    Super::Reset();
    m_Kerning = 1.0f;
    m_AsciiStartOffset = 0;
    m_LineSpacing = 0.1f;
    m_ConvertCase = 0;
    m_FontCountX = 16;
    m_FontCountY = 16;
}

void Font::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Kerning is looked up by character index, sorted.
    m_PerCharacterKerningLookup.clear();
    // Keyed as GetCharacterIndex numbers characters, wrapping as it does, so
    // that a stored offset far from the characters neither overflows nor
    // parts the keys from the indices looked up.
    for (const std::pair<int, float>& entry : m_PerCharacterKerning)
        m_PerCharacterKerningLookup.push_back(
            std::make_pair((int)((unsigned)entry.first - (unsigned)m_AsciiStartOffset), entry.second));
    // Sorted after the offset is taken off, since the wrapping subtraction can change the order.
    // The sort is stable and the width look-up takes the first match, so the first stored entry of
    // a repeated character counts. With an offset of 32, character 65 is filed under 33.
    std::stable_sort(m_PerCharacterKerningLookup.begin(), m_PerCharacterKerningLookup.end(),
                     [](const std::pair<int, float>& a, const std::pair<int, float>& b) { return a.first < b.first; });
    // Character rectangles are cached anew, and their faults may be reported once more.
    CacheRects();
    m_ReportedBadGrid = false;
    m_ReportedNarrowTexture = false;
    // Cached GUI texts may have been made with what the font held before.
    ++m_LayoutRevision;
    TextMeshGenerator2::FlushCache();
    // A font changed after loading redraws the text meshes that use it.
    if ((mode & 1) == 0)
        RebuildAllTextMeshes();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            FontError("Font does not contain font names!", kNoFontNamesLine);
            m_FontNames.push_back("Arial");
        }
        FontError(kDynamicUnsupportedMessage, kDynamicUnsupportedLine);
        ResetCachedTexture();
    }
}

int Font::GetCharacterIndex(int character) const
{
    if (m_ConvertCase == kConvertUpperCase || m_ConvertCase == kConvertLowerCase)
    {
        // Conversion works on the low byte alone and keeps it as a signed value. With upper-case
        // conversion and an offset of 32, 'a' (97) becomes 65 and then index 33.
        int8_t byte = (int8_t)character;
        if (m_ConvertCase == kConvertUpperCase && byte >= 'a' && byte <= 'z')
            byte = (int8_t)(byte - 'a' + 'A');
        else if (m_ConvertCase == kConvertLowerCase && byte >= 'A' && byte <= 'Z')
            byte = (int8_t)(byte - 'A' + 'a');
        return (int)((unsigned)(int)byte - (unsigned)m_AsciiStartOffset);
    }
    return (int)((unsigned)character - (unsigned)m_AsciiStartOffset);
}

void Font::NormalizeSizeAndStyle(int& size, int& style, int line) const
{
    // The font's own size counts as the default, so this comes before the override test. A font of
    // size 16 that is not dynamic takes size 16 in style 0 without a message, while size 20 logs
    // the error and falls back to 0. A dynamic font keeps other sizes and any style.
    if (size == m_FontSize)
        size = 0;
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        FontError(kOverrideMessage, line);
        size = 0;
        style = 0;
    }
}

bool Font::GridCellsUsable() const
{
    if (m_FontCountX > 0 && m_FontCountY > 0)
        return true;
    // The flag keeps the message to one until PostLoad clears it, as the check runs again for each
    // character asked about. Callers divide by the counts only after a true answer.
    if (!m_ReportedBadGrid)
    {
        m_ReportedBadGrid = true;
        LogMessageString(FormatString("The grid font '%s' has %d x %d cells; it shows no characters.", GetName(),
                                      m_FontCountX, m_FontCountY),
                         0, ZORVA_SOURCE_FILE, __LINE__, kLogModeError, GetInstanceID(), 0);
    }
    return false;
}

const CharacterInfo* Font::FindSortedCharacter(uint32_t index, int size, int style) const
{
    CharacterInfo key;
    key.index = index;
    key.size = size;
    key.style = style;
    CharacterInfos::const_iterator found =
        std::lower_bound(m_SortedCharacters.begin(), m_SortedCharacters.end(), key, CharacterKeyLess);
    // The search gives the first entry not less than the key, which may be a different one; they
    // match only if the key is not less either. The returned pointer goes into the array, so it is
    // stale once AddCharacterInfo inserts or CacheRects clears.
    if (found == m_SortedCharacters.end() || CharacterKeyLess(key, *found))
        return nullptr;
    return &*found;
}

bool Font::HasCharacter(int character, int size, int style)
{
    // A character just below the start offset wraps to a very large index and so fails the grid
    // test, whose product is taken in 64 bits because two large counts could overflow 32.
    const uint32_t index = (uint32_t)GetCharacterIndex(character);
    // A grid font has every cell of its grid.
    if (m_GridFont)
        return GridCellsUsable() && (uint64_t)index < (uint64_t)m_FontCountX * (uint64_t)m_FontCountY;
    NormalizeSizeAndStyle(size, style, kHasCharacterOverrideLine);
    // The ASCII table answers for the plain size and style.
    if (index < (uint32_t)kAsciiTableSize && size == 0 && style == 0 && m_AsciiCharacters[index].width != 0.0f)
    {
        m_AsciiCharacters[index].lastUsedFrame = CurrentRenderedFrame();
        return true;
    }
    // An ASCII entry of width 0 is looked for among the others.
    CharacterInfo key;
    key.index = index;
    key.size = size;
    key.style = style;
    // Searched here because the frame stamp needs a writable entry, and FindSortedCharacter
    // returns a const one.
    CharacterInfos::iterator found = std::lower_bound(m_SortedCharacters.begin(), m_SortedCharacters.end(), key, CharacterKeyLess);
    if (found == m_SortedCharacters.end() || CharacterKeyLess(key, *found))
        return false;
    found->lastUsedFrame = CurrentRenderedFrame();
    return true;
}

void Font::GetCharacterRenderInfo(int character, int size, int style, Rectf& vert, Rectf& uv, bool& flipped) const
{
    if (m_GridFont)
    {
        if (!GridCellsUsable())
        {
            vert = Rectf(0, 0, 0, 0);
            uv = Rectf(0, 0, 0, 0);
            flipped = false;
            return;
        }
        const uint32_t index = (uint32_t)GetCharacterIndex(character);
        const uint32_t countX = (uint32_t)m_FontCountX;
        const float column = (float)(index % countX);
        const float row = (float)(index / countX);
        vert = Rectf(0, 0, 1, -1);
        // Row 0 gets the highest v. In a 16 x 16 grid, index 33 is column 1 of row 2, so the
        // rectangle starts at (0.0625, 0.8125) and is 0.0625 wide and high.
        uv = Rectf(column / (float)m_FontCountX, 1.0f - (row + 1.0f) / (float)m_FontCountY, 1.0f / (float)m_FontCountX,
                   1.0f / (float)m_FontCountY);
        flipped = false;
        return;
    }
    NormalizeSizeAndStyle(size, style, kRenderInfoOverrideLine);
    if (const CharacterInfo* info = FindCharacter((uint32_t)GetCharacterIndex(character), size, style))
    {
        vert = info->vert;
        uv = info->uv;
        flipped = info->flipped;
        return;
    }
    vert = Rectf(0, 0, 0, 0);
    uv = Rectf(0, 0, 0, 0);
    flipped = false;
}

float Font::GetCharacterWidthOtherwise(int character, int size, int style) const
{
    if (m_GridFont)
    {
        if (!GridCellsUsable())
            return 0.0f;
        const int index = GetCharacterIndex(character);
        std::vector<std::pair<int, float> >::const_iterator found =
            std::lower_bound(m_PerCharacterKerningLookup.begin(), m_PerCharacterKerningLookup.end(), index,
                             [](const std::pair<int, float>& entry, int key) { return entry.first < key; });
        // The stored value is a factor on m_Kerning: 0.5 with an m_Kerning of 2 gives a width of
        // 1. A character without an entry is m_Kerning wide.
        if (found != m_PerCharacterKerningLookup.end() && found->first == index)
            return found->second * m_Kerning;
        return m_Kerning;
    }
    // Size and style 0 need no normalising (the common case, per glyph).
    if (size != 0 || style != 0)
        NormalizeSizeAndStyle(size, style, kWidthOverrideLine);
    if (const CharacterInfo* info = FindCharacter((uint32_t)GetCharacterIndex(character), size, style))
        return info->width * m_Kerning;
    return 0.0f;
}

float Font::GetCharacterGlyphOtherwise(int character, int size, int style, Rectf& vert, Rectf& uv, bool& flipped) const
{
    if (m_GridFont)
    {
        GetCharacterRenderInfo(character, size, style, vert, uv, flipped);
        return GetCharacterWidth(character, size, style);
    }
    // Each of the two answers would report an override once.
    if (size != 0 || style != 0)
    {
        // The width check needs its own copies: for a font that is not dynamic the first call sets
        // size and style to 0, and the second would then have nothing to report. Both calls reach
        // the same values, so one search serves the rectangles and the width.
        int widthSize = size, widthStyle = style;
        NormalizeSizeAndStyle(size, style, kRenderInfoOverrideLine);
        NormalizeSizeAndStyle(widthSize, widthStyle, kWidthOverrideLine);
    }
    if (const CharacterInfo* info = FindCharacter((uint32_t)GetCharacterIndex(character), size, style))
    {
        vert = info->vert;
        uv = info->uv;
        flipped = info->flipped;
        return info->width * m_Kerning;
    }
    vert = Rectf(0, 0, 0, 0);
    uv = Rectf(0, 0, 0, 0);
    flipped = false;
    return 0.0f;
}

float Font::GetTexelScale() const
{
    if (!m_GridFont)
        return 1.0f;
    Texture* texture = m_Texture.Dereference();
    if (texture == nullptr)
    {
        // The material's "_MainTex" is asked for once materials exist; a
        // font without a texture of its own has none to offer until then.
        Object* material = PPtr<Object>::FromInstanceID(m_DefaultMaterial.GetInstanceID()).Dereference();
        // The material only decides which line number is logged; the scale is 1 either way.
        LogMessageString("Unable to find texture for font", 0, ZORVA_SOURCE_FILE,
                         material == nullptr ? kNoMaterialLine : kNoMaterialTextureLine, kLogModeError, GetInstanceID(), 0);
        return 1.0f;
    }
    if (!GridCellsUsable())
        return 1.0f;
    // Whole texels per cell: a texture 256 wide with 16 columns gives 16 and a scale of 0.0625.
    // One only 8 wide gives 0, which must not reach the division at the end.
    const int cellWidth = texture->GetDataWidth() / m_FontCountX;
    if (cellWidth <= 0)
    {
        if (!m_ReportedNarrowTexture)
        {
            m_ReportedNarrowTexture = true;
            LogMessageString(FormatString("The texture of the grid font '%s' is %d texels wide, narrower than its %d "
                                          "cells per row; its texel scale is 1.",
                                          GetName(), texture->GetDataWidth(), m_FontCountX),
                             0, ZORVA_SOURCE_FILE, __LINE__, kLogModeError, GetInstanceID(), 0);
        }
        return 1.0f;
    }
    return 1.0f / (float)cellWidth;
}

void Font::SetKerningValues(const KerningValues& values)
{
    m_KerningValues = values;
    SortKerningValues();
}

void Font::SortKerningValues()
{
    std::stable_sort(m_KerningValues.begin(), m_KerningValues.end(), KerningLess);
    // Each byte's row, filled from the last pair to the first, so that the
    // first pair of equal bytes is the one kept.
    m_KerningRowOf.fill(0);
    // Row 0 belongs to bytes that start no pair and stays all zero. At most 256 different first
    // bytes make 257 rows, which fits the 16-bit row numbers.
    size_t rows = 1;
    for (const std::pair<KerningPair, float>& entry : m_KerningValues)
    {
        uint16_t& row = m_KerningRowOf[(uint8_t)entry.first.first];
        if (row == 0)
            row = (uint16_t)rows++;
    }
    m_KerningRows.assign(rows * 256, 0.0f);
    // If the pairs start with 'A' and 'T' there are 3 rows; 'A' sorts first and gets row 1, so its
    // pair with 'V' (86) lies at 1 * 256 + 86 = 342.
    for (KerningValues::const_reverse_iterator entry = m_KerningValues.rbegin(); entry != m_KerningValues.rend(); ++entry)
        m_KerningRows[(size_t)m_KerningRowOf[(uint8_t)entry->first.first] * 256 + (uint8_t)entry->first.second] =
            entry->second;
}

void Font::CacheRects()
{
    m_AsciiCharacters.assign(kAsciiTableSize, CharacterInfo());
    m_SortedCharacters.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& entry = m_CharacterRects[i];
        // An entry without an index takes its position in the list. As entry is a reference, the
        // number is written back and holds for later calls.
        if (entry.index == CharacterInfo::kNoIndex)
            entry.index = (uint32_t)i;
        AddCharacterInfo(entry);
    }
}

void Font::AddCharacterInfo(const CharacterInfo& info)
{
    if (info.index > 255 || info.size != 0 || info.style != 0)
    {
        CharacterInfos::iterator at = std::lower_bound(m_SortedCharacters.begin(), m_SortedCharacters.end(), info, CharacterKeyLess);
        // An entry with the same key stays.
        if (at == m_SortedCharacters.end() || CharacterKeyLess(info, *at))
            m_SortedCharacters.insert(at, info);
        return;
    }
    // Here a later entry for the same index replaces the earlier one, unlike in the sorted array,
    // where the first stays.
    m_AsciiCharacters[info.index] = info;
}

bool Font::CacheDynamicFontForText(const uint16_t*, int, int, int)
{
    // The arguments are not read; the result depends only on having a texture. Without one the
    // reset is tried, which also drops the cached characters.
    if (m_Texture.Dereference() == nullptr && !ResetCachedTexture())
        return false;
    // No glyph is rasterised on this platform.
    return true;
}

void Font::SetFontNames(const std::vector<std::string>& names)
{
    if (!IsDynamic())
    {
        FontError("Font.names can only be set for dynamic fonts.", kFontNamesNotDynamicLine);
        return;
    }
    m_FontNames = names;
    // The names are kept even though this message follows, and the reset drops the characters
    // cached under the old ones.
    FontError(kDynamicUnsupportedMessage, kDynamicUnsupportedLine);
    ResetCachedTexture();
}

bool Font::ResetCachedTexture()
{
    // The characters go first, so they are gone even when a later step returns false. CacheRects
    // then leaves the table at its defaults and the sorted array empty.
    m_CharacterRects.clear();
    CacheRects();
    if (m_TexWidth > kMaxDynamicTextureSize || m_TexHeight > kMaxDynamicTextureSize)
    {
        FontError("Failed to generate dynamic font texture, because all the needed characters do not fit onto a single "
                  "texture. Try using less text or a smaller font size.",
                  kDynamicTextureTooLargeLine);
        // This call still fails, but the clamped size passes the limit test next time.
        m_TexWidth = kMaxDynamicTextureSize;
        m_TexHeight = kMaxDynamicTextureSize;
        return false;
    }
    Texture* texture = m_Texture.Dereference();
    if (texture == nullptr || texture->GetClassID() != ClassID(Texture2D))
        return false;
    Texture2D& texture2D = static_cast<Texture2D&>(*texture);
    // Another format may hold fewer bytes than the cleared image.
    if (texture2D.GetDataWidth() != m_TexWidth || texture2D.GetDataHeight() != m_TexHeight ||
        texture2D.GetTextureFormat() != kTexFormatAlpha8 || texture2D.GetRawImageData() == nullptr)
    {
        if (!texture2D.InitTexture(m_TexWidth, m_TexHeight, kTexFormatAlpha8, 0, 1))
            return false;
    }
    if (texture2D.GetRawImageData() == nullptr)
        return false;
    // Alpha8 takes one byte per texel, so width times height covers the image. The clearing has to
    // come before UpdateImageData for the update to work from the cleared bytes.
    std::memset(texture2D.GetRawImageData(), 0, (size_t)m_TexWidth * (size_t)m_TexHeight);
    texture2D.UpdateImageData();
    ++m_LayoutRevision;
    TextMeshGenerator2::FlushCache();
    return true;
}

Font* GetBuiltinFont(const std::string& name)
{
    return static_cast<Font*>(GetBuiltinResourceManager().GetResource(ClassID(Font), name));
}

Font* GetDefaultFont()
{
    static PPtr<Font> remembered;
    // The remembered pointer is resolved at each call, so a font that no longer resolves is looked
    // up by name again rather than returned stale.
    Font* font = remembered.Dereference();
    if (font == nullptr)
    {
        font = GetBuiltinFont(kDefaultFontName);
        remembered = PPtr<Font>(font);
    }
    return font;
}

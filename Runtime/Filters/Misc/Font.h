#pragma once
// The font asset: for every character a quad relative to the pen, its
// texture rectangle and its advance, plus line spacing, kerning, the glyph
// texture and the default material. Baked fonts list their characters,
// grid fonts lay them out in fixed cells of the texture, and dynamic fonts
// (convert case -2) carry a font file that this platform cannot rasterise:
// they load, say so and keep an empty texture. Main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Texture;

// One glyph.
struct CharacterInfo
{
    enum { kNoIndex = 0xFFFFFFFFu };

    // The character's index after case conversion; kNoIndex: not set.
    uint32_t index = kNoIndex;
    Rectf uv = Rectf(0, 0, 0, 0);
    // Relative to the pen, y upward: height is normally negative.
    Rectf vert = Rectf(0, 0, 0, 0);
    float width = 0.0f;
    // The size and style the entry was made for; 0 = the font's own.
    int size = 0;
    int style = 0;
    // The rendered-frame count of the last successful look-up.
    int lastUsedFrame = 0;
    // Stored rotated in the texture: quads exchange two uv corners.
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
    }
};

template<> struct SerializeTraits<CharacterInfo> : ValueSerializeTraits<CharacterInfo, 2, 0, false> {};

// The material class belongs to the shaders' area; the font names its
// default material by class alone, which is all its stored form needs.
struct FontMaterialReference
{
    enum { kClassID = ClassID(Material) };
};

class Font : public NamedObject
{
    DECLARE_OBJECT_CLASS(Font, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::pair<uint16_t, uint16_t> KerningPair;
    typedef std::vector<std::pair<KerningPair, float> > KerningValues;
    typedef std::vector<std::pair<int, float> > PerCharacterKerning;
    typedef std::vector<CharacterInfo> CharacterInfos;

    enum
    {
        kConvertUpperCase = 1,
        kConvertLowerCase = 2,
        kDynamicFont = -2,
    };
    // The dynamic texture never grows past this.
    enum { kMaxDynamicTextureSize = 4096 };

    Font(BaseAllocator* allocator, int mode);
    ~Font() override;

    void PostLoad(int mode) override;
    void Reset() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // --- Glyphs
    int GetCharacterIndex(int character) const;
    // Stamps the entry it finds with the rendered-frame count.
    bool HasCharacter(int character, int size = 0, int style = 0);
    // Zero rectangles for a character the font lacks.
    void GetCharacterRenderInfo(int character, int size, int style, Rectf& vert, Rectf& uv, bool& flipped) const;
    float GetCharacterWidth(int character, int size = 0, int style = 0) const
    {
        if (const CharacterInfo* info = FindPlainCharacter(character, size, style))
            return info->width * m_Kerning;
        return GetCharacterWidthOtherwise(character, size, style);
    }
    // GetCharacterRenderInfo and GetCharacterWidth in one look-up, for the
    // layouts that ask both of every glyph: the width is returned.
    float GetCharacterGlyph(int character, int size, int style, Rectf& vert, Rectf& uv, bool& flipped) const
    {
        if (const CharacterInfo* info = FindPlainCharacter(character, size, style))
        {
            vert = info->vert;
            uv = info->uv;
            flipped = info->flipped;
            return info->width * m_Kerning;
        }
        return GetCharacterGlyphOtherwise(character, size, style, vert, uv, flipped);
    }
    // Tab stops of text components are multiples of this.
    float GetTabUnitWidth() const { return GetCharacterWidth(m_GridFont ? 9 : 32); }
    // Counts the changes that layouts made from the font go stale by (each
    // PostLoad and each reset of the dynamic texture), so that a layout kept
    // from an earlier count is made again.
    uint32_t GetLayoutRevision() const { return m_LayoutRevision; }
    float GetLineSpacing(int size = 0) const
    {
        if (size != 0 && m_FontSize != 0)
            return (float)size * m_LineSpacing / (float)m_FontSize;
        return m_LineSpacing;
    }
    float GetTexelScale() const;
    // The kerning of the pair, 0 when the table lacks it.
    float GetKerning(uint16_t first, uint16_t second) const { return GetKerningTable().Get(first, second); }
    // The pairs' table as GetKerning reads it, for layouts that ask it of
    // every glyph: two look-ups, whatever the pair. Good until the pairs change.
    struct KerningTable
    {
        const uint16_t* rowOf;
        const float* rows;

        float Get(uint16_t first, uint16_t second) const { return rows[(size_t)rowOf[(uint8_t)first] * 256 + (uint8_t)second]; }
    };
    KerningTable GetKerningTable() const { return KerningTable{ m_KerningRowOf.data(), m_KerningRows.data() }; }
    bool HasKerningPairs() const { return !m_KerningValues.empty(); }

    void CacheRects();
    void AddCharacterInfo(const CharacterInfo& info);
    // True at once for a font that is not dynamic.
    bool CacheFontForText(const uint16_t* text, int length, int size, int style)
    {
        return !IsDynamic() || CacheDynamicFontForText(text, length, size, style);
    }
    void SetFontNames(const std::vector<std::string>& names);
    bool ResetCachedTexture();

    // --- Fields
    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }
    bool IsGridFont() const { return m_GridFont; }
    void SetGridFont(bool grid) { m_GridFont = grid; }
    int GetConvertCase() const { return m_ConvertCase; }
    void SetConvertCase(int convertCase) { m_ConvertCase = convertCase; }
    int GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    void SetAsciiStartOffset(int offset) { m_AsciiStartOffset = offset; }
    int GetFontCountX() const { return m_FontCountX; }
    int GetFontCountY() const { return m_FontCountY; }
    void SetFontCount(int x, int y) { m_FontCountX = x; m_FontCountY = y; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    float GetKerningFactor() const { return m_Kerning; }
    void SetKerningFactor(float kerning) { m_Kerning = kerning; }
    float GetLineSpacingField() const { return m_LineSpacing; }
    void SetLineSpacingField(float spacing) { m_LineSpacing = spacing; }
    float GetAscent() const { return m_Ascent; }
    void SetAscent(float ascent) { m_Ascent = ascent; }
    unsigned GetDefaultStyle() const { return m_DefaultStyle; }
    const std::vector<std::string>& GetFontNames() const { return m_FontNames; }
    const std::vector<char>& GetFontData() const { return m_FontData; }
    void SetFontData(const std::vector<char>& data) { m_FontData = data; }

    PPtr<Texture> GetTexture() const { return m_Texture; }
    void SetTexture(const PPtr<Texture>& texture) { m_Texture = texture; }
    int GetDefaultMaterialInstanceID() const { return m_DefaultMaterial.GetInstanceID(); }
    void SetDefaultMaterialInstanceID(int instanceID) { m_DefaultMaterial.SetInstanceID(instanceID); }

    CharacterInfos& GetCharacterRects() { return m_CharacterRects; }
    const CharacterInfos& GetCharacterRects() const { return m_CharacterRects; }
    PerCharacterKerning& GetPerCharacterKerning() { return m_PerCharacterKerning; }
    // Sorted in the look-up order.
    void SetKerningValues(const KerningValues& values);
    const KerningValues& GetKerningValues() const { return m_KerningValues; }
    int GetDynamicTextureWidth() const { return m_TexWidth; }
    int GetDynamicTextureHeight() const { return m_TexHeight; }
    void SetDynamicTextureSize(int width, int height) { m_TexWidth = width; m_TexHeight = height; }

    // The fixed lines of this file's messages.
    enum
    {
        kRenderInfoOverrideLine = 130,
        kHasCharacterOverrideLine = 178,
        kWidthOverrideLine = 233,
        kNoFontNamesLine = 360,
        kNoMaterialLine = 376,
        kNoMaterialTextureLine = 381,
        kFontNamesNotDynamicLine = 522,
        kDynamicTextureTooLargeLine = 533,
        kDynamicUnsupportedLine = 1617,
    };

    // The entry for a normalised key (ASCII table or sorted table); null
    // when there is none.
    const CharacterInfo* FindCharacter(uint32_t index, int size, int style) const
    {
        if (index < (uint32_t)kAsciiTableSize && size == 0 && style == 0)
            return &m_AsciiCharacters[index];
        return FindSortedCharacter(index, size, style);
    }

    // The table the common case of FindPlainCharacter answers from, for
    // layouts that walk many glyphs: the entry of character c is
    // table[c - offset] when c - offset (unsigned) is below count; the
    // width is the entry's times GetKerningFactor(). Null when glyphs of
    // this size and style need more than the table.
    const CharacterInfo* GetPlainCharacterTable(int size, int style, uint32_t& offset, uint32_t& count) const
    {
        if (m_GridFont || size != 0 || style != 0 || m_ConvertCase == kConvertUpperCase || m_ConvertCase == kConvertLowerCase)
            return nullptr;
        offset = (uint32_t)m_AsciiStartOffset;
        count = m_AsciiCharacters.size() < (size_t)kAsciiTableSize ? (uint32_t)m_AsciiCharacters.size() : (uint32_t)kAsciiTableSize;
        return m_AsciiCharacters.data();
    }

private:
    enum { kAsciiTableSize = 256 };
    // The common case of every glyph of a layout, answered in line: a baked
    // font without case conversion, default size and style, an index in
    // the ASCII table. Null for everything else.
    const CharacterInfo* FindPlainCharacter(int character, int size, int style) const
    {
        if (m_GridFont || size != 0 || style != 0 || m_ConvertCase == kConvertUpperCase || m_ConvertCase == kConvertLowerCase)
            return nullptr;
        const uint32_t index = (uint32_t)character - (uint32_t)m_AsciiStartOffset;
        return index < (uint32_t)kAsciiTableSize && index < m_AsciiCharacters.size() ? &m_AsciiCharacters[index] : nullptr;
    }
    bool CacheDynamicFontForText(const uint16_t* text, int length, int size, int style);
    float GetCharacterWidthOtherwise(int character, int size, int style) const;
    float GetCharacterGlyphOtherwise(int character, int size, int style, Rectf& vert, Rectf& uv, bool& flipped) const;
    const CharacterInfo* FindSortedCharacter(uint32_t index, int size, int style) const;
    // A size equal to the font's becomes 0; a static font drops both with an error.
    void NormalizeSizeAndStyle(int& size, int& style, int line) const;
    // Grid cells per row and rows, checked: false (logged once) when either
    // is not positive or they hold more cells than any index reaches.
    bool GridCellsUsable() const;
    void SortKerningValues();

    KerningValues m_KerningValues;
    // The pairs compare by their characters' low bytes. Each first byte that
    // starts a pair has a row of 256 kernings by the second byte (the
    // sorted table's first pair of those bytes; 0 for none); the bytes that
    // start none share row 0, all zeros. Made with the sort.
    std::array<uint16_t, 256> m_KerningRowOf;
    std::vector<float> m_KerningRows;
    PerCharacterKerning m_PerCharacterKerning;
    // (character - ascii start offset, factor), by key.
    std::vector<std::pair<int, float> > m_PerCharacterKerningLookup;
    float m_Kerning;
    float m_LineSpacing;
    int m_AsciiStartOffset;
    int m_FontCountX;
    int m_FontCountY;
    int m_FontSize;
    int m_ConvertCase;
    PPtr<FontMaterialReference> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    bool m_GridFont;
    CharacterInfos m_CharacterRects;
    // By (index, size, style): indices above 255 or entries with a size or style.
    CharacterInfos m_SortedCharacters;
    CharacterInfos m_AsciiCharacters;
    std::vector<char> m_FontData;
    std::vector<std::string> m_FontNames;
    int m_TexWidth;
    int m_TexHeight;
    unsigned m_DefaultStyle;
    float m_Ascent;
    // Each unusable grid is reported once.
    mutable bool m_ReportedBadGrid;
    mutable bool m_ReportedNarrowTexture;
    uint32_t m_LayoutRevision = 0;
};

// A font's glyphs of one size and style as a layout walks them, character
// after character: the common case straight from the font's table, the rest
// through the font. Without a font there are no glyphs (zero rectangles and
// widths).
class GlyphLookup
{
public:
    GlyphLookup(const Font* font, int size, int style) : m_Font(font), m_Size(size), m_Style(style)
    {
        m_Table = font != nullptr ? font->GetPlainCharacterTable(size, style, m_Offset, m_Count) : nullptr;
        m_Factor = font != nullptr ? font->GetKerningFactor() : 0.0f;
    }
    // As Font::GetCharacterGlyph.
    float Glyph(int character, Rectf& vert, Rectf& uv, bool& flipped) const
    {
        if (const CharacterInfo* info = Entry(character))
        {
            vert = info->vert;
            uv = info->uv;
            flipped = info->flipped;
            return info->width * m_Factor;
        }
        if (m_Font != nullptr)
            return m_Font->GetCharacterGlyph(character, m_Size, m_Style, vert, uv, flipped);
        vert = uv = Rectf(0, 0, 0, 0);
        flipped = false;
        return 0.0f;
    }
    // As Font::GetCharacterWidth.
    float Width(int character) const
    {
        if (const CharacterInfo* info = Entry(character))
            return info->width * m_Factor;
        return m_Font != nullptr ? m_Font->GetCharacterWidth(character, m_Size, m_Style) : 0.0f;
    }

private:
    const CharacterInfo* Entry(int character) const
    {
        const uint32_t entry = (uint32_t)character - m_Offset;
        return m_Table != nullptr && entry < m_Count ? m_Table + entry : nullptr;
    }

    const Font* m_Font;
    int m_Size, m_Style;
    const CharacterInfo* m_Table;
    uint32_t m_Offset = 0, m_Count = 0;
    float m_Factor;
};

// Every text mesh rebuilds its mesh (after a font's load).
void RebuildAllTextMeshes();
// The built-in font of that name; null when the built-in resources lack it.
Font* GetBuiltinFont(const std::string& name);
// The name of the font every text user falls back to.
extern const char* const kDefaultFontName;
// That built-in font, remembered once found; null while there is none.
Font* GetDefaultFont();

template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_FontCountX, "m_FontCountX");
    transfer.Transfer(m_FontCountY, "m_FontCountY");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_PerCharacterKerning, "m_PerCharacterKerning", 0x40000);
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");

    // A dynamic font's glyphs are made at run time: none are stored.
    if (m_ConvertCase == kDynamicFont)
    {
        CharacterInfos none;
        transfer.Transfer(none, "m_CharacterRects", 1);
        if (transfer.IsReading())
            m_CharacterRects.clear();
    }
    else
    {
        transfer.Transfer(m_CharacterRects, "m_CharacterRects", 1);
    }
    transfer.Transfer(m_Texture, "m_Texture", 1);

    // Stored as a map in pair order; held sorted for the look-up.
    std::map<KerningPair, float> kerning;
    if (!transfer.IsReading())
        for (const std::pair<KerningPair, float>& entry : m_KerningValues)
            kerning.insert(entry);
    transfer.Transfer(kerning, "m_KerningValues", 1);
    if (transfer.IsReading())
    {
        m_KerningValues.assign(kerning.begin(), kerning.end());
        SortKerningValues();
    }

    transfer.Transfer(m_GridFont, "m_GridFont", 1);
    transfer.Align();
    transfer.Transfer(m_FontData, "m_FontData", 1);
    transfer.Align();

    float fontSize = static_cast<float>(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", 1);
    if (transfer.IsReading())
        // NaN and values no int holds read as 0.
        m_FontSize = (fontSize >= -2147483648.0f && fontSize < 2147483648.0f) ? static_cast<int>(fontSize) : 0;
    transfer.Transfer(m_Ascent, "m_Ascent", 1);
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", 1);
    transfer.Transfer(m_FontNames, "m_FontNames", 1);
}

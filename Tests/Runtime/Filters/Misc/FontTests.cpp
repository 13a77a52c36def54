// The font asset: its stored form, glyph look-ups over a baked and a grid
// font, and the dynamic fonts this platform cannot render.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/HandLaidBytes.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Copies the bits and does not convert the value, so the expected bytes hold exactly the stored
// float.
void AppendFloat(std::vector<uint8_t>& bytes, float value)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    AppendWord(bytes, word);
}

// Takes uv before vert, the order in which they are stored, whereas Glyph() takes vert first. A
// stored glyph is 4 + 9 * 4 = 40 bytes; the flipped flag is not among them.
void AppendGlyph(std::vector<uint8_t>& bytes, uint32_t index, Rectf uv, Rectf vert, float width)
{
    AppendWord(bytes, index);
    for (float v : { uv.x, uv.y, uv.width, uv.height, vert.x, vert.y, vert.width, vert.height, width })
        AppendFloat(bytes, v);
}

// The entries of the log with their lines, "line: message".
std::vector<std::string> Lines(const LogCapture& log)
{
    std::vector<std::string> lines;
    for (const CapturedLogEntry& entry : log.Entries())
        lines.push_back(std::to_string(entry.line) + ": " + entry.message);
    return lines;
}

// Every test gets two newly built fonts, so it may change their fields and tables freely without
// putting them back.
class FontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pixel = NewPixelFont();
        grid = NewGridFont();
    }
    void TearDown() override
    {
        DestroyTestFont(pixel);
        DestroyTestFont(grid);
    }

    Font* pixel = nullptr;
    Font* grid = nullptr;
};
} // namespace

TEST_F(FontTest, StoredFormIsByteExact)
{
    // Keeps the space and 'a' only, to hold the expected bytes down to two glyphs.
    pixel->GetCharacterRects().resize(2);
    pixel->GetPerCharacterKerning() = { { 'b', 0.5f } };
    pixel->SetAscent(9.0f);
    std::vector<uint8_t> expected;
    // The name takes 12 bytes: a length word, five letters and three bytes of padding up to the
    // next word.
    AppendString(expected, "Pixel");
    AppendWord(expected, 0);   // ascii start offset
    AppendWord(expected, 16);  // cells
    AppendWord(expected, 16);
    AppendFloat(expected, 1.0f);
    AppendFloat(expected, 12.0f);
    AppendWord(expected, 1);
    AppendWord(expected, 'b');
    AppendFloat(expected, 0.5f);
    AppendWord(expected, 0);  // convert case
    AppendWord(expected, 0);  // material: instance ID, then 0
    AppendWord(expected, 0);
    AppendWord(expected, 2);
    AppendGlyph(expected, ' ', Rectf(0, 0, 0, 0), Rectf(0, 0, 0, 0), 3);
    AppendGlyph(expected, 'a', Rectf(0, 0.5f, 0.25f, 0.25f), Rectf(0, -2, 5, -6), 6);
    AppendWord(expected, 0);  // texture
    AppendWord(expected, 0);
    // The pairs in pair order, 2 + 2 + 4 bytes each.
    AppendWord(expected, 2);
    // One word holds both characters, the first in the low half. 'W' (87) comes before 'a' (97),
    // although the font was given the pairs the other way round.
    AppendWord(expected, 'W' | ('a' << 16));
    AppendFloat(expected, -2.0f);
    AppendWord(expected, 'a' | ('b' << 16));
    AppendFloat(expected, -1.0f);
    AppendWord(expected, 0);  // grid flag, aligned
    AppendWord(expected, 0);  // font data
    AppendFloat(expected, 10.0f);
    AppendFloat(expected, 9.0f);
    AppendWord(expected, 0);  // default style
    AppendWord(expected, 0);  // names

    const std::vector<uint8_t> bytes = WriteObject(*pixel);
    EXPECT_EQ(bytes, expected);

    // Reading the bytes into a new font and writing it again must give the same bytes. The
    // look-ups after it show that PostLoad rebuilt the glyph and kerning tables from what was
    // read.
    Font* back = Object::Produce<Font>();
    ASSERT_TRUE(ReadObject(*back, bytes));
    back->PostLoad(1);
    EXPECT_EQ(WriteObject(*back), expected);
    EXPECT_FALSE(back->IsGridFont());
    EXPECT_EQ(back->GetFontSize(), 10);
    EXPECT_EQ(back->GetCharacterWidth('a'), 6.0f);
    EXPECT_EQ(back->GetKerning('a', 'b'), -1.0f);
    EXPECT_EQ(back->GetKerning('W', 'a'), -2.0f);
    DestroySingleObject(back);
}

TEST_F(FontTest, TypeTreeFlagsAndVersions)
{
    const std::vector<SerializedField> fields = SerializedFields(*pixel);
    const std::vector<std::string> expected = {
        "m_Name string 0x1",
        "m_AsciiStartOffset int 0",
        "m_FontCountX int 0",
        "m_FontCountY int 0",
        "m_Kerning float 0",
        "m_LineSpacing float 0",
        "m_PerCharacterKerning vector 0x40000",
        "m_ConvertCase int 0",
        "m_DefaultMaterial PPtr<Material> 0",
        "m_CharacterRects vector 0x1",
        "m_Texture PPtr<Texture> 0x1",
        "m_KerningValues map 0x1",
        "m_GridFont bool 0x1 aligned",
        "m_FontData vector 0x1 aligned",
        "m_FontSize float 0x1",
        "m_Ascent float 0x1",
        "m_DefaultStyle UInt32 0x1",
        "m_FontNames vector 0x1",
    };
    std::vector<std::string> seen;
    // The form %#x prints a zero without its 0x, which is why the expected lines end in a plain 0
    // where no flag is set.
    for (const SerializedField& field : fields)
        seen.push_back(field.name + " " + field.type + FormatString(" %#x", field.metaFlags) + (field.alignedAfter ? " aligned" : ""));
    EXPECT_EQ(seen, expected);

    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    pixel->TransferTypeTree(builder);
    EXPECT_EQ(tree.m_Version, 3);
    const TypeTree* element = FindTypeTreeByPath(tree, "m_CharacterRects.Array.data");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_Type, "CharacterInfo");
    EXPECT_EQ(element->m_Version, 2);
    std::vector<std::string> members;
    for (const TypeTree& child : element->m_Children)
        members.push_back(child.m_Type + " " + child.m_Name);
    // Only these four members are stored. The size, the flipped flag and the last used frame of a
    // glyph exist at run time only, so they must not turn up here.
    EXPECT_EQ(members, (std::vector<std::string>{ "UInt32 index", "Rectf uv", "Rectf vert", "float width" }));
    const TypeTree* key = FindTypeTreeByPath(tree, "m_KerningValues.Array.data.first");
    ASSERT_NE(key, nullptr);
    // A kerning pair is stored as two 16-bit characters, which gives the 2 + 2 + 4 bytes per entry
    // of the byte-exact test.
    ASSERT_EQ(key->m_Children.size(), 2u);
    EXPECT_EQ(key->m_Children.front().m_Type, "UInt16");
    EXPECT_EQ(key->m_Children.back().m_Type, "UInt16");
}

TEST_F(FontTest, DynamicFontStoresNoGlyphs)
{
    pixel->SetConvertCase(Font::kDynamicFont);
    std::vector<uint8_t> bytes = WriteObject(*pixel);
    // An empty glyph list after the name (12 bytes), five words, the empty
    // per-character list, the case and the material reference.
    const size_t rectsAt = 12 + 4 * 5 + 4 + 4 + 8;
    ASSERT_GT(bytes.size(), rectsAt + 4);
    uint32_t count;
    std::memcpy(&count, &bytes[rectsAt], 4);
    EXPECT_EQ(count, 0u);

    // A file that holds glyphs for a dynamic font reads them as none.
    pixel->SetConvertCase(0);
    // The font still has its glyphs, because writing it as a dynamic font only left them out of
    // the bytes. This time they are written, so the bytes do hold a filled list.
    bytes = WriteObject(*pixel);
    const int32_t dynamic = Font::kDynamicFont;
    // Changes the case word alone, which turns the bytes into those of a dynamic font with glyphs.
    // The case is stored ahead of the glyphs, so it is known by the time they are read.
    std::memcpy(&bytes[rectsAt - 12], &dynamic, 4);
    Font* back = Object::Produce<Font>();
    ASSERT_TRUE(ReadObject(*back, bytes));
    EXPECT_TRUE(back->GetCharacterRects().empty());
    DestroySingleObject(back);
}

TEST_F(FontTest, FontSizeReadsAsIntegerAndNonNumbersAsZero)
{
    // Fractions are cut off towards zero, so 12.75 gives 12 and -3.5 gives -3. Values outside the
    // range of int, infinity and NaN give 0, as converting them directly would be undefined in
    // C++.
    const struct
    {
        float stored;
        int read;
    } cases[] = {
        { 10.0f, 10 }, { 12.75f, 12 }, { -3.5f, -3 }, { std::numeric_limits<float>::quiet_NaN(), 0 },
        { 1e10f, 0 }, { -1e10f, 0 }, { std::numeric_limits<float>::infinity(), 0 },
    };
    pixel->GetCharacterRects().clear();
    std::vector<uint8_t> bytes = WriteObject(*pixel);
    // Name, 5 words, empty per-character list, case, material, rects, texture, kerning (2), grid, data.
    const size_t sizeAt = bytes.size() - 16;
    for (const auto& c : cases)
    {
        // Overwrites the size in place, so one buffer serves all the cases.
        std::memcpy(&bytes[sizeAt], &c.stored, 4);
        Font* back = Object::Produce<Font>();
        ASSERT_TRUE(ReadObject(*back, bytes));
        EXPECT_EQ(back->GetFontSize(), c.read) << c.stored;
        DestroySingleObject(back);
    }
}

TEST_F(FontTest, CharacterIndexAndCaseConversion)
{
    // The index is the converted character less the offset: 'b' with case 1 and offset 32 gives
    // 'B' - 32 = 34. The low byte of 0x161 is 0x61, 'a', so it becomes 'A'; 0xE9 is 233, or 233 -
    // 256 = -23 when sign-extended. '{' follows 'z' directly and must stay as it is. Codes -2 and
    // 3 convert nothing.
    const struct
    {
        int convertCase;
        int offset;
        int character;
        int index;
    } cases[] = {
        { 0, 0, 'a', 'a' },
        { 0, 32, 'a', 'a' - 32 },
        { 0, 0, 0x263A, 0x263A },
        { 1, 0, 'a', 'A' },
        { 1, 0, 'z', 'Z' },
        { 1, 0, 'A', 'A' },
        { 1, 0, '{', '{' },
        { 1, 32, 'b', 'B' - 32 },
        // Only the low 8 bits count, sign-extended.
        { 1, 0, 0x161, 'A' },
        { 1, 0, 0xE9, -23 },
        { 2, 0, 'A', 'a' },
        { 2, 0, 'a', 'a' },
        { 2, 0, 0x141, 'a' },
        { -2, 0, 'a', 'a' },
        { 3, 0, 'a', 'a' },
        // A stored offset far from the characters wraps, in both ways of numbering.
        { 0, INT_MIN, 'a', INT_MIN + 'a' },
        { 1, INT_MIN, 'a', INT_MIN + 'A' },
        { 1, INT_MAX, -1, INT_MIN },
    };
    for (const auto& c : cases)
    {
        // No PostLoad follows, because the index is worked out from the current case and offset at
        // each call.
        pixel->SetConvertCase(c.convertCase);
        pixel->SetAsciiStartOffset(c.offset);
        EXPECT_EQ(pixel->GetCharacterIndex(c.character), c.index)
            << "case " << c.convertCase << " offset " << c.offset << " char " << c.character;
    }
}

TEST_F(FontTest, BakedGlyphLookUps)
{
    // The cases cover both tables: the characters up to 255 and U+263A from the sorted one. 'x' is
    // listed but must answer just like 'q', which is not listed at all.
    const struct
    {
        int character;
        bool has;
        float width;
        Rectf vert;
        Rectf uv;
    } cases[] = {
        { 'a', true, 6, Rectf(0, -2, 5, -6), Rectf(0, 0.5f, 0.25f, 0.25f) },
        { 'W', true, 10, Rectf(0, 0, 10, -8), Rectf(0.25f, 0, 0.5f, 0.5f) },
        { ' ', true, 3, Rectf(0, 0, 0, 0), Rectf(0, 0, 0, 0) },
        { 0x263A, true, 8, Rectf(0, 0, 8, -8), Rectf(0.75f, 0, 0.25f, 0.25f) },
        // Listed without an advance: no character.
        { 'x', false, 0, Rectf(0, 0, 0, 0), Rectf(0, 0, 0, 0) },
        { 'q', false, 0, Rectf(0, 0, 0, 0), Rectf(0, 0, 0, 0) },
        { 0x263B, false, 0, Rectf(0, 0, 0, 0), Rectf(0, 0, 0, 0) },
    };
    LogCapture log;
    for (const auto& c : cases)
    {
        EXPECT_EQ(pixel->HasCharacter(c.character), c.has) << c.character;
        EXPECT_EQ(pixel->GetCharacterWidth(c.character), c.width) << c.character;
        // Filled with values no glyph has, and flipped set to true, so that a look-up which leaves
        // its outputs alone for a missing character would fail. Such a character must write empty
        // rectangles and false.
        Rectf vert(9, 9, 9, 9), uv(9, 9, 9, 9);
        bool flipped = true;
        pixel->GetCharacterRenderInfo(c.character, 0, 0, vert, uv, flipped);
        EXPECT_EQ(vert, c.vert) << c.character;
        EXPECT_EQ(uv, c.uv) << c.character;
        EXPECT_FALSE(flipped);
        // Both answers in one look-up agree.
        Rectf glyphVert(9, 9, 9, 9), glyphUV(9, 9, 9, 9);
        flipped = true;
        EXPECT_EQ(pixel->GetCharacterGlyph(c.character, 0, 0, glyphVert, glyphUV, flipped), c.width) << c.character;
        EXPECT_EQ(glyphVert, c.vert) << c.character;
        EXPECT_EQ(glyphUV, c.uv) << c.character;
        EXPECT_FALSE(flipped);
    }
    // The factor scales the advance when it is asked for: 'a' gives 6 * 0.5 = 3 and the space 3 *
    // 0.5 = 1.5. No PostLoad is needed.
    pixel->SetKerningFactor(0.5f);
    EXPECT_EQ(pixel->GetCharacterWidth('a'), 3.0f);
    EXPECT_EQ(pixel->GetTabUnitWidth(), 1.5f) << "a baked font's tab unit is the space";
    // Asking for a character the font lacks is no error and must not log.
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(FontTest, KerningPairsCompareByLowBytesAndFollowTheirTable)
{
    struct Case
    {
        uint16_t first, second;
        float kerning;
    };
    // The low byte of 0x161 is 'a' and that of 0x162 is 'b', so ('a', 0x162) finds the pair of 'a'
    // and 'b'. The order still counts: (0x162, 'a') reads as 'b' before 'a' and has no kerning.
    const Case cases[] = {
        { 'a', 'b', -1.0f }, { 'W', 'a', -2.0f }, { 'b', 'a', 0.0f }, { 'a', 'c', 0.0f },
        // Pairs are found by the characters' low bytes.
        { 0x161, 'b', -1.0f }, { 'a', 0x162, -1.0f }, { 0x162, 'a', 0.0f },
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixel->GetKerning(c.first, c.second), c.kerning) << c.first << ", " << c.second;
    // A new table replaces the old one whole.
    pixel->SetKerningValues({ { Font::KerningPair('x', 'y'), 3.0f } });
    EXPECT_EQ(pixel->GetKerning('x', 'y'), 3.0f);
    EXPECT_EQ(pixel->GetKerning('a', 'b'), 0.0f);
    EXPECT_EQ(pixel->GetKerning('W', 'a'), 0.0f);
    // With an empty table both the flag and the look-up have to forget the old pairs.
    pixel->SetKerningValues({});
    EXPECT_FALSE(pixel->HasKerningPairs());
    EXPECT_EQ(pixel->GetKerning('x', 'y'), 0.0f);
}

// Every pair of low bytes answers as a search of the sorted table would:
// the first pair (in the table's order) of those bytes, else 0.
TEST_F(FontTest, KerningOfEveryPairOfBytesIsTheTablesFirstPairOfThoseBytes)
{
    // Three of the pairs have the low bytes of 'a' and 'b', with -1, 4 and 5; ('a', 'b') sorts
    // first, so -1 must win. Bytes 0x7F, 0x80 and 0xFF try both sides of the point where a signed
    // char turns negative, and one value is -0.0.
    const Font::KerningValues values = {
        { Font::KerningPair('a', 'b'), -1.0f },    { Font::KerningPair(0x161, 'b'), 4.0f },
        { Font::KerningPair('a', 0x162), 5.0f },   { Font::KerningPair(0xE9, 'a'), 0.75f },
        { Font::KerningPair(0x80, 0xFF), -3.0f },  { Font::KerningPair(0x7F, 0x80), 2.0f },
        { Font::KerningPair('W', 'a'), -0.0f },    { Font::KerningPair('W', 'A'), 1.5f },
        { Font::KerningPair(0, 0), 6.0f },         { Font::KerningPair(0xFF, 0x7F), -6.0f },
    };
    pixel->SetKerningValues(values);
    // The expected values come from the table as the font holds it, because its order decides
    // between pairs of the same bytes. The reference is good until the next SetKerningValues.
    const Font::KerningValues& sorted = pixel->GetKerningValues();
    for (int first = 0; first < 256; ++first)
        for (int second = 0; second < 256; ++second)
        {
            float expected = 0.0f;
            for (const std::pair<Font::KerningPair, float>& entry : sorted)
                if ((uint8_t)entry.first.first == first && (uint8_t)entry.first.second == second)
                {
                    expected = entry.second;
                    break;
                }
            // The bits of 0x300 lie above the low byte and must not change the answer.
            const float got = pixel->GetKerning((uint16_t)(first | 0x300), (uint16_t)second);
            // The sign is compared on its own, since -0.0 and 0.0 are equal to ASSERT_EQ. The pair
            // 'W', 'a' holds -0.0, while a pair that is not listed gives a positive zero.
            ASSERT_EQ(std::signbit(got), std::signbit(expected)) << first << ", " << second;
            ASSERT_EQ(got, expected) << first << ", " << second;
        }
    EXPECT_EQ(pixel->GetKerning('a', 'b'), -1.0f) << "the earlier of two pairs of the same bytes";
}

TEST_F(FontTest, LookUpsStampTheRenderedFrame)
{
    TimeManager& time = GetTimeManager();
    // Moves on to a new frame before the look-ups, so that their stamp can be told from what an
    // untouched glyph holds.
    time.Update();
    const int frame = time.GetRenderFrameCount();
    ASSERT_TRUE(pixel->HasCharacter('a'));
    ASSERT_TRUE(pixel->HasCharacter(0x263A));
    // FindCharacter only reads the stamp here. If it set it too, the check on 'b' below, which no
    // other call has looked up, would fail.
    EXPECT_EQ(pixel->FindCharacter('a', 0, 0)->lastUsedFrame, frame);
    EXPECT_EQ(pixel->FindCharacter(0x263A, 0, 0)->lastUsedFrame, frame);
    EXPECT_NE(pixel->FindCharacter('b', 0, 0)->lastUsedFrame, frame);
}

TEST_F(FontTest, SizeAndStyleOverridesOfABakedFont)
{
    // Size 10 is the font's own and counts as no override, just like 0. Any other size, or a style
    // other than 0, logs, but the answer is still the baked glyph of 'a'.
    const struct
    {
        int size;
        int style;
        bool logged;
    } cases[] = { { 0, 0, false }, { 10, 0, false }, { 14, 0, true }, { 0, 1, true }, { 10, 2, true } };
    for (const auto& c : cases)
    {
        // Made inside the loop so that each case starts with an empty log.
        LogCapture log;
        EXPECT_TRUE(pixel->HasCharacter('a', c.size, c.style));
        EXPECT_EQ(pixel->GetCharacterWidth('a', c.size, c.style), 6.0f);
        Rectf vert, uv;
        bool flipped;
        pixel->GetCharacterRenderInfo('a', c.size, c.style, vert, uv, flipped);
        EXPECT_EQ(vert, Rectf(0, -2, 5, -6));
        const std::string message = "Font size and style overrides are only supported for dynamic fonts.";
        // Each of the three calls above logs once, in the order they were made. The number in
        // front is the line the log entry carries, so it has to follow when the logging code
        // moves.
        if (c.logged)
            EXPECT_EQ(Lines(log), (std::vector<std::string>{ "178: " + message, "233: " + message, "130: " + message }))
                << c.size << " " << c.style;
        else
            EXPECT_EQ(log.Count(), 0u) << c.size << " " << c.style;
        for (const CapturedLogEntry& entry : log.Entries())
            EXPECT_EQ(entry.file, "Runtime/Filters/Misc/Font");
    }
}

TEST_F(FontTest, SizedEntriesAndTheAsciiTable)
{
    // A dynamic font keeps entries per size and style in the sorted table.
    pixel->SetConvertCase(Font::kDynamicFont);
    CharacterInfo sized;
    sized.index = 'a';
    sized.size = 20;
    sized.width = 12;
    sized.flipped = true;
    pixel->AddCharacterInfo(sized);
    // Same character, size and style as the entry before, so it is a duplicate key; its width of
    // 99 must be dropped.
    CharacterInfo again = sized;
    again.width = 99;
    pixel->AddCharacterInfo(again);
    EXPECT_EQ(pixel->GetCharacterWidth('a', 20, 0), 12.0f) << "the first entry of a key stays";
    EXPECT_EQ(pixel->GetCharacterWidth('a', 10, 0), 6.0f) << "the font's own size is size 0";
    // A size without an entry of its own gives 0 and does not fall back to the glyph of size 0.
    EXPECT_EQ(pixel->GetCharacterWidth('a', 21, 0), 0.0f);
    Rectf vert, uv;
    bool flipped = false;
    pixel->GetCharacterRenderInfo('a', 20, 0, vert, uv, flipped);
    EXPECT_TRUE(flipped);

    // An ASCII entry of width 0 is looked for in the sorted table.
    CharacterInfo empty;
    empty.index = 'q';
    // The entry is added but has no advance, so the font still does not have 'q'. The next check
    // but one makes sure that the sized 'a' survived the insertion.
    pixel->AddCharacterInfo(empty);
    EXPECT_FALSE(pixel->HasCharacter('q'));
    EXPECT_TRUE(pixel->HasCharacter('a', 20, 0));

    // CacheRects numbers unset entries by position.
    pixel->GetCharacterRects().resize(2);
    pixel->GetCharacterRects()[1].index = CharacterInfo::kNoIndex;
    // Rebuilds the look-ups from the character rectangles alone. The entry without an index sits
    // at position 1 and becomes character 1, while the sized entries, which were added by hand,
    // are lost.
    pixel->CacheRects();
    EXPECT_EQ(pixel->GetCharacterRects()[1].index, 1u);
    EXPECT_EQ(pixel->GetCharacterWidth('a', 20, 0), 0.0f) << "the sorted table was emptied";
}

TEST_F(FontTest, GridCells)
{
    // A grid of 16 x 16 has 256 cells, so indices run from 0 to 255; the two checks below lie just
    // outside at either end.
    for (int index : { 0, 17, 255 })
        EXPECT_TRUE(grid->HasCharacter(index)) << index;
    EXPECT_FALSE(grid->HasCharacter(256));
    EXPECT_FALSE(grid->HasCharacter(-1));

    Rectf vert, uv;
    bool flipped = true;
    grid->GetCharacterRenderInfo(17, 0, 0, vert, uv, flipped);
    // Every cell is drawn one unit wide and one high. Cell 17 is 17 = 1 * 16 + 1, column 1 of row
    // 1. Rows count from the top but v from the bottom, so its lower edge is at 1 - 2 / 16 =
    // 0.875.
    EXPECT_EQ(vert, Rectf(0, 0, 1, -1));
    EXPECT_FLOAT_EQ(uv.x, 1.0f / 16);
    EXPECT_FLOAT_EQ(uv.y, 1.0f - 2.0f / 16);
    EXPECT_FLOAT_EQ(uv.width, 1.0f / 16);
    EXPECT_FLOAT_EQ(uv.height, 1.0f / 16);
    EXPECT_FALSE(flipped);

    // The font's factor is 2 and 'A' has a factor of 0.5, so it advances 0.5 * 2 = 1; a character
    // without a factor of its own advances 2.
    EXPECT_EQ(grid->GetCharacterWidth('A'), 1.0f) << "its own factor times the kerning";
    EXPECT_EQ(grid->GetCharacterWidth('B'), 2.0f);
    grid->SetAsciiStartOffset(1);
    // The table of single factors is keyed by index, so it has to be rebuilt once the offset
    // changes. With offset 1 the index of 'A' is 64 and that of '@' is 63.
    grid->PostLoad(1);
    EXPECT_EQ(grid->GetCharacterWidth('A'), 1.0f) << "keys are characters less the offset";
    EXPECT_EQ(grid->GetCharacterWidth('@'), 2.0f);
    EXPECT_EQ(grid->GetTabUnitWidth(), 2.0f) << "a grid font's tab unit is character 9";
    // Keys made with an offset far from the characters still meet the
    // characters' indices.
    grid->SetAsciiStartOffset(INT_MIN);
    // Taking INT_MIN away from 'A' wraps to INT_MIN + 65. Keys and look-ups must wrap in the same
    // way, or 'A' would lose its factor.
    grid->PostLoad(1);
    EXPECT_EQ(grid->GetCharacterWidth('A'), 1.0f);
    EXPECT_EQ(grid->GetCharacterWidth('B'), 2.0f);
}

TEST_F(FontTest, LineSpacing)
{
    pixel->SetFontSize(16);
    pixel->SetLineSpacingField(20.0f);
    // The stored spacing belongs to the font's own size and grows with the size asked for: 20 * 32
    // / 16 = 40 and 20 * 8 / 16 = 10. Size 0 means the font's own.
    EXPECT_EQ(pixel->GetLineSpacing(0), 20.0f);
    EXPECT_EQ(pixel->GetLineSpacing(32), 40.0f);
    EXPECT_EQ(pixel->GetLineSpacing(8), 10.0f);
    // A font of size 0 gives no ratio to scale by, so the stored spacing comes back as it is.
    pixel->SetFontSize(0);
    EXPECT_EQ(pixel->GetLineSpacing(32), 20.0f);
}

TEST_F(FontTest, TexelScale)
{
    LogCapture log;
    EXPECT_EQ(pixel->GetTexelScale(), 1.0f);
    // The texture is 256 wide with 16 cells per row, so one cell unit covers 16 texels and a texel
    // is 1 / 16 of a unit.
    EXPECT_EQ(grid->GetTexelScale(), 1.0f / 16);
    EXPECT_EQ(log.Count(), 0u);

    // No texture and no material to take one from.
    Texture2D* texture = GridFontTexture(*grid);
    grid->SetTexture(PPtr<Texture>());
    EXPECT_EQ(grid->GetTexelScale(), 1.0f);
    ASSERT_EQ(Lines(log), (std::vector<std::string>{ "376: Unable to find texture for font" }));
    EXPECT_EQ(log.Entries()[0].instanceID, grid->GetInstanceID());
    grid->SetTexture(PPtr<Texture>(texture));
}

TEST_F(FontTest, UnusableGridsShowNothing)
{
    const struct
    {
        // Both counts must be above zero on their own. With -4 and -4 the product is 16, so a
        // check of the product alone would let that grid through.
        int x, y;
    } cells[] = { { 0, 16 }, { 16, 0 }, { -4, -4 }, { -1, 16 } };
    for (const auto& c : cells)
    {
        grid->SetFontCount(c.x, c.y);
        grid->PostLoad(1);
        // Capturing starts after PostLoad, so the message counted below comes from the first
        // question put to the grid and not from loading.
        LogCapture log;
        // The second round repeats every question, and together they may log one message only. As
        // each pair of counts expects its own message, PostLoad has to make the font ready to log
        // again.
        for (int round = 0; round < 2; ++round)
        {
            EXPECT_FALSE(grid->HasCharacter(17)) << c.x << "x" << c.y;
            EXPECT_EQ(grid->GetCharacterWidth(17), 0.0f);
            Rectf vert, uv;
            bool flipped;
            grid->GetCharacterRenderInfo(17, 0, 0, vert, uv, flipped);
            EXPECT_EQ(vert, Rectf(0, 0, 0, 0));
            EXPECT_EQ(uv, Rectf(0, 0, 0, 0));
            EXPECT_EQ(grid->GetTexelScale(), 1.0f);
        }
        EXPECT_EQ(log.Count(), 1u) << "logged once";
        EXPECT_TRUE(log.Contains("cells; it shows no characters"));
    }

    // A texture narrower than the cells per row.
    grid->SetFontCount(16, 16);
    grid->PostLoad(1);
    // 8 texels for 16 cells leave less than one texel per cell, so there is no usable scale and 1
    // comes back. Asking twice again shows that the message is logged once.
    GridFontTexture(*grid)->InitTexture(8, 8, kTexFormatAlpha8, 0, 1);
    LogCapture log;
    EXPECT_EQ(grid->GetTexelScale(), 1.0f);
    EXPECT_EQ(grid->GetTexelScale(), 1.0f);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_TRUE(log.Contains("narrower than its 16 cells per row"));
    EXPECT_TRUE(grid->HasCharacter(17)) << "the cells themselves are fine";
}

TEST_F(FontTest, DynamicFontsLoadButNeverRender)
{
    pixel->SetConvertCase(Font::kDynamicFont);
    Texture2D* texture = Object::Produce<Texture2D>();
    texture->Reset();
    texture->InitTexture(16, 16, kTexFormatRGBA32, 0, 1);
    // Every byte is set, so that the cleared image further down cannot be mistaken for one that
    // was already empty.
    std::memset(texture->GetRawImageData(), 0xFF, 16 * 16 * 4);
    pixel->SetTexture(PPtr<Texture>(texture));
    {
        LogCapture log;
        // Loading does all the work here: it fills in a default name, drops the glyphs, and
        // replaces and clears the texture. It logs the missing names first, then that the platform
        // cannot render.
        pixel->PostLoad(1);
        EXPECT_EQ(Lines(log), (std::vector<std::string>{ "360: Font does not contain font names!",
                                                        "1617: Dynamic Font Rendering is not supported on this platform!" }));
    }
    EXPECT_EQ(pixel->GetFontNames(), (std::vector<std::string>{ "Arial" }));
    EXPECT_TRUE(pixel->GetCharacterRects().empty());
    EXPECT_FALSE(pixel->HasCharacter('a'));
    // The texture became an empty alpha image of the dynamic size.
    EXPECT_EQ(texture->GetDataWidth(), 256);
    EXPECT_EQ(texture->GetDataHeight(), 256);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_FALSE(texture->HasMipMap());
    const uint8_t* alpha = texture->GetRawImageData();
    // Alpha8 has one byte per texel and there are no mip levels, so 256 * 256 bytes are the whole
    // image.
    EXPECT_TRUE(std::all_of(alpha, alpha + 256 * 256, [](uint8_t a) { return a == 0; }));
    EXPECT_TRUE(pixel->CacheFontForText(nullptr, 0, 12, 0));

    {
        LogCapture log;
        // The names are kept even though the font cannot be rendered with them; setting them only
        // repeats the platform message.
        pixel->SetFontNames({ "Serif", "Sans" });
        EXPECT_EQ(Lines(log), (std::vector<std::string>{ "1617: Dynamic Font Rendering is not supported on this platform!" }));
        EXPECT_EQ(pixel->GetFontNames(), (std::vector<std::string>{ "Serif", "Sans" }));
    }
    {
        LogCapture log;
        pixel->SetDynamicTextureSize(8192, 256);
        EXPECT_FALSE(pixel->ResetCachedTexture());
        EXPECT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].line, 533);
        // Only the width was too large, yet both sides read 4096 afterwards, so the height of 256
        // does not survive either.
        EXPECT_EQ(pixel->GetDynamicTextureWidth(), 4096);
        EXPECT_EQ(pixel->GetDynamicTextureHeight(), 4096);
    }
    // Without a texture there is nothing to clear.
    pixel->SetTexture(PPtr<Texture>());
    pixel->SetDynamicTextureSize(256, 256);
    EXPECT_FALSE(pixel->ResetCachedTexture());
    // The same call returned true while the font had its texture.
    EXPECT_FALSE(pixel->CacheFontForText(nullptr, 0, 0, 0));
    DestroySingleObject(texture);
}

TEST_F(FontTest, FontNamesOnlyForDynamicFonts)
{
    LogCapture log;
    pixel->SetFontNames({ "Serif" });
    EXPECT_EQ(Lines(log), (std::vector<std::string>{ "522: Font.names can only be set for dynamic fonts." }));
    EXPECT_TRUE(pixel->GetFontNames().empty());
    // The font has no texture either, but a baked font has nothing to cache, so it answers true
    // where the dynamic one above answers false.
    EXPECT_TRUE(pixel->CacheFontForText(nullptr, 0, 0, 0));
}

TEST_F(FontTest, ResetRestoresDefaults)
{
    // Each field gets a value that differs from its default, so a field that Reset forgets would
    // show.
    pixel->SetKerningFactor(3);
    pixel->SetAsciiStartOffset(5);
    pixel->SetConvertCase(2);
    pixel->SetFontCount(4, 4);
    pixel->Reset();
    EXPECT_EQ(pixel->GetKerningFactor(), 1.0f);
    EXPECT_EQ(pixel->GetAsciiStartOffset(), 0);
    EXPECT_EQ(pixel->GetLineSpacingField(), 0.1f);
    EXPECT_EQ(pixel->GetConvertCase(), 0);
    EXPECT_EQ(pixel->GetFontCountX(), 16);
    EXPECT_EQ(pixel->GetFontCountY(), 16);

    // Neither reset nor loaded, so it shows what the constructor leaves. This is why NewPixelFont
    // switches the grid flag off itself.
    Font* fresh = Object::Produce<Font>();
    EXPECT_TRUE(fresh->IsGridFont()) << "a new font is a grid until loaded";
    EXPECT_EQ(fresh->GetDynamicTextureWidth(), 256);
    // The look-up gives an entry even in a font without glyphs, marked by having no index, so this
    // test can read it without checking for null.
    EXPECT_EQ(fresh->FindCharacter(200, 0, 0)->index, CharacterInfo::kNoIndex);
    DestroySingleObject(fresh);
}

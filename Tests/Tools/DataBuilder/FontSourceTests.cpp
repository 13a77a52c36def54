// Fonts the builder renders from a face with FreeType: the glyph records
// and the atlas checked against FreeType's own rendering, the default
// resources' font, and the refusals.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"
#include "Tools/DataBuilder/FontSources.h"

namespace
{
// The tests need this font installed at this path; the builder and the reference rendering both
// read it, so they work from the same outlines.
const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kResources = "zorva default resources";

// Writes a font and a texture that refer to each other: the font names T before T is declared, and
// the texture's source names F. The options are appended to the font's object line, and the fixed
// IDs let the fixture fetch both objects directly.
std::string FontDescription(const std::string& options)
{
    return std::string("file \"") + kResources + "\"\n" + "object Font name=F id=10102 face=\"" + kFace + "\" " + options +
           "\n  m_Name = \"Arial.ttf\"\n  m_Texture = @T\n" +
           "object Texture2D name=T id=10103\n  m_Name = \"Arial.ttf\"\n  source = (\"font\", @F)\n";
}

// FreeType's own face at a size, for reference renderings.
class ReferenceFace
{
public:
    // Uses EXPECT because a constructor cannot contain googletest's fatal ASSERT macros. A width
    // of 0 tells FreeType to use the height for both directions.
    explicit ReferenceFace(int pixels)
    {
        EXPECT_EQ(FT_Init_FreeType(&library), 0);
        EXPECT_EQ(FT_New_Face(library, kFace, 0, &face), 0);
        EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, pixels), 0);
    }
    ~ReferenceFace()
    {
        // The face has to go before the library, because closing the library also frees the faces
        // still open in it.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    // Loads and rasterises in one call. The returned slot belongs to the face and is overwritten
    // by the next call, so a caller must finish with one glyph before asking for another.
    FT_GlyphSlot Render(uint32_t character)
    {
        EXPECT_EQ(FT_Load_Char(face, character, FT_LOAD_RENDER), 0);
        return face->glyph;
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

class BuiltFont : public ::testing::Test
{
protected:
    // Called by the tests themselves and not from SetUp, because each test chooses its own size
    // and characters. It parses, builds, reopens the result and leaves font and texture set.
    void Build(const std::string& options)
    {
        BundleDescription bundle;
        std::string error;
        ASSERT_TRUE(ParseBundleDescription(FontDescription(options), folder.Path() + "/test.txt", bundle, &error)) << error;
        ASSERT_TRUE(BuildBundle(bundle, folder.Path(), &error)) << error;
        loaded.reset(new LoadedBundle(folder.Path() + "/Data", { kResources }));
        ASSERT_TRUE(loaded->IsOpen());
        font = loaded->Get<Font>(kResources, 10102);
        texture = loaded->Get<Texture2D>(kResources, 10103);
        ASSERT_NE(font, nullptr);
        ASSERT_NE(texture, nullptr);
        // The post-load is run by hand here, once the font is known to exist.
        font->PostLoad(1);
    }

    // Declared first so that it is destroyed last, after the bundle opened from it.
    TemporaryFolder folder;
    std::unique_ptr<LoadedBundle> loaded;
    Font* font = nullptr;
    Texture2D* texture = nullptr;
};
} // namespace

TEST_F(BuiltFont, GlyphsMatchFreeTypesRendering)
{
    Build("size=16");
    ReferenceFace reference(16);
    // FreeType gives sizes in 64ths of a pixel. The integer division drops any fraction before the
    // cast: 960 would give 15.
    const float ascent = (float)(reference.face->size->metrics.ascender / 64);
    EXPECT_FALSE(font->IsGridFont());
    EXPECT_EQ(font->GetFontSize(), 16);
    // Converted the same way as the ascent, from the face's line height.
    EXPECT_EQ(font->GetLineSpacing(), (float)(reference.face->size->metrics.height / 64));
    EXPECT_EQ(font->GetAscent(), ascent);
    EXPECT_EQ(font->GetTexture().GetInstanceID(), texture->GetInstanceID());
    // Printable ASCII and Latin-1 by default.
    EXPECT_EQ(font->GetCharacterRects().size(), 95u + 96u);
    EXPECT_TRUE(font->HasCharacter('~'));
    EXPECT_TRUE(font->HasCharacter(0xFF));
    EXPECT_FALSE(font->HasCharacter(0x7F));

    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_FALSE(texture->HasMipMap());
    EXPECT_EQ(texture->GetWrapMode(), (int)kTexWrapClamp);
    const int W = texture->GetDataWidth(), H = texture->GetDataHeight();
    EXPECT_TRUE(IsPowerOfTwoSize(W) && IsPowerOfTwoSize(H)) << W << " x " << H;

    // The descender of g reaches below the baseline; the texels are
    // FreeType's, the glyph's top row highest in the atlas.
    for (uint32_t character : { uint32_t('g'), uint32_t('A'), 0xE9u })
    {
        const FT_GlyphSlot slot = reference.Render(character);
        const CharacterInfo* info = font->FindCharacter(character, 0, 0);
        ASSERT_NE(info, nullptr);
        // The vertical position is measured from the line's top, so the ascent is subtracted, and
        // the height is negative because the box extends downwards. With an ascent of 15, a glyph
        // whose top is 12 above the baseline gets y = -3, and 12 rows give it a height of -12,
        // ending at -15 on the baseline.
        EXPECT_EQ(info->vert, Rectf((float)slot->bitmap_left, (float)slot->bitmap_top - ascent, (float)slot->bitmap.width,
                                    -(float)slot->bitmap.rows));
        EXPECT_LE(info->vert.y, 0.0f);
        // Also in 64ths, but divided as a float, so a fractional advance would be kept.
        EXPECT_EQ(info->width, (float)slot->advance.x / 64.0f);
        // Turns texture coordinates back into whole texels. Adding a half rounds to the nearest
        // one, since a product such as 4.9999 would otherwise be cut to 4.
        const int x0 = (int)(info->uv.x * W + 0.5f), y0 = (int)(info->uv.y * H + 0.5f);
        EXPECT_EQ((int)(info->uv.width * W + 0.5f), (int)slot->bitmap.width);
        EXPECT_EQ((int)(info->uv.height * H + 0.5f), (int)slot->bitmap.rows);
        // Differences are counted and checked once per glyph, so a bad glyph gives one failure and
        // not hundreds.
        int differing = 0;
        for (int r = 0; r < (int)slot->bitmap.rows; ++r)
            for (int c = 0; c < (int)slot->bitmap.width; ++c)
            {
                // Rows are stepped by pitch, not width, as FreeType may pad them.
                const uint8_t expected = slot->bitmap.buffer[r * slot->bitmap.pitch + c];
                // FreeType's first row is the top one, while the atlas keeps the top row at the
                // highest y. For 12 rows, r = 0 reads row y0 + 11 and r = 11 reads row y0.
                const uint8_t actual = texture->GetRawImageData()[(y0 + (int)slot->bitmap.rows - 1 - r) * W + x0 + c];
                differing += expected != actual;
            }
        EXPECT_EQ(differing, 0) << "character " << character;
    }

    // Kerning pairs are FreeType's.
    ASSERT_TRUE(FT_HAS_KERNING(reference.face));
    EXPECT_TRUE(font->HasKerningPairs());
    FT_Vector delta;
    ASSERT_EQ(FT_Get_Kerning(reference.face, FT_Get_Char_Index(reference.face, 'A'), FT_Get_Char_Index(reference.face, 'V'),
                             FT_KERNING_DEFAULT, &delta),
              0);
    // Makes sure the pair really is kerned; with a zero the next comparison would prove little.
    EXPECT_NE(delta.x, 0);
    EXPECT_EQ(font->GetKerning('A', 'V'), (float)delta.x / 64.0f);
}

TEST_F(BuiltFont, GlyphsKeepATexelApart)
{
    Build("size=24 characters=\"32-126\"");
    const int W = texture->GetDataWidth(), H = texture->GetDataHeight();
    std::vector<Rectf> boxes;
    // Glyphs without a picture, such as the space, take up no texels and are left out of the
    // overlap test.
    for (const CharacterInfo& info : font->GetCharacterRects())
        if (info.uv.width > 0 && info.uv.height > 0)
            boxes.push_back(Rectf(info.uv.x * W, info.uv.y * H, info.uv.width * W, info.uv.height * H));
    // Keeps the loops below from passing on an almost empty list: 95 characters less the space
    // leave 94 possible boxes.
    ASSERT_GT(boxes.size(), 90u);
    for (size_t a = 0; a < boxes.size(); ++a)
    {
        EXPECT_GE(boxes[a].x, 0);
        EXPECT_GE(boxes[a].y, 0);
        EXPECT_LE(boxes[a].GetXMax(), W);
        EXPECT_LE(boxes[a].GetYMax(), H);
        // Starting after a compares each pair once and never a box with itself.
        for (size_t b = a + 1; b < boxes.size(); ++b)
        {
            // A gap on one axis is enough. A box ending at x = 10 needs its right-hand neighbour
            // to start at 11 or later. The free texel keeps filtered sampling at a glyph's edge
            // from picking up the next glyph.
            const bool apart = boxes[a].GetXMax() + 1 <= boxes[b].x || boxes[b].GetXMax() + 1 <= boxes[a].x ||
                               boxes[a].GetYMax() + 1 <= boxes[b].y || boxes[b].GetYMax() + 1 <= boxes[a].y;
            EXPECT_TRUE(apart) << a << " and " << b;
        }
    }
    EXPECT_EQ(font->GetCharacterRects().size(), 95u);
    EXPECT_FALSE(font->HasCharacter(0xE9)) << "only the listed characters";
}

TEST(FontSource, CharacterRanges)
{
    std::vector<uint32_t> characters;
    std::string reason;
    ASSERT_TRUE(ParseCharacterRanges("65-67, 0x41,97", characters, reason)) << reason;
    // 0x41 is 65, already covered by 65-67, so it is not added again; 97 follows the range as it
    // does in the text.
    EXPECT_EQ(characters, (std::vector<uint32_t>{ 65, 66, 67, 97 })) << "each character once, in order given";
    ASSERT_TRUE(ParseCharacterRanges("", characters, reason));
    EXPECT_EQ(characters.size(), 95u + 96u);
    // The vector still held the earlier list, which began with 65. A first element of 32 and the
    // exact count show that it was replaced and not added to.
    EXPECT_EQ(characters.front(), 32u);
    EXPECT_EQ(characters.back(), 255u);
    // Covers a non-number, a reversed range, an empty entry, a missing end or start, and a wrong
    // separator. 0x110000 is one past the last Unicode code point.
    for (const char* bad : { "a", "5-3", "1,,2", "1-", "-4", "0x110000", "1;2" })
        EXPECT_FALSE(ParseCharacterRanges(bad, characters, reason)) << bad;
}

TEST(FontSource, Refusals)
{
    const std::string face = std::string("face=\"") + kFace + "\"";
    // The size cases name a face that is not expected to exist but get the size message, so the
    // size is judged before the face is opened.
    const RefusalCase cases[] = {
        { "file \"a\"\nobject Font face=\"/nonexistent/face.ttf\" size=16\n",
          "test.txt:2: the face '/nonexistent/face.ttf' is missing or cannot be read as a font" },
        { "file \"a\"\nobject Font face=\"test.txt\" size=16\n",
          "test.txt:2: the face 'test.txt' is missing or cannot be read as a font" },
        { "file \"a\"\nobject Font face=\"x.ttf\" size=3\n", "test.txt:2: a font's pixel size lies between 4 and 128" },
        { "file \"a\"\nobject Font face=\"x.ttf\" size=129\n", "test.txt:2: a font's pixel size lies between 4 and 128" },
        { "file \"a\"\nobject Font face=\"x.ttf\"\n", "test.txt:2: a font made from a face names its pixel size (size=)" },
        { "file \"a\"\nobject Font size=12\n", "test.txt:2: a font's size= and characters= go with its face=" },
        { "file \"a\"\nobject Mesh face=\"x.ttf\"\n",
          "test.txt:2: unknown object option 'face' (name=, id=, mesh=, compression= or usage=)" },
    };
    for (const RefusalCase& test : cases)
        EXPECT_EQ(BuildText(test.text), test.message) << test.text;

    // These rows hold strings of their own because their texts and messages include the face's
    // path. The count of 783 adds up as 95 for 32-126, 432 for 160-591 and 256 for 1024-1279. A
    // 2048 x 2048 texture leaves each of them about 5,350 texels, roughly 73 x 73, too little for
    // glyphs at 128 pixels.
    const struct
    {
        std::string text;
        std::string message;
    } built[] = {
        { "file \"a\"\nobject Font " + face + " size=16 characters=\"65,0x4E00\"\n",
          std::string("test.txt:2: the face '") + kFace + "' has no character U+4E00" },
        { "file \"a\"\n\nobject Font " + face + " size=128 characters=\"32-126,160-591,1024-1279\"\n",
          "test.txt:3: the 783 glyphs of 128 pixels do not fit in a 2048 x 2048 texture" },
        { "file \"a\"\nobject Font " + face + " size=16 characters=\"9-3\"\n",
          "test.txt:2: a character range runs from a code point to one not below it" },
        { "file \"a\"\nobject Mesh name=M mesh=quad\nobject Texture2D\n  source = (\"font\", @M)\n",
          "test.txt:4: 'M' is not a font made from a face (face=)" },
        { "file \"a\"\nobject Font name=Plain\nobject Texture2D\n  source = (\"font\", @Plain)\n",
          "test.txt:4: 'Plain' is not a font made from a face (face=)" },
    };
    for (const auto& test : built)
        EXPECT_EQ(BuildText(test.text), test.message) << test.text;
}

TEST(FontSource, TheDefaultResourcesCarryTheBuiltinFont)
{
    DefaultResources loaded;
    // Stops here with the build or open message; without it a failed build would show up only as
    // null objects.
    ASSERT_EQ("", loaded.Error());
    // The local IDs of the engine's table of built-in resources.
    Font* font = loaded.Get<Font>(10102);
    Texture2D* texture = loaded.Get<Texture2D>(10103);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(font->GetName(), "Arial.ttf");
    EXPECT_STREQ(texture->GetName(), "Arial.ttf");
    // The font's texture reference must resolve to the texture stored beside it.
    EXPECT_EQ(font->GetTexture().GetInstanceID(), texture->GetInstanceID());
    EXPECT_FALSE(font->IsGridFont());
    EXPECT_EQ(font->GetFontSize(), 16);
    // The same count as the default character set tested above.
    EXPECT_EQ(font->GetCharacterRects().size(), 95u + 96u);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatAlpha8);
}

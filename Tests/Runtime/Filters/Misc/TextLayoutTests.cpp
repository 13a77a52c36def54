// The shared text layout over the hand-made "Pixel" font (line spacing 12;
// advances a 6, b 5, c 4.5, space 3; pair (a, b) -1), y growing upward.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

namespace
{
struct Laid
{
    std::vector<TextVertex> vertices;
    std::vector<uint16_t> indices;
    int vertexCount = 0;
    int indexCount = 0;
    AABB bounds;

    Vector2f At(int i) const { return Vector2f(vertices[i].position.x, vertices[i].position.y); }
};

std::string Box(const AABB& box)
{
    const Vector3f min = box.GetMin(), max = box.GetMax();
    return FormatString("(%g, %g, %g)-(%g, %g, %g)", min.x, min.y, min.z, max.x, max.y, max.z);
}

class TextLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        font = NewPixelFont();
        layout.SetFont(font);
        layout.lineSpacing = 1.0f;
        layout.tabSize = 8.0f;
    }
    void TearDown() override { DestroyTestFont(font); }

    Laid Generate(const std::string& text)
    {
        layout.SetText(text);
        Laid laid;
        laid.vertices.resize(4 * layout.GetText().size());
        laid.indices.resize(6 * layout.GetText().size());
        layout.Generate(laid.vertices.data(), laid.indices.data(), laid.vertexCount, laid.indexCount, laid.bounds);
        AABB bounds;
        layout.GetBounds(bounds);
        EXPECT_EQ(Box(bounds), Box(laid.bounds)) << "GetBounds gives Generate's box";
        return laid;
    }

    Font* font = nullptr;
    TextLayout layout;
};
} // namespace

TEST_F(TextLayoutTest, QuadsLineFeedsAndIndices)
{
    layout.z = 2.0f;
    const Laid laid = Generate("a\nbb");
    EXPECT_EQ(laid.vertexCount, 16);
    EXPECT_EQ(laid.indexCount, 18);
    EXPECT_EQ(Box(laid.bounds), "(0, -24, 2)-(10, 0, 2)");
    // a at the pen (0, 0): its vert (0, -2, 5, -6) upward.
    EXPECT_EQ(laid.At(0), Vector2f(0, -2));
    EXPECT_EQ(laid.At(1), Vector2f(5, -2));
    EXPECT_EQ(laid.At(2), Vector2f(5, -8));
    EXPECT_EQ(laid.At(3), Vector2f(0, -8));
    EXPECT_EQ(laid.vertices[0].position.z, 2.0f);
    EXPECT_EQ(laid.vertices[0].uv, Vector2f(0, 0.75f));
    EXPECT_EQ(laid.vertices[2].uv, Vector2f(0.25f, 0.5f));
    // The line feed: four vertices at the next line's start.
    for (int k = 4; k < 8; ++k)
        EXPECT_EQ(laid.At(k), Vector2f(0, -12));
    EXPECT_EQ(laid.At(8), Vector2f(1, -12));
    EXPECT_EQ(laid.At(12), Vector2f(6, -12));
    EXPECT_EQ(std::vector<uint16_t>(laid.indices.begin(), laid.indices.begin() + 12),
              (std::vector<uint16_t>{ 1, 2, 0, 2, 3, 0, 9, 10, 8, 10, 11, 8 }));
}

TEST_F(TextLayoutTest, Anchors)
{
    // Three lines, 6 wide (a, b, c), 36 high.
    const struct
    {
        int anchor;
        const char* box;
    } cases[] = {
        { 0, "(0, -36, 0)-(6, 0, 0)" },   { 1, "(-3, -36, 0)-(3, 0, 0)" },  { 2, "(-6, -36, 0)-(0, 0, 0)" },
        { 3, "(0, -18, 0)-(6, 18, 0)" },  { 4, "(-3, -18, 0)-(3, 18, 0)" }, { 5, "(-6, -18, 0)-(0, 18, 0)" },
        { 6, "(0, 0, 0)-(6, 36, 0)" },    { 7, "(-3, 0, 0)-(3, 36, 0)" },   { 8, "(-6, 0, 0)-(0, 36, 0)" },
        // Not an anchor: laid out as upper left.
        { 9, "(0, -36, 0)-(6, 0, 0)" },   { -1, "(0, -36, 0)-(6, 0, 0)" },  { 32767, "(0, -36, 0)-(6, 0, 0)" },
    };
    for (const auto& c : cases)
    {
        layout.anchor = (int16_t)c.anchor;
        const Laid laid = Generate("a\nb\nc");
        EXPECT_EQ(Box(laid.bounds), c.box) << c.anchor;
    }
    layout.anchor = 8;
    const Laid laid = Generate("a\nb\nc");
    EXPECT_EQ(laid.At(0), Vector2f(-6, 34)) << "the first line starts at the box's top left";
}

TEST_F(TextLayoutTest, LineAlignment)
{
    const struct
    {
        int alignment;
        float firstLineX;
        float secondLineX;
    } cases[] = { { 0, 0, 1 }, { 1, 2, 1 }, { 2, 4, 1 }, { 3, 0, 1 }, { -2, 0, 1 } };
    for (const auto& c : cases)
    {
        layout.alignment = (int16_t)c.alignment;
        const Laid laid = Generate("a\nbb");
        EXPECT_EQ(laid.At(0).x, c.firstLineX) << c.alignment;
        EXPECT_EQ(laid.At(8).x, c.secondLineX) << c.alignment;
        EXPECT_EQ(Box(laid.bounds), "(0, -24, 0)-(10, 0, 0)");
    }
}

TEST_F(TextLayoutTest, LineCountsAndWidths)
{
    const struct
    {
        const char* text;
        float height;
        float width;
    } cases[] = {
        { "", 0, 0 }, { "\n", 12, 0 }, { "a\n", 12, 6 }, { "a\n\nb", 36, 6 }, { "ab  ", 12, 11 }, { "  ab", 12, 17 },
    };
    for (const auto& c : cases)
    {
        const Laid laid = Generate(c.text);
        EXPECT_EQ(laid.bounds.GetExtent().y * 2, c.height) << c.text;
        EXPECT_EQ(laid.bounds.GetExtent().x * 2, c.width) << c.text;
    }
    layout.SetText("ab\ncc");
    EXPECT_EQ(layout.GetLineWidth(0), std::make_pair(11.0f, 3));
    EXPECT_EQ(layout.GetLineWidth(2), std::make_pair(0.0f, 3));
    EXPECT_EQ(layout.GetLineWidth(3), std::make_pair(9.0f, 6));
    EXPECT_EQ(layout.GetLineWidth(5), std::make_pair(0.0f, 6));
}

TEST_F(TextLayoutTest, Tabs)
{
    // The pen goes to the stop at 8; b's quad starts 1 further.
    Laid laid = Generate("a\tb");
    for (int k = 4; k < 8; ++k)
        EXPECT_EQ(laid.At(k), Vector2f(8, 0));
    EXPECT_EQ(laid.At(8), Vector2f(9, 0));
    // The line's width counts the stop's position (8) as white space before b.
    EXPECT_EQ(layout.GetLineWidth(0).first, 6.0f + 8.0f + 5.0f);
    // Stops are measured from the anchor's left edge.
    layout.anchor = 2;
    laid = Generate("a\tb");
    EXPECT_EQ(laid.At(4).x, -19.0f + 8.0f);
    // No stops without a positive size.
    layout.anchor = 0;
    layout.tabSize = 0.0f;
    laid = Generate("a\tb");
    EXPECT_EQ(laid.At(4), Vector2f(6, 0));
}

TEST_F(TextLayoutTest, ScaleKerningAndSpaces)
{
    layout.scale = 2.0f;
    layout.lineSpacing = 1.5f;
    EXPECT_EQ(layout.GetLineHeight(), 36.0f);
    // a (12 wide at this scale), then the pair's -1 scaled: b's pen at 10.
    Laid laid = Generate("ab");
    EXPECT_EQ(laid.At(4), Vector2f(10 + 2, 0));
    EXPECT_EQ(laid.At(1), Vector2f(10, -4));
    laid = Generate("a b");
    for (int k = 4; k < 8; ++k)
        EXPECT_EQ(laid.At(k), Vector2f(12, 0));
    EXPECT_EQ(laid.At(8), Vector2f(18 + 2, 0)) << "after a space of 3 x 2";
    EXPECT_EQ(laid.indexCount, 12) << "spaces add vertices but no triangles";
}

TEST_F(TextLayoutTest, PixelSnapping)
{
    layout.scale = 0.5f;
    Laid laid = Generate("cc");
    EXPECT_FLOAT_EQ(laid.At(0).x, 0.2f);
    EXPECT_FLOAT_EQ(laid.At(0).y, -1.3f);
    EXPECT_FLOAT_EQ(laid.At(4).x, 2.45f);
    layout.pixelCorrect = true;
    laid = Generate("cc");
    EXPECT_EQ(laid.At(0), Vector2f(0, -1));
    EXPECT_EQ(laid.At(2), Vector2f(2, -4));
    // The pen rounds after each glyph: 2.25 -> 2.
    EXPECT_EQ(laid.At(4), Vector2f(2, -1));

    // The pen's left edges, worked out by hand: whole steps keep it whole;
    // a half step (c's 4.5, a space of 1.5 at half scale) rounds after the
    // glyph, a space's step not until the next glyph.
    const struct
    {
        float scale;
        const char* text;
        float left[4];
    } pens[] = {
        // a 0 -> 6; c at 6 (0.4 rounds down) -> 10.5 -> 11; a -> 17; the pair's -1 and b's 1: 17.
        { 1.0f, "acab", { 0, 6, 11, 17 } },
        // a -> 3; the space's pen at 3 -> 4.5; a at 5 -> 7.5 -> 8; a at 8.
        { 0.5f, "a aa", { 0, 3, 5, 8 } },
    };
    for (const auto& c : pens)
    {
        layout.scale = c.scale;
        laid = Generate(c.text);
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(laid.At(4 * q).x, c.left[q]) << c.text << " quad " << q;
    }
    layout.scale = 0.5f;

    // A grid font is never snapped.
    Font* grid = NewGridFont();
    layout.SetFont(grid);
    layout.scale = 0.3f;
    laid = Generate("A");
    EXPECT_FLOAT_EQ(laid.At(1).x, 0.3f);
    DestroyTestFont(grid);
}

TEST_F(TextLayoutTest, LengthCap)
{
    const Laid laid = Generate(std::string(20000, 'a'));
    EXPECT_EQ(laid.vertexCount, 4 * 16382);
    EXPECT_EQ(laid.indexCount, 6 * 16382);
    EXPECT_EQ(laid.indices[laid.indexCount - 2], 4 * 16381 + 3) << "indices never wrap";
    EXPECT_EQ(laid.bounds.GetExtent().x * 2, 6.0f * 16382);
}

namespace
{
// A baked font of awkward glyphs: characters from 32 on (so those below
// miss the table), a flipped one, NaN and infinite metrics, signed zeros,
// a huge advance, no glyph for 'c', a kerning factor of 0.5 and pairs that
// share their low bytes, with NaN and -0 kernings.
Font* NewOddFont()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Font* font = Object::Produce<Font>();
    font->Reset();
    font->SetName("Odd");
    font->SetGridFont(false);
    font->SetAsciiStartOffset(32);
    font->SetKerningFactor(0.5f);
    font->SetLineSpacingField(7.5f);
    font->GetCharacterRects() = {
        Glyph(' ' - 32, Rectf(0, 0, 0, 0), Rectf(0, 0, 0, 0), 2.5f),
        Glyph('a' - 32, Rectf(0.25f, -2, 5.5f, -6), Rectf(0, 0.5f, 0.25f, 0.25f), 6, true),
        Glyph('b' - 32, Rectf(-0.0f, -0.0f, 4, -8), Rectf(0.25f, 0.5f, 0.25f, 0.5f), 5.25f),
        Glyph('W' - 32, Rectf(nan, 0, 10, -8), Rectf(0.25f, 0, nan, 0.5f), 10),
        Glyph('A' - 32, Rectf(0, inf, 7, -8), Rectf(0, 0, 0.25f, 0.5f), nan),
        Glyph('B' - 32, Rectf(-1e30f, 3e38f, 1e30f, -3e38f), Rectf(1, 1, -1, -1), 3e38f),
        Glyph('Z' - 32, Rectf(0.5f, 0.5f, -0.5f, -0.5f), Rectf(0, 0, 0, 0), -0.0f),
        Glyph(0x263A - 32, Rectf(0, 0, 8, -8), Rectf(0.75f, 0, 0.25f, 0.25f), 8, true),
    };
    font->SetKerningValues({
        { Font::KerningPair('a', 'b'), -1.5f },
        { Font::KerningPair(0x161, 'b'), 4.0f },  // the same low bytes: the earlier pair counts
        { Font::KerningPair('W', 'a'), -2.0f },
        { Font::KerningPair('b', 'W'), nan },
        { Font::KerningPair('Z', 'a'), -0.0f },
        { Font::KerningPair(0xE9, 'a'), 0.75f },  // a first byte above 127
    });
    font->PostLoad(1);
    return font;
}

std::vector<uint8_t> BytesOf(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// Where two runs of floats first differ bit for bit: the float's index and
// both bit patterns; empty when they do not. Any two NaNs match: which of
// two NaNs a sum gives back is the compiler's choice of operand order.
std::string FirstDifference(const void* a, const void* b, size_t floats)
{
    for (size_t i = 0; i < floats; ++i)
    {
        uint32_t x, y;
        std::memcpy(&x, static_cast<const uint8_t*>(a) + 4 * i, 4);
        std::memcpy(&y, static_cast<const uint8_t*>(b) + 4 * i, 4);
        float fx, fy;
        std::memcpy(&fx, &x, 4);
        std::memcpy(&fy, &y, 4);
        if (x != y && !(std::isnan(fx) && std::isnan(fy)))
            return FormatString("float %d: %08x, %08x", (int)i, x, y);
    }
    return "";
}

// Laid out by Generate and by GenerateGeneral into buffers filled alike:
// the same counts, bytes (what neither writes included) and bounds.
void ExpectBothWaysAlike(TextLayout& layout, const std::string& what)
{
    const size_t room = std::max<size_t>(layout.GetText().size(), 1);
    Laid quick, general;
    for (Laid* laid : { &quick, &general })
    {
        laid->vertices.resize(4 * room);
        laid->indices.resize(6 * room);
        std::memset(laid->vertices.data(), 0xA5, laid->vertices.size() * sizeof(TextVertex));
        std::memset(laid->indices.data(), 0x5A, laid->indices.size() * sizeof(uint16_t));
        laid->vertexCount = laid->indexCount = -1;
    }
    layout.Generate(quick.vertices.data(), quick.indices.data(), quick.vertexCount, quick.indexCount, quick.bounds);
    layout.GenerateGeneral(general.vertices.data(), general.indices.data(), general.vertexCount, general.indexCount,
                           general.bounds);
    EXPECT_EQ(quick.vertexCount, general.vertexCount) << what;
    EXPECT_EQ(quick.indexCount, general.indexCount) << what;
    EXPECT_EQ(FirstDifference(quick.vertices.data(), general.vertices.data(), quick.vertices.size() * 5), "")
        << what;
    EXPECT_EQ(quick.indices, general.indices) << what;
    EXPECT_EQ(FirstDifference(&quick.bounds, &general.bounds, sizeof(AABB) / sizeof(float)), "") << what;
}
} // namespace

// A baked font's glyphs are laid out straight from its table, with exactly
// the general way's results: kerning pairs, tabs, line feeds, spaces,
// glyphs above the table and below its start, every alignment and anchor
// (and ones out of range), odd scales, tab sizes and metrics.
TEST_F(TextLayoutTest, TheTableWayLaysOutAsTheGeneralWay)
{
    Font* odd = NewOddFont();
    Font* unkerned = NewPixelFont();
    unkerned->SetKerningValues({});
    const std::vector<std::vector<uint16_t> > texts = {
        {},
        Units("a"),
        Units("abcWA x"),
        Units("Wab  ab"),
        Units("  ab\t"),
        Units("a\tb\t\tWa"),
        Units("\tab\n\nb\n"),
        Units("\n"),
        Units("abc WA\tWa\nbb c\nZab BaW"),
        Units("\x01\x1f a\x7f"),
        Units("xa x"),
        Units("\xE2\x98\xBA a\xE2\x98\xBA\xC3\xA9" "a"),
        { 0x161, 'b', 0x162, 'a', 0xFFFF, 'b', 0 },
        Units("AaBbZa WbW\nAB"),
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float scale, tabSize, z, lineSpacing;
    } settings[] = {
        { 1.0f, 8.0f, 0.0f, 1.0f },  { 0.5f, 2.5f, 1.5f, 1.0f }, { 0.1f, 8.0f, 0.0f, 2.0f },
        { -1.0f, 8.0f, -0.0f, 1.0f }, { nan, 8.0f, 0.0f, 1.0f },  { 1e30f, nan, 0.0f, nan },
        { 2.5f, 0.0f, 0.0f, 1.0f },  { 1.0f, -3.0f, 0.0f, 0.5f }, { 0.0f, 8.0f, 2.0f, 1.0f },
    };
    for (Font* each : { font, odd, unkerned })
        for (const std::vector<uint16_t>& text : texts)
            for (int alignment : { 0, 1, 2, 3, -1 })
                for (int anchor = -1; anchor <= 9; ++anchor)
                    for (bool pixelCorrect : { false, true })
                        for (const auto& s : settings)
                        {
                            layout.SetFont(each);
                            layout.SetText(text.data(), text.size());
                            layout.alignment = (int16_t)alignment;
                            layout.anchor = (int16_t)anchor;
                            layout.pixelCorrect = pixelCorrect;
                            layout.scale = s.scale;
                            layout.tabSize = s.tabSize;
                            layout.z = s.z;
                            layout.lineSpacing = s.lineSpacing;
                            ExpectBothWaysAlike(layout, FormatString("%s, text %d, alignment %d, anchor %d, pixel %d, scale %g, tab %g",
                                                                     each->GetName(), (int)(&text - texts.data()), alignment,
                                                                     anchor, (int)pixelCorrect, s.scale, s.tabSize));
                        }
    // Text past the most that is laid out, in long lines.
    std::string longText;
    for (int i = 0; i < 2000; ++i)
        longText += i % 7 == 6 ? "W a\tb\n" : "cab Wa ";
    for (Font* each : { font, odd })
        for (bool pixelCorrect : { false, true })
        {
            layout.SetFont(each);
            layout.SetText(longText);
            layout.alignment = 1;
            layout.anchor = 4;
            layout.pixelCorrect = pixelCorrect;
            layout.scale = 0.5f;
            layout.tabSize = 8.0f;
            layout.z = 0.0f;
            layout.lineSpacing = 1.0f;
            ExpectBothWaysAlike(layout, FormatString("%s, long text, pixel %d", each->GetName(), (int)pixelCorrect));
        }
    DestroyTestFont(unkerned);
    DestroyTestFont(odd);
}

// The processor's rounding snaps as the step-by-step way does, lane for lane
// and one value at a time.
TEST(TextSnapping, RoundingDownSnapsAsTheStepByStepWay)
{
    if (!CanRoundDownFour())
        GTEST_SKIP() << "the processor cannot round four floats down at once";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {
        0.0f, -0.0f, 0.5f, -0.5f, 1.5f, -1.5f, 2.5f, -2.5f, 0.49999997f, -0.49999997f, 0.4f, -0.7f, -1.2f, 3.0f,
        -3.0f, 4194303.5f, -4194303.5f, 8388607.0f, 8388607.5f, -8388607.5f, 8388608.0f, -8388608.0f, 16777217.0f,
        1e30f, -1e30f, 1e-45f, -1e-45f, 1e-38f, -1e-38f, inf, -inf, nan, -nan, 2147483648.0f, -2147483904.0f,
    };
    const size_t count = sizeof(values) / sizeof(values[0]);
    for (size_t i = 0; i < count; i += 4)
    {
        alignas(16) float in[4] = { 0, 0, 0, 0 }, stepwise[4], rounded[4];
        for (size_t k = 0; k < 4 && i + k < count; ++k)
            in[k] = values[i + k];
        _mm_store_ps(stepwise, SnapToWhole4(_mm_load_ps(in)));
        _mm_store_ps(rounded, SnapToWhole4RoundingDown(_mm_load_ps(in)));
        for (size_t k = 0; k < 4; ++k)
        {
            EXPECT_TRUE(BytesOf(&stepwise[k], 4) == BytesOf(&rounded[k], 4)) << in[k];
            // One value at a time, as the pen is snapped.
            const float single = SnapToWholeRoundingDown(in[k]);
            EXPECT_TRUE(BytesOf(&stepwise[k], 4) == BytesOf(&single, 4)) << in[k];
        }
    }
}

// The shared text layout over the hand-made "Pixel" font (line spacing 12;
// advances a 6, b 5, c 4.5, space 3; pair (a, b) -1), y growing upward.
#include <gtest/gtest.h>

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

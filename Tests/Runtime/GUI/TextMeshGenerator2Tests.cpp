// The GUI text-mesh generator over the hand-made "Pixel" font (line height
// 12; advances a 6, b 5, c 4.5 -> 5, W 10, space 3; pair (a, b) -1):
// quads, cursor positions and bounds worked out by hand, the nine
// alignments, the length cap, and the cache.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
const bool gEnvironment = AddSceneTestEnvironment(nullptr);

std::vector<Vector2f> V2(std::initializer_list<float> xy)
{
    std::vector<Vector2f> points;
    for (auto it = xy.begin(); it != xy.end(); it += 2)
        points.push_back(Vector2f(*it, *(it + 1)));
    return points;
}

// The quad's four corners, in x-y.
std::vector<Vector2f> Quad(const TextMeshGenerator2& generator, int i)
{
    std::vector<Vector2f> corners;
    for (int k = 0; k < 4; ++k)
    {
        const Vector3f& v = generator.GetMesh()->GetVertices()[4 * i + k];
        corners.push_back(Vector2f(v.x, v.y));
    }
    return corners;
}

std::string Describe(const std::vector<Vector2f>& points)
{
    std::string text;
    for (const Vector2f& p : points)
        text += FormatString("(%g, %g) ", p.x, p.y);
    return text;
}

std::string Describe(const Rectf& r)
{
    return FormatString("(%g, %g, %g, %g)", r.x, r.y, r.width, r.height);
}

class GeneratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TextMeshGenerator2::FlushCache();
        font = NewPixelFont();
    }
    void TearDown() override
    {
        TextMeshGenerator2::FlushCache();
        DestroyTestFont(font);
    }

    TextMeshGenerator2* Make(const std::string& text, int alignment = 0, float wrap = 0.0f, float tab = 8.0f)
    {
        units = Units(text);
        return TextMeshGenerator2::Get(UTF16String(units.data(), (int)units.size()), font, alignment, wrap, tab, 0, 0);
    }

    Font* font = nullptr;
    std::vector<uint16_t> units;
};
} // namespace

TEST_F(GeneratorTest, EmptyText)
{
    TextMeshGenerator2* g = Make("");
    EXPECT_EQ(g->GetMesh()->GetVertexCount(), 4u) << "one degenerate quad";
    EXPECT_EQ(Describe(g->GetCursorPositions()), Describe(V2({ 0, 0 })));
    EXPECT_EQ(Describe(g->GetBounds()), Describe(Rectf(0, 0, 0, 12)));
    EXPECT_EQ(g->GetMesh()->GetTotalIndexCount(), 0u);
    EXPECT_EQ(g->GetMesh()->GetHideFlags(), 13);
}

TEST_F(GeneratorTest, LineFeedsQuadsAndIndices)
{
    TextMeshGenerator2* g = Make("a\nb");
    EXPECT_EQ(Describe(g->GetCursorPositions()), Describe(V2({ 0, 0, 6, 0, 0, 12, 5, 12 })));
    EXPECT_EQ(Describe(g->GetBounds()), Describe(Rectf(0, 0, 6, 24)));
    // y grows downward: a glyph's top is its vert y below the line's top.
    EXPECT_EQ(Describe(Quad(*g, 0)), Describe(V2({ 0, 2, 5, 2, 5, 8, 0, 8 })));
    EXPECT_EQ(Describe(Quad(*g, 1)), Describe(V2({ 6, 0, 6, 0, 6, 0, 6, 0 }))) << "the line feed's quad is degenerate";
    EXPECT_EQ(Describe(Quad(*g, 2)), Describe(V2({ 1, 12, 5, 12, 5, 20, 1, 20 })));
    const Mesh& mesh = *g->GetMesh();
    EXPECT_EQ(mesh.GetVertexCount(), 16u);
    std::vector<Vector2f> uv(mesh.GetUV().begin(), mesh.GetUV().begin() + 4);
    EXPECT_EQ(Describe(uv), Describe(V2({ 0, 0.75f, 0.25f, 0.75f, 0.25f, 0.5f, 0, 0.5f })));
    ASSERT_EQ(mesh.GetTotalIndexCount(), 12u);
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(mesh.GetSubMeshIndexData(0));
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 12), (std::vector<uint16_t>{ 1, 2, 0, 2, 3, 0, 9, 10, 8, 10, 11, 8 }));
}

TEST_F(GeneratorTest, KerningRoundingAndFlippedGlyphs)
{
    // The pair moves the pen back 1 before b; line widths add advances only.
    TextMeshGenerator2* g = Make("ab");
    EXPECT_EQ(Describe(g->GetCursorPositions()), Describe(V2({ 0, 0, 6, 0, 10, 0 })));
    EXPECT_EQ(Describe(Quad(*g, 1)), Describe(V2({ 6, 0, 10, 0, 10, 8, 6, 8 })));
    EXPECT_EQ(g->GetBounds().width, 11.0f);

    // c: advance 4.5 and vert (0.4, -2.6, 4, -6) round to 5 and (0, -3, 4, -6).
    g = Make("cc");
    EXPECT_EQ(Describe(g->GetCursorPositions()), Describe(V2({ 0, 0, 5, 0, 10, 0 })));
    EXPECT_EQ(Describe(Quad(*g, 1)), Describe(V2({ 5, 3, 9, 3, 9, 9, 5, 9 })));

    CharacterInfo flipped = *font->FindCharacter('b', 0, 0);
    flipped.flipped = true;
    font->AddCharacterInfo(flipped);
    g = Make("b");
    const Mesh& mesh = *g->GetMesh();
    std::vector<Vector2f> uv(mesh.GetUV().begin(), mesh.GetUV().begin() + 4);
    EXPECT_EQ(Describe(uv), Describe(V2({ 0.5f, 0.5f, 0.5f, 1.0f, 0.25f, 1.0f, 0.25f, 0.5f })));
}

// A generator made again (its font changed) keeps its mesh: the vertices are
// the new ones, white space has no texture coordinates left over from an
// earlier text, and the bounds are those of the new vertices.
TEST_F(GeneratorTest, GeneratingAgainRenewsTheMeshAndItsBounds)
{
    // Glyphs in every quad first, so the shared buffers hold texture
    // coordinates where the next text has white space.
    Make("WWWWWWWW");
    TextMeshGenerator2* g = Make("a b\tW\n");
    Mesh& mesh = *g->GetMesh();
    const AABB before = mesh.GetBounds();
    CharacterInfo tall = *font->FindCharacter('W', 0, 0);
    tall.vert = Rectf(0, 4, 10, -30);
    font->AddCharacterInfo(tall);
    g->Generate();
    ASSERT_EQ(g->GetMesh(), &mesh);
    ASSERT_EQ(mesh.GetVertexCount(), 4u * 7);
    EXPECT_EQ(mesh.GetTotalIndexCount(), 6u * 3);
    // W's quad from its new vert: 4 above the line's top down to 26 below it.
    EXPECT_EQ(Describe(Quad(*g, 4)), Describe(V2({ 16, -4, 26, -4, 26, 26, 16, 26 })));
    for (int quad : { 1, 3, 5, 6 })
    {
        const std::vector<Vector2f> uv(mesh.GetUV().begin() + 4 * quad, mesh.GetUV().begin() + 4 * quad + 4);
        EXPECT_EQ(Describe(uv), Describe(V2({ 0, 0, 0, 0, 0, 0, 0, 0 }))) << "quad " << quad;
    }
    const AABB kept = mesh.GetBounds();
    EXPECT_NE(Describe(Rectf(before.GetMin().x, before.GetMin().y, before.GetMax().x, before.GetMax().y)),
              Describe(Rectf(kept.GetMin().x, kept.GetMin().y, kept.GetMax().x, kept.GetMax().y)));
    mesh.RecalculateBounds();
    EXPECT_EQ(mesh.GetBounds().GetCenter(), kept.GetCenter());
    EXPECT_EQ(mesh.GetBounds().GetExtent(), kept.GetExtent());
    const SubMesh& submesh = mesh.GetSubMesh(0);
    EXPECT_EQ(submesh.firstVertex, 0u);
    EXPECT_EQ(submesh.vertexCount, 4u * 7);
    EXPECT_EQ(submesh.localAABB.GetCenter(), kept.GetCenter());
    EXPECT_EQ(submesh.localAABB.GetExtent(), kept.GetExtent());
}

TEST_F(GeneratorTest, WrapInsideAWord)
{
    // Each W is 10 wide; with 25 the third W would cross and no space came.
    TextMeshGenerator2* g = Make("WWWWWW", 0, 25.0f);
    EXPECT_EQ(Describe(g->GetCursorPositions()), Describe(V2({ 0, 0, 10, 0, 0, 12, 10, 12, 0, 24, 10, 24, 20, 24 })));
    EXPECT_EQ(Describe(Quad(*g, 2)), Describe(V2({ 0, 12, 10, 12, 10, 20, 0, 20 })));
    EXPECT_EQ(Describe(g->GetBounds()), Describe(Rectf(0, 0, 20, 36)));
}

TEST_F(GeneratorTest, WrapAfterAWord)
{
    // "aa aa", width 20: the second word moves to x = 0 of the next line; the
    // space stays behind and does not count.
    TextMeshGenerator2* g = Make("aa aa", 0, 20.0f);
    EXPECT_EQ(Describe(g->GetCursorPositions()), Describe(V2({ 0, 0, 6, 0, 12, 0, 0, 12, 6, 12, 12, 12 })));
    EXPECT_EQ(Describe(Quad(*g, 3)), Describe(V2({ 0, 14, 5, 14, 5, 20, 0, 20 })));
    EXPECT_EQ(Describe(g->GetBounds()), Describe(Rectf(0, 0, 12, 24)));

    g = Make("aa aa", 2, 20.0f);
    EXPECT_EQ(Describe(g->GetCursorPositions()), Describe(V2({ -12, 0, -6, 0, 0, 0, -12, 12, -6, 12, 0, 12 })));
    EXPECT_EQ(Describe(g->GetBounds()), Describe(Rectf(-12, 0, 12, 24)));
}

TEST_F(GeneratorTest, Tabs)
{
    // Stops every 8: a ends at 6, the tab takes the pen to 8.
    TextMeshGenerator2* g = Make("a\tb");
    EXPECT_EQ(Describe(g->GetCursorPositions()), Describe(V2({ 0, 0, 6, 0, 8, 0, 13, 0 })));
    EXPECT_EQ(Describe(Quad(*g, 1)), Describe(V2({ 8, 0, 8, 0, 8, 0, 8, 0 })));
    EXPECT_EQ(g->GetBounds().width, 13.0f);

    // With wrap width 13 the stop at 16 crosses it: the tab starts the next
    // line one tab in, and counts as that line's width.
    g = Make("aa\tb", 0, 13.0f);
    EXPECT_EQ(Describe(g->GetCursorPositions()), Describe(V2({ 0, 0, 6, 0, 12, 0, 8, 12, 13, 12 })));
    EXPECT_EQ(Describe(Quad(*g, 3)), Describe(V2({ 9, 12, 13, 12, 13, 20, 9, 20 })));
    EXPECT_EQ(Describe(g->GetBounds()), Describe(Rectf(0, 0, 13, 24)));

    // Below 0 the truncation subtracts 0.99999994 first: -3 goes to the stop
    // at 0, while -8 rounds to -2 units and stays at -8.
    EXPECT_EQ(NextTabStopFrom(-3.0f, 8.0f), 0.0f);
    EXPECT_EQ(NextTabStopFrom(-8.0f, 8.0f), -8.0f);
    EXPECT_EQ(NextTabStopFrom(-9.0f, 8.0f), -8.0f);
    EXPECT_EQ(NextTabStopFrom(8.0f, 8.0f), 16.0f);
}

TEST_F(GeneratorTest, TabSizesWithoutStopsKeepThePen)
{
    for (float tab : { 0.0f, -8.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        TextMeshGenerator2* g = Make("a\tb", 0, 0.0f, tab);
        EXPECT_EQ(Describe(g->GetCursorPositions()), Describe(V2({ 0, 0, 6, 0, 6, 0, 11, 0 }))) << tab;
    }
}

TEST_F(GeneratorTest, NineAlignments)
{
    // "a\nbb": lines 6 and 10 wide, two lines of 12.
    const Rectf rect(10, 20, 100, 50);
    const struct
    {
        int alignment;
        float firstLineX, secondLineX, boundsX;
        Vector2f offset;
    } cases[] = {
        { 0, 0, 0, 0, Vector2f(10, 20) },       { 1, -3, -5, -5, Vector2f(60, 20) },
        { 2, -6, -10, -10, Vector2f(110, 20) }, { 3, 0, 0, 0, Vector2f(10, 33) },
        { 4, -3, -5, -5, Vector2f(60, 33) },    { 5, -6, -10, -10, Vector2f(110, 33) },
        { 6, 0, 0, 0, Vector2f(10, 46) },       { 7, -3, -5, -5, Vector2f(60, 46) },
        { 8, -6, -10, -10, Vector2f(110, 46) },
        // Stored as given, laid out as upper left.
        { 12, 0, 0, 0, Vector2f(10, 20) },      { -1, 0, 0, 0, Vector2f(10, 20) },
        { 65535, 0, 0, 0, Vector2f(10, 20) },
    };
    for (const auto& c : cases)
    {
        TextMeshGenerator2* g = Make("a\nbb", c.alignment);
        EXPECT_EQ(g->GetAlignment(), c.alignment);
        EXPECT_EQ(g->GetCursorPositions()[0].x, c.firstLineX) << c.alignment;
        EXPECT_EQ(g->GetCursorPositions()[2].x, c.secondLineX) << c.alignment;
        EXPECT_EQ(g->GetBounds().x, c.boundsX) << c.alignment;
        EXPECT_EQ(g->GetBounds().width, 10.0f);
        const Vector2f offset = g->GetTextOffset(rect);
        EXPECT_EQ(offset, c.offset) << c.alignment;
        EXPECT_EQ(g->GetCursorPosition(rect, 2), g->GetCursorPositions()[2] + c.offset);
    }
}

TEST_F(GeneratorTest, CursorPositionAndIndex)
{
    TextMeshGenerator2* g = Make("a\nbb");
    const Rectf rect(0, 0, 100, 100);
    EXPECT_EQ(g->GetCursorPosition(rect, -4), Vector2f(0, 0));
    EXPECT_EQ(g->GetCursorPosition(rect, 99), Vector2f(10, 12)) << "past the end: the end of the text";
    const struct
    {
        Vector2f point;
        int index;
    } cases[] = {
        { Vector2f(-5, 5), 0 },   // left of the first character
        { Vector2f(1, 3), 0 },
        { Vector2f(4, 3), 1 },    // nearer the end of a
        { Vector2f(20, 3), 1 },   // right of the first line: its end
        { Vector2f(7, 14), 3 },   // between the b's
        { Vector2f(2, 14), 2 },
        { Vector2f(9, 14), 4 },
        { Vector2f(2, 100), 4 },  // below the last line: the last index
        { Vector2f(2, -30), 0 },  // above the text
    };
    for (const auto& c : cases)
        EXPECT_EQ(g->GetCursorIndex(rect, c.point), c.index) << c.point.x << "," << c.point.y;
    // The rectangle's offset comes off the point first.
    EXPECT_EQ(g->GetCursorIndex(Rectf(100, 200, 10, 10), Vector2f(107, 214)), 3);
}

TEST_F(GeneratorTest, LengthCap)
{
    for (int length : { 16382, 16383, 20000 })
    {
        TextMeshGenerator2* g = Make(std::string((size_t)length, 'a'));
        EXPECT_EQ(g->GetMesh()->GetVertexCount(), 4u * 16383) << length;
        EXPECT_EQ(g->GetCursorPositions().size(), 16383u) << length;
        EXPECT_EQ(g->GetMesh()->GetTotalIndexCount(), 6u * 16382);
        EXPECT_EQ(g->GetText().length, length) << "the whole text is kept";
        // Cursor queries stay within what was laid out.
        EXPECT_EQ(g->GetCursorPosition(Rectf(0, 0, 0, 0), length), Vector2f(6.0f * 16382, 0)) << length;
        EXPECT_EQ(g->GetCursorPosition(Rectf(0, 0, 0, 0), 16382), Vector2f(6.0f * 16382, 0));
        EXPECT_LE(g->GetCursorIndex(Rectf(0, 0, 0, 0), Vector2f(1e9f, 0)), 16382);
    }
}

TEST_F(GeneratorTest, CacheHitsAndAlignmentWildcard)
{
    TextMeshGenerator2* first = Make("ab", 4);
    EXPECT_EQ(Make("ab", 4), first);
    EXPECT_EQ(Make("ab", TextMeshGenerator2::kAnyAlignment), first) << "9 matches any alignment";
    EXPECT_NE(Make("ab", 5), first);
    EXPECT_NE(Make("abc", 4), first);
    EXPECT_NE(Make("ab", 4, 30.0f), first);
    EXPECT_NE(Make("ab", 4, 0.0f, 4.0f), first);
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 5u);

    // Made with 9: laid out and stored as upper left.
    TextMeshGenerator2* any = Make("a\nbb", TextMeshGenerator2::kAnyAlignment);
    EXPECT_EQ(any->GetAlignment(), 0);
    EXPECT_EQ(any->GetCursorPositions()[2].x, 0.0f);
    EXPECT_EQ(Make("a\nbb", 0), any);

    // Size and style of a static font are dropped, with one warning for the new entry.
    {
        LogCapture log;
        units = Units("ab");
        const UTF16String text(units.data(), (int)units.size());
        EXPECT_EQ(TextMeshGenerator2::Get(text, font, 4, 0, 8, 14, 1), first);
        EXPECT_EQ(log.Count(), 0u) << "a hit makes nothing new";
        TextMeshGenerator2* other = TextMeshGenerator2::Get(text, font, 3, 0, 8, 14, 1);
        EXPECT_EQ(other->GetFontSize(), 0);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].line, 65);
        EXPECT_EQ(log.Entries()[0].type, kLogTypeWarning);
        EXPECT_EQ(log.Entries()[0].file, "Runtime/GUI/TextMeshGenerator2");
    }
}

TEST_F(GeneratorTest, UnusedEntriesGoAfterSixFrames)
{
    TimeManager& time = GetTimeManager();
    TextMeshGenerator2* kept = Make("kept");
    Make("dropped");
    Make("late");
    for (int frame = 1; frame <= 5; ++frame)
    {
        time.Update();
        Make("kept");
        if (frame == 3)
            Make("late");
        TextMeshGenerator2::GarbageCollect();
        EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 3u) << frame;
    }
    time.Update();
    TextMeshGenerator2::GarbageCollect();
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 2u) << "unused for 6 frames";
    EXPECT_EQ(Make("kept"), kept);
    for (int frame = 0; frame < 2; ++frame)
        time.Update();
    TextMeshGenerator2::GarbageCollect();
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 2u) << "late was used 5 frames ago";
    time.Update();
    TextMeshGenerator2::GarbageCollect();
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 1u);
    // Drawing counts as use.
    RecordingGfxDevice device;
    ScopedGfxDevice scope(device);
    for (int frame = 0; frame < 6; ++frame)
        time.Update();
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    kept->Render(channels);
    EXPECT_EQ(device.CountCalls("VBO.DrawVBO"), 1);
    TextMeshGenerator2::GarbageCollect();
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 1u);
    EXPECT_EQ(kept->GetLastUsedFrame(), time.GetFrameCount());
    // The cached mesh's buffer belongs to this device: it goes before the device does.
    TextMeshGenerator2::FlushCache();
}

TEST_F(GeneratorTest, FontsReloadingFlushTheCache)
{
    Make("ab");
    ASSERT_EQ(TextMeshGenerator2::GetCacheSize(), 1u);
    font->PostLoad(1);
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 0u);
}

TEST_F(GeneratorTest, WithoutAnyFontNothingIsDrawn)
{
    units = Units("ab\tc");
    TextMeshGenerator2* g = TextMeshGenerator2::Get(UTF16String(units.data(), 4), nullptr, 4, 10, 8, 0, 0);
    EXPECT_EQ(g->GetFont(), nullptr);
    EXPECT_EQ(g->GetMesh()->GetVertexCount(), 20u);
    // Only the tab moves the pen: its stop at 8 is the line's width.
    EXPECT_EQ(Describe(g->GetBounds()), Describe(Rectf(-4, 0, 8, 0)));
}

TEST(UTF16StringTest, ViewsCopiesAndEquality)
{
    uint16_t units[] = { 'a', 'b', 'c' };
    const UTF16String view(units, 3);
    EXPECT_EQ(view.data, units);
    EXPECT_FALSE(view.owns);
    const UTF16String copy(view);
    EXPECT_TRUE(copy.owns);
    EXPECT_NE(copy.data, units);
    EXPECT_TRUE(copy == view);
    units[2] = 'x';
    EXPECT_FALSE(copy == view);
    EXPECT_FALSE(copy == UTF16String(units, 2));

    const UTF16String empty(nullptr, 0);
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(empty.length, 0);
    const UTF16String emptyCopy(UTF16String(units, 0));
    EXPECT_FALSE(emptyCopy.owns);
    EXPECT_EQ(emptyCopy.data, nullptr);
    EXPECT_TRUE(emptyCopy == empty);
    // A view without data equals any text of its length.
    UTF16String noData;
    noData.length = 3;
    EXPECT_TRUE(copy == noData);
    noData.length = 0;

    UTF16String assigned;
    assigned = copy;
    EXPECT_TRUE(assigned.owns);
    EXPECT_TRUE(assigned == copy);
}

// The native GUI style drawn on the recording device over the hand-made
// "Pixel" font: which state draws, the two pixel snappings, background and
// content rectangles for each image position and alignment, text-field
// selections, composition underlines and cursors, and the measuring calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "External/vorlex/Library/ShaderLibrary.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIClipState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"
#include "Tests/Support/GUIDrawRecording.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Draws a GUI style on a recording device and compares the quads, colours and text positions it
// leaves with values worked out by hand or by the text generator. The fixture supplies the device,
// a style, its font and white textures, and puts the GUI's global colours and enabled flag back
// before each test. A test sets fields of the style, calls it, then reads filled rectangles
// through Quads and text positions through TextOrigins. Both readers see what was recorded since
// the last ClearCalls, so tests that draw repeatedly look at the last quad, compare counts or
// clear first.
void FillWhite(Texture2D*, uint8_t* pixel, int, int, int, int)
{
    // Four bytes, one for each channel of the RGBA32 format NewTexture asks for.
    pixel[0] = pixel[1] = pixel[2] = pixel[3] = 255;
}

// Rectangles are compared as text, so a failure prints both of them, and %g keeps six significant
// digits, which hides the last bits of float rounding.
std::string Describe(const Rectf& r)
{
    // Adding 0.0f turns a negative zero into a positive one; otherwise "-0" and "0" would count as
    // different.
    return FormatString("(%g, %g, %g, %g)", r.x + 0.0f, r.y + 0.0f, r.width + 0.0f, r.height + 0.0f);
}

// The texture drawer puts corners on whole pixels.
Rectf Snapped(const Rectf& r)
{
    // Corners are rounded half up and the size is the distance between the rounded corners, not
    // the rounded size. With x 10.4 and width 100.3 the left edge goes to 10 and the right edge,
    // 110.7, to 111, which gives a width of 101.
    const float x = std::floor(r.x + 0.5f), y = std::floor(r.y + 0.5f);
    return Rectf(x, y, std::floor(r.x + r.width + 0.5f) - x, std::floor(r.y + r.height + 0.5f) - y);
}

// The pen origins of the text draws: the translation of each view matrix
// set right before a mesh draw.
std::vector<Vector2f> TextOrigins(RecordingGfxDevice& device)
{
    // One entry per mesh draw, in drawing order. A view matrix stays in force until the next one
    // is set, so several draws may share the same origin.
    std::vector<Vector2f> origins;
    std::string lastView;
    for (const std::string& call : device.Calls())
    {
        // A search from the back limited to position 0 can match just at the start of the string,
        // so this is a prefix test.
        if (call.rfind("SetViewMatrix(", 0) == 0)
            lastView = call;
        else if (call.rfind("VBO.DrawVBO", 0) == 0 || call.rfind("DrawMesh", 0) == 0)
        {
            // Zeroed because a draw recorded before any view matrix leaves lastView empty; the
            // scan then stores nothing and the origin reads as (0, 0).
            float m[16] = {};
            std::sscanf(lastView.c_str(),
                        "SetViewMatrix([%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f])", &m[0], &m[1], &m[2],
                        &m[3], &m[4], &m[5], &m[6], &m[7], &m[8], &m[9], &m[10], &m[11], &m[12], &m[13], &m[14],
                        &m[15]);
            // The matrix is listed column by column, so elements 12 and 13 are the x and y of the
            // translation.
            origins.push_back(Vector2f(m[12], m[13]));
        }
    }
    return origins;
}

// Owns what the tests share. The font and textures are raw pointers released in TearDown, while
// the device and style are built anew with the fixture object for each test.
class GUIStyleTest : public ::testing::Test
{
protected:
    // Runs once, before the first SetUp, because SetUp already asks for the GUI materials and
    // these need their shaders.
    static void SetUpTestSuite()
    {
        InitializeShaderLibrary();
        SetGUIShaderLookup(&ShaderFromContent);
    }

    void SetUp() override
    {
        // Colours and the enabled flag are global, and several tests leave them changed, so they
        // are set here and not once for the suite.
        SetGUIColor(ColorRGBAf(1, 1, 1, 1));
        SetGUIBackgroundColor(ColorRGBAf(1, 1, 1, 1));
        SetGUIContentColor(ColorRGBAf(1, 1, 1, 1));
        SetGUIEnabled(true);
        font = NewPixelFont();
        style.m_Font = PPtr<Font>(font);
        // The white texture of cursors and selections.
        InitializeBuiltinTextures();
        // A fatal assertion in SetUp keeps the test body from running, so a missing material shows
        // up here and not as a puzzling draw result later.
        ASSERT_NE(nullptr, GetGUIBlendMaterial());
        ASSERT_NE(nullptr, GetGUITextMaterial());
        // Drops whatever the setup itself recorded, so that counts such as "one quad" cover the
        // test's own drawing.
        device.ClearCalls();
    }
    void TearDown() override
    {
        for (Texture2D* texture : textures)
            DestroySingleObject(texture);
        // The cached generators were made with this test's font, so they go before the font does.
        TextMeshGenerator2::FlushCache();
        DestroyTestFont(font);
    }

    // The texture is noted in the list that TearDown destroys, so a test may pass the result
    // straight to a draw call and must not destroy it itself.
    Texture2D* NewTexture(int width, int height)
    {
        Texture2D* texture = CreateBuiltinTexture2D(width, height, kTexFormatRGBA32, &FillWhite, false);
        textures.push_back(texture);
        return texture;
    }

    // The code units are kept in the fixture and not in a local, so the pointer given to
    // UTF16String outlives the return. It lasts until the next Text call refills the buffer, so a
    // string from an earlier call must not be used after that.
    UTF16String Text(const std::string& text)
    {
        units = Units(text);
        return UTF16String(units.data(), (int)units.size());
    }

    // The generator's size of the text in the style's font.
    Rectf Bounds(const std::string& text)
    {
        // A separate buffer, so that measuring leaves a string obtained from Text intact. The
        // style's alignment is read at the time of the call.
        std::vector<uint16_t> u = Units(text);
        return TextMeshGenerator2::Get(UTF16String(u.data(), (int)u.size()), font, style.m_Alignment, 0, 16, 0, 0)
            ->GetBounds();
    }

    // Must stay declared ahead of scoped, which is constructed from it. Members are destroyed in
    // reverse order, so the device also outlives scoped.
    RecordingGfxDevice device;
    ScopedGfxDevice scoped{ device };
    GUIStyle style;
    Font* font = nullptr;
    std::vector<Texture2D*> textures;
    std::vector<uint16_t> units;
};

// All usable states get the same texture, so the choice is recognised by the address of the
// returned state and not by its background.
TEST_F(GUIStyleTest, OnlyStatesWithABackgroundAreChosen)
{
    Texture2D* texture = NewTexture(4, 4);
    const struct
    {
        // Two rows show how falling back works. With "N---N---", hover and on, the on-hover state
        // has no background and on normal is taken. With "NH------", hover and on, none of the on
        // states is usable and the result is normal, not hover.
        const char* name;
        // Which of normal, hover, active, focused, on normal, on hover, on active, on focused have a background.
        const char* usable;
        bool hover, active, on, focus, enabled;
        const char* expected;
    } cases[] = {
        { "hover without background", "N-------", true, false, false, false, true, "normal" },
        { "hover", "NH------", true, false, false, false, true, "hover" },
        { "active needs hover", "NHA-----", false, true, false, false, true, "normal" },
        { "active and hover", "NHA-----", true, true, false, false, true, "active" },
        { "focus", "NH-F----", false, false, false, true, true, "focused" },
        { "focus falls back to hover", "NH------", false, false, false, true, true, "hover" },
        { "active beats focus", "NHAF----", true, true, false, true, true, "active" },
        { "disabled", "NHAF----", true, true, false, true, false, "normal" },
        { "nothing usable", "--------", true, false, false, false, true, "normal" },
        { "on hover", "N---NH--", true, false, true, false, true, "on hover" },
        { "on without on states", "NH------", true, false, true, false, true, "normal" },
        { "on hover without background", "N---N---", true, false, true, false, true, "on normal" },
        { "on disabled", "N---NHAF", true, true, true, true, false, "on normal" },
        { "on focus", "N---N--F", false, false, true, true, true, "on focused" },
        { "on active", "N---NHA-", true, true, true, false, true, "on active" },
    };
    // The order here, the order of names and the character positions in usable must agree, as one
    // index serves all three.
    GUIStyleState* states[] = { &style.m_Normal,   &style.m_Hover,   &style.m_Active,   &style.m_Focused,
                                &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused };
    const char* names[] = { "normal", "hover", "active", "focused", "on normal", "on hover", "on active", "on focused" };
    for (const auto& c : cases)
    {
        // Each row writes all eight backgrounds, so nothing carries over from the row before.
        for (int i = 0; i < 8; ++i)
            states[i]->background = PPtr<Texture2D>(c.usable[i] != '-' ? texture : nullptr);
        // The disabled rows work through the global flag; SelectState has no argument for it.
        SetGUIEnabled(c.enabled);
        const GUIStyleState& chosen = style.SelectState(c.hover, c.active, c.on, c.focus);
        // Stays "?" if the returned reference is none of this style's own states, for instance a
        // copy, and the comparison then fails.
        std::string name = "?";
        for (int i = 0; i < 8; ++i)
            if (&chosen == states[i])
                name = names[i];
        EXPECT_EQ(c.expected, name) << c.name;
    }
}

// With an empty text and no image, each call leaves a single quad, the background, whose rectangle
// shows the snapping directly.
TEST_F(GUIStyleTest, DrawSnapsEdgesAndTextSelectionSnapsSizes)
{
    style.m_Normal.background = PPtr<Texture2D>(NewTexture(8, 8));
    style.Draw(Rectf(10.4f, 10.6f, 100.3f, 20.2f), UTF16String(), nullptr, false, false, false, false);
    style.DrawWithTextSelection(Rectf(10.4f, 10.6f, 100.3f, 20.2f), UTF16String(), nullptr, false, false, false,
                                false, false, 0, 0, ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1));
    const std::vector<DrawnQuad> quads = Quads(device);
    ASSERT_EQ(2u, quads.size());
    // Draw rounds the edges: left 10.4 to 10, right 110.7 to 111, top 10.6 to 11 and bottom 30.8
    // to 31, hence 101 by 20.
    EXPECT_EQ(Describe(Rectf(10, 11, 101, 20)), Describe(quads[0].rect));
    // With text selection the size is rounded by itself, 100.3 to 100, so the same input comes out
    // one pixel narrower.
    EXPECT_EQ(Describe(Rectf(10, 11, 100, 20)), Describe(quads[1].rect));

    // Fixed sizes replace the rectangle's.
    style.m_FixedWidth = 30;
    style.m_FixedHeight = 7;
    // The x of 0.5 checks that halves round up, to 1.
    style.Draw(Rectf(0.5f, 0, 100, 100), UTF16String(), nullptr, false, false, false, false);
    EXPECT_EQ(Describe(Rectf(1, 0, 30, 7)), Describe(Quads(device).back().rect));
}

TEST_F(GUIStyleTest, TheBackgroundReachesOverTheOverflowWithItsBordersAndColours)
{
    style.m_Normal.background = PPtr<Texture2D>(NewTexture(16, 16));
    style.m_Overflow = RectOffset(2, 3, 4, 5);
    style.m_Border = RectOffset(4, 4, 4, 4);
    const struct
    {
        const char* name;
        ColorRGBAf color, background;
        bool enabled;
        // The GUI colour times the background colour, channel by channel, and half the alpha when
        // disabled. In the tinted row red is 1 * 0.5 and green 0.5 * 1, and 0.5 becomes 128 in a
        // byte.
        ColorRGBA32 expected;
    } cases[] = {
        { "white", ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1), true, ColorRGBA32(255, 255, 255, 255) },
        { "tinted", ColorRGBAf(1, 0.5f, 1, 1), ColorRGBAf(0.5f, 1, 1, 0.5f), true, ColorRGBA32(128, 128, 255, 128) },
        { "disabled", ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1), false, ColorRGBA32(255, 255, 255, 128) },
    };
    for (const auto& c : cases)
    {
        SetGUIColor(c.color);
        SetGUIBackgroundColor(c.background);
        SetGUIEnabled(c.enabled);
        style.Draw(Rectf(10, 20, 50, 30), UTF16String(), nullptr, false, false, false, false);
        const DrawnQuad quad = Quads(device).back();
        // The overflow is given as left, right, top, bottom: x is 10 - 2, y is 20 - 4, the width
        // 50 + 2 + 3 and the height 30 + 4 + 5.
        EXPECT_EQ(Describe(Rectf(8, 16, 55, 39)), Describe(quad.rect)) << c.name;
        // Borders on all four sides cut the quad into nine parts, a grid of four by four vertices.
        EXPECT_EQ(16, quad.vertexCount) << c.name;
        EXPECT_EQ(c.expected, quad.color) << c.name;
    }
}

TEST_F(GUIStyleTest, ImageLeftOfTheTextScalesToFitAndTheTextFollowsOnePixelOn)
{
    // Content 80 x 32 after padding; the 64 x 64 image scales by 0.5.
    style.m_Padding = RectOffset(5, 5, 4, 4);
    style.m_ImagePosition = GUIStyle::kImageLeft;
    Texture2D* image = NewTexture(64, 64);
    const Rectf bounds = Bounds("ab");
    // The scaled image takes 32 of the 80 pixels, which leaves 48 beside it. A wider text would
    // not fit there and the placement expected below would not hold.
    ASSERT_LE(bounds.width, 48);
    style.Draw(Rectf(0, 0, 90, 40), Text("ab"), image, false, false, false, false);
    const std::vector<DrawnQuad> quads = Quads(device);
    ASSERT_EQ(1u, quads.size());
    EXPECT_EQ(Describe(Rectf(5, 4, 32, 32)), Describe(quads[0].rect));
    // The text's rectangle starts 33 pixels right of the content origin.
    TextMeshGenerator2* g = style.GetGenerator(Rectf(0, 0, 90, 40), Text("ab"), image);
    // The text is centred on the height of the image: a text 12 pixels high starts at 4 + (32 -
    // 12) * 0.5 = 14.
    const Rectf textRect(5 + 33, 4 + (32 - bounds.height) * 0.5f, bounds.width, bounds.height);
    const std::vector<Vector2f> origins = TextOrigins(device);
    ASSERT_FALSE(origins.empty());
    // GetTextOffset turns a text rectangle into the pen origin, so the test checks the rectangle
    // the style chose without knowing the font's metrics.
    EXPECT_EQ(g->GetTextOffset(textRect).x, origins[0].x);
    EXPECT_EQ(g->GetTextOffset(textRect).y, origins[0].y);
}

TEST_F(GUIStyleTest, ContentIsPlacedByImagePositionAndAlignment)
{
    // The 20 x 10 image leaves 80 pixels free across and 50 down. Alignment 5 is column 2 of row
    // 1, so x is 10 + 80 and y is 20 + 25.
    const Rectf rect(10, 20, 100, 60);
    Texture2D* image = NewTexture(20, 10);
    const struct
    {
        int imagePosition;
        int alignment;
        bool withText;
        Rectf expectedImage;
    } cases[] = {
        { GUIStyle::kImageOnly, 0, false, Rectf(10, 20, 20, 10) },
        { GUIStyle::kImageOnly, 1, false, Rectf(50, 20, 20, 10) },
        { GUIStyle::kImageOnly, 2, false, Rectf(90, 20, 20, 10) },
        { GUIStyle::kImageOnly, 3, false, Rectf(10, 45, 20, 10) },
        { GUIStyle::kImageOnly, 4, false, Rectf(50, 45, 20, 10) },
        { GUIStyle::kImageOnly, 5, false, Rectf(90, 45, 20, 10) },
        { GUIStyle::kImageOnly, 6, false, Rectf(10, 70, 20, 10) },
        { GUIStyle::kImageOnly, 7, false, Rectf(50, 70, 20, 10) },
        { GUIStyle::kImageOnly, 8, false, Rectf(90, 70, 20, 10) },
        // Stored alignments outside 0-8 lay out as upper left.
        { GUIStyle::kImageOnly, 9, false, Rectf(10, 20, 20, 10) },
        { GUIStyle::kImageOnly, -4, false, Rectf(10, 20, 20, 10) },
        { GUIStyle::kImageOnly, 1000000, false, Rectf(10, 20, 20, 10) },
        { GUIStyle::kImageLeft, 4, false, Rectf(50, 45, 20, 10) },
        { GUIStyle::kImageAbove, 4, false, Rectf(50, 45, 20, 10) },
    };
    for (const auto& c : cases)
    {
        style.m_ImagePosition = c.imagePosition;
        style.m_Alignment = c.alignment;
        style.Draw(rect, UTF16String(), image, false, false, false, false);
        EXPECT_EQ(Describe(c.expectedImage), Describe(Quads(device).back().rect))
            << c.imagePosition << ", " << c.alignment;
        // A stored value outside the range is dealt with during layout and not written back, so
        // the field keeps what it was given.
        EXPECT_EQ(c.alignment, style.m_Alignment);
    }

    // An image larger than the content: only image-only has no lower limit on
    // the scale, and every position keeps the aspect.
    Texture2D* wide = NewTexture(400, 100);
    // The 400 x 100 image in a 100 x 60 content is limited by its width: the scale is 0.25, the
    // smaller of 0.25 and 0.6, which gives 100 x 25.
    style.m_Alignment = 0;
    for (int position : { GUIStyle::kImageLeft, GUIStyle::kImageAbove, GUIStyle::kImageOnly })
    {
        style.m_ImagePosition = position;
        style.Draw(rect, UTF16String(), wide, false, false, false, false);
        EXPECT_EQ(Describe(Rectf(10, 20, 100, 25)), Describe(Quads(device).back().rect)) << position;
    }
}

TEST_F(GUIStyleTest, TextIsPlacedByAlignmentAndTheImageAboveIsCentred)
{
    const Rectf rect(0, 0, 120, 60);
    const Rectf bounds = Bounds("abc");
    style.m_ImagePosition = GUIStyle::kTextOnly;
    for (int alignment = 0; alignment < 9; ++alignment)
    {
        style.m_Alignment = alignment;
        // Without clearing, the origins of earlier alignments would be counted too and the check
        // for a single draw would fail.
        device.ClearCalls();
        style.Draw(rect, Text("abc"), nullptr, false, false, false, false);
        // The remainder by three is the column and the quotient the row, and half of each is the
        // share of the free space put before the text: 0, 0.5 or 1.
        const float fx = (alignment % 3) * 0.5f, fy = (alignment / 3) * 0.5f;
        // The placed corner is rounded to whole pixels, while the text keeps its measured size.
        const Rectf textRect(std::floor((120 - bounds.width) * fx + 0.5f), std::floor((60 - bounds.height) * fy + 0.5f),
                             bounds.width, bounds.height);
        TextMeshGenerator2* g = style.GetGenerator(rect, Text("abc"), nullptr);
        const std::vector<Vector2f> origins = TextOrigins(device);
        ASSERT_EQ(1u, origins.size()) << alignment;
        EXPECT_EQ(g->GetTextOffset(textRect).x, origins[0].x) << alignment;
        EXPECT_EQ(g->GetTextOffset(textRect).y, origins[0].y) << alignment;
    }

    style.m_Alignment = 0;
    style.m_ImagePosition = GUIStyle::kImageAbove;
    Texture2D* image = NewTexture(8, 6);
    device.ClearCalls();
    style.Draw(rect, Text("abc"), image, false, false, false, false);
    // Image and text form one block as wide as the wider of them, and each is centred inside it.
    // Beside a text 20 pixels wide, the 8 pixel image would start at 6.
    const float cw = std::max(8.0f, bounds.width);
    EXPECT_EQ(Describe(Rectf(std::floor((cw - 8) * 0.5f + 0.5f), 0, 8, 6)), Describe(Quads(device).back().rect));
    // The text begins right under the image, at its height of 6, with no gap between them.
    const Rectf textRect(std::floor((cw - bounds.width) * 0.5f + 0.5f), 6, bounds.width, bounds.height);
    const std::vector<Vector2f> origins = TextOrigins(device);
    ASSERT_EQ(1u, origins.size());
    EXPECT_EQ(style.GetGenerator(rect, Text("abc"), image)->GetTextOffset(textRect).y, origins[0].y);
}

TEST_F(GUIStyleTest, ContentAndTextColoursAndTheClipRectangleAreRestored)
{
    style.m_Normal.textColor = ColorRGBAf(1, 0, 0, 1);
    SetGUIColor(ColorRGBAf(1, 1, 0.5f, 1));
    SetGUIContentColor(ColorRGBAf(0.5f, 1, 1, 1));
    SetGUIEnabled(false);
    style.m_ImagePosition = GUIStyle::kImageLeft;
    style.m_TextClipping = 1;
    // Differs from the style's own rectangle, so a clip rectangle left behind by the clipped text
    // would show in the comparison after the draw.
    SetGUIClipRect(Rectf(0, 0, 30, 30));
    // The text is taller than the content, so it is clipped.
    style.Draw(Rectf(0, 0, 40, 2), Text("abcabc"), NewTexture(4, 4), false, false, false, false);
    ASSERT_EQ(1u, Quads(device).size());
    // GUI colour times content colour is (0.5, 1, 0.5, 1), and the disabled GUI halves the alpha.
    // The red text colour does not tint the image.
    EXPECT_EQ(ColorRGBA32(128, 255, 128, 128), Quads(device).back().color);
    EXPECT_EQ(Describe(Rectf(0, 0, 30, 30)), Describe(GetGUIClipRect()));
    // The material still holds the colour of the text draw: the image's tint multiplied by the red
    // text colour, which leaves (0.5, 0, 0, 0.5).
    const ColorRGBAf text = GetGUITextMaterial()->GetColor(GetShaderPropertyID("_Color"));
    EXPECT_FLOAT_EQ(0.5f, text.r);
    EXPECT_FLOAT_EQ(0.0f, text.g);
    EXPECT_FLOAT_EQ(0.5f, text.a);
}

TEST_F(GUIStyleTest, SelectionsCursorsAndCompositionsDrawWhereTheCursorsAre)
{
    const Rectf rect(10, 10, 200, 40);
    const float lineHeight = style.GetLineHeight();
    ASSERT_EQ(12, lineHeight);
    // Used by all the draws below, so Text must not be called again in this test.
    const UTF16String text = Text("abcab");
    const Vector2f p2 = style.GetCursorPixelPosition(rect, text, nullptr, 2);
    const Vector2f p5 = style.GetCursorPixelPosition(rect, text, nullptr, 5);
    // Red for the cursor and blue for the selection, so the colour of a recorded quad tells which
    // of the two was drawn.
    auto draw = [&](int first, int last, bool composition) {
        device.GetRecordingDynamicVBO();
        style.DrawWithTextSelection(rect, text, nullptr, false, false, false, true, composition, first, last,
                                    ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1));
    };
    // Quads returns everything recorded so far, hence counts are compared before and after. The
    // text itself is not among the quads.
    size_t before = Quads(device).size();
    draw(2, 5, false);
    std::vector<DrawnQuad> quads = Quads(device);
    ASSERT_EQ(before + 1, quads.size());
    // One pixel wider than the distance between the two cursor positions, so the column of the end
    // cursor is covered too.
    EXPECT_EQ(Describe(Rectf(p2.x, p2.y, p5.x - p2.x + 1, lineHeight)), Describe(quads.back().rect));
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), quads.back().color);
    // Backwards: the same rectangle.
    draw(5, 2, false);
    EXPECT_EQ(Describe(quads.back().rect), Describe(Quads(device).back().rect));

    // A cursor; at the end of a text that fills its rectangle, one pixel further left.
    draw(2, 2, false);
    EXPECT_EQ(Describe(Rectf(p2.x, p2.y, 1, lineHeight)), Describe(Quads(device).back().rect));
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), Quads(device).back().color);
    // As wide as the cursor's x after the last character, which puts the end cursor exactly on the
    // right edge, where it would fall outside the rectangle.
    const Rectf tight(0, 0, style.GetCursorPixelPosition(Rectf(0, 0, 1000, 12), text, nullptr, 5).x, 12);
    const Vector2f end = style.GetCursorPixelPosition(tight, text, nullptr, 5);
    // Confirms that the cursor really reaches the edge; otherwise the shift by one pixel would not
    // be tested.
    ASSERT_GE(end.x, tight.x + tight.width);
    style.DrawWithTextSelection(tight, text, nullptr, false, false, false, true, false, 5, 5, ColorRGBAf(1, 0, 0, 1),
                                ColorRGBAf(0, 0, 1, 1));
    EXPECT_EQ(Describe(Rectf(end.x - 1, end.y, 1, lineHeight)), Describe(Quads(device).back().rect));
    style.DrawCursor(rect, text, nullptr, 2, ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(Describe(Rectf(p2.x, p2.y, 1, lineHeight)), Describe(Quads(device).back().rect));

    // A composition underlines the composed part in the text colour, then
    // the cursor stands at its end.
    style.m_Normal.textColor = ColorRGBAf(0, 1, 0, 1);
    before = Quads(device).size();
    draw(2, 5, true);
    quads = Quads(device);
    ASSERT_EQ(before + 2, quads.size());
    // At least one pixel thick: 12 * 0.03 is 0.36, so 1 applies. The underline ends at 0.95 of the
    // line height, 11.4 below the line's top. For a line top of 10 it runs from 20.4 to 21.4,
    // which snaps to the pixel row from 20 to 21.
    const float t = std::max(lineHeight * 0.03f, 1.0f);
    EXPECT_EQ(Describe(Snapped(Rectf(p2.x, p2.y + lineHeight * 0.95f - t, p5.x - p2.x + 1, t))),
              Describe(quads[before].rect));
    EXPECT_EQ(ColorRGBA32(0, 255, 0, 255), quads[before].color);
    // The cursor is drawn after the underline, so it is the second of the two new quads.
    EXPECT_EQ(Describe(Rectf(p5.x, p5.y, 1, lineHeight)), Describe(quads[before + 1].rect));

    // Nothing of it while the GUI is disabled.
    SetGUIEnabled(false);
    before = Quads(device).size();
    draw(2, 5, true);
    style.DrawCursor(rect, text, nullptr, 2, ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(before, Quads(device).size());
}

// The selection is passed backwards, from 10 to 1, so the bands also show that the ends are put in
// order before the rectangles are made.
TEST_F(GUIStyleTest, ASelectionOverSeveralLinesDrawsThreeBands)
{
    style.m_WordWrap = true;
    const Rectf rect(0, 0, 16, 100);
    const UTF16String text = Text("ab ab ab ab");
    const Vector2f p = style.GetCursorPixelPosition(rect, text, nullptr, 1);
    const Vector2f q = style.GetCursorPixelPosition(rect, text, nullptr, 10);
    // One 12 pixel line further down would leave no middle band, so the end must lie more than one
    // line below the start.
    ASSERT_GT(q.y, p.y + 12) << "the text must wrap over three lines";
    const size_t before = Quads(device).size();
    style.DrawWithTextSelection(rect, text, nullptr, false, false, false, true, false, 10, 1, ColorRGBAf(1, 1, 1, 1),
                                ColorRGBAf(1, 1, 1, 1));
    const std::vector<DrawnQuad> quads = Quads(device);
    ASSERT_EQ(before + 3, quads.size());
    // From the start cursor to the right edge of the rectangle.
    EXPECT_EQ(Describe(Rectf(p.x, p.y, 16 - p.x, 12)), Describe(quads[before].rect));
    // A single quad over the full width covers the lines in between. If the end is three lines
    // below the start, its height is 36 - 12 = 24.
    EXPECT_EQ(Describe(Rectf(0, p.y + 12, 16, q.y - p.y - 12)), Describe(quads[before + 1].rect));
    // From the left edge up to and including the end cursor's pixel column.
    EXPECT_EQ(Describe(Rectf(0, q.y, q.x + 1, 12)), Describe(quads[before + 2].rect));
}

TEST_F(GUIStyleTest, SizesFromTextImagePaddingAndFixedSizes)
{
    const Rectf ab = Bounds("ab");
    Texture2D* image = NewTexture(20, 30);
    style.m_Padding = RectOffset(1, 2, 3, 4);
    const struct
    {
        const char* name;
        int imagePosition;
        bool text, withImage;
        float fixedWidth, fixedHeight;
        // Padding adds 1 + 2 across and 3 + 4 down. Beside each other, the widths add up and the
        // taller height counts; above each other, the heights add up and the wider width counts.
        // An empty content still takes one 12 pixel line. A fixed size replaces the whole measure,
        // padding included, and 0 means not fixed.
        Vector2f expected;
    } cases[] = {
        { "text only", GUIStyle::kTextOnly, true, false, 0, 0, Vector2f(ab.width + 3, ab.height + 7) },
        { "text only with image", GUIStyle::kTextOnly, true, true, 0, 0, Vector2f(ab.width + 3, ab.height + 7) },
        { "image left", GUIStyle::kImageLeft, true, true, 0, 0, Vector2f(20 + ab.width + 3, 30 + 7) },
        { "image above", GUIStyle::kImageAbove, true, true, 0, 0, Vector2f(20 + 3, ab.height + 30 + 7) },
        { "image only", GUIStyle::kImageOnly, true, true, 0, 0, Vector2f(23, 37) },
        { "empty", GUIStyle::kImageLeft, false, false, 0, 0, Vector2f(3, 12 + 7) },
        { "fixed width", GUIStyle::kTextOnly, true, false, 50, 0, Vector2f(50, ab.height + 7) },
        { "both fixed", GUIStyle::kImageLeft, true, true, 50, 9, Vector2f(50, 9) },
    };
    for (const auto& c : cases)
    {
        style.m_ImagePosition = c.imagePosition;
        style.m_FixedWidth = c.fixedWidth;
        style.m_FixedHeight = c.fixedHeight;
        // The gap of one pixel that Draw puts between image and text is not part of the measured
        // width.
        const Vector2f size = style.CalcSize(c.text ? Text("ab") : UTF16String(), c.withImage ? image : nullptr);
        EXPECT_EQ(c.expected.x, size.x) << c.name;
        EXPECT_EQ(c.expected.y, size.y) << c.name;
    }
}

TEST_F(GUIStyleTest, HeightsForAWidthAndMinimumAndMaximumWidths)
{
    style.m_Padding = RectOffset(1, 2, 3, 4);
    Texture2D* image = NewTexture(20, 30);
    style.m_ImagePosition = GUIStyle::kImageAbove;
    // Stacked, the 12 pixel line and the 30 pixel image add up to 49 with the padding. Side by
    // side, the taller image alone decides, which gives 37.
    EXPECT_EQ(12 + 30 + 7, style.CalcHeight(Text("ab"), image, 100));
    style.m_ImagePosition = GUIStyle::kImageLeft;
    EXPECT_EQ(30 + 7, style.CalcHeight(Text("ab"), image, 100));
    // Word wrap over a narrow width: three lines.
    style.m_WordWrap = true;
    style.m_ImagePosition = GUIStyle::kTextOnly;
    // The width passed in includes the padding: 15 - 3 leaves 12 pixels for the text, and three
    // lines give 36 + 7 = 43.
    EXPECT_EQ(3 * 12 + 7, style.CalcHeight(Text("ab ab ab"), nullptr, 1 + 2 + 12));
    style.m_FixedHeight = 5;
    // A fixed height is returned as it is, without padding and whatever the width.
    EXPECT_EQ(5, style.CalcHeight(Text("ab"), nullptr, 100));
    style.m_FixedHeight = 0;

    const float wide = Bounds("abcabcabcabc").width;
    // The text must be wider than 32, or the limit expected for the minimum below could not be
    // told from the plain text width.
    ASSERT_GT(wide, 32);
    float minimum = 0, maximum = 0;
    style.CalcMinMaxWidth(Text("abcabcabcabc"), nullptr, &minimum, &maximum);
    // With word wrap the minimum stops at 32 plus 3 of padding, although this single word is
    // wider. Without it, further down, the minimum equals the maximum.
    EXPECT_EQ(32 + 3, minimum);
    EXPECT_EQ(wide + 3, maximum);
    style.m_WordWrap = false;
    style.CalcMinMaxWidth(Text("abcabcabcabc"), nullptr, &minimum, &maximum);
    EXPECT_EQ(wide + 3, minimum);
    style.m_ImagePosition = GUIStyle::kImageLeft;
    style.CalcMinMaxWidth(Text("ab"), image, &minimum, &maximum);
    EXPECT_EQ(Bounds("ab").width + 20 + 3, minimum);
    EXPECT_EQ(Bounds("ab").width + 20 + 3, maximum);
    style.m_ImagePosition = GUIStyle::kImageOnly;
    style.CalcMinMaxWidth(Text("ab"), image, &minimum, &maximum);
    EXPECT_EQ(23, minimum);
    EXPECT_EQ(23, maximum);
    style.m_FixedWidth = 44;
    style.CalcMinMaxWidth(Text("ab"), image, &minimum, &maximum);
    // The fixed width takes the place of both results, and the 3 pixels of padding are not added
    // to it.
    EXPECT_EQ(44, minimum);
    EXPECT_EQ(44, maximum);
}

// Has no expectations on the output: it passes if the calls return. The style has borders, a
// background and text clipping, so that the odd values reach those steps too.
TEST_F(GUIStyleTest, ScriptGivenRectanglesOfAnySizeDrawWithoutFault)
{
    style.m_Normal.background = PPtr<Texture2D>(NewTexture(8, 8));
    style.m_Border = RectOffset(2, 2, 2, 2);
    style.m_TextClipping = 1;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Besides NaN itself, -inf + inf gives NaN for the right edge, 3e38 + 3e38 overflows a float
    // to infinity, and the last rectangle has a negative width.
    for (const Rectf& r : { Rectf(nan, nan, nan, nan), Rectf(-inf, 0, inf, 10), Rectf(3e38f, -3e38f, 3e38f, 3e38f),
                            Rectf(0, 0, -1e30f, 1e30f) })
    {
        // The offset receives the same extreme values, so they enter the content layout by a
        // second way besides the rectangle.
        style.m_ContentOffset = Vector2f(r.x, r.height);
        style.Draw(r, Text("ab"), NewTexture(4, 4), true, true, false, true);
        style.DrawWithTextSelection(r, Text("ab ab"), nullptr, false, false, false, true, true, 0, 4,
                                    ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1));
        float minimum, maximum;
        style.CalcMinMaxWidth(Text("ab"), nullptr, &minimum, &maximum);
        style.CalcHeight(Text("ab"), nullptr, r.width);
    }
}
} // namespace

/*
 * Draws, measures and hit-tests boxes made of a background, text and an image. Drawing snaps the
 * rectangle to whole pixels, picks one of the style's states, then paints the background before
 * the content. Text layout comes from a generator obtained through GetGenerator, and the cursor
 * queries use the same look-up, so that cursor and glyph positions agree. The tints, the enabled
 * flag and the default font are globals read at the time of the call, so they must be set before a
 * style is drawn or measured.
 */
#include "Runtime/GUI/GUIStyle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/GUI/GUIClipState.h"
#include "Runtime/GUI/GUIDrawing.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The general tint goes into all that a style draws. The background tint is added for backgrounds,
// the content tint for text, images and composition underlines; cursor and selection take just the
// general one.
ColorRGBAf gGUIColor(1, 1, 1, 1);
ColorRGBAf gGUIBackgroundColor(1, 1, 1, 1);
ColorRGBAf gGUIContentColor(1, 1, 1, 1);
// While false, styles draw in their normal state at half alpha, and cursor, selection and
// composition are left out.
bool gGUIEnabled = true;
PPtr<Font> gDefaultStyleFont;
// Filled by GetCurrentFont the first time neither the style nor SetDefaultFont supplies a living
// font.
PPtr<Font> gBuiltinFont;

const float kTabSize = 16.0f;

// Horizontal and vertical placement of each alignment.
const float kAlignmentX[9] = { 0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 1 };
// The factor is the share of the free space put before the content: alignment 5 has 1 across and
// 0.5 down, so a 40 x 10 block in a 100 x 30 space starts at (60, 10).
const float kAlignmentY[9] = { 0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1 };

int ColorID()
{
    static const int id = GetShaderPropertyID("_Color");
    return id;
}

int MainTexID()
{
    static const int id = GetShaderPropertyID("_MainTex");
    return id;
}

// Alignments from skins and scripts outside 0-8 lay out as upper left.
int LayoutAlignment(int alignment)
{
    return alignment >= 0 && alignment < 9 ? alignment : 0;
}

// Halves go up for either sign, 2.5 to 3 and -2.5 to -2, so a shape keeps its size when it moves
// across zero.
float Round(float v)
{
    return std::floor(v + 0.5f);
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

ColorRGBAf Disabled(ColorRGBAf color)
{
    if (!gGUIEnabled)
        color.a *= 0.5f;
    return color;
}

// A state counts as present by its background alone; one that sets just a text colour is passed
// over by SelectState.
bool Usable(const GUIStyleState& state)
{
    return state.background.Dereference() != nullptr;
}

// The factor that fits a w x h image into the space, or 0 when it has no size.
float FitScale(float spaceWidth, float spaceHeight, float w, float h)
{
    // Written as negated comparisons so that a NaN size also ends here instead of reaching the
    // division.
    if (!(w > 0.0f) || !(h > 0.0f))
        return 0.0f;
    // The tighter direction wins, which keeps the proportions: a 200 x 200 image in a 100 x 50
    // space gives min(0.5, 0.25) = 0.25. The result may exceed 1 or be negative, so callers limit
    // it.
    return std::min(spaceWidth / w, spaceHeight / h);
}

Shader* BuiltinGUIShader(const char* name)
{
    return static_cast<Shader*>(GetBuiltinResourceManager().GetResource(ClassID(Shader), name));
}

GUIShaderLookup gShaderLookup = &BuiltinGUIShader;

// The slot holds an object reference, so a destroyed material dereferences to null and is made
// again. A missing shader leaves the slot empty, and the next call tries once more.
Zorva::Material* MakeGUIMaterial(PPtr<Zorva::Material>& slot, const char* shaderName)
{
    if (Zorva::Material* made = slot.Dereference())
        return made;
    InitializeGUIClipTexture();
    Shader* shader = gShaderLookup(shaderName);
    if (shader == nullptr)
        return nullptr;
    Zorva::Material* made = Zorva::Material::CreateFromShader(shader, 13);
    slot = PPtr<Zorva::Material>(made);
    return made;
}

// Restores the GUI clip rectangle it changed when it goes.
class ClipRectScope
{
public:
    // The rectangle to restore is taken here, so the scope has to be created before the clip is
    // changed and has to outlive the drawing that needs it.
    ClipRectScope() : m_Saved(GetGUIClipRect()), m_Changed(false) {}
    ~ClipRectScope()
    {
        if (m_Changed)
            SetGUIClipRect(m_Saved);
    }
    void Set(const Rectf& rect)
    {
        m_Changed = true;
        SetGUIClipRect(rect);
    }
    const Rectf& Saved() const { return m_Saved; }

private:
    Rectf m_Saved;
    bool m_Changed;
};

// The padded rectangle of a text field's selection or composition; with
// text clipping it also becomes the GUI clip rectangle for the scope.
Rectf TextFieldContent(const GUIStyle& style, const Rectf& rect, ClipRectScope& clip)
{
    // Without text clipping the plain padded rectangle is returned and no offset is applied; with
    // clipping the caller gets the cut and shifted one, and draws its line ends against that.
    Rectf content = style.m_Padding.Remove(rect);
    if (style.m_TextClipping != 0)
    {
        content.Intersect(clip.Saved());
        content.x += style.m_ContentOffset.x + style.m_ClipOffset.x;
        content.y += style.m_ContentOffset.y + style.m_ClipOffset.y;
        clip.Set(content);
    }
    return content;
}

// Draws nothing when the material or the texture cannot be had.
void DrawFlatRectangle(const Rectf& rect, const ColorRGBAf& color)
{
    Zorva::Material* material = GetGUIBlendMaterial();
    Texture2D* white = GetDefaultDeviceTexture();
    if (material == nullptr || white == nullptr)
        return;
    DrawGUITextureNoBorder(rect, white, ToDeviceColor(color), material);
}
} // namespace

// Works on edges, so both sides move outwards: x 10, width 20 with left 3 and right 5 gives x 7,
// width 28.
Rectf RectOffset::Add(const Rectf& r) const
{
    const float x0 = r.x - left, y0 = r.y - top;
    const float x1 = r.x + r.width + right, y1 = r.y + r.height + bottom;
    return Rectf(x0, y0, x1 - x0, y1 - y0);
}

// Nothing clamps the result: a width of 10 with 8 removed on both sides becomes -6. Code that
// divides or scales by the padded size has to allow for that.
Rectf RectOffset::Remove(const Rectf& r) const
{
    const float x0 = r.x + left, y0 = r.y + top;
    const float x1 = r.x + r.width - right, y1 = r.y + r.height - bottom;
    return Rectf(x0, y0, x1 - x0, y1 - y0);
}

void SetGUIColor(const ColorRGBAf& color)
{
    gGUIColor = color;
}

void SetGUIBackgroundColor(const ColorRGBAf& color)
{
    gGUIBackgroundColor = color;
}

void SetGUIContentColor(const ColorRGBAf& color)
{
    gGUIContentColor = color;
}

const ColorRGBAf& GetGUIColor()
{
    return gGUIColor;
}

const ColorRGBAf& GetGUIBackgroundColor()
{
    return gGUIBackgroundColor;
}

const ColorRGBAf& GetGUIContentColor()
{
    return gGUIContentColor;
}

void SetGUIEnabled(bool enabled)
{
    gGUIEnabled = enabled;
}

bool GetGUIEnabled()
{
    return gGUIEnabled;
}

GUIShaderLookup SetGUIShaderLookup(GUIShaderLookup lookup)
{
    GUIShaderLookup previous = gShaderLookup;
    // Null puts the built-in look-up back, so gShaderLookup can be called without a check.
    // Materials already made keep their shader; the new look-up matters for those made later.
    gShaderLookup = lookup != nullptr ? lookup : &BuiltinGUIShader;
    return previous;
}

// One material is shared by all text, so DrawText sets its colour and texture anew before each
// use.
Zorva::Material* GetGUITextMaterial()
{
    static PPtr<Zorva::Material> material;
    return MakeGUIMaterial(material, "Internal-GUITextureClipText.shader");
}

Zorva::Material* GetGUIBlendMaterial()
{
    static PPtr<Zorva::Material> material;
    return MakeGUIMaterial(material, "Internal-GUITextureClip.shader");
}

Zorva::Material* GetGUIBlitMaterial()
{
    static PPtr<Zorva::Material> material;
    return MakeGUIMaterial(material, "Internal-GUITextureBlit.shader");
}

void DrawGUITextureWithClipMaterial(const Rectf& rect, Texture* texture, int left, int right, int top, int bottom,
                                    const ColorRGBAf& color)
{
    Zorva::Material* material = GetGUIBlendMaterial();
    if (material == nullptr || texture == nullptr)
        return;
    DrawGUITextureFullSource(rect, texture, left, right, top, bottom, ToDeviceColor(color), material);
}

// Null selects the engine's default font at the time of the call.
void GUIStyle::SetDefaultFont(Font* font)
{
    if (font == nullptr)
        font = ::GetDefaultFont();
    gDefaultStyleFont = PPtr<Font>(font);
}

// Tries the style's own font, the one from SetDefaultFont, the cached built-in one and last a
// fresh look-up. Each reference is dereferenced again on every call, so a destroyed font falls
// through to the next choice. The result may be null, after a log message.
Font* GUIStyle::GetCurrentFont() const
{
    if (Font* font = m_Font.Dereference())
        return font;
    if (Font* font = gDefaultStyleFont.Dereference())
        return font;
    if (Font* font = gBuiltinFont.Dereference())
        return font;
    if (Font* font = ::GetDefaultFont())
    {
        gBuiltinFont = PPtr<Font>(font);
        return font;
    }
    LogMessage("Couldn't load default font or font material!", 0, ZORVA_SOURCE_FILE, kNoFontLine, kLogModeLog, 0, 0);
    return nullptr;
}

// The caller must handle null, which a word-wrapped style showing just its image returns. Text
// that does not wrap is laid out with a wrap width of 0, so the rectangle has no effect on it.
TextMeshGenerator2* GUIStyle::GetGenerator(const Rectf& rect, const UTF16String& text, Texture* image)
{
    Font* font = GetCurrentFont();
    if (!m_WordWrap)
        return TextMeshGenerator2::Get(text, font, m_Alignment, 0.0f, kTabSize, m_FontSize, m_FontStyle);
    if (m_ImagePosition == kImageOnly)
        return nullptr;
    float wrapWidth = rect.width - m_Padding.left - m_Padding.right;
    if (m_ImagePosition == kImageLeft && image != nullptr)
    {
        const Rectf content = m_Padding.Remove(rect);
        const float iw = (float)image->GetDataWidth(), ih = (float)image->GetDataHeight();
        const float s = Clamp01(FitScale(content.width, content.height, iw, ih));
        // The wrap width gives up the room the scaled image takes. With a 180 x 40 content area
        // and an 80 x 80 image the scale is min(2.25, 0.5) = 0.5, so 40 goes to the image and the
        // text wraps at 140. The clamp keeps small images from being enlarged.
        wrapWidth -= Round(iw * s);
    }
    // Wrapped text uses the style's font size and font style just when the style has its own font;
    // with a fallback font it passes 0 for both. CalcMinMaxWidth follows the same rule.
    const bool ownFont = m_Font.Dereference() != nullptr;
    return TextMeshGenerator2::Get(text, font, m_Alignment, wrapWidth, kTabSize, ownFont ? m_FontSize : 0,
                                   ownFont ? m_FontStyle : 0);
}

// Later tests override earlier ones, so the priority rises from hover over keyboard focus to
// active. A candidate without a background does not displace the one already chosen. The returned
// reference points into this style and is valid as long as the style is.
const GUIStyleState& GUIStyle::SelectState(bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const
{
    const GUIStyleState& normal = on ? m_OnNormal : m_Normal;
    const GUIStyleState& hover = on ? m_OnHover : m_Hover;
    const GUIStyleState& active = on ? m_OnActive : m_Active;
    const GUIStyleState& focused = on ? m_OnFocused : m_Focused;

    const GUIStyleState* s = nullptr;
    if (isHover && Usable(hover))
        s = &hover;
    // Focus without a focused background borrows the hover look, even when the mouse is elsewhere.
    if (hasKeyboardFocus)
    {
        if (Usable(focused))
            s = &focused;
        else if (Usable(hover))
            s = &hover;
    }
    // Active also needs hover, so a pressed control loses its pressed look when the mouse is
    // dragged off it.
    if (isActive && isHover && Usable(active))
        s = &active;
    if (!on)
    {
        // Being disabled outranks hover, focus and active.
        if (!gGUIEnabled)
            s = &normal;
        if (s == nullptr || !Usable(*s))
            s = &normal;
        return *s;
    }
    if (!gGUIEnabled || s == nullptr || !Usable(*s))
        s = &m_OnNormal;
    // This comes last on purpose of order: without an OnNormal background the Normal state is
    // returned, whatever was picked above.
    if (!Usable(m_OnNormal))
        s = &m_Normal;
    return *s;
}

void GUIStyle::Draw(const Rectf& rect, const UTF16String& text, Texture* image, bool isHover, bool isActive, bool on,
                    bool hasKeyboardFocus)
{
    Rectf r = rect;
    // A fixed size of 0 means not fixed; any other value replaces the caller's size before the
    // snapping.
    if (m_FixedWidth != 0.0f)
        r.width = m_FixedWidth;
    if (m_FixedHeight != 0.0f)
        r.height = m_FixedHeight;
    // The edges go to whole pixels.
    const float x = Round(r.x), y = Round(r.y);
    // Rounding the right edge rather than the width keeps adjoining boxes free of gaps: x 10.4 and
    // width 20.3 give edges 10 and 31, so width 21. DrawWithTextSelection rounds the width itself
    // and gets 20.
    const Rectf snapped(x, y, Round(r.x + r.width) - x, Round(r.y + r.height) - y);
    const GUIStyleState& state = SelectState(isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(snapped, state);
    DrawContent(snapped, text, image, state);
}

// Selection and composition marks are painted between background and content, so the glyphs stay
// readable on top of them. Without keyboard focus neither is drawn.
void GUIStyle::DrawWithTextSelection(const Rectf& rect, const UTF16String& text, Texture* image, bool isHover,
                                     bool isActive, bool on, bool hasKeyboardFocus, bool drawAsComposition,
                                     int first, int last, const ColorRGBAf& cursorColor,
                                     const ColorRGBAf& selectionColor)
{
    Rectf r = rect;
    if (m_FixedWidth != 0.0f)
        r.width = m_FixedWidth;
    if (m_FixedHeight != 0.0f)
        r.height = m_FixedHeight;
    // Position and size each go to whole pixels.
    const Rectf snapped(Round(r.x), Round(r.y), Round(r.width), Round(r.height));
    const GUIStyleState& state = SelectState(isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(snapped, state);
    if (hasKeyboardFocus)
    {
        if (drawAsComposition)
        {
            DrawComposition(snapped, text, image, first, last, state);
            // Collapses the range, so that DrawTextSelection draws a plain cursor at the end of
            // the composition instead of a highlight over it.
            first = last;
        }
        DrawTextSelection(snapped, text, image, first, last, cursorColor, selectionColor);
    }
    DrawContent(snapped, text, image, state);
}

void GUIStyle::DrawBackground(const Rectf& rect, const GUIStyleState& state)
{
    Texture2D* background = state.background.Dereference();
    if (background == nullptr)
        return;
    const ColorRGBAf color = Disabled(Multiply(gGUIColor, gGUIBackgroundColor));
    // The overflow enlarges the painted area beyond the layout rectangle; the content is still
    // placed by the rectangle without it.
    DrawGUITextureWithClipMaterial(m_Overflow.Add(rect), background, m_Border.left, m_Border.right, m_Border.top,
                                   m_Border.bottom, color);
}

// Measures text and image, shrinks the image to the room left, aligns the two as one block of cw x
// ch, then places them inside the block. Sizes left at 0 mark a missing part and suppress its
// drawing at the end.
void GUIStyle::DrawContent(const Rectf& rect, const UTF16String& text, Texture* image, const GUIStyleState& state)
{
    const Rectf content = m_Padding.Remove(rect);
    float tw = 0, th = 0, iw = 0, ih = 0;
    TextMeshGenerator2* generator = nullptr;
    if (m_ImagePosition != kImageOnly && text.length > 0)
    {
        generator = GetGenerator(rect, text, image);
        if (generator != nullptr)
        {
            tw = generator->GetBounds().width;
            th = generator->GetBounds().height;
        }
    }

    float cw = 0, ch = 0;
    const bool hasImage = image != nullptr && m_ImagePosition != kTextOnly;
    if (hasImage)
    {
        iw = (float)image->GetDataWidth();
        ih = (float)image->GetDataHeight();
    }
    switch (m_ImagePosition)
    {
    case kImageLeft:
        if (iw > 0)
        {
            // The image gets the width the text leaves. With a 100 x 20 content area, text 60 wide
            // and a 40 x 40 image, the scale is min(1, 0.5) = 0.5, so the image is 20 x 20 and cw
            // is 80. Text wider than the area makes the factor negative; the clamp turns that into
            // 0 and the image disappears.
            const float s = Clamp01(FitScale(content.width - tw, content.height, iw, ih));
            iw = Round(iw * s);
            ih = Round(ih * s);
        }
        cw = iw + tw;
        ch = std::max(ih, th);
        break;
    case kImageAbove:
        if (iw > 0)
        {
            // Here the text takes its height first, and the image is fitted into what remains
            // above it.
            const float s = Clamp01(FitScale(content.width, content.height - th, iw, ih));
            iw = Round(iw * s);
            ih = Round(ih * s);
        }
        cw = std::max(iw, tw);
        ch = ih + th;
        break;
    case kImageOnly:
        if (iw > 0)
        {
            const float s = std::min(FitScale(content.width, content.height, iw, ih), 1.0f);
            iw = Round(iw * s);
            ih = Round(ih * s);
        }
        cw = iw;
        ch = ih;
        break;
    default:
        cw = tw;
        ch = th;
        break;
    }

    const int alignment = LayoutAlignment(m_Alignment);
    // A block wider than the area gives a negative difference, so centred content sticks out on
    // both sides and right-aligned content on the left. In the example of width 100 and cw 80,
    // centring at content x 10 starts the block at 20.
    const float ox = Round((content.width - cw) * kAlignmentX[alignment] + content.x + m_ContentOffset.x);
    const float oy = Round((content.height - ch) * kAlignmentY[alignment] + content.y + m_ContentOffset.y);

    // The state's text colour tints the text but not the image, which takes just the two global
    // tints.
    const ColorRGBAf textColor = Disabled(Multiply(Multiply(state.textColor, gGUIColor), gGUIContentColor));
    const ColorRGBAf imageColor = Disabled(Multiply(gGUIColor, gGUIContentColor));

    Rectf imageRect(0, 0, 0, 0), textRect(0, 0, 0, 0);
    switch (m_ImagePosition)
    {
    case kImageLeft:
        // Both parts are centred vertically in the block. Continuing the example, the image covers
        // 20 to 40 and the text starts at 41, after a gap of one pixel that applies only when the
        // image has a width.
        imageRect = Rectf(ox, oy + (ch - ih) * 0.5f, iw, ih);
        textRect = iw > 0 ? Rectf(ox + iw + 1, oy + (ch - th) * 0.5f, tw, th) : Rectf(ox, oy + (ch - th) * 0.5f, tw, th);
        break;
    case kImageAbove:
        imageRect = Rectf(Round(ox + (cw - iw) * 0.5f), oy, iw, ih);
        textRect = Rectf(Round(ox + (cw - tw) * 0.5f), oy + ih, tw, th);
        break;
    case kImageOnly:
        imageRect = Rectf(Round(ox + (cw - iw) * 0.5f), oy, iw, ih);
        break;
    default:
        textRect = Rectf(ox, oy, tw, th);
        break;
    }

    // Declared outside the condition, because the clip must stay in force until both text and
    // image are drawn.
    ClipRectScope clip;
    if (m_TextClipping != 0 && (cw > content.width || ch > content.height))
    {
        Rectf clipped(content.x + m_ContentOffset.x + m_ClipOffset.x, content.y + m_ContentOffset.y + m_ClipOffset.y,
                      content.width, content.height);
        // Cutting with the clip already in force keeps a style inside a group from drawing outside
        // that group.
        clipped.Intersect(clip.Saved());
        clip.Set(clipped);
    }
    if (generator != nullptr && textRect.width != 0)
        DrawText(textRect, *generator, textColor);
    // In the text-only layout the image rectangle keeps its width of 0, so a given image is
    // skipped here.
    if (image != nullptr && imageRect.width != 0)
        DrawGUITextureWithClipMaterial(imageRect, image, 0, 0, 0, 0, imageColor);
}

void GUIStyle::DrawText(const Rectf& rect, TextMeshGenerator2& generator, const ColorRGBAf& color)
{
    Zorva::Material* material = GetGUITextMaterial();
    Font* font = GetCurrentFont();
    if (material == nullptr || font == nullptr)
        return;
    // Colour and texture have to be set before SetPass below, which applies the material to the
    // device.
    material->SetColor(ColorID(), color);
    // A font without a texture of its own falls back to the main texture of its default material.
    Texture* texture = font->GetTexture().Dereference();
    if (texture == nullptr)
        if (Zorva::Material* fontMaterial =
                PPtr<Zorva::Material>::FromInstanceID(font->GetDefaultMaterialInstanceID()).Dereference())
            texture = fontMaterial->GetTexture(MainTexID());
    material->SetTexture(MainTexID(), texture);

    GfxDevice& device = GetGfxDevice();
    Matrix4x4f savedView, savedWorld;
    // The matrices are copied, not kept as pointers, since the device calls below may change what
    // the pointers refer to.
    std::memcpy(savedView.GetPtr(), device.GetViewMatrix(), sizeof(float) * 16);
    std::memcpy(savedWorld.GetPtr(), device.GetWorldMatrix(), sizeof(float) * 16);

    const Vector2f offset = generator.GetTextOffset(rect);
    Font* generatorFont = generator.GetFont();
    // The scale comes from the font the generator was built with. Dividing by it brings the glyph
    // geometry back to GUI units: at a texel scale of 2 the vertices are halved.
    const float texelScale = generatorFont != nullptr ? generatorFont->GetTexelScale() : 1.0f;
    Matrix4x4f view;
    view.SetTranslate(Vector3f(offset.x, offset.y, 0.0f));
    view.Scale(Vector3f(1.0f / texelScale, 1.0f / texelScale, 1.0f));
    device.SetViewMatrix(view.GetPtr());
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
        if (const ChannelAssigns* channels = material->SetPass(pass))
            generator.Render(*channels);
    // Both matrices are put back, so that later GUI drawing does not inherit the text offset and
    // scale.
    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}

// An empty range draws a cursor, a range on one line a single rectangle, and a longer one up to
// three: the rest of the first line, the full lines between, and the start of the last.
void GUIStyle::DrawTextSelection(const Rectf& rect, const UTF16String& text, Texture* image, int first, int last,
                                 const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor)
{
    if (!gGUIEnabled)
        return;
    const float lineHeight = GetLineHeight();
    ClipRectScope clip;
    const Rectf content = TextFieldContent(*this, rect, clip);
    // GetCursorPixelPosition adds the clip offset, and subtracting it here leaves the position
    // with the content offset alone.
    auto position = [&](int index) { return GetCursorPixelPosition(rect, text, image, index) - m_ClipOffset; };
    if (first == last)
    {
        const Vector2f p = position(first);
        float x = p.x;
        // A cursor after the last character may land on the right edge, just outside the box. With
        // x 0 and width 100 it moves from 100 to 99 and stays visible.
        if (first == text.length && x >= rect.x + rect.width)
            x -= 1;
        DrawFlatRectangle(Rectf(x, p.y, 1, lineHeight), Multiply(cursorColor, gGUIColor));
        return;
    }
    // The range may arrive reversed, as when selecting backwards, so the ends are ordered before
    // use.
    const int a = std::min(first, last), b = std::max(first, last);
    const ColorRGBAf color = Multiply(selectionColor, gGUIColor);
    const Vector2f p = position(a), q = position(b);
    // Exact comparison serves here because both heights come from the same layout with the same
    // offsets added.
    if (p.y == q.y)
    {
        DrawFlatRectangle(Rectf(p.x, p.y, q.x - p.x + 1, lineHeight), color);
        return;
    }
    DrawFlatRectangle(Rectf(p.x, p.y, content.x + content.width - p.x, lineHeight), color);
    // With line height 16, p.y 0 and q.y 48 this block starts at 16 and is 32 high, two full
    // lines; for neighbouring lines the height is 0.
    DrawFlatRectangle(Rectf(content.x, p.y + lineHeight, content.width, q.y - p.y - lineHeight), color);
    // A selection ending at the very start of a line would otherwise leave a sliver one pixel wide
    // there.
    if (q.x != content.x)
        DrawFlatRectangle(Rectf(content.x, q.y, q.x - content.x + 1, lineHeight), color);
}

void GUIStyle::DrawComposition(const Rectf& rect, const UTF16String& text, Texture* image, int first, int last,
                               const GUIStyleState& state)
{
    if (!gGUIEnabled)
        return;
    const float lineHeight = GetLineHeight();
    ClipRectScope clip;
    const Rectf content = TextFieldContent(*this, rect, clip);
    const ColorRGBAf color = Multiply(Multiply(state.textColor, gGUIColor), gGUIContentColor);
    const int a = std::min(first, last), b = std::max(first, last);
    const Vector2f p = GetCursorPixelPosition(rect, text, image, a) - m_ClipOffset;
    const Vector2f q = GetCursorPixelPosition(rect, text, image, b) - m_ClipOffset;
    // At least one pixel, so small fonts keep a visible line: height 20 gives max(0.6, 1) = 1 and
    // an underline at 19 - 1 = 18 below the line's top.
    const float thickness = std::max(lineHeight * 0.03f, 1.0f);
    const float underline = lineHeight * 0.95f - thickness;
    float x = p.x, y = p.y;
    // One band per line the composed part spans; the text has no more lines
    // than characters, which bounds the walk when script-given rectangles put
    // the cursors absurdly far apart or y stops growing.
    const float step = std::ceil(lineHeight);
    int lines = 0;
    // The tolerance of 0.01 keeps rounding noise from adding a band on the last line. A step of 0,
    // as when no font is found, skips the loop, which would otherwise not advance.
    while ((double)q.y - 0.01 > (double)y && step > 0.0f && lines++ <= text.length)
    {
        DrawFlatRectangle(Rectf(x, y + underline, content.x + content.width - x + 1, thickness), color);
        x = content.x;
        y += step;
    }
    // The last line, or the sole one when the loop did not run, ends at the cursor position
    // instead of the right edge.
    DrawFlatRectangle(Rectf(x, y + underline, q.x - x + 1, thickness), color);
}

// Unlike DrawTextSelection this sets no clip rectangle and does not pull a cursor at the right
// edge inwards.
void GUIStyle::DrawCursor(const Rectf& rect, const UTF16String& text, Texture* image, int index,
                          const ColorRGBAf& cursorColor)
{
    if (!gGUIEnabled)
        return;
    const Vector2f p = GetCursorPixelPosition(rect, text, image, index);
    DrawFlatRectangle(Rectf(p.x - m_ClipOffset.x, p.y - m_ClipOffset.y, 1, GetLineHeight()),
                      Multiply(cursorColor, gGUIColor));
}

// The result includes the clip offset, which the drawing methods here subtract again. Without a
// generator it is (0, 0), not the corner of the rectangle.
Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& rect, const UTF16String& text, Texture* image, int index)
{
    TextMeshGenerator2* generator = GetGenerator(rect, text, image);
    if (generator == nullptr)
        return Vector2f(0, 0);
    return generator->GetCursorPosition(m_Padding.Remove(rect), index) + m_ContentOffset + m_ClipOffset;
}

int GUIStyle::GetCursorStringIndex(const Rectf& rect, const UTF16String& text, Texture* image, const Vector2f& point)
{
    TextMeshGenerator2* generator = GetGenerator(rect, text, image);
    if (generator == nullptr)
        return 0;
    // Takes off the offsets that GetCursorPixelPosition adds, so a point obtained there leads back
    // to its place in the text.
    return generator->GetCursorIndex(m_Padding.Remove(rect), point - (m_ContentOffset + m_ClipOffset));
}

float GUIStyle::GetLineHeight()
{
    Font* font = GetCurrentFont();
    return font != nullptr ? font->GetLineSpacing(m_FontSize) : 0.0f;
}

Vector2f GUIStyle::CalcSize(const UTF16String& text, Texture* image)
{
    // With both sizes fixed the content cannot matter, and the text layout is saved.
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    float tw = 0, th = 0, iw = 0, ih = 0;
    if (text.length > 0 && m_ImagePosition != kImageOnly)
        if (TextMeshGenerator2* generator = GetGenerator(Rectf(0, 0, 0, 0), text, image))
        {
            tw = generator->GetBounds().width;
            th = generator->GetBounds().height;
        }
    if (image != nullptr)
    {
        // The image counts at its full size; the shrinking DrawContent does depends on a rectangle
        // not known here.
        iw = (float)image->GetDataWidth();
        ih = (float)image->GetDataHeight();
    }
    float width, height;
    if (image != nullptr && m_ImagePosition == kTextOnly)
    {
        height = th;
        width = tw;
    }
    else
        switch (m_ImagePosition)
        {
        case kImageLeft:
            height = std::max(th, ih);
            width = iw + tw;
            break;
        case kImageAbove:
            height = th + ih;
            width = std::max(tw, iw);
            break;
        case kImageOnly:
            height = ih;
            width = iw;
            break;
        default:
            height = th;
            width = tw;
            break;
        }
    // Empty content still gets the height of one line, so an empty text field does not collapse to
    // its padding.
    if (image == nullptr && text.length == 0 && m_ImagePosition != kImageOnly)
    {
        Font* font = GetCurrentFont();
        height = font != nullptr ? font->GetLineSpacing(m_FontSize) : 0.0f;
    }
    // A fixed size already includes the padding, so padding is added just to measured sides: fixed
    // width 120, text 16 high and 3 above and below give (120, 22).
    return Vector2f(m_FixedWidth != 0.0f ? m_FixedWidth : width + m_Padding.left + m_Padding.right,
                    m_FixedHeight != 0.0f ? m_FixedHeight : height + m_Padding.top + m_Padding.bottom);
}

float GUIStyle::CalcHeight(const UTF16String& text, Texture* image, float width)
{
    if (m_FixedHeight != 0.0f)
        return m_FixedHeight;
    float iw = 0, ih = 0, th = 0;
    if (image != nullptr)
    {
        iw = (float)image->GetDataWidth();
        ih = (float)image->GetDataHeight();
    }
    (void)iw;
    // The height of 1000 matters just for wrapped text beside an image, where it leaves the width
    // as the usual limit on the image's scale.
    if (TextMeshGenerator2* generator = GetGenerator(Rectf(0, 0, width, 1000), text, image))
        th = generator->GetBounds().height;
    float height;
    switch (m_ImagePosition)
    {
    case kImageLeft: height = std::max(th, ih); break;
    case kImageAbove: height = th + ih; break;
    case kImageOnly: height = ih; break;
    default: height = th; break;
    }
    return height + m_Padding.top + m_Padding.bottom;
}

// Both pointers are written without a check and must be valid. A fixed width is returned for both
// as it is, without padding.
void GUIStyle::CalcMinMaxWidth(const UTF16String& text, Texture* image, float* outMin, float* outMax)
{
    if (m_FixedWidth != 0.0f)
    {
        *outMin = *outMax = m_FixedWidth;
        return;
    }
    const bool ownFont = m_Font.Dereference() != nullptr;
    TextMeshGenerator2* generator = TextMeshGenerator2::Get(text, GetCurrentFont(), m_Alignment, 0.0f, kTabSize,
                                                            ownFont ? m_FontSize : 0, ownFont ? m_FontStyle : 0);
    float maxWidth = generator != nullptr ? generator->GetBounds().width : 0.0f;
    // Wrapping text may be squeezed to 32 but no further: text 200 wide gives 32 and 200, text 20
    // wide gives 20 for both.
    float minWidth = m_WordWrap ? std::min(maxWidth, 32.0f) : maxWidth;
    if (image != nullptr)
    {
        const float iw = (float)image->GetDataWidth();
        switch (m_ImagePosition)
        {
        case kImageAbove:
            minWidth = std::max(minWidth, iw);
            maxWidth = std::max(maxWidth, iw);
            break;
        case kImageOnly: minWidth = maxWidth = iw; break;
        // An image beside the text cannot wrap, so it widens both limits: 16 more turns 32 and 200
        // into 48 and 216 before padding.
        case kImageLeft:
            minWidth += iw;
            maxWidth += iw;
            break;
        default: break;
        }
    }
    *outMin = minWidth + m_Padding.left + m_Padding.right;
    *outMax = maxWidth + m_Padding.left + m_Padding.right;
}

#pragma once
// The native style record the immediate-mode controls draw and measure
// through: a background chosen by the control's state, a content of image
// and text placed inside the padding, text-field cursors, selections and
// composition underlines, and the sizes a layout asks for. Drawing happens
// in the repaint pass inside the clip stack's device set-up; every
// rectangle is in the current clip's coordinates. Main thread only.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GUI/UTF16String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class Font;
class Shader;
class Texture;
class Texture2D;
class TextMeshGenerator2;
namespace Zorva
{
class Material;
}

struct GUIStyleState
{
    PPtr<Texture2D> background;
    ColorRGBAf textColor = ColorRGBAf(0, 0, 0, 1);
};

struct RectOffset
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    RectOffset() = default;
    RectOffset(int l, int r, int t, int b) : left(l), right(r), top(t), bottom(b) {}
    // Grown by the offsets.
    Rectf Add(const Rectf& r) const;
    // Shrunk by the offsets.
    Rectf Remove(const Rectf& r) const;
};

class GUIStyle
{
public:
    enum ImagePosition
    {
        kImageLeft = 0,
        kImageAbove = 1,
        kImageOnly = 2,
        kTextOnly = 3,
    };
    // The line of the missing-font message.
    enum { kNoFontLine = 256 };

    GUIStyleState m_Normal;
    GUIStyleState m_Hover;
    GUIStyleState m_Active;
    GUIStyleState m_Focused;
    GUIStyleState m_OnNormal;
    GUIStyleState m_OnHover;
    GUIStyleState m_OnActive;
    GUIStyleState m_OnFocused;
    // The unstretched edge of the background image.
    RectOffset m_Border;
    // Read by the managed layout only.
    RectOffset m_Margin;
    RectOffset m_Padding;
    // By which the background reaches beyond the rectangle.
    RectOffset m_Overflow;
    PPtr<Font> m_Font;
    // 0-8, upper left to lower right row by row; other stored values lay out as 0.
    int m_Alignment = 0;
    bool m_WordWrap = false;
    // 0 lets content overflow, anything else clips it.
    int m_TextClipping = 0;
    int m_ImagePosition = kImageLeft;
    Vector2f m_ContentOffset = Vector2f(0, 0);
    Vector2f m_ClipOffset = Vector2f(0, 0);
    // 0: not fixed.
    float m_FixedWidth = 0;
    float m_FixedHeight = 0;
    int m_FontSize = 0;
    int m_FontStyle = 0;

    void Draw(const Rectf& rect, const UTF16String& text, Texture* image, bool isHover, bool isActive, bool on,
              bool hasKeyboardFocus);
    void DrawWithTextSelection(const Rectf& rect, const UTF16String& text, Texture* image, bool isHover,
                               bool isActive, bool on, bool hasKeyboardFocus, bool drawAsComposition, int first,
                               int last, const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor);
    void DrawCursor(const Rectf& rect, const UTF16String& text, Texture* image, int index,
                    const ColorRGBAf& cursorColor);
    Vector2f CalcSize(const UTF16String& text, Texture* image);
    float CalcHeight(const UTF16String& text, Texture* image, float width);
    void CalcMinMaxWidth(const UTF16String& text, Texture* image, float* outMin, float* outMax);
    Vector2f GetCursorPixelPosition(const Rectf& rect, const UTF16String& text, Texture* image, int index);
    int GetCursorStringIndex(const Rectf& rect, const UTF16String& text, Texture* image, const Vector2f& point);
    float GetLineHeight();

    // The style's font, else the default style font, else the built-in one.
    Font* GetCurrentFont() const;
    // Null for an image-only word-wrapped style.
    TextMeshGenerator2* GetGenerator(const Rectf& rect, const UTF16String& text, Texture* image);
    const GUIStyleState& SelectState(bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const;
    void DrawBackground(const Rectf& rect, const GUIStyleState& state);
    void DrawContent(const Rectf& rect, const UTF16String& text, Texture* image, const GUIStyleState& state);
    void DrawText(const Rectf& rect, TextMeshGenerator2& generator, const ColorRGBAf& color);
    void DrawTextSelection(const Rectf& rect, const UTF16String& text, Texture* image, int first, int last,
                           const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor);
    void DrawComposition(const Rectf& rect, const UTF16String& text, Texture* image, int first, int last,
                         const GUIStyleState& state);

    // A font sets the default style font; null the built-in one.
    static void SetDefaultFont(Font* font);
};

// The process-wide drawing state the managed GUI sets.
void SetGUIColor(const ColorRGBAf& color);
void SetGUIBackgroundColor(const ColorRGBAf& color);
void SetGUIContentColor(const ColorRGBAf& color);
const ColorRGBAf& GetGUIColor();
const ColorRGBAf& GetGUIBackgroundColor();
const ColorRGBAf& GetGUIContentColor();
void SetGUIEnabled(bool enabled);
bool GetGUIEnabled();

// Where the GUI materials find their shaders by name: the built-in
// resources unless set (null goes back to them). Returns the previous one.
typedef Shader* (*GUIShaderLookup)(const char* name);
GUIShaderLookup SetGUIShaderLookup(GUIShaderLookup lookup);

// The three GUI materials, each made once from its built-in shader (null
// when the shader is missing); making one makes sure the clip texture exists.
Zorva::Material* GetGUITextMaterial();
Zorva::Material* GetGUIBlendMaterial();
Zorva::Material* GetGUIBlitMaterial();

// A textured rectangle through the clip material.
void DrawGUITextureWithClipMaterial(const Rectf& rect, Texture* texture, int left, int right, int top, int bottom,
                                    const ColorRGBAf& color);

#pragma once
// The GUI's text meshes: a string laid out in GUI coordinates (y grows
// downward) with whole-pixel metrics, optional word wrap, tab stops, nine
// alignments and a cursor position per character, kept in a cache of
// generated meshes that drops entries unused for 6 frames. Main thread only.
#include <cstdint>
#include <vector>

#include "Runtime/GUI/UTF16String.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class ChannelAssigns;
class Font;
class Mesh;

class TextMeshGenerator2
{
public:
    enum
    {
        // Upper left to lower right, row by row.
        kAlignmentCount = 9,
        // In a look-up: any alignment.
        kAnyAlignment = 9,
        // The most characters laid out: four vertices each, and the end of
        // the text, stay within 16-bit indices.
        kMaxCharacters = 16382,
        // Entries unused for this many frames are dropped.
        kUnusedFrames = 6,
    };
    // The fixed line of the override warning.
    enum { kOverrideWarningLine = 65 };

    // The cached generator for the parameters, made and generated on a miss.
    // A null font is the default font; a font that is not dynamic takes size
    // and style 0.
    static TextMeshGenerator2* Get(const UTF16String& text, Font* font, int alignment, float wordWrapWidth, float tabSize,
                                   int fontSize, int fontStyle);
    // Drops every generator unused for kUnusedFrames frames; once a frame.
    static void GarbageCollect();
    // Drops every generator (fonts changed).
    static void FlushCache();
    static size_t GetCacheSize();
    // The remembered default font ("Arial.ttf" of the built-in resources).
    static Font* GetDefaultFont();

    // (Re)builds the mesh, the cursor positions and the bounds.
    void Generate();
    // The pen origin that places the text in the rectangle.
    Vector2f GetTextOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    int GetCursorIndex(const Rectf& rect, const Vector2f& point) const;
    // Draws submesh 0 with the current pass's channels.
    void Render(const ChannelAssigns& channels);
    Font* GetFont() const;

    Mesh* GetMesh() const { return m_Mesh; }
    const Rectf& GetBounds() const { return m_Bounds; }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    const UTF16String& GetText() const { return m_Text; }
    int GetAlignment() const { return m_Alignment; }
    float GetWordWrapWidth() const { return m_WordWrapWidth; }
    float GetTabSize() const { return m_TabSize; }
    int GetFontInstanceID() const { return m_FontInstanceID; }
    int GetFontSize() const { return m_FontSize; }
    int GetFontStyle() const { return m_FontStyle; }
    int GetLastUsedFrame() const { return m_LastUsedFrame; }

private:
    TextMeshGenerator2(const UTF16String& text, Font* font, int alignment, float wordWrapWidth, float tabSize, int fontSize,
                       int fontStyle);
    ~TextMeshGenerator2();
    TextMeshGenerator2(const TextMeshGenerator2&) = delete;
    TextMeshGenerator2& operator=(const TextMeshGenerator2&) = delete;

    // The alignment the tables are indexed by: stored values outside 0-8 lay out as 0.
    int LayoutAlignment() const;
    int CompareCursor(int index, const Vector2f& point, float lineHeight) const;

    float m_WordWrapWidth;
    int m_Alignment;
    float m_TabSize;
    int m_FontInstanceID;
    int m_FontSize;
    int m_FontStyle;
    Rectf m_Bounds;
    UTF16String m_Text;
    Mesh* m_Mesh;
    std::vector<Vector2f> m_CursorPositions;
    int m_LastUsedFrame;
};

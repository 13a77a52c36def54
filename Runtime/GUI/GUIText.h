#pragma once
// A screen-space text: laid out with the shared text layout at its
// transform's position in viewport units, in exact pixels (pixel correct)
// or scaled with the viewport, drawn into the device's dynamic buffer.
#include <cstdint>
#include <string>

#include <vector>

#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/Math/Vector2.h"

class DynamicVBO;
class Font;
namespace Zorva
{
class Material;
}

// Copies count bytes over as many others (the same bytes, or apart): true
// when any of them differed.
bool CopyOverNotingChange(char* to, const char* from, size_t count);

class GUIText : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUIText, GUIElement)
    DECLARE_OBJECT_SERIALIZE()
public:
    GUIText(BaseAllocator* allocator, int mode);

    void Reset() override;
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    void Render(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    // The font and material it draws with: its own, else the font's
    // material, else the default font's; both null when the default font or
    // its material cannot be found (logged).
    void GetFontAndMaterial(Font*& font, Zorva::Material*& material);
    void SetupTextLayout(TextLayout& layout, Font& font) const;
    // The text laid out into a chunk of the buffer, ready to draw; false
    // when the buffer refuses the chunk. A text laid out twice in a row
    // from the same text, font (and its layout revision) and layout settings
    // keeps its layout and copies it again while they stay the same; a
    // dynamic font's text is laid out every time.
    bool LayOutIntoBuffer(Font& font, DynamicVBO& vbo, int& indexCount) const;

    const std::string& GetText() const { return m_Text; }
    // The same text again changes nothing (a kept layout stays good).
    void SetText(const std::string& text);
    int GetAlignment() const { return m_Alignment; }
    void SetAlignment(int alignment) { m_Alignment = (int16_t)alignment; }
    int GetAnchor() const { return m_Anchor; }
    void SetAnchor(int anchor) { m_Anchor = (int16_t)anchor; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size) { m_TabSize = size; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }
    const Vector2f& GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style) { m_FontStyle = style; }
    // The referenced font, else the default font.
    Font* GetFont() const;
    PPtr<Font> GetFontReference() const { return m_Font; }
    void SetFont(PPtr<Font> font) { m_Font = font; }
    PPtr<Zorva::Material> GetMaterialReference() const { return m_Material; }
    void SetMaterial(PPtr<Zorva::Material> material) { m_Material = material; }

private:
    // What the last layout of a baked font was made from, and once made
    // the same way twice, the layout itself.
    struct KeptLayout
    {
        bool valid = false;
        bool hasVertices = false;
        uint64_t textRevision = 0;
        int fontID = 0;
        uint32_t fontRevision = 0;
        int16_t alignment = 0;
        int16_t anchor = 0;
        float lineSpacing = 0.0f;
        float tabSize = 0.0f;
        bool pixelCorrect = false;
        int fontSize = 0;
        int fontStyle = 0;
        std::vector<TextVertex> vertices;
        std::vector<uint16_t> indices;
    };
    void FillTextLayout(TextLayout& layout, Font& font) const;
    bool KeptLayoutFits(const Font& font) const;
    void NoteLayoutInputs(const Font& font) const;
    void KeepLayout(Font& font) const;

    std::string m_Text;
    // Counts the changes of the text, so that a kept layout need not keep a copy.
    uint64_t m_TextRevision = 1;
    int16_t m_Alignment;
    int16_t m_Anchor;
    float m_LineSpacing;
    float m_TabSize;
    bool m_PixelCorrect;
    Vector2f m_PixelOffset;
    int m_FontSize;
    int m_FontStyle;
    PPtr<Font> m_Font;
    PPtr<Zorva::Material> m_Material;
    mutable KeptLayout m_Kept;
};

template<class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", 2048);
    if (transfer.IsReading())
        ++m_TextRevision;
    transfer.Transfer(m_Anchor, "m_Anchor", 2048);
    transfer.Transfer(m_Alignment, "m_Alignment", 2048);
    transfer.Align();
    transfer.Transfer(m_PixelOffset, "m_PixelOffset");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Align();
}

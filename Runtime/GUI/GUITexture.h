#pragma once
// A screen-space image over a rectangle made from its transform and a pixel
// inset, with borders that keep their pixel size; and the GUI texture
// drawer that the GUI's styles and scripts' texture drawing reuse.
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/Math/Color.h"

class Texture;
namespace Zorva
{
class Material;
}

class GUITexture : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUITexture, GUIElement)
    DECLARE_OBJECT_SERIALIZE()
public:
    GUITexture(BaseAllocator* allocator, int mode);
    ~GUITexture() override;

    void Reset() override;
    void PostLoad(int mode) override;
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    void Render(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    // Makes the element's drawing properties again: its texture, scaled
    // for a texture whose size is not a power of two.
    void RefreshSheet();

    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    PPtr<Texture> GetTextureReference() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture);
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    void SetBorders(int left, int right, int top, int bottom);
    int GetLeftBorder() const { return m_LeftBorder; }
    int GetRightBorder() const { return m_RightBorder; }
    int GetTopBorder() const { return m_TopBorder; }
    int GetBottomBorder() const { return m_BottomBorder; }
    // The element's own material instance holding its texture; null until
    // a sheet was made.
    Zorva::Material* GetSheet() const { return m_Sheet; }

private:
    int m_LeftBorder;
    int m_RightBorder;
    int m_TopBorder;
    int m_BottomBorder;
    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color;
    Rectf m_PixelInset;
    Zorva::Material* m_Sheet;
    int m_CachedWidth;
    int m_CachedHeight;
    int m_CachedMipLimit;
};

template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", 2048);
    transfer.Transfer(m_Color, "m_Color", 2048);
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}

// Plain (all borders 0: 4 vertices, 2 triangles) or nine-patch (16
// vertices, 18 triangles) in pixels with y growing downward, drawn with the
// material given or else the GUI texture material. False, with an error
// logged, for a null texture.
bool DrawGUITexture(const Rectf& rect, Texture* texture, const Rectf& source, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, ColorRGBA32 color, Zorva::Material* material);
bool DrawGUITextureFullSource(const Rectf& rect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                              int bottomBorder, ColorRGBA32 color, Zorva::Material* material);
bool DrawGUITextureNoBorder(const Rectf& rect, Texture* texture, ColorRGBA32 color, Zorva::Material* material);

// A corner of a GUI rectangle to whole pixels: half away from zero, the
// float saturated to the int range and NaN taken as 0 first.
int RoundGUICoordinate(float value);

// The GUI texture material, made from "Internal-GUITexture.shader" on first
// use; null while that shader is missing.
Zorva::Material* GetGUITextureMaterial();

// One GUI texture vertex, in the dynamic buffer's channel order.
struct GUITextureVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
// The nine-patch or plain geometry; rowsDownward picks the drawer's row
// order (y growing downward) over the element's (y growing upward).
// Returns the vertex count (4 or 16); indices get 6 or 54 entries.
int BuildGUITextureGeometry(const Rectf& rect, const Rectf& source, int textureWidth, int textureHeight, int left,
                            int right, int top, int bottom, ColorRGBA32 color, bool rowsDownward,
                            GUITextureVertex* vertices, uint16_t* indices);

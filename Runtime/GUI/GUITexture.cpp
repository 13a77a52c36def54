/*
 * Draws textured rectangles as one quad or as a nine-patch whose border cells keep their texel
 * size, both for immediate calls and for a scene component. Both paths build vertices and indices
 * with BuildGUITextureGeometry, then have DrawGeometry copy them into the device's dynamic buffer
 * for each material pass. Immediate calls write the texture into the given or shared material. The
 * component binds its texture to its own clone of the shared one, the sheet, and refreshes it when
 * the texture's size or mip limit changes. Colour and borders travel in the vertices, so they need
 * no material change.
 */
#include "Runtime/GUI/GUITexture.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/GUI/GUIDrawing.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(GUITexture, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(GUITexture)

namespace
{
// Must describe the fields of GUITextureVertex, since DrawGeometry copies whole vertices into the
// chunk made with this mask.
const uint32_t kGUITextureChannels = kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0;
// Resolved during static initialization, so the property lookup has to work that early.
const int kMainTex = GetShaderPropertyID("_MainTex");

bool IsPowerOfTwo(int v)
{
    // A power of two shares no bits with the number below it: 8 & 7 is 0, while 6 & 5 is 4. Zero
    // and negative sizes count as not a power of two.
    return v > 0 && (v & (v - 1)) == 0;
}

// The master texture limit for a texture with mip maps, else 0.
int EffectiveMipLimit(const Texture& texture)
{
    return texture.HasMipMap() ? GetMasterTextureLimit() : 0;
}

// The texture environment's scale of a 2D texture whose size is not a
// power of two: the part of the GL texture that holds its data.
Vector2f NonPowerOfTwoScale(const Texture& texture, int mipLimit)
{
    // Both sizes are shifted down by the mip limit, as the largest level in use is that much
    // smaller. Data 100 wide in a GL texture 128 wide gives 100/128 = 0.78125, and at limit 1 it
    // gives 50/64, the same.
    const int w = texture.GetDataWidth(), h = texture.GetDataHeight();
    if (texture.GetDimension() != 2 || (IsPowerOfTwo(w) && IsPowerOfTwo(h)))
        return Vector2f(1.0f, 1.0f);
    // A shift by 32 or more, or by a negative count, is undefined for an int, hence the clamp to
    // 0-31.
    const int m = std::min(std::max(mipLimit, 0), 31);
    auto part = [m](int data, int gl) {
        // A large limit can shift the GL size down to 0; dividing by 1 instead avoids a division
        // by zero.
        const int shiftedGL = gl >> m;
        return (float)(data >> m) / (float)(shiftedGL == 0 ? 1 : shiftedGL);
    };
    return Vector2f(part(w, texture.GetGLWidth()), part(h, texture.GetGLHeight()));
}

// Draws the vertices and indices once per pass of the material.
void DrawGeometry(Zorva::Material& material, const GUITextureVertex* vertices, int vertexCount, const uint16_t* indices,
                  int indexCount)
{
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    // Each pass fills a chunk of its own and releases it before drawing. A refused chunk ends the
    // remaining passes too, while a pass without channel assigns is only skipped.
    for (int pass = 0; pass < material.GetPassCount(); ++pass)
    {
        void* outVertices = nullptr;
        uint16_t* outIndices = nullptr;
        if (!vbo.GetChunk(kGUITextureChannels, vertexCount, indexCount, kDrawIndexedTriangles, &outVertices, &outIndices))
            return;
        std::copy(vertices, vertices + vertexCount, static_cast<GUITextureVertex*>(outVertices));
        std::copy(indices, indices + indexCount, outIndices);
        vbo.ReleaseChunk(vertexCount, indexCount);
        const ChannelAssigns* channels = material.SetPass(pass);
        if (channels != nullptr)
            vbo.DrawChunk(channels, indexCount / 3);
    }
}
} // namespace

// Rounds to the nearest whole number with halves going up: 2.5 gives 3 and -2.5 gives -2. NaN
// gives 0.
int RoundGUICoordinate(float value)
{
    if (value != value)
        return 0;
    double v = (double)value + 0.5;
    // The cast below truncates toward zero, so negative values are first moved down by almost one
    // to act as a floor: -2.6 becomes -2.1, then about -3.1, and ends as -3.
    if (v < 0.0)
        v -= 0.99999994;
    // Casting a double outside the int range is undefined, so huge and infinite values stop at the
    // limits.
    if (v >= (double)INT_MAX)
        return INT_MAX;
    if (v <= (double)INT_MIN)
        return INT_MIN;
    return (int)v;
}

Zorva::Material* GetGUITextureMaterial()
{
    // Whenever this reference resolves to nothing, as on the first call, the material is made
    // again. A missing shader leaves it empty, so the next call looks for the shader once more.
    static PPtr<Zorva::Material> material;
    if (Zorva::Material* made = material.Dereference())
        return made;
    Shader* shader =
        static_cast<Shader*>(GetBuiltinResourceManager().GetResource(ClassID(Shader), "Internal-GUITexture.shader"));
    if (shader == nullptr)
        return nullptr;
    Zorva::Material* made = Zorva::Material::CreateFromShader(shader, 13);
    material = PPtr<Zorva::Material>(made);
    return made;
}

// Fills a grid of 2x2 or 4x4 vertices and returns their number, 4 or 16, from which the caller can
// tell the index count, 6 or 54. The arrays must hold 16 vertices and 54 indices unless the plain
// case is certain.
int BuildGUITextureGeometry(const Rectf& rect, const Rectf& source, int textureWidth, int textureHeight, int left,
                            int right, int top, int bottom, ColorRGBA32 color, bool rowsDownward,
                            GUITextureVertex* vertices, uint16_t* indices)
{
    // Corners to whole pixels.
    const float x0 = (float)RoundGUICoordinate(rect.x), x1 = (float)RoundGUICoordinate(rect.x + rect.width);
    // Edges are rounded, not sizes, so rectangles sharing an edge value meet without a gap. An x
    // of 10.4 with width 5.2 runs from 10 to 16.
    const float yTop = (float)RoundGUICoordinate(rect.y), yBottom = (float)RoundGUICoordinate(rect.y + rect.height);
    const float uMin = source.x, uMax = source.x + source.width;
    const float vMin = source.y, vMax = source.y + source.height;
    // Only downward rows take the single quad. A borderless rectangle with upward rows still gets
    // the full grid, with outer cells of zero size, and Render counts on that when it passes 54
    // indices.
    const bool plain = left == 0 && right == 0 && top == 0 && bottom == 0 && rowsDownward;
    // At least 1, as the borders are divided by these.
    const float tw = (float)std::max(textureWidth, 1), th = (float)std::max(textureHeight, 1);

    // The vMin row is the visually lower edge in both orders.
    const float yFirst = rowsDownward ? yBottom : yTop;
    const float yLast = rowsDownward ? yTop : yBottom;
    // The y direction from the first row toward the last. With y from 0 to 100, bottom 10 and top
    // 20, the rows lie at 100, 90, 20, 0 downward and at 0, 10, 80, 100 upward.
    const float inward = rowsDownward ? -1.0f : 1.0f;
    float xs[4], us[4], ys[4], vs[4];
    int columns, rows;
    if (plain)
    {
        xs[0] = x0, xs[1] = x1, us[0] = uMin, us[1] = uMax;
        ys[0] = yFirst, ys[1] = yLast, vs[0] = vMin, vs[1] = vMax;
        columns = rows = 2;
    }
    else
    {
        // Borders are pixels here and texels in the coordinates below, so border cells are not
        // stretched across their width; the middle takes up the rest. From 100 to 200 with borders
        // of 16 the columns are 100, 116, 184, 200, and on a texture 64 wide with the full source
        // u is 0, 0.25, 0.75, 1.
        xs[0] = x0, xs[1] = x0 + left, xs[2] = x1 - right, xs[3] = x1;
        us[0] = uMin, us[1] = uMin + left / tw, us[2] = uMax - right / tw, us[3] = uMax;
        ys[0] = yFirst, ys[1] = yFirst + inward * bottom, ys[2] = yLast - inward * top, ys[3] = yLast;
        vs[0] = vMin, vs[1] = vMin + bottom / th, vs[2] = vMax - top / th, vs[3] = vMax;
        columns = rows = 4;
    }
    int n = 0;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
        {
            vertices[n].position = Vector3f(xs[column], ys[row], 0.0f);
            vertices[n].color = color;
            vertices[n].uv = Vector2f(us[column], vs[row]);
            ++n;
        }
    int i = 0;
    for (int row = 0; row + 1 < rows; ++row)
        for (int column = 0; column + 1 < columns; ++column)
        {
            const uint16_t k = (uint16_t)(columns * row + column);
            const uint16_t below = (uint16_t)(k + columns);
            // Two triangles sharing the diagonal from below to k + 1. In the 4x4 grid, row 1 and
            // column 2 give k = 6: 6, 10, 7 and 7, 10, 11.
            const uint16_t tri[6] = { k, below, (uint16_t)(k + 1), (uint16_t)(k + 1), below, (uint16_t)(below + 1) };
            std::copy(tri, tri + 6, indices + i);
            i += 6;
        }
    return n;
}

// Returns false without a texture or any material to draw with. The result does not tell whether
// the buffer refused a chunk, as DrawGeometry reports nothing.
bool DrawGUITexture(const Rectf& rect, Texture* texture, const Rectf& source, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, ColorRGBA32 color, Zorva::Material* material)
{
    Zorva::Material* guiMaterial = GetGUITextureMaterial();
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return false;
    }
    Zorva::Material* drawWith = material != nullptr ? material : guiMaterial;
    if (drawWith == nullptr)
        return false;
    GUITextureVertex vertices[16];
    uint16_t indices[54];
    const int vertexCount =
        BuildGUITextureGeometry(rect, source, texture->GetDataWidth(), texture->GetDataHeight(), leftBorder, rightBorder,
                                topBorder, bottomBorder, ToDeviceByteOrder(color), true, vertices, indices);
    // These stay set on the caller's or the shared material after the draw, so each call sets both
    // again.
    drawWith->SetTexture(kMainTex, texture);
    drawWith->SetTextureScale(kMainTex, NonPowerOfTwoScale(*texture, EffectiveMipLimit(*texture)));
    DrawGeometry(*drawWith, vertices, vertexCount, indices, vertexCount == 4 ? 6 : 54);
    return true;
}

bool DrawGUITextureFullSource(const Rectf& rect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                              int bottomBorder, ColorRGBA32 color, Zorva::Material* material)
{
    return DrawGUITexture(rect, texture, Rectf(0, 0, 1, 1), leftBorder, rightBorder, topBorder, bottomBorder, color,
                          material);
}

bool DrawGUITextureNoBorder(const Rectf& rect, Texture* texture, ColorRGBA32 color, Zorva::Material* material)
{
    return DrawGUITextureFullSource(rect, texture, 0, 0, 0, 0, color, material);
}

GUITexture::GUITexture(BaseAllocator* allocator, int mode)
    : GUIElement(allocator, mode)
    , m_LeftBorder(0)
    , m_RightBorder(0)
    , m_TopBorder(0)
    , m_BottomBorder(0)
    , m_Color(0.5f, 0.5f, 0.5f, 0.5f)
    , m_PixelInset(0, 0, 0, 0)
    , m_Sheet(nullptr)
    , m_CachedWidth(0)
    , m_CachedHeight(0)
    , m_CachedMipLimit(GetMasterTextureLimit())
{
}

// The sheet is this object's own clone and goes with it; the shared material it was cloned from
// stays.
GUITexture::~GUITexture()
{
    DestroySingleObject(m_Sheet);
}

void GUITexture::Reset()
{
    Super::Reset();
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    // Borders, colour and inset are read anew by each Render, so the sheet needs no refresh for
    // them.
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
    m_PixelInset = Rectf(0, 0, 0, 0);
}

void GUITexture::PostLoad(int mode)
{
    Super::PostLoad(mode);
    RefreshSheet();
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    RefreshSheet();
}

void GUITexture::SetTexture(PPtr<Texture> texture)
{
    m_Texture = texture;
    if (Texture* resolved = m_Texture.Dereference())
    {
        // Noting the sizes here keeps the next Render from taking the new texture for a changed
        // one and refreshing again.
        m_CachedWidth = resolved->GetDataWidth();
        m_CachedHeight = resolved->GetDataHeight();
        m_CachedMipLimit = EffectiveMipLimit(*resolved);
    }
    RefreshSheet();
}

void GUITexture::SetBorders(int left, int right, int top, int bottom)
{
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

// Clones the shared material on first use, then binds the current texture and its scale. Without
// the shared material it does nothing, so the sheet may still be null afterwards.
void GUITexture::RefreshSheet()
{
    Zorva::Material* guiMaterial = GetGUITextureMaterial();
    if (guiMaterial == nullptr)
        return;
    if (m_Sheet == nullptr)
        m_Sheet = Zorva::Material::CloneMaterial(*guiMaterial, 13);
    Texture* texture = m_Texture.Dereference();
    m_Sheet->SetTexture(kMainTex, texture);
    m_Sheet->SetTextureOffset(kMainTex, Vector2f(0.0f, 0.0f));
    m_Sheet->SetTextureScale(kMainTex, texture != nullptr ? NonPowerOfTwoScale(*texture, EffectiveMipLimit(*texture))
                                                          : Vector2f(1.0f, 1.0f));
}

// The transform's position is the centre and its scale the size, both as fractions of the
// viewport; the inset adds pixels. In 800x600, position 0.5, scale 0.1 and an inset x of 10 and
// width of 64 give x = 10 + 360 = 370 and width = 440 + 74 - 370 = 144, which is 80 + 64. A scale
// of 0 leaves the inset's size alone.
Rectf GUITexture::GetScreenRect(const Rectf& r)
{
    Transform* transform = QueryComponent<Transform>();
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    const Vector3f s = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    const Rectf& inset = m_PixelInset;
    Rectf out;
    out.x = inset.x + r.width * (p.x - 0.5f * s.x);
    // Computed as far edge minus near edge, so out.x has to be set first, and likewise out.y
    // before the height.
    out.width = r.width * (p.x + 0.5f * s.x) + (inset.x + inset.width) - out.x;
    out.y = (p.y - 0.5f * s.y) * r.height + inset.y;
    out.height = r.height * (p.y + 0.5f * s.y) + (inset.height + inset.y) - out.y;
    return out;
}

void GUITexture::Render(const Rectf& r)
{
    // Nothing without a texture.
    Texture* texture = m_Texture.Dereference();
    if (texture == nullptr)
        return;
    // A texture that changed size or mip limit needs a new sheet.
    const int mipLimit = EffectiveMipLimit(*texture);
    // The scale kept in the sheet depends on these values. A null sheet is tried again on each
    // Render until the shared material can be made.
    if (texture->GetDataWidth() != m_CachedWidth || texture->GetDataHeight() != m_CachedHeight ||
        mipLimit != m_CachedMipLimit || m_Sheet == nullptr)
    {
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedMipLimit = mipLimit;
        RefreshSheet();
    }
    if (m_Sheet == nullptr)
        return;
    // The nine-patch in pixels, y upward.
    SavedDeviceMatrices saved;
    // Has to follow the saving of the matrices above, which are put back when `saved` leaves
    // scope.
    LoadPixelMatrix(r.width, r.height);
    GUITextureVertex vertices[16];
    uint16_t indices[54];
    const int vertexCount = BuildGUITextureGeometry(GetScreenRect(r), Rectf(0, 0, 1, 1), m_CachedWidth, m_CachedHeight,
                                                    m_LeftBorder, m_RightBorder, m_TopBorder, m_BottomBorder,
                                                    ToDeviceByteOrder(ToDeviceColor(m_Color)), false, vertices, indices);
    // Upward rows give the full 4x4 grid even without borders, so the index count is fixed at 9
    // cells of 6.
    DrawGeometry(*m_Sheet, vertices, vertexCount, indices, 54);
}

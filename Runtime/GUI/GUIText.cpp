#include "Runtime/GUI/GUIText.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/GUI/GUIDrawing.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(GUIText, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(GUIText)

namespace
{
// Non-pixel-correct texts: a transform scale of 1 makes a font pixel this
// much of the viewport.
const float kViewportScale = 0.05f;
const int kNoDefaultFontLine = 242;
const int kNoDefaultMaterialLine = 247;

Vector3f PositionOf(const GUIText& text)
{
    Transform* transform = text.QueryComponent<Transform>();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

Vector3f LossyScaleOf(const GUIText& text)
{
    Transform* transform = text.QueryComponent<Transform>();
    return transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
}

Zorva::Material* DefaultMaterialOf(const Font& font)
{
    return PPtr<Zorva::Material>::FromInstanceID(font.GetDefaultMaterialInstanceID()).Dereference();
}
} // namespace

GUIText::GUIText(BaseAllocator* allocator, int mode)
    : GUIElement(allocator, mode)
    , m_Alignment(0)
    , m_Anchor(0)
    , m_LineSpacing(1.0f)
    , m_TabSize(4.0f)
    , m_PixelCorrect(true)
    , m_PixelOffset(0.0f, 0.0f)
    , m_FontSize(0)
    , m_FontStyle(0)
{
}

void GUIText::Reset()
{
    Super::Reset();
    m_Alignment = 0;
    m_Anchor = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelCorrect = true;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
}

Font* GUIText::GetFont() const
{
    if (Font* font = m_Font.Dereference())
        return font;
    return GetDefaultFont();
}

void GUIText::GetFontAndMaterial(Font*& font, Zorva::Material*& material)
{
    // Its own font and material, else the font's material.
    font = m_Font.Dereference();
    material = m_Material.Dereference();
    if (material == nullptr && font != nullptr)
        material = DefaultMaterialOf(*font);
    // What is missing comes from the default font.
    if (font != nullptr && material != nullptr)
        return;
    Font* fallback = GetDefaultFont();
    if (fallback == nullptr)
    {
        LogMessageString("Couldn't load default font!", 0, ZORVA_SOURCE_FILE, kNoDefaultFontLine, kLogModeLog, 0, 0);
        font = nullptr, material = nullptr;
        return;
    }
    Zorva::Material* fallbackMaterial = DefaultMaterialOf(*fallback);
    if (fallbackMaterial == nullptr)
    {
        LogMessageString("Couldn't load default font material!", 0, ZORVA_SOURCE_FILE, kNoDefaultMaterialLine, kLogModeLog, 0, 0);
        font = nullptr, material = nullptr;
        return;
    }
    if (font == nullptr)
        font = fallback;
    if (material == nullptr)
        material = fallbackMaterial;
}

namespace
{
// Copies a chunk of bytes of type T over another: the bits that differed.
template<class T> inline T CopyChunk(char* to, const char* from)
{
    T source, target;
    std::memcpy(&source, from, sizeof(T));
    std::memcpy(&target, to, sizeof(T));
    std::memcpy(to, &source, sizeof(T));
    return source ^ target;
}

inline bool CopyChunk16(char* to, const char* from)
{
    const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i target = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), source);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(source, target)) != 0xFFFF;
}
} // namespace

bool CopyOverNotingChange(char* to, const char* from, size_t count)
{
    // Chunks that overlap at the end: what the first ones copied compares
    // equal the second time.
    if (count >= 16)
    {
        bool changed = false;
        size_t i = 0;
        for (; i + 16 <= count; i += 16)
            changed |= CopyChunk16(to + i, from + i);
        if (i < count)
            changed |= CopyChunk16(to + count - 16, from + count - 16);
        return changed;
    }
    if (count >= 8)
        return (CopyChunk<uint64_t>(to, from) | CopyChunk<uint64_t>(to + count - 8, from + count - 8)) != 0;
    if (count >= 4)
        return (CopyChunk<uint32_t>(to, from) | CopyChunk<uint32_t>(to + count - 4, from + count - 4)) != 0;
    unsigned changed = 0;
    for (size_t i = 0; i < count; ++i)
        changed |= (unsigned)CopyChunk<unsigned char>(to + i, from + i);
    return changed != 0;
}

void GUIText::SetText(const std::string& text)
{
    // A text set every frame is mostly as long as the one it replaces, often
    // the same: copied over it, noting on the way whether it differs.
    if (text.size() == m_Text.size())
    {
        if (CopyOverNotingChange(&m_Text[0], text.data(), text.size()))
            ++m_TextRevision;
        return;
    }
    m_Text = text;
    ++m_TextRevision;
}

void GUIText::SetupTextLayout(TextLayout& layout, Font& font) const
{
    FillTextLayout(layout, font);
}

// In line where a text is laid out, once per frame for a text that changes.
inline void GUIText::FillTextLayout(TextLayout& layout, Font& font) const
{
    layout.SetFont(&font);
    layout.SetText(m_Text);
    layout.z = 0.0f;
    layout.alignment = m_Alignment;
    layout.anchor = m_Anchor;
    layout.scale = 1.0f;
    if (!m_PixelCorrect && !font.IsGridFont())
        layout.scale *= 0.1f;
    layout.lineSpacing = m_LineSpacing;
    layout.tabSize = m_TabSize * font.GetTabUnitWidth();
    layout.pixelCorrect = m_PixelCorrect;
    layout.fontSize = m_FontSize;
    layout.fontStyle = m_FontStyle;
}

inline bool GUIText::KeptLayoutFits(const Font& font) const
{
    // Float fields compare as floats: a NaN setting is laid out every time.
    // The text first: mostly what changed, if anything did.
    const KeptLayout& k = m_Kept;
    return k.valid && k.textRevision == m_TextRevision && k.fontID == font.GetInstanceID() && k.fontRevision == font.GetLayoutRevision() &&
           k.alignment == m_Alignment && k.anchor == m_Anchor && k.lineSpacing == m_LineSpacing &&
           k.tabSize == m_TabSize && k.pixelCorrect == m_PixelCorrect && k.fontSize == m_FontSize &&
           k.fontStyle == m_FontStyle;
}

inline void GUIText::NoteLayoutInputs(const Font& font) const
{
    KeptLayout& k = m_Kept;
    k.valid = true;
    k.textRevision = m_TextRevision;
    k.fontID = font.GetInstanceID();
    k.fontRevision = font.GetLayoutRevision();
    k.alignment = m_Alignment;
    k.anchor = m_Anchor;
    k.lineSpacing = m_LineSpacing;
    k.tabSize = m_TabSize;
    k.pixelCorrect = m_PixelCorrect;
    k.fontSize = m_FontSize;
    k.fontStyle = m_FontStyle;
}

namespace
{
// One layout for every text (main thread only): its arrays keep their room.
TextLayout& SharedLayout()
{
    static TextLayout layout;
    return layout;
}
} // namespace

void GUIText::KeepLayout(Font& font) const
{
    TextLayout& layout = SharedLayout();
    SetupTextLayout(layout, font);
    const size_t units = std::min<size_t>(layout.GetText().size(), TextLayout::kMaxCharacters);
    KeptLayout& k = m_Kept;
    k.vertices.resize(4 * units);
    k.indices.resize(6 * units);
    int vertexCount = 0, indexCount = 0;
    AABB bounds;
    layout.Generate(k.vertices.data(), k.indices.data(), vertexCount, indexCount, bounds);
    k.vertices.resize((size_t)vertexCount);
    k.indices.resize((size_t)indexCount);
    NoteLayoutInputs(font);
    k.hasVertices = true;
}

bool GUIText::LayOutIntoBuffer(Font& font, DynamicVBO& vbo, int& indexCount) const
{
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    const uint32_t channels = kChannelMaskVertex | kChannelMaskTexCoord0;
    // A text laid out the same way as last time keeps its layout, copied
    // while nothing changes. A text that changed since is laid out straight
    // into the buffer, and so is a dynamic font's, which makes its glyphs
    // ready as it lays out.
    const bool same = !font.IsDynamic() && KeptLayoutFits(font);
    if (same)
    {
        if (!m_Kept.hasVertices)
            KeepLayout(font);
        const int vertexCount = (int)m_Kept.vertices.size();
        indexCount = (int)m_Kept.indices.size();
        if (!vbo.GetChunk(channels, vertexCount, vertexCount / 4 * 6, kDrawIndexedTriangles, &vertices, &indices))
            return false;
        if (vertexCount != 0)
            std::memcpy(vertices, m_Kept.vertices.data(), sizeof(TextVertex) * (size_t)vertexCount);
        if (indexCount != 0)
            std::memcpy(indices, m_Kept.indices.data(), sizeof(uint16_t) * (size_t)indexCount);
        vbo.ReleaseChunk(vertexCount, indexCount);
        return true;
    }
    TextLayout& layout = SharedLayout();
    FillTextLayout(layout, font);
    const int units = (int)std::min<size_t>(layout.GetText().size(), TextLayout::kMaxCharacters);
    if (!vbo.GetChunk(channels, 4 * units, 6 * units, kDrawIndexedTriangles, &vertices, &indices))
        return false;
    int vertexCount = 0;
    AABB bounds;
    layout.Generate(static_cast<TextVertex*>(vertices), indices, vertexCount, indexCount, bounds);
    vbo.ReleaseChunk(vertexCount, indexCount);
    // Laid out this way once more, the layout is kept.
    m_Kept.hasVertices = false;
    if (font.IsDynamic())
        m_Kept.valid = false;
    else
        NoteLayoutInputs(font);
    return true;
}

void GUIText::Render(const Rectf& r)
{
    // Nothing to draw without text, font or material.
    if (m_Text.empty())
        return;
    Font* font;
    Zorva::Material* material;
    GetFontAndMaterial(font, material);
    if (font == nullptr || material == nullptr)
        return;
    // The layout straight into the dynamic buffer.
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    int indexCount = 0;
    if (!LayOutIntoBuffer(*font, vbo, indexCount))
        return;
    // Pixels, or viewport units scaled by the transform.
    SavedDeviceMatrices saved;
    const Vector3f p = PositionOf(*this);
    Matrix4x4f view;
    if (m_PixelCorrect)
    {
        LoadPixelMatrix(r.width, r.height);
        const Vector3f o(std::floor(r.width * p.x + m_PixelOffset.x + 0.5f),
                         std::floor(r.height * p.y + m_PixelOffset.y + 0.5f), 0.0f);
        const float f = font->GetTexelScale();
        view.SetTranslate(o);
        view.Scale(Vector3f(1.0f / f, 1.0f / f, 1.0f));
    }
    else
    {
        Matrix4x4f projection, identity;
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        identity.SetIdentity();
        GfxDevice& device = GetGfxDevice();
        device.SetProjectionMatrix(projection.GetPtr());
        device.SetWorldMatrix(identity.GetPtr());
        const Vector3f s = LossyScaleOf(*this);
        view.SetTranslate(Vector3f(p.x + m_PixelOffset.x / r.width, p.y + m_PixelOffset.y / r.height, 0.0f));
        view.Scale(Vector3f(s.x * kViewportScale, s.y * kViewportScale, 1.0f));
    }
    GetGfxDevice().SetViewMatrix(view.GetPtr());
    // Every pass of the material.
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
    {
        const ChannelAssigns* channels = material->SetPass(pass);
        if (channels != nullptr)
            vbo.DrawChunk(channels, indexCount / 3);
    }
    // The saved matrices come back as `saved` goes.
}

Rectf GUIText::GetScreenRect(const Rectf& r)
{
    if (m_Text.empty())
        return Rectf(0, 0, 0, 0);
    Font* font;
    Zorva::Material* material;
    GetFontAndMaterial(font, material);
    if (font == nullptr || material == nullptr)
        return Rectf(0, 0, 0, 0);
    TextLayout layout;
    SetupTextLayout(layout, *font);
    AABB bounds;
    layout.GetBounds(bounds);
    const Vector3f& c = bounds.GetCenter();
    const Vector3f& e = bounds.GetExtent();
    const Rectf window = GetRenderManagerWindowRect();
    const float W = window.width, H = window.height;
    const Vector3f p = PositionOf(*this);
    if (m_PixelCorrect)
    {
        const float ox = std::floor(W * p.x + m_PixelOffset.x + 0.5f);
        const float oy = std::floor(H * p.y + m_PixelOffset.y + 0.5f);
        const float k = 1.0f / font->GetTexelScale();
        const float cx = c.x * k + ox, cy = c.y * k + oy;
        const float ex = e.x * k, ey = e.y * k;
        return Rectf(cx - ex, cy - ey, 2.0f * ex, 2.0f * ey);
    }
    const Vector3f s = LossyScaleOf(*this);
    const float sx = s.x * kViewportScale, sy = s.y * kViewportScale;
    const float ex = e.x * sx, ey = e.y * sy;
    const float cx = c.x * sx + (p.x + m_PixelOffset.x / r.width);
    const float cy = c.y * sy + (p.y + m_PixelOffset.y / r.height);
    return Rectf((cx - ex) * W, (cy - ey) * H, 2.0f * ex * W, 2.0f * ey * H);
}

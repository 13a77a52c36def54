/*
 * Keeps text settings on a component and turns them into geometry: a setter goes through Change,
 * which calls ApplyToMesh, which runs the layout and copies its result into a mesh the component
 * owns. The mesh is made on demand and refilled in place, so its pointer holds across rebuilds.
 * Renderers are reached through one global hook table, which starts empty and is tested before
 * use.
 */
#include "Runtime/Filters/Misc/TextMesh.h"

#include <vector>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayout.h"

IMPLEMENT_CLASS(TextMesh, &TextMesh::InitializeClass, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(TextMesh)

namespace
{
TextMeshRendererHooks gRendererHooks = {};

// Bitmap fonts are laid out in pixels: a character size of 1 makes them a
// tenth of that in world units.
const float kBitmapFontScale = 0.1f;

// Covers a renderer added after the text mesh: the component list changed, so the mesh is offered
// again. The cast relies on the callback being registered for TextMesh alone.
void OnDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<TextMesh*>(receiver)->AttachMeshToRenderer();
}

// The game object's mesh renderer, else null.
Component* FindMeshRenderer(const TextMesh& textMesh)
{
    GameObject* go = textMesh.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponentByClassID(ClassID(MeshRenderer)) : nullptr;
}
} // namespace

TextMeshRendererHooks SetTextMeshRendererHooks(const TextMeshRendererHooks& hooks)
{
    // Copied before the overwrite so a caller can put the old hooks back. Text meshes that already
    // exist are not visited here; they reach a new hook at their next attach or rebuild.
    const TextMeshRendererHooks previous = gRendererHooks;
    gRendererHooks = hooks;
    return previous;
}

void TextMesh::InitializeClass()
{
    RegisterMessageCallback(ClassID(TextMesh), kOnDidAddComponent, &OnDidAddComponent, ClassID(Component));
}

TextMesh::TextMesh(BaseAllocator* allocator, int mode)
    : Component(allocator, mode)
    , m_OffsetZ(0.0f)
    , m_Alignment(0)
    , m_Anchor(0)
    , m_CharacterSize(1.0f)
    , m_LineSpacing(1.0f)
    , m_TabSize(4.0f)
    , m_FontSize(0)
    , m_FontStyle(0)
    , m_Mesh(nullptr)
    , m_RebuildCount(0)
{
}

TextMesh::~TextMesh()
{
    DestroySingleObject(m_Mesh);
}

void TextMesh::Reset()
{
    Super::Reset();
    m_OffsetZ = 0.0f;
    m_CharacterSize = 1.0f;
    m_LineSpacing = 1.0f;
    m_Anchor = 0;
    m_Alignment = 0;
    m_TabSize = 4.0f;
}

void TextMesh::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // An inactive text mesh skips the layout work at load. ApplyToMesh itself does not test for
    // activity, so a later setter still builds the mesh.
    if (IsActive())
    {
        AttachMeshToRenderer();
        ApplyToMesh();
    }
}

Mesh* TextMesh::GetMesh()
{
    if (m_Mesh == nullptr)
        m_Mesh = CreateTextMeshObject();
    return m_Mesh;
}

Font* TextMesh::GetFont() const
{
    // An unset or unresolved reference falls back to the default font. ApplyToMesh still handles a
    // null result.
    if (Font* font = m_Font.Dereference())
        return font;
    return GetDefaultFont();
}

void TextMesh::AttachMeshToRenderer()
{
    if (!IsActive())
        return;
    Component* renderer = FindMeshRenderer(*this);
    if (renderer != nullptr && gRendererHooks.setSharedMesh != nullptr)
        gRendererHooks.setSharedMesh(*renderer, GetMesh());
}

void TextMesh::ApplyToMesh()
{
    // The layout takes this text mesh's settings.
    Mesh* mesh = GetMesh();
    Font* font = GetFont();
    TextLayout layout;
    layout.SetFont(font);
    layout.SetText(m_Text);
    layout.z = m_OffsetZ;
    layout.alignment = m_Alignment;
    layout.anchor = m_Anchor;
    layout.lineSpacing = m_LineSpacing;
    layout.scale = m_CharacterSize;
    // A null font takes the bitmap scale too. The scale must be final before the tab width below
    // uses it: tab size 4, a tab unit of 10 and character size 1 give 4 x 10 x 0.1 = 4 units.
    if (font == nullptr || !font->IsGridFont())
        layout.scale *= kBitmapFontScale;
    layout.fontSize = m_FontSize;
    layout.fontStyle = m_FontStyle;
    layout.tabSize = m_TabSize * (font != nullptr ? font->GetTabUnitWidth() : 0.0f) * layout.scale;

    // The renderer draws this mesh.
    if (Component* renderer = FindMeshRenderer(*this))
        if (gRendererHooks.setSharedMesh != nullptr)
            gRendererHooks.setSharedMesh(*renderer, mesh);

    // Room for four vertices and six indices per character.
    mesh->Clear();
    // Generate receives bare pointers without capacities, so both buffers must be large enough
    // beforehand. Three characters reserve 12 vertices and 18 indices.
    const size_t units = layout.GetText().size();
    std::vector<TextVertex> vertices(4 * units);
    std::vector<uint16_t> indices(6 * units);

    int vertexCount = 0, indexCount = 0;
    AABB bounds;
    layout.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);

    // Fill the mesh from what the layout made.
    std::vector<Vector3f> positions((size_t)vertexCount);
    std::vector<Vector2f> uv((size_t)vertexCount);
    // The layout's interleaved vertices are split into the separate arrays the mesh takes. Going
    // by vertexCount leaves unused room out of the mesh.
    for (int i = 0; i < vertexCount; ++i)
    {
        positions[i] = vertices[i].position;
        uv[i] = vertices[i].uv;
    }
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetUV(uv.data(), uv.size());
    mesh->SetBounds(bounds);
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(indices.data(), (uint32_t)indexCount, 0, kMeshIndices16Bit | kMeshIndicesWholeRange);
    mesh->SetChannelsDirty(true, true);
    ++m_RebuildCount;
}

template<class T>
void TextMesh::Change(T& field, const T& value)
{
    // Setting an equal value costs no layout.
    if (field == value)
        return;
    field = value;
    ApplyToMesh();
}

void TextMesh::SetText(const std::string& text) { Change(m_Text, text); }
void TextMesh::SetFont(const PPtr<Font>& font) { Change(m_Font, font); }
void TextMesh::SetOffsetZ(float offset) { Change(m_OffsetZ, offset); }
// The cast gives both arguments of Change the same type, without which T could not be deduced, and
// makes the comparison use the value as stored.
void TextMesh::SetAlignment(int alignment) { Change(m_Alignment, (int16_t)alignment); }
void TextMesh::SetAnchor(int anchor) { Change(m_Anchor, (int16_t)anchor); }
void TextMesh::SetCharacterSize(float size) { Change(m_CharacterSize, size); }
void TextMesh::SetLineSpacing(float spacing) { Change(m_LineSpacing, spacing); }
void TextMesh::SetTabSize(float size) { Change(m_TabSize, size); }
void TextMesh::SetFontSize(int size) { Change(m_FontSize, size); }
void TextMesh::SetFontStyle(int style) { Change(m_FontStyle, style); }

void RebuildAllTextMeshes()
{
    std::vector<TextMesh*> textMeshes;
    Object::FindObjectsOfType(textMeshes);
    // Calls ApplyToMesh directly: no property of the text has changed, so a setter given the same
    // value would return early.
    for (TextMesh* textMesh : textMeshes)
        textMesh->ApplyToMesh();
}

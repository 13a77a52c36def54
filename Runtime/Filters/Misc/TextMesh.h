#pragma once
// The component that turns a string into a world-space mesh, laid out with
// the shared text layout and handed to the mesh renderer of its game
// object, which draws it with its material (normally the font's). The mesh
// is rebuilt when a property changes, after loading and when fonts reload.
#include <cstdint>
#include <string>

#include "Runtime/BaseClasses/GameObject.h"

class Font;
class Mesh;

class TextMesh : public Component
{
    DECLARE_OBJECT_CLASS(TextMesh, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    TextMesh(BaseAllocator* allocator, int mode);
    // Destroys the mesh.
    ~TextMesh() override;

    void PostLoad(int mode) override;
    void Reset() override;
    static void InitializeClass();

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Made on first call (hide flags 13, never saved).
    Mesh* GetMesh();
    Mesh* GetMeshIfCreated() const { return m_Mesh; }
    // The font, or the default font.
    Font* GetFont() const;
    void ApplyToMesh();
    // When active, the game object's mesh renderer takes the text mesh.
    void AttachMeshToRenderer();

    // Each setter rebuilds the mesh only when the value changes.
    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text);
    PPtr<Font> GetFontReference() const { return m_Font; }
    void SetFont(const PPtr<Font>& font);
    float GetOffsetZ() const { return m_OffsetZ; }
    void SetOffsetZ(float offset);
    int GetAlignment() const { return m_Alignment; }
    void SetAlignment(int alignment);
    int GetAnchor() const { return m_Anchor; }
    void SetAnchor(int anchor);
    float GetCharacterSize() const { return m_CharacterSize; }
    void SetCharacterSize(float size);
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing);
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size);
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size);
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style);

    // How many times the mesh was rebuilt.
    int GetRebuildCount() const { return m_RebuildCount; }

private:
    template<class T> void Change(T& field, const T& value);

    std::string m_Text;
    PPtr<Font> m_Font;
    float m_OffsetZ;
    int16_t m_Alignment;
    int16_t m_Anchor;
    float m_CharacterSize;
    float m_LineSpacing;
    float m_TabSize;
    int m_FontSize;
    int m_FontStyle;
    Mesh* m_Mesh;
    int m_RebuildCount;
};

// What text meshes need of the renderers' area: a mesh renderer (class 23)
// given the text's mesh to draw. The renderers' area installs it; until then
// text meshes build their meshes and hand them to nobody.
struct TextMeshRendererHooks
{
    void (*setSharedMesh)(Component& meshRenderer, Mesh* mesh);
};
// Returns the previous hooks.
TextMeshRendererHooks SetTextMeshRendererHooks(const TextMeshRendererHooks& hooks);

template<class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Align();
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Font, "m_Font");
}

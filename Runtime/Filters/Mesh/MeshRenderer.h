#pragma once
// Draws its mesh with the renderer's material list. The mesh filter of the
// game object pushes the mesh in; the renderer sits in the mesh's user list
// to hear of edits, and under a non-uniform scale it draws a private copy
// with the scale baked into the vertices.
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Renderer.h"

class MaterialPropertyBlock;

class MeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(MeshRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    MeshRenderer(BaseAllocator* allocator, int mode);
    ~MeshRenderer() override;

    void PostLoad(int mode) override;

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    bool ApplyCustomProperties(int materialIndex) override;
    void GetLocalAABB(AABB& out) override;
    int GetStaticBatchIndex() const override;

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void UpdateCachedMesh();
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    // The mesh to draw: the cached mesh, or the scaled copy under a non-uniform scale.
    Mesh* GetMeshForRendering();
    // The scaled copy, null when there is none.
    Mesh* GetScaledMesh() const { return m_ScaledMesh != nullptr ? m_ScaledMesh->mesh : nullptr; }
    MaterialPropertyBlock& GetCustomProperties();
    bool HasCustomProperties() const { return m_CustomProperties != nullptr; }

    static const SubMesh& GetSubMeshClamped(const Mesh& mesh, int index);

    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    static void InitializeClass();

private:
    struct ScaledMesh
    {
        Matrix4x4f scaleMatrix;
        Mesh* mesh;
    };
    void DestroyScaledMesh();

    static void OnTransformChanged(Object* receiver, int messageIndex, MessageData& data);
    static void OnDidModifyMeshBounds(Object* receiver, int messageIndex, MessageData& data);
    static void OnDidModifyMeshDelete(Object* receiver, int messageIndex, MessageData& data);
    static void OnDidModifyMesh(Object* receiver, int messageIndex, MessageData& data);

    ListNode<Object> m_MeshUserLink;
    Mesh* m_CachedMesh;
    PPtr<Mesh> m_Mesh;
    MaterialPropertyBlock* m_CustomProperties;
    ScaledMesh* m_ScaledMesh;
    bool m_ScaleDirty;
    bool m_MeshChanged;
};

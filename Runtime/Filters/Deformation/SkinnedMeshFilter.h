#pragma once
// Draws a mesh deformed by a skeleton: each rendered frame the mesh's
// vertices are moved by the world matrices of the bone transforms, blended
// per vertex by the mesh's bone weights, into a vertex buffer of this
// renderer alone. The deformation runs on the job workers, one job per
// renderer that needs it (visible, always updating, or with stale bounds);
// a renderer drawn before its job ran is skinned on the spot. It also keeps
// the deformed bounds in the local space of its transform.
#include <cstdint>
#include <vector>

#include "Runtime/Filters/Deformation/MeshSkinning.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Transform.h"

class VBO;

class SkinnedMeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    SkinnedMeshRenderer(BaseAllocator* allocator, int mode);
    ~SkinnedMeshRenderer() override;

    void Reset() override;
    void PostLoad(int mode) override;
    void Deactivate(int mode) override;
    void UpdateTransformInfo(SceneSlot& slot, int flags) override;
    void UpdateRenderer() override;
    // Refreshed from deformed positions while dirty; the world box is the
    // renderer's, made from it.
    void GetLocalAABB(AABB& out) override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    void UpdateCachedMesh();
    void SetBones(const std::vector<PPtr<Transform> >& bones) { m_Bones = bones; }
    const std::vector<PPtr<Transform> >& GetBones() const { return m_Bones; }
    // 0 (the quality level's blend weights), 1, 2 or 4; 3 is taken as 4,
    // any other value is refused with an error.
    bool SetQuality(int quality);
    int GetQuality() const { return m_Quality; }
    void SetUpdateWhenOffscreen(bool update);
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetLocalAABB(const AABB& box);
    const AABB& GetStoredLocalAABB() const { return m_AABB; }
    bool IsAABBDirty() const { return m_DirtyAABB; }
    int GetBonesPerVertex() const;
    bool IsInSkinList() const { return m_SkinListLink.IsInList(); }
    VBO* GetVBO() const { return m_VBO; }
    uint32_t GetVBOChannels() const { return m_VBOChannels; }

    void UpdateSkinListMembership(bool active);
    // Fills the record of one deformation; false when there is nothing to do.
    bool PrepareSkin(uint32_t channels, SkinMeshInfo& info, int flags);
    void SkinImmediately(uint32_t channels, int flags);
    void FinishSkin(SkinMeshInfo& info);

    // The per-frame pass; any mode but 0 does nothing.
    static void UpdateAllSkinnedMeshes(int mode);
    static void FinishAllSkinnedMeshes(int mode);
    // Both steps with mode 0: the player loop's skinning step.
    static void UpdateSkinnedMeshesForFrame();

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    static void InitializeClass();

private:
    static void OnBecameVisible(Object* receiver, int messageIndex, MessageData& data);
    static void OnBecameInvisible(Object* receiver, int messageIndex, MessageData& data);
    static void OnDidModifyMeshDelete(Object* receiver, int messageIndex, MessageData& data);
    static void OnDidModifyMesh(Object* receiver, int messageIndex, MessageData& data);
    bool IsGameObjectActive() const;
    void EnsureVBO();
    // Refused quality values from a file fall back to the quality level's.
    void ValidateLoadedQuality();

    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh;
    std::vector<PPtr<Transform> > m_Bones;
    AABB m_AABB;
    int m_Quality;
    bool m_UpdateWhenOffscreen;
    bool m_DirtyAABB;
    bool m_IsVisible;
    VBO* m_VBO;
    std::vector<uint8_t> m_SourceVertices;
    int m_SourceStride;
    uint32_t m_VBOChannels;
    uint32_t m_MissingChannels;
    bool m_MeshChanged;
    bool m_SkinNeeded;
    ListNode<Object> m_MeshUserLink;
    ListNode<SkinnedMeshRenderer> m_SkinListLink;
};

// What skinning asks of the player: the current quality level's blend
// weights (bones per vertex). Until installed it is 4.
struct SkinnedMeshHooks
{
    int (*getQualityBlendWeights)();
};
void SetSkinnedMeshHooks(const SkinnedMeshHooks& hooks);

template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", 2048);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", 2048);
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh", 0);
    transfer.Transfer(m_Bones, "m_Bones", 1);
    transfer.Transfer(m_AABB, "m_AABB", 1);
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", 1);
    // The stream goes on at four bytes after the flag.
    transfer.Align();
}

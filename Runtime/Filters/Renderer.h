#pragma once
// The component base of everything drawable on a game object (mesh, skinned
// mesh, particle, line and trail renderers). The object model sees a
// component; culling and the render loops see the drawable interface. It
// keeps the material list, the static-batch data, the level scene
// membership while it should be drawn, and a per-frame queue that applies
// transform and layer changes to the scene in one pass.
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/IntrusiveList.h"

class Animation;
namespace Zorva { class Material; }
class Transform;

// Bit of a game object's supported-messages mask that stands for
// "OnWillRenderObject".
enum { kSupportsOnWillRenderObject = 1 << 4 };

class Renderer : public Component, public BaseRenderer
{
    DECLARE_OBJECT_CLASS(Renderer, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    Renderer(BaseAllocator* allocator, int mode, int rendererType);
    ~Renderer() override;

    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void ResetToContentDefaults() override;
    void OnSupportedMessagesChanged(int mask) override;
    void Deactivate(int mode) override;

    // --- Drawable interface answered for every renderer component
    void GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation) override;
    void GetWorldAndInverseMatrices(Matrix4x4f& world, Matrix4x4f& inverse) override;
    Matrix4x4f GetWorldMatrix() override;
    void GetWorldAABB(AABB& out) override;
    void UpdateTransformInfo(SceneSlot& slot, int flags) override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    int GetLayer() const override;
    int GetMaterialCount() const override { return (int)m_Materials.size(); }
    PPtr<Zorva::Material> GetMaterial(int index) const override { return m_Materials[index]; }
    int GetSubsetIndex(int materialIndex) const override
    {
        return m_SubsetIndices.empty() ? materialIndex : (int)m_SubsetIndices[materialIndex];
    }
    // Applies the pending scene changes; subclasses may extend it and queue
    // themselves again.
    virtual void UpdateRenderer();

    // --- Lifecycle and state
    bool ShouldBeInScene() const { return m_Enabled && m_HasContent && IsActive(); }
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool HasContent() const { return m_HasContent; }
    // Whether the subclass has something to draw (not culling visibility).
    void SetVisible(bool hasContent);
    void BoundsChanged();
    void LayerChanged();
    void SetInUpdateList(bool queued);
    bool IsInUpdateList() const { return m_UpdateLink.IsInList(); }
    static void UpdateQueuedRenderers();

    // The transform drawn with: the game object's, or for a static batch
    // the batch root (the identity transform when it has none).
    Transform* GetTransform();
    Matrix4x4f GetLocalToWorldMatrix();
    Matrix4x4f GetWorldToLocalMatrix();
    static void CreateIdentityTransform();
    static void DestroyIdentityTransform();
    static Transform* GetIdentityTransform();

    // --- Materials and static batching
    void SetMaterialCount(int count);
    void SetMaterialAt(PPtr<Zorva::Material> material, int index);
    const std::vector<PPtr<Zorva::Material> >& GetMaterials() const { return m_Materials; }
    Zorva::Material* GetInstantiatedMaterial(int index, bool quiet);
    void SetSubsetIndex(int index, int subset);
    const std::vector<uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }
    bool IsPartOfStaticBatch() const { return !m_SubsetIndices.empty(); }
    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }

    // --- Lighting
    void SetLightmapTilingOffset(const Vector4f& value);

    // The animation that culls by this renderer's visibility.
    void SetAnimation(Animation* animation) { m_AnimationLink = animation; }
    Animation* GetAnimation() const { return m_AnimationLink; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Installs the particle and camera hooks and the message handlers.
    static void InitializeClass();

protected:
    // The handlers subclasses chain to from their own.
    static void OnTransformChanged(Object* receiver, int messageIndex, MessageData& data);
    static void OnLayersChanged(Object* receiver, int messageIndex, MessageData& data);

private:
    void ResizeSubsetIndicesToMaterials();

    ListNode<Renderer> m_UpdateLink;
    std::vector<PPtr<Zorva::Material> > m_Materials;
    std::vector<uint32_t> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    Animation* m_AnimationLink;
    bool m_BoundsChangePending;
    bool m_LayerChangePending;
    bool m_Enabled;
    bool m_HasContent;
};

// What renderers need of the animation area: an animation that animates
// only while one of its renderers is seen is told when one becomes visible,
// re-evaluates its renderers' visibility, and forgets a renderer that goes.
// Until the animation area installs them, linked animations hear nothing.
struct RendererAnimationHooks
{
    void (*rendererBecameVisible)(Animation& animation);
    void (*checkRendererVisibility)(Animation& animation);
    void (*forgetRenderer)(Animation& animation, Renderer& renderer);
};
// Returns the previous hooks.
RendererAnimationHooks SetRendererAnimationHooks(const RendererAnimationHooks& hooks);

template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The four bytes are stored back to back, with no alignment after them.
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
    transfer.Transfer(m_CastShadows, "m_CastShadows", 0);
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows", 0);
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", 1);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", 1);
    transfer.Transfer(m_Materials, "m_Materials", 2);
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", 1);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", 1);
}

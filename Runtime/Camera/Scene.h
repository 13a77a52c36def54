#pragma once
// The level's registry of what culling considers: the renderers (through
// their scene handles), the animations that animate only while seen, and
// the one-frame renderers queued for every camera; the per-frame life cycle
// of render nodes and the level's precomputed visibility. Main thread only.
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/PVSData.h"

class MemoryPool;

// How the scene sees an animation that is animated only while visible; the
// animation owns the record.
class SceneAnimationRecord
{
public:
    SceneAnimationRecord() : listNode(this) {}
    virtual ~SceneAnimationRecord() = default;
    SceneAnimationRecord(const SceneAnimationRecord&) = delete;
    SceneAnimationRecord& operator=(const SceneAnimationRecord&) = delete;

    virtual int GetLayer() const = 0;
    virtual AABB GetWorldBounds() const = 0;
    virtual void SetRendererVisible(bool visible) = 0;

    uint8_t visibleThisFrame = 0;
    ListNode<SceneAnimationRecord> listNode;
};

// A serialized reference to a renderer component; it resolves through the
// drawable interface, whatever the component's class.
struct RendererReferenceClass
{
    enum { kClassID = ClassID(Renderer) };
};
typedef PPtr<RendererReferenceClass> RendererPPtr;
// Null unless the reference names a live object of the renderer class (or derived).
BaseRenderer* ResolveRendererReference(const RendererPPtr& reference);

namespace Zorva
{
class Scene : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(Scene, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    Scene(BaseAllocator* allocator, int mode);
    ~Scene() override;

    // Loads the precomputed visibility.
    void PostLoad(int mode) override;

    void AddRenderer(BaseRenderer* renderer);
    void RemoveRenderer(SceneHandle& handle);
    void UpdateRendererBounds(SceneHandle& handle);
    void UpdateRendererLayer(SceneHandle& handle);
    void AddAnimation(SceneAnimationRecord& record);

    // For Culler::Cull only.
    void Cull(const Vector3f& position, CullerNodeCallback callback, Culler& culler, Plane planes[6], uint32_t cullingMask,
              const float layerFarDistance[32], const std::vector<BaseRenderer*>* cameraRenderers, bool usePVS, int frame);

    // With the number of the frame that just ended.
    void BeginFrame(int frame);
    void ReleaseAllNodes();

    // Drawn for every camera until the end of the frame.
    void AddIntermediateRenderer(BaseRenderer* renderer) { m_IntermediateRenderers.push_back(renderer); }
    const std::vector<BaseRenderer*>& GetIntermediateRenderers() const { return m_IntermediateRenderers; }
    void ClearIntermediateRenderers();

    int FindPVSCell(const Vector3f& position) const;
    const PVSRuntime* GetPVS() const { return m_PVS.get(); }
    bool IsStaticRenderer(const SceneHandle& handle) const { return handle.pvsIndex != -1; }
    size_t GetStaticRendererCount() const { return m_StaticRenderers.Count(); }
    size_t GetDynamicRendererCount() const { return m_DynamicRenderers.Count(); }
    bool IsCulling() const { return m_CullDepth != 0; }

    void SetPVSData(const std::vector<uint8_t>& data, const std::vector<RendererPPtr>& objects)
    {
        m_PVSData = data;
        m_PVSObjectsArray = objects;
    }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_PVSData, "m_PVSData");
        transfer.Align();
        transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray");
    }

    static void InitializeClass();
    static void CleanupClass();

private:
    void DiscardPVS();
    void RebuildPVSNodes();
    bool IsBoxVisibleInPVS(int cell, const AABB& box) const;

    std::vector<uint8_t> m_PVSData;
    std::vector<RendererPPtr> m_PVSObjectsArray;

    std::vector<BaseRenderer*> m_IntermediateRenderers;
    std::vector<SceneHandle*> m_PVSNodes;
    IntrusiveList m_StaticRenderers;
    IntrusiveList m_DynamicRenderers;
    IntrusiveList m_Animations;
    std::unique_ptr<PVSRuntime> m_PVS;
    int m_CullDepth;
    bool m_PVSNodesDirty;
};
} // namespace Zorva

// Null while no level is loaded.
Zorva::Scene* GetScenePtr();
Zorva::Scene& GetScene();

// The render nodes' pool, from start-up to exit.
MemoryPool& GetSceneSlotPool();

// For the player loop: the scene's frame start, and its end-of-frame clean-up.
void SceneBeginFrame(int frame);
void SceneClearIntermediateRenderers();

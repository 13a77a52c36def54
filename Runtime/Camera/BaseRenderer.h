#pragma once
// What culling and the render loops see of anything drawable: the scene
// handle the scene's lists link, the lightmap index and tiling, the shadow
// flags, the renderer-type byte and the operations the loops call. Not an
// Object: the renderer components and the one-frame renderers derive from it.
#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/IntrusiveList.h"

class BaseRenderer;
namespace Zorva { class Material; }
class ChannelAssigns;
struct SceneSlot;
struct SceneHandle;

enum RendererType
{
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererParticle = 4,
    kRendererTrail = 5,
    kRendererLine = 6,
    kRendererIntermediate = 7,
};

enum
{
    // Lightmap indices 254 and 255 both mean "not lightmapped"; 255 reads as -1.
    kLightmapIndexNotLightmapped = 254,
    kLightmapIndexNone = 255,
};

// The record the scene links and the culler passes around; its address is
// fixed for the renderer's lifetime.
struct SceneHandle
{
    AABB worldAABB;
    SceneSlot* visibleNode;
    BaseRenderer* owner;
    int layer;
    ListNode<SceneHandle> listNode;
    int pvsIndex;

    SceneHandle();
};

class BaseRenderer
{
public:
    explicit BaseRenderer(int rendererType);
    // Unlinks the list node.
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Draws one submesh with the channels of the current pass.
    virtual void Render(int subsetIndex, const ChannelAssigns& channels) = 0;
    // The renderer's own material property overrides for a slot; true when it applied any.
    virtual bool ApplyCustomProperties(int materialIndex);
    virtual void GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation) = 0;
    virtual void GetWorldAndInverseMatrices(Matrix4x4f& world, Matrix4x4f& inverse) = 0;
    virtual Matrix4x4f GetWorldMatrix() = 0;
    virtual void GetWorldAABB(AABB& out) = 0;
    virtual void GetLocalAABB(AABB& out) = 0;
    // Fills the node: flags kSceneNodeTransformDirty the transform part,
    // kSceneNodeBoundsDirty the bounds; always the will-render byte.
    virtual void UpdateTransformInfo(SceneSlot& node, int flags) = 0;
    virtual void RendererBecameVisible() = 0;
    virtual void RendererBecameInvisible() = 0;
    virtual int GetLayer() const = 0;
    virtual int GetMaterialCount() const = 0;
    virtual PPtr<Zorva::Material> GetMaterial(int index) const = 0;
    virtual int GetSubsetIndex(int materialIndex) const = 0;
    // 0 when not statically batched.
    virtual int GetStaticBatchIndex() const;

    SceneHandle& GetSceneHandle() { return m_SceneHandle; }
    const SceneHandle& GetSceneHandle() const { return m_SceneHandle; }
    bool IsVisible() const { return m_SceneHandle.visibleNode != nullptr; }

    int GetRendererType() const { return m_RendererType; }
    // 255 reads as -1.
    int GetLightmapIndex() const { return m_LightmapIndex == kLightmapIndexNone ? -1 : m_LightmapIndex; }
    int GetLightmapIndexByte() const { return m_LightmapIndex; }
    bool IsLightmapped() const { return m_LightmapIndex < kLightmapIndexNotLightmapped; }
    // -1 stores "none"; above 255 logs and stores "none".
    void SetLightmapIndex(int index);
    const Vector4f& GetLightmapTilingOffset() const { return m_LightmapTilingOffset; }
    void SetLightmapTilingOffset(const Vector4f& value) { m_LightmapTilingOffset = value; }
    bool GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool value) { m_CastShadows = value; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    void SetReceiveShadows(bool value) { m_ReceiveShadows = value; }

    // Leaves the scene's list; a renderer that was visible is told it no longer is.
    void RemoveFromScene();

protected:
    SceneHandle m_SceneHandle;
    Vector4f m_LightmapTilingOffset;
    uint8_t m_RendererType;
    uint8_t m_LightmapIndex;
    bool m_CastShadows;
    bool m_ReceiveShadows;
};

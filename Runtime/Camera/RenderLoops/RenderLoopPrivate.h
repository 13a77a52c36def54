#pragma once
// What the render loops share: the queue entry, the per-camera render loop,
// the order of a queue's passes, the walk over the render manager's
// renderables between queue entries, and the small per-object device
// set-ups.
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/Material.h"

class Camera;
class Shader;
class Texture;
class ForwardShaderRenderLoop;
class VertexLitRenderLoop;

enum
{
    // Queues up to this one are opaque, the ones above transparent.
    kQueueIndexOpaqueLast = 2500,
    kQueueIndexTransparentFirst = 2501,
    kQueueIndexTransparentEnd = 5000,
};

// One render-queue entry: a renderer's material slot, copied flat so that
// sorting touches no renderer.
struct RenderObjectData
{
    Zorva::Material* material;
    int16_t queueIndex;
    uint16_t subsetIndex;
    int materialIndex;
    int staticBatchIndex;
    // Larger is nearer: the view-space z of the bounds centre for an
    // orthographic camera, else minus its squared distance to the camera.
    float distance;
    float distanceAlongView;
    SceneSlot* visibleNode;
    Shader* shader;
};
typedef std::vector<RenderObjectData> RenderObjectDataContainer;

struct RenderLoop
{
    enum { kMaxTempTextures = 8 };

    explicit RenderLoop(Camera& camera);
    ~RenderLoop();
    RenderLoop(const RenderLoop&) = delete;
    RenderLoop& operator=(const RenderLoop&) = delete;

    void PrepareFrame(Camera* camera, bool dontRenderRenderables);
    // False when all slots are taken (the texture is not held then).
    bool HoldTempTexture(Texture* texture);
    void CleanupAfterRender();

    Camera* m_Camera;
    Matrix4x4f m_WorldToCamera;
    Vector3f m_CameraPosition;
    bool m_Orthographic;
    bool m_DontRenderRenderables;
    // The queue range of the pass being drawn, half-open.
    int m_QueueIndexMin;
    int m_QueueIndexMax;
    RenderLoop* m_Self;
    // The queues keep their capacity from frame to frame.
    RenderObjectDataContainer m_Opaque;
    RenderObjectDataContainer m_Transparent;
    std::unique_ptr<ForwardShaderRenderLoop> m_ForwardLoop;
    std::unique_ptr<VertexLitRenderLoop> m_VertexLoop;
    Texture* m_TempTextures[kMaxTempTextures];
    int m_TempTextureCount;
};

// Appends one entry per material slot of each visible node to the opaque or
// the transparent queue.
void BuildRenderQueues(RenderLoop& loop, const VisibleNodes& visibleNodes);

// The material of an empty slot ("Default-Diffuse.mat"); null when the
// built-in resources lack it.
Zorva::Material* GetDefaultMaterial();

// A queue's pass record: the entry's index and the loop's own bits, of which
// bits 0-7 are the pass index.
struct RenderPassRecord
{
    int objectIndex;
    uint32_t data;
};

// Both orders end on the queue position, so they are total.
template<uint32_t kFirstPassBit>
struct OpaquePassOrder
{
    const RenderObjectData* objects;
    bool operator()(const RenderPassRecord& a, const RenderPassRecord& b) const;
};
template<uint32_t kFirstPassBit>
struct TransparentPassOrder
{
    const RenderObjectData* objects;
    bool operator()(const RenderPassRecord& a, const RenderPassRecord& b) const;
};

// Sorts a loop's passes with the order of its queue.
template<uint32_t kFirstPassBit>
void SortRenderPasses(std::vector<RenderPassRecord>& passes, const RenderObjectData* objects, bool opaqueSorting);

// The render manager's renderables in key order, drawn between queue
// entries. Starts at the smallest key; without a render manager, or when
// renderables are not to be drawn, it draws nothing.
class RenderableCursor
{
public:
    explicit RenderableCursor(bool drawRenderables);
    // Passes over the renderables whose key is below the key.
    void SkipBelow(int key);
    // Draws the renderables whose key is below the key, in key order.
    void DrawBelow(int key);
    bool IsActive() const { return m_Renderables != nullptr; }

private:
    const RenderManager::Renderables* m_Renderables;
    RenderManager::Renderables::const_iterator m_Next;
};

// The per-object scale values of the device's parameters: the inverse scale,
// the three others cleared.
void SetObjectScaleOnDevice(float invScale);
// (1, 1, 0, 0) for a statically batched renderer.
Vector4f GetObjectLightmapTilingOffset(const BaseRenderer& renderer, int staticBatchIndex);
// Bits 0-7 of a pass record: the pass index within the subshader.
inline int PassIndexOf(uint32_t data) { return int(data & 0xFFu); }

#pragma once
// Culling's output: the render node a renderer has while some camera sees
// it, the per-camera culler that fills a camera's visible list, and the
// process-wide nesting counter that catches flushes from scripts called
// while cameras cull or render. Main thread only.
#include <cstdint>
#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"

struct SceneHandle;
class BaseRenderer;
class Culler;

// SceneSlot::flags.
enum
{
    kSceneNodeReleasedSilently = 2,
    kSceneNodeTransformDirty = 4,
    kSceneNodeBoundsDirty = 8,
};

// A visible renderer's render node, from the scene's "SceneSlot" pool.
struct SceneSlot
{
    Matrix4x4f worldMatrix;
    float invScale;
    AABB nodeAABB;
    SceneHandle* handle;
    uint16_t flags;
    int16_t lastVisibleFrame;
    uint16_t wantsWillRenderMessage;
    uint16_t transformType;
};

typedef std::vector<SceneSlot*> VisibleNodes;

// Nesting of culls and renders in progress.
extern int g_InsideRenderOrCull;
// Render nodes alive.
int GetSceneNodeCount();

// What the scene calls for each renderer that passed its tests; registered
// is false for one-frame renderers.
typedef void (*CullerNodeCallback)(Culler& culler, SceneHandle& handle, const Plane planes[6], int frame, bool registered);

class Culler
{
public:
    Culler();
    ~Culler();
    Culler(const Culler&) = delete;
    Culler& operator=(const Culler&) = delete;

    // The layer offsets are added to the far plane's distance per layer;
    // cameraRenderers are the camera's own one-frame renderers (may be null).
    void Cull(const Vector3f& position, const Matrix4x4f& worldToClip, uint32_t cullingMask, const float layerOffsets[32],
              const std::vector<BaseRenderer*>* cameraRenderers, VisibleNodes& output, bool usePVS, int frame);

    static void Flush(Culler* culler);

    bool IsCulling() const { return m_IsCulling; }
    // The vector the last cull filled (null before the first).
    VisibleNodes* GetOutput() const { return m_Output; }

private:
    friend void FlushAllCullers();
    static void NodeCallback(Culler& culler, SceneHandle& handle, const Plane planes[6], int frame, bool registered);

    VisibleNodes* m_Output;
    VisibleNodes* m_WillRender;
    bool m_IsCulling;
};

// The node a camera finds a registered renderer visible with: stamped with
// the frame and refreshed where dirty, or made, filled and announced.
SceneSlot* AcquireSceneNode(SceneHandle& handle, int frame);
// Takes the node out of the handle and back to the pool; the renderer is
// told it became invisible unless the node was released silently.
void ReleaseSceneNode(SceneHandle& handle);

// Flushes every culler and releases every render node of the scene.
void FlushAllCullers();


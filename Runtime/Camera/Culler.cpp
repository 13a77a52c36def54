/*
 * Gathers the nodes a camera can see and manages the life of those nodes. Cull hands the frustum
 * to the scene, which calls NodeCallback for the renderers it finds; the callback reuses or
 * creates each handle's node and appends it to the camera's output. Outputs hold plain pointers to
 * pooled nodes, so they must be emptied before the nodes are released. A set of living cullers
 * makes that possible for all cameras at once.
 */
#include "Runtime/Camera/Culler.h"

#include <set>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryPool.h"

// A counter, not a flag, so that a cull nested inside another camera's cull does not end the outer
// one's protection.
int g_InsideRenderOrCull = 0;

namespace
{
int gSceneNodeCount = 0;

std::set<Culler*>& Cullers()
{
    static std::set<Culler*> cullers;
    return cullers;
}

const char kFlushWhileRendering[] =
    "Flushing Culler but we havent completed rendering. Are you setting material.shader inside of a Render call?";

// Renderers that are components get the message on their game object.
void SendWillRenderObject(SceneSlot& node)
{
    if (node.handle == nullptr || node.handle->owner == nullptr)
        return;
    if (Component* component = dynamic_cast<Component*>(node.handle->owner))
        component->SendMessageToGameObject(kOnWillRenderObject);
}
} // namespace

int GetSceneNodeCount()
{
    return gSceneNodeCount;
}

SceneSlot* AcquireSceneNode(SceneHandle& handle, int frame)
{
    // A handle has at most one node. An existing one is stamped with the frame and brought up to
    // date only where its dirty bits ask for it.
    if (SceneSlot* node = handle.visibleNode)
    {
        // The frame is cut to 16 bits, so frame 40000 is stored as -25536.
        node->lastVisibleFrame = int16_t(frame);
        const int dirty = node->flags & (kSceneNodeTransformDirty | kSceneNodeBoundsDirty);
        if (dirty != 0)
        {
            handle.owner->UpdateTransformInfo(*node, dirty);
            node->flags &= uint16_t(~dirty);
        }
        return node;
    }
    void* memory = GetSceneSlotPool().AllocateElement();
    if (memory == nullptr)
        return nullptr;
    SceneSlot* node = new (memory) SceneSlot();
    node->invScale = 1.0f;
    node->lastVisibleFrame = int16_t(frame);
    node->handle = &handle;
    node->flags = 0;
    node->wantsWillRenderMessage = 0;
    node->transformType = 0;
    // The node is linked before the owner is called, so the owner's callbacks already find it on
    // the handle.
    handle.visibleNode = node;
    handle.owner->UpdateTransformInfo(*node, kSceneNodeTransformDirty | kSceneNodeBoundsDirty);
    handle.owner->RendererBecameVisible();
    ++gSceneNodeCount;
    return node;
}

void ReleaseSceneNode(SceneHandle& handle)
{
    SceneSlot* node = handle.visibleNode;
    if (node == nullptr)
        return;
    handle.visibleNode = nullptr;
    // The flag must be read before the pool takes the memory back.
    const bool silent = (node->flags & kSceneNodeReleasedSilently) != 0;
    GetSceneSlotPool().Deallocate(node);
    if (!silent && handle.owner != nullptr)
        handle.owner->RendererBecameInvisible();
    --gSceneNodeCount;
}

Culler::Culler()
    : m_Output(nullptr)
    , m_WillRender(nullptr)
    , m_IsCulling(false)
{
    Cullers().insert(this);
}

Culler::~Culler()
{
    Cullers().erase(this);
}

void Culler::Cull(const Vector3f& position, const Matrix4x4f& worldToClip, uint32_t cullingMask, const float layerOffsets[32],
                  const std::vector<BaseRenderer*>* cameraRenderers, VisibleNodes& output, bool usePVS, int frame)
{
    // The cull counts among those in progress; a camera cannot cull again
    // from inside its own cull.
    ++g_InsideRenderOrCull;
    if (m_IsCulling)
    {
        ErrorString("Recursive culling with the same camera is not possible");
        --g_InsideRenderOrCull;
        return;
    }
    // The scene's visible nodes go to the output; those that asked for it
    // are told they will render once the whole scene is culled.
    VisibleNodes willRender;
    // The output is appended to, not cleared, and stays recorded after the cull so that Flush can
    // empty it. It must therefore outlive its use by this culler.
    m_IsCulling = true;
    m_Output = &output;
    m_WillRender = &willRender;
    // Each layer's far plane is the frustum's, moved by the layer's offset.
    if (cullingMask != 0)
    {
        Plane planes[6];
        ExtractFrustumPlanesFromMatrix(worldToClip, planes);
        float farDistances[32];
        // With a far plane distance of 1000 and an offset of -900, the layer ends at 100; an
        // offset of 0 leaves it at 1000.
        for (int layer = 0; layer < 32; ++layer)
            farDistances[layer] = planes[5].distance + layerOffsets[layer];
        if (Zorva::Scene* scene = GetScenePtr())
            scene->Cull(position, &Culler::NodeCallback, *this, planes, cullingMask, farDistances, cameraRenderers, usePVS, frame);
    }
    // The culling flag is still set here, so a message handler that culls the same camera again
    // gets the recursion error.
    for (SceneSlot* node : willRender)
        SendWillRenderObject(*node);
    m_WillRender = nullptr;
    m_IsCulling = false;
    --g_InsideRenderOrCull;
}

void Culler::NodeCallback(Culler& culler, SceneHandle& handle, const Plane*, int frame, bool registered)
{
    if (!registered)
    {
        // An unregistered handle contributes only a node it already has: none is created, and its
        // frame stamp and dirty bits stay untouched.
        if (handle.visibleNode != nullptr)
            culler.m_Output->push_back(handle.visibleNode);
        return;
    }
    SceneSlot* node = AcquireSceneNode(handle, frame);
    if (node == nullptr)
        return;
    if (node->wantsWillRenderMessage != 0)
        culler.m_WillRender->push_back(node);
    culler.m_Output->push_back(node);
}

void Culler::Flush(Culler* culler)
{
    // No output is recorded until the first cull.
    if (culler == nullptr || culler->m_Output == nullptr)
        return;
    // The error is only a report; the list is cleared regardless.
    if (g_InsideRenderOrCull != 0 && !culler->m_Output->empty())
        ErrorString(kFlushWhileRendering);
    culler->m_Output->clear();
}

void FlushAllCullers()
{
    if (g_InsideRenderOrCull != 0)
        ErrorString(kFlushWhileRendering);
    // Every list is emptied first, because releasing the nodes would leave its pointers dangling.
    for (Culler* culler : Cullers())
    {
        if (culler->m_Output != nullptr)
            culler->m_Output->clear();
    }
    if (Zorva::Scene* scene = GetScenePtr())
        scene->ReleaseAllNodes();
}

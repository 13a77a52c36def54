/*
 * Holds the state shared by everything drawable: scene handle, lightmap index and shadow flags.
 * Subclasses supply the drawing, while RemoveFromScene takes the handle out of the scene and
 * reports lost visibility.
 */
#include "Runtime/Camera/BaseRenderer.h"

#include "Runtime/Camera/Scene.h"
#include "Runtime/Utilities/LogAssert.h"

SceneHandle::SceneHandle()
    : worldAABB(AABB::zero)
    , visibleNode(nullptr)
    , owner(nullptr)
    , layer(0)
    , listNode(this)
    , pvsIndex(-1)
{
}

BaseRenderer::BaseRenderer(int rendererType)
    : m_LightmapTilingOffset(1.0f, 1.0f, 0.0f, 0.0f)
    , m_RendererType(uint8_t(rendererType))
    , m_LightmapIndex(kLightmapIndexNone)
    , m_CastShadows(true)
    , m_ReceiveShadows(true)
{
}

BaseRenderer::~BaseRenderer()
{
    // Only unlinks: the derived part is already gone here, so RendererBecameInvisible can't be
    // called.
    m_SceneHandle.listNode.RemoveFromList();
}

bool BaseRenderer::ApplyCustomProperties(int)
{
    return false;
}

int BaseRenderer::GetStaticBatchIndex() const
{
    return 0;
}

void BaseRenderer::SetLightmapIndex(int index)
{
    // An index of 300 is logged and stored as 255, which GetLightmapIndex reads as -1.
    if (index > 255)
    {
        ErrorString("Lightmap index must be less than 256");
        index = -1;
    }
    m_LightmapIndex = index < 0 ? uint8_t(kLightmapIndexNone) : uint8_t(index);
}

void BaseRenderer::RemoveFromScene()
{
    if (!m_SceneHandle.listNode.IsInList())
        return;
    Zorva::Scene* scene = GetScenePtr();
    // Read before the removal, which may take the node away; the final callback depends on it.
    const bool wasVisible = m_SceneHandle.visibleNode != nullptr;
    if (scene != nullptr)
        scene->RemoveRenderer(m_SceneHandle);
    else
    {
        // Without a scene (it went first at shutdown) the node still goes back.
        if (wasVisible)
        {
            m_SceneHandle.visibleNode->flags |= kSceneNodeReleasedSilently;
            ReleaseSceneNode(m_SceneHandle);
        }
        m_SceneHandle.listNode.RemoveFromList();
    }
    if (wasVisible)
        RendererBecameInvisible();
}

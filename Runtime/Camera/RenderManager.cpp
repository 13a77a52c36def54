#include "Runtime/Camera/RenderManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"

IMPLEMENT_CLASS(RenderManager, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(RenderManager)

namespace
{
void Erase(RenderManager::CameraContainer& cameras, const PPtr<Camera>& reference)
{
    cameras.erase(std::remove(cameras.begin(), cameras.end(), reference), cameras.end());
}

void Erase(RenderManager::CameraContainer& cameras, Camera* camera)
{
    Erase(cameras, PPtr<Camera>(camera));
}
} // namespace

RenderManager::RenderManager(BaseAllocator* allocator, int mode)
    : GlobalGameManager(allocator, mode)
    , m_CurrentCamera(nullptr)
    , m_InsideRenderOrCull(false)
    , m_WindowRect(0.0f, 0.0f, 128.0f, 128.0f)
    , m_CaptureRect(0.0f, 0.0f, 128.0f, 128.0f)
    , m_CurrentViewport{ 0, 0, 128, 128 }
    , m_NextCallback(nullptr)
{
}

RenderManager::~RenderManager()
{
    m_OnRenderObjectCallbacks.Clear();
}

void RenderManager::AddCamera(Camera* camera)
{
    if (camera == nullptr)
        return;
    // During a pass the change waits for its end.
    if (m_InsideRenderOrCull)
    {
        Erase(m_CamerasToRemove, camera);
        m_CamerasToAdd.push_back(PPtr<Camera>(camera));
        return;
    }
    // A camera stands in one list once: those with a target texture among
    // the offscreen ones, the others among the screen's.
    Erase(m_CamerasToAdd, camera);
    Erase(m_CamerasToRemove, camera);
    Erase(m_Cameras, camera);
    Erase(m_OffscreenCameras, camera);
    CameraContainer& list = camera->GetTargetTexture() != nullptr ? m_OffscreenCameras : m_Cameras;
    // By depth; equal depths keep the order of adding.
    CameraContainer::iterator it = list.begin();
    for (; it != list.end(); ++it)
    {
        Camera* other = *it;
        if (other != nullptr && other->GetDepth() > camera->GetDepth())
            break;
    }
    list.insert(it, PPtr<Camera>(camera));
}

void RenderManager::RemoveCamera(Camera* camera)
{
    // Pending changes of the camera are dropped; during a pass the removal
    // waits for its end.
    Erase(m_CamerasToAdd, camera);
    Erase(m_CamerasToRemove, camera);
    if (m_InsideRenderOrCull)
        m_CamerasToRemove.push_back(PPtr<Camera>(camera));
    else
    {
        Erase(m_Cameras, camera);
        Erase(m_OffscreenCameras, camera);
    }
    // The current camera becomes the first screen camera, none if that is
    // still this one. While a pass runs the camera may still head the list; it cannot
    // become current again.
    if (camera == m_CurrentCamera)
    {
        m_CurrentCamera = nullptr;
        for (const PPtr<Camera>& reference : m_Cameras)
        {
            Camera* first = reference;
            if (first != camera)
                m_CurrentCamera = first;
            if (first != nullptr)
                break;
        }
    }
}

void RenderManager::AddRemoveCamerasDelayed()
{
    // Removals first, then additions. A camera destroyed during the pass
    // leaves by its instance ID: resolved, it would be null and its entry
    // would stay in the list for good.
    CameraContainer removals;
    removals.swap(m_CamerasToRemove);
    for (const PPtr<Camera>& reference : removals)
    {
        if (Camera* camera = reference)
            RemoveCamera(camera);
        else
        {
            Erase(m_CamerasToAdd, reference);
            Erase(m_Cameras, reference);
            Erase(m_OffscreenCameras, reference);
        }
    }
    CameraContainer additions;
    additions.swap(m_CamerasToAdd);
    for (const PPtr<Camera>& reference : additions)
        if (Camera* camera = reference)
            AddCamera(camera);
}

void RenderManager::RenderCameraList(CameraContainer& cameras)
{
    // Changes wait in the pending lists, so the list stays as it is.
    for (size_t i = 0; i < cameras.size(); ++i)
    {
        Camera* camera = cameras[i];
        m_CurrentCamera = camera;
        if (camera == nullptr || !camera->GetEnabled())
            continue;
        camera->StandardCull();
        // A pre-cull script may have disabled it.
        if (camera->GetEnabled())
            camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
    }
}

void RenderManager::RenderOffscreenCameras()
{
    m_InsideRenderOrCull = true;
    int saved[4];
    std::copy(m_CurrentViewport, m_CurrentViewport + 4, saved);
    RenderCameraList(m_OffscreenCameras);
    std::copy(saved, saved + 4, m_CurrentViewport);
    m_InsideRenderOrCull = false;
    AddRemoveCamerasDelayed();
}

void RenderManager::RenderCameras()
{
    m_InsideRenderOrCull = true;
    RenderCameraList(m_Cameras);
    m_InsideRenderOrCull = false;
    AddRemoveCamerasDelayed();
}

void RenderManager::SetWindowRect(const Rectf& rect, const Rectf* captureRect)
{
    m_WindowRect = rect;
    m_CaptureRect = captureRect != nullptr ? *captureRect : rect;
    for (size_t i = 0; i < m_Cameras.size(); ++i)
        if (Camera* camera = m_Cameras[i])
            camera->UpdateAutomaticAspect();
}

void RenderManager::SetCurrentViewport(const int viewport[4])
{
    std::copy(viewport, viewport + 4, m_CurrentViewport);
}

void RenderManager::AddRenderable(int queue, Renderable* renderable)
{
    m_Renderables.insert(std::make_pair(queue, renderable));
}

void RenderManager::RemoveRenderable(Renderable* renderable)
{
    for (Renderables::iterator it = m_Renderables.begin(); it != m_Renderables.end();)
    {
        if (it->second == renderable)
            it = m_Renderables.erase(it);
        else
            ++it;
    }
}

void RenderManager::RemoveOnRenderObject(RenderObjectCallback& callback)
{
    IntrusiveListNode& node = callback.GetRenderObjectNode();
    if (&node == m_NextCallback)
        m_NextCallback = node.GetNext();
    node.RemoveFromList();
}

void RenderManager::InvokeOnRenderObjectCallbacks()
{
    for (IntrusiveListNode* node = m_OnRenderObjectCallbacks.First(); node != m_OnRenderObjectCallbacks.End();)
    {
        // The call may remove this entry or the next one; removal moves
        // m_NextCallback on.
        RenderObjectCallback& callback = *static_cast<ListNode<RenderObjectCallback>*>(node)->GetData();
        m_NextCallback = node->GetNext();
        if (callback.HasScriptInstance())
            callback.InvokeOnRenderObject();
        node = m_NextCallback;
    }
    m_NextCallback = nullptr;
}

RenderManager& GetRenderManager()
{
    return static_cast<RenderManager&>(GetManagerFromContext(ManagerContext::kRenderManager));
}

RenderManager* GetRenderManagerPtr()
{
    // Tools and tests may hold another class in the slot.
    return dynamic_cast<RenderManager*>(GetManagerPtrFromContext(ManagerContext::kRenderManager));
}

void SetRenderManagerWindowRect(const Rectf& window)
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetWindowRect(window);
}

Rectf GetRenderManagerWindowRect()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetWindowRect() : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

void RenderManagerRenderOffscreenCameras()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RenderOffscreenCameras();
}

void RenderManagerRenderScreenCameras()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RenderCameras();
}

bool GetCurrentCameraScreenViewportRect(Rectf& outRect)
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return false;
    outRect = camera->GetScreenViewportRect();
    return true;
}

void GetRenderManagerScreenViewport(int outViewport[4])
{
    const Rectf window = GetRenderManagerWindowRect();
    outViewport[0] = int(std::floor(window.x + 0.5f));
    outViewport[1] = int(std::floor(window.y + 0.5f));
    outViewport[2] = int(window.width + 0.5f);
    outViewport[3] = int(window.height + 0.5f);
}

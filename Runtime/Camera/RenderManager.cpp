#include "Runtime/Camera/RenderManager.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_CLASS(RenderManager, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(RenderManager)

namespace
{
RenderManagerCameraHooks gCameraHooks = {};

float DepthOf(Camera& camera)
{
    return gCameraHooks.getDepth != nullptr ? gCameraHooks.getDepth(camera) : 0.0f;
}

bool DrawsIntoRenderTexture(Camera& camera)
{
    return gCameraHooks.drawsIntoRenderTexture != nullptr && gCameraHooks.drawsIntoRenderTexture(camera);
}

bool IsListed(const std::vector<Camera*>& cameras, const Camera* camera)
{
    return std::find(cameras.begin(), cameras.end(), camera) != cameras.end();
}
}

RenderManagerCameraHooks SetRenderManagerCameraHooks(const RenderManagerCameraHooks& hooks)
{
    RenderManagerCameraHooks previous = gCameraHooks;
    gCameraHooks = hooks;
    return previous;
}

RenderManager::RenderManager(BaseAllocator* allocator, int mode)
    : GlobalGameManager(allocator, mode)
    , m_Window(0.0f, 0.0f, 0.0f, 0.0f)
    , m_SecondWindow(0.0f, 0.0f, 0.0f, 0.0f)
    , m_CurrentCamera(nullptr)
{
}

void RenderManager::SetWindowRect(const Rectf& window, const Rectf* secondWindow)
{
    m_Window = window;
    m_SecondWindow = secondWindow != nullptr ? *secondWindow : window;
    if (gCameraHooks.windowSizeHasChanged == nullptr)
        return;
    // A camera may leave the list from its own notification.
    const std::vector<Camera*> cameras = m_Cameras;
    for (Camera* camera : cameras)
        if (IsListed(m_Cameras, camera))
            gCameraHooks.windowSizeHasChanged(*camera);
}

void RenderManager::AddCamera(Camera* camera)
{
    if (camera != nullptr && !IsListed(m_Cameras, camera))
        m_Cameras.push_back(camera);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    if (m_CurrentCamera == camera)
        m_CurrentCamera = nullptr;
    m_Cameras.erase(std::remove(m_Cameras.begin(), m_Cameras.end(), camera), m_Cameras.end());
}

void RenderManager::RenderOffscreenCameras()
{
    RenderCameras(true);
}

void RenderManager::RenderScreenCameras()
{
    RenderCameras(false);
}

void RenderManager::RenderCameras(bool intoRenderTextures)
{
    if (gCameraHooks.render == nullptr)
        return;
    // The pass works on its own list: a camera's render may disable or
    // destroy cameras (itself among them) or enable new ones. A camera that
    // left the list meanwhile is passed by; one that joined waits for the
    // next frame.
    std::vector<Camera*> pass;
    for (Camera* camera : m_Cameras)
        if (DrawsIntoRenderTexture(*camera) == intoRenderTextures)
            pass.push_back(camera);
    std::stable_sort(pass.begin(), pass.end(), [](Camera* a, Camera* b) { return DepthOf(*a) < DepthOf(*b); });
    for (Camera* camera : pass)
        if (IsListed(m_Cameras, camera))
            gCameraHooks.render(*camera);
}

RenderManager& GetRenderManager()
{
    return static_cast<RenderManager&>(GetManagerFromContext(ManagerContext::kRenderManager));
}

RenderManager* GetRenderManagerPtr()
{
    return static_cast<RenderManager*>(GetManagerPtrFromContext(ManagerContext::kRenderManager));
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
        manager->RenderScreenCameras();
}

bool GetCurrentCameraScreenViewportRect(Rectf& outRect)
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr || gCameraHooks.getScreenViewportRect == nullptr)
        return false;
    outRect = gCameraHooks.getScreenViewportRect(*camera);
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

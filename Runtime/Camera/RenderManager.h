#pragma once
// The render manager: every enabled camera, in two depth-ordered lists
// (those that draw to the screen and those that draw into a texture),
// rendered once per frame; changes that arrive while cameras cull or render
// wait for the end of the pass. It keeps the current camera, the window and
// viewport rectangles, the things drawn between queue entries and the
// scripts that want "OnRenderObject". Main thread only.
#include <map>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/IntrusiveList.h"

class Camera;
class MonoBehaviour;

// Drawn by the render loops between render-queue entries.
class Renderable
{
public:
    virtual void RenderRenderable(int queue) = 0;

protected:
    ~Renderable() = default;
};

// A script behaviour's entry in the "OnRenderObject" list; the behaviour
// owns the node and calls the script when invoked.
class RenderObjectCallback
{
public:
    RenderObjectCallback() : m_Node(this) {}
    // False when the behaviour has no live script instance.
    virtual bool HasScriptInstance() const = 0;
    virtual void InvokeOnRenderObject() = 0;
    ListNode<RenderObjectCallback>& GetRenderObjectNode() { return m_Node; }

protected:
    ~RenderObjectCallback() = default;

private:
    ListNode<RenderObjectCallback> m_Node;
};

class RenderManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(RenderManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::vector<PPtr<Camera> > CameraContainer;
    typedef std::multimap<int, Renderable*> Renderables;

    RenderManager(BaseAllocator* allocator, int mode);
    ~RenderManager() override;

    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    void RenderOffscreenCameras();
    void RenderCameras();

    Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }

    // Stores the window and the second rectangle (the first again when none
    // is given), then refreshes every screen camera's automatic aspect.
    void SetWindowRect(const Rectf& rect, const Rectf* captureRect = nullptr);
    const Rectf& GetWindowRect() const { return m_WindowRect; }
    Rectf GetWindowRectAtOrigin() const { return Rectf(0.0f, 0.0f, m_WindowRect.width, m_WindowRect.height); }
    const Rectf& GetCaptureRect() const { return m_CaptureRect; }
    const int* GetCurrentViewport() const { return m_CurrentViewport; }
    void SetCurrentViewport(const int viewport[4]);

    void AddRenderable(int queue, Renderable* renderable);
    // Every entry of that object goes.
    void RemoveRenderable(Renderable* renderable);
    const Renderables& GetRenderables() const { return m_Renderables; }

    void AddOnRenderObject(RenderObjectCallback& callback) { m_OnRenderObjectCallbacks.PushBack(callback.GetRenderObjectNode()); }
    void RemoveOnRenderObject(RenderObjectCallback& callback);
    // The list may lose the entry being called.
    void InvokeOnRenderObjectCallbacks();

    const CameraContainer& GetScreenCameras() const { return m_Cameras; }
    const CameraContainer& GetOffscreenCameras() const { return m_OffscreenCameras; }
    const CameraContainer& GetCamerasToAdd() const { return m_CamerasToAdd; }
    const CameraContainer& GetCamerasToRemove() const { return m_CamerasToRemove; }
    bool IsInsideRenderOrCull() const { return m_InsideRenderOrCull; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

private:
    void RenderCameraList(CameraContainer& cameras);
    void AddRemoveCamerasDelayed();

    Camera* m_CurrentCamera;
    CameraContainer m_Cameras;
    CameraContainer m_OffscreenCameras;
    CameraContainer m_CamerasToAdd;
    CameraContainer m_CamerasToRemove;
    bool m_InsideRenderOrCull;
    Rectf m_WindowRect;
    Rectf m_CaptureRect;
    int m_CurrentViewport[4];
    Renderables m_Renderables;
    IntrusiveList m_OnRenderObjectCallbacks;
    // The callback to be visited next, so that the current one may leave.
    IntrusiveListNode* m_NextCallback;
};

// The manager of context slot 6; the first form only once the global
// managers are loaded.
RenderManager& GetRenderManager();
RenderManager* GetRenderManagerPtr();

// Plain functions for the hooks that start-up installs: the screen manager's
// resolution changes, the screenshot's read-back area and the player loop's
// two camera passes. Without a render manager they do nothing and the
// window reads as an empty rectangle.
void SetRenderManagerWindowRect(const Rectf& window);
Rectf GetRenderManagerWindowRect();
void RenderManagerRenderOffscreenCameras();
void RenderManagerRenderScreenCameras();
// The current camera's pixel rectangle; false without a render manager or a
// current camera.
bool GetCurrentCameraScreenViewportRect(Rectf& outRect);
// The window rectangle rounded to whole pixels (x and y + 0.5 rounded down,
// width and height + 0.5 truncated) as the device's viewport; GL's origin is
// the screen's bottom left already, so nothing flips.
void GetRenderManagerScreenViewport(int outViewport[4]);

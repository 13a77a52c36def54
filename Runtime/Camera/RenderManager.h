#pragma once
// The render manager: the screen area the player draws into (its window
// rectangle, which the screenshot reads back) and the cameras that draw each
// frame, those that render into textures before those that draw to the
// screen, each group in depth order. Main thread only.
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Math/Rect.h"

class Camera;

// What the render manager asks of a camera. The camera area installs them;
// while a hook is null, its question counts as depth 0, drawing to the
// screen, and its action is left out.
struct RenderManagerCameraHooks
{
    float (*getDepth)(Camera& camera);
    bool (*drawsIntoRenderTexture)(Camera& camera);
    void (*render)(Camera& camera);
    void (*windowSizeHasChanged)(Camera& camera);
    // The camera's pixel rectangle.
    Rectf (*getScreenViewportRect)(Camera& camera);
};
// Returns the previous hooks.
RenderManagerCameraHooks SetRenderManagerCameraHooks(const RenderManagerCameraHooks& hooks);

class RenderManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(RenderManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    RenderManager(BaseAllocator* allocator, int mode);

    // Stores the window rectangle, and the second one or the same one again
    // when none is given, then tells every listed camera.
    void SetWindowRect(const Rectf& window, const Rectf* secondWindow = nullptr);
    const Rectf& GetWindowRect() const { return m_Window; }
    const Rectf& GetSecondWindowRect() const { return m_SecondWindow; }

    // Cameras join while enabled; a camera listed already stays where it is.
    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    // In the order the cameras joined.
    const std::vector<Camera*>& GetCameras() const { return m_Cameras; }

    // The camera that is rendering (or set up last); null when none.
    Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }

    // Each pass renders its cameras in ascending depth; equal depths keep
    // the order in which they joined.
    void RenderOffscreenCameras();
    void RenderScreenCameras();

    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

private:
    void RenderCameras(bool intoRenderTextures);

    Rectf m_Window;
    Rectf m_SecondWindow;
    std::vector<Camera*> m_Cameras;
    Camera* m_CurrentCamera;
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
// The current camera's pixel rectangle; false without a render manager, a
// current camera or the hook that answers for it.
bool GetCurrentCameraScreenViewportRect(Rectf& outRect);
// The window rectangle rounded to whole pixels (x and y + 0.5 rounded down,
// width and height + 0.5 truncated) as the device's viewport; GL's origin is
// the screen's bottom left already, so nothing flips.
void GetRenderManagerScreenViewport(int outViewport[4]);

#pragma once
// The player's camera services for tests that render cameras on a real
// device: render textures sized by the render manager's window and the
// current camera, the engine's pool, shaders and global properties, and a
// render loop of the test's own (null draws nothing). Everything is put
// back as it was when the scope ends.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Mono/MonoBehaviour.h"

class ScopedCameraServices
{
public:
    typedef void (*DrawFunction)(void* loop, int renderingPath, VisibleNodes& nodes);
    explicit ScopedCameraServices(DrawFunction draw = nullptr);
    ~ScopedCameraServices();
    ScopedCameraServices(const ScopedCameraServices&) = delete;
    ScopedCameraServices& operator=(const ScopedCameraServices&) = delete;

private:
    CameraRenderHooks m_Camera;
    RenderTextureHooks m_Textures;
    MonoBehaviourListHooks m_Behaviours;
};

/*
 * Swaps the hooks that cameras render through for test ones on construction and puts the saved
 * sets back on destruction, so the scope has to outlive the renders that rely on them.
 */
#include "Tests/Runtime/Camera/CameraServicesTestSupport.h"

#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/RenderManager.h"

ScopedCameraServices::ScopedCameraServices(DrawFunction draw)
    : m_Camera(GetCameraRenderHooks())
    , m_Textures(GetRenderTextureHooks())
    , m_Behaviours(SetMonoBehaviourListHooks(MonoBehaviourListHooks()))
{
    RenderTextureHooks textures = {};
    textures.getScreenViewport = &GetRenderManagerScreenViewport;
    textures.getCurrentCameraViewport = &GetCurrentCameraScreenViewportRect;
    SetRenderTextureHooks(textures);
    InstallCameraServices();
    // Read after the install, so the entries it set are kept and just the three render loop ones
    // are replaced.
    CameraRenderHooks hooks = GetCameraRenderHooks();
    hooks.createRenderLoop = [](Camera&) -> void* { static int loop; return &loop; };
    hooks.deleteRenderLoop = [](void*) {};
    hooks.doRenderLoop = draw;
    SetCameraRenderHooks(hooks);
}

ScopedCameraServices::~ScopedCameraServices()
{
    SetMonoBehaviourListHooks(m_Behaviours);
    SetCameraRenderHooks(m_Camera);
    SetRenderTextureHooks(m_Textures);
}

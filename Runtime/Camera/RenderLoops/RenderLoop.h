#pragma once
// A camera's render loop: its visible render nodes become render-queue
// entries, split into an opaque and a transparent queue, and are drawn by the
// loop of the camera's rendering path (forward or vertex-lit) with the skybox
// between the queues; or all of them with one replacement shader. The camera
// reaches these through its render hooks, which InstallRenderLoopHooks fills.
#include <string>

#include "Runtime/Camera/Culler.h"

class Camera;
class Shader;
struct RenderLoop;

// One per camera, made with it and deleted with it.
RenderLoop* CreateRenderLoop(Camera& camera);
void DeleteRenderLoop(RenderLoop* loop);

// Builds the queues from the visible nodes and runs the loops of the path.
void DoRenderLoop(Camera& camera, RenderLoop& loop, int renderingPath, VisibleNodes& visibleNodes,
                  bool dontRenderRenderables);
// After the camera's render: the temporary textures it held, and the grab
// passes' textures, go back to the pool.
void CleanupRenderLoop(RenderLoop& loop);

// The visible nodes drawn with the replacement shader's subshader whose tag
// value matches the one of the object's own shader (every object with the
// first subshader when the tag is empty), under the current camera's view.
void RenderWithReplacement(VisibleNodes& visibleNodes, Shader* replacementShader, const std::string& tag);

// The camera's render-loop hooks (made, run, cleaned up, deleted; the
// replacement render). The other hooks are left as they are.
void InstallRenderLoopHooks();

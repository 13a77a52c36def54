#pragma once
// Cameras on game objects, drawable stand-ins the scene culls, a component
// that records the camera messages its game object receives, a render
// texture stand-in, and the managers a camera needs, on a recording device.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Tests/Support/FakeRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Support/RecordingGfxDevice.h"

// Every message a probe received, as "<game object> <message>", in order.
std::vector<std::string>& ProbeLog();

// Records "OnPreCull", "OnPreRender", "OnPostRender", "OnWillRenderObject",
// "OnBecameVisible" and "OnBecameInvisible";
// runs its action (if any) on each.
class CameraMessageProbe : public Component
{
public:
    enum { kClassID = 197 };
    CameraMessageProbe(BaseAllocator* allocator, int mode) : Component(allocator, mode) {}
    int GetClassID() const override { return kClassID; }
    static void RegisterClass();
    std::function<void(const std::string& message)> action;
};

// A render texture as the camera sees one: a texture of the render-texture class.
class StandInRenderTexture : public Texture
{
public:
    enum { kClassID = ClassID(RenderTexture) };
    StandInRenderTexture(BaseAllocator* allocator, int mode) : Texture(allocator, mode) {}
    int GetClassID() const override { return kClassID; }
    int GetDimension() const override { return dimension; }
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return width; }
    int GetDataHeight() const override { return height; }
    bool HasMipMap() const override { return false; }
    void ApplySettings() override {}
    void ReloadToGfxDevice() override {}

    int width = 256;
    int height = 128;
    int dimension = kTexDim2D;
};

// A renderer component: what the scene's visibility objects array refers to.
// A renderer of its own, so that the renderer class's message handlers it
// inherits act on a real renderer; its bounds, layer and visibility calls
// are a fake renderer's.
class RendererComponent : public FakeRendererOf<Renderer>
{
public:
    enum { kClassID = 198 };
    RendererComponent(BaseAllocator* allocator, int mode) : FakeRendererOf<Renderer>(allocator, mode, kRendererMesh) {}
    int GetClassID() const override { return kClassID; }
    static void RegisterClass();
};

// The name of a fake renderer or of a renderer component.
std::string NameOfRenderer(BaseRenderer* renderer);

// The render manager and a scene in their slots, a recording device, a
// 480 x 320 window; cameras made through it are destroyed afterwards.
class CameraWorld
{
public:
    CameraWorld();
    ~CameraWorld();

    // An active game object with a transform at the position, a camera and a probe.
    Camera* NewCamera(const std::string& name, float depth = 0.0f, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f));
    CameraMessageProbe* ProbeOf(Camera& camera);
    StandInRenderTexture* NewRenderTexture(int width, int height);
    // Destroys a texture made here before the world goes.
    void DestroyTexture(Object* texture);

    RenderManager& manager;
    Zorva::Scene& scene;
    RecordingGfxDevice device;

private:
    std::unique_ptr<ScopedGfxDevice> m_Scope;
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
};

// The names of the cameras a list holds, in order ("null" for dead entries).
std::vector<std::string> CameraNames(const RenderManager::CameraContainer& cameras);
